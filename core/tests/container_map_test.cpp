// Maps: pairs kept in order with exact keys, assignment of their own kind only,
// owning maps deleting their values, and large maps whose position index finds
// every key through adds and removals as a scan would.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/map.h"
#include "core/containers/map_index.h"
#include "core/strings/array_string.h"
#include "core/tests/counted_value.h"
#include "core/values.h"

namespace {

TEST(MapTest, PairsKeepTheirOrderAndKeysAreExact) {
  CVOKMapStringToString map;
  map.SetAt(u"a", u"1");
  map.SetAt(u"b", u"2");
  map.SetAt(u"a", u"3");
  ASSERT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.GetKeyAt(0), u"a");
  EXPECT_EQ(map.GetValueAt(0), u"3");
  EXPECT_EQ(map.GetKeyAt(-1), u"");
  EXPECT_EQ(map.GetValueAt(2), u"");
  EXPECT_FALSE(map.HasKey(u"A"));
  CVOKString out(u"kept");
  EXPECT_FALSE(map.Lookup(u"A", out));
  EXPECT_EQ(out.GetCString(), u"kept");
  EXPECT_TRUE(map.Lookup(u"b", out));
  EXPECT_EQ(out.GetCString(), u"2");

  map.SetAt(u"c", u"4");
  EXPECT_TRUE(map.RemoveKey(u"a"));
  EXPECT_FALSE(map.RemoveKey(u"a"));
  EXPECT_EQ(map.GetKeyAt(0), u"b");
  EXPECT_EQ(map.GetKeyAt(1), u"c");

  CVOKMapDWORDToDWORD numbers;
  EXPECT_EQ(numbers.GetValueAt(0), 0u);
  DWORD* place = nullptr;
  numbers.SetAt(1, 10);
  EXPECT_TRUE(numbers.LookupPlace(1, place));
  *place = 11;
  DWORD value = 0;
  EXPECT_TRUE(numbers.Lookup(1, value));
  EXPECT_EQ(value, 11u);
}

// The string-keyed pointer map: set appends or replaces unless a refusal
// flag is set, find is exact, copying replaces every pair.
TEST(MapTest, StringToPointerMapRefusesReplacementsWhileAFlagIsSet) {
  void* const one = reinterpret_cast<void*>(1);
  void* const two = reinterpret_cast<void*>(2);
  CVOKMapStringToPtr map;
  map.SetAt(u"Key", one);
  map.SetAt(u"Key", two);
  ASSERT_EQ(map.GetCount(), 1);
  EXPECT_EQ(map.GetValueAt(0), two);
  EXPECT_EQ(map.FindKey(u"Key"), 0);
  EXPECT_EQ(map.FindKey(u"key"), -1);

  for (const auto& [first, second] : {std::pair{TRUE, FALSE}, std::pair{FALSE, TRUE}}) {
    map.SetRefusalFlags(first, second);
    EXPECT_EQ(map.SetAt(u"Key", one), nullptr);
    EXPECT_EQ(map.GetValueAt(0), two);
    ASSERT_NE(map.SetAt(u"Other", one), nullptr) << "a new key is still taken";
    EXPECT_TRUE(map.RemoveKey(u"Other"));
  }
  map.SetRefusalFlags(FALSE, FALSE);

  CVOKMapStringToPtr other;
  other.SetAt(u"A", one);
  other.SetAt(u"B", two);
  map.CopyFrom(other);
  ASSERT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.FindKey(u"Key"), -1);
  EXPECT_EQ(map.GetKeyAt(1), u"B");
  EXPECT_EQ(map.GetValueAt(1), two);
}

