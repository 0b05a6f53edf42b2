// The assignments processor over eight assignments, each over a folder of
// files of its own, with a process that does nothing: so up to eight
// workers run at once. The processor's passes sleep on a clock whose time
// moves with each sleep (a millisecond of real time per sleep),
// so the figure is the processor's own cost per object (finding the next
// object, starting its worker with copies of the assignments, the worker's
// two writes of the interval log, ending the worker) in objects per minute
// of real time. On the service's real clock the processor starts at most
// one worker per half-second pass, 120 objects a minute; the virtual rate is
// reported beside it.
//
// The second benchmark runs 1, 2, 4 or 8 assignments over 64 files in all,
// so that as many workers run at once, and each object's step resolves a
// lookup into a member list of the object that its read action fills (a few
// hundred named blocks) and then looks into: the read path that workers of
// a real kind take for their objects' lists. Its figure is objects per
// second of real time; with workers that do not wait for one another it
// grows with their number.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/classes.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/assignments_processor.h"
#include "service/classes.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "testsupport/fake_application.h"
#include "testsupport/file_object_kind.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAssignments = 8;
fs::path g_root;
std::atomic<int> g_done{0};
std::atomic<int> g_failed{0};
std::atomic<long long> g_stepMicroseconds{0};

class CProcessorBenchRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CProcessorBenchRecord)

 public:
  CProcessorBenchRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
  const CVOKObject* GetUniqueKey() const override { return &m_fullPath; }
};
IMPLEMENT_DYNCREATE(CProcessorBenchRecord, CZIBVOKFileAssociated)

fs::path FolderOf(DWORD configId) { return g_root / ("files" + std::to_string(configId)); }

// Each assignment collects the files of its own folder.
BOOL CollectFiles(CZPVOKAssignment* assignment, const CRuntimeClass*, CVOKInfoBlocksAssociated* list) {
  return platform_test::CollectFileRecords<CProcessorBenchRecord>(FolderOf(assignment->GetConfigID()), false, list);
}

const CRuntimeClass* RecordClass(const CRuntimeClass*) { return RUNTIME_CLASS(CProcessorBenchRecord); }

class CNoOpStep : public CVOKAction {
  DECLARE_DYNCREATE(CNoOpStep)

 public:
  CNoOpStep() : CVOKAction(11990031) {}
  BOOL Execute(CVOKObject* object) override {
    ++g_done;
    return object != nullptr ? TRUE : ErrorFail();
  }
};
IMPLEMENT_DYNCREATE(CNoOpStep, CVOKAction)

// The read action of an object's "Details" list: fills it with named entries,
// each with a text of its own, and reads a part of them back.
constexpr int kDetailEntries = 2000;

std::u16string NumberText(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

class CDetailsFill : public CVOKAction {
  DECLARE_DYNCREATE(CDetailsFill)

 public:
  CDetailsFill() : CVOKAction(11990032) {}
  BOOL Execute(CVOKObject* object) override {
    auto* item = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    CVOKInfoBlock* details =
        item != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, item->FindSubBlock(CString(u"Details"))) : nullptr;
    if (details == nullptr) return ErrorFail();
    if (details->GetSubBlockCountDirect() > 0) return TRUE;
    for (int i = 0; i < kDetailEntries; ++i) {
      const std::u16string number = NumberText(i);
      CVOKInfoBlock* entry = details->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Entry" + number), -1);
      if (entry == nullptr) return ErrorFail();
      const CVOKString text(CString(u"value of entry " + number));
      entry->AddDataItemCopy(&text, u"Text", CVOKInfoBlock::kItemNotSaved);
    }
    // Reads back what it filled through the lookup language, as a fill that
    // reads each new object's attributes does.
    for (int i = 0; i < kDetailEntries; i += 7) {
      CVOKString text;
      if (!VOKGetValueByLookup(details, CVOKLookup(CString(u"Entry" + NumberText(i) + u".Text")), &text, TRUE) ||
          text.IsEmpty()) {
        return ErrorFail();
      }
    }
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CDetailsFill, CVOKAction)

// Gives the object its "Details" list, resolves it (which fills it) and
// looks up entries in it.
class CReadPathStep : public CVOKAction {
  DECLARE_DYNCREATE(CReadPathStep)

 public:
  CReadPathStep() : CVOKAction(11990033) {}
  BOOL Execute(CVOKObject* object) override {
    const auto began = std::chrono::steady_clock::now();
    auto* item = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    BOOL ok = item != nullptr ? TRUE : FALSE;
    if (ok) {
      CVOKInfoBlock* details = DYNAMIC_DOWNCAST(CVOKInfoBlock, item->FindSubBlock(CString(u"Details")));
      if (details == nullptr) details = item->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Details"), -1);
      item->SetMemberSubBlockClass(details, RUNTIME_CLASS(CDetailsFill));
      ok = VOKFindByLookup(item, CVOKLookup(CString(u"Details")), TRUE) == details ? TRUE : FALSE;
      for (int i = 0; ok && i < kDetailEntries; i += kDetailEntries / 10) {
        const std::u16string path = u"Details.Entry" + NumberText(i) + u".Text";
        CVOKString text;
        ok = VOKGetValueByLookup(item, CVOKLookup(CString(path)), &text, TRUE) && !text.IsEmpty() ? TRUE : FALSE;
      }
    }
    if (!ok) ++g_failed;
    g_stepMicroseconds +=
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
    ++g_done;
    return ok ? TRUE : ErrorFail();
  }
};
IMPLEMENT_DYNCREATE(CReadPathStep, CVOKAction)

class CBenchAssignment : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CBenchAssignment)

 public:
  CBenchAssignment() { SetObjectClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile))); }
};
IMPLEMENT_DYNCREATE(CBenchAssignment, CZPVOKAssignment)

