// File requests between two services on one host: a ping from service A
// answered by service B's communications processor, on the real clock.
// Round trip: one request at a time, its latency, run on the caller's
// thread and on a thread of its own; throughput: eight requests at once
// (the processor's thread limit), run by eight callers and each on a thread
// of its own, requests per second.
// The floor beside them is the same bytes written to a temporary file,
// renamed into a watched folder, noticed through inotify and read back by a
// plain loop. The requester watches its answer folder (a poll every 100 ms
// stays as the fall-back), and the benchmark waits for the end of the
// requester's thread; the floor has no thread at all.
// Each request benchmark runs twice: with argument "other_machine" 0 service
// A reaches B's folder on its own machine; with 1, B is another computer
// (a machine root of its own, listed in A's machine database) whose folder A
// reaches through B's share \\HOSTB\ServiceB\, as the services of two
// servers do: the ratio of the two is the cost of reaching another machine.
// Each also counts the CPU time of the whole process (both services, every
// thread) per request, which the processor's threads spend off the caller's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/input.h"
#include "platform/afx/thread.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_processor.h"
#include "service/communications/communications_request.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "testsupport/fake_application.h"
#include "testsupport/file_object_kind.h"
#include "testsupport/process_machine.h"
#include "testsupport/share_add.h"

namespace {

namespace fs = std::filesystem;

class CZIBVOKADServerCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADServerCurrent)

 public:
  CZIBVOKADServerCurrent() { AddDataItem(&m_name, CVOKString(u"DisplayName"), kItemNotSaved); }
  CVOKString m_name{CString(u"HOSTA")};
};
IMPLEMENT_DYNCREATE(CZIBVOKADServerCurrent, CVOKInfoBlock)

class CZIBVOKADUserCurrent : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADUserCurrent)

 public:
  CZIBVOKADUserCurrent() { AddDataItem(&m_account, CVOKString(u"sAMAccountName"), kItemNotSaved); }
  CVOKString m_account{CString(u"svc")};
};
IMPLEMENT_DYNCREATE(CZIBVOKADUserCurrent, CVOKInfoBlock)

const CRuntimeClass* const* BenchClassRecords(size_t* count) {
  static const CRuntimeClass* const records[] = {RUNTIME_CLASS(CZIBVOKADServerCurrent),
                                                 RUNTIME_CLASS(CZIBVOKADUserCurrent)};
  if (count != nullptr) *count = 2;
  return records;
}

class CBenchService : public CVOKService {
 public:
  CBenchService() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBVOKService));
    SetGlobalService(this);
  }
  ~CBenchService() override { SetGlobalService(nullptr); }
};

