// Waiting for file arrivals: a waiter woken for its own names only, waiters of
// one folder sharing its watch, a few folders nobody waits on kept watched,
// an arrival before the wait kept, and a gone or missing folder turning waits
// into sleeps.
#include "platform/win32/arrivals.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/clock.h"
#include "platform/win32/paths.h"

namespace {

// Long enough on the virtual clock that only a missed wake runs it out: each
// of its steps looks for a real millisecond at least.
constexpr DWORD kLong = 3600000;

class ArrivalWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(m_root.Path() + "/drive_c/Out"); }
  std::string Linux(const char* name) const { return m_root.Path() + "/drive_c/Out/" + name; }
  void Write(const char* name) const { std::ofstream(Linux(name)) << "x"; }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
};

TEST_F(ArrivalWatchTest, WakesForItsOwnNamesOnly) {
  platform::ArrivalWatch watch(u"C:\\Out\\", {u"Req1.prc", u"Req1.dat"});
  ASSERT_TRUE(watch.Watching());
  // Nothing came: the wait ends after its time on the clock.
  const ULONGLONG before = GetTickCount64();
  EXPECT_FALSE(watch.Wait(500));
  EXPECT_GE(GetTickCount64() - before, 500u);
  // Another request's answer wakes nobody else.
  Write("Req2.prc");
  EXPECT_FALSE(watch.Wait(500));
  // Its own, created under another case, and moved in.
  Write("REQ1.PRC");
  EXPECT_TRUE(watch.Wait(kLong));
  Write("Req1.tmp");
  std::filesystem::rename(Linux("Req1.tmp"), Linux("Req1.dat"));
  EXPECT_TRUE(watch.Wait(kLong));
  // A wake is taken once.
  EXPECT_FALSE(watch.Wait(500));
}

TEST_F(ArrivalWatchTest, WaitersOfOneFolderShareItsWatch) {
  platform::ArrivalWatch first(u"C:\\Out\\", {u"a.dat"});
  {
    platform::ArrivalWatch second(u"c:\\out", {u"b.dat"});
    ASSERT_TRUE(second.Watching());
    Write("b.dat");
    EXPECT_TRUE(second.Wait(kLong));
    EXPECT_FALSE(first.Wait(200));
  }
  // The other waiter's end leaves the folder watched for the first.
  Write("a.dat");
  EXPECT_TRUE(first.Wait(kLong));
}

// Whether this process watches the folder through any inotify instance.
bool Watched(const std::string& folder) {
  struct stat folderStat {};
  if (stat(folder.c_str(), &folderStat) != 0) return false;
  char inode[32];
  std::snprintf(inode, sizeof inode, " ino:%llx ", static_cast<unsigned long long>(folderStat.st_ino));
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:inotify" || error) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("inotify wd:", 0) == 0 && (line + " ").find(inode) != std::string::npos) return true;
    }
  }
  return false;
}

TEST_F(ArrivalWatchTest, AFolderNobodyWaitsOnStaysWatchedForTheNextWaiterAndFewAreKept) {
  const std::string out = m_root.Path() + "/drive_c/Out";
  { platform::ArrivalWatch watch(u"C:\\Out\\", {u"a.dat"}); }
  EXPECT_TRUE(Watched(out)) << "the watch went with its last waiter";
  // The next waiter on the folder is woken through the kept watch.
  {
    platform::ArrivalWatch watch(u"C:\\Out\\", {u"a.dat"});
    Write("a.dat");
    EXPECT_TRUE(watch.Wait(kLong));
  }
  // Waits on many other folders, one after another: the oldest kept watch
  // goes.
  for (int i = 0; i < 10; ++i) {
    const std::string name = "Other" + std::to_string(i);
    std::filesystem::create_directories(m_root.Path() + "/drive_c/" + name);
    platform::ArrivalWatch watch(u"C:\\" + std::u16string(name.begin(), name.end()), {u"a.dat"});
    EXPECT_TRUE(watch.Watching());
  }
  EXPECT_FALSE(Watched(out)) << "idle watches are kept without limit";
  EXPECT_TRUE(Watched(m_root.Path() + "/drive_c/Other9"));
}

TEST_F(ArrivalWatchTest, ArrivalBeforeTheWaitIsKept) {
  platform::ArrivalWatch watch(u"C:\\Out\\", {u"a.dat"});
  Write("a.dat");
  // The file came between the caller's look and its wait: the wait ends.
  EXPECT_TRUE(watch.Wait(kLong));
}

TEST_F(ArrivalWatchTest, FolderGoneWakesThenWaitsAreSleeps) {
  platform::ArrivalWatch watch(u"C:\\Out\\", {u"a.dat"});
  ASSERT_TRUE(watch.Watching());
  std::filesystem::remove_all(m_root.Path() + "/drive_c/Out");
  EXPECT_TRUE(watch.Wait(kLong));
  const ULONGLONG before = GetTickCount64();
  EXPECT_FALSE(watch.Wait(300));
  EXPECT_GE(GetTickCount64() - before, 300u);
}

TEST_F(ArrivalWatchTest, MissingFolderIsNotWatchedAndWaitsSleep) {
  platform::ArrivalWatch watch(u"C:\\Missing\\", {u"a.dat"});
  EXPECT_FALSE(watch.Watching());
  const ULONGLONG before = GetTickCount64();
  EXPECT_FALSE(watch.Wait(250));
  EXPECT_GE(GetTickCount64() - before, 250u);
}

}  // namespace
