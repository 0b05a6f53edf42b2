// Messages read, changed and written back: small messages that show one
// shape each, and real mail nobody here wrote, the MIME test messages that
// Debian packages ship (digests, nested multiparts, signed mail, encoded
// words, bad wraps and boundaries; scripts/setup installs them).
#include <glob.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mime/mime_message.h"
#include "testsupport/test_files.h"
#include "testsupport/mime_text.h"

namespace platform {
namespace mime_writing_tests {

constexpr ULONG kSubjectW = 0x0037001F;
constexpr ULONG kBodyW = 0x1000001F;
constexpr ULONG kAttachDataBin = 0x37010102;

// The files of the public MIME corpora.
std::vector<std::string> CorpusFiles() { return platform_test::MimeCorpusFiles(); }

// What follows the header block: from the first empty line on.
std::string_view BodyOf(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '\n' || bytes.substr(at, 2) == "\r\n") return bytes.substr(at);
    const size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {};
}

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

TEST(MimeWriting, OnlyWhatChangedIsWrittenAnew) {
  const std::string bytes = kNested;
  std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->Serialize(), bytes);
  ASSERT_EQ(message->SetProperty(Subject(u"changed")), MimeSetResult::kDone);
  const std::string headersOnly = message->Serialize();
  EXPECT_EQ(BodyOf(headersOnly), BodyOf(bytes));
  EXPECT_NE(headersOnly.find("X-Wrapped: first half\n"), std::string::npos);

  // The second attachment changes: everything before it stays byte for byte.
  ASSERT_EQ(message->AttachmentNumbers().size(), 2u);
  MimeProperty data;
  data.tag = kAttachDataBin;
  data.bytes = "replaced";
  ASSERT_EQ(message->SetAttachmentProperty(1, data), MimeSetResult::kDone);
  const std::string saved = message->Serialize();
  const size_t changedPart = bytes.find("--outer\nContent-Type: application/octet-stream; name=\"b.bin\"");
  ASSERT_NE(changedPart, std::string::npos);
  EXPECT_EQ(
      BodyOf(saved).substr(0, BodyOf(bytes).find("--outer\nContent-Type: application/octet-stream; name=\"b.bin\"")),
      BodyOf(bytes).substr(0, BodyOf(bytes).find("--outer\nContent-Type: application/octet-stream; name=\"b.bin\"")));
  EXPECT_EQ(saved.substr(saved.size() - 20), "\n--outer--\nepilogue\n");
  std::unique_ptr<MimeMessage> again = MimeMessage::Parse(saved);
  ASSERT_NE(again, nullptr);
  MimeProperty value;
  ASSERT_TRUE(again->GetAttachmentProperty(1, kAttachDataBin, value));
  EXPECT_EQ(value.bytes, "replaced");
  ASSERT_TRUE(again->GetAttachmentProperty(0, kAttachDataBin, value));
  EXPECT_EQ(value.bytes, "first");
  ASSERT_TRUE(again->GetProperty(kBodyW, value));
  EXPECT_EQ(value.text, u"Plain text.");
  EXPECT_EQ(again->Serialize(), saved);
}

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
  for (const std::string& bytes : shapes) {
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
    ASSERT_NE(message, nullptr);
    const size_t before = message->AttachmentNumbers().size();
    const LONG added = message->CreateAttachment();
    MimeProperty data;
    data.tag = kAttachDataBin;
    data.bytes = "added";
    ASSERT_EQ(message->SetAttachmentProperty(added, data), MimeSetResult::kDone);
    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(message->Serialize());
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->AttachmentNumbers().size(), before + 1);
    MimeProperty value;
    ASSERT_TRUE(saved->GetAttachmentProperty(saved->AttachmentNumbers().back(), kAttachDataBin, value));
    EXPECT_EQ(value.bytes, "added");
    ASSERT_TRUE(saved->GetProperty(kBodyW, value));
    EXPECT_EQ(value.text, u"Body.");
  }
}

TEST(MimeCorpus, TheCorporaAreThere) {
  // Two corpora of about 80 messages; scripts/setup installs them.
  EXPECT_GE(CorpusFiles().size(), 70u) << "run scripts/setup";
}

