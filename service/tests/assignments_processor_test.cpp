// The assignments processor on the virtual clock, over folders of files: a
// schedule that comes due, objects handed to workers (never two at once on
// one object, one worker for an object that several assignments have
// pending), a changed configuration that restarts its assignment once,
// pause and continue, a stop with busy workers and with a worker that
// ignores it, and the logs saved every fifteenth cycle.
#include "service/assignments_processor.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "engine/assignment_interval_log.h"
#include "engine/classes.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "service/service_process.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "testsupport/wait_for.h"
#include "testsupport/fake_application.h"
#include "testsupport/file_object_kind.h"

namespace assignments_processor_tests {

namespace fs = std::filesystem;

// --- The files kind -------------------------------------------------------------------------------

fs::path g_files;

class CProcessorFileRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CProcessorFileRecord)

 public:
  CProcessorFileRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
  const CVOKObject* GetUniqueKey() const override { return &m_fullPath; }
};
IMPLEMENT_DYNCREATE(CProcessorFileRecord, CZIBVOKFileAssociated)

BOOL CollectFiles(CZPVOKAssignment*, const CRuntimeClass*, CVOKInfoBlocksAssociated* list) {
  return platform_test::CollectFileRecords<CProcessorFileRecord>(g_files, false, list);
}

const CRuntimeClass* FileRecordClass(const CRuntimeClass*) { return RUNTIME_CLASS(CProcessorFileRecord); }

// --- What the workers did ---------------------------------------------------------------------------

struct Visit {
  DWORD assignment;
  std::string file;
  DWORD thread;
};

// The step of every test assignment notes each visit here; the test steers
// how long a step takes.
struct Recorder {
  std::mutex mutex;
  std::vector<Visit> visits;
  std::map<std::string, int> active;
  int mostAtOnceOnOneObject = 0;
  // While set, a step waits (in real time) before it ends; a step that
  // heeds stops ends the wait on a stop request.
  std::atomic<bool> hold{false};
  std::atomic<bool> ignoreStop{false};
  // With ignoreStop, only the steps on the file whose path ends so ignore a
  // stop (set before the processor starts); empty: every step.
  std::string stopIgnoredOn;
  std::atomic<int> inStep{0};
  // Real time each step takes.
  std::atomic<int> stepMicroseconds{0};
  // Lookups asked of a step that ignores the stop while it waits, and its
  // answers in order: the ConfigID of the running assignment that holds the
  // block found, 0 when none was found.
  std::atomic<int> lookupsAsked{0};
  std::vector<DWORD> lookupAnswers;

  void Reset() {
    std::lock_guard lock(mutex);
    visits.clear();
    active.clear();
    mostAtOnceOnOneObject = 0;
    hold = false;
    ignoreStop = false;
    stopIgnoredOn.clear();
    inStep = 0;
    stepMicroseconds = 0;
    lookupsAsked = 0;
    lookupAnswers.clear();
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return visits.size();
  }
  std::vector<Visit> Visits() {
    std::lock_guard lock(mutex);
    return visits;
  }
  // Asks the step that ignores the stop for one more lookup and waits for
  // its answer; 0xFFFFFFFF when none comes.
  DWORD AskLookup() {
    const size_t before = Answers().size();
    ++lookupsAsked;
    DWORD answer = 0xFFFFFFFF;
    platform_test::WaitFor(
        [&] {
          const std::vector<DWORD> answers = Answers();
          if (answers.size() <= before) return false;
          answer = answers[before];
          return true;
        },
        std::chrono::seconds(180), std::chrono::microseconds(500));
    return answer;
  }
  std::vector<DWORD> Answers() {
    std::lock_guard lock(mutex);
    return lookupAnswers;
  }
};
Recorder g_recorder;

std::string Narrow(const CString& text) {
  std::string out;
  for (const char16_t c : text.view()) out.push_back(static_cast<char>(c));
  return out;
}

class CProcessorStep : public CVOKAction {
  DECLARE_DYNCREATE(CProcessorStep)

 public:
  CProcessorStep() : CVOKAction(11990021) {}
  BOOL Execute(CVOKObject* object) override {
    auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
    if (file == nullptr) return ErrorFail();
    CVOKString path;
    if (!file->ReadNamedValue(u"FullPath", &path)) return ErrorFailFrom(file);
    const std::string name = fs::path(Narrow(path.GetCString())).filename().string();
    auto* assignment = static_cast<CZPVOKAssignment*>(FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignment)));
    {
      std::lock_guard lock(g_recorder.mutex);
      g_recorder.visits.push_back({assignment != nullptr ? assignment->GetConfigID() : 0, name, GetCurrentThreadId()});
      g_recorder.mostAtOnceOnOneObject = std::max(g_recorder.mostAtOnceOnOneObject, ++g_recorder.active[name]);
    }
    ++g_recorder.inStep;
    if (const int micros = g_recorder.stepMicroseconds.load())
      std::this_thread::sleep_for(std::chrono::microseconds(micros));
    auto ignoresStop = [&] {
      const std::string& only = g_recorder.stopIgnoredOn;
      return g_recorder.ignoreStop.load() && (only.empty() || name.ends_with(only));
    };
    while (g_recorder.hold.load()) {
      if (!ignoresStop() && CheckPauseAndStop()) break;
      if (ignoresStop()) AnswerLookups();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    --g_recorder.inStep;
    std::lock_guard lock(g_recorder.mutex);
    --g_recorder.active[name];
    return TRUE;
  }

 private:
  // Looks up, from the step's place in its worker, the marker block of the
  // running assignment that holds one, as a placeholder of a report would.
  void AnswerLookups() {
    while (static_cast<int>(g_recorder.Answers().size()) < g_recorder.lookupsAsked.load()) {
      DWORD answer = 0;
      auto* found = DYNAMIC_DOWNCAST(
          CVOKInfoBlock, VOKFindByLookup(this, CVOKLookup(CString(u"AssignmentsProcessing.Marker")), FALSE));
      if (found != nullptr) {
        if (const auto* running = DYNAMIC_DOWNCAST(CZPVOKAssignment, found->GetParent())) {
          answer = running->GetConfigID();
        }
      }
      ClearErrors();
      std::lock_guard lock(g_recorder.mutex);
      g_recorder.lookupAnswers.push_back(answer);
    }
  }
};
IMPLEMENT_DYNCREATE(CProcessorStep, CVOKAction)

