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

// The window table. Never destroyed: threads may end (and drop their
// windows) while the process exits.
struct WindowTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::shared_ptr<Window>> windows;
  std::vector<HWND> top_level;  // in creation order
  UINT_PTR next = 0x10010;
};

WindowTable& Table() {
  static WindowTable* table = new WindowTable;
  return *table;
}

// Registered window classes.
struct ClassTable {
  std::mutex mutex;
  std::vector<WNDCLASSEXW> classes;
  std::vector<std::unique_ptr<std::u16string>> names;  // keep lpszClassName alive
  ATOM next_atom = 0xC000;
  std::vector<ATOM> atoms;
};

ClassTable& Classes() {
  static ClassTable* classes = new ClassTable;
  return *classes;
}

void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  std::lock_guard lock(sent->reply_to->mutex);
  if (sent->state == SentMessage::State::kDone) return;  // answered early by ReplyMessage
  sent->result = result;
  sent->state = SentMessage::State::kDone;
  sent->reply_to->changed.notify_all();
}

void RemoveFromTree(WindowTable& table, HWND hwnd, const Window& window) {
  auto drop = [hwnd](std::vector<HWND>& list) { std::erase(list, hwnd); };
  if (window.parent != nullptr) {
    auto parent = table.windows.find(reinterpret_cast<UINT_PTR>(window.parent));
    if (parent != table.windows.end()) drop(parent->second->children);
  } else {
    drop(table.top_level);
  }
}

// Ends a thread's queue: its windows get WM_DESTROY (on the ending thread,
// their owner) and go, waiting senders get 0.
void EndQueue(const std::shared_ptr<Queue>& queue) {
  std::vector<std::pair<HWND, std::shared_ptr<Window>>> owned;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (const auto& [handle, window] : table.windows) {
      if (window->owner == queue) owned.emplace_back(reinterpret_cast<HWND>(handle), window);
    }
  }
  std::sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [hwnd, window] : owned) window->proc.load()(hwnd, WM_DESTROY, 0, 0);
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (const auto& [hwnd, window] : owned) RemoveFromTree(table, hwnd, *window);
    std::erase_if(table.windows, [&](const auto& entry) { return entry.second->owner == queue; });
  }
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lock(queue->mutex);
    queue->alive = false;
    queue->posted.clear();
    pending.swap(queue->sent);
  }
  for (const auto& sent : pending) Complete(sent, 0);
}

struct ThreadQueueHolder {
  std::shared_ptr<Queue> queue;
  ~ThreadQueueHolder() {
    if (queue) EndQueue(queue);
  }
};
thread_local ThreadQueueHolder t_queue;
// The message from another thread being handled now (ReplyMessage answers it).
thread_local std::shared_ptr<SentMessage> t_handling;
// The keys that are down, as of the keyboard messages this thread took.
thread_local std::array<bool, 256> t_keys_down{};

// Runs the oldest message sent to the queue's windows; false when there is
// none.
bool ProcessOneSent(const std::shared_ptr<Queue>& queue) {
  std::shared_ptr<SentMessage> sent;
  {
    std::lock_guard lock(queue->mutex);
    if (queue->sent.empty()) return false;
    sent = std::move(queue->sent.front());
    queue->sent.pop_front();
  }
  {
    std::lock_guard lock(sent->reply_to->mutex);
    // A sender that gave up may have left: its parameters are no longer valid.
    if (sent->state == SentMessage::State::kAbandoned) return true;
    sent->state = SentMessage::State::kStarted;
  }
  std::shared_ptr<Window> window = FindWindowRecord(sent->hwnd);
  LRESULT result = 0;
  std::shared_ptr<SentMessage> outer = std::exchange(t_handling, sent);
  if (window && window->owner == queue) {
    result = window->proc.load()(sent->hwnd, sent->message, sent->wparam, sent->lparam);
  }
  t_handling = std::move(outer);
  Complete(sent, result);
  return true;
}

bool Matches(const MSG& msg, HWND hwnd, UINT min, UINT max) {
  if (hwnd != nullptr && msg.hwnd != hwnd) return false;
  if (min == 0 && max == 0) return true;
  return msg.message >= min && msg.message <= max;
}

