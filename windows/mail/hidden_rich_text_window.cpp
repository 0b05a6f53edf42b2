// The hidden window whose dialog holds one rich edit control, in which rich
// text is rendered; it has no items of its own.
//
// This file defines what hidden_rich_text_window.h declares. The dialog
// templates of its windows are in the resource scripts of
// windows/mail/resources/.
#include "windows/mail/hidden_rich_text_window.h"

#include "dialog/controls/edit_ctrl.h"
#include "dialog/host/dialog_hosts.h"
#include "dialog/host/dlg_wnd.h"
#include "platform/win32/clock.h"

IMPLEMENT_DYNCREATE(CZWVOKHiddenRichText, CVOKWindow)

CZWVOKHiddenRichText::CZWVOKHiddenRichText() : CVOKWindow(kClassID, nullptr, kTemplate, 0) {}

BOOL CZWVOKHiddenRichText::OpenAndWait(CVOKInfoBlock* block, CVOKObject* parent) {
  AttachInfoBlock(block);
  if (!CreateModelessDialog(parent)) {
    AttachInfoBlock(nullptr);
    return ErrorPropagate();
  }
  if (WaitForRichEdit()) return TRUE;
  Close();
  return ErrorPropagate();
}

BOOL CZWVOKHiddenRichText::WaitForRichEdit() {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, GetDialogHostHolder().GetPtr());
  if (host == nullptr || host->GetDialogHwnd() == nullptr) return ErrorFail();
  if (DYNAMIC_DOWNCAST(CVOKDlgCtrlRichEdit, host->FindCtrl(kRichEdit)) == nullptr) return ErrorFail();
  for (int check = 0; check < kWaitChecks; ++check) {
    if (GetRichEditWindow() != nullptr) return TRUE;
    Sleep(kWaitPauseMs);
  }
  return ErrorFailNullObject();
}

HWND CZWVOKHiddenRichText::GetRichEditWindow() {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, GetDialogHostHolder().GetPtr());
  HWND dialog = host != nullptr ? host->GetDialogHwnd() : nullptr;
  HWND control = dialog != nullptr ? GetDlgItem(dialog, static_cast<int>(kRichEdit)) : nullptr;
  return control != nullptr && IsWindow(control) ? control : nullptr;
}

void CZWVOKHiddenRichText::Close() {
  AttachInfoBlock(nullptr);
  GetDialogHostHolder().Clear();
}
