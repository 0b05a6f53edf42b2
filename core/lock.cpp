// The system's lock: a mutex that knows its level in the one order in which a
// thread takes locks (docs/locks.md) and its name. A thread takes locks only
// upwards through the levels; in debug builds each thread keeps the locks it
// holds and taking one out of order stops the process at once, naming both.
// Release builds keep and check nothing.
#include "core/lock.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct HeldLock {
  const void* lock;
  VOKLockLevel level;
  const char* name;
  int depth;
};

// The locks the thread holds, in the order it took them. No thread holds
// more than a few at once; more than this is a fault of its own.
constexpr int kMostHeld = 64;
struct HeldLocks {
  HeldLock locks[kMostHeld];
  int count = 0;
};

thread_local HeldLocks t_held;

[[noreturn]] void StopOutOfOrder(const char* taking, int takingLevel, const char* held, int heldLevel) {
  std::fprintf(stderr, "lock order: taking \"%s\" (level %d) while holding \"%s\" (level %d)\n", taking, takingLevel,
               held, heldLevel);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

namespace vok_lock_order {

void CheckTaking(const void* lock, VOKLockLevel level, const char* name, bool bounded) {
  for (int i = 0; i < t_held.count; ++i) {
    const HeldLock& held = t_held.locks[i];
    // Taking a lock the thread holds again would never end (the re-entrant
    // variant does not come here for a lock it holds). A bounded wait ends
    // by its time-out, failing: reported, not stopped.
    if (held.lock == lock && bounded) {
      std::fprintf(
          stderr, "lock order: asking again for \"%s\" (level %d) held by this thread; the wait ends by its time-out\n",
          name, level);
      std::fflush(stderr);
      continue;
    }
    if (held.lock == lock) StopOutOfOrder(name, level, held.name, held.level);
    // The object locks and the blocks' locks nest either way: an object
    // lock refuses a wait that would close a cycle, and the blocks' waits
    // are bounded.
    const bool objectsAndBlocks = level <= kVOKLockBlocks && level >= kVOKLockObjects && held.level <= kVOKLockBlocks &&
                                  held.level >= kVOKLockObjects;
    if (objectsAndBlocks) continue;
    if (held.level > level || (held.level == level && level >= kVOKLockTable)) {
      StopOutOfOrder(name, level, held.name, held.level);
    }
  }
}

void Taken(const void* lock, VOKLockLevel level, const char* name) {
  for (int i = t_held.count - 1; i >= 0; --i) {
    if (t_held.locks[i].lock == lock) {
      ++t_held.locks[i].depth;
      return;
    }
  }
  if (t_held.count == kMostHeld) {
    std::fprintf(stderr, "lock order: taking \"%s\" with %d locks held\n", name, kMostHeld);
    std::abort();
  }
  t_held.locks[t_held.count++] = HeldLock{lock, level, name, 1};
}

void Released(const void* lock) {
  for (int i = t_held.count - 1; i >= 0; --i) {
    if (t_held.locks[i].lock != lock) continue;
    if (--t_held.locks[i].depth > 0) return;
    for (int j = i + 1; j < t_held.count; ++j) t_held.locks[j - 1] = t_held.locks[j];
    --t_held.count;
    return;
  }
}

bool IsHeld(const void* lock) {
  for (int i = 0; i < t_held.count; ++i) {
    if (t_held.locks[i].lock == lock) return true;
  }
  return false;
}

}  // namespace vok_lock_order

void VOKAssertNoTableLocksHeld(const char* what) {
#if VOK_LOCK_ORDER_CHECKS
  for (int i = 0; i < t_held.count; ++i) {
    const HeldLock& held = t_held.locks[i];
    if (held.level >= kVOKLockTable) {
      std::fprintf(stderr, "lock order: %s runs while \"%s\" (level %d) is held\n", what, held.name, held.level);
      std::fflush(stderr);
      std::abort();
    }
  }
#else
  (void)what;
#endif
}
