#include "core/strings/no_case.h"

#include "platform/win32/ascii.h"

bool VOKStartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

bool VOKEndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && platform::EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

size_t VOKFindNoCase(std::u16string_view text, std::u16string_view needle, size_t from) {
  if (needle.empty() || text.size() < needle.size()) return std::u16string_view::npos;
  for (size_t at = from; at <= text.size() - needle.size(); ++at) {
    if (platform::EqualsNoCaseAscii(text.substr(at, needle.size()), needle)) return at;
  }
  return std::u16string_view::npos;
}

std::u16string VOKFoldedAscii(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& ch : folded) ch = platform::FoldAscii(ch);
  return folded;
}
