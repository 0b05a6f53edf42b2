// Schedules: their items and defaults, the occurrence tables of each kind of
// recurrence, evaluation of the windows, a daily run through the clock changes
// of a year, windows following the zone rules of their own date, validation
// (and its warning about short months), bad rules that fail and never loop, and
// the schedule-type condition and exception. Runs on the virtual clock in
// pinned time zones.
#include "engine/schedule.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/classes.h"
#include "engine/exceptions.h"
#include "infoblock/classes.h"
#include "platform/win32/clock.h"
#include "platform/win32/timezone.h"
#include "core/seams.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "system/classes.h"

namespace {

// The code expected for malformed rules and unusable arguments. Two validation mistakes have codes
// of their own, kErrorWeeklyWithoutDays and kErrorOccurrencesOverlap.
constexpr DWORD kGeneralFailure = 16000115;
// FILETIME counts units of 100 nanoseconds, so a minute is 60 times 10,000,000 of them.
constexpr ULONGLONG kTicksPerMinute = 600000000ull;

// Takes its fields as UTC and applies no time zone. A date that does not exist makes the
// conversion fail, which is recorded as a test failure while the caller carries on with zero.
ULONGLONG UtcTicks(int y, int mo, int d, int h, int mi, int s) {
  // The third field is the day of the week. SystemTimeToFileTime ignores it, so zero does for any
  // date.
  SYSTEMTIME st{static_cast<WORD>(y),  static_cast<WORD>(mo), 0, static_cast<WORD>(d), static_cast<WORD>(h),
                static_cast<WORD>(mi), static_cast<WORD>(s),  0};
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  // The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
  // undefined.
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Gives the form in which the tables compare times. Seconds are dropped, so tests that depend on
// them must read them separately, and an invalid time becomes "none", the tables' mark for no
// occurrence.
std::string Text(const CVOKTime& t) {
  if (!t.IsValid()) return "none";
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
           t.GetMinute());
  return buffer;
}

std::string LocalNow() { return Text(CVOKTime::GetCurrentTime()); }

// The settings of a schedule by item name, as its configuration file gives
// them.
struct Settings {
  // Each map can be left out from the end, so the tables write nested braces in the fixed order
  // numbers, flags, times, spans. An item that is not named here is left untouched by Apply, which
  // is different from setting it to zero.
  Settings(std::map<std::u16string, DWORD> n = {}, std::map<std::u16string, BOOL> f = {},
           std::map<std::u16string, CVOKTime> t = {}, std::map<std::u16string, CVOKTimeSpan> sp = {})
      : numbers(std::move(n)), flags(std::move(f)), times(std::move(t)), spans(std::move(sp)) {}
  std::map<std::u16string, DWORD> numbers;
  std::map<std::u16string, BOOL> flags;
  std::map<std::u16string, CVOKTime> times;
  std::map<std::u16string, CVOKTimeSpan> spans;
};

// Calls add up: items not named keep what an earlier call or the constructor gave them, which lets
// tests lay a case over a base or change one item midway. A failed ASSERT only leaves this
// function, so the calling test goes on with a partly configured schedule.
void Apply(CZCVOKSchedule& s, const Settings& settings) {
  for (const auto& [name, value] : settings.numbers) {
    // Items are set through a pointer to a typed value, so the plain number is wrapped first.
    // Flags get the same treatment below, while times and spans are already of such a type.
    const mDWORD v(value);
    ASSERT_TRUE(s.SetDataItemValue(CString(name.c_str()), &v));
  }
  for (const auto& [name, value] : settings.flags) {
    const mBOOL v(value);
    ASSERT_TRUE(s.SetDataItemValue(CString(name.c_str()), &v));
  }
  for (const auto& [name, value] : settings.times) ASSERT_TRUE(s.SetDataItemValue(CString(name.c_str()), &value));
  for (const auto& [name, value] : settings.spans) ASSERT_TRUE(s.SetDataItemValue(CString(name.c_str()), &value));
}

CVOKTime Date(int y, int mo, int d) { return CVOKTime(y, mo, d, 0, 0, 0); }
// Only the hour and minute matter to the occurrences. The date is the one the TimeStart item has
// by default, and the day comes from StartDate: 22:00 here with a start date of 27 February 2026
// gives "2026-02-27 22:00".
CVOKTime TimeOfDay(int h, int mi) { return CVOKTime(2000, 1, 1, h, mi, 0); }
// The count may go past 59 or below zero: 1440 stands for a full day, and -30 builds the window
// that ends before it starts.
CVOKTimeSpan Minutes(LONG minutes) { return CVOKTimeSpan(0, 0, minutes, 0); }

// Asks for each occurrence by its index, counted from zero. Running past the end of a recurrence
// is a success with an invalid time, listed as "none"; a call that returns FALSE is an error and
// fails the test with its index.
std::vector<std::string> Occurrences(CZCVOKSchedule& s, DWORD count) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < count; ++i) {
    CVOKTime o;
    EXPECT_TRUE(s.ScheduleNextOccurrence(i, o)) << i;
    out.push_back(Text(o));
  }
  return out;
}

class ScheduleTest : public ::testing::Test {
 protected:
  // A new schedule takes its default dates from the current time, so the clock and the zone are
  // fixed before any schedule is made. The start is noon UTC, 13:00 in Berlin.
  ScheduleTest() : m_clock(UtcTicks(2026, 1, 15, 12, 0, 0)), m_zone("Europe/Berlin") {}
  void SetUp() override { ASSERT_TRUE(m_zone.IsValid()); }
  // The arguments are UTC, not local time. A test that thinks in Berlin winter time has to pass an
  // hour less.
  void SetClock(int y, int mo, int d, int h, int mi, int s) {
    m_clock.clock().SetUtcFileTime(UtcTicks(y, mo, d, h, mi, s));
  }

  platform::ScopedVirtualClock m_clock;
  platform::ScopedTimeZone m_zone;
};

