// Whether a search by name below a block can find anything, answered without
// walking the tree.
//
// Every block carries a shape stamp. A change of a block's name, or of the
// sub-block records of any block, gives the changed block and every block
// that holds it, at any level, a stamp never used before (one counter for
// the process). A block's stamp therefore stays the same exactly as long as
// nothing in the tree below it changed.
//
// A thread keeps, for the few top blocks it searched under last, an index of
// every name in the top block's tree (all sub-block records, walk exclusions
// left aside, so the index holds at least every block a search can meet)
// with the stamp the top block had when the index was made. A search for a
// name that the index of the current block's top does not hold is skipped;
// any other answer lets the walk decide.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/strings/no_case.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/shared_lists.h"
#include "platform/win32/ascii.h"

namespace {

std::atomic<std::uint64_t> g_lastShapeStamp{0};

// Blocks met on a walk: a short list while it is short, a set beyond.
class VisitedBlocks {
 public:
  bool Insert(const void* block) {
    if (!m_set.empty()) return m_set.insert(block).second;
    if (std::find(m_list.begin(), m_list.end(), block) != m_list.end()) return false;
    m_list.push_back(block);
    if (m_list.size() > 32) m_set.insert(m_list.begin(), m_list.end());
    return true;
  }
  size_t Size() const { return m_set.empty() ? m_list.size() : m_set.size(); }

 private:
  std::vector<const void*> m_list;
  std::unordered_set<const void*> m_set;
};

struct NameIndex {
  const void* top = nullptr;
  std::uint64_t stamp = 0;
  // Names (as the first bearer spells them) and the blocks that bear them.
  std::unordered_map<std::u16string, std::vector<const CVOKInfoBlock*>, platform::NoCaseAsciiHash,
                     platform::NoCaseAsciiEqual>
      blocks;
  // The tree held a block the walks leave out (running on a thread of its
  // own, or excluded): the index answered the search that made it only, and
  // later searches of this tree shape walk, instead of making it again on
  // every step.
  bool partial = false;
};

// The two indexes a thread keeps; the older one makes way.
struct ThreadNameIndexes {
  std::array<NameIndex, 2> entries;
  size_t next = 0;
};

thread_local ThreadNameIndexes t_nameIndexes;

// Beyond these, the walk decides.
constexpr size_t kMaxBearersChecked = 16;
constexpr size_t kMaxHoldersVisited = 256;
constexpr size_t kMaxChainLength = 4096;

}  // namespace

// --- Direct sub-blocks by name ----------------------------------------------------------
//
// A block with several sub-blocks remembers, with the shape stamp it had, a
// filter of its sub-blocks' names (two bits per name) and a fingerprint byte
// of each of the first sixteen. A search for a name the filter lacks ends at
// once; otherwise only the sub-blocks whose fingerprint matches are compared.
// The memory is a sequence lock: its writer turns the stamp word into a busy
// mark, writes the other words and then the stamp it read before it looked
// at the names; a reader takes the words only when the stamp word before
// and after them is the block's present stamp. A memory made while the tree
// changed carries an old stamp and is never taken.

namespace {

constexpr std::uint64_t kNamesBusy = ~std::uint64_t{0};
// Blocks with fewer sub-blocks are simply read.
constexpr INT kNamesMemoryMinimum = 4;
constexpr INT kNamePrints = 16;

std::uint64_t NameFilterBits(size_t hash) {
  return (std::uint64_t{1} << (hash & 63)) | (std::uint64_t{1} << ((hash >> 6) & 63));
}

std::uint64_t NamePrint(size_t hash) { return (hash >> 12) & 0xFF; }

}  // namespace

