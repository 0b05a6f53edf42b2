// List views: columns, rows and sub-items, clicks with notifications around
// each change and the parent's refusal, check boxes, headings and keys, sorting
// that keeps focus and mark, and a parent deleting rows while it answers
// leaving the list sound.
#include "platform/ui/controls/listview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"

namespace {

using controls_test::Event;
using controls_test::Parent;

// A report list of 300 x 200 pixels with two columns and rows "r0".."rN"
// whose values are 100 + their first index.
HWND MakeList(Parent& parent, DWORD style, DWORD ex_style, int rows) {
  HWND list = parent.Create(kListViewClassName, LVS_REPORT | style, u"", 100, 300, 200);
  // A mask of zero in wParam makes the message apply to every extended style, not to a chosen few.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex_style);
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(u"Name"), 0, 0};
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  // The structure is used again with just the heading changed, so both columns are 100 wide and
  // 100 of the 300 pixels stay free on the right. Tests use x 50 for the first column and 150 for
  // the second.
  column.pszText = const_cast<LPWSTR>(u"Size");
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < rows; ++i) {
    // The row number is written as a single digit, so this helper suits at most ten rows.
    std::u16string text = u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = text.data();
    item.lParam = 100 + i;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Forgets what creating and filling the list sent, so that a test starts with an empty record.
  parent.events.clear();
  return list;
}

// A y three pixels into the row, below the headings, so it does not fit a list made with
// LVS_NOCOLUMNHEADER. A row number past the last gives a point in the empty space, which several
// tests click on purpose.
int RowY(int row) { return kListViewHeaderHeight + row * kListViewRowHeight + 3; }

std::u16string Cell(HWND list, int row, int column) {
  char16_t buffer[64] = {};
  LVITEMW item{};
  // The row travels in wParam and the column in the structure. The buffer starts zeroed, so a cell
  // without text reads as an empty string.
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 64;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

std::vector<int> Selected(HWND list) {
  std::vector<int> rows;
  // The search begins after the row it is given, so -1 starts at the top and each row found is the
  // start for the next. The rows come out in ascending order, and the answer -1 ends the loop.
  for (LRESULT at = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); at >= 0;
       at = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED)) {
    rows.push_back(static_cast<int>(at));
  }
  return rows;
}

// The state changes notified, as "code:row:old->new" of the selected bit.
std::vector<std::string> Changes(Parent& parent) {
  std::vector<std::string> changes;
  for (const Event& event : parent.TakeEvents()) {
    if (event.code != LVN_ITEMCHANGING && event.code != LVN_ITEMCHANGED) continue;
    // Exclusive or leaves the bits that differ, so a notice that changes the focus alone is
    // skipped and the tests need not list it.
    if (((event.old_state ^ event.new_state) & LVIS_SELECTED) == 0) continue;
    // Just the new value is written, for example "changing:3:on"; the old one must be its
    // opposite, since the bit is known to differ.
    changes.push_back(std::string(event.code == LVN_ITEMCHANGING ? "changing:" : "changed:") +
                      std::to_string(event.item) + ((event.new_state & LVIS_SELECTED) != 0 ? ":on" : ":off"));
  }
  return changes;
}

TEST(ListViewTest, ColumnsRowsAndSubItems) {
  Parent parent;
  HWND list = MakeList(parent, 0, 0, 3);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  LVITEMW cell{};
  cell.iSubItem = 1;
  cell.pszText = const_cast<LPWSTR>(u"12 KB");
  // The row is the wParam and the column is iSubItem, so this fills the second cell of r1. The
  // checks after it make sure that neither the first cell nor the row below was touched.
  SendMessageW(list, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&cell));
  EXPECT_EQ(Cell(list, 1, 0), u"r1");
  EXPECT_EQ(Cell(list, 1, 1), u"12 KB");
  EXPECT_EQ(Cell(list, 2, 1), u"");
  char16_t heading[16] = {};
  // For reading, the text pointer is a buffer and the 16 after it its size in characters; the
  // width of 0 is replaced by the answer.
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 0, heading, 16, 0};
  SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  EXPECT_EQ(std::u16string(heading), u"Size");
  EXPECT_EQ(column.cx, 100);
  // The special width is a negative number sent in the low word, so the list has to read that word
  // as signed. The result is 300 less the first column's 100.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE_USEHEADER), 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 200);  // the last column fills the width
  // Rows carry 100 plus their index, so 102 is row 2. The text search below matches the whole text
  // ignoring case, and both searches start before the first row.
  LVFINDINFOW find{LVFI_PARAM, nullptr, 102};
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);
  find = LVFINDINFOW{LVFI_STRING, u"R1", 0};
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
}

