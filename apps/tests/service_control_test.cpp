// The service control actions against the manager side: another service
// (the real program) read, started, paused, continued, given another
// account, stopped and deleted through its service block, and the codes of
// each step taken in the wrong order.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/machine_layout.h"
#include "apps/tests/service_road.h"
#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/service_control.h"
#include "system/classes.h"

namespace service_control_tests {

using namespace service_road;
using namespace std::chrono_literals;

class ServiceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    InitDirectoryLibrary();
    // The machine the other service runs on: laid out as its program would,
    // its record naming the program in the road's folder.
    VOKMachineLayout layout;
    layout.serviceName = kServiceName.c_str();
    layout.displayName = u"Mail Steward Administration Master";
    layout.programPath = (m_road.Folder() / "QKAdminMaster.exe").string();
    ASSERT_TRUE(VOKLayOutMachineRoot(layout));

    m_service.SetServiceNameShort(kServiceName.c_str());
    const CVOKString local(u".");
    m_service.GetServerService()->SetDataItemValue(u"DisplayName", &local);
    m_service.GetServerService()->SetDataItemValue(u"displayName", &local);
  }
  void TearDown() override {
    // Whatever the test left running ends with it.
    CZAVOKServiceStop stop;
    stop.Run(&m_service, FALSE);
  }

  // Runs the action on the service block; its result, the errors kept.
  template <class Action>
  BOOL Run(Action& action) {
    return action.Run(&m_service, FALSE);
  }
  // The Windows code among the action's errors; 0 for none.
  static DWORD SystemCode(const CVOKInfoBlock& action) {
    for (INT i = 0; i < action.GetErrorCount(); ++i) {
      if (action.GetError(i)->GetCodeType() == 1) return action.GetError(i)->GetCode();
    }
    return 0;
  }
  DWORD ReadStatus() {
    CZAVOKServiceStatusRead read;
    EXPECT_TRUE(Run(read));
    return m_service.GetServiceStatus();
  }

  platform::ScopedMachineRoot m_root;
  ServiceRoad m_road;
  CZIBVOKService m_service{CZIBVOKService::kClassID, nullptr};
};

