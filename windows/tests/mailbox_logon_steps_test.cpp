// The mailbox logon guide steps driven in a guide against the private
// directory server and the organisation's Maildirs: the page shows the
// user, Next logs the user's mailbox on (and opens the public folders for
// the public-folder step), going back and on again keeps the open session,
// another user's session is logged off and replaced, and a user without a
// mailbox keeps the guide on the step with the logon's message.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "mapi/objects/mapi_session_block.h"
#include "system/access/account_blocks.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/win32/folders.h"
#include "platform/winreg/winreg.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/maildir_fixture.h"
#include "windows/engine/assignment_guide.h"
#include "windows/mail/mailbox_logon_steps.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {

// A page after the logon step, so that the guide can go on and come back.
class CTestLogonFollowingStep : public CVOKWindowStep {
  DECLARE_DYNCREATE(CTestLogonFollowingStep)

 public:
  CTestLogonFollowingStep() : CVOKWindowStep(0, nullptr, 18385, 0) {}
};

IMPLEMENT_DYNCREATE(CTestLogonFollowingStep, CVOKWindowStep)

namespace {

TEST(MailboxLogonStepsMade, EachStepCarriesItsNumbersTemplateAndEditedClass) {
  CZWGVOKMailboxLogonPublicFolders folders;
  EXPECT_EQ(folders.GetClassID(), 17000260u);
  EXPECT_EQ(folders.GetTemplateID(), 18495u);
  EXPECT_EQ(folders.GetTitleTextID(), 15001396u);
  EXPECT_EQ(folders.GetInfoBlockClass(), RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_TRUE(folders.GetFlag());
  EXPECT_TRUE(folders.IsKindOf(RUNTIME_CLASS(CZWGVOKMailboxLogon)));
  EXPECT_NE(folders.GetItem(CZWGVOKMailboxLogon::kDisplayNameEdit), nullptr);
  EXPECT_NE(folders.GetItem(CZWGVOKMailboxLogon::kUserButton), nullptr);
}

class MailboxLogonStepsTest : public WindowsDirectoryTest {
 protected:
  void SetUp() override {
    WindowsDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    // The two users' mailboxes; the public folders' store is made when it
    // is first opened.
    ASSERT_TRUE(platform_test::MakeMaildirFixture(m_root.Path(), {"--messages", "0", "--only", "user042", "user050"}));
    // The system folder, where the mail library's service file lives.
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
    ASSERT_TRUE(platform_test::MakeSystemFolder());
    platform::RegisterMapiModule();
    m_mapi = true;
    ASSERT_TRUE(platform_test::NameMailClientLibrary());
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr)) << ErrorsOf(init);
    ASSERT_TRUE(shipped_texts::Load(m_app));
    // The blocks are made once their classes are registered: the session's
    // parts carry the registered actions that open them.
    m_userHolder = std::make_unique<CZIBVOKADUser>();
    m_sessionHolder = std::make_unique<CZIBVOKMapiSession>();
    User().AddSubBlock(&Original(), 1, CString(u"MailSession"));
  }
  void TearDown() override {
    platform::ClearMapiFaults();
    // The session below the user may have been replaced by one the user
    // owns; both go before the mail library ends.
    if (m_userHolder != nullptr) {
      if (User().IsSubBlock(&Original())) User().RemoveSubBlock(&Original());
      User().RemoveAllSubBlocks();
    }
    m_sessionHolder.reset();
    m_userHolder.reset();
    WindowsDirectoryTest::TearDown();
    if (m_mapi) {
      EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every interface released";
      platform::UnregisterMapiModule();
    }
  }

  static CString Expect(const char* key) {
    return CString::FromUtf8(testing_directory::SharedDirectoryServer().Expect(key));
  }

  // Names the user of the DN, as the user window leaves the block after a
  // choice.
  void Choose(const char* dnKey, const char16_t* displayName) {
    User().SetDN(Expect(dnKey));
    User().GetDisplayNameItem() = CString(displayName);
  }

