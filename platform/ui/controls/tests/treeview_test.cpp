// Tree views: the tree walked by the next-item codes, expanding with its
// refusable notification, selection by click, key and message, check boxes,
// deleted items gone for every message, sibling walks through changes, and
// sorting.
#include "platform/ui/controls/treeview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/ui/gdi.h"

namespace {

using controls_test::Event;
using controls_test::Parent;

HTREEITEM Insert(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM value, HTREEITEM after = TVI_LAST) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.lParam = value;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM Next(HWND tree, WPARAM code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

std::u16string TextOf(HWND tree, HTREEITEM item) {
  char16_t buffer[32] = {};
  TVITEMW query{};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = buffer;
  query.cchTextMax = 32;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return u"<none>";
  return buffer;
}

UINT CheckOf(HWND tree, HTREEITEM item) {
  return static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK)) >>
         12;
}

// The point of an item's part: its row's y, and x of the button, check box
// or text.
POINT PointOf(HWND tree, HTREEITEM item, UINT part) {
  RECT rect{};
  std::memcpy(&rect, &item, sizeof item);
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
  const LONG y = rect.top + 3;
  const bool boxes = (GetWindowLongPtrW(tree, GWL_STYLE) & TVS_CHECKBOXES) != 0;
  const LONG label = rect.left;
  const LONG box = boxes ? label - kTreeViewIconWidth : label;
  switch (part) {
    case TVHT_ONITEMBUTTON: return POINT{box - kTreeViewIndent / 2, y};
    case TVHT_ONITEMSTATEICON: return POINT{box + 2, y};
    default: return POINT{label + 2, y};
  }
}

void ClickPart(HWND tree, HTREEITEM item, UINT part) {
  const POINT point = PointOf(tree, item, part);
  controls_test::Click(tree, point.x, point.y);
}

// A tree of fruit (apple, pear) and trees (oak (acorn), ash).
struct Forest {
  HTREEITEM fruit, apple, pear, trees, oak, acorn, ash;
};

Forest Plant(HWND tree) {
  Forest f{};
  f.fruit = Insert(tree, TVI_ROOT, u"fruit", 1);
  f.apple = Insert(tree, f.fruit, u"apple", 2);
  f.pear = Insert(tree, f.fruit, u"pear", 3);
  f.trees = Insert(tree, TVI_ROOT, u"trees", 4);
  f.oak = Insert(tree, f.trees, u"oak", 5);
  f.acorn = Insert(tree, f.oak, u"acorn", 6);
  f.ash = Insert(tree, f.trees, u"ash", 7, TVI_FIRST);
  return f;
}

TEST(TreeViewTest, ItemsFormATreeWalkedByTheNextItemCodes) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, TVS_HASBUTTONS | TVS_LINESATROOT, u"", 100, 200, 300);
  const Forest f = Plant(tree);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(Next(tree, TVGN_ROOT, nullptr), f.fruit);
  EXPECT_EQ(Next(tree, TVGN_NEXT, f.fruit), f.trees);
  EXPECT_EQ(Next(tree, TVGN_CHILD, f.trees), f.ash);  // inserted first
  EXPECT_EQ(Next(tree, TVGN_PARENT, f.acorn), f.oak);
  EXPECT_EQ(Next(tree, TVGN_PREVIOUS, f.apple), nullptr);
  // Only expanded items show their children.
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, f.fruit), f.trees);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.fruit));
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, f.fruit), f.apple);
  EXPECT_EQ(TextOf(tree, Next(tree, TVGN_LASTVISIBLE, nullptr)), u"trees");
}

