// demo_outcome: says what the demonstration's services did, from what they
// recorded on the machine root that VOK_MACHINE_ROOT names, read with the
// product's own classes: the interval logs of the two assignments as the
// services keep them while they run (with a processing record per mailbox:
// messages examined, attachments moved, the reports written), the single
// share's usage data and its stored files.
//
//   demo_outcome --program-folder DIR --web-folder URL [--server NAME]
//                [--baseline FILE] [--done-file FILE] [--final]
//
// Without --final it watches until it is stopped (SIGTERM, or its parent
// ends). It first notes what the records held at its start in the baseline
// file: a scheduled run done before (an earlier demonstration the same day)
// is said at once as being from before, and so is what the real-time
// service had processed. Once the scheduled run of the interval is done
// (every mailbox's record completed or failed) it prints its outcome
// (mailboxes, messages examined, attachments moved, the files in the single
// share at that end, where the reports lie, the link of one stored file)
// and makes the done file; for each mailbox whose real-time record grows,
// it says what the real-time service processed there and moved. With
// --final (once the services stopped and saved their records whole) it
// prints the scheduled run's outcome as recorded then, the real-time
// service's totals and what the single share recorded in all, each with
// what this run did when the baseline held work from before, writes the
// single share's usage report into the reports folder, and ends. With
// --server every line names the server (a demonstration of several
// servers runs one for each, on each server's machine root); a machine
// root without a single share says nothing of one.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "apps/demo/demo_settings.h"
#include "apps/program.h"
#include "apps/program_arguments.h"
#include "core/containers/ptr.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/associated/associated.h"
#include "config/xml/xml_document.h"
#include "infoblock/config_services.h"
#include "platform/win32/paths.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "product/processing/processing_records.h"
#include "product/singleshare/single_share_usage.h"
#include "service/app.h"
#include "system/files/report_actions.h"
#include "system/files/report_csv.h"
#include "platform/win32/hex.h"

namespace {

namespace fs = std::filesystem;

volatile sig_atomic_t g_stop = 0;

std::string TextOf(const CVOKObject* value) {
  CVOKString text;
  if (value != nullptr) value->GetDisplayText(text, CString());
  return text.GetCString().ToUtf8();
}

fs::path Share() { return fs::path(platform::MachineRoot()) / "drive_c" / "Steward"; }
fs::path ReportsFolder() { return Share() / "Settings" / "Reports Mailbox"; }
fs::path SingleShareFolder() {
  return fs::path(platform::MachineRoot()) / "drive_c" / "inetpub" / "wwwroot" / "SingleShare";
}

CString WindowsPath(const fs::path& path) { return CString(platform::WindowsPathFromLinux(path.string()).c_str()); }

// The Linux path of a path the services recorded; empty when it maps to
// none.
std::string LinuxPath(const CVOKString& recorded) {
  std::string path;
  if (recorded.IsEmpty() || !platform::MapPath(std::u16string(recorded.GetCString().GetString()), path)) return {};
  return path;
}

// What one mailbox's processing record holds.
struct MailboxRecord {
  unsigned messages = 0;
  unsigned moved = 0;
  std::string reportHTM;
  std::string reportCSV;
  // The record's status: completed or failed (the mailbox is done with).
  bool finished = false;
};

// What an assignment's interval log holds: its status and a record per
// mailbox, by name.
struct LogRecord {
  bool read = false;
  DWORD status = 0;
  std::string error;
  std::map<std::string, MailboxRecord> mailboxes;

