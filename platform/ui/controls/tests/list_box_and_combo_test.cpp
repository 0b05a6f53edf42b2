// List boxes and combo boxes: clicks and keys selecting and notifying only on a
// change, the selection following insertions and deletions, multiple and
// extended selection, sorting and item data, owner-drawn lines, dropped lists
// and the edit field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/listbox.h"

namespace {

using controls_test::Parent;

// The texts go out in the order given, with a wParam of zero, so one helper serves both
// LB_ADDSTRING and CB_ADDSTRING. The index each message returns is dropped; tests on a sorted list
// must work out the places themselves.
void AddLines(HWND list, UINT message, std::initializer_list<const char16_t*> lines) {
  for (const char16_t* line : lines) SendMessageW(list, message, 0, reinterpret_cast<LPARAM>(line));
}

// Gives a y two pixels below the top of a line, so that a click lands inside it rather than on its
// edge. It assumes a list that is not scrolled; an index past the last line gives a point below
// the lines, as LineY(7) does for a list of three.
int LineY(int index) { return index * static_cast<int>(kListBoxItemHeight) + 2; }

TEST(ListBoxControlTest, ClicksAndKeysSelectAndNotifyOnlyOnChange) {
  Parent parent;
  HWND list = parent.Create(kListBoxClassName, LBS_NOTIFY);
  AddLines(list, LB_ADDSTRING, {u"one", u"two", u"three"});
  controls_test::Click(list, 5, LineY(1));
  controls_test::Click(list, 5, LineY(1));  // the same line again
  controls_test::Click(list, 5, LineY(7));  // below the lines
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  // The first key moves the selection from 1 to 2 and notifies; the second has nowhere to go and
  // must stay silent.
  controls_test::Key(list, VK_DOWN);
  controls_test::Key(list, VK_DOWN);  // already the last
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  // Taking the codes also empties the record, so the later checks see just what was sent since
  // this one.
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{LBN_SELCHANGE, LBN_SELCHANGE}));
  controls_test::DoubleClick(list, 5, LineY(0));
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{LBN_SELCHANGE, LBN_DBLCLK}));
  // By message nothing is sent.
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  EXPECT_TRUE(parent.TakeCodes().empty());
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), -1);
}

TEST(ListBoxControlTest, TheSelectionFollowsInsertionsAndDeletions) {
  Parent parent;
  HWND list = parent.Create(kListBoxClassName, 0);
  AddLines(list, LB_ADDSTRING, {u"a", u"b", u"c", u"d"});
  SendMessageW(list, LB_SETCURSEL, 2, 0);  // "c"
  // A line put in front of the selected one moves it from 2 to 3: the selection belongs to the
  // line "c", not to the index.
  SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  // The answer is the number of lines left, five less one. The deleted line is above "c", which
  // drops from 3 to 2.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 1, 0), 4);  // "a" goes
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  SendMessageW(list, LB_DELETESTRING, 2, 0);  // the selected line itself
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 0);
}

TEST(ListBoxControlTest, MultipleAndExtendedSelection) {
  Parent parent;
  // The two lists have different ids but share one parent, so their notifications are counted
  // together at the end.
  HWND multiple = parent.Create(kListBoxClassName, LBS_NOTIFY | LBS_MULTIPLESEL, u"", 1);
  HWND extended = parent.Create(kListBoxClassName, LBS_NOTIFY | LBS_EXTENDEDSEL, u"", 2);
  for (HWND list : {multiple, extended}) AddLines(list, LB_ADDSTRING, {u"a", u"b", u"c", u"d", u"e"});
  // Plain clicks toggle single lines here: 1 on, 3 on, 1 off again, which leaves 3.
  controls_test::Click(multiple, 5, LineY(1));
  controls_test::Click(multiple, 5, LineY(3));
  controls_test::Click(multiple, 5, LineY(1));  // toggles off
  controls_test::Click(extended, 5, LineY(1));
  controls_test::Click(extended, 5, LineY(3), MK_SHIFT);
  controls_test::Click(extended, 5, LineY(0), MK_CONTROL);
  auto selected = [](HWND list) {
    int items[8] = {};
    // The message fills in at most eight indices and returns how many it wrote, which bounds the
    // vector. Five lines always fit.
    const auto count = SendMessageW(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
    return std::vector<int>(items, items + count);
  };
  EXPECT_EQ(selected(multiple), std::vector<int>{3});
  EXPECT_EQ(selected(extended), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(SendMessageW(extended, LB_GETSELCOUNT, 0, 0), 4);
  // Three clicks on each list, and each of them changed something, the one that toggles a line off
  // included.
  EXPECT_EQ(parent.TakeCodes().size(), 6u);
}

TEST(ListBoxControlTest, SortedFindAndItemData) {
  Parent parent;
  HWND list = parent.Create(kListBoxClassName, LBS_SORT);
  AddLines(list, LB_ADDSTRING, {u"pear", u"Apple", u"banana"});
  // The sorted order ignoring case is Apple, banana, pear, so "apple" is at 0. A start of -1
  // searches from the first line; the exact search needs the whole text, while LB_FINDSTRING is
  // content with a beginning such as "BA".
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"apple")), 0);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"BA")), 1);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"kiwi")), LB_ERR);
  SendMessageW(list, LB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 77);
  // The answer packs two values: the line in the low word, and in the high word 0 for a point on a
  // line or 1 for one that misses, as with LineY(5) below the three lines.
  const LRESULT point = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, LineY(2)));
  EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(point)), 2);
  EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(point)), 0);
  const LRESULT outside = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, LineY(5)));
  EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(outside)), 1);
}

