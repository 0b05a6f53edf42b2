// The MIME message model: headers as properties with their defaults, files that
// are no message refused, a header cut short not swallowing the next, bodies
// and their RTF, attachments and embedded messages, an unchanged message
// keeping its bytes, changed headers leaving the parts alone, and line ends in
// written texts making no headers.
#include "platform/mapi/mime/mime_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mime/rtf_body.h"

namespace platform {
namespace mime_message_tests {

// A tag holds the property id in its upper 16 bits and the value type in its lower 16. Here 0x0037
// is the id and 0x001F means Unicode text. The other types below are 0x0003 for a 32-bit integer,
// 0x0014 for a 64-bit one, 0x000B for a boolean, 0x0040 for a time and 0x0102 for bytes.
constexpr ULONG kSubjectW = 0x0037001F;
constexpr ULONG kSubjectPrefixW = 0x003D001F;
constexpr ULONG kNormalizedSubjectW = 0x0E1D001F;
constexpr ULONG kSenderNameW = 0x0C1A001F;
constexpr ULONG kSenderEmailW = 0x0C1F001F;
constexpr ULONG kSenderAddrTypeW = 0x0C1E001F;
constexpr ULONG kSentRepresentingNameW = 0x0042001F;
constexpr ULONG kDisplayToW = 0x0E04001F;
constexpr ULONG kDisplayCcW = 0x0E03001F;
constexpr ULONG kClientSubmitTime = 0x00390040;
constexpr ULONG kDeliveryTime = 0x0E060040;
constexpr ULONG kExpiryTime = 0x00150040;
constexpr ULONG kImportance = 0x00170003;
constexpr ULONG kSensitivity = 0x00360003;
constexpr ULONG kMessageClassW = 0x001A001F;
constexpr ULONG kMessageFlags = 0x0E070003;
constexpr ULONG kFlagStatus = 0x10900003;
constexpr ULONG kMessageSize = 0x0E080003;
// The same id as kMessageSize with the 64-bit type, so one size can be asked for in two widths.
constexpr ULONG kMessageSizeExtended = 0x0E080014;
constexpr ULONG kHasAttach = 0x0E1B000B;
constexpr ULONG kBodyW = 0x1000001F;
constexpr ULONG kHtml = 0x10130102;
constexpr ULONG kRtfCompressed = 0x10090102;
constexpr ULONG kInternetCodePage = 0x3FDE0003;
constexpr ULONG kInternetMessageIdW = 0x1035001F;
constexpr ULONG kMessageDeliveryTimeNamed = 0x85000003;  // a named property: not MIME's

// From here on the tags are mostly read from a single attachment, through GetAttachmentProperty
// and an attachment number.
constexpr ULONG kAttachNum = 0x0E210003;
constexpr ULONG kAttachMethod = 0x37050003;
constexpr ULONG kAttachLongFilenameW = 0x3707001F;
constexpr ULONG kAttachFilenameW = 0x3704001F;
constexpr ULONG kAttachExtensionW = 0x3703001F;
constexpr ULONG kDisplayNameW = 0x3001001F;
constexpr ULONG kAttachMimeTagW = 0x370E001F;
constexpr ULONG kAttachSize = 0x0E200003;
constexpr ULONG kAttachDataBin = 0x37010102;
constexpr ULONG kLastModificationTime = 0x30080040;

// 100-ns ticks since 1601 of a UTC time.
constexpr LONGLONG kTicksPerSecond = 10000000LL;
// Moves the epoch from 1970 back to 1601, which lies 11,644,473,600 seconds earlier, and then
// scales to ticks. Ticks(1) is 11,644,473,601 seconds, or 116,444,736,010,000,000 ticks.
constexpr LONGLONG Ticks(LONGLONG unixSeconds) { return (unixSeconds + 11644473600LL) * kTicksPerSecond; }
// Tue, 15 Dec 2026 06:59:00 +0000
constexpr LONGLONG kDateUnix = 1797317940;

// A message with every header the model reads, a text and HTML body and two
// attachments (one of them an embedded message), with LF line ends as
// Maildir keeps them.
const char kMixedMessage[] =
    "Return-Path: <ann@example.org>\n"
    "Received: from mx.example.org by mail.example.org; Tue, 15 Dec 2026 07:00:30 +0000\n"
    "Received: from client by mx.example.org; Tue, 15 Dec 2026 06:59:50 +0000\n"
    "From: \"Lee, Ann\" <ann@example.org>\n"
    "To: Bob Stone <bob@example.org>,\n"
    "  carl@example.org\n"
    "Cc: Team: dora@example.org, \"Eve\" <eve@example.org>;\n"
    "Subject: RE: =?utf-8?q?Gr=C3=BC=C3=9Fe?= <%Subject%>\n"
    "Date: Tue, 15 Dec 2026 06:59:00 +0000\n"
    "Message-ID: <m1@example.org>\n"
    "Importance: high\n"
    "Sensitivity: Private\n"
    "Expires: Wed, 30 Dec 2026 12:00:00 +0000\n"
    "Keywords: Red, Project X\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "This is a multi-part message in MIME format.\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\n"
    "\n"
    "--alt\n"
    "Content-Type: text/plain; charset=iso-8859-1\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Hall=F6 Bob,\n"
    "see {the} report.\n"
    "--alt\n"
    "Content-Type: text/html; charset=iso-8859-1\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "<html><body><p>Hall=F6 <b>Bob</b>,</p><p>see {the} report.</p></body></html>\n"
    "--alt--\n"
    "\n"
    "--outer\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\n"
    "Content-Disposition: attachment; filename=\"report.pdf\";\n"
    " modification-date=\"Mon, 14 Dec 2026 10:00:00 +0000\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "JVBERi0xLjQKJcOkw7zDtsOfCg==\n"
    "--outer\n"
    "Content-Type: message/rfc822\n"
    "Content-Disposition: attachment\n"
    "\n"
    "From: Inner <inner@example.org>\n"
    "To: ann@example.org\n"
    "Subject: The original\n"
    "Date: Mon, 14 Dec 2026 09:00:00 +0000\n"
    "\n"
    "Inner body.\n"
    "\n"
    "--outer--\n";

// Despite the name it does not stop the test: a failed parse is recorded and null is returned.
// Callers therefore follow it with ASSERT_NE before they use the message.
std::unique_ptr<MimeMessage> ParseOrDie(std::string_view bytes, const MimeFileInfo& info = {}) {
  std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes, info);
  EXPECT_NE(message, nullptr);
  return message;
}

// Reads a text property that must exist. A missing one is recorded as a failure with its tag, and
// the test goes on. The tag check makes sure the model answers under the tag it was asked for,
// type included.
std::u16string TextOf(const MimeMessage& message, ULONG tag) {
  MimeProperty value;
  EXPECT_TRUE(message.GetProperty(tag, value)) << std::hex << tag;
  EXPECT_EQ(value.tag, tag);
  return value.text;
}

// Like TextOf, for integers, booleans and times, which share the one 64-bit number field of
// MimeProperty.
LONGLONG NumberOf(const MimeMessage& message, ULONG tag) {
  MimeProperty value;
  EXPECT_TRUE(message.GetProperty(tag, value)) << std::hex << tag;
  EXPECT_EQ(value.tag, tag);
  return value.number;
}

// Asks without recording a failure, for properties that a test expects to be absent.
bool Has(const MimeMessage& message, ULONG tag) {
  MimeProperty value;
  return message.GetProperty(tag, value);
}

// Returns the RTF body after undoing its compression, so tests can compare the RTF source instead
// of compressed bytes.
std::string Rtf(const MimeMessage& message) {
  MimeProperty value;
  EXPECT_TRUE(message.GetProperty(kRtfCompressed, value));
  std::string rtf;
  EXPECT_EQ(DecompressRtf(value.bytes, rtf), CompressedRtfError::kNone);
  return rtf;
}

// Text, Number and Binary each fill just the field that suits their kind of tag. Pairing a tag
// with the wrong helper is how the tests build a value of the wrong type.
MimeProperty Text(ULONG tag, std::u16string text) {
  MimeProperty value;
  value.tag = tag;
  value.text = std::move(text);
  return value;
}

MimeProperty Number(ULONG tag, LONGLONG number) {
  MimeProperty value;
  value.tag = tag;
  value.number = number;
  return value;
}

MimeProperty Binary(ULONG tag, std::string bytes) {
  MimeProperty value;
  value.tag = tag;
  value.bytes = std::move(bytes);
  return value;
}

// Checks each header of the sample against the property it becomes. The leading "RS" is the set of
// Maildir flags, which come from outside the message bytes.
TEST(MimeMessage, HeadersBecomeProperties) {
  auto message = ParseOrDie(kMixedMessage, {"RS", 0, 0});
  ASSERT_NE(message, nullptr);
  // Outside text stays literal: the placeholder is not expanded.
  EXPECT_EQ(TextOf(*message, kSubjectW), u"RE: Gr\u00FC\u00DFe <%Subject%>");
  // The subject splits into prefix and remainder: "RE: " followed by the normalized subject gives
  // the full subject again.
  EXPECT_EQ(TextOf(*message, kSubjectPrefixW), u"RE: ");
  EXPECT_EQ(TextOf(*message, kNormalizedSubjectW), u"Gr\u00FC\u00DFe <%Subject%>");
  EXPECT_EQ(TextOf(*message, kSenderNameW), u"Lee, Ann");
  EXPECT_EQ(TextOf(*message, kSenderEmailW), u"ann@example.org");
  EXPECT_EQ(TextOf(*message, kSenderAddrTypeW), u"SMTP");
  EXPECT_EQ(TextOf(*message, kSentRepresentingNameW), u"Lee, Ann");
  // A recipient without a name is shown by the address. In the Cc line below, the group name Team
  // disappears and its members are listed one by one.
  EXPECT_EQ(TextOf(*message, kDisplayToW), u"Bob Stone; carl@example.org");
  EXPECT_EQ(TextOf(*message, kDisplayCcW), u"dora@example.org; Eve");
  EXPECT_EQ(NumberOf(*message, kClientSubmitTime), Ticks(kDateUnix));
  // The newest Received header is the delivery.
  EXPECT_EQ(NumberOf(*message, kDeliveryTime), Ticks(kDateUnix + 90));
  // From 06:59 on the 15th to 12:00 on the 30th is 15 days, 5 hours and 1 minute.
  EXPECT_EQ(NumberOf(*message, kExpiryTime), Ticks(kDateUnix + 15 * 86400 + 5 * 3600 + 60));
  EXPECT_EQ(NumberOf(*message, kImportance), 2);
  EXPECT_EQ(NumberOf(*message, kSensitivity), 2);
  EXPECT_EQ(TextOf(*message, kInternetMessageIdW), u"<m1@example.org>");
  EXPECT_EQ(TextOf(*message, kMessageClassW), u"IPM.Note");
  EXPECT_EQ(NumberOf(*message, kMessageFlags), 0x1 | 0x10);  // read ("S"), has attachments
  EXPECT_FALSE(Has(*message, kFlagStatus));
  // The size is that of the raw message. One is subtracted because sizeof also counts the
  // literal's closing NUL.
  EXPECT_EQ(NumberOf(*message, kMessageSize), static_cast<LONGLONG>(sizeof(kMixedMessage) - 1));
  EXPECT_EQ(NumberOf(*message, kMessageSizeExtended), static_cast<LONGLONG>(sizeof(kMixedMessage) - 1));
  EXPECT_EQ(NumberOf(*message, kHasAttach), 1);
  // The code page follows from the charset of the body parts, iso-8859-1.
  EXPECT_EQ(NumberOf(*message, kInternetCodePage), 28591);
  EXPECT_EQ(message->Keywords(), (std::vector<std::u16string>{u"Red", u"Project X"}));

  // Recipients come in header order, To before Cc, with type 1 for To and 2 for Cc.
  const std::vector<MimeRecipient> recipients = message->Recipients();
  ASSERT_EQ(recipients.size(), 4u);
  EXPECT_EQ(recipients[0].type, 1);
  EXPECT_EQ(recipients[0].name, u"Bob Stone");
  EXPECT_EQ(recipients[0].address, u"bob@example.org");
  // The name stays empty here. The address standing in for it belongs to the display text, not to
  // the recipient itself.
  EXPECT_EQ(recipients[1].name, u"");
  EXPECT_EQ(recipients[1].address, u"carl@example.org");
  EXPECT_EQ(recipients[2].type, 2);  // a group's members
  EXPECT_EQ(recipients[2].address, u"dora@example.org");
  EXPECT_EQ(recipients[3].name, u"Eve");

  // The many reads above must not count as a change, as an unmodified message is written back with
  // its original bytes.
  EXPECT_FALSE(message->IsModified());
  EXPECT_EQ(message->MaildirFlags(), "RS");
}

// Each row adds headers to a minimal message and gives the importance, sensitivity and class
// expected from them. A header that is absent gives the normal value.
TEST(MimeMessage, DefaultsAndFallbacks) {
  struct Case {
    const char* headers;
    LONGLONG importance;
    LONGLONG sensitivity;
    const char16_t* messageClass;
  };
  // X-Priority counts the other way round: 1 gives importance 2 and 5 gives 0. It is used only
  // when Importance is missing, so "Importance: LOW" with "X-Priority: 1" still gives 0. The last
  // two rows take the message class from the content type.
  const Case cases[] = {
      {"", 1, 0, u"IPM.Note"},
      {"X-Priority: 1 (Highest)\n", 2, 0, u"IPM.Note"},
      {"X-Priority: 5\nSensitivity: Company-Confidential\n", 0, 3, u"IPM.Note"},
      {"Importance: LOW\nX-Priority: 1\nSensitivity: personal\n", 0, 1, u"IPM.Note"},
      {"Content-Type: multipart/signed; boundary=b; protocol=\"application/pkcs7-signature\"\n", 1, 0,
       u"IPM.Note.SMIME.MultipartSigned"},
      {"Content-Type: multipart/report; report-type=delivery-status; boundary=b\n", 1, 0, u"REPORT.IPM.Note.NDR"},
  };
  for (const Case& c : cases) {
    // The extra headers go between the Subject line and the blank line, so each entry must be
    // empty or end with its own line feed.
    const std::string bytes = std::string("From: a@example.org\nSubject: s\n") + c.headers + "\nbody\n";
    auto message = ParseOrDie(bytes);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(NumberOf(*message, kImportance), c.importance) << c.headers;
    EXPECT_EQ(NumberOf(*message, kSensitivity), c.sensitivity) << c.headers;
    EXPECT_EQ(TextOf(*message, kMessageClassW), c.messageClass) << c.headers;
  }
  // No Date and no Received: the store's time of the file is the delivery.
  auto message = ParseOrDie("Subject: x\n\nbody\n", {"DF", Ticks(kDateUnix), Ticks(kDateUnix + 5)});
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(Has(*message, kClientSubmitTime));
  EXPECT_EQ(NumberOf(*message, kDeliveryTime), Ticks(kDateUnix));
  EXPECT_EQ(NumberOf(*message, kLastModificationTime), Ticks(kDateUnix + 5));
  EXPECT_EQ(NumberOf(*message, kMessageFlags), 0x8);  // a draft is unsent, and not read
  // The F in the Maildir flags appears as flag status 2. The first test had no F, and there the
  // property was absent altogether.
  EXPECT_EQ(NumberOf(*message, kFlagStatus), 2);
  EXPECT_FALSE(Has(*message, kSenderNameW));
  EXPECT_FALSE(Has(*message, kExpiryTime));
}

TEST(MimeMessage, NotAMessageIsRefused) {
  EXPECT_EQ(MimeMessage::Parse(""), nullptr);
  // Whatever else GMime makes of bytes, reading them never fails hard.
  for (const char* bytes : {"\n\n\n", "no header here", "\x00\x01\x02", "Subject: only a header"}) {
    auto message = MimeMessage::Parse(bytes);
    if (message != nullptr) (void)message->PropertyTags();
  }
}

TEST(MimeMessage, AHeaderCutShortDoesNotSwallowTheNext) {
  // A NUL byte inside a header, and a file that ends inside its last header:
  // a header written after them stays a header of its own.
  const std::string cases[] = {
      std::string("Cc: undisclosed-\0recipients:;\nSubject: old\n\nx", 45),
      "From: a@example.org\nKeywords: a",
  };
  // The first input is built with an explicit length of 45 because it holds a NUL, at which a
  // plain literal would end. The second has no final line end, so a header simply appended would
  // give "Keywords: aSubject: New" and be lost in the keyword.
  for (const std::string& bytes : cases) {
    auto message = ParseOrDie(bytes);
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->SetProperty(Text(kSubjectW, u"New")), MimeSetResult::kDone);
    ASSERT_EQ(message->SetProperty(Number(kImportance, 2)), MimeSetResult::kDone);
    // Parsing the written bytes again is the real check: it shows that the new headers stand on
    // lines of their own.
    auto saved = ParseOrDie(message->Serialize());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(TextOf(*saved, kSubjectW), u"New");
    EXPECT_EQ(NumberOf(*saved, kImportance), 2);
  }
}

