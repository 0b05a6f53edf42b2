// The clock and sleep seam. Every read of the current time and every sleep
// goes through CurrentClock(), so a test can install a VirtualClock and let a
// 30-second poll loop run in milliseconds.
#pragma once

#include <atomic>

#include "platform/win32/types.h"

namespace platform {

class Clock {
 public:
  constexpr Clock() = default;
  virtual ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  // Milliseconds from an arbitrary start; never goes backwards.
  virtual ULONGLONG MonotonicMs() = 0;
  // 100-nanosecond units since 1601-01-01 UTC.
  virtual ULONGLONG UtcFileTime() = 0;
  // Sleeps ms milliseconds. 0 gives up the rest of the time slice.
  virtual void SleepMs(DWORD ms) = 0;
};

// The installed clock (the real one unless a test installed another).
Clock& CurrentClock();

// Installs clock for the whole process and answers the previously installed
// one (the real clock's address when none was installed). nullptr reinstalls
// the real clock. The caller keeps ownership and must keep the clock alive
// until it is replaced and no thread still sleeps on it.
Clock* InstallClock(Clock* clock);

// steady_clock, system_clock and nanosleep. SleepMs(INFINITE) never returns.
// The wall clock stands apart from the host's by the seconds that the
// environment variable VOK_CLOCK_OFFSET_SECONDS gives (negative behind, at
// most a day either way; read once), as a computer's own clock does when
// several computers run on one host; the monotonic time does not move.
// The seconds a VOK_CLOCK_OFFSET_SECONDS text gives (see RealClock): 0 for
// none, and for anything but a decimal number within a day either way.
LONGLONG ClockOffsetSeconds(const char* text);

class RealClock final : public Clock {
 public:
  constexpr RealClock() = default;
  ULONGLONG MonotonicMs() override;
  ULONGLONG UtcFileTime() override;
  void SleepMs(DWORD ms) override;
};

// Time that moves only when someone sleeps on it or advances it. Sleeping
// adds the sleep's length to the shared time and yields the processor; it
// never really waits. Threads sleeping at once each add their own length, so
// the time moves by the sum of their sleeps. SleepMs(INFINITE) advances the
// time by INFINITE (about 49.7 days) and returns, so a test never hangs.
class VirtualClock final : public Clock {
 public:
  // 2025-01-06 09:00:00 UTC (a Monday morning).
  static constexpr ULONGLONG kDefaultStartUtc = 133806276000000000ull;
  // The tick count starts one hour after an imagined boot.
  static constexpr ULONGLONG kDefaultStartMonotonicMs = 3600000ull;

  explicit VirtualClock(ULONGLONG start_utc_filetime = kDefaultStartUtc,
                        ULONGLONG start_monotonic_ms = kDefaultStartMonotonicMs);

  ULONGLONG MonotonicMs() override;
  ULONGLONG UtcFileTime() override;
  void SleepMs(DWORD ms) override;

  // Moves the time forward without counting as a sleep.
  void Advance(ULONGLONG ms);
  // Sets the wall-clock time; the monotonic time does not move, as when an
  // administrator changes the system clock.
  void SetUtcFileTime(ULONGLONG filetime);

  // Sum of all SleepMs lengths and the number of SleepMs calls so far.
  ULONGLONG TotalSleptMs() const;
  ULONGLONG SleepCount() const;

 private:
  const ULONGLONG start_monotonic_ms_;
  std::atomic<ULONGLONG> elapsed_ms_{0};
  std::atomic<ULONGLONG> utc_at_start_;  // UTC time when elapsed_ms_ was 0
  std::atomic<ULONGLONG> slept_ms_{0};
  std::atomic<ULONGLONG> sleep_count_{0};
};

// Installs a VirtualClock for its lifetime and restores the previous clock
// when it ends. Join the threads that sleep on it before it ends.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(ULONGLONG start_utc_filetime = VirtualClock::kDefaultStartUtc);
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

  VirtualClock& clock() { return clock_; }

 private:
  VirtualClock clock_;
  Clock* previous_;
};

}  // namespace platform

// Win32 names on top of the installed clock.
void Sleep(DWORD ms);
DWORD GetTickCount();  // wraps every 2^32 ms, as on Windows
ULONGLONG GetTickCount64();
void GetSystemTimeAsFileTime(FILETIME* time);
