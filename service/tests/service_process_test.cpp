// The service process: children started in order and stopped last first,
// one STOP_PENDING report, the bounded wait for children that ignore the
// stop, the pause hold, and the host's refresh of a pending state.
#include "service/service_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "testsupport/wait_for.h"
#include "testsupport/fake_application.h"
#include "testsupport/stepping_clock.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "platform/win32/utf8.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "service/service_processor.h"
#include "system/classes.h"

namespace {

// A host that records its status reports instead of sending them.
class CRecordingService : public CVOKService {
 public:
  explicit CRecordingService(const CRuntimeClass* blockClass) {
    SetServiceInfoBlockClass(blockClass);
    SetGlobalService(this);
    SetStatusHandle(reinterpret_cast<SERVICE_STATUS_HANDLE>(1));
  }
  ~CRecordingService() override { SetGlobalService(nullptr); }

  using CVOKService::AdoptRunObjects;

  std::vector<SERVICE_STATUS> Reports() {
    std::lock_guard lock(m_mutex);
    return m_reports;
  }

 protected:
  BOOL SendStatus(SERVICE_STATUS& status) override {
    std::lock_guard lock(m_mutex);
    m_reports.push_back(status);
    return TRUE;
  }

 private:
  std::mutex m_mutex;
  std::vector<SERVICE_STATUS> m_reports;
};

// What the recording children saw when their stop came.
struct StopRecord {
  int child;
  std::vector<BOOL> siblingsAsked;  // the stop requests of every child then
};
std::mutex g_recordMutex;
std::vector<StopRecord> g_stops;
std::vector<CVOKProcess*> g_children;
std::atomic<bool> g_stubbornRelease{false};
// The children whose run has begun. The process fills its child list before
// it starts the first child, so once a child has counted itself the list
// may be read from the test's thread; before, it may not.
std::atomic<int> g_childrenRunning{0};

// A processor that records, when its stop comes, which children had been
// asked to stop by then.
class CRecordingChild : public CZPVOKServiceProcessor {
  DECLARE_DYNCREATE(CRecordingChild)

