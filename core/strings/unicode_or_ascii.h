// CVOKStringUnicodeOrASCII: a text that is either wide or 8-bit, whichever it
// was given, with a flag telling which member holds it.
#pragma once

#include "core/strings/ascii.h"
#include "core/strings/string.h"
#include "core/values.h"

class CVOKStringUnicodeOrASCII : public CVOKObject {
  DECLARE_DYNCREATE(CVOKStringUnicodeOrASCII)

 public:
  CVOKStringUnicodeOrASCII() : m_isWide(TRUE) {}
  CVOKStringUnicodeOrASCII(const CVOKStringUnicodeOrASCII& other);
  // The empty wide text, then SetFrom with the value.
  explicit CVOKStringUnicodeOrASCII(const CVOKObject* value);
  CVOKStringUnicodeOrASCII& operator=(const CVOKStringUnicodeOrASCII& other);

  // Root operations.
  // Empties both members; the value becomes wide.
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  // Wide: FormatText of the wide member. 8-bit: the text converted from the
  // application's code page for 8-bit texts (FALSE and an empty output
  // without an application); the format name plays no part then.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  // The wide text itself, or the 8-bit persisted form "_ASCII" + hex.
  BOOL SaveToText(CVOKString& out) const override;
  // A text starting with "_ASCII" (any letter case) gives an 8-bit value,
  // any other text a wide one. The given text is never changed.
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKObject::GetDisplayText;

  BOOL IsWide() const { return m_isWide.GetValue() != FALSE ? TRUE : FALSE; }
  const CVOKString& GetWide() const { return m_wide; }
  const CVOKStringASCII& GetASCII() const { return m_ascii; }

  // Wide: the wide text equals `wide` exactly or ignoring case. 8-bit: the
  // bytes equal `ascii` exactly. Null texts count as empty.
  BOOL IsEqualText(LPCSTR ascii, LPCWSTR wide) const;
  // As IsEqualText, but a wide text must match code unit for code unit.
  BOOL IsSameText(LPCSTR ascii, LPCWSTR wide) const;
  // Both wide: equal exactly or ignoring case; both 8-bit: the same bytes; a
  // wide and an 8-bit value are never equal (their encodings differ and the
  // 8-bit text has no code page of its own).
  BOOL IsEqualTo(const CVOKStringUnicodeOrASCII& other) const;

 protected:
  CVOKString m_wide;
  CVOKStringASCII m_ascii;
  mBOOL m_isWide;
};
