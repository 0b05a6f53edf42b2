// Operations on arrays of info-block pointers: sorting by a data item or by
// position, dropping configured blocks, filling from sub-blocks, comparing
// class IDs and collecting unique keys. Sorting by a data item keeps equal
// values in their order and uses the value class's own ordering, else the
// core's generic comparison; blocks without the item go last, in their order.
// The arrays never own the blocks.
#include "infoblock/block/block_arrays.h"

#include <vector>

#include "core/containers/array_ptr.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"

namespace {

CVOKInfoBlock* AsBlock(void* pointer) {
  if (pointer == nullptr) return nullptr;
  // Array elements are void pointers made from CVOKObject*, so they must be cast back to that same
  // type before any other; a direct cast to another class of the hierarchy could give a wrong
  // address.
  CObject* object = static_cast<CVOKObject*>(pointer);
  return object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock)) ? static_cast<CVOKInfoBlock*>(object) : nullptr;
}

// The value class's own ordering; value classes that define none (the
// numbers and times) are ordered by the core's generic comparison.
bool IsLess(const CVOKObject* a, const CVOKObject* b) { return a->IsLessThan(b) || IsObjectGreater(b, a); }

}  // namespace

// Moves the pointers into a work list, empties the array and refills it by picking the first
// remaining block in sort order on each pass. An empty name returns before the array is touched.
// Each pass scans what is left, so the cost grows with the square of the count.
BOOL VOKSortBlocksByDataItem(CVOKArrayPtr& blocks, const CString& name, BOOL descending) {
  if (name.IsEmpty()) return FALSE;
  std::vector<void*> work;
  for (INT i = 0; i < blocks.GetCount(); ++i) work.push_back(blocks.GetAt(i));
  blocks.Clear();
  std::vector<void*> withoutValue;
  while (!work.empty()) {
    bool restart = false;
    size_t choice = 0;
    const CVOKObject* chosen = nullptr;
    for (size_t i = 0; i < work.size(); ++i) {
      const CVOKInfoBlock* block = AsBlock(work[i]);
      const CVOKObject* value = block != nullptr ? block->GetDataItem(name) : nullptr;
      // Null pointers and objects that are not info blocks land here too. Erasing shifts the
      // positions after i, so the scan starts over rather than going on with old indexes. Elements
      // are found front to back, which keeps their previous order in withoutValue.
      if (value == nullptr) {
        withoutValue.push_back(work[i]);
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
        restart = true;
        break;
      }
      // The comparison is strict both ways, so the earliest of equal values wins. For values 2, 1,
      // 1 ascending, the first 1 is chosen at position 1 and the second doesn't replace it.
      // Descending swaps the arguments instead of reversing the result, which would turn equal
      // values around.
      if (chosen == nullptr || (descending ? IsLess(chosen, value) : IsLess(value, chosen))) {
        chosen = value;
        choice = i;
      }
    }
    if (restart) continue;
    // Reached only after a full scan without a restart, so choice belongs to a block that has the
    // item.
    blocks.AddPtr(work[choice]);
    work.erase(work.begin() + static_cast<std::ptrdiff_t>(choice));
  }
  for (void* pointer : withoutValue) blocks.AddPtr(pointer);
  return TRUE;
}

BOOL VOKSortBlocksByIndex(CVOKArrayPtr& blocks, BOOL descending) {
  return VOKSortBlocksByDataItem(blocks, u"Index", descending);
}

void VOKRemoveConfiguredBlocks(CVOKArrayPtr& blocks) {
  // Going backwards, a removal shifts only elements that were already looked at, so none is
  // skipped.
  for (INT i = blocks.GetCount() - 1; i >= 0; --i) {
    const CVOKInfoBlock* block = AsBlock(blocks.GetAt(i));
    if (block == nullptr) continue;
    const CVOKObject* configured = block->GetDataItem(u"Configured");
    // The type is checked before the cast; a block whose item is missing or is not an mBOOL stays
    // in the array.
    if (configured != nullptr && configured->IsKindOf(RUNTIME_CLASS(mBOOL)) &&
        static_cast<const mBOOL*>(configured)->GetValue()) {
      blocks.RemovePtrAt(i);
    }
  }
}

void VOKSetFromSubBlocks(CVOKArrayPtr& blocks, const CVOKInfoBlock* block, BOOL declaredOnly) {
  blocks.Clear();
  if (block == nullptr) return;
  for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* child = block->GetSubBlockAt(i);
    if (child == nullptr) continue;
    if (declaredOnly && !block->IsOfSubBlockClass(child)) continue;
    // Stored as CVOKObject*, the type AsBlock casts the void pointer back to.
    blocks.AddPtr(static_cast<CVOKObject*>(child));
  }
}

BOOL VOKHaveSameClassID(const CVOKArrayPtr& blocks) {
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    const CVOKInfoBlock* block = AsBlock(blocks.GetAt(i));
    if (block == nullptr) return FALSE;
    // Element 0 passed the null check above on the first turn, so it can be read here without
    // another one.
    if (block->GetClassID() != AsBlock(blocks.GetAt(0))->GetClassID()) return FALSE;
  }
  return TRUE;
}

