// Window objects that take over the painting of a dialog's static control:
// a window item carries one (CZZVOKWindowItem::GetWindowObject), and the
// host subclasses the control window to it when the dialog's controls are
// loaded. The object then paints the window on WM_PAINT; every other
// message goes to the window's own procedure. The binding ends when the
// window is destroyed, the object is unbound or the object is deleted.
#pragma once

#include <mutex>

#include "core/lock.h"
#include "core/object.h"
#include "platform/ui/gdi.h"
#include "platform/ui/window.h"

// Guards the table of the window objects by the window they are bound to.
// A leaf: held only while the table is read or changed, never while a window
// procedure runs.
extern constinit CVOKLock g_staticWndBoundLock;

class CVOKDlgStaticWnd : public CVOKObject {
  DECLARE_DYNAMIC(CVOKDlgStaticWnd)

 public:
  CVOKDlgStaticWnd() = default;
  ~CVOKDlgStaticWnd() override;
  CVOKDlgStaticWnd(const CVOKDlgStaticWnd&) = delete;
  CVOKDlgStaticWnd& operator=(const CVOKDlgStaticWnd&) = delete;

  // Binds the object to the window (a window bound to another object is
  // refused); binding the bound window again changes nothing.
  BOOL SubclassWindow(HWND window);
  // Gives the window its own procedure back.
  void UnsubclassWindow();
  HWND GetSafeHwnd() const { return m_hWnd; }

  // Paints the bound window's client area on its device context.
  virtual void DrawItem(HDC dc) = 0;

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  WNDPROC m_previous = nullptr;
};
