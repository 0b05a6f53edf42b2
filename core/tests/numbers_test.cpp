// Number texts: the reader valuing every character, the writer in every base,
// decimal texts of numeric values, float parts and hexadecimal texts of bytes.
#include <gtest/gtest.h>

#include <climits>

#include "core/numbers.h"
#include "core/values.h"

namespace {

// A character that is no digit still shifts the number. "12x" goes 1, 12, then 12*10+0 = 120, and
// the comma in "1,000" adds a place the same way. Letters count from ten even in base 10: "AB" is
// 10*10+11 = 111.
TEST(NumberTextTest, StringToNumberValuesEveryCharacter) {
  struct Case {
    LPCWSTR text;
    UINT base;
    DWORD expected;
  };
  const Case cases[] = {
      {u"42", 10, 42},        {u"12x", 10, 120}, {u"1,000", 10, 10000}, {u"AB", 10, 111},
      {u"ff", 16, 255},       {u"-5", 10, 5},    {u"", 10, 0},          {u"4294967295", 10, 4294967295u},
      {u"4294967296", 10, 0},  // wraps
      {u"0010", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringToNumber(c.text, c.base), c.expected) << CString(c.text).ToUtf8();
  }
  // A null text is answered like an empty one.
  EXPECT_EQ(StringToNumber(nullptr, 10), 0u);
}

// A width other than zero fixes the digit count, padding or cutting on the left: 255 at width 4 in
// base 16 is "00FF", 12345 at width 3 keeps "345". Width 0 gives as many digits as the value
// needs.
TEST(NumberTextTest, NumberToTextInEveryBase) {
  struct Case {
    DWORD value;
    int width;
    UINT base;
    BOOL ok;
    LPCWSTR text;
  };
  // Binary marks the limit: 16383 takes 14 digits and succeeds, 16384 would take 15 and is
  // refused.
  const Case cases[] = {
      {0, 0, 10, TRUE, u"0"},
      {255, 4, 16, TRUE, u"00FF"},
      {12345, 3, 10, TRUE, u"345"},
      {16383, 0, 2, TRUE, u"11111111111111"},
      {16384, 0, 2, FALSE, u""},
      {4294967295u, 0, 10, TRUE, u"4294967295"},
      {4294967295u, 0, 16, TRUE, u"FFFFFFFF"},
      {7, 0, 8, TRUE, u"7"},
      {8, 2, 8, TRUE, u"10"},
  };
  for (const Case& c : cases) {
    // The old content shows that a refused conversion empties the text instead of leaving it.
    CVOKString out(u"old");
    EXPECT_EQ(NumberToText(c.value, c.width, c.base, out), c.ok) << c.value;
    EXPECT_EQ(out.GetCString(), c.text) << c.value;
  }
  EXPECT_EQ(FormatHex(1033, 4).GetCString(), u"0409");
  EXPECT_EQ(FormatUnsignedDecimal(4294967295u, 0).GetCString(), u"4294967295");
  EXPECT_EQ(FormatUnsignedDecimal(5, 3).GetCString(), u"005");
}

TEST(NumberTextTest, DecimalTextOfNumericValues) {
  mINT minusFive(-5);
  mINT minimum(INT_MIN);
  mDWORD five(5);
  mLONG seven(7);
  mBYTE byte(9);
  mUINT unsignedInt(5);
  CVOKString text(u"5");
  EXPECT_EQ(FormatNumberDecimal(&minusFive, 0).GetCString(), u"-5");
  EXPECT_EQ(FormatNumberDecimal(&minusFive, 3).GetCString(), u"-005");  // the width counts digits only
  // The magnitude 2147483648 does not fit an int, so negating the value as an int would overflow.
  EXPECT_EQ(FormatNumberDecimal(&minimum, 0).GetCString(), u"-2147483648");
  EXPECT_EQ(FormatNumberDecimal(&five, 2).GetCString(), u"05");
  EXPECT_EQ(FormatNumberDecimal(&seven, 0).GetCString(), u"7");
  // Unsigned kinds are read through an mDWORD, which takes only the mDWORD
  // kinds and non-negative mLONGs.
  EXPECT_EQ(FormatNumberDecimal(&byte, 0).GetCString(), u"");
  EXPECT_EQ(FormatNumberDecimal(&unsignedInt, 0).GetCString(), u"");
  EXPECT_EQ(FormatNumberDecimal(&text, 0).GetCString(), u"");
  EXPECT_EQ(FormatNumberDecimal(nullptr, 0).GetCString(), u"");
  // A value that is no number gives FALSE and also clears the old text.
  CVOKString out(u"old");
  EXPECT_FALSE(FormatNumberText(&text, out, 0));
  EXPECT_TRUE(out.IsEmpty());
}

TEST(NumberTextTest, StringToFloatReadsUnsignedParts) {
  EXPECT_FLOAT_EQ(StringToFloat(u"12.25"), 12.25f);
  EXPECT_FLOAT_EQ(StringToFloat(u"7"), 7.0f);
  EXPECT_FLOAT_EQ(StringToFloat(u"-1.5"), 1.5f);  // no sign
  // The zero after the point must count as a place, or this would read as 0.5.
  EXPECT_FLOAT_EQ(StringToFloat(u"0.05"), 0.05f);
  EXPECT_FLOAT_EQ(StringToFloat(u""), 0.0f);
  // More than nine fraction digits keep their value.
  EXPECT_NEAR(StringToFloat(u"0.1234567891"), 0.1234567891f, 1e-7);
}

// Each byte takes two digits, written in upper case and read in either case.
TEST(NumberTextTest, HexTextOfBytes) {
  const BYTE bytes[] = {0x00, 0xAB};
  EXPECT_EQ(BytesToHexText(bytes, 2).GetCString(), u"00AB");
  EXPECT_TRUE(BytesToHexText(bytes, 0).IsEmpty());
  EXPECT_TRUE(BytesToHexText(nullptr, 2).IsEmpty());

  BYTE out[2] = {};
  EXPECT_TRUE(HexTextToBytes(u"00ab", out, 2));
  EXPECT_EQ(out[1], 0xAB);
  // Three digits cannot fill two bytes, and in the next line "g" is no hexadecimal digit.
  EXPECT_FALSE(HexTextToBytes(u"00a", out, 2));
  EXPECT_FALSE(HexTextToBytes(u"00ag", out, 2));
  EXPECT_FALSE(HexTextToBytes(u"00ab", nullptr, 2));
}

}  // namespace
