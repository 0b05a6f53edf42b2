// Arrays of info blocks: sorting by a data item and by index (stable, blocks
// without the item last), dropping configured blocks, sub-blocks with their
// keys and class IDs, filling and enabling lists, entries found by their
// block's unique key, and block sets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/array_ptr.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_arrays.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/rules/block_rules.h"

namespace {

// A block whose index item is optional, so one array can mix blocks that sort by index with blocks
// that have nothing to sort by.
class CIndexedBlock : public CVOKInfoBlock {
 public:
  CIndexedBlock(const char16_t* name, INT index, bool withIndex) : m_index(index) {
    SetName(name);
    // The sort sees only a registered item. Without this call m_index still holds its 0, but that
    // 0 must not count; otherwise "none1" and "none2" would come first in ascending order.
    if (withIndex) AddIndexDataItem(&m_index, CVOKInfoBlock::kItemSaved);
  }
  mINT m_index;
};

// Gives the names in array order, so a test can compare a whole ordering at once. The casts are
// unchecked: each element must be a block, never null or another kind of object.
std::vector<CString> Order(const CVOKArrayPtr& array) {
  std::vector<CString> names;
  for (INT i = 0; i < array.GetCount(); ++i) {
    names.push_back(static_cast<CVOKInfoBlock*>(static_cast<CVOKObject*>(array.GetAt(i)))->GetName().GetCString());
  }
  return names;
}

TEST(BlockArraysTest, SortByIndexIsStableAndPutsBlocksWithoutIndexLast) {
  // The array below holds raw pointers, so the blocks are allocated one by one; growing the vector
  // moves the owners and leaves the block addresses as they are.
  std::vector<std::unique_ptr<CIndexedBlock>> blocks;
  blocks.push_back(std::make_unique<CIndexedBlock>(u"none1", 0, false));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"three", 3, true));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"oneA", 1, true));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"none2", 0, false));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"oneB", 1, true));
  blocks.push_back(std::make_unique<CIndexedBlock>(u"two", 2, true));
  CVOKArrayPtr array;
  for (auto& block : blocks) array.AddPtr(static_cast<CVOKObject*>(block.get()));

  EXPECT_TRUE(VOKSortBlocksByIndex(array, FALSE));
  // The indexes 3, 1, 1, 2 become 1, 1, 2, 3. "oneA" stays before "oneB" because it was added
  // first, and the two blocks without the item follow in their own order.
  EXPECT_EQ(Order(array), (std::vector<CString>{u"oneA", u"oneB", u"two", u"three", u"none1", u"none2"}));
  EXPECT_TRUE(VOKSortBlocksByIndex(array, TRUE));
  // Descending order is not the ascending result read backwards: that would start with "none2" and
  // put "oneB" before "oneA". Only the indexes turn round; ties and the blocks without the item
  // keep their places.
  EXPECT_EQ(Order(array), (std::vector<CString>{u"three", u"two", u"oneA", u"oneB", u"none1", u"none2"}));
  // An empty item name gives nothing to sort by, so the call fails.
  EXPECT_FALSE(VOKSortBlocksByDataItem(array, CString(), FALSE));
}

TEST(BlockArraysTest, RemoveConfiguredKeepsTheOthers) {
  CVOKInfoBlock first;
  CVOKInfoBlock second;
  CVOKInfoBlock third;
  const mBOOL yes(TRUE);
  // A plain block has no "Configured" member, so the value is set by name. The second block never
  // gets the item, which shows that a missing item counts as not configured.
  first.SetDataItemValue(u"Configured", &yes);
  third.SetDataItemValue(u"Configured", &yes);
  CVOKArrayPtr array;
  // The blocks live on the stack, so dropping an element may only take its pointer out of the
  // array and must not delete the block.
  for (CVOKInfoBlock* block : {&first, &second, &third}) array.AddPtr(static_cast<CVOKObject*>(block));
  VOKRemoveConfiguredBlocks(array);
  ASSERT_EQ(array.GetCount(), 1);
  EXPECT_EQ(array.GetAt(0), static_cast<CVOKObject*>(&second));
}

