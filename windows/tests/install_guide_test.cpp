// The service installation guide: the pages it builds for the kind of
// service and its registration, the pages shown for the choices made, and
// the checks its pages make when they are left.
#include <filesystem>
#include <string>
#include <vector>

#include "infoblock/errors/error_record.h"
#include "platform/adsi/adsi.h"
#include "service/app.h"
#include "testsupport/directory_server.h"
#include "platform/security/accounts.h"
#include "platform/winreg/machine_db.h"
#include "service/communications/service_master.h"
#include "service/install/install_settings.h"
#include "system/access/account_blocks.h"
#include "system/access/account_current_actions.h"
#include "system/files/pst_files.h"
#include "system/shares/share_blocks.h"
#include "windows/engine/assignment_guide.h"
#include "infoblock/block/block_display.h"
#include "windows/service/install_guide.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"
#include "infoblock/block/subblock_lists.h"

namespace windows_tests {
namespace {

// The service's registration with its master, as the service kinds that
// have one hold it.
CZIBVOKServiceMasterRegistration* RegistrationOf(CZIBVOKService& service) {
  // An existing registration is looked for first, so repeated calls for one service return the
  // same block and with it whatever an earlier call left in it. If several are found, the first is
  // taken.
  CVOKArrayPtr found;
  VOKCollectSubBlocksOfClass(service, RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), found, FALSE, TRUE);
  if (found.GetCount() > 0) return static_cast<CZIBVOKServiceMasterRegistration*>(found.GetAt(0));
  // The cast gives null when no registration could be created, so callers that cannot rely on one
  // assert the result before using it.
  return DYNAMIC_DOWNCAST(CZIBVOKServiceMasterRegistration,
                          service.CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), 1,
                                                 CString(u"ServiceMasterRegistration"), -1));
}

// Holds one service for each test, since gtest builds a new fixture object every time. Settings()
// returns a reference into that service, so the tests change the same settings the pages read and
// write, and values set by one row of a table are still there for the next unless the row sets
// them again.
class InstallGuideTest : public WindowsTest {
 protected:
  CZIBVOKServiceInstallSettings& Settings() { return *m_service.GetInstallSettings(); }

  // The password typed into the account's password field.
  void TypePassword(const char16_t* password) {
    // A failed ASSERT leaves only this helper and not the test that called it; the test goes on
    // with its failure recorded.
    CVOKInfoBlock* block = Settings().GetAccountPasswordBlock();
    ASSERT_NE(block, nullptr);
    const CVOKString text{CString(password)};
    ASSERT_TRUE(block->SetDataItemValue(u"Password", &text));
  }

  CZIBVOKService m_service{CZIBVOKService::kClassID, nullptr};
};

