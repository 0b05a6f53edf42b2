// The loopback web server of the browser view (libmicrohttpd). It listens on
// 127.0.0.1 only and admits a request only when it carries the random token
// the server made at its start: in the address the program prints, which opens
// the page, and from the page's script in the "X-Console-Token" request header
// (never a cookie: a browser sends a host's cookies to every port of it, so to
// any other program listening on this computer). It checks the Host header
// (the loopback address or "localhost" with the server's port), refuses
// requests a browser marks as coming from another site or another port, takes
// input only as a POST of a form from the page's own origin (Origin and Sec-
// Fetch-Site checked), bounds request bodies, connections and the time a
// request head may take, closes a connection after a refusal, and sends a
// strict Content-Security-Policy with every answer.
//
// This file defines what web_server.h declares.
#include "windows/browser/web_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "core/lock.h"
#include "platform/win32/ascii.h"
#include "platform/win32/random.h"
#include "windows/browser/page.h"
#include "platform/win32/hex.h"

namespace browser {

namespace {

// The request header that carries the token.
constexpr const char* kTokenHeader = "X-Console-Token";

constexpr const char* kSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "frame-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'";

// A stored page (a report, a run's log) shown in the console's frame keeps
// its own styles, its <style> block and style attributes, and nothing else:
// no script runs, nothing is fetched, it is sandboxed even when opened on its
// own, and only the console's page may frame it.
constexpr const char* kStoredPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; form-action 'none'; frame-ancestors 'self'; "
    "base-uri 'none'; sandbox";

// The parts of one request kept between the calls for its body.
struct Request {
  bool checked = false;
  std::string body;
};

}  // namespace

// The local accounts that hold the other ends of the loopback connections
// to the port, by the other end's port: the owners of the sockets whose
// remote end is 127.0.0.1:port, as /proc/net/tcp lists them. On loopback
// every client has the same address: the account is what tells one local
// user's connections from another's.
std::map<unsigned, long long> LoopbackPeerAccounts(std::uint16_t port) {
  std::map<unsigned, long long> accounts;
  std::FILE* table = std::fopen("/proc/net/tcp", "re");
  if (table == nullptr) return accounts;
  // The table's addresses: the 32-bit address as the host holds it, in
  // hex, then the port in hex.
  char ours[32];
  std::snprintf(ours, sizeof ours, "%08X:%04X", static_cast<unsigned>(htonl(INADDR_LOOPBACK)), port);
  char line[512];
  while (std::fgets(line, sizeof line, table) != nullptr) {
    char local[64];
    char remote[64];
    unsigned long long uid = 0;
    // sl local remote st tx:rx tr:when retransmits uid ...
    if (std::sscanf(line, " %*s %63s %63s %*s %*s %*s %*s %llu", local, remote, &uid) != 3) continue;
    if (std::strcmp(remote, ours) != 0) continue;
    const char* colon = std::strchr(local, ':');
    if (colon == nullptr) continue;
    accounts[static_cast<unsigned>(std::strtoul(colon + 1, nullptr, 16))] = static_cast<long long>(uid);
  }
  std::fclose(table);
  return accounts;
}

// The server's connections, for the bounds that keep strangers from holding
// it. A connection is a stranger's until a request of it carried the token
// (admitted); while a stranger's connection waits for its request head it
// holds a place of the strangers' bound, in all and per client (the local
// account at its other end). A new connection beyond either bound closes
// the oldest waiting stranger's connection of that bound, never an
// admitted one's: a client that sends its head at once (a browser, the
// page's script) is served however many slow ones come and go, and a
// client's slow connections only ever push out its own. Every connection
// whose head is awaited (a stranger's or an admitted one's, between two
// requests) is closed once the head's time is up.
//
// A connection is closed by shutting its socket down, which the server's
// thread for it sees as the peer's end; the socket itself stays the
// server's until it reports the connection closed, which takes it out of
// the table first.
class ConnectionTable {
 public:
  using Clock = std::chrono::steady_clock;