// A block an assignment carries for lookups to find.
class CProcessorMarker : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CProcessorMarker)

 public:
  CProcessorMarker() : CVOKInfoBlock(11990022) {}
};
IMPLEMENT_DYNCREATE(CProcessorMarker, CVOKInfoBlock)

// The worker of the files kind: each copy it carries takes the object once;
// between copies it answers hold, pause and stop requests.
class CFilesWorker : public CZPVOKAssignmentsProcessorThread {
  DECLARE_DYNCREATE(CFilesWorker)

 public:
  BOOL RunProcess(CVOKObject* object) override {
    auto* item = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    if (item == nullptr) return ErrorFail();
    std::set<CZPVOKAssignment*> done;
    for (;;) {
      if (HoldAtSafePoint() || CheckPauseAndStop()) return TRUE;
      CZPVOKAssignment* next = nullptr;
      for (INT i = 0; next == nullptr && GetThreadAssignmentAt(i) != nullptr; ++i) {
        if (done.count(GetThreadAssignmentAt(i)) == 0) next = GetThreadAssignmentAt(i);
      }
      if (next == nullptr) return TRUE;
      done.insert(next);
      next->ProcessItem(item);
    }
  }
};
IMPLEMENT_DYNCREATE(CFilesWorker, CZPVOKAssignmentsProcessorThread)

class CFilesProcessor : public CZPVOKAssignmentsProcessor {
 public:
  CFilesProcessor() {
    SetThreadClass(RUNTIME_CLASS(CFilesWorker));
    SetObjectClass(RUNTIME_CLASS(CZIBVOKFile));
  }
};

// The processor's cycle, counted by the refreshes of the configured
// assignments.
std::atomic<int> g_cycle{0};

// An interval log that notes the cycle of each of its saves.
class CCountedIntervalLog : public CZIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CCountedIntervalLog)

 public:
  BOOL SaveConfig(BOOL cache) override {
    {
      std::lock_guard lock(g_mutex);
      g_saveCycles.push_back(g_cycle.load());
    }
    return CZIBVOKAssignmentIntervalLog::SaveConfig(cache);
  }
  static std::vector<int> SaveCycles() {
    std::lock_guard lock(g_mutex);
    return g_saveCycles;
  }
  static std::mutex g_mutex;
  static std::vector<int> g_saveCycles;
};
std::mutex CCountedIntervalLog::g_mutex;
std::vector<int> CCountedIntervalLog::g_saveCycles;
IMPLEMENT_DYNCREATE(CCountedIntervalLog, CZIBVOKAssignmentIntervalLog)

class CFilesAssignment : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CFilesAssignment)

 public:
  CFilesAssignment() { SetObjectClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile))); }
};
IMPLEMENT_DYNCREATE(CFilesAssignment, CZPVOKAssignment)

// The configured assignments. Their refresh stands for the files: changes
// the test queues are made on the processor's thread when it refreshes.
class CConfiguredAssignments : public CZIBVOKAssignments {
  DECLARE_DYNCREATE(CConfiguredAssignments)

 public:
  using Change = std::function<void(CConfiguredAssignments&)>;
  BOOL ConfigReadSubBlockFiles(BOOL, BOOL* changed) override {
    std::vector<Change> changes;
    {
      std::lock_guard lock(m_mutex);
      changes.swap(m_changes);
    }
    for (Change& change : changes) change(*this);
    if (changed != nullptr) *changed = changes.empty() ? FALSE : TRUE;
    g_cycle = ++m_refreshes;
    return TRUE;
  }
  void Queue(Change change) {
    std::lock_guard lock(m_mutex);
    m_changes.push_back(std::move(change));
  }
  int Refreshes() const { return m_refreshes.load(); }
  CZPVOKAssignment* Find(DWORD configId) {
    return DYNAMIC_DOWNCAST(CZPVOKAssignment, FindBlockByConfigID(configId, FALSE));
  }

 private:
  std::mutex m_mutex;
  std::vector<Change> m_changes;
  std::atomic<int> m_refreshes{0};
};

IMPLEMENT_DYNCREATE(CConfiguredAssignments, CZIBVOKAssignments)

