// Win32 file and folder calls over POSIX. Paths go through the path map, open
// files live in the handle table until CloseHandle, sizes and positions are
// 64-bit, and files open with O_CLOEXEC. Failures answer FALSE (or
// INVALID_HANDLE_VALUE, INVALID_FILE_ATTRIBUTES) with the last error set.
// ReplaceFileContents writes an exclusively created temporary file, flushes it,
// renames it over the target and flushes the folder, so a reader, a crash or a
// power cut sees the old content or the new.
#include "platform/win32/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/file_stat.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "platform/win32/random.h"
#include "platform/win32/hex.h"

namespace {

class FileObject final : public platform::HandleObject {
 public:
  FileObject(int fd, bool canRead, bool canWrite) : m_fd(fd), m_canRead(canRead), m_canWrite(canWrite) {}
  ~FileObject() override {
    if (m_fd >= 0) close(m_fd);
  }

  int fd() const { return m_fd; }
  bool canRead() const { return m_canRead; }
  bool canWrite() const { return m_canWrite; }

 private:
  int m_fd;
  bool m_canRead;
  bool m_canWrite;
};

// The file object behind handle; null with ERROR_INVALID_HANDLE when the
// handle is unknown or names something else.
std::shared_ptr<FileObject> FileFromHandle(HANDLE handle) {
  std::shared_ptr<platform::HandleObject> object = platform::ReferenceHandle(handle);
  std::shared_ptr<FileObject> file = std::dynamic_pointer_cast<FileObject>(object);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

BOOL MapName(LPCWSTR name, std::string& linuxPath) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::MapPath(std::u16string(name), linuxPath);
}

// MapName, telling what the mapping learned on the way.
BOOL MapName(LPCWSTR name, std::string& linuxPath, platform::MappedFacts& facts) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return platform::MapPathNoting(std::u16string(name), linuxPath, facts);
}

// ENOENT means a missing file or a missing folder on the way; Windows tells
// them apart.
void SetLastErrorForPath(int err, const std::string& linuxPath) {
  if (err == ENOENT) {
    const size_t slash = linuxPath.rfind('/');
    const std::string parent = slash == 0 || slash == std::string::npos ? std::string("/") : linuxPath.substr(0, slash);
    struct stat st;
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return;
  }
  SetLastErrorFromErrno(err);
}

// The root of a drive ("/" or <machine root>/drive_x): never removed.
bool IsDriveRoot(const std::string& linuxPath) {
  if (linuxPath == "/") return true;
  const size_t slash = linuxPath.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string name = linuxPath.substr(slash + 1);
  return name.size() == 7 && name.compare(0, 6, "drive_") == 0 && linuxPath.substr(0, slash) == platform::MachineRoot();
}

