#include "platform/win32/read_whole.h"

#include <algorithm>
#include <cstdint>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"

namespace platform {

namespace {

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
  if (error != ERROR_SUCCESS) {
    bytes.clear();
    SetLastError(error);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace

BOOL ReadWholeFileBounded(LPCWSTR path, ULONGLONG maxBytes, std::string& bytes, DWORD shareMode) {
  return ReadBounded(path, maxBytes, bytes, shareMode);
}

BOOL ReadWholeFileBounded(LPCWSTR path, ULONGLONG maxBytes, std::vector<BYTE>& bytes, DWORD shareMode) {
  return ReadBounded(path, maxBytes, bytes, shareMode);
}

}  // namespace platform
