// Searches and tests of text that ignore the case of ASCII letters only: A-Z
// and a-z are one, every other code unit stands for itself, so the system's
// names, keys, markers and path parts compare the same in every locale.
#include "core/strings/no_case.h"

#include "platform/win32/ascii.h"

bool VOKStartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return platform::StartsWithNoCaseAscii(text, prefix);
}

bool VOKEndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return platform::EndsWithNoCaseAscii(text, suffix);
}

// Looks for the needle's first code unit in either case before comparing
// the rest: bodies reach megabytes and are searched often.
size_t VOKFindNoCase(std::u16string_view text, std::u16string_view needle, size_t from) {
  constexpr size_t npos = std::u16string_view::npos;
  if (needle.empty() || from > text.size() || text.size() - from < needle.size()) return npos;
  const char16_t lower = platform::FoldAscii(needle[0]);
  const char16_t upper = lower >= u'a' && lower <= u'z' ? static_cast<char16_t>(lower - (u'a' - u'A')) : lower;
  const std::u16string_view rest = needle.substr(1);
  const size_t last = text.size() - needle.size();
  for (size_t at = from; at <= last; ++at) {
    if (text[at] != lower && text[at] != upper) continue;
    if (platform::EqualsNoCaseAscii(text.substr(at + 1, rest.size()), rest)) return at;
  }
  return npos;
}

std::u16string VOKFoldedAscii(std::u16string_view text) { return platform::FoldedAscii(text); }
