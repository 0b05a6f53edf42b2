// The demonstration as scripts/run runs it: the policy moves every large
// attachment into the single share, which a private lighttpd on loopback
// serves as a web folder. The single-share service, the mailbox scheduler
// and the real-time service run as programs of their own; the scheduler's
// requests reach the single-share service because both are registered with
// the demonstration's master. After the scheduled run every hyperlink left
// in a body is followed with libcurl and gives the attachment's exact bytes,
// an attachment found in several messages is stored once, and the changed
// messages read back through a private Dovecot hold the notices and no
// large attachment. Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/demonstration.h"
#include "apps/tests/service_log_text.h"
#include "testsupport/test_files.h"
#include "testsupport/mime_text.h"
#include "testsupport/private_dovecot.h"
#include "testsupport/private_web_server.h"

namespace {

namespace fs = std::filesystem;
using demonstration::Demonstration;
using demonstration::kAccounts;
using demonstration::kMoves;
using demonstration::Large;
using demonstration::MailAttachment;
using demonstration::MailMessage;
using namespace std::chrono_literals;

// The three programs in the order scripts/run starts them: the single-share
// service first, so the movers find it answering.
const std::vector<std::string> kPrograms = {demonstration::kSingleShare, demonstration::kScheduler,
                                            demonstration::kRealTime};

class DemonstrationSingleShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!private_web_server::Installed()) GTEST_SKIP() << "lighttpd is not installed";
    fs::create_directories(WebRoot());
    m_web =
        std::make_unique<private_web_server::PrivateWebServer>((m_demo.Folder() / "web").string(), WebRoot().string());
    ASSERT_EQ(m_web->Error(), "");
    ASSERT_EQ(m_demo.LayOut(m_web->Port()), "");
    for (const std::string& account : kAccounts) {
      for (const auto& [name, file] : demonstration::InboxMessages(m_demo.Maildir(account))) {
        MailMessage message = demonstration::ReadMailMessage(file);
        ASSERT_TRUE(message.read) << file;
        for (const MailAttachment& attachment : message.attachments) m_large += Large(attachment) ? 1 : 0;
        m_before[account][name] = std::move(message);
      }
    }
    ASSERT_GT(m_large, 5u) << "the corpora bring large attachments";
    for (const std::string& program : kPrograms) {
      ASSERT_TRUE(m_demo.StartService(program)) << program;
      ASSERT_TRUE(m_demo.WaitForLog("Service initialization completed", 60s, program)) << program << "\n"
                                                                                       << m_demo.ServiceLog(program);
    }
  }

  fs::path WebRoot() const { return m_demo.DriveC() / "inetpub" / "wwwroot"; }
  fs::path SingleShare() const { return WebRoot() / "SingleShare"; }

  size_t LargeLeft() const {
    size_t left = 0;
    for (const std::string& account : kAccounts) {
      for (const auto& [name, file] : demonstration::InboxMessages(m_demo.Maildir(account))) {
        for (const MailAttachment& attachment : demonstration::ReadMailMessage(file).attachments) {
          left += Large(attachment) ? 1 : 0;
        }
      }
    }
    return left;
  }
  size_t WaitUntilMoved() const {
    const auto end = std::chrono::steady_clock::now() + 400s;
    while (LargeLeft() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(250ms);
    return LargeLeft();
  }
  std::string Logs() const {
    std::string all;
    for (const std::string& program : kPrograms) all += "--- " + program + "\n" + m_demo.ServiceLog(program);
    return all;
  }
  // Every program stops cleanly on SIGTERM, bounded; none logged a failed
  // move before the stop (a message the stop cuts short may fail), a refused
  // request or a library whose file it could not find; and each log is one
  // a person can follow (one form of stamp, each line ended, no empty name).
  void StopAll() {
    m_demo.SignalService(SIGTERM);
    EXPECT_EQ(m_demo.WaitForService(90s), 0) << Logs();
    for (const std::string& program : kPrograms) {
      const std::string log = m_demo.ServiceLog(program);
      EXPECT_NE(log.find("Service process ended"), std::string::npos) << program << "\n" << log;
      EXPECT_EQ(demonstration::MoveErrorsBeforeStop(log), "") << program << "\n" << log;
      EXPECT_EQ(log.find("A request was refused"), std::string::npos) << program << "\n" << log;
      EXPECT_EQ(log.find("cannot find the file specified"), std::string::npos) << program << "\n" << log;
      EXPECT_EQ(service_log_text::LogFault(log), "") << program << "\n" << log;
    }
  }

  Demonstration m_demo;
  // Declared after the demonstration: stopped before its folder goes.
  std::unique_ptr<private_web_server::PrivateWebServer> m_web;
  std::map<std::string, std::map<std::string, MailMessage>> m_before;
  size_t m_large = 0;
};

