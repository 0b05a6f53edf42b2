// The schedule windows driven as a person drives them: the time combos set
// the schedule's start and duration, the end-time choices follow, the
// recurring window shows the rule of the recurrence chosen, OK saves and
// Cancel keeps the schedule as it was.
#include <string>

#include "engine/schedule.h"
#include "platform/ui/controls/combobox.h"
#include "windows/engine/schedule_windows.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Some tests open a window through EditDriven, with a lambda as the user; others call the read and
// write methods of a window or step directly, without a dialog. The helpers fetch the schedule's
// data items by name, so the checks look at the block and not at the controls. StartOf returns a
// reference into the schedule, which ReadSchedule also uses to set the start. Edited schedules are
// passed through ReadBackInto into a fresh one before their new values are checked.
CVOKTime& StartOf(CZCVOKSchedule& schedule) {
  return *DYNAMIC_DOWNCAST(CVOKTime, schedule.GetDataItem(CString(u"TimeStart")));
}

// Gives the whole span in minutes, days included: one day is 1440. The schedule must have a
// TimeDuration item of this type, as the result of the cast is used at once.
LONGLONG DurationMinutesOf(CZCVOKSchedule& schedule) {
  return DYNAMIC_DOWNCAST(CVOKTimeSpan, schedule.GetDataItem(CString(u"TimeDuration")))->GetTotalMinutes();
}

// A failed read marks the test as failed and names the item, but still returns. ASSERT cannot be
// used here, because it returns without a value.
DWORD NumberOf(CZCVOKSchedule& schedule, const char16_t* name) {
  mDWORD value;
  EXPECT_TRUE(schedule.ReadNamedValue(CString(name), &value)) << CString(name).ToUtf8();
  return value.GetValue();
}

BOOL FlagOf(CZCVOKSchedule& schedule, const char16_t* name) {
  mBOOL value;
  EXPECT_TRUE(schedule.ReadNamedValue(CString(name), &value)) << CString(name).ToUtf8();
  return value.GetValue();
}

LRESULT ComboCount(HWND dialog, DWORD id) { return SendMessageW(Control(dialog, id), CB_GETCOUNT, 0, 0); }

// A schedule as its configuration file gives it: starting at 22:00 for
// six hours.
void ReadSchedule(CZCVOKSchedule& schedule, DWORD type) {
  CZCVOKSchedule stored;
  const mDWORD kind(type);
  EXPECT_TRUE(stored.SetDataItemValue(CString(u"ScheduleType"), &kind));
  // Only the type and the start are set; the six hours are the duration a new schedule already
  // has. The Cancel checks rely on both.
  StartOf(stored) = CVOKTime(2026, 3, 14, 22, 0, 0);
  ReadBackInto(stored, schedule);
}

class ScheduleWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The end time's words, as the product ships them.
    ASSERT_TRUE(shipped_texts::Load(m_app));
  }
};

