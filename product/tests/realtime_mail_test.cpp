// The real-time processor over real mail: new mail processed as it
// arrives in each covered mailbox, a stop, a pause and a restart in the
// middle of the work, notifications meeting walks, a single share that
// does not answer, a policy changed while it runs.
#include <atomic>

#include "product/tests/assignments_processor_mail_fixture.h"
#include "testsupport/shipped_texts.h"

namespace assignments_processor_mail_tests {

// --- Real time: stop, pause, notifications against walks, restarts ---------------------------

// The real-time service's processor over the server's mailboxes with one
// real-time assignment of the policy; the application's session logged on,
// as the service's is.
class RealTimeMailTest : public AssignmentsProcessorMailTest {
 protected:
  void SetUp() override {
    AssignmentsProcessorMailTest::SetUp();
    if (HasFatalFailure()) return;
    m_accounts = Accounts();
    ASSERT_GE(m_accounts.size(), 2u);
    LogOnAppSession(m_accounts[0]);
    StorePolicy();
    m_configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(m_exchange->block->GetMailboxes());
    ASSERT_NE(m_configured, nullptr);
    StoreAssignment(*m_configured, -1, CZCVOKSchedule::kRealTime);
    m_processor = product_test::ProcessorOf<CZIBQJServiceRealTimeMailbox, CZPQJAssignmentsProcessorMailboxRealTime>(
        m_exchange->block->GetMailboxes());
    ASSERT_NE(m_processor, nullptr);
  }
  void TearDown() override {
    if (m_processor != nullptr && m_processor->HasRunOrIsRunning()) {
      m_processor->SetStopRequest();
      WaitFor([&] { return m_processor->IsDone() && !m_processor->HasThreadsLeftRunning(); });
    }
    AssignmentsProcessorMailTest::TearDown();
  }

