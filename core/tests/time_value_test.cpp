// Time values: the empty time, validity from 1982 on, conversions refusing
// fields the calendar lacks, month arithmetic and days in months, the day of
// the week, half-hour steps, arithmetic across the epoch, and seconds and
// minutes between times.
#include <cmath>

#include <gtest/gtest.h>

#include "core/time/time.h"
#include "core/values.h"
#include "platform/ole/oledate.h"
#include "platform/win32/clock.h"
#include "platform/win32/timezone.h"

namespace {

// Checks what times and spans compute: which dates are accepted, how arithmetic and setters treat
// impossible results, and how local times become UTC. A test builds a time from six fields,
// changes it and reads six fields back to compare them as one value. The status, which tells
// whether the fields could be converted, is checked apart from IsValid, which also demands a date
// from 1982 on. Tests that depend on the present or on a time zone install a virtual clock or zone
// for their block, and build the expected UTC values from plain fields so that no zone enters into
// them.
struct Fields6 {
  int y, mo, d, h, mi, s;
  bool operator==(const Fields6&) const = default;
};

// The fields start at 0, so the -1 values seen for a time with an invalid status are really
// written by GetParts and are not left over.
Fields6 PartsOf(const CVOKTime& t) {
  Fields6 f{};
  t.GetParts(f.y, f.mo, f.d, f.h, f.mi, f.s);
  return f;
}

// It sits in the same namespace as Fields6 so that the test library and the << f messages find it
// by argument lookup. A failure then prints a date instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Fields6& f) {
  return os << f.y << "-" << f.mo << "-" << f.d << " " << f.h << ":" << f.mi << ":" << f.s;
}

