// The service side: the dispatcher on the main thread, the control handler's
// registration and the status reports (see winsvc.h).
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/scm/scm_internal.h"
#include "platform/scm/winsvc.h"
#include "platform/win32/files.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/win32/process.h"

namespace {

using platform::scm::ControlReply;
using platform::scm::ControlRequest;

constexpr int kControlSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2};
// How long a connected client may take to send its request.
constexpr int kRequestReadMs = 2000;

struct Dispatcher {
  std::mutex mutex;  // guards everything below but the descriptors
  std::u16string name;
  std::string root;
  std::string statusPath;
  LPHANDLER_FUNCTION handler = nullptr;
  LPHANDLER_FUNCTION_EX handlerEx = nullptr;
  LPVOID context = nullptr;
  bool registered = false;
  SERVICE_STATUS last{};
  bool readySent = false;        // READY=1 went to systemd
  bool runningReported = false;  // SERVICE_RUNNING was reported at least once
  unsigned long long processStart = 0;
  // Controls from signals that came before the handler was registered.
  bool pendingStop = false;
  DWORD pendingOther = 0;

  int wakeFd = -1;  // eventfd: the main function ended, or a handler was registered
  std::atomic<bool> mainEnded{false};
  LPSERVICE_MAIN_FUNCTIONW main = nullptr;
  std::vector<char16_t> argument;  // argv[0] of the main function
};

std::mutex g_activeMutex;
Dispatcher* g_active = nullptr;  // the running dispatcher of this process

// The status handle: the address of this token.
char g_statusToken;
SERVICE_STATUS_HANDLE StatusHandle() { return reinterpret_cast<SERVICE_STATUS_HANDLE>(&g_statusToken); }

const char* StateText(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "Stopped";
    case SERVICE_START_PENDING: return "Starting";
    case SERVICE_STOP_PENDING: return "Stopping";
    case SERVICE_RUNNING: return "Running";
    case SERVICE_CONTINUE_PENDING: return "Continuing";
    case SERVICE_PAUSE_PENDING: return "Pausing";
    case SERVICE_PAUSED: return "Paused";
    default: return "Unknown";
  }
}

void Wake(Dispatcher& d) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(d.wakeFd, &one, sizeof one);
}

// Writes the status file and tells systemd. Called with the mutex held.
bool Publish(Dispatcher& d, const SERVICE_STATUS& status, DWORD& error) {
  platform::ServiceStatusRecord record;
  record.status = status;
  record.processId = static_cast<DWORD>(getpid());
  record.processStart = d.processStart;
  const std::string text = platform::ServiceStatusText(record);
  if (!platform::ReplaceFileContents(platform::WindowsPathFromLinux(d.statusPath).c_str(), text.data(), text.size())) {
    error = GetLastError();
    return false;
  }
  std::string message;
  if (status.dwCurrentState == SERVICE_RUNNING) d.runningReported = true;
  // A service that ran without saying that its start-up succeeded: its
  // start ends here, before its stop; a stop with an error code is a start
  // that failed and gets none.
  const bool stopping = status.dwCurrentState == SERVICE_STOP_PENDING ||
                        (status.dwCurrentState == SERVICE_STOPPED && status.dwWin32ExitCode == NO_ERROR);
  if (stopping && d.runningReported && !d.readySent) {
    message += "READY=1\n";
    d.readySent = true;
  }
  if (status.dwCurrentState == SERVICE_STOP_PENDING) {
    message += "STOPPING=1\n";
    if (status.dwWaitHint != 0) {
      message +=
          "EXTEND_TIMEOUT_USEC=" + std::to_string(static_cast<unsigned long long>(status.dwWaitHint) * 1000) + "\n";
    }
  }
  message += "STATUS=";
  message += StateText(status.dwCurrentState);
  if (status.dwWin32ExitCode != NO_ERROR) {
    message += " (error " + std::to_string(status.dwWin32ExitCode);
    if (status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR) {
      message += ", service error " + std::to_string(status.dwServiceSpecificExitCode);
    }
    message += ")";
  }
  sd_notify(0, message.c_str());  // nothing happens without NOTIFY_SOCKET
  return true;
}