// The service the processor works for: it names the executable folder and
// keeps the log lines of its processes.
class CProcessorService : public CVOKInfoBlock {
 public:
  CProcessorService() { AddDataItem(&m_folder, CVOKString(u"ExecutableFolder"), kItemNotSaved); }
  BOOL WriteEventLog(CVOKEventLogItem* item) override {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(Narrow(item->m_text.GetCString()));
    return TRUE;
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  int CountLines(const std::string& text) {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), text));
  }
  CVOKString m_folder;

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Virtual time that also lets a little real time pass per sleep, so that
// the workers' real work keeps pace with the processor's polls.
class CSteppingClock final : public platform::Clock {
 public:
  CSteppingClock() : m_previous(platform::InstallClock(this)) {}
  ~CSteppingClock() override { platform::InstallClock(m_previous); }
  ULONGLONG MonotonicMs() override { return m_virtual.MonotonicMs(); }
  ULONGLONG UtcFileTime() override { return m_virtual.UtcFileTime(); }
  void SleepMs(DWORD ms) override {
    m_virtual.SleepMs(ms);
    const bool slow = m_slowThread.load() != 0 && m_slowThread.load() == GetCurrentThreadId();
    std::this_thread::sleep_for(std::chrono::milliseconds(slow ? 100 : 1));
  }
  // The thread whose sleeps take 100 ms of real time: one that waits for
  // real work of others by counting its own sleeps.
  void SetSlowThread(DWORD threadId) { m_slowThread.store(threadId); }

 private:
  platform::VirtualClock m_virtual;
  platform::Clock* m_previous;
  std::atomic<DWORD> m_slowThread{0};
};

// Waits in real time until the test holds; FALSE after 180 s.
template <class Test>
bool WaitFor(Test test) {
  return platform_test::WaitFor(test, std::chrono::seconds(180), std::chrono::microseconds(500));
}

class AssignmentsProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords, &ServiceClassRecords};
    RegisterAllClasses(kLibraries);
    InitServiceLibrary();
    g_recorder.Reset();
    g_cycle = 0;
    {
      std::lock_guard lock(CCountedIntervalLog::g_mutex);
      CCountedIntervalLog::g_saveCycles.clear();
    }
    m_root = fs::path(m_machine.Path());
    g_files = m_root / "files";
    fs::create_directories(g_files);
    fs::create_directories(m_root / "drive_c" / "Settings");
    fs::create_directories(m_root / "service");
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
    m_app.SetText(15001249, u"Logs");
    for (const auto& [id, text] : std::initializer_list<std::pair<DWORD, const char16_t*>>{
             {CZPVOKAssignmentsProcessor::kTextStarts, u"Processor starts"},
             {CZPVOKAssignmentsProcessor::kTextEnds, u"Processor ends"},
             {CZPVOKAssignmentsProcessor::kTextPaused, u"Processor paused"},
             {CZPVOKAssignmentsProcessor::kTextContinued, u"Processor continued"},
             {CZPVOKAssignmentsProcessor::kTextAssignmentStarted, u"Assignment started"},
             {CZPVOKAssignmentsProcessor::kTextAssignmentEnded, u"Assignment ended"},
             {CZPVOKAssignmentsProcessor::kTextAssignmentChanged, u"Assignment changed"},
             {CZPVOKAssignmentsProcessor::kTextIntervalCompleted, u"Interval completed"},
             {CZPVOKAssignmentsProcessor::kTextThreadStarted, u"Worker started"}}) {
      m_app.SetText(id, text);
    }
    m_service.m_folder = CString(platform_test::WindowsPathOf(m_root / "service"));
    m_service.AddSubBlock(&m_configured, 0, CString(u"Assignments"));
    m_service.AddSubBlock(&m_processor, 0, CString(u"Processor"));
    AssignmentObjectKinds().collectObjects = &CollectFiles;
    AssignmentObjectKinds().recordClassOf = &FileRecordClass;
  }
  void TearDown() override {
    if (m_started) StopProcessor();
    if (HasFailure()) {
      for (const std::string& line : m_service.Lines()) std::cout << "log: " << line << "\n";
    }
  }

  void AddFiles(int count, const std::string& prefix = "f") {
    for (int i = 0; i < count; ++i) {
      std::ofstream(g_files / (prefix + std::to_string(1000 + i) + ".txt")) << i;
    }
  }

  // A configured assignment over the folder: a once-schedule whose window
  // opens at the offset (minutes from now) and lasts six hours.
  CZPVOKAssignment* Configure(DWORD configId, int startMinutes = -60, DWORD scheduleType = CZCVOKSchedule::kOnce) {
    auto* assignment =
        static_cast<CZPVOKAssignment*>(m_configured.CreateSubBlock(RUNTIME_CLASS(CFilesAssignment), 1, CString(), -1));
    assignment->SetConfigID(configId);
    const CVOKString name(CString(u"Assignment ") +
                          CString(std::u16string(1, static_cast<char16_t>(u'0' + configId % 10))));
    assignment->SetDataItemValue(u"DisplayName", &name);
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    CVOKTime start = CVOKTime::GetCurrentTime();
    start.AddMinutes(startMinutes);
    start.SetSecond(0);
    const mDWORD type(scheduleType);
    EXPECT_TRUE(schedule.SetDataItemValue(u"ScheduleType", &type));
    EXPECT_TRUE(schedule.SetDataItemValue(u"StartDate", &start));
    EXPECT_TRUE(schedule.SetDataItemValue(u"TimeStart", &start));
    const CVOKTimeSpan duration(0, 6, 0, 0);
    EXPECT_TRUE(schedule.SetDataItemValue(u"TimeDuration", &duration));
    EXPECT_NE(assignment->CreateSubBlock(RUNTIME_CLASS(CCountedIntervalLog), 0, CString(u"IntervalLog"), -1), nullptr);
    EXPECT_NE(assignment->CreateSubBlock(RUNTIME_CLASS(CProcessorStep), 0, CString(u"Step"), -1), nullptr);
    const CVOKTime modified = CVOKTime::GetCurrentTime();
    assignment->SetDataItemValue(u"LastModifiedTime", &modified);
    return assignment;
  }

  void StartProcessor() {
    ASSERT_TRUE(m_processor.Run(&m_configured, TRUE));
    m_started = true;
  }
  void StopProcessor() {
    m_processor.SetStopRequest();
    ASSERT_TRUE(WaitFor([&] { return m_processor.IsDone(); }));
    m_started = false;
  }
  // Waits until the processor has begun the cycle after `cycles` more.
  bool WaitCycles(int cycles) {
    const int target = m_configured.Refreshes() + cycles;
    return WaitFor([&] { return m_configured.Refreshes() >= target; });
  }

  // The statuses the assignment's stored log holds, in list order. A poll
  // while the processor writes the log (`mustRead` false) may meet a log
  // between two writes: it answers nothing and is asked again.
  // The reader hangs below the service by its parent link only: the
  // processor's threads walk the service's sub-blocks while they run, so the
  // test does not add to them.
  std::vector<DWORD> StoredStatuses(DWORD configId, DWORD* logStatus = nullptr, bool mustRead = true,
                                    CVOKTime* endActual = nullptr) {
    CConfiguredAssignments readers;
    readers.SetParentLink(&m_service);
    auto* reader =
        static_cast<CZPVOKAssignment*>(readers.CreateSubBlock(RUNTIME_CLASS(CFilesAssignment), 1, CString(), -1));
    reader->SetConfigID(configId);
    auto* log = static_cast<CZIBVOKAssignmentIntervalLog*>(
        reader->CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(u"IntervalLog"), -1));
    log->SetConfigID(configId);
    log->GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CProcessorFileRecord));
    std::vector<DWORD> statuses;
    const bool read = VOKConfigReadIfNeeded(*log, CString(), FALSE) != FALSE;
    if (mustRead) {
      EXPECT_TRUE(read);
    } else if (!read) {
      readers.SetParentLink(nullptr);
      return statuses;
    }
    if (logStatus != nullptr) *logStatus = log->GetStatus();
    if (endActual != nullptr) *endActual = log->GetTimeEndActual();
    CVOKArrayPtr records;
    reader->CollectLogProcessingData(records);
    for (INT i = 0; i < records.GetCount(); ++i) {
      statuses.push_back(static_cast<CVOKInfoBlockAssociatedProcessing*>(records.GetAt(i))->m_status.GetValue());
    }
    readers.SetParentLink(nullptr);
    return statuses;
  }

  fs::path StatusFile(DWORD classId) const {
    return m_root / "drive_c" / "Settings" / (std::to_string(classId) + "00000001.dat");
  }

  platform::ScopedMachineRoot m_machine;
  CSteppingClock m_clock;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CVOKScopedSeam<VOKAssignmentObjectKinds> m_kinds{AssignmentObjectKinds()};
  fs::path m_root;
  CProcessorService m_service;
  CConfiguredAssignments m_configured;
  CFilesProcessor m_processor;
  bool m_started = false;
};

