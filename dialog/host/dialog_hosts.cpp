// The dialog hosts as the window base calls them: making the host that shows a
// window, its modal run, and what a host shows, its top-level host and its
// window handle.
#include "dialog/host/dialog_hosts.h"

#include "dialog/host/dlg_guide.h"
#include "dialog/host/dlg_tab.h"
#include "dialog/window/window_block.h"
#include "dialog/wizard/guide.h"

CVOKObject* VOKCreateDialogHost(CVOKWindow* window, CVOKObject* parent, BOOL captionWithProduct) {
  if (window == nullptr) return nullptr;
  CVOKDlgWnd* host = nullptr;
  if (window->IsKindOf(RUNTIME_CLASS(CVOKWindowGuide))) {
    host = new CVOKDlgGuide(parent);
  } else if (window->IsKindOf(RUNTIME_CLASS(CVOKWindowTabbed))) {
    host = new CVOKDlgTab(window->GetTitleTextID(), parent);
  } else {
    host = new CVOKDlg(window, parent);
  }
  host->SetShownWindow(window);
  host->SetCaptionWithProduct(captionWithProduct);
  return host;
}

INT_PTR VOKRunDialogHost(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->DoModal() : -1;
}

CVOKWindow* VOKDialogHostShownWindow(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->GetShownWindow() : nullptr;
}

CVOKObject* VOKDialogHostTopLevel(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->GetTopLevelDialog() : nullptr;
}

HWND VOKDialogHostWindow(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->GetSafeHwnd() : nullptr;
}
