// Mail-message rules: the members of a new rule in their order, switched
// off; the stored IDs that load the product's kinds; the run of one message
// counting what it examined, passed and processed; the rules set running
// every enabled rule in order and stopping at the first failure; a policy
// handing a message to its rules.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/messages/mapi_message_block.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "product/tests/product_fixture.h"

namespace rule_message_tests {

using product_test::CSizedMessage;
using product_test::ErrorsOf;
using product_test::FlagItem;
using product_test::Switch;

class RuleMessageTest : public product_test::ProductFixture {};

TEST_F(RuleMessageTest, ANewRuleHoldsItsMembersInOrderSwitchedOff) {
  CZPQJRuleMessage rule;
  EXPECT_EQ(rule.GetClassID(), 22000013u);
  EXPECT_EQ(rule.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  EXPECT_TRUE(rule.IsUserConfigured());
  EXPECT_TRUE(FlagItem(&rule, u"Configured"));
  CString description;
  EXPECT_TRUE(rule.GetNumberedText(18, description));
  EXPECT_EQ(description, CString(u"QK Rule Description.ibs"));
  EXPECT_EQ(rule.GetSubBlockIDMapping(11000016), 21000020u);
  EXPECT_EQ(rule.GetSubBlockIDMapping(11000024), 21000019u);
  for (const char16_t* name : {u"ProcessingData", u"ProcessingDataTotals", u"ProcessingDataObjects"}) {
    EXPECT_NE(rule.GetDataItem(CString(name)), nullptr);
  }
  EXPECT_EQ(rule.GetDataItem(CString(u"UniqueKey")), rule.GetUniqueKey());

  // The PST files list comes first and is not saved with the rule.
  ASSERT_GT(rule.GetSubBlockCountDirect(), 0);
  EXPECT_EQ(rule.GetSubBlockAt(0), &rule.GetPSTFiles());
  EXPECT_FALSE(rule.GetSubBlockFlag(&rule.GetPSTFiles()));

  // The configurable members follow in their fixed order: every one whose
  // class this program holds, user-configured and switched off.
  const std::span<const DWORD> ids = CZPQJRuleMessage::MemberClassIDs();
  ASSERT_EQ(ids.size(), 47u);
  EXPECT_EQ(ids[0], 14000017u);
  EXPECT_EQ(ids[1], 14000035u);
  EXPECT_EQ(ids[35], 14000027u);
  EXPECT_EQ(ids[36], 11000011u);
  EXPECT_EQ(ids[46], 11000010u);
  std::vector<DWORD> expected;
  for (const DWORD id : ids) {
    if (ClassRegistryGetClass(id) != nullptr) expected.push_back(id);
  }
  std::vector<DWORD> members;
  for (INT i = 0; i < rule.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = rule.GetSubBlockAt(i);
    if (block == nullptr || !block->IsUserConfigured()) continue;
    members.push_back(ClassRegistryGetID(block->GetRuntimeClass()));
    EXPECT_FALSE(FlagItem(block, u"Enabled")) << members.back();
  }
  EXPECT_EQ(members, expected);
  EXPECT_GE(members.size(), 20u) << "the message conditions, exceptions and property actions are built";
  for (const DWORD id : ids) {
    EXPECT_EQ(rule.GetMember(id) != nullptr, ClassRegistryGetClass(id) != nullptr) << id;
  }
  // The attachment-count condition starts at three attachments.
  if (CVOKInfoBlock* count = rule.GetMember(14000016)) {
    const auto* number = DYNAMIC_DOWNCAST(mDWORD, count->GetDataItem(CString(u"NumberOfAttachments")));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetValue(), 3u);
  }
  // Without a policy above, the key is the stored one.
  const auto* key = DYNAMIC_DOWNCAST(mDWORDID, rule.GetUniqueKey());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetValue(), 0u);
}