using A = CZPVOKAssignment;

TEST_F(AssignmentsProcessorTest, AScheduleThatComesDueIsStartedAndEveryObjectProcessedOnce) {
  AddFiles(5);
  Configure(1, 3);  // due in three minutes
  // Never started by this processor: run-now and real-time schedules.
  Configure(2, -60, CZCVOKSchedule::kImmediate);
  Configure(3, -60, CZCVOKSchedule::kRealTime);
  StartProcessor();

  ASSERT_TRUE(WaitCycles(2));
  EXPECT_EQ(m_service.CountLines("Assignment started"), 0);
  EXPECT_EQ(g_recorder.Count(), 0u);

  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 5; }));
  ASSERT_TRUE(WaitCycles(2));
  EXPECT_EQ(m_service.CountLines("Assignment started"), 1);
  EXPECT_EQ(m_service.CountLines("Worker started"), 5);
  std::set<std::string> files;
  for (const Visit& visit : g_recorder.Visits()) {
    EXPECT_EQ(visit.assignment, 1u);
    files.insert(visit.file);
  }
  EXPECT_EQ(files.size(), 5u);
  EXPECT_EQ(g_recorder.Count(), 5u);
  // The console's file lists the scheduled assignment, not the others.
  std::ifstream scheduled(StatusFile(CZIBVOKAssignmentsProcessorDataAssignments::kClassID), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(scheduled)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty());

  StopProcessor();
  DWORD logStatus = 0;
  EXPECT_EQ(StoredStatuses(1, &logStatus), std::vector<DWORD>(5, A::kObjectCompleted));
  EXPECT_EQ(logStatus, CZIBVOKAssignmentIntervalLog::kStatusCompleted);
  // After the stop the console shows no scheduled assignment and no worker.
  EXPECT_FALSE(fs::exists(StatusFile(CZIBVOKAssignmentsProcessorDataAssignments::kClassID)));
  EXPECT_FALSE(fs::exists(StatusFile(CZIBVOKAssignmentsProcessorDataThreadsRunning::kClassID)));
  EXPECT_EQ(m_service.CountLines("Processor ends"), 1);
}

