// Headless windows and their messages: a window is a handle, a procedure and
// the thread that created it, with a class, a text, styles, a rectangle, a
// control ID and a place in a parent/child tree. Messages to another thread's
// window go through its owner's queue; when a thread ends, each window it still
// owns receives WM_DESTROY on that thread and goes.
#include "platform/ui/window.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/window_internal.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/threads.h"

namespace platform {
namespace {

// Registered window classes.
struct ClassTable {
  // Guards all the fields below.
  std::mutex mutex;
  // Runs parallel to atoms: entry i of both belongs to the same class, so they must be added to
  // and erased from together.
  std::vector<WNDCLASSEXW> classes;
  // Each string has its own allocation, so its characters stay put when the vector grows. Entries
  // are kept when a class is unregistered, so a name pointer handed out by GetClassInfoExW stays
  // valid.
  std::vector<std::unique_ptr<std::u16string>> names;  // keep lpszClassName alive
  ATOM next_atom = 0xC000;
  std::vector<ATOM> atoms;
};

ClassTable& Classes() {
  // Allocated once and never deleted, so the table can still be used while static objects are
  // being destroyed at exit.
  static ClassTable* classes = new ClassTable;
  return *classes;
}

}  // namespace

WindowTable& Table() {
  // Never deleted, for the same reason as the class table: threads may still end and look up
  // windows late in the program's life.
  static WindowTable* table = new WindowTable;
  return *table;
}

// Takes the handle out of its parent's child list, or out of the top-level list. The caller must
// hold table.mutex, and window.parent must still name the old parent, since it decides which list
// is searched. The record itself stays in table.windows.
void RemoveFromTree(WindowTable& table, HWND hwnd, const Window& window) {
  auto drop = [hwnd](std::vector<HWND>& list) { std::erase(list, hwnd); };
  if (window.parent != nullptr) {
    auto parent = table.windows.find(reinterpret_cast<UINT_PTR>(window.parent));
    // The parent may have left the table already; its list went with it and there is nothing to
    // drop.
    if (parent != table.windows.end()) drop(parent->second->children);
  } else {
    drop(table.top_level);
  }
}

// The shared pointer keeps the record alive after the lock is released, even if the window is
// destroyed meanwhile. Holding a record therefore does not prove that the window still exists;
// IsWindow tells that.
std::shared_ptr<Window> FindWindowRecord(HWND hwnd) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
  return found == table.windows.end() ? nullptr : found->second;
}

// Answers a copy, so callers can run window procedures or callbacks without the lock while the
// real list changes. Handles in the copy may be gone by the time they are used. Null stands for
// the top-level windows.
std::vector<HWND> ChildrenOf(HWND hwnd) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  if (hwnd == nullptr) return table.top_level;
  auto found = table.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
  return found == table.windows.end() ? std::vector<HWND>{} : found->second->children;
}

// The procedure is returned by value, and a window stores it at creation, so later changes to the
// class table do not reach existing windows.
WNDPROC FindClassProc(std::u16string_view class_name) {
  ClassTable& classes = Classes();
  std::lock_guard lock(classes.mutex);
  for (const WNDCLASSEXW& wc : classes.classes) {
    if (platform::EqualsNoCaseAscii(wc.lpszClassName, class_name)) return wc.lpfnWndProc;
  }
  return nullptr;
}

