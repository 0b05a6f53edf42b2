// The administration master program runs the product's administration
// master block: its one child, the communications processor of the master
// kind, lays out its request folders in the application folder, and the
// service stops cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/tests/service_road.h"

namespace {

using service_road::ServiceRoad;
using service_road::WaitUntil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(AdminMasterProgramTest, TheMasterRunsItsCommunicationsProcessorAndStopsCleanly) {
  ServiceRoad road;
  road.Start();
  ASSERT_TRUE(WaitUntil([&] { return road.LogHas("Service initialization completed"); }, 20s));
  EXPECT_TRUE(road.LogHas("The service uses no mailbox"));
  // The master's processor answers the requests of its services from the
  // "In" folder of the application folder and sends through "Out".
  EXPECT_TRUE(WaitUntil(
      [&] { return fs::is_directory(road.Folder() / "In") && fs::is_directory(road.Folder() / "Out"); }, 20s));
  road.Signal(SIGTERM);
  EXPECT_EQ(road.WaitForExit(30s), 0);
  EXPECT_TRUE(road.LogHas("Service process ended"));
}

}  // namespace
