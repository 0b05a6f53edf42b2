// Reading a whole file: up to the bound and no more, missing files and folders
// failing with the open's error, only a regular file inside its folder read,
// and links or a path swapped during the read refused.
#include "platform/win32/read_whole.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"

namespace {

std::string Utf8(std::u16string_view text) {
  std::string out;
  platform::EncodeUtf8(text, out, false);
  return out;
}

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

class ReadInsideFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_drive = m_root.Path() + "/drive_c";
    std::filesystem::create_directories(m_drive + "/Store/Sub");
    std::ofstream(m_drive + "/Store/Sub/kept.doc", std::ios::binary) << "kept bytes";
    std::ofstream(m_drive + "/secret.doc", std::ios::binary) << "machine secret";
  }
  BOOL Read(const std::u16string& path, std::vector<BYTE>& bytes) {
    return platform::ReadWholeFileInsideFolders(path, {u"C:\\Elsewhere", u"C:\\Store"}, 1 << 20, bytes);
  }

  platform::ScopedMachineRoot m_root;
  std::string m_drive;
};

// Only a regular file that lies inside a folder once every "..", link and
// case difference is resolved is read; the rest is refused as access denied.
TEST_F(ReadInsideFoldersTest, ReadsOnlyARegularFileThatLiesInsideAFolder) {
  std::filesystem::create_symlink(m_drive + "/secret.doc", m_drive + "/Store/link.doc");
  std::filesystem::create_symlink(m_drive + "/Store/Sub/kept.doc", m_drive + "/Store/inner.doc");
  ASSERT_EQ(::mkfifo((m_drive + "/Store/pipe.doc").c_str(), 0600), 0);
  struct Case {
    const char16_t* path;
    bool read;
  };
  const Case cases[] = {
      {u"C:\\Store\\Sub\\kept.doc", true}, {u"C:\\store\\SUB\\Kept.doc", true},   {u"C:\\Store\\inner.doc", true},
      {u"C:\\secret.doc", false},          {u"C:\\Store\\..\\secret.doc", false}, {u"C:\\Store\\link.doc", false},
      {u"C:\\Store\\Sub", false},          {u"C:\\Store\\pipe.doc", false},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes{1};
    const BOOL read = Read(c.path, bytes);
    EXPECT_EQ(read != FALSE, c.read) << Utf8(c.path);
    if (c.read) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kept bytes");
    } else {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << Utf8(c.path);
      EXPECT_TRUE(bytes.empty());
    }
  }
  std::vector<BYTE> bytes;
  EXPECT_FALSE(Read(u"C:\\Store\\missing.doc", bytes));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(platform::ReadWholeFileInsideFolders(u"C:\\Store\\Sub\\kept.doc", {}, 1 << 20, bytes));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(platform::ReadWholeFileInsideFolders(u"C:\\Store\\Sub\\kept.doc", {u"C:\\Store"}, 4, bytes));
  EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
}

