// What the demonstration does to the mail: the mailbox scheduler runs the
// policy "Large attachments" over every mailbox, and every attachment of
// more than the policy's size leaves its message for the attachments
// folder, the message keeping a notice with a hyperlink to the moved file;
// small attachments stay. Checked on the Maildir files, on the moved files
// and through a private Dovecot serving a changed mailbox to an IMAP client.
// And the demonstration end to end as scripts/run runs it: both services
// started, the scheduled run complete, mail delivered while they run
// processed by the real-time service, both stopped cleanly. What the
// demonstration's outcome says when started again the same day. Run by CTest in
// each build, these tests use that build's programs (or those of
// VOK_DEMO_PROGRAM_FOLDER).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/demonstration.h"
#include "testsupport/test_files.h"
#include "testsupport/mime_text.h"
#include "testsupport/private_dovecot.h"

namespace {

namespace fs = std::filesystem;
using demonstration::Demonstration;
using demonstration::kAccounts;
using demonstration::kMoves;
using demonstration::Large;
using demonstration::MailAttachment;
using demonstration::MailMessage;
using namespace std::chrono_literals;

// Attachments of at most this size must stay (those of at least kMoves must
// move).
constexpr size_t kStays = 1024;

// The file a link of a notice names: a file link to a folder of the
// machine's drive C:.
fs::path LinkedFile(const Demonstration& demo, std::string link) {
  if (link.rfind("file://", 0) == 0) link = link.substr(7);
  if (link.size() < 3 || (link.compare(0, 3, "C:\\") != 0 && link.compare(0, 3, "c:\\") != 0)) return fs::path();
  std::string rest = link.substr(3);
  for (char& ch : rest) ch = ch == '\\' ? '/' : ch;
  return demo.DriveC() / rest;
}

// What demo_outcome says on the machine root after the services stopped, as
// a later scripts/run the same day starts it: the watch until it makes its
// done file (stopped then, as the run stops it), and the final word read
// with the baseline the watch noted. Both outputs, one after the other.
struct LaterOutcome {
  std::string watch;
  std::string final;
  int code = -1;
};
LaterOutcome OutcomeOfALaterStart(const Demonstration& demo) {
  const fs::path work = demo.Folder() / "later-outcome";
  fs::create_directories(work);
  const std::string script = R"(
"$1" --program-folder "$2" --web-folder http://127.0.0.1:9 --baseline "$3/baseline" --done-file "$3/done" \
  >"$3/watch.out" &
watch=$!
for _ in $(seq 1 600); do [ -e "$3/done" ] && break; sleep 0.1; done
kill -TERM "$watch"
wait "$watch"
exec "$1" --program-folder "$2" --web-folder http://127.0.0.1:9 --baseline "$3/baseline" --final >"$3/final.out")";
  LaterOutcome out;
  out.code =
      demo.Run({"/bin/sh", "-c", script, "demo_outcome", (demonstration::ProgramFolder() / "demo_outcome").string(),
                demo.ServiceFolder(demonstration::kScheduler).parent_path().string(), work.string()},
               (work / "outcome.err").string(), 120s);
  out.watch = platform_test::ReadAll((work / "watch.out").string());
  out.final = platform_test::ReadAll((work / "final.out").string());
  return out;
}

// Waits, as scripts/run's watcher does, until the scheduled run is closed
// (its status and end written): TRUE when it is within the bound.
bool WaitUntilTheScheduledRunIsDone(const Demonstration& demo) {
  const fs::path work = demo.Folder() / "run-done";
  fs::create_directories(work);
  const std::string script = R"(
"$1" --program-folder "$2" --web-folder http://127.0.0.1:9 --done-file "$3/done" >"$3/watch.out" &
watch=$!
for _ in $(seq 1 1200); do [ -e "$3/done" ] && break; sleep 0.1; done
kill -TERM "$watch"
wait "$watch"
[ -e "$3/done" ])";
  return demo.Run({"/bin/sh", "-c", script, "demo_outcome", (demonstration::ProgramFolder() / "demo_outcome").string(),
                   demo.ServiceFolder(demonstration::kScheduler).parent_path().string(), work.string()},
                  (work / "watch.err").string(), 180s) == 0;
}

class DemonstrationMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_demo.LayOut(), "");
    for (const std::string& account : kAccounts) {
      for (const auto& [name, file] : demonstration::InboxMessages(m_demo.Maildir(account))) {
        MailMessage message = demonstration::ReadMailMessage(file);
        ASSERT_TRUE(message.read) << file;
        for (const MailAttachment& attachment : message.attachments) m_large += Large(attachment) ? 1 : 0;
        m_before[account][name] = std::move(message);
      }
    }
    ASSERT_GT(m_large, 5u) << "the corpora bring large attachments";
  }

  // How many large attachments are still in the accounts' messages.
  size_t LargeLeft() const { return demonstration::LargeAttachmentsIn(m_demo); }

  // Starts both services and waits, bounded, until each has started.
  void StartBoth() {
    for (const char* service : demonstration::kServices) {
      ASSERT_TRUE(m_demo.StartService(service)) << service;
    }
    for (const char* service : demonstration::kServices) {
      ASSERT_TRUE(m_demo.WaitForLog("Service initialization completed", 60s, service)) << service << "\n"
                                                                                       << m_demo.ServiceLog(service);
    }
  }
  // Waits, bounded, until no large attachment is left in the accounts'
  // messages; how many are left.
  size_t WaitUntilMoved() const {
    const auto end = std::chrono::steady_clock::now() + 400s;
    while (LargeLeft() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(250ms);
    return LargeLeft();
  }
  // Stops both services with SIGTERM: each ends cleanly, bounded.
  void StopBoth() {
    m_demo.SignalService(SIGTERM);
    EXPECT_EQ(m_demo.WaitForService(90s), 0)
        << m_demo.ServiceLog(demonstration::kScheduler) << m_demo.ServiceLog(demonstration::kRealTime);
    for (const char* service : demonstration::kServices) {
      const std::string log = m_demo.ServiceLog(service);
      EXPECT_NE(log.find("Service process ended"), std::string::npos) << service << "\n" << log;
      EXPECT_EQ(demonstration::MoveErrorsBeforeStop(log), "") << service << "\n" << log;
    }
  }

  Demonstration m_demo;
  std::map<std::string, std::map<std::string, MailMessage>> m_before;
  size_t m_large = 0;
};

TEST_F(DemonstrationMovesTest, EveryLargeAttachmentMovesIntoTheFolderAndItsMessageLinksToIt) {
  ASSERT_TRUE(m_demo.StartService(demonstration::kScheduler));
  EXPECT_EQ(WaitUntilMoved(), 0u) << m_demo.ServiceLog();
  // The run is closed once its last mailbox is done, before the stop.
  EXPECT_TRUE(WaitUntilTheScheduledRunIsDone(m_demo)) << m_demo.ServiceLog();
  m_demo.SignalService(SIGTERM);
  EXPECT_EQ(m_demo.WaitForService(60s), 0) << m_demo.ServiceLog();
  EXPECT_EQ(demonstration::MoveErrorsBeforeStop(m_demo.ServiceLog()), "") << m_demo.ServiceLog();

  size_t moved = 0;
  for (const std::string& account : kAccounts) {
    const std::map<std::string, fs::path> after = demonstration::InboxMessages(m_demo.Maildir(account));
    for (const auto& [name, before] : m_before[account]) {
      SCOPED_TRACE(account + "/" + name);
      ASSERT_EQ(after.count(name), 1u) << "no message is lost";
      const MailMessage now = demonstration::ReadMailMessage(after.at(name));
      ASSERT_TRUE(now.read);
      for (const MailAttachment& attachment : before.attachments) {
        SCOPED_TRACE(attachment.name);
        const auto kept = std::find_if(now.attachments.begin(), now.attachments.end(), [&](const MailAttachment& a) {
          return a.name == attachment.name && a.bytes == attachment.bytes;
        });
        if (Large(attachment)) {
          EXPECT_EQ(kept, now.attachments.end()) << "moved out of the message";
          const std::string link = demonstration::NoticeLink(now.text, attachment.name);
          ASSERT_FALSE(link.empty()) << "the notice with its link is in the body:\n" << now.text;
          const fs::path file = LinkedFile(m_demo, link);
          ASSERT_TRUE(fs::is_regular_file(file)) << link;
          EXPECT_EQ(file.parent_path(), m_demo.DriveC() / "Attachments");
          if (!attachment.embedded) {
            EXPECT_EQ(platform_test::ReadAll(file), attachment.bytes) << "the moved file has its bytes";
          }
          ++moved;
        } else if (attachment.bytes.size() <= kStays) {
          EXPECT_NE(kept, now.attachments.end()) << "a small attachment stays as it was";
          EXPECT_TRUE(demonstration::NoticeLink(now.text, attachment.name).empty());
        }
      }
    }
  }
  EXPECT_EQ(moved, m_large);

  // A demonstration started again the same day finds the day's run done:
  // it says that run as being from before, not as new, and at the stop
  // that this run did none of the work.
  const LaterOutcome later = OutcomeOfALaterStart(m_demo);
  EXPECT_EQ(later.code, 0) << later.watch << later.final;
  const std::string before = "attachments moved then; the scheduler runs the assignment again in its next interval.";
  EXPECT_NE(later.watch.find("Scheduled run:     already done before this start (today's run, from before): "),
            std::string::npos)
      << later.watch;
  // The run moved every attachment this test counts as large (over 3 KB)
  // and those between the rule's 2 KB and that: as many as the run said.
  const size_t said = later.watch.find(before);
  ASSERT_NE(said, std::string::npos) << later.watch;
  const size_t number = later.watch.rfind(", ", said);
  ASSERT_NE(number, std::string::npos) << later.watch;
  const std::string movedThen = later.watch.substr(number + 2, said - 1 - (number + 2));
  EXPECT_GE(std::stoul(movedThen), moved) << later.watch;
  EXPECT_EQ(later.watch.find("Scheduled run complete"), std::string::npos) << later.watch;
  EXPECT_NE(later.final.find(", " + movedThen + " attachments moved.\n"), std::string::npos) << later.final;
  EXPECT_NE(later.final.find("  This run:        0 messages examined, 0 attachments moved by the scheduled run; "
                             "the rest is from before this start."),
            std::string::npos)
      << later.final;

  // A real IMAP server and client see the changed messages: every notice,
  // no large attachment, as many messages as before. The server serves a
  // copy of the mailbox (the machine root is the owner's alone).
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot is not installed";
  demonstration::ExpectServedAfterMoves(m_demo, "user001", m_before["user001"], kMoves, "was moved to \"");
}

