// The table form of records: cells as the values' own texts, the stored form of
// every kind of value, the version, names and one row per record, reading into
// kept records, empty tables, columns from the first record, separators and
// escapes inside values, and nested tables (value_records.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/binary/binary.h"
#include "core/containers/array_object_values.h"
#include "core/tests/value_records.h"
#include "core/textforms/table_text.h"
#include "core/values.h"

namespace {

#define P u"\uE646"
#define C u"\uE219"

CString CellText(const CVOKObject& value) {
  CVOKString out;
  EXPECT_TRUE(value.SaveToText(out));
  return out.GetCString();
}

void FillLeaves(CTestLeaves& leaves, std::initializer_list<std::pair<LPCWSTR, DWORD>> rows) {
  for (const auto& [label, count] : rows) AddLeaf(leaves, label, count);
}

// Three levels: tops > middles > leaves, with escapes at every level.
void FillTops(CTestTops& tops, int topCount = 2, int middleCount = 2) {
  for (int t = 0; t < topCount; ++t) {
    auto* top = static_cast<CTestTop*>(tops.AddNew());
    top->m_name = t == 0 ? CString(u"first" P "top") : CString(u"second");
    for (int m = 0; m < middleCount; ++m) {
      auto* middle = static_cast<CTestMiddle*>(top->m_middles.AddNew());
      middle->m_title = CString(u"mid" C) + CString(std::u16string(1, static_cast<char16_t>(u'0' + m)));
      middle->m_child.m_label = u"child" P C "\uE367\uE467\uE363";
      middle->m_child.m_count.SetValue(7);
      AddLeaf(middle->m_leaves, u"leaf" P "x", 1);
      AddLeaf(middle->m_leaves, u"leaf" C "y", 2);
      AddLeaf(middle->m_leaves, u"", 0);
    }
  }
}

void ExpectSameTops(CTestTops& a, CTestTops& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (INT t = 0; t < a.GetCount(); ++t) {
    CTestTop* x = a.GetAt(t);
    CTestTop* y = b.GetAt(t);
    EXPECT_EQ(x->m_name.GetCString(), y->m_name.GetCString());
    ASSERT_EQ(x->m_middles.GetCount(), y->m_middles.GetCount());
    for (INT m = 0; m < x->m_middles.GetCount(); ++m) {
      CTestMiddle* p = x->m_middles.GetAt(m);
      CTestMiddle* q = y->m_middles.GetAt(m);
      EXPECT_EQ(p->m_title.GetCString(), q->m_title.GetCString());
      EXPECT_EQ(p->m_child.m_label.GetCString(), q->m_child.m_label.GetCString());
      EXPECT_EQ(p->m_child.m_count.GetValue(), q->m_child.m_count.GetValue());
      ASSERT_EQ(p->m_leaves.GetCount(), q->m_leaves.GetCount());
      for (INT l = 0; l < p->m_leaves.GetCount(); ++l) {
        EXPECT_EQ(p->m_leaves.GetAt(l)->m_label.GetCString(), q->m_leaves.GetAt(l)->m_label.GetCString());
        EXPECT_EQ(p->m_leaves.GetAt(l)->m_count.GetValue(), q->m_leaves.GetAt(l)->m_count.GetValue());
      }
    }
  }
}

// One value of each class the writer and reader handle straight: "Text",
// "Number", "Signed", "Long", "Flag", "Size", and "Id", a derived number
// class that goes the general way.
class CTestPlain : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestPlain)

 public:
  static constexpr LPCWSTR kNames[] = {u"Text", u"Number", u"Signed", u"Long", u"Flag", u"Size", u"Id"};
  void GetValueNames(CVOKArrayString& names) const override {
    for (LPCWSTR name : kNames) names.Add(name);
  }
  CVOKObject* GetValue(const CString& name) const override {
    return GetValueAt(VOKFindValueName(name, kNames, static_cast<int>(std::size(kNames))));
  }
  CVOKObject* GetValueAt(int at) const override {
    auto* self = const_cast<CTestPlain*>(this);
    CVOKObject* const values[] = {&self->m_text, &self->m_number, &self->m_signed, &self->m_long,
                                  &self->m_flag, &self->m_size,   &self->m_id};
    return at >= 0 && at < static_cast<int>(std::size(values)) ? values[at] : nullptr;
  }

  CVOKString m_text;
  mDWORD m_number;
  mINT m_signed;
  mLONG m_long;
  mBOOL m_flag;
  mSIZE m_size;
  mDWORDID m_id;
};
IMPLEMENT_DYNCREATE(CTestPlain, CVOKObjectWithValues)

class CTestPlains : public CVOKArrayObjectWithValuesOf<CTestPlain> {
  DECLARE_DYNCREATE(CTestPlains)
};
IMPLEMENT_DYNCREATE(CTestPlains, CVOKArrayObjectWithValues)

