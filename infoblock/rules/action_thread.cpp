// Running threads of the info-block model: the thread information block of a
// running thread, the application's thread map and the thread base of every
// action, which runs its work inline or on a worker thread of its own and
// answers stop and pause requests. Starting a thread waits, bounded, until the
// new thread has published its information, so a stop asked right after a start
// always reaches it. The thread map is never destroyed, as worker threads may
// still unregister while the process exits.
#include "infoblock/rules/action_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "core/containers/infoblock_lock.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "platform/afx/thread.h"
#include "platform/ui/window.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/errors.h"

namespace {

constexpr DWORD kPollMs = 100;
// The walk stop of a block whose thread is being started: no thread's ID,
// so that no thread takes the block for its own.
constexpr DWORD kWalkStopStarting = 0xFFFFFFFFu;
// Under a test clock, the real time a start wait gives the new thread per
// step of the clock: the thread's start-up is real work.
constexpr auto kStartWaitRealStep = std::chrono::milliseconds(20);

// The application's thread map. Never destroyed: worker threads may still
// unregister while the process exits.
struct ThreadMap {
  // Guards the map. Taken under the application's maps' lock.
  CVOKLock mutex{kVOKLockInnermost, "ThreadMap::mutex"};
  std::unordered_map<DWORD, CZIBVOKThreadInfo*> threads VOK_GUARDED_BY(mutex);
  DWORD mainThreadId = 0;
  CZIBVOKThreadInfo* mainInfo = nullptr;
};

ThreadMap& Threads() {
  static ThreadMap* map = new ThreadMap;
  return *map;
}

}  // namespace

struct VOKThreadStartSignal {
  // The lock of the start and end waits (the flags they wait for are
  // atomics). A leaf.
  CVOKLock mutex{kVOKLockLeaf, "VOKThreadStartSignal::mutex"};
  std::condition_variable_any changed;
};

// --- CZIBVOKThreadInfo -------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKThreadInfo, CVOKInfoBlock)

CZIBVOKThreadInfo::CZIBVOKThreadInfo() : CVOKInfoBlock(VOK_CLASSID_THREAD_INFO) {
  AddDataItem(&m_handle, CVOKString(u"Handle"), kItemNotSaved);
  AddDataItem(&m_id, CVOKString(u"ID"), kItemNotSaved);
  AddDataItem(&m_status, CVOKString(u"Status"), kItemNotSaved);
  AddDataItem(&m_stop, CVOKString(u"Stop"), kItemNotSaved);
  AddDataItem(&m_pause, CVOKString(u"Pause"), kItemNotSaved);
  AddDataItem(&m_wasPaused, CVOKString(u"WasPaused"), kItemNotSaved);
  AddDataItem(&m_started, CVOKString(u"Started"), kItemNotSaved);
  AddDataItem(&m_randInitialized, CVOKString(u"RandInitialized"), kItemNotSaved);
  AddDataItem(&m_resourceLastLcid, CVOKString(u"ResourceLastRequestedLCID"), kItemNotSaved);
  AddDataItem(&m_resourceLastFile, CVOKString(u"ResourceLastRequestedFile"), kItemNotSaved);
  // The item's name is spelled so in stored configurations and lookups.
  AddDataItem(&m_resourceLastId, CVOKString(u"ResourceLastRequstedID"), kItemNotSaved);
}

BOOL CZIBVOKThreadInfo::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"ResourceLastRequested") != 0) return CVOKInfoBlock::GetComputedValue(name, holder);
  const CVOKString value =
      m_resourceLastFile.IsEmpty() ? FormatUnsignedDecimal(m_resourceLastId.GetValue(), 0) : m_resourceLastFile;
  return holder.Assign(&value) ? TRUE : ErrorFail();
}

CZIBVOKThreadInfo::~CZIBVOKThreadInfo() = default;

void CZIBVOKThreadInfo::RecordThread() {
  if (CWinThread* thread = AfxGetThread()) {
    m_handle.Store(thread->m_hThread);
    m_id.Store(thread->m_nThreadID);
  }
  SetStatus(VOK_THREAD_RUNNING);
  m_started.SetCurrentTime();
}

