// The order of a tree's siblings against a plain list kept by hand: each
// insertion (last, first, after a sibling, sorted), deletion, changed text
// and sort of the tree is made on the list as well, and the tree's sibling
// walks must give the list's order both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "platform/ui/controls/treeview.h"

namespace {

using controls_test::Parent;

// What the tree must hold for one item. The place of the entry in its vector is the expected place
// among the siblings.
struct Entry {
  HTREEITEM item;
  std::u16string text;
  LPARAM value;
};

// The texts ordered ignoring the case of ASCII letters.
int Compare(const std::u16string& a, const std::u16string& b) {
  // Adds 32 to the letters A to Z, which gives their small forms, and leaves other characters as
  // they are.
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    // The first pair that differs decides, by character value, so "0" comes before "a".
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
  }
  // When one text is the beginning of the other the shorter goes first: "Public folders o" stands
  // before "Public folders of", and an empty text before any other.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Receives the values of two items. Within one list these are counted up at insertion and never
// repeat, so sorting with it brings back the order in which the items were added.
int CALLBACK_ByValue(LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : (a > b ? 1 : 0); }

// The first four insert an item and differ in the place asked for; the next two work on an
// existing entry by index, and the sorts reorder the whole list.
enum class Op { kLast, kFirst, kAfter, kSorted, kDelete, kRename, kSortByText, kSortByValue };

// One list of siblings (the children of `parent`) and the plain list it
// must match.
class Siblings {
 public:
  // The parent may be TVI_ROOT, in which case the object follows the top level of the tree.
  Siblings(HWND tree, HTREEITEM parent) : tree_(tree), parent_(parent) {}

  // Meant for looking up items and counts. Changing the vector from outside would put it out of
  // step with the tree, which changes in Apply.
  std::vector<Entry>& entries() { return entries_; }

