// The library's memory, property values and tables: chained allocations
// freed whole, values copied and kept as bytes, restrictions, and a table
// walked, sorted, restricted and sought.
#include "platform/mapi/objects/mapi_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"

namespace mapi_table_tests {

// Fixture that turns each test into a leak check. SetUp notes how many library buffers and objects
// are alive, and TearDown expects the same numbers, so a test that forgets one MAPIFreeBuffer,
// FreeProws or Release fails even when its own expectations hold. Comparing with a baseline
// instead of zero keeps anything already alive before the test out of the result.
class MapiCountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_buffers = platform::MapiLiveBuffers();
    m_objects = platform::MapiLiveObjects();
  }
  void TearDown() override {
    // Faults are cleared first, so one that a test set but never used up cannot fire in the next
    // test.
    platform::ClearMapiFaults();
    EXPECT_EQ(platform::MapiLiveBuffers(), m_buffers) << "every buffer is freed";
    EXPECT_EQ(platform::MapiLiveObjects(), m_objects) << "every object is released";
  }

 private:
  // The baselines are private: a derived fixture has to call this class's SetUp and TearDown, as
  // MapiTableTest does, to take part in the check.
  ULONG m_buffers = 0;
  ULONG m_objects = 0;
};

// Builds a value for a tag of the 32-bit integer type. The braces zero the whole struct first, so
// the unused bytes of the union are not left indeterminate.
SPropValue Long(ULONG tag, LONG value) {
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.l = value;
  return prop;
}

// The value borrows the text and does not own it, so the text must outlive the value. The tests
// pass literals. The const_cast is there because lpszW points to mutable characters.
SPropValue Text(ULONG tag, const char16_t* text) {
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.lpszW = const_cast<char16_t*>(text);
  return prop;
}

using MapiMemoryTest = MapiCountsTest;

// Builds a chain of three blocks, first, more and further, where the third hangs on the second.
// The fixture's buffer count then proves that the single free of the first block took the other
// two with it.
TEST_F(MapiMemoryTest, OneFreeOfTheFirstBlockFreesTheChain) {
  LPVOID first = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(16, &first), S_OK);
  LPVOID more = nullptr;
  ASSERT_EQ(MAPIAllocateMore(100, first, &more), S_OK);
  // A request for zero bytes succeeds too, and the parent here is itself a chained block instead
  // of the first one.
  LPVOID further = nullptr;
  ASSERT_EQ(MAPIAllocateMore(0, more, &further), S_OK) << "a chained block may chain further";
  // Chained blocks are expected on 16-byte boundaries although the request was for 100 bytes.
  // Filling all 100 bytes afterwards shows the requested size can be written.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(more) % 16, 0u);
  std::memset(more, 0xAB, 100);
  // Freeing a chained block must fail without damaging the chain, because the next line still
  // frees the first block normally.
  EXPECT_EQ(MAPIFreeBuffer(more), static_cast<ULONG>(MAPI_E_INVALID_PARAMETER)) << "only a first block is freed";
  EXPECT_EQ(MAPIFreeBuffer(first), S_OK);
  EXPECT_EQ(MAPIFreeBuffer(nullptr), S_OK);
  // A null parent is refused, and the output pointer, which still held the old block's address,
  // must be reset to null.
  EXPECT_EQ(MAPIAllocateMore(4, nullptr, &more), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(more, nullptr);
}

// Lays out a row set by hand as the library would: one buffer for the set and a separate first
// buffer for each row's values. FreeProws has to free all three, which TearDown checks through the
// buffer count, and it has to accept null.
TEST_F(MapiMemoryTest, FreeProwsFreesEveryRowAndTheSet) {
  LPVOID block = nullptr;
  // CbNewSRowSet(2) gives the size of a set with room for two rows in its trailing array, so
  // aRow[0] and aRow[1] both lie inside the block.
  ASSERT_EQ(MAPIAllocateBuffer(CbNewSRowSet(2), &block), S_OK);
  auto* rows = static_cast<LPSRowSet>(block);
  rows->cRows = 2;
  const SPropValue values[] = {Text(PR_SUBJECT_W, u"Hello"), Long(PR_MESSAGE_SIZE, 12)};
  for (ULONG i = 0; i < 2; ++i) {
    rows->aRow[i].cValues = 2;
    // CopyPropValues gives each row an allocation of its own. Pointing both rows at the local
    // array instead would hand FreeProws memory that the library did not allocate.
    ASSERT_EQ(platform::CopyPropValues(2, values, &rows->aRow[i].lpProps), S_OK);
  }
  FreeProws(rows);
  FreeProws(nullptr);
}

