// The clock seam: a thirty-second poll loop finishing at once on the virtual
// clock, its default start, advancing and setting time, the tick count wrapping
// after 49 days, sleepers adding up, and scoped clocks nesting and restoring
// the real one.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/win32.h"

namespace {

using platform::Clock;
using platform::CurrentClock;
using platform::InstallClock;
using platform::RealClock;
using platform::ScopedVirtualClock;
using platform::VirtualClock;

// A FILETIME counts units of 100 nanoseconds: ten million to the second, 10000 to the millisecond.
constexpr ULONGLONG kUnitsPerSecond = 10000000ull;

// Joins the two halves into one number so that times can be subtracted. The high half is widened
// before the shift, since shifting a 32-bit value by 32 is undefined.
ULONGLONG FileTimeNow() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Wall time measured beside our clock, to show that virtual sleeps are fast.
double RealSecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(VirtualClockTest, ThirtySecondPollLoopFinishesAtOnce) {
  ScopedVirtualClock scoped;
  const auto real_start = std::chrono::steady_clock::now();
  const ULONGLONG start_ticks = GetTickCount64();
  const ULONGLONG start_utc = FileTimeNow();

  int polls = 0;
  // The loop ends on the clock and not on a count, so it would never finish if Sleep left the tick
  // count alone. 30000 ms in steps of 100 make the 300 polls expected below.
  while (GetTickCount64() - start_ticks < 30000) {
    Sleep(100);
    ++polls;
  }

  EXPECT_EQ(polls, 300);
  EXPECT_EQ(GetTickCount64() - start_ticks, 30000u);
  EXPECT_EQ(FileTimeNow() - start_utc, 30 * kUnitsPerSecond);
  EXPECT_EQ(scoped.clock().TotalSleptMs(), 30000u);
  EXPECT_EQ(scoped.clock().SleepCount(), 300u);
  // Far less than the 30 seconds it stands for, even on a loaded machine.
  EXPECT_LT(RealSecondsSince(real_start), 15.0);
}

TEST(VirtualClockTest, StartsOnAMondayMorningByDefault) {
  ScopedVirtualClock scoped;
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // 2025-01-06 09:00:00 UTC is 133806276000000000 units after 1601-01-01.
  EXPECT_EQ(ft.dwHighDateTime, static_cast<DWORD>(133806276000000000ull >> 32));
  EXPECT_EQ(ft.dwLowDateTime, static_cast<DWORD>(133806276000000000ull & 0xFFFFFFFFull));
  // GetTickCount gives 32 bits only, so the start value is cut to the same width before the two
  // are compared.
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(VirtualClock::kDefaultStartMonotonicMs));
}

TEST(VirtualClockTest, AdvanceAndSetTime) {
  ScopedVirtualClock scoped;
  VirtualClock& clock = scoped.clock();
  const ULONGLONG ticks = GetTickCount64();

  clock.Advance(5000);
  EXPECT_EQ(GetTickCount64(), ticks + 5000);
  // Advance moves both times together: 5000 ms are 5 seconds of FILETIME units.
  EXPECT_EQ(FileTimeNow(), VirtualClock::kDefaultStartUtc + 5 * kUnitsPerSecond);
  EXPECT_EQ(clock.TotalSleptMs(), 0u) << "advancing is not sleeping";

  // Setting the wall clock leaves the tick count alone; later sleeps move both.
  const ULONGLONG new_year = VirtualClock::kDefaultStartUtc + 360 * 86400 * kUnitsPerSecond;
  clock.SetUtcFileTime(new_year);
  EXPECT_EQ(FileTimeNow(), new_year);
  EXPECT_EQ(GetTickCount64(), ticks + 5000);
  Sleep(250);
  // 250 ms at 10000 units each, counted from the time just set and not from the clock's start.
  EXPECT_EQ(FileTimeNow(), new_year + 250 * 10000);
  EXPECT_EQ(GetTickCount64(), ticks + 5250);

  // The wall clock may also be set back.
  clock.SetUtcFileTime(VirtualClock::kDefaultStartUtc - kUnitsPerSecond);
  EXPECT_EQ(FileTimeNow(), VirtualClock::kDefaultStartUtc - kUnitsPerSecond);
}