// Each cell of a row is the text the value's own SaveToText gives, and each
// cell read gives the value (and the answer) its own LoadFromText gives.
TEST(TableTextTest, CellsAreTheValuesOwnTexts) {
  struct Row {
    LPCWSTR text;
    DWORD number;
    INT signedNumber;
    ULONGLONG size;
    BOOL flag;
  };
  const Row rows[] = {
      {u"", 0, 0, 0, FALSE},
      {u"plain text", 4294967295u, -2147483647 - 1, 0xFEDCBA9876543210ull, TRUE},
      {u"a" P "b" C "c", 10, -1, 1, 7},
      {u"\uE218\uE500\uFFFF", 1234567, 2147483647, 0xFFFFFFFFFFFFFFFFull, FALSE},
  };
  CTestPlains table;
  for (const Row& row : rows) {
    auto* record = static_cast<CTestPlain*>(table.AddNew());
    record->m_text = row.text;
    record->m_number.SetValue(row.number);
    record->m_signed.SetValue(row.signedNumber);
    record->m_long.SetValue(row.signedNumber / -2);
    record->m_flag.SetValue(row.flag);
    record->m_size.SetValue(row.size);
    record->m_id.SetValue(row.number / 3);
  }
  CVOKString text;
  ASSERT_TRUE(table.SaveToText(text));
  CString expected(u"9" P "Text" C "Number" C "Signed" C "Long" C "Flag" C "Size" C "Id");
  for (INT r = 0; r < table.GetCount(); ++r) {
    expected += CString(u"" P);
    for (int i = 0; i < static_cast<int>(std::size(CTestPlain::kNames)); ++i) {
      CString cell = CellText(*table.GetAt(r)->GetValueAt(i));
      cell.Replace(u"" P, u"\uE364");  // the escapes of the top level
      cell.Replace(u"" C, u"\uE464");
      if (i > 0) expected += CString(u"" C);
      expected += cell;
    }
  }
  EXPECT_EQ(text.GetCString(), expected);

  // Cells as another writer may have left them: each column's value read
  // by the table against the same value reading the cell by itself.
  const LPCWSTR cells[] = {u"",
                           u"0",
                           u"1",
                           u"00",
                           u"12a",
                           u"h12",
                           u"H",
                           u"-7",
                           u"--7",
                           u"4294967296",
                           u"Yes",
                           u"true",
                           u"2",
                           u"abc",
                           u"0123456789abcdef",
                           u"0123456789ABCDEG",
                           u"123456789abcdef0a",
                           u"\uE364",
                           u"1\uE364"};
  for (int i = 0; i < static_cast<int>(std::size(CTestPlain::kNames)); ++i) {
    for (LPCWSTR cell : cells) {
      SCOPED_TRACE(testing::Message() << "column " << i << " cell " << CString(cell).GetLength());
      CString source(u"9" P);
      source += CString(CTestPlain::kNames[i]);
      source += CString(u"" P);
      source += CString(cell);
      CTestPlains read;
      const BOOL readAnswer = read.LoadFromText(CVOKString(source));
      ASSERT_EQ(read.GetCount(), 1);

      CTestPlain alone;
      CString decoded(cell);
      decoded.Replace(u"\uE364", u"" P);
      const BOOL aloneAnswer = alone.GetValueAt(i)->LoadFromText(CVOKString(decoded));
      EXPECT_EQ(readAnswer, aloneAnswer);
      EXPECT_EQ(CellText(*read.GetAt(0)->GetValueAt(i)), CellText(*alone.GetValueAt(i)));
    }
  }
}

// A record of every kind of value a table holds: the plain values, a
// time, a byte block, a record and lists of records one level deeper.
class CTestEveryKind : public CTestPlain {
  DECLARE_DYNCREATE(CTestEveryKind)

 public:
  static constexpr LPCWSTR kMoreNames[] = {u"Time", u"Bytes", u"Child", u"Leaves", u"None"};
  void GetValueNames(CVOKArrayString& names) const override {
    CTestPlain::GetValueNames(names);
    for (LPCWSTR name : kMoreNames) names.Add(name);
  }
  CVOKObject* GetValue(const CString& name) const override {
    if (CVOKObject* plain = CTestPlain::GetValue(name)) return plain;
    auto* self = const_cast<CTestEveryKind*>(this);
    CVOKObject* const values[] = {&self->m_time, &self->m_bytes, &self->m_child, &self->m_leaves, &self->m_none};
    const int at = VOKFindValueName(name, kMoreNames, static_cast<int>(std::size(kMoreNames)));
    return at >= 0 ? values[at] : nullptr;
  }

