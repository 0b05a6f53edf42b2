// Running actions: inline and on a thread of their own, stop and pause requests
// between items, a second threaded run while one runs, waits that run out with
// the request standing, and a thread that fails before publishing without
// hanging its starter.
#include "infoblock/rules/action.h"

#include <gtest/gtest.h>

#include "infoblock/tests/running_fixture.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "platform/afx/thread.h"
#include "platform/com/fault.h"
#include "platform/ui/window.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/fatal_fault.h"
#include "platform/win32/threads.h"

namespace {

// An action that works through items, checking for stop and pause requests
// between them.
class CItemsAction : public CVOKAction {
 public:
  std::atomic<int> items{0};
  std::atomic<bool> holdWithoutChecks{false};
  std::atomic<DWORD> workThread{0};
  std::atomic<CZIBVOKThreadInfo*> infoSeenByWork{nullptr};
  int maxItems = 100000;
  BOOL result = TRUE;
  DWORD faultCode = 0;
  bool realFault = false;

  BOOL ExecuteOnInput() override {
    workThread = GetCurrentThreadId();
    infoSeenByWork = GetCurrentThreadInfo();
    if (realFault) ::raise(SIGSEGV);
    if (faultCode != 0) {
      if (faultCode == EXCEPTION_ACCESS_VIOLATION) throw platform::SimulatedAccessViolation(this);
      throw platform::SimulatedFault{faultCode, this};
    }
    for (int i = 0; i < maxItems; ++i) {
      while (holdWithoutChecks) Sleep(1);
      if (CheckPauseAndStop()) return FALSE;
      ++items;
      Sleep(10);
    }
    return result;
  }
};

class ActionTest : public RunningFixture {
 protected:
  // Waits until the thread of the action has finished with it, so that the
  // action may be destroyed.
  static void WaitDone(const CVOKThread& action) {
    ASSERT_TRUE(WaitUntil([&] { return action.IsDone() != FALSE; }));
  }
  static void WaitForItems(const CItemsAction& action, int count) {
    ASSERT_TRUE(WaitUntil([&] { return action.items >= count; }));
  }
  // Asks for a pause and waits until the worker has taken it up.
  static void PauseAndWait(CVOKThread& action) {
    action.RequestPause(FALSE);
    ASSERT_TRUE(WaitUntil([&] { return action.IsPaused() != FALSE; }));
    EXPECT_TRUE(action.RequestPause(TRUE));  // answers at once for a paused thread
  }
};

TEST_F(ActionTest, RunsInlineWithTheWorkResult) {
  for (BOOL expected : {TRUE, FALSE}) {
    CItemsAction action;
    action.maxItems = 3;
    action.result = expected;
    mINT object(5);
    EXPECT_EQ(action.Run(&object, FALSE), expected);
    EXPECT_EQ(action.items, 3);
    EXPECT_EQ(action.workThread, GetCurrentThreadId());
    EXPECT_EQ(action.infoSeenByWork, &m_mainInfo);
    EXPECT_EQ(action.GetActionObject(), &object);
    EXPECT_EQ(action.GetLastRunResult(), expected ? 1 : 0);
    EXPECT_FALSE(action.GetUseNewThread());
    EXPECT_EQ(action.GetThreadInfo(), nullptr);  // inline runs make no thread information
  }
}

TEST_F(ActionTest, InlineRunWithoutThreadInformationEndsAtTheFirstCheck) {
  VOKSetMainThreadInfo(0, nullptr);
  CItemsAction action;
  EXPECT_FALSE(action.Run(nullptr, FALSE));
  EXPECT_EQ(action.items, 0);
}

TEST_F(ActionTest, ActionObjectIsANamedObjectInAnyLetterCase) {
  CVOKAction action;
  mINT object(1);
  action.SetActionObject(&object);
  for (const char16_t* name : {u"ActionObject", u"actionobject", u"ACTIONOBJECT"}) {
    CVOKObject* found = nullptr;
    EXPECT_TRUE(action.GetNamedObject(CString(name), found));
    EXPECT_EQ(found, &object);
  }
  action.SetActionObject(nullptr);
  CVOKObject* found = &object;
  EXPECT_TRUE(action.GetNamedObject(CString(u"ActionObject"), found));
  EXPECT_EQ(found, nullptr);
  // The data items the action declares.
  EXPECT_NE(action.GetDataItem(CString(u"UseNewThread")), nullptr);
  EXPECT_NE(action.GetDataItem(CString(u"StopProcessingItems")), nullptr);
}

TEST_F(ActionTest, RunsOnAThreadOfItsOwnUntilStopped) {
  CItemsAction action;
  mINT object(5);
  ASSERT_TRUE(action.Run(&object, TRUE));
  CZIBVOKThreadInfo* info = action.GetThreadInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(action.GetUseNewThread());
  WaitForItems(action, 3);
  EXPECT_TRUE(action.IsRunning());
  EXPECT_TRUE(action.HasRunOrIsRunning());
  EXPECT_NE(action.workThread, GetCurrentThreadId());
  EXPECT_EQ(action.infoSeenByWork, info);  // the thread map answers the worker's block
  EXPECT_EQ(info->GetThreadID(), action.workThread);
  EXPECT_NE(info->GetThreadHandle(), nullptr);
  EXPECT_EQ(info->GetParent(), &action);

  EXPECT_TRUE(action.StopAndWait(TRUE, nullptr));
  EXPECT_TRUE(action.IsEnded());
  WaitDone(action);
  EXPECT_EQ(action.GetLastRunResult(), 0);  // the work ended on the stop request
  EXPECT_LT(action.items, action.maxItems);
  EXPECT_FALSE(action.StopAndWait(TRUE, nullptr));  // nothing runs any more
}

TEST_F(ActionTest, SecondThreadedRunWhileRunningStartsNothing) {
  CItemsAction action;
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  const DWORD firstThread = action.GetThreadInfo()->GetThreadID();
  mINT other(2);
  EXPECT_FALSE(action.Run(&other, TRUE));
  EXPECT_TRUE(action.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_EQ(action.GetActionObject(), nullptr);  // the running thread's object stays
  EXPECT_EQ(action.GetThreadInfo()->GetThreadID(), firstThread);
  EXPECT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);

  // Once ended, the action starts again with its requests cleared.
  ASSERT_TRUE(action.Run(&other, TRUE));
  EXPECT_FALSE(action.GetThreadInfo()->IsStopRequested());
  EXPECT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);
}

