// Attachments of real messages moved into the single share through a rule:
// the single-share service runs its processor on this machine, the single
// share is a web folder served by a private lighttpd on loopback, and every
// hyperlink the move leaves in a body is fetched with libcurl and gives the
// attachment's exact bytes. Identical attachments are stored once, the
// owners alone may read them, and the usage data counts what happened.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapi/bodies/mapi_body.h"
#include "mapiactions/attachments/hyperlink_reattach.h"
#include "mapiactions/bodies/hyperlink_get.h"
#include "platform/security/accounts.h"
#include "platform/security/acl.h"
#include "platform/winreg/winreg.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/server_blocks.h"
#include "product/singleshare/single_share_links.h"
#include "product/singleshare/single_share_servers.h"
#include "product/singleshare/single_share_thread.h"
#include "product/singleshare/single_share_usage.h"
#include "product/tests/product_mail_fixture.h"
#include "testsupport/single_share_fixture.h"
#include "service/communications/communications_key.h"
#include "service/install/master_name.h"
#include "product/services/service_kinds.h"
#include "service/seams.h"
#include "service/service_host.h"
#include "system/access/internet.h"
#include "testsupport/app_wide_internet.h"
#include "testsupport/local_http_server.h"
#include "testsupport/private_web_server.h"
#include "testsupport/stepping_clock.h"
#include "infoblock/block/block_values.h"

namespace single_share_mail_tests {

using product_test::BinaryBytes;
using product_test::Codes;
using product_test::MailMessage;
using product_test::ReadFile;
using product_test::WindowsPath;
using single_share_fixture::CMoverService;
using single_share_fixture::ComputerName;
using single_share_fixture::LinksIn;
using single_share_fixture::WaitFor;

constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";
constexpr char16_t kStoreDn[] = u"CN=Mailbox Store (MAIL01),CN=First Storage Group,CN=MAIL01,DC=example,DC=org";
const GUID kRoutingGroupGuid = {0x1234abcd, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kStoreGuid = {0x5678abcd, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};

CVOKSID SidOf(const char16_t* text) {
  PSID sid = nullptr;
  CVOKSID out;
  if (ConvertStringSidToSidW(text, &sid)) {
    out.SetData(static_cast<const BYTE*>(sid), GetLengthSid(sid));
    LocalFree(sid);
  }
  return out;
}

// A mailbox owner as the directory gives it: its SID and its mailbox store.
class COwner : public CZIBVOKADUser {
 public:
  explicit COwner(const char16_t* sid) : m_sid(SidOf(sid)) {}
  BOOL ReadNamedValue(const CString& name, CVOKObject* target) override {
    if (name == CString(u"LDAP=objectSID")) return target->SetFrom(&m_sid);
    if (name == CString(u"LDAP=homeMDB")) {
      const CVOKString dn{CString(kStoreDn)};
      return target->SetFrom(&dn);
    }
    return CZIBVOKADUser::ReadNamedValue(name, target);
  }
  CVOKSID m_sid;
};

// The SIDs the file's list grants, with their rights; empty for a file
// without a list.
std::vector<std::pair<std::string, DWORD>> Readers(const CString& path) {
  std::vector<std::pair<std::string, DWORD>> out;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.GetString(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return out;
  }
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
      out.emplace_back("denied", ace->Mask);
      continue;
    }
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(&ace->SidStart, &text)) {
      out.emplace_back(CString(text).ToUtf8(), ace->Mask);
      LocalFree(text);
    }
  }
  LocalFree(descriptor);
  return out;
}

// The wait for a running service under a stepping clock. Its virtual time
// moves with every sleep of every thread, the service's idle waits among
// them: some forty virtual seconds pass in one real second, so thirty
// virtual seconds are less than a real one, which a service held up on a
// loaded machine outlasts. A service that never answers still runs this out
// within half a minute.
constexpr DWORD kSteppedAnswerSeconds = 900;