  CVOKTime m_time;
  CVOKBinary m_bytes;
  CTestLeaf m_child;
  CTestLeaves m_leaves;
  CTestLeaves m_none;
};
IMPLEMENT_DYNCREATE(CTestEveryKind, CTestPlain)

class CTestEveryKinds : public CVOKArrayObjectWithValuesOf<CTestEveryKind> {
  DECLARE_DYNCREATE(CTestEveryKinds)
};
IMPLEMENT_DYNCREATE(CTestEveryKinds, CVOKArrayObjectWithValues)

// The text with every character outside printable ASCII as \uXXXX.
std::string Shown(const CString& text) {
  std::string shown;
  for (const char16_t ch : text.view()) {
    if (ch >= 0x20 && ch < 0x7F && ch != u'\\') {
      shown.push_back(static_cast<char>(ch));
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(ch));
      shown += code;
    }
  }
  return shown;
}

// The stored form of a table of every kind of value, character for
// character, and the same text written again after reading it back.
TEST(TableTextTest, StoredFormOfEveryKindOfValue) {
  CTestEveryKinds table;
  for (int r = 0; r < 2; ++r) {
    auto* record = static_cast<CTestEveryKind*>(table.AddNew());
    if (r == 1) continue;  // the second row: every value as new
    record->m_text = u"a" P "b" C "c\uE365";
    record->m_number.SetValue(4294967295u);
    record->m_signed.SetValue(-2147483647 - 1);
    record->m_long.SetValue(-12);
    record->m_flag.SetValue(TRUE);
    record->m_size.SetValue(0x0123456789ABCDEFull);
    record->m_id.SetValue(77);
    record->m_time.SetDateTime(2024, 2, 29, 23, 59, 58);
    const BYTE bytes[] = {0x00, 0x7F, 0xFF};
    record->m_bytes.SetData(bytes, 3);
    record->m_child.m_label = u"child" C;
    record->m_child.m_count.SetValue(5);
    AddLeaf(record->m_leaves, u"x" P "y", 1);
    AddLeaf(record->m_leaves, u"", 0);
  }
  CVOKString text;
  ASSERT_TRUE(table.SaveToText(text));
  const char* const expected =
      R"(9)"
      R"(\uE646Text\uE219Number\uE219Signed\uE219Long\uE219Flag\uE219Size\uE219Id\uE219Time\uE219Bytes\uE219Child\uE219Leaves\uE219None)"
      R"(\uE646a\uE364b\uE464c\uE365\uE2194294967295\uE219-2147483648\uE219-12\uE2191\uE219EFCDAB8967452301\uE21977\uE21920240229235958\uE219007FFF\uE2199\uE364Label\uE464Count\uE464Data\uE364child\uE465\uE4645\uE464\uE2199\uE364Label\uE464Count\uE464Data\uE364x\uE365y\uE4641\uE464\uE364\uE4640\uE464\uE219)"
      R"(\uE646\uE2190\uE2190\uE2190\uE2190\uE2190000000000000000\uE2190\uE219\uE219\uE2199\uE364Label\uE464Count\uE464Data\uE364\uE4640\uE464\uE219\uE219)";
  EXPECT_EQ(Shown(text.GetCString()), expected);

  CTestEveryKinds back;
  ASSERT_TRUE(back.LoadFromText(text));
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetAt(0)->m_leaves.GetAt(0)->m_label.GetCString(), CString(u"x" P "y"));
  EXPECT_EQ(back.GetAt(0)->m_time.GetDate(), table.GetAt(0)->m_time.GetDate());
  EXPECT_EQ(CellText(back), text.GetCString());
}

// Records that say Clear leaves them as new, so that a table read into
// their array fills them again: a leaf found by name, and a record with a
// value-name index holding a list of such leaves.
class CTestReusedLeaf : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestReusedLeaf)

 public:
  void GetValueNames(CVOKArrayString& names) const override {
    names.Add(u"Label");
    names.Add(u"Count");
  }
  CVOKObject* GetValue(const CString& name) const override {
    auto* self = const_cast<CTestReusedLeaf*>(this);
    if (name.CompareNoCase(u"Label") == 0) return &self->m_label;
    if (name.CompareNoCase(u"Count") == 0) return &self->m_count;
    return nullptr;
  }
  const CRuntimeClass* GetClassClearedAsNew() const override { return RUNTIME_CLASS(CTestReusedLeaf); }

  CVOKString m_label;
  mDWORD m_count;
};
IMPLEMENT_DYNCREATE(CTestReusedLeaf, CVOKObjectWithValues)

class CTestReusedLeaves : public CVOKArrayObjectWithValuesOf<CTestReusedLeaf> {
  DECLARE_DYNCREATE(CTestReusedLeaves)
};
IMPLEMENT_DYNCREATE(CTestReusedLeaves, CVOKArrayObjectWithValues)

