// The text forms of arrays and maps: round trips of every kind, the writer
// refusing what could not read back, cuts where a plain search would, the
// reader reading past bad entries and keeping its argument, and the older
// forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/containers/array.h"
#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "core/textforms/array_text.h"
#include "core/textforms/map_text.h"
#include "core/values.h"

namespace {

const CString kEntry(kVOKMapEntrySeparator);
const CString kKeyValue(kVOKMapKeyValueSeparator);
const CString kStart(kVOKArrayTextStart, 1);
const CString kSeparator(kVOKArrayTextSeparator, 1);

CVOKArrayString FormStrings(std::initializer_list<LPCWSTR> texts) {
  CVOKArrayString array;
  for (LPCWSTR text : texts) array.Add(text);
  return array;
}

// --- Maps ---------------------------------------------------------------------------------

TEST(MapTextTest, RoundTripsOfEveryKindWithAForm) {
  CVOKMapDWORDToDWORD dwords;
  dwords.SetAt(1, 10);
  dwords.SetAt(2, 20);
  CVOKString text;
  ASSERT_TRUE(dwords.SaveToText(text));
  EXPECT_EQ(text.GetCString(), CString(u"1") + kKeyValue + u"10" + kEntry + u"2" + kKeyValue + u"20");
  CVOKMapDWORDToDWORD dwordsBack;
  ASSERT_TRUE(dwordsBack.LoadFromText(text));
  EXPECT_EQ(dwordsBack.GetCount(), 2);
  EXPECT_EQ(dwordsBack.GetValueAt(1), 20u);

  CVOKMapDWORDToINT ints;
  ints.SetAt(7, -3);
  ASSERT_TRUE(ints.SaveToText(text));
  CVOKMapDWORDToINT intsBack;
  ASSERT_TRUE(intsBack.LoadFromText(text));
  EXPECT_EQ(intsBack.GetValueAt(0), -3);

  CVOKMapDWORDToBOOL flags;
  flags.SetAt(1, TRUE);
  flags.SetAt(2, FALSE);
  ASSERT_TRUE(flags.SaveToText(text));
  CVOKMapDWORDToBOOL flagsBack;
  ASSERT_TRUE(flagsBack.LoadFromText(text));
  EXPECT_EQ(flagsBack.GetValueAt(0), TRUE);
  EXPECT_EQ(flagsBack.GetValueAt(1), FALSE);

  // Blanks belong to the texts; an empty value is carried and reads back.
  CVOKMapStringToString strings;
  strings.SetAt(u" key ", u" value ");
  strings.SetAt(u"empty", u"");
  strings.SetAt(u"v((^)@!", u"x");  // the key/value separator inside a value is fine
  strings.RemoveKey(u"v((^)@!");
  strings.SetAt(u"k", u"((^)@!");
  ASSERT_TRUE(strings.SaveToText(text));
  CVOKMapStringToString stringsBack;
  ASSERT_TRUE(stringsBack.LoadFromText(text));
  EXPECT_TRUE(stringsBack.IsEqualTo(strings));
  EXPECT_EQ(stringsBack.GetKeyAt(0), u" key ");
  EXPECT_EQ(stringsBack.GetValueAt(1), u"");

  CVOKMapStringToString empty;
  ASSERT_TRUE(empty.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(stringsBack.LoadFromText(text));
  EXPECT_TRUE(stringsBack.IsEmpty());
}

// Texts the form cannot carry are refused by the writer.
TEST(MapTextTest, WriterRefusesWhatCannotReadBack) {
  struct Case {
    LPCWSTR key;
    CString value;
  };
  const Case cases[] = {
      {u"a%!$(*b", CString(u"v")},   {u"a((^)@!b", CString(u"v")}, {u"k", CString(u"v%!$(*w")},
      {u"a%!$%!$(*", CString(u"v")}, {u"(((^)@!", CString(u"v")},  {u"k", CString(u"%%!$(*")},
  };
  for (const Case& c : cases) {
    CVOKMapStringToString map;
    map.SetAt(c.key, c.value);
    CVOKString text;
    EXPECT_FALSE(map.SaveToText(text)) << CString(c.key).ToUtf8();
  }
  // Maps of pointers have a text only while empty.
  mDWORD x;
  CVOKMapPtrToPtr pointers;
  CVOKString text(u"old");
  EXPECT_TRUE(pointers.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
  pointers.SetAt(&x, &x);
  EXPECT_FALSE(pointers.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
  CVOKMap<mDWORD, CVOKPtrObject> dwordToObject;
  dwordToObject.SetAt(5, &x);
  EXPECT_FALSE(dwordToObject.SaveToText(text));
  EXPECT_EQ(text.GetCString(), CString(u"5") + kKeyValue);
  EXPECT_FALSE(dwordToObject.LoadFromText(CVOKString(CString(u"5") + kKeyValue + u"1")));
  EXPECT_TRUE(dwordToObject.IsEmpty());
}

// The reader cuts a text where a plain search for the separators would: the
// entry separator first, then the first key/value separator inside the
// entry. Texts built of the separators' characters, with partial and
// overlapping separators, are cut both ways.
TEST(MapTextTest, CutsWhereAPlainSearchWould) {
  const auto reference = [](std::u16string_view text) {
    std::vector<VOKMapTextEntry> entries;
    if (text.empty()) return entries;
    const std::u16string_view entry(kVOKMapEntrySeparator);
    const std::u16string_view keyValue(kVOKMapKeyValueSeparator);
    size_t start = 0;
    for (;;) {
      const size_t end = text.find(entry, start);
      const std::u16string_view part = text.substr(start, end == text.npos ? text.npos : end - start);
      VOKMapTextEntry cut;
      const size_t at = part.find(keyValue);
      if (at != part.npos) cut = {part.substr(0, at), part.substr(at + keyValue.size()), true};
      entries.push_back(cut);
      if (end == text.npos) return entries;
      start = end + entry.size();
    }
  };
  std::vector<std::u16string> texts = {
      u"",
      u"%!$(*",
      u"%!$%!$(*",
      u"(((^)@!",
      u"((^)@!((^)@!",
      u"k((^)@!%!$(*",
      u"%!$(*((^)@!v",
      u"a((^)@b%!$(*c((^)@!d",
      u"a((^)@!b%!$(",
      u"%!$(*%!$(*",
      u"((^)@%!$(*!",
  };
  const std::u16string alphabet = u"%!$(*^)@a";
  uint32_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::u16string text;
    state = state * 1103515245u + 12345u;
    const size_t length = (state >> 16) % 40;
    for (size_t j = 0; j < length; ++j) {
      state = state * 1103515245u + 12345u;
      text.push_back(alphabet[(state >> 16) % alphabet.size()]);
    }
    texts.push_back(std::move(text));
  }
  for (const std::u16string& text : texts) {
    const std::vector<VOKMapTextEntry> expected = reference(text);
    std::vector<VOKMapTextEntry> entries;
    VOKCutMapText(text, entries);
    const std::string shown = CString(text).ToUtf8();
    ASSERT_EQ(entries.size(), expected.size()) << shown;
    EXPECT_EQ(VOKCountMapTextEntries(text), expected.size()) << shown;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].valid, expected[i].valid) << shown;
      if (!expected[i].valid) continue;
      EXPECT_EQ(entries[i].key, expected[i].key) << shown;
      EXPECT_EQ(entries[i].value, expected[i].value) << shown;
    }
  }
}

