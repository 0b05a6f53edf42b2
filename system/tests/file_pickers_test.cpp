// The folder and file pickers answer through the scripted answerer: a
// choice, a cancel, the network form of a local path for blocks that must
// hold one, and the default cancel when nothing answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors.h"
#include "platform/ui/pickers.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "system/classes.h"
#include "system/file_blocks.h"
#include "system/file_system.h"

namespace {

using platform::PickerKind;
using platform::PickerRequest;

class FilePickersTest : public ::testing::Test {
 protected:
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

  CVOKFileSystem more;
  CZIBVOKFile file;
  EXPECT_FALSE(more.FileBrowse(TRUE, &file, CVOKArrayString(), nullptr));
  EXPECT_TRUE(more.IsLastError(VOK_ERROR_CANCELLED, VOK_CODETYPE_FRAMEWORK));
}

TEST_F(FilePickersTest, AScriptedChoiceBecomesThePath) {
  std::vector<PickerRequest> asked;
  platform::ScopedPickerAnswerer answerer([&](const PickerRequest& request, std::u16string& chosen) {
    asked.push_back(request);
    chosen = request.kind == PickerKind::Folder ? u"C:\\Reports" : u"C:\\Reports\\june.csv";
    return TRUE;
  });
  CVOKFileSystem files;
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\Data\\");
  ASSERT_TRUE(files.FolderBrowse(&folder, nullptr, CString(u"C:\\")));
  EXPECT_EQ(folder.GetFullPath().GetCString(), CString(u"C:\\Reports\\"));
  ASSERT_EQ(asked.size(), 1u);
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
  EXPECT_EQ(asked[1].filter, u"*.csv|*.csv|*.*|*.*||");
  EXPECT_EQ(asked[1].defaultExtension, u"txt");
  EXPECT_EQ(FileBrowseFilter(CVOKArrayString()).str(), u"*.*|*.*||");
}

TEST_F(FilePickersTest, NetworkOnlyBlocksTakeTheNetworkFormAfterAYes) {
  ASSERT_TRUE(platform::SetLocalComputerName(u"HOST1"));
  CFakeApplication app;
  app.SetHasResources(TRUE);
  app.SetText(CVOKFileSystem::kTextUseNetworkPath, u"Use the network path?");
  CVOKScopedApplication scope(&app);
  std::vector<BOOL> answers = {FALSE, TRUE};  // "No" to the first question, "Yes" to the second
  std::vector<PickerKind> kinds;
  platform::ScopedPickerAnswerer answerer([&](const PickerRequest& request, std::u16string& chosen) {
    kinds.push_back(request.kind);
    if (request.kind == PickerKind::Question) {
      const BOOL yes = answers.front();
      answers.erase(answers.begin());
      return yes;
    }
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
  EXPECT_FALSE(files.FolderBrowse(&folder, nullptr, CString()));
  EXPECT_EQ(files.GetErrorCount(), 0);
  EXPECT_TRUE(folder.GetFullPath().IsEmpty());
}

}  // namespace
