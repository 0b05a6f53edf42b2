// 8-bit strings, the UTF-8 conversion routines and values, the either-form
// string, and the wide string's conversions from 8-bit texts.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "core/seams.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/strings/utf8.h"
#include "core/values.h"
#include "platform/nls/codepage.h"

namespace {

// Checks the 8-bit, UTF-8 and either-form string values and the raw converters against literal
// bytes, and the converters also against iconv as an independent judge. The tests share no
// fixture: each builds its own values, often preset to a text such as "old" so that a cleared
// target can be told from an untouched one. Small helpers turn values and converter output into
// standard strings and vectors for comparison. An application with a code page exists only inside
// one block of the display test, and the check just before that block relies on there being none.
std::string AsciiU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

// Answers with one fixed code page, so that a test can decide how 8-bit text is converted for
// display.
class CodePageApplication : public IVOKApplication {
 public:
  explicit CodePageApplication(UINT page) : m_page(page) {}
  UINT GetCodePage() const override { return m_page; }

 private:
  UINT m_page;
};

// iconv's strict conversion; false when it refuses the input.
bool Iconv(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four bytes per input byte is more than either direction used here needs: UTF-16 to UTF-8 grows
  // by half at most, UTF-8 to UTF-16 doubles at most.
  out.assign(in.size() * 4 + 8, '\0');
  // iconv takes a non-const source pointer although it only reads through it, hence the cast.
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  // iconv returns -1 for an incomplete sequence at the end as well as for an illegal one, so
  // cut-off input counts as refused too.
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // iconv has lowered dstLeft by what it wrote; cutting off the unused rest leaves just the
  // output, also after a failure.
  out.resize(out.size() - dstLeft);
  return ok;
}

// Copies the whole block, so for a UTF-8 value the terminating zero is part of the result and has
// to appear in expected vectors.
std::vector<BYTE> AsciiBytesOf(const CVOKBinary& b) {
  return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetSize());
}

// --- CVOKStringASCII -----------------------------------------------------------

TEST(AsciiStringTest, PersistedFormRoundTrips) {
  CVOKStringASCII ab("AB");
  CVOKString text;
  ASSERT_TRUE(ab.SaveToText(text));
  EXPECT_EQ(AsciiU8(text), "_ASCII4142");
  // The format name makes no difference here: the output is again the prefix and the hexadecimal
  // bytes.
  EXPECT_TRUE(ab.FormatText(text, CString(u"XML")));
  EXPECT_EQ(AsciiU8(text), "_ASCII4142");

  std::string all;
  // Starts at 1 because the value is built from a zero-terminated string, which a zero byte would
  // end; the other 255 byte values must all survive the round trip.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const CVOKStringASCII every(all.c_str());
  ASSERT_TRUE(every.SaveToText(text));
  CVOKStringASCII back;
  ASSERT_TRUE(back.LoadFromText(text));
  EXPECT_EQ(back.GetText(), all);

  struct Read {
    const char16_t* text;
    BOOL result;
    const char* value;
  };
  // An odd number of digits is read as if a 0 stood in front: 616 gives the bytes 06 and 16. The
  // refused rows lack the complete prefix at the very start; a leading space is not skipped.
  const Read reads[] = {
      {u"_ascii6162", TRUE, "ab"},  // any letter case
      {u"_ASCII", TRUE, ""},
      {u"_ASCII61006263", TRUE, "a"},  // the text ends at the first zero byte
      {u"_ASCII616", TRUE, "\x06\x16"},
      {u"4142", FALSE, ""},
      {u"_ASCI", FALSE, ""},
      {u" _ASCII41", FALSE, ""},
  };
  for (const Read& r : reads) {
    CVOKStringASCII value("old");
    const CVOKString given(r.text);
    // Taken before the call, so that a change made to the argument while it is parsed would show.
    const CString before = given.GetCString();
    EXPECT_EQ(value.LoadFromText(given), r.result) << AsciiU8(given);
    EXPECT_EQ(value.GetText(), r.value) << AsciiU8(given);  // cleared first, even when refused
    EXPECT_EQ(given.GetCString(), before);                  // the given text is not changed
  }
}

