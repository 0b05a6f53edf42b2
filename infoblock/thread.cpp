/*
 * Runs an info block's work on a worker thread and lets other threads follow and steer it.
 * Starting creates the thread, which fills in an information block, enters it in a process-wide
 * map keyed by thread ID, and only then wakes the starter. Stop and pause are cooperative: a
 * requester sets flags in that block, and the work has to poll them. The map leads running code
 * back to its own block, whose parent is the thread object. At the end the result, the ended
 * status and the done flag are set in that order.
 */
#include "infoblock/thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "platform/afx/thread.h"
#include "platform/com/com.h"
#include "platform/ui/window.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"

namespace {

// With VOK_PAUSE_WAIT_POLLS at 60000, a wait for a pause lasts at least 60000 x 100 ms = 6,000,000
// ms, or 100 minutes, before it fails.
constexpr DWORD kPollMs = 100;
constexpr UINT kThreadStackSize = 0x200000;

// The application's thread map. Never destroyed: worker threads may still
// unregister while the process exits.
struct ThreadMap {
  // Guards the three members below; the main thread's ID and block change together under it.
  std::mutex mutex;
  // The blocks are not owned: erasing an entry leaves its block alone.
  std::unordered_map<DWORD, CZIBVOKThreadInfo*> threads;
  DWORD mainThreadId = 0;
  CZIBVOKThreadInfo* mainInfo = nullptr;
};

ThreadMap& Threads() {
  static ThreadMap* map = new ThreadMap;
  return *map;
}

}  // namespace

// Carries no state of its own: the conditions waited for are the atomic flags in CVOKThread. It is
// shared so that the ending thread can still unlock the mutex after the thread object is deleted.
struct VOKThreadStartSignal {
  std::mutex mutex;
  std::condition_variable changed;
};

// --- CZIBVOKThreadInfo -------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKThreadInfo, CVOKInfoBlock)

CZIBVOKThreadInfo::CZIBVOKThreadInfo() : CVOKInfoBlock(VOK_CLASSID_THREAD_INFO) {
  AddDataItem(&m_handle, CVOKString(u"Handle"), 0);
  AddDataItem(&m_id, CVOKString(u"ID"), 0);
  AddDataItem(&m_status, CVOKString(u"Status"), 0);
  AddDataItem(&m_stop, CVOKString(u"Stop"), 0);
  AddDataItem(&m_pause, CVOKString(u"Pause"), 0);
  AddDataItem(&m_wasPaused, CVOKString(u"WasPaused"), 0);
  AddDataItem(&m_started, CVOKString(u"Started"), 0);
}

CZIBVOKThreadInfo::~CZIBVOKThreadInfo() = default;

// Must run on the thread being described, because AfxGetThread answers for the caller. Without a
// CWinThread, a reused block keeps the handle and ID it had before.
void CZIBVOKThreadInfo::RecordThread() {
  if (CWinThread* thread = AfxGetThread()) {
    m_handle.SetValue(thread->m_hThread);
    m_id.SetValue(thread->m_nThreadID);
  }
  SetStatus(VOK_THREAD_RUNNING);
  m_started.SetCurrentTime();
}

// --- The thread map ------------------------------------------------------------

void VOKSetMainThreadInfo(DWORD mainThreadId, CZIBVOKThreadInfo* info) {
  ThreadMap& map = Threads();
  std::lock_guard lock(map.mutex);
  map.mainThreadId = info != nullptr ? mainThreadId : 0;
  map.mainInfo = info;
}

BOOL VOKRegisterThreadInfo(DWORD threadId, CZIBVOKThreadInfo* info) {
  if (threadId == 0 || info == nullptr) return FALSE;
  ThreadMap& map = Threads();
  std::lock_guard lock(map.mutex);
  // Replaces an entry already held for this ID, since Windows may reuse the ID of an ended thread.
  map.threads[threadId] = info;
  return TRUE;
}

void VOKUnregisterThreadInfo(DWORD threadId) {
  ThreadMap& map = Threads();
  std::lock_guard lock(map.mutex);
  map.threads.erase(threadId);
}