TEST(MapTest, StringMapOperations) {
  CVOKMapStringToString map;
  map.SetAt(u"1", u"x");
  map.SetAt(u"2", u"ABC");
  CVOKString key(u"old");
  EXPECT_TRUE(map.FindKeyOfValue(CVOKString(u"abc"), key, FALSE));
  EXPECT_EQ(key.GetCString(), u"2");
  EXPECT_FALSE(map.FindKeyOfValue(CVOKString(u"abc"), key, TRUE));
  EXPECT_TRUE(key.IsEmpty());

  CVOKMapStringToString a, b, c;
  a.SetAt(u"a", u"X");
  a.SetAt(u"b", u"y");
  b.SetAt(u"b", u"Y");
  b.SetAt(u"a", u"x");
  EXPECT_TRUE(a.IsEqualTo(b));
  c.SetAt(u"A", u"x");
  c.SetAt(u"b", u"y");
  EXPECT_FALSE(a.IsEqualTo(c));

  CVOKArrayString items;
  items.Add(u"k=v");
  items.Add(u"bare");
  items.Add(u"k=w=z");
  CVOKMapStringToString fromArray;
  fromArray.SetFromArray(items, CVOKString(u"="));
  ASSERT_EQ(fromArray.GetCount(), 2);
  EXPECT_EQ(fromArray.GetValueAt(0), u"w=z");
  EXPECT_EQ(fromArray.GetValueAt(1), u"");

  CVOKMapStringToString lines;
  lines.ParseLines(CVOKString(u" a = 1 \r\n\r\n =skipped\nb:2\nc=3"), CVOKString(u"="));
  ASSERT_EQ(lines.GetCount(), 3);
  EXPECT_EQ(lines.GetKeyAt(0), u"a");
  EXPECT_EQ(lines.GetValueAt(0), u"1");
  EXPECT_EQ(lines.GetKeyAt(1), u"b:2");
  EXPECT_EQ(lines.GetValueAt(2), u"3");
}

TEST(MapTest, AssignmentAcceptsOnlyItsOwnKind) {
  CVOKMapDWORDToDWORD dwords;
  dwords.SetAt(1, 2);
  CVOKMapDWORDToINT ints;
  ints.SetAt(1, -2);
  EXPECT_FALSE(dwords.SetFrom(&ints));
  EXPECT_TRUE(dwords.IsEmpty());
  CVOKMapDWORDToDWORD other;
  other.SetAt(3, 4);
  other.SetAt(1, 2);
  EXPECT_TRUE(dwords.SetFrom(&other));
  EXPECT_EQ(dwords.GetKeyAt(1), 1u);

  // Kinds without records of their own are told apart as well.
  CVOKMapINTToINT intToInt;
  CVOKMapDWORDToBOOL dwordToBool;
  dwordToBool.SetAt(1, TRUE);
  EXPECT_FALSE(intToInt.SetFrom(&dwordToBool));

  CVOKMapStringResourceToStringResource resources;
  resources.SetAt(u"k", u"v");
  CVOKMapStringToString strings;
  EXPECT_TRUE(strings.SetFrom(&resources));
  EXPECT_EQ(strings.GetCount(), 1);
  CVOKString text;
  ASSERT_TRUE(resources.SaveToText(text));
  EXPECT_TRUE(strings.SetFrom(&text));
  EXPECT_EQ(strings.GetValueAt(0), u"v");
  const mDWORD number(1);
  EXPECT_FALSE(strings.SetFrom(&number));
  EXPECT_TRUE(strings.IsEmpty());
}