  // The run is over: the log says so, or every mailbox's record is
  // completed or failed (a scheduled run's log stays open until its
  // interval ends).
  bool Done() const {
    if (!read) return false;
    if (status == CZIBVOKAssignmentIntervalLog::kStatusCompleted ||
        status == CZIBVOKAssignmentIntervalLog::kStatusIncompleteOver ||
        status == CZIBVOKAssignmentIntervalLog::kStatusFailed) {
      return true;
    }
    if (mailboxes.empty()) return false;
    for (const auto& [name, mailbox] : mailboxes) {
      if (!mailbox.finished) return false;
    }
    return true;
  }
  unsigned Messages() const {
    unsigned total = 0;
    for (const auto& [name, mailbox] : mailboxes) total += mailbox.messages;
    return total;
  }
  unsigned Moved() const {
    unsigned total = 0;
    for (const auto& [name, mailbox] : mailboxes) total += mailbox.moved;
    return total;
  }
};

// The interval log of the demonstration's assignment as the service that
// runs it keeps it (its journal applied), read the way the service reads it.
LogRecord ReadLog(const char16_t* service, DWORD assignmentID) {
  LogRecord out;
  CZPQJAssignmentExchangeMailboxes assignment;
  assignment.SetConfigID(assignmentID);
  assignment.SetWriteIntervalLogs(TRUE);
  CZIBVOKAssignmentIntervalLog* log = assignment.GetIntervalLog();
  if (log == nullptr) return out;
  CVOKString name;
  if (!log->GetConfigFileNameWithDataItems(name)) return out;
  const fs::path file = Share() / "Services" / CString(service).ToUtf8() / "Processing" / "Assignments" /
                        (name.GetCString().ToUtf8() + ".dat");
  // Read as the service keeps it (its journal applied), without writing: a
  // reading as the service reads it would delete a log whose interval is
  // over.
  std::error_code error;
  if (!fs::exists(file, error) || !log->ReadAsKept(WindowsPath(file))) return out;
  out.read = true;
  out.status = log->GetStatus();
  out.error = log->GetErrorText().GetCString().ToUtf8();
  CVOKInfoBlocksAssociated& objects = log->GetObjects();
  for (INT i = 0; i < objects.GetCount(); ++i) {
    CVOKInfoBlockAssociated* entry = objects.GetAt(i);
    if (entry == nullptr) continue;
    MailboxRecord& mailbox = out.mailboxes[TextOf(entry->GetValue(CString(u"DisplayName")))];
    auto* processing = DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, entry->GetProcessing());
    if (processing == nullptr) continue;
    mailbox.finished = processing->m_status.GetValue() == CZPVOKAssignment::kObjectCompleted ||
                       processing->m_status.GetValue() == CZPVOKAssignment::kObjectFailed;
    CZIBQJRulesMessageAssociatedProcessing& rules = processing->m_policyProcessing.m_rulesProcessing;
    for (INT j = 0; j < rules.GetCount(); ++j) {
      auto* rule = static_cast<CZIBQJRuleMessageAssociatedProcessing*>(rules.GetObjectAt(j));
      if (rule == nullptr) continue;
      mailbox.messages += rule->m_messagesExaminedTotal.GetValue();
      mailbox.moved += rule->m_attachmentsProcessedTotal.GetValue();
      if (const std::string path = LinuxPath(rule->m_reportAttachmentsHTM); !path.empty()) mailbox.reportHTM = path;
      if (const std::string path = LinuxPath(rule->m_reportAttachmentsCSV); !path.empty()) mailbox.reportCSV = path;
    }
  }
  return out;
}

// The single share's usage data as its service saved it, merged over the
// mailbox stores: files stored and files found stored already.
struct Usage {
  bool read = false;
  unsigned stored = 0;
  unsigned foundStored = 0;
};

bool ReadUsage(CZIBQJSingleShareUsageData& usage) {
  const fs::path file = Share() / "Usage Data" / "2300016200000001.dat";
  return fs::exists(file) && ConfigServices().loadBlockFile != nullptr &&
         ConfigServices().loadBlockFile(&usage, WindowsPath(file));
}

Usage ReadUsageTotals() {
  Usage out;
  CZIBQJSingleShareUsageData usage;
  if (!ReadUsage(usage)) return out;
  out.read = true;
  CVOKPtrAutoDeleteObject merged;
  if (!usage.GetComputedValue(CString(u"UsageDataDaysAll"), merged)) return out;
  auto* record = DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, merged.GetPtr());
  if (record == nullptr) return out;
  for (INT i = 0; i < record->GetDays().GetCount(); ++i) {
    if (const CZIBQJSingleShareUsageDataDay* day = record->GetDays().GetAt(i)) {
      out.stored += day->m_filesSaved.GetValue();
      out.foundStored += day->m_filesNotSaved.GetValue();
    }
  }
  return out;
}