TEST(VirtualClockTest, TickCountWrapsAfter49Days) {
  // The clock starts at 2^32 - 50 ms, so a sleep of 100 ms crosses the 32-bit limit and ends at
  // 2^32 + 50.
  VirtualClock clock(VirtualClock::kDefaultStartUtc, 0xFFFFFFFFull - 49);
  // This clock is a local installed by hand, so the previous one must be put back before the test
  // returns; otherwise the process would keep a pointer to a dead object.
  Clock* previous = InstallClock(&clock);

  const DWORD before = GetTickCount();
  Sleep(100);
  const DWORD after = GetTickCount();
  EXPECT_EQ(after, 50u);
  // Unsigned subtraction works modulo 2^32, so 50 - 4294967246 still gives 100. The 64-bit count
  // checked next does not wrap here.
  EXPECT_EQ(static_cast<DWORD>(after - before), 100u) << "elapsed time survives the wrap";
  EXPECT_EQ(GetTickCount64(), 0x100000000ull + 50);

  InstallClock(previous);
}

TEST(VirtualClockTest, ZeroAndInfiniteSleeps) {
  ScopedVirtualClock scoped;
  const ULONGLONG ticks = GetTickCount64();

  Sleep(0);
  EXPECT_EQ(GetTickCount64(), ticks);

  // INFINITE returns at once, having moved the time by 2^32 - 1 ms.
  Sleep(INFINITE);
  EXPECT_EQ(GetTickCount64(), ticks + INFINITE);
  EXPECT_EQ(scoped.clock().TotalSleptMs(), ULONGLONG{INFINITE});
}

TEST(VirtualClockTest, ConcurrentSleepersAddUp) {
  ScopedVirtualClock scoped;
  const ULONGLONG start = GetTickCount64();
  constexpr int kThreads = 8;
  constexpr int kSleeps = 2000;

  // Atomic because any of the eight threads may set it while others run.
  std::atomic<bool> went_backwards{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ULONGLONG last = GetTickCount64();
      for (int i = 0; i < kSleeps; ++i) {
        Sleep(10);
        const ULONGLONG now = GetTickCount64();
        // A thread's own sleep adds 10 ms and the others' sleeps can only add more, so the step is
        // at least 10 but often larger. A smaller one means that an update was lost or seen late.
        if (now < last + 10) went_backwards = true;
        last = now;
      }
    });
  }
  for (std::thread& t : threads) t.join();

  // 8 threads * 2000 sleeps * 10 ms = 160000 ms. The sum must be exact, as one lost update among
  // the threads would leave it short.
  const ULONGLONG total = ULONGLONG{kThreads} * kSleeps * 10;
  EXPECT_FALSE(went_backwards);
  EXPECT_EQ(GetTickCount64() - start, total);
  EXPECT_EQ(FileTimeNow(), VirtualClock::kDefaultStartUtc + total * 10000);
  EXPECT_EQ(scoped.clock().TotalSleptMs(), total);
  EXPECT_EQ(scoped.clock().SleepCount(), ULONGLONG{kThreads} * kSleeps);
}

TEST(ClockInstallTest, ScopedClocksNestAndRestoreTheRealClock) {
  Clock* const outer = &CurrentClock();
  // The test has to start on the real clock; one left installed by an earlier test would make the
  // last checks meaningless.
  ASSERT_NE(dynamic_cast<RealClock*>(outer), nullptr);
  {
    ScopedVirtualClock first;
    EXPECT_EQ(&CurrentClock(), &first.clock());
    {
      // Starts a second later than the first clock, so the time read tells which of the two
      // answers.
      ScopedVirtualClock second(VirtualClock::kDefaultStartUtc + kUnitsPerSecond);
      EXPECT_EQ(&CurrentClock(), &second.clock());
      EXPECT_EQ(FileTimeNow(), VirtualClock::kDefaultStartUtc + kUnitsPerSecond);
    }
    EXPECT_EQ(&CurrentClock(), &first.clock());
    // The first clock still stands at its start: virtual time moves only when slept or advanced,
    // and neither happened while the second was installed.
    EXPECT_EQ(FileTimeNow(), VirtualClock::kDefaultStartUtc);
  }
  EXPECT_EQ(&CurrentClock(), outer);

  // Real time again: within a minute of the system's idea of now.
  const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
  // Nanoseconds since 1970 divided by 100 are FILETIME units; the constant adds the span from 1601
  // to 1970.
  const auto system_now = static_cast<LONGLONG>(
      116444736000000000ll + std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count() / 100);
  // A double holds numbers of this size only to the nearest 16 units, which is nothing beside the
  // tolerance of a minute.
  EXPECT_NEAR(static_cast<double>(static_cast<LONGLONG>(FileTimeNow())), static_cast<double>(system_now),
              60.0 * kUnitsPerSecond);
}

