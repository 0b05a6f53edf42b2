// ASCII-only case folding of UTF-16 text, as names of files, modules and
// hosts compare.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A hash of the text that agrees with EqualsNoCaseAscii: texts equal once
// A-Z are folded hash alike (FNV-1a over the folded code units).
constexpr std::size_t HashNoCaseAscii(std::u16string_view text) noexcept {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char16_t ch : text) {
    hash ^= static_cast<std::uint64_t>(FoldAscii(ch));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace platform