// Calls are counted per method name. With the fault set for call 2, the first QueryRows passes,
// the SeekRow between them does not advance the count, the second QueryRows gets the disk error,
// and the third passes because a fault fires once.
TEST_F(MapiMemoryTest, TheNthCallOfAMethodGetsTheInjectedCode) {
  platform::SetMapiFault("IMAPITable::QueryRows", 2, MAPI_E_DISK_ERROR);
  EXPECT_EQ(platform::MapiInjectedFault("IMAPITable::QueryRows"), S_OK);
  EXPECT_EQ(platform::MapiInjectedFault("IMAPITable::SeekRow"), S_OK);
  EXPECT_EQ(platform::MapiInjectedFault("IMAPITable::QueryRows"), MAPI_E_DISK_ERROR);
  EXPECT_EQ(platform::MapiInjectedFault("IMAPITable::QueryRows"), S_OK) << "used up";
}

// The flag chooses the width of the text: MAPI_UNICODE yields UTF-16 and 0 yields narrow
// characters behind the same lpszError pointer, hence the cast below. Each record is freed with
// one MAPIFreeBuffer.
TEST_F(MapiMemoryTest, GetLastErrorRecordsComeInTheAskedWidth) {
  LPMAPIERROR error = nullptr;
  ASSERT_EQ(platform::NewMapiError(MAPI_E_NOT_FOUND, MAPI_UNICODE, &error), S_OK);
  EXPECT_EQ(std::u16string(error->lpszError), u"The object could not be found.");
  MAPIFreeBuffer(error);
  // A code without a text of its own falls back to its hexadecimal form.
  ASSERT_EQ(platform::NewMapiError(0x80040999, 0, &error), S_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(error->lpszError), "Error 0x80040999.");
  MAPIFreeBuffer(error);
  // Flag bits other than MAPI_UNICODE are refused. The pointer is not freed afterwards because the
  // call produced no record.
  EXPECT_EQ(platform::NewMapiError(MAPI_E_NOT_FOUND, 4, &error), MAPI_E_UNKNOWN_FLAGS);
}

using MapiPropsTest = MapiCountsTest;

