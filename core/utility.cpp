// Small helpers of the core library: task-memory allocation, and the random
// numbers of GetRandomNumber from a generator per thread, seeded on first use
// from the system's random source mixed with the thread's ID. These numbers are
// for spreading work, never for secrets (those use platform's strong random).
#include "core/utility.h"

#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "platform/ole/taskmem.h"
#include "platform/win32/random.h"

LPVOID AllocateCoTaskMem(SIZE_T bytes) {
  LPVOID block = CoTaskMemAlloc(bytes);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

LPVOID FreeCoTaskMem(LPVOID block) {
  if (block != nullptr) CoTaskMemFree(block);
  return block;
}

namespace {

// The generator of the calling thread, seeded on first use from the
// system's random source mixed with the thread's ID.
std::mt19937& ThreadGenerator() {
  thread_local std::mt19937 generator = [] {
    std::uint32_t words[8] = {};
    if (!platform::FillRandomBytes(words, sizeof(words))) {
      // No system random source: the standard one still differs per call.
      std::random_device device;
      for (std::uint32_t& w : words) w ^= device();
    }
    const std::size_t id = std::hash<std::thread::id>{}(std::this_thread::get_id());
    std::seed_seq seed{words[0],
                       words[1],
                       words[2],
                       words[3],
                       words[4],
                       words[5],
                       words[6],
                       words[7],
                       static_cast<std::uint32_t>(id),
                       static_cast<std::uint32_t>(id >> 16 >> 16)};
    return std::mt19937(seed);
  }();
  return generator;
}

}  // namespace

DWORD GetRandomNumber(DWORD n) {
  // A draw from 0..32767, as the C run-time's rand gives.
  const unsigned r = static_cast<unsigned>(ThreadGenerator()() & 0x7FFFu);
  if (n == 0) return 0;
  const double scaled = static_cast<double>(r) / (32767.0 / static_cast<double>(n));
  unsigned long long result = static_cast<unsigned long long>(scaled);
  while (result > n) result -= n;
  return static_cast<DWORD>(result);
}

DWORD GenerateRandomNumber() {
  const DWORD high = GetRandomNumber(9999);
  const DWORD low = GetRandomNumber(9999);
  return high * 10000 + low;
}