// --- MAPI on worker threads ------------------------------------------------------

VOKMapiThreadEntryPoints& MapiThreadEntryPoints() {
  static VOKMapiThreadEntryPoints entryPoints;
  return entryPoints;
}

// --- The thread map ------------------------------------------------------------

void VOKSetMainThreadInfo(DWORD mainThreadId, CZIBVOKThreadInfo* info) {
  ThreadMap& map = Threads();
  const CVOKLockGuard lock(map.mutex);
  map.mainThreadId = info != nullptr ? mainThreadId : 0;
  map.mainInfo = info;
}

BOOL VOKRegisterThreadInfo(DWORD threadId, CZIBVOKThreadInfo* info) {
  if (threadId == 0 || info == nullptr) return FALSE;
  ThreadMap& map = Threads();
  const CVOKLockGuard lock(map.mutex);
  map.threads[threadId] = info;
  return TRUE;
}

void VOKUnregisterThreadInfo(DWORD threadId) {
  ThreadMap& map = Threads();
  const CVOKLockGuard lock(map.mutex);
  map.threads.erase(threadId);
}

CZIBVOKThreadInfo* GetCurrentThreadInfo() {
  if (!HasApp()) return nullptr;
  const DWORD id = GetCurrentThreadId();
  ThreadMap& map = Threads();
  const CVOKLockGuard lock(map.mutex);
  if (map.mainInfo != nullptr && id == map.mainThreadId) return map.mainInfo;
  auto found = map.threads.find(id);
  return found == map.threads.end() ? nullptr : found->second;
}

CVOKThreadInfoScope::CVOKThreadInfoScope() {
  if (GetCurrentThreadInfo() != nullptr) return;
  m_info.RecordThread();
  if (m_info.GetThreadID() == 0) m_info.SetThreadID(GetCurrentThreadId());
  if (VOKRegisterThreadInfo(GetCurrentThreadId(), &m_info)) m_threadId = GetCurrentThreadId();
}

CVOKThreadInfoScope::~CVOKThreadInfoScope() {
  if (m_threadId != 0) VOKUnregisterThreadInfo(m_threadId);
}

// --- CVOKThread ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKThread, CVOKInfoBlock)

CVOKThread::CVOKThread(DWORD classId)
    : CVOKInfoBlock(classId), m_startSignal(std::make_shared<VOKThreadStartSignal>()) {}

CVOKThread::~CVOKThread() {
  // A block deleted from the heap was let go of before its destruction
  // began. A member or a block on the stack is ended with its owner, which
  // must have stopped its thread first; one still in its last steps is
  // waited for here (bounded), unless this is that thread itself.
  if (!m_threadOut.load(std::memory_order_acquire) || GetWalkStop() == GetCurrentThreadId()) return;
  WaitForLetGo(VOK_THREAD_START_WAIT_MS);
}

BOOL CVOKThread::WaitForLetGo(DWORD milliseconds) {
  CVOKLockGuard lock(m_startSignal->mutex);
  return platform::WaitOnClock(
             m_startSignal->changed, lock, milliseconds, [&] { return !m_threadOut.load(std::memory_order_acquire); },
             kStartWaitRealStep)
             ? TRUE
             : FALSE;
}

BOOL CVOKThread::LetGoOfThreads(const std::vector<CVOKThread*>& threads) {
  for (CVOKThread* thread : threads) {
    if (thread != nullptr && thread->m_threadOut.load(std::memory_order_acquire)) thread->SetStopRequest();
  }
  const ULONGLONG start = platform::CurrentClock().MonotonicMs();
  BOOL all = TRUE;
  for (CVOKThread* thread : threads) {
    if (thread == nullptr || !thread->m_threadOut.load(std::memory_order_acquire)) continue;
    const ULONGLONG spent = platform::CurrentClock().MonotonicMs() - start;
    const DWORD left = spent < VOK_THREAD_START_WAIT_MS ? static_cast<DWORD>(VOK_THREAD_START_WAIT_MS - spent) : 0;
    if (thread->GetWalkStop() == GetCurrentThreadId() || !thread->WaitForLetGo(left)) all = FALSE;
  }
  return all;
}

