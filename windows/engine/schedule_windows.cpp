// The windows that edit a schedule: the editors of a once and a recurring
// schedule and their steps in the assignment guide, the schedule-type step,
// and the four recurrence windows a recurring schedule shows in its
// placeholder. Every window shows the schedule itself.
//
// This file defines what schedule_windows.h declares. The windows' controls
// are bound to data items of the block they edit (VOKEditedPath): OK writes
// what was typed into that block, whose configuration file keeps it once the
// block is saved; Cancel leaves the block as it was. The dialog templates of
// its windows are in the resource scripts of windows/engine/resources/.
#include "windows/engine/schedule_windows.h"

#include <cmath>

#include "dialog/controls/lists/combo.h"
#include "dialog/host/dlg_wnd.h"
#include "engine/schedule.h"
#include "platform/ui/pickers.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

// Edits one schedule through windows and guide steps that share their setup. Most controls are
// bound to named items of the schedule, but the start, end and duration combos are not:
// VOKScheduledTimeCombos fills them from the schedule and writes each choice straight back to its
// TimeStart or TimeDuration. The two scheduled-time bases declare these combos in their
// constructors, fill them before the base class reads, and pass item commands to OnChanged first.
// The end time is derived from start and duration, so a change to either must refresh it. The
// recurrence radios put one of four further windows into the placeholder.
IMPLEMENT_DYNCREATE(CZIBZWCVOKScheduleTime_End_Time, CVOKInfoBlock)
IMPLEMENT_DYNAMIC(CZWCVOKScheduledTime, CVOKWindow)
IMPLEMENT_DYNAMIC(CZWGVOKScheduledTime, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWCVOKScheduleOnce, CZWCVOKScheduledTime)
IMPLEMENT_DYNCREATE(CZWCVOKScheduleRecurring, CZWCVOKScheduledTime)
IMPLEMENT_DYNCREATE(CZWGVOKScheduleOnce, CZWGVOKScheduledTime)
IMPLEMENT_DYNCREATE(CZWGVOKScheduleRecurring, CZWGVOKScheduledTime)
IMPLEMENT_DYNCREATE(CZWGVOKScheduleType, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWCVOKRecurrenceDaily, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWCVOKRecurrenceWeekly, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWCVOKRecurrenceMonthly, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWCVOKRecurrenceYearly, CVOKWindow)

namespace {

// The position in this table is the index of the choice in the duration combo, for the texts and
// for the way back to minutes alike. Index 3 is 30 minutes and index 17 is 24 * 60 = 1440 minutes.
// Keep kDurationCount equal to the number of entries, because a larger count would add choices of
// zero minutes.
constexpr LONG kDurationMinutes[VOKScheduledTimeCombos::kDurationCount] = {
    5,   10,  15,  30,  60,      120,     180,     240,     300,     360,      420,     480,
    540, 600, 660, 720, 18 * 60, 24 * 60, 48 * 60, 72 * 60, 96 * 60, 168 * 60, 336 * 60};

// Gives null when the schedule has no such item or the item is of another class, so callers test
// the result before use.
CVOKTime* TimeStartOf(CZCVOKSchedule& schedule) {
  return DYNAMIC_DOWNCAST(CVOKTime, schedule.GetDataItem(CString(u"TimeStart")));
}

CVOKTimeSpan* TimeDurationOf(CZCVOKSchedule& schedule) {
  return DYNAMIC_DOWNCAST(CVOKTimeSpan, schedule.GetDataItem(CString(u"TimeDuration")));
}

CString DisplayTextOf(const CVOKObject& value) {
  CVOKString text;
  value.GetDisplayText(text, CString());
  return text.GetCString();
}

CVOKLookup NullLookup() {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"NULL"));
  return lookup;
}

// A combo bound to nothing whose every choice reaches the window.
void DeclareTimeCombo(CVOKWindow& window, DWORD controlId) {
  window.AddItemCombo(controlId, NullLookup(), FALSE);
  window.SetComboEditReadOnly(controlId);
  window.AddItemChangeNotify(controlId, kVOKNoSelectionIndex);
}