// A file a writer puts into a folder for the program to take is read only
// as the regular file it is: a link in its place (to a file outside or
// inside), a folder or a pipe is refused as access denied.
TEST_F(ReadInsideFoldersTest, ALinkOrOtherNonRegularFileInTheTakenFilesPlaceIsRefused) {
  std::filesystem::create_symlink(m_drive + "/secret.doc", m_drive + "/Store/link.doc");
  std::filesystem::create_symlink(m_drive + "/Store/Sub/kept.doc", m_drive + "/Store/inner.doc");
  ASSERT_EQ(::mkfifo((m_drive + "/Store/pipe.doc").c_str(), 0600), 0);
  for (const char16_t* refused :
       {u"C:\\Store\\link.doc", u"C:\\Store\\inner.doc", u"C:\\Store\\Sub", u"C:\\Store\\pipe.doc"}) {
    std::vector<BYTE> bytes{1};
    EXPECT_FALSE(platform::ReadWholeRegularFileNoLink(refused, 1 << 20, bytes)) << Utf8(refused);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << Utf8(refused);
    EXPECT_TRUE(bytes.empty());
  }
  std::vector<BYTE> bytes;
  ASSERT_TRUE(platform::ReadWholeRegularFileNoLink(u"C:\\Store\\Sub\\kept.doc", 1 << 20, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kept bytes");
  EXPECT_FALSE(platform::ReadWholeRegularFileNoLink(u"C:\\Store\\missing.doc", 1 << 20, bytes));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(platform::ReadWholeRegularFileNoLink(u"C:\\Store\\Sub\\kept.doc", 4, bytes));
  EXPECT_EQ(GetLastError(), ERROR_FILE_TOO_LARGE);
}

// A file whose size the caller knows is read into exactly that much memory:
// the size read whole, one byte more or less refused with its own error, an
// empty file read as empty, and a link, a folder or a pipe refused as above.
TEST_F(ReadInsideFoldersTest, AFileOfAKnownSizeIsReadOnlyWhenItHoldsExactlyThatMany) {
  std::ofstream(m_drive + "/Store/empty.doc", std::ios::binary).flush();
  struct Case {
    const char16_t* path;
    size_t size;
    DWORD error;
  };
  const Case cases[] = {
      {u"C:\\Store\\Sub\\kept.doc", 10, ERROR_SUCCESS},
      {u"C:\\store\\sub\\KEPT.doc", 10, ERROR_SUCCESS},
      {u"C:\\Store\\Sub\\kept.doc", 9, ERROR_FILE_TOO_LARGE},
      {u"C:\\Store\\Sub\\kept.doc", 0, ERROR_FILE_TOO_LARGE},
      {u"C:\\Store\\Sub\\kept.doc", 11, ERROR_INVALID_DATA},
      {u"C:\\Store\\Sub\\kept.doc", 4096, ERROR_INVALID_DATA},
      {u"C:\\Store\\empty.doc", 0, ERROR_SUCCESS},
      {u"C:\\Store\\empty.doc", 1, ERROR_INVALID_DATA},
      {u"C:\\Store\\missing.doc", 10, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bytes(c.size + 1, 0xEE);
    const BOOL read = platform::ReadRegularFileNoLinkExactly(c.path, bytes.data(), c.size);
    EXPECT_EQ(read != FALSE, c.error == ERROR_SUCCESS) << Utf8(c.path) << " " << c.size;
    EXPECT_EQ(GetLastError(), c.error) << Utf8(c.path) << " " << c.size;
    // Nothing is written past the memory given.
    EXPECT_EQ(bytes[c.size], 0xEE) << Utf8(c.path) << " " << c.size;
    if (c.error == ERROR_SUCCESS && c.size > 0) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), "kept bytes");
    }
  }
  std::filesystem::create_symlink(m_drive + "/secret.doc", m_drive + "/Store/link.doc");
  ASSERT_EQ(::mkfifo((m_drive + "/Store/pipe.doc").c_str(), 0600), 0);
  for (const char16_t* refused : {u"C:\\Store\\link.doc", u"C:\\Store\\Sub", u"C:\\Store\\pipe.doc"}) {
    BYTE bytes[14] = {};
    EXPECT_FALSE(platform::ReadRegularFileNoLinkExactly(refused, bytes, sizeof bytes)) << Utf8(refused);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << Utf8(refused);
  }
}

// The path is swapped between a link to a file inside and one to a file
// outside while it is read again and again: what is read is always the file
// the check was made on, never the outside one.
TEST_F(ReadInsideFoldersTest, APathSwappedWhileItIsReadNeverYieldsTheFileOutside) {
  const std::string path = m_drive + "/Store/swapped.doc";
  std::filesystem::create_symlink(m_drive + "/Store/Sub/kept.doc", path);
  std::filesystem::create_symlink(m_drive + "/Store/Sub/kept.doc", m_drive + "/Store/in.lnk");
  std::filesystem::create_symlink(m_drive + "/secret.doc", m_drive + "/Store/out.lnk");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (bool out = true; !stop; out = !out) {
      const std::string next = m_drive + (out ? "/Store/next-out.lnk" : "/Store/next-in.lnk");
      std::error_code error;
      std::filesystem::remove(next, error);
      std::filesystem::create_symlink(m_drive + (out ? "/secret.doc" : "/Store/Sub/kept.doc"), next, error);
      std::filesystem::rename(next, path, error);
    }
  });
  int read = 0;
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<BYTE> bytes;
    if (Read(u"C:\\Store\\swapped.doc", bytes)) {
      ++read;
      ASSERT_EQ(std::string(bytes.begin(), bytes.end()), "kept bytes") << i;
    } else {
      ++refused;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(read + refused, 3000);
}

}  // namespace
