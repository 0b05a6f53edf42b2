// Records with named values: values by name (exact, then ignoring case), the
// name index agreeing with the search in long tables, reading by position as by
// name, event-log texts and images, emptiness following the unique key, and
// assignment taking the target's names.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "testsupport/fake_application.h"
#include "core/tests/value_records.h"

namespace {

// The mark between the parts of a stored table: the header and each row follow one. As a macro for
// a literal it joins with its neighbours, so u"9" P u"x" is one string.
#define P u"\uE646"

// Checks and returns in one step. It uses EXPECT because the ASSERT macros return without a value
// and cannot stand in a function that returns text.
CString Display(const CVOKObject& object, const CString& format) {
  CVOKString out;
  EXPECT_TRUE(object.GetDisplayText(out, format));
  return out.GetCString();
}

TEST(ObjectWithValuesTest, ValuesByNameExactThenIgnoringCase) {
  CVOKEventLogItem item;
  item.m_extraData = u"report.htm";
  // GetValue hands out the address of the member itself, not a copy, so writing through the result
  // changes the record and the pointer must not outlive it.
  EXPECT_EQ(item.GetValue(u"extradata"), &item.m_extraData);
  EXPECT_EQ(item.GetValue(u"TIME"), &item.m_time);
  EXPECT_EQ(item.GetValue(u"UniqueKey"), nullptr);
  EXPECT_EQ(item.GetValue(u"Nothing"), nullptr);
  CVOKArrayString names;
  item.GetValueNames(names);
  ASSERT_EQ(names.GetCount(), 4);
  EXPECT_EQ(names.GetAt(3).GetCString(), CString(u"ExtraData"));
  EXPECT_EQ(Display(item, u"ExtraData"), CString(u"report.htm"));
  CVOKString out;
  EXPECT_FALSE(item.GetDisplayText(out, u"Missing"));

  CTestLeaf leaf;
  // On a leaf "UniqueKey" is a second way to reach the label. The log item and the day do not
  // answer to that name.
  EXPECT_EQ(leaf.GetValue(u"UniqueKey"), &leaf.m_label);
  CZIBVOKUsageDataDay day;
  EXPECT_EQ(day.GetValue(u"date"), &day.m_date);
  EXPECT_EQ(day.GetValue(u"Day"), nullptr);
  EXPECT_EQ(day.GetValue(u"UniqueKey"), nullptr);
}

// An exact match anywhere in the table beats an earlier one that differs in case: "date" gives 1
// although "Date" stands at 0. "DATE" has no exact match and takes the first loose one, 0. Parts
// of names never match, and an empty name finds only an empty entry.
TEST(ObjectWithValuesTest, FindValueNameExactBeforeIgnoringCase) {
  constexpr LPCWSTR names[] = {u"Date", u"date", u"Size", u""};
  const std::pair<LPCWSTR, int> cases[] = {{u"date", 1}, {u"Date", 0},   {u"DATE", 0}, {u"size", 2},
                                           {u"Dat", -1}, {u"Dates", -1}, {u"", 3},     {u"S", -1}};
  for (const auto& [name, index] : cases) EXPECT_EQ(VOKFindValueName(name, names, 4), index);
  // The explicit length keeps the zero inside the string. A comparison that stops at the zero
  // would see "Date" and answer 0.
  const std::u16string withZero(u"Date\0x", 6);
  EXPECT_EQ(VOKFindValueName(CString(withZero), names, 3), -1);
}

// Tables long enough to be looked up through an index: the same answers as
// the search, in and out of order, and a table changed at the same address
// (an index made for its old names) never answers from the old names.
TEST(ObjectWithValuesTest, FindValueNameInLongTables) {
  // "A6" stands at 6 and again at 9, and the first place must win. "Date" and "date" differ only
  // in case.
  LPCWSTR names[] = {u"A0", u"A1", u"A2", u"A3", u"Date", u"date", u"A6", u"A7", u"A8", u"A6"};
  constexpr int kCount = 10;
  // The second round asks again when an index for this table may already exist, and the answers
  // must not change. The loop stops before place 9, whose repeated name answers 6.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(VOKFindValueName(names[i], names, kCount), i);
  }
  const std::pair<LPCWSTR, int> cases[] = {{u"A8", 8}, {u"a1", 1},  {u"date", 5}, {u"Date", 4}, {u"DATE", 4},
                                           {u"A6", 6}, {u"A9", -1}, {u"", -1},    {u"A0", 0}};
  for (const auto& [name, index] : cases)
    EXPECT_EQ(VOKFindValueName(name, names, kCount), index) << CString(name).ToUtf8();

