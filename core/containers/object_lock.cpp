// Locks kept per object (found by its address) instead of one lock for the
// process: threads on different objects never wait for one another, and a
// second thread for the same object waits until the first has finished and then
// sees the whole result. The lock is re-entrant per thread, and a wait that
// would close a cycle is not begun: the lock answers not taken and the caller
// fails instead of hanging. The owned slot waits with a time-out on the clock.
#include "core/containers/object_lock.h"

#include <condition_variable>
#include <unordered_map>

#include "platform/win32/clock_wait.h"
#include "platform/win32/threads.h"

constinit CVOKLock g_objectLocksTableLock{kVOKLockLeaf, "g_objectLocksTableLock"};
constinit CVOKLock g_ownedSlotsLock{kVOKLockLeaf, "g_ownedSlotsLock"};

namespace {

// The name the order checker gives the object locks in its messages.
constexpr const char* kObjectLockName = "an object's lock";

struct Holding {
  DWORD owner = 0;
  int depth = 0;
};

// The table behind g_objectLocksTableLock. Made on first use and never
// freed, so a lock taken while the process ends still finds it.
struct ObjectLocksTable {
  std::unordered_map<const void*, Holding> held VOK_GUARDED_BY(g_objectLocksTableLock);
  std::unordered_map<DWORD, const void*> waiting VOK_GUARDED_BY(g_objectLocksTableLock);
  std::condition_variable_any released;
};

ObjectLocksTable& Table() {
  static auto* table = new ObjectLocksTable;
  return *table;
}

// TRUE when waiting for the object would close a cycle: its holder waits,
// directly or through other holders, for an object this thread holds.
bool WaitWouldCycle(const ObjectLocksTable& table, const void* object, DWORD me) VOK_REQUIRES(g_objectLocksTableLock) {
  for (size_t steps = 0; steps <= table.held.size(); ++steps) {
    const auto holding = table.held.find(object);
    if (holding == table.held.end()) return false;
    if (holding->second.owner == me) return true;
    const auto waits = table.waiting.find(holding->second.owner);
    if (waits == table.waiting.end()) return false;
    object = waits->second;
  }
  return true;
}

std::condition_variable_any& SlotsChanged() {
  static auto* changed = new std::condition_variable_any;
  return *changed;
}

}  // namespace

// --- CVOKObjectLock -------------------------------------------------------------------------

CVOKObjectLock::CVOKObjectLock(const void* object) {
  if (object == nullptr) return;
  const DWORD me = GetCurrentThreadId();
#if VOK_LOCK_ORDER_CHECKS
  // Re-entrant: the holder taking it again is no wait.
  if (!vok_lock_order::IsHeld(object)) vok_lock_order::CheckTaking(object, kVOKLockObjects, kObjectLockName);
#endif
  ObjectLocksTable& table = Table();
  CVOKLockGuard lock(g_objectLocksTableLock);
  for (;;) {
    Holding& holding = table.held[object];
    if (holding.depth == 0 || holding.owner == me) {
      holding.owner = me;
      ++holding.depth;
      m_object = object;
#if VOK_LOCK_ORDER_CHECKS
      vok_lock_order::Taken(object, kVOKLockObjects, kObjectLockName);
#endif
      return;
    }
    if (WaitWouldCycle(table, object, me)) return;
    table.waiting[me] = object;
    table.released.wait(lock);
    table.waiting.erase(me);
  }
}

CVOKObjectLock::~CVOKObjectLock() {
  if (m_object == nullptr) return;
#if VOK_LOCK_ORDER_CHECKS
  vok_lock_order::Released(m_object);
#endif
  ObjectLocksTable& table = Table();
  {
    const CVOKLockGuard lock(g_objectLocksTableLock);
    const auto holding = table.held.find(m_object);
    if (holding == table.held.end() || --holding->second.depth > 0) return;
    table.held.erase(holding);
  }
  table.released.notify_all();
}

size_t CVOKObjectLock::LockedCount() {
  const CVOKLockGuard lock(g_objectLocksTableLock);
  return Table().held.size();
}

size_t CVOKObjectLock::WaitingCount() {
  const CVOKLockGuard lock(g_objectLocksTableLock);
  return Table().waiting.size();
}

// --- CVOKOwnedSlot ---------------------------------------------------------------------------

BOOL CVOKOwnedSlot::IsOwnedByCaller() const {
  return m_owner.load(std::memory_order_acquire) == GetCurrentThreadId() ? TRUE : FALSE;
}

BOOL CVOKOwnedSlot::Take(DWORD timeoutMs) {
  const DWORD me = GetCurrentThreadId();
  CVOKLockGuard lock(g_ownedSlotsLock);
  // The wait may look at the condition again after it held: taking the slot
  // answers true again for its new owner.
  const bool taken = platform::WaitOnClock(SlotsChanged(), lock, timeoutMs, [&] {
    const DWORD owner = m_owner.load(std::memory_order_relaxed);
    if (owner == me) return true;
    if (owner != 0) return false;
    m_owner.store(me, std::memory_order_release);
    return true;
  });
  return taken ? TRUE : FALSE;
}

void CVOKOwnedSlot::Give() {
  {
    const CVOKLockGuard lock(g_ownedSlotsLock);
    m_owner.store(0, std::memory_order_release);
  }
  SlotsChanged().notify_all();
}
