// The service log's file: UTF-16 after the mark with each line stamped and
// ended by CR LF, several-line messages as stamped lines, an unended last line
// broken first, a log moved, replaced or removed behind the writer, two writers
// counting each other's lines before a cut, the size limits, and concurrent
// writers losing no line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <barrier>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/errors.h"
#include "service/service_log.h"
#include "service/tests/app_fixture.h"
#include "testsupport/fake_application.h"

namespace service_tests {
namespace {

class ServiceLogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    m_app->GetLog().SetPath(ProgramFolder() + u"Service Log.log");
  }
  void TearDown() override {
    m_app.reset();
    AppTest::TearDown();
  }

  // Writes a log of exactly `size` bytes: the mark, then lines of the filler
  // text each preceded by CR LF (the first follows the mark), padded with
  // letters at the end. With the mark off the file starts with a line.
  void WriteLogOfSize(std::uint64_t size, bool mark = true) {
    std::u16string text;
    if (mark) text += char16_t(0xFEFF);
    std::uint64_t n = 0;
    while ((text.size() + 60) * 2 < size) {
      if (n > 0) text += u"\r\n";
      std::string line = "old line " + std::to_string(n++) + " ";
      while (line.size() < 50) line += 'x';
      text += std::u16string(line.begin(), line.end());
    }
    while (text.size() * 2 < size) text += u'y';
    std::ofstream out(LogPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
    if (size % 2 != 0) out.put('z');
  }
  std::uint64_t LogSize() const { return std::filesystem::file_size(LogPath()); }

  std::unique_ptr<CTestApp> m_app;
};

TEST_F(ServiceLogTest, LinesAreStampedUtf16AfterTheMarkAndEachEndedByCrLf) {
  WriteLogMessage(CVOKString(u"first"));
  WriteLogMessage(CVOKString(u"second"));
  std::ifstream in(LogPath(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  EXPECT_NE(bytes.substr(2, 4), std::string("\r\0\n\0", 4));                     // no leading line break
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));         // the last line ended too
  EXPECT_EQ(bytes.find(std::string("\r\0\n\0\r\0\n\0", 8)), std::string::npos);  // no empty line
  bool mark = false;
  const std::vector<std::u16string> lines = ReadLogLines(LogPath(), &mark);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(mark);
  // "date - time: message" in the named formats of the moment.
  const CString expected = CVOKServiceLog::FormatLine(CVOKString(u"first"));
  EXPECT_EQ(lines[0], std::u16string(expected.GetString()));
  EXPECT_NE(lines[0].find(u" - "), std::u16string::npos);
  EXPECT_LT(lines[0].find(u" - "), lines[0].find(u": "));
  EXPECT_EQ(Message(lines[0]), u"first");
  EXPECT_EQ(Message(lines[1]), u"second");
}

// A message of several lines (an error list, newest error first) gives one
// stamped line each, so every error line carries its time; empty lines are
// dropped.
TEST_F(ServiceLogTest, EachLineOfAMessageIsALineOfItsOwnWithItsStamp) {
  ASSERT_TRUE(
      WriteLogMessage(CVOKString(u"16000115: The operation failed.\n16000113: The configuration document "
                                 u"could not be read\r\n\nlast")));
  const std::vector<std::u16string> lines = ReadLogLines(LogPath());
  ASSERT_EQ(lines.size(), 3u);
  const std::u16string stamp = std::u16string(CVOKServiceLog::FormatLine(CVOKString(u"")).GetString());
  const std::u16string messages[] = {u"16000115: The operation failed.",
                                     u"16000113: The configuration document could not be read", u"last"};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], stamp + messages[i]) << i;
}

