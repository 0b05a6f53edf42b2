// Threads kept for the runs of thread blocks, so an owner that starts many
// short runs has them on a few long-lived threads instead of a thread per run.
// A run on a kept thread is the same run as on a thread of its own (its
// information published, its status, ended flag and let-go wait). A thread is
// made whenever a run comes and none is idle, so no run waits for another; the
// owner's limit on its running blocks limits the threads. Closing ends every
// kept thread once the runs already handed over have ended.
#include "infoblock/rules/thread_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>

#include "core/lock.h"
#include "infoblock/rules/action_thread.h"
#include "platform/afx/thread.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/errors.h"

struct CVOKThreadPool::State {
  // Guards the queue of runs handed over and the pool's state. A leaf: held
  // only while they are read or changed, never across a run.
  CVOKLock mutex{kVOKLockLeaf, "CVOKThreadPool::State::mutex"};
  // Wakes idle threads when a run comes or the pool closes.
  std::condition_variable_any work;
  // Wakes a closer when a thread ends.
  std::condition_variable_any ended;
  std::deque<CVOKThread*> runs VOK_GUARDED_BY(mutex);
  int idle VOK_GUARDED_BY(mutex) = 0;
  bool open VOK_GUARDED_BY(mutex) = false;
  // The threads made and not yet ended (read by the closer's wait).
  std::atomic<int> threads{0};
};

namespace {

// A kept thread: takes the runs handed over until the pool is closed and
// none is left. The parameter is a heap copy of the pool's state, so that
// the state outlives the pool as long as a thread uses it.
UINT KeptThreadProc(LPVOID parameter) {
  const std::unique_ptr<std::shared_ptr<CVOKThreadPool::State>> held(
      static_cast<std::shared_ptr<CVOKThreadPool::State>*>(parameter));
  CVOKThreadPool::State& state = **held;
  for (;;) {
    CVOKThread* run = nullptr;
    {
      CVOKLockGuard lock(state.mutex);
      ++state.idle;
      while (state.runs.empty() && state.open) state.work.wait(lock);
      --state.idle;
      if (state.runs.empty()) {
        // Closed, and every run handed over has been taken.
        state.threads.fetch_sub(1, std::memory_order_acq_rel);
        state.ended.notify_all();
        return 0;
      }
      run = state.runs.front();
      state.runs.pop_front();
    }
    ActionThreadProc(run);
  }
}

}  // namespace

CVOKThreadPool::CVOKThreadPool() : m_state(std::make_shared<State>()) {}

CVOKThreadPool::~CVOKThreadPool() {
  CVOKLockGuard lock(m_state->mutex);
  m_state->open = false;
  m_state->work.notify_all();
}

void CVOKThreadPool::Open() {
  CVOKLockGuard lock(m_state->mutex);
  m_state->open = true;
}

CVOKThreadPool::Begun CVOKThreadPool::Begin(CVOKThread* thread) {
  if (thread == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Begun::kNoThread;
  }
  {
    CVOKLockGuard lock(m_state->mutex);
    if (!m_state->open) return Begun::kClosed;
    m_state->runs.push_back(thread);
    // Each idle thread takes one run: a run beyond them gets a new thread.
    if (m_state->runs.size() <= static_cast<size_t>(m_state->idle)) {
      m_state->work.notify_one();
      return Begun::kRunning;
    }
    m_state->threads.fetch_add(1, std::memory_order_acq_rel);
  }
  auto* parameter = new std::shared_ptr<State>(m_state);
  if (AfxBeginThread(&KeptThreadProc, parameter, thread->GetThreadPriority(), VOK_THREAD_STACK_BYTES, 0) != nullptr) {
    return Begun::kRunning;
  }
  const DWORD error = GetLastError();
  delete parameter;
  CVOKLockGuard lock(m_state->mutex);
  m_state->threads.fetch_sub(1, std::memory_order_acq_rel);
  m_state->ended.notify_all();
  // A thread that became idle meanwhile may have taken the run already.
  for (auto it = m_state->runs.begin(); it != m_state->runs.end(); ++it) {
    if (*it != thread) continue;
    m_state->runs.erase(it);
    SetLastError(error);
    return Begun::kNoThread;
  }
  return Begun::kRunning;
}

BOOL CVOKThreadPool::Close(DWORD timeoutMs) {
  CVOKLockGuard lock(m_state->mutex);
  m_state->open = false;
  m_state->work.notify_all();
  State& state = *m_state;
  return platform::WaitOnClock(state.ended, lock, timeoutMs,
                               [&state] { return state.threads.load(std::memory_order_acquire) == 0; })
             ? TRUE
             : FALSE;
}

int CVOKThreadPool::GetThreadCount() const { return m_state->threads.load(std::memory_order_acquire); }