TEST(BlockArraysTest, SubBlocksKeysAndClassIDs) {
  CVOKInfoBlock parent;
  // Declares the class that CreateSubBlock uses below, where the class argument is null.
  parent.SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 0);
  CVOKInfoBlock* first = parent.CreateSubBlock(nullptr, 0, u"a", -1);
  CVOKInfoBlock* second = parent.CreateSubBlock(nullptr, 0, u"b", -1);
  CVOKArrayPtr blocks;
  VOKSetFromSubBlocks(blocks, &parent, TRUE);
  ASSERT_EQ(blocks.GetCount(), 2);
  EXPECT_TRUE(VOKHaveSameClassID(blocks));
  EXPECT_EQ(VOKGetInfoBlockAt(blocks, 1), second);
  // Two blocks fill positions 0 and 1, so position 2 is past the end and answers null instead of
  // failing.
  EXPECT_EQ(VOKGetInfoBlockAt(blocks, 2), nullptr);
  CVOKArrayPtr keys;
  EXPECT_FALSE(VOKCollectUniqueKeys(blocks, keys));  // no keys yet
  CVOKString key1(u"1");
  CVOKString key2(u"2");
  first->SetUniqueKeyDataItem(&key1, CVOKInfoBlock::kItemSaved);
  second->SetUniqueKeyDataItem(&key2, CVOKInfoBlock::kItemSaved);
  // Empties whatever the failed call may have left, so that position 1 below belongs to the second
  // block.
  keys.Clear();
  EXPECT_TRUE(VOKCollectUniqueKeys(blocks, keys));
  // Compares addresses, not texts: the collected key is the block's own item and no copy of it.
  EXPECT_EQ(keys.GetAt(1), static_cast<CVOKObject*>(&key2));
  // A single block with a different class ID among the three is enough to turn the answer to
  // FALSE.
  CVOKInfoBlock other(13000118);
  blocks.AddPtr(static_cast<CVOKObject*>(&other));
  EXPECT_FALSE(VOKHaveSameClassID(blocks));
  CVOKArrayPtr target;
  EXPECT_TRUE(VOKAppendBlocksTo(blocks, target));
  EXPECT_EQ(target.GetCount(), 3);
}

}  // namespace

namespace {

// A block keyed by a number, with an enabled flag and a display name.
class CKeyedBlock : public CVOKInfoBlock {
  // Lets blocks of this class be made from the runtime class alone, which needs the constructor
  // without arguments. CreateSubBlock and the copying in VOKAddAllTo depend on it.
  DECLARE_DYNCREATE(CKeyedBlock)

