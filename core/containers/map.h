// Maps: small dictionaries that are values.
//
// One template CVOKMap over a key class and a value class keeps its pairs in
// insertion order and finds keys by the map's key rule: exact by default
// (string keys are case-sensitive), or ASCII case-blind for kinds that say
// so. A small map finds keys by scanning its pairs; past a handful of pairs
// it keeps an index from key to position, in step with every insertion and
// removal. The key and value classes are the value classes whose objects
// carry keys and values to and from the text form.
//
// Owning variants (Owning = true) own the objects their pointer values point
// to: a value that SetAt replaces, that RemoveKey removes, that Clear or
// DeleteAll empties or that goes with the map is deleted.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/binary/rect.h"
#include "core/containers/map_index.h"
#include "core/containers/ptr.h"
#include "core/strings/string.h"
#include "core/textforms/map_text.h"
#include "core/values.h"
#include "platform/win32/ascii.h"

// How a key or value class carries its raw form.
template <class C>
struct VOKMapSlot;

template <class C, class Raw>
struct VOKMapNumberSlot {
  using RawType = Raw;
  static void Put(C& object, const Raw& raw) { object.SetValue(raw); }
  static Raw Get(const C& object) { return object.GetValue(); }
  static constexpr bool kOwnable = false;
};

template <>
struct VOKMapSlot<mDWORD> : VOKMapNumberSlot<mDWORD, DWORD> {};
template <>
struct VOKMapSlot<mINT> : VOKMapNumberSlot<mINT, INT> {};
template <>
struct VOKMapSlot<mBOOL> : VOKMapNumberSlot<mBOOL, BOOL> {};
template <>
struct VOKMapSlot<mLONGPTR> : VOKMapNumberSlot<mLONGPTR, LONG_PTR> {};

template <>
struct VOKMapSlot<CVOKString> {
  using RawType = CString;
  static void Put(CVOKString& object, const CString& raw) { object = raw; }
  static CString Get(const CVOKString& object) { return object.GetCString(); }
  static constexpr bool kOwnable = false;
};

// The raw form of a rectangle value: its four coordinates.
struct VOKRectRaw {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  bool operator==(const VOKRectRaw&) const = default;
};

template <>
struct VOKMapSlot<CVOKRect> {
  using RawType = VOKRectRaw;
  static void Put(CVOKRect& object, const VOKRectRaw& raw) {
    object.SetCoordinates(raw.left, raw.top, raw.right, raw.bottom);
  }
  static VOKRectRaw Get(const CVOKRect& object) {
    return VOKRectRaw{object.GetLeft(), object.GetTop(), object.GetRight(), object.GetBottom()};
  }
  static constexpr bool kOwnable = false;
};

template <class C, class Pointee, bool Ownable>
struct VOKMapPointerSlot {
  using RawType = Pointee*;
  static void Put(C& object, Pointee* raw) {
    object.Clear();
    object.Attach(raw);
  }
  static Pointee* Get(const C& object) { return object.GetTyped(); }
  static constexpr bool kOwnable = Ownable;
};

template <>
struct VOKMapSlot<CVOKPtrVoid> : VOKMapPointerSlot<CVOKPtrVoid, void, false> {};
template <>
struct VOKMapSlot<CVOKPtrPtrVoid> : VOKMapPointerSlot<CVOKPtrPtrVoid, void, false> {};
template <>
struct VOKMapSlot<CVOKPtrObject> : VOKMapPointerSlot<CVOKPtrObject, CVOKObject, true> {};
template <>
struct VOKMapSlot<CVOKPtrArrayString> : VOKMapPointerSlot<CVOKPtrArrayString, CVOKArrayString, true> {};
template <>
struct VOKMapSlot<CVOKPtrPtrAutoDeleteObject>
    : VOKMapPointerSlot<CVOKPtrPtrAutoDeleteObject, CVOKPtrAutoDeleteObject, true> {};

