// Mailbox assignments killed with SIGKILL at random moments of their runs.
// A child process runs the mailbox scheduler's processor (or the real-time
// one) over the Maildirs of the directory's mailboxes, with real corpus mail
// beside messages whose large attachments the policy moves into a folder,
// leaving a hyperlink; the test kills it at a random moment (the seed is
// printed), checks the stores and the interval log, and starts the next.
// After every kill each message is stored exactly once and whole, each
// large attachment is either still in its message or moved once with one
// notice whose file holds its exact bytes, the corpus mail is untouched,
// and the scheduled run's interval log says where each mailbox stood. In the
// end every mailbox is completed and every large attachment moved, once;
// mail delivered while the real-time service was dead included.
//
// A run of the whole stack takes seconds per mailbox in the sanitizer
// build, so each test kills a few dozen times by default; the environment
// variable VOK_ASSIGNMENTS_KILLS sets the number of kills for a longer run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment_interval_log.h"
#include "engine/condition_types.h"
#include "infoblock/storage/config_road.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/tests/assignments_mail_fixture.h"
#include "testsupport/child_process.h"
#include "testsupport/directory_server.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/stepping_clock.h"

namespace {

namespace fs = std::filesystem;
using A = CZPVOKAssignment;
using product_test::BinaryBytes;
using product_test::Codes;
using product_test::ExchangeServer;
using product_test::FindOf;
using product_test::MailMessage;
using product_test::ReadFile;
using product_test::Switch;

constexpr int kUsers = 3;
// The corpus messages kept in the one mailbox that gets them.
constexpr size_t kCorpusKept = 6;
constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";
constexpr DWORD kPolicyId = 31;
constexpr DWORD kAssignmentId = 41;
// The policy moves attachments of more than this many KB.
constexpr int kLimitKb = 50;

std::string Narrow(const std::u16string& text) { return CString(text).ToUtf8(); }

// The number of kills: the given one, or VOK_ASSIGNMENTS_KILLS for a longer
// run by hand.
int KillsToRun(int given) {
  const char* text = std::getenv("VOK_ASSIGNMENTS_KILLS");
  const int asked = text != nullptr ? std::atoi(text) : 0;
  return asked > 0 ? asked : given;
}

// One message the test delivered, with its large attachment.
struct Delivered {
  std::u16string account;
  std::string subject;
  std::string messageId;
  std::string attachment;  // the file name
  std::string bytes;
  int round = 0;
};

class AssignmentsKillTest : public product_test::MailboxesFixture<kUsers> {
 protected:
  void SetUp() override {
    MailboxesFixture::SetUp();
    if (HasFatalFailure()) return;
    {
      std::vector<fs::path> corpus;
      for (const auto& entry : fs::directory_iterator(platform::MailboxStoreFolder(u"MAIL01", u"user002") + "/cur")) {
        corpus.push_back(entry.path());
      }
      std::sort(corpus.begin(), corpus.end());
      ASSERT_GT(corpus.size(), kCorpusKept) << "the corpora are installed by scripts/setup";
      for (size_t i = kCorpusKept; i < corpus.size(); ++i) fs::remove(corpus[i]);
    }
    // The service's folder on the server, where its interval logs live.
    m_previousServiceFinder = ServiceBlockFinder().serviceOf;
    ServiceBlockFinder().serviceOf = [](const CVOKInfoBlock*) -> CVOKInfoBlock* { return ServiceFolder(); };
    fs::create_directories(Linux("Server/Services/Mailboxes"));
    m_accounts = Accounts();
    ASSERT_GE(m_accounts.size(), 3u);
    // The mail that is there before any run: it stays as it is.
    for (const std::u16string& account : m_accounts) {
      for (const std::string& file : InboxFiles(account)) m_corpus[account][file] += 1;
    }
    ASSERT_EQ(m_corpus[m_accounts[1]].size(), kCorpusKept + 1);
  }
  void TearDown() override {
    ServiceBlockFinder().serviceOf = m_previousServiceFinder;
    MailboxesFixture::TearDown();
  }

  // Real mail: a few of the public corpora's messages with attachments in
  // one mailbox, beside the organisation's own messages.
  std::vector<std::string> MaildirOptions() const override { return {"--corpus", "user002"}; }

