// The message queues of the threads: posting, sending to another thread's
// windows and waiting for the answer, and the loops that take and dispatch.
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/threads.h"

namespace platform {
namespace {

// The first answer wins: when ReplyMessage has already set kDone, the value the procedure returns
// later is dropped. The lock is that of the sender's queue, so the caller must not hold it.
void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  std::lock_guard lock(sent->reply_to->mutex);
  if (sent->state == SentMessage::State::kDone) return;  // answered early by ReplyMessage
  sent->result = result;
  sent->state = SentMessage::State::kDone;
  sent->reply_to->changed.notify_all();
}

// Ends a thread's queue: its windows get WM_DESTROY (on the ending thread,
// their owner) and go, waiting senders get 0.
void EndQueue(const std::shared_ptr<Queue>& queue) {
  // Copies the records so that the procedures below run without the table mutex; the shared
  // pointers keep each record alive meanwhile.
  std::vector<std::pair<HWND, std::shared_ptr<Window>>> owned;
  {
    WindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (const auto& [handle, window] : table.windows) {
      if (window->owner == queue) owned.emplace_back(reinterpret_cast<HWND>(handle), window);
    }
  }
  // The map has no defined order, so sorting fixes one: the highest handle goes first, 0x10020
  // before 0x10010.
  std::sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Runs before the records leave the table, so a procedure can still look up its own handle.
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
    // Send and the posting functions test alive under this same mutex, so nothing can be queued
    // after the swap below and left without an answer.
    queue->alive = false;
    queue->posted.clear();
    // Swapped out because Complete locks the sender's queue; doing that with this mutex held could
    // deadlock two threads that end together.
    pending.swap(queue->sent);
  }
  for (const auto& sent : pending) Complete(sent, 0);
}

struct ThreadQueueHolder {
  std::shared_ptr<Queue> queue;
  // Runs as the thread ends. The member still holds the queue during EndQueue, so CurrentQueue
  // called from a WM_DESTROY handler finds this queue and makes no new one.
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
  // True means a message was taken off, even an abandoned one that was not run, so callers loop
  // until false. The caller must not hold the queue's mutex.
  std::shared_ptr<SentMessage> sent;
  {
    std::lock_guard lock(queue->mutex);
    if (queue->sent.empty()) return false;
    sent = std::move(queue->sent.front());
    // Removed before it runs, so a message loop inside the procedure cannot take it a second time.
    queue->sent.pop_front();
  }
  {
    std::lock_guard lock(sent->reply_to->mutex);
    // A sender that gave up may have left: its parameters are no longer valid.
    if (sent->state == SentMessage::State::kAbandoned) return true;
    // From here the sender no longer times out, as Send abandons only kQueued messages; pointers
    // in the parameters therefore stay valid until an answer is given.
    sent->state = SentMessage::State::kStarted;
  }
  std::shared_ptr<Window> window = FindWindowRecord(sent->hwnd);
  LRESULT result = 0;
  // Handling nests: while the procedure for A waits in a Send of its own, B may run here.
  // ReplyMessage must then answer B, and A again once B is finished.
  std::shared_ptr<SentMessage> outer = std::exchange(t_handling, sent);
  // The window may have gone since the message was queued; the sender then gets 0.
  if (window && window->owner == queue) {
    result = window->proc.load()(sent->hwnd, sent->message, sent->wparam, sent->lparam);
  }
  t_handling = std::move(outer);
  Complete(sent, result);
  return true;
}

// A null hwnd accepts every window, and 0 for both bounds accepts every message; otherwise both
// bounds are inclusive.
bool Matches(const MSG& msg, HWND hwnd, UINT min, UINT max) {
  if (hwnd != nullptr && msg.hwnd != hwnd) return false;
  if (min == 0 && max == 0) return true;
  return msg.message >= min && msg.message <= max;
}

