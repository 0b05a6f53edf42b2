// Lookups over an info-block tree of n blocks (a balanced tree, ten
// sub-blocks per block): resolving 10,000 lookups to leaves and their values,
// and expanding a 1 MB template with 1,000 distinct placeholders that read
// values of leaf blocks. Run with n = 1,000 and 10,000 to see how each grows
// with the tree. (A value path that ends on a block high in the tree costs
// more: before a name counts as a data item, the blocks below are searched
// for a block of that name.)
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/placeholders.h"
#include "core/seams.h"
#include "config/classes.h"
#include "infoblock/classes.h"

namespace {

class CBenchLeaf : public CVOKInfoBlock {
 public:
  CBenchLeaf() : CVOKInfoBlock(13000170) {
    AddDataItem(&m_value, u"Value", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_displayName, u"DisplayName", CVOKInfoBlock::kItemSaved);
  }
  mDWORD m_value;
  CVOKString m_displayName;
};

// The tree and the paths of its leaves ("B3.B7.B1" from the root).
struct Tree {
  explicit Tree(int blocks) {
    InitConfigLibrary();
    root.SetName(u"Root");
    std::vector<std::pair<CVOKInfoBlock*, std::u16string>> level{{&root, u""}};
    int made = 1;
    while (made < blocks) {
      std::vector<std::pair<CVOKInfoBlock*, std::u16string>> next;
      for (auto& [block, path] : level) {
        for (int i = 0; i < 10 && made < blocks; ++i, ++made) {
          std::u16string name(u"B");
          name += static_cast<char16_t>(u'0' + i);
          CBenchLeaf* leaf = new CBenchLeaf;
          leaf->m_value.SetValue(static_cast<DWORD>(made));
          block->AddSubBlock(leaf, 0, CString(name));
          owned.emplace_back(leaf);
          const std::u16string full = path.empty() ? name : path + u"." + name;
          next.emplace_back(leaf, full);
          paths.push_back(full);
        }
      }
      level.swap(next);
    }
  }
  CVOKInfoBlock root;
  std::vector<std::unique_ptr<CBenchLeaf>> owned;
  std::vector<std::u16string> paths;
};

// Resources that expand with the lookup language.
class CBenchResources : public IVOKApplication {
 public:
  BOOL HasResources() const override { return TRUE; }
  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html) override {
    VOKPlaceholderResources resources;
    return VOKExpandPlaceholders(text, context, out, html, errors, resources);
  }
  CVOKErrors errors;
};

void BM_ResolveLookups(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  std::mt19937 random(7);
  std::vector<CVOKLookup> lookups;
  for (int i = 0; i < 10000; ++i) {
    lookups.emplace_back(CString(tree.paths[random() % tree.paths.size()] + u".Value"));
  }
  for (auto _ : state) {
    DWORD sum = 0;
    for (CVOKLookup& lookup : lookups) {
      CVOKPtrAutoDeleteObject holder;
      if (lookup.EvaluateValue(&tree.root, holder, FALSE)) {
        sum += static_cast<mDWORD*>(holder.GetPtr())->GetValue();
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["lookups"] = 10000;
}
BENCHMARK(BM_ResolveLookups)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ResolveParentLookups(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  std::mt19937 random(11);
  CVOKLookup lookup(CString(u"Parent.Parent.Value"));
  std::vector<CVOKInfoBlock*> starts;
  for (int i = 0; i < 10000; ++i) starts.push_back(tree.owned[random() % tree.owned.size()].get());
  for (auto _ : state) {
    for (CVOKInfoBlock* start : starts) {
      CVOKPtrAutoDeleteObject holder;
      benchmark::DoNotOptimize(lookup.EvaluateValue(start, holder, FALSE));
    }
  }
}
BENCHMARK(BM_ResolveParentLookups)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExpandTemplate(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  CBenchResources resources;
  CVOKScopedApplication scope(&resources);
  std::u16string text;
  const std::u16string filler(1000, u'x');
  for (int i = 0; i < 1000; ++i) {
    text += filler;
    // Values of leaf blocks (the last paths made), as report texts read them.
    text += u"<%";
    text += tree.paths[tree.paths.size() - 1 - static_cast<size_t>(i) % tree.paths.size()];
    text += u".Value%>";
  }
  text.resize(std::max<size_t>(text.size(), 1 << 19), u'y');  // 1 MB of UTF-16
  const CVOKString source{CString(text)};
  for (auto _ : state) {
    CVOKString out;
    if (!resources.ExpandPlaceholders(source, &tree.root, out, FALSE)) state.SkipWithError("expansion failed");
    benchmark::DoNotOptimize(out.GetLength());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_ExpandTemplate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
