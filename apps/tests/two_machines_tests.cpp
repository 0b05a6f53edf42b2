// Two servers of one routing group on two machines: MAIL01 and MAIL02, each
// with its own machine root (its machine database, its mailboxes, its
// services as programs of their own), sharing the directory server. MAIL01
// holds the routing group's single share (a web folder that a private
// lighttpd serves) and the administration master; MAIL02's policy moves its
// large attachments into that single share, reaching MAIL01's single-share
// service through \\MAIL01\QKSingleShare\ as each machine's database lists
// the other's root. Each test lays out both machines as demo_config does;
// every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/demonstration.h"
#include "apps/tests/service_log_text.h"
#include "service/install/master_name.h"
#include "testsupport/build_paths.h"
#include "testsupport/private_web_server.h"
#include "testsupport/test_files.h"

namespace {

namespace fs = std::filesystem;
using demonstration::Demonstration;
using demonstration::Large;
using demonstration::MailAttachment;
using demonstration::MailMessage;
using namespace std::chrono_literals;

// How long a service may take to start on a loaded machine, and how long
// the moves of a run may take.
constexpr auto kStart = 120s;
constexpr auto kRun = 360s;

// The mailboxes of each server that hold the corpora's attachments.
const std::vector<std::string> kFirstAccounts = {"user001"};
const std::vector<std::string> kSecondAccounts = {"user010"};

// The messages of the accounts' inboxes, by account and unique name.
using Mailboxes = std::map<std::string, std::map<std::string, MailMessage>>;

Mailboxes ReadMailboxes(const Demonstration& demo, const std::vector<std::string>& accounts) {
  Mailboxes out;
  for (const std::string& account : accounts) {
    for (const auto& [name, file] : demonstration::InboxMessages(demo.Maildir(account))) {
      out[account][name] = demonstration::ReadMailMessage(file);
    }
  }
  return out;
}

size_t LargeLeft(const Demonstration& demo, const std::vector<std::string>& accounts) {
  size_t left = 0;
  for (const auto& [account, messages] : ReadMailboxes(demo, accounts)) {
    for (const auto& [name, message] : messages) {
      for (const MailAttachment& attachment : message.attachments) left += Large(attachment) ? 1 : 0;
    }
  }
  return left;
}

class TwoMachinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!private_web_server::Installed()) GTEST_SKIP() << "lighttpd is not installed";
    fs::create_directories(WebRoot());
    m_web =
        std::make_unique<private_web_server::PrivateWebServer>((m_one.Folder() / "web").string(), WebRoot().string());
    ASSERT_EQ(m_web->Error(), "");
    demonstration::LayOutChoices first;
    first.singleSharePort = m_web->Port();
    // The corpora's mail alone: the other mailboxes are empty, so the
    // schedulers' walks stay short on a loaded machine.
    first.maildirWords = {"--messages", "0", "--corpus", "user001"};
    ASSERT_EQ(m_one.LayOut(first), "");
    // MAIL02's own mailboxes only, the same corpora in user010's Inbox.
    demonstration::LayOutChoices second;
    second.directory = &m_one.Directory();
    second.maildirWords = {"--messages", "0", "--only", "user010", "rremote", "--corpus", "user010"};
    second.serverDnKey = "SERVER2_DN";
    second.configWords = {"--single-share-server", "MAIL01", "--single-share-root", m_one.MachineRoot().string()};
    ASSERT_EQ(m_two.LayOut(second), "");
    m_before = ReadMailboxes(m_two, kSecondAccounts);
    size_t large = 0;
    for (const auto& [account, messages] : m_before) {
      for (const auto& [name, message] : messages) {
        ASSERT_TRUE(message.read) << name;
        for (const MailAttachment& attachment : message.attachments) large += Large(attachment) ? 1 : 0;
      }
    }
    ASSERT_GT(large, 5u) << "the corpora bring large attachments to MAIL02";
  }

  fs::path WebRoot() const { return m_one.DriveC() / "inetpub" / "wwwroot"; }
  fs::path SingleShare() const { return WebRoot() / "SingleShare"; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_web->Port()) + "/SingleShare/"; }
  // The single-share service's folder on MAIL01 (its "In" folder takes the
  // requests of every server).
  fs::path ServiceFolder() const { return m_one.ServiceFolder(demonstration::kSingleShare); }

  void Start(Demonstration& demo, const std::string& program) {
    ASSERT_TRUE(demo.StartService(program)) << program;
    ASSERT_TRUE(demo.WaitForLog("Service initialization completed", kStart, program)) << program << "\n"
                                                                                      << demo.ServiceLog(program);
  }
  std::string Logs() const {
    std::string all;
    for (const char* program : {demonstration::kSingleShare, demonstration::kScheduler}) {
      all += std::string("--- MAIL01 ") + program + "\n" + m_one.ServiceLog(program);
    }
    for (const char* program : {demonstration::kScheduler, demonstration::kRealTime}) {
      all += std::string("--- MAIL02 ") + program + "\n" + m_two.ServiceLog(program);
    }
    return all;
  }
  // The files stored in the single share (below a folder per extension and
  // a subfolder of it), by their path from the share.
  std::set<std::string> Stored() const {
    std::set<std::string> out;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(SingleShare(), error)) {
      if (entry.is_regular_file() && entry.path().parent_path().parent_path().parent_path() == SingleShare()) {
        out.insert(fs::relative(entry.path(), SingleShare()).string());
      }
    }
    return out;
  }
  // Nothing half-done on MAIL02: every message is there, and each large
  // attachment it held is either still in it with its bytes or replaced by
  // a notice whose link names a file of the single share with its exact
  // bytes. The number of attachments replaced.
  size_t ExpectWholeOnSecond() const {
    size_t replaced = 0;
    for (const auto& [account, messages] : m_before) {
      const std::map<std::string, fs::path> after = demonstration::InboxMessages(m_two.Maildir(account));
      for (const auto& [name, before] : messages) {
        SCOPED_TRACE(account + "/" + name);
        EXPECT_EQ(after.count(name), 1u) << "no message is lost";
        if (after.count(name) != 1) continue;
        const MailMessage now = demonstration::ReadMailMessage(after.at(name));
        EXPECT_TRUE(now.read);
        for (const MailAttachment& attachment : before.attachments) {
          if (!Large(attachment) || attachment.embedded) continue;
          bool kept = false;
          for (const MailAttachment& left : now.attachments) kept |= left.name == attachment.name;
          const std::string link = demonstration::NoticeLink(now.text, attachment.name);
          EXPECT_NE(kept, !link.empty()) << attachment.name << " is kept or linked, not both, not neither";
          if (link.empty()) continue;
          ++replaced;
          EXPECT_EQ(link.rfind(Address(), 0), 0u) << link;
          EXPECT_EQ(platform_test::ReadAll(SingleShare() / link.substr(Address().size())), attachment.bytes) << link;
        }
      }
    }
    return replaced;
  }
  // The files of MAIL02's requests left in MAIL01's service folders: the
  // attachments handed over (".att"), or with every request file too. (A
  // request the service took and had not answered when it stopped goes
  // back into "In" for its next start, which refuses it once expired.)
  std::vector<std::string> LeftInServiceFolder(bool attachmentsOnly) const {
    std::vector<std::string> left;
    for (const char* sub : {"In", "In/Taken", "Out"}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(ServiceFolder() / sub, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("MAIL02") == std::string::npos) continue;
        if (!attachmentsOnly || entry.path().extension() == ".att") left.push_back(entry.path());
      }
    }
    return left;
  }

  Demonstration m_one{"MAIL01"};
  Demonstration m_two{"MAIL02"};
  // Declared after the demonstrations: stopped before their folders go.
  std::unique_ptr<private_web_server::PrivateWebServer> m_web;
  Mailboxes m_before;
};