// Builds the record, links it into the tree and only then calls the procedure with WM_CREATE, so
// the handler can already use its own handle and create children. The creating thread becomes the
// owner. On failure the answer is null and the last error tells why.
HWND CreateWindowRecord(WNDPROC proc, LONG_PTR user_data, HWND parent, bool child, int control_id,
                        std::u16string_view class_name, std::u16string_view text, DWORD style, DWORD ex_style,
                        const RECT& rect, HINSTANCE instance, LPVOID param, std::unique_ptr<DialogData> dialog) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->proc = proc;
  // DestroyWindow and SetFocus compare this queue with the caller's, which ties the window to the
  // thread that made it.
  window->owner = CurrentQueue();
  window->owner_id = GetCurrentThreadId();
  window->user_data = user_data;
  window->control_id = child ? control_id : 0;
  window->class_name = class_name;
  window->instance = instance;
  window->dialog = std::move(dialog);
  window->text = text;
  window->style = style;
  window->ex_style = ex_style;
  window->rect = rect;
  HWND hwnd;
  {
    WindowTable& table = Table();
    // Held from the parent lookup to the insertion, so the parent cannot leave the table in
    // between.
    std::lock_guard lock(table.mutex);
    std::shared_ptr<Window> parent_window;
    if (parent != nullptr) {
      auto found = table.windows.find(reinterpret_cast<UINT_PTR>(parent));
      if (found == table.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      parent_window = found->second;
    }
    hwnd = reinterpret_cast<HWND>(table.next);
    // The counter is not turned back when WM_CREATE fails below, so the handle of a refused window
    // is not given out again by that path.
    table.next += 4;
    // A child goes into its parent's list. Any other window is top-level, and the parent passed in
    // is recorded as its owner instead, which DestroyWindow uses to take owned windows along.
    if (child && parent_window) {
      window->parent = parent;
      parent_window->children.push_back(hwnd);
    } else {
      window->owner_window = parent;
      table.top_level.push_back(hwnd);
    }
    table.windows.emplace(reinterpret_cast<UINT_PTR>(hwnd), window);
  }
  // A string_view need not end in a terminator, but the structure below needs C strings. These
  // copies live until this function returns, so a handler that wants the names later must copy
  // them.
  const std::u16string class_text(class_name);
  const std::u16string window_text(text);
  // The members run height, width, top, left: a rectangle {10, 20, 60, 40} is passed as 20, 50,
  // 20, 10.
  CREATESTRUCTW create{param,
                       instance,
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<unsigned>(control_id))),
                       parent,
                       static_cast<int>(rect.bottom - rect.top),
                       static_cast<int>(rect.right - rect.left),
                       static_cast<int>(rect.top),
                       static_cast<int>(rect.left),
                       static_cast<LONG>(style),
                       window_text.c_str(),
                       class_text.c_str(),
                       ex_style};
  // Called directly, as the window belongs to this thread, and with the table unlocked, since the
  // handler may look up or create windows. An answer of -1 refuses the creation.
  if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    WindowTable& table = Table();
    {
      std::lock_guard lock(table.mutex);
      // Both the tree entry and the record have to go, otherwise the parent would list a handle
      // that no longer exists. The refused window gets no WM_DESTROY.
      RemoveFromTree(table, hwnd, *window);
      table.windows.erase(reinterpret_cast<UINT_PTR>(hwnd));
    }
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  return hwnd;
}

HWND CreateHeadlessWindow(WNDPROC proc, LONG_PTR user_data) {
  return CreateWindowRecord(proc, user_data, nullptr, false, 0, u"", u"", 0, 0, RECT{}, nullptr, nullptr, nullptr);
}

