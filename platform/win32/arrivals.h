// Waiting for named files to arrive in a folder, on one watcher per process.
//
// A caller that waits for a few known names (the answers to a request) would
// otherwise make an inotify instance of its own, and be woken by every file
// that comes to the folder, looking for its names after each. Here one
// thread of the process reads one inotify instance that watches every folder
// somebody waits on, and wakes only the waiters one of whose names was
// created in or moved into their folder. Names are compared ignoring ASCII
// case, as the path map looks them up.
//
// A folder stays watched for a while after its last waiter ends (the few
// folders waited on last), so that a caller that waits on one folder again
// and again does not set up its watch each time.
//
// A waiter is also woken when the watcher can no longer tell (its events
// overflowed, the folder was removed or moved away): after such a wake it
// looks, as after any other. Without the watcher (a folder that cannot be
// watched, a forked child, no thread) a wait is a sleep of its time-out, so a
// caller that looks after each wait still sees its file, one wait late.
//
// The time-out is counted on the installed clock (platform/win32/clock.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace platform {

struct ArrivalWaiter;

class ArrivalWatch {
 public:
  // Watches the folder (a system path) for the names (plain file names).
  ArrivalWatch(const std::u16string& folder, const std::vector<std::u16string>& names);
  ~ArrivalWatch();
  ArrivalWatch(const ArrivalWatch&) = delete;
  ArrivalWatch& operator=(const ArrivalWatch&) = delete;

  // Whether the process watcher took the folder and names when the watch
  // began.
  bool Watching() const;

  // Returns once one of the names arrived since the watch began or the last
  // wait returned (or the watcher lost track of the folder), or after ms.
  // TRUE when it was woken, FALSE after the time-out.
  BOOL Wait(DWORD ms);

 private:
  std::shared_ptr<ArrivalWaiter> m_waiter;
};

}  // namespace platform
