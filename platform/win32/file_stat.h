// What the file calls of this folder read about one file: attributes, size
// and the three times as Windows reports them. Internal to platform/win32.
#pragma once

#include <string>

#include "platform/win32/types.h"

namespace platform {

// The extended attribute that keeps a file's creation time (a FILETIME as 8
// little-endian bytes), since Linux cannot set the birth time.
constexpr const char* kCreationTimeAttribute = "user.vok.creation_time";

struct FileFacts {
  DWORD attributes = 0;
  DWORD64 size = 0;
  FILETIME creation{};
  FILETIME lastAccess{};
  FILETIME lastWrite{};
};

// The facts of the entry at the Linux path, the link itself when it is one.
// FALSE with errno set.
bool ReadFileFacts(const std::string& path, FileFacts& facts);
// The facts of an open file; without withCreation the creation time is
// left unread (zero), which spares reading its attribute.
bool ReadOpenFileFacts(int fd, FileFacts& facts, bool withCreation = true);

// 100-ns intervals since 1601 from seconds and nanoseconds since 1970, and
// back (seconds may be negative).
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);
void UnixFromFileTime(const FILETIME& time, long long& seconds, long& nanoseconds);

}  // namespace platform
