// The mailbox scheduler's processor over real mail: a mailbox assignment
// saved with its schedule and read back from its configuration, one policy
// whose rule moves the large attachments into a folder and leaves
// hyperlinks, and the directory's mailboxes of one server as Maildirs. On
// the virtual clock the processor starts the assignment when it comes due,
// hands each mailbox to a worker thread that logs on to it and walks its
// folders, and closes the interval log, which says where each mailbox
// stood; a private Dovecot serves the changed messages.
#include "product/tests/assignments_processor_mail_fixture.h"

namespace assignments_processor_mail_tests {

TEST_F(AssignmentsProcessorMailTest, AScheduledMailboxAssignmentMovesTheLargeAttachmentsOfEveryMailbox) {
  const std::vector<std::u16string> accounts = Accounts();
  ASSERT_GE(accounts.size(), 2u);
  const std::string large = BinaryBytes(120 * 1024);
  std::vector<std::string> largeNames;
  std::vector<std::string> smallNames;
  std::vector<std::string> smallBefore;
  for (size_t i = 0; i < accounts.size(); ++i) {
    const std::string n = std::to_string(i);
    largeNames.push_back(DeliverTo(accounts[i], MailMessage("Quarterly " + n, kDate, "report" + n + ".xlsx", large)));
    smallNames.push_back(DeliverTo(accounts[i], MailMessage("Note " + n, kDate, "note.txt", BinaryBytes(2048, 7))));
    smallBefore.push_back(StoredIn(accounts[i], smallNames.back()));
  }
  StorePolicy();
  CZIBQJMailboxes* mailboxes = m_exchange->block->GetMailboxes();
  auto* configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
  ASSERT_NE(configured, nullptr);
  StoreAssignment(*configured, 2);
  ASSERT_EQ(configured->GetSubBlockCountDirect(), 0);

  CSteppingClock& clock = m_clock;
  // However the test ends, the processor is stopped before its blocks go.
  // Threads the processor's bounded stop left running still use the
  // fixture's session: they are waited for too.
  const auto running =
      RunProcessor<CZIBQJServiceSchedulerMailbox, CZPQJAssignmentsProcessorMailbox>(mailboxes, configured);
  ASSERT_NE(running, nullptr);
  CZPQJAssignmentsProcessorMailbox* processor = running.get();
  // Not due yet: nothing runs in the first minute.
  ASSERT_TRUE(WaitFor([&] { return clock.SleepCount() > 130; }));
  // The running list is the processor's own: it is read through the
  // statuses, which the processor offers to other threads.
  EXPECT_TRUE(Statuses(processor).empty());
  ASSERT_TRUE(WaitFor([&] { return !Statuses(processor).empty() || processor->IsDone(); }))
      << configured->GetSubBlockCountDirect() << " configured; " << Codes(*processor) << Codes(*configured);
  // The interval log says each mailbox was completed.
  ASSERT_TRUE(WaitFor([&] { return Statuses(processor) == std::vector<DWORD>(accounts.size(), A::kObjectCompleted); }))
      << Progress(processor);
  processor->SetStopRequest();
  ASSERT_TRUE(WaitFor([&] { return processor->IsDone(); }));

  for (size_t i = 0; i < accounts.size(); ++i) {
    SCOPED_TRACE(CString(accounts[i]).ToUtf8());
    EXPECT_EQ(ReadFile(SavedFolder() + "/report" + std::to_string(i) + ".xlsx"), large);
    const std::string stored = StoredIn(accounts[i], largeNames[i]);
    EXPECT_EQ(stored.find("filename=\"report"), std::string::npos) << stored.substr(0, 2000);
    EXPECT_NE(stored.find(".xlsx was moved to"), std::string::npos);
    EXPECT_EQ(StoredIn(accounts[i], smallNames[i]), smallBefore[i]);
  }

  // A real IMAP server serves the changed message.
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot-imapd is not installed";
  const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", accounts[0]);
  for (const std::string& folder : {m_root.Path(), m_root.Path() + "/mail", m_root.Path() + "/mail/MAIL01"}) {
    chmod(folder.c_str(), 0711);
  }
  private_dovecot::PrivateDovecot imap(m_root.Path() + "/dovecot", maildir);
  ASSERT_EQ(imap.Error(), "");
  std::string failure;
  ASSERT_EQ(failure, "");
  bool found = false;
  for (int index = 1; index <= 4 && !found; ++index) {
    const std::string fetched = imap.Imap("INBOX/;MAILINDEX=" + std::to_string(index), "", &failure);
    if (fetched.find("Subject: Quarterly 0") == std::string::npos) continue;
    found = true;
    EXPECT_EQ(fetched.find("filename=\"report0.xlsx\""), std::string::npos);
    EXPECT_NE(fetched.find("report0.xlsx was moved to"), std::string::npos) << fetched.substr(0, 3000);
  }
  EXPECT_TRUE(found) << "the server serves the processed message";
}

// A move that cannot write its file does not pass for a message processed:
// the log says the message failed, with the reason, the message keeps its
// attachment, and the other mailboxes' messages are still moved.
TEST_F(AssignmentsProcessorMailTest, AMoveThatFailsShowsAsAnErrorInTheLogAndLeavesTheAttachment) {
  const std::vector<std::u16string> accounts = Accounts();
  ASSERT_GE(accounts.size(), 2u);
  const std::string large = BinaryBytes(120 * 1024);
  std::vector<std::string> names;
  std::vector<std::string> before;
  for (size_t i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    names.push_back(DeliverTo(accounts[i], MailMessage("Quarterly " + n, kDate, "report" + n + ".xlsx", large)));
    before.push_back(StoredIn(accounts[i], names.back()));
  }
  // A folder where the first mailbox's file is to go: its copy fails.
  fs::create_directories(SavedFolder() + "/report0.xlsx");
  StorePolicy();
  CZIBQJMailboxes* mailboxes = m_exchange->block->GetMailboxes();
  auto* configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
  ASSERT_NE(configured, nullptr);
  StoreAssignment(*configured, 2);
  // Threads the processor's bounded stop left running still use the
  // fixture's session: they are waited for too.
  const auto running =
      RunProcessor<CZIBQJServiceSchedulerMailbox, CZPQJAssignmentsProcessorMailbox>(mailboxes, configured);
  ASSERT_NE(running, nullptr);
  CZPQJAssignmentsProcessorMailbox* processor = running.get();
  ASSERT_TRUE(WaitFor([&] { return Statuses(processor) == std::vector<DWORD>(accounts.size(), A::kObjectCompleted); }))
      << Progress(processor);
  processor->SetStopRequest();
  ASSERT_TRUE(WaitFor([&] { return processor->IsDone(); }));

  EXPECT_EQ(StoredIn(accounts[0], names[0]), before[0]) << "the attachment stays where its move failed";
  EXPECT_EQ(ReadFile(SavedFolder() + "/report1.xlsx"), large);
  EXPECT_NE(StoredIn(accounts[1], names[1]).find("report1.xlsx was moved to"), std::string::npos);
  std::string log;
  for (const CString& line : m_app.LogLines()) log += line.ToUtf8() + "\n";
  EXPECT_NE(log.find("Processing Message Error"), std::string::npos) << log;
}

// A mailbox whose Maildir cannot be opened fails alone: its record says so, and the
// run goes on to complete every other mailbox.
TEST_F(AssignmentsProcessorMailTest, AMailboxThatCannotBeOpenedIsRecordedFailedAndTheOthersAreCompleted) {
  const std::vector<std::u16string> accounts = Accounts();
  ASSERT_GE(accounts.size(), 3u);
  const std::string large = BinaryBytes(80 * 1024, 3);
  for (size_t i = 0; i < accounts.size(); ++i) {
    DeliverTo(accounts[i],
              MailMessage("Large " + std::to_string(i), kDate, "large" + std::to_string(i) + ".bin", large));
  }
  // The second mailbox's Maildir is a plain file: its store cannot open.
  const std::string broken = platform::MailboxStoreFolder(u"MAIL01", accounts[1]);
  fs::remove_all(broken);
  std::ofstream(broken) << "not a Maildir";
  StorePolicy();
  CZIBQJMailboxes* mailboxes = m_exchange->block->GetMailboxes();
  const std::shared_ptr<CZPQJAssignmentsProcessorMailbox> running = StartDueAssignment(mailboxes);
  ASSERT_NE(running, nullptr);
  CZPQJAssignmentsProcessorMailbox* processor = running.get();
  std::vector<DWORD> statuses;
  ASSERT_TRUE(WaitFor([&] {
    statuses = Statuses(processor);
    if (statuses.size() != accounts.size()) return false;
    return std::all_of(statuses.begin(), statuses.end(),
                       [](DWORD status) { return status == A::kObjectCompleted || status == A::kObjectFailed; });
  })) << Progress(processor);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), A::kObjectFailed), 1) << Progress(processor);
  EXPECT_EQ(static_cast<size_t>(std::count(statuses.begin(), statuses.end(), A::kObjectCompleted)),
            accounts.size() - 1);
  for (size_t i = 0; i < accounts.size(); ++i) {
    EXPECT_EQ(fs::exists(SavedFolder() + "/large" + std::to_string(i) + ".bin"), i != 1) << i;
  }
}

