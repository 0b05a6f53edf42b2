// The table walk: batches of 100 rows into one reused row object, the row
// search and the value collection over it, a stop in the middle of a walk,
// and a failing row query; every row set freed and every table released.
#include "mapi/tables/mapi_table_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/runtime/mapi_library.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_table.h"
#include "platform/win32/threads.h"
#include "testsupport/fake_application.h"

namespace {

// Builds in-memory tables and walks them with a recording walk, the row search and the value
// collector. MakeTable numbers the rows in the Index column, so a test can tell which rows arrived
// and in which order. Rows reach CRecordingWalk::RunItem one at a time, and GetQueryCount shows
// how many batches were asked for. The fixture binds the library's free functions and registers a
// thread for stop requests, and TearDown compares the live buffers and objects with the numbers
// taken in SetUp.
constexpr ULONG kTagNumber = PROP_TAG(PT_LONG, 0x6601);
constexpr ULONG kTagIndex = PROP_TAG(PT_LONG, 0x6602);

bool HasCode(const CVOKErrors& errors, DWORD code) {
  for (INT i = 0; i < errors.GetErrorCount(); ++i) {
    if (errors.GetError(i)->GetCode() == code) return true;
  }
  return false;
}

// A walk that records the "Index" of every row it is handed, and asks its
// thread to stop at one row.
class CRecordingWalk : public CZPVOKMapiTableRows {
 public:
  BOOL RunProcess(CVOKObject* object) override {
    // One row object on the stack serves the whole walk, so RunItem must copy what it wants to
    // keep, as it does with the index.
    CZIBVOKMapiObject row;
    return WalkRows(DYNAMIC_DOWNCAST(CZIBVOKMapiTable, object), &row, &m_progress);
  }
  BOOL RunItem(CVOKInfoBlock* item) override {
    auto* row = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, item);
    CZIBVOKMapiPropAssociated* entry = row->GetPropCache().FindByTag(kTagIndex, FALSE);
    const auto* index = entry != nullptr ? DYNAMIC_DOWNCAST(mLONG, entry->m_value.GetPtr()) : nullptr;
    // A row without an Index, or with one that is not an mLONG, is recorded as -1, which no real
    // row has.
    seen.push_back(index != nullptr ? index->GetValue() : -1);
    // The request only sets a flag on the thread. RunItem still reports success, and it is the
    // walk that notices the flag and ends.
    if (static_cast<LONG>(seen.size()) == stopAt) GetCurrentThreadInfo()->SetStop(TRUE);
    return TRUE;
  }
  std::vector<LONG> seen;
  // No size equals -1, so a walk never asks for a stop unless a test sets this.
  LONG stopAt = -1;
  CVOKInfoBlock m_progress;
};

class MapiTableWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiLibrary();
    // Row sets and error records go back through the library's entry
    // points, as the loaded library binds them.
    m_savedFreeProws = MapiEntryPoints().freeProws;
    MapiEntryPoints().freeProws = &FreeProws;
    m_savedFreeBuffer = MapiEntryPoints().freeBuffer;
    MapiEntryPoints().freeBuffer = &MAPIFreeBuffer;
    // Baselines for TearDown: comparing with these instead of zero keeps anything alive before the
    // test out of the result.
    m_buffers = platform::MapiLiveBuffers();
    m_objects = platform::MapiLiveObjects();
    // A thread that already has its info keeps it; m_registered makes TearDown remove only a
    // registration made here.
    if (GetCurrentThreadInfo() == nullptr) {
      ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &m_thread));
      m_registered = true;
    }
  }
  void TearDown() override {
    // The table has to be let go before the live objects are counted below, or it would show up as
    // a leak.
    m_table.GetTableInterface().Clear();
    if (m_registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
    platform::ClearMapiFaults();
    MapiEntryPoints().freeProws = m_savedFreeProws;
    MapiEntryPoints().freeBuffer = m_savedFreeBuffer;
    EXPECT_EQ(platform::MapiLiveBuffers(), m_buffers) << "every row set is freed";
    EXPECT_EQ(platform::MapiLiveObjects(), m_objects) << "every table is released";
  }

  // A table of `count` rows: "Index" is the row's number, "Number" the
  // value of the list (rows past it, or with a negative value, lack it).
  void MakeTable(ULONG count, const std::vector<LONG>& numbers) {
    auto rows = std::make_shared<platform::MapiRowList>();
    for (ULONG i = 0; i < count; ++i) {
      std::vector<SPropValue> row(1);
      row[0].ulPropTag = kTagIndex;
      row[0].Value.l = static_cast<LONG>(i);
      // A negative number in the list leaves the Number column out of that row: {5, -1} gives row
      // 0 the value 5 and row 1 only its Index.
      if (i < numbers.size() && numbers[i] >= 0) {
        SPropValue number{};
        number.ulPropTag = kTagNumber;
        number.Value.l = numbers[i];
        row.push_back(number);
      }
      ASSERT_EQ(rows->AddRow(static_cast<ULONG>(row.size()), row.data()), S_OK);
    }
    // The macro declares a tag array with room for exactly two tags, which is why it must be cast
    // to the general pointer type for the call.
    SizedSPropTagArray(2, columns) = {2, {kTagIndex, kTagNumber}};
    IMAPITable* table = nullptr;
    ASSERT_EQ(platform::CreateMapiTable(rows, reinterpret_cast<LPSPropTagArray>(&columns), &table), S_OK);
    m_table.GetTableInterface().Attach(table);
    ASSERT_TRUE(m_table.IsOpen());
  }

  // The walk asks its thread for stop requests: the application knows it.
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CZIBVOKMapiTable m_table;
  CZIBVOKThreadInfo m_thread;
  bool m_registered = false;
  VOKFreeProwsFn m_savedFreeProws = nullptr;
  VOKMapiFreeBufferFn m_savedFreeBuffer = nullptr;
  ULONG m_buffers = 0;
  ULONG m_objects = 0;
};

TEST_F(MapiTableWalkTest, RowsComeAHundredAtATimeInTableOrder) {
  // 250 is no multiple of 100, so the third batch is short. The walk does not take a short batch
  // as the end; it asks once more and stops on the empty one.
  MakeTable(250, {});
  CRecordingWalk walk;
  ASSERT_TRUE(walk.Execute(&m_table));
  EXPECT_EQ(walk.GetQueryCount(), 4u) << "100, 100, 50, then the empty batch";
  ASSERT_EQ(walk.seen.size(), 250u);
  for (LONG i = 0; i < 250; ++i) ASSERT_EQ(walk.seen[static_cast<size_t>(i)], i);
}

TEST_F(MapiTableWalkTest, AnEmptyTableIsOneQuery) {
  MakeTable(0, {});
  CRecordingWalk walk;
  ASSERT_TRUE(walk.Execute(&m_table));
  EXPECT_EQ(walk.GetQueryCount(), 1u);
  EXPECT_TRUE(walk.seen.empty());

  CZAVOKMapiTableRowFind find{CZIBVOKMapiProp(kTagNumber)};
  EXPECT_FALSE(find.RunProcess(&m_table));
  // The search returns FALSE both for no match and for a failure; the error list tells the two
  // apart. Collecting values from no rows, by contrast, succeeds.
  EXPECT_EQ(find.GetErrorCount(), 0) << "nothing found is no error";
  CZAVOKMapiTableGetAllValuesOfProp values{CZIBVOKMapiProp(kTagNumber)};
  EXPECT_TRUE(values.RunProcess(&m_table));
  EXPECT_EQ(values.GetValues().GetCount(), 0);
}

