// A policy read from its configuration file runs over a directory user's
// Maildir mailbox of real mail: the MIME test messages Debian packages ship
// and messages of every shape the system meets (plain, HTML with an inline
// picture, multipart with attachments of several kinds and sizes, an RTF
// file). One rule moves the large attachments into a folder and leaves a
// notice with a link in each body; another moves old mail (by the virtual
// clock) into an archive file. A picture the HTML body shows stays with it,
// a name without extension is moved like any other, and a hostile body's
// lines become no part when it is written back. First the policy analyses
// the mailbox: nothing changes and its records say what a run would do;
// then it runs, and its records count exactly what happened, what an IMAP
// server serves agrees, and the analysis predicted it. Archive files and
// public folders walk through their kinds too; an action that fails on one
// message leaves it as it was and the walk goes on; a configuration naming
// an unknown class is refused before anything runs.
#include <glob.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/condition_types.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/placeholders.h"
#include "mapiactions/conditions/message_date_conditions.h"
#include "mapiactions/messages/message_save.h"
#include "mapiactions/sessions/mailbox_logon.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapi/folders/mapi_folder.h"
#include "service/app.h"
#include "mapi/objects/mapi_session_block.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/clock.h"
#include "platform/win32/folders.h"
#include "product/analyser/analyser.h"
#include "product/assignments/assignments.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_mail_fixture.h"
#include "system/files/pst_files.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/directory_server.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/test_files.h"
#include "testsupport/mime_text.h"
#include "infoblock/block/infoblock_config.h"

namespace policy_run_real_mail_tests {

namespace fs = std::filesystem;
using product_test::Base64;
using product_test::BinaryBytes;
using product_test::Codes;
using product_test::ReadFile;
using product_test::Switch;

constexpr DWORD kPolicyID = 31;
constexpr DWORD kAttachmentRuleID = 1;
constexpr DWORD kOldMailRuleID = 2;
// Attachments of more kilobytes than this are moved.
constexpr DWORD kLargeKilobytes = 50;

// The single messages of the public MIME corpora.
std::vector<std::string> CorpusFiles() { return platform_test::MimeCorpusFiles(false); }

struct Attachment {
  std::string name;
  std::string type;
  std::string bytes;
  bool inlined = false;
};

// A message received (by its Received line) at `received`, with a plain or
// an HTML body and the attachments.
std::string Message(const std::string& id, const std::string& subject, const std::string& received, bool html,
                    const std::vector<Attachment>& attachments) {
  std::string mime = "Received: from mx.example.org by mail01.example.test; " + received +
                     "\r\nFrom: Ann Lee <ann@example.org>\r\nTo: Liam <liam@example.test>\r\nSubject: " + subject +
                     "\r\nDate: " + received + "\r\nMessage-ID: <" + id + "@example.org>\r\nMIME-Version: 1.0\r\n";
  const std::string text = "Content-Type: text/plain; charset=utf-8\r\n\r\nHello, the figures follow.\r\n";
  const std::string page =
      "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Hello, the <b>figures</b> follow.</p>"
      "<img src=\"cid:chart@example.org\"></body></html>\r\n";
  if (attachments.empty()) return mime + (html ? page : text);
  mime += "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n" + (html ? page : text);
  for (const Attachment& attachment : attachments) {
    mime += "\r\n--outer\r\nContent-Type: " + attachment.type + "; name=\"" + attachment.name +
            "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: " +
            (attachment.inlined ? "inline" : "attachment") + "; filename=\"" + attachment.name + "\"\r\n" +
            (attachment.inlined ? "Content-ID: <chart@example.org>\r\n" : "") + "\r\n" + Base64(attachment.bytes);
  }
  return mime + "--outer--\r\n";
}

std::string Rtf(size_t size) {
  std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Minutes of the meeting\\par ";
  while (text.size() + 2 < size) text += "The budget was agreed. ";
  return text + "}";
}

// The counters of a rule's record that a run and its analysis share.
std::vector<ULONGLONG> Counts(const CZIBQJRuleMessageAssociatedProcessing& record) {
  return {record.m_messagesExaminedTotal.GetValue(),     record.m_messagesPassedTotal.GetValue(),
          record.m_messagesPassedSize.GetValue(),        record.m_messagesProcessedTotal.GetValue(),
          record.m_messagesProcesedSize.GetValue(),      record.m_attachmentsExaminedTotal.GetValue(),
          record.m_attachmentsPassedTotal.GetValue(),    record.m_attachmentsPassedSize.GetValue(),
          record.m_attachmentsProcessedTotal.GetValue(), record.m_attachmentsProcessedSize.GetValue()};
}

class PolicyRunRealMailTest : public product_test::ProductMailFixture {
 protected:
  void SetUp() override {
    ProductMailFixture::SetUp();
    platform::RegisterAdsiModule();
    testing_directory::DirectoryServer& directory = testing_directory::SharedDirectoryServer();
    ASSERT_TRUE(directory.Running());
    ASSERT_TRUE(directory.PointMachineRoot());
    // The system folder, where the mail library's service file lives.
    ASSERT_TRUE(platform_test::MakeSystemFolder());
    // The mail logons reach the application and its objects; the texts,
    // folders and resource files stay the test's.
    m_application.Install();
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
    m_testTexts = std::make_unique<CVOKScopedApplication>(&m_app);
    SystemHooks().resourceFilePath = &product_test::FindResourceFile;
    fs::create_directories(Linux("Archives"));
    m_app.SetText(25000295, u"C:\\Settings\\Policies PST");
    m_app.SetText(25000296, u"C:\\Settings\\Policies Mailbox");
    m_app.SetText(25000299, u"C:\\Settings\\Policies PublicFolder");
    fs::create_directories(Linux("Settings/Policies PublicFolder"));

    // Liam's mailbox, as the directory holds it, and his Maildir of the
    // organisation's fixture on the server that holds his store.
    m_mailbox.SetDN(CString::FromUtf8(directory.Expect("USER42_DN")));
    m_mailbox.SetParentLink(&m_server);
    ASSERT_TRUE(platform_test::MakeMaildirFixture(m_root.Path(), {"--only", kAccount, "--messages", "3"}));
    glob_t found{};
    ASSERT_EQ(glob((m_root.Path() + "/mail/*/" + kAccount).c_str(), 0, nullptr, &found), 0);
    ASSERT_EQ(found.gl_pathc, 1u);
    m_maildir = found.gl_pathv[0];
    globfree(&found);
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenMaildirStore(m_maildir, platform::StoreKind::kMailbox, false, &store), S_OK);
    m_liam = std::move(store);
    m_inbox = m_liam->InboxFolder();
  }
  void TearDown() override {
    platform::ClearMapiFaults();
    m_testTexts.reset();
    m_liam.reset();
    ProductMailFixture::TearDown();
  }

