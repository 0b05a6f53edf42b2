// An assignment over a folder of files with a process that does nothing:
// the time per object with interval logs written (one record appended to the
// log's journal and flushed at the start and the end of every object, the
// log rewritten whole when the journal has grown as large as it), against the
// same walk over the same files with no log kept (a run-now run), and against
// a plain loop that appends the same records to a file with fdatasync, the
// least a durable record of every object can cost. The journal benchmark
// times all three in each iteration, for 10^2, 10^3 and 10^4 files; the test
// run takes only its 10^2 case. The text-log benchmark times the same run
// with the log's text form written with the shipped template, on the real
// clock, against the run without it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/assignment_interval_log_journal_internal.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/rules/action_thread.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "testsupport/file_object_kind.h"
#include "testsupport/text_log_fixture.h"

namespace {

namespace fs = std::filesystem;

class CBenchFileRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CBenchFileRecord)

 public:
  CBenchFileRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
  const CVOKObject* GetUniqueKey() const override { return &m_fullPath; }
};
IMPLEMENT_DYNCREATE(CBenchFileRecord, CZIBVOKFileAssociated)

// A log whose list holds file records from its construction, as the mail
// kinds' logs hold theirs, so that the text log's copy of it has them too.
class CBenchFileLog : public CZIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CBenchFileLog)

 public:
  CBenchFileLog() { GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CBenchFileRecord)); }
};
IMPLEMENT_DYNCREATE(CBenchFileLog, CZIBVOKAssignmentIntervalLog)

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

BOOL CollectFiles(CZPVOKAssignment*, const CRuntimeClass*, CVOKInfoBlocksAssociated* list) {
  return platform_test::CollectFileRecords<CBenchFileRecord>(g_files, false, list);
}

const CRuntimeClass* RecordClass(const CRuntimeClass*) { return RUNTIME_CLASS(CBenchFileRecord); }

// The machine, the files and the service, made once per size; on a
// virtual clock unless the real one is asked for.
struct Setting {
  explicit Setting(int files, bool realClock = false) {
    if (!realClock) clock.emplace();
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
    service.m_folder = CString(platform_test::WindowsPathOf(root / "service"));
    logs = root / "service" / "Processing" / "Assignments";
    AssignmentObjectKinds().collectObjects = &CollectFiles;
    AssignmentObjectKinds().recordClassOf = &RecordClass;
  }
  ~Setting() { VOKSetMainThreadInfo(0, nullptr); }

  // One run of a fresh assignment (a fresh interval: no log on disk); the
  // function (when given) sees the assignment after its run.
  bool Run(DWORD scheduleType, BOOL keepRows = TRUE, const std::function<void(CZPVOKAssignment&)>& after = {}) {
    CNoOpAction action;
    CZPVOKAssignment assignment;
    Configure(assignment, action, scheduleType);
    assignment.GetIntervalLog()->GetObjects().SetKeepRows(keepRows);
    const bool ok = assignment.Run(&service, FALSE) != FALSE;
    if (ok && after) after(assignment);
    std::error_code ignored;
    fs::remove_all(logs, ignored);
    return ok;
  }

  void Configure(CZPVOKAssignment& assignment, CNoOpAction& action, DWORD scheduleType,
                 const CRuntimeClass* logClass = RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog)) {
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
    assignment.CreateSubBlock(logClass, 0, CString(u"IntervalLog"), -1);
    assignment.AddSubBlock(&action, 0, CString(u"Process"));
  }

  platform::ScopedMachineRoot machine;
  std::optional<platform::ScopedVirtualClock> clock;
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

// The journal records a run writes: each object's start and end.
std::vector<std::string> RunRecords(CZPVOKAssignment& assignment) {
  std::vector<std::string> records;
  CVOKInfoBlocksAssociated* list = assignment.GetLogAssociatedObjects();
  for (INT i = 0; list != nullptr && i < list->GetCount(); ++i) {
    auto* processing = static_cast<CVOKInfoBlockAssociatedProcessing*>(list->GetAt(i)->GetProcessing());
    for (const DWORD status : {CZPVOKAssignment::kObjectStarted, CZPVOKAssignment::kObjectCompleted}) {
      processing->m_status.SetValue(status);
      VOKIntervalLogJournalRecord record;
      if (VOKMakeIntervalLogJournalRecord(list->GetAt(i), i, list->GetCount(), record)) {
        records.push_back(VOKIntervalLogJournalRecordBytes(record));
      }
    }
  }
  return records;
}

// The lower bound: the records appended to a file beside the logs, each
// flushed with fdatasync before the next. FALSE when a write fails.
bool AppendDurably(const fs::path& file, const std::vector<std::string>& records) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (const std::string& record : records) {
    if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) || fdatasync(fd) != 0) {
      ok = false;
      break;
    }
  }
  close(fd);
  fs::remove(file);
  return ok;
}

