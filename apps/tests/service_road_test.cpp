// The service road end to end: the program started as a foreground daemon
// in a fresh program folder and machine root, its log, its status file and
// its systemd notifications, its answers to pause, continue, log reopening
// and stop, and the failures that end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <regex>

#include "apps/machine_layout.h"
#include "apps/program_arguments.h"
#include "apps/tests/service_road.h"
#include "apps/tests/service_log_text.h"
#include "testsupport/build_paths.h"

namespace service_road_tests {

using namespace service_road;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each expected message appears after the one before it (a prefix match).
void ExpectInOrder(const std::vector<std::string>& messages, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < messages.size() && messages[at].rfind(want, 0) != 0) ++at;
    ASSERT_LT(at, messages.size()) << "missing or out of order: " << want;
    ++at;
  }
}

TEST(ServiceRoadTest, TheServiceStartsAnswersItsControlsAndStopsCleanly) {
  ServiceRoad road;
  road.Start();
  // READY=1 comes once the service has read its configuration and can
  // work: the application's start-up and the service's initialization are
  // in the log by then, and the running state reported before went without
  // it.
  ASSERT_TRUE(WaitUntil([&] { return road.Notified("READY=1"); }, 20s));
  EXPECT_TRUE(road.LogHas("Requirements Check Completed"));
  EXPECT_TRUE(road.LogHas("Service initialization completed"));
  // The log's first line names the version --version prints.
  EXPECT_TRUE(road.LogHas(std::string("Brindlecove Mail Steward (") + VOKProgramVersion() + ")"));
  const std::vector<std::string> notes = road.Notifications();
  size_t firstRunning = notes.size();
  size_t ready = notes.size();
  for (size_t i = 0; i < notes.size(); ++i) {
    if (firstRunning == notes.size() && notes[i].find("STATUS=Running") != std::string::npos) firstRunning = i;
    if (ready == notes.size() && notes[i].find("READY=1") != std::string::npos) ready = i;
  }
  ASSERT_LT(firstRunning, notes.size());
  EXPECT_LT(firstRunning, ready) << "the first running report carries no READY=1";
  EXPECT_EQ(notes[firstRunning], "STATUS=Running");
  ASSERT_TRUE(road.WaitForState(SERVICE_RUNNING, 20s));
  ASSERT_TRUE(WaitUntil([&] { return road.LogHas("Service initialization completed"); }, 20s));
  platform::ServiceStatusRecord record;
  ASSERT_TRUE(road.ReadStatus(record));
  EXPECT_EQ(record.status.dwControlsAccepted, 3u);
  EXPECT_EQ(record.status.dwServiceType, 0x10u);
  EXPECT_EQ(record.status.dwWin32ExitCode, 0u);
  // The machine root was laid out by the program.
  EXPECT_TRUE(fs::exists(fs::path(road.MachineRoot()) / "drive_c"));

  // A pause shows in the status file and to systemd without being asked, by
  // number and by name; so does the continue.
  road.Signal(SIGUSR1);
  ASSERT_TRUE(road.WaitForState(SERVICE_PAUSED, 10s));
  EXPECT_NE(road.StatusText().find("state=7\nstate_name=paused\n"), std::string::npos) << road.StatusText();
  EXPECT_TRUE(WaitUntil([&] { return road.Notified("STATUS=Paused"); }, 10s));
  // Asked to reopen its log while paused, it stays paused.
  road.Signal(SIGHUP);
  EXPECT_FALSE(road.WaitForState(SERVICE_RUNNING, 300ms));
  road.Signal(SIGUSR2);
  ASSERT_TRUE(road.WaitForState(SERVICE_RUNNING, 10s));
  EXPECT_NE(road.StatusText().find("state=4\nstate_name=running\n"), std::string::npos) << road.StatusText();

  const auto stopStart = std::chrono::steady_clock::now();
  road.Signal(SIGTERM);
  EXPECT_EQ(road.WaitForExit(15s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 8s);
  ASSERT_TRUE(road.ReadStatus(record));
  EXPECT_EQ(record.status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(record.status.dwWin32ExitCode, 0u);
  EXPECT_TRUE(road.Notified("STOPPING=1"));
  EXPECT_TRUE(road.Notified("EXTEND_TIMEOUT_USEC=30000000"));

  const std::string bytes = road.LogBytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  // One form of stamp from the first line on (the lines written before the
  // resource texts load too), each line ended.
  EXPECT_EQ(service_log_text::LogFault(service_log_text::AsciiOf(bytes)), "") << service_log_text::AsciiOf(bytes);
  const std::vector<std::string> messages = road.LogMessages("Brindlecove Mail Steward (");
  for (const std::string& message : messages) EXPECT_NE(message.rfind("!", 0), 0u) << message;
  ExpectInOrder(messages,
                {"Brindlecove Mail Steward (", "Initializing...", "Application Path: ", "Loading Resources...",
                 "Resources Loaded", "Checking requirements...", "Checking MAPI...", "Requirements Check Completed",
                 "Service process starting", "Service initialization started", "Service initialization completed",
                 "Service process stopping its processors", "Service process ended"});
}

// A stop that comes while the service starts, or just after it told systemd
// that it is ready (before its service process exists), is kept and obeyed:
// the program ends promptly after an orderly stop, without a second signal.
TEST(ServiceRoadTest, AStopDuringTheStartUpOrJustAfterReadyEndsTheService) {
  {
    ServiceRoad road;
    road.Start();
    ASSERT_TRUE(road.WaitForState(SERVICE_START_PENDING, 20s));
    road.Signal(SIGTERM);
    EXPECT_EQ(road.WaitForExit(20s), 0) << "the stop during the start-up was lost";
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    ServiceRoad road;
    road.Start();
    ASSERT_TRUE(WaitUntil([&] { return road.Notified("READY=1"); }, 20s));
    road.Signal(SIGTERM);
    EXPECT_EQ(road.WaitForExit(15s), 0) << "the stop just after READY=1 was lost (attempt " << attempt << ")";
  }
}

// A machine root the service cannot use ends the program with exit code 1,
// and it says why on standard error (the journal) and in its log beside the
// program.
struct UnusableRootCase {
  const char* name;
  std::function<void(ServiceRoad&)> prepare;
  const char* cause;  // what standard error and the log say
};

void PrintTo(const UnusableRootCase& unusable, std::ostream* out) { *out << unusable.name; }

class UnusableMachineRootTest : public ::testing::TestWithParam<UnusableRootCase> {};

TEST_P(UnusableMachineRootTest, EndsTheProgramAndSaysWhy) {
  const UnusableRootCase& unusable = GetParam();
  ServiceRoad road;
  road.CaptureStandardError();
  unusable.prepare(road);
  road.Start();
  EXPECT_EQ(road.WaitForExit(30s), 1);
  EXPECT_NE(road.StandardError().find(unusable.cause), std::string::npos) << road.StandardError();
  bool logged = false;
  for (const std::string& message : road.LogMessages())
    logged = logged || message.find(unusable.cause) != std::string::npos;
  EXPECT_TRUE(logged) << "the log does not say: " << unusable.cause;
  EXPECT_FALSE(road.Notified("READY=1"));
}

INSTANTIATE_TEST_SUITE_P(
    Roots, UnusableMachineRootTest,
    ::testing::Values(
        // A file where the folder should be: no account can write into it.
        UnusableRootCase{"AFileInsteadOfTheFolder",
                         [](ServiceRoad& road) { std::ofstream(road.MachineRoot()) << "not a folder"; },
                         "is not a folder: The directory name is invalid."},
        UnusableRootCase{"BelowAFile",
                         [](ServiceRoad& road) {
                           std::ofstream(road.Folder() / "file") << "not a folder";
                           road.SetMachineRoot((road.Folder() / "file" / "machine").string());
                         },
                         "Laying out the machine root"},
        UnusableRootCase{"DamagedMachineDatabase",
                         [](ServiceRoad& road) {
                           fs::create_directories(road.MachineRoot());
                           std::string garbage(8192, '\0');
                           for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 251);
                           std::ofstream(fs::path(road.MachineRoot()) / "machine.db", std::ios::binary) << garbage;
                         },
                         "machine.db cannot be read: The configuration registry database is corrupt."}),
    [](const ::testing::TestParamInfo<UnusableRootCase>& info) { return std::string(info.param.name); });

// A second program on the machine root of a running service ends at once
// and says so; the running service and its status are left alone.
// An empty folder made for the machine root before the first start (by
// systemd-tmpfiles or a unit's StateDirectory=) is laid out as a missing one
// is, and the service runs on it.
TEST(ServiceRoadTest, AnEmptyMachineRootIsLaidOut) {
  ServiceRoad road;
  fs::create_directories(road.MachineRoot());
  road.Start();
  ASSERT_TRUE(WaitUntil([&] { return road.Notified("READY=1"); }, 20s));
  EXPECT_TRUE(fs::exists(fs::path(road.MachineRoot()) / "machine.db"));
  EXPECT_TRUE(fs::exists(fs::path(road.MachineRoot()) / "drive_c"));
  road.Signal(SIGTERM);
  EXPECT_EQ(road.WaitForExit(30s), 0);
}

TEST(ServiceRoadTest, ASecondInstanceOnTheSameMachineRootEndsAndSaysWhy) {
  ServiceRoad first;
  first.Start();
  ASSERT_TRUE(WaitUntil([&] { return first.Notified("READY=1"); }, 20s));
  platform::ServiceStatusRecord before;
  ASSERT_TRUE(first.ReadStatus(before));

  ServiceRoad second;
  second.SetMachineRoot(first.MachineRoot());
  second.CaptureStandardError();
  second.Start();
  EXPECT_EQ(second.WaitForExit(30s), 1);
  EXPECT_NE(second.StandardError().find("another instance of the service runs on the machine root"), std::string::npos)
      << second.StandardError();
  EXPECT_TRUE(second.LogHas("The service QKAdminMaster cannot start: another instance"));
  platform::ServiceStatusRecord after;
  ASSERT_TRUE(first.ReadStatus(after));
  EXPECT_EQ(after.processId, before.processId);
  EXPECT_EQ(after.status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));

  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(15s), 0);
}

