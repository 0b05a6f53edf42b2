// The words type's matching of configured words in texts from outside:
// case folded as the application's locale folds it (every script, full
// foldings, the Turkic i), patterns whose parts never overlap, and a time
// that grows with the text and the words only, whatever they hold.
#include <gtest/gtest.h>

#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/tests/engine_fixture.h"
#include "testsupport/fake_application.h"

namespace engine_tests {
namespace {

class WordsMatchingTest : public EngineTest {
 protected:
  // The answer of kind `kind` for the one word in the text.
  static BOOL Match(DWORD kind, const char16_t* word, const char16_t* text, BOOL matchCase = FALSE) {
    CZCVOKTypeWords words;
    words.GetWordList().Add(CString(word));
    words.SetMatchStringType(kind);
    words.SetMatchCase(matchCase);
    return words.MatchText(CVOKString(CString(text)));
  }

  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
};

TEST_F(WordsMatchingTest, CaseIsFoldedInEveryScriptWithFullFoldings) {
  const struct {
    DWORD kind;
    const char16_t* word;
    const char16_t* text;
    BOOL matchCase;
    BOOL expected;
  } kCases[] = {
      {0, u"STRASSE", u"Hauptstraße 5", FALSE, TRUE},
      {1, u"straße", u"STRASSE", FALSE, TRUE},
      {1, u"straße", u"STRASSE", TRUE, FALSE},
      {0, u"ΣΟΦΙΑΣ", u"της σοφιας", FALSE, TRUE},
      {3, u"ς", u"ΛΟΓΟΣ", FALSE, TRUE},
      {2, u"СЧЁТ", u"счёт на оплату", FALSE, TRUE},
      {0, u"file", u"the ﬁle", FALSE, TRUE},
      {0, u"ÉTÉ", u"un été chaud", FALSE, TRUE},
      {0, u"ÉTÉ", u"un été chaud", TRUE, FALSE},
      {0, u"a*Ü*z", u"A ü Z", FALSE, TRUE},
      {2, u"ÅR*", u"år 2025", FALSE, TRUE},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Match(c.kind, c.word, c.text, c.matchCase), c.expected)
        << testing::PrintToString(std::u16string(c.word)) << " in " << testing::PrintToString(std::u16string(c.text));
  }
}

TEST_F(WordsMatchingTest, TheTurkicLocalesFoldTheDottedAndDotlessI) {
  // Elsewhere the capital I is the small i.
  m_app.SetLocaleID(0x0409);
  EXPECT_TRUE(Match(0, u"ISTANBUL", u"istanbul"));
  EXPECT_FALSE(Match(0, u"İSTANBUL", u"istanbul"));
  m_app.SetLocaleID(0x041F);
  EXPECT_TRUE(Match(0, u"İSTANBUL", u"istanbul"));
  EXPECT_FALSE(Match(0, u"ISTANBUL", u"istanbul"));
  EXPECT_TRUE(Match(0, u"ISPARTA", u"ısparta"));
}

TEST_F(WordsMatchingTest, PatternPartsStandInOrderAndNeverOverlap) {
  const struct {
    DWORD kind;
    const char16_t* word;
    const char16_t* text;
    BOOL expected;
  } kCases[] = {
      {1, u"ab*b", u"ab", FALSE},  {1, u"ab*b", u"abb", TRUE},   {1, u"a*a*a", u"aa", FALSE},
      {1, u"a*a*a", u"aaa", TRUE}, {1, u"*", u"anything", TRUE}, {0, u"*", u"anything", TRUE},
      {1, u"x*", u"x", TRUE},      {1, u"*y*z", u"yz", TRUE},    {1, u"*z*y", u"yz", FALSE},
      {2, u"ab*", u"a", FALSE},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Match(c.kind, c.word, c.text), c.expected)
        << testing::PrintToString(std::u16string(c.word)) << " in " << testing::PrintToString(std::u16string(c.text));
  }
}

// Words made to defeat a search that backtracks or compares again at every
// position: long runs with the difference at the end, patterns of many
// parts, against ten megabytes of the same letter.
TEST_F(WordsMatchingTest, APathologicalWordListOnATenMegabyteTextEndsInBoundedTime) {
  const std::u16string body(10u * 1024 * 1024 / 2, u'a');
  CZCVOKTypeWords words;
  std::u16string run(4000, u'a');
  run.push_back(u'b');
  std::u16string parts;
  for (int i = 0; i < 500; ++i) parts += u"aaaa*";
  parts += u"b";
  for (int i = 0; i < 20; ++i) {
    words.GetWordList().Add(CString(run));
    words.GetWordList().Add(CString(parts));
    words.GetWordList().Add(CString(u"A" + std::u16string(i, u'a') + u"c"));
  }
  const CVOKString text{CString(body)};
  // The thread's processor time, which other programs on the machine do not
  // stretch as they stretch the time on the wall.
  const auto cpuSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  const double start = cpuSeconds();
  for (const DWORD kind : {CZCVOKTypeWords::kContains, CZCVOKTypeWords::kIs, CZCVOKTypeWords::kNotContains}) {
    words.SetMatchStringType(kind);
    EXPECT_EQ(words.MatchText(text), kind == CZCVOKTypeWords::kNotContains ? TRUE : FALSE);
  }
  const double seconds = cpuSeconds() - start;
  std::printf("3 x 60 words over 10 MB: %.2f s\n", seconds);
  EXPECT_LT(seconds, 30.0) << "the search must not grow with the product of text and word";
}

}  // namespace
}  // namespace engine_tests