  void Start(unsigned seconds, unsigned strangers, unsigned strangersPerClient) {
    m_limit = std::chrono::seconds(seconds);
    m_strangers = strangers;
    m_strangersPerClient = strangersPerClient;
    m_stop = false;
    m_watcher = std::thread([this] { Watch(); });
  }
  // The server's port, once it listens.
  void SetPort(std::uint16_t port) {
    const CVOKLockGuard lock(m_mutex);
    m_port = port;
  }
  void Stop() {
    {
      const CVOKLockGuard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_watcher.joinable()) m_watcher.join();
  }
  // A connection began: its first head is awaited.
  void Opened(MHD_Connection* connection, int fd, unsigned peerPort) {
    const CVOKLockGuard lock(m_mutex);
    Entry& entry = m_entries[connection];
    entry = Entry{fd, peerPort, kUnknownClient, Clock::now() + m_limit, ++m_order, true, false};
    // Beyond a bound: the oldest waiting stranger of that bound goes (the
    // new connection is the youngest, so it is never the one).
    while (CountWaitingStrangers(nullptr) > m_strangers) CloseOldestWaitingStranger(nullptr);
    // The clients are told apart only when the strangers together are more
    // than one client may have: one read of the system's table then names
    // them all.
    if (CountWaitingStrangers(nullptr) <= m_strangersPerClient) return;
    const std::map<unsigned, long long> accounts = LoopbackPeerAccounts(m_port);
    for (auto& [other, known] : m_entries) {
      if (known.client != kUnknownClient) continue;
      const auto found = accounts.find(known.peerPort);
      known.client = found != accounts.end() ? found->second : kNoClient;
    }
    const long long client = entry.client;
    while (CountWaitingStrangers(&client) > m_strangersPerClient) CloseOldestWaitingStranger(&client);
  }
  // A connection answered a request and waits for its next head.
  void Await(MHD_Connection* connection) {
    const CVOKLockGuard lock(m_mutex);
    const auto found = m_entries.find(connection);
    if (found == m_entries.end() || found->second.closing) return;
    found->second.waiting = true;
    found->second.due = Clock::now() + m_limit;
  }
  // The head came.
  void Arrived(MHD_Connection* connection) {
    const CVOKLockGuard lock(m_mutex);
    const auto found = m_entries.find(connection);
    if (found != m_entries.end()) found->second.waiting = false;
  }
  // A request of the connection carried the token.
  void Admitted(MHD_Connection* connection) {
    const CVOKLockGuard lock(m_mutex);
    const auto found = m_entries.find(connection);
    if (found != m_entries.end()) found->second.admitted = true;
  }
  void Closed(MHD_Connection* connection) {
    const CVOKLockGuard lock(m_mutex);
    m_entries.erase(connection);
  }

 private:
  // A client not looked up yet, and one the system's table does not name.
  static constexpr long long kUnknownClient = -2;
  static constexpr long long kNoClient = -1;

  struct Entry {
    int fd = -1;
    unsigned peerPort = 0;
    long long client = kUnknownClient;
    Clock::time_point due;
    unsigned long long order = 0;
    bool waiting = false;
    bool admitted = false;
    bool closing = false;
  };

  size_t CountWaitingStrangers(const long long* client) const VOK_REQUIRES(m_mutex) {
    size_t count = 0;
    for (const auto& [connection, entry] : m_entries) {
      if (entry.waiting && !entry.admitted && !entry.closing && (client == nullptr || entry.client == *client)) {
        ++count;
      }
    }
    return count;
  }
  void CloseOldestWaitingStranger(const long long* client) VOK_REQUIRES(m_mutex) {
    Entry* oldest = nullptr;
    for (auto& [connection, entry] : m_entries) {
      if (!entry.waiting || entry.admitted || entry.closing || (client != nullptr && entry.client != *client)) continue;
      if (oldest == nullptr || entry.order < oldest->order) oldest = &entry;
    }
    if (oldest != nullptr) Close(*oldest);
  }
  static void Close(Entry& entry) {
    ::shutdown(entry.fd, SHUT_RDWR);
    entry.closing = true;
    entry.waiting = false;
  }

