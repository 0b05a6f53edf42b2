// Driving dialogs: every control of a dialog found and driven, a tree item's
// children loaded once, keys (space, Shift+Tab), and modal dialogs driven by a
// ready script inside their loop or from the test thread while they run on a
// worker.
#include "platform/ui/automation/automation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation_test_resources.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/tab.h"
#include "platform/ui/controls/trackbar.h"
#include "platform/ui/listbox.h"

namespace {

namespace at = automation_test;
namespace automation = platform::automation;

// What the test dialog saw: its commands and notices, and its values when
// OK ended it.
struct Record {
  // Control ID and notification code of each WM_COMMAND, in order of arrival.
  std::vector<std::pair<int, UINT>> commands;
  std::vector<UINT> notices;
  std::u16string text_at_ok;
  bool checked_at_ok = false;
  // Counts how often children were added to an item, not how often one was opened.
  int expansions = 0;
  std::vector<int> opened;  // the list view's rows double-clicked
};

int Count(const Record& record, int id, UINT code) {
  int count = 0;
  for (const auto& command : record.commands) count += command == std::pair<int, UINT>{id, code} ? 1 : 0;
  return count;
}

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const char16_t* text, bool more) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPWSTR>(text);
  // A child count of 1 without a real child makes the tree treat the item as expandable, so there
  // is something to click before the children exist.
  insert.item.cChildren = more ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void Fill(HWND dialog) {
  for (const char16_t* colour : {u"red", u"green", u"blue"}) {
    SendDlgItemMessageW(dialog, at::kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
    SendDlgItemMessageW(dialog, at::kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
  }
  HWND list = GetDlgItem(dialog, at::kListView);
  // CheckRow refuses a list view without the check box style.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPWSTR>(u"Mailbox"), 0, 0};
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  for (const char16_t* name : {u"Ann", u"Bob", u"Cy", u"Di", u"Ed", u"Flo"}) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // An index past the end appends, so the rows keep this order: Ann is row 0 and Flo row 5.
    item.iItem = 1000;
    item.pszText = const_cast<LPWSTR>(name);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  HWND tree = GetDlgItem(dialog, at::kTree);
  AddTreeItem(tree, TVI_ROOT, u"Mail", true);  // children come when it expands
  AddTreeItem(tree, TVI_ROOT, u"Public", false);
  HWND tab = GetDlgItem(dialog, at::kTab);
  for (const char16_t* page : {u"General", u"Limits"}) {
    TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(page), 0, 0, 0};
    // Position 9 is past the end as well, so General becomes tab 0 and Limits tab 1.
    SendMessageW(tab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
  }
}

INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the record, so the cases below test it before they write
  // to it.
  auto* record = reinterpret_cast<Record*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // Stored before Fill, so that notifications the controls send while they are filled already
      // find the record.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      Fill(dialog);
      return TRUE;
    case WM_COMMAND:
      if (record == nullptr) return FALSE;
      record->commands.emplace_back(LOWORD(wparam), HIWORD(wparam));
      if (LOWORD(wparam) == IDOK) {
        // The values are read before EndDialog, while the controls still exist; a modal dialog is
        // gone when the test looks at them.
        record->text_at_ok = automation::TextOf(GetDlgItem(dialog, at::kEdit));
        record->checked_at_ok = IsDlgButtonChecked(dialog, at::kCheck) == BST_CHECKED;
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    case WM_NOTIFY: {
      if (record == nullptr) return FALSE;
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      record->notices.push_back(header->code);
      // Other controls send NM_DBLCLK too, so the control ID is tested before the data is read as
      // a list view's.
      if (header->code == NM_DBLCLK && header->idFrom == static_cast<UINT_PTR>(at::kListView)) {
        record->opened.push_back(reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem);
      }
      if (header->code == TVN_ITEMEXPANDINGW) {
        const auto* tree = reinterpret_cast<const NMTREEVIEWW*>(lparam);
        HWND control = header->hwndFrom;
        // Children are added while the tree is still about to expand, so it has them when it
        // opens. The test for an existing child keeps a second expansion from adding them again.
        if (SendMessageW(control, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(tree->itemNew.hItem)) == 0) {
          ++record->expansions;
          AddTreeItem(control, tree->itemNew.hItem, u"Inbox", false);
          AddTreeItem(control, tree->itemNew.hItem, u"Sent", false);
        }
      }
      // FALSE lets the tree go on with the expansion.
      return FALSE;
    }
    default: return FALSE;
  }
}

class AutomationTest : public ::testing::Test {
 protected:
  // The resource module is made current before the window classes are registered and stays so for
  // the whole test, so templates are found without naming a module.
  AutomationTest() : module_(AutomationTestResources()) { automation::Start(); }
  platform::ScopedResourceModule module_;
};

TEST_F(AutomationTest, FindsAndDrivesEveryControlOfADialog) {
  Record record;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(at::kEverything), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(dialog, nullptr);
  // The driving calls refuse a window that is not visible, so the dialog is shown first.
  ShowWindow(dialog, SW_SHOW);
  EXPECT_EQ(automation::FindDialog(at::kEverything), dialog);
  // The dialog that is open must not be taken for one made from the other template.
  EXPECT_EQ(automation::FindDialog(at::kOther), nullptr);
  EXPECT_EQ(automation::FindWindowOfClass(u"#32770"), dialog);
  auto control = [&](int id) { return automation::FindControl(dialog, id); };

  EXPECT_TRUE(automation::Check(control(at::kCheck), true));
  EXPECT_TRUE(automation::Check(control(at::kCheck), true));  // already
  // The second call found the box checked and did not click, so there is one notification and not
  // two.
  EXPECT_EQ(Count(record, at::kCheck, BN_CLICKED), 1);
  EXPECT_TRUE(automation::Check(control(at::kWeekly), true));
  // Choosing one radio button clears the other one of its group.
  EXPECT_EQ(IsDlgButtonChecked(dialog, at::kDaily), BST_UNCHECKED);

  EXPECT_TRUE(automation::Type(control(at::kEdit), u"hello"));
  EXPECT_EQ(automation::TextOf(control(at::kEdit)), u"hello");
  // One change for each of the five characters typed.
  EXPECT_EQ(Count(record, at::kEdit, EN_CHANGE), 5);
  EXPECT_TRUE(automation::SetText(control(at::kEdit), u"set"));
  EXPECT_EQ(automation::TextOf(control(at::kEdit)), u"set");

  EXPECT_TRUE(automation::SelectComboText(control(at::kCombo), u"green"));
  EXPECT_EQ(Count(record, at::kCombo, CBN_SELCHANGE), 1);
  // The text is not in the list, so nothing is clicked.
  EXPECT_FALSE(automation::SelectComboText(control(at::kCombo), u"purple"));
  EXPECT_TRUE(automation::SelectRow(control(at::kList), 2));
  EXPECT_EQ(Count(record, at::kList, LBN_SELCHANGE), 1);

  // The list view shows four rows; the sixth is scrolled to first.
  EXPECT_TRUE(automation::SelectRow(control(at::kListView), 5));
  EXPECT_TRUE(automation::CheckRow(control(at::kListView), 1, true));
  // Checking row 1 must leave the selection on row 5, which shows that the click hit the box and
  // not the label.
  EXPECT_EQ(SendMessageW(control(at::kListView), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 5);
  // The six rows are 0 to 5, so 6 is the first index that does not exist.
  EXPECT_FALSE(automation::SelectRow(control(at::kListView), 6));
  // A row opened with a double click, scrolled to first.
  EXPECT_TRUE(automation::OpenRow(control(at::kListView), 4));
  EXPECT_EQ(record.opened, std::vector<int>{4});
  EXPECT_FALSE(automation::OpenRow(control(at::kListView), 6));
  EXPECT_FALSE(automation::OpenRow(control(at::kCheck), 0)) << "not a list";
  // The two refused calls must not have sent a double click to the list view.
  EXPECT_EQ(record.opened, std::vector<int>{4});

  // The tree's children appear when a person expands it.
  HTREEITEM sent = automation::FindTreeItem(control(at::kTree), {u"Mail", u"Sent"});
  ASSERT_NE(sent, nullptr);
  // Finding Sent expanded Mail once, which added Inbox and Sent.
  EXPECT_EQ(record.expansions, 1);
  // Mail is open by now, so its two children are searched without another expansion and neither
  // matches.
  EXPECT_EQ(automation::FindTreeItem(control(at::kTree), {u"Mail", u"Drafts"}), nullptr);
  EXPECT_TRUE(automation::CheckTreeItem(control(at::kTree), sent, true));
  EXPECT_TRUE(automation::SelectTreeItem(control(at::kTree), sent));

  EXPECT_TRUE(automation::SelectTab(control(at::kTab), 1));
  EXPECT_TRUE(automation::PressKey(control(at::kTrackbar), VK_END));
  // End moves the trackbar to the top of its range, which is 100 here.
  EXPECT_EQ(SendMessageW(control(at::kTrackbar), TBM_GETPOS, 0, 0), 100);

  EXPECT_TRUE(automation::Resize(dialog, 700, 500));
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 700);

  // A disabled control takes no action.
  EnableWindow(control(at::kEdit), FALSE);
  EXPECT_FALSE(automation::Type(control(at::kEdit), u"x"));
  EXPECT_EQ(automation::TextOf(control(at::kEdit)), u"set");

  // Escape in the dialog presses Cancel.
  EXPECT_TRUE(automation::PressKey(control(at::kCombo), VK_ESCAPE));
  EXPECT_EQ(Count(record, IDCANCEL, BN_CLICKED), 1);
  // EndDialog only marks a modeless dialog as ended; the window remains until the test destroys
  // it.
  EXPECT_TRUE(platform::GetDialogState(dialog)->ended);
  DestroyWindow(dialog);
  EXPECT_EQ(automation::FindDialog(at::kEverything), nullptr);
}

TEST_F(AutomationTest, ExpandingATreeItemLoadsItsChildrenOnce) {
  Record record;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(at::kEverything), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  HWND tree = automation::FindControl(dialog, at::kTree);
  // Mail was added first, so it is the tree's first root item.
  auto mail = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  EXPECT_TRUE(automation::ExpandTreeItem(tree, mail));
  EXPECT_EQ(record.expansions, 1);
  EXPECT_NE(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(mail)), 0);
  EXPECT_TRUE(automation::ExpandTreeItem(tree, mail)) << "expanded already";
  // An item that is open already gets no click, which would have closed it, and no children are
  // added again.
  EXPECT_EQ(record.expansions, 1);
  EXPECT_FALSE(automation::ExpandTreeItem(tree, nullptr));
  EnableWindow(tree, FALSE);
  // The tree is disabled now, so the call is refused even though the item is still expanded.
  EXPECT_FALSE(automation::ExpandTreeItem(tree, mail));
  DestroyWindow(dialog);
}