TEST(MimeMessage, BodiesAndTheirRtf) {
  auto message = ParseOrDie(kMixedMessage);
  ASSERT_NE(message, nullptr);
  // The line end before a boundary belongs to the boundary.
  EXPECT_EQ(TextOf(*message, kBodyW), u"Hall\u00F6 Bob,\r\nsee {the} report.");
  MimeProperty html;
  ASSERT_TRUE(message->GetProperty(kHtml, html));
  // The HTML as the part holds it, in its own character set.
  EXPECT_EQ(html.bytes, "<html><body><p>Hall\xF6 <b>Bob</b>,</p><p>see {the} report.</p></body></html>");
  // The RTF encapsulates the HTML, which comes back exactly.
  RtfBodyKind kind = RtfBodyKind::kRtf;
  std::u16string back;
  ASSERT_TRUE(DecapsulateRtf(Rtf(*message), kind, back));
  EXPECT_EQ(kind, RtfBodyKind::kHtml);
  EXPECT_EQ(back, u"<html><body><p>Hall\u00F6 <b>Bob</b>,</p><p>see {the} report.</p></body></html>");

  // A plain message: the RTF encapsulates the text.
  auto plain = ParseOrDie("Subject: p\n\nline one\nline two\n");
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(DecapsulateRtf(Rtf(*plain), kind, back));
  EXPECT_EQ(kind, RtfBodyKind::kText);
  // No boundary follows a message of a single part, so its final line end stays in the text.
  EXPECT_EQ(back, u"line one\r\nline two\r\n");
  EXPECT_FALSE(Has(*plain, kHtml));
  // Without a declared charset the body counts as US-ASCII, code page 20127.
  EXPECT_EQ(NumberOf(*plain, kInternetCodePage), 20127);

  // HTML alone: the plain body is its visible text.
  auto htmlOnly = ParseOrDie("Subject: h\nContent-Type: text/html; charset=utf-8\n\n<p>Hi <i>you</i></p>\n");
  ASSERT_NE(htmlOnly, nullptr);
  // Only the visible words are compared, which leaves open what follows them.
  EXPECT_EQ(TextOf(*htmlOnly, kBodyW).substr(0, 6), u"Hi you");

  // A genuine RTF body is kept as it is.
  const std::string genuine = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain {\\b bold} text\\par}";
  // This RTF encapsulates neither HTML nor text, so it must come back byte for byte. The plain
  // body is taken from its visible text, without the font table's "Arial".
  auto rtf = ParseOrDie("Subject: r\nContent-Type: text/rtf\n\n" + genuine);
  ASSERT_NE(rtf, nullptr);
  EXPECT_EQ(Rtf(*rtf), genuine);
  EXPECT_EQ(TextOf(*rtf, kBodyW), u"Plain bold text");

  // No body at all: no body properties.
  auto none = ParseOrDie(
      "Subject: n\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: image/png; "
      "name=a.png\n\nxx\n--b--\n");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(Has(*none, kBodyW));
  EXPECT_FALSE(Has(*none, kRtfCompressed));
  EXPECT_FALSE(Has(*none, kInternetCodePage));
}

