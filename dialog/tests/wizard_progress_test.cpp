// The progress window: a short action runs and closes the dialog without
// showing it, a long one shows it after fifty polls and closes it when it ends,
// closing the dialog stops the action and waits for it, and nothing runs
// without an action or a block.
#include <atomic>
#include <chrono>
#include <thread>

#include "dialog/tests/wizard_fixture.h"
#include "dialog/wizard/progress_window.h"
#include "infoblock/rules/action.h"
#include "platform/win32/clock.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

// An action that records its runs and, while held, runs until it is asked
// to stop.
class CProgressTestAction : public CVOKAction {
 public:
  CProgressTestAction() = default;
  BOOL Execute(CVOKObject* object) override {
    ++runs;
    ranOn = object;
    while (hold.load()) {
      if (CheckPauseAndStop()) {
        stopped = true;
        return FALSE;
      }
      Sleep(10);
    }
    return TRUE;
  }
  void UseNewThread() { DYNAMIC_DOWNCAST(mBOOL, GetDataItem(CString(u"UseNewThread")))->SetValue(TRUE); }

  std::atomic<int> runs{0};
  std::atomic<CVOKObject*> ranOn{nullptr};
  std::atomic<bool> hold{false};
  std::atomic<bool> stopped{false};
};

// A progress window whose "ProgressAction" is the test's action.
class CTestProgress : public CZWVOKProgress {
 public:
  explicit CTestProgress(CVOKAction* action) : m_action(action) {}
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override {
    if (name == CString(u"ProgressAction") && m_action != nullptr) {
      out = m_action;
      return TRUE;
    }
    return CZWVOKProgress::GetNamedObject(name, out);
  }
  void OnDialogClose() override {
    CZWVOKProgress::OnDialogClose();
    ++closes;
  }
  int closes = 0;

 private:
  CVOKAction* m_action;
};

class WizardProgressTest : public WizardTest {
 protected:
  // Runs the dialog's messages until the condition holds (at most 10 s).
  static bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      automation::RunUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  platform::ScopedVirtualClock clock_;
  CHostBlock block_;
  CProgressTestAction action_;
};

TEST_F(WizardProgressTest, AShortActionRunsOnTheBlockAndClosesTheDialogWithoutShowingIt) {
  CTestProgress progress(&action_);
  bool hiddenWhenReady = false;
  automation::ReadyScript ready;
  ready.OnDialog(kProgressTemplate, [&](HWND dialog) { hiddenWhenReady = IsWindowVisible(dialog) == FALSE; });
  // The dialog ends by itself (Cancel: nobody pressed OK).
  EXPECT_FALSE(progress.ShowWindowDialog(&block_, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_TRUE(hiddenWhenReady);
  EXPECT_FALSE(progress.IsDialogShowAllowed());
  EXPECT_EQ(action_.runs.load(), 1);
  EXPECT_EQ(action_.ranOn.load(), &block_);
  EXPECT_GE(progress.closes, 1);
  EXPECT_EQ(automation::FindDialog(kProgressTemplate), nullptr);
  // The items follow the action.
  EXPECT_NE(progress.GetItem(CZWVOKProgress::kProgressBar), nullptr);
  EXPECT_EQ(progress.GetItem(CZWVOKProgress::kProgressText)->GetType(), 1000u);
  EXPECT_NE(progress.GetItem(CZWVOKProgress::kAnimationControl), nullptr);
}

TEST_F(WizardProgressTest, ALongActionShowsTheDialogAfterFiftyPollsAndClosesItWhenItEnds) {
  action_.UseNewThread();
  action_.hold.store(true);
  CTestProgress progress(&action_);
  automation::ReadyScript ready;
  ready.OnDialog(kProgressTemplate, [&](HWND dialog) {
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(dialog) != FALSE; }));
    EXPECT_TRUE(progress.IsDialogShowAllowed());
    action_.hold.store(false);
  });
  EXPECT_FALSE(progress.ShowWindowDialog(&block_, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_EQ(action_.runs.load(), 1);
  EXPECT_FALSE(action_.stopped.load());
}

TEST_F(WizardProgressTest, ClosingTheDialogStopsTheRunningActionAndWaitsForIt) {
  action_.UseNewThread();
  action_.hold.store(true);
  CTestProgress progress(&action_);
  automation::ReadyScript ready;
  ready.OnDialog(kProgressTemplate, [&](HWND dialog) {
    EXPECT_TRUE(PumpUntil([&] { return action_.runs.load() == 1; }));
    automation::Close(dialog);
  });
  EXPECT_FALSE(progress.ShowWindowDialog(&block_, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_TRUE(action_.stopped.load());
  ASSERT_NE(action_.GetThreadInfo(), nullptr);
  EXPECT_EQ(action_.GetThreadInfo()->GetStatus(), 0);
}

TEST_F(WizardProgressTest, WithoutAnActionOrABlockNothingRuns) {
  CTestProgress none(nullptr);
  automation::ReadyScript ready;
  ready.OnDialog(kProgressTemplate, [](HWND dialog) { automation::Close(dialog); });
  EXPECT_FALSE(none.ShowWindowDialog(&block_, nullptr));
  EXPECT_TRUE(none.HasErrorCode(16000115));

  CTestProgress noBlock(&action_);
  EXPECT_FALSE(noBlock.ReadListedConfigs(nullptr, nullptr));
  EXPECT_TRUE(noBlock.HasErrorCode(16000115));
  EXPECT_FALSE(noBlock.StartWork(nullptr));
  EXPECT_FALSE(noBlock.ApplyChanges(nullptr));

  // Work started without a dialog runs nothing and says so.
  CTestProgress noDialog(&action_);
  EXPECT_TRUE(noDialog.ApplyChanges(&block_));
  EXPECT_TRUE(PumpUntil([&] { return noDialog.IsWorking() == FALSE; }));
  EXPECT_TRUE(noDialog.HasErrorCode(16000115));
  EXPECT_EQ(ready.Runs(), 0);
  EXPECT_EQ(action_.runs.load(), 0);
}

}  // namespace
}  // namespace dialog_tests