TEST_F(ScheduleWindowsTest, TheTimeCombosSetTheStartAndDurationAndTheEndTimesFollow) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CZCVOKSchedule schedule;
    ReadSchedule(schedule, CZCVOKSchedule::kOnce);
    CZWCVOKScheduleOnce window;
    const BOOL result = EditDriven(window, schedule, CZWCVOKScheduleOnce::kTemplate, [&](HWND dialog) {
      // One entry for each half hour of the day, so entry n is n * 30 minutes after midnight:
      // entry 20 is 10:00.
      EXPECT_EQ(ComboCount(dialog, CZWCVOKScheduleOnce::kStartCombo), 48);
      EXPECT_EQ(ComboCount(dialog, CZWCVOKScheduleOnce::kDurationCombo), VOKScheduledTimeCombos::kDurationCount);
      // Starting at 22:00 without a day's duration: 22:30 to 21:30.
      EXPECT_EQ(ComboCount(dialog, CZWCVOKScheduleOnce::kEndCombo), 47);
      // 10:00 on its own date.
      EXPECT_TRUE(automation::SelectComboEntry(Control(dialog, CZWCVOKScheduleOnce::kStartCombo), 20));
      // The last end time: 23 hours 30 minutes.
      EXPECT_TRUE(automation::SelectComboEntry(Control(dialog, CZWCVOKScheduleOnce::kEndCombo), 46));
      // One day: the end times start at the start itself.
      EXPECT_TRUE(automation::SelectComboEntry(Control(dialog, CZWCVOKScheduleOnce::kDurationCombo), 17));
      // From a start at 10:00 the list now runs from 10:00 round to 09:30, one entry more than
      // before: with a whole day, an end equal to the start is a valid choice.
      EXPECT_EQ(ComboCount(dialog, CZWCVOKScheduleOnce::kEndCombo), 48);
      // Back under a day and on to a day again.
      EXPECT_TRUE(automation::SelectComboEntry(Control(dialog, CZWCVOKScheduleOnce::kDurationCombo), 4));
      EXPECT_EQ(ComboCount(dialog, CZWCVOKScheduleOnce::kEndCombo), 47);
      // The day has to be chosen again before the first end time is picked. In the list of 48 that
      // entry means 24 hours, in the list of 47 it would mean 30 minutes.
      EXPECT_TRUE(automation::SelectComboEntry(Control(dialog, CZWCVOKScheduleOnce::kDurationCombo), 17));
      // The first end time then keeps the day.
      EXPECT_TRUE(automation::SelectComboEntry(Control(dialog, CZWCVOKScheduleOnce::kEndCombo), 0));
      EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWCVOKScheduleOnce::kEndCombo)));
      // Choosing no end disables the end combo but does not clear the duration: the saved schedule
      // still has 24 hours, together with end type 1.
      EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKScheduleOnce::kNoEndRadio)));
      EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWCVOKScheduleOnce::kEndCombo)));
      automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(window);
    if (ok) {
      CZCVOKSchedule saved;
      ReadBackInto(schedule, saved);
      EXPECT_EQ(StartOf(saved).GetHour(), 10);
      EXPECT_EQ(StartOf(saved).GetMinute(), 0);
      // Picking another time of day must not move the date: 22:00 on the 14th becomes 10:00 on the
      // 14th.
      EXPECT_EQ(StartOf(saved).GetDay(), 14);
      EXPECT_EQ(DurationMinutesOf(saved), 24 * 60);
      EXPECT_EQ(NumberOf(saved, u"TimeEndType"), 1u);
    } else {
      // The lambda made the same choices in this pass, so the old start, duration and end type
      // show that Cancel let none of them through.
      EXPECT_EQ(StartOf(schedule).GetHour(), 22);
      EXPECT_EQ(DurationMinutesOf(schedule), 6 * 60);
      EXPECT_EQ(NumberOf(schedule, u"TimeEndType"), 0u);
    }
  }
}

TEST_F(ScheduleWindowsTest, EndTimeChoicesMatchTheDurationTheySet) {
  CZCVOKSchedule schedule;
  ReadSchedule(schedule, CZCVOKSchedule::kOnce);
  CZWCVOKScheduleOnce window;
  VOKScheduledTimeCombos& combos = window.GetTimeCombos();
  CVOKArrayString ends;
  // The list can be built from the schedule alone, before the window has read it or been shown.
  combos.BuildEndTimeList(schedule, ends);
  ASSERT_EQ(ends.GetCount(), 47);
  for (INT i = 0; i < ends.GetCount(); ++i) EXPECT_FALSE(ends.GetAt(i).GetCString().IsEmpty()) << i;
  // Under a day, entry i stands for (i + 1) * 30 minutes: entry 0 is 30 and entry 46 is 1410,
  // which is 23 hours 30 minutes.
  EXPECT_EQ(combos.EndOffsetMinutes(0), 30);
  EXPECT_EQ(combos.EndOffsetMinutes(46), 23 * 60 + 30);
  // A stored duration of two days and a half keeps its two whole days.
  DYNAMIC_DOWNCAST(CVOKTimeSpan, schedule.GetDataItem(CString(u"TimeDuration")))->SetSpan(2, 12, 0, 0);
  window.SetShownBlock(&schedule);
  ASSERT_TRUE(window.ReadListedConfigs(&schedule, nullptr)) << ErrorsOf(window);
  // The 60 hours are split into 48 kept here and 12 for the combos. With whole days present the
  // end times begin at the start itself, so entry 24 is 24 * 30 = 720 minutes, and the offset
  // leaves the 48 hours out.
  EXPECT_EQ(combos.extraHours, 48u);
  EXPECT_EQ(combos.EndOffsetMinutes(24), 12 * 60);
  window.SetShownBlock(nullptr);
}