  void Start() { ASSERT_TRUE(m_processor->Run(m_configured, TRUE)) << Codes(*m_processor); }
  // Stops the processor: every thread ends and goes with it, or, slower
  // than the processor's bounded wait on a loaded machine, is reported, left
  // running with what it uses (the other threads' blocks kept beside it),
  // and ends by itself.
  void Stop() {
    m_processor->SetStopRequest();
    ASSERT_TRUE(WaitFor([&] { return m_processor->IsDone(); })) << Progress(m_processor);
    ForEachRealTimeThread(m_processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
      EXPECT_TRUE(thread->IsLeftRunning() || (thread->IsKeptAtStop() && thread->IsDone())) << thread->GetConfigID();
    });
    ASSERT_TRUE(WaitFor([&] { return !m_processor->HasThreadsLeftRunning(); })) << Progress(m_processor);
  }
  // The real-time thread that holds the account's mailbox; null for none.
  // The fixture's user NNN has the account userNNN and a CN ending in NNN.
  CZPQJAssignmentsProcessorThreadMailboxRealTime* ThreadOf(const std::u16string& account) {
    const std::string number = " " + CString(account).ToUtf8().substr(4) + ",";
    CZPQJAssignmentsProcessorThreadMailboxRealTime* found = nullptr;
    ForEachRealTimeThread(m_processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
      std::lock_guard list(thread->GetMailboxLock());
      for (INT m = 0; thread->GetMailboxes().GetMailboxAt(m) != nullptr; ++m) {
        const std::string dn = thread->GetMailboxes().GetMailboxAt(m)->GetDN().GetCString().ToUtf8();
        if (dn.find(number) != std::string::npos) found = thread;
      }
      return found == nullptr;
    });
    return found;
  }
  // How often the text stands in the stored message.
  size_t Count(const std::u16string& account, const std::string& name, const std::string& text) {
    const std::string bytes = StoredIn(account, name);
    size_t count = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size())) ++count;
    return count;
  }
  // The messages the rule of the account's copy has examined so far (what
  // it handed over to the mailbox's record after each walk and delivery,
  // and what it holds since); read while the thread stands paused.
  DWORD Examined(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread, const std::u16string& account) {
    thread->RequestPause(FALSE);
    EXPECT_TRUE(WaitFor([&] { return !thread->IsRunning(); }));
    EXPECT_TRUE(thread->GetWorkLock().TryLockFor(1000));
    DWORD examined = 0;
    {
      std::lock_guard list(thread->GetMailboxLock());
      const std::string number = " " + CString(account).ToUtf8().substr(4) + ",";
      for (INT m = 0; thread->GetMailboxes().GetMailboxAt(m) != nullptr; ++m) {
        CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
        if (mailbox->GetDN().GetCString().ToUtf8().find(number) == std::string::npos) continue;
        CZPVOKAssignment* copy = mailbox->FindCopy(kAssignmentId);
        if (auto* record = DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing,
                                            copy != nullptr ? copy->GetCurrentRecord() : nullptr)) {
          CZIBQJRulesMessageAssociatedProcessing& rules = record->m_policyProcessing.m_rulesProcessing;
          for (INT j = 0; j < rules.GetCount(); ++j) {
            if (auto* handed = static_cast<CZIBQJRuleMessageAssociatedProcessing*>(rules.GetObjectAt(j))) {
              examined += handed->m_messagesExaminedTotal.GetValue();
            }
          }
        }
        std::vector<CVOKInfoBlock*> blocks{copy};
        while (!blocks.empty()) {
          CVOKInfoBlock* block = blocks.back();
          blocks.pop_back();
          if (block == nullptr) continue;
          if (auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, block)) {
            examined += rule->GetProcessingData().m_messagesExaminedTotal.GetValue();
          }
          for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) blocks.push_back(block->GetSubBlockAt(i));
        }
      }
    }
    thread->GetWorkLock().unlock();
    thread->ClearPauseRequest();
    return examined;
  }
  bool Logged(const std::string& text) const {
    for (const CString& line : m_app.LogLines()) {
      if (line.ToUtf8().find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Holds the thread busy, as a policy waiting for a service that does not
  // answer holds it: taken at a pause, as the processor takes it, the
  // thread's work lock stays with the test until the guard goes, and the
  // thread, running again, waits for it at its next message.
  std::shared_ptr<void> HoldBusy(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
    thread->RequestPause(FALSE);
    EXPECT_TRUE(WaitFor([&] { return !thread->IsRunning(); }));
    const bool held = thread->GetWorkLock().TryLockFor(30000);
    EXPECT_TRUE(held);
    thread->ClearPauseRequest();
    if (!held) return nullptr;
    return std::shared_ptr<void>(thread, [](void* busy) {
      static_cast<CZPQJAssignmentsProcessorThreadMailboxRealTime*>(busy)->GetWorkLock().unlock();
    });
  }
  // Every mailbox lies in its thread and its thread has walked it once
  // (the walk begins it: its inbox is watched from then on); the threads
  // by account. The processor adds the mailboxes one by one, waking the
  // thread for each: a pass ended before the last came does not count.
  std::vector<CZPQJAssignmentsProcessorThreadMailboxRealTime*> WalkedThreads() {
    std::vector<CZPQJAssignmentsProcessorThreadMailboxRealTime*> threads(m_accounts.size(), nullptr);
    EXPECT_TRUE(WaitFor([&] {
      for (size_t i = 0; i < m_accounts.size(); ++i) {
        threads[i] = ThreadOf(m_accounts[i]);
        if (threads[i] == nullptr) return false;
      }
      return true;
    })) << Progress(m_processor);
    std::map<CZPQJAssignmentsProcessorThreadMailboxRealTime*, ULONG> passes;
    for (auto* thread : threads) {
      if (thread != nullptr) passes[thread] = thread->GetPassesRun();
    }
    for (auto& [thread, before] : passes) {
      EXPECT_TRUE(WaitFor([&, thread = thread, before = before] { return thread->GetPassesRun() > before; }))
          << Progress(m_processor);
    }
    return threads;
  }
  // The directory's entry of the account: its "dn" line as LDIF gives it
  // and its home mailbox store; empty when it cannot be read.
  std::pair<std::string, std::string> DirectoryEntry(const std::u16string& account) const {
    std::string output;
    const int code = bounded_run::RunForExitCode(
        {"ldapsearch", "-LLL", "-Q", "-Y", "EXTERNAL", "-o", "ldif-wrap=no", "-H", s_directory->Uri(), "-b",
         s_directory->Expect("BASE"), "(sAMAccountName=" + CString(account).ToUtf8() + ")", "homeMDB"},
        &output, std::chrono::seconds(60));
    std::pair<std::string, std::string> entry;
    if (code != 0) return entry;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("dn:", 0) == 0) entry.first = line;
      if (line.rfind("homeMDB: ", 0) == 0) entry.second = line.substr(9);
    }
    return entry;
  }
  std::string HomeStore(const std::u16string& account) const { return DirectoryEntry(account).second; }
  bool SetHomeStore(const std::u16string& account, const std::string& storeDn) const {
    const std::string dn = DirectoryEntry(account).first;
    if (dn.empty()) return false;
    const std::string ldif = m_root.Path() + "/home-store.ldif";
    std::ofstream(ldif) << dn << "\nchangetype: modify\nreplace: homeMDB\nhomeMDB: " << storeDn << "\n";
    return bounded_run::RunForExitCode({"ldapmodify", "-Q", "-Y", "EXTERNAL", "-H", s_directory->Uri(), "-f", ldif},
                                       nullptr, std::chrono::seconds(60)) == 0;
  }
  // Gives the account the server's second mailbox store as its home in the
  // directory, which the suite shares: the first store is put back when
  // the holder goes. Null after a failed expectation.
  std::shared_ptr<void> MoveToSecondStore(const std::u16string& account) {
    const std::string home = HomeStore(account);
    // The directory may answer the DN in another case than it was written.
    const std::string first = "cn=mailbox store (mail01),cn=first storage group,";
    std::string folded = home;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
    if (folded.rfind(first, 0) != 0) {
      ADD_FAILURE() << "not on the first store: " << home;
      return nullptr;
    }
    if (!SetHomeStore(account, "CN=Archive Store (MAIL01),CN=Second Storage Group," + home.substr(first.size()))) {
      ADD_FAILURE() << "the home store does not change";
      return nullptr;
    }
    return std::shared_ptr<void>(this, [this, account, home](void*) { EXPECT_TRUE(SetHomeStore(account, home)); });
  }
  // Whether each of the account's messages holds the text.
  bool AllStoredWith(const std::u16string& account, const std::vector<std::string>& names, const std::string& text) {
    for (const std::string& name : names) {
      if (StoredIn(account, name).find(text) == std::string::npos) return false;
    }
    return true;
  }
  // Asks the thread for a walk and waits until one more pass has ended.
  void WalkOnceMore(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
    const ULONG passes = thread->GetPassesRun();
    thread->RequestWake();
    ASSERT_TRUE(WaitFor([&] { return thread->GetPassesRun() > passes; })) << Progress(m_processor);
  }
  // The messages of the account's inbox.
  DWORD InboxCount(const std::u16string& account) const {
    const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", account);
    DWORD messages = 0;
    for (const char* sub : {"/cur", "/new"}) {
      for (const auto& entry : fs::directory_iterator(maildir + sub)) messages += entry.is_regular_file() ? 1 : 0;
    }
    return messages;
  }

  std::vector<std::u16string> m_accounts;
  CZIBQJAssignmentsExchangeMailboxes* m_configured = nullptr;
  CZPQJAssignmentsProcessorMailboxRealTime* m_processor = nullptr;
};

