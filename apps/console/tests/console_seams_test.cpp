// After the console program's start-up (the function the program calls at
// its start, then the application object made the process's) no seam of any
// library is empty: unlike the service programs, the console links the
// windows and fills the window seams too.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "apps/console/console_start.h"
#include "testsupport/library_seams.h"
#include "service/app.h"

namespace {

class ConsoleSeamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOKStartConsoleLibraries();
    m_app.Install();
  }
  void TearDown() override { m_app.EndApplication(); }

  CVOKApp m_app;
};

TEST_F(ConsoleSeamsTest, AfterTheConsoleStartsUpNoSeamIsEmpty) {
  std::map<std::string, BOOL> seen;
  for (const VOKSeamState& seam : AllLibrarySeams()) {
    EXPECT_TRUE(seen.emplace(seam.name, seam.filled).second) << seam.name << " is listed twice";
    EXPECT_TRUE(seam.filled) << seam.name << " is empty after the console's start-up: an Init call does not fill it";
  }
  EXPECT_TRUE(seen.at("WindowServices().showWindowDialog"));
}

}  // namespace
