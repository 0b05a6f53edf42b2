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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/strings/string.h"

inline constexpr char16_t kVOKMapEntrySeparator[] = u"%!$(*";
inline constexpr char16_t kVOKMapKeyValueSeparator[] = u"((^)@!";

// Appends one entry (with the entry separator before it when `out` is not
// empty). FALSE, with `out` unchanged, when a text holds what the form cannot
// carry.
BOOL VOKAppendMapEntry(std::u16string& out, std::u16string_view key, std::u16string_view value);

// One entry of a map text: the key and value texts; `valid` is false for a
// part without the key/value separator (an empty part included).
struct VOKMapTextEntry {
  std::u16string_view key;
  std::u16string_view value;
  bool valid = false;
};
void VOKCutMapText(std::u16string_view text, std::vector<VOKMapTextEntry>& entries);

// The entries of a map text one by one, as VOKCutMapText cuts them.
class VOKMapTextCursor {
 public:
  explicit VOKMapTextCursor(std::u16string_view text) : m_text(text), m_done(text.empty()) {}
  // The next entry; false once the text is used up.
  bool Next(VOKMapTextEntry& entry);

 private:
  std::u16string_view m_text;
  size_t m_start = 0;
  bool m_done;
};

// The number of entries VOKCutMapText cuts the text into.
size_t VOKCountMapTextEntries(std::u16string_view text);

// The persisted text of a key or value: a string's own text without a copy,
// else the text its class writes into `text` (false when it writes none).
template <class Slot, class Object>
bool VOKWriteMapPiece(const typename Slot::RawType& raw, Object& scratch, CVOKString& text,
                      std::u16string_view& piece) {
  if constexpr (std::is_same_v<Object, CVOKString>) {
    piece = raw.view();
    return true;
  } else {
    Slot::Put(scratch, raw);
    text.Clear();
    if (!scratch.SaveToText(text)) return false;
    piece = text.GetCString().view();
    return true;
  }
}

// On a failed write the target holds the entries written before (and the key
// text and "((^)@!" when only the value class has no text form).
template <class Map>
BOOL VOKSaveMapText(const Map& map, CVOKString& out) {
  typename Map::KeyObject key;
  typename Map::ValueObject value;
  CVOKString keyText;
  CVOKString valueText;
  std::u16string text;
  if constexpr (std::is_same_v<typename Map::KeyObject, CVOKString> &&
                std::is_same_v<typename Map::ValueObject, CVOKString>) {
    size_t size = 0;
    for (INT i = 0; i < map.GetCount(); ++i) {
      const auto& pair = *map.GetPairAt(i);
      size += pair.key.GetLength() + pair.value.GetLength() + 11;
    }
    text.reserve(size);
  }
  for (INT i = 0; i < map.GetCount(); ++i) {
    const auto& pair = *map.GetPairAt(i);
    std::u16string_view keyPiece;
    std::u16string_view valuePiece;
    if (!VOKWriteMapPiece<typename Map::KeySlot>(pair.key, key, keyText, keyPiece)) {
      out = CString(std::move(text));
      return FALSE;
    }
    if (!VOKWriteMapPiece<typename Map::ValueSlot>(pair.value, value, valueText, valuePiece)) {
      // As far as it got: the key and the key/value separator.
      VOKAppendMapEntry(text, keyPiece, std::u16string_view());
      out = CString(std::move(text));
      return FALSE;
    }
    if (!VOKAppendMapEntry(text, keyPiece, valuePiece)) {
      out = CString(std::move(text));
      return FALSE;
    }
  }
  out = CString(std::move(text));
  return TRUE;
}

// A string key or value class takes its raw text straight from the piece of
// the map text; other classes read it through their LoadFromText.
template <class Slot, class Object>
bool VOKReadMapPiece(std::u16string_view piece, Object& scratch, typename Slot::RawType& raw) {
  if constexpr (std::is_same_v<Object, CVOKString>) {
    raw = CString(piece);
    return true;
  } else {
    scratch.Clear();
    if (!scratch.LoadFromText(CVOKString(CString(piece)))) return false;
    raw = Slot::Get(scratch);
    return true;
  }
}

// The entries are read a few at a time, and the map's look-up is warmed for
// their keys before they are stored, in the text's order.
template <class Map>
BOOL VOKLoadMapText(Map& map, const CVOKString& in) {
  const CString text = in.GetCString();  // `in` may live in a value the map owns
  map.Clear();
  if (text.IsEmpty()) return TRUE;
  map.Reserve(static_cast<INT>(VOKCountMapTextEntries(text.view())));
  typename Map::KeyObject key;
  typename Map::ValueObject value;
  struct Read {
    typename Map::K key{};
    typename Map::V value{};
    uint32_t hash = 0;
  };
  std::array<Read, 16> batch;
  VOKMapTextCursor cursor(text.view());
  BOOL complete = TRUE;
  bool more = true;
  while (more) {
    size_t count = 0;
    VOKMapTextEntry entry;
    while (count < batch.size() && (more = cursor.Next(entry))) {
      Read& read = batch[count];
      if (!entry.valid || !VOKReadMapPiece<typename Map::KeySlot>(entry.key, key, read.key) ||
          !VOKReadMapPiece<typename Map::ValueSlot>(entry.value, value, read.value)) {
        complete = FALSE;
        continue;
      }
      read.hash = map.PrefetchKey(read.key);
      ++count;
    }
    for (size_t i = 0; i < count; ++i) map.Put(std::move(batch[i].key), std::move(batch[i].value), batch[i].hash);
  }
  return complete;
}
