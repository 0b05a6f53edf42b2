// The Exchange server's tabbed windows: the global settings re-read the
// server and its option objects and write the options, attachment options
// first; the exclusions show the mailbox and public-folder exclusions on
// two pages of one kind, each with its own caption and object.
#include <string>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "mapi/options/mapi_options.h"
#include "product/policies/exclusions.h"
#include "windows/product/policy_exclusion_windows.h"
#include "windows/product/server_settings_windows.h"
#include "windows/tests/windows_fixture.h"
#include "windows/window_lookups.h"

namespace windows_tests {
namespace {

std::vector<std::string> ServerTabNames(CVOKWindowTabbed& window) {
  std::vector<std::string> names;
  CVOKWindowTabs& tabs = window.GetTabs();
  for (INT i = 0; i < tabs.GetSubBlockCountDirect(); ++i)
    names.push_back(tabs.GetSubBlockAt(i)->GetName().GetCString().ToUtf8());
  return names;
}

class ServerSettingsWindowsTest : public WindowsTest {};

TEST_F(ServerSettingsWindowsTest, TheGlobalSettingsReadTheServerAndWriteItsOptions) {
  CZWIBQJGlobalSettingsExchangeServer window;
  EXPECT_EQ(ServerTabNames(window), (std::vector<std::string>{"TabAttachments", "TabActiveDirectory"}));
  EXPECT_TRUE(window.IsOnReadConfigList(VOKEditedPath(u"")));
  EXPECT_TRUE(window.IsOnReadConfigList(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal))));
  EXPECT_TRUE(window.IsOnReadConfigList(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKADOptionsGlobal))));
  EXPECT_TRUE(window.IsOnWriteConfigList(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal))));
  EXPECT_TRUE(window.IsOnWriteConfigList(VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKADOptionsGlobal))));
  EXPECT_FALSE(window.IsOnWriteConfigList(VOKEditedPath(u"")));
}

TEST_F(ServerSettingsWindowsTest, TheExclusionsShowEachKindOnAPageOfItsOwn) {
  CZWEQJPolicyExclusionsExchangeServer window;
  EXPECT_EQ(ServerTabNames(window), (std::vector<std::string>{"TabExchangeMailbox", "TabExchangePublicFolder"}));
  CVOKWindowTabs& tabs = window.GetTabs();
  auto* mailboxes = DYNAMIC_DOWNCAST(CZWTEVOKPolicyExclusions, tabs.GetSubBlockAt(0));
  auto* folders = DYNAMIC_DOWNCAST(CZWTEVOKPolicyExclusions, tabs.GetSubBlockAt(1));
  ASSERT_NE(mailboxes, nullptr);
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(mailboxes->GetTitleTextID(), CZWEQJPolicyExclusionsExchangeServer::kMailboxTabTextID);
  EXPECT_EQ(folders->GetTitleTextID(), CZWEQJPolicyExclusionsExchangeServer::kPublicFolderTabTextID);
  // Each page finds its own exclusions in the server's.
  CZEQJPolicyExclusionsExchangeServer exclusions;
  CVOKInfoBlock* mailboxBlock = mailboxes->GetInfoBlock(&exclusions);
  CVOKInfoBlock* folderBlock = folders->GetInfoBlock(&exclusions);
  ASSERT_NE(mailboxBlock, nullptr);
  ASSERT_NE(folderBlock, nullptr);
  EXPECT_TRUE(mailboxBlock->IsKindOf(RUNTIME_CLASS(CZEQJPolicyExclusionsExchangeMailbox)));
  EXPECT_TRUE(folderBlock->IsKindOf(RUNTIME_CLASS(CZEQJPolicyExclusionsExchangePublicFolder)));
}

}  // namespace
}  // namespace windows_tests
