// The guide and tabbed hosts: Next and Finish carrying a step's input into the
// block, Back and Cancel, a step that cannot be written keeping its page, Enter
// going on when Next is enabled, and tabs showing one page at a time and
// refusing to leave a page that cannot be written.
#include "dialog/host/dlg_guide.h"
#include "dialog/host/dlg_tab.h"
#include "dialog/tests/host_fixture.h"
#include "dialog/wizard/guide.h"
#include "platform/ui/controls/tab.h"

namespace dialog_tests {

// The first page edits the block's text; its writes fail while failWrites is
// set.
class CHostStepOne : public CVOKWindowStep {
  // The guide and the tabbed window are handed only RUNTIME_CLASS(CHostStepOne), so a page must be
  // creatable from its runtime class with no arguments.
  DECLARE_DYNCREATE(CHostStepOne)

 public:
  CHostStepOne() : CVOKWindowStep(27999011, RUNTIME_CLASS(CHostBlock), IDD_STEP_ONE, IDD_STEP_ONE) {
    // Binds the edit control to the block's text, which is how typed input ends up in block.text
    // once the page is written.
    AddItemEdit(IDC_HOST_EDIT, HostShownItem(u"Text"), 0);
  }
  // Counts each attempt before deciding its outcome, so a refused write is counted too and a test
  // can tell "tried and refused" from "not tried".
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override {
    ++writes;
    // Returns before the base class call, which does the real writing, so a forced failure does
    // not pass the page's input on.
    if (failWrites) return ErrorFail();
    return CVOKWindowStep::WriteListedConfigs(block, parent);
  }

  // Static because no test holds the page object; it is made from its runtime class. The value
  // therefore outlives a test, and whoever relies on it must set it first.
  static inline bool failWrites = false;
  static inline int writes = 0;
};
IMPLEMENT_DYNCREATE(CHostStepOne, CVOKWindowStep)

// The second page sets the block's flag.
class CHostStepTwo : public CVOKWindowStep {
  DECLARE_DYNCREATE(CHostStepTwo)

 public:
  CHostStepTwo() : CVOKWindowStep(27999012, RUNTIME_CLASS(CHostBlock), IDD_STEP_TWO, IDD_STEP_TWO) {
    AddItem(IDC_HOST_CHECK, HostShownItem(u"Flag"), kVOKNoSelectionIndex);
  }
};
IMPLEMENT_DYNCREATE(CHostStepTwo, CVOKWindowStep)

namespace {

namespace automation = platform::automation;

constexpr DWORD kGuideCancelledCode = 16000214;

class HostGuideTest : public HostTest {
 protected:
  // GoogleTest builds a new fixture for each test, so this clears what an earlier test left in the
  // static members.
  HostGuideTest() {
    CHostStepOne::failWrites = false;
    CHostStepOne::writes = 0;
    guide_.AddStep(CString(u"One"), RUNTIME_CLASS(CHostStepOne), CVOKLookup(), -1);
    guide_.AddStep(CString(u"Two"), RUNTIME_CLASS(CHostStepTwo), CVOKLookup(), -1);
    // This is why Finish is expected to be disabled on page one and enabled on page two.
    guide_.SetFinishAtLastStepOnly(TRUE);
  }

  // Shows the guide while the script drives its frame.
  BOOL Run(std::function<void(HWND)> script) {
    // The script has to be registered before the guide is shown, because ShowWindowDialog returns
    // only when the dialog ends. Each script must therefore finish by clicking Finish or Cancel.
    automation::ReadyScript ready;
    ready.OnDialog(IDD_GUIDE_FRAME, std::move(script));
    const BOOL result = guide_.ShowWindowDialog(&block_, nullptr);
    // The checks inside a script count for nothing if its dialog never opens, so the run itself is
    // checked here.
    EXPECT_EQ(ready.Runs(), 1);
    return result;
  }

