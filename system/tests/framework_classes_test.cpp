// The framework classes declared with the file layer: their items and
// embedded sub-blocks.
#include "system/framework_classes.h"

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "system/classes.h"

namespace {

TEST(FrameworkClassesTest, MultipleObjectConditionsAndExceptions) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CVOKExceptionsMultipleObjects exceptions;
  EXPECT_EQ(exceptions.GetClassID(), 14000140u);
  EXPECT_TRUE(exceptions.IsEnabled());
  EXPECT_EQ(exceptions.GetExceptions().GetClassID(), 13000098u);
  EXPECT_EQ(exceptions.GetExceptions().GetSubBlockCount(), 0);
  EXPECT_TRUE(exceptions.IsWalkExcluded(&exceptions.GetExceptions()));
  for (const char16_t* name : {u"ExceptionsType", u"ObjectsType", u"LookupObjects", u"Enabled"}) {
    EXPECT_TRUE(exceptions.HasDataItem(name));
  }
  CVOKConditionsMultipleObjects conditions;
  EXPECT_EQ(conditions.GetClassID(), 14000139u);
  EXPECT_TRUE(conditions.IsWalkExcluded(&conditions.GetConditions()));
  EXPECT_TRUE(conditions.IsSubBlock(&conditions.GetConditions()));
  for (const char16_t* name : {u"ConditionsType", u"ObjectsType", u"LookupObjects"}) {
    EXPECT_TRUE(conditions.HasDataItem(name));
  }
}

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
