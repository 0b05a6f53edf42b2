// Code-page conversions checked against iconv, the system's own converter:
// agreement, every Latin-1 byte round-tripping, terminated texts counting the
// terminator, refused calls, characters a page cannot hold becoming the
// default, and invalid UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/nls/codepage.h"
#include "platform/win32/errors.h"

namespace {

// iconv's conversion of UTF-16LE text into the named charset; empty with
// ok=false when iconv refuses it.
std::string Iconv(const char* to, const char* from, const std::string& in, bool& ok) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure with the value -1 cast to the handle type, not with null.
  ok = cd != reinterpret_cast<iconv_t>(-1);
  if (!ok) return std::string();
  // Four output bytes for each input byte leave ample room, since one UTF-16 unit of 2 bytes needs
  // at most 3 bytes in UTF-8.
  std::string out(in.size() * 4 + 16, '\0');
  // iconv takes a non-const source pointer because it moves the pointer forward; the text itself
  // is not changed.
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // iconv lowers `dstLeft` by what it writes, so the difference is the length of the converted
  // text.
  out.resize(out.size() - dstLeft);
  return out;
}

// Exposes the units in memory order, which matches the "UTF-16LE" given to iconv only on a
// little-endian machine.
std::string AsBytes(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// Asks for the length with a null buffer first, then converts into a string of exactly that size.
// The explicit text length keeps a terminator out of the result, and a refused call gives an empty
// string.
std::string ToPage(UINT page, const std::u16string& text) {
  const int n = WideCharToMultiByte(page, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(page, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The reverse of ToPage, with the same two calls; the count is in UTF-16 units, so a character
// outside the basic plane counts as two.
std::u16string FromPage(UINT page, const std::string& bytes) {
  const int n = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

struct PageCase {
  UINT page;
  const char* iconvName;
  std::u16string text;  // every character exists in the page
};

// iconv's bytes serve as the expected value in both directions, so an error made alike in both of
// the tested conversions cannot cancel itself out.
TEST(CodePage, ConversionsAgreeWithIconv) {
  const std::vector<PageCase> cases = {
      {28591, "ISO-8859-1", u"Caf\u00E9 \u00FF\u00A0\u00C0 plain"},
      {1252, "CP1252", u"\u20AC quotes \u201Cx\u201D \u2013 \u00E9\u0152"},
      {1250, "CP1250", u"\u0141\u00F3d\u017A \u010Ce\u0161tina"},
      {1251, "CP1251", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {1253, "CP1253", u"\u0391\u03B2\u03B3"},
      {28592, "ISO-8859-2", u"\u0104\u0141\u017B"},
      {28605, "ISO-8859-15", u"\u20AC\u0160\u017D"},
      {437, "CP437", u"\u00C7\u00FC\u2591\u2588"},
      {932, "CP932", u"\u65E5\u672C\u8A9E abc \uFF71"},
      {936, "CP936", u"\u4E2D\u6587"},
      {65001, "UTF-8", u"a\u00E9\u20AC\U0001F600z"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    bool ok = false;
    const std::string expected = Iconv(c.iconvName, "UTF-16LE", AsBytes(c.text), ok);
    // Stops the test if iconv does not know the charset, as the comparisons would then have
    // nothing to compare with.
    ASSERT_TRUE(ok);
    EXPECT_EQ(ToPage(c.page, c.text), expected);
    EXPECT_EQ(FromPage(c.page, expected), c.text);
  }
}

TEST(CodePage, EveryLatin1ByteRoundTrips) {
  std::string all;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string wide = FromPage(28591, all);
  ASSERT_EQ(wide.size(), all.size());
  // Byte values start at 1, so index i holds the byte i + 1, and Latin-1 maps each byte to the
  // code point of the same number.
  for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(wide[i], static_cast<char16_t>(i + 1));
  EXPECT_EQ(ToPage(28591, wide), all);
}

// A length of -1 means the source is terminated, and the terminator is converted and counted:
// "abc" gives 4, and the two UTF-8 bytes of U+00E9 give 3.
TEST(CodePage, TerminatedTextsCountTheTerminator) {
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  // The buffer is filled with ones so that the comparison below finds the end of the text only if
  // the call wrote the terminator itself.
  WCHAR buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, buffer, 8), 4);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(WideCharToMultiByte(65001, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
}

TEST(CodePage, RefusedCalls) {
  WCHAR wide[4];
  char bytes[4];
  struct Refusal {
    int result;
    DWORD error;
  };
  // Clears the last error before each call and reads it straight after, so no entry can pass on an
  // error left by the one before it.
  auto call = [](auto f) {
    SetLastError(0);
    const int r = f();
    return Refusal{r, GetLastError()};
  };
  // In order: page 0 in both directions, an unknown page, a null source, a length of 0, a negative
  // length other than -1, and a default character given for UTF-8.
  const Refusal cases[] = {
      call([&] { return MultiByteToWideChar(0, 0, "a", -1, wide, 4); }),
      call([&] { return WideCharToMultiByte(0, 0, u"a", -1, bytes, 4, nullptr, nullptr); }),
      call([&] { return MultiByteToWideChar(12345, 0, "a", -1, wide, 4); }),
      call([&] { return MultiByteToWideChar(1252, 0, nullptr, -1, wide, 4); }),
      call([&] { return MultiByteToWideChar(1252, 0, "a", 0, wide, 4); }),
      call([&] { return MultiByteToWideChar(1252, 0, "a", -2, wide, 4); }),
      call([&] { return WideCharToMultiByte(65001, 0, u"a", -1, bytes, 4, "?", nullptr); }),
  };
  for (const Refusal& r : cases) {
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.error, ERROR_INVALID_PARAMETER);
  }
  SetLastError(0);
  // Seven units are needed with the terminator and only four fit, so the call fails with an error
  // of its own rather than cutting the text.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcdef", -1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(65001, 0x4, "a", -1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_FALSE(IsValidCodePage(0));
  EXPECT_TRUE(IsValidCodePage(28591));
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(CodePage, CharactersThePageCannotHoldBecomeTheDefault) {
  BOOL used = FALSE;
  char bytes[8] = {};
  // The flag starts as FALSE, so the check after the call shows that the replacement set it.
  EXPECT_EQ(WideCharToMultiByte(28591, 0, u"a\u4E2Db", 3, bytes, 8, nullptr, &used), 3);
  EXPECT_EQ(std::string(bytes, 3), "a?b");
  EXPECT_TRUE(used);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"x\u0101", 2, bytes, 8, "#", &used), 2);
  EXPECT_EQ(std::string(bytes, 2), "x#");  // no best fit: a-macron does not become "a"
  // An earlier call has set `used`, so FALSE afterwards shows that a conversion without
  // replacements clears it.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"xy", 2, bytes, 8, nullptr, &used), 2);
  EXPECT_FALSE(used);
  SetLastError(0);
  // With this flag a character missing from the page fails the whole call instead of being
  // replaced.
  EXPECT_EQ(WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"\u4E2D", 1, bytes, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, InvalidUtf8) {
  // C3 opens a two-byte sequence but "(" cannot continue it, and FF occurs nowhere in UTF-8. Each
  // bad byte becomes one U+FFFD, and the "(" after C3 is kept.
  const std::string bad = "a\xC3(b\xFF";
  EXPECT_EQ(FromPage(65001, bad), u"a\uFFFD(b\uFFFD");
  WCHAR wide[16];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, bad.data(), static_cast<int>(bad.size()), wide, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // An unpaired surrogate becomes U+FFFD in UTF-8, or fails on request.
  EXPECT_EQ(ToPage(65001, u"a\xD800z"), "a\xEF\xBF\xBDz");
  char bytes[8];
  // Eight bytes would hold the text with its replacement, so the 0 comes from the unpaired
  // surrogate and not from the buffer size.
  EXPECT_EQ(WideCharToMultiByte(65001, WC_ERR_INVALID_CHARS, u"a\xD800z", 3, bytes, 8, nullptr, nullptr), 0);
}

}  // namespace
