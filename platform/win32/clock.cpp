// The clock and sleep seam: every read of the current time and every sleep goes
// through CurrentClock(), so a test can install a virtual clock and let a long
// poll loop run in milliseconds. File times count 100-ns units from 1601.
#include "platform/win32/clock.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace platform {
namespace {

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;
constexpr ULONGLONG kFileTimeUnitsPerMs = 10000ull;

// The real clock is constant-initialised and never destroyed, so code that
// sleeps during start-up or while the process exits still finds it.
union RealClockStorage {
  constexpr RealClockStorage() : clock() {}
  ~RealClockStorage() {}
  RealClock clock;
};
constinit RealClockStorage g_real_clock;
constinit std::atomic<Clock*> g_current_clock{&g_real_clock.clock};

// The wall clock's offset from VOK_CLOCK_OFFSET_SECONDS, in file-time units.
LONGLONG WallClockOffsetUnits() {
  static const LONGLONG offset = ClockOffsetSeconds(std::getenv("VOK_CLOCK_OFFSET_SECONDS")) * 10000000LL;
  return offset;
}

void RealSleep(DWORD ms) {
  timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace

LONGLONG ClockOffsetSeconds(const char* text) {
  // The most a computer's clock may be set apart: a day either way.
  constexpr long long kMostSeconds = 86400;
  if (text == nullptr || text[0] == '\0') return 0;
  long long seconds = 0;
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, seconds);
  if (error != std::errc() || at != end || seconds < -kMostSeconds || seconds > kMostSeconds) return 0;
  return seconds;
}

Clock::~Clock() = default;

Clock& CurrentClock() { return *g_current_clock.load(std::memory_order_acquire); }

Clock* InstallClock(Clock* clock) {
  if (clock == nullptr) clock = &g_real_clock.clock;
  return g_current_clock.exchange(clock, std::memory_order_acq_rel);
}

ULONGLONG RealClock::MonotonicMs() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

ULONGLONG RealClock::UtcFileTime() {
  const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count();
  return kUnixEpochAsFileTime + static_cast<ULONGLONG>(ns / 100) + static_cast<ULONGLONG>(WallClockOffsetUnits());
}

void RealClock::SleepMs(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  if (ms == INFINITE) {
    for (;;) RealSleep(86400000u);
  }
  RealSleep(ms);
}

VirtualClock::VirtualClock(ULONGLONG start_utc_filetime, ULONGLONG start_monotonic_ms)
    : start_monotonic_ms_(start_monotonic_ms), utc_at_start_(start_utc_filetime) {}

ULONGLONG VirtualClock::MonotonicMs() { return start_monotonic_ms_ + elapsed_ms_.load(std::memory_order_acquire); }

ULONGLONG VirtualClock::UtcFileTime() {
  const ULONGLONG elapsed = elapsed_ms_.load(std::memory_order_acquire);
  return utc_at_start_.load(std::memory_order_acquire) + elapsed * kFileTimeUnitsPerMs;
}

void VirtualClock::SleepMs(DWORD ms) {
  elapsed_ms_.fetch_add(ms, std::memory_order_acq_rel);
  slept_ms_.fetch_add(ms, std::memory_order_relaxed);
  sleep_count_.fetch_add(1, std::memory_order_relaxed);
  std::this_thread::yield();
}

void VirtualClock::Advance(ULONGLONG ms) { elapsed_ms_.fetch_add(ms, std::memory_order_acq_rel); }

void VirtualClock::SetUtcFileTime(ULONGLONG filetime) {
  // Unsigned wrap-around is intended: UtcFileTime() adds the elapsed time back.
  const ULONGLONG elapsed = elapsed_ms_.load(std::memory_order_acquire);
  utc_at_start_.store(filetime - elapsed * kFileTimeUnitsPerMs, std::memory_order_release);
}

ULONGLONG VirtualClock::TotalSleptMs() const { return slept_ms_.load(std::memory_order_relaxed); }

ULONGLONG VirtualClock::SleepCount() const { return sleep_count_.load(std::memory_order_relaxed); }

ScopedVirtualClock::ScopedVirtualClock(ULONGLONG start_utc_filetime)
    : clock_(start_utc_filetime), previous_(InstallClock(&clock_)) {}

ScopedVirtualClock::~ScopedVirtualClock() { InstallClock(previous_); }

}  // namespace platform

void Sleep(DWORD ms) { platform::CurrentClock().SleepMs(ms); }

DWORD GetTickCount() { return static_cast<DWORD>(platform::CurrentClock().MonotonicMs()); }

ULONGLONG GetTickCount64() { return platform::CurrentClock().MonotonicMs(); }

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (time == nullptr) return;
  const ULONGLONG now = platform::CurrentClock().UtcFileTime();
  time->dwLowDateTime = static_cast<DWORD>(now);
  time->dwHighDateTime = static_cast<DWORD>(now >> 32);
}