// Opens path and reads the open file's status into status. O_NONBLOCK keeps
// a FIFO from blocking the open; it is cleared afterwards for anything but a
// regular file (where it changes nothing). -1 with errno on failure.
int OpenNonBlocking(const std::string& path, int flags, struct stat& status) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
    // Made here and now: a new regular file, with nothing to read about it.
    status = {};
    status.st_mode = S_IFREG;
    return fd;
  }
  if (fstat(fd, &status) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

// The checks and the retry loop ReadFile and WriteFile share. `step(fd, done)`
// moves the bytes from `done` on and answers as read/write do; a read also
// ends at the end of the file.
template <typename Step>
BOOL TransferBytes(HANDLE file, bool noBuffer, bool writing, DWORD size, LPDWORD moved, LPOVERLAPPED overlapped,
                   Step step) {
  if (moved != nullptr) *moved = 0;
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  if (overlapped != nullptr || (noBuffer && size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(writing ? object->canWrite() : object->canRead())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < size) {
    const ssize_t n = step(object->fd(), total);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      if (moved != nullptr) *moved = total;
      return FALSE;
    }
    if (n == 0 && !writing) break;
    total += static_cast<DWORD>(n);
  }
  if (moved != nullptr) *moved = total;
  return TRUE;
}

// A temporary file of a rewrite beside target is named target + ".~" +
// 16 hexadecimal digits + ".tmp", and its writer holds a lock on it until it
// closes it. One left behind by a writer that was killed is removed by the
// next rewrite of the same target, once it is older than this and nobody
// holds its lock.
constexpr long long kStaleTemporarySeconds = 10 * 60;

// Whether name is the name of a temporary file of a rewrite of the file
// targetName; with an empty targetName, of a rewrite of any file.
bool IsTemporaryNameOf(const std::string& name, const std::string& targetName) {
  static constexpr size_t kDigits = 16;
  static constexpr size_t kSuffix = 2 + kDigits + 4;
  if (targetName.empty() ? name.size() <= kSuffix : name.size() != targetName.size() + kSuffix) return false;
  const size_t at = name.size() - kSuffix;
  if (!targetName.empty() && name.compare(0, targetName.size(), targetName) != 0) return false;
  if (name.compare(at, 2, ".~") != 0) return false;
  for (size_t i = at + 2; i < at + 2 + kDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Removes the stale temporary files in the folder of rewrites of the file
// targetName, or with an empty targetName of any file (see above). Failures
// are ignored: a file that cannot be removed now is tried again later.
void ReclaimStaleTemporariesIn(const std::string& folder, const std::string& targetName) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const long long now =
      static_cast<long long>((platform::CurrentClock().UtcFileTime() - 116444736000000000ull) / 10000000ull);
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(listing)) {
    const std::string name(entry->d_name);
    if (!IsTemporaryNameOf(name, targetName)) continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - static_cast<long long>(st.st_mtim.tv_sec) < kStaleTemporarySeconds) continue;
    stale.push_back(path);
  }
  closedir(listing);
  for (const std::string& path : stale) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A live writer holds the lock; only a file nobody holds is removed.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
    close(fd);
  }
}

// Removes the stale temporary files of rewrites of target.
void ReclaimStaleTemporaries(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos || slash + 1 == target.size()) return;
  ReclaimStaleTemporariesIn(slash == 0 ? std::string("/") : target.substr(0, slash), target.substr(slash + 1));
}

// Whether a copy to a new name should look for stale temporary files in the
// folder now. Listing the folder for every such copy makes filling a folder
// quadratic, so each folder is listed at most once a stale period by this
// process: a file left behind by a killed writer is still removed, at the
// latest one period after it became stale.
bool ReclaimDueInFolder(const std::string& target) {
  constexpr size_t kMaxFolders = 64;
  struct Listings {
    std::mutex mutex;
    std::unordered_map<std::string, ULONGLONG> lastMs;  // folder -> when listed (monotonic)
  };
  static Listings* const listings = new Listings;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
  const ULONGLONG now = platform::CurrentClock().MonotonicMs();
  const std::lock_guard<std::mutex> lock(listings->mutex);
  const auto found = listings->lastMs.find(folder);
  if (found != listings->lastMs.end() && now - found->second < kStaleTemporarySeconds * 1000) return false;
  if (found == listings->lastMs.end() && listings->lastMs.size() >= kMaxFolders) {
    auto oldest = listings->lastMs.begin();
    for (auto it = listings->lastMs.begin(); it != listings->lastMs.end(); ++it) {
      if (it->second < oldest->second) oldest = it;
    }
    listings->lastMs.erase(oldest);
  }
  listings->lastMs[folder] = now;
  return true;
}

// Creates a fresh temporary file beside target (O_EXCL|O_NOFOLLOW, the name
// from the strong random source, a bounded number of draws), locked for the
// life of the descriptor. Stale temporary files of earlier rewrites of the
// target go first: always for a rewrite of an existing target, and for a
// file new in its folder as often as ReclaimDueInFolder allows. The
// descriptor, or -1 with the last error set.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& temporary, bool targetExists) {
  if (targetExists || ReclaimDueInFolder(target)) ReclaimStaleTemporaries(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char random[8];
    if (!platform::FillRandomBytes(random, sizeof random)) {
      SetLastError(ERROR_GEN_FAILURE);
      return -1;
    }
    temporary = target + ".~" + platform::HexText(random, sizeof random, platform::HexCase::kLower) + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);  // fresh and unknown to others: never contended
      return fd;
    }
    if (errno != EEXIST) {
      SetLastErrorForPath(errno, temporary);
      return -1;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return -1;
}

// Renames from over to (or, with noReplace, only when to does not exist).
int RenameFile(const std::string& from, const std::string& to, bool noReplace) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), noReplace ? RENAME_NOREPLACE : 0);
}