HWND CreateHeadlessChildWindow(HWND parent, int control_id, WNDPROC proc, std::u16string_view class_name,
                               LONG_PTR user_data) {
  // Checked here because CreateWindowRecord accepts a null parent and would then make a top-level
  // window.
  if (parent == nullptr || FindWindowRecord(parent) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return CreateWindowRecord(proc, user_data, parent, true, control_id, class_name, u"", WS_CHILD | WS_VISIBLE, 0,
                            RECT{}, nullptr, nullptr, nullptr);
}

// Counts the windows of all threads, children included.
std::size_t WindowCount() {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.windows.size();
}

// The lookup for calls that must report a bad handle: null and unknown handles both set
// ERROR_INVALID_WINDOW_HANDLE. FindWindowRecord leaves the last error alone.
std::shared_ptr<platform::Window> WindowOrFail(HWND hWnd) {
  std::shared_ptr<platform::Window> window = hWnd == nullptr ? nullptr : FindWindowRecord(hWnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

}  // namespace platform

using platform::FindWindowRecord;
using platform::WindowOrFail;

namespace {

DWORD StyleOf(const std::shared_ptr<platform::Window>& window) {
  std::lock_guard lock(window->mutex);
  return window->style;
}

// Changes style bits and answers the old style.
DWORD ChangeStyle(const std::shared_ptr<platform::Window>& window, DWORD set, DWORD clear) {
  // Reading and writing under one lock keeps two threads from losing each other's bits.
  std::lock_guard lock(window->mutex);
  const DWORD old = window->style;
  // Clearing comes first, so a bit named in both masks ends up set.
  window->style = (old & ~clear) | set;
  return old;
}

// One cursor for the whole process, shared by all threads.
struct CursorState {
  std::mutex mutex;
  HCURSOR current = nullptr;
};
CursorState& Cursors() {
  static CursorState* state = new CursorState;
  return *state;
}

}  // namespace

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  // A class given by number is refused here, before the value could be read as a string.
  if (lpClassName == nullptr || IS_INTRESOURCE(lpClassName)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  WNDPROC proc = platform::FindClassProc(lpClassName);
  if (proc == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const bool child = (dwStyle & WS_CHILD) != 0;
  // Gives a child without a living parent its error early. CreateWindowRecord looks the parent up
  // again under the lock, in case it goes between the two checks.
  if (child && (hWndParent == nullptr || !IsWindow(hWndParent))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // For a child the menu argument carries the control ID; for other windows it is ignored and the
  // ID is 0.
  const int id = child ? static_cast<int>(reinterpret_cast<UINT_PTR>(hMenu)) : 0;
  // Position and size become edges: 10, 20, 50, 20 gives {10, 20, 60, 40}.
  const RECT rect{x, y, x + nWidth, y + nHeight};
  return platform::CreateWindowRecord(proc, 0, hWndParent, child, id, lpClassName,
                                      lpWindowName == nullptr ? u"" : lpWindowName, dwStyle, dwExStyle, rect, hInstance,
                                      lpParam, nullptr);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      IS_INTRESOURCE(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::ClassTable& classes = platform::Classes();
  // Covers both the search for a duplicate and the insertion, so two threads cannot register the
  // same name at once.
  std::lock_guard lock(classes.mutex);
  for (const WNDCLASSEXW& known : classes.classes) {
    if (platform::EqualsNoCaseAscii(known.lpszClassName, wc->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  // The caller's name buffer may go after the call, so the table keeps its own copy and the stored
  // class points to that.
  classes.names.push_back(std::make_unique<std::u16string>(wc->lpszClassName));
  WNDCLASSEXW copy = *wc;
  copy.lpszClassName = classes.names.back()->c_str();
  // Dropped so that the table keeps no pointer to the caller's memory.
  copy.lpszMenuName = nullptr;
  classes.classes.push_back(copy);
  classes.atoms.push_back(classes.next_atom);
  // Answers the atom just stored and moves the counter on, so the next class gets a higher one.
  return classes.next_atom++;
}

// Existing windows of the class go on working, as each holds its procedure itself. The name can be
// registered again afterwards and then gets a new atom.
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE /*hInstance*/) {
  if (lpClassName == nullptr || IS_INTRESOURCE(lpClassName)) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  platform::ClassTable& classes = platform::Classes();
  std::lock_guard lock(classes.mutex);
  for (std::size_t i = 0; i < classes.classes.size(); ++i) {
    if (platform::EqualsNoCaseAscii(classes.classes[i].lpszClassName, lpClassName)) {
      classes.classes.erase(classes.classes.begin() + static_cast<std::ptrdiff_t>(i));
      // Must follow the erase above with the same index, to keep the two vectors in step.
      classes.atoms.erase(classes.atoms.begin() + static_cast<std::ptrdiff_t>(i));
      return TRUE;
    }
  }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return FALSE;
}

// Copies the stored class whole, so the caller's cbSize is overwritten too. The name in the result
// points to the table's string, not to the caller's, and must not be freed.
BOOL GetClassInfoExW(HINSTANCE /*hInstance*/, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx) {
  if (lpszClass == nullptr || IS_INTRESOURCE(lpszClass) || lpwcx == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::ClassTable& classes = platform::Classes();
  std::lock_guard lock(classes.mutex);
  for (const WNDCLASSEXW& known : classes.classes) {
    if (platform::EqualsNoCaseAscii(known.lpszClassName, lpszClass)) {
      *lpwcx = known;
      return TRUE;
    }
  }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return FALSE;
}

// The default handling keeps text, font and icons in the window record, so a procedure that passes
// these messages on gets working text and icon calls for free. Each case takes the window's lock
// itself. A message not listed answers 0, as does a window that is gone.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<platform::Window> window = FindWindowRecord(hWnd);
  if (!window) return 0;
  switch (Msg) {
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      std::lock_guard lock(window->mutex);
      window->text = text == nullptr ? u"" : text;
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      // The size counts the terminator, and with 0 the subtraction below would wrap round to a
      // huge number.
      if (buffer == nullptr || wParam == 0) return 0;
      std::lock_guard lock(window->mutex);
      // With the text "child" and a size of 4, min(5, 3) copies three characters; the terminator
      // takes the fourth place.
      const std::size_t copied = std::min<std::size_t>(window->text.size(), wParam - 1);
      std::copy_n(window->text.data(), copied, buffer);
      buffer[copied] = u'\0';
      return static_cast<LRESULT>(copied);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(window->mutex);
      return static_cast<LRESULT>(window->text.size());
    }
    case WM_SETFONT: {
      std::lock_guard lock(window->mutex);
      window->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard lock(window->mutex);
      return reinterpret_cast<LRESULT>(window->font);
    }
    case WM_SETICON: {
      // ICON_SMALL2 can only be read. Setting it, or an unknown kind, changes nothing and answers
      // 0.
      if (wParam != ICON_SMALL && wParam != ICON_BIG) return 0;
      std::lock_guard lock(window->mutex);
      HICON& icon = wParam == ICON_SMALL ? window->small_icon : window->big_icon;
      // Stores the new icon and answers the old one in one step; a null icon removes the old one.
      return reinterpret_cast<LRESULT>(std::exchange(icon, reinterpret_cast<HICON>(lParam)));
    }
    case WM_GETICON: {
      std::lock_guard lock(window->mutex);
      switch (wParam) {
        case ICON_SMALL: return reinterpret_cast<LRESULT>(window->small_icon);
        case ICON_BIG: return reinterpret_cast<LRESULT>(window->big_icon);
        case ICON_SMALL2:
          return reinterpret_cast<LRESULT>(window->small_icon != nullptr ? window->small_icon : window->big_icon);
        default: return 0;
      }
    }
    // No lock is held here, because DestroyWindow calls back into the window's procedure.
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    // Buttons, dialogs and labels get the face colour, while edit fields and lists below get the
    // window colour.
    case WM_CTLCOLORSCROLLBAR: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_ERASEBKGND: return TRUE;
    default: return 0;
  }
}

// A plain call on the current thread, with no queue involved. A subclass procedure uses it to hand
// messages to the procedure it replaced.
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc == nullptr ? 0 : lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// Destroys children first, then the windows this one owns, then the window itself. Only the owning
// thread may do it. The steps run window procedures, so no lock is held across them, and each step
// has to allow for windows that went meanwhile.
BOOL DestroyWindow(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  if (window->owner != queue) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Child windows go first, as their parent is destroyed; then the windows
  // it owns.
  for (HWND child : platform::ChildrenOf(hWnd)) DestroyWindow(child);
  std::vector<HWND> owned;
  {
    platform::WindowTable& table = platform::Table();
    std::lock_guard lock(table.mutex);
    for (const auto& [handle, other] : table.windows) {
      // Handles are only gathered under the lock. Destroying them here would lock the same mutex
      // again and change the map during the loop.
      if (other->owner_window == hWnd && other->owner == queue) owned.push_back(reinterpret_cast<HWND>(handle));
    }
  }
  for (HWND other : owned) DestroyWindow(other);
  if (!IsWindow(hWnd)) return TRUE;  // went while its children went
  // The record is still in the table, so the handler can use its handle. The procedure is loaded
  // at this moment, so a subclass set earlier gets the message.
  window->proc.load()(hWnd, WM_DESTROY, 0, 0);
  {
    platform::WindowTable& table = platform::Table();
    std::lock_guard lock(table.mutex);
    // The handler may have destroyed the window itself; then nothing is erased and the tree was
    // already put right.
    if (table.windows.erase(reinterpret_cast<UINT_PTR>(hWnd)) != 0) platform::RemoveFromTree(table, hWnd, *window);
  }
  // Focus and activation are just cleared, without WM_KILLFOCUS, since the window can no longer
  // receive messages.
  if (queue->focus == hWnd) queue->focus = nullptr;
  if (queue->active == hWnd) queue->active = nullptr;
  std::lock_guard lock(window->owner->mutex);
  // Posted messages still waiting for the window are dropped, so the message loop does not meet a
  // handle that is gone.
  std::erase_if(window->owner->posted, [&](const MSG& msg) { return msg.hwnd == hWnd; });
  return TRUE;
}

HWND GetParent(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return nullptr;
  std::lock_guard lock(platform::Table().mutex);
  // A top-level window answers its owner, so the result need not be a parent in the tree;
  // GetAncestor with GA_PARENT leaves owners out.
  return window->parent != nullptr ? window->parent : window->owner_window;
}

// Answers the previous parent. Null can also mean that there was none, so the last error is needed
// to tell a failure. A null new parent makes the window top-level.
HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWndChild);
  if (!window) return nullptr;
  platform::WindowTable& table = platform::Table();
  // Held to the end, so that no other thread can change the tree between the loop check and the
  // move.
  std::lock_guard lock(table.mutex);
  std::shared_ptr<platform::Window> parent;
  if (hWndNewParent != nullptr) {
    auto found = table.windows.find(reinterpret_cast<UINT_PTR>(hWndNewParent));
    if (found == table.windows.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    parent = found->second;
    // A window may not become its own ancestor.
    for (HWND up = hWndNewParent; up != nullptr;) {
      // The walk starts at the new parent itself, so a window cannot become its own parent either.
      // If b is a child of a, moving a under b checks b, then a, and stops with an error.
      if (up == hWndChild) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto at = table.windows.find(reinterpret_cast<UINT_PTR>(up));
      up = at == table.windows.end() ? nullptr : at->second->parent;
    }
  }
  const HWND old = window->parent;
  // Has to run before parent is changed, as it finds the list to clean through the old value.
  platform::RemoveFromTree(table, hWndChild, *window);
  window->parent = hWndNewParent;
  if (parent) {
    // The window joins the end of the list and so becomes the last sibling, whatever its place was
    // before.
    parent->children.push_back(hWndChild);
  } else {
    table.top_level.push_back(hWndChild);
  }
  return old;
}

// GA_PARENT goes up one step; any other flag climbs to the window that has no parent. Owners are
// not followed.
HWND GetAncestor(HWND hwnd, UINT gaFlags) {
  if (!IsWindow(hwnd)) return nullptr;
  if (gaFlags == GA_PARENT) {
    std::shared_ptr<platform::Window> window = FindWindowRecord(hwnd);
    std::lock_guard lock(platform::Table().mutex);
    return window->parent;
  }
  HWND root = hwnd;
  for (;;) {
    std::shared_ptr<platform::Window> window = FindWindowRecord(root);
    // The lock is taken anew for each step, so a window may go during the climb; the answer is
    // then the last handle reached.
    if (!window) return root;
    HWND parent;
    {
      std::lock_guard lock(platform::Table().mutex);
      parent = window->parent;
    }
    if (parent == nullptr) return root;
    root = parent;
  }
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  if (hWndParent == nullptr) return FALSE;
  // Starts at the parent, so a window is not its own child. An unknown handle has no ancestor and
  // ends the loop at once.
  for (HWND up = GetAncestor(hWnd, GA_PARENT); up != nullptr; up = GetAncestor(up, GA_PARENT)) {
    if (up == hWndParent) return TRUE;
  }
  return FALSE;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return nullptr;
  if (uCmd == GW_CHILD) {
    std::vector<HWND> children = platform::ChildrenOf(hWnd);
    return children.empty() ? nullptr : children.front();
  }
  HWND parent;
  HWND owner;
  {
    std::lock_guard lock(platform::Table().mutex);
    parent = window->parent;
    owner = window->owner_window;
  }
  if (uCmd == GW_OWNER) return owner;
  // With a null parent this is the top-level list, so top-level windows count as each other's
  // siblings.
  std::vector<HWND> siblings = platform::ChildrenOf(parent);
  auto at = std::find(siblings.begin(), siblings.end(), hWnd);
  // The window may have moved or gone since its parent was read.
  if (at == siblings.end()) return nullptr;
  switch (uCmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    // The last sibling has no next one and the first no previous one; both answer null without an
    // error.
    case GW_HWNDNEXT: return at + 1 == siblings.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV: return at == siblings.begin() ? nullptr : *(at - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetTopWindow(HWND hWnd) {
  std::vector<HWND> children = platform::ChildrenOf(hWnd);
  return children.empty() ? nullptr : children.front();
}

namespace {

// Visits each child before its own children. A false from the callback is passed up through all
// levels and ends the whole walk.
bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND child : platform::ChildrenOf(parent)) {
    // The list is a copy, and an earlier callback may have destroyed this window.
    if (!IsWindow(child)) continue;
    if (!proc(child, lParam)) return false;
    if (!EnumDescendants(child, proc, lParam)) return false;
  }
  return true;
}

}  // namespace

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (lpEnumFunc == nullptr) return FALSE;
  if (hWndParent == nullptr) return EnumWindows(lpEnumFunc, lParam);
  // The result is ignored: a walk the callback stopped still answers TRUE, unlike in EnumWindows.
  EnumDescendants(hWndParent, lpEnumFunc, lParam);
  return TRUE;
}

// Visits top-level windows only and answers FALSE when the callback stops the walk.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (lpEnumFunc == nullptr) return FALSE;
  for (HWND hwnd : platform::ChildrenOf(nullptr)) {
    if (IsWindow(hwnd) && !lpEnumFunc(hwnd, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  if (lpfn == nullptr) return FALSE;
  for (HWND hwnd : platform::ChildrenOf(nullptr)) {
    if (GetWindowThreadProcessId(hwnd, nullptr) != dwThreadId) continue;
    if (!lpfn(hwnd, lParam)) return FALSE;
  }
  return TRUE;
}

namespace {

// A null class or text matches anything. The class name is compared without regard to case, the
// text exactly. The text is read from the record, so no message is sent to the window's thread.
bool WindowMatches(HWND hwnd, LPCWSTR class_name, LPCWSTR text) {
  std::shared_ptr<platform::Window> window = FindWindowRecord(hwnd);
  if (!window) return false;
  if (class_name != nullptr && !platform::EqualsNoCaseAscii(window->class_name, class_name)) return false;
  if (text == nullptr) return true;
  std::lock_guard lock(window->mutex);
  return window->text == text;
}

}  // namespace

HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

HWND FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
  std::vector<HWND> candidates = platform::ChildrenOf(hWndParent);
  auto start = candidates.begin();
  if (hWndChildAfter != nullptr) {
    start = std::find(candidates.begin(), candidates.end(), hWndChildAfter);
    // The starting window must be a direct child of the given parent, or top-level when that is
    // null; otherwise nothing is found.
    if (start == candidates.end()) return nullptr;
    ++start;
  }
  for (auto it = start; it != candidates.end(); ++it) {
    if (WindowMatches(*it, lpszClass, lpszWindow)) return *it;
  }
  return nullptr;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  // SW_MINIMIZE hides the window here, while SW_SHOWMINIMIZED keeps it visible; both set
  // WS_MINIMIZE below.
  const bool show = nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE;
  DWORD set = show ? WS_VISIBLE : 0;
  DWORD clear = show ? 0 : WS_VISIBLE;
  if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED) set |= WS_MINIMIZE;
  if (nCmdShow == SW_SHOWMAXIMIZED) set |= WS_MAXIMIZE;
  if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL) clear |= WS_MINIMIZE | WS_MAXIMIZE;
  // All bits change in one step, and the old style tells whether the window was visible before.
  const DWORD old = ChangeStyle(window, set, clear);
  const bool was_visible = (old & WS_VISIBLE) != 0;
  // Sent only when visibility really changes: showing a visible window again sends nothing.
  if (was_visible != show) platform::SendIfAlive(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
  if (hWnd == nullptr) return FALSE;
  // One hidden ancestor is enough for FALSE. The climb follows parents only, so a hidden owner
  // does not matter.
  for (HWND at = hWnd; at != nullptr; at = GetAncestor(at, GA_PARENT)) {
    std::shared_ptr<platform::Window> window = FindWindowRecord(at);
    if (!window || (StyleOf(window) & WS_VISIBLE) == 0) return FALSE;
  }
  return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  const DWORD old = bEnable ? ChangeStyle(window, 0, WS_DISABLED) : ChangeStyle(window, WS_DISABLED, 0);
  const bool was_disabled = (old & WS_DISABLED) != 0;
  // True when the state changes: an enabled window (false) being disabled (false), or a disabled
  // one (true) being enabled (true). Repeating the current state sends no message.
  if (was_disabled == (bEnable != FALSE)) {
    if (!bEnable && window->owner == platform::CurrentQueue()) {
      platform::Queue& queue = *window->owner;
      // A focused window below the disabled one loses the focus as well. This is done only on the
      // owning thread, because SetFocus works on the caller's own queue.
      if (queue.focus == hWnd || IsChild(hWnd, queue.focus)) SetFocus(nullptr);
    }
    platform::SendIfAlive(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

// Looks at the window's own bit only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hWnd) {
  std::shared_ptr<platform::Window> window = FindWindowRecord(hWnd);
  return window && (StyleOf(window) & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!WindowOrFail(hWnd)) return FALSE;
  // The text goes through WM_SETTEXT, so the window's procedure sees it and may refuse it by
  // answering 0.
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString == nullptr ? u"" : lpString)) != 0 ? TRUE
                                                                                                                : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  // Emptied first, so the caller has a valid string even when the window is unknown or its
  // procedure writes nothing.
  lpString[0] = u'\0';
  if (!WindowOrFail(hWnd)) return 0;
  return static_cast<int>(
      SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthW(HWND hWnd) {
  if (!WindowOrFail(hWnd)) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

// Answers the window that had the focus before, or null. Null can also mean failure, which the
// last error tells. A thread can only focus its own enabled windows; passing null takes the focus
// away.
HWND SetFocus(HWND hWnd) {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  if (hWnd != nullptr) {
    std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
    if (!window) return nullptr;
    if (window->owner != queue || !IsWindowEnabled(hWnd)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  HWND old = queue->focus;
  if (old != nullptr && !IsWindow(old)) old = nullptr;
  if (old == hWnd) return old;
  // Set before any message goes out, so a handler that calls GetFocus already sees the new window.
  queue->focus = hWnd;
  if (old != nullptr) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // The handler of WM_KILLFOCUS may have moved the focus on; then this window does not have it and
  // gets no WM_SETFOCUS.
  if (hWnd != nullptr && queue->focus == hWnd) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  // A handle whose window is gone is cleared here, so callers never get it.
  if (queue->focus != nullptr && !IsWindow(queue->focus)) queue->focus = nullptr;
  return queue->focus;
}

HWND GetActiveWindow() {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  if (queue->active != nullptr && !IsWindow(queue->active)) queue->active = nullptr;
  return queue->active;
}

// Only records the window for the calling thread; neither window is sent a message.
HWND SetActiveWindow(HWND hWnd) {
  if (hWnd != nullptr && !WindowOrFail(hWnd)) return nullptr;
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  HWND old = GetActiveWindow();
  queue->active = hWnd;
  return old;
}

// The desktop has a fixed handle, and no record is made for it here.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x10000)); }

HCURSOR SetCursor(HCURSOR hCursor) {
  CursorState& state = Cursors();
  std::lock_guard lock(state.mutex);
  return std::exchange(state.current, hCursor);
}

HCURSOR GetCursor() {
  CursorState& state = Cursors();
  std::lock_guard lock(state.mutex);
  return state.current;
}

int GetDlgCtrlID(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  // The value 0 is also what a top-level window has, so it alone does not show a failure.
  return window->control_id;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (!WindowOrFail(hDlg)) return nullptr;
  // The oldest child with the ID wins (children are kept in creation order).
  for (HWND child : platform::ChildrenOf(hDlg)) {
    std::shared_ptr<platform::Window> window = FindWindowRecord(child);
    if (window && window->control_id == nIDDlgItem) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  if (lpClassName == nullptr || nMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // This is the name as spelled by the creator of the window, which may differ in case from the
  // registered one.
  const std::u16string& name = window->class_name;
  // One place is kept for the terminator: with a count of 4, "TreeTestWindow" gives "Tre" and the
  // answer 3.
  const int copied = static_cast<int>(std::min<std::size_t>(name.size(), static_cast<std::size_t>(nMaxCount - 1)));
  std::copy_n(name.data(), copied, lpClassName);
  lpClassName[copied] = u'\0';
  return copied;
}

BOOL IsWindow(HWND hWnd) { return hWnd != nullptr && FindWindowRecord(hWnd) != nullptr ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  // All windows belong to this process, so its ID serves for each of them; the return value is the
  // thread.
  if (lpdwProcessId != nullptr) *lpdwProcessId = static_cast<DWORD>(::getpid());
  return window->owner_id;
}

namespace {

// Reads (set == false) or replaces a window value; false for an unknown index.
bool WindowLong(const std::shared_ptr<platform::Window>& window, int index, bool set, LONG_PTR value, LONG_PTR* old) {
  // Null for a window that is no dialog; the dialog indexes below then answer false.
  platform::DialogData* dialog = window->dialog.get();
  switch (index) {
    // The exchange is atomic, so the value answered is exactly the one replaced.
    case GWLP_USERDATA: *old = set ? window->user_data.exchange(value) : window->user_data.load(); return true;
    case GWLP_WNDPROC: {
      WNDPROC proc = reinterpret_cast<WNDPROC>(value);
      // A null procedure is refused, since messages are delivered by calling the stored one.
      if (set && proc == nullptr) return false;
      *old = reinterpret_cast<LONG_PTR>(set ? window->proc.exchange(proc) : window->proc.load());
      return true;
    }
    // Can be read but not changed: a set answers false, and the caller then reports an invalid
    // parameter. The instance and the parent below work the same way.
    case GWLP_ID: *old = window->control_id; return !set;
    case GWLP_HINSTANCE: *old = reinterpret_cast<LONG_PTR>(window->instance); return !set;
    case GWLP_HWNDPARENT: {
      std::lock_guard lock(platform::Table().mutex);
      *old = reinterpret_cast<LONG_PTR>(window->parent != nullptr ? window->parent : window->owner_window);
      return !set;
    }
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      std::lock_guard lock(window->mutex);
      DWORD& field = index == GWL_STYLE ? window->style : window->ex_style;
      *old = static_cast<LONG_PTR>(static_cast<LONG>(field));
      // Replaces all bits and sends no message, unlike ShowWindow and EnableWindow.
      if (set) field = static_cast<DWORD>(value);
      return true;
    }
    case DWLP_MSGRESULT:
      if (dialog == nullptr) return false;
      *old = set ? dialog->msg_result.exchange(value) : dialog->msg_result.load();
      return true;
    case DWLP_USER:
      if (dialog == nullptr) return false;
      *old = set ? dialog->user.exchange(value) : dialog->user.load();
      return true;
    case DWLP_DLGPROC:
      if (dialog == nullptr || set) return false;
      *old = reinterpret_cast<LONG_PTR>(dialog->proc);
      return true;
    default: return false;
  }
}

}  // namespace

// A value of 0 may be real or mean failure. The last error is not reset on success, so a caller
// who must know has to clear it first.
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  LONG_PTR value = 0;
  if (!WindowLong(window, nIndex, false, 0, &value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return value;
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  LONG_PTR old = 0;
  if (!WindowLong(window, nIndex, true, dwNewLong, &old)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Answers the former value, which a subclass keeps to pass messages on.
  return old;
}

// Cuts the value to 32 bits, which suits styles and IDs but not pointers such as a procedure.
LONG GetWindowLongW(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex)); }

LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}
