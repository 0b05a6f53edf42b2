// A delivery campaign of a load run's size into many mailboxes while the
// real-time threads run: two thousand messages into the fifty mailboxes of
// a server, delivered as a mail server delivers them (tmp/ renamed into
// new/), the threads' walks asked for meanwhile, some messages named after
// times before the mail a walk has already seen. Every message is processed
// exactly once: none is left with its attachment, no attachment is stored
// twice in the share's folder, and the folder holds no file that no message
// links to. Under the sanitizers the campaign takes many minutes: the
// release build runs it (VOK_RELEASE_ROUNDS, top CMakeLists.txt).
#include <atomic>
#include <map>
#include <set>

#include "product/tests/assignments_processor_mail_fixture.h"

namespace assignments_processor_mail_tests {
namespace {

// 51 of the directory's 56 users keep their mailbox on MAIL01 (every tenth
// is on MAIL02).
constexpr int kCampaignUsers = 56;
constexpr size_t kMailboxes = 50;
constexpr int kMessages = 2000;

class RealTimeCampaignTest : public product_test::MailboxesFixture<kCampaignUsers> {
 protected:
  void SetUp() override {
    MailboxesFixture::SetUp();
    if (HasFatalFailure()) return;
    m_exchange = MakeExchange();
    m_accounts = Accounts();
    ASSERT_GE(m_accounts.size(), kMailboxes);
    // The application's session logged on, as the service's is.
    ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Service", m_accounts[0], u"MAIL01"));
    auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
    ASSERT_NE(session, nullptr);
    session->GetProfile().GetDisplayName() = CString(u"Service");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(session)) << Codes(logon);
    product_test::StoreLargeAttachmentPolicy(m_exchange->block->GetMailboxes(), kPolicyId, 50, SavedFolderWindows());
    m_configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(m_exchange->block->GetMailboxes());
    ASSERT_NE(m_configured, nullptr);
    product_test::StoreMailboxAssignment(*m_configured, kAssignmentId, kPolicyId, {CZCVOKSchedule::kRealTime, -1, 6},
                                         FALSE);
    m_processor = product_test::ProcessorOf<CZIBQJServiceRealTimeMailbox, CZPQJAssignmentsProcessorMailboxRealTime>(
        m_exchange->block->GetMailboxes());
    ASSERT_NE(m_processor, nullptr);
  }
  void TearDown() override {
    if (m_processor != nullptr && m_processor->HasRunOrIsRunning()) {
      m_processor->SetStopRequest();
      WaitFor([&] { return m_processor->IsDone() && !m_processor->HasThreadsLeftRunning(); });
    }
    if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)))) {
      session->ClearInterface();
    }
    VOKSetMainThreadInfo(0, nullptr);
    m_exchange.reset();
    MailboxesFixture::TearDown();
  }

  // The real-time threads, once each mailbox lies in one and each has
  // walked once since (its inbox is watched from then on).
  std::set<CZPQJAssignmentsProcessorThreadMailboxRealTime*> WalkedLanes() {
    std::set<CZPQJAssignmentsProcessorThreadMailboxRealTime*> lanes;
    EXPECT_TRUE(WaitFor([&] {
      lanes.clear();
      size_t mailboxes = 0;
      ForEachRealTimeThread(m_processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
        std::lock_guard list(thread->GetMailboxLock());
        for (INT m = 0; thread->GetMailboxes().GetMailboxAt(m) != nullptr; ++m) ++mailboxes;
        lanes.insert(thread);
      });
      return mailboxes >= m_accounts.size();
    })) << "the processor took fewer mailboxes than the server has";
    for (auto* thread : lanes) {
      const ULONG passes = thread->GetPassesRun();
      EXPECT_TRUE(WaitFor([&] { return thread->GetPassesRun() > passes; }));
    }
    return lanes;
  }
  // The bytes of each stored message of the Maildir, by its unique name
  // (the file's name up to its flags), and how many files carry the name.
  static std::map<std::string, std::pair<std::string, int>> Stored(const std::string& maildir) {
    std::map<std::string, std::pair<std::string, int>> stored;
    for (const char* sub : {"/cur", "/new"}) {
      for (const auto& entry : fs::directory_iterator(maildir + sub)) {
        const std::string file = entry.path().filename().string();
        auto& [bytes, files] = stored[file.substr(0, file.find(':'))];
        bytes = ReadFile(entry.path());
        ++files;
      }
    }
    return stored;
  }
  static size_t Occurrences(const std::string& bytes, const std::string& text) {
    size_t count = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size())) ++count;
    return count;
  }

  CSteppingClock m_clock;
  std::unique_ptr<product_test::ExchangeServer> m_exchange;
  std::vector<std::u16string> m_accounts;
  CZIBQJAssignmentsExchangeMailboxes* m_configured = nullptr;
  CZPQJAssignmentsProcessorMailboxRealTime* m_processor = nullptr;
};

