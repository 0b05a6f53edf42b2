// The policy guide, the precedence and exclusion windows, the rule wizard
// and the rules list, driven as a person drives them: a page whose input is
// refused stays open with its error, Cancel leaves the policy as it was,
// and what Finish or OK wrote reads back from the policy's file.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialog/wizard/guide.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/policy_exclusions.h"
#include "infoblock/storage/config_road.h"
#include "mapiactions/conditions/message_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/pickers.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "windows/engine/assignment_guide.h"
#include "windows/product/policy_exclusion_windows.h"
#include "windows/product/policy_guide.h"
#include "windows/product/rule_windows.h"
#include "windows/files/location_steps.h"
#include "windows/mail/message_condition_windows.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"
#include "windows/window_lookups.h"
#include "infoblock/block/subblock_lists.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Null means the page holding the control is not on show, so the scripts use this both to wait for
// a page and to check that a refused page stayed. Callers must test the result before sending
// messages to it.
HWND Page(HWND frame, DWORD id) { return automation::FindControl(frame, static_cast<int>(id)); }
// GetDlgItem looks only at direct children, so this serves the frame's own buttons and not the
// controls on a page. A click that fails is recorded, but the script runs on.
void Press(HWND frame, DWORD id) { EXPECT_TRUE(automation::Click(GetDlgItem(frame, static_cast<int>(id)))); }

// A missing item and an item of another type both give the empty string. A comparison with a
// non-empty text therefore also proves that the item is there and is a string.
CString TextItem(const CVOKInfoBlock& block, const char16_t* item) {
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, block.GetDataItem(item));
  return text != nullptr ? text->GetCString() : CString();
}

// The assertion returns from this helper only. A caller carries on after a failed rename, although
// the test is already marked as failed.
void Rename(CVOKInfoBlock& block, const char16_t* name) {
  const CVOKString text{CString(name)};
  ASSERT_TRUE(block.SetDataItemValue(u"DisplayName", &text));
}

// Records the messages shown and answers the questions as told.
class MessageRecorder {
 public:
  // The answerer calls back into this object through the captured pointer, so the recorder has to
  // stay where it was built until it is destroyed. Requests other than messages are turned down
  // with FALSE and not recorded, so Count and Showed speak of messages alone.
  explicit MessageRecorder(BOOL yes = FALSE)
      : m_answerer([this](const platform::PickerRequest& request, std::u16string&) {
          if (request.kind != platform::PickerKind::Message) return FALSE;
          m_texts->push_back(request.text);
          return *m_yes;
        }) {
    *m_yes = yes;
  }
  // The answerer reads the flag anew for each message, so a script can decline a question first
  // and accept the same one later while the window stays open.
  void AnswerYes(BOOL yes) { *m_yes = yes; }
  // TRUE when a message shown held the text.
  bool Showed(std::u16string_view text) const {
    // A part of the message is enough for a match, and messages recorded earlier in the test count
    // as well.
    for (const std::u16string& shown : *m_texts) {
      if (shown.find(text) != std::u16string::npos) return true;
    }
    return false;
  }
  size_t Count() const { return m_texts->size(); }
  std::string All() const {
    std::string out;
    for (const std::u16string& shown : *m_texts) out += CString(shown.c_str()).ToUtf8() + " | ";
    return out;
  }

 private:
  // The texts and the answer are declared before the answerer because members are built in this
  // order and destroyed in reverse. The answerer thus never exists without the two things its
  // callback uses.
  std::shared_ptr<std::vector<std::u16string>> m_texts = std::make_shared<std::vector<std::u16string>>();
  std::shared_ptr<BOOL> m_yes = std::make_shared<BOOL>(FALSE);
  platform::ScopedPickerAnswerer m_answerer;
};

