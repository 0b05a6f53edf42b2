// Window items: how one control of a window's dialog template is bound to
// the block the window shows. Every item is an info block kept in the
// window's item collection under the name "WindowItem" + its control ID.
#pragma once

#include "core/containers/array.h"
#include "core/containers/array_owned.h"
#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "dialog/window/window_columns.h"
#include "dialog/window/window_records.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/exclude_objects.h"

// The values an item's "SelectionIndex" and a change rule's trigger use
// for "no value" and "any value".
constexpr INT kVOKNoSelectionIndex = 9999;

class CZZVOKWindowItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZZVOKWindowItem)

 public:
  static constexpr DWORD kClassID = 13000082;
  explicit CZZVOKWindowItem(DWORD classId = kClassID);
  ~CZZVOKWindowItem() override;

  DWORD GetID() const { return m_id.GetValue(); }
  void SetID(DWORD controlId) { m_id.SetValue(controlId); }
  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  CVOKLookup& GetLookupSource() { return m_lookupSource; }
  void SetLookupSource(const CVOKLookup& lookup) { m_lookupSource.Assign(lookup); }
  CVOKLookup& GetLookupDestination() { return m_lookupDestination; }
  void SetLookupDestination(const CVOKLookup& lookup) { m_lookupDestination.Assign(lookup); }
  BOOL IsSourceEmptyAllowed() const { return m_sourceEmptyIsAllowed.GetValue(); }
  void SetSourceEmptyAllowed(BOOL allowed) { m_sourceEmptyIsAllowed.SetValue(allowed ? TRUE : FALSE); }
  CVOKExcludeObjects& GetExcludeFromDisplay() { return m_excludeFromDisplay; }
  CVOKExcludeObjects& GetExcludeFromSelect() { return m_excludeFromSelect; }
  CVOKArrayObject& GetRestrictToDisplay() { return m_restrictToDisplay; }
  INT GetSelectionIndex() const { return m_selectionIndex.GetValue(); }
  void SetSelectionIndex(INT index) { m_selectionIndex.SetValue(index); }
  BOOL IsVisible() const { return m_visible.GetValue(); }
  BOOL IsVisibleSet() const { return m_visibleSet.GetValue(); }
  // "Visible" with "VisibleSet": the template's visibility is overridden.
  void SetVisible(BOOL visible) {
    m_visible.SetValue(visible ? TRUE : FALSE);
    m_visibleSet.SetValue(TRUE);
  }
  // "Visible" alone, "VisibleSet" unchanged.
  void SetVisibleOnly(BOOL visible) { m_visible.SetValue(visible ? TRUE : FALSE); }
  const CVOKStringResource& GetTextOverride() const { return m_textOverride; }
  void SetTextOverride(const CString& text) { m_textOverride.SetCString(text); }
  BOOL IsNoTransferDlgToControl() const { return m_noTransfer.GetValue(); }
  void SetNoTransferDlgToControl(BOOL noTransfer) { m_noTransfer.SetValue(noTransfer ? TRUE : FALSE); }
  DWORD GetLimit() const { return m_limit.GetValue(); }
  void SetLimit(DWORD limit) { m_limit.SetValue(limit); }
  BOOL GetSort() const { return m_sort.GetValue(); }
  void SetSort(BOOL sort) { m_sort.SetValue(sort ? TRUE : FALSE); }
  BOOL IsCallbackWindowDefinition() const { return m_callback.GetValue(); }
  void SetCallbackWindowDefinition(BOOL callback) { m_callback.SetValue(callback ? TRUE : FALSE); }

  // Makes a radio button read as on; not persisted.
  BOOL IsRadioOn() const { return m_radioOn.GetValue(); }
  void SetRadioOn(BOOL on) { m_radioOn.SetValue(on ? TRUE : FALSE); }
  CVOKArrayWindowChange& GetChangeRules() { return m_changes; }
  // A new change rule at the end; null when it cannot be made.
  CZZVOKWindowChange* AddChangeRule(INT trigger, DWORD target, DWORD kind);
  // The item's own conditions: the control is enabled only while they hold
  // for the shown block.
  CVOKConditionsAndExceptions& GetItemConditions() { return m_conditions; }
  // The object the control window is subclassed with (not owned).
  CVOKObject* GetWindowObject() const { return m_windowObject.GetTyped(); }
  void SetWindowObject(CVOKObject* object) { m_windowObject.Attach(object); }

  // Copies the data items and sub-blocks (SetFrom of the base), then the
  // change rules and the flags that are no data items, from another item.
  BOOL SetFrom(const CVOKObject* source) override;

 protected:
  mDWORD m_id;

 private:
  mDWORD m_type;
  CVOKLookup m_lookupSource;
  CVOKLookup m_lookupDestination;
  mBOOL m_sourceEmptyIsAllowed;
  CVOKExcludeObjects m_excludeFromDisplay;
  CVOKExcludeObjects m_excludeFromSelect;
  CVOKArrayObject m_restrictToDisplay;
  mINT m_selectionIndex{-1};
  mBOOL m_visible{TRUE};
  mBOOL m_visibleSet;
  CVOKStringResource m_textOverride;
  mBOOL m_noTransfer;
  mDWORD m_limit;
  mBOOL m_sort;
  mBOOL m_callback;
  mBOOL m_radioOn;
  CVOKArrayWindowChange m_changes;
  CVOKConditionsAndExceptions m_conditions;
  CVOKPtrObject m_windowObject;
};