// Sends one value of each listed type through encode, decode and copy, and compares it with the
// original after each stage. The values only point at the local arrays declared first, so those
// must stay in scope until the loop ends.
TEST_F(MapiPropsTest, EveryTypeSurvivesItsByteForm) {
  GUID guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  BYTE bytes[] = {0, 1, 2, 0xFF};
  // The second string is empty, and the second binary below has length zero with a null pointer,
  // so empty elements inside multi-valued properties are covered too.
  LPWSTR texts[] = {const_cast<char16_t*>(u"a\u00e9"), const_cast<char16_t*>(u"")};
  SBinary binaries[] = {{4, bytes}, {0, nullptr}};
  LONG longs[] = {-1, 7, 0x7FFFFFFF};
  std::vector<SPropValue> values;
  values.push_back(Long(PR_IMPORTANCE, 2));
  // The last character lies outside the basic plane and takes two UTF-16 units, so a form that
  // handled single units wrongly would show here.
  values.push_back(Text(PR_SUBJECT_W, u"Grüße \U0001F600"));
  SPropValue prop{};
  prop.ulPropTag = PR_SUBJECT_A;
  prop.Value.lpszA = const_cast<char*>("plain");
  values.push_back(prop);
  // The value is reset before each reuse, so that no bytes of the previous union member remain
  // beside the new one.
  prop = {};
  prop.ulPropTag = PR_ENTRYID;
  prop.Value.bin = {4, bytes};
  values.push_back(prop);
  prop = {};
  prop.ulPropTag = PROP_TAG(PT_CLSID, 0x8001);
  prop.Value.lpguid = &guid;
  values.push_back(prop);
  prop = {};
  prop.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
  // The low half comes first in a FILETIME, so this is the 64-bit time 0x01D0000089ABCDEF.
  // Distinct halves would reveal a swap.
  prop.Value.ft = {0x89ABCDEFu, 0x01D00000u};
  values.push_back(prop);
  prop = {};
  prop.ulPropTag = PR_DEFAULT_STORE;
  prop.Value.b = 1;
  values.push_back(prop);
  prop = {};
  prop.ulPropTag = PROP_TAG(PT_I8, 0x8002);
  // Five billion is larger than 4,294,967,295, so losing the upper 32 bits would change the value.
  prop.Value.li.QuadPart = 5'000'000'000LL;
  values.push_back(prop);
  prop = {};
  prop.ulPropTag = PR_EMS_AB_PROXY_ADDRESSES;
  prop.Value.MVszW = {2, texts};
  values.push_back(prop);
  prop = {};
  prop.ulPropTag = PROP_TAG(PT_MV_BINARY, 0x8003);
  prop.Value.MVbin = {2, binaries};
  values.push_back(prop);
  prop = {};
  prop.ulPropTag = PROP_TAG(PT_MV_LONG, 0x8004);
  prop.Value.MVl = {3, longs};
  values.push_back(prop);

  for (const SPropValue& value : values) {
    SCOPED_TRACE(testing::Message() << std::hex << value.ulPropTag);
    std::string stored;
    ASSERT_EQ(platform::EncodePropValue(value, &stored), S_OK);
    LPVOID chain = nullptr;
    // The one-byte block only serves as the parent for what decoding allocates, so freeing it
    // releases the strings, binaries and arrays that back points to.
    ASSERT_EQ(MAPIAllocateBuffer(1, &chain), S_OK);
    SPropValue back{};
    ASSERT_EQ(platform::DecodePropValue(value.ulPropTag, stored, chain, &back), S_OK);
    // The comparison returns 0 for equal values. It compares contents, as the decoded pointers
    // differ from the original ones.
    EXPECT_EQ(platform::ComparePropValues(value, back), 0);
    LPSPropValue copy = nullptr;
    ASSERT_EQ(platform::CopyPropValues(1, &back, &copy), S_OK);
    MAPIFreeBuffer(chain);  // the copy stands alone
    EXPECT_EQ(platform::ComparePropValues(value, *copy), 0);
    MAPIFreeBuffer(copy);
  }
}

// Stored bytes must fit the type exactly. Too few, too many, or a count that promises more than is
// there gives MAPI_E_CORRUPT_DATA instead of a partly filled value.
TEST_F(MapiPropsTest, BytesThatAreNoValueOfTheTypeAreRefused) {
  struct Case {
    ULONG tag;
    std::string bytes;
  };
  // In order: two bytes for a 32-bit integer, one byte for a boolean, a NUL inside a string, a
  // count of 0x7FFFFFFF with nothing after it, one string claiming 9 bytes where 1 remains, one
  // integer followed by a stray byte (4 + 4 + 1 = 9), and 15 bytes for a 16-byte GUID. The lengths
  // are given explicitly because the literals contain NUL bytes.
  const Case cases[] = {
      {PR_MESSAGE_SIZE, std::string("\x01\x02", 2)},
      {PR_DEFAULT_STORE, std::string("\x01", 1)},
      {PR_SUBJECT_A, std::string("a\0b", 3)},
      {PR_EMS_AB_PROXY_ADDRESSES, std::string("\xFF\xFF\xFF\x7F", 4)},  // a count no bytes hold
      {PR_EMS_AB_PROXY_ADDRESSES, std::string("\x01\x00\x00\x00\x09\x00\x00\x00x", 9)},
      {PROP_TAG(PT_MV_LONG, 0x8004), std::string("\x01\x00\x00\x00\x01\x00\x00\x00\x00", 9)},
      {PROP_TAG(PT_CLSID, 0x8001), std::string(15, 'x')},
  };
  LPVOID chain = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(1, &chain), S_OK);
  for (const Case& c : cases) {
    SPropValue value{};
    EXPECT_EQ(platform::DecodePropValue(c.tag, c.bytes, chain, &value), MAPI_E_CORRUPT_DATA) << std::hex << c.tag;
  }
  SPropValue value{};
  // An object property has no byte form, so the type itself is refused, with a different code from
  // the one for damaged bytes.
  EXPECT_EQ(platform::DecodePropValue(PROP_TAG(PT_OBJECT, 0x3701), "", chain, &value), MAPI_E_INVALID_TYPE);
  MAPIFreeBuffer(chain);
}

