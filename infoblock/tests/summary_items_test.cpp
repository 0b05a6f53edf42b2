// The columns a block adds to a list of its kind: a column of the set's
// declared class with its heading, type and lookup set by name.
#include <gtest/gtest.h>

#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/summary_items.h"
#include "infoblock/lookup/lookup_value.h"

namespace {

// A column as the window layer keeps one.
class CTestSummaryColumn : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestSummaryColumn)

 public:
  CTestSummaryColumn() : CVOKInfoBlock(13000119) {
    AddDataItem(&m_type, u"Type", kItemNotSaved);
    AddDataItem(&m_lookup, u"Lookup", kItemNotSaved);
    AddDataItem(&m_heading, u"HeadingID", kItemSaved);
  }
  mDWORD m_type;
  CVOKLookup m_lookup;
  mDWORD m_heading;
};

// A column without a lookup: none can be added to a set of these.
class CTestHeadingOnly : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestHeadingOnly)

 public:
  CTestHeadingOnly() : CVOKInfoBlock(13000120) {
    AddDataItem(&m_type, u"Type", kItemNotSaved);
    AddDataItem(&m_heading, u"HeadingID", kItemSaved);
  }
  mDWORD m_type;
  mDWORD m_heading;
};

IMPLEMENT_DYNCREATE(CTestSummaryColumn, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestHeadingOnly, CVOKInfoBlock)

TEST(SummaryItemsTest, ColumnsAreAddedInOrderWithTheirValues) {
  CVOKInfoBlock columns(13000093);
  columns.SetSubBlockClass(RUNTIME_CLASS(CTestSummaryColumn), 1);
  EXPECT_FALSE(VOKHasSummaryColumns(&columns));
  ASSERT_TRUE(VOKAddSummaryColumn(&columns, 25000075, 1, CString(u"DisplayName")));
  ASSERT_TRUE(VOKAddSummaryColumn(&columns, 25000078, 3, CString(u"AssociatedObjects.SubBlocksTotal")));
  EXPECT_TRUE(VOKHasSummaryColumns(&columns));
  ASSERT_EQ(columns.GetSubBlockCountDirect(), 2);
  auto* first = DYNAMIC_DOWNCAST(CTestSummaryColumn, columns.GetSubBlockAt(0));
  auto* second = DYNAMIC_DOWNCAST(CTestSummaryColumn, columns.GetSubBlockAt(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->m_heading.GetValue(), 25000075u);
  EXPECT_EQ(first->m_type.GetValue(), 1u);
  EXPECT_TRUE(first->m_lookup.IsEqualTo(CVOKLookup(CString(u"DisplayName"))));
  EXPECT_EQ(second->m_heading.GetValue(), 25000078u);
  EXPECT_EQ(second->m_type.GetValue(), 3u);
  EXPECT_TRUE(second->m_lookup.IsEqualTo(CVOKLookup(CString(u"AssociatedObjects.SubBlocksTotal"))));
}

TEST(SummaryItemsTest, ASetThatCannotTakeAColumnIsLeftAsItWas) {
  EXPECT_FALSE(VOKAddSummaryColumn(nullptr, 1, 1, CString(u"DisplayName")));
  CVOKInfoBlock undeclared(13000093);
  EXPECT_FALSE(VOKAddSummaryColumn(&undeclared, 1, 1, CString(u"DisplayName")));
  EXPECT_EQ(undeclared.GetSubBlockCountDirect(), 0);
  CVOKInfoBlock headingsOnly(13000093);
  headingsOnly.SetSubBlockClass(RUNTIME_CLASS(CTestHeadingOnly), 1);
  EXPECT_FALSE(VOKAddSummaryColumn(&headingsOnly, 1, 1, CString(u"DisplayName")));
  EXPECT_EQ(headingsOnly.GetSubBlockCountDirect(), 0);
  // A plain block adds nothing.
  CVOKInfoBlock block(13000170);
  CVOKInfoBlock columns(13000093);
  columns.SetSubBlockClass(RUNTIME_CLASS(CTestSummaryColumn), 1);
  block.UpdateSummaryItems(&columns);
  EXPECT_EQ(columns.GetSubBlockCountDirect(), 0);
}

}  // namespace