TEST_F(AssignmentsProcessorTest, AnObjectIsNeverWithTwoWorkersAndSharedObjectsShareOneWorker) {
  AddFiles(6);
  g_recorder.stepMicroseconds = 2000;
  Configure(1);
  Configure(2);
  Configure(3, 1);  // comes due while the others run
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 18; })) << g_recorder.Count();
  ASSERT_TRUE(WaitCycles(2));
  StopProcessor();

  const std::vector<Visit> visits = g_recorder.Visits();
  EXPECT_EQ(visits.size(), 18u);
  std::map<std::pair<DWORD, std::string>, int> perPair;
  std::map<std::string, std::set<DWORD>> threadsOfFile;
  for (const Visit& visit : visits) {
    ++perPair[{visit.assignment, visit.file}];
    threadsOfFile[visit.file].insert(visit.thread);
  }
  EXPECT_EQ(perPair.size(), 18u);
  for (const auto& [pair, count] : perPair) EXPECT_EQ(count, 1) << pair.first << " " << pair.second;
  EXPECT_EQ(g_recorder.mostAtOnceOnOneObject, 1);
  // The first two assignments take every object together, on one worker.
  for (const Visit& visit : visits) {
    if (visit.assignment != 1) continue;
    for (const Visit& other : visits) {
      if (other.assignment == 2 && other.file == visit.file) {
        EXPECT_EQ(other.thread, visit.thread) << visit.file;
      }
    }
  }
  for (DWORD id : {1u, 2u, 3u}) EXPECT_EQ(StoredStatuses(id), std::vector<DWORD>(6, A::kObjectCompleted)) << id;
}

TEST_F(AssignmentsProcessorTest, AChangedConfigurationRestartsItsAssignmentOnce) {
  AddFiles(10);
  Configure(1);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 2; }));
  // The administrator saves the assignment again.
  m_configured.Queue([](CConfiguredAssignments& configured) {
    CZPVOKAssignment* assignment = configured.Find(1);
    CVOKTime modified = CVOKTime::GetCurrentTime();
    modified.AddMinutes(1);
    assignment->SetDataItemValue(u"LastModifiedTime", &modified);
  });
  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 10; })) << g_recorder.Count();
  ASSERT_TRUE(WaitCycles(3));
  StopProcessor();

  EXPECT_EQ(m_service.CountLines("Assignment changed"), 1);
  EXPECT_EQ(m_service.CountLines("Assignment started"), 1);
  // Ended once for the restart and once at the stop.
  EXPECT_EQ(m_service.CountLines("Assignment ended"), 2);
  // The restarted copy went on from the log: nothing was taken twice.
  std::set<std::string> files;
  for (const Visit& visit : g_recorder.Visits()) EXPECT_TRUE(files.insert(visit.file).second) << visit.file;
  EXPECT_EQ(files.size(), 10u);
  EXPECT_EQ(StoredStatuses(1), std::vector<DWORD>(10, A::kObjectCompleted));
}

TEST_F(AssignmentsProcessorTest, AnAssignmentWhoseConfigurationGoesIsEndedAndItsWorkerStopped) {
  AddFiles(3);
  g_recorder.hold = true;
  Configure(1);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.inStep.load() == 1; }));
  m_configured.Queue([](CConfiguredAssignments& configured) { configured.RemoveSubBlock(configured.Find(1)); });
  // The processor waits for the worker's safe point, which comes once its
  // object is done.
  ASSERT_TRUE(WaitFor([&] { return m_service.CountLines("Assignment ended") == 1; }));
  g_recorder.hold = false;
  ASSERT_TRUE(WaitCycles(2));
  StopProcessor();
  EXPECT_EQ(g_recorder.Count(), 1u);
  std::vector<DWORD> statuses = StoredStatuses(1);
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], A::kObjectCompleted);
  EXPECT_EQ(statuses[1], A::kObjectNotProcessed);
  EXPECT_EQ(statuses[2], A::kObjectNotProcessed);
}

TEST_F(AssignmentsProcessorTest, APauseHoldsTheWorkersUntilContinued) {
  AddFiles(12);
  g_recorder.stepMicroseconds = 200;
  Configure(1);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 3; }));
  m_processor.RequestPause(FALSE);
  ASSERT_TRUE(WaitFor([&] { return m_service.CountLines("Processor paused") == 1; }));
  ASSERT_TRUE(WaitFor([&] { return m_processor.IsPaused(); }));
  // A worker busy with its object finishes it; after that nothing moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const size_t paused = g_recorder.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(g_recorder.Count(), paused);
  EXPECT_LT(paused, 12u);

  m_processor.ClearPauseRequest();
  ASSERT_TRUE(WaitFor([&] { return m_service.CountLines("Processor continued") == 1; }));
  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 12; })) << g_recorder.Count();
  ASSERT_TRUE(WaitCycles(2));
  StopProcessor();
  EXPECT_EQ(StoredStatuses(1), std::vector<DWORD>(12, A::kObjectCompleted));
}

TEST_F(AssignmentsProcessorTest, AStopEndsBusyWorkersAndKeepsTheirObjectsPending) {
  AddFiles(4);
  g_recorder.hold = true;  // every step waits until it is stopped
  Configure(1);
  Configure(2, -60);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.inStep.load() >= 1; }));
  StopProcessor();
  EXPECT_FALSE(m_processor.HasThreadsLeftRunning());
  EXPECT_EQ(m_processor.GetThreads().GetSubBlockCountDirect(), 0);
  EXPECT_EQ(m_processor.GetRunningAssignments().GetSubBlockCountDirect(), 0);
  // One worker carried the first object for both: the first assignment's
  // step was interrupted, the second never began it. Both stay pending.
  using S = std::vector<DWORD>;
  EXPECT_EQ(StoredStatuses(1),
            (S{A::kObjectStopped, A::kObjectNotProcessed, A::kObjectNotProcessed, A::kObjectNotProcessed}));
  EXPECT_EQ(StoredStatuses(2), S(4, A::kObjectNotProcessed));
  EXPECT_FALSE(fs::exists(StatusFile(CZIBVOKAssignmentsProcessorDataThreadsRunning::kClassID)));
}

