// The columns a block adds to a list of its kind. A column set is an info
// block whose declared sub-block class is the column class of the window
// layer; the column's "HeadingID", "Type" and "Lookup" items are set by
// name, so the blocks below the window layer describe their columns
// without knowing it.
#pragma once

#include "core/strings/string.h"
#include "core/values.h"

class CVOKInfoBlock;
class CVOKLookup;

// A new last column of the set with the heading text, the column type and
// the lookup from a row's block to its value. FALSE when the set is null,
// declares no sub-block class, or its column takes none of the values.
BOOL VOKAddSummaryColumn(CVOKInfoBlock* columns, DWORD headingId, DWORD type, const CVOKLookup& lookup);
// The same with the lookup written as a path ("DisplayName",
// "AssociatedObjects.SubBlocksTotal").
BOOL VOKAddSummaryColumn(CVOKInfoBlock* columns, DWORD headingId, DWORD type, const CString& path);
// TRUE when the set already holds columns (of the declared class).
BOOL VOKHasSummaryColumns(const CVOKInfoBlock* columns);
