// Profiles, message services and sessions against the system's mail
// library: random profile names, profiles made and removed in the registry,
// an archive service, and the logons.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "service/app.h"
#include "mapiactions/classes.h"
#include "mapiactions/profiles/profile_actions.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/winreg.h"
#include "system/files/pst_files.h"
#include "testsupport/fake_application.h"
#include "mapiactions/tests/mail_test_support.h"

namespace {

// Lists every error as code in hexadecimal, a slash and the code type in decimal, for failure
// messages. The codes that tests check in decimal look different here: 16000115 prints as f42473.
std::string ProfileCodes(const CVOKErrors& errors) {
  std::string out;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) {
    char line[64];
    std::snprintf(line, sizeof(line), "%lx/%lu ", static_cast<unsigned long>(errors.GetError(i)->GetCode()),
                  static_cast<unsigned long>(errors.GetError(i)->GetCodeType()));
    out += line;
  }
  return out;
}

constexpr const char16_t* kProfiles =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

// Looks for the profile directly in the current user's registry, independent of the mail library.
// Any failure to open the key counts as absent, not just a missing key.
bool SessionProfileKeyExists(const CString& name) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kProfiles) + u"\\" + name.GetString();
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0) return false;
  RegCloseKey(key);
  return true;
}

class SessionProfileTest : public ::testing::Test {
 protected:
  // The order matters: the mail module must be registered and named as the mail client's library
  // before CZAVOKMapiInit runs, because that step loads it. The Archives folder is where the tests
  // place their archive files.
  void SetUp() override {
    InitMapiActionsLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Archives");
    platform::RegisterMapiModule();
    ASSERT_TRUE(mail_test_support::NameMailClientLibrary());
    // The library is loaded as the service loads it: through the
    // application's stub.
    ASSERT_EQ(GetApp(), &m_application);
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr));
  }
  // The application is ended first so that whatever the library still holds is released before
  // counting. Blocks local to a test body are already destroyed by then, so a count above zero
  // means that a step or block kept something.
  void TearDown() override {
    m_application.EndApplication();
    // Every object of the library released, every buffer freed.
    EXPECT_EQ(platform::MapiLiveObjects(), 0u);
    EXPECT_EQ(platform::MapiLiveBuffers(), 0u);
    platform::UnregisterMapiModule();
  }

  // Expects a profile without a name, since the naming step refuses a named one. A failed ASSERT
  // here leaves only this helper; the calling test carries on.
  void NameAndCreate(CZIBVOKMapiProfile& profile) {
    CZAVOKMapiProfileNameRandomCreate name;
    ASSERT_TRUE(name.Execute(&profile));
    CZAVOKMapiProfileCreate create;
    ASSERT_TRUE(create.Execute(&profile));
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  // Declared last, so it is destroyed first, while the machine root and the installed fake
  // application still exist.
  CVOKApp m_application;
};

// A name is "VOKS", the product code and 16 uppercase hexadecimal digits, of which the first eight
// are zero. With a three character code that makes 4 + 3 + 16 = 23 characters.
TEST_F(SessionProfileTest, RandomNamesHaveTheirFormAndANamedProfileRefusesOne) {
  CZIBVOKMapiProfile profile;
  CZAVOKMapiProfileNameRandomCreate name;
  ASSERT_TRUE(name.Execute(&profile));
  const std::u16string text(profile.GetDisplayName().GetString());
  CString code;
  ASSERT_TRUE(GetAppProductCode(code));
  const std::u16string prefix = u"VOKS" + std::u16string(code.GetString());
  ASSERT_EQ(text.size(), prefix.size() + 16u);
  EXPECT_EQ(text.substr(0, prefix.size() + 8), prefix + u"00000000");
  for (char16_t c : text.substr(prefix.size())) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
  // The block carries the name from the first call, and the step must refuse to overwrite it.
  EXPECT_FALSE(name.Execute(&profile));
  EXPECT_TRUE(name.HasErrorCode(16000115));
}

