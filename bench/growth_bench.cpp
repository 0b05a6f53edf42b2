// How the costs of the containers and info blocks grow with their size, each
// beside the standard container doing the same work in the same run:
// appending to arrays, sorting them, finding elements in them and removing
// elements by position and by value (std::vector and its algorithms),
// declaring and finding map keys and data items by name
// (std::unordered_map). Info blocks of 20 items are constructed in
// infoblock_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/array.h"
#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/ascii.h"

namespace {

// Containers are timed against their standard counterparts on identical input, made by Keys,
// Shuffled and Probes before the timed part. The sizes registered here rise in steps of ten, so
// the ratio of neighbouring times shows the growth: about 10 for linear work, about 100 for
// quadratic. Benchmarks that change their container refill it on each pass, with the clock paused
// when filling is not what is measured. Results go to DoNotOptimize so that the compiler cannot
// drop the work. The key removal and data item benchmarks set their own sizes and stop at 100,000.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// Numbers are appended without padding, so Keys(3, u"key ") gives "key 0", "key 1" and "key 2".
// The texts are distinct, which the map benchmarks rely on. A negative count would turn into a
// huge reserve.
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
    // Built inside the loop without reserving room, so growing and releasing the storage are part
    // of the figure, as for the vector below.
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
  // The texts are made before the loop, so only storing them is timed.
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
    // The vector keeps its own u16string per element, so copying the characters is included.
    for (const CString& text : texts) vector.push_back(text.str());
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_VectorStringAppend)->Apply(Sizes);

// --- Arrays: sorting, finding and removing --------------------------------------

