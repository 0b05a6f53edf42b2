// Messages read, changed and written back: small messages that show one
// shape each, and real mail nobody here wrote, the MIME test messages that
// Debian packages ship (digests, nested multiparts, signed mail, encoded
// words, bad wraps and boundaries; scripts/setup installs them).
#include <glob.h>

#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/mime/rtf_body.h"
#include "testsupport/test_files.h"
#include "testsupport/mime_text.h"

namespace platform {
namespace mime_writing_tests {

// In a MAPI property tag the upper 16 bits name the property and the lower 16 its type. 0x001F is
// a UTF-16 string and 0x0102 is binary, so the tests below fill and read MimeProperty::text for
// the first kind and MimeProperty::bytes for the second. A tag with the other type would leave the
// checked field unused.
constexpr ULONG kSubjectW = 0x0037001F;
constexpr ULONG kBodyW = 0x1000001F;
constexpr ULONG kAttachDataBin = 0x37010102;
constexpr ULONG kAttachLongFilenameW = 0x3707001F;

// The files of the public MIME corpora.
std::vector<std::string> CorpusFiles() { return platform_test::MimeCorpusFiles(); }

// What follows the header block: from the first empty line on.
std::string_view BodyOf(std::string_view bytes) {
  // `at` stands at the start of a line on every round, so a line break found there means an empty
  // line. The result includes that empty line: "A: b\n\nhi" gives "\nhi". It is a view into the
  // caller's bytes, which must outlive it.
  for (size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '\n' || bytes.substr(at, 2) == "\r\n") return bytes.substr(at);
    const size_t end = bytes.find('\n', at);
    // The last line has no line break, so no empty line can follow. A message of headers alone
    // therefore has an empty body here.
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {};
}

// Takes the text by value and moves it into the property, ready to hand to SetProperty.
MimeProperty Subject(std::u16string text) {
  MimeProperty value;
  value.tag = kSubjectW;
  value.text = std::move(text);
  return value;
}

// Nested multiparts whose closing boundaries follow one another, a text
// line that reads as a boundary with blanks after it, a boundary with blanks
// after it, a header wrapped without a blank, and an empty part.
const char kNested[] =
    "From: Ann <ann@example.test>\n"
    "Subject: nested\n"
    "X-Wrapped: first half\n"
    "second half without a blank\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "--outer\n"
    "Content-Type: multipart/signed; boundary=\"signed\"; protocol=\"application/pgp-signature\"\n"
    "\n"
    "--signed\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\n"
    "\n"
    "--alt\n"
    "Content-Type: text/plain\n"
    "\n"
    "Plain text.\n"
    "--alt \t\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>HTML</p>\n"
    "--alt--\n"
    "--signed\n"
    "Content-Type: application/pgp-signature\n"
    "\n"
    "SIGNATURE\n"
    "--signed--\n"
    "--outer\n"
    "--outer\n"
    "Content-Type: application/octet-stream; name=\"a.bin\"\n"
    "Content-Disposition: attachment; filename=\"a.bin\"\n"
    "\n"
    "first\n"
    "--outer\n"
    "Content-Type: application/octet-stream; name=\"b.bin\"\n"
    "Content-Disposition: attachment; filename=\"b.bin\"\n"
    "\n"
    "second\n"
    "--outer--\n"
    "epilogue\n";

// Works in two steps on one message: first a header change, which must leave the body alone, then
// an attachment change, which must leave what precedes the attachment alone. The second save
// carries both changes, so comparisons with the original bytes are made on the body only.
TEST(MimeWriting, OnlyWhatChangedIsWrittenAnew) {
  const std::string bytes = kNested;
  std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
  ASSERT_NE(message, nullptr);
  // Nothing has been set yet, so the writer has to give back the input itself, with its odd
  // boundary lines and the badly wrapped header.
  EXPECT_EQ(message->Serialize(), bytes);
  ASSERT_EQ(message->SetProperty(Subject(u"changed")), MimeSetResult::kDone);
  const std::string headersOnly = message->Serialize();
  // BodyOf starts at the empty line, so this says nothing about the headers. The next check covers
  // those: the header that was not set keeps its own bytes.
  EXPECT_EQ(BodyOf(headersOnly), BodyOf(bytes));
  EXPECT_NE(headersOnly.find("X-Wrapped: first half\n"), std::string::npos);

  // The second attachment changes: everything before it stays byte for byte.
  ASSERT_EQ(message->AttachmentNumbers().size(), 2u);
  // kAttachDataBin is a binary property, so the new content goes into `bytes`.
  MimeProperty data;
  data.tag = kAttachDataBin;
  data.bytes = "replaced";
  // Attachments are numbered from 0 in file order: 0 is a.bin and 1 is b.bin. The signature part
  // and the empty part between the two "--outer" lines take no number, which is why the count
  // above is 2.
  ASSERT_EQ(message->SetAttachmentProperty(1, data), MimeSetResult::kDone);
  const std::string saved = message->Serialize();
  // Only a guard. If the marker were not in the text, the find calls below would give npos,
  // substr(0, npos) would take the whole body, and the comparison would no longer mean "everything
  // before the second attachment".
  const size_t changedPart = bytes.find("--outer\nContent-Type: application/octet-stream; name=\"b.bin\"");
  ASSERT_NE(changedPart, std::string::npos);
  // Compares the bodies up to, but not including, the boundary line that opens b.bin. The header
  // block is left out because the subject was changed above.
  EXPECT_EQ(
      BodyOf(saved).substr(0, BodyOf(bytes).find("--outer\nContent-Type: application/octet-stream; name=\"b.bin\"")),
      BodyOf(bytes).substr(0, BodyOf(bytes).find("--outer\nContent-Type: application/octet-stream; name=\"b.bin\"")));
  // The expected tail is 20 characters long: a line break, the 9 of "--outer--", a line break, the
  // 8 of "epilogue" and a last line break. It shows that the closing boundary and the text after
  // it survive behind the replaced data.
  EXPECT_EQ(saved.substr(saved.size() - 20), "\n--outer--\nepilogue\n");
  std::unique_ptr<MimeMessage> again = MimeMessage::Parse(saved);
  ASSERT_NE(again, nullptr);
  MimeProperty value;
  // Asks the reparsed message, so the value comes from the written bytes and not from what the
  // first object still holds in memory.
  ASSERT_TRUE(again->GetAttachmentProperty(1, kAttachDataBin, value));
  EXPECT_EQ(value.bytes, "replaced");
  ASSERT_TRUE(again->GetAttachmentProperty(0, kAttachDataBin, value));
  // The part holds "first\n" in the file, yet reads as "first": in MIME the line break before a
  // boundary line belongs to the boundary.
  EXPECT_EQ(value.bytes, "first");
  ASSERT_TRUE(again->GetProperty(kBodyW, value));
  // The text lies three multiparts deep, mixed, then signed, then alternative. It ends at the line
  // "--alt \t", so a reader that did not accept blanks after a boundary would run on into the HTML
  // part.
  EXPECT_EQ(value.text, u"Plain text.");
  // Reading and writing the saved bytes once more changes nothing, so repeated saves do not drift.
  EXPECT_EQ(again->Serialize(), saved);
}

// Adds one attachment to each shape, saves, and reads the result back. The new part has to be
// counted, be the last attachment, hold its data, and leave the message's own text body as it was.
TEST(MimeWriting, ANewPartReadsBackWhereItsBoundaryWouldNotHoldIt) {
  // An embedded message whose own multipart, never closed, has the outer
  // boundary (with a boundary line of its own, and with none); and a
  // boundary of characters no boundary line holds.
  const std::string shapes[] = {
      "From: a@example.test\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n--outer\n"
      "Content-Type: text/plain\n\nBody.\n--outer\nContent-Type: message/rfc822\n\n"
      "From: b@example.test\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n--outer\n"
      "Content-Type: text/plain\n\nInner.\n",
      "From: a@example.test\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n--outer\n"
      "Content-Type: text/plain\n\nBody.\n--outer\nContent-Type: message/rfc822\n\n"
      "From: b@example.test\nContent-Type: multipart/mixed; boundary=\"outer\"\n\nOnly a preface.\n",
      std::string("From: a@example.test\nContent-Type: multipart/mixed; boundary=\"out\x01er\"\n\n--out\x01er\n"
                  "Content-Type: text/plain\n\nBody.\n--out\x01er--\n"),
  };
  // Each shape gets a freshly parsed message, so no change carries over from one to the next.
  for (const std::string& bytes : shapes) {
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
    ASSERT_NE(message, nullptr);
    // The check after saving is relative to this count, because the shapes do not hold the same
    // parts: the third has a single text part and no embedded message.
    const size_t before = message->AttachmentNumbers().size();
    // The returned number addresses the new attachment in this object. The reparsed message
    // numbers its attachments itself, so there the new one is looked up as the last of
    // AttachmentNumbers().
    const LONG added = message->CreateAttachment();
    MimeProperty data;
    data.tag = kAttachDataBin;
    data.bytes = "added";
    ASSERT_EQ(message->SetAttachmentProperty(added, data), MimeSetResult::kDone);
    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
    ASSERT_NE(saved, nullptr);
    // One more than before, neither more nor fewer: a new part swallowed by the unclosed embedded
    // message would leave the count as it was.
    ASSERT_EQ(saved->AttachmentNumbers().size(), before + 1);
    MimeProperty value;
    ASSERT_TRUE(saved->GetAttachmentProperty(saved->AttachmentNumbers().back(), kAttachDataBin, value));
    EXPECT_EQ(value.bytes, "added");
    ASSERT_TRUE(saved->GetProperty(kBodyW, value));
    // The outer message's text must still be the body; neither the embedded message's "Inner." nor
    // the added data may take its place.
    EXPECT_EQ(value.text, u"Body.");
  }
}

// A body or text attachment holding a line that is a boundary of the
// multiparts it is written into, followed by part headers: written as it
// stands, the line would begin a part of its own (a forged attachment) and
// cut the text short.
std::string ForgedLines(const std::vector<std::string>& boundaries) {
  // For every boundary the text gets an opening line, part headers with a file name, an empty
  // line, some data and the closing line. With {"outer", "alt"} that is a complete false part for
  // "outer" followed by one for "alt". "Regards." comes last, so finding it later shows that
  // nothing was cut off. The line ends are CRLF, the form in which text bodies read back.
  std::string text = "Dear Ann,\r\n";
  for (const std::string& boundary : boundaries) {
    text += "--" + boundary +
            "\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
            "filename=\"evil.exe\"\r\n\r\nTVqQAAMAAAAEAAAA\r\n--" +
            boundary + "--\r\n";
  }
  return text + "Regards.\r\n";
}

// Writes the forged text into four places, a text body in two different structures, an HTML body
// and a text attachment. After a save and a new read the number of attachments must be unchanged,
// none may bear the forged name, and the written content must still be there.
TEST(MimeWriting, NoLineOfAWrittenBodyOrTextBeginsAPart) {
  const std::string mixed =
      "From: a@example.test\nSubject: s\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n--outer\n"
      "Content-Type: text/plain\n\nBody.\n--outer\nContent-Type: text/plain; name=\"notes.txt\"\n"
      "Content-Disposition: attachment; filename=\"notes.txt\"\n\nnotes\n--outer--\n";
  // Here the body sits in an inner alternative, so lines for both "outer" and "alt" are real
  // boundaries around it. In `mixed` only "outer" is one.
  const std::string alternative =
      "From: a@example.test\nSubject: s\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n--outer\n"
      "Content-Type: multipart/alternative; boundary=\"alt\"\n\n--alt\nContent-Type: text/plain\n\nBody.\n"
      "--alt\nContent-Type: text/html\n\n<p>Body.</p>\n--alt--\n--outer\n"
      "Content-Type: application/pdf; name=\"a.pdf\"\nContent-Disposition: attachment; filename=\"a.pdf\"\n\n"
      "%PDF\n--outer--\n";
  // The HTML body is a binary property, so it travels in `bytes`, unlike the plain body in `text`.
  constexpr ULONG kHtml = 0x10130102;
  struct Case {
    const char* what;
    // A reference, not a copy: `mixed` and `alternative` are declared before the table and outlive
    // it.
    const std::string& bytes;
    ULONG tag;  // the body property written, or the attachment data
  };
  const Case cases[] = {
      {"a text body in a mixed multipart", mixed, kBodyW},
      {"a text attachment's data", mixed, kAttachDataBin},
      {"a text body in an alternative inside a mixed multipart", alternative, kBodyW},
      {"an HTML body in an alternative inside a mixed multipart", alternative, kHtml},
  };
  const std::string forged = ForgedLines({"outer", "alt"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(c.bytes);
    ASSERT_NE(message, nullptr);
    // Taken before the write, because the two messages are compared against their own counts.
    const size_t attachments = message->AttachmentNumbers().size();
    MimeProperty value;
    value.tag = c.tag;
    if (c.tag == kBodyW) {
      // Widens byte by byte, which is right only because the forged text is plain ASCII.
      value.text = std::u16string(forged.begin(), forged.end());
      ASSERT_EQ(message->SetProperty(value), MimeSetResult::kDone);
    } else if (c.tag == kHtml) {
      value.bytes = "<pre>" + forged + "</pre>\r\n";
      ASSERT_EQ(message->SetProperty(value), MimeSetResult::kDone);
    } else {
      value.bytes = forged;
      // Number 0 is notes.txt, the only attachment of `mixed`. Its part is text/plain, so its data
      // could be written as it stands, and boundary-like lines in it matter as much as in a body.
      ASSERT_EQ(message->SetAttachmentProperty(0, value), MimeSetResult::kDone);
    }
    const std::string written = message->Serialize();
    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(written);
    ASSERT_NE(saved, nullptr);
    // A forged line taken for a boundary would add a part and raise the count. The written message
    // is printed on failure, since the fault would show in its bytes.
    ASSERT_EQ(saved->AttachmentNumbers().size(), attachments) << written;
    for (const LONG number : saved->AttachmentNumbers()) {
      MimeProperty name;
      // An attachment without a long file name is passed over; the count above already covers it.
      if (saved->GetAttachmentProperty(number, kAttachLongFilenameW, name)) {
        EXPECT_NE(name.text, u"evil.exe");
      }
    }
    MimeProperty back;
    if (c.tag == kBodyW) {
      ASSERT_TRUE(saved->GetProperty(kBodyW, back));
      // The plain body and, further down, the attachment data have to come back exactly, forged
      // lines included. The HTML is checked only for its last line, which leaves the writer free
      // in how it represents the rest.
      EXPECT_EQ(back.text, value.text);
    } else if (c.tag == kHtml) {
      ASSERT_TRUE(saved->GetProperty(kHtml, back));
      EXPECT_NE(back.bytes.find("Regards."), std::string::npos);
    } else {
      ASSERT_TRUE(saved->GetAttachmentProperty(0, kAttachDataBin, back));
      EXPECT_EQ(back.bytes, forged);
    }
  }
}

// Files a mail server serves that are no well-formed message open as a
// lenient reader opens them, write themselves back unchanged, and take new
// headers without losing what they hold.
TEST(MimeWriting, MalformedFilesAServerServesOpen) {
  // `bytes` is the file as served; `subject` and `body` are what a reader should make of it. An
  // empty `subject` means the property is expected to be missing.
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string subject;  // read from the file
    std::u16string body;
  };
  // The expected bodies show how text is read: a bare LF becomes CRLF, and a file without a final
  // line break does not gain one. In the rows without headers the first line is no header, so the
  // file counts as body from its first byte. In the last row the leading empty line is a header
  // block of no lines, and the body starts after it.
  const Case cases[] = {
      {"a first header line that begins with a blank",
       " From: Ann <ann@example.test>\nSubject: Minutes\nTo: bob@example.test\n\nThe minutes.\n", u"Minutes",
       u"The minutes.\r\n"},
      {"no header at all", "// Not an RFC-822 Document", u"", u"// Not an RFC-822 Document"},
      {"no header block", "Hello Bob,\r\nsee you.\r\n", u"", u"Hello Bob,\r\nsee you.\r\n"},
      {"an empty header block", "\nOnly a body.\n", u"", u"Only a body.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(c.bytes);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Serialize(), c.bytes);
    MimeProperty value;
    // GetProperty reports whether the property exists, so for the rows without a Subject it has to
    // return false. `value` is new in each round, which makes the comparison with an empty text
    // below hold for those rows. In the first row the Subject is found although the line before it
    // is malformed.
    EXPECT_EQ(message->GetProperty(kSubjectW, value), !c.subject.empty());
    EXPECT_EQ(value.text, c.subject);
    ASSERT_TRUE(message->GetProperty(kBodyW, value));
    EXPECT_EQ(value.text, c.body);
    EXPECT_TRUE(message->AttachmentNumbers().empty());

    // For the files without headers this has to create a header block and separate it from the old
    // content. Without that separation the first body line would be read as part of the headers,
    // and the body check at the end would fail.
    ASSERT_EQ(message->SetProperty(Subject(u"Filed")), MimeSetResult::kDone);
    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
    ASSERT_NE(saved, nullptr);
    ASSERT_TRUE(saved->GetProperty(kSubjectW, value));
    EXPECT_EQ(value.text, u"Filed");
    ASSERT_TRUE(saved->GetProperty(kBodyW, value));
    EXPECT_EQ(value.text, c.body);
  }
  // Empty input gives no message at all, in contrast to the malformed files above.
  EXPECT_EQ(MimeMessage::Parse(""), nullptr);
}

// A picture the HTML body shows by its content ID is part of the body the
// reader sees, not an attachment; one the body does not show is.
TEST(MimeWriting, APictureTheHtmlShowsIsNoAttachment) {
  // Four parts besides the HTML test the rule. The chart is shown although it has a file name and
  // a disposition. The logo needs the URL decoded first: "CID:" in capitals, and "%25" standing
  // for "%", so "logo%25small" matches the ID "logo%small". unused.png lies in the same
  // multipart/related but no image refers to it, and a.pdf has a content ID that the HTML never
  // mentions.
  const std::string bytes =
      "From: a@example.test\nSubject: s\nContent-Type: multipart/mixed; boundary=\"outer\"\n\n--outer\n"
      "Content-Type: multipart/related; boundary=\"rel\"\n\n--rel\nContent-Type: text/html\n\n"
      "<p>Figures</p><img src=\"cid:chart@example.test\"><img src='CID:logo%25small@example.test'>\n--rel\n"
      "Content-Type: image/png; name=\"chart.png\"\nContent-Disposition: inline; filename=\"chart.png\"\n"
      "Content-ID: <chart@example.test>\nContent-Transfer-Encoding: base64\n\niVBORw0KGgo=\n--rel\n"
      "Content-Type: image/gif; name=\"logo.gif\"\nContent-ID: <logo%small@example.test>\n\nGIF89a\n--rel\n"
      "Content-Type: image/png; name=\"unused.png\"\nContent-ID: <unused@example.test>\n\nPNG\n--rel--\n"
      "--outer\nContent-Type: application/pdf; name=\"a.pdf\"\nContent-Disposition: attachment; filename=\"a.pdf\"\n"
      "Content-ID: <a@example.test>\n\n%PDF\n--outer--\n";
  std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
  ASSERT_NE(message, nullptr);
  std::vector<std::u16string> names;
  for (const LONG number : message->AttachmentNumbers()) {
    MimeProperty name;
    // A name is required of every attachment, so one without a name stops the test instead of
    // being left out of the list.
    ASSERT_TRUE(message->GetAttachmentProperty(number, kAttachLongFilenameW, name));
    names.push_back(name.text);
  }
  // Compares names and order at once: file order, with chart.png and logo.gif missing.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"unused.png", u"a.pdf"}));
  // A new attachment leaves the shown pictures where they are.
  message->CreateAttachment();
  std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
  ASSERT_NE(saved, nullptr);
  // The two listed above and the new one. The shown pictures are still not counted after the
  // message has been written and read again.
  EXPECT_EQ(saved->AttachmentNumbers().size(), 3u);
  EXPECT_NE(message->Serialize().find("Content-ID: <chart@example.test>"), std::string::npos);
}

// The HTML body written back as the RTF that carries it, with a notice
// added to the HTML as the body actions add it.
MimeProperty RtfOfHtml(const std::string& html) {
  // HTML reaches the message through three steps: widened to UTF-16, wrapped in RTF that
  // encapsulates HTML, then compressed into the form this property holds. The widening takes one
  // byte as one character, so the HTML passed in should be ASCII; a UTF-8 sequence would be split
  // into its bytes.
  MimeProperty value;
  value.tag = 0x10090102;  // PR_RTF_COMPRESSED
  value.bytes = CompressRtf(EncapsulateHtmlInRtf(std::u16string(html.begin(), html.end())));
  return value;
}

std::u16string PlainAlternative(const MimeMessage& message) {
  MimeProperty value;
  return message.GetProperty(kBodyW, value) ? value.text : u"<none>";
}

// A message of two alternatives whose HTML gets a notice: the plain text
// keeps its own words with the notice added where the HTML has it (top,
// bottom, an entry added inside it), and taking the notice out again gives
// the own words back.
TEST(MimeWriting, ThePlainAlternativeKeepsItsOwnWordsWithTheNotice) {
  // The tests below only ever write the RTF property. What happens to the plain alternative is
  // therefore the message's own doing, and that is what they check.
  const std::string page = "<html><body><p>Rich words.</p></body></html>";
  const std::string bytes =
      "From: a@example.test\nSubject: s\nContent-Type: multipart/alternative; boundary=\"alt\"\n\n--alt\n"
      "Content-Type: text/plain\n\nPlain words\nof my own.\n--alt\nContent-Type: text/html\n\n" +
      page + "\n--alt--\n";
  const std::string notice = "<p>---</p><p>a.pdf was moved to file://share/a.pdf</p><p>---</p>";
  const std::string entry = "<p>b.zip was moved to file://share/b.zip</p>";
  std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
  ASSERT_NE(message, nullptr);
  // Read through the message and not typed in, so later comparisons use the text in the form the
  // reader gives it, with CRLF line ends.
  const std::u16string own = PlainAlternative(*message);
  ASSERT_EQ(own, u"Plain words\r\nof my own.");

  ASSERT_EQ(message->SetProperty(RtfOfHtml("<html><body><p>Rich words.</p>" + notice + "</body></html>")),
            MimeSetResult::kDone);
  // The text is taken from the written bytes after a new read, which shows that the change reached
  // the file.
  std::u16string text = PlainAlternative(*MimeMessage::Parse(message->Serialize()));
  // Only the beginning is compared. How the notice is set off from the words, with blank lines or
  // not, is left open.
  EXPECT_EQ(text.substr(0, own.size()), own) << "the own words stay first";
  EXPECT_NE(text.find(u"a.pdf was moved to file://share/a.pdf"), std::u16string::npos);

  // A second entry goes inside the notice, after the first.
  const std::string twice = "<html><body><p>Rich words.</p><p>---</p><p>a.pdf was moved to file://share/a.pdf</p>" +
                            entry + "<p>---</p></body></html>";
  // Goes to the same message, so the plain text being changed already holds the first notice. The
  // entry has to be fitted into it and not added as a second notice.
  ASSERT_EQ(message->SetProperty(RtfOfHtml(twice)), MimeSetResult::kDone);
  text = PlainAlternative(*MimeMessage::Parse(message->Serialize()));
  EXPECT_EQ(text.substr(0, own.size()), own);
  // The order of three positions proves the place: the a.pdf line, then the b.zip line, then a
  // "---" searched for from the b.zip line on, which can only be the closing rule of the notice.
  const size_t first = text.find(u"a.pdf was moved");
  const size_t second = text.find(u"b.zip was moved");
  ASSERT_NE(second, std::u16string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(text.find(u"---", second) != std::u16string::npos, true) << "inside the notice";

  // The notice taken out: the own words alone.
  ASSERT_EQ(message->SetProperty(RtfOfHtml(page)), MimeSetResult::kDone);
  // Full equality this time: taking the notice out may leave no rule, entry or blank line behind.
  EXPECT_EQ(PlainAlternative(*MimeMessage::Parse(message->Serialize())), own);

  // At the top.
  std::unique_ptr<MimeMessage> top = MimeMessage::Parse(bytes);
  // Starts from the original bytes in a new object, so the edits made above have no influence.
  ASSERT_EQ(top->SetProperty(RtfOfHtml("<html><body>" + notice + "<p>Rich words.</p></body></html>")),
            MimeSetResult::kDone);
  text = PlainAlternative(*MimeMessage::Parse(top->Serialize()));
  // The mirror image of the earlier check: the end of the text is compared, since the notice now
  // stands in front.
  EXPECT_EQ(text.substr(text.size() - own.size()), own) << "the own words stay last";
  EXPECT_NE(text.find(u"a.pdf was moved"), std::u16string::npos);
}

// A plain alternative that says other words than its HTML, with the notice
// put between the HTML's paragraphs where no line of the plain text stands
// beside it: the plain text keeps its words and gains the notice, and
// never takes the HTML's words in their place.
TEST(MimeWriting, APlainAlternativeWithOtherWordsKeepsThemWhereTheNoticeHasNoPlaceInIt) {
  // The two alternatives share no line, so the position of the notice in the HTML cannot be
  // carried over by matching lines. The test fixes what is expected instead.
  const std::string bytes =
      "From: a@example.test\nSubject: s\nContent-Type: multipart/alternative; boundary=\"alt\"\n\n--alt\n"
      "Content-Type: text/plain\n\nHello Bob,\nthe figures follow.\n--alt\nContent-Type: text/html\n\n"
      "<html><body><p>Dear Robert,</p><p>Please find the quarterly figures.</p><p>Regards, Ann</p></body></html>"
      "\n--alt--\n";
  const std::string notice = "<p>a.pdf was moved to file://share/a.pdf</p>";
  struct Case {
    const char* where;
    std::string html;
    // Whether the notice should stand before the plain words. With one of three HTML paragraphs
    // above it, it belongs at the top; with two of three above it, at the bottom.
    bool atTop;
  };
  const Case cases[] = {
      {"after the greeting",
       "<html><body><p>Dear Robert,</p>" + notice +
           "<p>Please find the quarterly figures.</p><p>Regards, Ann</p></body></html>",
       true},
      {"before the farewell",
       "<html><body><p>Dear Robert,</p><p>Please find the quarterly figures.</p>" + notice +
           "<p>Regards, Ann</p></body></html>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
    ASSERT_NE(message, nullptr);
    const std::u16string own = PlainAlternative(*message);
    ASSERT_EQ(own, u"Hello Bob,\r\nthe figures follow.");
    ASSERT_EQ(message->SetProperty(RtfOfHtml(c.html)), MimeSetResult::kDone);
    const std::u16string text = PlainAlternative(*MimeMessage::Parse(message->Serialize()));
    // A narrow copy for the failure messages only; the checks use `text`.
    const std::string shown(text.begin(), text.end());
    // Looks for the two lines as one unbroken run, so a notice placed between them would fail
    // here.
    EXPECT_NE(text.find(own), std::u16string::npos) << shown;
    EXPECT_NE(text.find(u"a.pdf was moved to file://share/a.pdf"), std::u16string::npos) << shown;
    // "Robert" and "quarterly" occur only in the HTML, so finding either means its words were
    // taken over. "figures" would prove nothing, because both alternatives use it.
    EXPECT_EQ(text.find(u"Robert"), std::u16string::npos) << "the HTML's words: " << shown;
    EXPECT_EQ(text.find(u"quarterly"), std::u16string::npos) << "the HTML's words: " << shown;
    // Compares positions, which means something only when both texts are present; the two checks
    // above report it if one is not.
    EXPECT_EQ(text.find(u"a.pdf was moved") < text.find(own), c.atTop) << shown;
  }
}

// Real mail whose plain alternative says other words than its HTML (one
// of Python's e-mail test messages: "test" where the HTML says "text"), with
// a notice above the HTML's words and an entry below them, so that the
// change spans lines the plain text does not hold.
TEST(MimeCorpus, APlainAlternativeWithOtherWordsKeepsThemWithTheNotice) {
  std::string file;
  for (const std::string& candidate : CorpusFiles()) {
    // Picks the file by its name, the last 10 characters of the path, wherever it is installed.
    // The length test comes first because size() - 10 would wrap around for a shorter path and
    // compare would throw.
    if (candidate.size() >= 10 && candidate.compare(candidate.size() - 10, 10, "msg_15.txt") == 0) file = candidate;
  }
  ASSERT_FALSE(file.empty()) << "run scripts/setup";
  std::unique_ptr<MimeMessage> message = MimeMessage::Parse(platform_test::ReadAll(file));
  ASSERT_NE(message, nullptr);
  const std::u16string own = PlainAlternative(*message);
  // Makes sure the installed file is the one this test is about; otherwise the checks for "test"
  // against "text" at the end would say nothing.
  ASSERT_NE(own.find(u"Some removed test."), std::u16string::npos) << std::string(own.begin(), own.end());
  MimeProperty html;
  ASSERT_TRUE(message->GetProperty(0x10130102, html));
  std::string page = html.bytes;
  // The entry below the words goes in first, and the start tag is searched for afterwards, so its
  // position is already right for the changed page. The 6 added to it is the length of "<BODY>",
  // which puts the notice just inside the element.
  const size_t end = page.find("</BODY>");
  ASSERT_NE(end, std::string::npos);
  page.insert(end, "<p>b.zip was moved to file://share/b.zip</p>");
  const size_t start = page.find("<BODY>");
  ASSERT_NE(start, std::string::npos);
  page.insert(start + 6, "<p>xx.gif was moved to file://share/xx.gif</p>");
  ASSERT_EQ(message->SetProperty(RtfOfHtml(page)), MimeSetResult::kDone);
  std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
  ASSERT_NE(saved, nullptr);
  const std::u16string text = PlainAlternative(*saved);
  const std::string shown(text.begin(), text.end());
  EXPECT_NE(text.find(u"Some removed test."), std::u16string::npos) << shown;
  // The HTML's wording of the same sentence. Together with the check above it shows that the plain
  // text was edited and not made anew from the HTML.
  EXPECT_EQ(text.find(u"Some removed text."), std::u16string::npos) << shown;
  EXPECT_NE(text.find(u"xx.gif was moved to file://share/xx.gif"), std::u16string::npos) << shown;
  EXPECT_NE(text.find(u"b.zip was moved to file://share/b.zip"), std::u16string::npos) << shown;
}

// Real mail: the postcard of MIME::Explode's examples keeps its plain words.
TEST(MimeCorpus, APostcardKeepsItsPlainWordsWithTheNotice) {
  const std::string file = "/usr/share/doc/libmime-explode-perl/examples/testmsgs/bluedot-postcard.msg";
  const std::string bytes = platform_test::ReadAll(file);
  // An empty result is treated as the file not being installed.
  ASSERT_FALSE(bytes.empty()) << "run scripts/setup";
  std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
  ASSERT_NE(message, nullptr);
  MimeProperty html;
  ASSERT_TRUE(message->GetProperty(0x10130102, html));
  std::string changed = html.bytes;
  // The notice goes right behind the first rule in the HTML; 4 is the length of "<HR>".
  const size_t end = changed.find("<HR>");
  ASSERT_NE(end, std::string::npos);
  changed.insert(end + 4, "<p>report.pdf was moved to file://share/report.pdf</p>");
  ASSERT_EQ(message->SetProperty(RtfOfHtml(changed)), MimeSetResult::kDone);
  std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
  ASSERT_NE(saved, nullptr);
  const std::u16string text = PlainAlternative(*saved);
  // The blanks before the line breaks are part of the expected text. Plain text rebuilt from the
  // HTML would have other words, and a tidied copy would lose these blanks.
  EXPECT_NE(text.find(u"Having a wonderful time... \r\nwish you were looking at HTML \r\ninstead of this boring text!"),
            std::u16string::npos)
      << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(u"report.pdf was moved to file://share/report.pdf"), std::u16string::npos);
  // The picture the HTML shows is no attachment and stays with the body.
  EXPECT_TRUE(saved->AttachmentNumbers().empty());
  // The header is searched for in the sender's own spelling, "Content-Id" and no angle brackets,
  // so the picture's part has to be kept as it was written.
  EXPECT_NE(message->Serialize().find("Content-Id: my-graphic"), std::string::npos);
}

TEST(MimeCorpus, TheCorporaAreThere) {
  // Two corpora of about 80 messages; scripts/setup installs them.
  EXPECT_GE(CorpusFiles().size(), 70u) << "run scripts/setup";
}

// Runs every corpus file through an unchanged save, a save with a new subject, a new read and a
// second save. The files differ widely, so the checks compare a message with itself before and
// after and not with fixed values.
TEST(MimeCorpus, AChangedSubjectLeavesEveryBodyByteAndASecondSaveChangesNothing) {
  size_t read = 0;
  for (const std::string& file : CorpusFiles()) {
    SCOPED_TRACE(file);
    const std::string bytes = platform_test::ReadAll(file);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
    ASSERT_NE(message, nullptr) << "every file a mail server serves opens";
    ++read;
    EXPECT_EQ(message->Serialize(), bytes);
    ASSERT_EQ(message->SetProperty(Subject(u"Ge\u00E4ndert: a subject of its own")), MimeSetResult::kDone);
    const std::string once = message->Serialize();
    // A file that begins with no header is all body.
    if (BodyOf(once) != "\n" + bytes) {
      // For a file without headers the new subject becomes the whole header block and the old
      // bytes follow its empty line, so BodyOf(once) is "\n" + bytes. BodyOf(bytes) would be the
      // wrong thing to compare with there: it starts at the first empty line inside the text.
      EXPECT_EQ(BodyOf(once), BodyOf(bytes));
    }

    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(once);
    ASSERT_NE(saved, nullptr);
    MimeProperty subject;
    ASSERT_TRUE(saved->GetProperty(kSubjectW, subject));
    EXPECT_EQ(subject.text, u"Ge\u00E4ndert: a subject of its own");
    EXPECT_EQ(saved->Recipients().size(), message->Recipients().size());
    // `message` itself has been changed but not reread, so this compares the object in memory with
    // what its bytes read back as.
    EXPECT_EQ(saved->AttachmentNumbers(), message->AttachmentNumbers());
    MimeProperty body;
    MimeProperty bodyBefore;
    // Compares the two return values, because some messages may have no text body. Then both reads
    // must fail alike, and the two texts stay empty and equal.
    EXPECT_EQ(saved->GetProperty(kBodyW, body), message->GetProperty(kBodyW, bodyBefore));
    EXPECT_EQ(body.text, bodyBefore.text);
    ASSERT_EQ(saved->SetProperty(Subject(u"Ge\u00E4ndert: a subject of its own")), MimeSetResult::kDone);
    // Setting a subject to the value it already has gives the same bytes, so encoding and folding
    // come out the same on a header this writer wrote itself.
    EXPECT_EQ(saved->Serialize(), once);
  }
  // Guards against a loop that passes because it had little or nothing to read.
  EXPECT_GE(read, 70u);
}

TEST(MimeCorpus, AChangedAttachmentLeavesTheOtherPartsAsTheyRead) {
  size_t changed = 0;
  for (const std::string& file : CorpusFiles()) {
    SCOPED_TRACE(file);
    const std::string bytes = platform_test::ReadAll(file);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
    // A file without attachments has nothing to change here. It is skipped and does not count
    // towards the total checked at the end.
    if (message == nullptr || message->AttachmentNumbers().empty()) continue;
    // A second, untouched copy of the same message serves as the reference, since `message` is
    // about to change.
    std::unique_ptr<MimeMessage> before = MimeMessage::Parse(bytes);
    const LONG first = message->AttachmentNumbers().front();
    MimeProperty data;
    data.tag = kAttachDataBin;
    // Ends in a control character, so the data is more than ordinary text and has to come back
    // byte for byte from whatever encoding the part gets.
    data.bytes = "new bytes\x01";
    // An attachment whose data cannot be set this way is passed over and not counted as a failure;
    // the total below keeps such skips from emptying the test.
    if (message->SetAttachmentProperty(first, data) != MimeSetResult::kDone) continue;
    ++changed;
    const std::string once = message->Serialize();
    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(once);
    ASSERT_NE(saved, nullptr);
    // The numbering has to stay the same, because the loop below uses each number for both
    // messages.
    ASSERT_EQ(saved->AttachmentNumbers(), before->AttachmentNumbers());
    MimeProperty value;
    ASSERT_TRUE(saved->GetAttachmentProperty(first, kAttachDataBin, value));
    EXPECT_EQ(value.bytes, data.bytes);
    for (const LONG number : before->AttachmentNumbers()) {
      if (number == first) continue;
      MimeProperty was;
      // The data is compared as decoded, not as it stands in the file. The test title asks only
      // that the other parts read the same.
      ASSERT_TRUE(before->GetAttachmentProperty(number, kAttachDataBin, was));
      ASSERT_TRUE(saved->GetAttachmentProperty(number, kAttachDataBin, value));
      EXPECT_EQ(value.bytes, was.bytes) << number;
    }
    MimeProperty body;
    MimeProperty bodyBefore;
    EXPECT_EQ(saved->GetProperty(kBodyW, body), before->GetProperty(kBodyW, bodyBefore));
    EXPECT_EQ(body.text, bodyBefore.text);
    // Read and written again, it stays as it is.
    EXPECT_EQ(MimeMessage::Parse(once)->Serialize(), once);
  }
  // Both `continue` paths above lower this count, so it shows that enough real attachments were in
  // fact changed.
  EXPECT_GE(changed, 20u);
}

}  // namespace mime_writing_tests
}  // namespace platform

namespace platform {
namespace mime_writing_tests {

// The name and the address of the sender, which the tests below read from the From header and
// write to it.
constexpr ULONG kSentRepresentingNameW = 0x0042001F;
constexpr ULONG kSentRepresentingEmailW = 0x0065001F;

// The rows differ in what a header writer can get wrong: long non-ASCII text that needs several
// encoded words, literal text that looks like an encoded word, blanks and a tab at the ends, a
// long ASCII line that may be folded, and characters with a meaning in address lists.
// "=?utf-8?q?x?=" must read back as those characters and not as "x", so it cannot be written as it
// stands.
const std::u16string kHeaderTexts[] = {
    u"Gr\u00FC\u00DFe aus K\u00F6ln und \u00DCberlingen, sch\u00F6ne W\u00FCnsche",
    u"\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439\u0442\u0435, \u044D\u0442\u043E "
    u"\u0434\u043B\u0438\u043D\u043D\u0430\u044F \u0442\u0435\u043C\u0430 \u043F\u0438\u0441\u044C\u043C\u0430 "
    u"\u0434\u043B\u044F \u043F\u0440\u043E\u0432\u0435\u0440\u043A\u0438",
    u"\u65E5\u672C\u8A9E\u306E\u4EF6\u540D\u3067\u3059\u3002\u9577\u3044\u4EF6\u540D\u3092\u66F8\u304D\u307E\u3059"
    u"\u3001\u4E09\u5341\u6587\u5B57\u4EE5\u4E0A\u3042\u308A\u307E\u3059",
    u"=?utf-8?q?x?=",
    u"a =?iso-8859-1?q?=E4?= in the middle",
    u"  blanks at both ends  ",
    u"\ttab first",
    u"plain ASCII that is long enough to be folded by any writer that folds at seventy-eight columns or so",
    u"quote \" and backslash \\ and (comment) and <angle> and, comma; semicolon",
    u"x",
};

// Puts one text into five places, the subject, the sender's name, a recipient's name, an
// attachment's file name and a category, each with its own rules for quoting and encoding. One
// save and one read then have to return it from all of them.
TEST(MimeWriting, EveryTextWrittenIntoAHeaderReadsBackExactly) {
  for (const std::u16string& text : kHeaderTexts) {
    // Only a label for failures. Non-ASCII characters are cut down to one byte here, without
    // effect on the test.
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse("From: a@example.test\nSubject: s\n\nbody\n");
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->SetProperty(Subject(text)), MimeSetResult::kDone);
    MimeProperty name;
    name.tag = kSentRepresentingNameW;
    name.text = text;
    ASSERT_EQ(message->SetProperty(name), MimeSetResult::kDone);
    // The first field is the MAPI recipient type: 1 is To, 2 is Cc. The second recipient has no
    // name, so an address has to be written without one beside the one that has the difficult
    // name.
    ASSERT_EQ(message->SetRecipients({{1, text, u"bob@example.test"}, {2, u"", u"carl@example.test"}}),
              MimeSetResult::kDone);
    const LONG attachment = message->CreateAttachment();
    MimeProperty file;
    file.tag = kAttachLongFilenameW;
    file.text = text;
    ASSERT_EQ(message->SetAttachmentProperty(attachment, file), MimeSetResult::kDone);

    // A category is an item of a comma-separated list, blanks at its ends its own.
    std::u16string category;
    // A comma would split the category into two items of the list, so commas are taken out of the
    // rows that hold them. The blanks at the ends stay and are expected back.
    for (const char16_t c : text) {
      if (c != u',') category += c;
    }
    message->SetKeywords({category, u"second"});

    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Keywords(), (std::vector<std::u16string>{category, u"second"}));
    MimeProperty value;
    ASSERT_TRUE(saved->GetProperty(kSubjectW, value));
    EXPECT_EQ(value.text, text);
    ASSERT_TRUE(saved->GetProperty(kSentRepresentingNameW, value));
    EXPECT_EQ(value.text, text);
    ASSERT_TRUE(saved->GetProperty(kSentRepresentingEmailW, value));
    // Only the name was set, so the address from the original From header has to remain.
    EXPECT_EQ(value.text, u"a@example.test");
    const std::vector<MimeRecipient> recipients = saved->Recipients();
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].name, text);
    EXPECT_EQ(recipients[0].address, u"bob@example.test");
    EXPECT_EQ(recipients[1].address, u"carl@example.test");
    // The number from before the save still fits, because this is the message's only attachment.
    ASSERT_TRUE(saved->GetAttachmentProperty(attachment, kAttachLongFilenameW, value));
    EXPECT_EQ(value.text, text);
  }
}