TEST(ClockInstallTest, NullReinstallsTheRealClock) {
  VirtualClock clock;
  Clock* const previous = InstallClock(&clock);
  // InstallClock answers with the clock it replaces, here the virtual one, while null puts a
  // RealClock in its place.
  EXPECT_EQ(InstallClock(nullptr), &clock);
  EXPECT_NE(dynamic_cast<RealClock*>(&CurrentClock()), nullptr);
  InstallClock(previous);
}

TEST(RealClockTest, SleepsForRealAndTimeMoves) {
  ASSERT_NE(dynamic_cast<RealClock*>(&CurrentClock()), nullptr);
  const auto real_start = std::chrono::steady_clock::now();
  const ULONGLONG ticks = GetTickCount64();
  const ULONGLONG utc = FileTimeNow();

  Sleep(20);

  EXPECT_GE(RealSecondsSince(real_start), 0.020);
  EXPECT_GE(GetTickCount64() - ticks, 20u);
  // The wall clock is only asked not to have gone back; how long the sleep took is measured on the
  // steady clock and the tick count.
  EXPECT_GE(FileTimeNow(), utc);
}

// A signal must not cut a sleep short.
std::atomic<int> g_signals{0};
// Having a handler at all matters as much as the count: the default action of SIGUSR1 would end
// the process.
void CountSignal(int) { g_signals.fetch_add(1); }

TEST(RealClockTest, SignalsDoNotShortenASleep) {
  struct sigaction action {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: nanosleep returns EINTR
  struct sigaction old_action {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);

  std::atomic<bool> started{false};
  // A plain double is enough: the sleeper writes it before it ends and the test reads it after
  // join, which orders the two.
  double slept_seconds = 0;
  std::thread sleeper([&] {
    started = true;
    const auto start = std::chrono::steady_clock::now();
    Sleep(60);
    slept_seconds = RealSecondsSince(start);
  });
  while (!started) std::this_thread::yield();
  // The signals go to this one thread. Sent to the whole process, they might be handled by the
  // waiting main thread and never interrupt the sleep.
  const pthread_t target = sleeper.native_handle();
  // The flag is set just before the sleep, so each signal waits 5 ms first to let the thread get
  // there. Five of them take about 25 ms and so fall within the 60 ms.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pthread_kill(target, SIGUSR1);
  }
  sleeper.join();
  // Restored only after join, when no signal can still be on its way to the sleeper.
  sigaction(SIGUSR1, &old_action, nullptr);

  // Without one delivered signal the time check below would prove nothing. The count may stay
  // under five, as equal signals that are pending together merge into one.
  EXPECT_GT(g_signals.load(), 0);
  EXPECT_GE(slept_seconds, 0.060);
}

}  // namespace

// A computer's clock set apart from the host's: a decimal number of seconds
// within a day either way; anything else is no offset at all.
TEST(ClockOffsetTest, OnlyDecimalSecondsWithinADayCount) {
  // The bounds themselves count: 86400 is taken and 86401 is not. A plus sign, a leading blank, a
  // trailing letter and an exponent each spoil the whole text, and so does a number too large for
  // 64 bits.
  const struct {
    const char* text;
    LONGLONG seconds;
  } cases[] = {{nullptr, 0},
               {"", 0},
               {"600", 600},
               {"-600", -600},
               {"86400", 86400},
               {"-86400", -86400},
               {"86401", 0},
               {"-86401", 0},
               {"+60", 0},
               {"60s", 0},
               {" 60", 0},
               {"1e3", 0},
               {"99999999999999999999", 0}};
  for (const auto& c : cases) {
    // A null text cannot be streamed into the message, so it is shown as "(none)".
    EXPECT_EQ(platform::ClockOffsetSeconds(c.text), c.seconds) << (c.text != nullptr ? c.text : "(none)");
  }
}
