// The condition types: words with wildcards and case, sizes across 4 GB,
// dates against the clock, amounts; the upgrade of stored word conditions.
#include <gtest/gtest.h>

#include <vector>

#include "engine/tests/engine_fixture.h"

namespace engine_tests {

// Checks the word, size and date conditions by calling MatchText, MatchTexts and MatchValue
// directly, without passing an object through Evaluate. Most tests walk a table: each row
// configures a fresh condition through its setters and compares one answer. The fixture first
// binds the class registry and holds a virtual clock for the length of each test. The macro here
// supplies the run-time class definition of CTestObject, which the shared fixture header only
// declares, so the test program must have it in exactly one source file.
IMPLEMENT_DYNCREATE(CTestObject, CVOKInfoBlock)

namespace {

using ConditionTypesTest = EngineTest;

// One row of the word table. Kind goes to SetMatchStringType: 0 contains, 1 equals the whole text,
// 2 begins with, 3 ends with, 4 is empty, 5 to 8 negate 0 to 3, and 9 is not empty. Kind 10 lies
// past these and must match nothing. MatchType is 0 for any word and 1 for all words.
struct WordsCase {
  DWORD kind;
  std::vector<const char16_t*> words;
  DWORD matchType;
  BOOL wildcards;
  BOOL matchCase;
  const char16_t* text;
  BOOL expected;
};

TEST_F(ConditionTypesTest, WordsMatchByKindWildcardsAndCase) {
  const WordsCase cases[] = {
      // Wildcards: the pattern is matched against the whole text.
      {0, {u"ab*cd"}, 0, TRUE, FALSE, u"xxABzzzCDyy", TRUE},
      {0, {u"ab*cd"}, 0, FALSE, FALSE, u"xxABzzzCDyy", FALSE},
      {0, {u"ab*cd"}, 0, FALSE, FALSE, u"the ab*cd text", TRUE},
      {0, {u"ab*cd"}, 0, TRUE, FALSE, u"cd before ab", FALSE},
      {1, {u"re*"}, 0, TRUE, FALSE, u"Report", TRUE},
      {1, {u"re*"}, 0, TRUE, FALSE, u"a Report", FALSE},
      {2, {u"rep*t"}, 0, TRUE, FALSE, u"Report of May", TRUE},
      {3, {u"of*y"}, 0, TRUE, FALSE, u"Report of May", TRUE},
      {3, {u"*May"}, 0, TRUE, TRUE, u"Report of may", FALSE},
      // Plain words: inside longer words, trimmed text, case.
      {0, {u"port"}, 0, TRUE, FALSE, u"Reports", TRUE},
      {1, {u"hello"}, 0, TRUE, FALSE, u"  Hello \t", TRUE},
      {1, {u"hello"}, 0, TRUE, TRUE, u"  Hello ", FALSE},
      {2, {u"re"}, 0, TRUE, FALSE, u"Report", TRUE},
      {3, {u"RT"}, 0, TRUE, FALSE, u"Report", TRUE},
      {3, {u"RT"}, 0, TRUE, TRUE, u"Report", FALSE},
      // Any and all over several words; only the contain tests use "all".
      {0, {u"alpha", u"beta"}, 0, TRUE, FALSE, u"alpha only", TRUE},
      {0, {u"alpha", u"beta"}, 1, TRUE, FALSE, u"alpha only", FALSE},
      {0, {u"alpha", u"beta"}, 1, TRUE, FALSE, u"beta and alpha", TRUE},
      {2, {u"alpha", u"beta"}, 1, TRUE, FALSE, u"beta first", TRUE},
      // Negated kinds.
      {5, {u"alpha", u"beta"}, 0, TRUE, FALSE, u"alpha only", FALSE},
      {5, {u"alpha", u"beta"}, 1, TRUE, FALSE, u"alpha only", TRUE},
      {5, {u"alpha", u"beta"}, 1, TRUE, FALSE, u"alpha beta", FALSE},
      {6, {u"x"}, 0, TRUE, FALSE, u"y", TRUE},
      {7, {u"re"}, 0, TRUE, FALSE, u"Report", FALSE},
      {8, {u"zz"}, 0, TRUE, FALSE, u"Report", TRUE},
      // Empty tests ignore the words; an empty list matches nothing.
      {4, {}, 0, TRUE, FALSE, u"   ", TRUE},
      {4, {u"x"}, 0, TRUE, FALSE, u"x", FALSE},
      {9, {}, 0, TRUE, FALSE, u" a ", TRUE},
      {0, {}, 0, TRUE, FALSE, u"anything", FALSE},
      {10, {u"a"}, 0, TRUE, FALSE, u"a", FALSE},
  };
  for (const WordsCase& c : cases) {
    // A new condition for each row keeps the words and switches of one row out of the next.
    CZCVOKTypeWords words;
    for (const char16_t* word : c.words) words.GetWordList().Add(CString(word));
    words.SetMatchStringType(c.kind);
    words.SetMatchType(c.matchType);
    words.SetWildcards(c.wildcards);
    words.SetMatchCase(c.matchCase);
    // Narrowing character by character is enough for the failure message because the texts in the
    // table are ASCII.
    const std::u16string text(c.text);
    EXPECT_EQ(words.MatchText(CVOKString(CString(c.text))), c.expected)
        << "kind " << c.kind << " text " << std::string(text.begin(), text.end());
  }
}

TEST_F(ConditionTypesTest, WordMatchingCollectsWordsAndLeavesTheConditionAlone) {
  CZCVOKTypeWords words;
  words.GetWordList().Add(u"alpha");
  words.GetWordList().Add(u"gam*");
  words.GetWordList().Add(u"beta");
  words.SetMatchStringType(CZCVOKTypeWords::kBeginsWith);
  // "All" is set on purpose with a begins-with test. "gamma ray" cannot begin with all three
  // words, so the TRUE below shows that this kind takes any word.
  words.SetMatchType(CZCVOKTypeStrings::kMatchAll);
  CVOKArrayString matched;
  EXPECT_TRUE(words.MatchText(CVOKString(u"gamma ray"), &matched));
  // The collected entry is the configured word with its wildcard, "gam*", not the part of the text
  // it matched.
  ASSERT_EQ(matched.GetCount(), 1);
  EXPECT_TRUE(matched.GetAt(0).IsEqualExact(CVOKString(u"gam*")));
  // Matching never writes its rule back into the stored "MatchType".
  EXPECT_EQ(words.GetMatchType(), CZCVOKTypeStrings::kMatchAll);
  CVOKString saved;
  ASSERT_TRUE(words.GetDataItem(u"MatchType")->SaveToText(saved));
  EXPECT_TRUE(saved.IsEqualExact(CVOKString(u"1")));

  // Several texts: any text, or every text.
  CVOKArrayString texts;
  texts.Add(u"beta one");
  texts.Add(u"delta");
  // Across texts the match type does count, even for begins-with: under "all", "beta one" matches
  // but "delta" begins with none of the words, so the answer is FALSE. Under "any" the first text
  // is enough, while an empty list of texts fails even then.
  EXPECT_FALSE(words.MatchTexts(texts));
  words.SetMatchType(CZCVOKTypeStrings::kMatchAny);
  EXPECT_TRUE(words.MatchTexts(texts));
  EXPECT_FALSE(words.MatchTexts(CVOKArrayString()));
}

TEST_F(ConditionTypesTest, WordsConfiguredTextsAndUpgrade) {
  CZCVOKTypeWords words;
  EXPECT_FALSE(words.IsConfigured());
  // The not-empty test needs no words, so the condition counts as configured with its list still
  // empty.
  words.SetMatchStringType(CZCVOKTypeWords::kIsNotEmpty);
  EXPECT_TRUE(words.IsConfigured());
  EXPECT_EQ(words.GetConfigVersion(), 9u);

  // Descriptions: one word, several words with any or all.
  auto& texts = words.GetWordTexts();
  // The numbers are arbitrary but distinct, so the ID returned shows which slot was chosen. The
  // arrays are indexed by kind: 0 is contains and 2 is begins-with.
  texts.notConfigured = 100;
  texts.single[0] = 102;
  texts.general[0] = 103;
  texts.all[0] = 104;
  texts.general[2] = 105;
  words.SetMatchStringType(CZCVOKTypeWords::kContains);
  words.GetWordList().Add(u"a");
  // A word alone is not enough: until the "Configured" item is set, the not-configured text is
  // returned.
  EXPECT_EQ(words.GetTextResourceID(18), 100u);
  const mBOOL yes(TRUE);
  words.SetDataItemValue(u"Configured", &yes);
  EXPECT_EQ(words.GetTextResourceID(18), 102u);
  words.GetWordList().Add(u"b");
  EXPECT_EQ(words.GetTextResourceID(18), 103u);
  words.SetMatchType(1);
  EXPECT_EQ(words.GetTextResourceID(18), 104u);
  words.SetMatchStringType(CZCVOKTypeWords::kBeginsWith);
  // There are still two words with match type 1, but begins-with gives its general text, 105;
  // all[2] is not filled in here.
  EXPECT_EQ(words.GetTextResourceID(18), 105u);

  // Stored by older versions.
  struct Upgrade {
    DWORD version;
    DWORD matchType;
    BOOL exact;
    BOOL wildcardsBefore;
    DWORD matchTypeAfter;
    BOOL wildcardsAfter;
  };
  // In version 8, match type 2 becomes 0 with wildcards switched on, while 1 stays as it is. In
  // version 7 the exact-match flag decides instead: set, it turns 0 into 1; clear, it turns 1 into
  // 0. A version 9 condition keeps its values.
  const Upgrade upgrades[] = {{8, 2, FALSE, FALSE, 0, TRUE},
                              {8, 1, FALSE, FALSE, 1, FALSE},
                              {7, 0, TRUE, FALSE, 1, FALSE},
                              {7, 1, FALSE, FALSE, 0, FALSE},
                              {9, 1, TRUE, FALSE, 1, FALSE}};
  for (const Upgrade& u : upgrades) {
    CZCVOKTypeWords stored;
    // A new condition already carries version 9, so the old version must be set before
    // OnConfigReadEnd for the conversion to run.
    stored.SetConfigVersion(u.version);
    stored.SetMatchType(u.matchType);
    stored.SetExactMatch(u.exact);
    stored.SetWildcards(u.wildcardsBefore);
    EXPECT_TRUE(stored.OnConfigReadEnd());
    EXPECT_EQ(stored.GetMatchType(), u.matchTypeAfter) << u.version;
    EXPECT_EQ(stored.GetWildcards(), u.wildcardsAfter) << u.version;
    EXPECT_EQ(stored.GetConfigVersion(), 9u);
  }
}

TEST_F(ConditionTypesTest, SizeLimitsHoldAcross4GB) {
  constexpr ULONGLONG kMB = 1048576;
  struct Case {
    DWORD limitType;
    DWORD limit;
    DWORD units;
    ULONGLONG size;
    BOOL expected;
  };
  // Limit type 0 means more than and 1 means less than; units 0 are kilobytes and 1 megabytes. The
  // large rows catch 32-bit arithmetic: 4096 * 1048576 is 2^32 and would wrap to 0, making a
  // 1-byte file "more than" the limit. 5000 MB would wrap to about 904 MB, so 4500 MB would no
  // longer be below it.
  const Case cases[] = {
      {0, 1, 1, kMB, FALSE},  // equal never matches
      {1, 1, 1, kMB, FALSE},
      {0, 1, 1, kMB + 1, TRUE},
      {1, 1, 0, 1023, TRUE},  // kilobytes
      {0, 1, 0, 1025, TRUE},
      {0, 4096, 1, 1, FALSE},  // 4096 MB is 4 GB, not 0
      {0, 4096, 1, 4096 * kMB, FALSE},
      {0, 4096, 1, 4096 * kMB + 1, TRUE},
      {1, 4096, 1, 4096 * kMB - 1, TRUE},
      {1, 5000, 1, 4500 * kMB, TRUE},
      {1, 4194304, 0, 4096 * kMB - 1, TRUE},
      {0, 0xFFFFFFFF, 1, 0xFFFFFFFFULL * kMB + 1, TRUE},
  };
  for (const Case& c : cases) {
    CZCVOKTypeSize size;
    size.SetLimitType(c.limitType);
    if (c.limitType == 0) {
      size.SetMoreThan(c.limit);
    } else {
      size.SetLessThan(c.limit);
    }
    size.SetUnitsType(c.units);
    EXPECT_EQ(size.MatchValue(mSIZE(c.size)), c.expected) << c.limit << " units " << c.units << " size " << c.size;
  }
  CZCVOKTypeSize gb4;
  // Neither limit type nor units are set here, so the result also fixes the defaults: more than,
  // in megabytes.
  gb4.SetMoreThan(4096);
  EXPECT_EQ(gb4.GetLimitBytes(), 4096 * kMB);
}

TEST_F(ConditionTypesTest, DatesAgainstTheClockAndTheCalendar) {
  const CVOKTime now = CVOKTime::GetCurrentTime();
  ASSERT_TRUE(now.IsValid());
  // Offsets are applied to a copy, leaving the reference time unchanged for the other rows.
  const auto shifted = [&now](int days, int hours) {
    CVOKTime time(now);
    time.AddDays(days);
    time.AddHours(hours);
    return time;
  };
  struct Case {
    DWORD type;
    DWORD units;
    DWORD amount;
    CVOKTime time;
    BOOL expected;
  };
  // Type 0 is older than and 4 is within the last period. The offsets stay well clear of the
  // limits: 40 days is more than any month and 200 days less than any year, so the answers do not
  // depend on the day the test runs.
  const Case cases[] = {
      {0, CZCVOKTypeDate::kDays, 2, shifted(-3, 0), TRUE},  // older than 2 days
      {0, CZCVOKTypeDate::kDays, 2, shifted(-1, 0), FALSE},
      {0, CZCVOKTypeDate::kHours, 5, shifted(0, -6), TRUE},
      {0, CZCVOKTypeDate::kMonths, 1, shifted(-40, 0), TRUE},
      {0, CZCVOKTypeDate::kYears, 1, shifted(-200, 0), FALSE},
      {0, 7, 1, shifted(-4000, 0), FALSE},                  // unknown unit
      {4, CZCVOKTypeDate::kDays, 2, shifted(-1, 0), TRUE},  // within the last 2 days
      {4, CZCVOKTypeDate::kDays, 2, shifted(-3, 0), FALSE},
      {4, CZCVOKTypeDate::kHours, 1, now, TRUE},
      {9, CZCVOKTypeDate::kDays, 1, now, FALSE},                              // unknown type
      {0, CZCVOKTypeDate::kDays, 1, CVOKTime(1981, 12, 31, 0, 0, 0), FALSE},  // not valid
  };
  for (const Case& c : cases) {
    CZCVOKTypeDate date;
    date.SetType(c.type);
    // Both amounts are filled from the row, so it need not say which of them its type reads.
    date.SetPeriod(c.units, c.amount);
    date.SetWithin(c.units, c.amount);
    EXPECT_EQ(date.MatchValue(c.time), c.expected) << "type " << c.type << " units " << c.units;
  }

  // Calendar dates ignore the time of day; a range includes both ends.
  CZCVOKTypeDate range;
  range.SetType(CZCVOKTypeDate::kInRange);
  // The start has a later hour than the end on the same day. Compared with their hours the range
  // would be empty; noon matches only because whole days are compared.
  range.GetRangeStart() = CVOKTime(2026, 5, 10, 23, 0, 0);
  range.GetRangeEnd() = CVOKTime(2026, 5, 10, 1, 0, 0);
  EXPECT_TRUE(range.MatchValue(CVOKTime(2026, 5, 10, 12, 0, 0)));
  EXPECT_FALSE(range.MatchValue(CVOKTime(2026, 5, 11, 0, 0, 1)));
  range.SetType(CZCVOKTypeDate::kBefore);
  range.GetBeforeDate() = CVOKTime(2026, 5, 10, 0, 0, 0);
  // Before and after both leave out the named day itself. Below, 23:30 is later than the stored
  // 23:00 but on the same day, so it is not "after"; midnight of the next day is.
  EXPECT_FALSE(range.MatchValue(CVOKTime(2026, 5, 10, 0, 0, 0)));
  EXPECT_TRUE(range.MatchValue(CVOKTime(2026, 5, 9, 23, 59, 59)));
  range.SetType(CZCVOKTypeDate::kAfter);
  range.GetAfterDate() = CVOKTime(2026, 5, 10, 23, 0, 0);
  EXPECT_FALSE(range.MatchValue(CVOKTime(2026, 5, 10, 23, 30, 0)));
  EXPECT_TRUE(range.MatchValue(CVOKTime(2026, 5, 11, 0, 0, 0)));

  // One month back from 31 March is the last day of February.
  CVOKTime march(2026, 3, 31, 10, 0, 0);
  // The time is changed in place. Stepping back gives 31 February, which does not exist, so the
  // day drops to 28, as 2026 is not a leap year.
  ASSERT_TRUE(VOKTimeGoBack(march, CZCVOKTypeDate::kMonths, 1));
  EXPECT_EQ(march.GetMonth(), 2);
  EXPECT_EQ(march.GetDay(), 28);

  // A new condition's dates lie around its creation.
  CZCVOKTypeDate fresh;
  // Only the calendar day is compared, which leaves the hour of the default date open.
  EXPECT_TRUE(fresh.GetBeforeDate().HasSameDate(now));
  EXPECT_TRUE(fresh.GetRangeStart().IsBefore(now));
}

}  // namespace
}  // namespace engine_tests
