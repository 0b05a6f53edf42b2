// The text operations of CVOKString: equality folding ASCII letters only,
// starts and ends, digits and blanks, searches (forward, last, limited,
// counted, matching closes) that never change their arguments, and cutting and
// joining.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/array_string.h"
#include "core/strings/split_internal.h"
#include "core/strings/string.h"

namespace {

// The tests here run tables of inputs through the string operations and compare the answer, and
// for editing calls also the text left behind. Results are turned into UTF-8 or standard vectors
// first, so that a failure prints readable text, and a trace line names the failing row. Two
// points recur: whether an operation changes its own string or only answers a new one, and what
// happens when an argument is the string being changed. The rules for case, empty arguments and
// positions out of range differ between operations, so each table fixes them for its own. The free
// functions for splitting and joining come last and end with a round trip through both.
std::string OpsU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

// Copies the items into a type that can be compared as a whole and printed when a test fails.
std::vector<std::string> Items(const CArray<CString>& items) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) out.push_back(items[i].ToUtf8());
  return out;
}

using Utf8Strings = std::vector<std::string>;

// --- Comparison --------------------------------------------------------------

TEST(StringCompare, EqualityFoldsAsciiLettersOnly) {
  // The punctuation rows guard against folding by simply setting bit 0x20: that would make "@"
  // (0x40) equal to "`" (0x60). Only A to Z may be folded.
  struct Case {
    const char16_t* a;
    const char16_t* b;
    BOOL noCase;
  } const cases[] = {
      {u"", u"", TRUE},         {u"Abc", u"aBC", TRUE},
      {u"abc", u"abcd", FALSE}, {u"\u00C9", u"\u00E9", FALSE},  // non-ASCII letters keep their case
      {u"[", u"{", FALSE},                                      // 0x5B and 0x7B differ only in bit 0x20
      {u"@", u"`", FALSE},      {u"a\\b", u"A\\B", TRUE},
  };
  for (const Case& c : cases) {
    // Adds the row's texts to each failure message inside the loop; without it a failure would not
    // tell which row broke.
    SCOPED_TRACE(OpsU8(CVOKString(c.a)) + " / " + OpsU8(CVOKString(c.b)));
    const CVOKString a(c.a), b(c.b);
    EXPECT_EQ(IsEqualTextNoCase(a.GetCString(), b.GetCString()), c.noCase);
    EXPECT_EQ(a.IsEqualNoCase(b), c.noCase);
    // Passes the raw character pointer instead of a string object, so this form of the call is
    // held to the same answers.
    EXPECT_EQ(a.IsEqualNoCase(c.b), c.noCase);
    EXPECT_EQ(a.IsDifferentNoCase(b), !c.noCase);
    EXPECT_EQ(a.IsEqual(b, TRUE), c.noCase);
    // The expected exact answer is computed rather than listed in the table, since it follows from
    // comparing the two literals.
    const BOOL exact = std::u16string(c.a) == std::u16string(c.b);
    EXPECT_EQ(a.IsEqual(b, FALSE), exact);
    EXPECT_EQ(a.IsEqualExact(b), exact);
  }
}

TEST(StringCompare, StartsWithAndEndsWith) {
  // An empty part is treated differently at the two ends: no text starts with it, not even the
  // empty text, but every row's text ends with it. A caller that tests an optional prefix must
  // handle the empty case itself.
  struct Case {
    const char16_t* text;
    const char16_t* part;
    BOOL ignoreCase;
    BOOL starts;
    BOOL ends;
  } const cases[] = {
      {u"abc", u"", FALSE, FALSE, TRUE},  // empty prefix FALSE, empty suffix TRUE
      {u"", u"", TRUE, FALSE, TRUE},       {u"abc", u"ab", FALSE, TRUE, FALSE}, {u"abc", u"AB", FALSE, FALSE, FALSE},
      {u"abc", u"AB", TRUE, TRUE, FALSE},  {u"abc", u"BC", TRUE, FALSE, TRUE},  {u"abc", u"bc", FALSE, FALSE, TRUE},
      {u"ab", u"abc", TRUE, FALSE, FALSE},  // text shorter than the part
      {u"abc", u"abc", FALSE, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)) + " / " + OpsU8(CVOKString(c.part)));
    const CVOKString text(c.text);
    EXPECT_EQ(text.StartsWith(CVOKString(c.part), c.ignoreCase), c.starts);
    EXPECT_EQ(text.EndsWith(CVOKString(c.part), c.ignoreCase), c.ends);
  }
}

TEST(StringCompare, DigitsAndBlanks) {
  EXPECT_FALSE(CVOKString(u"").StartsWithDigit());
  EXPECT_TRUE(CVOKString(u"1a").StartsWithDigit());
  EXPECT_FALSE(CVOKString(u"a1").StartsWithDigit());
  // An empty text has no digit, so it does not count as all digits. A sign or a blank also breaks
  // the rule, as "-1" and "12 3" show.
  EXPECT_FALSE(CVOKString(u"").IsAllDigits());
  EXPECT_TRUE(CVOKString(u"0123456789").IsAllDigits());
  EXPECT_FALSE(CVOKString(u"12 3").IsAllDigits());
  EXPECT_FALSE(CVOKString(u"-1").IsAllDigits());
  EXPECT_TRUE(CVOKString(u"a b").ContainsBlank());
  // A tab is not a blank here; the space is.
  EXPECT_FALSE(CVOKString(u"a\tb").ContainsBlank());
}