  // Stops the child's processor as the service stops it: once the processor
  // is done, the threads it gave up waiting for may still be ending and
  // using the server's blocks, so the server goes only after they have
  // ended. One still running after the bound keeps the blocks (the child
  // then exits without freeing them, as the service does); FALSE then.
  static bool StopProcessor(CZPVOKAssignmentsProcessor* processor, std::unique_ptr<ExchangeServer>& server) {
    processor->SetStopRequest();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(processor->IsDone() && !processor->HasThreadsLeftRunning())) {
      if (std::chrono::steady_clock::now() >= end) {
        std::fprintf(stderr, "the processor's threads did not end within a minute of the stop\n");
        static_cast<void>(server.release());
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // A child process at work, and whether it has said that its processor
  // runs.
  struct Child {
    pid_t pid = -1;
    bool running = false;
  };
  // Starts a child on the work, giving it the write end of a pipe, and
  // waits until it says through it that its processor runs, or ends
  // without saying so. No pid after a failed expectation.
  static Child StartSignalling(const std::function<bool(int)>& work) {
    Child child;
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "no pipe to the child";
      return child;
    }
    const int signal = fds[1];
    child.pid = platform_test::StartChild([&work, signal] { return work(signal); });
    close(fds[1]);
    char byte = 0;
    child.running = child.pid > 0 && read(fds[0], &byte, 1) == 1;
    close(fds[0]);
    return child;
  }
  // Kills the child with SIGKILL and reaps it, counting in *killedInside a
  // kill that ended it (it had not ended by itself).
  static void Kill(const Child& child, int* killedInside) {
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    *killedInside += WIFSIGNALED(status) ? 1 : 0;
  }

  // The child's run of the processor of the server's service of the class
  // over the stored assignments, started as the service starts it: it tells
  // the parent through the pipe (when one is given) once the processor
  // runs, then runs until `done` holds (without one, until it is killed) or
  // two minutes have passed, and is stopped. TRUE when the processor ran,
  // `done` came to hold and the stop ended every thread; otherwise the
  // `unfinished` message goes to the error output with the processor's
  // codes.
  template <class Service, class Processor>
  bool RunInChild(int signal, const std::function<bool()>& done, const char* unfinished) {
    std::unique_ptr<ExchangeServer> server = MakeExchange();
    CZIBQJAssignmentsExchangeMailboxes* configured = server->Configured();
    auto* processor = product_test::ProcessorOf<Service, Processor>(server->block->GetMailboxes());
    if (configured == nullptr || processor == nullptr || !processor->Run(configured, TRUE)) return false;
    if (signal >= 0) {
      const char started = 's';
      if (write(signal, &started, 1) != 1) return false;
      close(signal);
    }
    bool finished = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!finished && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      finished = done && done();
    }
    if (done && !finished) std::fprintf(stderr, "%s: %s\n", unfinished, Codes(*processor).c_str());
    return StopProcessor(processor, server) && (finished || !done);
  }

  // The stored policy: one rule whose attachment sub-rule moves the
  // attachments of more than kLimitKb into the saved folder.
  void StorePolicy() {
    product_test::StoreLargeAttachmentPolicy(MakeExchange()->block->GetMailboxes(), kPolicyId, kLimitKb,
                                             SavedFolderWindows());
  }

  // Stores the assignment of the policy over the server's mailboxes, with
  // interval logs: a schedule whose day-long window opened a minute ago.
  // Stored before, it is edited as the administrator edits it; stored again
  // after the clock moved on, it runs in a new interval.
  void StoreAssignment(DWORD scheduleType) {
    std::unique_ptr<ExchangeServer> server = MakeExchange();
    product_test::StoreMailboxAssignment(*server->Configured(), kAssignmentId, kPolicyId, {scheduleType, -1, 23}, TRUE,
                                         true);
  }

  // --- The mail --------------------------------------------------------------------------