// The rule's member of the class, at any depth (also in its lists of
// associated objects), as the member steps list it; null when none.
CVOKInfoBlock* MemberOf(CVOKInfoBlock* block, const CRuntimeClass* memberClass) {
  // Depth first, in member order: a member that matches is returned before its own members are
  // looked at, and a branch is searched to its end before the next sibling. The starting block
  // itself is not tested. A null block ends the loop at once and gives null.
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* sub = block->GetSubBlockAt(i);
    if (sub == nullptr) continue;
    if (sub->IsKindOf(memberClass)) return sub;
    if (CVOKInfoBlock* found = MemberOf(sub, memberClass)) return found;
  }
  return nullptr;
}

class PolicyWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    const std::filesystem::path drive = std::filesystem::path(m_root.Path()) / "drive_c";
    // The words of the pages and their refusals, and the policies' folder in
    // the settings folder, as the product ships them.
    ASSERT_TRUE(shipped_texts::Load(m_app));
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
    // The folder has to exist before the policy below is saved, and before a test lists it, as
    // iterating over a missing directory throws.
    std::filesystem::create_directories(drive / "Settings" / "Policies Mailbox");
    m_sales = AddPolicy(u"Sales");
    ASSERT_NE(m_sales, nullptr);
    // Saving gives every test one policy that already has its file, next to which a new policy can
    // be tried. Its name is the one the guide later refuses as taken.
    ASSERT_TRUE(m_sales->SaveConfig(FALSE)) << ErrorsOf(*m_sales);
  }

  // The policy is created as a member of m_policies, and the pointer returned is only a view of
  // it. A null name leaves DisplayName unset, which is how a policy reaches the guide as a new
  // one. Nothing is saved here.
  CZPQJPolicyExchangeMailbox* AddPolicy(const char16_t* name) {
    auto* policy =
        DYNAMIC_DOWNCAST(CZPQJPolicyExchangeMailbox,
                         m_policies.CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), 0, CString(), -1));
    if (policy == nullptr) return nullptr;
    // The number is raised before use, so with a start of 40 the Sales policy gets 41 and the next
    // one 42. Distinct numbers matter because ReadStored finds a policy again by its number alone.
    policy->SetConfigID(++m_configId);
    if (name != nullptr) Rename(*policy, name);
    return policy;
  }

  // The policy as its file holds it.
  void ReadStored(CZPQJPolicy& policy, CZPQJPolicyExchangeMailbox& stored) {
    // The caller passes a fresh block. Given the same number and hung under the same parent for
    // the length of the read, it is filled from the file and not from the policy in memory.
    stored.SetConfigID(policy.GetConfigID());
    m_policies.AddSubBlock(&stored, 0);
    const BOOL read = VOKConfigReadIfNeeded(stored, CString(), FALSE);
    // Taken out before the assertion, which may return early: the block is a local of the test,
    // and m_policies must not keep a pointer to it.
    m_policies.RemoveSubBlock(&stored);
    ASSERT_TRUE(read) << ErrorsOf(stored);
  }

  // Shows the guide on the block while the script drives its frame.
  BOOL RunGuide(CVOKWindowGuide& guide, CVOKInfoBlock* block, std::function<void(HWND)> script) {
    // The script has to be registered before the guide is shown, since ShowWindowDialog comes back
    // only when the guide is over. Everything a test does to the open frame therefore happens
    // inside the script.
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, Closing(std::move(script)));
    const BOOL result = guide.ShowWindowDialog(block, nullptr);
    // Without this count, a guide that never opened would look like one that was cancelled,
    // because both can end in FALSE.
    EXPECT_EQ(ready.Runs(), 1);
    return result;
  }

  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZPQJPoliciesMailbox m_policies;
  // Points into m_policies, so it is valid only as long as that collection keeps the policy.
  CZPQJPolicyExchangeMailbox* m_sales = nullptr;
  DWORD m_configId = 40;
};

