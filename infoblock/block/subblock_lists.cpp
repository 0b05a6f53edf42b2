// Collecting, counting and removing sub-blocks by class and by list: walks
// over a block's tree through its public records.
#include "infoblock/block/subblock_lists.h"

#include <deque>
#include <unordered_set>

#include "core/containers/array_ptr.h"
#include "infoblock/block/block_arrays.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"

namespace {

// Turns an untyped list entry back into a block; callers test the result for null before using it.
CVOKInfoBlock* ListedBlockOf(void* pointer) { return VOKAsInfoBlock(pointer); }

// Lists hold void pointers and compare them by address, so an entry is the block's CVOKObject
// address. Casting straight from CVOKInfoBlock to void* could give another address for the same
// block and break the duplicate and Contains checks.
void* ListEntryOf(const CVOKInfoBlock* block) { return static_cast<CVOKObject*>(const_cast<CVOKInfoBlock*>(block)); }

}  // namespace

BOOL VOKIsOfClass(const CObject* object, const CRuntimeClass* runtimeClass, BOOL derived) {
  if (object == nullptr || runtimeClass == nullptr) return FALSE;
  if (object->GetRuntimeClass() == runtimeClass) return TRUE;
  return derived && object->IsKindOf(runtimeClass) ? TRUE : FALSE;
}

// --- Collecting and counting ----------------------------------------------------------------

BOOL VOKCollectSubBlocksTree(CVOKInfoBlock& root, CVOKArrayPtr& out, BOOL allLevels) {
  // Blocks already in out when the call starts count as seen: they are neither added again nor
  // entered, so what lies under them is not reached through them.
  std::unordered_set<void*> inOut;
  for (INT i = 0; i < out.GetCount(); ++i) inOut.insert(out.GetAt(i));
  // The root is not in inOut, so this set is what stops a tree that leads back to the root from
  // being walked again.
  std::unordered_set<const CVOKInfoBlock*> visited;
  // The queue gives level order: with A and B under the root and A1 under A, out receives A, B,
  // A1, or just A and B without allLevels.
  std::deque<CVOKInfoBlock*> queue{&root};
  while (!queue.empty()) {
    CVOKInfoBlock* block = queue.front();
    queue.pop_front();
    if (block == nullptr) return root.ErrorFail();
    if (VOKIsAssociatedList(block) || visited.count(block) != 0 || block->GetWalkStop() != 0) continue;
    visited.insert(block);
    for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = block->GetSubBlockInfo(i)->GetBlock();
      if (child == nullptr || child->GetWalkStop() != 0 || !inOut.insert(ListEntryOf(child)).second) continue;
      out.AddPtr(ListEntryOf(child));
      if (allLevels) queue.push_back(child);
    }
  }
  return TRUE;
}

BOOL VOKCollectSubBlocksOfClasses(CVOKInfoBlock& root, const CVOKArrayPtrRuntimeClass& classes, CVOKArrayPtr& out,
                                  const CRuntimeClass* excludedClass, BOOL allLevels, BOOL derived) {
  // A fresh array keeps the caller's entries from cutting the walk short; matches are appended to
  // out without a check for ones already there.
  CVOKArrayPtr tree;
  if (!VOKCollectSubBlocksTree(root, tree, allLevels)) return FALSE;
  for (INT i = 0; i < tree.GetCount(); ++i) {
    const CVOKInfoBlock* block = ListedBlockOf(tree.GetAt(i));
    // The excluded class covers its derived classes whatever the derived flag says. It drops just
    // the block itself; with allLevels its sub-blocks are still tested on their own.
    if (block == nullptr || (excludedClass != nullptr && block->IsKindOf(excludedClass))) continue;
    for (INT c = 0; c < classes.GetCount(); ++c) {
      if (VOKIsOfClass(block, classes.GetClassAt(c), derived)) {
        out.AddPtr(tree.GetAt(i));
        // Going on would add the block twice when two of the classes fit it.
        break;
      }
    }
  }
  return TRUE;
}

BOOL VOKCollectSubBlocksOfClass(CVOKInfoBlock& root, const CRuntimeClass* runtimeClass, CVOKArrayPtr& out,
                                BOOL allLevels, BOOL derived) {
  CVOKArrayPtrRuntimeClass classes;
  classes.Add(CVOKPtrRuntimeClass(runtimeClass));
  return VOKCollectSubBlocksOfClasses(root, classes, out, nullptr, allLevels, derived);
}

BOOL VOKCollectDeclaredSubBlocks(CVOKInfoBlock& root, CVOKArrayPtr& out, BOOL derived) {
  if (root.GetSubBlockClass() == nullptr) return TRUE;
  return VOKCollectSubBlocksOfClass(root, root.GetSubBlockClass(), out, FALSE, derived);
}

// Reads the records directly instead of using the tree walk, so walk-stopped sub-blocks are
// counted here though the collecting functions leave them out.
INT VOKCountSubBlocksOfClass(const CVOKInfoBlock& block, const CRuntimeClass* runtimeClass) {
  INT count = 0;
  for (INT i = 0; i < block.GetSubBlockCountDirect(); ++i) {
    if (VOKIsOfClass(block.GetSubBlockInfo(i)->GetBlock(), runtimeClass, TRUE)) ++count;
  }
  return count;
}

