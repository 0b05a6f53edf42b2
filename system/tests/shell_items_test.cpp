// Shell items: a link (a symbolic link of the file system) leads to its
// target's path, any other item to its own; what the shell handed out is
// freed through its allocator.
#include "system/filesystem/shell_items.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/find.h"
#include "platform/win32/paths.h"

namespace {

class ShellItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_drive = m_root.Path() + "/drive_c";
    std::filesystem::create_directories(m_drive + "/Reports/Old");
    std::ofstream(m_drive + "/Reports/Old/june.txt") << "june";
    ASSERT_EQ(symlink("Old/june.txt", (m_drive + "/Reports/Latest").c_str()), 0);
    ASSERT_EQ(symlink((m_drive + "/Reports/Old").c_str(), (m_drive + "/Archive").c_str()), 0);
  }
  // The list of a path; freed when the test ends.
  PCIDLIST_ABSOLUTE Item(const char16_t* path) {
    PIDLIST_ABSOLUTE list = nullptr;
    EXPECT_EQ(SHParseDisplayName(path, nullptr, &list, 0, nullptr), S_OK) << "no item for the path";
    m_lists.push_back(list);
    return list;
  }
  void TearDown() override {
    for (PIDLIST_ABSOLUTE list : m_lists) VOKShellMemoryFree(list);
  }

  platform::ScopedMachineRoot m_root;
  std::string m_drive;
  std::vector<PIDLIST_ABSOLUTE> m_lists;
};

TEST_F(ShellItemsTest, ALinkLeadsToItsTargetAnyOtherItemToItself) {
  struct Case {
    const char16_t* item;
    const char16_t* path;
  };
  const Case cases[] = {
      {u"C:\\Reports\\Latest", u"C:\\Reports\\Old\\june.txt"},  // a target relative to the link's folder
      {u"C:\\Archive", u"C:\\Reports\\Old"},                    // a folder named by its full path
      {u"C:\\Reports\\Old\\june.txt", u"C:\\Reports\\Old\\june.txt"},
      {u"C:\\Reports", u"C:\\Reports"},
      {u"C:\\", u"C:\\"},
  };
  for (const Case& c : cases) {
    CString path;
    EXPECT_EQ(VOKShellItemPath(Item(c.item), path), S_OK);
    EXPECT_EQ(std::u16string(path.GetString()), c.path);
  }
}

TEST_F(ShellItemsTest, TheLinkTargetIsAListOfItsOwn) {
  PIDLIST_ABSOLUTE target = nullptr;
  ASSERT_EQ(VOKShellLinkTarget(Item(u"C:\\Reports\\Latest"), &target), S_OK);
  ASSERT_NE(target, nullptr);
  char16_t path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListW(target, path));
  EXPECT_EQ(std::u16string(path), u"C:\\Reports\\Old\\june.txt");
  VOKShellMemoryFree(target);

  EXPECT_EQ(VOKShellLinkTarget(Item(u"C:\\Reports"), &target), S_FALSE);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(VOKShellLinkTarget(nullptr, &target), E_INVALIDARG);
}

// No item gives no path.
TEST_F(ShellItemsTest, NoPathIsAFailure) {
  CString path(u"kept");
  EXPECT_EQ(VOKShellItemPath(nullptr, path), E_FAIL);
  EXPECT_TRUE(path.IsEmpty());
  VOKShellMemoryFree(nullptr);
}

}  // namespace
