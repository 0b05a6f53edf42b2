// Helpers the selection controls share: comparing two texts ignoring case in
// the locale of the resource texts (code units without resources), and the text
// a list shows for a value, with every "$$" removed and line breaks shown as
// blanks.
#include "dialog/controls/lists/lists_internal.h"

#include "platform/nls/compare_string.h"
#include "system/resources/resources.h"

int VOKCompareListTexts(CZIBVOKResources* resources, const CString& first, const CString& second) {
  const CString locale = resources != nullptr ? resources->GetLocaleName() : CString();
  const int result = CompareStringsForLocaleNameIgnoreCase(locale, first, second);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

CString VOKCleanListText(const CString& text) {
  std::u16string out;
  const std::u16string& in = text.str();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    if (c == u'$' && i + 1 < in.size() && in[i + 1] == u'$') {
      ++i;
      continue;
    }
    if (c == u'\r') {
      if (i + 1 < in.size() && in[i + 1] == u'\n') continue;
      continue;
    }
    out += c == u'\n' ? u' ' : c;
  }
  return CString(out.c_str(), static_cast<int>(out.size()));
}
