// The working windows: the automatic one shows its dialog only after its
// delay and closes it on request (host_window_test.cpp: a modal dialog
// over a working window marks it).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dialog/wizard/working.h"
#include "dialog_fixture.h"
#include "infoblock/rules/action.h"
#include "platform/ui/pickers.h"

namespace dialog_tests {
namespace {

// The working window's template is not among the tests' resources: its
// dialog, once shown, ends at once.
using WorkingTest = DialogTest;

TEST_F(WorkingTest, AShortOperationShowsNoDialog) {
  CZWVOKWorkingAuto working;
  EXPECT_FALSE(working.IsFinished());
  working.Close();
  EXPECT_FALSE(working.IsWorkerRunning());
  EXPECT_FALSE(working.WasDialogShown());
  EXPECT_TRUE(working.IsFinished());
  // Closing again does no harm.
  working.Close();
}

TEST_F(WorkingTest, AfterItsDelayTheDialogShowsUntilItIsClosed) {
  CZWVOKWorkingAuto working;
  m_clock.Advance(2500);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!working.WasDialogShown() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(working.WasDialogShown());
  working.Close();
  EXPECT_FALSE(working.IsWorkerRunning());
  EXPECT_EQ(working.GetCurrentDialog(), nullptr);
  EXPECT_FALSE(working.IsModalRunMarked());
}

TEST_F(WorkingTest, ReadingUnderAWorkingWindowLeavesNoWorkerBehind) {
  // A window that looks at its working window while it reads.
  class CWatchingWindow : public CVOKWindow {
   public:
    BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override {
      seen = DYNAMIC_DOWNCAST(CZWVOKWorkingAuto, GetWorkingWindow());
      return fail ? ErrorFailCancelled() : CVOKWindow::ReadListedConfigs(block, parent);
    }
    CZWVOKWorkingAuto* seen = nullptr;
    bool fail = false;
  };
  CWatchingWindow window;
  CCountingBlock block;
  window.SetShownBlock(&block);
  ASSERT_TRUE(window.ReadListedConfigsWorking(&block, nullptr));
  EXPECT_NE(window.seen, nullptr);
  EXPECT_EQ(window.GetWorkingWindow(), nullptr);
  EXPECT_EQ(block.reads, 1);
  window.fail = true;
  EXPECT_FALSE(window.ReadListedConfigsWorking(&block, nullptr));
  EXPECT_TRUE(window.HasErrorCode(16000214));
  EXPECT_EQ(window.GetWorkingWindow(), nullptr);
}

TEST_F(WorkingTest, StopChangesTheMessageAndAsksTheWorkedObjectToStop) {
  CVOKAction action;
  CZWVOKWorking working(&action, 0);
  ASSERT_TRUE(working.ReadListedConfigs(nullptr, nullptr));
  EXPECT_EQ(working.GetTemplateID(), action.IsProgressAvailable() ? 18466u : 18465u);
  EXPECT_NE(working.GetItem(18467), nullptr);
  EXPECT_EQ(working.GetItem(18469)->GetTextOverride().GetCString(), CString(u"<%Resource=15000652%>"));

  CZZVOKWindowButton stop;
  stop.SetID(23566);
  mDWORD dialog(0);
  EXPECT_FALSE(working.OnItemCommand(&dialog, nullptr, nullptr));
  EXPECT_FALSE(working.OnItemCommand(nullptr, &stop, nullptr));
  ASSERT_TRUE(working.OnItemCommand(&dialog, &stop, nullptr));
  EXPECT_EQ(working.GetItem(18469)->GetTextOverride().GetCString(), CString(u"<%Resource=15001287%>"));

  CZWVOKWorking messaged(nullptr, 25000100);
  ASSERT_TRUE(messaged.ReadListedConfigs(nullptr, nullptr));
  EXPECT_EQ(messaged.GetItem(18469)->GetTextOverride().GetCString(), CString(u"<%Resource=25000100%>"));
  EXPECT_EQ(messaged.GetTemplateID(), 18465u);
}

}  // namespace
}  // namespace dialog_tests