// Evaluates each kind of restriction against one row of three values. The restrictions hold
// pointers to pattern, size and one another, so these locals have to live as long as the calls do.
TEST_F(MapiPropsTest, RestrictionsTestTheRowsValues) {
  const SPropValue row[] = {Text(PR_SUBJECT_W, u"Quarterly Report"), Long(PR_MESSAGE_FLAGS, MSGFLAG_READ),
                            Long(PR_MESSAGE_SIZE, 2048)};
  SPropValue pattern = Text(PR_SUBJECT_W, u"report");
  SPropValue size = Long(PR_MESSAGE_SIZE, 1000);
  SRestriction content{};
  content.rt = RES_CONTENT;
  content.res.resContent = {FL_SUBSTRING | FL_IGNORECASE, PR_SUBJECT_W, &pattern};
  // Copies the content restriction and drops only the case flag. The pattern "report" then no
  // longer matches "Report" in the subject.
  SRestriction caseSensitive = content;
  caseSensitive.res.resContent.ulFuzzyLevel = FL_SUBSTRING;
  SRestriction bigger{};
  bigger.rt = RES_PROPERTY;
  bigger.res.resProperty = {RELOP_GT, PR_MESSAGE_SIZE, &size};
  SRestriction unread{};
  unread.rt = RES_BITMASK;
  // BMR_EQZ asks for the masked bits to be zero. The row has MSGFLAG_READ set, so the result is no
  // match.
  unread.res.resBitMask = {BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
  SRestriction exists{};
  exists.rt = RES_EXIST;
  // The row has no PR_BODY_W, so this test is false and its negation further down is true.
  exists.res.resExist = {0, PR_BODY_W, 0};
  // The array takes copies of the two structs, but their inner pointers still lead to the shared
  // pattern and size.
  SRestriction both[] = {content, bigger};
  SRestriction all{};
  all.rt = RES_AND;
  all.res.resAnd = {2, both};
  SRestriction notExists{};
  notExists.rt = RES_NOT;
  notExists.res.resNot = {0, &exists};
  SRestriction bad{};
  // 99 serves as a restriction type that the matcher does not know.
  bad.rt = 99;

  const struct {
    const char* name;
    const SRestriction* restriction;
    bool match;
  } cases[] = {{"substring ignoring case", &content, true},
               {"case kept", &caseSensitive, false},
               {"greater", &bigger, true},
               {"bit clear", &unread, false},
               {"missing property", &exists, false},
               {"and", &all, true},
               {"not of missing", &notExists, true}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so a call that succeeds without writing its
    // output fails the test.
    bool match = !c.match;
    ASSERT_EQ(platform::MatchRestriction(c.restriction, 3, row, &match), S_OK) << c.name;
    EXPECT_EQ(match, c.match) << c.name;
  }
  // Starts as true to show that the refusal also sets the output to false, so a row cannot slip
  // through on an error.
  bool match = true;
  EXPECT_EQ(platform::MatchRestriction(&bad, 3, row, &match), MAPI_E_TOO_COMPLEX);
  EXPECT_FALSE(match);
}

// Adds an open table of five rows to the count check. In insertion order the rows are delta 100,
// alpha 200, charlie 300, bravo 400 and echo 500, with importance 0, 1, none, 0 and 1.
class MapiTableTest : public MapiCountsTest {
 protected:
  void SetUp() override {
    // The baselines must be taken before the table exists, or its object and buffers would count
    // as already alive.
    MapiCountsTest::SetUp();
    auto rows = std::make_shared<platform::MapiRowList>();
    const char16_t* subjects[] = {u"delta", u"alpha", u"charlie", u"bravo", u"echo"};
    for (LONG i = 0; i < 5; ++i) {
      std::vector<SPropValue> row = {Long(PR_MESSAGE_SIZE, (i + 1) * 100), Text(PR_SUBJECT_W, subjects[i])};
      // Row 2, charlie, gets no importance, which gives the tests a row with a missing column.
      if (i != 2) row.push_back(Long(PR_IMPORTANCE, i % 3));
      ASSERT_EQ(rows->AddRow(static_cast<ULONG>(row.size()), row.data()), S_OK);
    }
    // SizedSPropTagArray declares a struct with the layout of a tag array but with room for a
    // fixed number of tags, hence the cast when it is passed on. The subject comes first because
    // Next reads column 0.
    SizedSPropTagArray(2, columns) = {2, {PR_SUBJECT_W, PR_MESSAGE_SIZE}};
    ASSERT_EQ(platform::CreateMapiTable(rows, reinterpret_cast<LPSPropTagArray>(&columns), &m_table), S_OK);
  }
  void TearDown() override {
    // The release must come before the base class compares the counts. The null check covers a
    // SetUp that stopped before the table was created.
    if (m_table != nullptr) m_table->Release();
    MapiCountsTest::TearDown();
  }

  // The subjects of the next rows.
  std::vector<std::u16string> Next(LONG count) {
    // Reads up to count rows, copies the subjects out and frees the set, so callers have nothing
    // to release. The active column set must have the subject in column 0. EXPECT is used since
    // ASSERT cannot return from a function with a result.
    LPSRowSet rows = nullptr;
    std::vector<std::u16string> subjects;
    EXPECT_EQ(m_table->QueryRows(count, 0, &rows), S_OK);
    if (rows == nullptr) return subjects;
    for (ULONG i = 0; i < rows->cRows; ++i) subjects.emplace_back(rows->aRow[i].lpProps[0].Value.lpszW);
    FreeProws(rows);
    return subjects;
  }

  IMAPITable* m_table = nullptr;
};

using Subjects = std::vector<std::u16string>;

// Reads five rows in steps of two: two, two, one, then none. Reaching the end is a success with an
// empty set, not an error.
TEST_F(MapiTableTest, QueryRowsWalksForwardAndEndsWithAnEmptySet) {
  ULONG count = 0;
  ASSERT_EQ(m_table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Next(2), (Subjects{u"delta", u"alpha"}));
  EXPECT_EQ(Next(2), (Subjects{u"charlie", u"bravo"}));
  EXPECT_EQ(Next(2), (Subjects{u"echo"}));
  EXPECT_EQ(Next(2), Subjects{});
  LPSRowSet rows = nullptr;
  // Reading backwards is refused, and no row set is handed out.
  EXPECT_EQ(m_table->QueryRows(-1, 0, &rows), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(rows, nullptr);
}

// The row returned has as many columns as were asked for. A missing value keeps its place and its
// property id, but its type becomes PT_ERROR and its value the code MAPI_E_NOT_FOUND, so callers
// must check the type before reading.
TEST_F(MapiTableTest, AColumnARowLacksComesBackAsNotFound) {
  SizedSPropTagArray(2, columns) = {2, {PR_SUBJECT_W, PR_IMPORTANCE}};
  ASSERT_EQ(m_table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  // Two rows from the beginning is charlie, the row without an importance.
  ASSERT_EQ(m_table->SeekRow(BOOKMARK_BEGINNING, 2, nullptr), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(m_table->QueryRows(1, TBL_NOADVANCE, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  EXPECT_EQ(rows->aRow[0].lpProps[1].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_IMPORTANCE)));
  EXPECT_EQ(rows->aRow[0].lpProps[1].Value.err, MAPI_E_NOT_FOUND);
  FreeProws(rows);
  EXPECT_EQ(Next(1), (Subjects{u"charlie"})) << "TBL_NOADVANCE left the cursor";
}

TEST_F(MapiTableTest, SortAndRestrictShapeTheRowsShown) {
  // One sort key, followed by two zeros for no categories and no expanded ones.
  SSortOrderSet sort = {1, 0, 0, {{PR_SUBJECT_W, TABLE_SORT_DESCEND}}};
  ASSERT_EQ(m_table->SortTable(&sort, 0), S_OK);
  EXPECT_EQ(Next(10), (Subjects{u"echo", u"delta", u"charlie", u"bravo", u"alpha"}));
  SPropValue limit = Long(PR_MESSAGE_SIZE, 300);
  SRestriction small{};
  small.rt = RES_PROPERTY;
  small.res.resProperty = {RELOP_LE, PR_MESSAGE_SIZE, &limit};
  // The read above left the cursor at the end, so the three rows read below also show that
  // Restrict moves it back to the start. The sort order stays in force: sizes up to 300 leave
  // delta, charlie and alpha, still descending.
  ASSERT_EQ(m_table->Restrict(&small, 0), S_OK);
  ULONG count = 0;
  ASSERT_EQ(m_table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Next(10), (Subjects{u"delta", u"charlie", u"alpha"}));
  // A null restriction lifts the filter and brings back the five rows.
  ASSERT_EQ(m_table->Restrict(nullptr, 0), S_OK);
  EXPECT_EQ(Next(10).size(), 5u);
  // A missing value sorts last either way.
  SSortOrderSet byImportance = {1, 0, 0, {{PR_IMPORTANCE, TABLE_SORT_ASCEND}}};
  ASSERT_EQ(m_table->SortTable(&byImportance, 0), S_OK);
  EXPECT_EQ(Next(10).back(), u"charlie");
}

// Follows the cursor through relative seeks, a search and a bookmark. The reads in between move it
// as well, so the order of the steps matters.
TEST_F(MapiTableTest, SeekFindAndBookmarksMoveTheCursor) {
  LONG sought = 0;
  // Two back from the end of five rows is index 3, bravo. Reading it leaves the cursor at index 4.
  ASSERT_EQ(m_table->SeekRow(BOOKMARK_END, -2, &sought), S_OK);
  EXPECT_EQ(sought, -2);
  EXPECT_EQ(Next(1), (Subjects{u"bravo"}));
  // From index 4 only one step is left before the end at 5, so the ten steps asked for become one,
  // and the reported distance is the one really moved.
  ASSERT_EQ(m_table->SeekRow(BOOKMARK_CURRENT, 10, &sought), S_OK);
  EXPECT_EQ(sought, 1) << "clamped at the end";
  BOOKMARK mark = 0;
  ASSERT_EQ(m_table->SeekRow(BOOKMARK_BEGINNING, 1, nullptr), S_OK);
  // The bookmark marks index 1, alpha, and must still lead there after the search has moved the
  // cursor.
  ASSERT_EQ(m_table->CreateBookmark(&mark), S_OK);
  SPropValue name = Text(PR_SUBJECT_W, u"charlie");
  SRestriction find{};
  find.rt = RES_PROPERTY;
  find.res.resProperty = {RELOP_EQ, PR_SUBJECT_W, &name};
  ASSERT_EQ(m_table->FindRow(&find, BOOKMARK_BEGINNING, 0), S_OK);
  EXPECT_EQ(Next(1), (Subjects{u"charlie"}));
  // The read just before moved past charlie to index 3, and a search from the current row looks
  // only forward, so bravo and echo yield nothing.
  EXPECT_EQ(m_table->FindRow(&find, BOOKMARK_CURRENT, 0), MAPI_E_NOT_FOUND);
  ASSERT_EQ(m_table->SeekRow(mark, 0, nullptr), S_OK);
  EXPECT_EQ(Next(1), (Subjects{u"alpha"}));
  EXPECT_EQ(m_table->FreeBookmark(mark), S_OK);
  EXPECT_EQ(m_table->SeekRow(mark, 0, nullptr), MAPI_E_INVALID_BOOKMARK);
}

TEST_F(MapiTableTest, AnInjectedFailureLeavesTheCursorWhereItWas) {
  // The fault hits the next call. That call must hand out no rows and leave the cursor alone, so
  // the read after it still starts at delta.
  platform::SetMapiFault("IMAPITable::QueryRows", 1, MAPI_E_NETWORK_ERROR);
  LPSRowSet rows = nullptr;
  EXPECT_EQ(m_table->QueryRows(2, 0, &rows), MAPI_E_NETWORK_ERROR);
  EXPECT_EQ(rows, nullptr);
  EXPECT_EQ(Next(1), (Subjects{u"delta"}));
}

}  // namespace mapi_table_tests
