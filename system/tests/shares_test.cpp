// Share blocks on a fresh machine: their computed paths, creating a share
// with its folders and permissions (and leaving a share that was there
// before alone), the access-list actions, and rights and group memberships
// given on a server.
#include "system/shares/share_blocks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "platform/loader/version.h"
#include "platform/security/accounts.h"
#include "platform/security/acl.h"
#include "platform/security/shares.h"
#include "platform/win32/files.h"
#include "platform/win32/memory.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "system/access/account_blocks.h"
#include "system/classes.h"

// The directory server block the share tests stand in for.
class CTestServerBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestServerBlock)

 public:
  CTestServerBlock() : CVOKInfoBlock(13900101) {
    AddDataItem(&m_displayName, CVOKString(u"DisplayName"), CVOKInfoBlock::kItemSaved);
  }
  CVOKString m_displayName;
};
IMPLEMENT_DYNCREATE(CTestServerBlock, CVOKInfoBlock)

namespace {

constexpr DWORD kFail = 16000115;

class SharesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    VOKSetServerBlockClass(RUNTIME_CLASS(CTestServerBlock));
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    ASSERT_EQ(mkdir((root_.Path() + "/drive_d").c_str(), 0777), 0);
    ASSERT_EQ(platform::AddLocalUser(nullptr, u"alice", u"secret one"), NERR_Success);
    m_server.m_displayName = CString(u"FS1");
    m_share = static_cast<CZIBVOKShare*>(m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), 0, u"Share", -1));
    ASSERT_NE(m_share, nullptr);
    m_share->GetShareName() = CString(u"Data$");
    m_share->GetDriveLetter().SetValue(1);
    m_share->GetRemarks() = CString(u"Mail store");  // the default is a resource text
  }
  void TearDown() override { VOKSetServerBlockClass(nullptr); }

  static std::string Codes(const CVOKErrors& errors) {
    std::string out;
    for (INT i = 0; i < errors.GetErrorCount(); ++i) {
      out += std::to_string(errors.GetError(i)->GetCode()) + " ";
    }
    return out;
  }
  static std::u16string Read(CVOKInfoBlock& block, const char16_t* name) {
    CVOKString value;
    if (!block.ReadNamedValue(name, &value)) return u"<failed>";
    return value.GetString();
  }
  // The explicit entries of an object's list as (SID text, mask); -1 when it
  // cannot be read.
  static int ExplicitEntries(const char16_t* path, SE_OBJECT_TYPE type, std::u16string* firstSid = nullptr) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path, type, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor) !=
        ERROR_SUCCESS) {
      return -1;
    }
    int count = 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
      void* raw = nullptr;
      if (!GetAce(dacl, i, &raw)) break;
      const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
      if ((ace->Header.AceFlags & INHERITED_ACE) != 0) continue;
      if (count++ == 0 && firstSid != nullptr) {
        CVOKSID sid;
        sid.SetFromSid(&ace->SidStart);
        *firstSid = sid.GetStringSid().GetString();
      }
    }
    LocalFree(descriptor);
    return count;
  }
  std::u16string SidOf(const char16_t* name) {
    CZIBVOKAccount account;
    account.GetAccountName() = CString(name);
    CVOKSID sid;
    EXPECT_TRUE(account.ReadNamedValue(u"objectSID", &sid));
    return sid.GetStringSid().GetString();
  }

  static NET_API_STATUS AddShare(const char16_t* name, const char16_t* path) {
    std::u16string netName(name);
    std::u16string folder(path);
    SHARE_INFO_2 info{};
    info.shi2_netname = netName.data();
    info.shi2_path = folder.data();
    info.shi2_max_uses = SHI_USES_UNLIMITED;
    info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
    return NetShareAdd(u"FS1", 2, reinterpret_cast<LPBYTE>(&info), nullptr);
  }

  platform::ScopedMachineRoot root_;
  CTestServerBlock m_server;
  CZIBVOKShare* m_share = nullptr;
};