BOOL CVOKThread::LetGoBeforeDelete() {
  if (!m_threadOut.load(std::memory_order_acquire)) return CVOKInfoBlock::LetGoBeforeDelete();
  // The block's own thread deletes it: that thread still uses it once the
  // delete returns, so it stays.
  if (GetWalkStop() == GetCurrentThreadId()) return FALSE;
  SetStopRequest();
  if (!WaitForLetGo(VOK_THREAD_START_WAIT_MS)) return FALSE;
  return CVOKInfoBlock::LetGoBeforeDelete();
}

INT CVOKThread::GetRunState() const {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  return info != nullptr ? info->GetStatus() : VOK_THREAD_ENDED;
}

BOOL CVOKThread::IsEnded() const { return GetRunState() == VOK_THREAD_ENDED ? TRUE : FALSE; }

BOOL CVOKThread::IsPaused() const { return GetRunState() == VOK_THREAD_PAUSED ? TRUE : FALSE; }

BOOL CVOKThread::IsRunning() const { return GetRunState() == VOK_THREAD_RUNNING ? TRUE : FALSE; }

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
  // The wait is over; the request stands, and the thread pauses at its next
  // check.
  return TRUE;
}

BOOL CVOKThread::StopAndWait(BOOL wait, HWND waiter) {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info == nullptr || info->GetStatus() != VOK_THREAD_RUNNING) return FALSE;
  info->SetStop(TRUE);
  if (!wait) return TRUE;
  return WaitUntilEnded(waiter);
}

BOOL CVOKThread::WaitUntilEnded(HWND waiter) {
  // The object is held under its block lock for the wait, so that it cannot
  // be deleted under the waiter; the lock is released at the end.
  CVOKInfoBlockLock lock(GetBusyFlag());
  for (DWORD poll = 0;; ++poll) {
    CZIBVOKThreadInfo* info = GetThreadInfo();
    if (info == nullptr || info->GetStatus() == VOK_THREAD_ENDED) return TRUE;
    if (waiter != nullptr && IsWindow(waiter)) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    CZIBVOKThreadInfo* own = GetCurrentThreadInfo();
    if (own != nullptr && own != info && own->IsStopRequested()) return ErrorFailCancelled();
    if (poll >= VOK_END_WAIT_POLLS) return ErrorFailCancelled();
    if (m_threadOut.load(std::memory_order_acquire)) {
      // The own thread still runs: the poll ends early when it ends, and
      // under a test clock gives it real time for its work.
      CVOKLockGuard signal(m_startSignal->mutex);
      platform::WaitOnClock(
          m_startSignal->changed, signal, kPollMs, [&] { return !m_threadOut.load(std::memory_order_acquire); },
          kStartWaitRealStep);
    } else {
      Sleep(kPollMs);
    }
  }
}

void CVOKThread::SignalStarter(std::atomic<bool>& flag) {
  const CVOKLockGuard lock(m_startSignal->mutex);
  flag.store(true, std::memory_order_release);
  m_startSignal->changed.notify_all();
}