// No window is opened here. The comparison covers the order of the steps as well as their names.
TEST_F(PolicyWindowsTest, TheGuideBuildsTheWelcomeTheNameAndTheRules) {
  CZIGQJPolicy guide;
  EXPECT_EQ(StepNames(guide), (std::vector<std::string>{"Welcome", "Name", "Rules"}));
  EXPECT_EQ(guide.GetWelcomeFile().GetCString(), CString(CZIGQJPolicy::kWelcomeFile));
  // Finishing writes the policy it made.
  EXPECT_TRUE(guide.IsOnWriteConfigList(CVOKLookup(CString(u"InfoBlock"))));
}

TEST_F(PolicyWindowsTest, TheGuideStaysOnARefusedPageAndWritesTheFinishedPolicy) {
  CZPQJPolicyExchangeMailbox* policy = AddPolicy(nullptr);
  ASSERT_NE(policy, nullptr);
  CZIGQJPolicy guide;
  // Fetched before the guide is shown so that the script can read the step's error codes between
  // two presses of Next.
  CVOKWindowStep* nameStep = guide.FindStep(CString(u"Name"));
  ASSERT_NE(nameStep, nullptr);
  const BOOL result = RunGuide(guide, policy, [&](HWND frame) {
    // Presses Next until the name page is up, at most twice. With the welcome page first, one
    // press is enough; if the name page is already showing, none is made.
    for (int page = 0; page < 2 && Page(frame, CZWGQJBasicRuleSetName::kNameEdit) == nullptr; ++page) {
      Press(frame, CVOKWindowGuide::kNext);
    }
    HWND name = Page(frame, CZWGQJBasicRuleSetName::kNameEdit);
    ASSERT_NE(name, nullptr);
    // No name, then the name another policy has: the page stays, each time
    // with its error.
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_NE(Page(frame, CZWGQJBasicRuleSetName::kNameEdit), nullptr);
    EXPECT_TRUE(nameStep->HasErrorCode(CZWGQJBasicRuleSetName::kEmptyNameCode)) << Codes(*nameStep);
    // Differs from the stored "Sales" only in case, so the refusal below shows that names are
    // compared without regard to case.
    EXPECT_TRUE(automation::SetText(name, u"sales"));
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_NE(Page(frame, CZWGQJBasicRuleSetName::kNameEdit), nullptr);
    EXPECT_TRUE(nameStep->HasErrorCode(CZWGQJBasicRuleSetName::kNameTakenCode)) << Codes(*nameStep);
    EXPECT_TRUE(automation::SetText(name, u"Large attachments"));
    EXPECT_TRUE(automation::SetText(Page(frame, CZWGQJBasicRuleSetName::kDescriptionEdit), u"Moves them out"));
    Press(frame, CVOKWindowGuide::kNext);
    // An assertion in the script leaves the script only, not the test. The error codes of the step
    // and the guide are printed because a refused page is the likeliest reason for the list to be
    // missing.
    ASSERT_NE(Page(frame, CZWGQJRules::kList), nullptr) << Codes(*nameStep) << Codes(guide);
    // Without a rule the guide cannot be finished.
    Press(frame, CVOKWindowGuide::kFinish);
    // A finish that went through would have closed the frame, and the steps after this one need it
    // alive.
    ASSERT_TRUE(IsWindow(frame));
    EXPECT_NE(Page(frame, CZWGQJRules::kList), nullptr);
    // The rule goes straight into the policy while the guide is open, without the rule wizard.
    // That is enough for the second Finish to find a rule.
    ASSERT_NE(policy->GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 0, CString(), -1), nullptr);
    Press(frame, CVOKWindowGuide::kFinish);
  });
  ASSERT_TRUE(result) << Codes(guide) << Codes(*policy);
  // The rules step refused the finish first.
  EXPECT_TRUE(guide.HasErrorCode(CZIGQJPolicy::kNoRuleCode) ||
              guide.FindStep(CString(u"Rules"))->HasErrorCode(CZIGQJPolicy::kNoRuleCode));
  CZPQJPolicyExchangeMailbox stored;
  ReadStored(*policy, stored);
  EXPECT_EQ(TextItem(stored, u"DisplayName"), CString(u"Large attachments"));
  EXPECT_EQ(TextItem(stored, u"Description"), CString(u"Moves them out"));
  // The rule added in the middle of the guide reached the file along with the name and the
  // description.
  EXPECT_EQ(stored.GetRules().GetSubBlockCountDirect(), 1);
}

