// A rule that runs for an analysis: its tests and counts are those of a real
// run, but no action of the message, of its attachments or of the links in
// its body changes anything; outside an analysing object the same rule acts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_mail_fixture.h"

namespace analysis_run_tests {

using product_test::BinaryBytes;
using product_test::Codes;
using product_test::MailMessage;

// Each test delivers one message, keeps its stored bytes, runs a policy over the opened message
// and compares the bytes afterwards. The policy is linked to an object and the object to the
// fixture's server, and the analysis flag is set on the object alone, so the rule's IsAnalysisRun
// has to get its answer from above the rule. Both parent links and the switches are in place
// before Run; the counts are read afterwards from the rule's processing data.
constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";
constexpr DWORD kMessageDeleteID = 11000010;
constexpr DWORD kMarkAsReadID = 11000011;

// A failed ASSERT returns from this helper only: the test is marked as failed, but the caller goes
// on to its next switch.
void Switch(CVOKInfoBlock* block, BOOL on) {
  ASSERT_NE(block, nullptr);
  const mBOOL value(on);
  ASSERT_TRUE(block->SetDataItemValue(u"Enabled", &value));
}

class AnalysisRunTest : public product_test::ProductMailFixture {
 protected:
  // A rule that would act on everything: links of the http protocol
  // deleted, attachments deleted, the message marked as read and deleted.
  static CZPQJRuleMessage* AddActingRule(CZPQJPolicy& policy) {
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                  policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    // ASSERT macros need a void function, so a missing rule or sub-rule is reported as nullptr and
    // the caller asserts on it.
    if (rule == nullptr) return nullptr;
    auto* hyperlinks = DYNAMIC_DOWNCAST(CZPQJRuleHyperlink, rule->GetHyperlinkRule());
    auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
    if (hyperlinks == nullptr || attachments == nullptr) return nullptr;
    // Only the condition's Enabled item is set; the protocol it compares with stays as the new
    // rule holds it.
    Switch(hyperlinks->GetMember(CZPQJRuleHyperlink::kProtocolConditionID), TRUE);
    Switch(hyperlinks->GetMember(CZPQJRuleHyperlink::kDeleteID), TRUE);
    Switch(attachments->GetMember(CZPQJRuleAttachment::kDeleteID), TRUE);
    Switch(rule->GetMember(kMarkAsReadID), TRUE);
    Switch(rule->GetMember(kMessageDeleteID), TRUE);
    return rule;
  }

  // A message with an attachment and a link in its text.
  std::string DeliverLinked() {
    std::string mime = MailMessage("Links", kDate, "report.pdf", BinaryBytes(4000));
    const size_t at = mime.find("The report is attached.");
    // 23 is the length of the sentence searched for, so exactly that sentence gives way to the 40
    // characters with the link. If the sentence were missing, at would be npos and replace would
    // throw.
    mime.replace(at, 23, "See http://example.org/report.pdf today.");
    return Deliver(mime);
  }
};

TEST_F(AnalysisRunTest, AnAnalysingObjectsRuleCountsEveryActionAndRunsNone) {
  const std::string name = DeliverLinked();
  const std::string before = Stored(name);

  // Declared before the policy and so destroyed after it, which keeps the policy's parent link
  // valid for the policy's whole life.
  CZPQJPSTWithPolicies object;
  object.SetParentLink(&m_server);
  object.SetAnalysis(TRUE);
  CZPQJPolicyPST policy;
  policy.SetParentLink(&object);
  CZPQJRuleMessage* rule = AddActingRule(policy);
  ASSERT_NE(rule, nullptr);
  EXPECT_TRUE(rule->IsAnalysisRun());
  {
    // The scope releases the message before the store is read again, so the comparison also covers
    // anything its release writes.
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(name);
    ASSERT_TRUE(policy.Run(message.get(), FALSE)) << Codes(policy);
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing both whole messages.
  EXPECT_TRUE(Stored(name) == before) << "the message, its attachment and its link are as they were";

  const CZIBQJRuleMessageAssociatedProcessing& data = rule->GetProcessingData();
  EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 1u);
  // Processed counts rise to 1 although the bytes above are unchanged: they count what the actions
  // would have handled.
  EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 1u);
  // The one message that passed is also the one processed, so the two sizes must agree whatever
  // the message's length.
  EXPECT_EQ(data.m_messagesProcesedSize.GetValue(), data.m_messagesPassedSize.GetValue());
  EXPECT_EQ(data.m_attachmentsPassedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_attachmentsProcessedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_hyperlinksPassedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_hyperlinksProcessedTotal.GetValue(), 1u);
}

TEST_F(AnalysisRunTest, OutsideAnAnalysisTheSameKindOfRuleActs) {
  const std::string name = DeliverLinked();
  const std::string before = Stored(name);
  CZPQJPSTWithPolicies object;
  object.SetParentLink(&m_server);
  CZPQJPolicyPST policy;
  policy.SetParentLink(&object);
  // The rule is built here without AddActingRule because that one also deletes the message, which
  // must still be there to be read after the run.
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  auto* hyperlinks = DYNAMIC_DOWNCAST(CZPQJRuleHyperlink, rule->GetHyperlinkRule());
  ASSERT_NE(hyperlinks, nullptr);
  Switch(hyperlinks->GetMember(CZPQJRuleHyperlink::kProtocolConditionID), TRUE);
  Switch(hyperlinks->GetMember(CZPQJRuleHyperlink::kDeleteID), TRUE);
  Switch(rule->GetMember(kMarkAsReadID), TRUE);
  EXPECT_FALSE(rule->IsAnalysisRun());
  {
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(name);
    ASSERT_TRUE(policy.Run(message.get(), FALSE)) << Codes(policy);
  }
  EXPECT_FALSE(Stored(name) == before) << "the link went";
  platform::MessageInfo info;
  ASSERT_EQ(m_store->GetMessageInfo(m_folder, name, &info), S_OK);
  // S is the Maildir flag for a seen message.
  EXPECT_NE(info.flags.find('S'), std::string::npos) << "the message was marked as read";
  EXPECT_EQ(rule->GetProcessingData().m_hyperlinksProcessedTotal.GetValue(), 1u);
  EXPECT_EQ(rule->GetProcessingData().m_messagesProcessedTotal.GetValue(), 1u);
}

}  // namespace analysis_run_tests