TEST(ListViewTest, ClicksSelectWithNotificationsAroundEachChange) {
  // A case is a series of clicks on a fresh list of five rows. The final selection is the result
  // of the whole series, but the changes are those of the last click alone.
  struct Case {
    const char* name;
    DWORD style;
    std::vector<std::pair<int, WPARAM>> clicks;  // row, keys
    std::vector<int> selected;
    std::vector<std::string> changes;  // of the last click
  };
  // The expected changes also fix their order: rows losing the selection come before rows gaining
  // it, and each row finishes its changing and changed pair before the next begins. A row already
  // in the right state is not notified, so the shift case from 1 to 3 names 2 and 3 only.
  const std::vector<Case> cases = {
      {"a row", 0, {{1, 0}}, {1}, {"changing:1:on", "changed:1:on"}},
      {"another row clears the first",
       0,
       {{1, 0}, {2, 0}},
       {2},
       {"changing:1:off", "changed:1:off", "changing:2:on", "changed:2:on"}},
      {"control adds", 0, {{1, 0}, {3, MK_CONTROL}}, {1, 3}, {"changing:3:on", "changed:3:on"}},
      {"shift takes the range from the mark",
       0,
       {{1, 0}, {3, MK_SHIFT}},
       {1, 2, 3},
       {"changing:2:on", "changed:2:on", "changing:3:on", "changed:3:on"}},
      {"single selection ignores control",
       LVS_SINGLESEL,
       {{1, 0}, {3, MK_CONTROL}},
       {3},
       {"changing:1:off", "changed:1:off", "changing:3:on", "changed:3:on"}},
      {"empty space deselects", 0, {{1, 0}, {9, 0}}, {}, {"changing:1:off", "changed:1:off"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Parent parent;
    HWND list = MakeList(parent, test.style, LVS_EX_FULLROWSELECT, 5);
    for (const auto& [row, keys] : test.clicks) {
      // Clearing before every click leaves the record of the last one for the comparison.
      parent.events.clear();
      // An x of 150 is in the second column, where a click selects the row because the list has
      // LVS_EX_FULLROWSELECT.
      controls_test::Click(list, 150, RowY(row), keys);
    }
    EXPECT_EQ(Selected(list), test.selected);
    EXPECT_EQ(Changes(parent), test.changes);
  }
}

TEST(ListViewTest, TheParentCanRefuseAChange) {
  Parent parent;
  HWND list = MakeList(parent, LVS_SINGLESEL, 0, 3);
  // Row 0 is selected before the parent starts refusing, so there is a selection to defend.
  controls_test::Click(list, 50, RowY(0));
  parent.answer = [](const Event& event, LPARAM) -> LRESULT { return event.code == LVN_ITEMCHANGING ? TRUE : 0; };
  // The click on empty space would clear row 0 and the one on row 2 would move the selection; the
  // answer TRUE to LVN_ITEMCHANGING has to stop both.
  controls_test::Click(list, 50, RowY(9));
  controls_test::Click(list, 50, RowY(2));
  EXPECT_EQ(Selected(list), std::vector<int>{0});
  const auto events = parent.TakeEvents();
  ASSERT_FALSE(events.empty());
  // A refused change does not swallow the click, which is still notified last.
  EXPECT_EQ(events.back().code, NM_CLICK);
}

TEST(ListViewTest, CheckBoxesToggleByClickAndSpace) {
  Parent parent;
  HWND list = MakeList(parent, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, 3);
  // The check box is kept as a state image number in the item's state, 1 for unchecked and 2 for
  // checked. The mask strips the other state bits, so the comparison holds whether or not the row
  // is selected or focused.
  auto checked = [&](int row) {
    return SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) ==
           static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2));
  };
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
            static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
  controls_test::Click(list, 5, RowY(1));  // the check box: no selection
  EXPECT_TRUE(checked(1));
  EXPECT_TRUE(Selected(list).empty());
  // The click beside the box selects row 2 without checking it, and gives the space key a row to
  // act on.
  controls_test::Click(list, 150, RowY(2));
  controls_test::Key(list, VK_SPACE);
  EXPECT_TRUE(checked(2));
  controls_test::Click(list, 5, RowY(1));
  EXPECT_FALSE(checked(1));
  // The same x that toggles a box is reported as the state icon of row 2. The flags are compared
  // as a whole, so no other hit bit may be set with it.
  LVHITTESTINFO hit{{5, RowY(2)}, 0, 0, 0};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
  EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
  hit = LVHITTESTINFO{{150, RowY(7)}, 0, 0, 0};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, LVHT_NOWHERE);
}

