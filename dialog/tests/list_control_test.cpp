// The list control: rows and columns from the shown block, the choice
// written by the item's "Type", the buttons' row operations, sorting and
// the values the dialog sets.
#include <gtest/gtest.h>

#include <string>

#include "core/values.h"
#include "dialog/window/window_records.h"
#include "list_fixture.h"
#include "platform/ui/controls/listview.h"

namespace dialog_tests {
namespace {

// The list view also sends this ID in its notifications, and the host finds the control by it.
constexpr int kList = 1001;

// Reads rows back from the list view itself, so a test checks what is displayed and not only the
// control's own records.
class ListControlRowsTest : public ListControlTest {
 protected:
  // The texts of the rows' first column, joined by ",".
  CString RowTexts(CVOKDlgCtrlList* list) {
    std::u16string texts;
    for (INT row = 0; row < list->GetRowCount(); ++row) {
      char16_t buffer[128] = {};
      // The row travels in wParam; the structure supplies just the column and the buffer. Texts
      // longer than 127 characters would be cut.
      LVITEMW item{};
      item.iSubItem = 0;
      item.pszText = buffer;
      item.cchTextMax = 128;
      SendMessageW(list->GetListWnd().GetHwnd(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
      // An empty list and one row with an empty text both give an empty string, so tests of
      // emptiness use GetRowCount instead.
      if (row > 0) texts += u",";
      texts += buffer;
    }
    return CString(texts.c_str());
  }
  // The hidden header matters: with it, a list item without columns gets one display name column,
  // while a plain LVS_REPORT list gets none.
  CVOKDlgCtrlList* MakeList(DWORD style = LVS_REPORT | LVS_NOCOLUMNHEADER) {
    return m_host->Add<CVOKDlgCtrlList>(kListViewClassName, kList, style);
  }
};

TEST_F(ListControlRowsTest, TheRowsAreTheSubBlocksInOrderUnderOneDisplayNameColumn) {
  m_folder.Add(u"b", u"Beta");
  m_folder.Add(u"a", u"Alpha");
  // Display text is flattened to one line: the line break becomes a space and the paired $$ marks
  // are dropped.
  m_folder.Add(u"c", u"Line one\nline two $$linked$$");
  AddListItem(kList, 0, FALSE);
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());

  EXPECT_EQ(RowTexts(list), CString(u"Beta,Alpha,Line one line two linked"));
  CVOKWindowColumns& columns = list->GetListItem()->GetColumns();
  ASSERT_EQ(columns.GetColumnCount(), 1);
  EXPECT_EQ(columns.GetColumnAt(0)->GetHeadingID(), 15000438u);
  EXPECT_EQ(columns.GetColumnAt(0)->GetIndex(), 0);
  // Row 1 leads back to the very sub-block at index 1, so rows can be turned into blocks again.
  EXPECT_EQ(list->GetRowObject(1), m_folder.GetSubBlockAt(1));
}

}  // namespace
}  // namespace dialog_tests

namespace dialog_tests {
namespace {

// The choice of a list with a destination block.
class ListChoiceTest : public ListControlRowsTest {
 protected:
  // Gives three rows to choose from, with Gamma disabled. The destination is put in the window
  // under the name that OpenList looks up.
  void SetUp() override {
    ListControlRowsTest::SetUp();
    m_window.AddSubBlock(&m_chosen, 0, CString(u"Chosen"));
    m_folder.Add(u"a", u"Alpha");
    m_folder.Add(u"b", u"Beta");
    m_folder.Add(u"c", u"Gamma", FALSE);
  }
  // The base closes the host first, so no control still uses the destination when it is taken out
  // of the window.
  void TearDown() override {
    ListControlRowsTest::TearDown();
    m_window.RemoveSubBlock(&m_chosen);
  }
  // The item is complete before the host opens, since opening is what reads it. EXPECT is used
  // because ASSERT cannot leave a function that returns a value.
  CVOKDlgCtrlList* OpenList(DWORD type, BOOL checkboxes) {
    CZZVOKWindowList* item = AddListItem(kList, type, checkboxes);
    item->SetLookupDestination(CVOKLookup(CString(u"Chosen")));
    CVOKDlgCtrlList* list = MakeList();
    EXPECT_TRUE(m_host->Open());
    EXPECT_EQ(list->GetDestinationBlock(), &m_chosen);
    return list;
  }
  HWND ListWindow(CVOKDlgCtrlList* list) { return list->GetListWnd().GetHwnd(); }
};

// The destination starts with b. Checking row 0 gives a,b and unchecking row 1 leaves a.
TEST_F(ListChoiceTest, CheckedRowsReplaceTheDestinationsSubBlocks) {
  m_chosen.Add(u"b", u"Beta");
  CVOKDlgCtrlList* list = OpenList(2, TRUE);
  // The destination's block is shown checked.
  EXPECT_FALSE(list->IsRowChecked(0));
  EXPECT_TRUE(list->IsRowChecked(1));

  ASSERT_TRUE(platform::automation::CheckRow(ListWindow(list), 0, true));
  // The choice is written as soon as the check changes, without Save, and in row order: a comes
  // before b although b was there first.
  EXPECT_EQ(m_chosen.Keys(), CString(u"a,b"));
  ASSERT_TRUE(platform::automation::CheckRow(ListWindow(list), 1, false));
  EXPECT_EQ(m_chosen.Keys(), CString(u"a"));
  // A changed check shows the single checked block.
  EXPECT_GE(m_host->subBlocksShown, 1);
  EXPECT_EQ(m_host->lastSubBlock, m_folder.GetSubBlockAt(0));
  // Saving writes the same choice again and must not double a block.
  EXPECT_TRUE(m_host->Save());
  EXPECT_EQ(m_chosen.Keys(), CString(u"a"));
}

}  // namespace
}  // namespace dialog_tests

namespace dialog_tests {
namespace {

// With type 1 the destination takes over the key and name of the selected block; it does not
// receive it as a sub-block.
TEST_F(ListChoiceTest, OneSelectedRowIsTakenOverByTheDestinationAndTwoResetIt) {
  CVOKDlgCtrlList* list = OpenList(1, FALSE);
  ASSERT_TRUE(platform::automation::SelectRow(ListWindow(list), 1));
  EXPECT_EQ(m_chosen.m_key.GetCString(), CString(u"b"));
  EXPECT_EQ(m_chosen.m_name.GetCString(), CString(u"Beta"));
  // The control key adds row 0 to the selected row 1. Two rows are no single choice, so the
  // destination is reset.
  ASSERT_TRUE(platform::automation::SelectRow(ListWindow(list), 0, MK_CONTROL));
  EXPECT_TRUE(m_chosen.m_key.GetCString().IsEmpty());
  // Opened again, the destination's block is the selected row.
  ASSERT_TRUE(platform::automation::SelectRow(ListWindow(list), 0));
  // The second host shares nothing with the first but the window and its blocks, so a selected row
  // 0 proves that the choice was kept in the destination.
  CListTestHost again(&m_window);
  CVOKDlgCtrlList* second = again.Add<CVOKDlgCtrlList>(kListViewClassName, kList, LVS_REPORT);
  ASSERT_TRUE(again.Open());
  EXPECT_TRUE(second->IsRowSelected(0));
  EXPECT_FALSE(second->IsRowSelected(1));
}

TEST_F(ListChoiceTest, ASingleChoiceSourceAllowsOneSelectionWithoutCheckBoxes) {
  // Set before the host opens, because the control decides on its style and check boxes then. The
  // item asks for check boxes, but the source's single choice wins.
  m_folder.SetSingleChoice(TRUE);
  // With Alpha disabled, the first alternative that passes is Beta, in row 1.
  static_cast<CListTestBlock*>(m_folder.GetSubBlockAt(0))->m_enabled.SetValue(FALSE);
  CVOKDlgCtrlList* list = OpenList(1, TRUE);
  EXPECT_TRUE(list->IsSingleChoice());
  EXPECT_FALSE(list->HasCheckboxes());
  EXPECT_NE(GetWindowLongW(ListWindow(list), GWL_STYLE) & static_cast<LONG>(LVS_SINGLESEL), 0);
  // The chosen alternative is the first that passes its conditions.
  EXPECT_FALSE(list->IsRowSelected(0));
  EXPECT_TRUE(list->IsRowSelected(1));
  m_folder.SetSingleChoice(FALSE);
}

// With type 4 the checks stand for the blocks' own enabled state: it starts as true, true, false
// and ends as false, true, true, without a Save.
TEST_F(ListChoiceTest, EnabledFollowsTheChecksAndEveryListedBlockIsWrittenBack) {
  CVOKDlgCtrlList* list = OpenList(4, TRUE);
  EXPECT_TRUE(list->IsRowChecked(0));
  EXPECT_TRUE(list->IsRowChecked(1));
  EXPECT_FALSE(list->IsRowChecked(2));
  ASSERT_TRUE(platform::automation::CheckRow(ListWindow(list), 2, true));
  ASSERT_TRUE(platform::automation::CheckRow(ListWindow(list), 0, false));
  // Reads the block anew at each call, so it sees what the checks wrote.
  auto enabled = [&](INT i) { return m_folder.GetSubBlockAt(i)->IsEnabled(); };
  EXPECT_FALSE(enabled(0));
  EXPECT_TRUE(enabled(1));
  EXPECT_TRUE(enabled(2));
}

// With type 3 the checks play no part in the choice. The destination already holds a, yet row 0 is
// unchecked, and saving writes all three blocks with a still there once.
TEST_F(ListChoiceTest, AllListedBlocksAreWrittenAndNoneIsShownChosen) {
  m_chosen.Add(u"a");
  CVOKDlgCtrlList* list = OpenList(3, TRUE);
  for (INT row = 0; row < 3; ++row) EXPECT_FALSE(list->IsRowChecked(row)) << row;
  EXPECT_TRUE(m_host->Save());
  EXPECT_EQ(m_chosen.Keys(), CString(u"a,b,c"));
}

TEST_F(ListChoiceTest, ABlockExcludedFromSelectIsNeverWrittenNorShownChosen) {
  m_chosen.Add(u"b");
  CVOKArrayString keys;
  keys.Add(CString(u"b"));
  keys.Add(CString(u"c"));
  CZZVOKWindowList* item = AddListItem(kList, 2, TRUE);
  // Both keys are excluded: b is in the destination at the start and c gets checked later, which
  // covers showing as well as writing.
  item->GetExcludeFromSelect().Add(&keys);
  item->SetLookupDestination(CVOKLookup(CString(u"Chosen")));
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  EXPECT_FALSE(list->IsRowChecked(1));
  ASSERT_TRUE(platform::automation::CheckRow(ListWindow(list), 0, true));
  ASSERT_TRUE(platform::automation::CheckRow(ListWindow(list), 2, true));
  // Three rows are listed and two get checked, but c is left out as excluded. The old b goes as
  // well, because the written choice replaces what the destination held.
  EXPECT_EQ(m_chosen.Keys(), CString(u"a"));
}

// The window does hold a block named Chosen, but the item has no lookup to it. The row can still
// be checked; the transfer then reports FALSE and the block stays empty.
TEST_F(ListChoiceTest, WithoutADestinationNothingIsWritten) {
  AddListItem(kList, 2, TRUE);
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  ASSERT_EQ(list->GetDestinationBlock(), nullptr);
  ASSERT_TRUE(platform::automation::CheckRow(ListWindow(list), 0, true));
  EXPECT_FALSE(list->TransferChoice());
  EXPECT_EQ(m_chosen.GetSubBlockCount(), 0);
}

TEST_F(ListChoiceTest, TheDependsOnKindsAnswerBySelectedRows) {
  CVOKDlgCtrlList* list = OpenList(0, FALSE);
  HWND window = ListWindow(list);
  // In these cases kinds 0 and 1 need a selected row and kind 2 exactly one. Kind 3 needs a
  // selection without the first row, kind 4 one without the last. Kind 5 holds throughout, kind 6
  // nowhere, and kind 7 fails once all rows are selected.
  const struct {
    std::vector<int> selected;
    std::vector<BOOL> kinds;  // kinds 0 to 7
  } cases[] = {
      {{}, {FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, TRUE}},
      {{0}, {TRUE, TRUE, TRUE, FALSE, TRUE, TRUE, FALSE, TRUE}},
      {{2}, {TRUE, TRUE, TRUE, TRUE, FALSE, TRUE, FALSE, TRUE}},
      {{1, 2}, {TRUE, TRUE, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE}},
      {{0, 1, 2}, {TRUE, TRUE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE}},
  };
  for (const auto& c : cases) {
    // Each case starts from no selection, because the clicks below hold the control key and add to
    // whatever is selected.
    list->SelectNone();
    for (int row : c.selected) ASSERT_TRUE(platform::automation::SelectRow(window, row, MK_CONTROL));
    for (DWORD kind = 0; kind < 8; ++kind) {
      CZZVOKWindowDependsOn record;
      record.SetKind(kind);
      EXPECT_EQ(list->IsValueSet(&record), c.kinds[kind]) << c.selected.size() << " kind " << kind;
    }
  }
}

// Rows 1 and 2 move up as a group: a,b,c becomes b,c,a in the folder and in the list, and the
// selection travels along to rows 0 and 1.
TEST_F(ListChoiceTest, MovingSelectedRowsMovesTheirSubBlocksToo) {
  CVOKDlgCtrlList* list = OpenList(0, FALSE);
  HWND window = ListWindow(list);
  ASSERT_TRUE(platform::automation::SelectRow(window, 1));
  ASSERT_TRUE(platform::automation::SelectRow(window, 2, MK_CONTROL));
  ASSERT_TRUE(list->MoveSelectedUp());
  EXPECT_EQ(m_folder.Keys(), CString(u"b,c,a"));
  EXPECT_EQ(RowTexts(list), CString(u"Beta,Gamma,Alpha"));
  EXPECT_TRUE(list->IsRowSelected(0));
  EXPECT_TRUE(list->IsRowSelected(1));
  EXPECT_FALSE(list->IsRowSelected(2));
  // The first row cannot move further up: nothing changes.
  EXPECT_FALSE(list->MoveSelectedUp());
  EXPECT_EQ(m_folder.Keys(), CString(u"b,c,a"));
  // Moving rows 0 and 1 down by one puts a back in front and restores the first order.
  ASSERT_TRUE(list->MoveSelectedDown());
  EXPECT_EQ(m_folder.Keys(), CString(u"a,b,c"));
  EXPECT_EQ(RowTexts(list), CString(u"Alpha,Beta,Gamma"));
}

// The number given as the value is a command to the list: 2 empties it, 0 fills it again and 1
// brings it in line with the source.
TEST_F(ListChoiceTest, SettingTheValueEmptiesResyncsOrRefills) {
  CVOKDlgCtrlList* list = OpenList(0, FALSE);
  mDWORD empty(2);
  EXPECT_TRUE(list->SetValue(&empty));
  EXPECT_EQ(list->GetRowCount(), 0);
  // Emptying removes rows only; the folder keeps its three blocks.
  EXPECT_EQ(m_folder.GetSubBlockCount(), 3);
  mDWORD refill(0);
  EXPECT_TRUE(list->SetValue(&refill));
  EXPECT_EQ(RowTexts(list), CString(u"Alpha,Beta,Gamma"));

  // A resync keeps the rows that stay where they are and appends new ones.
  ASSERT_TRUE(platform::automation::SelectRow(ListWindow(list), 2));
  // Alpha goes, so Gamma moves from row 2 to row 1. It must still be selected there, which shows
  // that its row was kept.
  m_folder.RemoveSubBlock(m_folder.GetSubBlockAt(0));
  m_folder.Add(u"d", u"Delta");
  mDWORD resync(1);
  EXPECT_TRUE(list->SetValue(&resync));
  EXPECT_EQ(RowTexts(list), CString(u"Beta,Gamma,Delta"));
  EXPECT_TRUE(list->IsRowSelected(1));
}

TEST_F(ListChoiceTest, AResyncTellsANewBlockFromAGoneOneAtTheSameAddress) {
  // The last block lives in storage of the test, so that the block made
  // after it surely takes its address.
  alignas(CListTestBlock) unsigned char storage[sizeof(CListTestBlock)];
  // Built in place, so the test ends its life by calling the destructor itself and never by
  // delete.
  auto* epsilon = ::new (static_cast<void*>(storage)) CListTestBlock;
  epsilon->m_key = CString(u"e");
  epsilon->m_name = CString(u"Epsilon");
  m_folder.AddSubBlock(epsilon, 1, CString(u"e"));
  CVOKDlgCtrlList* list = OpenList(0, FALSE);
  ASSERT_EQ(RowTexts(list), CString(u"Alpha,Beta,Gamma,Epsilon"));
  ASSERT_TRUE(platform::automation::SelectRow(ListWindow(list), 2));

  // The folder lets go of the block before it is destroyed, so it never holds a pointer to a dead
  // object.
  ASSERT_TRUE(m_folder.RemoveSubBlock(epsilon));
  epsilon->~CListTestBlock();
  // The new block has the address that row 3 still remembers for Epsilon. A resync that compared
  // pointers alone would take the row as unchanged and go on showing the old text.
  auto* delta = ::new (static_cast<void*>(storage)) CListTestBlock;
  delta->m_key = CString(u"d");
  delta->m_name = CString(u"Delta");
  m_folder.AddSubBlock(delta, 1, CString(u"d"));
  mDWORD resync(1);
  EXPECT_TRUE(list->SetValue(&resync));
  EXPECT_EQ(RowTexts(list), CString(u"Alpha,Beta,Gamma,Delta"));
  // Gamma was selected before the resync and still is, so the other rows were not rebuilt.
  EXPECT_TRUE(list->IsRowSelected(2));
  EXPECT_EQ(list->GetRowObject(3), delta);
  EXPECT_EQ(list->FindRow(delta), 3);

  // The storage is a local of this test, so the host and the folder must both be done with the
  // block before it is destroyed here.
  m_host.reset();
  m_folder.RemoveSubBlock(delta);
  delta->~CListTestBlock();
}

// Comparing by character code would put Gamma first, since capitals precede small letters;
// ignoring case gives alpha, beta, Gamma.
TEST_F(ListControlRowsTest, SortingComparesTextsIgnoringCaseUnlessTheColumnSortsNothing) {
  m_folder.Add(u"1", u"beta");
  m_folder.Add(u"2", u"Gamma");
  m_folder.Add(u"3", u"alpha");
  CZZVOKWindowList* item = AddListItem(kList, 0, FALSE);
  item->SetSort(TRUE);
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(RowTexts(list), CString(u"alpha,beta,Gamma"));

  // The column exists only once the host has opened. The item's sort flag stays on, yet column
  // type 2 switches sorting off, and a refill brings back the order of the blocks.
  item->GetColumns().GetColumnAt(0)->SetType(2);
  mDWORD refill(0);
  EXPECT_TRUE(list->SetValue(&refill));
  EXPECT_EQ(RowTexts(list), CString(u"beta,Gamma,alpha"));
}

// Hiding a block does not cut off what is below it: Off gets no row, but the walk still goes into
// it and finds Inner.
TEST_F(ListControlRowsTest, ADisabledBlockIsHiddenButItsSubBlocksAreStillVisited) {
  CListTestFolder* off = m_folder.AddFolder(u"off", u"Off");
  off->m_enabled.SetValue(FALSE);
  off->Add(u"inner", u"Inner");
  m_folder.Add(u"on", u"On");
  CZZVOKWindowList* item = AddListItem(kList, 0, FALSE);
  item->SetDisabledHide(TRUE);
  // Without this flag the walk would stay on the first level and Inner would not be listed.
  item->SetIncludeMultipleLevels(TRUE);
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(RowTexts(list), CString(u"Inner,On"));

  item->SetDisabledHide(FALSE);
  mDWORD refill(0);
  EXPECT_TRUE(list->SetValue(&refill));
  // A folder comes before its own sub-blocks, and those come before its next sibling.
  EXPECT_EQ(RowTexts(list), CString(u"Off,Inner,On"));
}

TEST_F(ListControlRowsTest, AShownHeaderWithoutColumnsGetsNoColumnAndANarrowColumnIsDefaultWide) {
  m_folder.Add(u"a", u"Alpha");
  AddListItem(kList, 0, FALSE);
  CVOKDlgCtrlList* list = MakeList(LVS_REPORT);
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(list->GetListItem()->GetColumns().GetColumnCount(), 0);

  // A column whose share of the client width truncates to 0 is 150 wide.
  CVOKWindowColumn* column = list->GetListItem()->GetColumns().AddColumnDisplayName(15000438);
  LVCOLUMNW heading{};
  column->SetIndex(static_cast<INT>(
      SendMessageW(list->GetListWnd().GetHwnd(), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&heading))));
  // In a client area narrower than 1000 pixels this share is below one pixel and truncates to 0,
  // which selects the default width.
  column->SetWidthPercentage(0.001f);
  list->SizeColumns();
  EXPECT_EQ(SendMessageW(list->GetListWnd().GetHwnd(), LVM_GETCOLUMNWIDTH, 0, 0), 150);
  // A quarter is exact in binary, so truncating the share agrees with the integer division below:
  // 638 pixels would give 159 both ways.
  column->SetWidthPercentage(0.25f);
  list->SizeColumns();
  RECT client{};
  GetClientRect(list->GetListWnd().GetHwnd(), &client);
  EXPECT_EQ(SendMessageW(list->GetListWnd().GetHwnd(), LVM_GETCOLUMNWIDTH, 0, 0), (client.right - client.left) / 4);
}

TEST_F(ListControlRowsTest, AnObjectWithoutDisplayTextGetsNoRow) {
  AddListItem(kList, 0, FALSE);
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  CListTestBlock nameless;
  // -1 means that no row was added. The next block gets row 0, so the refused one leaves no gap.
  EXPECT_EQ(list->AddObjectRow(&nameless), -1);
  CListTestBlock named;
  named.m_name = CString(u"Named");
  EXPECT_EQ(list->AddObjectRow(&named), 0);
  CVOKArrayPtr removed;
  removed.AddPtr(&named);
  // The result is the number of rows removed.
  EXPECT_EQ(list->RemoveObjects(removed), 1);
  EXPECT_EQ(list->GetRowCount(), 0);
}

}  // namespace
}  // namespace dialog_tests