class CTestReused : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CTestReused)

 public:
  static constexpr LPCWSTR kNames[] = {u"Text", u"Number", u"Flag", u"Size", u"Time", u"Leaves"};
  void GetValueNames(CVOKArrayString& names) const override {
    for (LPCWSTR name : kNames) names.Add(name);
  }
  const CVOKValueNameIndex* GetValueNameIndex() const override {
    static const CVOKValueNameIndex index(kNames, static_cast<int>(std::size(kNames)));
    return &index;
  }
  CVOKObject* GetValue(const CString& name) const override { return GetValueAt(GetValueNameIndex()->Find(name)); }
  CVOKObject* GetValueAt(int at) const override {
    auto* self = const_cast<CTestReused*>(this);
    CVOKObject* const values[] = {&self->m_text, &self->m_number, &self->m_flag,
                                  &self->m_size, &self->m_time,   &self->m_leaves};
    return at >= 0 && at < static_cast<int>(std::size(values)) ? values[at] : nullptr;
  }
  const CRuntimeClass* GetClassClearedAsNew() const override { return RUNTIME_CLASS(CTestReused); }

  CVOKString m_text;
  mDWORD m_number;
  mBOOL m_flag;
  mSIZE m_size;
  CVOKTime m_time;
  CTestReusedLeaves m_leaves;
};
IMPLEMENT_DYNCREATE(CTestReused, CVOKObjectWithValues)

class CTestReuseds : public CVOKArrayObjectWithValuesOf<CTestReused> {
  DECLARE_DYNCREATE(CTestReuseds)
};
IMPLEMENT_DYNCREATE(CTestReuseds, CVOKArrayObjectWithValues)

// A record derived from one filled again, with state besides its values,
// which does not answer for itself.
class CTestReusedMore : public CTestReused {
  DECLARE_DYNCREATE(CTestReusedMore)

 public:
  int m_mark = 0;
};
IMPLEMENT_DYNCREATE(CTestReusedMore, CTestReused)

void FillReused(CTestReuseds& table, int rows, LPCWSTR text) {
  for (int r = 0; r < rows; ++r) {
    auto* record = static_cast<CTestReused*>(table.AddNew());
    record->m_text = CString(text) + CString(static_cast<WCHAR>(u'0' + r));
    record->m_number.SetValue(static_cast<DWORD>(1000 + r));
    record->m_flag.SetValue(TRUE);
    record->m_size.SetValue(0xABCDull << r);
    record->m_time.SetDateTime(2020, 1 + r, 2, 3, 4, 5);
    for (int l = 0; l <= r; ++l) {
      auto* leaf = static_cast<CTestReusedLeaf*>(record->m_leaves.AddNew());
      leaf->m_label = CString(text) + CString(u" leaf");
      leaf->m_count.SetValue(static_cast<DWORD>(l + 7));
    }
  }
}

// A table read into an array whose records are filled again gives the
// same answer and the same records as one read into a new array, whatever
// the records held before: values a row does not set are as new.
TEST(TableTextTest, ReadingIntoKeptRecordsIsReadingIntoNewOnes) {
  CTestReuseds source;
  FillReused(source, 3, u"a long text that needs memory of its own");
  const CString saved = CellText(source);
  const CString savedOne = CellText(*source.GetAt(1));
  // A list of leaves written at the top level, as a cell one level deeper:
  // its separators escaped, and its own escapes those of the wrong level.
  CString leaves = CellText(source.GetAt(2)->m_leaves);
  leaves.Replace(u"" P, u"\uE364");
  leaves.Replace(u"" C, u"\uE464");
  const CString nestedLeaves = CString(u"9" P "Leaves" C "Text" P) + leaves + CString(u"" C "t");
  const CString texts[] = {
      saved,
      savedOne,
      CString(u"9" P "Text" P "only the text" P "and another"),
      CString(u"9" P "Unknown" C "Number" P "x" C "5"),
      CString(u"9" P "Number" C "Flag" C "Size" C "Text" P "H7" C "2" C "zz" C "ok" P "8" C "1" C "0000000000000001" C
              "b"),
      CString(u"9" P "Text" C "Number" P "too few cells" P "c" C "9"),
      nestedLeaves,
      CString(u"9" P "Leaves" P "9\uE364Label\uE464Count\uE364x\uE4641\uE364y\uE464\uE365"),
      CString(u"6" P "Text" C "Number" P "a\uEE38AROV5100b" C "3"),
      CString(u"9" P "Text" P "\uE364"),
      CString(u"7" P "Text" P "x"),
      CString(u"0" P "Text" P "x"),
      CString(u"9"),
      CString(),
  };
  for (const CString& text : texts) {
    SCOPED_TRACE(testing::Message() << "table of " << text.GetLength() << " characters");
    for (const int before : {0, 1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << before << " records before");
      CTestReuseds fresh;
      const BOOL freshAnswer = fresh.LoadFromText(CVOKString(text));
      CTestReuseds kept;
      FillReused(kept, before, u"stale");
      const CTestReused* firstBefore = before > 0 ? kept.GetAt(0) : nullptr;
      EXPECT_EQ(kept.LoadFromText(CVOKString(text)), freshAnswer);
      ASSERT_EQ(kept.GetCount(), fresh.GetCount());
      for (INT r = 0; r < fresh.GetCount(); ++r) {
        EXPECT_EQ(CellText(*kept.GetAt(r)), CellText(*fresh.GetAt(r))) << "row " << r;
        EXPECT_EQ(kept.GetAt(r)->m_time.GetStatus(), fresh.GetAt(r)->m_time.GetStatus()) << "row " << r;
      }
      if (text == saved && firstBefore != nullptr) {
        EXPECT_EQ(kept.GetAt(0), firstBefore);  // filled again
      }
    }
  }

  // The text may be a value of a record of the array it is read into.
  CTestReuseds table;
  FillReused(table, 2, u"x");
  table.GetAt(1)->m_text = saved;
  ASSERT_TRUE(table.LoadFromText(table.GetAt(1)->m_text));
  EXPECT_EQ(CellText(table), saved);
}