// The processor stops while a new message is being handled on its
// notification, at a different moment in each round: every thread ends and
// goes before the processor ends, and no message is lost; the sanitizers
// see every block still alive when the threads use it.
TEST_F(RealTimeMailTest, StoppingWhileANotificationsMessageIsProcessedEndsEveryThreadFirst) {
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    Start();
    ASSERT_TRUE(WaitFor([&] {
      CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = ThreadOf(m_accounts[0]);
      return thread != nullptr && thread->GetPassesRun() > 0;
    })) << round
        << Progress(m_processor);
    const std::string name = "1736160000.M" + std::to_string(round) + "P1.stop";
    DeliverToNew(m_accounts[0], name,
                 MailMessage("Stop " + std::to_string(round), kDate, "stop.bin", BinaryBytes(90 * 1024, round)));
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
    Stop();
    ASSERT_FALSE(HasFailure()) << round;
  }
  // What arrived is there, changed or still to be handled.
  for (int round = 0; round < kRounds; ++round) {
    EXPECT_TRUE(InboxHolds(m_accounts[0], "Stop " + std::to_string(round))) << round;
  }
}

// An assignment that starts while a thread walks its inboxes: the
// processor pauses the thread in the middle of its pass to give every
// mailbox a copy; the paused thread gives its work lock up, so the change
// is made and the pass goes on.
TEST_F(RealTimeMailTest, APauseInTheMiddleOfAPassLetsTheProcessorChangeTheMailboxes) {
  for (const std::u16string& account : m_accounts) {
    for (int i = 0; i < 3; ++i) {
      DeliverTo(account, MailMessage("Walked " + std::to_string(i), kDate, "walked.bin", BinaryBytes(90 * 1024, i)));
    }
  }
  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (thread = ThreadOf(m_accounts[0])) != nullptr; })) << Progress(m_processor);
  // The first walk of the mailboxes is under way once one message moved.
  ASSERT_TRUE(WaitFor([&] {
    for (const std::u16string& account : m_accounts) {
      if (InboxHolds(account, "walked.bin was moved to")) return true;
    }
    return false;
  }));
  const ULONG before = thread->GetPassesRun();
  // The test's own pause and work lock, as the processor takes them.
  thread->RequestPause(FALSE);
  ASSERT_TRUE(WaitFor([&] { return !thread->IsRunning(); }));
  const ULONG passes = thread->GetPassesRun();
  EXPECT_EQ(passes, before) << "the pause came between two walks";
  ASSERT_TRUE(thread->GetWorkLock().TryLockFor(1000)) << "the paused thread keeps its work lock";
  thread->GetWorkLock().unlock();
  thread->ClearPauseRequest();
  // A second real-time assignment: the processor adds its copies while
  // the thread walks. It is written through a collection of its own: the
  // processor reads the configured one.
  CZIBQJAssignmentsExchangeMailboxes writer;
  writer.SetParentLink(m_configured->GetParent());
  StoreAssignment(writer, -1, CZCVOKSchedule::kRealTime, kAssignmentId + 1);
  writer.SetParentLink(nullptr);
  // Read under the thread's work lock, which the processor holds while it
  // changes a mailbox's copies, and then the list's lock (in that order).
  ASSERT_TRUE(WaitFor([&] {
    if (!thread->GetWorkLock().TryLockFor(10)) return false;
    bool all = true;
    {
      std::lock_guard list(thread->GetMailboxLock());
      for (INT m = 0; all && thread->GetMailboxes().GetMailboxAt(m) != nullptr; ++m) {
        all = thread->GetMailboxes().GetMailboxAt(m)->FindCopy(kAssignmentId + 1) != nullptr;
      }
      all = all && thread->GetMailboxes().GetSubBlockCountDirect() > 0;
    }
    thread->GetWorkLock().unlock();
    return all;
  })) << Progress(m_processor);
  ASSERT_TRUE(WaitFor([&] { return thread->GetPassesRun() > passes; })) << Progress(m_processor);
  Stop();
}

// A message handled on its notification is not handled again by the walks
// that follow, and a message a walk handled is not handled again by the
// next walk: the rule of the mailbox's copy examines each message of the
// inbox once, however many walks pass over it.
TEST_F(RealTimeMailTest, AMessageIsHandledOnceWhetherItsNotificationOrAWalkCameFirst) {
  const std::string early =
      DeliverTo(m_accounts[0], MailMessage("Early", kDate, "early.bin", BinaryBytes(90 * 1024, 5)));
  Start();
  ASSERT_TRUE(WaitFor([&] { return Count(m_accounts[0], early, "early.bin was moved to") == 1; }));
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = ThreadOf(m_accounts[0]);
  ASSERT_NE(thread, nullptr);
  DeliverToNew(m_accounts[0], "1736160000.M1P1.late",
               MailMessage("Late", kDate, "late.bin", BinaryBytes(90 * 1024, 6)));
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "late.bin was moved to"); }));
  // Two more walks of every inbox.
  const ULONG passes = thread->GetPassesRun();
  ASSERT_TRUE(WaitFor([&] { return thread->GetPassesRun() >= passes + 2; })) << Progress(m_processor);

  const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", m_accounts[0]);
  DWORD messages = 0;
  for (const char* sub : {"/cur", "/new"}) {
    for (const auto& entry : fs::directory_iterator(maildir + sub)) messages += entry.is_regular_file() ? 1 : 0;
  }
  const DWORD examined = Examined(thread, m_accounts[0]);
  EXPECT_EQ(examined, messages) << "each message of the inbox once";
  EXPECT_EQ(Count(m_accounts[0], early, "early.bin was moved to"), 1u);
  Stop();
}