// A new object of the value's class assigned from it; null when that fails.
CVOKObject* VOKCopyOwnedValue(const CVOKObject* value);

// Key rules: how two raw keys compare, and a hash that agrees with it.
struct VOKMapExactKey {
  template <class K>
  static bool Equal(const K& a, const K& b) {
    return a == b;
  }
  static size_t Hash(const CString& key) { return std::hash<std::u16string_view>()(key.view()); }
  template <class K>
  static size_t Hash(const K& key) {
    return std::hash<K>()(key);
  }
};

// String keys that compare ignoring the case of ASCII letters.
struct VOKMapCaseBlindKey {
  static bool Equal(const CString& a, const CString& b) { return platform::EqualsNoCaseAscii(a.view(), b.view()); }
  static size_t Hash(const CString& key) { return platform::HashNoCaseAscii(key.view()); }
};

template <class KeyClass, class ValueClass, bool Owning = false, class KeyRule = VOKMapExactKey>
class CVOKMap : public CVOKObject {
 public:
  using KeySlot = VOKMapSlot<KeyClass>;
  using ValueSlot = VOKMapSlot<ValueClass>;
  using K = typename KeySlot::RawType;
  using V = typename ValueSlot::RawType;
  using KeyObject = KeyClass;
  using ValueObject = ValueClass;
  static_assert(!Owning || ValueSlot::kOwnable, "only maps of object pointers can own their values");

  struct Pair {
    K key{};
    V value{};
  };

  CVOKMap() = default;
  CVOKMap(const CVOKMap& other) : CVOKObject() { CopyFrom(other); }
  ~CVOKMap() override { Empty(); }
  CVOKMap& operator=(const CVOKMap& other) {
    CopyFrom(other);
    return *this;
  }

  // Removes every pair (the owning variant deletes the values).
  BOOL Clear() override {
    Empty();
    return TRUE;
  }
  BOOL IsEmpty() const override { return GetCount() == 0 ? TRUE : FALSE; }
  BOOL SaveToText(CVOKString& out) const override { return VOKSaveMapText(*this, out); }
  BOOL LoadFromText(const CVOKString& text) override { return VOKLoadMapText(*this, text); }
  // Only a map of exactly this kind is accepted (copied); anything else
  // leaves the map empty with FALSE.
  BOOL SetFrom(const CVOKObject* source) override {
    if (source == this) return TRUE;
    Clear();
    if (source == nullptr || source->GetRuntimeClass() != GetRuntimeClass() || typeid(*source) != typeid(*this)) {
      return FALSE;
    }
    CopyFrom(*static_cast<const CVOKMap*>(source));
    return TRUE;
  }
  // Removes every pair, then stores each pair of the other in order; the
  // owning variant stores copies of the other's value objects.
  virtual INT CopyFrom(const CVOKMap& other) {
    if (&other == this) return GetCount();
    Empty();
    for (INT i = 0; i < other.GetCount(); ++i) {
      const Pair& pair = *other.GetPairAt(i);
      if constexpr (Owning) {
        V copy = nullptr;
        if (pair.value != nullptr) {
          copy = static_cast<V>(VOKCopyOwnedValue(pair.value));
          if (copy == nullptr) continue;
        }
        SetAt(pair.key, copy);
      } else {
        SetAt(pair.key, pair.value);
      }
    }
    return other.GetCount();
  }

  // The two refusal flags: while either is set, SetAt leaves the value of a
  // present key as it is (a new key is still appended).
  void SetRefusalFlags(BOOL first, BOOL second) {
    m_lockFirst.SetValue(first ? TRUE : FALSE);
    m_lockSecond.SetValue(second ? TRUE : FALSE);
  }
  BOOL GetFirstRefusalFlag() const { return m_lockFirst.GetValue(); }
  BOOL GetSecondRefusalFlag() const { return m_lockSecond.GetValue(); }

