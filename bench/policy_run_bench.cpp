// The policy run over a mailbox: one policy of five rules read from its
// configuration file (message size over 1 MB, received more than two years
// ago, "invoice" in the subject, at least one attachment, and attachments of
// more than 50 KB moved into a folder with a notice and link left in the
// body) applied by the mailbox's object processed with policies to a
// directory user's Inbox of N generated messages, 30 % of them with an
// attachment of 100 KB. Beside it, in the same run, the same work written as
// a straight loop over GMime: each message file parsed, the four tests made,
// the large attachments written to files, dropped from the message and a
// notice line added, the message written to a new file and renamed over the
// old one; and the same loop writing durably, with the flushes a safe mail
// store needs (each file flushed before its rename, an attachment's folder
// before its message is replaced, the messages' folder once at the end).
// Counters: messages_per_second of the policy run, gmime_ratio and
// durable_ratio (its time over each loop's), us_per_message (for the growth
// from 10^3 to 10^4), and run_ms, gmime_ms and durable_ms (each side's time
// per run).
//
// On the same mailbox: the same policy run in analysis mode (every rule
// tests every message and counts what it would do, nothing changes), and
// the analyser's run over the mailbox, chosen in its mailbox assignment
// through the directory, with its own policy whose one rule tests nothing
// and reports every attachment (the report's page templates are not
// installed here, so its one summary file per mailbox is not written). The
// analyser's benchmark also runs the policy in analysis mode on the same
// mailbox beside it (the analyser changes nothing): analysis_ratio is the
// analyser's time over that run's. Both check that every message of the
// mailbox was examined and that no attachment was moved.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_mail.h"
#include "config/classes.h"
#include "directory/accounts/ad_settings.h"
#include "directory/classes.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_object.h"
#include "engine/classes.h"
#include "engine/condition_types.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapi/options/mapi_options.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/classes.h"
#include "mapiactions/conditions/message_date_conditions.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/winreg/winreg.h"
#include "product/analyser/analyser.h"
#include "product/assignments/assignments.h"
#include "product/classes.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/processing/processing_records.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "config/seams.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/directory_server.h"
#include "testsupport/fake_application.h"
#include "testsupport/mime_text.h"
#include "testsupport/test_files.h"

namespace {

constexpr DWORD kPolicyID = 7;

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "policy_run_bench: %s (line %d)\n", what, line);
  std::abort();
}
#define VOK_BENCH_FAIL(what) Fail(what, __LINE__)

using bench_mail::AttachmentBytes;
using bench_mail::AttachmentName;
using bench_mail::HasAttachment;

// Every fifth message is an invoice; every seventh is three years old.
std::string MakeMessage(int index) {
  const std::string n = std::to_string(index);
  const std::string date = index % 7 == 0 ? "Sat, 15 Dec 2023 07:00:00 +0000" : "Tue, 15 Dec 2026 07:00:00 +0000";
  const std::string head = "Received: from mx.example.org by mail01.example.test; " + date +
                           "\r\nFrom: Sender <sender@example.org>\r\nTo: Liam <liam@example.test>\r\nSubject: " +
                           (index % 5 == 0 ? "Invoice " : "Report ") + n + "\r\nDate: " + date + "\r\nMessage-ID: <" +
                           n + "@example.org>\r\nMIME-Version: 1.0\r\n";
  return bench_mail::MessageWithHead(index, head);
}

using platform_test::WindowsPath;

void Switch(CVOKInfoBlock* block) {
  const mBOOL on(TRUE);
  if (block == nullptr || !block->SetDataItemValue(u"Enabled", &on)) VOK_BENCH_FAIL("a member is missing");
}

CZPQJRuleMessage* AddRule(CZPQJPolicy& policy, DWORD configId) {
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  if (rule == nullptr) VOK_BENCH_FAIL("no rule");
  rule->SetConfigID(configId);
  return rule;
}

// The program's classes, once.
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
    testing_directory::SharedDirectoryServer();
    g_mime_init();
  }
};