CZIBVOKThreadInfo* CVOKThread::StartThread() {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  if (info != nullptr) {
    if (info->GetStatus() != VOK_THREAD_ENDED) return info;  // running or paused: no second thread
    info->SetStop(FALSE);
    info->SetPause(FALSE);
    // From here the block reads as running: it is neither ended nor free to
    // delete while its new thread starts.
    info->SetStatus(VOK_THREAD_RUNNING);
  }
  // The thread of the last run may still be in its last steps on the block:
  // were a second one started now, the first one's end would mark the block
  // done while the second still runs, and the block could be freed under it.
  if (m_threadOut.load(std::memory_order_acquire) &&
      (GetWalkStop() == GetCurrentThreadId() || !WaitForLetGo(VOK_THREAD_START_WAIT_MS))) {
    SetLastError(ERROR_BUSY);
    ErrorAddLastError(VOK_ERROR_GENERAL);
    if (info != nullptr) info->SetStatus(VOK_THREAD_ENDED);
    return nullptr;
  }
  m_done.store(false, std::memory_order_release);
  m_published.store(false, std::memory_order_release);
  m_threadOut.store(true, std::memory_order_release);
  // Walks of the tree by other threads leave the block's sub-tree out from
  // before its thread exists until that thread has let go of the block: no
  // moment of the run is open to a walk that its changes could pull the
  // ground from under. The thread puts its own ID in place as it begins.
  SetWalkStop(kWalkStopStarting);

  if (!BeginRunThread()) {
    ErrorAddLastError(VOK_ERROR_GENERAL);
    if (info != nullptr) info->SetStatus(VOK_THREAD_ENDED);
    SetWalkStop(0);
    m_threadOut.store(false, std::memory_order_release);
    m_done.store(true, std::memory_order_release);
    return nullptr;
  }
  // From here the new thread owns the object's run. Wait until it has
  // published its information block, or has ended without doing so.
  bool published = false;
  {
    CVOKLockGuard lock(m_startSignal->mutex);
    platform::WaitOnClock(
        m_startSignal->changed, lock, VOK_THREAD_START_WAIT_MS,
        [&] { return m_published.load(std::memory_order_acquire) || m_done.load(std::memory_order_acquire); },
        kStartWaitRealStep);
    published = m_published.load(std::memory_order_acquire);
  }
  if (published) return GetThreadInfo();
  if (m_done.load(std::memory_order_acquire)) {
    // The thread failed before it published; its errors are on this block.
    if (GetErrorCount() == 0) ErrorFail();
    return nullptr;
  }
  SetLastError(ERROR_TIMEOUT);
  ErrorAddLastError(VOK_ERROR_GENERAL);
  return nullptr;
}

UINT ActionThreadProc(LPVOID parameter) {
  if (parameter == nullptr) return 0;
  auto* self = static_cast<CVOKThread*>(parameter);
  // Kept here: the object may be gone once the thread has let go of it.
  const std::shared_ptr<VOKThreadStartSignal> signal = self->m_startSignal;
  self->SetWalkStop(GetCurrentThreadId());
  self->RunBody(TRUE);
  // Last touch of the object: a waiter may delete it once it is let go. The
  // walks may enter the block again from here.
  const CVOKLockGuard lock(signal->mutex);
  self->SetWalkStop(0);
  self->m_done.store(true, std::memory_order_release);
  self->m_threadOut.store(false, std::memory_order_release);
  signal->changed.notify_all();
  return 0;
}

BOOL CVOKThread::BeforeRunBody() { return TRUE; }

void CVOKThread::AfterRunBody() {}

BOOL CVOKThread::RunBody(BOOL ownThread) {
  if (ownThread && !HasApp()) {
    // A thread needs the application's thread map. (An inline run needs
    // nothing of the application.) A block that was marked running for
    // this start must end too.
    if (CZIBVOKThreadInfo* info = GetThreadInfo()) info->SetStatus(VOK_THREAD_ENDED);
    m_lastResult.Store(0);
    return ErrorFail();
  }
  if (ownThread) {
    CZIBVOKThreadInfo* info = GetThreadInfo();
    if (info == nullptr) {
      info = DYNAMIC_DOWNCAST(CZIBVOKThreadInfo, GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKThreadInfo), FALSE));
      if (info != nullptr) m_threadInfo.store(info, std::memory_order_release);
    }
    if (info == nullptr) {
      m_lastResult.Store(0);
      return ErrorFail();
    }
    // The information belongs to this run: a copy of the running block (as
    // work done during the run takes one) is a block that has not run.
    AddCopyExcludedSubBlock(info);
    if (GetApplication() != nullptr && GetApplication()->IsMapiClientCheckOn()) {
      VOKMapiInit init{0, VOK_MAPI_MULTITHREAD_NOTIFICATIONS | VOK_MAPI_NT_SERVICE};
      const VOKMapiThreadEntryPoints& mapi = MapiThreadEntryPoints();
      const LONG result = mapi.initialize != nullptr ? mapi.initialize(&init) : VOK_ERROR_MAPI_NOT_BOUND;
      if (result < 0 || (result > 16000000 && result < 16000050)) {
        // The run ends here; the thread information reads as ended, so that
        // waits for it end too.
        info->SetStatus(VOK_THREAD_ENDED);
        m_lastResult.Store(0);
        return ErrorFailMapi(result);
      }
      info->SetMapiInitialised(TRUE);
    }
    info->RecordThread();
    info->SetWasPaused(FALSE);
    if (info->GetThreadID() != 0) VOKRegisterThreadInfo(info->GetThreadID(), info);
    SignalStarter(m_published);
    NotifyStatusChanged(VOK_THREAD_RUNNING);
  }

  BOOL result = FALSE;
  if (BeforeRunBody()) result = RunThreadWork();
  m_lastResult.Store(result ? 1 : 0);
  AfterRunBody();

  if (CZIBVOKThreadInfo* info = GetThreadInfo()) EndRunOfThreadInfo(info);
  return result;
}

