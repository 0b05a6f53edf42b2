// The mailbox scheduler's processor over real mail: a mailbox assignment
// saved with its schedule and read back from its configuration, one policy
// whose rule moves the large attachments into a folder and leaves
// hyperlinks, and the directory's mailboxes of one server as Maildirs. On
// the virtual clock the processor starts the assignment when it comes due,
// hands each mailbox to a worker thread that logs on to it and walks its
// folders, and closes the interval log, which says where each mailbox
// stood; a private Dovecot serves the changed messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "core/containers/infoblock_lock.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/classes.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/adsi/adsi.h"
#include "platform/security/shares.h"
#include "platform/winreg/machine_db.h"
#include "system/shares/share_blocks.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "product/assignments/assignment_logs.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/processing/processing_records.h"
#include "engine/condition_types.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/tests/assignments_mail_fixture.h"
#include "testsupport/bounded_run.h"
#include "testsupport/mailbox_inbox.h"
#include "testsupport/share_add.h"
#include "testsupport/single_share_fixture.h"
#include "testsupport/wait_for.h"
#include "testsupport/directory_server.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/stepping_clock.h"
#include "infoblock/block/infoblock_config.h"

namespace assignments_processor_mail_tests {

namespace fs = std::filesystem;
using A = CZPVOKAssignment;
using product_test::BinaryBytes;
using product_test::Codes;
using product_test::DeliverToNew;
using product_test::FindOf;
using product_test::MailMessage;
using product_test::ReadFile;
using product_test::Switch;

constexpr int kUsers = 6;
constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";
constexpr DWORD kPolicyId = 31;
constexpr DWORD kAssignmentId = 41;

// Visits the processor's real-time workers under its worker list's lock, as
// a thread other than the processor's may; a visit that answers false ends
// the walk. A worker is read there only through its locks and flags.
template <class Visit>
void ForEachRealTimeThread(CZPQJAssignmentsProcessorMailboxRealTime* processor, Visit visit) {
  processor->ForEachThread([&](CZPVOKAssignmentsProcessorThread* worker) -> BOOL {
    auto* thread = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorThreadMailboxRealTime, worker);
    if (thread == nullptr) return TRUE;
    if constexpr (std::is_void_v<decltype(visit(thread))>) {
      visit(thread);
      return TRUE;
    } else {
      return visit(thread) ? TRUE : FALSE;
    }
  });
}

// Waits in real time until the test holds; FALSE after 300 s (a sanitizer
// build's real-time pass on two loaded cores took more than 120 s).
template <class Test>
bool WaitFor(Test test) {
  return platform_test::WaitFor(test, std::chrono::seconds(300));
}

class AssignmentsProcessorMailTest : public product_test::ProductMailFixture {
 protected:
  static void SetUpTestSuite() { s_directory = new testing_directory::DirectoryServer(kUsers); }
  static void TearDownTestSuite() {
    delete s_directory;
    s_directory = nullptr;
  }