CVOKInfoBlock* CVOKInfoBlock::FindDirectSubBlockNamed(std::u16string_view given) const {
  const size_t zero = given.find(u'\0');
  const std::u16string_view name = zero == std::u16string_view::npos ? given : given.substr(0, zero);
  const CVOKSharedListsRead reading(this);
  const INT count = GetSubBlockCountDirect();
  const auto read = [&](INT from) -> CVOKInfoBlock* {
    for (INT i = from; i < count; ++i) {
      CVOKInfoBlock* child = GetSubBlockAt(i);
      if (child != nullptr && platform::EqualsNoCaseAscii(child->m_name.GetCString().view(), name)) return child;
    }
    return nullptr;
  };
  if (count < kNamesMemoryMinimum) return read(0);
  const std::uint64_t stamp = GetShapeStamp();
  std::uint64_t filter = 0;
  std::array<std::uint64_t, 2> prints{};
  const std::uint64_t before = m_subBlockNames.stamp.load(std::memory_order_acquire);
  bool known = false;
  if (before == stamp) {
    filter = m_subBlockNames.filter.load(std::memory_order_relaxed);
    for (size_t i = 0; i < prints.size(); ++i) prints[i] = m_subBlockNames.prints[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    known = m_subBlockNames.stamp.load(std::memory_order_relaxed) == stamp;
  }
  if (!known) {
    filter = 0;
    prints = {};
    for (INT i = 0; i < count; ++i) {
      const CVOKInfoBlock* child = GetSubBlockAt(i);
      if (child == nullptr) continue;
      const size_t hash = platform::HashNoCaseAscii(child->m_name.GetCString().view());
      filter |= NameFilterBits(hash);
      if (i < kNamePrints) prints[static_cast<size_t>(i) / 8] |= NamePrint(hash) << (8 * (i % 8));
    }
    std::uint64_t expected = before;
    if (expected != kNamesBusy &&
        m_subBlockNames.stamp.compare_exchange_strong(expected, kNamesBusy, std::memory_order_acq_rel)) {
      std::atomic_thread_fence(std::memory_order_release);
      m_subBlockNames.filter.store(filter, std::memory_order_relaxed);
      for (size_t i = 0; i < prints.size(); ++i) m_subBlockNames.prints[i].store(prints[i], std::memory_order_relaxed);
      m_subBlockNames.stamp.store(stamp, std::memory_order_release);
    }
  }
  const size_t hash = platform::HashNoCaseAscii(name);
  const std::uint64_t bits = NameFilterBits(hash);
  // No sub-block bears the name: nothing to read.
  if ((filter & bits) != bits) return nullptr;
  const std::uint64_t print = NamePrint(hash);
  const INT printed = count < kNamePrints ? count : kNamePrints;
  for (INT i = 0; i < printed; ++i) {
    if (((prints[static_cast<size_t>(i) / 8] >> (8 * (i % 8))) & 0xFF) != print) continue;
    CVOKInfoBlock* child = GetSubBlockAt(i);
    if (child != nullptr && platform::EqualsNoCaseAscii(child->m_name.GetCString().view(), name)) return child;
  }
  return read(printed);
}

std::uint64_t CVOKInfoBlock::NewShapeStamp() { return g_lastShapeStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

void CVOKInfoBlock::SetName(const CString& name) {
  m_name = name;
  NoteShapeChanged();
}

void CVOKInfoBlock::NoteShapeChanged() {
  const std::uint64_t stamp = NewShapeStamp();
  // Most blocks have one holder, their parent: walk that chain without
  // keeping anything, and the general way only from a block with several.
  CVOKInfoBlock* block = this;
  for (int steps = 0; steps < 64; ++steps) {
    block->m_shapeStamp.store(stamp, std::memory_order_relaxed);
    if (block->m_holders.empty()) return;
    if (block->m_holders.size() > 1) break;
    block = block->m_holders.front();
  }
  VisitedBlocks visited;
  std::vector<CVOKInfoBlock*> pending{block};
  while (!pending.empty()) {
    CVOKInfoBlock* next = pending.back();
    pending.pop_back();
    if (!visited.Insert(next)) continue;
    next->m_shapeStamp.store(stamp, std::memory_order_relaxed);
    pending.insert(pending.end(), next->m_holders.begin(), next->m_holders.end());
  }
}

// FALSE only when no block whose name equals the given one ignoring case
// can be met below this block (the sub-blocks of every level, walk
// exclusions left aside), nor, with aroundToo, below any block of its
// parent chain; TRUE when one may be. Answered from an index of the names
// of the top block's tree, kept per thread and made again after the tree's
// names or sub-blocks change, so a search that cannot find anything is
// skipped without a walk (infoblock/block/infoblock_name_search.cpp).
BOOL CVOKInfoBlock::MayHoldNamedBelow(const CString& name, BOOL aroundToo) const {
  const std::u16string_view text = name.view();
  // Names are compared up to their first zero character: leave those to the walk.
  if (text.find(u'\0') != std::u16string_view::npos) return TRUE;
  // The index lists the sub-blocks of the whole tree, some of which other
  // threads may change as they run.
  const CVOKSharedListsRead reading;
  // A block without sub-blocks holds nothing below it: no index needed.
  if (!aroundToo && GetSubBlockCountDirect() == 0) return FALSE;
  // The top of the parent chain. Each link must be a sub-block record, so
  // that this block, and every block of its chain, lies in the top's tree.
  const CVOKInfoBlock* top = this;
  for (size_t length = 0; top->m_parent != nullptr; ++length) {
    if (length > kMaxChainLength || !top->IsLinkedFrom(top->m_parent)) return TRUE;
    top = top->m_parent;
  }
  const std::uint64_t stamp = top->m_shapeStamp.load(std::memory_order_relaxed);
  ThreadNameIndexes& indexes = t_nameIndexes;
  NameIndex* index = nullptr;
  for (NameIndex& entry : indexes.entries) {
    if (entry.top == top && entry.stamp == stamp) index = &entry;
  }
  if (index != nullptr && index->partial) return TRUE;
  bool reusable = true;
  if (index == nullptr) {
    index = &indexes.entries[indexes.next];
    indexes.next = (indexes.next + 1) % indexes.entries.size();
    index->blocks.clear();
    index->top = top;
    index->stamp = stamp;
    // This block's own chain, up to the top (only an index made anew needs
    // it; it is as long as the tree is deep).
    std::vector<const CVOKInfoBlock*> chain;
    for (const CVOKInfoBlock* link = this; link != nullptr; link = link->m_parent) chain.push_back(link);
    const auto onChain = [&chain](const CVOKInfoBlock* block) {
      return std::find(chain.begin(), chain.end(), block) != chain.end();
    };
    // A block whose one holder is the owner at hand is met once, from that
    // owner's one record (the holders list one entry per record): only
    // other blocks, and the top, are kept in the set of blocks met.
    std::unordered_set<const void*> walked{top};
    std::vector<const CVOKInfoBlock*> level{top};
    std::vector<const CVOKInfoBlock*> next;
    while (!level.empty()) {
      next.clear();
      for (const CVOKInfoBlock* owner : level) {
        const std::u16string_view own = owner->m_name.GetCString().view();
        if (!own.empty()) {
          const auto known = index->blocks.find(own);
          if (known != index->blocks.end()) {
            known->second.push_back(owner);
          } else {
            index->blocks.emplace(std::u16string(own), std::vector<const CVOKInfoBlock*>{owner});
          }
        }
        for (INT i = 0; i < owner->GetSubBlockCountDirect(); ++i) {
          const CVOKInfoBlock* child = owner->GetSubBlockAt(i);
          if (child == nullptr) continue;
          // The walks this index stands for do not enter a block excluded
          // from its owner's walks, nor one whose action runs on a thread
          // of its own (that tree is its thread's, which changes it as it
          // runs), except on this block's own chain. A run ends, and an
          // exclusion is lifted, without a change of shape, so an index
          // that left a block out answers this question only.
          if ((owner->IsWalkExcluded(child) || child->GetWalkStop() != 0) && !onChain(child)) {
            reusable = false;
            continue;
          }
          const bool once = child->m_holders.size() == 1 && child->m_holders.front() == owner && child != top;
          if (once || walked.insert(child).second) next.push_back(child);
        }
      }
      level.swap(next);
    }
  }
  index->partial = !reusable;
  const auto found = index->blocks.find(text);
  if (found == index->blocks.end()) return FALSE;
  if (aroundToo || found->second.size() > kMaxBearersChecked) return TRUE;
  // Below this block: this block holds a bearer at some level.
  for (const CVOKInfoBlock* bearer : found->second) {
    VisitedBlocks visited;
    std::vector<const CVOKInfoBlock*> pending(bearer->m_holders.begin(), bearer->m_holders.end());
    while (!pending.empty()) {
      const CVOKInfoBlock* holder = pending.back();
      pending.pop_back();
      if (holder == this) return TRUE;
      if (!visited.Insert(holder)) continue;
      if (visited.Size() > kMaxHoldersVisited) return TRUE;
      pending.insert(pending.end(), holder->m_holders.begin(), holder->m_holders.end());
    }
  }
  return FALSE;
}