  // kAfter: after the entry at `index`, or after `other` (an item of another
  // level) when index is -1. kDelete, kRename: the entry at `index`.
  void Apply(Op op, const std::u16string& text, int index, HTREEITEM other = nullptr) {
    // A signed copy for iterator arithmetic. An index of -1 has a meaning for kAfter alone; the
    // deletion and the renaming need a valid one.
    const auto at = static_cast<std::ptrdiff_t>(index);
    switch (op) {
      case Op::kLast: Add(TVI_LAST, text, entries_.end()); break;
      case Op::kFirst: Add(TVI_FIRST, text, entries_.begin()); break;
      case Op::kAfter:
        if (index < 0) {
          // An item that is not among these siblings cannot mark a place between them, so the tree
          // is expected to put the new item last.
          Add(other, text, entries_.end());
        } else {
          // One past the named entry: after index 1 of a, c, d the new item becomes entry 2.
          Add(entries_[static_cast<std::size_t>(index)].item, text, entries_.begin() + at + 1);
        }
        break;
      case Op::kSorted:
        // Before the first sibling greater than the text, else last.
        Add(TVI_SORT, text, std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
              // Strictly greater, so a new text goes behind its equals: "b" added to a, B, c gives
              // a, B, b, c.
              return Compare(entry.text, text) > 0;
            }));
        break;
      case Op::kDelete:
        // The handle is noted before the entry is erased, because Check later asks the tree about
        // it.
        deleted_.push_back(entries_[static_cast<std::size_t>(index)].item);
        ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(deleted_.back())));
        entries_.erase(entries_.begin() + at);
        break;
      case Op::kRename: {
        // A new text does not move the item, even when it breaks the order; the entry keeps its
        // place and later sorted insertions have to cope with that.
        Entry& entry = entries_[static_cast<std::size_t>(index)];
        TVITEMW change{};
        change.mask = TVIF_TEXT;
        change.hItem = entry.item;
        change.pszText = const_cast<LPWSTR>(text.c_str());
        ASSERT_TRUE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
        entry.text = text;
        break;
      }
      case Op::kSortByText:
        ASSERT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(parent_)));
        // The stable sort keeps equal texts in their former order, and the tree must do the same:
        // d, b, B, a becomes a, b, B, d and never a, B, b, d.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return Compare(a.text, b.text) < 0; });
        break;
      case Op::kSortByValue: {
        // The tree hands the items' values to the callback, not their handles or texts, so each
        // item must have been inserted with its value.
        TVSORTCB sort{parent_, CALLBACK_ByValue, 0};
        ASSERT_TRUE(SendMessageW(tree_, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.value < b.value; });
        break;
      }
    }
  }

  // The tree's walks and each item's text and parent against the list; the
  // deleted items are gone.
  void Check() const {
    std::vector<HTREEITEM> forward;
    for (HTREEITEM item = Step(TVGN_CHILD, parent_); item != nullptr; item = Step(TVGN_NEXT, item)) {
      forward.push_back(item);
      // Stops one item after the expected number, so that a chain that runs in a circle ends in a
      // failed comparison instead of an endless loop.
      if (forward.size() > entries_.size()) break;
    }
    std::vector<HTREEITEM> expected;
    for (const Entry& entry : entries_) expected.push_back(entry.item);
    ASSERT_EQ(forward, expected) << Texts();
    std::vector<HTREEITEM> backward;
    // Starts from the item the forward walk ended on and puts each one found in front, so the
    // result reads forward and can be compared with the same expected list.
    for (HTREEITEM item = forward.empty() ? nullptr : forward.back(); item != nullptr; item = Step(TVGN_PREVIOUS, item))
      backward.insert(backward.begin(), item);
    // Each sibling link has two directions, and an insertion or deletion could mend one and miss
    // the other; the forward walk alone would not show that.
    ASSERT_EQ(backward, expected);
    for (const Entry& entry : entries_) {
      char16_t buffer[64] = {};
      TVITEMW query{};
      query.mask = TVIF_TEXT | TVIF_PARAM;
      query.hItem = entry.item;
      query.pszText = buffer;
      query.cchTextMax = 64;
      ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)));
      // Read back from the tree by handle, so the right handles with swapped or stale texts are
      // noticed too.
      EXPECT_EQ(std::u16string(buffer), entry.text);
      EXPECT_EQ(query.lParam, entry.value);
      // For a top-level item the tree answers null and not the TVI_ROOT that was used to insert
      // it.
      EXPECT_EQ(Step(TVGN_PARENT, entry.item), parent_ == TVI_ROOT ? nullptr : parent_);
    }
    // The tree must give no neighbours for a handle whose item is gone. This also catches a handle
    // given out again to a live item that has siblings.
    for (HTREEITEM item : deleted_) {
      EXPECT_EQ(Step(TVGN_NEXT, item), nullptr);
      EXPECT_EQ(Step(TVGN_PREVIOUS, item), nullptr);
    }
  }

  std::string Texts() const {
    std::string texts = "the list:";
    // Each character is narrowed to one byte, which is enough for the ASCII texts of these tests;
    // the result is used in failure messages alone.
    for (const Entry& entry : entries_) texts += " " + std::string(entry.text.begin(), entry.text.end());
    return texts;
  }

 private:
  // `after` tells the tree where to insert and `at` tells the vector; the caller must make both
  // name the same place. Nothing may change entries_ before the insert below, or `at` would no
  // longer be valid.
  void Add(HTREEITEM after, const std::u16string& text, std::vector<Entry>::iterator at) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent_;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text.c_str());
    // Values run 1, 2, 3 and so on within one list, so two items with equal texts can still be
    // told apart by Check.
    insert.item.lParam = ++next_value_;
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // A failed assertion leaves this function before the vector is touched, but it does not stop
    // the caller, which is why the tests ask HasFatalFailure.
    ASSERT_NE(item, nullptr);
    entries_.insert(at, Entry{item, text, next_value_});
  }

  // One move in the tree: with TVGN_CHILD the item is the parent whose first child is wanted, with
  // the other codes it is the item to move from. Null means there is nothing in that direction.
  HTREEITEM Step(WPARAM code, HTREEITEM item) const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }

  HWND tree_;
  HTREEITEM parent_;
  std::vector<Entry> entries_;
  // Grows with each deletion and is never cleared, so a handle is tested again after every later
  // action.
  std::vector<HTREEITEM> deleted_;
  LPARAM next_value_ = 0;
};

