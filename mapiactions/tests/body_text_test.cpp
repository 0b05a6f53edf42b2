// The notice text written into bodies: escapes, hyperlinks in each body
// form, where the block goes, hostile names that must stay text, and
// hyperlinks taken out again.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/string.h"
#include "mapiactions/bodies/body_text.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/richedit/rtf_text.h"

namespace body_text_tests {

using namespace body_text;

// Feeds failure messages and traces only; no expectation compares its result.
std::string Utf8(std::u16string_view text) { return CString(std::u16string(text)).ToUtf8(); }

// Widens byte by byte, so the input must be ASCII: where char is signed, a byte above 0x7F would
// sign-extend into a wrong code unit.
std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) out += static_cast<char>(c);
  return out;
}

// What a reader sees of an RTF text.
std::u16string Shown(std::u16string_view rtf) { return platform::RtfToVisibleText(Narrow(rtf)).text; }

// The HTML an HTML-in-RTF text carries.
std::u16string CarriedHtml(std::u16string_view rtf) {
  // Starts as kRtf so that the kHtml check below passes only if DecapsulateRtf really set the
  // kind.
  platform::RtfBodyKind kind = platform::RtfBodyKind::kRtf;
  std::u16string html;
  // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns void.
  EXPECT_TRUE(platform::DecapsulateRtf(Narrow(rtf), kind, html));
  EXPECT_EQ(kind, platform::RtfBodyKind::kHtml);
  return html;
}

// Splits the text at its placeholder into parts.entry and leaves the header, company line and
// position for the test to set.
NoticeParts Entry(std::u16string_view textAdd) {
  NoticeParts parts;
  EXPECT_EQ(SplitLink(textAdd, parts.entry), 0u);
  return parts;
}

TEST(BodyTextTest, EscapesKeepTextAndLinksOutOfTheStructure) {
  // CR LF shrinks to one LF here. RTF readers ignore a raw line feed, so the visible break has to
  // come from Paragraphs.
  EXPECT_EQ(RtfEscape(u"a\\b{c}d\r\ne"), u"a\\\\b\\{c\\}d\ne");
  EXPECT_EQ(RtfEscape(u"\u00e9\u9c40"), u"\\u233 ?\\u40000 ?");  // unsigned above 32767
  // Only characters outside ASCII change; the < stays, so markup in a name has to be escaped by a
  // separate step.
  EXPECT_EQ(HtmlCharEscape(u"a\u00e9<"), u"a&#233;<");
  // References without digits, beyond the Unicode range or cut off at the end stay as typed.
  EXPECT_EQ(HtmlCharUnescape(u"a&#233;&#x;&#99999999;b&#"), u"a\u00e9&#x;&#99999999;b&#");
  // Characters that could end the attribute or open a tag become percent codes, CR and LF are
  // dropped, and a space is kept.
  EXPECT_EQ(LinkTargetClean(u"file://a b\"<x>\r\n\t.txt"), u"file://a b%22%3Cx%3E%09.txt");
  // The no-break space becomes its two UTF-8 bytes, C2 A0, while a letter such as U+00E9 passes
  // unchanged.
  EXPECT_EQ(LinkTargetClean(u"file://\u00E9t\u00E9\u00A0a\x7F"), u"file://\u00E9t\u00E9%C2%A0a%7F");
  std::u16string out;
  // A line feed makes the paragraph and a carriage return is dropped, so the lone one between b
  // and c leaves "bc".
  EXPECT_EQ(Paragraphs(u"a\r\nb\rc\n", kRtf, out), 0u);
  EXPECT_EQ(out, u"a\\par\nbc\\par\n");
  EXPECT_EQ(Paragraphs(u"a\n", kRtfFromHtml, out), 0u);
  // Each reader gets one break: the HTML takes <BR>, and the \htmlrtf pair hides \par from whoever
  // extracts the HTML.
  EXPECT_EQ(out, u"a{\\*\\htmltag0 <BR> } \\htmlrtf \\par \\htmlrtf0 \n");
  EXPECT_EQ(Paragraphs(u"a", kNotRtf, out), 16000115u);
}

