// Date displays in the application's locale and the sort of value lists:
// 100,000 displays per run for each shipped English locale, and sorts of
// 100,000 strings and 100,000 times.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/binary/sort.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "core/time/time.h"

namespace {

// Measures how long displaying dates and sorting strings, times and value objects takes. Times and
// Shape build the inputs from fixed seeds, so each run works on the same data, and they are called
// before the timing loops. The two sorts that work on raw arrays get keys and order refilled with
// the timer paused before each pass. kCount sizes the inputs and also scales the reported item
// rate, so the two stay in step.
constexpr int kCount = 100000;

// The minutes added stay below 20,000,000, about 38 years, so the times run from 1990 into January
// 2028.
std::vector<CVOKTime> Times() {
  std::vector<CVOKTime> times;
  times.reserve(kCount);
  std::mt19937 random(42);
  for (int i = 0; i < kCount; ++i) {
    CVOKTime t(1990, 1, 1, 0, 0, 0);
    t.AddMinutes(static_cast<int>(random() % 20000000));
    times.push_back(t);
  }
  return times;
}

// state.range(0): the LCID; state.range(1): 0 the short date ("Date"), 1 the
// default display (the date-and-time template with two placeholders).
void BM_DateDisplays(benchmark::State& state) {
  CFakeApplication app;
  // Declared after app, whose address it takes: locals are destroyed in reverse order, so app
  // outlives the scope.
  CVOKScopedApplication scope(&app);
  app.SetLocaleID(static_cast<LCID>(state.range(0)));
  app.SetText(CFakeApplication::kDateTimeTemplate, u"<%LookupBase!Date%> <%LookupBase!Time%>");
  const CString format = state.range(1) != 0 ? CString() : CString(u"Date");
  const std::vector<CVOKTime> times = Times();
  CVOKString out;
  for (auto _ : state) {
    for (const CVOKTime& t : times) {
      t.GetDisplayText(out, format);
      benchmark::DoNotOptimize(out.GetString());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DateDisplays)
    ->Args({1033, 0})
    ->Args({2057, 0})
    ->Args({1033, 1})
    ->Args({2057, 1})
    ->Unit(benchmark::kMillisecond);

// state.range(0): 0 random, 1 ascending, 2 descending.
std::vector<DWORD> Shape(int shape) {
  std::vector<DWORD> keys(kCount);
  std::mt19937 random(7);
  for (int i = 0; i < kCount; ++i) {
    // Ascending keys run from 0 to 99,999 and descending ones from 100,000 down to 1, so neither
    // holds duplicates.
    keys[static_cast<size_t>(i)] = shape == 0 ? static_cast<DWORD>(random()) : (shape == 1 ? i : kCount - i);
  }
  return keys;
}

// state.range(1): 1 with the application's collation (ICU), 0 code units.
void BM_SortStrings(benchmark::State& state) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  if (state.range(1) != 0) app.SetCollationLocaleName(u"English_United States.1252");
  std::vector<std::u16string> texts;
  for (DWORD k : Shape(static_cast<int>(state.range(0)))) {
    // The first letter changes fastest: k = 703 gives B (703 % 26 = 1), b (27 % 26 = 1), 1 (703 /
    // 676) and 0, so "Mailbox Bb 10". Just 67,600 different texts exist (26 * 26 * 10 * 10), so
    // 100,000 entries must include equal ones.
    texts.push_back(u"Mailbox " + std::u16string(1, static_cast<char16_t>(u'A' + k % 26)) +
                    std::u16string(1, static_cast<char16_t>(u'a' + k / 26 % 26)) + u" " +
                    std::u16string(1, static_cast<char16_t>(u'0' + k / 676 % 10)) +
                    std::u16string(1, static_cast<char16_t>(u'0' + k / 6760 % 10)));
  }
  std::vector<LPCWSTR> keys(kCount);
  std::vector<INT> order(kCount);
  for (auto _ : state) {
    state.PauseTiming();
    // Without this refill, later passes would start from whatever the previous sort left. The
    // pointers lead into texts, which must not change while they are in use.
    for (int i = 0; i < kCount; ++i) {
      keys[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)].c_str();
      order[static_cast<size_t>(i)] = i;
    }
    state.ResumeTiming();
    SortStrings(kCount, keys.data(), order.data());
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortStrings)->Args({0, 0})->Args({0, 1})->Args({1, 1})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_SortTimes(benchmark::State& state) {
  std::vector<VOKDateValue> source;
  // 1440 steps of k add 1.0, so k = 720 gives 30000.5.
  for (DWORD k : Shape(static_cast<int>(state.range(0)))) source.push_back({30000.0 + k / 1440.0, VOK_TIME_VALID});
  std::vector<VOKDateValue> keys(kCount);
  std::vector<INT> order(kCount);
  for (auto _ : state) {
    state.PauseTiming();
    keys = source;
    for (int i = 0; i < kCount; ++i) order[static_cast<size_t>(i)] = i;
    state.ResumeTiming();
    // Unlike SortStrings, which is given a count, this call passes the first and last index.
    SortTimes(keys.data(), order.data(), 0, kCount - 1);
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortTimes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// SortOrder over value objects, as the owning arrays call it.
void BM_SortOrderTimes(benchmark::State& state) {
  std::vector<CVOKTime> times = Times();
  CArray<CVOKObject*> values;
  // values holds bare pointers into times, so times must neither grow nor go away before the loop
  // ends.
  for (CVOKTime& t : times) values.Add(&t);
  CArray<INT> order;
  for (auto _ : state) {
    SortOrder(values, order);
    benchmark::DoNotOptimize(order.GetData());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SortOrderTimes)->Unit(benchmark::kMillisecond);

}  // namespace
