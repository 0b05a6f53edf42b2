// Directory attribute values: one attribute with its value (CZIBVOKADProp),
// and a list of them (CZIBVOKADProps) that serves as a directory object's
// property cache and as the pairs of a search criterion.
#pragma once

#include "core/containers/ptr.h"
#include "core/strings/string.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKADProp : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADProp)

 public:
  static constexpr DWORD kClassID = 13000074;
  explicit CZIBVOKADProp(DWORD classId = kClassID);

  const CVOKString& GetLDAPName() const { return m_ldap; }
  void SetLDAPName(const CString& name) { m_ldap = name; }
  CVOKPtrAutoDeleteObject& GetValueHolder() { return m_value; }
  // The held value, or null.
  CVOKObject* GetValue() const { return m_value.GetPtr(); }
  // TRUE while the holder holds an object (a null marker counts).
  BOOL HasValue() const { return m_value.GetPtr() != nullptr ? TRUE : FALSE; }
  // TRUE when the holder holds nothing or the held value is empty.
  BOOL IsValueEmpty() const { return m_value.GetPtr() == nullptr || m_value.GetPtr()->IsEmpty() ? TRUE : FALSE; }
  // The value becomes a copy of the object (null empties it).
  BOOL SetValue(const CVOKObject* value);
  void ClearValue() { m_value.Clear(); }

 protected:
  CVOKString m_ldap;
  CVOKString m_adminDisplayName;
  CVOKPtrAutoDeleteObject m_value;
};

class CZIBVOKADProps : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADProps)

 public:
  static constexpr DWORD kClassID = 13000200;
  explicit CZIBVOKADProps(DWORD classId = kClassID);

  BOOL GetAllowDuplicateProps() const { return m_allowDuplicates.GetValue(); }
  void SetAllowDuplicateProps(BOOL allow) { m_allowDuplicates.SetValue(allow ? TRUE : FALSE); }

  // The prop of the attribute (ignoring case); with create a new prop
  // without value is made when there is none. Null otherwise.
  CZIBVOKADProp* FindProp(const CString& attribute, BOOL create);
  // The attribute's prop (reused unless duplicates are allowed) given a copy
  // of the value; null when none can be made.
  CZIBVOKADProp* SetProp(const CString& attribute, const CVOKObject* value);
  // The existing prop (duplicates not allowed) or a new one, named.
  CZIBVOKADProp* GetOrAddProp(const CString& attribute);
  // The value of the attribute's prop, or null.
  CVOKObject* GetPropValue(const CString& attribute);
  // The prop at the index, or null.
  CZIBVOKADProp* GetPropAt(INT index) const;
  INT GetPropCount() const { return GetSubBlockCount(); }

 protected:
  mBOOL m_allowDuplicates{FALSE};
};
