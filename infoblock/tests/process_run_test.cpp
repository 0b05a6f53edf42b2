// Running a process over the sub-blocks of a block: the per-item step on the
// items of the declared class, stop and pause between items, the thread's
// continue condition, notifications to the parent and the action's window,
// new instances of the process's class and what the process's own thread
// initialises.
#include <gtest/gtest.h>

#include "infoblock/tests/running_fixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "core/containers/ptr.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/framework_conditions.h"
#include "platform/com/com.h"
#include "platform/ui/window.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/threads.h"

namespace {

// A process that records the items it processes; it may stop its own thread
// after a number of items, and runs over its block when executed.
class CItemsProcess : public CVOKProcess {
 public:
  std::vector<CVOKInfoBlock*> processed;
  std::mutex mutex;
  std::atomic<int> count{0};
  int stopAfter = -1;
  std::atomic<bool> hold{false};  // holds the worker after each item
  CVOKInfoBlock* block = nullptr;
  std::atomic<ULONG> comCountInWork{0};
  std::atomic<BOOL> mapiFlagInWork{FALSE};

  BOOL ProcessItem(CVOKInfoBlock* item) override {
    {
      std::lock_guard lock(mutex);
      processed.push_back(item);
    }
    EXPECT_EQ(CVOKProcess::ProcessItem(item), TRUE);
    if (++count == stopAfter) GetCurrentThreadInfo()->SetStop(TRUE);
    while (hold) Sleep(1);
    return TRUE;
  }
  BOOL Execute(CVOKObject* /*object*/) override {
    comCountInWork = platform::GetComInitializeCount();
    if (GetCurrentThreadInfo() != nullptr) mapiFlagInWork = GetCurrentThreadInfo()->GetMapiInitialised();
    return RunItemsOfSubBlocks(block);
  }
};

// Conditions: the items of a list of conditions; other blocks are skipped.
class ItemsFixture {
 protected:
  ItemsFixture() {
    for (int i = 0; i < 3; ++i) {
      CVOKInfoBlock* condition = Make<CVOKCondition>();
      m_list.AddSubBlock(condition, 1, CString(u"c") + CString(std::u16string(1, char16_t(u'0' + i))));
      m_items.push_back(condition);
    }
    // A nested condition below the second item, and a block of another class.
    CVOKInfoBlock* nested = Make<CVOKCondition>();
    m_items[1]->AddSubBlock(nested, 1, CString(u"nested"));
    m_items.insert(m_items.begin() + 2, nested);
    m_list.AddSubBlock(Make<CVOKInfoBlock>(), 1, CString(u"other"));
  }
  // Parents are made before their sub-blocks and go first.
  template <class T>
  CVOKInfoBlock* Make() {
    m_blocks.push_back(std::make_unique<T>());
    return m_blocks.back().get();
  }
  std::vector<std::unique_ptr<CVOKInfoBlock>> m_blocks;
  CZIBVOKConditions m_list;
  std::vector<CVOKInfoBlock*> m_items;  // the conditions in walk order
};

class ProcessRunTest : public RunningFixture, protected ItemsFixture {};

TEST_F(ProcessRunTest, ProcessesTheItemsOfTheDeclaredClassAtAllLevels) {
  CItemsProcess process;
  EXPECT_TRUE(process.RunItemsOfSubBlocks(&m_list));
  EXPECT_EQ(process.processed, m_items);
  EXPECT_EQ(process.GetCurrentItem(), nullptr);  // the per-item step empties it
  EXPECT_EQ(process.GetErrorCount(), 0);

  CItemsProcess none;
  EXPECT_FALSE(none.RunItemsOfSubBlocks(nullptr));
  // A block without a declared sub-block class has no items to process.
  CVOKCondition child;
  CVOKInfoBlock plain;
  plain.AddSubBlock(&child, 1, CString(u"c"));
  EXPECT_TRUE(none.RunItemsOfSubBlocks(&plain));
  EXPECT_TRUE(none.processed.empty());
}

TEST_F(ProcessRunTest, AStopBetweenItemsFailsTheRunAsCancelled) {
  CItemsProcess process;
  process.stopAfter = 2;
  EXPECT_FALSE(process.RunItemsOfSubBlocks(&m_list));
  EXPECT_EQ(process.processed.size(), 2u);
  EXPECT_TRUE(process.HasErrorCode(VOK_ERROR_CANCELLED));

  // Without thread information the run ends before the first item.
  VOKSetMainThreadInfo(0, nullptr);
  CItemsProcess unthreaded;
  EXPECT_FALSE(unthreaded.RunItemsOfSubBlocks(&m_list));
  EXPECT_TRUE(unthreaded.processed.empty());
}

// TRUE for a number of evaluations, then FALSE; or a failing evaluation.
class CCountdownCondition : public CVOKCondition {
 public:
  int remaining = 0;
  BOOL fail = FALSE;
  CVOKObject* askedAbout = nullptr;
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    askedAbout = object;
    if (fail) return FALSE;
    result = remaining-- > 0 ? TRUE : FALSE;
    return TRUE;
  }
};