// Records whose class does not say Clear leaves them as new, or whose
// class is derived from one that does, are deleted and new ones read.
TEST(TableTextTest, ReadingReplacesRecordsThatCannotBeFilledAgain) {
  CTestLeaves leaves;
  AddLeaf(leaves, u"old", 1);
  leaves.GetAt(0)->m_data.SetData(reinterpret_cast<const BYTE*>("ab"), 2);
  ASSERT_TRUE(leaves.LoadFromText(CVOKString(u"9" P "Label" P "new")));
  ASSERT_EQ(leaves.GetCount(), 1);
  EXPECT_EQ(leaves.GetAt(0)->m_data.GetSize(), 0);
  EXPECT_EQ(leaves.GetAt(0)->m_label.GetCString(), CString(u"new"));

  CTestReuseds table;
  FillReused(table, 1, u"plain");
  CTestReusedMore more;
  more.m_mark = 7;
  ASSERT_TRUE(table.Add(&more));
  static_cast<CTestReusedMore*>(table.GetAt(1))->m_mark = 7;
  ASSERT_TRUE(table.LoadFromText(CVOKString(u"9" P "Text" P "a" P "b")));
  ASSERT_EQ(table.GetCount(), 2);
  EXPECT_EQ(table.GetAt(1)->GetRuntimeClass(), RUNTIME_CLASS(CTestReused));
  EXPECT_EQ(table.GetAt(1)->m_text.GetCString(), CString(u"b"));
}

// A table written into a text that held a longer or a shorter one is
// exactly the table; a refused write leaves the text empty.
TEST(TableTextTest, WritingReplacesWhatTheTextHeld) {
  CTestReuseds big;
  FillReused(big, 40, u"some text of a row");
  CTestReuseds small;
  FillReused(small, 1, u"s");
  const CString bigText = CellText(big);
  const CString smallText = CellText(small);
  CVOKString text;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(big.SaveToText(text));
    EXPECT_EQ(text.GetCString(), bigText);
    ASSERT_TRUE(small.SaveToText(text));
    EXPECT_EQ(text.GetCString(), smallText);
  }
  ASSERT_TRUE(big.SaveToText(text));
  big.GetAt(39)->m_text = u"refused \uE364";
  EXPECT_FALSE(big.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
  big.GetAt(39)->m_text = u"fine again";
  ASSERT_TRUE(big.SaveToText(text));
  CTestReuseds back;
  ASSERT_TRUE(back.LoadFromText(text));
  EXPECT_EQ(back.GetAt(39)->m_text.GetCString(), CString(u"fine again"));
}

TEST(TableTextTest, WritesVersionNamesAndOneRowPerRecord) {
  CTestLeaves leaves;
  FillLeaves(leaves, {{u"a", 1}, {u"b", 2}});
  EXPECT_EQ(CellText(leaves), CString(u"9" P "Label" C "Count" C "Data" P "a" C "1" C "" P "b" C "2" C ""));

  CTestLeaves back;
  ASSERT_TRUE(back.LoadFromText(CVOKString(CellText(leaves))));
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetAt(1)->m_label.GetCString(), CString(u"b"));
  EXPECT_EQ(back.GetAt(1)->m_count.GetValue(), 2u);
}