TEST(AsciiStringTest, Operations) {
  CVOKStringASCII s("abc");
  CVOKString out;
  EXPECT_FALSE(s.GetDisplayText(out, CString()));
  const CVOKString wide(u"xyz");
  // A refused source leaves this value as it was, unlike the wide string's SetFrom, which empties
  // its target.
  EXPECT_FALSE(s.SetFrom(&wide));
  EXPECT_EQ(s.GetText(), "abc");  // unchanged
  const CVOKStringASCII other("def");
  EXPECT_TRUE(s.SetFrom(&other));
  EXPECT_EQ(s.GetText(), "def");
  // The argument points into the buffer that has to grow, so the append must not read from it
  // after it was moved or overwritten.
  s.AppendText(s.GetString());  // appending its own text
  EXPECT_EQ(s.GetText(), "defdef");
  // The same aliasing through the object: 6 characters become 12.
  s.Append(s);
  EXPECT_EQ(s.GetLength(), 12);
  s.SetText(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(s.IsEqualToText(nullptr));
  // The comparison is by bytes, so a difference in letter case alone makes the values unequal.
  EXPECT_TRUE(other.IsNotEqualTo(CVOKStringASCII("DEF")));

  EXPECT_FALSE(CVOKStringASCII("plain 7-bit").HasHighCharacters());
  EXPECT_TRUE(CVOKStringASCII("caf\xE9").HasHighCharacters());
  EXPECT_FALSE(CVOKStringASCII().HasHighCharacters());

  const CVOKStringASCII hay("Hello World hello");
  struct FindCase {
    const char* needle;
    BOOL ignoreCase;
    int start;
    int found;
  };
  // The text has 17 characters. Start 17 is still in range, where the empty needle is found and
  // "o" is not; 18 and -1 are out of range. "world" from 7 misses the match at 6, and "HELLO" from
  // 1 skips the one at 0.
  const FindCase finds[] = {
      {"hello", FALSE, 0, 12}, {"hello", TRUE, 0, 0},  {"WORLD", TRUE, 0, 6}, {"world", TRUE, 7, -1},
      {"", FALSE, 17, 17},     {"o", FALSE, 17, -1},   {"o", FALSE, 18, -1},  {"o", FALSE, -1, -1},
      {nullptr, TRUE, 0, -1},  {"HELLO", TRUE, 1, 12},
  };
  // A null needle is printed as a word, because a null char pointer must not be streamed.
  for (const FindCase& f : finds) {
    EXPECT_EQ(hay.Find(f.needle, f.ignoreCase, f.start), f.found) << (f.needle ? f.needle : "null") << f.start;
  }
  // Searching without regard to case must not leave the text itself in another case.
  EXPECT_EQ(hay.GetText(), "Hello World hello");
}

TEST(AsciiStringTest, ConversionFromWide) {
  CVOKStringASCII s("old");
  // Code page 0 and a null text are both refused before the old content is touched.
  EXPECT_FALSE(s.SetFromUnicode(u"x", 0));
  EXPECT_FALSE(s.SetFromUnicode(nullptr, 28591));
  EXPECT_EQ(s.GetText(), "old");
  EXPECT_TRUE(s.SetFromUnicode(u"", 28591));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(s.SetFromUnicode(u"caf\u00E9", 28591));
  EXPECT_EQ(s.GetText(), "caf\xE9");
  // The euro sign shows that the page is really used: 1252 has it at 80, while ISO 8859-1 has no
  // place for it.
  EXPECT_TRUE(s.SetFromUnicode(u"\u20AC", 1252));
  EXPECT_EQ(s.GetText(), "\x80");
  // One wide unit becomes two bytes, so the result's length cannot be taken from the source's.
  EXPECT_TRUE(s.SetFromUnicode(u"\u00E9", 65001));
  EXPECT_EQ(s.GetText(), "\xC3\xA9");

  CVOKString wide(u"kept");
  EXPECT_FALSE(wide.SetFromMultiByte("x", 0));
  EXPECT_EQ(AsciiU8(wide), "kept");
  EXPECT_FALSE(wide.SetFromMultiByte(nullptr, 1252));
  EXPECT_TRUE(wide.SetFromMultiByte("caf\xE9 \x80", 1252));
  EXPECT_EQ(wide.GetCString(), CString(u"caf\u00E9 \u20AC"));
  EXPECT_TRUE(wide.SetFromMultiByte("", 28591));
  EXPECT_TRUE(wide.IsEmpty());

  // UTF-7 keeps a state: the terminator is never handed to the converter,
  // so a text with a high byte neither runs past its end nor gains units.
  EXPECT_TRUE(wide.SetFromMultiByte("a\xE9", 65000));
  // The high byte gives exactly one replacement character, and the text has two units, not three.
  EXPECT_EQ(wide.GetCString(), CString(u"a\uFFFD"));
  // The "-" that closes the encoded run is consumed with it, so only the "x" follows the accented
  // letter.
  EXPECT_TRUE(wide.SetFromMultiByte("+AOk-x", 65000));
  EXPECT_EQ(wide.GetCString(), CString(u"\u00E9x"));
  EXPECT_TRUE(s.SetFromUnicode(u"ab", 65000));
  EXPECT_EQ(s.GetText(), "ab");
  EXPECT_TRUE(s.SetFromUnicode(u"\u00E9", 65000));
  EXPECT_EQ(s.GetText(), "+AOk-");
  char out[16];
  // With length -1 the terminator is converted and counted, hence 3 for two letters.
  EXPECT_EQ(WideCharToMultiByte(65000, 0, u"ab", -1, out, sizeof out, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(out), "ab");
  WCHAR back[8];
  EXPECT_EQ(MultiByteToWideChar(65000, 0, "ab", -1, back, 8), 3);
  EXPECT_EQ(std::u16string(back), u"ab");
}

// --- UTF-8 --------------------------------------------------------------------

std::string ToUtf8(const std::u16string& text, ConversionResult& result) {
  // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for its two
  // units.
  std::string out(text.size() * 3 + 1, '\0');
  const char16_t* from = text.data();
  BYTE* to = reinterpret_cast<BYTE*>(out.data());
  result = ConvertUTF16toUTF8(from, text.data() + text.size(), to, to + out.size(), TRUE);
  // The converter has moved `to` past the last byte written, so after a failure the result is the
  // part converted up to there.
  out.resize(static_cast<size_t>(reinterpret_cast<char*>(to) - out.data()));
  return out;
}

std::u16string FromUtf8(const std::string& bytes, ConversionResult& result) {
  // One unit per byte is enough: a one-byte character gives one unit, and the longest sequence
  // gives two units for four bytes.
  std::u16string out(bytes.size() + 1, u'\0');
  const BYTE* from = reinterpret_cast<const BYTE*>(bytes.data());
  char16_t* to = out.data();
  result = ConvertUTF8toUTF16(from, from + bytes.size(), to, to + out.size(), TRUE);
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

TEST(Utf8Test, AgreesWithIconvOnValidText) {
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // The values 4 and 5 both reach the default case, so about a third of the characters are
  // surrogate pairs.
  std::uniform_int_distribution<int> pick(0, 5);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    for (int i = 0; i < 20; ++i) {
      switch (pick(random)) {
        // The cases follow the encoded lengths: 20 to 7E take one byte, 80 to 7FF two, 800 to D7FF
        // and E000 to FFFD three, and the default case four. The gap between the two three-byte
        // ranges keeps out lone surrogates, which iconv would refuse.
        case 0: text += static_cast<char16_t>(0x20 + random() % 0x5F); break;
        case 1: text += static_cast<char16_t>(0x80 + random() % 0x780); break;
        case 2: text += static_cast<char16_t>(0x800 + random() % 0xD000); break;
        case 3: text += static_cast<char16_t>(0xE000 + random() % 0x1FFE); break;
        default: {
          const char32_t cp = 0x10000 + random() % 0x100000;
          text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
          text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
      }
    }
    std::string expected;
    // The units are handed over as raw memory, which matches UTF-16LE on a little-endian machine.
    // Naming the byte order also keeps a byte-order mark out of the comparison.
    ASSERT_TRUE(
        Iconv("UTF-8", "UTF-16LE", std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2), expected));
    ConversionResult result;
    const std::string utf8 = ToUtf8(text, result);
    EXPECT_EQ(result, conversionOK);
    EXPECT_EQ(utf8, expected);
    // Decoding the bytes just checked against iconv must give back the very same units.
    EXPECT_EQ(FromUtf8(utf8, result), text);
    EXPECT_EQ(result, conversionOK);
  }
}

TEST(Utf8Test, IllFormedInput) {
  struct Bad {
    std::string bytes;
    ConversionResult result;
    size_t convertedUnits;
  };
  // The unit counts are what was converted before the bad sequence. E2 82 lacks its third byte and
  // so is exhausted, not illegal. The F8 row supplies all five bytes its first byte calls for;
  // with fewer it would be reported as exhausted too.
  const Bad cases[] = {
      {"a\x80", sourceIllegal, 1},             // stray continuation byte
      {"a\xC0\xAF", sourceIllegal, 1},         // overlong
      {"\xE0\x80\xAF", sourceIllegal, 0},      // overlong 3-byte
      {"\xED\xA0\x80", sourceIllegal, 0},      // an encoded surrogate
      {"\xF4\x90\x80\x80", sourceIllegal, 0},  // above U+10FFFF
      {"\xF4\x2D\x80\x80", sourceIllegal, 0},  // second byte not a continuation byte
      {"x\xED\x2D\x80", sourceIllegal, 1},     // the same after ED: the "-" is kept
      {"\xE0\x2D\x80", sourceIllegal, 0},
      {"\xF0\x2D\x80\x80", sourceIllegal, 0},
      {"\xC3\x2D", sourceIllegal, 0},
      {"\xF5\x80\x80\x80", sourceIllegal, 0},  // first byte above F4
      {"ab\xE2\x82", sourceExhausted, 2},      // cut off by the end
      {"\xF8\x88\x80\x80\x80", sourceIllegal, 0},
  };
  for (const Bad& c : cases) {
    ConversionResult result;
    const std::u16string out = FromUtf8(c.bytes, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out.size(), c.convertedUnits);
    std::string ignored;
    EXPECT_FALSE(Iconv("UTF-16LE", "UTF-8", c.bytes, ignored));  // iconv refuses them too
  }
  ConversionResult result;
  // EF BB BF decodes to the ordinary unit FEFF, so a caller that wants the mark gone has to step
  // over it first, as VOKDecodeTextBytes does.
  EXPECT_EQ(FromUtf8("\xEF\xBB\xBFx", result), u"\uFEFFx");  // no byte-order mark is removed
  // Refused for its length alone, before any byte is looked at.
  EXPECT_FALSE(IsLegalUTF8(reinterpret_cast<const BYTE*>("\xF8\x88\x80\x80\x80"), 5));
  EXPECT_TRUE(IsLegalUTF8(reinterpret_cast<const BYTE*>("\xF0\x9F\x98\x80"), 4));

  // Unpaired surrogates: written in lenient mode, but the bytes do not read back.
  const std::string lone = ToUtf8(std::u16string(u"a") + char16_t(0xDC00) + u"b", result);
  EXPECT_EQ(result, conversionOK);
  // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  EXPECT_EQ(lone,
            "a\xED\xB0\x80"
            "b");
  FromUtf8(lone, result);
  // B0 after ED is above 9F, the limit IsLegalUTF8 sets in order to keep surrogates out, and
  // lenient mode does not lift it.
  EXPECT_EQ(result, sourceIllegal);
  // The "b" after the high surrogate is no second half, so it is left in the source and written as
  // a character of its own.
  EXPECT_EQ(ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b", result),
            "a\xED\xA0\x80"
            "b");
  // At the very end the same unit is not written: nothing follows it that could settle whether it
  // is half of a pair.
  EXPECT_EQ(ToUtf8(std::u16string(u"a") + char16_t(0xD800), result), "a");
  EXPECT_EQ(result, sourceExhausted);

  // The target running out stops before the character that does not fit.
  const std::u16string text = u"a\u00E9";
  char buffer[2];
  const char16_t* from = text.data();
  BYTE* to = reinterpret_cast<BYTE*>(buffer);
  // "a" takes one of the two bytes and the accented letter needs two, so the source position stays
  // on the second unit.
  EXPECT_EQ(ConvertUTF16toUTF8(from, text.data() + 2, to, to + 2, TRUE), targetExhausted);
  EXPECT_EQ(from, text.data() + 1);
}

TEST(Utf8Test, Utf8ValueAndWideString) {
  CVOKStringUTF8 utf8;
  const CVOKString e(u"\u00E9");
  EXPECT_TRUE(utf8.SetFrom(&e));
  // The terminating zero counts in the block's size: two encoded bytes and the zero make three.
  EXPECT_EQ(AsciiBytesOf(utf8), (std::vector<BYTE>{0xC3, 0xA9, 0}));
  CVOKString back;
  EXPECT_TRUE(back.SetFromUTF8(utf8));
  EXPECT_EQ(back.GetCString(), e.GetCString());
  EXPECT_TRUE(back.SetFrom(&utf8));  // assignment decodes as well
  EXPECT_EQ(back.GetCString(), e.GetCString());
  EXPECT_TRUE(utf8.IsKindOf(RUNTIME_CLASS(CVOKBinary)));
  EXPECT_FALSE(utf8.IsKindOf(RUNTIME_CLASS(CVOKString)));

  const CVOKString empty;
  // The empty text gives no bytes at all, not even the zero; the value held three bytes before, so
  // this also shows that they are dropped.
  EXPECT_TRUE(utf8.SetFrom(&empty));
  EXPECT_TRUE(utf8.IsEmpty());
  back = CVOKString(u"x");
  // A block with no bytes lacks even the terminator and is refused, and the target loses its old
  // text.
  EXPECT_FALSE(back.SetFromUTF8(utf8));
  EXPECT_TRUE(back.IsEmpty());
  const mDWORD five(5);
  EXPECT_FALSE(utf8.SetFrom(&five));
  // The "a" is converted before the lone high surrogate stops the conversion, so the empty value
  // checked below shows that partial output is thrown away.
  const CVOKString trailingHigh(CString(u"a") + WCHAR(0xD800));
  EXPECT_FALSE(utf8.SetFrom(&trailingHigh));
  EXPECT_TRUE(utf8.IsEmpty());

  // Ill-formed bytes give FALSE and the empty text.
  utf8.LoadFromText(CVOKString(u"61FF6200"));
  back = CVOKString(u"x");
  // FF can never occur in UTF-8, and the good byte 61 in front of it is not kept either.
  EXPECT_FALSE(back.SetFromUTF8(utf8));
  EXPECT_TRUE(back.IsEmpty());
  utf8.LoadFromText(CVOKString(u"61"));  // the last byte is taken as the terminator
  EXPECT_TRUE(back.SetFromUTF8(utf8));
  EXPECT_TRUE(back.IsEmpty());
}

// --- Wide string assignment from the other text kinds -------------------------

TEST(AsciiStringTest, WideStringRefusesEightBitTexts) {
  const CVOKStringASCII abc("abc");
  // Built from an 8-bit value, so it holds the 8-bit form; that is why the wide string refuses it
  // below.
  const CVOKStringUnicodeOrASCII either(&abc);
  CVOKString s(u"old");
  EXPECT_FALSE(s.SetFrom(&abc));
  EXPECT_TRUE(s.IsEmpty());
  // Filled again because the refusal above emptied it; otherwise the next check would prove
  // nothing.
  s = CVOKString(u"old");
  EXPECT_FALSE(s.SetFrom(&either));
  EXPECT_TRUE(s.IsEmpty());
}

// --- CVOKStringUnicodeOrASCII -------------------------------------------------

TEST(EitherStringTest, AssignmentAndTextForms) {
  CVOKBinary narrowBytes(CVOKString(u"616263"));
  CVOKStringUnicodeOrASCII v(&narrowBytes);
  EXPECT_FALSE(v.IsWide());
  EXPECT_EQ(v.GetASCII().GetText(), "abc");
  // Read as pairs, low byte first: 0061, 0062, then 0000, which ends the text before the last
  // pair.
  const CVOKBinary wideBytes(CVOKString(u"6100620000000000"));
  EXPECT_TRUE(v.SetFrom(&wideBytes));
  EXPECT_TRUE(v.IsWide());
  EXPECT_EQ(AsciiU8(v.GetWide()), "ab");
  // The value held "abc" until now; switching to the wide form must also empty the 8-bit member.
  EXPECT_TRUE(v.GetASCII().IsEmpty());

  // Round trips of both kinds, and a value copied from another.
  for (const bool wide : {true, false}) {
    CVOKStringUnicodeOrASCII source;
    if (wide) {
      // Shares only the first four characters with the prefix, ignoring case, so it may be saved
      // as wide text.
      const CVOKString text(u"_asc but wide \u20AC");
      source.SetFrom(&text);
    } else {
      const CVOKStringASCII text("8-bit \xE9");
      source.SetFrom(&text);
    }
    CVOKString saved;
    ASSERT_TRUE(source.SaveToText(saved));
    // Compared with exact case: the writer uses capitals, while the reader accepts any case.
    EXPECT_EQ(saved.StartsWith(CVOKString(u"_ASCII"), FALSE), wide ? FALSE : TRUE);
    CVOKStringUnicodeOrASCII loaded;
    const CString before = saved.GetCString();
    ASSERT_TRUE(loaded.LoadFromText(saved));
    EXPECT_EQ(saved.GetCString(), before);
    EXPECT_EQ(loaded.IsWide(), source.IsWide());
    EXPECT_TRUE(loaded.IsEqualTo(source));
    CVOKStringUnicodeOrASCII copied;
    // SetFrom with an either-form source goes on with whichever member that source has in use, so
    // the form is carried over.
    EXPECT_TRUE(copied.SetFrom(&source));
    EXPECT_TRUE(copied.IsEqualTo(source));
  }

  // A wide text that merely starts like the 8-bit form is read as 8-bit:
  // the form cannot tell them apart.
  CVOKStringUnicodeOrASCII loaded;
  EXPECT_TRUE(loaded.LoadFromText(CVOKString(u"_Ascii41")));
  EXPECT_FALSE(loaded.IsWide());
  EXPECT_TRUE(loaded.LoadFromText(CVOKString(u"_ASCIIzz")));  // z counts 0: the empty 8-bit text
  EXPECT_FALSE(loaded.IsWide());
  EXPECT_TRUE(loaded.IsEmpty());
  // So the writer refuses such a wide text instead of writing a form that
  // would read back as another value, and leaves the target as it was.
  for (const char16_t* text : {u"_ASCII41", u"_ascii", u"_Ascii wide \u20AC"}) {
    const CVOKString value(text);
    CVOKStringUnicodeOrASCII wide;
    // Holding such a text is allowed; only writing it is refused.
    ASSERT_TRUE(wide.SetFrom(&value));
    CVOKString target(u"kept");
    EXPECT_FALSE(wide.SaveToText(target));
    EXPECT_EQ(AsciiU8(target), "kept");
  }

  const mDWORD five(5);
  // SetFrom clears before it looks at the kind of the source, so a refusal leaves the empty wide
  // value and not the old "ab".
  EXPECT_FALSE(v.SetFrom(&five));
  EXPECT_TRUE(v.IsWide());
  EXPECT_TRUE(v.IsEmpty());
}

TEST(EitherStringTest, DisplayAndComparison) {
  const CVOKStringASCII narrow("caf\xE9");
  const CVOKStringUnicodeOrASCII eight(&narrow);
  CVOKString out(u"old");
  // The output is emptied before the conversion is tried, so "old" does not remain after the
  // failure.
  EXPECT_FALSE(eight.GetDisplayText(out, CString()));  // no application: no code page
  EXPECT_TRUE(out.IsEmpty());
  {
    CodePageApplication app(28591);
    // Declared after the application it points to, so it is destroyed first when the block ends.
    CVOKScopedApplication scope(&app);
    // The name is no known format, which does not matter: the 8-bit branch never looks at it.
    EXPECT_TRUE(eight.GetDisplayText(out, CString(u"anything")));
    EXPECT_EQ(out.GetCString(), CString(u"caf\u00E9"));
  }
  const CVOKString path(u"C:\\a");
  const CVOKStringUnicodeOrASCII wide(&path);
  // The wide form does pass the format name on, here doubling the backslash.
  EXPECT_TRUE(wide.GetDisplayText(out, CString(u"BackslashesDouble")));
  EXPECT_EQ(AsciiU8(out), "C:\\\\a");
  EXPECT_TRUE(wide.FormatText(out, CString(u"XML")));
  EXPECT_EQ(AsciiU8(out), "C:\\a");

  const CVOKString abcUpper(u"ABC");
  const CVOKStringUnicodeOrASCII wideAbc(&abcUpper);
  // Only the argument of the value's own form is compared, so the "x" plays no part.
  EXPECT_TRUE(wideAbc.IsEqualText("x", u"abc"));
  EXPECT_FALSE(wideAbc.IsSameText("x", u"abc"));
  EXPECT_TRUE(wideAbc.IsSameText("x", u"ABC"));
  const CVOKStringASCII abcNarrow("ABC");
  const CVOKStringUnicodeOrASCII narrowAbc(&abcNarrow);
  // The 8-bit form is compared with exact case even here, where a wide value would ignore it; the
  // next line shows that its wide argument is ignored.
  EXPECT_FALSE(narrowAbc.IsEqualText("abc", u"abc"));
  EXPECT_TRUE(narrowAbc.IsEqualText("ABC", u"zzz"));
  EXPECT_FALSE(narrowAbc.IsEqualTo(wideAbc));  // different forms are never equal
  const CVOKString abcLower(u"abc");
  // Two wide values that differ only in letter case count as equal.
  EXPECT_TRUE(wideAbc.IsEqualTo(CVOKStringUnicodeOrASCII(&abcLower)));
}

}  // namespace