TEST(TreeViewTest, ExpandingNotifiesAndMayBeRefused) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, TVS_HASBUTTONS | TVS_LINESATROOT, u"", 100, 200, 300);
  const Forest f = Plant(tree);
  // A message notifies the first expansion only.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.trees));
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(f.trees));
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.trees));
  EXPECT_EQ(parent.TakeCodes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  // A person's click on the button always does.
  ClickPart(tree, f.oak, TVHT_ONITEMBUTTON);
  EXPECT_NE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(f.oak), TVIS_EXPANDED), 0);
  auto events = parent.TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, TVN_ITEMEXPANDINGW);
  EXPECT_EQ(events[0].item, static_cast<int>(TVE_EXPAND));
  EXPECT_EQ(events[0].data, reinterpret_cast<LPARAM>(f.oak));
  parent.answer = [](const Event& event, LPARAM) -> LRESULT { return event.code == TVN_ITEMEXPANDINGW ? TRUE : 0; };
  ClickPart(tree, f.oak, TVHT_ONITEMBUTTON);
  EXPECT_NE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(f.oak), TVIS_EXPANDED), 0);
  EXPECT_EQ(parent.TakeCodes(), std::vector<UINT>{TVN_ITEMEXPANDINGW});
}

TEST(TreeViewTest, SelectionChangesByClickKeyAndMessage) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, TVS_HASBUTTONS | TVS_LINESATROOT, u"", 100, 200, 300);
  const Forest f = Plant(tree);
  ClickPart(tree, f.trees, TVHT_ONITEMLABEL);
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), f.trees);
  auto events = parent.TakeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].code, TVN_SELCHANGINGW);
  EXPECT_EQ(events[1].code, TVN_SELCHANGEDW);
  EXPECT_EQ(events[1].item, static_cast<int>(TVC_BYMOUSE));
  EXPECT_EQ(events[1].old_state, 0u);  // nothing was selected
  EXPECT_EQ(events[2].code, NM_CLICK);
  controls_test::Key(tree, VK_RIGHT);  // expands
  controls_test::Key(tree, VK_RIGHT);  // to the first child
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), f.ash);
  controls_test::Key(tree, VK_UP);
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), f.trees);
  parent.events.clear();
  // Selecting an item inside a collapsed parent shows it; a refusal keeps the old one.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.acorn));
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), f.acorn);
  EXPECT_NE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(f.oak), TVIS_EXPANDED), 0);
  parent.answer = [](const Event& event, LPARAM) -> LRESULT { return event.code == TVN_SELCHANGINGW ? TRUE : 0; };
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.apple)));
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), f.acorn);
}

TEST(TreeViewTest, CheckBoxesToggleByClickAndSpace) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, u"", 100, 200, 300);
  const Forest f = Plant(tree);
  EXPECT_EQ(CheckOf(tree, f.fruit), 1u);
  ClickPart(tree, f.fruit, TVHT_ONITEMSTATEICON);
  EXPECT_EQ(CheckOf(tree, f.fruit), 2u);
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), nullptr);  // the check box does not select
  auto events = parent.TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, NM_CLICK);
  EXPECT_EQ(events[1].code, TVN_ITEMCHANGEDW);
  EXPECT_EQ(events[1].old_state >> 12, 1u);
  EXPECT_EQ(events[1].new_state >> 12, 2u);
  TVHITTESTINFO hit{PointOf(tree, f.trees, TVHT_ONITEMSTATEICON), 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), f.trees);
  EXPECT_EQ(hit.flags, TVHT_ONITEMSTATEICON);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.trees));
  controls_test::Key(tree, VK_SPACE);
  EXPECT_EQ(CheckOf(tree, f.trees), 2u);
  controls_test::Key(tree, VK_SPACE);
  EXPECT_EQ(CheckOf(tree, f.trees), 1u);
  // Other state images are kept: a "not selectable" item does not toggle.
  TVITEMW item{};
  item.mask = TVIF_STATE;
  item.hItem = f.pear;
  item.state = 4u << 12;
  item.stateMask = TVIS_STATEIMAGEMASK;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.pear));
  controls_test::Key(tree, VK_SPACE);
  EXPECT_EQ(CheckOf(tree, f.pear), 4u);
}