TEST_F(ActionTest, PausesBetweenItemsAndGoesOn) {
  CItemsAction action;
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  WaitForItems(action, 2);
  PauseAndWait(action);
  // The thread enters its pause wait right after it reports the state.
  EXPECT_TRUE(WaitUntil([&] { return action.GetThreadInfo()->GetWasPaused() != FALSE; }));
  const int paused_at = action.items;
  for (int i = 0; i < 20; ++i) Sleep(100);
  EXPECT_EQ(action.items, paused_at);
  EXPECT_FALSE(action.StopAndWait(FALSE, nullptr));  // a paused thread gets no stop request here
  EXPECT_FALSE(action.GetThreadInfo()->IsStopRequested());

  EXPECT_TRUE(action.ClearPauseRequest());
  WaitForItems(action, paused_at + 2);
  EXPECT_TRUE(action.IsRunning());
  EXPECT_TRUE(action.StopAndWait(TRUE, nullptr));
  WaitDone(action);
}

TEST_F(ActionTest, StopRequestEndsAPause) {
  CItemsAction action;
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  PauseAndWait(action);
  EXPECT_TRUE(action.SetStopRequest());
  EXPECT_TRUE(action.WaitUntilEnded(nullptr));
  EXPECT_TRUE(action.IsEnded());
  WaitDone(action);
}

TEST_F(ActionTest, WaitUntilEndedHoldsTheBlockLockForTheWait) {
  CItemsAction action;
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  WaitForItems(action, 1);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    action.WaitUntilEnded(nullptr);
    returned = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return action.GetBusyFlag()->load() == 1; }));
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(action.SetStopRequest());
  waiter.join();
  EXPECT_TRUE(action.IsEnded());
  EXPECT_EQ(action.GetBusyFlag()->load(), 0);
  WaitDone(action);
}

TEST_F(ActionTest, PauseWaitThatRunsOutReturnsWithTheRequestStanding) {
  CItemsAction action;
  action.holdWithoutChecks = true;  // never reaches a check
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  const ULONGLONG before = m_clock.clock().MonotonicMs();
  EXPECT_TRUE(action.RequestPause(TRUE));
  EXPECT_EQ(action.GetErrorCount(), 0);
  EXPECT_GE(m_clock.clock().MonotonicMs() - before, 100ull * VOK_PAUSE_WAIT_POLLS);
  ASSERT_NE(action.GetThreadInfo(), nullptr);
  EXPECT_TRUE(action.GetThreadInfo()->IsPauseRequested());
  EXPECT_FALSE(action.IsPaused());
  action.SetStopRequest();
  action.holdWithoutChecks = false;
  EXPECT_TRUE(action.WaitUntilEnded(nullptr));
  WaitDone(action);
}

TEST_F(ActionTest, ThreadThatFailsBeforePublishingDoesNotHangTheStarter) {
  CVOKScopedApplication noApplication(nullptr);
  CItemsAction action;
  const ULONGLONG before = m_clock.clock().MonotonicMs();
  EXPECT_FALSE(action.Run(nullptr, TRUE));
  EXPECT_GT(action.GetErrorCount(), 0);
  EXPECT_TRUE(action.IsDone());
  EXPECT_EQ(action.GetThreadInfo(), nullptr);
  EXPECT_EQ(action.items, 0);
  EXPECT_LT(m_clock.clock().MonotonicMs() - before, VOK_THREAD_START_WAIT_MS);
}

