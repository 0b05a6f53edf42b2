// The plain dialog host: the block shown and the user's input written back on
// OK, Cancel, Escape and the close box leaving the block as it was, Close
// offered when there is no visible OK, depends-on records deciding enabled
// states, private messages, a modal dialog on a worker thread driven from the
// test's thread, resizing and docking.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "dialog/host/help.h"
#include "dialog/tests/host_fixture.h"
#include "infoblock/block/block_display.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

// The cancel test looks for this code on the window, after the display call has returned FALSE.
constexpr DWORD kHostCancelledCode = 16000214;

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// Shows the window for the block (no parent) while the script drives the
// dialog made from the template.
BOOL ShowDriven(CVOKWindow& window, CVOKInfoBlock& block, WORD templateId, std::function<void(HWND)> script) {
  // The script is registered before the window is shown, because ShowWindowDialog is modal and
  // blocks until the dialog ends. A script passed here therefore has to end the dialog itself,
  // with OK, Cancel or Close, or the call does not return.
  automation::ReadyScript ready;
  ready.OnDialog(templateId, std::move(script));
  const BOOL result = window.ShowWindowDialog(&block, nullptr);
  // A script that did not run would take its expectations with it unnoticed, so one run is
  // demanded here for the tests that use this helper.
  EXPECT_EQ(ready.Runs(), 1);
  return result;
}

