#include "core/containers/infoblock_lock.h"

#include "platform/win32/clock.h"

CVOKInfoBlockLock::CVOKInfoBlockLock(std::atomic<LONG>* busyFlag) {
  if (busyFlag != nullptr) Lock(busyFlag, 0);
}

CVOKInfoBlockLock::~CVOKInfoBlockLock() { Unlock(); }

BOOL CVOKInfoBlockLock::Lock(std::atomic<LONG>* busyFlag, DWORD timeoutSeconds) {
  if (busyFlag == nullptr) return FALSE;
  Unlock();
  m_flag = busyFlag;
  DWORD remaining = timeoutSeconds;
  DWORD sleeps = 0;
  for (;;) {
    LONG expected = 0;
    if (busyFlag->compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      m_locked = true;
      return TRUE;
    }
    Sleep(100);
    if (++sleeps % 10 == 0 && timeoutSeconds != 0) {
      if (--remaining == 0) return FALSE;
    }
  }
}

void CVOKInfoBlockLock::Unlock() {
  if (m_locked && m_flag != nullptr) m_flag->store(0, std::memory_order_release);
  m_locked = false;
}
