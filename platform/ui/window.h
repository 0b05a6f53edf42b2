// Headless windows and their messages: a window is a handle, a window
// procedure and the thread that created it (its owner), with a class name,
// a text, styles, a rectangle, a control ID and a place in a parent/child
// tree. Messages to a window of another thread go through the owner's queue;
// the owner takes them with GetMessageW or PeekMessageW. When a thread ends,
// each window it still owns receives WM_DESTROY on that thread and goes.
// Nothing is ever shown: "visible" and "enabled" are recorded states, and
// rectangles are pixels of an imagined 96-dpi screen.
#pragma once

#include <string_view>

#include "platform/ui/messages.h"
#include "platform/ui/ui_types.h"
#include "platform/win32/process.h"  // SW_HIDE
#include "platform/win32/types.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GWLP_ID = -12;
// Dialog windows only: the result of the last handled message, the dialog
// procedure and a value of the dialog's own.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;

// ShowWindow commands.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags and insert-after values.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
// GetAncestor relations.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_FRAME = 0x0400;

// The class names of the standard controls, and the ordinals (atoms) by
// which a dialog template names them.
inline constexpr char16_t kButtonClassName[] = u"Button";
inline constexpr char16_t kEditClassName[] = u"Edit";
inline constexpr char16_t kStaticClassName[] = u"Static";
inline constexpr char16_t kScrollBarClassName[] = u"ScrollBar";
inline constexpr char16_t kComboBoxClassName[] = u"ComboBox";
// The class of dialog windows.
inline constexpr char16_t kDialogClassName[] = u"#32770";
constexpr WORD kButtonClassAtom = 0x0080;
constexpr WORD kEditClassAtom = 0x0081;
constexpr WORD kStaticClassAtom = 0x0082;
constexpr WORD kListBoxClassAtom = 0x0083;
constexpr WORD kScrollBarClassAtom = 0x0084;
constexpr WORD kComboBoxClassAtom = 0x0085;

// Button styles (the low four bits are the kind).
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_USERBUTTON = 0x0008;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_OWNERDRAW = 0x000B;
constexpr DWORD BS_TYPEMASK = 0x000F;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// A window class: its name, procedure and the extra styles of its windows.
// Classes serve the whole process (the instance is recorded, not compared).
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_WINDOW_OF_OTHER_THREAD = 1408;
constexpr DWORD ERROR_NOT_CHILD_WINDOW = 1442;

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

// Processes every message sent to the calling thread's windows and dispatches
// every message posted to its queue, again and again until none is left
// (a posted WM_QUIT stays queued). Answers the number of messages handled.
std::size_t RunUntilIdle();

// Waits until another thread is idle: waiting in GetMessageW (in a message
// loop or a modal loop) with nothing sent or posted to it. FALSE with
// ERROR_TIMEOUT after timeout_ms on the clock seam (which it sleeps on a
// millisecond at a time), with ERROR_INVALID_PARAMETER for the calling
// thread, a thread that has no queue or one that ended.
BOOL WaitForThreadIdle(DWORD thread_id, DWORD timeout_ms);

// Runs a message loop on the calling thread until done() answers true (it is
// asked after every message) or WM_QUIT arrives (it is put back in the queue
// so an outer loop sees it too). Answers FALSE when it ended by WM_QUIT.
// Every posted message goes through filter first (when given) and is not
// dispatched when the filter answers TRUE; dialog loops pass
// IsDialogMessageW of their dialog there.
BOOL RunModalLoop(HWND modal, BOOL (*done)(void* context), void* context,
                  BOOL (*filter)(HWND modal, MSG* msg) = nullptr);

}  // namespace platform

// Creates a window of a registered class (or of a class the process
// registered with RegisterClassExW) owned by the calling thread. With
// WS_CHILD, hWndParent is its parent and hMenu its control ID (a number);
// without, hWndParent is its owner. x, y, nWidth and nHeight are pixels of
// the parent's client area. The procedure receives WM_CREATE with a
// CREATESTRUCTW whose lpCreateParams is lpParam. Null with the last error:
// ERROR_CANNOT_FIND_WND_CLASS for an unknown class,
// ERROR_INVALID_WINDOW_HANDLE for a missing parent, ERROR_CANCELLED when
// WM_CREATE answered -1. A child with WS_VISIBLE is visible when its parent is.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);

// Registers a window class; answers its atom, 0 with ERROR_CLASS_ALREADY_EXISTS
// when the name is taken (names compare ignoring ASCII case) or
// ERROR_INVALID_PARAMETER without a procedure or name.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
// The class's record (FALSE with ERROR_CANNOT_FIND_WND_CLASS when unknown).
BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx);

// The default handling of a message: WM_SETTEXT / WM_GETTEXT /
// WM_GETTEXTLENGTH keep the window text, WM_CLOSE destroys the window,
// WM_GETFONT / WM_SETFONT keep the font, everything else answers 0.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Sends WM_DESTROY to the window and removes it with its queued messages.
// Only the owner may destroy a window (ERROR_ACCESS_DENIED otherwise).
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);

// The parent of a child window, the owner of a top-level one; null for an
// unknown window or one without.
HWND GetParent(HWND hWnd);
// Makes hWndNewParent the parent (null: none) and answers the old one.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
HWND GetAncestor(HWND hwnd, UINT gaFlags);
// TRUE when hWnd is a child (or grandchild ...) of hWndParent.
BOOL IsChild(HWND hWndParent, HWND hWnd);
// The first child, the next or previous sibling (children in creation
// order), or the owner; null when there is none.
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetTopWindow(HWND hWnd);

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Calls lpEnumFunc for every child (children before grandchildren of each
// child, in creation order) until it answers FALSE. The windows are taken
// before the first call, so the callback may create or destroy windows.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
// Every top-level window of the process, of one thread.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
// A top-level window by class name and/or text (null: any; exact text,
// class ignoring case).
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
HWND FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow);

