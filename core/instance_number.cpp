#include "core/instance_number.h"

#include <atomic>

std::uint64_t VOKNextInstanceNumber() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
