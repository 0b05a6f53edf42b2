// Storage locations turned into folder paths and link texts, with a test
// directory object standing in for the directory user; path texts.
#include "system/shares/storage_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "platform/loader/pe_image.h"
#include "platform/win32/paths.h"
#include "config/filesystem/file_system.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "system/classes.h"

namespace {

// A directory user: answers its attributes as "LDAP=" names.
class CTestDirectoryObject : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestDirectoryObject)

 public:
  explicit CTestDirectoryObject(DWORD classId = 0) : CVOKInfoBlock(classId) {
    // The display name is registered as a saved data item under the name DisplayName, so code that
    // knows only the base block can reach the member by that name.
    AddDataItem(&m_displayName, CVOKString(u"DisplayName"), CVOKInfoBlock::kItemSaved);
  }
  // The name is looked up exactly as written, case and "LDAP=" prefix included. An entry with an
  // empty text still counts as found and is copied into the target, while a name without an entry
  // goes on to the base class. The external folder test needs this difference for its null GUID
  // and missing GUID cases.
  BOOL ReadNamedValue(const CString& name, CVOKObject* target) override {
    const auto found = attributes.find(std::u16string(name.GetString()));
    if (found == attributes.end()) return CVOKInfoBlock::ReadNamedValue(name, target);
    const CVOKString value{CString(found->second)};
    return target->SetFrom(&value);
  }
  // Keys carry the "LDAP=" prefix. Tests fill the map directly, and entries stay until
  // overwritten, so a loop that shares one user must set the attribute again in each round.
  std::map<std::u16string, std::u16string> attributes;
  CVOKString m_displayName;
};
IMPLEMENT_DYNCREATE(CTestDirectoryObject, CVOKInfoBlock)

// The web server the directory layer registers, with its web root known.
class CTestWebServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestWebServer)

 public:
  // The default class ID is the one CDirectoryTestRegistry answers with this class.
  explicit CTestWebServer(DWORD classId = CZIBVOKFolderWeb::kServerClassID) : CVOKInfoBlock(classId) {
    AddDataItem(&m_wwwRootPath, CVOKString(u"WWWRootPath"), CVOKInfoBlock::kItemNotSaved);
  }
  CVOKString m_wwwRootPath;
};
IMPLEMENT_DYNCREATE(CTestWebServer, CVOKInfoBlock)

std::u16string Text(const CVOKString& text) { return std::u16string(text.GetCString().GetString()); }

// The stored link (its computed value shows blanks as "%20").
std::u16string Link(CZIBVOKFileObject& destination) {
  const auto* link = DYNAMIC_DOWNCAST(CVOKString, destination.GetDataItem(CString(u"Hyperlink")));
  return link != nullptr ? Text(*link) : std::u16string(u"<none>");
}

// A class registry that knows only the directory layer's object and web
// server classes, as this test stands them in.
class CDirectoryTestRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override {
    // Any other class ID gets null, the answer for an unknown class.
    return classId == CZIBVOKFolderWeb::kServerClassID ? RUNTIME_CLASS(CTestWebServer) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString& text) const override {
    // Compare respects case, so the name must be spelled exactly "ADObject" to give the test's
    // directory object class.
    return text.Compare(u"ADObject") == 0 ? RUNTIME_CLASS(CTestDirectoryObject) : nullptr;
  }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }
};

class StorageLocationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    // The colon and the question mark are not allowed in Windows file names, so a sub-folder named
    // after this user shows how the name is cleaned: "Ann: Lee?" is expected to become "Ann  Lee",
    // with two blanks where the colon and its blank stood and nothing left at the end.
    m_user.m_displayName = CVOKString(CString(u"Ann: Lee?"));
    m_user.attributes[u"LDAP=sAMAccountName"] = u"alee";
  }

  // m_registry takes the address of m_directory, so m_directory has to be declared first: members
  // are built in this order and destroyed in reverse, which keeps the registry alive as long as it
  // is installed.
  CDirectoryTestRegistry m_directory;
  CVOKScopedClassRegistry m_registry{&m_directory};
  CTestDirectoryObject m_user;
  CZAVOKFileFolderOptionsLocationInitialize m_action;
};

