// Window objects that take over the painting of a dialog's static control: the
// host subclasses the control window to the object when the controls are
// loaded, and the object paints on WM_PAINT while every other message goes to
// the window's own procedure. The binding ends when the window is destroyed,
// the object is unbound or the object is deleted, whichever comes first.
#include "dialog/host/static_wnd.h"

#include <map>
#include <mutex>

#include "core/lock.h"

constinit CVOKLock g_staticWndBoundLock{kVOKLockTable, "g_staticWndBoundLock"};

IMPLEMENT_DYNAMIC(CVOKDlgStaticWnd, CVOKObject)

namespace {

// The window objects by the window they are bound to.
std::map<HWND, CVOKDlgStaticWnd*>& Bound() {
  static std::map<HWND, CVOKDlgStaticWnd*> bound;
  return bound;
}

}  // namespace

CVOKDlgStaticWnd::~CVOKDlgStaticWnd() { UnsubclassWindow(); }

BOOL CVOKDlgStaticWnd::SubclassWindow(HWND window) {
  if (window == nullptr || !IsWindow(window)) return FALSE;
  if (window == m_hWnd) return TRUE;
  UnsubclassWindow();
  {
    const CVOKLockGuard guard(g_staticWndBoundLock);
    if (Bound().count(window) != 0) return FALSE;
    Bound()[window] = this;
  }
  m_hWnd = window;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CVOKDlgStaticWnd::WindowProc)));
  return TRUE;
}

void CVOKDlgStaticWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return;
  {
    const CVOKLockGuard guard(g_staticWndBoundLock);
    Bound().erase(m_hWnd);
  }
  if (IsWindow(m_hWnd) &&
      GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CVOKDlgStaticWnd::WindowProc)) {
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
  }
  m_hWnd = nullptr;
  m_previous = nullptr;
}

LRESULT CVOKDlgStaticWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CVOKDlgStaticWnd* object = nullptr;
  {
    const CVOKLockGuard guard(g_staticWndBoundLock);
    const auto found = Bound().find(window);
    if (found != Bound().end()) object = found->second;
  }
  if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  const WNDPROC previous = object->m_previous;
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    object->DrawItem(dc);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_DESTROY) object->UnsubclassWindow();
  return previous != nullptr ? CallWindowProcW(previous, window, message, wParam, lParam)
                             : DefWindowProcW(window, message, wParam, lParam);
}
