// Web servers and the folders they publish: addresses and disk paths, with
// the web root read from the registry of a second machine root standing for
// the web server.
#include "directory/objects/web_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/classes.h"
#include "core/classes.h"
#include "core/seams.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/errors/error_list.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "system/shares/web_folders.h"
#include "infoblock/block/subblock_lists.h"

namespace {

// Tests how a web folder turns its server, site and subfolder into an address and a disk path. The
// fixture builds separate machine roots, writes a web root into the registry of two of them with
// PutText, and makes three known as computers. The tests then name a server through SetServerName
// and read the results through Computed, which goes by the value's name as a lookup would. Others
// run the action that reads the web root directly, check that the server is one sub-block of the
// folder, and copy a folder.
void PutText(const char16_t* keyPath, const char16_t* name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetServerName(CZIBVOKFolderWeb& folder, const char16_t* name) {
  // The server block is reached through the folder, so the name lands on the same block from which
  // the folder works out its disk path.
  CVOKInfoBlock* server = folder.GetServer();
  ASSERT_NE(server, nullptr);
  const CVOKString text{CString(name)};
  ASSERT_TRUE(server->SetDataItemValue(CString(u"displayName"), &text));
}

std::u16string Computed(CZIBVOKFolderWeb& folder, const char16_t* name) {
  CVOKPtrAutoDeleteObject holder;
  // A failed computation and a missing result both become a marker text, which keeps them apart
  // from a computed empty text, such as the address of a folder without a site.
  if (!folder.GetComputedValue(CString(name), holder) || holder.GetPtr() == nullptr) return u"<failed>";
  CVOKString text;
  holder.GetPtr()->GetDisplayText(text);
  return std::u16string(text.GetCString().GetString());
}

// Three web servers with their own machine roots: IIS6 (InetStp), IIS4
// (only the virtual roots of the web service) and BARE (neither).
class WebFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDirectoryLibrary();
    // Bound as a program binds it, so the web folder makes its server by class ID.
    static constexpr VOKClassRecordList kLibraries[] = {
        &CoreClassRecords,   &InfoBlockClassRecords, &ConfigClassRecords,   &SystemClassRecords,
        &EngineClassRecords, &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    // Each new root is the current machine while the next is made.
    m_iis6 = std::make_unique<platform::ScopedMachineRoot>();
    PutText(u"SOFTWARE\\Microsoft\\InetStp", u"PathWWWRoot", u"C:\\Inetpub\\wwwroot");
    m_iis4 = std::make_unique<platform::ScopedMachineRoot>();
    // The value holds more than a path: the text before the first comma is the folder, so
    // D:\Web\Root,,201 must be read as D:\Web\Root.
    PutText(u"SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots", u"/", u"D:\\Web\\Root,,201");
    m_bare = std::make_unique<platform::ScopedMachineRoot>();
    // The last root becomes the current machine and holds neither key, so a web root found by the
    // tests must have come from the named server.
    m_local = std::make_unique<platform::ScopedMachineRoot>();
    // Ties each computer name to its root. NOSUCH is left out, which is what makes it an unknown
    // computer in the test below.
    ASSERT_TRUE(platform::AddKnownComputer(u"IIS6", m_iis6->Path()));
    ASSERT_TRUE(platform::AddKnownComputer(u"IIS4", m_iis4->Path()));
    ASSERT_TRUE(platform::AddKnownComputer(u"BARE", m_bare->Path()));
  }

  // Destroyed last first, so each restores the one made before it.
  std::unique_ptr<platform::ScopedMachineRoot> m_iis6;
  std::unique_ptr<platform::ScopedMachineRoot> m_iis4;
  std::unique_ptr<platform::ScopedMachineRoot> m_bare;
  std::unique_ptr<platform::ScopedMachineRoot> m_local;
};

TEST_F(WebFoldersTest, TheWebRootComesFromEitherRegistryKey) {
  struct Case {
    const char16_t* server;
    const char16_t* root;
  };
  for (const Case& c : {Case{u"IIS6", u"C:\\Inetpub\\wwwroot\\"}, Case{u"IIS4", u"D:\\Web\\Root\\"}}) {
    CZIBVOKIISServer server;
    server.GetDisplayNameItem() = CVOKString(CString(c.server));
    CZAVOKIISServerPathWWWRootRead read;
    ASSERT_TRUE(read.Run(&server, FALSE));
    // The registry texts have no backslash at their end; the action adds one, so
    // C:\Inetpub\wwwroot is kept as C:\Inetpub\wwwroot\.
    EXPECT_EQ(server.GetWWWRootPath().GetCString(), CString(c.root));
  }
  // A known root is not read again, whatever the server.
  CZIBVOKIISServer known;
  known.GetDisplayNameItem() = CVOKString(CString(u"NOSUCH"));
  known.GetWWWRootPath() = CVOKString(CString(u"E:\\Sites\\"));
  CZAVOKIISServerPathWWWRootRead read;
  // NOSUCH cannot be reached, so success here shows that the root already set was enough.
  EXPECT_TRUE(read.Run(&known, FALSE));

  CZIBVOKIISServer bare;
  bare.GetDisplayNameItem() = CVOKString(CString(u"BARE"));
  // The computer is known but has neither key: this gives the framework's own error, while the
  // unknown computer further down gives the system's network path error.
  EXPECT_FALSE(read.Run(&bare, FALSE));
  EXPECT_TRUE(read.IsLastError(16000128, VOK_CODETYPE_FRAMEWORK));

  CZIBVOKIISServer unknown;
  unknown.GetDisplayNameItem() = CVOKString(CString(u"NOSUCH"));
  EXPECT_FALSE(read.Run(&unknown, FALSE));
  EXPECT_TRUE(read.HasErrorCode(ERROR_BAD_NETPATH));

  // A plain block is not a web server, and the action refuses it.
  CVOKInfoBlock other;
  EXPECT_FALSE(read.Run(&other, FALSE));
}

TEST_F(WebFoldersTest, AddressesAndDiskPaths) {
  struct Case {
    const char16_t* site;
    const char16_t* subfolder;
    const char16_t* http;
    const char16_t* disk;
  };
  const Case cases[] = {
      {u"www.example.org", u"files", u"http://www.example.org/files", u"C:\\Inetpub\\wwwroot\\files\\"},
      {u"http://www.example.org/", u"", u"http://www.example.org/", u"C:\\Inetpub\\wwwroot\\"},
      {u"HTTP://Site/", u"a\\b", u"http://Site/a\\b", u"C:\\Inetpub\\wwwroot\\a\\b\\"},
      {u"https://secure", u"x", u"http://https://secure/x", u"C:\\Inetpub\\wwwroot\\x\\"},
      {u"", u"", u"", u"C:\\Inetpub\\wwwroot\\"},
  };
  for (const Case& c : cases) {
    CZIBVOKFolderWeb folder;
    SetServerName(folder, u"IIS6");
    folder.GetWebSiteName() = CVOKString(CString(c.site));
    folder.GetSubfolderPath() = CVOKString(CString(c.subfolder));
    EXPECT_EQ(Computed(folder, u"HTTPPath"), c.http);
    EXPECT_EQ(Computed(folder, u"FullPath"), c.disk);
    EXPECT_EQ(Computed(folder, u"networkpath"), c.disk);
  }
  CZIBVOKFolderWeb folder;
  // A new folder does not count as configured; with server, site and subfolder set it does, even
  // though the web root of that server cannot be read.
  EXPECT_FALSE(folder.IsConfigured());
  SetServerName(folder, u"BARE");
  folder.GetWebSiteName() = CVOKString(CString(u"site"));
  folder.GetSubfolderPath() = CVOKString(CString(u"sub"));
  EXPECT_TRUE(folder.IsConfigured());
  EXPECT_EQ(Computed(folder, u"FullPath"), u"<failed>");  // no web root on that server
  EXPECT_GT(folder.GetErrorCount(), 0);
  EXPECT_FALSE(folder.HasDataItem(u"FullPath"));  // computed, never stored
}

TEST_F(WebFoldersTest, TheServerIsADirectoryServerSubBlockOfTheFolder) {
  const CRuntimeClass* byName = ClassRegistryFindClass(CString(u"WebServer"));
  EXPECT_EQ(byName, RUNTIME_CLASS(CZIBVOKIISServer));
  // The ID that the folder uses for its server must lead to the same class as the name, or the
  // folder would make a block that lookups by name do not find.
  EXPECT_EQ(ClassRegistryGetClass(CZIBVOKFolderWeb::kServerClassID), byName);
  EXPECT_TRUE(byName->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKADServer)));

  CZIBVOKFolderWeb folder;
  CVOKInfoBlock* server = folder.GetServer();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetClassID(), CZIBVOKIISServer::kClassID);
  EXPECT_EQ(server->GetParent(), &folder);
  CVOKLookup lookup(CString(u"WebServer"));
  // The lookup must give the very block GetServer returned, not a second one made on the way.
  EXPECT_EQ(lookup.Resolve(&folder, TRUE), server);
  // The web root is read by its action, never stored; the name is stored.
  const CZZVOKInfoBlockDataItemInfo* root = server->FindDataItem(CString(u"WWWRootPath"));
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->IsSaved());
  EXPECT_EQ(root->GetReadActionClass(), RUNTIME_CLASS(CZAVOKIISServerPathWWWRootRead));
  const CZZVOKInfoBlockDataItemInfo* name = server->FindDataItem(CString(u"displayName"));
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->IsSaved());
}

TEST_F(WebFoldersTest, ACopyKeepsOneServerWithItsName) {
  CZIBVOKFolderWeb folder;
  SetServerName(folder, u"IIS6");
  folder.GetWebSiteName() = CVOKString(CString(u"site"));
  folder.GetSubfolderPath() = CVOKString(CString(u"sub"));
  CVOKPtrAutoDeleteObjectInfoBlock holder;
  ASSERT_TRUE(folder.CreateCopy(holder, nullptr));
  auto* copy = DYNAMIC_DOWNCAST(CZIBVOKFolderWeb, holder.GetPtr());
  ASSERT_NE(copy, nullptr);
  // A copy that made its own server besides the copied one would hold two, and the name could sit
  // on the wrong one.
  EXPECT_EQ(VOKCountSubBlocksOfClass(*copy, RUNTIME_CLASS(CZIBVOKIISServer)), 1);
  EXPECT_TRUE(copy->IsConfigured());
  // The path is computed anew from the copy: the web root of IIS6 followed by sub.
  EXPECT_EQ(Computed(*copy, u"FullPath"), u"C:\\Inetpub\\wwwroot\\sub\\");
}

}  // namespace
