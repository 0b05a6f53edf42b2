// The console brought in step with a server: folders to the newer files
// both ways, the console's program copied to a server that holds an older
// one, and a newer program on the server offered through the question.
#include <filesystem>
#include <fstream>
#include <string>

#include "directory/objects/ad_object.h"
#include "platform/security/shares.h"
#include "platform/winreg/machine_db.h"
#include "service/app.h"
#include "system/shares/share_blocks.h"
#include "windows/console/console_sync.h"
#include "windows/files/prompt_console_update.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

namespace fs = std::filesystem;

// A server whose folders lie below its share "Steward".
class CSyncServer : public CZIBVOKADServer {
 public:
  CSyncServer() {
    SetReadsDisabled(TRUE);
    GetDisplayNameItem() = CString(u"SRV1");
    auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), 0, u"Share", -1));
    share->GetShareName() = CString(u"Steward");
  }
  // Answers the four folder keys, compared without regard to case, with a path on the share, and
  // leaves other names to the base class. FolderPathHelp gives \\SRV1\Steward\Help\, for example.
  // The pairs repeat those in SetUp, so a key means the same subfolder on both sides.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    for (const auto& [key, folder] :
         {std::pair{u"FolderPathHelp", u"Help"}, std::pair{u"FolderPathResources", u"Res"},
          std::pair{u"FolderPathExternal", u"External"}, std::pair{u"FolderPathProductFiles", u"Program"}}) {
      if (name.CompareNoCase(key) != 0) continue;
      holder.Clear();
      // The string is created here and nothing else keeps a pointer to it, so TRUE leaves its
      // deletion to the holder.
      holder.HoldObject(new CVOKString(CString(u"\\\\SRV1\\Steward\\") + folder + u"\\"), TRUE);
      return TRUE;
    }
    return CZIBVOKADServer::GetComputedValue(name, holder);
  }
};

// The program this test runs as stands for the console's program.
class CTestSync : public CZAVOKFileFoldersSyncConsoleWithServer {
 public:
  // The tests write Program/Console.exe on both sides; this name has to match that file for the
  // program comparison to find it.
  CString GetProgramName() override { return CString(u"Console.exe"); }
};

// Server and console are two folders on one private drive: drive_c/Steward, reached through the
// share, and drive_c/Console, reached as C:\Console. The tests write and read the files directly
// and leave the copying between the two to the sync.
class ConsoleSyncTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The share is added on SRV1 and the server's paths begin with that name, so the computer has
    // to carry it before NetShareAdd runs.
    ASSERT_TRUE(platform::SetLocalComputerName(u"SRV1"));
    m_server = fs::path(m_root.Path()) / "drive_c" / "Steward";
    m_console = fs::path(m_root.Path()) / "drive_c" / "Console";
    fs::create_directories(m_server);
    // SHARE_INFO_2 takes pointers to writable text, so both strings are local variables that live
    // until NetShareAdd has returned.
    std::u16string netName = u"Steward";
    std::u16string path = u"C:\\Steward";
    SHARE_INFO_2 info{};
    info.shi2_netname = netName.data();
    info.shi2_path = path.data();
    info.shi2_max_uses = SHI_USES_UNLIMITED;
    info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
    ASSERT_EQ(NetShareAdd(u"SRV1", 2, reinterpret_cast<LPBYTE>(&info), nullptr), NERR_Success);
    for (const auto& [key, folder] :
         {std::pair{u"FolderPathHelp", u"Help"}, std::pair{u"FolderPathResources", u"Res"},
          std::pair{u"FolderPathExternal", u"External"}, std::pair{u"FolderPathProductFiles", u"Program"}}) {
      m_app.SetFolderPath(CString(key), CString(u"C:\\Console\\") + folder + u"\\");
    }
  }
  // A file with its text, written the given number of hours ago.
  static void Put(const fs::path& file, const std::string& text, int hoursAgo) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    // The stream above is a temporary and closes at the end of its statement, so the time is set
    // after the last write. Were the file still open, closing it could replace this time with the
    // present one. Ages of 1 and 5 hours put four hours between two copies, far more than the
    // rounding of file times.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  }
  // A file that cannot be opened reads as empty text, so a copy that did not happen shows up as a
  // mismatch in the comparison.
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Runs the sync; the script answers the question when it is asked.
  int Run(std::function<void(HWND)> script) {
    // The script is registered before the sync starts, because the question is answered while Run
    // is still working. The result counts the questions: 0 means none was shown, 1 that it came up
    // once. The sync itself has to succeed in both cases.
    platform::automation::ReadyScript ready;
    ready.OnDialog(CZWVOKPromptConsoleUpdate::kTemplate, Closing(std::move(script)));
    CTestSync sync;
    EXPECT_TRUE(sync.Run(&m_serverBlock, FALSE)) << ErrorsOf(sync);
    return ready.Runs();
  }

  // Holds the settings with the console update choice that the second test changes; the folder
  // paths are set on the fixture's m_app instead.
  CVOKApp m_application;
  CSyncServer m_serverBlock;
  fs::path m_server;
  fs::path m_console;
};

