// Starting a block's thread and ending its run: the thread information a
// run publishes and leaves, per-thread MAPI, restarts, and starts that fail.
#include <gtest/gtest.h>

#include "infoblock/tests/running_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/action.h"
#include "platform/afx/thread.h"
#include "platform/ui/window.h"
#include "platform/win32/errors.h"

namespace {

// An action that runs until it is stopped, recording what its thread sees.
class CStoppableAction : public CVOKAction {
 public:
  std::atomic<int> runs{0};
  std::atomic<CZIBVOKThreadInfo*> infoSeen{nullptr};
  std::atomic<BOOL> mapiSeen{FALSE};
  std::atomic<bool> untilStopped{true};
  std::atomic<bool> ignoreStop{false};

  BOOL ExecuteOnInput() override {
    ++runs;
    CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
    infoSeen = info;
    if (info != nullptr) mapiSeen = info->GetMapiInitialised();
    while (untilStopped && (!CheckPauseAndStop() || ignoreStop)) Sleep(10);
    return TRUE;
  }
};

// MAPI entry points of a test: they count their calls, answer a chosen
// result and may hold the initialising thread until released.
std::atomic<int> g_mapiInits{0};
std::atomic<int> g_mapiUninits{0};
std::atomic<LONG> g_mapiResult{0};
std::atomic<bool> g_mapiHold{false};
std::atomic<bool> g_mapiHolding{false};
std::atomic<ULONG> g_mapiFlags{0};

LONG TestMapiInitialize(void* settings) {
  const auto* init = static_cast<const VOKMapiInit*>(settings);
  ++g_mapiInits;
  g_mapiFlags = init != nullptr ? init->ulFlags : 0;
  g_mapiHolding = true;
  while (g_mapiHold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_mapiHolding = false;
  return g_mapiResult;
}

void TestMapiUninitialize() { ++g_mapiUninits; }

// A block's thread held in its last steps, after its "Status" reads ended:
// its last word goes to the block's window, whose owner holds it there.
struct LastSteps {
  std::atomic<CVOKThread*> block{nullptr};
  std::atomic<CZIBVOKThreadInfo*> info{nullptr};
  std::atomic<bool> held{false};
  // For a restart: the block read as running again while its old thread was
  // held; the start returned (a new thread had published) and did so while
  // the old thread was still held.
  std::atomic<bool> restarting{false};
  std::atomic<bool> restarted{false};
  std::atomic<bool> secondThreadWhileHeld{false};
  // The deleted block's own destructor began, and whether the thread had
  // let go of the block by then.
  std::atomic<bool> destroying{false};
  std::atomic<bool> destroyedInUse{false};
};
std::atomic<LastSteps*> g_lastSteps{nullptr};

// An action whose own destructor records whether its thread still used it.
class CLastStepsAction : public CStoppableAction {
 public:
  explicit CLastStepsAction(LastSteps& steps) : m_steps(steps) {}
  ~CLastStepsAction() override {
    m_steps.destroying = true;
    if (!IsDone()) m_steps.destroyedInUse = true;
  }

 private:
  LastSteps& m_steps;
};

LRESULT LastStepsProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LastSteps* steps = g_lastSteps.load();
  if (message != VOK_WM_THREAD_STATUS_CHANGED || steps == nullptr ||
      wparam != reinterpret_cast<WPARAM>(steps->block.load())) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  CZIBVOKThreadInfo* info = steps->info.load();
  if (info == nullptr || info->GetStatus() != VOK_THREAD_ENDED || steps->held.exchange(true)) return 0;
  // Held (real time: the others' progress is real work) until a deleter
  // asks the thread to stop or tears the block down, or a starter marks the
  // block running again; a start that does not wait for the held thread is
  // given two seconds to return.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!steps->destroying && !info->IsStopRequested() && info->GetStatus() == VOK_THREAD_ENDED &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (info->GetStatus() != VOK_THREAD_ENDED && !steps->destroying && !info->IsStopRequested()) {
    steps->restarting = true;
    const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!steps->restarted && std::chrono::steady_clock::now() < shown) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (steps->restarted) steps->secondThreadWhileHeld = true;
  }
  return 0;
}

