// The file calls: creation dispositions and their last errors, folders opened
// as files, positions, sizes and appending, access rights and share modes,
// files not passed to started programs, and another case of a name reaching the
// same file.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"

namespace {

// A value that no table or call in these tests expects as a result, planted before a call so that
// an error left over from earlier cannot pass for one the call set.
constexpr DWORD kJunkError = 0xDEAD;

// gtest builds a new fixture for each test, so each test starts on its own machine root. Files are
// reached in two ways: by Windows names through the platform calls, and by POSIX names below
// root_.Path(), where C: is the folder drive_c. The second way checks what the first one really
// did on disk.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken as a starting point, not assumed to be zero, so handles open before the test don't
    // count against it.
    open_at_start_ = platform::OpenHandleCount();
    // C: is only there once its folder is. Without this, opens on it would fail with
    // ERROR_PATH_NOT_FOUND, as D: does in a test below.
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
  }
  // A fatal assertion returns from the test body at once and skips its CloseHandle calls, so an
  // early failure can be followed by this one; look at the first message then.
  void TearDown() override { EXPECT_EQ(platform::OpenHandleCount(), open_at_start_) << "a test left a handle open"; }

  // Plants the junk error before opening, so GetLastError right after shows what CreateFileW
  // itself set, on success as well as on failure. Read it before making another platform call.
  static HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
    SetLastError(kJunkError);
    return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Leaves the file holding exactly these bytes, whatever it held before. It opens with share mode
  // 0, so another handle open on the path makes it fail; it closes its own handle, so the caller
  // can open the file in any mode next.
  static void Put(const char16_t* path, const std::string& bytes) {
    const HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    // A fatal assertion leaves only this helper; the calling test runs on without the file.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
    EXPECT_TRUE(CloseHandle(h));
  }

  // The content, or "<missing>".
  static std::string Get(const char16_t* path) {
    // Any failed open gives "<missing>", so a file held exclusively or a folder reads the same as
    // a missing one. Close exclusive handles before calling this.
    const HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string content;
    // Small on purpose, so longer contents need several reads and depend on the file position
    // moving on. "keep me" fills it exactly: the first read gives 7 bytes, the second gives 0 and
    // ends the loop.
    char buffer[7];
    DWORD read = 0;
    while (ReadFile(h, buffer, sizeof(buffer), &read, nullptr) && read > 0) content.append(buffer, read);
    CloseHandle(h);
    return content;
  }

  platform::ScopedMachineRoot root_;
  size_t open_at_start_ = 0;
};

