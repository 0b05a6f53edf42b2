// Automation dates and file times: known day numbers, rounding to the nearest
// second, numbers outside the years 100 to 9999 and fields out of range
// refused, every second of a day round-tripping, and file times agreeing with
// Unix time.
#include "platform/ole/oledate.h"

#include <time.h>

#include <cmath>

#include <gtest/gtest.h>

#include "platform/win32/systime.h"

#include "platform/win32/errors.h"

namespace {

// Converts dates and file times in both directions and checks the fields against known calendar
// days, the C library or the value started from. ExpectFields compares the date and time and also
// demands zero milliseconds, which suits day numbers because they are rounded to whole seconds;
// file times keep their milliseconds and are compared field by field instead. Refusals are checked
// by the return value and, where it matters, by an untouched output or the last error.
void ExpectFields(const SYSTEMTIME& st, int y, int mo, int d, int h, int mi, int s) {
  EXPECT_EQ(st.wYear, y);
  EXPECT_EQ(st.wMonth, mo);
  EXPECT_EQ(st.wDay, d);
  EXPECT_EQ(st.wHour, h);
  EXPECT_EQ(st.wMinute, mi);
  EXPECT_EQ(st.wSecond, s);
  EXPECT_EQ(st.wMilliseconds, 0);
}

TEST(OleDateTest, KnownDayNumbers) {
  const struct {
    DATE date;
    // The weekday counts from 0 for Sunday, so 1899-12-30, a Saturday, has 6.
    int y, mo, d, h, mi, s, weekday;
  } cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0, 6},
      {0.25, 1899, 12, 30, 6, 0, 0, 6},
      {1.5, 1899, 12, 31, 12, 0, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0, 5},  // the fraction counts forward from midnight
      {-1.0, 1899, 12, 29, 0, 0, 0, 5},
      {2.0, 1900, 1, 1, 0, 0, 0, 1},
      {29951.0, 1981, 12, 31, 0, 0, 0, 4},
      {29952.0, 1982, 1, 1, 0, 0, 0, 5},
      {36526.0, 2000, 1, 1, 0, 0, 0, 6},
      {38053.37848379630, 2004, 3, 7, 9, 5, 01, 0},
      {-657434.0, 100, 1, 1, 0, 0, 0, 5},
      {2958465.0 + 86399.0 / 86400.0, 9999, 12, 31, 23, 59, 59, 5},
  };
  for (const auto& c : cases) {
    // Adds the day number to failures reported from inside ExpectFields, which would otherwise not
    // tell the cases apart.
    SCOPED_TRACE(c.date);
    SYSTEMTIME st{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st));
    ExpectFields(st, c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(st.wDayOfWeek, c.weekday);
    SYSTEMTIME in = MakeSystemTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
    DATE back = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&in, &back));
    // Some day numbers are written with limited decimals, such as 38053.37848379630 for 09:05:01,
    // so the way back is compared within 1e-9 of a day, less than 0.1 ms.
    EXPECT_NEAR(back, c.date, 1e-9);
  }
}

TEST(OleDateTest, RoundsToTheNearestSecond) {
  SYSTEMTIME st{};
  // 0.4 s before midnight rounds into the next day.
  ASSERT_TRUE(VariantTimeToSystemTime(36526.0 - 0.4 / 86400.0, &st));
  // The number has day 36525 and 86399.6 seconds, which round to 86400, so the conversion carries
  // into day 36526.
  ExpectFields(st, 2000, 1, 1, 0, 0, 0);
  ASSERT_TRUE(VariantTimeToSystemTime(36526.0 + 0.6 / 86400.0, &st));
  ExpectFields(st, 2000, 1, 1, 0, 0, 1);
  // Before the epoch: -1.999999 is 1899-12-29 23:59:59.9, which rounds to 1899-12-30.
  ASSERT_TRUE(VariantTimeToSystemTime(-1.0 - (86399.9 / 86400.0), &st));
  // The whole part is -1 and its 86399.9 seconds round up to a full day, so the carry goes from -1
  // forward to 0, not back to -2.
  ExpectFields(st, 1899, 12, 30, 0, 0, 0);
  // Forty-eight steps of the double nearest 30 minutes land on whole half hours.
  DATE d = 36526.0;
  for (int i = 1; i <= 48; ++i) {
    // The sum gathers a small error with each step; rounding to the nearest second absorbs it,
    // where cutting off could show 59 seconds.
    d += 30 * (1.0 / 1440);
    ASSERT_TRUE(VariantTimeToSystemTime(d, &st));
    EXPECT_EQ(st.wSecond, 0) << i;
    EXPECT_EQ(st.wMinute, i % 2 == 0 ? 0 : 30) << i;
    // Two steps make an hour, so step 3 is 01:30; step 48 wraps to hour 0 of the next day.
    EXPECT_EQ(st.wHour, (i / 2) % 24) << i;
  }
  ExpectFields(st, 2000, 1, 2, 0, 0, 0);
}

TEST(OleDateTest, RefusesNumbersOutsideTheYears100To9999) {
  SYSTEMTIME st{};
  // The first and third numbers are the nearest whole days outside the range. The fourth is still
  // below the upper limit, but its 86399.6 seconds round up to 10000-01-01, so only the check of
  // the year after rounding refuses it.
  for (DATE bad :
       {-657435.0, -700000.0, 2958466.0, 2958465.0 + 86399.6 / 86400.0, 1e300, -1e300, double(NAN), double(INFINITY)}) {
    EXPECT_FALSE(VariantTimeToSystemTime(bad, &st)) << bad;
  }
  EXPECT_FALSE(VariantTimeToSystemTime(0.0, nullptr));
}

