// WinINet over libcurl: an internet session keeps the proxy choice and the
// time-outs; a URL handle is one request for an http, https or ftp URL,
// redirects followed and nothing cached. Opening waits for the final response's
// status line and headers; reading then takes the body. Every wait is bounded
// by the session's time-outs.
#include "platform/inet/wininet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/utf8.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Carries WinINet calls over libcurl's multi interface without starting a thread: a transfer
// advances only while a call is inside Drive. Opening copies the session's time-outs into a
// request, configures it and drives it until the final headers are in. Each read drives it again
// until enough body is buffered, then copies that out. The libcurl callbacks run inside these
// calls and update the state that Drive tests. Failures are reported through the thread's last
// error, and the server's last response line is kept per thread.
std::atomic<DWORD> g_defaultConnectMs{kInternetDefaultConnectTimeoutMs};
std::atomic<DWORD> g_defaultReceiveMs{kInternetDefaultReceiveTimeoutMs};

// Cleared when a session open, URL open or read begins, so an older answer is not reported for a
// newer call.
thread_local std::u16string t_lastResponse;

// Global setup must come before any curl handle is made; concurrent first callers wait here until
// it has finished.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The length counts UTF-16 units, and the text needs no terminator within it. Null gives an empty
// string.
std::string ToUtf8(LPCWSTR text, size_t length) {
  std::string out;
  if (text != nullptr) platform::EncodeUtf8(std::u16string_view(text, length), out, false);
  return out;
}

std::string ToUtf8(LPCWSTR text) {
  return text == nullptr ? std::string() : ToUtf8(text, std::char_traits<char16_t>::length(text));
}

// Milliseconds. A request gets its own copy when it is opened, so a later change on the session
// reaches only URLs opened afterwards.
struct Timeouts {
  DWORD connectMs = kInternetDefaultConnectTimeoutMs;
  DWORD receiveMs = kInternetDefaultReceiveTimeoutMs;
};

// The common base lets the option and close calls take a session or a request. The lock guards the
// time-outs and, on a request, also the transfer state once its handle is registered.
class InternetHandle : public platform::HandleObject {
 public:
  std::mutex m_lock;
  Timeouts m_timeouts;
};

// These fields are set before the session is registered and not changed later, which is why
// Configure reads them without the lock.
class InternetSession : public InternetHandle {
 public:
  DWORD m_accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string m_agent;
  std::string m_proxy;
  std::string m_bypass;
};

// The internet error of a finished transfer.
DWORD ErrorOfCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    // The connection ended before the answer was complete, so the content received so far must not
    // pass as whole.
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED: return ERROR_INTERNET_SECURE_CHANNEL_ERROR;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return ERROR_INTERNET_SECURITY_ERROR;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_QUOTE_ERROR: return ERROR_INTERNET_EXTENDED_ERROR;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// libcurl's receive piece, and the content kept for the reader before the
// transfer pauses (or the size of the read waiting, when larger). With libcurl's default piece of 16 KB every piece
// cost a wait for the socket; without a bound one call could take in a whole large file, growing and moving the buffer
// many times.
constexpr long kReceiveBufferBytes = 256L * 1024;
// Tested before a piece is added, so the buffer can pass the limit by up to one piece. A read of 4
// MB raises the limit to 4 MB; with a fixed 1 MB the transfer would stay paused before that read
// was filled.
constexpr size_t kMostBufferedBytes = 1024 * 1024;