// Runs the handler for one control (on the dispatcher's thread, without the
// mutex) and answers its result.
DWORD CallHandler(Dispatcher& d, DWORD control) {
  LPHANDLER_FUNCTION handler;
  LPHANDLER_FUNCTION_EX handlerEx;
  LPVOID context;
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    handler = d.handler;
    handlerEx = d.handlerEx;
    context = d.context;
  }
  if (handlerEx != nullptr) return handlerEx(control, 0, nullptr, context);
  if (handler != nullptr) handler(control);
  return NO_ERROR;
}

// The accepted-controls bit a control needs; 0 for one every service takes.
DWORD AcceptBitOf(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP: return SERVICE_ACCEPT_STOP;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: return SERVICE_ACCEPT_PAUSE_CONTINUE;
    case SERVICE_CONTROL_SHUTDOWN: return SERVICE_ACCEPT_SHUTDOWN;
    case SERVICE_CONTROL_PARAMCHANGE: return SERVICE_ACCEPT_PARAMCHANGE;
    case SERVICE_CONTROL_NETBINDADD:
    case SERVICE_CONTROL_NETBINDREMOVE:
    case SERVICE_CONTROL_NETBINDENABLE:
    case SERVICE_CONTROL_NETBINDDISABLE: return SERVICE_ACCEPT_NETBINDCHANGE;
    default: return 0;
  }
}

// Whether the service in its last reported state takes the control:
// NO_ERROR or the code the sender gets.
DWORD CheckControl(Dispatcher& d, DWORD control) {
  std::lock_guard<std::mutex> hold(d.mutex);
  if (control == SERVICE_CONTROL_INTERROGATE || control == VOK_SERVICE_CONTROL_REOPEN_LOG) {
    return d.registered ? NO_ERROR : ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  }
  if (!d.registered) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  const DWORD state = d.last.dwCurrentState;
  if (state == SERVICE_STOPPED) return ERROR_SERVICE_NOT_ACTIVE;
  if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  const DWORD bit = AcceptBitOf(control);
  if (bit != 0 && (d.last.dwControlsAccepted & bit) == 0) return ERROR_INVALID_SERVICE_CONTROL;
  return NO_ERROR;
}

void HandleSignalControl(Dispatcher& d, DWORD control) {
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    if (!d.registered) {
      if (control == SERVICE_CONTROL_STOP) {
        d.pendingStop = true;
      } else {
        d.pendingOther = control;
      }
      return;
    }
    if (control == SERVICE_CONTROL_STOP) {
      // The system asks the program to end: stop goes to the handler whatever
      // the service accepts, unless it is stopping or stopped already.
      const DWORD state = d.last.dwCurrentState;
      if (state == SERVICE_STOPPED || state == SERVICE_STOP_PENDING) return;
      control = SERVICE_CONTROL_STOP;
    }
  }
  if (control != SERVICE_CONTROL_STOP && CheckControl(d, control) != NO_ERROR) return;
  CallHandler(d, control);
}

void DeliverPending(Dispatcher& d) {
  bool stop;
  DWORD other;
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    if (!d.registered) return;
    stop = d.pendingStop;
    other = d.pendingOther;
    d.pendingStop = false;
    d.pendingOther = 0;
  }
  if (other != 0) HandleSignalControl(d, other);
  if (stop) HandleSignalControl(d, SERVICE_CONTROL_STOP);
}

DWORD ControlOfSignal(int signal) {
  switch (signal) {
    case SIGTERM:
    case SIGINT: return SERVICE_CONTROL_STOP;
    case SIGUSR1: return SERVICE_CONTROL_PAUSE;
    case SIGUSR2: return SERVICE_CONTROL_CONTINUE;
    case SIGHUP: return VOK_SERVICE_CONTROL_REOPEN_LOG;
    default: return 0;
  }
}

bool PeerAllowed(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == geteuid() || peer.uid == 0;
}