TEST(ListViewTest, HeadingClicksKeysAndDoubleClicks) {
  Parent parent;
  HWND list = MakeList(parent, 0, 0, 3);
  // A y of 5 is in the headings and an x of 150 in the second column. The single event shows that
  // a heading click is not also reported as a click on a row.
  controls_test::Click(list, 150, 5);
  auto events = parent.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, LVN_COLUMNCLICK);
  EXPECT_EQ(events[0].item, 1);
  controls_test::Key(list, VK_DOWN);
  // End goes to the last of the three rows and takes focus and selection along, so nothing that
  // Down selected may remain.
  controls_test::Key(list, VK_END);
  EXPECT_EQ(Selected(list), std::vector<int>{2});
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
  parent.events.clear();
  controls_test::DoubleClick(list, 50, RowY(1));
  std::vector<UINT> codes;
  // The double click also moves the selection to row 1. Those state changes are left out, so that
  // the order of the click codes can be compared alone.
  for (UINT code : parent.TakeCodes()) {
    if (code != LVN_ITEMCHANGING && code != LVN_ITEMCHANGED) codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<UINT>{NM_CLICK, NM_DBLCLK, LVN_ITEMACTIVATE}));
}

// Compares the rows' values, not their texts. With a sign of 1 a smaller value gives 1 and so goes
// after a larger one; a sign of -1 would turn the order round.
int CALLBACK_Descending(LPARAM a, LPARAM b, LPARAM sign) {
  return a < b ? static_cast<int>(sign) : (a > b ? -static_cast<int>(sign) : 0);
}

TEST(ListViewTest, SortingKeepsFocusAndMarkOnTheirRows) {
  Parent parent;
  HWND list = MakeList(parent, 0, 0, 4);
  controls_test::Click(list, 50, RowY(1));  // r1: focused, mark
  // The 1 in wParam reaches the comparison as its sign. The values 100 to 103 come out as 103,
  // 102, 101, 100, so r1 moves from row 1 to row 2 and takes focus, mark and selection with it.
  EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(CALLBACK_Descending)));
  EXPECT_EQ(Cell(list, 0, 0), u"r3");
  EXPECT_EQ(Cell(list, 3, 0), u"r0");
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 2);
  EXPECT_EQ(Selected(list), std::vector<int>{2});
}

TEST(ListViewTest, FocusAndMarkFollowDeletionsAndAreNeverADeletedRow) {
  Parent parent;
  HWND list = MakeList(parent, 0, 0, 5);
  controls_test::Click(list, 50, RowY(3));  // r3
  // Deleting a row above r3 moves it from 3 to 2, and focus and mark must still point to it there.
  SendMessageW(list, LVM_DELETEITEM, 1, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 2);
  EXPECT_EQ(Cell(list, 2, 0), u"r3");
  // Now r3 itself goes. Focus and mark become -1 rather than passing to r4, which takes over its
  // index.
  SendMessageW(list, LVM_DELETEITEM, 2, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), -1);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), -1);
  EXPECT_TRUE(Selected(list).empty());
  // A shift click without a mark selects the row alone.
  controls_test::Click(list, 50, RowY(2), MK_SHIFT);
  EXPECT_EQ(Selected(list), std::vector<int>{2});
  // Three rows are left, so index 7 names none and the deletion reports failure.
  EXPECT_FALSE(SendMessageW(list, LVM_DELETEITEM, 7, 0));
}