// Both services in this process: A asks, B's processor answers.
struct Services {
  Services() {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &BenchClassRecords};
    RegisterAllClasses(kLibraries);
    InitServiceLibrary();
    app.SetText(CZIBVOKCommunicationsInfo::kTextHandled, u"The request was handled.");
    app.SetText(CZIBVOKCommunicationsInfo::kTextAcknowledged, u"The request was received.");
    // B's folder lies on the computer HOSTB, a machine root of its own,
    // whose share ServiceB names it; this machine lists HOSTB.
    const fs::path otherRoot = fs::path(platform_test::ProcessDriveC()).parent_path() / "computers" / "HOSTB";
    folder = otherRoot / "drive_c" / "serviceB";
    fs::create_directories(folder);
    platform::AddKnownComputer(u"HOSTB", otherRoot.string());
    shared = platform_test::AddShare(u"\\\\HOSTB", u"ServiceB", u"C:\\serviceB") == NERR_Success;
    serviceB.AddSubBlock(&processor, 0, CString(u"Processor"));
    processor.GetFolderMain().SetFullPath(FolderB());
    processor.AddKnownSender(CString(u"13000059HOSTAsvc"));
  }
  // B's folder as B has it, and as A reaches it: on A's machine, or as
  // another computer's share.
  CString FolderB() const { return CString(platform_test::WindowsPathOf(folder) + u"\\"); }
  CString FolderSeenFromA(bool otherMachine) const {
    return otherMachine ? CString(u"\\\\HOSTB\\ServiceB\\") : FolderB();
  }
  void Start() {
    processor.Run(&processor, TRUE);
    while (!fs::exists(folder / "Out")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Stop() {
    processor.SetStopRequest();
    while (!processor.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  CFakeApplication app;
  CVOKScopedApplication installed{&app};
  CBenchService service;
  fs::path folder;
  CZIBVOKService serviceA{CZIBVOKService::kClassID, nullptr};
  CZIBVOKService serviceB{CZIBVOKService::kClassID, nullptr};
  CZPVOKCommunicationsProcessor processor;
  bool shared = false;
};

Services& Both() {
  static Services* services = new Services;
  return *services;
}

// The CPU time of the whole process (both services, every thread), in
// microseconds: what a request costs beside how long it takes.
double ProcessCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Sets the counter of the process's CPU time per request since `start`.
void CountCpu(benchmark::State& state, double start, int64_t requests) {
  if (requests > 0) state.counters["process_cpu_us_per_request"] = (ProcessCpuMicroseconds() - start) / requests;
}

// Whether A reaches B's folder as the benchmark asks; an error when not.
bool Reachable(const Services& services, bool otherMachine, benchmark::State& state) {
  if (!otherMachine || services.shared) return true;
  state.SkipWithError("HOSTB's share could not be made");
  return false;
}

// One ping of service A, run on a thread of its own.
struct Ping {
  Ping(Services& services, bool otherMachine) {
    services.serviceA.AddSubBlock(&holder, 0, CString());
    action = static_cast<CZAVOKCommunicationsRequestFile*>(
        holder.CreateSubBlock(RUNTIME_CLASS(CZAVOKCommunicationsRequestFile), 0, CString(u"Request"), -1));
    record = static_cast<CZIBVOKCommunicationsInfo*>(
        holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing), 0, CString(), -1));
    folder = static_cast<CZIBVOKFileFolder*>(
        holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileFolder), 0, CString(u"Folder"), -1));
    folder->SetFullPath(services.FolderSeenFromA(otherMachine));
    pair = static_cast<CZIBVOKSourceAndDestination*>(
        holder.CreateSubBlock(RUNTIME_CLASS(CZIBVOKSourceAndDestination), 0, CString(u"Pair"), -1));
    pair->SetSource(folder);
    pair->SetDestination(record);
  }
  ~Ping() { holder.GetParent()->RemoveSubBlock(&holder); }
  void Start() { action->Run(pair, TRUE); }
  // Waits for the end of the action's thread itself (a poll would add its
  // period to every round trip), then for the last steps after it.
  bool Finish() {
    if (const CZIBVOKThreadInfo* info = action->GetThreadInfo()) {
      if (const HANDLE thread = info->GetThreadHandle()) platform::WaitForThreadEnd(thread, 30000);
    }
    while (!(action->IsDone() && action->IsEnded())) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return action->GetLastRunResult() == 1;
  }
  CVOKInfoBlock holder;
  CZAVOKCommunicationsRequestFile* action = nullptr;
  CZIBVOKCommunicationsInfo* record = nullptr;
  CZIBVOKFileFolder* folder = nullptr;
  CZIBVOKSourceAndDestination* pair = nullptr;
};

// The request runs on the calling thread, as a caller in a service runs it
// (the thread has the thread information a service's threads have).
void BM_FileRequestRoundTrip(benchmark::State& state) {
  Services& services = Both();
  const bool otherMachine = state.range(0) != 0;
  if (!Reachable(services, otherMachine, state)) return;
  services.Start();
  const CVOKThreadInfoScope scope;
  const double cpu = ProcessCpuMicroseconds();
  for (auto _ : state) {
    Ping ping(services, otherMachine);
    if (!ping.action->Run(ping.pair, FALSE) || ping.action->GetLastRunResult() != 1) {
      state.SkipWithError("the ping failed");
    }
  }
  CountCpu(state, cpu, state.iterations());
  services.Stop();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FileRequestRoundTrip)
    ->ArgName("other_machine")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same request started on a thread of its own, the start of that
// thread included.
void BM_FileRequestRoundTripOnItsOwnThread(benchmark::State& state) {
  Services& services = Both();
  const bool otherMachine = state.range(0) != 0;
  if (!Reachable(services, otherMachine, state)) return;
  services.Start();
  const double cpu = ProcessCpuMicroseconds();
  for (auto _ : state) {
    Ping ping(services, otherMachine);
    ping.Start();
    if (!ping.Finish()) state.SkipWithError("the ping failed");
  }
  CountCpu(state, cpu, state.iterations());
  services.Stop();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FileRequestRoundTripOnItsOwnThread)
    ->ArgName("other_machine")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Callers of their own, one per request, each with the thread information
