// Next-run computation of schedules: for each of 10,000 schedules (the
// argument; the test run takes 1,000), the next
// occurrence after now and the instant its window opens, by the zone's rules
// of that date (Europe/Berlin, the day before the clocks go forward).
//
// BM_NextRunMixed: daily, weekly, monthly and yearly rules.
// BM_NextRunDailyAgainstMktime: every-N-days rules, beside the same walk in
//   struct tm with the C library's mktime (TZ set to the same zone), timed in
//   the same loop; the counter "ratio" is our time over the C library's.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/values.h"
#include "engine/schedule.h"
#include "platform/win32/clock.h"
#include "platform/win32/timezone.h"

namespace {

constexpr char kZone[] = "Europe/Berlin";
// 2026-03-28 12:00:00 UTC as a file time.
constexpr ULONGLONG kNowUtc = 134191728000000000ull;

struct DailyRule {
  int year, month, day;  // start date
  int hour, minute;      // start time
  int everyDays;
};

void Set(CZCVOKSchedule& s, const char16_t* name, DWORD value) {
  const mDWORD v(value);
  s.SetDataItemValue(CString(name), &v);
}

void Set(CZCVOKSchedule& s, const char16_t* name, const CVOKTime& value) { s.SetDataItemValue(CString(name), &value); }

DailyRule DailyRuleOf(int i) {
  // Start dates over the 60 days before now, start times every 10 minutes
  // (some in the hour the clocks skip), every 1 to 7 days.
  return DailyRule{2026, 1 + (i % 60) / 31 + 1, 1 + (i % 60) % 28, (i / 7) % 24, ((i / 3) % 6) * 10, 1 + i % 7};
}

std::unique_ptr<CZCVOKSchedule> DailySchedule(const DailyRule& rule) {
  auto s = std::make_unique<CZCVOKSchedule>();
  Set(*s, u"ScheduleType", CZCVOKSchedule::kRecurring);
  Set(*s, u"RecurrenceDailyNumberOfDays", static_cast<DWORD>(rule.everyDays));
  Set(*s, u"StartDate", CVOKTime(rule.year, rule.month, rule.day, 0, 0, 0));
  Set(*s, u"TimeStart", CVOKTime(2000, 1, 1, rule.hour, rule.minute, 0));
  return s;
}

std::unique_ptr<CZCVOKSchedule> MixedSchedule(int i) {
  const DailyRule rule = DailyRuleOf(i);
  auto s = DailySchedule(rule);
  switch (i % 4) {
    case 1: {
      Set(*s, u"RecurrenceType", CZCVOKSchedule::kWeekly);
      Set(*s, u"RecurrenceWeeklyNumberOfWeeks", static_cast<DWORD>(1 + i % 3));
      const mBOOL yes(TRUE);
      static const char16_t* const kDays[] = {u"RecurrenceWeeklySunday", u"RecurrenceWeeklyWednesday",
                                              u"RecurrenceWeeklyFriday"};
      s->SetDataItemValue(CString(kDays[i % 3]), &yes);
      break;
    }
    case 2:
      Set(*s, u"RecurrenceType", CZCVOKSchedule::kMonthly);
      Set(*s, u"RecurrenceMonthlyType", static_cast<DWORD>(i % 2));
      Set(*s, u"RecurrenceMonthlyDate", static_cast<DWORD>(1 + i % 31));
      Set(*s, u"RecurrenceMonthlyWeek", static_cast<DWORD>(i % 5));
      Set(*s, u"RecurrenceMonthlyDay", static_cast<DWORD>(i % 10));
      break;
    case 3:
      Set(*s, u"RecurrenceType", CZCVOKSchedule::kYearly);
      Set(*s, u"RecurrenceYearlyMonth", static_cast<DWORD>(1 + i % 12));
      Set(*s, u"RecurrenceMonthlyDate", static_cast<DWORD>(1 + i % 28));
      break;
    default: break;
  }
  return s;
}

// Our next run: the next occurrence and the instant its window opens.
ULONGLONG NextRun(CZCVOKSchedule& s, const CVOKTime& now) {
  CVOKTime next;
  ULONGLONG start = 0;
  ULONGLONG end = 0;
  if (!s.FindNextOccurrence(now, next) || !next.IsValid() || !s.GetOccurrenceWindow(next, start, end)) return 0;
  return start;
}

// The same computation for an every-N-days rule in struct tm: step the date
// by N days (mktime normalises it) until it is after today, then mktime the
// start time with the zone deciding daylight time.
time_t NextRunMktime(const DailyRule& rule, const tm& today) {
  tm day{};
  day.tm_year = rule.year - 1900;
  day.tm_mon = rule.month - 1;
  day.tm_mday = rule.day;
  day.tm_hour = 12;
  day.tm_isdst = -1;
  mktime(&day);
  auto after = [&today](const tm& d) {
    if (d.tm_year != today.tm_year) return d.tm_year > today.tm_year;
    return d.tm_yday > today.tm_yday;
  };
  while (!after(day)) {
    day.tm_mday += rule.everyDays;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    mktime(&day);
  }
  day.tm_hour = rule.hour;
  day.tm_min = rule.minute;
  day.tm_sec = 0;
  day.tm_isdst = -1;
  return mktime(&day);
}

struct Fixture {
  Fixture() : clock(kNowUtc), zone(kZone) {
    setenv("TZ", kZone, 1);
    tzset();
    now = CVOKTime::GetCurrentTime();
  }
  platform::ScopedVirtualClock clock;
  platform::ScopedTimeZone zone;
  CVOKTime now;
};

void BM_NextRunMixed(benchmark::State& state) {
  Fixture fixture;
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<CZCVOKSchedule>> schedules;
  for (int i = 0; i < count; ++i) schedules.push_back(MixedSchedule(i));
  for (auto _ : state) {
    ULONGLONG sum = 0;
    for (auto& s : schedules) sum += NextRun(*s, fixture.now);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NextRunMixed)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_NextRunDailyAgainstMktime(benchmark::State& state) {
  Fixture fixture;
  const int count = static_cast<int>(state.range(0));
  std::vector<DailyRule> rules;
  std::vector<std::unique_ptr<CZCVOKSchedule>> schedules;
  for (int i = 0; i < count; ++i) {
    rules.push_back(DailyRuleOf(i));
    schedules.push_back(DailySchedule(rules.back()));
  }
  const time_t nowSeconds = static_cast<time_t>(kNowUtc / 10000000ull - 11644473600ull);
  tm today{};
  localtime_r(&nowSeconds, &today);
  double oursNs = 0;
  double referenceNs = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ULONGLONG ours = 0;
    for (auto& s : schedules) ours += NextRun(*s, fixture.now);
    const auto t1 = Clock::now();
    long long reference = 0;
    for (const DailyRule& rule : rules) reference += NextRunMktime(rule, today);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(ours);
    benchmark::DoNotOptimize(reference);
    oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    referenceNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double runs = static_cast<double>(state.iterations()) * count;
  state.counters["ours_ns_per_schedule"] = oursNs / runs;
  state.counters["mktime_ns_per_schedule"] = referenceNs / runs;
  state.counters["ratio"] = referenceNs > 0 ? oursNs / referenceNs : 0;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NextRunDailyAgainstMktime)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
