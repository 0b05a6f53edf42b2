// CVOKString and its kinds: construction, conversions and the root
// operations. The text operations are in string_ops.cpp.
#include "core/strings/string.h"

#include <cstring>

#include "core/binary/guid.h"
#include "core/strings/ascii.h"
#include "core/strings/distinguished_name.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/strings/utf8.h"
#include "core/utility.h"
#include "core/values.h"
#include "platform/ole/taskmem.h"
#include "platform/win32/ascii.h"

IMPLEMENT_DYNCREATE(CVOKString, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKStringLPCTSTR, CVOKString)
IMPLEMENT_DYNCREATE(CVOKStringWCHAR, CVOKString)
IMPLEMENT_DYNCREATE(CVOKStringDisplayText, CVOKString)
IMPLEMENT_DYNCREATE(CVOKStringADDN, CVOKString)

BOOL IsEqualTextNoCase(std::u16string_view x, std::u16string_view y) {
  return platform::EqualsNoCaseAscii(x, y) ? TRUE : FALSE;
}

// --- Construction and text access -------------------------------------------

CVOKString& CVOKString::operator=(const CVOKString& other) {
  m_text = other.m_text;
  return *this;
}

CVOKString& CVOKString::operator=(const CString& text) {
  m_text = text;
  return *this;
}

CVOKString& CVOKString::operator=(LPCWSTR text) { return SetText(text); }

CVOKString& CVOKString::SetText(LPCWSTR text) {
  m_text = text;  // null gives the empty text; safe when text points into m_text
  return *this;
}

CVOKString& CVOKString::AssignText(LPCWSTR text) {
  const CString copy(text);  // the text may point into this string
  Clear();
  m_text = copy;
  return *this;
}

CVOKString& CVOKString::Append(const CVOKString& other) {
  m_text += other.m_text;
  return *this;
}

CVOKString CVOKString::operator+(const CVOKString& other) const { return CVOKString(m_text + other.m_text); }

SIZE_T CVOKString::GetSizeInBytes() const { return (static_cast<SIZE_T>(GetLength()) + 1) * sizeof(WCHAR); }

LPWSTR CVOKString::CopyToCoTaskMem(DWORD* byteCount) const {
  const SIZE_T bytes = GetSizeInBytes();
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) {
    if (byteCount != nullptr) *byteCount = 0;
    return nullptr;
  }
  std::memcpy(copy, m_text.GetString(), bytes);  // the text and its terminator
  if (byteCount != nullptr) *byteCount = static_cast<DWORD>(bytes);
  return copy;
}

BOOL CVOKString::HasNonAsciiCharacters() const {
  for (const WCHAR ch : m_text.view()) {
    if (ch > 127) return TRUE;
  }
  return FALSE;
}

// --- Root operations ---------------------------------------------------------

BOOL CVOKString::Clear() {
  m_text.Empty();
  return TRUE;
}

BOOL CVOKString::IsEmpty() const { return m_text.IsEmpty(); }

// GetDisplayText and its named formats are in display.cpp.

// The persisted text of a string is its text, unchanged; the output decides
// through its own assignment.
BOOL CVOKString::SaveToText(CVOKString& out) const { return out.SetFrom(this); }

BOOL CVOKString::LoadFromText(const CVOKString& text) { return SetFrom(&text); }

// Assignment with coercion: strings give their text, a UTF-8 value its decoded
// text and a GUID its registry form. Numbers, times and other values are
// refused (their text comes from SaveToText or FormatText). A
// refused assignment leaves the text empty; assigning a string from itself
// changes nothing.
BOOL CVOKString::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKString* text = DYNAMIC_DOWNCAST(CVOKString, source)) {
    m_text = text->m_text;
    return TRUE;
  }
  // An 8-bit text becomes wide only through a conversion that names its code
  // page.
  if (source->IsKindOf(RUNTIME_CLASS(CVOKStringASCII)) || source->IsKindOf(RUNTIME_CLASS(CVOKStringUnicodeOrASCII))) {
    return FALSE;
  }
  if (const CVOKStringUTF8* utf8 = DYNAMIC_DOWNCAST(CVOKStringUTF8, source)) return SetFromUTF8(*utf8);
  if (source->IsKindOf(RUNTIME_CLASS(mNULL))) return TRUE;
  if (const CVOKGUID* guid = DYNAMIC_DOWNCAST(CVOKGUID, source)) return guid->GetText(*this);
  return FALSE;
}

// Joins this text and a string operand; the result object decides the
// coercion (a string takes the text, a number reads it).
BOOL CVOKString::Add(const CVOKObject* operand, CVOKObject* result) const {
  if (!IsValidPointer(operand) || !IsValidPointer(result)) return FALSE;
  const CVOKString* other = DYNAMIC_DOWNCAST(CVOKString, operand);
  if (other == nullptr) return FALSE;
  const CVOKString joined(m_text + other->m_text);
  return result->SetFrom(&joined);
}

// --- Kinds -------------------------------------------------------------------

CVOKStringWCHAR::CVOKStringWCHAR(WCHAR ch) {
  if (ch != 0) m_text = CString(ch, 1);
}

// Takes the default display text of any value; assigning from itself changes
// nothing.
BOOL CVOKStringDisplayText::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  return source->GetDisplayText(*this);
}

BOOL CVOKStringDisplayText::AssignString(const CVOKString& other) {
  m_text = other.GetCString();
  return TRUE;
}

BOOL CVOKStringADDN::AssignString(const CVOKString& other) {
  m_text = other.GetCString();
  return TRUE;
}

BOOL CVOKStringADDN::GetDisplayText(CVOKString& out, const CString& format) const {
  if (IsEqualTextNoCase(format, CString(u"CN"))) {
    out = ADDNFirstValue(m_text);
    return out.IsEmpty() ? FALSE : TRUE;
  }
  if (IsEqualTextNoCase(format, CString(u"ParentDN")) || IsEqualTextNoCase(format, CString(u"ParentCN"))) {
    const CString parent = ADDNParent(m_text);
    if (parent.IsEmpty()) return FALSE;
    if (IsEqualTextNoCase(format, CString(u"ParentDN"))) {
      out = parent;
      return TRUE;
    }
    out = ADDNFirstValue(parent);
    return out.IsEmpty() ? FALSE : TRUE;
  }
  return CVOKString::GetDisplayText(out, format);
}