  std::string DeliverTo(const std::string& mime) {
    std::string name;
    EXPECT_EQ(m_liam->WriteMessage(m_inbox, mime, "", {}, &name), S_OK);
    return name;
  }

  // The number of messages in Sent Items, where the fixture put one.
  size_t SentCount() {
    platform::FolderId sent = 0;
    std::vector<platform::MessageInfo> messages;
    EXPECT_EQ(m_liam->FindFolder(m_liam->TopFolder(), u"Sent Items", &sent), S_OK);
    EXPECT_EQ(m_liam->ListMessages(sent, &messages), S_OK);
    return messages.size();
  }

  // The bytes of every message of the Inbox by unique name.
  std::map<std::string, std::string> InboxBytes() {
    std::map<std::string, std::string> out;
    std::vector<platform::MessageInfo> messages;
    EXPECT_EQ(m_liam->ListMessages(m_inbox, &messages), S_OK);
    for (const platform::MessageInfo& info : messages) {
      std::string bytes;
      EXPECT_EQ(m_liam->ReadMessage(m_inbox, info.unique_name, &bytes), S_OK);
      out[info.unique_name] = bytes;
    }
    return out;
  }

  // The policy of Liam's mailbox, saved in its configuration file: its first
  // rule moves attachments of more than 50 KB into the saved folder, its
  // second moves mail received more than a year ago into an archive file.
  void StorePolicy() {
    CZPQJPolicyExchangeMailbox policy;
    policy.SetConfigID(kPolicyID);
    const CVOKString name(CString(u"Mailbox housekeeping"));
    ASSERT_TRUE(policy.SetDataItemValue(u"DisplayName", &name));
    ASSERT_NO_FATAL_FAILURE(AddLargeAttachmentRule(policy));

    CZPQJRuleMessage* old = product_test::AddMessageRule(policy, kOldMailRuleID, u"Old mail");
    ASSERT_NE(old, nullptr);
    auto* received = DYNAMIC_DOWNCAST(CZCVOKMapiMessageReceived, old->GetMember(CZCVOKMapiMessageReceived::kClassID));
    ASSERT_NE(received, nullptr);
    received->SetType(0);
    received->SetPeriod(CZCVOKTypeDate::kDays, 365);
    Switch(received, TRUE);
    auto* archive =
        DYNAMIC_DOWNCAST(CZAVOKMapiMessageMoveToPSTFile, old->GetMember(CZPQJRuleMessage::kMoveToPSTFileID));
    ASSERT_NE(archive, nullptr);
    archive->GetPSTType().SetValue(CZAVOKMapiMessageMoveToPSTFile::kSpecificFile);
    archive->GetSpecificPSTFile().SetFullPath(CString(u"C:\\Archives\\Old mail.pst"));
    Switch(archive, TRUE);
    ASSERT_TRUE(policy.SaveConfig(FALSE)) << Codes(policy);
  }