// A window on a thread of its own, pumping its messages, for the blocks'
// threads to report to.
class LastStepsWindow {
 public:
  LastStepsWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = LastStepsProc;
    wc.lpszClassName = u"LastStepsTestWindow";
    RegisterClassExW(&wc);  // once per process; a second time fails harmlessly
    m_owner = std::thread([this] {
      HWND window =
          CreateWindowExW(0, u"LastStepsTestWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
      m_threadId = GetCurrentThreadId();
      m_window = window;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      DestroyWindow(window);
    });
    for (int i = 0; i < 30000 && m_window.load() == nullptr; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~LastStepsWindow() {
    PostThreadMessageW(m_threadId.load(), WM_QUIT, 0, 0);
    m_owner.join();
  }
  HWND Get() const { return m_window.load(); }

 private:
  std::atomic<HWND> m_window{nullptr};
  std::atomic<DWORD> m_threadId{0};
  std::thread m_owner;
};

// Waits in real time, at most 30 seconds, without moving the test's clock:
// a status message still queued for the window is given up once the clock
// has run its 30 seconds, which a wait that sleeps on the clock would bring
// about within moments.
template <class Condition>
bool WaitReal(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ThreadStartTest : public RunningFixture {
 protected:
  void SetUp() override {
    RunningFixture::SetUp();
    g_mapiInits = 0;
    g_mapiUninits = 0;
    g_mapiResult = 0;
    g_mapiHold = false;
  }
  void TearDown() override {
    MapiThreadEntryPoints() = VOKMapiThreadEntryPoints{};
    RunningFixture::TearDown();
  }
  static void BindMapi() {
    MapiThreadEntryPoints().initialize = &TestMapiInitialize;
    MapiThreadEntryPoints().uninitialize = &TestMapiUninitialize;
  }
  static void WaitDone(const CVOKThread& thread) {
    ASSERT_TRUE(WaitUntil([&] { return thread.IsDone() != FALSE; }));
  }
  // Runs the action on its thread once and stops it again.
  static void RunOnceAndStop(CStoppableAction& action) {
    ASSERT_TRUE(action.Run(nullptr, TRUE));
    ASSERT_TRUE(action.StopAndWait(TRUE, nullptr));
    WaitDone(action);
  }
};

// Work done during a run copies the running block (a selection works on a
// copy of its process): the copy is a block that has not run, without the
// run's thread information, whose thread handle no copy may share.
TEST_F(ThreadStartTest, ARunningBlockCopiesWithoutItsRunsThreadInformation) {
  CStoppableAction action;
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  CZIBVOKThreadInfo* info = action.GetThreadInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return info->GetThreadHandle() != nullptr || action.IsDone(); }));
  CVOKPtrAutoDeleteObjectInfoBlock copy;
  EXPECT_TRUE(action.CreateCopy(copy, nullptr)) << action.GetErrorCount();
  ASSERT_NE(copy.GetPtr(), nullptr);
  EXPECT_EQ(copy.GetPtr()->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKThreadInfo), TRUE, TRUE), nullptr);
  auto* copied = DYNAMIC_DOWNCAST(CVOKThread, copy.GetPtr());
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->IsRunning());
  ASSERT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);
}

TEST_F(ThreadStartTest, ARunPublishesItsThreadInformationAndLeavesItEnded) {
  CStoppableAction action;
  EXPECT_EQ(action.GetLastRunResult(), -1);
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  CZIBVOKThreadInfo* info = action.GetThreadInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetParent(), &action);
  EXPECT_TRUE(action.IsRunning());
  ASSERT_TRUE(WaitUntil([&] { return action.infoSeen.load() != nullptr; }));
  EXPECT_EQ(action.infoSeen.load(), info);  // the worker finds its own information
  EXPECT_NE(info->GetThreadID(), 0u);
  EXPECT_NE(info->GetThreadHandle(), nullptr);

  ASSERT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);
  EXPECT_EQ(action.GetLastRunResult(), 1);
  EXPECT_EQ(info->GetStatus(), VOK_THREAD_ENDED);
  EXPECT_EQ(info->GetThreadID(), 0u);  // out of the thread map
  EXPECT_EQ(info->GetThreadHandle(), nullptr);
  EXPECT_EQ(action.GetWalkStop(), 0u);

  // An inline run of a block that once ran on a thread ends that
  // information's run again.
  info->SetStatus(VOK_THREAD_RUNNING);
  action.untilStopped = false;
  EXPECT_TRUE(action.Run(nullptr, FALSE));
  EXPECT_EQ(info->GetStatus(), VOK_THREAD_ENDED);
}