TEST_F(AutomationTest, SpaceInADialogChecksABoxOnce) {
  Record record;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(at::kEverything), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&record));
  ShowWindow(dialog, SW_SHOW);
  EXPECT_TRUE(automation::PressKey(GetDlgItem(dialog, at::kCheck), VK_SPACE));
  EXPECT_EQ(IsDlgButtonChecked(dialog, at::kCheck), BST_CHECKED);
  // The key passes through the dialog's keyboard handling, and a message dispatched a second time
  // would show here as a second click or a cleared box.
  EXPECT_EQ(Count(record, at::kCheck, BN_CLICKED), 1);
  DestroyWindow(dialog);
}

TEST_F(AutomationTest, ShiftTabMovesTheFocusBackAndReleasesShift) {
  Record record;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(at::kEverything), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&record));
  ShowWindow(dialog, SW_SHOW);
  HWND edit = GetDlgItem(dialog, at::kEdit);
  // The expected control is asked from the dialog itself, so the test does not depend on the tab
  // order in the template.
  HWND before = GetNextDlgTabItem(dialog, edit, TRUE);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(before, edit);
  EXPECT_TRUE(automation::PressKey(edit, VK_TAB, {VK_SHIFT}));
  EXPECT_EQ(GetFocus(), before);
  // Were Shift still down, the plain Tab below would move backwards again instead of returning to
  // the edit.
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_TRUE(automation::PressKey(before, VK_TAB));
  EXPECT_EQ(GetFocus(), edit);
  DestroyWindow(dialog);
}

