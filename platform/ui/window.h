// Headless windows and their messages: a window is a handle, a window
// procedure and the thread that created it (its owner). Messages to a window
// of another thread go through the owner's queue; the owner takes them with
// GetMessageW or PeekMessageW. When a thread ends, each window it still owns
// receives WM_DESTROY on that thread and goes. Nothing is ever shown.
#pragma once

#include <string_view>

#include "platform/win32/types.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int GWLP_USERDATA = -21;

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

namespace platform {

// Creates a window owned by the calling thread, with proc as its window
// procedure (it receives WM_CREATE before this returns). Null with the last
// error set when proc is null (ERROR_INVALID_PARAMETER) or when the procedure
// answers -1 to WM_CREATE.
HWND CreateHeadlessWindow(WNDPROC proc, LONG_PTR user_data = 0);

// Creates a child window (a control) of parent with the control ID and the
// window class name, owned by the calling thread. Null with
// ERROR_INVALID_WINDOW_HANDLE for a missing parent, otherwise as
// CreateHeadlessWindow. Destroying the parent destroys its children first.
HWND CreateHeadlessChildWindow(HWND parent, int control_id, WNDPROC proc, std::u16string_view class_name,
                               LONG_PTR user_data = 0);

// How long (on the clock seam) a send to another thread's window waits for
// the owner before it answers 0 with ERROR_TIMEOUT.
constexpr DWORD kSendMessageWaitMs = 30000;

// Number of existing windows.
std::size_t WindowCount();

}  // namespace platform

// Sends WM_DESTROY to the window and removes it with its queued messages.
// Only the owner may destroy a window (ERROR_ACCESS_DENIED otherwise).
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);

// The parent of a child window; null for a top-level or unknown window.
HWND GetParent(HWND hWnd);
// The control ID of a child window; 0 for a top-level or unknown window.
int GetDlgCtrlID(HWND hWnd);
// The child of hDlg with the control ID (the oldest when several share it);
// null with ERROR_CONTROL_ID_NOT_FOUND when there is none.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
// Copies the window's class name (cut to nMaxCount - 1 characters, always
// terminated) and answers its length; 0 for an unknown window.
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

// The ID of the thread that owns the window (0 for no window); the process ID
// goes to *lpdwProcessId when that is not null.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// Queues the message for the window's owner and returns at once. A null
// window does nothing and answers FALSE; an unknown window, or one whose
// owner has ended, answers FALSE with ERROR_INVALID_WINDOW_HANDLE.
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Calls the window procedure and answers its result. For a window of the
// calling thread the procedure runs directly; for a window of another thread
// the message is queued for the owner and the sender waits until the owner
// has processed it, meanwhile processing messages sent to its own windows.
// The wait ends with 0 when the owner ends first, and with 0 and
// ERROR_TIMEOUT after platform::kSendMessageWaitMs. A null or unknown window
// answers 0.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Takes the next posted message of the calling thread's queue for hWnd (null:
// any window) within [wMsgFilterMin, wMsgFilterMax] (0, 0: any message),
// processing sent messages while it waits. FALSE for WM_QUIT, TRUE otherwise.
BOOL GetMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);

// As GetMessageW without waiting: TRUE when a message was found (and taken,
// with PM_REMOVE), FALSE when there is none.
BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);

// Calls the procedure of the message's window; 0 when the window is gone.
LRESULT DispatchMessageW(const MSG* lpMsg);

// There are no keyboard messages to translate: always FALSE.
BOOL TranslateMessage(const MSG* lpMsg);

// Posts WM_QUIT with nExitCode to the calling thread's queue.
void PostQuitMessage(int nExitCode);
