// demo_outcome: says what the demonstration's services did, from what they
// recorded on the machine root that VOK_MACHINE_ROOT names, read with the
// product's own classes: the interval logs of the two assignments (with a
// processing record per mailbox: messages examined, attachments moved, the
// reports written), the single share's usage data and its stored files.
//
//   demo_outcome --program-folder DIR --web-folder URL [--final]
//
// Without --final it watches until it is stopped (SIGTERM, or its parent
// ends): once the scheduled run of the interval is complete it prints its
// outcome (mailboxes, messages examined, attachments moved, the files the
// single share stored and found stored already, where the reports lie, the
// link of one stored file), and for each mailbox whose real-time record
// grows, what the real-time service processed there. With --final (once the
// services stopped and saved their records whole) it prints the scheduled
// run's outcome as recorded then and what the single share recorded in
// all, writes the single share's usage report into the reports folder, and
// ends.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "apps/demo/demo_settings.h"
#include "apps/program.h"
#include "core/containers/ptr.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/associated/associated.h"
#include "infoblock/config_services.h"
#include "platform/win32/paths.h"
#include "product/assignments/assignments.h"
#include "product/processing/processing_records.h"
#include "product/singleshare/single_share_usage.h"
#include "service/app.h"
#include "system/files/report_actions.h"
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
};

// What an assignment's interval log holds: its status and a record per
// mailbox, by name.
struct LogRecord {
  bool read = false;
  DWORD status = 0;
  std::string error;
  std::map<std::string, MailboxRecord> mailboxes;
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
  // Loaded as a file only: a reading as the service reads it would delete a
  // log whose interval is over.
  std::error_code error;
  if (!fs::exists(file, error) || ConfigServices().loadBlockFile == nullptr ||
      !ConfigServices().loadBlockFile(log, WindowsPath(file))) {
    return out;
  }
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

// The link of one file the single share stored: the first in name order.
std::string SampleLink(const std::string& webFolder) {
  std::error_code error;
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(SingleShareFolder(), error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file() && it.depth() == 2) files.push_back(it->path());
  }
  if (files.empty()) return {};
  std::sort(files.begin(), files.end());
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

// The scheduled run's outcome as its interval log records it; at the stop
// (final) a run not complete yet is said to be so.
void SayScheduledOutcome(const LogRecord& log, const std::string& webFolder, bool final) {
  if (log.status == 4) {
    Say("Scheduled run failed: " + (log.error.empty() ? std::string("see the scheduler's log") : log.error));
    return;
  }
  unsigned messages = 0, moved = 0;
  std::string report;
  for (const auto& [name, mailbox] : log.mailboxes) {
    messages += mailbox.messages;
    moved += mailbox.moved;
    if (report.empty() && !mailbox.reportHTM.empty()) report = mailbox.reportHTM;
  }
  const bool complete = log.status == 1 || log.status == 3;
  Say(std::string(complete ? "Scheduled run complete: "
                           : (final ? "Scheduled run stopped before its end: " : "Scheduled run: ")) +
      Plural(static_cast<unsigned>(log.mailboxes.size()), "mailbox", "mailboxes") + ", " +
      Plural(messages, "message", "messages") + " examined, " + Plural(moved, "attachment", "attachments") + " moved.");
  if (!final) {
    const Usage usage = ReadUsageTotals();
    if (usage.read) {
      Say("Single share:      " + Plural(usage.stored, "file", "files") + " stored, " +
          Plural(usage.foundStored, "file", "files") + " found stored already (as last saved)");
    }
  }
  Say("Reports:           " + ReportsFolder().string() +
      "/ (per mailbox: <mailbox> - <rule> - Attachments.htm and .csv)");
  if (!report.empty()) Say("A report:          " + report);
  if (const std::string link = SampleLink(webFolder); !link.empty()) Say("A stored file:     " + link);
}

int Watch(const std::string& webFolder) {
  bool scheduledSaid = false;
  std::map<std::string, MailboxRecord> realTimeSeen;
  bool realTimeKnown = false;
  const pid_t parent = ::getppid();
  while (g_stop == 0 && ::getppid() == parent) {
    const LogRecord scheduled = ReadLog(kVOKDemoServices[0].name, kVOKDemoScheduledConfigID);
    if (scheduled.read && !scheduledSaid && (scheduled.status == 1 || scheduled.status == 3 || scheduled.status == 4)) {
      SayScheduledOutcome(scheduled, webFolder, false);
      scheduledSaid = true;
    }
    const LogRecord realTime = ReadLog(kVOKDemoServices[1].name, kVOKDemoRealTimeConfigID);
    if (realTime.read) {
      // The first reading is what the real-time service found at its start;
      // each mailbox whose record grows after it processed a delivery.
      for (const auto& [name, mailbox] : realTime.mailboxes) {
        const MailboxRecord& before = realTimeSeen[name];
        if (realTimeKnown && mailbox.messages > before.messages) {
          std::string line =
              "Real time:         " + name + ": " + Plural(mailbox.messages - before.messages, "message", "messages") +
              " processed, " +
              Plural(mailbox.moved - std::min(mailbox.moved, before.moved), "attachment", "attachments") + " moved";
          if (!mailbox.reportHTM.empty()) line += " (report: " + mailbox.reportHTM + ")";
          Say(line);
        }
        realTimeSeen[name] = mailbox;
      }
      realTimeKnown = true;
    }
    for (int i = 0; i < 10 && g_stop == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
  const Usage usage = ReadUsageTotals();
  if (usage.read) {
    Say("Single share:      " + Plural(usage.stored, "file", "files") + " stored, " +
        Plural(usage.foundStored, "file", "files") + " found stored already, in all");
  }
  if (const std::string report = WriteUsageReport(); !report.empty()) Say("Usage report:      " + report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  bool final = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--final") == 0) {
      final = true;
    } else if (i + 1 < argc) {
      options[argv[i]] = argv[i + 1];
      ++i;
    }
  }
  if (options["--program-folder"].empty() || options["--web-folder"].empty()) {
    std::fprintf(stderr, "usage: demo_outcome --program-folder DIR --web-folder URL [--final]\n");
    return 2;
  }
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
  const int code = final ? Final(options["--web-folder"]) : Watch(options["--web-folder"]);
  app.EndApplication();
  return code;
}
