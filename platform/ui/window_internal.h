// The window records behind the handles, shared by the files of the window
// system (windows, drawing, dialogs).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/window.h"
#include "platform/win32/ascii.h"

namespace platform {

struct Queue;

// A message sent to another thread's window. Its state is guarded by the
// sender's queue mutex, which the sender waits on.
struct SentMessage {
  enum class State { kQueued, kStarted, kDone, kAbandoned };
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  std::shared_ptr<Queue> reply_to;
  State state = State::kQueued;
  LRESULT result = 0;
};

// The message queue of one thread.
struct Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool alive = true;
  bool waiting = false;  // the owner waits in GetMessageW with nothing to take
  bool quit = false;
  int quit_code = 0;
  DWORD thread_id = 0;
  // Touched only by the owning thread.
  HWND focus = nullptr;
  HWND active = nullptr;
  std::vector<HWND> modal;
};

// What a dialog window keeps beside its window record.
struct DialogData {
  DLGPROC proc = nullptr;
  std::atomic<LONG_PTR> msg_result{0};
  std::atomic<LONG_PTR> user{0};
  std::atomic<bool> modal{false};
  std::atomic<bool> ended{false};
  std::atomic<INT_PTR> result{0};
  std::atomic<int> default_id{0};
  HFONT font = nullptr;
};

struct Window {
  std::atomic<WNDPROC> proc;
  std::shared_ptr<Queue> owner;
  DWORD owner_id = 0;
  std::atomic<LONG_PTR> user_data{0};
  int control_id = 0;
  std::u16string class_name;
  HINSTANCE instance = nullptr;
  std::unique_ptr<DialogData> dialog;

  // The tree; guarded by the table mutex.
  HWND parent = nullptr;        // the parent of a child window
  HWND owner_window = nullptr;  // the owner of a top-level window
  std::vector<HWND> children;   // in creation order

  // The state; guarded by mutex.
  std::mutex mutex;
  std::u16string text;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect{};  // in the parent's client area (top-level: the screen)
  HFONT font = nullptr;
  HICON small_icon = nullptr;  // WM_SETICON; the window does not own them
  HICON big_icon = nullptr;
  std::vector<DrawCall> drawing;
  bool invalid = false;
};

// The window of a handle; null when there is none.
std::shared_ptr<Window> FindWindowRecord(HWND hwnd);

// The window table. Never destroyed: threads may end (and drop their
// windows) while the process exits.
struct WindowTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::shared_ptr<Window>> windows;
  std::vector<HWND> top_level;  // in creation order
  UINT_PTR next = 0x10010;
};

WindowTable& Table();

// Takes a window out of its parent's children (or the top-level windows);
// the caller holds the table mutex.
void RemoveFromTree(WindowTable& table, HWND hwnd, const Window& window);

// Sends a message and drops the answer; a window gone or its owner stuck
// past kSendMessageWaitMs is passed over.
void SendIfAlive(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The window of a handle; a handle of no window records
// ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> WindowOrFail(HWND hWnd);
// The calling thread's queue (made on first use).
const std::shared_ptr<Queue>& CurrentQueue();

// Creates a window record of the calling thread and sends WM_CREATE.
// With child set, parent is the parent and id the control ID; otherwise
// parent is the owner.
HWND CreateWindowRecord(WNDPROC proc, LONG_PTR user_data, HWND parent, bool child, int control_id,
                        std::u16string_view class_name, std::u16string_view text, DWORD style, DWORD ex_style,
                        const RECT& rect, HINSTANCE instance, LPVOID param, std::unique_ptr<DialogData> dialog);

// The window procedure of a registered class; null when there is none.
WNDPROC FindClassProc(std::u16string_view class_name);

// The children of a window in creation order (a copy).
std::vector<HWND> ChildrenOf(HWND hwnd);

// The procedure of dialog windows.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace platform
