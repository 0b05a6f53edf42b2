// The single-share server's wizard: its pages in order, the name that no
// other server beside it may have, and the pages that edit the server's
// share and location.
#include <string>
#include <vector>

#include "product/singleshare/single_share_servers.h"
#include "system/shares/share_blocks.h"
#include "windows/product/single_share_wizard.h"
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
