// Time zones: records of zones with and without daylight rules, unreadable
// zones refused while pinned, pins nesting and restoring, the daylight state
// following the clock across transitions, and local times agreeing with the C
// library.
#include "platform/win32/timezone.h"

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/systime.h"

#include "platform/win32/clock.h"

namespace {

using platform::ScopedTimeZone;
using platform::ScopedVirtualClock;

// Builds a FILETIME count from a UTC date: days since 1970 become seconds, 11644473600 moves the
// start from 1970 back to 1601, and 10000000 turns seconds into 100 ns ticks. 1970-01-01 00:00:00
// gives 116444736000000000. The LL factors keep the arithmetic in 64 bits, and a date before 1601
// would wrap in the unsigned result.
ULONGLONG UtcFileTime(int y, int mo, int d, int h, int mi, int s) {
  long long seconds = platform::DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400LL +
                      h * 3600LL + mi * 60LL + s;
  return static_cast<ULONGLONG>(seconds + 11644473600LL) * 10000000ULL;
}

// Copies up to the terminating zero, so that names compare by content and not by address.
std::u16string Name(const WCHAR* name) { return std::u16string(name); }

// One zone and the record expected for it. Biases are minutes to add to local time to reach UTC,
// so zones west of Greenwich are positive. Week 5 means the last such weekday of the month, and
// weekday 0 is Sunday.
struct RuleCase {
  const char* zone;
  LONG bias;
  // Added on top of the bias while daylight time runs: New York has 300 - 60 = 240 minutes in
  // summer.
  LONG daylightBias;
  // daylight date: month, week, weekday, hour; standard date likewise
  int dlMonth, dlWeek, dlWeekday, dlHour;
  // Each hour is in the local time that ends at the transition. London goes back at 2 by daylight
  // time and forward at 1 by standard time, both 01:00 UTC.
  int stMonth, stWeek, stWeekday, stHour;
  const char16_t* standardName;
  const char16_t* daylightName;
};

TEST(TimeZoneTest, RecordsOfZonesWithDaylightRules) {
  const RuleCase cases[] = {
      {"Europe/London", 0, -60, 3, 5, 0, 1, 10, 5, 0, 2, u"GMT", u"BST"},
      {"America/New_York", 300, -60, 3, 2, 0, 2, 11, 1, 0, 2, u"EST", u"EDT"},
      {"Australia/Sydney", -600, -60, 10, 1, 0, 2, 4, 1, 0, 3, u"AEST", u"AEDT"},
      {"EST5EDT,M3.2.0,M11.1.0", 300, -60, 3, 2, 0, 2, 11, 1, 0, 2, u"EST", u"EDT"},
      // A transition at -1:00 on a Sunday is 23:00 on the Saturday before.
      {"America/Nuuk", 120, -60, 3, 5, 6, 23, 10, 5, 0, 0, u"-02", u"-01"},
  };
  ScopedVirtualClock clock;
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone pin(c.zone);
    ASSERT_TRUE(pin.IsValid());
    TIME_ZONE_INFORMATION tz{};
    DWORD id = GetTimeZoneInformation(&tz);
    // Standard and daylight are both accepted here, since which one holds depends on the clock's
    // date; a zone with rules must give one of the two.
    EXPECT_NE(id, TIME_ZONE_ID_INVALID);
    EXPECT_NE(id, TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tz.Bias, c.bias);
    EXPECT_EQ(tz.StandardBias, 0);
    EXPECT_EQ(tz.DaylightBias, c.daylightBias);
    // Year 0 marks a yearly rule, in which wDay is a week number and not a day of the month.
    EXPECT_EQ(tz.DaylightDate.wYear, 0);
    EXPECT_EQ(tz.DaylightDate.wMonth, c.dlMonth);
    EXPECT_EQ(tz.DaylightDate.wDay, c.dlWeek);
    EXPECT_EQ(tz.DaylightDate.wDayOfWeek, c.dlWeekday);
    EXPECT_EQ(tz.DaylightDate.wHour, c.dlHour);
    EXPECT_EQ(tz.StandardDate.wMonth, c.stMonth);
    EXPECT_EQ(tz.StandardDate.wDay, c.stWeek);
    EXPECT_EQ(tz.StandardDate.wDayOfWeek, c.stWeekday);
    EXPECT_EQ(tz.StandardDate.wHour, c.stHour);
    EXPECT_EQ(Name(tz.StandardName), c.standardName);
    EXPECT_EQ(Name(tz.DaylightName), c.daylightName);
  }
}

