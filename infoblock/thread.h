// Running threads of the info-block model: the thread information block of a
// running thread, the application's thread map, and CVOKThread, the base of
// every action, which runs its work inline or on a worker thread of its own
// and answers stop and pause requests.
#pragma once

#include <atomic>
#include <memory>

#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/infoblock.h"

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

// Flag and number members that one thread writes and another polls: the
// members stay the data items' value objects, and every access through these
// operations is atomic.
class CVOKSharedBOOL : public mBOOL {
 public:
  explicit CVOKSharedBOOL(BOOL value = FALSE) : mBOOL(value) {}
  BOOL Load() const { return std::atomic_ref<BOOL>(const_cast<BOOL&>(m_value)).load(); }
  void Store(BOOL value) { std::atomic_ref<BOOL>(m_value).store(value ? TRUE : FALSE); }
};

class CVOKSharedINT : public mINT {
 public:
  explicit CVOKSharedINT(INT value = 0) : mINT(value) {}
  INT Load() const { return std::atomic_ref<INT>(const_cast<INT&>(m_value)).load(); }
  void Store(INT value) { std::atomic_ref<INT>(m_value).store(value); }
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

  HANDLE GetThreadHandle() const { return m_handle.GetValue(); }
  DWORD GetThreadID() const { return m_id.GetValue(); }
  INT GetStatus() const { return m_status.Load(); }
  void SetStatus(INT status) { m_status.Store(status); }
  BOOL IsStopRequested() const { return m_stop.Load(); }
  void SetStop(BOOL stop) { m_stop.Store(stop); }
  BOOL IsPauseRequested() const { return m_pause.Load(); }
  void SetPause(BOOL pause) { m_pause.Store(pause); }
  BOOL GetWasPaused() const { return m_wasPaused.Load(); }
  void SetWasPaused(BOOL paused) { m_wasPaused.Store(paused); }
  const CVOKTime& GetStarted() const { return m_started; }

  // The continue condition: while set, a running action goes on only as long
  // as it evaluates TRUE. Not owned.
  CVOKInfoBlock* GetContinueCondition() const { return m_continueCondition; }
  void SetContinueCondition(CVOKInfoBlock* condition) { m_continueCondition = condition; }
  BOOL GetComInitialised() const { return m_comInitialised; }
  void SetComInitialised(BOOL initialised) { m_comInitialised = initialised; }

 private:
  mHANDLE m_handle;
  mDWORD m_id;
  CVOKSharedINT m_status{VOK_THREAD_RUNNING};
  CVOKSharedBOOL m_stop;
  CVOKSharedBOOL m_pause;
  CVOKSharedBOOL m_wasPaused;
  CVOKTime m_started;
  CVOKInfoBlock* m_continueCondition = nullptr;
  BOOL m_comInitialised = FALSE;
};

// The application's thread map. The application records its main thread and
// that thread's information block at start-up (null removes them).
void VOKSetMainThreadInfo(DWORD mainThreadId, CZIBVOKThreadInfo* info);
BOOL VOKRegisterThreadInfo(DWORD threadId, CZIBVOKThreadInfo* info);
void VOKUnregisterThreadInfo(DWORD threadId);

// The information block of the calling thread: null without application; on
// the main thread the application's own; else the one the thread map holds.
CZIBVOKThreadInfo* GetCurrentThreadInfo();

// How long (real time) a starter waits for a new thread to publish its
// information block.
constexpr DWORD VOK_THREAD_START_WAIT_MS = 60000;
// Polls of 100 ms that a wait for a pause makes before it gives up.
constexpr DWORD VOK_PAUSE_WAIT_POLLS = 60000;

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
  // TRUE once a thread of its own has finished (cleared at each start).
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
  // out fails with 16000214 on this block.
  BOOL RequestPause(BOOL wait);
  // Sets the stop request of the own running thread and, with the wait flag,
  // waits for its end. FALSE when there is no running thread.
  BOOL StopAndWait(BOOL wait, HWND waiter);
  // Returns when the own thread has ended (TRUE). Polls every 100 ms; a
  // waiter window has the calling thread's messages pumped between polls. A
  // stop request to the calling thread ends the wait with FALSE.
  BOOL WaitUntilEnded(HWND waiter);

  // --- Running -----------------------------------------------------------------
  // Starts the work on a thread of its own (2 MB stack, the thread priority)
  // and waits until that thread has published its information block. FALSE
  // with errors on this block when the thread still runs, cannot be created,
  // or ends (or runs out of time) before it publishes. After a time-out the
  // thread may still use the object: destroy it only once IsDone().
  BOOL StartThread();
  // Runs the work. With ownThread the calling thread is this object's thread:
  // it gets the information block, recorded and registered for the run, and
  // COM is initialised on it for the run (the block's COM flag says so).
  BOOL RunThreadBody(BOOL ownThread);

  CVOKThread* FindRunningThread();
  virtual BOOL Pause();
  virtual BOOL PauseThread();
  virtual BOOL ContinueThread();
  virtual void NotifyStatusChanged(INT status);
  // Sends VOK_WM_THREAD_STATUS_CHANGED with this object to the window of the
  // calling thread's parent thread block.
  void NotifyThreadWindow();

 protected:
  // The thread's work; the base does nothing and succeeds.
  virtual BOOL RunThreadWork();

 private:
  static UINT ThreadProc(LPVOID parameter);
  CZIBVOKThreadInfo* GetOrCreateThreadInfo();

  CVOKSharedINT m_lastResult{-1};
  HWND m_window = nullptr;
  mINT m_priority{-15};
  std::atomic<bool> m_done{false};
  std::atomic<bool> m_published{false};
  // Wakes a starter when the thread publishes or ends.
  std::shared_ptr<VOKThreadStartSignal> m_startSignal;
  std::atomic<CZIBVOKThreadInfo*> m_threadInfo{nullptr};
};
