// The service's start-up configuration: a service that works for a server
// reads the server's block from beside the executable, moves the
// application to the server's share on this machine and reads the resource
// texts again from there; a plain service reads only its own block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/security/accounts.h"
#include "platform/security/shares.h"
#include "platform/win32/files.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/machine_db.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/storage/config_road.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "service/service_process.h"
#include "service/tests/app_fixture.h"
#include "system/shares/share_blocks.h"
#include "testsupport/build_paths.h"

namespace service_tests {

constexpr DWORD kServerClassID = 13999901;
constexpr DWORD kServerServiceClassID = 13999902;

// The share name the server block's share starts with (before its file is
// read); empty: the server has no share at all.
std::u16string g_defaultShareName = u"Steward";

// The service block of a service that works for the test's server.
class CServerServiceBlock : public CZIBVOKService {
  DECLARE_DYNCREATE(CServerServiceBlock)

 public:
  CServerServiceBlock() : CZIBVOKService(kServerServiceClassID, nullptr) { SetServerProcessedID(kServerClassID); }
};
IMPLEMENT_DYNCREATE(CServerServiceBlock, CZIBVOKService)

// The directory server block the test stands in for: its computer name, its
// share and the service it runs.
class CTestServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestServer)

 public:
  CTestServer() : CVOKInfoBlock(kServerClassID) {
    AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
    m_displayName = CString(u"FS1");
    if (!g_defaultShareName.empty()) {
      auto* share = static_cast<CZIBVOKShare*>(CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), kItemSaved, u"Share", -1));
      share->GetShareName() = CString(g_defaultShareName);
      share->GetDriveLetter().SetValue(0);
      share->GetRemarks() = CString(u"Service");
    }
    CreateSubBlock(RUNTIME_CLASS(CServerServiceBlock), 0, u"Service", -1);
  }
  CVOKString m_displayName;
};
IMPLEMENT_DYNCREATE(CTestServer, CVOKInfoBlock)

namespace {

// The program's registry with the test's two classes added.
class CWithTestClasses : public IVOKClassRegistry {
 public:
  explicit CWithTestClasses(IVOKClassRegistry* base) : m_base(base) {}
  const CRuntimeClass* GetClass(DWORD classId) const override {
    if (classId == kServerClassID) return RUNTIME_CLASS(CTestServer);
    if (classId == kServerServiceClassID) return RUNTIME_CLASS(CServerServiceBlock);
    return m_base != nullptr ? m_base->GetClass(classId) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString& text) const override {
    return m_base != nullptr ? m_base->FindClass(text) : nullptr;
  }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    if (runtimeClass == RUNTIME_CLASS(CTestServer)) return kServerClassID;
    if (runtimeClass == RUNTIME_CLASS(CServerServiceBlock)) return kServerServiceClassID;
    return m_base != nullptr ? m_base->GetID(runtimeClass) : 0;
  }

 private:
  IVOKClassRegistry* m_base;
};

IVOKClassRegistry* CurrentRegistry() {
  IVOKClassRegistry* current = SetClassRegistry(nullptr);
  SetClassRegistry(current);
  return current;
}

// A host that lends the test's application to the load.
class CLendingService : public CVOKService {
 public:
  CLendingService(const CRuntimeClass* blockClass, CVOKApp* app) {
    SetServiceInfoBlockClass(blockClass);
    AdoptRunObjects(app, nullptr);
  }
  ~CLendingService() override { AdoptRunObjects(nullptr, nullptr); }
};

// A service process whose program lies in the test's program folder.
class CProgramFolderProcess : public CZPVOKService {
 public:
  explicit CProgramFolderProcess(CString folder) : m_folder(std::move(folder)) {}

 protected:
  BOOL ReadExecutableFolder(CVOKFileSystem&, CString& folder) override {
    folder = m_folder;
    return TRUE;
  }

 private:
  CString m_folder;
};

