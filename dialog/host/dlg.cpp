// The plain dialog: OK, Cancel and Help get their meaning; the controls are
// validated and the window's listed configurations written before the dialog
// closes with OK; control events go to the control objects and to the shown
// window.
#include "dialog/host/dlg.h"

#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/edit_ctrl.h"
#include "dialog/controls/lists/combo.h"
#include "dialog/host/dlg_template.h"
#include "dialog/host/host_internal.h"
#include "dialog/window/window_block.h"
#include "infoblock/block/block_display.h"

// Routes control events by control ID: a handler looks up the control object, lets it react, then
// refreshes the dialog and informs the shown window or the parent host where that applies. OK
// passes through CanOK to ValidateAndWrite, and only a TRUE there lets the dialog end. The same
// class serves as a stand-alone dialog and, through CreateAsPage, as a child page whose buttons
// are reported to its parent host.
IMPLEMENT_DYNCREATE(CVOKDlg, CVOKDlgWnd)

void CVOKDlg::ClosePageOf(CVOKDlg*& page) {
  // The window handle is tested after OnClose, so a page whose window was never created is still
  // deleted.
  if (page == nullptr) return;
  CVOKDlg* closing = page;
  page = nullptr;
  closing->OnClose();
  if (closing->GetSafeHwnd() != nullptr) DestroyWindow(closing->GetSafeHwnd());
  delete closing;
}

void CVOKDlg::OnButtonClicked(UINT controlId) {
  // A child page skips this switch: its OK and Cancel travel on to the parent host, where the
  // guide, for example, treats both as Next.
  if (!IsChildDialog()) {
    switch (controlId) {
      case IDOK:
        if (CanOK()) {
          // Both flags are set before OnClose, so code that runs during closing already finds
          // them.
          SetClosing(TRUE);
          SetEndedWithOK(TRUE);
          OnClose();
          OnOK();
        }
        return;
      case IDCANCEL:
        if (CanCancel()) {
          SetClosing(TRUE);
          OnClose();
          OnCancel();
        }
        return;
      case IDHELP: ShowHelp(); return;
      default: break;
    }
  }
  if (auto* button = DYNAMIC_DOWNCAST(CVOKDlgCtrlButton, FindCtrl(controlId))) {
    if (!button->OnPress(this)) VOKShowErrorsUnlessCancelled(button);
  }
  if (CVOKDlgWnd* parent = GetParentHost()) parent->OnChildButtonClicked(this, controlId);
}

void CVOKDlg::OnEditChange(UINT controlId) {
  auto* edit = DYNAMIC_DOWNCAST(CVOKDlgCtrlEdit, FindCtrl(controlId));
  if (edit == nullptr) return;
  HWND window = GetDlgItem(GetSafeHwnd(), static_cast<int>(controlId));
  CString text;
  if (window != nullptr) {
    const int length = GetWindowTextLengthW(window);
    // The extra element holds the terminator GetWindowTextW writes: a text of 3 characters needs a
    // buffer of 4, cut back to 3 afterwards.
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(window, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(length));
    text = CString(buffer.c_str());
  }
  edit->SetCurrentText(text);
  edit->OnTextChanged(this);
  for (CVOKDlgCtrl* control : GetControls()) control->OnEditChanged(this);
  // The text now is the one the next change is compared with.
  edit->SetCurrentText(edit->GetCurrentText().GetCString());
  RefreshControls();
  NotifyWindowControlChanged(controlId);
}

void CVOKDlg::OnRadioClicked(UINT controlId) {
  auto* radio = DYNAMIC_DOWNCAST(CVOKDlgCtrlRadio, FindCtrl(controlId));
  if (radio == nullptr) return;
  if (CVOKWindow* window = GetShownWindow()) {
    // A refusal by the window ends the click before the radio object has acted on it.
    if (!window->CheckStep(this, radio)) return;
  }
  radio->OnPress(this);
  RefreshControls();
}

void CVOKDlg::OnSelectionChange(UINT controlId) {
  auto* combo = DYNAMIC_DOWNCAST(CVOKDlgCtrlCombo, FindCtrl(controlId));
  if (combo == nullptr) return;
  combo->ApplyChangeRules(this);
  RefreshControls();
  NotifyWindowControlChanged(controlId);
}