// The owning variants delete a value when it is replaced, removed, cleared
// or goes with the map; the plain ones never do.
TEST(MapTest, OwningVariantsDeleteTheirValues) {
  CountedValue::live = 0;
  {
    CVOKMapStringToObjectOwning owning;
    owning.SetAt(u"a", new CountedValue);
    owning.SetAt(u"b", new CountedValue);
    owning.SetAt(u"c", new CountedValue);
    EXPECT_EQ(CountedValue::live, 3);
    owning.SetAt(u"a", new CountedValue);  // replaces: the old value goes
    EXPECT_EQ(CountedValue::live, 3);
    CVOKObject* kept = owning.GetValueAt(1);
    owning.SetAt(u"b", kept);  // the same object again: kept
    EXPECT_EQ(CountedValue::live, 3);
    EXPECT_TRUE(owning.RemoveKey(u"b"));
    EXPECT_EQ(CountedValue::live, 2);

    CVOKMapStringToObjectOwning copy;
    copy.SetFrom(&owning);  // copies the value objects
    EXPECT_EQ(CountedValue::live, 4);
    EXPECT_NE(copy.GetValueAt(0), owning.GetValueAt(0));
    copy.Clear();
    EXPECT_EQ(CountedValue::live, 2);
  }
  EXPECT_EQ(CountedValue::live, 0);

  CountedValue a;
  {
    CVOKMapStringToObject plain;
    plain.SetAt(u"a", &a);
    plain.Clear();
    plain.SetAt(u"a", &a);
  }
  EXPECT_EQ(CountedValue::live, 1);
}

TEST(MapTest, RectangleValuesHaveNoTextForm) {
  CVOKMapDWORDToRect rects;
  rects.SetAt(1, VOKRectRaw{1, 2, 3, 4});
  EXPECT_EQ(rects.GetValueAt(0).bottom, 4);
  EXPECT_EQ(rects.GetValueAt(1), VOKRectRaw{});
  CVOKString text;
  EXPECT_FALSE(rects.SaveToText(text));
  CVOKMapDWORDToRect copy;
  EXPECT_TRUE(copy.SetFrom(&rects));
  EXPECT_EQ(copy.GetValueAt(0), rects.GetValueAt(0));
}

// Large maps find keys through an index kept in step with every change; a
// plain scan over the pairs is the oracle for each answer.
template <class Map>
void ExpectFoundAsByScan(const Map& map, const std::vector<CString>& probes, bool caseBlind) {
  for (const CString& probe : probes) {
    INT expected = -1;
    for (INT i = 0; i < map.GetCount() && expected < 0; ++i) {
      const CString key = map.GetKeyAt(i);
      if (caseBlind ? IsEqualTextNoCase(key, probe) != FALSE : key == probe) expected = i;
    }
    EXPECT_EQ(map.FindKey(probe), expected) << probe.ToUtf8();
  }
}

TEST(MapTest, LargeMapsFindKeysThroughChangesAsAScanWould) {
  CVOKMapStringToDWORD exact;
  CVOKMap<CVOKString, mDWORD, false, VOKMapCaseBlindKey> blind;
  std::vector<CString> probes;
  for (int i = 0; i < 300; ++i) {
    const CString key = CString(u"Key") + CString::FromAscii(std::to_string(i).c_str());
    exact.SetAt(key, static_cast<DWORD>(i));
    blind.SetAt(key, static_cast<DWORD>(i));
    probes.push_back(key);
    CString upper = key;
    upper.MakeUpper();
    probes.push_back(upper);
  }
  blind.SetAt(u"KEY5", 99);  // the same key for the case-blind map
  EXPECT_EQ(blind.GetCount(), 300);
  EXPECT_EQ(blind.GetValueAt(5), 99u);
  // Duplicates that only AppendNewKey makes: the first stays the one found,
  // and the second takes over when the first goes.
  exact.AppendNewKey(u"Key10", 1000);
  blind.AppendNewKey(u"key10", 1000);
  // Removals from the front, the middle and the end, past the point where the
  // index is built anew.
  for (int i = 0; i < 300; i += 3) {
    const CString key = CString(u"Key") + CString::FromAscii(std::to_string(i).c_str());
    EXPECT_TRUE(exact.RemoveKey(key));
    EXPECT_TRUE(blind.RemoveKey(key));
  }
  EXPECT_TRUE(exact.RemoveKey(exact.GetPairAt(0)->key));  // a key that lives in the map itself
  EXPECT_EQ(exact.GetValueAt(exact.FindKey(u"Key10")), 10u);
  EXPECT_TRUE(exact.RemoveKey(u"Key10"));
  EXPECT_TRUE(blind.RemoveKey(u"KEY10"));
  EXPECT_EQ(exact.FindKey(u"Key10"), exact.GetCount() - 1);
  EXPECT_EQ(exact.GetValueAt(exact.FindKey(u"Key10")), 1000u);
  EXPECT_EQ(blind.GetValueAt(blind.FindKey(u"Key10")), 1000u);
  ExpectFoundAsByScan(exact, probes, false);
  ExpectFoundAsByScan(blind, probes, true);
  // Appends after removals land behind the holes.
  exact.SetAt(u"Key0", 7);
  blind.SetAt(u"kEY0", 7);
  probes.push_back(u"kEY0");
  ExpectFoundAsByScan(exact, probes, false);
  ExpectFoundAsByScan(blind, probes, true);
  // A copy and a cleared map answer alike.
  const CVOKMapStringToDWORD copy(exact);
  ExpectFoundAsByScan(copy, probes, false);
  exact.Clear();
  EXPECT_EQ(exact.FindKey(u"Key1"), -1);
  exact.SetAt(u"Key1", 1);
  EXPECT_EQ(exact.FindKey(u"Key1"), 0);
}

