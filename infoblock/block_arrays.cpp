/*
 * Reorders and thins arrays of untyped block pointers by the value of a named data item. Sorting
 * empties the array and refills it from a working copy, choosing the next block by a full scan, so
 * the same pointers come back in a new order. Sorting and removal both check a pointer's class
 * before reading its items, and neither deletes a block.
 */
#include "infoblock/block_arrays.h"

#include <vector>

#include "core/containers/array_ptr.h"
#include "infoblock/infoblock.h"

namespace {

CVOKInfoBlock* AsBlock(void* pointer) {
  if (pointer == nullptr) return nullptr;
  CObject* object = static_cast<CVOKObject*>(pointer);
  return object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock)) ? static_cast<CVOKInfoBlock*>(object) : nullptr;
}

// The value class's own ordering; value classes that define none (the
// numbers and times) are ordered by the core's generic comparison.
bool IsLess(const CVOKObject* a, const CVOKObject* b) { return a->IsLessThan(b) || IsObjectGreater(b, a); }

}  // namespace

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
      if (value == nullptr) {
        withoutValue.push_back(work[i]);
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
        // Erasing shifts the positions, so the scan starts again without this entry.
        restart = true;
        break;
      }
      // Replacing on a strict difference alone keeps equal values in order: ascending values 3, 1,
      // none, 1 come out as the second entry, the fourth, the first, then the third.
      if (chosen == nullptr || (descending ? IsLess(chosen, value) : IsLess(value, chosen))) {
        chosen = value;
        choice = i;
      }
    }
    if (restart) continue;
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
  // Runs from the end so that a removal does not shift entries still to be visited.
  for (INT i = blocks.GetCount() - 1; i >= 0; --i) {
    const CVOKInfoBlock* block = AsBlock(blocks.GetAt(i));
    if (block == nullptr) continue;
    const CVOKObject* configured = block->GetDataItem(u"Configured");
    if (configured != nullptr && configured->IsKindOf(RUNTIME_CLASS(mBOOL)) &&
        static_cast<const mBOOL*>(configured)->GetValue()) {
      blocks.RemovePtrAt(i);
    }
  }
}
