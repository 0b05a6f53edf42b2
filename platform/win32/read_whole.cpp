// Reading a whole file into memory, bounded: a file larger than the caller's
// bound is refused with ERROR_FILE_TOO_LARGE before anything is read, so a file
// that grew by mistake or was put there to exhaust memory costs nothing.
#include "platform/win32/read_whole.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"

namespace platform {

namespace {

// A read's answer: TRUE with the bytes, or FALSE with none and the error
// as the last error.
template <class Bytes>
BOOL Answer(DWORD error, Bytes& bytes) {
  if (error != ERROR_SUCCESS) bytes.clear();
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

// ReadFile takes at most this many bytes a call.
constexpr ULONGLONG kChunk = 1ull << 30;

template <class Bytes>
BOOL ReadBounded(LPCWSTR path, ULONGLONG maxBytes, Bytes& bytes, DWORD shareMode) {
  bytes.clear();
  HANDLE file = CreateFileW(path, GENERIC_READ, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD error = ERROR_SUCCESS;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    error = GetLastError();
  } else if (size.QuadPart < 0 || static_cast<ULONGLONG>(size.QuadPart) > maxBytes ||
             static_cast<ULONGLONG>(size.QuadPart) > static_cast<ULONGLONG>(SIZE_MAX / 2)) {
    error = ERROR_FILE_TOO_LARGE;
  } else {
    // The size read is where to start: the file may change while it is
    // read, so the reading goes on to its end, never past the bound.
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    for (;;) {
      if (done == bytes.size()) {
        if (done >= maxBytes) {
          // At the bound: one byte more is too many.
          BYTE extra = 0;
          DWORD read = 0;
          if (!ReadFile(file, &extra, 1, &read, nullptr)) {
            error = GetLastError();
          } else if (read != 0) {
            error = ERROR_FILE_TOO_LARGE;
          }
          break;
        }
        const ULONGLONG grown = std::min<ULONGLONG>(maxBytes, static_cast<ULONGLONG>(done) + 4096);
        bytes.resize(static_cast<size_t>(grown));
      }
      const ULONGLONG left = std::min<ULONGLONG>(bytes.size() - done, kChunk);
      DWORD read = 0;
      if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(left), &read, nullptr)) {
        error = GetLastError();
        break;
      }
      if (read == 0) break;
      done += read;
    }
    bytes.resize(done);
  }
  CloseHandle(file);
  return Answer(error, bytes);
}

// The resolved path of a folder with a trailing "/"; empty when it cannot
// be mapped or resolved.
std::string ResolvedFolder(const std::u16string& folder) {
  std::string mapped;
  if (folder.empty() || !MapPath(folder, mapped)) return std::string();
  char resolved[PATH_MAX];
  if (realpath(mapped.c_str(), resolved) == nullptr) return std::string();
  std::string inside(resolved);
  if (inside.empty() || inside.back() != '/') inside.push_back('/');
  return inside;
}

// Reads the open regular file to its end, at most maxBytes; errno-style
// failure as a Win32 code.
DWORD ReadDescriptorBounded(int fd, ULONGLONG maxBytes, std::vector<BYTE>& bytes) {
  bytes.clear();
  constexpr size_t kStep = 1 << 16;
  for (;;) {
    const ULONGLONG room = maxBytes - bytes.size();
    const size_t want = static_cast<size_t>(std::min<ULONGLONG>(room + 1, kStep));
    const size_t done = bytes.size();
    bytes.resize(done + want);
    const ssize_t got = read(fd, bytes.data() + done, want);
    if (got < 0) {
      if (errno == EINTR) {
        bytes.resize(done);
        continue;
      }
      const int err = errno;
      bytes.clear();
      return Win32ErrorFromErrno(err);
    }
    bytes.resize(done + static_cast<size_t>(got));
    if (bytes.size() > maxBytes) {
      bytes.clear();
      return ERROR_FILE_TOO_LARGE;
    }
    if (got == 0) return ERROR_SUCCESS;
  }
}

// ERROR_SUCCESS when the open file is a regular file of at most maxBytes;
// else why not (ERROR_ACCESS_DENIED for anything but a regular file).
DWORD RegularFileWithin(int fd, ULONGLONG maxBytes) {
  struct stat facts {};
  if (fstat(fd, &facts) != 0) return Win32ErrorFromErrno(errno);
  if (!S_ISREG(facts.st_mode)) return ERROR_ACCESS_DENIED;
  return static_cast<ULONGLONG>(facts.st_size) > maxBytes ? ERROR_FILE_TOO_LARGE : ERROR_SUCCESS;
}

// Reads the open regular file into exactly size bytes of memory; each read
// asks for one byte more than is left, so a file longer than the size is
// told without a read of its own, and a read that comes back short has met
// the file's end (a regular file gives fewer bytes than asked only there).
DWORD ReadDescriptorExactly(int fd, BYTE* bytes, size_t size) {
  size_t done = 0;
  for (;;) {
    BYTE extra = 0;
    iovec parts[2] = {{bytes + done, size - done}, {&extra, 1}};
    const ssize_t got = readv(fd, parts, 2);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    if (static_cast<size_t>(got) > size - done) return ERROR_FILE_TOO_LARGE;
    if (got == 0) return done == size ? ERROR_SUCCESS : ERROR_INVALID_DATA;
    done += static_cast<size_t>(got);
    if (done == size) return ERROR_SUCCESS;
  }
}

// The open file of a path taken from a folder a writer fills: no link
// followed, not blocking (a pipe put in the file's place must not hold the
// caller); -1 with the last error set. A file that exists as named is
// opened without a look-up first; only a miss is mapped ignoring case.
int OpenRegularNoLink(const std::u16string& path) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  std::string mapped;
  const bool asWritten = MapPathAsWritten(path, mapped) != FALSE;
  int fd = asWritten ? open(mapped.c_str(), kFlags) : -1;
  if (!asWritten || (fd < 0 && errno == ENOENT)) {
    if (!MapPath(path, mapped)) return -1;
    fd = open(mapped.c_str(), kFlags);
  }
  if (fd < 0) {
    if (errno == ELOOP) {
      SetLastError(ERROR_ACCESS_DENIED);
    } else {
      SetLastErrorFromErrno(errno);
    }
  }
  return fd;
}

}  // namespace

