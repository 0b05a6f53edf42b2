// The window object of a selection control: it stands in front of the
// control's window (the window's procedure is replaced while it is
// attached), sees its messages first and hands the rest to the control's
// own processing.
#pragma once

#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"

class CVOKDlgCtrlWindow {
 public:
  CVOKDlgCtrlWindow() = default;
  virtual ~CVOKDlgCtrlWindow();
  CVOKDlgCtrlWindow(const CVOKDlgCtrlWindow&) = delete;
  CVOKDlgCtrlWindow& operator=(const CVOKDlgCtrlWindow&) = delete;

  // Stands in front of the window (null detaches); FALSE when the window is
  // missing or another window object stands in front of it already.
  BOOL Attach(HWND window);
  void Detach();
  HWND GetHwnd() const { return m_hwnd; }
  // Sends a message to the window (0 without one).
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The window's own processing of the message.
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // A message for the window: TRUE with its result when handled here,
  // FALSE for the window's own processing.
  virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  WNDPROC m_previous = nullptr;
};