  INT GetCount() const { return static_cast<INT>(m_pairs.GetSize() - static_cast<INT_PTR>(m_live.Removed())); }
  K GetKeyAt(INT index) const { return IsIndex(index) ? m_pairs[StoredAt(index)].key : K{}; }
  // The pair at the index without copying it; null outside the map.
  const Pair* GetPairAt(INT index) const { return IsIndex(index) ? &m_pairs[StoredAt(index)] : nullptr; }
  V GetValueAt(INT index) const { return IsIndex(index) ? m_pairs[StoredAt(index)].value : V{}; }
  // The position of the first pair with the key; -1 when none.
  INT FindKey(const K& key) const {
    const INT stored = FindStored(key);
    return stored >= 0 ? PositionOf(stored) : -1;
  }
  // Replaces the value of a present key in place (null when a lock flag is
  // set), or appends the pair; a pointer to the stored value.
  V* SetAt(const K& key, const V& value) {
    const INT stored = FindStored(key);
    if (stored >= 0) return ReplaceAt(stored, value);
    return AppendNewKey(K(key), V(value));
  }
  // SetAt with the key and value taken over: where the map is indexed, one
  // look-up finds the key or makes its place.
  V* Put(K&& key, V&& value) {
    const uint32_t hash = HashOf(key);
    return Put(std::move(key), std::move(value), hash);
  }
  // The key's hash for Put, with the look-up's place for it brought into
  // the cache, so that a reader storing many pairs waits for memory once per
  // batch instead of once per pair.
  uint32_t PrefetchKey(const K& key) const {
    const uint32_t hash = HashOf(key);
    if (m_index != nullptr) m_index->Prefetch(hash);
    return hash;
  }
  // Put with the key's hash (PrefetchKey's answer).
  V* Put(K&& key, V&& value, uint32_t hash) {
    if (m_index != nullptr) {
      const INT_PTR stored = m_pairs.GetSize();
      try {
        const auto [indexed, added] = m_index->FindOrAdd(hash, static_cast<INT>(stored), SameKey(key));
        if (!added) return ReplaceAt(indexed, value);
        if (!m_pairs.SetSize(stored + 1)) {
          const INT addedAt = indexed;
          m_index->Erase(hash, [addedAt](INT at) { return at == addedAt; });
          return nullptr;
        }
      } catch (...) {
        DropIndex();  // the map scans from here on
        const INT present = FindStored(key);
        if (present >= 0) return ReplaceAt(present, value);
        return AppendNewKey(std::move(key), std::move(value));
      }
      Pair& pair = m_pairs[stored];
      pair.key = std::move(key);
      pair.value = std::move(value);
      return Placed();
    }
    const INT present = FindStored(key);
    if (present >= 0) return ReplaceAt(present, value);
    return AppendNewKey(std::move(key), std::move(value));
  }
  // Makes room in the look-up for `count` pairs in all, so that filling the
  // map up to that many does not rehash it.
  void Reserve(INT count) {
    if (count <= kScanLimit) return;
    if (m_index == nullptr) {
      BuildIndex(count);
      return;
    }
    try {
      m_index->Reserve(static_cast<size_t>(count));
    } catch (...) {
    }
  }
  // Appends the pair without looking for the key: the caller knows it is
  // absent. Null when memory runs out.
  V* AppendNewKey(K key, V value) {
    const INT_PTR stored = m_pairs.GetSize();
    if (!m_pairs.SetSize(stored + 1)) return nullptr;
    Pair& pair = m_pairs[stored];
    pair.key = std::move(key);
    pair.value = std::move(value);
    V* placed = Placed();
    if (m_index != nullptr) {
      try {
        // An earlier pair with the key stays first.
        if (!m_index->FindOrAdd(HashOf(pair.key), static_cast<INT>(stored), SameKey(pair.key)).second) {
          m_equalKeys = true;
        }
      } catch (...) {
        DropIndex();
        placed = &m_pairs[m_pairs.GetSize() - 1].value;
      }
    } else if (GetCount() > kScanLimit) {
      BuildIndex();
    }
    return placed;
  }
  template <class Out>
  BOOL Lookup(const K& key, Out& out) const {
    const INT stored = FindStored(key);
    if (stored < 0) return FALSE;
    out = m_pairs[stored].value;
    return TRUE;
  }
  BOOL HasKey(K key) const { return FindStored(key) >= 0 ? TRUE : FALSE; }
  // An indexed map leaves the removed pair's place empty, so the pairs after
  // it keep their places and a removal costs no more than a look-up; the
  // places close up once half of them are empty, or at once when a later
  // pair has an equal key (only AppendNewKey makes one), which then becomes
  // the first.
  BOOL RemoveKey(const K& key) {
    const INT stored = FindStored(key);
    if (stored < 0) return FALSE;
    V value = m_pairs[stored].value;
    if (m_index == nullptr) {
      m_pairs.RemoveAt(stored);  // a small map, which never holds empty places
    } else {
      // Before the pair is emptied: the key may be the pair's own.
      m_index->Erase(HashOf(key), [stored](INT at) { return at == stored; });
      m_pairs[stored] = Pair{};
      const bool marked = MarkRemoved(stored);
      if (!marked || m_equalKeys || m_live.Removed() * 2 > m_live.Stored()) {
        CloseUp(marked ? -1 : stored);
        BuildIndex();
      }
    }
    if constexpr (Owning) delete value;
    return TRUE;
  }
  // Deletes the value objects (owning variants) and removes every pair.
  void DeleteAll() { Empty(); }
  // The place where the key's value is stored; null and FALSE when absent.
  BOOL LookupPlace(const K& key, V*& place) {
    place = nullptr;
    const INT stored = FindStored(key);
    if (stored < 0) return FALSE;
    place = &m_pairs[stored].value;
    return TRUE;
  }
  BOOL IsIndex(INT index) const { return (index >= 0 && index < GetCount()) ? TRUE : FALSE; }

