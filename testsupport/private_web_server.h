// A private web server (Debian's lighttpd) serving one folder as a web
// folder on a free loopback port, with its configuration, log and pid file
// in a folder of the test; and a libcurl client that fetches a link. Tests
// use it to open the hyperlinks the system leaves in message bodies. The
// test program links libcurl.
#pragma once

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace private_web_server {

inline constexpr const char* kLighttpd = "/usr/sbin/lighttpd";

// TRUE when the server program is installed.
inline bool Installed() { return access(kLighttpd, X_OK) == 0; }

inline int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

inline bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// lighttpd in the foreground, serving documentRoot read-only (no listing of
// folders, every file as application/octet-stream) on 127.0.0.1.
class PrivateWebServer {
 public:
  PrivateWebServer(const std::string& folder, const std::string& documentRoot) {
    std::filesystem::create_directories(folder);
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) Start(folder, documentRoot);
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
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void Start(const std::string& folder, const std::string& documentRoot) {
    port_ = FreeLoopbackPort();
    const std::string config = folder + "/lighttpd.conf";
    {
      std::ofstream out(config, std::ios::trunc);
      out << "server.document-root = \"" << documentRoot << "\"\n"
          << "server.bind = \"127.0.0.1\"\n"
          << "server.port = " << port_ << "\n"
          << "server.errorlog = \"" << folder << "/error.log\"\n"
          << "server.max-request-size = 16\n"
          << "dir-listing.activate = \"disable\"\n"
          << "mimetype.assign = (\"\" => \"application/octet-stream\")\n"
          << "url.access-deny = (\"~\", \".inc\")\n";
    }
    std::vector<std::string> args = {kLighttpd, "-D", "-f", config};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kLighttpd, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      error_ = "lighttpd could not be started";
      return;
    }
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        std::ifstream log(folder + "/stdout");
        std::stringstream text;
        text << log.rdbuf();
        error_ = "lighttpd ended: " + text.str();
        return;
      }
      if (Accepts(port_)) {
        pid_ = pid;
        error_.clear();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    error_ = "lighttpd did not listen";
  }

  pid_t pid_ = -1;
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
