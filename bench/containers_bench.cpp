// Text forms of containers: save and load of a 100,000-element string array
// and a 10,000-entry string map. Each has a copy of the same text (a plain
// std::u16string copy) beside it, the floor the text forms are measured
// against: the ratio of the two times is the figure to watch.
#include <benchmark/benchmark.h>

#include <string>

#include "core/containers/map.h"
#include "core/strings/array_string.h"

namespace {

CVOKArrayString MakeArray(int count) {
  CVOKArrayString array;
  for (int i = 0; i < count; ++i) array.Add(CString(u"element text ") + CString::FromAscii(std::to_string(i).c_str()));
  return array;
}

CVOKMapStringToString MakeMap(int count) {
  CVOKMapStringToString map;
  for (int i = 0; i < count; ++i) {
    const CString n = CString::FromAscii(std::to_string(i).c_str());
    map.AppendNewKey(CString(u"key ") + n, CString(u"value of the entry ") + n);
  }
  return map;
}

void BM_StringArraySave(benchmark::State& state) {
  const CVOKArrayString array = MakeArray(static_cast<int>(state.range(0)));
  CVOKString text;
  for (auto _ : state) {
    array.SaveToText(text);
    benchmark::DoNotOptimize(text.GetString());
  }
}
BENCHMARK(BM_StringArraySave)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StringArrayLoad(benchmark::State& state) {
  CVOKString text;
  MakeArray(static_cast<int>(state.range(0))).SaveToText(text);
  CVOKArrayString array;
  for (auto _ : state) {
    array.LoadFromText(text);
    benchmark::DoNotOptimize(array.GetCount());
  }
}
BENCHMARK(BM_StringArrayLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StringArrayTextCopy(benchmark::State& state) {
  CVOKString text;
  MakeArray(static_cast<int>(state.range(0))).SaveToText(text);
  const std::u16string source = text.GetCString().str();
  for (auto _ : state) {
    std::u16string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StringArrayTextCopy)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MapSave(benchmark::State& state) {
  const CVOKMapStringToString map = MakeMap(static_cast<int>(state.range(0)));
  CVOKString text;
  for (auto _ : state) {
    map.SaveToText(text);
    benchmark::DoNotOptimize(text.GetString());
  }
}
BENCHMARK(BM_MapSave)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MapLoad(benchmark::State& state) {
  CVOKString text;
  MakeMap(static_cast<int>(state.range(0))).SaveToText(text);
  CVOKMapStringToString map;
  for (auto _ : state) {
    map.LoadFromText(text);
    benchmark::DoNotOptimize(map.GetCount());
  }
}
BENCHMARK(BM_MapLoad)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MapTextCopy(benchmark::State& state) {
  CVOKString text;
  MakeMap(static_cast<int>(state.range(0))).SaveToText(text);
  const std::u16string source = text.GetCString().str();
  for (auto _ : state) {
    std::u16string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_MapTextCopy)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