// One machine root with the directory user's Maildir of N messages (and, when
// asked, a copy of the same files for the GMime loop), the policy's file, the
// reports folder, the application the mail logons reach and the test's texts
// and resources.
struct Machine {
  explicit Machine(int count, bool gmimeCopy = true) {
    app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    app.SetText(25000296, u"C:\\Settings\\Policies Mailbox");
    app.SetText(15000516, CString(u"Linked Attachments.txt"));
    // The service's reports folder, which the analyser's rule is given.
    app.SetResolver([reports = CString(WindowsPath(root.Path() + "/reports").c_str())](
                        const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      if (path == CString(u"Application.FolderPathReports")) {
        out = CVOKString(reports);
        return TRUE;
      }
      CVOKErrors errors;
      return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                   VOKPlaceholderResources{});
    });
    app.SetResourceFile(CString(u"QK Attachment Information Moved.dat"),
                        CString(u"The attachment <%ResultFile.FullName%> was moved to "
                                u"&#HYPERLINK\"<%ResultFile.Hyperlink%>\";"));
    app.SetResourceFile(CString(u"Attachment Information Header.txt"),
                        CString(u"Attachments of this message were moved or removed by Mail Steward:"));
    std::filesystem::create_directories(root.Path() + "/drive_c/Settings/Policies Mailbox");
    for (const char* folder : {"/moved", "/gmime", "/gmime-files", "/durable", "/durable-files", "/reports"}) {
      std::filesystem::create_directories(root.Path() + folder);
    }
    if (!platform_test::MakeSystemFolder()) VOK_BENCH_FAIL("no folder");
    if (!platform_test::NameMailClientLibrary()) VOK_BENCH_FAIL("no mail client");
    if (GetCurrentThreadInfo() == nullptr) VOKRegisterThreadInfo(GetCurrentThreadId(), &thread);
    CZAVOKMapiInit init;
    if (!init.Execute(nullptr)) VOK_BENCH_FAIL("the mail library does not start");
    // The mail logons reach the application and its objects; the texts and
    // resource files stay the benchmark's.
    previousFinder = SystemHooks().resourceFilePath;
    application.Install();
    if (!application.GetAppWideObjects().Initialize()) VOK_BENCH_FAIL("no application objects");
    texts = std::make_unique<CVOKScopedApplication>(&app);
    SystemHooks().resourceFilePath = previousFinder;
    server.AddSubBlock(&options, 0);
    options.GetMessageTextAddCompanyName().SetValue(FALSE);

