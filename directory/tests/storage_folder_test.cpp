// The folder of a storage location made with its permissions: a new folder
// of a directory user belongs to the user alone and then to the server's
// trustee too; another object's new folder to the trustee alone; a folder
// that is there and open is left as it is; without the server's permission
// settings nothing is made.
#include <sys/stat.h>

#include "directory/accounts/ad_settings.h"
#include "directory/tests/directory_actions_fixture.h"
#include "platform/security/acl.h"
#include "system/shares/storage_locations.h"
#include "infoblock/block/infoblock_config.h"

namespace directory_action_tests {
namespace {

// The SIDs of the explicit entries of a folder's list, in order; none when
// it cannot be read.
std::vector<std::string> ExplicitTrustees(const CString& path) {
  std::vector<std::string> sids;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.GetString(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return sids;
  }
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) break;
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    if ((ace->Header.AceFlags & INHERITED_ACE) != 0) continue;
    CVOKSID sid;
    sid.SetFromSid(&ace->SidStart);
    sids.push_back(Utf8(sid.GetStringSid().GetCString()));
  }
  LocalFree(descriptor);
  return sids;
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class StorageFolderTest : public DirectoryActionsTest {
 protected:
  void SetUp() override {
    DirectoryActionsTest::SetUp();
    ASSERT_EQ(mkdir((m_root.Path() + "/drive_c").c_str(), 0777), 0);
    m_settings = DYNAMIC_DOWNCAST(
        CZIBVOKADServerPermissionsProcessing,
        m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing), 0, CString(), -1));
    ASSERT_NE(m_settings, nullptr);
    m_settings->GetType().SetValue(0);
    m_settings->GetGroup().SetDN(Expect("STAFF_DN"));
    CVOKSID group;
    ASSERT_TRUE(m_settings->GetGroup().ReadNamedValue(u"LDAP=objectSID", &group));
    m_groupSid = Utf8(group.GetStringSid().GetCString());
  }

  // Makes the folder with its permissions for the object.
  BOOL Make(CVOKInfoBlock& object, const CString& path, CZAVOKFileFolderOptionsLocationInitialize& action) {
    CZIBVOKFileObject destination;
    destination.SetFullPath(path);
    return action.LocationFolderCreate(&object, &destination);
  }

  CZIBVOKADServer m_server;
  CZIBVOKADServerPermissionsProcessing* m_settings = nullptr;
  std::string m_groupSid;
};

TEST_F(StorageFolderTest, ANewFolderGetsItsOwnerAndTheTrustee) {
  CVOKReadSuppressScope read(m_settings);
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADUser), 0, CString(), -1));
  ASSERT_NE(user, nullptr);
  user->SetDN(Expect("USER42_DN"));
  auto* other = DYNAMIC_DOWNCAST(CZIBVOKADContainer,
                                 m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADContainer), 0, CString(), -1));
  ASSERT_NE(other, nullptr);
  other->SetDN(Below(u"OU=Users"));

  CZAVOKFileFolderOptionsLocationInitialize forUser;
  ASSERT_TRUE(Make(*user, CString(u"C:\\Storage\\user042\\"), forUser)) << CodesText(forUser);
  EXPECT_TRUE(FolderExists(m_root.Path() + "/drive_c/Storage/user042"));
  EXPECT_EQ(ExplicitTrustees(CString(u"C:\\Storage\\user042")),
            (std::vector<std::string>{Server().Expect("USER42_SID"), m_groupSid}));

  CZAVOKFileFolderOptionsLocationInitialize forOther;
  ASSERT_TRUE(Make(*other, CString(u"C:\\Storage\\Users\\"), forOther)) << CodesText(forOther);
  EXPECT_EQ(ExplicitTrustees(CString(u"C:\\Storage\\Users")), std::vector<std::string>{m_groupSid});

  // There and open: nothing changes.
  ASSERT_EQ(mkdir((m_root.Path() + "/drive_c/Open").c_str(), 0777), 0);
  CZAVOKFileFolderOptionsLocationInitialize again;
  ASSERT_TRUE(Make(*user, CString(u"C:\\Open\\"), again)) << CodesText(again);
  EXPECT_TRUE(ExplicitTrustees(CString(u"C:\\Open")).empty());
}

TEST_F(StorageFolderTest, WithoutPermissionSettingsNothingIsMade) {
  CZIBVOKADServer bare;
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, bare.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADUser), 0, CString(), -1));
  ASSERT_NE(user, nullptr);
  user->SetDN(Expect("USER42_DN"));
  CZAVOKFileFolderOptionsLocationInitialize action;
  EXPECT_FALSE(Make(*user, CString(u"C:\\Nowhere\\"), action));
  EXPECT_TRUE(action.HasErrorCode(16000115)) << CodesText(action);
  EXPECT_FALSE(FolderExists(m_root.Path() + "/drive_c/Nowhere"));
}

}  // namespace
}  // namespace directory_action_tests
