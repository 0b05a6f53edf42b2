// Folder change notifications: name changes signalling until re-armed, the
// names that came (or that they cannot all be told), watches all closed in
// the end (a forked child closing its own), and bad arguments refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/waits.h"

namespace {

class ChangeNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/drive_c/In/sub"); }
  std::string Linux(const std::string& name) const { return m_root.Path() + "/drive_c/In/" + name; }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
};

TEST_F(ChangeNotificationTest, NameChangesSignalUntilRearmed) {
  HANDLE handle = FindFirstChangeNotificationW(u"C:\\In\\", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // Nothing changed: the wait ends after its virtual time.
  const ULONGLONG before = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(handle, 500), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - before, 500u);

  std::ofstream(Linux("a.tmp")) << "x";
  EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  // Stays signalled until re-armed.
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(FindNextChangeNotification(handle));
  EXPECT_EQ(WaitForSingleObject(handle, 100), WAIT_TIMEOUT);

  // A rename into the name is a name change; so is a removal.
  std::filesystem::rename(Linux("a.tmp"), Linux("a.dat"));
  EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(FindNextChangeNotification(handle));
  std::filesystem::remove(Linux("a.dat"));
  EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(FindNextChangeNotification(handle));

  // A change inside a sub-folder is not seen (the caller rescans).
  std::ofstream(Linux("sub/b.dat")) << "x";
  EXPECT_EQ(WaitForSingleObject(handle, 100), WAIT_TIMEOUT);

  EXPECT_TRUE(FindCloseChangeNotification(handle));
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ChangeNotificationTest, ArrivalsNameTheFilesThatCameSinceTheLastRearm) {
  HANDLE handle = FindFirstChangeNotificationW(u"C:\\In\\", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  std::vector<std::u16string> arrived;
  BOOL complete = FALSE;
  // A file made, one renamed in from a temporary name, one from another
  // folder; a removal, a rename away and a new folder name nothing.
  std::ofstream(Linux("a.tmp")) << "x";
  std::filesystem::rename(Linux("a.tmp"), Linux("a.dat"));
  std::ofstream(Linux("sub/b.dat")) << "x";
  std::filesystem::rename(Linux("sub/b.dat"), Linux("B.dat"));
  std::filesystem::remove(Linux("a.dat"));
  std::filesystem::rename(Linux("B.dat"), Linux("sub/b.dat"));
  std::filesystem::create_directory(Linux("c.dat"));
  ASSERT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(FindNextChangeNotificationArrivals(handle, arrived, complete));
  EXPECT_TRUE(complete);
  EXPECT_EQ(arrived, (std::vector<std::u16string>{u"a.tmp", u"a.dat", u"B.dat"}));
  // Re-armed: nothing more came.
  EXPECT_EQ(WaitForSingleObject(handle, 100), WAIT_TIMEOUT);
  ASSERT_TRUE(FindNextChangeNotificationArrivals(handle, arrived, complete));
  EXPECT_TRUE(complete);
  EXPECT_TRUE(arrived.empty());

  // A name without a text form is left to a look at the folder.
  std::ofstream(Linux("bad\xff.dat")) << "x";
  ASSERT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(FindNextChangeNotificationArrivals(handle, arrived, complete));
  EXPECT_FALSE(complete);
  EXPECT_TRUE(arrived.empty());

  // More files than the watch's queue holds: it can no longer tell them
  // all. (The queue's length is the system's; a long one is left alone.)
  int queued = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  if (queued > 0 && queued <= 65536) {
    for (int i = 0; i <= queued; ++i) {
      const int file = ::open(Linux(std::to_string(i) + ".dat").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(file, 0);
      ::close(file);
    }
    ASSERT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextChangeNotificationArrivals(handle, arrived, complete));
    EXPECT_FALSE(complete);
  }

  // The folder itself going away: the watch can no longer tell.
  std::filesystem::remove_all(m_root.Path() + "/drive_c/In");
  ASSERT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(FindNextChangeNotificationArrivals(handle, arrived, complete));
  EXPECT_FALSE(complete);
  EXPECT_TRUE(FindCloseChangeNotification(handle));
  EXPECT_FALSE(FindNextChangeNotificationArrivals(nullptr, arrived, complete));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The watches this process holds open on the folder. Only the folder's own
// count is taken: a watch that an earlier test closed may still wait for the
// closing thread (on a loaded machine for a while), and it watches that
// test's folder, which is gone.
int OpenWatches(const std::string& folder) {
  struct stat folderStat {};
  if (stat(folder.c_str(), &folderStat) != 0) return -1;
  char inode[32];
  std::snprintf(inode, sizeof inode, " ino:%llx ", static_cast<unsigned long long>(folderStat.st_ino));
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (error || target.string() != "anon_inode:inotify") continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("inotify wd:", 0) == 0 && (line + " ").find(inode) != std::string::npos) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// Waits (real time, bounded) until the process holds `count` watches on the
// folder.
bool WatchesBecome(const std::string& folder, int count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (OpenWatches(folder) != count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(ChangeNotificationTest, ClosedWatchesAreAllClosedInTheEndAndAForkedChildClosesItsOwn) {
  const std::string folder = m_root.Path() + "/drive_c/In";
  const int before = OpenWatches(folder);
  ASSERT_EQ(before, 0);
  HANDLE kept = FindFirstChangeNotificationW(u"C:\\In\\", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(kept, INVALID_HANDLE_VALUE);
  ASSERT_EQ(OpenWatches(folder), 1) << "a watch is counted while it is open";
  ASSERT_TRUE(FindCloseChangeNotification(kept));
  for (int i = 0; i < 40; ++i) {
    HANDLE handle = FindFirstChangeNotificationW(u"C:\\In\\", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << i;
    ASSERT_TRUE(FindCloseChangeNotification(handle));
  }
  EXPECT_TRUE(WatchesBecome(folder, before))
      << OpenWatches(folder) << " watches left open after 30 seconds of real time";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int held = OpenWatches(folder);
    HANDLE handle = FindFirstChangeNotificationW(u"C:\\In\\", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (handle == INVALID_HANDLE_VALUE || OpenWatches(folder) != held + 1) _exit(2);
    FindCloseChangeNotification(handle);
    _exit(OpenWatches(folder) == held ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's watch is closed when it closes it";
}

TEST_F(ChangeNotificationTest, BadArgumentsAreRefused) {
  EXPECT_EQ(FindFirstChangeNotificationW(u"C:\\Missing\\", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstChangeNotificationW(u"C:\\In\\", FALSE, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(FindNextChangeNotification(nullptr));
  EXPECT_FALSE(FindCloseChangeNotification(nullptr));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

}  // namespace
