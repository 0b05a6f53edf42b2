// The framework classes declared with the file layer: their items and
// embedded sub-blocks.
#include "system/framework_classes.h"

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "system/classes.h"

namespace {

TEST(FrameworkClassesTest, ProcessesOverSubBlocksAndPolicies) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZPVOKObjectWithPolicies process;
  EXPECT_EQ(process.GetClassID(), 12000100u);
  EXPECT_EQ(process.FindSubBlock(u"PoliciesSelected"), &process.GetPoliciesSelected());
  EXPECT_EQ(process.GetPoliciesSelected().GetClassID(), 13000329u);
  CZPVOKPolicy policy(21000001, 25000001);
  EXPECT_EQ(policy.GetClassID(), 21000001u);
  CZPVOKInfoBlockSubBlocks subBlocks;
  EXPECT_EQ(subBlocks.GetClassID(), 12000038u);
  EXPECT_EQ(subBlocks.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));
}

}  // namespace
