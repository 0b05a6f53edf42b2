// Hyperlinks and the program's own notice found in message bodies: the scan
// of the body text (where each link lies, its kind, its construct and its
// URL), the marked working copy and the readable text of each link, the
// notice and its entries, the scan actions on RTF text blocks and on the
// bodies of delivered messages, and bodies that try to make the scan run
// away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mapi/bodies/hyperlink_records.h"
#include "mapi/bodies/mapi_body.h"
#include "mapiactions/bodies/hyperlink_get.h"
#include "mapiactions/bodies/hyperlink_scan.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "infoblock/storage/config_road.h"
#include "platform/mapi/mime/rtf_body.h"
#include "testsupport/maildir_fixture.h"

namespace {

using mail_test::Codes;

// Widens byte by byte with no decoding, so only ASCII comes through unchanged; the bodies passed
// to it write other characters as RTF escapes.
std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Meant for failure messages only: a code unit of 0x80 or above becomes one '?', so two different
// texts can narrow to the same string and the result must not be compared.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Every record lies where the scan says, and holds the text found there.
void ExpectPositionsHold(std::u16string_view text, const VOKBodyHyperlinkScan& scan) {
  // The fatal size checks come before each substr because a string view throws when the start lies
  // past its end. They leave only this helper, so a caller goes on after a failure here.
  for (const VOKBodyHyperlink& link : scan.links) {
    ASSERT_LE(link.containerStart + link.container.size(), text.size());
    EXPECT_EQ(text.substr(link.containerStart, link.container.size()), link.container);
    ASSERT_LE(link.urlStart + link.url.size(), text.size());
    EXPECT_EQ(text.substr(link.urlStart, link.url.size()), link.url);
    EXPECT_GE(link.urlStart, link.containerStart);
    EXPECT_LE(link.urlStart + link.url.size(), link.containerStart + link.container.size());
  }
}

// Matches on URL and type together, because one URL can be recorded under several types: the ftp
// address in kWordBody is both a field code and a field text. Gives the first match or null. The
// pointer goes into scan.links, so it holds only while that scan exists and its list is unchanged.
const VOKBodyHyperlink* FindByUrl(const VOKBodyHyperlinkScan& scan, std::u16string_view url, DWORD type) {
  for (const VOKBodyHyperlink& link : scan.links) {
    if (link.url == url && link.type == type) return &link;
  }
  return nullptr;
}

// Holds six different URLs, but only five may be reported: the one in the xmlnstbl group is there
// to be passed over. The ftp URL is written twice, once in the instruction and once in the result,
// and makes two records; the first field's result shows words instead of its URL and makes none.
constexpr char kWordBody[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
    "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}\\f0 "
    "{\\field{\\*\\fldinst{HYPERLINK \"http://www.example.com/a\"}}{\\fldrslt{\\ul\\cf1 Example site}}}\\par\r\n"
    "See http://plain.example.org/x and <https://angle.example.org/y>\\par\r\n"
    "{\\field{\\*\\fldinst HYPERLINK \"ftp://files.example.net/f.zip\"}{\\fldrslt "
    "ftp://files.example.net/f.zip}}\\par\r\n"
    "}";

// The header words are matched without regard to case, as the \RTF1 and \FromText row shows. In
// the last row both words stand in the header, \fromtext first, and the text kind is expected.
TEST(HyperlinkScanTest, BodyKindsComeFromTheHeaderWords) {
  const struct {
    const char16_t* text;
    DWORD kind;
  } cases[] = {
      {u"Just words", kBodyKindNotRtf},
      {u"{\\rtf1\\ansi Hello}", kBodyKindRtf},
      {u"{\\RTF1\\ansi\\FromText Hello}", kBodyKindFromText},
      {u"{\\rtf1\\ansi\\fromhtml1 Hello}", kBodyKindFromHtml},
      {u"{\\rtf1\\fromtext\\fromhtml1 x}", kBodyKindFromText},
  };
  for (const auto& c : cases) EXPECT_EQ(VOKBodyKindOfText(c.text), c.kind) << Narrow(c.text);
}

TEST(HyperlinkScanTest, FieldsPlainAndBracketedLinksOfAnRtfBody) {
  // The scan records offsets into this string, so it is kept in a variable and the same string is
  // used for the position check.
  const std::u16string text = Wide(kWordBody);
  const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(text, kBodyKindRtf);
  ASSERT_TRUE(scan.ok) << scan.error;
  ExpectPositionsHold(text, scan);

  const VOKBodyHyperlink* field = FindByUrl(scan, u"http://www.example.com/a", kHyperlinkFieldCode);
  ASSERT_NE(field, nullptr);
  // The container is the inner group with its braces but without the \fldinst word around it. It
  // is 38 characters long: 12 up to and including the opening quote, 24 of URL, then the closing
  // quote and brace.
  EXPECT_EQ(field->container, u"{HYPERLINK \"http://www.example.com/a\"}");
  const VOKBodyHyperlink* plain = FindByUrl(scan, u"http://plain.example.org/x", kHyperlinkPlain);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->container, plain->url);
  const VOKBodyHyperlink* angle = FindByUrl(scan, u"https://angle.example.org/y", kHyperlinkPlain);
  ASSERT_NE(angle, nullptr);
  // The angle brackets count as part of the container though the type is still the plain one, so
  // replacing the container would replace the brackets too.
  EXPECT_EQ(angle->container, u"<https://angle.example.org/y>");
  // An instruction written without an inner group is its own group; the
  // result that shows the URL is a field result.
  const VOKBodyHyperlink* instruction = FindByUrl(scan, u"ftp://files.example.net/f.zip", kHyperlinkFieldCode);
  ASSERT_NE(instruction, nullptr);
  EXPECT_EQ(instruction->container, u"{\\*\\fldinst HYPERLINK \"ftp://files.example.net/f.zip\"}");
  const VOKBodyHyperlink* result = FindByUrl(scan, u"ftp://files.example.net/f.zip", kHyperlinkFieldText);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->container, u"{\\fldrslt ftp://files.example.net/f.zip}");
  // The exact count is what shows that the namespace URL was left out; the lookups above would
  // pass with extra records in the list.
  EXPECT_EQ(scan.links.size(), 5u);
  // Longest construct first.
  for (size_t i = 1; i < scan.links.size(); ++i) {
    // Here the containers measure 54, 40, 38, 29 and 26 characters: the bare instruction, its
    // result, the inner group, the bracketed URL and the plain one. Equal lengths would be
    // allowed, and no order among them is fixed.
    EXPECT_GE(scan.links[i - 1].container.size(), scan.links[i].container.size());
  }
}

