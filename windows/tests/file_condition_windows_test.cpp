// The PST-file windows: the condition windows build their list once however
// often they read, and a server's PST files are listed and removed through
// the automation interface.
#include "engine/file_conditions.h"
#include "mapi/options/mapi_options.h"
#include "platform/ui/controls/listview.h"
#include "system/files/pst_files.h"
#include "windows/files/file_condition_windows.h"
#include "windows/files/folder_condition_windows.h"
#include "platform/ui/pickers.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Covers windows that pick PST files and folders, partly by calling their reading step directly
// and partly by driving the open dialog. The first group checks that repeated reading adds
// nothing, that a block of the wrong class is refused, and that a removed file also leaves the
// block. The second group replaces the folder browser with an object that hands out prepared paths
// in order and counts the requests, so the tests can tell when a window asked for a folder. That
// object must exist before the window is shown, because the first request comes as the window
// opens.
LRESULT RowCount(HWND dialog, DWORD listId) {
  return SendMessageW(GetDlgItem(dialog, static_cast<int>(listId)), LVM_GETITEMCOUNT, 0, 0);
}

// Adds nothing to the base fixture. Unlike the editor fixtures that look for wording, it does not
// load the shipped texts.
class FileConditionWindowsTest : public WindowsTest {};

TEST_F(FileConditionWindowsTest, ReadingThePstFileWindowAgainKeepsOneListAndItsButtons) {
  CZCVOKPSTFileSpecific condition;
  CZWCVOKPSTFileSpecific window;
  window.SetShownBlock(&condition);
  ASSERT_TRUE(window.ReadListedConfigs(&condition, nullptr)) << ErrorsOf(window);
  // The counts after the first reading are the yardstick. If the second reading built the controls
  // again, both the items and the rules between them would grow.
  const INT items = window.GetItems().GetSubBlockCount();
  const INT rules = window.GetDependsOn().GetCount();
  ASSERT_TRUE(window.ReadListedConfigs(&condition, nullptr)) << ErrorsOf(window);
  EXPECT_EQ(window.GetItems().GetSubBlockCount(), items);
  EXPECT_EQ(window.GetDependsOn().GetCount(), rules);
  EXPECT_NE(window.GetItem(CZWCVOKPSTFileSpecific::kFileList), nullptr);
  EXPECT_NE(window.GetItem(CZWCVOKPSTFileSpecific::kAddButton), nullptr);

  // A block of another class is refused.
  CZCVOKFileBelongsToFileFolder other;
  // A separate window is used so that the error code can only come from this refusal and not from
  // the readings above.
  CZWCVOKPSTFileSpecific refusing;
  EXPECT_FALSE(refusing.ReadListedConfigs(&other, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
  CZWCVOKPSTFileSpecificActive refusingActive;
  // The condition that the first window accepted is refused by this one with the same code, so
  // each window checks for its own class of block.
  EXPECT_FALSE(refusingActive.ReadListedConfigs(&condition, nullptr));
  EXPECT_TRUE(refusingActive.HasErrorCode(16000115));
}

TEST_F(FileConditionWindowsTest, TheServersPstFilesAreListedAndOneIsRemoved) {
  CZIBVOKPSTFiles files;
  for (const char16_t* path : {u"C:\\Mail\\a.pst", u"C:\\Mail\\b.pst"}) {
    // DYNAMIC_DOWNCAST gives null when the object is of another class, and the ASSERT below stops
    // the test before the path is set through it.
    auto* file =
        DYNAMIC_DOWNCAST(CZIBVOKPSTFile, files.CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFile), 0, CString(), -1));
    ASSERT_NE(file, nullptr);
    file->SetFullPath(CString(path));
  }
  CZWIBVOKPSTFiles window;
  const BOOL result = EditDriven(window, files, CZWIBVOKPSTFiles::kTemplate, [&](HWND dialog) {
    EXPECT_EQ(RowCount(dialog, CZWIBVOKPSTFiles::kFileList), 2);
    // The row is selected first because Remove acts on the selection. One of the two files goes,
    // and the list shows 1.
    EXPECT_TRUE(automation::SelectRow(GetDlgItem(dialog, CZWIBVOKPSTFiles::kFileList), 0));
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, CZWIBVOKPSTFiles::kRemoveButton)));
    EXPECT_EQ(RowCount(dialog, CZWIBVOKPSTFiles::kFileList), 1);
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
  });
  EXPECT_TRUE(result) << ErrorsOf(window) << ErrorsOf(files);
  // Counts the files in the block itself, which shows that OK carried the removal over and did not
  // only change the list on screen.
  EXPECT_EQ(files.GetSubBlockCount(), 1);
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