TEST(TableTextTest, EmptyTablesAndTablesWithoutRows) {
  CTestLeaves leaves;
  EXPECT_EQ(CellText(leaves), CString());
  AddLeaf(leaves, u"stale", 1);
  EXPECT_TRUE(leaves.LoadFromText(CVOKString()));
  EXPECT_EQ(leaves.GetCount(), 0);

  AddLeaf(leaves, u"stale", 1);
  EXPECT_TRUE(leaves.LoadFromText(CVOKString(u"9" P "Label" C "Count")));
  EXPECT_EQ(leaves.GetCount(), 0);
  // "9" alone has no names.
  EXPECT_FALSE(leaves.LoadFromText(CVOKString(u"9")));
  // Version 0 (or a version that is not a number).
  EXPECT_FALSE(leaves.LoadFromText(CVOKString(u"0" P "Label" P "a")));
  EXPECT_FALSE(leaves.LoadFromText(CVOKString(u"x" P "Label" P "a")));
}

TEST(TableTextTest, ColumnsAreTheFirstRecordsValidNames) {
  CTestMiddles middles;
  auto* middle = static_cast<CTestMiddle*>(middles.AddNew());
  middle->m_hidden = u"secret";
  const CString text = CellText(middles);
  EXPECT_EQ(text.Find(u"Hidden"), -1);
  EXPECT_EQ(text.Find(u"secret"), -1);
  EXPECT_EQ(text.Left(text.Find(P, 2)), CString(u"9" P "Title" C "Leaves" C "Child"));
}

TEST(TableTextTest, EmptyValuesReadBack) {
  // A table whose only column is empty in some rows: an empty row part.
  CTestNotes notes;
  for (LPCWSTR note : {u"", u"x", u""}) static_cast<CTestNote*>(notes.AddNew())->m_note = note;
  const CString text = CellText(notes);
  EXPECT_EQ(text, CString(u"9" P "Note" P "" P "x" P ""));
  CTestNotes back;
  ASSERT_TRUE(back.LoadFromText(CVOKString(text)));
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.GetAt(0)->m_note.GetCString(), CString());
  EXPECT_EQ(back.GetAt(1)->m_note.GetCString(), CString(u"x"));

  // All values empty, a nested list without records and an empty child.
  CTestMiddles middles;
  middles.AddNew();
  CTestMiddles again;
  ASSERT_TRUE(again.LoadFromText(CVOKString(CellText(middles))));
  ASSERT_EQ(again.GetCount(), 1);
  EXPECT_EQ(again.GetAt(0)->m_leaves.GetCount(), 0);
  EXPECT_EQ(CellText(again), CellText(middles));

  // Records without any value names.
  CVOKArrayObjectWithValuesPlain plain;
  plain.AddNew();
  plain.AddNew();
  CVOKArrayObjectWithValuesPlain plainBack;
  ASSERT_TRUE(plainBack.LoadFromText(CVOKString(CellText(plain))));
  EXPECT_EQ(plainBack.GetCount(), 2);
}

TEST(TableTextTest, SeparatorsAndEscapesInsideValues) {
  struct Case {
    std::u16string value;
    bool writable;
  };
  const Case cases[] = {
      {u"a" P "b", true},
      {u"a" C "b", true},
      {P C P, true},
      {u"\uE365\uE465\uE300\uE463\uE564", true},  // escapes of other levels
      {u"\uEE38AROV5100", true},                  // an older escape is text in version 9
      {u"\uE291AROV6100", true},
      {u"x\uE364", false},  // the level's own escapes would read back as separators
      {u"\uE464x", false},
  };
  for (const Case& c : cases) {
    CTestLeaves leaves;
    AddLeaf(leaves, CString(c.value), 3);
    AddLeaf(leaves, u"after", 4);
    CVOKString text(u"stale");
    ASSERT_EQ(leaves.SaveToText(text), c.writable ? TRUE : FALSE);
    if (!c.writable) {
      EXPECT_TRUE(text.IsEmpty());
      continue;
    }
    CTestLeaves back;
    ASSERT_TRUE(back.LoadFromText(text));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(0)->m_label.GetCString().view(), c.value);
    EXPECT_EQ(back.GetAt(1)->m_label.GetCString(), CString(u"after"));
  }
}

TEST(TableTextTest, NestedTablesUseTheEscapesOfTheirLevel) {
  CTestMiddles middles;
  auto* middle = static_cast<CTestMiddle*>(middles.AddNew());
  middle->m_title = u"t";
  AddLeaf(middle->m_leaves, u"a", 1);
  AddLeaf(middle->m_leaves, u"b", 2);
  middle->m_child.m_label = u"c";
  // The leaves are a table of level 101 whose separators the top level
  // escapes; the child is a one-row table of level 101.
  EXPECT_EQ(CellText(middles), CString(u"9" P "Title" C "Leaves" C "Child" P "t" C
                                       "9\uE364Label\uE464Count\uE464Data\uE364a\uE4641\uE464\uE364b\uE4642\uE464" C
                                       "9\uE364Label\uE464Count\uE464Data\uE364c\uE4640\uE464"));
}