TEST(HyperlinkScanTest, EdgeCasesOfTheScan) {
  // No "://": nothing, and success.
  const VOKBodyHyperlinkScan none = VOKScanBodyHyperlinks(u"{\\rtf1 mailto:a@b.example news:x}", kBodyKindRtf);
  // Finding nothing must stay distinct from failing, so ok is checked as well as the empty list.
  EXPECT_TRUE(none.ok);
  EXPECT_TRUE(none.links.empty());

  // The same URL written twice as identical text is one record; in two
  // different field groups it is two.
  const std::u16string twice = u"{\\rtf1 http://a.example/x and http://a.example/x \\par}";
  EXPECT_EQ(VOKScanBodyHyperlinks(twice, kBodyKindRtf).links.size(), 1u);
  // The second instruction has two spaces after HYPERLINK, so the two groups differ as text
  // although they hold the same URL. Tidying that space away would make the groups identical and
  // take the point out of the case.
  const std::u16string groups =
      u"{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"http://a.example/\"}}{\\fldrslt one}}"
      u"{\\field{\\*\\fldinst{HYPERLINK  \"http://a.example/\"}}{\\fldrslt two}}}";
  EXPECT_EQ(VOKScanBodyHyperlinks(groups, kBodyKindRtf).links.size(), 2u);

  // A URL and a longer URL that begins with it: both, the longer first.
  const std::u16string nested = u"{\\rtf1 http://a.example/long/path then http://a.example/long \\par}";
  const VOKBodyHyperlinkScan both = VOKScanBodyHyperlinks(nested, kBodyKindRtf);
  // Fatal, because the next lines index the list. The longer URL must not swallow the shorter one
  // even though the shorter text also occurs inside it.
  ASSERT_EQ(both.links.size(), 2u);
  EXPECT_EQ(both.links[0].url, u"http://a.example/long/path");
  EXPECT_EQ(both.links[1].url, u"http://a.example/long");
  ExpectPositionsHold(nested, both);

  // Plain text: a URL with nothing after it fails the scan.
  const VOKBodyHyperlinkScan end = VOKScanBodyHyperlinks(u"see http://a.example/x", kBodyKindNotRtf);
  // The failure belongs to the whole scan, not to the one link: ok is false and error holds the
  // code. The same kind of URL followed by a space or a brace is accepted in the RTF cases.
  EXPECT_FALSE(end.ok);
  EXPECT_EQ(end.error, 16000115u);
  // In RTF a brace ends the text run the URL is written in.
  const std::u16string braced = u"{\\rtf1 {\\b http://a.example/b}}";
  const VOKBodyHyperlinkScan inBraces = VOKScanBodyHyperlinks(braced, kBodyKindRtf);
  ASSERT_TRUE(inBraces.ok);
  ASSERT_EQ(inBraces.links.size(), 1u);
  EXPECT_EQ(inBraces.links[0].url, u"http://a.example/b");
  // A quoted attribute value without its closing quote inside the tag
  // fails the scan.
  EXPECT_FALSE(
      VOKScanBodyHyperlinks(u"{\\rtf1 {\\*\\htmltag64 <a href=\"http://a.example/>}\"}", kBodyKindFromHtml).ok);
}

TEST(HyperlinkScanTest, TextNoReaderSeesHoldsNoHyperlink) {
  // Word's namespace table and document information, an HTML comment and a
  // style's "url(" are passed over; the links around them are found.
  const std::u16string text =
      u"{\\rtf1\\ansi\\fromhtml1 {\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}"
      u"{\\info{\\hlinkbase http://base.example/}}"
      u"{\\*\\htmltag64 <!-- saved from url=(0022)http://internet.e-mail -->}"
      u"{\\*\\htmltag64 <style>body { background: url(https://img.example/bg.png) }</style>}"
      u"{\\*\\htmltag64 <a href=\"https://shown.example/a\">}Click{\\*\\htmltag64 </a>} or http://typed.example/ "
      u"\\par}";
  // The kind is worked out from the text itself. The \fromhtml1 in its header makes it a body made
  // from HTML, and the anchor is then reported with the HTML tag type.
  const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(text, VOKBodyKindOfText(text));
  ASSERT_TRUE(scan.ok) << scan.error;
  // The text contains "://" six times: in the namespace table, the document information, the
  // comment, the style, the anchor and the typed text. Only the last two are links a reader can
  // meet.
  ASSERT_EQ(scan.links.size(), 2u);
  EXPECT_NE(FindByUrl(scan, u"https://shown.example/a", kHyperlinkHtmlTag), nullptr);
  EXPECT_NE(FindByUrl(scan, u"http://typed.example/", kHyperlinkPlain), nullptr);
  ExpectPositionsHold(text, scan);
}

