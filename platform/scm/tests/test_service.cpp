// A small service program for the tests of the dispatcher and the manager.
//
//   test_service [mode] [name]
//
// Modes: "normal" (reports running, then says that its start-up succeeded,
// and runs until stopped; pause and continue report their states),
// "no-ready" (as normal, but never says that its start-up succeeded), "slow-register" (as normal, but registers its
// handler only once the file "<machine root>/go" exists), "ex" (as normal, with the extended handler), "fail" (reports
// SERVICE_STOPPED with a service-specific error at once), "no-report" (the main function returns without reporting that
// it stopped), "exit-early" (ends before the dispatcher starts), "hang" (never starts the dispatcher). Every control
// the handler receives is appended to
// "<machine root>/controls.log" as its number on a line of its own. A program
// started with any of systemd's directory variables (STATE_DIRECTORY and its
// kin) makes the file "<machine root>/systemd-directories".
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/scm/winsvc.h"
#include "platform/win32/paths.h"

namespace {

std::string g_mode = "normal";
std::u16string g_name = u"ScmTestService";
SERVICE_STATUS_HANDLE g_handle = nullptr;
std::atomic<bool> g_stop{false};
std::atomic<bool> g_stopped{false};
std::atomic<bool> g_mainEnded{false};
std::mutex g_statusMutex;
SERVICE_STATUS g_status{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, NO_ERROR, 0, 0, 0};

void Report(DWORD state, DWORD waitHint = 0, DWORD win32Exit = NO_ERROR, DWORD serviceExit = 0) {
  std::lock_guard<std::mutex> hold(g_statusMutex);
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted = state == SERVICE_STOPPED || state == SERVICE_STOP_PENDING
                                    ? 0
                                    : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
  g_status.dwWaitHint = waitHint;
  g_status.dwWin32ExitCode = win32Exit;
  g_status.dwServiceSpecificExitCode = serviceExit;
  SetServiceStatus(g_handle, &g_status);
}

void Record(DWORD control) {
  const std::string path = platform::MachineRoot() + "/controls.log";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = std::to_string(control) + "\n";
  [[maybe_unused]] const ssize_t n = write(fd, line.data(), line.size());
  close(fd);
}

void Handler(DWORD control) {
  Record(control);
  switch (control) {
    case SERVICE_CONTROL_STOP:
      g_stop = true;
      // As a service host does: the handler returns once the service stopped.
      for (int i = 0; i < 1000 && !g_stopped && !g_mainEnded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      break;
    case SERVICE_CONTROL_PAUSE: Report(SERVICE_PAUSED); break;
    case SERVICE_CONTROL_CONTINUE: Report(SERVICE_RUNNING); break;
    case SERVICE_CONTROL_INTERROGATE: {
      std::lock_guard<std::mutex> hold(g_statusMutex);
      SetServiceStatus(g_handle, &g_status);
      break;
    }
    default: break;
  }
}

// The extended handler (mode "ex"): user control 200 answers
// ERROR_CALL_NOT_IMPLEMENTED, the others go to the plain handler.
DWORD HandlerEx(DWORD control, DWORD, LPVOID, LPVOID context) {
  if (context != &g_mode) return ERROR_INVALID_PARAMETER;
  if (control == 200) {
    Record(control);
    return ERROR_CALL_NOT_IMPLEMENTED;
  }
  Handler(control);
  return NO_ERROR;
}

void ServiceMain(DWORD, LPWSTR*) {
  if (g_mode == "slow-register") {
    // Waits for the test's go-ahead file (at most a few seconds).
    const std::string go = platform::MachineRoot() + "/go";
    for (int i = 0; i < 1000 && access(go.c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  g_handle = g_mode == "ex" ? RegisterServiceCtrlHandlerExW(g_name.c_str(), &HandlerEx, &g_mode)
                            : RegisterServiceCtrlHandlerW(g_name.c_str(), &Handler);
  if (g_handle == nullptr) return;
  if (g_mode == "fail") {
    Report(SERVICE_STOPPED, 0, ERROR_SERVICE_SPECIFIC_ERROR, 42);
    g_stopped = true;
    return;
  }
  Report(SERVICE_RUNNING);
  if (g_mode != "no-ready") platform::ServiceNotifyReady(g_handle);
  if (g_mode == "no-report") {
    g_mainEnded = true;
    return;
  }
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Report(SERVICE_STOP_PENDING, 30000);
  Report(SERVICE_STOPPED);
  g_stopped = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_mode = argv[1];
  if (argc > 2) g_name = std::u16string(argv[2], argv[2] + std::strlen(argv[2]));
  for (const char* variable : {"CONFIGURATION_DIRECTORY", "STATE_DIRECTORY", "LOGS_DIRECTORY"}) {
    if (std::getenv(variable) == nullptr) continue;
    const std::string path = platform::MachineRoot() + "/systemd-directories";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  if (g_mode == "exit-early") return 3;
  if (g_mode == "hang") {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  std::u16string name = g_name;
  SERVICE_TABLE_ENTRYW table[] = {{name.data(), &ServiceMain}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) return 2;
  return g_status.dwWin32ExitCode == NO_ERROR ? 0 : 1;
}
