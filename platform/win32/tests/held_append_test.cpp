// The kept log file: appends only while the kept file is the one at the path,
// every change at the path seen by the next step, other writers counted, a
// moved folder mapped anew, and a forked child waiting for its parent's step.
#include "platform/win32/held_append.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

// The folder of a test: drive C with a folder Logs holding App.log.
class HeldAppendFileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_drive = m_root.Path() + "/drive_c";
    ASSERT_EQ(::mkdir(m_drive.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
  }
  std::string Folder() const { return m_drive + "/Logs"; }
  std::string File() const { return Folder() + "/App.log"; }
  // A step by path that makes the file, then keeps it.
  void StartKept(const std::string& text) {
    DWORD64 size = 0;
    held.Begin(kPath, size);
    WriteAll(File(), text);
    held.Keep();
    held.End();
  }
  // One step that appends text to the kept file; FALSE when the kept file
  // was not the one at the path.
  bool Step(const std::string& text, DWORD64* sizeAtStart = nullptr) {
    DWORD64 size = 0;
    const BOOL kept = held.Begin(kPath, size);
    if (sizeAtStart != nullptr) *sizeAtStart = size;
    if (kept) {
      EXPECT_TRUE(held.Append(text.data(), text.size()));
    }
    held.End();
    return kept != FALSE;
  }

  static constexpr const char16_t* kPath = u"C:\\Logs\\App.log";
  platform::ScopedMachineRoot m_root;
  std::string m_drive;
  platform::HeldAppendFile held;
};

// Whatever an administrator or another writer does to the file between two
// steps, the very next step sees it: no change is left for a later step to
// find, however many changes follow one another.
TEST_F(HeldAppendFileFolderTest, EveryChangeOfTheFileAtThePathIsSeenByTheNextStep) {
  const std::string aside = Folder() + "/Aside.log";
  const std::string other = Folder() + "/Other.log";
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"renamed away", [&] { std::filesystem::rename(File(), aside); }},
      {"removed", [&] { std::filesystem::remove(File()); }},
      {"replaced by a rename over it",
       [&] {
         WriteAll(other, "o");
         std::filesystem::rename(other, File());
       }},
      {"removed and made again",
       [&] {
         std::filesystem::remove(File());
         WriteAll(File(), "n");
       }},
      {"linked elsewhere and removed",
       [&] {
         std::filesystem::remove(aside);
         std::filesystem::create_hard_link(File(), aside);
         std::filesystem::remove(File());
       }},
  };
  for (int round = 0; round < 20; ++round) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + " in round " + std::to_string(round));
      StartKept("a");
      ASSERT_TRUE(Step("b"));
      ASSERT_TRUE(Step("c"));
      EXPECT_EQ(ReadAll(File()), "abc");
      change.apply();
      EXPECT_FALSE(Step("x"));
      EXPECT_EQ(ReadAll(File()).find('x'), std::string::npos);
    }
  }
}

// Files made, renamed and removed beside the file leave it kept; the size a
// step begins with counts what other writers appended meanwhile.
TEST_F(HeldAppendFileFolderTest, OtherNamesLeaveTheFileKeptAndTheSizeCountsOtherWriters) {
  StartKept("a");
  const int other = ::open(File().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(other, 0);
  for (int round = 0; round < 10; ++round) {
    WriteAll(Folder() + "/Config.xml", "x");
    std::filesystem::rename(Folder() + "/Config.xml", Folder() + "/Config.bak");
    std::filesystem::remove(Folder() + "/Config.bak");
    ASSERT_EQ(::write(other, "12345", 5), 5);
    DWORD64 size = 0;
    ASSERT_TRUE(Step("b", &size));
    EXPECT_EQ(size, 1u + 6u * static_cast<unsigned>(round) + 5u);
  }
  ::close(other);
  EXPECT_EQ(ReadAll(File()).size(), 61u);
}

// The folder moved away (and a new one made under its name) is not the log's
// folder any more: the next step maps the path anew.
TEST_F(HeldAppendFileFolderTest, AFolderMovedAwayIsMappedAnew) {
  StartKept("a");
  ASSERT_TRUE(Step("b"));
  std::filesystem::rename(Folder(), m_drive + "/Old");
  ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
  EXPECT_FALSE(Step("x"));
  StartKept("n");
  ASSERT_TRUE(Step("m"));
  EXPECT_EQ(ReadAll(File()), "nm");
  EXPECT_EQ(ReadAll(m_drive + "/Old/App.log"), "ab");
}

// A child forked from a writer in the middle of a step does not share its
// parent's lock: its step waits until the parent's has ended.
TEST_F(HeldAppendFileFolderTest, AForkedChildWaitsForItsParentsStep) {
  StartKept("a");
  DWORD64 size = 0;
  ASSERT_TRUE(held.Begin(kPath, size));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DWORD64 childSize = 0;
    const BOOL kept = held.Begin(kPath, childSize);
    bool written = false;
    if (kept) {
      written = held.Append("c", 1) != FALSE;
    } else {
      const int fd = ::open(File().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      written = fd >= 0 && ::write(fd, "c", 1) == 1;
      held.Keep();
    }
    held.End();
    ::_exit(written ? 0 : 1);
  }
  EXPECT_TRUE(held.Append("p", 1));
  ::usleep(50 * 1000);  // time for the child to reach its step
  EXPECT_TRUE(held.Append("q", 1));
  held.End();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(File()), "apqc");
}

}  // namespace