TEST(HyperlinkScanTest, HiddenLinksAreDecodedFromTheirSource) {
  const struct {
    DWORD type;
    const char16_t* source;
    const char16_t* readable;
    DWORD error;
  } cases[] = {
      {kHyperlinkFieldCode, u"file://\\\\\\\\server\\\\share\\\\a b.doc", u"file://\\\\server\\share\\a b.doc", 0},
      {kHyperlinkFieldCode, u"http://x.example/\\{a\\}", u"http://x.example/{a}", 0},
      {kHyperlinkHtmlTag, u"http://x.example/&#252;ber?a=1&amp;b", u"http://x.example/\u00fcber?a=1&amp;b", 0},
      {kHyperlinkHtmlTag, u"http://x.example/\\u1076 ?x", u"http://x.example/\u0434x", 0},
      {kHyperlinkFieldCode, u"http://x.example/\\'e9", u"", 16000128},
      {kHyperlinkPlain, u"http://x.example/", u"", 16000115},
      {kHyperlinkFieldText, u"http://x.example/", u"", 16000115},
  };
  for (const auto& c : cases) {
    std::u16string out;
    // Starts at 0 for each row so that a code left from the row before cannot satisfy the check,
    // and so that a successful call is seen to leave it at 0.
    DWORD error = 0;
    const BOOL decoded = VOKDecodeHiddenHyperlink(c.type, c.source, out, error);
    EXPECT_EQ(decoded != FALSE, c.error == 0) << Narrow(c.source);
    EXPECT_EQ(error, c.error) << Narrow(c.source);
    // The output is compared only on success; nothing here fixes what a failed call leaves in it.
    if (c.error == 0) {
      EXPECT_EQ(out, c.readable) << Narrow(c.source);
    }
  }
}

TEST(HyperlinkScanTest, MarkersGoAroundEachUrlOnceAndComeBackOut) {
  const std::u16string text =
      u"{\\rtf1 http://a.example/long/path then http://a.example/long and http://c.example/xx\r\ny "
      u"<http://b.example/>}";
  const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(text, kBodyKindRtf);
  ASSERT_TRUE(scan.ok);
  ASSERT_EQ(scan.links.size(), 4u);
  // The number in a marker is the link's index in scan.links, not its place in the text. The
  // containers are 26, 22, 21 and 19 characters long, so the c.example link is number 1 although
  // it stands third. Its 22 include the CR and LF inside the URL; without them it would be 20 and
  // would come after the 21 of the shorter a.example link.
  const std::u16string marked = VOKWriteHyperlinkMarkers(text, scan.links);
  // The shorter URL at the start of the longer one is left alone there; the
  // line end inside a marked URL is dropped.
  EXPECT_EQ(marked,
            u"{\\rtf1 START0VOKSLINKhttp://a.example/long/pathEND0VOKSLINK then "
            u"START2VOKSLINKhttp://a.example/longEND2VOKSLINK and START1VOKSLINKhttp://c.example/xxyEND1VOKSLINK "
            u"<START3VOKSLINKhttp://b.example/END3VOKSLINK>}");
  // The result has one entry for each number from 0 up to the count passed in, indexed by marker
  // number. That is why found[1] is the link that stands third in the text, and why an entry can
  // be read even when its marker was not there and found is false.
  const std::vector<VOKMarkedHyperlinkText> found = VOKFindHyperlinkMarkers(marked, scan.links.size());
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].text, u"http://a.example/long/path");
  EXPECT_EQ(found[2].text, u"http://a.example/long");
  EXPECT_EQ(found[1].text, u"http://c.example/xxy");
  EXPECT_TRUE(found[0].closed);

  // A URL nested in another's query: the inner markers do not stay in the
  // outer link's text.
  const std::u16string inner = u"START0VOKSLINKhttps://a/?r=START1VOKSLINKhttp://bEND1VOKSLINKEND0VOKSLINK";
  // Both links keep their full text: the outer one runs from its own start to its own end, with
  // the inner URL still in it and just the inner marker words taken out.
  const std::vector<VOKMarkedHyperlinkText> nested = VOKFindHyperlinkMarkers(inner, 2);
  EXPECT_EQ(nested[0].text, u"https://a/?r=http://b");
  EXPECT_EQ(nested[1].text, u"http://b");
  // "START01" is not marker 1; a start without an end is not closed.
  const std::vector<VOKMarkedHyperlinkText> odd = VOKFindHyperlinkMarkers(u"START01VOKSLINKx START2VOKSLINKy", 3);
  EXPECT_FALSE(odd[1].found);
  EXPECT_TRUE(odd[2].found);
  EXPECT_FALSE(odd[2].closed);
}

TEST(HyperlinkScanTest, TheNoticeAndItsEntriesByPosition) {
  const std::u16string body =
      u"Hello\n***-**--*---*--**-***\n\nHeader\n*----*----*----*----*\nMoved a\n*----*----*----*----*\nMoved b\n"
      u"***-**--*-*-*--**-***\nBye";
  // The range is half open and counted in the body. It starts at 6, after "Hello" and its line
  // end, and takes in both the start and the end marker but not the line end after the latter.
  const VOKOwnSectionRange range = VOKFindOwnSection(body);
  ASSERT_FALSE(range.empty);
  EXPECT_FALSE(range.earlier);
  const std::u16string_view section = std::u16string_view(body).substr(range.start, range.end - range.start);
  // Both markers are 21 characters long and differ only in the middle, "*---*" against "*-*-*", so
  // a comparison that stops early would take one for the other.
  EXPECT_EQ(section.substr(0, 21), u"***-**--*---*--**-***");
  EXPECT_EQ(section.substr(section.size() - 21), u"***-**--*-*-*--**-***");
  VOKOwnSectionPieces pieces;
  DWORD error = 0;
  // The offsets of the pieces count from the start of the section, not of the body. Header,
  // entries and footer follow each other without a gap: each entry begins with its own divider
  // line and runs to the next divider or to the end marker, which alone is the footer.
  ASSERT_TRUE(VOKSplitOwnSection(section, FALSE, pieces, error));
  ASSERT_EQ(pieces.entries.size(), 2u);
  auto piece = [&](std::pair<size_t, size_t> p) { return section.substr(p.first, p.second - p.first); };
  EXPECT_EQ(piece(pieces.header), u"***-**--*---*--**-***\n\nHeader\n");
  EXPECT_EQ(piece(pieces.entries[0]), u"*----*----*----*----*\nMoved a\n");
  EXPECT_EQ(piece(pieces.entries[1]), u"*----*----*----*----*\nMoved b\n");
  EXPECT_EQ(piece(pieces.footer), u"***-**--*-*-*--**-***");

  // A start marker without its end is no notice.
  EXPECT_TRUE(VOKFindOwnSection(u"***-**--*---*--**-*** and nothing").empty);

  // The earlier form, with a word that has no ":" passed over.
  const std::u16string earlier =
      u"Text\n--------------\nThis message contained one or more attachments.\nMoved: a.doc\nDeleted b.doc "
      u"moved\nDeleted: c.txt\n--------------\nafter";
  // The line "Deleted b.doc moved" starts no entry, since neither word has a ":" after it, so just
  // two entries are expected below.
  const VOKOwnSectionRange old = VOKFindOwnSection(earlier);
  ASSERT_FALSE(old.empty);
  EXPECT_TRUE(old.earlier);
  const std::u16string_view oldSection = std::u16string_view(earlier).substr(old.start, old.end - old.start);
  EXPECT_EQ(oldSection.substr(0, 14), u"--------------");
  EXPECT_EQ(oldSection.substr(oldSection.size() - 14), u"--------------");
  // The second argument chooses the form and must agree with the range's earlier flag. The pieces
  // object is used again from the split above; a count of 2 shows that its old entries are
  // replaced and not added to, which would give 4.
  ASSERT_TRUE(VOKSplitOwnSection(oldSection, TRUE, pieces, error));
  ASSERT_EQ(pieces.entries.size(), 2u);
  EXPECT_EQ(oldSection.substr(pieces.entries[0].first, 6), u"Moved:");
  EXPECT_EQ(oldSection.substr(pieces.entries[1].first, 8), u"Deleted:");
  // Without its closing dashes the earlier form does not split.
  EXPECT_FALSE(VOKSplitOwnSection(u"This message contained one or more attachments. Moved: x", TRUE, pieces, error));
  EXPECT_EQ(error, 16000128u);
}

