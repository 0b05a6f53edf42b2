// The product's mailbox assignments over real mail, through the mailbox
// scheduler's and the real-time service's processors, against a private
// directory server of the fixture organisation and Maildir mailboxes.
//
// BM_MailboxAssignment (mailboxes, messages, workers): the messages of each
// mailbox's Inbox (every hundredth with an attachment of 60 KB, which the
// policy moves into a folder and leaves a link for; a fifth with a small
// attachment that stays) processed by as many worker threads at once as
// the workers argument says. A processor serves each running assignment
// with one worker thread at a time, so the workers are that many
// assignments, each over its own share of the mailboxes (every n-th). The
// processor's half-second waits run on a clock whose virtual time moves
// with each sleep (a millisecond of real time per sleep), so the figure is
// the work of the threads, not the service's timetable. Counter:
// messages_per_second (real time from the processor's start until the
// folder walks have reported every message processed).
//
// BM_RealTimeDelay (rate, messages, mailboxes): the real-time service's
// processor watches that many mailboxes of the server (the assignment's
// share of them), opened through the application's logged-on service
// session as the service opens them. Once its first pass has processed the
// message waiting in each of them, messages are delivered into their new/
// in turn (as a mail server does: written into tmp/, renamed) at the given
// rate, each with an attachment the policy moves. The delay of a message
// runs, in real time, from its rename into new/ until the stored message
// carries the notice of its moved attachment: the store's new-mail watch
// noticing the rename, the notification handing the message over on the
// store layer's one notification thread, the message waiting in the queue
// of its real-time thread behind those before it (eight threads per
// mailbox store, a mailbox always on the same one: the fixture's mailboxes
// share one store), the policy opening the
// message, writing the attachment's file and saving the message with the
// notice, and this program's own inotify
// watch on cur/ reading the event of the saved message (its file is read
// for the notice after the time is taken). Everything
// runs on the real clock, as in the service: the threads' passes come every
// five minutes, so after the first one none falls among the deliveries.
// Counters: the median, the 99th percentile (nearest rank) and the
// largest of the delays in milliseconds, and the median of the last tenth
// of the deliveries against that of the first tenth (behind_ms: well above
// 0 when the processing falls behind the deliveries).
//
// With outage_s above 0 the directory server stops that many seconds in
// the middle of the deliveries and then starts again: the messages that
// arrive meanwhile wait and are processed once it answers. Counters then:
// once (the messages stored with exactly one notice and one moved file
// each, of all delivered) and max_ms (how long the last one waited).
//
// The figures come from the release build; the test run takes the small
// sizes only.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "infoblock/block/infoblock_config.h"
#include "config/classes.h"
#include "directory/accounts/ad_settings.h"
#include "directory/classes.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment.h"
#include "engine/classes.h"
#include "engine/condition_types.h"
#include "engine/schedule.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/options/mapi_options.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/classes.h"
#include "mapiactions/kinds/assignment_kinds.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/winreg/winreg.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime.h"
#include "product/classes.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "config/seams.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/directory_server.h"
#include "testsupport/fake_application.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/mime_text.h"
#include "testsupport/stepping_clock.h"
#include "testsupport/test_files.h"
#include "bench_mail.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr DWORD kPolicyId = 31;
constexpr DWORD kFirstAssignmentId = 41;
constexpr size_t kLargeBytes = 60 * 1024;
// The start of the notice the moved attachment leaves in its message (the
// resource file's text, below).
constexpr char kMovedNotice[] = "The attachment ";
constexpr char kMovedNoticeEnd[] = " was moved to";
constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "assignments_bench: %s (line %d)\n", what, line);
  std::abort();
}
#define VOK_BENCH_FAIL(what) Fail(what, __LINE__)

std::string ErrorsOf(const CVOKErrors& errors) {
  CVOKString text;
  errors.GetErrorsText(text, TRUE, TRUE);
  return text.GetCString().ToUtf8();
}

// A message with a plain body and, when a file name is given, one
// attachment of that name and those bytes.
std::string MailMessage(const std::string& subject, const std::string& fileName, const std::string& bytes) {
  std::string mime = "From: Ann Lee <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
                     "\r\nDate: " + kDate + "\r\nMessage-ID: <" + subject + "@example.org>\r\nMIME-Version: 1.0\r\n";
  if (fileName.empty()) return mime + "Content-Type: text/plain; charset=utf-8\r\n\r\nNothing attached.\r\n";
  return mime +
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\nThe report is attached.\r\n\r\n--b1\r\n"
         "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         fileName + "\"\r\n\r\n" + platform_test::Base64(bytes) + "--b1--\r\n";
}

using platform_test::WindowsPath;

template <class T>
T* FindOf(CVOKInfoBlock* block) {
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCountDirect(); ++i) {
    if (auto* found = DYNAMIC_DOWNCAST(T, block->GetSubBlockAt(i))) return found;
  }
  return nullptr;
}

void Switch(CVOKInfoBlock* block) {
  const mBOOL on(TRUE);
  if (block == nullptr || !block->SetDataItemValue(u"Enabled", &on)) VOK_BENCH_FAIL("a member is missing");
}

// The share of the server's mailboxes each assignment takes: of the
// directory's collection ordered by account (a search answers in no fixed
// order, and the processor collects again every fifteen cycles), the first
// g_mailboxCap, every g_assignments-th to each assignment. So the mailboxes
// processed are those of the first accounts of the server's Maildirs.
std::atomic<int> g_assignments{1};
std::atomic<int> g_mailboxCap{1 << 30};