TEST_F(ScheduleTest, RegistryBindsTheClasses) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords, &EngineClassRecords};
  RegisterAllClasses(libraries);
  EXPECT_EQ(ClassRegistryGetClass(14000078), RUNTIME_CLASS(CZCVOKSchedule));
  EXPECT_EQ(ClassRegistryGetClass(14000215), RUNTIME_CLASS(CZCVOKScheduleTypeIsScheduled));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"ConditionSchedule")), RUNTIME_CLASS(CZCVOKSchedule));
  // A class made through its runtime class must report the same ID under which the registry lists
  // it; otherwise looking up by ID and asking the object would disagree.
  for (const CRuntimeClass* runtimeClass :
       {RUNTIME_CLASS(CZCVOKSchedule), RUNTIME_CLASS(CZCVOKScheduleTypeIsScheduled)}) {
    // CreateObject hands ownership to the caller as a CObject, so the object is cast to the info
    // block base for the ID check and deleted by hand.
    CObject* made = runtimeClass->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<CVOKInfoBlock*>(made)->GetClassID(), ClassRegistryGetID(runtimeClass));
    delete static_cast<CVOKInfoBlock*>(made);
  }
  // The type test adds no items of its own.
  EXPECT_EQ(CZCVOKScheduleTypeIsScheduled().GetDataItemCount(), CVOKCondition().GetDataItemCount());
}

TEST_F(ScheduleTest, ItemsAndDefaults) {
  // The last day of a year makes both default dates cross into the next year, and makes the end
  // date meet a month without a 31st.
  SetClock(2026, 12, 31, 10, 0, 0);  // 11:00 in Berlin
  CZCVOKSchedule s;
  const char16_t* const names[] = {u"ScheduleType",
                                   u"RealTimeSupported",
                                   u"TimeStart",
                                   u"TimeDuration",
                                   u"TimeEndType",
                                   u"StartDate",
                                   u"RecurrenceType",
                                   u"RecurrenceEndType",
                                   u"RecurrenceEndAfterRecurrences",
                                   u"RecurrenceEndDate",
                                   u"RecurrenceDailyType",
                                   u"RecurrenceDailyNumberOfDays",
                                   u"RecurrenceWeeklyNumberOfWeeks",
                                   u"RecurrenceWeeklySunday",
                                   u"RecurrenceWeeklyMonday",
                                   u"RecurrenceWeeklyTuesday",
                                   u"RecurrenceWeeklyWednesday",
                                   u"RecurrenceWeeklyThursday",
                                   u"RecurrenceWeeklyFriday",
                                   u"RecurrenceWeeklySaturday",
                                   u"RecurrenceMonthlyType",
                                   u"RecurrenceMonthlyNumberOfMonths",
                                   u"RecurrenceMonthlyDate",
                                   u"RecurrenceMonthlyWeek",
                                   u"RecurrenceMonthlyDay",
                                   u"RecurrenceYearlyMonth"};
  // The items inherited from the condition come first, so the schedule's own begin at this index.
  // Taking the count from a plain condition keeps the test valid when the base class gains an
  // item.
  const INT base = CVOKCondition().GetDataItemCount();
  ASSERT_EQ(s.GetDataItemCount(), base + 26);
  for (INT i = 0; i < 26; ++i) {
    const CZZVOKInfoBlockDataItemInfo* info = s.GetDataItemInfoAt(base + i);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->GetName().GetCString() == CString(names[i])) << i;
    // Index 1 is RealTimeSupported, the single item here that is not saved. It must therefore be
    // set again on each schedule that relies on it, as the real-time probes do.
    EXPECT_EQ(info->IsSaved(), i == 1 ? FALSE : TRUE) << i;
  }
  // The cast is unchecked, so the name must be that of an item holding a number. The helper for
  // times below has the same condition.
  auto number = [&s](const char16_t* name) { return static_cast<mDWORD*>(s.GetDataItem(CString(name)))->GetValue(); };
  auto time = [&s](const char16_t* name) { return Text(*static_cast<CVOKTime*>(s.GetDataItem(CString(name)))); };
  EXPECT_EQ(number(u"RecurrenceEndAfterRecurrences"), 10u);
  EXPECT_EQ(number(u"RecurrenceMonthlyDate"), 15u);
  EXPECT_EQ(number(u"RecurrenceYearlyMonth"), 12u);
  EXPECT_EQ(time(u"TimeStart"), "2000-01-01 00:00");
  // The default start is the next day at the same local time: 31 December 11:00 gives 1 January
  // 11:00.
  EXPECT_EQ(time(u"StartDate"), "2027-01-01 11:00");
  // Two months on from 31 December: the last day of February.
  EXPECT_EQ(time(u"RecurrenceEndDate"), "2027-02-28 11:00");
  // Six hours. Tests that set no TimeDuration rely on it, for example where a 22:00 start ends at
  // 04:00.
  EXPECT_EQ(static_cast<CVOKTimeSpan*>(s.GetDataItem(CString(u"TimeDuration")))->GetTotalMinutes(), 360);
}

