#include "infoblock/lookup/lookup_actions.h"

#include "infoblock/lookup/lookup_resolution.h"

IMPLEMENT_DYNCREATE(CZAVOKDataItemClear, CVOKAction)
IMPLEMENT_DYNCREATE(CZAVOKDataItemAddTo, CVOKAction)

CZAVOKDataItemClear::CZAVOKDataItemClear(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_lookupDataItem, u"LookupDataItem", kItemNotSaved);
}

BOOL CZAVOKDataItemClear::Execute(CVOKObject* object) {
  (void)object;
  CVOKObject* value = VOKFindDataItemObjectByLookup(this, m_lookupDataItem);
  if (value == nullptr) return ErrorPropagate();
  value->Clear();
  return TRUE;
}

CZAVOKDataItemAddTo::CZAVOKDataItemAddTo(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKDataItemAddTo::Execute(CVOKObject* object) {
  (void)object;
  CVOKObject* target = VOKFindDataItemObjectByLookup(this, m_target);
  if (target == nullptr) return ErrorPropagate();
  CVOKObject* amount = VOKFindDataItemObjectByLookup(this, m_amount);
  if (amount == nullptr) return ErrorPropagate();
  auto* sum = DYNAMIC_DOWNCAST(mDWORD, target);
  if (sum == nullptr || target->GetRuntimeClass() != RUNTIME_CLASS(mDWORD)) return FALSE;
  if (const auto* dword = DYNAMIC_DOWNCAST(mDWORD, amount);
      dword != nullptr && amount->GetRuntimeClass() == RUNTIME_CLASS(mDWORD)) {
    sum->SetValue(sum->GetValue() + dword->GetValue());
    return TRUE;
  }
  if (const auto* signedAmount = DYNAMIC_DOWNCAST(mLONG, amount)) {
    sum->SetValue(sum->GetValue() + static_cast<DWORD>(signedAmount->GetValue()));
    return TRUE;
  }
  return FALSE;
}