    const std::string place = platform::MailboxStoreFolder(u"MAIL01", u"user042");
    {
      std::unique_ptr<platform::StoreBackend> store;
      if (platform::OpenMaildirStore(place, platform::StoreKind::kMailbox, true, &store) != S_OK) {
        VOK_BENCH_FAIL("no mailbox");
      }
    }
    for (int i = 0; i < count; ++i) {
      const std::string name = "1797318000.M" + std::to_string(100000 + i) + "P1.bench:2,S";
      const std::string mime = MakeMessage(i);
      std::ofstream(place + "/cur/" + name, std::ios::binary) << mime;
      if (!gmimeCopy) continue;
      std::ofstream(root.Path() + "/gmime/" + name, std::ios::binary) << mime;
      std::ofstream(root.Path() + "/durable/" + name, std::ios::binary) << mime;
    }
    StorePolicy();
    mailbox.SetDN(CString::FromUtf8(testing_directory::SharedDirectoryServer().Expect("USER42_DN")));
    mailbox.SetParentLink(&server);
  }
  ~Machine() {
    mailbox.RemoveAllSubBlocks();
    texts.reset();
    application.EndApplication();
    if (GetCurrentThreadInfo() == &thread) VOKUnregisterThreadInfo(GetCurrentThreadId());
  }

  // The policy of five rules, saved in its file.
  void StorePolicy() {
    CZPQJPolicyExchangeMailbox policy;
    policy.SetConfigID(kPolicyID);
    auto* size = DYNAMIC_DOWNCAST(CZCVOKTypeSize, AddRule(policy, 1)->GetMember(14000015));
    if (size == nullptr) VOK_BENCH_FAIL("no size condition");
    size->SetLimitType(0);
    size->SetUnitsType(1);
    size->SetMoreThan(1);
    Switch(size);
    auto* received = DYNAMIC_DOWNCAST(CZCVOKMapiMessageReceived, AddRule(policy, 2)->GetMember(14000017));
    if (received == nullptr) VOK_BENCH_FAIL("no date condition");
    received->SetType(0);
    received->SetPeriod(CZCVOKTypeDate::kDays, 730);
    Switch(received);
    CVOKInfoBlock* words = AddRule(policy, 3)->GetMember(14000007);
    CVOKArrayString list;
    list.Add(CString(u"invoice"));
    if (words == nullptr || !words->SetDataItemValue(u"WordList", &list)) VOK_BENCH_FAIL("no words condition");
    Switch(words);
    CVOKInfoBlock* attachments = AddRule(policy, 4)->GetMember(14000016);
    const mDWORD none(0);  // more attachments than none
    if (attachments == nullptr || !attachments->SetDataItemValue(u"NumberOfAttachments", &none)) {
      VOK_BENCH_FAIL("no attachments condition");
    }
    Switch(attachments);
    auto* part = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, AddRule(policy, 5)->GetAttachmentRule());
    if (part == nullptr) VOK_BENCH_FAIL("no attachment rule");
    auto* large = DYNAMIC_DOWNCAST(CZCVOKTypeSize, part->GetMember(CZPQJRuleAttachment::kSizeConditionID));
    auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, part->GetMember(CZPQJRuleAttachment::kMoveID));
    if (large == nullptr || move == nullptr) VOK_BENCH_FAIL("no attachment members");
    large->SetLimitType(0);
    large->SetUnitsType(0);
    large->SetMoreThan(50);
    Switch(large);
    move->GetOptionsLocation().GetSubfolder().SetValue(FALSE);
    move->GetOptionsLocation().GetNetworkFolder().SetFullPath(
        CString((WindowsPath(root.Path() + "/moved") + u"\\").c_str()));
    move->GetOptionsSubfolder().GetCreateStructure().SetValue(FALSE);
    Switch(move);
    if (!policy.SaveConfig(FALSE)) VOK_BENCH_FAIL("the policy is not saved");
  }

  // What a run's rules counted: the attachments they processed (moved, or in
  // an analysis that would be; the analyser's rule reports every one) and the
  // fewest messages any rule examined.
  struct Counts {
    ULONGLONG attachments = 0;
    ULONGLONG examined = 0;
  };

  static Counts Count(CZIBQJAssociatedIntervalLogProcessing& record) {
    Counts counts;
    CZIBQJRulesMessageAssociatedProcessing& rules = record.m_policyProcessing.m_rulesProcessing;
    bool first = true;
    for (INT i = 0; i < rules.GetCount(); ++i) {
      auto* rule = static_cast<CZIBQJRuleMessageAssociatedProcessing*>(rules.GetObjectAt(i));
      if (rule == nullptr) continue;
      counts.attachments += rule->m_attachmentsProcessedTotal.GetValue();
      const ULONGLONG examined = rule->m_messagesExaminedTotal.GetValue();
      counts.examined = first ? examined : std::min(counts.examined, examined);
      first = false;
    }
    return counts;
  }

  // The policy run over the mailbox, in analysis mode when asked.
  Counts Run(BOOL analysis = FALSE) {
    CZPQJAssignmentExchangeMailboxes assignment;
    assignment.SetParentLink(&server);
    assignment.SetWriteIntervalLogs(FALSE);
    auto* runner =
        DYNAMIC_DOWNCAST(CZPQJExchangeMailboxWithPolicies, assignment.FindSubBlock(CString(u"PoliciesMessages")));
    if (runner == nullptr) VOK_BENCH_FAIL("no runner");
    runner->SetAnalysis(analysis);
    CZPQJPolicyExchangeMailbox selected;
    selected.SetConfigID(kPolicyID);
    if (runner->GetPoliciesSelected().AddAssociated(&selected) == nullptr) VOK_BENCH_FAIL("no policy");
    CZIBQJAssociatedIntervalLogProcessing record;
    assignment.SetCurrentRecord(&record);
    const BOOL ran = runner->Run(&mailbox, FALSE);
    assignment.SetCurrentRecord(nullptr);
    mailbox.RemoveAllSubBlocks();
    if (!ran) {
      CVOKString text;
      runner->GetErrorsText(text, TRUE, TRUE);
      std::fprintf(stderr, "%s\n", text.GetCString().ToUtf8().c_str());
      VOK_BENCH_FAIL("the run failed");
    }
    return Count(record);
  }

  // The analyser over the mailbox, chosen in the analyser's mailbox
  // assignment through the directory; what its one rule counted.
  Counts Analyse() {
    CZPQJAnalyzer analyser;
    analyser.SetObjectType(CZPQJAnalyzer::kObjectMailboxes);
    CZIBVOKExchangeServer& exchange = analyser.GetExchangeServer();
    exchange.SetDN(CString::FromUtf8(testing_directory::SharedDirectoryServer().Expect("SERVER1_DN")));
    exchange.GetDisplayNameItem() = CVOKString(u"MAIL01");
    CVOKInfoBlock* directoryOptions = exchange.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1);
    if (directoryOptions == nullptr) VOK_BENCH_FAIL("no directory options");
    CVOKReadSuppressScope defaults(directoryOptions);
    CZPQJAnalyzerAssignmentExchangeMailbox& assignment = analyser.GetMailboxAssignment();
    CZCVOKExchangeMailboxSpecific& specific = assignment.GetMailboxSpecific();
    if (specific.GetSelected().AddAssociatedFrom(&mailbox) == nullptr || !specific.PrepareSelectedMailboxes()) {
      VOK_BENCH_FAIL("the mailbox is not chosen");
    }
    Switch(&specific);
    if (!analyser.Run(&analyser, FALSE)) {
      CVOKString text;
      analyser.GetErrorsText(text, TRUE, TRUE);
      std::fprintf(stderr, "%s\n", text.GetCString().ToUtf8().c_str());
      VOK_BENCH_FAIL("the analysis failed");
    }
    CVOKInfoBlocksAssociated* objects = assignment.GetLogAssociatedObjects();
    if (objects == nullptr || objects->GetCount() != 1) VOK_BENCH_FAIL("the mailbox was not analysed");
    auto* record = DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, objects->GetAt(0)->GetProcessing());
    if (record == nullptr || record->m_status.GetValue() != CZPVOKAssignment::kObjectCompleted) {
      VOK_BENCH_FAIL("the mailbox's analysis did not complete");
    }
    return Count(*record);
  }

  platform::ScopedMachineRoot root;
  CFakeApplication app;
  CVOKScopedApplication installed{&app};
  CZIBVOKThreadInfo thread;
  CVOKApp application;
  std::unique_ptr<CVOKScopedApplication> texts;
  CString (*previousFinder)(const CString&) = nullptr;
  CZIBVOKADServer server;
  CZIBVOKMapiOptionsGlobal options;
  CZIBVOKExchangeMailbox mailbox;
};