TEST(MimeCorpus, AChangedSubjectLeavesEveryBodyByteAndASecondSaveChangesNothing) {
  size_t read = 0;
  for (const std::string& file : CorpusFiles()) {
    SCOPED_TRACE(file);
    const std::string bytes = platform_test::ReadAll(file);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
    if (message == nullptr) {
      // Only a file that starts with no header at all is no message.
      const size_t colon = bytes.find(':');
      EXPECT_TRUE(colon == std::string::npos || bytes.find_first_of(" \n", 0) < colon);
      continue;
    }
    ++read;
    EXPECT_EQ(message->Serialize(), bytes);
    ASSERT_EQ(message->SetProperty(Subject(u"Ge\u00E4ndert: a subject of its own")), MimeSetResult::kDone);
    const std::string once = message->Serialize();
    EXPECT_EQ(BodyOf(once), BodyOf(bytes));

    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(once);
    ASSERT_NE(saved, nullptr);
    MimeProperty subject;
    ASSERT_TRUE(saved->GetProperty(kSubjectW, subject));
    EXPECT_EQ(subject.text, u"Ge\u00E4ndert: a subject of its own");
    EXPECT_EQ(saved->Recipients().size(), message->Recipients().size());
    EXPECT_EQ(saved->AttachmentNumbers(), message->AttachmentNumbers());
    MimeProperty body;
    MimeProperty bodyBefore;
    EXPECT_EQ(saved->GetProperty(kBodyW, body), message->GetProperty(kBodyW, bodyBefore));
    EXPECT_EQ(body.text, bodyBefore.text);
    ASSERT_EQ(saved->SetProperty(Subject(u"Ge\u00E4ndert: a subject of its own")), MimeSetResult::kDone);
    EXPECT_EQ(saved->Serialize(), once);
  }
  EXPECT_GE(read, 70u);
}

TEST(MimeCorpus, AChangedAttachmentLeavesTheOtherPartsAsTheyRead) {
  size_t changed = 0;
  for (const std::string& file : CorpusFiles()) {
    SCOPED_TRACE(file);
    const std::string bytes = platform_test::ReadAll(file);
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse(bytes);
    if (message == nullptr || message->AttachmentNumbers().empty()) continue;
    std::unique_ptr<MimeMessage> before = MimeMessage::Parse(bytes);
    const LONG first = message->AttachmentNumbers().front();
    MimeProperty data;
    data.tag = kAttachDataBin;
    data.bytes = "new bytes\x01";
    if (message->SetAttachmentProperty(first, data) != MimeSetResult::kDone) continue;
    ++changed;
    const std::string once = message->Serialize();
    std::unique_ptr<MimeMessage> saved = MimeMessage::Parse(once);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->AttachmentNumbers(), before->AttachmentNumbers());
    MimeProperty value;
    ASSERT_TRUE(saved->GetAttachmentProperty(first, kAttachDataBin, value));
    EXPECT_EQ(value.bytes, data.bytes);
    for (const LONG number : before->AttachmentNumbers()) {
      if (number == first) continue;
      MimeProperty was;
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
  EXPECT_GE(changed, 20u);
}

}  // namespace mime_writing_tests
}  // namespace platform

namespace platform {
namespace mime_writing_tests {

constexpr ULONG kSentRepresentingNameW = 0x0042001F;
constexpr ULONG kSentRepresentingEmailW = 0x0065001F;
constexpr ULONG kAttachLongFilenameW = 0x3707001F;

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

TEST(MimeWriting, EveryTextWrittenIntoAHeaderReadsBackExactly) {
  for (const std::u16string& text : kHeaderTexts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse("From: a@example.test\nSubject: s\n\nbody\n");
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->SetProperty(Subject(text)), MimeSetResult::kDone);
    MimeProperty name;
    name.tag = kSentRepresentingNameW;
    name.text = text;
    ASSERT_EQ(message->SetProperty(name), MimeSetResult::kDone);
    ASSERT_EQ(message->SetRecipients({{1, text, u"bob@example.test"}, {2, u"", u"carl@example.test"}}),
              MimeSetResult::kDone);
    const LONG attachment = message->CreateAttachment();
    MimeProperty file;
    file.tag = kAttachLongFilenameW;
    file.text = text;
    ASSERT_EQ(message->SetAttachmentProperty(attachment, file), MimeSetResult::kDone);

    // A category is an item of a comma-separated list, blanks at its ends its own.
    std::u16string category;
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
    EXPECT_EQ(value.text, u"a@example.test");
    const std::vector<MimeRecipient> recipients = saved->Recipients();
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].name, text);
    EXPECT_EQ(recipients[0].address, u"bob@example.test");
    EXPECT_EQ(recipients[1].address, u"carl@example.test");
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
        "From: a@example.test\r\nFrom: b@example.test\r\n", "From: a@example.test, 30 Des 2026 07:00:30 +0000\r\n"}) {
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
    EXPECT_EQ(value.text, u"a@example.test");
    ASSERT_TRUE(saved->GetProperty(kSentRepresentingNameW, value));
    EXPECT_EQ(value.text, name) << message->Serialize();
  }
}