TEST(TreeViewTest, DeletedItemsAreGoneForEveryMessage) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, TVS_HASBUTTONS | TVS_LINESATROOT, u"", 100, 200, 300);
  const Forest f = Plant(tree);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.acorn));
  parent.events.clear();
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(f.oak)));
  // The selection moved off the deleted branch before it went, to the
  // next sibling else the previous one else the parent.
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), f.ash);
  std::vector<LPARAM> deleted;
  for (const Event& event : parent.TakeEvents()) {
    if (event.code == TVN_DELETEITEMW) deleted.push_back(event.data);
  }
  EXPECT_EQ(deleted, (std::vector<LPARAM>{reinterpret_cast<LPARAM>(f.acorn), reinterpret_cast<LPARAM>(f.oak)}));
  EXPECT_EQ(TextOf(tree, f.acorn), u"<none>");
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.oak)));
  EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.oak)));
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(f.oak)));
  EXPECT_EQ(Insert(tree, f.oak, u"sapling", 9), nullptr);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 5);
  // A parent that deletes the whole tree while it is told of one deletion.
  bool busy = false;
  parent.answer = [&](const Event& event, LPARAM) -> LRESULT {
    if (event.code == TVN_DELETEITEMW && !busy) {
      busy = true;
      SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    }
    return 0;
  };
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(f.apple)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(tree, TVGN_CARET, nullptr), nullptr);
}

// The top level's texts walked forwards (TVGN_NEXT) and, after a "|",
// backwards (TVGN_PREVIOUS).
std::u16string Walks(HWND tree) {
  std::u16string walks;
  HTREEITEM last = nullptr;
  for (HTREEITEM item = Next(tree, TVGN_ROOT, nullptr); item != nullptr; item = Next(tree, TVGN_NEXT, item)) {
    walks += TextOf(tree, item);
    last = item;
  }
  walks += u"|";
  for (HTREEITEM item = last; item != nullptr; item = Next(tree, TVGN_PREVIOUS, item)) walks += TextOf(tree, item);
  return walks;
}

TEST(TreeViewTest, SiblingWalksFollowInsertionsDeletionsAndSorting) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, 0);
  const HTREEITEM b = Insert(tree, TVI_ROOT, u"b", 1);
  const HTREEITEM d = Insert(tree, TVI_ROOT, u"d", 2);
  EXPECT_EQ(Walks(tree), u"bd|db");
  const HTREEITEM a = Insert(tree, TVI_ROOT, u"a", 3, TVI_FIRST);
  EXPECT_EQ(Walks(tree), u"abd|dba");
  Insert(tree, TVI_ROOT, u"c", 4, b);
  Insert(tree, TVI_ROOT, u"e", 5, d);
  EXPECT_EQ(Walks(tree), u"abcde|edcba");
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(Walks(tree), u"acde|edca");
  Insert(tree, TVI_ROOT, u"f", 6, a);
  EXPECT_EQ(Walks(tree), u"afcde|edcfa");
  SendMessageW(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(Walks(tree), u"acdef|fedca");
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a));
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(d));
  EXPECT_EQ(Walks(tree), u"cef|fec");
  // An item of another level is no place to insert after: the end.
  const HTREEITEM c = Next(tree, TVGN_ROOT, nullptr);
  const HTREEITEM child = Insert(tree, c, u"x", 7);
  Insert(tree, TVI_ROOT, u"g", 8, child);
  EXPECT_EQ(Walks(tree), u"cefg|gfec");
}

int CALLBACK_ByValueDescending(LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : (a < b ? 1 : 0); }

TEST(TreeViewTest, ChildrenSortByTextOrByTheCallersComparison) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, 0);
  HTREEITEM root = Insert(tree, TVI_ROOT, u"root", 0);
  Insert(tree, root, u"b", 1);
  Insert(tree, root, u"C", 2);
  Insert(tree, root, u"a", 3);
  auto children = [&] {
    std::u16string order;
    for (HTREEITEM child = Next(tree, TVGN_CHILD, root); child != nullptr; child = Next(tree, TVGN_NEXT, child)) {
      order += TextOf(tree, child);
    }
    return order;
  };
  SendMessageW(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(root));
  EXPECT_EQ(children(), u"abC");
  TVSORTCB sort{root, CALLBACK_ByValueDescending, 0};
  SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  EXPECT_EQ(children(), u"aCb");
  Insert(tree, root, u"B2", 4, TVI_SORT);
  EXPECT_EQ(children(), u"aB2Cb");
}