// A registry that knows one class by the persisted name "Server".
class CServerNameRegistry : public IVOKClassRegistry {
 public:
  explicit CServerNameRegistry(const CRuntimeClass* server) : m_server(server) {}
  const CRuntimeClass* GetClass(DWORD) const override { return nullptr; }
  const CRuntimeClass* FindClass(const CString& text) const override {
    return text.Compare(u"Server") == 0 ? m_server : nullptr;
  }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }

 private:
  const CRuntimeClass* m_server;
};

// With no class installed, the server is the class the registry knows as
// "Server", the one the configuration files look for; an installed class
// comes first.
TEST_F(SharesTest, TheServerIsTheRegisteredServerClassWhenNoneIsInstalled) {
  VOKSetServerBlockClass(nullptr);
  EXPECT_FALSE(VOKIsServerBlock(&m_server));
  {
    CServerNameRegistry registry(RUNTIME_CLASS(CTestServerBlock));
    CVOKScopedClassRegistry installed(&registry);
    EXPECT_TRUE(VOKIsServerBlock(&m_server));
    EXPECT_FALSE(VOKIsServerBlock(m_share));
    VOKSetServerBlockClass(RUNTIME_CLASS(CZIBVOKShare));
    EXPECT_FALSE(VOKIsServerBlock(&m_server));
    EXPECT_TRUE(VOKIsServerBlock(m_share));
    VOKSetServerBlockClass(nullptr);
  }
  EXPECT_FALSE(VOKIsServerBlock(&m_server));
}