TEST_F(ConsoleSyncTest, FoldersTakeTheNewerFilesBothWaysAndANewerConsoleProgramGoesToTheServer) {
  Put(m_console / "Help/console.htm", "console help", 1);
  Put(m_server / "Help/server.htm", "server help", 1);
  Put(m_console / "Help/both.htm", "newer", 1);
  Put(m_server / "Help/both.htm", "older", 5);
  // The console's copy is four hours newer, so it replaces the server's without a question.
  // Tool.exe exists on the server alone and has to come back the other way within the same sync.
  Put(m_console / "Program/Console.exe", "console program 2", 1);
  Put(m_server / "Program/Console.exe", "console program 1", 5);
  Put(m_server / "Program/Tool.exe", "tool", 1);

  EXPECT_EQ(Run([](HWND) {}), 0);  // nothing to offer
  EXPECT_EQ(Read(m_server / "Help/console.htm"), "console help");
  EXPECT_EQ(Read(m_console / "Help/server.htm"), "server help");
  EXPECT_EQ(Read(m_server / "Help/both.htm"), "newer");
  EXPECT_EQ(Read(m_server / "Program/Console.exe"), "console program 2");
  EXPECT_EQ(Read(m_console / "Program/Tool.exe"), "tool");  // the rest of the product files follow
}

TEST_F(ConsoleSyncTest, ANewerProgramOnTheServerIsOfferedAndNothingIsCopiedForIt) {
  Put(m_console / "Program/Console.exe", "console program 1", 5);
  Put(m_server / "Program/Console.exe", "console program 2", 1);
  // Cancel declines the offer. Both programs must then keep their text: the newer one is not
  // fetched, and the older one is not pushed over it.
  EXPECT_EQ(Run([](HWND dialog) { platform::automation::Click(platform::automation::FindControl(dialog, IDCANCEL)); }),
            1);
  EXPECT_EQ(Read(m_console / "Program/Console.exe"), "console program 1");
  EXPECT_EQ(Read(m_server / "Program/Console.exe"), "console program 2");

  // A console never to be updated is not asked.
  m_application.GetSettings().SetConsoleUpdateType(CZWVOKPromptConsoleUpdate::kChoiceNever);
  // The files are still four hours apart, so the question stays away because of the setting and
  // not because the programs match.
  EXPECT_EQ(Run([](HWND) {}), 0);
}

// Console.exe lies in Program/Old and not in Program itself, so the product files are not synced
// at all. Tool.exe shows this: it is new to the server and would be copied in an ordinary sync.
TEST_F(ConsoleSyncTest, AProgramOnlyInASubfolderLeavesTheProductFilesAlone) {
  Put(m_console / "Program/Old/Console.exe", "console program", 1);
  Put(m_console / "Program/Tool.exe", "tool", 1);
  EXPECT_EQ(Run([](HWND) {}), 0);
  EXPECT_FALSE(fs::exists(m_server / "Program/Tool.exe"));
  EXPECT_FALSE(fs::exists(m_server / "Program/Old/Console.exe"));
}

TEST_F(ConsoleSyncTest, TheInputMustBeAServer) {
  CTestSync sync;
  CVOKInfoBlock other;
  // A plain info block is handed to Execute directly, and the refusal must leave VOK_ERROR_GENERAL
  // on the sync object as well as return FALSE.
  EXPECT_FALSE(sync.Execute(&other));
  EXPECT_TRUE(sync.HasErrorCode(VOK_ERROR_GENERAL));
}

}  // namespace
}  // namespace windows_tests