// Adds the duration to a copy of the start, so the schedule itself is not changed. The text is
// empty when either item is missing.
CString EndTextOf(CZCVOKSchedule& schedule) {
  CVOKTime* start = TimeStartOf(schedule);
  CVOKTimeSpan* duration = TimeDurationOf(schedule);
  if (start == nullptr || duration == nullptr) return CString();
  CVOKTime end(*start);
  end.AddSpan(*duration);
  return DisplayTextOf(end);
}

}  // namespace

// Adds the texts in table order, which lets VOKScheduleDurationMinutes turn a combo index back
// into minutes.
void VOKBuildScheduleDurationTexts(CVOKArrayString& texts) {
  texts.Clear();
  for (LONG minutes : kDurationMinutes) {
    CVOKTimeSpan span;
    span.SetSpan(0, 0, minutes, 0);
    texts.Add(DisplayTextOf(span));
  }
}

LONG VOKScheduleDurationMinutes(INT index) {
  if (index < 0 || index >= VOKScheduledTimeCombos::kDurationCount) return 0;
  return kDurationMinutes[index];
}

// --- The end-time context ------------------------------------------------------------------------

CZIBZWCVOKScheduleTime_End_Time::CZIBZWCVOKScheduleTime_End_Time() : CVOKInfoBlock(kClassID) {
  // The end time stays invalid until BuildEndTimeList assigns one. Both items are registered by
  // name because this block serves as the context when the text of an end-time choice is loaded.
  m_endTime.SetStatus(VOK_TIME_INVALID);
  AddDataItem(&m_endTime, u"EndTime", 1);
  AddDataItem(&m_endTimeDuration, u"EndTimeDuration", 1);
}

// --- The three time combos -----------------------------------------------------------------------

void VOKScheduledTimeCombos::Declare(CVOKWindow& window) {
  DeclareTimeCombo(window, start);
  CVOKArrayString starts;
  // The list runs in half hours from midnight, so choice n means n * 30 minutes into the day.
  // OnChanged counts on this step and this starting point.
  FillTimeOfDayList(starts, 30, CVOKTime(2000, 1, 1, 0, 0, 0), FALSE);
  window.SetComboSelectionsArray(start, starts);
  DeclareTimeCombo(window, end);
  DeclareTimeCombo(window, duration);
  VOKBuildScheduleDurationTexts(durationTexts);
  window.SetComboSelectionsArray(duration, durationTexts);
}

// Depends on extraHours, which callers must set first. Each entry is the start plus an offset, in
// half-hour steps up to 1410 minutes (23.5 hours); whole days are not part of the offset.
void VOKScheduledTimeCombos::BuildEndTimeList(CZCVOKSchedule& schedule, CVOKArrayString& list) const {
  list.Clear();
  CVOKTime* startTime = TimeStartOf(schedule);
  if (startTime == nullptr) return;
  CZIBZWCVOKScheduleTime_End_Time context;
  // Without extra hours the list begins at 30 minutes, so that an end equal to the start is not
  // offered. With extra hours an offset of 0 is valid, as it means exactly those whole days. This
  // gives 47 or 48 choices, and EndOffsetMinutes has to follow the same rule.
  for (LONG offset = extraHours == 0 ? 30 : 0; offset <= 1410; offset += 30) {
    context.GetEndTimeDuration().SetSpan(0, 0, offset, 0);
    // The end is reset to the start on each pass, since AddMinutes would otherwise add up the
    // offsets.
    context.GetEndTime() = *startTime;
    context.GetEndTime().AddMinutes(static_cast<int>(offset));
    CVOKString text;
    text.LoadResourceText(kEndTimeText, &context, FALSE);
    list.Add(text.GetCString());
  }
}

void VOKScheduledTimeCombos::Fill(CVOKWindow& window, CZCVOKSchedule& schedule) {
  CVOKTime* startTime = TimeStartOf(schedule);
  CVOKTimeSpan* span = TimeDurationOf(schedule);
  if (startTime == nullptr || span == nullptr) return;
  // A stored duration of a day or more keeps its whole days as the extra
  // hours, so the end-time choices (a time of day) and the duration they
  // set stay the same as the duration stored.
  const long long seconds = std::llround(span->GetSpan() * 86400.0);
  const long long hours = seconds / 3600;
  // Integer division drops the part of a day: 50 hours give 50 / 24 * 24 = 48 extra hours, and the
  // remaining 2 hours are an offset in the end list. Anything below 24 hours gives 0.
  extraHours = hours > 23 ? static_cast<DWORD>(hours / 24 * 24) : 0;
  window.SetComboEditText(start, DisplayTextOf(*startTime));
  window.SetComboEditText(duration, DisplayTextOf(*span));
  window.SetComboEditText(end, EndTextOf(schedule));
  CVOKArrayString ends;
  // Must come after extraHours is set, because the first entry of the list depends on it.
  BuildEndTimeList(schedule, ends);
  window.SetComboSelectionsArray(end, ends);
}