// Both servers' schedulers move their large attachments into MAIL01's
// single share: an attachment both servers hold is stored once, every link
// of MAIL02's messages opens its bytes in MAIL01's web folder; both
// installations name MAIL01's master and MAIL01's service obeyed MAIL02's
// sealed requests; MAIL02's real-time service moves what arrives.
TEST_F(TwoMachinesTest, MailOfBothServersGoesIntoTheOneSingleShare) {
  Start(m_one, demonstration::kSingleShare);
  Start(m_one, demonstration::kScheduler);
  Start(m_two, demonstration::kScheduler);
  Start(m_two, demonstration::kRealTime);
  const auto end = std::chrono::steady_clock::now() + kRun;
  while ((LargeLeft(m_one, kFirstAccounts) > 0 || LargeLeft(m_two, kSecondAccounts) > 0) &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(250ms);
  }
  ASSERT_EQ(LargeLeft(m_two, kSecondAccounts), 0u) << Logs();
  ASSERT_EQ(LargeLeft(m_one, kFirstAccounts), 0u) << Logs();
  EXPECT_GT(ExpectWholeOnSecond(), 5u);

  // The same bytes on both servers link to one stored file, which the web
  // server gives.
  std::map<std::string, std::set<std::string>> linksOf;
  const auto collect = [&](const Demonstration& demo, const std::vector<std::string>& accounts,
                           const Mailboxes& before) {
    const Mailboxes after = ReadMailboxes(demo, accounts);
    for (const auto& [account, messages] : before) {
      for (const auto& [name, message] : messages) {
        for (const MailAttachment& attachment : message.attachments) {
          if (!Large(attachment) || attachment.embedded) continue;
          const std::string link = demonstration::NoticeLink(after.at(account).at(name).text, attachment.name);
          if (!link.empty()) linksOf[attachment.bytes].insert(link);
        }
      }
    }
  };
  collect(m_two, kSecondAccounts, m_before);
  // MAIL01's user001 held the same corpora: its notices link to the files
  // stored for MAIL02's attachments.
  std::set<std::string> firstLinks;
  const Mailboxes first = ReadMailboxes(m_one, kFirstAccounts);
  for (const auto& [name, message] : first.at("user001")) {
    for (const std::string& link : demonstration::NoticeLinks(message.text)) firstLinks.insert(link);
  }
  size_t shared = 0;
  for (const auto& [bytes, links] : linksOf) {
    EXPECT_EQ(links.size(), 1u) << "one stored file for the same bytes";
    shared += firstLinks.count(*links.begin());
    long status = 0;
    EXPECT_EQ(private_web_server::Fetch(*links.begin(), &status), bytes) << *links.begin();
    EXPECT_EQ(status, 200);
  }
  EXPECT_EQ(shared, linksOf.size()) << "MAIL01's messages link to the files stored for MAIL02's";
  // One stored file per distinct attachment of both servers.
  std::set<std::string> linked;
  for (const Demonstration* demo : {&m_one, &m_two}) {
    for (const std::string& account : demo == &m_one ? kFirstAccounts : kSecondAccounts) {
      for (const auto& [name, file] : demonstration::InboxMessages(demo->Maildir(account))) {
        for (const std::string& link : demonstration::NoticeLinks(demonstration::ReadMailMessage(file).text)) {
          linked.insert(link.substr(Address().size()));
        }
      }
    }
  }
  EXPECT_EQ(Stored(), linked);

  // One master for both installations: MAIL01's administration master.
  CString firstMaster;
  CString secondMaster;
  ASSERT_TRUE(VOKCommunicationsMasterGetOnMachine(m_one.MachineRoot().string(), firstMaster));
  ASSERT_TRUE(VOKCommunicationsMasterGetOnMachine(m_two.MachineRoot().string(), secondMaster));
  EXPECT_EQ(secondMaster, firstMaster);
  EXPECT_NE(firstMaster.ToUtf8().find("MAIL01"), std::string::npos) << firstMaster.ToUtf8();

  // Mail delivered to MAIL02 while it runs goes to MAIL01's single share.
  std::string bytes;
  for (int i = 0; i < 6000; ++i) bytes.push_back(static_cast<char>((i * 7919 + 29) % 251));
  const std::string name = "delivered to MAIL02.bin";
  const fs::path maildir = m_two.Maildir("user010");
  const std::string unique = "1765000000.M2P2.delivered";
  const std::string found = demonstration::DeliverAndWaitForLink(maildir, unique, "user010", name, bytes, 90s);
  ASSERT_EQ(found.rfind(Address() + "bin/", 0), 0u) << found << "\n" << Logs();
  long status = 0;
  EXPECT_EQ(private_web_server::Fetch(found, &status), bytes) << found;
  EXPECT_EQ(status, 200);

  m_one.SignalService(SIGTERM);
  m_two.SignalService(SIGTERM);
  EXPECT_EQ(m_two.WaitForService(90s), 0) << Logs();
  EXPECT_EQ(m_one.WaitForService(90s), 0) << Logs();
  for (const char* program : {demonstration::kScheduler, demonstration::kRealTime}) {
    const std::string log = m_two.ServiceLog(program);
    EXPECT_EQ(demonstration::MoveErrorsBeforeStop(log), "") << log;
    EXPECT_EQ(service_log_text::LogFault(log), "") << program << "\n" << log;
  }
  EXPECT_EQ(m_one.ServiceLog(demonstration::kSingleShare).find("A request was refused"), std::string::npos) << Logs();
  EXPECT_EQ(LeftInServiceFolder(true), std::vector<std::string>());
}

