// The windows that edit a schedule: the editors of a once and a recurring
// schedule and their steps in the assignment guide, the schedule-type step,
// and the four recurrence windows a recurring schedule shows in its
// placeholder. Every window shows the schedule itself.
#pragma once

#include "core/strings/array_string.h"
#include "core/time/time.h"
#include "dialog/window/window_block.h"
#include "dialog/wizard/window_step.h"

class CZCVOKSchedule;

// The context the text of an end-time choice is filled from.
class CZIBZWCVOKScheduleTime_End_Time : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBZWCVOKScheduleTime_End_Time)

 public:
  static constexpr DWORD kClassID = 13000173;
  CZIBZWCVOKScheduleTime_End_Time();

  CVOKTime& GetEndTime() { return m_endTime; }
  CVOKTimeSpan& GetEndTimeDuration() { return m_endTimeDuration; }

 private:
  CVOKTime m_endTime;
  CVOKTimeSpan m_endTimeDuration;
};

// The start, end-time and duration combos of a scheduled time, shared by
// the editor windows and the guide steps. The combos are bound to nothing:
// a choice sets the schedule's "TimeStart" and "TimeDuration" at once.
struct VOKScheduledTimeCombos {
  // The text of an end-time choice.
  static constexpr DWORD kEndTimeText = 15000424;
  // The number of duration choices.
  static constexpr INT kDurationCount = 23;

  DWORD start = 0;
  DWORD end = 0;
  DWORD duration = 0;
  // Whole hours of a duration of a day or more (24, 48, 72, 96, 168, 336).
  DWORD extraHours = 0;
  CVOKArrayString durationTexts;

  // Declares the three combos on the window.
  void Declare(CVOKWindow& window);
  // The schedule's texts into the combos and the end-time choices; the
  // extra hours from a stored duration of more than 23 hours.
  void Fill(CVOKWindow& window, CZCVOKSchedule& schedule);
  // A choice of index i in one of the three combos; TRUE when it was one.
  BOOL OnChanged(CVOKWindow& window, CVOKObject* dialog, DWORD controlId, INT index);
  // The end-time choices from the schedule's start.
  void BuildEndTimeList(CZCVOKSchedule& schedule, CVOKArrayString& list) const;
  // The offset in minutes of end-time choice i.
  LONG EndOffsetMinutes(INT index) const { return index * 30 + (extraHours == 0 ? 30 : 0); }
};

// The texts of the durations a duration combo offers, in their order.
void VOKBuildScheduleDurationTexts(CVOKArrayString& texts);
// The duration of choice i of those texts (0 to 22), in minutes.
LONG VOKScheduleDurationMinutes(INT index);

class CZWCVOKScheduledTime : public CVOKWindow {
  DECLARE_DYNAMIC(CZWCVOKScheduledTime)

 public:
  CZWCVOKScheduledTime(DWORD classId, DWORD templateId, DWORD titleTextId, DWORD startCombo, DWORD endCombo,
                       DWORD durationCombo);

  VOKScheduledTimeCombos& GetTimeCombos() { return m_combos; }

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  void AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) override;

 private:
  VOKScheduledTimeCombos m_combos;
};

class CZWGVOKScheduledTime : public CVOKWindowStep {
  DECLARE_DYNAMIC(CZWGVOKScheduledTime)

 public:
  CZWGVOKScheduledTime(DWORD classId, DWORD templateId, DWORD titleTextId, DWORD startCombo, DWORD endCombo,
                       DWORD durationCombo);

  VOKScheduledTimeCombos& GetTimeCombos() { return m_combos; }

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  void AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) override;

 private:
  VOKScheduledTimeCombos m_combos;
};

// The control numbers of the once and recurring windows (editor and step).
struct VOKScheduleOnceControls {
  static constexpr DWORD kStartCombo = 18197;
  static constexpr DWORD kStartDate = 18198;
  static constexpr DWORD kEndCombo = 18199;
  static constexpr DWORD kDurationCombo = 18200;
  static constexpr DWORD kEndTimeRadio = 23289;
  static constexpr DWORD kNoEndRadio = 23290;
  static constexpr DWORD kEndTimeLabel = 23287;
  static constexpr DWORD kDurationLabel = 23288;
};

struct VOKScheduleRecurringControls {
  static constexpr DWORD kStartCombo = 18089;
  static constexpr DWORD kEndCombo = 18090;
  static constexpr DWORD kDurationCombo = 18091;
  static constexpr DWORD kFrame = 18092;
  static constexpr DWORD kPlaceholder = 18093;
  static constexpr DWORD kStartDate = 18094;
  static constexpr DWORD kDailyRadio = 23096;
  static constexpr DWORD kWeeklyRadio = 23097;
  static constexpr DWORD kMonthlyRadio = 23098;
  static constexpr DWORD kYearlyRadio = 23099;
  static constexpr DWORD kNoEndRadio = 23102;
  static constexpr DWORD kEndAfterRadio = 23103;
  static constexpr DWORD kEndByRadio = 23104;
  static constexpr DWORD kEndAfterEdit = 18095;
  static constexpr DWORD kEndByDate = 18096;
};