// The occurrence arithmetic of every rule, as a table of settings and the
// occurrences they give.
TEST_F(ScheduleTest, OccurrenceTables) {
  // Every row shares this start time, so the expected lists differ by date alone.
  const CVOKTime start = TimeOfDay(22, 0);
  // The rows show what the numbers select. RecurrenceType is 0 for daily, the default, then 1
  // weekly, 2 monthly and 3 yearly. RecurrenceMonthlyWeek counts from 0 for the first, with 4 for
  // the last. RecurrenceMonthlyDay is 1 for a weekday, 2 for a weekend day, 3 for Sunday, 4 for
  // Monday and 8 for Friday.
  const struct Case {
    const char* what;
    // Intervals count from the first occurrence found, not from the start date. Every 3 months on
    // day 5 from 6 November begins on 5 December, one month on, and then jumps to 5 March. With
    // weeks, the interval skips whole weeks: from Tuesday 2 January 2024, Thursday the 4th belongs
    // to the first week, and the next pair is Monday the 15th and Thursday the 18th.
    Settings settings;
    // A day missing from a month is moved to its last day for that month alone: day 31 gives 29
    // February and then 31 March again, not 29 March. Each list needs at least two entries,
    // because the loop below reads the second one.
    std::vector<std::string> expected;
  } cases[] = {
      {"every 3 days",
       {{{u"RecurrenceDailyNumberOfDays", 3}}, {}, {{u"StartDate", Date(2026, 2, 27)}}},
       {"2026-02-27 22:00", "2026-03-02 22:00", "2026-03-05 22:00"}},
      {"every weekday from a Saturday",
       {{{u"RecurrenceDailyType", 1}}, {}, {{u"StartDate", Date(2026, 3, 28)}}},
       {"2026-03-30 22:00", "2026-03-31 22:00", "2026-04-01 22:00", "2026-04-02 22:00", "2026-04-03 22:00",
        "2026-04-06 22:00"}},
      {"every 2 weeks on Monday and Thursday",
       {{{u"RecurrenceType", 1}, {u"RecurrenceWeeklyNumberOfWeeks", 2}},
        {{u"RecurrenceWeeklyMonday", TRUE}, {u"RecurrenceWeeklyThursday", TRUE}},
        {{u"StartDate", Date(2024, 1, 2)}}},
       {"2024-01-04 22:00", "2024-01-15 22:00", "2024-01-18 22:00", "2024-01-29 22:00"}},
      {"weekly on Sunday",
       {{{u"RecurrenceType", 1}}, {{u"RecurrenceWeeklySunday", TRUE}}, {{u"StartDate", Date(2026, 3, 24)}}},
       {"2026-03-29 22:00", "2026-04-05 22:00"}},
      {"monthly on day 31 in a leap year",
       {{{u"RecurrenceType", 2}, {u"RecurrenceMonthlyDate", 31}}, {}, {{u"StartDate", Date(2024, 1, 10)}}},
       {"2024-01-31 22:00", "2024-02-29 22:00", "2024-03-31 22:00", "2024-04-30 22:00"}},
      {"monthly on day 30 from February",
       {{{u"RecurrenceType", 2}, {u"RecurrenceMonthlyDate", 30}}, {}, {{u"StartDate", Date(2026, 2, 1)}}},
       {"2026-02-28 22:00", "2026-03-30 22:00"}},
      {"every 3 months on day 5, from after this month's",
       {{{u"RecurrenceType", 2}, {u"RecurrenceMonthlyDate", 5}, {u"RecurrenceMonthlyNumberOfMonths", 3}},
        {},
        {{u"StartDate", Date(2026, 11, 6)}}},
       {"2026-12-05 22:00", "2027-03-05 22:00"}},
      {"last weekday, May 2026 ending on a Sunday",
       {{{u"RecurrenceType", 2},
         {u"RecurrenceMonthlyType", 1},
         {u"RecurrenceMonthlyWeek", 4},
         {u"RecurrenceMonthlyDay", 1}},
        {},
        {{u"StartDate", Date(2026, 5, 1)}}},
       {"2026-05-29 22:00", "2026-06-30 22:00"}},
      {"second weekend day, February 2026 beginning on a Sunday",
       {{{u"RecurrenceType", 2},
         {u"RecurrenceMonthlyType", 1},
         {u"RecurrenceMonthlyWeek", 1},
         {u"RecurrenceMonthlyDay", 2}},
        {},
        {{u"StartDate", Date(2026, 2, 1)}}},
       {"2026-02-07 22:00", "2026-03-07 22:00"}},
      {"first Monday, from after this month's",
       {{{u"RecurrenceType", 2},
         {u"RecurrenceMonthlyType", 1},
         {u"RecurrenceMonthlyWeek", 0},
         {u"RecurrenceMonthlyDay", 4}},
        {},
        {{u"StartDate", Date(2026, 3, 3)}}},
       {"2026-04-06 22:00", "2026-05-04 22:00"}},
      {"last Sunday of the month",
       {{{u"RecurrenceType", 2},
         {u"RecurrenceMonthlyType", 1},
         {u"RecurrenceMonthlyWeek", 4},
         {u"RecurrenceMonthlyDay", 3}},
        {},
        {{u"StartDate", Date(2026, 3, 1)}}},
       {"2026-03-29 22:00", "2026-04-26 22:00"}},
      {"yearly, last Friday of March, from December",
       {{{u"RecurrenceType", 3},
         {u"RecurrenceYearlyMonth", 3},
         {u"RecurrenceMonthlyType", 1},
         {u"RecurrenceMonthlyWeek", 4},
         {u"RecurrenceMonthlyDay", 8}},
        {},
        {{u"StartDate", Date(2025, 12, 10)}}},
       {"2026-03-27 22:00", "2027-03-26 22:00"}},
      {"yearly on 29 February",
       {{{u"RecurrenceType", 3}, {u"RecurrenceYearlyMonth", 2}, {u"RecurrenceMonthlyDate", 29}},
        {},
        {{u"StartDate", Date(2026, 3, 1)}}},
       {"2027-02-28 22:00", "2028-02-29 22:00", "2029-02-28 22:00"}},
      {"end after 3 occurrences",
       {{{u"RecurrenceEndType", 1}, {u"RecurrenceEndAfterRecurrences", 3}}, {}, {{u"StartDate", Date(2026, 3, 1)}}},
       {"2026-03-01 22:00", "2026-03-02 22:00", "2026-03-03 22:00", "none", "none"}},
      {"end after 0 occurrences: the first still exists",
       {{{u"RecurrenceEndType", 1}, {u"RecurrenceEndAfterRecurrences", 0}}, {}, {{u"StartDate", Date(2026, 3, 1)}}},
       {"2026-03-01 22:00", "none"}},
      {"end by a date, which counts",
       {{{u"RecurrenceEndType", 2}, {u"RecurrenceDailyNumberOfDays", 2}},
        {},
        {{u"StartDate", Date(2026, 3, 1)}, {u"RecurrenceEndDate", Date(2026, 3, 5)}}},
       {"2026-03-01 22:00", "2026-03-03 22:00", "2026-03-05 22:00", "none"}},
      {"end date before the first occurrence: only the first",
       {{{u"RecurrenceEndType", 2}}, {}, {{u"StartDate", Date(2026, 3, 10)}, {u"RecurrenceEndDate", Date(2026, 3, 1)}}},
       {"2026-03-10 22:00", "none"}},
  };
  for (const Case& c : cases) {
    CZCVOKSchedule s;
    // ScheduleType 2 is the recurring kind. The base goes in before the case, so that a row's own
    // settings win.
    Settings base{{{u"ScheduleType", 2}}, {}, {{u"TimeStart", start}}};
    Apply(s, base);
    Apply(s, c.settings);
    // The length of the expected list decides how many occurrences are asked for, so a trailing
    // "none" is what proves that a recurrence has stopped.
    EXPECT_EQ(Occurrences(s, static_cast<DWORD>(c.expected.size())), c.expected) << c.what;
    // The searches agree with the walk.
    CVOKTime first;
    ASSERT_TRUE(s.ScheduleNextOccurrence(0, first)) << c.what;
    CVOKTime current;
    CVOKTime next;
    ASSERT_TRUE(s.FindCurrentOccurrence(first, current)) << c.what;
    // Where the recurrence has only one occurrence, the search must still succeed and hand back an
    // invalid time, which is compared as "none".
    ASSERT_TRUE(s.FindNextOccurrence(first, next)) << c.what;
    EXPECT_EQ(Text(current), c.expected[0]) << c.what;
    EXPECT_EQ(Text(next), c.expected[1]) << c.what;
  }
}

