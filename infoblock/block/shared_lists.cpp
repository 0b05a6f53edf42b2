// The lock of the sub-block lists that one thread changes while others list
// them. Every change of any sub-block list holds g_sharedListsLock exclusively,
// for the list's records and links only; walks that list sub-blocks around a
// block, and searches of a list marked as shared by threads, hold it shared.
// One lock serves every tree, because a single climb crosses the trees of
// several threads; it is never held across work on a block, so it cannot be
// taken in the wrong order with any other lock.
#include "infoblock/block/shared_lists.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "infoblock/block/infoblock.h"

constinit CVOKSharedLock g_sharedListsLock{kVOKLockInnermost, "g_sharedListsLock"};

namespace {

// How deep the calling thread's read scopes nest.
thread_local int t_sharedListsReads = 0;

// The blocks marked as shared by threads (null: a free slot).
constexpr size_t kMostMarkedLists = 16;
constinit std::array<std::atomic<const CVOKInfoBlock*>, kMostMarkedLists> g_markedLists{};
// How many of the first slots were ever used: the searches look no further.
// A search of a block's list asks on every name step of every lookup, and a
// program marks one block or two.
constinit std::atomic<size_t> g_usedSlots{0};

}  // namespace

void VOKMarkListSharedByThreads(const CVOKInfoBlock* block) {
  if (block == nullptr || VOKIsListSharedByThreads(block)) return;
  for (size_t i = 0; i < kMostMarkedLists; ++i) {
    const CVOKInfoBlock* free = nullptr;
    if (!g_markedLists[i].compare_exchange_strong(free, block, std::memory_order_acq_rel)) continue;
    size_t used = g_usedSlots.load(std::memory_order_acquire);
    while (used < i + 1 && !g_usedSlots.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
    }
    return;
  }
  std::fprintf(stderr, "shared lists: more than %zu blocks marked as shared by threads\n", kMostMarkedLists);
  std::abort();
}

void VOKUnmarkListSharedByThreads(const CVOKInfoBlock* block) {
  if (block == nullptr) return;
  for (std::atomic<const CVOKInfoBlock*>& slot : g_markedLists) {
    const CVOKInfoBlock* marked = block;
    slot.compare_exchange_strong(marked, nullptr, std::memory_order_acq_rel);
  }
}

bool VOKIsListSharedByThreads(const CVOKInfoBlock* block) {
  if (block == nullptr) return false;
  const size_t used = g_usedSlots.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i) {
    if (g_markedLists[i].load(std::memory_order_acquire) == block) return true;
  }
  return false;
}

CVOKSharedListsRead::CVOKSharedListsRead() VOK_NO_THREAD_SAFETY_ANALYSIS : m_counted(true) {
  if (t_sharedListsReads++ == 0) g_sharedListsLock.lock_shared();
}

CVOKSharedListsRead::CVOKSharedListsRead(const CVOKInfoBlock* block) VOK_NO_THREAD_SAFETY_ANALYSIS {
  if (!VOKIsListSharedByThreads(block)) return;
  m_counted = true;
  if (t_sharedListsReads++ == 0) g_sharedListsLock.lock_shared();
}

CVOKSharedListsRead::~CVOKSharedListsRead() VOK_NO_THREAD_SAFETY_ANALYSIS {
  if (m_counted && --t_sharedListsReads == 0) g_sharedListsLock.unlock_shared();
}

CVOKSharedListChange::CVOKSharedListChange() VOK_NO_THREAD_SAFETY_ANALYSIS { g_sharedListsLock.lock(); }

CVOKSharedListChange::~CVOKSharedListChange() VOK_NO_THREAD_SAFETY_ANALYSIS { g_sharedListsLock.unlock(); }