TEST_F(RealTimeCampaignTest, TwoThousandMessagesIntoFiftyMailboxesAreEachProcessedExactlyOnce) {
  ASSERT_TRUE(m_processor->Run(m_configured, TRUE)) << Codes(*m_processor);
  const std::set<CZPQJAssignmentsProcessorThreadMailboxRealTime*> lanes = WalkedLanes();
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> maildirs;
  for (size_t m = 0; m < kMailboxes; ++m) maildirs.push_back(platform::MailboxStoreFolder(u"MAIL01", m_accounts[m]));
  std::atomic<bool> delivering{true};
  std::thread walks([&] {
    while (delivering.load()) {
      for (auto* thread : lanes) thread->RequestWake();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // Each message's attachment has a name of its own, so that a file of the
  // share's folder tells whose it is; the bytes are the same.
  const std::string bytes = BinaryBytes(60 * 1024, 7);
  const std::string attached = platform_test::Base64(bytes).substr(0, 76);
  std::vector<std::string> names;
  for (int i = 0; i < kMessages; ++i) {
    // The seconds go forward with the deliveries, every third one back by
    // a few.
    const int seconds = 1736180000 + i / 20 - (i % 3 == 0 ? 3 : 0);
    names.push_back(std::to_string(seconds) + ".M" + std::to_string(i) + "P1.load");
    DeliverToNew(m_accounts[static_cast<size_t>(i) % kMailboxes], names.back(),
                 MailMessage("Load " + std::to_string(i), kDate, "load" + std::to_string(i) + ".bin", bytes));
  }
  delivering.store(false);
  walks.join();
  // Every attachment in the share's folder, then every message in cur/.
  const auto moved = [&] {
    return static_cast<size_t>(std::distance(fs::directory_iterator(SavedFolder()), fs::directory_iterator()));
  };
  EXPECT_TRUE(WaitFor([&] { return moved() >= static_cast<size_t>(kMessages); })) << moved() << " moved";
  const auto allNoticed = [&] {
    for (size_t m = 0; m < kMailboxes; ++m) {
      const auto stored = Stored(maildirs[m]);
      for (size_t i = m; i < names.size(); i += kMailboxes) {
        const auto found = stored.find(names[i]);
        if (found == stored.end() || found->second.first.find("was moved to") == std::string::npos) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(platform_test::WaitFor(allNoticed, std::chrono::seconds(300), std::chrono::milliseconds(500)));
  // One more walk of every thread after the campaign: nothing twice.
  for (auto* thread : lanes) {
    const ULONG passes = thread->GetPassesRun();
    thread->RequestWake();
    EXPECT_TRUE(WaitFor([&] { return thread->GetPassesRun() > passes; }));
  }
  m_processor->SetStopRequest();
  ASSERT_TRUE(WaitFor([&] { return m_processor->IsDone() && !m_processor->HasThreadsLeftRunning(); }));

  int once = 0;
  std::vector<std::string> faults;
  for (size_t m = 0; m < kMailboxes; ++m) {
    const auto stored = Stored(maildirs[m]);
    for (size_t i = m; i < names.size(); i += kMailboxes) {
      const auto found = stored.find(names[i]);
      const std::string file = "load" + std::to_string(i) + ".bin";
      if (found == stored.end()) {
        faults.push_back(names[i] + " is gone");
      } else if (found->second.second != 1) {
        faults.push_back(names[i] + " is stored " + std::to_string(found->second.second) + " times");
      } else if (found->second.first.find(attached) != std::string::npos) {
        faults.push_back(names[i] + " keeps its attachment");
      } else if (Occurrences(found->second.first, file + " was moved to") != 1) {
        faults.push_back(names[i] + " carries " + std::to_string(Occurrences(found->second.first, "was moved to")) +
                         " notices");
      } else {
        ++once;
      }
    }
  }
  // One file per message in the share's folder, each linked from its
  // message.
  std::map<std::string, int> files;
  for (const auto& entry : fs::directory_iterator(SavedFolder())) ++files[entry.path().filename().string()];
  for (int i = 0; i < kMessages; ++i) {
    const std::string file = "load" + std::to_string(i) + ".bin";
    if (files.erase(file) == 0) faults.push_back(file + " is not in the share's folder");
  }
  for (const auto& [file, count] : files) faults.push_back(file + " in the share's folder is linked from no message");
  EXPECT_EQ(once, kMessages);
  EXPECT_TRUE(faults.empty()) << faults.size()
                              << " faults, the first: " << (faults.empty() ? std::string() : faults.front());
  size_t waited = 0;
  for (const CString& line : m_app.LogLines())
    waited += line.ToUtf8().find("waits for its processing") != std::string::npos;
  std::cout << once << " of " << kMessages << " messages processed exactly once; " << waited
            << " waited for a second try\n";
}

}  // namespace
}  // namespace assignments_processor_mail_tests
