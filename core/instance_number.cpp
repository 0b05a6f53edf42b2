// Instance numbers for objects that others keep by address (info blocks,
// associated records): one process-wide counter, starting at 1 and never
// repeating within a process, so an object made later at a reused address has
// another number.
#include "core/instance_number.h"

#include <atomic>

std::uint64_t VOKNextInstanceNumber() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