  LPCWSTR unique[] = {u"B0", u"B1", u"B2", u"B3", u"B4", u"B5", u"B6", u"B7", u"B8", u"B9"};
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(VOKFindValueName(unique[i], unique, kCount), i);
  // Swapping the pointers changes the table while its address and length stay the same. An index
  // trusted by address alone would still place "B7" at 7 instead of 3.
  std::swap(unique[3], unique[7]);
  unique[0] = u"C0";
  EXPECT_EQ(VOKFindValueName(u"B7", unique, kCount), 3);
  EXPECT_EQ(VOKFindValueName(u"B3", unique, kCount), 7);
  EXPECT_EQ(VOKFindValueName(u"B0", unique, kCount), -1);
  EXPECT_EQ(VOKFindValueName(u"c0", unique, kCount), 0);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(VOKFindValueName(unique[i], unique, kCount), i);
  // The same address with a shorter count is another table: only the first five names belong to
  // it, so "B8" at place 8 is not found.
  EXPECT_EQ(VOKFindValueName(u"B1", unique, 5), 1);
  EXPECT_EQ(VOKFindValueName(u"B8", unique, 5), -1);
}

// A class's index answers as the search over its table, for names exact,
// in other case, repeated, empty and absent.
TEST(ObjectWithValuesTest, ValueNameIndexAnswersAsTheSearch) {
  constexpr LPCWSTR names[] = {u"A0", u"A1", u"A2", u"A3", u"Date", u"date", u"A6", u"A7", u"A8", u"A6", u""};
  constexpr int kCount = static_cast<int>(std::size(names));
  const CVOKValueNameIndex index(names, kCount);
  EXPECT_EQ(index.GetCount(), kCount);
  const LPCWSTR asked[] = {u"A0", u"a1", u"date", u"Date", u"DATE", u"A6", u"a6", u"A9", u"", u"A", u"Date "};
  // The search serves as the measure for every name. The fixed numbers after the loop also catch a
  // mistake that both ways would share.
  for (const LPCWSTR name : asked) {
    EXPECT_EQ(index.Find(name), VOKFindValueName(name, names, kCount)) << CString(name).ToUtf8();
  }
  EXPECT_EQ(index.Find(u"DATE"), 4);
  EXPECT_EQ(index.Find(u"date"), 5);
  EXPECT_EQ(index.Find(u"a6"), 6);
  // The string is four units long with a zero inside, so it is not the name "A0" at place 0.
  EXPECT_EQ(index.Find(CString(std::u16string(u"A0\0x", 4))), -1);
  // The count decides, not the array behind it: with zero names even "A0" is absent.
  const CVOKValueNameIndex empty(names, 0);
  EXPECT_EQ(empty.Find(u"A0"), -1);
}

// Nine values found through the class's index: "Text0".."Text4" and
// "Count0".."Count3".
class CIndexedRow : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CIndexedRow)

 public:
  // The order of this table is a contract with GetValueAt: places 0 to 4 are the texts and 5 to 8
  // the counts. Reordering it or adding a name requires the same change there and in the member
  // arrays.
  static constexpr LPCWSTR kNames[] = {u"Text0",  u"Text1",  u"Text2",  u"Text3", u"Text4",
                                       u"Count0", u"Count1", u"Count2", u"Count3"};
  static constexpr int kCount = static_cast<int>(std::size(kNames));
  void GetValueNames(CVOKArrayString& names) const override {
    // Added in table order, so that a place in this list is also the place that GetValueAt takes.
    for (const LPCWSTR name : kNames) names.Add(name);
  }
  const CVOKValueNameIndex* GetValueNameIndex() const override {
    // Built on the first call and then shared by all rows of the class. Being static, it stays
    // valid after the function returns, as does the name table it was made from.
    static const CVOKValueNameIndex index(kNames, kCount);
    return &index;
  }
  // An unknown name gives -1 from Find, which GetValueAt turns into a null pointer.
  CVOKObject* GetValue(const CString& name) const override { return GetValueAt(GetValueNameIndex()->Find(name)); }
  CVOKObject* GetValueAt(int at) const override {
    // The method is const but hands out values that callers may write, so the const is dropped
    // here.
    auto* self = const_cast<CIndexedRow*>(this);
    // The range check has to come before the member arrays are touched, because -1 for "not found"
    // arrives here as well.
    if (at < 0 || at >= kCount) return nullptr;
    // The cast gives both branches a common pointer type. "Count2", for example, is place 7 and
    // becomes m_counts[7 - 5].
    return at < 5 ? static_cast<CVOKObject*>(&self->m_texts[at]) : &self->m_counts[at - 5];
  }

  CVOKString m_texts[5];
  mDWORD m_counts[4];
};
IMPLEMENT_DYNCREATE(CIndexedRow, CVOKObjectWithValues)