std::vector<DWORD> Codes(const CVOKInfoBlock& block) {
  std::vector<DWORD> codes;
  for (INT i = 0; i < block.GetErrorCount(); ++i) codes.push_back(block.GetError(i)->GetCode());
  return codes;
}

std::string ErrorText(const CVOKInfoBlock& block) {
  CVOKString text;
  block.GetErrorsText(text, TRUE, TRUE);
  std::string utf8;
  platform::EncodeUtf8(std::u16string_view(text.GetCString().GetString()), utf8, false);
  return utf8;
}

class StartupConfigTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_registry = std::make_unique<CWithTestClasses>(CurrentRegistry());
    m_scopedRegistry = std::make_unique<CVOKScopedClassRegistry>(m_registry.get());
    VOKSetServerBlockClass(RUNTIME_CLASS(CTestServer));
    g_defaultShareName = u"Steward";
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    InstallResources();
    InstallOutlook(0x000A0000, 0);
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    ASSERT_TRUE(m_app->Startup());
  }
  void TearDown() override {
    m_app.reset();
    VOKSetServerBlockClass(nullptr);
    m_scopedRegistry.reset();
    AppTest::TearDown();
  }

  // A share of this machine on "C:\<name>", with the resource texts in it
  // when asked.
  void AddShare(const char16_t* name, bool withResources) {
    const std::string folder =
        m_root.Path() + "/drive_c/" + std::string(name, name + std::char_traits<char16_t>::length(name));
    std::filesystem::create_directories(folder);
    if (withResources) {
      std::filesystem::copy(build_paths::Path("program_folder") + "/Language.txt", folder);
      std::filesystem::copy(build_paths::Path("program_folder") + "/Resources.dat", folder);
      std::filesystem::copy(build_paths::Path("program_folder") + "/Resources", folder + "/Resources",
                            std::filesystem::copy_options::recursive);
    }
    std::u16string netName(name);
    std::u16string path = u"C:\\" + netName;
    SHARE_INFO_2 info{};
    info.shi2_netname = netName.data();
    info.shi2_path = path.data();
    info.shi2_max_uses = SHI_USES_UNLIMITED;
    info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
    ASSERT_EQ(NetShareAdd(u"FS1", 2, reinterpret_cast<LPBYTE>(&info), nullptr), NERR_Success);
  }

  // The log's messages from the first that begins with `from` on.
  std::vector<std::u16string> MessagesFrom(const std::u16string& from) const {
    std::vector<std::u16string> out;
    bool on = false;
    for (const std::u16string& line : ReadLogLines(LogPath())) {
      const std::u16string message = Message(line);
      if (message.rfind(from, 0) == 0) on = true;
      if (on) out.push_back(message);
    }
    return out;
  }

  BOOL Load(const CRuntimeClass* blockClass, CProgramFolderProcess& process) {
    CLendingService service(blockClass, m_app.get());
    return process.LoadServiceConfiguration(&service);
  }

  std::unique_ptr<CWithTestClasses> m_registry;
  std::unique_ptr<CVOKScopedClassRegistry> m_scopedRegistry;
  std::unique_ptr<CTestApp> m_app;
};

TEST_F(StartupConfigTest, AServerServiceMovesToTheServersShareAndReadsItsTextsFromThere) {
  AddShare(u"Steward", true);
  CProgramFolderProcess process(ProgramFolder());
  ASSERT_TRUE(Load(RUNTIME_CLASS(CServerServiceBlock), process)) << ErrorText(process);

  EXPECT_EQ(AppPathGet(), CString(u"\\\\FS1\\Steward\\"));
  EXPECT_EQ(m_app->GetResources().GetAppFolder(), CString(u"\\\\FS1\\Steward\\"));
  EXPECT_TRUE(m_app->GetResources().HasResourceLines());
  const std::vector<std::u16string> expected = {u"Server Share Path: \\\\FS1\\Steward\\", u"Updating Resources...",
                                                u"Loading Resources...", u"Resources Loaded"};
  EXPECT_EQ(MessagesFrom(u"Server Share Path: "), expected);

  // The service block is the server's own, now the process's input, and
  // remembers the executable's folder.
  auto* block = DYNAMIC_DOWNCAST(CZIBVOKService, process.GetActionObject());
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->GetParent(), nullptr);
  EXPECT_TRUE(block->GetParent()->IsKindOf(RUNTIME_CLASS(CTestServer)));
  CVOKString installed;
  ASSERT_TRUE(block->ReadNamedValue(u"ServiceFolderInstalledFullPath", &installed));
  EXPECT_EQ(installed.GetCString(), ProgramFolder());
}

