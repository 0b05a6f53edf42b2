// The guides that process objects with one policy now, and the
// introduction guide: the pages each builds for its policy, the one policy
// the run applies, the archive guide's check of its conditions page, and
// the introduction's finish without a console.
#include <string>
#include <vector>

#include "engine/assignment.h"
#include "infoblock/errors/error_record.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "product/services/server_blocks.h"
#include "windows/product/process_guides.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

// Goes from an assignment to the list of its chosen policies by way of the sub-block that carries
// them. The result points into that sub-block, so it may be used only while the guide owning the
// assignment is alive. It is null when there is no such sub-block, which is why callers assert it
// before counting.
CVOKInfoBlocksAssociated* PoliciesOf(CZPVOKAssignment* assignment) {
  auto* attachment = DYNAMIC_DOWNCAST(
      CZPVOKObjectWithPolicies, assignment->FindSubBlockOfClass(RUNTIME_CLASS(CZPVOKObjectWithPolicies), FALSE, TRUE));
  return attachment != nullptr ? &attachment->GetPoliciesSelected() : nullptr;
}

class ProcessGuidesTest : public WindowsTest {
 protected:
  // The collection makes the block from the class TPolicy names, and the cast checks that it
  // really is one. On failure the result is null and no number is set, so each test asserts the
  // pointer first.
  template <class TPolicy>
  TPolicy* AddPolicy(CVOKInfoBlock& collection, DWORD configId) {
    auto* policy = DYNAMIC_DOWNCAST(TPolicy, collection.CreateSubBlock(TPolicy::GetThisClass(), 0, CString(), -1));
    if (policy != nullptr) policy->SetConfigID(configId);
    return policy;
  }

  // A fixture member, so the guide resources are in place before a test body builds its first
  // guide and stay until its last one is gone.
  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
};

