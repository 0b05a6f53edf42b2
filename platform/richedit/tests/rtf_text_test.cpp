// The visible text of RTF: rendering, text that is no RTF reading nothing, deep
// nesting ending with the text so far, nesting up to the limit read whole, long
// documents rendered completely, and every kind of token read.
#include "platform/richedit/rtf_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/richedit/rtf_reader.h"

namespace platform {
namespace {

// One row is one whole conversion. Both strings are zero-terminated, so a row can't carry a zero
// byte in its RTF; the zero-byte row spells it as \'00 instead.
struct VisibleTextCase {
  const char* name;
  const char* rtf;
  const char16_t* text;
};

const VisibleTextCase kVisibleTextCases[] = {
    {"plain words", R"({\rtf1\ansi Hello, world.})", u"Hello, world."},
    {"delimiter space belongs to the word", R"({\rtf1 \b bold\b0  text})", u"bold text"},
    {"line ends in the source are not text", "{\\rtf1 one\r\ntwo\nthree}", u"onetwothree"},
    {"paragraphs, the closing one dropped", R"({\rtf1 a\par b\par})", u"a\r\nb"},
    {"only the last paragraph end is dropped", R"({\rtf1 a\par\par})", u"a\r\n"},
    {"pard resets formatting only", R"({\rtf1\pard a\par\pard b})", u"a\r\nb"},
    {"line break stays at the end", R"({\rtf1 a\line b\line})", u"a\r\nb\r\n"},
    {"backslash before a line end is a paragraph", "{\\rtf1 a\\\r\nb}", u"a\r\nb"},
    {"sections and pages end paragraphs", R"({\rtf1 a\sect b\page c})", u"a\r\nb\r\nc"},
    {"tabs", R"({\rtf1 a\tab b})", u"a\tb"},
    {"table cells and rows", R"({\rtf1\trowd\cellx1000\cellx2000 a\cell b\cell\row c})", u"a\tb\t\r\nc"},
    {"escaped braces and backslash", R"({\rtf1 \{x\}\\y})", u"{x}\\y"},
    {"special characters", R"({\rtf1 a\~b\_c\-d\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
     u"a\u00A0b\u2011cd\u2014\u2013\u2022\u2018\u2019\u201C\u201D"},
    {"spaces and joiners", R"({\rtf1 \emspace\enspace\qmspace\zwj\zwnj\ltrmark\rtlmark})",
     u"\u2003\u2002\u2005\u200D\u200C\u200E\u200F"},
    {"unicode with its default replacement", R"({\rtf1 caf\u233?!})", u"caf\u00E9!"},
    {"negative unicode counts from 65536", R"({\rtf1 \u-4064?})", u"\uF020"},
    {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", u"\U0001F600"},
    {"uc0 skips nothing", R"({\rtf1\uc0 \u233e})", u"\u00E9e"},
    {"uc2 skips two hex bytes", R"({\rtf1\uc2 \u12354\'82\'a0x})", u"\u3042x"},
    {"a control word counts as one skipped character", R"({\rtf1 \u233\par x})", u"\u00E9x"},
    {"skip stops at the group's end", R"({\rtf1\uc3 {\u233 a}bc})", u"\u00E9bc"},
    {"uc is scoped to its group", R"({\rtf1 {\uc2 \u233 xx}\u233 yz})", u"\u00E9\u00E9z"},
    {"hex bytes in the document's code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", u"\u041F\u0440\u0438"},
    {"default page is 1252", R"({\rtf1 \'80\'e9})", u"\u20AC\u00E9"},
    {"mac page", R"({\rtf1\mac \'8e})", u"\u00E9"},
    {"font charset wins over the document page",
     R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times;}{\f1\fnil\fcharset204 Arial;}}\f1 \'cf\f0 \'cf})",
     u"\u041F\u00CF"},
    {"default font's charset applies until a font is chosen",
     R"({\rtf1\deff1{\fonttbl{\f0 A;}{\f1\fcharset161 B;}}\'e1{\f0 \'e1}\plain \'e1})", u"\u03B1\u00E1\u03B1"},
    {"font table entries without their own groups",
     R"({\rtf1{\fonttbl\f0\fswiss Arial;\f1\fnil\fcharset161 Greek;}\f1 \'e1\f0 \'e1})", u"\u03B1\u00E1"},
    {"unknown charset and unconverted page follow the document",
     R"({\rtf1\ansicpg1250{\fonttbl{\f0\fcharset99 X;}{\f1\cpg99 Y;}}\f0 \'e8\f1 \'e8})", u"\u010D\u010D"},
    {"font cpg", R"({\rtf1{\fonttbl{\f0\cpg1250 X;}}\f0 \'9a})", u"\u0161"},
    {"double-byte characters from hex pairs", R"({\rtf1\ansicpg932 \'82\'a0\'83A})", u"\u3042\u30A2"},
    {"skipped destinations",
     R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}{\info{\title T}}a})",
     u"a"},
    {"starred destinations", R"({\rtf1 a{\*\generator Writer;}{\*\unknown {x}y}b})", u"ab"},
    {"starred group opening a group", R"({\rtf1 a{\*{\x y}z}b})", u"ab"},
    {"pictures and headers", R"({\rtf1 {\pict\wmetafile8 0102ff}{\header H}{\footer F}{\footnote N}x})", u"x"},
    {"field result shows, instruction does not",
     R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}} end})", u"link end"},
    {"paragraph numbering text is not text", R"({\rtf1 {\pntext\f1 1.\tab}{\*\pn\pnlvlbody}item})", u"item"},
    {"hidden text", R"({\rtf1 a{\v hidden}b\v c\v0 d\v e\plain f})", u"abdf"},
    {"hidden paragraph mark", R"({\rtf1 a{\v\par}b})", u"ab"},
    {"binary data is passed over", "{\\rtf1 a{\\pict\\bin3 {}\\}b\\bin2 xyc}", u"abc"},
    {"binary length beyond the input", R"({\rtf1 a\bin99 xy)", u"a"},
    {"text after the closing brace is not read", R"({\rtf1 a}b)", u"a"},
    {"missing closing braces", R"({\rtf1 a{\b b)", u"ab"},
    {"leading white space", " \r\n{\\rtf1 a}", u"a"},
    {"unknown words and symbols show nothing", R"({\rtf1 a\foo12 b\|c\:d})", u"abcd"},
    {"huge parameters saturate", R"({\rtf1 \u99999999999999999999?x\uc-5 \u65x})", u"\uFFFFxAx"},
    {"lone backslash at the end", "{\\rtf1 a\\", u"a"},
    {"bad hex byte", R"({\rtf1 a\'zzb})", u"azzb"},
    {"zero bytes are not text", R"({\rtf1 a\'00b})", u"ab"},
    {"literal tab", "{\\rtf1 a\tb}", u"a\tb"},
};