  std::string Maildir(const std::u16string& account) const { return platform::MailboxStoreFolder(u"MAIL01", account); }
  // Every message file of the account's Inbox, read directly.
  std::vector<std::string> InboxFiles(const std::u16string& account) const {
    std::vector<std::string> files;
    for (const char* sub : {"/cur", "/new"}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(Maildir(account) + sub, error)) {
        if (entry.is_regular_file()) files.push_back(ReadFile(entry.path().string()));
      }
    }
    return files;
  }

  // Delivers a message with a large attachment (and one with a small one,
  // which stays) into each mailbox, as a mail server does: written into
  // tmp/, then renamed into new/.
  void DeliverRound(int round, int perMailbox) {
    for (size_t a = 0; a < m_accounts.size(); ++a) {
      for (int n = 0; n < perMailbox; ++n) {
        Delivered message;
        message.account = m_accounts[a];
        message.round = round;
        message.subject = "Round " + std::to_string(round) + " " + Narrow(m_accounts[a]) + " " + std::to_string(n);
        message.attachment =
            "r" + std::to_string(round) + "-" + Narrow(m_accounts[a]) + "-" + std::to_string(n) + ".bin";
        message.bytes = BinaryBytes(static_cast<size_t>(kLimitKb + 10 + 7 * n) * 1024,
                                    static_cast<unsigned>(1000 * round + 10 * a + n + 1));
        const std::string mime = MailMessage(message.subject, kDate, message.attachment, message.bytes);
        const size_t at = mime.find("Message-ID: ");
        message.messageId = mime.substr(at, mime.find("\r\n", at) - at);
        DeliverToNew(m_accounts[a], mime);
        m_delivered.push_back(std::move(message));
      }
      const std::string small = "Small " + std::to_string(round) + " " + Narrow(m_accounts[a]);
      const std::string mime = MailMessage(small, kDate, "note.txt", BinaryBytes(2048, 7));
      DeliverToNew(m_accounts[a], mime);
      m_corpus[m_accounts[a]][mime] += 1;
    }
  }
  void DeliverToNew(const std::u16string& account, const std::string& mime) {
    const std::string name = std::to_string(1736160000 + m_deliveries) + ".M" + std::to_string(m_deliveries) + "P" +
                             std::to_string(getpid()) + ".killtest";
    ++m_deliveries;
    product_test::DeliverToNew(account, name, mime);
  }

  // The promise over the stores after a kill: every message once and whole,
  // every large attachment in its message or moved once with one notice
  // and its exact bytes in the folder, and nothing else changed or added.
  // Gives how many of the round's attachments each account has moved.
  void CheckStores(const std::string& when, std::map<std::u16string, int>& moved) {
    moved.clear();
    std::set<std::string> linked;
    for (const std::u16string& account : m_accounts) {
      moved[account] = 0;
      const std::vector<std::string> files = InboxFiles(account);
      std::map<std::string, int>& corpus = m_corpus[account];
      std::map<std::string, int> seen;
      for (const std::string& file : files) {
        if (corpus.count(file) != 0) seen[file] += 1;
      }
      for (const auto& [bytes, count] : corpus) {
        EXPECT_EQ(seen[bytes], count) << when << ": mail the policy leaves was changed, lost or doubled in "
                                      << Narrow(account) << "\n"
                                      << bytes.substr(0, 600);
      }
      size_t ours = 0;
      for (const Delivered& message : m_delivered) {
        if (message.account != account) continue;
        ++ours;
        const std::string* found = nullptr;
        int copies = 0;
        for (const std::string& file : files) {
          if (file.find(message.messageId + "\r\n") == std::string::npos) continue;
          ++copies;
          found = &file;
        }
        ASSERT_EQ(copies, 1) << when << ": " << message.subject << " is stored " << copies << " times";
        const std::string& stored = *found;
        ASSERT_NE(stored.find("--b1--"), std::string::npos) << when << ": a torn message\n" << stored.substr(0, 3000);
        const bool attached = stored.find("filename=\"" + message.attachment + "\"") != std::string::npos;
        const std::string notice = "The attachment " + message.attachment + " was moved to";
        size_t notices = 0;
        for (size_t at = stored.find(notice); at != std::string::npos; at = stored.find(notice, at + 1)) ++notices;
        ASSERT_LE(notices, 1u) << when << ": " << message.subject << " has " << notices << " notices";
        ASSERT_TRUE(attached != (notices == 1)) << when << ": " << message.subject << "\n" << stored.substr(0, 3000);
        if (notices == 1) {
          if (message.round == m_round) ++moved[account];
          linked.insert(message.attachment);
          ASSERT_TRUE(ReadFile(SavedFolder() + "/" + message.attachment) == message.bytes)
              << when << ": the linked file of " << message.subject << " lacks its bytes";
        }
      }
      // Nothing but the corpus and the delivered messages.
      size_t known = ours;
      for (const auto& [bytes, times] : seen) known += static_cast<size_t>(times);
      EXPECT_EQ(files.size(), known) << when << ": messages of unknown content in " << Narrow(account);
    }
    // The folder holds the files of the attachments under their own names,
    // never a second copy; beside them at most the temporary files of
    // copies that were killed before their rename (a later copy to the
    // same name removes them once they are stale).
    std::set<std::string> names;
    for (const Delivered& message : m_delivered) names.insert(message.attachment);
    for (const auto& entry : fs::directory_iterator(SavedFolder())) {
      std::string name = entry.path().filename().string();
      const size_t tilde = name.rfind(".~");
      if (tilde != std::string::npos && name.size() == tilde + 2 + 16 + 4 &&
          name.compare(name.size() - 4, 4, ".tmp") == 0) {
        name.resize(tilde);
      }
      EXPECT_TRUE(names.count(name) != 0) << when << ": a file the test does not know in the folder: " << name;
    }
  }

