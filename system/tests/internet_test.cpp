// Internet files against a private http server on 127.0.0.1: opening,
// existence by status, reading in chunks, time-outs, broken answers and
// bodies that never end.
#include "system/access/internet.h"

#include <gtest/gtest.h>

#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/errors/error_list.h"
#include "testsupport/local_http_server.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "system/classes.h"
#include "infoblock/block/block_values.h"

namespace {

using testing_http::Answer;
using testing_http::LocalHttpServer;
using testing_http::Route;

// The block that AppWideInternet hands out. SetUp points it at the fixture's own m_internet and
// TearDown clears it, so it never outlives that object. It is a global because the lookup hook is
// a plain function pointer and can't carry a fixture pointer.
CZIBVOKInternet* g_internet = nullptr;

CVOKInfoBlock* AppWideInternet(const CRuntimeClass* runtimeClass) {
  return runtimeClass == RUNTIME_CLASS(CZIBVOKInternet) ? g_internet : nullptr;
}

// Passes the size explicitly, so zero bytes inside the data don't cut the string short.
std::string DataBytes(CVOKBinary& data) {
  return std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize()));
}

// Gives each test its own HTTP server and internet block, and hooks that block into the lookup
// environment so that file blocks can find it. Time-outs and the hook are shared state outside the
// fixture, so TearDown has to put both back.
class InternetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    // 300 ms for connecting and for receiving keeps the tests with a silent server short.
    platform::SetInternetDefaultTimeouts(300, 300);
    g_internet = &m_internet;
    // Saved before the hook is replaced. In the other order AppWideInternet would save itself and
    // stay installed after the test.
    m_previous = LookupEnvironment().appWideObject;
    LookupEnvironment().appWideObject = &AppWideInternet;
  }
  void TearDown() override {
    LookupEnvironment().appWideObject = m_previous;
    g_internet = nullptr;
    platform::SetInternetDefaultTimeouts(kInternetDefaultConnectTimeoutMs, kInternetDefaultReceiveTimeoutMs);
  }

  void SetUrl(CZIBVOKInternetFile& file, const std::string& path) { file.SetFullPath(CString(m_server.UrlW(path))); }

  CZIBVOKInternet m_internet;
  LocalHttpServer m_server;
  CVOKInfoBlock* (*m_previous)(const CRuntimeClass*) = nullptr;
};

TEST_F(InternetFileTest, OpeningAnExistingUrlKeepsItsHandleAndReadsTheContentInChunks) {
  std::string body(200000, '\0');
  // 7 and 256 share no factor, so the pattern passes through all 256 byte values before it
  // repeats, zero included. For example, i = 37 gives 259, which is stored as 3.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  m_server.Add("/data.bin", Answer(200, body));
  CZIBVOKInternetFile file;
  SetUrl(file, "/data.bin");

  CZAVOKInternetFileOpen open;
  ASSERT_TRUE(open.Run(&file, FALSE));
  EXPECT_TRUE(file.IsInterfaceOpen());
  EXPECT_TRUE(m_internet.IsInterfaceOpen());
  // Taken after the first open. The same count is expected after the reads below, which shows that
  // the first read used the open handle and sent no second request.
  const int requests = m_server.RequestCount();
  ASSERT_TRUE(open.Run(&file, FALSE));  // already open: nothing asked
  EXPECT_EQ(m_server.RequestCount(), requests);

  CZAVOKInternetFileRead read;
  ASSERT_TRUE(read.Run(&file, FALSE));
  EXPECT_EQ(DataBytes(file.GetData()), body);
  // Filled data is not read again.
  CZIBVOKInternetFile again;
  SetUrl(again, "/data.bin");
  // A single byte is enough to count as filled: the size stays 1 instead of becoming 200000.
  const BYTE one = 1;
  again.GetData().Append(&one, 1);
  ASSERT_TRUE(read.Run(&again, FALSE));
  EXPECT_EQ(m_server.RequestCount(), requests);
  EXPECT_EQ(again.GetData().GetSize(), 1);
}