// A bad entry costs only itself: the reader goes on and answers FALSE.
TEST(MapTextTest, ReaderKeepsReadingPastBadEntries) {
  struct Case {
    CString text;
    BOOL result;
    std::vector<std::pair<DWORD, DWORD>> entries;
  };
  const CString one = CString(u"1") + kKeyValue + u"10";
  const CString two = CString(u"2") + kKeyValue + u"20";
  const Case cases[] = {
      {one + kEntry + two, TRUE, {{1, 10}, {2, 20}}},
      {one + kEntry, FALSE, {{1, 10}}},
      {kEntry + one, FALSE, {{1, 10}}},
      {one + kEntry + kEntry + two, FALSE, {{1, 10}, {2, 20}}},
      {one + kEntry + u"noseparator" + kEntry + two, FALSE, {{1, 10}, {2, 20}}},
      {one + kEntry + u"H1" + kKeyValue + u"5" + kEntry + two, FALSE, {{1, 10}, {2, 20}}},
      {one + kEntry + CString(u"1") + kKeyValue + u"11" + kEntry + two, TRUE, {{1, 11}, {2, 20}}},
  };
  for (const Case& c : cases) {
    CVOKMapDWORDToDWORD map;
    EXPECT_EQ(map.LoadFromText(CVOKString(c.text)), c.result) << c.text.ToUtf8();
    ASSERT_EQ(map.GetCount(), static_cast<INT>(c.entries.size())) << c.text.ToUtf8();
    for (INT i = 0; i < map.GetCount(); ++i) {
      EXPECT_EQ(map.GetKeyAt(i), c.entries[i].first);
      EXPECT_EQ(map.GetValueAt(i), c.entries[i].second);
    }
  }
}