// Attachments are numbered from 0 in the order of their parts. The two alternative bodies are not
// counted, so the PDF is 0 and the embedded message 1.
TEST(MimeMessage, AttachmentsAreLeavesWithNamesAndEmbeddedMessages) {
  auto message = ParseOrDie(kMixedMessage);
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(message->AttachmentNumbers(), (std::vector<LONG>{0, 1}));
  MimeProperty value;
  EXPECT_EQ(NumberOf(*message, kHasAttach), 1);
  ASSERT_TRUE(message->GetAttachmentProperty(0, kAttachLongFilenameW, value));
  EXPECT_EQ(value.text, u"report.pdf");
  ASSERT_TRUE(message->GetAttachmentProperty(0, kAttachFilenameW, value));
  EXPECT_EQ(value.text, u"report.pdf");
  ASSERT_TRUE(message->GetAttachmentProperty(0, kAttachExtensionW, value));
  EXPECT_EQ(value.text, u".pdf");
  ASSERT_TRUE(message->GetAttachmentProperty(0, kAttachMimeTagW, value));
  EXPECT_EQ(value.text, u"application/pdf");
  ASSERT_TRUE(message->GetAttachmentProperty(0, kAttachMethod, value));
  // Method 1 stands for data held in the attachment itself, and method 5 below for an embedded
  // message.
  EXPECT_EQ(value.number, 1);
  ASSERT_TRUE(message->GetAttachmentProperty(0, kAttachDataBin, value));
  EXPECT_EQ(value.bytes, "%PDF-1.4\n%\xC3\xA4\xC3\xBC\xC3\xB6\xC3\x9F\n");
  ASSERT_TRUE(message->GetAttachmentProperty(0, kAttachSize, value));
  // The size is that of the decoded data: 10 bytes up to the second percent sign, 8 for the four
  // two-byte characters and 1 for the line feed.
  EXPECT_EQ(value.number, 19);
  ASSERT_TRUE(message->GetAttachmentProperty(0, kLastModificationTime, value));
  // The modification date in the part's header is 10:00 on the 14th, which is 20 hours and 59
  // minutes, or 75,540 seconds, before the message's own date.
  EXPECT_EQ(value.number, Ticks(kDateUnix - 75540));

  ASSERT_TRUE(message->GetAttachmentProperty(1, kAttachMethod, value));
  EXPECT_EQ(value.number, 5);
  // The embedded message's part names no file, so there is no file name to report. The display
  // name comes from the inner subject instead.
  EXPECT_FALSE(message->GetAttachmentProperty(1, kAttachLongFilenameW, value));
  ASSERT_TRUE(message->GetAttachmentProperty(1, kDisplayNameW, value));
  EXPECT_EQ(value.text, u"The original");
  auto inner = message->OpenEmbeddedMessage(1);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(TextOf(*inner, kSubjectW), u"The original");
  // Two line ends precede the boundary. The second belongs to the boundary, so one remains in the
  // text.
  EXPECT_EQ(TextOf(*inner, kBodyW), u"Inner body.\r\n");
  // An ordinary attachment cannot be opened as a message and gives null.
  EXPECT_EQ(message->OpenEmbeddedMessage(0), nullptr);

  // Number 2 is one past the last attachment. Reading it reports nothing found or an empty list.
  EXPECT_FALSE(message->HasAttachment(2));
  EXPECT_FALSE(message->GetAttachmentProperty(2, kAttachNum, value));
  EXPECT_TRUE(message->AttachmentPropertyTags(2).empty());

  // Inline parts without a name are neither body nor attachment; a named
  // inline part is an attachment.
  auto related = ParseOrDie(
      "Subject: r\nContent-Type: multipart/related; boundary=r\n\n"
      "--r\nContent-Type: text/html\n\n<img src=\"cid:i1\">\n"
      "--r\nContent-Type: image/png\nContent-ID: <i1>\n\nPNG\n"
      "--r\nContent-Type: image/gif\nContent-Disposition: inline; filename=logo.gif\n\nGIF\n--r--\n");
  ASSERT_NE(related, nullptr);
  // Of the three parts the HTML is the body and the PNG, which has no name, is left out. The GIF
  // is therefore attachment 0, although it is the third part.
  ASSERT_EQ(related->AttachmentNumbers(), (std::vector<LONG>{0}));
  ASSERT_TRUE(related->GetAttachmentProperty(0, kAttachLongFilenameW, value));
  EXPECT_EQ(value.text, u"logo.gif");
}