// The server's file beside the executable names another share: the file
// wins over the block's defaults.
TEST_F(StartupConfigTest, TheServersFileBesideTheExecutableIsRead) {
  AddShare(u"Other", true);
  {
    CTestServer server;
    server.SetConfigID(1);
    server.RemoveDataItem(u"ConfigFilenameAddDataItems");
    CVOKString name;
    ASSERT_TRUE(server.ReadNamedValue(u"ConfigFileFullName", &name));
    auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, server.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKShare), FALSE, TRUE));
    ASSERT_NE(share, nullptr);
    share->GetShareName() = CString(u"Other");
    CVOKFileSystem fileSystem;
    ASSERT_TRUE(fileSystem.SaveBlockFile(ProgramFolder() + name.GetCString(), &server)) << ErrorText(fileSystem);
  }
  CProgramFolderProcess process(ProgramFolder());
  ASSERT_TRUE(Load(RUNTIME_CLASS(CServerServiceBlock), process)) << ErrorText(process);
  EXPECT_EQ(AppPathGet(), CString(u"\\\\FS1\\Other\\"));
}

// The server's file is read on the configuration road: the server keeps
// the file's stamp and its read state, so a later read of an unchanged file
// reads nothing; without a file the server stays at its defaults and
// remembers that the file was missing.
TEST_F(StartupConfigTest, TheServersFileIsReadOnTheConfigurationRoad) {
  AddShare(u"Steward", true);
  const auto serverOf = [](CProgramFolderProcess& process) {
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKService, process.GetActionObject());
    return block != nullptr ? block->GetParent() : nullptr;
  };
  {
    CProgramFolderProcess process(ProgramFolder());
    ASSERT_TRUE(Load(RUNTIME_CLASS(CServerServiceBlock), process)) << ErrorText(process);
    CVOKInfoBlock* server = serverOf(process);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->WasConfigFileMissingAtRead());
    EXPECT_EQ(server->GetConfigFileStamp(), 0u);
  }
  CString path;
  {
    CTestServer server;
    server.SetConfigID(1);
    server.RemoveDataItem(u"ConfigFilenameAddDataItems");
    CVOKString name;
    ASSERT_TRUE(server.ReadNamedValue(u"ConfigFileFullName", &name));
    path = ProgramFolder() + name.GetCString();
    CVOKFileSystem fileSystem;
    ASSERT_TRUE(fileSystem.SaveBlockFile(path, &server)) << ErrorText(fileSystem);
  }
  CProgramFolderProcess process(ProgramFolder());
  ASSERT_TRUE(Load(RUNTIME_CLASS(CServerServiceBlock), process)) << ErrorText(process);
  CVOKInfoBlock* server = serverOf(process);
  ASSERT_NE(server, nullptr);
  EXPECT_FALSE(server->WasConfigFileMissingAtRead());
  EXPECT_NE(server->GetConfigFileStamp(), 0u);
  EXPECT_EQ(server->GetConfigFileStamp(), platform::FileContentStamp(path.GetString()));
  BOOL read = TRUE;
  ASSERT_TRUE(VOKConfigReadIfNeeded(*server, CString(), FALSE, &read)) << ErrorText(*server);
  EXPECT_FALSE(read);
}

