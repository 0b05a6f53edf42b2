// The manager side against service records and a real service program, the
// dispatcher's controls by signal and by ControlService, the status file and
// the systemd notifications.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/scm/winsvc.h"
#include "platform/security/secrets.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/winreg/machine_db.h"
#include "testsupport/build_paths.h"

// Exercises the service manager calls and the dispatcher with real processes of the
// scm_test_service program. ScmTest goes through the manager: it creates records, starts services
// and sends controls, then compares the returned status with the status file and with the control
// log the program leaves in the machine root. DirectServiceTest spawns the program itself, takes
// systemd's place on a notification socket and sends signals. Both fixtures work in a machine root
// of their own and kill a service that a failed test leaves running. Since the services run in
// real time, state changes are awaited with WaitReal rather than assumed.
extern char** environ;

namespace {

// "/tmp/a" becomes "Z:\tmp\a". One byte becomes one UTF-16 unit, which suits ASCII paths.
std::u16string WindowsPath(const std::string& linuxPath) {
  std::u16string path = u"Z:";
  for (char ch : linuxPath) path += ch == '/' ? u'\\' : static_cast<char16_t>(ch);
  return path;
}

// The program path is quoted, so a space in the build folder does not split it; the mode follows
// as the first argument and selects how the test service behaves.
std::u16string ServiceCommand(const char* mode) {
  return platform::QuoteCommandLineProgram(WindowsPath(build_paths::Path("scm_test_service"))) + u" " +
         std::u16string(mode, mode + std::strlen(mode));
}

// Waits in real time (the service is another process) for a condition.
template <class Done>
bool WaitReal(Done done, int ms = 10000) {
  // With the default this makes 2000 polls 5 ms apart, so at least ten seconds pass before it
  // gives up. The check after the loop catches a change during the last sleep.
  for (int waited = 0; waited < ms; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A file that cannot be opened reads as an empty string, so a control log that was never written
// gives an empty list in Controls().
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives a test a machine root of its own and a manager handle with full access. Services made
// through Create are remembered by name so that TearDown can end their processes; a test that
// calls CreateServiceW itself has to stop what it starts.
class ScmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(m_manager, nullptr);
  }
  void TearDown() override {
    // Leave no service running behind a failed test.
    for (const std::u16string& name : m_created) {
      // A name whose creation failed, or whose service the test deleted, may not open; it is
      // passed over.
      SC_HANDLE service = OpenServiceW(m_manager, name.c_str(), SERVICE_ALL_ACCESS);
      if (service == nullptr) continue;
      SERVICE_STATUS status{};
      DWORD pid = 0;
      // ReadServiceStatus reports stopped when the recorded process is gone, so the kill does not
      // hit an unrelated process that has since taken the same number.
      if (platform::ReadServiceStatus(m_root.Path(), name, status, &pid) && status.dwCurrentState != SERVICE_STOPPED) {
        kill(static_cast<pid_t>(pid), SIGKILL);
      }
      CloseServiceHandle(service);
    }
    CloseServiceHandle(m_manager);
  }

  SC_HANDLE Create(const char16_t* name, const char* mode = "normal", const char16_t* password = nullptr,
                   DWORD startType = SERVICE_AUTO_START) {
    // Noted before the call, so the name is on the list however the creation ends. The caller
    // checks the returned handle and closes it.
    m_created.emplace_back(name);
    const std::u16string command = ServiceCommand(mode);
    return CreateServiceW(m_manager, name, nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, startType,
                          SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, nullptr, password);
  }

  // Gives 0 when the query fails. Service states start at 1, so a failed query does not pass for a
  // state a test waits for.
  DWORD State(SC_HANDLE service) {
    SERVICE_STATUS status{};
    return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
  }

  // One control number per line, in the order in which the service's handler got them. A control
  // that was refused before the handler leaves no line.
  std::vector<std::string> Controls() {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(m_root.Path() + "/controls.log"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  // Members are built before SetUp runs, so the root is in place when the manager is opened.
  platform::ScopedMachineRoot m_root;
  SC_HANDLE m_manager = nullptr;
  std::vector<std::u16string> m_created;
};

TEST_F(ScmTest, RecordsKeepTheirConfigurationAndAnswerItInTwoCalls) {
  const std::u16string command = ServiceCommand("normal");
  // A list of null-terminated names closed by one more null: 9 + 1 for the first, 9 + 1 for the
  // second and the literal's own terminator make 21 units, the length compared below.
  const char16_t dependencies[] = u"MailRelay\0Directory\0";
  SC_HANDLE service =
      CreateServiceW(m_manager, u"QKAdminMaster", u"Mail Steward Master", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                     SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, dependencies,
                     u"DOMAIN\\svc-mail", u"s3cret-Pa55");
  ASSERT_NE(service, nullptr) << GetLastError();
  // With the creating handle closed, what the next handle reads has to come from the stored
  // record.
  ASSERT_TRUE(CloseServiceHandle(service));

  // The name differs in case on purpose, since lookup ignores case. The query-status right is
  // there for the State() call further down.
  service = OpenServiceW(m_manager, u"qkadminMASTER", SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
  ASSERT_NE(service, nullptr);
  DWORD needed = 0;
  // The first of the two calls passes no buffer, fails, and gives the size to allocate.
  EXPECT_FALSE(QueryServiceConfigW(service, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The strings lie in the same buffer behind the struct, so the size must exceed the struct
  // alone.
  ASSERT_GT(needed, sizeof(QUERY_SERVICE_CONFIGW));
  std::vector<unsigned char> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  // One byte too few is refused as well, which pins needed as the exact minimum.
  EXPECT_FALSE(QueryServiceConfigW(service, config, needed - 1, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(QueryServiceConfigW(service, config, needed, &needed));
  EXPECT_EQ(config->dwServiceType, SERVICE_WIN32_OWN_PROCESS);
  EXPECT_EQ(config->dwStartType, SERVICE_AUTO_START);
  EXPECT_EQ(config->dwErrorControl, SERVICE_ERROR_NORMAL);
  EXPECT_EQ(std::u16string(config->lpBinaryPathName), command);
  EXPECT_EQ(std::u16string(config->lpDisplayName), u"Mail Steward Master");
  EXPECT_EQ(std::u16string(config->lpServiceStartName), u"DOMAIN\\svc-mail");
  EXPECT_EQ(std::u16string(config->lpDependencies, 21), std::u16string(dependencies, 21));
  EXPECT_EQ(State(service), SERVICE_STOPPED) << "never started";

  // Change the account and password, then the display name and start type.
  SC_HANDLE change = OpenServiceW(m_manager, u"QKAdminMaster", SERVICE_CHANGE_CONFIG);
  // SERVICE_NO_CHANGE and null pointers keep what is stored, so this call touches the account and
  // its password alone.
  ASSERT_TRUE(ChangeServiceConfigW(change, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, nullptr, u"DOMAIN\\svc-other", u"n3w-Pa55", nullptr));
  // The literal holds two nulls, an empty list, which removes the dependencies; a null pointer in
  // that place would have kept them.
  ASSERT_TRUE(ChangeServiceConfigW(change, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, u"\0", nullptr, nullptr, u"Master"));
  // The strings have changed length, so the size is asked for again. The assign may move the
  // buffer, which is why config is taken anew afterwards.
  ASSERT_TRUE(QueryServiceConfigW(service, nullptr, 0, &needed) || GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  buffer.assign(needed, 0);
  config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  ASSERT_TRUE(QueryServiceConfigW(service, config, needed, &needed));
  EXPECT_EQ(config->dwStartType, SERVICE_DEMAND_START);
  EXPECT_EQ(std::u16string(config->lpDisplayName), u"Master");
  // Set by the first change and untouched by the second, so the two changes add up. They were made
  // through another handle than the one that reads them.
  EXPECT_EQ(std::u16string(config->lpServiceStartName), u"DOMAIN\\svc-other");
  EXPECT_EQ(config->lpDependencies[0], 0);
  CloseServiceHandle(change);
  CloseServiceHandle(service);

  // No password is in the machine's files in the clear, old or new.
  for (const char* file : {"/machine.db", "/machine.db-wal"}) {
    const std::string bytes = ReadFile(m_root.Path() + file);
    for (const char16_t* secret : {u"s3cret-Pa55", u"n3w-Pa55"}) {
      const std::u16string text(secret);
      // The password is searched for both as raw UTF-16 bytes and as UTF-8, because either form
      // could end up in a file. Copying unit by unit gives valid UTF-8 here since the texts are
      // ASCII.
      const std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * 2);
      std::string utf8(text.begin(), text.end());
      EXPECT_EQ(bytes.find(utf16), std::string::npos) << file;
      EXPECT_EQ(bytes.find(utf8), std::string::npos) << file;
    }
  }
}

TEST_F(ScmTest, WrongOrdersAndBadCallsAnswerThePlatformsCodes) {
  SC_HANDLE service = Create(u"Orders");
  ASSERT_NE(service, nullptr);
  SERVICE_STATUS status{};

  // Create an existing name (in any case).
  EXPECT_EQ(Create(u"ORDERS"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
  // A display name that another service has as name or display name.
  const std::u16string command = ServiceCommand("normal");
  // The display name "orders" collides with the service name "Orders": names and display names
  // share one space and are compared without regard to case.
  EXPECT_EQ(CreateServiceW(m_manager, u"Other", u"orders", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                           SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr,
                           nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DUPLICATE_SERVICE_NAME);
  // Open one that does not exist.
  EXPECT_EQ(OpenServiceW(m_manager, u"Missing", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  // Stop (and pause) a stopped one.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // A refused control still fills in the status, so the caller learns the state that caused the
  // refusal.
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_PAUSE, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // Shutdown is not sent by hand; unknown codes are refused.
  for (DWORD control : {SERVICE_CONTROL_SHUTDOWN, DWORD{0}, DWORD{11}, DWORD{127}, DWORD{256}}) {
    // The service is stopped here, yet the answer is about the parameter: the code is checked
    // before the state. 127 and 256 lie just outside the range 128 to 255 for a service's own
    // controls.
    EXPECT_FALSE(ControlService(service, control, &status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << control;
  }
  // A handle opened without the access a call needs.
  SC_HANDLE queryOnly = OpenServiceW(m_manager, u"Orders", SERVICE_QUERY_STATUS);
  ASSERT_NE(queryOnly, nullptr);
  // Rights belong to the handle, not to the caller: the same service could be started through the
  // other handle. This one stays open on purpose and matters for the deletion below.
  EXPECT_FALSE(StartServiceW(queryOnly, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteService(queryOnly));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Creating a service needs a right of its own on the manager handle, which a connect-only handle
  // lacks.
  SC_HANDLE connectOnly = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  EXPECT_EQ(
      CreateServiceW(connectOnly, u"New", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                     SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseServiceHandle(connectOnly);
  // Bad names and values.
  for (const char16_t* name : {u"", u"a\\b", u"a/b"}) {
    // The empty name and names with either kind of slash are refused when the service is created,
    // so no record comes of them.
    EXPECT_EQ(Create(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
  EXPECT_EQ(
      CreateServiceW(m_manager, u"BadType", nullptr, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                     SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OpenSCManagerW(nullptr, u"OtherDatabase", SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);
  EXPECT_EQ(OpenSCManagerW(u"\\\\NoSuchServer", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  EXPECT_FALSE(QueryServiceStatus(m_manager, &status)) << "a manager handle is no service handle";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A disabled service does not start.
  SC_HANDLE disabled = Create(u"Disabled", "normal", nullptr, SERVICE_DISABLED);
  EXPECT_FALSE(StartServiceW(disabled, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
  CloseServiceHandle(disabled);

  // Delete twice; create while marked; the record goes with the last handle.
  ASSERT_TRUE(DeleteService(service));
  // Deletion only marks the record while handles to it are open, and from then on start, change
  // and a second delete are refused.
  EXPECT_FALSE(DeleteService(service));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_FALSE(StartServiceW(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_FALSE(ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  // The name is still taken, but the answer now says marked for deletion instead of already
  // existing.
  EXPECT_EQ(Create(u"Orders"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  ASSERT_TRUE(CloseServiceHandle(service));
  // This is the last open handle, so closing it removes the record; the open that follows finds
  // nothing and the name is free again.
  ASSERT_TRUE(CloseServiceHandle(queryOnly));
  EXPECT_EQ(OpenServiceW(m_manager, u"Orders", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  SC_HANDLE again = Create(u"Orders");
  EXPECT_NE(again, nullptr) << GetLastError();
  CloseServiceHandle(again);
  // A closed handle is gone.
  EXPECT_FALSE(CloseServiceHandle(service));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ScmTest, TheManagerStartsControlsAndStopsAService) {
  SC_HANDLE service = Create(u"Runner");
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  // StartServiceW can return while the service is still starting, so the running state has to be
  // awaited.
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_RUNNING; }));
  // Start twice.
  EXPECT_FALSE(StartServiceW(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);

  SERVICE_STATUS status{};
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_PAUSE, &status)) << GetLastError();
  // The status comes back as it is after the handler has acted, so no further wait is needed here.
  EXPECT_EQ(status.dwCurrentState, SERVICE_PAUSED);
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_INTERROGATE, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_PAUSED);
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_CONTINUE, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  // The two flags together must be the full set; a service that also accepted parameter changes
  // would fail here and make the next refusal meaningless.
  EXPECT_EQ(status.dwControlsAccepted, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE);
  // A control the service does not accept reaches no handler.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_PARAMCHANGE, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);

  DWORD pid = 0;
  ASSERT_TRUE(platform::ReadServiceStatus(m_root.Path(), u"Runner", status, &pid));
  ASSERT_NE(pid, 0u);
  // In a session of its own the service does not get the signals of the terminal the manager runs
  // in.
  EXPECT_NE(getsid(static_cast<pid_t>(pid)), getsid(0)) << "the service runs in a session of its own";

  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  // An ended process still answers signal 0 until its parent has collected it, so this waits for
  // the exit and for the collecting too.
  ASSERT_TRUE(WaitReal([&] { return kill(static_cast<pid_t>(pid), 0) != 0; }));
  EXPECT_EQ(State(service), SERVICE_STOPPED);
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // Pause is 2, interrogate 4, continue 3 and stop 1, in the order sent. The refused parameter
  // change and the stop sent to the stopped service are absent.
  EXPECT_EQ(Controls(), (std::vector<std::string>{"2", "4", "3", "1"}));

  // A stopped service starts again.
  ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  // The same handle serves the second run, and the stopped status left by the first must not get
  // in the way.
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_RUNNING; }));
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  CloseServiceHandle(service);
}

// The directories systemd gives the manager's own unit are not the
// service's: a service started by the manager runs without them.
TEST_F(ScmTest, AStartedServiceDoesNotInheritTheManagersSystemdDirectories) {
  const std::string places = m_root.Path() + "/unit";
  for (const char* variable : {"CONFIGURATION_DIRECTORY", "STATE_DIRECTORY", "LOGS_DIRECTORY"}) {
    // Set in the test's own process, because that is the process that acts as the manager and
    // whose environment a started service could inherit.
    ASSERT_EQ(setenv(variable, places.c_str(), 1), 0);
  }
  SC_HANDLE service = Create(u"Runner");
  ASSERT_NE(service, nullptr);
  const BOOL started = StartServiceW(service, 0, nullptr);
  // Cleared before the result is asserted, so a failed start does not leave the variables behind
  // for later tests.
  for (const char* variable : {"CONFIGURATION_DIRECTORY", "STATE_DIRECTORY", "LOGS_DIRECTORY"}) unsetenv(variable);
  ASSERT_TRUE(started) << GetLastError();
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_RUNNING; }));
  // The test takes this file as the sign that the service saw one of the variables. It is looked
  // for after the running state was reached, when the service has had its chance to write it.
  EXPECT_NE(access((m_root.Path() + "/systemd-directories").c_str(), F_OK), 0);
  SERVICE_STATUS status{};
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
  CloseServiceHandle(service);
}

TEST_F(ScmTest, ControlsWhileTheServiceStartsAreRefusedAndASignalStopWaitsForTheHandler) {
  // In this mode the service holds back its handler until a file named "go" appears in the root,
  // which keeps the starting state open for as long as the test needs it.
  SC_HANDLE service = Create(u"Slow", "slow-register");
  ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  EXPECT_EQ(State(service), SERVICE_START_PENDING);
  SERVICE_STATUS status{};
  for (DWORD control : {SERVICE_CONTROL_STOP, SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_INTERROGATE}) {
    // Without a handler there is nobody to ask, so even an interrogation is refused, though the
    // status still tells that the service is starting.
    EXPECT_FALSE(ControlService(service, control, &status));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_CANNOT_ACCEPT_CTRL) << control;
    EXPECT_EQ(status.dwCurrentState, SERVICE_START_PENDING);
  }
  // A stop from the system before the handler exists reaches it once it is
  // registered.
  DWORD pid = 0;
  ASSERT_TRUE(platform::ReadServiceStatus(m_root.Path(), u"Slow", status, &pid));
  kill(static_cast<pid_t>(pid), SIGTERM);
  // Time for the signal to do damage if it could. Had it killed the process, ReadServiceStatus
  // would make the state stopped and the next check would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(State(service), SERVICE_START_PENDING);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // wait begins.
  std::ofstream(m_root.Path() + "/go").put('\n');
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_STOPPED; }));
  ASSERT_TRUE(WaitReal([&] { return kill(static_cast<pid_t>(pid), 0) != 0; }));
  // One stop, the one that came by signal; the three controls refused earlier were not kept for
  // later delivery.
  EXPECT_EQ(Controls(), (std::vector<std::string>{"1"}));
  CloseServiceHandle(service);
}

TEST_F(ScmTest, TheExtendedHandlersAnswerReachesTheSender) {
  SC_HANDLE service = Create(u"Extended", "ex");
  ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_RUNNING; }));
  SERVICE_STATUS status{};
  // 200 lies in the range left to services. The handler's own return value comes back as the last
  // error, and the service keeps running.
  EXPECT_FALSE(ControlService(service, 200, &status));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  SC_HANDLE stopOnly = OpenServiceW(m_manager, u"Extended", SERVICE_STOP);
  EXPECT_FALSE(ControlService(stopOnly, 200, &status)) << "user controls need their own right";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(ControlService(stopOnly, SERVICE_CONTROL_STOP, &status)) << GetLastError();
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  // 200 appears once although it was sent twice: the second attempt failed on the handle's rights
  // before it reached the service.
  EXPECT_EQ(Controls(), (std::vector<std::string>{"200", "1"}));
  CloseServiceHandle(stopOnly);
  CloseServiceHandle(service);
}

TEST_F(ScmTest, AProcessThatIsGoneReadsAsStopped) {
  SC_HANDLE service = Create(u"Killed");
  ASSERT_TRUE(StartServiceW(service, 0, nullptr));
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_RUNNING; }));
  SERVICE_STATUS status{};
  DWORD pid = 0;
  ASSERT_TRUE(platform::ReadServiceStatus(m_root.Path(), u"Killed", status, &pid));
  // SIGKILL leaves the service no chance to report, so its file goes on saying running. The
  // stopped state seen next comes from the check of the process.
  kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_STOPPED; }));
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwWin32ExitCode, ERROR_PROCESS_ABORTED);
  EXPECT_EQ(status.dwControlsAccepted, 0u);
  // With its process gone the service counts as not active, so the call is refused like one to a
  // service that was stopped properly.
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // It can be deleted at once and started as new.
  ASSERT_TRUE(DeleteService(service));
  CloseServiceHandle(service);
  // The deletion was not held up by the dead process: closing the last handle was enough to remove
  // the record.
  EXPECT_EQ(OpenServiceW(m_manager, u"Killed", SERVICE_ALL_ACCESS), nullptr);
}

TEST_F(ScmTest, TheExtendedStatusNamesTheProcessOnlyWhileItLives) {
  SC_HANDLE service = Create(u"Watched");
  ASSERT_NE(service, nullptr);
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  // Refreshes the shared status on each call, so the checks after it see the latest answer.
  auto query = [&] {
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof status,
                                &needed);
  };
  ASSERT_TRUE(query());
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(status.dwProcessId, 0u);
  // Eight bytes cannot hold the struct. The call must fail and still report the full size needed.
  EXPECT_FALSE(QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), 8, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, sizeof(SERVICE_STATUS_PROCESS));

  ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitReal([&] { return query() && status.dwCurrentState == SERVICE_RUNNING; }));
  // Copied out, because later queries overwrite status.
  const DWORD pid = status.dwProcessId;
  ASSERT_NE(pid, 0u);
  // A status file that says stopped while its process still runs names the
  // process: a caller waits for both.
  platform::ServiceStatusRecord record;
  std::string text = ReadFile(platform::ServiceStatusFilePath(m_root.Path(), u"Watched"));
  // The real record is altered and written back, so the process number and start time stay true
  // and the process is still recognised as the service's own.
  ASSERT_TRUE(platform::ParseServiceStatusText(text, record));
  record.status.dwCurrentState = SERVICE_STOPPED;
  {
    // The inner block closes the stream, which puts the text on disk before the next query reads
    // it.
    std::ofstream out(platform::ServiceStatusFilePath(m_root.Path(), u"Watched"), std::ios::trunc);
    out << platform::ServiceStatusText(record);
  }
  ASSERT_TRUE(query());
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  // Stopped together with a process number means that the service has reported its end but its
  // process has not exited yet.
  EXPECT_EQ(status.dwProcessId, pid);
  kill(static_cast<pid_t>(pid), SIGKILL);
  // Once the process is gone the number drops to 0, so a caller can tell a finished stop from a
  // reported one.
  EXPECT_TRUE(WaitReal([&] { return query() && status.dwProcessId == 0; }));
  CloseServiceHandle(service);
}

TEST_F(ScmTest, StartFailuresAreReported) {
  // When error is not 0 the start itself must fail, and the two exit codes in the row go unused.
  struct Case {
    const char16_t* name;
    const char* mode;
    DWORD error;  // of StartServiceW, or 0 when it succeeds
    DWORD win32Exit;
    DWORD serviceExit;
  } cases[] = {
      {u"ExitEarly", "exit-early", ERROR_PROCESS_ABORTED, 0, 0},
      {u"Fails", "fail", 0, ERROR_SERVICE_SPECIFIC_ERROR, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SC_HANDLE service = Create(c.name, c.mode);
    ASSERT_NE(service, nullptr);
    const BOOL started = StartServiceW(service, 0, nullptr);
    if (c.error != 0) {
      // The process ends before it has become a service, so the failure shows in the start call
      // rather than in a later status.
      EXPECT_FALSE(started);
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      EXPECT_TRUE(started) << GetLastError();
      SERVICE_STATUS status{};
      // The state and the exit code are awaited together. A service that has never run also reads
      // as stopped, so the state alone would not show that this run had ended.
      ASSERT_TRUE(WaitReal([&] {
        return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED &&
               status.dwWin32ExitCode == c.win32Exit;
      }));
      // ERROR_SERVICE_SPECIFIC_ERROR says that the real code is in this second field, here 42.
      EXPECT_EQ(status.dwServiceSpecificExitCode, c.serviceExit);
    }
    CloseServiceHandle(service);
  }
  // A main function that returns without reporting a stop leaves the
  // service running (a thread of it may still report); a stop then ends it
  // as aborted.
  SC_HANDLE service = Create(u"NoReport", "no-report");
  ASSERT_TRUE(StartServiceW(service, 0, nullptr));
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_RUNNING; }));
  SERVICE_STATUS status{};
  // The control is delivered and succeeds even though the service never reports a stop; the
  // aborted exit code is found once the process has ended.
  EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_STOPPED; }));
  ASSERT_TRUE(QueryServiceStatus(service, &status));
  EXPECT_EQ(status.dwWin32ExitCode, ERROR_PROCESS_ABORTED);
  CloseServiceHandle(service);

  // A program that is not there.
  const std::u16string missing = WindowsPath(build_paths::Path("scm_test_service") + "-missing");
  service = CreateServiceW(m_manager, u"Missing", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                           SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, missing.c_str(), nullptr, nullptr, nullptr,
                           nullptr, nullptr);
  // Creation does not look for the program, so the missing file shows up at the start.
  EXPECT_FALSE(StartServiceW(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  CloseServiceHandle(service);
}

TEST_F(ScmTest, AServiceThatNeverConnectsTimesOutOnTheClock) {
  SC_HANDLE service = Create(u"Hangs", "hang");
  // Under a clock that is not the real one, PollOnClock moves at least 100 ms of clock time per
  // pass for 2 ms of real sleep, so a long timeout is over quickly.
  platform::ScopedVirtualClock clock;
  EXPECT_FALSE(StartServiceW(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_REQUEST_TIMEOUT);
  // Shows that the failure came after the full waiting time and not from an earlier error.
  EXPECT_GE(clock.clock().TotalSleptMs(), platform::kServiceStartWaitMs);
  EXPECT_EQ(State(service), SERVICE_STOPPED);
  CloseServiceHandle(service);
}

TEST_F(ScmTest, ServicesOfAnotherMachineLiveInItsRoot) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it made.
  char folder[] = "/tmp/vok-scm-other-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string other = folder;
  // Ties the computer name to a folder that plays the other machine. The manager is then opened
  // with the name in lower case, so this lookup ignores case as well.
  ASSERT_TRUE(platform::AddKnownComputer(u"OTHERHOST", other));
  SC_HANDLE remote = OpenSCManagerW(u"\\\\otherhost", nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(remote, nullptr);
  const std::u16string command = ServiceCommand("normal");
  SC_HANDLE service =
      CreateServiceW(remote, u"RemoteOne", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                     SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, u"svc", u"remote-secret");
  ASSERT_NE(service, nullptr) << GetLastError();
  EXPECT_EQ(OpenServiceW(m_manager, u"RemoteOne", SERVICE_ALL_ACCESS), nullptr) << "not on this machine";
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  ASSERT_TRUE(StartServiceW(service, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitReal([&] { return State(service) == SERVICE_RUNNING; }));
  SERVICE_STATUS status{};
  // The status file lies in the other machine's run folder, and this machine's root holds none for
  // the name.
  EXPECT_TRUE(platform::ReadServiceStatus(other, u"RemoteOne", status));
  EXPECT_FALSE(platform::ReadServiceStatus(m_root.Path(), u"RemoteOne", status));
  // Stopped here because TearDown knows neither this service nor the other root.
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(std::ifstream(other + "/secret.key").good(), true) << "the password went to that machine's store";
  CloseServiceHandle(service);
  CloseServiceHandle(remote);
  std::filesystem::remove_all(other);
}

// --- The dispatcher started directly, as systemd or a person starts it ---------

class DirectServiceTest : public ::testing::Test {
 protected:
  // The socket is bound before any service is spawned, so its first notification finds a receiver.
  // Datagrams keep the messages apart: one recv gives one notification.
  void SetUp() override {
    m_notifyPath = m_root.Path() + "/notify.sock";
    m_notify = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that the strcpy below also has room for the terminating null.
    ASSERT_LT(m_notifyPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, m_notifyPath.c_str());
    ASSERT_EQ(bind(m_notify, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    // With WNOHANG, 0 means that the child still runs and must be killed and collected. If it has
    // already exited, this same call collects it.
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    close(m_notify);
  }

  void Start(const char* name, const char* startMode = "normal") {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      // The tester's own notification socket and VOK_ settings are left out, so the service sees
      // just the values added below, once each.
      if (text.rfind("NOTIFY_SOCKET=", 0) != 0 && text.rfind("VOK_", 0) != 0) env.push_back(text);
    }
    env.push_back("VOK_MACHINE_ROOT=" + m_root.Path());
    env.push_back("NOTIFY_SOCKET=" + m_notifyPath);
    // These pointers lead into the strings of env, so env must not grow after this point.
    std::vector<char*> envp;
    for (std::string& text : env) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = build_paths::Path("scm_test_service");
    std::string mode = startMode;
    std::string serviceName = name;
    char* argv[] = {program.data(), mode.data(), serviceName.data(), nullptr};
    // Overwrites m_pid. A test that starts a second process has to save the first number, or
    // TearDown loses track of it.
    ASSERT_EQ(posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  }

  // The next notification, or "" after a few seconds.
  std::string Notification() {
    for (int waited = 0; waited < 10000; waited += 5) {
      char buffer[512];
      // Does not block, so a service that stays silent ends the wait with "" instead of hanging
      // the test.
      const ssize_t got = recv(m_notify, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) return std::string(buffer, static_cast<size_t>(got));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
  }

  // Reads notifications until one holds the text.
  std::string NotificationWith(const std::string& text) {
    for (int i = 0; i < 20; ++i) {
      const std::string message = Notification();
      // Messages without the text are dropped for good, and an empty one means that the wait ran
      // out. Where nothing may come in between, a test calls Notification() directly.
      if (message.empty() || message.find(text) != std::string::npos) return message;
    }
    return "";
  }

  // Reads the status file without a manager, because these services have no record in the service
  // database. 0 means that there is no readable status.
  DWORD State(const char16_t* name) {
    SERVICE_STATUS status{};
    return platform::ReadServiceStatus(m_root.Path(), name, status) ? status.dwCurrentState : 0;
  }

  platform::ScopedMachineRoot m_root;
  std::string m_notifyPath;
  int m_notify = -1;
  // 0 while there is no child to collect; a test that has waited for its child sets it back.
  pid_t m_pid = 0;
};

TEST_F(DirectServiceTest, SignalsAreControlsAndSystemdHearsEveryReport) {
  Start("Direct");
  // The report of the running state comes first, alone; READY=1 only when
  // the service says that its start-up succeeded.
  EXPECT_EQ(NotificationWith("Running"), "STATUS=Running");
  // Read with Notification(), so this must be the very next message after the running report.
  EXPECT_EQ(Notification(), "READY=1\nSTATUS=Running");
  ASSERT_TRUE(WaitReal([&] { return State(u"Direct") == SERVICE_RUNNING; }));

  // USR1 stands for pause, USR2 for continue and TERM for stop, as the control log at the end
  // confirms.
  kill(m_pid, SIGUSR1);
  EXPECT_EQ(NotificationWith("STATUS="), "STATUS=Paused");
  // The file is awaited as well as the message, since the two are separate reports of the same
  // change.
  ASSERT_TRUE(WaitReal([&] { return State(u"Direct") == SERVICE_PAUSED; }));
  // HUP asks the paused service to reopen its log: its handler hears it
  // (the control log below), and nothing is reported.
  kill(m_pid, SIGHUP);
  kill(m_pid, SIGUSR2);
  EXPECT_EQ(NotificationWith("STATUS="), "STATUS=Running") << "READY=1 only once";

  // A second dispatcher of the same name on the machine is refused.
  const pid_t first = m_pid;
  Start("Direct");
  int exitStatus = 0;
  // The refused process has to end by itself, as this wait blocks; its exit status 2 tells it
  // apart from a normal end.
  ASSERT_EQ(waitpid(m_pid, &exitStatus, 0), m_pid);
  EXPECT_EQ(WEXITSTATUS(exitStatus), 2);
  // Back to the first process, which the refused one must not have disturbed: the stop below goes
  // to it.
  m_pid = first;

  kill(m_pid, SIGTERM);
  // The three lines arrive as one message. 30000000 microseconds ask systemd for 30 seconds to
  // stop in.
  EXPECT_EQ(NotificationWith("STOPPING=1"), "STOPPING=1\nEXTEND_TIMEOUT_USEC=30000000\nSTATUS=Stopping");
  EXPECT_EQ(NotificationWith("STATUS="), "STATUS=Stopped");
  ASSERT_EQ(waitpid(m_pid, &exitStatus, 0), m_pid);
  EXPECT_TRUE(WIFEXITED(exitStatus));
  EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
  EXPECT_EQ(State(u"Direct"), SERVICE_STOPPED);
  std::vector<std::string> controls;
  std::istringstream text(ReadFile(m_root.Path() + "/controls.log"));
  for (std::string line; std::getline(text, line);) controls.push_back(line);
  // 2, 3 and 1 are pause, continue and stop; 128, between pause and continue, is what HUP became.
  EXPECT_EQ(controls, (std::vector<std::string>{"2", "128", "3", "1"}));
  // The child has been collected, so its number may be given to another process, and TearDown must
  // not touch it.
  m_pid = 0;
}

// A service that reports running but never says that its start-up
// succeeded: systemd hears READY=1 with its stop, before STOPPING=1, so a
// stop during a start that never ended is still a stop.
TEST_F(DirectServiceTest, ReadyComesWithTheStopOfAServiceThatNeverSaidIt) {
  Start("Unready", "no-ready");
  EXPECT_EQ(NotificationWith("Running"), "STATUS=Running");
  ASSERT_TRUE(WaitReal([&] { return State(u"Unready") == SERVICE_RUNNING; }));
  kill(m_pid, SIGUSR1);
  // The very next message is compared whole, so a READY=1 sent before the pause, or along with it,
  // would fail here.
  EXPECT_EQ(Notification(), "STATUS=Paused") << "no READY=1 while it runs";
  kill(m_pid, SIGTERM);
  // READY=1 comes first within the same message, so systemd takes the start as finished before it
  // hears of the stop.
  EXPECT_EQ(Notification(), "READY=1\nSTOPPING=1\nEXTEND_TIMEOUT_USEC=30000000\nSTATUS=Stopping");
  EXPECT_EQ(Notification(), "STATUS=Stopped");
  int exitStatus = 0;
  ASSERT_EQ(waitpid(m_pid, &exitStatus, 0), m_pid);
  EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
  m_pid = 0;
}

TEST(ServiceReadyTest, RefusedOutsideARunningDispatcher) {
  // Clears the last error, so that a code left by an earlier call cannot make the check below
  // pass.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(platform::ServiceNotifyReady(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