// The items of a window, one per control ID.
class CZZVOKWindowItems : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZZVOKWindowItems)

 public:
  static constexpr DWORD kClassID = 13000233;
  CZZVOKWindowItems();

  // The sub-block name of an item: "WindowItem" + the decimal ID.
  static CString ItemName(DWORD controlId);
  // The item whose unique key is the control ID; null when none.
  CZZVOKWindowItem* FindItem(DWORD controlId) const;
  // The item found, or a new last sub-block of the class (the declared item
  // class when null) with its ID and name; null when it cannot be made or
  // the class makes no window item.
  CZZVOKWindowItem* GetOrCreateItem(DWORD controlId, const CRuntimeClass* itemClass);
};

// A list control: its rows, check boxes, icons and columns.
class CZZVOKWindowList : public CZZVOKWindowItem {
  DECLARE_DYNCREATE(CZZVOKWindowList)

 public:
  static constexpr DWORD kClassID = 13000139;
  CZZVOKWindowList();
  ~CZZVOKWindowList() override;

  BOOL HasCheckboxes() const { return m_checkboxes.GetValue(); }
  void SetCheckboxes(BOOL on) { m_checkboxes.SetValue(on ? TRUE : FALSE); }
  BOOL IsDisabledHide() const { return m_disabledHide.GetValue(); }
  void SetDisabledHide(BOOL on) { m_disabledHide.SetValue(on ? TRUE : FALSE); }
  BOOL IsIncludeMultipleLevels() const { return m_multipleLevels.GetValue(); }
  void SetIncludeMultipleLevels(BOOL on) { m_multipleLevels.SetValue(on ? TRUE : FALSE); }
  BOOL IsShowSelectedOnly() const { return m_showSelectedOnly.GetValue(); }
  BOOL HasIcons() const { return m_icons.GetValue(); }
  void SetIcons(BOOL on) { m_icons.SetValue(on ? TRUE : FALSE); }
  CVOKWindowColumns& GetColumns() { return m_columns; }

 private:
  mBOOL m_checkboxes;
  mBOOL m_disabledHide;
  mBOOL m_multipleLevels;
  mBOOL m_showSelectedOnly;
  mBOOL m_icons;
  CVOKWindowColumns m_columns;
};

// A list box: its line limit and order.
class CZZVOKWindowListBox : public CZZVOKWindowItem {
  DECLARE_DYNCREATE(CZZVOKWindowListBox)

 public:
  static constexpr DWORD kClassID = 13000422;
  CZZVOKWindowListBox();

  DWORD GetMaximumNumberOfLines() const { return m_maxLines.GetValue(); }
  void SetMaximumNumberOfLines(DWORD lines) { m_maxLines.SetValue(lines); }
  DWORD GetMaximumSize() const { return m_maxSize.GetValue(); }
  void SetMaximumSize(DWORD size) { m_maxSize.SetValue(size); }
  BOOL IsDisplayUpsideDown() const { return m_upsideDown.GetValue(); }
  void SetDisplayUpsideDown(BOOL on) { m_upsideDown.SetValue(on ? TRUE : FALSE); }

 private:
  mDWORD m_maxLines;
  mDWORD m_maxSize;
  mBOOL m_upsideDown;
};

// A button: the list it works on, the control it takes a value from, its
// data and the display settings of the blocks it opens.
class CZZVOKWindowButton : public CZZVOKWindowItem {
  DECLARE_DYNCREATE(CZZVOKWindowButton)

 public:
  CZZVOKWindowButton();
  ~CZZVOKWindowButton() override;