// The lines of a text, each without its line feed.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Under systemd, with standard error the journal's stream, every line of the
// log also goes there, in UTF-8, without its stamp and with its priority (a
// failure to start is an error); the log is written as ever. A
// JOURNAL_STREAM that names another stream (inherited from a parent that
// systemd started) adds nothing to standard error.
TEST(ServiceRoadTest, UnderSystemdEveryLogLineAlsoGoesToTheJournalWithItsPriority) {
  ServiceRoad road;
  road.CaptureStandardErrorAsJournal();
  road.Start();
  ASSERT_TRUE(WaitUntil([&] { return road.LogHas("Service initialization completed"); }, 20s));

  {
    ServiceRoad second;
    second.SetMachineRoot(road.MachineRoot());
    second.CaptureStandardErrorAsJournal();
    second.Start();
    EXPECT_EQ(second.WaitForExit(30s), 1);
    const std::vector<std::string> lines = LinesOf(second.StandardError());
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, std::regex("<[346]>.*"))) << line;
    const std::string failure = "<3>The service QKAdminMaster cannot start: another instance";
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(failure, 0) == 0; }),
        1)
        << second.StandardError();
    EXPECT_TRUE(second.LogHas("The service QKAdminMaster cannot start: another instance"));
  }
  {
    ServiceRoad elsewhere;
    elsewhere.SetMachineRoot(road.MachineRoot());
    elsewhere.CaptureStandardError();
    elsewhere.AddEnvironment("JOURNAL_STREAM=1:1");
    elsewhere.Start();
    EXPECT_EQ(elsewhere.WaitForExit(30s), 1);
    const std::vector<std::string> lines = LinesOf(elsewhere.StandardError());
    ASSERT_EQ(lines.size(), 1u) << elsewhere.StandardError();
    EXPECT_EQ(lines[0].rfind("The service QKAdminMaster cannot start: another instance", 0), 0u) << lines[0];
  }

  road.Signal(SIGTERM);
  ASSERT_EQ(road.WaitForExit(15s), 0);
  const std::vector<std::string> messages = road.LogMessages();
  ASSERT_FALSE(messages.empty());
  // An orderly run: information, and its completed start-up a success
  // (notice).
  std::vector<std::string> journal;
  for (const std::string& line : LinesOf(road.StandardError())) {
    ASSERT_TRUE(std::regex_match(line, std::regex("<[56]>.*"))) << line;
    journal.push_back(line.substr(3));
  }
  EXPECT_EQ(journal, messages);
  EXPECT_NE(road.StandardError().find("<5>Service initialization completed"), std::string::npos)
      << road.StandardError();
}

