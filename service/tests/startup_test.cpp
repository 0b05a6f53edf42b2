// The application's start-up: each step logged, the mail library initialised
// once and let go when the application ends, failures stopping start-up with
// their line and error, the product information (program file, absent product,
// the version condition comparing all four parts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service/service_log.h"
#include "service/tests/app_fixture.h"
#include "system/access/product_blocks.h"

namespace service_tests {
namespace {

// Cuts each log line down to what Message leaves of it, in file order, so the tests can compare
// texts without the date and time in front.
std::vector<std::u16string> Messages(const std::string& path) {
  std::vector<std::u16string> messages;
  for (const std::u16string& line : ReadLogLines(path)) messages.push_back(Message(line));
  return messages;
}

// Gives both sides of a comparison the same standard string type, since the expected lists hold
// std::u16string and not CString.
std::u16string Text(const CString& text) { return std::u16string(text.GetString()); }

class StartupTest : public AppTest {};

// Walks the whole successful path on a machine that has the resources and Outlook but no system
// manager, so the check for the latter is logged and then passed over.
TEST_F(StartupTest, StartupLogsEachStepAndInitialisesTheMailLibraryOnce) {
  InstallResources();
  InstallOutlook(0x000A0000, 0x00001388);  // 10.0.0.5000
  CTestApp app(ProgramFolder());
  ASSERT_TRUE(app.Startup());
  const std::vector<std::u16string> expected = {
      u"Brindlecove Mail Steward (7.0.2006.1013)",
      u"Initializing...",
      Text(CString(u"Application Path: ") + ProgramFolder()),
      u"Loading Resources...",
      u"Resources Loaded",
      u"Checking requirements...",
      u"Checking MAPI...",
      u"Checking to see if Exchange System Manager is installed...",
      u"Checking to see if Outlook XP or higher is installed...",
      u"Outlook XP or higher was found.",
  };
  std::vector<std::u16string> messages = Messages(LogPath());
  // The two extra lines are the Outlook version and the completion line: ten fixed texts at
  // indexes 0 to 9, the version at 10, the end at 11. The size is asserted first because the
  // indexing below relies on it.
  ASSERT_EQ(messages.size(), expected.size() + 2);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(messages[i], expected[i]) << i;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // exact version text is left open; the next check only asks that it contains 10.
  EXPECT_EQ(messages[expected.size()].rfind(u"Outlook Version: ", 0), 0u);
  EXPECT_NE(messages[expected.size()].find(u"10"), std::u16string::npos);
  EXPECT_EQ(messages.back(), u"Requirements Check Completed");
  // The lines written before the resource texts were loaded carry the stamp
  // of those after, in the resources' formats (the clock stands still): a
  // log has one form of date and time.
  const std::vector<std::u16string> lines = ReadLogLines(LogPath());
  // Formatting an empty text yields the bare stamp, which serves as the prefix every line must
  // have. A line shorter than the stamp makes substr return less and fails the comparison instead
  // of throwing.
  const std::u16string stamp = std::u16string(CVOKServiceLog::FormatLine(CVOKString(u"")).GetString());
  for (const std::u16string& line : lines)
    EXPECT_EQ(line.substr(0, stamp.size()), stamp) << std::string(line.begin(), line.end());
  EXPECT_EQ(FakeMail::initCalls, 1);
  EXPECT_TRUE(app.IsInitialized());
  EXPECT_EQ(AppPathGet(), ProgramFolder());
  EXPECT_EQ(app.GetExecutableName().GetCString(), CString(u"QKAdminMaster.exe"));
  // Action threads now initialise the mail library for themselves.
  EXPECT_NE(MapiThreadEntryPoints().initialize, nullptr);

  // A started application starts again without a word.
  ASSERT_TRUE(app.Startup());
  EXPECT_EQ(Messages(LogPath()).size(), messages.size());
  EXPECT_EQ(FakeMail::initCalls, 1);
}

TEST_F(StartupTest, TheMailLibraryIsLeftWhenTheApplicationEnds) {
  InstallResources();
  InstallOutlook(0x000B0000, 0);
  {
    // The inner block ends the application's life before the checks, because its destruction is
    // what has to release the mail library and take back the entry points that action threads use.
    CTestApp app(ProgramFolder());
    ASSERT_TRUE(app.Startup());
  }
  EXPECT_EQ(FakeMail::uninitCalls, 1);
  EXPECT_EQ(MapiThreadEntryPoints().initialize, nullptr);
}

// Registers the Exchange System Manager's COM class with the file as its
// server.
void InstallSystemManager(const std::string& root, bool withVersion) {
  const std::string folder = root + "/drive_c/Program Files/Exchange";
  std::filesystem::create_directories(folder);
  // The stream is flushed and closed when this function returns, so the file is complete before
  // the caller starts the application.
  std::ofstream out(folder + "/exadmin.dll", std::ios::binary);
  if (withVersion) {
    const std::vector<std::uint8_t> image = platform::pe_image::Image(0x00060000, 0x00000001);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  } else {
    out << "no version here";
  }
  // COM finds the file in two steps: the program name leads to a class id, and the key of that id
  // leads to the server's path. The id must therefore be the same in both keys, and the path must
  // name the file written above under drive_c.
  CVOKRegistryKey key;
  ASSERT_TRUE(key.CreateKey(HKEY_CLASSES_ROOT, CString(u"ExAdmin.SystemMgr\\CLSID")));
  CVOKString clsid(CString(u"{5A2B0C10-1111-2222-3333-444455556666}"));
  ASSERT_TRUE(key.SetValue(CString(), &clsid));
  CVOKRegistryKey server;
  ASSERT_TRUE(
      server.CreateKey(HKEY_CLASSES_ROOT, CString(u"CLSID\\{5A2B0C10-1111-2222-3333-444455556666}\\InProcServer32")));
  CVOKString path(CString(u"C:\\Program Files\\Exchange\\exadmin.dll"));
  ASSERT_TRUE(server.SetValue(CString(), &path));
}

// Outlook is not installed here, so the system manager alone has to meet the requirement. Its file
// holds plain text without version data.
TEST_F(StartupTest, TheSystemManagerSufficesEvenWhenItsVersionCannotBeRead) {
  InstallResources();
  InstallSystemManager(m_root.Path(), false);
  CTestApp app(ProgramFolder());
  ASSERT_TRUE(app.Startup());
  const std::vector<std::u16string> messages = Messages(LogPath());
  // Guards the unsigned subtractions below, which would wrap round to a huge index on a log of
  // fewer than three lines.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[messages.size() - 3], u"Exchange System Manager found.");
  const std::u16string versionLine = messages[messages.size() - 2];
  EXPECT_EQ(versionLine.rfind(u"Exchange System Manager Version: ", 0), 0u);
  // Something must follow the prefix even though no version could be read; which text that is
  // stays open.
  EXPECT_GT(versionLine.size(), std::u16string(u"Exchange System Manager Version: ").size());
  EXPECT_EQ(messages.back(), u"Requirements Check Completed");
  EXPECT_EQ(FakeMail::initCalls, 1);
}

// What start-up answers when the machine cannot run the program: the last
// line it logs and the error it leaves on the application.
TEST_F(StartupTest, FailuresStopStartupWithTheirLineAndError) {
  struct Case {
    const char* name;
    bool resources;
    std::uint32_t outlookMajor;  // 0: no Outlook
    LONG mailResult;
    const char16_t* lastLine;
    DWORD error;  // 0: a text error
  };
  // The two mail client rows leave the same error code, so only the last log line tells an absent
  // client from one that is too old.
  const Case cases[] = {
      {"resources missing", false, 10, 0, u"Resource Load Failed", 0},
      {"no mail client", true, 0, 0, u"Neither are installed, requirements failed.", 16000262},
      {"mail client too old", true, 9, 0, u"Outlook found but it is older than Outlook XP.", 16000262},
      {"mail initialisation fails", true, 10, static_cast<LONG>(0x80040111), u"Outlook Version: ", 0x80040111},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each row gets a machine of its own, so an Outlook or resources installed for an earlier row
    // cannot satisfy a later one. The program folder has to move to the new root before anything
    // is installed.
    platform::ScopedMachineRoot root;
    m_program = root.Path() + "/drive_c/Program Files/Mail Steward";
    std::filesystem::create_directories(m_program);
    if (test.resources) InstallResources();
    // The major version sits in the upper 16 bits: 9 becomes 0x00090000, which is 9.0.
    if (test.outlookMajor != 0) InstallOutlook(test.outlookMajor << 16, 0);
    FakeMail::initResult = test.mailResult;
    // The counter is static and outlives the row, so it is cleared for the check at the end of the
    // loop.
    FakeMail::initCalls = 0;
    CTestApp app(ProgramFolder());
    EXPECT_FALSE(app.Startup());
    const std::vector<std::u16string> messages = Messages(LogPath());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind(test.lastLine, 0), 0u)
        << std::string(messages.back().begin(), messages.back().end());
    ASSERT_GT(app.GetErrorCount(), 0);
    const CZIBVOKError* last = app.GetLastErrorRecord();
    if (test.error != 0) {
      EXPECT_TRUE(app.HasErrorCode(test.error));
    } else {
      CVOKString text;
      app.GetErrorsText(text, FALSE, FALSE);
      EXPECT_NE(std::u16string(text.GetCString().GetString()).find(u"could not be loaded.\nPlease reinstall"),
                std::u16string::npos);
      EXPECT_FALSE(app.IsInitialized());  // the settings are not read, nothing is checked
      EXPECT_EQ(std::find(messages.begin(), messages.end(), u"Checking requirements..."), messages.end());
    }
    (void)last;
    // Initialisation comes after the other checks: the first three rows stop before it and count
    // 0, and only the row whose initialisation itself fails counts 1.
    EXPECT_EQ(FakeMail::initCalls, test.mailResult != 0 ? 1 : 0);
  }
}

// --- Product information ----------------------------------------------------------------

TEST_F(StartupTest, TheApplicationPathOfAProductNamesItsProgramFile) {
  struct Case {
    const char16_t* registered;
    const char16_t* expected;
  };
  // A folder gets the program's name appended, with a backslash added only if it lacks one; a path
  // that already names the program is kept, including its upper case.
  const Case cases[] = {
      {u"C:\\Office\\", u"C:\\Office\\Outlook.exe"},
      {u"C:\\Office", u"C:\\Office\\Outlook.exe"},
      {u"C:\\Office\\OUTLOOK.EXE", u"C:\\Office\\OUTLOOK.EXE"},
  };
  CVOKRegistryKey key;
  ASSERT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE,
                            CString(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Outlook.exe")));
  for (const Case& test : cases) {
    CVOKString value{CString(test.registered)};
    ASSERT_TRUE(key.SetValue(CString(u"Path"), &value));
    // A new product object is needed for each row, because one that has been read keeps its first
    // result.
    CZIBVOKProductInfoOutlook outlook;
    CZAVOKProductInfoRead read;
    ASSERT_TRUE(read.Execute(&outlook));
    EXPECT_FALSE(outlook.IsNotFound());
    EXPECT_EQ(outlook.GetFile().GetFullPath().GetCString(), CString(test.expected));
  }
}

TEST_F(StartupTest, AnAbsentProductIsReadAsNotFoundAndNotInstalled) {
  CZIBVOKProductInfoOutlook outlook;
  CZCVOKProductInfoInstalled installed;
  // Starts as the opposite of the expected answer, so the test fails if Evaluate leaves it
  // untouched.
  BOOL answer = TRUE;
  ASSERT_TRUE(installed.Evaluate(&outlook, answer));
  EXPECT_FALSE(answer);
  EXPECT_TRUE(outlook.IsNotFound());
  CVOKPtrAutoDeleteObject status;
  ASSERT_TRUE(outlook.GetComputedValue(u"Status", status));
  // A read product is not read again, even when the registry changes.
  InstallOutlook(0x000A0000, 0);
  ASSERT_TRUE(installed.Evaluate(&outlook, answer));
  EXPECT_FALSE(answer);
  CZAVOKProductInfoRead read;
  EXPECT_FALSE(read.Execute(nullptr));
  EXPECT_TRUE(read.HasErrorCode(16000115));
}

TEST_F(StartupTest, TheVersionConditionComparesAllFourParts) {
  mVERSION atLeast(10, 0, 0, 0);
  struct Case {
    std::uint32_t ms;
    std::uint32_t ls;
    BOOL expected;
  };
  const Case cases[] = {{0x000A0000, 0, TRUE}, {0x000A0000, 0x00010001, TRUE}, {0x0009FFFF, 0xFFFFFFFF, FALSE}};
  for (const Case& test : cases) {
    platform::ScopedMachineRoot root;
    InstallOutlook(test.ms, test.ls);
    CZIBVOKProductInfoOutlook outlook;
    CZCVOKProductInfoVersion condition;
    condition.SetVersionAtLeast(atLeast);
    BOOL answer = !test.expected;
    ASSERT_TRUE(condition.Evaluate(&outlook, answer));
    EXPECT_EQ(answer, test.expected) << test.ms;
  }
}

}  // namespace
}  // namespace service_tests
