// ASCII-only case folding of UTF-16 text, as names of files, modules and
// hosts compare.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// A-Z become a-z; every other code unit stays as it is.
constexpr char16_t FoldAscii(char16_t ch) noexcept {
  return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + (u'a' - u'A')) : ch;
}

// TRUE when the texts are equal once A-Z are folded.
constexpr bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace platform