// The text is null where the operation uses none. The index counts in the list as it stands when
// the action runs, and the sorted, first and last insertions ignore it.
struct Action {
  Op op;
  const char16_t* text;
  int index;
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores only.
struct OrderCase {
  const char* name;
  std::vector<Action> actions;
};

class TreeViewOrderTest : public testing::TestWithParam<OrderCase> {};

// The children of a top-level item take the case's actions; that item is
// the one of another level to insert after.
TEST_P(TreeViewOrderTest, SiblingWalksMatchAPlainList) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, 0);
  TVINSERTSTRUCTW insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(u"holder");
  // This item is both the parent of the siblings under test and, being on the level above, the
  // foreign item for kAfter with -1.
  const auto holder =
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  Siblings siblings(tree, holder);
  for (std::size_t i = 0; i < GetParam().actions.size(); ++i) {
    const Action& action = GetParam().actions[i];
    SCOPED_TRACE("action " + std::to_string(i));
    // Actions without a text pass an empty one. The holder is handed over each time but matters
    // just for kAfter with an index of -1.
    siblings.Apply(action.op, action.text == nullptr ? u"" : action.text, action.index, holder);
    siblings.Check();
    // A fatal failure ends just Apply or Check. Without this return the remaining actions would
    // run on a tree and a list that no longer agree, and would bury the first fault in later ones.
    if (HasFatalFailure()) return;
  }
}