#include "core/seams.h"
#include "infoblock/rules/action_process.h"
#include "testsupport/fake_application.h"

namespace dialog_tests {
namespace {

// A process that reports three blocks, the last without a name.
class CReportingProcess : public CVOKProcess {
  // Lets the class be created through its runtime class, which calls the default constructor; the
  // blocks are named there, so an instance made that way has named blocks as well.
  DECLARE_DYNCREATE(CReportingProcess)

 public:
  CReportingProcess() {
    m_first.m_name = CString(u"first");
    m_second.m_name = CString(u"second");
  }
  // Reports the blocks one by one in member order. The nameless one is reported like the others,
  // and it is the list that must leave it out.
  BOOL Execute(CVOKObject* /*object*/) override {
    for (CListTestBlock* block : {&m_first, &m_second, &m_nameless}) NotifyParent(block);
    return TRUE;
  }

  // Members and not locals of Execute, because the receiver gets pointers to them and may use them
  // after Execute has returned.
  CListTestBlock m_first;
  CListTestBlock m_second;
  CListTestBlock m_nameless;
};
IMPLEMENT_DYNCREATE(CReportingProcess, CVOKProcess)

TEST_F(ListControlRowsTest, AProcessListShowsWhatACopyOfItsProcessReportsAndSwallowsClicks) {
  // Threads of actions run under an application.
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  CReportingProcess process;
  m_window.AddSubBlock(&process, 0, CString(u"Process"));
  // Type 1000 makes the list run the source as a process instead of listing its sub-blocks.
  CZZVOKWindowList* item = AddListItem(kList, 1000, FALSE);
  item->SetLookupSource(CVOKLookup(CString(u"Process")));
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  auto* copy = DYNAMIC_DOWNCAST(CVOKThread, list->GetProcessCopy());
  ASSERT_NE(copy, nullptr);
  // Both are cast to the common base so that the addresses can be compared: the list runs its own
  // copy and leaves the window's process alone.
  EXPECT_NE(static_cast<CVOKObject*>(copy), static_cast<CVOKObject*>(&process));
  // The dialog's thread takes the reports while the copy ends.
  EXPECT_TRUE(copy->WaitUntilEnded(m_host->GetDialogHwnd()));
  EXPECT_EQ(RowTexts(list), CString(u"first,second"));
  // Rows of a running process are not chosen by clicks.
  HWND window = list->GetListWnd().GetHwnd();
  // The point lies two pixels below the header, within the first row, where an ordinary list would
  // select it.
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, kListViewHeaderHeight + 2));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(40, kListViewHeaderHeight + 2));
  EXPECT_FALSE(list->IsRowSelected(0));
  // The process is a local, so the host is closed and the window gives it up before it is
  // destroyed.
  m_host.reset();
  m_window.RemoveSubBlock(&process);
}

