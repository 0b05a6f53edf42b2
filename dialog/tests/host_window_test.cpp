// The dialog host and its window: one control object per template item, a popup
// template becoming a child page, hit tests and numbering of controls, a second
// dialog for the same block refused while the first is open, the application's
// icon, and the rules for which block a window may show.
#include <memory>
#include <vector>

#include "dialog/host/dialog_hosts.h"
#include "dialog/host/dlg_template.h"
#include "dialog/wizard/working.h"
#include "infoblock/block/block_display.h"
#include "dialog/tests/host_fixture.h"
#include "service/app.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

TEST_F(HostTest, TheHostMakesOneControlObjectPerTemplateItem) {
  CVOKDlg extended(IDD_HOST_EXTENDED, 0, nullptr);
  ASSERT_EQ(extended.GetCtrlCount(), 1);
  EXPECT_EQ(extended.GetCtrlAt(0)->GetControlID(), 70000U);
  EXPECT_TRUE(extended.GetCtrlAt(0)->IsKindOf(RUNTIME_CLASS(CVOKDlgCtrlButton)));
  const RECT frame = extended.GetTemplateRect();
  EXPECT_EQ(frame.left, 7);
  EXPECT_EQ(frame.bottom, 187);
  EXPECT_EQ(extended.GetCtrlAt(0)->GetInitialRect().GetRight(), 40);
  EXPECT_EQ(extended.GetCtrlAt(0)->GetInitialRect().GetBottom(), 60);

  CVOKDlg empty(IDD_HOST_EMPTY, 0, nullptr);
  EXPECT_EQ(empty.GetCtrlCount(), 0);
  CVOKDlg missing(4242, 0, nullptr);
  EXPECT_EQ(missing.GetCtrlCount(), 0);
  EXPECT_EQ(missing.DoModal(), -1);

  CVOKDlg classes(IDD_HOST_CLASSES, 0, nullptr);
  ASSERT_EQ(classes.GetCtrlCount(), 25);
  for (INT i = 0; i < classes.GetCtrlCount(); ++i) {
    CVOKDlgCtrl* control = classes.GetCtrlAt(i);
    const auto parsed = FindDialogTemplate(IDD_HOST_CLASSES);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(control->IsKindOf(ControlClassOfTemplateItem(parsed->items[static_cast<size_t>(i)])));
    EXPECT_EQ(control->GetDialog(), &classes);
  }
}

TEST_F(HostTest, APopupTemplateBecomesAChildPageWithoutCaptionAndThirtyUnitsLower) {
  HWND parent = platform::CreateHeadlessWindow(&DefWindowProcW);
  CVOKWindow window(27999003, nullptr, IDD_HOST_PAGE, 0);
  CVOKDlg page(&window, nullptr);
  page.SetParentHandle(parent);
  ASSERT_TRUE(page.CreateAsPage(CVOKRect()));
  HWND made = page.GetSafeHwnd();
  ASSERT_NE(made, nullptr);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(made, GWL_STYLE));
  EXPECT_NE(style & WS_CHILD, 0U);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE), 0U);
  RECT client{};
  GetClientRect(made, &client);
  RECT expected{0, 0, 200, 170};
  MapDialogRect(made, &expected);
  EXPECT_EQ(client.bottom - client.top, expected.bottom);
  // The page hides its own OK and Cancel.
  ASSERT_NE(window.GetItem(IDOK), nullptr);
  EXPECT_FALSE(window.GetItem(IDOK)->IsVisible());
  EXPECT_FALSE(window.GetItem(IDCANCEL)->IsVisible());
  // A child page never changes the enabled state of OK and Cancel.
  EnableWindow(GetDlgItem(made, IDOK), FALSE);
  page.RefreshControls();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(made, IDOK)));
  DestroyWindow(parent);
}

