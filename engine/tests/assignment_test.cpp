// Assignments over a folder tree of files: a run processes every file once
// and records it in the interval log on disk; a stopped or killed run
// resumes from the log without losing an object and repeating at most the
// one in progress; a failed run reports the failure.
#include "engine/assignment.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "testsupport/build_paths.h"
#include "system/resources/resources.h"
#include "engine/assignment_interval_log.h"
#include "engine/assignment_interval_log_journal_internal.h"
#include "engine/tests/engine_fixture.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/block/names.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "testsupport/child_process.h"
#include "testsupport/file_object_kind.h"
#include "testsupport/text_log_fixture.h"

namespace assignment_tests {

namespace fs = std::filesystem;

// The entry of a file in an assignment's list: keyed by its full path, with
// its processing record from the start.
class CTestFileRecord : public CZIBVOKFileAssociated {
  DECLARE_DYNCREATE(CTestFileRecord)

 public:
  CTestFileRecord() { SetProcessing(new CVOKInfoBlockAssociatedProcessing); }
  const CVOKObject* GetUniqueKey() const override { return &m_fullPath; }
};
IMPLEMENT_DYNCREATE(CTestFileRecord, CZIBVOKFileAssociated)

// The files of the tree, sorted, as the object kind of the tests.
fs::path g_filesRoot;

BOOL CollectFiles(CZPVOKAssignment* /*assignment*/, const CRuntimeClass* /*objectClass*/,
                  CVOKInfoBlocksAssociated* list) {
  return platform_test::CollectFileRecords<CTestFileRecord>(g_filesRoot, true, list);
}

const CRuntimeClass* FileRecordClass(const CRuntimeClass* /*objectClass*/) { return RUNTIME_CLASS(CTestFileRecord); }

// The test's process step: notes the path of every file it is given, and
// fails on the file of a chosen name.
class CRecordingAction : public CVOKAction {
 public:
  CRecordingAction() : CVOKAction(11990001) {}
  BOOL Execute(CVOKObject* object) override {
    auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
    if (file == nullptr) return ErrorFail();
    CVOKString path;
    if (!file->ReadNamedValue(u"FullPath", &path)) return ErrorFailFrom(file);
    seen.emplace_back(path.GetCString().view());
    if (onObject) onObject(seen.back());
    if (!failOn.empty() && seen.back().ends_with(failOn)) return ErrorFail();
    return TRUE;
  }
  std::vector<std::u16string> seen;
  std::function<void(const std::u16string&)> onObject;
  std::u16string failOn;
};

// The service the assignments run under: it names the executable folder.
class CTestService : public CVOKInfoBlock {
 public:
  CTestService() { AddDataItem(&m_folder, CVOKString(u"ExecutableFolder"), kItemNotSaved); }
  CVOKString m_folder;
};

class AssignmentTest : public engine_tests::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    VOKSetMainThreadInfo(GetCurrentThreadId(), &m_mainInfo);
    m_app.SetText(15001249, u"Logs");
    m_root = fs::path(m_machine.Path());
    g_filesRoot = m_root / "files";
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt", "sub/deeper/e.txt"}) AddFile(name);
    fs::create_directories(m_root / "service");
    m_service.m_folder = CString(platform_test::WindowsPathOf(m_root / "service"));
    AssignmentObjectKinds().collectObjects = &CollectFiles;
    AssignmentObjectKinds().recordClassOf = &FileRecordClass;
  }
  void TearDown() override { VOKSetMainThreadInfo(0, nullptr); }

  void AddFile(const std::string& name) {
    const fs::path path = g_filesRoot / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << name;
  }

  // A once-scheduled assignment whose window opened an hour ago and lasts six
  // hours, with an interval log and the recording action under it.
  std::unique_ptr<CZPVOKAssignment> MakeAssignment(CRecordingAction& action, DWORD scheduleType = 1) {
    auto assignment = std::make_unique<CZPVOKAssignment>();
    Configure(*assignment, action, scheduleType);
    return assignment;
  }
  void Configure(CZPVOKAssignment& block, CRecordingAction& action, DWORD scheduleType = 1,
                 const CRuntimeClass* logClass = RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog)) {
    CZPVOKAssignment* assignment = &block;
    m_service.AddSubBlock(assignment, 0, CString(u"Assignment"));
    assignment->SetConfigID(42);
    assignment->SetObjectClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile)));
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    const CVOKTime now = CVOKTime::GetCurrentTime();
    CVOKTime start = now;
    start.AddHours(-1);
    const mDWORD type(scheduleType);
    EXPECT_TRUE(schedule.SetDataItemValue(u"ScheduleType", &type));
    EXPECT_TRUE(schedule.SetDataItemValue(u"StartDate", &start));
    EXPECT_TRUE(schedule.SetDataItemValue(u"TimeStart", &start));
    const CVOKTimeSpan duration(0, 6, 0, 0);
    EXPECT_TRUE(schedule.SetDataItemValue(u"TimeDuration", &duration));
    EXPECT_NE(assignment->CreateSubBlock(logClass, 0, CString(u"IntervalLog"), -1), nullptr);
    assignment->AddSubBlock(&action, 0, CString(u"Record"));
  }
  static CVOKString KeyOf(const fs::path& path) { return CVOKString(CString(platform_test::WindowsPathOf(path))); }

  fs::path LogFolder() const { return m_root / "service" / "Processing" / "Assignments"; }
  size_t LogFileCount() const {
    if (!fs::exists(LogFolder())) return 0;
    size_t count = 0;
    for (const auto& item : fs::directory_iterator(LogFolder())) count += item.path().extension() == ".dat";
    return count;
  }

  static std::vector<DWORD> Statuses(CZPVOKAssignment& assignment) {
    std::vector<DWORD> statuses;
    CVOKArrayPtr records;
    EXPECT_TRUE(assignment.CollectLogProcessingData(records));
    for (INT i = 0; i < records.GetCount(); ++i) {
      statuses.push_back(static_cast<CVOKInfoBlockAssociatedProcessing*>(records.GetAt(i))->m_status.GetValue());
    }
    return statuses;
  }

  static BOOL IsComplete(CZPVOKAssignment& assignment) {
    CZCVOKAssignmentIntervalLogCompleted completed;
    BOOL answer = FALSE;
    EXPECT_TRUE(completed.EvaluateObject(&assignment, &answer));
    return answer;
  }

  platform::ScopedMachineRoot m_machine;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CVOKScopedSeam<VOKAssignmentObjectKinds> m_kinds{AssignmentObjectKinds()};
  CZIBVOKThreadInfo m_mainInfo;
  CTestService m_service;
  fs::path m_root;
};