// A key met again in a long text (past the point where the map indexes its
// keys) replaces the value at its first place, as in a short one.
TEST(MapTextTest, RepeatedKeyInALongTextReplacesInPlace) {
  CString text;
  for (int i = 0; i < 40; ++i) {
    const int key = i % 30;  // keys 0..9 come twice, the second time with 1000 + i
    if (i > 0) text += kEntry;
    text += CString::FromAscii(std::to_string(key).c_str()) + kKeyValue +
            CString::FromAscii(std::to_string(i < 30 ? i : 1000 + i).c_str());
  }
  CVOKMapDWORDToDWORD map;
  EXPECT_TRUE(map.LoadFromText(CVOKString(text)));
  ASSERT_EQ(map.GetCount(), 30);
  for (INT i = 0; i < 30; ++i) {
    EXPECT_EQ(map.GetKeyAt(i), static_cast<DWORD>(i));
    EXPECT_EQ(map.GetValueAt(i), static_cast<DWORD>(i < 10 ? 1030 + i : i));
  }
  DWORD value = 0;
  EXPECT_TRUE(map.Lookup(7, value));
  EXPECT_EQ(value, 1037u);
}

// Texts the system wrote before, with empty values, read back.
TEST(MapTextTest, OlderTextsWithEmptyValuesRead) {
  CVOKMapStringToString map;
  const CString older = CString(u"a") + kKeyValue + u"1" + kEntry + u"b" + kKeyValue + kEntry + u"c" + kKeyValue + u"3";
  EXPECT_TRUE(map.LoadFromText(CVOKString(older)));
  ASSERT_EQ(map.GetCount(), 3);
  EXPECT_EQ(map.GetValueAt(1), u"");
  EXPECT_EQ(map.GetValueAt(2), u"3");
}

// --- Arrays ---------------------------------------------------------------------------------

TEST(ArrayTextTest, RoundTrips) {
  const std::vector<CVOKArrayString> cases = {
      FormStrings({}),
      FormStrings({u"a"}),
      FormStrings({u"a", u""}),
      FormStrings({u"", u""}),
      FormStrings({u" x ", u"$%@!", u"y"}),
  };
  for (const CVOKArrayString& array : cases) {
    CVOKString text;
    ASSERT_TRUE(array.SaveToText(text));
    EXPECT_EQ(text.GetAt(0), kVOKArrayTextStart);
    CVOKArrayString back;
    EXPECT_TRUE(back.LoadFromText(text));
    EXPECT_TRUE(back.IsEqual(array));
  }
  CVOKString text;
  ASSERT_TRUE(FormStrings({u"a", u"b"}).SaveToText(text));
  EXPECT_EQ(text.GetCString(), kStart + u"a" + kSeparator + u"b");

  CVOKArrayDWORD dwords;
  dwords.Add(DWORD{3});
  dwords.Add(DWORD{0});
  ASSERT_TRUE(dwords.SaveToText(text));
  CVOKArrayDWORD dwordsBack;
  EXPECT_TRUE(dwordsBack.LoadFromText(text));
  EXPECT_TRUE(dwordsBack.IsEqualData(dwords));

  // A nested array of one element is carried.
  CVOKArrayStringArray nested;
  const CVOKArrayString inner = FormStrings({u"only"});
  nested.Add(&inner);
  nested.Add(&inner);
  ASSERT_TRUE(nested.SaveToText(text));
  CVOKArrayStringArray nestedBack;
  EXPECT_TRUE(nestedBack.LoadFromText(text));
  ASSERT_EQ(nestedBack.GetCount(), 2);
  EXPECT_TRUE(nestedBack.GetObject(1)->IsEqual(inner));
}