// Looks for a posted message (or the quit request) with the queue locked.
bool TakePosted(Queue& queue, MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Matches(*it, hwnd, min, max)) continue;
    *msg = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  if (queue.quit) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, GetTickCount(), {0, 0}};
    if (remove) queue.quit = false;
    return true;
  }
  return false;
}

// Sends a message; false when the wait for another thread's owner ran out.
bool Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, DWORD wait_ms, LRESULT* result) {
  *result = 0;
  if (hwnd == nullptr) return true;
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return true;
  }
  const std::shared_ptr<Queue>& mine = CurrentQueue();
  if (window->owner == mine) {
    *result = window->proc.load()(hwnd, message, wparam, lparam);
    return true;
  }

  using State = SentMessage::State;
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wparam = wparam;
  sent->lparam = lparam;
  sent->reply_to = mine;
  {
    Queue& owner = *window->owner;
    std::lock_guard lock(owner.mutex);
    if (!owner.alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return true;
    }
    owner.sent.push_back(sent);
    owner.changed.notify_all();
  }

  Clock& clock = CurrentClock();
  const ULONGLONG start = clock.MonotonicMs();
  std::unique_lock lock(mine->mutex);
  while (sent->state != State::kDone) {
    if (!mine->sent.empty()) {
      // Messages sent to this thread's windows run while it waits, so two
      // threads sending to each other do not block each other.
      lock.unlock();
      ProcessOneSent(mine);
      lock.lock();
      continue;
    }
    if (sent->state == State::kQueued && clock.MonotonicMs() - start >= wait_ms) {
      sent->state = State::kAbandoned;
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    mine->changed.wait_for(lock, std::chrono::milliseconds(10));
  }
  *result = sent->result;
  return true;
}

void SendIfAlive(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT ignored;
  Send(hwnd, message, wparam, lparam, kSendMessageWaitMs, &ignored);
}

}  // namespace

std::shared_ptr<Window> FindWindowRecord(HWND hwnd) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
  return found == table.windows.end() ? nullptr : found->second;
}

// The queues of the threads that have one, by thread ID.
struct QueueTable {
  std::mutex mutex;
  std::unordered_map<DWORD, std::weak_ptr<Queue>> queues;
};

QueueTable& Queues() {
  static QueueTable* queues = new QueueTable;
  return *queues;
}

const std::shared_ptr<Queue>& CurrentQueue() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<Queue>();
    t_queue.queue->thread_id = GetCurrentThreadId();
    QueueTable& queues = Queues();
    std::lock_guard lock(queues.mutex);
    std::erase_if(queues.queues, [](const auto& entry) { return entry.second.expired(); });
    queues.queues[t_queue.queue->thread_id] = t_queue.queue;
  }
  return t_queue.queue;
}

std::vector<HWND> ChildrenOf(HWND hwnd) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  if (hwnd == nullptr) return table.top_level;
  auto found = table.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
  return found == table.windows.end() ? std::vector<HWND>{} : found->second->children;
}

WNDPROC FindClassProc(std::u16string_view class_name) {
  ClassTable& classes = Classes();
  std::lock_guard lock(classes.mutex);
  for (const WNDCLASSEXW& wc : classes.classes) {
    if (platform::EqualsNoCaseAscii(wc.lpszClassName, class_name)) return wc.lpfnWndProc;
  }
  return nullptr;
}

