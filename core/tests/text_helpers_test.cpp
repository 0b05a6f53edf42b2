// Small text, byte-block and map helpers: cutting a range out of a text,
// finding a run of repeated tokens, network paths, inserting and removing
// single bytes, text as UTF-16 bytes and the largest value of a map.
#include <gtest/gtest.h>

#include "core/binary/binary.h"
#include "core/containers/map.h"
#include "core/strings/string.h"

namespace {

TEST(TextHelpers, RemoveRangeCutsOnlyAValidRange) {
  // The end is exclusive: 2..5 cuts "234". The text has 11 characters, and 2..11 is refused
  // although 9..10 is accepted, so the end must itself be an index inside the text. Empty,
  // reversed and negative ranges leave the text as it was.
  struct Case {
    int start;
    int end;
    BOOL removed;
    const char16_t* after;
    const char16_t* cut;
  } cases[] = {
      {2, 5, TRUE, u"01567890", u"234"},  {0, 1, TRUE, u"1234567890", u"0"},   {5, 2, FALSE, u"01234567890", u""},
      {3, 3, FALSE, u"01234567890", u""}, {-1, 2, FALSE, u"01234567890", u""}, {2, 11, FALSE, u"01234567890", u""},
      {9, 10, TRUE, u"0123456780", u"9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    CVOKString text(u"01234567890");
    CVOKString cut;
    EXPECT_EQ(text.RemoveRange(c.start, c.end, &cut), c.removed);
    EXPECT_EQ(text.GetCString(), CString(c.after));
    EXPECT_EQ(cut.GetCString(), CString(c.cut));
  }
  CVOKString text(u"abcdef");
  // The out parameter for the cut text is optional; the range is removed all the same.
  EXPECT_TRUE(text.RemoveRange(1, 3, nullptr));
  EXPECT_EQ(text.GetCString(), CString(u"adef"));
}

TEST(TextHelpers, FindRunCoversDirectRepeatsInAnyCase) {
  // The end lies just past the last repeat: three four-character tokens from index 1 end at 13,
  // and the "y" keeps the fourth out of the run.
  struct Case {
    const char16_t* text;
    const char16_t* token;
    int start;
    int first;
    int end;
  } cases[] = {
      {u"a--b", u"-", 0, 1, 3},  {u"x<br><BR><br>y<br>", u"<br>", 0, 1, 13},
      {u"abc", u"d", 0, -1, -1}, {u"abc", u"", 0, -1, -1},
      {u"-a-", u"-", 1, 2, 3},   {u"ababab", u"AB", 0, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    // Preset to a value no case expects, so the -1 results show that FindRun writes both outputs
    // even when it finds nothing.
    int first = 7;
    int end = 7;
    CVOKString(c.text).FindRun(CVOKString(c.token), first, end, c.start);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(end, c.end);
  }
}

TEST(TextHelpers, NetworkPathsBeginWithTwoBackslashes) {
  EXPECT_TRUE(CVOKString(u"\\\\server\\share").IsNetworkPath());
  EXPECT_FALSE(CVOKString(u"\\server").IsNetworkPath());
  EXPECT_FALSE(CVOKString(u"C:\\x").IsNetworkPath());
  EXPECT_FALSE(CVOKString().IsNetworkPath());
}

TEST(ByteHelpers, SingleBytesInAndOutAndTextBytes) {
  CVOKBinary bytes;
  const BYTE start[] = {1, 2, 3};
  bytes.SetData(start, 3);
  // Indexes outside 0..size-1 are ignored.
  bytes.RemoveByte(-1);
  bytes.RemoveByte(3);
  EXPECT_EQ(bytes.GetSize(), 3);
  bytes.RemoveByte(1);
  ASSERT_EQ(bytes.GetSize(), 2);
  EXPECT_EQ(bytes.GetAt(1), 3);
  // Out-of-range positions are clamped: {1, 3} becomes {9, 1, 3}, then {9, 8, 1, 3}, and position
  // 100 appends the 7.
  bytes.InsertByte(-5, 9);
  bytes.InsertByte(1, 8);
  bytes.InsertByte(100, 7);
  const BYTE expected[] = {9, 8, 1, 3, 7};
  ASSERT_EQ(bytes.GetSize(), 5);
  for (INT_PTR i = 0; i < 5; ++i) EXPECT_EQ(bytes.GetAt(i), expected[i]) << i;

  // Each code unit is stored low byte first, and a two-byte terminator follows, so even an empty
  // text gives two bytes.
  bytes.SetFromText(CVOKString(u"A\u20AC"));
  const BYTE text[] = {0x41, 0x00, 0xAC, 0x20, 0x00, 0x00};
  ASSERT_EQ(bytes.GetSize(), 6);
  for (INT_PTR i = 0; i < 6; ++i) EXPECT_EQ(bytes.GetAt(i), text[i]) << i;
  bytes.SetFromText(CVOKString());
  EXPECT_EQ(bytes.GetSize(), 2);
}

TEST(MapHelpers, TheLargestValueOfNonZeroKeys) {
  CVOKMapDWORDToINT map;
  EXPECT_EQ(map.GetMaxValue(), 0);
  // The value under key 0 is skipped, and the result does not fall below 0, so 50 and -3 together
  // still give 0.
  map.SetAt(0, 50);
  map.SetAt(1, -3);
  EXPECT_EQ(map.GetMaxValue(), 0);
  map.SetAt(2, 7);
  map.SetAt(3, 4);
  EXPECT_EQ(map.GetMaxValue(), 7);
}

}  // namespace