  void Watch() {
    CVOKLockGuard lock(m_mutex);
    while (!m_stop) {
      m_wake.wait_for(lock, std::chrono::milliseconds(100));
      const Clock::time_point now = Clock::now();
      for (auto& [connection, entry] : m_entries) {
        if (entry.waiting && !entry.closing && entry.due <= now) Close(entry);
      }
    }
  }

  // Guards the table and the limits. A leaf.
  CVOKLock m_mutex{kVOKLockLeaf, "ConnectionTable::m_mutex"};
  std::condition_variable_any m_wake;
  std::map<MHD_Connection*, Entry> m_entries VOK_GUARDED_BY(m_mutex);
  unsigned long long m_order VOK_GUARDED_BY(m_mutex) = 0;
  Clock::duration m_limit{};
  std::uint16_t m_port VOK_GUARDED_BY(m_mutex) = 0;
  size_t m_strangers = 0;
  size_t m_strangersPerClient = 0;
  bool m_stop = false;
  std::thread m_watcher;
};

struct WebServer::State {
  WebServerOptions options;
  WebHandlers handlers;
  MHD_Daemon* daemon = nullptr;
  std::uint16_t port = 0;
  std::string token;
  ConnectionTable connections;

  bool TokenMatches(const char* given) const {
    if (given == nullptr || token.empty() || std::strlen(given) != token.size()) return false;
    // Compared in constant time: every byte is looked at.
    unsigned char differ = 0;
    for (std::size_t i = 0; i < token.size(); ++i) differ |= static_cast<unsigned char>(given[i] ^ token[i]);
    return differ == 0;
  }

