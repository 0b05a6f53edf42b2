// The entries of a list box or of a combo box's list: texts with a data
// value each, kept in insertion order or sorted ignoring case.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/control_internal.h"

namespace platform::controls {

struct ListEntry {
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;
};

// A sequence kept in chunks of at most kChunk elements, so that an insertion
// or deletion in the middle moves one chunk's elements and the chunks' start
// indexes, not every element after it: a sorted fill of n entries costs
// about n (log n + sqrt-sized shifts) rather than n squared moves.
template <typename T>
class ChunkedSequence {
 public:
  static constexpr std::size_t kChunk = 512;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t index) {
    const std::size_t chunk = ChunkOf(index);
    return chunks_[chunk][index - starts_[chunk]];
  }
  const T& operator[](std::size_t index) const {
    const std::size_t chunk = ChunkOf(index);
    return chunks_[chunk][index - starts_[chunk]];
  }

  void insert(std::size_t index, T value) {
    if (chunks_.empty()) {
      chunks_.emplace_back();
      starts_.push_back(0);
    }
    const std::size_t chunk = index == size_ ? chunks_.size() - 1 : ChunkOf(index);
    std::vector<T>& elements = chunks_[chunk];
    elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(index - starts_[chunk]), std::move(value));
    ++size_;
    for (std::size_t next = chunk + 1; next < starts_.size(); ++next) ++starts_[next];
    if (elements.size() > kChunk) Split(chunk);
  }

  void erase(std::size_t index) {
    const std::size_t chunk = ChunkOf(index);
    std::vector<T>& elements = chunks_[chunk];
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index - starts_[chunk]));
    --size_;
    for (std::size_t next = chunk + 1; next < starts_.size(); ++next) --starts_[next];
    if (elements.empty()) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
      starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(chunk));
    }
  }

  void clear() {
    chunks_.clear();
    starts_.clear();
    size_ = 0;
  }

  // The index of the first element e with before(value, e) (the elements in
  // order of `before`), as std::upper_bound answers.
  template <typename V, typename Before>
  std::size_t UpperBound(const V& value, Before before) const {
    // The first chunk whose first element comes after the value; the place
    // is in the chunk before it.
    const auto after =
        std::upper_bound(chunks_.begin(), chunks_.end(), value,
                         [&](const V& v, const std::vector<T>& chunk) { return before(v, chunk.front()); });
    if (after == chunks_.begin()) return 0;
    const std::size_t chunk = static_cast<std::size_t>(after - chunks_.begin()) - 1;
    const std::vector<T>& elements = chunks_[chunk];
    return starts_[chunk] + static_cast<std::size_t>(std::upper_bound(elements.begin(), elements.end(), value, before) -
                                                     elements.begin());
  }

 private:
  std::size_t ChunkOf(std::size_t index) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin()) - 1;
  }
  void Split(std::size_t chunk) {
    std::vector<T>& elements = chunks_[chunk];
    const std::size_t half = elements.size() / 2;
    std::vector<T> back(std::make_move_iterator(elements.begin() + static_cast<std::ptrdiff_t>(half)),
                        std::make_move_iterator(elements.end()));
    elements.resize(half);
    const std::size_t start = starts_[chunk] + half;
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(back));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, start);
  }

  std::vector<std::vector<T>> chunks_;  // none empty
  std::vector<std::size_t> starts_;     // the index of each chunk's first element
  std::size_t size_ = 0;
};

class StringList {
 public:
  std::size_t size() const { return entries_.size(); }
  bool Valid(LONG_PTR index) const { return index >= 0 && static_cast<std::size_t>(index) < entries_.size(); }
  ListEntry& at(std::size_t index) { return entries_[index]; }
  const ListEntry& at(std::size_t index) const { return entries_[index]; }

  // Inserts at index (-1: the end; sorted: by text) and answers the index,
  // -1 when the index is beyond the end.
  LONG_PTR Insert(LONG_PTR index, ListEntry entry, bool sorted) {
    if (sorted && in_order_) {
      // After the last entry not greater than the text, found by halving.
      index =
          static_cast<LONG_PTR>(entries_.UpperBound(entry.text, [](const std::u16string& text, const ListEntry& other) {
            return CompareNoCase(other.text, text) > 0;
          }));
    } else if (sorted) {
      std::size_t at = 0;
      while (at < entries_.size() && CompareNoCase(entries_[at].text, entry.text) <= 0) ++at;
      index = static_cast<LONG_PTR>(at);
    } else if (index < 0) {
      index = static_cast<LONG_PTR>(entries_.size());
    } else if (static_cast<std::size_t>(index) > entries_.size()) {
      return -1;
    }
    const auto at = static_cast<std::size_t>(index);
    if (!sorted && in_order_) {
      in_order_ = (at == 0 || CompareNoCase(entries_[at - 1].text, entry.text) <= 0) &&
                  (at == entries_.size() || CompareNoCase(entry.text, entries_[at].text) <= 0);
    }
    entries_.insert(at, std::move(entry));
    return index;
  }

  void Erase(std::size_t index) { entries_.erase(index); }
  void Clear() {
    entries_.clear();
    in_order_ = true;
  }

  // The first entry after start (-1: from the top), wrapping around, whose
  // text starts with (exact: equals) the text, ignoring case; -1 when none.
  LONG_PTR Find(LONG_PTR start, std::u16string_view text, bool exact) const {
    const std::size_t count = entries_.size();
    if (count == 0) return -1;
    const std::size_t first = Valid(start) ? static_cast<std::size_t>(start) + 1 : 0;
    for (std::size_t step = 0; step < count; ++step) {
      const std::size_t i = (first + step) % count;
      const std::u16string& candidate = entries_[i].text;
      if (exact ? CompareNoCase(candidate, text) == 0 : StartsWithNoCaseAscii(candidate, text)) {
        return static_cast<LONG_PTR>(i);
      }
    }
    return -1;
  }

 private:
  ChunkedSequence<ListEntry> entries_;
  // Whether the texts are in order ignoring case (an insertion at a given
  // index may break it), so that a sorted insertion can halve the search.
  bool in_order_ = true;
};

// An index kept across a deletion: one after the deleted entry moves up,
// the deleted entry's own becomes -1.
inline LONG_PTR AfterErase(LONG_PTR kept, std::size_t erased) {
  const auto at = static_cast<LONG_PTR>(erased);
  if (kept == at) return -1;
  return kept > at ? kept - 1 : kept;
}

// An index kept across an insertion before it.
inline LONG_PTR AfterInsert(LONG_PTR kept, LONG_PTR inserted) {
  return kept >= 0 && inserted <= kept ? kept + 1 : kept;
}

}  // namespace platform::controls
