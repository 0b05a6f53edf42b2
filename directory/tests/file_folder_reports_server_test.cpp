// The file-folder reports of a server seen through its share: its named
// folders, its product files and the configuration folders of the objects
// configured on it, which must lie inside the share.
#include "directory/actions/file_folder_reports_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "platform/security/shares.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "config/files/file_associated.h"
#include "system/shares/share_blocks.h"

namespace {

namespace fs = std::filesystem;

// Configured objects whose configuration folder is the one named; the
// second and third lie outside the share "\\SRV1\Steward\".
class CConfiguredInShare : public CVOKInfoBlock {
  // The tests name these classes only through their CRuntimeClass, so each one must be creatable
  // at run time from that record alone.
  DECLARE_DYNCREATE(CConfiguredInShare)

 public:
  // The test for objects inside the share expects this same number back as the info block ID of
  // the report.
  CConfiguredInShare() : CVOKInfoBlock(13900301) {}
  BOOL GetConfigFolderPath(CVOKString& out) override {
    // Server and share are spelled in another case than "\\SRV1\Steward\". The test still expects
    // the relative path "Service\Config", so the comparison with the share has to ignore case.
    out = CString(u"\\\\srv1\\STEWARD\\Service\\Config\\");
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CConfiguredInShare, CVOKInfoBlock)

class CConfiguredElsewhere : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CConfiguredElsewhere)

 public:
  CConfiguredElsewhere() : CVOKInfoBlock(13900302) {}
  BOOL GetConfigFolderPath(CVOKString& out) override {
    // Same server but another share: the path differs from the share root right after "\\SRV1\".
    out = CString(u"\\\\SRV1\\Other\\Config\\");
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CConfiguredElsewhere, CVOKInfoBlock)

class CConfiguredBesideShare : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CConfiguredBesideShare)

 public:
  CConfiguredBesideShare() : CVOKInfoBlock(13900303) {}
  BOOL GetConfigFolderPath(CVOKString& out) override {
    // "StewardOld" begins with the share's name. A comparison of the first 14 characters,
    // "\\SRV1\Steward", would accept this folder; only with the closing backslash included does it
    // fall outside.
    out = CString(u"\\\\SRV1\\StewardOld\\Config\\");
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CConfiguredBesideShare, CVOKInfoBlock)

// A server whose folders are those an installed application names below its
// share, and which lists the classes a test gives it.
class CReportsServer : public CZIBVOKADServer {
 public:
  // The display name and the share name have to agree with the "\\SRV1\Steward\" prefix written
  // out in GetComputedValue and in the configured classes. m_share is a plain pointer to a
  // sub-block held by the server, so it must not be used once that block is removed.
  CReportsServer() {
    SetReadsDisabled(TRUE);
    GetDisplayNameItem() = CString(u"SRV1");
    m_share = DYNAMIC_DOWNCAST(CZIBVOKShare, CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), 0, u"Share", -1));
    m_share->GetShareName() = CString(u"Steward");
  }
  // Four names are answered here, without regard to case: "folderpathhelp" gives
  // "\\SRV1\Steward\Help\". The base class handles all other names. The closing backslash is part
  // of the value, and the first test compares it.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    for (const auto& [key, folder] :
         {std::pair{u"FolderPathHelp", u"Help"}, std::pair{u"FolderPathResources", u"Res"},
          std::pair{u"FolderPathExternal", u"External"}, std::pair{u"FolderPathProductFiles", u"Program"}}) {
      if (name.CompareNoCase(key) != 0) continue;
      holder.Clear();
      holder.HoldObject(new CVOKString(CString(u"\\\\SRV1\\Steward\\") + folder + u"\\"), TRUE);
      return TRUE;
    }
    return CZIBVOKADServer::GetComputedValue(name, holder);
  }
  // The classes are added behind those already in the vector, and m_classes is read at the time of
  // the call. A test can therefore fill it at any point before it runs the action.
  void AddServerClasses(std::vector<const CRuntimeClass*>& classes) const override {
    classes.insert(classes.end(), m_classes.begin(), m_classes.end());
  }
  std::vector<const CRuntimeClass*> m_classes;
  CZIBVOKShare* m_share = nullptr;
};

// Joins the codes in their order, with a space after each, to explain a failed assertion.
std::string ErrorsOf(const CVOKErrors& errors) {
  std::string out;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) out += std::to_string(errors.GetError(i)->GetCode()) + " ";
  return out;
}