// Looks for a posted message (or the quit request) with the queue locked.
bool TakePosted(Queue& queue, MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
  // Takes the oldest match; messages skipped by the filter keep their places for a later call.
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Matches(*it, hwnd, min, max)) continue;
    *msg = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  // The quit request is reached only when no posted message matches, and it ignores the filter.
  // With remove false it stays set and is found again.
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
  // Still true, since false is kept for a time-out; the failure shows in the last error and a
  // result of 0.
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return true;
  }
  const std::shared_ptr<Queue>& mine = CurrentQueue();
  // A window of the same thread is called directly, so wait_ms does not limit it.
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
  // The answer may already be there before this lock is taken; the loop tests the state before it
  // waits, so a notification sent earlier is not missed.
  std::unique_lock lock(mine->mutex);
  while (sent->state != State::kDone) {
    if (!mine->sent.empty()) {
      // Messages sent to this thread's windows run while it waits, so two
      // threads sending to each other do not block each other.
      lock.unlock();
      // Unlocked around this call because ProcessOneSent locks the same mutex, which is not
      // recursive.
      ProcessOneSent(mine);
      lock.lock();
      continue;
    }
    // The time-out covers only the wait for the start. With wait_ms 100, a message still queued
    // after 100 ms is given up, while one started at 99 ms is waited for until it is answered.
    if (sent->state == State::kQueued && clock.MonotonicMs() - start >= wait_ms) {
      // The entry stays in the other thread's queue; ProcessOneSent sees this state there and
      // skips it.
      sent->state = State::kAbandoned;
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    // Waits in short slices so that the clock is read again even when nothing notifies.
    mine->changed.wait_for(lock, std::chrono::milliseconds(10));
  }
  *result = sent->result;
  return true;
}

}  // namespace

// The calling thread's last error can still change, as Send records its failures there.
void SendIfAlive(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT ignored;
  Send(hwnd, message, wparam, lparam, kSendMessageWaitMs, &ignored);
}

// The queues of the threads that have one, by thread ID.
struct QueueTable {
  std::mutex mutex;
  // Weak, so the table does not keep the queue of an ended thread alive.
  std::unordered_map<DWORD, std::weak_ptr<Queue>> queues;
};

QueueTable& Queues() {
  // Never freed, so threads still running during process exit can use it.
  static QueueTable* queues = new QueueTable;
  return *queues;
}

const std::shared_ptr<Queue>& CurrentQueue() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<Queue>();
    t_queue.queue->thread_id = GetCurrentThreadId();
    QueueTable& queues = Queues();
    std::lock_guard lock(queues.mutex);
    // Clears out entries of ended threads whenever a new queue is made, which keeps the table from
    // growing with every thread.
    std::erase_if(queues.queues, [](const auto& entry) { return entry.second.expired(); });
    queues.queues[t_queue.queue->thread_id] = t_queue.queue;
  }
  return t_queue.queue;
}

// Handles messages until none is left, including those the handlers post meanwhile, and returns
// the count. It does not wait, and it leaves a quit request in place for GetMessageW or
// PeekMessageW.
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
        // Taken off and unlocked before dispatch, because the procedure may post to this same
        // queue.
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
  // The calling thread cannot be waiting in GetMessageW while it polls here, so its own ID is
  // refused.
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
      // The waiting flag alone is not enough: after a post it stays true until the owner wakes and
      // takes the lock. A filtered GetMessageW can also wait with unmatched messages still posted.
      if (queue->waiting && queue->sent.empty() && queue->posted.empty()) return TRUE;
    }
    // Tested after the idle check, so a time-out of 0 still makes one check.
    if (clock.MonotonicMs() - start >= timeout_ms) {
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    clock.SleepMs(1);
  }
}

