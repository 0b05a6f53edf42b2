// A small http server on 127.0.0.1 for tests and benchmarks: a thread that
// accepts connections on a free port and answers each request from a table
// of routes (status, body, extra headers, a delay, or a connection closed
// part-way through the body). Unknown paths answer 404. Every connection is
// closed after its answer; Stop (or the destructor) ends every wait.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

// Serves canned answers over real sockets, so a client can be driven against slow, failing or
// cut-off responses. The constructor opens the listening socket and starts the accept loop, which
// hands each connection to a thread of its own. That thread reads the request path, copies the
// matching Route under the lock, then waits and sends with the lock released. m_lock guards the
// routes, the stop flag and the list of connection threads. Socket waits are short polls that
// recheck the flag, while delayed answers sleep on the condition variable that Stop notifies.
struct Route {
  int status = 200;
  // Serve dereferences the body without a check, so a route must not carry a null one; the default
  // is an empty string.
  std::shared_ptr<const std::string> body = std::make_shared<std::string>();
  std::string headers;        // extra "Name: value\r\n" lines
  int delayMs = 0;            // before the answer; -1: never answer
  long long closeAfter = -1;  // body bytes sent before the connection is closed; -1: all
};

inline Route Answer(int status, std::string body, std::string headers = std::string()) {
  Route route;
  route.status = status;
  route.body = std::make_shared<const std::string>(std::move(body));
  route.headers = std::move(headers);
  return route;
}

class LocalHttpServer {
 public:
  LocalHttpServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_listen, 64);
    socklen_t length = sizeof(address);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, when the socket and the port are already set.
    m_acceptor = std::thread([this] { AcceptLoop(); });
  }
  ~LocalHttpServer() { Stop(); }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Replaces a route already held for the path; an answer in progress keeps the copy it took.
  void Add(const std::string& path, Route route) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_routes[path] = std::move(route);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  // Widens byte by byte, which is right for ASCII paths only.
  std::u16string UrlW(const std::string& path) const {
    const std::string url = Url(path);
    return std::u16string(url.begin(), url.end());
  }
  int Port() const { return m_port; }
  int RequestCount() const { return m_requests.load(); }

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_stopped) return;
      m_stopped = true;
    }
    // The flag was set under the lock, so a delayed answer cannot miss this wake-up between its
    // check and its sleep.
    m_wake.notify_all();
    // Joined before the list is taken, so no connection can be added afterwards.
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      // Moved out so that the joins run without the lock, which the connection threads need in
      // order to finish.
      connections.swap(m_connections);
    }
    for (std::thread& connection : connections) connection.join();
    close(m_listen);
  }

 private:
  bool Stopped() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stopped;
  }

  void AcceptLoop() {
    while (!Stopped()) {
      pollfd wait{m_listen, POLLIN, 0};
      // The 20 ms limit bounds how long a stop goes unnoticed.
      if (poll(&wait, 1, 20) <= 0) continue;
      const int connection = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::lock_guard<std::mutex> hold(m_lock);
      m_connections.emplace_back([this, connection] { Serve(connection); });
    }
  }

  // Reads the request head; the path of its first line, or empty.
  std::string ReadPath(int connection) {
    std::string head;
    char buffer[4096];
    // Searches all the bytes so far, as the blank line may be split between two reads; gives up at
    // 64 KiB.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      if (Stopped()) return std::string();
      pollfd wait{connection, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const ssize_t count = recv(connection, buffer, sizeof(buffer), 0);
      if (count <= 0) return std::string();
      head.append(buffer, static_cast<size_t>(count));
    }
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving "/a"; a query string stays part of
    // the path.
    const size_t first = head.find(' ');
    const size_t second = first == std::string::npos ? std::string::npos : head.find(' ', first + 1);
    if (second == std::string::npos) return std::string();
    return head.substr(first + 1, second - first - 1);
  }

  static const char* Reason(int status) {
    switch (status) {
      case 200: return "OK";
      case 301: return "Moved Permanently";
      case 302: return "Found";
      case 404: return "Not Found";
      case 500: return "Internal Server Error";
      default: return "Status";
    }
  }

  bool SendAll(int connection, const char* data, size_t size) {
    while (size > 0) {
      if (Stopped()) return false;
      pollfd wait{connection, POLLOUT, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      // MSG_NOSIGNAL turns a client's early close into an error return instead of a SIGPIPE that
      // would end the process.
      const ssize_t sent = send(connection, data, size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      size -= static_cast<size_t>(sent);
    }
    return true;
  }

  void Serve(int connection) {
    const std::string path = ReadPath(connection);
    if (!path.empty()) {
      // Counted before the lookup and the delay, so 404s and unanswered requests count too.
      ++m_requests;
      Route route = Answer(404, "not found");
      {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_routes.find(path);
        if (found != m_routes.end()) route = found->second;
      }
      bool answer = true;
      if (route.delayMs != 0) {
        std::unique_lock<std::mutex> hold(m_lock);
        if (route.delayMs < 0) {
          m_wake.wait(hold, [this] { return m_stopped; });
        } else {
          m_wake.wait_for(hold, std::chrono::milliseconds(route.delayMs), [this] { return m_stopped; });
        }
        answer = !m_stopped;
      }
      if (answer) {
        const std::string& body = *route.body;
        // Content-Length gives the full size even when closeAfter cuts the body: with 10 bytes and
        // closeAfter 4, the client is promised 10 and gets 4.
        const std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) +
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
                                 route.headers + "\r\n";
        const size_t bodyBytes =
            route.closeAfter < 0 ? body.size() : std::min(body.size(), static_cast<size_t>(route.closeAfter));
        if (SendAll(connection, head.data(), head.size())) SendAll(connection, body.data(), bodyBytes);
      }
    }
    shutdown(connection, SHUT_RDWR);
    close(connection);
  }

  int m_listen = -1;
  int m_port = 0;
  std::atomic<int> m_requests{0};
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stopped = false;
  std::map<std::string, Route> m_routes;
  std::thread m_acceptor;
  std::vector<std::thread> m_connections;
};

}  // namespace testing_http
