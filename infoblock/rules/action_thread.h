// Running threads of the info-block model: the thread information block of a
// running thread, the application's thread map, and CVOKThread, the base of
// every action, which runs its work inline or on a worker thread of its own
// and answers stop and pause requests.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"

class CVOKThread;
struct VOKThreadStartSignal;

constexpr DWORD VOK_CLASSID_THREAD_INFO = 13000104;

// Private window messages of running threads.
constexpr UINT VOK_WM_THREAD_STATUS_CHANGED = 0x8001;  // WM_APP + 1; wParam: the thread object
constexpr UINT VOK_WM_THREAD_REFRESH = 0x8004;         // WM_APP + 4; no parameters

// Run states ("Status").
constexpr INT VOK_THREAD_ENDED = 0;
constexpr INT VOK_THREAD_RUNNING = 1;
constexpr INT VOK_THREAD_PAUSED = 2;

// Flag, number and handle members that one thread writes and another polls:
// the members stay the data items' value objects, and every access through
// these operations is atomic.
template <class Base, class T>
class CVOKSharedValue : public Base {
 public:
  explicit CVOKSharedValue(T value = T{}) : Base(value) {}
  T Load() const { return std::atomic_ref<T>(const_cast<T&>(this->m_value)).load(); }
  void Store(T value) { std::atomic_ref<T>(this->m_value).store(value); }
};

class CVOKSharedBOOL : public CVOKSharedValue<mBOOL, BOOL> {
 public:
  explicit CVOKSharedBOOL(BOOL value = FALSE) : CVOKSharedValue(value) {}
  void Store(BOOL value) { CVOKSharedValue::Store(value ? TRUE : FALSE); }
};
using CVOKSharedINT = CVOKSharedValue<mINT, INT>;
using CVOKSharedDWORD = CVOKSharedValue<mDWORD, DWORD>;

class CVOKSharedHANDLE : public mHANDLE {
 public:
  CVOKSharedHANDLE() = default;
  HANDLE Load() const { return std::atomic_ref<HANDLE>(const_cast<HANDLE&>(m_handle)).load(); }
  // The handle is not owned: nothing is closed.
  void Store(HANDLE handle) { std::atomic_ref<HANDLE>(m_handle).store(handle); }
};

// Describes one running thread.
class CZIBVOKThreadInfo : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKThreadInfo)

 public:
  CZIBVOKThreadInfo();
  ~CZIBVOKThreadInfo() override;

  // Records the calling thread: handle and ID (when the class library knows
  // the thread), "Status" 1 and "Started" now.
  void RecordThread();

  HANDLE GetThreadHandle() const { return m_handle.Load(); }
  void SetThreadHandle(HANDLE handle) { m_handle.Store(handle); }
  DWORD GetThreadID() const { return m_id.Load(); }
  void SetThreadID(DWORD id) { m_id.Store(id); }
  INT GetStatus() const { return m_status.Load(); }
  void SetStatus(INT status) { m_status.Store(status); }
  BOOL IsStopRequested() const { return m_stop.Load(); }
  void SetStop(BOOL stop) { m_stop.Store(stop); }
  BOOL IsPauseRequested() const { return m_pause.Load(); }
  void SetPause(BOOL pause) { m_pause.Store(pause); }
  BOOL GetWasPaused() const { return m_wasPaused.Load(); }
  void SetWasPaused(BOOL paused) { m_wasPaused.Store(paused); }
  BOOL GetRandInitialized() const { return m_randInitialized.Load(); }
  void SetRandInitialized(BOOL initialized) { m_randInitialized.Store(initialized); }
  const CVOKTime& GetStarted() const { return m_started; }
  // The resource text last requested on the thread: its locale, its file
  // (for a text read from a file) and its ID.
  mLCID& GetResourceLastRequestedLCID() { return m_resourceLastLcid; }
  CVOKString& GetResourceLastRequestedFile() { return m_resourceLastFile; }
  mDWORD& GetResourceLastRequestedID() { return m_resourceLastId; }

  // "ResourceLastRequested": the file of the last resource text requested,
  // else the decimal text of its ID; other names go to the base.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // The continue condition: while set, a running action goes on only as long
  // as it evaluates TRUE. Not owned.
  CVOKInfoBlock* GetContinueCondition() const { return m_continueCondition; }
  void SetContinueCondition(CVOKInfoBlock* condition) { m_continueCondition = condition; }
  // Set while MAPI is initialised on the thread for its run.
  BOOL GetMapiInitialised() const { return m_mapiInitialised.load() ? TRUE : FALSE; }
  void SetMapiInitialised(BOOL initialised) { m_mapiInitialised.store(initialised != FALSE); }

 private:
  CVOKSharedHANDLE m_handle;
  CVOKSharedDWORD m_id;
  CVOKSharedINT m_status{VOK_THREAD_RUNNING};
  CVOKSharedBOOL m_stop;
  CVOKSharedBOOL m_pause;
  CVOKSharedBOOL m_wasPaused;
  CVOKSharedBOOL m_randInitialized;
  CVOKTime m_started;
  mLCID m_resourceLastLcid;
  CVOKString m_resourceLastFile;
  mDWORD m_resourceLastId;
  CVOKInfoBlock* m_continueCondition = nullptr;
  std::atomic<bool> m_mapiInitialised{false};
};