BOOL VOKAppendBlocksTo(const CVOKArrayPtr& blocks, CVOKArrayPtr& target) {
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    CVOKInfoBlock* block = AsBlock(blocks.GetAt(i));
    if (block == nullptr) return FALSE;
    // Elements added before a FALSE stay in the target: for block, block, null it has gained two.
    target.AddPtr(static_cast<CVOKObject*>(block));
  }
  return TRUE;
}

BOOL VOKCollectUniqueKeys(const CVOKArrayPtr& objects, CVOKArrayPtr& keys) {
  for (INT i = 0; i < objects.GetCount(); ++i) {
    void* pointer = objects.GetAt(i);
    if (pointer == nullptr) return FALSE;
    const CObject* object = static_cast<CVOKObject*>(pointer);
    if (!object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock)) && !object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated))) {
      // Objects of other kinds are passed over without a key, so keys can be shorter than objects
      // and their indexes need not match. A null element or an empty key ends the call instead.
      continue;
    }
    const CVOKObject* key = static_cast<const CVOKObject*>(object)->GetUniqueKey();
    if (key == nullptr || key->IsEmpty()) return FALSE;
    // The address the object returned is stored, not a copy of the key.
    keys.AddPtr(const_cast<CVOKObject*>(key));
  }
  return TRUE;
}

CVOKInfoBlock* VOKGetInfoBlockAt(const CVOKArrayPtr& objects, INT index) {
  void* pointer = objects.GetAt(index);
  if (pointer == nullptr) return nullptr;
  CObject* object = static_cast<CVOKObject*>(pointer);
  if (object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return static_cast<CVOKInfoBlock*>(object);
  if (object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated))) {
    return static_cast<CVOKInfoBlockAssociated*>(object)->GetInfoBlock();
  }
  return nullptr;
}

CVOKInfoBlock* VOKAsInfoBlock(void* pointer) { return AsBlock(pointer); }

void VOKSetFromAssociatedOrSubBlocks(CVOKArrayPtr& blocks, CVOKInfoBlock* source, BOOL declaredOnly) {
  blocks.Clear();
  // A null source is no list either and goes on to VOKSetFromSubBlocks, which leaves the array
  // empty. For a list, declaredOnly has no effect.
  if (auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, source)) {
    list->CopyObjectsTo(blocks);
    return;
  }
  VOKSetFromSubBlocks(blocks, source, declaredOnly);
}

CVOKInfoBlock* VOKFindBlockOfRecord(const CVOKArrayPtr& blocks, const CVOKInfoBlockAssociated* record) {
  if (record == nullptr) return nullptr;
  const CVOKObject* key = record->GetUniqueKey();
  if (key == nullptr) return nullptr;
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    CVOKInfoBlock* block = AsBlock(blocks.GetAt(i));
    // The block does the comparing, and the first match in array order is returned.
    if (block != nullptr && block->IsUniqueKeyEqual(key)) return block;
  }
  return nullptr;
}

BOOL VOKAddAllTo(const CVOKArrayPtr& objects, CVOKInfoBlock* target, CVOKArrayPtr* newItems) {
  if (target == nullptr) return FALSE;
  auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, target);
  for (INT i = 0; i < objects.GetCount(); ++i) {
    CVOKObject* added = nullptr;
    if (list != nullptr) {
      // A list takes the element itself, so a record is copied without asking for its block. The
      // other branch needs a real block to copy from and gets it through VOKGetInfoBlockAt.
      void* pointer = objects.GetAt(i);
      const CObject* object = pointer != nullptr ? static_cast<CVOKObject*>(pointer) : nullptr;
      if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) {
        added = list->AddAssociated(static_cast<const CVOKInfoBlock*>(object));
      } else if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated))) {
        added = list->AddAssociatedFrom(static_cast<const CVOKObject*>(object));
      } else {
        return FALSE;
      }
    } else {
      const CVOKInfoBlock* block = VOKGetInfoBlockAt(objects, i);
      if (block == nullptr) return FALSE;
      added = target->CreateDeclaredSubBlock(block, 0, CString(), -1);
    }
    if (added == nullptr) return FALSE;
    // newItems is appended to and not cleared first. After a FALSE it names what was added before
    // the failing element, which stays in the target.
    if (newItems != nullptr) newItems->AddPtr(static_cast<CVOKObject*>(added));
  }
  return TRUE;
}

BOOL VOKSetEnabledAll(const CVOKArrayPtr& objects, BOOL enabled) {
  const mBOOL value(enabled ? TRUE : FALSE);
  for (INT i = 0; i < objects.GetCount(); ++i) {
    CVOKInfoBlock* block = VOKGetInfoBlockAt(objects, i);
    // Stops at the first failure without undoing: if the second of three refuses, the first keeps
    // the new value and the third is not touched.
    if (block == nullptr || !block->SetDataItemValueByName(CVOKString(u"Enabled"), &value)) return FALSE;
  }
  return TRUE;
}
