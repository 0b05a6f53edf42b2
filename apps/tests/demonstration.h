// The demonstration as scripts/run lays it out, in a temporary folder: a
// private directory server with ten users, the machine root with the
// organisation's Maildir mailboxes (the public MIME corpora's messages with
// attachments in user001's and user002's Inboxes), the program folders of
// the mailbox scheduler and the real-time mailbox service, and the
// configuration that demo_config writes.
// The machine root is a fresh one of the test process as well, so the test
// reads what the programs wrote with the product's own classes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/paths.h"
#include "testsupport/directory_server.h"
#include "testsupport/maildir_fixture.h"

extern char** environ;

namespace demonstration {

namespace fs = std::filesystem;

constexpr int kUsers = 10;
constexpr int kKilobytes = 2;
// The services of the demonstration, each in a program folder of its own.
constexpr const char* kScheduler = "QKSchedulerMailbox";
constexpr const char* kRealTime = "QKRealTimeMailbox";
constexpr const char* kServices[] = {kScheduler, kRealTime};

class Demonstration {
 public:
  Demonstration() {
    char pattern[] = "/tmp/vok-demo-XXXXXX";
    m_folder = ::mkdtemp(pattern);
    const fs::path source(VOK_PROGRAM_FOLDER);
    for (const char* service : kServices) {
      const fs::path folder = ServiceFolder(service);
      fs::create_directories(folder);
      fs::copy_file(source / (std::string(service) + ".exe"), folder / (std::string(service) + ".exe"));
      fs::copy_file(source / "Resources.dat", folder / "Resources.dat");
      fs::copy_file(source / "Language.txt", folder / "Language.txt");
      fs::copy(source / "Resources", folder / "Resources", fs::copy_options::recursive);
      std::ofstream name(folder / "Service.dat", std::ios::binary);
      name << "\xFF\xFE";
      for (const char* ch = service; *ch != '\0'; ++ch) name << *ch << '\0';
    }
  }
  ~Demonstration() {
    if (m_service > 0) {
      ::kill(m_service, SIGKILL);
      int status = 0;
      ::waitpid(m_service, &status, 0);
    }
    m_directory.reset();
    std::error_code error;
    fs::remove_all(m_folder, error);
  }
  Demonstration(const Demonstration&) = delete;
  Demonstration& operator=(const Demonstration&) = delete;

  fs::path Folder() const { return m_folder; }
  fs::path Programs() const { return m_folder / "programs"; }
  fs::path ServiceFolder(const std::string& service) const { return Programs() / service; }
  // The machine root is this process's too while the demonstration lives.
  fs::path MachineRoot() const { return m_root.Path(); }
  fs::path DriveC() const { return MachineRoot() / "drive_c"; }
  fs::path Inbox(const std::string& account) const { return MachineRoot() / "mail" / "MAIL01" / account / "cur"; }
  const testing_directory::DirectoryServer& Directory() const { return *m_directory; }

  // Starts the directory server, writes the mailboxes and runs the
  // configuration generator; the generator's standard error when it failed,
  // else empty.
  std::string LayOut() {
    m_directory = std::make_unique<testing_directory::DirectoryServer>(kUsers);
    if (!m_directory->Running()) return "the directory server did not start";
    if (!platform_test::MakeMaildirFixture(MachineRoot().string(),
                                           {"--users", std::to_string(kUsers), "--corpus", "user001", "user002"})) {
      return "make-maildir failed";
    }
    const std::string errors = (m_folder / "demo_config.err").string();
    const int code = Run({VOK_DEMO_CONFIG_PROGRAM, "--program-folder", Programs().string(), "--server-dn",
                          m_directory->Expect("SERVER1_DN"), "--ldap-uri", m_directory->Uri(), "--kilobytes",
                          std::to_string(kKilobytes)},
                         errors);
    if (code == 0) return std::string();
    std::ifstream in(errors);
    return "demo_config ended with " + std::to_string(code) + ": " +
           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the program with the machine root in its environment and its
  // standard error into the file; its exit code (-1 when it did not run).
  int Run(std::vector<std::string> words, const std::string& errorFile) const {
    const pid_t pid = Spawn(std::move(words), errorFile);
    if (pid <= 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // Starts the service's program; FALSE when it did not start.
  bool StartService(const std::string& service) {
    m_serviceName = service;
    m_service = Spawn({(ServiceFolder(service) / (service + ".exe")).string()}, (m_folder / "service.err").string());
    return m_service > 0;
  }
  void SignalService(int signal) const { ::kill(m_service, signal); }
  // Waits for the service's end; its exit code, or -1 on a time-out or a
  // signal.
  int WaitForService(std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(m_service, &status, WNOHANG) != m_service) {
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_service = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The service log beside the program (UTF-16), its ASCII characters kept.
  std::string ServiceLog() const {
    std::ifstream in(ServiceFolder(m_serviceName) / "Service Log.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == 0 && bytes[i] != 0) text.push_back(bytes[i]);
    }
    return text;
  }
  bool WaitForLog(const std::string& text, std::chrono::milliseconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (ServiceLog().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  pid_t Spawn(std::vector<std::string> words, const std::string& errorFile) const {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("VOK_MACHINE_ROOT=", 0) != 0) entries.push_back(*entry);
    }
    entries.push_back("VOK_MACHINE_ROOT=" + MachineRoot().string());
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }

  fs::path m_folder;
  platform::ScopedMachineRoot m_root;
  std::unique_ptr<testing_directory::DirectoryServer> m_directory;
  pid_t m_service = 0;
  std::string m_serviceName = kScheduler;
};

}  // namespace demonstration
