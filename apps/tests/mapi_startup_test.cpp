// The mail library at the service's start-up: the machine root the program
// lays out names the mail client's library, the start-up loads and
// initialises it through the mail layer's own action, and the running
// service host has initialised it (it cleared the profile a dead process
// left behind).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "apps/machine_layout.h"
#include "apps/program.h"
#include "apps/tests/service_road.h"
#include "mapi/runtime/mapi_library.h"
#include "platform/mapi/mapi.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "service/app.h"

namespace mapi_startup_tests {

using namespace service_road;
using namespace std::chrono_literals;

constexpr const char16_t* kProfiles =
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

VOKMachineLayout Layout(const std::string& programPath) {
  VOKMachineLayout layout;
  layout.serviceName = kServiceName.c_str();
  layout.displayName = u"Mail Steward Administration Master";
  layout.programPath = programPath;
  return layout;
}

bool ProfileExists(const std::u16string& name) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kProfiles) + u"\\" + name;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(MapiStartupTest, TheStartUpInitialisesTheMailLibraryTheLayoutNames) {
  platform::ScopedMachineRoot root;
  VOKStartProgramLibraries();
  ASSERT_TRUE(VOKLayOutMachineRoot(Layout(root.Path() + "/QKAdminMaster.exe")));
  {
    CVOKApp app;
    app.Install();
    ASSERT_TRUE(app.CheckRequirements());
    auto* stub = DYNAMIC_DOWNCAST(CVOKFileDllStubMAPI, AppWideObjectGet(RUNTIME_CLASS(CVOKFileDllStubMAPI)));
    ASSERT_NE(stub, nullptr);
    EXPECT_TRUE(stub->IsInitialized());
    EXPECT_NE(MapiEntryPoints().logonEx, nullptr) << "the entry points are bound through the stub";
    EXPECT_GT(platform::MapiThreadInitializations(), 0u);
    app.EndApplication();
  }

  // Without the key that names the mail library the start-up fails.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kVOKMailClientKey), ERROR_SUCCESS);
  CVOKApp app;
  app.Install();
  EXPECT_FALSE(app.CheckRequirements());
  app.EndApplication();
}

TEST(MapiStartupTest, TheRunningServiceHostHasInitialisedTheMailLibrary) {
  ServiceRoad road;
  // The machine root as the program lays it out, with the profile a dead
  // process left behind.
  ASSERT_EQ(setenv("VOK_MACHINE_ROOT", road.MachineRoot().c_str(), 1), 0);
  std::filesystem::create_directories(road.MachineRoot());
  ASSERT_TRUE(VOKLayOutMachineRoot(Layout((road.Folder() / "QKAdminMaster.exe").string())));
  const std::u16string stale = u"VOKSQK00000000DEADBEEF";
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kProfiles) + u"\\" + stale;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string mark = u"2147483600:12345";  // no such process
  RegSetValueExW(key, u"CreatorProcess", 0, REG_SZ, reinterpret_cast<const BYTE*>(mark.c_str()),
                 static_cast<DWORD>((mark.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  ASSERT_TRUE(ProfileExists(stale));

  road.Start();
  ASSERT_TRUE(WaitUntil([&] { return road.Notified("READY=1"); }, 20s));
  EXPECT_TRUE(road.LogHas("Requirements Check Completed"));
  EXPECT_FALSE(ProfileExists(stale)) << "the service's first initialisation of the mail library removed it";
  road.Signal(SIGTERM);
  EXPECT_EQ(road.WaitForExit(15s), 0);
  unsetenv("VOK_MACHINE_ROOT");
}

}  // namespace mapi_startup_tests
