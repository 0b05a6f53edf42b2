// The display list over an associated-objects list: one row per record in
// list order, a record without display text skipped, and the listing ended
// by a stop request after the row in hand.
#include <gtest/gtest.h>

#include <vector>

#include "core/values.h"
#include "infoblock/associated/associated.h"
#include "list_fixture.h"
#include "platform/ui/controls/listview.h"

namespace dialog_tests {
namespace {

constexpr int kList = 1001;

// A record of a test block, known by the block's key.
class CListTestRecord : public CVOKInfoBlockAssociatedKey {
  DECLARE_DYNCREATE(CListTestRecord)
};
IMPLEMENT_DYNCREATE(CListTestRecord, CVOKInfoBlockAssociated)

class ListAssociatedTest : public ListControlTest {
 protected:
  void SetUp() override {
    ListControlTest::SetUp();
    AddListItem(kList, 0, FALSE);
    m_list = m_host->Add<CVOKDlgCtrlList>(kListViewClassName, kList, LVS_REPORT | LVS_NOCOLUMNHEADER);
    ASSERT_TRUE(m_host->Open());
    m_records.SetClasses(RUNTIME_CLASS(CListTestBlock), RUNTIME_CLASS(CListTestRecord));
  }

  // The records of the blocks, in order.
  void Record(std::initializer_list<CListTestBlock*> blocks) {
    for (CListTestBlock* block : blocks) ASSERT_NE(m_records.AddAssociated(block), nullptr);
  }

  // The records the rows show, in row order.
  std::vector<CVOKObject*> Rows() {
    std::vector<CVOKObject*> rows;
    for (INT row = 0; row < m_list->GetRowCount(); ++row) rows.push_back(m_list->GetRowObject(row));
    return rows;
  }
  std::vector<CVOKObject*> Records(CVOKInfoBlocksAssociated& list, std::initializer_list<INT> indexes) {
    std::vector<CVOKObject*> records;
    for (const INT index : indexes) records.push_back(list.GetAt(index));
    return records;
  }

  CVOKDlgCtrlList* m_list = nullptr;
  CVOKInfoBlocksAssociated m_records;
};

TEST_F(ListAssociatedTest, EveryRecordGetsARowInListOrderAndARecordWithoutTextNone) {
  CListTestBlock* beta = m_folder.Add(u"b", u"Beta");
  CListTestBlock* alpha = m_folder.Add(u"a", u"Alpha");
  CListTestBlock* gamma = m_folder.Add(u"c", u"Gamma");
  Record({beta, alpha, gamma});
  CZAVOKWindowDisplayList& display = m_list->GetDisplayAction();
  EXPECT_TRUE(display.Run(&m_records, FALSE));
  EXPECT_EQ(Rows(), Records(m_records, {0, 1, 2}));

  // A record without display text gets no row; the ones after it do.
  CVOKInfoBlocksAssociated withNameless;
  withNameless.SetClasses(RUNTIME_CLASS(CListTestBlock), RUNTIME_CLASS(CListTestRecord));
  CListTestBlock nameless;
  nameless.m_key = CString(u"n");
  for (CListTestBlock* block : {alpha, &nameless, gamma}) ASSERT_NE(withNameless.AddAssociated(block), nullptr);
  EXPECT_TRUE(display.Run(&withNameless, FALSE));
  EXPECT_EQ(Rows(), Records(withNameless, {0, 2}));

  // An empty list answers at once and leaves no row.
  CVOKInfoBlocksAssociated empty;
  EXPECT_TRUE(display.Run(&empty, FALSE));
  EXPECT_EQ(m_list->GetRowCount(), 0);
}

TEST_F(ListAssociatedTest, AStopRequestEndsTheListingAfterTheRowInHand) {
  Record({m_folder.Add(u"a", u"Alpha"), m_folder.Add(u"b", u"Beta"), m_folder.Add(u"c", u"Gamma")});
  m_list->DeleteAllRows();
  m_list->GetDisplayAction().RequestStop();
  EXPECT_FALSE(m_list->GetDisplayAction().ListAssociated(&m_records));
  EXPECT_EQ(Rows(), Records(m_records, {0})) << "the record in hand keeps its row";
}

TEST_F(ListAssociatedTest, WithoutAListOrAControlNothingIsListed) {
  Record({m_folder.Add(u"a", u"Alpha")});
  CZAVOKWindowDisplayList unbound;
  EXPECT_FALSE(unbound.ListAssociated(&m_records));
  EXPECT_EQ(unbound.GetErrorCount(), 0) << "nothing is recorded";
  EXPECT_FALSE(m_list->GetDisplayAction().ListAssociated(nullptr));
}

}  // namespace
}  // namespace dialog_tests