// The mutex covers the lookup only, not the returned block's lifetime.
CZIBVOKThreadInfo* GetCurrentThreadInfo() {
  if (!HasApp()) return nullptr;
  const DWORD id = GetCurrentThreadId();
  ThreadMap& map = Threads();
  std::lock_guard lock(map.mutex);
  if (map.mainInfo != nullptr && id == map.mainThreadId) return map.mainInfo;
  auto found = map.threads.find(id);
  return found == map.threads.end() ? nullptr : found->second;
}

// --- CVOKThread ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKThread, CVOKInfoBlock)

CVOKThread::CVOKThread(DWORD classId)
    : CVOKInfoBlock(classId), m_startSignal(std::make_shared<VOKThreadStartSignal>()) {}

CVOKThread::~CVOKThread() = default;

// A thread that was never started has no block and so reads as ended, just like a finished one.
INT CVOKThread::GetRunState() const {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  return info != nullptr ? info->GetStatus() : VOK_THREAD_ENDED;
}

BOOL CVOKThread::IsEnded() const { return GetRunState() == VOK_THREAD_ENDED ? TRUE : FALSE; }

BOOL CVOKThread::IsPaused() const { return GetRunState() == VOK_THREAD_PAUSED ? TRUE : FALSE; }

BOOL CVOKThread::IsRunning() const { return GetRunState() == VOK_THREAD_RUNNING ? TRUE : FALSE; }

// A run that failed and has ended gives FALSE: its last result is 0 and its status is ended.
BOOL CVOKThread::HasRunOrIsRunning() const {
  if (m_lastResult.Load() == 1) return TRUE;
  return GetRunState() != VOK_THREAD_ENDED ? TRUE : FALSE;
}

BOOL CVOKThread::SetStopRequest() {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info == nullptr) return FALSE;
  info->SetStop(TRUE);
  return TRUE;
}

BOOL CVOKThread::ClearPauseRequest() {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info == nullptr) return FALSE;
  info->SetPause(FALSE);
  return TRUE;
}

BOOL CVOKThread::RequestPause(BOOL wait) {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info == nullptr) return TRUE;
  info->SetPause(TRUE);
  if (!wait) return TRUE;
  for (DWORD poll = 0; poll < VOK_PAUSE_WAIT_POLLS; ++poll) {
    if (info->GetStatus() != VOK_THREAD_RUNNING) return TRUE;
    Sleep(kPollMs);
  }
  // Catches a change during the last sleep, which the loop no longer checks.
  if (info->GetStatus() != VOK_THREAD_RUNNING) return TRUE;
  return ErrorFailCancelled();
}

// Only the running status qualifies: a paused thread gets FALSE and no stop request.
BOOL CVOKThread::StopAndWait(BOOL wait, HWND waiter) {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info == nullptr || info->GetStatus() != VOK_THREAD_RUNNING) return FALSE;
  info->SetStop(TRUE);
  if (!wait) return TRUE;
  return WaitUntilEnded(waiter);
}

// TRUE means the status is ended, which comes before the done flag. ThreadProc still touches the
// object in between, so deleting it must wait for IsDone().
BOOL CVOKThread::WaitUntilEnded(HWND waiter) {
  // The object is held under its block lock for the wait, so that it cannot
  // be deleted under the waiter; the lock is released at the end.
  CVOKInfoBlockLock lock(GetBusyFlag());
  for (;;) {
    CZIBVOKThreadInfo* info = GetThreadInfo();
    if (info == nullptr || info->GetStatus() == VOK_THREAD_ENDED) return TRUE;
    if (waiter != nullptr && IsWindow(waiter)) {
      MSG msg;
      // The worker may be blocked in SendMessageW to a window of this thread; without this pump
      // both would wait for each other.
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    CZIBVOKThreadInfo* own = GetCurrentThreadInfo();
    // A worker waiting for another thread can itself be stopped; the awaited thread keeps running.
    if (own != nullptr && own != info && own->IsStopRequested()) return ErrorFailCancelled();
    Sleep(kPollMs);
  }
}

CZIBVOKThreadInfo* CVOKThread::GetOrCreateThreadInfo() {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info != nullptr) return info;
  // Made as a sub-block of this object, so that GetParent() on the information block leads back to
  // the thread. It is kept and reused by later runs.
  info = DYNAMIC_DOWNCAST(CZIBVOKThreadInfo,
                          CreateSubBlock(RUNTIME_CLASS(CZIBVOKThreadInfo), 0, CString(u"ThreadInfo"), -1));
  if (info != nullptr) m_threadInfo.store(info, std::memory_order_release);
  return info;
}