// Runs each disposition against a missing and an existing file and checks three things: whether a
// handle came back, the last error, and what the file holds afterwards.
TEST_F(FilesTest, CreationDispositionsAndTheirLastErrors) {
  // The error is checked for successful opens too, because some of them report
  // ERROR_ALREADY_EXISTS along with a valid handle.
  struct Case {
    DWORD disposition;
    bool exists;
    BOOL opens;
    DWORD error;
    const char* content_after;
  };
  // The two ALWAYS dispositions tell the caller through the last error whether the file was there.
  // With "old" in place, OPEN_ALWAYS opens, reports ERROR_ALREADY_EXISTS and keeps "old", while
  // CREATE_ALWAYS reports the same and leaves it empty. The values 0 and 6 lie just outside the
  // valid range of 1 to 5 and must not touch the file.
  const Case cases[] = {
      {CREATE_NEW, false, TRUE, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, FALSE, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, TRUE, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, TRUE, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, FALSE, ERROR_FILE_NOT_FOUND, "<missing>"},
      {OPEN_EXISTING, true, TRUE, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, TRUE, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, TRUE, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, FALSE, ERROR_FILE_NOT_FOUND, "<missing>"},
      {TRUNCATE_EXISTING, true, TRUE, ERROR_SUCCESS, ""},
      {0, true, FALSE, ERROR_INVALID_PARAMETER, "old"},
      {6, true, FALSE, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const char16_t* path = u"C:\\f.txt";
    // The result is ignored because the file may not be there, as in the first case. It gives each
    // case a clean start whatever the one before left.
    DeleteFileW(path);
    if (c.exists) Put(path, "old");
    const HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens != FALSE);
    // Checked before CloseHandle and Get, since Get plants a new error of its own.
    EXPECT_EQ(GetLastError(), c.error);
    // The handle shares nothing, so Get would report "<missing>" if it were still open.
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    EXPECT_EQ(Get(path), c.content_after);
  }
  // Truncating needs write access.
  Put(u"C:\\f.txt", "old");
  EXPECT_EQ(Open(u"C:\\f.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The refusal has to come before the file is cut, so the old content is still there.
  EXPECT_EQ(Get(u"C:\\f.txt"), "old");
}

// The error tells how far the path could be followed: ERROR_FILE_NOT_FOUND when only the last name
// is missing, ERROR_PATH_NOT_FOUND when a folder before it is missing or is not a folder.
TEST_F(FilesTest, MissingFoldersAndFoldersOpenedAsFiles) {
  EXPECT_EQ(Open(u"C:\\nope\\f.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open(u"C:\\nope\\f.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open(u"C:\\f.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(u"D:\\f.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND) << "a drive without its folder";
  // An asterisk cannot be part of a file name, so the name itself is refused, even by a
  // disposition that would create the file.
  EXPECT_EQ(Open(u"C:\\a*b", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  // A file in the middle of a path.
  Put(u"C:\\plain", "x");
  EXPECT_EQ(Open(u"C:\\plain\\f.txt", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  SetLastError(kJunkError);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\nope\\sub", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Folder", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\folder", nullptr)) << "found ignoring case";
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The root of a drive counts as a folder that exists already.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  // Nine combinations, all refused alike. OPEN_ALWAYS and CREATE_ALWAYS are included because they
  // may make or empty files and must do neither to a folder.
  for (const DWORD access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
    for (const DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
      EXPECT_EQ(Open(u"C:\\Folder", access, FILE_SHARE_READ, disposition), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << access << " " << disposition;
    }
  }
  // Looks past the platform calls to check that the folder is still a folder after the refused
  // CREATE_ALWAYS opens.
  struct stat st;
  EXPECT_EQ(stat((root_.Path() + "/drive_c/Folder").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(FilesTest, PositionsSizesAndAppending) {
  Put(u"C:\\log.txt", "abc");
  // The name differs in case from the one written. ERROR_ALREADY_EXISTS below shows that the
  // existing file was opened and no second one made.
  const HANDLE h = Open(u"C:\\LOG.TXT", GENERIC_WRITE, 0, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  LARGE_INTEGER distance;
  distance.QuadPart = 0;
  LARGE_INTEGER position;
  // No valid position is negative, so a call that failed to store its result would show.
  position.QuadPart = -1;
  ASSERT_TRUE(SetFilePointerEx(h, distance, &position, FILE_END));
  EXPECT_EQ(position.QuadPart, 3);
  // Starts at 3 and writes two bytes, which leaves the position at 5. The count pointer may be
  // null here.
  EXPECT_TRUE(WriteFile(h, "de", 2, nullptr, nullptr));

  // From 5, one back gives 4. From there, five back would be -1, before the start of the file, so
  // that move is refused.
  distance.QuadPart = -1;
  EXPECT_TRUE(SetFilePointerEx(h, distance, &position, FILE_CURRENT));
  EXPECT_EQ(position.QuadPart, 4);
  distance.QuadPart = -5;
  EXPECT_FALSE(SetFilePointerEx(h, distance, &position, FILE_CURRENT));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_FALSE(SetFilePointerEx(h, distance, nullptr, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // The move methods are 0, 1 and 2 for start, current and end; 3 is the first value past them.
  EXPECT_FALSE(SetFilePointerEx(h, distance, nullptr, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Sizes are 64-bit: a position past 4 GB (a sparse file).
  distance.QuadPart = 5LL * 1024 * 1024 * 1024;
  ASSERT_TRUE(SetFilePointerEx(h, distance, &position, FILE_BEGIN));
  EXPECT_TRUE(WriteFile(h, "z", 1, nullptr, nullptr));
  // The byte written at 5368709120 makes the size 5368709121. Cut to 32 bits that would be
  // 1073741825, so a size or position narrowed anywhere on the way shows up here. The LL suffix in
  // the constants keeps the product itself from overflowing an int.
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5LL * 1024 * 1024 * 1024 + 1);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));

  const HANDLE r = Open(u"C:\\log.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  char buffer[8] = {};
  // Starts at a wrong count, so the string built below is right only if ReadFile stored the 5.
  DWORD read = 99;
  ASSERT_TRUE(ReadFile(r, buffer, 5, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "abcde");
  distance.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(r, distance, nullptr, FILE_END));
  // Success with a count of 0 is how the end is reported; the loop in Get relies on it to stop.
  EXPECT_TRUE(ReadFile(r, buffer, sizeof(buffer), &read, nullptr)) << "the end of the file is no error";
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(r));
}

// Checks that a handle allows only what it was opened for, and that null, invalid and closed
// handles are refused by reading, writing and asking for the size.
TEST_F(FilesTest, AccessRightsAndHandles) {
  Put(u"C:\\f", "data");
  const HANDLE r = Open(u"C:\\f", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(r, "x", 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Flushing counts as a write operation, so a handle opened for reading is refused.
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Reading with an OVERLAPPED structure is refused as a bad parameter, although the handle may
  // read.
  OVERLAPPED overlapped = {};
  char buffer[4];
  EXPECT_FALSE(ReadFile(r, buffer, 4, nullptr, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(CloseHandle(r));
  // Closing a handle a second time must report failure and not pass unnoticed.
  EXPECT_FALSE(CloseHandle(r));

  const HANDLE w = Open(u"C:\\f", GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  // Starts at 7 to show that a refused read still sets the count to 0, so a caller who looks only
  // at the count sees no bytes.
  DWORD read = 7;
  EXPECT_FALSE(ReadFile(w, buffer, 4, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(CloseHandle(w));

  // The last value is a handle closed just above. Nothing is opened between, so its value cannot
  // have been given out again and must be refused like the other two.
  for (const HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, w}) {
    SetLastError(kJunkError);
    EXPECT_FALSE(ReadFile(bad, buffer, 4, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(bad, buffer, 4, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    LARGE_INTEGER size;
    EXPECT_FALSE(GetFileSizeEx(bad, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

// An opener that shares nothing shuts out every later one, whatever that one asks for, and is
// itself shut out while anyone else has the file open.
TEST_F(FilesTest, ShareModesAreEmulatedWithLocks) {
  Put(u"C:\\shared.txt", "keep me");

  const HANDLE exclusive = Open(u"C:\\shared.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  struct Attempt {
    DWORD access;
    DWORD share;
    DWORD disposition;
  };
  // The first entry offers to share both ways and is still refused, since the holder's mode counts
  // too. The last two would empty the file, so the share check has to come before any truncation;
  // the content is checked after the loop.
  const Attempt attempts[] = {
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING},
      {GENERIC_READ, 0, OPEN_EXISTING},
      {GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS},
      {GENERIC_WRITE, 0, CREATE_ALWAYS},
      {GENERIC_WRITE, 0, TRUNCATE_EXISTING},
  };
  for (const Attempt& a : attempts) {
    EXPECT_EQ(Open(u"C:\\SHARED.txt", a.access, a.share, a.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "attempt " << (&a - attempts);
  }
  EXPECT_TRUE(CloseHandle(exclusive));
  EXPECT_EQ(Get(u"C:\\shared.txt"), "keep me") << "a refused open truncated the file";

  // Once the exclusive opener has closed, others get in.
  const HANDLE reader1 = Open(u"C:\\shared.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader1, INVALID_HANDLE_VALUE);
  const HANDLE reader2 = Open(u"C:\\shared.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(reader2, INVALID_HANDLE_VALUE);
  // A sharing opener keeps an exclusive one out.
  EXPECT_EQ(Open(u"C:\\shared.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(CloseHandle(reader1));
  // One of the two readers is still open. Closing one handle must not give up the hold of another
  // handle in the same process, as POSIX fcntl record locks would.
  EXPECT_EQ(Open(u"C:\\shared.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(CloseHandle(reader2));
  const HANDLE writer = Open(u"C:\\shared.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  // The junk planted by Open is replaced by ERROR_SUCCESS, so a plain open clears the last error.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(writer));
}

TEST_F(FilesTest, HardLinksAreSecondNamesTakenExclusively) {
  Put(u"C:\\file", "bytes");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
  // The folder was looked up before: the new name is found in another case.
  EXPECT_EQ(GetFileAttributesW(u"C:\\DIR\\none"), INVALID_FILE_ATTRIBUTES);
  SetLastError(kJunkError);
  // The new name comes first and the existing file second. Both the folder and the source are
  // found ignoring case.
  ASSERT_TRUE(CreateHardLinkW(u"C:\\dir\\second", u"C:\\FILE", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Get(u"C:\\DIR\\SECOND"), "bytes");
  struct stat first {};
  struct stat second {};
  ASSERT_EQ(stat((root_.Path() + "/drive_c/file").c_str(), &first), 0);
  ASSERT_EQ(stat((root_.Path() + "/drive_c/dir/second").c_str(), &second), 0);
  // The same inode and a link count of 2 show a second name for one file; a copy would have its
  // own inode and a count of 1.
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(second.st_nlink, 2u);

  // An existing name is left as it is.
  Put(u"C:\\other", "other");
  SetLastError(kJunkError);
  EXPECT_FALSE(CreateHardLinkW(u"C:\\other", u"C:\\file", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Get(u"C:\\other"), "other");
  // In order: a folder cannot be linked, the source is missing, the folder for the new name is
  // missing, and the source name is not an absolute path.
  const struct {
    const char16_t* name;
    const char16_t* existing;
    DWORD error;
  } refused[] = {
      {u"C:\\dir2", u"C:\\dir", ERROR_ACCESS_DENIED},
      {u"C:\\x", u"C:\\none", ERROR_FILE_NOT_FOUND},
      {u"C:\\none\\x", u"C:\\file", ERROR_PATH_NOT_FOUND},
      {u"C:\\x", u"relative", ERROR_INVALID_NAME},
  };
  for (const auto& r : refused) {
    SetLastError(kJunkError);
    EXPECT_FALSE(CreateHardLinkW(r.name, r.existing, nullptr)) << "case " << (&r - refused);
    EXPECT_EQ(GetLastError(), r.error) << "case " << (&r - refused);
  }

  // Removing one name leaves the file under the other.
  EXPECT_TRUE(DeleteFileW(u"C:\\file"));
  // The content stays until the last of its names is deleted.
  EXPECT_EQ(Get(u"C:\\dir\\second"), "bytes");
  EXPECT_TRUE(DeleteFileW(u"C:\\dir\\second"));
  EXPECT_TRUE(DeleteFileW(u"C:\\other"));
}

// Goes through the attributes of what exists, the errors for what does not, then the refusals of
// DeleteFileW and RemoveDirectoryW, and ends by removing everything under mixed-case names.
TEST_F(FilesTest, AttributesDeletionAndFolderRemoval) {
  Put(u"C:\\file", "x");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir", nullptr));
  Put(u"C:\\dir\\inner", "x");

  EXPECT_EQ(GetFileAttributesW(u"C:\\file"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\DIR"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir\\INNER"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\"), FILE_ATTRIBUTE_DIRECTORY);
  // SetUp makes no folder for Z:, yet its root is there; Q: in the table below is not.
  EXPECT_EQ(GetFileAttributesW(u"Z:\\"), FILE_ATTRIBUTE_DIRECTORY);
  // Taking away the write permission bits is what makes a file read-only. The attribute then
  // replaces FILE_ATTRIBUTE_ARCHIVE; the two are not combined.
  ASSERT_EQ(chmod((root_.Path() + "/drive_c/file").c_str(), 0444), 0);
  EXPECT_EQ(GetFileAttributesW(u"C:\\file"), FILE_ATTRIBUTE_READONLY);
  // The DIR entry gives the same error as dir: a folder found in another case still counts as
  // found, so only the file is missing. For network names, an unknown server gives
  // ERROR_BAD_NETPATH, and a known server without that share gives ERROR_BAD_NET_NAME.
  const struct {
    const char16_t* path;
    DWORD error;
  } missing[] = {
      {u"C:\\none", ERROR_FILE_NOT_FOUND},
      {u"C:\\none\\x", ERROR_PATH_NOT_FOUND},
      {u"C:\\dir\\none", ERROR_FILE_NOT_FOUND},
      {u"C:\\DIR\\none", ERROR_FILE_NOT_FOUND},
      {u"C:\\file\\x", ERROR_PATH_NOT_FOUND},
      {u"Q:\\x", ERROR_PATH_NOT_FOUND},
      {u"\\\\elsewhere\\share\\x", ERROR_BAD_NETPATH},
      {u"\\\\localhost\\share\\x", ERROR_BAD_NET_NAME},
      {u"relative", ERROR_INVALID_NAME},
  };
  for (const auto& m : missing) {
    SetLastError(kJunkError);
    EXPECT_EQ(GetFileAttributesW(m.path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), m.error) << "case " << (&m - missing);
  }

  SetLastError(kJunkError);
  EXPECT_FALSE(DeleteFileW(u"C:\\none"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(u"C:\\none\\x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(u"C:\\dir"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\dir"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\file"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\none"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\dir\\..\\.."));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileAttributesW(u"C:\\"), FILE_ATTRIBUTE_DIRECTORY) << "the drive folder survives";

  // The inner file has to go first, because a folder that is not empty is refused.
  EXPECT_TRUE(DeleteFileW(u"C:\\DIR\\INNER"));
  EXPECT_TRUE(RemoveDirectoryW(u"c:\\Dir"));
  // The file still has mode 0444 from above; the deletion is expected to go through all the same.
  EXPECT_TRUE(DeleteFileW(u"C:\\file"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\dir"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\file"), INVALID_FILE_ATTRIBUTES);
}

// Finds the descriptor behind the handle by searching /proc/self/fd for the file's path, then
// checks that it carries the close-on-exec flag.
TEST_F(FilesTest, FilesDoNotPassToStartedPrograms) {
  const HANDLE h = Open(u"C:\\cloexec", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The links in /proc show resolved paths, so the root must be resolved too in case it is reached
  // through a symbolic link. realpath allocates the result, which is freed once copied.
  char* real = realpath((root_.Path() + "/drive_c/cloexec").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string target = real;
  free(real);
  int found = 0;
  DIR* fds = opendir("/proc/self/fd");
  ASSERT_NE(fds, nullptr);
  while (const dirent* entry = readdir(fds)) {
    // readlink adds no terminating zero. The zeroed buffer and the size less one keep the text
    // terminated.
    char link[4096] = {};
    const std::string name = std::string("/proc/self/fd/") + entry->d_name;
    // The entries "." and ".." are no links, so readlink fails on them and they are skipped with
    // the descriptors of other files.
    if (readlink(name.c_str(), link, sizeof(link) - 1) <= 0 || target != link) continue;
    ++found;
    const int flags = fcntl(atoi(entry->d_name), F_GETFD);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
  }
  closedir(fds);
  // With no match the loop would have checked nothing and the test would pass emptily; a second
  // match would mean another descriptor on the file.
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, OpeningInAnotherCaseReachesTheSameFile) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Logs", nullptr));
  Put(u"C:\\Logs\\Today.log", "first");
  // Differs in the drive letter, the separators, the folder and the file name, and must still
  // rewrite the first file.
  Put(u"c:/LOGS/today.LOG", "second");
  EXPECT_EQ(Get(u"C:\\logs\\TODAY.log"), "second");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Logs\\today.log"), FILE_ATTRIBUTE_ARCHIVE);
  struct stat st;
  // stat matches case exactly on the file system below, so it succeeds only if a file with this
  // second spelling had been made.
  EXPECT_NE(stat((root_.Path() + "/drive_c/Logs/today.LOG").c_str(), &st), 0) << "a second file was made";
}

// Every disposition finds a file named as written and one named in another
// case alike, and tells a missing file from a missing folder.
TEST_F(FilesTest, EveryDispositionFindsTheFileAsWrittenOrInAnotherCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Notes", nullptr));
  Put(u"C:\\Notes\\Index.dat", "kept");
  struct Case {
    DWORD disposition;
    DWORD access;
    DWORD lastError;  // when the file exists
  };
  const Case cases[] = {
      {OPEN_EXISTING, GENERIC_READ, ERROR_SUCCESS},
      {OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, ERROR_ALREADY_EXISTS},
      {CREATE_NEW, GENERIC_WRITE, ERROR_FILE_EXISTS},
  };
  for (const Case& c : cases) {
    for (const char16_t* name : {u"C:\\Notes\\Index.dat", u"c:\\NOTES\\index.DAT"}) {
      // Each name is opened with the same arguments, so a difference between the two can only come
      // from how the name was looked up.
      const HANDLE h = Open(name, c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, c.disposition);
      EXPECT_EQ(GetLastError(), c.lastError) << c.disposition;
      // CREATE_NEW must refuse an existing file in either spelling. It gives no handle, so there
      // is nothing to read or close.
      if (c.disposition == CREATE_NEW) {
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        continue;
      }
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.disposition;
      char bytes[8] = {};
      DWORD got = 0;
      EXPECT_TRUE(ReadFile(h, bytes, sizeof bytes, &got, nullptr));
      EXPECT_EQ(std::string(bytes, got), "kept");
      EXPECT_TRUE(CloseHandle(h));
    }
  }
  EXPECT_EQ(Get(u"C:\\Notes\\Index.dat"), "kept");
  EXPECT_EQ(Open(u"C:\\Notes\\Other.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(u"C:\\Gone\\Index.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder is no file, named as written or not.
  for (const char16_t* name : {u"C:\\Notes", u"C:\\notes"}) {
    EXPECT_EQ(Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

// Writers killed in the middle of a rewrite leave their temporary files; the
// next rewrite of the same target removes those that are old enough and not
// held by a live writer, and nothing else.
TEST_F(FilesTest, TemporaryFilesOfKilledWritersAreReclaimedByTheNextRewrite) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Config", nullptr));
  const std::string folder = root_.Path() + "/drive_c/Config";
  // One mebibyte makes each rewrite long enough for a kill to have a chance of landing inside it.
  const std::string big(1 << 20, 'x');
  ASSERT_TRUE(platform::ReplaceFileContents(u"C:\\Config\\a.ini", "start", 5));
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child must not leave this loop, or it would run the rest of the test and the fixture's
      // cleanup on the parent's files. Only SIGKILL ends it.
      for (;;) platform::ReplaceFileContents(u"C:\\Config\\a.ini", big.data(), big.size());
    }
    // The delay grows from 2000 to 11500 microseconds over the rounds, to hit the writer at
    // different points.
    usleep(static_cast<useconds_t>(2000 + round * 500));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the writer is really gone, and its locks with it, so nothing is still writing
    // when the next round starts.
    waitpid(child, &status, 0);
  }
  // Planted besides what the kills left: one of another target, one of a
  // live writer (held), one not of the pattern.
  const std::string other = folder + "/b.ini.~0123456789abcdef.tmp";
  const std::string held = folder + "/a.ini.~fedcba9876543210.tmp";
  const std::string unrelated = folder + "/a.ini.~zz.tmp";
  // The fourth name, ending in aa, has the full pattern, belongs to a.ini and is held by nobody:
  // the one planted file that has to go.
  for (const std::string& path : {other, held, unrelated, folder + "/a.ini.~00000000000000aa.tmp"}) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << path;
    close(fd);
  }
  // A flock belongs to the open file, not to the process, so this one keeps out the rewrite below
  // even though both run in the same process.
  const int holder = open(held.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  // Sorted because readdir gives no fixed order, while the lists are compared whole.
  const auto names = [&folder] {
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
      if (entry->d_name[0] != '.') out.emplace_back(entry->d_name);
    }
    if (dir != nullptr) closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
  };
  // Fresh temporary files stay: their writers may still be at work.
  ASSERT_TRUE(platform::ReplaceFileContents(u"C:\\Config\\a.ini", "fresh", 5));
  // a.ini and the four planted files; the killed writers may have left more, so the number is a
  // lower bound.
  EXPECT_GE(names().size(), 5u);

  // Ten minutes later they are stale.
  const time_t old = time(nullptr) - 11 * 60;
  // Every file is aged, also those that must stay, so their survival below cannot be put down to
  // being fresh.
  for (const std::string& name : names()) {
    const struct timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, 0), 0);
  }
  ASSERT_TRUE(platform::ReplaceFileContents(u"C:\\Config\\a.ini", "after", 5));
  EXPECT_EQ(Get(u"C:\\Config\\a.ini"), "after");
  // The second name is saved by its lock, the third by not matching the pattern and the fourth by
  // belonging to b.ini. The aa file and whatever the kills left are gone.
  EXPECT_EQ(names(), (std::vector<std::string>{"a.ini", "a.ini.~fedcba9876543210.tmp", "a.ini.~zz.tmp",
                                               "b.ini.~0123456789abcdef.tmp"}));
  // Closing releases the lock, so the descriptor has to stay open until the rewrite has been
  // checked.
  close(holder);
}

// A rewrite not flushed to disk is still whole for every reader: writers
// killed at random points leave the old content or the new one, never a mix.
TEST_F(FilesTest, AnUnflushedRewriteKilledPartWayLeavesTheOldOrTheNewContent) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Out", nullptr));
  // The two contents differ in letter and in length, so neither a partial file nor a mixture can
  // equal one of them.
  const std::string first(256 * 1024, 'a');
  const std::string second(512 * 1024, 'b');
  ASSERT_TRUE(platform::ReplaceFileContents(u"C:\\Out\\r.dat", first.data(), first.size(),
                                            platform::FileDurability::kProcessEnd));
  EXPECT_EQ(Get(u"C:\\Out\\r.dat"), first);
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Starts with the second content because the file holds the first; every rewrite then
      // changes it.
      for (int i = 0;; ++i) {
        const std::string& bytes = i % 2 == 0 ? second : first;
        platform::ReplaceFileContents(u"C:\\Out\\r.dat", bytes.data(), bytes.size(),
                                      platform::FileDurability::kProcessEnd);
      }
    }
    // From 1000 to 6700 microseconds over the twenty rounds.
    usleep(static_cast<useconds_t>(1000 + round * 300));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = Get(u"C:\\Out\\r.dat");
    // Prints the size only, as the content can be half a mebibyte.
    ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
  }
}

// A copy to a new name does not list its folder each time (filling a folder
// would be quadratic), yet the temporary file of a killed copy is still
// removed once it is stale, by a copy to the same name.
TEST_F(FilesTest, TemporaryFilesOfKilledCopiesAreReclaimedWithoutListingForEveryCopy) {
  struct timespec real;
  clock_gettime(CLOCK_REALTIME, &real);
  // The virtual clock starts at the real time, in ticks of 100 nanoseconds (seconds times
  // 10000000, plus a fixed offset). The planted file gets its time from the real file system, so
  // with another start it would not look fresh.
  platform::ScopedVirtualClock virtualClock(116444736000000000ull + static_cast<ULONGLONG>(real.tv_sec) * 10000000ull);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Source", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Dest", nullptr));
  ASSERT_TRUE(platform::ReplaceFileContents(u"C:\\Source\\a.bin", "bytes", 5));
  const std::string folder = root_.Path() + "/drive_c/Dest";
  // Named as a leftover of a copy to b.bin, a name no copy uses until the end of the test.
  const std::string left = folder + "/b.bin.~0123456789abcdef.tmp";
  const int fd = open(left.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  close(fd);

  // Fresh: a writer may still be at work on it.
  ASSERT_TRUE(CopyFileW(u"C:\\Source\\a.bin", u"C:\\Dest\\a1.bin", TRUE));
  struct stat st;
  EXPECT_EQ(stat(left.c_str(), &st), 0);
  for (int i = 0; i < 50; ++i) {
    // Gives fifty different names: 0 is nAa.bin, 25 is nZa.bin, 26 is nAb.bin and 49 is nXb.bin.
    // They must differ because the copies are told to fail if the target exists.
    const std::u16string name = u"C:\\Dest\\n" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u".bin";
    ASSERT_TRUE(CopyFileW(u"C:\\Source\\a.bin", name.c_str(), TRUE));
  }

  // Stale once the period has passed: the next copy to its name removes it.
  virtualClock.clock().Advance(11 * 60 * 1000);
  ASSERT_TRUE(CopyFileW(u"C:\\Source\\a.bin", u"C:\\Dest\\b.bin", TRUE));
  EXPECT_NE(stat(left.c_str(), &st), 0) << "the killed copy's temporary file is still there";
  EXPECT_EQ(Get(u"C:\\Dest\\b.bin"), "bytes");
}

// A folder of files written once under fresh names (answers, requests): the
// temporary files their killed writers left go by a sweep of the folder,
// whatever file each was to replace, once stale and no longer held.
TEST_F(FilesTest, StaleTemporaryFilesOfAnyTargetAreReclaimedFromAFolder) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Out", nullptr));
  const std::string folder = root_.Path() + "/drive_c/Out";
  // Only the first two are to go. The others stay for one reason each: held under a lock, too
  // fresh, wrong characters after the tilde, no target name before the pattern, and no temporary
  // file at all.
  const std::vector<std::string> planted = {"r1.dat.~0123456789abcdef.tmp",
                                            "r2.prc.~00000000000000aa.tmp",
                                            "held.dat.~fedcba9876543210.tmp",
                                            "fresh.dat.~1111111111111111.tmp",
                                            "r3.dat.~zz.tmp",
                                            ".~0123456789abcdef.tmp",
                                            "r4.dat"};
  const time_t old = time(nullptr) - 11 * 60;
  for (const std::string& name : planted) {
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << path;
    close(fd);
    // This file keeps the time of its creation; the rest are set back eleven minutes.
    if (name.rfind("fresh", 0) == 0) continue;
    const struct timespec times[2] = {{old, 0}, {old, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  const int holder = open((folder + "/held.dat.~fedcba9876543210.tmp").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  SetLastError(kJunkError);
  platform::ReclaimStaleTemporaryFiles(u"C:\\Out\\");
  // The sweep must leave the caller's last error alone, so the planted value is expected to
  // survive here.
  EXPECT_EQ(GetLastError(), kJunkError);
  std::vector<std::string> left;
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = readdir(dir)) {
    // Skips just the two folder entries by their full names, because one of the expected survivors
    // starts with a dot itself.
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") left.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".~0123456789abcdef.tmp", "fresh.dat.~1111111111111111.tmp",
                                            "held.dat.~fedcba9876543210.tmp", "r3.dat.~zz.tmp", "r4.dat"}));
  close(holder);
}

// Covers a new file, a rewrite under another case, empty content and three refusals, and ends by
// counting what the folder holds.
TEST_F(FilesTest, ReplacingContentsIsAllOrNothing) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Config", nullptr));
  const std::string folder = root_.Path() + "/drive_c/Config";

  SetLastError(kJunkError);
  ASSERT_TRUE(platform::ReplaceFileContents(u"C:\\Config\\a.xml", "first", 5));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Get(u"C:\\Config\\a.xml"), "first");

  // A rewrite through a temporary file puts a new file under the name, so the old permissions last
  // only if they are carried over.
  ASSERT_EQ(chmod((folder + "/a.xml").c_str(), 0640), 0);
  ASSERT_TRUE(platform::ReplaceFileContents(u"c:\\CONFIG\\A.XML", "second!", 7));
  EXPECT_EQ(Get(u"C:\\Config\\a.xml"), "second!");
  struct stat st;
  ASSERT_EQ(stat((folder + "/a.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file's permissions are kept";

  // A null pointer is accepted when the size is 0 and empties the file; with size 3, further down,
  // it is refused as a bad parameter.
  ASSERT_TRUE(platform::ReplaceFileContents(u"C:\\Config\\a.xml", nullptr, 0));
  EXPECT_EQ(Get(u"C:\\Config\\a.xml"), "");

  // Failures leave the target as it was.
  EXPECT_FALSE(platform::ReplaceFileContents(u"C:\\Missing\\a.xml", "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(platform::ReplaceFileContents(u"C:\\Config", "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(platform::ReplaceFileContents(u"C:\\Config\\a.xml", nullptr, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // No temporary file is left behind.
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  int entries = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++entries;
  }
  closedir(dir);
  // Only a.xml is left, which also shows that the rewrite as A.XML made no second file.
  EXPECT_EQ(entries, 1);
}

}  // namespace

namespace {

// Writes at an offset land there whole, leave the file pointer where it
// was, and are refused on a handle opened for reading only.
TEST_F(FilesTest, WritesAtAnOffset) {
  Put(u"C:\\at.txt", "abcdef");
  const HANDLE h = Open(u"C:\\at.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char first = 0;
  DWORD read = 0;
  // Moves the file pointer to 1, a place neither the start nor the end of a later write would
  // leave it at.
  ASSERT_TRUE(ReadFile(h, &first, 1, &read, nullptr));
  EXPECT_TRUE(platform::WriteFileAt(h, 0, "XY", 2));
  // The file has 6 bytes, so offsets 6 and 7 become the gap and the length becomes 9.
  EXPECT_TRUE(platform::WriteFileAt(h, 8, "Z", 1));  // past the end: the gap reads as zeros
  char next = 0;
  ASSERT_TRUE(ReadFile(h, &next, 1, &read, nullptr));
  EXPECT_EQ(next, 'Y');  // the file pointer stayed after the first byte
  EXPECT_TRUE(CloseHandle(h));
  // The length is given because the two zero bytes would otherwise end the string after "XYcdef".
  EXPECT_EQ(Get(u"C:\\at.txt"), std::string("XYcdef\0\0Z", 9));

  const HANDLE reader = Open(u"C:\\at.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  SetLastError(kJunkError);
  EXPECT_FALSE(platform::WriteFileAt(reader, 0, "Q", 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(reader));
}

// A folder locked as itself, with or without its trailing separator and
// named in any case, is the lock taken through the name of a file in it; a
// missing folder gives none.
TEST_F(FilesTest, FolderLockedByItsOwnName) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\keys", nullptr));
  const std::string folder = root_.Path() + "/drive_c/keys";
  for (const char16_t* name : {u"C:\\keys\\", u"C:\\keys", u"c:\\KEYS\\"}) {
    // Lives for one turn of the loop, so the lock is released before the next spelling takes it
    // again.
    const platform::FolderWriteLock lock(name, platform::FolderWriteLock::Names::kFolder);
    ASSERT_TRUE(lock.IsLocked());
    // Opens the folder a second time, since flock works between separate opens even within one
    // process. This makes the lock visible from outside the class.
    const int other = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the call fail at once; without it the test would wait for a lock that it holds
    // itself.
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the folder itself is locked";
    close(other);
  }
  // Without the second argument the last part is taken as a file name and its folder is locked. No
  // file called lock is made here, so the name need not exist.
  for (const char16_t* name : {u"C:\\keys\\lock", u"C:\\Keys\\lock"}) {
    const platform::FolderWriteLock byFile(name);
    ASSERT_TRUE(byFile.IsLocked());
    const int other = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  }
  const platform::FolderWriteLock missing(u"C:\\nothing\\", platform::FolderWriteLock::Names::kFolder);
  EXPECT_FALSE(missing.IsLocked());
}

}  // namespace
