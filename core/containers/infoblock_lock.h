// The scoped lock through which threads take turns on an info block.
//
// The lock state is the block's 32-bit busy flag: 0 while free, 1 while a
// lock holds the block. Taking the lock is one atomic test-and-set, so two
// threads never both hold it; waiting polls the flag with 100 ms sleeps
// through the clock seam. A lock object releases only a lock it took.
//
// A busy flag is a lock of the blocks' level in the one order of locks
// (core/lock.h): in debug builds the thread that takes it keeps it among the
// locks it holds until it gives it back, so waiting for a flag under a lock
// of a higher level stops the process, and so does waiting without limit for
// a flag the thread holds itself. Asked again with a time-out, such a flag
// is only reported: the wait runs out and Lock answers FALSE. A flag handed
// over with Keep leaves the thread's list: its block is on its way out.
#pragma once

#include <atomic>

#include "platform/win32/types.h"

class CVOKInfoBlockLock {
 public:
  CVOKInfoBlockLock() = default;
  // Locks the flag, waiting without limit, when it is not null.
  explicit CVOKInfoBlockLock(std::atomic<LONG>* busyFlag);
  // Unlocks (only when this object holds the lock).
  ~CVOKInfoBlockLock();
  CVOKInfoBlockLock(const CVOKInfoBlockLock&) = delete;
  CVOKInfoBlockLock& operator=(const CVOKInfoBlockLock&) = delete;

  // FALSE for a null flag. A lock this object holds is released first. While
  // the flag is set: sleep 100 ms; after every tenth sleep a non-zero
  // time-out loses one second, and reaching 0 answers FALSE (the flag is
  // left as it is). Otherwise the flag goes from 0 to 1 atomically: TRUE.
  // A time-out of 0 waits without limit.
  BOOL Lock(std::atomic<LONG>* busyFlag, DWORD timeoutSeconds);
  // Sets the flag back to 0 when this object locked it; else does nothing.
  void Unlock();
  // Hands a lock this object holds over to its caller: the flag stays set
  // and neither Unlock nor the destructor clears it.
  void Keep();

  BOOL IsLocked() const { return m_locked ? TRUE : FALSE; }
  // The flag of the last Lock call, locked or not.
  std::atomic<LONG>* GetFlag() const { return m_flag; }

 private:
  // Takes the held flag off the calling thread's list of held locks.
  void Forget();

  std::atomic<LONG>* m_flag = nullptr;
  bool m_locked = false;
};
