// Hot paths of the value model: number texts and string search (ignoring case,
// for a short and a long text). These are measurements, not tests, and assert
// nothing.
#include <benchmark/benchmark.h>

#include "core/numbers.h"
#include "core/strings/string.h"

namespace {

void BM_NumberToText(benchmark::State& state) {
  CVOKString out;
  DWORD v = 0;
  for (auto _ : state) {
    NumberToText(v++, 0, 10, out);
    benchmark::DoNotOptimize(out.GetString());
  }
}
BENCHMARK(BM_NumberToText);

void BM_StringToNumber(benchmark::State& state) {
  const CString text(u"4000000000");
  for (auto _ : state) benchmark::DoNotOptimize(StringToNumber(text, 10));
}
BENCHMARK(BM_StringToNumber);

void BM_FindIgnoringCase(benchmark::State& state) {
  CString haystack;
  for (int i = 0; i < state.range(0); ++i) haystack += u"abcdefgh";
  haystack += u"NEEDLE";
  const CVOKString text(haystack);
  const CVOKString needle(u"needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.Find(needle, TRUE, 0));
}
BENCHMARK(BM_FindIgnoringCase)->Arg(16)->Arg(1024);

}  // namespace