// Follows one profile through its life and checks the registry after creation and after deletion,
// so the result doesn't rest on the steps' own return values.
TEST_F(SessionProfileTest, AProfileIsCreatedAdministeredAndDeleted) {
  CZIBVOKMapiProfile profile;
  NameAndCreate(profile);
  // The name is taken before the deletion, so that the later checks don't depend on what the step
  // does to the block.
  const CString name = profile.GetDisplayName().GetCString();
  EXPECT_TRUE(SessionProfileKeyExists(name));
  CZAVOKMapiProfileMsgServiceAdminOpen open;
  ASSERT_TRUE(open.Execute(&profile));
  EXPECT_NE(profile.GetServiceAdmin().GetTyped(), nullptr);
  // Lets go of the administration object before the profile it belongs to is deleted.
  profile.GetServiceAdmin().Clear();
  CZAVOKMapiProfileDelete remove;
  ASSERT_TRUE(remove.Execute(&profile));
  EXPECT_FALSE(SessionProfileKeyExists(name));
  EXPECT_EQ(profile.GetDisplayName().GetCString(), name);  // the block keeps its name

  CZAVOKMapiProfileCreate create;
  // Creating doesn't invent a name: without one the step fails, so the naming step has to run
  // first.
  CZIBVOKMapiProfile unnamed;
  EXPECT_FALSE(create.Execute(&unnamed));
  EXPECT_TRUE(create.HasErrorCode(16000115));
}

// Adds an archive to a new profile and then logs on through a separate session block, which shows
// that the service was stored in the profile and not just in memory.
TEST_F(SessionProfileTest, AnArchiveServiceGetsItsUidAndTheProfileLogsOn) {
  CZIBVOKMapiProfile profile;
  NameAndCreate(profile);
  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Old Mail.pst"));
  // The password is set on the profile block, not on the file, and must be there before the
  // service step runs.
  profile.GetPassword() = CString(u"s3cret");
  CZAVOKMapiProfileMsgServiceCreatePST service;
  ASSERT_TRUE(service.RunWithSourceAndDestination(&file, &profile)) << ProfileCodes(service);
  profile.GetServiceAdmin().Clear();

  CZIBVOKMapiSession session;
  // Only the name goes across to the session's own profile block. The password isn't passed along,
  // so the logon has to manage with what the profile holds.
  session.GetProfile().GetDisplayName() = profile.GetDisplayName().GetCString();
  CZAVOKMapiSessionLogonProfile logon;
  ASSERT_TRUE(logon.Execute(&session)) << ProfileCodes(logon);
  EXPECT_TRUE(session.IsLoggedOn());
  // The logon records how it was made: 2 after a logon by profile name, while the archive logon in
  // the next test leaves 3.
  EXPECT_EQ(session.GetProfile().GetProfileType().GetValue(), 2u);
  ASSERT_TRUE(logon.Execute(&session));  // logged off and on again
  CZAVOKMapiSessionLogoff logoff;
  ASSERT_TRUE(logoff.Execute(&session));
  EXPECT_FALSE(session.IsLoggedOn());
  CZAVOKMapiProfileDelete remove;
  EXPECT_TRUE(remove.Execute(&profile));
}

// The caller gives only an archive file; the step names, creates and fills a profile, logs on and
// removes the profile again. The session isn't logged off here, so the counts in TearDown also
// prove that its block releases everything when destroyed.
TEST_F(SessionProfileTest, TheArchiveLogonUsesATemporaryProfileAndRemovesIt) {
  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Year.pst"));
  CZIBVOKMapiSession session;
  CZAVOKMapiSessionLogonPST logon;
  ASSERT_TRUE(logon.RunWithSourceAndDestination(&file, &session)) << ProfileCodes(logon);
  EXPECT_TRUE(session.IsLoggedOn());
  CZIBVOKMapiProfile& profile = session.GetProfile();
  EXPECT_EQ(profile.GetProfileType().GetValue(), 3u);
  EXPECT_EQ(profile.GetProfileData().GetCString(), CString(u"C:\\Archives\\Year.pst"));
  // The profile's key is already gone although the session is still logged on: the profile is
  // needed for the logon itself, not for the session's lifetime.
  EXPECT_FALSE(SessionProfileKeyExists(profile.GetDisplayName().GetCString()));
  EXPECT_TRUE(profile.GetPassword().IsEmpty());

  // The session's address book opens inside it.
  CZAVOKMapiAddressBookOpen book;
  // The step gets just the address book and reaches the session through the block that contains
  // it. That is why the free-standing book below fails.
  ASSERT_TRUE(book.Execute(&session.GetAddressBook())) << ProfileCodes(book);
  EXPECT_NE(session.GetAddressBook().GetMapiInterface()->GetTyped(), nullptr);
  CZIBVOKMapiAddressBook loose;
  EXPECT_FALSE(book.Execute(&loose));  // no session above it
  EXPECT_TRUE(book.HasErrorCode(16000115));

  // The profile part serves one logon: a second one fails at the name step.
  CZIBVOKMapiSession again;
  // A name already in the block makes the random naming step refuse, so the logon stops with that
  // step's error before any profile is made.
  again.GetProfile().GetDisplayName() = CString(u"Taken");
  CZAVOKMapiSessionLogonPST second;
  EXPECT_FALSE(second.RunWithSourceAndDestination(&file, &again));
  EXPECT_TRUE(second.HasErrorCode(16000115));
}

