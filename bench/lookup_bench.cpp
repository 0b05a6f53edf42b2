// Lookups over an info-block tree of n blocks (a balanced tree, ten
// sub-blocks per block): resolving 10,000 lookups to leaves and their values,
// and expanding a 1 MB template with 1,000 distinct placeholders that read
// values of leaf blocks, of blocks high in the tree ("A3.Value": before a
// name counts as a data item, the blocks around are searched for a block of
// that name) and of the root itself ("Value" as a first step, which may also
// name a block anywhere in the tree). Run with n = 1,000, 10,000 and 100,000
// to see how each grows with the tree; the hand-written expander over plain
// structs of the same shape is the reference. The template is expanded as
// the same text again (BM_ExpandTemplate) and as a new text each time
// (BM_ExpandNewTemplate); each gives its first expansion over the new tree
// as "first_ms". The first expansion in a process of its own is timed too
// (BM_ExpandFirstInProcess).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <random>
#include <string>
#include <vector>

#include "in_child.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/placeholders.h"
#include "core/seams.h"
#include "config/classes.h"
#include "infoblock/classes.h"
#include "core/numbers.h"
#include "platform/win32/ascii.h"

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

// The tree and the paths of its blocks ("A3.B7.C1" from the root).
struct Tree {
  explicit Tree(int blocks) {
    InitConfigLibrary();
    root.SetName(u"Root");
    std::vector<std::pair<CVOKInfoBlock*, std::u16string>> level{{&root, u""}};
    int made = 1;
    for (char16_t depth = u'A'; made < blocks; ++depth) {
      std::vector<std::pair<CVOKInfoBlock*, std::u16string>> next;
      for (auto& [block, path] : level) {
        for (int i = 0; i < 10 && made < blocks; ++i, ++made) {
          // A letter per level: a step that names the block it stands on
          // yields that block, so a child named as its parent is never reached.
          std::u16string name(1, depth);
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
  // The root's own values, which the templates' "Value" and "DisplayName"
  // placeholders read.
  void AddRootValues() {
    root.AddDataItem(&rootValue, u"Value", CVOKInfoBlock::kItemSaved);
    root.AddDataItem(&rootDisplayName, u"DisplayName", CVOKInfoBlock::kItemSaved);
  }
  CVOKInfoBlock root;
  mDWORD rootValue;
  CVOKString rootDisplayName;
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

// The lookups of BM_ResolveLookups on 1 to 8 threads at once, each in a tree
// of its own of 1,000 blocks, as the lanes of a real-time service resolve
// theirs: every walk around a block holds the sub-block lists' one lock
// shared, so the time of an iteration (each thread's 10,000 lookups) shows
// what that shared hold costs as threads are added. On as many free cores
// as threads, an iteration takes as long on 8 threads as on 1 when the hold
// costs nothing.
void BM_ResolveLookupsOnLanes(benchmark::State& state) {
  // The library's start-up installs its services: one tree is made at a time.
  static std::mutex making;
  std::unique_ptr<Tree> tree;
  {
    const std::lock_guard<std::mutex> hold(making);
    tree = std::make_unique<Tree>(1000);
  }
  std::mt19937 random(7 + static_cast<unsigned>(state.thread_index()));
  std::vector<CVOKLookup> lookups;
  for (int i = 0; i < 10000; ++i) {
    lookups.emplace_back(CString(tree->paths[random() % tree->paths.size()] + u".Value"));
  }
  for (auto _ : state) {
    DWORD sum = 0;
    for (CVOKLookup& lookup : lookups) {
      CVOKPtrAutoDeleteObject holder;
      if (lookup.EvaluateValue(&tree->root, holder, FALSE)) {
        sum += static_cast<mDWORD*>(holder.GetPtr())->GetValue();
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ResolveLookupsOnLanes)->ThreadRange(1, 8)->UseRealTime()->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ResolveParentLookups)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference of the parent lookups: the same tree as plain nodes with a
// parent link and a list of named values, walked by hand (two steps up, then
// the value found by its name ignoring case).
struct PlainNode {
  const PlainNode* parent = nullptr;
  std::vector<std::pair<std::u16string, DWORD>> values;
};

void BM_ParentWalkByHand(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  std::unordered_map<const CVOKInfoBlock*, PlainNode*> mirror;
  PlainNode root;
  mirror[&tree.root] = &root;
  std::vector<std::unique_ptr<PlainNode>> nodes;
  for (const auto& leaf : tree.owned) {
    nodes.push_back(std::make_unique<PlainNode>());
    nodes.back()->values = {{u"Value", leaf->m_value.GetValue()}, {u"DisplayName", 0}};
    mirror[leaf.get()] = nodes.back().get();
  }
  for (const auto& leaf : tree.owned) mirror.at(leaf.get())->parent = mirror.at(leaf->GetParent());
  // The same starting blocks as the lookups.
  std::mt19937 random(11);
  std::vector<const PlainNode*> starts;
  for (int i = 0; i < 10000; ++i) starts.push_back(mirror.at(tree.owned[random() % tree.owned.size()].get()));
  for (auto _ : state) {
    DWORD sum = 0;
    for (const PlainNode* start : starts) {
      const PlainNode* up = start->parent != nullptr ? start->parent->parent : nullptr;
      if (up == nullptr) continue;
      for (const auto& [name, value] : up->values) {
        if (platform::EqualsNoCaseAscii(name, u"Value")) {
          sum += value;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ParentWalkByHand)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The placeholder paths of a template: 0 leaf values, 1 values of the
// root's children and grandchildren, 2 the root's own values.
std::u16string PlaceholderPath(const Tree& tree, int kind, int i) {
  switch (kind) {
    case 0: return tree.paths[tree.paths.size() - 1 - static_cast<size_t>(i) % tree.paths.size()] + u".Value";
    case 1: return tree.paths[static_cast<size_t>(i) % std::min<size_t>(tree.paths.size(), 110)] + u".Value";
    default: return i % 2 == 0 ? u"Value" : u"DisplayName";
  }
}

std::u16string MakeTemplate(const Tree& tree, int kind) {
  std::u16string text;
  const std::u16string filler(1000, u'x');
  for (int i = 0; i < 1000; ++i) {
    text += filler;
    text += u"<%";
    text += PlaceholderPath(tree, kind, i);
    text += u"%>";
  }
  text.resize(std::max<size_t>(text.size(), 1 << 19), u'y');  // 1 MB of UTF-16
  return text;
}

// The milliseconds since `from`.
double MillisecondsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The same text expanded again and again; "first_ms" is its first expansion
// over the tree just made (the text read, and whatever the first search of
// a new tree makes).
void BM_ExpandTemplate(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  tree.AddRootValues();
  CBenchResources resources;
  CVOKScopedApplication scope(&resources);
  const std::u16string text = MakeTemplate(tree, static_cast<int>(state.range(1)));
  const CVOKString source{CString(text)};
  {
    const auto start = std::chrono::steady_clock::now();
    CVOKString out;
    if (!resources.ExpandPlaceholders(source, &tree.root, out, FALSE)) state.SkipWithError("expansion failed");
    state.counters["first_ms"] = MillisecondsSince(start);
  }
  for (auto _ : state) {
    CVOKString out;
    if (!resources.ExpandPlaceholders(source, &tree.root, out, FALSE)) state.SkipWithError("expansion failed");
    benchmark::DoNotOptimize(out.GetLength());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}

// A text never expanded before on every iteration (the template of
// BM_ExpandTemplate with a count written over its first characters, outside
// the timing), as a notice that differs for each message is: each expansion
// reads its text.
void BM_ExpandNewTemplate(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  tree.AddRootValues();
  CBenchResources resources;
  CVOKScopedApplication scope(&resources);
  std::u16string text = MakeTemplate(tree, static_cast<int>(state.range(1)));
  std::uint64_t count = 0;
  const auto next = [&] {
    ++count;
    for (size_t i = 0; i < 16; ++i) text[i] = static_cast<char16_t>(u'a' + ((count >> (4 * i)) & 15));
    return CVOKString{CString(text)};
  };
  {
    const CVOKString source = next();
    const auto start = std::chrono::steady_clock::now();
    CVOKString out;
    if (!resources.ExpandPlaceholders(source, &tree.root, out, FALSE)) state.SkipWithError("expansion failed");
    state.counters["first_ms"] = MillisecondsSince(start);
  }
  for (auto _ : state) {
    state.PauseTiming();
    const CVOKString source = next();
    state.ResumeTiming();
    CVOKString out;
    if (!resources.ExpandPlaceholders(source, &tree.root, out, FALSE)) state.SkipWithError("expansion failed");
    benchmark::DoNotOptimize(out.GetLength());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}

// The reference: the same tree as plain structs, and an expander that finds
// "<%", walks the dotted path through hash maps of folded names and appends
// the value's text.
struct PlainBlock {
  DWORD value = 0;
  std::u16string displayName;
  std::unordered_map<std::u16string, PlainBlock*> children;
};

BOOL ExpandByHand(const PlainBlock& root, std::u16string_view text, std::u16string& out) {
  out.clear();
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    const size_t open = text.find(u"<%", at);
    if (open == std::u16string_view::npos) break;
    const size_t close = text.find(u"%>", open + 2);
    if (close == std::u16string_view::npos) return FALSE;
    out.append(text.substr(at, open - at));
    std::u16string_view path = text.substr(open + 2, close - open - 2);
    const PlainBlock* block = &root;
    while (true) {
      const size_t dot = path.find(u'.');
      const std::u16string step = platform::FoldedAscii(path.substr(0, dot));
      if (dot == std::u16string_view::npos) {
        if (step == u"value") {
          out += FormatUnsignedDecimal(block->value, 0).GetCString().view();
        } else if (step == u"displayname") {
          out += block->displayName;
        } else {
          return FALSE;
        }
        break;
      }
      const auto found = block->children.find(step);
      if (found == block->children.end()) return FALSE;
      block = found->second;
      path.remove_prefix(dot + 1);
    }
    at = close + 2;
  }
  out.append(text.substr(at));
  return TRUE;
}

void BM_ExpandTemplateByHand(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)));
  // The same shape as plain structs.
  std::vector<std::unique_ptr<PlainBlock>> owned;
  PlainBlock root;
  std::unordered_map<const CVOKInfoBlock*, PlainBlock*> mirror{{&tree.root, &root}};
  for (const auto& leaf : tree.owned) {
    owned.push_back(std::make_unique<PlainBlock>());
    owned.back()->value = leaf->m_value.GetValue();
    mirror[leaf.get()] = owned.back().get();
    mirror.at(leaf->GetParent())->children[platform::FoldedAscii(leaf->GetName().GetCString().view())] =
        owned.back().get();
  }
  const std::u16string text = MakeTemplate(tree, static_cast<int>(state.range(1)));
  for (auto _ : state) {
    std::u16string out;
    if (!ExpandByHand(root, text, out)) state.SkipWithError("expansion failed");
    benchmark::DoNotOptimize(out.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}

// The first expansion in a process: a child process of its own makes the
// tree and times its first expansion of the template (everything the
// expander makes on first use counted: the tree's name indexes, the text's
// parse, whatever a process sets up once), then the first expansion of
// another text. The parent expands nothing, so when this benchmark runs
// alone (a filter naming it) the child's first expansion is the first in
// its process. Counters: first_ms and next_text_ms; the iteration's time is
// first_ms.
void BM_ExpandFirstInProcess(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  struct Times {
    double first = 0;
    double next = 0;
  } times;
  for (auto _ : state) {
    const bool measured = bench_child::MeasureInChild(
        [blocks, kind](Times* result) {
          Tree tree(blocks);
          tree.AddRootValues();
          CBenchResources resources;
          CVOKScopedApplication scope(&resources);
          std::u16string text = MakeTemplate(tree, kind);
          bool expanded = true;
          for (double* seconds : {&result->first, &result->next}) {
            const CVOKString source{CString(text)};
            const auto start = std::chrono::steady_clock::now();
            CVOKString out;
            expanded = resources.ExpandPlaceholders(source, &tree.root, out, FALSE) && expanded;
            *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            text[0] = u'z';
          }
          return expanded;
        },
        &times);
    if (!measured) {
      state.SkipWithError("the expansion in the child process failed");
      break;
    }
    state.SetIterationTime(times.first);
  }
  state.counters["first_ms"] = times.first * 1e3;
  state.counters["next_text_ms"] = times.next * 1e3;
}

void TemplateSizes(benchmark::internal::Benchmark* bench) {
  for (int blocks : {1000, 10000, 100000}) {
    for (int kind : {0, 1, 2}) bench->Args({blocks, kind});
  }
  bench->ArgNames({"blocks", "paths"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ExpandTemplate)->Apply(TemplateSizes);
BENCHMARK(BM_ExpandNewTemplate)->Apply(TemplateSizes);
BENCHMARK(BM_ExpandTemplateByHand)->Apply(TemplateSizes);
BENCHMARK(BM_ExpandFirstInProcess)
    ->ArgNames({"blocks", "paths"})
    ->ArgsProduct({{1000, 100000}, {0, 1, 2}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
