// How the costs of the containers and info blocks grow with their size, each
// beside the standard container doing the same work in the same run:
// appending to arrays (std::vector), declaring and finding map keys and data
// items by name (std::unordered_map). Info blocks of 20 items are
// constructed in infoblock_bench.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/array.h"
#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/ascii.h"

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

std::vector<CString> Keys(int count, const char16_t* stem) {
  std::vector<CString> keys;
  keys.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) keys.emplace_back(CString(stem) + CString::FromAscii(std::to_string(i).c_str()));
  return keys;
}

// --- Arrays: appending one by one ----------------------------------------------

void BM_ArrayDWORDAppend(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CVOKArrayDWORD array;
    for (int i = 0; i < count; ++i) array.Add(static_cast<DWORD>(i));
    benchmark::DoNotOptimize(array.GetCount());
  }
}
BENCHMARK(BM_ArrayDWORDAppend)->Apply(Sizes);

void BM_VectorDWORDAppend(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<DWORD> vector;
    for (int i = 0; i < count; ++i) vector.push_back(static_cast<DWORD>(i));
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_VectorDWORDAppend)->Apply(Sizes);

void BM_ArrayStringAppend(benchmark::State& state) {
  const std::vector<CString> texts = Keys(static_cast<int>(state.range(0)), u"element text ");
  for (auto _ : state) {
    CVOKArrayString array;
    for (const CString& text : texts) array.Add(text);
    benchmark::DoNotOptimize(array.GetCount());
  }
}
BENCHMARK(BM_ArrayStringAppend)->Apply(Sizes);

void BM_VectorStringAppend(benchmark::State& state) {
  const std::vector<CString> texts = Keys(static_cast<int>(state.range(0)), u"element text ");
  for (auto _ : state) {
    std::vector<std::u16string> vector;
    for (const CString& text : texts) vector.push_back(text.str());
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_VectorStringAppend)->Apply(Sizes);

// --- Maps: building by SetAt, then one look-up per key ---------------------------

void BM_MapSetAndLookup(benchmark::State& state) {
  const std::vector<CString> keys = Keys(static_cast<int>(state.range(0)), u"key ");
  for (auto _ : state) {
    CVOKMapStringToDWORD map;
    DWORD n = 0;
    for (const CString& key : keys) map.SetAt(key, n++);
    DWORD sum = 0;
    for (const CString& key : keys) {
      DWORD value = 0;
      map.Lookup(key, value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MapSetAndLookup)->Apply(Sizes);

void BM_UnorderedMapSetAndLookup(benchmark::State& state) {
  const std::vector<CString> keys = Keys(static_cast<int>(state.range(0)), u"key ");
  for (auto _ : state) {
    std::unordered_map<std::u16string, DWORD> map;
    DWORD n = 0;
    for (const CString& key : keys) map[key.str()] = n++;
    DWORD sum = 0;
    for (const CString& key : keys) sum += map.find(key.str())->second;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_UnorderedMapSetAndLookup)->Apply(Sizes);

// Removing every tenth key, then looking each key up again.
void BM_MapRemoveAndLookup(benchmark::State& state) {
  const std::vector<CString> keys = Keys(static_cast<int>(state.range(0)), u"key ");
  for (auto _ : state) {
    state.PauseTiming();
    CVOKMapStringToDWORD map;
    DWORD n = 0;
    for (const CString& key : keys) map.AppendNewKey(key, n++);
    state.ResumeTiming();
    for (size_t i = keys.size(); i-- > 0;) {
      if (i % 10 == 0) map.RemoveKey(keys[i]);
    }
    INT found = 0;
    for (const CString& key : keys) found += map.HasKey(key);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_MapRemoveAndLookup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// --- Data items: declaring by name, then finding each ignoring case ---------------

void BM_DataItemsDeclareAndFind(benchmark::State& state) {
  const std::vector<CString> names = Keys(static_cast<int>(state.range(0)), u"Item");
  std::vector<CString> folded;
  for (const CString& name : names) folded.emplace_back(CString(u"ITEM") + CString(name.view().substr(4)));
  mDWORD value;
  for (auto _ : state) {
    CVOKInfoBlock block;
    for (const CString& name : names) block.AddDataItem(&value, name, CVOKInfoBlock::kItemSaved);
    INT found = 0;
    for (const CString& name : folded) found += block.FindDataItem(name, 0) != nullptr;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DataItemsDeclareAndFind)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct FoldedHash {
  size_t operator()(std::u16string_view text) const { return platform::HashNoCaseAscii(text); }
};
struct FoldedEqual {
  bool operator()(std::u16string_view a, std::u16string_view b) const { return platform::EqualsNoCaseAscii(a, b); }
};

void BM_UnorderedMapDeclareAndFind(benchmark::State& state) {
  const std::vector<CString> names = Keys(static_cast<int>(state.range(0)), u"Item");
  std::vector<CString> folded;
  for (const CString& name : names) folded.emplace_back(CString(u"ITEM") + CString(name.view().substr(4)));
  mDWORD value;
  for (auto _ : state) {
    std::unordered_map<std::u16string, CVOKObject*, FoldedHash, FoldedEqual> items;
    for (const CString& name : names) items.emplace(name.str(), &value);
    INT found = 0;
    for (const CString& name : folded) found += items.find(name.str()) != items.end();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_UnorderedMapDeclareAndFind)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