class CZWCVOKScheduleOnce : public CZWCVOKScheduledTime, public VOKScheduleOnceControls {
  DECLARE_DYNCREATE(CZWCVOKScheduleOnce)

 public:
  static constexpr DWORD kClassID = 17000099;
  static constexpr DWORD kTemplate = 18195;
  static constexpr DWORD kTitleTextID = 15000427;
  CZWCVOKScheduleOnce();
};

class CZWCVOKScheduleRecurring : public CZWCVOKScheduledTime, public VOKScheduleRecurringControls {
  DECLARE_DYNCREATE(CZWCVOKScheduleRecurring)

 public:
  static constexpr DWORD kClassID = 17000096;
  static constexpr DWORD kTemplate = 18194;
  static constexpr DWORD kTitleTextID = 15000428;
  CZWCVOKScheduleRecurring();
};

class CZWGVOKScheduleOnce : public CZWGVOKScheduledTime, public VOKScheduleOnceControls {
  DECLARE_DYNCREATE(CZWGVOKScheduleOnce)

 public:
  static constexpr DWORD kClassID = 17000195;
  static constexpr DWORD kTemplate = 23478;
  static constexpr DWORD kTitleTextID = 15000727;
  CZWGVOKScheduleOnce();
};

class CZWGVOKScheduleRecurring : public CZWGVOKScheduledTime, public VOKScheduleRecurringControls {
  DECLARE_DYNCREATE(CZWGVOKScheduleRecurring)

 public:
  static constexpr DWORD kClassID = 17000196;
  static constexpr DWORD kTemplate = 23479;
  static constexpr DWORD kTitleTextID = 15000728;
  CZWGVOKScheduleRecurring();

  // A schedule that fails its editing check is refused with its errors.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The kind of schedule: now, once, recurring or in real time (offered only
// when the schedule's owner supports it).
class CZWGVOKScheduleType : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKScheduleType)

 public:
  static constexpr DWORD kClassID = 17000194;
  static constexpr DWORD kTemplate = 18380;
  static constexpr DWORD kTitleTextID = 15000674;
  static constexpr DWORD kImmediateRadio = 23470;
  static constexpr DWORD kOnceRadio = 23474;
  static constexpr DWORD kRecurringRadio = 23471;
  static constexpr DWORD kRealTimeRadio = 23475;
  static constexpr DWORD kRealTimeLabel = 23477;

  CZWGVOKScheduleType();

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

class CZWCVOKRecurrenceDaily : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKRecurrenceDaily)

 public:
  static constexpr DWORD kClassID = 17000079;
  static constexpr DWORD kTemplate = 18097;
  static constexpr DWORD kEveryRadio = 23105;
  static constexpr DWORD kWeekdaysRadio = 23106;
  static constexpr DWORD kDaysEdit = 18098;
  CZWCVOKRecurrenceDaily();
};

class CZWCVOKRecurrenceWeekly : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKRecurrenceWeekly)

 public:
  static constexpr DWORD kClassID = 17000080;
  static constexpr DWORD kTemplate = 18104;
  static constexpr DWORD kWeeksEdit = 18105;
  // Sunday to Saturday.
  static constexpr DWORD kFirstDayCheck = 23113;
  static constexpr DWORD kFirstDayText = 15000329;
  CZWCVOKRecurrenceWeekly();
};

// The monthly rule of the monthly and yearly windows: a date of the month,
// or a week and a kind of day.
class CZWCVOKRecurrenceMonthlyBase : public CVOKWindow {
 public:
  static constexpr DWORD kDateRadio = 23108;
  static constexpr DWORD kWeekDayRadio = 23109;
  static constexpr DWORD kDateEdit = 18101;
  static constexpr DWORD kWeekCombo = 18102;
  static constexpr DWORD kDayCombo = 18103;
  static constexpr DWORD kWeekLabel = 23110;
  static constexpr DWORD kDayLabel = 23111;

  CZWCVOKRecurrenceMonthlyBase(DWORD classId, DWORD templateId);
};

class CZWCVOKRecurrenceMonthly : public CZWCVOKRecurrenceMonthlyBase {
  DECLARE_DYNCREATE(CZWCVOKRecurrenceMonthly)

 public:
  static constexpr DWORD kClassID = 17000081;
  static constexpr DWORD kTemplate = 18099;
  static constexpr DWORD kMonthsEdit = 18100;
  CZWCVOKRecurrenceMonthly();
};

class CZWCVOKRecurrenceYearly : public CZWCVOKRecurrenceMonthlyBase {
  DECLARE_DYNCREATE(CZWCVOKRecurrenceYearly)

 public:
  static constexpr DWORD kClassID = 17000082;
  static constexpr DWORD kTemplate = 18106;
  static constexpr DWORD kMonthCombo = 18107;
  CZWCVOKRecurrenceYearly();
};