HWND CreateWindowRecord(WNDPROC proc, LONG_PTR user_data, HWND parent, bool child, int control_id,
                        std::u16string_view class_name, std::u16string_view text, DWORD style, DWORD ex_style,
                        const RECT& rect, HINSTANCE instance, LPVOID param, std::unique_ptr<DialogData> dialog) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->proc = proc;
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
    table.next += 4;
    if (child && parent_window) {
      window->parent = parent;
      parent_window->children.push_back(hwnd);
    } else {
      window->owner_window = parent;
      table.top_level.push_back(hwnd);
    }
    table.windows.emplace(reinterpret_cast<UINT_PTR>(hwnd), window);
  }
  const std::u16string class_text(class_name);
  const std::u16string window_text(text);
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
  if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    WindowTable& table = Table();
    {
      std::lock_guard lock(table.mutex);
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
  if (parent == nullptr || FindWindowRecord(parent) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return CreateWindowRecord(proc, user_data, parent, true, control_id, class_name, u"", WS_CHILD | WS_VISIBLE, 0,
                            RECT{}, nullptr, nullptr, nullptr);
}

std::size_t WindowCount() {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.windows.size();
}

std::size_t RunUntilIdle() {
  const std::shared_ptr<Queue>& queue = CurrentQueue();
  std::size_t handled = 0;
  for (;;) {
    if (ProcessOneSent(queue)) {
      ++handled;
      continue;
    }
    MSG msg;
    {
      std::lock_guard lock(queue->mutex);
      bool found = false;
      for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
        msg = *it;
        queue->posted.erase(it);
        found = true;
        break;
      }
      if (!found) return handled;
    }
    ++handled;
    DispatchMessageW(&msg);
  }
}

