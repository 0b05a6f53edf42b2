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
// The element as an info block (null for null or another object).
CVOKInfoBlock* VOKAsInfoBlock(void* pointer);

class CVOKInfoBlockAssociated;

// Empties the array, then fills it with the records of the source when it is
// an associated-objects list, else with the source's sub-blocks (all, or
// those of its declared class).
void VOKSetFromAssociatedOrSubBlocks(CVOKArrayPtr& blocks, CVOKInfoBlock* source, BOOL declaredOnly);
// The first block of the array whose "UniqueKey" equals the record's unique
// key; null when none (or for a null record).
CVOKInfoBlock* VOKFindBlockOfRecord(const CVOKArrayPtr& blocks, const CVOKInfoBlockAssociated* record);
// Adds every element to the target: an associated-objects list gets an entry
// per element (a block assigned into a new entry, an entry copied), any other
// block a new declared sub-block copied from the element's block. Each new
// entry or sub-block is appended to newItems when given. FALSE for a missing
// target and at the first element that cannot be added.
BOOL VOKAddAllTo(const CVOKArrayPtr& objects, CVOKInfoBlock* target, CVOKArrayPtr* newItems);
// Sets "Enabled" of the block each element stands for, in order; FALSE at a
// missing block or a refused set; TRUE at the end (an empty array too).
BOOL VOKSetEnabledAll(const CVOKArrayPtr& objects, BOOL enabled);