// The usage report of the single share (the shipped definition and
// template), written into the reports folder; its path, empty when the
// share recorded nothing yet or the report failed (said on standard error).
std::string WriteUsageReport() {
  CZIBQJSingleShareUsageData usage;
  if (!ReadUsage(usage)) return {};
  CVOKPtrAutoDeleteObject merged;
  if (!usage.GetComputedValue(CString(u"UsageDataDaysAll"), merged)) return {};
  auto* record = DYNAMIC_DOWNCAST(CZIBQJSingleShareUsageDataMailboxStore, merged.GetPtr());
  if (record == nullptr || record->GetDays().GetCount() == 0) return {};
  CZIBVOKResourceFileData report;
  report.GetResourceFilename() = CVOKString(CString(u"QK Report Single Share Usage Data HTM.dat"));
  // The text is made as the console makes it (for a file of the temporary
  // folder), then written into the reports folder under the same name.
  CZAVOKReportCreate create;
  create.SetTemporaryFile(TRUE);
  CZAVOKReportWrite write;
  bool done = create.RunWithSourceAndDestination(record, &report) != FALSE;
  const fs::path path = ReportsFolder() / "Single Share Usage Data.htm";
  if (done) {
    report.SetFullPath(WindowsPath(path));
    done = write.RunWithSourceAndDestination(record, &report) != FALSE;
  }
  if (!done) {
    CVOKString text;
    (create.GetErrorCount() > 0 ? static_cast<CVOKErrors&>(create) : write).GetErrorsText(text, TRUE, FALSE);
    std::fprintf(stderr, "demo_outcome: the single share's usage report could not be written: %s\n",
                 text.GetCString().ToUtf8().c_str());
    return {};
  }
  return path.string();
}

// The files the single share stored (in its storage folders:
// <extension>\<number>\<name>), in name order.
std::vector<fs::path> StoredFiles() {
  std::error_code error;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(SingleShareFolder(), error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file() && it.depth() == 2) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The link of one file the single share stored: the first in name order.
std::string SampleLink(const std::string& webFolder) {
  const std::vector<fs::path> files = StoredFiles();
  if (files.empty()) return {};
  const std::string relative = fs::relative(files.front(), SingleShareFolder().parent_path()).string();
  // The path's steps as a link: separators and RFC 3986's unreserved
  // characters stay.
  return webFolder + "/" + platform::PercentEncoded(relative, platform::PercentRules{"/-._~"});
}

// The server the lines are about, when the demonstration runs several.
std::string g_server;

void Say(const std::string& line) {
  const std::string said = g_server.empty() ? line : g_server + " " + line;
  std::printf("%s\n", said.c_str());
  std::fflush(stdout);
}

bool HasSingleShare() {
  std::error_code error;
  return fs::is_directory(SingleShareFolder(), error);
}

// What the records held when the watch began: the work of earlier
// demonstrations on the same machine root (the same day's interval logs,
// the single share's usage data).
struct Baseline {
  bool scheduledDone = false;
  unsigned scheduledMessages = 0;
  unsigned scheduledMoved = 0;
  unsigned realTimeMessages = 0;
  unsigned realTimeMoved = 0;
  unsigned stored = 0;
  unsigned foundStored = 0;

  bool Scheduled() const { return scheduledMessages > 0 || scheduledMoved > 0; }
  bool RealTime() const { return realTimeMessages > 0 || realTimeMoved > 0; }
  bool Usage() const { return stored > 0 || foundStored > 0; }
};

// The baseline file: one "name number" line per figure. A file that is
// missing or unreadable is no work from before.
Baseline ReadBaseline(const std::string& file) {
  Baseline out;
  if (file.empty()) return out;
  std::ifstream in(file);
  const std::map<std::string, unsigned*> figures = {
      {"scheduled-done", nullptr},
      {"scheduled-messages", &out.scheduledMessages},
      {"scheduled-moved", &out.scheduledMoved},
      {"real-time-messages", &out.realTimeMessages},
      {"real-time-moved", &out.realTimeMoved},
      {"stored", &out.stored},
      {"found-stored", &out.foundStored},
  };
  std::string name;
  unsigned long long value = 0;
  while (in >> name >> value) {
    const auto figure = figures.find(name);
    if (figure == figures.end() || value > 0xFFFFFFFFull) continue;
    if (figure->second == nullptr) {
      out.scheduledDone = value != 0;
    } else {
      *figure->second = static_cast<unsigned>(value);
    }
  }
  return out;
}

void WriteBaseline(const std::string& file, const Baseline& baseline) {
  if (file.empty()) return;
  const std::string temporary = file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "scheduled-done " << (baseline.scheduledDone ? 1 : 0) << "\n"
        << "scheduled-messages " << baseline.scheduledMessages << "\n"
        << "scheduled-moved " << baseline.scheduledMoved << "\n"
        << "real-time-messages " << baseline.realTimeMessages << "\n"
        << "real-time-moved " << baseline.realTimeMoved << "\n"
        << "stored " << baseline.stored << "\n"
        << "found-stored " << baseline.foundStored << "\n";
    if (!out) return;
  }
  std::error_code error;
  fs::rename(temporary, file, error);
}