// A sender's name long enough for several encoded words, with blanks at
// its ends, reads back exactly beside its plain address, also when a second
// From header or a part that does not read follows it.
TEST(MimeWriting, ASendersNameReadsBackBesideAMalformedFrom) {
  const std::u16string name =
      u"  Gr\u00FC\u00DFe aus K\u00F6ln und \u00DCberlingen, sch\u00F6ne W\u00FCnsche und noch mehr Text  ";
  for (const char* headers :
       {"From: a@example.test\r\n", "From: a@example.test\r\nFrom: \"Lee,tance: high\r\n",
        "From: a@example.test\r\nFrom: b@example.test\r\n", "From: a@example.test, 30 Des 2026 07:00:30 +0000\r\n",
        "From: a@example.test, <>\r\n", "From: a@example.test, Bo <>\r\n", "From: a@example.test, \"x\"\r\n",
        "From: a@example.test (comment)\r\n", "From: a@example.test, grp:;\r\n", "From: <a@example.test>\r\n",
        "From: a@example.test,\r\n", "From: a@example.test, Bo <b@example.test>\r\n",
        "From: a@example.test, grp: c@example.test;\r\n", "From: a@example.test\r\n\tx\r\n",
        "From: a@example.test;\r\n", "From: a@example.test, ,\r\n", "From: a@example.test, b\r\n",
        "From: a@example.test, =?utf-8?q?x?= <>\r\n",
        "From: Ann Leele.org by mail.example.org; Tue, 15 Dec 20200:706: 30 +0000\r\n"
        "From: \"Lee, Ann\" <a@example.test>\r\n"}) {
    SCOPED_TRACE(headers);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(std::string(headers) + "Subject: s\r\n\r\nbody\r\n");
    ASSERT_NE(message, nullptr);
    MimeProperty written;
    written.tag = kSentRepresentingNameW;
    written.text = name;
    ASSERT_EQ(message->SetProperty(written), MimeSetResult::kDone);
    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
    ASSERT_NE(saved, nullptr);
    MimeProperty value;
    ASSERT_TRUE(saved->GetProperty(kSentRepresentingEmailW, value));
    // Writing the name must not disturb the address, whichever of the From headers it was read
    // from.
    EXPECT_EQ(value.text, u"a@example.test");
    ASSERT_TRUE(saved->GetProperty(kSentRepresentingNameW, value));
    // Compared with the blanks at both ends, which a writer of several encoded words could easily
    // drop where the words join.
    EXPECT_EQ(value.text, name) << message->Serialize();
  }
}

