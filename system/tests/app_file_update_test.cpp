// Replacing a file of the running program: the record handed to the update
// program, byte for byte, and the start of the update program with its path
// as its one argument; the failures that write nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/binary/binary.h"
#include "infoblock/classes.h"
#include "infoblock/rules/input.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "system/tests/file_test_support.h"
#include "testsupport/argv_record.h"
#include "testsupport/fake_application.h"
#include "testsupport/build_paths.h"

namespace {

namespace fs = std::filesystem;

// 4 bytes, least significant first.
std::string NumberText(uint32_t value) {
  // For example, 0x12345678 becomes the bytes 78 56 34 12, whatever the byte order of the machine
  // running the test.
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// UTF-16 little-endian with the terminating zero character.
std::string Utf8Text(const std::u16string& text) {
  // The zero is appended before the loop, so it is written as two bytes like any other character:
  // "A" gives 41 00 00 00, and an empty text still gives two zero bytes.
  std::string out;
  for (char16_t c : text + u'\0') {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class AppFileUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    fs::create_directories(Linux("App"));
    m_record = m_root.Path() + "/record";
    // Set in this process's environment so that the recorder started later inherits it and knows
    // where to write.
    setenv("ARGV_RECORD", m_record.c_str(), 1);
    m_app.SetAppPath(u"C:\\App\\");
    // Four different byte values, so a window field written in the wrong byte order cannot match.
    m_app.SetMainWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x12345678)));
    m_source.SetFullPath(u"C:\\Updates\\QK Console.exe");
    m_destination.SetFullPath(u"C:\\App\\QK Console.exe");
    // The pair is given the addresses of the fixture's own file blocks, which are members as well
    // and so live as long as the test.
    m_pair.SetSource(&m_source);
    m_pair.SetDestination(&m_destination);
  }
  void TearDown() override { unsetenv("ARGV_RECORD"); }

  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  // The recorder as C:\<folder>\ConsoleUpdate.exe.
  void InstallUpdateProgram(const std::string& folder) {
    fs::create_directories(Linux(folder));
    // copy_file throws when the target exists, so a folder must be emptied before the program is
    // installed there a second time.
    fs::copy_file(build_paths::Path("argv_recorder"), Linux(folder + "/ConsoleUpdate.exe"));
  }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
  CFakeApplication m_app;
  // Declared after m_app, so it is destroyed first and the application is no longer registered
  // when the object itself goes.
  CVOKScopedApplication m_scopedApp{&m_app};
  CZIBVOKFile m_source;
  CZIBVOKFile m_destination;
  CZIBVOKSourceAndDestination m_pair;
  std::string m_record;
};

TEST_F(AppFileUpdateTest, TheRecordIsWrittenAndTheUpdateProgramStartedWithItsPathAlone) {
  InstallUpdateProgram("App");
  CZAVOKAppCurrentFileUpdate update;
  ASSERT_TRUE(update.Execute(&m_pair));
  // Layout: process ID at 0, window at 4, then three texts, each with its terminator. The source
  // has 25 characters and takes (25 + 1) * 2 = 52 bytes from offset 8, the destination starts at
  // 60 and takes 44, and the quoted restart command starts at 104.
  EXPECT_EQ(GetFile(Linux("App/ConsoleUpdate.dat")),
            NumberText(static_cast<uint32_t>(getpid())) + NumberText(0x12345678) +
                Utf8Text(u"C:\\Updates\\QK Console.exe") + Utf8Text(u"C:\\App\\QK Console.exe") +
                Utf8Text(u"\"C:\\App\\QK Console.exe\""));
  // No argument after the program's own path; it works in its folder.
  const std::vector<std::string> record = TakeArgvRecord(m_record);
  ASSERT_EQ(record.size(), 2u);
  // The first entry is what followed the program's path, the second its working folder.
  EXPECT_EQ(record[0], "");
  EXPECT_EQ(fs::path(record[1]), fs::path(Linux("App")));
}