// A policy file cut short where a line ends (every tag whole, the closing
// tags missing) is refused: the scheduled run does not run on what was read
// of it, and the file stays as it was found. Put back whole, the file is
// read at the processor's next attempt to start the assignment, and the
// run moves the attachments.
TEST_F(AssignmentsProcessorMailTest, APolicyFileCutShortIsNotRunAndIsReadAgainOnceWhole) {
  const std::vector<std::u16string> accounts = Accounts();
  ASSERT_GE(accounts.size(), 2u);
  const std::string large = BinaryBytes(80 * 1024, 3);
  for (size_t i = 0; i < accounts.size(); ++i) {
    DeliverTo(accounts[i],
              MailMessage("Large " + std::to_string(i), kDate, "large" + std::to_string(i) + ".bin", large));
  }
  StorePolicy();
  CZIBQJMailboxes* mailboxes = m_exchange->block->GetMailboxes();
  CZPQJPolicyExchangeMailbox stored;
  stored.SetParentLink(FindOf<CZPQJPoliciesMailbox>(mailboxes));
  stored.SetConfigID(kPolicyId);
  const std::string policyPath = PolicyFile().second;
  ASSERT_FALSE(policyPath.empty());
  const std::string whole = ReadFile(policyPath);
  const size_t cut = whole.rfind("\r\n", whole.size() / 2);
  ASSERT_NE(cut, std::string::npos);
  const std::string cutShort = whole.substr(0, cut + 2);
  std::ofstream(policyPath, std::ios::binary | std::ios::trunc) << cutShort;
  // The policy reader refuses it and names the file.
  EXPECT_FALSE(VOKConfigReadIfNeeded(stored, CString(), FALSE));
  EXPECT_TRUE(stored.HasErrorCode(16000113)) << Codes(stored);

  const std::shared_ptr<CZPQJAssignmentsProcessorMailbox> running = StartDueAssignment(mailboxes);
  ASSERT_NE(running, nullptr);
  CZPQJAssignmentsProcessorMailbox* processor = running.get();
  // Long past the time a whole policy's run takes (the first test's run
  // is done within it).
  CSteppingClock& clock = m_clock;
  ASSERT_TRUE(WaitFor([&] { return clock.SleepCount() > 600; }));
  for (const DWORD status : Statuses(processor)) EXPECT_NE(status, A::kObjectCompleted) << Progress(processor);
  for (size_t i = 0; i < accounts.size(); ++i) {
    EXPECT_FALSE(fs::exists(SavedFolder() + "/large" + std::to_string(i) + ".bin")) << i;
  }
  EXPECT_EQ(ReadFile(policyPath), cutShort);

  // The whole file back: the next attempt, which the processor makes once
  // minutes have passed since the last, reads it and the run moves the
  // attachments (the first mailbox done is enough to show it).
  std::ofstream(policyPath, std::ios::binary | std::ios::trunc) << whole;
  clock.Advance(CZPVOKAssignmentsProcessor::kStartRetryMinutes * 60 * 1000);
  const auto saved = [&] {
    for (size_t i = 0; i < accounts.size(); ++i) {
      if (ReadFile(SavedFolder() + "/large" + std::to_string(i) + ".bin") == large) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<DWORD> statuses = Statuses(processor);
    return saved() && std::find(statuses.begin(), statuses.end(), A::kObjectCompleted) != statuses.end();
  })) << Progress(processor);
}