TEST_F(HostTest, TheDialogShowsTheBlockAndWritesTheUsersInputBackOnOK) {
  app_.SetText(IDD_HOST_PLAIN, u"Plain editor");
  CHostBlock block;
  block.text = CString(u"before");
  CPlainWindow window;
  const BOOL result = ShowDriven(window, block, IDD_HOST_PLAIN, [&](HWND dialog) {
    EXPECT_EQ(automation::TextOf(dialog), u"Plain editor");
    EXPECT_EQ(automation::TextOf(Item(dialog, IDC_HOST_EDIT)), u"before");
    EXPECT_EQ(SendMessageW(Item(dialog, IDC_HOST_CHECK), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_TRUE(automation::SetText(Item(dialog, IDC_HOST_EDIT), u"after"));
    EXPECT_TRUE(automation::Check(Item(dialog, IDC_HOST_CHECK), true));
    // The click on OK comes last because it ends the dialog; the control handles are of no use
    // afterwards.
    EXPECT_TRUE(automation::Click(Item(dialog, IDOK)));
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(block.text.GetCString(), CString(u"after"));
  EXPECT_TRUE(block.flag.GetValue());
  // The second check box was not touched. Its item staying FALSE while "Flag" turns TRUE shows
  // that the boxes write to their own items.
  EXPECT_FALSE(block.other.GetValue());
  EXPECT_EQ(window.GetCurrentDialog(), nullptr);
  // A lower bound: the test needs the close notification to arrive, not a fixed number of them.
  EXPECT_GE(window.closes, 1);
}

TEST_F(HostTest, CancelEscapeAndTheCloseBoxLeaveTheEditedBlockAsItWas) {
  // Escape goes to the edit control and not to the dialog, as it would when the user presses it
  // while typing.
  const std::vector<std::pair<const char*, std::function<void(HWND)>>> ways = {
      {"Cancel", [](HWND dialog) { EXPECT_TRUE(automation::Click(Item(dialog, IDCANCEL))); }},
      {"Escape", [](HWND dialog) { EXPECT_TRUE(automation::PressKey(Item(dialog, IDC_HOST_EDIT), VK_ESCAPE)); }},
      {"close box", [](HWND dialog) { EXPECT_TRUE(automation::Close(dialog)); }},
  };
  for (const auto& [name, cancel] : ways) {
    SCOPED_TRACE(name);
    CHostBlock block;
    block.text = CString(u"kept");
    CPlainWindow window;
    automation::ReadyScript ready;
    // The way is copied by an init capture because a structured binding cannot be captured by a
    // lambda before C++20.
    ready.OnDialog(IDD_HOST_PLAIN, [&, cancelWay = cancel](HWND dialog) {
      EXPECT_TRUE(automation::SetText(Item(dialog, IDC_HOST_EDIT), u"changed"));
      EXPECT_TRUE(automation::Check(Item(dialog, IDC_HOST_CHECK), true));
      cancelWay(dialog);
    });
    CZZVOKInfoBlockDisplaySettings settings;
    // The window is a local of the test, declared before the settings, so it is destroyed after
    // them and the holder does not outlive what it holds.
    settings.GetWindowHolder().HoldObject(&window, FALSE);
    EXPECT_FALSE(VOKDisplayForEdit(block, &settings));
    EXPECT_EQ(ready.Runs(), 1);
    EXPECT_TRUE(window.HasErrorCode(kHostCancelledCode));
    // Both the text and the flag were changed in the dialog, so keeping the old values proves that
    // the input was dropped and not merely left unread.
    EXPECT_EQ(block.text.GetCString(), CString(u"kept"));
    EXPECT_FALSE(block.flag.GetValue());
    EXPECT_EQ(automation::FindDialog(IDD_HOST_PLAIN), nullptr);
  }
}

TEST_F(HostTest, ADialogWithoutAVisibleOkOffersCloseInsteadOfCancel) {
  // The fixture supplies the texts of OK and Cancel; the replacement text has to be added here,
  // before a dialog is shown.
  app_.SetText(CVOKDlgWnd::kCloseTextID, u"Close");
  struct Case {
    const char* name;
    DWORD templateId;
    std::function<void(CVOKWindow&)> declare;
    const char16_t* cancelText;
  };
  // The last two cases use the same template and differ in one declaration. An OK button
  // explicitly made invisible gives "Close", while one the window has no item for still counts as
  // visible and keeps "Cancel".
  const std::vector<Case> cases = {
      {"no OK control", IDD_HOST_NO_OK, [](CVOKWindow&) {}, u"Close"},
      {"OK made invisible", IDD_HOST_PLAIN, [](CVOKWindow& w) { w.SetItemVisible(IDOK, FALSE); }, u"Close"},
      {"OK without an item", IDD_HOST_PLAIN, [](CVOKWindow&) {}, u"Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHostBlock block;
    CVOKWindow window(27999002, nullptr, c.templateId, 0);
    c.declare(window);
    std::u16string text;
    ShowDriven(window, block, static_cast<WORD>(c.templateId), [&](HWND dialog) {
      // The text is copied out while the dialog exists, since the control is gone once ShowDriven
      // returns.
      text = automation::TextOf(Item(dialog, IDCANCEL));
      automation::Close(dialog);
    });
    EXPECT_EQ(text, c.cancelText);
  }
}

TEST_F(HostTest, DependsOnRecordsDecideTheEnabledStates) {
  // Kind 6 inverts: an enabled and satisfied source disables the dependent.
  CHostBlock block;
  CPlainWindow window;
  // The dependent comes first, then its source: the check box decides about the button. Unticked
  // gives FALSE, inverted to enabled; ticked gives TRUE, inverted to disabled.
  window.GetDependsOn().Add(IDC_HOST_BUTTON, IDC_HOST_CHECK, 6);
  ShowDriven(window, block, IDD_HOST_PLAIN, [&](HWND dialog) {
    HWND button = Item(dialog, IDC_HOST_BUTTON);
    EXPECT_TRUE(IsWindowEnabled(button));  // unsatisfied source: FALSE inverted
    EXPECT_TRUE(automation::Check(Item(dialog, IDC_HOST_CHECK), true));
    EXPECT_FALSE(IsWindowEnabled(button));
    // Unticking again shows that the state is worked out anew on a change and does not stick after
    // the first one.
    EXPECT_TRUE(automation::Check(Item(dialog, IDC_HOST_CHECK), false));
    EXPECT_TRUE(IsWindowEnabled(button));
    automation::Close(dialog);
  });
}

TEST_F(HostTest, PrivateMessagesReachTheDialogAndUnknownControlsChangeNothing) {
  CHostBlock block;
  block.text = CString(u"text");
  CPlainWindow window;
  ShowDriven(window, block, IDD_HOST_PLAIN, [&](HWND dialog) {
    // 4242 stands for a control the dialog does not have; the message must be answered with 0 and
    // alter nothing.
    EXPECT_EQ(SendMessageW(dialog, WM_VOK_SET_CONTROL_VALUE, 4242, 7), 0);
    EXPECT_EQ(SendMessageW(dialog, WM_VOK_THREAD_CHANGED, 0, 0), 0);
    EXPECT_EQ(SendMessageW(dialog, WM_VOK_PROGRESS_OBJECT, 0, 0), 0);
    // The edit still holding the block's text shows that none of the three messages overwrote it.
    EXPECT_EQ(automation::TextOf(Item(dialog, IDC_HOST_EDIT)), u"text");
    automation::Close(dialog);
  });
}

TEST_F(HostTest, AModalDialogOnAWorkerThreadIsDrivenFromTheTestThread) {
  CHostBlock block;
  CPlainWindow window;
  std::atomic<BOOL> result{FALSE};
  std::thread worker([&] { result = window.ShowWindowDialog(&block, nullptr); });
  HWND dialog = nullptr;
  // Polls for at most 2000 rounds of 5 ms, about ten seconds, since the worker creates the dialog
  // at a time this thread cannot know.
  for (int i = 0; i < 2000 && dialog == nullptr; ++i) {
    dialog = automation::FindDialog(IDD_HOST_PLAIN);
    if (dialog == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(dialog, nullptr);
  // The dialog is ready once its host refreshed the controls.
  EXPECT_TRUE(automation::SetText(Item(dialog, IDC_HOST_EDIT), u"from afar"));
  EXPECT_TRUE(automation::Click(Item(dialog, IDOK)));
  // The click on OK lets ShowWindowDialog return, so it has to precede the join. The join in turn
  // has to precede the checks: the block is a plain object written on the worker, and joining
  // orders those writes before the reads below.
  worker.join();
  EXPECT_TRUE(result.load());
  EXPECT_EQ(block.text.GetCString(), CString(u"from afar"));
}

TEST_F(HostTest, ShrinkingBelowTheFirstSizeSnapsBack) {
  CHostBlock block;
  CPlainWindow window;
  ShowDriven(window, block, IDD_HOST_PLAIN, [&](HWND dialog) {
    // The size is taken before the resize, as it is the minimum the dialog must return to. Only
    // width and height are compared, not the position.
    RECT first{};
    GetWindowRect(dialog, &first);
    EXPECT_TRUE(automation::Resize(dialog, 50, 40));
    RECT after{};
    GetWindowRect(dialog, &after);
    EXPECT_EQ(after.right - after.left, first.right - first.left);
    EXPECT_EQ(after.bottom - after.top, first.bottom - first.top);
    automation::Close(dialog);
  });
}

TEST_F(HostTest, IdleCallsStopOnceTheWindowWantsNone) {
  CHostBlock block;
  CPlainWindow window;
  ShowDriven(window, block, IDD_HOST_PLAIN, [&](HWND dialog) {
    // The window's first idle call returns FALSE, so the messages sent here must not lead to
    // another: three messages, still one call in total.
    for (int i = 0; i < 3; ++i) SendMessageW(dialog, WM_VOK_STATUS_CHANGED, 0, 0);
    automation::Close(dialog);
  });
  EXPECT_EQ(window.idles, 1);

  // A window that always wants idle work is called once per message, not
  // in a loop that nothing ends.
  CPlainWindow busy;
  busy.wantsIdle = true;
  ShowDriven(busy, block, IDD_HOST_PLAIN, [&](HWND dialog) {
    for (int i = 0; i < 3; ++i) SendMessageW(dialog, WM_VOK_STATUS_CHANGED, 0, 0);
    automation::Close(dialog);
  });
  EXPECT_GE(busy.idles, 3);
}

TEST_F(HostTest, DockingPlacesTheDialogOnTheLeftHalfAndTheOtherOnTheRight) {
  struct Case {
    const char* name;
    int width;
    bool sizable;
    LONG left;
    LONG right;
  };
  // The expected numbers follow from a 1024 pixel wide screen whose left half ends at 512. A width
  // of 500 fits and is pushed against the middle, 512 - 500 = 12. A width of 700 does not fit: a
  // sizable dialog is cut to 0..512, a fixed one keeps its width and covers 0..700.
  const std::vector<Case> cases = {
      {"narrow", 500, false, 12, 512},
      {"wide and sizable", 700, true, 0, 512},
      {"wide and fixed", 700, false, 0, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND dialog = platform::CreateHeadlessWindow(&DefWindowProcW);
    HWND other = platform::CreateHeadlessWindow(&DefWindowProcW);
    ASSERT_NE(dialog, nullptr);
    SetWindowLongW(dialog, GWL_STYLE, static_cast<LONG>(WS_POPUP | (c.sizable ? WS_THICKFRAME : 0)));
    // The start at 100 differs from the expected left edges, so a dialog that was not moved fails;
    // the top of 50 must survive the docking.
    MoveWindow(dialog, 100, 50, c.width, 300, FALSE);
    DockWindowsSideBySide(dialog, other);
    RECT bounds{};
    GetWindowRect(dialog, &bounds);
    EXPECT_EQ(bounds.left, c.left);
    EXPECT_EQ(bounds.right, c.right);
    EXPECT_EQ(bounds.top, 50);
    RECT placed{};
    GetWindowRect(other, &placed);
    // The other window gets the right half in each case, even where the fixed dialog reaches to
    // 700 and overlaps it.
    EXPECT_EQ(placed.left, 513);
    EXPECT_EQ(placed.right, 1024);
    EXPECT_EQ(placed.bottom, 768 - 40);
    DestroyWindow(dialog);
    DestroyWindow(other);
  }
}

TEST_F(HostTest, MessageBoxesAnswerCancel) {
  CHostBlock block;
  EXPECT_EQ(VOKShowMessageBoxYesNo(block, 12345), IDCANCEL);
  EXPECT_EQ(VOKShowMessageBoxWarning(block, 12345), IDCANCEL);
  EXPECT_EQ(VOKShowMessageBoxInformation(block, 12345), IDCANCEL);
  // Cancel is the answer even for MB_YESNO, a box with no Cancel button, so a caller must not take
  // "not IDNO" to mean yes.
  EXPECT_EQ(VOKShowMessageBox(CString(u"?"), MB_YESNO, nullptr), IDCANCEL);
}

}  // namespace
}  // namespace dialog_tests
