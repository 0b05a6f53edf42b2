// The internet stand-in against a private http server on 127.0.0.1: an OK
// answer's status and content then a zero read, a large content read whole
// after the reader paused, statuses and redirects, a server that never answers
// timing out, one closing midway failing the read, and refused calls.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/local_http_server.h"
#include "platform/inet/wininet.h"
#include "platform/win32/errors.h"

namespace {

using testing_http::Answer;
using testing_http::LocalHttpServer;
using testing_http::Route;

class InetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_session = InternetOpenW(u"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(m_session, nullptr);
    DWORD connect = 300;
    DWORD receive = 300;
    ASSERT_TRUE(InternetSetOptionW(m_session, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof(connect)));
    ASSERT_TRUE(InternetSetOptionW(m_session, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof(receive)));
  }
  void TearDown() override { EXPECT_TRUE(InternetCloseHandle(m_session)); }

  HINTERNET Open(const std::string& path) {
    return InternetOpenUrlW(m_session, m_server.UrlW(path).c_str(), nullptr, 0, 0, 0);
  }

  // The status text through the two calls: the size, then the text.
  static std::u16string Status(HINTERNET url) {
    DWORD size = 0;
    EXPECT_FALSE(HttpQueryInfoW(url, HTTP_QUERY_STATUS_CODE, nullptr, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<char16_t> text(size / 2 + 1, u'\0');
    EXPECT_TRUE(HttpQueryInfoW(url, HTTP_QUERY_STATUS_CODE, text.data(), &size, nullptr));
    return std::u16string(text.data(), size / 2);
  }

  // Reads the whole content in chunks; the sizes of the reads in `counts`.
  static bool ReadAll(HINTERNET url, DWORD chunk, std::string& content, std::vector<DWORD>* counts = nullptr) {
    std::vector<char> buffer(chunk);
    for (;;) {
      DWORD read = 0;
      if (!InternetReadFile(url, buffer.data(), chunk, &read)) return false;
      if (counts != nullptr) counts->push_back(read);
      content.append(buffer.data(), read);
      if (read == 0) return true;
    }
  }

  LocalHttpServer m_server;
  HINTERNET m_session = nullptr;
};

TEST_F(InetTest, AnOkAnswerGivesItsStatusAndItsContentThenZeroBytes) {
  std::string body(200000, 'x');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  m_server.Add("/file.bin", Answer(200, body));
  HINTERNET url = Open("/file.bin");
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(Status(url), u"200");
  std::string content;
  std::vector<DWORD> counts;
  ASSERT_TRUE(ReadAll(url, 64000, content, &counts));
  EXPECT_EQ(content, body);
  EXPECT_EQ(counts, (std::vector<DWORD>{64000, 64000, 64000, 8000, 0}));
  EXPECT_TRUE(InternetCloseHandle(url));
}

// A content larger than what the layer keeps for its reader: the transfer
// pauses while the reader is away (here longer than the receive time-out)
// and resumes with the next read; every byte arrives once, in order.
TEST_F(InetTest, ALargeContentReadsBackWholeAfterTheReaderPaused) {
  std::string body(6u << 20, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
  m_server.Add("/large.bin", Answer(200, body));
  HINTERNET url = Open("/large.bin");
  ASSERT_NE(url, nullptr);
  std::vector<char> buffer(64000);
  DWORD read = 0;
  ASSERT_TRUE(InternetReadFile(url, buffer.data(), 64000, &read));
  ASSERT_EQ(read, 64000u);
  std::string content(buffer.data(), read);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::vector<DWORD> counts;
  ASSERT_TRUE(ReadAll(url, 64000, content, &counts));
  EXPECT_TRUE(content == body) << content.size();
  ASSERT_GE(counts.size(), 2u);
  EXPECT_EQ(counts.back(), 0u);
  EXPECT_EQ(counts[counts.size() - 2], (body.size() % 64000));
  EXPECT_TRUE(InternetCloseHandle(url));

  // Reads larger than what is kept between reads are filled too.
  url = Open("/large.bin");
  ASSERT_NE(url, nullptr);
  content.clear();
  counts.clear();
  ASSERT_TRUE(ReadAll(url, 4u << 20, content, &counts));
  EXPECT_TRUE(content == body) << content.size();
  EXPECT_EQ(counts, (std::vector<DWORD>{4u << 20, 2u << 20, 0}));
  EXPECT_TRUE(InternetCloseHandle(url));
}

TEST_F(InetTest, StatusesAndRedirects) {
  m_server.Add("/missing", Answer(404, "gone"));
  m_server.Add("/broken", Answer(500, "oops"));
  m_server.Add("/target", Answer(200, "arrived"));
  m_server.Add("/moved", Answer(302, "", "Location: /target\r\n"));
  m_server.Add("/moved-twice", Answer(301, "", "Location: " + m_server.Url("/moved") + "\r\n"));
  struct Case {
    const char* path;
    const char16_t* status;
    const char* content;
  };
  for (const Case& c : {Case{"/missing", u"404", "gone"}, Case{"/broken", u"500", "oops"},
                        Case{"/moved", u"200", "arrived"}, Case{"/moved-twice", u"200", "arrived"}}) {
    SCOPED_TRACE(c.path);
    HINTERNET url = Open(c.path);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(Status(url), c.status);
    std::string content;
    EXPECT_TRUE(ReadAll(url, 1000, content));
    EXPECT_EQ(content, c.content);
    InternetCloseHandle(url);
  }
  // The reason phrase, and the server's last answer for an error message.
  HINTERNET url = Open("/missing");
  ASSERT_NE(url, nullptr);
  char16_t text[64] = {};
  DWORD size = sizeof(text);
  ASSERT_TRUE(HttpQueryInfoW(url, HTTP_QUERY_STATUS_TEXT, text, &size, nullptr));
  EXPECT_EQ(std::u16string(text, size / 2), u"Not Found");
  DWORD error = 1;
  DWORD length = 64;
  ASSERT_TRUE(InternetGetLastResponseInfoW(&error, text, &length));
  EXPECT_EQ(std::u16string(text, length), u"HTTP/1.1 404 Not Found");
  EXPECT_EQ(error, 0u);
  InternetCloseHandle(url);
}

TEST_F(InetTest, AServerThatNeverAnswersTimesOut) {
  Route silent = Answer(200, "late");
  silent.delayMs = -1;
  m_server.Add("/silent", silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Open("/silent"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(InetTest, AServerClosingMidwayFailsTheReadThatCannotBeFilled) {
  Route cut = Answer(200, std::string(10000, 'z'));
  cut.closeAfter = 5000;
  m_server.Add("/cut", cut);
  HINTERNET url = Open("/cut");
  ASSERT_NE(url, nullptr);
  std::string content;
  EXPECT_FALSE(ReadAll(url, 4096, content));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);
  // Full reads were handed out; the short rest never reads as the end.
  EXPECT_EQ(content, std::string(4096, 'z'));
  InternetCloseHandle(url);
}

TEST_F(InetTest, AnExactChunkEndsWithAZeroRead) {
  m_server.Add("/exact", Answer(200, std::string(64000, 'e')));
  HINTERNET url = Open("/exact");
  ASSERT_NE(url, nullptr);
  std::string content;
  std::vector<DWORD> counts;
  ASSERT_TRUE(ReadAll(url, 64000, content, &counts));
  EXPECT_EQ(counts, (std::vector<DWORD>{64000, 0}));
  InternetCloseHandle(url);
}

TEST_F(InetTest, RefusedUnsupportedAndWrongHandles) {
  // A port nobody listens on: the server is stopped and its port freed.
  LocalHttpServer gone;
  const std::u16string url = gone.UrlW("/x");
  gone.Stop();
  EXPECT_EQ(InternetOpenUrlW(m_session, url.c_str(), nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);

  for (const char16_t* bad : {u"file:///etc/passwd", u"C:\\file.txt", u"gopher://host/"}) {
    EXPECT_EQ(InternetOpenUrlW(m_session, bad, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  }
  // Scheme letters in capitals are accepted.
  m_server.Add("/caps", Answer(200, "ok"));
  std::u16string caps = m_server.UrlW("/caps");
  caps.replace(0, 4, u"HTTP");
  HINTERNET open = InternetOpenUrlW(m_session, caps.c_str(), nullptr, 0, 0, 0);
  ASSERT_NE(open, nullptr);
  DWORD read = 0;
  char buffer[8];
  EXPECT_FALSE(InternetReadFile(m_session, buffer, sizeof(buffer), &read));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_FALSE(HttpQueryInfoW(m_session, HTTP_QUERY_STATUS_CODE, nullptr, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(InternetCloseHandle(open));
  EXPECT_FALSE(InternetCloseHandle(open));
}

}  // namespace
