// The installation of a service onto a server of this machine: the files,
// the share, the account's rights and the service at the manager; what a
// failing step leaves; an existing service; the dependencies.
#include "service/tests/service_install_fixture.h"

namespace service_install_process_tests {

using namespace service_tests;

TEST_F(ServiceInstallTest, DeploysTheFilesGrantsTheRightsAndCreatesTheService) {
  CZPVOKServiceInstall install;
  ASSERT_TRUE(install.Run(m_service.get(), FALSE))
      << Errors(install) << ::testing::PrintToString(LogMessages(m_service->GetInstallLog()));

  const std::string folder = InstalledFolder();
  EXPECT_EQ(ReadBytes(folder + "/QKAdminMaster.exe"), "program");
  const std::string name = ReadBytes(folder + "/Service.dat");
  const std::string expected = std::string("\xFF\xFE", 2) + std::string("M\0a\0i\0l\0 \0", 10);
  EXPECT_EQ(name.substr(0, expected.size()), expected);
  EXPECT_EQ(ReadBytes(folder + "/Resources.dat"), ReadBytes(m_program + "/Resources.dat"));
  // The service's own configuration, under its class ID and ConfigID 1: it
  // carries the reference to the account's password, never the password.
  const std::string config = ReadBytes(folder + "/1300005900000001.dat");
  ASSERT_FALSE(config.empty());
  EXPECT_NE(config.find("{VOKSECRET:"), std::string::npos);
  EXPECT_EQ(config.find("Install Pa55word"), std::string::npos);
  EXPECT_EQ(m_service->GetFolderInstalledFullPath().GetCString(), CString(u"\\\\FS1\\Steward\\Services\\Test\\"));

  // The service at the manager: the quoted program, the account, no
  // dependency (the mail service of the default mail logon is not there).
  std::u16string account, path, dependencies;
  ASSERT_TRUE(ReadRecord(u"FS1", u"QKTestService", account, path, dependencies));
  EXPECT_EQ(account, u"FS1\\svc");
  EXPECT_EQ(path, u"\"\\\\FS1\\Steward\\Services\\Test\\QKAdminMaster.exe\"");
  EXPECT_EQ(dependencies, u"");

  // The account may log on as a service and is in the local group.
  CVOKSID sid;
  ASSERT_TRUE(m_service->GetInstallSettings()->GetAccount()->ReadNamedValue(u"objectSID", &sid));
  BOOL member = FALSE;
  ASSERT_EQ(platform::IsLocalGroupMember(nullptr, u"Administrators", sid.GetData(), member), NERR_Success);
  EXPECT_TRUE(member);
  LSA_OBJECT_ATTRIBUTES attributes{};
  LSA_HANDLE policy = nullptr;
  ASSERT_EQ(LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES, &policy), STATUS_SUCCESS);
  PLSA_UNICODE_STRING rights = nullptr;
  ULONG count = 0;
  ASSERT_EQ(LsaEnumerateAccountRights(policy, sid.GetData(), &rights, &count), STATUS_SUCCESS);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::u16string(rights[0].Buffer, rights[0].Length / 2), u"SeServiceLogonRight");
  LsaFreeMemory(rights);
  LsaClose(policy);

  // Each step was logged before it ran.
  const std::vector<std::string> log = LogMessages(m_service->GetInstallLog());
  const std::vector<std::string> steps = {"Creating the service share", "Copying the service files",
                                          "Setting the permissions of the service account",
                                          "Adding the service account to the local group"};
  size_t at = 0;
  for (const std::string& message : log) {
    if (at < steps.size() && message == steps[at]) ++at;
  }
  EXPECT_EQ(at, steps.size()) << ::testing::PrintToString(log);
}