// One client of the control socket: reads its request, runs it and answers.
// Answers the control that reached the handler, or 0.
DWORD ServeClient(Dispatcher& d, int client) {
  if (!PeerAllowed(client)) return 0;
  pollfd wait{client, POLLIN, 0};
  if (poll(&wait, 1, kRequestReadMs) <= 0) return 0;
  unsigned char bytes[sizeof(ControlRequest) + 1];
  const ssize_t got = recv(client, bytes, sizeof bytes, 0);
  ControlRequest request{};
  if (got <= 0 || !platform::scm::ParseControlRequest(bytes, static_cast<size_t>(got), request)) return 0;
  ControlReply reply{};
  reply.magic = platform::scm::kReplyMagic;
  reply.result = CheckControl(d, request.control);
  const bool handled = reply.result == NO_ERROR;
  if (handled) reply.result = CallHandler(d, request.control);
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    reply.status = d.last;
  }
  [[maybe_unused]] const ssize_t sent = send(client, &reply, sizeof reply, MSG_NOSIGNAL);
  return handled ? request.control : 0;
}

void* RunServiceMain(void* argument) {
  Dispatcher& d = *static_cast<Dispatcher*>(argument);
  LPWSTR argv[] = {d.argument.data(), nullptr};
  d.main(1, argv);
  d.mainEnded = true;
  Wake(d);
  return nullptr;
}

// Binds the control socket; -1 with the Win32 code in error.
int BindControlSocket(const std::string& path, DWORD& error) {
  std::string usable;
  int folderFd = -1;
  if (!platform::scm::SocketAddressPath(path, usable, folderFd)) {
    error = Win32ErrorFromErrno(errno);
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, usable.c_str(), usable.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    // Another live dispatcher of the name answers a connection.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      close(fd);
      fd = -1;
      error = ERROR_SERVICE_ALREADY_RUNNING;
    } else {
      unlink(usable.c_str());  // left by a process that is gone
      close(fd);
      fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const mode_t previous = umask(0077);
      const bool bound =
          fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0;
      umask(previous);
      if (!bound) {
        error = Win32ErrorFromErrno(errno);
        if (fd >= 0) close(fd);
        fd = -1;
      }
    }
  } else {
    error = Win32ErrorFromErrno(errno);
  }
  if (folderFd >= 0) close(folderFd);
  return fd;
}

}  // namespace

BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* serviceTable) {
  if (serviceTable == nullptr || serviceTable[0].lpServiceName == nullptr || serviceTable[0].lpServiceName[0] == 0 ||
      serviceTable[0].lpServiceProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Block the control signals first, so that every thread made from here on
  // inherits the blocked set.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kControlSignals) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Dispatcher d;
  d.name = serviceTable[0].lpServiceName;
  if (const char* given = std::getenv("VOK_SERVICE_NAME"); given != nullptr && given[0] != 0) {
    d.name = platform::DecodeUtf8(given);
  }
  d.main = serviceTable[0].lpServiceProc;
  d.argument.assign(d.name.begin(), d.name.end());
  d.argument.push_back(0);
  d.root = platform::MachineRoot();
  d.statusPath = platform::ServiceStatusFilePath(d.root, d.name);
  d.processStart = platform::ProcessStartTime(getpid());
  {
    std::lock_guard<std::mutex> hold(g_activeMutex);
    if (g_active != nullptr) {
      SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
      return FALSE;
    }
    g_active = &d;
  }
  struct Deactivate {
    ~Deactivate() {
      std::lock_guard<std::mutex> hold(g_activeMutex);
      g_active = nullptr;
    }
  } deactivate;

  DWORD error = ERROR_SUCCESS;
  if (!platform::scm::MakeFolders(platform::ServiceRunFolder(d.root), 0755)) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  const std::string socketPath = platform::ServiceControlSocketPath(d.root, d.name);
  const int listenFd = BindControlSocket(socketPath, error);
  if (listenFd < 0) {
    SetLastError(error);
    return FALSE;
  }
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  d.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  auto closeAll = [&] {
    close(listenFd);
    if (signalFd >= 0) close(signalFd);
    if (d.wakeFd >= 0) close(d.wakeFd);
    unlink(socketPath.c_str());
  };
  if (signalFd < 0 || d.wakeFd < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    closeAll();
    return FALSE;
  }
  // The first status: the dispatcher is there and the service is starting.
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    d.last = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, NO_ERROR, 0, 0, 0};
    if (!Publish(d, d.last, error)) {
      SetLastError(error);
      closeAll();
      return FALSE;
    }
  }
  pthread_t mainThread;
  const int created = pthread_create(&mainThread, nullptr, &RunServiceMain, &d);
  if (created != 0) {
    SetLastError(Win32ErrorFromErrno(created));
    closeAll();
    return FALSE;
  }

  for (;;) {
    {
      // Done when the main function has returned and the service has
      // stopped, or when nobody is left to report (no handler was ever
      // registered).
      std::lock_guard<std::mutex> hold(d.mutex);
      if (d.mainEnded && (d.last.dwCurrentState == SERVICE_STOPPED || !d.registered)) break;
    }
    pollfd fds[] = {{signalFd, POLLIN, 0}, {listenFd, POLLIN, 0}, {d.wakeFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) continue;
    if ((fds[2].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = read(d.wakeFd, &count, sizeof count);
      DeliverPending(d);
    }
    DWORD handled = 0;
    if ((fds[0].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        handled = ControlOfSignal(static_cast<int>(info.ssi_signo));
        if (handled != 0) HandleSignalControl(d, handled);
      }
    }
    if ((fds[1].revents & POLLIN) != 0) {
      const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        if (ServeClient(d, client) == SERVICE_CONTROL_STOP) handled = SERVICE_CONTROL_STOP;
        close(client);
      }
    }
    // Asked to stop after the main function returned without reporting a
    // stop: nothing is left that could report it.
    std::lock_guard<std::mutex> hold(d.mutex);
    if (handled == SERVICE_CONTROL_STOP && d.mainEnded && d.last.dwCurrentState != SERVICE_STOPPED) break;
  }
  pthread_join(mainThread, nullptr);
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    if (d.last.dwCurrentState != SERVICE_STOPPED) {
      // The main function ended without saying that the service stopped.
      d.last = SERVICE_STATUS{d.last.dwServiceType, SERVICE_STOPPED, 0, ERROR_PROCESS_ABORTED, 0, 0, 0};
      Publish(d, d.last, error);
    }
    d.registered = false;
  }
  closeAll();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// Installs the handler of the running dispatcher (one of the two forms). An
