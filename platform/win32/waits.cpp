// Waiting on handles, and the change notification of a folder: an inotify watch
// behind a handle, signalled once a change of the kinds asked for has happened
// and signalled until FindNextChangeNotification re-arms it. Every wait is
// bounded by its time-out on the clock.
#include "platform/win32/waits.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"

namespace {

// Closes inotify descriptors on a thread of its own: closing one waits for
// the kernel's grace period (3-20 ms here), which a caller that ends a watch
// on its way to an answer should not wait for. The thread is made on first
// use and lives as long as the process; a forked child (which has no copy of
// the thread, and whose copy of the lock may be held) closes its own.
class WatchCloser {
 public:
  static void Close(int fd) {
    WatchCloser* closer = Instance();
    if (closer == nullptr) {
      close(fd);
      return;
    }
    {
      std::lock_guard lock(closer->m_mutex);
      closer->m_waiting.push_back(fd);
      ++closer->m_open;
    }
    closer->m_ready.notify_one();
  }

  // Waits, up to `ms`, until every descriptor handed over is closed: for a
  // caller that finds the per-user number of watches used up.
  static void Drain(int ms) {
    WatchCloser* closer = Instance();
    if (closer == nullptr) return;
    std::unique_lock lock(closer->m_mutex);
    closer->m_closed.wait_for(lock, std::chrono::milliseconds(ms), [closer] { return closer->m_open == 0; });
  }

 private:
  WatchCloser() {
    try {
      std::thread(&WatchCloser::Run, this).detach();
      m_running = true;
    } catch (const std::system_error&) {
      m_running = false;
    }
  }

  // The closer of this process, or null where the caller closes its own.
  static WatchCloser* Instance() {
    static WatchCloser* const closer = new WatchCloser;
    return closer->m_owner == getpid() && closer->m_running ? closer : nullptr;
  }

  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_ready.wait(lock, [this] { return !m_waiting.empty(); });
      std::vector<int> closing;
      closing.swap(m_waiting);
      lock.unlock();
      for (const int fd : closing) close(fd);
      lock.lock();
      m_open -= closing.size();
      if (m_open == 0) m_closed.notify_all();
    }
  }

  const pid_t m_owner = getpid();
  bool m_running = false;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::condition_variable m_closed;
  std::vector<int> m_waiting;
  size_t m_open = 0;  // handed over and not closed yet
};

// A folder watch: an inotify descriptor with one watch, signalled while it
// has unread events.
class ChangeNotification final : public platform::HandleObject {
 public:
  explicit ChangeNotification(int fd) : m_fd(fd) {}
  ~ChangeNotification() override {
    if (m_fd >= 0) WatchCloser::Close(m_fd);
  }

  // TRUE when an event is waiting; waits up to ms of real time for one.
  bool Signalled(int ms) {
    if (m_signalled.load()) return true;
    pollfd entry{m_fd, POLLIN, 0};
    const int ready = poll(&entry, 1, ms);
    if (ready > 0 && (entry.revents & POLLIN) != 0) m_signalled.store(true);
    return m_signalled.load();
  }

  // Drops the events read so far and re-arms. With arrived, the names
  // created or moved into the folder go there, and complete tells whether
  // they are all of them.
  void Rearm(std::vector<std::u16string>* arrived = nullptr, bool* complete = nullptr) {
    alignas(inotify_event) char buffer[4096];
    // The flag goes first: an event that comes during the reads below is
    // either read by them or signals the next wait.
    m_signalled.store(false);
    for (;;) {
      const ssize_t got = read(m_fd, buffer, sizeof buffer);
      if (got <= 0) break;
      if (arrived == nullptr) continue;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
          *complete = false;
          continue;
        }
        if ((event->mask & (IN_CREATE | IN_MOVED_TO)) == 0 || (event->mask & IN_ISDIR) != 0 || event->len == 0) {
          continue;
        }
        const std::string_view name(event->name, strnlen(event->name, event->len));
        // A name without a text form is left to the look at the folder.
        std::u16string text = platform::DecodeUtf8(name);
        std::string back;
        if (!platform::EncodeUtf8(text, back, true) || back != name) {
          *complete = false;
          continue;
        }
        arrived->push_back(std::move(text));
      }
    }
  }

 private:
  int m_fd;
  std::atomic<bool> m_signalled{false};
};

uint32_t MaskOfFilter(DWORD filter) {
  uint32_t mask = 0;
  if ((filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) != 0) {
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  }
  if ((filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) != 0) mask |= IN_ATTRIB;
  if ((filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) != 0) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  return mask;
}

std::shared_ptr<ChangeNotification> NotificationOf(HANDLE handle) {
  std::shared_ptr<platform::HandleObject> object = platform::ReferenceHandle(handle);
  auto notification = std::dynamic_pointer_cast<ChangeNotification>(object);
  if (notification == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return notification;
}

}  // namespace

HANDLE FindFirstChangeNotificationW(LPCWSTR path, BOOL /*watchSubtree*/, DWORD filter) {
  const uint32_t mask = MaskOfFilter(filter);
  if (path == nullptr || mask == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder;
  if (!platform::MapPath(path, folder)) return INVALID_HANDLE_VALUE;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0 && errno == EMFILE) {
    // The user's watches are used up: some may only wait to be closed.
    WatchCloser::Drain(1000);
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  auto notification = std::make_shared<ChangeNotification>(fd);
  if (inotify_add_watch(fd, folder.c_str(), mask | IN_ONLYDIR) < 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = platform::RegisterHandle(std::move(notification));
  return handle != nullptr ? handle : INVALID_HANDLE_VALUE;
}

BOOL FindNextChangeNotification(HANDLE handle) {
  std::shared_ptr<ChangeNotification> notification = NotificationOf(handle);
  if (notification == nullptr) return FALSE;
  notification->Rearm();
  return TRUE;
}

BOOL FindNextChangeNotificationArrivals(HANDLE handle, std::vector<std::u16string>& arrived, BOOL& complete) {
  arrived.clear();
  complete = FALSE;
  std::shared_ptr<ChangeNotification> notification = NotificationOf(handle);
  if (notification == nullptr) return FALSE;
  bool whole = true;
  notification->Rearm(&arrived, &whole);
  complete = whole ? TRUE : FALSE;
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE handle) {
  if (NotificationOf(handle) == nullptr) return FALSE;
  return CloseHandle(handle);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  std::shared_ptr<ChangeNotification> notification = NotificationOf(handle);
  if (notification == nullptr) return WAIT_FAILED;
  platform::Clock& clock = platform::CurrentClock();
  const bool real = dynamic_cast<platform::RealClock*>(&clock) != nullptr;
  const ULONGLONG start = clock.MonotonicMs();
  for (;;) {
    ULONGLONG left = 1000;
    if (timeoutMs != INFINITE) {
      const ULONGLONG elapsed = clock.MonotonicMs() - start;
      if (elapsed >= timeoutMs) return notification->Signalled(0) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
      left = timeoutMs - elapsed;
    }
    if (real) {
      if (notification->Signalled(static_cast<int>(std::min<ULONGLONG>(left, 1000)))) return WAIT_OBJECT_0;
      continue;
    }
    // Another clock: a short real look, then the time passes on that clock.
    if (notification->Signalled(1)) return WAIT_OBJECT_0;
    clock.SleepMs(static_cast<DWORD>(std::min<ULONGLONG>(left, platform::kClockWaitStepMs)));
  }
}