TEST_F(AutomationTest, AReadyScriptDrivesAModalDialogInsideItsLoop) {
  Record record;
  automation::ReadyScript script;
  // Added first, but it does not match the dialog shown first, so it is passed over and keeps
  // waiting.
  script.OnDialog(at::kOther, [](HWND dialog) { automation::Close(dialog); });
  script.OnDialog(at::kEverything, [](HWND dialog) {
    automation::Type(automation::FindControl(dialog, at::kEdit), u"typed");
    automation::Check(automation::FindControl(dialog, at::kCheck), true);
    // Enter in the edit presses the default button, so the dialog gets IDOK, records its values
    // and ends.
    automation::PressKey(automation::FindControl(dialog, at::kEdit), VK_RETURN);
  });
  // Returns only once the dialog has ended, and the script running inside the call is what ends
  // it.
  const INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(at::kEverything), nullptr, DialogProc,
                                         reinterpret_cast<LPARAM>(&record));
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(record.text_at_ok, u"typed");
  EXPECT_TRUE(record.checked_at_ok);
  EXPECT_EQ(script.Runs(), 1);  // the other template's script waits for its dialog
  Record other;
  EXPECT_EQ(
      DialogBoxParamW(nullptr, MAKEINTRESOURCEW(at::kOther), nullptr, DialogProc, reinterpret_cast<LPARAM>(&other)),
      IDCANCEL);
  EXPECT_EQ(script.Runs(), 2);
}

