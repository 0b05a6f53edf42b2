// The PST-file windows: the condition windows build their list once however
// often they read, and a server's PST files are listed and removed through
// the automation interface.
#include "engine/file_conditions.h"
#include "mapi/options/mapi_options.h"
#include "platform/ui/controls/listview.h"
#include "system/files/pst_files.h"
#include "windows/files/file_condition_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

LRESULT RowCount(HWND dialog, DWORD listId) {
  return SendMessageW(GetDlgItem(dialog, static_cast<int>(listId)), LVM_GETITEMCOUNT, 0, 0);
}

class FileConditionWindowsTest : public WindowsTest {};

TEST_F(FileConditionWindowsTest, ReadingThePstFileWindowAgainKeepsOneListAndItsButtons) {
  CZCVOKPSTFileSpecific condition;
  CZWCVOKPSTFileSpecific window;
  window.SetShownBlock(&condition);
  ASSERT_TRUE(window.ReadListedConfigs(&condition, nullptr)) << ErrorsOf(window);
  const INT items = window.GetItems().GetSubBlockCount();
  const INT rules = window.GetDependsOn().GetCount();
  ASSERT_TRUE(window.ReadListedConfigs(&condition, nullptr)) << ErrorsOf(window);
  EXPECT_EQ(window.GetItems().GetSubBlockCount(), items);
  EXPECT_EQ(window.GetDependsOn().GetCount(), rules);
  EXPECT_NE(window.GetItem(CZWCVOKPSTFileSpecific::kFileList), nullptr);
  EXPECT_NE(window.GetItem(CZWCVOKPSTFileSpecific::kAddButton), nullptr);

  // A block of another class is refused.
  CZCVOKFileBelongsToFileFolder other;
  CZWCVOKPSTFileSpecific refusing;
  EXPECT_FALSE(refusing.ReadListedConfigs(&other, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
  CZWCVOKPSTFileSpecificActive refusingActive;
  EXPECT_FALSE(refusingActive.ReadListedConfigs(&condition, nullptr));
  EXPECT_TRUE(refusingActive.HasErrorCode(16000115));
}

TEST_F(FileConditionWindowsTest, TheServersPstFilesAreListedAndOneIsRemoved) {
  CZIBVOKPSTFiles files;
  for (const char16_t* path : {u"C:\\Mail\\a.pst", u"C:\\Mail\\b.pst"}) {
    auto* file =
        DYNAMIC_DOWNCAST(CZIBVOKPSTFile, files.CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFile), 0, CString(), -1));
    ASSERT_NE(file, nullptr);
    file->SetFullPath(CString(path));
  }
  CZWIBVOKPSTFiles window;
  const BOOL result = EditDriven(window, files, CZWIBVOKPSTFiles::kTemplate, [&](HWND dialog) {
    EXPECT_EQ(RowCount(dialog, CZWIBVOKPSTFiles::kFileList), 2);
    EXPECT_TRUE(automation::SelectRow(GetDlgItem(dialog, CZWIBVOKPSTFiles::kFileList), 0));
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, CZWIBVOKPSTFiles::kRemoveButton)));
    EXPECT_EQ(RowCount(dialog, CZWIBVOKPSTFiles::kFileList), 1);
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_TRUE(result) << ErrorsOf(window) << ErrorsOf(files);
  EXPECT_EQ(files.GetSubBlockCount(), 1);
}

}  // namespace
}  // namespace windows_tests