  // The policy's rule "Large attachments": it moves attachments of more
  // than 50 KB into the saved folder.
  void AddLargeAttachmentRule(CZPQJPolicy& policy) {
    CZPQJRuleMessage* rule = product_test::AddMessageRule(policy, kAttachmentRuleID, u"Large attachments");
    ASSERT_NE(rule, nullptr);
    ASSERT_TRUE(product_test::MoveAttachments(rule, kLargeKilobytes, SavedFolderWindows()));
  }

  // One run of the stored policy over Liam's mailbox in a mailbox assignment
  // of the product; the object's record in *record.
  bool RunMailbox(BOOL analysis, CZIBQJAssociatedIntervalLogProcessing& record, std::string* errors) {
    CZPQJAssignmentExchangeMailboxes assignment;
    assignment.SetParentLink(&m_server);
    assignment.SetWriteIntervalLogs(FALSE);
    auto* runner =
        DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment.FindSubBlock(CString(u"PoliciesMessages")));
    if (runner == nullptr) return false;
    runner->SetAnalysis(analysis);
    if (!product_test::SelectPolicies<CZPQJPolicyExchangeMailbox>(*runner, {kPolicyID})) return false;
    assignment.SetCurrentRecord(&record);
    const BOOL ran = runner->Run(&m_mailbox, FALSE);
    assignment.SetCurrentRecord(nullptr);
    *errors = Codes(*runner) + " | " + Codes(runner->GetFolderMessages());
    m_mailbox.RemoveAllSubBlocks();
    return ran;
  }

  static const CZIBQJRuleMessageAssociatedProcessing* RuleRecord(CZIBQJAssociatedIntervalLogProcessing& record,
                                                                 DWORD ruleId) {
    CZIBQJRulesMessageAssociatedProcessing& rules = record.m_policyProcessing.m_rulesProcessing;
    for (INT i = 0; i < rules.GetCount(); ++i) {
      auto* rule = static_cast<CZIBQJRuleMessageAssociatedProcessing*>(rules.GetObjectAt(i));
      if (rule != nullptr && rule->m_ruleID.GetValue() == ruleId) return rule;
    }
    return nullptr;
  }

  // The Message-IDs of the messages of the archive file's Inbox.
  std::vector<std::string> ArchivedIds() {
    std::vector<std::string> ids;
    std::unique_ptr<platform::StoreBackend> archive;
    if (platform::OpenArchiveStore(Linux("Archives/Old mail.pst"), false, &archive) != S_OK) return ids;
    platform::FolderId inbox = 0;
    if (archive->FindFolder(archive->TopFolder(), u"Inbox", &inbox) != S_OK) return ids;
    std::vector<platform::MessageInfo> messages;
    EXPECT_EQ(archive->ListMessages(inbox, &messages), S_OK);
    for (const platform::MessageInfo& info : messages) {
      std::string bytes;
      EXPECT_EQ(archive->ReadMessage(inbox, info.unique_name, &bytes), S_OK);
      ids.push_back(bytes);
    }
    return ids;
  }

  // A private Dovecot serving Liam's Maildir; null when it is not installed.
  std::unique_ptr<private_dovecot::PrivateDovecot> ServeLiam() {
    if (!private_dovecot::Installed()) return nullptr;
    const std::string server = fs::path(m_maildir).parent_path().string();
    for (const std::string& folder : {m_root.Path(), m_root.Path() + "/mail", server}) chmod(folder.c_str(), 0711);
    return std::make_unique<private_dovecot::PrivateDovecot>(m_root.Path() + "/dovecot", m_maildir);
  }

  // The number of messages an IMAP SEARCH answered.
  static size_t SearchHits(const std::string& answer) {
    const size_t at = answer.find("* SEARCH");
    if (at == std::string::npos) return 0;
    size_t hits = 0;
    bool inNumber = false;
    for (size_t i = at + 8; i < answer.size() && answer[i] != '\r' && answer[i] != '\n'; ++i) {
      const bool digit = answer[i] >= '0' && answer[i] <= '9';
      if (digit && !inNumber) ++hits;
      inNumber = digit;
    }
    return hits;
  }

  static constexpr char kAccount[] = "user042";
  std::unique_ptr<CVOKScopedApplication> m_testTexts;
  CZIBVOKExchangeMailbox m_mailbox;
  std::string m_maildir;
  std::shared_ptr<platform::StoreBackend> m_liam;
  platform::FolderId m_inbox{};
  // "Now" for the rules: a Monday in January 2025.
  platform::ScopedVirtualClock m_clock;
};

