// The per-item step of processes, a process's run for an object with its
// log texts, the logging of run errors, progress reports, notifications,
// and a long run over many items that is paused and stopped midway.
#include <gtest/gtest.h>

#include "infoblock/tests/running_fixture.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/containers/object_values.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/tests/errors_fixture.h"
#include "infoblock/rules/framework_conditions.h"

namespace {

// Texts of the process's log kinds.
constexpr DWORD kItemStartedText = 15900019;
constexpr DWORD kItemFinishedText = 15900020;
constexpr DWORD kItemFailedText = 15900022;
constexpr DWORD kRunFinishedText = 15900007;
constexpr DWORD kRunWarningsText = 15900008;
constexpr DWORD kRunStoppedText = 15900010;
constexpr DWORD kRunErrorsText = 15900011;

// The root of a test tree: keeps the texts and types of what is logged.
class CLogRoot : public CVOKInfoBlock {
 public:
  BOOL WriteEventLog(CVOKEventLogItem* item) override {
    std::lock_guard lock(mutex);
    texts.push_back(item->m_text.GetCString().GetString());
    types.push_back(item->m_type.GetValue());
    return TRUE;
  }
  std::vector<DWORD> Types() {
    std::lock_guard lock(mutex);
    return types;
  }
  std::mutex mutex;
  std::vector<std::u16string> texts;
  std::vector<DWORD> types;
};

// A process whose per-item operations are recorded and can be made to fail.
class CStepsProcess : public CVOKProcess {
 public:
  std::vector<std::string> calls;
  BOOL failSkipTest = FALSE;
  BOOL skip = FALSE;
  BOOL failBegin = FALSE;
  BOOL failRun = FALSE;
  BOOL failForObject = FALSE;
  BOOL failProcess = FALSE;
  CVOKInfoBlock* currentInBegin = nullptr;

