// The run folder: status files, control socket paths, the control messages
// and the liveness of a service's process.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/scm/scm_internal.h"
#include "platform/scm/winsvc.h"
#include "platform/win32/ascii.h"
#include "platform/win32/utf8.h"
#include "platform/win32/process.h"
#include "platform/win32/hex.h"

namespace platform {
namespace {

// Turns a service name into file paths under a machine root's run folder, formats and parses the
// status text kept there, and decides whether a recorded process still runs. ServiceKey feeds both
// the status path and the socket path, so the two agree for a name. A status read goes from the
// path through ReadWholeFile to ParseServiceStatusText, and in ReadServiceStatus on to
// ProcessAlive, which can turn a recorded state into stopped. The parsers fill a local and copy it
// out at the end, so refused input leaves the caller's record as it was.
constexpr size_t kMaxKeyLength = 120;

// The file-name key of a service name (see ServiceStatusFilePath).
std::string ServiceKey(std::u16string_view serviceName) {
  std::string utf8;
  EncodeUtf8(serviceName, utf8, false);
  // Folded to lower case, so a key has no upper-case letter to keep.
  for (char& raw : utf8) raw = FoldAsciiByte(raw);
  // Encoding comes after folding, so the escapes stay as PercentEncoded writes them.
  std::string key = PercentEncoded(utf8, PercentRules{"_-."});
  // A key of dots alone ("." and "..") would name a folder: escape them.
  if (key.find_first_not_of('.') == std::string::npos) {
    // "." becomes "%2E" and ".." becomes "%2E%2E". An empty key also enters this branch, leaves it
    // still empty, and gets "%00" below.
    std::string dots;
    for (size_t i = 0; i < key.size(); ++i) dots += "%2E";
    key = dots;
  }
  if (key.empty()) key = "%00";
  if (key.size() > kMaxKeyLength) {
    // The hash covers the whole key, so long names that share their first 103 characters still get
    // different file names, bar a hash collision.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the whole key
    for (const char ch : key) hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    char tail[20];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    // 120 - 17 keeps 103 characters; '~' and 16 hex digits bring the result to exactly 120. A key
    // of 120 characters is left whole.
    key = key.substr(0, kMaxKeyLength - 17) + tail;
  }
  return key;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bytes.clear();
  char buffer[1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    // The size is tested after the append, so five full reads can leave 5120 bytes, which is the
    // upper bound.
    if (bytes.size() > 4096) break;  // a status file is a few lines
  }
  close(fd);
  return true;
}

}  // namespace

std::string ServiceRunFolder(const std::string& machineRoot) { return machineRoot + "/run"; }

std::string ServiceStatusFilePath(const std::string& machineRoot, std::u16string_view serviceName) {
  return ServiceRunFolder(machineRoot) + "/" + ServiceKey(serviceName) + ".status";
}

std::string ServiceControlSocketPath(const std::string& machineRoot, std::u16string_view serviceName) {
  return ServiceRunFolder(machineRoot) + "/" + ServiceKey(serviceName) + ".sock";
}

const char* ServiceStateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "stopped";
    case SERVICE_START_PENDING: return "start_pending";
    case SERVICE_STOP_PENDING: return "stop_pending";
    case SERVICE_RUNNING: return "running";
    case SERVICE_CONTINUE_PENDING: return "continue_pending";
    case SERVICE_PAUSE_PENDING: return "pause_pending";
    case SERVICE_PAUSED: return "paused";
    default: return "unknown";
  }
}

std::string ServiceStatusText(const ServiceStatusRecord& record) {
  std::ostringstream text;
  // The parser's table has no state_name, so that line is skipped on reading and cannot contradict
  // state.
  text << "state=" << record.status.dwCurrentState << "\n"
       << "state_name=" << ServiceStateName(record.status.dwCurrentState) << "\n"
       << "type=" << record.status.dwServiceType << "\n"
       << "accepted=" << record.status.dwControlsAccepted << "\n"
       << "win32_exit_code=" << record.status.dwWin32ExitCode << "\n"
       << "service_exit_code=" << record.status.dwServiceSpecificExitCode << "\n"
       << "check_point=" << record.status.dwCheckPoint << "\n"
       << "wait_hint=" << record.status.dwWaitHint << "\n"
       << "pid=" << record.processId << "\n"
       << "process_start=" << record.processStart << "\n";
  return text.str();
}

