// Whether a name may lie below or around a block, over trees whose blocks
// are held by more than one block (a block attached to a second owner, a
// block that holds one of its own ancestors): every holder's way down
// counts, a loop is walked once, and a block without sub-blocks holds
// nothing below it.
#include <gtest/gtest.h>

#include "infoblock/block/infoblock.h"

namespace {

class NameSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_a = m_top.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"A"), -1);
    m_b = m_top.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"B"), -1);
    ASSERT_NE(m_a, nullptr);
    ASSERT_NE(m_b, nullptr);
    m_shared = m_a->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Shared"), -1);
    ASSERT_NE(m_shared, nullptr);
    m_deep = m_shared->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Deep"), -1);
    ASSERT_NE(m_deep, nullptr);
    m_leaf = m_b->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Leaf"), -1);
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
  ASSERT_NE(m_leaf->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Below"), -1), nullptr);
  EXPECT_TRUE(m_leaf->MayHoldNamedBelow(CString(u"below"), FALSE));
}

}  // namespace