// The straight loop over GMime: the same tests and the same file writes,
// over the copy of the mailbox in the folder (under the machine root), the
// attachments written into the folder's "-files" sibling. With durable,
// each write is made as a safe mail store makes it: an attachment's bytes
// flushed before the rename that puts them in place and its folder flushed
// before the message that points at it is replaced; the message's new bytes
// flushed before they replace the old ones; the messages' folder flushed
// once at the end, before a run could record them done. The number of
// attachments moved.
int GMimeLoop(Machine& machine, const std::string& copy, bool durable) {
  const std::string folder = machine.root.Path() + "/" + copy;
  const std::string files = folder + "-files";
  // The names first: the durable writes add temporary files to the folder.
  std::vector<std::filesystem::path> messages;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) messages.push_back(entry.path());
  const gint64 twoYearsAgo = g_get_real_time() / G_USEC_PER_SEC - 730LL * 24 * 3600;
  int moved = 0;
  size_t counted = 0;
  for (const std::filesystem::path& path : messages) {
    const std::string bytes = platform_test::ReadAll(path.string());
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (message == nullptr) VOK_BENCH_FAIL("a message does not parse");
    // The four tests.
    counted += bytes.size() > 1024 * 1024 ? 1 : 0;
    GDateTime* date = g_mime_message_get_date(message);
    counted += date != nullptr && g_date_time_to_unix(date) < twoYearsAgo ? 1 : 0;
    const char* subject = g_mime_message_get_subject(message);
    counted += subject != nullptr && strcasestr(subject, "invoice") != nullptr ? 1 : 0;
    GMimeObject* top = g_mime_message_get_mime_part(message);
    const bool multipart = GMIME_IS_MULTIPART(top) && g_mime_multipart_get_count(GMIME_MULTIPART(top)) > 1;
    counted += multipart ? 1 : 0;
    // The large attachments: written to files, dropped, a notice left.
    bool changed = false;
    if (multipart) {
      auto* mixed = GMIME_MULTIPART(top);
      std::string notice;
      for (int i = g_mime_multipart_get_count(mixed) - 1; i >= 1; --i) {
        GMimeObject* part = g_mime_multipart_get_part(mixed, i);
        if (!GMIME_IS_PART(part)) continue;
        const char* name = g_mime_part_get_filename(GMIME_PART(part));
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        GMimeStream* decoded = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, decoded);
        GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded));
        if (name != nullptr && array->len > 50u * 1024u) {
          const std::string target = files + "/" + name;
          if (durable) {
            if (!bench_mail::WriteDurably(files, name, {reinterpret_cast<const char*>(array->data), array->len},
                                          true)) {
              VOK_BENCH_FAIL("a file cannot be written");
            }
          } else {
            std::FILE* out = std::fopen(target.c_str(), "wb");
            if (out == nullptr) VOK_BENCH_FAIL("a file cannot be written");
            std::fwrite(array->data, 1, array->len, out);
            std::fflush(out);
            std::fclose(out);
          }
          notice += std::string("The attachment ") + name + " was moved to \"file://" + target + "\"\r\n";
          g_mime_multipart_remove_at(mixed, i);
          ++moved;
          changed = true;
        }
        g_object_unref(decoded);
      }
      if (changed) {
        auto* text = GMIME_TEXT_PART(g_mime_multipart_get_part(mixed, 0));
        char* body = g_mime_text_part_get_text(text);
        const std::string next = std::string(body) + notice;
        g_free(body);
        g_mime_text_part_set_text(text, next.c_str());
      }
    }
    if (changed && durable) {
      GMimeStream* out = g_mime_stream_mem_new();
      g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out);
      GByteArray* written = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
      const bool stored = bench_mail::WriteDurably(folder, path.filename().string(),
                                                   {reinterpret_cast<const char*>(written->data), written->len}, false);
      g_object_unref(out);
      if (!stored) VOK_BENCH_FAIL("a message cannot be written");
    } else if (changed) {
      const std::string temp = folder + "/../" + path.filename().string() + ".tmp";
      GMimeStream* out = g_mime_stream_file_open(temp.c_str(), "wb", nullptr);
      if (out == nullptr) VOK_BENCH_FAIL("a message cannot be written");
      g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out);
      g_mime_stream_flush(out);
      g_object_unref(out);
      std::filesystem::rename(temp, path);
    }
    g_object_unref(message);
  }
  if (durable && !bench_mail::FlushFolder(folder)) VOK_BENCH_FAIL("the messages' folder cannot be flushed");
  benchmark::DoNotOptimize(counted);
  return moved;
}