TEST(TimeZoneTest, ZonesWithoutDaylightRulesAnswerUnknown) {
  const struct {
    const char* zone;
    LONG bias;
  } cases[] = {{"Asia/Tokyo", -540}, {"UTC", 0}, {"<+03>-3", -180}, {"CET-1", -60}, {":Asia/Kolkata", -330}};
  // The sign in a TZ rule string is the reverse of the usual one: "<+03>-3" is three hours ahead
  // of UTC, hence a bias of -180. A leading colon before a zone name is accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone pin(c.zone);
    TIME_ZONE_INFORMATION tz{};
    EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tz.Bias, c.bias);
    // Month 0 is how a record says that it has no transition.
    EXPECT_EQ(tz.StandardDate.wMonth, 0);
    EXPECT_EQ(tz.DaylightDate.wMonth, 0);
  }
}

TEST(TimeZoneTest, UnreadableZonesAreRefusedWhilePinned) {
  // The two malformed rules differ: one has a start of daylight time but no end, the other a month
  // 13.
  for (const char* zone : {"Not/A_Zone", "../../../etc/passwd", "EST5EDT,M3.2.0", "EST5EDT,M13.1.0,M11.1.0", ""}) {
    SCOPED_TRACE(zone);
    ScopedTimeZone pin(zone);
    TIME_ZONE_INFORMATION tz{};
    // A value that no zone here has, so that the 0 expected below shows that a failed call clears
    // the record.
    tz.Bias = 77;
    if (std::string(zone).empty()) {
      // The empty zone is UTC, as for the C library.
      EXPECT_TRUE(pin.IsValid());
      EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_UNKNOWN);
      continue;
    }
    EXPECT_FALSE(pin.IsValid());
    EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_INVALID);
    EXPECT_EQ(tz.Bias, 0);
  }
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST(TimeZoneTest, PinsNestAndRestore) {
  ScopedTimeZone outer("Asia/Tokyo");
  TIME_ZONE_INFORMATION tz{};
  {
    // The inner pin ends with its block, after which the outer zone must answer again: 300 for New
    // York, then -540 for Tokyo.
    ScopedTimeZone inner("America/New_York");
    GetTimeZoneInformation(&tz);
    EXPECT_EQ(tz.Bias, 300);
  }
  GetTimeZoneInformation(&tz);
  EXPECT_EQ(tz.Bias, -540);
}

// The answer of GetTimeZoneInformation flips at the UTC instants of the
// transitions.
TEST(TimeZoneTest, DaylightStateFollowsTheClockAcrossTransitions) {
  // Rows come in pairs one second apart around a transition. New York changes at 2:00 local time,
  // which is 07:00 UTC from standard time (2 + 5) but 06:00 UTC from daylight time (2 + 4).
  // Sydney's changes fall on the UTC day before: 3:00 on 6 April at eleven hours ahead is 16:00 on
  // the 5th.
  const struct {
    const char* zone;
    int y, mo, d, h, mi, s;  // UTC
    DWORD expected;
  } cases[] = {
      {"Europe/London", 2025, 3, 30, 0, 59, 59, TIME_ZONE_ID_STANDARD},
      {"Europe/London", 2025, 3, 30, 1, 0, 0, TIME_ZONE_ID_DAYLIGHT},
      {"Europe/London", 2025, 10, 26, 0, 59, 59, TIME_ZONE_ID_DAYLIGHT},
      {"Europe/London", 2025, 10, 26, 1, 0, 0, TIME_ZONE_ID_STANDARD},
      {"America/New_York", 2025, 3, 9, 6, 59, 59, TIME_ZONE_ID_STANDARD},
      {"America/New_York", 2025, 3, 9, 7, 0, 0, TIME_ZONE_ID_DAYLIGHT},
      {"America/New_York", 2025, 11, 2, 5, 59, 59, TIME_ZONE_ID_DAYLIGHT},
      {"America/New_York", 2025, 11, 2, 6, 0, 0, TIME_ZONE_ID_STANDARD},
      // Southern hemisphere: daylight time spans the turn of the year.
      {"Australia/Sydney", 2025, 1, 1, 0, 0, 0, TIME_ZONE_ID_DAYLIGHT},
      {"Australia/Sydney", 2025, 4, 5, 15, 59, 59, TIME_ZONE_ID_DAYLIGHT},
      {"Australia/Sydney", 2025, 4, 5, 16, 0, 0, TIME_ZONE_ID_STANDARD},
      {"Australia/Sydney", 2025, 10, 4, 15, 59, 59, TIME_ZONE_ID_STANDARD},
      {"Australia/Sydney", 2025, 10, 4, 16, 0, 0, TIME_ZONE_ID_DAYLIGHT},
  };
  ScopedVirtualClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.mo) + "-" + std::to_string(c.d) + " " +
                 std::to_string(c.h) + ":" + std::to_string(c.mi));
    ScopedTimeZone pin(c.zone);
    clock.clock().SetUtcFileTime(UtcFileTime(c.y, c.mo, c.d, c.h, c.mi, c.s));
    TIME_ZONE_INFORMATION tz{};
    EXPECT_EQ(GetTimeZoneInformation(&tz), c.expected);
  }
}

