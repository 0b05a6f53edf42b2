// The summaries a service block gives of its account and the account's
// directory user: the account, the user's display name and e-mail address,
// and the texts shown when the account cannot be read, when the service runs
// as the system and when the directory cannot be reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "platform/adsi/adsi.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "service/service_block.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"

namespace {

constexpr char16_t kUnknown[] = u"(unknown)";
constexpr char16_t kNotAvailable[] = u"(not available)";

// The application as a service program has it: its resource texts and the
// application-wide objects that reach the directory.
class CSummaryTestApp : public CVOKApp {
 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override {
    folder = CString(u"C:\\Program Files\\Mail Steward\\");
    name = CString(u"QKAdminMaster.exe");
    return TRUE;
  }
};

class ServiceSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    InitDirectoryLibrary();
    platform::RegisterAdsiModule();
    m_app = std::make_unique<CSummaryTestApp>();
    m_app->Install();
    CVOKArrayString lines;
    lines.Add(u"15001778;;;(unknown)");
    lines.Add(u"15001777;;;(not available)");
    ASSERT_TRUE(m_app->GetResources().SetResourceLines(lines));
    ASSERT_TRUE(m_app->GetAppWideObjects().Initialize());
  }
  void TearDown() override { m_app.reset(); }

  // The three summaries of a fresh service block set up by the step.
  template <class Setup>
  std::vector<std::u16string> Summaries(Setup setup) {
    CZIBVOKService service(CZIBVOKService::kClassID, nullptr);
    setup(service);
    std::vector<std::u16string> out;
    for (const char16_t* name : {u"SummaryADAccount", u"SummaryADDisplay", u"summaryademail"}) {
      CVOKPtrAutoDeleteObject holder;
      EXPECT_TRUE(service.GetComputedValue(CString(name), holder)) << CString(name).ToUtf8();
      auto* text = dynamic_cast<CVOKString*>(holder.GetPtr());
      out.push_back(text != nullptr ? std::u16string(text->GetCString().view()) : u"<none>");
    }
    EXPECT_EQ(service.GetErrorCount(), 0) << "a summary never fails";
    return out;
  }

  platform::ScopedMachineRoot m_root;
  std::unique_ptr<CSummaryTestApp> m_app;
};

using Texts = std::vector<std::u16string>;

TEST_F(ServiceSummaryTest, AnAccountThatCannotBeReadOrTheSystemAccountShowsTheirTexts) {
  // No service of that name on this computer: the account cannot be read.
  EXPECT_EQ(Summaries([](CZIBVOKService& service) {
              service.SetServiceNameShort(CString(u"QKNoSuchService"));
              const CVOKString local(u".");
              service.GetServerService()->SetDataItemValue(u"DisplayName", &local);
            }),
            (Texts{kUnknown, kUnknown, kUnknown}));
  // A service that runs as the system has no directory user.
  EXPECT_EQ(Summaries([](CZIBVOKService& service) { service.SetRunsAsLocalSystem(TRUE); }),
            (Texts{kNotAvailable, kNotAvailable, kNotAvailable}));
}

TEST_F(ServiceSummaryTest, TheDirectoryUserOfTheAccountGivesItsNameAndAddress) {
  testing_directory::DirectoryServer server;
  ASSERT_TRUE(server.Running());
  ASSERT_TRUE(server.PointMachineRoot(2000, 5000));
  const CString account(u"EXAMPLE\\rremote");
  EXPECT_EQ(Summaries([&](CZIBVOKService& service) {
              service.SetAccountName(account);
              const CVOKString dn(u"CN=Rita Remote,OU=Remote,OU=Users,DC=example,DC=test");
              ASSERT_NE(service.GetDirectoryUser(), nullptr);
              service.GetDirectoryUser()->SetDataItemValue(u"distinguishedName", &dn);
            }),
            (Texts{u"EXAMPLE\\rremote", u"Rita Remote", u"rremote@example.test"}));
  // An account the directory does not know: its user cannot be found.
  EXPECT_EQ(Summaries([](CZIBVOKService& service) { service.SetAccountName(CString(u"EXAMPLE\\nobody")); }),
            (Texts{u"EXAMPLE\\nobody", kUnknown, kUnknown}));
  // Without a directory to ask, the user's values are not available.
  server.Stop();
  platform::ResetDirectoryConnections();
  EXPECT_EQ(Summaries([&](CZIBVOKService& service) { service.SetAccountName(account); }),
            (Texts{u"EXAMPLE\\rremote", kNotAvailable, kNotAvailable}));
}

}  // namespace
