// The product's assignment wizards: each kind's pages and welcome, the
// archive-file wizard's conditions check and its missing exceptions page,
// and the policies page, which chooses the only policy there is.
#include <filesystem>
#include <string>
#include <vector>

#include "infoblock/errors/error_record.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "system/files/pst_files.h"
#include "windows/product/assignment_wizards.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"
#include "infoblock/block/subblock_lists.h"

namespace windows_tests {
namespace {

// Builds the product's wizards on one archive-file assignment that SetUp creates in a list under a
// server block, and inspects the steps by name or class. The assignment is shared state: what the
// policies page selects stays on it after the wizard is gone, so a test that reads the page twice
// has to clear the selection in between. Wizards and pages are shown a block only while they are
// being asked about it, and are detached afterwards.
bool HasStep(CVOKWindowGuide& guide, const char* name) {
  for (const std::string& step : StepNames(guide)) {
    if (step == name) return true;
  }
  return false;
}

class AssignmentWizardsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    const std::filesystem::path drive = std::filesystem::path(m_root.Path()) / "drive_c";
    // The policies' and assignments' folders the shipped texts name in the
    // settings folder.
    ASSERT_TRUE(shipped_texts::Load(m_app));
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
    std::filesystem::create_directories(drive / "Settings" / "Policies PST");
    std::filesystem::create_directories(drive / "Settings" / "Assignments PST");
    m_server.AddSubBlock(&m_assignments, 0);
    m_assignment =
        DYNAMIC_DOWNCAST(CZPQJAssignmentPSTFiles,
                         m_assignments.CreateSubBlock(RUNTIME_CLASS(CZPQJAssignmentPSTFiles), 1, CString(), -1));
    ASSERT_NE(m_assignment, nullptr);
    m_assignment->SetConfigID(120);
  }
  // The list is a fixture member declared after the server and so destroyed before it; taking it
  // out here keeps the server from holding a pointer to a destroyed block.
  void TearDown() override { m_server.RemoveSubBlock(&m_assignments); }

  // The policy object ends with the call and only its saved configuration remains, so the page has
  // to find it in the store. A failed ASSERT leaves this helper only, not the test that called it.
  static void StorePolicy(DWORD configId, const char16_t* name) {
    CZPQJPolicyPST policy;
    policy.SetConfigID(configId);
    const CVOKString displayName{CString(name)};
    ASSERT_TRUE(policy.SetDataItemValue(u"DisplayName", &displayName));
    ASSERT_TRUE(policy.SaveConfig(FALSE));
  }

  // The choice the policies page makes for the assignment when it is read.
  INT ChosenPolicies() {
    // A new wizard for each call, so that policies stored since the last call are offered.
    // Failures return -1, which no expected count equals; EXPECT is used because ASSERT cannot
    // return from a function with a value.
    CZIGQJAssignmentPSTFiles wizard;
    wizard.SetScheduleSteps(FALSE);
    EXPECT_TRUE(wizard.ReadListedConfigs(m_assignment, nullptr)) << ErrorsOf(wizard);
    CVOKWindowStep* page = nullptr;
    for (INT i = 0; i < wizard.GetStepCount(); ++i) {
      if (wizard.GetStepAt(i)->IsKindOf(RUNTIME_CLASS(CZWGVOKAssignmentPolicies))) page = wizard.GetStepAt(i);
    }
    EXPECT_NE(page, nullptr);
    if (page == nullptr) return -1;
    wizard.SetShownBlock(m_assignment);
    // The page's block is looked up from the assignment the wizard shows, so this has to come
    // between the two SetShownBlock calls. The page keeps the block it was given after the wizard
    // is detached.
    wizard.PrepareStepInfoBlock(page);
    wizard.SetShownBlock(nullptr);
    auto* attachment = DYNAMIC_DOWNCAST(CZPVOKObjectWithPolicies, page->GetShownBlock());
    EXPECT_NE(attachment, nullptr);
    if (attachment == nullptr) return -1;
    // This read makes the choice; the count below is taken from the assignment's own attachment,
    // where the selection remains.
    EXPECT_TRUE(page->ReadListedConfigs(attachment, nullptr)) << ErrorsOf(*page);
    const INT count = attachment->GetPoliciesSelected().GetCount();
    page->SetShownBlock(nullptr);
    return count;
  }

  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZIBVOKADServer m_server;
  CZIBQJAssignmentsPSTFiles m_assignments;
  // Points into m_assignments, which holds the created block; it is not deleted here.
  CZPQJAssignmentPSTFiles* m_assignment = nullptr;
};