TEST(TimeZoneTest, LocalTimeComesFromTheClockAndTheZone) {
  ScopedVirtualClock clock;
  ScopedTimeZone pin("Europe/London");
  SYSTEMTIME st{};
  clock.clock().SetUtcFileTime(UtcFileTime(2025, 7, 1, 12, 30, 15) + 2500000);  // + 250 ms
  GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 2025);
  EXPECT_EQ(st.wMonth, 7);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wHour, 13);
  EXPECT_EQ(st.wMinute, 30);
  EXPECT_EQ(st.wSecond, 15);
  EXPECT_EQ(st.wMilliseconds, 250);
  EXPECT_EQ(st.wDayOfWeek, 2);  // a Tuesday
  // In winter London equals UTC, so the last second of the year must stay in 2025.
  clock.clock().SetUtcFileTime(UtcFileTime(2025, 12, 31, 23, 59, 59));
  GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 2025);
  EXPECT_EQ(st.wHour, 23);
}

// Every hour of three years in each zone agrees with the C library's own
// reading of the zone database.
TEST(TimeZoneTest, LocalTimesAgreeWithTheCLibrary) {
  const char* previous = std::getenv("TZ");
  // Copied because setenv may invalidate the text that getenv returned; afterwards the pointer
  // only tells whether TZ was set at all.
  std::string saved = previous != nullptr ? previous : "";
  for (const char* zone : {"Europe/London", "America/New_York", "Australia/Sydney", "Asia/Tokyo"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    // localtime_r need not look at TZ itself, so the C library is told to read it again.
    tzset();
    ScopedTimeZone pin(zone);
    TIME_ZONE_INFORMATION tz{};
    // One record serves all three years, so its yearly rules must give the right dates in each of
    // them.
    GetTimeZoneInformation(&tz);
    const time_t start = 1704067200;  // 2024-01-01 00:00:00 UTC
    // 3 * 366 days is 1098, which covers the 1096 days of 2024 to 2026 and two more. Hourly steps
    // land on the transitions themselves, as these zones change on whole UTC hours.
    for (time_t t = start; t < start + 3 * 366 * 86400; t += 3600) {
      struct tm ref {};
      localtime_r(&t, &ref);
      struct tm utc {};
      gmtime_r(&t, &utc);
      SYSTEMTIME u =
          MakeSystemTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
      SYSTEMTIME local{};
      ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &u, &local));
      ASSERT_EQ(local.wYear, ref.tm_year + 1900) << t;
      ASSERT_EQ(local.wMonth, ref.tm_mon + 1) << t;
      ASSERT_EQ(local.wDay, ref.tm_mday) << t;
      ASSERT_EQ(local.wHour, ref.tm_hour) << t;
      ASSERT_EQ(local.wMinute, ref.tm_min) << t;
    }
  }
  if (previous != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Makes the C library drop the last zone of the loop for whatever runs next.
  tzset();
}

