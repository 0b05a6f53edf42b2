// The loopback web server of the browser view (libmicrohttpd). It listens on
// 127.0.0.1 only and admits a request only when it carries the random token
// the server made at its start: in the address the program prints, which
// opens the page, and from the page's script in the "X-Console-Token"
// request header (never a cookie: a browser sends a host's cookies to every
// port of it, so to any other program listening on this computer). It
// checks the Host header (the loopback address or "localhost" with the
// server's port), refuses requests a browser marks as coming from another
// site or another port, takes input only as a POST of a form from the page's
// own origin (Origin and Sec-Fetch-Site checked), bounds request bodies,
// connections and the time a request head may take, closes a connection
// after a refusal, and sends a strict Content-Security-Policy with every
// answer. Connections that have not brought the token yet are bounded in all
// and per local account (WebServerOptions), the oldest waiting one making
// room for a new one, so requests with the token are served first.
//
//   GET  /?token=...  the page (the token in its head for the script)
//   GET  /app.js?token=..., /app.css?token=...
//   GET  /state       the state as JSON
//   GET  /stored?token=...&file=N  a stored page the console shows, with a
//                     policy of its own (its inline styles, no script)
//   POST /input       one input (form fields), answered as JSON
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "windows/browser/web_text.h"

namespace browser {

struct WebServerOptions {
  // 0: a port the system chooses.
  std::uint16_t port = 0;
  // The largest request body taken (a bigger one is answered 413).
  std::size_t max_body = 16 * 1024;
  // Connections served at once; more wait in the listen queue. Of them,
  // connections that have not yet brought a request with the token and wait
  // for their request head take at most three quarters, and those of one
  // client (the local account at the other end) at most
  // max_connections_per_client: a new connection beyond either bound closes
  // the oldest such connection of that bound, so the rest stays free for
  // requests with the token and strangers cannot keep the page from
  // answering.
  unsigned max_connections = 768;
  unsigned max_connections_per_client = 512;
  // Seconds an idle connection is kept.
  unsigned idle_seconds = 30;
  // Seconds in all for a request's head to arrive, from the connection's
  // start or the end of its previous answer: a connection that sends it
  // slower (however often a byte comes) is closed, so slow connections do
  // not keep the page from answering.
  unsigned head_seconds = 4;
};

// What the server asks of its owner, on its own threads. The state: the JSON
// text, or false when it cannot be given (503). The input: the
// HTTP status and the JSON answer.
struct WebHandlers {
  std::function<bool(std::string* json)> state;
  std::function<int(const FormFields& input, std::string* json)> input;
  // The stored page shown as the file of the number (its HTML text); false
  // when no such page is shown (404).
  std::function<bool(long long file, std::string* html)> stored;
};

class WebServer {
 public:
  WebServer(WebServerOptions options, WebHandlers handlers);
  // Stops the server.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Makes the token and starts listening; false with the reason when the
  // random source or the socket fails.
  bool Start(std::string* error);
  // Stops listening and waits for the requests being served.
  void Stop();

  std::uint16_t Port() const;
  const std::string& Token() const;
  // The address to open: http://127.0.0.1:PORT/?token=TOKEN
  std::string Url() const;

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace browser
