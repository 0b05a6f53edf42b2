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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "infoblock/rules/action_thread.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/assignments_processor.h"
#include "service/classes.h"
#include "system/classes.h"
#include "system/files/file_blocks.h"
#include "testsupport/fake_application.h"
#include "testsupport/file_object_kind.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAssignments = 8;
fs::path g_root;
std::atomic<int> g_done{0};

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
  CPacedClock() : m_previous(platform::InstallClock(this)) {}
  ~CPacedClock() override { platform::InstallClock(m_previous); }
  ULONGLONG MonotonicMs() override { return m_virtual.MonotonicMs(); }
  ULONGLONG UtcFileTime() override { return m_virtual.UtcFileTime(); }
  void SleepMs(DWORD ms) override {
    m_virtual.SleepMs(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  platform::VirtualClock m_virtual;
  platform::Clock* m_previous;
};

void BM_ProcessorObjectsPerMinute(benchmark::State& state) {
  const int perAssignment = static_cast<int>(state.range(0));
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords, &SystemClassRecords,
                                                      &EngineClassRecords, &ServiceClassRecords};
  RegisterAllClasses(kLibraries);
  InitServiceLibrary();
  double realSeconds = 0;
  double virtualMinutes = 0;
  int objects = 0;
  for (auto _ : state) {
    platform::ScopedMachineRoot machine;
    CPacedClock clock;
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
    for (DWORD id = 1; id <= kAssignments; ++id) {
      fs::create_directories(FolderOf(id));
      for (int i = 0; i < perAssignment; ++i) std::ofstream(FolderOf(id) / ("f" + std::to_string(10000 + i))) << i;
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
      assignment->CreateSubBlock(RUNTIME_CLASS(CNoOpStep), 0, CString(u"Step"), -1);
    }
    g_done = 0;
    const int total = kAssignments * perAssignment;
    const ULONGLONG virtualStart = platform::CurrentClock().MonotonicMs();
    const auto start = std::chrono::steady_clock::now();
    if (!processor.Run(&configured, TRUE)) {
      state.SkipWithError("the processor did not start");
      break;
    }
    while (g_done.load() < total) std::this_thread::sleep_for(std::chrono::microseconds(200));
    realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    virtualMinutes += static_cast<double>(platform::CurrentClock().MonotonicMs() - virtualStart) / 60000.0;
    objects += total;
    processor.SetStopRequest();
    while (!processor.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    service.RemoveSubBlock(&processor);
    service.RemoveSubBlock(&configured);
  }
  state.counters["objects_per_real_minute"] = realSeconds > 0 ? objects / realSeconds * 60.0 : 0;
  state.counters["objects_per_virtual_minute"] = virtualMinutes > 0 ? objects / virtualMinutes : 0;
}

}  // namespace

BENCHMARK(BM_ProcessorObjectsPerMinute)->Arg(4)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