TEST_F(StorageLocationsTest, LocationPathsByType) {
  struct Case {
    const char* what;
    DWORD type;
    const char16_t* home;  // the user's home directory (type 2)
    const char16_t* path;
    const char16_t* link;
    DWORD error;  // 0: success
  };
  const Case cases[] = {
      {"network folder", 0, u"", u"\\\\fs1\\files\\", u"file://\\\\fs1\\files\\", 0},
      {"web folder", 1, u"", u"C:\\Inetpub\\wwwroot\\saved\\", u"http://intranet/saved\\", 0},
      {"UNC home", 2, u"\\\\fs1\\home\\ann", u"\\\\fs1\\home\\ann\\", u"file://\\\\fs1\\home\\ann\\", 0},
      {"drive home", 2, u"H:\\ann", u"", u"", 16000302},
      {"no home", 2, u"", u"", u"", 16000301},
      {"single-share server", 3, u"", u"", u"", 16000115},
      {"unknown type", 9, u"", u"", u"", 16000115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZIBVOKFileOptionsLocation location;
    location.GetLocationType().SetValue(c.type);
    // Network, web and home settings are all filled in for each case, so the location type alone
    // decides the result and a wrong choice shows up as another case's path.
    location.GetNetworkFolder().SetFullPath(u"\\\\fs1\\files");
    CVOKInfoBlock* server = location.GetWebFolder().GetServer();
    ASSERT_NE(server, nullptr);
    const CVOKString root{CString(u"C:\\Inetpub\\wwwroot\\")};
    // The web root belongs to the server block, not to the folder, and must be known before the
    // path is resolved: it is the front part of the expected web path.
    ASSERT_TRUE(server->SetDataItemValue(CString(u"WWWRootPath"), &root));
    location.GetWebFolder().GetWebSiteName() = CVOKString(CString(u"intranet"));
    location.GetWebFolder().GetSubfolderPath() = CVOKString(CString(u"saved"));
    // The attribute is set even when the text is empty, so "no home" means a user whose home
    // directory is present but blank.
    m_user.attributes[u"LDAP=homeDirectory"] = c.home;
    CZIBVOKFileObject destination;
    // An old path is planted so that a success has to replace it, not add to it.
    destination.SetFullPath(u"C:\\old");
    const BOOL ok = m_action.LocationPathResolve(&m_user, &location, &destination);
    if (c.error == 0) {
      ASSERT_TRUE(ok);
      EXPECT_EQ(Text(destination.GetFullPath()), c.path);
      EXPECT_EQ(Link(destination), c.link);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(m_action.HasErrorCode(c.error));
    }
  }
  // A home directory needs a directory object as the source.
  CZIBVOKFileOptionsLocation location;
  location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kHomeDirectory);
  CVOKInfoBlock plain;
  CZIBVOKFileObject destination;
  // The source is a plain block, so the home directory cannot be asked for and the call fails with
  // the general code, not with one of the two home directory codes.
  EXPECT_FALSE(m_action.LocationPathResolve(&plain, &location, &destination));
  EXPECT_TRUE(m_action.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
}

TEST_F(StorageLocationsTest, SubfoldersNamedAfterTheUser) {
  struct Case {
    const char* what;
    BOOL subfolder;
    DWORD type;
    const char16_t* displayName;
    const char16_t* path;
    DWORD error;
  };
  // Type 1 takes the display name, type 2 the account name from the user's attributes, and type 0
  // adds nothing yet succeeds. In "switched off" the display name is empty, which must not matter
  // because no sub-folder is wanted. A name such as ":?*" has nothing left after cleaning and is
  // an error, since the files would otherwise land in the shared parent folder.
  const Case cases[] = {
      {"display name", TRUE, 1, u"Ann: Lee?", u"\\\\fs1\\files\\Ann  Lee\\", 0},
      {"account name", TRUE, 2, u"", u"\\\\fs1\\files\\alee\\", 0},
      {"none", TRUE, 0, u"", u"\\\\fs1\\files\\", 0},
      {"switched off", FALSE, 1, u"", u"\\\\fs1\\files\\", 0},
      {"only bad characters", TRUE, 1, u":?*", u"", 16000128},
      {"unknown type", TRUE, 7, u"", u"", 16000115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZIBVOKFileOptionsLocation location;
    location.GetSubfolder().SetValue(c.subfolder);
    location.GetSubfolderType().SetValue(c.type);
    m_user.m_displayName = CVOKString(CString(c.displayName));
    CZIBVOKFileObject destination;
    // The path already ends in a backslash, the form LocationPathResolve leaves it in, so the
    // sub-folder name can follow directly.
    destination.SetFullPath(u"\\\\fs1\\files\\");
    const CVOKString link(CString(u"file://\\\\fs1\\files\\"));
    destination.SetDataItemValue(CString(u"Hyperlink"), &link);
    const BOOL ok = m_action.LocationSubfolderAppend(&m_user, &location, &destination);
    if (c.error == 0) {
      ASSERT_TRUE(ok);
      EXPECT_EQ(Text(destination.GetFullPath()), c.path);
      EXPECT_EQ(Link(destination), u"file://" + std::u16string(c.path));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(m_action.HasErrorCode(c.error));
    }
  }
}

// The run: the location path, then the user's sub-folder, then the folder
// (already there and open here, so nothing about permissions is asked).
TEST_F(StorageLocationsTest, TheRunSetsPathAndLinkAndNeedsAllItsInputs) {
  platform::ScopedMachineRoot root;
  // The folder has two blanks in its name, to match what cleaning makes of the fixture's "Ann:
  // Lee?". With one blank the run would meet a missing folder.
  std::filesystem::create_directories(root.Path() + "/drive_c/files/Ann  Lee");
  CZIBVOKFileOptionsLocation location;
  // Location type and sub-folder settings stay as constructed. The expected path therefore also
  // checks the defaults: a network folder with a sub-folder named by display name.
  location.GetNetworkFolder().SetFullPath(u"C:\\files");
  CZIBVOKFileObject destination;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&m_user);
  pair.SetDestination(&destination);

  // No location set yet.
  CZAVOKFileFolderOptionsLocationInitialize unset;
  // The pair is complete here, so the missing location is the one reason to fail.
  EXPECT_FALSE(unset.Execute(&pair));
  EXPECT_TRUE(unset.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));

  CZAVOKFileFolderOptionsLocationInitialize action;
  action.SetLocation(&location);
  ASSERT_TRUE(action.Execute(&pair)) << action.GetErrorCount();
  EXPECT_EQ(Text(destination.GetFullPath()), u"C:\\files\\Ann  Lee\\");
  EXPECT_EQ(Link(destination), u"file://C:\\files\\Ann  Lee\\");

  // Wrong inputs: no pair, no source, a destination of another kind.
  CZIBVOKSourceAndDestination noSource;
  noSource.SetDestination(&destination);
  CZIBVOKSourceAndDestination wrongDestination;
  wrongDestination.SetSource(&m_user);
  wrongDestination.SetDestination(&location);
  for (CVOKObject* input : {static_cast<CVOKObject*>(&m_user), static_cast<CVOKObject*>(&noSource),
                            static_cast<CVOKObject*>(&wrongDestination)}) {
    // A new action for each input starts with an empty error list, so an error found belongs to
    // this run.
    CZAVOKFileFolderOptionsLocationInitialize refused;
    refused.SetLocation(&location);
    EXPECT_FALSE(refused.Execute(input));
    EXPECT_TRUE(refused.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
  }

  // A step that fails passes its error on: a home directory that is no UNC
  // path; a missing folder without permission settings to make it with.
  location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kHomeDirectory);
  m_user.attributes[u"LDAP=homeDirectory"] = u"H:\\ann";
  CZAVOKFileFolderOptionsLocationInitialize home;
  home.SetLocation(&location);
  EXPECT_FALSE(home.Execute(&pair));
  EXPECT_TRUE(home.HasErrorCode(CZAVOKFileFolderOptionsLocationInitialize::kErrorHomeDirectoryNotUNC));
  location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kNetworkFolder);
  // The type goes back to network folder first, because the user's home directory is still the
  // refused "H:\ann".
  location.GetNetworkFolder().SetFullPath(u"C:\\missing");
  CZAVOKFileFolderOptionsLocationInitialize missing;
  missing.SetLocation(&location);
  EXPECT_FALSE(missing.Execute(&pair));
  EXPECT_TRUE(missing.HasErrorCode(16000115));
  // Failing is not enough: the run must not leave a half-prepared folder on the disk.
  EXPECT_FALSE(std::filesystem::exists(root.Path() + "/drive_c/missing"));
}