// Alpha would be a row in an ordinary list. Here the folder is not a process, so opening fails, no
// copy is made and the list stays empty.
TEST_F(ListControlRowsTest, AProcessListWhoseSourceIsNoProcessShowsNothing) {
  m_folder.Add(u"a", u"Alpha");
  AddListItem(kList, 1000, FALSE);
  CVOKDlgCtrlList* list = MakeList();
  EXPECT_FALSE(m_host->Open());
  EXPECT_EQ(list->GetRowCount(), 0);
  EXPECT_EQ(list->GetProcessCopy(), nullptr);
}

}  // namespace
}  // namespace dialog_tests

namespace dialog_tests {
namespace {

TEST_F(ListControlRowsTest, ALookupsCollectionOfSubBlocksListsItsMembers) {
  m_folder.Add(u"a", u"Alpha");
  CListTestFolder* inner = m_folder.AddFolder(u"f", u"Folder");
  ASSERT_NE(inner, nullptr);
  inner->Add(u"g", u"Gamma");
  CZZVOKWindowList* item = AddListItem(kList, 0, FALSE);
  // The lookup leads to a collection instead of a block, and its option brings in the members of
  // inner folders.
  item->SetLookupSource(CVOKLookup(CString(u"InfoBlock.SubBlocks!MultipleLevels=Yes")));
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  // Every member is a row, the one a level down too.
  const std::string rows = RowTexts(list).ToUtf8();
  EXPECT_EQ(list->GetRowCount(), 3) << rows;
  for (const char* name : {"Alpha", "Folder", "Gamma"}) EXPECT_NE(rows.find(name), std::string::npos) << rows;
}

}  // namespace
}  // namespace dialog_tests