unsigned Less(unsigned total, unsigned before) { return total - std::min(total, before); }

std::string Plural(unsigned count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The scheduled run's outcome as its interval log records it; at the stop
// (final) a run not complete yet is said to be so.
void SayScheduledOutcome(const LogRecord& log, const std::string& webFolder, bool final) {
  if (log.status == CZIBVOKAssignmentIntervalLog::kStatusFailed) {
    Say("Scheduled run failed: " + (log.error.empty() ? std::string("see the scheduler's log") : log.error));
    return;
  }
  // The sample report is one that lists attachments, when a mailbox had any
  // moved.
  std::string report;
  for (const auto& [name, mailbox] : log.mailboxes) {
    if (mailbox.reportHTM.empty()) continue;
    if (report.empty() || mailbox.moved > 0) report = mailbox.reportHTM;
    if (mailbox.moved > 0) break;
  }
  Say(std::string(log.Done() ? "Scheduled run complete: "
                             : (final ? "Scheduled run stopped before its end: " : "Scheduled run: ")) +
      Plural(static_cast<unsigned>(log.mailboxes.size()), "mailbox", "mailboxes") + ", " +
      Plural(log.Messages(), "message", "messages") + " examined, " + Plural(log.Moved(), "attachment", "attachments") +
      " moved.");
  // The share's files as they are at the run's end; what its usage data
  // counted (saved every few minutes, so behind the run until the stop) is
  // said at the stop.
  if (!final && HasSingleShare()) {
    Say("Single share:      " + Plural(static_cast<unsigned>(StoredFiles().size()), "file", "files") +
        " in the share at the run's end (one per distinct attachment; files stored and found stored already "
        "are said at the stop)");
  }
  Say("Reports:           " + ReportsFolder().string() +
      "/ (per mailbox: <mailbox> - <rule> - Attachments.htm and .csv)");
  if (!report.empty()) Say("A report:          " + report);
  if (const std::string link = SampleLink(webFolder); !link.empty()) Say("A stored file:     " + link);
}

// What the real-time service did since the last reading: a line per mailbox
// whose record grew (the service hands each mailbox's statistics over after
// every walk of its inbox and every delivery that ran the policy).
void SayRealTimeGrowth(const LogRecord& log, std::map<std::string, MailboxRecord>& seen) {
  for (const auto& [name, mailbox] : log.mailboxes) {
    const MailboxRecord& before = seen[name];
    if (mailbox.messages > before.messages) {
      const unsigned moved = mailbox.moved - std::min(mailbox.moved, before.moved);
      std::string line = "Real time:         " + name + ": " +
                         Plural(mailbox.messages - before.messages, "message", "messages") + " processed, " +
                         Plural(moved, "attachment", "attachments") + " moved";
      if (moved > 0 && !mailbox.reportHTM.empty()) line += " (report: " + mailbox.reportHTM + ")";
      Say(line);
    }
    seen[name] = mailbox;
  }
}

// A policy file that is not well formed: the services log it by its share
// path and leave its policy out of every run. One line names it as it lies
// on this machine, with the line where it stops being well formed.
void SayDamagedPolicies() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Share() / "Settings" / "Policies Mailbox", error)) {
    if (entry.path().extension() != ".dat" || ConfigServices().loadBlockFile == nullptr) continue;
    CZPQJPolicyExchangeMailbox policy;
    if (ConfigServices().loadBlockFile(&policy, WindowsPath(entry.path())) ||
        !policy.HasErrorCode(VOK_ERROR_XML_TOKENIZER)) {
      continue;
    }
    CVOKString reasons;
    policy.GetErrorsText(reasons, TRUE, FALSE);
    std::string reason = reasons.GetCString().ToUtf8();
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    const size_t at = reason.find("(line ");
    const std::string line =
        at == std::string::npos ? std::string() : reason.substr(at + 6, reason.find(')', at) - at - 6);
    Say("Policy damaged:    " + entry.path().string() + (line.empty() ? std::string() : ", line " + line) +
        ": its policy is not run until the file is mended (" + reason + ")");
  }
}

