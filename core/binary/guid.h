// GUID values, persisted in the registry form with braces.
#pragma once

#include "core/object.h"
#include "core/strings/string.h"
#include "platform/ole/guid.h"

class CVOKBinary;

class CVOKGUID : public CVOKObject {
  DECLARE_DYNCREATE(CVOKGUID)

 public:
  CVOKGUID() = default;
  CVOKGUID(const GUID& guid) : m_guid(guid) {}  // NOLINT: implicit by design
  CVOKGUID(const CVOKGUID& other) : CVOKObject(), m_guid(other.m_guid) {}
  // A copy; the null GUID for a null pointer.
  explicit CVOKGUID(const GUID* guid);
  // SetFromText.
  explicit CVOKGUID(CVOKString text);
  // Data1 = a, Data2 = b >> 16, Data3 = b & 0xFFFF, Data4 = the bytes of c
  // then of d, most significant first.
  CVOKGUID(DWORD a, DWORD b, DWORD c, DWORD d);
  CVOKGUID& operator=(const CVOKGUID& other);

  // Root operations.
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKObject::GetDisplayText;

  void SetValue(const GUID& guid) { m_guid = guid; }
  void Copy(const CVOKGUID& other) { m_guid = other.m_guid; }
  GUID GetGUID() const { return m_guid; }
  BOOL IsEqual(const CVOKGUID& other) const;
  // Data1 + 1, wrapping.
  void Increment() { ++m_guid.Data1; }

  // The registry form "{...}" (38 upper-case characters); the empty text and
  // TRUE for the null GUID.
  BOOL GetText(CVOKString& out) const;
  // Reads 32 hexadecimal digits after dropping every "{", "}" and "-"; any
  // other count gives FALSE and the null GUID.
  BOOL SetFromText(const CVOKString& text);
  // The sixteen bytes in text order (Data1, Data2, Data3 most significant
  // byte first, then Data4).
  void ToBinary(CVOKBinary& out) const;
  BOOL SetFromBinary(const CVOKBinary& bytes);

 protected:
  // The sixteen bytes in text order.
  void SetFromTextOrderBytes(const BYTE* bytes);

  GUID m_guid = GUID_NULL;
};
