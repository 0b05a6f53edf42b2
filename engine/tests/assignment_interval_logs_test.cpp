// The interval-log list of an assignment is a plain info block: its record
// names the info block as its base, so a kind test for event-log files does
// not match it and no down-cast reads past it.
#include "engine/assignment_interval_logs.h"

#include <gtest/gtest.h>

#include "engine/classes.h"
#include "infoblock/classes.h"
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