TEST_F(ProcessGuidesTest, TheMailboxGuideRunsItsAssignmentWithTheOnePolicyAndStoresNothing) {
  // Declared before the guides so that it is destroyed after them: the assignment of a guide that
  // has read a policy has this collection as its parent.
  CZPQJPoliciesMailbox policies;
  auto* first = AddPolicy<CZPQJPolicyExchangeMailbox>(policies, 31);
  auto* second = AddPolicy<CZPQJPolicyExchangeMailbox>(policies, 32);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  CZIGQJProcessMailboxes guide;
  EXPECT_TRUE(guide.IsKeepOwnBlock());
  ASSERT_NE(guide.GetAssignment(), nullptr);
  EXPECT_FALSE(guide.GetAssignment()->GetWriteIntervalLogs());
  EXPECT_EQ(guide.GetWelcomeFile().GetCString(), CString(CZIGQJProcessMailboxes::kWelcomeFile));
  ASSERT_TRUE(guide.ReadListedConfigs(first, nullptr)) << Codes(guide);
  const std::vector<std::string> names = StepNames(guide);
  // Four is the smallest count at which index 1 and index size - 2 are different pages (1 and 2).
  // With three names both would be index 1, and the two checks below would contradict each other.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names.front(), "Welcome");
  EXPECT_EQ(names[1], "StepConditions");
  EXPECT_EQ(names[names.size() - 2], "StepSummaryObjects");
  EXPECT_EQ(names.back(), "Process");
  for (const std::string& name : names) EXPECT_NE(name, "StepName") << "no name, schedule or policy pages";
  EXPECT_EQ(guide.GetShownBlock(), guide.GetAssignment());
  EXPECT_EQ(guide.GetAssignment()->GetParent(), &policies);

  // Opened again for another policy: that policy alone.
  CZIGQJProcessMailboxes again;
  ASSERT_TRUE(again.ReadListedConfigs(first, nullptr)) << Codes(again);
  CVOKInfoBlocksAssociated* chosen = PoliciesOf(again.GetAssignment());
  ASSERT_NE(chosen, nullptr);
  ASSERT_EQ(chosen->GetCount(), 1);
  CZIGQJProcessMailboxes other;
  ASSERT_TRUE(other.ReadListedConfigs(second, nullptr)) << Codes(other);
  chosen = PoliciesOf(other.GetAssignment());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetCount(), 1);

  // Only a policy can be processed.
  CZIGQJProcessMailboxes refusing;
  // A bare block of the base class is refused with an error code, not merely ignored; the null
  // block after it is refused as well.
  CVOKInfoBlock plain(0);
  EXPECT_FALSE(refusing.ReadListedConfigs(&plain, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
  EXPECT_FALSE(refusing.ReadListedConfigs(nullptr, nullptr));
}

TEST_F(ProcessGuidesTest, TheArchiveGuideNeedsAConditionSetUpBeforeItsConditionsPageIsLeft) {
  CZPQJPoliciesPST policies;
  auto* policy = AddPolicy<CZPQJPolicyPST>(policies, 33);
  ASSERT_NE(policy, nullptr);
  CZIGQJProcessPSTFiles guide;
  ASSERT_TRUE(guide.ReadListedConfigs(policy, nullptr)) << Codes(guide);
  CVOKWindowStep* conditions = guide.FindStep(CString(u"StepConditions"));
  CVOKWindowStep* summary = guide.FindStep(CString(u"StepSummaryObjects"));
  // Both steps must exist before they are checked: CheckStepAvailable also returns FALSE for a
  // null step, so a page that was not found would look like a page refused for want of a
  // condition.
  ASSERT_NE(conditions, nullptr);
  ASSERT_NE(summary, nullptr);
  EXPECT_FALSE(guide.CheckStepAvailable(conditions, nullptr));
  EXPECT_TRUE(guide.HasErrorCode(CZIGQJProcessPSTFiles::kNoConditionCode)) << Codes(guide);
  // Drops the error of the expected refusal, so that a failure reported below shows only its own
  // codes.
  guide.ClearErrors();
  EXPECT_TRUE(guide.CheckStepAvailable(summary, nullptr)) << Codes(guide);

  // One condition switched on: the page may be left.
  CVOKArrayPtr userConditions;
  VOKCollectSubBlocksOfClass(*guide.GetAssignment(), RUNTIME_CLASS(CVOKCondition), userConditions, FALSE, TRUE);
  CVOKInfoBlock* condition = nullptr;
  // Stops at the first condition a user can configure. If there is none, the pointer stays null
  // and the assertion after the loop ends the test.
  for (INT i = 0; i < userConditions.GetCount() && condition == nullptr; ++i) {
    auto* candidate = static_cast<CVOKInfoBlock*>(userConditions.GetAt(i));
    if (candidate->IsUserConfigured()) condition = candidate;
  }
  ASSERT_NE(condition, nullptr);
  // The value is handed over by address, so it needs a named object of the item's own type.
  const mBOOL on(TRUE);
  ASSERT_TRUE(condition->SetDataItemValue(u"Enabled", &on));
  EXPECT_TRUE(guide.CheckStepAvailable(conditions, nullptr)) << Codes(guide);
  EXPECT_FALSE(guide.CheckStepAvailable(nullptr, nullptr));
}

TEST_F(ProcessGuidesTest, TheIntroductionPresentsItsPagesAndNeedsTheConsoleToFinish) {
  CZIGQJIntroduction guide;
  EXPECT_EQ(StepNames(guide), (std::vector<std::string>{"Welcome", "Text1", "Text2", "Done"}));
  const CZZVOKWindowItem* help = guide.GetItem(CVOKWindowGuide::kHelp);
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->IsVisible());
  auto* done = DYNAMIC_DOWNCAST(CZWGQJIntroductionDone, guide.FindStep(CString(u"Done")));
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->GetChoice(), 0u);
  // Without its dialog, and in a program without a console, there is nowhere
  // to go.
  EXPECT_FALSE(done->WriteListedConfigs(nullptr, nullptr));
  EXPECT_TRUE(done->HasErrorCode(16000115));
}

}  // namespace
}  // namespace windows_tests

#include "product/processing/manual_pst_processing.h"
#include "infoblock/block/subblock_lists.h"

namespace windows_tests {
namespace {

TEST_F(ProcessGuidesTest, ArchiveFilesChosenAtOnceNeedTheGuidesPolicy) {
  CZWGQJProcessPSTFiles step;
  const auto* list = DYNAMIC_DOWNCAST(CZZVOKWindowList, step.GetItem(CZWGQJProcessPSTFiles::kFileList));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->HasCheckboxes());
  EXPECT_TRUE(list->GetSort());
  EXPECT_NE(step.GetItem(CZWGQJProcessPSTFiles::kAddButton), nullptr);

  // Outside a guide that holds a policy nothing is processed.
  CZPQJProcessPSTFilesManual loose;
  EXPECT_FALSE(loose.RunProcess(nullptr));
  EXPECT_TRUE(loose.HasErrorCode(16000115));
  CVOKWindowGuide guide;
  CZPQJPolicyPST policy;
  guide.AddSubBlock(&policy, 0);
  CZPQJProcessPSTFilesManual inGuide;
  // Only the parent link is set; the action is not added to the guide's sub-blocks. That link is
  // enough for it to reach the policy, and with no files chosen the run succeeds.
  inGuide.SetParentLink(&guide);
  EXPECT_TRUE(inGuide.RunProcess(nullptr)) << Codes(inGuide);
  // Locals are destroyed in reverse order: the action, the policy, then the guide. The links are
  // taken apart here while all three still exist, so the guide does not outlive a policy it still
  // lists.
  inGuide.SetParentLink(nullptr);
  guide.RemoveSubBlock(&policy);
}

}  // namespace
}  // namespace windows_tests