class SingleShareMailTest : public product_test::ProductMailFixture {
 protected:
  void SetUp() override {
    ProductMailFixture::SetUp();
    if (HasFatalFailure()) return;
    m_site.SetUp(m_app, m_root.Path(), kRoutingGroupGuid,
                 CString(u"CN=First Routing Group,CN=Routing Groups,DC=example,DC=org"));
    if (HasFatalFailure() || IsSkipped()) return;
    // The mover's side: an Exchange server of the routing group, a mailbox
    // assignment with one policy, the mailbox and its owner.
    m_exchange.GetDisplayNameItem() = CVOKString(CString(u"MAIL01"));
    auto* group =
        DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup,
                         m_exchange.CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), 0, CString(), -1));
    ASSERT_NE(group, nullptr);
    group->GetObjectGUID().SetValue(kRoutingGroupGuid);
    group->SetDN(m_group.GetDN().GetCString());
    if (m_exchange.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), FALSE, TRUE) == nullptr) {
      auto* options =
          DYNAMIC_DOWNCAST(CZIBVOKMapiOptionsGlobal,
                           m_exchange.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), 0, CString(), -1));
      ASSERT_NE(options, nullptr);
      options->GetMessageTextAddCompanyName().SetValue(FALSE);
    }
    m_assignment.SetParentLink(&m_exchange);
    m_policy.SetParentLink(&m_assignment);
    m_mailboxAnn.AddSubBlock(&m_ann, 0, CString(u"MailObjectSource"));
    m_mailboxBob.AddSubBlock(&m_bob, 0, CString(u"MailObjectSource"));
  }

  void TearDown() override {
    m_site.TearDown();
    // Only once the service's threads are through: they sleep on it.
    m_clock.reset();
    m_mailboxAnn.RemoveSubBlock(&m_ann);
    m_mailboxBob.RemoveSubBlock(&m_bob);
    ProductMailFixture::TearDown();
  }

  CZPQJSingleShareCommunicationsProcessor* Processor() { return m_site.Processor(); }
  // Starts the service's processor in its installation folder, obeying the
  // mover.
  void StartService(const CString& installed, const CString& sender) {
    m_site.StartService(installed, sender, kStoreDn, kStoreGuid);
  }
  void StopService() { m_site.StopService(); }
  // Virtual time for the rest of the test, the service's stop included,
  // and the rule's waits for the service measured in it.
  void UseSteppingClock() {
    m_clock.emplace();
    m_answerSeconds = kSteppedAnswerSeconds;
  }

  CZPQJRuleMessage* AddSingleShareRule() {
    auto* rule = DYNAMIC_DOWNCAST(
        CZPQJRuleMessage, m_policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    if (rule == nullptr) return nullptr;
    rule->SetConfigID(7);
    auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
    if (attachments == nullptr) return nullptr;
    m_move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
    if (m_move == nullptr) return nullptr;
    CZIBVOKFileOptionsLocation& location = m_move->GetOptionsLocation();
    location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kSingleShareServer);
    location.GetSingleShareAssociated().m_key = CVOKString(CString::FromUtf8(ComputerName()));
    location.GetSingleShareAssociated().m_displayName = CVOKString(CString::FromUtf8(ComputerName()));
    m_move->GetRequest().SetTimeoutSecondsAcknowledge(m_answerSeconds);
    m_move->GetRequest().SetTimeoutSecondsResponse(m_answerSeconds);
    const mBOOL on(TRUE);
    m_move->SetDataItemValue(u"Enabled", &on);
    return rule;
  }

  // Prepares the rule for the mailbox with the service running.
  CZPQJRuleMessage* StartWithRule() {
    CZPQJRuleMessage* rule = AddSingleShareRule();
    if (rule == nullptr) return nullptr;
    CZIBQJSingleShareThreadInfo probe;
    probe.SetParentLink(m_move);
    const BOOL prepared = PrepareRequestRecord(&probe, m_move);
    probe.SetParentLink(nullptr);
    EXPECT_TRUE(prepared) << Codes(*m_move);
    if (!prepared) return nullptr;
    StartService(m_installed, probe.GetInSenderUniqueKey().GetCString());
    if (::testing::Test::HasFatalFailure()) return nullptr;
    EXPECT_TRUE(rule->BeginObject(&m_mailboxAnn)) << Codes(*rule);
    return rule;
  }

  size_t FilesInRequestFolder() { return m_site.FilesInRequestFolder(); }

  // The message opened below the mailbox of the owner.
  std::unique_ptr<CZIBVOKMapiMessage> OpenFor(const std::string& name, CVOKInfoBlock& mailbox) {
    std::unique_ptr<CZIBVOKMapiMessage> message = Open(name);
    message->SetParentLink(&mailbox);
    return message;
  }

  single_share_fixture::SingleShareSite m_site;
  std::unique_ptr<private_web_server::PrivateWebServer>& m_web = m_site.web;
  CZIBVOKExchangeRoutingGroup& m_group = m_site.group;
  std::unique_ptr<CZIBQJSingleShareServer>& m_server = m_site.server;
  CZIBQJExchangeServer m_exchange;
  CZPQJAssignmentExchangeMailboxes m_assignment;
  CZPQJPolicyExchangeMailbox m_policy;
  CVOKInfoBlock m_mailboxAnn;
  CVOKInfoBlock m_mailboxBob;
  COwner m_ann{u"S-1-5-21-1000-2000-3000-1101"};
  COwner m_bob{u"S-1-5-21-1000-2000-3000-1102"};
  CMoverService m_service;
  CZAQJMapiAttachmentMove* m_move = nullptr;
  CString& m_installed = m_site.installed;
  // How long the rule waits for the running service to take and answer a
  // request: real seconds, or virtual ones under a stepping clock.
  DWORD m_answerSeconds = 30;
  std::optional<CSteppingClock> m_clock;
};