BOOL WaitForThreadIdle(DWORD thread_id, DWORD timeout_ms) {
  std::shared_ptr<Queue> queue;
  {
    QueueTable& queues = Queues();
    std::lock_guard lock(queues.mutex);
    auto found = queues.queues.find(thread_id);
    if (found != queues.queues.end()) queue = found->second.lock();
  }
  if (!queue || queue == CurrentQueue()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Clock& clock = CurrentClock();
  const ULONGLONG start = clock.MonotonicMs();
  for (;;) {
    {
      std::lock_guard lock(queue->mutex);
      if (!queue->alive) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      if (queue->waiting && queue->sent.empty() && queue->posted.empty()) return TRUE;
    }
    if (clock.MonotonicMs() - start >= timeout_ms) {
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    clock.SleepMs(1);
  }
}

BOOL RunModalLoop(HWND modal, BOOL (*done)(void* context), void* context, BOOL (*filter)(HWND modal, MSG* msg)) {
  const std::shared_ptr<Queue> queue = CurrentQueue();
  queue->modal.push_back(modal);
  BOOL ended_normally = TRUE;
  while (done == nullptr || !done(context)) {
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      ended_normally = FALSE;
      break;
    }
    if (filter != nullptr && filter(modal, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  queue->modal.pop_back();
  return ended_normally;
}

}  // namespace platform

using platform::FindWindowRecord;

namespace {

// The window of a handle; a handle of no window records
// ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<platform::Window> WindowOrFail(HWND hWnd) {
  std::shared_ptr<platform::Window> window = hWnd == nullptr ? nullptr : FindWindowRecord(hWnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

RECT ScreenRectOf(HWND hwnd);

// The screen position of a window's client origin.
POINT ClientOrigin(HWND hwnd) {
  const RECT rect = ScreenRectOf(hwnd);
  return POINT{rect.left, rect.top};
}

RECT ScreenRectOf(HWND hwnd) {
  std::shared_ptr<platform::Window> window = FindWindowRecord(hwnd);
  if (!window) return RECT{};
  RECT rect;
  HWND parent;
  {
    std::lock_guard lock(window->mutex);
    rect = window->rect;
  }
  parent = GetParent(hwnd);
  if (parent != nullptr && (GetWindowLongW(hwnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD)) != 0) {
    const POINT origin = ClientOrigin(parent);
    OffsetRect(&rect, origin.x, origin.y);
  }
  return rect;
}

DWORD StyleOf(const std::shared_ptr<platform::Window>& window) {
  std::lock_guard lock(window->mutex);
  return window->style;
}

// Changes style bits and answers the old style.
DWORD ChangeStyle(const std::shared_ptr<platform::Window>& window, DWORD set, DWORD clear) {
  std::lock_guard lock(window->mutex);
  const DWORD old = window->style;
  window->style = (old & ~clear) | set;
  return old;
}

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
  if (child && (hWndParent == nullptr || !IsWindow(hWndParent))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const int id = child ? static_cast<int>(reinterpret_cast<UINT_PTR>(hMenu)) : 0;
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
  std::lock_guard lock(classes.mutex);
  for (const WNDCLASSEXW& known : classes.classes) {
    if (platform::EqualsNoCaseAscii(known.lpszClassName, wc->lpszClassName)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  classes.names.push_back(std::make_unique<std::u16string>(wc->lpszClassName));
  WNDCLASSEXW copy = *wc;
  copy.lpszClassName = classes.names.back()->c_str();
  copy.lpszMenuName = nullptr;
  classes.classes.push_back(copy);
  classes.atoms.push_back(classes.next_atom);
  return classes.next_atom++;
}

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
      classes.atoms.erase(classes.atoms.begin() + static_cast<std::ptrdiff_t>(i));
      return TRUE;
    }
  }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return FALSE;
}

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
      if (buffer == nullptr || wParam == 0) return 0;
      std::lock_guard lock(window->mutex);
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
      if (wParam != ICON_SMALL && wParam != ICON_BIG) return 0;
      std::lock_guard lock(window->mutex);
      HICON& icon = wParam == ICON_SMALL ? window->small_icon : window->big_icon;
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
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_ERASEBKGND: return TRUE;
    default: return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc == nullptr ? 0 : lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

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
      if (other->owner_window == hWnd && other->owner == queue) owned.push_back(reinterpret_cast<HWND>(handle));
    }
  }
  for (HWND other : owned) DestroyWindow(other);
  if (!IsWindow(hWnd)) return TRUE;  // went while its children went
  window->proc.load()(hWnd, WM_DESTROY, 0, 0);
  {
    platform::WindowTable& table = platform::Table();
    std::lock_guard lock(table.mutex);
    if (table.windows.erase(reinterpret_cast<UINT_PTR>(hWnd)) != 0) platform::RemoveFromTree(table, hWnd, *window);
  }
  if (queue->focus == hWnd) queue->focus = nullptr;
  if (queue->active == hWnd) queue->active = nullptr;
  std::lock_guard lock(window->owner->mutex);
  std::erase_if(window->owner->posted, [&](const MSG& msg) { return msg.hwnd == hWnd; });
  return TRUE;
}

HWND GetParent(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return nullptr;
  std::lock_guard lock(platform::Table().mutex);
  return window->parent != nullptr ? window->parent : window->owner_window;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWndChild);
  if (!window) return nullptr;
  platform::WindowTable& table = platform::Table();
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
      if (up == hWndChild) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto at = table.windows.find(reinterpret_cast<UINT_PTR>(up));
      up = at == table.windows.end() ? nullptr : at->second->parent;
    }
  }
  const HWND old = window->parent;
  platform::RemoveFromTree(table, hWndChild, *window);
  window->parent = hWndNewParent;
  if (parent) {
    parent->children.push_back(hWndChild);
  } else {
    table.top_level.push_back(hWndChild);
  }
  return old;
}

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
  std::vector<HWND> siblings = platform::ChildrenOf(parent);
  auto at = std::find(siblings.begin(), siblings.end(), hWnd);
  if (at == siblings.end()) return nullptr;
  switch (uCmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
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

bool EnumDescendants(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND child : platform::ChildrenOf(parent)) {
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
  EnumDescendants(hWndParent, lpEnumFunc, lParam);
  return TRUE;
}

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
  const bool show = nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE;
  DWORD set = show ? WS_VISIBLE : 0;
  DWORD clear = show ? 0 : WS_VISIBLE;
  if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED) set |= WS_MINIMIZE;
  if (nCmdShow == SW_SHOWMAXIMIZED) set |= WS_MAXIMIZE;
  if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL) clear |= WS_MINIMIZE | WS_MAXIMIZE;
  const DWORD old = ChangeStyle(window, set, clear);
  const bool was_visible = (old & WS_VISIBLE) != 0;
  if (was_visible != show) platform::SendIfAlive(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
  if (hWnd == nullptr) return FALSE;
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
  if (was_disabled == (bEnable != FALSE)) {
    if (!bEnable && window->owner == platform::CurrentQueue()) {
      platform::Queue& queue = *window->owner;
      if (queue.focus == hWnd || IsChild(hWnd, queue.focus)) SetFocus(nullptr);
    }
    platform::SendIfAlive(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  std::shared_ptr<platform::Window> window = FindWindowRecord(hWnd);
  return window && (StyleOf(window) & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!WindowOrFail(hWnd)) return FALSE;
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString == nullptr ? u"" : lpString)) != 0 ? TRUE
                                                                                                                : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (lpString == nullptr || nMaxCount <= 0) return 0;
  lpString[0] = u'\0';
  if (!WindowOrFail(hWnd)) return 0;
  return static_cast<int>(
      SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthW(HWND hWnd) {
  if (!WindowOrFail(hWnd)) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect != nullptr && hWnd == GetDesktopWindow()) return GetClientRect(hWnd, lpRect);
  if (lpRect == nullptr || !WindowOrFail(hWnd)) return FALSE;
  *lpRect = ScreenRectOf(hWnd);
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect != nullptr && hWnd == GetDesktopWindow()) {
    *lpRect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (lpRect == nullptr || !window) return FALSE;
  std::lock_guard lock(window->mutex);
  *lpRect = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
  return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND /*hWndInsertAfter*/, int X, int Y, int cx, int cy, UINT uFlags) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  RECT old;
  {
    std::lock_guard lock(window->mutex);
    old = window->rect;
  }
  WINDOWPOS pos{hWnd,
                nullptr,
                static_cast<int>(old.left),
                static_cast<int>(old.top),
                static_cast<int>(old.right - old.left),
                static_cast<int>(old.bottom - old.top),
                uFlags};
  if ((uFlags & SWP_NOMOVE) == 0) {
    pos.x = X;
    pos.y = Y;
  }
  if ((uFlags & SWP_NOSIZE) == 0) {
    pos.cx = std::max(cx, 0);
    pos.cy = std::max(cy, 0);
  }
  SendMessageW(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  const RECT now{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  {
    std::lock_guard lock(window->mutex);
    window->rect = now;
  }
  if ((uFlags & SWP_SHOWWINDOW) != 0) ShowWindow(hWnd, SW_SHOW);
  if ((uFlags & SWP_HIDEWINDOW) != 0) ShowWindow(hWnd, SW_HIDE);
  SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (now.left != old.left || now.top != old.top) {
    SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(now.left), static_cast<WORD>(now.top)));
  }
  if (now.right - now.left != old.right - old.left || now.bottom - now.top != old.bottom - old.top) {
    SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(now.right - now.left), static_cast<WORD>(now.bottom - now.top)));
  }
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL /*bRepaint*/) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (lpPoint == nullptr || !WindowOrFail(hWnd)) return FALSE;
  const POINT origin = ClientOrigin(hWnd);
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (lpPoint == nullptr || !WindowOrFail(hWnd)) return FALSE;
  const POINT origin = ClientOrigin(hWnd);
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  const POINT from = hWndFrom == nullptr ? POINT{0, 0} : ClientOrigin(hWndFrom);
  const POINT to = hWndTo == nullptr ? POINT{0, 0} : ClientOrigin(hWndTo);
  const LONG dx = from.x - to.x;
  const LONG dy = from.y - to.y;
  for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  RECT client;
  if (!GetClientRect(hWndParent, &client) || !PtInRect(&client, Point)) return nullptr;
  for (HWND child : platform::ChildrenOf(hWndParent)) {
    std::shared_ptr<platform::Window> window = FindWindowRecord(child);
    if (!window) continue;
    RECT rect;
    {
      std::lock_guard lock(window->mutex);
      rect = window->rect;
    }
    if (PtInRect(&rect, Point)) return child;
  }
  return hWndParent;
}