TEST(BodyTextTest, HyperlinksAreWrittenForEachBodyForm) {
  std::u16string out;
  // In an RTF body the link is quoted text with no field, and each backslash is doubled once.
  ASSERT_EQ(HyperlinkMarkup(u"file://\\\\srv\\share\\a.doc", kRtf, out), 0u);
  EXPECT_EQ(out, u"\"file://\\\\\\\\srv\\\\share\\\\a.doc\"");
  ASSERT_EQ(HyperlinkMarkup(u"http://x/\u00e9", kPlainBody, out), 0u);
  EXPECT_EQ(out, u"\"http://x/\u00e9\"");
  // HTML in RTF: two backslashes shown, four in the field instruction; the
  // attribute holds the HTML escape of the link.
  ASSERT_EQ(HyperlinkMarkup(u"file://\\\\s\\\u00e9.doc", kRtfFromHtml, out), 0u);
  EXPECT_NE(out.find(u"<A HREF=\"file://\\\\\\\\s\\\\&#233;.doc\">"), std::u16string::npos) << Utf8(out);
  // A field instruction treats the backslash as its own escape character, so it is doubled once
  // for the field and again for RTF.
  EXPECT_NE(out.find(u"{HYPERLINK \"file://\\\\\\\\\\\\\\\\s\\\\\\\\\\\\u233 ?.doc\"}"), std::u16string::npos)
      << Utf8(out);
  // \htmlrtf0 ends the hidden stretch just before the link text, so the same characters serve the
  // RTF field result and the HTML anchor.
  EXPECT_NE(out.find(u"{\\fldrslt\\cf1\\ul \\htmlrtf0 \"file://\\\\\\\\s\\\\\\u233 ?.doc\""), std::u16string::npos);
  // A brace of the link stays escaped in the field instruction, where a
  // doubled backslash would leave it to close the group.
  ASSERT_EQ(HyperlinkMarkup(u"file://s/{a}.doc", kRtfFromHtml, out), 0u);
  EXPECT_NE(out.find(u"{HYPERLINK \"file://s/\\{a\\}.doc\"}"), std::u16string::npos) << Utf8(out);
  int depth = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // Skips the character after a backslash, so an escaped brace or backslash never counts as
    // structure.
    if (out[i] == u'\\') {
      ++i;
    } else if (out[i] == u'{') {
      ++depth;
    } else if (out[i] == u'}') {
      // The depth is compared before it drops, so a closing brace with no open group fails here
      // even if a later opening brace would even out the total.
      EXPECT_GT(depth--, 0) << Utf8(out);
    }
  }
  EXPECT_EQ(depth, 0) << Utf8(out);
  EXPECT_EQ(HyperlinkMarkup(u"", kRtf, out), 16000115u);
  EXPECT_EQ(HyperlinkMarkup(u"x", kNotRtf, out), 16000115u);
}

TEST(BodyTextTest, OnlyTheFirstPlaceholderBecomesAHyperlink) {
  std::u16string out;
  ASSERT_EQ(ConvertText(u"See &#HYPERLINK\"http://a/1\"; and &#hyperlink\"http://b/2\";.\n", kRtf, out), 0u);
  EXPECT_EQ(out, u"See \"http://a/1\" and &#hyperlink\"http://b/2\";.\\par\n");
  // The placeholder lacks its closing quote and semicolon. The call fails and out must still hold
  // the result of the call above.
  EXPECT_EQ(ConvertText(u"See &#HYPERLINK\"http://a/1", kRtf, out), 16000115u);
  EXPECT_EQ(out, u"See \"http://a/1\" and &#hyperlink\"http://b/2\";.\\par\n");  // unchanged
}

TEST(BodyTextTest, ANewBlockAndASecondEntryReadAsTheNoticeLines) {
  const std::u16string body = Wide(platform::EncapsulateTextInRtf(u"Hello\r\nWorld\r\n"));
  NoticeParts first = Entry(u"Moved: a.doc &#HYPERLINK\"file://srv/a.doc\";");
  first.header = u"Attachments";
  first.companyLine = u"Brindlecove Mail Steward";
  std::u16string text = body;
  // The body has no block yet, so this call writes the whole frame: start marker, company line,
  // header, separator, entry and end marker.
  ASSERT_EQ(InsertNotice(text, kRtfFromText, first), 0u);
  NoticeParts second = Entry(u"Moved: b.doc &#HYPERLINK\"file://srv/b.doc\";");
  second.header = u"ignored for an entry";
  // The end marker now exists, so only a separator and the entry go in before it. The two markers
  // differ in the middle, *---* against *-*-*, so one cannot be mistaken for the other.
  ASSERT_EQ(InsertNotice(text, kRtfFromText, second), 0u);
  EXPECT_EQ(Shown(text),
            u"Hello\r\nWorld\r\n***-**--*---*--**-***\r\nBrindlecove Mail Steward\r\n\r\nAttachments\r\n"
            u"*----*----*----*----*\r\nMoved: a.doc \"file://srv/a.doc\"\r\n"
            u"*----*----*----*----*\r\nMoved: b.doc \"file://srv/b.doc\"\r\n***-**--*-*-*--**-***");
  // The message's text body comes back with the block in it.
  platform::RtfBodyKind kind = platform::RtfBodyKind::kRtf;
  std::u16string carried;
  ASSERT_TRUE(platform::DecapsulateRtf(Narrow(text), kind, carried));
  EXPECT_EQ(kind, platform::RtfBodyKind::kText);
  EXPECT_EQ(carried.substr(0, 14), u"Hello\r\nWorld\r\n");
  EXPECT_NE(carried.find(u"Moved: b.doc \"file://srv/b.doc\"\r\n***-**--*-*-*--**-***"), std::u16string::npos);
}