// Returns FALSE just for controls other than the three combos, which tells the caller to use its
// base handler. For the combos it returns TRUE even when nothing can be changed, such as with no
// schedule or a negative index.
BOOL VOKScheduledTimeCombos::OnChanged(CVOKWindow& window, CVOKObject* dialog, DWORD controlId, INT index) {
  if (controlId != start && controlId != end && controlId != duration) return FALSE;
  auto* schedule = DYNAMIC_DOWNCAST(CZCVOKSchedule, window.GetShownBlock());
  if (schedule == nullptr || index < 0) return TRUE;
  CVOKTime* startTime = TimeStartOf(*schedule);
  CVOKTimeSpan* span = TimeDurationOf(*schedule);
  if (startTime == nullptr || span == nullptr) return TRUE;
  // The host may be null. The schedule is then still updated and just the refresh of the live
  // controls is left out.
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  // Replaces the end choices both in the window's own declaration and in the combo already on
  // screen, so that the two agree on what an index means.
  auto refillEnds = [&] {
    CVOKArrayString ends;
    BuildEndTimeList(*schedule, ends);
    window.SetComboSelectionsArray(end, ends);
    if (host == nullptr) return;
    if (auto* combo = DYNAMIC_DOWNCAST(CVOKDlgCtrlCombo, host->FindCtrl(end))) combo->SetStrings(ends);
  };
  if (controlId == start) {
    // The time of day is cleared first because AddMinutes is relative. Choice 17 then gives 17 *
    // 30 = 510 minutes, or 08:30. The duration is kept, so the end moves along with the start.
    startTime->SetTimeOfDay(0, 0, 0);
    startTime->AddMinutes(index * 30);
    refillEnds();
  } else if (controlId == end) {
    // The choice holds just the part within a day, so the whole days are added back: 48 extra
    // hours and an offset of 120 minutes make 50 hours. The end list needs no refill, as neither
    // the start nor extraHours has changed.
    span->SetSpan(0, static_cast<LONG>(extraHours), EndOffsetMinutes(index), 0);
  } else {
    // Without this test an index past the table would come back as 0 minutes and store an empty
    // duration.
    if (index >= kDurationCount) return TRUE;
    const LONG minutes = VOKScheduleDurationMinutes(index);
    // Table entries of a day or more are all whole days, so their full hours serve as extra hours:
    // 2880 minutes give 48, while 18 hours give 0. A new entry such as 36 hours would break the
    // match with Fill, which would keep just 24.
    extraHours = minutes >= 24 * 60 ? static_cast<DWORD>(minutes / 60) : 0;
    span->SetSpan(0, 0, minutes, 0);
    refillEnds();
  }
  // Comes last so that both texts are made from the values just stored, whichever combo was used.
  if (host != nullptr) {
    host->SetCtrlText(end, EndTextOf(*schedule));
    host->SetCtrlText(duration, DisplayTextOf(*span));
  }
  return TRUE;
}

// --- The scheduled-time bases --------------------------------------------------------------------

CZWCVOKScheduledTime::CZWCVOKScheduledTime(DWORD classId, DWORD templateId, DWORD titleTextId, DWORD startCombo,
                                           DWORD endCombo, DWORD durationCombo)
    : CVOKWindow(classId, RUNTIME_CLASS(CZCVOKSchedule), templateId, titleTextId) {
  // The ids must be in place before Declare, which adds the controls under them.
  m_combos.start = startCombo;
  m_combos.end = endCombo;
  m_combos.duration = durationCombo;
  m_combos.Declare(*this);
}

