// Threads kept for the runs of thread blocks: a block whose owner starts
// many short runs (a communications processor's request threads) has each
// run on one of a few long-lived threads instead of a thread made and ended
// per run. A run on a kept thread is the same run as on a thread of its own
// (CVOKThread::StartThread: the thread information published, the status,
// the ended flag and the let-go wait); only the operating system's thread
// outlives it and takes the next run.
//
// A thread is made when a run comes and none is idle, so no run ever waits
// for another run to end; the owner's own limit on its running blocks is
// the limit on the threads. Closing ends every kept thread once the runs
// already handed over have ended.
#pragma once

#include <memory>

#include "platform/win32/types.h"

class CVOKThread;

class CVOKThreadPool {
 public:
  // What Begin did with a run.
  enum class Begun {
    kRunning,   // a kept thread runs it
    kClosed,    // the pool is closed: the caller starts it as it would without one
    kNoThread,  // no thread could be made (the last error says why)
  };

  CVOKThreadPool();
  // Closes without waiting: threads still running a run end after it.
  ~CVOKThreadPool();
  CVOKThreadPool(const CVOKThreadPool&) = delete;
  CVOKThreadPool& operator=(const CVOKThreadPool&) = delete;

  // Takes runs from now on (a pool starts closed).
  void Open();
  // Hands ActionThreadProc(thread) to an idle kept thread, or to a new one
  // (VOK_THREAD_STACK_BYTES, the block's thread priority) when none is idle.
  Begun Begin(CVOKThread* thread);
  // Takes no more runs and waits (on the clock, at most timeoutMs) until
  // every kept thread has ended; a thread ends once the runs handed to the
  // pool are done. TRUE when all have ended.
  BOOL Close(DWORD timeoutMs);
  // The threads the pool keeps (idle or running), for tests.
  int GetThreadCount() const;

  // What the pool shares with its threads, which may outlive it.
  struct State;

 private:
  std::shared_ptr<State> m_state;
};
