// ASCII-only case folding of UTF-16 text, as names of files, modules and
// hosts compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// TRUE when the text starts (ends) with the prefix (suffix) once A-Z are
// folded; an empty prefix or suffix is always there.
constexpr bool StartsWithNoCaseAscii(std::u16string_view text, std::u16string_view prefix) noexcept {
  return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}
constexpr bool EndsWithNoCaseAscii(std::u16string_view text, std::u16string_view suffix) noexcept {
  return text.size() >= suffix.size() && EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

// The text with A-Z turned into a-z.
inline std::u16string FoldedAscii(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& ch : folded) ch = FoldAscii(ch);
  return folded;
}

// The same for 8-bit text (UTF-8 names, LDAP attribute names): bytes A-Z
// become a-z, every other byte stays as it is.
constexpr char FoldAsciiByte(char ch) noexcept {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}
inline std::string FoldedAsciiBytes(std::string_view text) {
  std::string folded(text);
  for (char& ch : folded) ch = FoldAsciiByte(ch);
  return folded;
}
constexpr bool EqualsNoCaseAsciiBytes(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiByte(a[i]) != FoldAsciiByte(b[i])) return false;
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

// A hash map's hash and key comparison of texts ignoring the case of ASCII
// letters, looked up by any view of a text (no folded copy made for a
// search). The hash is not noexcept, so that a standard map keeps each key's
// hash and never hashes a kept key again.
struct NoCaseAsciiHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view text) const { return HashNoCaseAscii(text); }
};
struct NoCaseAsciiEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return EqualsNoCaseAscii(a, b); }
};

}  // namespace platform