namespace dialog_tests {
namespace {

// The host reaches its list control by control ID: rows for the info blocks
// and associated records of an array (other values skipped), and whether it
// has rows; a list box is no list control.
TEST_F(ListControlRowsTest, TheHostAddsRowsToAListByControlID) {
  AddListItem(kList, 0, FALSE);
  CVOKDlgCtrlList* list = MakeList();
  ASSERT_TRUE(m_host->Open());
  EXPECT_EQ(m_host->GetListCtrl(kList), list);
  EXPECT_EQ(m_host->GetListBoxCtrl(kList), nullptr);
  // The control exists but has no rows yet, because the shown folder is empty.
  EXPECT_FALSE(m_host->HasListRows(kList));

  CListTestBlock first;
  first.m_name = u"First";
  CListTestBlock second;
  second.m_name = u"Second";
  // A plain number is no block. It stands between two blocks to show that skipping it neither ends
  // the loop nor makes the call fail.
  mDWORD number(7);
  CVOKArrayPtr blocks;
  blocks.AddPtr(static_cast<CVOKObject*>(&first));
  blocks.AddPtr(static_cast<CVOKObject*>(&number));
  blocks.AddPtr(static_cast<CVOKObject*>(&second));
  ASSERT_TRUE(m_host->AddListItems(kList, blocks));
  EXPECT_EQ(RowTexts(list), CString(u"First,Second"));
  EXPECT_TRUE(m_host->HasListRows(kList));
  EXPECT_FALSE(m_host->AddListItems(kList + 1, blocks));
  EXPECT_FALSE(m_host->HasListRows(kList + 1));
}

}  // namespace
}  // namespace dialog_tests