// The owner deletes a block whose work is over while its thread still takes
// its last steps on it (its "Status" already reads ended): the thread is
// stopped and waited for before any part of the block is destroyed. Rounds
// of it, for a loaded machine to shift the timing.
TEST_F(ThreadStartTest, ABlockDeletedWhileItsThreadTakesItsLastStepsGoesOnlyOnceTheThreadLetGo) {
  LastStepsWindow window;
  ASSERT_NE(window.Get(), nullptr);
  for (int round = 0; round < 10; ++round) {
    LastSteps steps;
    g_lastSteps = &steps;
    auto* action = new CLastStepsAction(steps);
    action->SetWindow(window.Get());
    steps.block = action;
    ASSERT_TRUE(action->Run(nullptr, TRUE));
    steps.info = action->GetThreadInfo();
    ASSERT_NE(steps.info.load(), nullptr);
    ASSERT_TRUE(WaitReal([&] { return action->runs.load() == 1; }));
    action->untilStopped = false;  // the work ends by itself
    ASSERT_TRUE(WaitReal([&] { return steps.held.load(); }));
    EXPECT_TRUE(action->IsEnded());
    EXPECT_FALSE(action->IsDone());
    delete action;
    EXPECT_TRUE(steps.destroying.load());
    EXPECT_FALSE(steps.destroyedInUse.load()) << "round " << round;
    g_lastSteps = nullptr;
  }
}