// The attachments of more than 50 KB among N messages.
ULONGLONG LargeAttachments(int count) { return static_cast<ULONGLONG>((count * 3 + 9) / 10); }

void SetMessageCounters(benchmark::State& state, int count, double seconds) {
  const double messages = static_cast<double>(state.iterations() * count);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["messages_per_second"] = messages / seconds;
  state.counters["us_per_message"] = seconds * 1e6 / messages;
}

void BM_PolicyRun(benchmark::State& state) {
  static Classes classes;
  benchmark::DoNotOptimize(&classes);
  const int count = static_cast<int>(state.range(0));
  double runSeconds = 0;
  double gmimeSeconds = 0;
  double durableSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Machine machine(count);
    auto start = std::chrono::steady_clock::now();
    const int looped = GMimeLoop(machine, "gmime", false);
    gmimeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    const int durable = GMimeLoop(machine, "durable", true);
    durableSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    const ULONGLONG moved = machine.Run().attachments;
    runSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const ULONGLONG expected = LargeAttachments(count);
    const bool same =
        moved == expected && static_cast<ULONGLONG>(looped) == expected && static_cast<ULONGLONG>(durable) == expected;
    state.ResumeTiming();
    // Skipped with the timing running: a paused state cannot end.
    if (!same) {
      state.SkipWithError("the run and the loop did not move the same attachments");
      break;
    }
  }
  SetMessageCounters(state, count, runSeconds);
  state.counters["gmime_ratio"] = runSeconds / gmimeSeconds;
  state.counters["durable_ratio"] = runSeconds / durableSeconds;
  // Each side per run, in milliseconds.
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["run_ms"] = 1e3 * runSeconds / runs;
  state.counters["gmime_ms"] = 1e3 * gmimeSeconds / runs;
  state.counters["durable_ms"] = 1e3 * durableSeconds / runs;
}
BENCHMARK(BM_PolicyRun)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Whether an analysis went through every message, counted every large
// attachment (each attachment of the mailbox is one), and moved none.
bool AnalysedEverything(Machine& machine, const Machine::Counts& counts, int count) {
  return counts.examined == static_cast<ULONGLONG>(count) && counts.attachments == LargeAttachments(count) &&
         std::filesystem::is_empty(machine.root.Path() + "/moved");
}

