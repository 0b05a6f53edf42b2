// A list of mail property blocks, as several properties are handed to a call
// that writes them. Finding by tag compares the property ID only (the upper 16
// bits), so a property is in the list once whatever its type, and is made only
// when asked.
#include "mapi/objects/mapi_props_block.h"

IMPLEMENT_DYNCREATE(CZIBVOKMapiProps, CVOKInfoBlock)

CZIBVOKMapiProps::CZIBVOKMapiProps(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiProp), 0);
}

CZIBVOKMapiProp* CZIBVOKMapiProps::GetPropAt(INT index) const {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiProp, GetSubBlockAt(index));
}

CZIBVOKMapiProp* CZIBVOKMapiProps::FindByTag(DWORD tag, BOOL create) {
  for (INT i = 0; i < GetSubBlockCount(); ++i) {
    CZIBVOKMapiProp* prop = GetPropAt(i);
    if (prop != nullptr && (prop->GetPropTag() >> 16) == (tag >> 16)) return prop;
  }
  if (!create) return nullptr;
  CZIBVOKMapiProp* prop = CreateProp(nullptr);
  if (prop == nullptr) return nullptr;
  const mDWORDID value(tag);
  prop->SetDataItemValue(CString(u"PropTag"), &value);
  return prop;
}

CZIBVOKMapiProp* CZIBVOKMapiProps::AddProp(DWORD tag, CVOKObject* value) {
  CZIBVOKMapiProp temporary(tag);
  temporary.GetValueHolder().HoldObject(value, TRUE);
  return AddPropCopy(&temporary);
}

CZIBVOKMapiProp* CZIBVOKMapiProps::AddPropCopy(const CZIBVOKMapiProp* prop) {
  if (prop == nullptr) return nullptr;
  CVOKInfoBlock* created = CreateSubBlock(prop->GetRuntimeClass(), 1, CString(), -1);
  auto* copy = DYNAMIC_DOWNCAST(CZIBVOKMapiProp, created);
  if (copy == nullptr) {
    if (created != nullptr) RemoveSubBlock(created);
    return nullptr;
  }
  copy->CopyFrom(prop, FALSE, FALSE);
  return copy;
}

CZIBVOKMapiProp* CZIBVOKMapiProps::CreateProp(const CRuntimeClass* runtimeClass) {
  CVOKInfoBlock* created =
      CreateSubBlock(runtimeClass != nullptr ? runtimeClass : RUNTIME_CLASS(CZIBVOKMapiProp), 1, CString(), -1);
  auto* prop = DYNAMIC_DOWNCAST(CZIBVOKMapiProp, created);
  if (prop == nullptr && created != nullptr) RemoveSubBlock(created);
  return prop;
}