// The account of a mailbox from its record's key, the user's DN: the
// fixture's users are "userNNN", and their names end in the same number
// ("CN=Ann Lee 042,OU=Users,..."). Other keys stay as they are.
std::u16string AccountOrder(const std::u16string& key) {
  const size_t comma = key.find(u',');
  if (comma == std::u16string::npos || comma < 3) return key;
  const std::u16string digits = key.substr(comma - 3, 3);
  for (const char16_t ch : digits) {
    if (ch < u'0' || ch > u'9') return key;
  }
  return u"user" + digits;
}

BOOL CollectShare(CZPVOKAssignment* assignment, const CRuntimeClass* objectClass, CVOKInfoBlocksAssociated* list) {
  if (!CollectMailAssignmentObjects(assignment, objectClass, list)) return FALSE;
  std::vector<std::pair<std::u16string, CVOKInfoBlockAssociated*>> keyed;
  for (INT i = 0; i < list->GetCount(); ++i) {
    std::u16string key;
    if (!list->GetAt(i)->GetMatchKey(key)) return assignment->ErrorFail();
    keyed.emplace_back(AccountOrder(key), list->GetAt(i));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const int parts = g_assignments.load();
  const int share = static_cast<int>(assignment->GetConfigID() - kFirstAssignmentId);
  CVOKArrayPtr others;
  for (size_t i = 0; i < keyed.size(); ++i) {
    const int place = static_cast<int>(i);
    if (place >= g_mailboxCap.load() || place % parts != share) others.AddPtr(keyed[i].second);
  }
  list->RemoveAssociatedArray(others);
  return TRUE;
}

// The fake application, counting the messages that the folder walks
// report processed (and failed) instead of keeping the log's lines.
class CCountingApplication : public CFakeApplication {
 public:
  BOOL WriteLogLine(const CString& line) override {
    if (line.view() == std::u16string_view(CZPVOKMapiFolderMessages::kLogDone)) {
      ++m_done;
    } else if (line.view() == std::u16string_view(CZPVOKMapiFolderMessages::kLogError)) {
      ++m_failed;
    } else if (line.view() != std::u16string_view(CZPVOKMapiFolderMessages::kLogProcessing)) {
      return CFakeApplication::WriteLogLine(line);
    }
    return TRUE;
  }
  long long Done() const { return m_done.load(); }
  long long Failed() const { return m_failed.load(); }

 private:
  std::atomic<long long> m_done{0};
  std::atomic<long long> m_failed{0};
};

// The program's classes and modules, and the directory server, once.
struct Classes {
  Classes() {
    InitProductLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,      &SystemClassRecords,
        &EngineClassRecords,    &ServiceClassRecords,     &DirectoryClassRecords,
        &MapiClassRecords,      &MapiActionsClassRecords, &ProductClassRecords};
    RegisterAllClasses(kLibraries);
    platform::RegisterMapiModule();
    platform::RegisterAdsiModule();
    if (!directory.Running()) VOK_BENCH_FAIL("the directory server does not start");
  }
  testing_directory::DirectoryServer directory;
};

Classes& Program() {
  static Classes classes;
  return classes;
}

