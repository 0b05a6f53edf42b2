// The list control of a dialog: a report-view list that shows objects (info
// blocks or associated records) as rows, one column per column of its
// window item, lets the user choose rows by selecting or checking them and
// writes the choice to the control's destination by the item's "Type".
// "Type" 1000 turns it into the display of a running process: it lists the
// objects the process reports.
#pragma once

#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/lists/control_window.h"
#include "dialog/controls/lists/hot_track.h"
#include "infoblock/associated/kept_objects.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/action.h"
#include "platform/ui/controls/listview.h"

class CVOKInfoBlocksAssociated;
class CVOKDlgCtrlList;
class CVOKWindowColumn;
class CZZVOKWindowList;

// The list control's window: mouse messages go to its control before and
// after the list's own processing; WM_CLOSE is swallowed.
class CVOKDlgCtrlListWnd : public CVOKDlgCtrlWindow {
 public:
  explicit CVOKDlgCtrlListWnd(CVOKDlgCtrlList* owner) : m_owner(owner) {}

  CVOKDlgCtrlList* GetOwner() const { return m_owner; }
  CVOKDlgCtrlHotTrack& GetHotTrack() { return m_hotTrack; }

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Asks the control (OnListButtonDown); FALSE swallows the message.
  virtual BOOL BeforeDefaultMouse(UINT flags, POINT point);
  // Tells the control (OnListButtonUp).
  virtual void AfterDefaultMouse(UINT flags, POINT point);

 private:
  CVOKDlgCtrlList* m_owner;
  CVOKDlgCtrlHotTrack m_hotTrack;
};

// The display action of a list control: fills the rows from a block.
class CZAVOKWindowDisplayList : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKWindowDisplayList)

 public:
  static constexpr DWORD kClassID = 11000002;
  CZAVOKWindowDisplayList() : CVOKAction(kClassID) {}

  CVOKDlgCtrlList* GetList() const { return m_list; }
  void SetList(CVOKDlgCtrlList* list) { m_list = list; }
  // Whether the list had check boxes when the rows were last filled.
  BOOL HadCheckboxes() const { return m_checkboxes ? TRUE : FALSE; }

  // Fills the list's rows from the block; FALSE without a list, item or
  // dialog window (16000115).
  BOOL Execute(CVOKObject* object) override;
  // Adds a row for each record of the associated-objects list, in list
  // order (a record the control gives no row, one without display text,
  // does not end it), and after each row checks the list's stop request and
  // the thread's stop check (which waits out a pause). FALSE, with nothing recorded, without a list or control,
  // at a null record or when the run must stop; the rows added stay.
  BOOL ListAssociated(CVOKInfoBlocksAssociated* list);

 private:
  CVOKDlgCtrlList* m_list = nullptr;
  bool m_checkboxes = false;
};