TEST_F(SingleShareMailTest, EveryLinkLeftInABodyOpensTheAttachmentsBytesThroughTheWebFolder) {
  CZPQJRuleMessage* rule = AddSingleShareRule();
  ASSERT_NE(rule, nullptr);

  // Where the mover finds the service, and who the mover is.
  // Before the service runs, the rule does not start on the mailbox.
  m_move->GetRequest().SetTimeoutSecondsAcknowledge(1);
  EXPECT_FALSE(rule->BeginObject(&m_mailboxAnn));
  m_move->GetRequest().SetTimeoutSecondsAcknowledge(30);
  m_move->ClearErrors();
  CZIBQJSingleShareThreadInfo probe;
  probe.SetParentLink(m_move);
  ASSERT_TRUE(PrepareRequestRecord(&probe, m_move)) << Codes(*m_move);
  probe.SetParentLink(nullptr);
  EXPECT_EQ(m_move->GetServiceFolder().GetFullPath().GetCString(), m_installed);
  ASSERT_NO_FATAL_FAILURE(StartService(m_installed, probe.GetInSenderUniqueKey().GetCString()));
  ASSERT_TRUE(rule->BeginObject(&m_mailboxAnn)) << Codes(*rule);
  ASSERT_FALSE(m_move->GetLinkAddress().IsEmpty());

  // Names a link must carry safely, and one attachment twice.
  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"Q1 report.xlsx", BinaryBytes(40 * 1024, 1)},
      {"100% sure #1?.pdf", BinaryBytes(3000, 2)},
      {"..evil..pdf", BinaryBytes(2000, 3)},
      {"r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.docx", BinaryBytes(5000, 4)},
      {"Q1 report.xlsx", BinaryBytes(40 * 1024, 1)},
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < cases.size(); ++i) {
    names.push_back(Deliver(MailMessage("Message " + std::to_string(i), kDate, cases[i].name, cases[i].bytes)));
  }
  for (const std::string& name : names) {
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, m_mailboxAnn);
    ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << Codes(m_policy) << Codes(*m_move);
  }

  const std::string address = m_web->Address() + "/SingleShare";
  std::set<std::string> distinctLinks;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string stored = Stored(names[i]);
    EXPECT_EQ(stored.find("Content-Disposition: attachment"), std::string::npos) << stored;
    const std::u16string body = [&] {
      std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(names[i], m_mailboxAnn);
      CVOKPtrAutoDeleteObject holder;
      CVOKString text;
      if (message->GetComputedValue(CString(u"MAPI=1000001F"), holder) && holder.GetPtr() != nullptr) {
        VOKConvertToWideText(*message, holder.GetPtr(), &text);
      }
      return std::u16string(text.GetString());
    }();
    const std::vector<std::string> links = LinksIn(CString(body).ToUtf8(), address);
    ASSERT_EQ(links.size(), 1u) << CString(body).ToUtf8();
    long status = 0;
    const std::string fetched = private_web_server::Fetch(links[0], &status);
    EXPECT_EQ(status, 200) << links[0];
    EXPECT_EQ(fetched, cases[i].bytes) << links[0];
    distinctLinks.insert(links[0]);
  }
  // The same attachment twice is one stored file behind one link.
  EXPECT_EQ(distinctLinks.size(), cases.size() - 1);
}

