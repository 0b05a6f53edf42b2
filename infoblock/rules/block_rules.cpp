// The rule-side helpers that work on a block: the pair of a source and a
// destination, the exceptions among its sub-blocks, and the members of
// exception sets and condition lists that come with a lookup.
#include "infoblock/rules/block_rules.h"

#include "core/containers/ptr.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/action.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/input.h"

BOOL VOKGetSourceAndDestination(CVOKInfoBlock& block, CVOKObject* object, CVOKInfoBlock*& source,
                                CVOKInfoBlock*& destination) {
  auto* pair = object != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object) : nullptr;
  if (pair == nullptr || pair->GetSource() == nullptr || pair->GetDestination() == nullptr) return block.ErrorFail();
  source = pair->GetSource();
  destination = pair->GetDestination();
  return TRUE;
}

CVOKException* VOKGetExceptionAt(const CVOKInfoBlock& block, INT index) {
  return block.GetSubBlockOfClassAt<CVOKException>(index);
}

CVOKInfoBlock* VOKAddSubBlockWithLookup(CVOKInfoBlock& owner, CVOKInfoBlock* block, const CVOKLookup& lookup,
                                        int flag) {
  if (block == nullptr) return nullptr;
  owner.AddSubBlock(block, flag, CString());
  if (lookup.GetStepCount() > 0) block->AssignLookup(lookup);
  return block;
}

CVOKInfoBlock* VOKAddMemberWithLookup(CVOKInfoBlock& owner, CVOKInfoBlock* block, const CVOKLookup& lookup,
                                      BOOL enabled) {
  if (block == nullptr) return nullptr;
  VOKAddSubBlockWithLookup(owner, block, lookup, 1);
  block->SetUserConfigured(TRUE);
  const mBOOL value(enabled ? TRUE : FALSE);
  block->SetDataItemValue(u"Enabled", &value);
  return block;
}

namespace {

// A copy of the held object as a new last sub-block when it is of the kind;
// the lookup goes to the copy when it has steps.
CVOKInfoBlock* AddCopyOfKind(CVOKInfoBlock& owner, const CVOKPtrAutoDeleteObject& holder, const CVOKLookup& lookup,
                             const CRuntimeClass* kind) {
  const auto* held = DYNAMIC_DOWNCAST(CVOKInfoBlock, holder.GetPtr());
  if (held == nullptr || !held->IsKindOf(kind)) return nullptr;
  CVOKInfoBlock* block = owner.CreateDeclaredSubBlock(held, 1, CString(), -1);
  if (block == nullptr) return nullptr;
  if (block->IsKindOf(kind) && lookup.GetStepCount() > 0) block->AssignLookup(lookup);
  return block;
}

}  // namespace

CVOKInfoBlock* VOKAddExceptionCopy(CVOKInfoBlock& block, const CVOKPtrAutoDeleteObject& holder,
                                   const CVOKLookup& lookup) {
  return AddCopyOfKind(block, holder, lookup, RUNTIME_CLASS(CVOKException));
}

CVOKInfoBlock* VOKAddConditionCopy(CVOKInfoBlock& block, const CVOKPtrAutoDeleteObject& holder,
                                   const CVOKLookup& lookup) {
  return AddCopyOfKind(block, holder, lookup, RUNTIME_CLASS(CVOKCondition));
}

BOOL VOKIsRuleBlock(const CObject* object) {
  return object != nullptr &&
                 (object->IsKindOf(RUNTIME_CLASS(CVOKCondition)) || object->IsKindOf(RUNTIME_CLASS(CVOKAction)) ||
                  object->IsKindOf(RUNTIME_CLASS(CVOKException)))
             ? TRUE
             : FALSE;
}

BOOL VOKIsConditionClass(const CRuntimeClass* runtimeClass) {
  return runtimeClass != nullptr && runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKCondition)) ? TRUE : FALSE;
}