using engine_tests::ErrorsOf;

TEST_F(AssignmentTest, RunProcessesEveryFileOnceAndCompletesTheLog) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  EXPECT_EQ(action.seen.size(), 5u);
  EXPECT_EQ(Statuses(*assignment), std::vector<DWORD>(5, CZPVOKAssignment::kObjectCompleted));
  CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
  EXPECT_EQ(log->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusCompleted);
  EXPECT_TRUE(log->GetTimeStartActual().IsValid());
  EXPECT_TRUE(IsComplete(*assignment));
  EXPECT_EQ(LogFileCount(), 1u);
  EXPECT_FALSE(assignment->GetSchedule().IsRunInProgress());

  // A later run of the same interval reads the log back and has nothing to do.
  CRecordingAction again;
  auto restarted = MakeAssignment(again);
  ASSERT_TRUE(restarted->Run(&m_service, FALSE)) << ErrorsOf(*restarted);
  EXPECT_TRUE(again.seen.empty());
  EXPECT_EQ(Statuses(*restarted), std::vector<DWORD>(5, CZPVOKAssignment::kObjectCompleted));
}

// The text of a page written as UTF-16 after its mark, as ASCII.
std::string PageText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i]);
  return text;
}

// The log's text form is written where its template names, rewritten as
// the run goes on: after the run it shows the final status. A template
// that cannot be written leaves the run and its log as they are; a run now
// keeps no text log either.
TEST_F(AssignmentTest, TheTextLogFollowsTheRunAndAFailedOneLeavesTheRunAlone) {
  const fs::path folder = m_root / "Logs" / "Assignments";
  platform_test::ShippedResources shipped(m_root);
  ASSERT_TRUE(shipped.ready);
  {
    std::ofstream definition(shipped.Language() / "Run Log.dat", std::ios::binary);
    definition << "FolderPath=" << CString(platform_test::WindowsPathOf(folder)).ToUtf8()
               << "\nFilename=Run.htm\nResourceFile=Run Log.htm\n";
  }
  std::ofstream(shipped.Language() / "Run Log.htm", std::ios::binary) << "status <%Status%>";
  {
    CRecordingAction action;
    auto assignment = MakeAssignment(action);
    assignment->GetIntervalLog()->SetTextLogTemplate(CString(u"Run Log.dat"));
    ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
    EXPECT_EQ(PageText(folder / "Run.htm"), "status 1");
  }
  fs::remove_all(folder);
  fs::remove_all(LogFolder());
  {
    CRecordingAction action;
    auto assignment = MakeAssignment(action);
    assignment->GetIntervalLog()->SetTextLogTemplate(CString(u"No Such Log.dat"));
    ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
    EXPECT_EQ(assignment->GetErrorCount(), 0) << ErrorsOf(*assignment);
    EXPECT_EQ(Statuses(*assignment), std::vector<DWORD>(5, CZPVOKAssignment::kObjectCompleted));
    EXPECT_EQ(LogFileCount(), 1u);
  }
  EXPECT_FALSE(fs::exists(folder));
  fs::remove_all(LogFolder());
  {
    CRecordingAction action;
    auto assignment = MakeAssignment(action, CZCVOKSchedule::kImmediate);
    assignment->GetIntervalLog()->SetTextLogTemplate(CString(u"Run Log.dat"));
    ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
    EXPECT_FALSE(fs::exists(folder)) << "a run now keeps no text log";
  }
}

// A log whose list holds the tests' file records from its construction, as
// the mail kinds' logs hold theirs, so that the copy the text log is made
// of holds their processing records too.
class CTestFileLog : public CZIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CTestFileLog)

 public:
  CTestFileLog() { GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CTestFileRecord)); }
};
IMPLEMENT_DYNCREATE(CTestFileLog, CZIBVOKAssignmentIntervalLog)