// Splits a message into its parts' bytes between boundary lines, to compare
// the parts a change did not touch.
std::vector<std::string> Sections(const std::string& bytes, const std::string& boundary) {
  // The headers before the first boundary are left out, so two messages can be compared by their
  // parts alone. The closing boundary also matches the marker and starts a section of its own: the
  // sample gives four, namely the bodies, the PDF, the embedded message and the end.
  std::vector<std::string> sections;
  const std::string marker = "\n--" + boundary;
  size_t at = bytes.find(marker);
  while (at != std::string::npos) {
    const size_t next = bytes.find(marker, at + marker.size());
    sections.push_back(bytes.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return sections;
}

TEST(MimeMessage, AnUnchangedMessageKeepsItsBytes) {
  // Builds the same message with CRLF line ends by putting a CR before each LF. The two forms show
  // that neither is converted to the other on writing.
  const std::string crlf = [] {
    std::string out;
    for (const char c : std::string(kMixedMessage)) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }();
  for (const std::string& bytes : {std::string(kMixedMessage), crlf}) {
    auto message = ParseOrDie(bytes);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Serialize(), bytes);
  }
}

// Changes headers and flags but no part. The sections after the first boundary must then be the
// same bytes as before, without being encoded again.
TEST(MimeMessage, ChangedHeadersLeaveThePartsAlone) {
  auto message = ParseOrDie(kMixedMessage, {"S", 0, 0});
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->SetProperty(Text(kSubjectW, u"Neu \u00E4")), MimeSetResult::kDone);
  EXPECT_EQ(message->SetProperty(Number(kImportance, 0)), MimeSetResult::kDone);
  EXPECT_EQ(message->SetProperty(Number(kSensitivity, 0)), MimeSetResult::kDone);
  // Writing 0 clears the read state, which removes the S flag, and the next line adds F through
  // the flag status. Together they turn "S" into "F".
  EXPECT_EQ(message->SetProperty(Number(kMessageFlags, 0)), MimeSetResult::kDone);
  EXPECT_EQ(message->SetProperty(Number(kFlagStatus, 2)), MimeSetResult::kDone);
  MimeProperty expiry;
  expiry.tag = kExpiryTime;
  expiry.number = Ticks(kDateUnix + 3600);
  EXPECT_EQ(message->SetProperty(expiry), MimeSetResult::kDone);
  // A comma separates keywords in the header, so one inside a keyword cannot be kept: "Blue, sky"
  // reads back as "Blue sky".
  message->SetKeywords({u"Red", u"Project X", u"Blue, sky"});
  EXPECT_TRUE(message->IsModified());
  EXPECT_EQ(message->MaildirFlags(), "F");

  const std::string saved = message->Serialize();
  EXPECT_EQ(Sections(saved, "outer"), Sections(kMixedMessage, "outer"));
  // The Maildir flags are not part of the written bytes, so they have to be passed along again for
  // the read and flag states to survive.
  auto again = ParseOrDie(saved, {message->MaildirFlags(), 0, 0});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(TextOf(*again, kSubjectW), u"Neu \u00E4");
  EXPECT_EQ(NumberOf(*again, kImportance), 0);
  EXPECT_EQ(NumberOf(*again, kSensitivity), 0);
  EXPECT_EQ(NumberOf(*again, kExpiryTime), Ticks(kDateUnix + 3600));
  // Only the attachment bit is left. The read bit went with the S flag.
  EXPECT_EQ(NumberOf(*again, kMessageFlags), 0x10);
  EXPECT_EQ(NumberOf(*again, kFlagStatus), 2);
  EXPECT_EQ(again->Keywords(), (std::vector<std::u16string>{u"Red", u"Project X", u"Blue sky"}));
  // The size follows the newly written bytes, not the message first parsed.
  EXPECT_EQ(NumberOf(*again, kMessageSize), static_cast<LONGLONG>(saved.size()));
}