// The three in each iteration, so that their figures come from one run:
// seconds per object without logs, with logs, and of the durable appends
// alone, and of the lower bound plus the walk without logs; "ratio" is the
// time with logs over that sum (the goal: at most 2, at every size).
void BM_AssignmentIntervalLogJournal(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int files = static_cast<int>(state.range(0));
  Setting setting(files);
  Clock::duration without{};
  Clock::duration with{};
  Clock::duration appends{};
  std::vector<std::string> records;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!setting.Run(CZCVOKSchedule::kImmediate)) state.SkipWithError("the run without logs failed");
    const Clock::time_point middle = Clock::now();
    if (!setting.Run(CZCVOKSchedule::kOnce, TRUE, [&](CZPVOKAssignment& run) { records = RunRecords(run); })) {
      state.SkipWithError("the run with logs failed");
    }
    const Clock::time_point end = Clock::now();
    if (records.size() != 2u * static_cast<size_t>(files) ||
        !AppendDurably(setting.logs.parent_path() / "lower-bound", records)) {
      state.SkipWithError("the lower bound could not be written");
    }
    appends += Clock::now() - end;
    without += middle - start;
    with += end - middle;
  }
  const double objects = static_cast<double>(state.iterations()) * files;
  const double secondsWithout = std::chrono::duration<double>(without).count();
  const double secondsWith = std::chrono::duration<double>(with).count();
  const double secondsAppends = std::chrono::duration<double>(appends).count();
  state.counters["per_object_without_logs"] = secondsWithout / objects;
  state.counters["per_object_with_logs"] = secondsWith / objects;
  state.counters["per_object_durable_appends"] = secondsAppends / objects;
  state.counters["per_object_durable_appends_and_walk"] = (secondsAppends + secondsWithout) / objects;
  state.counters["ratio"] = secondsWith / std::max(secondsAppends + secondsWithout, 1e-12);
}

// A run of the files with the interval log's text form written with the
// shipped template ("QK Report Assignment Interval Objects.dat", read as
// the programs read their resource files), against the same run without a
// text log, both in each iteration and on the real clock, so that the text
// log is written as often as a service writes it. "ratio" is the time with
// the text log over the time without; "pages" the text log's writes per run (each a
// new file made in the folder and renamed over the page).
void BM_AssignmentTextLog(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int files = static_cast<int>(state.range(0));
  Setting setting(files, true);
  const fs::path root(setting.machine.Path());
  platform_test::ShippedResources shipped(root);
  if (!shipped.ready) {
    state.SkipWithError("the shipped resources do not read");
    return;
  }
  const fs::path pages = root / "Text logs";
  const auto run = [&](bool textLog) {
    CNoOpAction action;
    platform_test::CTextLogAssignment assignment;
    assignment.folder = CString(platform_test::WindowsPathOf(pages));
    setting.Configure(assignment, action, CZCVOKSchedule::kOnce, RUNTIME_CLASS(CBenchFileLog));
    const CVOKString name(u"Text log bench");
    assignment.SetDataItemValue(u"DisplayName", &name);
    if (textLog) {
      assignment.GetIntervalLog()->SetTextLogTemplate(CString(u"QK Report Assignment Interval Objects.dat"));
    }
    const bool ok = assignment.Run(&setting.service, FALSE) != FALSE;
    std::error_code ignored;
    fs::remove_all(setting.logs, ignored);
    return ok;
  };
  Clock::duration without{};
  Clock::duration with{};
  double written = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!run(false)) state.SkipWithError("the run without a text log failed");
    platform_test::FolderWrites watched(pages);
    if (!watched.Watching()) state.SkipWithError("the text logs folder cannot be watched");
    const Clock::time_point middle = Clock::now();
    if (!run(true)) state.SkipWithError("the run with a text log failed");
    with += Clock::now() - middle;
    without += middle - start;
    written += watched.Take();
    std::error_code missing;
    if (fs::is_empty(pages, missing) || missing) state.SkipWithError("no text log was written");
    fs::remove_all(pages, missing);
  }
  const double objects = static_cast<double>(state.iterations()) * files;
  const double secondsWith = std::chrono::duration<double>(with).count();
  const double secondsWithout = std::chrono::duration<double>(without).count();
  state.counters["per_object_with_text_log"] = secondsWith / objects;
  state.counters["per_object_without"] = secondsWithout / objects;
  state.counters["ratio"] = secondsWith / std::max(secondsWithout, 1e-12);
  state.counters["pages"] = written / static_cast<double>(state.iterations());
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
BENCHMARK(BM_AssignmentTextLog)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssignmentTextLog)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AssignmentIntervalLogJournal)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
// Every object waits for the disk twice: one iteration is enough.
BENCHMARK(BM_AssignmentIntervalLogJournal)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
