// The dialog host with the windows of ui_templates.rc: a list row's
// activation, a placeholder page that holds the OK of the dialog around it,
// dialogs under the application's dialog parent, and a dialog on a worker
// thread that keeps taking the messages of the thread it waits for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "dialog/controls/lists/list.h"
#include "dialog/host/dlg.h"
#include "dialog/tests/host_fixture.h"
#include "dialog/tests/ui_test_resources.h"
#include "infoblock/rules/action.h"
#include "list_fixture.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/listview.h"
#include "testsupport/fake_application.h"
#include "testsupport/fake_class_registry.h"

HMODULE UiTestResources();

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

class UiHostTest : public DialogTest {
 protected:
  UiHostTest() {
    automation::Start();
    app_.SetText(IDOK, u"OK");
    app_.SetText(IDCANCEL, u"Cancel");
  }

  CFakeApplication app_;
  CVOKScopedApplication appScope_{&app_};
  platform::ScopedResourceModule resources_{UiTestResources()};
};

// --- Activation ---------------------------------------------------------------------------

// A window listing the sub-blocks of its folder; it records the objects it
// is asked to show.
class CActivationWindow : public CVOKWindow {
 public:
  CActivationWindow() : CVOKWindow(27999101, RUNTIME_CLASS(CListTestFolder), IDD_UI_LISTS, IDD_UI_LISTS) {
    AddItemList(IDC_UI_LIST, CZZVOKWindowList());
  }
  BOOL DisplayInfoBlock(CVOKObject* /*dialog*/, CVOKObject* object, CVOKObject* /*extra*/, DWORD /*flags*/) override {
    shown.push_back(object);
    return TRUE;
  }
  std::vector<CVOKObject*> shown;
};

// Double-clicks the row's label as a person does.
void DoubleClickRow(HWND list, int row) {
  RECT rect{LVIR_LABEL, 0, 0, 0};
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
  const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(list, WM_LBUTTONUP, 0, point);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  SendMessageW(list, WM_LBUTTONUP, 0, point);
}

TEST_F(UiHostTest, ADoubleClickedRowShowsItsObject) {
  CListTestFolder folder;
  folder.Add(u"a", u"Alpha");
  folder.Add(u"b", u"Beta");
  CActivationWindow window;
  automation::ReadyScript ready;
  ready.OnDialog(IDD_UI_LISTS, [&](HWND dialog) {
    HWND list = automation::FindControl(dialog, IDC_UI_LIST);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    DoubleClickRow(list, 1);
    // A click that only selects shows nothing.
    EXPECT_TRUE(automation::SelectRow(list, 0));
    automation::Close(dialog);
  });
  window.ShowWindowDialog(&folder, nullptr);
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_EQ(window.shown, std::vector<CVOKObject*>{folder.GetSubBlockAt(1)});
}

// --- Placeholder pages ------------------------------------------------------------------------

constexpr DWORD kPageWindowClass = 99000101;

// The page: its OK depends on its check box, which shows "Flag".
class CUiPageWindow : public CVOKWindow {
  DECLARE_DYNCREATE(CUiPageWindow)

 public:
  CUiPageWindow() : CVOKWindow(kPageWindowClass, RUNTIME_CLASS(CHostBlock), IDD_UI_PAGE, 0) {
    AddItem(IDC_UI_PAGE_CHECK, HostShownItem(u"Flag"), kVOKNoSelectionIndex);
    GetDependsOn().Add(IDOK, IDC_UI_PAGE_CHECK, 0);
  }
};
IMPLEMENT_DYNCREATE(CUiPageWindow, CVOKWindow)

TEST_F(UiHostTest, APlaceholderPageWithItsOkDisabledDisablesTheOkAroundIt) {
  const CFakeClassRegistry registry{{kPageWindowClass, RUNTIME_CLASS(CUiPageWindow)}};
  CHostBlock block;
  CVOKWindow window(27999102, RUNTIME_CLASS(CHostBlock), IDD_UI_OUTER, IDD_UI_OUTER);
  CVOKLookup shown;
  shown.AddPathText(CString(u"InfoBlock"));
  window.AddItemStaticPlaceholder(IDC_UI_PLACEHOLDER, shown, kPageWindowClass, FALSE);
  automation::ReadyScript ready;
  ready.OnDialog(IDD_UI_OUTER, [&](HWND dialog) {
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND check = automation::FindControl(dialog, IDC_UI_PAGE_CHECK);
    ASSERT_NE(check, nullptr);
    EXPECT_NE(GetParent(check), dialog);  // on the page
    // The page's unchecked box disables its own OK, and so the dialog's.
    EXPECT_FALSE(IsWindowEnabled(ok));
    EXPECT_TRUE(automation::Check(check, true));
    EXPECT_TRUE(IsWindowEnabled(ok));
    EXPECT_TRUE(automation::Check(check, false));
    EXPECT_FALSE(IsWindowEnabled(ok));
    EXPECT_TRUE(automation::Check(check, true));
    EXPECT_TRUE(automation::Click(ok));
  });
  EXPECT_TRUE(window.ShowWindowDialog(&block, nullptr));
  EXPECT_EQ(ready.Runs(), 1);
  EXPECT_TRUE(block.flag.GetValue());
}

