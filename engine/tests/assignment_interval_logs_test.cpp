// The interval-log list of an assignment is a plain info block: its record
// names the info block as its base, so a kind test for event-log files does
// not match it and no down-cast reads past it.
#include "engine/assignment_interval_logs.h"

#include <gtest/gtest.h>

#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "system/classes.h"
#include "system/files/event_log_files.h"

TEST(AssignmentIntervalLogs, IsAPlainInfoBlockKeepingItsIdAndName) {
  InitEngineLibrary();
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords, &EngineClassRecords};
  RegisterAllClasses(libraries);
  CZIBVOKAssignmentIntervalLogs logs;
  EXPECT_EQ(logs.GetClassID(), 13000355u);
  EXPECT_EQ(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogs)->m_pBaseClass, RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_FALSE(logs.IsKindOf(RUNTIME_CLASS(CZIBVOKEventLogFile)));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZIBVOKEventLogFile, &logs), nullptr);
  EXPECT_EQ(ClassRegistryFindClass(CString(u"AssignmentIntervalLogs")), RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogs));
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLogs)), 13000355u);
  EXPECT_EQ(logs.GetDataItemCount(), CVOKInfoBlock().GetDataItemCount());
}

// The event log of an interval is named after its assignment, its class and
// the interval's scheduled start; without them it has no name.
TEST(AssignmentIntervalLogs, AssignmentLogIsNamedAfterAssignmentAndInterval) {
  InitEngineLibrary();
  CZPVOKAssignment assignment;
  assignment.SetConfigID(42);
  CZIBVOKAssignmentIntervalLog interval;
  CZIBVOKAssignmentLog log;
  EXPECT_EQ(log.GetClassID(), 13000356u);
  CVOKString name;
  EXPECT_FALSE(log.GetConfigFileNameWithDataItems(name));  // no assignment above
  EXPECT_TRUE(log.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  assignment.AddSubBlock(&interval, 0, CString(u"IntervalLog"));
  interval.AddSubBlock(&log, 0, CString(u"Log"));
  log.ClearErrors();
  EXPECT_FALSE(log.GetConfigFileNameWithDataItems(name));  // no scheduled start
  EXPECT_TRUE(log.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  interval.GetTimeStartSchedule().SetDateTime(2024, 3, 5, 6, 0, 0);
  CVOKString start;
  ASSERT_TRUE(interval.GetTimeStartSchedule().SaveToText(start));
  ASSERT_TRUE(log.GetConfigFileNameWithDataItems(name)) << log.GetErrorCount();
  EXPECT_EQ(name.GetCString(), CString(u"0000004213000356") + start.GetCString());
  interval.RemoveSubBlock(&log);
  assignment.RemoveSubBlock(&interval);
}

// The folder scan of the logs takes only files named after the entry's class
// and the assignment above: its ConfigID is part of the prefix.
TEST(AssignmentIntervalLogs, ScanPrefixIsTheEntryClassAndTheAssignment) {
  InitEngineLibrary();
  CZIBVOKAssignmentIntervalLogs logs;
  CZIBVOKAssignmentIntervalLog entry;
  CVOKString name;
  EXPECT_FALSE(logs.ConfigReadItem(name, &entry));  // no assignment above
  EXPECT_TRUE(logs.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  CZPVOKAssignment assignment;
  assignment.AddSubBlock(&logs, 0, CString(u"IntervalLogs"));
  logs.ClearErrors();
  EXPECT_FALSE(logs.ConfigReadItem(name, &entry));  // the assignment has no ConfigID
  EXPECT_TRUE(logs.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  EXPECT_TRUE(name.GetCString().IsEmpty());

  assignment.SetConfigID(42);
  logs.ClearErrors();
  EXPECT_FALSE(logs.ConfigReadItem(name, nullptr));
  ASSERT_TRUE(logs.ConfigReadItem(name, &entry));
  EXPECT_EQ(name.GetCString(), CString(u"13000354") + CString(u"00000042"));
  assignment.RemoveSubBlock(&logs);
}
