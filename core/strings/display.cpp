// Display formats of wide strings: the URL and HTML hyperlink forms of texts
// (file paths, with backslashes turned into slashes and the scheme the format
// names) and path elements. The HTML form escapes "&", "<" and the like in the
// text it shows.
#include "core/strings/display.h"

#include <vector>

#include "core/numbers.h"

namespace {

constexpr char16_t kBackslash[] = u"\\";
constexpr char16_t kSlash[] = u"/";

// The rest of the format name after its prefix, with the ASCII letters
// lower-cased; false when the name does not start with the prefix.
bool SchemeAfter(const CString& format, LPCWSTR prefix, CVOKString& scheme) {
  const CVOKString name(format);
  if (!name.StartsWith(CVOKString(prefix), TRUE)) return false;
  CString rest = format.Mid(AfxWideLength(prefix));
  rest.MakeLower();
  scheme = rest;
  return true;
}

CString EscapeHtml(const CString& text) {
  CString out;
  for (const WCHAR ch : text.view()) {
    switch (ch) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

}  // namespace

BOOL CVOKString::GetDisplayText(CVOKString& out, const CString& format) const {
  if (format.IsEmpty()) {
    out.m_text = m_text;
    return TRUE;
  }
  if (IsSameName(format, u"BackslashesDouble")) {
    CString doubled = m_text;
    doubled.Replace(u"\\", u"\\\\");
    out.m_text = doubled;
    return TRUE;
  }
  if (IsSameName(format, u"UnicodeHex")) {
    // The code units' bytes, low byte first.
    std::vector<BYTE> bytes;
    bytes.reserve(static_cast<size_t>(GetLength()) * 2);
    for (const WCHAR unit : m_text.view()) {
      bytes.push_back(LOBYTE(unit));
      bytes.push_back(HIBYTE(unit));
    }
    out = BytesToHexText(bytes.data(), bytes.size());
    return TRUE;
  }
  CVOKString scheme;
  if (SchemeAfter(format, u"URL", scheme)) {
    out = MakeUrlText(*this, scheme);
    return TRUE;
  }
  if (SchemeAfter(format, u"HTMLHyperlink", scheme)) {
    out = MakeHyperlinkText(*this, scheme, CVOKString());
    return TRUE;
  }
  return FALSE;
}

CVOKString MakeUrlText(const CVOKString& text, const CVOKString& scheme) {
  CString copy = text.GetCString();
  copy.Replace(u'\\', u'/');
  if (copy.Left(2) == CString(u"//")) copy.Insert(0, u'/');
  return CVOKString(scheme.GetCString() + u"://" + copy);
}

CVOKString MakeHyperlinkText(const CVOKString& text, const CVOKString& scheme, const CVOKString& linkText) {
  const CVOKString shown = linkText.IsEmpty() ? GetLastPathElement(text) : linkText;
  const CString url = MakeUrlText(text, scheme).GetCString();
  return CVOKString(u"<a href=\"" + EscapeHtml(url) + u"\">" + EscapeHtml(shown.GetCString()) + u"</a>");
}

CVOKString GetLastPathSeparator(const CVOKString& text) {
  const int backslash = text.FindLast(CVOKString(kBackslash), -1, TRUE);
  const int slash = text.FindLast(CVOKString(kSlash), -1, TRUE);
  if (backslash == -1 && slash == -1) return CVOKString();
  return CVOKString(backslash > slash ? kBackslash : kSlash);
}

CVOKString GetLastPathElement(const CVOKString& text) {
  const CVOKString separator = GetLastPathSeparator(text);
  if (separator.IsEmpty()) return text;
  CVOKString head(text);
  return head.SplitAtLast(separator, FALSE);
}