TEST_F(SingleShareMailTest, OneAttachmentFromTwoMailboxesIsStoredOnceAndOnlyItsOwnersMayReadIt) {
  ASSERT_NE(StartWithRule(), nullptr);
  const std::string bytes = BinaryBytes(9000, 21);
  const std::string fromAnn = Deliver(MailMessage("To Ann", kDate, "Plan.PDF", bytes));
  const std::string fromBob = Deliver(MailMessage("To Bob", kDate, "plan.pdf", bytes));
  {
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(fromAnn, m_mailboxAnn);
    ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << Codes(m_policy);
  }
  const CString first = m_move->GetResultFile().GetFullPath().GetCString();
  EXPECT_EQ(Readers(first),
            (std::vector<std::pair<std::string, DWORD>>{{"S-1-5-21-1000-2000-3000-1101", FILE_GENERIC_READ}}))
      << "the first owner alone reads a new file; nothing the folders above grant reaches it";
  {
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(fromBob, m_mailboxBob);
    ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << Codes(m_policy);
  }
  EXPECT_EQ(m_move->GetResultFile().GetFullPath().GetCString(), first) << "found, not stored again";
  EXPECT_EQ(Readers(first),
            (std::vector<std::pair<std::string, DWORD>>{{"S-1-5-21-1000-2000-3000-1101", FILE_GENERIC_READ},
                                                        {"S-1-5-21-1000-2000-3000-1102", FILE_GENERIC_READ}}));
  size_t storedFiles = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path() + "/wwwroot/SingleShare/pdf")) {
    storedFiles += entry.is_regular_file() && entry.path().filename() != "lock" ? 1 : 0;
  }
  EXPECT_EQ(storedFiles, 1u);

  // Counted for the owners' mailbox store: one unique, one consolidated.
  CZIBQJSingleShareUsageData* usage = m_server->GetUsageData();
  ASSERT_EQ(usage->GetSubBlockCountDirect(), 1);
  auto* record = DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, usage->GetSubBlockAt(0));
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->GetStore()->GetObjectGUID().IsEqual(CVOKGUID(kStoreGuid)));
  ASSERT_EQ(record->GetDays().GetCount(), 1);
  const CZIBQJSingleShareUsageDataDay* day = record->GetDays().GetAt(0);
  EXPECT_TRUE(day->m_date.IsToday());
  EXPECT_EQ(day->m_filesSaved.GetValue(), 1u);
  EXPECT_EQ(day->m_filesNotSaved.GetValue(), 1u);
  EXPECT_EQ(day->m_filesSavedSize.GetValue(), bytes.size());
  EXPECT_EQ(day->m_filesNotSavedSize.GetValue(), bytes.size());
  // The first count was saved at once.
  EXPECT_TRUE(std::filesystem::exists(m_root.Path() + "/drive_c/Usage Data"));

  // The requests and their attachment files are gone once handled.
  EXPECT_TRUE(WaitFor([&] { return FilesInRequestFolder() == 0; }));
}

