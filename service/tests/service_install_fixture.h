// Shared set-up of the installation tests: an application started in its
// program folder with the services' executable in its "Services" folder, a
// local account for the service, and a service block to install onto this
// machine ("FS1") through the share "Steward".
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "config/secret_items.h"
#include "infoblock/errors/error_record.h"
#include "platform/scm/winsvc.h"
#include "platform/security/accounts.h"
#include "platform/security/shares.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"
#include "service/install/install_settings.h"
#include "service/install/service_install.h"
#include "service/install/service_uninstall.h"
#include "service/service_control.h"
#include "service/tests/app_fixture.h"
#include "config/filesystem/file_system.h"
#include "system/access/account_blocks.h"
#include "system/shares/share_blocks.h"

namespace service_tests {

inline constexpr const char16_t* kInstallPassword = u"Install Pa55word";

// A service block of the kind whose configuration lives in "C:\Config\" of
// this machine, as a configured service's does.
template <class ServiceBlock>
class CTestInstallBlock : public ServiceBlock {
 public:
  CTestInstallBlock() : ServiceBlock(ServiceBlock::kClassID, nullptr) {}
  BOOL GetConfigFolderPath(CVOKString& out) override {
    out = CVOKString(u"C:\\Config\\");
    return TRUE;
  }
};
using CTestInstallService = CTestInstallBlock<CZIBVOKService>;

class ServiceInstallTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The server block of a service is a plain block until the directory
    // layer brings its own: every block counts as a server here.
    VOKSetServerBlockClass(RUNTIME_CLASS(CVOKInfoBlock));
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    InstallResources();
    InstallOutlook(0x000A0000, 0);
    std::filesystem::create_directories(m_program + "/Services");
    std::ofstream(m_program + "/Services/QKAdminMaster.exe") << "program";
    ASSERT_EQ(platform::AddLocalUser(nullptr, u"svc", u"Right Password"), NERR_Success);
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    ASSERT_TRUE(m_app->Startup());
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Config");
    m_service = std::make_unique<CTestInstallService>();
    SetUpService(*m_service, u"FS1", u"QKTestService");
    m_service->SetConfigID(7);
    ASSERT_TRUE(m_service->SaveConfig(FALSE)) << Errors(*m_service);
  }
  void TearDown() override {
    m_service.reset();
    m_app.reset();
    VOKSetServerBlockClass(nullptr);
    AppTest::TearDown();
  }

  // Names the service, its server, share, folder and account.
  static void SetUpService(CZIBVOKService& service, const char16_t* server, const char16_t* name) {
    service.SetServiceNameShort(name);
    service.SetServiceNameDisplay(CString(u"Mail Steward ") + name);
    service.SetExecutableFilename(u"QKAdminMaster.exe");
    service.SetServiceFileFolder(u"Test");
    const CVOKString computer(server);
    service.GetServerService()->SetDataItemValue(u"DisplayName", &computer);
    service.GetServerService()->SetDataItemValue(u"displayName", &computer);
    service.GetShareService()->GetShareName() = CVOKString(u"Steward");
    CZIBVOKServiceInstallSettings* settings = service.GetInstallSettings();
    settings->SetAccountCreate(FALSE);
    settings->GetAccount()->GetAccountName() = CVOKString(u"FS1\\svc");
    ASSERT_TRUE(settings->SetAccountPassword(CVOKString(kInstallPassword)));
  }

  // The Linux folder the service is installed into on this machine.
  std::string InstalledFolder() const { return m_root.Path() + "/drive_c/Steward/Services/Test"; }

  static std::string Utf8(const CString& text) {
    std::string utf8;
    platform::EncodeUtf8(std::u16string_view(text.GetString()), utf8, false);
    return utf8;
  }
  static std::string Errors(const CVOKInfoBlock& block) {
    CVOKString text;
    block.GetErrorsText(text, TRUE, TRUE);
    return Utf8(text.GetCString());
  }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The messages of the events a log holds, in order.
  static std::vector<std::string> LogMessages(CVOKInfoBlock* log) {
    std::vector<std::string> messages;
    auto* events = DYNAMIC_DOWNCAST(CVOKEventLogItems, log->GetDataItem(u"Events"));
    for (INT i = 0; events != nullptr && i < events->GetCount(); ++i) {
      const auto* item = static_cast<const CVOKEventLogItem*>(events->GetElementValue(i));
      CVOKString text;
      const CVOKObject* value = item->GetValue(u"Text");
      if (value != nullptr) value->GetDisplayText(text);
      messages.push_back(Utf8(text.GetCString()));
    }
    return messages;
  }

  std::unique_ptr<CTestApp> m_app;
  // The manager's record of the service: its account, binary path and
  // dependencies; FALSE when there is none.
  static bool ReadRecord(const char16_t* machine, const char16_t* name, std::u16string& account, std::u16string& path,
                         std::u16string& dependencies) {
    SC_HANDLE manager = OpenSCManagerW(machine, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager != nullptr ? OpenServiceW(manager, name, SERVICE_QUERY_CONFIG) : nullptr;
    bool found = false;
    if (service != nullptr) {
      DWORD needed = 0;
      QueryServiceConfigW(service, nullptr, 0, &needed);
      std::vector<unsigned char> buffer(needed);
      auto* config = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
      if (QueryServiceConfigW(service, config, needed, &needed)) {
        found = true;
        account = config->lpServiceStartName;
        path = config->lpBinaryPathName;
        dependencies.clear();
        for (const char16_t* at = config->lpDependencies; at != nullptr && *at != 0;) {
          const std::u16string one(at);
          dependencies += one + u";";
          at += one.size() + 1;
        }
      }
      CloseServiceHandle(service);
    }
    if (manager != nullptr) CloseServiceHandle(manager);
    return found;
  }

  std::unique_ptr<CZIBVOKService> m_service;
};

}  // namespace service_tests
