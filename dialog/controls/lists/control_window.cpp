// The window object of a selection control: it stands in front of the control's
// window (the window's procedure is replaced while it is attached), sees its
// messages first and hands the rest to the control's own processing. The
// window's previous procedure is put back when the object detaches, and the
// object detaches when it is destroyed.
#include "dialog/controls/lists/control_window.h"

#include <mutex>
#include <unordered_map>

#include "core/lock.h"

namespace {

struct AttachedWindows {
  // Guards the map. A leaf.
  CVOKLock mutex{kVOKLockLeaf, "AttachedWindows::mutex"};
  std::unordered_map<HWND, CVOKDlgCtrlWindow*> byHandle VOK_GUARDED_BY(mutex);
};

AttachedWindows& Attached() {
  static AttachedWindows attached;
  return attached;
}

CVOKDlgCtrlWindow* FindAttached(HWND window) {
  AttachedWindows& attached = Attached();
  const CVOKLockGuard lock(attached.mutex);
  auto it = attached.byHandle.find(window);
  return it != attached.byHandle.end() ? it->second : nullptr;
}

}  // namespace

CVOKDlgCtrlWindow::~CVOKDlgCtrlWindow() { Detach(); }

BOOL CVOKDlgCtrlWindow::Attach(HWND window) {
  if (window == m_hwnd) return window != nullptr ? TRUE : FALSE;
  Detach();
  if (window == nullptr || !IsWindow(window)) return FALSE;
  {
    AttachedWindows& attached = Attached();
    const CVOKLockGuard lock(attached.mutex);
    if (!attached.byHandle.emplace(window, this).second) return FALSE;
  }
  m_hwnd = window;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CVOKDlgCtrlWindow::Procedure)));
  return TRUE;
}

void CVOKDlgCtrlWindow::Detach() {
  if (m_hwnd == nullptr) return;
  HWND window = m_hwnd;
  m_hwnd = nullptr;
  if (IsWindow(window) && m_previous != nullptr) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
  }
  m_previous = nullptr;
  AttachedWindows& attached = Attached();
  const CVOKLockGuard lock(attached.mutex);
  attached.byHandle.erase(window);
}

LRESULT CVOKDlgCtrlWindow::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return m_hwnd != nullptr ? SendMessageW(m_hwnd, message, wParam, lParam) : 0;
}

LRESULT CVOKDlgCtrlWindow::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_previous != nullptr ? CallWindowProcW(m_previous, m_hwnd, message, wParam, lParam) : 0;
}

BOOL CVOKDlgCtrlWindow::OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT& /*result*/) {
  return FALSE;
}

LRESULT CVOKDlgCtrlWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CVOKDlgCtrlWindow* object = FindAttached(window);
  if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    // The window goes: its own processing runs, then the object lets go.
    WNDPROC previous = object->m_previous;
    object->Detach();
    return previous != nullptr ? CallWindowProcW(previous, window, message, wParam, lParam) : 0;
  }
  LRESULT result = 0;
  if (object->OnMessage(message, wParam, lParam, result)) return result;
  return object->Default(message, wParam, lParam);
}