void MakeDoneFile(const std::string& doneFile) {
  if (doneFile.empty()) return;
  if (FILE* file = std::fopen(doneFile.c_str(), "w")) std::fclose(file);
}

int Watch(const std::string& webFolder, const std::string& doneFile, const std::string& baselineFile) {
  SayDamagedPolicies();
  bool scheduledSaid = false;
  std::map<std::string, MailboxRecord> realTimeSeen;
  // What the records held before this start is no work of this run: a
  // scheduled run already done (the same day's interval) is said as such
  // at once, and the real-time lines count from here.
  Baseline baseline;
  const LogRecord scheduledBefore = ReadLog(kVOKDemoServices[0].name, kVOKDemoScheduledConfigID);
  const LogRecord realTimeBefore = ReadLog(kVOKDemoServices[1].name, kVOKDemoRealTimeConfigID);
  baseline.scheduledDone = scheduledBefore.Done();
  baseline.scheduledMessages = scheduledBefore.Messages();
  baseline.scheduledMoved = scheduledBefore.Moved();
  baseline.realTimeMessages = realTimeBefore.Messages();
  baseline.realTimeMoved = realTimeBefore.Moved();
  if (HasSingleShare()) {
    const Usage usage = ReadUsageTotals();
    baseline.stored = usage.stored;
    baseline.foundStored = usage.foundStored;
  }
  WriteBaseline(baselineFile, baseline);
  if (baseline.scheduledDone) {
    Say("Scheduled run:     already done before this start (today's run, from before): " +
        Plural(static_cast<unsigned>(scheduledBefore.mailboxes.size()), "mailbox", "mailboxes") + ", " +
        Plural(scheduledBefore.Messages(), "message", "messages") + " examined, " +
        Plural(scheduledBefore.Moved(), "attachment", "attachments") +
        " moved then; the scheduler runs the assignment again in its next interval.");
    scheduledSaid = true;
    MakeDoneFile(doneFile);
  }
  if (baseline.RealTime()) {
    Say("Real time:         before this start (from before): " +
        Plural(baseline.realTimeMessages, "message", "messages") + " processed, " +
        Plural(baseline.realTimeMoved, "attachment", "attachments") + " moved; what follows is this run's.");
  }
  realTimeSeen = realTimeBefore.mailboxes;
  const pid_t parent = ::getppid();
  while (g_stop == 0 && ::getppid() == parent) {
    if (!scheduledSaid) {
      const LogRecord scheduled = ReadLog(kVOKDemoServices[0].name, kVOKDemoScheduledConfigID);
      if (scheduled.Done()) {
        SayScheduledOutcome(scheduled, webFolder, false);
        scheduledSaid = true;
        // The demonstration starts the real-time service once the
        // scheduled run is done: each attachment is moved by one of them.
        MakeDoneFile(doneFile);
      }
    }
    const LogRecord realTime = ReadLog(kVOKDemoServices[1].name, kVOKDemoRealTimeConfigID);
    if (realTime.read) SayRealTimeGrowth(realTime, realTimeSeen);
    for (int i = 0; i < 5 && g_stop == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

int Final(const std::string& webFolder, const std::string& baselineFile) {
  const Baseline before = ReadBaseline(baselineFile);
  // The services saved their logs whole as they stopped.
  const LogRecord scheduled = ReadLog(kVOKDemoServices[0].name, kVOKDemoScheduledConfigID);
  if (scheduled.read) {
    SayScheduledOutcome(scheduled, webFolder, true);
    if (before.Scheduled()) {
      Say("  This run:        " + Plural(Less(scheduled.Messages(), before.scheduledMessages), "message", "messages") +
          " examined, " + Plural(Less(scheduled.Moved(), before.scheduledMoved), "attachment", "attachments") +
          " moved by the scheduled run; the rest is from before this start.");
    }
  } else {
    Say("Scheduled run:     nothing recorded yet (the scheduler had not begun its run)");
  }
  const LogRecord realTime = ReadLog(kVOKDemoServices[1].name, kVOKDemoRealTimeConfigID);
  if (realTime.read) {
    Say("Real time:         " + Plural(realTime.Messages(), "message", "messages") + " processed, " +
        Plural(realTime.Moved(), "attachment", "attachments") + " moved, in all");
    if (before.RealTime()) {
      Say("  This run:        " + Plural(Less(realTime.Messages(), before.realTimeMessages), "message", "messages") +
          " processed, " + Plural(Less(realTime.Moved(), before.realTimeMoved), "attachment", "attachments") +
          " moved in real time; the rest is from before this start.");
    }
  }
  const Usage usage = HasSingleShare() ? ReadUsageTotals() : Usage{};
  if (usage.read) {
    Say("Single share:      " + Plural(usage.stored, "file", "files") + " stored, " +
        Plural(usage.foundStored, "file", "files") + " found stored already, in all");
    if (before.Usage()) {
      Say("  This run:        " + Plural(Less(usage.stored, before.stored), "file", "files") + " stored, " +
          Plural(Less(usage.foundStored, before.foundStored), "file", "files") +
          " found stored already; the rest is from before this start.");
    }
  }
  if (const std::string report = WriteUsageReport(); !report.empty()) Say("Usage report:      " + report);
  return 0;
}

}  // namespace

constexpr VOKProgramDescription kDemoOutcome = {
    "demo_outcome",
    "Says what the demonstration's services of Mail Steward did, from what they\n"
    "recorded on the machine root: the assignments' interval logs, the single\n"
    "share's usage data and its stored files.\n",
    "--program-folder DIR --web-folder URL [--server NAME] [--baseline FILE] [--done-file FILE] [--final]",
    "Without --final it watches until SIGTERM or SIGINT, and says the scheduled\n"
    "run's outcome once the run is done.\n",
    "  --program-folder DIR  the folder with one folder per service of the\n"
    "                        demonstration\n"
    "  --web-folder URL      the address the single share's web folder is served at\n"
    "  --server NAME         the server the machine root is, named on every line\n"
    "  --baseline FILE       what the records held at the watch's start (written\n"
    "                        by the watch, read with --final)\n"
    "  --done-file FILE      made once the scheduled run is done\n"
    "  --final               say what the stopped services recorded in all, write\n"
    "                        the single share's usage report, and end\n",
    "  <machine root>/    the machine the demonstration runs on\n",
};

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  if (const int answered = VOKProgramOptions(
          argc, argv, kDemoOutcome, {"--program-folder", "--web-folder", "--done-file", "--server", "--baseline"},
          {"--final"}, options);
      answered >= 0) {
    return answered;
  }
  const bool final = options.count("--final") != 0;
  if (options["--program-folder"].empty() || options["--web-folder"].empty()) return VOKProgramUsage(kDemoOutcome);
  struct sigaction action {};
  action.sa_handler = [](int) { g_stop = 1; };
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);

  VOKStartProgramLibraries();
  CVOKApp app;
  app.Install();
  // The resource texts (the report's definition and template among them)
  // come from the server's share, as the services read them.
  app.SetAppPath(CString(u"C:\\") + CString(kVOKDemoShareName) + CString(u"\\"));
  if (!app.LoadResources()) {
    std::fprintf(stderr, "demo_outcome: the resource texts in %s cannot be read\n", Share().string().c_str());
    return 1;
  }
  g_server = options["--server"];
  const int code = final ? Final(options["--web-folder"], options["--baseline"])
                         : Watch(options["--web-folder"], options["--done-file"], options["--baseline"]);
  app.EndApplication();
  return code;
}
