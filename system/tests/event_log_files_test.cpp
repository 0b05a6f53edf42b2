// Event-log files: the log block and its records, deleting a log's files,
// and trimming a log while other threads append to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "infoblock/classes.h"
#include "infoblock/errors.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/event_log.h"
#include "system/file_system.h"

namespace {

class EventLogFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c/logs");
  }
  std::string Linux(const std::string& name) const { return m_root.Path() + "/drive_c/logs/" + name; }

  platform::ScopedMachineRoot m_root;
};

TEST_F(EventLogFilesTest, NewBlocksAndTheErrorCodesRecord) {
  CZIBVOKEventLogFile log;
  EXPECT_TRUE(log.GetEventLogItemsKeepInternal());
  EXPECT_EQ(log.GetEvents().GetCount(), 0);

  CZIBVOKEventLogFileCompletedWithErrors completed;
  EXPECT_EQ(completed.GetLogEventErrors().GetCount(), 0);
  for (DWORD code : {16000115u, 5u, 16000128u}) completed.GetLogEventErrors().Add(code);
  CVOKString text;
  ASSERT_TRUE(completed.GetLogEventErrors().SaveToText(text));
  CZIBVOKEventLogFileCompletedWithErrors read;
  ASSERT_TRUE(read.GetLogEventErrors().LoadFromText(text));
  ASSERT_EQ(read.GetLogEventErrors().GetCount(), 3);
  EXPECT_EQ(read.GetLogEventErrors().GetAt(0), 16000115u);
  EXPECT_EQ(read.GetLogEventErrors().GetAt(1), 5u);
  EXPECT_EQ(read.GetLogEventErrors().GetAt(2), 16000128u);
}

TEST_F(EventLogFilesTest, DeletingALogRemovesItsReportFile) {
  std::ofstream(Linux("run.htm")) << "report";
  CZIBVOKEventLogFile log;
  log.GetReportFile().SetFullPath(u"C:\\logs\\run.htm");
  CZAVOKLogFileDelete remove;
  ASSERT_TRUE(remove.Run(&log, FALSE));
  EXPECT_FALSE(std::filesystem::exists(Linux("run.htm")));
  // Files that are gone, or a log without a report path: still a success.
  EXPECT_TRUE(remove.Run(&log, FALSE));
  CZIBVOKEventLogFile bare;
  EXPECT_TRUE(remove.Run(&bare, FALSE));
  // Anything but a log is refused.
  CVOKInfoBlock other;
  EXPECT_FALSE(remove.Run(&other, FALSE));
  EXPECT_TRUE(remove.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
}

// Appending threads and a trimming thread on one log: every line that stays
// is whole, and each thread's lines that stay are its last ones, in order,
// without a gap (a trim drops only the oldest lines).
TEST_F(EventLogFilesTest, TrimmingWhileOtherThreadsAppendLosesAndTearsNothing) {
  constexpr int kThreads = 4;
  constexpr int kLines = 40;
  const CString path(u"C:\\logs\\service.log");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      CVOKFileSystem files;
      CZIBVOKFile log;
      log.SetFullPath(path);
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " end";
        ASSERT_TRUE(files.FileWriteText(&log, CVOKString(CString(std::u16string(line.begin(), line.end()))), TRUE));
      }
    });
  }
  std::thread trimmer([&] {
    CVOKFileSystem files;
    CZIBVOKFile log;
    log.SetFullPath(path);
    for (int i = 0; i < 20; ++i) {
      if (std::filesystem::exists(Linux("service.log"))) {
        EXPECT_TRUE(files.TrimUnicodeFile(&log, 2000));
      }
      std::this_thread::yield();
    }
  });
  for (std::thread& thread : threads) thread.join();
  trimmer.join();

  CVOKFileSystem files;
  CZIBVOKFile log;
  log.SetFullPath(path);
  CVOKArrayString lines;
  ASSERT_TRUE(files.FileReadLines(&log, lines));
  ASSERT_GT(lines.GetCount(), 0);
  std::map<int, std::vector<int>> seen;
  for (INT i = 0; i < lines.GetCount(); ++i) {
    const std::string line = lines.GetAt(i).GetCString().ToUtf8();
    int thread = -1;
    int number = -1;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %3s", &thread, &number, tail), 3) << line;
    ASSERT_STREQ(tail, "end") << line;
    seen[thread].push_back(number);
  }
  for (const auto& [thread, numbers] : seen) {
    EXPECT_EQ(numbers.back(), kLines - 1) << thread;
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << thread;
  }
  // The last line written is always there (a thread whose lines were all
  // trimmed away had finished before the others).
  EXPECT_FALSE(seen.empty());
}

}  // namespace