TEST_F(PolicyWindowsTest, ACancelledGuideWritesNothing) {
  CZPQJPolicyExchangeMailbox* policy = AddPolicy(nullptr);
  ASSERT_NE(policy, nullptr);
  // A default directory_iterator is the end, so the distance is the number of entries in the
  // folder, the saved Sales policy included. It is taken before the guide runs, to be compared
  // with the count afterwards.
  const auto before = std::distance(
      std::filesystem::directory_iterator(std::filesystem::path(m_root.Path()) / "drive_c/Settings/Policies Mailbox"),
      std::filesystem::directory_iterator());
  CZIGQJPolicy guide;
  const BOOL result = RunGuide(guide, policy, [&](HWND frame) {
    for (int page = 0; page < 2 && Page(frame, CZWGQJBasicRuleSetName::kNameEdit) == nullptr; ++page) {
      Press(frame, CVOKWindowGuide::kNext);
    }
    // A valid, unused name is typed first, so that it is Cancel and not a refused name that keeps
    // the policy from being written.
    EXPECT_TRUE(automation::SetText(Page(frame, CZWGQJBasicRuleSetName::kNameEdit), u"Never kept"));
    Press(frame, CVOKWindowGuide::kCancel);
  });
  EXPECT_FALSE(result);
  const auto after = std::distance(
      std::filesystem::directory_iterator(std::filesystem::path(m_root.Path()) / "drive_c/Settings/Policies Mailbox"),
      std::filesystem::directory_iterator());
  EXPECT_EQ(after, before);
}

TEST_F(PolicyWindowsTest, ThePrecedenceIsWrittenOnOKAndKeptOnCancel) {
  CZWPQJRulePrecedence cancelled;
  EXPECT_FALSE(EditDriven(cancelled, *m_sales, CZWPQJRulePrecedence::kTemplate, [](HWND dialog) {
    // The window opens with the policy's current value, here the default, since nothing has set
    // another one.
    EXPECT_EQ(automation::TextOf(Control(dialog, CZWPQJRulePrecedence::kPrecedenceEdit)), u"500");
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWPQJRulePrecedence::kPrecedenceEdit), u"7"));
    automation::Click(Control(dialog, IDCANCEL));
  }));
  // The 7 typed above must not have reached the policy: typing alone changes nothing before OK.
  EXPECT_EQ(m_sales->GetPrecedence(), CZPQJPolicy::kDefaultPrecedence);

  CZWPQJRulePrecedence window;
  const BOOL result = EditDriven(window, *m_sales, CZWPQJRulePrecedence::kTemplate, [&](HWND dialog) {
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWPQJRulePrecedence::kPrecedenceEdit), u"120"));
    automation::Click(Control(dialog, IDOK));
  });
  ASSERT_TRUE(result) << Codes(window) << Codes(*m_sales);
  // Checked twice, in memory here and from the file below, because OK has to do both: change the
  // policy and save it.
  EXPECT_EQ(m_sales->GetPrecedence(), 120u);
  CZPQJPolicyExchangeMailbox stored;
  ReadStored(*m_sales, stored);
  EXPECT_EQ(stored.GetPrecedence(), 120u);
  // Writing the precedence must leave the policy's other items in the file as they were.
  EXPECT_EQ(TextItem(stored, u"DisplayName"), CString(u"Sales"));
}