// --- Search ------------------------------------------------------------------

TEST(StringSearch, Find) {
  // Positions count from the beginning of the text, not from the start argument: "B" searched in
  // "abcb" from 2, ignoring case, is at 3. An empty text is found at the start position itself, up
  // to and including the end: 4 gives 4 in a text of four, 5 gives -1. A negative start finds
  // nothing.
  struct Case {
    const char16_t* text;
    const char16_t* t;
    BOOL ignoreCase;
    int start;
    int expected;
  } const cases[] = {
      {u"abcb", u"b", FALSE, 0, 1},  {u"abcb", u"B", FALSE, 0, -1},   {u"abcb", u"B", TRUE, 2, 3},
      {u"abcb", u"b", FALSE, 5, -1}, {u"abcb", u"b", FALSE, -1, -1},  {u"abcb", u"", FALSE, 4, 4},
      {u"abcb", u"", FALSE, 2, 2},   {u"abcb", u"", FALSE, 5, -1},    {u"", u"", TRUE, 0, 0},
      {u"aXbxB", u"XB", TRUE, 0, 1}, {u"abc", u"abcd", FALSE, 0, -1}, {u"a\u00C9", u"\u00E9", TRUE, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)) + " / " + OpsU8(CVOKString(c.t)) + " from " + std::to_string(c.start));
    EXPECT_EQ(CVOKString(c.text).Find(CVOKString(c.t), c.ignoreCase, c.start), c.expected);
  }
  EXPECT_TRUE(CVOKString(u"abc").Contains(CVOKString(u"BC"), TRUE));
  EXPECT_FALSE(CVOKString(u"abc").Contains(CVOKString(u"BC"), FALSE));
}

// A search ignoring case could be done by folding both operands in place. The mixed case of both
// texts shows afterwards that neither was touched.
TEST(StringSearch, ArgumentsAreNotChangedBySearchesIgnoringCase) {
  const CVOKString text(u"xAbC");
  const CVOKString t(u"aBc");
  EXPECT_EQ(text.Find(t, TRUE, 0), 1);
  EXPECT_EQ(text.CountOccurrences(t, TRUE), 1);
  EXPECT_EQ(OpsU8(t), "aBc");
  EXPECT_EQ(OpsU8(text), "xAbC");
}

TEST(StringSearch, OccurrencesAndLastPositions) {
  // In "aaaa", counting "aa" resumes after each match, at 0 and 2, which gives 2. The second last
  // position may overlap the last, so it is 1, just before 2. One occurrence alone, as in "xyz",
  // has no second last and gives -1.
  struct Case {
    const char16_t* text;
    const char16_t* t;
    BOOL ignoreCase;
    int count;       // CountOccurrences
    int last;        // FindLast without limit
    // FindSecondLast has no case flag, so for "AbAb" and "ab" it answers 0 even in the row where
    // the exact FindLast finds nothing.
    int secondLast;  // FindSecondLast (always ignoring case)
  } const cases[] = {
      {u"aaaa", u"aa", FALSE, 2, 2, 1},  // counting does not overlap, FindSecondLast does
      {u"a\\b\\c", u"\\", TRUE, 2, 3, 1}, {u"abc", u"x", FALSE, 0, -1, -1},
      {u"abc", u"", FALSE, 0, -1, -1},  // an empty text is never found
      {u"", u"", FALSE, 0, -1, -1},       {u"AbAb", u"ab", FALSE, 0, -1, 0},
      {u"AbAb", u"ab", TRUE, 2, 2, 0},    {u"xyz", u"xyz", FALSE, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)) + " / " + OpsU8(CVOKString(c.t)));
    const CVOKString text(c.text), t(c.t);
    EXPECT_EQ(text.CountOccurrences(t, c.ignoreCase), c.count);
    // The limit -1 means no limit.
    EXPECT_EQ(text.FindLast(t, -1, c.ignoreCase), c.last);
    EXPECT_EQ(text.FindSecondLast(t), c.secondLast);
  }
}

// The limit is the highest position at which a match may start, and it is included. The
// backslashes stand at 1 and 3, so limit 2 gives 1 and limit 3 gives 3. A limit beyond the end
// does no harm.
TEST(StringSearch, FindLastWithLimit) {
  const CVOKString text(u"a\\b\\c");
  const CVOKString bs(u"\\");
  EXPECT_EQ(text.FindLast(bs, 2, TRUE), 1);
  EXPECT_EQ(text.FindLast(bs, 3, TRUE), 3);
  EXPECT_EQ(text.FindLast(bs, 0, TRUE), -1);  // the first occurrence already lies beyond
  EXPECT_EQ(text.FindLast(bs, 100, TRUE), 3);
}

