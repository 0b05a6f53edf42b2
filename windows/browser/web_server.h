// The loopback web server of the browser view (libmicrohttpd). It listens on
// 127.0.0.1 only and admits a request only when it carries the random token
// the server made at its start: once in the address the program prints
// (answered with a cookie, HttpOnly and SameSite=Strict, and a redirect to
// the bare address), then in that cookie. It checks the Host header (the
// loopback address or "localhost" with the server's port), takes input only
// as a POST of a form from the page's own origin (Origin and Sec-Fetch-Site
// checked), bounds request bodies and connections, and sends a strict
// Content-Security-Policy with every answer.
//
//   GET  /            the page (with ?token=... the cookie is set first)
//   GET  /app.js, /app.css
//   GET  /state       the state as JSON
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
  // Connections served at once; more wait in the listen queue.
  unsigned max_connections = 8;
  // Seconds an idle connection is kept.
  unsigned idle_seconds = 30;
};

// What the server asks of its owner, on its own threads. The state: the JSON
// text, or false when it cannot be given (503). The input: the
// HTTP status and the JSON answer.
struct WebHandlers {
  std::function<bool(std::string* json)> state;
  std::function<int(const FormFields& input, std::string* json)> input;
};

class WebServer {
 public:
  // The cookie's name: "qk_console_" and the port, since browsers keep one
  // set of cookies for a host whatever its port, and two consoles of one
  // computer (two machine roots) must not take each other's place.
  std::string CookieName() const;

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