bool ParseServiceStatusText(std::string_view text, ServiceStatusRecord& record) {
  ServiceStatusRecord parsed;
  // One of value32 and value64 is set per row; it points into parsed and gives the range the
  // number must fit.
  struct Field {
    const char* name;
    DWORD* value32;
    unsigned long long* value64;
    bool seen;
  } fields[] = {
      {"state", &parsed.status.dwCurrentState, nullptr, false},
      {"type", &parsed.status.dwServiceType, nullptr, false},
      {"accepted", &parsed.status.dwControlsAccepted, nullptr, false},
      {"win32_exit_code", &parsed.status.dwWin32ExitCode, nullptr, false},
      {"service_exit_code", &parsed.status.dwServiceSpecificExitCode, nullptr, false},
      {"check_point", &parsed.status.dwCheckPoint, nullptr, false},
      {"wait_hint", &parsed.status.dwWaitHint, nullptr, false},
      {"pid", &parsed.processId, nullptr, false},
      {"process_start", nullptr, &parsed.processStart, false},
  };

  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts: end becomes the text's size and start then
    // passes it, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    Field* field = nullptr;
    for (Field& candidate : fields) {
      if (name == candidate.name) field = &candidate;
    }
    if (field == nullptr) continue;  // a field of a later version
    if (field->seen || value.empty()) return false;
    unsigned long long number = 0;
    // from_chars takes bare digits, so "+5", " 5" and "5\r" are refused, as is a number too large
    // for 64 bits.
    const auto [end_of_number, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end_of_number != value.data() + value.size()) return false;
    if (field->value32 != nullptr) {
      if (number > 0xFFFFFFFFull) return false;
      *field->value32 = static_cast<DWORD>(number);
    } else {
      *field->value64 = number;
    }
    field->seen = true;
  }
  // A text cut off between lines fails here, because a field is missing.
  for (const Field& field : fields) {
    if (!field.seen) return false;
  }
  if (parsed.status.dwCurrentState < SERVICE_STOPPED || parsed.status.dwCurrentState > SERVICE_PAUSED) return false;
  record = parsed;
  return true;
}

bool ReadServiceStatus(const std::string& machineRoot, std::u16string_view serviceName, SERVICE_STATUS& status,
                       DWORD* processId) {
  std::string bytes;
  ServiceStatusRecord record;
  if (!ReadWholeFile(ServiceStatusFilePath(machineRoot, serviceName), bytes) ||
      !ParseServiceStatusText(bytes, record)) {
    return false;
  }
  status = record.status;
  if (processId != nullptr) *processId = record.processId;
  // A record that already says stopped is believed without a look at the process. Otherwise a dead
  // process changes the answer, not the file, and processId still receives the recorded number.
  if (status.dwCurrentState != SERVICE_STOPPED && !scm::ProcessAlive(record.processId, record.processStart)) {
    // The process ended without reporting that it stopped.
    status.dwCurrentState = SERVICE_STOPPED;
    status.dwControlsAccepted = 0;
    status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
    status.dwServiceSpecificExitCode = 0;
    status.dwCheckPoint = 0;
    status.dwWaitHint = 0;
  }
  return true;
}

namespace scm {

bool ParseControlRequest(const void* data, size_t size, ControlRequest& request) {
  if (data == nullptr || size != sizeof(ControlRequest)) return false;
  ControlRequest read;
  // Copied rather than cast, because the received bytes need not be aligned for the struct.
  std::memcpy(&read, data, sizeof read);
  if (read.magic != kRequestMagic) return false;
  request = read;
  return true;
}

bool ParseControlReply(const void* data, size_t size, ControlReply& reply) {
  if (data == nullptr || size != sizeof(ControlReply)) return false;
  ControlReply read;
  std::memcpy(&read, data, sizeof read);
  if (read.magic != kReplyMagic) return false;
  if (read.status.dwCurrentState < SERVICE_STOPPED || read.status.dwCurrentState > SERVICE_PAUSED) return false;
  reply = read;
  return true;
}

bool ReadStatusRecord(const std::string& machineRoot, std::u16string_view serviceName, ServiceStatusRecord& record) {
  std::string bytes;
  return ReadWholeFile(ServiceStatusFilePath(machineRoot, serviceName), bytes) && ParseServiceStatusText(bytes, record);
}

bool ProcessAlive(DWORD processId, unsigned long long processStart) {
  // kill() treats 0 and negative numbers as process groups, and a value above 0x7FFFFFFF would
  // turn negative in pid_t.
  if (processId == 0 || processId > 0x7FFFFFFFu) return false;
  const pid_t pid = static_cast<pid_t>(processId);
  // Signal 0 sends nothing and just tests for existence; EPERM means that the process exists but
  // belongs to someone else.
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  const unsigned long long start = ProcessStartTime(pid);
  if (start == 0) return false;
  // Process numbers are reused, so a different start time means another process. A record with
  // start time 0 is matched by its number alone.
  return processStart == 0 || start == processStart;
}

bool MakeFolders(const std::string& path, mode_t mode) {
  struct stat st;
  // The comma expression sets errno for the caller and yields false when the path exists but is no
  // folder.
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode)) return false;
  // The parents exist by now: for "/a/b/c" with just "/a" present, the recursion makes "/a/b"
  // first. EEXIST covers another process that made the folder since the stat above.
  return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool SocketAddressPath(const std::string& path, std::string& usable, int& folderFd) {
  folderFd = -1;
  // Strictly less, because sun_path also needs room for the terminating null.
  if (path.size() < sizeof(sockaddr_un::sun_path)) {
    usable = path;
    return true;
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  folderFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return false;
  // The folder shrinks to something like "/proc/self/fd/7", and substr keeps the slash before the
  // file name. The descriptor must stay open until bind or connect has resolved this path.
  usable = "/proc/self/fd/" + std::to_string(folderFd) + path.substr(slash);
  // The file name itself is not shortened, so the result can still be too long. The descriptor is
  // closed here because the caller gets -1 and has nothing to close.
  if (usable.size() >= sizeof(sockaddr_un::sun_path)) {
    close(folderFd);
    folderFd = -1;
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

}  // namespace scm
}  // namespace platform
