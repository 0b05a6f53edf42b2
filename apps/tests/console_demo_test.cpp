// The console program on the demonstration's machine root, laid out as
// scripts/run lays it out (the directory server, the mailboxes, demo_config
// with the single share) and with the mailbox services running: the page's
// script (console_demo_page.py) starts QKConsole.exe as the README says and
// reads, through the page alone, what the machine holds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "apps/tests/demonstration.h"
#include "testsupport/build_paths.h"

namespace {

using demonstration::Demonstration;

TEST(ConsoleDemoTest, TheConsoleShowsTheServerPoliciesAssignmentsAndSingleShareOfTheMachine) {
  Demonstration demo;
  // The web port is only named: the console does not reach the web folder.
  ASSERT_EQ(demo.LayOut(1), "");
  ASSERT_TRUE(demo.StartService(demonstration::kScheduler));
  const std::string errors = (demo.Folder() / "console_page.err").string();
  const int code =
      demo.Run({"/usr/bin/python3", build_paths::Path("console_demo_page"), build_paths::Path("console_program")},
               errors, std::chrono::seconds(240));
  std::ifstream in(errors);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(code, 0) << said;
}

}  // namespace
