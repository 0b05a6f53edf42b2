/*
 * Connects the window base to the dialog hosts through functions that trade in plain object
 * pointers, so a caller needs no host class. CreateHost picks the host by the window's class; the
 * functions that take a host cast it back at run time and answer -1 or null for an object of
 * another kind. VOKInstallDialogHostHooks has to run before a window can show a dialog.
 */
#include "dialog/host/host_hooks.h"

#include "dialog/host/dlg_guide.h"
#include "dialog/host/dlg_tab.h"
#include "dialog/seams.h"
#include "dialog/window/window_block.h"
#include "dialog/wizard/guide.h"

namespace {

CVOKObject* CreateHost(CVOKWindow* window, CVOKObject* parent, BOOL captionWithProduct) {
  if (window == nullptr) return nullptr;
  CVOKDlgWnd* host = nullptr;
  // Guide and tabbed windows are picked out first; the plain host takes whatever is left.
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

INT_PTR RunModal(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->DoModal() : -1;
}

CVOKWindow* ShownWindow(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->GetShownWindow() : nullptr;
}

CVOKObject* TopLevelDialog(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->GetTopLevelDialog() : nullptr;
}

HWND WindowOf(CVOKObject* host) {
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, host);
  return dialog != nullptr ? dialog->GetSafeHwnd() : nullptr;
}

}  // namespace

void VOKInstallDialogHostHooks() {
  VOKDialogHostHooks& hooks = DialogHostHooks();
  hooks.createHost = &CreateHost;
  hooks.runModal = &RunModal;
  hooks.shownWindow = &ShownWindow;
  hooks.topLevelDialog = &TopLevelDialog;
  hooks.windowOf = &WindowOf;
  hooks.checkItem = &VOKCheckWindowItem;
}