// The same values found by name only.
class CNamedRow : public CIndexedRow {
  DECLARE_DYNCREATE(CNamedRow)

 public:
  // Without an index, reading and writing a table has to go through the names.
  const CVOKValueNameIndex* GetValueNameIndex() const override { return nullptr; }
  CVOKObject* GetValue(const CString& name) const override {
    // The values and their places are those of the base class; only the way from name to place
    // differs, by search instead of index. Differences between the two tables thus come from the
    // lookup alone.
    return CIndexedRow::GetValueAt(VOKFindValueName(name, kNames, kCount));
  }
};
IMPLEMENT_DYNCREATE(CNamedRow, CIndexedRow)

class CIndexedRows : public CVOKArrayObjectWithValuesOf<CIndexedRow> {
  DECLARE_DYNCREATE(CIndexedRows)
};
// The runtime class names the common array class as its base, not the template that stands between
// them.
IMPLEMENT_DYNCREATE(CIndexedRows, CVOKArrayObjectWithValues)

class CNamedRows : public CVOKArrayObjectWithValuesOf<CNamedRow> {
  DECLARE_DYNCREATE(CNamedRows)
};
IMPLEMENT_DYNCREATE(CNamedRows, CVOKArrayObjectWithValues)

template <typename Rows>
void FillRows(Rows& rows, int count) {
  // Each cell gets its own value, so a mixed-up row or column shows. Row 2 holds "cell 20" to
  // "cell 24" and the counts 200 to 203.
  for (int r = 0; r < count; ++r) {
    // The cast fits both tables, because CNamedRow derives from CIndexedRow.
    auto* row = static_cast<CIndexedRow*>(rows.AddNew());
    for (int i = 0; i < 5; ++i) row->m_texts[i] = CString::FromUtf8("cell " + std::to_string(r * 10 + i));
    for (int i = 0; i < 4; ++i) row->m_counts[i].SetValue(static_cast<DWORD>(r * 100 + i));
  }
}

// A table of records read by position through their class's index is
// written and read as the same table read by name: the same text, the same
// values back, and a text whose columns come in another order, in other
// case or unknown to the class reads each known column into its value.
TEST(ObjectWithValuesTest, TableReadByPositionAsByName) {
  CIndexedRows indexed;
  CNamedRows named;
  FillRows(indexed, 3);
  FillRows(named, 3);
  CVOKString byPosition;
  CVOKString byName;
  ASSERT_TRUE(indexed.SaveToText(byPosition));
  ASSERT_TRUE(named.SaveToText(byName));
  EXPECT_EQ(byPosition.GetCString(), byName.GetCString());

  CIndexedRows back;
  // The text written by name is loaded by position, which proves that the two ways can be mixed.
  ASSERT_TRUE(back.LoadFromText(byName));
  ASSERT_EQ(back.GetCount(), 3);
  for (INT r = 0; r < 3; ++r) {
    const auto* row = static_cast<const CIndexedRow*>(back.GetRecord(r));
    EXPECT_EQ(row->m_texts[4].GetCString(), CString::FromUtf8("cell " + std::to_string(r * 10 + 4)));
    EXPECT_EQ(row->m_counts[3].GetValue(), static_cast<DWORD>(r * 100 + 3));
  }

  // A header and two rows. The columns come out of order and in other case, and "Other" is unknown
  // to the class, so its "x" and "y" must be dropped without shifting their neighbours.
  const CString text =
      CString(u"9" P u"count2\uE219TEXT0\uE219Other" P u"7\uE219first\uE219x" P u"8\uE219second\uE219y");
  for (CVOKArrayObjectWithValues* rows :
       {static_cast<CVOKArrayObjectWithValues*>(&back), static_cast<CVOKArrayObjectWithValues*>(&named)}) {
    EXPECT_TRUE(rows->LoadFromText(CVOKString(text)));
    // Both tables held three rows before, so a count of 2 shows that loading replaces the old
    // rows.
    ASSERT_EQ(rows->GetCount(), 2);
    const auto* second = static_cast<const CIndexedRow*>(rows->GetRecord(1));
    EXPECT_EQ(second->m_counts[2].GetValue(), 8u);
    EXPECT_EQ(second->m_texts[0].GetCString(), CString(u"second"));
    // The text has no "Text1" column, so that value is empty and keeps nothing of the row that
    // stood here before.
    EXPECT_TRUE(second->m_texts[1].GetCString().IsEmpty());
  }
}