TEST_F(PolicyWindowsTest, TheExclusionsListShowsOnlyExceptionsAUserSetUp) {
  CZWEVOKPolicyExclusions window;
  // A count of items is never negative, so if the script does not run, -1 fails the comparison at
  // the end instead of passing for an empty list.
  LRESULT rows = -1;
  ShowDriven(window, m_sales, CZWEVOKPolicyExclusions::kTemplate, [&](HWND dialog) {
    // Read while the window is open, because the list control goes away with its dialog.
    rows = SendMessageW(Control(dialog, CZWEVOKPolicyExclusions::kList), LVM_GETITEMCOUNT, 0, 0);
    automation::Click(Control(dialog, IDCANCEL));
  });
  CVOKArrayPtr exclusions;
  VOKCollectSubBlocksOfClass(*m_sales, RUNTIME_CLASS(CZEVOKPolicyExclusions), exclusions, FALSE, TRUE);
  // The expected count below is taken from one set only, so a second set would make the comparison
  // meaningless.
  ASSERT_EQ(exclusions.GetCount(), 1);
  CVOKArrayPtr userConfigured;
  // The array holds untyped pointers. The cast rests on the collecting call above having gathered
  // blocks of the one class asked for.
  auto* set = static_cast<CVOKInfoBlock*>(exclusions.GetAt(0));
  for (INT i = 0; i < set->GetSubBlockCount(); ++i) {
    if (set->GetSubBlockAt(i)->IsUserConfigured()) userConfigured.AddPtr(set->GetSubBlockAt(i));
  }
  // Members that are not user configured have no row, so a set with none configured must give an
  // empty list, not a row for each member.
  EXPECT_EQ(rows, userConfigured.GetCount());
}

// --- The rule wizard -------------------------------------------------------------------------------

class RuleWizardTest : public PolicyWindowsTest {
 protected:
  // Takes the common policy class, so the same helper serves mailbox and public folder policies.
  // The rule belongs to the policy's rule set; a null name leaves it unnamed, as a new rule is.
  CZPQJRuleMessage* AddRule(CZPQJPolicy& policy, const char16_t* name) {
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                  policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 0, CString(), -1));
    if (rule != nullptr && name != nullptr) Rename(*rule, name);
    return rule;
  }
};