// Each body strains a different part of the scan. Whether it succeeds is left open; what is
// required is that it returns in time and that any success comes with valid positions.
TEST(HyperlinkScanTest, HostileBodiesEndInBoundedTime) {
  std::u16string deep = u"{\\rtf1 ";
  // 50000 groups are opened and none is closed, so a scan that recursed once per brace would need
  // a stack that deep.
  for (int i = 0; i < 50000; ++i) deep += u"{";
  deep += u"http://deep.example/ ";
  // The text ends inside the quoted URL, with the quote and all the groups still open.
  std::u16string unterminated = u"{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"http://u.example/";
  // \bin announces a number of raw bytes that follow it; here the number is far larger than the
  // text, so skipping by it unchecked would run past the end.
  std::u16string bin = u"{\\rtf1 {\\bin999999999 }http://b.example/ {\\fldrslt ";
  std::u16string many = u"{\\rtf1 ";
  // 20000 fields with different URLs cannot be merged into fewer records, so work that grows with
  // the square of the number of links shows up here.
  for (int i = 0; i < 20000; ++i)
    many += u"{\\field{\\*\\fldinst{HYPERLINK \"http://m.example/" + Wide(std::to_string(i)) + u"\"}}{\\fldrslt x}}";
  many += u"}";
  for (const std::u16string* text : {&deep, &unterminated, &bin, &many}) {
    const auto started = std::chrono::steady_clock::now();
    const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(*text, kBodyKindRtf);
    if (scan.ok) {
      ExpectPositionsHold(*text, scan);
      const std::u16string marked = VOKWriteHyperlinkMarkers(*text, scan.links);
      // These bodies contain no line ends for the marker step to drop, so the marked copy can
      // never be shorter than the original.
      EXPECT_GE(marked.size(), text->size());
    }
    // The 20 seconds are for each body separately and cover the position check and the marker
    // writing as well as the scan.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  }
}

// --- The actions on RTF text blocks and message bodies -------------------------------------------

class HyperlinkActionsTest : public mail_test::MailMessageFixture {
 protected:
  // The block's hyperlinks after a scan that must succeed.
  CZIBVOKRTFHyperlinks* Scan(CZIBVOKRTF& block) {
    // A failed run is reported without leaving the function, because the fatal gtest macros cannot
    // be used where a value is returned. The list may therefore be null after a failure, also when
    // the block's list is of another class, and callers that go on to use it check it first where
    // that matters.
    CZAVOKRTFHyperlinksGet get;
    EXPECT_TRUE(get.Execute(&block)) << Codes(get);
    return DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, block.GetHyperlinks());
  }
  // Accepts a null list and then finds nothing. It gives the first match, so where two records
  // share one readable text, as the two ftp links of kWordBody do, the type has to be checked in
  // another way.
  static CZIBVOKRTFHyperlink* ByReadable(CZIBVOKRTFHyperlinks* links, std::u16string_view readable) {
    for (INT i = 0; links != nullptr && i < links->GetSubBlockCountDirect(); ++i) {
      CZIBVOKRTFHyperlink* link = links->GetHyperlinkAt(i);
      if (link != nullptr && link->GetHyperlinkUnicode().GetCString().view() == readable) return link;
    }
    return nullptr;
  }
};

