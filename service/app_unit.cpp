#include "service/app_unit.h"

#include <string>
#include <string_view>

namespace {

constexpr std::u16string_view kNotice = u"This message contained one or more attachments.";
constexpr std::u16string_view kHyphens = u"-----------";  // eleven

char16_t FoldAscii(char16_t ch) { return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch - u'A' + u'a') : ch; }

// The first position at or after `from` where the text matches, ignoring the
// letter case of ASCII letters; npos for none.
size_t FindNoCase(std::u16string_view text, std::u16string_view what, size_t from) {
  if (what.size() > text.size()) return std::u16string_view::npos;
  for (size_t at = from; at + what.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < what.size() && FoldAscii(text[at + i]) == FoldAscii(what[i])) ++i;
    if (i == what.size()) return at;
  }
  return std::u16string_view::npos;
}

}  // namespace

CVOKString ExtractAttachmentsNotice(const CVOKString& body) {
  const std::u16string_view text = body.GetCString().view();
  if (text.empty()) return CVOKString();
  const size_t notice = FindNoCase(text, kNotice, 0);
  if (notice == std::u16string_view::npos) return CVOKString();
  const size_t closing = text.find(kHyphens, notice);
  if (closing == std::u16string_view::npos) return CVOKString();
  const size_t last = text.rfind(kHyphens, notice);
  if (last == std::u16string_view::npos || last > notice) return CVOKString();
  size_t start = last;
  while (start > 0 && text[start - 1] == u'-') --start;
  size_t end = closing;
  while (end < text.size() && text[end] == u'-') ++end;
  return CVOKString(CString(std::u16string(text.substr(start, end - start))));
}