TEST(ObjectWithValuesTest, EventLogTextAndDisplayName) {
  CVOKEventLogItem item;
  item.m_text = u"one\ntwo\n";
  // Reading the value turns line breaks into spaces, the last one included, and does so in the
  // member itself, as the next check shows. Asking for "Text" therefore changes the record.
  EXPECT_EQ(static_cast<CVOKString*>(item.GetValue(u"Text"))->GetCString(), CString(u"one two "));
  EXPECT_EQ(item.m_text.GetCString(), CString(u"one two "));

  // Declared before the scope that points to it, so it is destroyed after that scope.
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  app.SetHasResources(TRUE);
  // The template names the display name inside itself. That part must come out empty instead of
  // expanding without end, which leaves "Event x".
  app.SetText(CVOKEventLogItem::kDisplayNameTemplate, u"Event <%LookupBase!ExtraData%><%LookupBase!DisplayName%>");
  item.m_extraData = u"x";
  // An empty format asks for the display name.
  EXPECT_EQ(Display(item, CString()), CString(u"Event x"));
  // Filled once: later changes of the template do not show.
  app.SetText(CVOKEventLogItem::kDisplayNameTemplate, u"Other");
  EXPECT_EQ(Display(item, u"displayname"), CString(u"Event x"));
}

TEST(ObjectWithValuesTest, EventLogImagesAndOpening) {
  // Several types share an image: 1, 2 and 6 give 28, while 4 and 11 give 27. The types 3, 0 and
  // 12 all end at 26.
  const std::pair<DWORD, int> cases[] = {{1, 28}, {2, 28},  {6, 28}, {4, 27}, {11, 27}, {5, 29},
                                         {9, 30}, {10, 31}, {3, 26}, {0, 26}, {12, 26}};
  CVOKEventLogItem item;
  for (const auto& [type, image] : cases) {
    // One item serves all cases, so the image must follow the current type and may not be kept
    // from an earlier call.
    item.m_type.SetValue(type);
    EXPECT_EQ(item.GetImageIndex(FALSE), image) << type;
  }
  // Only a report line with extra data opens, through the file layer's seam.
  static std::vector<CString> opened;
  static BOOL answer = TRUE;
  opened.clear();
  CVOKScopedSeam<VOKUpperLayerClasses> seam(UpperLayerClasses());
  UpperLayerClasses().openHtmlFile = [](const CString& path) {
    opened.push_back(path);
    return answer;
  };
  item.m_type.SetValue(CVOKEventLogItem::kTypeReport);
  item.m_extraData = u"C:\\reports\\r.htm";
  // The answer is 1 when the hook reports success and 0 in the other cases below.
  EXPECT_EQ(item.OpenItem(nullptr), 1);
  answer = FALSE;  // the viewer did not start
  EXPECT_EQ(item.OpenItem(nullptr), 0);
  item.m_type.SetValue(10);
  EXPECT_EQ(item.OpenItem(nullptr), 0);
  item.m_type.SetValue(CVOKEventLogItem::kTypeReport);
  item.m_extraData = u"";
  EXPECT_EQ(item.OpenItem(nullptr), 0);
  // Two calls reached the hook: the successful one and the one it answered with FALSE. The item of
  // type 10 and the one without extra data were turned away before it.
  EXPECT_EQ(opened, (std::vector<CString>{u"C:\\reports\\r.htm", u"C:\\reports\\r.htm"}));
  // Without the file layer nothing opens.
  UpperLayerClasses().openHtmlFile = nullptr;
  item.m_extraData = u"C:\\reports\\r.htm";
  EXPECT_EQ(item.OpenItem(nullptr), 0);
}