TEST_F(ScheduleTest, CurrentAndNextOccurrenceCompareDatesOnly) {
  CZCVOKSchedule s;
  // Occurrences fall on 1, 3 and 5 March at 22:00; the searches below are checked against these.
  Apply(s, {{{u"ScheduleType", 2}, {u"RecurrenceDailyNumberOfDays", 2}},
            {},
            {{u"TimeStart", TimeOfDay(22, 0)}, {u"StartDate", Date(2026, 3, 1)}}});
  CVOKTime out;
  ASSERT_TRUE(s.FindCurrentOccurrence(CVOKTime(2026, 3, 3, 1, 0, 0), out));
  EXPECT_EQ(Text(out), "2026-03-03 22:00");  // today's counts before its start
  ASSERT_TRUE(s.FindNextOccurrence(CVOKTime(2026, 3, 3, 1, 0, 0), out));
  EXPECT_EQ(Text(out), "2026-03-05 22:00");
  // The day before the first occurrence has no current one. That is an ordinary answer, a success
  // with an invalid time, unlike the invalid argument in the next check, which fails.
  ASSERT_TRUE(s.FindCurrentOccurrence(CVOKTime(2026, 2, 28, 23, 0, 0), out));
  EXPECT_EQ(Text(out), "none");
  EXPECT_FALSE(s.FindCurrentOccurrence(CVOKTime(), out));
  EXPECT_TRUE(s.HasErrorCode(kGeneralFailure));

  // The start of the current occurrence and its end.
  SetClock(2026, 3, 4, 12, 0, 0);
  // The clock stands at 13:00 in Berlin on 4 March, a day without an occurrence, so the latest
  // earlier one, on the 3rd, is the current one.
  ASSERT_TRUE(s.GetCurrentOccurrenceStart(out));
  EXPECT_EQ(Text(out), "2026-03-03 22:00");
  CVOKTime end;
  // The default six hours carry the end past midnight: 22:00 on the 3rd to 04:00 on the 4th.
  ASSERT_TRUE(s.GetOccurrenceEnd(out, end));
  EXPECT_EQ(Text(end), "2026-03-04 04:00");
  // With TimeEndType 1 the window runs to the end of the day. The call succeeds but gives no time,
  // so callers must check that the end is valid before using it.
  Apply(s, {{{u"TimeEndType", 1}}, {}, {}});
  ASSERT_TRUE(s.GetOccurrenceEnd(out, end));
  EXPECT_EQ(Text(end), "none");
  // Type 3 is real time. It ignores the recurrence and takes the whole current day as its
  // occurrence, from midnight to the last second.
  Apply(s, {{{u"ScheduleType", 3}}, {}, {}});
  ASSERT_TRUE(s.GetCurrentOccurrenceStart(out));
  EXPECT_EQ(Text(out), "2026-03-04 00:00");
  ASSERT_TRUE(s.GetOccurrenceEnd(out, end));
  // The last second of the day is 23 * 3600 + 59 * 60 + 59 = 86399. It is compared in seconds
  // because Text would hide a wrong second.
  EXPECT_EQ(end.GetHour() * 3600 + end.GetMinute() * 60 + end.GetSecond(), 86399);
}