// A sorted insertion goes after the last leading sibling not greater than its
// text, whether the siblings are in order (as sorted insertions leave them)
// or were put out of order by an insertion at a place or a changed text.
TEST(TreeViewTest, SortedInsertionsFindTheirPlaceInOrderOrNot) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, 0);
  const HTREEITEM root = Insert(tree, TVI_ROOT, u"root", 0);
  auto children = [&] {
    std::u16string order;
    for (HTREEITEM child = Next(tree, TVGN_CHILD, root); child != nullptr; child = Next(tree, TVGN_NEXT, child)) {
      order += TextOf(tree, child);
    }
    return order;
  };
  HTREEITEM d = nullptr;
  for (const char16_t* text : {u"m", u"c", u"x", u"A", u"d", u"c"}) {
    const HTREEITEM item = Insert(tree, root, text, 0, TVI_SORT);
    if (text == std::u16string_view(u"d")) d = item;
  }
  EXPECT_EQ(children(), u"Accdmx");
  // d renamed a: out of order, so the walk stops at the first c (halving
  // would have gone past the a in the middle).
  TVITEMW rename{};
  rename.mask = TVIF_TEXT;
  rename.hItem = d;
  rename.pszText = const_cast<LPWSTR>(u"a");
  ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&rename)));
  Insert(tree, root, u"b", 0, TVI_SORT);
  EXPECT_EQ(children(), u"Abccamx");
  // Sorted by text, in order again.
  SendMessageW(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(root));
  Insert(tree, root, u"n", 0, TVI_SORT);
  EXPECT_EQ(children(), u"Aabccmnx");
  // An insertion at the front that breaks the order, then sorted ones.
  Insert(tree, root, u"y", 0, TVI_FIRST);
  Insert(tree, root, u"e", 0, TVI_SORT);
  EXPECT_EQ(children(), u"eyAabccmnx");
}

}  // namespace

namespace {

HTREEITEM InsertWithImages(HWND tree, HTREEITEM parent, const char16_t* text, int image, int selected) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selected;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The left and top of an item's text.
POINT LabelOf(HWND tree, HTREEITEM item) {
  RECT rect{};
  std::memcpy(&rect, &item, sizeof item);
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
  return POINT{rect.left, rect.top};
}

std::string At(char list, int image, LONG x, LONG y) {
  return std::string(1, list) + ":" + std::to_string(image) + "@" + std::to_string(x) + "," + std::to_string(y);
}

TEST(TreeViewTest, PaintDrawsTheCheckStateTheImageOrSelectedImageAndTheText) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES);
  HIMAGELIST normal = controls_test::MakeImageStrip(5);
  HIMAGELIST state = controls_test::MakeImageStrip(4);
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(normal));
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(state));
  HTREEITEM fruit = InsertWithImages(tree, TVI_ROOT, u"fruit", 2, 3);
  HTREEITEM apple = InsertWithImages(tree, fruit, u"apple", 1, 4);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(fruit));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(apple));
  // The apple is not selectable (state image 4).
  TVITEMW item{};
  item.mask = TVIF_STATE;
  item.hItem = apple;
  item.stateMask = TVIS_STATEIMAGEMASK;
  item.state = 4u << 12;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));

  const controls_test::Painted painted = controls_test::PaintNow(tree, normal, state);
  const POINT fruitLabel = LabelOf(tree, fruit);
  const POINT appleLabel = LabelOf(tree, apple);
  // A new item of a tree with check boxes starts unchecked: state image 1,
  // the first image. The selected apple shows its selected image.
  EXPECT_EQ(painted.images,
            (std::vector<std::string>{
                At('t', 0, fruitLabel.x - 32, fruitLabel.y), At('s', 2, fruitLabel.x - 16, fruitLabel.y),
                At('t', 3, appleLabel.x - 32, appleLabel.y), At('s', 4, appleLabel.x - 16, appleLabel.y)}));
  EXPECT_EQ(painted.texts, (std::vector<std::u16string>{u"fruit", u"apple"}));
  ImageList_Destroy(normal);
  ImageList_Destroy(state);
}

}  // namespace
