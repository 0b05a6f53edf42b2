// demo_outcome: says what the demonstration's services did, from what they
// recorded on the machine root that VOK_MACHINE_ROOT names, read with the
// product's own classes: the interval logs of the two assignments as the
// services keep them while they run (with a processing record per mailbox:
// messages examined, attachments moved, the reports written), the single
// share's usage data and its stored files.
//
//   demo_outcome --program-folder DIR --web-folder URL [--done-file FILE] [--final]
//
// Without --final it watches until it is stopped (SIGTERM, or its parent
// ends): once the scheduled run of the interval is done (every mailbox's
// record completed or failed) it prints its outcome (mailboxes, messages
// examined, attachments moved, the files in the single share and what its
// usage data last counted stored and found stored already, where the
// reports lie, the link of one stored file) and makes the done file; for
// each mailbox whose real-time record grows, it says what the real-time
// service processed there and moved. With --final (once the services
// stopped and saved their records whole) it prints the scheduled run's
// outcome as recorded then, the real-time service's totals and what the
// single share recorded in all, writes the single share's usage report into
// the reports folder, and ends.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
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

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Plural(unsigned count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The local time of day a file was last written, "HH:MM:SS"; empty when it
// cannot be read.
std::string WrittenAt(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {};
  struct tm local {};
  if (::localtime_r(&status.st_mtime, &local) == nullptr) return {};
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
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
  if (!final) {
    Say("Single share:      " + Plural(static_cast<unsigned>(StoredFiles().size()), "file", "files") +
        " in the share so far (one per distinct attachment)");
    const Usage usage = ReadUsageTotals();
    if (usage.read) {
      const std::string at = WrittenAt(Share() / "Usage Data" / "2300016200000001.dat");
      Say("Usage data:        " + Plural(usage.stored, "file", "files") + " stored, " +
          Plural(usage.foundStored, "file", "files") + " found stored already, as saved" +
          (at.empty() ? std::string() : " at " + at) + " (saved every 2 minutes and at the stop)");
    }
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

int Watch(const std::string& webFolder, const std::string& doneFile) {
  SayDamagedPolicies();
  bool scheduledSaid = false;
  std::map<std::string, MailboxRecord> realTimeSeen;
  const pid_t parent = ::getppid();
  while (g_stop == 0 && ::getppid() == parent) {
    if (!scheduledSaid) {
      const LogRecord scheduled = ReadLog(kVOKDemoServices[0].name, kVOKDemoScheduledConfigID);
      if (scheduled.Done()) {
        SayScheduledOutcome(scheduled, webFolder, false);
        scheduledSaid = true;
        // The demonstration starts the real-time service once the
        // scheduled run is done: each attachment is moved by one of them.
        if (!doneFile.empty()) {
          if (FILE* file = std::fopen(doneFile.c_str(), "w")) std::fclose(file);
        }
      }
    }
    const LogRecord realTime = ReadLog(kVOKDemoServices[1].name, kVOKDemoRealTimeConfigID);
    if (realTime.read) SayRealTimeGrowth(realTime, realTimeSeen);
    for (int i = 0; i < 5 && g_stop == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

int Final(const std::string& webFolder) {
  // The services saved their logs whole as they stopped.
  const LogRecord scheduled = ReadLog(kVOKDemoServices[0].name, kVOKDemoScheduledConfigID);
  if (scheduled.read) {
    SayScheduledOutcome(scheduled, webFolder, true);
  } else {
    Say("Scheduled run:     nothing recorded yet (the scheduler had not begun its run)");
  }
  const LogRecord realTime = ReadLog(kVOKDemoServices[1].name, kVOKDemoRealTimeConfigID);
  if (realTime.read) {
    Say("Real time:         " + Plural(realTime.Messages(), "message", "messages") + " processed, " +
        Plural(realTime.Moved(), "attachment", "attachments") + " moved, in all");
  }
  const Usage usage = ReadUsageTotals();
  if (usage.read) {
    Say("Single share:      " + Plural(usage.stored, "file", "files") + " stored, " +
        Plural(usage.foundStored, "file", "files") + " found stored already, in all");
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
    "--program-folder DIR --web-folder URL [--done-file FILE] [--final]",
    "Without --final it watches until SIGTERM or SIGINT, and says the scheduled\n"
    "run's outcome once the run is done.\n",
    "  --program-folder DIR  the folder with one folder per service of the\n"
    "                        demonstration\n"
    "  --web-folder URL      the address the single share's web folder is served at\n"
    "  --done-file FILE      made once the scheduled run is done\n"
    "  --final               say what the stopped services recorded in all, write\n"
    "                        the single share's usage report, and end\n",
    "  <machine root>/    the machine the demonstration runs on\n",
};

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  if (const int answered = VOKProgramOptions(argc, argv, kDemoOutcome,
                                             {"--program-folder", "--web-folder", "--done-file"}, {"--final"}, options);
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
  const int code = final ? Final(options["--web-folder"]) : Watch(options["--web-folder"], options["--done-file"]);
  app.EndApplication();
  return code;
}