// --- State ----------------------------------------------------------------------
// Records the visible state (WM_SHOWWINDOW is sent when it changes); answers
// whether the window was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// TRUE when the window and all its ancestors have WS_VISIBLE.
BOOL IsWindowVisible(HWND hWnd);
// Sets or clears WS_DISABLED (WM_ENABLE is sent when it changes); answers
// whether the window was disabled before. A disabled window loses the focus.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);

// --- Text -------------------------------------------------------------------------
// Send WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH to the window.
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int GetWindowTextLengthW(HWND hWnd);

// --- Rectangles ---------------------------------------------------------------------
// The window's rectangle in screen coordinates (a top-level window's position
// is its screen position, a child's is added to its parent's client origin).
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// {0, 0, width, height}: windows here have no frame, so the client area is
// the whole window.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
// Moves and sizes the window; WM_WINDOWPOSCHANGING (which may change the
// position and size), WM_WINDOWPOSCHANGED, then WM_MOVE and WM_SIZE when
// they changed. SWP_SHOWWINDOW / SWP_HIDEWINDOW show or hide it.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// Maps points from the client area of hWndFrom (null: the screen) to that of
// hWndTo; answers the move as MAKELONG(dx, dy).
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
// The child of hWndParent (visible or not) under the point of its client
// area; hWndParent itself when none is; null outside.
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
HWND WindowFromPoint(POINT Point);
// Records the request; nothing is painted (the recording DC of gdi.h holds
// what a window draws when asked to).
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void* hrgnUpdate, UINT flags);

// Rectangle helpers.
BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL SetRectEmpty(LPRECT lprc);
BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
BOOL IsRectEmpty(const RECT* lprc);
BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);
BOOL OffsetRect(LPRECT lprc, int dx, int dy);
BOOL InflateRect(LPRECT lprc, int dx, int dy);
BOOL PtInRect(const RECT* lprc, POINT pt);
BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);

// --- Focus and activation ----------------------------------------------
// The focus belongs to one window per thread. SetFocus sends WM_KILLFOCUS to
// the old and WM_SETFOCUS to the new window and answers the old one; a
// disabled window, or one of another thread, does not take the focus (null
// with ERROR_ACCESS_DENIED).
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hWnd);
// The desktop: no window of the tree; its window and client rectangles are
// the screen's (1024 x 768).
HWND GetDesktopWindow();

// --- Cursors (recorded, never shown) ------------------------------------------------
// The system cursors by number; the current cursor of the process.
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const LPCWSTR IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const LPCWSTR IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const LPCWSTR IDC_NO = MAKEINTRESOURCEW(32648);
inline const LPCWSTR IDC_HAND = MAKEINTRESOURCEW(32649);
inline const LPCWSTR IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
// hInstance null: a system cursor (one handle per number); otherwise a cursor
// of the resource module (see resources.h). Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Makes the cursor current and answers the previous one.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

// --- Queue state ---------------------------------------------------------------------
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_ALLINPUT = 0x04FF;
// What waits in the calling thread's queue: the high word the kinds asked
// for (flags) that are queued, the low word the same.
DWORD GetQueueStatus(UINT flags);

// System metrics of the imagined screen (1024 x 768).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
int GetSystemMetrics(int nIndex);

// Sends WM_DESTROY to the window and removes it with its queued messages.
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

// GWLP_USERDATA, GWL_STYLE, GWL_EXSTYLE, GWLP_ID, GWLP_WNDPROC,
// GWLP_HINSTANCE, GWLP_HWNDPARENT and, of dialogs, DWLP_MSGRESULT,
// DWLP_DLGPROC and DWLP_USER; another index answers 0 with
// ERROR_INVALID_PARAMETER (a DWLP_ index of a window that is no dialog too).
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG GetWindowLongW(HWND hWnd, int nIndex);
LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);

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

// The calling thread's state of the virtual key as of the keyboard messages
// it has taken from its queue (GetMessageW, PeekMessageW with PM_REMOVE):
// the high bit set (negative) while the key is down.
SHORT GetKeyState(int nVirtKey);

namespace platform {
// Notes a WM_KEYDOWN or WM_KEYUP the calling thread handles without taking
// it from its queue (a message given straight to the dialog manager), so
// GetKeyState answers as after that message; other messages change nothing.
void NoteKeyMessage(const MSG& msg);
}  // namespace platform

// Posts WM_QUIT with nExitCode to the calling thread's queue.
void PostQuitMessage(int nExitCode);

// Posts a message without a window to the queue of a thread that has one
// (it made a window or took messages); ERROR_INVALID_PARAMETER otherwise.
BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);

// As SendMessageW with a wait of at most uTimeout ms (on the clock seam) for
// the owner to take the message; *lpdwResult gets the answer. 0 with
// ERROR_TIMEOUT when the owner did not take it in time.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            DWORD_PTR* lpdwResult);

// TRUE while the calling thread runs a message sent by another thread.
BOOL InSendMessage();
// Lets the sender of the message being handled go on with lResult as its
// answer (the handler keeps running).
BOOL ReplyMessage(LRESULT lResult);