HWND WindowFromPoint(POINT Point) {
  std::vector<HWND> tops = platform::ChildrenOf(nullptr);
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    RECT rect = ScreenRectOf(*it);
    if (!PtInRect(&rect, Point)) continue;
    HWND found = *it;
    for (;;) {
      POINT local = Point;
      ScreenToClient(found, &local);
      HWND deeper = nullptr;
      for (HWND child : platform::ChildrenOf(found)) {
        if (!IsWindowVisible(child)) continue;
        RECT child_rect = ScreenRectOf(child);
        if (PtInRect(&child_rect, Point)) deeper = child;
      }
      if (deeper == nullptr) return found;
      found = deeper;
    }
  }
  return nullptr;
}

BOOL InvalidateRect(HWND hWnd, const RECT* /*lpRect*/, BOOL /*bErase*/) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  std::lock_guard lock(window->mutex);
  window->invalid = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  bool paint;
  {
    std::lock_guard lock(window->mutex);
    paint = window->invalid;
  }
  if (paint) SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void* /*hrgnUpdate*/, UINT flags) {
  if (!InvalidateRect(hWnd, lprcUpdate, (flags & RDW_ERASE) != 0)) return FALSE;
  if ((flags & RDW_ALLCHILDREN) != 0) {
    for (HWND child : platform::ChildrenOf(hWnd)) RedrawWindow(child, nullptr, nullptr, flags);
  }
  if ((flags & RDW_UPDATENOW) != 0) UpdateWindow(hWnd);
  return TRUE;
}

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (lprc == nullptr) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (lprcDst == nullptr || lprcSrc == nullptr) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc) {
  return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top ? TRUE : FALSE;
}