// a service's thread has: they run the requests they are given at once, on
// their threads, and wait between rounds.
class Callers {
 public:
  explicit Callers(size_t count) {
    for (size_t i = 0; i < count; ++i) m_threads.emplace_back([this, i] { Loop(i); });
  }
  ~Callers() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
      ++m_round;
    }
    m_go.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }
  Callers(const Callers&) = delete;
  Callers& operator=(const Callers&) = delete;

  // Runs each ping on a caller of its own; true when every one succeeded.
  bool RunAll(const std::vector<std::unique_ptr<Ping>>& pings) {
    std::unique_lock lock(m_mutex);
    m_work = &pings;
    m_failed = false;
    m_left = pings.size();
    ++m_round;
    m_go.notify_all();
    m_done.wait(lock, [this] { return m_left == 0; });
    return !m_failed;
  }

 private:
  void Loop(size_t index) {
    const CVOKThreadInfoScope scope;
    size_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_go.wait(lock, [&] { return m_round != seen; });
      seen = m_round;
      if (m_stop) return;
      Ping* ping = index < m_work->size() ? (*m_work)[index].get() : nullptr;
      if (ping == nullptr) continue;
      lock.unlock();
      const bool ok = ping->action->Run(ping->pair, FALSE) && ping->action->GetLastRunResult() == 1;
      lock.lock();
      if (!ok) m_failed = true;
      if (--m_left == 0) m_done.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_go;
  std::condition_variable m_done;
  std::vector<std::thread> m_threads;
  const std::vector<std::unique_ptr<Ping>>* m_work = nullptr;
  size_t m_round = 0;
  size_t m_left = 0;
  bool m_failed = false;
  bool m_stop = false;
};

void BM_FileRequestsAtOnce(benchmark::State& state) {
  Services& services = Both();
  const bool otherMachine = state.range(1) != 0;
  if (!Reachable(services, otherMachine, state)) return;
  services.Start();
  const int count = static_cast<int>(state.range(0));
  {
    Callers callers(static_cast<size_t>(count));
    const double cpu = ProcessCpuMicroseconds();
    for (auto _ : state) {
      std::vector<std::unique_ptr<Ping>> pings;
      for (int i = 0; i < count; ++i) pings.push_back(std::make_unique<Ping>(services, otherMachine));
      if (!callers.RunAll(pings)) state.SkipWithError("a ping failed");
    }
    CountCpu(state, cpu, state.iterations() * count);
  }
  services.Stop();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FileRequestsAtOnce)
    ->ArgNames({"requests", "other_machine"})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same requests, each started on a thread of its own.
void BM_FileRequestsAtOnceOnThreadsOfTheirOwn(benchmark::State& state) {
  Services& services = Both();
  const bool otherMachine = state.range(1) != 0;
  if (!Reachable(services, otherMachine, state)) return;
  services.Start();
  const int count = static_cast<int>(state.range(0));
  const double cpu = ProcessCpuMicroseconds();
  for (auto _ : state) {
    std::vector<std::unique_ptr<Ping>> pings;
    for (int i = 0; i < count; ++i) pings.push_back(std::make_unique<Ping>(services, otherMachine));
    for (auto& ping : pings) ping->Start();
    for (auto& ping : pings) {
      if (!ping->Finish()) state.SkipWithError("a ping failed");
    }
  }
  CountCpu(state, cpu, state.iterations() * count);
  services.Stop();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FileRequestsAtOnceOnThreadsOfTheirOwn)
    ->ArgNames({"requests", "other_machine"})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: the request's bytes written, renamed into the watched folder,
// noticed and read back.
void BM_FloorWriteRenameNotifyRead(benchmark::State& state) {
  const fs::path folder = fs::path(platform_test::ProcessDriveC()) / "floor";
  fs::create_directories(folder);
  const std::string bytes(2048, 'x');
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO);
  char events[4096];
  const double cpu = ProcessCpuMicroseconds();
  for (auto _ : state) {
    const fs::path temporary = folder / "request.tmp";
    const fs::path request = folder / "request.dat";
    {
      std::ofstream out(temporary, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::rename(temporary, request);
    pollfd entry{watch, POLLIN, 0};
    poll(&entry, 1, 1000);
    while (read(watch, events, sizeof events) > 0) {
    }
    std::ifstream in(request, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(back);
    fs::remove(request);
  }
  CountCpu(state, cpu, state.iterations());
  close(watch);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorWriteRenameNotifyRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