std::u16string Lines(HWND list) {
  std::u16string lines;
  for (WPARAM i = 0; i < static_cast<WPARAM>(SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i) {
    // LB_GETTEXT is told no buffer size, so the lines of a test must stay under 32 characters
    // including the terminator.
    char16_t line[32] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
    lines += lines.empty() ? u"" : u",";
    lines += line;
  }
  return lines;
}

// A sorted list puts an added line after every line not greater than it
// ignoring case; a line inserted at an index stays there even out of order,
// and a line added afterwards goes before the first line greater than it.
TEST(ListBoxControlTest, SortedAddingAroundLinesInsertedAtAnIndex) {
  Parent parent;
  HWND list = parent.Create(kListBoxClassName, LBS_SORT);
  // Step by step: B; a,B; a,B,b; a,A,B,b; a,A,B,b,c. Texts that differ in case alone stay in the
  // order they were added.
  AddLines(list, LB_ADDSTRING, {u"B", u"a", u"b", u"A", u"c"});
  EXPECT_EQ(Lines(list), u"a,A,B,b,c");
  SendMessageW(list, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(u"aa"));
  AddLines(list, LB_ADDSTRING, {u"ab"});
  EXPECT_EQ(Lines(list), u"a,A,aa,ab,B,b,c");
  // With "z" in front the list is no longer in order. The place for "bb" is still the first
  // greater line counted from the front, which is "z" at 0, and "0" then goes before "bb". A
  // search that took the list as ordered could land elsewhere.
  SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"z"));
  AddLines(list, LB_ADDSTRING, {u"bb", u"0"});
  EXPECT_EQ(Lines(list), u"0,bb,z,a,A,aa,ab,B,b,c");
  // Removing "z" does not restore the order, as "bb" still stands before "a"; the new "b"
  // therefore goes in front of "bb" at 1 and not beside the other b lines.
  SendMessageW(list, LB_DELETESTRING, 2, 0);
  AddLines(list, LB_ADDSTRING, {u"b"});
  EXPECT_EQ(Lines(list), u"0,b,bb,a,A,aa,ab,B,b,c");
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  AddLines(list, LB_ADDSTRING, {u"m", u"k", u"l"});
  EXPECT_EQ(Lines(list), u"k,l,m");
}

TEST(ListBoxControlTest, OwnerDrawnListsMeasureAndAskTheirParentToDrawEachVisibleLine) {
  Parent parent;
  // Set before the list is created, so that the parent already has its answer when it is asked to
  // measure a line.
  parent.measured_height = 20;
  HWND list = parent.Create(kListBoxClassName, LBS_OWNERDRAWFIXED | LBS_NOTIFY, u"", 100, 200, 50);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 20);
  // Without LBS_HASSTRINGS a line is only its value.
  for (LPARAM data : {11, 22, 33, 44}) SendMessageW(list, LB_ADDSTRING, 0, data);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  // Drops what creation and filling sent, so that the loop below sees the events of the paint
  // alone.
  parent.events.clear();
  SendMessageW(list, WM_PAINT, 0, 0);
  // At 20 pixels a line the tops are at 0, 20, 40 and 60. The third line is cut off by the 50
  // pixel height but is still drawn, while the fourth starts below it.
  std::vector<LPARAM> drawn;
  for (const auto& event : parent.TakeEvents()) {
    if (event.message != WM_DRAWITEM) continue;
    drawn.push_back(event.data);
    EXPECT_EQ((event.new_state & ODS_SELECTED) != 0, event.item == 1);
  }
  // 50 pixels show lines 0 to 2.
  EXPECT_EQ(drawn, (std::vector<LPARAM>{11, 22, 33}));
}