  // The session below the user.
  static CZIBVOKMapiSession* SessionOf(CZIBVOKADUser& user) {
    return DYNAMIC_DOWNCAST(CZIBVOKMapiSession,
                            user.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiSession), FALSE, TRUE));
  }
  CZIBVOKMapiSession* Session() { return SessionOf(User()); }

  // The user's objectGUID as the profile keeps it.
  static CString GuidText(CZIBVOKADUser& user) {
    CVOKGUID guid;
    EXPECT_TRUE(user.ReadNamedValue(CString(u"LDAP=objectGUID"), &guid)) << Codes(user);
    CVOKString text;
    guid.GetText(text);
    return text.GetCString();
  }

  // The user the guide edits, and the session first put below the user.
  CZIBVOKADUser& User() { return *m_userHolder; }
  CZIBVOKMapiSession& Original() { return *m_sessionHolder; }

  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  std::unique_ptr<CZIBVOKADUser> m_userHolder;
  std::unique_ptr<CZIBVOKMapiSession> m_sessionHolder;

  bool m_mapi = false;
};

// A guide of the logon step of the class and a page after it.
class LogonGuide : public CVOKWindowGuide {
 public:
  explicit LogonGuide(const CRuntimeClass* stepClass) {
    // The guide shows the block it is given.
    SetInfoBlockClass(RUNTIME_CLASS(CVOKInfoBlock));
    m_step = DYNAMIC_DOWNCAST(CZWGVOKMailboxLogon, AddStep(CString(u"StepLogon"), stepClass, CVOKLookup(), -1));
    AddStep(CString(u"StepAfter"), RUNTIME_CLASS(CTestLogonFollowingStep), CVOKLookup(), -1);
  }
  CZWGVOKMailboxLogon* m_step = nullptr;
};

HWND Next(HWND frame) { return GetDlgItem(frame, CVOKWindowGuide::kNext); }
HWND Back(HWND frame) { return GetDlgItem(frame, CVOKWindowGuide::kBack); }