// Sets the switches that shape the guide, lets ReadListedConfigs build the pages, and compares
// their names in order. It also compares the class behind a name, because "Permissions" and
// "MasterRegistration" keep their names while different classes serve them.
TEST_F(InstallGuideTest, ThePagesFollowTheKindOfService) {
  struct Case {
    const char* name;
    BOOL serverSteps;
    BOOL mailboxChoice;
    BOOL mailboxPermissions;
    DWORD registration;
    std::vector<std::string> steps;
    const CRuntimeClass* permissions;
    const CRuntimeClass* master;
  };
  // Seven pages are common to all rows. The server steps put Server and Share in front (7 + 2 =
  // 9), the mailbox choice adds MailboxChoice before MailboxCreateStore, and a registration type
  // other than 0 adds MasterRegistration before Permissions. The mail service thus has 7 + 1 + 1 =
  // 9 pages and the enterprise one 7 + 1 = 8. A new common page has to be added to every row.
  const std::vector<Case> cases = {
      {"a plain service",
       TRUE,
       FALSE,
       FALSE,
       0,
       {"Server", "Share", "AccountChoice", "AccountCreateContainer", "AccountCreateDetails", "MailboxCreateStore",
        "Permissions", "Summary", "ProcessRun"},
       RUNTIME_CLASS(CZWGVOKServiceInstallPermissions),
       nullptr},
      {"a mail service registered with its administration master",
       FALSE,
       TRUE,
       TRUE,
       1,
       {"AccountChoice", "AccountCreateContainer", "AccountCreateDetails", "MailboxChoice", "MailboxCreateStore",
        "MasterRegistration", "Permissions", "Summary", "ProcessRun"},
       RUNTIME_CLASS(CZWGVOKServiceInstallPermissionsMailboxes),
       RUNTIME_CLASS(CZWGVOKServiceInstallAdminMasterRegister)},
      {"a service registered with its enterprise master",
       FALSE,
       FALSE,
       FALSE,
       2,
       {"AccountChoice", "AccountCreateContainer", "AccountCreateDetails", "MailboxCreateStore", "MasterRegistration",
        "Permissions", "Summary", "ProcessRun"},
       RUNTIME_CLASS(CZWGVOKServiceInstallPermissions),
       RUNTIME_CLASS(CZWGVOKServiceInstallEnterpriseMasterRegister)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own service, so no registration or switch of an earlier row can shape the
    // pages of this one.
    CZIBVOKService service(CZIBVOKService::kClassID, nullptr);
    CZIBVOKServiceInstallSettings& settings = *service.GetInstallSettings();
    settings.SetServerSteps(c.serverSteps);
    settings.SetMailboxChoice(c.mailboxChoice);
    settings.SetMailboxPermissions(c.mailboxPermissions);
    CZIBVOKServiceMasterRegistration* registration = RegistrationOf(service);
    ASSERT_NE(registration, nullptr);
    registration->SetType(c.registration);
    // Switched off beforehand, so that a registration found enabled later can only have been
    // enabled by the guide. Types 1 and 2 are switched on, and type 0 stays off.
    registration->SetEnabled(FALSE);
    CZIGVOKServiceInstall guide;
    ASSERT_TRUE(guide.ReadListedConfigs(&service, nullptr)) << Codes(guide);
    EXPECT_EQ(StepNames(guide), c.steps);
    EXPECT_EQ(guide.FindStep(CString(u"Permissions"))->GetRuntimeClass(), c.permissions);
    if (c.master != nullptr) {
      EXPECT_EQ(guide.FindStep(CString(u"MasterRegistration"))->GetRuntimeClass(), c.master);
      EXPECT_TRUE(registration->GetEnabled()) << "a registration of a kind is switched on";
    } else {
      EXPECT_FALSE(registration->GetEnabled()) << "registration type 0 keeps its stored value";
    }
  }
  CZIGVOKServiceInstall guide;
  // A block that is not a service is refused with 16000115 and not treated as a service without
  // options.
  CVOKInfoBlock plain(0);
  EXPECT_FALSE(guide.ReadListedConfigs(&plain, nullptr));
  EXPECT_TRUE(guide.HasErrorCode(16000115));
}

TEST_F(InstallGuideTest, TheNewUsersPagesAndTheMailboxPageFollowTheChoices) {
  CZIGVOKServiceInstall guide;
  // The pages are built once, before the loop. The rows change only the settings, which shows that
  // IsStepAvailable decides from the current values and not from those at building time.
  ASSERT_TRUE(guide.ReadListedConfigs(&m_service, nullptr)) << Codes(guide);
  // Availability is judged on the shown block, so the service must be attached before the first
  // IsStepAvailable call. It is detached again at the end, before the guide goes out of scope.
  guide.SetShownBlock(&m_service);
  auto* logon = DYNAMIC_DOWNCAST(CZIBVOKMapiSessionLogonSettings, m_service.GetMailLogonSettings());
  ASSERT_NE(logon, nullptr);
  struct Case {
    const char* name;
    BOOL accountCreate;
    DWORD logonType;
    bool userPages;
    bool mailboxPage;
  };
  // The two pages for a new user follow the account choice alone. The mailbox page needs both a
  // new user and logon type 2: with TRUE and 1 the user pages are offered but the mailbox page is
  // not.
  const std::vector<Case> cases = {
      {"a new user logging on to its mailbox", TRUE, 2, true, true},
      {"a new user with a profile", TRUE, 1, true, false},
      {"a new user without mail", TRUE, 0, true, false},
      {"an existing account with a profile", FALSE, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings().SetAccountCreate(c.accountCreate);
    const mDWORD type(c.logonType);
    // The logon type is set by its item name on the service's own logon settings, the same object
    // in every row.
    ASSERT_TRUE(logon->SetDataItemValue(u"LogonType", &type));
    for (const char16_t* name : {u"AccountCreateContainer", u"AccountCreateDetails"}) {
      EXPECT_EQ(guide.IsStepAvailable(guide.FindStep(CString(name))) != FALSE, c.userPages);
    }
    EXPECT_EQ(guide.IsStepAvailable(guide.FindStep(CString(u"MailboxCreateStore"))) != FALSE, c.mailboxPage);
  }
  guide.SetShownBlock(nullptr);
}

TEST_F(InstallGuideTest, TheAccountPageChecksAnExistingAccountsPassword) {
  // Only "svc" gets an account, so its logon can be accepted or refused. "nobody" is deliberately
  // left without one for the row where the logon cannot be tried.
  ASSERT_EQ(platform::AddLocalUser(nullptr, u"svc", u"Right Password"), NERR_Success);
  struct Case {
    const char* name;
    BOOL create;
    const char16_t* account;
    const char16_t* password;
    const char16_t* confirm;
    bool passes;
    std::string codes;
  };
  // The confirmation is compared first and without regard to letter case, so "RIGHT PASSWORD"
  // confirms "Right Password". In the last row "wrong password" confirms "Wrong Password" in the
  // same way, so the refusal there comes from the logon and not from the confirmation. For a new
  // user neither check is made: an empty password with the confirmation "x" passes.
  const std::vector<Case> cases = {
      {"a new user needs nothing here", TRUE, u"", u"", u"x", true, ""},
      {"a confirmation of another password", FALSE, u"svc", u"Right Password", u"Wrong", false, "16000157 "},
      {"a confirmation in other letter case", FALSE, u"svc", u"Right Password", u"RIGHT PASSWORD", true, ""},
      {"an account whose logon cannot be tried", FALSE, u"nobody", u"", u"", true, ""},
      {"an account whose logon is refused", FALSE, u"svc", u"Wrong Password", u"wrong password", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings().SetAccountCreate(c.create);
    // Set again for every row, so that the FALSE expected at the end of the row is the page's
    // doing and not left over from the row before.
    Settings().SetMailboxCreate(TRUE);
    const CVOKString account{CString(c.account)};
    ASSERT_TRUE(Settings().GetAccount()->SetDataItemValue(u"AccountName", &account));
    TypePassword(c.password);
    // A new page for each row keeps the error codes of one row out of the next.
    CZWGVOKServiceInstallAccountChoice step;
    // The confirmation belongs to the page and not to the service, so it is set here and not
    // through TypePassword.
    step.GetPasswordConfirm() = CString(c.confirm);
    step.SetShownBlock(&m_service);
    EXPECT_EQ(step.WriteListedConfigs(&m_service, nullptr) != FALSE, c.passes);
    if (!c.passes) {
      EXPECT_NE(step.GetErrorCount(), 0);
      // A failing row with empty codes requires only that some error was recorded, without pinning
      // which one.
      if (!c.codes.empty()) {
        EXPECT_EQ(Codes(step), c.codes);
      }
    }
    // Expected of refused rows too, so the page must take the mailbox request back whether or not
    // its checks succeed.
    EXPECT_FALSE(Settings().GetMailboxCreate()) << "the mailbox page decides again";
  }
  // Anything but a service is refused.
  CZWGVOKServiceInstallAccountChoice step;
  CVOKInfoBlock plain(0);
  EXPECT_FALSE(step.WriteListedConfigs(&plain, nullptr));
  EXPECT_EQ(Codes(step), "16000115 ");
}

TEST_F(InstallGuideTest, PagesThatCheckWhatTheyShowOrKeep) {
  // Without a known group the rights page takes the group option away.
  Settings().SetPermissionsGroup(TRUE);
  for (const bool mailboxes : {false, true}) {
    SCOPED_TRACE(mailboxes ? "with mailbox rights" : "plain");
    std::unique_ptr<CZWGVOKServiceInstallPermissions> step;
    // The mailbox page derives from the plain one, so both run through the same pointer and must
    // pass the same checks of the group option.
    if (mailboxes) {
      step = std::make_unique<CZWGVOKServiceInstallPermissionsMailboxes>();
    } else {
      step = std::make_unique<CZWGVOKServiceInstallPermissions>();
    }
    step->SetShownBlock(&m_service);
    EXPECT_TRUE(step->ReadListedConfigs(&m_service, nullptr)) << Codes(*step);
    EXPECT_FALSE(Settings().GetPermissionsGroup());
    // The group box is hidden and not removed: the item must still be found, only invisible. The
    // mailbox box, in contrast, exists only on the derived page.
    ASSERT_NE(step->GetItem(CZWGVOKServiceInstallPermissions::kGroupCheck), nullptr);
    EXPECT_FALSE(step->GetItem(CZWGVOKServiceInstallPermissions::kGroupCheck)->IsVisible());
    EXPECT_EQ(step->GetItem(CZWGVOKServiceInstallPermissionsMailboxes::kMailboxesCheck) != nullptr, mailboxes);
  }
  // A required registration needs the master's address.
  CZIBVOKServiceMasterRegistration* registration = RegistrationOf(m_service);
  ASSERT_NE(registration, nullptr);
  CZWGVOKServiceInstallAdminMasterRegisterRequired required;
  // The page is given the registration block itself and not the service. No address has been set
  // in it, and that is what 16000298 reports.
  EXPECT_FALSE(required.WriteListedConfigs(registration, nullptr));
  EXPECT_EQ(Codes(required), "16000298 ");
  // Passing the mailbox page asks for the mailbox.
  Settings().SetMailboxCreate(FALSE);
  CZWGVOKServiceInstallMailboxCreateStore store;
  store.SetShownBlock(&m_service);
  EXPECT_TRUE(store.WriteListedConfigs(&m_service, nullptr));
  EXPECT_TRUE(Settings().GetMailboxCreate());
}

// Walks the guide in its own window from the server page to the share page and the account page,
// goes back to the start and forward again, then cancels. Afterwards the service is inspected to
// see that nothing typed on the way has reached it.
TEST_F(InstallGuideTest, TheFirstPagesKeepWhatWasTypedAndCancelLeavesTheServiceAsItWas) {
  platform::ScopedResourceModule guides{VOKWindowsGuideResources()};
  // The service goes onto this machine, whose share is not there yet.
  ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
  std::filesystem::create_directories(m_root.Path() + "/drive_c");
  // The service's server block is the share's server.
  VOKSetServerBlockClass(RUNTIME_CLASS(CVOKInfoBlock));
  // The server block class is a setting outside this test. The guard's destructor puts it back
  // even when an ASSERT leaves the test early, so later tests do not inherit it.
  struct ServerClassReset {
    ~ServerClassReset() { VOKSetServerBlockClass(nullptr); }
  } reset;
  {
    // The share gets its name before the guide opens, as its page is only passed with Next and
    // nothing is typed there.
    auto* share = DYNAMIC_DOWNCAST(CVOKInfoBlock, m_service.GetServerService()->FindSubBlock(CString(u"ShareService")));
    ASSERT_NE(share, nullptr);
    const CVOKString name{CString(u"Steward")};
    share->SetDataItemValue(u"ShareName", &name);
  }
  // With a new account chosen, the account page opens with the existing account's edit disabled.
  // It is also the value that must be back after the cancel.
  Settings().SetAccountCreate(TRUE);
  CZIGVOKServiceInstall guide;
  platform::automation::ReadyScript ready;
  // The script has to be in place before VOKDisplayForEdit is called below, because the guide is
  // driven while that call is still running.
  ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                   namespace automation = platform::automation;
                   // Controls on the pages are looked up with FindControl. The frame's own buttons
                   // are reached with GetDlgItem, which searches only the direct children of a
                   // window.
                   const auto control = [&](DWORD id) { return automation::FindControl(frame, static_cast<int>(id)); };
                   const auto enabled = [&](DWORD id) {
                     return IsWindowEnabled(GetDlgItem(frame, static_cast<int>(id))) != FALSE;
                   };
                   // The server's name is needed before Next.
                   ASSERT_NE(control(18162), nullptr);
                   EXPECT_FALSE(enabled(CVOKWindowGuide::kNext));
                   EXPECT_TRUE(automation::SetText(control(18162), u"FS1"));
                   EXPECT_TRUE(enabled(CVOKWindowGuide::kNext));
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
                   // The new share is not on the server yet: its page comes next.
                   ASSERT_NE(control(23460), nullptr) << "the share's page";
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
                   // The account: an existing account's fields only for an existing account.
                   ASSERT_NE(control(CZWGVOKServiceInstallAccountChoice::kCreateRadio), nullptr);
                   EXPECT_FALSE(IsWindowEnabled(control(CZWGVOKServiceInstallAccountChoice::kAccountEdit)));
                   EXPECT_TRUE(automation::Click(control(CZWGVOKServiceInstallAccountChoice::kExistingRadio)));
                   EXPECT_TRUE(IsWindowEnabled(control(CZWGVOKServiceInstallAccountChoice::kAccountEdit)));
                   // Back keeps what was typed and chosen.
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kBack)));
                   ASSERT_NE(control(23460), nullptr);
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kBack)));
                   EXPECT_EQ(automation::TextOf(control(18162)), u"FS1");
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
                   // Two steps back and two forward lead to the account page again. The radio
                   // button's own state shows that the choice of an existing account outlived the
                   // way.
                   EXPECT_EQ(
                       SendMessageW(control(CZWGVOKServiceInstallAccountChoice::kExistingRadio), BM_GETCHECK, 0, 0),
                       static_cast<LRESULT>(BST_CHECKED));
                   EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
                 }));
  CZZVOKInfoBlockDisplaySettings settings;
  // The guide is a local object, so the settings may only borrow it and must not delete it.
  settings.GetWindowHolder().HoldObject(&guide, FALSE);
  settings.SetWindowClassID(guide.GetClassID());
  EXPECT_FALSE(VOKDisplayForEdit(m_service, &settings));
  // Without this count the test could succeed with no page ever shown, since the expectations in
  // the script are checked only if it runs.
  EXPECT_EQ(ready.Runs(), 1);
  // The console's service is as it was.
  CVOKInfoBlock* server = m_service.GetServerService();
  ASSERT_NE(server, nullptr);
  const auto* name = DYNAMIC_DOWNCAST(CVOKString, server->GetDataItem(u"DisplayName"));
  // A missing item and an empty one both count as no name. Either way the "FS1" typed into the
  // guide has not arrived.
  EXPECT_TRUE(name == nullptr || name->IsEmpty());
  // The existing account was selected when the guide was cancelled, so TRUE shows that the choice
  // was kept out of the service.
  EXPECT_TRUE(Settings().GetAccountCreate());
}