// The lines of one second share their stamp; a stamp made before the
// resources are there follows the locale they tell, so a language chosen
// within the second shows in the next line.
TEST_F(ServiceLogTest, AStampMadeWithoutTheResourcesFollowsTheirLocaleWithinTheSecond) {
  const platform::ScopedVirtualClock clock;
  CFakeApplication fake;
  fake.SetHasResources(FALSE);
  fake.SetLocaleID(1033);
  const CVOKScopedApplication installed(&fake);
  CVOKServiceLog log;
  log.SetPath(ProgramFolder() + u"Service Log.log");
  const std::u16string english(CVOKServiceLog::FormatLine(CVOKString(u"")).GetString());
  ASSERT_TRUE(log.Write(CString(u"one")));
  ASSERT_TRUE(log.Write(CString(u"two")));
  fake.SetLocaleID(1031);
  const std::u16string german(CVOKServiceLog::FormatLine(CVOKString(u"")).GetString());
  ASSERT_NE(english, german);
  ASSERT_TRUE(log.Write(CString(u"three")));
  const std::vector<std::u16string> lines = ReadLogLines(LogPath());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], english + u"one");
  EXPECT_EQ(lines[1], english + u"two");
  EXPECT_EQ(lines[2], german + u"three");
}

// A log an older writer left, whose last line has no line end, gets one
// before the next line: no line is glued to another.
TEST_F(ServiceLogTest, ALogWhoseLastLineIsNotEndedGetsTheLineBreakFirst) {
  {
    const std::u16string old = std::u16string(1, char16_t(0xFEFF)) + u"old one\r\nold two";
    std::ofstream out(LogPath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size() * 2));
  }
  ASSERT_TRUE(WriteLogMessage(CVOKString(u"new")));
  ASSERT_TRUE(WriteLogMessage(CVOKString(u"newer")));
  const std::vector<std::u16string> lines = ReadLogLines(LogPath());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], u"old two");
  EXPECT_EQ(Message(lines[2]), u"new");
  EXPECT_EQ(Message(lines[3]), u"newer");
}

// The log stays open between lines: a log moved away, replaced or removed
// by another writer meanwhile gets no more lines; the next line goes to the
// file the path names then.
TEST_F(ServiceLogTest, ALogMovedReplacedOrRemovedBehindTheWriterTakesTheNextLine) {
  const std::filesystem::path log(LogPath());
  const std::filesystem::path aside = log.parent_path() / "moved.log";
  WriteLogMessage(CVOKString(u"first"));
  std::filesystem::rename(log, aside);
  WriteLogMessage(CVOKString(u"second"));
  ASSERT_EQ(ReadLogLines(aside.string()).size(), 1u);
  bool mark = false;
  std::vector<std::u16string> lines = ReadLogLines(LogPath(), &mark);
  EXPECT_TRUE(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Message(lines[0]), u"second");

  // Replaced by a rename over it, as a cut of another process does.
  std::filesystem::copy_file(log, aside, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(aside, log);
  WriteLogMessage(CVOKString(u"third"));
  lines = ReadLogLines(LogPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Message(lines[1]), u"third");

  std::filesystem::remove(log);
  WriteLogMessage(CVOKString(u"fourth"));
  lines = ReadLogLines(LogPath(), &mark);
  EXPECT_TRUE(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Message(lines[0]), u"fourth");

  // Another path: the lines follow it.
  m_app->GetLog().SetPath(ProgramFolder() + u"Other.log");
  WriteLogMessage(CVOKString(u"fifth"));
  EXPECT_EQ(ReadLogLines(LogPath()).size(), 1u);
  EXPECT_EQ(ReadLogLines((log.parent_path() / "Other.log").string()).size(), 1u);
}

// However often the log is removed or renamed behind the writer, the very
// next line makes it again at the path: no line goes to a file that is no
// longer the log.
TEST_F(ServiceLogTest, EveryLineAfterTheLogWasRemovedOrRenamedMakesItAgain) {
  const std::filesystem::path log(LogPath());
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(n);
    const std::u16string text = u"line " + std::u16string(1, static_cast<char16_t>(u'A' + n % 26));
    ASSERT_TRUE(WriteLogMessage(CVOKString(CString(text))));
    bool mark = false;
    const std::vector<std::u16string> lines = ReadLogLines(LogPath(), &mark);
    EXPECT_TRUE(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Message(lines[0]), text);
    if (n % 2 == 0) {
      std::filesystem::rename(log, log.parent_path() / ("aside " + std::to_string(n) + ".log"));
    } else {
      std::filesystem::remove(log);
    }
  }
  for (int n = 0; n < 40; n += 2) {
    EXPECT_EQ(ReadLogLines((log.parent_path() / ("aside " + std::to_string(n) + ".log")).string()).size(), 1u) << n;
  }
}