BOOL EqualRect(const RECT* lprc1, const RECT* lprc2) {
  if (lprc1 == nullptr || lprc2 == nullptr) return FALSE;
  return lprc1->left == lprc2->left && lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
                 lprc1->bottom == lprc2->bottom
             ? TRUE
             : FALSE;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL InflateRect(LPRECT lprc, int dx, int dy) {
  if (lprc == nullptr) return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
  return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom
             ? TRUE
             : FALSE;
}

BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  const RECT both{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
                  std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
  if (IsRectEmpty(&both)) {
    SetRectEmpty(lprcDst);
    return FALSE;
  }
  *lprcDst = both;
  return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
  if (lprcDst == nullptr || lprcSrc1 == nullptr || lprcSrc2 == nullptr) return FALSE;
  if (IsRectEmpty(lprcSrc1)) return CopyRect(lprcDst, lprcSrc2) && !IsRectEmpty(lprcSrc2);
  if (IsRectEmpty(lprcSrc2)) return CopyRect(lprcDst, lprcSrc1);
  *lprcDst = RECT{std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
                  std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
  return TRUE;
}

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
  queue->focus = hWnd;
  if (old != nullptr) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd != nullptr && queue->focus == hWnd) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  if (queue->focus != nullptr && !IsWindow(queue->focus)) queue->focus = nullptr;
  return queue->focus;
}

HWND GetActiveWindow() {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  if (queue->active != nullptr && !IsWindow(queue->active)) queue->active = nullptr;
  return queue->active;
}

HWND SetActiveWindow(HWND hWnd) {
  if (hWnd != nullptr && !WindowOrFail(hWnd)) return nullptr;
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  HWND old = GetActiveWindow();
  queue->active = hWnd;
  return old;
}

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

DWORD GetQueueStatus(UINT flags) {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  std::lock_guard lock(queue->mutex);
  UINT status = 0;
  if (!queue->posted.empty() || queue->quit) status |= QS_POSTMESSAGE;
  if (!queue->sent.empty()) status |= QS_SENDMESSAGE;
  status &= flags;
  return MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status));
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

int GetDlgCtrlID(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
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
  const std::u16string& name = window->class_name;
  const int copied = static_cast<int>(std::min<std::size_t>(name.size(), static_cast<std::size_t>(nMaxCount - 1)));
  std::copy_n(name.data(), copied, lpClassName);
  lpClassName[copied] = u'\0';
  return copied;
}

BOOL IsWindow(HWND hWnd) { return hWnd != nullptr && FindWindowRecord(hWnd) != nullptr ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  if (lpdwProcessId != nullptr) *lpdwProcessId = static_cast<DWORD>(::getpid());
  return window->owner_id;
}

