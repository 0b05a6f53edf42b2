// Reading a real-time thread's state file, over any bytes: what reads writes
// back to bytes that read to the same state, and a refused file reads to
// nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "product/assignments/assignments_realtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VOKRealTimeStoreState state;
  if (!VOKReadRealTimeState(reinterpret_cast<const char*>(data), size, state)) {
    if (!state.empty()) std::abort();
    return 0;
  }
  const std::string written = VOKRealTimeStateBytes(state);
  VOKRealTimeStoreState again;
  if (!VOKReadRealTimeState(written.data(), written.size(), again)) std::abort();
  if (again.size() != state.size() || VOKRealTimeStateBytes(again) != written) std::abort();
  return 0;
}