TEST_F(AssignmentWizardsTest, EachKindIsBuiltForItsAssignmentsWithItsWelcome) {
  struct Case {
    CZIGVOKAssignment* wizard;
    const CRuntimeClass* assignment;
    const char16_t* welcome;
    DWORD title;
  };
  // None of the six wizards is read before it is checked, so class, welcome file, title and the
  // Welcome step must all be in place after construction.
  CZIGQJAssignmentPSTFiles pst;
  CZIGQJAssignmentExchangePublicFolders folders;
  CZIGQJAssignmentExchangeMailboxes mailboxes;
  CZIGQJAssignmentRunNowPSTFiles pstNow;
  CZIGQJAssignmentRunNowExchangePublicFolders foldersNow;
  CZIGQJAssignmentRunNowExchangeMailboxes mailboxesNow;
  const std::vector<Case> cases = {
      {&pst, RUNTIME_CLASS(CZPQJAssignmentPSTFiles), CZIGQJAssignmentPSTFiles::kWelcomeFile, 15000725},
      {&folders, RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders),
       CZIGQJAssignmentExchangePublicFolders::kWelcomeFile, 15000725},
      {&mailboxes, RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), CZIGQJAssignmentExchangeMailboxes::kWelcomeFile,
       15000725},
      {&pstNow, RUNTIME_CLASS(CZPQJAssignmentPSTFiles), CZIGQJAssignmentRunNowPSTFiles::kWelcomeFile, 15001194},
      {&foldersNow, RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders),
       CZIGQJAssignmentRunNowExchangePublicFolders::kWelcomeFile, 15001194},
      {&mailboxesNow, RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes),
       CZIGQJAssignmentRunNowExchangeMailboxes::kWelcomeFile, 15001194},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wizard->GetRuntimeClass()->m_lpszClassName);
    // A run-now wizard is built for the same assignment class as the editing wizard of its kind;
    // only the welcome file and title differ between the two.
    EXPECT_EQ(c.wizard->GetInfoBlockClass(), c.assignment);
    EXPECT_EQ(c.wizard->GetWelcomeFile().GetCString(), CString(c.welcome));
    EXPECT_EQ(c.wizard->GetTitleTextID(), c.title);
    EXPECT_TRUE(HasStep(*c.wizard, "Welcome"));
  }
  // The registry gives each assignment class its editing wizard.
  EXPECT_EQ(ClassRegistryGetClass(CZIGQJAssignmentPSTFiles::kClassID), RUNTIME_CLASS(CZIGQJAssignmentPSTFiles));
}

TEST_F(AssignmentWizardsTest, TheArchiveWizardHasNoExceptionsPageAndNeedsAConditionSetUp) {
  CZIGQJAssignmentPSTFiles wizard;
  wizard.SetScheduleSteps(FALSE);
  ASSERT_TRUE(wizard.ReadListedConfigs(m_assignment, nullptr)) << ErrorsOf(wizard);
  // HasStep compares whole names exactly, so each of the two names has to be asked for separately.
  EXPECT_FALSE(HasStep(wizard, "StepExceptions"));
  EXPECT_FALSE(HasStep(wizard, "Exceptions"));
  CVOKWindowStep* conditions = wizard.FindStep(CString(u"StepConditions"));
  ASSERT_NE(conditions, nullptr);
  wizard.SetShownBlock(m_assignment);
  // SetUp gives the assignment a configuration ID and nothing else, so no condition is set up and
  // the page is refused.
  EXPECT_FALSE(wizard.CheckStepAvailable(conditions, nullptr));
  EXPECT_TRUE(wizard.HasErrorCode(CZIGQJAssignmentPSTFiles::kNoConditionCode));
  // A step named so in other letters is the conditions page too.
  conditions->SetName(CString(u"stepconditions"));
  // The first refusal left the same code behind; without clearing it, the check below would pass
  // even if the renamed step reported nothing.
  wizard.ClearErrors();
  EXPECT_FALSE(wizard.CheckStepAvailable(conditions, nullptr));
  EXPECT_TRUE(wizard.HasErrorCode(CZIGQJAssignmentPSTFiles::kNoConditionCode));
  CVOKWindowStep* summary = wizard.FindStep(CString(u"StepSummaryObjects"));
  ASSERT_NE(summary, nullptr);
  // The assignment still has no condition, yet the summary page passes: the check applies to the
  // conditions page, while a null step is refused outright.
  EXPECT_TRUE(wizard.CheckStepAvailable(summary, nullptr));
  EXPECT_FALSE(wizard.CheckStepAvailable(nullptr, nullptr));
  wizard.SetShownBlock(nullptr);
}

TEST_F(AssignmentWizardsTest, ThePoliciesPageChoosesTheOnlyPolicyThereIs) {
  StorePolicy(21, u"Quarterly");
  EXPECT_EQ(ChosenPolicies(), 1);
  // With two to choose from, the choice is the administrator's.
  CVOKInfoBlocksAssociated* chosen = nullptr;
  CVOKArrayPtr attachments;
  VOKCollectSubBlocksOfClass(*m_assignment, RUNTIME_CLASS(CZPVOKObjectWithPolicies), attachments, TRUE, TRUE);
  // Exactly one attachment makes GetAt(0) valid and shows it is the one whose selection the page
  // fills.
  ASSERT_EQ(attachments.GetCount(), 1);
  chosen = &static_cast<CZPVOKObjectWithPolicies*>(attachments.GetAt(0))->GetPoliciesSelected();
  // The first call left Quarterly selected on the assignment. Without clearing it, the second
  // count could be 1 from that earlier choice and would say nothing about what the page does with
  // two policies.
  chosen->Clear();
  StorePolicy(22, u"Monthly");
  EXPECT_EQ(ChosenPolicies(), 0);
}

}  // namespace
}  // namespace windows_tests