TEST_F(HyperlinkActionsTest, AnRtfBodyGivesEachLinkItsReadableText) {
  CZIBVOKRTF block;
  block.GetTextRTF() = CString(Wide(kWordBody).c_str());
  CZIBVOKRTFHyperlinks* links = Scan(block);
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->GetSubBlockCountDirect(), 5);
  CZIBVOKRTFHyperlink* field = ByReadable(links, u"http://www.example.com/a");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetType().GetValue(), kHyperlinkFieldCode);
  EXPECT_EQ(field->GetIndex().GetValue(), static_cast<DWORD>(field->GetHyperlinkRTFFormatted().GetLength()));
  CZIBVOKRTFHyperlink* angle = ByReadable(links, u"https://angle.example.org/y");
  ASSERT_NE(angle, nullptr);
  EXPECT_EQ(angle->GetType().GetValue(), kHyperlinkPlain);
  EXPECT_EQ(std::u16string(angle->GetHyperlinkRTFFormatted().GetCString().view()), u"<https://angle.example.org/y>");
  EXPECT_NE(ByReadable(links, u"http://plain.example.org/x"), nullptr);
  for (INT i = 0; i < links->GetSubBlockCountDirect(); ++i) {
    // kWordBody contains no notice, so none of its links may be of the class that names a notice
    // entry.
    EXPECT_FALSE(links->GetSubBlockAt(i)->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove)));
  }
  // Once filled, the list is not scanned again; the body is unchanged.
  EXPECT_EQ(std::u16string(block.GetTextRTF().GetCString().view()), Wide(kWordBody));
  // The new text would give one link. A count still at 5 shows that the filled list decides
  // whether to scan, not a comparison of the text, so changing a block's text later does not
  // refresh its links.
  block.GetTextRTF() = CString(u"{\\rtf1 http://other.example/ }");
  CZAVOKRTFHyperlinksGet again;
  EXPECT_TRUE(again.Execute(&block));
  EXPECT_EQ(links->GetSubBlockCountDirect(), 5);
}

TEST_F(HyperlinkActionsTest, WrongInputsAndBodiesThatAreNoRtf) {
  CZAVOKRTFHyperlinksGet get;
  // An info block of the wrong class: the actions must refuse it by its type and report that as an
  // error code.
  CZIBVOKRTFHyperlink notABody;
  EXPECT_FALSE(get.Execute(&notABody));
  EXPECT_TRUE(get.HasErrorCode(16000115)) << Codes(get);
  CZIBVOKRTF plain;
  plain.GetTextRTF() = CString(u"Just http://x.example/ words");
  // Each run gets its own action object, so a code found in it can only come from that run. The
  // text does hold a URL, so the error is about the missing RTF header and not about a missing
  // link.
  CZAVOKRTFHyperlinksGet notRtf;
  EXPECT_FALSE(notRtf.Execute(&plain));
  EXPECT_TRUE(notRtf.HasErrorCode(16000293)) << Codes(notRtf);
  CZAVOKRTFBrindlecoveGet own;
  EXPECT_FALSE(own.Execute(&notABody));
  EXPECT_TRUE(own.HasErrorCode(16000115)) << Codes(own);
  // A link in hidden text is not where the reader sees it: the scan fails
  // with the links it made taken back, and a second run scans again.
  CZIBVOKRTF hidden;
  // The visible URL is the longer one and so comes first in the scan's order, which lets a link be
  // made before the hidden one fails.
  hidden.GetTextRTF() =
      CString(u"{\\rtf1 See http://visible.example/a/long/path and {\\v http://h.example/ } here\\par}");
  CZAVOKRTFHyperlinksGet failing;
  EXPECT_FALSE(failing.Execute(&hidden));
  EXPECT_TRUE(failing.HasErrorCode(16000128)) << Codes(failing);
  auto* none = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, hidden.GetHyperlinks());
  ASSERT_NE(none, nullptr);
  // The list itself remains but must be empty. A link left in it would make the list count as
  // filled, and the second run below would then succeed without scanning.
  EXPECT_EQ(none->GetSubBlockCountDirect(), 0);
  CZAVOKRTFHyperlinksGet again;
  EXPECT_FALSE(again.Execute(&hidden));
  EXPECT_TRUE(again.HasErrorCode(16000128)) << Codes(again);

  // A body without "://" has no links and succeeds.
  CZIBVOKRTF empty;
  empty.GetTextRTF() = CString(u"{\\rtf1 Nothing here\\par}");
  EXPECT_EQ(Scan(empty)->GetSubBlockCountDirect(), 0);
}

// Four URLs: one before the notice, one in its header and one in each of the two entries. The
// markers and dividers each stand in a paragraph of their own.
constexpr char kNoticeBody[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Hello http://before.example/\\par\n"
    "***-**--*---*--**-***\\par\n"
    "\\par\n"
    "Notice header http://header.example/\\par\n"
    "*----*----*----*----*\\par\n"
    "Moved a.doc to \"file://server/share/a%20b.doc\"\\par\n"
    "*----*----*----*----*\\par\n"
    "Moved b.doc to \"http://store.example/b.doc\"\\par\n"
    "***-**--*-*-*--**-***\\par\n"
    "}";

TEST_F(HyperlinkActionsTest, LinksInsideNoticeEntriesNameTheirEntry) {
  CZIBVOKRTF block;
  block.GetTextRTF() = CString(Wide(kNoticeBody).c_str());
  CZIBVOKRTFHyperlinks* links = Scan(block);
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->GetSubBlockCountDirect(), 4);

  // Only the hyperlink action has run, yet the notice is already filled in: the scan parses it as
  // part of its own work in order to tell which links lie inside an entry.
  CZIBVOKRTFBrindlecove& own = block.GetBrindlecove();
  EXPECT_FALSE(own.GetEarlierVersion().GetValue());
  auto* sections = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, own.GetSections());
  ASSERT_NE(sections, nullptr);
  ASSERT_EQ(sections->GetSubBlockCountDirect(), 2);
  // The entry's text is the visible text, not the RTF: each \par has become CR LF, the divider
  // opens the entry, and the %20 of the URL is still encoded.
  EXPECT_EQ(std::u16string(sections->GetSectionAt(0)->GetTextUnicode().GetCString().view()),
            u"*----*----*----*----*\r\nMoved a.doc to \"file://server/share/a%20b.doc\"\r\n");
  EXPECT_EQ(std::u16string(own.GetTextRTFFooter().GetCString().view()), u"***-**--*-*-*--**-***");
  EXPECT_NE(own.GetTextUnicodeHeader().GetCString().Find(u"Notice header"), -1);

  // The cast gives null both when no such link is found and when the link is of the ordinary
  // class, so the check after it covers the two at once.
  auto* first = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove, ByReadable(links, u"file://server/share/a%20b.doc"));
  ASSERT_NE(first, nullptr);
  // A link refers to its entry by the entry's config ID, not by its position in the list.
  EXPECT_EQ(first->GetSectionConfigID().GetValue(), sections->GetSectionAt(0)->GetConfigID());
  auto* second = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove, ByReadable(links, u"http://store.example/b.doc"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetSectionConfigID().GetValue(), sections->GetSectionAt(1)->GetConfigID());
  // Without this the two checks above could both pass with one ID shared by both entries, and a
  // link would not name a single entry.
  EXPECT_NE(first->GetSectionConfigID().GetValue(), second->GetSectionConfigID().GetValue());
  // Outside the entries (before the notice, in its header) a link is an
  // ordinary one.
  for (const char16_t* readable : {u"http://before.example/", u"http://header.example/"}) {
    CZIBVOKRTFHyperlink* link = ByReadable(links, readable);
    ASSERT_NE(link, nullptr) << Narrow(readable);
    EXPECT_FALSE(link->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove)));
  }
  // The path of a file link.
  CVOKString path;
  ASSERT_TRUE(first->ReadNamedValue(CString(u"FullPath"), &path));
  EXPECT_EQ(std::u16string(path.GetCString().view()), u"server/share/a b.doc");
}