 public:
  CKeyedBlock() : CVOKInfoBlock(13000170) {
    SetUniqueKeyDataItem(&m_key, CVOKInfoBlock::kItemSaved);
    SetEnabledDataItem(&m_enabled, CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_display, u"DisplayName", CVOKInfoBlock::kItemSaved);
  }
  mDWORDID m_key;
  // Starts as on, so that switching all blocks off later is a visible change.
  mBOOL m_enabled{TRUE};
  CVOKString m_display;
};
IMPLEMENT_DYNCREATE(CKeyedBlock, CVOKInfoBlock)

TEST(BlockArraysTest, ListsAndSubBlocksFillAddAndEnable) {
  CVOKInfoBlocksAssociated list;
  // The first class is that of the blocks the list stands for, the second that of the entries it
  // creates for them.
  list.SetClasses(RUNTIME_CLASS(CKeyedBlock), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  CVOKInfoBlock parent;
  parent.SetSubBlockClass(RUNTIME_CLASS(CKeyedBlock), 1);
  auto* one = static_cast<CKeyedBlock*>(parent.CreateSubBlock(nullptr, 1, u"one", -1));
  auto* two = static_cast<CKeyedBlock*>(parent.CreateSubBlock(nullptr, 1, u"two", -1));
  // The keys are set before the list is filled and differ from each other, so that each entry can
  // be traced to one block.
  one->m_key.SetValue(1);
  two->m_key.SetValue(2);
  two->m_display = CString(u"Two");

  CVOKArrayPtr blocks;
  blocks.AddPtr(static_cast<CVOKObject*>(one));  // emptied first
  // The array already holds one block, so appending the two sub-blocks would give 3 elements; a
  // count of 2 proves that the old content went first.
  VOKSetFromAssociatedOrSubBlocks(blocks, &parent, TRUE);
  ASSERT_EQ(blocks.GetCount(), 2);

  // Into a list: one entry per block; the new entries are reported.
  CVOKArrayPtr added;
  ASSERT_TRUE(VOKAddAllTo(blocks, &list, &added));
  ASSERT_EQ(list.GetCount(), 2);
  // The reported entries are the very objects in the list, not copies, so a caller can go on
  // working with them.
  EXPECT_EQ(added.GetAt(1), static_cast<CVOKObject*>(list.GetAt(1)));
  EXPECT_EQ(VOKFindBlockOfRecord(blocks, list.GetAt(1)), two);
  EXPECT_EQ(VOKFindBlockOfRecord(blocks, nullptr), nullptr);

  // From a list: its entries; into another block: copies as declared sub-blocks.
  CVOKArrayPtr entries;
  VOKSetFromAssociatedOrSubBlocks(entries, &list, FALSE);
  ASSERT_EQ(entries.GetCount(), 2);
  EXPECT_EQ(entries.GetAt(0), static_cast<CVOKObject*>(list.GetAt(0)));
  CVOKInfoBlock copies;
  copies.SetSubBlockClass(RUNTIME_CLASS(CKeyedBlock), 1);
  // The third argument may be null when the caller does not need to know what was added.
  ASSERT_TRUE(VOKAddAllTo(blocks, &copies, nullptr));
  ASSERT_EQ(copies.GetSubBlockCountDirect(), 2);
  // The target gets a block of its own: the address differs from the source's while the display
  // name is the same.
  EXPECT_NE(copies.GetSubBlockAt(1), two);
  EXPECT_EQ(static_cast<CKeyedBlock*>(copies.GetSubBlockAt(1))->m_display.GetCString(), CString(u"Two"));
  EXPECT_FALSE(copies.GetSubBlockFlag(copies.GetSubBlockAt(1)));
  EXPECT_FALSE(VOKAddAllTo(blocks, nullptr, nullptr));
  // An array of pointers takes any object, so VOKAddAllTo has to find out for itself that a number
  // is no block.
  mINT stranger(3);
  CVOKArrayPtr odd;
  odd.AddPtr(static_cast<CVOKObject*>(&stranger));
  EXPECT_FALSE(VOKAddAllTo(odd, &list, nullptr));

  // Enabling through the blocks the elements stand for.
  EXPECT_TRUE(VOKSetEnabledAll(blocks, FALSE));
  EXPECT_FALSE(one->IsEnabled());
  EXPECT_FALSE(two->IsEnabled());
  // With no elements nothing can fail, so an empty array answers TRUE.
  EXPECT_TRUE(VOKSetEnabledAll(CVOKArrayPtr(), TRUE));
  // The array now holds a number and a null, neither of which has a flag to set.
  odd.AddPtr(nullptr);
  EXPECT_FALSE(VOKSetEnabledAll(odd, TRUE));

  // Only an exception answers VOKGetExceptionAt.
  CVOKInfoBlock holder;
  // The class is given explicitly because this holder declares none. Position 0 becomes an
  // exception, position 1 an ordinary block, and position 2 does not exist.
  holder.CreateSubBlock(RUNTIME_CLASS(CVOKException), 0, u"e", -1);
  holder.CreateSubBlock(RUNTIME_CLASS(CKeyedBlock), 0, u"k", -1);
  EXPECT_NE(VOKGetExceptionAt(holder, 0), nullptr);
  EXPECT_EQ(VOKGetExceptionAt(holder, 1), nullptr);
  EXPECT_EQ(VOKGetExceptionAt(holder, 2), nullptr);
}

}  // namespace

namespace {

TEST(BlockArraysTest, EntriesAreFoundByTheUniqueKeyOfTheirBlock) {
  CVOKInfoBlock first;
  CVOKInfoBlock second;
  CVOKInfoBlock unkeyed;
  CVOKString firstKey(u"one");
  CVOKString secondKey(u"two");
  first.SetUniqueKeyDataItem(&firstKey, 1);
  second.SetUniqueKeyDataItem(&secondKey, 1);
  CVOKArrayBlockEntries entries;
  EXPECT_FALSE(entries.AddBlock(nullptr));
  // The block without a key goes in first, so the search has to pass over it to reach the others.
  ASSERT_TRUE(entries.AddBlock(&unkeyed));
  ASSERT_TRUE(entries.AddBlock(&first));
  ASSERT_TRUE(entries.AddBlock(&second));
  ASSERT_EQ(entries.GetCount(), 3);
  EXPECT_EQ(entries.GetBlockAt(1), &first);
  EXPECT_EQ(entries.GetBlockAt(3), nullptr);
  // A separate object with the same text as secondKey: the match goes by value, not by address.
  const CVOKString two(u"two");
  const CVOKString three(u"three");
  EXPECT_EQ(entries.FindByUniqueKey(&two), &second);
  EXPECT_EQ(entries.FindByUniqueKey(&three), nullptr);
  EXPECT_EQ(entries.FindByUniqueKey(nullptr), nullptr);
  CVOKArrayBlockEntries empty;
  EXPECT_EQ(empty.FindByUniqueKey(&two), nullptr);
}

TEST(BlockMapsTest, BlockSetAndBlocksByNumber) {
  CVOKInfoBlock x;
  CVOKInfoBlock y;
  CVOKArrayPtr array;
  array.AddPtr(static_cast<CVOKObject*>(&x));
  array.AddPtr(nullptr);
  array.AddPtr(static_cast<CVOKObject*>(&y));
  CVOKInfoBlockSet set;
  // Put in beforehand to show that filling from an array starts afresh: had this entry stayed, y
  // would be at position 0 instead of x.
  set.SetAt(&y, &y);
  // The answer counts the array's elements, x, null and y, which makes 3. The set itself holds
  // only 2, as the null gets no entry.
  EXPECT_EQ(set.SetFromPointerArray(array), 3);
  ASSERT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.GetKeyAt(0), &x);
  EXPECT_EQ(set.GetValueAt(0), &x);
  EXPECT_EQ(set.GetKeyAt(1), &y);

