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
  BOOL IsEmpty() const override { return m_pairs.IsEmpty(); }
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
      const Pair& pair = other.m_pairs[i];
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

  INT GetCount() const { return static_cast<INT>(m_pairs.GetSize()); }
  K GetKeyAt(INT index) const { return IsIndex(index) ? m_pairs[index].key : K{}; }
  // The pair at the index without copying it; null outside the map.
  const Pair* GetPairAt(INT index) const { return IsIndex(index) ? &m_pairs[index] : nullptr; }
  V GetValueAt(INT index) const { return IsIndex(index) ? m_pairs[index].value : V{}; }
  // The position of the first pair with the key; -1 when none.
  INT FindKey(const K& key) const {
    if (m_index == nullptr) {
      const INT count = GetCount();
      for (INT i = 0; i < count; ++i) {
        if (KeyRule::Equal(m_pairs[i].key, key)) return i;
      }
      return -1;
    }
    const INT indexed = m_index->Find(HashOf(key), SameKey(key));
    return indexed >= 0 ? PositionOf(indexed) : -1;
  }
  // Replaces the value of a present key in place (null when a lock flag is
  // set), or appends the pair; a pointer to the stored value.
  V* SetAt(const K& key, const V& value) {
    const INT index = FindKey(key);
    if (index >= 0) return ReplaceAt(index, value);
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
      const INT_PTR position = m_pairs.GetSize();
      try {
        const auto [indexed, added] =
            m_index->FindOrAdd(hash, static_cast<INT>(position) + static_cast<INT>(m_holes.size()), SameKey(key));
        if (!added) return ReplaceAt(PositionOf(indexed), value);
        if (!m_pairs.SetSize(position + 1)) {
          const INT addedAt = indexed;
          m_index->Erase(hash, [addedAt](INT at) { return at == addedAt; });
          return nullptr;
        }
        Pair& pair = m_pairs[position];
        pair.key = std::move(key);
        pair.value = std::move(value);
        return &pair.value;
      } catch (...) {
        m_index.reset();  // the map scans from here on
      }
    }
    const INT index = FindKey(key);
    if (index >= 0) return ReplaceAt(index, value);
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
    const INT_PTR index = m_pairs.GetSize();
    if (!m_pairs.SetSize(index + 1)) return nullptr;
    Pair& pair = m_pairs[index];
    pair.key = std::move(key);
    pair.value = std::move(value);
    if (m_index != nullptr) {
      try {
        // An earlier pair with the key stays first.
        const INT indexed = static_cast<INT>(index) + static_cast<INT>(m_holes.size());
        if (!m_index->FindOrAdd(HashOf(pair.key), indexed, SameKey(pair.key)).second) m_equalKeys = true;
      } catch (...) {
        m_index.reset();
      }
    } else if (GetCount() > kScanLimit) {
      BuildIndex();
    }
    return &pair.value;
  }
  template <class Out>
  BOOL Lookup(const K& key, Out& out) const {
    const INT index = FindKey(key);
    if (index < 0) return FALSE;
    out = m_pairs[index].value;
    return TRUE;
  }
  BOOL HasKey(K key) const { return FindKey(key) >= 0 ? TRUE : FALSE; }
  BOOL RemoveKey(const K& key) {
    const INT index = FindKey(key);
    if (index < 0) return FALSE;
    V value = m_pairs[index].value;
    const bool rebuild = Unindex(key, index);  // before the removal: the key may be the pair's own
    m_pairs.RemoveAt(index);
    if (rebuild) BuildIndex();
    if constexpr (Owning) delete value;
    return TRUE;
  }
  // Deletes the value objects (owning variants) and removes every pair.
  void DeleteAll() { Empty(); }
  // The place where the key's value is stored; null and FALSE when absent.
  BOOL LookupPlace(const K& key, V*& place) {
    place = nullptr;
    const INT index = FindKey(key);
    if (index < 0) return FALSE;
    place = &m_pairs[index].value;
    return TRUE;
  }
  BOOL IsIndex(INT index) const { return (index >= 0 && index < GetCount()) ? TRUE : FALSE; }

 protected:
  // Below this many pairs a look-up scans; the index is built past it.
  static constexpr INT kScanLimit = 8;

  using Index = VOKMapPositionIndex;

  static uint32_t HashOf(const K& key) { return Index::Mix(KeyRule::Hash(key)); }
  // The index's test of an indexed position against the key.
  auto SameKey(const K& key) const {
    return [this, &key](INT indexed) { return KeyRule::Equal(m_pairs[PositionOf(indexed)].key, key); };
  }

  // Indexes every pair (the first of equal keys wins); false when memory
  // runs out (the map then scans). Only changes build it, so that readers on
  // several threads never write.
  bool BuildIndex(INT room = 0) {
    m_index.reset();
    m_holes.clear();
    m_equalKeys = false;
    try {
      auto index = std::make_unique<Index>();
      index->Reserve(std::max(static_cast<size_t>(GetCount()), static_cast<size_t>(room)));
      for (INT i = 0; i < GetCount(); ++i) {
        const K& key = m_pairs[i].key;
        if (!index->FindOrAdd(HashOf(key), i, [this, &key](INT at) { return KeyRule::Equal(m_pairs[at].key, key); })
                 .second) {
          m_equalKeys = true;
        }
      }
      m_index = std::move(index);
    } catch (...) {
      return false;
    }
    return true;
  }
  // The index holds each key's position as it was when the key was indexed;
  // the removals since then are the holes (those positions, ascending). A
  // pair's position is its indexed one less the holes before it.
  INT PositionOf(INT indexed) const {
    const auto before = std::lower_bound(m_holes.begin(), m_holes.end(), indexed);
    return indexed - static_cast<INT>(before - m_holes.begin());
  }
  // Takes the key out of the index before its pair leaves position
  // `removing`; true when the index must be built anew after the removal:
  // when a later pair has an equal key (only AppendNewKey makes one), which
  // becomes the first, and once the holes pile up.
  bool Unindex(const K& key, INT removing) {
    if (m_index == nullptr) return false;
    const INT indexed = m_index->Erase(HashOf(key), SameKey(key));
    if (indexed < 0) return false;
    if (m_holes.size() >= kMaxHoles) return true;
    if (m_equalKeys) {
      for (INT i = removing + 1; i < GetCount(); ++i) {
        if (KeyRule::Equal(m_pairs[i].key, key)) return true;
      }
    }
    try {
      m_holes.insert(std::upper_bound(m_holes.begin(), m_holes.end(), indexed), indexed);
    } catch (...) {
      return true;
    }
    return false;
  }
  static constexpr size_t kMaxHoles = 64;

  // Stores the value at a present key's position (null when a lock flag is
  // set); the owning variant deletes the value it replaces.
  V* ReplaceAt(INT index, const V& value) {
    if (m_lockSecond.GetValue() || m_lockFirst.GetValue()) return nullptr;
    V& slot = m_pairs[index].value;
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
    m_holes.clear();
    m_equalKeys = false;
    if constexpr (Owning) {
      CArray<Pair> pairs;
      pairs.Copy(m_pairs);
      m_pairs.RemoveAll();
      for (INT_PTR i = 0; i < pairs.GetSize(); ++i) delete pairs[i].value;
    } else {
      m_pairs.RemoveAll();
    }
  }

  mBOOL m_lockFirst;
  mBOOL m_lockSecond;
  CArray<Pair> m_pairs;
  // Key to position, made once the map outgrows a scan; null before.
  std::unique_ptr<Index> m_index;
  std::vector<INT> m_holes;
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