// The parameterised suite registers as "Table/VisibleText". The prefix keeps it apart from the
// plain TEST below that also uses the suite name VisibleText but has no such fixture.
class VisibleText : public ::testing::TestWithParam<VisibleTextCase> {};

TEST_P(VisibleText, Renders) {
  const VisibleTextCase& c = GetParam();
  const RtfTextResult result = RtfToVisibleText(c.rtf);
  // Every row must end in kOk, the malformed ones included: missing braces, a bad hex byte or a
  // binary length past the end are read as far as possible, not reported.
  EXPECT_EQ(result.status, RtfTextStatus::kOk);
  EXPECT_EQ(result.text, std::u16string(c.text));
}

// The generator turns each row's name into the test's name, so a failure points at its row.
// GoogleTest wants these names unique and free of spaces and punctuation: two rows whose names
// differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Table, VisibleText, ::testing::ValuesIn(kVisibleTextCases),
                         [](const ::testing::TestParamInfo<VisibleTextCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != 0; ++p) {
                             // std::isalnum is undefined for negative values other than EOF, hence
                             // the cast from a possibly signed char. "uc0 skips nothing" becomes
                             // "uc0_skips_nothing".
                             name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
                           }
                           return name;
                         });

TEST(VisibleTextErrors, NotRtfReadsNothing) {
  // The inputs are nothing at all, no markup, a cut-off signature, a group that opens with another
  // word, and the right word without its brace. The signature check turns each one away before a
  // token is read, so the text stays empty.
  for (const char* input : {"", "plain text", "{\\rt", "{\\pict}", "\\rtf1"}) {
    const RtfTextResult result = RtfToVisibleText(input);
    EXPECT_EQ(result.status, RtfTextStatus::kNotRtf) << input;
    EXPECT_TRUE(result.text.empty()) << input;
  }
}

