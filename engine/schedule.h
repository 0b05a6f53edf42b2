// Schedules: the condition that says when something may run, with its
// occurrence arithmetic (once, or daily, weekly, monthly and yearly
// recurrence with an optional end), and the test of a schedule's type.
//
// Occurrences are local calendar dates; an occurrence's window starts at the
// schedule's time of day on that date. Evaluate compares the windows as
// instants by the zone's rules of the occurrence's date, so a window in the
// hour the clocks skip still opens (at the change), and a window in the hour
// they repeat opens once.
#pragma once

#include <atomic>

#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/rules/action_condition.h"

class CZCVOKSchedule : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKSchedule)

 public:
  static constexpr DWORD kClassID = 14000078;
  // A weekly rule without any day, at validation.
  static constexpr DWORD kErrorWeeklyWithoutDays = 16000258;
  // The second occurrence starts before or when the first one's window ends.
  static constexpr DWORD kErrorOccurrencesOverlap = 16000259;
  // The warning text about days of the month that short months lack.
  static constexpr DWORD kWarningShortMonths = 16000260;

  // "ScheduleType".
  static constexpr DWORD kImmediate = 0;
  static constexpr DWORD kOnce = 1;
  static constexpr DWORD kRecurring = 2;
  static constexpr DWORD kRealTime = 3;
  // "RecurrenceType".
  static constexpr DWORD kDaily = 0;
  static constexpr DWORD kWeekly = 1;
  static constexpr DWORD kMonthly = 2;
  static constexpr DWORD kYearly = 3;
  // "RecurrenceEndType".
  static constexpr DWORD kNoEnd = 0;
  static constexpr DWORD kEndAfterRecurrences = 1;
  static constexpr DWORD kEndByDate = 2;

  explicit CZCVOKSchedule(DWORD classId = kClassID);
  ~CZCVOKSchedule() override;

  // TRUE when now lies inside the window of the current occurrence (the
  // object is ignored). Both ends of a window are inclusive, to the second.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  // The first occurrence of a recurring schedule, with its start time of day.
  BOOL GetFirstOccurrence(CVOKTime& out);
  // The occurrence of that index (0 the first), or none (success, out not
  // valid) past the end of the recurrence.
  BOOL ScheduleNextOccurrence(DWORD index, CVOKTime& out);
  // The latest occurrence whose date is not after now's date, or none.
  BOOL FindCurrentOccurrence(const CVOKTime& now, CVOKTime& out);
  // The first occurrence whose date is after now's date, or none.
  BOOL FindNextOccurrence(const CVOKTime& now, CVOKTime& out);
  // The start time of the occurrence that applies now.
  BOOL GetCurrentOccurrenceStart(CVOKTime& out);
  // The end of a window that starts at the given time, or none.
  BOOL GetOccurrenceEnd(const CVOKTime& start, CVOKTime& out);
  // The instants (UTC file times) at which the window of the occurrence on
  // that date opens and closes, by the zone's rules of that date. A start in
  // the hour the clocks skip opens at the change and keeps the window's
  // length; an end in the hour they repeat closes at its first pass. A
  // window that ends with its day closes at the last second before the next
  // day begins.
  BOOL GetOccurrenceWindow(const CVOKTime& occurrence, ULONGLONG& startUtc, ULONGLONG& endUtc);

  // Checks the settings before they are accepted.
  BOOL Validate();
  // Validate; then TRUE in *warnShortMonths (may be null) when the day of
  // the month of a monthly or yearly rule is one that short months lack, for
  // the caller to show the warning text kWarningShortMonths with its window.
  BOOL ValidateForEditing(CObject* parent, BOOL* warnShortMonths = nullptr);

  // Move a candidate date to the first date that the rule allows.
  BOOL AlignDaily(CVOKTime& candidate);
  BOOL AlignWeekly(CVOKTime& candidate);
  BOOL AlignMonthly(CVOKTime& candidate);
  BOOL AlignYearly(CVOKTime& candidate);

  // Set by the owner for the duration of its run.
  void SetRunInProgress(BOOL running) { m_runInProgress.store(running); }
  BOOL IsRunInProgress() const { return m_runInProgress.load(); }

  DWORD GetScheduleType() const { return m_scheduleType.GetValue(); }

 private:
  class OccurrenceWalk;

  BOOL IsWeekdaySelected(int dayOfWeek) const;
  BOOL AnyWeekdaySelected() const;
  // One step of the recurrence from cur to the next occurrence.
  BOOL StepOccurrence(CVOKTime& cur);
  // The walk of FindCurrentOccurrence and FindNextOccurrence.
  BOOL FindOccurrence(const CVOKTime& now, BOOL next, CVOKTime& out);

  mDWORD m_scheduleType{kImmediate};
  mBOOL m_realTimeSupported{FALSE};
  CVOKTime m_timeStart{2000, 1, 1, 0, 0, 0};
  CVOKTimeSpan m_timeDuration{0, 6, 0, 0};
  mDWORD m_timeEndType{0};
  CVOKTime m_startDate;
  mDWORD m_recurrenceType{kDaily};
  mDWORD m_recurrenceEndType{kNoEnd};
  mDWORD m_recurrenceEndAfterRecurrences{10};
  CVOKTime m_recurrenceEndDate;
  mDWORD m_recurrenceDailyType{0};
  mDWORD m_recurrenceDailyNumberOfDays{1};
  mDWORD m_recurrenceWeeklyNumberOfWeeks{1};
  mBOOL m_recurrenceWeekly[7];  // Sunday to Saturday
  mDWORD m_recurrenceMonthlyType{0};
  mDWORD m_recurrenceMonthlyNumberOfMonths{1};
  mDWORD m_recurrenceMonthlyDate{15};
  mDWORD m_recurrenceMonthlyWeek{0};
  mDWORD m_recurrenceMonthlyDay{0};
  mDWORD m_recurrenceYearlyMonth{1};
  std::atomic<BOOL> m_runInProgress{FALSE};
};

// TRUE when the schedule handed in is a once or recurring schedule.
class CZCVOKScheduleTypeIsScheduled : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKScheduleTypeIsScheduled)

 public:
  static constexpr DWORD kClassID = 14000215;

  explicit CZCVOKScheduleTypeIsScheduled(DWORD classId = kClassID);
  ~CZCVOKScheduleTypeIsScheduled() override;

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