TEST_F(RuleMessageTest, ANewRulePassesAndProcessesEveryMessage) {
  CZPQJRuleMessage rule;
  for (const ULONGLONG size : {100ull, 200ull, 0x1'0000'0000ull}) {
    CSizedMessage message(size);
    ASSERT_TRUE(rule.RunProcess(&message)) << ErrorsOf(rule);
  }
  const CZIBQJRuleMessageAssociatedProcessing& data = rule.GetProcessingData();
  EXPECT_TRUE(data.m_initializedProcessing.GetValue());
  EXPECT_FALSE(data.m_attachmentsExamined.GetValue());
  EXPECT_FALSE(data.m_hyperlinksExamined.GetValue());
  EXPECT_FALSE(data.m_messageActionsExist.GetValue());
  EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 3u);
  EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 3u);
  EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 3u);
  EXPECT_EQ(data.m_messagesPassedSize.GetValue(), 0x1'0000'012Cull);
  EXPECT_EQ(data.m_messagesProcesedSize.GetValue(), 0x1'0000'012Cull);

  // Anything but a message is the general failure and counts nothing.
  CVOKInfoBlock other;
  EXPECT_FALSE(rule.RunProcess(&other));
  EXPECT_FALSE(rule.RunProcess(nullptr));
  EXPECT_TRUE(rule.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 3u);
}

TEST_F(RuleMessageTest, AFailingActionStopsTheRunAfterTheMessagePassed) {
  CZPQJRuleMessage rule;
  // Marking a message read needs its store: this message has none.
  Switch(rule.GetMember(11000011), TRUE);
  CSizedMessage message(42);
  EXPECT_FALSE(rule.RunProcess(&message));
  EXPECT_GT(rule.GetErrorCount(), 0);
  const CZIBQJRuleMessageAssociatedProcessing& data = rule.GetProcessingData();
  EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_messagesPassedTotal.GetValue(), 1u);
  EXPECT_EQ(data.m_messagesPassedSize.GetValue(), 42u);
  EXPECT_EQ(data.m_messagesProcessedTotal.GetValue(), 0u);
  EXPECT_EQ(data.m_messagesProcesedSize.GetValue(), 0u);
  // What the rule has switched on is noted for its summaries.
  EXPECT_TRUE(data.m_messageActionsExist.GetValue());
  EXPECT_FALSE(data.m_messageConditionsExist.GetValue());
  EXPECT_FALSE(data.m_messageExceptionsExist.GetValue());
}

TEST_F(RuleMessageTest, TheRulesSetRunsEveryEnabledRuleInOrder) {
  CZPQJPolicyPST policy;
  CZPQJRulesMessage& rules = policy.GetRules();
  EXPECT_EQ(rules.GetClassID(), 22000003u);
  EXPECT_EQ(rules.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  std::vector<CZPQJRuleMessage*> made;
  for (int i = 0; i < 3; ++i) {
    auto* rule =
        DYNAMIC_DOWNCAST(CZPQJRuleMessage, rules.CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    ASSERT_NE(rule, nullptr);
    rule->SetConfigID(static_cast<DWORD>(i + 1));
    made.push_back(rule);
  }
  Switch(made[1], FALSE);
  policy.SetConfigID(40);
  const auto* key = DYNAMIC_DOWNCAST(mDWORDID, made[2]->GetUniqueKey());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetValue(), 43u);

  CSizedMessage message(10);
  ASSERT_TRUE(policy.RunProcess(&message)) << ErrorsOf(policy);
  ASSERT_TRUE(policy.RunProcess(&message)) << ErrorsOf(policy);
  EXPECT_EQ(made[0]->GetProcessingData().m_messagesProcessedTotal.GetValue(), 2u);
  EXPECT_EQ(made[1]->GetProcessingData().m_messagesExaminedTotal.GetValue(), 0u) << "a switched-off rule";
  EXPECT_EQ(made[2]->GetProcessingData().m_messagesProcessedTotal.GetValue(), 2u);

  // A failing rule keeps the rules after it from the message; its errors
  // pass up to the rules set and the policy.
  Switch(made[0]->GetMember(11000011), TRUE);
  EXPECT_FALSE(policy.RunProcess(&message));
  EXPECT_GT(rules.GetErrorCount(), 0);
  EXPECT_GT(policy.GetErrorCount(), 0) << ErrorsOf(policy);
  EXPECT_EQ(made[0]->GetProcessingData().m_messagesExaminedTotal.GetValue(), 3u);
  EXPECT_EQ(made[2]->GetProcessingData().m_messagesExaminedTotal.GetValue(), 2u);
}

}  // namespace rule_message_tests