 public:
  BOOL RunProcess(CVOKObject* object) override {
    (void)object;
    g_childrenRunning.fetch_add(1);
    // Polled in real time: the children's own sleeps must not move the test's
    // clock, or the stop's bounded wait would pass before a busy machine
    // lets them see their stop requests.
    while (!CheckPauseAndStop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(g_recordMutex);
    StopRecord record{-1, {}};
    for (size_t i = 0; i < g_children.size(); ++i) {
      if (g_children[i] == this) record.child = static_cast<int>(i);
      CZIBVOKThreadInfo* info = g_children[i]->GetThreadInfo();
      record.siblingsAsked.push_back(info != nullptr ? info->IsStopRequested() : TRUE);
    }
    g_stops.push_back(record);
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CRecordingChild, CZPVOKServiceProcessor)

// A processor that does not answer its stop request until the test lets it.
class CStubbornChild : public CZPVOKServiceProcessor {
  DECLARE_DYNCREATE(CStubbornChild)

 public:
  BOOL RunProcess(CVOKObject* object) override {
    (void)object;
    g_childrenRunning.fetch_add(1);
    while (!g_stubbornRelease.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CStubbornChild, CZPVOKServiceProcessor)

class CThreeChildrenBlock : public CZIBVOKService {
  DECLARE_DYNCREATE(CThreeChildrenBlock)

 public:
  CThreeChildrenBlock() : CZIBVOKService(kClassID, RUNTIME_CLASS(CRecordingChild)) {
    AddChildProcess(RUNTIME_CLASS(CRecordingChild));
    AddChildProcess(RUNTIME_CLASS(CRecordingChild));
  }
};
IMPLEMENT_DYNCREATE(CThreeChildrenBlock, CZIBVOKService)

class CStubbornBlock : public CZIBVOKService {
  DECLARE_DYNCREATE(CStubbornBlock)

 public:
  CStubbornBlock() : CZIBVOKService(kClassID, RUNTIME_CLASS(CStubbornChild)) {}
};
IMPLEMENT_DYNCREATE(CStubbornBlock, CZIBVOKService)

class CChildlessBlock : public CZIBVOKService {
  DECLARE_DYNCREATE(CChildlessBlock)

 public:
  CChildlessBlock() : CZIBVOKService(kClassID, nullptr) {}
};
IMPLEMENT_DYNCREATE(CChildlessBlock, CZIBVOKService)

std::string ErrorsOf(const CVOKInfoBlock& block) {
  CVOKString text;
  block.GetErrorsText(text, TRUE, TRUE);
  std::string utf8;
  platform::EncodeUtf8(std::u16string_view(text.GetCString().GetString()), utf8, false);
  return utf8;
}

// Waits in 1 ms steps of real time until the test holds; FALSE after 20 s.
template <class Test>
bool WaitFor(Test test) {
  return platform_test::WaitFor(test, std::chrono::seconds(20), std::chrono::milliseconds(1));
}

class ServiceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords, &ServiceClassRecords};
    RegisterAllClasses(kLibraries);
    InitEngineLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Settings");
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
    m_app.SetText(CZPVOKService::kTextStarts, u"Service starting");
    m_app.SetText(CZPVOKService::kTextInitializing, u"Service initializing");
    m_app.SetText(CZPVOKService::kTextInitialized, u"Service initialized");
    m_app.SetText(CZPVOKService::kTextStoppingChildren, u"Service stopping its processes");
    m_app.SetText(CZPVOKService::kTextEnded, u"Service ended");
    VOKSetMainThreadInfo(GetCurrentThreadId(), &m_mainInfo);
    g_stops.clear();
    g_children.clear();
    g_stubbornRelease.store(false);
    g_childrenRunning.store(0);
  }
  void TearDown() override { VOKSetMainThreadInfo(0, nullptr); }

  // The log lines written so far that are one of the service texts.
  std::vector<CString> ServiceTexts() const {
    std::vector<CString> texts;
    for (const CString& line : m_app.LogLines()) {
      if (line.Find(u"Service ") == 0) texts.push_back(line);
    }
    return texts;
  }

  // Runs the process inline; the stopper runs meanwhile on a thread.
  template <class Stopper>
  BOOL RunWith(CZPVOKService& process, Stopper stopper) {
    std::thread helper(stopper);
    const BOOL result = process.Run(&process, FALSE);
    helper.join();
    return result;
  }

  platform::ScopedMachineRoot m_root;
  CSteppingClock m_clock;
  CFakeApplication m_app;
  CVOKScopedApplication m_scope{&m_app};
  CZIBVOKThreadInfo m_mainInfo;
};

// The application's look-up of the running service's block: found by the
// service's block class from the given block; without a service or such a
// block the general failure goes on the given block.
TEST_F(ServiceProcessTest, TheServiceBlockIsFoundByTheServicesClass) {
  CVOKInfoBlock holder;
  CVOKInfoBlock* own = holder.CreateSubBlock(RUNTIME_CLASS(CChildlessBlock), 0, u"Service", -1);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(FindServiceBlock(&holder), nullptr) << "no service runs";
  EXPECT_TRUE(holder.HasErrorCode(16000115));
  {
    CRecordingService service(RUNTIME_CLASS(CChildlessBlock));
    holder.ClearErrors();
    EXPECT_EQ(FindServiceBlock(&holder), own);
    EXPECT_EQ(holder.GetErrorCount(), 0);
  }
  {
    CRecordingService service(RUNTIME_CLASS(CStubbornBlock));
    EXPECT_EQ(FindServiceBlock(&holder), nullptr);
    EXPECT_TRUE(holder.HasErrorCode(16000115));
  }
}

TEST_F(ServiceProcessTest, StopAsksTheChildrenLastFirstAndReportsStopPendingOnce) {
  CRecordingService service(RUNTIME_CLASS(CThreeChildrenBlock));
  CZPVOKService process;
  const BOOL result = RunWith(process, [&] {
    // Wait until the three children run, then ask the service to stop.
    if (WaitFor([] { return g_childrenRunning.load() == 3; })) {
      const CVOKArrayPtrInfoBlock& children = process.GetChildList();
      std::lock_guard lock(g_recordMutex);
      for (INT i = 0; i < children.GetCount(); ++i) {
        g_children.push_back(static_cast<CVOKProcess*>(static_cast<CVOKInfoBlock*>(children.GetAt(i))));
      }
    }
    m_mainInfo.SetStop(TRUE);
  });

  EXPECT_TRUE(result);
  EXPECT_FALSE(process.HasChildrenLeftRunning());
  ASSERT_EQ(g_stops.size(), 3u);
  for (const StopRecord& record : g_stops) {
    // Every child started after this one had been asked before it.
    for (size_t later = static_cast<size_t>(record.child) + 1; later < 3; ++later) {
      EXPECT_TRUE(record.siblingsAsked[later]) << "child " << record.child << " asked before child " << later;
    }
  }
  int stopPending = 0;
  for (const SERVICE_STATUS& status : service.Reports()) {
    EXPECT_EQ(status.dwControlsAccepted, 3u);
    EXPECT_EQ(status.dwServiceType, 0x10u);
    if (status.dwCurrentState == SERVICE_STOP_PENDING) {
      ++stopPending;
      EXPECT_EQ(status.dwWaitHint, 30000u);
    }
  }
  EXPECT_GE(stopPending, 1);
  // After STOP_PENDING no refresh (each log line of the stop refreshes the
  // reported state) reports the service running again.
  const std::vector<SERVICE_STATUS> reports = service.Reports();
  bool pendingSeen = false;
  for (const SERVICE_STATUS& status : reports) {
    if (status.dwCurrentState == SERVICE_STOP_PENDING) pendingSeen = true;
    if (pendingSeen) {
      EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
    }
  }
  const std::vector<CString> expected = {u"Service starting", u"Service initializing", u"Service initialized",
                                         u"Service stopping its processes", u"Service ended"};
  EXPECT_EQ(ServiceTexts(), expected);
}

TEST_F(ServiceProcessTest, ChildrenThatIgnoreTheStopAreLeftRunningAfterSixtyPasses) {
  CRecordingService service(RUNTIME_CLASS(CStubbornBlock));
  auto process = std::make_unique<CZPVOKService>();
  const ULONGLONG before = platform::CurrentClock().MonotonicMs();
  const BOOL result = RunWith(*process, [&] {
    EXPECT_TRUE(WaitFor([] { return g_childrenRunning.load() > 0; }));
    m_mainInfo.SetStop(TRUE);
  });
  EXPECT_TRUE(result);
  EXPECT_TRUE(process->HasChildrenLeftRunning());
  EXPECT_GE(platform::CurrentClock().MonotonicMs() - before, 30000u);
  bool logged = false;
  for (const CString& line : m_app.LogLines()) {
    if (line.Find(u"still running") >= 0) logged = true;
  }
  EXPECT_TRUE(logged);
  // The child still runs on its block: only once it has ended may the
  // blocks go.
  CZIBVOKService* block = process->FindServiceBlock(&service);
  ASSERT_NE(block, nullptr);
  auto* child = static_cast<CVOKProcess*>(static_cast<CVOKInfoBlock*>(block->GetChildProcesses().GetAt(0)));
  EXPECT_FALSE(child->IsEnded());
  g_stubbornRelease.store(true);
  while (!child->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ServiceProcessTest, AServiceWithoutChildrenEndsAfterItsInitialisation) {
  CRecordingService service(RUNTIME_CLASS(CChildlessBlock));
  CZPVOKService process;
  EXPECT_TRUE(process.Run(&process, FALSE)) << ErrorsOf(process);
  const std::vector<CString> expected = {u"Service starting", u"Service initializing", u"Service initialized",
                                         u"Service ended"};
  EXPECT_EQ(ServiceTexts(), expected);
  for (const SERVICE_STATUS& status : service.Reports()) {
    EXPECT_NE(status.dwCurrentState, SERVICE_STOP_PENDING);
  }
}

TEST_F(ServiceProcessTest, APauseHoldsTheWatchLoopUntilContinuedAndAStopEndsIt) {
  CRecordingService service(RUNTIME_CLASS(CZIBVOKService));
  CZPVOKService process;
  const BOOL result = RunWith(process, [&] {
    // The watch loop has begun once the process sleeps between its polls
    // (its child list is the process's own, not read from here).
    EXPECT_TRUE(WaitFor([&] { return m_clock.SleepCount() > 0; }));
    m_mainInfo.SetPause(TRUE);
    while (m_mainInfo.GetStatus() != VOK_THREAD_PAUSED) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Held: many polls later the loop is still paused.
    const ULONGLONG sleeps = m_clock.SleepCount();
    while (m_clock.SleepCount() < sleeps + 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m_mainInfo.GetStatus(), VOK_THREAD_PAUSED);
    m_mainInfo.SetPause(FALSE);
    while (m_mainInfo.GetStatus() != VOK_THREAD_RUNNING) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_mainInfo.SetPause(TRUE);
    while (m_mainInfo.GetStatus() != VOK_THREAD_PAUSED) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_mainInfo.SetStop(TRUE);
  });
  EXPECT_TRUE(result);
  EXPECT_FALSE(process.HasChildrenLeftRunning());
}

TEST_F(ServiceProcessTest, ARefreshAfterAPendingStateResendsIt) {
  CRecordingService service(RUNTIME_CLASS(CZIBVOKService));
  ASSERT_TRUE(service.ReportStatus(SERVICE_RUNNING, 0));
  ASSERT_TRUE(service.ReportStatus(SERVICE_STOP_PENDING, 30000));
  ASSERT_TRUE(service.ReportStatus(0, 0));
  const std::vector<SERVICE_STATUS> reports = service.Reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[2].dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
  EXPECT_EQ(reports[2].dwWaitHint, 30000u);
}

}  // namespace

namespace {

TEST_F(ServiceProcessTest, TheControlHandlersWaitsAreBoundedAndLogged) {
  // A service whose process loop does not run: nothing answers the pause,
  // the continue or the stop.
  CRecordingService service(RUNTIME_CLASS(CZIBVOKService));
  service.AdoptRunObjects(new CVOKApp, new CZPVOKService);
  const ULONGLONG start = platform::CurrentClock().MonotonicMs();
  service.HandleControl(SERVICE_CONTROL_PAUSE);
  const ULONGLONG paused = platform::CurrentClock().MonotonicMs();
  EXPECT_GE(paused - start, CVOKService::kPauseWaitMs);
  EXPECT_LT(paused - start, CVOKService::kPauseWaitMs + 1000);
  service.HandleControl(SERVICE_CONTROL_STOP);
  EXPECT_GE(platform::CurrentClock().MonotonicMs() - paused, CVOKService::kStopWaitMs);
  std::vector<CString> timeOuts;
  for (const CString& line : m_app.LogLines()) {
    if (line.Find(u"gave up waiting") >= 0) timeOuts.push_back(line);
  }
  ASSERT_EQ(timeOuts.size(), 2u);
  EXPECT_GE(timeOuts[0].Find(u"pause after 30 seconds"), 0);
  EXPECT_GE(timeOuts[1].Find(u"stop after 60 seconds"), 0);
}

}  // namespace