TEST_F(AssignmentsProcessorTest, AWorkerThatIgnoresTheStopIsLeftRunningWithWhatItUses) {
  AddFiles(3);
  g_recorder.hold = true;
  g_recorder.ignoreStop = true;
  Configure(1);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.inStep.load() == 1; }));
  const ULONGLONG before = platform::CurrentClock().MonotonicMs();
  StopProcessor();
  EXPECT_GE(platform::CurrentClock().MonotonicMs() - before, CZPVOKAssignmentsProcessor::kThreadEndWaitMs);
  EXPECT_TRUE(m_processor.HasThreadsLeftRunning());
  bool logged = false;
  for (const CString& line : m_app.LogLines()) logged |= line.Find(u"did not end within 20 seconds") >= 0;
  EXPECT_TRUE(logged);

  // Let go, the worker ends its object in the log it kept.
  g_recorder.hold = false;
  ASSERT_TRUE(WaitFor([&] { return !m_processor.HasThreadsLeftRunning(); }));
  const std::vector<DWORD> statuses = StoredStatuses(1);
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], A::kObjectStopped);
}

// Two workers, one ignoring the stop. Its lookups climb from its own blocks
// into the processor's tree, so the stop leaves every block there (the
// other worker's, the running copies) while it runs, and it still finds
// them. A new run starts nothing beside it; once it has ended, what was
// kept goes and the run goes on from the logs, each object once more per
// assignment where it was not done.
TEST_F(AssignmentsProcessorTest, AWorkerLeftRunningStillFindsTheBlocksAroundItUntilItEnds) {
  AddFiles(3);
  g_recorder.hold = true;
  g_recorder.ignoreStop = true;
  g_recorder.stopIgnoredOn = "f1000.txt";
  Configure(1);
  // Due a minute later, while the first assignment's worker holds the first
  // object: the next one goes to a second worker, with both assignments.
  CZPVOKAssignment* second = Configure(2, 1);
  ASSERT_NE(second->CreateSubBlock(RUNTIME_CLASS(CProcessorMarker), 0, CString(u"Marker"), -1), nullptr);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.inStep.load() == 2; }));
  StopProcessor();
  ASSERT_TRUE(m_processor.HasThreadsLeftRunning());
  EXPECT_EQ(m_processor.CountThreads(), 2) << "the ended worker's block stays";
  EXPECT_EQ(m_processor.GetRunningAssignments().GetSubBlockCountDirect(), 2);
  // The stop settled what had ended as any stop does.
  EXPECT_EQ(m_service.CountLines("Assignment ended"), 2);
  using S = std::vector<DWORD>;
  EXPECT_EQ(StoredStatuses(1), (S{A::kObjectStarted, A::kObjectStopped, A::kObjectNotProcessed}));
  EXPECT_EQ(StoredStatuses(2), S(3, A::kObjectNotProcessed));
  EXPECT_EQ(g_recorder.AskLookup(), 2u) << "the left worker finds the other running assignment";

  // A new run starts no assignment and no worker while it runs, and its
  // stop ends nothing a second time.
  StartProcessor();
  ASSERT_TRUE(WaitCycles(3));
  EXPECT_EQ(g_recorder.AskLookup(), 2u);
  EXPECT_EQ(m_service.CountLines("Assignment started"), 2);
  EXPECT_EQ(m_service.CountLines("Worker started"), 2);
  StopProcessor();
  EXPECT_EQ(m_service.CountLines("Assignment ended"), 2);
  EXPECT_TRUE(m_processor.HasThreadsLeftRunning());
  EXPECT_EQ(m_processor.CountThreads(), 2);
  EXPECT_EQ(m_processor.GetRunningAssignments().GetSubBlockCountDirect(), 2);
  EXPECT_EQ(g_recorder.AskLookup(), 2u);

  // Let go, it ends; the kept blocks go and a run goes on.
  StartProcessor();
  g_recorder.hold = false;
  ASSERT_TRUE(WaitFor([&] {
    return StoredStatuses(1, nullptr, false) == S(3, A::kObjectCompleted) &&
           StoredStatuses(2, nullptr, false) == S(3, A::kObjectCompleted);
  }));
  ASSERT_TRUE(WaitCycles(2));
  EXPECT_EQ(m_service.CountLines("Assignment started"), 4);
  EXPECT_EQ(g_recorder.Answers(), (S{2, 2, 2}));
  StopProcessor();
  EXPECT_FALSE(m_processor.HasThreadsLeftRunning());
  EXPECT_EQ(m_processor.CountThreads(), 0);
  EXPECT_EQ(m_processor.GetRunningAssignments().GetSubBlockCountDirect(), 0);
  // The objects the stop interrupted were taken again, the others once.
  std::map<std::pair<DWORD, std::string>, int> visits;
  for (const Visit& visit : g_recorder.Visits()) {
    ++visits[{visit.assignment, visit.file.substr(visit.file.rfind('\\') + 1)}];
  }
  const std::map<std::pair<DWORD, std::string>, int> expected{{{1, "f1000.txt"}, 2}, {{1, "f1001.txt"}, 2},
                                                              {{1, "f1002.txt"}, 1}, {{2, "f1000.txt"}, 1},
                                                              {{2, "f1001.txt"}, 1}, {{2, "f1002.txt"}, 1}};
  EXPECT_EQ(visits, expected);
}