// Reattach follows a link of the single share's web folder to a stored file
// of the message's owner only: Ann gets her file back through her link,
// while a link a sender forged, to Bob's stored file or to any other
// address of this computer, is refused without a request and the message
// stays as it was.
TEST_F(SingleShareMailTest, ReattachFetchesOnlyTheOwnersStoredFileFromTheWebFolder) {
  platform_test::ScopedAppWideInternet internet;
  ASSERT_NE(StartWithRule(), nullptr);
  const std::string annBytes = BinaryBytes(7000, 31);
  const std::string fromAnn = Deliver(MailMessage("Ann's", kDate, "ann.pdf", annBytes));
  const std::string fromBob = Deliver(MailMessage("Bob's", kDate, "bob.pdf", BinaryBytes(6000, 32)));
  for (const auto& [name, mailbox] :
       {std::pair<std::string, CVOKInfoBlock*>{fromAnn, &m_mailboxAnn}, {fromBob, &m_mailboxBob}}) {
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, *mailbox);
    ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << Codes(m_policy);
  }
  const std::string address = m_web->Address() + "/SingleShare";
  auto linkOf = [&](const std::string& name, CVOKInfoBlock& mailbox) {
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, mailbox);
    CVOKPtrAutoDeleteObject holder;
    CVOKString text;
    if (message->GetComputedValue(CString(u"MAPI=1000001F"), holder) && holder.GetPtr() != nullptr) {
      VOKConvertToWideText(*message, holder.GetPtr(), &text);
    }
    const std::vector<std::string> links = LinksIn(CString(text.GetString()).ToUtf8(), address);
    return links.size() == 1 ? links[0] : std::string();
  };
  const std::string annLink = linkOf(fromAnn, m_mailboxAnn);
  const std::string bobLink = linkOf(fromBob, m_mailboxBob);
  ASSERT_FALSE(annLink.empty());
  ASSERT_FALSE(bobLink.empty());

  // Reattaches Ann's message through its own link, its target replaced
  // (empty: kept); whether it succeeded.
  auto reattach = [&](const std::string& target) {
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(fromAnn, m_mailboxAnn);
    CZAVOKRTFHyperlinksGet scan;
    EXPECT_TRUE(scan.Execute(&message->GetBody())) << Codes(scan);
    auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, message->GetBody().GetHyperlinks());
    CZIBVOKRTFHyperlinkBrindlecove* own = nullptr;
    for (INT i = 0; links != nullptr && i < links->GetSubBlockCountDirect() && own == nullptr; ++i) {
      own = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove, links->GetHyperlinkAt(i));
    }
    EXPECT_NE(own, nullptr);
    if (own == nullptr) return false;
    if (!target.empty()) own->GetHyperlinkUnicode() = CString::FromUtf8(target);
    CZAVOKMapiMessageHyperlinkReattach action;
    action.SetParentLink(m_move);
    const BOOL done = action.Execute(own);
    if (!done) {
      EXPECT_TRUE(action.HasErrorCode(ERROR_ACCESS_DENIED)) << Codes(action);
    }

    action.SetParentLink(nullptr);
    return done != FALSE;
  };
  testing_http::LocalHttpServer service;
  service.Add("/SingleShare/pdf.dat", testing_http::Answer(200, "an index"));
  const std::string before = Stored(fromAnn);
  for (const std::string& forged : {bobLink, service.Url("/SingleShare/pdf.dat"), address + "/pdf.dat",
                                    address + "/pdf.dat/00000000/x.pdf", address + "/../SingleShare/pdf.dat"}) {
    SCOPED_TRACE(forged);
    EXPECT_FALSE(reattach(forged));
    EXPECT_EQ(Stored(fromAnn), before);
  }
  EXPECT_EQ(service.RequestCount(), 0);
  EXPECT_TRUE(reattach(std::string()));
  const std::string back = Stored(fromAnn);
  EXPECT_NE(back.find("ann.pdf"), std::string::npos) << back;
  EXPECT_NE(back.find(product_test::Base64(annBytes).substr(0, 76)), std::string::npos);
}