TEST(MimeWriting, SubjectsOfSeveralEncodedWordsReadWhole) {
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
    std::unique_ptr<MimeMessage> message =
        MimeMessage::Parse(std::string("From: a@example.test\nSubject: ") + c.header + "\n\nbody\n");
    ASSERT_NE(message, nullptr);
    MimeProperty value;
    ASSERT_TRUE(message->GetProperty(kSubjectW, value));
    EXPECT_EQ(value.text, c.subject);
  }
}

TEST(MimeWriting, RecipientAddressesAreMailboxesAndNamesStayInTheirPhrase) {
  for (const char16_t* address : {u"a\r\nBcc: evil@example.test", u"a,b@example.test", u"a b@example.test", u"",
                                  u"no-at-sign", u"<x@example.test>", u"x@example.test\n", u"a@b@example.test"}) {
    std::unique_ptr<MimeMessage> message = MimeMessage::Parse("From: a@example.test\nTo: t@example.test\n\nbody\n");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->SetRecipients({{1, u"Name", address}}), MimeSetResult::kBadValue)
        << std::string(address, address + std::char_traits<char16_t>::length(address));
    MimeProperty sender;
    sender.tag = kSentRepresentingEmailW;
    sender.text = address;
    EXPECT_EQ(message->SetProperty(sender), MimeSetResult::kBadValue);
    EXPECT_FALSE(message->IsModified());
  }
  // Addresses other writers wrote, which a new one could not be, stay when
  // the list changes.
  std::unique_ptr<MimeMessage> other =
      MimeMessage::Parse("From: a@example.test\nTo: \"john smith\"@example.test, root\n\nbody\n");
  ASSERT_NE(other, nullptr);
  std::vector<MimeRecipient> kept = other->Recipients();
  ASSERT_EQ(kept.size(), 2u);
  kept.push_back({1, u"Carl", u"carl@example.test"});
  ASSERT_EQ(other->SetRecipients(kept), MimeSetResult::kDone);
  std::unique_ptr<MimeMessage> otherSaved = MimeMessage::Parse(other->Serialize());
  ASSERT_NE(otherSaved, nullptr);
  const std::vector<MimeRecipient> otherRead = otherSaved->Recipients();
  ASSERT_EQ(otherRead.size(), 3u);
  EXPECT_EQ(otherRead[0].address, kept[0].address);
  EXPECT_EQ(otherRead[1].address, kept[1].address);
  EXPECT_EQ(otherRead[2].address, u"carl@example.test");

  std::unique_ptr<MimeMessage> message = MimeMessage::Parse("From: a@example.test\nTo: t@example.test\n\nbody\n");
  ASSERT_NE(message, nullptr);
  const std::vector<MimeRecipient> written = {{1, u"Lee, Ann\r\nBcc: evil@example.test", u"o'brien@example.test"},
                                              {1, u"\"Quoted\" \\ name", u"b@example.test"},
                                              {2, u"", u"c@example.test"}};
  ASSERT_EQ(message->SetRecipients(written), MimeSetResult::kDone);
  const std::string saved = message->Serialize();
  EXPECT_EQ(saved.find("\nBcc:"), std::string::npos) << saved;
  std::unique_ptr<MimeMessage> again = MimeMessage::Parse(saved);
  ASSERT_NE(again, nullptr);
  const std::vector<MimeRecipient> read = again->Recipients();
  ASSERT_EQ(read.size(), written.size()) << saved;
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].type, written[i].type);
    EXPECT_EQ(read[i].name, written[i].name);
    EXPECT_EQ(read[i].address, written[i].address);
  }
}

}  // namespace mime_writing_tests
}  // namespace platform
