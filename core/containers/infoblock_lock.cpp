// The scoped lock through which threads take turns on an info block: the
// block's 32-bit busy flag taken by one atomic test-and-set, so two threads
// never both hold it, and waited for by polling with 100 ms sleeps through the
// clock seam. A lock object releases only a lock it took. In debug builds the
// flag counts as a lock of the blocks' level in the one lock order.
#include "core/containers/infoblock_lock.h"

#include "core/lock.h"
#include "platform/win32/clock.h"

namespace {
// The name the order checker gives every busy flag in its messages.
constexpr const char* kBusyFlagName = "an info block's busy flag";
}  // namespace

CVOKInfoBlockLock::CVOKInfoBlockLock(std::atomic<LONG>* busyFlag) {
  if (busyFlag != nullptr) Lock(busyFlag, 0);
}

CVOKInfoBlockLock::~CVOKInfoBlockLock() { Unlock(); }

BOOL CVOKInfoBlockLock::Lock(std::atomic<LONG>* busyFlag, DWORD timeoutSeconds) {
  if (busyFlag == nullptr) return FALSE;
  Unlock();
  m_flag = busyFlag;
#if VOK_LOCK_ORDER_CHECKS
  // A busy flag is of the blocks' level: waiting for one while holding a
  // table's lock, a leaf or an innermost lock is out of order, and so is
  // waiting without limit for a flag this thread holds already. Asked again
  // with a time-out, a flag the thread holds answers FALSE after it.
  vok_lock_order::CheckTaking(busyFlag, kVOKLockBlocks, kBusyFlagName, timeoutSeconds != 0);
#endif
  DWORD remaining = timeoutSeconds;
  DWORD sleeps = 0;
  for (;;) {
    LONG expected = 0;
    if (busyFlag->compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      m_locked = true;
#if VOK_LOCK_ORDER_CHECKS
      vok_lock_order::Taken(busyFlag, kVOKLockBlocks, kBusyFlagName);
#endif
      return TRUE;
    }
    Sleep(100);
    if (++sleeps % 10 == 0 && timeoutSeconds != 0) {
      if (--remaining == 0) return FALSE;
    }
  }
}

void CVOKInfoBlockLock::Unlock() {
  if (m_locked && m_flag != nullptr) {
    Forget();
    m_flag->store(0, std::memory_order_release);
  }
  m_locked = false;
}

void CVOKInfoBlockLock::Keep() {
  if (m_locked && m_flag != nullptr) Forget();
  m_locked = false;
}

void CVOKInfoBlockLock::Forget() {
#if VOK_LOCK_ORDER_CHECKS
  vok_lock_order::Released(m_flag);
#endif
}