TEST_F(DemonstrationSingleShareTest, EveryLargeAttachmentIsStoredOnceAndEveryLinkGivesItsBytesOverHttp) {
  EXPECT_EQ(WaitUntilMoved(), 0u) << Logs();
  StopAll();

  const std::string address = "http://127.0.0.1:" + std::to_string(m_web->Port()) + "/SingleShare/";
  // The link of each moved attachment's bytes: identical attachments share
  // one stored file.
  std::map<std::string, std::set<std::string>> linksOf;
  std::set<std::string> links;
  size_t moved = 0;
  for (const std::string& account : kAccounts) {
    const std::map<std::string, fs::path> after = demonstration::InboxMessages(m_demo.Maildir(account));
    for (const auto& [name, before] : m_before[account]) {
      SCOPED_TRACE(account + "/" + name);
      ASSERT_EQ(after.count(name), 1u) << "no message is lost";
      const MailMessage now = demonstration::ReadMailMessage(after.at(name));
      ASSERT_TRUE(now.read);
      for (const MailAttachment& attachment : before.attachments) {
        if (!Large(attachment)) continue;
        SCOPED_TRACE(attachment.name);
        for (const MailAttachment& left : now.attachments) EXPECT_FALSE(left.name == attachment.name && Large(left));
        const std::string link = demonstration::NoticeLink(now.text, attachment.name);
        ASSERT_EQ(link.rfind(address, 0), 0u) << "a link into the web folder:\n" << now.text;
        long status = 0;
        const std::string fetched = private_web_server::Fetch(link, &status);
        EXPECT_EQ(status, 200) << link;
        links.insert(link);
        if (attachment.embedded) {
          EXPECT_FALSE(fetched.empty()) << link;
        } else {
          EXPECT_EQ(fetched, attachment.bytes) << "the link gives the attachment's exact bytes: " << link;
          linksOf[attachment.bytes].insert(link);
        }
        ++moved;
      }
    }
  }
  EXPECT_EQ(moved, m_large);

  // One stored file per distinct attachment, and one link to it.
  size_t stored = 0;
  // What a failure shows: the stored files and the services' logs.
  std::string storedNames;
  for (const auto& entry : fs::recursive_directory_iterator(SingleShare())) {
    // The stored files lie in a folder per extension and a subfolder; the
    // share's own index files lie at its top.
    if (entry.is_regular_file() && entry.path().parent_path().parent_path().parent_path() == SingleShare()) {
      ++stored;
      storedNames += fs::relative(entry.path(), SingleShare()).string() + "\n";
    }
  }
  for (const auto& [bytes, named] : linksOf) {
    std::string names;
    for (const std::string& link : named) names += link + "\n";
    EXPECT_EQ(named.size(), 1u) << "identical attachments link to one file:\n" << names << Logs();
    const fs::path file = SingleShare() / named.begin()->substr(address.size());
    EXPECT_EQ(platform_test::ReadAll(file), bytes) << file;
  }
  // Attachments near the policy's limit may be stored too: every link of
  // every notice counts.
  std::set<std::string> allLinks;
  for (const std::string& account : kAccounts) {
    for (const auto& [name, file] : demonstration::InboxMessages(m_demo.Maildir(account))) {
      for (const std::string& link : demonstration::NoticeLinks(demonstration::ReadMailMessage(file).text)) {
        allLinks.insert(link);
      }
    }
  }
  EXPECT_EQ(stored, allLinks.size()) << "each stored file is one that a link names; stored:\n" << storedNames;
  EXPECT_LT(links.size(), moved) << "the corpora bring one attachment in several messages, stored once";
  // The share's own index, which names every stored file, is not served.
  ASSERT_TRUE(fs::is_regular_file(SingleShare() / "gif.dat"));
  long status = 0;
  private_web_server::Fetch(address + "gif.dat", &status);
  EXPECT_EQ(status, 403);

  // A real IMAP server and client see the changed messages: every notice
  // with its web link, no large attachment, as many messages as before.
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot is not installed";
  demonstration::ExpectServedAfterMoves(m_demo, "user001", m_before["user001"], kMoves, "was moved to \"" + address);
}

// A message with a large attachment delivered into a covered mailbox's new/
// while the services run goes to the single share through the real-time
// service within seconds, and its link gives the attachment's bytes.
TEST_F(DemonstrationSingleShareTest, MailDeliveredWhileTheServicesRunGoesIntoTheSingleShare) {
  EXPECT_EQ(WaitUntilMoved(), 0u) << Logs();
  // Bytes no other message carries, so the file is stored anew.
  std::string bytes;
  for (int i = 0; i < 6000; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
  const std::string name = "delivered report.bin";
  const fs::path maildir = m_demo.Maildir("user003");
  const std::string unique = "1765000000.M1P1.delivered";
  const std::string found = demonstration::DeliverAndWaitForLink(maildir, unique, "user003", name, bytes, 60s);
  ASSERT_FALSE(found.empty()) << Logs();
  EXPECT_EQ(found.rfind("http://127.0.0.1:" + std::to_string(m_web->Port()) + "/SingleShare/bin/", 0), 0u) << found;
  long status = 0;
  EXPECT_EQ(private_web_server::Fetch(found, &status), bytes) << found;
  EXPECT_EQ(status, 200);
  StopAll();
}

}  // namespace