BOOL CVOKThread::StartThread() {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info != nullptr) {
    if (info->GetStatus() != VOK_THREAD_ENDED) return ErrorFail();  // still running: no second thread
    // The block survives from the previous run, and an old stop request would otherwise end the
    // new one.
    info->SetStop(FALSE);
    info->SetPause(FALSE);
  }
  // Both flags are reset before the thread exists; resetting them later could wipe out what a fast
  // thread has already set.
  m_done.store(false, std::memory_order_release);
  m_published.store(false, std::memory_order_release);

  CWinThread* thread = AfxBeginThread(&CVOKThread::ThreadProc, this, GetThreadPriority(), kThreadStackSize, 0);
  if (thread == nullptr) {
    // No thread will ever set the flag for this attempt, so it is restored here.
    m_done.store(true, std::memory_order_release);
    return ErrorAddLastError(VOK_ERROR_GENERAL);
  }
  // From here the new thread owns the object's run. Wait (real time, since
  // the wait is for the thread's real work) until it has published its
  // information block, or has ended without doing so.
  bool published = false;
  {
    std::unique_lock lock(m_startSignal->mutex);
    // The condition is tested before sleeping, so a thread that published earlier is not missed.
    m_startSignal->changed.wait_for(lock, std::chrono::milliseconds(VOK_THREAD_START_WAIT_MS), [&] {
      return m_published.load(std::memory_order_acquire) || m_done.load(std::memory_order_acquire);
    });
    published = m_published.load(std::memory_order_acquire);
  }
  // Tested before the done flag: a short run may have set both, and it counts as started even if
  // its work failed.
  if (published) return TRUE;
  if (m_done.load(std::memory_order_acquire)) {
    // The thread failed before it published; its errors are on this block.
    return GetErrorCount() > 0 ? ErrorPropagate() : ErrorFail();
  }
  SetLastError(ERROR_TIMEOUT);
  return ErrorAddLastError(VOK_ERROR_GENERAL);
}

UINT CVOKThread::ThreadProc(LPVOID parameter) {
  auto* self = static_cast<CVOKThread*>(parameter);
  // Kept here: the object may be gone once the done flag is set.
  const std::shared_ptr<VOKThreadStartSignal> signal = self->m_startSignal;
  self->SetWalkStop(GetCurrentThreadId());
  self->RunThreadBody(TRUE);
  self->SetWalkStop(0);
  // Last touch of the object: a waiter may delete it once the flag is set.
  std::lock_guard lock(signal->mutex);
  self->m_done.store(true, std::memory_order_release);
  signal->changed.notify_all();
  return 0;
}

