// Reading a data item's value: the block's configuration is read first when
// the item needs it (the configuration road), then the item's read action
// runs inline on the block.
#include <memory>

#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "core/lock.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/action.h"
#include "infoblock/seams.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/block/infoblock_rare_internal.h"

// Resolves a name to the value object a block declares for it and runs the reads that value needs.
// A lookup tries the unique key, then the item's record, then a configuration read if the item
// triggers one, and last the item's read action, so the action works on configuration already
// read. Nested lookups share the block's map of values being read, which ends the recursion when
// an action asks for the value it is filling. The highest-index search puts its children through
// the same lookup.
BOOL VOKGetDataItemObject(CVOKInfoBlock& block, const CString& name, CVOKObject*& out,
                          const CZZVOKInfoBlockDataItemInfo** found) {
  out = nullptr;
  if (found != nullptr) *found = nullptr;
  // A key found here is answered without a record, so found stays null and neither read runs.
  // Without a key the name goes on to the ordinary item search.
  if (VOKIsSameName(name, u"UniqueKey")) {
    const CVOKObject* key = block.GetUniqueKey();
    if (key != nullptr) {
      out = const_cast<CVOKObject*>(key);
      return TRUE;
    }
  }
  CZZVOKInfoBlockDataItemInfo* record = block.FindDataItem(name, 0);
  if (record == nullptr) return FALSE;
  if (found != nullptr) *found = record;
  if (block.ItemTriggersConfigRead(record) && block.IsSavedToConfig()) {
    if (!VOKConfigReadIfNeeded(block, CString(), FALSE)) return FALSE;
  }
  // Set before the action runs: a failing action returns FALSE with out already filled, while a
  // failed configuration read leaves it null.
  out = record->GetValueObject();
  if (record->GetReadActionClass() != nullptr && block.GetReadSuppressed() == 0) {
    if (!VOKRunDataItemReadAction(block, record)) return FALSE;
  }
  return TRUE;
}

BOOL VOKRunDataItemReadAction(CVOKInfoBlock& block, CZZVOKInfoBlockDataItemInfo* record) {
  VOKAssertNoTableLocksHeld("a read action");
  if (record == nullptr) return block.ErrorFail();
  CVOKObject* value = record->GetValueObject();
  auto& beingRead = block.Rare().beingRead;
  if (!beingRead) beingRead = std::make_unique<CVOKMapPtrToPtr>();
  // A nested request succeeds at once and sees the value as it stands so far.
  if (beingRead->HasKey(value)) return TRUE;
  CVOKPtrAutoDeleteObject holder;
  if (!holder.CreateObjectOfClass(CVOKPtrRuntimeClass(record->GetReadActionClass()))) return block.ErrorFail();
  CVOKAction* action = DYNAMIC_DOWNCAST(CVOKAction, holder.GetPtr());
  const auto runner = InfoBlockHooks().runReadAction;
  if (runner == nullptr && action == nullptr) return block.ErrorFail();
  beingRead->SetAt(value, value);
  BOOL isAction = TRUE;
  // The action runs inline on this block, on the calling thread.
  const BOOL ran = runner != nullptr ? runner(holder.GetPtr(), &block, &isAction) : action->Run(&block, FALSE);
  // Unmarked before the outcome is examined, so a failed run does not block the next read.
  beingRead->RemoveKey(value);
  if (!isAction) return block.ErrorFail();
  if (!ran) {
    const CVOKObject* action = holder.GetPtr();
    if (action != nullptr && action->IsKindOf(RUNTIME_CLASS(CVOKErrors))) {
      return block.ErrorFailFrom(static_cast<const CVOKErrors*>(action));
    }
    return block.ErrorFail();
  }
  return TRUE;
}

CVOKInfoBlock* VOKGetSubBlockWithHighestIndex(CVOKInfoBlock& block) {
  CVOKInfoBlock* best = nullptr;
  CVOKObject* bestIndex = nullptr;
  for (INT i = 0; i < block.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* child = block.GetSubBlockInfo(i)->GetBlock();
    if (child == nullptr) continue;
    CVOKObject* index = nullptr;
    if (!VOKGetDataItemObject(*child, u"Index", index) || index == nullptr) continue;
    // The comparison is strict, so the first of equals wins: indexes 3, 7, 7 give the second
    // child.
    if (best == nullptr || index->IsGreaterThan(bestIndex)) {
      best = child;
      bestIndex = index;
    }
  }
  return best;
}