// The store layer's one watcher thread serves every store of the service:
// while the thread of one mailbox store is held busy (a policy whose
// single-share request waits for a service that does not answer holds it
// so for minutes), new mail of a mailbox on another store is processed at
// once, and the busy store's message waits for its own thread, nothing
// else.
TEST_F(RealTimeMailTest, NewMailOfOneStoreIsProcessedWhileAnotherStoresThreadIsHeldBusy) {
  // The last mailbox lies on the server's second mailbox store.
  const size_t other = m_accounts.size() - 1;
  const std::shared_ptr<void> back = MoveToSecondStore(m_accounts[other]);
  ASSERT_NE(back, nullptr);
  Start();
  const std::vector<CZPQJAssignmentsProcessorThreadMailboxRealTime*> threads = WalkedThreads();
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(threads[other], threads[0]) << "one thread per mailbox store";
  {
    const std::shared_ptr<void> busy = HoldBusy(threads[0]);
    ASSERT_NE(busy, nullptr);
    DeliverToNew(m_accounts[0], "1736160000.M1P1.held",
                 MailMessage("Held", kDate, "held.bin", BinaryBytes(90 * 1024, 1)));
    DeliverToNew(m_accounts[other], "1736160000.M2P1.free",
                 MailMessage("Free", kDate, "free.bin", BinaryBytes(90 * 1024, 2)));
    ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[other], "free.bin was moved to"); }))
        << Progress(m_processor);
    EXPECT_FALSE(InboxHolds(m_accounts[0], "held.bin was moved to")) << "its thread is held";
  }
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "held.bin was moved to"); })) << Progress(m_processor);
  EXPECT_EQ(ReadFile(SavedFolder() + "/held.bin"), BinaryBytes(90 * 1024, 1));
  Stop();
}

// The running real-time service of a test: its block is the real-time
// service of the Exchange server, as the service program's is.
class CRealTimeServiceHost : public CVOKService {
 public:
  CRealTimeServiceHost() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox));
    SetGlobalService(this);
  }
  ~CRealTimeServiceHost() override { SetGlobalService(nullptr); }
};

// Real time that goes on from where the installed clock stood: the waits of
// the code under test last what they say, however many threads sleep.
class CContinuedRealClock final : public platform::Clock {
 public:
  CContinuedRealClock()
      : m_previous(&platform::CurrentClock()),
        m_monotonic(m_previous->MonotonicMs()),
        m_utc(m_previous->UtcFileTime()),
        m_start(std::chrono::steady_clock::now()) {
    platform::InstallClock(this);
  }
  ~CContinuedRealClock() override { platform::InstallClock(m_previous); }
  ULONGLONG MonotonicMs() override { return m_monotonic + Elapsed(); }
  ULONGLONG UtcFileTime() override { return m_utc + Elapsed() * 10000; }
  void SleepMs(DWORD ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms == INFINITE ? 1000 : ms));
  }

 private:
  ULONGLONG Elapsed() const {
    return static_cast<ULONGLONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count());
  }
  platform::Clock* m_previous;
  ULONGLONG m_monotonic;
  ULONGLONG m_utc;
  std::chrono::steady_clock::time_point m_start;
};

