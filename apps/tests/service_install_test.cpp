// A service installed onto a second server (another machine root on this
// host, listed in this machine's configuration), started through the
// manager side, seen running, stopped and removed again: the removal waits
// for the service's process to end before its files go. A communicating
// service installed so registers with its master, which runs in this
// process: its status report goes by request e-mail between the two
// servers' mail hosts, sealed with the installation's key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/machine_layout.h"
#include "apps/tests/registered_service.h"
#include "apps/tests/service_road.h"
#include "apps/program.h"
#include "config/classes.h"
#include "core/containers/infoblock_lock.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "mapiactions/requests/request_emails.h"
#include "platform/mapi/mapi.h"
#include "platform/security/accounts.h"
#include "platform/security/secrets.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/communications/communications_request.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_processor.h"
#include "service/communications/service_master_requests.h"
#include "service/install/install_settings.h"
#include "service/install/master_name.h"
#include "service/install/service_install.h"
#include "service/install/service_uninstall.h"
#include "service/service_control.h"
#include "service/service_host.h"
#include "system/access/account_blocks.h"
#include "system/classes.h"
#include "system/shares/share_blocks.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/build_paths.h"

namespace service_install_tests {

namespace fs = std::filesystem;
using namespace service_road;
using namespace std::chrono_literals;

// The second server: its own machine root, laid out as a host of the suite
// is (the declared mail client the service's start-up checks), named FS2.
// What a test prepares on it runs while its root is this process's.
using PrepareServer = void (*)(const std::string& root);
struct SecondServer {
  platform::ScopedMachineRoot root;
  explicit SecondServer(PrepareServer prepare) {
    VOKMachineLayout layout;
    layout.serviceName = u"QKUnused";
    layout.displayName = u"Unused";
    layout.programPath = "/nonexistent";
    EXPECT_TRUE(VOKLayOutMachineRoot(layout));
    EXPECT_TRUE(platform::SetLocalComputerName(u"FS2"));
    if (prepare != nullptr) prepare(root.Path());
  }
};

// The console's application, in a program folder of this machine with the
// test service program as its services' executable.
class CConsoleApp : public CVOKApp {
 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override {
    folder = CString(u"C:\\Program Files\\Mail Steward\\");
    name = CString(u"QKAdminMaster.exe");
    return TRUE;
  }
};

// A configured service block: its configuration lives in "C:\\Config\\",
// and it runs on FS2, reached through the share "Steward" (which its
// configuration does not keep: a block made afresh of its class, as a
// re-read of its configuration resets it from, has them too). It is the
// test program's block with the master registration, so the configuration
// it saves carries the registration.
class CConfiguredService : public CTestRegisteredService {
  DECLARE_DYNCREATE(CConfiguredService)

