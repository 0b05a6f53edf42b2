// An assignment over a folder of files with a process that does nothing:
// the time per object with interval logs written (the log is rewritten
// whole, atomically, at the start and the end of every object), against the
// same walk over the same files with no log kept (a run-now run). The
// difference is the share spent writing interval logs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "core/tests/fake_application.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/file_records.h"
#include "infoblock/thread.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "system/file_blocks.h"

namespace {

namespace fs = std::filesystem;

class CBenchFileRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CBenchFileRecord)

 public:
  CBenchFileRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
  const CVOKObject* GetUniqueKey() const override { return &m_fullPath; }
};
IMPLEMENT_DYNCREATE(CBenchFileRecord, CZIBVOKFileAssociated)

class CNoOpAction : public CVOKAction {
 public:
  CNoOpAction() : CVOKAction(11990002) {}
  BOOL Execute(CVOKObject* object) override { return object != nullptr ? TRUE : ErrorFail(); }
};

class CBenchService : public CVOKInfoBlock {
 public:
  CBenchService() { AddDataItem(&m_folder, CVOKString(u"ExecutableFolder"), kItemNotSaved); }
  CVOKString m_folder;
};

fs::path g_files;

std::u16string WindowsPath(const fs::path& path) {
  std::u16string text(u"Z:");
  for (const char c : path.string()) text.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  return text;
}

BOOL CollectFiles(CZPVOKAssignment*, const CRuntimeClass*, CVOKInfoBlocksAssociated* list) {
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(g_files)) files.push_back(item.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    auto* record = static_cast<CBenchFileRecord*>(list->AddNewAssociated());
    record->m_fullPath = CString(WindowsPath(file));
  }
  return TRUE;
}

const CRuntimeClass* RecordClass(const CRuntimeClass*) { return RUNTIME_CLASS(CBenchFileRecord); }

// The machine, the files and the service, made once per size.
struct Setting {
  explicit Setting(int files) {
    InitInfoBlockLibrary();
    InitEngineLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords};
    RegisterAllClasses(kLibraries);
    VOKSetMainThreadInfo(GetCurrentThreadId(), &info);
    app.SetText(15001249, u"Logs");
    const fs::path root(machine.Path());
    g_files = root / "files";
    fs::create_directories(g_files);
    for (int i = 0; i < files; ++i) {
      std::string name(1, 'f');
      name += std::to_string(100000 + i);
      name += ".txt";
      std::ofstream(g_files / name) << i;
    }
    fs::create_directories(root / "service");
    service.m_folder = CString(WindowsPath(root / "service"));
    logs = root / "service" / "Processing" / "Assignments";
    AssignmentObjectKinds().collectObjects = &CollectFiles;
    AssignmentObjectKinds().recordClassOf = &RecordClass;
  }
  ~Setting() { VOKSetMainThreadInfo(0, nullptr); }

  // One run of a fresh assignment (a fresh interval: no log on disk).
  bool Run(DWORD scheduleType) {
    CNoOpAction action;
    CZPVOKAssignment assignment;
    service.AddSubBlock(&assignment, 0, CString(u"Assignment"));
    assignment.SetConfigID(42);
    assignment.SetObjectClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile)));
    CVOKTime start = CVOKTime::GetCurrentTime();
    start.AddHours(-1);
    const mDWORD type(scheduleType);
    const CVOKTimeSpan duration(0, 6, 0, 0);
    CZCVOKSchedule& schedule = assignment.GetSchedule();
    schedule.SetDataItemValue(u"ScheduleType", &type);
    schedule.SetDataItemValue(u"StartDate", &start);
    schedule.SetDataItemValue(u"TimeStart", &start);
    schedule.SetDataItemValue(u"TimeDuration", &duration);
    assignment.CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(u"IntervalLog"), -1);
    assignment.AddSubBlock(&action, 0, CString(u"Process"));
    const bool ok = assignment.Run(&service, FALSE) != FALSE;
    std::error_code ignored;
    fs::remove_all(logs, ignored);
    return ok;
  }

  platform::ScopedMachineRoot machine;
  platform::ScopedVirtualClock clock;
  CFakeApplication app;
  CVOKScopedApplication installed{&app};
  CVOKScopedSeam<VOKAssignmentObjectKinds> kinds{AssignmentObjectKinds()};
  CZIBVOKThreadInfo info;
  CBenchService service;
  fs::path logs;
};

void Walk(benchmark::State& state, DWORD scheduleType) {
  const int files = static_cast<int>(state.range(0));
  Setting setting(files);
  for (auto _ : state) {
    if (!setting.Run(scheduleType)) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations() * files);
  // Seconds per object.
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * files,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reference: the same walk, with no interval log kept.
void BM_AssignmentWalkWithoutLogs(benchmark::State& state) { Walk(state, CZCVOKSchedule::kImmediate); }
// The assignment with its interval log written twice per object.
void BM_AssignmentWithIntervalLogs(benchmark::State& state) { Walk(state, CZCVOKSchedule::kOnce); }

BENCHMARK(BM_AssignmentWalkWithoutLogs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignmentWithIntervalLogs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
// Every object rewrites a log that holds every object: one run is enough.
BENCHMARK(BM_AssignmentWithIntervalLogs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
