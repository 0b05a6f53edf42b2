#include "platform/win32/held_append.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/paths.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A step by path (as the log's own file calls do it) keeps the file; later
// steps append to it while it is still the file at the path, and hand the
// step back when it was renamed, removed or when the path now matches
// another name ignoring case.
TEST(HeldAppendFileTest, AppendsOnlyWhileTheKeptFileIsTheOneAtThePath) {
  platform::ScopedMachineRoot root;
  const std::string drive = root.Path() + "/drive_c";
  ASSERT_EQ(::mkdir(drive.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((drive + "/Logs").c_str(), 0755), 0);
  const std::u16string path = u"C:\\logs\\App.log";
  const std::string file = drive + "/Logs/App.log";

  platform::HeldAppendFile held;
  DWORD64 size = 0;
  EXPECT_FALSE(held.Begin(path, size));  // nothing kept yet
  WriteAll(file, "a");
  held.Keep();
  held.End();

  ASSERT_TRUE(held.Begin(path, size));
  EXPECT_EQ(size, 1u);
  EXPECT_TRUE(held.Append("b", 1));
  held.End();
  EXPECT_EQ(ReadAll(file), "ab");

  // Renamed away: the kept file is not the log any more.
  std::filesystem::rename(file, drive + "/Logs/Aside.log");
  EXPECT_FALSE(held.Begin(path, size));
  held.Keep();  // nothing at the path
  held.End();
  EXPECT_FALSE(held.Begin(path, size));
  held.End();

  // A file whose name differs in case only is the one the path names now.
  WriteAll(drive + "/Logs/app.LOG", "x");
  EXPECT_FALSE(held.Begin(path, size));
  held.Keep();
  held.End();
  ASSERT_TRUE(held.Begin(path, size));
  EXPECT_TRUE(held.Append("y", 1));
  held.End();
  EXPECT_EQ(ReadAll(drive + "/Logs/app.LOG"), "xy");
  EXPECT_EQ(ReadAll(drive + "/Logs/Aside.log"), "ab");

  // Removed, then made again under the exact name.
  std::filesystem::remove(drive + "/Logs/app.LOG");
  WriteAll(file, "n");
  EXPECT_FALSE(held.Begin(path, size));
  held.Keep();
  held.End();
  ASSERT_TRUE(held.Begin(path, size));
  EXPECT_TRUE(held.Append("m", 1));
  held.End();
  EXPECT_EQ(ReadAll(file), "nm");
}

}  // namespace