TEST_F(HyperlinkActionsTest, TheEarlierNoticeFormAndTheMarkerFormFirst) {
  CZIBVOKRTF earlier;
  // The dash lines are 11 long here and 14 in the scan test above, so the earlier form does not
  // depend on one fixed length.
  earlier.GetTextRTF() = CString(
      u"{\\rtf1\\ansi -----------\\par This message contained one or more attachments.\\par "
      u"Moved: a.doc to \"http://a.example/a.doc\"\\par Deleted: b.doc\\par -----------\\par}");
  CZIBVOKRTFHyperlinks* links = Scan(earlier);
  ASSERT_EQ(links->GetSubBlockCountDirect(), 1);
  EXPECT_TRUE(earlier.GetBrindlecove().GetEarlierVersion().GetValue());
  auto* sections = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, earlier.GetBrindlecove().GetSections());
  ASSERT_EQ(sections->GetSubBlockCountDirect(), 2);
  // The one link stands in the "Moved:" entry, so it gets the notice class in the earlier form as
  // well.
  EXPECT_TRUE(links->GetSubBlockAt(0)->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove)));

  // Both forms in one body: the marker form only.
  CZIBVOKRTF both;
  // The earlier form comes first in the text and is complete, so the choice cannot rest on
  // position. Each form has one entry, so the count alone does not tell them apart; the earlier
  // flag does.
  both.GetTextRTF() = CString(
      u"{\\rtf1 -----------\\par This message contained one or more attachments.\\par Moved: x\\par -----------\\par "
      u"***-**--*---*--**-***\\par *----*----*----*----*\\par Moved y\\par ***-**--*-*-*--**-***\\par}");
  CZAVOKRTFBrindlecoveGet get;
  ASSERT_TRUE(get.Execute(&both)) << Codes(get);
  EXPECT_FALSE(both.GetBrindlecove().GetEarlierVersion().GetValue());
  EXPECT_EQ(
      DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, both.GetBrindlecove().GetSections())->GetSubBlockCountDirect(),
      1);
  // A notice whose RTF and visible text disagree on the entries fails, and
  // stays unparsed for the next run.
  CZIBVOKRTF disagreeing;
  // The RTF has two dividers, but the second is inside a {\v ...} group and so is missing from the
  // visible text: two entries on one side against one on the other.
  disagreeing.GetTextRTF() = CString(
      u"{\\rtf1 ***-**--*---*--**-***\\par *----*----*----*----*\\par Moved a\\par "
      u"{\\v *----*----*----*----*\\par Moved b\\par }***-**--*-*-*--**-***\\par}");
  // The second run must fail like the first. If the failed parse left the notice's RTF filled in,
  // the next run could take it as already parsed and report success.
  for (int run = 0; run < 2; ++run) {
    CZAVOKRTFBrindlecoveGet parse;
    EXPECT_FALSE(parse.Execute(&disagreeing)) << run;
    EXPECT_TRUE(parse.HasErrorCode(16000115)) << Codes(parse);
    EXPECT_TRUE(disagreeing.GetBrindlecove().GetTextRTF().IsEmpty());
  }

  // Parsed once: a second run keeps what the first found.
  both.GetTextRTF() = CString(u"{\\rtf1 nothing}");
  CZAVOKRTFBrindlecoveGet again;
  EXPECT_TRUE(again.Execute(&both));
  EXPECT_EQ(
      DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, both.GetBrindlecove().GetSections())->GetSubBlockCountDirect(),
      1);
}

TEST_F(HyperlinkActionsTest, AScanRecordSetsOnlyHyperlinkBlocks) {
  CZIBVOKRTFHyperlinksAssociated records;
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkAssociated, records.AddNewAssociated());
  ASSERT_NE(record, nullptr);
  // The type and the index get different values so that a mix-up between them would show. The
  // index is also not the length of the formatted text, which is 28 characters, so the 12 found
  // later must have been copied and not computed.
  record->m_type.SetValue(3);
  record->m_index.SetValue(12);
  record->m_hyperlinkUnicode = CString(u"http://a.example/");
  record->m_hyperlinkRTF = CString(u"http://a.example/");
  record->m_hyperlinkRTFFormatted = CString(u"{\\fldrslt http://a.example/}");
  EXPECT_EQ(records.GetHyperlinkAt(0), record);
  // An index past the end gives null rather than an error, which lets a loop test the pointer.
  EXPECT_EQ(records.GetHyperlinkAt(1), nullptr);
  CVOKArrayString names;
  record->GetValueNames(names);
  // Fatal, because the fifth name is read below. More names may follow, but the order of these is
  // fixed: Type first and HyperlinkRTFFormatted fifth.
  ASSERT_GE(names.GetCount(), 5);
  EXPECT_EQ(std::u16string(names.GetAt(0).GetCString().view()), u"Type");
  EXPECT_EQ(std::u16string(names.GetAt(4).GetCString().view()), u"HyperlinkRTFFormatted");

  CZIBVOKRTFHyperlinkBrindlecove link;
  // Despite its name, the call writes into its argument: the record's values are copied to the
  // link, as the checks below show. It also accepts the derived notice link.
  ASSERT_TRUE(record->SetFromInfoBlock(&link));
  EXPECT_EQ(link.GetType().GetValue(), 3u);
  EXPECT_EQ(link.GetIndex().GetValue(), 12u);
  CVOKString display;
  // No display name was set on the record; the link gives its readable URL under that name.
  ASSERT_TRUE(link.ReadNamedValue(CString(u"DisplayName"), &display));
  EXPECT_EQ(std::u16string(display.GetCString().view()), u"http://a.example/");
  CZIBVOKRTF notALink;
  // A block that is no hyperlink is refused with a false return.
  EXPECT_FALSE(record->SetFromInfoBlock(&notALink));
}