BOOL RunModalLoop(HWND modal, BOOL (*done)(void* context), void* context, BOOL (*filter)(HWND modal, MSG* msg)) {
  const std::shared_ptr<Queue> queue = CurrentQueue();
  // Nested loops push and pop in pairs, so the innermost modal window is at the back.
  queue->modal.push_back(modal);
  BOOL ended_normally = TRUE;
  // done is asked before each message is fetched; with a null done only WM_QUIT ends the loop.
  while (done == nullptr || !done(context)) {
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      // GetMessageW has cleared the quit request, so it is set again with the same code for the
      // loop outside this one. Without this, only the innermost loop would end.
      PostQuitMessage(static_cast<int>(msg.wParam));
      ended_normally = FALSE;
      break;
    }
    // A filter that returns true has dealt with the message, which is then not dispatched.
    if (filter != nullptr && filter(modal, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  queue->modal.pop_back();
  return ended_normally;
}

}  // namespace platform

using platform::FindWindowRecord;
using platform::WindowOrFail;

DWORD GetQueueStatus(UINT flags) {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  std::lock_guard lock(queue->mutex);
  UINT status = 0;
  // A pending quit counts as a posted message, because TakePosted delivers it as one.
  if (!queue->posted.empty() || queue->quit) status |= QS_POSTMESSAGE;
  if (!queue->sent.empty()) status |= QS_SENDMESSAGE;
  status &= flags;
  // Both words carry the same bits, so the high word does not tell new messages from old ones.
  return MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status));
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null handle fails without touching the last error.
  if (hWnd == nullptr) return FALSE;
  std::shared_ptr<platform::Window> window = FindWindowRecord(hWnd);
  if (window) {
    platform::Queue& queue = *window->owner;
    std::lock_guard lock(queue.mutex);
    // The record may outlive its thread's queue; a post to an ended queue falls through to the
    // error below.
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
  // A thread has no entry until its first CurrentQueue call, so posting to it before that fails.
  if (!target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(target->mutex);
  if (!target->alive) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With no window, DispatchMessageW ignores this message; the receiving loop must act on it
  // itself.
  target->posted.push_back(MSG{nullptr, Msg, wParam, lParam, GetTickCount(), {0, 0}});
  target->changed.notify_all();
  return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  // A time-out is not reported apart from the last error: result is then the 0 that Send stored at
  // the start.
  platform::Send(hWnd, Msg, wParam, lParam, platform::kSendMessageWaitMs, &result);
  return result;
}

LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT /*fuFlags*/, UINT uTimeout,
                            DWORD_PTR* lpdwResult) {
  // Checked here because Send returns true for a missing window, which would otherwise count as
  // answered.
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT result;
  const bool answered = platform::Send(hWnd, Msg, wParam, lParam, uTimeout, &result);
  if (lpdwResult != nullptr) *lpdwResult = static_cast<DWORD_PTR>(result);
  return answered ? 1 : 0;
}

// Direct calls within one thread do not set t_handling, so they do not count by themselves.
BOOL InSendMessage() { return platform::t_handling != nullptr ? TRUE : FALSE; }

// Lets the sender go on while the procedure is still running. After that, pointers in the
// message's parameters may no longer be valid. A second reply returns FALSE.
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
    // Sent messages run inside this call and are not returned to the caller; they go ahead of
    // posted ones.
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
    // Set and read under the mutex, which the wait releases; WaitForThreadIdle relies on it.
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
  // A message only looked at leaves the key state alone; it counts once it is taken.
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
  // wParam is used as an index, so values of 256 and above are dropped first.
  if ((msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) || msg.wParam >= t_keys_down.size()) return;
  t_keys_down[msg.wParam] = msg.message == WM_KEYDOWN;
}
}  // namespace platform

SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || static_cast<std::size_t>(nVirtKey) >= platform::t_keys_down.size()) return 0;
  // The top bit makes the SHORT negative for a key that is down. The toggle bit is not reported.
  return platform::t_keys_down[static_cast<std::size_t>(nVirtKey)] ? static_cast<SHORT>(0x8000) : 0;
}

void PostQuitMessage(int nExitCode) {
  const std::shared_ptr<platform::Queue>& queue = platform::CurrentQueue();
  std::lock_guard lock(queue->mutex);
  // A flag, not a queued message: posted messages that match are taken first, and a second call
  // replaces the exit code. After posting A and quitting with 3, an unfiltered GetMessageW returns
  // A, then WM_QUIT with wParam 3.
  queue->quit = true;
  queue->quit_code = nExitCode;
  queue->changed.notify_all();
}
