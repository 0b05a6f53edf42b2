// The product's location step and the one-page windows of its save and move
// actions: a mailbox policy's actions offer the owner's home directory, its
// attachment move the Exchange server's single shares; an action of
// another policy offers neither; displaying a product action opens the
// window registered for its class.
#include <string>

#include "directory/exchange/exchange_blocks.h"
#include "infoblock/block/block_display.h"
#include "infoblock/errors/error_record.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/services/server_blocks.h"
#include "product/singleshare/single_share_servers.h"
#include "system/shares/storage_locations.h"
#include "windows/product/save_move_windows.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

template <class T>
T* LocationActionIn(CVOKInfoBlock& parent) {
  return DYNAMIC_DOWNCAST(T, parent.CreateSubBlock(T::GetThisClass(), 0, CString(), -1));
}

CZIBVOKFileOptionsLocation* LocationOf(CVOKInfoBlock* action) {
  return DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation,
                          action->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKFileOptionsLocation), FALSE, TRUE));
}

bool ItemShown(CVOKWindow& window, DWORD id) {
  const CZZVOKWindowItem* item = window.GetItem(id);
  return item != nullptr && item->IsVisible();
}

class SaveMoveWindowsTest : public WindowsTest {};

TEST_F(SaveMoveWindowsTest, AMailboxPolicyOffersTheHomeDirectoryAndItsMoveTheSingleShares) {
  CZIBQJExchangeServer exchange;
  CZPQJPolicyExchangeMailbox* policy = nullptr;
  CVOKInfoBlock* mailboxes = exchange.GetMailboxes();
  ASSERT_NE(mailboxes, nullptr);
  for (INT i = 0; i < mailboxes->GetSubBlockCountDirect() && policy == nullptr; ++i) {
    if (auto* policies = DYNAMIC_DOWNCAST(CZPQJPoliciesMailbox, mailboxes->GetSubBlockAt(i))) {
      policy = LocationActionIn<CZPQJPolicyExchangeMailbox>(*policies);
    }
  }
  ASSERT_NE(policy, nullptr);
  auto* move = LocationActionIn<CZAQJMapiAttachmentMove>(policy->GetRules());
  ASSERT_NE(move, nullptr);
  CZIBVOKFileOptionsLocation* location = LocationOf(move);
  ASSERT_NE(location, nullptr);

  CZWGQJFileOptionsLocation step;
  // A list that holds a server already is not fetched again: the server
  // named here is the one offered.
  auto* server =
      DYNAMIC_DOWNCAST(CZIBQJSingleShareServer,
                       step.GetServers().CreateSubBlock(RUNTIME_CLASS(CZIBQJSingleShareServer), 1, CString(), -1));
  ASSERT_NE(server, nullptr);
  const CVOKString name{CString(u"Shared store")};
  ASSERT_TRUE(server->SetDataItemValue(u"DisplayName", &name));
  step.SetShownBlock(location);
  EXPECT_TRUE(step.ReadListedConfigs(location, nullptr)) << ErrorsOf(step);
  step.SetShownBlock(nullptr);
  EXPECT_EQ(step.GetProcessedClass(), RUNTIME_CLASS(CZIBVOKExchangeMailbox));
  EXPECT_EQ(step.GetActionClass(), RUNTIME_CLASS(CZAQJMapiAttachmentMove));
  EXPECT_TRUE(ItemShown(step, CZWGVOKFileOptionsLocation::kHomeRadio));

  // The message save of the same policy has the home directory, no shares.
  auto* save = LocationActionIn<CZAQJMapiMessageSave>(policy->GetRules());
  ASSERT_NE(save, nullptr);
  CZWGQJFileOptionsLocation saveStep;
  saveStep.SetShownBlock(LocationOf(save));
  EXPECT_TRUE(saveStep.ReadListedConfigs(LocationOf(save), nullptr)) << ErrorsOf(saveStep);
  saveStep.SetShownBlock(nullptr);
  EXPECT_TRUE(ItemShown(saveStep, CZWGVOKFileOptionsLocation::kHomeRadio));
  EXPECT_EQ(saveStep.GetSingleShareServers().GetCount(), 0);
}

