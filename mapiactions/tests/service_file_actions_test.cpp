// The service information file: where it is found, and how the Exchange
// service's sections are brought into it.
#include "mapiactions/services/service_file_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/seams.h"
#include "mapi/services/mapi_service_file.h"
#include "mapiactions/classes.h"
#include "platform/loader/loader.h"
#include "platform/win32/files.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/winreg/profile.h"
#include "config/files/file_blocks.h"
#include "testsupport/fake_application.h"

namespace {

// Plays the mail library's FGetComponentPath and answers only the exact call expected: this
// component, no qualifier, a 260 byte buffer and install set. Any other argument gives FALSE, so a
// changed call shows up as a search that falls through to another place.
BOOL AnswerComponentPath(LPCSTR component, LPSTR qualifier, LPSTR path, DWORD size, BOOL install) {
  if (std::strcmp(component, "{473FF9A0-D659-11D1-A4B2-006008AF820E}") != 0 || qualifier != nullptr || size != 260 ||
      !install) {
    return FALSE;
  }
  // The path differs from the system folder, so a test can tell which route found the file. It is
  // far shorter than the 260 bytes checked above, so the copy fits.
  std::strcpy(path, "C:\\Program Files\\Common Files\\System\\Mapi\\1031\\MapiSvc.inf");
  return TRUE;
}
// Gives the stub module something to export, so that it can be loaded and still lack the function
// being looked up.
int Unrelated() { return 0; }

const platform::BuiltinEntryPoint kWithPath[] = {{"FGetComponentPath", platform::BuiltinEntry(&AnswerComponentPath)}};
const platform::BuiltinEntryPoint kWithoutPath[] = {{"Unrelated", platform::BuiltinEntry(&Unrelated)}};
// The modules are registered and unregistered by address, so they live at namespace scope and
// outlast each test.
const platform::BuiltinModule kStubWithout = {u"mapistub.dll", kWithoutPath, 1, nullptr, 0};
const platform::BuiltinModule kMailWith = {u"mapi32.dll", kWithPath, 1, nullptr, 0};

// Binary mode keeps line endings as they are, so two readings can be compared byte for byte. A
// file that can't be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A missing file, section or key reads as an empty string, the same as a key with an empty value.
// Values longer than 255 characters are cut off.
std::u16string Setting(const std::u16string& file, const char16_t* section, const char16_t* key) {
  char16_t buffer[256] = {};
  GetPrivateProfileStringW(section, key, u"", buffer, 256, file.c_str());
  return buffer;
}

class ServiceFileTest : public ::testing::Test {
 protected:
  // Prepares an empty system folder under the temporary machine root. The same future file is kept
  // under two names: m_file for the Windows style calls and m_linuxFile for reading it directly.
  // The file itself isn't created, so each test starts without one.
  void SetUp() override {
    InitMapiActionsLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
    char16_t system[260];
    ASSERT_GT(GetSystemDirectoryW(system, 260), 0u);
    m_file = std::u16string(system) + u"\\MapiSvc.inf";
    std::string folder;
    ASSERT_TRUE(platform::MapPath(system, folder));
    std::filesystem::create_directories(folder);
    m_linuxFolder = folder;
    m_linuxFile = folder + "/MapiSvc.inf";
  }
  // Runs after every test, though only the search test registers the modules. Left registered,
  // they would send later searches away from the system folder.
  void TearDown() override {
    platform::UnregisterBuiltinModule(&kStubWithout);
    platform::UnregisterBuiltinModule(&kMailWith);
  }

  // Counts the direct entries of the folder. A result of 1 after an update means that only
  // MapiSvc.inf is there and no working file remained.
  size_t FilesInFolder() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_linuxFolder)) ++count;
    return count;
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  // Takes the address of m_app, so it must be declared after it; members are destroyed in reverse
  // order, which ends the installation before the application goes.
  CVOKScopedApplication m_installed{&m_app};
  std::u16string m_file;
  std::string m_linuxFolder;
  std::string m_linuxFile;
};

// Pins the built-in template by totals and by position. MSEMS must stay at index 2 and its
// Providers key at index 7, so inserting or reordering entries breaks this test even when the
// content is right.
TEST_F(ServiceFileTest, TheSectionsHoldTenSectionsAndFiftyEightKeys) {
  CZIBVOKMapiAdminFileINISections sections;
  ASSERT_EQ(sections.GetSubBlockCount(), 10);
  INT keys = 0;
  for (INT i = 0; i < sections.GetSubBlockCount(); ++i) keys += sections.GetSectionAt(i)->GetValues().GetCount();
  EXPECT_EQ(keys, 58);
  CZIBVOKFileINISection* msems = sections.GetSectionAt(2);
  EXPECT_EQ(msems->GetSectionName().GetCString(), CString(u"MSEMS"));
  EXPECT_EQ(CString(msems->GetValues().GetKeyAt(7)), CString(u"Providers"));
  EXPECT_EQ(CString(msems->GetValues().GetValueAt(7)),
            CString(u"EMS_DSA, EMS_MDB_public, EMS_MDB_private, EMS_RXP, EMS_MSX, EMS_Hook"));
}

