// Directory attribute values: one attribute with its value, and the list of
// them that is a directory object's property cache and the pairs of a search
// criterion. An attribute is in the list once, found by name ignoring ASCII
// case, and made only when asked.
#include "directory/objects/ad_props.h"

#include "infoblock/errors/error_list.h"

IMPLEMENT_DYNCREATE(CZIBVOKADProp, CVOKInfoBlock)

CZIBVOKADProp::CZIBVOKADProp(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_ldap, CVOKString(u"LDAP"), kItemSaved);
  SetUniqueKeyDataItem(&m_ldap, kItemNotSaved);
  AddDataItem(&m_adminDisplayName, CVOKString(u"AdminDisplayName"), kItemSaved);
  AddDataItem(&m_value, CVOKString(u"Value"), kItemSaved);
}

BOOL CZIBVOKADProp::SetValue(const CVOKObject* value) {
  m_value.Clear();
  if (value == nullptr) return TRUE;
  if (!m_value.SetFrom(value) || m_value.GetPtr() == nullptr) return ErrorFail();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKADProps, CVOKInfoBlock)

CZIBVOKADProps::CZIBVOKADProps(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_allowDuplicates, CVOKString(u"AllowDuplicateProps"), kItemSaved);
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKADProp), 0);
}

CZIBVOKADProp* CZIBVOKADProps::GetPropAt(INT index) const { return GetSubBlockOfClassAt<CZIBVOKADProp>(index); }

CZIBVOKADProp* CZIBVOKADProps::FindProp(const CString& attribute, BOOL create) {
  for (INT i = 0; i < GetSubBlockCount(); ++i) {
    CZIBVOKADProp* prop = GetPropAt(i);
    if (prop != nullptr && IsEqualTextNoCase(prop->GetLDAPName().GetCString(), attribute)) return prop;
  }
  return create ? SetProp(attribute, nullptr) : nullptr;
}

CZIBVOKADProp* CZIBVOKADProps::GetOrAddProp(const CString& attribute) {
  CZIBVOKADProp* prop = GetAllowDuplicateProps() ? nullptr : FindProp(attribute, FALSE);
  if (prop == nullptr) {
    prop = DYNAMIC_DOWNCAST(CZIBVOKADProp, CreateSubBlock(RUNTIME_CLASS(CZIBVOKADProp), 1, CString(), -1));
  }
  if (prop == nullptr) {
    ErrorFail();
    return nullptr;
  }
  prop->SetLDAPName(attribute);
  return prop;
}

CZIBVOKADProp* CZIBVOKADProps::SetProp(const CString& attribute, const CVOKObject* value) {
  CZIBVOKADProp* prop = GetOrAddProp(attribute);
  if (prop == nullptr) return nullptr;
  if (!prop->SetValue(value)) {
    ErrorFailFrom(prop);
    return nullptr;
  }
  return prop;
}

CVOKObject* CZIBVOKADProps::GetPropValue(const CString& attribute) {
  CZIBVOKADProp* prop = FindProp(attribute, FALSE);
  return prop != nullptr ? prop->GetValue() : nullptr;
}