TEST(MimeWriting, SubjectsOfSeveralEncodedWordsReadWhole) {
  // In the split row "=C3" ends one word and "=A4" begins the next. Only together are they the
  // UTF-8 form of U+00E4, so the bytes must be joined before they are decoded, and the blank
  // between the two words is dropped. The row with two character sets needs the opposite care:
  // "=FC" is decoded as Latin-1 and "=C3=B6" as UTF-8.
  const struct {
    const char* header;
    std::u16string subject;
  } kCases[] = {
      // base64 words with padding, as GMime and other writers fold them
      {"=?UTF-8?B?0JfQtNGA0LDQstGB0YLQstGD0LnRgtC1LCDRjdGC0L4=?=\n =?UTF-8?B?INC00LvQuNC90L3QsNGPINGC0LXQvNCw?=",
       u"\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439\u0442\u0435, \u044D\u0442\u043E "
       u"\u0434\u043B\u0438\u043D\u043D\u0430\u044F \u0442\u0435\u043C\u0430"},
      // a character split between two words
      {"=?utf-8?q?a_=C3?= =?utf-8?q?=A4_b?=", u"a \u00E4 b"},
      // words of two character sets, text around them kept
      {"Re: =?iso-8859-1?q?Gr=FC=DFe?= =?utf-8?q?_und_K=C3=B6ln?= [x]", u"Re: Gr\u00FC\u00DFe und K\u00F6ln [x]"},
      // not words: kept as written
      {"=?utf-8?x?nope?= and =?broken", u"=?utf-8?x?nope?= and =?broken"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.header);
    // The header text is pasted in raw. The base64 row holds a line break and a blank, so it also
    // tests that a folded header is joined again.
    std::unique_ptr<MimeMessage> message =
        MimeMessage::Parse(std::string("From: a@example.test\nSubject: ") + c.header + "\n\nbody\n");
    ASSERT_NE(message, nullptr);
    MimeProperty value;
    ASSERT_TRUE(message->GetProperty(kSubjectW, value));
    EXPECT_EQ(value.text, c.subject);
  }
}

