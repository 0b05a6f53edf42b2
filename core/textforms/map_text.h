// The persisted text form of maps.
//
// Entries in the map's order, separated by "%!$(*"; each entry is the key's
// persisted text, "((^)@!" and the value's persisted text. Nothing is
// escaped, so the writer refuses (FALSE) a key text holding either separator
// and a value text holding "%!$(*": such a map would not read back. The
// reader takes empty key and value texts to the key and value classes (an
// empty string value reads back as itself), skips an entry it cannot read,
// goes on with the next ones and answers FALSE at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/strings/string.h"

inline constexpr char16_t kVOKMapEntrySeparator[] = u"%!$(*";
inline constexpr char16_t kVOKMapKeyValueSeparator[] = u"((^)@!";

// Appends one entry (with the entry separator before it when `out` is not
// empty). FALSE, with `out` unchanged, when a text holds what the form cannot
// carry.
BOOL VOKAppendMapEntry(std::u16string& out, const CString& key, const CString& value);

// One entry of a map text: the key and value texts; `valid` is false for a
// part without the key/value separator (an empty part included).
struct VOKMapTextEntry {
  std::u16string_view key;
  std::u16string_view value;
  bool valid = false;
};
void VOKCutMapText(std::u16string_view text, std::vector<VOKMapTextEntry>& entries);

// Hash of raw map keys, for the reader's duplicate check.
struct VOKMapKeyHash {
  size_t operator()(const CString& key) const { return std::hash<std::u16string>()(key.str()); }
  template <class T>
  size_t operator()(const T& key) const {
    return std::hash<T>()(key);
  }
};

// On a failed write the target holds the entries written before (and the key
// text and "((^)@!" when only the value class has no text form).
template <class Map>
BOOL VOKSaveMapText(const Map& map, CVOKString& out) {
  typename Map::KeyObject key;
  typename Map::ValueObject value;
  CVOKString keyText;
  CVOKString valueText;
  std::u16string text;
  for (INT i = 0; i < map.GetCount(); ++i) {
    Map::KeySlot::Put(key, map.GetKeyAt(i));
    Map::ValueSlot::Put(value, map.GetValueAt(i));
    keyText.Clear();
    valueText.Clear();
    if (!key.SaveToText(keyText)) {
      out = CString(std::move(text));
      return FALSE;
    }
    if (!value.SaveToText(valueText)) {
      // As far as it got: the key and the key/value separator.
      VOKAppendMapEntry(text, keyText.GetCString(), CString());
      out = CString(std::move(text));
      return FALSE;
    }
    if (!VOKAppendMapEntry(text, keyText.GetCString(), valueText.GetCString())) {
      out = CString(std::move(text));
      return FALSE;
    }
  }
  out = CString(std::move(text));
  return TRUE;
}

template <class Map>
BOOL VOKLoadMapText(Map& map, const CVOKString& in) {
  const CString text = in.GetCString();  // `in` may live in a value the map owns
  map.Clear();
  if (text.IsEmpty()) return TRUE;
  std::vector<VOKMapTextEntry> entries;
  VOKCutMapText(text.view(), entries);
  typename Map::KeyObject key;
  typename Map::ValueObject value;
  std::unordered_map<typename Map::K, INT, VOKMapKeyHash> stored;
  stored.reserve(entries.size());
  BOOL complete = TRUE;
  for (const VOKMapTextEntry& entry : entries) {
    key.Clear();
    value.Clear();
    if (!entry.valid || !key.LoadFromText(CVOKString(CString(entry.key))) ||
        !value.LoadFromText(CVOKString(CString(entry.value)))) {
      complete = FALSE;
      continue;
    }
    typename Map::K rawKey = Map::KeySlot::Get(key);
    if (stored.find(rawKey) != stored.end()) {
      map.SetAt(rawKey, Map::ValueSlot::Get(value));
    } else {
      stored.emplace(rawKey, map.GetCount());
      map.AppendNewKey(std::move(rawKey), Map::ValueSlot::Get(value));
    }
  }
  return complete;
}