// The 0 in third place is the day of the week, which SystemTimeToFileTime ignores. The result
// counts steps of 100 nanoseconds. The high half is widened before the shift, because shifting a
// 32-bit value by 32 is undefined.
ULONGLONG FileTimeOf(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME st{static_cast<WORD>(y),  static_cast<WORD>(mo), 0, static_cast<WORD>(d), static_cast<WORD>(h),
                static_cast<WORD>(mi), static_cast<WORD>(s),  0};
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST(TimeValueTest, DefaultTimeIsEmptyAndReadsAs1899) {
  CVOKTime t;
  EXPECT_EQ(t.GetStatus(), VOK_TIME_VALID);
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_FALSE(t.IsValid());
  // Day number 0 is 1899-12-30, so the empty time has a readable year although it is not valid.
  EXPECT_EQ(t.GetYear(), 1899);
  SYSTEMTIME st{};
  // A value other than 0 is planted first, so the check below proves that the refused call clears
  // the structure.
  st.wYear = 5;
  EXPECT_FALSE(t.GetSystemTime(&st));
  EXPECT_EQ(st.wYear, 0);  // zero-filled
  EXPECT_EQ(t.GetDaysInMonth(), 0);
  CObject* created = RUNTIME_CLASS(CVOKTime)->CreateObject();
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(static_cast<CVOKObject*>(created)->IsEmpty());
  delete created;
}

TEST(TimeValueTest, ValidFrom1982On) {
  CVOKTime before(1981, 12, 31, 23, 59, 59);
  CVOKTime from(1982, 1, 1, 0, 0, 0);
  EXPECT_EQ(before.GetStatus(), VOK_TIME_VALID);
  EXPECT_FALSE(before.IsValid());
  EXPECT_TRUE(from.IsValid());
  // Each ordering test is false when one side is not valid, so a false IsAfter does not mean
  // before or equal. IsNotEqual is the plain opposite of IsEqual and is therefore true even for
  // such a time compared with itself.
  EXPECT_FALSE(before.IsAfter(from));
  EXPECT_FALSE(from.IsAfter(before));
  EXPECT_FALSE(before.IsBefore(from));
  EXPECT_FALSE(before.IsEqual(before));
  EXPECT_TRUE(before.IsNotEqual(before));
  // Parts are read whatever the year; a status other than 0 reads -1.
  EXPECT_EQ(PartsOf(before), (Fields6{1981, 12, 31, 23, 59, 59}));
  CVOKTime refused(2004, 2, 30, 0, 0, 0);
  EXPECT_EQ(refused.GetStatus(), VOK_TIME_INVALID);
  EXPECT_EQ(PartsOf(refused), (Fields6{-1, -1, -1, -1, -1, -1}));
}

TEST(TimeValueTest, ConversionRefusesFieldsTheCalendarLacks) {
  // Each row breaks a single rule, such as 29 February in a common year, day 0, hour 24 or a year
  // below 100. The year 70000 does not fit 16 bits and would wrap to 4464, a believable year, so
  // it has to be caught before the fields are narrowed.
  const Fields6 refused[] = {{2005, 2, 29, 0, 0, 0}, {2004, 4, 31, 0, 0, 0}, {2004, 1, 0, 0, 0, 0},
                             {2004, 13, 1, 0, 0, 0}, {99, 1, 1, 0, 0, 0},    {2004, 1, 1, 24, 0, 0},
                             {-1, 1, 1, 0, 0, 0},    {70000, 1, 1, 0, 0, 0}};
  for (const Fields6& f : refused) {
    // The time starts out valid, so the invalid status can only come from SetDateTime.
    CVOKTime t(2004, 3, 7, 9, 5, 1);
    t.SetDateTime(f.y, f.mo, f.d, f.h, f.mi, f.s);
    EXPECT_EQ(t.GetStatus(), VOK_TIME_INVALID) << f;
  }
  // AddYears on 29 February asks for a day the next year lacks.
  CVOKTime leap(2004, 2, 29, 10, 0, 0);
  leap.AddYears(1);
  EXPECT_EQ(leap.GetStatus(), VOK_TIME_INVALID);
  CVOKTime leap4(2004, 2, 29, 10, 0, 0);
  // 2008 is a leap year again, so the same day exists and the conversion succeeds.
  leap4.AddYears(4);
  EXPECT_EQ(PartsOf(leap4), (Fields6{2008, 2, 29, 10, 0, 0}));
}

TEST(TimeValueTest, AddMonths) {
  const struct {
    Fields6 start;
    int months;
    // Decides what happens when the target month is too short. From 31 January, one month on,
    // FALSE refuses and leaves the time alone, while TRUE falls back to the last day, 28 or 29
    // February.
    BOOL allowLast;
    BOOL result;
    // The time afterwards, which equals the start where the call is refused. Month counts carry
    // into the year both ways: 25 months from November 2004 is December 2006, and 13 back from
    // January 2004 is December 2002. The rows of -12 and -24 from December guard the exact
    // multiples, where the year could slip by one.
    Fields6 expected;
  } cases[] = {
      {{2003, 1, 31, 10, 0, 0}, 1, FALSE, FALSE, {2003, 1, 31, 10, 0, 0}},
      {{2003, 1, 31, 10, 0, 0}, 1, TRUE, TRUE, {2003, 2, 28, 10, 0, 0}},
      {{2004, 1, 31, 10, 0, 0}, 1, TRUE, TRUE, {2004, 2, 29, 10, 0, 0}},
      {{2004, 1, 15, 8, 30, 0}, -1, FALSE, TRUE, {2003, 12, 15, 8, 30, 0}},
      {{2004, 1, 15, 8, 30, 0}, -13, FALSE, TRUE, {2002, 12, 15, 8, 30, 0}},
      {{2004, 1, 15, 8, 30, 0}, 12, FALSE, TRUE, {2005, 1, 15, 8, 30, 0}},
      {{2004, 11, 30, 0, 0, 0}, 25, FALSE, TRUE, {2006, 12, 30, 0, 0, 0}},
      {{2004, 2, 29, 0, 0, 0}, 12, TRUE, TRUE, {2005, 2, 28, 0, 0, 0}},
      {{2004, 2, 29, 0, 0, 0}, 12, FALSE, FALSE, {2004, 2, 29, 0, 0, 0}},
      {{2004, 12, 15, 0, 0, 0}, -12, FALSE, TRUE, {2003, 12, 15, 0, 0, 0}},
      {{2004, 12, 15, 0, 0, 0}, -24, FALSE, TRUE, {2002, 12, 15, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    CVOKTime t(c.start.y, c.start.mo, c.start.d, c.start.h, c.start.mi, c.start.s);
    EXPECT_EQ(t.AddMonths(c.months, c.allowLast), c.result) << c.start << " + " << c.months;
    EXPECT_EQ(PartsOf(t), c.expected) << c.start << " + " << c.months;
  }
  // Into a month before 1982 the month has 0 days: refused without the
  // allowance, and day 0 (which the conversion refuses) with it.
  CVOKTime early(1982, 1, 15, 0, 0, 0);
  EXPECT_FALSE(early.AddMonths(-1, FALSE));
  EXPECT_TRUE(early.IsValid());
  EXPECT_TRUE(early.AddMonths(-1, TRUE));
  EXPECT_EQ(early.GetStatus(), VOK_TIME_INVALID);
}

TEST(TimeValueTest, DaysInMonth) {
  // 2000 and 2100 test the century rule: only centuries divisible by 400 are leap years. December
  // 1981 gives 0 because the time is before 1982, so 0 has to be expected as an answer.
  const struct {
    int y, mo, days;
  } cases[] = {{2000, 2, 29},  {2004, 2, 29}, {2100, 2, 28}, {2003, 2, 28},
               {2004, 12, 31}, {2004, 4, 30}, {1981, 12, 0}, {9999, 12, 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(CVOKTime(c.y, c.mo, 10, 0, 0, 0).GetDaysInMonth(), c.days) << c.y << "-" << c.mo;
  }
}

TEST(TimeValueTest, DayOfWeekCountsFromSunday) {
  EXPECT_EQ(CVOKTime(2026, 3, 29, 12, 0, 0).GetDayOfWeek(), 1);  // a Sunday
  EXPECT_EQ(CVOKTime(2024, 1, 1, 0, 0, 0).GetDayOfWeek(), 2);    // a Monday
  // The last second of a Saturday still counts as 7, so the time of day does not round the date
  // up.
  EXPECT_EQ(CVOKTime(2026, 10, 31, 23, 59, 59).GetDayOfWeek(), 7);
  EXPECT_EQ(CVOKTime(1981, 1, 1, 0, 0, 0).GetDayOfWeek(), -1);
  EXPECT_EQ(CVOKTime().GetDayOfWeek(), -1);
}

TEST(TimeValueTest, SettersRefuseOutOfRangeArguments) {
  CVOKTime t(2004, 4, 10, 15, 4, 5);
  // April has 30 days, so the limit depends on the month already set. A refused setter leaves the
  // time as it was.
  EXPECT_FALSE(t.SetDay(31));
  EXPECT_TRUE(t.SetDay(30));
  EXPECT_EQ(PartsOf(t), (Fields6{2004, 4, 30, 15, 4, 5}));
  EXPECT_FALSE(t.SetDay(0));
  EXPECT_FALSE(t.SetSecond(60));
  EXPECT_TRUE(t.SetSecond(59));
  EXPECT_FALSE(t.SetMonth(0));
  EXPECT_FALSE(t.SetMonth(13));
  EXPECT_TRUE(t.SetMonth(6));
  EXPECT_EQ(PartsOf(t), (Fields6{2004, 6, 30, 15, 4, 59}));
  // SetTimeOfDay and SetDate ignore values out of range and keep the old time, unlike SetDateTime,
  // which turns the status invalid for them.
  t.SetTimeOfDay(24, 0, 0);
  EXPECT_EQ(PartsOf(t), (Fields6{2004, 6, 30, 15, 4, 59}));
  t.SetTimeOfDay(23, 59, 59);
  EXPECT_EQ(PartsOf(t), (Fields6{2004, 6, 30, 23, 59, 59}));
  t.SetDate(2005, 13, 1);
  t.SetDate(2005, 1, 32);
  EXPECT_EQ(PartsOf(t), (Fields6{2004, 6, 30, 23, 59, 59}));
  t.SetDate(2005, 1, 2);
  EXPECT_EQ(PartsOf(t), (Fields6{2005, 1, 2, 23, 59, 59}));
  // SetMonth passes a day the month lacks to the conversion.
  CVOKTime end(2004, 1, 31, 0, 0, 0);
  EXPECT_TRUE(end.SetMonth(2));
  EXPECT_EQ(end.GetStatus(), VOK_TIME_INVALID);
  // A time that is not valid has 0 days and refuses every day.
  CVOKTime old(1980, 1, 1, 0, 0, 0);
  EXPECT_FALSE(old.SetDay(2));
  CVOKTime target(2004, 1, 1, 0, 0, 0);
  // A source that is not valid is ignored. From a valid one only the time of day is taken, and the
  // target keeps its own date.
  target.SetTimeOfDayFrom(old);
  EXPECT_EQ(PartsOf(target), (Fields6{2004, 1, 1, 0, 0, 0}));
  target.SetTimeOfDayFrom(CVOKTime(2010, 5, 5, 7, 8, 9));
  EXPECT_EQ(PartsOf(target), (Fields6{2004, 1, 1, 7, 8, 9}));
}

TEST(TimeValueTest, FortyEightHalfHoursMakeADay) {
  CVOKTime t(2000, 1, 1, 0, 0, 0);
  // Half an hour is 1/48 of a day, which has no exact binary form, so small errors could build up
  // over the steps. Checking seconds and minutes each time catches a result such as 11:59:59 in
  // place of 12:00:00.
  for (int i = 1; i <= 48; ++i) {
    t.AddMinutes(30);
    EXPECT_EQ(t.GetSecond(), 0) << i;
    EXPECT_EQ(t.GetMinute(), i % 2 == 0 ? 0 : 30) << i;
  }
  EXPECT_EQ(PartsOf(t), (Fields6{2000, 1, 2, 0, 0, 0}));
  EXPECT_TRUE(t.IsEqual(CVOKTime(2000, 1, 2, 0, 0, 0)));
}

TEST(TimeValueTest, ArithmeticAcrossTheEpochUsesTheLinearDayLine) {
  // 1899-12-30 00:00 minus six hours is 1899-12-29 18:00 (day number -1.75).
  CVOKTime t(1899, 12, 30, 0, 0, 0);
  // Below zero the whole part of a day number counts days back, but its fraction still runs
  // forward within the day. Six hours before day 0 is -0.25 on a straight line, which is day -1 at
  // 18:00 and is stored as -1.75. Adding to the stored number directly would give wrong times
  // here.
  t.AddHours(-6);
  EXPECT_EQ(PartsOf(t), (Fields6{1899, 12, 29, 18, 0, 0}));
  EXPECT_DOUBLE_EQ(t.GetDate(), -1.75);
  t.AddHours(12);
  EXPECT_EQ(PartsOf(t), (Fields6{1899, 12, 30, 6, 0, 0}));
  // Six in the morning of day 0 is 0.25; minus 3 it is -2.75 on the straight line, which is day -3
  // at 06:00, that is 27 December.
  t.AddDays(-3);
  EXPECT_EQ(PartsOf(t), (Fields6{1899, 12, 27, 6, 0, 0}));
  CVOKTimeSpan day(1, 0, 0, 0);
  t.AddSpan(day);
  EXPECT_EQ(PartsOf(t), (Fields6{1899, 12, 28, 6, 0, 0}));
  t.SubtractSpan(CVOKTimeSpan(0, 30, 0, 0));
  EXPECT_EQ(PartsOf(t), (Fields6{1899, 12, 27, 0, 0, 0}));
  // Out of the convertible range the time no longer reads.
  CVOKTime last(9999, 12, 31, 12, 0, 0);
  // Arithmetic that leaves the range does not change the status, so after adding days IsValid has
  // to be asked rather than the status.
  last.AddDays(1);
  EXPECT_EQ(last.GetYear(), -1);
  EXPECT_EQ(last.GetStatus(), VOK_TIME_VALID);
  EXPECT_FALSE(last.IsValid());
}

TEST(TimeValueTest, SecondsAndMinutesUntil) {
  CVOKTime ten(2004, 3, 7, 10, 0, 0);
  // Part of a minute is dropped: 59 seconds count as 0 minutes. The sign is negative when the
  // argument is the earlier time.
  EXPECT_EQ(ten.GetMinutesUntil(CVOKTime(2004, 3, 7, 10, 0, 59)), 0);
  EXPECT_EQ(ten.GetMinutesUntil(CVOKTime(2004, 3, 7, 10, 1, 0)), 1);
  EXPECT_EQ(ten.GetMinutesUntil(CVOKTime(2004, 3, 7, 9, 59, 0)), -1);
  EXPECT_EQ(ten.GetSecondsUntil(CVOKTime(2004, 3, 7, 10, 0, 59)), 59);
  EXPECT_EQ(ten.GetSecondsUntil(CVOKTime(2004, 3, 6, 10, 0, 0)), -86400);
  // 365 * 1440 minutes: the leap day of 2004 lies before the start.
  EXPECT_EQ(ten.GetMinutesUntil(CVOKTime(2005, 3, 7, 10, 0, 0)), 525600);
  // Far apart: the seconds do not fit 32 bits and stop at the limit.
  EXPECT_EQ(CVOKTime(1000, 1, 1, 0, 0, 0).GetSecondsUntil(CVOKTime(9000, 1, 1, 0, 0, 0)), 2147483647.0);
}

TEST(TimeValueTest, DateComparisons) {
  CVOKTime morning(2004, 3, 7, 0, 0, 0);
  CVOKTime night(2004, 3, 7, 23, 59, 59);
  // IsSameDay demands valid times, while HasSameDate only compares the fields that are read. That
  // is why two times in 1980 fail the first, and two invalid ones, reading -1 throughout, pass the
  // second.
  EXPECT_TRUE(morning.IsSameDay(night));
  EXPECT_TRUE(morning.HasSameDate(night));
  EXPECT_FALSE(CVOKTime(1980, 1, 1, 0, 0, 0).IsSameDay(CVOKTime(1980, 1, 1, 5, 0, 0)));
  CVOKTime invalidA(2004, 2, 30, 0, 0, 0);
  CVOKTime invalidB(2005, 2, 30, 0, 0, 0);
  EXPECT_TRUE(invalidA.HasSameDate(invalidB));
  EXPECT_TRUE(invalidA.IsDateBefore(CVOKTime(1900, 1, 1, 0, 0, 0)));  // -1 reads before every date
  EXPECT_TRUE(night.IsDateAfter(CVOKTime(2004, 3, 6, 23, 59, 59)));
  EXPECT_FALSE(night.IsDateAfter(morning));
  EXPECT_FALSE(night.IsDateBefore(morning));
  EXPECT_TRUE(night.IsAfter(morning));
  EXPECT_TRUE(morning.IsBefore(night));
  EXPECT_TRUE(morning.IsBeforeOrEqual(morning));
  EXPECT_TRUE(night.IsAfterOrEqual(morning));
  EXPECT_FALSE(morning.IsAfterOrEqual(night));
  // Equality is to the second: a fraction of a second apart is equal.
  CVOKTime almost(morning);
  // A day has 86400 seconds, so this moves the time by 0.3 of a second without changing the second
  // it reads as.
  almost.SetDateValue({morning.GetDate() + 0.3 / 86400.0, VOK_TIME_VALID});
  EXPECT_TRUE(almost.IsEqual(morning));
  EXPECT_FALSE(almost.IsAfter(morning));
}

TEST(TimeValueTest, CurrentTimeComesFromTheClockInTheLocalZone) {
  // The clock is set in UTC. At 23:30 UTC London is already in the next day, so a mix-up of UTC
  // and local dates would show in IsToday.
  platform::ScopedVirtualClock clock(FileTimeOf(2025, 7, 1, 23, 30, 0));
  platform::ScopedTimeZone zone("Europe/London");
  CVOKTime now = CVOKTime::GetCurrentTime();
  EXPECT_EQ(PartsOf(now), (Fields6{2025, 7, 2, 0, 30, 0}));  // BST: an hour ahead
  EXPECT_TRUE(now.IsToday());
  EXPECT_FALSE(CVOKTime(2025, 7, 1, 23, 59, 59).IsToday());
  CVOKTime earlier(2025, 7, 1, 23, 0, 0);
  EXPECT_EQ(earlier.GetMinutesSince(), 90);
  // The argument is in milliseconds: one hour, which takes the 90 minutes to 150.
  clock.clock().Advance(60 * 60 * 1000);
  EXPECT_EQ(earlier.GetMinutesSince(), 150);
}

TEST(TimeValueTest, ToUtcFileTime) {
  platform::ScopedVirtualClock clock(FileTimeOf(2004, 1, 15, 12, 0, 0));  // winter
  FILETIME ft{};
  {
    // One hour east of UTC without daylight rules: the bias alone in both modes.
    platform::ScopedTimeZone zone("<+01>-1");
    CVOKTime t(2004, 3, 7, 12, 0, 0);
    for (int mode : {0, 1}) {
      ASSERT_TRUE(t.ToUtcFileTime(&ft, mode));
      EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, FileTimeOf(2004, 3, 7, 11, 0, 0));
    }
    EXPECT_FALSE(t.ToUtcFileTime(&ft, 2));
    EXPECT_FALSE(CVOKTime(1975, 1, 1, 0, 0, 0).ToUtcFileTime(&ft, 0));
  }
  {
    platform::ScopedTimeZone zone("America/New_York");
    CVOKTime summer(2004, 7, 4, 12, 0, 0);
    CVOKTime winter(2004, 1, 4, 12, 0, 0);
    // The calls share ft, so each returns the joined 64-bit value before the next one overwrites
    // it.
    auto utc = [&ft](const CVOKTime& t, int mode) {
      EXPECT_TRUE(t.ToUtcFileTime(&ft, mode));
      return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    };
    // Mode 1 uses the time's own season, mode 0 the season of the clock.
    EXPECT_EQ(utc(summer, 1), FileTimeOf(2004, 7, 4, 16, 0, 0));
    EXPECT_EQ(utc(winter, 1), FileTimeOf(2004, 1, 4, 17, 0, 0));
    // The clock stands in January, so mode 0 applies the winter offset of five hours to a July
    // time: 12 + 5 = 17. Mode 1 used four hours for the same time.
    EXPECT_EQ(utc(summer, 0), FileTimeOf(2004, 7, 4, 17, 0, 0));
    // With the clock moved to July, the same mode takes four hours for a January time, so its
    // result depends on when it is called.
    clock.clock().SetUtcFileTime(FileTimeOf(2004, 7, 1, 12, 0, 0));
    EXPECT_EQ(utc(winter, 0), FileTimeOf(2004, 1, 4, 16, 0, 0));
  }
  {
    platform::ScopedTimeZone zone("Not/A_Zone");
    EXPECT_FALSE(CVOKTime(2004, 3, 7, 12, 0, 0).ToUtcFileTime(&ft, 0));
  }
}

// Wall-clock times next to a change of the clocks: a repeated time gives its
// first or last instant, a skipped one the instant of the change.
TEST(TimeValueTest, WallClockTimesAroundChangesOfTheClocks) {
  struct Case {
    const char* zone;
    Fields6 wall;
    Fields6 utc;
    // Tells apart two local times with the same UTC result: in Berlin on 29 March 2026, 02:30 does
    // not exist and 03:00 does, yet both give 01:00 UTC. For a repeated time the rows expect the
    // first instant: 02:30 on 25 October gives 00:30 UTC, not 01:30.
    BOOL skipped;
  } cases[] = {
      {"Europe/Berlin", {2026, 3, 29, 1, 59, 59}, {2026, 3, 29, 0, 59, 59}, FALSE},
      {"Europe/Berlin", {2026, 3, 29, 2, 0, 0}, {2026, 3, 29, 1, 0, 0}, TRUE},
      {"Europe/Berlin", {2026, 3, 29, 2, 30, 0}, {2026, 3, 29, 1, 0, 0}, TRUE},
      {"Europe/Berlin", {2026, 3, 29, 3, 0, 0}, {2026, 3, 29, 1, 0, 0}, FALSE},
      {"Europe/Berlin", {2026, 10, 25, 2, 30, 0}, {2026, 10, 25, 0, 30, 0}, FALSE},
      {"Europe/Berlin", {2026, 10, 25, 3, 0, 0}, {2026, 10, 25, 2, 0, 0}, FALSE},
      {"Europe/Berlin", {2026, 7, 1, 12, 0, 0}, {2026, 7, 1, 10, 0, 0}, FALSE},
      {"America/New_York", {2026, 3, 8, 2, 15, 0}, {2026, 3, 8, 7, 0, 0}, TRUE},
      {"America/New_York", {2026, 11, 1, 1, 30, 0}, {2026, 11, 1, 5, 30, 0}, FALSE},
      {"Australia/Sydney", {2026, 10, 4, 2, 30, 0}, {2026, 10, 3, 16, 0, 0}, TRUE},
      {"Australia/Sydney", {2026, 4, 5, 2, 30, 0}, {2026, 4, 4, 15, 30, 0}, FALSE},
      {"UTC", {2026, 3, 29, 2, 30, 0}, {2026, 3, 29, 2, 30, 0}, FALSE},
  };
  for (const Case& c : cases) {
    platform::ScopedTimeZone zone(c.zone);
    const CVOKTime wall(c.wall.y, c.wall.mo, c.wall.d, c.wall.h, c.wall.mi, c.wall.s);
    FILETIME ft{};
    // Starts as the opposite of the expected value, so a call that never writes the flag fails the
    // row.
    BOOL skipped = !c.skipped;
    ASSERT_TRUE(wall.ToUtcFileTimeOfWallClock(&ft, &skipped)) << c.zone << " " << c.wall;
    EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime,
              FileTimeOf(c.utc.y, c.utc.mo, c.utc.d, c.utc.h, c.utc.mi, c.utc.s))
        << c.zone << " " << c.wall;
    EXPECT_EQ(skipped, c.skipped) << c.zone << " " << c.wall;
  }
  FILETIME ft{};
  EXPECT_FALSE(CVOKTime().ToUtcFileTimeOfWallClock(&ft, nullptr));
  EXPECT_FALSE(CVOKTime(2026, 1, 1, 0, 0, 0).ToUtcFileTimeOfWallClock(nullptr, nullptr));
  platform::ScopedTimeZone bad("Not/A_Zone");
  EXPECT_FALSE(CVOKTime(2026, 1, 1, 0, 0, 0).ToUtcFileTimeOfWallClock(&ft, nullptr));
}

TEST(TimeValueTest, AssignmentAndCopy) {
  CVOKTime source(2004, 3, 7, 9, 5, 1);
  CVOKTime target;
  EXPECT_TRUE(target.SetFrom(&source));
  EXPECT_TRUE(target.IsEqual(source));
  EXPECT_FALSE(target.SetFrom(nullptr));
  CVOKTimeSpan span(1, 12, 0, 0);
  // A refused type still changes the target, so a caller cannot count on the old time after FALSE.
  EXPECT_FALSE(target.SetFrom(&span));  // a span is not accepted by a time
  EXPECT_TRUE(target.IsEmpty());        // the root rule cleared it
  mNULL null;
  // The target is filled again first, otherwise it would already be empty and the next check would
  // prove nothing.
  target = source;
  EXPECT_TRUE(target.SetFrom(&null));
  EXPECT_TRUE(target.IsEmpty());
  CVOKString text(u"19991231235959");
  // A string is read in the persisted form of fourteen digits.
  EXPECT_TRUE(target.SetFrom(&text));
  EXPECT_EQ(PartsOf(target), (Fields6{1999, 12, 31, 23, 59, 59}));
  // Copy carries the bare day number across types where SetFrom refuses: a span of a day and a
  // half becomes day number 1.5.
  target.Copy(&span);
  EXPECT_DOUBLE_EQ(target.GetDate(), 1.5);
  CVOKTimeSpan fromTime;
  fromTime.Copy(&source);
  EXPECT_DOUBLE_EQ(fromTime.GetSpan(), source.GetDate());
  CVOKTimeSpan spanTarget;
  EXPECT_TRUE(spanTarget.SetFrom(&span));
  EXPECT_TRUE(spanTarget.IsEqual(span));
  EXPECT_FALSE(spanTarget.SetFrom(&source));
}

TEST(TimeSpanTest, ConstructionAndUnits) {
  EXPECT_TRUE(CVOKTimeSpan(0, 36, 0, 0).IsEqual(CVOKTimeSpan(1, 12, 0, 0)));
  CVOKTimeSpan s;
  s.SetMinutes(1500);
  // 1500 minutes are 25 hours, one day and 1/24.
  EXPECT_DOUBLE_EQ(s.GetSpan(), 1.0 + 1.0 / 24);
  EXPECT_EQ(s.GetTotalMinutes(), 1500);
  s.SetMinutes(45);
  EXPECT_EQ(s.GetTotalMinutes(), 45);
  s.SetHours(-5);
  EXPECT_DOUBLE_EQ(s.GetSpan(), -5.0 / 24);
  s.SetHours(50);
  EXPECT_EQ(s.GetTotalMinutes(), 3000);
  // The limit of 3615897 days is itself allowed. Beyond it the span is invalid and no longer
  // equals a span built from the same number.
  CVOKTimeSpan big(4000000, 0, 0, 0);
  EXPECT_EQ(big.GetStatus(), VOK_TIME_INVALID);
  EXPECT_FALSE(big.IsEqual(CVOKTimeSpan(4000000, 0, 0, 0)));
  EXPECT_EQ(CVOKTimeSpan(3615897, 0, 0, 0).GetStatus(), VOK_TIME_VALID);
  CVOKTimeSpan nullA;
  CVOKTimeSpan nullB(5, 0, 0, 0);
  // Two null spans are equal although one holds 0 days and the other 5: the status is compared and
  // the number behind it does not count. Null and a valid zero differ.
  nullA.SetStatus(VOK_TIME_NULL);
  nullB.SetStatus(VOK_TIME_NULL);
  EXPECT_TRUE(nullA.IsEqual(nullB));
  EXPECT_TRUE(nullA.IsNotEqual(CVOKTimeSpan()));
  // Empty: less than a second either way, whatever the status.
  EXPECT_TRUE(CVOKTimeSpan(0, 0, 0, 0).IsEmpty());
  EXPECT_FALSE(CVOKTimeSpan(0, 0, 0, 1).IsEmpty());
  EXPECT_FALSE(CVOKTimeSpan(0, 0, 0, -1).IsEmpty());
  CVOKTimeSpan invalidZero;
  invalidZero.SetStatus(VOK_TIME_INVALID);
  EXPECT_TRUE(invalidZero.IsEmpty());
  EXPECT_TRUE(CVOKTimeSpan(5, 0, 0, 0).Clear());
}

TEST(TimeSpanTest, TotalsInSinglePrecision) {
  // The values are compared exactly, rounding error included: 90 minutes must give 1.5000001
  // hours, not 1.5. The displayed texts depend on these totals, so a calculation in higher
  // precision would break both.
  const struct {
    LONG minutes;
    float hours, days;
  } cases[] = {{60, 1.0f, 0.0416666716f},
               {90, 1.5000001f, 0.0625000075f},
               {30, 0.5f, 0.0208333358f},
               {1440, 24.000002f, 1.0000001f},
               {2160, 36.0f, 1.5000001f}};
  for (const auto& c : cases) {
    CVOKTimeSpan s(0, 0, c.minutes, 0);
    EXPECT_EQ(s.GetTotalHours(), c.hours) << c.minutes;
    EXPECT_EQ(s.GetTotalDays(), c.days) << c.minutes;
  }
  EXPECT_EQ(CVOKTimeSpan(14, 0, 0, 0).GetTotalWeeks(), 2.00000024f);
  EXPECT_EQ(CVOKTimeSpan(0, 0, -1, 0).GetTotalMinutes(), -1);
  // Seconds are cut off, not rounded, so even 59 of them make 0 minutes.
  EXPECT_EQ(CVOKTimeSpan(0, 0, 0, 29).GetTotalMinutes(), 0);
  EXPECT_EQ(CVOKTimeSpan(0, 0, 0, 59).GetTotalMinutes(), 0);
}

TEST(TimeSpanTest, UnitTextIds) {
  // The largest unit that divides the span evenly wins: 90 minutes stay minutes, and 1500 are 25
  // whole hours. Exactly one hour, twelve hours, one day and one week have ids of their own, as
  // does zero. A negative hour falls back to minutes.
  const struct {
    LONG minutes;
    DWORD id;
  } cases[] = {{0, 15000328},     {45, 15000320},    {90, 15000320},   {60, 15000321},
               {720, 15000323},   {180, 15000322},   {1440, 15000324}, {2880, 15000325},
               {10080, 15000326}, {20160, 15000327}, {1500, 15000322}, {-60, 15000320}};
  for (const auto& c : cases) {
    EXPECT_EQ(CVOKTimeSpan(0, 0, c.minutes, 0).GetUnitTextID(), c.id) << c.minutes;
  }
}

}  // namespace