// The application's thread map. The application records its main thread and
// that thread's information block at start-up (null removes them).
void VOKSetMainThreadInfo(DWORD mainThreadId, CZIBVOKThreadInfo* info);
BOOL VOKRegisterThreadInfo(DWORD threadId, CZIBVOKThreadInfo* info);
void VOKUnregisterThreadInfo(DWORD threadId);

// The information block of the calling thread: null without application; on
// the main thread the application's own; else the one the thread map holds.
CZIBVOKThreadInfo* GetCurrentThreadInfo();

// A thread record of its own for work that walks rows outside an action
// thread (a caller's or the store layer's thread, which the pause-and-stop
// check would otherwise end at once): while the calling thread has no
// information block, one of this scope's is recorded for it, with no stop
// or pause request, and removed when the scope ends. A thread that has one
// keeps it.
class CVOKThreadInfoScope {
 public:
  CVOKThreadInfoScope();
  ~CVOKThreadInfoScope();
  CVOKThreadInfoScope(const CVOKThreadInfoScope&) = delete;
  CVOKThreadInfoScope& operator=(const CVOKThreadInfoScope&) = delete;

 private:
  CZIBVOKThreadInfo m_info;
  DWORD m_threadId = 0;
};

// What MAPIInitialize takes (the layout of MAPIINIT_0) and the flags a
// worker thread passes.
struct VOKMapiInit {
  ULONG ulVersion;
  ULONG ulFlags;
};
constexpr ULONG VOK_MAPI_MULTITHREAD_NOTIFICATIONS = 0x00000001;
constexpr ULONG VOK_MAPI_NT_SERVICE = 0x00010000;
// The result of a MAPI call whose entry point is not bound.
constexpr LONG VOK_ERROR_MAPI_NOT_BOUND = 16000029;

// The MAPI library stub's per-thread entry points, bound by name when the
// library is loaded; null while unbound. The MAPI layer installs them.
struct VOKMapiThreadEntryPoints {
  LONG (*initialize)(void* init) = nullptr;  // takes a VOKMapiInit
  void (*uninitialize)() = nullptr;
};
VOKMapiThreadEntryPoints& MapiThreadEntryPoints();

// How long (on the clock) a starter waits for a new thread to publish its
// information block.
constexpr DWORD VOK_THREAD_START_WAIT_MS = 60000;
// Polls of 100 ms that a wait for a pause makes before it gives up.
constexpr DWORD VOK_PAUSE_WAIT_POLLS = 60000;
// Polls of 100 ms that a wait for a thread's end makes before it gives up.
constexpr DWORD VOK_END_WAIT_POLLS = 60000;
// The stack of every thread that runs a thread block (the system's 2 MB).
constexpr UINT VOK_THREAD_STACK_BYTES = 0x200000;

// The thread procedure of every action thread: runs the block's run body in
// thread mode; 0 at once for a null block.
UINT ActionThreadProc(LPVOID parameter);