// A long run with the shipped template: between the saves of the run's
// state (its start and its end) the page is written at most once per the
// log's text-log interval on the clock, yet it is written while the run
// goes on; after the run it lists every object as completed (a row each).
TEST_F(AssignmentTest, ALongRunWritesItsTextLogBoundedTimesAndEndsWithEveryObject) {
  constexpr int kFiles = 60;
  constexpr ULONGLONG kPerObjectMs = 10000;  // ten minutes of run in all
  for (int i = 0; i < kFiles; ++i) AddFile("long/f" + std::to_string(100 + i) + ".txt");
  const int objects = kFiles + 5;
  platform_test::ShippedResources shipped(m_root);
  ASSERT_TRUE(shipped.ready);
  const fs::path folder = m_root / "Text logs";
  platform_test::FolderWrites watched(folder);
  ASSERT_TRUE(watched.Watching());

  CRecordingAction action;
  action.onObject = [&](const std::u16string&) { m_clock.clock().Advance(kPerObjectMs); };
  platform_test::CTextLogAssignment assignment;
  assignment.folder = CString(platform_test::WindowsPathOf(folder));
  Configure(assignment, action, 1, RUNTIME_CLASS(CTestFileLog));
  const CVOKString name(u"Long run");
  assignment.SetDataItemValue(u"DisplayName", &name);
  assignment.GetIntervalLog()->SetTextLogTemplate(CString(u"QK Report Assignment Interval Objects.dat"));
  ASSERT_TRUE(assignment.Run(&m_service, FALSE)) << ErrorsOf(assignment);
  ASSERT_EQ(action.seen.size(), static_cast<size_t>(objects));

  const int writes = watched.Take();
  const ULONGLONG runMs = objects * kPerObjectMs;
  const int between = static_cast<int>(runMs / (CZIBVOKAssignmentIntervalLog::kTextLogEverySeconds * 1000ull));
  EXPECT_GE(writes, 3) << "written at the start, while the run goes on and at its end";
  EXPECT_LE(writes, 2 + between + 1);

  std::vector<fs::path> pages;
  for (const auto& item : fs::directory_iterator(folder)) pages.push_back(item.path());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].filename().string().starts_with("Long run - ")) << pages[0];
  const std::string page = PageText(pages[0]);
  EXPECT_NE(page.find("<p>Status: Completed</p>"), std::string::npos) << page;
  size_t completed = 0;
  for (size_t at = 0; (at = page.find("<td>Completed</td>", at)) != std::string::npos; ++at) ++completed;
  EXPECT_EQ(completed, static_cast<size_t>(objects)) << page;
  EXPECT_EQ(page.find("Not processed"), std::string::npos);
}

// The text log's turns: one writer at a time, a request that finds the
// turn taken served by the writer's next copy, and a write between the
// run-state saves due only after the interval, or after as many times the
// last write's length when that is longer.
TEST_F(AssignmentTest, TheTextLogTakesTurnsAndIsDueOnlySoOften) {
  CZIBVOKAssignmentIntervalLog log;
  platform::VirtualClock& clock = m_clock.clock();
  const ULONGLONG every = CZIBVOKAssignmentIntervalLog::kTextLogEverySeconds * 1000ull;
  EXPECT_TRUE(log.IsTextLogDue());

  ASSERT_TRUE(log.RequestTextLog());
  log.TakeTextLogRequests();
  EXPECT_FALSE(log.RequestTextLog()) << "a second writer while the first writes";
  ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(log.EndTextLogWrite(start)) << "the first writes again for the second";
  log.TakeTextLogRequests();
  EXPECT_FALSE(log.EndTextLogWrite(GetTickCount64()));
  EXPECT_FALSE(log.IsTextLogDue());
  clock.Advance(every - 1);
  EXPECT_FALSE(log.IsTextLogDue());
  clock.Advance(1);
  EXPECT_TRUE(log.IsTextLogDue());

  // A write that takes long pushes the next one further away.
  ASSERT_TRUE(log.RequestTextLog());
  log.TakeTextLogRequests();
  start = GetTickCount64();
  const ULONGLONG took = every;
  clock.Advance(took);
  EXPECT_FALSE(log.EndTextLogWrite(start));
  clock.Advance(took * CZIBVOKAssignmentIntervalLog::kTextLogShare - 1);
  EXPECT_FALSE(log.IsTextLogDue());
  clock.Advance(1);
  EXPECT_TRUE(log.IsTextLogDue());
  // The turn was given back: the next request takes it.
  EXPECT_TRUE(log.RequestTextLog());
}

// The kinds' selection conditions and exceptions are no steps of the run:
// each kind processes every object of the tree once.
TEST_F(AssignmentTest, EveryKindProcessesEveryObjectOnce) {
  const std::vector<std::function<std::unique_ptr<CZPVOKAssignment>()>> kinds = {
      [] { return std::make_unique<CZPVOKAssignmentExchangeMailboxes>(); },
      [] { return std::make_unique<CZPVOKAssignmentExchangePublicFolders>(); },
      [] { return std::make_unique<CZPVOKAssignmentPSTFiles>(); },
  };
  DWORD configId = 60;
  for (const auto& make : kinds) {
    CRecordingAction action;
    std::unique_ptr<CZPVOKAssignment> assignment = make();
    SCOPED_TRACE(assignment->GetClassID());
    Configure(*assignment, action);
    assignment->SetConfigID(++configId);
    ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
    EXPECT_EQ(action.seen.size(), 5u);
    EXPECT_EQ(Statuses(*assignment), std::vector<DWORD>(5, CZPVOKAssignment::kObjectCompleted));
    EXPECT_TRUE(IsComplete(*assignment));
  }
}

TEST_F(AssignmentTest, StoppedRunResumesFromTheLogAfterARestart) {
  CRecordingAction first;
  first.onObject = [&](const std::u16string&) {
    if (first.seen.size() == 2) m_mainInfo.SetStop(TRUE);
  };
  auto assignment = MakeAssignment(first);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  EXPECT_EQ(first.seen.size(), 2u);
  using A = CZPVOKAssignment;
  EXPECT_EQ(Statuses(*assignment), (std::vector<DWORD>{A::kObjectCompleted, A::kObjectStopped, A::kObjectNotProcessed,
                                                       A::kObjectNotProcessed, A::kObjectNotProcessed}));
  EXPECT_EQ(assignment->GetIntervalLog()->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusIncompleteOpen);
  EXPECT_FALSE(IsComplete(*assignment));
  const CVOKString stopped = KeyOf(g_filesRoot / "b.txt");
  const CVOKString completed = KeyOf(g_filesRoot / "a.txt");
  EXPECT_TRUE(assignment->IsObjectPending(&stopped));
  EXPECT_FALSE(assignment->IsObjectPending(&completed));
  assignment.reset();

  // A new assignment object stands for the restarted service.
  m_mainInfo.SetStop(FALSE);
  CRecordingAction second;
  auto restarted = MakeAssignment(second);
  ASSERT_TRUE(restarted->Run(&m_service, FALSE)) << ErrorsOf(*restarted);
  ASSERT_EQ(second.seen.size(), 4u);
  EXPECT_EQ(second.seen.front(), first.seen.back());  // the stopped object again, nothing else twice
  EXPECT_EQ(Statuses(*restarted), std::vector<DWORD>(5, A::kObjectCompleted));
  EXPECT_EQ(restarted->GetIntervalLog()->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusCompleted);
  EXPECT_TRUE(IsComplete(*restarted));
}