TEST_F(AutomationTest, AModalDialogOnAWorkerThreadIsDrivenFromTheTestThread) {
  Record record;
  std::promise<HWND> ready;
  automation::ReadyScript script;
  // Runs on the worker and hands the window over to the test thread. A script runs once, so the
  // promise is set only once.
  script.OnDialog(at::kEverything, [&](HWND dialog) { ready.set_value(dialog); });
  INT_PTR result = 0;
  HMODULE module = AutomationTestResources();
  std::thread worker([&] {
    // The worker makes the resource module current for itself before it opens the dialog.
    platform::ScopedResourceModule current(module);
    result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(at::kEverything), nullptr, DialogProc,
                             reinterpret_cast<LPARAM>(&record));
  });
  std::future<HWND> shown = ready.get_future();
  // The time limit makes the test fail rather than hang when the dialog never becomes ready.
  ASSERT_EQ(shown.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  HWND dialog = shown.get();
  // Each message waits until the worker's modal loop takes it, so the text is complete when this
  // returns.
  EXPECT_TRUE(automation::Type(automation::FindControl(dialog, at::kEdit), u"far"));
  EXPECT_TRUE(automation::Check(automation::FindControl(dialog, at::kCheck), true));
  // The keys are only posted to the worker, so this may return before Enter has been handled.
  EXPECT_TRUE(automation::PressKey(automation::FindControl(dialog, at::kEdit), VK_RETURN));
  // The worker ends after the dialog does. Only after this join may the test read the result and
  // the record, which the worker writes.
  worker.join();
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(record.text_at_ok, u"far");
  EXPECT_TRUE(record.checked_at_ok);
}

}  // namespace
