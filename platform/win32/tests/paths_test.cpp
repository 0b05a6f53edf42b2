#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

namespace {

using platform::MachineRoot;
using platform::MapPath;
using platform::ScopedMachineRoot;

void MakeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path; }

void MakeFile(const std::string& path) { std::ofstream(path) << "x"; }

std::string ExpandRoot(const std::string& expected, const std::string& root) {
  const std::string marker = "<root>";
  if (expected.compare(0, marker.size(), marker) == 0) return root + expected.substr(marker.size());
  return expected;
}

class PathMapTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeFolder(root_.Path() + "/drive_c"); }

  // The mapped path, or the error as "error <code>".
  std::string Map(const std::u16string& path) {
    std::string out = "unchanged";
    SetLastError(ERROR_SUCCESS);
    if (MapPath(path, out)) return out;
    EXPECT_EQ(out, "unchanged") << "a failed mapping changed its output";
    return "error " + std::to_string(GetLastError());
  }

  ScopedMachineRoot root_;
};

struct MapCase {
  const char16_t* path;
  const char* expected;  // "<root>" stands for the machine root, "error N" for a failure
};

TEST_F(PathMapTest, FormsOfDrivePaths) {
  const MapCase cases[] = {
      {u"C:\\a\\b", "<root>/drive_c/a/b"},
      {u"C:/a/b", "<root>/drive_c/a/b"},
      {u"c:\\a/b\\", "<root>/drive_c/a/b"},
      {u"C:", "<root>/drive_c"},
      {u"C:\\", "<root>/drive_c"},
      {u"C:\\a\\.\\b\\\\c", "<root>/drive_c/a/b/c"},
      {u"C:\\a\\..\\b", "<root>/drive_c/b"},
      // ".." never climbs above the drive's root.
      {u"C:\\..\\x", "<root>/drive_c/x"},
      {u"C:\\a\\..\\..\\..\\..\\etc\\passwd", "<root>/drive_c/etc/passwd"},
      {u"C:/../../drive_d", "<root>/drive_c/drive_d"},
      {u"Z:\\srv\\x", "/srv/x"},
      {u"z:/", "/"},
      {u"Z:", "/"},
      {u"Z:\\..\\..\\tmp", "/tmp"},
      // Trailing dots and spaces stay as they stand.
      {u"C:\\name. ", "<root>/drive_c/name. "},
      // Long-path forms read as the plain forms.
      {u"\\\\?\\C:\\a\\b", "<root>/drive_c/a/b"},
      {u"\\\\?\\C:\\..\\b", "<root>/drive_c/b"},
      // A drive without its folder is a missing folder.
      {u"D:\\x", "error 3"},
      {u"d:", "error 3"},
  };
  for (const MapCase& c : cases) {
    EXPECT_EQ(Map(c.path), ExpandRoot(c.expected, root_.Path())) << "case " << (&c - cases);
  }
  // Components leave in UTF-8, surrogate pairs included.
  EXPECT_EQ(Map(u"C:\\caf\u00e9\\\U0001F600"), root_.Path() + "/drive_c/caf\xC3\xA9/\xF0\x9F\x98\x80");
}

TEST_F(PathMapTest, InvalidNamesAndForms) {
  const char16_t* const invalid[] = {
      u"",
      u"a\\b",
      u"\\a\\b",
      u"/a",
      u"C:a",
      u"1:\\x",
      u"CC:\\x",
      u"C:\\a*b",
      u"C:\\a?b",
      u"C:\\a\"b",
      u"C:\\a<b",
      u"C:\\a>b",
      u"C:\\a|b",
      u"C:\\x\\a:b",
      u"C:\\a\tb",
      u"\\\\?\\x",
      u"\\\\?\\",
      u"\\\\server",
      u"\\\\server\\",
      u"\\\\\\share",
      u"\\\\server\\a*b\\x",
      // Invalid components are refused even where ".." would remove them.
      u"C:\\a*\\..\\b",
  };
  for (size_t i = 0; i < std::size(invalid); ++i) EXPECT_EQ(Map(invalid[i]), "error 123") << "case " << i;
  // An unpaired surrogate has no Linux form.
  EXPECT_EQ(Map(std::u16string(u"C:\\a") + char16_t(0xD800)), "error 123");
  EXPECT_EQ(Map(std::u16string(u"C:\\") + char16_t(0xDC00) + u"x"), "error 123");
  // A NUL inside the text is a control character, not the end of the path.
  EXPECT_EQ(Map(std::u16string(u"C:\\a\0b", 6)), "error 123");
}