TEST_F(MailboxLogonStepsTest, NextLogsTheUsersMailboxOnAndBackAndNextKeepsTheSession) {
  Choose("USER42_DN", u"Liam Example");
  LogonGuide guide(RUNTIME_CLASS(CZWGVOKMailboxLogon));
  ASSERT_NE(guide.m_step, nullptr);
  CZIBVOKMapiSession* first = nullptr;
  platform::automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   HWND name = platform::automation::FindControl(frame, CZWGVOKMailboxLogon::kDisplayNameEdit);
                   ASSERT_NE(name, nullptr);
                   EXPECT_EQ(platform::automation::TextOf(name), u"Liam Example");
                   EXPECT_TRUE(IsWindowEnabled(Next(frame)));
                   // No name: the guide cannot go on.
                   EXPECT_TRUE(platform::automation::SetText(name, u""));
                   EXPECT_FALSE(IsWindowEnabled(Next(frame)));
                   EXPECT_TRUE(platform::automation::SetText(name, u"Liam Example"));
                   EXPECT_TRUE(IsWindowEnabled(Next(frame)));
                   EXPECT_TRUE(platform::automation::Click(Next(frame)));
                   EXPECT_EQ(platform::automation::FindControl(frame, CZWGVOKMailboxLogon::kDisplayNameEdit), nullptr)
                       << "the guide went on";
                   first = Session();
                   ASSERT_NE(first, nullptr);
                   EXPECT_TRUE(first->IsLoggedOn());
                   EXPECT_EQ(first, &Original()) << "the session below the user was logged on in place";
                   // Back shows the user as entered; on again, no second logon.
                   EXPECT_TRUE(platform::automation::Click(Back(frame)));
                   // The page left is gone: its step has no dialog, and asks
                   // none for its help file.
                   CVOKWindowStep* after = guide.GetStepAt(1);
                   ASSERT_NE(after, nullptr);
                   EXPECT_EQ(after->GetCurrentDialog(), nullptr);
                   EXPECT_NE(guide.m_step->GetCurrentDialog(), nullptr);
                   name = platform::automation::FindControl(frame, CZWGVOKMailboxLogon::kDisplayNameEdit);
                   ASSERT_NE(name, nullptr);
                   EXPECT_EQ(platform::automation::TextOf(name), u"Liam Example");
                   platform::SetMapiFault("MAPILogonEx", 1, MAPI_E_CALL_FAILED);
                   EXPECT_TRUE(platform::automation::Click(Next(frame)));
                   EXPECT_EQ(platform::automation::FindControl(frame, CZWGVOKMailboxLogon::kDisplayNameEdit), nullptr);
                   platform::ClearMapiFaults();
                   EXPECT_EQ(Session(), first);
                   EXPECT_TRUE(platform::automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
                 }));
  EXPECT_TRUE(guide.ShowWindowDialog(&User(), nullptr)) << ErrorsOf(guide) << ErrorsOf(*guide.m_step);
  EXPECT_EQ(ready.Runs(), 1);
  ASSERT_EQ(Session(), &Original());
  EXPECT_TRUE(Original().IsLoggedOn());
  EXPECT_EQ(Original().GetProfile().GetProfileData().GetCString().ToUtf8(), GuidText(User()).ToUtf8());
  EXPECT_EQ(platform_test::ProfileCount(), 0u) << "the temporary profile is gone";
  // The user's mailbox is the session's.
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                                 VOKFindByLookup(&Original(), CVOKLookup(CString(u"MailStores.DefaultStore")), TRUE));
  ASSERT_NE(store, nullptr) << Codes(Original());
  CVOKString storeName;
  ASSERT_TRUE(store->ReadNamedValue(CString(u"MAPI=3001001F"), &storeName)) << ErrorsOf(*store);
  EXPECT_EQ(storeName.GetCString().ToUtf8(), "Mailbox - Liam Example");

  // Another user whose block holds that open session: it is logged off and
  // replaced by a new session of the other user's mailbox, under its name.
  const std::string firstGuid = GuidText(User()).ToUtf8();
  CZIBVOKADUser other;
  other.SetDN(Expect("USER50_DN"));
  other.GetDisplayNameItem() = CString(u"Second User");
  User().RemoveSubBlock(&Original());
  other.AddSubBlock(&Original(), 1, CString(u"MailSession"));
  CZWGVOKMailboxLogon step;
  ASSERT_TRUE(step.WriteListedConfigs(&other, nullptr)) << Codes(step);
  EXPECT_FALSE(Original().IsLoggedOn()) << "the old session is logged off";
  EXPECT_FALSE(other.IsSubBlock(&Original()));
  CZIBVOKMapiSession* replaced = SessionOf(other);
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, &Original());
  EXPECT_TRUE(replaced->IsLoggedOn());
  EXPECT_EQ(replaced->GetName().GetCString().ToUtf8(), "MailSession");
  EXPECT_EQ(replaced->GetProfile().GetProfileData().GetCString().ToUtf8(), GuidText(other).ToUtf8());
  EXPECT_NE(GuidText(other).ToUtf8(), firstGuid);
  EXPECT_EQ(VOKFindByLookup(&other, CVOKLookup(CString(u"MailSession")), TRUE), replaced);
  replaced->ClearInterface();
  other.RemoveAllSubBlocks();
}

// Puts the text into the directory object's attribute.
HRESULT PutText(IADs* object, const char16_t* attribute, const char16_t* text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  const HRESULT result = object->Put(attribute, value);
  VariantClear(&value);
  return result;
}