TEST(ObjectWithValuesTest, EmptinessFollowsTheUniqueKey) {
  CVOKEventLogItem item;
  item.m_text = u"text";
  // The text is filled, but the item has no unique key and so counts as empty.
  EXPECT_TRUE(item.IsEmpty());
  CZIBVOKUsageDataDay day;
  EXPECT_TRUE(day.IsEmpty());
  day.m_date.SetDateTime(2024, 5, 1, 0, 0, 0);
  // The day counts as filled once its date is set, although the name "UniqueKey" finds nothing in
  // it.
  EXPECT_FALSE(day.IsEmpty());
  CTestLeaf leaf;
  leaf.m_label = u"pdf";
  EXPECT_FALSE(leaf.IsEmpty());
  leaf.m_count.SetValue(4);
  // Clear resets every value and not just the key: the count goes from 4 back to 0.
  EXPECT_TRUE(leaf.Clear());
  EXPECT_TRUE(leaf.IsEmpty());
  EXPECT_EQ(leaf.m_count.GetValue(), 0u);
}

TEST(ObjectWithValuesTest, AssignmentTakesTheTargetsNames) {
  CTestRichDay rich;
  rich.m_date.SetDateTime(2024, 5, 1, 0, 0, 0);
  rich.m_files.SetValue(3);
  CZIBVOKUsageDataDay day;
  // The target's names decide what is copied. The source's "Files" has no counterpart in the day,
  // and that is no failure.
  ASSERT_TRUE(day.SetFrom(&rich));
  EXPECT_EQ(day.m_date.GetDate(), rich.m_date.GetDate());

  CTestRichDay back;
  back.m_files.SetValue(9);
  // FALSE does not mean untouched: the date was copied, and "Files", missing in the source, fell
  // from 9 to 0.
  EXPECT_FALSE(back.SetFrom(&day));  // the day has no "Files"
  EXPECT_EQ(back.m_date.GetDate(), day.m_date.GetDate());
  EXPECT_EQ(back.m_files.GetValue(), 0u);

  // Assigning a record to itself must not clear it before copying, so the date has to survive.
  ASSERT_TRUE(day.SetFrom(&day));
  EXPECT_EQ(day.m_date.GetDate(), rich.m_date.GetDate());
  const mDWORD number(1);
  EXPECT_FALSE(day.SetFrom(&number));
  EXPECT_FALSE(day.SetFrom(nullptr));

  // Nested lists and records are copied by value.
  CTestMiddle middle;
  AddLeaf(middle.m_leaves, u"a", 1);
  middle.m_child.m_label = u"c";
  CTestMiddle copy;
  ASSERT_TRUE(copy.SetFrom(&middle));
  ASSERT_EQ(copy.m_leaves.GetCount(), 1);
  // The copy has a leaf of its own at another address, so later changes to one list do not reach
  // the other.
  EXPECT_NE(copy.m_leaves.GetAt(0), middle.m_leaves.GetAt(0));
  EXPECT_EQ(copy.m_child.m_label.GetCString(), CString(u"c"));
}

TEST(ObjectWithValuesTest, AProcessingRecordIsCopiedOnlyFromARecordThatHoldsOne) {
  CTestAssociated source;
  source.m_key = u"k";
  source.m_processing.m_label = u"p";
  CTestAssociated target;
  target.m_processing.m_label = u"old";
  ASSERT_TRUE(target.SetFrom(&source));
  EXPECT_EQ(target.m_key.GetCString(), CString(u"k"));
  // While the source does not claim to hold a processing record, its "p" is not copied, yet the
  // target's "old" is emptied. The assignment still succeeds.
  EXPECT_EQ(target.m_processing.m_label.GetCString(), CString());
  source.m_holds = TRUE;
  ASSERT_TRUE(target.SetFrom(&source));
  EXPECT_EQ(target.m_processing.m_label.GetCString(), CString(u"p"));
}