  // The attachments moved, summed over the accounts.
  static int Total(const std::map<std::u16string, int>& moved) {
    int total = 0;
    for (const auto& [account, count] : moved) total += count;
    return total;
  }

  // --- The interval log -------------------------------------------------------------------

  // Each mailbox's processing status as the stored log gives it (log and
  // journal, as a restarted service reads them), by the entry's key; the
  // interval's status in *status. Empty when there is no log of this
  // interval.
  std::map<std::string, DWORD> StoredStatuses(DWORD* status = nullptr) const {
    std::map<std::string, DWORD> statuses;
    std::unique_ptr<ExchangeServer> server = MakeExchange();
    CZIBQJAssignmentsExchangeMailboxes* configured = server->Configured();
    BOOL changed = FALSE;
    if (configured == nullptr || !configured->ConfigReadSubBlockFiles(FALSE, &changed)) return statuses;
    auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, configured->GetSubBlockAt(0));
    CZIBVOKAssignmentIntervalLog* log = assignment != nullptr ? assignment->GetIntervalLog() : nullptr;
    if (log == nullptr) return statuses;
    log->SetConfigID(assignment->GetConfigID());
    if (!VOKConfigReadIfNeeded(*log, CString(), FALSE)) return statuses;
    if (status != nullptr) *status = log->GetStatus();
    CVOKInfoBlocksAssociated& list = log->GetObjects();
    for (INT i = 0; i < list.GetCount(); ++i) {
      CVOKInfoBlockAssociated* entry = list.GetAt(i);
      const CVOKObject* key = entry != nullptr ? entry->GetUniqueKey() : nullptr;
      auto* processing =
          entry != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlockAssociatedProcessing, entry->GetProcessing()) : nullptr;
      CVOKString text;
      if (key == nullptr || processing == nullptr || !key->SaveToText(text)) {
        statuses["<entry without key or record>"] = 99;
        continue;
      }
      statuses[text.GetCString().ToUtf8()] = processing->m_status.GetValue();
    }
    return statuses;
  }

  // The account a log entry's key names: the mailbox's DN, whose name
  // ends in the account's number.
  std::u16string AccountOfKey(const std::string& key) const {
    for (const std::u16string& account : m_accounts) {
      const std::string number = Narrow(account).substr(4);
      if (key.find(" " + number + ",") != std::string::npos) return account;
    }
    return u"";
  }

  // The block that names the service's folder.
  static CVOKInfoBlock* ServiceFolder() {
    static CVOKString folder(CString(u"C:\\Server\\Services\\Mailboxes\\"));
    static CVOKInfoBlock* block = [] {
      auto* made = new CVOKInfoBlock();
      made->AddDataItem(&folder, CVOKString(u"ExecutableFolder"), CVOKInfoBlock::kItemNotSaved);
      return made;
    }();
    return block;
  }

  CVOKInfoBlock* (*m_previousServiceFinder)(const CVOKInfoBlock*) = nullptr;
  // Virtual time with a short real pause per sleep: the processor's polls
  // cost the kills little.
  CSteppingClock m_clock{std::chrono::microseconds(100)};
  std::vector<std::u16string> m_accounts;
  std::vector<Delivered> m_delivered;
  // Mail the policy leaves as it is, by account and bytes, with how often
  // it is there.
  std::map<std::u16string, std::map<std::string, int>> m_corpus;
  int m_round = 0;
  int m_deliveries = 0;
};