void CVOKDlg::OnListSelectionChanged(UINT listId, INT flag) {
  // The controls get the flag inverted (0 arrives as TRUE), while the parent host gets it
  // unchanged and so can invert it once for its own controls.
  for (CVOKDlgCtrl* control : GetControls()) control->OnSelectionChanged(this, listId, flag == 0 ? TRUE : FALSE);
  if (CVOKDlgWnd* parent = GetParentHost()) parent->OnListSelectionChanged(listId, flag);
}

BOOL CVOKDlg::DisplaySubBlock(UINT controlId, CVOKInfoBlock* block) {
  for (CVOKDlgCtrl* control : GetControls()) control->OnObjectChosen(this, controlId);
  RefreshControls();
  CVOKWindow* window = GetShownWindow();
  return window != nullptr ? window->DisplaySubBlock(this, controlId, block) : FALSE;
}

BOOL CVOKDlg::OnIdle() {
  CVOKWindow* window = GetShownWindow();
  return window != nullptr ? window->OnDialogIdle(this) : FALSE;
}

BOOL CVOKDlg::CanCancel() {
  CVOKWindow* window = GetShownWindow();
  return window != nullptr ? window->IsFinished() : TRUE;
}

BOOL CVOKDlg::CanOK() { return ValidateAndWrite(); }

void CVOKDlg::BroadcastToControls(DWORD value) {
  for (CVOKDlgCtrl* control : GetControls()) control->OnObjectDisplayed(value);
}

BOOL CVOKDlg::DisplayInfoBlock(CVOKInfoBlock* block) {
  if (block == nullptr) return FALSE;
  CZZVOKInfoBlockDisplaySettings settings;
  CVOKDlgWnd* topLevel = GetTopLevelDialog();
  settings.SetDlgParent(topLevel != nullptr ? static_cast<CVOKObject*>(topLevel) : this);
  if (!block->Display(&settings)) return FALSE;
  UpdateData(FALSE);
  return TRUE;
}

// Stops at the first control that refuses; the controls before it have already applied their
// changes to the block by then. The window writes its configurations only after every control has
// accepted.
BOOL CVOKDlg::ValidateAndWrite() {
  CVOKWindow* window = GetShownWindow();
  if (window == nullptr) return TRUE;
  for (CVOKDlgCtrl* control : GetControls()) {
    if (!control->ApplyChanges(GetInfoBlock(), this)) {
      VOKShowErrorsUnlessCancelled(control);
      return FALSE;
    }
  }
  if (window->WriteListedConfigsWorking(GetInfoBlock(), this)) return TRUE;
  VOKShowErrorsUnlessCancelled(window);
  return FALSE;
}

BOOL CVOKDlg::CreateAsPage(const CVOKRect& rect) {
  mDLGTEMPLATE copy;
  if (!copy.Load(GetTemplateID())) return FALSE;
  if (!rect.IsEmpty()) copy.SetRect(rect);
  DWORD style = copy.GetStyle();
  if ((style & WS_POPUP) != 0) {
    style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
    style |= WS_CHILD;
    // The height is in dialog units, so a popup 200 units high becomes a page of 170. A template
    // that is already a child keeps its height and its buttons.
    copy.SetHeight(static_cast<short>(copy.GetHeight() - 30));
    if (CVOKWindow* window = GetShownWindow()) {
      window->SetItemVisible(IDOK, FALSE);
      window->SetItemVisible(IDCANCEL, FALSE);
    }
  }
  // The page is created hidden, which lets the caller place it before showing it, as the guide's
  // ShowStep does.
  style &= ~WS_VISIBLE;
  copy.SetStyle(style);
  HWND parent = GetParentHandle();
  // A parent that is a dialog host supplies its own window and takes precedence over the stored
  // parent handle.
  if (auto* parentHost = DYNAMIC_DOWNCAST(CVOKDlgWnd, GetParentObject())) parent = parentHost->GetSafeHwnd();
  return CreateIndirect(copy.GetTemplate(), parent);
}