TEST(ObjectWithValuesTest, InfoBlockStepsWaitForTheInfoBlockLayer) {
  CTestLeaf leaf;
  EXPECT_FALSE(leaf.StoreInInfoBlock(nullptr));
  EXPECT_FALSE(leaf.CreateInfoBlock(nullptr));
  // The leaf's label answers to "UniqueKey", but GetKeyValue is a separate question and gives null
  // here.
  EXPECT_EQ(leaf.GetKeyValue(), nullptr);
}

// --- Arrays ------------------------------------------------------------------

TEST(ArrayObjectWithValuesTest, ElementOperations) {
  CVOKEventLogItems items;
  // AddNew makes a record that stays in the list and returns it under a base type, hence the cast
  // to the element class.
  for (int i = 0; i < 3; ++i) static_cast<CVOKEventLogItem*>(items.AddNew())->m_type.SetValue(i);
  EXPECT_EQ(items.GetCount(), 3);
  EXPECT_TRUE(items.IsEmpty());  // the root's answer: emptiness is GetCount
  CVOKEventLogItem target;
  // Reading an element into a target is refused even for a valid place. The elements are reached
  // by pointer through GetObjectAt, which gives null at the count itself.
  EXPECT_FALSE(items.GetAt(0, &target));
  EXPECT_EQ(static_cast<CVOKEventLogItem*>(static_cast<CVOKObject*>(items.GetObjectAt(0)))->m_type.GetValue(), 0u);
  EXPECT_EQ(items.GetObjectAt(3), nullptr);
  // These general array operations are refused and leave the three records in place.
  EXPECT_FALSE(items.SetCount(1));
  EXPECT_FALSE(items.RemoveAt(0));
  EXPECT_FALSE(items.Find(&target));
  EXPECT_EQ(items.GetElementClass(), RUNTIME_CLASS(CVOKEventLogItem));

  // Add keeps the added record's own class; a value that is no record is
  // refused.
  CTestLeaf leaf;
  leaf.m_label = u"l";
  CVOKArrayObjectWithValuesPlain plain;
  // The list stores a copy of the leaf's own class and does not cut it down to a common record
  // type.
  ASSERT_TRUE(plain.Add(&leaf));
  EXPECT_TRUE(plain.GetRecord(0)->IsKindOf(RUNTIME_CLASS(CTestLeaf)));
  const mDWORD number(1);
  EXPECT_FALSE(plain.Add(&number));
  EXPECT_TRUE(items.Clear());
  EXPECT_EQ(items.GetCount(), 0);

  // Without an element class the list cannot make records, so adding and sorting fail as well,
  // even with a proper record at hand.
  CVOKArrayObjectWithValues bare;
  EXPECT_EQ(bare.GetElementClass(), nullptr);
  EXPECT_EQ(bare.AddNew(), nullptr);
  EXPECT_FALSE(bare.Add(&leaf));
  EXPECT_FALSE(bare.SortByValue(u"Label", FALSE));
}

TEST(ArrayObjectWithValuesTest, ValueNamesAndClasses) {
  CTestLeaves leaves;
  EXPECT_TRUE(leaves.IsValueName(u"label"));
  // "UniqueKey" leads to a value on a single leaf but is not one of its listed names, so it has no
  // class here either.
  EXPECT_FALSE(leaves.IsValueName(u"UniqueKey"));
  // The list is still empty, so the class of a value must be known without any record.
  EXPECT_EQ(leaves.GetValueClass(u"Count"), RUNTIME_CLASS(mDWORD));
  EXPECT_EQ(leaves.GetValueClass(u"UniqueKey"), nullptr);
}