TEST_F(RuleWizardTest, APublicFolderRuleLeavesOutTheMessageDirection) {
  CZPQJPoliciesPublicFolders folders;
  auto* policy =
      DYNAMIC_DOWNCAST(CZPQJPolicyExchangePublicFolder,
                       folders.CreateSubBlock(RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder), 0, CString(), -1));
  ASSERT_NE(policy, nullptr);
  CZPQJRuleMessage* rule = AddRule(*policy, u"Old mail");
  ASSERT_NE(rule, nullptr);
  // The rule must start out with the direction condition. Otherwise its absence further down would
  // prove nothing about the wizard.
  ASSERT_NE(rule->FindSubBlockOfClass(RUNTIME_CLASS(CZCVOKMapiMessageInOrOut), FALSE, TRUE), nullptr);
  CZIGQJRuleMessage wizard;
  // Reading the rule into the wizard is what takes the direction members out of it, before any
  // page is shown.
  ASSERT_TRUE(wizard.ReadListedConfigs(rule, nullptr)) << ErrorsOf(wizard);
  EXPECT_EQ(rule->FindSubBlockOfClass(RUNTIME_CLASS(CZCVOKMapiMessageInOrOut), FALSE, TRUE), nullptr);
  EXPECT_EQ(rule->FindSubBlockOfClass(RUNTIME_CLASS(CZEVOKMsgInOrOut), FALSE, TRUE), nullptr);

  // A mailbox rule keeps both; a rule outside a policy is refused.
  CZPQJRuleMessage* mailboxRule = AddRule(*m_sales, u"Inbound");
  CZIGQJRuleMessage mailboxWizard;
  ASSERT_TRUE(mailboxWizard.ReadListedConfigs(mailboxRule, nullptr)) << ErrorsOf(mailboxWizard);
  EXPECT_NE(mailboxRule->FindSubBlockOfClass(RUNTIME_CLASS(CZCVOKMapiMessageInOrOut), FALSE, TRUE), nullptr);
  // Created on its own, without a parent, so the wizard cannot tell from it which kind of policy
  // it belongs to.
  CZPQJRuleMessage loose;
  CZIGQJRuleMessage refusing;
  EXPECT_FALSE(refusing.ReadListedConfigs(&loose, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
}

TEST_F(RuleWizardTest, OnlyANewRuleIsNamedInTheWizard) {
  CZPQJRuleMessage* rule = AddRule(*m_sales, u"Existing");
  ASSERT_NE(rule, nullptr);
  CZIGQJRuleMessage wizard;
  ASSERT_TRUE(wizard.ReadListedConfigs(rule, nullptr));
  CVOKWindowStep* name = wizard.FindStep(CString(u"Name"));
  ASSERT_NE(name, nullptr);
  // The rule is made the shown block before the step's availability is asked for, because the
  // answer is about the rule on show.
  wizard.SetShownBlock(rule);
  // The transient flag is what tells a new rule from an existing one here: the same rule loses and
  // gains the name page as the flag changes.
  rule->SetTransient(FALSE);
  EXPECT_FALSE(wizard.IsStepAvailable(name));
  rule->SetTransient(TRUE);
  EXPECT_TRUE(wizard.IsStepAvailable(name));
  // Lets go of the rule before the wizard and the test's policies are taken down.
  wizard.SetShownBlock(nullptr);
}

TEST_F(RuleWizardTest, TheConditionsAskAboutANewRuleWithoutConditionAndTheActionsNeedOneSetUp) {
  CZPQJRuleMessage* rule = AddRule(*m_sales, nullptr);
  ASSERT_NE(rule, nullptr);
  // Marks the rule as new, the case in which leaving the conditions page without a condition
  // brings up the question.
  rule->SetTransient(TRUE);
  MessageRecorder messages(FALSE);
  CZIGQJRuleMessage wizard;
  CVOKWindowStep* conditions = wizard.FindStep(CString(u"Conditions"));
  CVOKWindowStep* actionsStep = wizard.FindStep(CString(u"Actions"));
  ASSERT_NE(conditions, nullptr);
  ASSERT_NE(actionsStep, nullptr);
  // The result is not looked at, because the script ends with Cancel whatever the pages did.
  RunGuide(wizard, rule, [&](HWND frame) {
    ASSERT_NE(Page(frame, CZWGQJRuleConditions::kList), nullptr);
    // Declined: the page stays.
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_TRUE(
        messages.Showed(u"No condition of this rule is switched on, so the rule applies to every message. Go on?"))
        << messages.All() << Codes(*conditions);
    EXPECT_NE(Page(frame, CZWGQJRuleConditions::kList), nullptr);
    // From here on the same question gets a yes, so the next press of Next leaves the conditions
    // page.
    messages.AnswerYes(TRUE);
    Press(frame, CVOKWindowGuide::kNext);
    HWND actions = Page(frame, CZWGQJRuleActions::kList);
    ASSERT_NE(actions, nullptr);
    // No action ticked.
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_NE(Page(frame, CZWGQJRuleActions::kList), nullptr);
    EXPECT_TRUE(actionsStep->HasErrorCode(CZWGQJRuleActions::kNoActionCode)) << Codes(*actionsStep);
    // Actions ticked but never set up: an action whose window opens as it
    // is ticked is closed unchanged.
    const int rows = static_cast<int>(SendMessageW(actions, LVM_GETITEMCOUNT, 0, 0));
    ASSERT_GT(rows, 0);
    {
      // Lives only in this block, so the windows that open while rows are ticked are closed, and
      // those that come up later are not touched.
      automation::ReadyScript closing;
      closing.OnAny([](HWND dialog) { automation::Close(dialog); });
      for (int row = 0; row < rows; ++row) EXPECT_TRUE(automation::CheckRow(actions, row, true));
    }
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_NE(Page(frame, CZWGQJRuleActions::kList), nullptr);
    // Another refusal than the one for no ticked action: the rows are ticked now, but none of the
    // actions has been set up.
    EXPECT_TRUE(actionsStep->HasErrorCode(25000268)) << Codes(*actionsStep);
    Press(frame, CVOKWindowGuide::kCancel);
  });
}

// The row of the list view whose first column reads the text; -1 when none.
int RowWithText(HWND list, std::u16string_view text) {
  // Returns the first match. The comparison is of the whole text and respects case.
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    // Room for 255 characters and the terminator. A longer text comes back cut off and so cannot
    // match in full.
    char16_t buffer[256] = {};
    // LVM_GETITEMTEXT takes the row from wParam and reads only the subitem, the buffer and its
    // size from the structure, so no mask is set.
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = buffer;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    if (text == std::u16string_view(buffer)) return row;
  }
  return -1;
}

