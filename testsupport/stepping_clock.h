// Virtual time that also lets a little real time pass per sleep: a test's
// threads that poll on the clock answer within a few of their polls, and a
// bounded wait of the code under test (30 s of virtual time, say) still
// leaves the threads it waits for a fair share of a busy machine.
//
// Installed for its lifetime:
//   CSteppingClock clock;            // a millisecond of real time per sleep
//   clock.Advance(15 * 60 * 1000);   // moves virtual time on at once
#pragma once

#include <chrono>
#include <thread>

#include "platform/win32/clock.h"

class CSteppingClock final : public platform::Clock {
 public:
  explicit CSteppingClock(std::chrono::microseconds realPause = std::chrono::milliseconds(1))
      : m_realPause(realPause), m_previous(platform::InstallClock(this)) {}
  ~CSteppingClock() override { platform::InstallClock(m_previous); }
  CSteppingClock(const CSteppingClock&) = delete;
  CSteppingClock& operator=(const CSteppingClock&) = delete;

  ULONGLONG MonotonicMs() override { return m_virtual.MonotonicMs(); }
  ULONGLONG UtcFileTime() override { return m_virtual.UtcFileTime(); }
  void SleepMs(DWORD ms) override {
    m_virtual.SleepMs(ms);
    std::this_thread::sleep_for(m_realPause);
  }
  void Advance(ULONGLONG ms) { m_virtual.Advance(ms); }
  ULONGLONG SleepCount() const { return m_virtual.SleepCount(); }

 private:
  platform::VirtualClock m_virtual;
  std::chrono::microseconds m_realPause;
  platform::Clock* m_previous;
};
