// The system's lock: a mutex that knows its level in the one order in which
// a thread takes locks (docs/locks.md, "Locks and their order") and its
// name.
//
// A thread takes locks only from the lower levels to the higher ones: while
// it holds a lock of a level, it takes no lock of a lower level, and no
// second lock of the same level from the tables' level up (two locks of the
// components' level may nest, and the object locks and busy flags of
// levels 1 and 2 nest either way by their own rules). In debug builds each thread keeps the locks it
// holds, and taking one out of order stops the process at once, naming both
// locks; the runners of actions, lookups and read actions stop it too when
// they start with a lock of the tables' or the leaves' level held. Release
// builds keep nothing and check nothing.
//
// Every lock is declared with its level and its name in one declaration,
//   CVOKLock m_lock{kVOKLockLeaf, "CVOKServiceLog::m_lock"};
// with a comment saying what it guards; docs/locks.md lists them all, and a
// test checks the list against the declarations.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/thread_safety.h"

#if !defined(NDEBUG)
#define VOK_LOCK_ORDER_CHECKS 1
#else
#define VOK_LOCK_ORDER_CHECKS 0
#endif

// The levels, in the order a thread takes them.
enum VOKLockLevel : int {
  // A component's lock held across its work on blocks (its list of running
  // copies or workers): the other levels are taken under it.
  kVOKLockComponent = 0,
  // The object locks (CVOKObjectLock) and the blocks' busy flags and
  // configuration slots (CVOKInfoBlockLock, CVOKOwnedSlot), with the locks
  // of this type that nest with them.
  kVOKLockObjects = 1,
  kVOKLockBlocks = 2,
  // The lock of one table, held only while the table is read or changed.
  kVOKLockTable = 3,
  // A leaf: only the innermost locks are taken under it.
  kVOKLockLeaf = 4,
  // The tables every block's construction reads (its items' names and
  // shapes, the thread map): taken under any other lock, nothing under them.
  kVOKLockInnermost = 5,
};

// The checks of the order, in debug builds (the lock types call them).
namespace vok_lock_order {
// Before a wait for the lock: stops the process when the calling thread
// holds a lock that the order puts after it, or the lock itself. A bounded
// wait (one that gives up after its time-out) for a lock the thread holds is
// only reported: it answers FALSE once the time-out has passed.
void CheckTaking(const void* lock, VOKLockLevel level, const char* name, bool bounded = false);
// The lock is now held by the calling thread (again, for a re-entrant one).
void Taken(const void* lock, VOKLockLevel level, const char* name);
// The calling thread gives the lock back (once, for a re-entrant one).
void Released(const void* lock);
// TRUE when the calling thread holds the lock.
bool IsHeld(const void* lock);
}  // namespace vok_lock_order

// Stops the process (debug builds) when the calling thread holds a lock of
// the tables' or the leaves' level: what (an action, a lookup, a read
// action) may take any lock and run for long.
void VOKAssertNoTableLocksHeld(const char* what);

// A lock over a mutex of the standard library with its level and name:
// CVOKLock over std::mutex, and the re-entrant variant CVOKRecursiveLock
// over std::recursive_mutex, for a lock whose holder calls code that takes
// it again (each declaration says why); its holder taking it again is not
// an order check.
template <class Mutex>
class VOK_CAPABILITY("mutex") CVOKLevelledLock {
 public:
  static constexpr bool kReentrant = std::is_same_v<Mutex, std::recursive_mutex>;

  constexpr CVOKLevelledLock(VOKLockLevel level, const char* name) noexcept : m_level(level), m_name(name) {}
  CVOKLevelledLock(const CVOKLevelledLock&) = delete;
  CVOKLevelledLock& operator=(const CVOKLevelledLock&) = delete;

  void lock() VOK_ACQUIRE() {
#if VOK_LOCK_ORDER_CHECKS
    if (!kReentrant || !vok_lock_order::IsHeld(this)) vok_lock_order::CheckTaking(this, m_level, m_name);
#endif
    m_mutex.lock();
#if VOK_LOCK_ORDER_CHECKS
    vok_lock_order::Taken(this, m_level, m_name);
#endif
  }
  // A try never waits, so it is not checked against the order; a lock it
  // takes counts for the locks taken after it.
  bool try_lock() VOK_TRY_ACQUIRE(true) {
    if (!m_mutex.try_lock()) return false;
#if VOK_LOCK_ORDER_CHECKS
    vok_lock_order::Taken(this, m_level, m_name);
#endif
    return true;
  }
  void unlock() VOK_RELEASE() {
#if VOK_LOCK_ORDER_CHECKS
    vok_lock_order::Released(this);
#endif
    m_mutex.unlock();
  }

  VOKLockLevel GetLevel() const { return m_level; }
  const char* GetName() const { return m_name; }

 private:
  Mutex m_mutex;
  VOKLockLevel m_level;
  const char* m_name;
};

using CVOKLock = CVOKLevelledLock<std::mutex>;
using CVOKRecursiveLock = CVOKLevelledLock<std::recursive_mutex>;

// Holds a lock for its scope. It can give the lock back and take it again
// (unlock/lock), so std::condition_variable_any and platform::WaitOnClock
// wait with it.
template <class Lock>
class VOK_SCOPED_CAPABILITY CVOKLockGuard {
 public:
  explicit CVOKLockGuard(Lock& lock) VOK_ACQUIRE(lock) : m_lock(lock) { m_lock.lock(); }
  ~CVOKLockGuard() VOK_RELEASE() {
    if (m_held) m_lock.unlock();
  }
  CVOKLockGuard(const CVOKLockGuard&) = delete;
  CVOKLockGuard& operator=(const CVOKLockGuard&) = delete;

  void lock() VOK_ACQUIRE() {
    m_lock.lock();
    m_held = true;
  }
  void unlock() VOK_RELEASE() {
    m_held = false;
    m_lock.unlock();
  }

 private:
  Lock& m_lock;
  bool m_held = true;
};

// N locks of one level and name (a table of locks picked by a hash).
namespace vok_lock_detail {
template <std::size_t>
constexpr CVOKLock MakeLock(VOKLockLevel level, const char* name) {
  return CVOKLock(level, name);
}
template <std::size_t... I>
constexpr std::array<CVOKLock, sizeof...(I)> MakeLocks(VOKLockLevel level, const char* name,
                                                       std::index_sequence<I...>) {
  return {{MakeLock<I>(level, name)...}};
}
}  // namespace vok_lock_detail

template <std::size_t N>
constexpr std::array<CVOKLock, N> VOKMakeLocks(VOKLockLevel level, const char* name) {
  return vok_lock_detail::MakeLocks(level, name, std::make_index_sequence<N>());
}
