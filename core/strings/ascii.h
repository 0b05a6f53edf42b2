// CVOKStringASCII: an 8-bit text in a code page, for the places where a text
// must stay 8-bit (8-bit message properties, RTF bodies, entry-point names,
// texts in an info block's configured code page).
//
// It has no display text of its own. Its persisted text is the root's form
// for 8-bit strings: "_ASCII" and the bytes as upper-case hexadecimal, two
// digits per byte (the text AB is "_ASCII4142").
#pragma once

#include <string>

#include "core/object.h"

class CVOKStringASCII : public CVOKObject {
  DECLARE_DYNCREATE(CVOKStringASCII)

 public:
  CVOKStringASCII() = default;
  CVOKStringASCII(const CVOKStringASCII& other) : CVOKObject(), m_text(other.m_text) {}
  // Null gives the empty text.
  explicit CVOKStringASCII(LPCSTR text);
  CVOKStringASCII& operator=(const CVOKStringASCII& other);
  ~CVOKStringASCII() override = default;

  // Root operations.
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  // Copies another 8-bit string; every other object (wide strings included)
  // gives FALSE and leaves the value unchanged.
  BOOL SetFrom(const CVOKObject* source) override;

  // The text becomes a copy of the zero-terminated text; null gives empty.
  virtual void SetText(LPCSTR text);
  virtual void Assign(const CVOKStringASCII& other);
  // Byte-for-byte equality; null counts as the empty text.
  virtual BOOL IsEqualToText(LPCSTR text) const;
  virtual BOOL IsNotEqualTo(const CVOKStringASCII& other) const;
  virtual CVOKStringASCII& AppendText(LPCSTR text);
  virtual CVOKStringASCII& Append(const CVOKStringASCII& other);

  LPCSTR GetString() const { return m_text.c_str(); }
  int GetLength() const { return static_cast<int>(m_text.size()); }
  const std::string& GetText() const { return m_text; }
  // The text becomes the bytes up to the first zero byte (or all of them).
  void SetBytes(const BYTE* bytes, SIZE_T count);

  // Stores the wide text converted into the code page. FALSE (value
  // unchanged) for code page 0, a null text or a failed conversion.
  BOOL SetFromUnicode(LPCWSTR text, UINT codePage);
  // TRUE when a byte is above 0x7F.
  BOOL HasHighCharacters() const;
  // The byte position of the first occurrence at or after the start, or -1
  // (also for a null search text or a start outside 0..length). Ignoring
  // case folds the ASCII letters.
  int Find(LPCSTR text, BOOL ignoreCase, int start) const;

  // The persisted form "_ASCII" + hexadecimal bytes; always TRUE.
  BOOL WritePersistedText(CVOKString& out) const;
  // Clears, then reads the persisted form: FALSE unless the text starts with
  // "_ASCII" in any letter case; the digits after it give the bytes, the text
  // ends at the first zero byte. The given text is never changed.
  BOOL ReadPersistedText(const CVOKString& text);

 protected:
  std::string m_text;
};