  // How many headers of the name (in any case) the request carries.
  static int CountHeaders(MHD_Connection* connection, const char* name) {
    struct Count {
      const char* name;
      int found = 0;
    } count{name};
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char*) -> MHD_Result {
          auto* counted = static_cast<Count*>(cls);
          if (key != nullptr && platform::EqualsNoCaseAsciiBytes(key, counted->name)) ++counted->found;
          return MHD_YES;
        },
        &count);
    return count.found;
  }

  bool HostAllowed(const char* host) const {
    if (host == nullptr) return false;
    const std::string port_text = ":" + std::to_string(port);
    const std::string_view given(host);
    return given == "127.0.0.1" + port_text || platform::EqualsNoCaseAsciiBytes(given, "localhost" + port_text);
  }

  MHD_Result Answer(MHD_Connection* connection, unsigned status, std::string_view body, const char* type,
                    bool close = false, bool stored = false) const {
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, "Content-Security-Policy", stored ? kStoredPagePolicy : kSecurityPolicy);
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "X-Frame-Options", stored ? "SAMEORIGIN" : "DENY");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(response, "Cross-Origin-Opener-Policy", "same-origin");
    MHD_add_response_header(response, "Cross-Origin-Resource-Policy", "same-origin");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
  }

  // A refused request's connection is closed after the answer: a client
  // without the token keeps no connection.
  MHD_Result Refuse(MHD_Connection* connection, unsigned status, const char* why) const {
    std::string body = "{\"ok\":false,\"error\":";
    AppendJsonString(body, std::string_view(why));
    body += "}";
    return Answer(connection, status, body, "application/json", true);
  }

  // The checks of a request's head; 0 when it is admitted, else the status
  // it is refused with. The token comes in the request header the page's
  // script sets; the page and its script and style, which the browser asks
  // for by their addresses, may carry it in the address instead.
  unsigned CheckHead(MHD_Connection* connection, std::string_view url, std::string_view method) const {
    // One Host header, naming this server: with two, which one a check and
    // which one a later reader takes is not sure.
    if (CountHeaders(connection, MHD_HTTP_HEADER_HOST) != 1) return 400;
    if (!HostAllowed(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST))) return 403;
    // Nothing is served to another site, nor to another port of this
    // computer (the same site, in a browser's eyes).
    const char* site = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Sec-Fetch-Site");
    if (site != nullptr && (std::string_view(site) == "cross-site" || std::string_view(site) == "same-site")) {
      return 403;
    }
    const bool input = url == "/input";
    // A stored page is asked for by the console page's frame, which cannot
    // set the header: its address carries the token.
    const bool file = url == "/" || url == "/app.js" || url == "/app.css" || url == "/stored";
    const bool reading = method == MHD_HTTP_METHOD_GET || method == MHD_HTTP_METHOD_HEAD;
    const bool token_header = TokenMatches(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, kTokenHeader));
    if (!token_header) {
      if (file && reading && TokenMatches(MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "token"))) {
        return 0;
      }
      return 403;
    }
    const bool page = file || url == "/state";
    if (!input && !page) return 404;
    if (input != (method == MHD_HTTP_METHOD_POST)) return 405;
    if (page && !reading) return 405;
    if (!input) return 0;
    // Input only from the page itself: a browser names the page's origin.
    if (site != nullptr && std::string_view(site) != "same-origin") return 403;
    const char* origin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin");
    if (origin != nullptr) {
      const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
      if (std::string_view(origin) != std::string("http://") + host) return 403;
    }
    const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
    const std::string_view form = "application/x-www-form-urlencoded";
    if (type == nullptr || std::string_view(type).substr(0, form.size()) != form) return 415;
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    long long size = 0;
    if (length == nullptr || !ParseInteger(length, &size) || size < 0) return 411;
    if (static_cast<unsigned long long>(size) > options.max_body) return 413;
    return 0;
  }

  // Answers an admitted request: the page's files, the state, or an input
  // (the only POST).
  MHD_Result Serve(MHD_Connection* connection, std::string_view url, Request* request) {
    if (url == "/") return Answer(connection, MHD_HTTP_OK, PageHtml(token), "text/html; charset=utf-8");
    if (url == "/app.js") return Answer(connection, MHD_HTTP_OK, PageScript(), "text/javascript; charset=utf-8");
    if (url == "/app.css") return Answer(connection, MHD_HTTP_OK, PageStyle(), "text/css; charset=utf-8");
    if (url == "/stored") {
      const char* id = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "file");
      long long file = 0;
      std::string html;
      if (id == nullptr || !ParseInteger(id, &file) || !handlers.stored || !handlers.stored(file, &html)) {
        return Refuse(connection, 404, "not found");
      }
      return Answer(connection, MHD_HTTP_OK, html, "text/html; charset=utf-8", false, true);
    }
    if (url == "/state") {
      std::string json;
      if (!handlers.state || !handlers.state(&json)) return Refuse(connection, 503, "busy");
      return Answer(connection, MHD_HTTP_OK, json, "application/json");
    }
    FormFields fields;
    if (!ParseForm(request->body, &fields)) return Refuse(connection, 400, "malformed form");
    std::string json;
    const int status = handlers.input ? handlers.input(fields, &json) : 503;
    if (json.empty()) json = "{}";
    return Answer(connection, static_cast<unsigned>(status), json, "application/json");
  }
};

namespace {

MHD_Result HandleRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                         const char* /*version*/, const char* upload_data, size_t* upload_data_size, void** con_cls) {
  auto* state = static_cast<WebServer::State*>(cls);
  auto* request = static_cast<Request*>(*con_cls);
  if (request == nullptr) {
    request = new Request;
    *con_cls = request;
    state->connections.Arrived(connection);
  }
  if (!request->checked) {
    request->checked = true;
    const unsigned refused = state->CheckHead(connection, url, method);
    if (refused != 0) {
      const char* why = refused == 400   ? "bad request"
                        : refused == 403 ? "forbidden"
                        : refused == 404 ? "not found"
                        : refused == 405 ? "method not allowed"
                        : refused == 413 ? "request too large"
                        : refused == 415 ? "a form is expected"
                                         : "length required";
      return state->Refuse(connection, refused, why);
    }
    state->connections.Admitted(connection);
    if (std::string_view(method) == MHD_HTTP_METHOD_POST) return MHD_YES;  // the body follows
  }
  if (*upload_data_size != 0) {
    if (request->body.size() + *upload_data_size > state->options.max_body) {
      *upload_data_size = 0;
      return state->Refuse(connection, 413, "request too large");
    }
    request->body.append(upload_data, *upload_data_size);
    *upload_data_size = 0;
    return MHD_YES;
  }
  return state->Serve(connection, url, request);
}