TEST_F(SharesTest, PathsAreComputedFromTheServerAndTheShare) {
  m_share->GetSubfolder() = CString(u"Mail");
  struct Case {
    const char16_t* name;
    const char16_t* value;
  };
  const Case cases[] = {
      {u"PathLocalRelative", u"D:\\Data\\"},
      {u"PathLocalShareWithoutSubfolders", u"\\\\FS1\\D$\\Data\\"},
      {u"ShareWithoutSubfolders", u"\\\\FS1\\Data$\\"},
      {u"FullPath", u"\\\\FS1\\Data$\\Mail\\"},
      {u"fullpath", u"\\\\FS1\\Data$\\Mail\\"},
      {u"PathLocalShare", u"\\\\FS1\\D$\\Data\\Mail\\"},
      {u"DriveLetterCharacter", u"D"},
      {u"ServerName", u"FS1"},
      {u"ShareName", u"Data$"},
      {u"DisplayName", u"Data$"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(*m_share, c.name), c.value)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
  EXPECT_EQ(m_share->GetDataItem(u"FullPath"), nullptr);  // no stored path
  m_share->GetDriveLetter().SetValue(23);
  EXPECT_EQ(Read(*m_share, u"DriveLetterCharacter"), u"Z");
  m_share->GetDriveLetter().SetValue(24);
  for (const char16_t* name : {u"DriveLetterCharacter", u"PathLocalRelative", u"PathLocalShare"}) {
    m_share->ClearErrors();
    EXPECT_EQ(Read(*m_share, name), u"<failed>");
    EXPECT_TRUE(m_share->HasErrorCode(kFail));
  }
}

TEST_F(SharesTest, NamesFromOutsideAreCheckedBeforeTheyMakeAPath) {
  struct Case {
    const char16_t* server;
    const char16_t* share;
    const char16_t* subfolder;
  };
  const Case cases[] = {
      {u"FS1\\other", u"Data", u""},  // a server name holding a separator
      {u"", u"Data", u""},
      {u"FS1", u"Da\\ta", u""},
      {u"FS1", u"..", u""},
      {u"FS1", u"", u""},
      {u"FS1", u"Data", u"..\\Other"},
      {u"FS1", u"Data", u"C:\\Other"},
      {u"FS1", u"Data", u"\\\\FS2\\x"},
  };
  for (const Case& c : cases) {
    m_server.m_displayName = CString(c.server);
    m_share->GetShareName() = CString(c.share);
    m_share->GetSubfolder() = CString(c.subfolder);
    m_share->ClearErrors();
    EXPECT_EQ(Read(*m_share, u"FullPath"), u"<failed>") << (&c - cases);
    EXPECT_TRUE(m_share->HasErrorCode(kFail));
  }
  // A share without a server above it has no path.
  CZIBVOKShare loose;
  loose.GetShareName() = CString(u"Data");
  EXPECT_EQ(Read(loose, u"FullPath"), u"<failed>");
}

TEST_F(SharesTest, CreatingAShareMakesItsFoldersAndPermissions) {
  m_share->GetShareName() = CString(u"Data");
  m_share->GetSubfolder() = CString(u"Mail");
  CZAVOKShareCreate create;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(m_share);
  pair.SetDestination(&m_server);
  ASSERT_TRUE(create.Execute(&pair)) << Codes(create);

  LPBYTE buffer = nullptr;
  ASSERT_EQ(NetShareGetInfo(u"FS1", u"Data", 2, &buffer), NERR_Success);
  EXPECT_EQ(std::u16string(reinterpret_cast<SHARE_INFO_2*>(buffer)->shi2_path), u"D:\\Data");
  NetApiBufferFree(buffer);
  // The subfolder is reached through the share by its UNC path.
  EXPECT_NE(GetFileAttributesW(u"\\\\FS1\\Data\\Mail"), INVALID_FILE_ATTRIBUTES);
  // The folder and the share grant the service's account, and only it.
  CZIBVOKAccountCurrent current;
  CVOKSID sid;
  ASSERT_TRUE(current.ReadNamedValue(u"objectSID", &sid));
  const std::u16string service = sid.GetStringSid().GetString();
  std::u16string first;
  EXPECT_EQ(ExplicitEntries(u"\\\\FS1\\Data", SE_LMSHARE, &first), 1);
  EXPECT_EQ(first, service);
  EXPECT_EQ(ExplicitEntries(u"D:\\Data", SE_FILE_OBJECT, &first), 1);
  EXPECT_EQ(first, service);
  // The subfolder inherits; it has no list of its own.
  EXPECT_EQ(ExplicitEntries(u"D:\\Data\\Mail", SE_FILE_OBJECT), 0);

  // Running again on the existing, reachable share changes nothing.
  CZAVOKShareAccessFullSet grantAlice;
  CZIBVOKAccount alice;
  alice.GetAccountName() = CString(u"alice");
  CZIBVOKSourceAndDestination alicePair;
  alicePair.SetSource(&alice);
  alicePair.SetDestination(m_share);
  ASSERT_TRUE(grantAlice.Execute(&alicePair));
  CZAVOKShareCreate again;
  ASSERT_TRUE(again.Execute(&pair));
  EXPECT_EQ(ExplicitEntries(u"\\\\FS1\\Data", SE_LMSHARE, &first), 1);
  EXPECT_EQ(first, SidOf(u"alice"));
}

TEST_F(SharesTest, AShareNameInUseForAnotherFolderIsAFailureAndLeftAlone) {
  // "Data" is taken by a share of another folder that has gone away, so the
  // existence test cannot see it and the name is in use when it is added.
  ASSERT_EQ(mkdir((root_.Path() + "/drive_d/Other").c_str(), 0777), 0);
  ASSERT_EQ(AddShare(u"Data", u"D:\\Other"), NERR_Success);
  ASSERT_EQ(rmdir((root_.Path() + "/drive_d/Other").c_str()), 0);
  m_share->GetShareName() = CString(u"Data");
  CZAVOKShareCreate create;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(m_share);
  pair.SetDestination(&m_server);
  EXPECT_FALSE(create.Execute(&pair));
  EXPECT_TRUE(create.HasErrorCode(NERR_DuplicateShare)) << Codes(create);
  // The other share keeps its folder and gets no permission list from here.
  LPBYTE buffer = nullptr;
  ASSERT_EQ(NetShareGetInfo(u"FS1", u"Data", 2, &buffer), NERR_Success);
  EXPECT_EQ(std::u16string(reinterpret_cast<SHARE_INFO_2*>(buffer)->shi2_path), u"D:\\Other");
  NetApiBufferFree(buffer);
  EXPECT_EQ(ExplicitEntries(u"\\\\FS1\\Data", SE_LMSHARE), 0);
}

TEST_F(SharesTest, AShareWithoutANameChangesNothing) {
  m_share->GetShareName() = CString();
  CZAVOKShareCreate create;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(m_share);
  pair.SetDestination(&m_server);
  EXPECT_FALSE(create.Execute(&pair));
  EXPECT_TRUE(create.HasErrorCode(kFail));
  EXPECT_EQ(GetFileAttributesW(u"D:\\Data"), INVALID_FILE_ATTRIBUTES);
  // A destination that is no server is refused.
  m_share->GetShareName() = CString(u"Data");
  CVOKInfoBlock notAServer;
  pair.SetDestination(&notAServer);
  EXPECT_FALSE(create.Execute(&pair));
}

TEST_F(SharesTest, AccessListActions) {
  ASSERT_EQ(mkdir((root_.Path() + "/drive_d/Data").c_str(), 0777), 0);
  CZIBVOKAccount alice;
  alice.GetAccountName() = CString(u"alice");
  CZIBVOKFileFolder folder;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&alice);
  pair.SetDestination(&folder);
  std::u16string first;
  // With and without the trailing "\" the same folder gets exactly one entry.
  for (const char16_t* path : {u"D:\\Data\\", u"D:\\Data"}) {
    folder.SetFullPath(path);
    CZAVOKFileObjectAccessSet set;
    ASSERT_TRUE(set.Execute(&pair));
    EXPECT_EQ(ExplicitEntries(u"D:\\Data", SE_FILE_OBJECT, &first), 1);
    EXPECT_EQ(first, SidOf(u"alice"));
  }
  // Adding for the same trustee twice keeps one merged grant.
  for (int i = 0; i < 2; ++i) {
    CZAVOKFileObjectAccessAdd add;
    ASSERT_TRUE(add.Execute(&pair));
    EXPECT_EQ(ExplicitEntries(u"D:\\Data", SE_FILE_OBJECT), 1);
  }
  // A second trustee is added to the list.
  CZIBVOKAccountCurrent current;
  pair.SetSource(&current);
  CZAVOKFileObjectAccessAdd add;
  ASSERT_TRUE(add.Execute(&pair));
  EXPECT_EQ(ExplicitEntries(u"D:\\Data", SE_FILE_OBJECT), 2);
  // A missing folder is a recorded failure, not success.
  folder.SetFullPath(u"D:\\Missing");
  CZAVOKFileObjectAccessSet missing;
  EXPECT_FALSE(missing.Execute(&pair));
  EXPECT_GT(missing.GetErrorCount(), 0);
  // An unknown trustee name fails before any list is written.
  CZIBVOKAccount unknown;
  unknown.GetAccountName() = CString(u"nobody");
  pair.SetSource(&unknown);
  folder.SetFullPath(u"D:\\Data");
  CZAVOKFileObjectAccessSet byUnknown;
  EXPECT_FALSE(byUnknown.Execute(&pair));
  EXPECT_EQ(ExplicitEntries(u"D:\\Data", SE_FILE_OBJECT), 2);

  // The file actions refuse shares, and the share actions refuse folders.
  m_share->GetShareName() = CString(u"Data");
  ASSERT_EQ(AddShare(u"Data", u"D:\\Data"), NERR_Success);
  CZAVOKFileObjectACLGet fileGet;
  EXPECT_FALSE(fileGet.Execute(m_share));
  EXPECT_TRUE(fileGet.HasErrorCode(kFail));
  CZAVOKShareACLGet shareGet;
  ASSERT_TRUE(shareGet.Execute(m_share));
  EXPECT_EQ(shareGet.GetDACL(), nullptr);  // the share has no list of its own yet
  pair.SetSource(&alice);
  pair.SetDestination(m_share);
  CZAVOKShareAccessFullAdd shareAdd;
  ASSERT_TRUE(shareAdd.Execute(&pair));
  EXPECT_EQ(ExplicitEntries(u"\\\\FS1\\Data", SE_LMSHARE, &first), 1);
  EXPECT_EQ(first, SidOf(u"alice"));
  ASSERT_TRUE(shareGet.Execute(m_share));
  EXPECT_NE(shareGet.GetDACL(), nullptr);
  CZAVOKFileObjectAccessSet wrongKind;
  EXPECT_FALSE(wrongKind.Execute(&pair));
}

