// The columns a list or a console result pane shows, and the menu items of
// a console node. Windows and nodes declare them in their constructors;
// the list control and the console read them.
#pragma once

#include "core/containers/array_owned.h"
#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "platform/ui/ui_types.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/lookup/summary_items.h"
#include "infoblock/rules/action_condition.h"

// One column: the type (VOKColumnType), the lookup from a row's object to the value shown,
// the heading's resource text (also the column's unique key and display
// name) and its share of the list's width.
class CVOKWindowColumn : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKWindowColumn)

 public:
  static constexpr DWORD kClassID = 13000092;
  CVOKWindowColumn();

  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  const CVOKLookup& GetLookup() const { return m_lookup; }
  void SetLookup(const CVOKLookup& lookup) { m_lookup.Assign(lookup); }
  DWORD GetHeadingID() const { return m_headingId.GetValue(); }
  void SetHeadingID(DWORD textId) { m_headingId.SetValue(textId); }
  FLOAT GetWidthPercentage() const { return m_widthPercentage.GetValue(); }
  void SetWidthPercentage(FLOAT fraction) { m_widthPercentage.SetValue(fraction); }
  DWORD GetSeparatorID() const { return m_separatorId.GetValue(); }
  CVOKArrayPtrRuntimeClass& GetRuntimeClasses() { return m_runtimeClasses; }
  // The position the list control gave the column (-1: the list had no
  // window).
  INT GetIndex() const { return m_index.GetValue(); }
  void SetIndex(INT index) { m_index.SetValue(index); }
  BOOL IsVisible() const { return m_visible.GetValue(); }
  void SetVisible(BOOL visible) { m_visible.SetValue(visible ? TRUE : FALSE); }

  // The heading: the resource text of "HeadingID"; empty without one.
  virtual BOOL GetHeadingText(CVOKString& out) const;
  // The column's text for a row object: the value the lookup reaches from
  // the object, as display text (its text form when it has none). A lookup that reaches nothing gives an
  // empty text and FALSE with the lookup's errors on the column.
  virtual BOOL GetText(CVOKObject* row, CVOKString& out);

 private:
  mDWORD m_type;
  CVOKLookup m_lookup;
  mDWORD m_headingId;
  mFLOAT m_widthPercentage;
  mDWORD m_separatorId;
  CVOKArrayPtrRuntimeClass m_runtimeClasses;
  mINT m_index;
  mBOOL m_visible{TRUE};
  CVOKString m_associatedItemName;
};

// The columns of a window or a list item: its sub-blocks, in display order.
class CVOKWindowColumns : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKWindowColumns)

 public:
  static constexpr DWORD kClassID = 13000093;
  CVOKWindowColumns();

  // A new last column with the heading, type (a VOKColumnType) and lookup;
  // null when it cannot be made.
  CVOKWindowColumn* AddColumn(DWORD headingId, DWORD type, const CVOKLookup& lookup);
  // A text column showing "DisplayName".
  CVOKWindowColumn* AddColumnDisplayName(DWORD headingId);
  // Who last changed the row's block (a text column, "LastModifiedBy") and
  // when (a time column, "LastModifiedTime"), under the heading.
  CVOKWindowColumn* AddColumnLastModifiedBy(DWORD headingId);
  CVOKWindowColumn* AddColumnLastModifiedTime(DWORD headingId);
  // The columns in order.
  INT GetColumnCount() const;
  CVOKWindowColumn* GetColumnAt(INT index) const;
  // TRUE when no sub-block is a column (derived classes counted).
  virtual BOOL HasNoColumns() const;
  // Sets each column's "WidthPercentage" from the pixel widths of the
  // headings (measured by the caller, one per column in order): one column
  // gets 1.0; with several, each gets its width over the total. Nothing
  // changes without columns, with a count that does not match, or when the
  // total is 0.
  BOOL SetWidthsFromHeadingWidths(const std::vector<INT>& headingPixels);
  // Measures the headings in the list window's device context and sets the
  // widths from them. Nothing changes without columns or a window; one
  // column needs no device context.
  BOOL ComputeWidthsFromHeadings(HWND listWindow);
};