  void SetUp() override {
    ProductMailFixture::SetUp();
    platform::RegisterAdsiModule();
    ASSERT_TRUE(s_directory->Running());
    ASSERT_TRUE(s_directory->PointMachineRoot());
    ASSERT_TRUE(
        platform_test::MakeMaildirFixture(m_root.Path(), {"--users", std::to_string(kUsers), "--messages", "1"}));
    InstallAssignmentsApplication(&m_mainInfo);
    if (HasFatalFailure()) return;

    m_exchange = product_test::MakeExchangeServer(s_directory->Expect("SERVER1_DN"));
  }
  void TearDown() override {
    if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)))) {
      session->ClearInterface();
    }
    VOKSetMainThreadInfo(0, nullptr);
    m_exchange.reset();
    ProductMailFixture::TearDown();
  }

  // The accounts of the server's mailboxes that have a Maildir.
  std::vector<std::u16string> Accounts() const { return product_test::MaildirAccounts(m_root.Path(), kUsers); }

  // Delivers the message into the account's Inbox; its unique name.
  static std::string DeliverTo(const std::u16string& account, const std::string& mime) {
    const std::string name = platform_test::DeliverToInbox(u"MAIL01", account, mime, false);
    EXPECT_FALSE(name.empty()) << "not delivered to " << CString(account).ToUtf8();
    return name;
  }
  // Whether a message of the account's Inbox holds the text.
  static bool InboxHolds(const std::u16string& account, const std::string& text) {
    const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", account);
    for (const char* sub : {"/cur", "/new"}) {
      for (const auto& entry : fs::directory_iterator(maildir + sub)) {
        if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
  static std::string StoredIn(const std::u16string& account, const std::string& name) {
    const std::optional<std::string> bytes = platform_test::ReadFromInbox(u"MAIL01", account, name);
    EXPECT_TRUE(bytes.has_value()) << "the store of " << CString(account).ToUtf8() << " does not open";
    return bytes.value_or("");
  }

  // The stored policy: one rule whose attachment sub-rule moves the
  // attachments of more than 50 KB into the saved folder.
  void StorePolicy() {
    product_test::StoreLargeAttachmentPolicy(m_exchange->block->GetMailboxes(), kPolicyId, 50, SavedFolderWindows());
  }

  // The stored assignment of the policy over the server's mailboxes: a
  // once-schedule whose window opens at the offset (minutes from now).
  void StoreAssignment(CZIBVOKAssignments& configured, int startMinutes, DWORD scheduleType = CZCVOKSchedule::kOnce,
                       DWORD configId = kAssignmentId) {
    auto* assignment =
        DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes,
                         configured.CreateSubBlock(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), 1, CString(), -1));
    ASSERT_NE(assignment, nullptr);
    assignment->SetConfigID(configId);
    const CVOKString name(CString(u"Mailboxes nightly"));
    ASSERT_TRUE(assignment->SetDataItemValue(u"DisplayName", &name));
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    CVOKTime start = CVOKTime::GetCurrentTime();
    start.AddMinutes(startMinutes);
    start.SetSecond(0);
    const mDWORD type(scheduleType);
    ASSERT_TRUE(schedule.SetDataItemValue(u"ScheduleType", &type));
    ASSERT_TRUE(schedule.SetDataItemValue(u"StartDate", &start));
    ASSERT_TRUE(schedule.SetDataItemValue(u"TimeStart", &start));
    const CVOKTimeSpan duration(0, 6, 0, 0);
    ASSERT_TRUE(schedule.SetDataItemValue(u"TimeDuration", &duration));
    auto* runner =
        DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment->FindSubBlock(CString(u"PoliciesMessages")));
    ASSERT_NE(runner, nullptr);
    CZPQJPolicyExchangeMailbox selected;
    selected.SetConfigID(kPolicyId);
    ASSERT_NE(runner->GetPoliciesSelected().AddAssociated(&selected), nullptr);
    assignment->SetWriteIntervalLogs(FALSE);
    const CVOKTime modified = CVOKTime::GetCurrentTime();
    assignment->SetDataItemValue(u"LastModifiedTime", &modified);
    ASSERT_TRUE(assignment->SaveConfig(FALSE)) << Codes(*assignment);
    configured.RemoveSubBlock(assignment);
  }

  // The stored policy's file: its path as the system names it, and where it
  // lies. Empty after a failed expectation.
  std::pair<std::string, std::string> PolicyFile() {
    CZPQJPolicyExchangeMailbox stored;
    stored.SetParentLink(FindOf<CZPQJPoliciesMailbox>(m_exchange->block->GetMailboxes()));
    stored.SetConfigID(kPolicyId);
    CVOKString windowsPath;
    std::string path;
    if (!VOKGetConfigFileFullPath(stored, windowsPath) ||
        !platform::MapPath(std::u16string(windowsPath.GetCString().view()), path)) {
      ADD_FAILURE() << "the policy has no file" << Codes(stored);
      return {};
    }
    return {windowsPath.GetCString().ToUtf8(), path};
  }

  // The server's mailbox scheduler processor, run over an assignment of
  // the stored policy that came due a minute ago; stopped (its end waited
  // for) when the last holder goes. Null after a failed expectation.
  std::shared_ptr<CZPQJAssignmentsProcessorMailbox> StartDueAssignment(CZIBQJMailboxes* mailboxes) {
    auto* configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(mailboxes);
    auto* service = FindOf<CZIBQJServiceSchedulerMailbox>(mailboxes);
    if (configured == nullptr || service == nullptr) {
      ADD_FAILURE() << "the server has no mailbox assignments or scheduler";
      return nullptr;
    }
    StoreAssignment(*configured, -1);
    auto* processor = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorMailbox,
                                       static_cast<CVOKObject*>(service->GetChildProcesses().GetAt(1)));
    if (processor == nullptr || !processor->Run(configured, TRUE)) {
      ADD_FAILURE() << "the processor does not run" << (processor != nullptr ? Codes(*processor) : std::string());
      return nullptr;
    }
    // As the service's stop does, the tree stays until the processor and
    // every worker it left running have ended: on slow cores a worker may
    // outlast the processor's bound, and still works in the tree.
    return std::shared_ptr<CZPQJAssignmentsProcessorMailbox>(processor, [](CZPQJAssignmentsProcessorMailbox* stopped) {
      stopped->SetStopRequest();
      WaitFor([&] { return stopped->IsDone() && !stopped->HasThreadsLeftRunning(); });
    });
  }

  // The statuses of the running assignment's records, in list order.
  static std::vector<DWORD> Statuses(CZPVOKAssignmentsProcessor* processor) {
    return processor->CollectRunningStatuses(0);
  }
  // What the run has come to, for a failure's message: read only through
  // what the processor offers to other threads while it runs (the log, the
  // record statuses, the worker count); its own codes once it stands.
  std::string Progress(CZPVOKAssignmentsProcessor* processor) {
    std::string out;
    for (const CString& line : m_app.LogLines()) out += "log: " + line.ToUtf8() + "\n";
    const std::vector<DWORD> statuses = Statuses(processor);
    out += "records " + std::to_string(statuses.size()) + ":";
    for (DWORD status : statuses) out += " " + std::to_string(status);
    out += " workers " + std::to_string(processor->CountThreads());
    if (processor->IsDone()) out += Codes(*processor);
    return out;
  }
  // The application's mail session logged on to the account's mailbox on
  // MAIL01: real-time processing opens the mailboxes through it.
  static void LogOnAppSession(const std::u16string& account) {
    ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Service", account, u"MAIL01"));
    auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
    ASSERT_NE(session, nullptr);
    session->GetProfile().GetDisplayName() = CString(u"Service");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(session)) << Codes(logon);
  }

  static inline testing_directory::DirectoryServer* s_directory = nullptr;
  // Virtual time from before the schedules are written.
  CSteppingClock m_clock;
  CZIBVOKThreadInfo m_mainInfo;
  // Made once the classes are registered: its members are found by class.
  std::unique_ptr<product_test::ExchangeServer> m_exchange;
};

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

  auto* service = FindOf<CZIBQJServiceSchedulerMailbox>(mailboxes);
  ASSERT_NE(service, nullptr);
  ASSERT_GE(service->GetChildProcesses().GetCount(), 2);
  auto* processor = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorMailbox,
                                     static_cast<CVOKObject*>(service->GetChildProcesses().GetAt(1)));
  ASSERT_NE(processor, nullptr);

  CSteppingClock& clock = m_clock;
  ASSERT_TRUE(processor->Run(configured, TRUE)) << Codes(*processor);
  // However the test ends, the processor is stopped before its blocks go.
  // Threads the processor's bounded stop left running still use the
  // fixture's session: they are waited for too.
  std::shared_ptr<void> stopper(nullptr, [&](void*) {
    processor->SetStopRequest();
    WaitFor([&] { return processor->IsDone() && !processor->HasThreadsLeftRunning(); });
  });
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
  auto* service = FindOf<CZIBQJServiceSchedulerMailbox>(mailboxes);
  ASSERT_NE(service, nullptr);
  auto* processor = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorMailbox,
                                     static_cast<CVOKObject*>(service->GetChildProcesses().GetAt(1)));
  ASSERT_NE(processor, nullptr);
  ASSERT_TRUE(processor->Run(configured, TRUE)) << Codes(*processor);
  // Threads the processor's bounded stop left running still use the
  // fixture's session: they are waited for too.
  std::shared_ptr<void> stopper(nullptr, [&](void*) {
    processor->SetStopRequest();
    WaitFor([&] { return processor->IsDone() && !processor->HasThreadsLeftRunning(); });
  });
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
  auto* service = FindOf<CZIBQJServiceRealTimeMailbox>(mailboxes);
  ASSERT_NE(service, nullptr);
  auto* processor = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorMailboxRealTime,
                                     static_cast<CVOKObject*>(service->GetChildProcesses().GetAt(1)));
  ASSERT_NE(processor, nullptr);
  ASSERT_TRUE(processor->Run(configured, TRUE)) << Codes(*processor);
  // Threads the processor's bounded stop left running still use the
  // fixture's session: they are waited for too.
  std::shared_ptr<void> stopper(nullptr, [&](void*) {
    processor->SetStopRequest();
    WaitFor([&] { return processor->IsDone() && !processor->HasThreadsLeftRunning(); });
  });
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
  const ULONGLONG from = m_clock.SleepCount();
  ASSERT_TRUE(WaitFor([&] { return m_clock.SleepCount() - from > 3 * 120; }));
  processor->RequestPause(TRUE);
  size_t mailboxesSeen = 0;
  std::set<std::string> dns;
  ForEachRealTimeThread(processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
    EXPECT_FALSE(thread->GetStoreGuidText().IsEmpty());
    std::lock_guard lock(thread->GetWorkLock());
    std::lock_guard list(thread->GetMailboxLock());
    for (INT m = 0; thread->GetMailboxes().GetMailboxAt(m) != nullptr; ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      ++mailboxesSeen;
      dns.insert(mailbox->GetDN().GetCString().ToUtf8());
      EXPECT_EQ(mailbox->GetAssignmentCopies().GetSubBlockCountDirect(), 1);
      EXPECT_NE(mailbox->FindCopy(kAssignmentId), nullptr);
    }
  });
  const INT threads = processor->CountThreads();
  processor->ClearPauseRequest();
  EXPECT_GE(threads, 1);
  EXPECT_EQ(mailboxesSeen, accounts.size());
  EXPECT_EQ(dns.size(), accounts.size()) << "no mailbox twice";

  // Every thread ends with the processor; one slower than its bounded wait
  // on a loaded machine is reported and left running, and ends by itself.
  processor->SetStopRequest();
  ASSERT_TRUE(WaitFor([&] { return processor->IsDone(); }));
  ForEachRealTimeThread(processor, [&](CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
    EXPECT_TRUE(thread->IsLeftRunning()) << thread->GetConfigID();
  });
  ASSERT_TRUE(WaitFor([&] { return !processor->HasThreadsLeftRunning(); }));
}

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
    auto* service = FindOf<CZIBQJServiceRealTimeMailbox>(m_exchange->block->GetMailboxes());
    ASSERT_NE(service, nullptr);
    m_processor = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorMailboxRealTime,
                                   static_cast<CVOKObject*>(service->GetChildProcesses().GetAt(1)));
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
      EXPECT_TRUE(thread->IsDone() && thread->IsKeptAtStop()) << thread->GetConfigID();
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
