// Whether a name may lie below or around a block. Over trees whose blocks
// are held by more than one block (a block attached to a second owner, a
// block that holds one of its own ancestors): every holder's way down
// counts, a loop is walked once, and a block without sub-blocks holds
// nothing below it. And the trees the walks do not enter are left out: a
// block whose action runs on a thread of its own (that thread changes its
// tree as it runs) and a sub-block excluded from its owner's walks. A block
// inside a running tree still sees its own tree, and once the run has ended
// its names count again, although the shape of the tree did not change.
#include <gtest/gtest.h>

#include "infoblock/block/infoblock.h"

namespace {

// A plain sub-block of the owner by the name; null when it cannot be made.
CVOKInfoBlock* AddNamed(CVOKInfoBlock* owner, const char16_t* name) {
  return owner->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(name), -1);
}

class NameSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_a = AddNamed(&m_top, u"A");
    m_b = AddNamed(&m_top, u"B");
    ASSERT_NE(m_a, nullptr);
    ASSERT_NE(m_b, nullptr);
    m_shared = AddNamed(m_a, u"Shared");
    ASSERT_NE(m_shared, nullptr);
    m_deep = AddNamed(m_shared, u"Deep");
    ASSERT_NE(m_deep, nullptr);
    m_leaf = AddNamed(m_b, u"Leaf");
    ASSERT_NE(m_leaf, nullptr);
  }

  CVOKInfoBlock m_top;
  CVOKInfoBlock* m_a = nullptr;
  CVOKInfoBlock* m_b = nullptr;
  CVOKInfoBlock* m_shared = nullptr;
  CVOKInfoBlock* m_deep = nullptr;
  CVOKInfoBlock* m_leaf = nullptr;
};

TEST_F(NameSearchTest, EveryHolderReachesWhatItHolds) {
  EXPECT_TRUE(m_a->MayHoldNamedBelow(CString(u"deep"), FALSE));
  EXPECT_FALSE(m_b->MayHoldNamedBelow(CString(u"Deep"), FALSE));
  // B holds the shared block too: what lies below it lies below B.
  m_b->AddSubBlock(m_shared, 0);
  EXPECT_TRUE(m_b->MayHoldNamedBelow(CString(u"DEEP"), FALSE));
  EXPECT_TRUE(m_a->MayHoldNamedBelow(CString(u"Deep"), FALSE));
  EXPECT_FALSE(m_b->MayHoldNamedBelow(CString(u"Nowhere"), TRUE));
  EXPECT_TRUE(m_b->RemoveSubBlock(m_shared));
  EXPECT_FALSE(m_b->MayHoldNamedBelow(CString(u"Deep"), FALSE));
  EXPECT_TRUE(m_a->MayHoldNamedBelow(CString(u"Deep"), FALSE));
}

TEST_F(NameSearchTest, ABlockThatHoldsItsAncestorsIsWalkedOnce) {
  // The deepest block holds A and the top: two loops.
  m_deep->AddSubBlock(m_a, 0);
  m_deep->AddSubBlock(&m_top, 0);
  EXPECT_TRUE(m_deep->MayHoldNamedBelow(CString(u"Shared"), FALSE));
  EXPECT_TRUE(m_a->MayHoldNamedBelow(CString(u"Leaf"), FALSE));
  EXPECT_TRUE(m_deep->MayHoldNamedBelow(CString(u"Leaf"), TRUE));
  EXPECT_FALSE(m_deep->MayHoldNamedBelow(CString(u"Nowhere"), TRUE));
  EXPECT_TRUE(m_deep->RemoveSubBlock(&m_top));
  EXPECT_FALSE(m_a->MayHoldNamedBelow(CString(u"Leaf"), FALSE));
  EXPECT_TRUE(m_deep->RemoveSubBlock(m_a));
  EXPECT_FALSE(m_deep->MayHoldNamedBelow(CString(u"Shared"), FALSE));
}

TEST_F(NameSearchTest, ABlockWithoutSubBlocksHoldsNothingBelow) {
  // Not even its own name; around it, the whole tree counts.
  EXPECT_FALSE(m_leaf->MayHoldNamedBelow(CString(u"Leaf"), FALSE));
  EXPECT_FALSE(m_leaf->MayHoldNamedBelow(CString(u"Deep"), FALSE));
  EXPECT_TRUE(m_leaf->MayHoldNamedBelow(CString(u"Deep"), TRUE));
  EXPECT_TRUE(m_leaf->MayHoldNamedBelow(CString(u"a"), TRUE));
  ASSERT_NE(AddNamed(m_leaf, u"Below"), nullptr);
  EXPECT_TRUE(m_leaf->MayHoldNamedBelow(CString(u"below"), FALSE));
}

class NameSearchRunningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_here = AddNamed(&m_top, u"Here");
    m_running = AddNamed(&m_top, u"Running");
    ASSERT_NE(m_here, nullptr);
    ASSERT_NE(m_running, nullptr);
    m_inside = AddNamed(m_running, u"Inside");
    ASSERT_NE(m_inside, nullptr);
    ASSERT_NE(AddNamed(m_inside, u"Deep"), nullptr);
  }

  CVOKInfoBlock m_top;
  CVOKInfoBlock* m_here = nullptr;
  CVOKInfoBlock* m_running = nullptr;
  CVOKInfoBlock* m_inside = nullptr;
};

TEST_F(NameSearchRunningTest, ARunningTreeIsLeftOutUntilItsRunEnds) {
  m_running->SetWalkStop(4242);
  EXPECT_FALSE(m_here->MayHoldNamedBelow(CString(u"Deep"), TRUE));
  // From inside the running tree, its own blocks are there.
  EXPECT_TRUE(m_inside->MayHoldNamedBelow(CString(u"Deep"), FALSE));
  m_running->SetWalkStop(0);
  EXPECT_TRUE(m_here->MayHoldNamedBelow(CString(u"Deep"), TRUE));
}

TEST_F(NameSearchRunningTest, ASubBlockExcludedFromWalksIsLeftOut) {
  m_top.AddExcludedSubBlock(m_running);
  EXPECT_FALSE(m_here->MayHoldNamedBelow(CString(u"Deep"), TRUE));
  EXPECT_TRUE(m_inside->MayHoldNamedBelow(CString(u"Deep"), FALSE));
  m_top.RemoveExcludedSubBlock(m_running);
  EXPECT_TRUE(m_here->MayHoldNamedBelow(CString(u"Deep"), TRUE));
}

}  // namespace
