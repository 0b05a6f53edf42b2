// The removal of an installed service: it waits, on the clock, for the
// service's process to end before any file goes, and gives up after its
// bound; what stays and what goes. The update of an installed service from
// the application's newer copies.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <functional>
#include <thread>

#include "platform/win32/paths.h"
#include "service/tests/service_install_fixture.h"

// These tests run removals and updates of a really installed test service and check files, service
// record, block state and log afterwards. The fixture installs the service first and then swaps in
// a clock that moves only when someone sleeps, so waits cost no real time and can be counted. A
// child process stands in for a service that reports itself stopped but is still ending. A hook on
// the clock can end that child in the middle of a wait, from within the removal's own call.
// Teardown puts the previous clock back and reaps the child before the base fixture cleans up.
extern char** environ;

namespace service_install_removal_tests {

using namespace service_tests;

// Time that moves when someone sleeps; the hook runs at the given sleep.
class CHookClock final : public platform::Clock {
 public:
  ULONGLONG MonotonicMs() override { return m_now.load(); }
  // FILETIME counts 100 ns units, so one millisecond is 10000 of them: the starting 1000 ms add
  // 10,000,000, one second.
  ULONGLONG UtcFileTime() override { return platform::VirtualClock::kDefaultStartUtc + m_now.load() * 10000; }
  void SleepMs(DWORD ms) override {
    m_now += ms;
    // The count goes up before the comparison, so the hook runs inside the m_hookAt-th sleep and
    // just once; the default 0 never matches. Time has already moved when the hook runs.
    if (++m_sleeps == m_hookAt && m_hook) m_hook();
    std::this_thread::yield();
  }
  std::atomic<ULONGLONG> m_now{1000};
  std::atomic<ULONGLONG> m_sleeps{0};
  ULONGLONG m_hookAt = 0;
  std::function<void()> m_hook;
};

class ServiceRemovalTest : public ServiceInstallTest {
 protected:
  void SetUp() override {
    ServiceInstallTest::SetUp();
    CZPVOKServiceInstall install;
    ASSERT_TRUE(install.Run(m_service.get(), FALSE)) << Errors(install);
    // Swapped in after the installation, so sleeps made there don't count: m_sleeps is still 0
    // when a test body starts.
    m_previous = platform::InstallClock(&m_clock);
  }
  void TearDown() override {
    // m_clock is a member of this fixture, so the global clock must stop pointing to it before the
    // fixture is destroyed.
    platform::InstallClock(m_previous);
    EndChild();
    ServiceInstallTest::TearDown();
  }

  // The service's status file says it stopped while a process of its own
  // still runs (a service that reported its stop and is still ending).
  void StoppedButStillRunning() {
    // posix_spawnp takes non-const char pointers, hence the arrays instead of literals. The 30
    // seconds are real time, while the removal's waits pass on the hook clock, so the child
    // outlives them.
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&m_child, "sleep", nullptr, nullptr, argv, environ), 0);
    platform::ServiceStatusRecord record;
    // The state says stopped but processId names the live child, so a wait that trusted the state
    // alone would end too early.
    record.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
    record.processId = static_cast<DWORD>(m_child);
    std::filesystem::create_directories(platform::ServiceRunFolder(m_root.Path()));
    std::ofstream(platform::ServiceStatusFilePath(m_root.Path(), u"QKTestService"))
        << platform::ServiceStatusText(record);
  }
  void EndChild() {
    // Makes a second call harmless, as when the hook has already ended the child before TearDown.
    // It also keeps kill from getting 0, which would signal the whole process group.
    if (m_child <= 0) return;
    kill(m_child, SIGKILL);
    int status = 0;
    // A killed child stays a zombie, its process ID still in use, until it is reaped; without this
    // the process could still look alive to the removal.
    waitpid(m_child, &status, 0);
    m_child = 0;
  }
  bool Installed(const char* file) const { return std::filesystem::exists(InstalledFolder() + "/" + file); }
  bool RecordExists() {
    std::u16string account, path, dependencies;
    return ReadRecord(u"FS1", u"QKTestService", account, path, dependencies);
  }

  CHookClock m_clock;
  platform::Clock* m_previous = nullptr;
  pid_t m_child = 0;
};