// The policy's rule moves large attachments into the single share of this
// machine, as the demonstration's does. Its mailboxes begin with the
// single-share service answering; then the service takes the next request
// and never answers it: the message of the first store waits for it (two
// minutes at most), and new mail of a mailbox on the server's second store
// is processed meanwhile.
TEST_F(RealTimeMailTest, ARequestTheSingleShareNeverAnswersHoldsUpNoOtherStoresMail) {
  const size_t other = m_accounts.size() - 1;
  const std::shared_ptr<void> back = MoveToSecondStore(m_accounts[other]);
  ASSERT_NE(back, nullptr);

  // The single share, configured below the routing group the directory
  // gives the server.
  CZIBQJExchangeServer* exchange = m_exchange->block.get();
  single_share_fixture::SingleShareSite site;
  std::shared_ptr<void> siteDown(nullptr, [&](void*) { site.TearDown(); });
  site.SetUpForServer(m_app, m_root.Path(), *exchange);
  if (HasFatalFailure() || IsSkipped()) return;
  CRealTimeServiceHost host;
  // The policy saved again with the single share as the move's location.
  {
    CZPQJPolicyExchangeMailbox policy;
    policy.SetParentLink(FindOf<CZPQJPoliciesMailbox>(exchange->GetMailboxes()));
    policy.SetConfigID(kPolicyId);
    ASSERT_TRUE(VOKConfigReadIfNeeded(policy, CString(), FALSE)) << Codes(policy);
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, policy.GetRules().GetSubBlockAt(0));
    ASSERT_NE(rule, nullptr);
    auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
    ASSERT_NE(attachments, nullptr);
    auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
    ASSERT_NE(move, nullptr);
    CZIBVOKFileOptionsLocation& location = move->GetOptionsLocation();
    location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kSingleShareServer);
    const CString computer = CString::FromUtf8(single_share_fixture::ComputerName());
    location.GetSingleShareAssociated().m_key = CVOKString(computer);
    location.GetSingleShareAssociated().m_displayName = CVOKString(computer);
    ASSERT_TRUE(policy.SaveConfig(FALSE)) << Codes(policy);
  }
  // The service obeys the real-time service of this server: the sender its
  // requests name.
  {
    auto* service = FindOf<CZIBQJServiceRealTimeMailbox>(exchange->GetMailboxes());
    ASSERT_NE(service, nullptr);
    CZAQJMapiAttachmentMove mover;
    mover.SetParentLink(service);
    CZIBQJSingleShareThreadInfo probe;
    probe.SetParentLink(&mover);
    const BOOL prepared = PrepareRequestRecord(&probe, &mover);
    probe.SetParentLink(nullptr);
    mover.SetParentLink(nullptr);
    ASSERT_TRUE(prepared) << Codes(mover);
    const GUID storeGuid = {0x5678abcd, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};
    site.StartService(site.installed, probe.GetInSenderUniqueKey().GetCString(),
                      CString::FromUtf8(s_directory->Expect("STORE1_DN")), storeGuid);
    ASSERT_FALSE(HasFatalFailure());
  }
  Start();
  const std::vector<CZPQJAssignmentsProcessorThreadMailboxRealTime*> threads = WalkedThreads();
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(threads[other], threads[0]) << "the two stores' mailboxes lie in threads of their own";
  const DWORD examinedBefore = Examined(threads[other], m_accounts[other]);

  // From here the requests' waits last what they say in real time; the
  // processor's threads, which sleep on that clock, end before it goes.
  CContinuedRealClock realTime;
  std::shared_ptr<void> stopped(nullptr, [&](void*) {
    m_processor->SetStopRequest();
    EXPECT_TRUE(WaitFor([&] { return m_processor->IsDone() && !m_processor->HasThreadsLeftRunning(); }));
  });
  site.StopService();
  // Takes every request that comes and answers none.
  const std::string folder = m_root.Path() + "/drive_c/ss01/Single Share";
  std::atomic<bool> done{false};
  std::atomic<int> taken{0};
  std::thread taker([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    std::set<std::string> seen;
    while (!done && std::chrono::steady_clock::now() < until) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(folder + "/In", error)) {
        if (entry.path().extension() != ".dat" || !seen.insert(entry.path().stem().string()).second) continue;
        std::ofstream(folder + "/Out/" + entry.path().stem().string() + ".prc") << "taken";
        ++taken;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::shared_ptr<void> takerDone(nullptr, [&](void*) {
    done = true;
    taker.join();
  });

  DeliverToNew(m_accounts[0], "1736160000.M1P1.held",
               MailMessage("Held", kDate, "held.bin", BinaryBytes(90 * 1024, 1)));
  ASSERT_TRUE(WaitFor([&] { return taken.load() >= 1; }))
      << "the first store's request was sent" << Progress(m_processor);
  // A message whose attachment stays: the rule needs no service for it.
  DeliverToNew(m_accounts[other], "1736160000.M2P1.free",
               MailMessage("Free", kDate, "free.txt", BinaryBytes(2 * 1024, 2)));
  // Within the two minutes the first store's request is waited for.
  ASSERT_TRUE(platform_test::WaitFor([&] { return Examined(threads[other], m_accounts[other]) > examinedBefore; },
                                     std::chrono::seconds(90)))
      << Progress(m_processor);
  // The first store's message still waits for its answer.
  EXPECT_EQ(taken.load(), 1);
  EXPECT_FALSE(InboxHolds(m_accounts[0], "held.bin was moved to"));
  size_t requests = 0;
  for (const auto& entry : fs::directory_iterator(folder + "/In")) requests += entry.path().extension() == ".dat";
  EXPECT_EQ(requests, 1u) << "the request is still waited for";
  // The stop ends the wait; the message stays as it came.
  Stop();
  EXPECT_TRUE(InboxHolds(m_accounts[0], "Subject: Held"));
  EXPECT_TRUE(InboxHolds(m_accounts[other], "Subject: Free"));
}

// A thread that does not end within the processor's wait at a stop is
// left running: nothing it may reach in the processor's tree goes while it
// runs (the other threads' blocks, their mailboxes and copies, the running
// assignments). The next run starts no thread beside it, drops the blocks
// once it has ended, and processes new mail with fresh threads.
TEST_F(RealTimeMailTest, AThreadLeftRunningAtAStopKeepsTheProcessorsBlocksUntilItEnds) {
  Start();
  const std::vector<CZPQJAssignmentsProcessorThreadMailboxRealTime*> threads = WalkedThreads();
  ASSERT_FALSE(HasFailure());
  CZPQJAssignmentsProcessorThreadMailboxRealTime* held = threads[0];
  const INT count = m_processor->CountThreads();
  ASSERT_GT(count, 1);
  {
    // Held busy, the thread cannot take its last steps.
    const std::shared_ptr<void> busy = HoldBusy(held);
    ASSERT_NE(busy, nullptr);
    m_processor->SetStopRequest();
    ASSERT_TRUE(WaitFor([&] { return m_processor->IsDone(); })) << Progress(m_processor);
    EXPECT_TRUE(held->IsLeftRunning());
    EXPECT_TRUE(m_processor->HasThreadsLeftRunning());
    EXPECT_EQ(m_processor->CountThreads(), count) << "every thread's block stays while one runs";
    INT mailboxes = 0;
    INT copies = 0;
    ForEachRealTimeThread(m_processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
      if (thread == held) return;
      // Ended, or left running too when the stop's one bound for all ran
      // out before it ended (a loaded machine): kept either way.
      EXPECT_TRUE(thread->IsDone() || thread->IsLeftRunning()) << thread->GetConfigID();
      EXPECT_TRUE(thread->IsKeptAtStop()) << thread->GetConfigID();
      CVOKLockGuard list(thread->GetMailboxLock());
      for (INT m = 0; thread->GetMailboxes().GetMailboxAt(m) != nullptr; ++m) {
        ++mailboxes;
        copies += thread->GetMailboxes().GetMailboxAt(m)->FindCopy(kAssignmentId) != nullptr ? 1 : 0;
      }
    });
    EXPECT_GT(mailboxes, 0);
    EXPECT_EQ(copies, mailboxes) << "every other mailbox keeps its copy";
  }
  ASSERT_TRUE(WaitFor([&] { return !m_processor->HasThreadsLeftRunning(); })) << Progress(m_processor);

  const std::string name = "1736160000.M1P1.after";
  DeliverToNew(m_accounts[0], name, MailMessage("After", kDate, "after.bin", BinaryBytes(90 * 1024, 3)));
  Start();
  ASSERT_TRUE(WaitFor([&] { return Count(m_accounts[0], name, "after.bin was moved to") == 1; }))
      << Progress(m_processor);
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = WalkedThreads()[0];
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(thread->IsKeptAtStop());
  ForEachRealTimeThread(m_processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* running) {
    EXPECT_FALSE(running->IsKeptAtStop()) << "the last run's threads are gone";
  });
  WalkOnceMore(thread);
  EXPECT_EQ(Examined(thread, m_accounts[0]), InboxCount(m_accounts[0])) << "each message of the inbox once";
  Stop();
}

// New mail arriving while walks run over the same inbox again and again:
// the walks and the messages' notifications meet on the mailbox's thread,
// and the mailbox's rule examines each message of the inbox once.
TEST_F(RealTimeMailTest, NewMailMeetingWalksOfItsInboxIsEachProcessedOnce) {
  constexpr int kMessages = 12;
  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = WalkedThreads()[0];
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> names;
  for (int i = 0; i < kMessages; ++i) {
    names.push_back("1736160000.M" + std::to_string(i) + "P1.met");
    DeliverToNew(m_accounts[0], names.back(),
                 MailMessage("Met " + std::to_string(i), kDate, "met.bin", BinaryBytes(90 * 1024, i)));
    // A walk asked for after every other message.
    if (i % 2 == 0) thread->RequestWake();
  }
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], names, "met.bin was moved to"); }))
      << Progress(m_processor);
  WalkOnceMore(thread);
  EXPECT_EQ(Examined(thread, m_accounts[0]), InboxCount(m_accounts[0])) << "each message of the inbox once";
  Stop();
}