// Days a month lacks, day 0 and two-digit years are refused rather than
// rolled over or widened.
TEST(OleDateTest, RefusesFieldsOutOfRange) {
  // 2100 is no leap year, being a century not divisible by 400, while 2000 is one and its February
  // 29 is accepted further down.
  const SYSTEMTIME bad[] = {
      MakeSystemTime(2005, 2, 29),       MakeSystemTime(2004, 4, 31),          MakeSystemTime(2004, 1, 0),
      MakeSystemTime(2004, 0, 1),        MakeSystemTime(2004, 13, 1),          MakeSystemTime(99, 1, 1),
      MakeSystemTime(4, 1, 1),           MakeSystemTime(10000, 1, 1),          MakeSystemTime(2004, 1, 1, 24),
      MakeSystemTime(2004, 1, 1, 0, 60), MakeSystemTime(2004, 1, 1, 0, 0, 60), MakeSystemTime(2100, 2, 29),
  };
  for (const SYSTEMTIME& st : bad) {
    // A recognisable value, to show that a refusal leaves the output as it was.
    DATE d = 123.0;
    EXPECT_FALSE(SystemTimeToVariantTime(&st, &d)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(d, 123.0);
  }
  DATE d = 0;
  SYSTEMTIME leap = MakeSystemTime(2000, 2, 29);
  EXPECT_TRUE(SystemTimeToVariantTime(&leap, &d));
  SYSTEMTIME withMs = MakeSystemTime(2000, 2, 29, 0, 0, 0, 999);  // milliseconds are ignored
  DATE d2 = 0;
  EXPECT_TRUE(SystemTimeToVariantTime(&withMs, &d2));
  EXPECT_EQ(d, d2);
  EXPECT_FALSE(SystemTimeToVariantTime(nullptr, &d));
  EXPECT_FALSE(SystemTimeToVariantTime(&leap, nullptr));
}

TEST(OleDateTest, EveryDaySecondRoundTrips) {
  // Every day from 1600 to 2400 at a time of day that varies with the day.
  SYSTEMTIME st{};
  for (long day = -109574; day <= 182623; ++day) {
    // The remainder of a negative number is negative or zero in C++, so a day is added and the
    // remainder taken again to reach 0 to 86399. Day -1 gives -7919 and then 78481, which is
    // 21:48:01.
    const long second = (day * 7919L % 86400L + 86400L) % 86400L;
    const double fraction = second / 86400.0;
    // Before the epoch the time of day is subtracted, so the number moves away from zero as the
    // day goes on.
    const DATE d = day < 0 ? day - fraction : day + fraction;
    ASSERT_TRUE(VariantTimeToSystemTime(d, &st)) << day;
    EXPECT_EQ(st.wHour * 3600L + st.wMinute * 60L + st.wSecond, second);
    DATE back = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&st, &back));
    // Exact equality holds because SystemTimeToVariantTime divides the same whole seconds by 86400
    // and adds or subtracts the result in the same way.
    ASSERT_EQ(back, d) << day;
  }
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
// undefined.
ULONGLONG Ticks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

TEST(OleDateTest, FileTimesAgreeWithUnixTime) {
  // The 134774 days from 1601-01-01 to 1970-01-01 in ticks of 100 nanoseconds.
  constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;
  // Samples from 1601 to 2400, checked against the C library's gmtime.
  for (long long unix = -11644473600LL; unix < 13569465600LL; unix += 86400LL * 37 + 3607) {
    time_t t = static_cast<time_t>(unix);
    struct tm ref {};
    ASSERT_NE(gmtime_r(&t, &ref), nullptr);
    SYSTEMTIME st =
        MakeSystemTime(ref.tm_year + 1900, ref.tm_mon + 1, ref.tm_mday, ref.tm_hour, ref.tm_min, ref.tm_sec, 5);
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // Seconds before 1970 are negative; adding the epoch brings the first sample to 0 before the
    // cast to unsigned. The 5 ms set above add 50000 ticks.
    EXPECT_EQ(Ticks(ft), static_cast<ULONGLONG>(unix * 10000000LL + static_cast<long long>(kUnixEpoch)) + 50000);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, st.wYear);
    EXPECT_EQ(back.wMonth, st.wMonth);
    EXPECT_EQ(back.wDay, st.wDay);
    EXPECT_EQ(back.wHour, st.wHour);
    EXPECT_EQ(back.wMinute, st.wMinute);
    EXPECT_EQ(back.wSecond, st.wSecond);
    EXPECT_EQ(back.wMilliseconds, 5);
    EXPECT_EQ(back.wDayOfWeek, ref.tm_wday);
  }
}

TEST(OleDateTest, FileTimeConversionsRefuseBadInput) {
  FILETIME ft{};
  // One year before the range, a day February lacks, a full second of milliseconds, and one year
  // past the range.
  for (SYSTEMTIME st : {MakeSystemTime(1600, 12, 31), MakeSystemTime(2004, 2, 30),
                        MakeSystemTime(2004, 1, 1, 0, 0, 0, 1000), MakeSystemTime(30828, 1, 1)}) {
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SYSTEMTIME first = MakeSystemTime(1601, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&first, &ft));
  EXPECT_EQ(Ticks(ft), 0u);
  // The low half comes first, so this is exactly 2^63, the first time refused; the next value,
  // 2^63 - 1, is the last one accepted.
  FILETIME high{0, 0x80000000u};
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&high, &st));
  FILETIME last{0xFFFFFFFFu, 0x7FFFFFFFu};
  ASSERT_TRUE(FileTimeToSystemTime(&last, &st));
  // This year is one beyond the 30827 that SystemTimeToFileTime accepts, so the latest file times
  // convert to fields but not back.
  EXPECT_EQ(st.wYear, 30828);
}

}  // namespace
