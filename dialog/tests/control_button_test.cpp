// Button presses: validation, change rules and the window's notice, a
// Cancel on a child page, deletions with and without confirmation,
// transfers and the enabling of process buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include "control_fixture.h"
#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/edit_ctrl.h"
#include "dialog/window/window_items.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/listbox.h"
#include "platform/ui/pickers.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;
using ControlButtonTest = ControlTest;

// A list control as buttons see it: its objects, the ones selected, rows
// added and removed.
class CFakeList : public CVOKDlgCtrl {
 public:
  // Adds to the caller's array without emptying it first. The pointers are borrowed from the test,
  // which keeps the objects.
  BOOL GetSelectedObjects(CVOKArrayPtr& out) override {
    for (CVOKObject* object : selected) out.AddPtr(object);
    return TRUE;
  }
  // The fake makes no difference between highlighted and selected, so a button may ask for either
  // and get the same objects.
  BOOL GetHighlightedObjects(CVOKArrayPtr& out) override { return GetSelectedObjects(out); }
  BOOL GetAllObjects(CVOKArrayPtr& out) override {
    for (CVOKObject* object : rows) out.AddPtr(object);
    return TRUE;
  }
  // Takes the objects out of the selection as well as the rows, so that a removed row can't be
  // handed out as selected later. The objects themselves are not deleted, and one that isn't in
  // the list is passed over.
  BOOL RemoveObjects(CVOKArrayPtr& objects) override {
    for (INT i = 0; i < objects.GetCount(); ++i) {
      auto* object = static_cast<CVOKObject*>(objects.GetAt(i));
      rows.erase(std::remove(rows.begin(), rows.end(), object), rows.end());
      selected.erase(std::remove(selected.begin(), selected.end(), object), selected.end());
    }
    return TRUE;
  }
  // Appends in the order given and does not look for duplicates.
  BOOL AddRows(CVOKArrayPtr& objects) override {
    for (INT i = 0; i < objects.GetCount(); ++i) rows.push_back(static_cast<CVOKObject*>(objects.GetAt(i)));
    return TRUE;
  }
  BOOL Refresh() override {
    ++refreshes;
    return TRUE;
  }

  // Filled by the tests directly, after the host is open. They point to blocks that live in the
  // test body, so the list must not free them.
  std::vector<CVOKObject*> rows;
  std::vector<CVOKObject*> selected;
  int refreshes = 0;
};

// A button item with no source lookup of its own. The list number names the control the button
// works on, or for a transfer the one that receives; 0 stands for none.
CZZVOKWindowButton* ButtonItem(CVOKWindow& window, DWORD controlId, DWORD type, DWORD listId) {
  return window.AddItemButton(controlId, CVOKLookup(), type, listId, 0, FALSE);
}

TEST_F(ControlButtonTest, APressRunsTheChangeRulesAndTellsTheWindowUnlessValidationFails) {
  ButtonItem(m_window, 1001, 1008, 0);
  // A press is applied to the rules as value -1, which this trigger accepts.
  m_window.AddItemChange(1001, kVOKNoSelectionIndex, 0, 3);
  CTestHost host(&m_window);
  auto* button = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  host.Open();

  EXPECT_TRUE(button->OnPress(&host));
  EXPECT_EQ(m_window.presses, 1);
  ASSERT_EQ(m_window.changes.size(), 1u);
  EXPECT_EQ(m_window.changes[0].second, -1);

  // Validation comes before everything else in a press: once it fails, neither the rules nor the
  // window's notice run, so both counts below stay at 1.
  m_window.validates = false;
  EXPECT_FALSE(button->OnPress(&host));
  EXPECT_EQ(m_window.presses, 1);
  EXPECT_EQ(m_window.changes.size(), 1u);
}

TEST_F(ControlButtonTest, CancelOnAChildPageDoesNothingWhateverItsType) {
  // Names list 1005, which is not added to the host. That gives the button a reason to fail
  // whenever its type is acted on.
  ButtonItem(m_window, IDCANCEL, kVOKButtonSelectAll, 1005);
  CTestHost host(&m_window);
  auto* cancel = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), IDCANCEL, {0, 0, 50, 14}, kButtonClassName));
  host.Open();
  // Without the list the press fails on a top-level dialog...
  EXPECT_FALSE(cancel->OnPress(&host));
  // ...and does nothing at all on a page.
  SetWindowLongW(host.GetDialogHwnd(), GWL_STYLE, GetWindowLongW(host.GetDialogHwnd(), GWL_STYLE) | WS_CHILD);
  // The count is taken here instead of being assumed, so the check holds whether or not the failed
  // press above told the window.
  const int presses = m_window.presses;
  EXPECT_TRUE(cancel->OnPress(&host));
  EXPECT_EQ(m_window.presses, presses);
}

