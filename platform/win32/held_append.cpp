// A file one writer appends to step after step (a log), kept open between
// steps, with the folder's exclusive lock taken for each step as
// FolderWriteLock takes it, so every process locking the folder sees each step
// whole. A step appends to the kept file only while it is still the file at the
// path; otherwise it goes through the file calls by path.
#include "platform/win32/held_append.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

namespace platform {

HeldAppendFile::~HeldAppendFile() { Close(); }

void HeldAppendFile::Forget() {
  if (m_file >= 0) close(m_file);
  m_file = -1;
  m_device = 0;
  m_inode = 0;
  m_sized = false;
}

void HeldAppendFile::Close() {
  End();
  Forget();
  if (m_watch >= 0) close(m_watch);
  m_watch = -1;
  if (m_folder >= 0) close(m_folder);
  m_folder = -1;
  m_path.clear();
  m_linuxPath.clear();
  m_name.clear();
}

void HeldAppendFile::End() {
  if (m_locked && m_folder >= 0) flock(m_folder, LOCK_UN);
  m_locked = false;
}

namespace {

bool LockFolder(int folder) {
  if (folder < 0) return false;
  while (flock(folder, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Counts the forks of the process: a child shares its parent's open folder
// (and so its lock) and watch, and must take its own before its first step.
std::atomic<unsigned> g_forks{0};

void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

unsigned Forks() {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, CountFork); });
  return g_forks.load(std::memory_order_relaxed);
}

// File systems whose every change of a name reaches the watches of this
// machine. A network file system changed by another computer tells nothing.
bool ReportsEveryChange(int folder) {
  struct statfs system;
  if (fstatfs(folder, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case 0xEF53ul:      // ext2, ext3, ext4
    case 0x58465342ul:  // xfs
    case 0x9123683Eul:  // btrfs
    case 0x01021994ul:  // tmpfs
    case 0xF2F52010ul:  // f2fs
    case 0x794C7630ul:  // overlay
      return true;
    default: return false;
  }
}

}  // namespace

void HeldAppendFile::Watch() {
  if (m_watch >= 0) close(m_watch);
  m_watch = -1;
  m_forks = Forks();
  if (m_folder < 0 || !ReportsEveryChange(m_folder)) return;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return;
  // The folder held open, not whatever its path names by now.
  const std::string folder = "/proc/self/fd/" + std::to_string(m_folder);
  const uint32_t events =
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (inotify_add_watch(watch, folder.c_str(), events) < 0) {
    close(watch);
    return;
  }
  m_watch = watch;
}

HeldAppendFile::Change HeldAppendFile::Drain() {
  if (m_watch < 0) return Change::kName;
  Change change = Change::kNone;
  alignas(inotify_event) char buffer[4096];
  // A folder so busy that its events do not run out is not read on for
  // ever: the name is looked up instead.
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t length = read(m_watch, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return change;
    if (length <= 0) {
      // The watch cannot be read: every later step looks the name up.
      close(m_watch);
      m_watch = -1;
      return Change::kFolder;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        change = Change::kFolder;
      } else if (change == Change::kNone && event->len > 0 &&
                 EqualsNoCaseAsciiBytes(std::string_view(event->name), m_name)) {
        change = Change::kName;
      }
    }
  }
  return change == Change::kNone ? Change::kName : change;
}

BOOL HeldAppendFile::Begin(std::u16string_view path, DWORD64& size) {
  size = 0;
  if (m_folder >= 0 && m_forks != Forks()) {
    // A child of the process that opened them: they are its parent's, and
    // so is any lock on them (which an unlock here would release).
    m_locked = false;
    Close();
  }
  End();
  m_sized = false;
  if (path != m_path) Close();
  if (m_file >= 0 && m_folder >= 0) {
    m_locked = LockFolder(m_folder);
    // Checked under the lock: another writer may have cut, replaced or
    // removed the file since the last step.
    const Change change = m_locked ? Drain() : Change::kFolder;
    if (change == Change::kNone) {
      const off_t end = lseek(m_file, 0, SEEK_END);
      if (end >= 0) {
        size = m_size = static_cast<DWORD64>(end);
        m_sized = true;
        return TRUE;
      }
    }
    struct stat status;
    if (change != Change::kFolder && fstatat(m_folder, m_name.c_str(), &status, 0) == 0 &&
        static_cast<unsigned long long>(status.st_dev) == m_device &&
        static_cast<unsigned long long>(status.st_ino) == m_inode) {
      size = m_size = static_cast<DWORD64>(status.st_size);
      m_sized = true;
      return TRUE;
    }
  }
  // Mapped anew: the path may name another file or folder by now.
  Close();
  m_path = path;
  if (!MapPath(m_path, m_linuxPath)) {
    m_linuxPath.clear();
    return FALSE;
  }
  const size_t slash = m_linuxPath.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : m_linuxPath.substr(0, slash);
  m_name = m_linuxPath.substr(slash + 1);
  m_folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Watch();
  m_locked = LockFolder(m_folder);
  return FALSE;
}

BOOL HeldAppendFile::Append(const void* data, size_t size) {
  if (m_file < 0 || !m_sized) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(m_file, bytes, size);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      const int error = written < 0 ? errno : ENOSPC;
      // Cut back to the size the step began with (the folder's lock keeps
      // other writers out meanwhile).
      if (ftruncate(m_file, static_cast<off_t>(m_size)) != 0) {
        // The cut failed as well: the error of the write is the one told.
      }
      SetLastErrorFromErrno(error);
      return FALSE;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return TRUE;
}

void HeldAppendFile::Keep() {
  Forget();
  if (m_path.empty()) return;
  // The step may have made the file (or its folder) under another name than
  // the one mapped before it was there.
  std::string linuxPath;
  if (!MapPath(m_path, linuxPath)) return;
  if (linuxPath != m_linuxPath) {
    // Another folder than the one locked: the next step locks the right one.
    End();
    if (m_watch >= 0) close(m_watch);
    m_watch = -1;
    if (m_folder >= 0) close(m_folder);
    m_folder = -1;
    m_linuxPath = linuxPath;
  }
  // What the step did by path (a cut, a new file) is what the file opened
  // now shows; only later changes count.
  if (m_watch >= 0 && Drain() == Change::kFolder) return;
  const int fd = open(m_linuxPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return;
  }
  m_file = fd;
  m_device = static_cast<unsigned long long>(status.st_dev);
  m_inode = static_cast<unsigned long long>(status.st_ino);
}

}  // namespace platform
