// The folder and file pickers answer through the scripted answerer: a
// choice, a cancel, the network form of a local path for blocks that must
// hold one, and the default cancel when nothing answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/block/block_display.h"
#include "infoblock/errors/error_list.h"
#include "platform/ui/pickers.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

namespace {

using platform::PickerKind;
using platform::PickerRequest;

// Fixture for the picker tests. googletest builds a new one for each test, so no test sees the
// machine root of another. A test that wants a picker to answer installs a ScopedPickerAnswerer;
// its callback gets the request, writes the path into `chosen` and returns TRUE to confirm.
class FilePickersTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so the machine root is already in place when the two
  // libraries are initialised.
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
  }
  platform::ScopedMachineRoot m_root;
};

TEST_F(FilePickersTest, WithoutAnAnswererEveryPickerIsCancelled) {
  CVOKFileSystem files;
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\Data\\");
  EXPECT_FALSE(files.FolderBrowse(&folder, nullptr, CString()));
  EXPECT_TRUE(files.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(folder.GetFullPath().GetCString(), CString(u"C:\\Data\\"));

  // A second file system object, so the cancel checked below cannot be the one FolderBrowse
  // recorded in the first.
  CVOKFileSystem more;
  CZIBVOKFile file;
  EXPECT_FALSE(more.FileBrowse(TRUE, &file, CVOKArrayString(), nullptr));
  EXPECT_TRUE(more.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));
}

TEST_F(FilePickersTest, AScriptedChoiceBecomesThePath) {
  std::vector<PickerRequest> asked;
  // The callback fills `asked` by reference, so the vector is declared first and outlives the
  // answerer.
  platform::ScopedPickerAnswerer answerer([&](const PickerRequest& request, std::u16string& chosen) {
    asked.push_back(request);
    chosen = request.kind == PickerKind::Folder ? u"C:\\Reports" : u"C:\\Reports\\june.csv";
    return TRUE;
  });
  CVOKFileSystem files;
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\Data\\");
  ASSERT_TRUE(files.FolderBrowse(&folder, nullptr, CString(u"C:\\")));
  // The chosen folder has no trailing backslash, but the block's path gets one: C:\Reports becomes
  // C:\Reports\. The file path further down is taken as chosen.
  EXPECT_EQ(folder.GetFullPath().GetCString(), CString(u"C:\\Reports\\"));
  ASSERT_EQ(asked.size(), 1u);
  // `asked` holds copies of the requests, so this still shows the path the block had before the
  // choice replaced it.
  EXPECT_EQ(asked[0].current, u"C:\\Data\\");
  EXPECT_EQ(asked[0].root, u"C:\\");

  CZIBVOKFileText file;
  CVOKArrayString extensions;
  extensions.Add(CVOKString(u"csv"));
  extensions.Add(CVOKString(u""));
  ASSERT_TRUE(files.FileBrowse(FALSE, &file, extensions, nullptr));
  EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"C:\\Reports\\june.csv"));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].kind, PickerKind::SaveFile);
  // An extension becomes a label and a pattern, each closed by a bar, and one more bar ends the
  // whole list: csv gives *.csv|*.csv| before the final bar.
  EXPECT_EQ(asked[1].filter, u"*.csv|*.csv|*.*|*.*||");
  // The default extension is not taken from the list passed in, which holds csv and not txt.
  EXPECT_EQ(asked[1].defaultExtension, u"txt");
  // With no extensions at all the filter still offers all files instead of being empty.
  EXPECT_EQ(FileBrowseFilter(CVOKArrayString()).str(), u"*.*|*.*||");
}

