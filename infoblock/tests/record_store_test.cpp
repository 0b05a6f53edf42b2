// Records with named values stored into info blocks: data items by value
// name, nested records in sub-blocks, lists as data items, and a new block
// made for a record.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "core/containers/array_object_values.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"

namespace {

// "Name", "Size".
class CStoreLeaf : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CStoreLeaf)

 public:
  // Each name added here must be one that GetValue answers, spelled the same way.
  void GetValueNames(CVOKArrayString& names) const override {
    names.Add(u"Name");
    names.Add(u"Size");
  }
  CVOKObject* GetValue(const CString& name) const override {
    // GetValue is const but hands out a pointer through which the member can be changed, hence the
    // cast. The record keeps ownership of what it returns.
    auto* self = const_cast<CStoreLeaf*>(this);
    static constexpr LPCWSTR kNames[] = {u"Name", u"Size"};
    // The two arrays are tied by position: "Size" is found at 1 and so yields m_size. Reordering
    // one alone would return the wrong member.
    CVOKObject* const values[] = {&self->m_name, &self->m_size};
    const int at = VOKFindValueName(name, kNames, 2);
    // A negative index means an unknown name and gives null.
    return at >= 0 ? values[at] : nullptr;
  }

  CVOKString m_name;
  mSIZE m_size;
};
IMPLEMENT_DYNCREATE(CStoreLeaf, CVOKObjectWithValues)

// "Title", "Leaf" (a nested record), "Days" (a list of records).
class CStoreRow : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CStoreRow)

 public:
  void GetValueNames(CVOKArrayString& names) const override {
    for (LPCWSTR name : kNames) names.Add(name);
  }
  CVOKObject* GetValue(const CString& name) const override {
    auto* self = const_cast<CStoreRow*>(this);
    // Must keep the order and length of kNames, since the index found there is used here
    // unchecked.
    CVOKObject* const values[] = {&self->m_title, &self->m_leaf, &self->m_days};
    const int at = VOKFindValueName(name, kNames, static_cast<int>(std::size(kNames)));
    return at >= 0 ? values[at] : nullptr;
  }

  // Both the listing and the lookup read this array, so a new value needs an entry here and one in
  // GetValue.
  static constexpr LPCWSTR kNames[] = {u"Title", u"Leaf", u"Days"};
  CVOKString m_title;
  CStoreLeaf m_leaf;
  CZIBVOKUsageDataDays m_days;
};
IMPLEMENT_DYNCREATE(CStoreRow, CVOKObjectWithValues)

class RecordStoreTest : public ::testing::Test {
 protected:
  // Runs before each test, so the initialisation is repeated within one test program.
  void SetUp() override { InitInfoBlockLibrary(); }
};

TEST_F(RecordStoreTest, ValuesBecomeDataItemsAndAreAssignedAgain) {
  CVOKInfoBlock block;
  // A new block may already have data items, so later counts are taken relative to this one.
  const INT standard = block.GetDataItemCount();
  CStoreLeaf leaf;
  leaf.m_name = u"a";
  leaf.m_size.SetValue(12);
  ASSERT_TRUE(leaf.StoreInInfoBlock(&block));
  EXPECT_EQ(block.GetDataItemCount(), standard + 2);
  ASSERT_NE(block.GetDataItem(u"Size"), nullptr);
  // The item made for a value has the value's class, not a text form of it.
  EXPECT_TRUE(block.GetDataItem(u"Size")->IsKindOf(RUNTIME_CLASS(mSIZE)));

  // A second store under the same names must change the existing items, so the count stays at
  // standard + 2.
  leaf.m_name = u"b";
  ASSERT_TRUE(leaf.StoreInInfoBlock(&block));
  EXPECT_EQ(block.GetDataItemCount(), standard + 2);
  EXPECT_EQ(static_cast<CVOKString*>(block.GetDataItem(u"Name"))->GetCString(), CString(u"b"));
  // The block holds its own copy; the record's member is not placed in it.
  EXPECT_NE(block.GetDataItem(u"Name"), &leaf.m_name);
}

TEST_F(RecordStoreTest, NestedRecordsGoIntoSubBlocksAndListsIntoDataItems) {
  CVOKInfoBlock block;
  CStoreRow row;
  row.m_title = u"t";
  row.m_leaf.m_name = u"inner";
  // One day is added so that the count of 1 below shows the list's contents were carried over, not
  // just an empty list made.
  static_cast<CZIBVOKUsageDataDay*>(row.m_days.AddNew())->m_date.SetDateTime(2024, 1, 2, 0, 0, 0);
  ASSERT_TRUE(row.StoreInInfoBlock(&block));
  // Only "Leaf" becomes a sub-block; "Title" and "Days" do not add to this count.
  ASSERT_EQ(block.GetSubBlockCountDirect(), 1);
  CVOKInfoBlock* sub = block.GetSubBlockAt(0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetName().GetCString(), CString(u"Leaf"));
  EXPECT_EQ(static_cast<CVOKString*>(sub->GetDataItem(u"Name"))->GetCString(), CString(u"inner"));
  auto* days = DYNAMIC_DOWNCAST(CZIBVOKUsageDataDays, block.GetDataItem(u"Days"));
  ASSERT_NE(days, nullptr);
  // As with single values, the list in the block is separate from the record's.
  EXPECT_NE(days, &row.m_days);
  EXPECT_EQ(days->GetCount(), 1);

  // Again: the sub-block of that name is found, not made a second time.
  row.m_leaf.m_name = u"changed";
  ASSERT_TRUE(row.StoreInInfoBlock(&block));
  EXPECT_EQ(block.GetSubBlockCountDirect(), 1);
  // Read through the pointer taken before the second store, which shows that the same sub-block
  // was updated rather than replaced.
  EXPECT_EQ(static_cast<CVOKString*>(sub->GetDataItem(u"Name"))->GetCString(), CString(u"changed"));
}

TEST_F(RecordStoreTest, RefusesWhatIsNoInfoBlock) {
  CStoreLeaf leaf;
  EXPECT_FALSE(leaf.StoreInInfoBlock(nullptr));
  // A valid object of another class is refused just as null is.
  CVOKString notABlock;
  EXPECT_FALSE(leaf.StoreInInfoBlock(&notABlock));
}

TEST_F(RecordStoreTest, CreateInfoBlockMakesAPlainBlockOfTheValues) {
  CStoreLeaf leaf;
  leaf.m_name = u"made";
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(leaf.CreateInfoBlock(&holder));
  // The holder receives the new block as a plain object, so its class is checked by the cast,
  // which gives null on a mismatch.
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, holder.GetPtr());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<CVOKString*>(block->GetDataItem(u"Name"))->GetCString(), CString(u"made"));
  // A holder that holds something already is refused.
  EXPECT_FALSE(leaf.CreateInfoBlock(&holder));
  EXPECT_FALSE(leaf.CreateInfoBlock(nullptr));
}

}  // namespace