// One menu item of a console node, with the items of its submenu.
class CVOKMenuItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKMenuItem)

 public:
  static constexpr DWORD kClassID = 13000100;
  // The kind of a separator.
  static constexpr DWORD kSeparator = 1;
  CVOKMenuItem();
  ~CVOKMenuItem() override;

  INT GetCommandID() const { return m_commandId.GetValue(); }
  void SetCommandID(INT commandId) { m_commandId.SetValue(commandId); }
  DWORD GetTextID() const { return m_textId.GetValue(); }
  void SetTextID(DWORD textId) { m_textId.SetValue(textId); }
  DWORD GetKind() const { return m_kind.GetValue(); }
  void SetKind(DWORD kind) { m_kind.SetValue(kind); }
  UINT GetInsertionPoint() const { return m_insertionPoint.GetValue(); }
  void SetInsertionPoint(UINT point) { m_insertionPoint.SetValue(point); }
  const CVOKLookup& GetLookup() const { return m_lookup; }
  void SetLookup(const CVOKLookup& lookup) { m_lookup.Assign(lookup); }
  CVOKPtrAutoDeleteObject& GetOwnedObject() { return m_object; }
  INT GetSubItemCount() const { return m_subItems.GetCount(); }
  CVOKMenuItem* GetSubItemAt(INT index) const { return m_subItems.GetObject(index); }
  CVOKConditionsAndExceptions& GetConditionsDisplay() { return m_conditionsDisplay; }
  CVOKConditionsAndExceptions& GetConditionsEnabled() { return m_conditionsEnabled; }

  // Appends a sub-item with the values; the object (may be null) becomes the
  // sub-item's own. Null when no sub-item can be made (the object is then
  // deleted).
  CVOKMenuItem* AddItem(DWORD textId, DWORD kind, const CVOKLookup& lookup, CVOKObject* object);
  // Appends a separator.
  CVOKMenuItem* AddSeparator();
  // This item when its text ID matches, else its first direct sub-item with
  // the text ID; null otherwise.
  CVOKMenuItem* FindItem(DWORD textId);
  // A new block of the class added, with an empty lookup, to the found
  // sub-item's display (enabled) conditions as a condition or an exception;
  // the added block, null when the sub-item is missing or the class makes
  // no block of that kind.
  CVOKInfoBlock* AddItemCondition(DWORD textId, const CRuntimeClass* runtimeClass);
  CVOKInfoBlock* AddItemException(DWORD textId, const CRuntimeClass* runtimeClass);
  CVOKInfoBlock* AddItemEnabledCondition(DWORD textId, const CRuntimeClass* runtimeClass);
  CVOKInfoBlock* AddItemEnabledException(DWORD textId, const CRuntimeClass* runtimeClass);

 private:
  CVOKInfoBlock* AddToConditions(DWORD textId, const CRuntimeClass* runtimeClass, BOOL enabledSet, BOOL exception);

  mINT m_commandId;
  mDWORD m_textId;
  mDWORD m_kind;
  mUINT m_insertionPoint;
  CVOKLookup m_lookup;
  CVOKPtrAutoDeleteObject m_object;
  CVOKArrayOwned<CVOKMenuItem> m_subItems;
  CVOKConditionsAndExceptions m_conditionsDisplay;
  CVOKConditionsAndExceptions m_conditionsEnabled;
};

// Adds a new block made from the held condition (exception) to the set with
// the lookup (given to it when not empty); the added block, or null when
// the held block is not of that kind.
CVOKInfoBlock* VOKAddCondition(CVOKConditionsAndExceptions& set, const CVOKPtrAutoDeleteObject& holder,
                               const CVOKLookup& lookup);
CVOKInfoBlock* VOKAddException(CVOKConditionsAndExceptions& set, const CVOKPtrAutoDeleteObject& holder,
                               const CVOKLookup& lookup);