TEST(MimeMessage, LineEndsInWrittenTextsMakeNoHeaders) {
  // Texts from outside written into headers cannot add headers of their own.
  auto message = ParseOrDie("From: x@example.org\nSubject: a\n\nbody\n");
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(message->SetProperty(Text(kSubjectW, u"x\r\nBcc: evil@example.org\r\nX-Evil: 1")), MimeSetResult::kDone);
  ASSERT_EQ(message->SetProperty(Text(kSentRepresentingNameW, u"Ann\r\nBcc: evil2@example.org")), MimeSetResult::kDone);
  ASSERT_EQ(message->SetRecipients({{1, u"Bob\nCc: evil3@example.org", u"bob@example.org"}}), MimeSetResult::kDone);
  message->SetKeywords({u"red\r\nBcc: evil4@example.org"});
  auto saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  // Had one of the written texts opened a Bcc or Cc line, its address would be counted here as a
  // second recipient.
  ASSERT_EQ(saved->Recipients().size(), 1u);
  EXPECT_EQ(saved->Recipients()[0].address, u"bob@example.org");
  const std::u16string headers = TextOf(*saved, 0x007D001F);
  // A header starts directly after a line end, so the searches include one. The same names inside
  // an encoded value do not match.
  EXPECT_EQ(headers.find(u"\nX-Evil"), std::u16string::npos);
  EXPECT_EQ(headers.find(u"\nBcc"), std::u16string::npos);
  EXPECT_EQ(headers.find(u"\nCc"), std::u16string::npos);
  // The words are still there, but as part of the subject's text.
  EXPECT_NE(TextOf(*saved, kSubjectW).find(u"X-Evil: 1"), std::u16string::npos);
  // Nothing of the texts is lost: the line ends are kept, encoded.
  EXPECT_EQ(saved->Recipients()[0].name, u"Bob\nCc: evil3@example.org");
  EXPECT_EQ(TextOf(*saved, kSentRepresentingNameW), u"Ann\r\nBcc: evil2@example.org");
  EXPECT_EQ(saved->Keywords(), std::vector<std::u16string>{u"red\r\nBcc: evil4@example.org"});
}

// A NUL cannot stand in a header's text: a name or a keyword with one is
// refused, and the message keeps what it had.
TEST(MimeMessage, ANameOrKeywordWithANulIsRefused) {
  auto message = ParseOrDie("From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: a\n\nbody\n");
  ASSERT_NE(message, nullptr);
  const std::string before = message->Serialize();
  // The length is given explicitly, 3 + 1 + 4 = 8 characters, because a plain literal would end at
  // the NUL and pass as "Ann".
  EXPECT_EQ(message->SetProperty(Text(kSentRepresentingNameW, std::u16string(u"Ann\0Evil", 8))),
            MimeSetResult::kBadValue);
  EXPECT_EQ(message->SetRecipients({{1, std::u16string(u"Bob\0Evil", 8), u"bob@example.org"}}),
            MimeSetResult::kBadValue);
  // One bad keyword refuses the whole list. The valid "red" before it must not be written either,
  // as the comparison below shows.
  EXPECT_EQ(message->SetKeywords({u"red", std::u16string(u"red\0blue", 8)}), MimeSetResult::kBadValue);
  EXPECT_EQ(message->Serialize(), before);
}

// Separates two kinds of refusal: kBadValue for a value that does not suit its property, and
// kNotHeld for something a MIME message has no place for. Neither may leave a trace in the
// message.
TEST(MimeMessage, WrongValuesAndPropertiesMimeCannotHold) {
  auto message = ParseOrDie(kMixedMessage);
  ASSERT_NE(message, nullptr);
  // Importance runs from 0 to 2 and sensitivity from 0 to 3, so these are the first values past
  // each range.
  EXPECT_EQ(message->SetProperty(Number(kImportance, 3)), MimeSetResult::kBadValue);
  EXPECT_EQ(message->SetProperty(Number(kSensitivity, 4)), MimeSetResult::kBadValue);
  // Keeps the subject's id but swaps the type for a 32-bit integer, which gives the tag
  // 0x00370003. A number cannot be a subject.
  EXPECT_EQ(message->SetProperty(Number((kSubjectW & 0xFFFF0000u) | 0x0003u, 1)), MimeSetResult::kBadValue);
  EXPECT_EQ(message->SetProperty(Binary(kRtfCompressed, "not compressed RTF")), MimeSetResult::kBadValue);
  // The compression is valid here, but what it holds is not RTF, so the check must look at the
  // decompressed content as well.
  EXPECT_EQ(message->SetProperty(Binary(kRtfCompressed, CompressRtf("plain words"))), MimeSetResult::kBadValue);
  EXPECT_EQ(message->SetProperty(Text(kInternetMessageIdW, u"<a b>")), MimeSetResult::kBadValue);
  EXPECT_EQ(message->SetProperty(Number(kMessageDeliveryTimeNamed, 1)), MimeSetResult::kNotHeld);
  EXPECT_EQ(message->SetProperty(Text(kMessageClassW, u"IPM.Note.Custom")), MimeSetResult::kNotHeld);
  EXPECT_EQ(message->SetProperty(Number(kFlagStatus, 1)), MimeSetResult::kNotHeld);
  EXPECT_EQ(message->DeleteProperty(kMessageClassW), MimeSetResult::kNotHeld);
  // Recipient types go from 1 to 3, so 4 is refused. The second list has a valid type but lacks an
  // address.
  std::vector<MimeRecipient> bad = {{4, u"x", u"x@example.org"}};
  EXPECT_EQ(message->SetRecipients(bad), MimeSetResult::kBadValue);
  bad = {{1, u"x", u""}};
  EXPECT_EQ(message->SetRecipients(bad), MimeSetResult::kBadValue);
  // Nothing of that changed the message.
  EXPECT_FALSE(message->IsModified());
  EXPECT_EQ(message->Serialize(), kMixedMessage);
}

