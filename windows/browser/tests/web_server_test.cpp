// Slow connections against the browser view's web server: clients that
// send a request head a byte at a time (as any local user can, without the
// token) are closed once the head's time is up however often a byte comes,
// and while they wait the page keeps answering. The server's time limits
// are those of its sockets, so these tests take real time, a few seconds.
#include "windows/browser/web_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using browser::WebHandlers;
using browser::WebServer;
using browser::WebServerOptions;
using Clock = std::chrono::steady_clock;

int Connect(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t done = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (done <= 0) return false;
    sent += static_cast<size_t>(done);
  }
  return true;
}

// What the server sends until it closes the connection, within the bound;
// closed tells whether it did.
std::string ReadUntilClosed(int fd, std::chrono::milliseconds bound, bool* closed) {
  std::string got;
  *closed = false;
  const Clock::time_point end = Clock::now() + bound;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return got;
    pollfd one{fd, POLLIN, 0};
    if (poll(&one, 1, static_cast<int>(left)) <= 0) return got;
    char buffer[4096];
    const ssize_t read = recv(fd, buffer, sizeof buffer, 0);
    if (read <= 0) {
      *closed = true;
      return got;
    }
    got.append(buffer, static_cast<size_t>(read));
  }
}

class WebServerSlowClientsTest : public ::testing::Test {
 protected:
  void Start(WebServerOptions options) {
    WebHandlers handlers;
    handlers.state = [](std::string* json) {
      *json = "{}";
      return true;
    };
    m_server = std::make_unique<WebServer>(options, handlers);
    std::string error;
    ASSERT_TRUE(m_server->Start(&error)) << error;
  }
  void TearDown() override {
    m_trickling = false;
    for (std::thread& thread : m_threads) thread.join();
    for (const int fd : m_slow) close(fd);
    m_server.reset();
  }
  // Connections without the token that send a request head a byte every
  // tenth of a second and never finish it.
  void Trickle(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      const int fd = Connect(m_server->Port());
      ASSERT_GE(fd, 0);
      m_slow.push_back(fd);
    }
    m_threads.emplace_back([this, fds = m_slow] {
      const std::string head = "GET /state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port()) +
                               "\r\nX-Slow: " + std::string(4000, 'x');
      for (size_t at = 0; m_trickling && at < head.size(); ++at) {
        for (const int fd : fds) send(fd, &head[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  // A whole request of the page with the token; its answer.
  std::string AskPage(std::chrono::milliseconds bound) {
    const int fd = Connect(m_server->Port());
    if (fd < 0) return "no connection";
    const std::string request = "GET /app.css?token=" + m_server->Token() +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port()) +
                                "\r\nConnection: close\r\n\r\n";
    bool closed = false;
    const std::string answer = SendAll(fd, request) ? ReadUntilClosed(fd, bound, &closed) : "not sent";
    close(fd);
    return answer;
  }

  std::unique_ptr<WebServer> m_server;
  std::vector<int> m_slow;
  std::vector<std::thread> m_threads;
  std::atomic<bool> m_trickling{true};
};

TEST_F(WebServerSlowClientsTest, ThePageAnswersWithinASecondWhileSlowConnectionsWait) {
  Start(WebServerOptions{});
  Trickle(12);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int round = 0; round < 2; ++round) {
    const Clock::time_point asked = Clock::now();
    const std::string answer = AskPage(std::chrono::milliseconds(1000));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1000));
  }
}

TEST_F(WebServerSlowClientsTest, AHeadSentSlowerThanItsTimeIsClosedHoweverOftenABytesComes) {
  WebServerOptions options;
  options.head_seconds = 1;
  Start(options);
  Trickle(10);
  const Clock::time_point start = Clock::now();
  const Clock::time_point due = start + std::chrono::milliseconds(2500);
  for (const int fd : m_slow) {
    bool closed = false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
    ReadUntilClosed(fd, std::max(left, std::chrono::milliseconds(1)), &closed);
    EXPECT_TRUE(closed) << "a slow connection was kept";
  }
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900)) << "closed before its time";
  // A client that refused is not kept either, and a whole request is
  // answered as before.
  const int fd = Connect(m_server->Port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, "GET /state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\n\r\n"));
  bool closed = false;
  const std::string refused = ReadUntilClosed(fd, std::chrono::milliseconds(800), &closed);
  close(fd);
  EXPECT_EQ(refused.rfind("HTTP/1.1 403", 0), 0u) << refused;
  EXPECT_TRUE(closed) << "a refused client kept its connection";
  EXPECT_EQ(AskPage(std::chrono::milliseconds(1000)).rfind("HTTP/1.1 200", 0), 0u);
}