TEST(StringSearch, CountOccurrencesBetween) {
  const CVOKString text(u"a,b,c,d");
  EXPECT_EQ(text.CountOccurrencesBetween(CVOKString(u","), FALSE, 0, 7), 3);
  // The end is not included: of the commas at 1, 3 and 5, only the one at 3 lies in the range from
  // 2 up to 5. Bounds in the wrong order count nothing.
  EXPECT_EQ(text.CountOccurrencesBetween(CVOKString(u","), FALSE, 2, 5), 1);
  EXPECT_EQ(text.CountOccurrencesBetween(CVOKString(u","), FALSE, 5, 2), 0);
  // The length comes from the bounds as given, 2 - (-3) = 5, and only then is the start moved to
  // 0. The commas at 1 and 3 are therefore counted; moving the start first would leave just the
  // one at 1.
  EXPECT_EQ(text.CountOccurrencesBetween(CVOKString(u","), FALSE, -3, 2), 2);  // from 0, five code units
}

// Each opening mark after the start raises the depth and each closing mark lowers it; the answer
// is where the close that ends the first one begins. In "<%a<%b%>c%>" a start at 0 gives 9, past
// the inner pair, and a start at 3 gives the inner close at 6.
TEST(StringSearch, FindMatchingClose) {
  struct Case {
    const char16_t* text;
    const char16_t* open;
    const char16_t* close;
    // Affects the opening marks alone. In the "begin a BEGIN b end end" rows, an ignored case
    // makes BEGIN a nested opening, so the match is the second "end" at 20. Otherwise BEGIN does
    // not count and the first "end" at 16 matches.
    BOOL ignoreCase;
    int start;
    int expected;
  } const cases[] = {
      {u"<%a<%b%>c%>", u"<%", u"%>", TRUE, 0, 9},
      {u"<%a<%b%>c%>", u"<%", u"%>", TRUE, 3, 6},
      {u"<%a%>", u"<%", u"%>", TRUE, 0, 3},
      {u"<%a<%b%>", u"<%", u"%>", TRUE, 0, -1},  // unmatched
      {u"(a(b)(c)d)e", u"(", u")", FALSE, 0, 9},
      {u"[x[Y]]", u"[", u"]", FALSE, 0, 5},
      // Closing marks are always found ignoring case; opening marks count by
      // the given rule.
      {u"begin a BEGIN b end end", u"begin", u"END", TRUE, 0, 20},
      {u"begin a BEGIN b end end", u"begin", u"END", FALSE, 0, 16},
      {u"<%a%>", u"", u"%>", TRUE, 0, -1},
      {u"<%a%>", u"<%", u"", TRUE, 0, -1},
      {u"<%a%>", u"<%", u"%>", TRUE, -1, -1},
      {u"<%a%>", u"<%", u"%>", TRUE, 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)) + " from " + std::to_string(c.start));
    EXPECT_EQ(CVOKString(c.text).FindMatchingClose(CVOKString(c.open), CVOKString(c.close), c.ignoreCase, c.start),
              c.expected);
  }
}

// --- Extraction --------------------------------------------------------------

TEST(StringExtract, LeftRightMidClip) {
  const CVOKString text(u"abcdef");
  EXPECT_EQ(OpsU8(text.Left(2)), "ab");
  // A count beyond the length is cut to the whole text, and a negative count gives an empty text.
  EXPECT_EQ(OpsU8(text.Left(10)), "abcdef");
  EXPECT_EQ(OpsU8(text.Left(-1)), "");
  EXPECT_EQ(OpsU8(text.Right(2)), "ef");
  EXPECT_EQ(OpsU8(text.Right(10)), "abcdef");
  EXPECT_EQ(OpsU8(text.Right(-1)), "");
  EXPECT_EQ(OpsU8(text.Mid(2, 3)), "cde");
  // A negative start is moved to 0 and the count stays whole: three characters come back, not the
  // one that would remain of the range from -2.
  EXPECT_EQ(OpsU8(text.Mid(-2, 3)), "abc");
  EXPECT_EQ(OpsU8(text.Mid(4, 10)), "ef");
  EXPECT_EQ(OpsU8(text.Mid(2, -1)), "");
  EXPECT_EQ(OpsU8(text.Mid(6, 1)), "");
  EXPECT_EQ(OpsU8(text.Mid(9, 1)), "");
}

