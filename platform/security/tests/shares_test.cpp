// Shares: a shared folder reached by its UNC path, add, get and delete with
// their codes, share lists going with their share, shares of another machine
// root, and two processes adding shares keeping both.
#include "platform/security/shares.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/security/acl.h"
#include "platform/security/machine_accounts_internal.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "testsupport/child_process.h"
#include "testsupport/test_files.h"

namespace {

// Runs each test on a fresh machine root whose computer is named FS1 and whose drive D: holds one
// folder, Data. root_ is constructed before SetUp, so the name and the folders land in that root.
class SharesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    ASSERT_EQ(mkdir((root_.Path() + "/drive_d").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((root_.Path() + "/drive_d/Data").c_str(), 0777), 0);
  }
  // Adds a disk share at level 2. The casts are there because the structure's string fields are
  // not const. When given, parameter receives the number of the field that was refused; password
  // exists so that a test can provoke such a refusal.
  static NET_API_STATUS Add(LPCWSTR server, const char16_t* name, const char16_t* path, DWORD* parameter = nullptr,
                            const char16_t* password = nullptr) {
    SHARE_INFO_2 info{};
    info.shi2_netname = const_cast<LPWSTR>(name);
    info.shi2_type = STYPE_DISKTREE;
    info.shi2_remark = const_cast<LPWSTR>(u"Mail data");
    info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
    info.shi2_max_uses = SHI_USES_UNLIMITED;
    info.shi2_path = const_cast<LPWSTR>(path);
    info.shi2_passwd = const_cast<LPWSTR>(password);
    return NetShareAdd(server, 2, reinterpret_cast<LPBYTE>(&info), parameter);
  }

  platform::ScopedMachineRoot root_;
};