TEST_F(ProcessRunTest, TheContinueConditionEndsTheRunWhenItTurnsFalseOrFails) {
  CCountdownCondition condition;
  condition.remaining = 4;  // the walk and the per-item step each ask once per item
  m_mainInfo.SetContinueCondition(&condition);
  CItemsProcess process;
  EXPECT_FALSE(process.RunItemsOfSubBlocks(&m_list));
  EXPECT_EQ(process.processed.size(), 2u);
  EXPECT_EQ(condition.askedAbout, &process);
  EXPECT_TRUE(m_mainInfo.IsStopRequested());

  m_mainInfo.SetStop(FALSE);
  condition.fail = TRUE;
  CItemsProcess failing;
  EXPECT_FALSE(failing.RunItemsOfSubBlocks(&m_list));
  EXPECT_TRUE(failing.processed.empty());

  // A condition whose own gate is closed answers FALSE: the run ends.
  m_mainInfo.SetStop(FALSE);
  condition.fail = FALSE;
  condition.remaining = 100;
  condition.SetEnabledValue(FALSE);
  CItemsProcess gated;
  EXPECT_FALSE(gated.RunItemsOfSubBlocks(&m_list));
  EXPECT_TRUE(gated.processed.empty());

  // The condition is asked as any condition is, through its redirect
  // lookup: one that finds nothing fails the evaluation and ends the run.
  m_mainInfo.SetStop(FALSE);
  condition.SetEnabledValue(TRUE);
  condition.remaining = 100;
  ASSERT_TRUE(condition.SetLookup(CVOKLookup(CString(u"NoSuchBlockAnywhere"))));
  CItemsProcess redirected;
  EXPECT_FALSE(redirected.RunItemsOfSubBlocks(&m_list));
  EXPECT_TRUE(redirected.processed.empty());
  EXPECT_TRUE(condition.HasErrorCode(VOK_ERROR_GENERAL));
  condition.SetLookup(CVOKLookup());

  // A continue block that is no condition cannot be asked: the run ends.
  m_mainInfo.SetStop(FALSE);
  CVOKInfoBlock notACondition;
  m_mainInfo.SetContinueCondition(&notACondition);
  CItemsProcess unasked;
  EXPECT_FALSE(unasked.RunItemsOfSubBlocks(&m_list));
  m_mainInfo.SetContinueCondition(nullptr);
  m_mainInfo.SetStop(FALSE);
}