// The list of tags and the reads must agree. A caller that walks PropertyTags may rely on
// GetProperty succeeding for each of them.
TEST(MimeMessage, EveryListedPropertyReadsBackUnderItsTag) {
  auto message = ParseOrDie(kMixedMessage, {"S", 0, 0});
  ASSERT_NE(message, nullptr);
  const std::vector<ULONG> tags = message->PropertyTags();
  for (const ULONG tag : {kSubjectW, kSenderNameW, kExpiryTime, kImportance, kSensitivity, kMessageFlags, kBodyW, kHtml,
                          kRtfCompressed, kInternetMessageIdW, kInternetCodePage}) {
    EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << std::hex << tag;
  }
  // The flags are "S" without F, so the flag status is absent from the list instead of being
  // listed with a zero.
  EXPECT_EQ(std::find(tags.begin(), tags.end(), kFlagStatus), tags.end());
  for (const ULONG tag : tags) {
    MimeProperty value;
    EXPECT_TRUE(message->GetProperty(tag, value)) << std::hex << tag;
    EXPECT_EQ(value.tag, tag);
  }
}

TEST(MimeMessage, DeletingAPropertyTakesEveryHeaderItMapsTo) {
  // A header property and the older header read in its place go together.
  struct Case {
    ULONG tag;
    const char* headers;
    std::vector<std::string> gone;
    bool readsAfter;  // a property with a default still reads
  };
  const Case cases[] = {
      {kImportance, "Importance: low\nX-Priority: 5\n", {"Importance:", "X-Priority:"}, true},
      {kExpiryTime,
       "Expires: Wed, 30 Dec 2026 12:00:00 +0000\nExpiry-Date: Thu, 31 Dec 2026 12:00:00 +0000\n",
       {"Expires:", "Expiry-Date:"},
       false},
      {kSensitivity, "Sensitivity: Private\n", {"Sensitivity:"}, true},
      {kSubjectW, "Subject: Hello\n", {"Subject:"}, false},
  };
  for (const Case& c : cases) {
    auto message = ParseOrDie(std::string("From: ann@example.org\n") + c.headers + "\nbody\n");
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->DeleteProperty(c.tag), MimeSetResult::kDone) << c.headers;
    const std::string saved = message->Serialize();
    // Both the main header and the fallback have to go. If X-Priority stayed behind, the
    // importance would still read as low after it was deleted.
    for (const std::string& header : c.gone) EXPECT_EQ(saved.find(header), std::string::npos) << saved;
    EXPECT_NE(saved.find("From: ann@example.org"), std::string::npos) << saved;
    // Importance and sensitivity still read afterwards because they have defaults. The expiry time
    // and the subject do not.
    EXPECT_EQ(Has(*message, c.tag), c.readsAfter) << c.headers;
  }
  // With neither header left the importance is normal again.
  auto message = ParseOrDie("Importance: low\nX-Priority: 5\n\nbody\n");
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(message->DeleteProperty(kImportance), MimeSetResult::kDone);
  EXPECT_EQ(NumberOf(*message, kImportance), 1);

  // The flag status is the flag letter; the bodies go with any of them.
  auto flagged = ParseOrDie(kMixedMessage, {"FS", 0, 0});
  ASSERT_NE(flagged, nullptr);
  ASSERT_EQ(flagged->DeleteProperty(kFlagStatus), MimeSetResult::kDone);
  EXPECT_EQ(flagged->MaildirFlags(), "S");
  EXPECT_FALSE(Has(*flagged, kFlagStatus));
  // Deleting the HTML takes the RTF with it, as that body is derived from the other. The
  // attachments stay.
  ASSERT_EQ(flagged->DeleteProperty(kHtml), MimeSetResult::kDone);
  EXPECT_FALSE(Has(*flagged, kHtml));
  EXPECT_FALSE(Has(*flagged, kRtfCompressed));
  EXPECT_EQ(flagged->AttachmentNumbers().size(), 2u);
  // Not each readable property can be deleted: removing the sender's name is refused as something
  // the message cannot hold.
  EXPECT_EQ(flagged->DeleteProperty(kSenderNameW), MimeSetResult::kNotHeld);
}

TEST(MimeMessage, WrittenRtfGoesBackIntoItsPart) {
  // Encapsulated HTML becomes the HTML part, whose text alternative follows.
  auto message = ParseOrDie(kMixedMessage);
  ASSERT_NE(message, nullptr);
  // The euro sign does not exist in iso-8859-1, the charset of the old HTML part, so writing this
  // text requires the part to change to UTF-8. The bytes E2 82 AC and code page 65001 below
  // confirm it.
  const std::u16string html = u"<html><body><p>New <b>words</b> \u20AC</p></body></html>";
  ASSERT_EQ(message->SetProperty(Binary(kRtfCompressed, CompressRtf(EncapsulateHtmlInRtf(html)))),
            MimeSetResult::kDone);
  auto saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  MimeProperty value;
  ASSERT_TRUE(saved->GetProperty(kHtml, value));
  EXPECT_EQ(value.bytes, "<html><body><p>New <b>words</b> \xE2\x82\xAC</p></body></html>");
  EXPECT_EQ(NumberOf(*saved, kInternetCodePage), 65001);
  // The expected text has 11 characters. Comparing up to 13 would also catch a line end left after
  // it.
  EXPECT_EQ(TextOf(*saved, kBodyW).substr(0, 13), u"New words \u20AC");
  RtfBodyKind kind = RtfBodyKind::kRtf;
  std::u16string back;
  ASSERT_TRUE(DecapsulateRtf(Rtf(*saved), kind, back));
  EXPECT_EQ(back, html);
  // The attachments are where they were.
  EXPECT_EQ(saved->AttachmentNumbers().size(), 2u);
  const std::vector<std::string> before = Sections(kMixedMessage, "outer");
  const std::vector<std::string> after = Sections(message->Serialize(), "outer");
  // The counts must agree before single sections are compared by index. Section 0 holds the bodies
  // and is meant to differ, while 2 and 3 are the embedded message and the closing boundary.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[3], before[3]);

  // Encapsulated text becomes the text part, the only body.
  ASSERT_EQ(message->SetProperty(Binary(kRtfCompressed, CompressRtf(EncapsulateTextInRtf(u"Just text\r\n")))),
            MimeSetResult::kDone);
  saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(TextOf(*saved, kBodyW), u"Just text\r\n");
  EXPECT_FALSE(Has(*saved, kHtml));

  // A genuine RTF body is kept as it is, with its visible text beside it.
  const std::string genuine = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n\\f0 Hello {\\i there}\\par\r\n}";
  // RTF that encapsulates nothing cannot be turned back into HTML or text, so it is stored as it
  // is and must read back byte for byte.
  ASSERT_EQ(message->SetProperty(Binary(kRtfCompressed, CompressRtf(genuine))), MimeSetResult::kDone);
  saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Rtf(*saved), genuine);
  EXPECT_EQ(TextOf(*saved, kBodyW), u"Hello there");
}