// A machine root with the organisation's Maildirs (empty Inboxes), the
// stored policy, the application the mail logons reach, and the product's
// server block of MAIL01.
struct Machine {
  Machine() {
    app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    app.SetText(25000296, u"C:\\Settings\\Policies Mailbox");
    app.SetText(25000413, u"C:\\Settings\\Assignments Mailbox");
    app.SetText(25000461, u"C:\\Settings\\Logs Mailbox");
    app.SetText(15001249, u"Logs");
    app.SetText(15000516, CString(u"Linked Attachments.txt"));
    app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      CVOKErrors errors;
      return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                   VOKPlaceholderResources{});
    });
    app.SetResourceFile(CString(u"QK Attachment Information Moved.dat"),
                        CString(u"The attachment <%ResultFile.FullName%> was moved to "
                                u"&#HYPERLINK\"<%ResultFile.Hyperlink%>\";"));
    app.SetResourceFile(CString(u"Attachment Information Header.txt"),
                        CString(u"Attachments of this message were moved or removed by Mail Steward:"));
    for (const char* folder : {"Policies Mailbox", "Assignments Mailbox", "Logs Mailbox"}) {
      fs::create_directories(root.Path() + "/drive_c/Settings/" + folder);
    }
    fs::create_directories(SavedFolder());
    if (!platform_test::MakeSystemFolder()) VOK_BENCH_FAIL("no folder");
    if (!Program().directory.PointMachineRoot()) VOK_BENCH_FAIL("the machine root does not name the directory");
    if (!platform_test::MakeMaildirFixture(root.Path(), {"--messages", "0"})) VOK_BENCH_FAIL("no Maildirs");
    for (const auto& entry : fs::directory_iterator(root.Path() + "/mail/MAIL01")) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && name.rfind("user", 0) == 0) accounts.push_back(name);
    }
    std::sort(accounts.begin(), accounts.end());
    if (!platform_test::NameMailClientLibrary()) VOK_BENCH_FAIL("no mail client");
    if (GetCurrentThreadInfo() == nullptr) VOKRegisterThreadInfo(GetCurrentThreadId(), &thread);
    CZAVOKMapiInit init;
    if (!init.Execute(nullptr)) VOK_BENCH_FAIL("the mail library does not start");
    // The application object answers look-ups and app-wide objects; the
    // fake answers texts, folders and resource files.
    previousFinder = SystemHooks().resourceFilePath;
    application.Install();
    if (!application.GetAppWideObjects().Initialize()) VOK_BENCH_FAIL("no application objects");
    texts = std::make_unique<CVOKScopedApplication>(&app);
    SystemHooks().resourceFilePath = previousFinder;
    VOKSetMainThreadInfo(GetCurrentThreadId(), &mainInfo);
    app.SetMapiClientCheckOn(TRUE);

    exchange = std::make_unique<CZIBQJExchangeServer>();
    exchange->SetDN(CString::FromUtf8(Program().directory.Expect("SERVER1_DN")));
    exchange->GetDisplayNameItem() = CVOKString(u"MAIL01");
    if (auto* options = FindOf<CZIBVOKADOptionsGlobal>(exchange.get())) {
      readSuppressed.push_back(std::make_unique<CVOKReadSuppressScope>(options));
    }
    for (INT i = 0; i < exchange->GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* block = exchange->GetSubBlockAt(i);
      if (block != nullptr && block->GetClassID() == 24000010) {
        readSuppressed.push_back(std::make_unique<CVOKReadSuppressScope>(block));
      }
    }
    if (auto* mapiOptions = FindOf<CZIBVOKMapiOptionsGlobal>(exchange.get())) {
      readSuppressed.push_back(std::make_unique<CVOKReadSuppressScope>(mapiOptions));
      mapiOptions->GetMessageTextAddCompanyName().SetValue(FALSE);
    }
    StorePolicy();
  }
  ~Machine() {
    if (auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)))) {
      session->ClearInterface();
    }
    VOKSetMainThreadInfo(0, nullptr);
    readSuppressed.clear();
    exchange.reset();
    texts.reset();
    application.EndApplication();
    if (GetCurrentThreadInfo() == &thread) VOKUnregisterThreadInfo(GetCurrentThreadId());
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  std::string SavedFolder() const { return root.Path() + "/saved"; }
  std::string Maildir(const std::string& account) const {
    return platform::MailboxStoreFolder(u"MAIL01", std::u16string(account.begin(), account.end()));
  }

  // The policy: one rule whose attachment sub-rule moves the attachments
  // of more than 50 KB into the saved folder.
  void StorePolicy() {
    CZPQJPolicyExchangeMailbox policy;
    policy.SetParentLink(FindOf<CZPQJPoliciesMailbox>(exchange->GetMailboxes()));
    policy.SetConfigID(kPolicyId);
    const CVOKString name(CString(u"Large attachments"));
    if (!policy.SetDataItemValue(u"DisplayName", &name)) VOK_BENCH_FAIL("no policy name");
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                  policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    if (rule == nullptr) VOK_BENCH_FAIL("no rule");
    rule->SetConfigID(4);
    auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
    if (attachments == nullptr) VOK_BENCH_FAIL("no attachment rule");
    auto* size = DYNAMIC_DOWNCAST(CZCVOKTypeSize, attachments->GetMember(CZPQJRuleAttachment::kSizeConditionID));
    auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
    if (size == nullptr || move == nullptr) VOK_BENCH_FAIL("no attachment members");
    size->SetLimitType(0);
    size->SetUnitsType(0);
    size->SetMoreThan(50);
    Switch(size);
    move->GetOptionsLocation().GetSubfolder().SetValue(FALSE);
    move->GetOptionsLocation().GetNetworkFolder().SetFullPath(CString((WindowsPath(SavedFolder()) + u"\\").c_str()));
    move->GetOptionsSubfolder().GetCreateStructure().SetValue(FALSE);
    Switch(move);
    if (!policy.SaveConfig(FALSE)) VOK_BENCH_FAIL("the policy is not saved");
  }

  // Stores a mailbox assignment of the policy, due since a minute, whose
  // window stays open.
  void StoreAssignment(CZIBVOKAssignments& configured, DWORD configId, DWORD scheduleType) {
    auto* assignment =
        DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes,
                         configured.CreateSubBlock(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), 1, CString(), -1));
    if (assignment == nullptr) VOK_BENCH_FAIL("no assignment");
    assignment->SetConfigID(configId);
    const CVOKString name(CString(u"Mailboxes " + std::u16string(1, static_cast<char16_t>(u'A' + configId % 26))));
    assignment->SetDataItemValue(u"DisplayName", &name);
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    CVOKTime start = CVOKTime::GetCurrentTime();
    start.AddMinutes(-1);
    start.SetSecond(0);
    const mDWORD type(scheduleType);
    const mDWORD open(1);
    schedule.SetDataItemValue(u"ScheduleType", &type);
    schedule.SetDataItemValue(u"StartDate", &start);
    schedule.SetDataItemValue(u"TimeStart", &start);
    schedule.SetDataItemValue(u"TimeEndType", &open);
    auto* runner =
        DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment->FindSubBlock(CString(u"PoliciesMessages")));
    if (runner == nullptr) VOK_BENCH_FAIL("no runner");
    CZPQJPolicyExchangeMailbox selected;
    selected.SetConfigID(kPolicyId);
    if (runner->GetPoliciesSelected().AddAssociated(&selected) == nullptr) VOK_BENCH_FAIL("no policy selected");
    assignment->SetWriteIntervalLogs(FALSE);
    const CVOKTime modified = CVOKTime::GetCurrentTime();
    assignment->SetDataItemValue(u"LastModifiedTime", &modified);
    if (!assignment->SaveConfig(FALSE)) VOK_BENCH_FAIL("the assignment is not saved");
    configured.RemoveSubBlock(assignment);
  }

  // The server's configured mailbox assignments, and the processor of the
  // service of the class.
  CZIBVOKAssignments* Configured() {
    auto* configured = FindOf<CZIBQJAssignmentsExchangeMailboxes>(exchange->GetMailboxes());
    if (configured == nullptr) VOK_BENCH_FAIL("no assignments");
    return configured;
  }
  template <class Service, class Processor>
  Processor* ProcessorOf() {
    auto* service = FindOf<Service>(exchange->GetMailboxes());
    if (service == nullptr || service->GetChildProcesses().GetCount() < 2) VOK_BENCH_FAIL("no service");
    auto* processor = DYNAMIC_DOWNCAST(Processor, static_cast<CVOKObject*>(service->GetChildProcesses().GetAt(1)));
    if (processor == nullptr) VOK_BENCH_FAIL("no processor");
    return processor;
  }

  platform::ScopedMachineRoot root;
  CCountingApplication app;
  CVOKScopedApplication installed{&app};
  CZIBVOKThreadInfo thread;
  CZIBVOKThreadInfo mainInfo;
  CVOKApp application;
  std::unique_ptr<CVOKScopedApplication> texts;
  CString (*previousFinder)(const CString&) = nullptr;
  std::unique_ptr<CZIBQJExchangeServer> exchange;
  std::vector<std::unique_ptr<CVOKReadSuppressScope>> readSuppressed;
  std::vector<std::string> accounts;
};

