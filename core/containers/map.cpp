// Maps: small dictionaries that are values. Pairs keep their insertion order
// and keys are found by the map's key rule (exact by default, ASCII case-blind
// for kinds that say so); past a handful of pairs an index from key to position
// is kept in step with every insertion and removal. Owning maps delete the
// objects their values point to when replaced, removed, cleared or destroyed.
// The persisted text is core/textforms/map_text.cpp's.
#include "core/containers/map.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/strings/array_string.h"
#include "core/utility.h"
#include "platform/win32/hex.h"

// Implements copying, comparison, reverse lookup and parsing for string maps, and the text form of
// maps keyed by pointers. Both parsers clear the map and then feed pairs through SetAt, so the
// map's key rule applies to parsed input too. Pointer keys are written as fixed-width hexadecimal
// and read back by the matching helper, with the entry syntax left to VOKAppendMapEntry and
// VOKMapTextCursor.
IMPLEMENT_DYNCREATE(CVOKMapStringToString, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKMapStringResourceToStringResource, CVOKMapStringToString)
IMPLEMENT_DYNCREATE(CVOKMapDWORDToDWORD, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKMapDWORDToINT, CVOKObject)

CVOKObject* VOKCopyOwnedValue(const CVOKObject* value) {
  if (value == nullptr) return nullptr;
  CVOKObject* copy = VOKCreateObjectOfClass(value->GetRuntimeClass(), nullptr);
  // A half-assigned copy is deleted, so the caller gets either a complete object, which it then
  // owns, or null. Null therefore means a null value or a failed copy.
  if (copy != nullptr && !copy->SetFrom(value)) {
    delete copy;
    copy = nullptr;
  }
  return copy;
}