// Against the private directory server with its test organisation.
class InstallGuideDirectoryTest : public InstallGuideTest {
 protected:
  // The order matters: the directory server must be running and the machine pointed at it before
  // the application is installed and its shared objects initialized. A failed ASSERT here makes
  // gtest skip the test body, but TearDown is still called.
  void SetUp() override {
    InstallGuideTest::SetUp();
    platform::RegisterAdsiModule();
    testing_directory::DirectoryServer& server = testing_directory::SharedDirectoryServer();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(server.PointMachineRoot());
    m_application.SetProductTexts();
    m_application.Install();
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
  }
  void TearDown() override { m_application.EndApplication(); }

  CVOKApp m_application;
};

TEST_F(InstallGuideDirectoryTest, TheRegistrationPageProposesTheMastersServiceAccountAddress) {
  // The texts are the product's, the folders the test's; the directory is
  // the server's.
  SetApplication(&m_app);
  ASSERT_TRUE(shipped_texts::Load(m_app));
  // The external folder is set as C:\External and created as drive_c/External below the test's
  // root, where the test's C: drive lives.
  m_app.SetFolderPath(CString(u"FolderPathExternal"), CString(u"C:\\External"));
  std::filesystem::create_directories(m_root.Path() + "/drive_c/External");
  const CString userDn = CString::FromUtf8(testing_directory::SharedDirectoryServer().Expect("USER42_DN"));
  CZIBVOKADUser account;
  account.SetDN(userDn);
  CVOKString expected;
  // The expected address is read from the directory and not written down here. It must not be
  // empty, or a proposal could not be told from none.
  ASSERT_TRUE(account.ReadNamedValue(CString(u"LDAP=mail"), &expected)) << Codes(account);
  ASSERT_FALSE(expected.IsEmpty());

  // Builds the registration page alone, on a new guide, and returns the address it proposes. The
  // registration lives in m_service and is the same one on every call, so its address is emptied
  // first; otherwise an address proposed earlier would look like a new one.
  const auto proposed = [&]() {
    CZIBVOKServiceMasterRegistration* registration = RegistrationOf(m_service);
    // Type 2 is the enterprise master, the kind of master created and saved further down.
    registration->SetType(2);
    const CVOKString none;
    registration->GetMasterServiceEmailAddress()->SetDataItemValue(CString(u"EmailAddress"), &none);
    CZIGVOKServiceInstall guide;
    guide.AddMasterRegistrationStep(&m_service);
    EXPECT_EQ(StepNames(guide), std::vector<std::string>{"MasterRegistration"}) << "the page is there whatever";
    EXPECT_TRUE(registration->GetEnabled());
    CVOKString address;
    registration->GetMasterServiceEmailAddress()->ReadNamedValue(CString(u"EmailAddress"), &address);
    return address.GetCString().ToUtf8();
  };

  // The master's configuration is not there yet: no address is proposed.
  EXPECT_EQ(proposed(), "");

  // The enterprise master runs under the account of a directory user with a
  // mailbox: that user's address is proposed.
  const CRuntimeClass* kind = ClassRegistryFindUniqueDerived(RUNTIME_CLASS(CZIBVOKServiceEnterprise));
  ASSERT_NE(kind, nullptr);
  // The holder deletes the master at the end of the test; the pointer taken from it below is only
  // borrowed.
  CVOKPtrAutoDeleteObject made;
  ASSERT_TRUE(made.CreateObjectOfClass(CVOKPtrRuntimeClass(kind)));
  auto* master = DYNAMIC_DOWNCAST(CZIBVOKServiceMaster, made.GetPtr());
  ASSERT_NE(master, nullptr);
  CVOKString accountName;
  ASSERT_TRUE(account.ReadNamedValue(CString(u"LDAP=sAMAccountName"), &accountName)) << Codes(account);
  // The account is written as domain, one backslash and the directory's account name, the form
  // from which the user has to be found again.
  master->GetInstallSettings()->GetAccount()->GetAccountName() = CString(u"EXAMPLE\\") + accountName.GetCString();
  // The master's folder below the external one, named by the shipped text.
  CVOKString folder;
  ASSERT_TRUE(master->GetConfigFolderPath(folder)) << Codes(*master);
  // The folder has to exist before SaveConfig writes into it, and its path can be asked only once
  // the folder texts and the external path are set.
  ASSERT_TRUE(CreateDirectoryW(folder.GetCString().GetString(), nullptr)) << folder.GetCString().ToUtf8();
  // The guide is never handed this master. It can learn of the account only from the saved
  // configuration, so each change has to be saved before proposed() is called.
  ASSERT_TRUE(master->SaveConfig(FALSE)) << Codes(*master);
  EXPECT_EQ(proposed(), expected.GetCString().ToUtf8());

  // An account the directory does not know proposes nothing.
  master->GetInstallSettings()->GetAccount()->GetAccountName() = CString(u"EXAMPLE\\nobody-here");
  ASSERT_TRUE(master->SaveConfig(FALSE)) << Codes(*master);
  EXPECT_EQ(proposed(), "");
}