TEST_F(MailboxLogonStepsTest, AnEmptyUserBlockShowsTheAccountTheServiceRunsAs) {
  // While the directory does not know the account, the block gets no
  // identity and the step opens all the same.
  {
    CZIBVOKADUser nobody;
    CZWGVOKMailboxLogon step;
    step.SetShownBlock(&nobody);
    EXPECT_TRUE(step.ReadListedConfigs(&nobody, nullptr)) << Codes(step);
    EXPECT_TRUE(nobody.GetObjectGUID().IsEmpty());
    EXPECT_TRUE(nobody.GetDN().IsEmpty());
  }

  // The account the service runs as, a user of the directory.
  CZIBVOKAccountCurrent account;
  CVOKSID sid;
  ASSERT_TRUE(account.ReadNamedValue(CString(u"objectSID"), &sid)) << Codes(account);
  ASSERT_GT(sid.GetSize(), 0);
  const std::u16string users = std::u16string(u"LDAP://OU=Users,") + Expect("BASE").GetString();
  IADsContainer* container = nullptr;
  ASSERT_EQ(ADsGetObject(users.c_str(), IID_IADsContainer, reinterpret_cast<void**>(&container)), S_OK);
  IDispatch* made = nullptr;
  ASSERT_EQ(container->Create(u"user", u"CN=Steward Service", &made), S_OK);
  auto* service = static_cast<IADs*>(made);
  struct Removal {
    IADsContainer* container;
    IADs* service;
    ~Removal() {
      service->Release();
      container->Delete(u"user", u"CN=Steward Service");
      container->Release();
    }
  } removal{container, service};
  ASSERT_EQ(PutText(service, u"sAMAccountName", u"stewardsvc"), S_OK);
  ASSERT_EQ(PutText(service, u"displayName", u"Steward Service"), S_OK);
  VARIANT bytes;
  VariantInit(&bytes);
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(sid.GetSize()));
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bytes.parray, &data), S_OK);
  std::memcpy(data, sid.GetData(), static_cast<size_t>(sid.GetSize()));
  SafeArrayUnaccessData(bytes.parray);
  ASSERT_EQ(service->Put(u"objectSid", bytes), S_OK);
  VariantClear(&bytes);
  ASSERT_EQ(service->SetInfo(), S_OK);

  // A block that names no user shows that account's user, and the guide can
  // go on at once.
  LogonGuide guide(RUNTIME_CLASS(CZWGVOKMailboxLogon));
  platform::automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   HWND name = platform::automation::FindControl(frame, CZWGVOKMailboxLogon::kDisplayNameEdit);
                   ASSERT_NE(name, nullptr);
                   EXPECT_EQ(platform::automation::TextOf(name), u"Steward Service");
                   EXPECT_TRUE(IsWindowEnabled(Next(frame)));
                   EXPECT_TRUE(platform::automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
                 }));
  EXPECT_FALSE(guide.ShowWindowDialog(&User(), nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_FALSE(User().GetObjectGUID().IsEmpty());
  CVOKString guid;
  User().GetObjectGUID().GetText(guid);
  CZIBVOKADUser byName;
  byName.SetDN(CString(u"CN=Steward Service,OU=Users,") + Expect("BASE"));
  EXPECT_EQ(guid.GetCString().ToUtf8(), GuidText(byName).ToUtf8());
  EXPECT_FALSE(Original().IsLoggedOn()) << "Cancel logs nothing on";
}

TEST_F(MailboxLogonStepsTest, AUserWithoutAMailboxKeepsTheGuideOnTheStep) {
  // A group in the user block: no mailbox to log on to.
  Choose("STAFF_DN", u"All Staff");
  LogonGuide guide(RUNTIME_CLASS(CZWGVOKMailboxLogonPublicFolders));
  ASSERT_NE(guide.m_step, nullptr);
  platform::automation::ReadyScript ready;
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   EXPECT_TRUE(platform::automation::Click(Next(frame)));
                   EXPECT_NE(platform::automation::FindControl(frame, CZWGVOKMailboxLogon::kDisplayNameEdit), nullptr)
                       << "the guide stays on the step";
                   EXPECT_GT(guide.m_step->GetErrorCount(), 0) << "the logon's errors are on the step";
                   EXPECT_TRUE(platform::automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
                 }));
  EXPECT_FALSE(guide.ShowWindowDialog(&User(), nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  // Nothing is left behind.
  EXPECT_FALSE(Original().IsLoggedOn());
  EXPECT_EQ(platform_test::ProfileCount(), 0u);
}

TEST_F(MailboxLogonStepsTest, ThePublicFolderStepShowsItsTextByTheFlagAndOpensThePublicFolders) {
  Choose("USER42_DN", u"Liam Example");
  for (const bool flag : {true, false}) {
    SCOPED_TRACE(flag ? "flag set" : "flag cleared");
    LogonGuide guide(RUNTIME_CLASS(CZWGVOKMailboxLogonPublicFolders));
    auto* step = DYNAMIC_DOWNCAST(CZWGVOKMailboxLogonPublicFolders, guide.m_step);
    ASSERT_NE(step, nullptr);
    step->SetFlag(flag ? TRUE : FALSE);
    platform::automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                     HWND text = platform::automation::FindControl(frame, CZWGVOKMailboxLogon::kPageText);
                     ASSERT_NE(text, nullptr);
                     EXPECT_EQ(platform::automation::TextOf(text),
                               flag ? u"Choose the mailbox to log on with. The public folders are analysed with the "
                                      u"rights of this mailbox's user."
                                    : u"Choose the mailbox to log on with. The assignment processes the public folders "
                                      u"with the rights of this mailbox's user.");
                     EXPECT_TRUE(platform::automation::Click(Next(frame)));
                     EXPECT_TRUE(platform::automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
                   }));
    EXPECT_TRUE(guide.ShowWindowDialog(&User(), nullptr)) << Codes(*step);
    EXPECT_EQ(ready.Runs(), 1);
    EXPECT_TRUE(Original().IsLoggedOn());
    auto* folders =
        DYNAMIC_DOWNCAST(CZIBVOKMapiStorePublicFolders,
                         Original().FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiStorePublicFolders), FALSE, TRUE));
    ASSERT_NE(folders, nullptr);
    EXPECT_TRUE(folders->IsOpen());
  }
}