// The opening mark is searched from the start position, then its matching close, so nested pairs
// stay together. The last flag decides whether the marks themselves are part of the answer.
TEST(StringExtract, ExtractBetween) {
  const CVOKString text(u"x<%a<%b%>c%>y");
  const CVOKString o(u"<%"), c(u"%>");
  EXPECT_EQ(OpsU8(text.ExtractBetween(o, c, TRUE, 0, FALSE)), "a<%b%>c");
  EXPECT_EQ(OpsU8(text.ExtractBetween(o, c, TRUE, 0, TRUE)), "<%a<%b%>c%>");
  // The outer mark begins at 1, before the start position, so the next one at 4 is taken and the
  // answer is the inner "b".
  EXPECT_EQ(OpsU8(text.ExtractBetween(o, c, TRUE, 2, FALSE)), "b");
  // Without a matching close the answer is empty, not the rest of the text, even when the marks
  // are asked for.
  EXPECT_EQ(OpsU8(CVOKString(u"<%a").ExtractBetween(o, c, TRUE, 0, TRUE)), "");
  EXPECT_EQ(OpsU8(CVOKString(u"abc").ExtractBetween(o, c, TRUE, 0, FALSE)), "");
  EXPECT_EQ(OpsU8(text.ExtractBetween(CVOKString(), c, TRUE, 0, FALSE)), "");
}

// The call answers the tail and cuts the string itself down to the head, so the head has to be
// checked after the call. When the separator is not found, the string stays whole and the tail is
// empty.
TEST(StringExtract, SplitAtKeepsTheHead) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    // When kept, the separator goes to the front of the tail, never to the end of the head.
    BOOL keep;
    // The search begins here, but the head still runs from 0: in "a=b=c" a start at 2 passes the
    // first "=" and leaves "a=b".
    int start;
    const char* tail;
    const char* head;
  } const cases[] = {
      {u"Key=Value", u"=", FALSE, 0, "Value", "Key"},
      {u"Key=Value", u"=", TRUE, 0, "=Value", "Key"},
      {u"Key", u"=", FALSE, 0, "", "Key"},
      {u"aXbxc", u"x", FALSE, 0, "bxc", "a"},  // the separator is found ignoring case
      {u"a=b=c", u"=", FALSE, 2, "c", "a=b"},
      {u"a=b", u"=", FALSE, 9, "", "a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)));
    CVOKString text(c.text);
    EXPECT_EQ(OpsU8(text.SplitAt(CVOKString(c.separator), c.keep, c.start)), c.tail);
    EXPECT_EQ(OpsU8(text), c.head);
  }
}

TEST(StringExtract, SplitAtLast) {
  CVOKString path(u"C:\\dir\\file.txt");
  EXPECT_EQ(OpsU8(path.SplitAtLast(CVOKString(u"\\"), FALSE)), "file.txt");
  EXPECT_EQ(OpsU8(path), "C:\\dir");
  CVOKString kept(u"a.B.c");
  // The separator is found ignoring case, yet the tail keeps the character that really stood in
  // the text, "B".
  EXPECT_EQ(OpsU8(kept.SplitAtLast(CVOKString(u"b"), TRUE)), "B.c");
  EXPECT_EQ(OpsU8(kept), "a.");
  CVOKString none(u"abc");
  EXPECT_EQ(OpsU8(none.SplitAtLast(CVOKString(u"\\"), FALSE)), "");
  // An empty separator cuts nothing, the same as one that does not occur.
  EXPECT_EQ(OpsU8(none.SplitAtLast(CVOKString(), FALSE)), "");
  EXPECT_EQ(OpsU8(none), "abc");
}

TEST(StringExtract, SplitInTwo) {
  const CVOKString text(u"name=A=B");
  CVOKString head(u"old"), tail(u"old");
  // The source is constant: unlike SplitAt, this writes both halves to the outputs. It cuts at the
  // first separator, so further ones stay in the tail, "A=B".
  EXPECT_TRUE(text.SplitInTwo(CVOKString(u"="), head, tail, 0));
  EXPECT_EQ(OpsU8(head), "name");
  EXPECT_EQ(OpsU8(tail), "A=B");
  EXPECT_EQ(OpsU8(text), "name=A=B");
  // On failure both outputs are emptied, so a caller cannot take the halves of an earlier call for
  // a result.
  EXPECT_FALSE(text.SplitInTwo(CVOKString(u";"), head, tail, 0));
  EXPECT_EQ(OpsU8(head), "");
  EXPECT_EQ(OpsU8(tail), "");

  // The head may be the string itself.
  CVOKString self(u"a:b");
  CVOKString rest;
  // Here the head overwrites the source. The tail must be taken first, or "b" would be lost once
  // the string is cut to "a".
  EXPECT_TRUE(self.SplitInTwo(CVOKString(u":"), self, rest, 0));
  EXPECT_EQ(OpsU8(self), "a");
  EXPECT_EQ(OpsU8(rest), "b");
}

// --- Editing -----------------------------------------------------------------