class ServerReportsTest : public ::testing::Test {
 protected:
  // The fixture's members are built before SetUp runs, so the constructor of m_server has already
  // finished when the classes are registered here.
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    InitDirectoryLibrary();
    // The local computer takes the name used in the UNC paths and in the NetShareAdd call below;
    // the three must stay the same.
    ASSERT_TRUE(platform::SetLocalComputerName(u"SRV1"));
    // The folder on the host that stands for C:\Steward under the test's machine root. The share
    // is registered with the Windows path, while Put writes through this one.
    m_share = fs::path(m_root.Path()) / "drive_c" / "Steward";
    fs::create_directories(m_share);
    // SHARE_INFO_2 holds pointers to writable text, so both strings are modifiable locals that
    // outlive the NetShareAdd call.
    std::u16string netName = u"Steward";
    std::u16string path = u"C:\\Steward";
    SHARE_INFO_2 info{};
    info.shi2_netname = netName.data();
    info.shi2_path = path.data();
    info.shi2_max_uses = SHI_USES_UNLIMITED;
    info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
    ASSERT_EQ(NetShareAdd(u"SRV1", 2, reinterpret_cast<LPBYTE>(&info), nullptr), NERR_Success);
    // The counts in the tests rest on these files: one in Help, one in Program and two below
    // Service/Config. Adding a file here changes the expected numbers.
    Put("Help/help.htm");
    Put("Program/Steward.exe");
    Put("Service/Config/Settings.dat");
    Put("Service/Config/Sub/Mailboxes.dat");
  }
  // An ofstream creates no folders, so the parents are made first. The stream is a temporary that
  // closes at the end of the statement, which puts the content on disk before an action counts
  // files.
  void Put(const std::string& relative) {
    fs::create_directories((m_share / relative).parent_path());
    std::ofstream(m_share / relative) << relative;
  }
  BOOL Run(CZAVOKFileFolderReportsGetServer& get, CVOKInfoBlock* source, CVOKInfoBlock* list) {
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(source);
    pair.SetDestination(list);
    return get.Execute(&pair);
  }
  // Usable only on lists made up entirely of file folder reports, since the result of the cast is
  // used at once.
  static std::vector<DWORD> Types(const CVOKInfoBlock& list) {
    std::vector<DWORD> out;
    for (INT i = 0; i < list.GetSubBlockCount(); ++i) {
      out.push_back(DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, list.GetSubBlockAt(i))->GetType());
    }
    return out;
  }
  static CZIBVOKFileFolderReport* At(const CVOKInfoBlock& list, INT index) {
    return DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, list.GetSubBlockAt(index));
  }

  // Declared before m_server, so the machine root is in place while the server is built and goes
  // away after it.
  platform::ScopedMachineRoot m_root;
  fs::path m_share;
  CReportsServer m_server;
};

TEST_F(ServerReportsTest, APlainServerReportsItsFoldersThroughItsShareOnce) {
  CZIBVOKFileFolderReports list;
  CZAVOKFileFolderReportsGetServer get;
  ASSERT_TRUE(Run(get, &m_server, &list)) << ErrorsOf(get);
  // Position and type are different things: index 0 is the Help folder with type 1, index 3 the
  // product files with type 2.
  EXPECT_EQ(Types(list), (std::vector<DWORD>{1, 5, 4, 2}));
  EXPECT_EQ(At(list, 0)->GetFileFolderData().m_fullPath.GetCString(), CString(u"\\\\SRV1\\Steward\\Help\\"));
  EXPECT_EQ(At(list, 3)->GetFileFolderData().m_fullPath.GetCString(), CString(u"\\\\SRV1\\Steward\\Program\\"));
  // Help/help.htm and Program/Steward.exe. The two files below Service/Config do not count,
  // because no configured object names that folder here.
  EXPECT_EQ(CZIBVOKFileFolderReports::CountReportFiles(&list), 2);
  EXPECT_TRUE(fs::is_directory(m_share / "External"));  // made when missing

  // A filled list stays as it is.
  Put("Help/more.htm");
  // Reading the folders again would give three files, or eight reports if they were appended.
  ASSERT_TRUE(Run(get, &m_server, &list));
  EXPECT_EQ(list.GetSubBlockCount(), 4);
  EXPECT_EQ(CZIBVOKFileFolderReports::CountReportFiles(&list), 2);
}

