// The service road end to end: the program started as a foreground daemon
// in a fresh program folder and machine root, its log, its status file and
// its systemd notifications, its answers to pause, interrogate, continue and
// stop, and the failures that end it.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "apps/machine_layout.h"
#include "platform/scm/winsvc.h"
#include "platform/win32/utf8.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::u16string kServiceName = u"QKAdminMaster";

// Waits in 10 ms steps of real time (the program runs on its own clock in
// another process) until the test holds, at most the bound.
bool WaitUntil(const std::function<bool()>& test, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!test()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A program folder with the program, "Service.dat" and the resource texts,
// a machine root that does not exist yet, and a notification socket.
class ServiceRoad {
 public:
  explicit ServiceRoad(const char* program = VOK_SERVICE_PROGRAM) {
    char pattern[] = "/tmp/vok-service-road-XXXXXX";
    m_folder = ::mkdtemp(pattern);
    const fs::path source(VOK_PROGRAM_FOLDER);
    fs::copy_file(program, m_folder / "QKAdminMaster.exe");
    fs::copy_file(source / "Service.dat", m_folder / "Service.dat");
    fs::copy_file(source / "Resources.dat", m_folder / "Resources.dat");
    fs::copy_file(source / "Language.txt", m_folder / "Language.txt");
    fs::copy(source / "Resources", m_folder / "Resources", fs::copy_options::recursive);

    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (m_folder / "notify").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  }
  ~ServiceRoad() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
    ::close(m_socket);
    std::error_code error;
    fs::remove_all(m_folder, error);
  }

  const fs::path& Folder() const { return m_folder; }
  std::string MachineRoot() const { return (m_folder / "machine").string(); }
  void AddEnvironment(const std::string& entry) { m_extraEnvironment.push_back(entry); }

  void Start() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      if (text.rfind("NOTIFY_SOCKET=", 0) == 0 || text.rfind("VOK_", 0) == 0) continue;
      entries.push_back(text);
    }
    entries.push_back("VOK_MACHINE_ROOT=" + MachineRoot());
    entries.push_back("NOTIFY_SOCKET=" + (m_folder / "notify").string());
    for (const std::string& extra : m_extraEnvironment) entries.push_back(extra);
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    const std::string program = (m_folder / "QKAdminMaster.exe").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ASSERT_EQ(::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environment.data()), 0);
  }

  // Waits for the program's end; its exit code, or -1 on a time-out or a
  // signal.
  int WaitForExit(std::chrono::milliseconds bound) {
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, bound);
    if (!ended) return -1;
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Signal(int signal) { ::kill(m_pid, signal); }

  // The status file's record; FALSE when there is none yet.
  bool ReadStatus(platform::ServiceStatusRecord& record) const {
    std::ifstream file(platform::ServiceStatusFilePath(MachineRoot(), kServiceName));
    if (!file) return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::ParseServiceStatusText(text, record);
  }
  bool WaitForState(DWORD state, std::chrono::milliseconds bound) const {
    return WaitUntil(
        [&] {
          platform::ServiceStatusRecord record;
          return ReadStatus(record) && record.status.dwCurrentState == state;
        },
        bound);
  }

  // The notifications received so far.
  const std::vector<std::string>& Notifications() {
    char buffer[4096];
    for (;;) {
      const ssize_t length = ::recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (length <= 0) break;
      m_notifications.emplace_back(buffer, static_cast<size_t>(length));
    }
    return m_notifications;
  }
  bool Notified(const std::string& line) {
    for (const std::string& message : Notifications()) {
      size_t start = 0;
      while (start <= message.size()) {
        const size_t end = message.find('\n', start);
        if (message.substr(start, end - start) == line) return true;
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    return false;
  }

  fs::path LogPath() const { return m_folder / "Service Log.log"; }
  // The log's raw bytes.
  std::string LogBytes() const {
    std::ifstream file(LogPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // The messages of the log's lines (the text after "date - time: "); a
  // line of another form is kept whole, marked "!". With datesFrom, a line
  // from that message on without its date or time is marked "!" too (the
  // date and time formats come with the resource texts, so the lines before
  // them carry empty ones).
  std::vector<std::string> LogMessages(const char* datesFrom = nullptr) const {
    const std::string bytes = LogBytes();
    std::vector<std::string> messages;
    if (bytes.size() < 2) return messages;
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    std::string utf8;
    platform::EncodeUtf8(text, utf8, false);
    static const std::regex line(R"(^(.*?) - (.*?): (.*)$)");
    static const std::regex dated(R"(^\d+/\d+/\d+ - \d+:\d+:\d+ [AP]M: .*$)");
    bool datesRequired = false;
    size_t start = 0;
    while (start <= utf8.size()) {
      size_t end = utf8.find("\r\n", start);
      const std::string one = utf8.substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::smatch match;
      if (!std::regex_match(one, match, line)) {
        messages.push_back("!" + one);
      } else {
        if (datesFrom != nullptr && match[3].str().rfind(datesFrom, 0) == 0) datesRequired = true;
        messages.push_back(datesRequired && !std::regex_match(one, dated) ? "!" + one : match[3].str());
      }
      if (end == std::string::npos) break;
      start = end + 2;
    }
    return messages;
  }
  bool LogHas(const std::string& prefix) const {
    for (const std::string& message : LogMessages()) {
      if (message.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

 private:
  fs::path m_folder;
  int m_socket = -1;
  pid_t m_pid = 0;
  std::vector<std::string> m_extraEnvironment;
  std::vector<std::string> m_notifications;
};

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
  ASSERT_TRUE(road.WaitForState(SERVICE_RUNNING, 20s));
  ASSERT_TRUE(WaitUntil([&] { return road.LogHas("Service initialization completed"); }, 20s));
  ASSERT_TRUE(WaitUntil([&] { return road.Notified("READY=1"); }, 5s));
  platform::ServiceStatusRecord record;
  ASSERT_TRUE(road.ReadStatus(record));
  EXPECT_EQ(record.status.dwControlsAccepted, 3u);
  EXPECT_EQ(record.status.dwServiceType, 0x10u);
  EXPECT_EQ(record.status.dwWin32ExitCode, 0u);
  // The machine root was laid out by the program.
  EXPECT_TRUE(fs::exists(fs::path(road.MachineRoot()) / "drive_c"));

  // Pause, then ask until the answer is paused; continue, then ask until it
  // is running. (Pending signals arrive lowest number first, so the question
  // may come before the pause; it is asked again.)
  const auto askUntil = [&](DWORD state) {
    return WaitUntil(
        [&] {
          road.Signal(SIGHUP);
          return road.WaitForState(state, 200ms);
        },
        10s);
  };
  road.Signal(SIGUSR1);
  EXPECT_TRUE(askUntil(SERVICE_PAUSED));
  road.Signal(SIGUSR2);
  EXPECT_TRUE(askUntil(SERVICE_RUNNING));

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
  const std::vector<std::string> messages = road.LogMessages("Resources Loaded");
  for (const std::string& message : messages) EXPECT_NE(message.rfind("!", 0), 0u) << message;
  ExpectInOrder(messages,
                {"Brindlecove Mail Steward (", "Initializing...", "Application Path: ", "Loading Resources...",
                 "Resources Loaded", "Checking requirements...", "Checking MAPI...", "Requirements Check Completed",
                 "Service process starting", "Service initialization started", "Service initialization completed",
                 "Service process stopping its processors", "Service process ended"});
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
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ServiceFailureTest,
    ::testing::Values(FailureCase{"EmptyServiceDat", VOK_SERVICE_PROGRAM,
                                  [](ServiceRoad& road) {
                                    std::ofstream(road.Folder() / "Service.dat", std::ios::trunc);
                                  },
                                  1, nullptr, 0, false},
                      FailureCase{"MissingResources", VOK_SERVICE_PROGRAM,
                                  [](ServiceRoad& road) { fs::remove(road.Folder() / "Resources.dat"); }, 1,
                                  "Resource Load Failed", 16000008, false},
                      FailureCase{"MailClientTooOld", VOK_SERVICE_PROGRAM,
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
                      FailureCase{"MailInitializationFails", VOK_TEST_SERVICE_PROGRAM,
                                  [](ServiceRoad& road) { road.AddEnvironment("VOK_TEST_MAPI_INITIALIZE_FAILURE=1"); },
                                  1, "80004005", 16000115, false},
                      FailureCase{"ChildIgnoresStop", VOK_TEST_SERVICE_PROGRAM,
                                  [](ServiceRoad& road) { road.AddEnvironment("VOK_TEST_SERVICE_KIND=stubborn"); }, 0,
                                  "Child processes still running", 0, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