// own-process service has one name: the handler is the dispatcher's whatever
// name the program gives.
SERVICE_STATUS_HANDLE RegisterHandler(LPCWSTR serviceName, LPHANDLER_FUNCTION handler, LPHANDLER_FUNCTION_EX handlerEx,
                                      LPVOID context) {
  if (handler == nullptr && handlerEx == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> active(g_activeMutex);
  Dispatcher* d = g_active;
  if (d == nullptr || serviceName == nullptr) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(d->mutex);
    d->handler = handler;
    d->handlerEx = handlerEx;
    d->context = context;
    d->registered = true;
  }
  Wake(*d);
  return StatusHandle();
}

}  // namespace

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR serviceName, LPHANDLER_FUNCTION_EX handler,
                                                    LPVOID context) {
  return RegisterHandler(serviceName, nullptr, handler, context);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR serviceName, LPHANDLER_FUNCTION handler) {
  return RegisterHandler(serviceName, handler, nullptr, nullptr);
}

namespace {

// Runs work on the running service's dispatcher under its lock, once the
// handle is that service's and its handler is registered; FALSE with
// ERROR_INVALID_HANDLE otherwise.
template <class Work>
BOOL WithRegisteredDispatcher(SERVICE_STATUS_HANDLE statusHandle, Work work) {
  if (statusHandle != StatusHandle()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> active(g_activeMutex);
  Dispatcher* d = g_active;
  if (d == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(d->mutex);
  if (!d->registered) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return work(*d);
}

}  // namespace

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS serviceStatus) {
  if (statusHandle == StatusHandle() && (serviceStatus == nullptr || serviceStatus->dwCurrentState < SERVICE_STOPPED ||
                                         serviceStatus->dwCurrentState > SERVICE_PAUSED)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  return WithRegisteredDispatcher(statusHandle, [serviceStatus](Dispatcher& d) -> BOOL {
    DWORD error = ERROR_SUCCESS;
    d.last = *serviceStatus;
    if (!Publish(d, d.last, error)) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL platform::ServiceNotifyReady(SERVICE_STATUS_HANDLE statusHandle) {
  return WithRegisteredDispatcher(statusHandle, [](Dispatcher& d) -> BOOL {
    if (!d.readySent) {
      d.readySent = true;
      const std::string message = std::string("READY=1\nSTATUS=") + StateText(d.last.dwCurrentState);
      sd_notify(0, message.c_str());  // nothing happens without NOTIFY_SOCKET
    }
    return TRUE;
  });
}
