// The product's mailbox assignments over real mail, through the mailbox
// scheduler's processor, against a private directory server of the fixture
// organisation and Maildir mailboxes.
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
// The figures come from the release build; the test run takes the small
// sizes only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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
#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/winreg/winreg.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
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
#include "system/seams.h"
#include "testsupport/directory_server.h"
#include "testsupport/fake_application.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/mime_text.h"
#include "testsupport/stepping_clock.h"
#include "testsupport/test_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr DWORD kPolicyId = 31;
constexpr DWORD kFirstAssignmentId = 41;
constexpr size_t kLargeBytes = 60 * 1024;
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
  list->RemoveListed(others);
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
    char16_t system[260];
    std::string systemFolder;
    if (GetSystemDirectoryW(system, 260) == 0 || !platform::MapPath(system, systemFolder)) VOK_BENCH_FAIL("no folder");
    fs::create_directories(systemFolder);
    if (!Program().directory.PointMachineRoot()) VOK_BENCH_FAIL("the machine root does not name the directory");
    if (!platform_test::MakeMaildirFixture(root.Path(), {"--messages", "0"})) VOK_BENCH_FAIL("no Maildirs");
    for (const auto& entry : fs::directory_iterator(root.Path() + "/mail/MAIL01")) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && name.rfind("user", 0) == 0) accounts.push_back(name);
    }
    std::sort(accounts.begin(), accounts.end());
    if (!NameMailClientLibrary()) VOK_BENCH_FAIL("no mail client");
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

  static bool NameMailClientLibrary() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Clients\\Mail\\Microsoft Outlook", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
      return false;
    }
    const std::u16string library = u"MSMAPI32.DLL";
    const LONG written = RegSetValueExW(key, u"DllPathEx", 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                                        static_cast<DWORD>((library.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return written == 0;
  }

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

// Stops the processor and waits for it; aborts when it does not stop
// (its threads would still use the blocks below).
void StopProcessor(CZPVOKAssignmentsProcessor* processor) {
  processor->SetStopRequest();
  const auto end = Clock::now() + std::chrono::minutes(5);
  while (!processor->IsDone() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (!processor->IsDone()) VOK_BENCH_FAIL("the processor did not stop within five minutes");
}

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
    // Virtual time from before the schedules are written.
    CSteppingClock clock;
    Machine machine;
    CVOKScopedSeam<VOKAssignmentObjectKinds> kinds{AssignmentObjectKinds()};
    AssignmentObjectKinds().collectObjects = &CollectShare;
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
    StopProcessor(processor);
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

}  // namespace

// Full sizes: 200 mailboxes of 500 messages; the test run takes the small ones.
BENCHMARK(BM_MailboxAssignment)
    ->ArgNames({"mailboxes", "messages", "workers"})
    ->ArgsProduct({{200}, {500}, {1, 2, 4, 8}})
    ->ArgsProduct({{8}, {3}, {1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