TEST(StringEdit, Replace) {
  // Matches are taken from left to right and the search resumes behind the inserted text. So "aa"
  // with "a" replaced by "aa" ends as "aaaa" with two replacements instead of growing without end.
  // An empty searched text replaces nothing.
  struct Case {
    const char16_t* text;
    const char16_t* t;
    BOOL ignoreCase;
    const char16_t* r;
    // With the flag set, a match where the replacement already stands is passed over and not
    // counted. Three backslashes to be doubled show it: the pair at 0 is skipped, the single one
    // at 2 is replaced, and four remain with a count of 1. This lets a text that is partly doubled
    // be treated again.
    BOOL skip;
    // Not proof of a change: when the two texts differ only in case, the matches are counted but
    // the text stays as it is.
    int count;
    const char* after;
  } const cases[] = {
      {u"a\\b", u"\\", FALSE, u"\\\\", FALSE, 1, "a\\\\b"},
      {u"xax", u"x", FALSE, u"X", FALSE, 2, "xax"},  // differs only in case: only counts
      {u"xaX", u"x", TRUE, u"X", FALSE, 2, "xaX"},
      {u"abc", u"", FALSE, u"z", FALSE, 0, "abc"},
      {u"aaaa", u"aa", FALSE, u"b", FALSE, 2, "bb"},
      {u"aAa", u"a", TRUE, u"bb", FALSE, 3, "bbbbbb"},
      {u"aAa", u"a", FALSE, u"bb", FALSE, 2, "bbAbb"},
      {u"a-b-c", u"-", FALSE, u"", FALSE, 2, "abc"},
      {u"a-B-c", u"b", TRUE, u"", FALSE, 1, "a--c"},
      {u"abc", u"x", FALSE, u"y", FALSE, 0, "abc"},
      {u"aa", u"a", FALSE, u"aa", FALSE, 2, "aaaa"},  // no search inside the replacement
      {u"aa", u"a", TRUE, u"aa", FALSE, 2, "aaaa"},
      // Skip where the replacement already stands.
      {u"a\\\\b\\c", u"\\", FALSE, u"\\\\", TRUE, 1, "a\\\\b\\\\c"},
      {u"a\\b", u"\\", FALSE, u"\\\\", TRUE, 1, "a\\\\b"},
      {u"\\\\\\", u"\\", FALSE, u"\\\\", TRUE, 1, "\\\\\\\\"},
      {u"x.y", u".", FALSE, u".txt", TRUE, 1, "x.txty"},
      {u"x.txt", u".", FALSE, u".txt", TRUE, 0, "x.txt"},
      // An empty replacement with the skip flag stands at every place: nothing
      // is replaced, and the call ends.
      {u"a-b-c", u"-", FALSE, u"", TRUE, 0, "a-b-c"},
      {u"a-B-c", u"b", TRUE, u"", TRUE, 0, "a-B-c"},
      {u"----", u"--", FALSE, u"", TRUE, 0, "----"},
      {u"----", u"--", FALSE, u"-", TRUE, 0, "----"},
      // A skipped place resumes after the length of the replacement, not of
      // the longer searched text: the "AA" that starts inside it is replaced.
      {u"aAA", u"aa", TRUE, u"a", TRUE, 1, "aa"},
      {u"abab", u"ab", FALSE, u"a", TRUE, 0, "abab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)) + ": " + OpsU8(CVOKString(c.t)) + " -> " + OpsU8(CVOKString(c.r)) +
                 (c.skip ? " skip" : "") + (c.ignoreCase ? " nocase" : ""));
    CVOKString text(c.text);
    EXPECT_EQ(text.Replace(CVOKString(c.t), c.ignoreCase, CVOKString(c.r), c.skip), c.count);
    EXPECT_EQ(OpsU8(text), c.after);
  }
}

TEST(StringEdit, ReplaceWithItselfAsAnArgument) {
  CVOKString text(u"ab");
  // The string is its own searched text, so the argument must be read before the string is
  // changed.
  EXPECT_EQ(text.Replace(text, FALSE, CVOKString(u"x"), FALSE), 1);
  EXPECT_EQ(OpsU8(text), "x");
  CVOKString other(u"abab");
  CVOKString b(u"b");
  // The replacement is the string being edited. Both "b" must become the original "abab" and not a
  // half-edited text: "a" + "abab" + "a" + "abab".
  EXPECT_EQ(other.Replace(b, FALSE, other, FALSE), 2);
  EXPECT_EQ(OpsU8(other), "aababaabab");
}

TEST(StringEdit, ReplaceTextChangesThisStringAndAnswersACopy) {
  CVOKString text(u"a.b.c");
  // The answer is a copy of the result, but the string itself is changed as well; a caller that
  // needs the old text must keep its own copy.
  const CVOKString result = text.ReplaceText(CVOKString(u"."), CVOKString(u"/"), FALSE);
  EXPECT_EQ(OpsU8(result), "a/b/c");
  EXPECT_EQ(OpsU8(text), "a/b/c");
}