TEST(ArrayObjectWithValuesTest, CollectAndContain) {
  CZIBVOKUsageDataDays days;
  // The dates are entered falling, so the check on place 2 would notice if collecting sorted them.
  for (int d = 3; d >= 1; --d)
    static_cast<CZIBVOKUsageDataDay*>(days.AddNew())->m_date.SetDateTime(2024, 1, d, 0, 0, 0);
  CArray<CVOKObject*> values;
  // The collected pointers lead to the records' own values. They are valid only while those
  // records exist.
  ASSERT_TRUE(days.CollectValues(u"Date", values));
  ASSERT_EQ(values.GetSize(), 3);
  EXPECT_EQ(values[2], &days.GetAt(2)->m_date);
  // This drops just the pointers; the values still belong to the records.
  values.RemoveAll();
  EXPECT_FALSE(days.CollectValues(u"Files", values));

  CTestLeaves leaves;
  AddLeaf(leaves, u"PDF", 1);
  const CVOKString probe(u"pdf");
  BOOL found = TRUE;
  // The return value says whether the question could be asked, and found carries the answer. A
  // label that is absent therefore gives TRUE with found FALSE.
  EXPECT_TRUE(leaves.ContainsValue(u"Label", &probe, found));
  EXPECT_TRUE(found);
  const CVOKString other(u"doc");
  EXPECT_TRUE(leaves.ContainsValue(u"Label", &other, found));
  EXPECT_FALSE(found);
  // With an unknown column, an empty name or no value to look for, the call itself fails and found
  // has no meaning.
  EXPECT_FALSE(leaves.ContainsValue(u"Missing", &probe, found));
  EXPECT_FALSE(leaves.ContainsValue(CString(), &probe, found));
  EXPECT_FALSE(leaves.ContainsValue(u"Label", nullptr, found));
}

TEST(ArrayObjectWithValuesTest, AssignmentByRecords) {
  CTestRichDays rich;
  for (int d = 1; d <= 2; ++d) static_cast<CTestRichDay*>(rich.AddNew())->m_date.SetDateTime(2024, 2, d, 0, 0, 0);
  CZIBVOKUsageDataDays days;
  ASSERT_TRUE(days.SetFrom(&rich));
  ASSERT_EQ(days.GetCount(), 2);
  EXPECT_EQ(days.GetAt(1)->m_date.GetDate(), rich.GetAt(1)->m_date.GetDate());
  CTestRichDays back;
  // The rule for single records holds for lists: the days lack "Files", so the assignment reports
  // FALSE.
  EXPECT_FALSE(back.SetFrom(&days));
  EXPECT_TRUE(days.SetFrom(&days));
  EXPECT_EQ(days.GetCount(), 2);
  CZIBVOKUsageDataDays empty;
  // An empty source is a valid one: it empties the target and reports success.
  EXPECT_TRUE(days.SetFrom(&empty));
  EXPECT_EQ(days.GetCount(), 0);
}

class CListProbe : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CListProbe)

 public:
  BOOL AttachList(CVOKObject* list) override {
    // The pointer is only borrowed; the record neither copies nor deletes the list.
    attached = list;
    return TRUE;
  }
  CVOKObject* attached = nullptr;
};
IMPLEMENT_DYNCREATE(CListProbe, CVOKObjectWithValues)

class CListProbes : public CVOKArrayObjectWithValuesOf<CListProbe> {};

TEST(ArrayObjectWithValuesTest, RecordsReceiveTheAttachList) {
  CListProbes probes;
  CVOKString list(u"owner");
  // Set before the first record exists, because each way of making records below has to pass it
  // on.
  probes.SetAttachList(&list);
  // Its own pointer is null, so what the added copy holds later must come from the list and not
  // from this source.
  const CListProbe source;
  ASSERT_TRUE(probes.Add(&source));
  ASSERT_NE(probes.AddNew(), nullptr);
  // The list grows from two records to four, and the new ones are made by the list itself.
  ASSERT_TRUE(probes.SetSize(4));
  // After the first mark comes an empty header, and each of the other three marks starts an empty
  // row. Three records thus replace the four.
  ASSERT_TRUE(probes.LoadFromText(CVOKString(u"9" P P P P)));
  ASSERT_EQ(probes.GetCount(), 3);
  for (INT i = 0; i < probes.GetCount(); ++i) EXPECT_EQ(probes.GetAt(i)->attached, &list);
  CListProbes copy;
  copy.SetAttachList(&list);
  ASSERT_TRUE(copy.SetFrom(&probes));
  EXPECT_EQ(copy.GetAt(2)->attached, &list);
  ASSERT_TRUE(probes.SetSize(1));
  EXPECT_EQ(probes.GetCount(), 1);
}

