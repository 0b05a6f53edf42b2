// A rule's steps around the objects of a run: each object starts with a
// cleared record named after the object and the rule, ends by handing a
// copy of its record to the assignment's record of the object, and the end
// of the run gathers the rule's records of every object and sums them; a
// rule switched off before the end of the run leaves its totals alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/rules/action_process.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "product/tests/product_fixture.h"

namespace rule_object_steps_tests {

using product_test::CSizedMessage;
using product_test::ErrorsOf;

class RuleObjectStepsTest : public product_test::ProductFixture {};

TEST_F(RuleObjectStepsTest, TwoObjectsOfARunAreHandedOverGatheredAndSummed) {
  CZPVOKAssignment assignment;
  auto* log = static_cast<CZIBVOKAssignmentIntervalLog*>(
      assignment.CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(), -1));
  ASSERT_NE(log, nullptr);
  CVOKInfoBlocksAssociated* entries = assignment.GetLogAssociatedObjects();
  ASSERT_NE(entries, nullptr);
  CZPQJPolicyPST policy;
  policy.SetParentLink(&assignment);
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  rule->SetConfigID(6);
  const CVOKString ruleName(CString(u"Everything"));
  ASSERT_TRUE(rule->SetDataItemValue(u"DisplayName", &ruleName));

  const std::vector<std::vector<ULONGLONG>> sizes = {{100, 200}, {50}};
  std::vector<CZIBQJAssociatedIntervalLogProcessing*> records;
  for (size_t object = 0; object < sizes.size(); ++object) {
    CVOKInfoBlockAssociated* entry = entries->AddNewAssociated();
    ASSERT_NE(entry, nullptr);
    auto* record = new CZIBQJAssociatedIntervalLogProcessing();
    entry->SetProcessing(record);
    records.push_back(record);
    assignment.SetCurrentRecord(record);

    CVOKProcess target(0);  // any block with a display name
    const CVOKString name(CString(object == 0 ? u"First" : u"Second"));
    ASSERT_TRUE(target.SetDataItemValue(u"DisplayName", &name));
    ASSERT_TRUE(rule->BeginObject(&target)) << ErrorsOf(*rule);
    const CZIBQJRuleMessageAssociatedProcessing& data = rule->GetProcessingData();
    EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 0u) << "each object starts from nothing";
    EXPECT_EQ(data.m_objectName.GetCString(), name.GetCString());
    EXPECT_EQ(data.m_ruleName.GetCString(), CString(u"Everything"));
    EXPECT_EQ(data.m_ruleID.GetValue(), 6u);
    EXPECT_TRUE(data.m_ruleEnabled.GetValue());
    for (const ULONGLONG size : sizes[object]) {
      CSizedMessage message(size);
      ASSERT_TRUE(rule->RunProcess(&message)) << ErrorsOf(*rule);
    }
    ASSERT_TRUE(rule->EndObject());
    // The object's record holds a copy of the rule's.
    ASSERT_EQ(record->m_policyProcessing.m_rulesProcessing.GetCount(), 1);
    auto* copy = static_cast<CZIBQJRuleMessageAssociatedProcessing*>(
        record->m_policyProcessing.m_rulesProcessing.GetObjectAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_messagesProcessedTotal.GetValue(), sizes[object].size());
    EXPECT_EQ(copy->m_objectName.GetCString(), name.GetCString());
  }
  assignment.SetCurrentRecord(nullptr);

  ASSERT_TRUE(rule->EndRun());
  EXPECT_EQ(rule->GetProcessingDataObjects().GetCount(), 2);
  const CZIBQJRuleMessageAssociatedProcessing& totals = rule->GetProcessingDataTotals();
  EXPECT_EQ(totals.m_objectsTotal.GetValue(), 2u);
  EXPECT_EQ(totals.m_messagesPassedSize.GetValue(), 350u);
  EXPECT_EQ(totals.m_messagesProcesedSize.GetValue(), 350u);

  // Switched off before the end of the run, the rule leaves its totals.
  const mBOOL off(FALSE);
  ASSERT_TRUE(rule->SetDataItemValue(u"Enabled", &off));
  ASSERT_TRUE(rule->EndRun());
  EXPECT_EQ(rule->GetProcessingDataObjects().GetCount(), 2);
  EXPECT_EQ(rule->GetProcessingDataTotals().m_objectsTotal.GetValue(), 2u);
}

TEST_F(RuleObjectStepsTest, OutsideAnAssignmentTheStatisticsGoNowhere) {
  CZPQJPolicyPST policy;
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  CVOKProcess target(0);
  const CVOKString name(CString(u"Alone"));
  ASSERT_TRUE(target.SetDataItemValue(u"DisplayName", &name));
  ASSERT_TRUE(rule->BeginObject(&target)) << ErrorsOf(*rule);
  CSizedMessage message(10);
  ASSERT_TRUE(rule->RunProcess(&message)) << ErrorsOf(*rule);
  EXPECT_TRUE(rule->EndObject());
  EXPECT_TRUE(rule->EndRun());
  EXPECT_EQ(rule->GetErrorCount(), 0);
  EXPECT_EQ(rule->GetProcessingDataObjects().GetCount(), 0);
  // Without an object the start fails.
  EXPECT_FALSE(rule->BeginObject(nullptr));
  EXPECT_TRUE(rule->HasErrorCode(16000115));
}

}  // namespace rule_object_steps_tests
