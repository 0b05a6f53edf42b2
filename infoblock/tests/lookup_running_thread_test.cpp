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

// An action whose thread adds and removes blocks of a name (by default the
// one the lookups look for), in its own tree, until it is stopped; it leaves
// one "Result". With excludeInner it also leaves each added block out of its
// walks while it holds it, as a rule's exception does with its condition.
class CChangingAction : public CVOKAction {
 public:
  std::atomic<int> rounds{0};
  const char16_t* changedName = u"Target";
  bool excludeInner = false;

  BOOL ExecuteOnInput() override {
    CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Result"), -1);
    while (!CheckPauseAndStop()) {
      CVOKInfoBlock* inner = CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Inner"), -1);
      if (inner != nullptr) {
        inner->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(changedName), -1);
        if (excludeInner) AddExcludedSubBlock(inner);
        if (excludeInner) RemoveExcludedSubBlock(inner);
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

// A lookup that starts inside the running block's tree, on another thread,
// climbs through that block and lists its sub-blocks while the block's
// thread adds and removes some: it reaches the blocks around it and what the
// run made, and never reads a list in the middle of a change (as a real-time
// lane's lookups climb through the processor's block). Each walk passes the
// blocks the run adds and removes ("Changing").
TEST_F(LookupRunningThreadTest, AClimbListsAnAncestorRunningOnAnotherThreadWhileItChanges) {
  CVOKInfoBlock* lane = m_action.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Lane"), -1);
  ASSERT_NE(lane, nullptr);
  CVOKInfoBlock* start = lane->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Start"), -1);
  ASSERT_NE(start, nullptr);
  CVOKInfoBlock* own = lane->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Own"), -1);
  ASSERT_NE(own, nullptr);
  m_action.changedName = u"Changing";
  // The climb reads the action's walk exclusions too: its tree is on the
  // start's chain.
  m_action.excludeInner = true;

  ASSERT_TRUE(m_action.Run(nullptr, TRUE));
  ASSERT_TRUE(WaitUntil([&] { return m_action.rounds.load() > 0; }));
  std::atomic<int> wrong{0};
  std::atomic<int> resultMissing{0};
  std::thread finder([&] {
    const CVOKThreadInfoScope scope;
    for (int i = 0; i < 300; ++i) {
      if (CVOKLookup(CString(u"Target")).Resolve(start, FALSE) != m_target) ++wrong;
      if (CVOKLookup(CString(u"Own")).Resolve(start, FALSE) != own) ++wrong;
      if (CVOKLookup(CString(u"Action")).Resolve(start, FALSE) != &m_action) ++wrong;
      // Made by the run before its first round and kept until it ends.
      CVOKObject* result = CVOKLookup(CString(u"Result")).Resolve(start, FALSE);
      if (result == nullptr || static_cast<CVOKInfoBlock*>(result)->GetParent() != &m_action) ++resultMissing;
    }
  });
  finder.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(resultMissing.load(), 0);
  ASSERT_TRUE(m_action.StopAndWait(TRUE, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return m_action.IsDone() != FALSE; }));
}

}  // namespace