BOOL CVOKThread::RunThreadBody(BOOL ownThread) {
  // Inline work gets no block or map entry; GetCurrentThreadInfo() keeps answering with the
  // caller's.
  if (!ownThread) {
    const BOOL result = RunThreadWork();
    m_lastResult.Store(result ? 1 : 0);
    return result;
  }
  if (!HasApp()) {
    m_lastResult.Store(0);
    return ErrorFailNullObject();
  }
  CZIBVOKThreadInfo* info = GetOrCreateThreadInfo();
  if (info == nullptr) {
    m_lastResult.Store(0);
    return ErrorFail();
  }
  // Must precede publishing: a reused block still says ended from its last run, and the starter
  // would see that.
  info->RecordThread();
  info->SetWasPaused(FALSE);
  // The thread's work may use COM objects: the thread joins the
  // multithreaded apartment for the run and leaves it at the end.
  info->SetComInitialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) ? TRUE : FALSE);
  const DWORD id = GetCurrentThreadId();
  VOKRegisterThreadInfo(id, info);
  {
    // Setting the flag under the mutex keeps the wake-up from falling between the starter's test
    // and its sleep.
    std::lock_guard lock(m_startSignal->mutex);
    m_published.store(true, std::memory_order_release);
    m_startSignal->changed.notify_all();
  }

  const BOOL result = RunThreadWork();
  // Stored before the ended status, so whoever sees that status reads this run's result.
  m_lastResult.Store(result ? 1 : 0);

  // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
  if (info->GetComInitialised()) {
    CoUninitialize();
    info->SetComInitialised(FALSE);
  }
  info->SetStatus(VOK_THREAD_ENDED);
  VOKUnregisterThreadInfo(id);
  return result;
}

BOOL CVOKThread::RunThreadWork() { return TRUE; }

CVOKThread* CVOKThread::FindRunningThread() {
  for (CVOKInfoBlock* block = this; block != nullptr; block = block->GetParent()) {
    CVOKThread* thread = DYNAMIC_DOWNCAST(CVOKThread, block);
    if (thread != nullptr && thread->GetThreadInfo() != nullptr) return thread;
  }
  return nullptr;
}

// Work nested inside a running thread has no block of its own, so the nearest ancestor with one
// does the pausing. TRUE tells the work to stop, FALSE to go on.
BOOL CVOKThread::Pause() {
  if (GetThreadInfo() != nullptr) return PauseThread();
  for (CVOKInfoBlock* block = GetParent(); block != nullptr; block = block->GetParent()) {
    CVOKThread* thread = DYNAMIC_DOWNCAST(CVOKThread, block);
    if (thread != nullptr && thread->GetThreadInfo() != nullptr) return thread->Pause();
  }
  return FALSE;
}

BOOL CVOKThread::PauseThread() {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info == nullptr) return FALSE;
  info->SetWasPaused(TRUE);
  // A stop request ends the pause even while the pause request is still set.
  while (info->IsPauseRequested() && !info->IsStopRequested()) {
    Sleep(kPollMs);
    CZIBVOKThreadInfo* current = GetCurrentThreadInfo();
    CVOKThread* parent = current != nullptr ? DYNAMIC_DOWNCAST(CVOKThread, current->GetParent()) : nullptr;
    if (parent != nullptr && parent->GetWindow() != nullptr) {
      // Posted, not sent, so a busy window cannot hold up this loop.
      PostMessageW(parent->GetWindow(), VOK_WM_THREAD_STATUS_CHANGED, reinterpret_cast<WPARAM>(this), 0);
    }
  }
  if (info->IsStopRequested()) return info->IsStopRequested();
  ContinueThread();
  return FALSE;
}

BOOL CVOKThread::ContinueThread() { return TRUE; }

// Blocks until the window's thread has handled the message.
void CVOKThread::NotifyThreadWindow() {
  CZIBVOKThreadInfo* current = GetCurrentThreadInfo();
  CVOKThread* parent = current != nullptr ? DYNAMIC_DOWNCAST(CVOKThread, current->GetParent()) : nullptr;
  if (parent != nullptr && parent->GetWindow() != nullptr) {
    SendMessageW(parent->GetWindow(), VOK_WM_THREAD_STATUS_CHANGED, reinterpret_cast<WPARAM>(this), 0);
  }
}

// Climbs until a parent is not a CVOKThread. With the base method at each level, three nested
// threads send three messages, each carrying its own level's object.
void CVOKThread::NotifyStatusChanged(INT status) {
  NotifyThreadWindow();
  if (CVOKThread* parent = DYNAMIC_DOWNCAST(CVOKThread, GetParent())) parent->NotifyStatusChanged(status);
}
