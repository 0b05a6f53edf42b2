// Folder flushes that wait for a later point: a rename or a new name lasts past
// a power cut only once its folder is flushed, and where that must happen only
// before something later depends on it, writers defer the flush and one flush
// of the folder serves all its changes; FlushDeferredFolders makes them all
// durable before a record of the work is written.
#include "platform/win32/folder_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace platform {
namespace {

thread_local int t_batchDepth = 0;

std::mutex& DeferredMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& Deferred() {
  static std::set<std::string> folders;
  return folders;
}

// At most this many folders wait at once: a batch that touches more flushes
// what waits and the new folder at once, so the set stays small.
constexpr size_t kMostDeferred = 64;

}  // namespace

bool FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool FlushFolderOrDefer(const std::string& folder) {
  if (t_batchDepth == 0) return FlushFolder(folder);
  {
    const std::lock_guard lock(DeferredMutex());
    if (Deferred().size() < kMostDeferred || Deferred().count(folder) != 0) {
      Deferred().insert(folder);
      return true;
    }
  }
  return FlushDeferredFolders() && FlushFolder(folder);
}

bool FlushDeferredFolders() {
  std::set<std::string> folders;
  {
    const std::lock_guard lock(DeferredMutex());
    if (Deferred().empty()) return true;
    folders.swap(Deferred());
  }
  bool ok = true;
  for (const std::string& folder : folders) {
    if (!FlushFolder(folder)) ok = false;
  }
  return ok;
}

FolderFlushBatch::FolderFlushBatch() { ++t_batchDepth; }

FolderFlushBatch::~FolderFlushBatch() {
  if (--t_batchDepth == 0) FlushDeferredFolders();
}

}  // namespace platform