// A scheduler whose assignment comes due while the directory is down
// cannot start it: the start is logged as failed. Its next attempt, with
// the directory back, starts it as a fresh start would, and the run moves
// every mailbox's attachments: the directory root that the failed start
// found down asks the directory again instead of failing at once.
TEST_F(AssignmentsProcessorMailTest, AStartThatFailedWhileTheDirectoryWasDownSucceedsAtTheNextAttempt) {
  const std::vector<std::u16string> accounts = Accounts();
  ASSERT_GE(accounts.size(), 2u);
  const std::string large = BinaryBytes(80 * 1024, 4);
  for (size_t i = 0; i < accounts.size(); ++i) {
    DeliverTo(accounts[i], MailMessage("Down " + std::to_string(i), kDate, "down" + std::to_string(i) + ".bin", large));
  }
  StorePolicy();
  CZIBQJMailboxes* mailboxes = m_exchange->block->GetMailboxes();
  ASSERT_TRUE(s_directory->Halt());
  bool resumed = false;
  // The suite's directory answers again whatever the test comes to.
  const std::shared_ptr<void> resume(nullptr, [&resumed](void*) {
    if (!resumed) s_directory->Resume();
  });
  const std::shared_ptr<CZPQJAssignmentsProcessorMailbox> running = StartDueAssignment(mailboxes);
  ASSERT_NE(running, nullptr);
  CZPQJAssignmentsProcessorMailbox* processor = running.get();
  CSteppingClock& clock = m_clock;
  // Long past the time a whole run takes, the start has failed.
  ASSERT_TRUE(WaitFor([&] { return clock.SleepCount() > 600; })) << Progress(processor);
  EXPECT_TRUE(Statuses(processor).empty()) << Progress(processor);
  ASSERT_TRUE(s_directory->Resume());
  resumed = true;
  clock.Advance(CZPVOKAssignmentsProcessor::kStartRetryMinutes * 60 * 1000);
  ASSERT_TRUE(WaitFor([&] { return Statuses(processor) == std::vector<DWORD>(accounts.size(), A::kObjectCompleted); }))
      << Progress(processor);
  for (size_t i = 0; i < accounts.size(); ++i) {
    EXPECT_EQ(ReadFile(SavedFolder() + "/down" + std::to_string(i) + ".bin"), large) << i;
  }
}