// MAIL02's clock set apart from MAIL01's by minutes: its sealed requests
// carry MAIL02's time. Within the difference a reader allows (a request
// lives a minute, readers allow two more; an answer lives 15 minutes)
// MAIL01's single-share service answers MAIL02's real-time service and the
// attachment of a message delivered to MAIL02 moves; a clock further behind
// has the request refused as expired, with the reason in MAIL01's log, and
// MAIL02's move fails with an error, the attachment left in its message and
// nothing stored.
struct ClockApart {
  long seconds;  // MAIL02's clock against MAIL01's (negative behind)
  bool answered;
};

class TwoMachinesClockTest : public TwoMachinesTest, public ::testing::WithParamInterface<ClockApart> {};

TEST_P(TwoMachinesClockTest, SealedRequestsAreAnsweredWithinTheClockDifferenceAllowed) {
  const ClockApart apart = GetParam();
  m_two.SetClockOffset(apart.seconds);
  Start(m_one, demonstration::kSingleShare);
  Start(m_two, demonstration::kRealTime);
  std::string bytes;
  for (int i = 0; i < 6000; ++i) bytes.push_back(static_cast<char>((i * 7919 + apart.seconds) % 251));
  const std::string name = "delivered to MAIL02.bin";
  const fs::path maildir = m_two.Maildir("user010");
  const std::string unique = "1765000000.M2P2.clock";
  if (apart.answered) {
    const std::string found = demonstration::DeliverAndWaitForLink(maildir, unique, "user010", name, bytes, 90s);
    ASSERT_EQ(found.rfind(Address() + "bin/", 0), 0u) << found << "\n" << Logs();
    long status = 0;
    EXPECT_EQ(private_web_server::Fetch(found, &status), bytes) << found;
    EXPECT_EQ(status, 200);
  } else {
    demonstration::DeliverWhileRunning(maildir, unique, "user010", name, bytes);
    EXPECT_TRUE(m_one.WaitForLog("it has expired", kRun, demonstration::kSingleShare)) << Logs();
    EXPECT_TRUE(m_two.WaitForLog("did not acknowledge the request in time", kRun, demonstration::kRealTime)) << Logs();
  }
  m_two.SignalService(SIGTERM);
  EXPECT_EQ(m_two.WaitForService(90s), 0) << Logs();
  m_one.SignalService(SIGTERM);
  EXPECT_EQ(m_one.WaitForService(90s), 0) << Logs();
  if (apart.answered) {
    EXPECT_EQ(m_one.ServiceLog(demonstration::kSingleShare).find("A request was refused"), std::string::npos) << Logs();
  } else {
    // The message holds its attachment, whole; nothing was stored.
    const std::map<std::string, fs::path> now = demonstration::InboxMessages(maildir);
    ASSERT_EQ(now.count(unique), 1u);
    const MailMessage message = demonstration::ReadMailMessage(now.at(unique));
    bool kept = false;
    for (const MailAttachment& attachment : message.attachments)
      kept |= attachment.name == name && attachment.bytes == bytes;
    EXPECT_TRUE(kept) << message.text;
    EXPECT_EQ(demonstration::NoticeLink(message.text, name), "");
    EXPECT_TRUE(Stored().empty());
  }
  // The mail that was there (which the real-time service goes through at
  // its start) is whole: moved with its links, or as it was when refused.
  const size_t replaced = ExpectWholeOnSecond();
  if (!apart.answered) {
    EXPECT_EQ(replaced, 0u);
  }
  EXPECT_EQ(LeftInServiceFolder(true), std::vector<std::string>()) << Logs();
}

