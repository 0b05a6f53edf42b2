#include "platform/win32/held_append.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

namespace platform {

HeldAppendFile::~HeldAppendFile() { Close(); }

void HeldAppendFile::Forget() {
  if (m_file >= 0) close(m_file);
  m_file = -1;
  m_device = 0;
  m_inode = 0;
}

void HeldAppendFile::Close() {
  End();
  Forget();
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

}  // namespace

BOOL HeldAppendFile::Begin(const std::u16string& path, DWORD64& size) {
  size = 0;
  End();
  if (path != m_path) Close();
  if (m_file >= 0 && m_folder >= 0) {
    m_locked = LockFolder(m_folder);
    // Checked under the lock: another writer may have cut, replaced or
    // removed the file since the last step.
    struct stat status;
    if (m_locked && fstatat(m_folder, m_name.c_str(), &status, 0) == 0 &&
        static_cast<unsigned long long>(status.st_dev) == m_device &&
        static_cast<unsigned long long>(status.st_ino) == m_inode) {
      size = static_cast<DWORD64>(status.st_size);
      return TRUE;
    }
  }
  // Mapped anew: the path may name another file or folder by now.
  Close();
  m_path = path;
  if (!MapPath(path, m_linuxPath)) {
    m_linuxPath.clear();
    return FALSE;
  }
  const size_t slash = m_linuxPath.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : m_linuxPath.substr(0, slash);
  m_name = m_linuxPath.substr(slash + 1);
  m_folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  m_locked = LockFolder(m_folder);
  return FALSE;
}

BOOL HeldAppendFile::Append(const void* data, size_t size) {
  if (m_file < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The size before the step, to cut a partly written append back to (the
  // folder's lock keeps other writers out meanwhile).
  struct stat before;
  const bool sized = fstat(m_file, &before) == 0;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(m_file, bytes, size);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      const int error = written < 0 ? errno : ENOSPC;
      if (sized && ftruncate(m_file, before.st_size) != 0) {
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
    if (m_folder >= 0) close(m_folder);
    m_folder = -1;
    m_linuxPath = linuxPath;
  }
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