// The real-time service started while the directory is down is stuck no
// more than the scheduler: its next attempt, with the directory back,
// starts the assignment, and the inbox's mail is processed.
TEST_F(AssignmentsProcessorMailTest, ARealTimeStartThatFailedWhileTheDirectoryWasDownSucceedsAtTheNextAttempt) {
  const std::vector<std::u16string> accounts = Accounts();
  ASSERT_GE(accounts.size(), 1u);
  LogOnAppSession(accounts[0]);
  const std::string early = DeliverTo(accounts[0], MailMessage("Early", kDate, "early.bin", BinaryBytes(90 * 1024, 8)));
  StorePolicy();
  CZIBQJMailboxes* mailboxes = m_exchange->block->GetMailboxes();
  auto* configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
  ASSERT_NE(configured, nullptr);
  StoreAssignment(*configured, -1, CZCVOKSchedule::kRealTime);
  ASSERT_TRUE(s_directory->Halt());
  bool resumed = false;
  // The suite's directory answers again whatever the test comes to.
  const std::shared_ptr<void> resume(nullptr, [&resumed](void*) {
    if (!resumed) s_directory->Resume();
  });
  const auto running =
      RunProcessor<CZIBQJServiceRealTimeMailbox, CZPQJAssignmentsProcessorMailboxRealTime>(mailboxes, configured);
  ASSERT_NE(running, nullptr);
  CZPQJAssignmentsProcessorMailboxRealTime* processor = running.get();
  CSteppingClock& clock = m_clock;
  ASSERT_TRUE(WaitFor([&] { return clock.SleepCount() > 600; })) << Progress(processor);
  EXPECT_FALSE(fs::exists(SavedFolder() + "/early.bin")) << Progress(processor);
  ASSERT_TRUE(s_directory->Resume());
  resumed = true;
  clock.Advance(CZPVOKAssignmentsProcessor::kStartRetryMinutes * 60 * 1000);
  ASSERT_TRUE(WaitFor([&] { return StoredIn(accounts[0], early).find("early.bin was moved to") != std::string::npos; }))
      << Progress(processor);
  EXPECT_EQ(ReadFile(SavedFolder() + "/early.bin"), BinaryBytes(90 * 1024, 8));
}