TEST_F(RuleWizardTest, AMemberSetUpAsItIsCheckedIsTakenAndOneLeftUnsetIsNot) {
  CZPQJRuleMessage* rule = AddRule(*m_sales, u"Zip files");
  ASSERT_NE(rule, nullptr);
  // As a new rule it would be asked about having no condition, which gives the check for zero
  // messages below its meaning.
  rule->SetTransient(TRUE);
  MessageRecorder messages(FALSE);
  CZIGQJRuleMessage wizard;
  CVOKWindowStep* conditions = wizard.FindStep(CString(u"Conditions"));
  CVOKWindowStep* actionsStep = wizard.FindStep(CString(u"Actions"));
  ASSERT_NE(conditions, nullptr);
  ASSERT_NE(actionsStep, nullptr);
  RunGuide(wizard, rule, [&](HWND frame) {
    HWND list = Page(frame, CZWGQJRuleConditions::kList);
    ASSERT_NE(list, nullptr);
    const int extension = RowWithText(list, u"Attachment extension");
    ASSERT_GE(extension, 0);
    {
      // Checked, its window opens; "*.zip" and OK.
      automation::ReadyScript ready;
      ready.OnAny(Closing([](HWND dialog) {
        HWND edit = automation::FindControl(dialog, CZWCVOKAttExtensions::kExtensionEdit);
        ASSERT_NE(edit, nullptr) << "the extensions window opens";
        EXPECT_TRUE(automation::SetText(edit, u"*.zip"));
        // The pattern goes into the list with Add before OK is pressed. The count of one checked
        // below is the result of this step.
        EXPECT_TRUE(automation::Click(automation::FindControl(dialog, CZWCVOKAttExtensions::kAddButton)));
        EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
      }));
      EXPECT_TRUE(automation::CheckRow(list, extension, true));
      // The window must have opened exactly once, and is already closed again when CheckRow
      // returns.
      EXPECT_EQ(ready.Runs(), 1);
    }
    // What was set up is the condition's.
    auto* condition =
        DYNAMIC_DOWNCAST(CZCVOKMapiAttachmentExtensions, MemberOf(rule, RUNTIME_CLASS(CZCVOKMapiAttachmentExtensions)));
    // Searched at any depth, since the condition may sit in one of the rule's lists and not
    // directly under the rule.
    ASSERT_NE(condition, nullptr);
    EXPECT_TRUE(condition->IsConfigured());
    ASSERT_EQ(condition->GetExtensions().GetCount(), 1);
    EXPECT_EQ(condition->GetExtensions().GetAt(0).GetCString(), CString(u"*.zip"));
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_FALSE(conditions->HasErrorCode(25000269)) << Codes(*conditions);
    // With a condition switched on and set up, the question about a rule that applies to every
    // message must not come up.
    EXPECT_EQ(messages.Count(), 0u) << messages.All();
    HWND actions = Page(frame, CZWGQJRuleActions::kList);
    ASSERT_NE(actions, nullptr);
    const int move = RowWithText(actions, u"Move attachment");
    ASSERT_GE(move, 0);
    {
      // Checked, its one-page window opens: the home directory, and Finish.
      automation::ReadyScript ready;
      // The window's frame, whichever of its dialogs is ready first (its
      // page comes up inside it).
      bool driven = false;
      // A page is a dialog too, but a child one. It is passed over without setting the flag, so
      // the flag means that the frame itself was driven.
      const auto drive = [&driven](HWND dialog) {
        if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0) return;
        driven = true;
        HWND home = automation::FindControl(dialog, CZWGVOKFileOptionsLocation::kHomeRadio);
        EXPECT_TRUE(home != nullptr && automation::Click(home)) << "the move's location window offers the home folder";
        HWND finish = GetDlgItem(dialog, CVOKWindowGuide::kFinish);
        // Falls back to OK when the window has no Finish button or keeps it hidden.
        if (finish == nullptr || !IsWindowVisible(finish)) finish = GetDlgItem(dialog, IDOK);
        EXPECT_TRUE(automation::Click(finish));
        // Closes a window that the click left open, so that it cannot hold up the tick that opened
        // it.
        if (IsWindow(dialog)) automation::Close(dialog);
      };
      // Registered twice so that the frame still gets its turn when the page is handed over first:
      // the page uses up one call and returns at once, the frame gets the other. The number of
      // runs may thus vary, which is why the flag is checked and not a count.
      ready.OnAny(drive);
      ready.OnAny(drive);
      EXPECT_TRUE(automation::CheckRow(actions, move, true));
      EXPECT_TRUE(driven);
    }
    Press(frame, CVOKWindowGuide::kNext);
    EXPECT_FALSE(actionsStep->HasErrorCode(25000268)) << Codes(*actionsStep);
    // The actions list is gone, so Next was accepted and the wizard has moved on.
    EXPECT_EQ(Page(frame, CZWGQJRuleActions::kList), nullptr);
    Press(frame, CVOKWindowGuide::kCancel);
  });
}