TEST_F(ControlButtonTest, AConfirmedDeletionWithAnEmptyTextFailsAndDeletesNothing) {
  // The item's data holds the number of the question to ask. No text has that number yet, so the
  // question comes out empty and the press must stop before the list is touched.
  CZZVOKWindowButton* item = ButtonItem(m_window, 1001, kVOKButtonDeleteConfirmed, 1002);
  const mDWORD textId(25000001);
  item->GetData().SetFrom(&textId);
  CControlBlock parent;
  CControlBlock child;
  parent.AddSubBlock(&child, 0);
  CTestHost host(&m_window);
  auto* button = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  // The fake list declares no runtime class, so it can't be made by Add; the host takes the
  // finished object and deletes it in the end.
  auto* list = static_cast<CFakeList*>(host.Adopt(new CFakeList, 1002, {0, 20, 100, 80}, kListViewClassName));
  host.Open();
  list->rows = {&child};
  list->selected = {&child};

  EXPECT_FALSE(button->OnPress(&host));
  // The missing question has an error code of its own, different from the one given when nothing
  // is selected.
  EXPECT_TRUE(button->HasErrorCode(16000148));
  EXPECT_EQ(list->rows.size(), 1u);

  // With a text the user is asked; the service's answer (Cancel) keeps all.
  m_app.SetText(25000001, u"Delete them?");
  // Errors stay on the control between presses, so they are cleared before the next one.
  button->ClearErrors();
  // Declining the question is a normal outcome: the press succeeds, and both the row and its block
  // under the parent remain.
  EXPECT_TRUE(button->OnPress(&host));
  EXPECT_EQ(list->rows.size(), 1u);
  EXPECT_EQ(parent.GetSubBlockCountDirect(), 1);

  // Nothing chosen: the general failure.
  list->selected.clear();
  EXPECT_FALSE(button->OnPress(&host));
  EXPECT_TRUE(button->HasErrorCode(16000115));
}

TEST_F(ControlButtonTest, ADeletionRemovesTheSelectedRowsAndTheirBlocks) {
  ButtonItem(m_window, 1001, kVOKButtonDelete, 1002);
  CControlBlock parent;
  CControlBlock first;
  CControlBlock second;
  parent.AddSubBlock(&first, 0);
  parent.AddSubBlock(&second, 0);
  // Replaces the fixture's block before the host opens. The list's empty lookup then leads to this
  // parent, whose blocks the deletion is to remove.
  m_window.SetShownBlock(&parent);
  m_window.AddItem(1002, CVOKLookup(), 9999);
  CTestHost host(&m_window);
  auto* button = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  auto* list = static_cast<CFakeList*>(host.Adopt(new CFakeList, 1002, {0, 20, 100, 80}, kListViewClassName));
  host.Open();
  // Checked first because the result depends on it: the blocks are taken from the list's source
  // block, while the rows are taken from the list.
  ASSERT_EQ(list->GetSourceBlock(), &parent);
  list->rows = {&first, &second};
  list->selected = {&second};
  EXPECT_TRUE(button->OnPress(&host));
  // The row and the block have to go together. Only the selected one is removed, so the first is
  // left in both places.
  EXPECT_EQ(list->rows, std::vector<CVOKObject*>{&first});
  ASSERT_EQ(parent.GetSubBlockCountDirect(), 1);
  EXPECT_EQ(parent.GetSubBlockAt(0), &first);
}

TEST_F(ControlButtonTest, ATransferFromAnEditAddsItsTextToAListBoxAndAnEmptyTextAddsNothing) {
  CZZVOKWindowButton* item = ButtonItem(m_window, 1001, kVOKButtonTransferSelected, 1003);
  // The button item names the receiving list and this sets the giving control, so text moves from
  // edit 1002 to list box 1003.
  item->SetIDTransfersFrom(1002);
  CTestHost host(&m_window);
  auto* button = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  host.Add(RUNTIME_CLASS(CVOKDlgCtrlEdit), 1002, {0, 20, 50, 30}, kEditClassName);
  host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {0, 40, 50, 90}, kListBoxClassName);
  host.Open();

  // An empty edit is no error: the press succeeds and the list box gets no blank line.
  EXPECT_TRUE(button->OnPress(&host));
  EXPECT_EQ(SendMessageW(host.Child(1003), LB_GETCOUNT, 0, 0), 0);
  automation::SetText(host.Child(1002), u"new line");
  EXPECT_TRUE(button->OnPress(&host));
  EXPECT_EQ(SendMessageW(host.Child(1003), LB_GETCOUNT, 0, 0), 1);
  // The text is moved, not copied, so the edit is empty afterwards and a second press would not
  // add the line again.
  EXPECT_EQ(automation::TextOf(host.Child(1002)), u"");
}

