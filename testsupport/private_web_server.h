// A private web server (Debian's lighttpd) serving one folder as a web
// folder on a free loopback port, started and stopped through
// scripts/web-folder-server (the configuration the demonstration uses), with
// its configuration, log and pid file in a folder of the test; and a
// libcurl client that fetches a link. Tests use it to open the hyperlinks
// the system leaves in message bodies. The test program links libcurl; the
// script's path comes from the build's list (testsupport/build_paths.h).
#pragma once

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "testsupport/bounded_run.h"
#include "testsupport/loopback_ports.h"
#include "testsupport/build_paths.h"

namespace private_web_server {

inline constexpr const char* kLighttpd = "/usr/sbin/lighttpd";

// TRUE when the server program is installed.
inline bool Installed() { return access(kLighttpd, X_OK) == 0; }

using loopback_ports::Accepts;
using loopback_ports::FreeLoopbackPort;

// Runs the web-folder script with the arguments; its output (standard
// output and error) into output; whether it ended with 0 within the bound.
inline bool RunScript(const std::vector<std::string>& arguments, std::string& output,
                      std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  std::vector<std::string> all = {"/bin/bash", build_paths::Path("web_folder_server_script")};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return bounded_run::Run(all, &output, bound, true);
}

// lighttpd serving documentRoot read-only (no listing of folders, each
// file with the media type of its extension) on 127.0.0.1, as the script
// configures it.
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
// request failed) and, when asked for, the response's header lines.
inline std::string Fetch(const std::string& url, long* status, std::string* headers = nullptr) {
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
  if (headers != nullptr) {
    headers->clear();
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
          static_cast<std::string*>(user)->append(data, size * count);
          return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, headers);
  }
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
  curl_easy_cleanup(curl);
  return body;
}

}  // namespace private_web_server