  CVOKMapDWORDToPtrInfoBlock byNumber;
  byNumber.SetAt(7, &x);
  // The same number again replaces the value, so one entry remains and leads to y.
  byNumber.SetAt(7, &y);
  ASSERT_EQ(byNumber.GetCount(), 1);
  EXPECT_EQ(byNumber.GetValueAt(0), &y);
}

}  // namespace

namespace {

class CSwitchedBlock : public CVOKInfoBlock {
 public:
  CSwitchedBlock(const char16_t* name, BOOL enabled) : m_enabled(enabled) {
    SetName(name);
    SetEnabledDataItem(&m_enabled, kItemSaved);
  }
  mBOOL m_enabled;
};

// One rule for the on/off state: a block is on only when its "Enabled"
// flag says so; a block without the flag, or with an "Enabled" item that is
// no flag, counts as off, and dropping the inactive blocks of an array drops
// it. Elements that are no blocks go.
TEST(BlockArraysTest, OnlyABlockSwitchedOnStaysAmongTheActiveBlocks) {
  CSwitchedBlock on(u"on", TRUE);
  CSwitchedBlock off(u"off", FALSE);
  CVOKInfoBlock plain;
  plain.SetName(u"plain");
  CVOKInfoBlock textSwitch;
  textSwitch.SetName(u"text");
  CVOKString notAFlag(u"0");
  // The item has the right name but holds a text, so the name alone does not make a block
  // switchable.
  textSwitch.AddDataItem(&notAFlag, u"Enabled", CVOKInfoBlock::kItemSaved);
  mINT stranger(1);

  EXPECT_TRUE(on.IsEnabled());
  EXPECT_FALSE(off.IsEnabled());
  EXPECT_FALSE(plain.IsEnabled());
  EXPECT_FALSE(textSwitch.IsEnabled());
  // The check before a run follows the same rule: the block that is on passes, the one without a
  // flag does not.
  EXPECT_TRUE(on.ConditionsCheckBeforeRun());
  EXPECT_FALSE(plain.ConditionsCheckBeforeRun());

  CVOKArrayPtr blocks;
  // The element type is spelled out because pointers to blocks and to a number have no common type
  // that a plain braced list could deduce.
  for (CVOKObject* object : std::vector<CVOKObject*>{&off, &on, &stranger, &plain, &textSwitch}) {
    blocks.AddPtr(static_cast<CObject*>(object));
  }
  CVOKInfoBlock::RemoveInactive(blocks);
  // Order casts without checking, so this comparison also relies on the number having been
  // dropped.
  EXPECT_EQ(Order(blocks), (std::vector<CString>{u"on"}));
}

}  // namespace
