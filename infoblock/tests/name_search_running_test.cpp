// The answer whether a name may lie below or around a block leaves out the
// trees the walks do not enter: a block whose action runs on a thread of its
// own (that thread changes its tree as it runs) and a sub-block excluded from
// its owner's walks. A block inside a running tree still sees its own tree,
// and once the run has ended its names count again, although the shape of
// the tree did not change.
#include <gtest/gtest.h>

#include "infoblock/block/infoblock.h"

namespace {

class NameSearchRunningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_here = m_top.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Here"), -1);
    m_running = m_top.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Running"), -1);
    ASSERT_NE(m_here, nullptr);
    ASSERT_NE(m_running, nullptr);
    m_inside = m_running->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Inside"), -1);
    ASSERT_NE(m_inside, nullptr);
    ASSERT_NE(m_inside->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Deep"), -1), nullptr);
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