TEST_F(PolicyRunRealMailTest, TheMailboxPolicyIsAnalysedThenRunAndItsRecordsCountWhatHappened) {
  StorePolicy();
  // Real mail nobody here wrote; what shapes the system meets every day.
  size_t corpus = 0;
  for (const std::string& file : CorpusFiles()) {
    DeliverTo(ReadFile(file));
    ++corpus;
  }
  ASSERT_GT(corpus, 40u) << "the MIME test messages are installed (scripts/setup)";
  const std::string pdf = BinaryBytes(120 * 1024, 1);
  const std::string zip = BinaryBytes(300 * 1024, 2);
  const std::string chart = BinaryBytes(70 * 1024, 3);
  const std::string docx = BinaryBytes(51 * 1024 + 100, 4);
  const std::string readme = BinaryBytes(60 * 1024, 6);
  const std::string data = BinaryBytes(55 * 1024, 9);
  const std::string recent = "Thu, 02 Jan 2025 08:00:00 +0000";
  const std::string oldDate = "Mon, 03 Jun 2019 10:00:00 +0000";
  // The chart is a picture the HTML body shows: part of the body, not an
  // attachment, it stays. A name without extension is moved like any other.
  const std::map<std::string, std::string> large = {
      {"Budget 2025.pdf", pdf}, {"photos.zip", zip}, {"Plan.docx", docx}, {"README", readme}, {"data.bin", data}};
  DeliverTo(Message("budget", "Budget", recent, false,
                    {{"Budget 2025.pdf", "application/pdf", pdf}, {"notes.txt", "text/plain", "Call Bob.\r\n"}}));
  DeliverTo(Message("photos", "Photos", recent, false,
                    {{"photos.zip", "application/zip", zip}, {"minutes.rtf", "application/rtf", Rtf(3000)}}));
  DeliverTo(Message("chart", "Chart", recent, true, {{"chart.png", "image/png", chart, true}}));
  DeliverTo(Message("plan", "Plan", recent, false,
                    {{"Plan.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", docx}}));
  DeliverTo(Message("small", "Small one", recent, true, {{"logo.gif", "image/gif", BinaryBytes(2000, 5)}}));
  DeliverTo(Message("readme", "Read me", recent, false, {{"README", "application/octet-stream", readme}}));
  // A hostile sender's body, base64 on the wire, whose lines are the
  // message's boundary and the headers of a part: written back with the
  // notice, none of them may begin a part.
  {
    std::string forged = Message("forged", "Forged", recent, false, {{"data.bin", "application/octet-stream", data}});
    const std::string text = "Content-Type: text/plain; charset=utf-8\r\n\r\nHello, the figures follow.\r\n";
    const std::string hostile =
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        Base64(
            "Hello.\r\n--outer\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
            "filename=\"evil.exe\"\r\n\r\nTVqQAAMAAAAEAAAA\r\n--outer--\r\nRegards.\r\n");
    forged.replace(forged.find(text), text.size(), hostile);
    DeliverTo(forged);
  }
  DeliverTo(Message("plain", "Plain", recent, false, {}));
  DeliverTo(Message("old-plain", "Old plain", oldDate, false, {}));
  DeliverTo(Message("old-html", "Old page", oldDate, true, {}));
  DeliverTo(Message("old-small", "Old small", oldDate, false, {{"old.rtf", "application/rtf", Rtf(4000)}}));
  const std::map<std::string, std::string> before = InboxBytes();
  ASSERT_EQ(before.size(), corpus + 11 + 3) << "with the fixture's own three";

  // The analysis changes no message, writes no file and makes no archive.
  CZIBQJAssociatedIntervalLogProcessing analysed;
  std::string errors;
  ASSERT_TRUE(RunMailbox(TRUE, analysed, &errors)) << errors;
  EXPECT_TRUE(InboxBytes() == before) << "every message keeps its bytes";
  EXPECT_TRUE(fs::is_empty(SavedFolder()));
  EXPECT_FALSE(fs::exists(Linux("Archives/Old mail.pst")));
  EXPECT_EQ(analysed.m_policyProcessing.m_policyID.GetValue(), kPolicyID);
  const CZIBQJRuleMessageAssociatedProcessing* analysedLarge = RuleRecord(analysed, kAttachmentRuleID);
  const CZIBQJRuleMessageAssociatedProcessing* analysedOld = RuleRecord(analysed, kOldMailRuleID);
  ASSERT_NE(analysedLarge, nullptr);
  ASSERT_NE(analysedOld, nullptr);
  // Every message of the walked folders: the Inbox and the fixture's Sent
  // Items.
  EXPECT_EQ(analysedLarge->m_messagesExaminedTotal.GetValue(), before.size() + SentCount());
  EXPECT_EQ(analysedLarge->m_attachmentsProcessedTotal.GetValue(), large.size()) << "what a run would move";
  EXPECT_EQ(analysedLarge->m_messagesProcessedTotal.GetValue(), large.size());
  EXPECT_GE(analysedOld->m_messagesProcessedTotal.GetValue(), 3u);

  // The run.
  CZIBQJAssociatedIntervalLogProcessing ran;
  ASSERT_TRUE(RunMailbox(FALSE, ran, &errors)) << errors;
  const CZIBQJRuleMessageAssociatedProcessing* ranLarge = RuleRecord(ran, kAttachmentRuleID);
  const CZIBQJRuleMessageAssociatedProcessing* ranOld = RuleRecord(ran, kOldMailRuleID);
  ASSERT_NE(ranLarge, nullptr);
  ASSERT_NE(ranOld, nullptr);
  EXPECT_EQ(ranLarge->m_objectName.GetCString().IsEmpty(), FALSE);

  // Every large attachment is a file of its exact bytes, and its message
  // keeps a notice with the link in its place.
  for (const auto& [file, bytes] : large) {
    EXPECT_TRUE(ReadFile(SavedFolder() + "/" + file) == bytes) << file;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(SavedFolder()), fs::directory_iterator()),
            static_cast<long>(large.size()))
      << "no small attachment was moved";
  const std::map<std::string, std::string> after = InboxBytes();
  // The Message-ID of each large attachment's message.
  const std::map<std::string, std::string> idOf = {{"Budget 2025.pdf", "budget"},
                                                   {"photos.zip", "photos"},
                                                   {"Plan.docx", "plan"},
                                                   {"README", "readme"},
                                                   {"data.bin", "forged"}};
  const std::u16string saved = SavedFolderWindows();
  size_t withNotice = 0;
  for (const auto& [name, bytes] : after) {
    for (const auto& [file, id] : idOf) {
      if (bytes.find("<" + id + "@example.org>") == std::string::npos) continue;
      ++withNotice;
      EXPECT_EQ(bytes.find("filename=\"" + file + "\""), std::string::npos) << file;
      EXPECT_NE(bytes.find(file + " was moved to"), std::string::npos) << file;
      EXPECT_NE(bytes.find("\"file://" + std::string(saved.begin(), saved.end()) + file + "\""), std::string::npos)
          << "the link leads to the saved file";
    }
  }
  EXPECT_EQ(withNotice, large.size());
  for (const auto& [name, bytes] : after) {
    // The picture the body shows stays with it; no line of a written body
    // became a part.
    if (bytes.find("<chart@example.org>\r\nMIME-Version") != std::string::npos) {
      EXPECT_NE(bytes.find("Content-ID: <chart@example.org>"), std::string::npos);
      EXPECT_EQ(bytes.find("was moved to"), std::string::npos);
    }
    std::unique_ptr<platform::MimeMessage> read = platform::MimeMessage::Parse(bytes);
    ASSERT_NE(read, nullptr);
    for (const LONG number : read->AttachmentNumbers()) {
      platform::MimeProperty file;
      if (read->GetAttachmentProperty(number, 0x3707001F, file)) {
        EXPECT_NE(file.text, u"evil.exe") << bytes;
      }
    }
  }

  // The old mail left the Inbox for the archive file, and nothing else did.
  const std::vector<std::string> archived = ArchivedIds();
  EXPECT_EQ(after.size() + archived.size(), before.size());
  EXPECT_EQ(archived.size(), ranOld->m_messagesProcessedTotal.GetValue());
  for (const char* id : {"old-plain", "old-html", "old-small"}) {
    EXPECT_EQ(std::count_if(archived.begin(), archived.end(),
                            [&](const std::string& bytes) {
                              return bytes.find(std::string("<") + id + "@example.org>") != std::string::npos;
                            }),
              1)
        << id;
  }
  for (const auto& [name, bytes] : after) {
    EXPECT_EQ(bytes.find("<old-"), std::string::npos) << "an old message stayed";
  }

  // The records count exactly what happened, and the analysis said so.
  EXPECT_EQ(ranLarge->m_attachmentsProcessedTotal.GetValue(), large.size());
  EXPECT_EQ(ranLarge->m_messagesProcessedTotal.GetValue(), large.size());
  EXPECT_EQ(ranLarge->m_messagesPassedTotal.GetValue(), ranLarge->m_messagesProcessedTotal.GetValue());
  EXPECT_EQ(ranOld->m_messagesPassedTotal.GetValue(), ranOld->m_messagesProcessedTotal.GetValue());
  EXPECT_EQ(Counts(*ranLarge), Counts(*analysedLarge));
  EXPECT_EQ(Counts(*ranOld), Counts(*analysedOld));

  // A real IMAP server serves what is left, the notices with it.
  auto server = ServeLiam();
  if (server == nullptr) GTEST_SKIP() << "dovecot-imapd is not installed";
  ASSERT_EQ(server->Error(), "");
  std::string failure;
  const std::string status = server->Imap("", "STATUS INBOX (MESSAGES)", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_NE(status.find("MESSAGES " + std::to_string(after.size())), std::string::npos) << status;
  const std::string found = server->Imap("INBOX", "SEARCH BODY \"was moved to\"", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(SearchHits(found), large.size()) << found;
}

TEST_F(PolicyRunRealMailTest, AnActionThatFailsOnOneMessageIsRecordedAndTheWalkGoesOn) {
  StorePolicy();
  const std::string refused = BinaryBytes(80 * 1024, 7);
  const std::string moved = BinaryBytes(90 * 1024, 8);
  const std::string recent = "Thu, 02 Jan 2025 08:00:00 +0000";
  const std::string refusedName =
      DeliverTo(Message("refused", "Refused", recent, false, {{"refused.pdf", "application/pdf", refused}}));
  DeliverTo(Message("moved", "Moved", recent, false, {{"moved.pdf", "application/pdf", moved}}));
  const std::string refusedBefore = InboxBytes()[refusedName];

  // The store refuses the first message that is written back.
  platform::SetMapiFault("IMessage::SaveChanges", 1, MAPI_E_NO_ACCESS);
  CZIBQJAssociatedIntervalLogProcessing ran;
  std::string errors;
  ASSERT_TRUE(RunMailbox(FALSE, ran, &errors)) << "a message's failure does not fail the object: " << errors;
  EXPECT_NE(errors.find("16000115/"), std::string::npos) << "the failure is recorded: " << errors;

  // The refused message is as it was; the walk went on to the next.
  EXPECT_TRUE(InboxBytes()[refusedName] == refusedBefore);
  EXPECT_TRUE(ReadFile(SavedFolder() + "/moved.pdf") == moved);
  EXPECT_FALSE(fs::exists(SavedFolder() + "/refused.pdf")) << "no copy is left of what was not moved";
  const CZIBQJRuleMessageAssociatedProcessing* large = RuleRecord(ran, kAttachmentRuleID);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->m_messagesPassedTotal.GetValue(), 2u);
  EXPECT_EQ(large->m_messagesProcessedTotal.GetValue(), 1u) << "only what was done counts as processed";
  EXPECT_EQ(large->m_attachmentsPassedTotal.GetValue(), 2u);
  EXPECT_EQ(large->m_attachmentsProcessedTotal.GetValue(), 1u);
  EXPECT_EQ(large->m_attachmentsProcessedSize.GetValue(), moved.size());
}

