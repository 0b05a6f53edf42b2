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

// The type of a column (its "Type" item): how a list or result pane shows
// and sorts the column's values.
enum VOKColumnType : DWORD {
  kColumnText = 1,    // the value's display text, sorted as text
  kColumnNumber = 2,  // a number, not sorted as text
  kColumnTime = 3,    // a time in its display format, not sorted as text
};

// A new last column of the set with the heading text, the column type
// (a VOKColumnType) and
// the lookup from a row's block to its value. FALSE when the set is null,
// declares no sub-block class, or its column takes none of the values.
BOOL VOKAddSummaryColumn(CVOKInfoBlock* columns, DWORD headingId, DWORD type, const CVOKLookup& lookup);
// The same with the lookup written as a path ("DisplayName",
// "AssociatedObjects.SubBlocksTotal").
BOOL VOKAddSummaryColumn(CVOKInfoBlock* columns, DWORD headingId, DWORD type, const CString& path);
// TRUE when the set already holds columns (of the declared class).
BOOL VOKHasSummaryColumns(const CVOKInfoBlock* columns);