TEST(TableTextTest, RoundTripsTwoAndThreeLevelsDeep) {
  CTestTops tops;
  FillTops(tops);
  const CString text = CellText(tops);
  // Leaf texts at level 102 keep their own escapes through both parents.
  EXPECT_NE(text.Find(u"leaf\uE366x"), -1);
  EXPECT_NE(text.Find(u"leaf\uE466y"), -1);
  CTestTops back;
  ASSERT_TRUE(back.LoadFromText(CVOKString(text)));
  ExpectSameTops(tops, back);
  EXPECT_EQ(CellText(back), text);

  // Two levels: one top record alone, as a one-row table.
  CTestTop single;
  ASSERT_TRUE(single.SetFrom(tops.GetAt(0)));
  CTestTop singleBack;
  ASSERT_TRUE(singleBack.LoadFromText(CVOKString(CellText(single))));
  EXPECT_EQ(CellText(singleBack), CellText(single));
  EXPECT_EQ(singleBack.m_middles.GetAt(1)->m_leaves.GetAt(0)->m_label.GetCString(), CString(u"leaf" P "x"));
}

TEST(TableTextTest, AnEscapeOfAnEnclosingLevelDeepInsideIsRefused) {
  // A leaf at level 102 holding the escape of level 101 or 100 would read
  // back as a separator of its parent's table.
  for (LPCWSTR label : {u"\uE365", u"\uE465", u"\uE364", u"\uE464", u"\uE366"}) {
    CTestTops tops;
    FillTops(tops);
    AddLeaf(tops.GetAt(1)->m_middles.GetAt(1)->m_leaves, label, 1);
    CVOKString text;
    EXPECT_FALSE(tops.SaveToText(text));
    EXPECT_TRUE(text.IsEmpty());
  }
}

TEST(TableTextTest, AProcessingRecordIsTheLastColumn) {
  CTestAssociateds list;
  auto* first = static_cast<CTestAssociated*>(list.AddNew());
  first->m_key = u"k";
  first->m_processing.m_label = u"p";
  EXPECT_EQ(CellText(list), CString(u"9" P "Key" P "k"));

  first->m_holds = TRUE;
  const CString text = CellText(list);
  EXPECT_EQ(text.Left(text.Find(P, 2)), CString(u"9" P "Key" C "InfoBlockAssociatedProcessing"));
  CTestAssociateds back;
  ASSERT_TRUE(back.LoadFromText(CVOKString(text)));
  EXPECT_EQ(back.GetAt(0)->m_processing.m_label.GetCString(), CString(u"p"));
}

TEST(TableTextTest, ASingleRecordReadsOneRow) {
  CTestLeaf leaf;
  leaf.m_label = u"old";
  ASSERT_TRUE(leaf.LoadFromText(CVOKString(u"9" P "Label" C "Count" P "a" C "5")));
  EXPECT_EQ(leaf.m_label.GetCString(), CString(u"a"));
  EXPECT_EQ(leaf.m_count.GetValue(), 5u);
  // A second row is refused; the first is read.
  EXPECT_FALSE(leaf.LoadFromText(CVOKString(u"9" P "Label" P "b" P "c")));
  EXPECT_EQ(leaf.m_label.GetCString(), CString(u"b"));
  EXPECT_EQ(leaf.m_count.GetValue(), 0u);
}