 public:
  CConfiguredService() {
    const CVOKString computer(u"FS2");
    GetServerService()->SetDataItemValue(u"DisplayName", &computer);
    GetServerService()->SetDataItemValue(u"displayName", &computer);
    GetShareService()->GetShareName() = CVOKString(u"Steward");
  }
  BOOL GetConfigFolderPath(CVOKString& out) override {
    out = CVOKString(u"C:\\Config\\");
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CConfiguredService, CTestRegisteredService)

class ServiceInstallTest : public ::testing::Test {
 protected:
  explicit ServiceInstallTest(PrepareServer prepareSecondServer = nullptr) : m_fs2(prepareSecondServer) {}
  virtual void RegisterClasses() {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords, &ServiceClassRecords};
    RegisterAllClasses(kLibraries);
  }
  void SetUp() override {
    RegisterClasses();
    InitServiceLibrary();
    m_service = std::make_unique<CConfiguredService>();
    VOKMachineLayout layout;
    layout.serviceName = u"QKConsole";
    layout.displayName = u"Console";
    layout.programPath = "/nonexistent";
    ASSERT_TRUE(VOKLayOutMachineRoot(layout));
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    ASSERT_TRUE(platform::AddKnownComputer(u"FS2", m_fs2.root.Path()));
    ASSERT_EQ(platform::AddLocalUser(nullptr, u"svc", u"Right Password"), NERR_Success);

    // The program folder: resource texts and the services' executable.
    const fs::path program = fs::path(m_fs1.Path()) / "drive_c/Program Files/Mail Steward";
    const fs::path source(build_paths::Path("program_folder"));
    fs::create_directories(program / "Services");
    fs::copy_file(source / "Resources.dat", program / "Resources.dat");
    fs::copy_file(source / "Language.txt", program / "Language.txt");
    fs::copy(source / "Resources", program / "Resources", fs::copy_options::recursive);
    fs::copy_file(build_paths::Path("test_service_program"), program / "Services/QKAdminMaster.exe");
    // The second server keeps the resource texts in the service's folder,
    // as its help and resources folders are copied by the directory layer.
    m_folder = fs::path(m_fs2.root.Path()) / "drive_c/Steward/Services/Test";
    fs::create_directories(m_folder);
    fs::copy_file(source / "Language.txt", m_folder / "Language.txt");
    fs::copy(source / "Resources", m_folder / "Resources", fs::copy_options::recursive);
    // The console's own requirements check is not this test's: its paths
    // and resource texts are what the installation reads.
    m_app.Startup();
    CString services;
    ASSERT_TRUE(GetAppFolderPath(u"FolderPathServices", services));
    ASSERT_FALSE(services.IsEmpty());

    m_service->SetServiceNameShort(u"QKTestService");
    m_service->SetServiceNameDisplay(u"Mail Steward Test Service");
    m_service->SetExecutableFilename(u"QKAdminMaster.exe");
    m_service->SetServiceFileFolder(u"Test");
    CZIBVOKServiceInstallSettings* settings = m_service->GetInstallSettings();
    settings->SetAccountCreate(FALSE);
    settings->SetPermissionsServer(FALSE);
    settings->GetAccount()->GetAccountName() = CVOKString(u"FS1\\svc");
    ASSERT_TRUE(settings->SetAccountPassword(CVOKString(u"Install Pa55word")));
    // The service runs without mail: its initialisation logs on to no
    // mail session.
    const mDWORD noMailLogon(0);
    ASSERT_TRUE(m_service->GetMailLogonSettings()->SetDataItemValue(u"LogonType", &noMailLogon));
    m_service->SetConfigID(1);
    fs::create_directories(fs::path(m_fs1.Path()) / "drive_c/Config");
    ASSERT_TRUE(m_service->SaveConfig(FALSE)) << Errors(*m_service);
  }
  void TearDown() override {
    if (m_service != nullptr) {
      CZAVOKServiceStop stop;
      stop.Run(m_service.get(), FALSE);
      VOKServiceWaitUntilEnded(stop, m_service.get(), 20000);
    }
    m_app.EndApplication();
    VOKSetServerBlockClass(nullptr);
  }

  static std::string Errors(const CVOKInfoBlock& block) {
    CVOKString text;
    block.GetErrorsText(text, TRUE, TRUE);
    std::string utf8;
    platform::EncodeUtf8(std::u16string_view(text.GetCString().GetString()), utf8, false);
    return utf8;
  }
  DWORD ReadStatus() {
    CZAVOKServiceStatusRead read;
    EXPECT_TRUE(read.Run(m_service.get(), FALSE)) << Errors(read);
    return m_service->GetServiceStatus();
  }
  // The service's log (UTF-16) as ASCII text.
  std::string LogText() const {
    std::ifstream in(m_folder / "Service Log.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ascii;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == 0) ascii += bytes[i];
    }
    return ascii;
  }
  // Whether the service's log holds the ASCII text.
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }
  bool Installed(const char* file) const { return fs::exists(m_folder / file); }

  SecondServer m_fs2;
  platform::ScopedMachineRoot m_fs1;
  CConsoleApp m_app;
  fs::path m_folder;
  // Made in SetUp, once the classes its sub-blocks are made of are known.
  std::unique_ptr<CConfiguredService> m_service;
};