TEST(BodyTextTest, TheBlockGoesWhereTheBodyFormAndTheOptionPutIt) {
  const std::u16string rtf = u"{\\rtf1{\\fonttbl{\\f0 A;}}\\pard Body\\par}";
  // The bottom position is the index of the last brace, so inserted text lands inside the outer
  // group.
  EXPECT_EQ(InsertPosition(rtf, kRtf, false), rtf.size() - 1);
  // The first }} closes the font entry and the font table; the top position is right behind it,
  // before \pard.
  EXPECT_EQ(InsertPosition(rtf, kRtf, true), rtf.find(u"}}") + 2);
  EXPECT_EQ(InsertPosition(u"{\\rtf1 x", kRtf, true), std::u16string::npos);
  const std::u16string html = Wide(platform::EncapsulateHtmlInRtf(u"<html><body class=a><p>Hi</p></body></html>"));
  // The top of an HTML body is just past the whole group that carries the body tag, attributes
  // included, so the new text cannot split the tag.
  const size_t afterBody = InsertPosition(html, kRtfFromHtml, true);
  ASSERT_NE(afterBody, std::u16string::npos);
  EXPECT_EQ(html[afterBody - 1], u'}');
  EXPECT_NE(html.substr(0, afterBody).find(u"<body class=a>"), std::u16string::npos);
  const size_t beforeClose = InsertPosition(html, kRtfFromHtml, false);
  // The bottom position is the start of the group holding </body>, not the tag inside it.
  EXPECT_EQ(html.substr(beforeClose, 15), u"{\\*\\htmltag64 <");
  EXPECT_NE(html.substr(beforeClose, 30).find(u"</body>"), std::u16string::npos);
  // An existing block takes the entry before its end marker.
  const std::u16string withBlock = u"{\\rtf1 x ***-**--*-*-*--**-*** y}";
  // Index 9 is the first asterisk of the marker, after the nine characters of "{\rtf1 x ". The
  // existing block wins although the top is asked for.
  EXPECT_EQ(InsertPosition(withBlock, kRtf, true), 9u);
  std::u16string notRtf = u"plain";
  EXPECT_EQ(InsertNotice(notRtf, kNotRtf, Entry(u"x")), 16000115u);
  std::u16string noBrace = u"{\\rtf1 x";
  NoticeParts top = Entry(u"x");
  top.atTop = true;
  // With no place found, the error comes back and the text stays as it was.
  EXPECT_EQ(InsertNotice(noBrace, kRtf, top), 16000128u);
  EXPECT_EQ(noBrace, u"{\\rtf1 x");
}

TEST(BodyTextTest, HostileNamesStayTextInEveryBodyForm) {
  // A file name and a link from outside that try to close groups, add
  // control words and fields, close the HTML attribute and add markup.
  const std::u16string name = u"}}{\\field{\\*\\fldinst HYPERLINK \"http://evil\"}}\\par<script>x</script>&amp;\u00e9";
  // Quotes and angle brackets are handled by percent codes, but the backslash and braces survive
  // link cleaning and rely on the RTF escape.
  const std::u16string link = u"file://srv/a\" onclick=\"x\"><b>\\}{\\v hidden}.doc";
  NoticeParts parts;
  parts.entry.before = u"Moved: " + name + u" ";
  parts.entry.target = link;
  parts.entry.hasLink = true;
  parts.entry.after = u" " + name;

  for (const BodyKind kind : {kRtf, kRtfFromText}) {
    std::u16string text = u"{\\rtf1{\\fonttbl{\\f0 A;}}\\pard Body\\par}";
    if (kind == kRtfFromText) text = Wide(platform::EncapsulateTextInRtf(u"Body\r\n"));
    ASSERT_EQ(InsertNotice(text, kind, parts), 0u);
    const std::u16string shown = Shown(text);
    // Looks for the name in full on both sides of the link, which proves that escaping loses no
    // character as well as that nothing became structure.
    EXPECT_NE(
        shown.find(u"Moved: " + name + u" \"file://srv/a%22 onclick=%22x%22%3E%3Cb%3E\\}{\\v hidden}.doc\" " + name),
        std::u16string::npos)
        << Utf8(shown);
    // The name's own \field is no match, because escaping doubles its backslash.
    EXPECT_EQ(text.find(u"{\\field"), std::u16string::npos) << "no field is added to an RTF body";
  }

  std::u16string html = Wide(platform::EncapsulateHtmlInRtf(u"<html><body><p>Body</p></body></html>"));
  ASSERT_EQ(InsertNotice(html, kRtfFromHtml, parts), 0u);
  const std::u16string carried = CarriedHtml(html);
  EXPECT_EQ(carried.find(u"<script>"), std::u16string::npos) << Utf8(carried);
  EXPECT_EQ(carried.find(u"<b>"), std::u16string::npos) << Utf8(carried);
  EXPECT_NE(carried.find(u"&lt;script&gt;x&lt;/script&gt;&amp;amp;"), std::u16string::npos) << Utf8(carried);
  EXPECT_NE(carried.find(u"<A HREF=\"file://srv/a%22 onclick=%22x%22%3E%3Cb%3E\\}{\\v hidden}.doc\">"),
            std::u16string::npos)
      << Utf8(carried);
  // One link: the tag opened and closed once.
  EXPECT_EQ(carried.find(u"<A HREF"), carried.rfind(u"<A HREF"));
  const std::u16string shown = Shown(html);
  EXPECT_NE(shown.find(name), std::u16string::npos) << Utf8(shown);
}

