// The interval-log windows: one log lists its objects with their state in
// four columns; the list of logs needs the class of its logs.
#include "engine/assignment_interval_log.h"
#include "engine/assignment_interval_logs.h"
#include "platform/ui/controls/listview.h"
#include "system/files/file_blocks.h"
#include "windows/engine/interval_log_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

class IntervalLogWindowsTest : public WindowsTest {};

TEST_F(IntervalLogWindowsTest, OneLogListsItsObjectsWithTheirState) {
  CZIBVOKAssignmentIntervalLogPSTFiles log;
  for (const char16_t* path : {u"C:\\Mail\\a.pst", u"C:\\Mail\\b.pst"}) {
    CZIBVOKFile file;
    file.SetFullPath(CString(path));
    CVOKInfoBlockAssociated* record = log.GetObjects().AddAssociatedFrom(&file);
    ASSERT_NE(record, nullptr) << ErrorsOf(log.GetObjects());
    record->m_displayName = CString(path);
  }
  CZWIBVOKAssignmentIntervalLogPSTFiles window;
  EXPECT_TRUE(window.IsKeepOwnBlock());
  // The log lives in memory here: there is no file to read it from.
  window.SetNoRead(TRUE);
  const BOOL result = ShowDriven(window, &log, CZWIBVOKAssignmentIntervalLog::kTemplate, [&](HWND dialog) {
    HWND list = Control(dialog, CZWIBVOKAssignmentIntervalLog::kObjectList);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(result) << ErrorsOf(window);
  EXPECT_EQ(log.GetObjects().GetCount(), 2);
  CZZVOKWindowList* list =
      DYNAMIC_DOWNCAST(CZZVOKWindowList, window.GetItem(CZWIBVOKAssignmentIntervalLog::kObjectList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetColumns().GetSubBlockCount(), 4);
}

TEST_F(IntervalLogWindowsTest, TheListOfLogsNeedsTheClassOfItsLogs) {
  CZIBVOKAssignmentIntervalLogs logs;
  CZWIBVOKAssignmentIntervalLogs window;
  window.SetNoRead(TRUE);
  window.SetShownBlock(&logs);
  ASSERT_TRUE(window.ReadListedConfigs(&logs, nullptr)) << ErrorsOf(window);
  ASSERT_TRUE(window.ReadListedConfigs(&logs, nullptr)) << ErrorsOf(window);
  EXPECT_EQ(window.GetItems().GetSubBlockCount(), 3);
  window.SetShownBlock(nullptr);
  CVOKInfoBlock plain;
  CZWIBVOKAssignmentIntervalLogs refusing;
  EXPECT_FALSE(refusing.ReadListedConfigs(&plain, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
}

}  // namespace
}  // namespace windows_tests
