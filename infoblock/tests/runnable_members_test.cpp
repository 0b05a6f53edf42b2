// Members of the condition and action bases: the value evaluation default,
// the section text of conditions and the action's own stop request.
#include <gtest/gtest.h>

#include "core/values.h"
#include "infoblock/action.h"
#include "infoblock/action_condition.h"
#include "infoblock/classes.h"

namespace {

class RunnableMembersTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoBlockLibrary(); }
};

TEST_F(RunnableMembersTest, EvaluateValueDefaultsToFalseWithTheFlagSet) {
  CVOKCondition condition;
  CVOKInfoBlock object;
  BOOL result = TRUE;
  BOOL flag = FALSE;
  EXPECT_TRUE(condition.EvaluateValue(&object, &result, &flag));
  EXPECT_FALSE(result);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(condition.EvaluateValue(nullptr, nullptr, nullptr));
}

TEST_F(RunnableMembersTest, SectionTextOnlyForAPositiveSectionIndex) {
  CVOKCondition condition;
  condition.SetTextResourceID(17, 15000001);
  condition.SetTextResourceID(4, 15000004);
  auto* section = DYNAMIC_DOWNCAST(mINT, condition.GetDataItem(u"SectionIndex"));
  ASSERT_NE(section, nullptr);
  struct Case {
    INT sectionIndex;
    DWORD textKind;
    DWORD expected;
  };
  const Case cases[] = {
      {-1, 17, 15000001}, {0, 17, 15000001}, {1, 17, 15000542}, {7, 17, 15000542},
      {1, 4, 15000004},   {1, 18, 0},
  };
  for (const Case& c : cases) {
    section->SetValue(c.sectionIndex);
    EXPECT_EQ(condition.GetTextResourceID(c.textKind), c.expected)
        << "section " << c.sectionIndex << " kind " << c.textKind;
  }
}

TEST_F(RunnableMembersTest, StopRequestOfAnAction) {
  CVOKAction action;
  EXPECT_FALSE(action.IsStopRequested());
  action.RequestStop();
  EXPECT_TRUE(action.IsStopRequested());
}

}  // namespace
