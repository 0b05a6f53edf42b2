// The tests' wait for something other threads or programs bring about: in
// real time, looking every `step`, never longer than `bound`.
#pragma once

#include <chrono>
#include <thread>

namespace platform_test {

// Whether the test comes true within the bound.
template <class Test>
bool WaitFor(Test test, std::chrono::milliseconds bound = std::chrono::seconds(60),
             std::chrono::microseconds step = std::chrono::milliseconds(2)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!test()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace platform_test
