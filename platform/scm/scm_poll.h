// The polling wait of platform/scm (see scm_internal.h).
#pragma once

#include <chrono>
#include <thread>

#include "platform/win32/clock.h"

namespace platform::scm {

template <class Done>
bool PollOnClock(DWORD timeoutMs, DWORD stepMs, Done done) {
  Clock& clock = CurrentClock();
  const bool real = dynamic_cast<RealClock*>(&clock) != nullptr;
  const ULONGLONG start = clock.MonotonicMs();
  for (;;) {
    if (done()) return true;
    if (clock.MonotonicMs() - start >= timeoutMs) return done();
    if (real) {
      clock.SleepMs(stepMs);
    } else {
      // Another process works in real time: give it a moment, then let the
      // clock's time move by a larger step.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      clock.SleepMs(stepMs < 100 ? 100 : stepMs);
    }
  }
}

}  // namespace platform::scm