// Two writers of one log (two processes, each with its log open) see each
// other's lines in the size they check: the log never grows past the cut
// size by more than the line just written, and keeps whole lines of both.
TEST_F(ServiceLogTest, TwoWritersOfOneLogCountEachOthersLinesBeforeTheCut) {
  CVOKServiceLog other;
  other.SetPath(ProgramFolder() + u"Service Log.log");
  std::uint64_t largest = 0;
  int cuts = 0;
  std::uint64_t previous = 0;
  for (int n = 0; n < 3000; ++n) {
    const int t = n % 2;
    std::string text = "writer " + std::to_string(t) + " line " + std::to_string(1000 + n) + " ";
    while (text.size() < 400) text += static_cast<char>('a' + t);
    const CVOKString message(CString(std::u16string(text.begin(), text.end())));
    ASSERT_TRUE(t == 0 ? WriteLogMessage(message) : other.Write(message));
    const std::uint64_t size = LogSize();
    if (size < previous) ++cuts;
    previous = size;
    if (size > largest) largest = size;
  }
  EXPECT_GE(cuts, 2);
  EXPECT_LE(largest, CVOKServiceLog::kCutAbove + 2 * (400 + 64));
  bool mark = false;
  const std::vector<std::u16string> lines = ReadLogLines(LogPath(), &mark);
  EXPECT_TRUE(mark);
  ASSERT_GE(lines.size(), 2u);
  for (const std::u16string& line : lines) ASSERT_EQ(Message(line).size(), 400u);
  EXPECT_EQ(Message(lines[lines.size() - 2]).substr(0, 22), u"writer 0 line 3998 aaa");
  EXPECT_EQ(Message(lines.back()).substr(0, 22), u"writer 1 line 3999 bbb");
}

TEST_F(ServiceLogTest, NothingIsWrittenWithoutAnApplication) {
  m_app.reset();
  WriteLogMessage(CVOKString(u"lost"));
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

// The size rules, checked before each line: above 5 MB the log is deleted,
// above 1 MB it is cut to the whole lines of its last 512,000 bytes.
TEST_F(ServiceLogTest, SizeLimitsDeleteOrCutTheLogBeforeTheLine) {
  struct Case {
    std::uint64_t size;
    bool mark;
    const char* expect;  // "deleted", "cut", "kept"
  };
  const Case cases[] = {
      {5ull * 1024 * 1024 + 1, true, "deleted"},
      {5ull * 1024 * 1024, true, "cut"},
      {1536ull * 1024, true, "cut"},
      {1024ull * 1024, true, "kept"},
      {1536ull * 1024, false, "kept"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.size) + " " + test.expect);
    WriteLogOfSize(test.size, test.mark);
    WriteLogMessage(CVOKString(u"the new line"));
    // The old log's last line is not ended: the break comes before the line.
    const std::u16string added =
        std::u16string(u"\r\n") + CVOKServiceLog::FormatLine(u"the new line").GetString() + std::u16string(u"\r\n");
    const std::string expect = test.expect;
    if (expect == "deleted") {
      bool mark = false;
      const std::vector<std::u16string> lines = ReadLogLines(LogPath(), &mark);
      EXPECT_TRUE(mark);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(Message(lines[0]), u"the new line");
    } else if (expect == "kept") {
      EXPECT_EQ(LogSize(), test.size + added.size() * 2);
    } else {
      bool mark = false;
      const std::vector<std::u16string> lines = ReadLogLines(LogPath(), &mark);
      EXPECT_TRUE(mark);
      EXPECT_LE(LogSize(), 2 + CVOKServiceLog::kKeepWhenCutting + added.size() * 2);
      ASSERT_GE(lines.size(), 2u);
      // Whole lines only: every kept line is an old line as it was written.
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_EQ(lines[i].rfind(u"old line ", 0), 0u) << i;
      }
      EXPECT_EQ(Message(lines.back()), u"the new line");
    }
  }
  // The cut log was written aside and renamed: nothing is left beside it.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_program)) ++files;
  EXPECT_EQ(files, 1u);
}