// Covers the search from first choice to last: a path already set, the mail libraries, then the
// system folder. The order of the blocks matters, because the first two must run before any module
// is registered.
TEST_F(ServiceFileTest, TheFileIsFoundThroughTheLibrariesOrInTheSystemFolder) {
  {
    CZIBVOKFile file;
    file.SetFullPath(CString(u"D:\\Given\\MapiSvc.inf"));
    CZAVOKMapiFileSvcInfFind find;
    ASSERT_TRUE(find.Execute(&file));
    EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"D:\\Given\\MapiSvc.inf"));  // not searched again
  }
  {
    CZIBVOKFile file;
    CZAVOKMapiFileSvcInfFind find;
    ASSERT_TRUE(find.Execute(&file));  // neither library
    EXPECT_EQ(std::u16string(file.GetFullPath().GetString()), m_file);
  }
  // The stub is registered as well as the mail library, to show that a loaded module without the
  // function doesn't end the search.
  platform::RegisterBuiltinModule(&kStubWithout);
  platform::RegisterBuiltinModule(&kMailWith);
  {
    CZIBVOKFile file;
    CZAVOKMapiFileSvcInfFind find;
    ASSERT_TRUE(find.Execute(&file));  // the stub lacks the function: the mail library answers
    EXPECT_EQ(file.GetFullPath().GetCString(),
              CString(u"C:\\Program Files\\Common Files\\System\\Mapi\\1031\\MapiSvc.inf"));
  }
  CZAVOKMapiFileSvcInfFind find;
  EXPECT_FALSE(find.Execute(nullptr));
}

// No file block is passed, so the update has to locate the file itself. With no mail library
// registered that is the system folder, where nothing exists yet.
TEST_F(ServiceFileTest, AMissingFileIsWrittenWholeWithEverySection) {
  CZAVOKMapiFileSvcInfUpdate update;
  ASSERT_TRUE(update.Execute(nullptr));
  EXPECT_EQ(Setting(m_file, u"Services", u"MSEMS"), u"Microsoft Exchange Server");
  EXPECT_EQ(Setting(m_file, u"EMS_MDB_private", u"PR_RESOURCE_FLAGS"),
            u"STATUS_PRIMARY_IDENTITY|STATUS_DEFAULT_STORE|STATUS_PRIMARY_STORE");
  EXPECT_EQ(Setting(m_file, u"EMS_Hook", u"PR_RESOURCE_FLAGS"), u"HOOK_INBOUND");
  const std::string text = ReadAll(m_linuxFile);
  // Checks that sections are written in template order. The opening bracket is part of the search
  // text, so "[Services]" can't match inside "[Default Services]".
  EXPECT_LT(text.find("[Services]"), text.find("[Default Services]"));
  EXPECT_LT(text.find("[MSEMS_MSMail_Section]"), text.find("[EMS_RXP]"));
  EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left beside it
}

// The first run creates the file; text and stamp are taken before the second run, which must find
// nothing to change.
TEST_F(ServiceFileTest, AnUpToDateFileIsLeftUntouched) {
  CZAVOKMapiFileSvcInfUpdate update;
  ASSERT_TRUE(update.Execute(nullptr));
  const std::string before = ReadAll(m_linuxFile);
  const DWORD64 stamp = platform::FileContentStamp(m_file.c_str());
  ASSERT_TRUE(update.Execute(nullptr));
  EXPECT_EQ(ReadAll(m_linuxFile), before);
  EXPECT_EQ(platform::FileContentStamp(m_file.c_str()), stamp);  // not even rewritten with the same bytes
}

// Makes three edits to a complete file: a template key gets another value, a template section gets
// an extra key, and a foreign section is added. The update must put back only the first, from
// SERVICE_NO_PRIMARY_IDENTITY to SERVICE_SINGLE_COPY.
TEST_F(ServiceFileTest, AChangedKeyIsRewrittenAndEverythingElseKept) {
  CZAVOKMapiFileSvcInfUpdate update;
  ASSERT_TRUE(update.Execute(nullptr));
  ASSERT_TRUE(
      WritePrivateProfileStringW(u"MSEMS", u"PR_RESOURCE_FLAGS", u"SERVICE_NO_PRIMARY_IDENTITY", m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"MSEMS", u"Extra", u"kept", m_file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other Service", u"Name", u"Other", m_file.c_str()));
  ASSERT_TRUE(update.Execute(nullptr));
  EXPECT_EQ(Setting(m_file, u"MSEMS", u"PR_RESOURCE_FLAGS"), u"SERVICE_SINGLE_COPY");
  EXPECT_EQ(Setting(m_file, u"MSEMS", u"Extra"), u"kept");
  EXPECT_EQ(Setting(m_file, u"Other Service", u"Name"), u"Other");
  // Changing an existing file must leave no second file behind either, just as creating one does.
  EXPECT_EQ(FilesInFolder(), 1u);
}

}  // namespace