TEST_F(HostTest, APointIsInAControlWhenItLiesInsideItsWindow) {
  CHostBlock block;
  CPlainWindow window;
  automation::ReadyScript ready;
  ready.OnDialog(IDD_HOST_PLAIN, [](HWND dialog) {
    CVOKDlgWnd* host = CVOKDlgWnd::FromHandle(dialog);
    ASSERT_NE(host, nullptr);
    RECT ok{};
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    POINT inside{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
    ScreenToClient(dialog, &inside);
    EXPECT_TRUE(host->IsPointInControl(IDOK, inside.x, inside.y));
    EXPECT_FALSE(host->IsPointInControl(IDCANCEL, inside.x, inside.y));
    EXPECT_FALSE(host->IsPointInControl(0, inside.x, inside.y));
    EXPECT_FALSE(host->IsPointInControl(4242, inside.x, inside.y));
    automation::Close(dialog);
  });
  window.ShowWindowDialog(&block, nullptr);
  EXPECT_EQ(ready.Runs(), 1);
}

TEST_F(HostTest, ControlsSharingTheHeightAreNumberedFromTheTop) {
  CHostBlock block;
  CVOKWindow window(27999004, RUNTIME_CLASS(CHostBlock), IDD_HOST_SHARE, 0);
  for (DWORD id : {201, 202, 203}) {
    window.SetCtrlAutoSizeFixedHeight(id, 0);
    window.GetCtrlAutoSize(id)->ShareHeight.SetValue(TRUE);
  }
  automation::ReadyScript ready;
  ready.OnDialog(IDD_HOST_SHARE, [](HWND dialog) { automation::Close(dialog); });
  window.ShowWindowDialog(&block, nullptr);
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_EQ(window.GetCtrlAutoSize(201)->VerticalIndex.GetValue(), 2);
  EXPECT_EQ(window.GetCtrlAutoSize(202)->VerticalIndex.GetValue(), 0);
  EXPECT_EQ(window.GetCtrlAutoSize(203)->VerticalIndex.GetValue(), 1);
}

TEST_F(HostTest, ASecondDialogForTheSameBlockIsRefusedWhileTheFirstIsOpen) {
  CVOKApp application;
  application.Install();
  CHostBlock block;
  CPlainWindow first;
  CPlainWindow second;
  BOOL secondResult = TRUE;
  automation::ReadyScript ready;
  ready.OnDialog(IDD_HOST_PLAIN, [&](HWND dialog) {
    secondResult = second.ShowWindowDialog(&block, nullptr);
    automation::Close(dialog);
  });
  EXPECT_FALSE(first.ShowWindowDialog(&block, nullptr));
  EXPECT_FALSE(secondResult);
  EXPECT_TRUE(second.HasErrorCode(16000214));
  EXPECT_EQ(application.GetWindows().GetCount(), 0);
  application.EndApplication();
}

// A top-level dialog shows the icon the application names as its small
// icon; without an application, and on a child page, there is none.
TEST_F(HostTest, ATopLevelDialogShowsTheApplicationsIconAsItsSmallIcon) {
  CHostBlock block;
  CPlainWindow window;
  std::vector<HICON> seen;
  automation::ReadyScript ready;
  const auto readIcon = [&](HWND dialog) {
    seen.push_back(reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)));
    automation::Close(dialog);
  };
  ready.OnDialog(IDD_HOST_PLAIN, readIcon);
  ready.OnDialog(IDD_HOST_PLAIN, readIcon);
  window.ShowWindowDialog(&block, nullptr);

  CVOKApp application;
  application.Install();
  application.SetSnapInIconID(IDI_HOST_ICON);
  window.ShowWindowDialog(&block, nullptr);
  HWND parent = platform::CreateHeadlessWindow(&DefWindowProcW);
  CVOKWindow pageWindow(27999003, nullptr, IDD_HOST_PAGE, 0);
  CVOKDlg page(&pageWindow, nullptr);
  page.SetParentHandle(parent);
  EXPECT_TRUE(page.CreateAsPage(CVOKRect()));
  seen.push_back(reinterpret_cast<HICON>(SendMessageW(page.GetSafeHwnd(), WM_GETICON, ICON_SMALL, 0)));
  DestroyWindow(parent);
  application.EndApplication();

  HICON icon = LoadIconW(HostTestResources(), MAKEINTRESOURCEW(IDI_HOST_ICON));
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], nullptr);  // no application
  EXPECT_EQ(seen[1], icon);
  EXPECT_EQ(seen[2], nullptr);  // a child page
}

constexpr DWORD kCancelled = 16000214;
constexpr DWORD kGeneralFailure = 16000115;

// A dialog answers by its end: TRUE after OK, FALSE with the cancel code
// after Cancel. While it runs, the window's current dialog is the host that
// shows the window and the block.
TEST_F(HostTest, ShowingTheDialogAnswersByItsEnd) {
  CHostBlock block;
  CPlainWindow window;
  int shown = 0;
  CVOKWindow* shownDuringRun = nullptr;
  CVOKInfoBlock* blockDuringRun = nullptr;
  HWND hostWindow = nullptr;
  int button = IDOK;
  automation::ReadyScript ready;
  const auto run = [&](HWND dialog) {
    ++shown;
    CVOKObject* current = window.GetCurrentDialog();
    shownDuringRun = VOKDialogHostShownWindow(current);
    blockDuringRun = window.GetShownBlock();
    hostWindow = VOKDialogHostWindow(current);
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, button)));
  };
  ready.OnDialog(IDD_HOST_PLAIN, run);
  ASSERT_TRUE(window.ShowWindowDialog(&block, nullptr));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(shownDuringRun, &window);
  EXPECT_EQ(blockDuringRun, &block);
  EXPECT_NE(hostWindow, nullptr);
  EXPECT_EQ(window.GetCurrentDialog(), nullptr);

  button = IDCANCEL;
  ready.OnDialog(IDD_HOST_PLAIN, run);
  EXPECT_FALSE(window.ShowWindowDialog(&block, nullptr));
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(window.HasErrorCode(kCancelled));
}