TEST_F(ServiceInstallTest, AServiceInstalledOnASecondServerRunsAndIsRemovedAgain) {
  // The server block is a plain block until the directory layer brings its
  // own: every block counts as a server here.
  VOKSetServerBlockClass(RUNTIME_CLASS(CVOKInfoBlock));
  // The master whose installation ran from this machine.
  const CString master(u"13000456FS1master");
  ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), master));
  CZPVOKServiceInstall install;
  ASSERT_TRUE(install.Run(m_service.get(), FALSE)) << Errors(install);
  for (const char* file : {"QKAdminMaster.exe", "Service.dat", "Resources.dat"}) EXPECT_TRUE(Installed(file)) << file;
  {
    // The second server holds the communications key of the installation,
    // in its own secret store behind its registry's reference.
    HKEY remote = nullptr;
    ASSERT_EQ(platform::RegConnectMachineRoot(m_fs2.root.Path(), &remote), ERROR_SUCCESS);
    HKEY product = nullptr;
    ASSERT_EQ(RegOpenKeyExW(remote, kVOKCommunicationsProductKey, 0, KEY_READ, &product), ERROR_SUCCESS);
    char16_t text[256] = {};
    DWORD size = sizeof(text) - sizeof(char16_t);
    DWORD type = 0;
    EXPECT_EQ(
        RegQueryValueExW(product, kVOKCommunicationsKeyValue, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
        ERROR_SUCCESS);
    RegCloseKey(product);
    RegCloseKey(remote);
    std::u16string secret;
    EXPECT_EQ(platform::LoadSecretOnMachine(m_fs2.root.Path(), text, secret), ERROR_SUCCESS);
    // And the name of the master its services report to.
    CString named;
    EXPECT_TRUE(VOKCommunicationsMasterGetOnMachine(m_fs2.root.Path(), named));
    EXPECT_EQ(named, master);
  }

  CZAVOKServiceStart start;
  ASSERT_TRUE(start.Run(m_service.get(), FALSE)) << Errors(start);
  ASSERT_TRUE(WaitUntil([&] { return ReadStatus() == CZIBVOKService::kStatusRunning; }, 20s));
  // It runs as the service of the second machine: its log, in its folder,
  // tells that its start-up is done (controls before that are dropped).
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Service initialization completed"); }, 30s));

  CZPVOKServiceUninstall removal;
  ASSERT_TRUE(removal.Run(m_service.get(), FALSE)) << Errors(removal);
  EXPECT_FALSE(Installed("QKAdminMaster.exe"));
  EXPECT_FALSE(Installed("Service.dat"));
  EXPECT_EQ(m_service->GetServiceStatus(), CZIBVOKService::kStatusNotFound);
  m_service->SetServiceStatus(CZIBVOKService::kStatusUnknown);
  CZAVOKServiceStatusRead read;
  EXPECT_FALSE(read.Run(m_service.get(), FALSE));
  EXPECT_EQ(m_service->GetServiceStatus(), CZIBVOKService::kStatusNotFound);
}

// --- The installed service registers with its master ---------------------------------------

// A Maildir mailbox of the machine root's mail host (cur, new and tmp).
void MakeMailbox(const std::string& root, const char* server, const char* mailbox) {
  for (const char* sub : {"cur", "new", "tmp"}) {
    fs::create_directories(fs::path(root) / "mail" / server / mailbox / sub);
  }
}

// Sets the mail logon of the block to the profile.
void LogOnByProfile(CZIBVOKService& block, const char16_t* profile) {
  const mDWORD type(1);
  const CVOKString name{CString(profile)};
  block.GetMailLogonSettings()->SetDataItemValue(CString(u"LogonType"), &type);
  block.GetMailLogonSettings()->SetDataItemValue(CString(u"LogonProfile"), &name);
}

// The master of the installation runs here, on FS1, with the real request
// e-mails: its mail session is logged on to its own mailbox "steward" of
// FS1's mail host, and its processor reads that Inbox. The service installed
// on FS2 logs on to its own mailbox "fs2svc" of FS2's mail host and reports
// its state to "steward@FS1" (FS2 lists FS1 in its configuration, so its
// mail reaches FS1's host).
class ServiceRegistrationTest : public ServiceInstallTest {
 protected:
  ServiceRegistrationTest() : ServiceInstallTest(&PrepareMailbox) {}
  static void PrepareMailbox(const std::string& root) {
    MakeMailbox(root, "FS2", "fs2svc");
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Steward", u"fs2svc", u"FS2"));
    MAPIUninitialize();
  }
  void RegisterClasses() override { VOKStartProgramLibraries(); }
  void SetUp() override {
    ServiceInstallTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(platform::AddKnownComputerOnMachine(m_fs2.root.Path(), u"FS1", m_fs1.Path()));
    MakeMailbox(m_fs1.Path(), "FS1", "steward");
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    m_mapiInitialized = true;
    ASSERT_TRUE(platform_test::WriteMailboxProfile(u"Steward", u"steward", u"FS1"));

    // The master: logged on to its mailbox, its requests folder on FS1's
    // drive C, its name recorded on this machine for the installation to
    // hand on.
    LogOnByProfile(m_master, u"Steward");
    ASSERT_TRUE(VOKServiceMailLogonSession(&m_master, &m_master)) << Errors(m_master);
    CZIBVOKCommunicationsInfo probe;
    probe.SetParentLink(&m_master);
    ASSERT_TRUE(PrepareRequestRecord(&probe, &probe)) << Errors(probe);
    m_masterKey = probe.GetInSenderUniqueKey().GetCString();
    ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), m_masterKey));
    fs::create_directories(fs::path(m_fs1.Path()) / "drive_c/Master");
    Processor().GetFolderMain().SetFullPath(CString(u"C:\\Master\\"));

    // The service reports to the master's mailbox and logs on to its own.
    LogOnByProfile(*m_service, u"Steward");
    CZIBVOKServiceMasterRegistration* registration = m_service->GetMasterRegistration();
    registration->SetEnabled(TRUE);
    registration->SetType(CZIBVOKServiceMasterRegistration::kTypeAdministrationMaster);
    const CVOKString address(CString(u"SMTP:steward@FS1"));
    registration->GetMasterServiceEmailAddress()->SetDataItemValue(CString(u"EmailAddress"), &address);
    ASSERT_TRUE(m_service->SaveConfig(FALSE)) << Errors(*m_service);
    ASSERT_EQ(setenv("VOK_TEST_SERVICE_KIND", "communicating", 1), 0);
  }
  void TearDown() override {
    unsetenv("VOK_TEST_SERVICE_KIND");
    CZPVOKCommunicationsProcessorMaster& processor = Processor();
    if (processor.GetThreadInfo() != nullptr && !processor.IsDone()) {
      processor.SetStopRequest();
      EXPECT_TRUE(WaitUntil([&] { return processor.IsDone() != FALSE; }, 30s));
    }
    ServiceInstallTest::TearDown();
    if (m_mapiInitialized) MAPIUninitialize();
  }

  CZPVOKCommunicationsProcessorMaster& Processor() {
    return *static_cast<CZPVOKCommunicationsProcessorMaster*>(
        static_cast<CVOKInfoBlock*>(m_master.GetChildProcesses().GetAt(0)));
  }
  // The master's entry of the sender key, with its status; -1 without one.
  int ListedStatus(const CString& key) {
    CZIBVOKCommunicationsProcessorMasterServicesExternal& services = Processor().GetServices();
    CVOKInfoBlockLock lock(services.GetBusyFlag());
    CZIBVOKCommunicationsInfoStatus* entry = services.FindService(key, CZIBVOKService::kClassID);
    return entry == nullptr ? -1 : static_cast<int>(entry->GetInStatus());
  }

  CTestServiceHost m_host;
  CZIBVOKServiceMaster m_master{CZIBVOKServiceMaster::kClassID, RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster)};
  CString m_masterKey;
  bool m_mapiInitialized = false;
};

