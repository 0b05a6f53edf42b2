// Byte-block values: CVOKBinary (a block of bytes) and CVOKSID (a security
// identifier in its binary form).
//
// The persisted text is the upper-case hexadecimal form, two digits per byte;
// the reader never refuses a text (characters that are not hexadecimal digits
// count 0).
#pragma once

#include "core/object.h"
#include "core/strings/string.h"
#include "platform/afx/carray.h"

struct GUID;
class CVOKArrayBYTE;

class CVOKBinary : public CVOKObject {
  DECLARE_DYNCREATE(CVOKBinary)

 public:
  CVOKBinary() = default;
  CVOKBinary(const CVOKBinary& other) : CVOKObject(), m_bytes(other.m_bytes) {}
  // SetFromSid; a null pointer gives the empty block.
  explicit CVOKBinary(const void* sid);
  explicit CVOKBinary(const CVOKObject* value);
  // SetFromHexText.
  explicit CVOKBinary(const CVOKString& hexText);
  CVOKBinary& operator=(const CVOKBinary& other);
  ~CVOKBinary() override = default;

  // Root operations.
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;

  // Clears, then copies as many bytes as the SID's length; null leaves it
  // empty.
  virtual void SetFromSid(const void* sid);
  virtual void Copy(const CVOKBinary& other);
  // The bytes become a copy of a byte array's elements.
  virtual void CopyElements(const CVOKArrayBYTE& bytes);
  // FALSE for a missing object; otherwise IsEqualData.
  virtual BOOL IsEqual(const CVOKBinary* other) const;
  // Same byte count and bytes (two empty blocks are equal).
  virtual BOOL IsEqualData(const CVOKBinary& other) const;
  virtual BOOL IsNotEqualData(const CVOKBinary& other) const;

  const BYTE* GetData() const { return m_bytes.GetData(); }
  BYTE* GetData() { return m_bytes.GetData(); }
  INT_PTR GetSize() const { return m_bytes.GetSize(); }
  BYTE GetAt(INT_PTR index) const { return m_bytes.GetAt(index); }

  // Replaces the content with a copy; no bytes or a count of 0 empty it.
  void SetData(const BYTE* bytes, INT_PTR count);
  // Appends a copy; the count appended (0 for no bytes).
  INT_PTR Append(const BYTE* bytes, INT_PTR count);
  void Append(const CVOKBinary& other);
  // Appends one byte; its index (-1 when memory runs out).
  INT_PTR AddByte(BYTE value);
  // New bytes are 0; surplus bytes are dropped.
  void SetSize(INT_PTR count);
  // Removes the byte at the index; an index outside the block changes
  // nothing.
  void RemoveByte(INT_PTR index);
  // Inserts the byte at the index (a negative index counts as 0; at or
  // beyond the size the byte is appended).
  void InsertByte(INT_PTR index, BYTE value);
  // The bytes become the text's UTF-16 code units, low byte first, and a
  // terminating zero: 2 x length + 2 bytes.
  void SetFromText(const CVOKString& text);
  // The index of the last non-zero byte plus 1.
  INT_PTR GetLengthWithoutTrailingZeros() const;
  // TRUE when no zero byte stands before the last non-zero byte.
  BOOL IsSingleByteText() const;
  // Exactly 16 bytes copied in memory order into the GUID; FALSE otherwise.
  BOOL GetGUIDBytes(GUID& guid) const;
  CVOKString GetHexText() const;
  void SetFromHexText(const CVOKString& text);
  // The framework's scrambling of stored bytes with a key; applying it twice
  // with the same key restores the bytes. With `everySecond` only the bytes
  // at even positions change.
  void XorWithKey(const CVOKBinary& key, BOOL everySecond);

 protected:
  CArray<BYTE, BYTE> m_bytes;
};

class CVOKSID : public CVOKBinary {
  DECLARE_DYNCREATE(CVOKSID)

 public:
  CVOKSID() = default;
  CVOKSID(const CVOKSID& other) = default;
  explicit CVOKSID(const CVOKObject* value);
  CVOKSID& operator=(const CVOKSID& other) = default;

  // "S-1-..."; the empty text for an empty SID, or for bytes that do not
  // hold a whole, valid SID.
  CVOKString GetStringSid() const;
};
