// Waiting for a condition that another thread signals, with the time-out
// counted on the installed clock (platform/win32/clock.h).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/win32/clock.h"

namespace platform {

// Under another clock than the real one, a wait looks at the condition for
// at most this long in real time, then sleeps this long on the clock.
constexpr auto kClockWaitRealStep = std::chrono::milliseconds(1);
constexpr DWORD kClockWaitStepMs = 100;

// Waits on the condition variable (lock held by the caller; a
// std::condition_variable with a std::unique_lock, or a
// std::condition_variable_any with any lock that can be given back and taken
// again) until `done`
// holds, at most timeout_ms (INFINITE: no limit) as the installed clock
// counts. Under the real clock the condition is waited on for the time left;
// under another clock (a test's virtual clock) the wait sleeps on that clock
// in steps, each after a short real look at the condition (real_step), so
// that its time moves and a time-out ends the wait. A wait for real work of
// another thread gives that look a longer real step, so that a loaded
// machine does not run out the virtual time. True when `done` holds.
// (The lock is given back and taken again inside: clang's thread-safety
// analysis, which sees the caller's guard held throughout, skips it.)
template <class Condition, class Lock, class Done>
#if defined(__clang__)
__attribute__((no_thread_safety_analysis))
#endif
bool WaitOnClock(Condition& changed, Lock& lock, DWORD timeout_ms, Done done,
                 std::chrono::milliseconds real_step = kClockWaitRealStep) {
  Clock& clock = CurrentClock();
  const bool real = dynamic_cast<RealClock*>(&clock) != nullptr;
  const ULONGLONG start = clock.MonotonicMs();
  for (;;) {
    if (done()) return true;
    ULONGLONG left = 1000;
    if (timeout_ms != INFINITE) {
      const ULONGLONG elapsed = clock.MonotonicMs() - start;
      if (elapsed >= timeout_ms) return false;
      left = timeout_ms - elapsed;
    }
    if (real) {
      changed.wait_for(lock, std::chrono::milliseconds(std::min<ULONGLONG>(left, 1000)), done);
      continue;
    }
    if (changed.wait_for(lock, real_step, done)) return true;
    lock.unlock();
    clock.SleepMs(static_cast<DWORD>(std::min<ULONGLONG>(left, kClockWaitStepMs)));
    lock.lock();
  }
}

// Polls `done` until it holds, at most timeout_ms on the clock, as
// WaitOnClock does for a condition nobody signals (work of another thread
// that is only polled). True when `done` holds.
template <class Done>
bool PollOnClock(DWORD timeout_ms, Done done, std::chrono::milliseconds real_step = kClockWaitRealStep) {
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  return WaitOnClock(never, lock, timeout_ms, done, real_step);
}

}  // namespace platform