TEST_F(InternetFileTest, NotFoundAndOtherStatuses) {
  m_server.Add("/gone", Answer(404, "none"));
  m_server.Add("/error", Answer(500, "oops"));
  m_server.Add("/moved", Answer(302, "", "Location: /here\r\n"));
  m_server.Add("/here", Answer(200, "here"));

  CZIBVOKInternetFile gone;
  SetUrl(gone, "/gone");
  CZAVOKInternetFileOpen open;
  EXPECT_FALSE(open.Run(&gone, FALSE));
  EXPECT_TRUE(open.IsLastError(404, VOK_CODETYPE_HTTP));
  EXPECT_FALSE(gone.IsInterfaceOpen());

  CZCVOKInternetFileExists exists;
  // Starts as TRUE so that the FALSE expected below has to come from Evaluate. A 404 is a valid
  // answer, "does not exist", whereas the 500 further down makes the evaluation itself fail.
  BOOL found = TRUE;
  EXPECT_TRUE(exists.Evaluate(&gone, found));
  EXPECT_FALSE(found);

  CZIBVOKInternetFile broken;
  SetUrl(broken, "/error");
  CZCVOKInternetFileExists brokenExists;
  EXPECT_FALSE(brokenExists.Evaluate(&broken, found));
  EXPECT_TRUE(brokenExists.IsLastError(500, VOK_CODETYPE_HTTP));
  EXPECT_EQ(HttpStatusErrorCode(500), 16000244u);

  CZIBVOKInternetFile moved;
  SetUrl(moved, "/moved");
  // No open action runs first, so the read has to open the file itself. The 302 answer has an
  // empty body, so the text "here" can only come from the redirect's target.
  CZAVOKInternetFileRead read;
  ASSERT_TRUE(read.Run(&moved, FALSE));
  EXPECT_EQ(DataBytes(moved.GetData()), "here");
}

TEST_F(InternetFileTest, PathsThatAreNoInternetUrlsAreRefused) {
  CZAVOKInternetFileOpen open;
  for (const char16_t* path : {u"file://C:/x.txt", u"C:\\x.txt", u""}) {
    CZIBVOKInternetFile file;
    file.SetFullPath(CString(path));
    EXPECT_FALSE(open.Run(&file, FALSE));
    EXPECT_TRUE(open.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
  }
  // Capital scheme letters are accepted.
  m_server.Add("/caps", Answer(200, "ok"));
  CZIBVOKInternetFile caps;
  std::u16string url = m_server.UrlW("/caps");
  // Replaces the four letters of "http" and leaves the rest of the address as it was.
  url.replace(0, 4, u"HTTP");
  caps.SetFullPath(CString(url));
  EXPECT_TRUE(open.Run(&caps, FALSE));
  // Without the application's internet block nothing opens.
  g_internet = nullptr;
  // Uses the address that has just opened without trouble, so the missing internet block is the
  // only difference.
  CZIBVOKInternetFile orphan;
  SetUrl(orphan, "/caps");
  EXPECT_FALSE(open.Run(&orphan, FALSE));
}

// A server on 127.0.0.1 that answers every request with a body of no
// announced length that never ends, until the client goes away.
class StreamingServer {
 public:
  // The port stays 0 in the zeroed address, so the system picks a free one, and getsockname can
  // report it only after bind. The thread starts last because Serve uses m_listen.
  StreamingServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_listen, 8);
    socklen_t length = sizeof(address);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  // The flag is set first so that Serve leaves its loops. The socket is closed only after the
  // join, because the thread may still be polling it until then.
  ~StreamingServer() {
    m_stop = true;
    shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    close(m_listen);
  }
  StreamingServer(const StreamingServer&) = delete;
  StreamingServer& operator=(const StreamingServer&) = delete;
  std::u16string UrlW() const {
    const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + "/endless";
    return std::u16string(url.begin(), url.end());
  }
  long long Sent() const { return m_sent.load(); }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd waiting{m_listen, POLLIN, 0};
      // Waits at most 50 ms at a time, so m_stop is looked at again even when no client connects.
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      char request[4096];
      [[maybe_unused]] const ssize_t got = recv(client, request, sizeof(request), 0);
      // With neither a length nor chunked encoding announced, an HTTP/1.1 client has to take the
      // body as running until the connection closes.
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
      send(client, head.data(), head.size(), MSG_NOSIGNAL);
      const std::string piece(16384, 'z');
      while (!m_stop) {
        // Once the client has gone, send returns an error and ends the loop. Without MSG_NOSIGNAL
        // the same write would raise SIGPIPE and could end the whole test process.
        const ssize_t n = send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        m_sent += n;
      }
      close(client);
    }
  }
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<long long> m_sent{0};
  std::thread m_thread;
};