// One run's world: virtual or real time from before the schedules are
// written, the machine, and the assignments' shares of its mailboxes.
template <class Time>
struct World {
  World() { AssignmentObjectKinds().collectObjects = &CollectShare; }
  Time clock;
  Machine machine;
  CVOKScopedSeam<VOKAssignmentObjectKinds> kinds{AssignmentObjectKinds()};
};
// The platform's own clock, as the service runs on.
struct RealTime {};

// Stops the processor as the service stops it: once the processor is done,
// the threads it gave up waiting for may still be ending and using the
// server's blocks, so the world goes only after they have ended. One still
// running after a minute keeps the world (never destroyed); false then.
template <class Time>
bool StopProcessor(CZPVOKAssignmentsProcessor* processor, std::unique_ptr<World<Time>>& world) {
  processor->SetStopRequest();
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (!(processor->IsDone() && !processor->HasThreadsLeftRunning())) {
    if (Clock::now() >= end) {
      static_cast<void>(world.release());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
constexpr char kNotStopped[] = "the processor or its threads did not end within a minute of the stop";

// The messages of a mailbox's Inbox, as a delivery agent leaves them in cur/.
void FillInbox(const std::string& maildir, int mailbox, int messages) {
  static const std::string large = platform_test::PseudoRandomBytes(kLargeBytes, 11);
  static const std::string small = platform_test::PseudoRandomBytes(2048, 13);
  for (int i = 0; i < messages; ++i) {
    const std::string tag = std::to_string(mailbox) + "-" + std::to_string(i);
    std::string mime;
    if (i % 100 == 0) {
      mime = MailMessage("Report." + tag, "report" + tag + ".bin", large);
    } else if (i % 5 == 0) {
      mime = MailMessage("Note." + tag, "note.txt", small);
    } else {
      mime = MailMessage("Hello." + tag, "", "");
    }
    const std::string name = "1736150400.M" + std::to_string(100000 + i) + "P" + std::to_string(mailbox) + ".bench:2,S";
    std::ofstream(maildir + "/cur/" + name, std::ios::binary) << mime;
  }
}

void BM_MailboxAssignment(benchmark::State& state) {
  Program();
  const int mailboxes = static_cast<int>(state.range(0));
  const int messages = static_cast<int>(state.range(1));
  const int workers = static_cast<int>(state.range(2));
  g_assignments = workers;
  g_mailboxCap = mailboxes;
  double seconds = 0;
  long long processed = 0;
  for (auto _ : state) {
    auto world = std::make_unique<World<CSteppingClock>>();
    Machine& machine = world->machine;
    if (static_cast<int>(machine.accounts.size()) < mailboxes) {
      state.SkipWithError("the directory has fewer mailboxes on the server");
      break;
    }
    for (int i = 0; i < mailboxes; ++i) {
      FillInbox(machine.Maildir(machine.accounts[static_cast<size_t>(i)]), i, messages);
    }
    CZIBVOKAssignments* configured = machine.Configured();
    for (int w = 0; w < workers; ++w) {
      machine.StoreAssignment(*configured, kFirstAssignmentId + static_cast<DWORD>(w), CZCVOKSchedule::kOnce);
    }
    auto* processor = machine.ProcessorOf<CZIBQJServiceSchedulerMailbox, CZPQJAssignmentsProcessorMailbox>();
    const auto start = Clock::now();
    if (!processor->Run(configured, TRUE)) {
      state.SkipWithError(("the processor does not start: " + ErrorsOf(*processor)).c_str());
      break;
    }
    // The processor takes the mailboxes one worker per assignment; the run
    // is over when every message has been processed (or has failed): the
    // Inbox's and the one the fixture leaves in each mailbox's Sent Items.
    const long long expected = static_cast<long long>(mailboxes) * (messages + 1);
    const auto end = start + std::chrono::minutes(30);
    while (machine.app.Done() + machine.app.Failed() < expected && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    if (!StopProcessor(processor, world)) {
      state.SkipWithError(kNotStopped);
      break;
    }
    state.SetIterationTime(took);
    if (machine.app.Done() + machine.app.Failed() < expected) {
      state.SkipWithError("the messages were not all processed within 30 minutes");
      break;
    }
    if (machine.app.Failed() != 0 || machine.app.Done() != expected) {
      state.SkipWithError((std::to_string(machine.app.Failed()) + " messages failed, " +
                           std::to_string(machine.app.Done()) + " were processed")
                              .c_str());
      break;
    }
    // Every large attachment was moved.
    const auto moved = std::distance(fs::directory_iterator(machine.SavedFolder()), fs::directory_iterator());
    if (moved != static_cast<long>(mailboxes) * ((messages + 99) / 100)) {
      state.SkipWithError(("the policy moved " + std::to_string(moved) + " large attachments").c_str());
      break;
    }
    seconds += took;
    processed += expected;
  }
  state.counters["messages_per_second"] = seconds > 0 ? static_cast<double>(processed) / seconds : 0;
}

// Whether a stored message carries the notice of a moved attachment.
bool CarriesNotice(const std::string& bytes) {
  const size_t at = bytes.find(kMovedNotice);
  return at != std::string::npos && bytes.find(kMovedNoticeEnd, at) != std::string::npos;
}

// When the stored messages of Maildirs first carry the notice of a moved
// attachment, by the message's unique name (its file name up to the
// flags), from inotify on their cur/ folders: the store saves a changed
// message by renaming its new bytes into cur/. The time is when the event
// was read, before the file is.
class NoticeWatch {
 public:
  explicit NoticeWatch(const std::vector<std::string>& maildirs) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return;
    for (const std::string& maildir : maildirs) {
      const int watch = inotify_add_watch(m_fd, (maildir + "/cur").c_str(), IN_MOVED_TO);
      if (watch < 0) return;
      m_folders[watch] = maildir + "/cur/";
    }
    m_thread = std::thread([this] { Watch(); });
  }
  ~NoticeWatch() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
  }
  NoticeWatch(const NoticeWatch&) = delete;
  NoticeWatch& operator=(const NoticeWatch&) = delete;

  bool Running() const { return m_thread.joinable(); }
  bool Seen(const std::string& name, Clock::time_point& at) {
    std::lock_guard lock(m_seenLock);
    auto it = m_seen.find(name);
    if (it == m_seen.end()) return false;
    at = it->second;
    return true;
  }
  size_t Count() {
    std::lock_guard lock(m_seenLock);
    return m_seen.size();
  }

 private:
  void Watch() {
    alignas(inotify_event) char buffer[16384];
    while (!m_stop) {
      pollfd ready{m_fd, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      const ssize_t got = read(m_fd, buffer, sizeof buffer);
      const auto now = Clock::now();
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const auto folder = m_folders.find(event->wd);
        if (event->len == 0 || folder == m_folders.end()) continue;
        const std::string file = event->name;
        const std::string name = file.substr(0, file.find(':'));
        if (Seen(name)) continue;
        // A file renamed again before this read is read at its next event.
        std::ifstream in(folder->second + file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!CarriesNotice(bytes)) continue;
        std::lock_guard lock(m_seenLock);
        m_seen.emplace(name, now);
      }
    }
  }
  bool Seen(const std::string& name) {
    std::lock_guard lock(m_seenLock);
    return m_seen.count(name) != 0;
  }

  int m_fd = -1;
  std::map<int, std::string> m_folders;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_seenLock;  // guards m_seen
  std::map<std::string, Clock::time_point> m_seen;
};

// Whether the message with the unique name is stored in the Maildir's cur/
// with the notice.
bool StoredWithNotice(const std::string& maildir, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(maildir + "/cur", error)) {
    if (entry.path().filename().string().rfind(name + ":", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    return CarriesNotice(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  return false;
}

// Delivers as a mail server does: written into tmp/, then renamed into new/.
void DeliverToNew(const std::string& maildir, const std::string& name, const std::string& mime) {
  const std::string temporary = maildir + "/tmp/" + name;
  std::ofstream(temporary, std::ios::binary) << mime;
  fs::rename(temporary, maildir + "/new/" + name);
}

// The value of the fraction's nearest rank.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// A real-time run's world: the processor over the first mailboxes of the
// server, their Maildirs, and the watch on their cur/ folders.
struct RealTimeRun {
  std::unique_ptr<World<RealTime>> world;
  std::vector<std::string> maildirs;
  std::unique_ptr<NoticeWatch> watch;
  CZPQJAssignmentsProcessorMailboxRealTime* processor = nullptr;
};

// Starts the real-time processor over the first `watched` mailboxes of the
// server, opened through the application's logged-on service session as
// the service opens them, and returns once its first pass has processed
// the message waiting in each of them. FALSE (the state says why) when it
// does not start or its first pass does not end within two minutes.
bool StartRealTime(benchmark::State& state, int watched, RealTimeRun& run) {
  run.world = std::make_unique<World<RealTime>>();
  Machine& machine = run.world->machine;
  if (static_cast<int>(machine.accounts.size()) < watched) {
    state.SkipWithError("the directory has fewer mailboxes on the server");
    return false;
  }
  // The service's mail session, logged on with the profile of the first
  // mailbox: real-time processing opens the mailboxes through it.
  const std::u16string first(machine.accounts[0].begin(), machine.accounts[0].end());
  if (!platform_test::WriteMailboxProfile(u"Service", first, u"MAIL01")) VOK_BENCH_FAIL("no profile");
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr) VOK_BENCH_FAIL("no session");
  session->GetProfile().GetDisplayName() = CString(u"Service");
  CZAVOKMapiSessionLogonProfile logon;
  if (!logon.Execute(session)) {
    state.SkipWithError(("the service's session does not log on: " + ErrorsOf(logon)).c_str());
    return false;
  }
  for (int m = 0; m < watched; ++m) run.maildirs.push_back(machine.Maildir(machine.accounts[static_cast<size_t>(m)]));
  run.watch = std::make_unique<NoticeWatch>(run.maildirs);
  if (!run.watch->Running()) VOK_BENCH_FAIL("no watch on the mailboxes");
  // One message in each watched Inbox before the start: once the first
  // pass has moved their attachments, every watched inbox is watched.
  for (int m = 0; m < watched; ++m) FillInbox(run.maildirs[static_cast<size_t>(m)], 1000 + m, 1);
  CZIBVOKAssignments* configured = machine.Configured();
  machine.StoreAssignment(*configured, kFirstAssignmentId, CZCVOKSchedule::kRealTime);
  run.processor = machine.ProcessorOf<CZIBQJServiceRealTimeMailbox, CZPQJAssignmentsProcessorMailboxRealTime>();
  if (!run.processor->Run(configured, TRUE)) {
    state.SkipWithError(("the processor does not start: " + ErrorsOf(*run.processor)).c_str());
    return false;
  }
  const auto setUp = Clock::now() + std::chrono::minutes(2);
  while (run.watch->Count() < static_cast<size_t>(watched) && Clock::now() < setUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (run.watch->Count() < static_cast<size_t>(watched)) {
    std::string what = std::to_string(run.watch->Count()) + " of " + std::to_string(watched) +
                       " watched mailboxes were processed within two minutes of the start: " + ErrorsOf(*run.processor);
    // Which, and whether the watch missed them or they were not processed.
    for (int m = 0; m < watched; ++m) {
      const std::string name = "1736150400.M100000P" + std::to_string(1000 + m) + ".bench";
      Clock::time_point at;
      if (run.watch->Seen(name, at)) continue;
      what += "; " + machine.accounts[static_cast<size_t>(m)] +
              (StoredWithNotice(run.maildirs[static_cast<size_t>(m)], name) ? " (stored with its notice)"
                                                                            : " (not processed)");
    }
    for (const CString& line : machine.app.LogLines()) what += "; log: " + line.ToUtf8();
    state.SkipWithError(StopProcessor(run.processor, run.world) ? what.c_str() : kNotStopped);
    return false;
  }
  return true;
}

void BM_RealTimeDelay(benchmark::State& state) {
  Program();
  const int rate = static_cast<int>(state.range(0));
  const int messages = static_cast<int>(state.range(1));
  const int watched = static_cast<int>(state.range(2));
  const int outageSeconds = static_cast<int>(state.range(3));
  g_assignments = 1;
  size_t once = 0;
  g_mailboxCap = watched;
  std::vector<double> delays;
  const std::string large = platform_test::PseudoRandomBytes(kLargeBytes, 17);
  for (auto _ : state) {
    RealTimeRun run;
    if (!StartRealTime(state, watched, run)) break;
    std::unique_ptr<World<RealTime>>& world = run.world;
    Machine& machine = world->machine;
    const std::vector<std::string>& maildirs = run.maildirs;
    NoticeWatch& watch = *run.watch;
    auto* processor = run.processor;
    // The deliveries, one mailbox after the other.
    std::vector<std::string> names(static_cast<size_t>(messages));
    std::vector<Clock::time_point> delivered(static_cast<size_t>(messages));
    const auto begin = Clock::now();
    // The directory's outage, in the middle of the deliveries.
    const auto middle = begin + std::chrono::microseconds(1000000LL * messages / rate / 2);
    const auto down = middle - std::chrono::seconds(outageSeconds) / 2;
    const auto up = down + std::chrono::seconds(outageSeconds);
    bool halted = false;
    bool resumed = outageSeconds <= 0;
    for (int i = 0; i < messages; ++i) {
      std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000LL * i / rate));
      if (!halted && !resumed && Clock::now() >= down) {
        if (!Program().directory.Halt()) VOK_BENCH_FAIL("the directory does not stop");
        halted = true;
      }
      if (halted && !resumed && Clock::now() >= up) {
        if (!Program().directory.Resume()) VOK_BENCH_FAIL("the directory does not start again");
        resumed = true;
      }
      const std::string tag = "rt" + std::to_string(i);
      names[static_cast<size_t>(i)] = "1736160000.M" + tag + "P1";
      DeliverToNew(maildirs[static_cast<size_t>(i % watched)], names[static_cast<size_t>(i)],
                   MailMessage("Live." + tag, tag + ".bin", large));
      delivered[static_cast<size_t>(i)] = Clock::now();
    }
    if (halted && !resumed) {
      std::this_thread::sleep_until(up);
      if (!Program().directory.Resume()) VOK_BENCH_FAIL("the directory does not start again");
    }
    // A saturated run (a loaded machine) works its backlog off: the wait
    // goes on while messages keep being processed, and ends a minute after
    // the last one was (at most half an hour).
    const auto bound = Clock::now() + std::chrono::minutes(30);
    auto progressed = Clock::now();
    for (size_t count = watch.Count(); count < static_cast<size_t>(watched + messages) && Clock::now() < bound;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const size_t now = watch.Count();
      if (now != count) {
        count = now;
        progressed = Clock::now();
      } else if (Clock::now() - progressed > std::chrono::minutes(1)) {
        break;
      }
    }
    const double took = std::chrono::duration<double>(Clock::now() - begin).count();
    if (!StopProcessor(processor, world)) {
      state.SkipWithError(kNotStopped);
      break;
    }
    int lost = 0;
    int unseen = 0;
    for (int i = 0; i < messages; ++i) {
      Clock::time_point at;
      if (!watch.Seen(names[static_cast<size_t>(i)], at)) {
        // Processed and renamed again before the watch read it, or not processed.
        const std::string& name = names[static_cast<size_t>(i)];
        if (StoredWithNotice(maildirs[static_cast<size_t>(i % watched)], name)) {
          ++unseen;
        } else {
          ++lost;
        }
        continue;
      }
      delays.push_back(std::chrono::duration<double, std::milli>(at - delivered[static_cast<size_t>(i)]).count());
    }
    state.SetIterationTime(took);
    // Exactly once: one notice in the stored message, and one moved file
    // per processed message in the folder.
    const auto moved =
        static_cast<size_t>(std::distance(fs::directory_iterator(machine.SavedFolder()), fs::directory_iterator()));
    for (int i = 0; i < messages; ++i) {
      const std::string& maildir = maildirs[static_cast<size_t>(i % watched)];
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(maildir + "/cur", error)) {
        if (entry.path().filename().string().rfind(names[static_cast<size_t>(i)] + ":", 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t notices = 0;
        for (size_t at = bytes.find(kMovedNotice); at != std::string::npos; at = bytes.find(kMovedNotice, at + 1)) {
          ++notices;
        }
        if (notices == 1) ++once;
      }
    }
    if (moved != static_cast<size_t>(messages + watched)) once = 0;
    state.counters["moved_files"] = static_cast<double>(moved);
    if (lost != 0) {
      state.SkipWithError((std::to_string(lost) + " of " + std::to_string(messages) +
                           " messages did not carry their notice a minute after the last was processed")
                              .c_str());
      break;
    }
    if (unseen != 0) {
      state.SkipWithError((std::to_string(unseen) + " messages carry their notice, but the watch missed when").c_str());
      break;
    }
  }
  state.counters["median_ms"] = Percentile(delays, 0.5);
  state.counters["p99_ms"] = Percentile(delays, 0.99);
  state.counters["max_ms"] = Percentile(delays, 1.0);
  state.counters["once"] = static_cast<double>(once);
  const size_t tenth = std::max<size_t>(1, delays.size() / 10);
  if (delays.size() >= 2 * tenth) {
    const std::vector<double> first(delays.begin(), delays.begin() + static_cast<std::ptrdiff_t>(tenth));
    const std::vector<double> last(delays.end() - static_cast<std::ptrdiff_t>(tenth), delays.end());
    state.counters["behind_ms"] = Percentile(last, 0.5) - Percentile(first, 0.5);
  }
}

// The bytes of base64 text; line breaks are skipped, and the first other
// character that is not a digit ends it.
std::string DecodeBase64(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char ch : text) {
    int digit = -1;
    if (ch >= 'A' && ch <= 'Z') digit = ch - 'A';
    if (ch >= 'a' && ch <= 'z') digit = ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') digit = ch - '0' + 52;
    if (ch == '+') digit = 62;
    if (ch == '/') digit = 63;
    if (ch == '\r' || ch == '\n') continue;
    if (digit < 0) break;
    bits = (bits << 6) | static_cast<unsigned>(digit);
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// Writes the bytes to a new file in the folder and flushes them: FALSE on
// any failure.
bool WriteFlushed(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && written;
}

// The durable loop: the file work the real-time service does for each
// delivered message, by hand on one thread as fast as it goes, over the same
// Maildirs. The messages are delivered into new/ first (not timed); then per
// message: read whole, its attachment decoded and stored in the folder
// durably (a temporary written and flushed, renamed, the folder flushed: the
// file lasts before the message that points at it changes), the message
// without its attachment and with the notice written into tmp/ and flushed,
// renamed into cur/, its name in new/ removed, and cur/ then new/ flushed
// (as the store does for a message it takes out of new/). Messages per
// second.
double DurableLoop(const std::vector<std::string>& maildirs, const std::string& folder, int messages,
                   const std::string& large) {
  std::vector<std::string> names;
  for (int i = 0; i < messages; ++i) {
    const std::string tag = "dl" + std::to_string(i);
    names.push_back("1736170000.M" + tag + "P1");
    DeliverToNew(maildirs[static_cast<size_t>(i) % maildirs.size()], names.back(),
                 MailMessage("Loop." + tag, tag + ".bin", large));
  }
  constexpr std::string_view kPart = "\r\n--b1\r\nContent-Type: application/octet-stream";
  const auto start = Clock::now();
  for (int i = 0; i < messages; ++i) {
    const std::string& maildir = maildirs[static_cast<size_t>(i) % maildirs.size()];
    const std::string& name = names[static_cast<size_t>(i)];
    const std::string mime = platform_test::ReadAll(maildir + "/new/" + name);
    const size_t part = mime.find(kPart);
    const size_t body = part == std::string::npos ? part : mime.find("\r\n\r\n", part + kPart.size());
    if (body == std::string::npos) VOK_BENCH_FAIL("the loop's message has no attachment");
    const std::string file = "dl" + std::to_string(i) + ".bin";
    const std::string bytes = DecodeBase64(std::string_view(mime).substr(body + 4));
    if (bytes.size() != kLargeBytes || !bench_mail::WriteDurably(folder, file, bytes, true)) {
      VOK_BENCH_FAIL("the loop's attachment is not stored");
    }
    const std::string rewritten = mime.substr(0, part) + "\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                                  kMovedNotice + file + kMovedNoticeEnd + " file://" + folder + "/" + file +
                                  "\r\n--b1--\r\n";
    const std::string temporary = maildir + "/tmp/" + name;
    if (!WriteFlushed(temporary, rewritten) ||
        ::rename(temporary.c_str(), (maildir + "/cur/" + name + ":2,S").c_str()) != 0 ||
        ::unlink((maildir + "/new/" + name).c_str()) != 0 || !bench_mail::FlushFolder(maildir + "/cur") ||
        !bench_mail::FlushFolder(maildir + "/new")) {
      VOK_BENCH_FAIL("the loop's message is not saved");
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return seconds > 0 ? messages / seconds : 0;
}

// The CPU time the process has used so far, in seconds.
double ProcessSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// BM_RealTimeRate (rate, messages, mailboxes): the real-time service at a
// delivery rate over many mailboxes beside its durable loop in the same run.
// As BM_RealTimeDelay, the processor watches the mailboxes and the messages
// are delivered into their new/ in turn at the rate (0: all at once, which
// measures how fast it goes when saturated), each with an attachment the
// policy moves; a message's delay runs from its delivery until the watch
// sees the rewritten message in cur/. Once the processor has stopped, the
// durable loop does the same file work on the same Maildirs (DurableLoop,
// at most 1000 messages). Counters: sustained_per_s (the messages over the
// time from the first delivery until the last one was rewritten: the
// delivery rate when it keeps up, its saturation rate when not), median_ms
// and p99_ms (nearest rank) of the delays, cores (the process's CPU time over
// that time: the service's threads, the deliveries and the watch),
// durable_per_s, and vs_durable (sustained_per_s over durable_per_s; at rate
// 0 the ratio of the saturation rates).
void BM_RealTimeRate(benchmark::State& state) {
  Program();
  const int rate = static_cast<int>(state.range(0));
  const int messages = static_cast<int>(state.range(1));
  const int watched = static_cast<int>(state.range(2));
  g_assignments = 1;
  g_mailboxCap = watched;
  std::vector<double> delays;
  double sustained = 0;
  double durable = 0;
  double cores = 0;
  const std::string large = platform_test::PseudoRandomBytes(kLargeBytes, 19);
  for (auto _ : state) {
    RealTimeRun run;
    if (!StartRealTime(state, watched, run)) break;
    Machine& machine = run.world->machine;
    const std::vector<std::string>& maildirs = run.maildirs;
    NoticeWatch& watch = *run.watch;
    std::vector<std::string> names(static_cast<size_t>(messages));
    std::vector<Clock::time_point> delivered(static_cast<size_t>(messages));
    const double cpuBefore = ProcessSeconds();
    const auto begin = Clock::now();
    for (int i = 0; i < messages; ++i) {
      if (rate > 0) std::this_thread::sleep_until(begin + std::chrono::microseconds(1000000LL * i / rate));
      const std::string tag = "rr" + std::to_string(i);
      names[static_cast<size_t>(i)] = "1736160000.M" + tag + "P1";
      DeliverToNew(maildirs[static_cast<size_t>(i % watched)], names[static_cast<size_t>(i)],
                   MailMessage("Rate." + tag, tag + ".bin", large));
      delivered[static_cast<size_t>(i)] = Clock::now();
    }
    // A saturated run gets its backlog's time on top of the minute.
    const auto end = Clock::now() + std::chrono::minutes(1) + std::chrono::milliseconds(50LL * messages);
    while (watch.Count() < static_cast<size_t>(watched + messages) && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double cpu = ProcessSeconds() - cpuBefore;
    const double took = std::chrono::duration<double>(Clock::now() - begin).count();
    if (!StopProcessor(run.processor, run.world)) {
      state.SkipWithError(kNotStopped);
      break;
    }
    int lost = 0;
    int unseen = 0;
    auto last = begin;
    for (int i = 0; i < messages; ++i) {
      const std::string& name = names[static_cast<size_t>(i)];
      Clock::time_point at;
      if (!watch.Seen(name, at)) {
        // Processed and renamed again before the watch read it, or not processed.
        if (StoredWithNotice(maildirs[static_cast<size_t>(i % watched)], name)) {
          ++unseen;
        } else {
          ++lost;
        }
        continue;
      }
      last = std::max(last, at);
      delays.push_back(std::chrono::duration<double, std::milli>(at - delivered[static_cast<size_t>(i)]).count());
    }
    run.watch.reset();
    state.SetIterationTime(took);
    const auto moved =
        static_cast<size_t>(std::distance(fs::directory_iterator(machine.SavedFolder()), fs::directory_iterator()));
    if (lost != 0) {
      state.SkipWithError((std::to_string(lost) + " of " + std::to_string(messages) +
                           " messages did not carry their notice in the time given after the last delivery")
                              .c_str());
      break;
    }
    if (unseen != 0 || moved != static_cast<size_t>(messages + watched)) {
      state.SkipWithError((std::to_string(unseen) + " messages not seen by the watch, " + std::to_string(moved) +
                           " files moved for " + std::to_string(messages + watched) + " messages")
                              .c_str());
      break;
    }
    const double span = std::chrono::duration<double>(last - begin).count();
    sustained = span > 0 ? messages / span : 0;
    cores = span > 0 ? cpu / span : 0;
    const std::string folder = machine.root.Path() + "/durable";
    fs::create_directories(folder);
    durable = DurableLoop(maildirs, folder, std::min(messages, 1000), large);
  }
  state.counters["sustained_per_s"] = sustained;
  state.counters["median_ms"] = Percentile(delays, 0.5);
  state.counters["p99_ms"] = Percentile(delays, 0.99);
  state.counters["cores"] = cores;
  state.counters["durable_per_s"] = durable;
  state.counters["vs_durable"] = durable > 0 ? sustained / durable : 0;
}

}  // namespace

// Full sizes: 200 mailboxes of 500 messages; the test run takes the small ones.
BENCHMARK(BM_MailboxAssignment)
    ->ArgNames({"mailboxes", "messages", "workers"})
    ->ArgsProduct({{200}, {500}, {1, 2, 4, 8}})
    ->ArgsProduct({{8}, {3}, {1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Full sizes: 10, 100 and 300 messages per second over 20 mailboxes, and
// 10,000 messages into 100 mailboxes with the directory down for 40 s in
// the middle; the test run takes the small one.
BENCHMARK(BM_RealTimeDelay)
    ->ArgNames({"rate", "messages", "mailboxes", "outage_s"})
    ->Args({10, 200, 20, 0})
    ->Args({100, 2000, 20, 0})
    ->Args({300, 3000, 20, 0})
    ->Args({100, 10000, 100, 40})
    ->Args({100, 5, 4, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Full sizes: 25, 50 and 100 messages per second for 30 s each into 100
// mailboxes, 100 a second for 100 s, and 1500 delivered at once (the
// saturation rate); the test run takes the small one.
BENCHMARK(BM_RealTimeRate)
    ->ArgNames({"rate", "messages", "mailboxes"})
    ->Args({25, 750, 100})
    ->Args({50, 1500, 100})
    ->Args({100, 3000, 100})
    ->Args({100, 10000, 100})
    ->Args({0, 1500, 100})
    ->Args({50, 5, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