// Runs the same writes over a message with a text body, one with an HTML body and one that is
// nothing but a zip attachment, where a body has to be added beside the content.
TEST(MimeMessage, WrittenBodiesOnEveryShape) {
  const char* const shapes[] = {
      "Subject: s\n\nold\n",
      "Subject: s\nContent-Type: text/html\n\n<p>old</p>\n",
      "Subject: s\nContent-Type: application/zip; name=a.zip\nContent-Transfer-Encoding: base64\n\nUEsFBg==\n",
  };
  for (const char* shape : shapes) {
    auto message = ParseOrDie(shape);
    ASSERT_NE(message, nullptr);
    // The count is 0, 0 and 1 for the three shapes. It is compared again after each write, so a
    // body can neither replace the attachment nor become one.
    const size_t attachments = message->AttachmentNumbers().size();
    ASSERT_EQ(message->SetProperty(Text(kBodyW, u"first\r\nsecond")), MimeSetResult::kDone);
    auto saved = ParseOrDie(message->Serialize());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(TextOf(*saved, kBodyW), u"first\r\nsecond") << shape;
    EXPECT_FALSE(Has(*saved, kHtml)) << shape;
    EXPECT_EQ(saved->AttachmentNumbers().size(), attachments) << shape;

    MimeProperty html;
    html.tag = kHtml;
    html.bytes = "<p>made <b>here</b></p>";
    // Writing HTML replaces the text set before: the plain body becomes the visible words of the
    // new HTML, not the old "first" and "second".
    ASSERT_EQ(message->SetProperty(html), MimeSetResult::kDone);
    saved = ParseOrDie(message->Serialize());
    ASSERT_NE(saved, nullptr);
    MimeProperty value;
    ASSERT_TRUE(saved->GetProperty(kHtml, value)) << shape;
    EXPECT_EQ(value.bytes, html.bytes);
    EXPECT_EQ(TextOf(*saved, kBodyW), u"made here") << shape;
    EXPECT_EQ(saved->AttachmentNumbers().size(), attachments) << shape;

    ASSERT_EQ(message->DeleteProperty(kBodyW), MimeSetResult::kDone);
    saved = ParseOrDie(message->Serialize());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->AttachmentNumbers().size(), attachments) << shape;
    // The check that no body is left applies just to the zip shape, the one that has an
    // attachment.
    if (attachments > 0) {
      EXPECT_FALSE(Has(*saved, kBodyW)) << shape;
    }
  }
}

TEST(MimeMessage, RecipientsAreRewrittenOnlyWhereChanged) {
  auto message = ParseOrDie(kMixedMessage);
  ASSERT_NE(message, nullptr);
  std::vector<MimeRecipient> recipients = message->Recipients();
  // The same list changes nothing.
  ASSERT_EQ(message->SetRecipients(recipients), MimeSetResult::kDone);
  EXPECT_FALSE(message->IsModified());
  // Type 3 is Bcc, a kind the message did not have, so this change needs a new header and gives no
  // reason to touch To or Cc.
  recipients.push_back({3, u"M\u00FCller", u"mueller@example.org"});
  ASSERT_EQ(message->SetRecipients(recipients), MimeSetResult::kDone);
  const std::string saved = message->Serialize();
  // To and Cc keep their header lines as they were.
  EXPECT_NE(saved.find("To: Bob Stone <bob@example.org>,\n  carl@example.org\n"), std::string::npos);
  EXPECT_NE(saved.find("Cc: Team: dora@example.org, \"Eve\" <eve@example.org>;\n"), std::string::npos);
  auto again = ParseOrDie(saved);
  ASSERT_NE(again, nullptr);
  const std::vector<MimeRecipient> read = again->Recipients();
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[4].type, 3);
  EXPECT_EQ(read[4].name, u"M\u00FCller");
  EXPECT_EQ(read[4].address, u"mueller@example.org");

  // Removing Bob changes the To list, so this time that header is rewritten, with carl as its one
  // recipient.
  recipients.erase(recipients.begin());
  ASSERT_EQ(message->SetRecipients(recipients), MimeSetResult::kDone);
  again = ParseOrDie(message->Serialize());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(TextOf(*again, kDisplayToW), u"carl@example.org");
}

