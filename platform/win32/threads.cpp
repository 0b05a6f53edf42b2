// Thread identity and the Win32 thread priority levels, mapped onto nice values
// of the thread (idle the lowest).
#include "platform/win32/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/errors.h"

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

namespace platform {

int NiceValueForThreadPriority(int priority) {
  if (priority <= THREAD_PRIORITY_IDLE) return 19;
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -20;
  switch (priority) {
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_NORMAL: return 0;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    default: break;
  }
  // Values between the named levels: the nearer level below.
  if (priority < THREAD_PRIORITY_LOWEST) return 10;
  return -10;
}

BOOL ApplyThreadPriority(DWORD thread_id, int priority) {
  if (thread_id == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), NiceValueForThreadPriority(priority)) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

}  // namespace platform
