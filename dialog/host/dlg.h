// The plain dialog: OK, Cancel and Help get their meaning; the controls are
// validated and the window's listed configurations written before the
// dialog closes with OK; control events go to the control objects and to the
// shown window.
#pragma once

#include "dialog/host/dlg_wnd.h"

class CVOKDlg : public CVOKDlgWnd {
  DECLARE_DYNCREATE(CVOKDlg)

 public:
  CVOKDlg() : CVOKDlgWnd(0, 0, nullptr) {}
  CVOKDlg(UINT templateId, DWORD captionTextId, CVOKObject* parent) : CVOKDlgWnd(templateId, captionTextId, parent) {}
  CVOKDlg(CVOKWindow* window, CVOKObject* parent) : CVOKDlgWnd(window, parent) {}

  void OnButtonClicked(UINT controlId) override;
  void OnEditChange(UINT controlId) override;
  void OnRadioClicked(UINT controlId) override;
  void OnSelectionChange(UINT controlId) override;
  void OnListSelectionChanged(UINT listId, INT flag) override;
  BOOL DisplaySubBlock(UINT controlId, CVOKInfoBlock* block) override;
  BOOL OnIdle() override;
  void OnObjectDisplayed(DWORD controlId) override { BroadcastToControls(controlId); }

  // The shown window is finished; TRUE without a window.
  virtual BOOL CanCancel();
  virtual BOOL CanOK();
  // Opens the shown window's help file beside the dialog.
  virtual void ShowHelp();
  virtual void BroadcastToControls(DWORD value);
  // Displays the block with this dialog's top-level dialog as parent and
  // reloads the controls; FALSE for null or when the display fails.
  virtual BOOL DisplayInfoBlock(CVOKInfoBlock* block);
  // Every control applies its changes, then the window writes its listed
  // configurations; the first failure is shown and gives FALSE.
  virtual BOOL ValidateAndWrite();

  // Creates the dialog modeless from a rewritten copy of its template: the
  // rectangle (when not empty), and a popup template made a child without
  // caption, system menu or sizing frame, 30 units lower, with the shown
  // window's OK and Cancel hidden. FALSE when it could not be made.
  BOOL CreateAsPage(const CVOKRect& rect);

 protected:
  // Closes the page a guide or tabbed dialog shows, destroys its window and
  // deletes it; the holder is emptied first, so a handler that runs meanwhile
  // sees no page. Nothing for none.
  static void ClosePageOf(CVOKDlg*& page);
};
