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

namespace platform {
namespace {

constexpr ULONG kSubjectW = 0x0037001F;
constexpr ULONG kBodyW = 0x1000001F;
constexpr ULONG kAttachDataBin = 0x37010102;

// The folders the packages put their test messages in.
const char* const kCorpusPatterns[] = {
    "/usr/lib/python3*/test/test_email/data/msg_*.txt",                // libpython3.11-testsuite
    "/usr/share/doc/libmime-explode-perl/examples/testmsgs/*.m[bs][xg]",  // libmime-explode-perl
};

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const char* pattern : kCorpusPatterns) {
    glob_t found{};
    if (glob(pattern, 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) files.push_back(found.gl_pathv[i]);
    }
    globfree(&found);
  }
  return files;
}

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
  EXPECT_EQ(BodyOf(saved).substr(0, BodyOf(bytes).find("--outer\nContent-Type: application/octet-stream; name=\"b.bin\"")),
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

}  // namespace
}  // namespace platform