// Three rules are tested in turn: a new address has to be a plain mailbox, addresses that came
// with the message may stay even if they are not, and a name may hold anything without reaching
// beyond its own recipient.
TEST(MimeWriting, RecipientAddressesAreMailboxesAndNamesStayInTheirPhrase) {
  // The rows break the form of a mailbox in different ways: line breaks, a comma or blank inside,
  // nothing at all, no "@", angle brackets, two "@". Written unchecked, the first would start a
  // header line of its own.
  for (const char16_t* address : {u"a\r\nBcc: evil@example.test", u"a,b@example.test", u"a b@example.test", u"",
                                  u"no-at-sign", u"<x@example.test>", u"x@example.test\n", u"a@b@example.test"}) {
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse("From: a@example.test\nTo: t@example.test\n\nbody\n");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->SetRecipients({{1, u"Name", address}}), MimeSetResult::kBadValue)
        << std::string(address, address + std::char_traits<char16_t>::length(address));
    // The sender's address is held to the same rule as a recipient's.
    MimeProperty sender;
    sender.tag = kSentRepresentingEmailW;
    sender.text = address;
    EXPECT_EQ(message->SetProperty(sender), MimeSetResult::kBadValue);
    // Both refused calls must leave the message as it was, so a caller that gets kBadValue has
    // nothing to undo.
    EXPECT_FALSE(message->IsModified());
  }
  // Addresses other writers wrote, which a new one could not be, stay when
  // the list changes.
  std::unique_ptr<MimeMessage> other =
      MimeMessage::Parse("From: a@example.test\nTo: \"john smith\"@example.test, root\n\nbody\n");
  ASSERT_NE(other, nullptr);
  // "root" has no "@" and "john smith" has a blank, so both would be refused as new addresses.
  // Here the list read from the message is passed back with one entry added, and SetRecipients has
  // to accept those it already knew.
  std::vector<MimeRecipient> kept = other->Recipients();
  ASSERT_EQ(kept.size(), 2u);
  kept.push_back({1, u"Carl", u"carl@example.test"});
  ASSERT_EQ(other->SetRecipients(kept), MimeSetResult::kDone);
  std::unique_ptr<MimeMessage> otherSaved = MimeMessage::Parse(other->Serialize());
  ASSERT_NE(otherSaved, nullptr);
  const std::vector<MimeRecipient> otherRead = otherSaved->Recipients();
  ASSERT_EQ(otherRead.size(), 3u);
  // Compared with what was read before the change, so the test does not depend on how the quoted
  // form is presented.
  EXPECT_EQ(otherRead[0].address, kept[0].address);
  EXPECT_EQ(otherRead[1].address, kept[1].address);
  EXPECT_EQ(otherRead[2].address, u"carl@example.test");

  std::unique_ptr<MimeMessage> message = MimeMessage::Parse("From: a@example.test\nTo: t@example.test\n\nbody\n");
  ASSERT_NE(message, nullptr);
  // The first name carries a comma and a line break followed by header text, the second quotes and
  // a backslash. The apostrophe in the first address is allowed in a mailbox.
  const std::vector<MimeRecipient> written = {{1, u"Lee, Ann\r\nBcc: evil@example.test", u"o'brien@example.test"},
                                              {1, u"\"Quoted\" \\ name", u"b@example.test"},
                                              {2, u"", u"c@example.test"}};
  ASSERT_EQ(message->SetRecipients(written), MimeSetResult::kDone);
  const std::string saved = message->Serialize();
  // Searches for "\nBcc:" at the start of a line; the same letters inside an encoded name would do
  // no harm.
  EXPECT_EQ(saved.find("\nBcc:"), std::string::npos) << saved;
  std::unique_ptr<MimeMessage> again = MimeMessage::Parse(saved);
  ASSERT_NE(again, nullptr);
  const std::vector<MimeRecipient> read = again->Recipients();
  ASSERT_EQ(read.size(), written.size()) << saved;
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].type, written[i].type);
    // The names have to come back whole, line break included: the writer must encode them and may
    // not shorten or clean them.
    EXPECT_EQ(read[i].name, written[i].name);
    EXPECT_EQ(read[i].address, written[i].address);
  }
}

}  // namespace mime_writing_tests
}  // namespace platform