// A clock whose every reading is a second later than the one before.
class SteppingClock final : public platform::Clock {
 public:
  // Returns the value after the step: the first reading is 1000, the second 2000.
  ULONGLONG MonotonicMs() override { return m_now += 1000; }
  // File times count units of 100 ns, so each millisecond is 10000 of them. Reading this value
  // doesn't move the clock forward.
  ULONGLONG UtcFileTime() override { return platform::VirtualClock::kDefaultStartUtc + m_now * 10000; }
  void SleepMs(DWORD ms) override { m_now += ms; }

 private:
  std::atomic<ULONGLONG> m_now{0};
};

// A body that never ends is read up to the size limit or the time limit,
// whichever comes first, then fails with a clear error and keeps nothing.
TEST_F(InternetFileTest, AnEndlessBodyStopsAtTheSizeOrTimeLimit) {
  StreamingServer server;
  CZIBVOKInternetFile big;
  big.SetFullPath(CString(server.UrlW()));
  CZAVOKInternetFileRead bySize;
  // One MiB against a limit of one hour, so the size limit is the one reached.
  bySize.SetLimits(1 << 20, 60 * 60 * 1000);
  EXPECT_FALSE(bySize.Run(&big, FALSE));
  EXPECT_TRUE(bySize.HasErrorCode(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(bySize.GetLastErrorRecord()->GetCodeType(), VOK_CODETYPE_TEXT);
  EXPECT_NE(bySize.GetLastErrorRecord()->GetTranslation().GetCString().view().find(u"/endless"),
            std::u16string_view::npos);
  EXPECT_TRUE(big.GetData().IsEmpty());
  // StreamingServer serves one client at a time, so this connection has to end before the second
  // file can get an answer.
  VOKInterfaceClose(big, FALSE);

  SteppingClock clock;
  platform::Clock* previous = platform::InstallClock(&clock);
  CZIBVOKInternetFile slow;
  slow.SetFullPath(CString(server.UrlW()));
  CZAVOKInternetFileRead byTime;
  // Each monotonic reading adds 1000 ms, so the 5000 ms limit is reached after a handful of
  // readings without real waiting.
  byTime.SetLimits(CZAVOKInternetFileRead::kDefaultMaxBytes, 5000);
  const BOOL read = byTime.Run(&slow, FALSE);
  // The earlier clock returns before the checks, and before the local clock goes out of scope
  // while still installed.
  platform::InstallClock(previous);
  EXPECT_FALSE(read);
  EXPECT_TRUE(byTime.HasErrorCode(ERROR_INTERNET_TIMEOUT));
  EXPECT_TRUE(slow.GetData().IsEmpty());
  VOKInterfaceClose(slow, FALSE);
}

TEST_F(InternetFileTest, SilentAndBrokenServersFailWithinTheTimeOut) {
  Route silent = Answer(200, "never");
  silent.delayMs = -1;
  m_server.Add("/silent", silent);
  Route cut = Answer(200, std::string(100000, 'c'));
  // The connection ends after 70000 of the 100000 bytes. The read must report this as a failure
  // and not pass off the shorter body as complete.
  cut.closeAfter = 70000;
  m_server.Add("/cut", cut);

  CZIBVOKInternetFile slow;
  SetUrl(slow, "/silent");
  CZAVOKInternetFileOpen open;
  EXPECT_FALSE(open.Run(&slow, FALSE));
  EXPECT_TRUE(open.IsLastError(ERROR_INTERNET_TIMEOUT, VOK_CODETYPE_WIN32));

  CZIBVOKInternetFile broken;
  SetUrl(broken, "/cut");
  CZAVOKInternetFileRead read;
  EXPECT_FALSE(read.Run(&broken, FALSE));
  EXPECT_TRUE(read.HasErrorCode(ERROR_INTERNET_CONNECTION_ABORTED));
  // The server's status line joins the error as its response text.
  ASSERT_GT(read.GetErrorCount(), 1);
  EXPECT_EQ(read.GetLastErrorRecord()->GetCodeType(), VOK_CODETYPE_INTERNET);
}

}  // namespace