// Sorted insertions into a list that placed items have put out of order are the hard part. In
// PlacedInsertionsThatBreakTheOrder the list goes z,c,m; a,z,c,m; a,z,c,m,zz; then "b" after index
// 4 goes last; "n" goes before "z", the first greater entry from the front; "a" with -1 goes last;
// and "c" goes before "n", giving a,c,n,z,c,m,zz,b,a. Other cases check that a sort, a renaming or
// an emptied list leaves later sorted insertions in the right place.
INSTANTIATE_TEST_SUITE_P(TreeViewOrder, TreeViewOrderTest,
                         testing::Values(OrderCase{"SortedFillWithEqualKeys",
                                                   {{Op::kSorted, u"c", 0},
                                                    {Op::kSorted, u"a", 0},
                                                    {Op::kSorted, u"B", 0},
                                                    {Op::kSorted, u"b", 0},
                                                    {Op::kSorted, u"A", 0},
                                                    {Op::kSorted, u"c", 0},
                                                    {Op::kSorted, u"ab", 0},
                                                    {Op::kSorted, u"Ab", 0},
                                                    {Op::kSorted, u"a", 0},
                                                    {Op::kSorted, u"", 0},
                                                    {Op::kSorted, u"", 0}}},
                                         OrderCase{"PlacedInsertionsThatKeepTheOrderJoinTheSortedOnes",
                                                   {{Op::kSorted, u"c", 0},
                                                    {Op::kSorted, u"a", 0},
                                                    {Op::kLast, u"d", 0},
                                                    {Op::kFirst, u"A", 0},
                                                    {Op::kAfter, u"bb", 1},
                                                    {Op::kSorted, u"b", 0},
                                                    {Op::kSorted, u"cc", 0},
                                                    {Op::kSorted, u"e", 0},
                                                    {Op::kSorted, u"0", 0}}},
                                         OrderCase{"PlacedInsertionsThatBreakTheOrder",
                                                   {{Op::kSorted, u"m", 0},
                                                    {Op::kSorted, u"c", 0},
                                                    {Op::kFirst, u"z", 0},
                                                    {Op::kSorted, u"a", 0},
                                                    {Op::kSorted, u"zz", 0},
                                                    {Op::kAfter, u"b", 4},
                                                    {Op::kSorted, u"n", 0},
                                                    {Op::kAfter, u"a", -1},
                                                    {Op::kSorted, u"c", 0}}},
                                         OrderCase{"ChangedTextsThatKeepAndBreakTheOrder",
                                                   {{Op::kSorted, u"m", 0},
                                                    {Op::kSorted, u"c", 0},
                                                    {Op::kSorted, u"x", 0},
                                                    {Op::kRename, u"d", 0},
                                                    {Op::kSorted, u"e", 0},
                                                    {Op::kSorted, u"D", 0},
                                                    {Op::kRename, u"M", 3},
                                                    {Op::kSorted, u"m", 0},
                                                    {Op::kRename, u"y", 0},
                                                    {Op::kSorted, u"b", 0},
                                                    {Op::kSorted, u"z", 0}}},
                                         OrderCase{"DeletionsAtTheFrontMiddleAndEnd",
                                                   {{Op::kSorted, u"d", 0},
                                                    {Op::kSorted, u"h", 0},
                                                    {Op::kSorted, u"a", 0},
                                                    {Op::kSorted, u"f", 0},
                                                    {Op::kSorted, u"c", 0},
                                                    {Op::kSorted, u"g", 0},
                                                    {Op::kSorted, u"b", 0},
                                                    {Op::kSorted, u"e", 0},
                                                    {Op::kDelete, nullptr, 0},
                                                    {Op::kDelete, nullptr, 3},
                                                    {Op::kDelete, nullptr, 5},
                                                    {Op::kSorted, u"e", 0},
                                                    {Op::kSorted, u"a", 0},
                                                    {Op::kSorted, u"i", 0},
                                                    {Op::kSorted, u"ee", 0}}},
                                         OrderCase{"AnEmptiedListIsInOrderAgain",
                                                   {{Op::kLast, u"z", 0},
                                                    {Op::kLast, u"a", 0},
                                                    {Op::kSorted, u"m", 0},
                                                    {Op::kDelete, nullptr, 2},
                                                    {Op::kDelete, nullptr, 1},
                                                    {Op::kDelete, nullptr, 0},
                                                    {Op::kSorted, u"c", 0},
                                                    {Op::kSorted, u"a", 0},
                                                    {Op::kSorted, u"b", 0}}},
                                         OrderCase{"LongTextsThatShareTheirStart",
                                                   {{Op::kSorted, u"Public folders of Brindlecove", 0},
                                                    {Op::kSorted, u"Public folders o", 0},
                                                    {Op::kSorted, u"public FOLDERS of brindlecove", 0},
                                                    {Op::kSorted, u"Public folders", 0},
                                                    {Op::kSorted, u"Public folders of Zeta", 0},
                                                    {Op::kSorted, u"Public folders of Archive", 0},
                                                    {Op::kSorted, u"PUBLIC FOLDERS O", 0},
                                                    {Op::kSorted, u"Public folders oz", 0},
                                                    {Op::kSorted, u"Public folders of brindle", 0},
                                                    {Op::kRename, u"Public folders of Brindlecove2", 5},
                                                    {Op::kSorted, u"Public folders of Brindlecove1", 0},
                                                    {Op::kSorted, u"Public folders of Brindlecove3", 0},
                                                    {Op::kDelete, nullptr, 2},
                                                    {Op::kSorted, u"Public folders of", 0}}},
                                         OrderCase{"SortsAfterTheFact",
                                                   {{Op::kLast, u"d", 0},
                                                    {Op::kLast, u"b", 0},
                                                    {Op::kLast, u"B", 0},
                                                    {Op::kLast, u"a", 0},
                                                    {Op::kSortByText, nullptr, 0},
                                                    {Op::kSorted, u"c", 0},
                                                    {Op::kSorted, u"b", 0},
                                                    {Op::kSortByValue, nullptr, 0},
                                                    {Op::kSorted, u"c", 0},
                                                    {Op::kSortByText, nullptr, 0},
                                                    {Op::kSorted, u"bb", 0}}}),
                         [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Many random actions on two lists at once, the top level (with the item
// whose children form the other list) and that item's children, each
// checked against its plain list after every action. The texts end in a
// few letters in both cases so that equal keys are common.
TEST(TreeViewOrderRandomTest, TwoListsFollowTheirPlainListsThroughRandomActions) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, 0);
  Siblings top(tree, TVI_ROOT);
  top.Apply(Op::kLast, u"holder", 0);
  // Read right after the first insertion, while the holder is the one entry; later it may stand
  // anywhere in the top level.
  const HTREEITEM holder = top.entries().front().item;
  Siblings children(tree, holder);
  // A fixed seed repeats the same actions in each run, so the step number in a failure message is
  // enough to find it again.
  std::mt19937 random(76);
  // Gives a number from 0 to count - 1. The count must not be zero, as it is the divisor.
  auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  const std::u16string letters = u"aAbBc";
  for (int step = 0; step < 1000; ++step) {
    // About one action in three goes to the top level and the rest to the holder's children, so
    // the two lists change in turns within one tree.
    const bool at_top = pick(3) == 0;
    Siblings& list = at_top ? top : children;
    const int size = static_cast<int>(list.entries().size());
    std::u16string text;
    // Some texts share a long start, so that they compare past it.
    if (pick(3) == 0) text = u"Mailbox of the team ";
    // One or two letters out of five, two of them in both cases, so equal and nearly equal texts
    // come up all the time.
    for (int i = 1 + pick(2); i > 0; --i) text += letters[static_cast<std::size_t>(pick(5))];
    const int roll = pick(100);
    SCOPED_TRACE("step " + std::to_string(step));
    // The roll is a percentage: 45 sorted, 7 last, 4 first, 8 after a sibling, 2 after a foreign
    // item, 20 deletions, 10 renamings and 2 for each sort. An empty list always gets an
    // insertion, because the branches below pick an index from its size.
    if (roll < 45 || size == 0) {
      list.Apply(Op::kSorted, text, 0);
    } else if (roll < 52) {
      list.Apply(Op::kLast, text, 0);
    } else if (roll < 56) {
      list.Apply(Op::kFirst, text, 0);
    } else if (roll < 64) {
      list.Apply(Op::kAfter, text, pick(size));
    } else if (roll < 66) {
      // After an item of the other list: the end.
      Siblings& other = at_top ? children : top;
      // The children can be empty, and then there is no foreign item to name; the step is passed
      // over without an action.
      if (other.entries().empty()) continue;
      const int others = static_cast<int>(other.entries().size());
      list.Apply(Op::kAfter, text, -1, other.entries()[static_cast<std::size_t>(pick(others))].item);
    } else if (roll < 86) {
      // The top level keeps the holder.
      const int index = pick(size);
      // Deleting the holder would take its children along, and their plain list would know nothing
      // of it.
      if (list.entries()[static_cast<std::size_t>(index)].item == holder) continue;
      list.Apply(Op::kDelete, text, index);
    } else if (roll < 96) {
      list.Apply(Op::kRename, text, pick(size));
    } else if (roll < 98) {
      list.Apply(Op::kSortByText, text, 0);
    } else {
      list.Apply(Op::kSortByValue, text, 0);
    }
    // Just the list that was acted on is walked here; both are walked once more after the loop,
    // which shows that actions on one level left the other alone.
    list.Check();
    if (HasFatalFailure()) return;
  }
  top.Check();
  children.Check();
  // The tree's total counts both levels, with the holder as one of the top entries. An item left
  // behind outside the sibling chains would show up here.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0),
            static_cast<LRESULT>(top.entries().size() + children.entries().size()));
}

