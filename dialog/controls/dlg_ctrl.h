// The control objects of a dialog: one CVOKDlgCtrl (or one of its kinds) is
// paired with every control a dialog host makes from its template. The
// control knows its dialog, its control ID, the window item that describes
// it and the data the item's lookups lead to; it fills its window from that
// data, writes the user's input back, sets its text, enables itself by the
// item's conditions, runs the item's change rules and follows the dialog
// when it is resized.
//
// The dialog host is seen through CVOKDlgCtrlHost: the dialog host class
// derives from it, so a control reaches its dialog's controls, window and
// data exchange without knowing the host's own class. The kinds are made
// through their run-time class records (RUNTIME_CLASS(CVOKDlgCtrlEdit) and
// so on; they are not in the class registry):
//   dialog/controls/dlg_ctrl.h     CVOKDlgCtrl
//   dialog/controls/button_ctrl.h  CVOKDlgCtrlButton, CVOKDlgCtrlCheckBox,
//                                  CVOKDlgCtrlFrame, CVOKDlgCtrlRadio
//   dialog/controls/static_ctrl.h  CVOKDlgCtrlStatic
//   dialog/controls/edit_ctrl.h    CVOKDlgCtrlEdit, CVOKDlgCtrlRichEdit
//   dialog/controls/common.h       CVOKDlgCtrlSpin, CVOKDlgCtrlSlider,
//                                  CVOKDlgCtrlProgress, CVOKDlgCtrlAnimation,
//                                  CVOKDlgCtrlDateTime, CVOKDlgCtrlTab
#pragma once

#include <memory>
#include <vector>

#include "core/binary/rect.h"
#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/values.h"
#include "dialog/controls/auto_size.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/lookup/lookup_value.h"
#include "platform/ui/ui_types.h"

class CVOKDlgCtrl;
class CVOKDlgCtrlStatic;
class CVOKDlgCtrlList;
class CVOKDlgCtrlListBox;
class CVOKArrayString;
class CVOKWindow;
class CZZVOKWindowDependsOn;
class CZZVOKWindowItem;

// One run of a dialog's data exchange: loading the controls from their data
// (saving FALSE) or saving the controls' values into it. A control whose
// input cannot be taken (a number that does not parse) sets `failed`, and
// the host keeps the dialog open.
struct VOKDataExchange {
  BOOL saving = FALSE;
  BOOL failed = FALSE;
  // The dialog window; the control that failed gets the focus.
  HWND dialog = nullptr;
  // A save of the refresh that follows every change while the user types: a
  // text the control refuses keeps the old value, and the refusal is said
  // only when the value is taken (a button pressed, a page left), once.
  BOOL quiet = FALSE;
};

// What a control object needs of the dialog host that owns it. The dialog
// host class implements the pure operations; the neighbour searches and the
// typed finders work on the control array it answers.
class CVOKDlgCtrlHost {
 public:
  CVOKDlgCtrlHost() = default;
  virtual ~CVOKDlgCtrlHost() = default;
  CVOKDlgCtrlHost(const CVOKDlgCtrlHost&) = delete;
  CVOKDlgCtrlHost& operator=(const CVOKDlgCtrlHost&) = delete;

