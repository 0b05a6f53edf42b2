// The columns a list or a console result pane shows, and the menu items of a
// console node, which windows and nodes declare in their constructors and the
// list control and the console read. A column's text comes from its lookup on
// the row, shown by its type (text, number or time).
#include "dialog/window/window_columns.h"

#include "core/seams.h"
#include "platform/ui/gdi.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/subblock_lists.h"

// Builds the data that list views and console menus are drawn from. A column set makes its columns
// as sub-blocks, and a reader then asks each column for its heading and for its text on a given
// row object. Column widths are fractions of the list: headings are resolved to text, measured in
// pixels, then divided by their sum. Menu items own their sub-items, and conditions are attached
// by text ID, so an item has to be added before a condition can name it.
IMPLEMENT_DYNCREATE(CVOKWindowColumn, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CVOKWindowColumns, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CVOKMenuItem, CVOKInfoBlock)

// --- One column -------------------------------------------------------------------------------

CVOKWindowColumn::CVOKWindowColumn() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_type, u"Type", kItemNotSaved);
  AddDataItem(&m_lookup, u"Lookup", kItemNotSaved);
  AddDataItem(&m_headingId, u"HeadingID", kItemSaved);
  AddDataItem(&m_widthPercentage, u"WidthPercentage", kItemSaved);
  AddDataItem(&m_index, u"Index", kItemSaved);
  AddDataItem(&m_visible, u"Visible", kItemSaved);
  AddDataItem(&m_separatorId, u"SeparatorID", kItemNotSaved);
  AddDataItem(&m_runtimeClasses, u"RuntimeClasses", kItemNotSaved);
  SetUniqueKeyDataItem(&m_headingId, kItemSaved);
  // Registers the same member under a second name: the item holds the heading's text ID, while the
  // text itself comes from GetHeadingText.
  SetOrAddDataItem(&m_headingId, u"DisplayName", kItemNotSaved);
}

// Empties the output before any test, so a column without a heading ID, or a call without
// application resources, leaves an empty string. ComputeWidthsFromHeadings ignores the result and
// relies on this.
BOOL CVOKWindowColumn::GetHeadingText(CVOKString& out) const {
  out = CVOKString();
  const DWORD textId = m_headingId.GetValue();
  IVOKApplication* resources = GetAppResources();
  if (textId == 0 || resources == nullptr) return FALSE;
  return resources->GetText(textId, out);
}

BOOL CVOKWindowColumn::GetText(CVOKObject* row, CVOKString& out) {
  out = CVOKString();
  if (row == nullptr) return ErrorFail();
  // Evaluates a copy, so the declared lookup stays as it was set. Errors land on the copy and must
  // be passed to the column before the copy goes out of scope.
  CVOKLookup lookup(m_lookup);
  CVOKPtrAutoDeleteObject holder;
  if (!lookup.EvaluateValue(row, holder, FALSE)) return ErrorFailFrom(&lookup);
  const CVOKObject* value = holder.GetPtr();
  // The lookup succeeded but gave no value: an empty cell, not an error.
  if (value == nullptr) return TRUE;
  // A value without a display text in the current locale shows its text
  // form.
  if (value->GetDisplayText(out, CString())) return TRUE;
  if (value->SaveToText(out)) return TRUE;
  // Drops whatever the failed conversions may have written. The row still succeeds, with an empty
  // cell.
  out = CVOKString();
  return TRUE;
}

// --- The columns ----------------------------------------------------------------------------

CVOKWindowColumns::CVOKWindowColumns() : CVOKInfoBlock(kClassID) {
  // AddColumn names no class when it creates a sub-block, and HasNoColumns asks about the declared
  // class; both depend on this declaration.
  SetSubBlockClass(RUNTIME_CLASS(CVOKWindowColumn), 1);
}

// The downcast gives null both when creation fails and when the new block is no column. The type
// is only stored here; GetText does not consult it.
CVOKWindowColumn* CVOKWindowColumns::AddColumn(DWORD headingId, DWORD type, const CVOKLookup& lookup) {
  auto* column = DYNAMIC_DOWNCAST(CVOKWindowColumn, CreateSubBlock(nullptr, GetSubBlockClassFlag(), CString(), -1));
  if (column == nullptr) return nullptr;
  column->SetHeadingID(headingId);
  column->SetType(type);
  column->SetLookup(lookup);
  return column;
}