// The directory stops while new mail arrives, and with it the share the
// attachments move to: the messages delivered in the outage cannot be
// processed, and the log says that they wait and why, while the mailbox's
// walks go on past their times. Once both are back each of them is
// processed, once, without a restart and before the next walk is due.
TEST_F(RealTimeMailTest, MailDeliveredWhileTheDirectoryIsDownIsProcessedOnceItIsBack) {
  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = WalkedThreads()[0];
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> before{"1736160000.M1P1.before"};
  DeliverToNew(m_accounts[0], before[0], MailMessage("Before", kDate, "before.bin", BinaryBytes(90 * 1024, 1)));
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], before, "before.bin was moved to"); }))
      << Progress(m_processor);
  ASSERT_TRUE(s_directory->Halt());
  bool resumed = false;
  // The suite's directory answers again whatever the test comes to.
  const std::shared_ptr<void> resume(nullptr, [&resumed](void*) {
    if (!resumed) s_directory->Resume();
  });
  // The share's folder is gone: a file stands in its place.
  const std::string saved = SavedFolder();
  fs::rename(saved, saved + ".away");
  std::ofstream(saved) << "not a folder";
  std::vector<std::string> during;
  for (int i = 0; i < 3; ++i) {
    during.push_back("1736160001.M" + std::to_string(i) + "P1.during");
    DeliverToNew(m_accounts[0], during.back(),
                 MailMessage("During " + std::to_string(i), kDate, "during.bin", BinaryBytes(90 * 1024, 10 + i)));
  }
  ASSERT_TRUE(WaitFor([&] { return Logged("waits for its processing ("); })) << Progress(m_processor);
  // Later mail and a walk move the mailbox's points past the outage's mail.
  const std::vector<std::string> later{"1736160002.M1P1.later"};
  DeliverToNew(m_accounts[0], later[0], MailMessage("Later", kDate, "later.txt", BinaryBytes(2 * 1024, 3)));
  WalkOnceMore(thread);
  WalkOnceMore(thread);
  for (const std::string& name : during) {
    EXPECT_EQ(StoredIn(m_accounts[0], name).find("during.bin was moved to"), std::string::npos)
        << name << " processed while the share was gone";
  }
  fs::remove(saved);
  fs::rename(saved + ".away", saved);
  ASSERT_TRUE(s_directory->Resume());
  resumed = true;
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], during, "during.bin was moved to"); }))
      << Progress(m_processor);
  EXPECT_TRUE(Logged("that waited is processed now"));
  const std::vector<std::string> after{"1736160003.M1P1.after"};
  DeliverToNew(m_accounts[0], after[0], MailMessage("After", kDate, "after.bin", BinaryBytes(90 * 1024, 20)));
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], after, "after.bin was moved to"); }))
      << Progress(m_processor);
  WalkOnceMore(thread);
  for (const std::string& name : during) EXPECT_EQ(Count(m_accounts[0], name, "was moved to"), 1u) << name;
  Stop();
}

// The mail store refuses to save a processed message once: the message
// waits, and the log line that says so names the mail system's reason, not
// only that the operation failed. The next try processes it.
TEST_F(RealTimeMailTest, AMessageTheMailStoreRefusesWaitsWithTheStoresReason) {
  // The error texts the service's log lines are made of, as shipped.
  std::istringstream texts(shipped_texts::ReadWhole(shipped_texts::LanguageFolder() + "/Error Texts.txt"));
  size_t loaded = 0;
  for (std::string line; std::getline(texts, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t separator = line.find(";;;");
    if (separator == std::string::npos || separator == 0) continue;
    m_app.SetText(static_cast<DWORD>(std::stoul(line.substr(0, separator))),
                  CString::FromUtf8(line.substr(separator + 3)));
    ++loaded;
  }
  ASSERT_GT(loaded, 100u);
  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = WalkedThreads()[0];
  ASSERT_FALSE(HasFailure());
  platform::SetMapiFault("IMessage::SaveChanges", 1, MAPI_E_NO_ACCESS);
  const std::vector<std::string> refused{"1736160200.M1P1.refused"};
  DeliverToNew(m_accounts[0], refused[0], MailMessage("Refused", kDate, "refused.bin", BinaryBytes(90 * 1024, 4)));
  ASSERT_TRUE(WaitFor([&] { return Logged("waits for its processing ("); })) << Progress(m_processor);
  std::string line;
  for (const CString& logged : m_app.LogLines()) {
    if (logged.ToUtf8().find("waits for its processing (") != std::string::npos) line = logged.ToUtf8();
  }
  // The mail library's own words for it, and the system's.
  EXPECT_NE(line.find("The mail system reported an error: Access is denied. (Mail library)"), std::string::npos)
      << line;
  EXPECT_NE(line.find("The mail system refused access."), std::string::npos) << line;
  platform::ClearMapiFaults();
  WalkOnceMore(thread);
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], refused, "refused.bin was moved to"); }))
      << Progress(m_processor);
  EXPECT_EQ(Count(m_accounts[0], refused[0], "was moved to"), 1u);
  Stop();
}