// Evaluate at given local times (the zone has no change of the clocks in
// March 2026 before the 29th).
TEST_F(ScheduleTest, EvaluateWindows) {
  // A local day and time in March 2026, with the answer expected then.
  struct Probe {
    int d, h, mi, s;
    BOOL expected;
  };
  // The ASSERT inside ends only this lambda, so a failing evaluation skips the remaining probes of
  // its list and the test moves on to the next schedule.
  auto check = [this](CZCVOKSchedule& s, const char* what, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
      // Berlin is an hour ahead of UTC in early March.
      m_clock.clock().SetUtcFileTime(UtcTicks(2026, 3, p.d, p.h, p.mi, p.s) - 60 * kTicksPerMinute);
      // Set to the opposite of the expected answer, so an Evaluate that succeeds without writing
      // its result is caught.
      BOOL result = !p.expected;
      ASSERT_TRUE(s.Evaluate(nullptr, result)) << what << " at " << LocalNow();
      EXPECT_EQ(result, p.expected) << what << " at " << LocalNow();
    }
  };
  CZCVOKSchedule once;
  Apply(once, {{{u"ScheduleType", 1}},
               {},
               {{u"StartDate", Date(2026, 3, 10)}, {u"TimeStart", TimeOfDay(22, 0)}},
               {{u"TimeDuration", Minutes(120)}}});
  // Both ends belong to the window: 22:00:00 is due, and so is 00:00:00 two hours later, while one
  // second after that is not.
  check(once, "once for 2 hours",
        {{10, 21, 59, 59, FALSE}, {10, 22, 0, 0, TRUE}, {11, 0, 0, 0, TRUE}, {11, 0, 0, 1, FALSE}});
  // The two hours set above stay in place but no longer count; the window now closes with the day,
  // after 23:59:59.
  Apply(once, {{{u"TimeEndType", 1}}, {}, {}});
  check(once, "once to the end of the day",
        {{10, 21, 59, 59, FALSE}, {10, 22, 0, 0, TRUE}, {10, 23, 59, 59, TRUE}, {11, 0, 30, 0, FALSE}});
  // A run in progress keeps the schedule due after its window has closed, but does not open it
  // early: 00:30 the next day is due, 21:00 before the start is not.
  once.SetRunInProgress(TRUE);
  check(once, "once to the end of the day while its run goes on", {{11, 0, 30, 0, TRUE}, {10, 21, 0, 0, FALSE}});
  once.SetRunInProgress(FALSE);

  CZCVOKSchedule daily;
  Apply(daily, {{{u"ScheduleType", 2}}, {}, {{u"StartDate", Date(2026, 3, 1)}, {u"TimeStart", TimeOfDay(22, 0)}}});
  // The current occurrence at 01:00 is that day's, which has not started.
  check(daily, "daily for 6 hours", {{5, 22, 30, 0, TRUE}, {6, 1, 0, 0, FALSE}, {6, 22, 0, 0, TRUE}});

  // With nothing set, the schedule is of the immediate kind and is due without regard to its
  // default start date, which still lies ahead of the clock at construction.
  CZCVOKSchedule immediate;
  check(immediate, "immediate", {{5, 3, 0, 0, TRUE}});
  CZCVOKSchedule realTime;
  // Real time alone is not enough: the schedule is due only once RealTimeSupported is set as well,
  // which the second probe adds to the same object.
  Apply(realTime, {{{u"ScheduleType", 3}}, {}, {}});
  check(realTime, "real time without support", {{5, 3, 0, 0, FALSE}});
  Apply(realTime, {{}, {{u"RealTimeSupported", TRUE}}, {}});
  check(realTime, "real time with support", {{5, 3, 0, 0, TRUE}});

  // Three settings that cannot be evaluated: a schedule type past the last, a single run with no
  // valid date, and an end type past the last.
  for (const Settings& settings :
       {Settings{{{u"ScheduleType", 4}}, {}, {}}, Settings{{{u"ScheduleType", 1}}, {}, {{u"StartDate", CVOKTime()}}},
        Settings{{{u"ScheduleType", 1}, {u"TimeEndType", 2}}, {}, {{u"StartDate", Date(2026, 3, 1)}}}}) {
    CZCVOKSchedule s;
    Apply(s, settings);
    // Starts as TRUE to show that a failing Evaluate also clears the result, so a caller looking
    // only at the result does not start a run.
    BOOL result = TRUE;
    EXPECT_FALSE(s.Evaluate(nullptr, result));
    EXPECT_FALSE(result);
    EXPECT_TRUE(s.HasErrorCode(kGeneralFailure));
  }
}

// A poll once a minute, as the assignments processor runs, over several
// days on the virtual clock: the local times at which the schedule becomes
// due. Each run must start once on each day it is due, also on the nights
// the clocks change.
std::vector<std::string> RunStarts(CZCVOKSchedule& s, platform::VirtualClock& clock, ULONGLONG fromUtc, int days) {
  std::vector<std::string> starts;
  clock.SetUtcFileTime(fromUtc);
  // Starting from not due means that a window already open at the first poll is recorded as a
  // start.
  BOOL wasDue = FALSE;
  // Counts elapsed minutes, not local days. Four days are 5760 polls, so across a change of the
  // clocks the last poll falls an hour earlier or later by local time than the first.
  for (int minute = 0; minute < days * 24 * 60; ++minute) {
    BOOL due = FALSE;
    EXPECT_TRUE(s.Evaluate(nullptr, due)) << LocalNow();
    // Only the step from not due to due is recorded. A window that opened again in the repeated
    // autumn hour would therefore show up as a second entry for that day.
    if (due && !wasDue) {
      CVOKTime now = CVOKTime::GetCurrentTime();
      starts.push_back(Text(now));
    }
    wasDue = due;
    // The clock moves in milliseconds, so this is one minute. The windows open on whole minutes,
    // so the recorded text is the exact start.
    clock.Advance(60000);
  }
  return starts;
}