// What the form cannot carry is refused, and the target keeps its text.
TEST(ArrayTextTest, WriterRefusesWhatCannotReadBack) {
  CVOKString text(u"old");
  EXPECT_FALSE(FormStrings({u""}).SaveToText(text));
  EXPECT_FALSE(FormStrings({u"a", CString(kSeparator).GetString()}).SaveToText(text));
  CVOKArrayStringArray nested;
  const CVOKArrayString inner = FormStrings({u"a", u"b"});
  nested.Add(&inner);
  EXPECT_FALSE(nested.SaveToText(text));
  mDWORD x;
  CVOKArrayPtr pointers;
  pointers.AddPtr(&x);
  EXPECT_FALSE(pointers.SaveToText(text));
  EXPECT_EQ(text.GetCString(), u"old");
  CVOKArray bare;
  EXPECT_FALSE(bare.SaveToText(text));
}

TEST(ArrayTextTest, OlderFormAndEdgeTexts) {
  struct Case {
    CString text;
    BOOL result;
    std::vector<CString> elements;
  };
  const Case cases[] = {
      {CString(u"a$%@!b"), TRUE, {u"a", u"b"}},
      {CString(u"!#7&@^$#@a^$#@$%@!^$#@b^$#@"), TRUE, {u"a", u"b"}},
      {CString(u"!#7&@a^$#@$%@!^$#@b"), TRUE, {u"a", u"b"}},
      {CString(u"$%@!"), TRUE, {u"", u""}},
      {CString(), TRUE, {}},
      {kStart, TRUE, {}},
      {kStart + u"a" + kSeparator, TRUE, {u"a", u""}},
      {CString(u"plain"), TRUE, {u"plain"}},
  };
  for (const Case& c : cases) {
    CVOKArrayString array = FormStrings({u"junk"});
    EXPECT_EQ(array.LoadFromText(CVOKString(c.text)), c.result) << c.text.ToUtf8();
    ASSERT_EQ(array.GetCount(), static_cast<INT>(c.elements.size())) << c.text.ToUtf8();
    for (INT i = 0; i < array.GetCount(); ++i) EXPECT_EQ(array.GetAt(i).GetCString(), c.elements[i]);
  }
}

TEST(ArrayTextTest, ReaderKeepsItsArgumentAndReadsPastBadPieces) {
  const CVOKString text(kStart + u"1" + kSeparator + u"H2" + kSeparator + u"3");
  const CString before = text.GetCString();
  CVOKArrayDWORD dwords;
  EXPECT_FALSE(dwords.LoadFromText(text));
  EXPECT_EQ(text.GetCString(), before);
  ASSERT_EQ(dwords.GetCount(), 2);
  EXPECT_EQ(dwords.GetAt(1), 3u);

  // The text may be an element of the array it is read into.
  CVOKArrayString self = FormStrings({u"x"});
  ASSERT_TRUE(FormStrings({u"p", u"q"}).SaveToText(*self.GetAtPtr(0)));
  EXPECT_TRUE(self.LoadFromText(*self.GetAtPtr(0)));
  EXPECT_TRUE(self.IsEqual(FormStrings({u"p", u"q"})));
}

// Every prefix and a few corrupted code units of each valid text: FALSE or a
// value, never a crash.
void Sweep(const CString& valid, const std::function<void(const CVOKString&)>& read) {
  const std::u16string& s = valid.str();
  for (size_t n = 0; n <= s.size(); ++n) read(CVOKString(CString(s.substr(0, n))));
  const char16_t replacements[] = {u'\0', kVOKArrayTextSeparator, kVOKArrayTextStart, u'%', u'(', u'$', u'H'};
  for (size_t i = 0; i < s.size(); ++i) {
    for (char16_t r : replacements) {
      std::u16string corrupted = s;
      corrupted[i] = r;
      read(CVOKString(CString(corrupted)));
    }
  }
}

