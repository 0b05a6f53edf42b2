// The table form of records with named values: save and load of 1,000 and
// 10,000 records of 40 values each, one of them a nested list of two records (one
// level of nesting). A copy of the same text (a plain std::u16string copy)
// is the floor the table form is measured against: the ratio of the times is
// the figure to watch.
#include <benchmark/benchmark.h>

#include <string>

#include "core/containers/array_object_values.h"
#include "core/strings/array_string.h"

namespace {

constexpr int kColumns = 40;

// Two values: "Name" and "Size".
class CBenchInner : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CBenchInner)

 public:
  void GetValueNames(CVOKArrayString& names) const override {
    names.Add(u"Name");
    names.Add(u"Size");
  }
  CVOKObject* GetValue(const CString& name) const override {
    auto* self = const_cast<CBenchInner*>(this);
    static constexpr LPCWSTR kNames[] = {u"Name", u"Size"};
    switch (VOKFindValueName(name, kNames, 2)) {
      case 0: return &self->m_name;
      case 1: return &self->m_size;
      default: return nullptr;
    }
  }

  // The record is its two values.
  const CRuntimeClass* GetClassClearedAsNew() const override { return RUNTIME_CLASS(CBenchInner); }

  CVOKString m_name;
  mSIZE m_size;
};
IMPLEMENT_DYNCREATE(CBenchInner, CVOKObjectWithValues)

class CBenchInners : public CVOKArrayObjectWithValuesOf<CBenchInner> {
  DECLARE_DYNCREATE(CBenchInners)
};
IMPLEMENT_DYNCREATE(CBenchInners, CVOKArrayObjectWithValues)

// 39 values: texts and numbers by turns, "Value00" to "Value38"; then
// "Inner", a list of records.
class CBenchRow : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CBenchRow)

 public:
  static const LPCWSTR* Names() {
    static const std::u16string* names = [] {
      auto* list = new std::u16string[kColumns];
      for (int i = 0; i < kColumns - 1; ++i) {
        list[i] = u"Value";
        list[i].push_back(static_cast<char16_t>(u'0' + i / 10));
        list[i].push_back(static_cast<char16_t>(u'0' + i % 10));
      }
      list[kColumns - 1] = u"Inner";
      return list;
    }();
    static const LPCWSTR* pointers = [] {
      auto* list = new LPCWSTR[kColumns];
      for (int i = 0; i < kColumns; ++i) list[i] = names[i].c_str();
      return list;
    }();
    return pointers;
  }
  void GetValueNames(CVOKArrayString& names) const override {
    for (int i = 0; i < kColumns; ++i) names.Add(Names()[i]);
  }
  // The class's names found through its index, once per table by the
  // table's reader and writer.
  const CVOKValueNameIndex* GetValueNameIndex() const override {
    static const CVOKValueNameIndex index(Names(), kColumns);
    return &index;
  }
  CVOKObject* GetValue(const CString& name) const override { return GetValueAt(GetValueNameIndex()->Find(name)); }
  CVOKObject* GetValueAt(int at) const override {
    auto* self = const_cast<CBenchRow*>(this);
    if (at < 0 || at >= kColumns) return nullptr;
    if (at == kColumns - 1) return &self->m_inner;
    return at % 2 == 0 ? static_cast<CVOKObject*>(&self->m_texts[at / 2]) : &self->m_numbers[at / 2];
  }

  // The record is its values.
  const CRuntimeClass* GetClassClearedAsNew() const override { return RUNTIME_CLASS(CBenchRow); }

  CVOKString m_texts[(kColumns) / 2];
  mDWORD m_numbers[(kColumns) / 2];
  CBenchInners m_inner;
};
IMPLEMENT_DYNCREATE(CBenchRow, CVOKObjectWithValues)

class CBenchRows : public CVOKArrayObjectWithValuesOf<CBenchRow> {
  DECLARE_DYNCREATE(CBenchRows)
};
IMPLEMENT_DYNCREATE(CBenchRows, CVOKArrayObjectWithValues)

void MakeTable(CBenchRows& rows, int count) {
  for (int r = 0; r < count; ++r) {
    auto* row = static_cast<CBenchRow*>(rows.AddNew());
    const CString number = CString::FromAscii(std::to_string(r).c_str());
    for (int i = 0; i < kColumns / 2; ++i) {
      row->m_texts[i] = CString(u"text of the cell ") + number;
      row->m_numbers[i].SetValue(static_cast<DWORD>(r * 40 + i));
    }
    for (int n = 0; n < 2; ++n) {
      auto* inner = static_cast<CBenchInner*>(row->m_inner.AddNew());
      inner->m_name = CString(u"inner ") + number;
      inner->m_size.SetValue(static_cast<ULONGLONG>(r) * 1000 + n);
    }
  }
}

void BM_TableSave(benchmark::State& state) {
  CBenchRows rows;
  MakeTable(rows, static_cast<int>(state.range(0)));
  CVOKString text;
  for (auto _ : state) {
    rows.SaveToText(text);
    benchmark::DoNotOptimize(text.GetString());
  }
  state.counters["chars"] = static_cast<double>(text.GetLength());
}
BENCHMARK(BM_TableSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TableLoad(benchmark::State& state) {
  CBenchRows rows;
  MakeTable(rows, static_cast<int>(state.range(0)));
  CVOKString text;
  rows.SaveToText(text);
  CBenchRows loaded;
  for (auto _ : state) {
    if (!loaded.LoadFromText(text)) state.SkipWithError("the table did not read back");
    benchmark::DoNotOptimize(loaded.GetCount());
  }
}
BENCHMARK(BM_TableLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TableTextCopy(benchmark::State& state) {
  CBenchRows rows;
  MakeTable(rows, static_cast<int>(state.range(0)));
  CVOKString text;
  rows.SaveToText(text);
  const std::u16string source = text.GetCString().str();
  for (auto _ : state) {
    std::u16string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_TableTextCopy)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
