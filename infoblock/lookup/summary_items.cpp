// The list columns a block adds to a list of its kind. A column set is an info
// block whose declared sub-block class is the window layer's column class; each
// column's "HeadingID", "Type" and "Lookup" items are set by name, so blocks
// below the window layer describe their columns without knowing it. A column
// that cannot be set whole is removed again, never left half made.
#include "infoblock/lookup/summary_items.h"

#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"

BOOL VOKAddSummaryColumn(CVOKInfoBlock* columns, DWORD headingId, DWORD type, const CVOKLookup& lookup) {
  if (columns == nullptr || columns->GetSubBlockClass() == nullptr) return FALSE;
  CVOKInfoBlock* column = columns->CreateSubBlock(nullptr, columns->GetSubBlockClassFlag(), CString(), -1);
  if (column == nullptr) return FALSE;
  const mDWORD heading(headingId);
  const mDWORD kind(type);
  if (!column->SetDataItemValue(CString(u"HeadingID"), &heading) ||
      !column->SetDataItemValue(CString(u"Type"), &kind) || !column->SetDataItemValue(CString(u"Lookup"), &lookup)) {
    columns->RemoveSubBlock(column);
    return FALSE;
  }
  return TRUE;
}

BOOL VOKAddSummaryColumn(CVOKInfoBlock* columns, DWORD headingId, DWORD type, const CString& path) {
  return VOKAddSummaryColumn(columns, headingId, type, CVOKLookup(path));
}

BOOL VOKHasSummaryColumns(const CVOKInfoBlock* columns) {
  return columns != nullptr && columns->HasSubBlocksOfDeclaredClass(TRUE) ? TRUE : FALSE;
}