  // The host as an object: what the window's operations take as "dialog".
  virtual CVOKObject* GetHostObject() = 0;
  // The dialog's window; null while it has none.
  virtual HWND GetDialogHwnd() const = 0;
  // The window info block the dialog shows; null when none.
  virtual CVOKWindow* GetShownWindow() const = 0;
  // The control objects, in the order of the host's control array.
  virtual INT GetCtrlCount() const = 0;
  virtual CVOKDlgCtrl* GetCtrlAt(INT index) const = 0;
  // The dialog's own template rectangle, in dialog template units.
  virtual RECT GetTemplateRect() const = 0;
  // Number of columns among which a width change is shared; 1 by default.
  virtual INT GetColumnCount() const { return 1; }
  // The cursor shown while the dialog works; null when it has none.
  virtual HCURSOR GetBusyCursor() const { return nullptr; }
  // Loads the controls from their data (FALSE) or saves them (TRUE).
  virtual BOOL UpdateData(BOOL save) = 0;
  // Enables and disables the controls by their conditions.
  virtual void RefreshControls() = 0;
  // The first host with the popup style up the parent chain, this host
  // first; null when none.
  virtual CVOKDlgCtrlHost* GetTopLevelDialog() { return this; }
  // Opens a file beside the dialog, each taking half of the desktop.
  virtual BOOL OpenFileBeside(const CString& path) = 0;
  // A control showed an object in its own window (plain dialogs tell every
  // control; nothing by default).
  virtual void OnObjectDisplayed(DWORD /*controlId*/) {}
  // A modeless plain dialog, a child of this dialog, that shows the window
  // (its template, items and block) and takes the window over; null when
  // none can be made (the window is then the caller's to delete). Made for
  // a placeholder static; nothing by default.
  virtual CVOKDlgCtrlHost* CreatePlaceholderDialog(CVOKWindow* /*window*/) { return nullptr; }
  // Closes, destroys and deletes a dialog CreatePlaceholderDialog made.
  virtual void DestroyPlaceholderDialog(CVOKDlgCtrlHost* /*dialog*/) {}
  // The first control with the ID in the control array; hosts that show
  // pages search the current page too. Null when absent.
  virtual CVOKDlgCtrl* FindCtrl(DWORD controlId);
  // What the selection controls tell the dialog: whether it is still being
  // initialised (notifications are ignored then), a combo's or list's
  // selection changed, a list box was clicked, a list's single checked
  // object is to be shown (null: none). Refreshing the controls by default.
  virtual BOOL IsInitialising() const { return FALSE; }
  virtual void OnSelectionChange(UINT /*controlId*/) { RefreshControls(); }
  virtual void OnListBoxClicked(UINT /*controlId*/) { RefreshControls(); }
  virtual BOOL DisplaySubBlock(UINT /*controlId*/, CVOKInfoBlock* /*block*/) {
    RefreshControls();
    return TRUE;
  }

  // FindCtrl restricted to a class (and its kinds); null for another kind.
  CVOKDlgCtrl* FindCtrlOfClass(DWORD controlId, const CRuntimeClass* runtimeClass);
  CVOKDlgCtrlStatic* GetStaticCtrl(DWORD controlId);
  CVOKDlgCtrlList* GetListCtrl(DWORD controlId);
  CVOKDlgCtrlListBox* GetListBoxCtrl(DWORD controlId);
  // A combo box's entries become the strings, in order; FALSE when the
  // control is no combo box.
  BOOL SetComboStrings(DWORD controlId, const CVOKArrayString& strings);
  // A list control gets a row for every info block or associated record of
  // the array; FALSE when the control is no list control.
  BOOL AddListItems(DWORD controlId, CVOKArrayPtr& blocks);
  // TRUE when the control is a list control with at least one row.
  BOOL HasListRows(DWORD controlId);
  // Turns the radio button with the ID on, reloads the values and
  // refreshes the controls; FALSE when it is no radio button.
  BOOL SetRadioOn(DWORD controlId);

  // Neighbour searches of the automatic layout rules, in template units,
  // the control itself excluded:
  // every control whose top is at or below the control's bottom;
  void GetCtrlsBelow(const CVOKDlgCtrl* control, std::vector<CVOKDlgCtrl*>& out) const;
  // every control whose left is at or right of the control's right edge and
  // whose top and bottom each differ from the control's by less than 6;
  void GetCtrlsRightOf(const CVOKDlgCtrl* control, std::vector<CVOKDlgCtrl*>& out) const;
  // the row of push-button kinds left of the control, each on the same top
  // and bottom and at most 10 units from the one before.
  void GetButtonsLeftOf(const CVOKDlgCtrl* control, std::vector<CVOKDlgCtrl*>& out) const;
};

