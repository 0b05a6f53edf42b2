// Rows kept between writes of a table: a kept row is found again only while
// every value it was made from is unchanged (texts exactly, numbers and times
// to the bit, nested records value by value, the names and the level), and a
// table written with kept rows is the table written without them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/containers/array_object_values.h"
#include "core/strings/array_string.h"
#include "core/strings/resource.h"
#include "core/tests/value_records.h"
#include "core/textforms/table_text.h"

namespace {

// Two of the tests drive the row cache directly, with Store and Find on a made-up row text, and
// the last one writes whole tables and compares their texts. A record offers its cache through
// GetTableRowCache, which answers by the global g_keep. Written sets that flag for one write and
// turns it back on, so the same records can be written with and without kept rows. AddRecord fills
// the records with values derived from one number, and each test then changes them in place.
#define P u"\uE646"
// P and C are macros holding string literals, not constants, because the texts below are joined by
// placing literals side by side, as in u"rec" P.
#define C u"\uE219"

// The nested record: "Note", "Stamp".
class CKeptNested : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CKeptNested)

 public:
  void GetValueNames(CVOKArrayString& names) const override {
    names.Add(u"Note");
    names.Add(u"Stamp");
  }
  CVOKObject* GetValue(const CString& name) const override {
    // The method is const but hands out a pointer through which the value can be changed, hence
    // the cast.
    auto* self = const_cast<CKeptNested*>(this);
    if (name == CString(u"Note")) return &self->m_note;
    if (name == CString(u"Stamp")) return &self->m_stamp;
    return nullptr;
  }
  CVOKString m_note;
  CVOKTime m_stamp;
};
IMPLEMENT_DYNCREATE(CKeptNested, CVOKObjectWithValues)

// A record that keeps its row while g_keep is set: a text, numbers of each
// kept kind, a time, a nested record, and optionally a value of a kind that
// is never kept (a resource text, or "Leaves", an array of records), or a
// column refused (IsValueValid) on demand.
bool g_keep = true;

class CKeptRecord : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CKeptRecord)

 public:
  void GetValueNames(CVOKArrayString& names) const override {
    for (const char16_t* name : {u"Name", u"Count", u"Id", u"Flag", u"Number", u"Size", u"When", u"Nested"}) {
      names.Add(name);
    }
    // The two flags decide only whether the names are listed. GetValue answers for both names
    // either way.
    if (m_withResource) names.Add(u"Resource");
    if (m_withLeaves) names.Add(u"Leaves");
  }
  // Only Flag can be refused, and only while m_hideFlag is set. GetValueNames still lists it then,
  // so whoever gathers the names has to ask here too, as NamesOf does.
  BOOL IsValueValid(const CString& name) const override { return name == CString(u"Flag") ? !m_hideFlag : TRUE; }
  CVOKObject* GetValue(const CString& name) const override {
    auto* self = const_cast<CKeptRecord*>(this);
    const auto is = [&name](std::u16string_view other) { return name.view() == other; };
    if (is(u"Name")) return &self->m_name;
    if (is(u"Count")) return &self->m_count;
    if (is(u"Id")) return &self->m_id;
    if (is(u"Flag")) return &self->m_flag;
    if (is(u"Number")) return &self->m_number;
    if (is(u"Size")) return &self->m_size;
    if (is(u"When")) return &self->m_when;
    if (is(u"Nested")) return &self->m_nested;
    if (is(u"Resource")) return &self->m_resource;
    if (is(u"Leaves")) return &self->m_leaves;
    return nullptr;
  }
  // With g_keep off the record offers no cache, but m_kept is not emptied. Rows kept by an earlier
  // write are still there when the flag comes back on, and must then be matched against the
  // current values.
  CVOKTableRowCache* GetTableRowCache() const override { return g_keep ? &m_kept : nullptr; }

  CVOKString m_name;
  mDWORD m_count;
  mDWORDID m_id;
  mBOOL m_flag;
  mINT m_number;
  mSIZE m_size;
  CVOKTime m_when;
  CKeptNested m_nested;
  CVOKStringResource m_resource;
  CTestLeaves m_leaves;
  bool m_withResource = false;
  bool m_withLeaves = false;
  bool m_hideFlag = false;
  // Mutable because the const GetTableRowCache gives out a pointer to it that is not const.
  mutable CVOKTableRowCache m_kept;
};
IMPLEMENT_DYNCREATE(CKeptRecord, CVOKObjectWithValues)

class CKeptRecords : public CVOKArrayObjectWithValuesOf<CKeptRecord> {
  DECLARE_DYNCREATE(CKeptRecords)
};
IMPLEMENT_DYNCREATE(CKeptRecords, CVOKArrayObjectWithValues)

