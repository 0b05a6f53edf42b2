// RTF bodies carrying HTML or text: exact round trips of both, encapsulated
// HTML showing its text, character references shown as their characters, and
// documents of other writers read.
#include "platform/mapi/mime/rtf_body.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/richedit/rtf_text.h"

namespace platform {
namespace rtf_body_tests {

// Each body is wrapped in RTF and taken out again, and must come back unit for unit. The malformed
// bodies matter here: an unterminated tag, lone line ends and invalid references would come back
// changed if the encapsulation parsed and tidied the HTML instead of keeping it as written.
TEST(RtfBody, HtmlRoundTripsExactly) {
  const std::u16string bodies[] = {
      u"",
      u"<html><head><title>T</title><style>p {color: red}</style></head>\r\n"
      u"<body><p class=\"x\">Hello, <b>world</b>!</p><br>Line\ttwo</body></html>\r\n",
      u"a < b & {braces} \\back\\ <!-- a <b> comment --> caf\u00E9 \u20AC \U0001F600 \u3042",
      u"lone\nline\rends\r\r\n\n and \x01 controls \x7f",
      u"<p unterminated",
      u"<script>if (a<b) { x = \"}\"; }</script>after",
      u"<p>&lt;b&gt; &amp;amp; &nbsp;&#233;&#xE9;&#x1F600; &bogus; &amp &#0; &#xD800; &;</p>",
  };
  for (const std::u16string& html : bodies) {
    const std::string rtf = EncapsulateHtmlInRtf(html);
    // Characters outside ASCII must be written as RTF escapes; a raw byte's meaning would depend
    // on the reader's code page.
    for (const char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
    EXPECT_EQ(EncapsulatedRtfKind(rtf), RtfBodyKind::kHtml);
    // Starts as a kind that is not expected, so the check after the call cannot pass on a value
    // left untouched.
    RtfBodyKind kind = RtfBodyKind::kRtf;
    std::u16string back;
    ASSERT_TRUE(DecapsulateRtf(rtf, kind, back));
    EXPECT_EQ(kind, RtfBodyKind::kHtml);
    EXPECT_EQ(back, html);
    // And through the compressed form the message keeps.
    std::string decompressed;
    ASSERT_EQ(DecompressRtf(CompressRtf(rtf), decompressed), CompressedRtfError::kNone);
    EXPECT_EQ(decompressed, rtf);
  }
}

TEST(RtfBody, TextRoundTripsExactly) {
  // Braces and backslashes are RTF syntax and need escaping to survive; the last body's lone \n
  // must not come back as \r\n.
  const std::u16string bodies[] = {
      u"",
      u"Hello,\r\n\r\nthe {report} is in C:\\reports\\.\r\n",
      u"tabs\tand caf\u00E9 \U0001F600\nlone line end",
  };
  for (const std::u16string& text : bodies) {
    const std::string rtf = EncapsulateTextInRtf(text);
    EXPECT_EQ(EncapsulatedRtfKind(rtf), RtfBodyKind::kText);
    RtfBodyKind kind = RtfBodyKind::kRtf;
    std::u16string back;
    ASSERT_TRUE(DecapsulateRtf(rtf, kind, back));
    EXPECT_EQ(kind, RtfBodyKind::kText);
    EXPECT_EQ(back, text);
  }
}

TEST(RtfBody, EncapsulatedHtmlShowsItsText) {
  const std::string rtf = EncapsulateHtmlInRtf(
      u"<html><head><title>Title</title></head><body><p>First</p><p>Second<br>line</p></body></html>");
  // The title is not shown, the boundary between the paragraphs and the <br> each give one line
  // break, and no break follows the last paragraph.
  const RtfTextResult shown = RtfToVisibleText(rtf);
  EXPECT_EQ(shown.status, RtfTextStatus::kOk);
  EXPECT_EQ(shown.text, u"First\r\nSecond\r\nline");
  EXPECT_EQ(RtfToVisibleText(EncapsulateTextInRtf(u"a\r\nb\tc\u00E9")).text, u"a\r\nb\tc\u00E9");
}

// Character references are their characters to an RTF reader and stay as
// written in the HTML; what is no reference stays text.
TEST(RtfBody, CharacterReferencesShowAsTheirCharacters) {
  // &#233; and &#xE9; both show U+00E9. In the third row nothing is converted: an unknown name, a
  // missing semicolon, zero, a surrogate, an empty name and a number above 0x10FFFF.
  const struct {
    std::u16string html;
    std::u16string shown;
  } cases[] = {
      {u"<p>a &lt;b&gt; &amp; c</p>", u"a <b> & c"},
      {u"x&nbsp;y&ordm;&#233;&#xE9;&#x1F600;", u"x\u00A0y\u00BA\u00E9\u00E9\U0001F600"},
      {u"&bogus; &amp &#0; &#xD800; &; &#x110000;", u"&bogus; &amp &#0; &#xD800; &; &#x110000;"},
      {u"&lt;{\\}&gt;", u"<{\\}>"},
  };
  for (const auto& c : cases) {
    const std::string rtf = EncapsulateHtmlInRtf(c.html);
    EXPECT_EQ(RtfToVisibleText(rtf).text, c.shown);
    RtfBodyKind kind = RtfBodyKind::kRtf;
    std::u16string back;
    // The same RTF must serve both readings: &#233; shows as one character above, yet comes back
    // here in its original spelling.
    ASSERT_TRUE(DecapsulateRtf(rtf, kind, back));
    EXPECT_EQ(back, c.html);
  }
}

// Documents as other writers make them: tags with code-page bytes, RTF-only
// parts, and the header's forms.
TEST(RtfBody, ReadsOtherWritersDocuments) {
  struct Case {
    const char* rtf;
    RtfBodyKind kind;
    const char16_t* body;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
       "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <head>}{\\*\\htmltag41 <meta charset=\"windows-1251\">}"
       "{\\*\\htmltag1 </head>}\\htmlrtf {\\htmlrtf0 {\\*\\htmltag50 <body>}\\'cf\\'f0\\'e8\\par\r\n"
       "{\\*\\mhtmltag84 <img src=\"cid:1\">}{\\*\\htmltag84 <img src=\"x.png\">}\\htmlrtf \\par\\htmlrtf0"
       "{\\*\\htmltag4 \\par }}}",
       RtfBodyKind::kHtml,
       u"<html><head><meta charset=\"windows-1251\"></head><body>\u041F\u0440\u0438\r\n<img src=\"x.png\">\r\n"},
      {"{\\rtf1\\ansi\\fromhtml \\uc1 {\\*\\htmltag <p>}x\\'e9\\u8364?\\tab y{\\*\\htmltag </p>}}", RtfBodyKind::kHtml,
       u"<p>x\u00E9\u20AC\ty</p>"},
      {"{\\rtf1\\ansi\\fromhtml0 text}", RtfBodyKind::kRtf, u""},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 A;}}\\fromhtml1 text}", RtfBodyKind::kRtf, u""},
      {"{\\rtf1\\ansi genuine \\b rtf}", RtfBodyKind::kRtf, u""},
      {"not rtf \\fromtext", RtfBodyKind::kRtf, u""},
      {"{\\rtf1\\ansi\\ansicpg1252\\fromtext \\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
       "{\\colortbl\\red0\\green0\\blue0;}\\uc1\\pard\\plain\\f0\\fs20 one\\par\r\ntwo{\\*\\x hidden}\\par\r\n}",
       RtfBodyKind::kText, u"one\r\ntwo\r\n"},
  };
  for (const Case& c : cases) {
    // Both outputs start with wrong values: for a kRtf row the call returns false, but must still
    // set the kind and empty the body.
    RtfBodyKind kind = RtfBodyKind::kHtml;
    std::u16string body = u"left over";
    EXPECT_EQ(DecapsulateRtf(c.rtf, kind, body), c.kind != RtfBodyKind::kRtf) << c.rtf;
    EXPECT_EQ(kind, c.kind) << c.rtf;
    EXPECT_EQ(body, c.body) << c.rtf;
  }
}

}  // namespace rtf_body_tests
}  // namespace platform