TEST(StringEdit, PrefixesSuffixesAndBackslashes) {
  CVOKString text(u"PreFIX_body");
  // Prefixes and suffixes are compared ignoring case, and a text without them is left alone.
  text.RemovePrefix(CVOKString(u"prefix_"));
  EXPECT_EQ(OpsU8(text), "body");
  text.RemovePrefix(CVOKString(u"x"));
  EXPECT_EQ(OpsU8(text), "body");
  // Each prefix in array order, on what the earlier ones left.
  CVOKArrayString prefixes;
  for (const char16_t* prefix : {u"b", u"x", u"O", u"b"}) prefixes.Add(prefix);
  CVOKString chained(u"bobody");
  // "bobody" loses "b" and becomes "obody"; "x" does not match; "O" leaves "body"; the second "b"
  // leaves "ody". In another order the result would differ.
  chained.RemovePrefixes(prefixes);
  EXPECT_EQ(OpsU8(chained), "ody");
  text.RemoveSuffix(CVOKString(u"DY"));
  EXPECT_EQ(OpsU8(text), "bo");
  text.RemoveSuffix(CVOKString());
  EXPECT_EQ(OpsU8(text), "bo");

  // Only one backslash is removed, so a doubled one leaves one behind. One is added only when the
  // text does not end in one already, and an empty text becomes a lone backslash.
  struct Case {
    const char16_t* text;
    const char* removed;
    const char* added;
  } const cases[] = {
      {u"C:\\\\", "C:\\", "C:\\\\"},
      {u"C:", "C:", "C:\\"},
      {u"", "", "\\"},
      {u"\\", "", "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)));
    CVOKString removed(c.text), added(c.text);
    removed.RemoveTrailingBackslash();
    added.AddTrailingBackslash();
    EXPECT_EQ(OpsU8(removed), c.removed);
    EXPECT_EQ(OpsU8(added), c.added);
  }
}

TEST(StringEdit, InsertPrependSpacesRepeat) {
  CVOKString text(u"abc");
  text.InsertAt(1, CVOKString(u"X"));
  EXPECT_EQ(OpsU8(text), "aXbc");
  // A position past the end appends. The next call, at 5, is exactly the end of "aXbc!" and
  // appends too.
  text.InsertAt(99, CVOKString(u"!"));
  EXPECT_EQ(OpsU8(text), "aXbc!");
  text.InsertAt(5, CVOKString(u"?"));
  EXPECT_EQ(OpsU8(text), "aXbc!?");
  // Inserting the string into itself doubles it, from 6 to 12 characters; the inserted text must
  // be the one from before the call. Prepending it to itself below needs the same care.
  text.InsertAt(0, text);
  EXPECT_EQ(OpsU8(text), "aXbc!?aXbc!?");

  CVOKString p(u"b");
  p.Prepend(CVOKString(u"a"));
  EXPECT_EQ(OpsU8(p), "ab");
  p.Prepend(p);
  EXPECT_EQ(OpsU8(p), "abab");

  CVOKString spaces(u"x");
  // Replaces the content with blanks; the "x" is not kept. A count of 0 empties the string.
  spaces.SetSpaces(3);
  EXPECT_EQ(OpsU8(spaces), "   ");
  spaces.SetSpaces(0);
  EXPECT_EQ(OpsU8(spaces), "");

  const CVOKString ab(u"ab");
  EXPECT_EQ(OpsU8(ab.Repeat(3)), "ababab");
  EXPECT_EQ(OpsU8(ab.Repeat(0)), "");
  // A negative count is treated like 0 and gives an empty text.
  EXPECT_EQ(OpsU8(ab.Repeat(-2)), "");
  EXPECT_EQ(OpsU8(ab), "ab");
  EXPECT_EQ(OpsU8(ab + CVOKString(u"cd")), "abcd");
}

// The result is exactly the width: short texts are filled, long ones are cut. An empty padding
// text cannot fill, so "abc" stays short at width 5, but "abcdef" is still cut to "ef" at width 2.
TEST(StringEdit, PadToWidth) {
  struct Case {
    const char16_t* text;
    const char16_t* pad;
    int width;
    // The side that is filled is also the side that is cut: TRUE keeps the end of "12345", "345",
    // and FALSE keeps "123". A longer padding text is lined up with the string's own edge, so
    // three places of "ab" are "bab" before "7" and "aba" after it.
    BOOL atStart;
    const char* expected;
  } const cases[] = {
      {u"12", u"0", 5, TRUE, "00012"},   {u"12345", u"0", 3, TRUE, "345"}, {u"12", u"0", 5, FALSE, "12000"},
      {u"12345", u"0", 3, FALSE, "123"}, {u"7", u"ab", 4, TRUE, "bab7"},   {u"7", u"ab", 4, FALSE, "7aba"},
      {u"abc", u"0", 3, TRUE, "abc"},    {u"abc", u"", 5, TRUE, "abc"},    {u"abcdef", u"", 2, TRUE, "ef"},
      {u"abc", u"0", 0, TRUE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)) + " width " + std::to_string(c.width));
    CVOKString text(c.text);
    text.PadToWidth(CVOKString(c.pad), c.width, c.atStart);
    EXPECT_EQ(OpsU8(text), c.expected);
  }
}

// --- Wildcard matching -------------------------------------------------------

