// The mail client's version: empty without a client, and read once from the
// program file in the client's registered folder.
#include "mapiactions/sessions/outlook_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "config/classes.h"
#include "infoblock/classes.h"
#include "mapiactions/classes.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "platform/loader/pe_image.h"
#include "platform/win32/paths.h"
#include "config/access/registry_access.h"

namespace {

class OutlookVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiActionsLibrary();
    // The file block finds its version reader through the class registry.
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords};
    RegisterAllClasses(kLibraries);
  }
  platform::ScopedMachineRoot m_root;
};

TEST_F(OutlookVersionTest, WithoutTheClientTheVersionIsEmpty) {
  CZAVOKMapiOutlookVersionGet action;
  ASSERT_TRUE(action.Execute(nullptr));
  EXPECT_TRUE(action.GetVersion().IsEmpty());
}

TEST_F(OutlookVersionTest, TheClientsFolderGivesItsProgramsVersionOnce) {
  const std::string folder = m_root.Path() + "/drive_c/Program Files/Office";
  std::filesystem::create_directories(folder);
  const std::vector<std::uint8_t> image = platform::pe_image::Image(0x000B0000, 0x00001234);
  std::ofstream(folder + "/OUTLOOK.EXE", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  CVOKRegistryKey key;
  ASSERT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE,
                            CString(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Outlook.exe")));
  CVOKString path(CString(u"C:\\Program Files\\Office"));  // a folder without its backslash
  ASSERT_TRUE(key.SetValue(CString(u"Path"), &path));

  CZAVOKMapiOutlookVersionGet action;
  ASSERT_TRUE(action.Execute(nullptr));
  EXPECT_EQ(action.GetVersion().GetMajor(), 11);
  std::filesystem::remove(folder + "/OUTLOOK.EXE");
  ASSERT_TRUE(action.Execute(nullptr));  // kept: the file is not read again
  EXPECT_EQ(action.GetVersion().GetMajor(), 11);

  CZAVOKMapiOutlookVersionGet missing;
  EXPECT_FALSE(missing.Execute(nullptr));
}

}  // namespace
