// The console program on the demonstration's machine root, laid out as
// scripts/run lays it out (the directory server, the mailboxes, demo_config
// with the single share) and with the mailbox services running: the page's
// script (console_demo_page.py) starts QKConsole.exe as the README says and
// reads, through the page alone, what the machine holds.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/demonstration.h"
#include "platform/security/shares.h"
#include "testsupport/build_paths.h"
#include "testsupport/headless_browser.h"

namespace {

using demonstration::Demonstration;

// The page's script's standard error, and its exit code, for the arguments
// after the console program.
int RunThePage(const Demonstration& demo, const std::vector<std::string>& more, std::string& said) {
  std::vector<std::string> words = {"/usr/bin/python3", build_paths::Path("console_demo_page"),
                                    build_paths::Path("console_program")};
  words.insert(words.end(), more.begin(), more.end());
  const std::string errors = (demo.Folder() / "console_page.err").string();
  const int code = demo.Run(words, errors, std::chrono::seconds(400));
  std::ifstream in(errors);
  said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return code;
}

TEST(ConsoleDemoTest, TheConsoleShowsTheServerPoliciesAssignmentsAndSingleShareOfTheMachine) {
  Demonstration demo;
  // The web port is only named: the console does not reach the web folder.
  ASSERT_EQ(demo.LayOut(1), "");
  ASSERT_TRUE(demo.StartService(demonstration::kScheduler));
  std::string said;
  EXPECT_EQ(RunThePage(demo, {}, said), 0) << said;
}

// The main job in chromium, on the demonstration's machine: the page lowers
// the rule's size limit, runs the daily assignment now (the run the
// scheduler starts, started by the user) and reads its outcome
// (console_demo_page.py --main-job). The real-time service, started after
// that run as scripts/run starts it after the scheduled run, then handles a
// message delivered into a mailbox's new/ by the changed rule: an
// attachment under the old limit and over the new one moves; the page then
// opens the assignment's text logs folder, which lists the run's text log.
TEST(ConsoleDemoTest, TheMainJobInThePageRunsNowAndTheServicesUseTheChangedRule) {
  if (::access(headless_browser::kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  Demonstration demo;
  ASSERT_EQ(demo.LayOut(), "");
  std::string said;
  ASSERT_EQ(RunThePage(demo, {"--main-job", build_paths::Path("test_artifacts")}, said), 0) << said;
  // The run now did the daily run's work: no large attachment is left.
  EXPECT_EQ(demonstration::LargeAttachmentsIn(demo), 0u);
  ASSERT_TRUE(demo.StartService(demonstration::kRealTime));

  // 1.5 KB: under the old limit of 2 KB, over the new one of 1 KB.
  const std::string bytes(1536, 'x');
  const std::filesystem::path maildir = demo.Maildir("user003");
  const std::string unique = "1765000000.M3P3.delivered";
  demonstration::DeliverWhileRunning(maildir, unique, "user003", "between.bin", bytes);
  const auto processed = [&] {
    const auto now = demonstration::InboxMessages(maildir);
    return now.count(unique) == 1 &&
           !demonstration::NoticeLink(demonstration::ReadMailMessage(now.at(unique)).text, "between.bin").empty();
  };
  const auto delivered = std::chrono::steady_clock::now();
  // The service's first walk of the Inboxes comes first.
  while (!processed() && std::chrono::steady_clock::now() - delivered < std::chrono::seconds(300)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(processed()) << demo.ServiceLog(demonstration::kRealTime);
  // The runs' text logs, where the services wrote them, are what the
  // assignment's "Open the text logs folder" shows.
  EXPECT_EQ(RunThePage(demo, {"--text-logs", build_paths::Path("test_artifacts")}, said), 0) << said;
  demo.SignalService(SIGTERM);
  EXPECT_EQ(demo.WaitForService(std::chrono::seconds(90)), 0);
}

// The machine root laid out as scripts/run lays it out, before the console
// was given its Exchange server: the server's file gone from the console's
// settings, as the console's delete leaves it, and the share the server
// keeps its files in not made yet. Where a share named "Blocked" would make
// its folder lies a file. The page's script adds the server through the
// add-server wizard in chromium and checks what the wizard refuses
// (console_demo_page.py --add-server).
TEST(ConsoleDemoTest, TheAddServerWizardInThePageAddsTheServerAndRefusesBadInput) {
  if (::access(headless_browser::kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  Demonstration demo;
  ASSERT_EQ(demo.LayOut(), "");
  const std::filesystem::path settings = demo.DriveC() / "Steward" / "Settings";
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(settings)) {
    if (entry.path().filename().string().rfind("23000006", 0) == 0) removed += std::filesystem::remove(entry.path());
  }
  ASSERT_EQ(removed, 1) << "the console's one server";
  ASSERT_EQ(NetShareDel(nullptr, u"Steward", 0), NERR_Success);
  std::ofstream(demo.DriveC() / "Blocked") << "a file where a share's folder would be\n";
  std::string said;
  const int code = RunThePage(demo,
                              {"--add-server", build_paths::Path("test_artifacts"),
                               build_paths::Path("directory_server_script"), demo.Directory().Folder()},
                              said);
  EXPECT_EQ(code, 0) << said;
  // The share the wizard refused was not made; the one it made is the
  // server's, on the product's folder.
  LPBYTE info = nullptr;
  EXPECT_NE(NetShareGetInfo(nullptr, u"Blocked", 2, &info), NERR_Success);
  ASSERT_EQ(NetShareGetInfo(nullptr, u"Steward", 2, &info), NERR_Success);
  EXPECT_EQ(std::u16string(reinterpret_cast<SHARE_INFO_2*>(info)->shi2_path), u"C:\\Steward");
  NetApiBufferFree(info);
}

}  // namespace
