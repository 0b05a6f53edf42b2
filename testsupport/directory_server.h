// A private directory server for tests and benchmarks: scripts/directory-server
// started in a fresh folder of the temporary folder (TMPDIR, else /tmp),
// loaded with the fixtures generated from scripts/fixtures/organisation.json,
// and stopped (its folder removed) when the object ends.
//
// SharedDirectoryServer() starts one server per test program on first use,
// stops it at exit, and sets VOK_LDAP_URI so that every machine root without
// its own "ServerUri" setting reaches it. A test that needs a server of its
// own (one it stops, or a large one for a benchmark) makes a DirectoryServer
// and points the current machine root at it with PointMachineRoot().
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/adsi/adsi.h"
#include "testsupport/bounded_run.h"
#include "testsupport/build_paths.h"

namespace testing_directory {

class DirectoryServer {
 public:
  // users: the number of generated users (0: the description's own count).
  explicit DirectoryServer(int users = 0) {
    // In the temporary folder (TMPDIR, else /tmp).
    std::error_code noTemp;
    std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
    if (noTemp || temp.empty()) temp = "/tmp";
    std::string folder = (temp / "vokds-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return;
    m_folder = folder;
    std::vector<std::string> arguments = {"/bin/bash", build_paths::Path("directory_server_script"), "start", m_folder};
    if (users > 0) {
      arguments.push_back("--users");
      arguments.push_back(std::to_string(users));
    }
    std::string output;
    if (!Run(arguments, &output)) {
      m_folder.clear();
      return;
    }
    const size_t at = output.find("LDAP_URI=");
    if (at == std::string::npos) return;
    const size_t end = output.find('\n', at);
    m_uri = output.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
    std::ifstream expectations(m_folder + "/expect.txt");
    std::string line;
    while (std::getline(expectations, line)) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos) m_expect[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  ~DirectoryServer() { Stop(); }
  DirectoryServer(const DirectoryServer&) = delete;
  DirectoryServer& operator=(const DirectoryServer&) = delete;

  bool Running() const { return !m_uri.empty(); }
  const std::string& Uri() const { return m_uri; }
  std::u16string Uri16() const { return std::u16string(m_uri.begin(), m_uri.end()); }
  const std::string& Folder() const { return m_folder; }

  // A value the fixture generator expects ("USERS", "USER42_DN", ...);
  // empty when unknown.
  std::string Expect(const std::string& key) const {
    auto it = m_expect.find(key);
    return it == m_expect.end() ? std::string() : it->second;
  }
  int ExpectNumber(const std::string& key) const { return std::atoi(Expect(key).c_str()); }

  // Names this server as the current machine root's (with the time-outs
  // when given) and drops kept connections.
  bool PointMachineRoot(DWORD connectTimeoutMs = 0, DWORD operationTimeoutMs = 0) const {
    const std::u16string uri = Uri16();
    const BOOL ok = platform::SetDirectoryServer(uri.c_str(), connectTimeoutMs, operationTimeoutMs);
    platform::ResetDirectoryConnections();
    return ok != FALSE;
  }

  // Ends the server and keeps its data: the directory is down until
  // Resume starts it again on the same socket.
  bool Halt() const {
    return !m_folder.empty() &&
           Run({"/bin/bash", build_paths::Path("directory_server_script"), "halt", m_folder}, nullptr);
  }
  bool Resume() const {
    return !m_folder.empty() &&
           Run({"/bin/bash", build_paths::Path("directory_server_script"), "resume", m_folder}, nullptr);
  }

  void Stop() {
    if (m_folder.empty()) return;
    Run({"/bin/bash", build_paths::Path("directory_server_script"), "stop", m_folder}, nullptr);
    m_folder.clear();
    m_uri.clear();
  }

 private:
  // The script's standard output into output; whether it ended with 0
  // within five minutes.
  static bool Run(const std::vector<std::string>& arguments, std::string* output) {
    return bounded_run::Run(arguments, output, std::chrono::minutes(5));
  }

  std::string m_folder;
  std::string m_uri;
  std::map<std::string, std::string> m_expect;
};

// The program's shared server (started on first use, stopped at exit).
inline DirectoryServer& SharedDirectoryServer() {
  static DirectoryServer* server = [] {
    auto* made = new DirectoryServer();
    if (made->Running()) setenv(platform::kDirectoryServerUriEnvironment, made->Uri().c_str(), 1);
    std::atexit([] { SharedDirectoryServer().Stop(); });
    return made;
  }();
  return *server;
}

}  // namespace testing_directory
