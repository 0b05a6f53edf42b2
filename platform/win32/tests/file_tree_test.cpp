// Listing, copying, moving, file times and the program's folders: the Windows
// wildcard rules, listings reporting dots and links without following them,
// sizes above 4 GB, copies never leaving half a target, moves refusing to
// clobber unless asked, creation times kept, and a private temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/file_stat.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/folders.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"

namespace {

// Each test gets a machine root of its own, whose folder drive_c is drive C. The tests prepare and
// inspect files mostly through Linux calls and act on them through the Win32 ones, so "C:\a.log"
// and Linux("/a.log") name the same file and a wrong path mapping shows.
class FileTreeTest : public ::testing::Test {
 protected:
  // mkdir fails on a folder that exists, so this also checks that the root starts without a drive
  // C.
  void SetUp() override { ASSERT_EQ(mkdir(Linux("").c_str(), 0777), 0); }

  std::string Linux(const std::string& rest) const { return root_.Path() + "/drive_c" + rest; }
  // Replaces what the file held. The stream is a temporary that closes at the end of the
  // statement, so the bytes are written before the next call looks at the file.
  void Put(const std::string& rest, const std::string& bytes) const { std::ofstream(Linux(rest)) << bytes; }
  std::string Get(const std::string& rest) const {
    std::ifstream in(Linux(rest));
    // Keeps a file that is not there apart from an empty one, which gives an empty string.
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Names of a listing, or "error N".
  static std::vector<std::string> List(const char16_t* pattern) {
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(pattern, &data);
    // A failed search becomes one entry holding its code, so a test can compare names and errors
    // in the same way.
    if (h == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
    std::vector<std::string> names;
    // FindFirstFileW has already filled in the first entry, so it is taken before FindNextFileW is
    // asked for another.
    do {
      std::string name;
      // Each UTF-16 unit is cut to one byte, which is right only for the ASCII names these tests
      // use.
      for (const char16_t* p = data.cFileName; *p; ++p) name += static_cast<char>(*p);
      names.push_back(name);
    } while (FindNextFileW(h, &data));
    // The end of a listing and a failure both come back as FALSE, and only the last error tells
    // them apart. It is read before FindClose, which might change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  platform::ScopedMachineRoot root_;
};

TEST(WildcardTest, WindowsRules) {
  // "*.*" takes names without a dot as well, and "rep*.*" takes "report", while "*." takes only
  // names that have no dot. Letter case is ignored, "?" stands for exactly one character here, and
  // the parts between stars must come in order: "*a*b*" refuses "xxbxxaxx".
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {u"*.*", u"readme", true},      {u"*.*", u"a.b.c", true},         {u"*", u".hidden", true},
      {u"*.", u"readme", true},       {u"*.", u"a.txt", false},         {u"*.log", u"a.log", true},
      {u"*.log", u"B.LOG", true},     {u"*.log", u"a.log.bak", false},  {u"?.txt", u"a.txt", true},
      {u"?.txt", u"ab.txt", false},   {u"a?c", u"abc", true},           {u"a?c", u"ac", false},
      {u"rep*.*", u"report", true},   {u"rep*.*", u"rap.txt", false},   {u"*a*b*", u"xxaxxbxx", true},
      {u"*a*b*", u"xxbxxaxx", false}, {u"File.TXT", u"file.txt", true}, {u"", u"x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MatchesWildcard(c.pattern, c.name), c.match)
        << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
  }
}

// The listing of names and kinds alone gives what FindFirstFileW gives for
// the same pattern, in the same order, less the dots, with each entry's
// kind as FindFirstFileW's attributes tell it.
TEST_F(FileTreeTest, TheNameListingMatchesTheFullListing) {
  // The entries mix upper and lower case, a folder with a dot in its name and links to both a
  // folder and a file, so that order, the "*." rule and the kinds all get tested.
  Put("/b.log", "bb");
  Put("/a.log", "a");
  Put("/A.txt", "");
  ASSERT_EQ(mkdir(Linux("/Sub").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(Linux("/Sub.d").c_str(), 0777), 0);
  ASSERT_EQ(symlink(Linux("/Sub").c_str(), Linux("/link").c_str()), 0);
  ASSERT_EQ(symlink(Linux("/b.log").c_str(), Linux("/file.link").c_str()), 0);

  for (const char16_t* pattern : {u"C:\\*.*", u"C:\\*.log", u"C:\\*.", u"C:\\sub*", u"C:\\*.none"}) {
    std::vector<platform::FoundName> names;
    ASSERT_TRUE(platform::FindFolderNames(pattern, names));
    std::vector<std::string> expected;
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(pattern, &data);
    // For a pattern that matches nothing the two calls differ: FindFirstFileW fails, while
    // FindFolderNames succeeds with no names. The expected list then simply stays empty.
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name;
        for (const char16_t* p = data.cFileName; *p; ++p) name += static_cast<char>(*p);
        if (name == "." || name == "..") continue;
        // The link is asked for first, in the same order as for the other listing below, so an
        // entry marked as both would be called a link on both sides.
        const char* kind = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? " link"
                           : data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY   ? " folder"
                                                                                : " file";
        expected.push_back(name + kind);
      } while (FindNextFileW(h, &data));
      FindClose(h);
    }
    std::vector<std::string> got;
    for (const platform::FoundName& entry : names) {
      got.push_back(std::string(entry.name.begin(), entry.name.end()) + (entry.link     ? " link"
                                                                         : entry.folder ? " folder"
                                                                                        : " file"));
    }
    EXPECT_EQ(got, expected) << std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern));
  }
  std::vector<platform::FoundName> names;
  // A missing folder and a file standing where the folder should be give the same error. A last
  // part without a wildcard is refused as a bad parameter, even though the file exists.
  EXPECT_FALSE(platform::FindFolderNames(u"C:\\missing\\*.*", names));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(platform::FindFolderNames(u"C:\\b.log\\*.*", names));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(platform::FindFolderNames(u"C:\\b.log", names));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FileTreeTest, ListingReportsDotsEntriesAndLinksWithoutFollowing) {
  Put("/b.log", "bb");
  Put("/a.log", "a");
  Put("/a.log.bak", "");
  ASSERT_EQ(mkdir(Linux("/Sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink(Linux("/Sub").c_str(), Linux("/link").c_str()), 0);

  // After the dots the names come in byte order, capitals before small letters: "Sub" stands
  // before "a.log".
  EXPECT_EQ(List(u"C:\\*.*"), (std::vector<std::string>{".", "..", "Sub", "a.log", "a.log.bak", "b.log", "link"}));
  EXPECT_EQ(List(u"C:\\*.log"), (std::vector<std::string>{"a.log", "b.log"}));
  // Neither dot entry is listed for "*.", although "*.*" gives both.
  EXPECT_EQ(List(u"C:\\*."), (std::vector<std::string>{"Sub", "link"}));
  EXPECT_EQ(List(u"C:\\A.LOG"), (std::vector<std::string>{"a.log"}));  // found ignoring case, named as on disk
  // Error 2 is ERROR_FILE_NOT_FOUND, for a folder that exists but holds no match; error 3 is
  // ERROR_PATH_NOT_FOUND, for a folder that is itself missing.
  EXPECT_EQ(List(u"C:\\*.none"), (std::vector<std::string>{"error 2"}));
  EXPECT_EQ(List(u"C:\\missing\\*.*"), (std::vector<std::string>{"error 3"}));
  EXPECT_EQ(List(u"C:\\missing.txt"), (std::vector<std::string>{"error 2"}));

  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\link", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The link leads to a folder and yet has no directory attribute, so code that walks down into
  // directories by that attribute does not follow it. The comparison is exact, so any further
  // attribute would fail it.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT);
  FindClose(h);
  h = FindFirstFileW(u"C:\\Sub", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW(u"C:\\b.log", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 2u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  FindClose(h);
}

TEST_F(FileTreeTest, SizeAbove4GBIsReportedInFull) {
  const std::string path = Linux("/big.bin");
  // The comma expression makes the empty file first and then hands its path to truncate, which
  // needs an existing file to lengthen.
  ASSERT_EQ(truncate((Put("/big.bin", ""), path).c_str(), 5000000000LL), 0);  // sparse
  WIN32_FIND_DATAW data;
  const HANDLE h = FindFirstFileW(u"C:\\big.bin", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 5000000000 is 1 * 2^32 + 705032704, so the high half must be 1; the low half alone would
  // report about 705 MB.
  EXPECT_EQ((static_cast<DWORD64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, 5000000000ull);
  FindClose(h);
}

TEST_F(FileTreeTest, CopyKeepsLastWriteTimeAndNeverLeavesAHalfTarget) {
  Put("/src.txt", "source bytes");
  // Access and last-write time are both set far into the past, so a copy stamped with the current
  // time cannot pass.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Linux("/src.txt").c_str(), old, 0), 0);

  // The last argument set to TRUE refuses an existing target. There is none yet, so this copy
  // succeeds.
  EXPECT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", TRUE));
  EXPECT_EQ(Get("/dst.txt"), "source bytes");
  struct stat st;
  ASSERT_EQ(stat(Linux("/dst.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

  Put("/dst.txt", "other");
  // The target now holds other bytes, which shows that the refused copy left it alone and that the
  // next one, with FALSE, replaced it.
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Get("/dst.txt"), "other");
  EXPECT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", FALSE));
  EXPECT_EQ(Get("/dst.txt"), "source bytes");

  // Failures leave the target as it was and no temporary file behind.
  EXPECT_FALSE(CopyFileW(u"C:\\gone.txt", u"C:\\dst.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\nofolder\\dst.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_EQ(chmod(Linux("/src.txt").c_str(), 0), 0);
  // Root may read a file whatever its mode, so the refusal can be expected only from another user.
  if (geteuid() != 0) {
    EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(Get("/dst.txt"), "source bytes");
  // Error 2 means that nothing matches "*.tmp", so none of the failed copies left such a file in
  // the target's folder.
  EXPECT_EQ(List(u"C:\\*.tmp"), (std::vector<std::string>{"error 2"}));

  // A source held exclusively is a sharing violation.
  ASSERT_EQ(chmod(Linux("/src.txt").c_str(), 0644), 0);
  // Opened with share mode 0 and kept open over the copy, which then cannot open the source to
  // read it.
  const HANDLE held = CreateFileW(u"C:\\src.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dst2.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(held);
}

TEST_F(FileTreeTest, MoveRenamesAndRefusesToClobberUnlessAsked) {
  Put("/a.txt", "a");
  Put("/b.txt", "b");
  // Without the replace flag an existing target gives ERROR_ALREADY_EXISTS, where CopyFileW
  // answers ERROR_FILE_EXISTS. Callers that check the code must tell the two apart.
  EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Get("/b.txt"), "b");
  EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get("/b.txt"), "a");
  EXPECT_EQ(Get("/a.txt"), "<missing>");
  // The source went away with the move above, so this one finds nothing to move.
  EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\c.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(mkdir(Linux("/dir").c_str(), 0777), 0);
  EXPECT_TRUE(MoveFileExW(u"C:\\dir", u"C:\\dir2", 0));
  // The replace flag covers files only: a file does not take the place of a folder.
  EXPECT_FALSE(MoveFileExW(u"C:\\b.txt", u"C:\\dir2", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileTreeTest, FileTimesRoundTripWithTheCreationTimeKept) {
  Put("/t.txt", "t");
  // Linux has no ordinary call to set a file's birth time, so a creation time that reads back as
  // it was set has to be kept apart from the file system's own.
  const FILETIME creation = platform::FileTimeFromUnix(900000000, 1234500);
  const FILETIME written = platform::FileTimeFromUnix(1100000000, 0);
  HANDLE h =
      CreateFileW(u"C:\\t.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, &creation, nullptr, &written)) << GetLastError();
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(c.dwLowDateTime, creation.dwLowDateTime);
  EXPECT_EQ(c.dwHighDateTime, creation.dwHighDateTime);
  EXPECT_EQ(w.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, written.dwHighDateTime);
  // Only the last-write time changes; the creation time stays.
  const FILETIME later = platform::FileTimeFromUnix(1200000000, 0);
  // A null pointer leaves that time as it is, so the creation time set above must still be there
  // afterwards.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
  CloseHandle(h);

  WIN32_FIND_DATAW data;
  // The file is looked up again by its path after the handle was closed, which shows that the
  // creation time belongs to the file and not to the open handle.
  h = FindFirstFileW(u"C:\\t.txt", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.ftCreationTime.dwLowDateTime, creation.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, later.dwLowDateTime);
  FindClose(h);

  h = CreateFileW(u"C:\\t.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle was opened for reading only, and changing a time needs write access.
  EXPECT_FALSE(SetFileTime(h, &creation, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

TEST_F(FileTreeTest, TemporaryFolderIsPrivateAndPathsComeInWindowsForm) {
  char16_t buffer[4096];
  const DWORD length = GetTempPathW(4096, buffer);
  ASSERT_GT(length, 0u);
  // The length returned does not count the final zero, so it is the exact length of the string.
  const std::u16string temp(buffer, length);
  EXPECT_EQ(temp.back(), u'\\');
  struct stat st;
  ASSERT_EQ(stat((root_.Path() + "/temp").c_str(), &st), 0);
  // The mask drops the file type bits. What is left must be 0700: nobody but the owner may list,
  // enter or write to the folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string mapped;
  ASSERT_TRUE(platform::MapPath(temp, mapped));
  // The Windows form ends in a backslash, while the mapped Linux path has no slash at its end.
  EXPECT_EQ(mapped, root_.Path() + "/temp");
  // The size needed counts the final zero, hence length + 1. A result larger than the buffer is
  // how the caller learns that nothing usable was written.
  EXPECT_EQ(GetTempPathW(3, buffer), length + 1);  // too small: the size needed

  // A temporary folder that others may enter is refused.
  ASSERT_EQ(chmod((root_.Path() + "/temp").c_str(), 0777), 0);
  // The same call succeeded a moment ago, so the folder's mode is checked anew and the earlier
  // answer is not simply reused.
  EXPECT_EQ(GetTempPathW(4096, buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A path under the root's drive_c becomes a C: path; others, the Linux root included, appear
  // under Z:.
  EXPECT_EQ(platform::WindowsPathFromLinux(Linux("/x/y.txt")), u"C:\\x\\y.txt");
  EXPECT_EQ(platform::WindowsPathFromLinux("/srv/a"), u"Z:\\srv\\a");
  EXPECT_EQ(platform::WindowsPathFromLinux("/"), u"Z:\\");

  Put("/long.txt", "");
  // The result is the length without the final zero: 3 for the drive and 8 for "long.txt".
  EXPECT_EQ(GetLongPathNameW(u"C:\\long.txt", buffer, 4096), 11u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\long.txt");
  EXPECT_EQ(GetLongPathNameW(u"C:\\nothere.txt", buffer, 4096), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  const DWORD moduleLength = GetModuleFileNameW(nullptr, buffer, 4096);
  ASSERT_GT(moduleLength, 3u);
  const std::u16string module(buffer, moduleLength);
  EXPECT_EQ(module.substr(0, 3), u"Z:\\");
  // The program's own file name must contain this text, so renaming the test binary breaks the
  // check.
  EXPECT_NE(module.find(u"platform_win32_tests"), std::u16string::npos);
  // Four units hold "Z:\" and the final zero. Here a short buffer gets a cut path and its own size
  // back, unlike GetTempPathW, which answers the size needed, so only the last error or a full
  // buffer tells of the cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 4), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"Z:\\");

  EXPECT_EQ(GetSystemDirectoryW(buffer, 4096), 19u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\system32");
}

}  // namespace