TEST_F(HostTest, AWindowForAClassNeedsABlockOfIt) {
  CPlainWindow typed;
  mDWORD notABlock(3);
  int shown = 0;
  automation::ReadyScript ready;
  ready.OnDialog(IDD_HOST_PLAIN, [&](HWND dialog) {
    ++shown;
    automation::Close(dialog);
  });
  EXPECT_FALSE(typed.ShowWindowDialog(&notABlock, nullptr));
  EXPECT_TRUE(typed.HasErrorCode(kGeneralFailure));
  EXPECT_EQ(shown, 0);
  // A window without a class opens its dialog without a block.
  CVOKWindow untyped(27999004, nullptr, IDD_HOST_PLAIN, 0);
  untyped.ShowWindowDialog(&notABlock, nullptr);
  EXPECT_EQ(shown, 1);
}

// Showing a block through the info-block library reaches the window.
TEST_F(HostTest, ABlockDisplayedThroughAWindowOpensItsDialog) {
  CHostBlock block;
  CVOKInfoBlock* blockDuringRun = nullptr;
  automation::ReadyScript ready;
  CZZVOKInfoBlockDisplaySettings settings;
  auto* window = new CPlainWindow;
  settings.GetWindowHolder().HoldObject(window, TRUE);
  ready.OnDialog(IDD_HOST_PLAIN, [&](HWND dialog) {
    blockDuringRun = window->GetShownBlock();
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
  });
  ASSERT_TRUE(block.Display(&settings));
  EXPECT_EQ(blockDuringRun, &block);

  // A window made by its class ID that has no dialog template ends without
  // OK.
  CZZVOKInfoBlockDisplaySettings again;
  again.SetWindowClassID(CVOKWindow::kClassID);
  EXPECT_FALSE(block.Display(&again));
  EXPECT_TRUE(block.HasErrorCode(kCancelled));
}

// A dialog that runs over a dialog whose window has a working window marks
// that working window for the run.
TEST_F(HostTest, AModalRunOverAWorkingWindowMarksIt) {
  CHostBlock block;
  CHostBlock childBlock;
  CPlainWindow parentWindow;
  CPlainWindow child;
  CZWVOKWorking working;
  BOOL childResult = FALSE;
  BOOL markedDuringRun = FALSE;
  automation::ReadyScript ready;
  ready.OnDialog(IDD_HOST_PLAIN, [&](HWND dialog) {
    CVOKObject* parentHost = parentWindow.GetCurrentDialog();
    parentWindow.SetWorkingWindow(&working);
    child.SetShownBlock(&childBlock);
    std::unique_ptr<CVOKObject> host(VOKCreateDialogHost(&child, parentHost, FALSE));
    childResult = child.RunDialog(host.get(), parentHost);
    parentWindow.SetWorkingWindow(nullptr);
    automation::Close(dialog);
  });
  ready.OnDialog(IDD_HOST_PLAIN, [&](HWND dialog) {
    markedDuringRun = working.IsModalRunMarked();
    EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
  });
  parentWindow.ShowWindowDialog(&block, nullptr);
  EXPECT_TRUE(childResult);
  EXPECT_TRUE(markedDuringRun);
  EXPECT_FALSE(working.IsModalRunMarked());
}

// A window that lets go of the block it showed takes its open modeless
// dialog out of the application's open-windows list; keeping the block
// keeps the record.
TEST_F(HostTest, AWindowThatLetsGoOfItsBlockLeavesTheOpenWindowsList) {
  CVOKApp application;
  application.Install();
  CHostBlock block;
  CHostBlock other;
  CPlainWindow window;
  window.AttachInfoBlock(&block);
  ASSERT_TRUE(window.CreateModelessDialog(nullptr)) << window.GetErrorCount();
  CVOKAppWindowsInfo& windows = application.GetWindows();
  ASSERT_EQ(windows.GetCount(), 1);
  EXPECT_EQ(windows.GetAt(0)->shownBlock, &block);
  window.AttachInfoBlock(&block);
  EXPECT_EQ(windows.GetCount(), 1);
  window.AttachInfoBlock(&other);
  EXPECT_EQ(windows.GetCount(), 0);
  EXPECT_EQ(window.GetShownBlock(), &other);
  EXPECT_NE(window.GetDialogHostHolder().GetPtr(), nullptr) << "the dialog stays open";
  window.GetDialogHostHolder().Clear();
  window.AttachInfoBlock(nullptr);
  application.EndApplication();
  // Without an application there is no list to leave.
  AppWindowsRemove(&window);
}

}  // namespace
}  // namespace dialog_tests