 protected:
  // Below this many pairs a look-up scans; the index is built past it.
  static constexpr INT kScanLimit = 8;

  using Index = VOKMapPositionIndex;

  static uint32_t HashOf(const K& key) { return Index::Mix(KeyRule::Hash(key)); }
  // The index's test of a stored place against the key.
  auto SameKey(const K& key) const {
    return [this, &key](INT stored) { return KeyRule::Equal(m_pairs[stored].key, key); };
  }
  // The stored place of the first pair with the key; -1 when none. Only an
  // indexed map holds empty places, so the scan of a small one needs no
  // test of them.
  INT FindStored(const K& key) const {
    if (m_index == nullptr) {
      const INT count = static_cast<INT>(m_pairs.GetSize());
      for (INT i = 0; i < count; ++i) {
        if (KeyRule::Equal(m_pairs[i].key, key)) return i;
      }
      return -1;
    }
    return m_index->Find(HashOf(key), SameKey(key));
  }
  // Between positions among the pairs and stored places, which differ only
  // while removed pairs leave empty places.
  INT StoredAt(INT position) const {
    return m_live.Removed() == 0 ? position : static_cast<INT>(m_live.StoredAt(position));
  }
  INT PositionOf(INT stored) const {
    return m_live.Removed() == 0 ? stored : m_live.CountBefore(static_cast<size_t>(stored));
  }

