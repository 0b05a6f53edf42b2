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