// Mail is not delivered in the order of its times: a message whose time
// lies before that of mail a walk has already seen still arrives. Its
// notification processes it, and so would the next walk.
TEST_F(RealTimeMailTest, AMessageDeliveredAfterAWalkPassedItsTimeIsStillProcessed) {
  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = WalkedThreads()[0];
  ASSERT_FALSE(HasFailure());
  const std::vector<std::string> newer{"1736160100.M1P1.newer"};
  DeliverToNew(m_accounts[0], newer[0], MailMessage("Newer", kDate, "newer.bin", BinaryBytes(90 * 1024, 1)));
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], newer, "newer.bin was moved to"); }))
      << Progress(m_processor);
  WalkOnceMore(thread);
  WalkOnceMore(thread);
  // Named, as a mail server names it, after a time before the other's.
  const std::vector<std::string> older{"1736160050.M2P1.older"};
  DeliverToNew(m_accounts[0], older[0], MailMessage("Older", kDate, "older.bin", BinaryBytes(90 * 1024, 2)));
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], older, "older.bin was moved to"); }))
      << Progress(m_processor);
  WalkOnceMore(thread);
  EXPECT_EQ(Examined(thread, m_accounts[0]), InboxCount(m_accounts[0])) << "each message of the inbox once";
  Stop();
}

// A delivery campaign into every mailbox while the threads run, walks
// asked for again and again, the messages' times not in the order of their
// delivery: every message is processed exactly once (its attachment moved,
// its notice written once) and none is left. A try that failed under the
// load is logged and tried again; the rule then examines the message once
// more.
TEST_F(RealTimeMailTest, ACampaignIntoEveryMailboxProcessesEachMessageExactlyOnce) {
  constexpr int kPerMailbox = 15;
  Start();
  const std::vector<CZPQJAssignmentsProcessorThreadMailboxRealTime*> threads = WalkedThreads();
  ASSERT_FALSE(HasFailure());
  const std::set<CZPQJAssignmentsProcessorThreadMailboxRealTime*> lanes(threads.begin(), threads.end());
  std::atomic<bool> delivering{true};
  std::thread walks([&] {
    while (delivering.load()) {
      for (auto* thread : lanes) thread->RequestWake();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  });
  std::vector<std::vector<std::string>> names(m_accounts.size());
  const std::string bytes = BinaryBytes(60 * 1024, 9);
  for (int i = 0; i < kPerMailbox * static_cast<int>(m_accounts.size()); ++i) {
    const size_t mailbox = static_cast<size_t>(i) % m_accounts.size();
    // The seconds of the names go forward with the deliveries, every third
    // one back by a few.
    const int seconds = 1736170000 + i / 4 - (i % 3 == 0 ? 3 : 0);
    names[mailbox].push_back(std::to_string(seconds) + ".M" + std::to_string(i) + "P1.campaign");
    DeliverToNew(m_accounts[mailbox], names[mailbox].back(),
                 MailMessage("Campaign " + std::to_string(i), kDate, "campaign.bin", bytes));
  }
  delivering.store(false);
  walks.join();
  for (size_t m = 0; m < m_accounts.size(); ++m) {
    SCOPED_TRACE(CString(m_accounts[m]).ToUtf8());
    EXPECT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[m], names[m], "was moved to"); }))
        << Progress(m_processor);
  }
  for (auto* thread : lanes) WalkOnceMore(thread);
  for (size_t m = 0; m < m_accounts.size(); ++m) {
    SCOPED_TRACE(CString(m_accounts[m]).ToUtf8());
    for (const std::string& name : names[m]) EXPECT_EQ(Count(m_accounts[m], name, "was moved to"), 1u) << name;
    EXPECT_GE(Examined(threads[m], m_accounts[m]), InboxCount(m_accounts[m])) << "each message of the inbox";
  }
  size_t waited = 0;
  for (const CString& line : m_app.LogLines())
    waited += line.ToUtf8().find("waits for its processing") != std::string::npos;
  std::cout << waited << " of " << kPerMailbox * m_accounts.size() << " messages waited for a second try\n";
  Stop();
}

// The thread is stopped while new messages wait in its queue: none of them
// is lost or marked processed, and the walk of the thread's next start
// processes each of them once.
TEST_F(RealTimeMailTest, AStopWithNewMailStillQueuedLeavesItToTheWalkOfTheNextStart) {
  constexpr size_t kMessages = 6;
  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = WalkedThreads()[0];
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> names;
  {
    const std::shared_ptr<void> busy = HoldBusy(thread);
    ASSERT_NE(busy, nullptr);
    for (size_t i = 0; i < kMessages; ++i) {
      names.push_back("1736160000.M" + std::to_string(i) + "P1.queued");
      DeliverToNew(m_accounts[0], names.back(),
                   MailMessage("Queued " + std::to_string(i), kDate, "queued.bin", BinaryBytes(90 * 1024, 40 + i)));
    }
    // The thread may have taken the first and waits for its work lock.
    ASSERT_TRUE(WaitFor([&] { return thread->GetHandOversWaiting() + 1 >= kMessages; })) << Progress(m_processor);
    thread->SetStopRequest();
  }
  ASSERT_TRUE(WaitFor([&] { return thread->IsDone() || Logged("it is started again"); }));
  for (const std::string& name : names) {
    EXPECT_EQ(StoredIn(m_accounts[0], name).find("queued.bin was moved to"), std::string::npos)
        << name << " processed by a thread asked to stop";
  }
  ASSERT_TRUE(WaitFor([&] { return Logged("it is started again (1 of 5)"); })) << Progress(m_processor);
  ASSERT_TRUE(WaitFor([&] { return AllStoredWith(m_accounts[0], names, "queued.bin was moved to"); }))
      << Progress(m_processor);
  WalkOnceMore(thread);
  EXPECT_EQ(Examined(thread, m_accounts[0]), kMessages) << "each queued message once, after the restart";
  Stop();
}

