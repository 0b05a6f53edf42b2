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
      const auto after = std::upper_bound(
          entries_.begin(), entries_.end(), entry.text,
          [](const std::u16string& text, const ListEntry& other) { return CompareNoCase(other.text, text) > 0; });
      index = static_cast<LONG_PTR>(after - entries_.begin());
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
    entries_.insert(entries_.begin() + index, std::move(entry));
    return index;
  }

  void Erase(std::size_t index) { entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index)); }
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
  std::vector<ListEntry> entries_;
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