TEST_F(ServiceInstallTest, AFailingStepEndsTheRunAndKeepsWhatWasDone) {
  struct Case {
    const char* what;
    std::function<void(CZIBVOKService&)> change;
    DWORD code;
    bool filesDeployed;
  };
  const Case cases[] = {
      {"unknown account",
       [](CZIBVOKService& s) { s.GetInstallSettings()->GetAccount()->GetAccountName() = CVOKString(u"FS1\\nobody"); },
       ERROR_NONE_MAPPED, true},
      {"empty password",
       [](CZIBVOKService& s) { ASSERT_TRUE(s.GetInstallSettings()->SetAccountPassword(CVOKString())); },
       VOK_ERROR_GENERAL, true},
      {"new directory user without the directory layer",
       [](CZIBVOKService& s) { s.GetInstallSettings()->SetAccountCreate(TRUE); }, VOK_ERROR_GENERAL, true},
      {"no service folder", [](CZIBVOKService& s) { s.SetServiceFileFolder(CString()); }, VOK_ERROR_GENERAL, false},
  };
  DWORD configId = 8;
  for (const Case& c : cases) {
    std::filesystem::remove_all(m_root.Path() + "/drive_c/Steward");
    // Each case its own service, its change saved with its configuration
    // (reading the service's state reads the configuration again).
    const std::u16string name = u"QKFailing" + std::u16string(1, static_cast<char16_t>(u'0' + configId));
    CTestInstallService service;
    SetUpService(service, u"FS1", name.c_str());
    c.change(service);
    service.SetConfigID(configId++);
    ASSERT_TRUE(service.SaveConfig(FALSE));
    CZPVOKServiceInstall install;
    EXPECT_FALSE(install.Run(&service, FALSE)) << c.what;
    EXPECT_TRUE(install.HasErrorCode(c.code)) << c.what;
    EXPECT_EQ(std::filesystem::exists(InstalledFolder() + "/QKAdminMaster.exe"), c.filesDeployed) << c.what;
    std::u16string account, path, dependencies;
    EXPECT_FALSE(ReadRecord(u"FS1", name.c_str(), account, path, dependencies)) << c.what;
  }

  // Input that is no service block: nothing is written.
  std::filesystem::remove_all(m_root.Path() + "/drive_c/Steward");
  CVOKInfoBlock other;
  CZPVOKServiceInstall install;
  EXPECT_FALSE(install.Run(&other, FALSE));
  EXPECT_TRUE(install.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_FALSE(std::filesystem::exists(m_root.Path() + "/drive_c/Steward"));
}

TEST_F(ServiceInstallTest, AnExistingServiceGetsTheAccountAndAnExistingShareIsUsed) {
  // The share exists already on the folder the installation would make.
  std::filesystem::create_directories(m_root.Path() + "/drive_c/Steward");
  std::u16string netName(u"Steward");
  std::u16string folder(u"C:\\Steward");
  SHARE_INFO_2 info{};
  info.shi2_netname = netName.data();
  info.shi2_path = folder.data();
  info.shi2_max_uses = SHI_USES_UNLIMITED;
  ASSERT_EQ(NetShareAdd(u"FS1", 2, reinterpret_cast<LPBYTE>(&info), nullptr), NERR_Success);
  // The service exists under another account.
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE existing = CreateServiceW(manager, u"QKTestService", u"Old", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                      SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"C:\\old.exe", nullptr, nullptr,
                                      nullptr, u"FS1\\old", u"old password");
  ASSERT_NE(existing, nullptr);
  CloseServiceHandle(existing);
  CloseServiceHandle(manager);

  for (BOOL shareCreate : {TRUE, FALSE}) {
    m_service->GetInstallSettings()->SetShareCreate(shareCreate);
    m_service->SetServiceStatus(CZIBVOKService::kStatusUnknown);
    std::filesystem::remove(InstalledFolder() + "/QKAdminMaster.exe");
    CZPVOKServiceInstall install;
    ASSERT_TRUE(install.Run(m_service.get(), FALSE)) << shareCreate;
    EXPECT_TRUE(std::filesystem::exists(InstalledFolder() + "/QKAdminMaster.exe")) << shareCreate;
    std::u16string account, path, dependencies;
    ASSERT_TRUE(ReadRecord(u"FS1", u"QKTestService", account, path, dependencies));
    EXPECT_EQ(account, u"FS1\\svc");
    EXPECT_EQ(path, u"C:\\old.exe") << "changed, not created again";
  }
}

TEST_F(ServiceInstallTest, OnlyListedServicesThatExistBecomeDependencies) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE present = CreateServiceW(manager, u"QKPresent", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"C:\\present.exe", nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(present, nullptr);
  CloseServiceHandle(present);
  CloseServiceHandle(manager);
  m_service->GetServices()->AddService(CVOKString(u"Missing"), CVOKString(u"QKMissing"));
  m_service->GetServices()->AddService(CVOKString(u"Present"), CVOKString(u"QKPresent"));

  CZAVOKServiceCreate create;
  ASSERT_TRUE(create.Run(m_service.get(), FALSE));
  std::u16string account, path, dependencies;
  ASSERT_TRUE(ReadRecord(u"FS1", u"QKTestService", account, path, dependencies));
  EXPECT_EQ(dependencies, u"QKPresent;");
  // The mail logon added the mail service to the list; it is not there.
  ASSERT_EQ(m_service->GetServices()->GetSubBlockCount(), 3);
  EXPECT_EQ(m_service->GetServices()->GetServiceAt(2)->GetServiceNameShort().GetCString(), CString(u"MailStore"));

  // A second creation: the manager refuses the name; an empty password is
  // refused before the manager is asked.
  CZAVOKServiceCreate again;
  EXPECT_FALSE(again.Run(m_service.get(), FALSE));
  EXPECT_TRUE(again.HasErrorCode(ERROR_SERVICE_EXISTS));
  m_service->SetServiceNameShort(u"QKOther");
  ASSERT_TRUE(m_service->GetInstallSettings()->SetAccountPassword(CVOKString()));
  CZAVOKServiceCreate empty;
  EXPECT_FALSE(empty.Run(m_service.get(), FALSE));
  EXPECT_TRUE(empty.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_FALSE(ReadRecord(u"FS1", u"QKOther", account, path, dependencies));
}

}  // namespace service_install_process_tests