// --- The scheduled run --------------------------------------------------------------------------

class ScheduledKillTest : public AssignmentsKillTest {
 protected:
  // The child's work: the mailbox scheduler's processor over the stored
  // assignment, started as the service starts it, until the stored log says
  // every mailbox of the interval is completed; then stopped. It tells the
  // parent through the pipe once the processor runs.
  bool RunScheduler(int signal) {
    CZIBVOKThreadInfo info;
    VOKRegisterThreadInfo(GetCurrentThreadId(), &info);
    VOKSetMainThreadInfo(GetCurrentThreadId(), &info);
    return RunInChild<CZIBQJServiceSchedulerMailbox, CZPQJAssignmentsProcessorMailbox>(
        signal,
        [this] {
          const std::map<std::string, DWORD> statuses = StoredStatuses();
          return statuses.size() == m_accounts.size() &&
                 std::all_of(statuses.begin(), statuses.end(),
                             [](const auto& entry) { return entry.second == A::kObjectCompleted; });
        },
        "the run did not complete");
  }

  // What the stored log says of each mailbox, checked against its store:
  // a mailbox not begun has none of the round's attachments moved, a
  // completed one all of them; none failed. TRUE when all are completed;
  // the interval's status in *intervalStatus.
  bool CheckLog(const std::map<std::u16string, int>& moved, int perMailbox, const std::string& when,
                DWORD* intervalStatus = nullptr) {
    const std::map<std::string, DWORD> statuses = StoredStatuses(intervalStatus);
    if (statuses.empty()) {
      // No log yet: nothing of the round may have been done.
      for (const auto& [account, count] : moved) EXPECT_EQ(count, 0) << when << ": work without a log";
      return false;
    }
    EXPECT_EQ(statuses.size(), m_accounts.size()) << when;
    bool all = true;
    for (const auto& [key, status] : statuses) {
      const std::u16string account = AccountOfKey(key);
      EXPECT_FALSE(account.empty()) << when << ": the log names " << key;
      const int done = moved.count(account) != 0 ? moved.at(account) : 0;
      switch (status) {
        case A::kObjectNotProcessed:
          EXPECT_EQ(done, 0) << when << ": " << key << " is new in the log and has moved attachments";
          break;
        case A::kObjectCompleted:
          EXPECT_EQ(done, perMailbox) << when << ": " << key << " is completed in the log with work left";
          break;
        case A::kObjectStarted:
        case A::kObjectStopped: break;
        default: ADD_FAILURE() << when << ": " << key << " has the status " << status;
      }
      all = all && status == A::kObjectCompleted;
    }
    return all;
  }
};