// --- The application's dialog parent -----------------------------------------------------

TEST_F(UiHostTest, ADialogOpenedOnItsOwnLiesUnderTheApplicationsDialogParent) {
  HWND main = platform::CreateHeadlessWindow(DefWindowProcW, 0);
  for (const bool withParent : {true, false}) {
    SCOPED_TRACE(withParent ? "dialog parent" : "none");
    app_.SetMainWindow(withParent ? main : nullptr);
    CVOKDlg dialog(IDD_UI_WAIT, 0, nullptr);
    EXPECT_EQ(dialog.GetParentHandle(), withParent ? main : nullptr);
    HWND parent = reinterpret_cast<HWND>(1);
    automation::ReadyScript ready;
    ready.OnDialog(IDD_UI_WAIT, [&](HWND made) {
      parent = GetParent(made);
      automation::Close(made);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(parent, withParent ? main : nullptr);
  }
  app_.SetMainWindow(nullptr);
  DestroyWindow(main);
}

// --- Waiting for a worker inside a dialog ------------------------------------------------------

// An action that reports an object to the dialog that shows it, as a
// running action does: the send waits until the dialog took it.
class CReportingAction : public CVOKAction {
 public:
  HWND dialog = nullptr;
  std::atomic<bool> delivered{false};
  std::atomic<LRESULT> answer{-1};

  BOOL ExecuteOnInput() override {
    DWORD_PTR result = 0;
    // Far longer than a test may take: only a dialog that takes no message
    // while it waits lets this run out.
    delivered = SendMessageTimeoutW(dialog, WM_VOK_PROGRESS_OBJECT, reinterpret_cast<WPARAM>(this), 0, SMTO_NORMAL,
                                    600000, &result) != 0;
    answer = static_cast<LRESULT>(result);
    return TRUE;
  }
};

// A dialog whose Run button starts the action and waits for it to end.
class CWaitingDlg : public CVOKDlg {
 public:
  CWaitingDlg() : CVOKDlg(IDD_UI_WAIT, 0, nullptr) {}
  void OnButtonClicked(UINT controlId) override {
    if (controlId != IDC_UI_RUN) {
      CVOKDlg::OnButtonClicked(controlId);
      return;
    }
    action.dialog = GetSafeHwnd();
    started = action.Run(nullptr, TRUE) != FALSE;
    ended = action.WaitUntilEnded(GetSafeHwnd()) != FALSE;
    reportsAtEnd = reports.load();
  }
  void OnProgressNotify(CVOKObject* object) override {
    if (object == &action && GetCurrentThreadId() == dialogThread) ++reports;
  }

  CReportingAction action;
  DWORD dialogThread = 0;
  std::atomic<int> reports{0};
  int reportsAtEnd = -1;
  bool started = false;
  bool ended = false;
};

TEST_F(UiHostTest, AModalDialogOnAWorkerTakesTheReportsOfTheThreadItWaitsFor) {
  CWaitingDlg dialog;
  std::promise<HWND> ready;
  automation::ReadyScript script;
  script.OnDialog(IDD_UI_WAIT, [&](HWND made) { ready.set_value(made); });
  INT_PTR result = 0;
  HMODULE module = UiTestResources();
  std::thread worker([&] {
    platform::ScopedResourceModule current(module);
    dialog.dialogThread = GetCurrentThreadId();
    result = dialog.DoModal();
  });
  std::future<HWND> shown = ready.get_future();
  ASSERT_EQ(shown.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  HWND made = shown.get();
  // The click returns once the button's handler has waited for the action.
  EXPECT_TRUE(automation::Click(automation::FindControl(made, IDC_UI_RUN)));
  EXPECT_TRUE(automation::Click(automation::FindControl(made, IDCANCEL)));
  worker.join();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(dialog.started);
  EXPECT_TRUE(dialog.ended);
  EXPECT_TRUE(dialog.action.delivered);
  EXPECT_EQ(dialog.action.answer, 0);
  EXPECT_EQ(dialog.reportsAtEnd, 1);
}

}  // namespace
}  // namespace dialog_tests
