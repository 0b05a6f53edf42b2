// The system's lock for a table that many threads read and few change: a
// levelled lock (core/lock.h) that readers hold together and a writer alone.
#pragma once

#include <pthread.h>

#include "core/lock.h"
#include "core/thread_safety.h"

// The function takes the lock shared (a reader among others) and returns
// with it held so.
#define VOK_ACQUIRE_SHARED(...) VOK_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
// The function gives back a lock held shared.
#define VOK_RELEASE_SHARED(...) VOK_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
// The caller holds the lock, shared or whole.
#define VOK_REQUIRES_SHARED(...) VOK_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))

// A lock that several threads may hold at once to read what it guards
// (lock_shared) and one thread alone to change it (lock), with its level
// and name; both holds are checked against the order alike. A thread never
// takes it again while it holds it, shared or not (a writer waiting between
// two shared holds of one thread would stop both). A writer that waits
// keeps new readers out until it has had its turn, so readers that keep
// coming one after another never starve it (glibc's reader-writer lock
// preferring writers; std::shared_mutex promises no order).
class VOK_CAPABILITY("mutex") CVOKSharedLock {
 public:
  constexpr CVOKSharedLock(VOKLockLevel level, const char* name) noexcept : m_level(level), m_name(name) {}
  CVOKSharedLock(const CVOKSharedLock&) = delete;
  CVOKSharedLock& operator=(const CVOKSharedLock&) = delete;

  void lock() VOK_ACQUIRE() {
    Taking();
    pthread_rwlock_wrlock(&m_lock);
    Took();
  }
  void unlock() VOK_RELEASE() {
    GivingBack();
    pthread_rwlock_unlock(&m_lock);
  }
  void lock_shared() VOK_ACQUIRE_SHARED() {
    Taking();
    pthread_rwlock_rdlock(&m_lock);
    Took();
  }
  void unlock_shared() VOK_RELEASE_SHARED() {
    GivingBack();
    pthread_rwlock_unlock(&m_lock);
  }

  VOKLockLevel GetLevel() const { return m_level; }
  const char* GetName() const { return m_name; }

 private:
  // The order checks of both holds (debug builds).
  void Taking() const {
#if VOK_LOCK_ORDER_CHECKS
    vok_lock_order::CheckTaking(this, m_level, m_name);
#endif
  }
  void Took() const {
#if VOK_LOCK_ORDER_CHECKS
    vok_lock_order::Taken(this, m_level, m_name);
#endif
  }
  void GivingBack() const {
#if VOK_LOCK_ORDER_CHECKS
    vok_lock_order::Released(this);
#endif
  }

  pthread_rwlock_t m_lock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
  VOKLockLevel m_level;
  const char* m_name;
};

// Holds a CVOKSharedLock shared for its scope.
class VOK_SCOPED_CAPABILITY CVOKSharedLockGuard {
 public:
  explicit CVOKSharedLockGuard(CVOKSharedLock& lock) VOK_ACQUIRE_SHARED(lock) : m_lock(lock) { m_lock.lock_shared(); }
  ~CVOKSharedLockGuard() VOK_RELEASE() { m_lock.unlock_shared(); }
  CVOKSharedLockGuard(const CVOKSharedLockGuard&) = delete;
  CVOKSharedLockGuard& operator=(const CVOKSharedLockGuard&) = delete;

 private:
  CVOKSharedLock& m_lock;
};