TEST(ListViewTest, AParentThatDeletesRowsWhileItAnswersLeavesTheListSound) {
  Parent parent;
  HWND list = MakeList(parent, 0, 0, 5);
  // On every selection change the parent deletes the first row.
  parent.answer = [&](const Event& event, LPARAM) -> LRESULT {
    // The deletion runs inside the notice, while the list is still handling the click. The count
    // is checked so that nothing is deleted from an empty list.
    if (event.code == LVN_ITEMCHANGED && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0) {
      SendMessageW(list, LVM_DELETEITEM, 0, 0);
    }
    return 0;
  };
  controls_test::Click(list, 50, RowY(2));  // r2 selected, then r0 goes
  // Five rows less one: the click led to a single LVN_ITEMCHANGED. With r0 gone, r2 is found at
  // row 1, still selected.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_EQ(Selected(list), std::vector<int>{1});
  EXPECT_EQ(Cell(list, 1, 0), u"r2");
  // The click's own notice names the row where it is now.
  auto events = parent.TakeEvents();
  ASSERT_EQ(events.back().code, NM_CLICK);
  EXPECT_EQ(events.back().item, 1);
  // Deleting a row whose notice deletes that very row and others.
  bool busy = false;
  parent.answer = [&](const Event& event, LPARAM) -> LRESULT {
    // The inner deletions send the same notice again; the flag keeps those from starting a loop of
    // their own.
    if (event.code == LVN_DELETEITEM && !busy) {
      busy = true;
      while (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0) SendMessageW(list, LVM_DELETEITEM, 0, 0);
      busy = false;
    }
    return 0;
  };
  // Four rows remain at this point. The notice for row 2 empties the list before the outer
  // deletion goes on, which must then remove nothing more and still report success.
  EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 2, 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  // The indices of four rows end at 3, so no notice may name a higher one, not even while rows
  // vanish during the deletion.
  for (const Event& event : parent.TakeEvents()) EXPECT_LT(event.item, 4);
}

TEST(ListViewTest, DeleteAllNotifiesOnceWhenTheParentSaysSo) {
  Parent parent;
  HWND list = MakeList(parent, 0, 0, 3);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // Without a special answer from the parent, the notice for the whole list is followed by one for
  // each of the three rows.
  EXPECT_EQ(parent.TakeCodes(),
            (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM}));
  HWND quiet = MakeList(parent, 0, 0, 3);
  // TRUE as the answer to the first notice turns off those for the single rows, while the rows are
  // deleted all the same.
  parent.answer = [](const Event& event, LPARAM) -> LRESULT { return event.code == LVN_DELETEALLITEMS ? TRUE : 0; };
  SendMessageW(quiet, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(parent.TakeCodes(), std::vector<UINT>{LVN_DELETEALLITEMS});
  EXPECT_EQ(SendMessageW(quiet, LVM_GETITEMCOUNT, 0, 0), 0);
}

}  // namespace

namespace {

TEST(ListViewTest, PaintDrawsEachVisibleRowsImagesAndTexts) {
  Parent parent;
  // Without headings row 0 starts at y 0, so the expected positions are plain multiples of the row
  // height.
  HWND list = MakeList(parent, LVS_NOCOLUMNHEADER, LVS_EX_CHECKBOXES, 3);
  HIMAGELIST small = controls_test::MakeImageStrip(4);
  HIMAGELIST state = controls_test::MakeImageStrip(2);
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(state));
  // Row 0 shows image 3, row 1 none, row 2 image 1; row 2 is checked.
  LVITEMW item{};
  // iItem is still 0 from the initialization, so this sets row 0. The mask limits the change to
  // the image and leaves the text alone.
  item.mask = LVIF_IMAGE;
  item.iImage = 3;
  SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  item.iItem = 2;
  item.iImage = 1;
  SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // Starts from an empty structure, so that the image fields set above do not travel with the
  // state change.
  item = LVITEMW{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(2);
  SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&item));
  LVITEMW size{};
  size.iSubItem = 1;
  size.pszText = const_cast<LPWSTR>(u"12 KB");
  SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&size));

  // In the expected strings "t" stands for the state list and "s" for the small one, followed by
  // the image number and the position: "s:3@16,0" is small image 3 at x 16, right of the check
  // box. State images count from 1 but the strip from 0, so the checked row 2 draws "t:1".
  const controls_test::Painted painted = controls_test::PaintNow(list, small, state);
  const std::string row2 = std::to_string(2 * kListViewRowHeight);
  // A new row's check box starts unchecked (state image 1: the first image).
  EXPECT_EQ(painted.images,
            (std::vector<std::string>{"t:0@0,0", "s:3@16,0", "t:0@0," + std::to_string(kListViewRowHeight),
                                      "t:1@0," + row2, "s:1@16," + row2}));
  // Texts come row by row and from left to right; the empty second cells of r1 and r2 draw
  // nothing.
  EXPECT_EQ(painted.texts, (std::vector<std::u16string>{u"r0", u"12 KB", u"r1", u"r2"}));

  // Without image lists only the texts are drawn.
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  // Both image lists are taken off the control before they are destroyed below, so that it never
  // holds a handle to a destroyed list.
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_STATE, 0);
  EXPECT_TRUE(controls_test::PaintNow(list, small, state).images.empty());
  ImageList_Destroy(small);
  ImageList_Destroy(state);
}

}  // namespace
