// Small members of the info block: direct sub-block tests, member reset,
// image indices, typed sub-block access, the error display.
#include <gtest/gtest.h>

#include "testsupport/fake_application.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/subblock_lists.h"

namespace {

class CTestKeyed : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestKeyed)

 public:
  // The key item is registered by address once, so a later SetKey changes the key that comparisons
  // see without registering it again.
  CTestKeyed() { SetUniqueKeyDataItem(&m_key, CVOKInfoBlock::kItemSaved); }
  void SetKey(DWORD key) { m_key.SetValue(key); }

 private:
  mDWORD m_key;
};
// Adds nothing to its base; it is there to show that a declared class also covers blocks derived
// from it.
class CTestKeyedKind : public CTestKeyed {
  DECLARE_DYNCREATE(CTestKeyedKind)
};
class CTestOther : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestOther)
};
// The second argument is the base that IsKindOf climbs to, so it has to agree with the C++ base
// class.
IMPLEMENT_DYNCREATE(CTestKeyed, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestKeyedKind, CTestKeyed)
IMPLEMENT_DYNCREATE(CTestOther, CVOKInfoBlock)

TEST(InfoBlockMembers, HasBlockOfClassLooksOneLevelDown) {
  CVOKInfoBlock root;
  CVOKInfoBlock* other = root.CreateSubBlock(RUNTIME_CLASS(CTestOther), 1, u"", -1);
  ASSERT_NE(other, nullptr);
  // Placed below other rather than root, so the same block is out of reach from root but a direct
  // hit from other.
  ASSERT_NE(other->CreateSubBlock(RUNTIME_CLASS(CTestKeyed), 1, u"", -1), nullptr);

  EXPECT_TRUE(VOKHasBlockOfClass(root, RUNTIME_CLASS(CVOKInfoBlock)));  // itself
  EXPECT_TRUE(VOKHasBlockOfClass(root, RUNTIME_CLASS(CTestOther)));
  EXPECT_FALSE(VOKHasBlockOfClass(root, RUNTIME_CLASS(CTestKeyed)));  // two levels down
  EXPECT_FALSE(VOKHasBlockOfClass(root, nullptr));
  EXPECT_TRUE(VOKHasBlockOfClass(*other, RUNTIME_CLASS(CTestKeyed)));
}

TEST(InfoBlockMembers, ResetMembersRemovesOnlyTheDeclaredClass) {
  CVOKInfoBlock root;
  root.CreateSubBlock(RUNTIME_CLASS(CTestKeyed), 1, u"", -1);
  root.CreateSubBlock(RUNTIME_CLASS(CTestOther), 1, u"", -1);
  root.CreateSubBlock(RUNTIME_CLASS(CTestKeyedKind), 1, u"", -1);
  CTestKeyed attached;  // attached, not owned: unlinked, not deleted
  root.AddSubBlock(&attached, 1);
  ASSERT_EQ(root.GetSubBlockCountDirect(), 4);

  root.ResetMembers();  // no declared class: nothing goes
  EXPECT_EQ(root.GetSubBlockCountDirect(), 4);

  // Declaring the class after the blocks were added is enough: the reset applies it to those
  // already present.
  ASSERT_TRUE(root.SetSubBlockClass(RUNTIME_CLASS(CTestKeyed), 1));
  root.ResetMembers();
  // Of the four blocks, the two CTestKeyed and the derived CTestKeyedKind go, which leaves the
  // CTestOther.
  ASSERT_EQ(root.GetSubBlockCountDirect(), 1);
  EXPECT_TRUE(root.GetSubBlockAt(0)->IsKindOf(RUNTIME_CLASS(CTestOther)));
  EXPECT_EQ(attached.GetParent(), nullptr);
}

TEST(InfoBlockMembers, HasSubBlockWithKeyOfComparesDirectSubBlocks) {
  CVOKInfoBlock root;
  auto* child = static_cast<CTestKeyed*>(root.CreateSubBlock(RUNTIME_CLASS(CTestKeyed), 1, u"", -1));
  ASSERT_NE(child, nullptr);
  child->SetKey(7);
  auto* grandchild = static_cast<CTestKeyed*>(child->CreateSubBlock(RUNTIME_CLASS(CTestKeyed), 1, u"", -1));
  // Key 9 exists only at the grandchild, so a probe with 9 fails unless the comparison wrongly
  // goes deeper than one level.
  grandchild->SetKey(9);

  // The probe is never attached to root; it only carries the key to compare, and is reused with
  // another one.
  CTestKeyed probe;
  probe.SetKey(7);
  EXPECT_TRUE(VOKHasSubBlockWithKeyOf(root, &probe));
  probe.SetKey(9);
  EXPECT_FALSE(VOKHasSubBlockWithKeyOf(root, &probe));
  EXPECT_FALSE(VOKHasSubBlockWithKeyOf(root, nullptr));
  // A block without a unique key item matches nothing, rather than counting as equal to some
  // sub-block.
  CVOKInfoBlock keyless;
  EXPECT_FALSE(VOKHasSubBlockWithKeyOf(root, &keyless));
}

TEST(InfoBlockMembers, ImageIndices) {
  // A selected image of -1 falls back to the normal one, so 3 and -1 give 3 even when selected.
  // Zero is a real index and must not be taken for unset: 3 and 0 give 0. Unselected, 3 and 5 give
  // 3.
  const struct {
    int image;
    int selectedImage;
    BOOL selected;
    int expected;
  } cases[] = {
      {-1, -1, TRUE, -1}, {3, -1, TRUE, 3}, {3, 5, TRUE, 5}, {3, 5, FALSE, 3}, {3, 0, TRUE, 0},
  };
  for (const auto& c : cases) {
    CVOKInfoBlock block;
    block.SetImageIndex(c.image, c.selectedImage);
    EXPECT_EQ(block.GetImageIndex(c.selected), c.expected) << c.image << " " << c.selectedImage;
  }
}

TEST(InfoBlockMembers, SubBlockRecordsAndTypedAccess) {
  CVOKInfoBlock root;
  root.CreateSubBlock(RUNTIME_CLASS(CTestOther), 1, u"", -1);
  root.CreateSubBlock(RUNTIME_CLASS(CTestKeyed), 1, u"", -1);
  EXPECT_NE(root.GetSubBlockInfo(0), nullptr);
  EXPECT_EQ(root.GetSubBlockInfo(-1), nullptr);
  // Two sub-blocks occupy positions 0 and 1, so 2 is the first position past the end.
  EXPECT_EQ(root.GetSubBlockInfo(2), nullptr);
  // The position counts all sub-blocks, not just those of the asked class: position 0 holds a
  // CTestOther, so the typed access gives null although a CTestKeyed follows at 1.
  EXPECT_EQ(root.GetSubBlockOfClassAt<CTestKeyed>(0), nullptr);
  EXPECT_NE(root.GetSubBlockOfClassAt<CTestKeyed>(1), nullptr);
  EXPECT_EQ(root.GetSubBlockOfClassAt<CTestKeyed>(5), nullptr);
  EXPECT_FALSE(root.IsConfigured());
}

TEST(InfoBlockMembers, ShowErrorsShowsAndLogsNothing) {
  // Installed for the length of the test so that its log lines can be checked at the end; declared
  // before the scope, it outlives it.
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  CVOKInfoBlock block;
  block.ErrorFail();
  VOKShowErrors(&block, 0);
  VOKShowErrors(nullptr, 0);
  EXPECT_TRUE(app.LogLines().empty());
}

}  // namespace