TEST_F(InstallGuideDirectoryTest, TheNewUsersPageChecksTheDirectoryAndThePassword) {
  struct Case {
    const char* name;
    const char16_t* account;
    const char16_t* display;
    const char16_t* password;
    const char16_t* confirm;
    std::string codes;  // empty: the page is left
  };
  // Each failing row breaks one rule only: the first has matching passwords, so its code can come
  // only from the user found in the directory. The last row confirms "Se<%cret" with "se<%CRET",
  // which passes because letter case is ignored. It has to stay last, as the account name checked
  // after the loop is the one it leaves behind.
  const std::vector<Case> cases = {
      {"a user of that account is there (and is not taken)", u"user042", u"Steward Service", u"One", u"One",
       "16000214 "},
      {"no password", u"stewardsvc", u"Steward Service", u"", u"", "16000158 "},
      {"a confirmation of another password", u"stewardsvc", u"Steward Service", u"One", u"Two", "16000157 "},
      {"a new user", u"stewardsvc", u"Steward Service", u"Se<%cret", u"se<%CRET", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each row, so that the check at the end of the row shows what this page did
    // with the choice.
    Settings().SetAccountCreate(TRUE);
    const CVOKString account{CString(c.account)};
    const CVOKString display{CString(c.display)};
    ASSERT_TRUE(Settings().SetDataItemValue(u"UserAccount", &account));
    ASSERT_TRUE(Settings().SetDataItemValue(u"UserNameDisplay", &display));
    TypePassword(c.password);
    CZWGVOKServiceInstallAccountCreateDetails step;
    step.GetPasswordConfirm() = CString(c.confirm);
    step.SetShownBlock(&m_service);
    const BOOL left = step.WriteListedConfigs(&m_service, nullptr);
    // Empty codes stand for a page that may be left, so the one column gives both the expected
    // result and the expected error.
    EXPECT_EQ(left != FALSE, c.codes.empty()) << Codes(step);
    if (!c.codes.empty()) {
      EXPECT_EQ(Codes(step), c.codes);
    }
    EXPECT_TRUE(Settings().GetAccountCreate()) << "only a yes takes the user that is there";
  }
  // The new user's account: the domain (as the directory root shows it), a
  // backslash and the name as typed.
  const auto* name = DYNAMIC_DOWNCAST(CVOKString, Settings().GetAccount()->GetDataItem(u"AccountName"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetCString().ToUtf8(), "example.test\\stewardsvc");
}

}  // namespace
}  // namespace windows_tests
