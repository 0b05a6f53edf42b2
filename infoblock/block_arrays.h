// Operations on arrays of info-block pointers: sorting by a data item and
// dropping configured blocks. They work on any pointer array whose elements
// are info blocks (the pointer-array class of info blocks binds them).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/types.h"

class CVOKArrayPtr;

// A stable selection sort by the value of the named item (IsLessThan of the
// value objects; equal values keep their order). Blocks without the item
// follow the sorted ones in their previous order. FALSE for an empty name.
BOOL VOKSortBlocksByDataItem(CVOKArrayPtr& blocks, const CString& name, BOOL descending);
// The same by "Index".
BOOL VOKSortBlocksByIndex(CVOKArrayPtr& blocks, BOOL descending);
// Removes, without deleting them, the blocks whose "Configured" is TRUE,
// scanning from the end.
void VOKRemoveConfiguredBlocks(CVOKArrayPtr& blocks);

class CVOKInfoBlock;
class CVOKObject;

// Refills the array with the block's sub-blocks in table order: all, or only
// those of its declared class (none when it declares no class).
void VOKSetFromSubBlocks(CVOKArrayPtr& blocks, const CVOKInfoBlock* block, BOOL declaredOnly);
// TRUE when all blocks have the same class ID (TRUE for an empty array);
// FALSE at an element that is not an info block.
BOOL VOKHaveSameClassID(const CVOKArrayPtr& blocks);
// Appends every element to the target; FALSE at the first element that is
// not an info block.
BOOL VOKAppendBlocksTo(const CVOKArrayPtr& blocks, CVOKArrayPtr& target);
// Appends the unique key of each element (an info block or an associated
// entry) to the keys array; FALSE at an invalid element or an empty key.
BOOL VOKCollectUniqueKeys(const CVOKArrayPtr& objects, CVOKArrayPtr& keys);
// The element at the index when it is an info block; for an associated
// entry with an owner list, the block the list loads for it; else null.
CVOKInfoBlock* VOKGetInfoBlockAt(const CVOKArrayPtr& objects, INT index);