TEST_F(AssignmentsProcessorTest, TheLogsAreSavedAndRefreshedEveryFifteenthCycle) {
  AddFiles(3);
  Configure(1);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 3; }));
  // Every object is done and the run closed: from now on only the
  // processor saves the log.
  DWORD status = CZIBVOKAssignmentIntervalLog::kStatusOpen;
  ASSERT_TRUE(WaitFor([&] {
    StoredStatuses(1, &status, false);
    return status == CZIBVOKAssignmentIntervalLog::kStatusCompleted;
  }));
  ASSERT_TRUE(WaitCycles(1));
  const size_t before = CCountedIntervalLog::SaveCycles().size();
  const int cycle = m_configured.Refreshes();
  AddFiles(1, "g");
  // The next fifteenth cycle saves the log and takes in the new file.
  ASSERT_TRUE(WaitFor([&] { return g_recorder.Count() >= 4; }));
  const int fifteenth = (cycle / 15 + 1) * 15;
  const std::vector<int> saves = CCountedIntervalLog::SaveCycles();
  ASSERT_GT(saves.size(), before);
  EXPECT_EQ(saves[before], fifteenth);
  // And the one after it too.
  ASSERT_TRUE(WaitFor([&] { return m_configured.Refreshes() > fifteenth + 15; }));
  const std::vector<int> later = CCountedIntervalLog::SaveCycles();
  StopProcessor();
  EXPECT_NE(std::find(later.begin(), later.end(), fifteenth + 15), later.end());
  for (size_t i = before; i < later.size(); ++i) {
    // Only the new file's worker saves between them.
    if (later[i] % 15 != 0 && later[i] <= fifteenth + 15) {
      EXPECT_LT(later[i], fifteenth + 15) << later[i];
    }
  }
  EXPECT_EQ(g_recorder.Count(), 4u);
  EXPECT_EQ(StoredStatuses(1), std::vector<DWORD>(4, A::kObjectCompleted));
}

}  // namespace assignments_processor_tests

namespace assignments_processor_tests {

// --- Under the service process ---------------------------------------------------------------------

fs::path g_serviceFolder;

// The processor of a service block over the folder of files: its lookup
// finds the block's configured assignments, as the kinds of objects do.
class CServiceFilesProcessor : public CFilesProcessor {
  DECLARE_DYNCREATE(CServiceFilesProcessor)

 public:
  CServiceFilesProcessor() { SetLookup(CVOKLookup(RUNTIME_CLASS(CConfiguredAssignments))); }
  BOOL RunProcess(CVOKObject* object) override;
};

class CFilesServiceBlock : public CZIBVOKService {
  DECLARE_DYNCREATE(CFilesServiceBlock)

 public:
  CFilesServiceBlock() : CZIBVOKService(kClassID, nullptr) {
    AddDataItem(&m_folder, CVOKString(u"ExecutableFolder"), kItemNotSaved);
    AddSubBlock(&m_configured, 0, CString(u"ConfiguredAssignments"));
    AddChildProcess(RUNTIME_CLASS(CServiceFilesProcessor));
  }
  ~CFilesServiceBlock() override {
    // The processor goes before the assignments it works on.
    for (INT i = GetSubBlockCountDirect() - 1; i >= 0; --i) {
      if (GetSubBlockAt(i)->IsKindOf(RUNTIME_CLASS(CZPVOKAssignmentsProcessor))) RemoveSubBlockAt(i);
    }
    RemoveSubBlock(&m_configured);
  }
  CVOKString m_folder;
  CConfiguredAssignments m_configured;
};
IMPLEMENT_DYNCREATE(CFilesServiceBlock, CZIBVOKService)

BOOL CServiceFilesProcessor::RunProcess(CVOKObject* object) {
  auto* block = static_cast<CFilesServiceBlock*>(FindAncestorOfClass(RUNTIME_CLASS(CFilesServiceBlock)));
  if (block == nullptr) return ErrorFail();
  block->m_folder = CString(platform_test::WindowsPathOf(g_serviceFolder));
  if (block->m_configured.GetSubBlockCountDirect() == 0) {
    auto* assignment = static_cast<CZPVOKAssignment*>(
        block->m_configured.CreateSubBlock(RUNTIME_CLASS(CFilesAssignment), 1, CString(), -1));
    assignment->SetConfigID(7);
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    CVOKTime start = CVOKTime::GetCurrentTime();
    start.AddHours(-1);
    const mDWORD once(CZCVOKSchedule::kOnce);
    schedule.SetDataItemValue(u"ScheduleType", &once);
    schedule.SetDataItemValue(u"StartDate", &start);
    schedule.SetDataItemValue(u"TimeStart", &start);
    const CVOKTime modified = CVOKTime::GetCurrentTime();
    assignment->SetDataItemValue(u"LastModifiedTime", &modified);
    assignment->CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(u"IntervalLog"), -1);
    assignment->CreateSubBlock(RUNTIME_CLASS(CProcessorStep), 0, CString(u"Step"), -1);
  }
  return CFilesProcessor::RunProcess(object);
}
IMPLEMENT_DYNCREATE(CServiceFilesProcessor, CZPVOKAssignmentsProcessor)

class CSilentService : public CVOKService {
 public:
  CSilentService() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CFilesServiceBlock));
    SetGlobalService(this);
  }
  ~CSilentService() override { SetGlobalService(nullptr); }
};

