// The page of the browser view: the markup, its script and its style,
// embedded in the program (no file is read at run time).
#pragma once

#include <string_view>

namespace browser {

std::string_view PageHtml();
std::string_view PageScript();
std::string_view PageStyle();

}  // namespace browser