// The attachment file beside a request is read once, checked against the
// size and hash its request was sealed with, and those checked bytes are the
// ones stored: a file rewritten after the check is not read again.
TEST_F(SingleShareMailTest, TheBytesCheckedAgainstTheRequestAreTheBytesStored) {
  ASSERT_NE(StartWithRule(), nullptr);
  const std::string in = m_root.Path() + "/drive_c/ss01/Single Share/In";
  ASSERT_TRUE(std::filesystem::is_directory(in));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, in.c_str(), IN_ACCESS | IN_CLOSE_NOWRITE), 0);
  // Watches the attachment files: once one was read and closed (the
  // check), it is rewritten in place with other bytes of the same size, and
  // every later read of it is counted.
  std::atomic<bool> stop{false};
  std::atomic<int> rewritten{0};
  std::atomic<int> readsAfterCheck{0};
  std::thread watcher([&] {
    std::set<std::string> read;
    std::set<std::string> checked;
    alignas(inotify_event) char buffer[4096];
    while (!stop.load()) {
      pollfd wait{watch, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const ssize_t got = ::read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; got > 0 && at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len > 0 ? std::string(event->name) : std::string();
        if (name.size() < 4 || name.substr(name.size() - 4) != ".att") continue;
        if (checked.count(name) > 0) {
          if ((event->mask & IN_ACCESS) != 0) ++readsAfterCheck;
          continue;
        }
        if ((event->mask & IN_ACCESS) != 0) read.insert(name);
        if ((event->mask & IN_CLOSE_NOWRITE) != 0 && read.count(name) > 0) {
          checked.insert(name);
          const int file = open((in + "/" + name).c_str(), O_WRONLY | O_CLOEXEC);
          if (file >= 0) {
            const std::string other(64, 'X');
            if (pwrite(file, other.data(), other.size(), 0) == static_cast<ssize_t>(other.size())) ++rewritten;
            close(file);
          }
        }
      }
    }
  });
  const std::string bytes = BinaryBytes(7000, 5);
  const std::string name = Deliver(MailMessage("Checked", kDate, "Checked.pdf", bytes));
  {
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, m_mailboxAnn);
    const BOOL ran = m_policy.Run(message.get(), FALSE);
    stop = true;
    watcher.join();
    close(watch);
    ASSERT_TRUE(ran) << Codes(m_policy);
  }
  EXPECT_EQ(rewritten.load(), 1);
  EXPECT_EQ(readsAfterCheck.load(), 0) << "the file was read again after its check";
  std::vector<std::string> stored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path() + "/wwwroot/SingleShare/pdf")) {
    if (entry.is_regular_file() && entry.path().filename() != "lock") {
      // The service's and the web server's group's alone, never all users'.
      EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read |
                                                                                std::filesystem::perms::owner_write |
                                                                                std::filesystem::perms::group_read)
          << entry.path();
      std::ifstream file(entry.path(), std::ios::binary);
      stored.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
  }
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored.front() == bytes) << "the stored file holds bytes other than the checked ones";
}

// Attachments whose names have no extension are stored like any other, in
// the single share's folder of such names, and their messages keep a link
// in their place; the service goes on storing after them.
TEST_F(SingleShareMailTest, AttachmentsWithoutExtensionAreStoredAndLinkedLikeAnyOther) {
  ASSERT_NE(StartWithRule(), nullptr);
  struct Case {
    std::string name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"README", BinaryBytes(1500, 31)}, {"Makefile", BinaryBytes(1600, 32)}, {"notes.", BinaryBytes(1700, 33)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = Deliver(MailMessage("No extension", kDate, c.name, c.bytes));
    std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, m_mailboxAnn);
    ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << Codes(m_policy) << Codes(*m_move);
    const std::string stored = Stored(name);
    EXPECT_EQ(stored.find("Content-Disposition: attachment"), std::string::npos) << stored;
    CVOKPtrAutoDeleteObject holder;
    CVOKString text;
    std::unique_ptr<CZIBVOKMapiMessage> after = OpenFor(name, m_mailboxAnn);
    if (after->GetComputedValue(CString(u"MAPI=1000001F"), holder) && holder.GetPtr() != nullptr) {
      VOKConvertToWideText(*after, holder.GetPtr(), &text);
    }
    const std::string body = CString(text.GetString()).ToUtf8();
    EXPECT_NE(body.find("/SingleShare/noextension/"), std::string::npos) << body;
  }
  // Each file lies in the folder of names without extension, with its bytes.
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path() + "/wwwroot/SingleShare")) {
    if (!entry.is_regular_file() || entry.path().parent_path().parent_path().filename() != "noextension") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    found[entry.path().filename().string()] =
        std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(found.size(), cases.size());
  for (const Case& c : cases) {
    const auto at = std::find_if(found.begin(), found.end(), [&](const auto& file) {
      return file.first.rfind(c.name.substr(0, c.name.find('.')), 0) == 0;
    });
    ASSERT_NE(at, found.end()) << c.name;
    EXPECT_TRUE(at->second == c.bytes) << c.name;
  }
  EXPECT_TRUE(WaitFor([&] { return FilesInRequestFolder() == 0; }));

  // The service still stores.
  const std::string name = Deliver(MailMessage("After", kDate, "after.pdf", BinaryBytes(1500, 8)));
  std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, m_mailboxAnn);
  ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << Codes(m_policy);
  EXPECT_EQ(Stored(name).find("filename=\"after.pdf\""), std::string::npos);
}

