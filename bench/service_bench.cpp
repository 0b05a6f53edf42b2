// The service program's start-up to SERVICE_RUNNING and its stop to the
// process's end, against the same executable's bare main doing nothing.
//
// The service's own fixed waits are part of the figures and are given as
// counters of their own: one second before the first SERVICE_RUNNING, one
// second before SERVICE_STOPPED, and up to one 500 ms pass of the watch loop
// before a stop request is seen.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/scm/winsvc.h"
#include "testsupport/build_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kSleepBeforeRunningMs = 1000;
constexpr double kSleepBeforeStoppedMs = 1000;
constexpr double kWatchPassMs = 500;

// A program folder with the program and its files, and its machine root.
struct ProgramFolder {
  fs::path folder;
  explicit ProgramFolder(const char* program) {
    char pattern[] = "/tmp/vok-service-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    const fs::path source(build_paths::Path("program_folder"));
    fs::copy_file(program, folder / "QKAdminMaster.exe");
    for (const char* file : {"Service.dat", "2300011000000001.dat", "Resources.dat", "Language.txt"})
      fs::copy_file(source / file, folder / file);
    fs::copy(source / "Resources", folder / "Resources", fs::copy_options::recursive);
  }
  ~ProgramFolder() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  pid_t Spawn() const {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "NOTIFY_SOCKET=", 14) != 0 && std::strncmp(*entry, "VOK_", 4) != 0) {
        entries.emplace_back(*entry);
      }
    }
    entries.push_back("VOK_MACHINE_ROOT=" + (folder / "machine").string());
    std::vector<char*> environment;
    for (std::string& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    const std::string program = (folder / "QKAdminMaster.exe").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environment.data()) != 0) return 0;
    return pid;
  }
  // How often the log holds the service's "initialised" line.
  size_t InitialisedCount() const {
    std::ifstream file(folder / "Service Log.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string needle;
    for (char c : std::string("Service initialization completed")) {
      needle.push_back(c);
      needle.push_back('\0');
    }
    size_t count = 0;
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) ++count;
    return count;
  }
};

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

void WaitForExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Waits, at most a minute, until the log holds one more "initialised" line
// than it held before the start.
bool WaitForInitialised(const ProgramFolder& service, size_t before) {
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (service.InitialisedCount() == before) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Spawn to exit of the bare main.
double BareRunMs(const ProgramFolder& bare) {
  const auto start = Clock::now();
  const pid_t pid = bare.Spawn();
  WaitForExit(pid);
  return Ms(Clock::now() - start);
}

void BM_ServiceStartAndStop(benchmark::State& state) {
  ProgramFolder service(build_paths::Path("service_program").c_str());
  ProgramFolder bare(build_paths::Path("bare_program").c_str());
  // The first start lays out the machine root; the measured starts find it.
  {
    const pid_t pid = service.Spawn();
    const bool started = pid != 0 && WaitForInitialised(service, 0);
    if (pid != 0) {
      ::kill(pid, SIGTERM);
      WaitForExit(pid);
    }
    if (!started) {
      state.SkipWithError("the service did not start");
      return;
    }
  }
  double startupMs = 0;
  double stopMs = 0;
  double bareMs = 0;
  for (auto _ : state) {
    const size_t before = service.InitialisedCount();
    const auto start = Clock::now();
    const pid_t pid = service.Spawn();
    if (pid == 0) {
      state.SkipWithError("the service program could not be started");
      break;
    }
    // Running and initialised: the service's last start-up line is in the
    // log (the first SERVICE_RUNNING comes before the start-up).
    if (!WaitForInitialised(service, before)) {
      ::kill(pid, SIGTERM);
      WaitForExit(pid);
      state.SkipWithError("the service did not start");
      break;
    }
    const auto running = Clock::now();
    ::kill(pid, SIGTERM);
    WaitForExit(pid);
    const auto ended = Clock::now();
    startupMs += Ms(running - start);
    stopMs += Ms(ended - running);
    bareMs += BareRunMs(bare);
    state.SetIterationTime(std::chrono::duration<double>(ended - start).count());
  }
  const double runs = static_cast<double>(state.iterations());
  if (runs == 0) return;
  state.counters["startup_ms"] = startupMs / runs;
  state.counters["stop_ms"] = stopMs / runs;
  state.counters["bare_main_ms"] = bareMs / runs;
  state.counters["startup_ratio"] = (startupMs / runs) / (bareMs / runs);
  state.counters["stop_ratio"] = (stopMs / runs) / (bareMs / runs);
  state.counters["fixed_sleep_before_running_ms"] = kSleepBeforeRunningMs;
  state.counters["fixed_sleep_before_stopped_ms"] = kSleepBeforeStoppedMs;
  state.counters["watch_pass_up_to_ms"] = kWatchPassMs;
}
BENCHMARK(BM_ServiceStartAndStop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