TEST_F(ControlButtonTest, ATransferOfAllMovesEveryRowToTheOtherList) {
  CZZVOKWindowButton* item = ButtonItem(m_window, 1001, kVOKButtonTransferAll, 1003);
  item->SetIDTransfersFrom(1002);
  CControlBlock a;
  CControlBlock b;
  CTestHost host(&m_window);
  auto* button = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  auto* from = static_cast<CFakeList*>(host.Adopt(new CFakeList, 1002, {0, 20, 90, 80}, kListViewClassName));
  auto* to = static_cast<CFakeList*>(host.Adopt(new CFakeList, 1003, {100, 20, 190, 80}, kListViewClassName));
  host.Open();
  // Only the rows are filled and the selection stays empty, so the transfer has to ask for all
  // objects and not for the selected ones.
  from->rows = {&a, &b};
  EXPECT_TRUE(button->OnPress(&host));
  EXPECT_TRUE(from->rows.empty());
  // Both rows arrive in their former order, and the giving list has lost them.
  EXPECT_EQ(to->rows, (std::vector<CVOKObject*>{&a, &b}));
}

TEST_F(ControlButtonTest, AListResetRefreshesTheListAfterThePress) {
  CZZVOKWindowButton* item = ButtonItem(m_window, 1001, kVOKButtonSelectNone, 1002);
  const mBOOL on(TRUE);
  // Set through the data item's name, as a stored definition would be. The assertion further down
  // confirms that the name reached the flag.
  item->SetDataItemValue(u"ListReset", &on);
  CTestHost host(&m_window);
  auto* button = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  auto* list = static_cast<CFakeList*>(host.Adopt(new CFakeList, 1002, {0, 20, 90, 80}, kListViewClassName));
  host.Open();
  ASSERT_TRUE(item->IsListReset());
  EXPECT_TRUE(button->OnPress(&host));
  // One press makes one refresh, on the list the button names, in addition to the button's own
  // action.
  EXPECT_EQ(list->refreshes, 1);
}

TEST_F(ControlButtonTest, ADataButtonOpensItsTextBesideTheDialogAndAnHtmlButtonNeedsData) {
  CZZVOKWindowButton* data = ButtonItem(m_window, 1001, kVOKButtonRunData, 0);
  const CVOKString page(CString(u"C:\\help\\page.htm"));
  // The data is the path itself here, where a confirmed deletion keeps a text number in the same
  // place.
  data->GetData().SetFrom(&page);
  ButtonItem(m_window, 1002, kVOKButtonRunData, 0);
  ButtonItem(m_window, 1003, kVOKButtonOpenHtml, 0);
  CTestHost host(&m_window);
  auto* run = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  auto* empty = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1002, {0, 20, 50, 34}, kButtonClassName));
  auto* html = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1003, {0, 40, 50, 54}, kButtonClassName));
  host.Open();
  EXPECT_TRUE(run->OnPress(&host));
  // The host only records the path, so no program is started. The assertion guards the access to
  // the first entry.
  ASSERT_EQ(host.openedBeside.size(), 1u);
  EXPECT_EQ(host.openedBeside[0], CString(u"C:\\help\\page.htm"));
  // This button has the same type as the first but no data, so the press gives the general
  // failure. The HTML type fails in the same way.
  EXPECT_FALSE(empty->OnPress(&host));
  EXPECT_TRUE(empty->HasErrorCode(16000115));
  EXPECT_FALSE(html->OnPress(&host));
  EXPECT_TRUE(html->HasErrorCode(16000115));
}

TEST_F(ControlButtonTest, ProcessButtonsAreEnabledWithoutASourceAndDisabledOnAnotherBlock) {
  // An empty lookup makes the shown block the source. It is a plain test block and no process,
  // which disables the button.
  ButtonItem(m_window, 1001, kVOKButtonPause, 0);
  // The source is missing but allowed to be, so the button has no block to judge and stays
  // enabled.
  m_window.AddItemButton(1002, ShownItem(u"Missing"), kVOKButtonStop, 0, 0, FALSE)->SetSourceEmptyAllowed(TRUE);
  CTestHost host(&m_window);
  CVOKDlgCtrl* shownBlock = host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName);
  CVOKDlgCtrl* none = host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1002, {0, 20, 50, 34}, kButtonClassName);
  host.Open();
  // The shown block is no process.
  EXPECT_FALSE(shownBlock->IsEnabledByConditions(&host));
  EXPECT_TRUE(none->IsEnabledByConditions(&host));
}