TEST_F(AssignmentTest, KilledRunResumesWithoutLosingAnObject) {
  for (int i = 0; i < 40; ++i) {
    std::string name("many/f");
    name += std::to_string(100 + i);
    name += ".txt";
    AddFile(name);
  }
  const fs::path done = m_root / "done.txt";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    CRecordingAction action;
    action.onObject = [&](const std::u16string& path) {
      std::ofstream(done, std::ios::app) << std::string(path.begin(), path.end()) << "\n";
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(3);
    };
    auto assignment = MakeAssignment(action);
    assignment->Run(&m_service, FALSE);
    _exit(2);  // never reached: the parent kills the run
  }
  close(ready[1]);
  char byte = 0;
  for (int i = 0; i < 12; ++i) ASSERT_EQ(read(ready[0], &byte, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::vector<std::string> before;
  std::ifstream in(done);
  for (std::string line; std::getline(in, line);) before.push_back(line);
  ASSERT_GE(before.size(), 12u);

  CRecordingAction after;
  auto restarted = MakeAssignment(after);
  ASSERT_TRUE(restarted->Run(&m_service, FALSE)) << ErrorsOf(*restarted);
  std::multiset<std::string> all(before.begin(), before.end());
  for (const auto& path : after.seen) all.insert(std::string(path.begin(), path.end()));
  const std::set<std::string> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), 45u);              // no object lost
  EXPECT_LE(all.size() - distinct.size(), 1u);  // at most the one in progress twice
  EXPECT_EQ(Statuses(*restarted), std::vector<DWORD>(45, CZPVOKAssignment::kObjectCompleted));
}

TEST_F(AssignmentTest, FailedObjectIsRecordedAndTriedAgain) {
  CRecordingAction action;
  action.failOn = u"c.txt";
  auto assignment = MakeAssignment(action);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  using A = CZPVOKAssignment;
  EXPECT_EQ(Statuses(*assignment), (std::vector<DWORD>{A::kObjectCompleted, A::kObjectCompleted, A::kObjectFailed,
                                                       A::kObjectCompleted, A::kObjectCompleted}));
  EXPECT_EQ(assignment->GetIntervalLog()->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusIncompleteOpen);
  EXPECT_TRUE(IsComplete(*assignment));  // a failed object counts as done for the interval

  action.failOn.clear();
  action.seen.clear();
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  ASSERT_EQ(action.seen.size(), 1u);
  EXPECT_TRUE(action.seen[0].ends_with(u"c.txt"));
  EXPECT_EQ(assignment->GetIntervalLog()->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusCompleted);
}

// An assignment whose new entries lose their processing records, so that the
// run meets an entry it cannot record.
class CBrokenEntriesAssignment : public CZPVOKAssignment {
 public:
  BOOL GetObjects(CVOKArrayPtr& newEntries) override {
    static_cast<CVOKInfoBlockAssociated*>(newEntries.GetAt(1))->SetProcessing(nullptr);
    return TRUE;
  }
};

TEST_F(AssignmentTest, RunWhoseFailureIsWrittenIntoTheLogReportsFailure) {
  m_app.SetText(VOK_TEXT_ERROR_LINE, u"Error <%Code%>");
  CRecordingAction action;
  CBrokenEntriesAssignment broken;
  Configure(broken, action);
  broken.SetConfigID(43);

  EXPECT_FALSE(broken.Run(&m_service, FALSE));
  EXPECT_TRUE(broken.HasErrorCode(VOK_ERROR_GENERAL)) << ErrorsOf(broken);
  CZIBVOKAssignmentIntervalLog* log = broken.GetIntervalLog();
  EXPECT_EQ(log->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusFailed);
  EXPECT_FALSE(log->GetErrorText().GetCString().IsEmpty());
  EXPECT_EQ(action.seen.size(), 1u);  // the entry before the broken one was processed

  // The failure is on disk too: the log read back says so.
  CRecordingAction other;
  auto reader = MakeAssignment(other);
  reader->SetConfigID(43);
  CZIBVOKAssignmentIntervalLog* stored = reader->GetIntervalLog();
  stored->SetConfigID(43);
  ASSERT_TRUE(VOKConfigReadIfNeeded(*stored, CString(), FALSE)) << ErrorsOf(*stored);
  EXPECT_EQ(stored->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusFailed);
}

TEST_F(AssignmentTest, ClosedScheduleFailsBeforeAnythingIsWritten) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  // The window opened three hours ago and lasted one.
  CVOKTime start = CVOKTime::GetCurrentTime();
  start.AddHours(-3);
  const CVOKTimeSpan hour(0, 1, 0, 0);
  assignment->GetSchedule().SetDataItemValue(u"StartDate", &start);
  assignment->GetSchedule().SetDataItemValue(u"TimeStart", &start);
  assignment->GetSchedule().SetDataItemValue(u"TimeDuration", &hour);
  EXPECT_FALSE(assignment->Run(&m_service, FALSE));
  EXPECT_TRUE(assignment->HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_TRUE(action.seen.empty());
  EXPECT_EQ(LogFileCount(), 0u);
}