// Answering No brings the folder picker up again instead of failing the call. The run is:
// C:\First, No, D:\Second, Yes; only the second folder reaches the block, as a share path built
// from the computer name and the drive letter.
TEST_F(FilePickersTest, NetworkOnlyBlocksTakeTheNetworkFormAfterAYes) {
  ASSERT_TRUE(platform::SetLocalComputerName(u"HOST1"));
  CFakeApplication app;
  app.SetHasResources(TRUE);
  app.SetText(CVOKFileSystem::kTextUseNetworkPath, u"Use the network path?");
  // `app` is declared before the scope that points to it, so it is destroyed after it.
  CVOKScopedApplication scope(&app);
  std::vector<BOOL> answers = {FALSE, TRUE};  // "No" to the first question, "Yes" to the second
  std::vector<PickerKind> kinds;
  platform::ScopedPickerAnswerer answerer([&](const PickerRequest& request, std::u16string& chosen) {
    kinds.push_back(request.kind);
    if (request.kind == PickerKind::Question) {
      // There must be one entry in `answers` for each question asked, since front() on an empty
      // vector is undefined.
      const BOOL yes = answers.front();
      answers.erase(answers.begin());
      return yes;
    }
    // The kind is recorded before this test, so the count is 1 at the first folder request and 3
    // at the second, after the question between them.
    chosen = kinds.size() == 1 ? u"C:\\First" : u"D:\\Second";
    return TRUE;
  });
  CVOKFileSystem files;
  CZIBVOKFileFolder folder;
  folder.SetUNCOnly(TRUE);
  ASSERT_TRUE(files.FolderBrowse(&folder, nullptr, CString())) << files.GetErrorCount();
  EXPECT_EQ(folder.GetFullPath().GetCString(), CString(u"\\\\HOST1\\D$\\Second\\"));
  EXPECT_EQ(kinds, (std::vector<PickerKind>{PickerKind::Folder, PickerKind::Question, PickerKind::Folder,
                                            PickerKind::Question}));

  CString unc;
  CVOKInfoBlock block;
  ASSERT_TRUE(GetUniversalPath(&block, CString(u"\\\\srv\\share\\x"), unc));
  EXPECT_EQ(unc, CString(u"\\\\srv\\share\\x"));
  ASSERT_TRUE(GetUniversalPath(&block, CString(u"C:\\Data\\a.txt"), unc));
  EXPECT_EQ(unc, CString(u"\\\\HOST1\\C$\\Data\\a.txt"));
  // A relative path and an empty one fail with different codes. Both go to the same block, so each
  // code is checked right after its call.
  EXPECT_FALSE(GetUniversalPath(&block, CString(u"relative\\x"), unc));
  EXPECT_TRUE(block.IsLastError(VOK_ERROR_NULL_OBJECT, VOK_CODETYPE_FRAMEWORK));
  EXPECT_FALSE(GetUniversalPath(&block, CString(), unc));
  EXPECT_TRUE(block.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
}

TEST_F(FilePickersTest, AChoiceThatIsNoFolderFailsWithoutAnErrorOfItsOwn) {
  platform::ScopedPickerAnswerer answerer([](const PickerRequest&, std::u16string& chosen) {
    chosen = u"C:\\::{20D04FE0}";
    return TRUE;
  });
  CVOKFileSystem files;
  CZIBVOKFileFolder folder;
  // The picker was confirmed, so this is not a cancel: the call returns FALSE with no error
  // recorded, where a cancel leaves VOK_ERROR_CANCELLED. Callers cannot rely on an error being
  // there after a FALSE.
  EXPECT_FALSE(files.FolderBrowse(&folder, nullptr, CString()));
  EXPECT_EQ(files.GetErrorCount(), 0);
  EXPECT_TRUE(folder.GetFullPath().IsEmpty());
}

// Shown without a window class, a file block to save gets the save dialog,
// any other the open dialog (the file window class), each with its default
// extension alone; a folder block gets the folder browser without a root.
TEST_F(FilePickersTest, FileAndFolderBlocksAreShownThroughTheirPickers) {
  std::vector<PickerRequest> asked;
  platform::ScopedPickerAnswerer answerer([&](const PickerRequest& request, std::u16string& chosen) {
    asked.push_back(request);
    chosen = request.kind == PickerKind::Folder ? u"C:\\Chosen" : u"C:\\Chosen\\report.csv";
    return TRUE;
  });
  const mBOOL yes(TRUE);
  const CVOKString csv(u"csv");
  for (BOOL save : {TRUE, FALSE}) {
    SCOPED_TRACE(save);
    // A new block in each pass, so the Save value set in the first pass does not carry over into
    // the second.
    CZIBVOKFile file;
    ASSERT_TRUE(file.SetDataItemValue(u"ExtensionDefault", &csv));
    if (save) {
      ASSERT_TRUE(file.SetDataItemValue(u"Save", &yes));
    }
    CZZVOKInfoBlockDisplaySettings settings;
    ASSERT_TRUE(file.Display(&settings)) << file.GetErrorCount();
    EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"C:\\Chosen\\report.csv"));
    // Guards the back() calls below, which need at least one recorded request.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().kind, save ? PickerKind::SaveFile : PickerKind::OpenFile);
    EXPECT_EQ(asked.back().filter, u"*.csv|*.csv||");
    EXPECT_EQ(asked.back().defaultExtension, u"csv");
    // Only the open case leaves the file window class in the settings; after a save the ID is
    // still 0.
    EXPECT_EQ(settings.GetWindowClassID(), save ? 0u : kVOKFileWindowClassID);
  }

  CZIBVOKFileFolder folder;
  CZZVOKInfoBlockDisplaySettings settings;
  ASSERT_TRUE(folder.Display(&settings)) << folder.GetErrorCount();
  EXPECT_EQ(folder.GetFullPath().GetCString(), CString(u"C:\\Chosen\\"));
  EXPECT_EQ(asked.back().kind, PickerKind::Folder);
  EXPECT_TRUE(asked.back().root.empty());

  // With a window class the block's window shows it: none exists here.
  const size_t before = asked.size();
  CZIBVOKFileFolder windowed;
  CZZVOKInfoBlockDisplaySettings withWindow;
  withWindow.SetWindowClassID(17000123);
  EXPECT_FALSE(windowed.Display(&withWindow));
  EXPECT_EQ(windowed.GetErrorCount(), 0);
  // The count is unchanged, so a failed window display does not fall back to the folder picker.
  EXPECT_EQ(asked.size(), before);
}

// Editing a file block through its dialog changes the block only when the
// dialog is confirmed; a cancel leaves the path and the configured flag.
TEST_F(FilePickersTest, ACancelledFileDialogLeavesTheBlockAsItWas) {
  CZIBVOKFileText file;
  file.SetFullPath(u"C:\\Data\\old.txt");
  // No answerer is installed yet, so the dialog takes the default cancel.
  EXPECT_FALSE(VOKDisplayForEditWithParent(file, nullptr));
  EXPECT_TRUE(file.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"C:\\Data\\old.txt"));
  EXPECT_FALSE(file.IsConfigured());

  platform::ScopedPickerAnswerer answerer([](const PickerRequest& request, std::u16string& chosen) {
    // The dialog starts from the path the block holds, which also shows that the cancel before
    // left it alone.
    EXPECT_EQ(request.current, u"C:\\Data\\old.txt");
    chosen = u"C:\\Data\\new.txt";
    return TRUE;
  });
  // The same block is edited again, so the recorded cancel is cleared first; otherwise the error
  // count printed on a failure would include it.
  file.ClearErrors();
  ASSERT_TRUE(VOKDisplayForEditWithParent(file, nullptr)) << file.GetErrorCount();
  EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"C:\\Data\\new.txt"));
  EXPECT_TRUE(file.IsConfigured());
}

}  // namespace
