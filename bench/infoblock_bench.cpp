// Info blocks: constructing 100,000 typical blocks (time, and bytes per block
// as a counter), finding data items by name, and walking a 10,000-block tree.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/containers/array_ptr.h"
#include "core/containers/map.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"

// Heap allocations of the program, counted so that a benchmark can report
// its allocations per block.
namespace {
std::atomic<size_t> g_allocations{0};
}  // namespace

// The replacements pair malloc with free, which the compiler's check of
// mismatched allocation functions cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

// A typical configured block: the standard items and a handful of its own.
class CBenchBlock : public CVOKInfoBlock {
 public:
  CBenchBlock() : CVOKInfoBlock(13000170) {
    SetEnabledDataItem(&m_enabled, CVOKInfoBlock::kItemSaved);
    SetUniqueKeyDataItem(&m_key, CVOKInfoBlock::kItemSaved);
    AddIndexDataItem(&m_index, CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_displayName, u"DisplayName", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_description, u"Description", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_limit, u"Limit", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_path, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemNotSaved);
  }

  mBOOL m_enabled{TRUE};
  CVOKString m_key;
  mINT m_index;
  CVOKString m_displayName;
  CVOKString m_description;
  mDWORD m_limit;
  CVOKString m_path;
};

// Constructs `count` blocks of the class: time, bytes per block and (as the
// counter us_per_block) microseconds per block.
template <class Block>
void ConstructBlocks(benchmark::State& state) {
  // The allocator keeps what the blocks freed, so a run after the first
  // reuses memory it already holds instead of faulting in fresh pages.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const auto count = static_cast<size_t>(state.range(0));
  double bytesPerBlock = 0;
  double allocationsPerBlock = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Block>> blocks;
    blocks.reserve(count);
    const size_t before = mallinfo2().uordblks;
    const size_t allocationsBefore = g_allocations.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i) blocks.push_back(std::make_unique<Block>());
    allocationsPerBlock = static_cast<double>(g_allocations.load(std::memory_order_relaxed) - allocationsBefore) /
                          static_cast<double>(count);
    bytesPerBlock = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(count);
    state.PauseTiming();
    blocks.clear();
    state.ResumeTiming();
  }
  state.counters["items"] = Block().GetDataItemCount();
  state.counters["allocations_per_block"] = allocationsPerBlock;
  state.counters["bytes_per_block"] = bytesPerBlock;
  state.counters["sizeof_block"] = static_cast<double>(sizeof(Block));
  state.counters["us_per_block"] = benchmark::Counter(
      static_cast<double>(count) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ConstructBlocks(benchmark::State& state) { ConstructBlocks<CBenchBlock>(state); }
// 1,000 blocks reuse memory the allocator already holds; 100,000 include
// the first touch of fresh pages.
BENCHMARK(BM_ConstructBlocks)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The typical block with four more items: 20 in all. Time per block (the
// counter us_per_block) and bytes per block, at 10^3 and 10^5 blocks.
class CTwentyItemBlock : public CBenchBlock {
 public:
  CTwentyItemBlock() {
    AddDataItem(&m_server, u"Server", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_interval, u"Interval", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_comment, u"Comment", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_retries, u"Retries", CVOKInfoBlock::kItemSaved);
  }

  CVOKString m_server;
  mDWORD m_interval;
  CVOKString m_comment;
  mDWORD m_retries;
};

void BM_ConstructBlocksOf20Items(benchmark::State& state) { ConstructBlocks<CTwentyItemBlock>(state); }
BENCHMARK(BM_ConstructBlocksOf20Items)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The peer: the same 20 values as a plain struct, with a table of the
// items' names and addresses for finding them by name.
struct SPlainBlock {
  struct Item {
    const char16_t* name;
    void* value;
    bool saved;
  };
  SPlainBlock() {
    items.reserve(20);
    items.push_back({u"ConfigVersion", &configVersion, true});
    items.push_back({u"Configured", &configured, false});
    items.push_back({u"ConfigID", &configId, false});
    items.push_back({u"LastModifiedTime", &lastModifiedTime, false});
    items.push_back({u"LastModifiedBy", &lastModifiedBy, false});
    items.push_back({u"ConfigComputer", &configComputer, false});
    items.push_back({u"ConfigHasBeenRead", &configHasBeenRead, false});
    items.push_back({u"UserConfigured", &userConfigured, false});
    items.push_back({u"ConfigReadCache", &configReadCache, false});
    items.push_back({u"Enabled", &enabled, true});
    items.push_back({u"UniqueKey", &key, true});
    items.push_back({u"Index", &index, true});
    items.push_back({u"DisplayName", &displayName, true});
    items.push_back({u"Description", &description, true});
    items.push_back({u"Limit", &limit, true});
    items.push_back({u"ExternalConfigFileRelativePath", &path, false});
    items.push_back({u"Server", &server, true});
    items.push_back({u"Interval", &interval, true});
    items.push_back({u"Comment", &comment, true});
    items.push_back({u"Retries", &retries, true});
  }
  int GetDataItemCount() const { return static_cast<int>(items.size()); }

  std::vector<Item> items;
  uint32_t configVersion = 7;
  bool configured = false;
  uint32_t configId = 0;
  int64_t lastModifiedTime = 0;
  std::u16string lastModifiedBy;
  std::u16string configComputer;
  bool configHasBeenRead = false;
  bool userConfigured = false;
  bool configReadCache = false;
  bool enabled = true;
  std::u16string key;
  int index = 0;
  std::u16string displayName;
  std::u16string description;
  uint32_t limit = 0;
  std::u16string path;
  std::u16string server;
  uint32_t interval = 0;
  std::u16string comment;
  uint32_t retries = 0;
};

void BM_ConstructPlainStructBlocks(benchmark::State& state) { ConstructBlocks<SPlainBlock>(state); }
BENCHMARK(BM_ConstructPlainStructBlocks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindDataItemByName(benchmark::State& state) {
  CBenchBlock block;
  const CString names[] = {u"ConfigVersion", u"Limit", u"displayname", u"Missing"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(block.FindDataItem(names[i++ & 3], 0));
  }
}
BENCHMARK(BM_FindDataItemByName);

// A tree of 10,000 created blocks, ten children per block.
std::unique_ptr<CVOKInfoBlock> MakeTree(int count) {
  auto root = std::make_unique<CVOKInfoBlock>();
  std::vector<CVOKInfoBlock*> level{root.get()};
  int made = 1;
  while (made < count) {
    std::vector<CVOKInfoBlock*> next;
    for (CVOKInfoBlock* parent : level) {
      for (int c = 0; c < 10 && made < count; ++c, ++made) {
        next.push_back(parent->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(), -1));
      }
    }
    level.swap(next);
  }
  return root;
}

void BM_WalkTreeByClassID(benchmark::State& state) {
  InitInfoBlockLibrary();
  const auto root = MakeTree(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CVOKArrayPtr found;
    root->CollectSubBlocksByClassID(0, found, nullptr, TRUE);
    benchmark::DoNotOptimize(found.GetCount());
  }
}
BENCHMARK(BM_WalkTreeByClassID)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SearchTreeForMissingName(benchmark::State& state) {
  InitInfoBlockLibrary();
  const auto root = MakeTree(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(root->FindSubBlock(u"Nowhere", TRUE));
}
BENCHMARK(BM_SearchTreeForMissingName)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
