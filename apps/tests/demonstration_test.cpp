// The mailbox scheduler and the real-time mailbox service on the
// demonstration that scripts/run lays out: each reads the Exchange server's
// file beside it, moves to the server's share for its texts and its own
// configuration, logs on to its mail (the scheduler to no mailbox of its
// own, the real-time service with the profile of its mailbox), runs its
// processors and stops cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "apps/tests/demonstration.h"

namespace {

using demonstration::Demonstration;
using namespace std::chrono_literals;

class DemonstrationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DemonstrationTest, TheServiceRunsOnTheServersConfigurationAndStopsCleanly) {
  Demonstration demo;
  ASSERT_EQ(demo.LayOut(), "");
  ASSERT_TRUE(demo.StartService(GetParam()));
  ASSERT_TRUE(demo.WaitForLog("Service initialization completed", 60s)) << demo.ServiceLog();
  const std::string log = demo.ServiceLog();
  EXPECT_NE(log.find("Server Share Path: \\\\MAIL01\\Steward\\"), std::string::npos) << log;
  if (std::string(GetParam()) == demonstration::kScheduler) {
    EXPECT_NE(log.find("The service uses no mailbox"), std::string::npos) << log;
  } else {
    EXPECT_NE(log.find("Logging the mail session on with its profile"), std::string::npos) << log;
    EXPECT_NE(log.find("Mail session logged on"), std::string::npos) << log;
  }
  demo.SignalService(SIGTERM);
  EXPECT_EQ(demo.WaitForService(60s), 0) << demo.ServiceLog();
  EXPECT_NE(demo.ServiceLog().find("Service process ended"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Services, DemonstrationTest, ::testing::ValuesIn(demonstration::kServices),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