// The texts are read again from the share, not kept from the start-up: a
// share without them fails the load, with the application left on the
// share.
TEST_F(StartupConfigTest, AShareWithoutResourceTextsFailsTheLoad) {
  AddShare(u"Steward", false);
  CProgramFolderProcess process(ProgramFolder());
  EXPECT_FALSE(Load(RUNTIME_CLASS(CServerServiceBlock), process));
  EXPECT_EQ(MessagesFrom(u"Server Share Path: ").back(), u"Resource Load Failed");
  EXPECT_EQ(AppPathGet(), CString(u"\\\\FS1\\Steward\\"));
  EXPECT_FALSE(m_app->GetResources().HasResourceLines());
}

// A server that names no share of its own: its share has the shipped
// default name, which its computer does not share, so the load fails with
// errors on the default share's path.
TEST_F(StartupConfigTest, AServerWithoutAShareFailsOnTheDefaultSharesPath) {
  g_defaultShareName.clear();
  CProgramFolderProcess process(ProgramFolder());
  EXPECT_FALSE(Load(RUNTIME_CLASS(CServerServiceBlock), process));
  EXPECT_GT(process.GetErrorCount(), 0);
  EXPECT_EQ(MessagesFrom(u"Server Share Path: ").back(), u"Resource Load Failed");
  EXPECT_EQ(AppPathGet(), CString(u"\\\\FS1\\Steward\\"));
}

// A service that works for no server reads only its own block: the
// application stays where the start-up put it.
TEST_F(StartupConfigTest, APlainServiceLeavesTheApplicationWhereItWas) {
  CProgramFolderProcess process(ProgramFolder());
  ASSERT_TRUE(Load(RUNTIME_CLASS(CZIBVOKService), process)) << ErrorText(process);
  EXPECT_EQ(AppPathGet(), ProgramFolder());
  EXPECT_TRUE(MessagesFrom(u"Server Share Path: ").empty());
  EXPECT_TRUE(m_app->GetResources().HasResourceLines());
  EXPECT_NE(DYNAMIC_DOWNCAST(CZIBVOKService, process.GetActionObject()), nullptr);
}

// A plain service reads the configuration its installation deployed beside
// the executable until it has saved its own in its settings folder.
TEST_F(StartupConfigTest, APlainServiceReadsItsDeployedConfigurationUntilItSavedOne) {
  const auto write = [](const std::filesystem::path& path, const char* name) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF<?xml version = \"1.0\" standalone=\"yes\"?>\r\n"
                                             "<13000059 ID=\"13000059\">\r\n   <ConfigVersion>7</ConfigVersion>\r\n"
                                             "   <ConfigID>1</ConfigID>\r\n   <ServiceNameShort>"
                                          << name << "</ServiceNameShort>\r\n</13000059>\r\n";
  };
  const auto loadedName = [this] {
    CProgramFolderProcess process(ProgramFolder());
    EXPECT_TRUE(Load(RUNTIME_CLASS(CZIBVOKService), process)) << ErrorText(process);
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKService, process.GetActionObject());
    return block != nullptr ? block->GetServiceNameShort().GetCString() : CString(u"(none)");
  };
  const std::filesystem::path program(m_program);
  write(program / "1300005900000001.dat", "Deployed");
  EXPECT_EQ(loadedName(), CString(u"Deployed"));
  write(program / "Settings" / "1300005900000001.dat", "Saved");
  EXPECT_EQ(loadedName(), CString(u"Saved"));
}

TEST_F(StartupConfigTest, NoServiceObjectIsAGeneralFailure) {
  CProgramFolderProcess process(ProgramFolder());
  EXPECT_FALSE(process.LoadServiceConfiguration(nullptr));
  EXPECT_EQ(Codes(process), std::vector<DWORD>{16000115});
}

}  // namespace
}  // namespace service_tests