// The service waits for its children a bounded time; a processor whose
// worker ignores the stop stays one of them until that worker ends, so the
// service keeps every object the worker uses.
TEST_F(AssignmentsProcessorTest, TheServiceLeavesAProcessorWithAWorkerLeftRunningToItsStop) {
  AddFiles(2);
  g_serviceFolder = m_root / "service";
  g_recorder.hold = true;
  g_recorder.ignoreStop = true;
  CZIBVOKThreadInfo mainInfo;
  VOKSetMainThreadInfo(GetCurrentThreadId(), &mainInfo);
  CSilentService service;
  // The service's passes over its children take real time, as the
  // processor's wait for its worker does.
  m_clock.SetSlowThread(GetCurrentThreadId());
  auto process = std::make_unique<CZPVOKService>();
  std::thread stopper([&] {
    WaitFor([&] { return g_recorder.inStep.load() == 1; });
    mainInfo.SetStop(TRUE);
  });
  EXPECT_TRUE(process->Run(process.get(), FALSE));
  stopper.join();
  EXPECT_TRUE(process->HasChildrenLeftRunning());

  CZIBVOKService* block = process->FindServiceBlock(&service);
  ASSERT_NE(block, nullptr);
  auto* processor =
      static_cast<CZPVOKAssignmentsProcessor*>(static_cast<CVOKInfoBlock*>(block->GetChildProcesses().GetAt(0)));
  EXPECT_TRUE(processor->IsEnded());

  EXPECT_TRUE(processor->HasThreadsLeftRunning());
  g_recorder.hold = false;
  ASSERT_TRUE(WaitFor([&] { return !processor->HasThreadsLeftRunning(); }));
  process.reset();
  VOKSetMainThreadInfo(0, nullptr);
  EXPECT_EQ(g_recorder.Count(), 1u);
}

// A service killed while a worker had an object begun leaves the object
// "started" in the stored log. The next run of the interval finds no worker
// of its own on it: the object was interrupted, and it is processed again
// with the others still open, so that the interval completes.
TEST_F(AssignmentsProcessorTest, AnObjectLeftStartedByAKilledRunIsTakenAgainByTheNextRun) {
  AddFiles(3);
  g_recorder.hold = true;
  Configure(1);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.inStep.load() == 1; }));
  // The files as the kill leaves them: the first object started, its
  // start made durable before its step ran.
  using S = std::vector<DWORD>;
  ASSERT_EQ(StoredStatuses(1), (S{A::kObjectStarted, A::kObjectNotProcessed, A::kObjectNotProcessed}));
  const fs::path logs = m_root / "service" / "Processing";
  const fs::path killed = m_root / "killed";
  fs::copy(logs, killed, fs::copy_options::recursive);
  StopProcessor();
  fs::remove_all(logs);
  fs::copy(killed, logs, fs::copy_options::recursive);
  ASSERT_EQ(StoredStatuses(1)[0], A::kObjectStarted);

  g_recorder.hold = false;
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return StoredStatuses(1, nullptr, false) == S(3, A::kObjectCompleted); }))
      << StoredStatuses(1)[0];
  StopProcessor();
  // The interrupted object twice (once in each run), the others once.
  std::map<std::string, int> visits;
  for (const Visit& visit : g_recorder.Visits()) ++visits[visit.file.substr(visit.file.rfind('\\') + 1)];
  EXPECT_EQ(visits, (std::map<std::string, int>{{"f1000.txt", 2}, {"f1001.txt", 1}, {"f1002.txt", 1}}));
}

// The last open object of an interval left started by a killed run: the
// restarted processor does not take the interval for completed, and the
// object is processed again.
TEST_F(AssignmentsProcessorTest, AnIntervalWhoseLastObjectAKilledRunLeftStartedIsNotCompletedUntilItIsDone) {
  AddFiles(1);
  g_recorder.hold = true;
  Configure(1);
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return g_recorder.inStep.load() == 1; }));
  const fs::path logs = m_root / "service" / "Processing";
  const fs::path killed = m_root / "killed";
  fs::copy(logs, killed, fs::copy_options::recursive);
  StopProcessor();
  fs::remove_all(logs);
  fs::copy(killed, logs, fs::copy_options::recursive);
  ASSERT_EQ(StoredStatuses(1), std::vector<DWORD>{A::kObjectStarted});

  g_recorder.hold = false;
  StartProcessor();
  ASSERT_TRUE(WaitFor([&] { return StoredStatuses(1, nullptr, false) == std::vector<DWORD>{A::kObjectCompleted}; }));
  StopProcessor();
  EXPECT_EQ(m_service.CountLines("Assignment started"), 2);
  EXPECT_EQ(m_service.CountLines("Interval completed"), 0) << "the interval's window is still open";
  EXPECT_EQ(g_recorder.Count(), 2u);
}

// A run whose objects are all done is closed then, while the service goes
// on: its stored log (and the text form written with it) says Completed,
// with its end, and the stop that follows later leaves that end as it is.
TEST_F(AssignmentsProcessorTest, ARunIsClosedWhenItsLastObjectIsDoneNotAtTheServicesStop) {
  AddFiles(3);
  Configure(1);
  StartProcessor();
  DWORD status = CZIBVOKAssignmentIntervalLog::kStatusOpen;
  CVOKTime end;
  ASSERT_TRUE(WaitFor([&] {
    return StoredStatuses(1, &status, false, &end) == std::vector<DWORD>(3, A::kObjectCompleted) &&
           status == CZIBVOKAssignmentIntervalLog::kStatusCompleted;
  })) << status;
  EXPECT_TRUE(end.IsValid());
  EXPECT_FALSE(m_processor.IsDone());
  ASSERT_TRUE(WaitCycles(3));
  StopProcessor();
  CVOKTime endAfterStop;
  EXPECT_EQ(StoredStatuses(1, &status, true, &endAfterStop), std::vector<DWORD>(3, A::kObjectCompleted));
  EXPECT_EQ(status, CZIBVOKAssignmentIntervalLog::kStatusCompleted);
  ASSERT_TRUE(endAfterStop.IsValid());
  EXPECT_FALSE(endAfterStop.IsAfter(end) || endAfterStop.IsBefore(end)) << "the stop moved the run's end";
}

}  // namespace assignments_processor_tests