TEST_F(SharesTest, ASharedFolderIsReachedByItsUncPath) {
  ASSERT_EQ(Add(u"\\\\FS1", u"Data$", u"D:\\Data"), NERR_Success);
  // Through the file layer, by UNC path, with the share name in another case.
  const HANDLE file = CreateFileW(u"\\\\fs1\\DATA$\\note.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "hello", 5, &written, nullptr));
  // Closed before the file is read through its Linux path, so the content is complete by then.
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_EQ(platform_test::ReadAll(root_.Path() + "/drive_d/Data/note.txt"), "hello");
  // The drive's administrative share and the local names reach the same file.
  for (const char16_t* path :
       {u"\\\\FS1\\D$\\Data\\note.txt", u"\\\\.\\Data$\\note.txt", u"\\\\localhost\\data$\\NOTE.TXT"}) {
    std::string linux;
    // NOTE.TXT maps to note.txt because the lookup ignores case and answers with the name on disk.
    // The file written above must exist for that.
    ASSERT_TRUE(platform::MapPath(path, linux)) << GetLastError();
    EXPECT_EQ(linux, root_.Path() + "/drive_d/Data/note.txt");
  }
  std::string linux;
  // The two errors tell an unknown share on a known computer from an unknown computer.
  EXPECT_FALSE(platform::MapPath(u"\\\\FS1\\Nothing\\x", linux));
  EXPECT_EQ(GetLastError(), ERROR_BAD_NET_NAME);
  EXPECT_FALSE(platform::MapPath(u"\\\\FS9\\Data$\\x", linux));
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
  EXPECT_FALSE(platform::MapPath(u"\\\\FS1\\E$\\x", linux));  // no drive E
  // ".." never leaves the share's folder.
  ASSERT_TRUE(platform::MapPath(u"\\\\FS1\\Data$\\..\\..\\x", linux));
  // Both ".." are dropped at the share's folder: Data$\..\..\x gives drive_d/Data/x, not a path
  // above it.
  EXPECT_EQ(linux, root_.Path() + "/drive_d/Data/x");
}

// Walks through the refusals first, then reads and deletes the one share that was added. "Other"
// is never created, so each refusal of it stands for its own reason.
TEST_F(SharesTest, AddGetAndDeleteWithTheirCodes) {
  ASSERT_EQ(Add(nullptr, u"Data", u"D:\\Data"), NERR_Success);
  // Share names are compared without case, and D$ is taken by the drive's administrative share
  // although nobody added it.
  EXPECT_EQ(Add(nullptr, u"DATA", u"D:\\Data"), NERR_DuplicateShare);
  EXPECT_EQ(Add(nullptr, u"D$", u"D:\\Data"), NERR_DuplicateShare);
  EXPECT_EQ(Add(nullptr, u"Other", u"D:\\Missing"), NERR_UnknownDevDir);
  EXPECT_EQ(Add(u"\\\\NOSUCH", u"Other", u"D:\\Data"), ERROR_BAD_NETPATH);
  DWORD parameter = 0;
  EXPECT_EQ(Add(nullptr, u"Other", u"D:\\Data", &parameter, u"secret"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(parameter, SHARE_PASSWD_PARMNUM);
  // The literal pins the numeric value as well as the constant's name.
  EXPECT_EQ(parameter, 9u);
  // Reset so that the number left by the previous refusal cannot satisfy the next check.
  parameter = 0;
  EXPECT_EQ(Add(nullptr, u"Other", u"Data", &parameter), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(parameter, SHARE_PATH_PARMNUM);
  EXPECT_EQ(parameter, 8u);
  // The last name has 83 characters, past the limit of eighty; the others are empty, a dot name,
  // or hold a character that is not allowed.
  for (const char16_t* name :
       {u"", u"a\\b", u"..", u"x:y", u"q?", u"tab\tname",
        u"a-very-long-share-name-that-goes-on-and-on-past-the-eighty-character-limit-of-names"}) {
    parameter = 0;
    EXPECT_EQ(Add(nullptr, name, u"D:\\Data", &parameter), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(parameter, SHARE_NETNAME_PARMNUM);
  }
  LPBYTE buffer = nullptr;
  // The server may be given without its backslashes, and a lookup by "data" returns the name as it
  // was added, "Data". The strings are read before the buffer is freed.
  ASSERT_EQ(NetShareGetInfo(u"FS1", u"data", 2, &buffer), NERR_Success);
  const auto* info = reinterpret_cast<const SHARE_INFO_2*>(buffer);
  EXPECT_EQ(std::u16string(info->shi2_netname), u"Data");
  EXPECT_EQ(std::u16string(info->shi2_path), u"D:\\Data");
  EXPECT_EQ(std::u16string(info->shi2_remark), u"Mail data");
  EXPECT_EQ(info->shi2_permissions, ACCESS_READ | ACCESS_WRITE);
  NetApiBufferFree(buffer);
  // Drive D: answers for d$ without an Add, marked as special.
  ASSERT_EQ(NetShareGetInfo(nullptr, u"d$", 1, &buffer), NERR_Success);
  EXPECT_EQ(reinterpret_cast<const SHARE_INFO_1*>(buffer)->shi1_type, STYPE_DISKTREE | STYPE_SPECIAL);
  NetApiBufferFree(buffer);

  EXPECT_EQ(NetShareDel(nullptr, u"DATA", 0), NERR_Success);
  EXPECT_EQ(NetShareDel(nullptr, u"Data", 0), NERR_NetNameNotFound);
  EXPECT_EQ(NetShareGetInfo(nullptr, u"Data", 2, &buffer), NERR_NetNameNotFound);

  DWORD size = 0;
  char16_t remote[64];
  // The drive is local, so the answer is "not connected" even though size is 0; the buffer size
  // does not come into it. "D" without its colon is not a device name at all.
  EXPECT_EQ(WNetGetConnectionW(u"D:", remote, &size), ERROR_NOT_CONNECTED);
  EXPECT_EQ(WNetGetConnectionW(u"D", remote, &size), ERROR_BAD_DEVICE);
  BYTE universal[1024];
  size = sizeof(universal);
  EXPECT_EQ(WNetGetUniversalNameW(u"D:\\Data", UNIVERSAL_NAME_INFO_LEVEL, universal, &size), ERROR_NOT_CONNECTED);
}

// A share's list is stored apart from the list of the folder it points to, and its lifetime is
// that of the share.
TEST_F(SharesTest, ShareListsAreTheSharesOwnAndGoWithIt) {
  ASSERT_EQ(Add(nullptr, u"Data", u"D:\\Data"), NERR_Success);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(u"\\\\FS1\\Data", SE_LMSHARE, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  EXPECT_EQ(dacl, nullptr);  // a new share has no list
  LocalFree(descriptor);

  // entry will point into this SID, so it has to outlive the SetEntriesInAclW call.
  platform::SidBytes sid = platform::MakeSid(5, {18});
  EXPLICIT_ACCESS_W entry{};
  entry.grfAccessPermissions = GENERIC_ALL;
  entry.grfAccessMode = GRANT_ACCESS;
  entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
  PACL list = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &list), ERROR_SUCCESS);
  // Written as "\\FS1\data\" and read back as "\\FS1\Data": case and the trailing backslash do not
  // matter.
  ASSERT_EQ(
      SetNamedSecurityInfoW(u"\\\\FS1\\data\\", SE_LMSHARE, DACL_SECURITY_INFORMATION, nullptr, nullptr, list, nullptr),
      ERROR_SUCCESS);
  LocalFree(list);
  ASSERT_EQ(GetNamedSecurityInfoW(u"\\\\FS1\\Data", SE_LMSHARE, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 1);
  LocalFree(descriptor);
  // The folder's own list is untouched by the share's.
  ASSERT_EQ(GetNamedSecurityInfoW(u"D:\\Data", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  // The share's grant would show up here as an explicit entry, so it is enough that each entry is
  // marked inherited.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    LPVOID ace = nullptr;
    GetAce(dacl, i, &ace);
    EXPECT_NE(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE, 0);
  }
  LocalFree(descriptor);

  ASSERT_EQ(NetShareDel(nullptr, u"Data", 0), NERR_Success);
  EXPECT_EQ(GetNamedSecurityInfoW(u"\\\\FS1\\Data", SE_LMSHARE, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            NERR_NetNameNotFound);
  // The name is used again on purpose: a list left behind by the deleted share would reappear on
  // the new one.
  ASSERT_EQ(Add(nullptr, u"Data", u"D:\\Data"), NERR_Success);
  ASSERT_EQ(GetNamedSecurityInfoW(u"\\\\FS1\\Data", SE_LMSHARE, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
            ERROR_SUCCESS);
  EXPECT_EQ(dacl, nullptr);  // the old share's list went with it
  LocalFree(descriptor);
}

// While other is alive it is the current machine root, and calls without a server act on it; after
// the block the fixture's root is current again. Passing FS1 as the server reaches the first root
// from inside the block.
TEST_F(SharesTest, SharesOfAnotherMachineRoot) {
  const std::string first = root_.Path();
  std::string second;
  {
    platform::ScopedMachineRoot other;
    second = other.Path();
    ASSERT_EQ(mkdir((second + "/drive_e").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((second + "/drive_e/Store").c_str(), 0777), 0);
    ASSERT_EQ(Add(nullptr, u"Store", u"E:\\Store"), NERR_Success);
    // Registers where FS1 keeps its root; the calls below that name FS1 rely on it.
    ASSERT_TRUE(platform::AddKnownComputer(u"FS1", first));
    std::string linux;
    // From FS2 (the current machine), FS1's share is not there yet.
    EXPECT_FALSE(platform::MapPath(u"\\\\FS1\\Data$\\x", linux));
    ASSERT_EQ(Add(u"\\\\FS1", u"Data$", u"D:\\Data"), NERR_Success);
    ASSERT_TRUE(platform::MapPath(u"\\\\FS1\\data$\\x", linux));
    EXPECT_EQ(linux, first + "/drive_d/Data/x");
    // The folder of a share lies on its own machine: no E: on FS1.
    EXPECT_EQ(Add(u"FS1", u"Store", u"E:\\Store"), NERR_UnknownDevDir);
  }
  LPBYTE buffer = nullptr;
  EXPECT_EQ(NetShareGetInfo(nullptr, u"Data$", 2, &buffer), NERR_Success);  // made from FS2, kept on FS1
  NetApiBufferFree(buffer);
}

// Both children write to the same store, so an add that overwrote the other process's change would
// lose a share.
TEST_F(SharesTest, TwoProcessesAddingSharesKeepBoth) {
  constexpr int kShares = 25;
  // The returned function keeps just the prefix pointer, which is valid in the child since it
  // leads to a string literal. The names run from prefix0 to prefix24, and the first failed add
  // ends the run with false.
  auto adder = [](const char16_t* prefix) {
    return [prefix]() {
      for (int i = 0; i < kShares; ++i) {
        std::u16string name = prefix;
        for (char ch : std::to_string(i)) name.push_back(static_cast<char16_t>(ch));
        if (Add(nullptr, name.c_str(), u"D:\\Data") != NERR_Success) return false;
      }
      return true;
    };
  };
  const pid_t first = platform_test::StartChild(adder(u"A"));
  // Started before the first child is waited for, so that the two can overlap.
  const pid_t second = platform_test::StartChild(adder(u"B"));
  ASSERT_TRUE(platform_test::WaitChild(first));
  ASSERT_TRUE(platform_test::WaitChild(second));
  for (const char16_t* name : {u"A0", u"A24", u"B0", u"B24"}) {
    LPBYTE buffer = nullptr;
    EXPECT_EQ(NetShareGetInfo(nullptr, name, 1, &buffer), NERR_Success);
    NetApiBufferFree(buffer);
  }
  DWORD error = 0;
  platform::MachineDb* db = platform::MachineDb::Local(error);
  ASSERT_NE(db, nullptr);
  platform::DbStatement count(*db, "SELECT COUNT(*) FROM sec_shares");
  ASSERT_TRUE(count.Step());
  // The four lookups check only the ends of each series; the count of 2 * 25 = 50 catches a loss
  // in between. It also shows that D$, which exists without an Add, has no row.
  EXPECT_EQ(count.Int(0), 2 * kShares);
}

}  // namespace