  BOOL IsItemSkipped(CVOKInfoBlock*, BOOL* out) override {
    calls.push_back("skip?");
    if (failSkipTest) return ErrorFailEmpty();
    *out = skip;
    return TRUE;
  }
  BOOL BeginItem(CVOKInfoBlock*) override {
    calls.push_back("begin");
    currentInBegin = GetCurrentItem();
    return failBegin ? ErrorFail() : TRUE;
  }
  BOOL RunItem(CVOKInfoBlock*) override {
    calls.push_back("run");
    return failRun ? ErrorFail() : TRUE;
  }
  BOOL EndItem(CVOKInfoBlock*) override {
    calls.push_back("end");
    return TRUE;
  }
  BOOL RunForObject(CVOKObject*) override {
    calls.push_back("for object");
    return failForObject ? ErrorFail() : TRUE;
  }
  BOOL RunProcess(CVOKObject*) override {
    calls.push_back("process");
    return failProcess ? ErrorFail() : TRUE;
  }
  BOOL RunForSubBlocks(CVOKObject*) override {
    calls.push_back("sub-blocks");
    return TRUE;
  }
};

class ProcessItemTest : public RunningFixture {
 protected:
  void SetUp() override {
    RunningFixture::SetUp();
    InstallErrorTexts(m_app);
    m_app.SetText(kItemStartedText, u"started");
    m_app.SetText(kItemFinishedText, u"finished");
    m_app.SetText(kItemFailedText, u"item failed");
    m_app.SetText(kRunFinishedText, u"run finished");
    m_app.SetText(kRunWarningsText, u"run finished with warnings");
    m_app.SetText(kRunStoppedText, u"run stopped");
    m_app.SetText(kRunErrorsText, u"run failed");
    m_root.AddSubBlock(&m_process, 0, CString(u"process"));
    m_process.SetTextResourceID(CVOKProcess::kTextItemStarted, kItemStartedText);
    m_process.SetTextResourceID(CVOKProcess::kTextItemFinished, kItemFinishedText);
    m_process.SetTextResourceID(CVOKProcess::kTextItemFailed, kItemFailedText);
  }
  void TearDown() override {
    m_root.RemoveSubBlock(&m_process);
    RunningFixture::TearDown();
  }
  CLogRoot m_root;
  CStepsProcess m_process;
  CVOKInfoBlock m_item;
};

TEST_F(ProcessItemTest, AnItemGoesThroughItsStepsWithStartAndEndTexts) {
  EXPECT_TRUE(m_process.ProcessItem(&m_item));
  EXPECT_EQ(m_process.calls, (std::vector<std::string>{"skip?", "begin", "run", "end"}));
  EXPECT_EQ(m_process.currentInBegin, &m_item);
  EXPECT_EQ(m_process.GetCurrentItem(), nullptr);
  EXPECT_EQ(m_root.types, (std::vector<DWORD>{7, 8}));
  EXPECT_EQ(m_root.texts, (std::vector<std::u16string>{u"started", u"finished"}));
}

TEST_F(ProcessItemTest, ASkippedItemIsNotTouchedOrLogged) {
  m_process.skip = TRUE;
  EXPECT_TRUE(m_process.ProcessItem(&m_item));
  EXPECT_EQ(m_process.calls, (std::vector<std::string>{"skip?"}));
  EXPECT_TRUE(m_root.types.empty());
  EXPECT_EQ(m_process.GetCurrentItem(), nullptr);

  // A failing skip test fails the step with its errors.
  m_process.skip = FALSE;
  m_process.failSkipTest = TRUE;
  EXPECT_FALSE(m_process.ProcessItem(&m_item));
  EXPECT_TRUE(m_process.HasErrorCode(VOK_ERROR_EMPTY));
  EXPECT_TRUE(m_root.types.empty());
}

TEST_F(ProcessItemTest, AFailedItemIsLoggedAndTheStepGoesOn) {
  m_process.failBegin = TRUE;
  EXPECT_TRUE(m_process.ProcessItem(&m_item));
  EXPECT_EQ(m_process.calls, (std::vector<std::string>{"skip?", "begin", "end"}));
  // The start text, then the errors with the kind-22 text first.
  ASSERT_EQ(m_root.types, (std::vector<DWORD>{7, 4}));
  EXPECT_NE(m_root.texts[1].find(u"item failed"), std::u16string::npos);
  EXPECT_EQ(m_process.GetError(0)->GetCode(), kItemFailedText);
  EXPECT_EQ(m_process.GetCurrentItem(), nullptr);

  // Without a start text no start entry is written.
  m_process.SetTextResourceID(CVOKProcess::kTextItemStarted, 0);
  m_process.failBegin = FALSE;
  m_process.failRun = TRUE;
  m_root.types.clear();
  EXPECT_TRUE(m_process.ProcessItem(&m_item));
  EXPECT_EQ(m_root.types, (std::vector<DWORD>{4}));
}

TEST_F(ProcessItemTest, AStopLeavesTheItemAlone) {
  m_mainInfo.SetStop(TRUE);
  EXPECT_TRUE(m_process.ProcessItem(&m_item));
  EXPECT_TRUE(m_process.calls.empty());
  m_mainInfo.SetStop(FALSE);
}

TEST_F(ProcessItemTest, RunErrorsAreLoggedWithTheKindTextOnce) {
  CStepsProcess process;
  process.SetTextResourceID(CVOKProcess::kTextRunErrors, kRunErrorsText);
  m_root.AddSubBlock(&process, 0, CString(u"other"));
  // Nothing to log: no errors and no kind text.
  EXPECT_FALSE(process.LogRunErrors(0, nullptr));
  EXPECT_TRUE(process.HasErrorCode(VOK_ERROR_GENERAL));

  process.ClearErrors();
  process.ErrorFailEmpty();
  EXPECT_TRUE(process.LogRunErrors(CVOKProcess::kTextRunErrors, nullptr));
  EXPECT_TRUE(process.LogRunErrors(CVOKProcess::kTextRunErrors, nullptr));
  // The kind text went first, once.
  ASSERT_EQ(process.GetErrorCount(), 2);
  EXPECT_EQ(process.GetError(0)->GetCode(), kRunErrorsText);
  EXPECT_EQ(process.GetError(1)->GetCode(), VOK_ERROR_EMPTY);
  EXPECT_EQ(m_root.types, (std::vector<DWORD>{4, 4}));
  EXPECT_NE(m_root.texts[0].find(u"run failed"), std::u16string::npos);
  EXPECT_NE(m_root.texts[0].find(u"Value is empty"), std::u16string::npos);

  // A kind text that is already the last error is not added again.
  process.ClearErrors();
  process.ErrorAdd(kRunErrorsText, 0);
  EXPECT_TRUE(process.LogRunErrors(CVOKProcess::kTextRunErrors, nullptr));
  EXPECT_EQ(process.GetErrorCount(), 1);
  m_root.RemoveSubBlock(&process);
}

TEST_F(ProcessItemTest, ExecuteRunsTheStepsAndWritesTheClosingText) {
  m_process.SetTextResourceID(CVOKProcess::kTextRunFinished, kRunFinishedText);
  m_process.SetTextResourceID(CVOKProcess::kTextRunFinishedWithWarnings, kRunWarningsText);
  m_process.SetTextResourceID(CVOKProcess::kTextRunStopped, kRunStoppedText);
  mINT object(1);
  EXPECT_TRUE(m_process.Execute(&object));
  EXPECT_EQ(m_process.calls, (std::vector<std::string>{"for object", "process", "sub-blocks"}));
  EXPECT_EQ(m_root.types, (std::vector<DWORD>{5}));

  // Warnings counted: the kind-8 text; only the main step.
  m_process.calls.clear();
  m_root.types.clear();
  m_process.GetFirstNumberList().Add(1);
  m_process.SetMainStepOnly(TRUE);
  EXPECT_TRUE(m_process.Execute(&object));
  EXPECT_EQ(m_process.calls, (std::vector<std::string>{"process", "sub-blocks"}));
  EXPECT_EQ(m_root.types, (std::vector<DWORD>{6}));

  // A failed begin skips the main run; a pending stop writes its text; the
  // run's errors are not logged inline (no thread information of its own).
  m_process.SetMainStepOnly(FALSE);
  m_process.GetFirstNumberList().Clear();
  m_process.failForObject = TRUE;
  m_process.calls.clear();
  m_root.types.clear();
  m_mainInfo.SetStop(TRUE);
  EXPECT_FALSE(m_process.Execute(&object));
  m_mainInfo.SetStop(FALSE);
  EXPECT_EQ(m_process.calls, (std::vector<std::string>{"for object", "sub-blocks"}));
  EXPECT_EQ(m_root.types, (std::vector<DWORD>{2, 5}));

  EXPECT_FALSE(m_process.Execute(nullptr));
  EXPECT_TRUE(m_process.HasErrorCode(VOK_ERROR_GENERAL));
}

// A block that counts the reports it receives.
class CCountingParent : public CVOKInfoBlock {
 public:
  int reports = 0;
  void NotifyParent(CVOKObject*) override { ++reports; }
};

// A progress block: "Total" and "Position".
class CProgressBlock : public CVOKInfoBlock {
 public:
  CProgressBlock() {
    AddDataItem(&m_total, u"Total", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_position, u"Position", CVOKInfoBlock::kItemSaved);
  }
  mINT m_total;
  mINT m_position;
};

TEST_F(ProcessItemTest, ProgressIsAddedToAndEnded) {
  CCountingParent parent;
  CVOKProcess process;
  parent.AddSubBlock(&process, 0, CString(u"p"));
  CProgressBlock progress;
  process.ReportProgressAdd(&progress, 3);
  process.ReportProgressAdd(&progress, 2);
  EXPECT_EQ(progress.m_position.GetValue(), 5);
  process.ReportProgressEnd(&progress);  // no total: nothing
  EXPECT_EQ(parent.reports, 2);
  progress.m_total.SetValue(10);
  const ULONGLONG before = m_clock.clock().MonotonicMs();
  process.ReportProgressEnd(&progress);
  EXPECT_EQ(progress.m_total.GetValue(), 0);
  EXPECT_EQ(progress.m_position.GetValue(), -1);
  EXPECT_EQ(parent.reports, 3);
  EXPECT_GE(m_clock.clock().MonotonicMs() - before, 100u);
  parent.RemoveSubBlock(&process);
}

// --- Notifications -------------------------------------------------------------

class CListeningProcess : public CVOKProcess {
 public:
  std::vector<DWORD> kinds;
  CVOKObject* from = nullptr;
  BOOL refuse = FALSE;
  BOOL OnNotification(CVOKObject* object, DWORD kind) override {
    if (refuse) return ErrorFailEmpty();
    from = object;
    kinds.push_back(kind);
    return TRUE;
  }
};

TEST_F(ProcessItemTest, NotificationsReachTheEnclosingProcessOfTheirClass) {
  CListeningProcess process;
  CVOKInfoBlock middle;
  CVOKNotification notification;
  EXPECT_EQ(notification.GetClassID(), CVOKNotification::kClassID);
  process.AddSubBlock(&middle, 0, CString(u"middle"));
  middle.AddSubBlock(&notification, 0, CString(u"notification"));

  // No process class: counted, then refused.
  EXPECT_FALSE(notification.Notify(3));
  EXPECT_TRUE(notification.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_EQ(notification.GetDeliveryCount(3), 1u);

  notification.SetProcessClass(RUNTIME_CLASS(CVOKProcess));
  EXPECT_TRUE(notification.Notify(3));
  EXPECT_TRUE(notification.Notify(5));
  EXPECT_EQ(process.kinds, (std::vector<DWORD>{3, 5}));
  EXPECT_EQ(process.from, &notification);
  EXPECT_EQ(notification.GetDeliveryCount(3), 2u);

  // The process refuses: its errors reach the notification.
  process.refuse = TRUE;
  notification.ClearErrors();
  EXPECT_FALSE(notification.Notify(5));
  EXPECT_TRUE(notification.HasErrorCode(VOK_ERROR_EMPTY));

  // No enclosing block of the class: refused after counting.
  notification.SetProcessClass(RUNTIME_CLASS(CVOKCondition));
  notification.ClearErrors();
  EXPECT_FALSE(notification.Notify(7));
  EXPECT_TRUE(notification.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_EQ(notification.GetDeliveryCount(7), 1u);
  middle.RemoveSubBlock(&notification);
  process.RemoveSubBlock(&middle);
}

// --- A long run, paused and stopped midway --------------------------------------

// A process that walks its input's items on its own thread, recording each
// item it runs and moving its progress on by one per item. The test can hold
// the walk inside a chosen item until it lets it go, so a pause or stop is
// requested at a known item however fast or slow the machine runs.
class CWalkingProcess : public CVOKProcess {
 public:
  std::mutex mutex;
  std::vector<CVOKInfoBlock*> ran;
  std::atomic<int> count{0};
  CProgressBlock progress;

  BOOL RunProcess(CVOKObject* object) override { return CollectObjects(DYNAMIC_DOWNCAST(CVOKInfoBlock, object)); }
  BOOL RunItem(CVOKInfoBlock* item) override {
    {
      std::lock_guard lock(mutex);
      ran.push_back(item);
    }
    ReportProgressAdd(&progress, 1);
    const int done = ++count;
    std::unique_lock lock(m_gateMutex);
    if (done == m_holdAt) {
      m_held = true;
      m_gate.wait(lock, [&] { return m_holdAt != done; });
      m_held = false;
    }
    return TRUE;
  }

  // Holds the walk once it has run the given number of items.
  void HoldAt(int items) {
    std::lock_guard lock(m_gateMutex);
    m_holdAt = items;
  }
  bool IsHeld() {
    std::lock_guard lock(m_gateMutex);
    return m_held;
  }
  void Release() {
    {
      std::lock_guard lock(m_gateMutex);
      m_holdAt = -1;
    }
    m_gate.notify_all();
  }

 private:
  std::mutex m_gateMutex;
  std::condition_variable m_gate;
  int m_holdAt = -1;
  bool m_held = false;
};

class ProcessLongRunTest : public RunningFixture {
 protected:
  void SetUp() override {
    RunningFixture::SetUp();
    m_block.SetSubBlockClass(RUNTIME_CLASS(CVOKCondition), 1);
    for (int i = 0; i < kItems; ++i) m_block.CreateSubBlock(RUNTIME_CLASS(CVOKCondition), 1, CString(), -1);
    // A block of another class is no item.
    m_block.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"other"), -1);
  }
  static constexpr int kItems = 1000;
  CVOKInfoBlock m_block;
};

TEST_F(ProcessLongRunTest, AThousandItemsPausedAndStoppedMidway) {
  CWalkingProcess process;
  process.HoldAt(300);
  ASSERT_TRUE(process.Run(&m_block, TRUE));
  ASSERT_TRUE(WaitUntil([&] { return process.IsHeld(); }));

  // Paused inside item 300: the run holds before the next item and makes no
  // progress.
  process.RequestPause(FALSE);
  process.Release();
  ASSERT_TRUE(WaitUntil([&] { return process.IsPaused() != FALSE; }));
  const int pausedAt = process.count;
  EXPECT_EQ(pausedAt, 300);
  for (int i = 0; i < 30; ++i) Sleep(100);
  EXPECT_EQ(process.count, pausedAt);

  // Goes on where it was.
  process.HoldAt(pausedAt + 200);
  EXPECT_TRUE(process.ClearPauseRequest());
  ASSERT_TRUE(WaitUntil([&] { return process.IsHeld(); }));

  // Paused again, then stopped while paused: the run ends.
  process.RequestPause(FALSE);
  process.Release();
  ASSERT_TRUE(WaitUntil([&] { return process.IsPaused() != FALSE; }));
  EXPECT_TRUE(process.SetStopRequest());
  EXPECT_TRUE(process.WaitUntilEnded(nullptr));
  ASSERT_TRUE(WaitUntil([&] { return process.IsDone() != FALSE; }));

  EXPECT_TRUE(process.IsEnded());
  EXPECT_EQ(process.GetLastRunResult(), 0);
  EXPECT_TRUE(process.HasErrorCode(VOK_ERROR_CANCELLED));
  const int ran = process.count;
  EXPECT_LT(ran, kItems);
  EXPECT_GE(ran, pausedAt + 200);
  // No item ran twice, the items ran in order, and the progress counts them.
  ASSERT_EQ(process.ran.size(), static_cast<size_t>(ran));
  EXPECT_EQ(std::set<CVOKInfoBlock*>(process.ran.begin(), process.ran.end()).size(), process.ran.size());
  for (int i = 0; i < ran; ++i) EXPECT_EQ(process.ran[static_cast<size_t>(i)], m_block.GetSubBlockAt(i));
  EXPECT_EQ(process.progress.m_position.GetValue(), ran);
  EXPECT_EQ(process.GetCurrentItem(), nullptr);
}

TEST_F(ProcessLongRunTest, ARunToTheEndTakesEveryItemOnce) {
  CWalkingProcess process;
  ASSERT_TRUE(process.Run(&m_block, TRUE));
  ASSERT_TRUE(WaitUntil([&] { return process.IsDone() != FALSE; }));
  EXPECT_EQ(process.GetLastRunResult(), 1);
  ASSERT_EQ(process.ran.size(), static_cast<size_t>(kItems));
  EXPECT_EQ(std::set<CVOKInfoBlock*>(process.ran.begin(), process.ran.end()).size(), process.ran.size());
}

// A process that removes the item after the one it runs.
class CRemovingProcess : public CVOKProcess {
 public:
  CVOKInfoBlock* block = nullptr;
  std::vector<CVOKInfoBlock*> ran;
  BOOL RunItem(CVOKInfoBlock* item) override {
    ran.push_back(item);
    if (ran.size() == 1) block->RemoveSubBlockAt(1);
    return TRUE;
  }
};

TEST_F(ProcessLongRunTest, ItemsThatLeaveTheBlockDuringThePassArePassedOver) {
  CRemovingProcess process;
  process.block = &m_block;
  CVOKInfoBlock* third = m_block.GetSubBlockAt(2);
  EXPECT_TRUE(process.CollectObjects(&m_block));
  ASSERT_EQ(process.ran.size(), static_cast<size_t>(kItems - 1));
  EXPECT_EQ(process.ran[1], third);
  EXPECT_FALSE(process.CollectObjects(nullptr));
}

}  // namespace
