// Any bytes a server answers an http request with: opening the URL, its
// status and its content never hang, crash or hand out more than came. A
// well-formed answer of the input's own making reads back equal.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/wininet.h"
#include "platform/win32/errors.h"

namespace {

// A server that answers every request with the current input, then closes.
class RawServer {
 public:
  RawServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_listen, 16);
    socklen_t length = sizeof(address);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    std::thread([this] { Loop(); }).detach();
  }
  void SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_answer = std::move(answer);
  }
  std::u16string Url() const {
    const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + "/x";
    return std::u16string(url.begin(), url.end());
  }

 private:
  void Loop() {
    for (;;) {
      const int connection = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string head;
      char buffer[2048];
      while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd wait{connection, POLLIN, 0};
        if (poll(&wait, 1, 500) <= 0) break;
        const ssize_t count = recv(connection, buffer, sizeof(buffer), 0);
        if (count <= 0) break;
        head.append(buffer, static_cast<size_t>(count));
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        answer = m_answer;
      }
      size_t sent = 0;
      while (sent < answer.size()) {
        const ssize_t count = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) break;
        sent += static_cast<size_t>(count);
      }
      shutdown(connection, SHUT_RDWR);
      close(connection);
    }
  }

  int m_listen = -1;
  int m_port = 0;
  std::mutex m_lock;
  std::string m_answer;
};

RawServer& Server() {
  static RawServer* server = new RawServer();
  return *server;
}

HINTERNET Session() {
  static HINTERNET session = [] {
    platform::SetInternetDefaultTimeouts(200, 200);
    return InternetOpenW(u"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  }();
  return session;
}

// Opens and reads the URL; false when the open failed.
bool Fetch(std::string& content, std::u16string& status) {
  HINTERNET url = InternetOpenUrlW(Session(), Server().Url().c_str(), nullptr, 0, 0, 0);
  if (url == nullptr) return false;
  DWORD size = 0;
  if (!HttpQueryInfoW(url, HTTP_QUERY_STATUS_CODE, nullptr, &size, nullptr) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    std::vector<char16_t> text(size / 2 + 1, u'\0');
    if (HttpQueryInfoW(url, HTTP_QUERY_STATUS_CODE, text.data(), &size, nullptr)) {
      status.assign(text.data(), size / 2);
    }
  }
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(url, buffer, sizeof(buffer), &read)) break;
    if (read > sizeof(buffer)) std::abort();
    content.append(buffer, read);
    if (read == 0) break;
  }
  InternetCloseHandle(url);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);

  // The bytes as the whole answer.
  Server().SetAnswer(input);
  std::string content;
  std::u16string status;
  if (Fetch(content, status)) {
    if (content.size() > input.size()) std::abort();
    if (status.size() > 3) std::abort();
  }

  // The bytes as the body of a well-formed answer: they read back equal.
  Server().SetAnswer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n" +
                     input);
  content.clear();
  status.clear();
  if (!Fetch(content, status) || status != u"200" || content != input) std::abort();
  return 0;
}