// Copies every byte from in to out; 0 or the errno of the failure.
int CopyBytes(int in, int out) {
  for (;;) {
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    break;
  }
  std::vector<char> buffer(1u << 20);
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
  }
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  platform::MappedFacts facts;

  const bool read = (desiredAccess & GENERIC_READ) != 0;
  const bool write = (desiredAccess & GENERIC_WRITE) != 0;
  bool truncate = false;
  bool mayCreate = false;
  bool mustCreate = false;
  switch (creationDisposition) {
    case CREATE_NEW: mustCreate = true; break;
    case CREATE_ALWAYS:
      mayCreate = true;
      truncate = true;
      break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: mayCreate = true; break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      truncate = true;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }

  // Truncation happens only after the share lock is held, so an open that
  // meets a sharing violation leaves the file as it was.
  const int accessFlags = write ? (read ? O_RDWR : O_WRONLY) : (truncate ? O_RDWR : O_RDONLY);
  bool existed = true;
  int fd = -1;
  struct stat st;
  // An open of a file that exists as named is its own look-up: the path as
  // written is opened first, and only a miss is mapped ignoring case (and
  // may create the file).
  if (!mustCreate && platform::MapPathAsWritten(fileName, path)) fd = OpenNonBlocking(path, accessFlags, st);
  if (fd < 0 && !MapName(fileName, path, facts)) return INVALID_HANDLE_VALUE;
  // Only an open that may create the file changes its folder; one that
  // found the file while mapping it does not either.
  std::optional<platform::FolderChangeNote> note;
  if (fd < 0 && (mustCreate || (mayCreate && !facts.entryFound))) note.emplace(path, &facts);
  if (fd >= 0) {
    // Opened as written.
  } else if (mustCreate) {
    fd = OpenNonBlocking(path, accessFlags | O_CREAT | O_EXCL, st);
    existed = false;
  } else {
    for (int attempt = 0; attempt < 8; ++attempt) {
      fd = OpenNonBlocking(path, accessFlags, st);
      if (fd >= 0 || errno != ENOENT || !mayCreate) break;
      fd = OpenNonBlocking(path, accessFlags | O_CREAT | O_EXCL, st);
      if (fd >= 0) {
        existed = false;
        break;
      }
      if (errno != EEXIST) break;  // another opener created it meanwhile: open it
    }
  }
  if (fd < 0) {
    const int err = errno;
    if (err == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else if (err == EISDIR) {
      SetLastError(ERROR_ACCESS_DENIED);
    } else {
      SetLastErrorForPath(err, path);
    }
    return INVALID_HANDLE_VALUE;
  }
  if (!existed && note) note->Added();
  auto file = std::make_shared<FileObject>(fd, read || !write, write);

  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }

  const int lockOperation = (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  do {
    rc = flock(fd, lockOperation);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    SetLastError(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }

  if (truncate && existed && ftruncate(fd, 0) != 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }

  HANDLE handle = platform::RegisterHandle(file);
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  const bool reportExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  return TransferBytes(file, buffer == nullptr, false, bytesToRead, bytesRead, overlapped, [&](int fd, DWORD done) {
    return read(fd, static_cast<char*>(buffer) + done, bytesToRead - done);
  });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  return TransferBytes(file, buffer == nullptr, true, bytesToWrite, bytesWritten, overlapped, [&](int fd, DWORD done) {
    return write(fd, static_cast<const char*>(buffer) + done, bytesToWrite - done);
  });
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  int whence;
  switch (moveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  const off_t position = lseek(object->fd(), static_cast<off_t>(distanceToMove.QuadPart), whence);
  if (position < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  if (newFilePointer != nullptr) newFilePointer->QuadPart = static_cast<LONGLONG>(position);
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  if (fileSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (fstat(object->fd(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  fileSize->QuadPart = static_cast<LONGLONG>(st.st_size);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  if (!object->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(object->fd()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

namespace platform {
BOOL RestrictFileToOwnerAndGroup(HANDLE file) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  if (fchmod(object->fd(), 0640) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileData(HANDLE file) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  if (!object->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fdatasync(object->fd()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
}  // namespace platform

DWORD GetFileAttributesW(LPCWSTR fileName) {
  std::string path;
  platform::MappedFacts facts;
  if (!MapName(fileName, path, facts)) return INVALID_FILE_ATTRIBUTES;
  if (facts.entryMissing && facts.folderKnown) {
    // The mapping found neither the name nor its case variants in a folder
    // that is there.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st = {};
  if (facts.entryFound) {
    st.st_mode = static_cast<mode_t>(facts.entryMode);  // read by the mapping just before
  } else if (stat(path.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  const bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
  return readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  std::string path;
  platform::MappedFacts facts;
  if (!MapName(pathName, path, facts)) return FALSE;
  platform::FolderChangeNote note(path, &facts);
  if (mkdir(path.c_str(), 0777) != 0) {
    const int err = errno;
    if (err == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
    } else if (err == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      SetLastErrorFromErrno(err);
    }
    return FALSE;
  }
  note.Added();
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
  std::string path;
  platform::MappedFacts facts;
  if (!MapName(fileName, path, facts)) return FALSE;
  // An entry the mapping found (not a link) is not read again.
  bool folder = facts.entryIsFolder;
  if (!facts.entryFound) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      SetLastErrorForPath(errno, path);
      return FALSE;
    }
    folder = S_ISDIR(st.st_mode);
  }
  if (folder) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  platform::FolderChangeNote note(path);
  if (unlink(path.c_str()) != 0) {
    SetLastErrorForPath(errno, path);
    return FALSE;
  }
  note.Removed();
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  std::string path;
  if (!MapName(pathName, path)) return FALSE;
  if (IsDriveRoot(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  platform::FolderChangeNote note(path);
  if (rmdir(path.c_str()) != 0) {
    const int err = errno;
    if (err == ENOTDIR) {
      struct stat st;
      SetLastError(lstat(path.c_str(), &st) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    } else if (err == ENOTEMPTY || err == EEXIST) {
      SetLastError(ERROR_DIR_NOT_EMPTY);
    } else {
      SetLastErrorForPath(err, path);
    }
    return FALSE;
  }
  note.Removed();
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  std::string source;
  std::string target;
  platform::MappedFacts facts;
  if (!MapName(existingFileName, source) || !MapName(newFileName, target, facts)) return FALSE;
  struct stat st;
  const int in = OpenNonBlocking(source, O_RDONLY, st);
  if (in < 0) {
    SetLastErrorForPath(errno, source);
    return FALSE;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closeIn{in};
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A writer that holds the source exclusively (share mode 0) refuses it.
  if (flock(in, LOCK_SH | LOCK_NB) != 0) {
    SetLastError(errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  // A target the mapping found missing just before is not read again.
  struct stat existing;
  const bool targetExists = !facts.entryMissing && stat(target.c_str(), &existing) == 0;
  if (targetExists) {
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(existing.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
      SetLastError(ERROR_SHARING_VIOLATION);  // a file copied onto itself
      return FALSE;
    }
  }
  platform::FolderChangeNote note(target, &facts);
  std::string temporary;
  const int out = CreateTemporaryBeside(target, st.st_mode & 0777, temporary, targetExists);
  if (out < 0) return FALSE;
  int err = CopyBytes(in, out);
  if (err == 0) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) err = errno;
  }
  if (close(out) != 0 && err == 0) err = errno;
  if (err == 0 && RenameFile(temporary, target, failIfExists != FALSE) != 0) err = errno;
  if (err != 0) {
    unlink(temporary.c_str());
    if (err == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      SetLastErrorForPath(err, target);
    }
    return FALSE;
  }
  note.Added();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
  std::string source;
  std::string target;
  platform::MappedFacts facts;
  platform::MappedFacts sourceFacts;
  if (!MapName(existingFileName, source, sourceFacts) || !MapName(newFileName, target, facts)) return FALSE;
  struct stat st = {};
  if (sourceFacts.entryFound) {
    st.st_mode = static_cast<mode_t>(sourceFacts.entryMode);  // read by the mapping just before
  } else if (lstat(source.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, source);
    return FALSE;
  }
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  struct stat existing;
  if (replace && !facts.entryMissing && lstat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // never replaces a folder
    return FALSE;
  }
  // Within one folder the target's mapping read the folder both notes need.
  platform::FolderChangeNote sourceNote(source, &facts);
  platform::FolderChangeNote targetNote(target, &facts);
  if (RenameFile(source, target, !replace) == 0) {
    sourceNote.Removed();
    targetNote.FollowOn(sourceNote);
    targetNote.Added();
    return TRUE;
  }
  int err = errno;
  if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) != 0 && S_ISREG(st.st_mode)) {
    // Another file system: copy, flush the copy, then remove the source.
    if (!CopyFileW(existingFileName, newFileName, replace ? FALSE : TRUE)) return FALSE;
    const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0)
      err = errno;
    else
      err = 0;
    if (fd >= 0) close(fd);
    if (err == 0 && unlink(source.c_str()) != 0) err = errno;
    if (err == 0) {
      sourceNote.Removed();
      return TRUE;
    }
  }
  if (err == EEXIST || err == ENOTEMPTY) {
    SetLastError(ERROR_ALREADY_EXISTS);
  } else if (err == EXDEV) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
  } else if (err == ENOENT) {
    SetLastError(ERROR_PATH_NOT_FOUND);
  } else {
    SetLastErrorFromErrno(err);
  }
  return FALSE;
}

BOOL CreateHardLinkW(LPCWSTR fileName, LPCWSTR existingFileName, LPSECURITY_ATTRIBUTES) {
  std::string source;
  std::string target;
  platform::MappedFacts facts;
  if (!MapName(existingFileName, source) || !MapName(fileName, target, facts)) return FALSE;
  platform::FolderChangeNote note(target, &facts);
  // linkat without AT_SYMLINK_FOLLOW links a link itself, never its target.
  if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0) != 0) {
    const int err = errno;
    if (err == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
    } else if (err == EPERM) {
      struct stat st;
      SetLastError(lstat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED
                                                                          : Win32ErrorFromErrno(err));
    } else if (err == EXDEV) {
      SetLastError(ERROR_NOT_SAME_DEVICE);
    } else {
      // A missing name on the way: the existing file's, or else the new one's.
      struct stat st;
      SetLastErrorForPath(err, err == ENOENT && lstat(source.c_str(), &st) != 0 ? source : target);
    }
    return FALSE;
  }
  note.Added();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creationTime, FILETIME* lastAccessTime, FILETIME* lastWriteTime) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  platform::FileFacts facts;
  if (!platform::ReadOpenFileFacts(object->fd(), facts, creationTime != nullptr)) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (creationTime != nullptr) *creationTime = facts.creation;
  if (lastAccessTime != nullptr) *lastAccessTime = facts.lastAccess;
  if (lastWriteTime != nullptr) *lastWriteTime = facts.lastWrite;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  if (!object->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  const FILETIME* given[2] = {lastAccessTime, lastWriteTime};
  for (int i = 0; i < 2; ++i) {
    if (given[i] == nullptr) continue;
    long long seconds = 0;
    long nanoseconds = 0;
    platform::UnixFromFileTime(*given[i], seconds, nanoseconds);
    times[i].tv_sec = static_cast<time_t>(seconds);
    times[i].tv_nsec = nanoseconds;
  }
  if (futimens(object->fd(), times) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (creationTime != nullptr) {
    const DWORD64 value = (static_cast<DWORD64>(creationTime->dwHighDateTime) << 32) | creationTime->dwLowDateTime;
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    if (fsetxattr(object->fd(), platform::kCreationTimeAttribute, bytes, sizeof bytes, 0) != 0) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
  }
  return TRUE;
}

namespace platform {

void ReclaimStaleTemporaryFiles(LPCWSTR folderPath) {
  std::string folder;
  const DWORD savedError = GetLastError();
  if (MapName(folderPath, folder)) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ReclaimStaleTemporariesIn(folder, std::string());
  }
  SetLastError(savedError);
}

namespace {

// The folder's Linux path (without a closing slash) and the entry's name in
// UTF-8, for a name that is one entry, never a path: FALSE with the last
// error set for an empty name, ".", "..", a slash or a NUL in it, or a name
// without a UTF-8 form.
BOOL FolderAndEntry(LPCWSTR folderPath, std::u16string_view name, std::string& folder, std::string& entry) {
  if (name.empty() || name == u"." || name == u".." ||
      name.find_first_of(std::u16string_view(u"/\0", 2)) != std::u16string_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (!MapName(folderPath, folder)) return FALSE;
  if (!EncodeUtf8(std::u16string(name), entry, true)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return TRUE;
}

}  // namespace

BOOL DeleteFileInFolder(LPCWSTR folderPath, std::u16string_view name) {
  std::string folder;
  std::string entry;
  if (!FolderAndEntry(folderPath, name, folder, entry)) return FALSE;
  const std::string path = folder + "/" + entry;
  platform::FolderChangeNote note(path);
  if (unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return TRUE;
    SetLastErrorForPath(errno, path);
    return FALSE;
  }
  note.Removed();
  return TRUE;
}

namespace {

// The Linux path of the entry of exactly that name in the folder, with every
// link resolved, when it is a regular file directly inside the folder
// (itself resolved); FALSE with the last error set otherwise.
BOOL ResolveRegularFileInFolder(LPCWSTR folderPath, std::u16string_view name, std::string& resolved) {
  std::string folder;
  std::string entry;
  if (!FolderAndEntry(folderPath, name, folder, entry)) return FALSE;
  std::unique_ptr<char, decltype(&free)> realFolder(realpath(folder.c_str(), nullptr), &free);
  if (realFolder == nullptr) {
    SetLastErrorForPath(errno, folder);
    return FALSE;
  }
  const std::string path = folder + "/" + entry;
  std::unique_ptr<char, decltype(&free)> realFile(realpath(path.c_str(), nullptr), &free);
  if (realFile == nullptr) {
    SetLastErrorForPath(errno, path);
    return FALSE;
  }
  std::string inside(realFolder.get());
  if (inside != "/") inside.push_back('/');
  const std::string_view file(realFile.get());
  struct stat st;
  if (file.size() <= inside.size() || file.substr(0, inside.size()) != inside ||
      file.find('/', inside.size()) != std::string_view::npos || stat(realFile.get(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  resolved.assign(file);
  return TRUE;
}

}  // namespace

BOOL IsRegularFileInFolder(LPCWSTR folderPath, std::u16string_view name) {
  std::string resolved;
  return ResolveRegularFileInFolder(folderPath, name, resolved);
}

BOOL ReadRegularFileInFolder(LPCWSTR folderPath, std::u16string_view name, size_t limit, std::string& bytes,
                             bool& more) {
  bytes.clear();
  more = false;
  std::string resolved;
  if (!ResolveRegularFileInFolder(folderPath, name, resolved)) return FALSE;
  // Opened without following a link (the path has none left) and looked at
  // again once open: what is read is the regular file that was checked.
  const int fd = open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorForPath(errno, resolved);
    return FALSE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetLastErrorForPath(errno, resolved);
      close(fd);
      return FALSE;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    if (bytes.size() > limit) {
      bytes.resize(limit);
      more = true;
      break;
    }
  }
  close(fd);
  return TRUE;
}

BOOL RestrictFolderToOwner(LPCWSTR folderPath) {
  std::string path;
  if (!MapName(folderPath, path)) return FALSE;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, path);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (st.st_uid != geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if ((st.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL ReplaceFileContents(LPCWSTR fileName, const void* data, DWORD64 size) {
  return ReplaceFileContents(fileName, data, size, FileDurability::kPowerCut);
}

BOOL ReplaceFileContents(LPCWSTR fileName, const void* data, DWORD64 size, FileDurability durability) {
  const bool flush = durability == FileDurability::kPowerCut;
  std::string target;
  platform::MappedFacts facts;
  if (!MapName(fileName, target, facts)) return FALSE;
  if (size > 0 && data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t slash = target.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);

  mode_t mode = 0666;
  struct stat existing;
  const bool targetExists = !facts.entryMissing && stat(target.c_str(), &existing) == 0;
  if (targetExists && S_ISDIR(existing.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (targetExists) mode = existing.st_mode & 07777;

  platform::FolderChangeNote note(target, &facts);
  std::string temporary;
  const int fd = CreateTemporaryBeside(target, mode, temporary, targetExists);
  if (fd < 0) return FALSE;
  if (targetExists) fchmod(fd, mode);  // not narrowed by the umask

  const auto* bytes = static_cast<const unsigned char*>(data);
  DWORD64 written = 0;
  int err = 0;
  while (written < size) {
    const ssize_t n = write(fd, bytes + written, static_cast<size_t>(std::min<DWORD64>(size - written, 1u << 30)));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    written += static_cast<DWORD64>(n);
  }
  // The bytes before the rename: a power cut after it must not find the
  // name holding an empty or partial file (a stored attachment that the
  // message pointing at it would lose).
  if (err == 0 && flush && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temporary.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temporary.c_str());
    SetLastErrorFromErrno(err);
    return FALSE;
  }
  note.Added();
  // The name before the answer: what the caller writes next may point at
  // the file (a message's link to a stored attachment), and a power cut
  // must not keep that while losing the file's name.
  const int folderFd = flush ? open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD64 FileContentStamp(LPCWSTR fileName) {
  std::string linuxPath;
  if (!MapName(fileName, linuxPath)) return 0;
  struct stat status;
  if (stat(linuxPath.c_str(), &status) != 0) return 0;
  DWORD64 stamp =
      static_cast<DWORD64>(status.st_mtim.tv_sec) * 1000000000ULL + static_cast<DWORD64>(status.st_mtim.tv_nsec);
  stamp ^= static_cast<DWORD64>(status.st_ino) * 0x9E3779B97F4A7C15ULL;
  stamp ^= static_cast<DWORD64>(status.st_size) << 17;
  return stamp == 0 ? 1 : stamp;
}

DWORD64 FileLastWriteNanoseconds(LPCWSTR fileName) {
  std::string linuxPath;
  if (!MapName(fileName, linuxPath)) return 0;
  struct stat status;
  if (stat(linuxPath.c_str(), &status) != 0) return 0;
  return static_cast<DWORD64>(status.st_mtim.tv_sec) * 1000000000ULL + static_cast<DWORD64>(status.st_mtim.tv_nsec);
}

}  // namespace platform

namespace platform {

namespace {

// Waits for an exclusive flock on the open file; the descriptor, or -1
// (closed) when it cannot be had.
int HoldExclusiveLock(int fd) {
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FolderWriteLock::FolderWriteLock(LPCWSTR fileName, Names names) {
  if (fileName == nullptr) return;
  const auto openFolder = [names](std::string target) {
    while (names == Names::kFolder && target.size() > 1 && target.back() == '/') target.pop_back();
    const size_t slash = target.rfind('/');
    const std::string folder = names == Names::kFolder ? target
                               : slash == 0            ? std::string("/")
                                                       : target.substr(0, slash);
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  };
  // A folder that exists as named is opened without a look-up first; only
  // a miss is mapped ignoring case.
  std::string target;
  int fd = MapPathAsWritten(fileName, target) ? openFolder(target) : -1;
  if (fd < 0) {
    if (!MapName(fileName, target)) return;
    fd = openFolder(target);
  }
  m_fd = HoldExclusiveLock(fd);
}

FolderWriteLock::~FolderWriteLock() {
  if (m_fd >= 0) close(m_fd);  // closing releases the lock
}

MachineWriteLock::MachineWriteLock(unsigned slot) {
  const std::string folder = MachineRoot() + "/locks";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  const std::string name = folder + "/write-" + std::to_string(slot) + ".lock";
  m_fd = HoldExclusiveLock(open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

MachineWriteLock::~MachineWriteLock() {
  if (m_fd >= 0) close(m_fd);  // closing releases the lock
}

}  // namespace platform

namespace platform {

BOOL WriteFileAt(HANDLE file, DWORD64 offset, const void* data, DWORD size) {
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  if (!object->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const char* bytes = static_cast<const char*>(data);
  for (DWORD done = 0; done < size;) {
    const ssize_t n = pwrite(object->fd(), bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  return TRUE;
}

BOOL GetFileIdentity(HANDLE file, DWORD64& identity, DWORD64* length) {
  identity = 0;
  const std::shared_ptr<FileObject> object = FileFromHandle(file);
  if (!object) return FALSE;
  struct stat st;
  if (fstat(object->fd(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  identity = static_cast<DWORD64>(st.st_ino) ^ (static_cast<DWORD64>(st.st_dev) * 0x9E3779B97F4A7C15ULL);
  if (identity == 0) identity = 1;
  if (length != nullptr) *length = static_cast<DWORD64>(st.st_size);
  return TRUE;
}

}  // namespace platform