TEST_F(PolicyRunRealMailTest, APolicyWhoseFileNamesAnUnknownClassIsRefusedBeforeAnythingRuns) {
  StorePolicy();
  const std::string file = Linux("Settings/Policies Mailbox/2200002200000031.dat");
  std::string text = ReadFile(file);
  // The attachment sub-rule's size condition becomes a class nobody built.
  for (const std::string tag : {"<14000040 ID=\"14000040\"", "</14000040>"}) {
    const size_t at = text.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    text.replace(at, tag.size(), tag[1] == '/' ? "</14999999>" : "<14999999 ID=\"14999999\"");
  }
  platform_test::WriteAll(file, text);
  const std::string name = DeliverTo(Message("budget", "Budget", "Thu, 02 Jan 2025 08:00:00 +0000", false,
                                             {{"Budget 2025.pdf", "application/pdf", BinaryBytes(120 * 1024, 1)}}));
  const std::string before = InboxBytes()[name];

  CZIBQJAssociatedIntervalLogProcessing record;
  std::string errors;
  EXPECT_FALSE(RunMailbox(FALSE, record, &errors));
  EXPECT_NE(errors.find("16000115/"), std::string::npos) << errors;
  EXPECT_EQ(record.m_policyProcessing.m_rulesProcessing.GetCount(), 0) << "no rule ran";
  EXPECT_TRUE(InboxBytes()[name] == before);
  EXPECT_TRUE(fs::is_empty(SavedFolder()));
}

