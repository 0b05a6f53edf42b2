// A console host served to a browser: the view of the host and its dialogs,
// the pump that carries the browser's requests onto the thread of the windows,
// and the web server. Made, started and stopped on the thread that drives the
// host; that thread must run its messages (a message loop, or the modal loops
// of the dialogs it shows) for requests to be answered.
//
// This file defines what browser_console.h declares.
#include "windows/browser/browser_console.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/ui/automation/automation.h"
#include "platform/ui/window.h"

namespace browser {

BrowserConsole::BrowserConsole(platform::mmc::ConsoleHost& host, WebServerOptions options, ViewTexts texts)
    : m_view(host, std::move(texts)),
      m_server(options, WebHandlers{
                            [this](std::string* json) {
                              auto result = std::make_shared<std::string>();
                              ConsoleView* view = &m_view;
                              if (!m_pump.Run([view, result] { *result = view->State(); }, kWaitMs)) {
                                // The thread of the windows is at work: what other
                                // threads show (a working window) is still shown,
                                // unless their threads do not answer either (503).
                                return view->BusyState(json);
                              }
                              *json = std::move(*result);
                              return true;
                            },
                            [this](const FormFields& input, std::string* json) {
                              ConsoleView* view = &m_view;
                              if (view->OfAnotherThread(input)) {
                                // A dialog of another thread is driven through that
                                // thread's messages, whatever this one is doing.
                                InputAnswer answer = view->ApplyOfAnotherThread(input);
                                *json = std::move(answer.json);
                                return answer.status;
                              }
                              auto result = std::make_shared<InputAnswer>();
                              if (!m_pump.Run([view, input, result] { *result = view->Apply(input); }, kWaitMs)) {
                                // The input opened a dialog (or is still at work): the
                                // page follows the state to see what came of it.
                                *json = "{\"ok\":true,\"pending\":true}";
                                return 202;
                              }
                              *json = std::move(result->json);
                              return result->status;
                            },
                            [this](long long file, std::string* html) { return m_view.StoredPage(file, html); },
                        }) {}

BrowserConsole::~BrowserConsole() { m_server.Stop(); }

bool BrowserConsole::Start(std::string* error) {
  if (!m_server.Start(error)) return false;
  ConsoleView* view = &m_view;
  m_pump.Post([view] { view->OpenRoot(); });
  return true;
}

int RunBrowserConsole(IUnknown* snapin, const WebServerOptions& options, ViewTexts texts) {
  // The stop signals are taken by a thread of their own; every thread made
  // from here on (the server's too) keeps them blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  platform::automation::Start();
  platform::mmc::ConsoleHost host;
  const HRESULT loaded = host.Load(snapin);
  if (loaded < 0) {
    std::fprintf(stderr, "The console cannot load its snap-in (error 0x%08X).\n", static_cast<unsigned>(loaded));
    return 1;
  }
  {
    BrowserConsole console(host, options, std::move(texts));
    std::string error;
    if (!console.Start(&error)) {
      std::fprintf(stderr, "The console cannot serve its page: %s.\n", error.c_str());
      host.Unload();
      return 1;
    }
    std::printf("Open the console in a browser on this computer:\n%s\n", console.Server().Url().c_str());
    std::fflush(stdout);

    std::atomic<bool> ending{false};
    UiPump& pump = console.Pump();
    std::thread watcher([&] {
      int signal = 0;
      sigwait(&stops, &signal);
      if (!ending) pump.Post([] { PostQuitMessage(0); });
    });
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ending = true;
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    console.Stop();
  }
  host.Unload();
  return 0;
}

}  // namespace browser