// A service that is not configured says why, as an error, once, and ends
// with systemd's code for it (6), which the unit does not restart; it never
// says that it is ready. Without its name file nothing else runs; the
// mailbox scheduler without its server's file fails its start on it.
struct NotConfiguredCase {
  const char* name;
  const char* program;  // in the build's program folder
  std::function<void(ServiceRoad&)> prepare;
  const char* cause;  // what the journal and the log say
};

void PrintTo(const NotConfiguredCase& notConfigured, std::ostream* out) { *out << notConfigured.name; }

class NotConfiguredTest : public ::testing::TestWithParam<NotConfiguredCase> {};

TEST_P(NotConfiguredTest, SaysWhyAsAnErrorAndEndsWithCodeSix) {
  const NotConfiguredCase& notConfigured = GetParam();
  const std::string program = (fs::path(build_paths::Path("program_folder")) / notConfigured.program).string();
  for (const bool journal : {true, false}) {
    ServiceRoad road(program.c_str(), notConfigured.program);
    notConfigured.prepare(road);
    if (journal) {
      road.CaptureStandardErrorAsJournal();
    } else {
      road.CaptureStandardError();
    }
    road.Start();
    EXPECT_EQ(road.WaitForExit(30s), 6) << road.StandardError();
    EXPECT_FALSE(road.Notified("READY=1"));
    const std::vector<std::string> lines = LinesOf(road.StandardError());
    const auto says = [&](const std::string& line) { return line.find(notConfigured.cause) != std::string::npos; };
    if (journal) {
      // Every line with its priority, no error twice (the log's line and
      // standard error's), the cause an error.
      for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, std::regex("<[3456]>.*"))) << line;
      for (const std::string& line : lines) {
        if (line.rfind("<3>", 0) == 0) {
          EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << road.StandardError();
        }
      }
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("<3>", 0) == 0 && says(line);
      })) << road.StandardError();
    } else {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), says)) << road.StandardError();
    }
    bool logged = false;
    for (const std::string& message : road.LogMessages()) logged = logged || says(message);
    EXPECT_TRUE(logged) << "the log does not say: " << notConfigured.cause;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Services, NotConfiguredTest,
    ::testing::Values(NotConfiguredCase{"NoNameFile", "QKRealTimeMailbox.exe",
                                        [](ServiceRoad& road) { fs::remove(road.Folder() / "Service.dat"); },
                                        "is not configured: the file "},
                      NotConfiguredCase{
                          "EmptyNameFile", "QKAdminMaster.exe",
                          [](ServiceRoad& road) { std::ofstream(road.Folder() / "Service.dat", std::ios::trunc); },
                          "Service.dat that names it is missing, unreadable or empty"},
                      NotConfiguredCase{"SchedulerWithoutItsServersFile", "QKSchedulerMailbox.exe", [](ServiceRoad&) {},
                                        "16000163: The configuration file"}),
    [](const ::testing::TestParamInfo<NotConfiguredCase>& info) { return std::string(info.param.name); });