class CVOKThread : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKThread)

 public:
  explicit CVOKThread(DWORD classId = 0);
  ~CVOKThread() override;

  // --- State of the own thread --------------------------------------------
  CZIBVOKThreadInfo* GetThreadInfo() const { return m_threadInfo.load(std::memory_order_acquire); }
  INT GetRunState() const;
  BOOL IsEnded() const;
  BOOL IsPaused() const;
  BOOL IsRunning() const;
  BOOL HasRunOrIsRunning() const;
  // The ended flag: TRUE once a thread of its own has left its thread
  // procedure (cleared at each start).
  BOOL IsDone() const { return m_done.load(std::memory_order_acquire) ? TRUE : FALSE; }
  // -1 before any run, then 1 for success and 0 for failure.
  INT GetLastRunResult() const { return m_lastResult.Load(); }

  HWND GetWindow() const { return m_window; }
  void SetWindow(HWND window) { m_window = window; }
  int GetThreadPriority() const { return m_priority.GetValue(); }
  void SetThreadPriority(int priority) { m_priority.SetValue(priority); }

  // --- Requests ----------------------------------------------------------------
  BOOL SetStopRequest();
  BOOL ClearPauseRequest();
  // Sets the pause request; with the wait flag waits (100 ms polls, at most
  // VOK_PAUSE_WAIT_POLLS) until the thread no longer runs. A wait that runs
  // out returns all the same, with the request standing: the thread pauses
  // at its next check. TRUE.
  BOOL RequestPause(BOOL wait);
  // Sets the stop request of the own running thread and, with the wait flag,
  // waits for its end. FALSE when there is no running thread.
  BOOL StopAndWait(BOOL wait, HWND waiter);
  // Returns when the own thread has ended (TRUE). Polls every 100 ms, at
  // most VOK_END_WAIT_POLLS times (then FALSE with 16000214); a waiter
  // window has the calling thread's messages pumped between polls. A stop
  // request to the calling thread ends the wait with FALSE.
  BOOL WaitUntilEnded(HWND waiter);

  // The deleting path: a thread of its own that still runs on the block
  // (its work or its last steps after its "Status" read ended) is asked to
  // stop and waited for (on the clock, at most VOK_THREAD_START_WAIT_MS)
  // until it has let go of the block. FALSE, and the block is not freed,
  // when it does not let go in time or when that thread is the caller.
  BOOL LetGoBeforeDelete() override;
  // For an owner about to delete blocks whose threads may still run: asks
  // each of them to stop, then waits for them all (on the clock, one bound
  // of VOK_THREAD_START_WAIT_MS for all) until each has let go of its block.
  // FALSE when one has not, or is the calling thread itself.
  static BOOL LetGoOfThreads(const std::vector<CVOKThread*>& threads);

  // --- Running -----------------------------------------------------------------
  // Starts the run body on a thread of its own (2 MB stack, the thread
  // priority) and answers the thread information. A block whose thread
  // information shows a running or paused thread starts nothing and answers
  // that information. The thread of an earlier run that is still in its last
  // steps is waited for (on the clock, at most VOK_THREAD_START_WAIT_MS)
  // before a new one starts: one block never has two threads; null with
  // errors when it does not let go in time. A block that ran before reads as running ("Status" 1)
  // from before its new thread starts. The starter waits (on the clock, at
  // most VOK_THREAD_START_WAIT_MS) until the thread has published its
  // information block; null with errors on this block when the thread cannot
  // be created, ends before it publishes, or does not publish in time. After
  // a time-out the thread may still use the object: destroy it only once
  // IsDone().
  CZIBVOKThreadInfo* StartThread();
  // The run body. With ownThread the calling thread is this object's thread:
  // it gets the information block, MAPI when the application asks for it,
  // is recorded and entered in the thread map for the run. Whenever the
  // block has thread information, every way out of the body leaves its
  // "Status" at 0.
  BOOL RunBody(BOOL ownThread);

  CVOKThread* FindRunningThread();
  virtual BOOL Pause();
  virtual BOOL PauseThread();
  virtual BOOL ContinueThread();
  virtual void NotifyStatusChanged(INT status);
  // Sends VOK_WM_THREAD_STATUS_CHANGED with this object to the window of the
  // calling thread's parent thread block.
  void NotifyThreadWindow();

 protected:
  // Points the thread base at an information block the deriving object keeps
  // (the application's main thread); not owned.
  void SetOwnThreadInfo(CZIBVOKThreadInfo* info) { m_threadInfo.store(info, std::memory_order_release); }
  // The run hooks around the body: the first one decides whether the body
  // runs (TRUE by default); the closing one does nothing by default.
  virtual BOOL BeforeRunBody();
  virtual void AfterRunBody();
  // The thread's work; the base does nothing and succeeds.
  virtual BOOL RunThreadWork();
  // Has ActionThreadProc(this) run on a thread for the run StartThread
  // begins: by default a new thread of its own (VOK_THREAD_STACK_BYTES, the
  // thread priority). A block whose owner keeps threads for its runs hands
  // the run to one of them (CVOKThreadPool). FALSE with the last error set
  // when no thread takes it (the run then never starts).
  virtual BOOL BeginRunThread();

 private:
  friend UINT ActionThreadProc(LPVOID parameter);
  // The end of a run that has thread information: MAPI left, handle
  // cleared, "Status" 0, the owner window told, the thread map entry gone.
  void EndRunOfThreadInfo(CZIBVOKThreadInfo* info);
  void SignalStarter(std::atomic<bool>& flag);
  // Waits (on the clock, at most the time) until no thread of its own runs
  // on the block any longer; TRUE when none does.
  BOOL WaitForLetGo(DWORD milliseconds);

  CVOKSharedINT m_lastResult{-1};
  HWND m_window = nullptr;
  mINT m_priority{-15};
  std::atomic<bool> m_done{false};
  std::atomic<bool> m_published{false};
  // Set from the start of a thread until its thread procedure has left the
  // object; the delete path waits for it (and, for a block that is a member
  // or on the stack, the destructor).
  std::atomic<bool> m_threadOut{false};
  // Wakes a starter (or the destructor) when the thread publishes or ends.
  std::shared_ptr<VOKThreadStartSignal> m_startSignal;
  std::atomic<CZIBVOKThreadInfo*> m_threadInfo{nullptr};
};
