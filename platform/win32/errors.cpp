// Win32 error codes, the per-thread last error, and the translation from errno
// through one table with each errno once (on Linux some names are aliases, and
// a compile-time check keeps the table unique).
#include "platform/win32/errors.h"

#include <cerrno>

namespace {

thread_local DWORD t_last_error = ERROR_SUCCESS;

struct ErrnoMapping {
  int err;
  DWORD code;
};

// The one errno table. Keep each errno value once: on Linux some names are
// aliases of others (EWOULDBLOCK is EAGAIN, ENOTSUP is EOPNOTSUPP).
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EFAULT, ERROR_NOACCESS},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ERANGE, ERROR_INSUFFICIENT_BUFFER},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {EAGAIN, ERROR_BUSY},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ECANCELED, ERROR_CANCELLED},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EHOSTUNREACH, ERROR_BAD_NETPATH},
    {ENETUNREACH, ERROR_NETWORK_UNREACHABLE},
    {ENOLCK, ERROR_LOCK_VIOLATION},
    {ECONNREFUSED, ERROR_BAD_NETPATH},
    {EHOSTDOWN, ERROR_BAD_NETPATH},
    {ENETDOWN, ERROR_BAD_NETPATH},
    {ECONNRESET, ERROR_NETNAME_DELETED},
    {ECONNABORTED, ERROR_NETNAME_DELETED},
    {EFBIG, ERROR_FILE_TOO_LARGE},
};

constexpr bool TableHasUniqueErrnos() {
  for (const ErrnoMapping& a : kErrnoTable) {
    int seen = 0;
    for (const ErrnoMapping& b : kErrnoTable) seen += a.err == b.err ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(TableHasUniqueErrnos(), "an errno value appears twice in the errno table");

}  // namespace

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD code) { t_last_error = code; }

DWORD Win32ErrorFromErrno(int err) {
  if (err == 0) return ERROR_SUCCESS;
  for (const ErrnoMapping& m : kErrnoTable) {
    if (m.err == err) return m.code;
  }
  return ERROR_INVALID_FUNCTION;
}

void SetLastErrorFromErrno(int err) { t_last_error = Win32ErrorFromErrno(err); }