// The service's start logs its mail session on as its configuration says: a
// service that runs without mail starts, and one left to the default (its
// own mailbox) on a host where it has none ends at that logon, before any
// processor starts.
TEST(ServiceRoadTest, TheStartLogsOnToMailAsConfiguredAndAFailedLogonEndsTheService) {
  {
    ServiceRoad road;
    road.Start();
    ASSERT_TRUE(WaitUntil([&] { return road.LogHas("Service initialization completed"); }, 20s));
    EXPECT_TRUE(road.LogHas("The service uses no mailbox"));
    road.Signal(SIGTERM);
    EXPECT_EQ(road.WaitForExit(15s), 0);
  }
  ServiceRoad road;
  fs::remove(road.Folder() / ServiceRoad::kServiceConfigFile);
  road.Start();
  EXPECT_EQ(road.WaitForExit(30s), 1);
  const std::vector<std::string> messages = road.LogMessages("Brindlecove Mail Steward (");
  ExpectInOrder(messages, {"Service initialization started", "Logging the mail session on to the service's mailbox"});
  EXPECT_FALSE(road.LogHas("Service initialization completed"));
  EXPECT_FALSE(road.LogHas("The service uses no mailbox"));
  platform::ServiceStatusRecord record;
  ASSERT_TRUE(road.ReadStatus(record));
  EXPECT_EQ(record.status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(record.status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  EXPECT_NE(record.status.dwServiceSpecificExitCode, 0u);
}

// One way for the service to fail, and what it leaves.
struct FailureCase {
  const char* name;
  const char* program;
  std::function<void(ServiceRoad&)> prepare;
  int exitCode;            // the program's
  const char* logLine;     // a message the log holds; null: no log at all
  DWORD specificExitCode;  // with SERVICE_STOPPED and 1066; 0: an orderly stop
  bool stopByTerm;         // the service runs until SIGTERM
};

// A case prints as its name, so the test names stay the same from run to run.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class ServiceFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ServiceFailureTest, EndsAsItShould) {
  const FailureCase& failure = GetParam();
  ServiceRoad road(failure.program);
  failure.prepare(road);
  road.Start();
  if (failure.stopByTerm) {
    ASSERT_TRUE(WaitUntil([&] { return road.LogHas("Service initialization completed"); }, 20s));
    road.Signal(SIGTERM);
  }
  EXPECT_EQ(road.WaitForExit(30s), failure.exitCode);
  if (failure.logLine == nullptr) {
    EXPECT_FALSE(fs::exists(road.LogPath()));
    return;
  }
  EXPECT_TRUE(road.LogHas(failure.logLine)) << failure.logLine;
  platform::ServiceStatusRecord record;
  ASSERT_TRUE(road.ReadStatus(record));
  EXPECT_EQ(record.status.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  if (failure.specificExitCode == 0) {
    EXPECT_EQ(record.status.dwWin32ExitCode, 0u);
  } else {
    EXPECT_EQ(record.status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(record.status.dwServiceSpecificExitCode, failure.specificExitCode);
    // Its start-up failed: systemd never heard that it was ready.
    EXPECT_FALSE(road.Notified("READY=1"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ServiceFailureTest,
    ::testing::Values(FailureCase{"MissingResources", build_paths::Path("service_program").c_str(),
                                  [](ServiceRoad& road) { fs::remove(road.Folder() / "Resources.dat"); }, 1,
                                  "Resource Load Failed", 16000008, false},
                      FailureCase{"MailClientTooOld", build_paths::Path("service_program").c_str(),
                                  [](ServiceRoad& road) {
                                    ::setenv("VOK_MACHINE_ROOT", road.MachineRoot().c_str(), 1);
                                    fs::create_directories(road.MachineRoot());
                                    VOKMachineLayout layout;
                                    layout.serviceName = kServiceName.c_str();
                                    layout.displayName = u"Mail Steward Administration Master";
                                    layout.programPath = (road.Folder() / "QKAdminMaster.exe").string();
                                    layout.mailClientMajorVersion = 9;
                                    VOKLayOutMachineRoot(layout);
                                    ::unsetenv("VOK_MACHINE_ROOT");
                                  },
                                  1, "Outlook found but it is older than Outlook XP.", 16000262, false},
                      FailureCase{"MailInitializationFails", build_paths::Path("test_service_program").c_str(),
                                  [](ServiceRoad& road) { road.AddEnvironment("VOK_TEST_MAPI_INITIALIZE_FAILURE=1"); },
                                  1, "MAPI initialization failed", 16000040, false},
                      FailureCase{"ChildIgnoresStop", build_paths::Path("test_service_program").c_str(),
                                  [](ServiceRoad& road) { road.AddEnvironment("VOK_TEST_SERVICE_KIND=stubborn"); }, 0,
                                  "Child processes still running", 0, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace service_road_tests