TEST_F(ServiceControlTest, AnotherServiceIsStartedPausedChangedStoppedAndDeleted) {
  EXPECT_EQ(ReadStatus(), CZIBVOKService::kStatusStopped);
  {
    // Pausing or continuing a stopped service: not active. Stopping it
    // succeeds.
    CZAVOKServicePause pause;
    EXPECT_FALSE(Run(pause));
    EXPECT_EQ(SystemCode(pause), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    CZAVOKServiceContinue resume;
    EXPECT_FALSE(Run(resume));
    EXPECT_EQ(SystemCode(resume), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    CZAVOKServiceStop stop;
    EXPECT_TRUE(Run(stop));
    EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusStopped);
  }

  CZAVOKServiceStart start;
  ASSERT_TRUE(Run(start));
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusRunning);
  // Until its first report the starting service reads as stopped.
  EXPECT_TRUE(WaitUntil([&] { return ReadStatus() == CZIBVOKService::kStatusRunning; }, 10s));
  ASSERT_TRUE(WaitUntil([&] { return m_road.LogHas("Service initialization completed"); }, 20s));
  {
    // A second start: already running.
    CZAVOKServiceStart again;
    EXPECT_FALSE(Run(again));
    EXPECT_EQ(SystemCode(again), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
  }

  CZAVOKServicePause pause;
  EXPECT_TRUE(Run(pause));
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusPaused);
  CZAVOKServiceContinue resume;
  EXPECT_TRUE(Run(resume));
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusRunning);

  // Another account; the manager answers its name, and keeps its password
  // only in the secret store.
  CVOKInfoBlock account;
  const CVOKString name(u".\\mailsteward");
  const CVOKString password(u"s3cret-Pa55");
  account.AddDataItemCopy(&name, u"AccountName", 0);
  account.AddDataItemCopy(&password, u"Password", 0);
  CZAVOKServiceChangeAccount change;
  EXPECT_TRUE(change.RunWithSourceAndDestination(&m_service, &account)) << change.GetErrorCount();
  CZAVOKServiceAccountRead accountRead;
  EXPECT_TRUE(Run(accountRead));
  EXPECT_EQ(m_service.GetAccountName().GetCString(), CString(u".\\mailsteward"));
  {
    // The account's directory user. A block without a user block fails;
    // with no directory to ask, the look-up's failure is the action's and
    // the user block stays empty; a user block that already names a user is
    // taken as it is.
    CZIBVOKService withoutUser(CZIBVOKService::kClassID, nullptr);
    if (CVOKInfoBlock* made = withoutUser.GetDirectoryUser()) {
      ASSERT_TRUE(withoutUser.RemoveSubBlock(made));
    }
    ASSERT_EQ(withoutUser.GetDirectoryUser(), nullptr);
    CZAVOKServiceADUserGet noUserBlock;
    EXPECT_FALSE(noUserBlock.Run(&withoutUser, FALSE));
    EXPECT_TRUE(noUserBlock.HasErrorCode(16000128));
    CZIBVOKService service(CZIBVOKService::kClassID, nullptr);
    service.SetServiceNameShort(kServiceName.c_str());
    const CVOKString local(u".");
    service.GetServerService()->SetDataItemValue(u"DisplayName", &local);
    service.GetServerService()->SetDataItemValue(u"displayName", &local);
    CVOKInfoBlock* user = service.GetDirectoryUser();
    ASSERT_NE(user, nullptr);
    CZAVOKServiceADUserGet userGet;
    EXPECT_FALSE(userGet.Run(&service, FALSE));
    EXPECT_GT(userGet.GetErrorCount(), 0);
    EXPECT_EQ(service.GetAccountName().GetCString(), CString(u".\\mailsteward"));
    EXPECT_TRUE(user->GetDataItem(u"distinguishedName")->IsEmpty());
    const CVOKString dn(u"CN=svc,OU=Service Accounts,DC=brindle,DC=test");
    ASSERT_TRUE(user->SetDataItemValue(u"distinguishedName", &dn));
    CZAVOKServiceADUserGet named;
    EXPECT_TRUE(named.Run(&service, FALSE)) << named.GetErrorCount();
  }

  CZAVOKServiceStop stop;
  EXPECT_TRUE(Run(stop));
  // The stop control returns once the service has reported it stopped.
  EXPECT_EQ(ReadStatus(), CZIBVOKService::kStatusStopped);

  CZAVOKServiceDelete remove;
  EXPECT_TRUE(Run(remove));
  m_service.SetServiceStatus(CZIBVOKService::kStatusUnknown);
  CZAVOKServiceStatusRead read;
  EXPECT_FALSE(Run(read));
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusNotFound);
  CZCVOKServiceExists exists;
  BOOL answer = TRUE;
  EXPECT_TRUE(exists.Evaluate(&m_service, answer));
  EXPECT_FALSE(answer);
  {
    // Deleting it again: it does not exist.
    CZAVOKServiceDelete again;
    EXPECT_FALSE(Run(again));
    CZAVOKServiceOpen open(SERVICE_QUERY_STATUS);
    EXPECT_FALSE(Run(open));
    EXPECT_TRUE(open.GetDoesNotExist());
    EXPECT_EQ(SystemCode(open), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  }
}

// Whether the process holds the file open.
bool HoldsFile(pid_t pid, const std::filesystem::path& file) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == file) return true;
  }
  return false;
}