TEST_F(ServerReportsTest, EachConfiguredObjectReportsItsFolderRelativeToTheShare) {
  m_server.m_classes = {RUNTIME_CLASS(CConfiguredInShare)};
  const INT serverBlocks = m_server.GetSubBlockCount();
  CZIBVOKFileFolderReports list;
  CZAVOKFileFolderReportsGetServer get;
  ASSERT_TRUE(Run(get, &m_server, &list)) << ErrorsOf(get);
  ASSERT_EQ(Types(list), (std::vector<DWORD>{1, 5, 4, 2, 6}));
  CZIBVOKFileFolderReport* config = At(list, 4);
  // What remains of "\\srv1\STEWARD\Service\Config\" without the share root and without the
  // closing backslash.
  EXPECT_EQ(config->GetConfigurationLocalRelativePathFromShare().GetCString(), CString(u"Service\\Config"));
  EXPECT_EQ(config->GetConfigurationLocalInfoBlockID(), 13900301u);
  EXPECT_EQ(CZIBVOKFileFolderReports::CountReportFiles(&list), 4);  // two configuration files, subfolder too
  // The server lends itself only for the run.
  EXPECT_EQ(m_server.GetSubBlockCount(), serverBlocks);

  // Without the switch only the folders of the server are reported.
  CZIBVOKFileFolderReports plain;
  CZAVOKFileFolderReportsGetServer without;
  // The server still lists the configured class, so the switch alone accounts for the missing type
  // 6.
  without.SetServiceReports(FALSE);
  ASSERT_TRUE(Run(without, &m_server, &plain)) << ErrorsOf(without);
  EXPECT_EQ(Types(plain), (std::vector<DWORD>{1, 5, 4, 2}));
}

TEST_F(ServerReportsTest, AConfigurationFolderOutsideTheShareFailsTheReports) {
  for (const CRuntimeClass* outside : {RUNTIME_CLASS(CConfiguredElsewhere), RUNTIME_CLASS(CConfiguredBesideShare)}) {
    SCOPED_TRACE(outside->m_lpszClassName);
    // The object inside the share comes first, so its report of type 6 exists by the time the
    // second object fails.
    m_server.m_classes = {RUNTIME_CLASS(CConfiguredInShare), outside};
    CZIBVOKFileFolderReports list;
    CZAVOKFileFolderReportsGetServer get;
    EXPECT_FALSE(Run(get, &m_server, &list));
    EXPECT_TRUE(get.HasErrorCode(16000115)) << ErrorsOf(get);
    // The reports made before stay.
    EXPECT_EQ(Types(list), (std::vector<DWORD>{1, 5, 4, 2, 6}));
  }
}

TEST_F(ServerReportsTest, TheSourceMustBeAServerWithAShare) {
  CZIBVOKFileFolderReports list;
  CVOKInfoBlock notServer;
  CZAVOKFileFolderReportsGetServer get;
  EXPECT_FALSE(Run(get, &notServer, &list));
  EXPECT_TRUE(get.HasErrorCode(16000115));
  EXPECT_EQ(list.GetSubBlockCount(), 0);

  // A server without a share cannot say where its configured objects are.
  m_server.m_classes = {RUNTIME_CLASS(CConfiguredInShare)};
  // Only the share block goes; the computed folder paths still name "\\SRV1\Steward\", so the
  // failure comes from the missing block.
  m_server.RemoveSubBlock(m_server.m_share);
  CZAVOKFileFolderReportsGetServer noShare;
  CZIBVOKFileFolderReports reports;
  EXPECT_FALSE(Run(noShare, &m_server, &reports));
  EXPECT_TRUE(noShare.HasErrorCode(16000115)) << ErrorsOf(noShare);
}

TEST_F(ServerReportsTest, TheActionIsBoundToItsClassID) {
  EXPECT_EQ(ClassRegistryGetClass(CZAVOKFileFolderReportsGetServer::kClassID),
            RUNTIME_CLASS(CZAVOKFileFolderReportsGetServer));
  CZAVOKFileFolderReportsGetServer get;
  EXPECT_EQ(get.GetInputInfo()->GetSourceClass(), RUNTIME_CLASS(CZIBVOKADServer));
  EXPECT_EQ(get.GetInputInfo()->GetDestinationClass(), RUNTIME_CLASS(CZIBVOKFileFolderReports));
}

}  // namespace