TEST(StringMatch, MatchPattern) {
  // The string is the pattern and the argument the text. The part before the first wildcard must
  // stand at the beginning, the part after the last at the end, and those between must occur in
  // order. Begin and end may share characters: "ab*bc" matches "abc", with "b" used twice. With no
  // wildcard, nothing is tested after the prefix.
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    const char16_t* wildcard;
    BOOL ignoreCase;
    BOOL expected;
  } const cases[] = {
      {u"*.txt", u"A.TXT", u"*", TRUE, TRUE},
      {u"*.txt", u"A.TXT", u"*", FALSE, FALSE},
      {u"*.txt", u"a.txt.bak", u"*", TRUE, FALSE},
      {u"abc", u"abcdef", u"*", FALSE, TRUE},  // no wildcard: a prefix test
      {u"abc", u"xabc", u"*", FALSE, FALSE},
      {u"*", u"anything", u"*", FALSE, TRUE},
      {u"*", u"", u"*", FALSE, TRUE},
      {u"", u"abc", u"*", FALSE, FALSE},  // the empty pattern matches nothing
      {u"a*c", u"abbc", u"*", FALSE, TRUE},
      {u"a*c", u"abbd", u"*", FALSE, FALSE},
      {u"a*b*c", u"a-b-c", u"*", FALSE, TRUE},
      {u"a*x*c", u"a-b-c", u"*", FALSE, FALSE},
      {u"*b*", u"abc", u"*", FALSE, TRUE},
      {u"*b*", u"ac", u"*", FALSE, FALSE},
      {u"a**c", u"ac", u"*", FALSE, TRUE},
      {u"ab*bc", u"abc", u"*", FALSE, TRUE},  // the last part is tested at the end whatever came before
      {u"a%c", u"abc", u"%", FALSE, TRUE},
      {u"aXc", u"abc", u"x", FALSE, TRUE},    // the wildcard is found ignoring case
      {u"abc", u"abcdef", u"", FALSE, TRUE},  // an empty wildcard: the pattern has no wildcard
      {u"abc", u"xyz", u"", FALSE, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.pattern)) + " ~ " + OpsU8(CVOKString(c.text)));
    const CVOKString pattern(c.pattern);
    EXPECT_EQ(pattern.MatchPattern(CVOKString(c.text), CVOKString(c.wildcard), c.ignoreCase), c.expected);
    // The pattern is taken apart during the match, so this checks that the string itself stays
    // whole.
    EXPECT_EQ(OpsU8(pattern), OpsU8(CVOKString(c.pattern)));
  }
}

// --- Cutting and joining -----------------------------------------------------

TEST(StringSplit, SplitText) {
  // A plain split looks for each separator in turn. In a quoted split, an item that opens with a
  // quote ends at a quote followed by the separator or the end of the text; this is why the inner
  // quote stays in a"b.
  struct Case {
    const char16_t* text;
    BOOL ignoreCase;
    const char16_t* separator;
    // Quoted splitting ignores case whatever the case flag says. An empty separator fails in both
    // modes, but leaves one empty item in the plain mode and none in the quoted one.
    BOOL quoted;
    BOOL result;
    Utf8Strings items;
    // A plain split keeps the text except for carriage returns, which are dropped: "l1\r\nl2\r\n"
    // becomes "l1\nl2\n". A quoted split uses the text up, and just the last item is left in it.
    const char* textAfter;  // the working copy after the call
  } const cases[] = {
      {u"a,b,,c", FALSE, u",", FALSE, TRUE, {"a", "b", "", "c"}, "a,b,,c"},
      {u"x", FALSE, u",", FALSE, TRUE, {"x"}, "x"},
      {u",", FALSE, u",", FALSE, TRUE, {"", ""}, ","},
      {u"aXbxc", FALSE, u"x", FALSE, TRUE, {"aXb", "c"}, "aXbxc"},
      {u"aXbxc", TRUE, u"x", FALSE, TRUE, {"a", "b", "c"}, "aXbxc"},
      {u"a--b---c", FALSE, u"--", FALSE, TRUE, {"a", "b", "-c"}, "a--b---c"},
      {u"l1\r\nl2\r\n", FALSE, u"\n", FALSE, TRUE, {"l1", "l2", ""}, "l1\nl2\n"},
      {u"abc", FALSE, u"", FALSE, FALSE, {""}, "abc"},
      // Quoted.
      {u"\"a,b\",c", FALSE, u",", TRUE, TRUE, {"a,b", "c"}, "c"},
      {u"a,\"b,c\"", FALSE, u",", TRUE, TRUE, {"a", "b,c"}, "b,c"},
      {u"\"a\",\"b\"", FALSE, u",", TRUE, TRUE, {"a", "b"}, "b"},
      {u"a,b,", FALSE, u",", TRUE, TRUE, {"a", "b", ""}, ""},
      {u"\"a,b", FALSE, u",", TRUE, TRUE, {"a,b"}, "a,b"},           // no closing quote: the rest
      {u"\"a\"b\",c", FALSE, u",", TRUE, TRUE, {"a\"b", "c"}, "c"},  // quotes are not escaped
      {u"aXbxc", FALSE, u"x", TRUE, TRUE, {"a", "b", "c"}, "c"},     // always ignoring case
      {u"abc", FALSE, u"", TRUE, FALSE, {}, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)) + " at '" + OpsU8(CVOKString(c.separator)) + (c.quoted ? "' quoted" : "'"));
    CVOKString text(c.text);
    CArray<CString> items;
    // The old item shows that a split of a text that is not empty replaces the list and does not
    // add to it.
    items.Add(CString(u"stale"));
    EXPECT_EQ(SplitText(text, c.ignoreCase, CVOKString(c.separator), c.quoted, items), c.result);
    EXPECT_EQ(Items(items), c.items);
    EXPECT_EQ(OpsU8(text), c.textAfter);
  }
}