  CHostBlock block_;
  CVOKWindowGuide guide_{FALSE, 27999010, RUNTIME_CLASS(CHostBlock), 0};
};

// The control of the page shown inside the tab control.
HWND PageControl(HWND tabs, int id) {
  // Asks each direct child of the tab control in turn. Null means that no page there has the
  // control, which the tab test uses to show that the other page has gone.
  for (HWND child = GetWindow(tabs, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (HWND found = automation::FindControl(child, id)) return found;
  }
  return nullptr;
}

bool Enabled(HWND frame, int id) { return IsWindowEnabled(GetDlgItem(frame, id)) != FALSE; }

TEST_F(HostGuideTest, NextAndFinishCarryTheStepsInputIntoTheBlock) {
  const BOOL result = Run([&](HWND frame) {
    ASSERT_NE(automation::FindControl(frame, IDC_HOST_EDIT), nullptr);
    EXPECT_EQ(automation::FindControl(frame, IDC_HOST_CHECK), nullptr);
    EXPECT_FALSE(Enabled(frame, CVOKWindowGuide::kBack));
    EXPECT_TRUE(Enabled(frame, CVOKWindowGuide::kNext));
    EXPECT_FALSE(Enabled(frame, CVOKWindowGuide::kFinish));
    EXPECT_TRUE(automation::SetText(automation::FindControl(frame, IDC_HOST_EDIT), u"guided"));
    // Next is what writes the page, so the text must be set before this click.
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));

    // The last step: Finish instead of Next.
    EXPECT_EQ(automation::FindControl(frame, IDC_HOST_EDIT), nullptr);
    ASSERT_NE(automation::FindControl(frame, IDC_HOST_CHECK), nullptr);
    EXPECT_TRUE(Enabled(frame, CVOKWindowGuide::kBack));
    EXPECT_FALSE(Enabled(frame, CVOKWindowGuide::kNext));
    EXPECT_TRUE(Enabled(frame, CVOKWindowGuide::kFinish));
    EXPECT_TRUE(automation::Check(automation::FindControl(frame, IDC_HOST_CHECK), true));
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
  });
  EXPECT_TRUE(result);
  // One write in total: Next wrote the first page, and Finish on the second page did not write it
  // again.
  EXPECT_EQ(CHostStepOne::writes, 1);
  EXPECT_EQ(block_.text.GetCString(), CString(u"guided"));
  EXPECT_TRUE(block_.flag.GetValue());
}

TEST_F(HostGuideTest, BackReturnsToTheEarlierPageAndCancelEndsWithoutOK) {
  const BOOL result = Run([&](HWND frame) {
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kBack)));
    EXPECT_NE(automation::FindControl(frame, IDC_HOST_EDIT), nullptr);
    // Being back on the first page, there is nothing earlier to return to.
    EXPECT_FALSE(Enabled(frame, CVOKWindowGuide::kBack));
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(guide_.HasErrorCode(kGuideCancelledCode));
}

TEST_F(HostGuideTest, AStepThatCannotBeWrittenKeepsItsPage) {
  // Set here and not earlier, since the fixture's constructor has just cleared it.
  CHostStepOne::failWrites = true;
  Run([&](HWND frame) {
    // The click itself succeeds although the step is refused; only the edit control still being
    // there shows that the page stayed.
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
    EXPECT_NE(automation::FindControl(frame, IDC_HOST_EDIT), nullptr);
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
  // Next made the only attempt. Cancel leaves without trying to write the page again.
  EXPECT_EQ(CHostStepOne::writes, 1);
}

TEST_F(HostGuideTest, EnterOnAPageGoesToTheNextStepWhenNextIsEnabled) {
  Run([&](HWND frame) {
    HWND edit = automation::FindControl(frame, IDC_HOST_EDIT);
    ASSERT_NE(edit, nullptr);
    // The key goes to the edit's parent window, not to the edit or the frame. SendMessageW returns
    // after the key is handled, so the new page can be checked at once.
    SendMessageW(GetParent(edit), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_NE(automation::FindControl(frame, IDC_HOST_CHECK), nullptr);
    // Next is disabled on the last page: the key changes nothing.
    HWND check = automation::FindControl(frame, IDC_HOST_CHECK);
    SendMessageW(GetParent(check), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_NE(automation::FindControl(frame, IDC_HOST_CHECK), nullptr);
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
}

TEST_F(HostTest, TabsShowOnePageAtATimeAndRefuseToLeaveAPageThatCannotBeWritten) {
  // This test uses HostTest, so the reset in HostGuideTest's constructor does not run for it.
  CHostStepOne::failWrites = false;
  CHostBlock block;
  CVOKWindowTabbed tabbed(27999020, RUNTIME_CLASS(CHostBlock), 0);
  tabbed.AddTab(CString(u"One"), RUNTIME_CLASS(CHostStepOne), CVOKLookup(), -1, IDD_STEP_ONE);
  tabbed.AddTab(CString(u"Two"), RUNTIME_CLASS(CHostStepTwo), CVOKLookup(), -1, IDD_STEP_TWO);
  app_.SetText(IDD_STEP_ONE, u"First");
  app_.SetText(IDD_STEP_TWO, u"Second");
  automation::ReadyScript ready;
  ready.OnDialog(IDD_TAB_FRAME, [&](HWND frame) {
    HWND tabs = GetDlgItem(frame, CVOKDlgTab::kTabControl);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_TRUE(automation::SetText(PageControl(tabs, IDC_HOST_EDIT), u"tabbed"));
    CHostStepOne::failWrites = true;
    // The answer is not checked here; the current tab staying at 0 is the proof that the change
    // was refused.
    automation::SelectTab(tabs, 1);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_NE(PageControl(tabs, IDC_HOST_EDIT), nullptr);
    CHostStepOne::failWrites = false;
    // The same change goes through once the page can be written, so the failed write alone held it
    // back.
    EXPECT_TRUE(automation::SelectTab(tabs, 1));
    EXPECT_EQ(PageControl(tabs, IDC_HOST_EDIT), nullptr);
    EXPECT_TRUE(automation::Check(PageControl(tabs, IDC_HOST_CHECK), true));
    // The flag was set on the page still showing, so it is OK, not a tab change, that carries it
    // into the block.
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, IDOK)));
  });
  EXPECT_TRUE(tabbed.ShowWindowDialog(&block, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_EQ(block.text.GetCString(), CString(u"tabbed"));
  EXPECT_TRUE(block.flag.GetValue());
}

}  // namespace
}  // namespace dialog_tests