namespace {

// Reads (set == false) or replaces a window value; false for an unknown index.
bool WindowLong(const std::shared_ptr<platform::Window>& window, int index, bool set, LONG_PTR value, LONG_PTR* old) {
  platform::DialogData* dialog = window->dialog.get();
  switch (index) {
    case GWLP_USERDATA: *old = set ? window->user_data.exchange(value) : window->user_data.load(); return true;
    case GWLP_WNDPROC: {
      WNDPROC proc = reinterpret_cast<WNDPROC>(value);
      if (set && proc == nullptr) return false;
      *old = reinterpret_cast<LONG_PTR>(set ? window->proc.exchange(proc) : window->proc.load());
      return true;
    }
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
  return old;
}

LONG GetWindowLongW(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex)); }

LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == nullptr) return FALSE;
  std::shared_ptr<platform::Window> window = FindWindowRecord(hWnd);
  if (window) {
    platform::Queue& queue = *window->owner;
    std::lock_guard lock(queue.mutex);
    if (queue.alive) {
      queue.posted.push_back(MSG{hWnd, Msg, wParam, lParam, GetTickCount(), {0, 0}});
      queue.changed.notify_all();
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<platform::Queue> target;
  {
    platform::QueueTable& queues = platform::Queues();
    std::lock_guard lock(queues.mutex);
    auto found = queues.queues.find(idThread);
    if (found != queues.queues.end()) target = found->second.lock();
  }
  if (!target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(target->mutex);
  if (!target->alive) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  target->posted.push_back(MSG{nullptr, Msg, wParam, lParam, GetTickCount(), {0, 0}});
  target->changed.notify_all();
  return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  platform::Send(hWnd, Msg, wParam, lParam, platform::kSendMessageWaitMs, &result);
  return result;
}

LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT /*fuFlags*/, UINT uTimeout,
                            DWORD_PTR* lpdwResult) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT result;
  const bool answered = platform::Send(hWnd, Msg, wParam, lParam, uTimeout, &result);
  if (lpdwResult != nullptr) *lpdwResult = static_cast<DWORD_PTR>(result);
  return answered ? 1 : 0;
}

BOOL InSendMessage() { return platform::t_handling != nullptr ? TRUE : FALSE; }

BOOL ReplyMessage(LRESULT lResult) {
  const std::shared_ptr<platform::SentMessage>& sent = platform::t_handling;
  if (!sent) return FALSE;
  std::lock_guard lock(sent->reply_to->mutex);
  if (sent->state == platform::SentMessage::State::kDone) return FALSE;
  sent->result = lResult;
  sent->state = platform::SentMessage::State::kDone;
  sent->reply_to->changed.notify_all();
  return TRUE;
}

BOOL GetMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  std::unique_lock lock(queue->mutex);
  for (;;) {
    if (!queue->sent.empty()) {
      lock.unlock();
      platform::ProcessOneSent(queue);
      lock.lock();
      continue;
    }
    if (platform::TakePosted(*queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
      platform::NoteKeyMessage(*lpMsg);
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
    queue->waiting = true;
    queue->changed.notify_all();
    queue->changed.wait(lock);
    queue->waiting = false;
  }
}

BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  while (platform::ProcessOneSent(queue)) {
  }
  const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
  {
    std::lock_guard lock(queue->mutex);
    if (!platform::TakePosted(*queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove)) return FALSE;
  }
  if (remove) platform::NoteKeyMessage(*lpMsg);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
  std::shared_ptr<platform::Window> window = WindowOrFail(lpMsg->hwnd);
  if (!window) return 0;
  return window->proc.load()(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL TranslateMessage(const MSG* /*lpMsg*/) { return FALSE; }

namespace platform {
void NoteKeyMessage(const MSG& msg) {
  if ((msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) || msg.wParam >= t_keys_down.size()) return;
  t_keys_down[msg.wParam] = msg.message == WM_KEYDOWN;
}
}  // namespace platform

SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || static_cast<std::size_t>(nVirtKey) >= platform::t_keys_down.size()) return 0;
  return platform::t_keys_down[static_cast<std::size_t>(nVirtKey)] ? static_cast<SHORT>(0x8000) : 0;
}

void PostQuitMessage(int nExitCode) {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  std::lock_guard lock(queue->mutex);
  queue->quit = true;
  queue->quit_code = nExitCode;
  queue->changed.notify_all();
}