// An attachment whose name names no file ("." and "..", dots only, blanks
// only) is stored under a name of its own: it and the message's other
// attachments move, and every link opens its own bytes.
TEST_F(SingleShareMailTest, AttachmentsNamedOnlyDotsOrBlanksAreStoredUnderASafeNameWithTheOthers) {
  ASSERT_NE(StartWithRule(), nullptr);
  const std::vector<std::string> names = {".", "..", "...", "   ", "good.pdf"};
  std::string mime =
      "From: Ann Lee <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Odd names\r\nDate: " + std::string(kDate) +
      "\r\nMessage-ID: <odd-names@example.org>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n\r\nFive files.\r\n";
  std::vector<std::string> bytes;
  for (size_t i = 0; i < names.size(); ++i) {
    bytes.push_back(BinaryBytes(1500 + 100 * i, 60 + static_cast<unsigned>(i)));
    mime +=
        "\r\n--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"" +
        names[i] + "\"\r\n\r\n" + product_test::Base64(bytes.back());
  }
  mime += "--b1--\r\n";
  const std::string name = Deliver(mime);
  std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, m_mailboxAnn);
  ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << Codes(m_policy) << Codes(*m_move);
  const std::string stored = Stored(name);
  EXPECT_EQ(stored.find("Content-Disposition: attachment"), std::string::npos) << stored;

  // Every file lies in the share under a plain name, with its bytes.
  std::multiset<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path() + "/wwwroot/SingleShare")) {
    if (!entry.is_regular_file()) continue;
    const std::string file = entry.path().filename().string();
    if (file.find_first_not_of(". ") == std::string::npos) ADD_FAILURE() << "stored as " << entry.path();
    std::ifstream in(entry.path(), std::ios::binary);
    found.insert(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [&](const std::string& file) { return file.find(bytes[i]) != std::string::npos; }),
              1)
        << "\"" << names[i] << "\"";
  }
  EXPECT_TRUE(WaitFor([&] { return FilesInRequestFolder() == 0; }));
}

// A store the single share cannot make (its folder for the extension is
// taken by a file) fails the message, and both sides say why and where:
// the service's log and the mover's errors name the single share.
TEST_F(SingleShareMailTest, AFailedStoreNamesItsReasonAndTheSingleShareOnBothSides) {
  ASSERT_NE(StartWithRule(), nullptr);
  const std::string share = m_root.Path() + "/wwwroot/SingleShare";
  std::filesystem::create_directories(share);
  std::ofstream(share + "/xyz") << "in the way";
  const std::string name = Deliver(MailMessage("Blocked", kDate, "blocked.xyz", BinaryBytes(1500, 70)));
  std::unique_ptr<CZIBVOKMapiMessage> message = OpenFor(name, m_mailboxAnn);
  m_policy.Run(message.get(), FALSE);
  EXPECT_NE(Stored(name).find("Content-Disposition: attachment"), std::string::npos) << "the attachment stays";
  const std::string mover = Codes(*m_move) + Codes(m_policy);
  EXPECT_NE(mover.find("was not stored in the single share"), std::string::npos) << mover;
  std::string failed;
  for (const CString& line : m_app.LogLines()) {
    if (line.Find(u"The request ") == 0 && line.Find(u" failed: ") > 0) failed = line.ToUtf8();
  }
  EXPECT_NE(failed.find("was not stored in the single share"), std::string::npos) << failed;
  EXPECT_NE(failed.find("SingleShare"), std::string::npos) << failed;
}