class CVOKDlgCtrlList : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlList)

 public:
  CVOKDlgCtrlList();
  ~CVOKDlgCtrlList() override;

  // --- Operations of the control base ---------------------------------------------
  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  // The checked rows' objects with check boxes, else the selected rows'.
  BOOL GetSelectedObjects(CVOKArrayPtr& out) override;
  BOOL GetHighlightedObjects(CVOKArrayPtr& out) override;
  BOOL GetAllObjects(CVOKArrayPtr& out) override;
  // Deletes the row of each object; the array's count.
  BOOL RemoveObjects(CVOKArrayPtr& objects) override;
  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  BOOL CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;
  void AdjustHorizontal(RECT& rect, HWND control, HWND dialog, INT widthChange) override;
  // Stops the display action and fills the rows again from the source.
  BOOL ResetContent() override;
  // A "Type" 1000 list adds a row for an object the process reports.
  void ShowObject(CVOKObject* object, CVOKObject* second) override;
  void DestroyChildWindows() override;
  BOOL OnListButtonDown(UINT flags, INT x, INT y) override;
  void OnListButtonUp(UINT flags, INT x, INT y) override;
  // The dialog's set-value message: a value holding 1 resyncs the rows, 2
  // deletes them all, anything else (or none) fills them again.
  BOOL SetValue(CVOKObject* value) override;
  void PreselectObjects(CVOKArrayPtr& objects) override;

  // --- Row operations of the buttons ------------------------------------------------
  BOOL AddRows(CVOKArrayPtr& objects) override;
  BOOL InsertRow(CVOKObject* object, const CString& text, INT position) override;
  BOOL UpdateObjectRow(CVOKObject* object) override;
  // Shows every row's object again.
  BOOL UpdateRows() override;
  BOOL MoveSelectedUp() override;
  BOOL MoveSelectedDown() override;
  BOOL SelectAll() override;
  BOOL SelectNone() override;
  // SetRowData again for the row of every object of the array.
  BOOL UpdateRows(CVOKArrayPtr& objects);
  // Moves the highlighted sub-blocks one place in the source block ("Type"
  // 0 and 4 only).
  BOOL MoveSelectedSubBlocks(BOOL up);

  // --- Notifications of the dialog ----------------------------------------------------
  // A row gained the selection: the choice is transferred.
  virtual BOOL OnRowSelected(const NMLISTVIEW* notification);
  // A row lost the selection: the kept selection's row is selected again,
  // else the choice is transferred. FALSE when either argument is missing.
  virtual BOOL OnRowReselected(const NMLISTVIEW* notification, LRESULT* result);
  // TRUE (the change is refused) while a kept selection exists.
  virtual BOOL IsChangeBlocked(const NMLISTVIEW* notification);
  // Column-header clicks sort nothing.
  virtual void OnColumnClick(const NMLISTVIEW* notification);
  virtual void RefreshDialog();
  // A row was activated (double-clicked): its object is shown in its own
  // window (DisplayObject) and the list is redrawn when that succeeded.
  // FALSE for a process list, a row without object or a failed display.
  virtual BOOL OnItemActivate(const NMITEMACTIVATE* notification);
  // The row the control itself is changing (-1: none); the dialog ignores
  // the selection notifications of that row.
  INT GetRowBeingChanged() const { return m_rowBeingChanged.GetValue(); }

  // --- Rows -------------------------------------------------------------------------------
  // A row for the object with its display text; -1 when it gets none.
  INT AddObjectRow(CVOKObject* object);
  // Inserts a row (index -1: at the end) with the text and image (-1: none)
  // for the object; the row index, -1 when it gets none.
  INT InsertRow(INT index, const CString& text, INT image, CVOKObject* object);
  using CVOKDlgCtrl::InsertRow;
  // The row's object, image, column texts and initial choice.
  void SetRowData(INT row, CVOKObject* object);
  // The first row of the object (alive); -1 when none. A row made for an
  // object that is gone is not the row of a newer object at its address.
  INT FindRow(const CVOKObject* object) const;
  CVOKObject* GetRowObject(INT row) const;
  INT GetRowCount() const;
  void SelectRow(INT row, BOOL on);
  INT SelectObject(CVOKObject* object, BOOL on);
  // Sets the check box of the object's row and transfers the choice.
  INT CheckObject(CVOKObject* object, BOOL on);
  BOOL IsRowChecked(INT row) const;
  BOOL IsRowSelected(INT row) const;
  void DeleteAllRows();
  // Deletes the rows made for an object that is gone when this object (alive)
  // now has its address.
  void DeleteStaleRows(const CVOKObject* object);
  // Deletes the rows of objects the source no longer holds and appends rows
  // for new ones; rows that stay keep position, check and selection.
  BOOL Resync();
  // Sorts the rows by the column with that run-time index.
  BOOL SortByColumn(INT columnIndex);
  INT CompareRows(CVOKObject* first, CVOKObject* second);
  BOOL CreateColumns();
  void SizeColumns();
  // Fills the rows from the block (the display action's work).
  BOOL DisplayRows(CVOKInfoBlock* block, CVOKAction* action);

  CZZVOKWindowList* GetListItem() const { return m_listItem.GetTyped(); }
  CVOKDlgCtrlListWnd& GetListWnd() { return m_listWnd; }
  CZAVOKWindowDisplayList& GetDisplayAction() { return m_displayAction; }
  BOOL HasCheckboxes() const;
  // The source block's sub-blocks are exclusive alternatives (its
  // single-choice flag): one selection, no check boxes.
  BOOL IsSingleChoice() const;
  CVOKObject* GetKeptSelection() const { return m_keptSelection.GetTyped(); }
  // The copy of the source process a "Type" 1000 list runs; null when none.
  CVOKInfoBlock* GetProcessCopy() const { return m_processCopy.GetPtr(); }

 private:
  // The columns of the item, in order.
  void CollectColumns(std::vector<CVOKWindowColumn*>& columns) const;
  // The texts of all rows and columns with "$$" removed and line breaks as
  // blanks.
  static CString CleanText(const CString& text);
  BOOL MoveSelected(BOOL up);
  // Visits the sub-blocks of the block (and deeper with multiple levels).
  BOOL DisplaySubBlocks(CVOKInfoBlock* block, CVOKAction* action);
  // Stops the process copy and waits for its end, then deletes it.
  void StopProcessCopy();

  CVOKDlgCtrlListWnd m_listWnd;
  CZAVOKWindowDisplayList m_displayAction;
  CVOKPtrTyped<CZZVOKWindowList> m_listItem;
  CVOKPtrObject m_keptSelection;
  mINT m_rowBeingChanged{-1};
  CVOKArrayPtrObject m_checkedSnapshot;
  CVOKPtrTyped<CVOKWindowColumn> m_sortColumn;
  mINT m_sortColumnIndex;
  CVOKPtrAutoDeleteObjectInfoBlock m_processCopy;
  // The objects the rows were made for, by address.
  CVOKKeptObjects m_rowObjects;
};