  DWORD GetIDList() const { return m_idList.GetValue(); }
  void SetIDList(DWORD controlId) { m_idList.SetValue(controlId); }
  DWORD GetIDTransfersFrom() const { return m_idTransfersFrom.GetValue(); }
  void SetIDTransfersFrom(DWORD controlId) { m_idTransfersFrom.SetValue(controlId); }
  BOOL IsInfoBlockListParent() const { return m_listParent.GetValue(); }
  void SetInfoBlockListParent(BOOL on) { m_listParent.SetValue(on ? TRUE : FALSE); }
  BOOL IsListReset() const { return m_listReset.GetValue(); }
  BOOL IsHalfOnDesktopWith() const { return m_halfOnDesktop.GetValue(); }
  void SetHalfOnDesktopWith(BOOL on) { m_halfOnDesktop.SetValue(on ? TRUE : FALSE); }
  // An owned object: a page file name, a text, a text number.
  CVOKPtrAutoDeleteObject& GetData() { return m_data; }
  CZZVOKInfoBlockDisplaySettings& GetDisplaySettings() { return m_displaySettings; }

 private:
  mDWORD m_idList;
  mDWORD m_idTransfersFrom;
  mBOOL m_listParent;
  mBOOL m_listReset;
  mBOOL m_halfOnDesktop{TRUE};
  CVOKPtrAutoDeleteObject m_data;
  CZZVOKInfoBlockDisplaySettings m_displaySettings;
};

// A combo box: its entries by index or by value, and its edit field.
class CZZVOKWindowCombo : public CZZVOKWindowItem {
  DECLARE_DYNCREATE(CZZVOKWindowCombo)

 public:
  static constexpr DWORD kClassID = 13000150;
  CZZVOKWindowCombo();

  CVOKArrayStringResource& GetSelectionsArray() { return m_selectionsArray; }
  CVOKMapDWORDToDWORD& GetSelectionsMap() { return m_selectionsMap; }
  BOOL IsDropDownStyle() const { return m_dropDownStyle.GetValue(); }
  BOOL IsEditReadOnly() const { return m_editReadOnly.GetValue(); }
  void SetEditReadOnly(BOOL on) { m_editReadOnly.SetValue(on ? TRUE : FALSE); }
  const CVOKString& GetEditText() const { return m_editText; }
  void SetEditText(const CString& text) { m_editText = text; }
  const CVOKString& GetComboDataItem() const { return m_dataItem; }

 private:
  CVOKArrayStringResource m_selectionsArray;
  CVOKMapDWORDToDWORD m_selectionsMap;
  mBOOL m_dropDownStyle;
  mBOOL m_editReadOnly;
  CVOKString m_editText;
  CVOKString m_dataItem{CString(u"DisplayName")};
};

// A static: its colours, bitmap, placeholder window and data.
class CZZVOKWindowStatic : public CZZVOKWindowItem {
  DECLARE_DYNCREATE(CZZVOKWindowStatic)

 public:
  CZZVOKWindowStatic();

  COLORREF GetColourRef() const { return m_colour.GetValue(); }
  void SetColourRef(COLORREF colour) { m_colour.SetValue(colour); }
  BOOL IsBold() const { return m_bold.GetValue(); }
  void SetBold(BOOL bold) { m_bold.SetValue(bold ? TRUE : FALSE); }
  DWORD GetBitmapID() const { return m_bitmapId.GetValue(); }
  void SetBitmapID(DWORD bitmapId) { m_bitmapId.SetValue(bitmapId); }
  INT GetBitmapTop() const { return m_bitmapTop.GetValue(); }
  INT GetBitmapLeft() const { return m_bitmapLeft.GetValue(); }
  DWORD GetPlaceholder() const { return m_placeholder.GetValue(); }
  void SetPlaceholder(DWORD classId) { m_placeholder.SetValue(classId); }
  BOOL IsPlaceholderAutoResize() const { return m_placeholderAutoResize.GetValue(); }
  void SetPlaceholderAutoResize(BOOL on) { m_placeholderAutoResize.SetValue(on ? TRUE : FALSE); }
  DWORD GetData() const { return m_data.GetValue(); }
  void SetData(DWORD data) { m_data.SetValue(data); }
  CVOKArrayDWORD& GetDataArray() { return m_dataArray; }
  BOOL IsDisplayAsHyperlink() const { return m_hyperlink.GetValue(); }
  void SetDisplayAsHyperlink(BOOL on) { m_hyperlink.SetValue(on ? TRUE : FALSE); }

 private:
  mCOLOURREF m_colour;
  mBOOL m_bold;
  mDWORD m_bitmapId;
  mINT m_bitmapTop{-1};
  mINT m_bitmapLeft{-1};
  mDWORD m_placeholder;
  mBOOL m_placeholderAutoResize;
  mDWORD m_data;
  CVOKArrayDWORD m_dataArray;
  mBOOL m_hyperlink;
};

// The items with one number of their own (a progress, an animation, an
// edit's character limit) share one body.
class CZZVOKWindowItemNumber : public CZZVOKWindowItem {
 public:
  CZZVOKWindowItemNumber(DWORD classId, const char16_t* name);

 protected:
  mDWORD m_number;
};

