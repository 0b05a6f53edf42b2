// The system's strong random source (getrandom), for names and keys that must
// not be guessed: FillRandomBytes answers false when the source cannot fill the
// buffer, and StrongRandom draws uniformly from 0 to a bound (inclusive).
#include "platform/win32/random.h"

#include <sys/random.h>

#include <cerrno>
#include <limits>
#include <random>

namespace platform {
namespace {

// A uniform random bit generator over the strong source.
struct StrongSource {
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
  result_type operator()() {
    result_type word = 0;
    if (!FillRandomBytes(&word, sizeof word)) {
      std::random_device device;
      word = device();
    }
    return word;
  }
};

}  // namespace

bool FillRandomBytes(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n = ::getrandom(bytes + filled, size - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    filled += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t StrongRandom(std::uint32_t bound) {
  StrongSource source;
  return std::uniform_int_distribution<std::uint32_t>(0, bound)(source);
}

}  // namespace platform
