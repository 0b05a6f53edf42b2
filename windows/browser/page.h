// The page of the browser view: the markup, its script and its style,
// embedded in the program (no file is read at run time).
#pragma once

#include <string>
#include <string_view>

namespace browser {

// The markup with the token (hexadecimal digits) in its head, for the
// script to send, and in the addresses of the script and the style.
std::string PageHtml(std::string_view token);
std::string_view PageScript();
std::string_view PageStyle();

}  // namespace browser