TEST_F(MailboxLogonStepsTest, ThePublicFolderStepFailsWhenThePublicFoldersCannotBeOpened) {
  Choose("USER42_DN", u"Liam Example");
  CZWGVOKMailboxLogonPublicFolders step;
  platform::SetMapiFault("IMAPISession::OpenMsgStore", 1, MAPI_E_NETWORK_ERROR);
  EXPECT_FALSE(step.WriteListedConfigs(&User(), nullptr));
  platform::ClearMapiFaults();
  EXPECT_GT(step.GetErrorCount(), 0);
  EXPECT_TRUE(Original().IsLoggedOn()) << "the mailbox logon itself succeeded";
  EXPECT_FALSE(Original().GetPublicFoldersStore().IsOpen());
  CZWGVOKMailboxLogonPublicFolders again;
  // A null block, a block without a session, a block that is no user.
  EXPECT_FALSE(again.WriteListedConfigs(nullptr, nullptr));
  EXPECT_TRUE(again.HasErrorCode(16000115));
  CZIBVOKADUser alone;
  CZWGVOKMailboxLogon plain;
  EXPECT_FALSE(plain.WriteListedConfigs(&alone, nullptr));
  EXPECT_TRUE(plain.HasErrorCode(16000115));
  CVOKInfoBlock other;
  CZWGVOKMailboxLogon notUser;
  EXPECT_FALSE(notUser.ReadListedConfigs(&other, nullptr));
  EXPECT_TRUE(notUser.HasErrorCode(16000115));
}

class MailboxLogonStepsRegistryTest : public WindowsTest {};

TEST_F(MailboxLogonStepsRegistryTest, TheRegistryMakesBothStepsAndTheLogonStepEditsADirectoryUser) {
  CVOKPtrRuntimeClass made;
  ASSERT_EQ(made.SetFromClassID(CZIGVOKAssignment::kPublicFolderLogonStepClassID),
            RUNTIME_CLASS(CZWGVOKMailboxLogonPublicFolders));
  ASSERT_EQ(made.SetFromClassID(CZWGVOKMailboxLogon::kClassID), RUNTIME_CLASS(CZWGVOKMailboxLogon));
  // The factory's step edits the class registered as "ADUser".
  std::unique_ptr<CObject> step(RUNTIME_CLASS(CZWGVOKMailboxLogon)->CreateObject());
  auto* logon = DYNAMIC_DOWNCAST(CZWGVOKMailboxLogon, step.get());
  ASSERT_NE(logon, nullptr);
  EXPECT_EQ(logon->GetInfoBlockClass(), RUNTIME_CLASS(CZIBVOKADUser));
}

}  // namespace
}  // namespace windows_tests