// Type 0 succeeds without logging on, so success alone doesn't mean that there is a session;
// callers have to ask IsLoggedOn. Types 2 and 3 are refused with these otherwise empty settings.
TEST_F(SessionProfileTest, LogonSettingsChooseTheLogon) {
  CZIBVOKMapiSessionLogonSettings settings;
  CZIBVOKMapiSession session;
  const struct {
    DWORD type;
    bool succeeds;
  } cases[] = {{0, true}, {2, false}, {3, false}};
  for (const auto& entry : cases) {
    const mDWORD type(entry.type);
    settings.SetDataItemValue(CString(u"LogonType"), &type);
    CZAVOKMapiSessionLogon logon;
    EXPECT_EQ(logon.RunWithSourceAndDestination(&settings, &session) != FALSE, entry.succeeds) << entry.type;
    if (!entry.succeeds) {
      EXPECT_TRUE(logon.HasErrorCode(16000115)) << entry.type;
    }
    EXPECT_FALSE(session.IsLoggedOn());
  }
  // A named profile that does not exist: the library's answer.
  const mDWORD named(1);
  settings.SetDataItemValue(CString(u"LogonType"), &named);
  settings.GetLogonProfile() = CString(u"No Such Profile");
  CZAVOKMapiSessionLogon logon;
  EXPECT_FALSE(logon.RunWithSourceAndDestination(&settings, &session));
  // Just the presence of an error is checked, because the code comes from the mail library and not
  // from the step.
  EXPECT_GT(logon.GetErrorCount(), 0);
  EXPECT_FALSE(session.IsLoggedOn());
}

// The error must carry the MAPI code type, unlike the refusals elsewhere that are checked by their
// own code alone.
TEST_F(SessionProfileTest, TheLogonDialogIsRefusedInTheService) {
  CZIBVOKMapiSession session;
  CZAVOKMapiSessionLogonPrompt prompt;
  EXPECT_FALSE(prompt.Execute(&session));
  EXPECT_TRUE(prompt.IsLastError(0x80040113u, VOK_CODETYPE_MAPI)) << ProfileCodes(prompt);

  EXPECT_FALSE(prompt.Execute(nullptr));
}

// Ending the application takes the mail library away before the steps run. Both blocks have names,
// so the calls get past the name check and fail with 16000029 instead of 16000115. TearDown ends
// the application a second time, which therefore has to be harmless.
TEST_F(SessionProfileTest, WithoutTheLibraryTheCallsAnswerNotBound) {
  m_application.EndApplication();
  CZIBVOKMapiProfile profile;
  profile.GetDisplayName() = CString(u"Any");
  CZAVOKMapiProfileCreate create;
  EXPECT_FALSE(create.Execute(&profile));
  EXPECT_TRUE(create.HasErrorCode(16000029));
  CZIBVOKMapiSession session;
  session.GetProfile().GetDisplayName() = CString(u"Any");
  CZAVOKMapiSessionLogonProfile logon;
  EXPECT_FALSE(logon.Execute(&session));
  EXPECT_TRUE(logon.HasErrorCode(16000029));
}

}  // namespace