TEST_F(ServiceRegistrationTest, TheInstalledServiceRegistersWithItsMasterByMailAndIsRemovedAgain) {
  VOKSetServerBlockClass(RUNTIME_CLASS(CVOKInfoBlock));
  CZPVOKServiceInstall install;
  ASSERT_TRUE(install.Run(m_service.get(), FALSE)) << Errors(install);
  // The master and the service seal and check with one key, and the service
  // knows its master by the name the master sends with.
  std::vector<BYTE> masterKey;
  std::vector<BYTE> serviceKey;
  ASSERT_TRUE(VOKCommunicationsKeyGet(masterKey));
  ASSERT_TRUE(VOKCommunicationsKeyGetOnMachine(m_fs2.root.Path(), serviceKey));
  EXPECT_EQ(masterKey, serviceKey);
  CString named;
  ASSERT_TRUE(VOKCommunicationsMasterGetOnMachine(m_fs2.root.Path(), named));
  EXPECT_EQ(named, m_masterKey);

  std::vector<BYTE> key;
  ASSERT_TRUE(VOKCommunicationsKeyGet(key));
  Processor().SetKey(key);
  ASSERT_TRUE(Processor().Run(&Processor(), TRUE));

  CZAVOKServiceStart start;
  ASSERT_TRUE(start.Run(m_service.get(), FALSE)) << Errors(start);
  ASSERT_TRUE(WaitUntil([&] { return ReadStatus() == CZIBVOKService::kStatusRunning; }, 20s));
  // The service on FS2 sends with its server and the account it runs as.
  char16_t user[256] = {};
  DWORD size = 256;
  ASSERT_TRUE(GetUserNameW(user, &size));
  const CString serviceSender = CString(u"13000059FS2") + CString(user);
  // At its start it reports running: the report goes by mail from its
  // mailbox on FS2 to the master's on FS1, and the master lists it.
  EXPECT_TRUE(WaitUntil([&] { return ListedStatus(serviceSender) == 0; }, 10s))
      << serviceSender.ToUtf8() << " is not listed; the service's log:\n"
      << LogText();

  CZPVOKServiceUninstall removal;
  ASSERT_TRUE(removal.Run(m_service.get(), FALSE)) << Errors(removal);
  for (const char* file : {"QKAdminMaster.exe", "Service.dat", "Resources.dat"}) EXPECT_FALSE(Installed(file)) << file;
  m_service->SetServiceStatus(CZIBVOKService::kStatusUnknown);
  CZAVOKServiceStatusRead read;
  EXPECT_FALSE(read.Run(m_service.get(), FALSE));
  EXPECT_EQ(m_service->GetServiceStatus(), CZIBVOKService::kStatusNotFound);
}

}  // namespace service_install_tests
