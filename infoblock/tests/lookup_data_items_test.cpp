// Lookup data items and their lists: equality with and without values,
// removal of every duplicate, display texts and the way back to a block by
// its unique key.
#include <gtest/gtest.h>

#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_data.h"

namespace {

// A block whose unique key is a number.
class KeyedBlock : public CVOKInfoBlock {
 public:
  // The initialiser list sets m_key before its address is handed over as the unique key item, so
  // the block is never registered with an unset key.
  explicit KeyedBlock(DWORD key) : m_key(key) { SetUniqueKeyDataItem(&m_key, kItemNotSaved); }

 private:
  mDWORD m_key;
};

TEST(LookupDataItemsTest, ItemsWithoutValuesAreEqualAndAnItemWithAValueNeverEqualsOneWithout) {
  const mDWORD one(1);
  const mDWORD two(2);
  CVOKLookupDataItem empty;
  CVOKLookupDataItem alsoEmpty;
  CVOKLookupDataItem first(&one);
  CVOKLookupDataItem again(&one);
  CVOKLookupDataItem other(&two);
  EXPECT_TRUE(empty.IsEqualTo(alsoEmpty));
  EXPECT_FALSE(empty.IsEqualTo(first));
  EXPECT_FALSE(first.IsEqualTo(empty));
  EXPECT_TRUE(first.IsEqualTo(again));
  EXPECT_FALSE(first.IsEqualTo(other));
}

TEST(LookupDataItemsTest, RemovingAValueRemovesEveryDuplicateAndFindSeesOnlyItems) {
  const mDWORD one(1);
  const mDWORD two(2);
  CVOKLookupDataItems items;
  // The list becomes 1, 2, 1, 1: duplicates sit on both sides of the other value and two are
  // adjacent, so a removal that stops at the first hit, or skips the neighbour that moves up,
  // leaves more than one item.
  for (const mDWORD* value : {&one, &two, &one, &one}) items.Append(value, nullptr);
  const CVOKLookupDataItem probe(&one);
  EXPECT_TRUE(items.Find(&probe));
  // The bare value equals what three items hold, yet it is not found: the argument has to be a
  // lookup item itself.
  EXPECT_FALSE(items.Find(&one));
  EXPECT_TRUE(items.Remove(&probe));
  ASSERT_EQ(items.GetCount(), 1);
  EXPECT_TRUE(items.GetItem(0)->IsEqualTo(CVOKLookupDataItem(&two)));
  EXPECT_FALSE(items.Find(&probe));
  EXPECT_FALSE(items.Remove(&one));
}

TEST(LookupDataItemsTest, ListsCompareItemByItemAndCopyOnlyFromLists) {
  const mDWORD one(1);
  const mDWORD two(2);
  CVOKLookupDataItems a;
  CVOKLookupDataItems b;
  a.Append(&one, nullptr);
  a.Append(&two, nullptr);
  b.Append(&two, nullptr);
  b.Append(&one, nullptr);
  // 1, 2 against 2, 1: the same values in another order already differ at index 0.
  EXPECT_FALSE(a.IsEqual(b));
  CVOKLookupDataItems copy;
  ASSERT_TRUE(copy.SetFrom(&a));
  EXPECT_TRUE(copy.IsEqual(a));
  // This leaves b with just 1, which matches the start of a, so the lists now differ only in
  // length.
  b.RemoveAt(0);
  EXPECT_FALSE(a.IsEqual(b));
}

TEST(LookupDataItemsTest, DisplayTextsSkipItemsWithoutAValue) {
  const CVOKString one(CString(u"1"));
  const CVOKString three(CString(u"3"));
  CVOKLookupDataItems items;
  items.Append(&one, nullptr);
  items.Append(nullptr, nullptr);
  items.Append(&three, nullptr);
  CVOKArrayString texts;
  ASSERT_TRUE(items.GetDisplayTextArray(&texts, CString()));
  ASSERT_EQ(texts.GetCount(), 2);
  EXPECT_EQ(texts.GetAt(0).GetCString(), CString(u"1"));
  EXPECT_EQ(texts.GetAt(1).GetCString(), CString(u"3"));
}

// The items share one value, so the key alone decides. For 7 the search passes index 0, which has
// no block, and index 1 with key 9, then stops at index 2 before the second 7. The result is
// compared by address, which tells seven from sevenAgain.
TEST(LookupDataItemsTest, AChosenKeyLeadsBackToTheFirstItemsBlockWithIt) {
  KeyedBlock seven(7);
  KeyedBlock nine(9);
  KeyedBlock sevenAgain(7);
  const mDWORD value(0);
  CVOKLookupDataItems items;
  items.Append(&value, nullptr);
  items.Append(&value, &nine);
  items.Append(&value, &seven);
  items.Append(&value, &sevenAgain);
  const mDWORD key(7);
  const mDWORD missing(8);
  EXPECT_EQ(items.FindBlockByUniqueKey(&key), &seven);
  EXPECT_EQ(items.FindBlockByUniqueKey(&missing), nullptr);
}

}  // namespace