  // Indexes every pair (the first of equal keys wins); false when memory
  // runs out (the map then scans). Only changes build it, so that readers on
  // several threads never write.
  bool BuildIndex(INT room = 0) {
    CloseUp(-1);
    m_index.reset();
    m_equalKeys = false;
    try {
      auto index = std::make_unique<Index>();
      index->Reserve(std::max(static_cast<size_t>(GetCount()), static_cast<size_t>(room)));
      for (INT i = 0; i < GetCount(); ++i) {
        if (!index->FindOrAdd(HashOf(m_pairs[i].key), i, SameKey(m_pairs[i].key)).second) m_equalKeys = true;
      }
      m_index = std::move(index);
    } catch (...) {
      return false;
    }
    return true;
  }
  // The map without its index scans, and holds no empty places.
  void DropIndex() {
    CloseUp(-1);
    m_index.reset();
  }
  // The pair just stored last, counted among the live ones.
  V* Placed() {
    if (m_live.Removed() != 0) {
      try {
        m_live.Append();
      } catch (...) {
        DropIndex();  // the places close up, keeping the new pair last
      }
    }
    return &m_pairs[m_pairs.GetSize() - 1].value;
  }
  // Counts the stored place as empty; false when memory runs out for the
  // count.
  bool MarkRemoved(INT stored) {
    try {
      if (m_live.Removed() == 0) m_live.Start(static_cast<size_t>(m_pairs.GetSize()));
    } catch (...) {
      m_live.Clear();
      return false;
    }
    m_live.Remove(static_cast<size_t>(stored));
    return true;
  }
  // Moves the pairs over the empty places (and the place `alsoEmpty`, when
  // not -1), keeping their order; the index, which holds stored places, is
  // then out of step and must be built anew or dropped.
  void CloseUp(INT alsoEmpty) {
    const bool marked = m_live.Removed() != 0;
    if (!marked && alsoEmpty < 0) return;
    const INT_PTR stored = m_pairs.GetSize();
    INT_PTR kept = 0;
    for (INT_PTR i = 0; i < stored; ++i) {
      const bool live = i != alsoEmpty &&
                        (!marked || static_cast<size_t>(i) >= m_live.Stored() || m_live.IsLive(static_cast<size_t>(i)));
      if (!live) continue;
      if (kept != i) m_pairs[kept] = std::move(m_pairs[i]);
      ++kept;
    }
    m_pairs.SetSize(kept);
    m_live.Clear();
  }

  // Stores the value at a present key's stored place (null when a lock flag
  // is set); the owning variant deletes the value it replaces.
  V* ReplaceAt(INT stored, const V& value) {
    if (m_lockSecond.GetValue() || m_lockFirst.GetValue()) return nullptr;
    V& slot = m_pairs[stored].value;
    if constexpr (Owning) {
      V before = slot;
      slot = value;
      if (before != nullptr && before != value) delete before;
    } else {
      slot = value;
    }
    return &slot;
  }

  void Empty() {
    m_index.reset();
    m_live.Clear();
    m_equalKeys = false;
    if constexpr (Owning) {
      CArray<Pair> pairs;
      pairs.Copy(m_pairs);
      m_pairs.RemoveAll();
      for (INT_PTR i = 0; i < pairs.GetSize(); ++i) delete pairs[i].value;  // empty places hold null
    } else {
      m_pairs.RemoveAll();
    }
  }

  mBOOL m_lockFirst;
  mBOOL m_lockSecond;
  // The pairs in order, with the empty places removals leave in an indexed
  // map (see RemoveKey).
  CArray<Pair> m_pairs;
  // Key to stored place, made once the map outgrows a scan; null before.
  std::unique_ptr<Index> m_index;
  // Which stored places are empty; counts none while none is.
  VOKMapLivePairs m_live;
  // Set once two pairs have equal keys (only AppendNewKey makes them).
  bool m_equalKeys = false;
};

class CVOKMapStringToString : public CVOKMap<CVOKString, CVOKString> {
  DECLARE_DYNCREATE(CVOKMapStringToString)

 public:
  CVOKMapStringToString() = default;
  using CVOKMap<CVOKString, CVOKString>::CopyFrom;

