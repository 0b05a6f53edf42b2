// A console host served to a browser: the view of the host and its dialogs,
// the pump that carries the browser's requests onto the thread of the
// windows, and the web server. Made, started and stopped on the thread that
// drives the host; that thread must run its messages (a message loop, or the
// modal loops of the dialogs it shows) for requests to be answered.
#pragma once

#include <string>

#include "platform/mmc/console_host.h"
#include "windows/browser/console_view.h"
#include "windows/browser/ui_pump.h"
#include "windows/browser/web_server.h"

namespace browser {

class BrowserConsole {
 public:
  // How long a request waits for the thread of the windows: a state not
  // read by then is answered with the console busy and the dialogs of other
  // threads; an input not done by then (it opened a dialog, whose loop now
  // runs) is answered 202 with "pending".
  static constexpr DWORD kWaitMs = 3000;

  BrowserConsole(platform::mmc::ConsoleHost& host, WebServerOptions options, ViewTexts texts = {});
  ~BrowserConsole();
  BrowserConsole(const BrowserConsole&) = delete;
  BrowserConsole& operator=(const BrowserConsole&) = delete;

  // Serves the page; the root is opened once the thread of the windows
  // runs its messages.
  bool Start(std::string* error);
  void Stop() { m_server.Stop(); }
  const WebServer& Server() const { return m_server; }
  UiPump& Pump() { return m_pump; }

 private:
  ConsoleView m_view;
  UiPump m_pump;
  WebServer m_server;
};

// The console program: starts the automation interface, loads the snap-in
// into a console host, serves it on loopback, prints the address to open on
// standard output and runs the thread's messages until SIGINT or SIGTERM.
// Answers the exit code (0 after a stop by signal, 1 when it could not start,
// with the reason on standard error). The texts are the page's own words.
int RunBrowserConsole(IUnknown* snapin, const WebServerOptions& options, ViewTexts texts = {});

}  // namespace browser
