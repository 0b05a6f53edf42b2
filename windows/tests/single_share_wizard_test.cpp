// The single-share server's wizard: its pages in order, the name that no
// other server beside it may have, and the pages that edit the server's
// share and location.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winreg/machine_db.h"
#include "product/singleshare/single_share_servers.h"
#include "system/shares/share_blocks.h"
#include "windows/product/single_share_wizard.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

class SingleShareWizardTest : public WindowsTest {
 protected:
  CZIBQJSingleShareServer* AddServer(const char16_t* name) {
    auto* server = DYNAMIC_DOWNCAST(CZIBQJSingleShareServer,
                                    m_servers.CreateSubBlock(RUNTIME_CLASS(CZIBQJSingleShareServer), 0, CString(), -1));
    if (server != nullptr) {
      server->GetDisplayNameItem() = CString(name);
      server->SetConfigID(++m_configId);
    }
    return server;
  }

  CZIBQJSingleShareServers m_servers;
  DWORD m_configId = 10;
};

TEST_F(SingleShareWizardTest, ThePagesNameTheServerMakeItsShareAndPlaceTheSingleShare) {
  CZIBQJSingleShareServer* server = AddServer(u"SS01");
  ASSERT_NE(server, nullptr);
  CZIGQJSingleShareServer wizard;
  EXPECT_EQ(StepNames(wizard), (std::vector<std::string>{"Welcome", "ServerName", "AdminShare", "SingleShare"}));

  wizard.SetShownBlock(server);
  CVOKWindowStep* share = wizard.FindStep(CString(u"AdminShare"));
  CVOKWindowStep* location = wizard.FindStep(CString(u"SingleShare"));
  ASSERT_NE(share, nullptr);
  ASSERT_NE(location, nullptr);
  EXPECT_TRUE(wizard.PrepareStepInfoBlock(share)) << ErrorsOf(wizard);
  EXPECT_EQ(share->GetShownBlock(), server->GetShare());
  EXPECT_TRUE(wizard.PrepareStepInfoBlock(location)) << ErrorsOf(wizard);
  EXPECT_EQ(location->GetShownBlock(), server->GetLocation());
  share->SetShownBlock(nullptr);
  location->SetShownBlock(nullptr);

  wizard.SetShownBlock(nullptr);
}

TEST_F(SingleShareWizardTest, TheSharePageIsLeftOutOnlyWhileTheSharesFolderExists) {
  ASSERT_TRUE(platform::SetLocalComputerName(u"SS01"));
  std::filesystem::create_directories(m_root.Path() + "/drive_d");
  // What a new share is called and says of itself, as the product ships it.
  ASSERT_TRUE(shipped_texts::Load(m_app));
  CZIBQJSingleShareServer* server = AddServer(u"SS01");
  ASSERT_NE(server, nullptr);
  server->GetShare()->GetDriveLetter().SetValue(1);
  CZIGQJSingleShareServer wizard;
  wizard.SetShownBlock(server);
  CVOKWindowStep* share = wizard.FindStep(CString(u"AdminShare"));
  ASSERT_NE(share, nullptr);
  // Not there yet: the page is shown.
  EXPECT_TRUE(wizard.IsStepAvailable(share));
  CZWGVOKShareCreate making;
  ASSERT_TRUE(making.WriteListedConfigs(server->GetShare(), nullptr)) << ErrorsOf(making);
  // There: the page is left out.
  EXPECT_FALSE(wizard.IsStepAvailable(share));
  wizard.SetShownBlock(nullptr);
}

TEST_F(SingleShareWizardTest, AServerNameMustBeItsOwnAmongTheServers) {
  ASSERT_NE(AddServer(u"SS01"), nullptr);
  CZIBQJSingleShareServer* second = AddServer(u"SS01");
  ASSERT_NE(second, nullptr);
  CZWGQJSingleShareServerName step;
  EXPECT_FALSE(step.WriteListedConfigs(second, nullptr));
  EXPECT_TRUE(step.HasErrorCode(CZWGQJSingleShareServerName::kNameTakenCode));
}

}  // namespace
}  // namespace windows_tests