void VOKCollectTreeBlocks(CVOKInfoBlock& root, CVOKMapPtrToPtr& blocks) {
  if (VOKIsAssociatedList(&root)) return;
  CVOKArrayPtr tree;
  VOKCollectSubBlocksTree(root, tree, TRUE);
  for (INT i = 0; i < tree.GetCount(); ++i) {
    const CVOKInfoBlock* block = ListedBlockOf(tree.GetAt(i));
    // Filtering comes after the walk, so an excluded block stays out of the map while the blocks
    // under it can still get in.
    if (block == nullptr || root.IsWalkExcluded(block) || block->GetWalkStop() != 0) continue;
    if (!blocks.HasKey(tree.GetAt(i))) blocks.SetAt(tree.GetAt(i), tree.GetAt(i));
  }
}

// --- Removing ---------------------------------------------------------------------------------

BOOL VOKRemoveSubBlocks(CVOKInfoBlock& owner, const CVOKArrayPtr& blocks) {
  // Stops at the first entry that fails; blocks removed before it stay removed.
  for (INT i = 0; i < blocks.GetCount(); ++i) {
    CVOKInfoBlock* block = ListedBlockOf(blocks.GetAt(i));
    if (block == nullptr) return owner.ErrorFail();
    if (!owner.RemoveSubBlock(block)) return owner.ErrorPropagate();
  }
  return TRUE;
}

BOOL VOKRemoveSubBlocksOfClass(CVOKInfoBlock& owner, const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) return TRUE;
  // Goes from the end, because a removal moves later records down and a forward walk would skip
  // one.
  for (INT index = owner.GetSubBlockCountDirect() - 1; index >= 0; --index) {
    if (VOKIsOfClass(owner.GetSubBlockInfo(index)->GetBlock(), runtimeClass, TRUE)) owner.RemoveSubBlockAt(index);
  }
  return TRUE;
}

BOOL VOKRemoveDeclaredSubBlocks(CVOKInfoBlock& owner) {
  if (owner.GetSubBlockClass() == nullptr) return TRUE;
  // The matches are gathered before anything is removed, so the list does not change while it is
  // walked. Walk-stopped sub-blocks are not gathered and so stay.
  CVOKArrayPtr blocks;
  VOKCollectSubBlocksOfClass(owner, owner.GetSubBlockClass(), blocks, FALSE, TRUE);
  return VOKRemoveSubBlocks(owner, blocks);
}

BOOL VOKRemoveSubBlocksNotListed(CVOKInfoBlock& owner, CVOKArrayPtr blocks) {
  BOOL result = TRUE;
  for (INT index = owner.GetSubBlockCountDirect() - 1; index >= 0; --index) {
    // Guards against a list that shrank by more than one. With 5 records, if removing index 4
    // leaves 2, indexes 3 and 2 set the failure and the walk goes on at 1.
    if (index >= owner.GetSubBlockCountDirect()) {
      result = owner.ErrorFail();
      continue;
    }
    const CVOKInfoBlock* child = owner.GetSubBlockInfo(index)->GetBlock();
    if (child != nullptr && blocks.Contains(ListEntryOf(child))) continue;
    owner.RemoveSubBlockAt(index);
  }
  return result;
}

// --- Finding and ordering -------------------------------------------------------------------

BOOL VOKHasBlockOfClass(const CVOKInfoBlock& block, const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) return FALSE;
  if (block.IsKindOf(runtimeClass)) return TRUE;
  for (INT index = 0; index < block.GetSubBlockCountDirect(); ++index) {
    const CVOKInfoBlock* sub = block.GetSubBlockAt(index);
    if (sub != nullptr && sub->IsKindOf(runtimeClass)) return TRUE;
  }
  return FALSE;
}

BOOL VOKHasSubBlockWithKeyOf(const CVOKInfoBlock& owner, const CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  for (INT index = 0; index < owner.GetSubBlockCountDirect(); ++index) {
    const CVOKInfoBlock* sub = owner.GetSubBlockAt(index);
    if (sub != nullptr && sub->HasSameUniqueKey(block)) return TRUE;
  }
  return FALSE;
}

BOOL VOKHasSubBlockWithUniqueKey(CVOKInfoBlock& owner, const CVOKObject* key) {
  if (key == nullptr) return FALSE;
  return owner.FindSubBlockByUniqueKey(key, FALSE, nullptr, FALSE, CString()) != nullptr ? TRUE : FALSE;
}

BOOL VOKReverseSubBlockOrder(CVOKInfoBlock& owner) {
  if (owner.GetSubBlockCountDirect() < 2) return TRUE;
  // The new order is built in separate arrays and handed over whole, so A, B, C becomes C, B, A in
  // one SetSubBlockOrder call.
  CVOKArrayPtr blocks;
  VOKSetFromSubBlocks(blocks, &owner, TRUE);
  CVOKArrayPtr reversed;
  for (INT i = blocks.GetCount() - 1; i >= 0; --i) reversed.AddPtr(blocks.GetAt(i));
  return owner.SetSubBlockOrder(reversed);
}

BOOL VOKSortSubBlocksByIndex(CVOKInfoBlock& owner, BOOL descending) {
  if (owner.GetSubBlockCountDirect() < 2) return TRUE;
  CVOKArrayPtr blocks;
  // Blocks without an "Index" item end up last in both directions, and equal indexes keep their
  // present order.
  VOKSetFromSubBlocks(blocks, &owner, TRUE);
  VOKSortBlocksByIndex(blocks, descending);
  return owner.SetSubBlockOrder(blocks);
}
