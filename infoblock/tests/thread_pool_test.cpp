// Runs on kept threads: each run is a whole run (its thread information
// published and left ended), runs that come together each get a thread at
// once, and closing the pool ends every kept thread, bounded while a run
// still goes on.
#include <gtest/gtest.h>

#include "infoblock/tests/running_fixture.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "infoblock/rules/action.h"
#include "infoblock/rules/thread_pool.h"

namespace {

// An action whose runs go to a pool, and that runs until stopped when held.
class CPooledAction : public CVOKAction {
 public:
  explicit CPooledAction(CVOKThreadPool& pool) : m_pool(pool) {}
  std::atomic<int> runs{0};
  std::atomic<bool> sawOwnInfo{false};
  std::atomic<bool> held{false};

  BOOL ExecuteOnInput() override {
    ++runs;
    sawOwnInfo = GetCurrentThreadInfo() != nullptr && GetCurrentThreadInfo() == GetThreadInfo();
    // Held in real time: a sleep on the test's clock would move it on and
    // run out the start waits of the runs that come after.
    while (held && !CheckPauseAndStop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TRUE;
  }

 protected:
  BOOL BeginRunThread() override { return m_pool.Begin(this) == CVOKThreadPool::Begun::kRunning ? TRUE : FALSE; }

 private:
  CVOKThreadPool& m_pool;
};

class ThreadPoolTest : public RunningFixture {};

TEST_F(ThreadPoolTest, EachRunIsAWholeRunAndTheThreadsEndWhenThePoolCloses) {
  CVOKThreadPool pool;
  CPooledAction action(pool);
  // A closed pool takes no run: its owner starts the run as without one.
  EXPECT_EQ(pool.Begin(&action), CVOKThreadPool::Begun::kClosed);
  pool.Open();
  for (int run = 1; run <= 5; ++run) {
    ASSERT_TRUE(action.Run(nullptr, TRUE));
    ASSERT_TRUE(WaitUntil([&] { return action.IsDone() != FALSE; }));
    EXPECT_EQ(action.runs.load(), run);
    EXPECT_TRUE(action.sawOwnInfo.load()) << "run " << run;
    EXPECT_EQ(action.GetLastRunResult(), 1);
    ASSERT_NE(action.GetThreadInfo(), nullptr);
    EXPECT_EQ(action.GetThreadInfo()->GetStatus(), VOK_THREAD_ENDED);
  }
  EXPECT_GE(pool.GetThreadCount(), 1);
  EXPECT_TRUE(pool.Close(60000));
  EXPECT_EQ(pool.GetThreadCount(), 0);
  EXPECT_EQ(pool.Begin(&action), CVOKThreadPool::Begun::kClosed);
}

TEST_F(ThreadPoolTest, RunsThatComeTogetherEachGetAThreadAndAStopEndsThemAll) {
  CVOKThreadPool pool;
  pool.Open();
  std::array<std::unique_ptr<CPooledAction>, 4> actions;
  for (auto& action : actions) {
    action = std::make_unique<CPooledAction>(pool);
    action->held = true;
    ASSERT_TRUE(action->Run(nullptr, TRUE));
  }
  // No run waits for another to end.
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& action : actions) {
      if (action->runs.load() == 0) return false;
    }
    return true;
  }));
  EXPECT_EQ(pool.GetThreadCount(), 4);
  // Closing while runs go on waits for them, within its bound.
  EXPECT_FALSE(pool.Close(500));
  for (auto& action : actions) action->SetStopRequest();
  EXPECT_TRUE(pool.Close(60000));
  EXPECT_EQ(pool.GetThreadCount(), 0);
  for (auto& action : actions) {
    EXPECT_TRUE(action->IsDone());
    EXPECT_EQ(action->GetLastRunResult(), 1);
  }
}

}  // namespace
