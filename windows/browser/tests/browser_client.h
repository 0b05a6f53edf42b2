// What the browser view's tests do as the page does: requests over loopback
// with libcurl, and the thread of the windows running its messages while a
// script of requests runs on a thread of its own.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/automation/automation.h"
#include "windows/browser/browser_console.h"

namespace browser_client {

struct Reply {
  long status = 0;
  std::string body;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string Header(const std::string& name) const {
    const auto at = headers.find(name);
    return at == headers.end() ? std::string() : at->second;
  }
};

inline size_t TakeBody(char* data, size_t size, size_t count, void* reply) {
  static_cast<Reply*>(reply)->body.append(data, size * count);
  return size * count;
}

inline size_t TakeHeader(char* data, size_t size, size_t count, void* reply) {
  const std::string line(data, size * count);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    static_cast<Reply*>(reply)->headers.emplace(name, value);
  }
  return size * count;
}

// One request over loopback; the headers given are sent as they are (a
// "Host:" among them replaces curl's own).
inline Reply Request(const std::string& url, const char* method, const std::string* body,
                     const std::vector<std::string>& headers, long timeout_ms = 60000) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_slist* list = nullptr;
  for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  if (body != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // The process's handling of SIGPIPE is left alone: curl's own switching
  // of it while a request runs races with the other threads' (the
  // directory library ignores it once, and would find it switched).
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

// The number of the first match of the pattern's group in the text; -1 when
// there is none.
inline long long Find(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return -1;
  return std::stoll(match[1].str());
}

// The page of one console: its state read and its input posted as the
// page's script sends them (the token header, its own origin).
class Page {
 public:
  explicit Page(const browser::BrowserConsole& console)
      : m_port(std::to_string(console.Server().Port())), m_token(console.Server().Token()) {}

  std::string Address(const std::string& path) const { return "http://127.0.0.1:" + m_port + path; }
  std::string TokenHeader() const { return "X-Console-Token: " + m_token; }
  std::string Origin() const { return "Origin: http://127.0.0.1:" + m_port; }

  Reply Get(const std::string& path, std::vector<std::string> headers = {}, bool token = true) const {
    if (token) headers.push_back(TokenHeader());
    return Request(Address(path), "GET", nullptr, headers);
  }
  Reply Post(const std::string& body, std::vector<std::string> headers = {}, const std::string& path = "/input") const {
    headers.push_back(TokenHeader());
    headers.push_back(Origin());
    headers.push_back("Sec-Fetch-Site: same-origin");
    headers.push_back("Content-Type: application/x-www-form-urlencoded");
    return Request(Address(path), "POST", &body, headers);
  }
  std::string State() const {
    const Reply reply = Get("/state");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.body;
  }

 private:
  std::string m_port;
  std::string m_token;
};

// Runs the script on a thread of its own while this thread, the thread of
// the windows, runs its messages (and the modal loops of the dialogs the
// script opens). A dialog the script leaves open is closed.
inline void Drive(browser::BrowserConsole& console, const std::function<void()>& script) {
  std::atomic<bool> done{false};
  std::thread driver([&] {
    script();
    done = true;
    console.Pump().Post([] {
      for (HWND dialog : platform::automation::LiveDialogs()) platform::automation::Close(dialog);
    });
  });
  MSG msg{};
  while (!done && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  driver.join();
  platform::automation::RunUntilIdle();
}

}  // namespace browser_client