// Real time: the real-time service's processor keeps one thread for each
// mailbox store of its server and gives every mailbox the real-time
// assignment covers one copy of it, in the thread of its home store, cycle
// after cycle. The first pass hands the inbox's messages to the policy; a
// message a mail server delivers into new/ afterwards is processed on its
// notification, long before the next pass. On stop every thread ends.
TEST_F(AssignmentsProcessorMailTest, TheRealTimeProcessorWatchesEachCoveredMailboxAndProcessesNewMailAtOnce) {
  const std::vector<std::u16string> accounts = Accounts();
  ASSERT_GE(accounts.size(), 2u);
  LogOnAppSession(accounts[0]);
  const std::string early = DeliverTo(accounts[0], MailMessage("Early", kDate, "early.bin", BinaryBytes(90 * 1024, 5)));
  StorePolicy();
  CZIBQJMailboxes* mailboxes = m_exchange->block->GetMailboxes();
  auto* configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
  ASSERT_NE(configured, nullptr);
  StoreAssignment(*configured, -1, CZCVOKSchedule::kRealTime);
  // Threads the processor's bounded stop left running still use the
  // fixture's session: they are waited for too.
  const auto running =
      RunProcessor<CZIBQJServiceRealTimeMailbox, CZPQJAssignmentsProcessorMailboxRealTime>(mailboxes, configured);
  ASSERT_NE(running, nullptr);
  CZPQJAssignmentsProcessorMailboxRealTime* processor = running.get();
  // The first pass takes what the inbox held.
  ASSERT_TRUE(
      WaitFor([&] { return StoredIn(accounts[0], early).find("early.bin was moved to") != std::string::npos; }));
  EXPECT_EQ(ReadFile(SavedFolder() + "/early.bin"), BinaryBytes(90 * 1024, 5));
  // New mail is processed on its notification, or, when the notification
  // could not wait for a walk under way on a loaded machine, by the walk
  // that follows it at once: never after the five-minute wait between walks.
  const ULONGLONG delivered = m_clock.SleepCount();
  DeliverToNew(accounts[0], "1736160000.M1P1.late", MailMessage("Late", kDate, "late.bin", BinaryBytes(90 * 1024, 6)));
  ASSERT_TRUE(WaitFor([&] { return InboxHolds(accounts[0], "late.bin was moved to"); }));
  const ULONGLONG waited = m_clock.SleepCount() - delivered;
  std::cout << "polls from delivery to processed: " << waited << "\n";
  // The polls are every thread's: the store threads and the processor poll
  // alike, so a message left to the five-minute wait (3000 polls of its
  // thread) shows well above 6000, and a loaded machine's slow handling
  // stays below.
  EXPECT_LT(waited, 6000u) << "the threads' five-minute wait is 3000 polls each" << Progress(processor);
  EXPECT_EQ(ReadFile(SavedFolder() + "/late.bin"), BinaryBytes(90 * 1024, 6));
  // Several cycles later still one copy per mailbox, one mailbox per record.
  // A cycle that could not give a mailbox its copy (its thread busy past the
  // bounded wait on a loaded machine) gives it at a later one: the look is
  // made again a few cycles on, a bounded number of times.
  size_t mailboxesSeen = 0;
  std::set<std::string> dns;
  std::vector<std::string> copyFaults;
  INT threads = 0;
  for (int look = 0; look < 10 && (look == 0 || mailboxesSeen != accounts.size()); ++look) {
    const ULONGLONG from = m_clock.SleepCount();
    ASSERT_TRUE(WaitFor([&] { return m_clock.SleepCount() - from > 3 * 120; }));
    processor->RequestPause(TRUE);
    mailboxesSeen = 0;
    dns.clear();
    copyFaults.clear();
    ForEachRealTimeThread(processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
      EXPECT_FALSE(thread->GetStoreGuidText().IsEmpty());
      std::lock_guard lock(thread->GetWorkLock());
      std::lock_guard list(thread->GetMailboxLock());
      for (INT m = 0; thread->GetMailboxes().GetMailboxAt(m) != nullptr; ++m) {
        CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
        ++mailboxesSeen;
        const std::string dn = mailbox->GetDN().GetCString().ToUtf8();
        dns.insert(dn);
        if (mailbox->GetAssignmentCopies().GetSubBlockCountDirect() != 1 || mailbox->FindCopy(kAssignmentId) == nullptr)
          copyFaults.push_back(dn);
      }
    });
    threads = processor->CountThreads();
    processor->ClearPauseRequest();
  }
  EXPECT_EQ(copyFaults, std::vector<std::string>()) << "mailboxes without exactly their one copy";
  EXPECT_GE(threads, 1);
  EXPECT_EQ(mailboxesSeen, accounts.size());
  EXPECT_EQ(dns.size(), accounts.size()) << "no mailbox twice";

  // Every thread ends with the processor; one slower than its bounded wait
  // on a loaded machine is reported and left running, and ends by itself,
  // while the threads that ended are kept beside it with their blocks.
  processor->SetStopRequest();
  ASSERT_TRUE(WaitFor([&] { return processor->IsDone(); }));
  ForEachRealTimeThread(processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
    EXPECT_TRUE(thread->IsLeftRunning() || (thread->IsKeptAtStop() && thread->IsDone())) << thread->GetConfigID();
  });
  ASSERT_TRUE(WaitFor([&] { return !processor->HasThreadsLeftRunning(); }));
}

}  // namespace assignments_processor_mail_tests