TEST_F(AssignmentTest, RunNowKeepsNoLogOnDisk) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action, CZCVOKSchedule::kImmediate);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  EXPECT_EQ(action.seen.size(), 5u);
  EXPECT_FALSE(assignment->GetWriteIntervalLogs());
  EXPECT_EQ(LogFileCount(), 0u);
}

TEST_F(AssignmentTest, ObjectsGoneAreMarkedRemovedAndNewOnesAppended) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  fs::remove(g_filesRoot / "b.txt");
  AddFile("z.txt");
  action.seen.clear();
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  ASSERT_EQ(action.seen.size(), 1u);
  EXPECT_TRUE(action.seen[0].ends_with(u"z.txt"));
  CVOKInfoBlocksAssociated* list = assignment->GetLogAssociatedObjects();
  ASSERT_EQ(list->GetCount(), 6);
  const CVOKString goneKey = KeyOf(g_filesRoot / "b.txt");
  CVOKInfoBlockAssociated* gone = assignment->FindLogEntry(&goneKey);
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(static_cast<CVOKInfoBlockAssociatedProcessing*>(gone->GetProcessing())->m_removed.GetValue());

  // Back again in the same interval: the mark goes and the status stays.
  AddFile("b.txt");
  action.seen.clear();
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  EXPECT_TRUE(action.seen.empty());
  EXPECT_FALSE(static_cast<CVOKInfoBlockAssociatedProcessing*>(gone->GetProcessing())->m_removed.GetValue());
}

TEST_F(AssignmentTest, LogOfAnIntervalThatIsOverIsDiscardedOnRead) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  ASSERT_EQ(LogFileCount(), 1u);
  assignment.reset();

  m_clock.clock().Advance(8ull * 3600 * 1000);
  CRecordingAction later;
  auto reader = MakeAssignment(later);
  CZIBVOKAssignmentIntervalLog* log = reader->GetIntervalLog();
  log->SetConfigID(42);
  ASSERT_TRUE(VOKConfigReadIfNeeded(*log, CString(), FALSE)) << ErrorsOf(*log);
  EXPECT_FALSE(log->GetTimeStartSchedule().IsValid());
  EXPECT_EQ(log->GetObjects().GetCount(), 0);
  EXPECT_EQ(LogFileCount(), 0u);
}

TEST_F(AssignmentTest, LogIsNotSavedWithoutItsScheduledTimes) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
  EXPECT_FALSE(log->SaveConfig(FALSE));
  EXPECT_EQ(LogFileCount(), 0u);
  CVOKString name;
  ASSERT_TRUE(log->GetConfigFileNameWithDataItems(name)) << ErrorsOf(*log);
  EXPECT_EQ(std::u16string(name.GetCString().view()), u"120000970000004213000354");
}

}  // namespace assignment_tests

namespace assignment_tests {

TEST_F(AssignmentTest, SaveWaitsForTheLogLockOnlySoLong) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
  log->GetTimeStartSchedule() = CVOKTime::GetCurrentTime();
  log->SetTimeEndType(1);
  log->SetConfigID(42);

  // Another worker holds the log: the save gives up after the bounded wait.
  std::promise<bool> held;
  std::promise<void> letGo;
  std::thread other([&] {
    CVOKInfoBlockLock lock;
    held.set_value(log->LockChanges(lock) != FALSE);
    letGo.get_future().wait();
  });
  if (!held.get_future().get()) {
    letGo.set_value();
    other.join();
    FAIL() << "the other worker could not lock the log";
  }
  const ULONGLONG before = m_clock.clock().TotalSleptMs();
  EXPECT_FALSE(assignment->UpdateRunState());
  EXPECT_TRUE(assignment->HasErrorCode(16000214)) << ErrorsOf(*assignment);
  const ULONGLONG waited = m_clock.clock().TotalSleptMs() - before;
  EXPECT_GE(waited, CZPVOKAssignment::kLogLockWaitSeconds * 1000ull - 1000);
  EXPECT_LE(waited, CZPVOKAssignment::kLogLockWaitSeconds * 1000ull + 1000);
  EXPECT_EQ(LogFileCount(), 0u);
  // Ending the run reads the objects' states and writes the log's end under
  // the same lock: nothing is read or written while the other holds it.
  assignment->ClearErrors();
  const DWORD status = log->GetStatus();
  EXPECT_FALSE(assignment->ProcessAssociatedObjects());
  EXPECT_TRUE(assignment->HasErrorCode(16000214)) << ErrorsOf(*assignment);
  EXPECT_EQ(log->GetStatus(), status);
  EXPECT_FALSE(log->GetTimeEndActual().IsValid());

  letGo.set_value();
  other.join();
  EXPECT_TRUE(assignment->UpdateRunState()) << ErrorsOf(*assignment);
  EXPECT_EQ(LogFileCount(), 1u);
  EXPECT_TRUE(assignment->ProcessAssociatedObjects()) << ErrorsOf(*assignment);
  EXPECT_TRUE(log->GetTimeEndActual().IsValid());
}

}  // namespace assignment_tests

// --- The journal beside the log ---------------------------------------------------------------

namespace assignment_tests {

class AssignmentJournalTest : public AssignmentTest {
 protected:
  void AddFiles(int count) {
    for (int i = 0; i < count; ++i) AddFile("many/f" + std::to_string(100 + i) + ".txt");
  }
  fs::path LogPath() const { return LogFolder() / "120000970000004213000354.dat"; }
  fs::path JournalPath() const { return LogFolder() / "120000970000004213000354.dat.journal"; }
  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The stamp a journal names the log file by.
  uint64_t LogStamp() const {
    const std::string bytes = ReadAll(LogPath());
    return VOKIntervalLogJournalStampOf(bytes.data(), bytes.size());
  }