// Any local user can open connections and send half a request head, and
// open a new one as soon as one is closed: 400 of them still leave the page
// answering at once, and a request with the token never waits for them.
TEST_F(WebServerSlowClientsTest, ThePageAnswersAtOnceWhile400HalfSentConnectionsReconnect) {
  Start(WebServerOptions{});
  const std::string half =
      "GET /state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\nX-Slow: ";
  std::atomic<int> reconnected{0};
  std::atomic<bool> flooding{true};
  std::atomic<bool> established{false};
  std::thread flood([&] {
    std::vector<int> fds;
    const auto open = [&] {
      const int fd = Connect(m_server->Port());
      if (fd >= 0) send(fd, half.data(), half.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      return fd;
    };
    for (int i = 0; i < 400; ++i) fds.push_back(open());
    established = true;
    // Stops by itself after a few seconds, at the latest.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(8);
    while (flooding && Clock::now() < end) {
      std::vector<pollfd> watched;
      for (const int fd : fds) watched.push_back(pollfd{fd, POLLIN, 0});
      if (poll(watched.data(), watched.size(), 20) <= 0) continue;
      for (size_t i = 0; i < watched.size(); ++i) {
        if (watched[i].fd >= 0 && (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (fds[i] >= 0) close(fds[i]);
        fds[i] = open();
        ++reconnected;
      }
    }
    for (const int fd : fds) {
      if (fd >= 0) close(fd);
    }
  });
  // Once the 400 hold their places: the server takes new connections one
  // after another, so the first request, queued behind 400 new ones, is
  // answered once it took them.
  while (!established) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(AskPage(std::chrono::milliseconds(5000)).rfind("HTTP/1.1 200", 0), 0u);
  for (int round = 0; round < 4; ++round) {
    const Clock::time_point asked = Clock::now();
    const std::string answer = AskPage(std::chrono::milliseconds(2000));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1000)) << "round " << round;
  }
  flooding = false;
  flood.join();
}

// Strangers' connections beyond their bound push out the oldest of them
// (never one that brought the token), so a new client is served.
TEST_F(WebServerSlowClientsTest, NewConnectionsBeyondTheStrangersBoundCloseTheOldestWaitingOne) {
  WebServerOptions options;
  options.max_connections = 16;  // 12 waiting strangers at most
  options.max_connections_per_client = 16;
  Start(options);
  std::vector<int> held;
  for (int i = 0; i < 12; ++i) {
    held.push_back(Connect(m_server->Port()));
    ASSERT_GE(held.back(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m_slow = held;
  // The thirteenth connection closes the first.
  const int extra = Connect(m_server->Port());
  ASSERT_GE(extra, 0);
  m_slow.push_back(extra);
  bool closed = false;
  ReadUntilClosed(held.front(), std::chrono::milliseconds(1500), &closed);
  EXPECT_TRUE(closed) << "the oldest waiting connection was kept";
  closed = false;
  ReadUntilClosed(held.back(), std::chrono::milliseconds(50), &closed);
  EXPECT_FALSE(closed) << "a younger connection was closed";
  EXPECT_EQ(AskPage(std::chrono::milliseconds(1000)).rfind("HTTP/1.1 200", 0), 0u);
}

// A request with two Host headers is refused, whichever of them names the
// server and in whichever case; one Host header is served.
TEST_F(WebServerSlowClientsTest, ARequestWithTwoHostHeadersIsRefused) {
  Start(WebServerOptions{});
  const std::string port = std::to_string(m_server->Port());
  const std::string token = m_server->Token();
  const std::string heads[] = {
      "Host: 127.0.0.1:" + port + "\r\nHost: evil.example:" + port + "\r\n",
      "Host: evil.example:" + port + "\r\nHost: 127.0.0.1:" + port + "\r\n",
      "Host: 127.0.0.1:" + port + "\r\nhost: 127.0.0.1:" + port + "\r\n",
  };
  for (const std::string& hosts : heads) {
    SCOPED_TRACE(hosts);
    const int fd = Connect(m_server->Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "GET /state HTTP/1.1\r\n" + hosts + "X-Console-Token: " + token + "\r\n\r\n"));
    bool closed = false;
    const std::string answer = ReadUntilClosed(fd, std::chrono::milliseconds(2000), &closed);
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
    EXPECT_TRUE(closed);
  }
  EXPECT_EQ(AskPage(std::chrono::milliseconds(1000)).rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
