#include "platform/ui/window.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/threads.h"

namespace platform {
namespace {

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
  bool quit = false;
  int quit_code = 0;
};

struct Window {
  WNDPROC proc;
  std::shared_ptr<Queue> owner;
  DWORD owner_id;
  std::atomic<LONG_PTR> user_data;
  HWND parent = nullptr;
  int control_id = 0;
  std::u16string class_name;
};

// The window table. Never destroyed: threads may end (and drop their
// windows) while the process exits.
struct WindowTable {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::shared_ptr<Window>> windows;
  UINT_PTR next = 0x10010;
};

WindowTable& Table() {
  static WindowTable* table = new WindowTable;
  return *table;
}

std::shared_ptr<Window> FindWindow(HWND hwnd) {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.windows.find(reinterpret_cast<UINT_PTR>(hwnd));
  return found == table.windows.end() ? nullptr : found->second;
}

void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  std::lock_guard lock(sent->reply_to->mutex);
  sent->result = result;
  sent->state = SentMessage::State::kDone;
  sent->reply_to->changed.notify_all();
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
  for (const auto& [hwnd, window] : owned) window->proc(hwnd, WM_DESTROY, 0, 0);
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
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

const std::shared_ptr<Queue>& CurrentQueue() {
  if (!t_queue.queue) t_queue.queue = std::make_shared<Queue>();
  return t_queue.queue;
}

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
  std::shared_ptr<Window> window = FindWindow(sent->hwnd);
  LRESULT result = 0;
  if (window && window->owner == queue) result = window->proc(sent->hwnd, sent->message, sent->wparam, sent->lparam);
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

}  // namespace

namespace {

HWND CreateWindowRecord(WNDPROC proc, LONG_PTR user_data, HWND parent, int control_id, std::u16string_view class_name) {
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->proc = proc;
  window->owner = CurrentQueue();
  window->owner_id = GetCurrentThreadId();
  window->user_data = user_data;
  window->parent = parent;
  window->control_id = control_id;
  window->class_name = class_name;
  HWND hwnd;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    hwnd = reinterpret_cast<HWND>(table.next);
    table.next += 4;
    table.windows.emplace(reinterpret_cast<UINT_PTR>(hwnd), window);
  }
  if (proc(hwnd, WM_CREATE, 0, 0) == -1) {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.windows.erase(reinterpret_cast<UINT_PTR>(hwnd));
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  return hwnd;
}

}  // namespace

HWND CreateHeadlessWindow(WNDPROC proc, LONG_PTR user_data) {
  return CreateWindowRecord(proc, user_data, nullptr, 0, u"");
}

HWND CreateHeadlessChildWindow(HWND parent, int control_id, WNDPROC proc, std::u16string_view class_name,
                               LONG_PTR user_data) {
  if (parent == nullptr || FindWindow(parent) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return CreateWindowRecord(proc, user_data, parent, control_id, class_name);
}

std::size_t WindowCount() {
  WindowTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.windows.size();
}

}  // namespace platform

using platform::FindWindow;

namespace {

// The window of a handle; a handle of no window records
// ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<platform::Window> WindowOrFail(HWND hWnd) {
  std::shared_ptr<platform::Window> window = FindWindow(hWnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// The window whose value a window-long index names; only the user data is kept.
std::shared_ptr<platform::Window> UserDataWindow(HWND hWnd, int nIndex) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (window && nIndex != GWLP_USERDATA) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return window;
}

}  // namespace