  // Another string map is copied; otherwise the root's rule (an mNULL
  // empties, a string is read as the map's text form).
  BOOL SetFrom(const CVOKObject* source) override;
  virtual INT CopyFromStringMap(const CVOKMapStringToString& other);
  // Same keys (exactly) with values equal exactly or ignoring case, in any
  // order.
  virtual BOOL IsEqualTo(const CVOKMapStringToString& other) const;

  // The key of the first value equal to the text; cleared and FALSE when none.
  BOOL FindKeyOfValue(const CVOKString& value, CVOKString& key, BOOL exactCase) const;
  // Key, separator (found ignoring case), value per element.
  void SetFromArray(const CVOKArrayString& items, const CVOKString& separator);
  // Key, separator, value per line; trimmed; lines with empty keys skipped.
  void ParseLines(const CVOKString& text, const CVOKString& separator);
};

class CVOKMapStringResourceToStringResource : public CVOKMapStringToString {
  DECLARE_DYNCREATE(CVOKMapStringResourceToStringResource)

 public:
  CVOKMapStringResourceToStringResource() = default;
};

class CVOKMapDWORDToDWORD : public CVOKMap<mDWORD, mDWORD> {
  DECLARE_DYNCREATE(CVOKMapDWORDToDWORD)

 public:
  CVOKMapDWORDToDWORD() = default;
};

class CVOKMapDWORDToINT : public CVOKMap<mDWORD, mINT> {
  DECLARE_DYNCREATE(CVOKMapDWORDToINT)

 public:
  CVOKMapDWORDToINT() = default;

  // The largest value among the pairs with a key other than 0; 0 when there
  // is none (a negative value never wins).
  INT GetMaxValue() const {
    INT largest = 0;
    for (INT i = 0; i < GetCount(); ++i) {
      if (GetKeyAt(i) != 0 && GetValueAt(i) > largest) largest = GetValueAt(i);
    }
    return largest;
  }
};

// Kinds without a run-time record of their own (they report CVOKObject's).
using CVOKMapINTToINT = CVOKMap<mINT, mINT>;
using CVOKMapDWORDToBOOL = CVOKMap<mDWORD, mBOOL>;
using CVOKMapDWORDToString = CVOKMap<mDWORD, CVOKString>;
using CVOKMapDWORDToRect = CVOKMap<mDWORD, CVOKRect>;
using CVOKMapStringToDWORD = CVOKMap<CVOKString, mDWORD>;
using CVOKMapStringToPtr = CVOKMap<CVOKString, CVOKPtrVoid>;
using CVOKMapStringToPtrPtr = CVOKMap<CVOKString, CVOKPtrPtrVoid>;
using CVOKMapStringToObject = CVOKMap<CVOKString, CVOKPtrObject>;
using CVOKMapStringToObjectOwning = CVOKMap<CVOKString, CVOKPtrObject, true>;
using CVOKMapStringToArrayString = CVOKMap<CVOKString, CVOKPtrArrayString>;
using CVOKMapStringToArrayStringOwning = CVOKMap<CVOKString, CVOKPtrArrayString, true>;
using CVOKMapStringToAutoDeleteObject = CVOKMap<CVOKString, CVOKPtrPtrAutoDeleteObject>;
using CVOKMapStringToAutoDeleteObjectOwning = CVOKMap<CVOKString, CVOKPtrPtrAutoDeleteObject, true>;
using CVOKMapObjectToObject = CVOKMap<CVOKPtrObject, CVOKPtrObject>;
using CVOKMapPtrToPtr = CVOKMap<CVOKPtrVoid, CVOKPtrVoid>;

// Texts by object pointer. Its text form writes each key as the pointer's
// 16 uppercase hexadecimal digits, so the text keeps its meaning only within
// the process that wrote it. Reading stops with FALSE at the first entry
// without both texts or with a key that is no such number; the entries
// before it stay.
class CVOKMapPtrToString : public CVOKMap<CVOKPtrVoid, CVOKString> {
 public:
  CVOKMapPtrToString() = default;

  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
};