// A stopped service does not acknowledge: the rule does not start on the
// mailbox, with the product's error for it.
TEST_F(SingleShareMailTest, WhenTheServiceIsStoppedTheRuleDoesNotStartOnTheMailbox) {
  UseSteppingClock();
  CZPQJRuleMessage* rule = StartWithRule();
  ASSERT_NE(rule, nullptr);
  StopService();
  m_move->GetRequest().SetTimeoutSecondsAcknowledge(5);
  EXPECT_FALSE(rule->BeginObject(&m_mailboxAnn));
  EXPECT_NE(Codes(*rule).find(std::to_string(CZAQJMapiAttachmentMove::kErrorNotAcknowledged)), std::string::npos)
      << Codes(*rule);
  EXPECT_EQ(FilesInRequestFolder(), 0u) << "the unanswered ping went again";
}

// A service that takes the rule's first request and never answers it: the
// rule does not start, with the error of a request not answered (not the
// one of a request not acknowledged).
TEST_F(SingleShareMailTest, WhenTheServiceTakesTheFirstRequestButDoesNotAnswerTheRuleSaysSo) {
  UseSteppingClock();
  CZPQJRuleMessage* rule = StartWithRule();
  ASSERT_NE(rule, nullptr);
  StopService();
  m_move->GetRequest().SetTimeoutSecondsAcknowledge(0);
  m_move->GetRequest().SetTimeoutSecondsResponse(5);
  // Acknowledges every request that comes, and answers none.
  const std::string folder = m_root.Path() + "/drive_c/ss01/Single Share";
  std::atomic<bool> done{false};
  std::thread taker([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) {
      for (const auto& entry : std::filesystem::directory_iterator(folder + "/In")) {
        if (entry.path().extension() != ".dat") continue;
        const std::string ack = folder + "/Out/" + entry.path().stem().string() + ".prc";
        if (!std::filesystem::exists(ack)) std::ofstream(ack) << "taken";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const BOOL began = rule->BeginObject(&m_mailboxAnn);
  done = true;
  taker.join();
  EXPECT_FALSE(began);
  EXPECT_NE(Codes(*rule).find(std::to_string(CZAQJMapiAttachmentMove::kErrorNotAnswered)), std::string::npos)
      << Codes(*rule);
  EXPECT_EQ(Codes(*rule).find(std::to_string(CZAQJMapiAttachmentMove::kErrorNotAcknowledged)), std::string::npos)
      << Codes(*rule);
}

// The service is told to obey no mover by name: it obeys the mailbox
// scheduler because both are registered with the master this machine's
// installation names, and refuses it once the machine names a master the
// scheduler does not register with.
TEST_F(SingleShareMailTest, TheServiceObeysAMoverRegisteredWithItsMasterAndRefusesOneThatIsNot) {
  UseSteppingClock();
  const CString computer = CString::FromUtf8(ComputerName());
  ASSERT_TRUE(
      VOKCommunicationsMasterSetOnMachine(m_root.Path(), CString(u"23000110") + computer + CString(u"steward")));
  CZPQJRuleMessage* rule = AddSingleShareRule();
  ASSERT_NE(rule, nullptr);
  StartService(m_installed, CString());
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(rule->BeginObject(&m_mailboxAnn)) << Codes(*rule);
  EXPECT_EQ(Processor()->GetRefusedCount(), 0u);

  ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(
      m_root.Path(), CString::FromUtf8(std::to_string(CZIBQJServiceEnterprise::kClassID)) + computer + u"steward"));
  m_move->GetRequest().SetTimeoutSecondsAcknowledge(5);
  EXPECT_FALSE(rule->BeginObject(&m_mailboxAnn));
  EXPECT_NE(Codes(*rule).find(std::to_string(CZAQJMapiAttachmentMove::kErrorNotAcknowledged)), std::string::npos)
      << Codes(*rule);
  // Refused (and logged, as every refusal is) and removed, unanswered.
  EXPECT_TRUE(WaitFor([&] { return Processor()->GetRefusedCount() == 1; }));
  EXPECT_EQ(FilesInRequestFolder(), 0u) << "the refused request is removed";
}

}  // namespace single_share_mail_tests