// Fills from the shown block, the same one that OnChanged later writes to. The combos are not
// bound to items, so without Fill they would not show the stored times.
BOOL CZWCVOKScheduledTime::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* schedule = DYNAMIC_DOWNCAST(CZCVOKSchedule, GetShownBlock());
  if (schedule == nullptr) return ErrorFail();
  m_combos.Fill(*this, *schedule);
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// The base class gets the command just when it does not concern one of the three time combos.
void CZWCVOKScheduledTime::AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) {
  if (!m_combos.OnChanged(*this, dialog, controlId, value)) CVOKWindow::AfterItemCommand(dialog, controlId, value);
}

// The guide's counterpart of CZWCVOKScheduledTime, with the same combos on CVOKWindowStep as the
// base. The two do not share this code, so a change to one usually belongs in the other.
CZWGVOKScheduledTime::CZWGVOKScheduledTime(DWORD classId, DWORD templateId, DWORD titleTextId, DWORD startCombo,
                                           DWORD endCombo, DWORD durationCombo)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZCVOKSchedule), templateId, titleTextId) {
  m_combos.start = startCombo;
  m_combos.end = endCombo;
  m_combos.duration = durationCombo;
  m_combos.Declare(*this);
}

BOOL CZWGVOKScheduledTime::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* schedule = DYNAMIC_DOWNCAST(CZCVOKSchedule, GetShownBlock());
  if (schedule == nullptr) return ErrorFail();
  m_combos.Fill(*this, *schedule);
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

void CZWGVOKScheduledTime::AfterItemCommand(CVOKObject* dialog, DWORD controlId, INT value) {
  if (!m_combos.OnChanged(*this, dialog, controlId, value)) CVOKWindowStep::AfterItemCommand(dialog, controlId, value);
}

// --- Once and recurring --------------------------------------------------------------------------

namespace {

// Takes the window by its common base, so the editor and the guide step get the same bindings.
void DeclareOnce(CVOKWindow& window) {
  using C = VOKScheduleOnceControls;
  window.AddItem(C::kStartDate, VOKEditedPath(u"StartDate"), kVOKNoSelectionIndex);
  // Both radios are bound to one item, which holds 0 for an end time and 1 for no end. The end and
  // duration controls are tied to the first radio, since they mean nothing without an end.
  window.AddItem(C::kEndTimeRadio, VOKEditedPath(u"TimeEndType"), 0);
  window.AddItem(C::kNoEndRadio, VOKEditedPath(u"TimeEndType"), 1);
  for (DWORD control : {C::kEndTimeLabel, C::kEndCombo, C::kDurationLabel, C::kDurationCombo})
    window.GetDependsOn().Add(control, C::kEndTimeRadio, 0);
}

void DeclareRecurring(CVOKWindow& window) {
  using C = VOKScheduleRecurringControls;
  window.AddItem(C::kStartDate, VOKEditedPath(u"StartDate"), kVOKNoSelectionIndex);
  // The two arrays run in parallel, and the position is also the number stored in RecurrenceType:
  // 0 daily, 1 weekly, 2 monthly, 3 yearly. Reordering them would change the meaning of schedules
  // already saved.
  const DWORD radios[4] = {C::kDailyRadio, C::kWeeklyRadio, C::kMonthlyRadio, C::kYearlyRadio};
  const DWORD windows[4] = {CZWCVOKRecurrenceDaily::kClassID, CZWCVOKRecurrenceWeekly::kClassID,
                            CZWCVOKRecurrenceMonthly::kClassID, CZWCVOKRecurrenceYearly::kClassID};
  window.AddItemStaticPlaceholder(C::kPlaceholder, VOKEditedPath(u""), 0, FALSE);
  for (DWORD kind = 0; kind < 4; ++kind) {
    window.AddItem(radios[kind], VOKEditedPath(u"RecurrenceType"), static_cast<INT>(kind));
    // Choosing a radio sets the placeholder to the class id of the matching window; the monthly
    // radio, kind 2, brings in CZWCVOKRecurrenceMonthly.
    window.AddItemChangeSetValue(radios[kind], kVOKNoSelectionIndex, C::kPlaceholder, windows[kind]);
  }
  window.SetCtrlAutoSize(C::kFrame, FALSE, FALSE, TRUE, TRUE);
  // RecurrenceEndType holds 0 for no end, 1 for an end after a number of recurrences and 2 for an
  // end by a date. The edit and the date field each depend on their own radio.
  window.AddItem(C::kNoEndRadio, VOKEditedPath(u"RecurrenceEndType"), 0);
  window.AddItem(C::kEndAfterRadio, VOKEditedPath(u"RecurrenceEndType"), 1);
  window.AddItem(C::kEndByRadio, VOKEditedPath(u"RecurrenceEndType"), 2);
  window.AddItem(C::kEndAfterEdit, VOKEditedPath(u"RecurrenceEndAfterRecurrences"), kVOKNoSelectionIndex);
  window.GetDependsOn().Add(C::kEndAfterEdit, C::kEndAfterRadio, 0);
  window.AddItem(C::kEndByDate, VOKEditedPath(u"RecurrenceEndDate"), kVOKNoSelectionIndex);
  window.GetDependsOn().Add(C::kEndByDate, C::kEndByRadio, 0);
}

}  // namespace