TEST_F(ProcessRunTest, OnItsOwnThreadAProcessPausesAndStopsBetweenItems) {
  CItemsProcess process;
  process.block = &m_list;
  process.hold = true;
  ASSERT_TRUE(process.Run(nullptr, TRUE));
  ASSERT_TRUE(WaitUntil([&] { return process.count >= 1; }));
  // Without the application's MAPI-client switch the thread leaves MAPI
  // (and COM) alone.
  EXPECT_EQ(process.comCountInWork, 0u);
  EXPECT_FALSE(process.mapiFlagInWork);

  // The pause is taken up at the check before the next item.
  process.RequestPause(FALSE);
  process.hold = false;
  ASSERT_TRUE(WaitUntil([&] { return process.IsPaused() != FALSE; }));
  EXPECT_EQ(process.count, 1);
  Sleep(1000);
  EXPECT_EQ(process.count, 1);
  process.hold = true;
  process.ClearPauseRequest();
  ASSERT_TRUE(WaitUntil([&] { return process.count >= 2; }));

  // A stop while an item is being processed ends the run at the next check.
  EXPECT_TRUE(process.StopAndWait(FALSE, nullptr));
  process.hold = false;
  ASSERT_TRUE(WaitUntil([&] { return process.IsDone() != FALSE; }));
  EXPECT_EQ(process.count, 2);
  EXPECT_EQ(process.GetLastRunResult(), 0);
  EXPECT_TRUE(process.HasErrorCode(VOK_ERROR_CANCELLED));
  EXPECT_FALSE(process.GetThreadInfo()->GetMapiInitialised());
}

TEST_F(ProcessRunTest, InlineRunsLeaveCOMAlone) {
  CItemsProcess process;
  process.block = &m_list;
  const ULONG before = platform::GetComInitializeCount();
  EXPECT_TRUE(process.Run(nullptr, FALSE));
  EXPECT_EQ(process.comCountInWork, before);
}

// A block that records the notifications that reach it.
class CListeningBlock : public CVOKInfoBlock {
 public:
  std::vector<CVOKObject*> notifications;
  void NotifyParent(CVOKObject* notification) override { notifications.push_back(notification); }
};

std::vector<std::pair<UINT, WPARAM>> g_windowMessages;

LRESULT RecordingWindow(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message >= WM_APP) g_windowMessages.emplace_back(message, wParam);
  return 0;
}

TEST_F(ProcessRunTest, NotificationsGoToTheActionWindowThenUpTheTree) {
  CVOKAction actionBlock;
  CVOKInfoBlock middleBlock;
  CListeningBlock root;
  CVOKInfoBlock* middle = &middleBlock;
  CVOKAction* action = &actionBlock;
  root.AddSubBlock(middle, 0, CString(u"middle"));
  middle->AddSubBlock(action, 0, CString(u"action"));
  g_windowMessages.clear();
  HWND window = platform::CreateHeadlessWindow(&RecordingWindow);
  ASSERT_NE(window, nullptr);
  action->SetWindow(window);

  mINT note(1);
  action->NotifyParent(&note);
  action->NotifyParent(nullptr);  // ignored
  EXPECT_EQ(root.notifications, (std::vector<CVOKObject*>{&note}));
  EXPECT_EQ(g_windowMessages,
            (std::vector<std::pair<UINT, WPARAM>>{{VOK_WM_ACTION_NOTIFY, reinterpret_cast<WPARAM>(&note)}}));

  // Without a window the notification only travels up.
  action->SetWindow(nullptr);
  middle->NotifyParent(&note);
  EXPECT_EQ(root.notifications.size(), 2u);
  EXPECT_EQ(g_windowMessages.size(), 1u);
  DestroyWindow(window);
}

TEST_F(ProcessRunTest, CreateInstanceMakesAnObjectOfTheProcessClass) {
  CVOKProcess process;
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(process.CreateInstance(holder));
  ASSERT_NE(holder.GetPtr(), nullptr);
  EXPECT_NE(holder.GetPtr(), &process);
  EXPECT_EQ(holder.GetPtr()->GetRuntimeClass(), RUNTIME_CLASS(CVOKProcess));
  EXPECT_TRUE(holder.GetOwnsFlag());
}

}  // namespace