TEST_F(ScheduleWindowsTest, TheRecurringWindowShowsTheRuleOfTheRecurrenceChosen) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CZCVOKSchedule schedule;
    ReadSchedule(schedule, CZCVOKSchedule::kRecurring);
    CZWCVOKScheduleRecurring window;
    const BOOL result = EditDriven(window, schedule, CZWCVOKScheduleRecurring::kTemplate, [&](HWND dialog) {
      // ReadSchedule sets no recurrence, so daily is the choice the window opens with, and the
      // daily rule's dialog has to be there before any click.
      EXPECT_TRUE(IsChecked(dialog, CZWCVOKScheduleRecurring::kDailyRadio));
      EXPECT_NE(automation::FindDialog(static_cast<WORD>(CZWCVOKRecurrenceDaily::kTemplate)), nullptr);
      EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKScheduleRecurring::kWeeklyRadio)));
      // The rule is a dialog of its own, found by its template once the radio has been clicked.
      // Its controls are looked up in weekly, while the end settings stay in the outer dialog.
      HWND weekly = automation::FindDialog(static_cast<WORD>(CZWCVOKRecurrenceWeekly::kTemplate));
      ASSERT_NE(weekly, nullptr);
      // The first check box plus one is Monday, as the flag read back after OK confirms.
      EXPECT_TRUE(automation::Check(Control(weekly, CZWCVOKRecurrenceWeekly::kFirstDayCheck + 1), true));
      EXPECT_TRUE(automation::SetText(Control(weekly, CZWCVOKRecurrenceWeekly::kWeeksEdit), u"2"));
      EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWCVOKScheduleRecurring::kEndAfterEdit)));
      EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKScheduleRecurring::kEndAfterRadio)));
      EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWCVOKScheduleRecurring::kEndAfterEdit)));
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKScheduleRecurring::kEndAfterEdit), u"5"));
      automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(window);
    CZCVOKSchedule saved;
    ReadBackInto(schedule, saved);
    // The values on the Cancel side are those of a schedule whose recurrence was never set: daily,
    // no Monday, every 1 week, end type 0 and a count of 10.
    EXPECT_EQ(NumberOf(saved, u"RecurrenceType"), ok ? CZCVOKSchedule::kWeekly : CZCVOKSchedule::kDaily);
    EXPECT_EQ(FlagOf(saved, u"RecurrenceWeeklyMonday"), ok ? TRUE : FALSE);
    EXPECT_EQ(NumberOf(saved, u"RecurrenceWeeklyNumberOfWeeks"), ok ? 2u : 1u);
    EXPECT_EQ(NumberOf(saved, u"RecurrenceEndType"), ok ? CZCVOKSchedule::kEndAfterRecurrences : 0u);
    EXPECT_EQ(NumberOf(saved, u"RecurrenceEndAfterRecurrences"), ok ? 5u : 10u);
  }
}

TEST_F(ScheduleWindowsTest, TheRecurringStepRefusesAWeeklyRuleWithoutDays) {
  CZCVOKSchedule schedule;
  ReadSchedule(schedule, CZCVOKSchedule::kRecurring);
  const mDWORD weekly(CZCVOKSchedule::kWeekly);
  ASSERT_TRUE(schedule.SetDataItemValue(CString(u"RecurrenceType"), &weekly));
  CZWGVOKScheduleRecurring step;
  step.SetShownBlock(&schedule);
  // The type is weekly but no day flag has been set, so the write has to be refused with the code
  // checked next.
  EXPECT_FALSE(step.WriteListedConfigs(&schedule, nullptr));
  EXPECT_TRUE(step.HasErrorCode(CZCVOKSchedule::kErrorWeeklyWithoutDays)) << ErrorsOf(step);
  const mBOOL on(TRUE);
  ASSERT_TRUE(schedule.SetDataItemValue(CString(u"RecurrenceWeeklyFriday"), &on));
  // Removes the error of the first attempt, so that the second write starts clean; a single day,
  // Friday, is enough for it to succeed.
  step.ClearErrors();
  EXPECT_TRUE(step.WriteListedConfigs(&schedule, nullptr)) << ErrorsOf(step);
  CZWGVOKScheduleRecurring refusing;
  CZCVOKSchedule* none = nullptr;
  // A null schedule must be answered with FALSE.
  EXPECT_FALSE(refusing.WriteListedConfigs(none, nullptr));
  step.SetShownBlock(nullptr);
}

TEST_F(ScheduleWindowsTest, TheScheduleTypeStepOffersRealTimeOnlyWhereItIsSupported) {
  for (const bool supported : {false, true}) {
    SCOPED_TRACE(supported ? "supported" : "not supported");
    CZCVOKSchedule schedule;
    const mBOOL realTime(supported ? TRUE : FALSE);
    // Has to be set before ReadListedConfigs, which is where the step takes it into account.
    // Schedule and step are new in each pass, so no visibility carries over from the one before.
    ASSERT_TRUE(schedule.SetDataItemValue(CString(u"RealTimeSupported"), &realTime));
    CZWGVOKScheduleType step;
    step.SetShownBlock(&schedule);
    ASSERT_TRUE(step.ReadListedConfigs(&schedule, nullptr)) << ErrorsOf(step);
    CZZVOKWindowItem* item = step.GetItem(CZWGVOKScheduleType::kRealTimeRadio);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->IsVisible() != FALSE, supported);
    step.SetShownBlock(nullptr);
  }
}

}  // namespace
}  // namespace windows_tests