// Where the walks stand survives a restart of the processing: the threads
// keep it in a file beside the interval logs, below the service's program
// folder on the server's share, and after the restart the walk passes over
// what was handled before and handles only what arrived meanwhile.
TEST_F(RealTimeMailTest, AfterARestartTheWalkGoesOnFromWhereItStood) {
  // This machine is MAIL01, sharing C:\Steward as "Steward", and the service
  // runs from its folder there.
  ASSERT_TRUE(platform::SetLocalComputerName(u"MAIL01"));
  fs::create_directories(m_root.Path() + "/drive_c/Steward/Services/QKRealTimeMailbox");
  ASSERT_EQ(platform_test::AddShare(nullptr, u"Steward", u"C:\\Steward"), NERR_Success);
  auto* service = FindOf<CZIBQJServiceRealTimeMailbox>(m_exchange->block->GetMailboxes());
  ASSERT_NE(service, nullptr);
  ASSERT_NE(service->GetShareService(), nullptr);
  service->GetShareService()->GetShareName() = CString(u"Steward");
  service->SetServiceFileFolder(CString(u"QKRealTimeMailbox"));
  // The name of the services' folder on the share.
  CVOKArrayString texts;
  texts.Add(CString(u"15000664;;;Services"));
  m_application.GetResources().SetResourceLines(texts);
  CVOKString folder;
  ASSERT_TRUE(service->ReadNamedValue(u"ExecutableFolder", &folder)) << Codes(*service);

  DeliverTo(m_accounts[0], MailMessage("Early", kDate, "early.bin", BinaryBytes(90 * 1024, 5)));
  Start();
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "early.bin was moved to"); }));
  Stop();
  EXPECT_TRUE(fs::exists(m_root.Path() + "/drive_c/Steward/Services/QKRealTimeMailbox/Processing/Assignments"));
  const std::string meanwhile =
      DeliverTo(m_accounts[0], MailMessage("Meanwhile", kDate, "meanwhile.bin", BinaryBytes(90 * 1024, 8)));

  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    thread = ThreadOf(m_accounts[0]);
    return thread != nullptr &&
           StoredIn(m_accounts[0], meanwhile).find("meanwhile.bin was moved to") != std::string::npos;
  })) << Progress(m_processor);
  const ULONG passes = thread->GetPassesRun();
  ASSERT_TRUE(WaitFor([&] { return thread->GetPassesRun() > passes; })) << Progress(m_processor);
  EXPECT_EQ(Examined(thread, m_accounts[0]), 1u) << "only the message that arrived while the processing stood";
  Stop();
}

// A policy file cut while the real-time processing runs: each mailbox's
// copy keeps the policy it read whole, and new mail is handled by it;
// nothing of the cut file is read (nor refused: the file is not read again
// while the processing runs). A service started on the cut file refuses it
// (the demonstration's tests).
TEST_F(RealTimeMailTest, APolicyCutWhileRunningLeavesTheWholeOneItReadAtWork) {
  DeliverTo(m_accounts[0], MailMessage("Early", kDate, "early.bin", BinaryBytes(90 * 1024, 5)));
  Start();
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "early.bin was moved to"); })) << Progress(m_processor);
  const auto [windowsPath, policyPath] = PolicyFile();
  ASSERT_FALSE(policyPath.empty());
  const std::string named = "\"" + windowsPath + "\"";
  const std::string cut = ReadFile(policyPath).substr(0, ReadFile(policyPath).size() / 2);
  std::ofstream(policyPath, std::ios::binary | std::ios::trunc) << cut;
  DeliverToNew(m_accounts[0], "1736160000.M1P1.late",
               MailMessage("Late", kDate, "late.bin", BinaryBytes(90 * 1024, 6)));
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "late.bin was moved to"); })) << Progress(m_processor);
  EXPECT_EQ(ReadFile(SavedFolder() + "/late.bin"), BinaryBytes(90 * 1024, 6));
  EXPECT_FALSE(Logged(named));
  EXPECT_EQ(ReadFile(policyPath), cut);
  Stop();
}

// A policy saved again while the real-time processing runs (as the console
// saves an edited rule) applies from the next new message on: an attachment
// under the old limit and over the new one moves.
TEST_F(RealTimeMailTest, APolicySavedWhileRunningAppliesToTheNextMessage) {
  DeliverTo(m_accounts[0], MailMessage("Early", kDate, "early.bin", BinaryBytes(90 * 1024, 5)));
  Start();
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "early.bin was moved to"); })) << Progress(m_processor);
  const std::string policyPath = PolicyFile().second;
  ASSERT_FALSE(policyPath.empty());
  std::string text = ReadFile(policyPath);
  const size_t limit = text.find("<MoreThan>50</MoreThan>");
  ASSERT_NE(limit, std::string::npos) << text;
  text.replace(limit, 23, "<MoreThan>10</MoreThan>");
  // Written whole beside it and renamed over it, as a save replaces a file.
  std::ofstream(policyPath + ".new", std::ios::binary | std::ios::trunc) << text;
  std::filesystem::rename(policyPath + ".new", policyPath);
  DeliverToNew(m_accounts[0], "1736160000.M2P2.between",
               MailMessage("Between", kDate, "between.bin", BinaryBytes(30 * 1024, 7)));
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "between.bin was moved to"); })) << Progress(m_processor);
  EXPECT_EQ(ReadFile(SavedFolder() + "/between.bin"), BinaryBytes(30 * 1024, 7));
  Stop();
}

// A thread that ended by itself while its store is still on the server is
// started again by the processor's next cycle, and the restart is logged.
TEST_F(RealTimeMailTest, AThreadThatEndedIsStartedAgainByTheNextCycle) {
  Start();
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (thread = ThreadOf(m_accounts[0])) != nullptr && thread->GetPassesRun() > 0; }))
      << Progress(m_processor);
  thread->SetStopRequest();
  ASSERT_TRUE(WaitFor([&] { return thread->IsDone() || Logged("it is started again"); }));
  ASSERT_TRUE(WaitFor([&] { return Logged("it is started again (1 of 5)"); })) << Progress(m_processor);
  ASSERT_TRUE(WaitFor([&] { return thread->IsRunning() && thread->GetPassesRun() > 0; })) << Progress(m_processor);
  // The restarted thread still handles new mail.
  DeliverToNew(m_accounts[0], "1736160000.M2P1.again",
               MailMessage("Again", kDate, "again.bin", BinaryBytes(90 * 1024, 7)));
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(m_accounts[0], "again.bin was moved to"); }));
  Stop();
}

}  // namespace assignments_processor_mail_tests