BOOL DestroyWindow(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return FALSE;
  if (window->owner != platform::CurrentQueue()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Child windows go first, as their parent is destroyed.
  std::vector<HWND> children;
  {
    platform::WindowTable& table = platform::Table();
    std::lock_guard lock(table.mutex);
    for (const auto& [handle, child] : table.windows) {
      if (child->parent == hWnd) children.push_back(reinterpret_cast<HWND>(handle));
    }
  }
  for (HWND child : children) DestroyWindow(child);
  window->proc(hWnd, WM_DESTROY, 0, 0);
  {
    platform::WindowTable& table = platform::Table();
    std::lock_guard lock(table.mutex);
    table.windows.erase(reinterpret_cast<UINT_PTR>(hWnd));
  }
  std::lock_guard lock(window->owner->mutex);
  std::erase_if(window->owner->posted, [&](const MSG& msg) { return msg.hwnd == hWnd; });
  return TRUE;
}

HWND GetParent(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return nullptr;
  return window->parent;
}

int GetDlgCtrlID(HWND hWnd) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  return window->control_id;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (hDlg == nullptr || FindWindow(hDlg) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  platform::WindowTable& table = platform::Table();
  std::lock_guard lock(table.mutex);
  HWND found = nullptr;
  for (const auto& [handle, window] : table.windows) {
    // The oldest child with the ID wins (handles grow with creation).
    if (window->parent == hDlg && window->control_id == nIDDlgItem &&
        (found == nullptr || handle < reinterpret_cast<UINT_PTR>(found))) {
      found = reinterpret_cast<HWND>(handle);
    }
  }
  if (found == nullptr) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return found;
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

BOOL IsWindow(HWND hWnd) { return hWnd != nullptr && FindWindow(hWnd) != nullptr ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  if (lpdwProcessId != nullptr) *lpdwProcessId = static_cast<DWORD>(::getpid());
  return window->owner_id;
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  std::shared_ptr<platform::Window> window = UserDataWindow(hWnd, nIndex);
  if (!window) return 0;
  return window->user_data.load();
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::shared_ptr<platform::Window> window = UserDataWindow(hWnd, nIndex);
  if (!window) return 0;
  return window->user_data.exchange(dwNewLong);
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == nullptr) return FALSE;
  std::shared_ptr<platform::Window> window = FindWindow(hWnd);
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

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == nullptr) return 0;
  std::shared_ptr<platform::Window> window = WindowOrFail(hWnd);
  if (!window) return 0;
  const std::shared_ptr<platform::Queue>& mine = platform::CurrentQueue();
  if (window->owner == mine) return window->proc(hWnd, Msg, wParam, lParam);

  using State = platform::SentMessage::State;
  auto sent = std::make_shared<platform::SentMessage>();
  sent->hwnd = hWnd;
  sent->message = Msg;
  sent->wparam = wParam;
  sent->lparam = lParam;
  sent->reply_to = mine;
  {
    platform::Queue& owner = *window->owner;
    std::lock_guard lock(owner.mutex);
    if (!owner.alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner.sent.push_back(sent);
    owner.changed.notify_all();
  }

  platform::Clock& clock = platform::CurrentClock();
  const ULONGLONG start = clock.MonotonicMs();
  std::unique_lock lock(mine->mutex);
  while (sent->state != State::kDone) {
    if (!mine->sent.empty()) {
      // Messages sent to this thread's windows run while it waits, so two
      // threads sending to each other do not block each other.
      lock.unlock();
      platform::ProcessOneSent(mine);
      lock.lock();
      continue;
    }
    if (sent->state == State::kQueued && clock.MonotonicMs() - start >= platform::kSendMessageWaitMs) {
      sent->state = State::kAbandoned;
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
    mine->changed.wait_for(lock, std::chrono::milliseconds(10));
  }
  return sent->result;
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
      return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
    queue->changed.wait(lock);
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
  std::lock_guard lock(queue->mutex);
  return platform::TakePosted(*queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE
                                                                                                                : FALSE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
  std::shared_ptr<platform::Window> window = WindowOrFail(lpMsg->hwnd);
  if (!window) return 0;
  return window->proc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL TranslateMessage(const MSG* /*lpMsg*/) { return FALSE; }

void PostQuitMessage(int nExitCode) {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  std::lock_guard lock(queue->mutex);
  queue->quit = true;
  queue->quit_code = nExitCode;
  queue->changed.notify_all();
}