TEST_F(ServiceRemovalTest, TheFilesGoOnlyOnceTheServicesProcessHasEnded) {
  StoppedButStillRunning();
  bool presentWhileRunning = false;
  // The child ends in the fourth sleep, so the removal has to go on polling through three sleeps
  // with the process still alive.
  m_clock.m_hookAt = 4;
  m_clock.m_hook = [&] {
    presentWhileRunning = Installed("QKAdminMaster.exe") && Installed("Resources.dat") && Installed("Service.dat");
    EndChild();
  };
  CZPVOKServiceUninstall removal;
  ASSERT_TRUE(removal.Run(m_service.get(), FALSE)) << Errors(removal);
  EXPECT_TRUE(presentWhileRunning);
  EXPECT_GE(m_clock.m_sleeps.load(), 4u);
  for (const char* file : {"QKAdminMaster.exe", "Resources.dat", "Service.dat"}) EXPECT_FALSE(Installed(file)) << file;
  // The configuration and the share stay; the service is gone.
  EXPECT_TRUE(Installed("1300005900000001.dat"));
  // NetShareGetInfo allocates the buffer; the caller frees it with NetApiBufferFree.
  LPBYTE buffer = nullptr;
  ASSERT_EQ(NetShareGetInfo(u"FS1", u"Steward", 2, &buffer), NERR_Success);
  NetApiBufferFree(buffer);
  EXPECT_FALSE(RecordExists());
  EXPECT_EQ(m_service->GetServiceStatus(), CZIBVOKService::kStatusNotFound);
  EXPECT_TRUE(m_service->GetFolderInstalledFullPath().IsEmpty());
  const std::vector<std::string> log = LogMessages(m_service->GetUninstallLog());
  const std::vector<std::string> steps = {"Stopping the service", "Removing the service files", "Deleting the service"};
  size_t at = 0;
  for (const std::string& message : log) {
    // Advances only on the next expected step, so other messages may lie between, but at reaches 3
    // only if the steps appear in this order.
    if (at < steps.size() && message == steps[at]) ++at;
  }
  EXPECT_EQ(at, steps.size()) << ::testing::PrintToString(log);
}

TEST_F(ServiceRemovalTest, ARemovalGivesUpOnAServiceThatDoesNotEnd) {
  StoppedButStillRunning();
  const ULONGLONG start = m_clock.MonotonicMs();
  CZPVOKServiceUninstall removal;
  EXPECT_FALSE(removal.Run(m_service.get(), FALSE));
  EXPECT_TRUE(removal.HasErrorCode(ERROR_SERVICE_REQUEST_TIMEOUT)) << Errors(removal);
  // Time moves by sleeps alone, so the difference is what the removal waited: at least the full
  // bound, but less than two of them.
  EXPECT_GE(m_clock.MonotonicMs() - start, kVOKServiceStopWaitMs);
  EXPECT_LT(m_clock.MonotonicMs() - start, 2 * kVOKServiceStopWaitMs);
  EXPECT_TRUE(Installed("QKAdminMaster.exe"));
  EXPECT_TRUE(RecordExists());
}

TEST_F(ServiceRemovalTest, FilesKeptOrAlreadyGoneDoNotStopTheRemoval) {
  struct Case {
    const char* what;
    BOOL filesRemove;
    bool removeFirst;
    bool filesAfter;
    bool filesMessage;
  };
  const Case cases[] = {
      {"files kept", FALSE, false, true, false},
      {"files already gone", TRUE, true, false, true},
  };
  for (const Case& c : cases) {
    // SetUp's installation serves the first case; its removal deletes the record, so the second
    // case installs again. The block still holds kStatusNotFound from that removal and is set back
    // to unknown first.
    if (!RecordExists()) {
      m_service->SetServiceStatus(CZIBVOKService::kStatusUnknown);
      CZPVOKServiceInstall install;
      ASSERT_TRUE(install.Run(m_service.get(), FALSE)) << Errors(install);
    }
    // Just the program is taken away; Service.dat is still there, and the check below shows that
    // the missing file doesn't keep the removal from deleting the rest.
    if (c.removeFirst) std::filesystem::remove(InstalledFolder() + "/QKAdminMaster.exe");
    m_service->GetUninstallSettings()->SetServiceFilesRemove(c.filesRemove);
    auto* events = DYNAMIC_DOWNCAST(CVOKEventLogItems, m_service->GetUninstallLog()->GetDataItem(u"Events"));
    // The block and its log are shared by the cases, so old events go first and the message check
    // sees this case's run alone.
    events->Clear();
    CZPVOKServiceUninstall removal;
    ASSERT_TRUE(removal.Run(m_service.get(), FALSE)) << c.what << Errors(removal);
    EXPECT_EQ(Installed("Service.dat"), c.filesAfter) << c.what;
    EXPECT_FALSE(RecordExists()) << c.what;
    EXPECT_EQ(m_service->GetServiceStatus(), CZIBVOKService::kStatusNotFound) << c.what;
    const std::vector<std::string> log = LogMessages(m_service->GetUninstallLog());
    EXPECT_EQ(std::find(log.begin(), log.end(), "Removing the service files") != log.end(), c.filesMessage) << c.what;
  }
}

