// A text that is either wide or 8-bit, whichever it was given, with a flag
// telling which member holds it. The persisted text is the wide text as it is,
// or "_ASCII" and the bytes in hexadecimal for the 8-bit form, so the form
// survives a save and a read.
#include "core/strings/unicode_or_ascii.h"

#include "core/binary/binary.h"
#include "core/seams.h"
#include "core/utility.h"

IMPLEMENT_DYNCREATE(CVOKStringUnicodeOrASCII, CVOKObject)

namespace {

constexpr char16_t kASCIIPrefix[] = u"_ASCII";

}  // namespace

CVOKStringUnicodeOrASCII::CVOKStringUnicodeOrASCII(const CVOKStringUnicodeOrASCII& other)
    : CVOKObject(), m_wide(other.m_wide), m_ascii(other.m_ascii), m_isWide(other.m_isWide.GetValue()) {}

CVOKStringUnicodeOrASCII::CVOKStringUnicodeOrASCII(const CVOKObject* value) : m_isWide(TRUE) { SetFrom(value); }

CVOKStringUnicodeOrASCII& CVOKStringUnicodeOrASCII::operator=(const CVOKStringUnicodeOrASCII& other) {
  m_wide = other.m_wide;
  m_ascii = other.m_ascii;
  m_isWide.SetValue(other.m_isWide.GetValue());
  return *this;
}

BOOL CVOKStringUnicodeOrASCII::Clear() {
  m_wide.Clear();
  m_ascii.Clear();
  m_isWide.SetValue(TRUE);
  return TRUE;
}

BOOL CVOKStringUnicodeOrASCII::IsEmpty() const { return IsWide() ? m_wide.IsEmpty() : m_ascii.IsEmpty(); }

BOOL CVOKStringUnicodeOrASCII::GetDisplayText(CVOKString& out, const CString& format) const {
  out.Clear();
  if (IsWide()) return m_wide.FormatText(out, format);
  return out.SetFromMultiByte(m_ascii.GetString(), GetAppCodePage());
}

BOOL CVOKStringUnicodeOrASCII::SaveToText(CVOKString& out) const {
  if (!IsWide()) return m_ascii.SaveToText(out);
  // The prefix marks the 8-bit form: wide text that starts with it would read
  // back as an 8-bit value, so it is refused and the target left as it is.
  if (m_wide.StartsWith(CVOKString(kASCIIPrefix), TRUE)) return FALSE;
  return m_wide.SaveToText(out);
}

BOOL CVOKStringUnicodeOrASCII::LoadFromText(const CVOKString& text) {
  const CVOKString given(text);  // a copy: the text may be one of our members
  Clear();
  if (given.StartsWith(CVOKString(kASCIIPrefix), TRUE)) {
    m_isWide.SetValue(FALSE);
    return m_ascii.LoadFromText(given);
  }
  return m_wide.LoadFromText(given);
}

BOOL CVOKStringUnicodeOrASCII::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (source->IsKindOf(RUNTIME_CLASS(CVOKString))) {
    return m_wide.SetFrom(source);
  }
  if (const CVOKStringASCII* ascii = DYNAMIC_DOWNCAST(CVOKStringASCII, source)) {
    m_ascii.Assign(*ascii);
    m_isWide.SetValue(FALSE);
    return TRUE;
  }
  if (const CVOKStringUnicodeOrASCII* either = DYNAMIC_DOWNCAST(CVOKStringUnicodeOrASCII, source)) {
    const CVOKObject* selected = either->IsWide() ? static_cast<const CVOKObject*>(&either->m_wide)
                                                  : static_cast<const CVOKObject*>(&either->m_ascii);
    return SetFrom(selected);
  }
  if (const CVOKBinary* binary = DYNAMIC_DOWNCAST(CVOKBinary, source)) {
    const BYTE* bytes = binary->GetData();
    const INT_PTR count = binary->GetSize();
    if (binary->IsSingleByteText()) {
      m_ascii.SetBytes(bytes, static_cast<SIZE_T>(count));
      m_isWide.SetValue(FALSE);
    } else {
      CString text;
      for (INT_PTR i = 0; i + 1 < count; i += 2) {
        const WCHAR unit = static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        text += unit;
      }
      m_wide = text;
    }
    return TRUE;
  }
  return FALSE;
}

BOOL CVOKStringUnicodeOrASCII::IsEqualText(LPCSTR ascii, LPCWSTR wide) const {
  if (IsWide()) return IsEqualTextNoCase(m_wide.GetCString(), CString(wide));
  return m_ascii.IsEqualToText(ascii);
}

BOOL CVOKStringUnicodeOrASCII::IsSameText(LPCSTR ascii, LPCWSTR wide) const {
  if (IsWide()) return m_wide.GetCString() == CString(wide) ? TRUE : FALSE;
  return m_ascii.IsEqualToText(ascii);
}

BOOL CVOKStringUnicodeOrASCII::IsEqualTo(const CVOKStringUnicodeOrASCII& other) const {
  if (IsWide() != other.IsWide()) return FALSE;
  if (IsWide()) return IsEqualTextNoCase(m_wide.GetCString(), other.m_wide.GetCString());
  return m_ascii.IsEqualToText(other.m_ascii.GetString());
}
