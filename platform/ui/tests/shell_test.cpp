// Item identifier lists of paths: what parses, what fails, and the path each
// list gives back.
#include "platform/ui/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/find.h"
#include "platform/win32/paths.h"

namespace {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/drive_c/Data/Sub Folder"); }

  // The path the list of the name gives back, or the failure as text.
  static std::u16string RoundTrip(const std::u16string& name) {
    PIDLIST_ABSOLUTE list = nullptr;
    SFGAOF attributes = 1;
    const HRESULT result = SHParseDisplayName(name.c_str(), nullptr, &list, 0, &attributes);
    if (result != S_OK) {
      EXPECT_EQ(list, nullptr);
      return u"failed " + std::u16string(1, static_cast<char16_t>(u'0' + (result == E_INVALIDARG ? 0 : 1)));
    }
    EXPECT_EQ(attributes, 0u);
    std::u16string path(32768, u'\0');
    const BOOL ok = SHGetPathFromIDListEx(list, path.data(), static_cast<DWORD>(path.size()), 0);
    ILFree(list);
    return ok ? std::u16string(path.c_str()) : u"no path";
  }

  platform::ScopedMachineRoot m_root;
};

TEST_F(ShellTest, ExistingPathsParseAndGiveTheirPathBack) {
  const struct {
    std::u16string name;
    std::u16string path;  // "failed 0": refused as malformed; "failed 1": not found
  } cases[] = {
      {u"C:\\Data\\Sub Folder", u"C:\\Data\\Sub Folder"},
      {u"C:\\Data\\Sub Folder\\", u"C:\\Data\\Sub Folder"},
      {u"c:\\data\\SUB FOLDER", u"c:\\data\\SUB FOLDER"},  // names match ignoring case
      {u"C:\\", u"C:\\"},
      {u"C:\\Data\\Missing", u"failed 1"},
      {u"\\\\nosuchserver\\share\\x", u"failed 1"},
      {u"Data\\Sub Folder", u"failed 0"},
      {u"C:Data", u"failed 0"},
      {u"C:\\Data\\..\\Data", u"failed 0"},
      {u"C:\\Data\\\\Sub Folder", u"failed 0"},
      {u"\\\\?\\C:\\Data", u"failed 0"},
      {u"", u"failed 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    EXPECT_EQ(RoundTrip(c.name), c.path);
  }
  PIDLIST_ABSOLUTE list = nullptr;
  EXPECT_EQ(SHParseDisplayName(u"C:\\Data\\Missing", nullptr, &list, 0, nullptr),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(SHParseDisplayName(nullptr, nullptr, &list, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(SHParseDisplayName(u"C:\\Data", nullptr, nullptr, 0, nullptr), E_INVALIDARG);
}

// One item per component, the root first; the list ends with an empty item.
TEST_F(ShellTest, AListHoldsOneItemPerComponent) {
  PIDLIST_ABSOLUTE list = nullptr;
  ASSERT_EQ(SHParseDisplayName(u"C:\\Data\\Sub Folder", nullptr, &list, 0, nullptr), S_OK);
  const UINT expected = 2 + (2 + 4) + (2 + 8) + (2 + 20);
  EXPECT_EQ(ILGetSize(list), expected);
  EXPECT_EQ(ILGetSize(nullptr), 0u);
  ILFree(list);
  ILFree(nullptr);

  // An empty list, and a buffer too small, give no path.
  const USHORT empty = 0;
  char16_t path[MAX_PATH] = u"x";
  EXPECT_FALSE(SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(&empty), path));
  EXPECT_EQ(path[0], u'\0');
  ASSERT_EQ(SHParseDisplayName(u"C:\\Data", nullptr, &list, 0, nullptr), S_OK);
  EXPECT_FALSE(SHGetPathFromIDListEx(list, path, 7, 0));
  EXPECT_TRUE(SHGetPathFromIDListEx(list, path, 8, 0));
  EXPECT_EQ(std::u16string(path), u"C:\\Data");
  ILFree(list);
}

// Paths longer than 260 characters parse; only the 260-character form of
// the path read fails on them.
TEST_F(ShellTest, LongPathsHaveNoLimitBelowTheLongForm) {
  std::string linuxPath = m_root.Path() + "/drive_c/Data";
  std::u16string name = u"C:\\Data";
  while (name.size() < 400) {
    linuxPath += "/" + std::string(40, 'd');
    name += u"\\" + std::u16string(40, u'd');
  }
  std::filesystem::create_directories(linuxPath);
  EXPECT_EQ(RoundTrip(name), name);
  PIDLIST_ABSOLUTE list = nullptr;
  ASSERT_EQ(SHParseDisplayName(name.c_str(), nullptr, &list, 0, nullptr), S_OK);
  char16_t path[MAX_PATH];
  EXPECT_FALSE(SHGetPathFromIDListW(list, path));
  ILFree(list);
}

}  // namespace