void RequestCompleted(void* cls, MHD_Connection* connection, void** con_cls, MHD_RequestTerminationCode /*code*/) {
  if (*con_cls != nullptr) static_cast<WebServer::State*>(cls)->connections.Await(connection);
  delete static_cast<Request*>(*con_cls);
  *con_cls = nullptr;
}

void ConnectionNotified(void* cls, MHD_Connection* connection, void** /*socket_context*/,
                        MHD_ConnectionNotificationCode code) {
  auto* state = static_cast<WebServer::State*>(cls);
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    state->connections.Closed(connection);
    return;
  }
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info == nullptr) return;
  const MHD_ConnectionInfo* peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  unsigned peerPort = 0;
  if (peer != nullptr && peer->client_addr != nullptr && peer->client_addr->sa_family == AF_INET) {
    sockaddr_in peerAddress{};
    std::memcpy(&peerAddress, peer->client_addr, sizeof peerAddress);
    peerPort = ntohs(peerAddress.sin_port);
  }
  state->connections.Opened(connection, info->connect_fd, peerPort);
}

}  // namespace

WebServer::WebServer(WebServerOptions options, WebHandlers handlers) : m_state(std::make_unique<State>()) {
  m_state->options = options;
  m_state->handlers = std::move(handlers);
}

WebServer::~WebServer() { Stop(); }

bool WebServer::Start(std::string* error) {
  if (m_state->daemon != nullptr) return true;
  unsigned char bytes[32];
  if (!platform::FillRandomBytes(bytes, sizeof bytes)) {
    *error = "the random source cannot be read";
    return false;
  }
  m_state->token = platform::HexText(bytes, sizeof bytes, platform::HexCase::kLower);
  const unsigned strangers = std::max(1u, m_state->options.max_connections * 3 / 4);
  m_state->connections.Start(m_state->options.head_seconds, strangers,
                             std::max(1u, std::min(strangers, m_state->options.max_connections_per_client)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(m_state->options.port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // poll(), not select(): a flood of connections must not take descriptors
  // past what select() can watch.
  m_state->daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL | MHD_USE_ERROR_LOG,
      m_state->options.port, nullptr, nullptr, &HandleRequest, m_state.get(), MHD_OPTION_SOCK_ADDR,
      reinterpret_cast<sockaddr*>(&address), MHD_OPTION_CONNECTION_LIMIT, m_state->options.max_connections,
      MHD_OPTION_CONNECTION_TIMEOUT, m_state->options.idle_seconds, MHD_OPTION_NOTIFY_COMPLETED, &RequestCompleted,
      m_state.get(), MHD_OPTION_NOTIFY_CONNECTION, &ConnectionNotified, m_state.get(), MHD_OPTION_END);
  if (m_state->daemon == nullptr) {
    m_state->connections.Stop();
    *error = "cannot listen on 127.0.0.1 port " + std::to_string(m_state->options.port);
    m_state->token.clear();
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(m_state->daemon, MHD_DAEMON_INFO_BIND_PORT);
  m_state->port = info != nullptr ? info->port : m_state->options.port;
  m_state->connections.SetPort(m_state->port);
  return true;
}

void WebServer::Stop() {
  if (m_state->daemon == nullptr) return;
  MHD_stop_daemon(m_state->daemon);
  m_state->daemon = nullptr;
  m_state->connections.Stop();
}

std::uint16_t WebServer::Port() const { return m_state->port; }
const std::string& WebServer::Token() const { return m_state->token; }
std::string WebServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(m_state->port) + "/?token=" + m_state->token;
}

}  // namespace browser