// Follows one message through adding, embedding and deleting attachments. It is saved and parsed
// again along the way, because numbers in the live message and in a newly parsed one can differ.
TEST(MimeMessage, AttachmentsAreAddedChangedAndDeleted) {
  auto message = ParseOrDie("From: a@example.org\nSubject: s\n\nbody text\n");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(NumberOf(*message, kHasAttach), 0);
  const LONG number = message->CreateAttachment();
  EXPECT_EQ(number, 0);
  ASSERT_EQ(message->SetAttachmentProperty(number, Text(kAttachLongFilenameW, u"D\u00E9j\u00E0 vu.txt")),
            MimeSetResult::kDone);
  ASSERT_EQ(message->SetAttachmentProperty(number, Text(kAttachMimeTagW, u"text/plain")), MimeSetResult::kDone);
  // CRLF pairs, a control byte and the byte FF must survive unchanged although the attachment is
  // declared as text/plain, so its data may not be treated as lines of text.
  const std::string data = "line\r\nwith CRLF\r\n\x01\xFF";
  ASSERT_EQ(message->SetAttachmentProperty(number, Binary(kAttachDataBin, data)), MimeSetResult::kDone);
  // Method 6 is not accepted, and on the next line neither is a number that no attachment has.
  // Both count as bad values.
  EXPECT_EQ(message->SetAttachmentProperty(number, Number(kAttachMethod, 6)), MimeSetResult::kBadValue);
  EXPECT_EQ(message->SetAttachmentProperty(number + 1, Number(kAttachMethod, 1)), MimeSetResult::kBadValue);
  EXPECT_EQ(NumberOf(*message, kHasAttach), 1);

  auto saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  // The message had a single part before. The body must still read the same once an attachment
  // stands beside it.
  EXPECT_EQ(TextOf(*saved, kBodyW), u"body text\r\n");
  ASSERT_EQ(saved->AttachmentNumbers(), (std::vector<LONG>{0}));
  MimeProperty value;
  ASSERT_TRUE(saved->GetAttachmentProperty(0, kAttachLongFilenameW, value));
  EXPECT_EQ(value.text, u"D\u00E9j\u00E0 vu.txt");
  ASSERT_TRUE(saved->GetAttachmentProperty(0, kAttachDataBin, value));
  EXPECT_EQ(value.bytes, data);
  ASSERT_TRUE(saved->GetAttachmentProperty(0, kAttachMimeTagW, value));
  EXPECT_EQ(value.text, u"text/plain");

  // An embedded message.
  const LONG embedded = message->CreateAttachment();
  auto inner = MimeMessage::CreateEmpty();
  ASSERT_EQ(inner->SetProperty(Text(kSubjectW, u"Forwarded")), MimeSetResult::kDone);
  ASSERT_EQ(inner->SetProperty(Text(kBodyW, u"Inner")), MimeSetResult::kDone);
  // Storing a message in the attachment also sets its method to 5, without a separate write of
  // that property.
  ASSERT_TRUE(message->SetEmbeddedMessage(embedded, *inner));
  ASSERT_TRUE(message->GetAttachmentProperty(embedded, kAttachMethod, value));
  EXPECT_EQ(value.number, 5);
  saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->AttachmentNumbers().size(), 2u);
  auto reopened = saved->OpenEmbeddedMessage(1);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(TextOf(*reopened, kSubjectW), u"Forwarded");
  // A single part ends with its last line end.
  EXPECT_EQ(TextOf(*reopened, kBodyW), u"Inner\r\n");

  // Deleting leaves the other numbers as they were.
  ASSERT_TRUE(message->DeleteAttachment(0));
  EXPECT_FALSE(message->DeleteAttachment(0));
  EXPECT_EQ(message->AttachmentNumbers(), (std::vector<LONG>{1}));
  // Number 0 is free again but is not reused: the new attachment gets 2. A number held by a caller
  // therefore never comes to mean a different attachment.
  EXPECT_EQ(message->CreateAttachment(), 2);
  ASSERT_TRUE(message->DeleteAttachment(2));
  saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->AttachmentNumbers().size(), 1u);
  // Parsing numbers the attachments from 0 again, so the embedded message, number 1 in the live
  // object, is 0 here.
  ASSERT_TRUE(saved->GetAttachmentProperty(0, kAttachMethod, value));
  EXPECT_EQ(value.number, 5);
  EXPECT_EQ(TextOf(*saved, kBodyW), u"body text\r\n");
}

TEST(MimeMessage, DeletingAnAttachmentLeavesTheOtherPartsAlone) {
  auto message = ParseOrDie(kMixedMessage);
  ASSERT_NE(message, nullptr);
  ASSERT_TRUE(message->DeleteAttachment(0));
  const std::vector<std::string> before = Sections(kMixedMessage, "outer");
  const std::vector<std::string> after = Sections(message->Serialize(), "outer");
  // Of the four sections of the sample, the bodies, the embedded message and the closing boundary
  // remain. The embedded message moves from index 2 to 1 with its bytes unchanged.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[2]);
}

// Composes a message from nothing through property writes alone, then saves and parses it to check
// that the headers and the body came out readable.
TEST(MimeMessage, ANewMessageIsComposed) {
  auto message = MimeMessage::CreateEmpty();
  ASSERT_NE(message, nullptr);
  // A new message counts as modified from the start, unlike a parsed one.
  EXPECT_TRUE(message->IsModified());
  EXPECT_FALSE(Has(*message, kBodyW));
  ASSERT_EQ(message->SetProperty(Text(kSubjectW, u"Hello")), MimeSetResult::kDone);
  ASSERT_EQ(message->SetProperty(Text(kSentRepresentingNameW, u"Ann Lee")), MimeSetResult::kDone);
  // The address written under this tag joins the name above in one sender, as the two read back
  // below as the sender's name and address.
  ASSERT_EQ(message->SetProperty(Text(0x0065001F, u"ann@example.org")), MimeSetResult::kDone);
  MimeProperty date;
  date.tag = kClientSubmitTime;
  date.number = Ticks(kDateUnix);
  ASSERT_EQ(message->SetProperty(date), MimeSetResult::kDone);
  ASSERT_EQ(message->SetRecipients({{1, u"Bob", u"bob@example.org"}}), MimeSetResult::kDone);
  ASSERT_EQ(message->SetProperty(Text(kBodyW, u"Hi Bob")), MimeSetResult::kDone);
  auto saved = ParseOrDie(message->Serialize());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(TextOf(*saved, kSubjectW), u"Hello");
  EXPECT_EQ(TextOf(*saved, kSenderNameW), u"Ann Lee");
  EXPECT_EQ(TextOf(*saved, kSenderEmailW), u"ann@example.org");
  EXPECT_EQ(NumberOf(*saved, kClientSubmitTime), Ticks(kDateUnix));
  EXPECT_EQ(TextOf(*saved, kDisplayToW), u"Bob");
  EXPECT_EQ(TextOf(*saved, kBodyW), u"Hi Bob\r\n");
}

// The lookup ignores case and surrounding spaces. An unknown charset gives 0 and an unknown code
// page gives an empty name, so callers have to check for these before using the result.
TEST(MimeMessage, CharsetsAndCodePages) {
  EXPECT_EQ(MimeCharsetCodePage("UTF-8"), 65001u);
  EXPECT_EQ(MimeCharsetCodePage(" iso-8859-15 "), 28605u);
  EXPECT_EQ(MimeCharsetCodePage("Windows-1252"), 1252u);
  EXPECT_EQ(MimeCharsetCodePage("x-unknown"), 0u);
  EXPECT_EQ(MimeCodePageCharset(28591), "iso-8859-1");
  EXPECT_EQ(MimeCodePageCharset(1), "");
}

}  // namespace mime_message_tests
}  // namespace platform