INSTANTIATE_TEST_SUITE_P(Clocks, TwoMachinesClockTest,
                         ::testing::Values(ClockApart{-100, true}, ClockApart{600, true}, ClockApart{-600, false}),
                         [](const ::testing::TestParamInfo<ClockApart>& info) {
                           const long minutes = info.param.seconds;
                           return std::string(minutes < 0 ? "Behind" : "Ahead") +
                                  std::to_string(minutes < 0 ? -minutes : minutes) + "Seconds";
                         });

// The console started as the README says on MAIL01's machine administers
// both servers: MAIL02 under "Exchange servers" beside MAIL01, each with
// its policy, its assignments and its services, read through MAIL02's share
// as MAIL01's database lists MAIL02 (console_demo_page.py --servers).
TEST_F(TwoMachinesTest, TheConsoleOfTheSingleShareServerShowsBothServers) {
  const std::string errors = (m_one.Folder() / "console_page.err").string();
  const int code = m_one.Run({"/usr/bin/python3", build_paths::Path("console_demo_page"),
                              build_paths::Path("console_program"), "--servers", "MAIL01", "MAIL02"},
                             errors, 400s);
  EXPECT_EQ(code, 0) << platform_test::ReadAll(errors);
}

// MAIL01's single-share service stopped before MAIL02 runs: MAIL02's
// scheduler waits for its acknowledgement within the bound, then logs the
// failure; every attachment stays in its message and nothing is left in
// MAIL01's folders or single share. MAIL02 then stops cleanly.
TEST_F(TwoMachinesTest, WithTheSingleShareServiceStoppedMovesFailAndLeaveTheMail) {
  Start(m_one, demonstration::kSingleShare);
  m_one.SignalService(SIGTERM);
  ASSERT_EQ(m_one.WaitForService(90s), 0) << Logs();
  Start(m_two, demonstration::kScheduler);
  EXPECT_TRUE(m_two.WaitForLog("did not acknowledge the request in time", kRun, demonstration::kScheduler)) << Logs();
  m_two.SignalService(SIGTERM);
  EXPECT_EQ(m_two.WaitForService(90s), 0) << Logs();
  EXPECT_EQ(ExpectWholeOnSecond(), 0u);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(LeftInServiceFolder(false), std::vector<std::string>());
}

