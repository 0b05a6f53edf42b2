// Compiled into every test program: a test that runs past its bound prints
// the stack of every thread of the program (through gdb, when the machine has
// it) and ends the program. A hang then shows where each thread stood in the
// test's own output, instead of a bare timeout of the whole program later.
//
// The bound is VOK_TEST_WATCHDOG_SECONDS (default 720 s, inside CTest's
// timeout of a test program); 0 switches the watchdog off, as under a
// debugger.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long BoundSeconds() {
  const char* text = std::getenv("VOK_TEST_WATCHDOG_SECONDS");
  if (text == nullptr || *text == '\0') return 720;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  return end != nullptr && *end == '\0' && seconds >= 0 ? seconds : 720;
}

// Every thread's stack, from gdb attached to this program, on standard error.
void PrintStacks() {
  const std::string pid = std::to_string(getpid());
  const pid_t child = fork();
  if (child == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execlp("gdb", "gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt 40", nullptr);
    std::fprintf(stderr, "(gdb could not be started: no stacks)\n");
    _exit(127);
  }
  if (child < 0) return;
  // gdb is given two minutes; a gdb that hangs too is left behind.
  const Clock::time_point end = Clock::now() + std::chrono::minutes(2);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// What the watching thread reads: kept for the program's whole life, since
// GoogleTest deletes its listeners at exit while the thread still runs.
struct WatchState {
  long seconds = 0;
  std::mutex nameMutex;
  std::string name;
  std::atomic<Clock::rep> deadline{0};
};

[[noreturn]] void Watch(WatchState* state) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Clock::rep deadline = state->deadline.load();
    if (deadline == 0 || Clock::now().time_since_epoch().count() < deadline) continue;
    std::string name;
    {
      const std::lock_guard lock(state->nameMutex);
      name = state->name;
    }
    std::fprintf(stderr, "\n%s ran past %ld s: the stacks of its threads follow.\n", name.c_str(), state->seconds);
    std::fflush(stderr);
    PrintStacks();
    std::fprintf(stderr, "%s ran past %ld s: the test program ends.\n", name.c_str(), state->seconds);
    std::fflush(stderr);
    _exit(124);
  }
}

class Watchdog final : public ::testing::EmptyTestEventListener {
 public:
  explicit Watchdog(WatchState* state) : m_state(state) {}

  void OnTestProgramStart(const ::testing::UnitTest&) override { std::thread(Watch, m_state).detach(); }
  void OnTestStart(const ::testing::TestInfo& test) override {
    {
      const std::lock_guard lock(m_state->nameMutex);
      m_state->name = std::string(test.test_suite_name()) + "." + test.name();
    }
    m_state->deadline.store((Clock::now() + std::chrono::seconds(m_state->seconds)).time_since_epoch().count());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { m_state->deadline.store(0); }

 private:
  WatchState* m_state;
};

[[maybe_unused]] const bool g_registered = [] {
  // Never destroyed: the watching thread may read it while the program exits.
  static WatchState* const state = new WatchState;
  state->seconds = BoundSeconds();
  if (state->seconds > 0) ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(state));
  return true;
}();

}  // namespace
