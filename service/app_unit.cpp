// The notice the program writes into a plain-text body when it removes
// attachments, and finding it again: ExtractAttachmentsNotice returns the
// notice with its enclosing hyphen lines exactly as the body holds it (the
// hyphen rows are part of the format other readers look for), or an empty text
// when the body holds no whole notice.
#include "service/app_unit.h"

#include "core/strings/no_case.h"

#include <string>
#include <string_view>

namespace {

constexpr std::u16string_view kNotice = u"This message contained one or more attachments.";
constexpr std::u16string_view kHyphens = u"-----------";  // eleven

}  // namespace

CVOKString ExtractAttachmentsNotice(const CVOKString& body) {
  const std::u16string_view text = body.GetCString().view();
  if (text.empty()) return CVOKString();
  const size_t notice = VOKFindNoCase(text, kNotice);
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
