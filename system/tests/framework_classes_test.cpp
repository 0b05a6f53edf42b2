// The framework classes declared with the file layer: their items and
// embedded sub-blocks.
#include "system/framework_classes.h"

#include <gtest/gtest.h>

#include <vector>

#include "testsupport/fake_application.h"
#include "infoblock/associated/associated.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action_thread.h"
#include "platform/win32/threads.h"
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

// The policies of a process load into a target as policy blocks, each reading
// its configuration; a switched-off process loads nothing.
TEST(FrameworkClassesTest, PoliciesLoadIntoTheTarget) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZPVOKObjectWithPolicies process;
  process.GetPoliciesSelected().SetClasses(RUNTIME_CLASS(CZPVOKPolicy), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));

  // Nothing selected: the target stays empty, which is a failure.
  CVOKInfoBlock empty;
  EXPECT_FALSE(process.LoadPolicies(&empty));
  EXPECT_TRUE(process.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  EXPECT_FALSE(process.LoadPolicies(nullptr));

  CZPVOKPolicy policy;
  const mDWORD id(41);
  policy.SetDataItemValue(u"ConfigID", &id);
  ASSERT_NE(process.GetPoliciesSelected().AddAssociatedFrom(&policy), nullptr);
  // The policy is made in the target, then its configuration cannot be read
  // (it has no folder): the failure is the policy's.
  CVOKInfoBlock target;
  process.ClearErrors();
  EXPECT_FALSE(process.LoadPolicies(&target));
  ASSERT_EQ(target.GetSubBlockCountDirect(), 1);
  EXPECT_TRUE(target.GetSubBlockAt(0)->IsKindOf(RUNTIME_CLASS(CZPVOKPolicy)));
  EXPECT_GT(process.GetErrorCount(), 0);

  // A target whose sub-blocks are not policies is refused.
  CVOKInfoBlock others;
  others.SetSubBlockClass(RUNTIME_CLASS(CZIBVOKUsageData), 1);
  process.ClearErrors();
  EXPECT_FALSE(process.LoadPolicies(&others));
  EXPECT_TRUE(process.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  // Switched off: success at once, nothing made.
  const mBOOL off(FALSE);
  ASSERT_TRUE(process.SetDataItemValue(u"Enabled", &off));
  CVOKInfoBlock untouched;
  EXPECT_TRUE(process.LoadPolicies(&untouched));
  EXPECT_EQ(untouched.GetSubBlockCountDirect(), 0);
}

TEST(FrameworkClassesTest, PolicyTextsAndCachedServerName) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZPVOKPolicy policy(21000001, 0);
  policy.SetTextResourceID(1, 25000001);
  EXPECT_EQ(policy.GetTextResourceID(1), 0u);  // a policy has no class display name
  EXPECT_EQ(policy.GetTextResourceID(23), 15001783u);
  EXPECT_EQ(policy.GetTextResourceID(15), 15000652u);  // as any block

  // The first answer is kept: a later change of the item is not seen.
  const CVOKString first(u"SERVER1");
  policy.AddDataItemCopy(&first, u"ConfigFileServerName", CVOKInfoBlock::kItemNotSaved);
  CVOKString name;
  ASSERT_TRUE(policy.GetConfigFileServerName(name));
  EXPECT_EQ(name.GetCString(), CString(u"SERVER1"));
  const CVOKString second(u"SERVER2");
  policy.SetDataItemValue(u"ConfigFileServerName", &second);
  ASSERT_TRUE(policy.GetConfigFileServerName(name));
  EXPECT_EQ(name.GetCString(), CString(u"SERVER1"));
  // Without a name and without a server above, the failure is kept.
  CZPVOKPolicy bare;
  EXPECT_FALSE(bare.GetConfigFileServerName(name));
  EXPECT_GT(bare.GetErrorCount(), 0);
}

