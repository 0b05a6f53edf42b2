// The new-mail watcher: inotify on the new/ folders being watched, one
// thread for the process that calls the callbacks. The thread starts with
// the first watch and ends when the last one is removed.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/mapi/store/store_internal.h"

namespace platform::store {

namespace {

struct WatchEntry {
  int descriptor = -1;
  FolderId folder = kNoFolder;
  NewMailCallback callback;
};

class Watcher {
 public:
  static Watcher& Instance() {
    static Watcher watcher;
    return watcher;
  }

  ~Watcher() {
    std::thread ending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      watches_.clear();
      ending = StopLocked();
    }
    if (ending.joinable()) ending.join();
  }

  HRESULT Add(const std::string& folder_path, FolderId folder, NewMailCallback callback, ULONG* connection) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_ && std::this_thread::get_id() == thread_id_) {
      // A callback watching again after removing the last watch: the thread
      // goes on.
      stop_ = false;
    } else {
      // A thread on its way out ends first; one that ended by itself is
      // joined (it holds no lock once it has said it no longer runs).
      idle_.wait(lock, [&] { return !(running_ && stop_); });
      if (!running_ && thread_.joinable()) thread_.join();
    }
    if (inotify_ < 0) {
      inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (inotify_ < 0 || wake_ < 0) {
        CloseLocked();
        return kNotEnoughMemory;
      }
    }
    const int descriptor = inotify_add_watch(inotify_, folder_path.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR);
    if (descriptor < 0) return errno == ENOENT || errno == ENOTDIR ? kNotFound : kDiskError;
    ULONG id = ++last_connection_;
    if (id == 0) id = ++last_connection_;
    watches_[id] = WatchEntry{descriptor, folder, std::move(callback)};
    if (!running_) {
      running_ = true;
      thread_ = std::thread([this] { Run(); });
      thread_id_ = thread_.get_id();
    }
    *connection = id;
    return S_OK;
  }

  HRESULT Remove(ULONG connection) {
    std::thread ending;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      auto found = watches_.find(connection);
      if (found == watches_.end()) return kNotFound;
      const int descriptor = found->second.descriptor;
      watches_.erase(found);
      bool shared = false;
      for (const auto& [id, watch] : watches_) shared = shared || watch.descriptor == descriptor;
      if (!shared) inotify_rm_watch(inotify_, descriptor);
      const bool on_watcher = running_ && std::this_thread::get_id() == thread_id_;
      if (!on_watcher) {
        idle_.wait(lock, [&] { return calling_ != connection; });
        if (watches_.empty()) ending = StopLocked();
      } else if (watches_.empty()) {
        // The thread ends itself after the callback; the next Add joins it.
        stop_ = true;
      }
    }
    if (ending.joinable()) ending.join();
    return S_OK;
  }

 private:
  Watcher() = default;

  // Asks the thread to stop; answers it for joining outside the lock.
  std::thread StopLocked() {
    if (!thread_.joinable()) {
      CloseLocked();
      return {};
    }
    stop_ = true;
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
    return std::move(thread_);
  }

  void CloseLocked() {
    if (inotify_ >= 0) close(inotify_);
    if (wake_ >= 0) close(wake_);
    inotify_ = wake_ = -1;
  }

  void Run() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      int inotify = -1;
      int wake = -1;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
        inotify = inotify_;
        wake = wake_;
      }
      pollfd fds[2] = {{inotify, POLLIN, 0}, {wake, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents & POLLIN) continue;  // a stop request: checked above
      const ssize_t length = read(inotify, buffer, sizeof buffer);
      if (length <= 0) continue;
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
        std::string unique_name;
        std::string flags;
        if (!SplitMessageFileName(event->name, &unique_name, &flags)) continue;
        Dispatch(event->wd, unique_name);
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
    running_ = false;
    stop_ = false;
    idle_.notify_all();
  }

  // Calls each watch of the descriptor in turn; the lock is let go while a
  // callback runs, and Remove waits for it.
  void Dispatch(int descriptor, const std::string& unique_name) {
    std::unique_lock<std::mutex> lock(mutex_);
    ULONG after = 0;
    for (;;) {
      auto next = watches_.upper_bound(after);
      while (next != watches_.end() && next->second.descriptor != descriptor) ++next;
      if (next == watches_.end()) break;
      after = next->first;
      calling_ = next->first;
      NewMailCallback callback = next->second.callback;
      const FolderId folder = next->second.folder;
      lock.unlock();
      callback(folder, unique_name);
      lock.lock();
      calling_ = 0;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  std::map<ULONG, WatchEntry> watches_;
  std::thread thread_;
  std::thread::id thread_id_;
  bool running_ = false;
  bool stop_ = false;
  int inotify_ = -1;
  int wake_ = -1;
  ULONG last_connection_ = 0;
  ULONG calling_ = 0;
};

}  // namespace

HRESULT AddNewMailWatch(const std::string& new_folder, FolderId folder, NewMailCallback callback, ULONG* connection) {
  if (!callback || !connection) return kInvalidParameter;
  return Watcher::Instance().Add(new_folder, folder, std::move(callback), connection);
}

HRESULT RemoveNewMailWatch(ULONG connection) { return Watcher::Instance().Remove(connection); }

}  // namespace platform::store
