// An assignment over a folder of files with a process that does nothing:
// the time per object with interval logs written (the log is rewritten
// whole, atomically, at the start and the end of every object), against the
// same walk over the same files with no log kept (a run-now run). The
// difference is the share spent writing interval logs. The share benchmark
// times both walks in each iteration, for 10^2, 10^3 and 10^4 files; the
// test run takes only its 10^2 case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/rules/action_thread.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "system/files/file_blocks.h"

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
  bool Run(DWORD scheduleType, BOOL keepRows = TRUE) {
    CNoOpAction action;
    CZPVOKAssignment assignment;
    Configure(assignment, action, scheduleType);
    assignment.GetIntervalLog()->GetObjects().SetKeepRows(keepRows);
    const bool ok = assignment.Run(&service, FALSE) != FALSE;
    std::error_code ignored;
    fs::remove_all(logs, ignored);
    return ok;
  }

  void Configure(CZPVOKAssignment& assignment, CNoOpAction& action, DWORD scheduleType) {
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

void Walk(benchmark::State& state, DWORD scheduleType, BOOL keepRows = TRUE) {
  const int files = static_cast<int>(state.range(0));
  Setting setting(files);
  for (auto _ : state) {
    if (!setting.Run(scheduleType, keepRows)) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations() * files);
  // Seconds per object (of real time: the log's writes wait for the disk).
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * files,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The reference: the same walk, with no interval log kept.
void BM_AssignmentWalkWithoutLogs(benchmark::State& state) { Walk(state, CZCVOKSchedule::kImmediate); }
// The assignment with its interval log written twice per object.
void BM_AssignmentWithIntervalLogs(benchmark::State& state) { Walk(state, CZCVOKSchedule::kOnce); }
// The same with every entry's row written again at every save.
void BM_AssignmentWithIntervalLogsRowsNotKept(benchmark::State& state) { Walk(state, CZCVOKSchedule::kOnce, FALSE); }

// Both walks over the same files in each iteration, so that their figures
// come from one run: seconds per object with and without the interval log,
// their ratio, and the share of the run with logs spent on the log.
void BM_AssignmentIntervalLogShare(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int files = static_cast<int>(state.range(0));
  Setting setting(files);
  Clock::duration without{};
  Clock::duration with{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!setting.Run(CZCVOKSchedule::kImmediate)) state.SkipWithError("the run without logs failed");
    const Clock::time_point middle = Clock::now();
    if (!setting.Run(CZCVOKSchedule::kOnce)) state.SkipWithError("the run with logs failed");
    without += middle - start;
    with += Clock::now() - middle;
  }
  const double objects = static_cast<double>(state.iterations()) * files;
  const double secondsWithout = std::chrono::duration<double>(without).count();
  const double secondsWith = std::chrono::duration<double>(with).count();
  state.counters["per_object_without_logs"] = secondsWithout / objects;
  state.counters["per_object_with_logs"] = secondsWith / objects;
  state.counters["ratio"] = secondsWithout > 0 ? secondsWith / secondsWithout : 0;
  state.counters["log_share"] = secondsWith > 0 ? (secondsWith - secondsWithout) / secondsWith : 0;
}

// The merge of a fresh collection into a log that already holds every
// object (a later run of the same interval), against the same merge by
// comparing each collected object with every remaining entry, in the same
// run. The second argument 1 reverses the log's order, the worst case of the
// comparison; with 0 both lists are in the same order.
void BM_IntervalLogMerge(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int files = static_cast<int>(state.range(0));
  Setting setting(files);
  CNoOpAction action;
  CZPVOKAssignment assignment;
  setting.Configure(assignment, action, CZCVOKSchedule::kOnce);
  CZAVOKAssignmentIntervalLogInitializeObjects merge;
  CVOKInfoBlocksAssociated* list = assignment.GetLogAssociatedObjects();
  if (list == nullptr || !merge.Execute(&assignment) || list->GetCount() != files) {
    state.SkipWithError("the log could not be filled");
    return;
  }
  if (state.range(1) == 1) list->GetRecords().SortByValue(u"FullPath", TRUE);
  Clock::duration indexed{};
  Clock::duration compared{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!merge.Execute(&assignment)) state.SkipWithError("the merge failed");
    const Clock::time_point middle = Clock::now();
    CVOKInfoBlocksAssociated fresh;
    fresh.SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CBenchFileRecord));
    CollectFiles(&assignment, nullptr, &fresh);
    std::vector<CVOKInfoBlockAssociated*> candidates;
    for (INT i = 0; i < list->GetCount(); ++i) candidates.push_back(list->GetAt(i));
    for (INT i = 0; i < fresh.GetCount(); ++i) {
      for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        int equal = 0;
        if ((*it)->Compare(fresh.GetAt(i), equal) && equal == 1) {
          candidates.erase(it);
          break;
        }
      }
    }
    compared += Clock::now() - middle;
    indexed += middle - start;
    if (list->GetCount() != files || !candidates.empty()) state.SkipWithError("objects were not found again");
  }
  const double objects = static_cast<double>(state.iterations()) * files;
  state.counters["per_object_indexed"] = std::chrono::duration<double>(indexed).count() / objects;
  state.counters["per_object_compared"] = std::chrono::duration<double>(compared).count() / objects;
  state.counters["ratio"] =
      std::chrono::duration<double>(compared).count() / std::max(std::chrono::duration<double>(indexed).count(), 1e-12);
}

BENCHMARK(BM_IntervalLogMerge)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_AssignmentWalkWithoutLogs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssignmentWithIntervalLogs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssignmentWithIntervalLogsRowsNotKept)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssignmentIntervalLogShare)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
// Every object rewrites a log that holds every object: one run is enough.
BENCHMARK(BM_AssignmentIntervalLogShare)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