// One request: a curl transfer driven by the calls on its handle.
class UrlRequest : public InternetHandle {
 public:
  // The easy handle leaves the multi handle before either is cleaned up, and the header list goes
  // last because the easy handle refers to it. The null checks cover a request whose setup stopped
  // early.
  ~UrlRequest() override {
    if (m_multi != nullptr && m_easy != nullptr) curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy != nullptr) curl_easy_cleanup(m_easy);
    if (m_multi != nullptr) curl_multi_cleanup(m_multi);
    if (m_headers != nullptr) curl_slist_free_all(m_headers);
  }

  // The data has no terminator, so the length bounds the string. Returning any other number would
  // make libcurl abort the transfer.
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<UrlRequest*>(self);
    const size_t length = size * count;
    request->HeaderLine(std::string(data, length));
    return length;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<UrlRequest*>(self);
    const size_t length = size * count;
    // Enough content is waiting for the reader: libcurl keeps this piece and
    // hands it over again once Drive resumes the transfer, so a fast server
    // cannot fill memory with a whole large file.
    if (request->Buffered() >= std::max(kMostBufferedBytes, request->m_wanted)) {
      // Tells Drive to resume. The refused piece is not counted as progress and is not lost.
      request->m_paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    request->m_body.append(data, length);
    // Body data proves that the final headers are over. For ftp this is the only place that sets
    // the flag, as HeaderLine does not.
    request->m_headersDone = true;
    request->m_lastProgress = SteadyClock::now();
    return length;
  }

  // Follows the header lines of successive responses to find the final one. A 302 with a Location
  // leaves m_headersDone false at its blank line; the next "HTTP/" line clears m_location, and the
  // blank line after a 200 then ends the wait.
  void HeaderLine(std::string line) {
    m_lastProgress = SteadyClock::now();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Ftp replies have no status line or closing blank line to track, so just the latest text is
    // kept.
    if (!m_http) {
      if (!line.empty()) m_responseLine = line;
      return;
    }
    // Each response starts afresh; a Location seen in the previous one must not mark this one as a
    // redirect.
    if (line.rfind("HTTP/", 0) == 0) {
      m_responseLine = line;
      m_location = false;
      return;
    }
    if (line.empty()) {
      long status = 0;
      curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
      const bool followed =
          m_location && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
      // Interim 1xx answers are skipped because another response follows. A redirect status
      // without a Location is final, since there is nowhere to go.
      if (status >= 200 && !followed) m_headersDone = true;
      return;
    }
    // The size test protects the copy of the first 9 characters, the length of "location:".
    if (line.size() >= 9 && platform::EqualsNoCaseAscii(std::u16string(line.begin(), line.begin() + 9), u"location:")) {
      m_location = true;
    }
  }

  // Runs the transfer until `satisfied` holds or it ends. FALSE with the
  // last error when the server said nothing for the receive time-out.
  template <class Satisfied>
  bool Drive(Satisfied satisfied) {
    // TRUE can also mean that the transfer ended with an error, so callers must look at m_done and
    // m_result as well.
    for (;;) {
      if (m_paused) {
        // Cleared before resuming, because the resume may call OnBody and set it again; clearing
        // it afterwards would lose that pause and leave the transfer stopped.
        m_paused = false;
        curl_easy_pause(m_easy, CURLPAUSE_CONT);  // may deliver (and pause) again at once
        if (satisfied()) return true;
      }
      int running = 0;
      if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return false;
      }
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
          m_done = true;
          // The outcome of the transfer itself; the code from curl_multi_perform only tells
          // whether the multi handle works.
          m_result = message->data.result;
        }
      }
      // Tested before the clock, so data that has just arrived wins over an expired limit.
      if (satisfied() || m_done) return true;
      const auto now = SteadyClock::now();
      // Worked out anew each round because the callbacks move m_lastProgress. The time-out
      // therefore bounds silence, not the length of the whole transfer.
      const auto limit = m_lastProgress + std::chrono::milliseconds(m_timeouts.receiveMs);
      if (now >= limit) {
        SetLastError(ERROR_INTERNET_TIMEOUT);
        return false;
      }
      // The cast drops fractions: with 0.4 ms left it gives 0, and without the added 1 the loop
      // would spin until the limit.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now).count() + 1;
      // Wakes early on socket activity. The cap of one second also keeps the value within an int.
      curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)), nullptr);
    }
  }

  // Bytes before m_offset have already been handed out, so m_offset never passes the size of
  // m_body.
  size_t Buffered() const { return m_body.size() - m_offset; }

  CURL* m_easy = nullptr;
  CURLM* m_multi = nullptr;
  curl_slist* m_headers = nullptr;
  bool m_http = false;
  bool m_headersDone = false;
  bool m_location = false;
  bool m_done = false;
  bool m_paused = false;  // the write callback paused the transfer
  size_t m_wanted = 0;    // the size of the read being filled
  // Has a meaning only once m_done is set.
  CURLcode m_result = CURLE_OK;
  long m_status = 0;
  std::string m_responseLine;
  std::string m_body;
  size_t m_offset = 0;
  // Opening sets this ahead by the connect time-out: with 300 ms for each, a server silent from
  // the start ends the wait after about 600 ms.
  SteadyClock::time_point m_lastProgress;
};