// A block whose thread does not stop when it is to be deleted is not freed:
// the delete gives up after its bound and logs it, and the block stays whole
// for the thread, which may then end on it.
TEST_F(ThreadStartTest, ABlockWhoseThreadDoesNotLetGoIsNotFreed) {
  auto* action = new CStoppableAction;
  action->ignoreStop = true;
  ASSERT_TRUE(action->Run(nullptr, TRUE));
  ASSERT_TRUE(WaitUntil([&] { return action->runs.load() == 1; }));
  // The bound runs on the clock, which a second thread moves on.
  std::atomic<bool> deleted{false};
  std::thread mover([&] {
    while (!deleted) {
      m_clock.clock().Advance(1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  delete action;
  deleted = true;
  mover.join();
  bool logged = false;
  for (const CString& line : m_app.LogLines()) logged |= line.Find(u"is still used by a thread") >= 0;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(action->IsRunning());
  EXPECT_TRUE(action->GetThreadInfo()->IsStopRequested());
  action->untilStopped = false;
  WaitDone(*action);
  delete action;  // let go of now: freed
}

// A block restarted while the thread of its last run still takes its last
// steps: the new thread starts only once the old one has let go, so the
// block never runs two threads, and "done" never shows while one runs.
TEST_F(ThreadStartTest, ARestartWaitsForTheLastRunsThreadToLetGo) {
  LastStepsWindow window;
  ASSERT_NE(window.Get(), nullptr);
  LastSteps steps;
  g_lastSteps = &steps;
  CStoppableAction action;
  action.SetWindow(window.Get());
  steps.block = &action;
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  steps.info = action.GetThreadInfo();
  ASSERT_TRUE(WaitReal([&] { return action.runs.load() == 1; }));
  action.untilStopped = false;
  ASSERT_TRUE(WaitReal([&] { return steps.held.load(); }));
  ASSERT_TRUE(action.IsEnded());
  action.untilStopped = true;
  EXPECT_TRUE(action.Run(nullptr, TRUE));
  steps.restarted = true;
  EXPECT_TRUE(steps.restarting.load());
  EXPECT_FALSE(steps.secondThreadWhileHeld.load());
  ASSERT_TRUE(WaitReal([&] { return action.runs.load() == 2; }));
  EXPECT_FALSE(action.IsDone());
  EXPECT_TRUE(action.IsRunning());
  ASSERT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);
  action.SetWindow(nullptr);
  g_lastSteps = nullptr;
}

TEST_F(ThreadStartTest, StartingARunningBlockStartsNoSecondThread) {
  CStoppableAction action;
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  CZIBVOKThreadInfo* info = action.GetThreadInfo();
  ASSERT_TRUE(WaitUntil([&] { return action.runs.load() == 1; }));
  EXPECT_EQ(action.StartThread(), info);
  info->SetStatus(VOK_THREAD_PAUSED);
  EXPECT_EQ(action.StartThread(), info);
  info->SetStatus(VOK_THREAD_RUNNING);
  for (int i = 0; i < 5; ++i) Sleep(100);
  EXPECT_EQ(action.runs.load(), 1);
  ASSERT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);
}

TEST_F(ThreadStartTest, ARestartedBlockReadsAsRunningBeforeItsThreadRuns) {
  CStoppableAction action;
  RunOnceAndStop(action);
  CZIBVOKThreadInfo* info = action.GetThreadInfo();
  ASSERT_TRUE(action.IsEnded());
  info->SetPause(TRUE);

  // The new thread is held in its start-up (MAPI) while a second thread
  // watches the block: from the start on it is not ended.
  m_app.SetMapiClientCheckOn(TRUE);
  BindMapi();
  g_mapiHold = true;
  std::atomic<BOOL> started{FALSE};
  std::thread starter([&] { started = action.Run(nullptr, TRUE); });
  // A real-time wait: sleeps on the test clock would run out the starter's
  // wait while the thread is held.
  for (int i = 0; i < 30000 && !g_mapiHolding.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(g_mapiHolding.load());
  EXPECT_FALSE(action.IsEnded());
  EXPECT_TRUE(action.IsRunning());
  EXPECT_FALSE(info->IsPauseRequested());  // the old requests are cleared
  EXPECT_FALSE(action.IsDone());
  g_mapiHold = false;
  starter.join();
  EXPECT_TRUE(started.load());
  EXPECT_EQ(action.GetThreadInfo(), info);  // the same information is reused
  ASSERT_TRUE(WaitUntil([&] { return action.runs.load() == 2; }));
  EXPECT_TRUE(action.mapiSeen.load());
  EXPECT_EQ(g_mapiFlags.load(), VOK_MAPI_MULTITHREAD_NOTIFICATIONS | VOK_MAPI_NT_SERVICE);
  ASSERT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);
  EXPECT_EQ(g_mapiInits.load(), 1);
  EXPECT_EQ(g_mapiUninits.load(), 1);
  EXPECT_FALSE(info->GetMapiInitialised());
}

// A thread whose start-up fails: the starter gets an error, and every wait
// for the block ends, on a first start and on a restart alike.
TEST_F(ThreadStartTest, AThreadWhoseStartFailsLeavesTheBlockEnded) {
  CStoppableAction action;
  m_app.SetMapiClientCheckOn(TRUE);
  const ULONGLONG before = m_clock.clock().MonotonicMs();
  EXPECT_FALSE(action.Run(nullptr, TRUE));  // the MAPI entry point is not bound
  EXPECT_TRUE(action.HasErrorCode(static_cast<DWORD>(VOK_ERROR_MAPI_NOT_BOUND)));
  WaitDone(action);
  EXPECT_LT(m_clock.clock().MonotonicMs() - before, VOK_THREAD_START_WAIT_MS);
  ASSERT_NE(action.GetThreadInfo(), nullptr);
  EXPECT_TRUE(action.IsEnded());
  EXPECT_EQ(action.GetLastRunResult(), 0);
  EXPECT_EQ(action.runs.load(), 0);
  EXPECT_TRUE(action.WaitUntilEnded(nullptr));
  EXPECT_FALSE(action.StopAndWait(TRUE, nullptr));  // nothing runs to stop

  // A block that ran before and now fails its start-up.
  CStoppableAction again;
  m_app.SetMapiClientCheckOn(FALSE);
  RunOnceAndStop(again);
  m_app.SetMapiClientCheckOn(TRUE);
  BindMapi();
  g_mapiResult = -2147467259;  // a failing MAPI result
  EXPECT_FALSE(again.Run(nullptr, TRUE));
  WaitDone(again);
  EXPECT_TRUE(again.IsEnded());
  EXPECT_TRUE(again.WaitUntilEnded(nullptr));
  EXPECT_EQ(g_mapiUninits.load(), 0);
  EXPECT_EQ(again.runs.load(), 1);
}

TEST_F(ThreadStartTest, ThreadCreationFailureOnARestartLeavesTheBlockEnded) {
  CStoppableAction action;
  RunOnceAndStop(action);
  platform::FailNextThreadCreations(1);
  EXPECT_EQ(action.StartThread(), nullptr);
  EXPECT_TRUE(action.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_TRUE(action.IsEnded());
  EXPECT_TRUE(action.IsDone());
}

TEST_F(ThreadStartTest, WaitingForABlockThatDoesNotEndIsBounded) {
  CStoppableAction action;
  RunOnceAndStop(action);
  // No thread runs, yet the information reads as running: the wait gives up.
  CZIBVOKThreadInfo* info = action.GetThreadInfo();
  info->SetStatus(VOK_THREAD_RUNNING);
  const ULONGLONG before = m_clock.clock().MonotonicMs();
  EXPECT_FALSE(action.WaitUntilEnded(nullptr));
  EXPECT_TRUE(action.HasErrorCode(VOK_ERROR_CANCELLED));
  EXPECT_GE(m_clock.clock().MonotonicMs() - before, 100ull * VOK_END_WAIT_POLLS);
}

}  // namespace
