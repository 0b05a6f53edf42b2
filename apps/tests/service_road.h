// A program folder for the service program with its files, a fresh machine
// root and a notification socket; starting, signalling and watching the
// program; reading its status file and its log.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scm/winsvc.h"
#include "platform/win32/utf8.h"
#include "testsupport/build_paths.h"

extern char** environ;

namespace service_road {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::u16string kServiceName = u"QKAdminMaster";

// Waits in 10 ms steps of real time (the program runs on its own clock in
// another process) until the test holds, at most the bound.
inline bool WaitUntil(const std::function<bool()>& test, std::chrono::milliseconds bound) {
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
  // The configuration file of the administration master's block
  // (configuration 1 of class 23000110), and that of the plain service
  // block the test program runs (class 13000059).
  static constexpr const char* kServiceConfigFile = "2300011000000001.dat";
  static constexpr const char* kTestServiceConfigFile = "1300005900000001.dat";
  // The program is copied into the folder under the file name, by which the
  // service programs know which service they are.
  explicit ServiceRoad(const char* program = build_paths::Path("service_program").c_str(),
                       const char* fileName = "QKAdminMaster.exe")
      : m_fileName(fileName) {
    char pattern[] = "/tmp/vok-service-road-XXXXXX";
    m_folder = ::mkdtemp(pattern);
    const fs::path source(build_paths::Path("program_folder"));
    fs::copy_file(program, m_folder / m_fileName);
    fs::copy_file(source / "Service.dat", m_folder / "Service.dat");
    fs::copy_file(source / "Resources.dat", m_folder / "Resources.dat");
    fs::copy_file(source / "Language.txt", m_folder / "Language.txt");
    fs::copy(source / "Resources", m_folder / "Resources", fs::copy_options::recursive);
    // The service's configuration as its installation deploys it beside the
    // program: it runs without mail, so its start logs on to no mail session.
    for (const auto& [file, classId] :
         {std::pair{kServiceConfigFile, "23000110"}, {kTestServiceConfigFile, "13000059"}}) {
      std::ofstream(m_folder / file, std::ios::binary)
          << "\xEF\xBB\xBF<?xml version = \"1.0\" standalone=\"yes\"?>\r\n<" << classId << " ID=\"" << classId
          << "\">\r\n"
             "   <ConfigVersion>7</ConfigVersion>\r\n   <ConfigID>1</ConfigID>\r\n"
             "   <MailSessionLogonSettings ID=\"13000316\">\r\n      <ConfigVersion>7</ConfigVersion>\r\n"
             "      <LogonType>0</LogonType>\r\n   </MailSessionLogonSettings>\r\n</"
          << classId << ">\r\n";
    }

    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (m_folder / "notify").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // The socket is read all the time, as systemd reads it: a datagram
    // socket holds only a few unread messages, and the service's next
    // notification would wait for room.
    m_reader = std::thread([this] {
      char buffer[4096];
      while (!m_stopReading.load()) {
        pollfd ready{m_socket, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        const ssize_t length = ::recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (length <= 0) continue;
        std::lock_guard lock(m_notificationsMutex);
        m_notifications.emplace_back(buffer, static_cast<size_t>(length));
      }
    });
  }
  ~ServiceRoad() {
    m_stopReading.store(true);
    m_reader.join();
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
  std::string MachineRoot() const { return m_machineRoot.empty() ? (m_folder / "machine").string() : m_machineRoot; }
  // Another machine root than the road's own (another road's, to run a
  // second program on it).
  void SetMachineRoot(const std::string& root) { m_machineRoot = root; }
  void AddEnvironment(const std::string& entry) { m_extraEnvironment.push_back(entry); }
  // The program's standard error goes to a file of the folder
  // (StandardError) instead of the test's.
  void CaptureStandardError() { m_captureError = true; }
  // As CaptureStandardError, with the file as the journal's stream: the
  // program's JOURNAL_STREAM names its device and inode, as systemd names
  // the journal's socket.
  void CaptureStandardErrorAsJournal() {
    m_captureError = true;
    const fs::path path = m_folder / "stderr.txt";
    std::ofstream(path, std::ios::binary).close();
    struct stat facts {};
    ASSERT_EQ(::stat(path.c_str(), &facts), 0);
    AddEnvironment("JOURNAL_STREAM=" + std::to_string(facts.st_dev) + ":" + std::to_string(facts.st_ino));
  }
  std::string StandardError() const {
    std::ifstream file(m_folder / "stderr.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  void Start() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      // The journal's stream is the road's to name, as the notification
      // socket is.
      if (text.rfind("NOTIFY_SOCKET=", 0) == 0 || text.rfind("VOK_", 0) == 0 || text.rfind("JOURNAL_STREAM=", 0) == 0) {
        continue;
      }
      entries.push_back(text);
    }
    entries.push_back("VOK_MACHINE_ROOT=" + MachineRoot());
    entries.push_back("NOTIFY_SOCKET=" + (m_folder / "notify").string());
    for (const std::string& extra : m_extraEnvironment) entries.push_back(extra);
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    const std::string program = (m_folder / m_fileName).string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    const std::string errorPath = (m_folder / "stderr.txt").string();
    if (m_captureError) {
      ::posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environment.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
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
  // The status file's text as written.
  std::string StatusText() const {
    std::ifstream file(platform::ServiceStatusFilePath(MachineRoot(), kServiceName));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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
  std::vector<std::string> Notifications() {
    std::lock_guard lock(m_notificationsMutex);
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
  // from that message on without its date and time is marked "!" too.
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
    // The resources' date and time (English), on every line.
    static const std::regex dated(R"(^\d+/\d+/\d+ - \d+:\d+:\d+ [AP]M: .*$)");
    bool datesRequired = false;
    size_t start = 0;
    // Every line ends with CR LF: nothing follows the last one.
    while (start < utf8.size()) {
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
  std::string m_fileName;
  fs::path m_folder;
  int m_socket = -1;
  pid_t m_pid = 0;
  std::string m_machineRoot;
  bool m_captureError = false;
  std::vector<std::string> m_extraEnvironment;
  std::vector<std::string> m_notifications;
  std::mutex m_notificationsMutex;
  std::atomic<bool> m_stopReading{false};
  std::thread m_reader;
};

}  // namespace service_road
