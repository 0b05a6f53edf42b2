// The class library's wide string: construction and access, extraction clipped
// to the text, case folding of ASCII letters only, editing, and the UTF-8 round
// trip with its repair of unpaired surrogates.
#include <gtest/gtest.h>

#include "platform/afx/cstring.h"

namespace {

TEST(CStringTest, ConstructionAndAccess) {
  EXPECT_TRUE(CString(static_cast<LPCWSTR>(nullptr)).IsEmpty());
  EXPECT_EQ(CString(u'x', 3), u"xxx");
  EXPECT_TRUE(CString(u'x', 0).IsEmpty());
  EXPECT_EQ(CString(u"abcdef", 3), u"abc");
  CString s(u"abc");
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s[1], u'b');
  EXPECT_EQ(s.GetAt(3), 0);
  EXPECT_EQ(s.GetAt(-1), 0);
  s.SetAt(9, u'z');
  EXPECT_EQ(s, u"abc");
  s = s.GetString() + 1;  // assigning from its own buffer
  EXPECT_EQ(s, u"bc");
}

TEST(CStringTest, ExtractionClipsToTheText) {
  const CString s(u"abcdef");
  EXPECT_EQ(s.Left(2), u"ab");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Left(99), u"abcdef");
  EXPECT_EQ(s.Right(2), u"ef");
  EXPECT_EQ(s.Right(99), u"abcdef");
  EXPECT_EQ(s.Mid(2), u"cdef");
  EXPECT_EQ(s.Mid(-3, 2), u"ab");
  EXPECT_EQ(s.Mid(4, 10), u"ef");
  EXPECT_EQ(s.Mid(6, 1), u"");
  EXPECT_EQ(s.Find(u'c'), 2);
  EXPECT_EQ(s.Find(u"cd", 3), -1);
  EXPECT_EQ(s.Find(u"", 6), 6);
  EXPECT_EQ(s.Find(u"a", 7), -1);
  EXPECT_EQ(s.ReverseFind(u'z'), -1);
}

TEST(CStringTest, CaseFoldsAsciiOnly) {
  EXPECT_EQ(CString(u"ABC").CompareNoCase(u"abc"), 0);
  EXPECT_NE(CString(u"\u00C9").CompareNoCase(u"\u00E9"), 0);  // É and é differ
  EXPECT_LT(CString(u"ab").CompareNoCase(u"ABC"), 0);
  EXPECT_GT(CString(u"b").Compare(u"a"), 0);
  CString s(u"Grüße ABC");
  s.MakeLower();
  EXPECT_EQ(s, u"grüße abc");
  s.MakeUpper();
  EXPECT_EQ(s, u"GRüßE ABC");
}

TEST(CStringTest, Editing) {
  CString s(u"a.b.c");
  EXPECT_EQ(s.Replace(u".", u"::"), 2);
  EXPECT_EQ(s, u"a::b::c");
  EXPECT_EQ(s.Replace(u"", u"x"), 0);
  EXPECT_EQ(s.Remove(u':'), 4);
  EXPECT_EQ(s.Insert(1, u"-"), 4);
  EXPECT_EQ(s, u"a-bc");
  s.Insert(99, u'!');
  EXPECT_EQ(s, u"a-bc!");
  s.Delete(1, 2);
  EXPECT_EQ(s, u"ac!");
  CString t(u"  x \t");
  EXPECT_EQ(t.Trim(), u"x");
  LPWSTR buf = t.GetBuffer(10);
  buf[0] = u'y';
  buf[1] = 0;
  t.ReleaseBuffer();
  EXPECT_EQ(t, u"y");
}

TEST(CStringTest, Utf8RoundTripAndRepair) {
  const CString s(u"A\u00E9\u20AC\U0001F600");
  EXPECT_EQ(s.ToUtf8(), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(CString::FromUtf8(s.ToUtf8()), s);
  // Invalid input bytes and unpaired surrogates become U+FFFD.
  EXPECT_EQ(CString::FromUtf8("a\xFF"
                              "b"),
            u"a\uFFFDb");
  EXPECT_EQ(CString::FromUtf8("\xE2\x82"), u"\uFFFD\uFFFD");
  EXPECT_EQ(CString::FromUtf8("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong
  const char16_t lone[] = {u'x', 0xD800, 0};
  EXPECT_EQ(CString(lone).ToUtf8(), "x\xEF\xBF\xBD");
}

}  // namespace