// A progress bar: the ID of the progress it shows.
class CZZVOKWindowProgress : public CZZVOKWindowItemNumber {
  DECLARE_DYNCREATE(CZZVOKWindowProgress)

 public:
  CZZVOKWindowProgress();
  DWORD GetProgressID() const { return m_number.GetValue(); }
  void SetProgressID(DWORD progressId) { m_number.SetValue(progressId); }
};

// An animation: the ID of the clip it plays.
class CZZVOKWindowAnimation : public CZZVOKWindowItemNumber {
  DECLARE_DYNCREATE(CZZVOKWindowAnimation)

 public:
  static constexpr DWORD kClassID = 13000239;
  CZZVOKWindowAnimation();
  DWORD GetAnimationID() const { return m_number.GetValue(); }
  void SetAnimationID(DWORD animationId) { m_number.SetValue(animationId); }
};

// An edit: the number of characters it keeps (0: any).
class CZZVOKWindowEdit : public CZZVOKWindowItemNumber {
  DECLARE_DYNCREATE(CZZVOKWindowEdit)

 public:
  static constexpr DWORD kClassID = 13000300;
  CZZVOKWindowEdit();
  DWORD GetMaxCharacters() const { return m_number.GetValue(); }
  void SetMaxCharacters(DWORD count) { m_number.SetValue(count); }
};

// How a tree shows objects of one class: the lookups that give their
// children and whether they may have any. Told apart by the class.
class CZZVOKWindowTreeNode : public CZZVOKWindowItem {
  DECLARE_DYNCREATE(CZZVOKWindowTreeNode)

 public:
  static constexpr DWORD kClassID = 13000193;
  explicit CZZVOKWindowTreeNode(DWORD classId = kClassID);

  const CRuntimeClass* GetNodeClass() const { return m_class.GetClass(); }
  CVOKArrayLookup& GetLookupSubNodes() { return m_lookupSubNodes; }
  BOOL CanHaveChildren() const { return m_canHaveChildren.GetValue(); }
  void SetCanHaveChildren(BOOL can) { m_canHaveChildren.SetValue(can ? TRUE : FALSE); }
  // Set "Class" (by class, or by persisted name through the class
  // registry: FALSE for an unknown name) and "LookupSource".
  BOOL SetClassAndLookup(const CRuntimeClass* runtimeClass, const CVOKLookup& lookup);
  BOOL SetClassNameAndLookup(const CString& persistedName, const CVOKLookup& lookup);

 protected:
  CVOKPtrRuntimeClass m_class;
  CVOKArrayLookup m_lookupSubNodes;
  mBOOL m_canHaveChildren{TRUE};
};

// A tree: its own "Class" and "LookupSubNodes" describe the roots; node
// definitions for other classes are its sub-blocks.
class CZZVOKWindowTree : public CZZVOKWindowTreeNode {
  DECLARE_DYNCREATE(CZZVOKWindowTree)

 public:
  static constexpr DWORD kClassID = 13000083;
  CZZVOKWindowTree();

  BOOL IsUseTempChildren() const { return m_useTempChildren.GetValue(); }
  BOOL IsCheckboxesAdvanced() const { return m_checkboxesAdvanced.GetValue(); }
  void SetCheckboxesAdvanced(BOOL on) { m_checkboxesAdvanced.SetValue(on ? TRUE : FALSE); }
  BOOL IsCheckboxesHide() const { return m_checkboxesHide.GetValue(); }
  void SetCheckboxesHide(BOOL on) { m_checkboxesHide.SetValue(on ? TRUE : FALSE); }

  // Appends a root lookup.
  void AddLookup(const CVOKLookup& lookup);
  // The node definition of the class (which may have children) with the
  // lookup appended to its child lookups; null when none can be had.
  CZZVOKWindowTreeNode* AddNodeClass(const CRuntimeClass* runtimeClass, const CVOKLookup& lookup);
  // The same for a persisted class name; null for an unknown name.
  CZZVOKWindowTreeNode* AddNodeClassByName(const CString& persistedName, const CVOKLookup& lookup);
  // The tree itself for its own class; else the node definition of the
  // class with "CanHaveChildren" set, made when missing; null on failure.
  CZZVOKWindowTreeNode* SetNodeCanHaveChildren(const CRuntimeClass* runtimeClass, BOOL can);
  // The node definition of the class; null when none.
  CZZVOKWindowTreeNode* FindNodeDefinition(const CRuntimeClass* runtimeClass) const;
  // A new last node definition.
  CZZVOKWindowTreeNode* CreateNodeDefinition();

 private:
  mBOOL m_useTempChildren{TRUE};
  mBOOL m_checkboxesAdvanced;
  mBOOL m_checkboxesHide;
};