// The look-up table under changes, with keys whose hashes crowd a few home
// slots at the table's start and end, so runs wrap around it and removals
// shift slots back across the wrap; a set of the keys present is the oracle.
TEST(MapTest, PositionIndexFindsEveryKeyThroughAddsAndRemovals) {
  const auto hashOf = [](INT key) -> uint32_t {
    switch (key % 5) {
      case 0: return 15;
      case 1: return 14;
      case 2: return 0xFFFFFFFFu;
      case 3: return 0;
      default: return static_cast<uint32_t>(key) * 2654435761u;
    }
  };
  VOKMapPositionIndex index;
  std::set<INT> present;
  uint32_t state = 7;
  for (int step = 0; step < 4000; ++step) {
    state = state * 1103515245u + 12345u;
    const INT key = static_cast<INT>((state >> 16) % 48);
    const auto same = [key](INT at) { return at == key; };
    if ((state >> 8) % 3 != 0) {
      const auto [at, added] = index.FindOrAdd(hashOf(key), key, same);
      EXPECT_EQ(at, key);
      EXPECT_EQ(added, present.insert(key).second) << key;
    } else {
      EXPECT_EQ(index.Erase(hashOf(key), same), present.erase(key) != 0 ? key : -1) << key;
    }
    ASSERT_EQ(index.Size(), present.size());
    for (INT probe = 0; probe < 48; ++probe) {
      const INT expected = present.count(probe) != 0 ? probe : -1;
      ASSERT_EQ(index.Find(hashOf(probe), [probe](INT at) { return at == probe; }), expected)
          << "step " << step << " key " << probe;
    }
  }
}