TEST_F(AppFileUpdateTest, WithoutRestartOrWindowTheirFieldsStayEmpty) {
  struct Case {
    const char* name;
    BOOL restart;
    BOOL immediate;
    uint32_t window;
    std::u16string restartCommand;
  } cases[] = {
      {"both", TRUE, TRUE, 0x12345678, u"\"C:\\App\\QK Console.exe\""},
      {"no restart: the zero alone", FALSE, TRUE, 0x12345678, u""},
      {"no window", TRUE, FALSE, 0, u"\"C:\\App\\QK Console.exe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZAVOKAppCurrentFileUpdate update;
    update.SetRestart(c.restart);
    update.SetImmediate(c.immediate);
    CVOKBinary record;
    // BuildRecord takes the process ID and window as arguments, so this part needs neither an
    // installed program nor a main window. The table itself passes the zero window; that Execute
    // chooses zero is checked after the loop.
    update.BuildRecord(42, c.window, u"C:\\Updates\\QK Console.exe", u"C:\\App\\QK Console.exe", record);
    const std::string bytes(reinterpret_cast<const char*>(record.GetData()), static_cast<size_t>(record.GetSize()));
    EXPECT_EQ(bytes, NumberText(42) + NumberText(c.window) + Utf8Text(u"C:\\Updates\\QK Console.exe") +
                         Utf8Text(u"C:\\App\\QK Console.exe") + Utf8Text(c.restartCommand));
  }
  // Without the window the action needs no main window.
  InstallUpdateProgram("App");
  m_app.SetMainWindow(nullptr);
  CZAVOKAppCurrentFileUpdate update;
  update.SetImmediate(FALSE);
  ASSERT_TRUE(update.Execute(&m_pair));
  // Skips the 4 bytes of the process ID to reach the window field.
  EXPECT_EQ(GetFile(Linux("App/ConsoleUpdate.dat")).substr(4, 4), NumberText(0));
  TakeArgvRecord(m_record);
}

// A folder whose name a shell would read as commands is still one path:
// the program is found and started, and nothing else runs.
TEST_F(AppFileUpdateTest, AnOddApplicationFolderIsOnePath) {
  InstallUpdateProgram("My App; touch pwned && $(id)");
  // No trailing backslash here, unlike the path in SetUp, so the action also has to join folder
  // and file name correctly.
  m_app.SetAppPath(u"C:\\My App; touch pwned && $(id)");
  CZAVOKAppCurrentFileUpdate update;
  ASSERT_TRUE(update.Execute(&m_pair));
  const std::vector<std::string> record = TakeArgvRecord(m_record);
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0], "");
  EXPECT_TRUE(fs::exists(Linux("My App; touch pwned && $(id)/ConsoleUpdate.dat")));
  // Had a shell run the "touch", its file would land in the working folder, so both the
  // application folder and the drive's root are checked.
  EXPECT_FALSE(fs::exists(Linux("My App; touch pwned && $(id)/pwned")));
  EXPECT_FALSE(fs::exists(Linux("pwned")));
}

TEST_F(AppFileUpdateTest, FailuresWriteNothing) {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\App\\");
  CZIBVOKSourceAndDestination folderPair;
  folderPair.SetSource(&m_source);
  folderPair.SetDestination(&folder);
  // Each row breaks one precondition and leaves the others met, so the expected code can only come
  // from that one. The code type is 1 for the Win32 error and 0 for the library's own numbers.
  struct Case {
    const char* name;
    bool install;
    bool withApp;
    const char16_t* appPath;
    bool mainWindow;
    CZIBVOKSourceAndDestination* input;
    DWORD code;
    DWORD codeType;
  } cases[] = {
      {"update program missing", false, true, u"C:\\App\\", true, &m_pair, 16000128, 0},
      {"no application", true, false, u"C:\\App\\", true, &m_pair, 16000115, 0},
      {"empty application folder", true, true, u"", true, &m_pair, 16000115, 0},
      {"no main window to send", true, true, u"C:\\App\\", false, &m_pair, ERROR_INVALID_HANDLE, 1},
      {"destination not a file", true, true, u"C:\\App\\", true, &folderPair, 16000115, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous row left: an installed update program would defeat the "missing"
    // case and make the next copy throw.
    fs::remove_all(Linux("App"));
    fs::create_directories(Linux("App"));
    if (c.install) InstallUpdateProgram("App");
    m_app.SetAppPath(c.appPath);
    m_app.SetMainWindow(c.mainWindow ? reinterpret_cast<HWND>(static_cast<uintptr_t>(7)) : nullptr);
    CFakeApplication* const none = nullptr;
    // Registered inside the fixture's own scope and for this row only; a null pointer stands for a
    // program without an application object.
    CVOKScopedApplication scoped(c.withApp ? &m_app : none);
    CZAVOKAppCurrentFileUpdate update;
    EXPECT_FALSE(update.Execute(c.input));
    // The failure must be the last error recorded, not merely one among several; the error count
    // is printed to help when it is not.
    EXPECT_TRUE(update.IsLastError(c.code, c.codeType)) << update.GetErrorCount();
    EXPECT_FALSE(fs::exists(Linux("App/ConsoleUpdate.dat")));
    // The recorder creates this file when it runs, so its absence shows that the update program
    // was not started.
    EXPECT_FALSE(fs::exists(m_record));
  }
}

}  // namespace