  // A fresh reader of the stored log (log and journal), as a restarted
  // service or a window reads it.
  std::unique_ptr<CZPVOKAssignment> ReadStoredLog(CRecordingAction& action) {
    auto reader = MakeAssignment(action);
    CZIBVOKAssignmentIntervalLog* log = reader->GetIntervalLog();
    log->SetConfigID(42);
    log->GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CTestFileRecord));
    EXPECT_TRUE(VOKConfigReadIfNeeded(*log, CString(), FALSE)) << ErrorsOf(*log);
    return reader;
  }
  // Each entry's processing record in its stored text form.
  static std::vector<std::u16string> RecordTexts(CZPVOKAssignment& assignment) {
    std::vector<std::u16string> texts;
    CVOKArrayPtr records;
    EXPECT_TRUE(assignment.CollectLogProcessingData(records));
    for (INT i = 0; i < records.GetCount(); ++i) {
      CVOKString text;
      EXPECT_TRUE(static_cast<CVOKInfoBlockAssociatedProcessing*>(records.GetAt(i))->SaveToText(text));
      texts.emplace_back(text.GetCString().view());
    }
    return texts;
  }
};

// At every object a reader of the stored log finds what the running log
// holds, record for record: the objects before it completed, this one
// started. The log itself is rewritten only a few times, never larger than
// its journal.
TEST_F(AssignmentJournalTest, ReaderFindsTheRunningLogAtEveryObjectWithFewRewrites) {
  AddFiles(40);
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  std::set<DWORD64> logVersions;
  size_t checked = 0;
  action.onObject = [&](const std::u16string&) {
    CRecordingAction none;
    auto reader = ReadStoredLog(none);
    const std::vector<DWORD> statuses = Statuses(*reader);
    ASSERT_EQ(statuses.size(), 45u);
    EXPECT_EQ(statuses[action.seen.size() - 1], CZPVOKAssignment::kObjectStarted);
    EXPECT_EQ(RecordTexts(*reader), RecordTexts(*assignment));
    EXPECT_LT(fs::file_size(JournalPath()), fs::file_size(LogPath()));
    logVersions.insert(LogStamp());
    ++checked;
  };
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  EXPECT_EQ(checked, 45u);
  // Twice per object before; now a handful for the whole run.
  EXPECT_LE(logVersions.size(), 6u);
  // At rest the journal is empty and the log holds everything.
  EXPECT_EQ(fs::file_size(JournalPath()), kVOKIntervalLogJournalHeaderSize);
  CRecordingAction none;
  auto reader = ReadStoredLog(none);
  EXPECT_EQ(Statuses(*reader), std::vector<DWORD>(45, CZPVOKAssignment::kObjectCompleted));
}

// The files a crash leaves at any object (taken during a run: every change
// is on disk before the run goes on), with the journal whole or its last
// record torn at any byte: a restarted run processes the objects from the
// one in progress on, and leaves the log that the run without a crash left.
TEST_F(AssignmentJournalTest, CrashStatesResumeToTheSameFile) {
  AddFiles(10);
  struct CrashState {
    std::string log;
    std::string journal;
    size_t position;  // of the object in progress
  };
  std::vector<CrashState> states;
  // Every run starts at one time, so that the logs can be compared.
  const ULONGLONG start = m_clock.clock().UtcFileTime();
  CRecordingAction action;
  action.onObject = [&](const std::u16string&) {
    states.push_back({ReadAll(LogPath()), ReadAll(JournalPath()), action.seen.size() - 1});
  };
  auto assignment = MakeAssignment(action);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  const std::vector<std::u16string> order = action.seen;
  const std::string finalLog = ReadAll(LogPath());
  assignment.reset();

  size_t torn = 0;
  for (const CrashState& state : states) {
    std::vector<size_t> cuts = {state.journal.size()};
    if (state.journal.size() > kVOKIntervalLogJournalHeaderSize) {
      // The object's start record cut short at a few places.
      for (const size_t less : {size_t{1}, size_t{7}, size_t{40}}) cuts.push_back(state.journal.size() - less);
    }
    for (const size_t cut : cuts) {
      SCOPED_TRACE(testing::Message() << "object " << state.position << ", journal cut to " << cut);
      WriteAll(LogPath(), state.log);
      WriteAll(JournalPath(), state.journal.substr(0, cut));
      torn += cut != state.journal.size();
      m_clock.clock().SetUtcFileTime(start);
      CRecordingAction resumed;
      auto restarted = MakeAssignment(resumed);
      ASSERT_TRUE(restarted->Run(&m_service, FALSE)) << ErrorsOf(*restarted);
      EXPECT_EQ(resumed.seen,
                std::vector<std::u16string>(order.begin() + static_cast<long>(state.position), order.end()));
      EXPECT_TRUE(ReadAll(LogPath()) == finalLog);
    }
  }
  EXPECT_GT(torn, 10u);
}