CKeptRecord* AddRecord(CKeptRecords& records, const char16_t* name, DWORD count) {
  auto* record = static_cast<CKeptRecord*>(records.AddNew());
  record->m_name = name;
  record->m_count.SetValue(count);
  // The remaining values follow from count. For 3 they are id 103, flag 1, number -3, size 8 and
  // the 4th of March 2024.
  record->m_id.SetValue(count + 100);
  record->m_flag.SetValue(count % 2);
  record->m_number.SetValue(-static_cast<INT>(count));
  // The remainder keeps the shift at 39 or less, within the 64 bits, and the one in the next line
  // keeps the day between 1 and 27, valid in March.
  record->m_size.SetValue(ULONGLONG{1} << (count % 40));
  record->m_when = CVOKTime(2024, 3, 1 + static_cast<int>(count % 27), 12, 30, 15);
  record->m_nested.m_note = CString(u"note" C) + name;
  record->m_nested.m_stamp = CVOKTime(2023, 1, 2, 3, 4, 5);
  return record;
}

std::u16string Written(const CKeptRecords& records, bool keep, int level = kVOKTableTopLevel) {
  g_keep = keep;
  CVOKString text;
  // EXPECT, unlike ASSERT, goes on after a failure, so g_keep is set back in that case too.
  EXPECT_TRUE(records.SaveToTextAtLevel(text, level, nullptr));
  g_keep = true;
  return std::u16string(text.GetCString().view());
}

// Works on a copy and leaves the time given unchanged. The span is in days, so 1.0 / 86400000.0 is
// one millisecond and 2.5 is two days and twelve hours.
CVOKTime Later(const CVOKTime& time, double days) {
  CVOKTime later = time;
  CVOKTimeSpan span;
  span.SetSpan(days);
  later.AddSpan(span);
  return later;
}

// The names the writer gives the record's row.
void NamesOf(const CKeptRecord& record, CVOKArrayString& names) {
  record.GetValueNames(names);
  // Runs from the end because removing a name moves the later ones down. With Flag hidden, index 3
  // goes and seven of the eight names stay.
  for (INT i = names.GetCount() - 1; i >= 0; --i) {
    if (!record.IsValueValid(names.GetAtPtr(i)->GetCString())) names.RemoveAt(i);
  }
}