BOOL CVOKMapStringToString::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (const CVOKMapStringToString* other = DYNAMIC_DOWNCAST(CVOKMapStringToString, source)) {
    CopyFromStringMap(*other);
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

INT CVOKMapStringToString::CopyFromStringMap(const CVOKMapStringToString& other) { return CopyFrom(other); }

BOOL CVOKMapStringToString::IsEqualTo(const CVOKMapStringToString& other) const {
  if (other.GetCount() != GetCount()) return FALSE;
  // Each pair of this map takes the first pair of the other with its key that
  // no earlier pair took.
  std::unordered_map<std::u16string_view, std::vector<INT>> positions;
  positions.reserve(static_cast<size_t>(other.GetCount()));
  // Filled from the end so that back() yields the lowest position still free. If the other map
  // holds a key at 0 and 2, the list is 2, 0 and position 0 is taken first. The views point into
  // the other map's keys, which must not change during the comparison.
  for (INT i = other.GetCount() - 1; i >= 0; --i) positions[other.GetPairAt(i)->key.view()].push_back(i);
  for (INT i = 0; i < GetCount(); ++i) {
    const auto found = positions.find(GetPairAt(i)->key.view());
    if (found == positions.end() || found->second.empty()) return FALSE;
    const INT at = found->second.back();
    found->second.pop_back();
    // Values compare without regard to case, while the lookup above matches keys exactly, whatever
    // key rule the map has. Equal counts and one partner per pair make the order of pairs
    // irrelevant.
    if (!IsEqualTextNoCase(GetPairAt(i)->value, other.GetPairAt(at)->value)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKMapStringToString::FindKeyOfValue(const CVOKString& value, CVOKString& key, BOOL exactCase) const {
  // Values have no index, so this scans in pair order and the first match wins when several keys
  // share a value.
  for (INT i = 0; i < GetCount(); ++i) {
    const CString& candidate = GetPairAt(i)->value;
    const bool match =
        exactCase ? (candidate == value.GetCString()) : (IsEqualTextNoCase(candidate, value.GetCString()) != FALSE);
    if (match) {
      key = GetPairAt(i)->key;
      return TRUE;
    }
  }
  key.Clear();
  return FALSE;
}

void CVOKMapStringToString::SetFromArray(const CVOKArrayString& items, const CVOKString& separator) {
  Clear();
  for (INT i = 0; i < items.GetCount(); ++i) {
    CVOKString keyText = items.GetAt(i);
    const INT at = separator.IsEmpty() ? -1 : keyText.Find(separator, TRUE, 0);
    CVOKString valueText;
    if (at >= 0) {
      // The value must be cut out before keyText is shortened on the next line. For "k=v" with
      // "=", at is 1: the value starts at 2 and the key keeps 1 character. Nothing is trimmed
      // here, unlike in ParseLines.
      valueText = keyText.Mid(at + separator.GetLength(), keyText.GetLength());
      keyText = keyText.Left(at);
    }
    SetAt(keyText.GetCString(), valueText.GetCString());
  }
}

void CVOKMapStringToString::ParseLines(const CVOKString& text, const CVOKString& separator) {
  Clear();
  CString copy = text.GetCString();
  // Dropping carriage returns lets CR LF and LF line ends split alike.
  copy.Remove(u'\r');
  CVOKArrayString lines;
  lines.Split(CVOKString(copy), FALSE, CVOKString(u"\n"), FALSE);
  for (INT i = 0; i < lines.GetCount(); ++i) {
    const CVOKString line = lines.GetAt(i);
    const INT at = separator.IsEmpty() ? -1 : line.Find(separator, TRUE, 0);
    CString key = at >= 0 ? line.Left(at).GetCString() : line.GetCString();
    CString value = at >= 0 ? line.Mid(at + separator.GetLength(), line.GetLength()).GetCString() : CString();
    key.Trim();
    value.Trim();
    // Tested after trimming, so blank lines and lines with nothing but spaces before the separator
    // add no pair. A line without a separator becomes a key with an empty value.
    if (key.IsEmpty()) continue;
    SetAt(key, value);
  }
}

// --- The text form of pointer keys ---------------------------------------------

namespace {

// Two digits a byte: 16 for 64-bit pointers, 8 for 32-bit ones.
constexpr size_t kPointerDigits = sizeof(void*) * 2;

std::u16string PointerText(const void* pointer) {
  auto value = reinterpret_cast<std::uintptr_t>(pointer);
  std::u16string text(kPointerDigits, u'0');
  // Writes the lowest four bits last in the text and moves left. For 0x25 the final digits are 2
  // and 5, and the rest stay zero.
  for (size_t i = kPointerDigits; i-- > 0; value >>= 4) text[i] = platform::HexDigit(value & 0xF);
  return text;
}

bool ReadPointerText(std::u16string_view text, void*& pointer) {
  // The length limit also keeps the shifts below from pushing digits out of the value. Shorter
  // texts are accepted: "25" gives 2, then 0x25.
  if (text.empty() || text.size() > kPointerDigits) return false;
  std::uintptr_t value = 0;
  for (char16_t c : text) {
    const int digit = platform::HexDigitValue(c);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<unsigned>(digit);
  }
  pointer = reinterpret_cast<void*>(value);
  return true;
}

}  // namespace

BOOL CVOKMapPtrToString::SaveToText(CVOKString& out) const {
  std::u16string text;
  for (INT i = 0; i < GetCount(); ++i) {
    const Pair& pair = *GetPairAt(i);
    if (!VOKAppendMapEntry(text, PointerText(pair.key), pair.value.view())) {
      // On failure the caller still receives the text built so far, so the answer must be checked
      // before the text is used.
      out = CString(std::move(text));
      return FALSE;
    }
  }
  out = CString(std::move(text));
  return TRUE;
}

BOOL CVOKMapPtrToString::LoadFromText(const CVOKString& in) {
  // This copy keeps the characters alive for the cursor and the entries, which only view them.
  const CString text = in.GetCString();
  Clear();
  VOKMapTextCursor cursor(text.view());
  VOKMapTextEntry entry;
  while (cursor.Next(entry)) {
    void* key = nullptr;
    // The first bad entry ends the load, and pairs set before it remain in the map. An empty key
    // or value counts as bad.
    if (!entry.valid || entry.key.empty() || entry.value.empty() || !ReadPointerText(entry.key, key)) return FALSE;
    SetAt(key, CString(entry.value));
  }
  return TRUE;
}