TEST_F(MapiTableWalkTest, ValuesAreCollectedInRowOrderWithDuplicatesAndMissingOnesPassedOver) {
  // Rows 1 and 4 have no Number and are skipped, and the repeated 5 is kept, which leaves 5, 7, 5.
  MakeTable(5, {5, -1, 7, 5, -1});
  CZAVOKMapiTableGetAllValuesOfProp values{CZIBVOKMapiProp(kTagNumber)};
  ASSERT_TRUE(values.RunProcess(&m_table));
  ASSERT_EQ(values.GetValues().GetCount(), 3);
  std::vector<LONG> got;
  for (INT i = 0; i < 3; ++i)
    got.push_back(static_cast<const mLONG*>(values.GetValues().GetElementValue(i))->GetValue());
  EXPECT_EQ(got, (std::vector<LONG>{5, 7, 5}));
}

TEST_F(MapiTableWalkTest, TheFirstMatchingRowWinsAndEndsTheWalk) {
  std::vector<LONG> numbers(250, 1);
  // Rows 29 and 30 lie in the first batch and row 150 in the second. A search that went on after
  // its first match would return another index or need a second query.
  numbers[29] = 42;
  numbers[30] = 42;
  numbers[150] = 42;
  MakeTable(250, numbers);
  CZIBVOKMapiProp wanted(kTagNumber);
  wanted.GetValueHolder().HoldObject(new mLONG(42), TRUE);
  CZAVOKMapiTableRowFind find(wanted);
  ASSERT_TRUE(find.RunProcess(&m_table));
  EXPECT_EQ(find.GetQueryCount(), 1u) << "no further batch is read";
  CZIBVOKMapiProp* index = find.GetResultRowFound().FindByTag(kTagIndex, FALSE);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(mLONG, index->GetValueHolder().GetPtr())->GetValue(), 29);

  // A row whose value is missing (an error column) does not match.
  CZIBVOKMapiProp absent(kTagNumber);
  absent.GetValueHolder().HoldObject(new mLONG(0), TRUE);
  CZAVOKMapiTableRowFind none(absent);
  EXPECT_FALSE(none.RunProcess(&m_table));
}

TEST_F(MapiTableWalkTest, ARowSearchWithoutATagFailsOnEveryRow) {
  MakeTable(3, {1, 2, 3});
  CZAVOKMapiTableRowFind find;
  EXPECT_FALSE(find.RunProcess(&m_table));
  // FALSE alone could mean that nothing matched, so the error code is checked to show that the
  // search itself failed.
  EXPECT_TRUE(HasCode(find, 16000115));
}

TEST_F(MapiTableWalkTest, AStopEndsTheWalkAfterTheRowInHandAsCancelled) {
  MakeTable(250, {});
  CRecordingWalk walk;
  // Row 130 is the thirtieth of the second batch: two queries have been made, and the remaining 70
  // rows of that batch are not handed out.
  walk.stopAt = 130;
  EXPECT_FALSE(walk.RunProcess(&m_table));
  EXPECT_TRUE(HasCode(walk, 16000214));
  EXPECT_EQ(walk.seen.size(), 130u);
  EXPECT_EQ(walk.GetQueryCount(), 2u);
  // The stop flag outlasts the walk. It is cleared on both objects because the current thread's
  // info is not m_thread if the thread was registered before SetUp.
  m_thread.SetStop(FALSE);
  if (CZIBVOKThreadInfo* info = GetCurrentThreadInfo()) info->SetStop(FALSE);
}

TEST_F(MapiTableWalkTest, AFailedRowQueryEndsTheWalkWithItsError) {
  MakeTable(250, {});
  // The fault hits the second query, so the 100 rows of the first batch are still handed out
  // before the walk fails.
  platform::SetMapiFault("IMAPITable::QueryRows", 2, MAPI_E_CALL_FAILED);
  CRecordingWalk walk;
  EXPECT_FALSE(walk.RunProcess(&m_table));
  EXPECT_GT(walk.GetErrorCount(), 0);
  EXPECT_EQ(walk.seen.size(), 100u);
}

}  // namespace
