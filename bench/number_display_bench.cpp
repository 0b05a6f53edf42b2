// Number displays in the application's locale: 100,000 displays per run for
// each shipped English locale, through the resources' number format (as the
// application runs) and through the locale's own defaults.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "core/values.h"

namespace {

// Serves both as the inner loop's bound and as the factor in SetItemsProcessed, so the reported
// rate counts single displays while the time shown is for a whole pass of 100,000.
constexpr int kDisplays = 100000;

// Called before the timed loop, so the setup is not measured. Only the integer benchmark ever
// passes false for resourcesFormat.
void Configure(CFakeApplication& app, LCID locale, bool resourcesFormat) {
  app.SetLocaleID(locale);
  if (resourcesFormat) {
    app.SetNumberFormat(2, 1, 3, u".", u",", 1);
    // 2057 gets the pound sign and a 1 before it; any other locale falls to the dollar sign and 0,
    // so a new locale needs its own case here.
    app.SetCurrencyFormat(2, 1, 3, u".", u",", locale == 2057 ? 1 : 0, 0, locale == 2057 ? u"\u00A3" : u"$");
  } else {
    app.ClearNumberFormat();
  }
}

// state.range(0): the LCID; state.range(1): 1 with the resources' format.
void BM_IntegerDisplays(benchmark::State& state) {
  CFakeApplication app;
  // Declared after app, so it is destroyed first and never outlives the object it points to.
  CVOKScopedApplication scope(&app);
  Configure(app, static_cast<LCID>(state.range(0)), state.range(1) != 0);
  CVOKString out;
  mDWORD value;
  for (auto _ : state) {
    for (int i = 0; i < kDisplays; ++i) {
      // The largest value is 99,999 * 7919 = 791,892,081, which fits a DWORD without wrapping.
      value.SetValue(static_cast<DWORD>(i) * 7919u);
      value.GetDisplayText(out, CString());
      benchmark::DoNotOptimize(out.GetString());
    }
  }
  state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_IntegerDisplays)
    ->Args({1033, 1})
    ->Args({2057, 1})
    ->Args({1033, 0})
    ->Args({2057, 0})
    ->Unit(benchmark::kMillisecond);

// The peer of the integer displays: std::to_chars, then the digits grouped
// by three with "," into a UTF-16 buffer on the stack, then into a string.
void BM_ToCharsWithGrouping(benchmark::State& state) {
  // Kept outside the loops so its capacity is reused; once it has held the longest text, assign
  // needs no new allocation.
  std::u16string out;
  for (auto _ : state) {
    for (int i = 0; i < kDisplays; ++i) {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof(digits), static_cast<DWORD>(i) * 7919u).ptr;
      const int count = static_cast<int>(end - digits);
      char16_t text[32];
      int n = 0;
      for (int d = 0; d < count; ++d) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one at d = 1
        // and d = 4, giving 1,234,567. The d > 0 test stops 123456 from starting with one.
        if (d > 0 && (count - d) % 3 == 0) text[n++] = u',';
        text[n++] = static_cast<char16_t>(digits[d]);
      }
      out.assign(text, static_cast<size_t>(n));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_ToCharsWithGrouping)->Unit(benchmark::kMillisecond);

void BM_FloatDisplays(benchmark::State& state) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  Configure(app, static_cast<LCID>(state.range(0)), true);
  CVOKString out;
  mFLOAT value;
  for (auto _ : state) {
    for (int i = 0; i < kDisplays; ++i) {
      // Runs from -5000 to about 131,998.63; the first 3,650 values are negative, so both signs
      // are timed.
      value.SetValue(static_cast<FLOAT>(i) * 1.37f - 5000.0f);
      value.GetDisplayText(out, CString());
      benchmark::DoNotOptimize(out.GetString());
    }
  }
  state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_FloatDisplays)->Arg(1033)->Arg(2057)->Unit(benchmark::kMillisecond);

void BM_SizeDisplays(benchmark::State& state) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  Configure(app, static_cast<LCID>(state.range(0)), true);
  CVOKString out;
  mSIZE value;
  // Built once here, so the timed loop does not pay for constructing it.
  const CString format(u"SizeMB");
  for (auto _ : state) {
    for (int i = 0; i < kDisplays; ++i) {
      // Needs 64 bits: the last value is 12,345,576,543.
      value.SetValue(static_cast<ULONGLONG>(i) * 123457ull);
      value.GetDisplayText(out, format);
      benchmark::DoNotOptimize(out.GetString());
    }
  }
  state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_SizeDisplays)->Arg(1033)->Arg(2057)->Unit(benchmark::kMillisecond);

void BM_CurrencyDisplays(benchmark::State& state) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  Configure(app, static_cast<LCID>(state.range(0)), true);
  CVOKString out;
  mCURRENCY value;
  for (auto _ : state) {
    for (int i = 0; i < kDisplays; ++i) {
      // Runs from -1000 to about 35,999.63, negative for the first 2,703 amounts.
      value.SetAmount(static_cast<FLOAT>(i) * 0.37f - 1000.0f);
      value.GetDisplayText(out, CString());
      benchmark::DoNotOptimize(out.GetString());
    }
  }
  state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_CurrencyDisplays)->Arg(1033)->Arg(2057)->Unit(benchmark::kMillisecond);

}  // namespace