// Answers the folder browser with the folders in turn, then cancels.
struct FolderPicks {
  // Left empty, it makes the very first request count as cancelled, which is how the test for a
  // new condition uses it.
  std::vector<std::u16string> folders;
  // Counts every folder request, including those refused once the folders have run out. Requests
  // of other kinds are turned down without being counted.
  size_t asked = 0;
  platform::ScopedPickerAnswerer answerer{[this](const platform::PickerRequest& request, std::u16string& chosen) {
    if (request.kind != platform::PickerKind::Folder) return FALSE;
    if (asked >= folders.size()) {
      ++asked;
      return FALSE;
    }
    // The index is used and then raised: with two folders, the first request gets entry 0, the
    // second entry 1, and the third is cancelled with asked ending at 3.
    chosen = folders[asked++];
    return TRUE;
  }};
};

class FolderConditionWindowsTest : public WindowsTest {};

TEST_F(FolderConditionWindowsTest, ANewConditionAsksForAFolderAtOnceAndCancellingClosesTheWindow) {
  CZCVOKFileBelongsToFileFolder condition;
  CZWCVOKFileBelongsToFileFolder window;
  FolderPicks picks;
  platform::automation::ReadyScript ready;
  ready.OnDialog(static_cast<WORD>(CZWCVOKFileBelongsToFileFolder::kTemplate),
                 Closing([](HWND dialog) { EXPECT_TRUE(platform::automation::Click(Control(dialog, IDCANCEL))); }));
  EXPECT_FALSE(window.ShowWindowDialog(&condition, nullptr));
  // The script clicks only Cancel and never Add, so the one request must have come from the window
  // opening on an empty condition.
  EXPECT_EQ(picks.asked, 1u);
  EXPECT_EQ(condition.GetFoldersSelected().GetCount(), 0);
}

TEST_F(FolderConditionWindowsTest, PickedFoldersJoinTheListAndOkSavesThem) {
  for (const bool exception : {false, true}) {
    SCOPED_TRACE(exception ? "exception" : "condition");
    CZEVOKFileBelongsToFileFolder wrapper;
    CZCVOKFileBelongsToFileFolder plain;
    // The window is given the outer block, but the folders are checked in the condition. For an
    // exception these are two different objects, with the condition embedded in the wrapper;
    // otherwise both names refer to the same one.
    CVOKInfoBlock& block = exception ? static_cast<CVOKInfoBlock&>(wrapper) : plain;
    CZCVOKFileBelongsToFileFolder& condition = exception ? wrapper.GetEmbeddedCondition() : plain;
    std::unique_ptr<CZWCVOKFileBelongsToFileFolder> window;
    if (exception) {
      window = std::make_unique<CZWEVOKFileBelongsToFileFolder>();
    } else {
      window = std::make_unique<CZWCVOKFileBelongsToFileFolder>();
    }
    FolderPicks picks;
    // Two folders serve three requests: opening the window takes the first, the first Add takes
    // the second, and the second Add finds none left and is cancelled.
    picks.folders = {u"C:\\Mail\\Archive", u"C:\\Mail\\Old"};
    const DWORD templateId = window->GetTemplateID();
    const BOOL result = EditDriven(*window, block, templateId, [&](HWND dialog) {
      // The first folder was asked for as the window opened.
      EXPECT_EQ(RowCount(dialog, CZWCVOKFileBelongsToFileFolder::kFolderList), 1);
      EXPECT_TRUE(platform::automation::Click(Control(dialog, CZWCVOKFileBelongsToFileFolder::kAddButton)));
      EXPECT_EQ(RowCount(dialog, CZWCVOKFileBelongsToFileFolder::kFolderList), 2);
      // A cancelled pick adds nothing.
      EXPECT_TRUE(platform::automation::Click(Control(dialog, CZWCVOKFileBelongsToFileFolder::kAddButton)));
      EXPECT_EQ(RowCount(dialog, CZWCVOKFileBelongsToFileFolder::kFolderList), 2);
      EXPECT_TRUE(platform::automation::Check(Control(dialog, CZWCVOKFileBelongsToFileFolder::kSubfoldersCheck), true));
      EXPECT_TRUE(platform::automation::Click(Control(dialog, IDOK)));
    });
    EXPECT_TRUE(result) << ErrorsOf(*window) << ErrorsOf(block);
    EXPECT_EQ(window->GetResourceTextID(),
              exception ? CZWCVOKFileBelongsToFileFolder::kExceptionTextID : CZWCVOKFileBelongsToFileFolder::kClassID);
    // The cancelled third request must leave no entry, so exactly the two chosen folders are
    // saved, together with the ticked subfolder option.
    ASSERT_EQ(condition.GetFoldersSelected().GetCount(), 2);
    EXPECT_TRUE(condition.GetIncludeSubfolders());
  }
}

}  // namespace
}  // namespace windows_tests