// SIGHUP, as logrotate sends it, makes the service let go of its log: the
// log moved away is no longer held, and the next line starts a new file at
// the log's path. Interrogate still answers, through the control socket.
TEST_F(ServiceControlTest, HangUpReopensTheLogAndInterrogateAnswersThroughTheControlSocket) {
  CZAVOKServiceStart start;
  ASSERT_TRUE(Run(start));
  ASSERT_TRUE(WaitUntil([&] { return m_road.LogHas("Service initialization completed"); }, 20s));
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr) << GetLastError();
  SC_HANDLE service = OpenServiceW(manager, kServiceName.c_str(), SERVICE_INTERROGATE | SERVICE_QUERY_STATUS);
  ASSERT_NE(service, nullptr) << GetLastError();
  SERVICE_STATUS_PROCESS process{};
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), sizeof process,
                                   &needed));
  const auto pid = static_cast<pid_t>(process.dwProcessId);
  ASSERT_GT(pid, 0);

  const std::filesystem::path rotated = m_road.Folder() / "Service Log.log.1";
  std::filesystem::rename(m_road.LogPath(), rotated);
  // The log stays open between lines: the moved file is still held.
  ASSERT_TRUE(HoldsFile(pid, rotated));
  ::kill(pid, SIGHUP);
  EXPECT_TRUE(WaitUntil([&] { return !HoldsFile(pid, rotated); }, 20s));
  EXPECT_FALSE(std::filesystem::exists(m_road.LogPath()));

  SERVICE_STATUS status{};
  EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_INTERROGATE, &status)) << GetLastError();
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  CloseServiceHandle(service);
  CloseServiceHandle(manager);

  // The stop's lines are the next ones.
  CZAVOKServiceStop stop;
  EXPECT_TRUE(Run(stop));
  ASSERT_TRUE(WaitUntil([&] { return m_road.LogHas("Service process ended"); }, 20s));
  EXPECT_EQ(static_cast<unsigned char>(m_road.LogBytes()[0]), 0xFF) << "a new log starts with its byte-order mark";
  std::ifstream moved(rotated, std::ios::binary);
  const std::string movedBytes((std::istreambuf_iterator<char>(moved)), std::istreambuf_iterator<char>());
  const auto utf16 = [](const std::string& text) {
    std::string bytes;
    for (const char c : text) bytes += {c, '\0'};
    return bytes;
  };
  EXPECT_NE(movedBytes.find(utf16("Service initialization completed")), std::string::npos);
  EXPECT_EQ(movedBytes.find(utf16("Service process ended")), std::string::npos) << "a line went to the moved log";
}

TEST_F(ServiceControlTest, AServiceWithAKnownStateExistsWithoutAskingTheManager) {
  // A service block for a name the manager does not know: a known state is
  // answered from the block; status 4 and the unknown state ask no one or
  // find it missing.
  m_service.SetServiceNameShort(u"NoSuchService");
  CZCVOKServiceExists exists;
  for (DWORD status : {CZIBVOKService::kStatusRunning, CZIBVOKService::kStatusStopped, CZIBVOKService::kStatusPaused}) {
    m_service.SetServiceStatus(status);
    BOOL answer = FALSE;
    EXPECT_TRUE(exists.Evaluate(&m_service, answer));
    EXPECT_TRUE(answer) << status;
  }
  m_service.SetServiceStatus(CZIBVOKService::kStatusUnknown);
  BOOL answer = TRUE;
  EXPECT_TRUE(exists.Evaluate(&m_service, answer));
  EXPECT_FALSE(answer);
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusNotFound);

  // A server block without any directory name: not found, nothing asked.
  const CVOKString none;
  m_service.GetServerService()->SetDataItemValue(u"displayName", &none);
  m_service.SetServiceNameShort(kServiceName.c_str());
  CZAVOKServiceStatusRead read;
  EXPECT_TRUE(read.Run(&m_service, FALSE));
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusNotFound);
}

TEST(ServiceStatusMapTest, ManagerStatesMapToTheBlocksStatus) {
  const std::pair<DWORD, DWORD> cases[] = {{SERVICE_STOPPED, 2},
                                           {SERVICE_START_PENDING, 2},
                                           {SERVICE_STOP_PENDING, 1},
                                           {SERVICE_RUNNING, 1},
                                           {SERVICE_CONTINUE_PENDING, 3},
                                           {SERVICE_PAUSE_PENDING, 1},
                                           {SERVICE_PAUSED, 3},
                                           {0, 0},
                                           {8, 0}};
  for (const auto& [state, status] : cases) {
    EXPECT_EQ(CZAVOKServiceStatusRead::StatusOfState(state), status) << state;
  }
}

}  // namespace service_control_tests
