// A private web server (Debian's lighttpd) serving one folder as a web
// folder on a free loopback port, started and stopped through
// scripts/web-folder-server (the configuration the demonstration uses), with
// its configuration, log and pid file in a folder of the test; and a
// libcurl client that fetches a link. Tests use it to open the hyperlinks
// the system leaves in message bodies. The test program links libcurl and
// defines VOK_WEB_FOLDER_SERVER_SCRIPT (the script's path).
#pragma once

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/loopback_ports.h"

extern char** environ;

namespace private_web_server {

inline constexpr const char* kLighttpd = "/usr/sbin/lighttpd";

// TRUE when the server program is installed.
inline bool Installed() { return access(kLighttpd, X_OK) == 0; }

using loopback_ports::Accepts;
using loopback_ports::FreeLoopbackPort;

// Runs the web-folder script with the arguments; its output (standard
// output and error) into output; whether it ended with 0 within the bound
// (a script that runs longer, or keeps its output open longer, is killed
// and fails, the output saying so).
inline bool RunScript(const std::vector<std::string>& arguments, std::string& output,
                      std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  std::vector<std::string> all = {"/bin/bash", VOK_WEB_FOLDER_SERVER_SCRIPT};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  output.clear();
  if (spawned != 0) {
    close(ends[0]);
    return false;
  }
  const auto end = std::chrono::steady_clock::now() + bound;
  const auto left = [&end] {
    const auto now = std::chrono::steady_clock::now();
    return now >= end ? 0 : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
  };
  bool timedOut = false;
  char buffer[4096];
  for (;;) {
    pollfd readable{ends[0], POLLIN, 0};
    const int ready = poll(&readable, 1, left());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      break;
    }
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  while (!timedOut && waitpid(pid, &status, WNOHANG) != pid) {
    if (left() == 0) {
      timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (timedOut) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    output += "\n(the web-folder script did not end in time and was killed)";
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// lighttpd serving documentRoot read-only (no listing of folders, every
// file as application/octet-stream) on 127.0.0.1, as the script configures
// it.
class PrivateWebServer {
 public:
  PrivateWebServer(const std::string& folder, const std::string& documentRoot) : folder_(folder) {
    // A port taken between its choice and the server's bind: another try.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) Start(documentRoot);
  }
  ~PrivateWebServer() { Stop(); }
  PrivateWebServer(const PrivateWebServer&) = delete;
  PrivateWebServer& operator=(const PrivateWebServer&) = delete;

  // Empty when the server runs; else why it does not.
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void Stop() {
    if (port_ == 0) return;
    std::string output;
    RunScript({"stop", folder_}, output);
    port_ = 0;
  }

 private:
  void Start(const std::string& documentRoot) {
    const int port = FreeLoopbackPort();
    std::string output;
    if (!RunScript({"start", folder_, documentRoot, "--port", std::to_string(port)}, output)) {
      error_ = "web-folder-server did not start: " + output;
      std::string ignored;
      RunScript({"stop", folder_}, ignored);
      return;
    }
    const std::string expected = "WEB_FOLDER_URL=http://127.0.0.1:" + std::to_string(port);
    if (output.find(expected) == std::string::npos || !Accepts(port)) {
      error_ = "web-folder-server answered: " + output;
      std::string ignored;
      RunScript({"stop", folder_}, ignored);
      return;
    }
    port_ = port;
    error_.clear();
  }

  std::string folder_;
  int port_ = 0;
  std::string error_ = "not started";
};

// GETs the link; the body, with the http status in status (0 when the
// request failed).
inline std::string Fetch(const std::string& url, long* status) {
  std::string body;
  *status = 0;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
  curl_easy_cleanup(curl);
  return body;
}

}  // namespace private_web_server
