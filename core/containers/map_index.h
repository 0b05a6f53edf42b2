// The key look-up of large maps: an open-addressing table of pair positions.
//
// Each slot holds a key's hash (mixed to 32 bits) and the position the map
// indexed the key under; the keys themselves stay in the map's pairs, and a
// caller-given test says whether the key at an indexed position is the one
// sought. Slots are probed linearly from the hash's home slot, the table is at
// most half full, and a removal shifts the slots behind it back, so no
// tombstones pile up. Growing the table (Reserve, an add) may throw
// std::bad_alloc and leaves the table as it was when it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/win32/types.h"

class VOKMapPositionIndex {
 public:
  // The hash the table keeps of a key rule's hash.
  static uint32_t Mix(size_t hash) {
    return static_cast<uint32_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 32);
  }

  size_t Size() const { return m_count; }

  // Makes room for `count` keys in all without growing again.
  void Reserve(size_t count) {
    size_t capacity = kMinCapacity;
    while (capacity / 2 < count) capacity *= 2;
    if (capacity > m_slots.size()) Rehash(capacity);
  }

  // Brings the hash's home slot into the cache.
  void Prefetch(uint32_t hash) const {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
  }

  // The indexed position of the key for which `same(indexed)` holds; -1 when
  // none does.
  template <class Same>
  INT Find(uint32_t hash, Same&& same) const {
    if (m_count == 0) return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = m_slots[i];
      if (slot.indexed < 0) return -1;
      if (slot.hash == hash && same(slot.indexed)) return slot.indexed;
    }
  }

  // The indexed position of the key and false when present; else adds the key
  // under `indexed` and answers it with true.
  template <class Same>
  std::pair<INT, bool> FindOrAdd(uint32_t hash, INT indexed, Same&& same) {
    if ((m_count + 1) * 2 > m_slots.size()) Rehash(m_slots.empty() ? kMinCapacity : m_slots.size() * 2);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = m_slots[i];
      if (slot.indexed < 0) {
        slot = Slot{hash, indexed};
        ++m_count;
        return {indexed, true};
      }
      if (slot.hash == hash && same(slot.indexed)) return {slot.indexed, false};
    }
  }

  // Removes the key; its indexed position, or -1 when it was not there.
  template <class Same>
  INT Erase(uint32_t hash, Same&& same) {
    if (m_count == 0) return -1;
    const size_t mask = m_slots.size() - 1;
    size_t hole = hash & mask;
    for (;; hole = (hole + 1) & mask) {
      const Slot& slot = m_slots[hole];
      if (slot.indexed < 0) return -1;
      if (slot.hash == hash && same(slot.indexed)) break;
    }
    const INT indexed = m_slots[hole].indexed;
    // Shifts back each later slot of the run whose home does not lie
    // between the hole and it, so every key stays reachable from its home.
    for (size_t next = (hole + 1) & mask;; next = (next + 1) & mask) {
      const Slot& slot = m_slots[next];
      if (slot.indexed < 0) break;
      const size_t home = slot.hash & mask;
      const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
      if (stays) continue;
      m_slots[hole] = slot;
      hole = next;
    }
    m_slots[hole] = Slot{};
    --m_count;
    return indexed;
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    INT indexed = -1;  // negative: empty
  };
  static constexpr size_t kMinCapacity = 16;

  void Rehash(size_t capacity) {
    std::vector<Slot> slots(capacity);
    const size_t mask = capacity - 1;
    for (const Slot& slot : m_slots) {
      if (slot.indexed < 0) continue;
      size_t i = slot.hash & mask;
      while (slots[i].indexed >= 0) i = (i + 1) & mask;
      slots[i] = slot;
    }
    m_slots.swap(slots);
  }

  std::vector<Slot> m_slots;
  size_t m_count = 0;
};

// Which of a map's stored pairs are still there once some have been removed
// in place, and the two counts between a pair's stored place and its
// position among the pairs still there, each in O(log n) (a Fenwick tree of
// the live flags). A map keeps one only while it holds removed pairs, so its
// positions need not shift on every removal. Start and Append may throw
// std::bad_alloc.
class VOKMapLivePairs {
 public:
  // Every one of `stored` places live.
  void Start(size_t stored) {
    m_tree.assign(stored + 1, 0);
    m_live.assign(stored, 1);
    for (size_t i = 1; i <= stored; ++i) m_tree[i] = static_cast<INT>(i & (0 - i));  // a full range counts its length
    m_removed = 0;
    m_top = 1;
    while (m_top * 2 <= stored) m_top *= 2;
  }
  void Clear() {
    m_tree.clear();
    m_live.clear();
    m_removed = 0;
  }
  size_t Removed() const { return m_removed; }
  size_t Stored() const { return m_live.size(); }
  bool IsLive(size_t stored) const { return m_live[stored] != 0; }

  // A live place after the last one.
  void Append() {
    const size_t at = m_live.size() + 1;  // 1-based
    // The node counts the places (at - lowbit, at]: the new one and those
    // before it in its range.
    const size_t from = at - (at & (0 - at));
    m_tree.push_back(1 + CountBefore(at - 1) - CountBefore(from));
    m_live.push_back(1);
    if (m_top * 2 <= m_live.size()) m_top *= 2;
  }
  void Remove(size_t stored) {
    m_live[stored] = 0;
    ++m_removed;
    for (size_t i = stored + 1; i < m_tree.size(); i += i & (0 - i)) --m_tree[i];
  }
  // The live places before the stored one: its position among them.
  INT CountBefore(size_t stored) const {
    INT count = 0;
    for (size_t i = stored; i > 0; i -= i & (0 - i)) count += m_tree[i];
    return count;
  }
  // The stored place of the live pair at the position (0 for the first).
  size_t StoredAt(INT position) const {
    size_t at = 0;
    INT rest = position + 1;
    for (size_t step = m_top; step > 0; step /= 2) {
      if (at + step < m_tree.size() && m_tree[at + step] < rest) {
        at += step;
        rest -= m_tree[at];
      }
    }
    return at;  // the node after `at` (1-based) brings the count to the position
  }

 private:
  std::vector<INT> m_tree;  // 1-based
  std::vector<unsigned char> m_live;
  size_t m_removed = 0;
  size_t m_top = 1;  // the highest power of two not above the stored count
};