TEST_F(ScheduledKillTest, RunsKilledAtRandomProcessEveryMessageOnceAndTheLogSaysWhereEachMailboxStood) {
  constexpr int kKills = 20;
  constexpr int kPerMailbox = 2;
  const unsigned seed = 20261216;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  StorePolicy();
  StoreAssignment(CZCVOKSchedule::kOnce);
  DeliverRound(m_round, kPerMailbox);
  // The kill falls at a random moment of a window that starts short, so
  // that most kills land in the start of a run and its first objects, and
  // widens while kills leave no progress, so that the runs go on.
  constexpr int kFirstWindowMs = 400;
  constexpr int kLastWindowMs = 8000;
  int window = kFirstWindowMs;
  int rounds = 0;
  int killedInside = 0;
  int movedBefore = 0;
  std::map<std::string, DWORD> statusesBefore;
  const auto started = std::chrono::steady_clock::now();
  const int kills = KillsToRun(kKills);
  for (int kill = 0; kill < kills; ++kill) {
    const Child child = StartSignalling([this](int signal) { return RunScheduler(signal); });
    ASSERT_GT(child.pid, 0);
    const int wait = std::uniform_int_distribution<int>(0, window)(random);
    if (child.running) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    ASSERT_NO_FATAL_FAILURE(Kill(child, &killedInside));
    const std::string when = "kill " + std::to_string(kill) + " after " + std::to_string(wait) + " ms";
    std::map<std::u16string, int> moved;
    CheckStores(when, moved);
    if (HasFatalFailure()) return;
    const bool completed = CheckLog(moved, kPerMailbox, when);
    if (HasFailure()) return;
    const int movedNow = Total(moved);
    const std::map<std::string, DWORD> statusesNow = StoredStatuses();
    const bool progress = movedNow != movedBefore || statusesNow != statusesBefore;
    window = progress ? kFirstWindowMs : std::min(kLastWindowMs, window * 3 / 2);
    movedBefore = movedNow;
    statusesBefore = statusesNow;
    if (completed) {
      // The next interval, with new mail.
      ++rounds;
      ++m_round;
      m_clock.Advance(24ull * 60 * 60 * 1000);
      StoreAssignment(CZCVOKSchedule::kOnce);
      DeliverRound(m_round, kPerMailbox);
      movedBefore = 0;
      statusesBefore.clear();
    }
  }
  // The last interval is finished without a kill.
  const pid_t child = platform_test::StartChild([this] { return RunScheduler(-1); });
  ASSERT_TRUE(platform_test::WaitChild(child)) << "the run after the kills does not complete";
  std::map<std::u16string, int> moved;
  CheckStores("after the last run", moved);
  DWORD intervalStatus = 0;
  EXPECT_TRUE(CheckLog(moved, kPerMailbox, "after the last run", &intervalStatus));
  EXPECT_EQ(intervalStatus, CZIBVOKAssignmentIntervalLog::kStatusCompleted) << "the stopped run closed the interval";
  for (const auto& [account, count] : moved) EXPECT_EQ(count, kPerMailbox) << Narrow(account);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%d kills (%d inside a run), %d intervals completed between kills, %.1f s\n", kills, killedInside, rounds,
              seconds);
  EXPECT_GT(killedInside, kills / 2) << "most kills fall inside a run";
}

}  // namespace

// --- The real-time run ---------------------------------------------------------------------------

namespace {

class RealTimeKillTest : public AssignmentsKillTest {
 protected:
  // Whether every delivered large attachment has been moved (its notice is
  // in a message of its mailbox).
  bool AllMoved() const {
    std::map<std::u16string, std::string> inboxes;
    for (const std::u16string& account : m_accounts) {
      for (const std::string& file : InboxFiles(account)) inboxes[account] += file;
    }
    for (const Delivered& message : m_delivered) {
      const std::string notice = "The attachment " + message.attachment + " was moved to";
      if (inboxes[message.account].find(notice) == std::string::npos) return false;
    }
    return true;
  }

  // The child's work: the real-time service's processor over the stored
  // real-time assignment, started as the service starts it; it tells the
  // parent through the pipe once the processor runs. With untilDone it runs
  // until every delivered attachment is moved, and is then stopped;
  // otherwise until it is killed.
  bool RunRealTime(int signal, bool untilDone) {
    CZIBVOKThreadInfo info;
    VOKRegisterThreadInfo(GetCurrentThreadId(), &info);
    VOKSetMainThreadInfo(GetCurrentThreadId(), &info);
    // The service's mail session, in which real-time processing opens the
    // mailboxes.
    CZAVOKMapiInit init;
    if (!init.Execute(nullptr)) return false;
    auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
    if (session == nullptr) return false;
    session->GetProfile().GetDisplayName() = CString(u"Service");
    CZAVOKMapiSessionLogonProfile logon;
    if (!logon.Execute(session)) {
      std::fprintf(stderr, "the service's session does not log on: %s %s\n", Codes(logon).c_str(),
                   product_test::ErrorsOf(logon).c_str());
      return false;
    }
    std::function<bool()> done;
    if (untilDone) done = [this] { return AllMoved(); };
    return RunInChild<CZIBQJServiceRealTimeMailbox, CZPQJAssignmentsProcessorMailboxRealTime>(
        signal, done, "not every attachment was moved");
  }