// The other two kinds of object walk with their policies too: a public
// folder opened through the application's session (its messages only, not
// its subfolders, which are objects of their own) and an archive file.
TEST_F(PolicyRunRealMailTest, APublicFolderAndAnArchiveFileWalkWithTheirPolicies) {
  const std::string recent = "Thu, 02 Jan 2025 08:00:00 +0000";
  const std::string figures = BinaryBytes(64 * 1024, 11);
  {
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenMaildirStore(platform::PublicFolderStoreFolder(u"First Organization"),
                                         platform::StoreKind::kPublicFolders, true, &store),
              S_OK);
    platform::FolderId announcements = 0, archive = 0;
    ASSERT_EQ(store->CreateFolder(store->TopFolder(), u"Announcements", &announcements), S_OK);
    ASSERT_EQ(store->CreateFolder(announcements, u"2024", &archive), S_OK);
    std::string name;
    ASSERT_EQ(store->WriteMessage(
                  announcements,
                  Message("figures", "Figures", recent, true, {{"figures.xlsx", "application/vnd.ms-excel", figures}}),
                  "S", {}, &name),
              S_OK);
    ASSERT_EQ(store->WriteMessage(announcements, Message("party", "Party", recent, false, {}), "S", {}, &name), S_OK);
    ASSERT_EQ(store->WriteMessage(archive, Message("older", "Older", recent, false, {}), "S", {}, &name), S_OK);
  }
  // Policies of both kinds: attachments over 50 KB go to the saved folder.
  for (CZPQJPolicy* policy :
       std::initializer_list<CZPQJPolicy*>{new CZPQJPolicyExchangePublicFolder, new CZPQJPolicyPST}) {
    std::unique_ptr<CZPQJPolicy> owned(policy);
    policy->SetConfigID(kPolicyID);
    ASSERT_NO_FATAL_FAILURE(AddLargeAttachmentRule(*policy));
    ASSERT_TRUE(policy->SaveConfig(FALSE)) << Codes(*policy);
  }

  // The application's session, logged on to Liam's mailbox, reaches the
  // organisation's public folders; the folder is taken as an assignment
  // takes its objects, from a record.
  ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Service", std::u16string(kAccount, kAccount + 7), u"MAIL01"));
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  ASSERT_NE(session, nullptr);
  session->GetProfile().GetDisplayName() = CString(u"Service");
  CZAVOKMapiSessionLogonProfile logon;
  ASSERT_TRUE(logon.Execute(session)) << Codes(logon);
  auto* top = DYNAMIC_DOWNCAST(
      CZIBVOKMapiFolder,
      VOKFindByLookup(session, CVOKLookup(CString(u"MailStorePublicFolders.MailFolderAllPublicFolders")), TRUE));
  ASSERT_NE(top, nullptr) << Codes(*session);
  ASSERT_NE(VOKFindByLookup(top, CVOKLookup(CString(u"Subfolders")), FALSE), nullptr);
  CVOKInfoBlock* found = top->GetSubfolders().FindSubBlockByDisplayName(CString(u"Announcements"), FALSE);
  ASSERT_NE(found, nullptr);
  CZIBQJAssociatedMapiPublicFolders folders;
  CVOKInfoBlockAssociated* entry = folders.AddAssociated(found);
  ASSERT_NE(entry, nullptr);
  CVOKPtrAutoDeleteObject holder;
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, folders.LoadItem(entry, holder));
  ASSERT_NE(folder, nullptr);

  CZIBQJAssociatedIntervalLogProcessing record;
  {
    CZPQJAssignmentExchangePublicFolders assignment;
    assignment.SetParentLink(&m_server);
    assignment.SetWriteIntervalLogs(FALSE);
    auto* runner =
        DYNAMIC_DOWNCAST(CZPQJExchangePublicFolderWithPolicies, assignment.FindSubBlock(CString(u"PoliciesMessages")));
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(product_test::SelectPolicies<CZPQJPolicyExchangePublicFolder>(*runner, {kPolicyID}));
    assignment.SetCurrentRecord(&record);
    EXPECT_TRUE(runner->Run(folder, FALSE)) << Codes(*runner);
    assignment.SetCurrentRecord(nullptr);
  }
  const CZIBQJRuleMessageAssociatedProcessing* large = RuleRecord(record, kAttachmentRuleID);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->m_messagesExaminedTotal.GetValue(), 2u) << "the folder's own messages, not its subfolder's";
  EXPECT_EQ(large->m_attachmentsProcessedTotal.GetValue(), 1u);
  EXPECT_TRUE(ReadFile(SavedFolder() + "/figures.xlsx") == figures);
  holder.Clear();
  session->ClearInterface();

  // An archive file of the same kind of mail, in an archive-file assignment.
  std::unique_ptr<platform::StoreBackend> archive;
  ASSERT_EQ(platform::OpenArchiveStore(Linux("Archives/Liam.pst"), true, &archive), S_OK);
  platform::FolderId inbox = 0;
  ASSERT_EQ(archive->CreateFolder(archive->TopFolder(), u"Inbox", &inbox), S_OK);
  const std::string report = BinaryBytes(75 * 1024, 12);
  std::string stored;
  ASSERT_EQ(archive->WriteMessage(
                inbox, Message("report", "Report", recent, false, {{"report.pdf", "application/pdf", report}}), "S", {},
                &stored),
            S_OK);
  archive.reset();
  // The display name of a file.
  m_app.SetText(15001389, u"Mail archive");
  CZIBQJAssociatedIntervalLogProcessing fileRecord;
  {
    CZPQJAssignmentPSTFiles assignment;
    assignment.SetParentLink(&m_server);
    assignment.SetWriteIntervalLogs(FALSE);
    auto* runner = DYNAMIC_DOWNCAST(CZPQJPSTWithPolicies, assignment.FindSubBlock(CString(u"PoliciesMessages")));
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(product_test::SelectPolicies<CZPQJPolicyPST>(*runner, {kPolicyID}));
    assignment.SetCurrentRecord(&fileRecord);
    CZIBVOKPSTFile file;
    file.SetParentLink(&m_server);
    file.SetFullPath(CString(u"C:\\Archives\\Liam.pst"));
    EXPECT_TRUE(runner->Run(&file, FALSE)) << Codes(*runner);
    assignment.SetCurrentRecord(nullptr);
  }
  const CZIBQJRuleMessageAssociatedProcessing* fileLarge = RuleRecord(fileRecord, kAttachmentRuleID);
  ASSERT_NE(fileLarge, nullptr);
  EXPECT_EQ(fileLarge->m_messagesExaminedTotal.GetValue(), 1u);
  EXPECT_EQ(fileLarge->m_attachmentsProcessedTotal.GetValue(), 1u);
  EXPECT_TRUE(ReadFile(SavedFolder() + "/report.pdf") == report);
}

