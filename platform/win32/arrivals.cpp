// Waiting for named files to arrive in a folder, on one watcher thread per
// process reading one inotify instance for every folder waited on, so a caller
// waiting for a few names is woken only when one of them comes. A wait is
// bounded by its time-out on the installed clock; where nothing can be watched
// it is a sleep of that time-out.
#include "platform/win32/arrivals.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"

namespace platform {

// One caller's wait: its folder's watch and the names it waits for. The
// watcher's lock guards watch and arrived.
struct ArrivalWaiter {
  int watch = -1;                  // -1: not watched (never, or no longer)
  std::vector<std::string> names;  // folded
  bool arrived = false;
};

namespace {

class ArrivalWatcher {
 public:
  // The watcher of this process, or null where there is none (a forked
  // child has no copy of its thread).
  static ArrivalWatcher* Instance() {
    static ArrivalWatcher* const watcher = new ArrivalWatcher;
    return watcher->m_owner == getpid() && watcher->m_fd >= 0 ? watcher : nullptr;
  }

  // Adds the waiter's watch of the folder (a Linux path); FALSE when the
  // folder cannot be watched.
  bool Add(const std::string& folder, const std::shared_ptr<ArrivalWaiter>& waiter) {
    const std::lock_guard lock(m_mutex);
    // The same folder gives the same watch, whose mask this replaces with
    // the same mask.
    const int watch = inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (watch < 0) return false;
    waiter->watch = watch;
    m_waiters[watch].push_back(waiter.get());
    m_idle.erase(std::remove(m_idle.begin(), m_idle.end(), watch), m_idle.end());
    return true;
  }

  void Remove(ArrivalWaiter& waiter) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_waiters.find(waiter.watch);
    waiter.watch = -1;
    if (found == m_waiters.end()) return;
    std::vector<ArrivalWaiter*>& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
    if (!list.empty()) return;
    // Nobody waits on the folder any more: its watch stays for the next
    // waiter (a caller that sends one request after another waits on the
    // same folder each time), and the oldest of too many such watches goes.
    m_idle.push_back(found->first);
    if (m_idle.size() <= kIdleWatches) return;
    const int oldest = m_idle.front();
    m_idle.erase(m_idle.begin());
    inotify_rm_watch(m_fd, oldest);
    m_waiters.erase(oldest);
  }

  bool Wait(ArrivalWaiter& waiter, DWORD ms) {
    std::unique_lock lock(m_mutex);
    const bool woken = WaitOnClock(m_changed, lock, ms, [&waiter] { return waiter.arrived; });
    waiter.arrived = false;
    return woken;
  }

 private:
  ArrivalWatcher() : m_fd(inotify_init1(IN_CLOEXEC)) {
    if (m_fd < 0) return;
    try {
      std::thread(&ArrivalWatcher::Run, this).detach();
    } catch (const std::system_error&) {
      close(m_fd);
      m_fd = -1;
    }
  }

  void Run() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = read(m_fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // The instance failed: every waiter is woken and waits its
        // time-outs from now on.
        const std::lock_guard lock(m_mutex);
        LoseAll();
        m_changed.notify_all();
        return;
      }
      bool woke = false;
      const std::lock_guard lock(m_mutex);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
          // Events were lost: every waiter looks.
          for (auto& [watch, list] : m_waiters) {
            for (ArrivalWaiter* waiter : list) waiter->arrived = true;
          }
          woke = true;
          continue;
        }
        const auto found = m_waiters.find(event->wd);
        if (found == m_waiters.end()) continue;
        if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
          // The folder is no longer watched: its waiters look, then wait
          // their time-outs.
          if ((event->mask & IN_IGNORED) != 0) {
            for (ArrivalWaiter* waiter : found->second) waiter->watch = -1;
            for (ArrivalWaiter* waiter : found->second) waiter->arrived = true;
            m_idle.erase(std::remove(m_idle.begin(), m_idle.end(), found->first), m_idle.end());
            m_waiters.erase(found);
          } else {
            for (ArrivalWaiter* waiter : found->second) waiter->arrived = true;
          }
          woke = true;
          continue;
        }
        if (event->len == 0) continue;
        const std::string name = FoldedAsciiBytes(std::string_view(event->name));
        for (ArrivalWaiter* waiter : found->second) {
          if (std::find(waiter->names.begin(), waiter->names.end(), name) == waiter->names.end()) continue;
          waiter->arrived = true;
          woke = true;
        }
      }
      if (woke) m_changed.notify_all();
    }
  }

  void LoseAll() {
    for (auto& [watch, list] : m_waiters) {
      for (ArrivalWaiter* waiter : list) {
        waiter->watch = -1;
        waiter->arrived = true;
      }
    }
    m_waiters.clear();
    m_idle.clear();
  }

  const pid_t m_owner = getpid();
  int m_fd;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  // The watches kept without waiters, at most this many.
  static constexpr size_t kIdleWatches = 8;
  // The waiters of each watch (none for a watch kept idle).
  std::unordered_map<int, std::vector<ArrivalWaiter*>> m_waiters;
  // The watches without waiters, the longest idle first.
  std::vector<int> m_idle;
};

}  // namespace

ArrivalWatch::ArrivalWatch(const std::u16string& folder, const std::vector<std::u16string>& names) {
  ArrivalWatcher* watcher = ArrivalWatcher::Instance();
  std::string linux;
  if (watcher == nullptr || !MapPath(folder, linux)) return;
  auto waiter = std::make_shared<ArrivalWaiter>();
  for (const std::u16string& name : names) {
    std::string utf8;
    if (!EncodeUtf8(name, utf8, true)) return;
    waiter->names.push_back(FoldedAsciiBytes(utf8));
  }
  if (watcher->Add(linux, waiter)) m_waiter = std::move(waiter);
}

ArrivalWatch::~ArrivalWatch() {
  if (m_waiter == nullptr) return;
  if (ArrivalWatcher* watcher = ArrivalWatcher::Instance()) watcher->Remove(*m_waiter);
}

bool ArrivalWatch::Watching() const { return m_waiter != nullptr; }

BOOL ArrivalWatch::Wait(DWORD ms) {
  ArrivalWatcher* watcher = m_waiter != nullptr ? ArrivalWatcher::Instance() : nullptr;
  if (watcher == nullptr) {
    ::Sleep(ms);
    return FALSE;
  }
  return watcher->Wait(*m_waiter, ms) ? TRUE : FALSE;
}

}  // namespace platform