// Removals leave empty places that close up later: a list of pairs in order
// (the first of equal keys found) is the oracle for every count, position,
// key and value through a long run of sets, appends of equal keys, removals
// and copies, at sizes on both sides of the index and of a close-up.
TEST(MapTest, PositionsStayInOrderThroughRemovalsAsInAList) {
  for (const int keyRange : {6, 40, 700}) {
    SCOPED_TRACE(keyRange);
    CVOKMapStringToDWORD map;
    std::vector<std::pair<CString, DWORD>> list;
    const auto keyOf = [](uint32_t n) { return CString(u"k") + CString::FromAscii(std::to_string(n).c_str()); };
    const auto findInList = [&list](const CString& key) -> INT {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].first == key) return static_cast<INT>(i);
      }
      return -1;
    };
    uint32_t state = 11;
    for (int step = 0; step < 6000; ++step) {
      state = state * 1103515245u + 12345u;
      const CString key = keyOf((state >> 12) % static_cast<uint32_t>(keyRange));
      const DWORD value = static_cast<DWORD>(step);
      const uint32_t kind = (state >> 4) % 16;
      if (kind < 7) {
        map.SetAt(key, value);
        const INT at = findInList(key);
        if (at >= 0) {
          list[static_cast<size_t>(at)].second = value;
        } else {
          list.emplace_back(key, value);
        }
      } else if (kind < 8) {
        map.AppendNewKey(key, value);  // may make a second pair with the key
        list.emplace_back(key, value);
      } else if (kind < 14) {
        const INT at = findInList(key);
        EXPECT_EQ(map.RemoveKey(key), at >= 0 ? TRUE : FALSE);
        if (at >= 0) list.erase(list.begin() + at);
      } else if (kind < 15 && map.GetCount() > 0) {
        // A key that lives in the map itself.
        const INT at = static_cast<INT>((state >> 20) % static_cast<uint32_t>(map.GetCount()));
        const CString own = list[static_cast<size_t>(at)].first;
        EXPECT_TRUE(map.RemoveKey(map.GetPairAt(at)->key));
        list.erase(list.begin() + findInList(own));
      } else {
        const CVOKMapStringToDWORD copy(map);
        map.Clear();
        map.CopyFrom(copy);
        std::vector<std::pair<CString, DWORD>> deduplicated;
        // A copy sets each pair in turn: a key once, at its first place,
        // with its last value.
        for (const auto& pair : list) {
          bool seen = false;
          for (auto& kept : deduplicated) {
            if (kept.first != pair.first) continue;
            kept.second = pair.second;
            seen = true;
          }
          if (!seen) deduplicated.push_back(pair);
        }
        list = deduplicated;
      }
      ASSERT_EQ(map.GetCount(), static_cast<INT>(list.size())) << "step " << step;
      if (step % 7 != 0 && step < 5990) continue;
      for (size_t i = 0; i < list.size(); ++i) {
        ASSERT_EQ(map.GetKeyAt(static_cast<INT>(i)), list[i].first) << "step " << step << " at " << i;
        ASSERT_EQ(map.GetValueAt(static_cast<INT>(i)), list[i].second) << "step " << step << " at " << i;
      }
      for (uint32_t n = 0; n < static_cast<uint32_t>(keyRange); n += 1 + keyRange / 50) {
        const CString probe = keyOf(n);
        const INT at = findInList(probe);
        ASSERT_EQ(map.FindKey(probe), at) << "step " << step;
        DWORD found = 0;
        ASSERT_EQ(map.Lookup(probe, found), at >= 0 ? TRUE : FALSE);
        if (at >= 0) {
          ASSERT_EQ(found, list[static_cast<size_t>(at)].second);
        }
      }
      ASSERT_EQ(map.GetKeyAt(static_cast<INT>(list.size())), CString());
      ASSERT_EQ(map.IsEmpty(), list.empty() ? TRUE : FALSE);
    }
  }
}

TEST(MapTest, EqualityOfLargeStringMapsIgnoresOrderAndValueCase) {
  CVOKMapStringToString a;
  CVOKMapStringToString b;
  for (int i = 0; i < 50; ++i) {
    const CString n = CString::FromAscii(std::to_string(i).c_str());
    a.SetAt(CString(u"k") + n, CString(u"value") + n);
    b.SetAt(CString(u"k") + CString::FromAscii(std::to_string(49 - i).c_str()),
            CString(u"VALUE") + CString::FromAscii(std::to_string(49 - i).c_str()));
  }
  EXPECT_TRUE(a.IsEqualTo(b));
  b.SetAt(u"k7", u"other");
  EXPECT_FALSE(a.IsEqualTo(b));
  b.RemoveKey(u"k7");
  b.SetAt(u"K7", u"value7");  // keys compare exactly
  EXPECT_FALSE(a.IsEqualTo(b));
}

}  // namespace
