// Event-log files: the log block and its records, deleting a log's files,
// and trimming a log while other threads or processes append to it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/errors/error_list.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/files/event_log_files.h"
#include "config/filesystem/file_system.h"

namespace {

std::string LogErrorsOf(const CVOKErrors& errors) {
  std::string text;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) text += std::to_string(errors.GetError(i)->GetCode()) + "; ";
  return text;
}

class EventLogFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c/logs");
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
  }
  std::string Linux(const std::string& name) const { return m_root.Path() + "/drive_c/logs/" + name; }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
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

// Deleting a log removes its configuration file in the settings folder and
// then its report file; files that are already gone count as deleted.
TEST_F(EventLogFilesTest, DeletingALogRemovesItsConfigurationAndReportFiles) {
  std::filesystem::create_directories(m_root.Path() + "/drive_c/Settings");
  const std::string config = m_root.Path() + "/drive_c/Settings/1300023400000042.dat";
  std::ofstream(config) << "<config/>";
  std::ofstream(Linux("run.htm")) << "report";
  CZIBVOKEventLogFile log;
  log.SetConfigID(42);
  log.GetReportFile().SetFullPath(u"C:\\logs\\run.htm");
  CZAVOKLogFileDelete remove;
  ASSERT_TRUE(remove.Run(&log, FALSE)) << LogErrorsOf(remove);
  EXPECT_FALSE(std::filesystem::exists(config));
  EXPECT_FALSE(std::filesystem::exists(Linux("run.htm")));
  // Files that are gone: still a success.
  EXPECT_TRUE(remove.Run(&log, FALSE)) << LogErrorsOf(remove);
  // Without a report path only the configuration file goes.
  std::ofstream(config) << "<config/>";
  CZIBVOKEventLogFile bare;
  bare.SetConfigID(42);
  EXPECT_TRUE(remove.Run(&bare, FALSE)) << LogErrorsOf(remove);
  EXPECT_FALSE(std::filesystem::exists(config));
  // A log without a ConfigID has no configuration file: its report file goes.
  std::ofstream(Linux("solo.htm")) << "report";
  CZIBVOKEventLogFile solo;
  solo.GetReportFile().SetFullPath(u"C:\\logs\\solo.htm");
  EXPECT_TRUE(remove.Run(&solo, FALSE)) << LogErrorsOf(remove);
  EXPECT_FALSE(std::filesystem::exists(Linux("solo.htm")));
  // Anything but a log is refused.
  CVOKInfoBlock other;
  EXPECT_FALSE(remove.Run(&other, FALSE));
  EXPECT_TRUE(remove.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
}

// A configuration file that cannot be deleted fails the action with the
// log's errors and leaves the report file in place.
TEST_F(EventLogFilesTest, AConfigurationFileThatStaysKeepsTheReportFile) {
  // A folder where the configuration file should be cannot be deleted as a file.
  std::filesystem::create_directories(m_root.Path() + "/drive_c/Settings/1300023400000043.dat/inner");
  std::ofstream(Linux("kept.htm")) << "report";
  CZIBVOKEventLogFile log;
  log.SetConfigID(43);
  log.GetReportFile().SetFullPath(u"C:\\logs\\kept.htm");
  CZAVOKLogFileDelete remove;
  EXPECT_FALSE(remove.Run(&log, FALSE));
  EXPECT_TRUE(std::filesystem::exists(Linux("kept.htm")));
}

// Appends kLines lines "<who> <n> line <i> end" to the log at the path.
BOOL AppendLines(const CString& path, const char* who, int n, int count) {
  CVOKFileSystem files;
  CZIBVOKFile log;
  log.SetFullPath(path);
  for (int i = 0; i < count; ++i) {
    const std::string line = std::string(who) + " " + std::to_string(n) + " line " + std::to_string(i) + " end";
    if (!files.FileWriteText(&log, CVOKString(CString(std::u16string(line.begin(), line.end()))), TRUE)) return FALSE;
  }
  return TRUE;
}

// Trims the log at the path to 2000 bytes until `done` answers TRUE (checked
// after each round); counts the rounds.
template <class Done>
BOOL TrimUntil(const CString& path, const std::string& linuxPath, Done done, int& rounds) {
  CVOKFileSystem files;
  CZIBVOKFile log;
  log.SetFullPath(path);
  for (rounds = 0; !done(); ++rounds) {
    if (std::filesystem::exists(linuxPath) && !files.TrimUnicodeFile(&log, 2000)) return FALSE;
    std::this_thread::yield();
  }
  return TRUE;
}

// Every line that stays is whole, and each writer's lines that stay are its
// last ones, in order, without a gap (a trim drops only the oldest lines).
void ExpectOnlyOldestLinesDropped(const CString& path, const char* who, int count) {
  CVOKFileSystem files;
  CZIBVOKFile log;
  log.SetFullPath(path);
  CVOKArrayString lines;
  ASSERT_TRUE(files.FileReadLines(&log, lines));
  ASSERT_GT(lines.GetCount(), 0);
  const std::string format = std::string(who) + " %d line %d %3s";
  std::map<int, std::vector<int>> seen;
  for (INT i = 0; i < lines.GetCount(); ++i) {
    const std::string line = lines.GetAt(i).GetCString().ToUtf8();
    int writer = -1;
    int number = -1;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), format.c_str(), &writer, &number, tail), 3) << line;
    ASSERT_STREQ(tail, "end") << line;
    seen[writer].push_back(number);
  }
  for (const auto& [writer, numbers] : seen) {
    EXPECT_EQ(numbers.back(), count - 1) << writer;
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1) << writer;
  }
  // The last line written is always there (a writer whose lines were all
  // trimmed away had finished before the others).
  EXPECT_FALSE(seen.empty());
}