TEST(TableTextTest, WritingNeedsEveryColumnInEveryRow) {
  CVOKArrayObjectWithValuesPlain mixed;
  CTestLeaf leaf;
  CTestNote note;
  ASSERT_TRUE(mixed.Add(&leaf));
  ASSERT_TRUE(mixed.Add(&note));
  CVOKString text(u"stale");
  EXPECT_FALSE(mixed.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(TableTextTest, ReadingSkipsUnknownColumnsAndGoesOnPastBadCells) {
  CTestLeaves leaves;
  // "Extra" is no value of a leaf: its cells are skipped.
  ASSERT_TRUE(leaves.LoadFromText(CVOKString(u"9" P "Extra" C "Label" P "e" C "a")));
  EXPECT_EQ(leaves.GetAt(0)->m_label.GetCString(), CString(u"a"));

  // Row 2 has a byte block that is not hexadecimal, row 3 too few cells; the
  // other cells and rows are still read.
  EXPECT_FALSE(leaves.LoadFromText(
      CVOKString(u"9" P "Label" C "Data" C "Count" P "a" C "0A" C "1" P "b" C "zz" C "2" P "c" P "d" C "" C "4")));
  ASSERT_EQ(leaves.GetCount(), 4);
  EXPECT_EQ(leaves.GetAt(0)->m_data.GetSize(), 1);
  EXPECT_EQ(leaves.GetAt(1)->m_label.GetCString(), CString(u"b"));
  EXPECT_EQ(leaves.GetAt(1)->m_count.GetValue(), 2u);
  EXPECT_EQ(leaves.GetAt(2)->m_label.GetCString(), CString());
  EXPECT_EQ(leaves.GetAt(3)->m_label.GetCString(), CString(u"d"));
  EXPECT_EQ(leaves.GetAt(3)->m_count.GetValue(), 4u);
}

TEST(TableTextTest, ReadsOlderVersions) {
  // Versions 1 to 6 and 8 escape with sequences naming the level.
  for (LPCWSTR version : {u"1", u"2", u"3", u"4", u"5", u"6", u"8"}) {
    CTestLeaves leaves;
    const CString text =
        CString(version) + CString(u"" P "Label" C "Count" P "a\uEE38AROV5100b\uE291AROV6100c" C "3" P "\uE364" C "4");
    ASSERT_TRUE(leaves.LoadFromText(CVOKString(text))) << static_cast<int>(version[0]);
    ASSERT_EQ(leaves.GetCount(), 2);
    EXPECT_EQ(leaves.GetAt(0)->m_label.GetCString(), CString(u"a" P "b" C "c"));
    EXPECT_EQ(leaves.GetAt(0)->m_count.GetValue(), 3u);
    EXPECT_EQ(leaves.GetAt(1)->m_label.GetCString(), CString(u"\uE364"));
  }
  // A nested table of version 6 inside a version-6 cell uses level 101.
  CTestMiddles middles;
  ASSERT_TRUE(middles.LoadFromText(CVOKString(u"6" P "Title" C "Leaves" P "t" C
                                              "6\uEE38AROV5100Label\uE291AROV6100Count\uEE38AROV5100x\uEE38AROV5101y"
                                              "\uE291AROV6100"
                                              "9")));
  ASSERT_EQ(middles.GetAt(0)->m_leaves.GetCount(), 1);
  EXPECT_EQ(middles.GetAt(0)->m_leaves.GetAt(0)->m_label.GetCString(), CString(u"x" P "y"));
  EXPECT_EQ(middles.GetAt(0)->m_leaves.GetAt(0)->m_count.GetValue(), 9u);

  // Version 7 belongs to the associated-object list; later versions read as 9.
  CTestLeaves leaves;
  EXPECT_FALSE(leaves.LoadFromText(CVOKString(u"7" P "a" C "b")));
  ASSERT_TRUE(leaves.LoadFromText(CVOKString(u"12" P "Label" P "a\uE364b")));
  EXPECT_EQ(leaves.GetAt(0)->m_label.GetCString(), CString(u"a" P "b"));
}

TEST(TableTextTest, ReaderSweepOfPrefixesAndCorruptedCharacters) {
  CTestTops tops;
  FillTops(tops, 1, 1);
  const std::u16string text(CellText(tops).view());
  const char16_t substitutes[] = {u'\uE646', u'\uE219', u'\uE364', u'\uE464', u'\uE365', u'x', u'9', 0};
  auto load = [](const std::u16string& candidate) {
    CTestTops back;
    const BOOL ok = back.LoadFromText(CVOKString(CString(candidate)));
    EXPECT_TRUE(ok == TRUE || ok == FALSE);
    CVOKString again;
    back.SaveToText(again);
  };
  for (size_t n = 0; n <= text.size(); ++n) load(text.substr(0, n));
  for (size_t i = 0; i < text.size(); ++i) {
    for (char16_t ch : substitutes) {
      std::u16string corrupted = text;
      corrupted[i] = ch;
      load(corrupted);
    }
  }
}

TEST(TableTextTest, LevelsOutsideTheEscapeRangeAreRefused) {
  CTestLeaves leaves;
  FillLeaves(leaves, {{u"a", 1}});
  CVOKString text;
  EXPECT_FALSE(leaves.SaveToTextAtLevel(text, kVOKTableMaxLevel + 1, nullptr));
  EXPECT_FALSE(leaves.SaveToTextAtLevel(text, -1, nullptr));
  ASSERT_TRUE(leaves.SaveToTextAtLevel(text, kVOKTableMaxLevel, nullptr));
  CTestLeaves back;
  EXPECT_TRUE(back.LoadFromTextAtLevel(text, kVOKTableMaxLevel, nullptr));
  EXPECT_FALSE(back.LoadFromTextAtLevel(text, kVOKTableMaxLevel + 1, nullptr));
}

}  // namespace

#undef P
#undef C
