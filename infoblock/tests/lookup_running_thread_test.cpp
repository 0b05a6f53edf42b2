// A lookup that finds no block of its name around its start climbs to the
// ancestors and walks their trees. A block whose action runs on a thread of
// its own is left out of that walk for the whole run, while its thread
// changes its sub-blocks, and is walked again once the thread has let go of
// it: what the run left behind is found then, as reports and a run started
// by hand read it. (Under ThreadSanitizer or AddressSanitizer a walk that
// entered the changing tree is reported.)
#include <gtest/gtest.h>

#include "infoblock/tests/running_fixture.h"

#include <atomic>
#include <thread>

#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action.h"

namespace {

// An action whose thread adds and removes blocks of the name the lookups
// look for, in its own tree, until it is stopped; it leaves one "Result".
class CChangingAction : public CVOKAction {
 public:
  std::atomic<int> rounds{0};

  BOOL ExecuteOnInput() override {
    CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Result"), -1);
    while (!CheckPauseAndStop()) {
      CVOKInfoBlock* inner = CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Inner"), -1);
      if (inner != nullptr) {
        inner->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Target"), -1);
        RemoveSubBlock(inner);
      }
      ++rounds;
      std::this_thread::yield();
    }
    return TRUE;
  }
};

class LookupRunningThreadTest : public RunningFixture {
 protected:
  void SetUp() override {
    RunningFixture::SetUp();
    m_here = m_top.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Here"), -1);
    m_top.AddSubBlock(&m_action, 0, CString(u"Action"));
    CVOKInfoBlock* far = m_top.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Far"), -1);
    ASSERT_NE(m_here, nullptr);
    ASSERT_NE(far, nullptr);
    m_target = far->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Target"), -1);
    ASSERT_NE(m_target, nullptr);
  }
  void TearDown() override {
    m_top.RemoveSubBlock(&m_action);
    RunningFixture::TearDown();
  }
  CVOKObject* Find(const char16_t* name) { return CVOKLookup(CString(name)).Resolve(m_here, FALSE); }

  CVOKInfoBlock m_top;
  CChangingAction m_action;
  CVOKInfoBlock* m_here = nullptr;
  CVOKInfoBlock* m_target = nullptr;
};

TEST_F(LookupRunningThreadTest, TheWalkLeavesARunningTreeOutUntilItsThreadLetsGo) {
  // Before the run the walk reaches the far block.
  EXPECT_EQ(Find(u"Target"), m_target);
  EXPECT_EQ(Find(u"Result"), nullptr);

  ASSERT_TRUE(m_action.Run(nullptr, TRUE));
  EXPECT_NE(m_action.GetWalkStop(), 0u);
  ASSERT_TRUE(WaitUntil([&] { return m_action.rounds.load() > 0; }));

  // Another thread escalates again and again while the run changes its tree.
  std::atomic<int> wrong{0};
  std::atomic<int> seenInside{0};
  std::thread finder([&] {
    const CVOKThreadInfoScope scope;
    for (int i = 0; i < 300; ++i) {
      if (Find(u"Target") != m_target) ++wrong;
      if (Find(u"Result") != nullptr) ++seenInside;
    }
  });
  finder.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(seenInside.load(), 0);

  ASSERT_TRUE(m_action.StopAndWait(TRUE, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return m_action.IsDone() != FALSE; }));
  // Let go: the block is walked again and what the run left is found.
  EXPECT_EQ(m_action.GetWalkStop(), 0u);
  CVOKObject* result = Find(u"Result");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(static_cast<CVOKInfoBlock*>(result)->GetParent(), &m_action);
  EXPECT_EQ(Find(u"Target"), m_target);
}

}  // namespace
