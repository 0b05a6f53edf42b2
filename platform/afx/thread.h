// Worker threads of the class library: CWinThread, AfxBeginThread and
// AfxGetThread over pthreads.
#pragma once

#include <memory>

#include "platform/afx/object.h"
#include "platform/win32/threads.h"

using AFX_THREADPROC = UINT (*)(LPVOID);

// Creation flag: the thread waits until ResumeThread is called.
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

namespace platform {
struct ThreadState;
}

class CWinThread : public CObject {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Starts the thread (suspended with CREATE_SUSPENDED). nStackSize 0 takes
  // the system's default stack size. FALSE with the last error set when the
  // thread could not be created; the object then has no handle.
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0);

  // Lets a suspended thread run. Answers the previous suspend count (1 for a
  // suspended thread, 0 for a running one), 0xFFFFFFFF without a thread.
  DWORD ResumeThread();

  // Best effort: the priority is kept and applied to the thread as a nice
  // value; a refusal by the system leaves the thread at its old priority and
  // answers FALSE.
  BOOL SetThreadPriority(int nPriority);
  int GetThreadPriority() const;

  // The thread's handle (stays valid while this object lives) and ID.
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  // When TRUE (the default) the object deletes itself when its thread ends.
  BOOL m_bAutoDelete = TRUE;

  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;

 private:
  friend struct platform::ThreadState;
  std::shared_ptr<platform::ThreadState> state_;
  int priority_ = THREAD_PRIORITY_NORMAL;
};

// Creates a CWinThread for pfnThreadProc and starts it with the priority,
// stack size and flags given. Null with the last error set when the thread
// could not be created (no object is left behind then).
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);

// The CWinThread that runs the calling thread; null on a thread the class
// library did not start.
CWinThread* AfxGetThread();

namespace platform {

// Waits up to timeout_ms (INFINITE: no limit) of real time until the thread
// behind handle has ended. TRUE when it has ended, with its exit code in
// *exit_code when that is not null; FALSE on time-out (last error
// WAIT_TIMEOUT) or for a handle that names no thread (ERROR_INVALID_HANDLE).
BOOL WaitForThreadEnd(HANDLE handle, DWORD timeout_ms, DWORD* exit_code = nullptr);

// For tests: the next `count` thread creations fail as if the system had no
// resources left (ERROR_NOT_ENOUGH_MEMORY).
void FailNextThreadCreations(unsigned count);

}  // namespace platform