// A reader beside the service that keeps the log (ReadAsKept) finds at
// every object what the running log holds; with the last journal record
// torn it finds what the service itself would read back. It writes nothing:
// not while the run goes on, not for a log whose interval is over (which
// the service's own reading deletes).
TEST_F(AssignmentJournalTest, ReadAsKeptFindsTheRunningLogAndWritesNothing) {
  AddFiles(4);
  struct State {
    std::string log;
    std::string journal;
  };
  std::vector<State> states;
  const CString path(platform_test::WindowsPathOf(LogPath()));
  auto readAsKept = [&](CRecordingAction& none) {
    auto reader = MakeAssignment(none);
    CZIBVOKAssignmentIntervalLog* log = reader->GetIntervalLog();
    log->SetConfigID(42);
    log->GetObjects().SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CTestFileRecord));
    EXPECT_TRUE(log->ReadAsKept(path)) << ErrorsOf(*log);
    return reader;
  };
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  action.onObject = [&](const std::u16string&) {
    const State before{ReadAll(LogPath()), ReadAll(JournalPath())};
    CRecordingAction none;
    auto reader = readAsKept(none);
    EXPECT_EQ(RecordTexts(*reader), RecordTexts(*assignment));
    EXPECT_EQ(Statuses(*reader)[action.seen.size() - 1], CZPVOKAssignment::kObjectStarted);
    EXPECT_TRUE(ReadAll(LogPath()) == before.log && ReadAll(JournalPath()) == before.journal);
    states.push_back(before);
  };
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  ASSERT_EQ(states.size(), 9u);
  assignment.reset();

  // A journal caught in the middle of an append.
  size_t torn = 0;
  for (const State& state : states) {
    if (state.journal.size() <= kVOKIntervalLogJournalHeaderSize + 7) continue;
    WriteAll(LogPath(), state.log);
    WriteAll(JournalPath(), state.journal.substr(0, state.journal.size() - 7));
    CRecordingAction none, serviceNone;
    auto reader = readAsKept(none);
    auto service = ReadStoredLog(serviceNone);
    EXPECT_EQ(RecordTexts(*reader), RecordTexts(*service));
    ++torn;
  }
  EXPECT_GT(torn, 3u);

  // The interval is over: the log is read and kept.
  m_clock.clock().Advance(7ull * 3600 * 1000);
  const State last = states.back();
  WriteAll(LogPath(), last.log);
  WriteAll(JournalPath(), last.journal);
  {
    CRecordingAction none;
    auto reader = readAsKept(none);
    EXPECT_EQ(Statuses(*reader).size(), 9u);
  }
  EXPECT_TRUE(ReadAll(LogPath()) == last.log && ReadAll(JournalPath()) == last.journal);
  {
    CRecordingAction none;
    auto service = ReadStoredLog(none);
    EXPECT_FALSE(fs::exists(LogPath())) << "the service's own reading drops the log of an interval that is over";
  }
  CRecordingAction none;
  auto reader = MakeAssignment(none);
  EXPECT_FALSE(reader->GetIntervalLog()->ReadAsKept(path));
}

// A journal that names another log file (one written before the log was
// last rewritten) is not applied; one that has grown larger than its log is
// applied whole, and the next change rewrites the log and empties it.
TEST_F(AssignmentJournalTest, StaleJournalIsIgnoredAndLargeJournalIsFoldedIntoTheLog) {
  CRecordingAction action;
  auto assignment = MakeAssignment(action);
  ASSERT_TRUE(assignment->Run(&m_service, FALSE)) << ErrorsOf(*assignment);
  const std::string log = ReadAll(LogPath());

  // Entry 2 back to "not processed", recorded many times over.
  CVOKInfoBlocksAssociated* list = assignment->GetLogAssociatedObjects();
  auto* processing = static_cast<CVOKInfoBlockAssociatedProcessing*>(list->GetAt(2)->GetProcessing());
  processing->m_status.SetValue(CZPVOKAssignment::kObjectNotProcessed);
  VOKIntervalLogJournalRecord record;
  ASSERT_TRUE(VOKMakeIntervalLogJournalRecord(list->GetAt(2), 2, list->GetCount(), record));
  std::string records;
  while (records.size() <= log.size()) records += VOKIntervalLogJournalRecordBytes(record);
  assignment.reset();

  using A = CZPVOKAssignment;
  WriteAll(JournalPath(), VOKIntervalLogJournalHeader(LogStamp() + 1) + records);
  {
    CRecordingAction none;
    auto reader = ReadStoredLog(none);
    EXPECT_EQ(Statuses(*reader), std::vector<DWORD>(5, A::kObjectCompleted));
  }
  WriteAll(JournalPath(), VOKIntervalLogJournalHeader(LogStamp()) + records);
  ASSERT_GT(fs::file_size(JournalPath()), fs::file_size(LogPath()));
  {
    CRecordingAction none;
    auto reader = ReadStoredLog(none);
    EXPECT_EQ(Statuses(*reader), (std::vector<DWORD>{A::kObjectCompleted, A::kObjectCompleted, A::kObjectNotProcessed,
                                                     A::kObjectCompleted, A::kObjectCompleted}));
  }
  // A change on top of a journal as large as the log rewrites the log and
  // empties the journal.
  {
    CRecordingAction none;
    auto reader = ReadStoredLog(none);
    const DWORD64 before = LogStamp();
    CZIBVOKAssignmentIntervalLog* stored = reader->GetIntervalLog();
    ASSERT_TRUE(stored->SaveEntryChange(stored->GetObjects().GetAt(0)->GetProcessing())) << ErrorsOf(*stored);
    EXPECT_NE(LogStamp(), before);
    EXPECT_EQ(fs::file_size(JournalPath()), kVOKIntervalLogJournalHeaderSize);
  }
  // The run takes up the one open object: the log holds the journal's
  // changes, the journal only the object's start.
  WriteAll(JournalPath(), VOKIntervalLogJournalHeader(LogStamp()) + records);
  CRecordingAction resumed;
  resumed.onObject = [&](const std::u16string&) {
    const std::string journal = ReadAll(JournalPath());
    VOKIntervalLogJournalContents contents;
    ASSERT_TRUE(VOKReadIntervalLogJournal(journal.data(), journal.size(), contents));
    ASSERT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(contents.records[0].position, 2u);
  };
  auto restarted = MakeAssignment(resumed);
  ASSERT_TRUE(restarted->Run(&m_service, FALSE)) << ErrorsOf(*restarted);
  ASSERT_EQ(resumed.seen.size(), 1u);
  EXPECT_TRUE(resumed.seen[0].ends_with(u"c.txt"));
  EXPECT_EQ(Statuses(*restarted), std::vector<DWORD>(5, A::kObjectCompleted));
}

