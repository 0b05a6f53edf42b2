// Conditions on the configuration of rules and policies: which kinds of
// members a rule has switched on (searching below its sub-rules too), and
// whether a policy processes anything, has no actions or only reports.
#include <gtest/gtest.h>

#include "infoblock/errors/error_list.h"
#include "product/policies/content_conditions.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_fixture.h"

namespace content_conditions_tests {

using product_test::ErrorsOf;

void Switch(CVOKInfoBlock* block, BOOL on) {
  ASSERT_NE(block, nullptr);
  const mBOOL value(on);
  ASSERT_TRUE(block->SetDataItemValue(u"Enabled", &value));
}

BOOL Answer(CVOKCondition& condition, CVOKObject* object) {
  BOOL answer = FALSE;
  EXPECT_TRUE(condition.Evaluate(object, answer)) << ErrorsOf(condition);
  return answer;
}

class ContentConditionsTest : public product_test::ProductFixture {};

TEST_F(ContentConditionsTest, TheRuleKindsSearchBelowTheSubRules) {
  CZPQJRuleMessage rule;
  CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition conditions;
  CZCQJRuleMailMessageContainsUserConfiguredEnabledException exceptions;
  CZCQJRuleMailMessageContainsUserConfiguredEnabledAction actions;
  CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments attachmentActions;
  CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks hyperlinkActions;
  CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages messageActions;
  EXPECT_EQ(actions.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZPQJRuleMessage));
  EXPECT_TRUE(attachmentActions.IsKindOf(RUNTIME_CLASS(CZCQJRuleMailMessageContainsUserConfiguredEnabledAction)));

  // A new rule has nothing switched on.
  for (CVOKCondition* condition : std::initializer_list<CVOKCondition*>{
           &conditions, &exceptions, &actions, &attachmentActions, &hyperlinkActions, &messageActions}) {
    EXPECT_FALSE(Answer(*condition, &rule)) << condition->GetClassID();
  }

  // The attachment sub-rule's save: an action of the rule, for attachments;
  // the sub-rule itself does not count.
  auto* attachments = static_cast<CZPQJRuleAttachment*>(rule.GetAttachmentRule());
  Switch(attachments->GetMember(CZPQJRuleAttachment::kSaveID), TRUE);
  EXPECT_TRUE(Answer(actions, &rule));
  EXPECT_TRUE(Answer(attachmentActions, &rule));
  EXPECT_FALSE(Answer(hyperlinkActions, &rule));
  EXPECT_FALSE(Answer(messageActions, &rule));
  EXPECT_FALSE(Answer(conditions, &rule));

  // A message action and a message condition.
  Switch(rule.GetMember(11000011), TRUE);
  Switch(rule.GetMember(14000012), TRUE);
  EXPECT_TRUE(Answer(messageActions, &rule));
  EXPECT_TRUE(Answer(conditions, &rule));
  EXPECT_FALSE(Answer(exceptions, &rule));
  Switch(rule.GetMember(14000030), TRUE);
  EXPECT_TRUE(Answer(exceptions, &rule));
}

TEST_F(ContentConditionsTest, ThePolicyKindsCountTheEnabledActions) {
  CZPQJPolicyPST policy;
  CZCQJConfigDoesAnyProcessing processing;
  CZCQJConfigHasNoActions noActions;
  CZCQJPolicyReportsOnly reportsOnly;
  // The enabled rules set counts as an action.
  EXPECT_TRUE(Answer(processing, &policy));
  EXPECT_FALSE(Answer(noActions, &policy));
  EXPECT_TRUE(Answer(reportsOnly, &policy)) << "no rule does anything but report";

  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  EXPECT_TRUE(Answer(reportsOnly, &policy)) << "an enabled rule is no action of its own";
  Switch(rule->GetMember(11000010), TRUE);
  EXPECT_FALSE(Answer(reportsOnly, &policy));
  // A switched-off rule's actions are not asked.
  Switch(rule, FALSE);
  EXPECT_TRUE(Answer(reportsOnly, &policy));

  // With the rules set switched off nothing in it can run: no actions (the
  // sub-rules and the working actions inside switched-off members included).
  Switch(&policy.GetRules(), FALSE);
  EXPECT_FALSE(Answer(processing, &policy));
  EXPECT_TRUE(Answer(noActions, &policy));

  // Only policies are asked.
  CZPQJRuleMessage notAPolicy;
  for (CVOKCondition* condition : std::initializer_list<CVOKCondition*>{&processing, &noActions, &reportsOnly}) {
    BOOL answer = TRUE;
    EXPECT_FALSE(condition->Evaluate(&notAPolicy, answer));
    EXPECT_TRUE(condition->HasErrorCode(VOK_ERROR_GENERAL));
  }
}

}  // namespace content_conditions_tests