TEST_F(SharesTest, RightsAndGroupMembershipsOnAServer) {
  CZIBVOKAccount alice;
  alice.GetAccountName() = CString(u"alice");
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&alice);
  pair.SetDestination(&m_server);

  CZAVOKADServerPermissionsLocalRightAdd right;
  right.GetPrivilegeName() = CString(u"SeServiceLogonRight");
  ASSERT_TRUE(right.Execute(&pair));
  CVOKSID sid;
  ASSERT_TRUE(alice.ReadNamedValue(u"objectSID", &sid));
  LSA_HANDLE policy = nullptr;
  LSA_OBJECT_ATTRIBUTES attributes{};
  ASSERT_EQ(LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES, &policy), STATUS_SUCCESS);
  PLSA_UNICODE_STRING rights = nullptr;
  ULONG count = 0;
  ASSERT_EQ(LsaEnumerateAccountRights(policy, sid.GetData(), &rights, &count), STATUS_SUCCESS);
  EXPECT_EQ(count, 1u);
  LsaFreeMemory(rights);
  LsaClose(policy);

  CZAVOKADServerPermissionsLocalRightAdd unknownRight;
  unknownRight.GetPrivilegeName() = CString(u"SeNoSuchRight");
  EXPECT_FALSE(unknownRight.Execute(&pair));
  EXPECT_GT(unknownRight.GetErrorCount(), 0);
  CZAVOKADServerPermissionsLocalRightAdd emptyRight;
  EXPECT_FALSE(emptyRight.Execute(&pair));
  EXPECT_TRUE(emptyRight.HasErrorCode(kFail));

  // Adding a member twice: the second time it is one already, success.
  for (int i = 0; i < 2; ++i) {
    CZAVOKADServerPermissionsGroupLocalMemberAdd member;
    member.GetLocalGroupName() = CString(u"Administrators");
    EXPECT_TRUE(member.Execute(&pair)) << i;
  }
  BOOL isMember = FALSE;
  EXPECT_EQ(platform::IsLocalGroupMember(nullptr, u"Administrators", sid.GetData(), isMember), NERR_Success);
  EXPECT_TRUE(isMember);
  for (const char16_t* group : {u"", u"Admin/istrators", u"NoSuchGroup"}) {
    CZAVOKADServerPermissionsGroupLocalMemberAdd member;
    member.GetLocalGroupName() = CString(group);
    EXPECT_FALSE(member.Execute(&pair));
    EXPECT_GT(member.GetErrorCount(), 0);
  }
  // A destination that is no server, and a server with a malformed name.
  CVOKInfoBlock plain;
  pair.SetDestination(&plain);
  CZAVOKADServerPermissionsGroupLocalMemberAdd noServer;
  noServer.GetLocalGroupName() = CString(u"Administrators");
  EXPECT_FALSE(noServer.Execute(&pair));
  m_server.m_displayName = CString(u"FS1\\x");
  pair.SetDestination(&m_server);
  EXPECT_FALSE(noServer.Execute(&pair));
}

TEST_F(SharesTest, TheCurrentNetworkDomainIsReadWhenItsNameIsRead) {
  CZIBVOKNetworkDomainCurrent domain;
  CVOKObject* value = nullptr;
  ASSERT_TRUE(VOKGetDataItemObject(domain, u"DisplayName", value));
  EXPECT_EQ(Read(domain, u"DisplayName"), u"FS1");
  domain.GetDisplayNameValue() = CString(u"KEPT");
  EXPECT_EQ(Read(domain, u"DisplayName"), u"KEPT");
}

}  // namespace
