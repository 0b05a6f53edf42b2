// The actions that change a data item a lookup finds from the action itself:
// clear it, or add an amount to a counter. No lookup is stored with the action
// (the clearing one is marked not saved, the adding pair are plain members);
// whoever sets the action up gives them. Adding works only onto a plain DWORD
// counter, from a DWORD or a signed amount, 32-bit and wrapping; any other pair
// of types fails without an error record and changes nothing.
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