// Messages as they arrive: the body is the RTF the store makes of the HTML
// or text part.
std::string ScanMime(const std::string& contentType, const std::string& body) {
  // Only the content type and the body vary. The empty line that ends the headers is added here,
  // so a multipart body starts directly with its first boundary, which must be the one named in
  // the content type.
  return "From: Ann Lee <ann@example.org>\r\n"
         "To: Bob Stone <bob@example.org>\r\n"
         "Subject: Links\r\n"
         "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: " +
         contentType + "\r\n\r\n" + body;
}

TEST_F(HyperlinkActionsTest, TheBodiesOfDeliveredMessages) {
  // The text part has a URL of its own that appears in no expected list, so a scan of the text
  // part instead of the HTML would be noticed.
  const std::string alternative =
      "--alt\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n\r\n"
      "See http://text.example/ only in text.\r\n"
      "--alt\r\n"
      "Content-Type: text/html; charset=utf-8\r\n\r\n"
      "<html><body><p>Read <a href=\"http://report.example/q?a=1&amp;b=2\">the report</a> or "
      "http://visible.example/page.</p></body></html>\r\n"
      "--alt--\r\n";
  // The same alternative part one level down, beside an attachment; the links expected are the
  // same as without the nesting.
  const std::string nested =
      "--mix\r\n"
      "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n" +
      alternative +
      "--mix\r\n"
      "Content-Type: text/csv; name=\"r.csv\"\r\n"
      "Content-Disposition: attachment; filename=\"r.csv\"\r\n\r\n"
      "a,b\r\n"
      "--mix--\r\n";
  const struct {
    std::string mime;
    std::vector<std::pair<std::u16string, DWORD>> links;  // readable text, type
  } cases[] = {
      {ScanMime("text/plain; charset=utf-8",
                "Links: http://one.example/a and <https://two.example/b> and \"ftp://three.example/c\"\r\n"
                "Gr\xC3\xBC\xC3\x9F"
                "e: http://vier.example/\xC3\xBC"
                "ber done\r\n"),
       {{u"http://one.example/a", kHyperlinkPlain},
        {u"https://two.example/b", kHyperlinkPlain},
        {u"ftp://three.example/c", kHyperlinkPlain},
        {u"http://vier.example/", kHyperlinkPlain}}},
      {ScanMime("text/html; charset=utf-8",
                "<html><body><a href='https://single.example/x'>Single</a> <a href=http://bare.example/y>Bare</a>"
                "</body></html>\r\n"),
       {{u"https://single.example/x", kHyperlinkHtmlTag}, {u"http://bare.example/y", kHyperlinkHtmlTag}}},
      {ScanMime("multipart/alternative; boundary=\"alt\"", alternative),
       {{u"http://report.example/q?a=1&amp;b=2", kHyperlinkHtmlTag},
        {u"http://visible.example/page.", kHyperlinkPlain}}},
      // A genuine RTF body beside its text, kept compressed as it came.
      {ScanMime("multipart/alternative; boundary=\"alt\"",
                "--alt\r\nContent-Type: text/plain\r\n\r\nSee the site.\r\n"
                "--alt\r\nContent-Type: text/rtf\r\n\r\n" +
                    std::string(kWordBody) +
                    "\r\n"
                    "--alt--\r\n"),
       {{u"http://www.example.com/a", kHyperlinkFieldCode},
        {u"http://plain.example.org/x", kHyperlinkPlain},
        {u"https://angle.example.org/y", kHyperlinkPlain},
        {u"ftp://files.example.net/f.zip", kHyperlinkFieldCode},
        {u"ftp://files.example.net/f.zip", kHyperlinkFieldText}}},
      {ScanMime("multipart/mixed; boundary=\"mix\"", nested),
       {{u"http://report.example/q?a=1&amp;b=2", kHyperlinkHtmlTag},
        {u"http://visible.example/page.", kHyperlinkPlain}}},
  };
  for (const auto& c : cases) {
    CZIBVOKMapiMessage message;
    Open(Deliver(c.mime), message);
    CZIBVOKMapiMessageBody& body = message.GetBody();
    CVOKObject* data = nullptr;
    // The object obtained is not used; the item is asked for ahead of the scan and of the reading
    // of the body's RTF text below.
    ASSERT_TRUE(VOKGetDataItemObject(body, CString(u"Data"), data)) << Codes(body);
    CZIBVOKRTFHyperlinks* links = Scan(body);
    ASSERT_NE(links, nullptr);
    // The exact count rules out extra links and the loop below rules out missing ones. Both are
    // needed, since the loop looks only for what is expected.
    EXPECT_EQ(links->GetSubBlockCountDirect(), static_cast<INT>(c.links.size())) << c.mime;
    for (const auto& [readable, type] : c.links) {
      bool found = false;
      for (INT i = 0; i < links->GetSubBlockCountDirect(); ++i) {
        CZIBVOKRTFHyperlink* link = links->GetHyperlinkAt(i);
        found = found ||
                (link->GetHyperlinkUnicode().GetCString().view() == readable && link->GetType().GetValue() == type);
      }
      EXPECT_TRUE(found) << Narrow(readable) << " " << type << "\n" << c.mime;
    }
    // Positions of the scan hold in the body's text.
    const std::u16string text(body.GetTextRTF().GetCString().view());
    ExpectPositionsHold(text, VOKScanBodyHyperlinks(text, body.GetBodyKind()));
  }
}