TEST(ComboBoxTest, ADroppedListTakesAClickedEntry) {
  Parent parent;
  HWND combo = parent.Create(kComboBoxClassName, CBS_DROPDOWNLIST, u"", 100, 120, 20);
  AddLines(combo, CB_ADDSTRING, {u"red", u"green", u"blue"});
  controls_test::Click(combo, 5, 5);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  // The list opens below the 20 pixel field, so this y is three pixels into entry 2. The click
  // goes to the combo itself, with a point beyond its closed height.
  controls_test::Click(combo, 5, 20 + kComboItemHeight * 2 + 3);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(controls_test::TextOf(combo), u"blue");
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  // On the closed list Up moves from 2 to 1 and the typed letter then jumps to "red" at 0, with
  // one change notified for each and no drop or close codes.
  controls_test::Key(combo, VK_UP);
  controls_test::Type(combo, u"r");
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELCHANGE}));
  // Escape on a dropped list cancels it.
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  controls_test::Key(combo, VK_ESCAPE);
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // Messages are silent; the selection follows deletions.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  // "green" is selected at 1 and moves to 0 when "red" goes. Deleting it as well leaves no
  // selection and empties the shown text.
  SendMessageW(combo, CB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  SendMessageW(combo, CB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(controls_test::TextOf(combo), u"");
  EXPECT_TRUE(parent.TakeCodes().empty());
}

TEST(ComboBoxTest, TheEditFieldTypesAndCanBeMadeReadOnly) {
  Parent parent;
  HWND combo = parent.Create(kComboBoxClassName, CBS_DROPDOWN, u"", 100, 120, 20);
  HWND edit = GetDlgItem(combo, kComboEditId);
  // The rest of the test sends messages to this child window, so it cannot go on without it.
  ASSERT_NE(edit, nullptr);
  AddLines(combo, CB_ADDSTRING, {u"alpha", u"beta"});
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(controls_test::TextOf(combo), u"beta");
  EXPECT_TRUE(parent.TakeCodes().empty());
  // Selects the whole text, so that the typed character replaces "beta" instead of being added to
  // it. The typing is sent to the combo, which has to pass it on to the edit field.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  controls_test::Type(combo, u"x");
  EXPECT_EQ(controls_test::TextOf(combo), u"x");
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // Read-only reaches the edit field through its own message.
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  controls_test::Type(combo, u"y");
  EXPECT_EQ(controls_test::TextOf(combo), u"x");
  // Read-only stops typing but not text set by the program, and neither the refused key nor the
  // set text is notified.
  SetWindowTextW(combo, u"set");
  EXPECT_EQ(controls_test::TextOf(edit), u"set");
  EXPECT_TRUE(parent.TakeCodes().empty());
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"BETA")), 1);
}

TEST(StaticTest, KeepsItsImagesAndNotifiesClicksOnlyWhenAsked) {
  Parent parent;
  HWND label = parent.Create(kStaticClassName, SS_LEFT, u"Name:", 1);
  HWND picture = parent.Create(kStaticClassName, SS_BITMAP | SS_NOTIFY, u"", 2);
  EXPECT_EQ(controls_test::TextOf(label), u"Name:");
  // Setting an image returns the one it replaces, hence 0 the first time. The handles are plain
  // numbers that are stored and returned here, with no paint requested.
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0x1234), 0);
  EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0x5678), 0x1234);
  EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0x5678);
  // Both are clicked, but the label lacks SS_NOTIFY, so the single event must carry the picture's
  // id.
  controls_test::Click(label, 1, 1);
  controls_test::Click(picture, 1, 1);
  const auto events = parent.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 2);
  EXPECT_EQ(events[0].code, STN_CLICKED);
}

}  // namespace