TEST_F(StorageLocationsTest, PathTexts) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    const char16_t* name;
    const char16_t* folder;
  };
  for (const Case& c : {Case{u"C:\\a/b\\c.txt", u"\\", u"c.txt", u"C:\\a/b\\"},
                        Case{u"http://host/dir/page.htm", u"/", u"page.htm", u"http://host/dir\\"},
                        Case{u"C:\\dir/file", u"/", u"file", u"C:\\dir\\"}, Case{u"plain.txt", u"", u"plain.txt", u""},
                        Case{u"", u"", u"", u""}}) {
    const CString text(c.text);
    EXPECT_EQ(std::u16string(PathSeparatorGet(text).GetString()), c.separator);
    EXPECT_EQ(std::u16string(PathFileNameGet(text).GetString()), c.name);
    EXPECT_EQ(std::u16string(PathFolderGet(text).GetString()), c.folder);
  }
}

// The external folder of a directory object is named by its class ID and
// braced GUID; without an object by the main-objects text.
TEST_F(StorageLocationsTest, ExternalFolders) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  // This block stands for the caller: ExternalFolderPathGet records its errors on the block it is
  // given.
  CVOKInfoBlock asking;
  CString path;
  // No external folder configured.
  EXPECT_FALSE(ExternalFolderPathGet(asking, nullptr, path));
  EXPECT_TRUE(asking.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));

  app.SetFolderPath(u"FolderPathExternal", u"C:\\External");
  CTestDirectoryObject user(13000777);
  user.attributes[u"LDAP=objectGUID"] = u"{0A1B2C3D-0000-1111-2222-333344445555}";
  ASSERT_TRUE(ExternalFolderPathGet(asking, &user, path));
  // The name is the class ID directly followed by the GUID, with no separator between them, and
  // the path gets the backslashes the configured folder lacks.
  EXPECT_EQ(std::u16string(path.GetString()), u"C:\\External\\13000777{0A1B2C3D-0000-1111-2222-333344445555}\\");

  app.SetText(15001744, u"Main Objects");
  ASSERT_TRUE(ExternalFolderPathGet(asking, nullptr, path));
  EXPECT_EQ(std::u16string(path.GetString()), u"C:\\External\\Main Objects\\");

  struct Case {
    const char* what;
    CVOKObject* object;
    // Here 0 does not mean success, unlike in the tables above: the call must still fail, but its
    // code is left unchecked.
    DWORD error;
  };
  // Each bad object has one flaw. This one has a valid GUID but the default class ID 0; the plain
  // block further down has a class ID but is no directory object.
  CTestDirectoryObject noClass;
  noClass.attributes[u"LDAP=objectGUID"] = u"{0A1B2C3D-0000-1111-2222-333344445555}";
  CTestDirectoryObject nullGuid(13000777);
  nullGuid.attributes[u"LDAP=objectGUID"] = u"";
  CTestDirectoryObject noGuid(13000777);
  CVOKInfoBlock plain(13000034);
  const Case cases[] = {
      {"class ID 0", &noClass, 16000115},
      {"not a directory object", &plain, 16000115},
      {"null GUID", &nullGuid, 16000115},
      {"no GUID attribute", &noGuid, 0},  // the object's own error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVOKInfoBlock block;
    EXPECT_FALSE(ExternalFolderPathGet(block, c.object, path));
    EXPECT_GT(block.GetErrorCount(), 0);
    if (c.error != 0) {
      EXPECT_TRUE(block.IsLastError(c.error, VOK_CODETYPE_FRAMEWORK));
    }
  }
  // The main-objects text missing or empty.
  app.RemoveText(15001744);
  CVOKInfoBlock missing;
  // A missing text and an empty one are told apart by their codes: 16000148 here, 16000115 below.
  // An empty text has to fail too, as it would leave the folder without a name of its own.
  EXPECT_FALSE(ExternalFolderPathGet(missing, nullptr, path));
  EXPECT_TRUE(missing.IsLastError(16000148, VOK_CODETYPE_FRAMEWORK));
  app.SetText(15001744, u"");
  CVOKInfoBlock empty;
  EXPECT_FALSE(ExternalFolderPathGet(empty, nullptr, path));
  EXPECT_TRUE(empty.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
}