// The analyser over Liam's mailbox, chosen in its mailbox assignment by the
// directory: every message is examined and would be processed by its rule
// that tests nothing, and no message changes.
TEST_F(PolicyRunRealMailTest, TheAnalyserGoesThroughAMailboxOfTheDirectoryAndChangesNothing) {
  const std::string recent = "Thu, 02 Jan 2025 08:00:00 +0000";
  DeliverTo(
      Message("budget", "Budget", recent, false, {{"Budget 2025.pdf", "application/pdf", BinaryBytes(120 * 1024, 1)}}));
  DeliverTo(Message("old-plain", "Old plain", "Mon, 03 Jun 2019 10:00:00 +0000", false, {}));
  const std::map<std::string, std::string> before = InboxBytes();

  // The service's reports folder, where the analysis rule's report goes.
  m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
    if (path == CString(u"Application.FolderPathReports")) {
      out = CVOKString(CString(u"C:\\Reports"));
      return TRUE;
    }
    CVOKErrors errors;
    return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                 VOKPlaceholderResources{});
  });
  CZPQJAnalyzer analyser;
  analyser.SetObjectType(CZPQJAnalyzer::kObjectMailboxes);
  CZIBVOKExchangeServer& server = analyser.GetExchangeServer();
  server.SetDN(CString::FromUtf8(testing_directory::SharedDirectoryServer().Expect("SERVER1_DN")));
  server.GetDisplayNameItem() = CVOKString(u"MAIL01");
  CVOKInfoBlock* options = server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1);
  ASSERT_NE(options, nullptr);
  CVOKReadSuppressScope defaults(options);
  CZPQJAnalyzerAssignmentExchangeMailbox& assignment = analyser.GetMailboxAssignment();
  CZCVOKExchangeMailboxSpecific& specific = assignment.GetMailboxSpecific();
  ASSERT_NE(specific.GetSelected().AddAssociatedFrom(&m_mailbox), nullptr);
  ASSERT_TRUE(specific.PrepareSelectedMailboxes()) << Codes(specific);
  Switch(&specific, TRUE);

  ASSERT_TRUE(analyser.Run(&analyser, FALSE)) << Codes(analyser) << Codes(assignment);
  EXPECT_TRUE(InboxBytes() == before) << "every message keeps its bytes";
  EXPECT_TRUE(fs::is_empty(SavedFolder()));
  CVOKInfoBlocksAssociated* objects = assignment.GetLogAssociatedObjects();
  ASSERT_NE(objects, nullptr);
  ASSERT_EQ(objects->GetCount(), 1) << "Liam's mailbox alone";
  auto* record = DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, objects->GetAt(0)->GetProcessing());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_status.GetValue(), CZPVOKAssignment::kObjectCompleted) << Codes(assignment);
  const CZIBQJRuleMessageAssociatedProcessing* rule = RuleRecord(*record, 1);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->m_messagesExaminedTotal.GetValue(), before.size() + SentCount()) << "the Inbox and Sent Items";
  EXPECT_EQ(rule->m_messagesPassedTotal.GetValue(), rule->m_messagesExaminedTotal.GetValue());
  EXPECT_EQ(rule->m_messagesProcessedTotal.GetValue(), rule->m_messagesPassedTotal.GetValue());
  EXPECT_EQ(rule->m_messagesProcesedSize.GetValue(), rule->m_messagesPassedSize.GetValue());
}

}  // namespace policy_run_real_mail_tests