TEST_F(ScheduleTest, RunsOnceADayThroughChangesOfTheClocks) {
  // Berlin shows both changes at 02:30. In spring that time does not exist, and the run starts at
  // 03:00, the first moment after the gap. In autumn it comes twice, and only the first pass
  // starts a run.
  const struct Case {
    const char* zone;
    const char* what;
    Settings settings;
    // Polling may begin in the middle of a recurrence. Every 2 days from 2 March, polled from 5
    // March, gives the 6th, 8th and 10th, so the rhythm still follows the start date.
    ULONGLONG fromUtc;
    // Long enough to pass the end of a limited recurrence. The weekly row covers 24 days from 20
    // March and so includes Sunday 12 April, which must stay absent because the rule ends on the
    // 5th.
    int days;
    std::vector<std::string> expected;
  } cases[] = {
      // Berlin: 29 March 2026 02:00 becomes 03:00; 25 October 03:00 becomes 02:00.
      {"Europe/Berlin",
       "daily at 02:30 for 15 minutes, spring forward",
       {{{u"ScheduleType", 2}},
        {},
        {{u"StartDate", Date(2026, 3, 1)}, {u"TimeStart", TimeOfDay(2, 30)}},
        {{u"TimeDuration", Minutes(15)}}},
       UtcTicks(2026, 3, 27, 12, 0, 0),
       4,
       {"2026-03-28 02:30", "2026-03-29 03:00", "2026-03-30 02:30", "2026-03-31 02:30"}},
      {"Europe/Berlin",
       "daily at 02:30 for 15 minutes, fall back",
       {{{u"ScheduleType", 2}},
        {},
        {{u"StartDate", Date(2026, 10, 1)}, {u"TimeStart", TimeOfDay(2, 30)}},
        {{u"TimeDuration", Minutes(15)}}},
       UtcTicks(2026, 10, 23, 12, 0, 0),
       4,
       {"2026-10-24 02:30", "2026-10-25 02:30", "2026-10-26 02:30", "2026-10-27 02:30"}},
      {"Europe/Berlin",
       "daily at 01:30 for 90 minutes, ending in the repeated hour",
       {{{u"ScheduleType", 2}},
        {},
        {{u"StartDate", Date(2026, 10, 1)}, {u"TimeStart", TimeOfDay(1, 30)}},
        {{u"TimeDuration", Minutes(90)}}},
       UtcTicks(2026, 10, 24, 12, 0, 0),
       4,
       {"2026-10-25 01:30", "2026-10-26 01:30", "2026-10-27 01:30", "2026-10-28 01:30"}},
      {"Europe/Berlin",
       "weekly on Sunday at 02:00 for an hour, every week, ending on 5 April",
       {{{u"ScheduleType", 2}, {u"RecurrenceType", 1}, {u"RecurrenceEndType", 2}},
        {{u"RecurrenceWeeklySunday", TRUE}},
        {{u"StartDate", Date(2026, 3, 1)}, {u"TimeStart", TimeOfDay(2, 0)}, {u"RecurrenceEndDate", Date(2026, 4, 5)}},
        {{u"TimeDuration", Minutes(60)}}},
       UtcTicks(2026, 3, 20, 12, 0, 0),
       24,
       {"2026-03-22 02:00", "2026-03-29 03:00", "2026-04-05 02:00"}},
      {"Europe/Berlin",
       "monthly on the last Sunday at 02:30 for 20 minutes",
       {{{u"ScheduleType", 2},
         {u"RecurrenceType", 2},
         {u"RecurrenceMonthlyType", 1},
         {u"RecurrenceMonthlyWeek", 4},
         {u"RecurrenceMonthlyDay", 3}},
        {},
        {{u"StartDate", Date(2026, 1, 1)}, {u"TimeStart", TimeOfDay(2, 30)}},
        {{u"TimeDuration", Minutes(20)}}},
       UtcTicks(2026, 3, 28, 12, 0, 0),
       4,
       {"2026-03-29 03:00"}},
      // New York: 8 March 2026 02:00 becomes 03:00; 1 November 02:00 becomes 01:00.
      {"America/New_York",
       "every 2 days at 02:15 for 10 minutes, spring forward",
       {{{u"ScheduleType", 2}, {u"RecurrenceDailyNumberOfDays", 2}},
        {},
        {{u"StartDate", Date(2026, 3, 2)}, {u"TimeStart", TimeOfDay(2, 15)}},
        {{u"TimeDuration", Minutes(10)}}},
       UtcTicks(2026, 3, 5, 12, 0, 0),
       6,
       {"2026-03-06 02:15", "2026-03-08 03:00", "2026-03-10 02:15"}},
      {"America/New_York",
       "daily at 01:30 for 20 minutes, fall back, ending after 3",
       {{{u"ScheduleType", 2}, {u"RecurrenceEndType", 1}, {u"RecurrenceEndAfterRecurrences", 3}},
        {},
        {{u"StartDate", Date(2026, 10, 31)}, {u"TimeStart", TimeOfDay(1, 30)}},
        {{u"TimeDuration", Minutes(20)}}},
       UtcTicks(2026, 10, 30, 12, 0, 0),
       4,
       {"2026-10-31 01:30", "2026-11-01 01:30", "2026-11-02 01:30"}},
      {"America/New_York",
       "yearly on the first Sunday of November at 01:00 to the end of the day",
       {{{u"ScheduleType", 2},
         {u"RecurrenceType", 3},
         {u"RecurrenceYearlyMonth", 11},
         {u"RecurrenceMonthlyType", 1},
         {u"RecurrenceMonthlyWeek", 0},
         {u"RecurrenceMonthlyDay", 3},
         {u"TimeEndType", 1}},
        {},
        {{u"StartDate", Date(2026, 1, 1)}, {u"TimeStart", TimeOfDay(1, 0)}}},
       UtcTicks(2026, 10, 31, 12, 0, 0),
       4,
       {"2026-11-01 01:00"}},
  };
  for (const Case& c : cases) {
    // Replaces the fixture's Berlin zone for this case. It must be in force before the schedule is
    // made and polled, since both work in local time.
    platform::ScopedTimeZone zone(c.zone);
    ASSERT_TRUE(zone.IsValid()) << c.zone;
    CZCVOKSchedule s;
    Apply(s, c.settings);
    // The clock is shared by all cases, but RunStarts sets it on entry, so the order of the rows
    // does not matter.
    EXPECT_EQ(RunStarts(s, m_clock.clock(), c.fromUtc, c.days), c.expected) << c.what;
  }
}