TEST_F(PathMapTest, SharePathsAnswerTheNetworkErrors) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
  std::u16string local;
  for (const char* p = host; *p != '\0' && *p != '.'; ++p) local += static_cast<char16_t>(*p);
  for (char16_t& ch : local) ch = (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;

  const MapCase cases[] = {
      {u"\\\\localhost\\share\\x", "error 67"},
      {u"\\\\LocalHost\\share", "error 67"},
      {u"//localhost/share/x", "error 67"},
      {u"\\\\.\\share\\x", "error 67"},
      {u"\\\\?\\UNC\\localhost\\share\\x", "error 67"},
      {u"\\\\elsewhere\\share\\x", "error 53"},
      {u"\\\\?\\UNC\\elsewhere\\share", "error 53"},
  };
  for (const MapCase& c : cases) EXPECT_EQ(Map(c.path), c.expected) << "case " << (&c - cases);
  EXPECT_EQ(Map(u"\\\\" + local + u"\\share\\x"), "error 67") << "the local computer's name in upper case";
}

TEST_F(PathMapTest, MissingComponentsMatchIgnoringCase) {
  const std::string c = root_.Path() + "/drive_c";
  MakeFolder(c + "/Data");
  MakeFile(c + "/Data/File.TXT");
  MakeFolder(c + "/Dir");
  MakeFolder(c + "/dir");
  MakeFolder(c + "/dIR");

  EXPECT_EQ(Map(u"C:\\data\\file.txt"), c + "/Data/File.TXT");
  EXPECT_EQ(Map(u"C:\\DATA\\FILE.TXT"), c + "/Data/File.TXT");
  // An exact match wins over the others.
  EXPECT_EQ(Map(u"C:\\dir"), c + "/dir");
  EXPECT_EQ(Map(u"C:\\dIR"), c + "/dIR");
  EXPECT_EQ(Map(u"C:\\Dir"), c + "/Dir");
  // Without one, the first in sorted order.
  EXPECT_EQ(Map(u"C:\\DIR"), c + "/Dir");
  // Missing components stay as given, and so does everything after them.
  EXPECT_EQ(Map(u"C:\\data\\New\\file.txt"), c + "/Data/New/file.txt");
  EXPECT_EQ(Map(u"C:\\Nope\\data"), c + "/Nope/data");
  // A file in the middle of a path has no entries to match.
  EXPECT_EQ(Map(u"C:\\data\\file.txt\\x"), c + "/Data/File.TXT/x");
}

TEST(MachineRootTest, OverrideWinsOverTheEnvironmentAndCleansUp) {
  const char* saved = std::getenv("VOK_MACHINE_ROOT");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;

  ASSERT_EQ(setenv("VOK_MACHINE_ROOT", "/srv/vok-test-root/", 1), 0);
  EXPECT_EQ(MachineRoot(), "/srv/vok-test-root");

  std::string outer_path;
  {
    ScopedMachineRoot outer;
    outer_path = outer.Path();
    EXPECT_EQ(MachineRoot(), outer_path);
    struct stat st;
    ASSERT_EQ(stat(outer_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    MakeFolder(outer_path + "/drive_c");
    MakeFile(outer_path + "/drive_c/f");
    {
      ScopedMachineRoot inner;
      EXPECT_NE(inner.Path(), outer_path);
      EXPECT_EQ(MachineRoot(), inner.Path());
    }
    EXPECT_EQ(MachineRoot(), outer_path);
  }
  EXPECT_EQ(MachineRoot(), "/srv/vok-test-root");
  EXPECT_NE(access(outer_path.c_str(), F_OK), 0) << "the temporary root was not removed";

  ASSERT_EQ(unsetenv("VOK_MACHINE_ROOT"), 0);
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  std::string folder(exe);
  folder.resize(folder.rfind('/'));
  EXPECT_EQ(MachineRoot(), folder + "/machine");
  ASSERT_EQ(setenv("VOK_MACHINE_ROOT", "", 1), 0);
  EXPECT_EQ(MachineRoot(), folder + "/machine") << "an empty variable counts as unset";

  if (previous) {
    setenv("VOK_MACHINE_ROOT", previous->c_str(), 1);
  } else {
    unsetenv("VOK_MACHINE_ROOT");
  }
}

}  // namespace