// Each copy the worker carries takes the object once.
class CBenchWorker : public CZPVOKAssignmentsProcessorThread {
  DECLARE_DYNCREATE(CBenchWorker)

 public:
  BOOL RunProcess(CVOKObject* object) override {
    auto* item = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    if (item == nullptr) return ErrorFail();
    for (INT i = 0; GetThreadAssignmentAt(i) != nullptr; ++i) {
      if (HoldAtSafePoint() || CheckPauseAndStop()) break;
      GetThreadAssignmentAt(i)->ProcessItem(item);
    }
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CBenchWorker, CZPVOKAssignmentsProcessorThread)

class CBenchProcessor : public CZPVOKAssignmentsProcessor {
 public:
  CBenchProcessor() {
    SetThreadClass(RUNTIME_CLASS(CBenchWorker));
    SetObjectClass(RUNTIME_CLASS(CZIBVOKFile));
  }
};

class CBenchAssignments : public CZIBVOKAssignments {
 public:
  BOOL ConfigReadSubBlockFiles(BOOL, BOOL* changed) override {
    if (changed != nullptr) *changed = FALSE;
    return TRUE;
  }
};

class CBenchService : public CVOKInfoBlock {
 public:
  CBenchService() { AddDataItem(&m_folder, CVOKString(u"ExecutableFolder"), kItemNotSaved); }
  BOOL WriteEventLog(CVOKEventLogItem*) override { return TRUE; }
  CVOKString m_folder;
};

// Virtual time with a little real time per sleep.
class CPacedClock final : public platform::Clock {
 public:
  explicit CPacedClock(std::chrono::microseconds pace) : m_pace(pace), m_previous(platform::InstallClock(this)) {}
  ~CPacedClock() override { platform::InstallClock(m_previous); }
  ULONGLONG MonotonicMs() override { return m_virtual.MonotonicMs(); }
  ULONGLONG UtcFileTime() override { return m_virtual.UtcFileTime(); }
  void SleepMs(DWORD ms) override {
    m_virtual.SleepMs(ms);
    std::this_thread::sleep_for(m_pace);
  }

