// The folders Windows names for a program (its own file, the system folder, the
// temporary folder) and the long form of a path, answered in Windows form with
// Windows' buffer rules: the length written without the zero, and a buffer too
// small gets nothing but the length it needs.
#include "platform/win32/folders.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"

namespace {

// Copies text into the buffer by the Windows buffer rules.
DWORD Answer(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char path[PATH_MAX + 1];
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  const std::u16string name = platform::WindowsPathFromLinux(std::string(path, static_cast<size_t>(length)));
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (size <= name.size()) {
    std::copy(name.begin(), name.begin() + (size - 1), fileName);
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  SetLastError(ERROR_SUCCESS);
  return Answer(name, fileName, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return Answer(u"C:\\Windows\\system32", buffer, size); }

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  const std::string folder = platform::MachineRoot() + "/temp";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return Answer(platform::WindowsPathFromLinux(folder) + u"\\", buffer, bufferLength);
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength) {
  if (shortPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (GetFileAttributesW(shortPath) == INVALID_FILE_ATTRIBUTES) return 0;
  return Answer(std::u16string(shortPath), longPath, bufferLength);
}