CVOKWindowColumn* CVOKWindowColumns::AddColumnDisplayName(DWORD headingId) {
  return AddColumn(headingId, kColumnText, CVOKLookup(CString(u"DisplayName")));
}

CVOKWindowColumn* CVOKWindowColumns::AddColumnLastModifiedBy(DWORD headingId) {
  return AddColumn(headingId, kColumnText, CVOKLookup(CString(u"LastModifiedBy")));
}

CVOKWindowColumn* CVOKWindowColumns::AddColumnLastModifiedTime(DWORD headingId) {
  return AddColumn(headingId, kColumnTime, CVOKLookup(CString(u"LastModifiedTime")));
}

INT CVOKWindowColumns::GetColumnCount() const {
  return VOKCountSubBlocksOfClass(*this, RUNTIME_CLASS(CVOKWindowColumn));
}

// The index counts columns, not sub-blocks. With column A, another block and column B, index 1
// skips the other block and returns B. The width loops use the result unchecked, so this must
// accept the same blocks as GetColumnCount.
CVOKWindowColumn* CVOKWindowColumns::GetColumnAt(INT index) const {
  INT seen = 0;
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* column = GetSubBlockOfClassAt<CVOKWindowColumn>(i);
    if (column == nullptr) continue;
    if (seen == index) return column;
    ++seen;
  }
  return nullptr;
}

BOOL CVOKWindowColumns::HasNoColumns() const { return HasSubBlocksOfDeclaredClass(TRUE) ? FALSE : TRUE; }

BOOL CVOKWindowColumns::SetWidthsFromHeadingWidths(const std::vector<INT>& headingPixels) {
  const INT count = GetColumnCount();
  // The sizes must match because the loop below indexes the vector by column.
  if (count == 0 || static_cast<size_t>(count) != headingPixels.size()) return FALSE;
  if (count == 1) {
    GetColumnAt(0)->SetWidthPercentage(1.0F);
    return TRUE;
  }
  // A double keeps the division fractional: headings of 30, 50 and 20 pixels total 100 and give
  // 0.3, 0.5 and 0.2.
  double total = 0;
  for (INT pixels : headingPixels) total += pixels;
  // With all headings empty there is nothing to divide by. The old widths stay, yet the result is
  // TRUE.
  if (total <= 0) return TRUE;
  for (INT i = 0; i < count; ++i) {
    GetColumnAt(i)->SetWidthPercentage(static_cast<FLOAT>(headingPixels[static_cast<size_t>(i)] / total));
  }
  return TRUE;
}

BOOL CVOKWindowColumns::ComputeWidthsFromHeadings(HWND listWindow) {
  const INT count = GetColumnCount();
  if (count == 0 || listWindow == nullptr) return FALSE;
  // The 100 is arbitrary, since a single column gets 1.0 whatever its pixel width.
  if (count == 1) return SetWidthsFromHeadingWidths({100});
  HDC dc = GetDC(listWindow);
  if (dc == nullptr) return FALSE;
  std::vector<INT> widths;
  for (INT i = 0; i < count; ++i) {
    CVOKString heading;
    GetColumnAt(i)->GetHeadingText(heading);
    const CString& text = heading.GetCString();
    SIZE size{0, 0};
    // A failed measurement still adds an entry, 0, because the vector needs one per column.
    if (!GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size)) size.cx = 0;
    widths.push_back(static_cast<INT>(size.cx));
  }
  ReleaseDC(listWindow, dc);
  return SetWidthsFromHeadingWidths(widths);
}

// --- Menu items ------------------------------------------------------------------------------

CVOKMenuItem::CVOKMenuItem() : CVOKInfoBlock(kClassID) {
  AddSubBlock(&m_conditionsDisplay, 0, CString(u"ConditionsDisplay"));
  AddSubBlock(&m_conditionsEnabled, 0, CString(u"ConditionsEnabled"));
}