// A file block's "FileVersion" comes from the file's version resource,
// read once per block.
TEST_F(StorageLocationsTest, FileVersionsAreReadOnceFromTheVersionResource) {
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(kLibraries);  // the file block finds its version read action by name
  platform::ScopedMachineRoot root;
  std::filesystem::create_directories(root.Path() + "/drive_c/bin");
  // Opening the stream empties an existing file, so a second write replaces the first. The stream
  // is a temporary that closes at the end of the statement, so the bytes are on disk before the
  // next read.
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(root.Path() + "/drive_c/bin/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // Each number packs two version parts, high word first: 0x00050001 is 5 and 1, and 0x0A280003 is
  // 2600 (0x0A28) and 3, giving version 5.1.2600.3.
  write("tool.exe", platform::pe_image::Image(0x00050001, 0x0A280003));
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\bin\\tool.exe");
  // The data item's value runs its read action.
  const auto fileVersion = [](CZIBVOKFile& block, mVERSION& out) {
    CVOKObject* value = nullptr;
    if (!VOKGetDataItemObject(block, CString(u"FileVersion"), value) || value == nullptr) return FALSE;
    return out.SetFrom(value);
  };
  mVERSION version;
  ASSERT_TRUE(fileVersion(file, version));
  EXPECT_EQ(version.GetMajor(), 5u);
  EXPECT_EQ(version.GetMinor(), 1u);
  EXPECT_EQ(version.GetBuild(), 2600u);
  EXPECT_EQ(version.GetRevision(), 3u);
  // Read once: a changed file does not change the block's version.
  write("tool.exe", platform::pe_image::Image(0x00060000, 0));
  mVERSION again;
  ASSERT_TRUE(fileVersion(file, again));
  EXPECT_EQ(again.GetMajor(), 5u);
  CVOKFileSystem files;
  // Reading the path directly gives the new version, which proves that the file did change and
  // that the old answer came from the block.
  ASSERT_TRUE(files.FileGetVersionPath(CString(u"C:\\bin\\tool.exe"), again));
  EXPECT_EQ(again.GetMajor(), 6u);

  // A file without a version resource: the Windows error under 16000172.
  write("plain.txt", {'t', 'e', 'x', 't'});
  EXPECT_FALSE(files.FileGetVersionPath(CString(u"C:\\bin\\plain.txt"), again));
  // This is an ASSERT because the next lines use the first error. The order matters: the cause
  // comes first in the list and the framework's own error last.
  ASSERT_GE(files.GetErrorCount(), 2);
  EXPECT_EQ(files.GetError(0)->GetCode(), 1812u);
  EXPECT_EQ(files.GetError(0)->GetCodeType(), VOK_CODETYPE_WIN32);
  EXPECT_TRUE(files.IsLastError(16000172, VOK_CODETYPE_FRAMEWORK));
  CZIBVOKFile plain;
  plain.SetFullPath(u"C:\\bin\\plain.txt");
  // The same failure must reach the file block itself, since a caller reading the data item sees
  // no file system object to ask.
  EXPECT_FALSE(fileVersion(plain, again));
  EXPECT_TRUE(plain.IsLastError(16000172, VOK_CODETYPE_FRAMEWORK));

  // Anything but a file block is refused.
  CZAVOKFileReadVersion read;
  CVOKInfoBlock other;
  EXPECT_FALSE(read.Run(&other, FALSE));
  EXPECT_TRUE(read.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
}

}  // namespace
