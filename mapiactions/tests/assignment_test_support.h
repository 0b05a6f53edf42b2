// What the assignment tests of the mail kinds share: an assignment of a kind
// that runs now.
#pragma once

#include <gtest/gtest.h>

#include "core/strings/string.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"

namespace mail_test_support {

// A once-scheduled assignment of the kind whose window opened an hour ago,
// with an interval log, under the parent; null when it cannot be made.
template <class TAssignment>
TAssignment* AddOnceScheduledAssignment(CVOKInfoBlock& parent, DWORD configId) {
  auto* assignment =
      DYNAMIC_DOWNCAST(TAssignment, parent.CreateSubBlock(TAssignment::GetThisClass(), 0, CString(u"Assignment"), -1));
  if (assignment == nullptr) return nullptr;
  assignment->SetConfigID(configId);
  CZCVOKSchedule& schedule = assignment->GetSchedule();
  CVOKTime start = CVOKTime::GetCurrentTime();
  start.AddHours(-1);
  const mDWORD once(CZCVOKSchedule::kOnce);
  EXPECT_TRUE(schedule.SetDataItemValue(u"ScheduleType", &once));
  EXPECT_TRUE(schedule.SetDataItemValue(u"StartDate", &start));
  EXPECT_TRUE(schedule.SetDataItemValue(u"TimeStart", &start));
  const CVOKTimeSpan duration(0, 6, 0, 0);
  EXPECT_TRUE(schedule.SetDataItemValue(u"TimeDuration", &duration));
  EXPECT_NE(assignment->CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(u"IntervalLog"), -1),
            nullptr);
  return assignment;
}

}  // namespace mail_test_support