TEST_F(ActionTest, ThreadCreationFailureIsAnError) {
  CItemsAction action;
  platform::FailNextThreadCreations(1);
  EXPECT_FALSE(action.Run(nullptr, TRUE));
  EXPECT_TRUE(action.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_TRUE(action.IsDone());
  EXPECT_TRUE(action.IsEnded());
}

TEST_F(ActionTest, GuardReportsAnAccessViolationAndPassesOtherFaults) {
  CItemsAction action;
  action.faultCode = EXCEPTION_ACCESS_VIOLATION;
  EXPECT_FALSE(action.Run(nullptr, FALSE));
  ASSERT_EQ(m_app.LogLines().size(), 2u);
  EXPECT_NE(m_app.LogLines()[0].Find(u"Access violation"), -1);
  EXPECT_NE(m_app.LogLines()[0].Find(u"Running action"), -1);
  EXPECT_NE(m_app.LogLines()[1].Find(u"Exception address"), -1);

  action.faultCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
  VOKActionRunState state;
  EXPECT_THROW(action.ExecuteGuarded(state), platform::SimulatedFault);
  EXPECT_EQ(state.entered, 1);
  EXPECT_EQ(m_app.LogLines().size(), 2u);
}

// A real memory fault inside the guard is not survived: one line names the
// action, then the process ends.
void RunActionWithARealFault() {
  platform::InstallFatalFaultReport(2);
  CItemsAction action;
  action.realFault = true;
  VOKActionRunState state;
  action.ExecuteGuarded(state);
}

TEST_F(ActionTest, ARealMemoryFaultEndsTheProcessAfterOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunActionWithARealFault(), ::testing::KilledBySignal(SIGSEGV),
              "! Access violation: Running action; signal 11");
}

// Counts the status messages that reach a window of the test thread.
std::vector<WPARAM> g_statusMessages;
LRESULT RecordStatus(HWND, UINT message, WPARAM wparam, LPARAM) {
  if (message == VOK_WM_THREAD_STATUS_CHANGED) g_statusMessages.push_back(wparam);
  return 0;
}

TEST_F(ActionTest, WaiterWindowReceivesStatusMessagesWhileWaiting) {
  g_statusMessages.clear();
  HWND window = platform::CreateHeadlessWindow(RecordStatus);
  ASSERT_NE(window, nullptr);
  CItemsAction action;
  action.SetWindow(window);
  ASSERT_TRUE(action.Run(nullptr, TRUE));
  // The worker's status messages wait for this thread, the window's: it
  // pumps them while it waits for the worker (else the worker stands until a
  // message is given up, which a loaded machine may not reach in the wait).
  const auto pumpUntil = [](auto condition) {
    return WaitUntil([&] {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      return condition();
    });
  };
  ASSERT_TRUE(pumpUntil([&] { return action.items >= 1; }));
  // The worker sends to the window on its stop check; the waiter pumps.
  EXPECT_TRUE(action.StopAndWait(TRUE, window));
  ASSERT_TRUE(pumpUntil([&] { return action.IsDone() != FALSE; }));
  ASSERT_FALSE(g_statusMessages.empty());
  EXPECT_EQ(g_statusMessages.back(), reinterpret_cast<WPARAM>(static_cast<CVOKThread*>(&action)));
  DestroyWindow(window);
}

TEST_F(ActionTest, CurrentThreadInfoNeedsAnApplication) {
  EXPECT_EQ(GetCurrentThreadInfo(), &m_mainInfo);
  CVOKScopedApplication noApplication(nullptr);
  EXPECT_EQ(GetCurrentThreadInfo(), nullptr);
}

// The last resource text requested on a thread is named by its file when it
// came from one, else by its ID.
TEST(ThreadInfoTest, ResourceLastRequestedIsTheFileElseTheID) {
  CZIBVOKThreadInfo info;
  const auto read = [&info](const char16_t* name) {
    CVOKString value;
    return info.ReadNamedValue(name, &value) ? std::u16string(value.GetCString().view()) : u"<failed>";
  };
  EXPECT_EQ(read(u"ResourceLastRequested"), u"0");
  info.GetResourceLastRequestedID().SetValue(15000843);
  EXPECT_EQ(read(u"ResourceLastRequested"), u"15000843");
  mDWORD id;
  ASSERT_TRUE(info.ReadNamedValue(u"ResourceLastRequstedID", &id));
  EXPECT_EQ(id.GetValue(), 15000843u);
  info.GetResourceLastRequestedFile() = CString(u"Report.htm");
  EXPECT_EQ(read(u"ResourceLastRequested"), u"Report.htm");
  EXPECT_EQ(read(u"resourcelastrequested"), u"Report.htm");
}

}  // namespace
