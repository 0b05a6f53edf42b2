// Runs work on the thread of the windows: the thread that made the pump owns a
// hidden window, and work handed to the pump from any thread runs in that
// window's procedure, so it runs inside whatever message loop the thread is
// in (its main loop, or the modal loop of a dialog it shows). Each piece of
// work is one posted message, so work that opens a dialog does not hold up
// the work after it: that runs inside the dialog's loop.
#pragma once

#include <functional>
#include <memory>

#include "platform/win32/types.h"

namespace browser {

class UiPump {
 public:
  // Makes the hidden window on the calling thread.
  UiPump();
  // Destroys the window (on its own thread); work not yet run never runs.
  ~UiPump();
  UiPump(const UiPump&) = delete;
  UiPump& operator=(const UiPump&) = delete;

  // Hands the work to the pump's thread and returns at once; false when the
  // pump's window is gone.
  bool Post(std::function<void()> work);
  // Hands the work over and waits until it has run, at most wait_ms on the
  // clock. True when it ran in time; false when it had not (it may still run
  // later: what it uses must outlive the wait) or could not be handed over.
  // On the pump's own thread the work runs at once.
  bool Run(std::function<void()> work, DWORD wait_ms);

  HWND Window() const { return m_window; }

  struct Queue;

 private:
  std::shared_ptr<Queue> m_queue;
  HWND m_window = nullptr;
  DWORD m_thread = 0;
};

}  // namespace browser