TEST(KeptRows, RowIsFoundAgainOnlyWhileEveryValueIsUnchanged) {
  struct Change {
    const char* name;
    std::function<void(CKeptRecord&)> apply;
  };
  const std::vector<Change> changes = {
      {"text", [](CKeptRecord& r) { r.m_name = u"Other"; }},
      {"text in case only", [](CKeptRecord& r) { r.m_name = u"ALPHA"; }},
      {"count", [](CKeptRecord& r) { r.m_count.SetValue(r.m_count.GetValue() + 1); }},
      {"identifier", [](CKeptRecord& r) { r.m_id.SetValue(0); }},
      {"flag", [](CKeptRecord& r) { r.m_flag.SetValue(r.m_flag.GetValue() ? FALSE : TRUE); }},
      {"signed number", [](CKeptRecord& r) { r.m_number.SetValue(5); }},
      {"size", [](CKeptRecord& r) { r.m_size.SetValue(r.m_size.GetValue() + 1); }},
      // A millisecond: the text (to the second) stays, the row is written
      // again all the same.
      {"time within its second", [](CKeptRecord& r) { r.m_when = Later(r.m_when, 1.0 / 86400000.0); }},
      {"time's status", [](CKeptRecord& r) { r.m_when.SetStatus(r.m_when.GetStatus() + 1); }},
      {"nested text", [](CKeptRecord& r) { r.m_nested.m_note = u"changed"; }},
      {"nested time", [](CKeptRecord& r) { r.m_nested.m_stamp = Later(r.m_nested.m_stamp, 1.0); }},
      {"value set through its name",
       [](CKeptRecord& r) {
         // Changes the count from 3 to 7 through the pointer GetValue returns, without naming the
         // member. The cache has to notice this by comparing values.
         const mDWORD seven(7);
         r.GetValue(u"Count")->SetFrom(&seven);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    CKeptRecords records;
    CKeptRecord* record = AddRecord(records, u"alpha", 3);
    CVOKArrayString names;
    NamesOf(*record, names);
    // The text is not what a writer would produce, so finding "row" again shows that Find returns
    // the stored text.
    record->m_kept.Store(*record, kVOKTableTopLevel, names, u"row");
    const std::u16string* kept = record->m_kept.Find(*record, kVOKTableTopLevel, names);
    // ASSERT, because the next line reads through the pointer.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, u"row");
    EXPECT_EQ(record->m_kept.Find(*record, kVOKTableTopLevel + 1, names), nullptr);

    CKeptRecords saved;
    // The copy is taken before the change, so that the old values, the time's status included, can
    // be put back afterwards.
    saved.SetFrom(&records);
    change.apply(*record);
    EXPECT_EQ(record->m_kept.Find(*record, kVOKTableTopLevel, names), nullptr);
    // The same values again: the row is found again.
    record->SetFrom(saved.GetAt(0));
    // The failed Find before this must not have discarded the row, since nothing stores it again.
    EXPECT_NE(record->m_kept.Find(*record, kVOKTableTopLevel, names), nullptr);
  }
}

TEST(KeptRows, RowsWithValuesOfOtherKindsAreNotKept) {
  CKeptRecords records;
  CKeptRecord* withResource = AddRecord(records, u"a", 1);
  withResource->m_withResource = true;
  withResource->m_resource.SetResourceID(15000001);
  CKeptRecord* withLeaves = AddRecord(records, u"b", 2);
  withLeaves->m_withLeaves = true;
  AddLeaf(withLeaves->m_leaves, u"leaf", 1);
  for (CKeptRecord* record : {withResource, withLeaves}) {
    CVOKArrayString names;
    NamesOf(*record, names);
    record->m_kept.Store(*record, kVOKTableTopLevel, names, u"row");
    // Store was called for both records, yet nothing may be found: one value of a kind that is
    // never kept rules out the whole row.
    EXPECT_EQ(record->m_kept.Find(*record, kVOKTableTopLevel, names), nullptr);
  }
}

TEST(KeptRows, TableWrittenWithKeptRowsIsTheTableWrittenWithout) {
  CKeptRecords records;
  for (DWORD i = 0; i < 6; ++i) {
    // Gives six records with counts 0 to 5, whose names end in the letters a to f after the P
    // character.
    AddRecord(records, (std::u16string(u"rec" P) + static_cast<char16_t>(u'a' + i)).c_str(), i);
  }
  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  // The steps run in order on the same records and build on each other, so an index means the
  // position left by the steps before. After the two removals the counts are 1, 99, 4 and 5.
  // Moving or inserting a step changes which record the later ones touch.
  const std::vector<Step> steps = {
      {"nothing changed", [] {}},
      {"one record's count", [&] { records.GetAt(2)->m_count.SetValue(99); }},
      {"a text with separators", [&] { records.GetAt(4)->m_name = u"x" P C "y"; }},
      {"a text in case only", [&] { records.GetAt(0)->m_name = u"REC" P "A"; }},
      {"a nested time", [&] { records.GetAt(1)->m_nested.m_stamp = Later(records.GetAt(1)->m_nested.m_stamp, 2.5); }},
      {"a record removed", [&] { records.RemoveAt(3); }},
      {"the first record removed", [&] { records.RemoveAt(0); }},
      {"a record added", [&] { AddRecord(records, u"new", 17); }},
      {"records reordered", [&] { ASSERT_TRUE(records.SortByValue(u"Count", TRUE)); }},
      {"a column refused by the first record", [&] { static_cast<CKeptRecord*>(records.GetAt(0))->m_hideFlag = true; }},
      {"the column back", [&] { static_cast<CKeptRecord*>(records.GetAt(0))->m_hideFlag = false; }},
      {"a value of a kind never kept",
       [&] {
         records.GetAt(1)->m_withResource = true;
         records.GetAt(1)->m_resource.SetResourceID(15000002);
       }},
      {"records read from a text",
       [&] {
         // The text is taken before the count is set to 1234, so the records differ from it when
         // it is loaded.
         const CVOKString text(CString(Written(records, false)));
         records.GetAt(0)->m_count.SetValue(1234);
         ASSERT_TRUE(records.LoadFromText(text));
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply();
    // Twice: the second write finds every row again.
    const std::u16string without = Written(records, false);
    // The first write with keeping on meets rows kept before the step, where a stale one would
    // show as a difference from the text written without them.
    EXPECT_EQ(Written(records, true), without);
    EXPECT_EQ(Written(records, true), without);
  }
  // Rows kept at the top level are not taken one level deeper, nor back.
  EXPECT_EQ(Written(records, true, kVOKTableTopLevel + 1), Written(records, false, kVOKTableTopLevel + 1));
  // The write one level deeper came in between, so a row kept there and wrongly matched at the top
  // level would show here.
  EXPECT_EQ(Written(records, true), Written(records, false));
}

}  // namespace

#undef P
#undef C
