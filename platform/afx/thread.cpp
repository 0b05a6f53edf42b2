// The class library's worker threads over pthreads: CWinThread, AfxBeginThread
// and AfxGetThread. The starter, the thread and its handle share one state; a
// thread made with CREATE_SUSPENDED runs only once ResumeThread lets it, and a
// thread that could not be made leaves the object without a handle.
#include "platform/afx/thread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace platform {

// What the starter, the thread and the handle share about one thread.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable changed;
  DWORD thread_id = 0;    // set by the thread when it begins
  bool suspended = true;  // the thread waits before its procedure
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
};

namespace {

class ThreadHandleObject final : public HandleObject {
 public:
  explicit ThreadHandleObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}
  const std::shared_ptr<ThreadState>& state() const { return state_; }

 private:
  std::shared_ptr<ThreadState> state_;
};

struct StartBlock {
  std::shared_ptr<ThreadState> state;
  CWinThread* thread;
};

thread_local CWinThread* t_current_thread = nullptr;
std::atomic<unsigned> g_failing_creations{0};

// How long a starter waits for a created thread to report its ID.
constexpr DWORD kThreadIdWaitMs = 30000;

bool TakeInjectedFailure() {
  unsigned count = g_failing_creations.load();
  while (count > 0) {
    if (g_failing_creations.compare_exchange_weak(count, count - 1)) return true;
  }
  return false;
}

void* ThreadTrampoline(void* argument) {
  StartBlock* start = static_cast<StartBlock*>(argument);
  std::shared_ptr<ThreadState> state = std::move(start->state);
  CWinThread* self = start->thread;
  delete start;

  // The one hand-over of a thread that runs at once: the ID goes to the
  // starter (and to the thread object, which the starter does not touch
  // again: an auto-deleting thread may end and delete it at any time now).
  const DWORD id = GetCurrentThreadId();
  {
    std::unique_lock lock(state->mutex);
    state->thread_id = id;
    self->m_nThreadID = id;
    state->changed.notify_all();
    if (state->suspended) state->changed.wait(lock, [&] { return !state->suspended; });
  }
  if (state->priority.load() != THREAD_PRIORITY_NORMAL) {
    ApplyThreadPriority(id, state->priority.load());  // best effort
  }

  t_current_thread = self;
  const UINT code = self->m_pfnThreadProc(self->m_pThreadParams);
  t_current_thread = nullptr;
  if (self->m_bAutoDelete) delete self;

  std::lock_guard lock(state->mutex);
  state->ended = true;
  state->exit_code = code;
  state->changed.notify_all();
  return nullptr;
}

}  // namespace

BOOL WaitForThreadEnd(HANDLE handle, DWORD timeout_ms, DWORD* exit_code) {
  std::shared_ptr<HandleObject> object = ReferenceHandle(handle);
  auto* thread_object = dynamic_cast<ThreadHandleObject*>(object.get());
  if (thread_object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ThreadState& state = *thread_object->state();
  std::unique_lock lock(state.mutex);
  if (!WaitOnClock(state.changed, lock, timeout_ms, [&] { return state.ended; })) {
    SetLastError(WAIT_TIMEOUT);
    return FALSE;
  }
  if (exit_code != nullptr) *exit_code = state.exit_code;
  return TRUE;
}

void FailNextThreadCreations(unsigned count) { g_failing_creations.store(count); }

}  // namespace platform

IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  if (m_hThread != nullptr) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize) {
  if (m_hThread != nullptr || m_pfnThreadProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (platform::TakeInjectedFailure()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::shared_ptr<platform::ThreadState> state;
  std::shared_ptr<platform::ThreadHandleObject> handle_object;
  platform::StartBlock* start = nullptr;
  try {
    state = std::make_shared<platform::ThreadState>();
    handle_object = std::make_shared<platform::ThreadHandleObject>(state);
    start = new platform::StartBlock{state, this};
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  state->priority.store(priority_);

  HANDLE handle = platform::RegisterHandle(handle_object);
  if (handle == nullptr) {
    delete start;
    return FALSE;
  }

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  int error = 0;
  if (nStackSize != 0) {
    error = pthread_attr_setstacksize(&attributes, std::max<size_t>(nStackSize, PTHREAD_STACK_MIN));
  }
  // The thread runs at once unless created suspended; the object is
  // complete before the thread can see it.
  state->suspended = (dwCreateFlags & CREATE_SUSPENDED) != 0;
  m_hThread = handle;
  state_ = state;
  pthread_t native;
  if (error == 0) error = pthread_create(&native, &attributes, platform::ThreadTrampoline, start);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    m_hThread = nullptr;
    state_.reset();
    delete start;
    CloseHandle(handle);
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(error));
    return FALSE;
  }

  std::unique_lock lock(state->mutex);
  platform::WaitOnClock(state->changed, lock, platform::kThreadIdWaitMs, [&] { return state->thread_id != 0; });
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  if (!state_) return 0xFFFFFFFFu;
  std::lock_guard lock(state_->mutex);
  if (!state_->suspended) return 0;
  state_->suspended = false;
  state_->changed.notify_all();
  return 1;
}

BOOL CWinThread::SetThreadPriority(int nPriority) {
  priority_ = nPriority;
  if (!state_) return TRUE;
  state_->priority.store(nPriority);
  DWORD id = 0;
  bool started = false;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->thread_id;
    started = !state_->suspended && !state_->ended;
  }
  // A suspended thread applies its priority itself when it begins.
  if (!started || id == 0) return TRUE;
  return platform::ApplyThreadPriority(id, nPriority);
}

int CWinThread::GetThreadPriority() const { return priority_; }

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, void* /*lpSecurityAttrs*/) {
  CWinThread* thread = new (std::nothrow) CWinThread(pfnThreadProc, pParam);
  if (thread == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The thread applies its priority itself as it begins, so it need not be
  // created suspended and resumed.
  thread->SetThreadPriority(nPriority);
  if (!thread->CreateThread(dwCreateFlags, nStackSize)) {
    const DWORD error = GetLastError();
    delete thread;
    SetLastError(error);
    return nullptr;
  }
  return thread;
}

CWinThread* AfxGetThread() { return platform::t_current_thread; }