 private:
  platform::VirtualClock m_virtual;
  std::chrono::microseconds m_pace;
  platform::Clock* m_previous;
};

struct ProcessorRun {
  int assignments = kAssignments;
  int perAssignment = 0;
  const CRuntimeClass* stepClass = nullptr;
  std::chrono::microseconds pace{1000};
};

struct ProcessorFigures {
  double realSeconds = 0;
  double virtualMinutes = 0;
  int objects = 0;
};

// One run of the processor until every object has been processed once.
bool RunProcessorOnce(const ProcessorRun& run, ProcessorFigures& figures) {
  platform::ScopedMachineRoot machine;
  CPacedClock clock(run.pace);
  CFakeApplication app;
  CVOKScopedApplication installed{&app};
  CVOKScopedSeam<VOKAssignmentObjectKinds> kinds{AssignmentObjectKinds()};
  app.SetText(15001249, u"Logs");
  app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
  g_root = fs::path(machine.Path());
  fs::create_directories(g_root / "drive_c" / "Settings");
  fs::create_directories(g_root / "service");
  AssignmentObjectKinds().collectObjects = &CollectFiles;
  AssignmentObjectKinds().recordClassOf = &RecordClass;
  CBenchService service;
  service.m_folder = CString(platform_test::WindowsPathOf(g_root / "service"));
  CBenchAssignments configured;
  CBenchProcessor processor;
  service.AddSubBlock(&configured, 0, CString(u"Assignments"));
  service.AddSubBlock(&processor, 0, CString(u"Processor"));
  for (DWORD id = 1; id <= static_cast<DWORD>(run.assignments); ++id) {
    fs::create_directories(FolderOf(id));
    for (int i = 0; i < run.perAssignment; ++i) {
      std::string name(1, 'f');
      name += std::to_string(10000 + i);
      std::ofstream(FolderOf(id) / name) << i;
    }
    auto* assignment =
        static_cast<CZPVOKAssignment*>(configured.CreateSubBlock(RUNTIME_CLASS(CBenchAssignment), 1, CString(), -1));
    assignment->SetConfigID(id);
    CVOKTime start = CVOKTime::GetCurrentTime();
    start.AddHours(-1);
    const mDWORD once(CZCVOKSchedule::kOnce);
    const mDWORD open(1);
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    schedule.SetDataItemValue(u"ScheduleType", &once);
    schedule.SetDataItemValue(u"StartDate", &start);
    schedule.SetDataItemValue(u"TimeStart", &start);
    schedule.SetDataItemValue(u"TimeEndType", &open);
    const CVOKTime modified = CVOKTime::GetCurrentTime();
    assignment->SetDataItemValue(u"LastModifiedTime", &modified);
    assignment->CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(u"IntervalLog"), -1);
    assignment->CreateSubBlock(run.stepClass, 0, CString(u"Step"), -1);
  }
  g_done = 0;
  g_failed = 0;
  const int total = run.assignments * run.perAssignment;
  const ULONGLONG virtualStart = platform::CurrentClock().MonotonicMs();
  const auto start = std::chrono::steady_clock::now();
  if (!processor.Run(&configured, TRUE)) return false;
  // Bounded: a processor that stops handing out objects ends the run as a
  // failure instead of hanging it.
  const auto deadline = start + std::chrono::minutes(5);
  while (g_done.load() < total && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const bool finished = g_done.load() >= total;
  figures.realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.virtualMinutes += static_cast<double>(platform::CurrentClock().MonotonicMs() - virtualStart) / 60000.0;
  figures.objects += total;
  processor.SetStopRequest();
  for (int i = 0; i < 300000 && !processor.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!processor.IsDone()) {
    // Its threads still use the blocks below: nothing can be torn down.
    std::fprintf(stderr, "the assignments processor did not stop within five minutes\n");
    std::abort();
  }
  service.RemoveSubBlock(&processor);
  service.RemoveSubBlock(&configured);
  return finished;
}

void RegisterClassesOnce() {
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords, &SystemClassRecords,
                                                      &EngineClassRecords, &ServiceClassRecords};
  RegisterAllClasses(kLibraries);
  InitServiceLibrary();
}

void BM_ProcessorObjectsPerMinute(benchmark::State& state) {
  RegisterClassesOnce();
  ProcessorRun run;
  run.perAssignment = static_cast<int>(state.range(0));
  run.stepClass = RUNTIME_CLASS(CNoOpStep);
  ProcessorFigures figures;
  for (auto _ : state) {
    if (!RunProcessorOnce(run, figures)) {
      state.SkipWithError("the processor did not start");
      break;
    }
  }
  state.counters["objects_per_real_minute"] =
      figures.realSeconds > 0 ? figures.objects / figures.realSeconds * 60.0 : 0;
  state.counters["objects_per_virtual_minute"] =
      figures.virtualMinutes > 0 ? figures.objects / figures.virtualMinutes : 0;
}

// Objects whose step takes the read path, with 1, 2, 4 or 8 workers at once.
constexpr int kReadPathObjects = 64;

void BM_ProcessorWorkersOnTheReadPath(benchmark::State& state) {
  RegisterClassesOnce();
  ProcessorRun run;
  run.assignments = static_cast<int>(state.range(0));
  run.perAssignment = kReadPathObjects / run.assignments;
  run.stepClass = RUNTIME_CLASS(CReadPathStep);
  run.pace = std::chrono::microseconds(100);
  ProcessorFigures figures;
  g_stepMicroseconds = 0;
  for (auto _ : state) {
    if (!RunProcessorOnce(run, figures)) {
      state.SkipWithError("the processor did not start");
      break;
    }
    if (g_failed.load() != 0) {
      state.SkipWithError("a read-path step failed");
      break;
    }
  }
  state.counters["objects_per_second"] = figures.realSeconds > 0 ? figures.objects / figures.realSeconds : 0;
  // The real time of one object's step, waits included.
  state.counters["step_ms"] = figures.objects > 0 ? g_stepMicroseconds.load() / 1000.0 / figures.objects : 0;
}

}  // namespace

BENCHMARK(BM_ProcessorObjectsPerMinute)->Arg(4)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessorWorkersOnTheReadPath)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