CZWCVOKScheduleOnce::CZWCVOKScheduleOnce()
    : CZWCVOKScheduledTime(kClassID, kTemplate, kTitleTextID, kStartCombo, kEndCombo, kDurationCombo) {
  DeclareOnce(*this);
}

CZWCVOKScheduleRecurring::CZWCVOKScheduleRecurring()
    : CZWCVOKScheduledTime(kClassID, kTemplate, kTitleTextID, kStartCombo, kEndCombo, kDurationCombo) {
  DeclareRecurring(*this);
}

CZWGVOKScheduleOnce::CZWGVOKScheduleOnce()
    : CZWGVOKScheduledTime(kClassID, kTemplate, kTitleTextID, kStartCombo, kEndCombo, kDurationCombo) {
  DeclareOnce(*this);
}

CZWGVOKScheduleRecurring::CZWGVOKScheduleRecurring()
    : CZWGVOKScheduledTime(kClassID, kTemplate, kTitleTextID, kStartCombo, kEndCombo, kDurationCombo) {
  DeclareRecurring(*this);
}

// The check runs before the base class writes, so a refused schedule does not reach that write and
// the schedule's own error is passed on. The short-month warning is looked at just after the check
// has passed, and writing then goes ahead.
BOOL CZWGVOKScheduleRecurring::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* schedule = DYNAMIC_DOWNCAST(CZCVOKSchedule, block);
  if (schedule == nullptr) return ErrorFail();
  BOOL warnShortMonths = FALSE;
  if (!schedule->ValidateForEditing(parent, &warnShortMonths)) return ErrorFailFrom(schedule);
  // A day of the month that short months lack is worth a warning, not a
  // refusal.
  if (warnShortMonths) VOKShowMessageBoxWarning(*this, CZCVOKSchedule::kWarningShortMonths);
  return CZWGVOKScheduledTime::WriteListedConfigs(block, parent);
}

// --- The kind of schedule ------------------------------------------------------------------------

CZWGVOKScheduleType::CZWGVOKScheduleType()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZCVOKSchedule), kTemplate, kTitleTextID) {
  // The numbers are what ScheduleType stores, so they must stay with their radios even if the
  // order on screen changes.
  AddItem(kImmediateRadio, VOKEditedPath(u"ScheduleType"), 0);
  AddItem(kOnceRadio, VOKEditedPath(u"ScheduleType"), 1);
  AddItem(kRecurringRadio, VOKEditedPath(u"ScheduleType"), 2);
  AddItem(kRealTimeRadio, VOKEditedPath(u"ScheduleType"), 3);
}

BOOL CZWGVOKScheduleType::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* schedule = DYNAMIC_DOWNCAST(CZCVOKSchedule, block);
  if (schedule == nullptr) return ErrorFail();
  mBOOL realTime(FALSE);
  // The real-time choice is hidden just when the value can be read and is false. If the read
  // fails, the choice stays visible.
  if (schedule->ReadNamedValue(CString(u"RealTimeSupported"), &realTime) && !realTime.GetValue()) {
    SetItemVisible(kRealTimeRadio, FALSE);
    SetItemVisible(kRealTimeLabel, FALSE);
  }
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

// --- Recurrences ---------------------------------------------------------------------------------

