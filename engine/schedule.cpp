// Schedules: the condition that says when something may run, with its
// occurrence arithmetic (once, daily, weekly, monthly or yearly, with an
// optional end), and the test of a schedule's type. Occurrences are local
// calendar dates whose window opens at the schedule's time of day; windows are
// compared as instants by the zone's rules of their date, so a window in the
// hour the clocks skip still opens (at the change) and one in a repeated hour
// opens once. The clock is read once per evaluation, and intervals too large
// for the calendar are refused before any arithmetic.
#include "engine/schedule.h"

#include <cmath>

#include "infoblock/rules/input.h"
#include "platform/win32/clock.h"

namespace {

// FILETIME counts in units of 100 nanoseconds, so ten million make a second.
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
// Larger intervals leave the calendar long before they are reached; they
// are refused before they reach the int arithmetic of the time value.
constexpr DWORD kMaxIntervalDays = 3650000;
// Ten thousand years of twelve months, on the same scale as the day limit above, which is ten
// thousand years of 365 days.
constexpr DWORD kMaxIntervalMonths = 120000;

// The high half is widened to 64 bits before the shift; shifting the 32-bit value itself by 32
// would be undefined.
ULONGLONG TicksOf(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(ULONGLONG ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The clock's current time as a UTC instant and as local time, both to the
// whole second and read once, so they agree.
BOOL ReadNow(ULONGLONG& nowUtc, CVOKTime& nowLocal) {
  // Both results come from this single reading. Dividing and multiplying back drops the fraction
  // of a second, so comparisons with window edges, which are built from whole seconds, are exact.
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  nowUtc = TicksOf(ft) / kTicksPerSecond * kTicksPerSecond;
  if (!nowLocal.SetFromFileTimeLocal(FileTimeOf(nowUtc), 0)) return FALSE;
  return nowLocal.IsValid();
}

// The first instant at which the local clock shows the time.
BOOL InstantOf(const CVOKTime& wall, ULONGLONG& utc, BOOL* skipped) {
  // utc is written only on success. A caller that does not care whether the wall time was skipped
  // passes nullptr for skipped.
  FILETIME ft{};
  if (!wall.ToUtcFileTimeOfWallClock(&ft, skipped)) return FALSE;
  utc = TicksOf(ft);
  return TRUE;
}

// A span's length in ticks, to the nearest second (negative spans wrap as
// signed arithmetic would).
ULONGLONG TicksOfSpan(const CVOKTimeSpan& span) {
  // The span is a floating-point number of days, so a length such as one hour (1/24) has no exact
  // value. Rounding to seconds removes the error: 0.5 days gives 43200 seconds, and 1/24 gives
  // 3600.
  const long long seconds = std::llround(span.GetSpan() * 86400.0);
  return static_cast<ULONGLONG>(seconds) * kTicksPerSecond;
}

}  // namespace

// --- The schedule -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKSchedule, CVOKCondition)

CZCVOKSchedule::CZCVOKSchedule(DWORD classId) : CVOKCondition(classId) {
  // The default dates all derive from this one reading: the start is tomorrow and the end date two
  // months from now, so a new schedule's end does not lie before its start.
  const CVOKTime now = CVOKTime::GetCurrentTime();
  m_startDate = now;
  m_startDate.AddDays(1);
  m_recurrenceEndDate = now;
  m_recurrenceEndDate.AddMonths(2, TRUE);
  // An invalid time has no usable month; the item then keeps its own default, since AlignYearly
  // refuses a month outside 1 to 12.
  if (now.GetMonth() >= 1) m_recurrenceYearlyMonth.SetValue(static_cast<DWORD>(now.GetMonth()));

  AddDataItem(&m_scheduleType, CVOKString(u"ScheduleType"), kItemSaved);
  // The one item registered as not saved.
  AddDataItem(&m_realTimeSupported, CVOKString(u"RealTimeSupported"), kItemNotSaved);
  AddDataItem(&m_timeStart, CVOKString(u"TimeStart"), kItemSaved);
  AddDataItem(&m_timeDuration, CVOKString(u"TimeDuration"), kItemSaved);
  AddDataItem(&m_timeEndType, CVOKString(u"TimeEndType"), kItemSaved);
  AddDataItem(&m_startDate, CVOKString(u"StartDate"), kItemSaved);
  AddDataItem(&m_recurrenceType, CVOKString(u"RecurrenceType"), kItemSaved);
  AddDataItem(&m_recurrenceEndType, CVOKString(u"RecurrenceEndType"), kItemSaved);
  AddDataItem(&m_recurrenceEndAfterRecurrences, CVOKString(u"RecurrenceEndAfterRecurrences"), kItemSaved);
  AddDataItem(&m_recurrenceEndDate, CVOKString(u"RecurrenceEndDate"), kItemSaved);
  AddDataItem(&m_recurrenceDailyType, CVOKString(u"RecurrenceDailyType"), kItemSaved);
  AddDataItem(&m_recurrenceDailyNumberOfDays, CVOKString(u"RecurrenceDailyNumberOfDays"), kItemSaved);
  AddDataItem(&m_recurrenceWeeklyNumberOfWeeks, CVOKString(u"RecurrenceWeeklyNumberOfWeeks"), kItemSaved);
  // The order must stay Sunday first: IsWeekdaySelected maps day of week 1 (Sunday) to index 0 of
  // the same array.
  static const char16_t* const kWeekdayItems[7] = {
      u"RecurrenceWeeklySunday",   u"RecurrenceWeeklyMonday", u"RecurrenceWeeklyTuesday", u"RecurrenceWeeklyWednesday",
      u"RecurrenceWeeklyThursday", u"RecurrenceWeeklyFriday", u"RecurrenceWeeklySaturday"};
  for (int day = 0; day < 7; ++day) AddDataItem(&m_recurrenceWeekly[day], CVOKString(kWeekdayItems[day]), kItemSaved);
  AddDataItem(&m_recurrenceMonthlyType, CVOKString(u"RecurrenceMonthlyType"), kItemSaved);
  AddDataItem(&m_recurrenceMonthlyNumberOfMonths, CVOKString(u"RecurrenceMonthlyNumberOfMonths"), kItemSaved);
  AddDataItem(&m_recurrenceMonthlyDate, CVOKString(u"RecurrenceMonthlyDate"), kItemSaved);
  AddDataItem(&m_recurrenceMonthlyWeek, CVOKString(u"RecurrenceMonthlyWeek"), kItemSaved);
  AddDataItem(&m_recurrenceMonthlyDay, CVOKString(u"RecurrenceMonthlyDay"), kItemSaved);
  AddDataItem(&m_recurrenceYearlyMonth, CVOKString(u"RecurrenceYearlyMonth"), kItemSaved);
}

CZCVOKSchedule::~CZCVOKSchedule() = default;

BOOL CZCVOKSchedule::IsWeekdaySelected(int dayOfWeek) const {
  // Days count from 1 (Sunday) to 7 (Saturday). The range test keeps the day of an invalid time
  // from indexing outside the array.
  if (dayOfWeek < 1 || dayOfWeek > 7) return FALSE;
  return m_recurrenceWeekly[dayOfWeek - 1].GetValue() ? TRUE : FALSE;
}

// AlignWeekly relies on this test before it searches, because with no day selected there is
// nothing to find.
BOOL CZCVOKSchedule::AnyWeekdaySelected() const {
  for (int day = 1; day <= 7; ++day) {
    if (IsWeekdaySelected(day)) return TRUE;
  }
  return FALSE;
}

// --- Evaluation ---------------------------------------------------------------------------

BOOL CZCVOKSchedule::Evaluate(CVOKObject* /*object*/, BOOL& result) {
  // The return value says whether the evaluation worked, and result carries the answer. Starting
  // from FALSE means each failure, and each early return that sets nothing, answers no.
  result = FALSE;
  ULONGLONG nowUtc = 0;
  CVOKTime now;
  if (!ReadNow(nowUtc, now)) return ErrorFail();
  CVOKTime occurrence;
  switch (m_scheduleType.GetValue()) {
    case kImmediate: result = TRUE; return TRUE;
    case kRealTime: result = m_realTimeSupported.GetValue() ? TRUE : FALSE; return TRUE;
    case kOnce:
      occurrence = m_startDate;
      if (!occurrence.IsValid()) return ErrorFail();
      break;
    case kRecurring:
      if (!FindCurrentOccurrence(now, occurrence)) return ErrorFail();
      // The recurrence has not reached its first occurrence yet. That is a plain no and not an
      // error.
      if (!occurrence.IsValid()) return TRUE;
      break;
    default: return ErrorFail();
  }
  if (!m_timeStart.IsValid()) return ErrorFail();
  ULONGLONG startUtc = 0;
  ULONGLONG endUtc = 0;
  if (!GetOccurrenceWindow(occurrence, startUtc, endUtc)) return ErrorPropagate();
  // Occurrences are picked by date alone, so today's may still lie ahead: at 09:00 an occurrence
  // that opens at 10:00 is already current, but its window is not open.
  if (nowUtc < startUtc) return TRUE;
  // With end type 1 the window closes with the day, but a run already in progress keeps the answer
  // at yes beyond that.
  if (m_timeEndType.GetValue() == 1 && IsRunInProgress()) {
    result = TRUE;
  } else {
    // The end itself still counts as inside. A window from 22:00 lasting one hour is open at
    // 23:00:00 and closed at 23:00:01. The difference is taken as signed, so a moment before the
    // end comes out negative and not as a huge number.
    result = static_cast<LONGLONG>(nowUtc - endUtc) <= 0 ? TRUE : FALSE;
  }
  return TRUE;
}

BOOL CZCVOKSchedule::GetOccurrenceWindow(const CVOKTime& occurrence, ULONGLONG& startUtc, ULONGLONG& endUtc) {
  // Both outputs are cleared first, so a caller never sees values left from an earlier call when
  // the dates are refused.
  startUtc = endUtc = 0;
  if (!occurrence.IsValid() || !m_timeStart.IsValid()) return ErrorFail();
  CVOKTime wallStart;
  // Only the date comes from the occurrence; hour and minute come from the schedule, and the
  // seconds are zero.
  wallStart.SetDateTime(occurrence.GetYear(), occurrence.GetMonth(), occurrence.GetDay(), m_timeStart.GetHour(),
                        m_timeStart.GetMinute(), 0);
  if (!wallStart.IsValid()) return ErrorFail();
  BOOL skipped = FALSE;
  if (!InstantOf(wallStart, startUtc, &skipped)) return ErrorFail();
  switch (m_timeEndType.GetValue()) {
    case 0: {
      // If 02:00 jumps to 03:00, a start of 02:30 opens at 03:00. Adding one hour to the wall time
      // would give 03:30 and leave half the window, so the length is added to the instant, which
      // ends it at 04:00.
      if (skipped) {
        // The clocks skipped the start: the window opens at the change and
        // keeps its length.
        endUtc = startUtc + TicksOfSpan(m_timeDuration);
        return TRUE;
      }
      // Otherwise the end is the wall time after the span. A window from 22:00 lasting eight hours
      // ends at 06:00 on the local clock, even when the clocks change that night and the elapsed
      // time is seven or nine hours.
      CVOKTime wallEnd(wallStart);
      wallEnd.AddSpan(m_timeDuration);
      if (!wallEnd.IsValid() || !InstantOf(wallEnd, endUtc, nullptr)) return ErrorFail();
      return TRUE;
    }
    case 1: {
      // The end of the day is found from the next midnight and not by adding 24 hours, because a
      // day with a clock change is longer or shorter than that.
      CVOKTime nextDay(wallStart);
      nextDay.SetTimeOfDay(0, 0, 0);
      nextDay.AddDays(1);
      if (!nextDay.IsValid() || !InstantOf(nextDay, endUtc, nullptr)) return ErrorFail();
      // Evaluate counts the end as inside the window, so one second is taken off to keep midnight
      // out of it.
      endUtc -= kTicksPerSecond;
      return TRUE;
    }
    default: return ErrorFail();
  }
}

// --- Occurrences --------------------------------------------------------------------------

// The occurrences in order, index 0 first, each from the one before; the
// first that is none (past the end of the recurrence) ends the walk.
class CZCVOKSchedule::OccurrenceWalk {
 public:
  // The walk keeps a reference to the schedule, which must outlive it. The rule's settings are
  // read anew at each step, so they must not change during a walk.
  explicit OccurrenceWalk(CZCVOKSchedule& schedule) : m_schedule(schedule) {}

  // The occurrence of the next index, or none (out not valid). FALSE with
  // the schedule's errors on failure.
  BOOL Next(CVOKTime& out) {
    out.Clear();
    // Once ended, the walk stays ended, and further calls give none without stepping again.
    if (m_ended) return TRUE;
    CZCVOKSchedule& s = m_schedule;
    if (m_index == 0) {
      // The first occurrence is given without looking at the end settings. An end count of 0
      // therefore acts like 1, and an end date before the first occurrence still leaves that one.
      if (!s.GetFirstOccurrence(m_current)) return s.ErrorPropagate();
      if (!m_current.IsValid()) return s.ErrorFail();
    } else {
      const DWORD endType = s.m_recurrenceEndType.GetValue();
      // m_index equals the number already given. With a count of 3, indexes 0, 1 and 2 are given,
      // and the fourth call finds m_index at 3 and ends.
      if (endType == kEndAfterRecurrences && m_index >= s.m_recurrenceEndAfterRecurrences.GetValue()) {
        m_ended = TRUE;
        return TRUE;
      }
      if (endType == kEndByDate) {
        if (!s.m_recurrenceEndDate.IsValid()) return s.ErrorFail();
        // This catches a first occurrence already past the end date before a step is tried, so
        // that step cannot fail at the end of the calendar for a result nobody needs.
        if (m_current.IsDateAfter(s.m_recurrenceEndDate)) {
          m_ended = TRUE;
          return TRUE;
        }
      }
      if (!s.StepOccurrence(m_current)) return s.ErrorPropagate();
      // The same test after the step keeps an occurrence past the end date from being given. One
      // that falls on the end date itself still counts.
      if (endType == kEndByDate && m_current.IsDateAfter(s.m_recurrenceEndDate)) {
        m_ended = TRUE;
        return TRUE;
      }
    }
    ++m_index;
    out = m_current;
    return TRUE;
  }

 private:
  CZCVOKSchedule& m_schedule;
  // The index the next call will give, which is also the number of occurrences given so far.
  DWORD m_index = 0;
  // The last occurrence found. The next step starts from it, so callers get a copy.
  CVOKTime m_current;
  BOOL m_ended = FALSE;
};

BOOL CZCVOKSchedule::GetFirstOccurrence(CVOKTime& out) {
  out.Clear();
  if (m_scheduleType.GetValue() != kRecurring) return ErrorFail();
  // The start date is moved forward to the first day that fits the rule, and stays put if it fits
  // already. A Saturday start with a weekdays rule gives the Monday after it.
  CVOKTime first(m_startDate);
  if (!first.IsValid()) return ErrorFail();
  BOOL aligned = FALSE;
  switch (m_recurrenceType.GetValue()) {
    case kDaily: aligned = AlignDaily(first); break;
    case kWeekly: aligned = AlignWeekly(first); break;
    case kMonthly: aligned = AlignMonthly(first); break;
    case kYearly: aligned = AlignYearly(first); break;
    default: return ErrorFail();
  }
  if (!aligned) return ErrorPropagate();
  if (!m_timeStart.IsValid()) return ErrorFail();
  // The time of day is set once here; the later steps move the date of this same value.
  first.SetTimeOfDayFrom(m_timeStart);
  out = first;
  return TRUE;
}

BOOL CZCVOKSchedule::ScheduleNextOccurrence(DWORD index, CVOKTime& out) {
  out.Clear();
  OccurrenceWalk walk(*this);
  // Every step moves on by a day at least, so the walk ends at the end of
  // the calendar whatever the index.
  for (DWORD i = 0;; ++i) {
    // Next clears its output before it does anything else, so out is not valid after a failure.
    if (!walk.Next(out)) return FALSE;
    // TRUE with an invalid out means that the recurrence ended before the index was reached.
    if (!out.IsValid() || i == index) return TRUE;
  }
}

BOOL CZCVOKSchedule::FindOccurrence(const CVOKTime& now, BOOL next, CVOKTime& out) {
  out.Clear();
  if (!now.IsValid()) return ErrorFail();
  // The search starts at the first occurrence each time, as each one depends on the one before.
  // Its cost grows with the number of occurrences between the start date and now.
  OccurrenceWalk walk(*this);
  CVOKTime occurrence;
  for (;;) {
    if (!walk.Next(occurrence)) {
      // A current occurrence kept from an earlier round must not be returned along with a failure.
      out.Clear();
      return FALSE;
    }
    // For a daily rule from 1 March and a now on 3 March, the walk stops at 4 March. That is the
    // next occurrence, while the current one is 3 March, whatever the time of day. After the end
    // of the recurrence there is no next, and the current one stays the last.
    if (!occurrence.IsValid() || occurrence.IsDateAfter(now)) {
      if (next) out = occurrence;
      return TRUE;
    }
    if (!next) out = occurrence;
  }
}

BOOL CZCVOKSchedule::FindCurrentOccurrence(const CVOKTime& now, CVOKTime& out) {
  return FindOccurrence(now, FALSE, out);
}

BOOL CZCVOKSchedule::FindNextOccurrence(const CVOKTime& now, CVOKTime& out) { return FindOccurrence(now, TRUE, out); }

BOOL CZCVOKSchedule::GetCurrentOccurrenceStart(CVOKTime& out) {
  out.Clear();
  const CVOKTime now = CVOKTime::GetCurrentTime();
  switch (m_scheduleType.GetValue()) {
    case kImmediate: out = now; return TRUE;
    case kRealTime:
      out = now;
      out.SetTimeOfDay(0, 0, 0);
      return TRUE;
    case kOnce: out = m_startDate; break;
    case kRecurring:
      // Finding none leaves out invalid and so fails below. Evaluate, by contrast, treats the same
      // case as a no.
      if (!FindCurrentOccurrence(now, out)) return ErrorPropagate();
      break;
    default: break;
  }
  if (!out.IsValid()) return ErrorFail();
  out.SetTimeOfDay(m_timeStart.GetHour(), m_timeStart.GetMinute(), 0);
  return TRUE;
}

// TRUE with an invalid out means no fixed end: that is the result for an immediate schedule and
// for an end type other than 0. The sum here is in local time, without the instants used by
// GetOccurrenceWindow.
BOOL CZCVOKSchedule::GetOccurrenceEnd(const CVOKTime& start, CVOKTime& out) {
  out.Clear();
  if (!start.IsValid()) return ErrorFail();
  switch (m_scheduleType.GetValue()) {
    case kImmediate: return TRUE;
    case kRealTime:
      out = start;
      out.SetTimeOfDay(23, 59, 59);
      return TRUE;
    default:
      if (m_timeEndType.GetValue() == 0) {
        out = start;
        out.AddSpan(m_timeDuration);
      }
      return TRUE;
  }
}

// --- Alignments and steps -----------------------------------------------------------------

BOOL CZCVOKSchedule::AlignDaily(CVOKTime& candidate) {
  // The alignments check the schedule and recurrence type themselves, so a call for the wrong kind
  // of rule fails and does not move the date.
  if (!candidate.IsValid() || m_scheduleType.GetValue() != kRecurring || m_recurrenceType.GetValue() != kDaily) {
    return ErrorFail();
  }
  switch (m_recurrenceDailyType.GetValue()) {
    case 0: return TRUE;
    case 1: {
      // The day is read once, before any move. Saturday (7) moves two days and Sunday (1) one,
      // both to Monday.
      const int day = candidate.GetDayOfWeek();
      if (day == 1) candidate.AddDays(1);
      if (day == 7) candidate.AddDays(2);
      return candidate.IsValid() ? TRUE : ErrorFail();
    }
    default: return ErrorFail();
  }
}

BOOL CZCVOKSchedule::AlignWeekly(CVOKTime& candidate) {
  if (!candidate.IsValid() || m_scheduleType.GetValue() != kRecurring || m_recurrenceType.GetValue() != kWeekly ||
      !AnyWeekdaySelected()) {
    return ErrorFail();
  }
  // A date that fits is left alone. Since at least one weekday is selected, six moves at most
  // reach one.
  for (int days = 0; days < 7 && !IsWeekdaySelected(candidate.GetDayOfWeek()); ++days) candidate.AddDays(1);
  return candidate.IsValid() ? TRUE : ErrorFail();
}

BOOL CZCVOKSchedule::AlignMonthly(CVOKTime& candidate) {
  const DWORD recurrence = m_recurrenceType.GetValue();
  if (!candidate.IsValid() || m_scheduleType.GetValue() != kRecurring ||
      (recurrence != kMonthly && recurrence != kYearly)) {
    return ErrorFail();
  }
  const DWORD type = m_recurrenceMonthlyType.GetValue();
  // Weeks 0 to 3 are the first to the fourth and 4 is the last. Kind 0 is any day, 1 Monday to
  // Friday, 2 Saturday or Sunday, and 3 to 9 a single day from Sunday to Saturday, hence the kind
  // - 2 below.
  const DWORD week = m_recurrenceMonthlyWeek.GetValue();
  const DWORD kind = m_recurrenceMonthlyDay.GetValue();
  if (type > 1 || (type == 1 && (week > 4 || kind > 9))) return ErrorFail();
  if (type == 0) {
    const DWORD date = m_recurrenceMonthlyDate.GetValue();
    if (date < 1 || date > 31) return ErrorFail();
    // This month's date has passed, so the search goes on in the next one. The day is set to 1
    // before the month is added, because a day such as the 31st may not exist there.
    if (static_cast<DWORD>(candidate.GetDay()) > date) {
      candidate.SetDay(1);
      if (!candidate.AddMonths(1, FALSE) || !candidate.IsValid()) return ErrorFail();
    }
    int day = static_cast<int>(date);
    // A date the month does not have becomes its last day: 31 gives 30 in April. Dates up to 28
    // exist in every month and need no test.
    if (day > 28 && candidate.GetDaysInMonth() < day) day = candidate.GetDaysInMonth();
    return candidate.SetDay(day) ? TRUE : ErrorFail();
  }
  // The N-th (or last) day of a kind; when this month's lies before the
  // candidate, next month's (found from its first day, so a second round
  // always ends).
  for (int round = 0; round < 2; ++round) {
    // Remembers where the candidate stood, because the search below starts from an end of the
    // month and may land before it.
    const int firstDay = candidate.GetDay();
    auto dayOfWeek = [&candidate] { return candidate.GetDayOfWeek(); };
    if (week == 4) {
      candidate.SetDay(candidate.GetDaysInMonth());
      const int last = dayOfWeek();
      if (kind == 1) {
        if (last == 7) candidate.AddDays(-1);
        if (last == 1) candidate.AddDays(-2);
      } else if (kind == 2) {
        // From a Monday to Friday this goes back to the Sunday before: a month ending on Wednesday
        // (4) moves by -3. A month ending on a weekend day stays as it is.
        if (last >= 2 && last <= 6) candidate.AddDays(1 - last);
      } else if (kind >= 3) {
        for (int days = 0; days < 7 && dayOfWeek() != static_cast<int>(kind) - 2; ++days) candidate.AddDays(-1);
      }
    } else {
      candidate.SetDay(1);
      // Each round moves to the next match, and the extra day between rounds leaves the one just
      // found. For the second Monday (week 1, kind 4) of a month starting on Wednesday, the first
      // round reaches the 6th, the extra day the 7th, and the second round the 13th.
      for (DWORD count = 0; count <= week; ++count) {
        const int day = dayOfWeek();
        if (kind == 1) {
          if (day == 1) candidate.AddDays(1);
          if (day == 7) candidate.AddDays(2);
        } else if (kind == 2) {
          if (day >= 2 && day <= 6) candidate.AddDays(7 - day);
        } else if (kind >= 3) {
          for (int days = 0; days < 7 && dayOfWeek() != static_cast<int>(kind) - 2; ++days) candidate.AddDays(1);
        }
        if (count < week) candidate.AddDays(1);
      }
    }
    if (!candidate.IsValid()) return ErrorFail();
    if (candidate.GetDay() >= firstDay) return TRUE;
    candidate.SetDay(1);
    if (!candidate.AddMonths(1, FALSE) || !candidate.IsValid()) return ErrorFail();
  }
  return ErrorFail();
}

BOOL CZCVOKSchedule::AlignYearly(CVOKTime& candidate) {
  if (!candidate.IsValid() || m_scheduleType.GetValue() != kRecurring || m_recurrenceType.GetValue() != kYearly) {
    return ErrorFail();
  }
  const DWORD month = m_recurrenceYearlyMonth.GetValue();
  if (month < 1 || month > 12) return ErrorFail();
  const int yearlyMonth = static_cast<int>(month);
  int year = candidate.GetYear();
  // In another month the search starts at day 1 of the wanted one, a year later if it has passed:
  // 15 November with month 3 becomes 1 March of the next year. In the wanted month itself the day
  // is kept, so earlier days do not count.
  if (candidate.GetMonth() != yearlyMonth) {
    if (candidate.GetMonth() > yearlyMonth) ++year;
    candidate.SetDate(year, yearlyMonth, 1);
    if (!candidate.IsValid()) return ErrorFail();
  }
  if (!AlignMonthly(candidate)) return ErrorPropagate();
  // AlignMonthly may have moved on a month. With the 5th of March wanted and a candidate of 20
  // March it gives 5 April, so the search restarts on 1 March a year later, from where no day of
  // the month is too early.
  if (candidate.GetMonth() == yearlyMonth) return TRUE;
  // This year's day lay before the candidate: next year's.
  candidate.SetDate(year + 1, yearlyMonth, 1);
  if (!candidate.IsValid()) return ErrorFail();
  return AlignMonthly(candidate) ? TRUE : ErrorPropagate();
}

BOOL CZCVOKSchedule::StepOccurrence(CVOKTime& cur) {
  BOOL aligned = TRUE;
  switch (m_recurrenceType.GetValue()) {
    case kDaily: {
      const DWORD dailyType = m_recurrenceDailyType.GetValue();
      if (dailyType == 0) {
        const DWORD days = m_recurrenceDailyNumberOfDays.GetValue();
        // A zero interval would stay on the same day and keep the walk from ending.
        if (days == 0 || days > kMaxIntervalDays) return ErrorFail();
        cur.AddDays(static_cast<int>(days));
      } else if (dailyType == 1) {
        cur.AddDays(1);
        // From Friday the added day gives Saturday, and the alignment carries it on to Monday.
        aligned = AlignDaily(cur);
      } else {
        return ErrorFail();
      }
      break;
    }
    case kWeekly: {
      const int day = cur.GetDayOfWeek();
      // Looks for a later selected day in the same week, which runs from Sunday to Saturday.
      // Sunday, day 1, cannot be later than another day, so the search starts at 2.
      for (int later = 2; later <= 7; ++later) {
        if (later > day && IsWeekdaySelected(later)) {
          cur.AddDays(later - day);
          return cur.IsValid() ? TRUE : ErrorFail();
        }
      }
      const DWORD weeks = m_recurrenceWeeklyNumberOfWeeks.GetValue();
      if (weeks == 0 || weeks > kMaxIntervalDays / 7) return ErrorFail();
      // Moves to the Sunday that opens the week the interval leads to. From Thursday (5) with two
      // weeks this is 14 + 1 - 5 = 10 days, and the alignment then finds that week's first
      // selected day.
      cur.AddDays(static_cast<int>(7 * weeks) + 1 - day);
      aligned = AlignWeekly(cur);
      break;
    }
    case kMonthly: {
      const DWORD months = m_recurrenceMonthlyNumberOfMonths.GetValue();
      if (months == 0 || months > kMaxIntervalMonths) return ErrorFail();
      // Going through day 1 keeps the month addition valid and gives the alignment the whole
      // month. The wanted date is read from the setting again, so a rule for the 31st goes from 31
      // January to the end of February and back to 31 March.
      cur.SetDay(1);
      if (!cur.AddMonths(static_cast<int>(months), FALSE)) return ErrorFail();
      aligned = AlignMonthly(cur);
      break;
    }
    case kYearly:
      // Day 1 exists in every year, while 29 February plus a year would not.
      cur.SetDay(1);
      cur.AddYears(1);
      aligned = AlignYearly(cur);
      break;
    default: return ErrorFail();
  }
  if (!aligned) return ErrorPropagate();
  return cur.IsValid() ? TRUE : ErrorFail();
}

// --- Validation ---------------------------------------------------------------------------

BOOL CZCVOKSchedule::Validate() {
  const DWORD type = m_scheduleType.GetValue();
  if (type == kImmediate || type == kRealTime) return TRUE;
  if (!m_startDate.IsValid() || !m_timeStart.IsValid()) return ErrorFail();
  // A window that closes before it opens never lets anything run.
  if (m_timeEndType.GetValue() == 0 &&
      (m_timeDuration.GetStatus() != VOK_TIME_VALID || m_timeDuration.GetSpan() <= 0)) {
    return ErrorFail();
  }
  if (type != kRecurring) return TRUE;
  // Tested before any occurrence is computed, so the caller gets this specific error and not the
  // general one from AlignWeekly.
  if (m_recurrenceType.GetValue() == kWeekly && !AnyWeekdaySelected()) return ErrorFailContext(kErrorWeeklyWithoutDays);
  const DWORD endType = m_recurrenceEndType.GetValue();
  // An end date before the start date leaves nothing but the first occurrence.
  if (endType == kEndByDate && (!m_recurrenceEndDate.IsValid() || m_recurrenceEndDate.IsDateBefore(m_startDate))) {
    return ErrorFail();
  }
  // With a single occurrence there is nothing to overlap.
  if (endType == kEndAfterRecurrences && m_recurrenceEndAfterRecurrences.GetValue() <= 1) return TRUE;
  CVOKTime first;
  CVOKTime second;
  // Besides supplying the pair to compare, this runs the rule's alignment and one step, so an
  // interval of zero or a month out of range is refused here too.
  if (!ScheduleNextOccurrence(0, first) || !ScheduleNextOccurrence(1, second)) return ErrorPropagate();
  if (!second.IsValid()) return TRUE;
  first.SetTimeOfDayFrom(m_timeStart);
  second.SetTimeOfDayFrom(m_timeStart);
  CVOKTime firstEnd(first);
  firstEnd.AddSpan(m_timeDuration);
  // Touching counts as overlapping, as the end belongs to the window: a daily schedule at 08:00
  // lasting 24 hours ends exactly when the next one opens and is refused.
  if (second.IsBeforeOrEqual(firstEnd)) return ErrorFailContext(kErrorOccurrencesOverlap);
  return TRUE;
}

BOOL CZCVOKSchedule::ValidateForEditing(CObject* /*parent*/, BOOL* warnShortMonths) {
  if (warnShortMonths != nullptr) *warnShortMonths = FALSE;
  if (!Validate()) return ErrorPropagate();
  // The warning does not make the schedule invalid. It covers dates from 29 to 31, which
  // AlignMonthly moves to the last day of a shorter month; warnShortMonths may be nullptr if the
  // caller does not want it.
  const DWORD recurrence = m_recurrenceType.GetValue();
  if (warnShortMonths != nullptr && m_scheduleType.GetValue() == kRecurring &&
      (recurrence == kMonthly || recurrence == kYearly) && m_recurrenceMonthlyType.GetValue() == 0 &&
      m_recurrenceMonthlyDate.GetValue() > 28) {
    *warnShortMonths = TRUE;
  }
  return TRUE;
}

// --- The type test ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKScheduleTypeIsScheduled, CVOKCondition)

CZCVOKScheduleTypeIsScheduled::CZCVOKScheduleTypeIsScheduled(DWORD classId) : CVOKCondition(classId) {
  // Declares the schedule class as the input, in line with the cast in Evaluate.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZCVOKSchedule));
}

CZCVOKScheduleTypeIsScheduled::~CZCVOKScheduleTypeIsScheduled() = default;

BOOL CZCVOKScheduleTypeIsScheduled::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  const auto* schedule = DYNAMIC_DOWNCAST(CZCVOKSchedule, object);
  // An object of another class is a failure and not a no.
  if (schedule == nullptr) return ErrorFail();
  switch (schedule->GetScheduleType()) {
    case CZCVOKSchedule::kImmediate:
    // These two types have no start date of their own, so the answer stays at FALSE, and the
    // evaluation still succeeds.
    case CZCVOKSchedule::kRealTime: return TRUE;
    case CZCVOKSchedule::kOnce:
    case CZCVOKSchedule::kRecurring: result = TRUE; return TRUE;
    default: return ErrorFail();
  }
}