  // Delivers one more message with a large attachment into the account's
  // inbox.
  void DeliverOne(const std::u16string& account) {
    const int n = m_next++;
    Delivered message;
    message.account = account;
    message.round = m_round;
    message.subject = "Live " + std::to_string(n) + " " + Narrow(account);
    message.attachment = "live" + std::to_string(n) + "-" + Narrow(account) + ".bin";
    message.bytes = BinaryBytes(static_cast<size_t>(kLimitKb + 10 + n % 5) * 1024, static_cast<unsigned>(500 + n));
    const std::string mime = MailMessage(message.subject, kDate, message.attachment, message.bytes);
    const size_t at = mime.find("Message-ID: ");
    message.messageId = mime.substr(at, mime.find("\r\n", at) - at);
    DeliverToNew(account, mime);
    m_delivered.push_back(std::move(message));
  }

  int m_next = 0;
};

TEST_F(RealTimeKillTest, RunsKilledAtRandomProcessEveryMessageOnceAndMailDeliveredWhileDeadIsProcessedOnRestart) {
  constexpr int kKills = 15;
  const unsigned seed = 20261217;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Service", m_accounts[0], u"MAIL01"));
  StorePolicy();
  StoreAssignment(CZCVOKSchedule::kRealTime);
  DeliverRound(m_round, 1);
  // As for the scheduled runs, the window of the kill widens while kills
  // leave no progress; mail arrives while the service runs and while it is
  // dead.
  constexpr int kFirstWindowMs = 400;
  constexpr int kLastWindowMs = 8000;
  int window = kFirstWindowMs;
  int movedBefore = 0;
  int deliveredLive = 0;
  int deliveredDead = 0;
  int killedInside = 0;
  const auto started = std::chrono::steady_clock::now();
  const int kills = KillsToRun(kKills);
  for (int kill = 0; kill < kills; ++kill) {
    const std::u16string& account = m_accounts[random() % m_accounts.size()];
    if (random() % 2 == 0) {
      DeliverOne(account);
      ++deliveredDead;
    }
    const Child child = StartSignalling([this](int signal) { return RunRealTime(signal, false); });
    ASSERT_GT(child.pid, 0);
    const int wait = std::uniform_int_distribution<int>(0, window)(random);
    const int delivery = std::uniform_int_distribution<int>(0, window)(random);
    if (child.running) {
      if (delivery < wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delivery));
        DeliverOne(m_accounts[random() % m_accounts.size()]);
        ++deliveredLive;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait - delivery));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      }
    }
    ASSERT_NO_FATAL_FAILURE(Kill(child, &killedInside));
    const std::string when = "kill " + std::to_string(kill) + " after " + std::to_string(wait) + " ms";
    std::map<std::u16string, int> moved;
    CheckStores(when, moved);
    if (HasFailure()) return;
    const int movedNow = Total(moved);
    window = movedNow != movedBefore ? kFirstWindowMs : std::min(kLastWindowMs, window * 3 / 2);
    movedBefore = movedNow;
  }
  // Mail that arrives while the service is down is taken by the first pass
  // of the restarted service; then it runs until everything is moved.
  DeliverOne(m_accounts[0]);
  ++deliveredDead;
  const pid_t child = platform_test::StartChild([this] { return RunRealTime(-1, true); });
  ASSERT_TRUE(platform_test::WaitChild(child)) << "the service after the kills does not move every attachment";
  std::map<std::u16string, int> moved;
  CheckStores("after the last run", moved);
  EXPECT_EQ(static_cast<size_t>(Total(moved)), m_delivered.size());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%d kills (%d inside a run), %d messages delivered while running and %d while dead, %.1f s\n", kills,
              killedInside, deliveredLive, deliveredDead, seconds);
  EXPECT_GT(killedInside, kills / 2) << "most kills fall inside a run";
}

}  // namespace