// MAIL01's single-share service folder gone (its share names a folder that
// no longer exists): MAIL02's moves fail at once with an error and leave
// the mail as it was.
TEST_F(TwoMachinesTest, WithTheShareUnreachableMovesFailAndLeaveTheMail) {
  const fs::path away = ServiceFolder().string() + ".away";
  fs::rename(ServiceFolder(), away);
  Start(m_two, demonstration::kScheduler);
  // The request cannot be written into the service's folder.
  EXPECT_TRUE(m_two.WaitForLog("could not be written", kRun, demonstration::kScheduler)) << Logs();
  m_two.SignalService(SIGTERM);
  EXPECT_EQ(m_two.WaitForService(90s), 0) << Logs();
  fs::rename(away, ServiceFolder());
  EXPECT_EQ(ExpectWholeOnSecond(), 0u);
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(LeftInServiceFolder(false), std::vector<std::string>());
}

// MAIL01's single-share service killed with SIGKILL while MAIL02's
// scheduler moves: MAIL02 stops cleanly all the same, each attachment is in
// its message or in the single share with its link, never lost; once
// MAIL01's service and MAIL02's scheduler run again every attachment is
// moved.
TEST_F(TwoMachinesTest, KilledSingleShareServiceLosesNothing) {
  Start(m_one, demonstration::kSingleShare);
  Start(m_two, demonstration::kScheduler);
  const size_t large = LargeLeft(m_two, kSecondAccounts);
  const auto end = std::chrono::steady_clock::now() + kRun;
  while (LargeLeft(m_two, kSecondAccounts) == large && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(m_one.SignalOneService(demonstration::kSingleShare, SIGKILL));
  m_one.WaitForService(30s);
  m_two.SignalService(SIGTERM);
  EXPECT_EQ(m_two.WaitForService(90s), 0) << Logs();
  ExpectWholeOnSecond();

  Start(m_one, demonstration::kSingleShare);
  Start(m_two, demonstration::kScheduler);
  const auto again = std::chrono::steady_clock::now() + kRun;
  while (LargeLeft(m_two, kSecondAccounts) > 0 && std::chrono::steady_clock::now() < again) {
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(LargeLeft(m_two, kSecondAccounts), 0u) << Logs();
  // The mover stops first, so that no hand-over starts while the service
  // stops (one caught by a stopping service is left to its next start).
  m_two.SignalService(SIGTERM);
  EXPECT_EQ(m_two.WaitForService(90s), 0) << Logs();
  m_one.SignalService(SIGTERM);
  EXPECT_EQ(m_one.WaitForService(90s), 0) << Logs();
  EXPECT_GT(ExpectWholeOnSecond(), 5u);
  EXPECT_EQ(LeftInServiceFolder(true), std::vector<std::string>()) << Logs();
}

}  // namespace