TEST(ArrayObjectWithValuesTest, SortByValue) {
  CZIBVOKUsageDataDays days;
  // Neither rising nor falling, so both directions of the sort have work to do.
  for (int d : {5, 1, 3}) static_cast<CZIBVOKUsageDataDay*>(days.AddNew())->m_date.SetDateTime(2024, 3, d, 0, 0, 0);
  auto day = [&](INT i) { return days.GetAt(i)->m_date.GetDate(); };
  ASSERT_TRUE(days.SortByValue(u"Date", FALSE));
  EXPECT_LT(day(0), day(1));
  EXPECT_LT(day(1), day(2));
  // TRUE asks for falling order, and the name is found in any case.
  ASSERT_TRUE(days.SortByValue(u"date", TRUE));
  EXPECT_GT(day(0), day(1));
  EXPECT_GT(day(1), day(2));
  EXPECT_FALSE(days.SortByValue(CString(), FALSE));
  EXPECT_FALSE(days.SortByValue(u"Missing", FALSE));

  CTestLeaves leaves;
  // Read as signed, 0xFFFFFFF0 would be -16 and come first; as an unsigned count it must come
  // last.
  for (DWORD count : {3u, 0xFFFFFFF0u, 1u}) AddLeaf(leaves, u"x", count);
  ASSERT_TRUE(leaves.SortByValue(u"Count", FALSE));
  EXPECT_EQ(leaves.GetAt(0)->m_count.GetValue(), 1u);
  EXPECT_EQ(leaves.GetAt(2)->m_count.GetValue(), 0xFFFFFFF0u);
  // Values of a kind that has no order: FALSE, order unchanged.
  EXPECT_FALSE(leaves.SortByValue(u"Data", FALSE));
  EXPECT_EQ(leaves.GetAt(0)->m_count.GetValue(), 1u);

  CZIBVOKUsageDataDays none;
  // An empty list sorts successfully, because the name is known from the element class. That
  // differs from an unknown name, which fails.
  EXPECT_TRUE(none.SortByValue(u"Date", FALSE));
}

TEST(ArrayObjectWithValuesTest, SortsTenThousandRecordsByANamedValue) {
  // The fixed seed gives the same sequence in every run, so a failure can be repeated.
  std::mt19937 random(7);
  CTestLeaves leaves;
  CZIBVOKUsageDataDays days;
  for (int i = 0; i < 10000; ++i) {
    // The full 32 bits are used, so many counts have the top bit set and would expose a signed
    // comparison.
    const DWORD count = random();
    std::u16string label;
    // Only lower-case letters are used, so the plain comparison of the texts below agrees with an
    // order that ignores case.
    for (int c = 0; c < 6; ++c) label.push_back(static_cast<char16_t>(u'a' + random() % 26));
    AddLeaf(leaves, CString(label), count);
    // Days stop at 28, so every date exists in every month. There are 40*12*28 = 13440 possible
    // dates for 10000 records, so repeats are to be expected and the check below must allow equal
    // neighbours.
    static_cast<CZIBVOKUsageDataDay*>(days.AddNew())
        ->m_date.SetDateTime(1990 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 12),
                             1 + static_cast<int>(random() % 28), 0, 0, 0);
  }
  ASSERT_TRUE(leaves.SortByValue(u"Count", FALSE));
  for (INT i = 1; i < leaves.GetCount(); ++i) {
    // Comparing neighbours is enough to prove the whole order, and ASSERT stops at the first break
    // instead of reporting thousands.
    ASSERT_LE(leaves.GetAt(i - 1)->m_count.GetValue(), leaves.GetAt(i)->m_count.GetValue());
  }
  ASSERT_TRUE(leaves.SortByValue(u"Label", TRUE));
  for (INT i = 1; i < leaves.GetCount(); ++i) {
    ASSERT_GE(leaves.GetAt(i - 1)->m_label.GetCString().view(), leaves.GetAt(i)->m_label.GetCString().view());
  }
  ASSERT_TRUE(days.SortByValue(u"Date", FALSE));
  for (INT i = 1; i < days.GetCount(); ++i) {
    ASSERT_LE(days.GetAt(i - 1)->m_date.GetDate(), days.GetAt(i)->m_date.GetDate());
  }
  // Sorting must neither lose nor double a record.
  EXPECT_EQ(days.GetCount(), 10000);
}

}  // namespace

#undef P