void BM_PolicyRunAnalysisMode(benchmark::State& state) {
  static Classes classes;
  benchmark::DoNotOptimize(&classes);
  const int count = static_cast<int>(state.range(0));
  double runSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Machine machine(count, false);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const Machine::Counts counts = machine.Run(TRUE);
    runSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const bool everything = AnalysedEverything(machine, counts, count);
    state.ResumeTiming();
    if (!everything) {
      state.SkipWithError("the analysis did not go through every message");
      break;
    }
  }
  SetMessageCounters(state, count, runSeconds);
}
BENCHMARK(BM_PolicyRunAnalysisMode)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Analyser(benchmark::State& state) {
  static Classes classes;
  benchmark::DoNotOptimize(&classes);
  const int count = static_cast<int>(state.range(0));
  double analyserSeconds = 0;
  double analysisSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Machine machine(count, false);
    auto start = std::chrono::steady_clock::now();
    const Machine::Counts analysed = machine.Run(TRUE);
    analysisSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    const Machine::Counts counts = machine.Analyse();
    analyserSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const bool everything = AnalysedEverything(machine, counts, count) && AnalysedEverything(machine, analysed, count);
    state.ResumeTiming();
    if (!everything) {
      state.SkipWithError("the analyser did not go through every message");
      break;
    }
  }
  SetMessageCounters(state, count, analyserSeconds);
  state.counters["analysis_ratio"] = analyserSeconds / analysisSeconds;
}
BENCHMARK(BM_Analyser)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