CZWCVOKRecurrenceDaily::CZWCVOKRecurrenceDaily() : CVOKWindow(kClassID, RUNTIME_CLASS(CZCVOKSchedule), kTemplate, 0) {
  // RecurrenceDailyType holds 0 for every so many days and 1 for weekdays; the number of days
  // matters just for the first.
  AddItem(kEveryRadio, VOKEditedPath(u"RecurrenceDailyType"), 0);
  AddItem(kWeekdaysRadio, VOKEditedPath(u"RecurrenceDailyType"), 1);
  AddItem(kDaysEdit, VOKEditedPath(u"RecurrenceDailyNumberOfDays"), kVOKNoSelectionIndex);
  GetDependsOn().Add(kDaysEdit, kEveryRadio, 0);
}

CZWCVOKRecurrenceWeekly::CZWCVOKRecurrenceWeekly() : CVOKWindow(kClassID, RUNTIME_CLASS(CZCVOKSchedule), kTemplate, 0) {
  AddItem(kWeeksEdit, VOKEditedPath(u"RecurrenceWeeklyNumberOfWeeks"), kVOKNoSelectionIndex);
  // The order must match the run of check boxes and the run of texts, because one index serves all
  // three: index 3 binds kFirstDayCheck + 3 to Wednesday. Each day has its own item, so several
  // can be chosen together.
  static constexpr const char16_t* kDays[7] = {
      u"RecurrenceWeeklySunday",   u"RecurrenceWeeklyMonday", u"RecurrenceWeeklyTuesday", u"RecurrenceWeeklyWednesday",
      u"RecurrenceWeeklyThursday", u"RecurrenceWeeklyFriday", u"RecurrenceWeeklySaturday"};
  for (DWORD day = 0; day < 7; ++day) {
    AddItem(kFirstDayCheck + day, VOKEditedPath(kDays[day]), kVOKNoSelectionIndex);
    SetItemTextResource(kFirstDayCheck + day, kFirstDayText + day);
  }
}

// Holds what the monthly and yearly windows have in common: a fixed date, or a certain day in a
// certain week. The yearly window therefore keeps these choices in the RecurrenceMonthly items as
// well.
CZWCVOKRecurrenceMonthlyBase::CZWCVOKRecurrenceMonthlyBase(DWORD classId, DWORD templateId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZCVOKSchedule), templateId, 0) {
  AddItem(kDateRadio, VOKEditedPath(u"RecurrenceMonthlyType"), 0);
  AddItem(kWeekDayRadio, VOKEditedPath(u"RecurrenceMonthlyType"), 1);
  AddItem(kDateEdit, VOKEditedPath(u"RecurrenceMonthlyDate"), kVOKNoSelectionIndex);
  GetDependsOn().Add(kDateEdit, kDateRadio, 0);
  AddItemCombo(kWeekCombo, VOKEditedPath(u"RecurrenceMonthlyWeek"), FALSE);
  // The stored week is 0 to 4, with the texts 15000339 to 15000343 in the same order.
  for (DWORD week = 0; week < 5; ++week) AddComboSelection(kWeekCombo, week, 15000339 + week);
  AddItemCombo(kDayCombo, VOKEditedPath(u"RecurrenceMonthlyDay"), FALSE);
  AddComboSelection(kDayCombo, 0, 15000336);
  AddComboSelection(kDayCombo, 1, 15000337);
  AddComboSelection(kDayCombo, 2, 15000338);
  // The first three values are taken by the choices above, so these seven follow as 3 to 9. Their
  // texts start lower, at 15000329, and end at 15000335, just before those of the first three.
  for (DWORD day = 0; day < 7; ++day) AddComboSelection(kDayCombo, 3 + day, 15000329 + day);
  for (DWORD control : {kWeekLabel, kWeekCombo, kDayLabel, kDayCombo}) GetDependsOn().Add(control, kWeekDayRadio, 0);
}

CZWCVOKRecurrenceMonthly::CZWCVOKRecurrenceMonthly() : CZWCVOKRecurrenceMonthlyBase(kClassID, kTemplate) {
  AddItem(kMonthsEdit, VOKEditedPath(u"RecurrenceMonthlyNumberOfMonths"), kVOKNoSelectionIndex);
}

// Adds just the month to the shared controls; the day within that month comes from the base class.
CZWCVOKRecurrenceYearly::CZWCVOKRecurrenceYearly() : CZWCVOKRecurrenceMonthlyBase(kClassID, kTemplate) {
  AddItemCombo(kMonthCombo, VOKEditedPath(u"RecurrenceYearlyMonth"), FALSE);
  AddComboSelectionsMonths(kMonthCombo);
}