// The windows as instants on the nights the clocks change.
TEST_F(ScheduleTest, WindowsFollowTheZoneRulesOfTheirDate) {
  CZCVOKSchedule s;
  Apply(s, {{{u"ScheduleType", 2}}, {}, {{u"TimeStart", TimeOfDay(2, 30)}}, {{u"TimeDuration", Minutes(15)}}});
  ULONGLONG start = 0;
  ULONGLONG end = 0;
  // Skipped: opens at the change (01:00 UTC) and keeps its 15 minutes.
  ASSERT_TRUE(s.GetOccurrenceWindow(Date(2026, 3, 29), start, end));
  // Berlin is at UTC+1 until the change, so the jump from 02:00 to 03:00 happens at 01:00 UTC. The
  // length is then counted from there, not from the skipped 02:30.
  EXPECT_EQ(start, UtcTicks(2026, 3, 29, 1, 0, 0));
  EXPECT_EQ(end, UtcTicks(2026, 3, 29, 1, 15, 0));
  // Repeated: opens at the first 02:30 (summer time) and closes at 02:45 of
  // the same pass; the second pass is outside.
  ASSERT_TRUE(s.GetOccurrenceWindow(Date(2026, 10, 25), start, end));
  // On the first pass Berlin is still at UTC+2, so 02:30 is 00:30 UTC. The second 02:30 would be
  // 01:30 UTC.
  EXPECT_EQ(start, UtcTicks(2026, 10, 25, 0, 30, 0));
  EXPECT_EQ(end, UtcTicks(2026, 10, 25, 0, 45, 0));
  // A window that runs into the repeated hour closes at its first pass.
  Apply(s, {{}, {}, {{u"TimeStart", TimeOfDay(1, 30)}}, {{u"TimeDuration", Minutes(60)}}});
  ASSERT_TRUE(s.GetOccurrenceWindow(Date(2026, 10, 25), start, end));
  // 01:30 at UTC+2 falls on the previous day in UTC. An hour later it is 02:30 for the first time,
  // 00:30 UTC, and the window closes there.
  EXPECT_EQ(start, UtcTicks(2026, 10, 24, 23, 30, 0));
  EXPECT_EQ(end, UtcTicks(2026, 10, 25, 0, 30, 0));
  // To the end of a 23-hour day.
  Apply(s, {{{u"TimeEndType", 1}}, {}, {{u"TimeStart", TimeOfDay(0, 0)}}, {}});
  ASSERT_TRUE(s.GetOccurrenceWindow(Date(2026, 3, 29), start, end));
  // The day has 23 hours and the window closes at its last second, 23:59:59, so it is 82,799
  // seconds long, each of 10,000,000 ticks.
  EXPECT_EQ(end - start, (23ull * 60 * 60 - 1) * 10000000ull);
}

TEST_F(ScheduleTest, Validation) {
  // The overlap rows mark the limit. A daily window of 1440 minutes reaches the next start and is
  // refused, 1410 minutes is accepted, and 1440 is accepted again when the recurrence ends after
  // one occurrence, as there is no next one to meet. Settings that a rule does not use are not
  // checked: an immediate schedule may lack a start date, and a window to the end of the day may
  // have no length.
  const struct Case {
    const char* what;
    Settings settings;
    BOOL valid;
    // Zero means that the row expects no error code, and the check for one is skipped.
    DWORD code;
  } cases[] = {
      {"immediate", {{{u"ScheduleType", 0}}, {}, {{u"StartDate", CVOKTime()}}}, TRUE, 0},
      {"once", {{{u"ScheduleType", 1}}, {}, {}}, TRUE, 0},
      {"once without a date", {{{u"ScheduleType", 1}}, {}, {{u"StartDate", CVOKTime()}}}, FALSE, kGeneralFailure},
      {"weekly without days", {{{u"RecurrenceType", 1}}, {}, {}}, FALSE, CZCVOKSchedule::kErrorWeeklyWithoutDays},
      {"daily for 24 hours",
       {{}, {}, {}, {{u"TimeDuration", Minutes(1440)}}},
       FALSE,
       CZCVOKSchedule::kErrorOccurrencesOverlap},
      {"daily for 23:30", {{}, {}, {}, {{u"TimeDuration", Minutes(1410)}}}, TRUE, 0},
      {"daily for 24 hours ending after 1",
       {{{u"RecurrenceEndType", 1}, {u"RecurrenceEndAfterRecurrences", 1}}, {}, {}, {{u"TimeDuration", Minutes(1440)}}},
       TRUE,
       0},
      {"every 0 days", {{{u"RecurrenceDailyNumberOfDays", 0}}, {}, {}}, FALSE, kGeneralFailure},
      {"every 0 weeks",
       {{{u"RecurrenceType", 1}, {u"RecurrenceWeeklyNumberOfWeeks", 0}}, {{u"RecurrenceWeeklyMonday", TRUE}}, {}},
       FALSE,
       kGeneralFailure},
      {"every 0 months",
       {{{u"RecurrenceType", 2}, {u"RecurrenceMonthlyNumberOfMonths", 0}}, {}, {}},
       FALSE,
       kGeneralFailure},
      {"every 4000000000 days", {{{u"RecurrenceDailyNumberOfDays", 4000000000u}}, {}, {}}, FALSE, kGeneralFailure},
      {"monthly on day 0", {{{u"RecurrenceType", 2}, {u"RecurrenceMonthlyDate", 0}}, {}, {}}, FALSE, kGeneralFailure},
      {"monthly on day 32", {{{u"RecurrenceType", 2}, {u"RecurrenceMonthlyDate", 32}}, {}, {}}, FALSE, kGeneralFailure},
      {"monthly in week 5",
       {{{u"RecurrenceType", 2}, {u"RecurrenceMonthlyType", 1}, {u"RecurrenceMonthlyWeek", 5}}, {}, {}},
       FALSE,
       kGeneralFailure},
      {"yearly in month 13",
       {{{u"RecurrenceType", 3}, {u"RecurrenceYearlyMonth", 13}}, {}, {}},
       FALSE,
       kGeneralFailure},
      {"recurrence type 4", {{{u"RecurrenceType", 4}}, {}, {}}, FALSE, kGeneralFailure},
      {"end date before the start",
       {{{u"RecurrenceEndType", 2}}, {}, {{u"RecurrenceEndDate", Date(2026, 2, 1)}}},
       FALSE,
       kGeneralFailure},
      {"window ending before it starts", {{}, {}, {}, {{u"TimeDuration", Minutes(-30)}}}, FALSE, kGeneralFailure},
      {"window of no length", {{}, {}, {}, {{u"TimeDuration", Minutes(0)}}}, FALSE, kGeneralFailure},
      {"window of no length to the end of the day",
       {{{u"TimeEndType", 1}}, {}, {}, {{u"TimeDuration", Minutes(0)}}},
       TRUE,
       0},
  };
  for (const Case& c : cases) {
    CZCVOKSchedule s;
    // Every case begins as a valid daily schedule from 1 March 2026 at 02:00, so a row needs only
    // the settings that break it. Rows that set nothing but a duration depend on this daily rule.
    Apply(s, {{{u"ScheduleType", 2}}, {}, {{u"StartDate", Date(2026, 3, 1)}, {u"TimeStart", TimeOfDay(2, 0)}}});
    Apply(s, c.settings);
    EXPECT_EQ(s.Validate(), c.valid) << c.what;
    if (c.code != 0) {
      EXPECT_TRUE(s.HasErrorCode(c.code)) << c.what;
    }
  }
}