TEST_F(EventLogFilesTest, TrimmingWhileOtherThreadsAppendLosesAndTearsNothing) {
  constexpr int kThreads = 4;
  constexpr int kLines = 40;
  const CString path(u"C:\\logs\\service.log");
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      EXPECT_TRUE(AppendLines(path, "thread", t, kLines));
      ++finished;
    });
  }
  std::thread trimmer([&] {
    int rounds = 0;
    EXPECT_TRUE(TrimUntil(
        path, Linux("service.log"), [&] { return finished.load() == kThreads; }, rounds));
  });
  for (std::thread& thread : threads) thread.join();
  trimmer.join();
  ExpectOnlyOldestLinesDropped(path, "thread", kLines);
}

// The same with writers and a trimmer in processes of their own: an append
// never lands in a file that a trim of another process has just replaced.
TEST_F(EventLogFilesTest, TrimmingWhileOtherProcessesAppendLosesAndTearsNothing) {
  constexpr int kProcesses = 3;
  constexpr int kLines = 100;
  const CString path(u"C:\\logs\\shared.log");
  const std::string linuxPath = Linux("shared.log");
  // The trimmer runs until the parent, once every writer has ended, makes
  // the stop file.
  const std::string stop = Linux("stop");
  const pid_t trimmer = fork();
  ASSERT_GE(trimmer, 0);
  if (trimmer == 0) {
    int rounds = 0;
    const BOOL done = TrimUntil(
        path, linuxPath, [&] { return std::filesystem::exists(stop); }, rounds);
    _exit(done && rounds > 0 ? 0 : 1);
  }
  std::vector<pid_t> writers;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(AppendLines(path, "process", p, kLines) ? 0 : 1);
    writers.push_back(child);
  }
  for (const pid_t child : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ofstream(stop) << "stop";
  int status = 0;
  ASSERT_EQ(waitpid(trimmer, &status, 0), trimmer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ExpectOnlyOldestLinesDropped(path, "process", kLines);
}

}  // namespace