// The numbers 0 .. count-1 in a fixed shuffled order.
std::vector<DWORD> Shuffled(int count) {
  std::vector<DWORD> values(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = static_cast<DWORD>(i);
  // The fixed seed gives the same order on each call, so both contenders sort and search the same
  // sequence. Another standard library may shuffle differently, so compare figures within one
  // build.
  std::shuffle(values.begin(), values.end(), std::mt19937(7));
  return values;
}

// The look-ups and removals by position each size makes: a fixed number, so
// that each one's cost (linear in the size) shows as the growth.
constexpr int kProbes = 100;

void BM_ArrayDWORDSort(benchmark::State& state) {
  const std::vector<DWORD> values = Shuffled(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled for each pass, because a second sort of the same array would start from sorted
    // input.
    CVOKArrayDWORD array;
    for (const DWORD value : values) array.Add(value);
    state.ResumeTiming();
    array.Sort(FALSE);
    benchmark::DoNotOptimize(array.GetAt(0));
  }
}
BENCHMARK(BM_ArrayDWORDSort)->Apply(Sizes);

void BM_VectorDWORDSort(benchmark::State& state) {
  const std::vector<DWORD> values = Shuffled(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<DWORD> vector = values;
    state.ResumeTiming();
    // Compares as signed numbers, so 0xFFFFFFFF would sort before 0. The values here stay below
    // 1,000,000, where signed and unsigned order agree.
    std::stable_sort(vector.begin(), vector.end(),
                     [](DWORD x, DWORD y) { return static_cast<INT>(x) < static_cast<INT>(y); });
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_VectorDWORDSort)->Apply(Sizes);

// Finding kProbes numbers spread over the array, and one that is missing.
void BM_ArrayDWORDFind(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CVOKArrayDWORD array;
  for (const DWORD value : Shuffled(count)) array.Add(value);
  for (auto _ : state) {
    INT sum = 0;
    // With count 1000 the step is 10 and the numbers sought are 0, 10, up to 990. Shuffling has
    // scattered their positions, so the searches end at varied depths.
    for (int i = 0; i < kProbes; ++i) sum += array.FindIndex(static_cast<DWORD>(i * (count / kProbes)));
    // The array holds 0 to count - 1, so count itself is the missing number.
    sum += array.FindIndex(static_cast<DWORD>(count));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ArrayDWORDFind)->Apply(Sizes);

void BM_VectorDWORDFind(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<DWORD> vector = Shuffled(count);
  auto index = [&](DWORD value) {
    auto at = std::find(vector.begin(), vector.end(), value);
    return at == vector.end() ? -1 : static_cast<INT>(at - vector.begin());
  };
  for (auto _ : state) {
    // An INT is wide enough: 100 positions below 1,000,000 add up to less than 100,000,000.
    INT sum = 0;
    for (int i = 0; i < kProbes; ++i) sum += index(static_cast<DWORD>(i * (count / kProbes)));
    sum += index(static_cast<DWORD>(count));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VectorDWORDFind)->Apply(Sizes);

// The texts a search for elements of Keys(count, u"element text ") looks
// for: kProbes spread over the array in capitals, and one that is missing.
std::vector<CString> Probes(int count) {
  // For count 1000 the texts are "ELEMENT TEXT 0", "ELEMENT TEXT 10" and so on to "ELEMENT TEXT
  // 990". The elements are in small letters, so a search that respects case would find none of
  // them.
  std::vector<CString> probes;
  for (int i = 0; i < kProbes; ++i)
    probes.emplace_back(CString(u"ELEMENT TEXT ") + CString::FromAscii(std::to_string(i * (count / kProbes)).c_str()));
  probes.emplace_back(u"missing");
  return probes;
}

// Finding kProbes texts spread over the array ignoring case, and one that is
// missing.
void BM_ArrayStringFind(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CVOKArrayString array;
  for (const CString& text : Keys(count, u"element text ")) array.Add(text);
  // Converted before the loop, so that building the search texts is not timed.
  std::vector<CVOKString> probes;
  for (const CString& text : Probes(count)) probes.emplace_back(text);
  for (auto _ : state) {
    INT sum = 0;
    for (const CVOKString& probe : probes) sum += array.FindIndex(probe, TRUE, 0);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ArrayStringFind)->Apply(Sizes);

void BM_VectorStringFind(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::u16string> vector;
  for (const CString& text : Keys(count, u"element text ")) vector.push_back(text.str());
  std::vector<std::u16string> probes;
  for (const CString& text : Probes(count)) probes.push_back(text.str());
  for (auto _ : state) {
    INT sum = 0;
    for (const std::u16string& probe : probes) {
      // The elements lie in number order, so probe i stops after i * (count / kProbes) + 1
      // comparisons and the missing text takes count. For 1,000,000 elements that is 49,500,100 +
      // 1,000,000 = 50,500,100 comparisons per pass.
      auto at = std::find_if(vector.begin(), vector.end(),
                             [&](const std::u16string& text) { return platform::EqualsNoCaseAscii(text, probe); });
      sum += at == vector.end() ? -1 : static_cast<INT>(at - vector.begin());
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VectorStringFind)->Apply(Sizes);

// Removing kProbes elements by position, spread from the end towards the
// front.
void BM_ArrayStringRemoveAt(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<CString> texts = Keys(count, u"element text ");
  for (auto _ : state) {
    state.PauseTiming();
    CVOKArrayString array;
    for (const CString& text : texts) array.Add(text);
    state.ResumeTiming();
    // The test comes before the decrement, so i runs from 99 down to 0: with count 1000 the
    // positions are 990, 980, down to 0. Going downwards, a removal does not shift the positions
    // still to come; going upwards would hit other elements.
    for (int i = kProbes; i-- > 0;) array.RemoveAt(i * (count / kProbes));
    benchmark::DoNotOptimize(array.GetCount());
  }
}
BENCHMARK(BM_ArrayStringRemoveAt)->Apply(Sizes);

void BM_VectorStringRemoveAt(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<CString> texts = Keys(count, u"element text ");
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::u16string> vector;
    for (const CString& text : texts) vector.push_back(text.str());
    state.ResumeTiming();
    // Each erase moves the elements behind it forward by one, so the cost rises as the positions
    // near the front.
    for (int i = kProbes; i-- > 0;) vector.erase(vector.begin() + i * (count / kProbes));
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_VectorStringRemoveAt)->Apply(Sizes);

// Removing by value: one number in ten is the one removed.
void BM_ArrayDWORDRemoveValue(benchmark::State& state) {
  const std::vector<DWORD> values = Shuffled(static_cast<int>(state.range(0)));
  const mDWORD removed(3);
  for (auto _ : state) {
    state.PauseTiming();
    CVOKArrayDWORD array;
    // Only the last digit is kept: of 1000 elements 100 equal 3 and 900 should remain, with the
    // matches scattered by the shuffle.
    for (const DWORD value : values) array.Add(value % 10);
    state.ResumeTiming();
    array.Remove(&removed);
    benchmark::DoNotOptimize(array.GetCount());
  }
}
BENCHMARK(BM_ArrayDWORDRemoveValue)->Apply(Sizes);

void BM_VectorDWORDRemoveValue(benchmark::State& state) {
  const std::vector<DWORD> values = Shuffled(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<DWORD> vector;
    for (const DWORD value : values) vector.push_back(value % 10);
    state.ResumeTiming();
    // std::erase closes the gaps in a single pass, so this side stays linear however many elements
    // match.
    std::erase(vector, DWORD{3});
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_VectorDWORDRemoveValue)->Apply(Sizes);

// Removing by text ignoring case: one text in ten is the one removed.
void BM_ArrayStringRemoveValue(benchmark::State& state) {
  const std::vector<DWORD> values = Shuffled(static_cast<int>(state.range(0)));
  // Capitals, so that only a comparison ignoring case matches "element text 3". The elements end
  // in a single digit, so there is no "element text 30" to confuse it with.
  const CVOKString removed(CString(u"ELEMENT TEXT 3"));
  for (auto _ : state) {
    state.PauseTiming();
    CVOKArrayString array;
    for (const DWORD value : values)
      array.Add(CString(u"element text ") + CString::FromAscii(std::to_string(value % 10).c_str()));
    state.ResumeTiming();
    array.Remove(removed);
    benchmark::DoNotOptimize(array.GetCount());
  }
}
BENCHMARK(BM_ArrayStringRemoveValue)->Apply(Sizes);

void BM_VectorStringRemoveValue(benchmark::State& state) {
  const std::vector<DWORD> values = Shuffled(static_cast<int>(state.range(0)));
  const std::u16string removed = u"ELEMENT TEXT 3";
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::u16string> vector;
    for (const DWORD value : values)
      vector.push_back((CString(u"element text ") + CString::FromAscii(std::to_string(value % 10).c_str())).str());
    state.ResumeTiming();
    // The comparison folds ASCII letters only, which is enough for these texts.
    std::erase_if(vector, [&](const std::u16string& text) { return platform::EqualsNoCaseAscii(text, removed); });
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_VectorStringRemoveValue)->Apply(Sizes);

// --- Maps: building by SetAt, then one look-up per key ---------------------------

void BM_MapSetAndLookup(benchmark::State& state) {
  const std::vector<CString> keys = Keys(static_cast<int>(state.range(0)), u"key ");
  for (auto _ : state) {
    CVOKMapStringToDWORD map;
    DWORD n = 0;
    // Key number i gets the value i, so the sum below depends on what each look-up delivers.
    for (const CString& key : keys) map.SetAt(key, n++);
    DWORD sum = 0;
    for (const CString& key : keys) {
      DWORD value = 0;
      map.Lookup(key, value);
      // The sum wraps from 100,000 keys on: 4,999,950,000 becomes 704,982,704 in 32 bits. That is
      // harmless for an unsigned value that only keeps the look-ups alive.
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
    // The iterator is used without a check against end(), which holds only because the same keys
    // were all inserted just above.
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
    // The keys are distinct, so no append meets a key that is already there.
    for (const CString& key : keys) map.AppendNewKey(key, n++);
    state.ResumeTiming();
    // Walks from the last key to the first. Testing before the decrement keeps the unsigned index
    // from wrapping below 0. With 1000 keys, 990, 980, down to 0 are removed, which is 100 keys.
    for (size_t i = keys.size(); i-- > 0;) {
      if (i % 10 == 0) map.RemoveKey(keys[i]);
    }
    INT found = 0;
    // Removed keys are asked for as well, so one look-up in ten is a miss.
    for (const CString& key : keys) found += map.HasKey(key);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_MapRemoveAndLookup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// --- Data items: declaring by name, then finding each ignoring case ---------------

void BM_DataItemsDeclareAndFind(benchmark::State& state) {
  const std::vector<CString> names = Keys(static_cast<int>(state.range(0)), u"Item");
  std::vector<CString> folded;
  // The 4 is the length of "Item", so "Item12" becomes "ITEM12". A different stem needs a
  // different offset.
  for (const CString& name : names) folded.emplace_back(CString(u"ITEM") + CString(name.view().substr(4)));
  // One value object serves for every item, since only the names matter here. Declared outside the
  // loop, it outlives the blocks that are given its address.
  mDWORD value;
  for (auto _ : state) {
    // A new block per pass, so creating and destroying it with its items is timed too.
    CVOKInfoBlock block;
    for (const CString& name : names) block.AddDataItem(&value, name, CVOKInfoBlock::kItemSaved);
    INT found = 0;
    for (const CString& name : folded) found += block.FindDataItem(name, 0) != nullptr;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DataItemsDeclareAndFind)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapDeclareAndFind(benchmark::State& state) {
  const std::vector<CString> names = Keys(static_cast<int>(state.range(0)), u"Item");
  std::vector<CString> folded;
  for (const CString& name : names) folded.emplace_back(CString(u"ITEM") + CString(name.view().substr(4)));
  mDWORD value;
  for (auto _ : state) {
    // Hash and equality must both ignore case: with an ordinary hash "ITEM12" would normally land
    // in another bucket than "Item12" and not be found.
    std::unordered_map<std::u16string, CVOKObject*, platform::NoCaseAsciiHash, platform::NoCaseAsciiEqual> items;
    // The map stores only the address of value, so neither side copies a data object per name.
    for (const CString& name : names) items.emplace(name.str(), &value);
    INT found = 0;
    for (const CString& name : folded) found += items.find(name.str()) != items.end();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_UnorderedMapDeclareAndFind)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