// Several threads log while the log passes the cut size again and again:
// every line in the log is one whole line of one writer, the tail kept by a
// cut starts at a line, and the last line of every writer is there.
TEST_F(ServiceLogTest, ConcurrentWritersNeverTearALineAcrossCuts) {
  WriteLogOfSize(1024ull * 1024 - 4096);
  constexpr int kThreads = 4;
  constexpr int kLines = 600;
  // The writers keep step every few lines, so none finishes so far ahead
  // that the cuts after it drop all its lines (a cut keeps the last half
  // megabyte, some 600 lines).
  constexpr int kStep = 50;
  std::barrier step(kThreads);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t, &step] {
      for (int n = 0; n < kLines; ++n) {
        if (n % kStep == 0) step.arrive_and_wait();
        std::string text = "writer " + std::to_string(t) + " line " + std::to_string(n) + " ";
        while (text.size() < 400) text += static_cast<char>('a' + t);
        WriteLogMessage(CVOKString(CString(std::u16string(text.begin(), text.end()))));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  bool mark = false;
  const std::vector<std::u16string> lines = ReadLogLines(LogPath(), &mark);
  EXPECT_TRUE(mark);
  EXPECT_LE(LogSize(), CVOKServiceLog::kCutAbove + 2048);
  std::vector<int> last(kThreads, -1);
  for (const std::u16string& line : lines) {
    if (line.rfind(u"old line ", 0) == 0) continue;
    const std::u16string message = Message(line);
    ASSERT_EQ(message.rfind(u"writer ", 0), 0u) << std::string(message.begin(), message.end());
    ASSERT_EQ(message.size(), 400u);
    const int t = message[7] - u'0';
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    const int n = std::stoi(std::string(message.begin() + 14, message.begin() + 18));
    EXPECT_GT(n, last[t]);  // each writer's lines in its order
    last[t] = n;
    EXPECT_EQ(message.back(), static_cast<char16_t>(u'a' + t));
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[t], kLines - 1) << t;
}

// A limit on the size of the files the process writes, for one test: writes
// past it fail (EFBIG) instead of ending the process, as a full disk makes
// them fail.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    signal(SIGXFSZ, m_savedSignal);
  }

 private:
  rlimit m_saved{};
  sighandler_t m_savedSignal = SIG_DFL;
};

// A line that cannot be written is reported to the caller, and leaves no
// part of itself behind: the log holds whole lines only, and the next line
// that fits is written as usual.
TEST_F(ServiceLogTest, ALineThatCannotBeWrittenIsReportedAndLeavesNothingBehind) {
  ASSERT_TRUE(WriteLogMessage(CVOKString(u"first")));
  const std::uint64_t before = LogSize();
  {
    // Room for a few bytes of the line, not all of it: the kept file is
    // cut back to the whole lines.
    FileSizeLimit limit(before + 3);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(WriteLogMessage(CVOKString(u"second")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(LogSize(), before);
  }
  SetLastError(ERROR_ACCESS_DENIED);
  ASSERT_TRUE(WriteLogMessage(CVOKString(u"third")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));  // left as the caller had it
  std::vector<std::u16string> lines = ReadLogLines(LogPath());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Message(lines[0]), u"first");
  EXPECT_EQ(Message(lines[1]), u"third");

  // A new log that cannot be made: reported, and no file is left.
  std::filesystem::remove(LogPath());
  {
    FileSizeLimit limit(0);
    EXPECT_FALSE(WriteLogMessage(CVOKString(u"fourth")));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  }
  EXPECT_FALSE(std::filesystem::exists(LogPath()) && LogSize() > 0);
  ASSERT_TRUE(WriteLogMessage(CVOKString(u"fifth")));
  lines = ReadLogLines(LogPath());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Message(lines[0]), u"fifth");
}

}  // namespace
}  // namespace service_tests