// The returned pointer keeps the object alive for the whole call even if another thread closes the
// handle. A handle of another kind fails just like an unknown one.
template <class T>
std::shared_ptr<T> HandleOf(HINTERNET handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(platform::ReferenceHandle(handle));
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// A variable that is set but empty counts as present.
bool EnvironmentHas(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr;
}

void RememberResponse(const std::string& line) { t_lastResponse = platform::DecodeUtf8(line); }

// Sets up the transfer of the request; false with the last error.
bool Configure(UrlRequest& request, const InternetSession& session, const std::string& url,
               const std::string& headers) {
  CURL* easy = request.m_easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  // Redirect targets are held to the same schemes, so an answer cannot lead the transfer to a file
  // URL.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for its time-outs, which would not suit a process with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.m_timeouts.connectMs));
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &UrlRequest::OnHeader);
  // libcurl keeps this raw address, so the request must stay where it is until its destructor
  // cleans up the easy handle.
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UrlRequest::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  if (!session.m_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, session.m_agent.c_str());
  switch (session.m_accessType) {
    case INTERNET_OPEN_TYPE_DIRECT: curl_easy_setopt(easy, CURLOPT_PROXY, ""); break;
    case INTERNET_OPEN_TYPE_PROXY:
      curl_easy_setopt(easy, CURLOPT_PROXY, session.m_proxy.c_str());
      if (!session.m_bypass.empty()) curl_easy_setopt(easy, CURLOPT_NOPROXY, session.m_bypass.c_str());
      break;
    default:
      // The proxy itself is left to libcurl's environment variables. Loopback hosts bypass it
      // unless the user has a list of their own, which this option would override.
      if (!EnvironmentHas("no_proxy") && !EnvironmentHas("NO_PROXY")) {
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
      }
      break;
  }
  // Extra headers: CR LF separated lines.
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(start, end - start);
    if (!line.empty()) {
      // A failed append returns null and leaves the old list intact; the separate variable keeps
      // that list reachable for the destructor.
      curl_slist* list = curl_slist_append(request.m_headers, line.c_str());
      if (list == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      request.m_headers = list;
    }
    // Steps over the CR LF. After a last line without one, start passes the size and the loop
    // ends.
    start = end + 2;
  }
  // Unlike the string options, the list is not copied by libcurl, so the request owns it until the
  // transfer is gone.
  if (request.m_headers != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.m_headers);
  if (curl_multi_add_handle(request.m_multi, easy) != CURLM_OK) {
    SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
    return false;
  }
  return true;
}

}  // namespace