// Children a parent adds to an item while it is told of the item's deletion
// go with the item.
TEST(TreeViewOrderRandomTest, ChildrenAddedWhileTheirParentIsDeletedGoWithIt) {
  Parent parent;
  HWND tree = parent.Create(kTreeViewClassName, 0);
  Siblings top(tree, TVI_ROOT);
  top.Apply(Op::kLast, u"a", 0);
  top.Apply(Op::kLast, u"b", 0);
  // The handle is kept because the entry disappears from the list when the item is deleted.
  const HTREEITEM doomed = top.entries()[0].item;
  HTREEITEM late = nullptr;
  parent.answer = [&](const controls_test::Event& event, LPARAM) -> LRESULT {
    // The added child is deleted too and may bring the same notice; checking `late` keeps the
    // callback from adding another child each time.
    if (event.code == TVN_DELETEITEMW && late == nullptr) {
      TVINSERTSTRUCTW insert{};
      // The new child hangs below the item whose deletion is being announced, so it appears after
      // the deletion has begun. Its mask is empty, as neither text nor value matters here.
      insert.hParent = doomed;
      insert.hInsertAfter = TVI_LAST;
      late = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    return 0;
  };
  // The callback runs inside this call, before the message returns.
  top.Apply(Op::kDelete, u"", 0);
  // Makes sure the notice came and the insertion was accepted; otherwise the checks below would
  // pass without testing anything.
  ASSERT_NE(late, nullptr);
  top.Check();
  // "b" alone is left. A child that outlived its parent would still be counted, even though no
  // walk from the top could reach it.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
  // The child's own handle must be dead as well and no longer lead to the deleted parent.
  EXPECT_EQ(
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(late))),
      nullptr);
}

}  // namespace
