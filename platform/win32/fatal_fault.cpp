// The report of a real memory fault. On Linux a real SIGSEGV or SIGBUS is never
// resumed: once the report is installed such a fault writes one line to the
// report's descriptor naming what the faulting thread was guarded for and the
// fault address, and the process then ends with the signal's default action.
#include "platform/win32/fatal_fault.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/win32/errors.h"
#include "platform/win32/hex.h"

namespace platform {
namespace {

thread_local const char* t_text = nullptr;
thread_local DWORD t_classId = 0;
std::atomic<int> g_fd{2};
std::atomic<bool> g_installed{false};

// An appender that never allocates and never writes past the buffer.
struct LineWriter {
  char* buffer;
  std::size_t size;
  std::size_t length = 0;

  void Put(char c) {
    if (length + 1 < size) buffer[length++] = c;
  }
  void Put(const char* text) {
    while (text != nullptr && *text != '\0') Put(*text++);
  }
  void PutDecimal(std::uint64_t value) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Put(digits[--count]);
  }
  void PutHex(std::uint64_t value) {
    Put("0x");
    for (int shift = 60; shift >= 0; shift -= 4) Put(HexDigit((value >> shift) & 0xF));
  }
};

void OnFatalFault(int signal, siginfo_t* info, void*) {
  char line[256];
  const std::size_t length =
      FormatFatalFaultLine(line, sizeof line, signal, info != nullptr ? info->si_addr : nullptr, t_text, t_classId);
  const int fd = g_fd.load();
  std::size_t written = 0;
  while (written < length) {
    const ssize_t step = ::write(fd, line + written, length - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) break;
    written += static_cast<std::size_t>(step);
  }
  // The handler was installed with SA_RESETHAND: raising again ends the
  // process with the signal's default action.
  ::raise(signal);
}

}  // namespace

FatalFaultContext::FatalFaultContext(const char* text, DWORD classId)
    : m_previousText(t_text), m_previousClassId(t_classId) {
  t_text = text;
  t_classId = classId;
}

FatalFaultContext::~FatalFaultContext() {
  t_text = m_previousText;
  t_classId = m_previousClassId;
}

std::size_t FormatFatalFaultLine(char* buffer, std::size_t size, int signal, const void* address, const char* text,
                                 DWORD classId) {
  if (buffer == nullptr || size == 0) return 0;
  LineWriter line{buffer, size};
  line.Put("! Access violation: ");
  if (classId != 0) {
    line.Put("Object ID: ");
    line.PutDecimal(classId);
    line.Put(": ");
  }
  line.Put(text != nullptr && *text != '\0' ? text : "outside any guard");
  line.Put("; signal ");
  line.PutDecimal(static_cast<std::uint64_t>(signal));
  line.Put(" at address ");
  line.PutHex(reinterpret_cast<std::uintptr_t>(address));
  line.Put("; the process ends\n");
  // A cut line still ends with its line feed.
  if (line.length > 0 && buffer[line.length - 1] != '\n') buffer[line.length - 1] = '\n';
  buffer[line.length] = '\0';
  return line.length;
}

BOOL InstallFatalFaultReport(int fd) {
  g_fd.store(fd);
  if (g_installed.exchange(true)) return TRUE;
  struct sigaction action {};
  action.sa_sigaction = OnFatalFault;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGSEGV, &action, nullptr) != 0 || ::sigaction(SIGBUS, &action, nullptr) != 0) {
    g_installed.store(false);
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

}  // namespace platform