// A run killed at random moments, hundreds of times, each time restarted:
// after every kill the stored log is an exact record (the objects done
// before the one in progress completed, no object completed that was not
// processed), a restart repeats at most the object in progress, and the
// finished log is byte for byte the log of a run without a crash.
TEST_F(AssignmentJournalTest, RunKilledAtRandomMomentsResumesFromAnExactRecord) {
  // A killed process loses no page it wrote, so the logs need not reach the
  // disk here: their folder lives in memory, when this machine has one, to
  // keep the hundreds of runs quick.
  std::string memoryFolder = "/dev/shm/vok-logs-XXXXXX";
  if (fs::is_directory("/dev/shm") && mkdtemp(memoryFolder.data()) != nullptr) {
    fs::create_directories(LogFolder().parent_path());
    fs::create_directory_symlink(memoryFolder, LogFolder());
  } else {
    memoryFolder.clear();
    fs::create_directories(LogFolder());
  }
  struct RemoveFolder {
    std::string path;
    ~RemoveFolder() {
      std::error_code ignored;
      if (!path.empty()) fs::remove_all(path, ignored);
    }
  } removeFolder{memoryFolder};

  AddFiles(7);
  using Clock = std::chrono::steady_clock;
  const fs::path done = m_root / "done.txt";
  auto runChild = [&] {
    return platform_test::StartChild([&] {
      // The child's thread stands for the service's main thread.
      CZIBVOKThreadInfo info;
      VOKSetMainThreadInfo(GetCurrentThreadId(), &info);
      CRecordingAction action;
      action.onObject = [&](const std::u16string& path) {
        std::ofstream(done, std::ios::app) << std::string(path.begin(), path.end()) << "\n";
      };
      auto assignment = MakeAssignment(action);
      return assignment->Run(&m_service, FALSE) != FALSE;
    });
  };
  auto doneLines = [&] {
    std::vector<std::string> lines;
    std::ifstream in(done);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  auto clearLogs = [&] {
    for (const auto& item : fs::directory_iterator(LogFolder())) fs::remove(item.path());
    fs::remove(done);
  };
  auto keyText = [](CVOKInfoBlockAssociated* entry) {
    CVOKString text;
    entry->GetUniqueKey()->SaveToText(text);
    const std::u16string_view view = text.GetCString().view();
    return std::string(view.begin(), view.end());
  };

  // The run without a crash: its log, and how long a run takes.
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(platform_test::WaitChild(runChild()));
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  const std::string reference = ReadAll(LogPath());
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(doneLines().size(), 12u);

  std::mt19937 random(20261215);
  // Moments within the first part of a whole run: a restarted run has less
  // to do, and a round ends when one finishes before its kill.
  std::uniform_int_distribution<long> moment(0, std::max<long>(1, static_cast<long>(runTime.count()) / 2));
  int kills = 0;
  int rounds = 0;
  // Rounds go on for 15 s, and past them until 10 kills are done: a busy
  // machine starts each child slowly, and the test asks for kills, not
  // speed. The bound beyond is only against a run that never ends.
  constexpr int kFewestKills = 10;
  const Clock::time_point roundsStart = Clock::now();
  const auto timeUp = [&] {
    const auto spent = Clock::now() - roundsStart;
    return spent >= std::chrono::seconds(kills < kFewestKills ? 300 : 15);
  };
  while (kills < 300 && !timeUp()) {
    ++rounds;
    clearLogs();
    int killsThisRound = 0;
    // Up to 40 kills, then a run to the end that is not killed.
    for (bool finished = false; !finished;) {
      const bool last = killsThisRound == 40 || timeUp();
      const pid_t child = runChild();
      ASSERT_GT(child, 0);
      if (last) {
        ASSERT_TRUE(platform_test::WaitChild(child));
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 0);
        finished = true;
        continue;
      }
      ++kills;
      ++killsThisRound;
      if (!fs::exists(LogPath())) continue;
      // The record left behind.
      const std::vector<std::string> lines = doneLines();
      CRecordingAction none;
      auto reader = ReadStoredLog(none);
      CVOKInfoBlocksAssociated* list = reader->GetLogAssociatedObjects();
      ASSERT_NE(list, nullptr);
      std::set<std::string> completed;
      for (INT i = 0; i < list->GetCount(); ++i) {
        const auto* record = static_cast<CVOKInfoBlockAssociatedProcessing*>(list->GetAt(i)->GetProcessing());
        if (record->m_status.GetValue() == CZPVOKAssignment::kObjectCompleted)
          completed.insert(keyText(list->GetAt(i)));
      }
      const std::set<std::string> processed(lines.begin(), lines.end());
      for (const std::string& key : completed) EXPECT_EQ(processed.count(key), 1u) << key;
      // Only the object processed last may lack its record: a run killed
      // before recording it leaves its line, and so may each run after it
      // that took the same object again and was killed at the same step.
      for (const std::string& line : lines) {
        if (line != lines.back()) {
          EXPECT_EQ(completed.count(line), 1u) << line;
        }
      }
      if (HasFailure()) return;
    }
    const std::vector<std::string> lines = doneLines();
    const std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), 12u) << "round " << rounds;
    EXPECT_LE(lines.size() - distinct.size(), static_cast<size_t>(killsThisRound)) << "round " << rounds;
    EXPECT_TRUE(ReadAll(LogPath()) == reference) << "round " << rounds;
    if (HasFailure()) return;
  }
  std::printf("%d kills in %d rounds\n", kills, rounds);
  // Up to 300 within the time given: fewer on a busy machine, where each
  // child takes longer to start. Every state a kill can leave is also
  // covered by CrashStatesResumeToTheSameFile.
  EXPECT_GE(kills, kFewestKills);
}

}  // namespace assignment_tests