// Day 28 exists in every month and brings no warning; 29 and 31 do not, and bring one. The warning
// is separate from the answer, which remains TRUE for all three.
TEST_F(ScheduleTest, ValidationForEditingWarnsAboutShortMonths) {
  for (const DWORD date : {28u, 29u, 31u}) {
    CZCVOKSchedule s;
    Apply(s, {{{u"ScheduleType", 2}, {u"RecurrenceType", 2}, {u"RecurrenceMonthlyDate", date}}, {}, {}});
    // Set to the opposite of the expected answer, to prove that the call writes the flag in both
    // cases.
    BOOL warn = !(date > 28);
    EXPECT_TRUE(s.ValidateForEditing(nullptr, &warn));
    EXPECT_EQ(warn, date > 28 ? TRUE : FALSE) << date;
  }
  CZCVOKSchedule weekly;
  Apply(weekly, {{{u"ScheduleType", 2}, {u"RecurrenceType", 1}}, {}, {}});
  BOOL warn = TRUE;
  // An invalid rule is reported as an error and not as a warning: the call fails and sets the flag
  // to FALSE.
  EXPECT_FALSE(weekly.ValidateForEditing(nullptr, &warn));
  EXPECT_FALSE(warn);
  EXPECT_TRUE(weekly.HasErrorCode(CZCVOKSchedule::kErrorWeeklyWithoutDays));
}

// Bad rules fail with a clear error at once; no index or setting makes the
// arithmetic loop.
TEST_F(ScheduleTest, BadRulesFailAndNeverLoop) {
  CZCVOKSchedule s;
  CVOKTime out;
  // A schedule left at its defaults is immediate and has no occurrences, so asking for the first
  // is an error rather than an empty answer.
  EXPECT_FALSE(s.GetFirstOccurrence(out));  // not recurring
  EXPECT_TRUE(s.HasErrorCode(kGeneralFailure));
  Apply(s, {{{u"ScheduleType", 2}, {u"RecurrenceEndType", 1}, {u"RecurrenceEndAfterRecurrences", 3}},
            {},
            {{u"StartDate", Date(2026, 3, 1)}}});
  // The largest possible index lies far past the three occurrences. This counts as a normal end:
  // success with an invalid time.
  ASSERT_TRUE(s.ScheduleNextOccurrence(0xFFFFFFFFu, out));
  EXPECT_FALSE(out.IsValid());
  // A yearly rule runs out of calendar: an error, not a hang.
  Apply(s, {{{u"RecurrenceType", 3}, {u"RecurrenceEndType", 0}, {u"RecurrenceYearlyMonth", 3}}, {}, {}});
  // Without an end rule the same index asks for a year beyond what the calendar can hold. Here the
  // call fails, so callers can tell an exhausted calendar from a finished recurrence.
  EXPECT_FALSE(s.ScheduleNextOccurrence(0xFFFFFFFFu, out));
  EXPECT_FALSE(out.IsValid());
  // Alignments refuse a rule of another kind.
  CVOKTime candidate = Date(2026, 3, 1);
  // The schedule is yearly by now, so the daily and weekly alignments refuse it although the date
  // itself is valid.
  EXPECT_FALSE(s.AlignDaily(candidate));
  EXPECT_FALSE(s.AlignWeekly(candidate));
  CVOKTime invalid;
  // Here the kind of rule matches and the date is what is refused.
  EXPECT_FALSE(s.AlignYearly(invalid));
}

TEST_F(ScheduleTest, TypeIsScheduled) {
  CZCVOKScheduleTypeIsScheduled test;
  // Kinds 1 and 2, once and recurring, count as scheduled; 0 and 3, immediate and real time, do
  // not. Type 4 is no known kind, so the call fails and the result is FALSE.
  const struct {
    DWORD type;
    BOOL ok;
    BOOL result;
  } cases[] = {{0, TRUE, FALSE}, {1, TRUE, TRUE}, {2, TRUE, TRUE}, {3, TRUE, FALSE}, {4, FALSE, FALSE}};
  for (const auto& c : cases) {
    CZCVOKSchedule s;
    Apply(s, {{{u"ScheduleType", c.type}}, {}, {}});
    BOOL result = !c.result;
    EXPECT_EQ(test.Evaluate(&s, result), c.ok) << c.type;
    EXPECT_EQ(result, c.result) << c.type;
  }
  // The test accepts only schedules. A plain condition fails with an error and a cleared result,
  // and so does a null object in the last check.
  CVOKCondition notASchedule;
  BOOL result = TRUE;
  EXPECT_FALSE(test.Evaluate(&notASchedule, result));
  EXPECT_FALSE(result);
  EXPECT_TRUE(test.HasErrorCode(kGeneralFailure));
  EXPECT_FALSE(test.Evaluate(nullptr, result));
}

// The exception keeps out the schedules that run on their own.
TEST_F(ScheduleTest, TypeIsScheduledException) {
  CZEVOKScheduleTypeIsScheduled exception;
  EXPECT_EQ(exception.GetClassID(), 14000214u);
  // The answers are the reverse of the condition's for the same four types: the exception lets
  // immediate and real-time schedules pass and holds back those of type 1 and 2.
  for (const auto& [type, passes] : {std::pair<DWORD, BOOL>{0, TRUE}, {1, FALSE}, {2, FALSE}, {3, TRUE}}) {
    CZCVOKSchedule s;
    Apply(s, {{{u"ScheduleType", type}}, {}, {}});
    BOOL result = !passes;
    ASSERT_TRUE(exception.Evaluate(&s, result)) << type;
    EXPECT_EQ(result, passes) << type;
  }
}

}  // namespace