// Without a pin the zone comes from TZ; a TZ that cannot be read is UTC, as
// for the C library.
TEST(TimeZoneTest, UnpinnedZoneFollowsTheEnvironment) {
  const char* previous = std::getenv("TZ");
  std::string saved = previous != nullptr ? previous : "";
  TIME_ZONE_INFORMATION tz{};
  // No tzset follows the changes of TZ in this test, so each call must notice the new value
  // itself.
  setenv("TZ", "America/New_York", 1);
  EXPECT_NE(GetTimeZoneInformation(&tz), TIME_ZONE_ID_INVALID);
  EXPECT_EQ(tz.Bias, 300);
  setenv("TZ", ":Asia/Tokyo", 1);
  EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(tz.Bias, -540);
  setenv("TZ", "No/Such_Zone", 1);
  // Unlike an unreadable pin, which answers invalid, an unreadable TZ falls back to UTC.
  EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(tz.Bias, 0);
  {
    ScopedTimeZone pin("Europe/London");  // a pin wins over TZ
    GetTimeZoneInformation(&tz);
    EXPECT_EQ(std::u16string(tz.DaylightName), u"BST");
  }
  if (previous != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

TEST(TimeZoneTest, LocalTimeInDaylightByTransitionDates) {
  ScopedTimeZone london("Europe/London");
  TIME_ZONE_INFORMATION uk{};
  GetTimeZoneInformation(&uk);
  // Pinned over London; the London record was already filled, so it keeps its own rules.
  ScopedTimeZone sydney("Australia/Sydney");
  TIME_ZONE_INFORMATION au{};
  GetTimeZoneInformation(&au);
  // Times are local. The hour from 1:00 on 31 October happens twice in London, and 1:59:59 counts
  // as daylight. In Sydney the start month (10) comes after the end month (4), so January and
  // December are inside the daylight span and July is outside.
  const struct {
    const TIME_ZONE_INFORMATION* zone;
    SYSTEMTIME local;
    BOOL expected;
  } cases[] = {
      {&uk, MakeSystemTime(2004, 3, 28, 0, 59, 59), FALSE},  // the last Sunday of March 2004 is the 28th
      {&uk, MakeSystemTime(2004, 3, 28, 1, 0, 0), TRUE},    {&uk, MakeSystemTime(2004, 7, 1, 12, 0, 0), TRUE},
      {&uk, MakeSystemTime(2004, 10, 31, 1, 59, 59), TRUE}, {&uk, MakeSystemTime(2004, 10, 31, 2, 0, 0), FALSE},
      {&uk, MakeSystemTime(2004, 12, 25, 12, 0, 0), FALSE}, {&au, MakeSystemTime(2004, 1, 15, 12, 0, 0), TRUE},
      {&au, MakeSystemTime(2004, 7, 15, 12, 0, 0), FALSE},  {&au, MakeSystemTime(2004, 12, 15, 12, 0, 0), TRUE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsLocalTimeInDaylight(c.local, c.zone->StandardDate, c.zone->DaylightDate), c.expected)
        << c.local.wYear << "-" << c.local.wMonth << "-" << c.local.wDay << " " << c.local.wHour << ":"
        << c.local.wMinute;
  }
  // An all-zero standard date has month 0, so there is no complete rule and even a July date is
  // not in daylight time.
  SYSTEMTIME none{};
  EXPECT_FALSE(platform::IsLocalTimeInDaylight(MakeSystemTime(2004, 7, 1, 0, 0, 0), none, uk.DaylightDate));
}

TEST(TimeZoneTest, ReadsAreSafeFromManyThreads) {
  ScopedTimeZone pin("America/New_York");
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i) {
    // The pin made by the main thread must hold in these threads too. They only count failures,
    // and the check is made once they have ended.
    threads.emplace_back([&wrong] {
      for (int k = 0; k < 500; ++k) {
        TIME_ZONE_INFORMATION tz{};
        // The bias is 300 in summer and winter alike, so the result does not depend on the date of
        // the run.
        if (GetTimeZoneInformation(&tz) == TIME_ZONE_ID_INVALID || tz.Bias != 300) ++wrong;
        SYSTEMTIME st{};
        GetLocalTime(&st);
      }
    });
  }
  // The threads must end before the pin and the counter they use go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
