// A share made on this machine and on a listed second machine, then reached
// by its UNC path through the file-system object.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "platform/security/shares.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "testsupport/test_files.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "platform/ui/shell.h"

namespace {

using platform_test::ReadAll;

// Adds a share on the given server, or on the local machine when server is null. Level 2 must
// match SHARE_INFO_2; the casts are needed only because its fields are not const. The members not
// set here stay zero, which makes it a disk share.
NET_API_STATUS Share(LPCWSTR server, const char16_t* name, const char16_t* path) {
  SHARE_INFO_2 info{};
  info.shi2_netname = const_cast<LPWSTR>(name);
  info.shi2_path = const_cast<LPWSTR>(path);
  info.shi2_max_uses = SHI_USES_UNLIMITED;
  info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
  return NetShareAdd(server, 2, reinterpret_cast<LPBYTE>(&info), nullptr);
}

TEST(SharePathsTest, FilesAreWrittenAndFoundThroughShares) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  platform::ScopedMachineRoot remote;  // FS2, listed by FS1 below
  ASSERT_EQ(mkdir((remote.Path() + "/drive_e").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((remote.Path() + "/drive_e/Archive").c_str(), 0777), 0);
  // Built after the remote root, so the calls that follow act on this one: FS1's D: drive is found
  // under its folder. The remote root is destroyed later and outlives its entry in the list.
  platform::ScopedMachineRoot local;
  ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
  ASSERT_TRUE(platform::AddKnownComputer(u"FS2", remote.Path()));
  ASSERT_EQ(mkdir((local.Path() + "/drive_d").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((local.Path() + "/drive_d/Data").c_str(), 0777), 0);
  ASSERT_EQ(Share(nullptr, u"Data$", u"D:\\Data"), NERR_Success);
  // The path is one on FS2's own drives; FS1 has no drive_e folder.
  ASSERT_EQ(Share(u"\\\\FS2", u"Archive", u"E:\\Archive"), NERR_Success);

  CVOKFileSystem files;
  CZIBVOKFile here;
  here.SetFullPath(u"\\\\FS1\\Data$\\note.txt");
  ASSERT_TRUE(files.FileWriteText(&here, CVOKString(u"local"), FALSE));
  // One letter is enough to show where the text landed; the whole word would not match if the file
  // holds two bytes per character.
  EXPECT_NE(ReadAll(local.Path() + "/drive_d/Data/note.txt").find('l'), std::string::npos);
  CZIBVOKFile there;
  // Machine and share are written in another case than they were registered in, and must still be
  // found.
  there.SetFullPath(u"\\\\fs2\\ARCHIVE\\note.txt");
  ASSERT_TRUE(files.FileWriteText(&there, CVOKString(u"remote"), FALSE));
  EXPECT_NE(ReadAll(remote.Path() + "/drive_e/Archive/note.txt").find('r'), std::string::npos);

  CZIBVOKFile nowhere;
  // FS3 was never listed. Data$ does exist on FS1, so a write that succeeded would mean the server
  // name was ignored.
  nowhere.SetFullPath(u"\\\\FS3\\Data$\\note.txt");
  EXPECT_FALSE(files.FileWriteText(&nowhere, CVOKString(u"x"), FALSE));
}

}  // namespace

// The shell's item lists of a local folder and of a folder reached through a
// share give their folder back; a missing one gives no list.
TEST(SharePathsTest, ShellItemListsOfFoldersOnDrivesAndShares) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  platform::ScopedMachineRoot local;
  ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
  ASSERT_EQ(mkdir((local.Path() + "/drive_d").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((local.Path() + "/drive_d/Data").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((local.Path() + "/drive_d/Data/Sub").c_str(), 0777), 0);
  ASSERT_EQ(Share(nullptr, u"Data$", u"D:\\Data"), NERR_Success);

  for (const char16_t* path : {u"D:\\Data\\Sub", u"\\\\FS1\\Data$\\Sub\\", u"\\\\FS1\\Data$"}) {
    SCOPED_TRACE(CString(path).ToUtf8());
    CVOKPtrCoTaskMem<ITEMIDLIST> list;
    ASSERT_TRUE(ParseShellDisplayName(CString(path), list));
    CString folder;
    ASSERT_TRUE(FolderPathFromIDList(list, folder));
    // Folder paths come back with a trailing backslash: D:\Data\Sub is expected as D:\Data\Sub\,
    // while the second path already ends in one and stays as it is.
    CString expected(path);
    PathAddTrailingBackslash(expected);
    EXPECT_EQ(folder, expected);
  }
  // Shared by all the failing cases, so each one also checks that the list is still null
  // afterwards.
  CVOKPtrCoTaskMem<ITEMIDLIST> list;
  for (const char16_t* path : {u"D:\\Data\\Missing", u"\\\\FS1\\NoShare\\Sub", u"Data\\Sub", u""}) {
    SCOPED_TRACE(CString(path).ToUtf8());
    EXPECT_FALSE(ParseShellDisplayName(CString(path), list));
    EXPECT_EQ(list.GetTyped(), nullptr);
  }
  // Starts non-empty so that the last check proves the failed call clears its output.
  CString folder(u"x");
  EXPECT_FALSE(FolderPathFromIDList(nullptr, folder));
  EXPECT_TRUE(folder.IsEmpty());
}