// A NUL in the header block (here after a malformed boundary) ended the
// block for the parser, not for the layout of the parts: an attachment
// added to such a message was written where it did not read back. The
// block is read without its NULs.
TEST(MimeWritingTest, AnAttachmentAddedToAMessageWithANulInItsHeaderBlockReadsBack) {
  using namespace std::string_literals;
  // The `s` suffix on one piece applies to the whole joined literal and makes a std::string of its
  // full length; without it the text would end at the \0. No empty line follows the top headers:
  // the multi-part notice and the first "--outer" come directly after them.
  const std::string bytes =
      "From: Ann <ann@example.org>\r\nSubject: Figures\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"outer\"6\0\r\nThis is a multi-part message in MIME format.\r\n"s
      "--outer\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
      "--alt\r\nContent-Type: text/plain\r\n\r\nHello.\r\n"
      "--alt\r\nContent-Type: text/html\r\n\r\n<p>Hello.</p>\r\n--alt--\r\n\r\n"
      "--outer\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\n"
      "Content-Disposition: attachment; filename=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "JVBERi0xLjQK\r\n--outer--\r\n";
  auto message = platform::MimeMessage::Parse(bytes);
  ASSERT_NE(message, nullptr);
  // The NUL is left out only for reading; an unchanged save still contains it.
  EXPECT_EQ(message->Serialize(), bytes) << "an unchanged message is written back as its bytes";
  const size_t before = message->AttachmentNumbers().size();
  const LONG attachment = message->CreateAttachment();
  platform::MimeProperty fileName;
  // Only a name is set and no data, so the part must be written and counted even though it is
  // empty.
  fileName.tag = 0x3707001F;  // the attachment's long file name
  fileName.text = u"added.txt";
  ASSERT_EQ(message->SetAttachmentProperty(attachment, fileName), platform::MimeSetResult::kDone);
  auto saved = platform::MimeMessage::Parse(message->Serialize());
  ASSERT_NE(saved, nullptr);
  // The added part has to be found by a new read of the bytes, which happens only if it was
  // written inside the multipart as the parser sees it.
  EXPECT_EQ(saved->AttachmentNumbers().size(), before + 1);
}