class CVOKDlgCtrl : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKDlgCtrl)

 public:
  static constexpr DWORD kClassID = 13000251;
  CVOKDlgCtrl();
  ~CVOKDlgCtrl() override;
  CVOKDlgCtrl(const CVOKDlgCtrl&) = delete;
  CVOKDlgCtrl& operator=(const CVOKDlgCtrl&) = delete;

  // "HighlightedSingle" and "SelectedSingle": the one highlighted or
  // selected object (null unless exactly one); other names as the base.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  // Nothing; the progress and static kinds follow progress records.
  void NotifyParent(CVOKObject* notification) override;

  // --- Operations the kinds override ------------------------------------------
  // Binds the control window; the kinds then show their value. FALSE when
  // the exchange failed.
  virtual BOOL DoDataExchange(VOKDataExchange* exchange, HWND control);
  // Writes the control's value back into its data; nothing in the base.
  virtual BOOL SaveValue(VOKDataExchange* exchange, HWND control);
  // The objects the user chose, highlighted, all objects; removing objects.
  // Fail (0) in the base.
  virtual BOOL GetSelectedObjects(CVOKArrayPtr& out);
  virtual BOOL GetHighlightedObjects(CVOKArrayPtr& out);
  virtual BOOL GetAllObjects(CVOKArrayPtr& out);
  virtual BOOL RemoveObjects(CVOKArrayPtr& objects);
  // The kind keeps its typed item; TRUE in the base.
  virtual BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item);
  // Binds the control to its window: handle, transparency, automatic layout
  // and the item's visibility. 0 when either argument is missing.
  virtual BOOL CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog);
  // Derives the auto-size rules from the template layout.
  virtual void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog);
  // Sets the control's text from the item's override or the resource text
  // numbered by the control ID.
  virtual void UpdateText(HWND control, BOOL flag);
  // Shows the preselected objects as chosen; nothing in the base.
  virtual void ShowPreselected(CVOKArrayPtr& objects);
  // Resolves the item's LookupSource into the source block or value.
  virtual BOOL ResolveSource();
  // Whether the control holds a value for a depends-on record; TRUE.
  virtual BOOL IsValueSet(CZZVOKWindowDependsOn* record);
  // Evaluates the item's conditions against the shown block.
  virtual BOOL IsEnabledByConditions(CVOKDlgCtrlHost* dialog);
  // Moves the control after a resize of the dialog.
  virtual void CalcLayout(HWND control, HWND dialog, INT widthChange, INT heightChange, INT sharingCount);
  virtual void AdjustHorizontal(RECT& rect, HWND control, HWND dialog, INT widthChange);
  virtual void AdjustVertical(RECT& rect, HWND control, HWND dialog, INT heightChange, INT sharingCount);
  // Writes what a child window of the control collected; TRUE.
  virtual BOOL ApplyChanges(CVOKObject* object, CVOKDlgCtrlHost* dialog);
  // After a left click's standard processing; nothing.
  virtual void OnLButtonDown(UINT flags, INT x, INT y);
  // Refills the control; fails (0) in the base.
  virtual BOOL ResetContent();
  // ResetContent.
  virtual BOOL Refresh();
  // An object reported by a running process; nothing.
  virtual void ShowObject(CVOKObject* object, CVOKObject* second);
  virtual void OnDialogEvent(CVOKDlgCtrlHost* dialog, WPARAM first, LPARAM second);
  // DestroyChildWindows.
  virtual void Close();
  virtual void DestroyChildWindows();
  virtual void CreateChildWindows(CVOKObject* argument);
  // No brush: the dialog's default colouring.
  virtual HBRUSH OnCtlColor(HDC dc, HWND window, UINT type);
  // Shows the object in its own window through the dialog's window.
  virtual BOOL DisplayObject(CVOKObject* object);
  // Asked by a list window before a mouse message's standard processing;
  // FALSE swallows it. TRUE.
  virtual BOOL OnListButtonDown(UINT flags, INT x, INT y);
  virtual void OnListButtonUp(UINT flags, INT x, INT y);
  // Sets the control's value again from its data; fails (0) in the base.
  virtual BOOL SetValue(CVOKObject* value);
  virtual void OnSelectionChanged(CVOKDlgCtrlHost* dialog, DWORD controlId, BOOL selected);
  virtual void OnObjectChosen(CVOKDlgCtrlHost* dialog, DWORD controlId);
  virtual void OnObjectDisplayed(DWORD controlId);
  // An edit of the dialog changed; nothing (the spin follows its buddy).
  virtual void OnEditChanged(CVOKDlgCtrlHost* dialog);

  // --- Row operations of the list control --------------------------------------
  // What buttons ask of the list control they work on; the list control
  // kind answers them, every other kind fails (0).
  // Adds a row for every info block or associated record of the array.
  virtual BOOL AddRows(CVOKArrayPtr& objects);
  // Inserts a row for the object with the text at the position (-1: at the
  // end).
  virtual BOOL InsertRow(CVOKObject* object, const CString& text, INT position);
  // Shows the object's row again; all rows again.
  virtual BOOL UpdateObjectRow(CVOKObject* object);
  virtual BOOL UpdateRows();
  // Moves the selected rows one place, keeping them selected.
  virtual BOOL MoveSelectedUp();
  virtual BOOL MoveSelectedDown();
  // Selects (or, with check boxes, checks) every row; clears them all.
  virtual BOOL SelectAll();
  virtual BOOL SelectNone();

  // --- Operations ---------------------------------------------------------------
  // The window the control's dialog shows, its shown block, the control's
  // window in the dialog; null when missing.
  CVOKWindow* GetWindow() const;
  CVOKInfoBlock* GetShownInfoBlock() const;
  HWND GetCtrlWnd() const;
  // Loads the resource text (placeholders expanded against the source
  // block, else the shown block) and sets it as the window's text.
  void SetTextFromResource(HWND window, DWORD textId);
  // Runs the item's change rules whose trigger is 9999 or the value.
  BOOL ApplyChangeRules(INT value);
  // TRUE when the object must not be shown by this control.
  BOOL IsObjectExcluded(CVOKObject* object, BOOL checkRuleObjects);
  // Grows the control down, sharing the height change, and moves the
  // controls below it.
  void AutoSizeGrowDown(CVOKDlgCtrlHost* dialog);
  // Takes the window's auto-size record and item, resolves source and
  // destination and lets the kind keep its typed item.
  BOOL BindToWindow(CVOKWindow* window);
  BOOL ResolveDestination();
  // Marks the objects the item's destination holds as chosen.
  void PreselectFromDestination();
  // Keeps the objects that may be chosen and shows them as chosen
  // (ShowPreselected); list kinds narrow the choice.
  virtual void PreselectObjects(CVOKArrayPtr& objects);
  // TRUE when the item allows an empty source or its LookupSource is the
  // text "NULL"; FALSE without an item.
  BOOL IsSourceUnset() const;

  // --- Choice of the selection controls (dialog/controls/lists/choice.cpp) -------
  // Writes the chosen objects (GetSelectedObjects) to the destination by the
  // item's "Type" (1 one object, 2 the chosen, 3 all listed, 4 "Enabled"),
  // then tells the window. Nothing while filling, without an item, or for
  // "Type" 0 and above 999.
  BOOL TransferChoice();
  // The "Type" 1 assignment of the chosen object to the destination.
  BOOL AssignChosenObject(CVOKObject* chosen, CVOKInfoBlock* destination);
  // TRUE when the object may not be chosen ("ExcludeFromSelect"; TRUE
  // without an item or when the list cannot be evaluated).
  BOOL IsExcludedFromSelect(CVOKObject* object);
  // Removes, last first, every object that may not be chosen.
  void RemoveUnselectable(CVOKArrayPtr& objects);
  // Whether a listed object is shown as chosen when it is listed.
  BOOL IsInitiallyChosen(CVOKObject* object);
  // TRUE when nothing is chosen.
  BOOL HasNoChoice();
  // Keeps copies of the keys of the objects that may be chosen as the
  // preselected ones and shows them (ShowPreselected); what the selection
  // kinds' PreselectObjects do.
  void PreselectChoosable(CVOKArrayPtr& objects);
  // TRUE when the preselected keys hold the object's unique key.
  BOOL IsPreselected(const CVOKObject* object);
  // Tells the window of every kind 3 change rule of the item that the
  // selected object changed.
  void NotifyChangeRules(CVOKObject* object);

  // --- State --------------------------------------------------------------------
  CVOKDlgCtrlHost* GetDialog() const { return m_dialog; }
  void SetDialog(CVOKDlgCtrlHost* dialog) { m_dialog = dialog; }
  CZZVOKWindowItem* GetItem() const { return m_item; }
  void SetItem(CZZVOKWindowItem* item) { m_item = item; }
  DWORD GetControlID() const { return m_controlId.GetValue(); }
  void SetControlID(DWORD controlId) { m_controlId.SetValue(controlId); }
  // The template rectangle in template units: {x, y, x + cx, y + cy}.
  const CVOKRect& GetInitialRect() const { return m_initialRect; }
  void SetInitialRect(const CVOKRect& rect) { m_initialRect.Copy(rect); }
  DWORD GetStyle() const { return m_style.GetValue(); }
  void SetStyle(DWORD style) { m_style.SetValue(style); }
  DWORD GetExStyle() const { return m_exStyle.GetValue(); }
  void SetExStyle(DWORD exStyle) { m_exStyle.SetValue(exStyle); }
  const CVOKString& GetLastText() const { return m_lastText; }
  HWND GetHwnd() const { return m_hwnd; }
  void SetHwnd(HWND hwnd) { m_hwnd = hwnd; }
  CZZVOKDlgCtrlAutoSize* GetAutoSize() const { return m_autoSize; }
  BOOL OwnsAutoSize() const { return m_ownAutoSize != nullptr ? TRUE : FALSE; }
  BOOL IsTransparent() const { return m_transparent.GetValue(); }
  void SetTransparent(BOOL transparent) { m_transparent.SetValue(transparent ? TRUE : FALSE); }
  BOOL IsNoAutoLayout() const { return m_noAutoLayout.GetValue(); }
  BOOL IsOwnerDrawn() const { return m_ownerDrawn.GetValue(); }
  void SetOwnerDrawn(BOOL ownerDrawn) { m_ownerDrawn.SetValue(ownerDrawn ? TRUE : FALSE); }
  BOOL IsFilling() const { return m_filling.GetValue(); }
  void SetFilling(BOOL filling) { m_filling.SetValue(filling ? TRUE : FALSE); }
  CVOKInfoBlock* GetSourceBlock() const { return m_sourceBlock.GetTyped(); }
  CVOKInfoBlock* GetDestinationBlock() const { return m_destinationBlock.GetTyped(); }
  CVOKObject* GetSourceValue() const { return m_sourceValue.GetTyped(); }
  CVOKObject* GetDestinationValue() const { return m_destinationValue.GetTyped(); }
  CZIBVOKLookupSubBlocks& GetLookupBase() { return m_lookupBase; }
  CZIBVOKLookupSubBlocks& GetDestinationLookupBase() { return m_destinationLookupBase; }
  BOOL IsResolveBlockFirst() const { return m_resolveBlockFirst.GetValue(); }
  void SetResolveBlockFirst(BOOL first) { m_resolveBlockFirst.SetValue(first ? TRUE : FALSE); }
  CVOKArrayPtrAutoDeleteObject& GetOwnedObjects() { return m_ownedObjects; }

 protected:
  // Sets the window text and keeps it as the last text.
  void SetWindowTextKept(HWND window, const CString& text);
  // Resolves one of the item's lookups from the window (the shared steps of
  // ResolveSource and ResolveDestination).
  BOOL ResolveLookup(const CVOKLookup& lookup, BOOL blockFirst, CVOKLookup& resolver, CZIBVOKLookupSubBlocks& base,
                     CVOKPtrInfoBlock& block, CVOKPtrObject& value);

  CVOKString m_lastText;

 private:
  CVOKDlgCtrlHost* m_dialog = nullptr;
  CZZVOKWindowItem* m_item = nullptr;
  mUINT m_controlId;
  CVOKRect m_initialRect;
  mDWORD m_style;
  mDWORD m_exStyle;
  HWND m_hwnd = nullptr;
  // The window's record (not owned) or m_ownAutoSize.
  CZZVOKDlgCtrlAutoSize* m_autoSize = nullptr;
  std::unique_ptr<CZZVOKDlgCtrlAutoSize> m_ownAutoSize;
  mBOOL m_transparent;
  mBOOL m_noAutoLayout;
  mBOOL m_ownerDrawn;
  mBOOL m_filling;
  CVOKPtrInfoBlock m_sourceBlock;
  CVOKPtrInfoBlock m_destinationBlock;
  CVOKPtrObject m_sourceValue;
  CVOKPtrObject m_destinationValue;
  CZIBVOKLookupSubBlocks m_lookupBase;
  CZIBVOKLookupSubBlocks m_destinationLookupBase;
  mBOOL m_resolveBlockFirst;
  CVOKArrayPtrAutoDeleteObject m_ownedObjects;
  // The lookups that resolved the source and destination: a value they
  // computed lives as long as they do.
  CVOKLookup m_sourceResolver;
  CVOKLookup m_destinationResolver;
};

// Resolves the item's source and then its destination through a plain
// control object of the window; FALSE with the control's errors on the
// window. What the dialog host hooks answer for a window's item check.
BOOL VOKCheckWindowItem(CVOKWindow* window, CZZVOKWindowItem* item);

// The text of a control window as it stands now (empty when it has none).
CString VOKControlWindowText(HWND window);