TEST_F(HyperlinkActionsTest, ALinkAsTheNoticeWritesItIntoHtmlInRtf) {
  // The anchor tag, the field instruction (backslashes doubled once more)
  // and the field result of one link to a share path: three records, one
  // readable link.
  CZIBVOKRTF block;
  block.GetTextRTF() = CString(
      u"{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <p>}Moved: "
      u"{\\*\\htmltag0 <A HREF=\"file://\\\\\\\\srv\\\\share\\\\a.doc\">}"
      u"\\htmlrtf {\\field{\\*\\fldinst{HYPERLINK "
      u"\"file://\\\\\\\\\\\\\\\\srv\\\\\\\\share\\\\\\\\a.doc\"}}"
      u"{\\fldrslt\\cf1\\ul \\htmlrtf0 \"file://\\\\\\\\srv\\\\share\\\\a.doc\""
      u"\\htmlrtf }\\htmlrtf0 \\htmlrtf }\\htmlrtf0 {\\*\\htmltag8 </A>}{\\*\\htmltag64 </p>}}");
  CZIBVOKRTFHyperlinks* links = Scan(block);
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->GetSubBlockCountDirect(), 3);
  DWORD types = 0;
  for (INT i = 0; i < 3; ++i) {
    CZIBVOKRTFHyperlink* link = links->GetHyperlinkAt(i);
    // In the RTF the server name has four backslashes before it in the tag and in the result, and
    // eight in the instruction; all three must come down to the same two.
    EXPECT_EQ(std::u16string(link->GetHyperlinkUnicode().GetCString().view()), u"file://\\\\srv\\share\\a.doc")
        << link->GetType().GetValue();
    // Each type sets its own bit. Three links giving three different bits means that each type
    // occurs exactly once, whatever the order of the list.
    types |= 1u << link->GetType().GetValue();
  }
  EXPECT_EQ(types, (1u << kHyperlinkFieldCode) | (1u << kHyperlinkFieldText) | (1u << kHyperlinkHtmlTag));
}

TEST_F(HyperlinkActionsTest, ABodyInTheCodePageItsRtfNames) {
  // Windows-1251: the visible link text is read in that page.
  CZIBVOKRTF block;
  block.GetTextRTF() = CString(
      u"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
      u"{\\field{\\*\\fldinst{HYPERLINK \"http://xn--e1afmkfd.xn--p1ai/\"}}{\\fldrslt "
      u"\"http://\\'ef\\'f0\\'e8\\'ec\\'e5\\'f0.\\'f0\\'f4/\"}}\\par}");
  CZIBVOKRTFHyperlinks* links = Scan(block);
  ASSERT_NE(links, nullptr);
  // The instruction and the result hold different URLs, so they stay two links. The name in the
  // instruction is left in its xn-- form, and the escapes in the result are read in page 1251,
  // where \'ef is U+043F.
  ASSERT_EQ(links->GetSubBlockCountDirect(), 2);
  EXPECT_NE(ByReadable(links, u"http://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/"), nullptr);
  EXPECT_NE(ByReadable(links, u"http://xn--e1afmkfd.xn--p1ai/"), nullptr);
}

TEST_F(HyperlinkActionsTest, TheMessagesOfTheMailboxFixtureAndALongBody) {
  // Every message the fixture generator writes (plain, HTML with its text
  // alternative, attachments) scans, and finds no link where none is.
  const std::string generated = m_root.Path() + "/generated";
  ASSERT_TRUE(platform_test::MakeMaildirFixture(generated, {"--users", "3", "--messages", "6"}));
  int scanned = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(generated + "/mail")) {
    const std::string folder = entry.path().parent_path().filename().string();
    // In a Maildir, delivered messages lie in "cur" and "new"; whatever else the generator writes
    // below the mail folder is passed over.
    if (!entry.is_regular_file() || (folder != "cur" && folder != "new")) continue;
    // Opened as binary so that the line ends reach the delivery exactly as they were written.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    CZIBVOKMapiMessage message;
    Open(Deliver(bytes.str()), message);
    CZIBVOKMapiMessageBody& body = message.GetBody();
    CVOKObject* data = nullptr;
    ASSERT_TRUE(VOKGetDataItemObject(body, CString(u"Data"), data)) << Codes(body);
    // A body that has no RTF is left out here because the action reports an error for text that is
    // not RTF. It is not counted as scanned either.
    if (body.GetNoRTF().GetValue()) continue;
    CZIBVOKRTFHyperlinks* links = Scan(body);
    ASSERT_NE(links, nullptr) << entry.path();
    EXPECT_EQ(links->GetSubBlockCountDirect(), 0) << entry.path();
    ++scanned;
  }
  // Guards the loop itself: if the generator wrote nothing, or if nearly all bodies were skipped,
  // the checks inside would pass without having tested much.
  EXPECT_GE(scanned, 10);

  // A body of far more than 32000 characters, its link at the end.
  std::u16string words;
  while (words.size() < 200000) words += u"word after word ";
  const std::u16string html = u"<html><body><p>" + words + u"</p><p>end http://last.example/x here</p></body></html>";
  CZIBVOKRTF block;
  // The filler is 16 characters repeated until it reaches 200000, that is 12500 times. It is plain
  // ASCII, as the widening of the RTF needs.
  block.GetTextRTF() = CString(Wide(platform::EncapsulateHtmlInRtf(html)).c_str());
  CZIBVOKRTFHyperlinks* links = Scan(block);
  ASSERT_EQ(links->GetSubBlockCountDirect(), 1);
  EXPECT_NE(ByReadable(links, u"http://last.example/x"), nullptr);
}

}  // namespace
