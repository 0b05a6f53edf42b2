// Push buttons, check boxes, frames and radio buttons of a dialog. A push
// button's item "Type" says what a press does (work on the objects of a
// list control, run a process command, open a file, export a list, hand
// the press to the window); check boxes and radio buttons show and write
// back a Boolean or numeric value; frames only take part in layout and
// enabling.
#pragma once

#include "core/strings/array_string.h"
#include "dialog/controls/dlg_ctrl.h"

class CZZVOKInfoBlockDisplaySettings;
class CZZVOKWindowButton;

// The press kinds of a button item's "Type".
enum VOKButtonType : DWORD {
  kVOKButtonModify = 1000,
  kVOKButtonAdd = 1001,
  kVOKButtonOpen = 1002,
  kVOKButtonDelete = 1003,
  kVOKButtonCopy = 1004,
  kVOKButtonMoveUp = 1005,
  kVOKButtonMoveDown = 1006,
  kVOKButtonEditSource = 1007,
  kVOKButtonTransferSelected = 1011,
  kVOKButtonStop = 1012,
  kVOKButtonPause = 1013,
  kVOKButtonContinue = 1014,
  kVOKButtonTransferAll = 1015,
  kVOKButtonModifyMultiple = 1016,
  kVOKButtonRunData = 1017,
  kVOKButtonOpenHtml = 1019,
  kVOKButtonSendMail = 1020,
  kVOKButtonSelectAll = 1021,
  kVOKButtonSelectNone = 1022,
  kVOKButtonCustom = 1023,
  kVOKButtonDeleteConfirmed = 1024,
  kVOKButtonExport = 1025,
  kVOKButtonModifyDirect = 1026,
};

class CVOKDlgCtrlButton : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlButton)

 public:
  CVOKDlgCtrlButton() = default;

  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  // Process buttons follow the process's state; the others the base rule.
  BOOL IsEnabledByConditions(CVOKDlgCtrlHost* dialog) override;

  // A press: validation by the window, the operation of the Type, the
  // list's refresh, the change rules and the window's notice.
  virtual BOOL OnPress(CVOKDlgCtrlHost* dialog);
  virtual BOOL ModifyObject(CVOKDlgCtrlHost* dialog, BOOL modifyDirect);
  virtual BOOL ModifyHighlighted(CVOKDlgCtrl* list);
  virtual BOOL RunData(CVOKDlgCtrlHost* dialog);
  virtual BOOL AddObject(CVOKDlgCtrlHost* dialog);
  virtual BOOL OpenHighlighted(CVOKDlgCtrlHost* dialog);
  virtual BOOL DeleteSelected(CVOKDlgCtrlHost* dialog);
  virtual BOOL DeleteSelectedConfirmed(CVOKDlgCtrlHost* dialog);
  virtual BOOL CopyHighlighted(CVOKDlgCtrlHost* dialog);
  virtual BOOL MoveUp(CVOKDlgCtrlHost* dialog);
  virtual BOOL MoveDown(CVOKDlgCtrlHost* dialog);
  virtual BOOL EditSourceWithSettings(CVOKDlgCtrlHost* dialog);
  virtual BOOL ReservedPress1(CVOKDlgCtrlHost* dialog);
  virtual BOOL ReservedPress2(CVOKDlgCtrlHost* dialog);
  virtual BOOL ReservedPress3(CVOKDlgCtrlHost* dialog);
  virtual BOOL TransferSelected(CVOKDlgCtrlHost* dialog);
  virtual BOOL TransferAll(CVOKDlgCtrlHost* dialog);
  virtual BOOL OpenHtmlFile(CVOKDlgCtrlHost* dialog);
  virtual BOOL SendPreparedMail(CVOKDlgCtrlHost* dialog);
  virtual BOOL SelectAllRows(CVOKDlgCtrlHost* dialog);
  virtual BOOL SelectNoRows(CVOKDlgCtrlHost* dialog);
  virtual BOOL ExportList(CVOKDlgCtrlHost* dialog);
  virtual BOOL RunCustom(CVOKDlgCtrlHost* dialog);
  virtual BOOL StopProcess(CVOKDlgCtrlHost* dialog);
  virtual BOOL PauseProcess(CVOKDlgCtrlHost* dialog);
  virtual BOOL ContinueProcess(CVOKDlgCtrlHost* dialog);

  // The lines an export writes of a list box or list control: entry texts
  // (owner-drawn list boxes: their objects' display texts), rows of cells
  // joined by "," (a cell holding "," in double quotation marks) for a list
  // with column headers, else its objects' display texts. FALSE for any
  // other control.
  static BOOL CollectExportLines(CVOKDlgCtrl* control, CVOKArrayString& lines);

  // The typed button item; null when the item is of another kind.
  CZZVOKWindowButton* GetButtonItem() const { return m_buttonItem; }

 protected:
  // The button item's display settings with the dialog as parent.
  void PrepareSettings(CZZVOKInfoBlockDisplaySettings& settings, CVOKDlgCtrlHost* dialog);
  // The control named by "IDList"; null when absent.
  CVOKDlgCtrl* GetListTarget(CVOKDlgCtrlHost* dialog) const;
  // The shared part of the two transfers: the objects move from the
  // source list control to the destination.
  BOOL TransferObjects(CVOKDlgCtrlHost* dialog, BOOL all);

 private:
  CZZVOKWindowButton* m_buttonItem = nullptr;
};

// A check box: a Boolean, or a number that records the item's
// SelectionIndex when checked.
class CVOKDlgCtrlCheckBox : public CVOKDlgCtrlButton {
  DECLARE_DYNCREATE(CVOKDlgCtrlCheckBox)

 public:
  CVOKDlgCtrlCheckBox();

  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;
};

// A group box.
class CVOKDlgCtrlFrame : public CVOKDlgCtrlButton {
  DECLARE_DYNCREATE(CVOKDlgCtrlFrame)

 public:
  CVOKDlgCtrlFrame() = default;

  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
};

// A radio button: the group's shared source value records which one is on
// (the item's SelectionIndex of the button that is).
class CVOKDlgCtrlRadio : public CVOKDlgCtrlButton {
  DECLARE_DYNCREATE(CVOKDlgCtrlRadio)

 public:
  CVOKDlgCtrlRadio();

  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  BOOL CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;
  BOOL IsEnabledByConditions(CVOKDlgCtrlHost* dialog) override;
  // The change rules with -1; TRUE.
  BOOL OnPress(CVOKDlgCtrlHost* dialog) override;
  // When checked, the source value takes the item's SelectionIndex.
  virtual void SetOn(BOOL checked);
};