TEST(TextFormSweepTest, ReadersSurviveEveryPrefixAndCorruption) {
  CVOKMapStringToString strings;
  strings.SetAt(u"a", u"1");
  strings.SetAt(u"bb", u"");
  strings.SetAt(u"c", u"x");
  CVOKMapDWORDToINT ints;
  ints.SetAt(1, -1);
  ints.SetAt(22, 3);
  const CVOKArrayString array = FormStrings({u"a", u"", u"ccc"});
  CVOKArrayDWORD dwords;
  dwords.Add(DWORD{5});
  dwords.Add(DWORD{60});
  std::vector<CString> texts;
  CVOKString text;
  ASSERT_TRUE(strings.SaveToText(text));
  texts.push_back(text.GetCString());
  ASSERT_TRUE(ints.SaveToText(text));
  texts.push_back(text.GetCString());
  ASSERT_TRUE(array.SaveToText(text));
  texts.push_back(text.GetCString());
  ASSERT_TRUE(dwords.SaveToText(text));
  texts.push_back(text.GetCString());
  texts.push_back(CString(u"!#7&@^$#@a^$#@$%@!^$#@b^$#@"));

  int reads = 0;
  for (const CString& valid : texts) {
    Sweep(valid, [&](const CVOKString& t) {
      CVOKMapStringToString m1;
      const BOOL r1 = m1.LoadFromText(t);
      CVOKMapDWORDToINT m2;
      const BOOL r2 = m2.LoadFromText(t);
      CVOKArrayString a1;
      const BOOL r3 = a1.LoadFromText(t);
      CVOKArrayDWORD a2;
      const BOOL r4 = a2.LoadFromText(t);
      EXPECT_TRUE(r1 == TRUE || r1 == FALSE);
      EXPECT_TRUE(r2 == TRUE || r2 == FALSE);
      EXPECT_TRUE(r3 == TRUE || r3 == FALSE);
      EXPECT_TRUE(r4 == TRUE || r4 == FALSE);
      // Whatever was read writes a text that reads back to the same value.
      CVOKString again;
      if (m1.SaveToText(again)) {
        CVOKMapStringToString m1Back;
        EXPECT_TRUE(m1Back.LoadFromText(again));
        EXPECT_TRUE(m1Back.IsEqualTo(m1));
      }
      if (a1.SaveToText(again)) {
        CVOKArrayString a1Back;
        EXPECT_TRUE(a1Back.LoadFromText(again));
        EXPECT_TRUE(a1Back.IsEqual(a1));
      }
      ++reads;
    });
  }
  EXPECT_GT(reads, 0);
}

}  // namespace

namespace {

// A map of texts by object pointer writes each pointer as 16 hexadecimal
// digits: its text reads back into the same pairs in the same order within
// the process, and a text that is no such number stops the reading.
TEST(MapTextTest, PointerKeysRoundTripWithinTheProcess) {
  mDWORD first;
  mDWORD second;
  CVOKMapPtrToString map;
  map.SetAt(&second, u"two");
  map.SetAt(&first, u"one");
  map.SetAt(nullptr, u"none");
  CVOKString text;
  ASSERT_TRUE(map.SaveToText(text));
  const CString written = text.GetCString();
  EXPECT_EQ(written.view().substr(16, 6), std::u16string_view(u"((^)@!"));

  CVOKMapPtrToString back;
  ASSERT_TRUE(back.LoadFromText(text));
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.GetKeyAt(0), static_cast<void*>(&second));
  EXPECT_EQ(back.GetValueAt(0), u"two");
  EXPECT_EQ(back.GetKeyAt(1), static_cast<void*>(&first));
  EXPECT_EQ(back.GetKeyAt(2), nullptr);
  EXPECT_EQ(back.GetValueAt(2), u"none");

  CVOKMapPtrToString empty;
  EXPECT_TRUE(empty.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(back.LoadFromText(text));
  EXPECT_TRUE(back.IsEmpty());

  struct Bad {
    const char16_t* text;
    INT kept;
  };
  const Bad bad[] = {
      {u"1A((^)@!x%!$(*zz((^)@!y", 1},   // not hexadecimal
      {u"1A((^)@!x%!$(*2B", 1},          // an entry without its value
      {u"1A((^)@!x%!$(*2B((^)@!", 1},    // an empty value
      {u"((^)@!x", 0},                   // an empty key
      {u"11111111111111111((^)@!x", 0},  // seventeen digits
      {u"1A((^)@!x%!$(*", 1},            // a trailing separator
  };
  for (const Bad& c : bad) {
    CVOKMapPtrToString read;
    EXPECT_FALSE(read.LoadFromText(CVOKString(c.text))) << CString(c.text).ToUtf8();
    EXPECT_EQ(read.GetCount(), c.kept) << CString(c.text).ToUtf8();
  }
  // A value holding the entry separator cannot be written.
  map.SetAt(&first, u"a%!$(*b");
  EXPECT_FALSE(map.SaveToText(text));
}

}  // namespace