// Both services as scripts/run starts them: the scheduled run completes
// while the real-time service runs beside it, and both stop cleanly on
// SIGTERM.
TEST_F(DemonstrationMovesTest, BothServicesRunTheScheduledRunToItsEndAndStopCleanly) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  EXPECT_EQ(WaitUntilMoved(), 0u) << m_demo.ServiceLog(demonstration::kScheduler);
  StopBoth();
}

// A message with a large attachment delivered into a covered mailbox's new/
// while the services run is processed by the real-time service within
// seconds, and an IMAP client sees it changed.
TEST_F(DemonstrationMovesTest, MailDeliveredWhileTheServicesRunIsProcessedWithinSeconds) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  EXPECT_EQ(WaitUntilMoved(), 0u) << m_demo.ServiceLog(demonstration::kScheduler);
  // A message of the corpora with a large attachment, delivered as a mail
  // server delivers: written into tmp/, renamed into new/.
  MailAttachment large;
  for (const auto& [name, message] : m_before["user001"]) {
    for (const MailAttachment& attachment : message.attachments) {
      if (large.name.empty() && Large(attachment) && !attachment.embedded) large = attachment;
    }
  }
  ASSERT_FALSE(large.name.empty()) << "the corpora's messages bring a large attachment";
  const fs::path maildir = m_demo.Maildir("user003");
  const std::string unique = "1765000000.M1P1.delivered";
  demonstration::DeliverWhileRunning(maildir, unique, "user003", large.name, large.bytes);
  const auto delivered = std::chrono::steady_clock::now();
  const auto processed = [&] {
    const std::map<std::string, fs::path> now = demonstration::InboxMessages(maildir);
    return now.count(unique) == 1 &&
           !demonstration::NoticeLink(demonstration::ReadMailMessage(now.at(unique)).text, large.name).empty();
  };
  while (!processed() && std::chrono::steady_clock::now() - delivered < 60s) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(processed()) << m_demo.ServiceLog(demonstration::kRealTime);
  EXPECT_LT(std::chrono::steady_clock::now() - delivered, 15s) << "processed within seconds of its delivery";
  const MailMessage now = demonstration::ReadMailMessage(demonstration::InboxMessages(maildir).at(unique));
  for (const MailAttachment& attachment : now.attachments) EXPECT_FALSE(Large(attachment)) << attachment.name;
  EXPECT_EQ(platform_test::ReadAll(LinkedFile(m_demo, demonstration::NoticeLink(now.text, large.name))), large.bytes);
  StopBoth();

  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot is not installed";
  std::vector<MailMessage> served;
  demonstration::ServedMessages(m_demo, "user003", "SUBJECT \"Delivered while running\"", served);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(served.empty());
  EXPECT_FALSE(demonstration::NoticeLink(served[0].text, large.name).empty()) << served[0].text.substr(0, 3000);
}

}  // namespace