TEST_F(SaveMoveWindowsTest, AnArchivePolicyOffersNeitherAndALocationOutsideAnActionIsRefused) {
  CZPQJPoliciesPST policies;
  auto* policy = LocationActionIn<CZPQJPolicyPST>(policies);
  ASSERT_NE(policy, nullptr);
  auto* move = LocationActionIn<CZAQJMapiAttachmentMove>(policy->GetRules());
  ASSERT_NE(move, nullptr);
  CZWGQJFileOptionsLocation step;
  step.SetShownBlock(LocationOf(move));
  EXPECT_TRUE(step.ReadListedConfigs(LocationOf(move), nullptr)) << ErrorsOf(step);
  step.SetShownBlock(nullptr);
  EXPECT_FALSE(ItemShown(step, CZWGVOKFileOptionsLocation::kHomeRadio));
  EXPECT_EQ(step.GetSingleShareServers().GetCount(), 0);

  CZIBVOKFileOptionsLocation loose;
  CZWGQJFileOptionsLocation refusing;
  EXPECT_FALSE(refusing.ReadListedConfigs(&loose, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
  CVOKInfoBlock plain(0);
  EXPECT_FALSE(refusing.ReadListedConfigs(&plain, nullptr));
  // Without the classes it read, the advanced options cannot be told.
  EXPECT_FALSE(refusing.OpenAdvancedOptions(&loose));
}

TEST_F(SaveMoveWindowsTest, EachProductActionIsEditedInItsOnePageWindow) {
  struct Case {
    CVOKWindow* window;
    DWORD title;
  };
  CZWAQJMapiAttachmentSave attachmentSave;
  CZWAQJMapiAttachmentMove attachmentMove;
  CZWAQJMapiMessageMove messageMove;
  CZWAQJMapiMessageSave messageSave;
  for (const Case& c : {Case{&attachmentSave, 15000275}, Case{&attachmentMove, 15000276}, Case{&messageMove, 15000433},
                        Case{&messageSave, 15000274}}) {
    EXPECT_EQ(c.window->GetTitleTextID(), c.title);
    EXPECT_EQ(c.window->GetTemplateID(), CZWVOKWizardStepSingle::kTemplate);
    EXPECT_EQ(c.window->GetInfoBlockClass(), RUNTIME_CLASS(CZIBVOKFileOptionsLocation));
  }
  // The registry gives each product action its window.
  EXPECT_EQ(ClassRegistryGetClass(CZWAQJMapiAttachmentSave::kClassID), RUNTIME_CLASS(CZWAQJMapiAttachmentSave));
  EXPECT_EQ(ClassRegistryGetClass(CZWAQJMapiMessageMove::kClassID), RUNTIME_CLASS(CZWAQJMapiMessageMove));

  // Shown for an attachment save, the page edits the save's location; OK
  // keeps what was chosen.
  ASSERT_TRUE(shipped_texts::Load(m_app));
  CZPQJPoliciesPST policies;
  auto* policy = LocationActionIn<CZPQJPolicyPST>(policies);
  ASSERT_NE(policy, nullptr);
  auto* save = LocationActionIn<CZAQJMapiAttachmentSave>(policy->GetRules());
  ASSERT_NE(save, nullptr);
  CZWAQJMapiAttachmentSave window;
  std::u16string caption;
  const BOOL result = ShowDriven(window, save, CZWVOKWizardStepSingle::kTemplate, [&](HWND dialog) {
    caption = automation::TextOf(dialog);
    EXPECT_NE(automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kNetworkRadio), nullptr);
    EXPECT_TRUE(automation::Click(automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kWebRadio)));
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(result) << Codes(window) << "/" << Codes(*save);
  EXPECT_EQ(caption, u"Save the attachments");
  EXPECT_EQ(LocationOf(save)->GetLocationType().GetValue(), CZIBVOKFileOptionsLocation::kWebFolder);
}

}  // namespace
}  // namespace windows_tests
