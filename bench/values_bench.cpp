// Text forms of scalar values: save and load of 10,000 mixed values (number
// wrappers, GUIDs, byte blocks, 8-bit strings). A copy of the same texts (one
// std::u16string copy per value) stands beside them as the floor: the ratio
// of the times is the figure to watch.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/strings/ascii.h"
#include "core/values.h"

namespace {

// Times saving a mixed set of values to text, loading them back, and merely copying the same
// texts. MakeValues builds the set without random numbers, so the three benchmarks work on equal
// data, and SaveAll supplies the texts for loading and copying. One iteration covers the whole set
// in each benchmark, so their times compare directly.
constexpr int kValues = 10000;

std::vector<std::unique_ptr<CVOKObject>> MakeValues() {
  std::vector<std::unique_ptr<CVOKObject>> values;
  for (int i = 0; i < kValues; ++i) {
    // The unsigned product wraps modulo 2^32, which scatters n over the whole range; the odd
    // multiplier keeps the values distinct.
    const DWORD n = static_cast<DWORD>(i) * 2654435761u;
    switch (i % 8) {
      case 0: values.push_back(std::make_unique<mDWORD>(n)); break;
      // n >> 1 is at most 2^31 - 1, so neither the cast nor the negation can overflow.
      case 1: values.push_back(std::make_unique<mINT>(-static_cast<INT>(n >> 1))); break;
      case 2: values.push_back(std::make_unique<mBOOL>(i % 3 == 0)); break;
      case 3: values.push_back(std::make_unique<mDOUBLE>(n / 7.0)); break;
      // Widened before the shift, or the top 12 bits of n would be lost.
      case 4: values.push_back(std::make_unique<mSIZE>(static_cast<ULONGLONG>(n) << 12)); break;
      case 5: values.push_back(std::make_unique<CVOKGUID>(n, n ^ 0x5A5A5A5Au, n + 1, ~n)); break;
      case 6: {
        auto block = std::make_unique<CVOKBinary>();
        // i % 8 is 6 here, so the blocks are 22, 30, 38, 46, 54 or 62 bytes long. The shift stays
        // below 24, within n's 32 bits.
        for (int b = 0; b < 16 + i % 48; ++b) block->AddByte(static_cast<BYTE>(n >> (b % 24)));
        values.push_back(std::move(block));
        break;
      }
      default: values.push_back(std::make_unique<CVOKStringASCII>("8-bit text of a message property")); break;
    }
  }
  return values;
}

std::vector<CVOKString> SaveAll(const std::vector<std::unique_ptr<CVOKObject>>& values) {
  std::vector<CVOKString> texts(values.size());
  for (size_t i = 0; i < values.size(); ++i) values[i]->SaveToText(texts[i]);
  return texts;
}

void BM_ScalarValuesSave(benchmark::State& state) {
  const auto values = MakeValues();
  std::vector<CVOKString> texts(values.size());
  for (auto _ : state) {
    for (size_t i = 0; i < values.size(); ++i) values[i]->SaveToText(texts[i]);
    benchmark::DoNotOptimize(texts.data());
  }
}
BENCHMARK(BM_ScalarValuesSave)->Unit(benchmark::kMicrosecond);

void BM_ScalarValuesLoad(benchmark::State& state) {
  const auto values = MakeValues();
  const std::vector<CVOKString> texts = SaveAll(values);
  for (auto _ : state) {
    // Text i was saved from value i, so each object reads a text of its own kind.
    for (size_t i = 0; i < values.size(); ++i) values[i]->LoadFromText(texts[i]);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_ScalarValuesLoad)->Unit(benchmark::kMicrosecond);

void BM_ScalarValuesTextCopy(benchmark::State& state) {
  const std::vector<CVOKString> texts = SaveAll(MakeValues());
  std::vector<std::u16string> sources;
  for (const CVOKString& t : texts) sources.push_back(t.GetCString().str());
  std::vector<std::u16string> copies(sources.size());
  for (auto _ : state) {
    for (size_t i = 0; i < sources.size(); ++i) {
      // Emptied first because shrink_to_fit gives up only capacity beyond the current length.
      copies[i].clear();
      copies[i].shrink_to_fit();  // a fresh buffer per copy, as a new text needs
      copies[i] = sources[i];
    }
    benchmark::DoNotOptimize(copies.data());
  }
}
BENCHMARK(BM_ScalarValuesTextCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
