// Collation: locale order differing from code-unit order, locale name forms,
// language rules, equal and null texts, many threads with many locales, and
// case-blind comparison leaving only case aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/nls/compare_string.h"
#include "platform/nls/locale.h"

namespace {

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

std::vector<std::u16string> SortedBy(const CString& name, std::vector<std::u16string> texts) {
  std::sort(texts.begin(), texts.end(), [&](const std::u16string& a, const std::u16string& b) {
    return CompareStringsForLocaleName(name, a.c_str(), b.c_str()) < 0;
  });
  return texts;
}

const std::vector<std::u16string> kWords = {u"banana", u"Apple", u"\u00E4rger", u"apple", u"Zebra", u"zoo"};

TEST(Collation, LocaleOrderDiffersFromCodeUnitOrder) {
  // Code units put capitals first and umlauts last.
  const std::vector<std::u16string> codeUnits = {u"Apple", u"Zebra", u"apple", u"banana", u"zoo", u"\u00E4rger"};
  EXPECT_EQ(SortedBy(CString(), kWords), codeUnits);
  // The locale puts letters together, lower case before upper case, and the
  // umlaut with its base letter.
  const std::vector<std::u16string> english = {u"apple", u"Apple", u"\u00E4rger", u"banana", u"Zebra", u"zoo"};
  EXPECT_EQ(SortedBy(u"English_United States.1252", kWords), english);
  EXPECT_EQ(SortedBy(u"German_Germany.1252", kWords), english);
}

TEST(Collation, NameForms) {
  // Every form the resources or a caller may give resolves to a locale
  // collation: a before B.
  for (const char16_t* name :
       {u"English_United States.1252", u"English_United Kingdom.1252", u"English", u"english_united states",
        u"German_Austria.1252", u"French_France.1252", u"Swedish_Sweden.1252", u"en-US", u"de_DE"}) {
    EXPECT_EQ(Sign(CompareStringsForLocaleName(name, u"a", u"B")), -1);
  }
  // Empty and unknown names compare code units: B (0x42) before a (0x61).
  for (const char16_t* name : {u"", u"Klingon_Qonos.1252", u"English_Atlantis.1252", u"C", u".1252", u"xx-YY"}) {
    EXPECT_EQ(Sign(CompareStringsForLocaleName(name, u"a", u"B")), 1);
  }
}

TEST(Collation, LanguageRules) {
  // Swedish sorts "ä" after "z"; German sorts it with "a".
  EXPECT_EQ(Sign(CompareStringsForLocaleName(u"Swedish_Sweden.1252", u"\u00E4", u"z")), 1);
  EXPECT_EQ(Sign(CompareStringsForLocaleName(u"German_Germany.1252", u"\u00E4", u"z")), -1);
}

TEST(Collation, EqualAndNullTexts) {
  EXPECT_EQ(CompareStringsForLocaleName(u"English", u"same", u"same"), 0);
  EXPECT_EQ(CompareStringsForLocaleName(u"English", nullptr, u""), 0);
  EXPECT_EQ(Sign(CompareStringsForLocaleName(u"English", nullptr, u"a")), -1);
  EXPECT_EQ(Sign(CompareStringsForLocaleName(u"", u"a", nullptr)), 1);
}

TEST(Collation, ManyThreadsManyLocales) {
  const char16_t* names[] = {u"English_United States.1252", u"German_Germany.1252", u"Swedish_Sweden.1252", u""};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const CString name(names[(t + i) % 4]);
        const int expected = name.IsEmpty() ? 1 : -1;
        if (Sign(CompareStringsForLocaleName(name, u"a", u"B")) != expected) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

namespace {

TEST(Collation, IgnoringCaseOnlyCaseIsLeftAside) {
  const struct {
    const char16_t* locale;
    const char16_t* a;
    const char16_t* b;
    int expected;
  } cases[] = {
      {u"English_United States.1252", u"apple", u"APPLE", 0},
      {u"English_United States.1252", u"\u00C4rger", u"\u00E4RGER", 0},
      {u"English_United States.1252", u"Zebra", u"apple", 1},
      {u"English_United States.1252", u"\u00E4rger", u"Banana", -1},
      {u"", u"B", u"a", 1},
      {u"", u"Stra\u00DFe", u"STRASSE", 0},
      {u"", nullptr, u"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareStringsForLocaleNameIgnoreCase(CString(c.locale), c.a, c.b)), c.expected)
        << std::u16string(c.locale).size();
  }
}

}  // namespace
