// A service installed onto a second server (another machine root on this
// host, listed in this machine's configuration), started through the
// manager side, seen running, stopped and removed again: the removal waits
// for the service's process to end before its files go.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "apps/machine_layout.h"
#include "apps/tests/service_road.h"
#include "config/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "platform/security/accounts.h"
#include "platform/security/secrets.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "service/communications/communications_key.h"
#include "service/install/install_settings.h"
#include "service/install/master_name.h"
#include "service/install/service_install.h"
#include "service/install/service_uninstall.h"
#include "service/service_control.h"
#include "system/access/account_blocks.h"
#include "system/classes.h"
#include "system/shares/share_blocks.h"

namespace {

namespace fs = std::filesystem;
using namespace service_road;
using namespace std::chrono_literals;

// The second server: its own machine root, laid out as a host of the suite
// is (the declared mail client the service's start-up checks), named FS2.
struct SecondServer {
  platform::ScopedMachineRoot root;
  SecondServer() {
    VOKMachineLayout layout;
    layout.serviceName = u"QKUnused";
    layout.displayName = u"Unused";
    layout.programPath = "/nonexistent";
    EXPECT_TRUE(VOKLayOutMachineRoot(layout));
    EXPECT_TRUE(platform::SetLocalComputerName(u"FS2"));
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

// A configured service block: its configuration lives in "C:\\Config\\".
class CConfiguredService : public CZIBVOKService {
 public:
  CConfiguredService() : CZIBVOKService(kClassID, nullptr) {}
  BOOL GetConfigFolderPath(CVOKString& out) override {
    out = CVOKString(u"C:\\Config\\");
    return TRUE;
  }
};

class ServiceInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords, &ServiceClassRecords};
    RegisterAllClasses(kLibraries);
    InitServiceLibrary();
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
    const fs::path source(VOK_PROGRAM_FOLDER);
    fs::create_directories(program / "Services");
    fs::copy_file(source / "Resources.dat", program / "Resources.dat");
    fs::copy_file(source / "Language.txt", program / "Language.txt");
    fs::copy(source / "Resources", program / "Resources", fs::copy_options::recursive);
    fs::copy_file(VOK_TEST_SERVICE_PROGRAM, program / "Services/QKAdminMaster.exe");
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

    m_service.SetServiceNameShort(u"QKTestService");
    m_service.SetServiceNameDisplay(u"Mail Steward Test Service");
    m_service.SetExecutableFilename(u"QKAdminMaster.exe");
    m_service.SetServiceFileFolder(u"Test");
    const CVOKString computer(u"FS2");
    m_service.GetServerService()->SetDataItemValue(u"DisplayName", &computer);
    m_service.GetServerService()->SetDataItemValue(u"displayName", &computer);
    m_service.GetShareService()->GetShareName() = CVOKString(u"Steward");
    CZIBVOKServiceInstallSettings* settings = m_service.GetInstallSettings();
    settings->SetAccountCreate(FALSE);
    settings->SetPermissionsServer(FALSE);
    settings->GetAccount()->GetAccountName() = CVOKString(u"FS1\\svc");
    ASSERT_TRUE(settings->SetAccountPassword(CVOKString(u"Install Pa55word")));
    // The service runs without mail: its initialisation logs on to no
    // mail session.
    const mDWORD noMailLogon(0);
    ASSERT_TRUE(m_service.GetMailLogonSettings()->SetDataItemValue(u"LogonType", &noMailLogon));
    m_service.SetConfigID(1);
    fs::create_directories(fs::path(m_fs1.Path()) / "drive_c/Config");
    ASSERT_TRUE(m_service.SaveConfig(FALSE)) << Errors(m_service);
  }
  void TearDown() override {
    CZAVOKServiceStop stop;
    stop.Run(&m_service, FALSE);
    VOKServiceWaitUntilEnded(stop, &m_service, 20000);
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
    EXPECT_TRUE(read.Run(&m_service, FALSE)) << Errors(read);
    return m_service.GetServiceStatus();
  }
  // Whether the service's log (UTF-16) holds the ASCII text.
  bool LogHas(const std::string& text) const {
    std::ifstream in(m_folder / "Service Log.log", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ascii;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == 0) ascii += bytes[i];
    }
    return ascii.find(text) != std::string::npos;
  }
  bool Installed(const char* file) const { return fs::exists(m_folder / file); }

  SecondServer m_fs2;
  platform::ScopedMachineRoot m_fs1;
  CConsoleApp m_app;
  fs::path m_folder;
  CConfiguredService m_service;
};

TEST_F(ServiceInstallTest, AServiceInstalledOnASecondServerRunsAndIsRemovedAgain) {
  // The server block is a plain block until the directory layer brings its
  // own: every block counts as a server here.
  VOKSetServerBlockClass(RUNTIME_CLASS(CVOKInfoBlock));
  // The master whose installation ran from this machine.
  const CString master(u"13000456FS1master");
  ASSERT_TRUE(VOKCommunicationsMasterSetOnMachine(platform::MachineRoot(), master));
  CZPVOKServiceInstall install;
  ASSERT_TRUE(install.Run(&m_service, FALSE)) << Errors(install);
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
  ASSERT_TRUE(start.Run(&m_service, FALSE)) << Errors(start);
  ASSERT_TRUE(WaitUntil([&] { return ReadStatus() == CZIBVOKService::kStatusRunning; }, 20s));
  // It runs as the service of the second machine: its log, in its folder,
  // tells that its start-up is done (controls before that are dropped).
  ASSERT_TRUE(WaitUntil([&] { return LogHas("Service initialization completed"); }, 30s));

  CZPVOKServiceUninstall removal;
  ASSERT_TRUE(removal.Run(&m_service, FALSE)) << Errors(removal);
  EXPECT_FALSE(Installed("QKAdminMaster.exe"));
  EXPECT_FALSE(Installed("Service.dat"));
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusNotFound);
  m_service.SetServiceStatus(CZIBVOKService::kStatusUnknown);
  CZAVOKServiceStatusRead read;
  EXPECT_FALSE(read.Run(&m_service, FALSE));
  EXPECT_EQ(m_service.GetServiceStatus(), CZIBVOKService::kStatusNotFound);
}

}  // namespace
