// Locks kept per object instead of one lock for the whole process.
//
// CVOKObjectLock is the lock of one object, found by the object's address:
// the fill of a lazily filled list, the read action of a block's member.
// Threads working on different objects never wait for one another; a second
// thread that asks for the same object waits until the first has finished
// with it and then sees the whole result. It is re-entrant per thread, so a
// fill that looks up further members of the same object nests. A wait that
// would close a cycle (this thread holds an object that the holder of the
// wanted object waits for, directly or through others) is not begun: the
// lock answers not taken, and the caller fails instead of hanging.
//
// CVOKOwnedSlot is a slot that one thread at a time owns (the reader of a
// block's configuration); another thread waits for it, with a time-out
// counted on the clock (platform/win32/clock.h).
//
// Both keep their waiting state in one small table guarded by one leaf
// mutex each (see docs/locks.md, "Locks and their order"); the table's
// mutex is held only while the table changes, never while the owner works.
#pragma once

#include <atomic>

#include "core/lock.h"
#include "platform/win32/types.h"

// Guards the object locks' table: which thread holds which object and how
// often, and which object each waiting thread waits for. A leaf: held only
// while the table changes; nothing else is locked or called under it.
extern constinit CVOKLock g_objectLocksTableLock;
// Guards the hand-over of every owned slot (their owners change only under
// it) and is the mutex of their waits. A leaf, held only for the hand-over.
extern constinit CVOKLock g_ownedSlotsLock;

class CVOKObjectLock {
 public:
  // Takes the lock of the object (null: takes nothing, IsLocked FALSE).
  explicit CVOKObjectLock(const void* object);
  // Gives the lock back when this object took it.
  ~CVOKObjectLock();
  CVOKObjectLock(const CVOKObjectLock&) = delete;
  CVOKObjectLock& operator=(const CVOKObjectLock&) = delete;

  // FALSE for a null object and for a wait refused because it would never
  // end (a cycle of waiting threads).
  BOOL IsLocked() const { return m_object != nullptr ? TRUE : FALSE; }

  // How many objects are locked now, and how many threads wait for one, by
  // any thread (for tests).
  static size_t LockedCount();
  static size_t WaitingCount();

 private:
  const void* m_object = nullptr;
};

class CVOKOwnedSlot {
 public:
  CVOKOwnedSlot() = default;
  CVOKOwnedSlot(const CVOKOwnedSlot&) = delete;
  CVOKOwnedSlot& operator=(const CVOKOwnedSlot&) = delete;

  // TRUE when the calling thread owns the slot.
  BOOL IsOwnedByCaller() const;
  // Takes the slot for the calling thread, waiting at most timeoutMs on the
  // clock while another thread owns it. FALSE after the time-out (the slot
  // stays with its owner). The caller must not own it already.
  BOOL Take(DWORD timeoutMs);
  // Gives the slot back (only its owner calls this) and wakes the waiters.
  void Give();

 private:
  // The owning thread; 0 while free. Changed only under the slots' mutex.
  std::atomic<DWORD> m_owner{0};
};