TEST(BodyTextTest, HyperlinksAreTakenOutByTheirKind) {
  struct Case {
    const char16_t* text;
    // Type 1 removes each occurrence of the URL whatever its case. Types 2 and 3 start from a
    // field's instruction or result and act on the field around it. Type 4 removes a tag group
    // and, for an anchor, everything through its closing tag, so "Report" goes too. Type 5 is
    // refused.
    DWORD type;
    const char16_t* container;
    // Null means the call must fail and leave the text unchanged.
    const char16_t* expected;
    DWORD error;
  } cases[] = {
      {u"{\\rtf1 a http://x b HTTP://X}", 1, u"http://x", u"{\\rtf1 a  b }", 0},
      // A field whose result is its own URL goes whole.
      {u"{\\rtf1 a {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{\\cf1\\ul http://x}}} b}", 2,
       u"{HYPERLINK \"http://x\"}", u"{\\rtf1 a  b}", 0},
      // A field with a text result keeps the text without link formatting.
      {u"{\\rtf1 a {\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt\\cf1\\ul Report}} b}", 3,
       u"{\\fldrslt\\cf1\\ul Report}", u"{\\rtf1 a  Report b}", 0},
      {u"{\\rtf1 a {\\*\\htmltag84 <img src=\"http://x\">} b}", 4, u"{\\*\\htmltag84 <img src=\"http://x\">}",
       u"{\\rtf1 a  b}", 0},
      {u"{\\rtf1 a {\\*\\htmltag84 <a href=\"http://x\">}Report{\\*\\htmltag92 </a>} b}", 4,
       u"{\\*\\htmltag84 <a href=\"http://x\">}", u"{\\rtf1 a  b}", 0},
      {u"{\\rtf1 a {\\*\\htmltag84 <a href=\"http://x\">}Report b}", 4, u"{\\*\\htmltag84 <a href=\"http://x\">}",
       nullptr, 16000128},
      {u"{\\rtf1 a {\\fldrslt x} b}", 3, u"{\\fldrslt x}", nullptr, 16000128},
      {u"{\\rtf1 a}", 5, u"a", nullptr, 16000115},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(RemoveHyperlink(text, c.type, c.container), c.error) << Utf8(c.text);
    EXPECT_EQ(text, c.expected != nullptr ? std::u16string(c.expected) : std::u16string(c.text)) << Utf8(c.text);
  }
}

TEST(BodyTextTest, AnInsertedHtmlHyperlinkComesOutWhole) {
  const std::u16string original = Wide(platform::EncapsulateHtmlInRtf(u"<html><body><p>Body</p></body></html>"));
  // A backslash of the target is text, though the word after it reads like
  // a control word of the field around the link.
  for (const char16_t* target : {u"http://srv/a.doc", u"file://srv/x\\fieldwork\\y.doc", u"file://srv/\\fldrslt.doc"}) {
    SCOPED_TRACE(Utf8(target));
    std::u16string markup;
    ASSERT_EQ(HyperlinkMarkup(target, kRtfFromHtml, markup), 0u);
    std::u16string text = original;
    const size_t at = InsertPosition(text, kRtfFromHtml, false);
    text.insert(at, markup);
    // RemoveHyperlink looks for this exact text, so the attribute must be escaped just as
    // HyperlinkMarkup escaped it.
    const std::u16string tag = u"{\\*\\htmltag0 <A HREF=\"" + LinkAttributeText(target) + u"\">}";
    ASSERT_EQ(RemoveHyperlink(text, 4, tag), 0u);
    // Equality with the original shows that the field wrapped around the anchor went too, not just
    // the tags.
    EXPECT_EQ(text, original);
  }
}

}  // namespace body_text_tests