CVOKMenuItem::~CVOKMenuItem() {
  // The sets are members, destroyed before the base class destructor runs. Unlinking them here
  // keeps the base from holding pointers to destroyed objects.
  RemoveSubBlock(&m_conditionsEnabled);
  RemoveSubBlock(&m_conditionsDisplay);
}

CVOKMenuItem* CVOKMenuItem::AddItem(DWORD textId, DWORD kind, const CVOKLookup& lookup, CVOKObject* object) {
  CVOKMenuItem* item = m_subItems.CreateNewAt(CVOKPtrRuntimeClass(), -1);
  if (item == nullptr) {
    // The caller gives up the object in either outcome, so it must not use or delete it after a
    // null result.
    delete object;
    return nullptr;
  }
  item->SetTextID(textId);
  item->SetKind(kind);
  item->SetLookup(lookup);
  if (object != nullptr) item->m_object.HoldObject(object, TRUE);
  return item;
}

// Separators have text ID 0, so FindItem(0) on a menu with a nonzero ID of its own can return one.
CVOKMenuItem* CVOKMenuItem::AddSeparator() { return AddItem(0, kSeparator, CVOKLookup(), nullptr); }

// Does not descend into submenus: for a deeper item, call it on that item's parent. Among
// sub-items sharing a text ID, the first wins.
CVOKMenuItem* CVOKMenuItem::FindItem(DWORD textId) {
  if (GetTextID() == textId) return this;
  for (INT i = 0; i < m_subItems.GetCount(); ++i) {
    CVOKMenuItem* item = m_subItems.GetObject(i);
    if (item != nullptr && item->GetTextID() == textId) return item;
  }
  return nullptr;
}

CVOKInfoBlock* CVOKMenuItem::AddToConditions(DWORD textId, const CRuntimeClass* runtimeClass, BOOL enabledSet,
                                             BOOL exception) {
  CVOKMenuItem* item = FindItem(textId);
  if (item == nullptr) return nullptr;
  CVOKPtrAutoDeleteObject holder;
  // The holder is local and its block goes with it; the pointer returned below is the block added
  // to the set.
  if (runtimeClass == nullptr || !holder.CreateObjectOfClass(CVOKPtrRuntimeClass(runtimeClass))) return nullptr;
  // The two flags are independent: AddItemEnabledException passes TRUE, TRUE and so reaches the
  // exceptions of the enabled set.
  CVOKConditionsAndExceptions& set = enabledSet ? item->m_conditionsEnabled : item->m_conditionsDisplay;
  return exception ? VOKAddException(set, holder, CVOKLookup()) : VOKAddCondition(set, holder, CVOKLookup());
}

CVOKInfoBlock* CVOKMenuItem::AddItemCondition(DWORD textId, const CRuntimeClass* runtimeClass) {
  return AddToConditions(textId, runtimeClass, FALSE, FALSE);
}

CVOKInfoBlock* CVOKMenuItem::AddItemException(DWORD textId, const CRuntimeClass* runtimeClass) {
  return AddToConditions(textId, runtimeClass, FALSE, TRUE);
}

CVOKInfoBlock* CVOKMenuItem::AddItemEnabledCondition(DWORD textId, const CRuntimeClass* runtimeClass) {
  return AddToConditions(textId, runtimeClass, TRUE, FALSE);
}

CVOKInfoBlock* CVOKMenuItem::AddItemEnabledException(DWORD textId, const CRuntimeClass* runtimeClass) {
  return AddToConditions(textId, runtimeClass, TRUE, TRUE);
}

// --- Conditions sets -------------------------------------------------------------------------

CVOKInfoBlock* VOKAddCondition(CVOKConditionsAndExceptions& set, const CVOKPtrAutoDeleteObject& holder,
                               const CVOKLookup& lookup) {
  return VOKAddConditionCopy(set.GetConditions(), holder, lookup);
}

CVOKInfoBlock* VOKAddException(CVOKConditionsAndExceptions& set, const CVOKPtrAutoDeleteObject& holder,
                               const CVOKLookup& lookup) {
  return VOKAddExceptionCopy(set.GetExceptions(), holder, lookup);
}