TEST(VisibleTextErrors, DeepNestingEndsWithTheTextSoFar) {
  std::string rtf = "{\\rtf1 start";
  // None of these groups is closed, so the depth grows by one with each step until the limit ends
  // the reading.
  for (int i = 0; i < 100000; ++i) rtf += "{x";
  const RtfTextResult result = RtfToVisibleText(rtf);
  EXPECT_EQ(result.status, RtfTextStatus::kTooDeep);
  // The document's own brace is the first of the 512 groups, so 511 nested ones open and show
  // their x. The next brace finds 512 groups open and stops the loop; what was decoded by then is
  // still flushed into the result.
  EXPECT_EQ(result.text, u"start" + std::u16string(kRtfMaxGroupDepth - 1, u'x'));
}

TEST(VisibleTextErrors, NestingUpToTheLimitReadsWhole) {
  std::string rtf = "{\\rtf1 ";
  // Counting starts at 1 because the document's group already takes one level: 1 + 511 = 512
  // groups, the deepest nesting that is still accepted.
  for (size_t i = 1; i < kRtfMaxGroupDepth; ++i) rtf += "{";
  rtf += "deep";
  for (size_t i = 1; i < kRtfMaxGroupDepth; ++i) rtf += "}";
  // Closes only the 511 inner groups. The document's group has to stay open, since reading stops
  // at its closing brace and "end" would be lost.
  rtf += "\\par end}";
  const RtfTextResult result = RtfToVisibleText(rtf);
  EXPECT_EQ(result.status, RtfTextStatus::kOk);
  EXPECT_EQ(result.text, u"deep\r\nend");
}

TEST(VisibleText, LongDocumentRendersCompletely) {
  // A body of more than 32000 characters comes out whole.
  std::string rtf = "{\\rtf1\\ansi ";
  std::u16string expected;
  for (int i = 0; i < 5000; ++i) {
    // The line feed after \par is only a line end in the source and adds nothing to the text.
    rtf += "line " + std::to_string(i) + "\\par\n";
    const std::string line = "line " + std::to_string(i) + "\r\n";
    // The line is pure ASCII, so copying it char by char into UTF-16 units is exact.
    expected.append(line.begin(), line.end());
  }
  rtf += "}";
  // The last \par closes the document and is not part of its text, so its "\r\n" comes off. That
  // leaves 53888 units: 5000 lines of 7 fixed characters plus 18890 digits, less 2.
  expected.resize(expected.size() - 2);
  EXPECT_EQ(RtfToVisibleText(rtf).text, expected);
}

// Drives the reader directly, without the writer, through one input that holds each kind of token
// in turn.
TEST(RtfReaderTokens, ReadsEveryKind) {
  RtfReader reader("{\\b-12 x\\'4a\\~\\bin2 {}y}");
  RtfToken t = reader.Next();
  EXPECT_EQ(t.kind, RtfTokenKind::kGroupOpen);
  t = reader.Next();
  EXPECT_EQ(t.kind, RtfTokenKind::kControlWord);
  EXPECT_EQ(t.word, "b");
  EXPECT_TRUE(t.hasParameter);
  EXPECT_EQ(t.parameter, -12);
  t = reader.Next();
  EXPECT_EQ(t.kind, RtfTokenKind::kText);
  // The space after \b-12 ended the control word and went with it; otherwise the text would be "
  // x".
  EXPECT_EQ(t.bytes, "x");
  t = reader.Next();
  EXPECT_EQ(t.kind, RtfTokenKind::kHexByte);
  EXPECT_EQ(t.parameter, 0x4a);
  t = reader.Next();
  EXPECT_EQ(t.kind, RtfTokenKind::kControlSymbol);
  EXPECT_EQ(t.symbol, '~');
  t = reader.Next();
  EXPECT_EQ(t.kind, RtfTokenKind::kControlWord);
  EXPECT_EQ(t.word, "bin");
  // The two data bytes travel with the \bin token. Read as markup, the braces would come out as
  // group tokens and upset the nesting.
  EXPECT_EQ(t.bytes, "{}");
  t = reader.Next();
  EXPECT_EQ(t.kind, RtfTokenKind::kText);
  EXPECT_EQ(t.bytes, "y");
  EXPECT_EQ(reader.Next().kind, RtfTokenKind::kGroupClose);
  EXPECT_EQ(reader.Next().kind, RtfTokenKind::kEnd);
  // The end repeats: asking again after kEnd gives kEnd once more.
  EXPECT_EQ(reader.Next().kind, RtfTokenKind::kEnd);
}

}  // namespace
}  // namespace platform