TEST_F(ControlButtonTest, AnExportQuotesCellsWithCommasAndStartsWithTheApplicationVersion) {
  ButtonItem(m_window, 1001, kVOKButtonExport, 1002);
  CTestHost host(&m_window);
  auto* button = static_cast<CVOKDlgCtrlButton*>(
      host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
  // Report style is what gives the list view columns and subitems to export.
  CVOKDlgCtrl* list = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1002, {0, 20, 190, 90}, kListViewClassName, LVS_REPORT);
  CVOKDlgCtrl* lines = host.Add(RUNTIME_CLASS(CVOKDlgCtrl), 1003, {0, 20, 190, 90}, kListBoxClassName);
  host.Open();
  HWND view = host.Child(1002);
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 50;
    // The structure's text pointer is not const because it also serves for reading text back;
    // inserting a column only reads it.
    column.pszText = const_cast<LPWSTR>(c == 0 ? u"Name" : u"Place");
    SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  // One cell holds a comma, to force quotes, and one holds "$$", which the collected lines keep
  // and the written file drops.
  const char16_t* cells[2][2] = {{u"Smith, Jo", u"Leeds"}, {u"Ann$$", u"York"}};
  for (int r = 0; r < 2; ++r) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<LPWSTR>(cells[r][0]);
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // A list view item can only be inserted with subitem 0, so the second cell is set in a
    // separate message. The structure starts fresh for the next row, which brings the subitem back
    // to 0.
    item.iSubItem = 1;
    item.pszText = const_cast<LPWSTR>(cells[r][1]);
    SendMessageW(view, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(host.Child(1003), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one, two"));

  CVOKArrayString collected;
  ASSERT_TRUE(CVOKDlgCtrlButton::CollectExportLines(list, collected));
  // Two rows give two lines: the column headings are not collected.
  ASSERT_EQ(collected.GetCount(), 2);
  EXPECT_EQ(collected.GetAt(0).GetCString(), CString(u"\"Smith, Jo\",Leeds"));
  EXPECT_EQ(collected.GetAt(1).GetCString(), CString(u"Ann$$,York"));
  CVOKArrayString entries;
  ASSERT_TRUE(CVOKDlgCtrlButton::CollectExportLines(lines, entries));
  // A list box entry is a whole line and not a cell, so its comma brings no quotes.
  EXPECT_EQ(entries.GetAt(0).GetCString(), CString(u"one, two"));
  CVOKArrayString none;
  // A button has no rows or entries to collect, which is a failure and not an empty result.
  EXPECT_FALSE(CVOKDlgCtrlButton::CollectExportLines(button, none));

  // Without a file chosen the press is declined.
  EXPECT_FALSE(button->OnPress(&host));
  // Having no file chosen has its own code, apart from the general failure.
  EXPECT_TRUE(button->HasErrorCode(16000214));

  // The chosen file gets the version line, then the lines without "$$".
  platform::ScopedMachineRoot root;
  // The picker's answer lies on drive C, which is this folder under the temporary root, so it must
  // exist before the press writes the file.
  ASSERT_EQ(mkdir((root.Path() + "/drive_c").c_str(), 0700), 0);
  m_app.SetResolver([](const CString&, const CVOKObject*, CVOKString& out) {
    out = CString(u"Version 9");
    return TRUE;
  });
  platform::SetPickerAnswerer([](const platform::PickerRequest&, std::u16string& chosen) {
    chosen = u"C:\\export.csv";
    return TRUE;
  });
  button->ClearErrors();
  EXPECT_TRUE(button->OnPress(&host));
  // The answerer is shared beyond this test, so it is taken away again. The press above uses
  // EXPECT, so this runs even if it fails.
  platform::SetPickerAnswerer({});
  // Searches for the UTF-16 bytes of the whole run, which checks the order of the lines, the
  // breaks between them and "Ann$$" turned into "Ann" at once.
  EXPECT_TRUE(platform_test::AnyFileHolds(root.Path(),
                                          platform_test::Utf16Bytes(u"Version 9\r\n\"Smith, Jo\",Leeds\r\nAnn,York")));
}

}  // namespace
}  // namespace dialog_tests