TEST(FrameworkClassesTest, UsageDataFolderIsTheApplications) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZIBVOKUsageData usage;
  EXPECT_EQ(usage.GetClassID(), 13000471u);
  CVOKString folder;
  {
    CVOKScopedApplication none(nullptr);
    EXPECT_FALSE(usage.GetConfigFolderPath(folder));
    EXPECT_TRUE(usage.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  }
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  usage.ClearErrors();
  EXPECT_FALSE(usage.GetConfigFolderPath(folder));  // the application has none
  EXPECT_GT(usage.GetErrorCount(), 0);
  app.SetFolderPath(u"FolderPathUsageData", u"");
  usage.ClearErrors();
  EXPECT_FALSE(usage.GetConfigFolderPath(folder));  // empty
  EXPECT_TRUE(usage.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  app.SetFolderPath(u"FolderPathUsageData", u"C:\\Usage\\");
  ASSERT_TRUE(usage.GetConfigFolderPath(folder));
  EXPECT_EQ(folder.GetCString(), CString(u"C:\\Usage\\"));
}

// A sub-blocks process that records the items its per-item step is given.
class CRecordingSubBlocks : public CZPVOKInfoBlockSubBlocks {
 public:
  BOOL RunItem(CVOKInfoBlock* item) override {
    items.push_back(item);
    return TRUE;
  }
  std::vector<CVOKInfoBlock*> items;
};

// The sub-blocks run takes the handed object while its lookup has no steps,
// and what the lookup reaches once it has some; it puts through the items
// of the block's declared class only.
TEST(FrameworkClassesTest, TheSubBlocksRunPutsTheDeclaredSubBlocksThroughTheItemStep) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  // The run checks for a stop request before each item, as on a worker.
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  CZIBVOKThreadInfo thread;
  const bool registered = GetCurrentThreadInfo() == nullptr;
  if (registered) {
    ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &thread));
  }
  CVOKInfoBlock block;
  block.SetSubBlockClass(RUNTIME_CLASS(CZPVOKPolicy), 1);
  std::vector<CVOKInfoBlock*> policies;
  for (int i = 0; i < 3; ++i) {
    policies.push_back(block.CreateSubBlock(RUNTIME_CLASS(CZPVOKPolicy), 1, CString(), -1));
    ASSERT_NE(policies.back(), nullptr);
  }
  ASSERT_NE(block.CreateSubBlock(RUNTIME_CLASS(CZIBVOKUsageData), 1, CString(), -1), nullptr);

  CRecordingSubBlocks process;
  ASSERT_TRUE(process.RunProcess(&block));
  EXPECT_EQ(process.items, policies) << "the policies in their order, not the other block";

  // Nothing handed and no lookup: the general failure.
  process.items.clear();
  EXPECT_FALSE(process.RunProcess(nullptr));
  EXPECT_TRUE(process.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  // A lookup whose steps reach nothing: the handed block is not used.
  process.ClearErrors();
  process.GetLookup().AddText(CString(u"NoSuchBlock"), TRUE);
  EXPECT_FALSE(process.RunProcess(&block));
  EXPECT_TRUE(process.items.empty());
  EXPECT_EQ(process.GetErrorCount(), 1);
  EXPECT_TRUE(process.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  // A block without a declared class has no items.
  CVOKInfoBlock plain;
  ASSERT_NE(plain.CreateSubBlock(RUNTIME_CLASS(CZPVOKPolicy), 1, CString(), -1), nullptr);
  CRecordingSubBlocks other;
  EXPECT_TRUE(other.RunProcess(&plain));
  EXPECT_TRUE(other.items.empty());

  CZPVOKZPPolicies overPolicies;
  EXPECT_EQ(overPolicies.GetClassID(), 12000092u);
  EXPECT_EQ(overPolicies.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZPVOKPolicies));
  EXPECT_TRUE(overPolicies.IsKindOf(RUNTIME_CLASS(CZPVOKInfoBlockSubBlocks)));
  if (registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
}

}  // namespace