BOOL ReadRegularFileNoLinkExactly(const std::u16string& path, BYTE* bytes, size_t size) {
  const int fd = OpenRegularNoLink(path);
  if (fd < 0) return FALSE;
  DWORD error = RegularFileWithin(fd, size);
  if (error == ERROR_SUCCESS) error = ReadDescriptorExactly(fd, bytes, size);
  close(fd);
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL ReadWholeRegularFileNoLink(const std::u16string& path, ULONGLONG maxBytes, std::vector<BYTE>& bytes) {
  bytes.clear();
  const int fd = OpenRegularNoLink(path);
  if (fd < 0) return FALSE;
  DWORD error = RegularFileWithin(fd, maxBytes);
  if (error == ERROR_SUCCESS) error = ReadDescriptorBounded(fd, maxBytes, bytes);
  close(fd);
  return Answer(error, bytes);
}

BOOL ReadWholeFileInsideFolders(const std::u16string& path, const std::vector<std::u16string>& folders,
                                ULONGLONG maxBytes, std::vector<BYTE>& bytes) {
  bytes.clear();
  std::string mapped;
  if (!MapPath(path, mapped)) return FALSE;
  // Not blocking: a pipe put in the file's place must not hold the caller.
  const int fd = open(mapped.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  DWORD error = RegularFileWithin(fd, maxBytes);
  char opened[PATH_MAX];
  ssize_t length = -1;
  if (error == ERROR_SUCCESS) {
    // Where the open file lies now, as the kernel names it.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    length = readlink(self.c_str(), opened, sizeof(opened) - 1);
    if (length <= 0) error = length < 0 ? Win32ErrorFromErrno(errno) : ERROR_ACCESS_DENIED;
  }
  if (error == ERROR_SUCCESS) {
    const std::string where(opened, static_cast<size_t>(length));
    bool inside = false;
    for (const std::u16string& folder : folders) {
      const std::string root = ResolvedFolder(folder);
      if (!root.empty() && where.size() > root.size() && where.compare(0, root.size(), root) == 0) {
        inside = true;
        break;
      }
    }
    error = inside ? ReadDescriptorBounded(fd, maxBytes, bytes) : ERROR_ACCESS_DENIED;
  }
  close(fd);
  return Answer(error, bytes);
}

BOOL ReadWholeFileBounded(LPCWSTR path, ULONGLONG maxBytes, std::string& bytes, DWORD shareMode) {
  return ReadBounded(path, maxBytes, bytes, shareMode);
}

BOOL ReadWholeFileBounded(LPCWSTR path, ULONGLONG maxBytes, std::vector<BYTE>& bytes, DWORD shareMode) {
  return ReadBounded(path, maxBytes, bytes, shareMode);
}

}  // namespace platform
