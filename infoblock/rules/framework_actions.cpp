// The framework's general actions on info blocks (reset, read and save the
// configuration, create a sub-block, reorder sub-blocks). Each constructor
// declares the action's data items in the order they are written to a
// configuration, which is their stored order. Reordering refuses a block that
// holds sub-blocks of another class than its declared one and leaves its order
// untouched.
#include "infoblock/rules/framework_actions.h"

#include "infoblock/rules/action_process.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/block/subblock_lists.h"

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockReset, CVOKAction)

CZAVOKInfoBlockReset::CZAVOKInfoBlockReset(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  SetRedirectOption(1);
}

BOOL CZAVOKInfoBlockReset::Execute(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  if (!block->Reset()) return ErrorFailFrom(block);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockConfigRead, CVOKAction)

CZAVOKInfoBlockConfigRead::CZAVOKInfoBlockConfigRead(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKInfoBlockConfigRead::Execute(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr || block->GetConfigID() == 0) return ErrorFail();
  if (!VOKConfigReadIfNeeded(*block, CString(), FALSE)) return ErrorFailFrom(block);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockConfigSave, CVOKAction)

CZAVOKInfoBlockConfigSave::CZAVOKInfoBlockConfigSave(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKInfoBlockConfigSave::Execute(CVOKObject* object) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr || block->GetConfigID() == 0) return ErrorFail();
  if (!block->SaveConfig(FALSE)) return ErrorFailFrom(block);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockSubBlockCreate, CVOKAction)

CZAVOKInfoBlockSubBlockCreate::CZAVOKInfoBlockSubBlockCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  AddDataItem(&m_createType, CVOKString(u"CreateType"), kItemNotSaved);
  AddDataItem(&m_result, CVOKString(u"Result"), kItemNotSaved);
  SetRedirectOption(1);
}

BOOL CZAVOKInfoBlockSubBlockCreate::Execute(CVOKObject* object) {
  m_result.Attach(nullptr);
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  const CRuntimeClass* createClass = m_createType.GetClass();
  if (createClass == nullptr && block->GetSubBlockClass() == nullptr) return ErrorFail();
  CVOKInfoBlock* created = block->CreateSubBlock(createClass, 1, CString(), -1);
  if (created == nullptr) return ErrorFail();
  m_result.Attach(created);
  return TRUE;
}

namespace {

// Puts the sub-blocks of the action's input in a new order; a block that
// holds sub-blocks of another class than its declared one keeps its order
// and fails the action.
BOOL ReorderSubBlocks(CVOKAction* action, CVOKObject* object, BOOL (*reorder)(CVOKInfoBlock*, BOOL), BOOL option) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return action->ErrorFail();
  if (block->GetSubBlockCountDirect() < 2) return TRUE;
  if (!reorder(block, option)) return action->ErrorFail();
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockSubBlocksOrderReverse, CVOKAction)

CZAVOKInfoBlockSubBlocksOrderReverse::CZAVOKInfoBlockSubBlocksOrderReverse(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKInfoBlockSubBlocksOrderReverse::Execute(CVOKObject* object) {
  return ReorderSubBlocks(
      this, object, [](CVOKInfoBlock* block, BOOL) { return VOKReverseSubBlockOrder(*block); }, FALSE);
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockSubBlocksOrderSortByIndex, CVOKAction)

CZAVOKInfoBlockSubBlocksOrderSortByIndex::CZAVOKInfoBlockSubBlocksOrderSortByIndex(DWORD classId)
    : CVOKAction(classId) {
  AddDataItem(&m_minimumFirst, CVOKString(u"MinimumFirst"), kItemSaved);
}

BOOL CZAVOKInfoBlockSubBlocksOrderSortByIndex::Execute(CVOKObject* object) {
  return ReorderSubBlocks(
      this, object,
      [](CVOKInfoBlock* block, BOOL minimumFirst) { return VOKSortSubBlocksByIndex(*block, !minimumFirst); },
      m_minimumFirst.GetValue());
}