void CVOKThread::EndRunOfThreadInfo(CZIBVOKThreadInfo* info) {
  if (info->GetMapiInitialised()) {
    const VOKMapiThreadEntryPoints& mapi = MapiThreadEntryPoints();
    if (mapi.uninitialize != nullptr) mapi.uninitialize();
    info->SetMapiInitialised(FALSE);
  }
  info->SetThreadHandle(nullptr);
  info->SetRandInitialized(FALSE);
  info->SetStatus(VOK_THREAD_ENDED);
  NotifyThreadWindow();
  const DWORD id = info->GetThreadID();
  if (id != 0) VOKUnregisterThreadInfo(id);
  info->SetThreadID(0);
}

BOOL CVOKThread::RunThreadWork() { return TRUE; }

BOOL CVOKThread::BeginRunThread() {
  return AfxBeginThread(&ActionThreadProc, this, GetThreadPriority(), VOK_THREAD_STACK_BYTES, 0) != nullptr ? TRUE
                                                                                                            : FALSE;
}

CVOKThread* CVOKThread::FindRunningThread() {
  for (CVOKInfoBlock* block = this; block != nullptr; block = block->GetParent()) {
    CVOKThread* thread = DYNAMIC_DOWNCAST(CVOKThread, block);
    if (thread != nullptr && thread->GetThreadInfo() != nullptr) return thread;
  }
  return nullptr;
}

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
  while (info->IsPauseRequested() && !info->IsStopRequested()) {
    Sleep(kPollMs);
    CZIBVOKThreadInfo* current = GetCurrentThreadInfo();
    CVOKThread* parent = current != nullptr ? DYNAMIC_DOWNCAST(CVOKThread, current->GetParent()) : nullptr;
    if (parent != nullptr && parent->GetWindow() != nullptr) {
      PostMessageW(parent->GetWindow(), VOK_WM_THREAD_STATUS_CHANGED, reinterpret_cast<WPARAM>(this), 0);
    }
  }
  if (info->IsStopRequested()) return info->IsStopRequested();
  ContinueThread();
  return FALSE;
}

BOOL CVOKThread::ContinueThread() { return TRUE; }

void CVOKThread::NotifyThreadWindow() {
  CZIBVOKThreadInfo* current = GetCurrentThreadInfo();
  CVOKThread* parent = current != nullptr ? DYNAMIC_DOWNCAST(CVOKThread, current->GetParent()) : nullptr;
  if (parent != nullptr && parent->GetWindow() != nullptr) {
    SendMessageW(parent->GetWindow(), VOK_WM_THREAD_STATUS_CHANGED, reinterpret_cast<WPARAM>(this), 0);
  }
}

void CVOKThread::NotifyStatusChanged(INT status) {
  NotifyThreadWindow();
  if (CVOKThread* parent = DYNAMIC_DOWNCAST(CVOKThread, GetParent())) parent->NotifyStatusChanged(status);
}
