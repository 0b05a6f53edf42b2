// What the file calls read about one file: attributes, size and the three times
// as Windows reports them, from statx; the creation time Windows keeps is kept
// in the extended attribute "user.vok.creation_time" (a FILETIME). Internal to
// platform/win32.
#include "platform/win32/file_stat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "platform/win32/find.h"

namespace platform {
namespace {

// Turns one statx result into Windows-style facts, by path or by open descriptor. Both readers
// fill every fact from statx first and only then let a stored creation time replace the file
// system's, so a missing attribute is no failure. A failed statx returns false with the facts
// untouched.
constexpr long long kSecondsFrom1601To1970 = 11644473600LL;

FILETIME FromStatx(const statx_timestamp& t) { return FileTimeFromUnix(t.tv_sec, static_cast<long>(t.tv_nsec)); }

// The value is 8 bytes, lowest first, hence the loop from the top byte down. Any other length,
// including the -1 of a failed read, leaves out as it was, which keeps the caller's fallback.
bool DecodeCreation(const unsigned char* bytes, ssize_t length, FILETIME& out) {
  if (length != 8) return false;
  DWORD64 value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  out.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  out.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return true;
}

void FillFacts(const struct statx& st, FileFacts& facts) {
  const bool link = S_ISLNK(st.stx_mode);
  const bool folder = S_ISDIR(st.stx_mode);
  if (link) {
    facts.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
  } else if (folder) {
    facts.attributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    // Read-only needs every write bit clear: 0444 gives READONLY, 0644 gives ARCHIVE.
    facts.attributes =
        (st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
  }
  facts.size = folder ? 0 : static_cast<DWORD64>(st.stx_size);
  facts.lastWrite = FromStatx(st.stx_mtime);
  facts.lastAccess = FromStatx(st.stx_atime);
  // Not every file system reports a birth time; the last write then stands in.
  facts.creation = (st.stx_mask & STATX_BTIME) != 0 ? FromStatx(st.stx_btime) : facts.lastWrite;
}

}  // namespace

FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
  const long long ticks = (seconds + kSecondsFrom1601To1970) * 10000000LL + nanoseconds / 100;
  // Times before 1601 become 0, since the unsigned result cannot hold them.
  const DWORD64 value = ticks < 0 ? 0 : static_cast<DWORD64>(ticks);
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

void UnixFromFileTime(const FILETIME& time, long long& seconds, long& nanoseconds) {
  const DWORD64 ticks = (static_cast<DWORD64>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Dividing before the epoch is subtracted keeps nanoseconds non-negative: half a second before
  // 1970 gives -1 and 500000000.
  seconds = static_cast<long long>(ticks / 10000000u) - kSecondsFrom1601To1970;
  nanoseconds = static_cast<long>(ticks % 10000000u) * 100;
}

bool ReadFileFacts(const std::string& path, FileFacts& facts) {
  struct statx st;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  FillFacts(st, facts);
  // Linux allows no user attributes on symbolic links, and the link itself is described here, not
  // its target.
  if (!S_ISLNK(st.stx_mode)) {
    unsigned char bytes[8];
    DecodeCreation(bytes, lgetxattr(path.c_str(), kCreationTimeAttribute, bytes, sizeof bytes), facts.creation);
  }
  return true;
}

bool ReadOpenFileFacts(int fd, FileFacts& facts, bool withCreation) {
  struct statx st;
  // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  FillFacts(st, facts);
  if (!withCreation) return true;
  unsigned char bytes[8];
  DecodeCreation(bytes, fgetxattr(fd, kCreationTimeAttribute, bytes, sizeof bytes), facts.creation);
  return true;
}

}  // namespace platform