TEST_F(RuleWizardTest, ARuleNameMustBeItsOwn) {
  ASSERT_NE(AddRule(*m_sales, u"Big files"), nullptr);
  // The two names differ only in case, which still counts as taken.
  CZPQJRuleMessage* rule = AddRule(*m_sales, u"big files");
  ASSERT_NE(rule, nullptr);
  CZWGQJRuleName step;
  // The step is asked to write without a wizard around it, so the refusal comes from the step's
  // own check.
  EXPECT_FALSE(step.WriteListedConfigs(rule, nullptr));
  EXPECT_TRUE(step.HasErrorCode(CZWGQJRuleName::kNameTakenCode));
}

TEST_F(RuleWizardTest, ARuleSetWithoutRulesCannotBeLeftAndAnEmptiedOneAsksForARule) {
  CZWGQJBasicRuleSetRules step;
  // The step works on the rule set, not on the policy. The set is empty because the fixture adds
  // no rules to Sales.
  EXPECT_FALSE(step.WriteListedConfigs(&m_sales->GetRules(), nullptr));
  EXPECT_TRUE(step.HasErrorCode(CZWGQJRules::kNoRuleCode));
  ASSERT_NE(AddRule(*m_sales, u"Only"), nullptr);
  // The same step object is used again after its refusal, so the earlier error must not stop it
  // once a rule exists.
  EXPECT_TRUE(step.WriteListedConfigs(&m_sales->GetRules(), nullptr)) << ErrorsOf(step);
}

}  // namespace
}  // namespace windows_tests
