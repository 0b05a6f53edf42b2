#include "platform/win32/read_whole.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"

namespace {

struct BoundCase {
  const char* name;
  size_t fileBytes;
  ULONGLONG maxBytes;
  bool read;
};

// Files below, at and above the bound, read into both kinds of buffer: what
// is within the bound comes whole, what is past it is refused with its own
// error and leaves the buffer empty.
TEST(ReadWholeFileBoundedTest, ReadsUpToTheBoundAndRefusesMore) {
  platform::ScopedMachineRoot root;
  const std::string drive = root.Path() + "/drive_c";
  ASSERT_EQ(::mkdir(drive.c_str(), 0755), 0);
  const BoundCase cases[] = {
      {"empty", 0, 16, true},
      {"below", 10, 16, true},
      {"at the bound", 16, 16, true},
      {"one past", 17, 16, false},
      {"far past", 100000, 16, false},
      {"nothing allowed", 1, 0, false},
      {"larger than one step of growth", 70000, 70000, true},
  };
  for (const BoundCase& c : cases) {
    std::string content(c.fileBytes, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 1);
    std::ofstream(drive + "/State.dat", std::ios::binary | std::ios::trunc) << content;

    std::string text = "stale";
    SetLastError(ERROR_SUCCESS);
    const BOOL read = platform::ReadWholeFileBounded(u"C:\\state.dat", c.maxBytes, text, FILE_SHARE_READ);
    EXPECT_EQ(read != FALSE, c.read) << c.name;
    std::vector<BYTE> bytes{1, 2, 3};
    const BOOL readBytes = platform::ReadWholeFileBounded(u"C:\\State.dat", c.maxBytes, bytes, FILE_SHARE_READ);
    EXPECT_EQ(readBytes != FALSE, c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(text, content) << c.name;
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content) << c.name;
    } else {
      EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE) << c.name;
      EXPECT_TRUE(text.empty()) << c.name;
      EXPECT_TRUE(bytes.empty()) << c.name;
    }
  }
}

TEST(ReadWholeFileBoundedTest, AMissingFileOrAFolderFailsWithTheOpensError) {
  platform::ScopedMachineRoot root;
  const std::string drive = root.Path() + "/drive_c";
  ASSERT_EQ(::mkdir(drive.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((drive + "/Folder").c_str(), 0755), 0);
  std::string text;
  EXPECT_FALSE(platform::ReadWholeFileBounded(u"C:\\missing.dat", 16, text, FILE_SHARE_READ));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(platform::ReadWholeFileBounded(u"C:\\Folder", 16, text, FILE_SHARE_READ));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