TEST_F(ServiceRemovalTest, AnUpdateCopiesOnlyNewerFilesAndIsOfferedOncePerBlock) {
  const std::string consoleProgram = m_program + "/Services/QKAdminMaster.exe";
  const std::string consoleResources = m_program + "/Resources.dat";
  // The reference for the times set below: an hour before it counts as older, an hour after it as
  // newer.
  const auto installedTime = std::filesystem::last_write_time(InstalledFolder() + "/QKAdminMaster.exe");
  // Nothing newer: no update.
  std::filesystem::last_write_time(consoleProgram, installedTime - std::chrono::hours(1));
  std::filesystem::last_write_time(consoleResources, installedTime - std::chrono::hours(1));
  CZCVOKServiceUpdateRequired required;
  // Starts as TRUE so that the FALSE expected below has to come from Evaluate.
  BOOL answer = TRUE;
  ASSERT_TRUE(required.Evaluate(m_service.get(), answer)) << Errors(required);
  EXPECT_FALSE(answer);
  // A newer resource file: this block has been checked; a fresh one is
  // offered the update.
  std::filesystem::last_write_time(consoleResources, installedTime + std::chrono::hours(1));
  ASSERT_TRUE(required.Evaluate(m_service.get(), answer));
  EXPECT_FALSE(answer) << "checked once per block";
  // A second block for the same installed service: the check is remembered per block, not per
  // service or per evaluator, as required is the same object throughout.
  CTestInstallService fresh;
  SetUpService(fresh, u"FS1", u"QKTestService");
  ASSERT_TRUE(required.Evaluate(&fresh, answer)) << Errors(required);
  EXPECT_TRUE(answer);
  ASSERT_TRUE(required.Evaluate(&fresh, answer));
  EXPECT_FALSE(answer);

  // The update of the stopped service copies only the resource file and
  // leaves it stopped.
  std::ofstream(consoleProgram) << "program 2";
  // Writing the new content also renewed the file's time, so it is set back. The program now
  // differs but is older, and the installed copy must still read "program" after the update.
  std::filesystem::last_write_time(consoleProgram, installedTime - std::chrono::hours(1));
  // With the installed copy gone, the resource file found after the update can only be one the
  // update put there.
  std::filesystem::remove(InstalledFolder() + "/Resources.dat");
  fresh.SetServiceStatus(CZIBVOKService::kStatusStopped);
  CZAVOKServiceUpdate update;
  ASSERT_TRUE(update.Run(&fresh, FALSE)) << Errors(update);
  EXPECT_EQ(ReadBytes(InstalledFolder() + "/QKAdminMaster.exe"), "program");
  EXPECT_EQ(ReadBytes(InstalledFolder() + "/Resources.dat"), ReadBytes(consoleResources));
  EXPECT_EQ(fresh.GetServiceStatus(), CZIBVOKService::kStatusStopped);
}

// A service that does not exist never waits.
TEST_F(ServiceRemovalTest, AServiceTheManagerDoesNotKnowHasEnded) {
  m_service->SetServiceNameShort(u"QKNeverInstalled");
  CZAVOKServiceStop holder;
  EXPECT_TRUE(VOKServiceWaitUntilEnded(holder, m_service.get()));
  // No sleep at all, not merely a short wait: with no service record there is no process to wait
  // for.
  EXPECT_EQ(m_clock.m_sleeps.load(), 0u);
}

}  // namespace service_install_removal_tests
