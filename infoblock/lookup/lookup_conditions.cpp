// Conditions that test what a lookup finds: whether a data item is empty, and
// whether a block already holds a sub-block with a given unique key (the key
// lookup runs without read actions; a block reference stands for its block's
// key). Neither lookup is saved with the condition. A lookup that finds nothing
// makes the condition fail with the lookup's errors instead of answering FALSE,
// so a misspelt path never passes as a negative answer.
#include "infoblock/lookup/lookup_conditions.h"

#include "infoblock/lookup/lookup_resolution.h"

IMPLEMENT_DYNCREATE(CZCVOKDataItemEmpty, CVOKCondition)
IMPLEMENT_DYNCREATE(CZCVOKInfoBlockSubBlockExistsWithUniqueKey, CVOKCondition)

CZCVOKDataItemEmpty::CZCVOKDataItemEmpty() : CZCVOKDataItemEmpty(CVOKLookup(), 0) {}

CZCVOKDataItemEmpty::CZCVOKDataItemEmpty(const CVOKLookup& lookup, DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_lookupDataItem, u"LookupDataItem", kItemNotSaved);
  m_lookupDataItem.Assign(lookup);
}

BOOL CZCVOKDataItemEmpty::Evaluate(CVOKObject* object, BOOL& result) {
  (void)object;
  CVOKPtrAutoDeleteObject holder;
  if (!VOKResolveLookupInto(this, &m_lookupDataItem, holder)) return ErrorPropagate();
  const auto* value = static_cast<const CVOKObject*>(holder.GetPtr());
  if (value == nullptr) return ErrorFail();
  result = value->IsEmpty();
  return TRUE;
}

CZCVOKInfoBlockSubBlockExistsWithUniqueKey::CZCVOKInfoBlockSubBlockExistsWithUniqueKey() : CVOKCondition(kClassID) {
  m_lookupUniqueKey.SetNoReadActions(TRUE);
  SetIgnoreSubBlockActions(TRUE);
  AddDataItem(&m_lookupUniqueKey, u"LookupUniqueKey", kItemNotSaved);
}

BOOL CZCVOKInfoBlockSubBlockExistsWithUniqueKey::Evaluate(CVOKObject* object, BOOL& result) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr || block->GetSubBlockClass() == nullptr || m_lookupUniqueKey.GetStepCount() == 0) {
    return ErrorFail();
  }
  CVOKLookup lookup(m_lookupUniqueKey);
  lookup.SetNoReadActions(TRUE);
  CVOKPtrAutoDeleteObject holder;
  if (!VOKResolveLookupInto(this, &lookup, holder)) return ErrorPropagate();
  const CVOKObject* key = static_cast<const CVOKObject*>(holder.GetPtr());
  if (const auto* reference = DYNAMIC_DOWNCAST(CVOKPtrInfoBlock, key)) {
    key = reference->GetTyped() != nullptr ? reference->GetTyped()->GetUniqueKey() : nullptr;
  }
  if (key == nullptr) return ErrorFail();
  result = block->FindSubBlockByUniqueKey(key, FALSE, nullptr, FALSE, CString()) != nullptr ? TRUE : FALSE;
  return TRUE;
}
