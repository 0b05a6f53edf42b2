// The named character references of HTML bodies ("&amp;", "&eacute;"): the
// names HTML 4 defines, and "apos".
#pragma once

#include <string_view>

namespace platform {

// The number of names known.
constexpr int kHtmlNamedCharacterCount = 253;

// The character the name stands for (without "&" and ";", case counts); 0
// for a name that is not known.
char32_t HtmlNamedCharacter(std::string_view name);

}  // namespace platform