namespace platform {

// Zero leaves a default as it is. Open sessions keep the values they copied in InternetOpenW.
void SetInternetDefaultTimeouts(DWORD connectMs, DWORD receiveMs) {
  if (connectMs != 0) g_defaultConnectMs = connectMs;
  if (receiveMs != 0) g_defaultReceiveMs = receiveMs;
}

}  // namespace platform

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD) {
  t_lastResponse.clear();
  if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
      accessType != INTERNET_OPEN_TYPE_PROXY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (accessType == INTERNET_OPEN_TYPE_PROXY && (proxy == nullptr || *proxy == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  InitCurlOnce();
  auto session = std::make_shared<InternetSession>();
  session->m_accessType = accessType;
  session->m_agent = ToUtf8(agent);
  if (accessType == INTERNET_OPEN_TYPE_PROXY) {
    session->m_proxy = ToUtf8(proxy);
    session->m_bypass = ToUtf8(proxyBypass);
    // Callers separate bypass hosts with semicolons, libcurl with commas: "a;b" becomes "a,b".
    std::replace(session->m_bypass.begin(), session->m_bypass.end(), ';', ',');
  }
  session->m_timeouts.connectMs = g_defaultConnectMs;
  session->m_timeouts.receiveMs = g_defaultReceiveMs;
  return platform::RegisterHandle(session);
}

HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD, DWORD_PTR) {
  t_lastResponse.clear();
  const std::shared_ptr<InternetSession> session = HandleOf<InternetSession>(internet);
  if (session == nullptr) return nullptr;
  if (url == nullptr || *url == 0) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  const std::u16string_view text(url);
  const bool http =
      platform::StartsWithNoCaseAscii(text, u"http://") || platform::StartsWithNoCaseAscii(text, u"https://");
  if (!http && !platform::StartsWithNoCaseAscii(text, u"ftp://")) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  std::string extra;
  if (headers != nullptr) {
    // A length of -1 marks null-terminated headers; any other value is taken as an exact count of
    // UTF-16 units.
    const size_t length =
        headersLength == static_cast<DWORD>(-1) ? std::char_traits<char16_t>::length(headers) : headersLength;
    extra = ToUtf8(headers, length);
  }

  auto request = std::make_shared<UrlRequest>();
  {
    // Held for the copy only, so a slow opening does not block other calls on the session.
    std::lock_guard<std::mutex> hold(session->m_lock);
    request->m_timeouts = session->m_timeouts;
  }
  request->m_http = http;
  request->m_easy = curl_easy_init();
  request->m_multi = curl_multi_init();
  if (request->m_easy == nullptr || request->m_multi == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!Configure(*request, *session, ToUtf8(url), extra)) return nullptr;

  // Connecting has its own time-out; the wait for the answer starts after it.
  request->m_lastProgress = SteadyClock::now() + std::chrono::milliseconds(request->m_timeouts.connectMs);
  // The request has no handle yet, so no other call can reach it and its lock is not needed.
  const bool answered = request->Drive([&] { return request->m_headersDone; });
  RememberResponse(request->m_responseLine);
  if (!answered) return nullptr;
  // An error that comes after the headers is left for InternetReadFile to report. A transfer that
  // ended well without any body, such as an empty ftp file, still opens.
  if (!request->m_headersDone && request->m_result != CURLE_OK) {
    SetLastError(ErrorOfCurl(request->m_result));
    return nullptr;
  }
  if (http) {
    // Read after the redirects, so this is the status of the final response.
    curl_easy_getinfo(request->m_easy, CURLINFO_RESPONSE_CODE, &request->m_status);
    // A status code has three digits: anything else is not an HTTP answer.
    if (request->m_status < 100 || request->m_status > 999) {
      SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
      return nullptr;
    }
  }
  return platform::RegisterHandle(request);
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD size, LPDWORD read) {
  t_lastResponse.clear();
  if (read == nullptr || (buffer == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *read = 0;
  const std::shared_ptr<UrlRequest> request = HandleOf<UrlRequest>(file);
  if (request == nullptr) return FALSE;
  // Held through the waiting too, so other reads, queries and option changes on this handle wait
  // for this read.
  std::lock_guard<std::mutex> hold(request->m_lock);
  // Time the reader spent away must not count as silence from the server.
  request->m_lastProgress = SteadyClock::now();
  request->m_wanted = size;
  // Waits for the full size or the end of the transfer. Content of 10000 bytes read in pieces of
  // 4096 gives 4096, 4096, 1808 and then 0.
  const bool answered = request->Drive([&] { return request->Buffered() >= size; });
  RememberResponse(request->m_responseLine);
  // A transfer that broke off fails every read it cannot fill: a short count
  // would read as the end of the content.
  if (request->m_done && request->m_result != CURLE_OK && request->Buffered() < size) {
    // If 10000 bytes were announced and 5000 came, the first read of 4096 succeeds and the second
    // fails, with the other 904 still buffered.
    SetLastError(ErrorOfCurl(request->m_result));
    return FALSE;
  }
  const size_t count = std::min<size_t>(size, request->Buffered());
  if (count > 0) {
    std::memcpy(buffer, request->m_body.data() + request->m_offset, count);
    request->m_offset += count;
    if (request->m_offset == request->m_body.size()) {
      request->m_body.clear();
      request->m_offset = 0;
    } else if (request->m_offset > request->m_body.size() / 2) {
      // Moving the rest only after more than half is used keeps the copying below what was already
      // read. At offset 128000 of 200000 it moves 72000 bytes; at 64000 it moves none.
      request->m_body.erase(0, request->m_offset);
      request->m_offset = 0;
    }
    *read = static_cast<DWORD>(count);
    return TRUE;
  }
  if (!answered) return FALSE;
  // Only a read of size 0 gets here with a failed transfer, as the earlier check cannot catch it.
  if (request->m_done && request->m_result != CURLE_OK) {
    SetLastError(ErrorOfCurl(request->m_result));
    return FALSE;
  }
  // Success with 0 bytes is how the reader learns that the content has ended.
  return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD length, LPDWORD) {
  if (length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<UrlRequest> request = HandleOf<UrlRequest>(handle);
  if (request == nullptr) return FALSE;
  // An ftp request has no HTTP status to give.
  if (!request->m_http) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  std::u16string text;
  std::lock_guard<std::mutex> hold(request->m_lock);
  if (infoLevel == HTTP_QUERY_STATUS_CODE) {
    const std::string digits = std::to_string(request->m_status);
    text.assign(digits.begin(), digits.end());
  } else if (infoLevel == HTTP_QUERY_STATUS_TEXT) {
    // "HTTP/1.1 404 Not Found": the text after the second space.
    const std::string& line = request->m_responseLine;
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    // Without a second space the text stays empty and the query still succeeds.
    if (second != std::string::npos) text = platform::DecodeUtf8(std::string_view(line).substr(second + 1));
  } else {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  // Lengths here are bytes. The need includes the terminator, the length given back on success
  // does not: "404" needs 8 and reports 6.
  const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), needed);
  *length = needed - static_cast<DWORD>(sizeof(char16_t));
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
  // The kind is checked first so that a handle of another type is not closed through this call.
  if (HandleOf<InternetHandle>(handle) == nullptr) return FALSE;
  return CloseHandle(handle);
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  const std::shared_ptr<InternetHandle> object = HandleOf<InternetHandle>(handle);
  if (object == nullptr) return FALSE;
  if ((option != INTERNET_OPTION_CONNECT_TIMEOUT && option != INTERNET_OPTION_RECEIVE_TIMEOUT) || buffer == nullptr ||
      length < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD value = 0;
  // Copied by bytes, as the caller's buffer need not be aligned for a DWORD.
  std::memcpy(&value, buffer, sizeof(DWORD));
  std::lock_guard<std::mutex> hold(object->m_lock);
  DWORD& target =
      option == INTERNET_OPTION_CONNECT_TIMEOUT ? object->m_timeouts.connectMs : object->m_timeouts.receiveMs;
  // Zero is accepted with success but leaves the current time-out in place.
  if (value != 0) target = value;
  return TRUE;
}

BOOL InternetGetLastResponseInfoW(LPDWORD error, LPWSTR buffer, LPDWORD length) {
  if (error == nullptr || length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *error = 0;
  // Counts characters, not bytes as HttpQueryInfoW does: "HTTP/1.1 404 Not Found" needs 23 and
  // reports 22. The stored text is kept, so a caller can ask for the size and then call again.
  const DWORD needed = static_cast<DWORD>(t_lastResponse.size() + 1);
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, t_lastResponse.c_str(), needed * sizeof(char16_t));
  *length = needed - 1;
  return TRUE;
}