TEST(StringSplit, EmptyTextLeavesTheItemsAlone) {
  for (const BOOL quoted : {FALSE, TRUE}) {
    CVOKString text;
    CArray<CString> items;
    items.Add(CString(u"kept"));
    // Success with an empty text does not mean the list was filled: a caller that expects an empty
    // list must clear it first.
    EXPECT_TRUE(SplitText(text, FALSE, CVOKString(u","), quoted, items));
    EXPECT_EQ(Items(items), Utf8Strings{"kept"});
  }
}

// A separator cuts only outside of brackets. In "a,(b,(c,d),e),f" the commas at 1 and 13 cut and
// those between are kept, which gives three items. On failure the list is left empty, without the
// items found so far. Unlike the plain split, an empty text gives one empty item.
TEST(StringSplit, SplitTextBracketed) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    const char16_t* open;
    const char16_t* close;
    BOOL result;
    Utf8Strings items;
  } const cases[] = {
      {u"A=1;B=<%x;y%>;C=3", u";", u"<%", u"%>", TRUE, {"A=1", "B=<%x;y%>", "C=3"}},
      {u"A=<%x%>;B=1;C=2", u";", u"<%", u"%>", TRUE, {"A=<%x%>", "B=1", "C=2"}},
      {u"A=<%x;B=1", u";", u"<%", u"%>", FALSE, {}},
      {u"a,(b,c),d", u",", u"(", u")", TRUE, {"a", "(b,c)", "d"}},
      {u"a,(b,(c,d),e),f", u",", u"(", u")", TRUE, {"a", "(b,(c,d),e)", "f"}},
      {u"(a,b)(c,d),e", u",", u"(", u")", TRUE, {"(a,b)(c,d)", "e"}},
      {u"abc", u",", u"(", u")", TRUE, {"abc"}},
      {u"", u",", u"(", u")", TRUE, {""}},
      {u"a,", u",", u"(", u")", TRUE, {"a", ""}},
      {u"aXbxc", u"x", u"(", u")", TRUE, {"aXb", "c"}},  // the separator is found exactly
      {u"a,b", u"", u"(", u")", FALSE, {}},
      {u"a,b", u",", u"", u")", FALSE, {}},
      {u"a,b", u",", u"(", u"", FALSE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpsU8(CVOKString(c.text)));
    const CVOKString text(c.text);
    CArray<CString> items;
    items.Add(CString(u"stale"));
    EXPECT_EQ(SplitTextBracketed(text, CVOKString(c.separator), CVOKString(c.open), CVOKString(c.close), items),
              c.result);
    EXPECT_EQ(Items(items), c.items);
    // The text is only read here, whereas SplitText works on the string it is given.
    EXPECT_EQ(OpsU8(text), OpsU8(CVOKString(c.text)));
  }
}

TEST(StringSplit, JoinTexts) {
  CArray<CString> items;
  CVOKString out(u"old");
  // The comparison of addresses shows that the answer is the output string itself, so calls can be
  // nested. With no items the old text is cleared.
  EXPECT_EQ(&JoinTexts(items, out, CVOKString(u";"), CVOKString(u"\"")), &out);
  EXPECT_EQ(OpsU8(out), "");
  items.Add(CString(u"a"));
  items.Add(CString(u"b"));
  EXPECT_EQ(OpsU8(JoinTexts(items, out, CVOKString(u";"), CVOKString(u"\""))), "\"a\";\"b\"");
  EXPECT_EQ(OpsU8(JoinTexts(items, out, CVOKString(u", "), CVOKString())), "a, b");
  items.Add(CString(u"c\"d"));
  EXPECT_EQ(OpsU8(JoinTexts(items, out, CVOKString(), CVOKString())), "abc\"d");  // nothing is escaped

  // The output may be the separator itself.
  CVOKString separator(u"+");
  // The separator must be read in full before the output is written, since both are the same
  // string.
  EXPECT_EQ(OpsU8(JoinTexts(items, separator, separator, CVOKString())), "a+b+c\"d");
}

// The joined text is "a,b","","c" with the quotes included. They keep the comma in the first item
// from cutting it, and the empty item survives as a pair of quotes.
TEST(StringSplit, QuotedSplitReadsWhatJoinWrites) {
  CArray<CString> items;
  items.Add(CString(u"a,b"));
  items.Add(CString(u""));
  items.Add(CString(u"c"));
  CVOKString joined;
  JoinTexts(items, joined, CVOKString(u","), CVOKString(u"\""));
  CArray<CString> back;
  EXPECT_TRUE(SplitText(joined, FALSE, CVOKString(u","), TRUE, back));
  EXPECT_EQ(Items(back), (Utf8Strings{"a,b", "", "c"}));
}

}  // namespace
