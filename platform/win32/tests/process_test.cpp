// Starting programs from a command line without a shell: splitting by the
// Windows rules (a sweep of quoted arguments splitting back to themselves),
// paths with blanks, quotes and shell characters reaching the program intact,
// programs found without ".exe", and no signal left blocked in the child.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "testsupport/argv_record.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/win32/process.h"
#include "platform/win32/utf8.h"
#include "testsupport/build_paths.h"

namespace {

using Args = std::vector<std::u16string>;

// Shortens the quoting call the sweep makes for each argument after the program name.
std::u16string Quote(const std::u16string& arg) { return platform::QuoteCommandLineArgument(arg); }

// Each case compares the whole list, program first. After the program, backslashes count as
// escapes only before a quote: a\\"b c" gives a\b c, since the pair shrinks to one backslash and
// the quote then opens a stretch that keeps its blank. A backslash directly before a quote makes
// it literal, and so does a doubled quote inside a quoted stretch. An empty line still yields one
// element, an empty program.
TEST(CommandLineTest, SplitsByTheWindowsRules) {
  struct Case {
    const char16_t* line;
    Args args;
  } cases[] = {
      {u"prog", {u"prog"}},
      {u"prog a  b\tc", {u"prog", u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x.exe\" arg", {u"C:\\Program Files\\x.exe", u"arg"}},
      {u"\"C:\\dir\\\"rest", {u"C:\\dir\\", u"rest"}},  // the program: backslashes are plain
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},
      {u"p a\\\"b", {u"p", u"a\"b"}},
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
      {u"p \"\"", {u"p", u""}},
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"p &|;$ `x`", {u"p", u"&|;$", u"`x`"}},
      {u"p   ", {u"p"}},
      {u"", {u""}},
  };
  for (const Case& c : cases) {
    const std::u16string line(c.line);
    EXPECT_EQ(platform::SplitCommandLine(line), c.args) << std::string(line.begin(), line.end());
  }
}

TEST(CommandLineTest, SweepOfQuotedArgumentsSplitsBackToThemselves) {
  // The fixed seed makes every run produce the same rounds, so the round number printed on failure
  // identifies the case.
  std::mt19937 random(14);
  const char16_t alphabet[] = u"ab \t\"\\&|;$%";
  for (int round = 0; round < 3000; ++round) {
    Args args{u"prog"};
    // Zero to four arguments of zero to seven characters, so a bare program and empty arguments
    // come up too.
    const int count = static_cast<int>(random() % 5);
    for (int k = 0; k < count; ++k) {
      std::u16string arg;
      const int length = static_cast<int>(random() % 8);
      // The -1 leaves out the literal's terminating NUL: the array has 12 elements and the index
      // runs from 0 to 10.
      for (int i = 0; i < length; ++i) arg += alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
      args.push_back(arg);
    }
    // The program goes in unquoted because it is split by other rules than the arguments; "prog"
    // has no blank or quote that would need them.
    std::u16string line = args[0];
    for (size_t k = 1; k < args.size(); ++k) line += u" " + Quote(args[k]);
    ASSERT_EQ(platform::SplitCommandLine(line), args) << round;
    // Any text splits without failing, and the program is never empty when
    // the line starts with a visible character.
    std::u16string noise;
    // Noise may hold unbalanced quotes and stray backslashes, so there is no expected list to
    // compare, only the demand for at least one element.
    for (int i = 0; i < 12; ++i) noise += alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)];
    const Args split = platform::SplitCommandLine(noise);
    ASSERT_FALSE(split.empty());
  }
}

// Gives each test its own machine root with a C: drive and names the record file through
// ARGV_RECORD. The tests pass a null environment to CreateProcessW, so the child inherits the
// variable; the usual path is InstallRecorder, CreateProcessW, then WaitForRecord.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
    record_ = root_.Path() + "/record";
    setenv("ARGV_RECORD", record_.c_str(), 1);
  }
  void TearDown() override { unsetenv("ARGV_RECORD"); }

  // Copies the recorder into a folder of the given name under C:\ and
  // answers its Windows path.
  std::u16string InstallRecorder(const std::string& folder, const std::string& name) {
    // The folder must not exist yet, so a test needs a new folder name for each install.
    const std::string dir = root_.Path() + "/drive_c/" + folder;
    EXPECT_EQ(mkdir(dir.c_str(), 0777), 0);
    std::ifstream in(build_paths::Path("argv_recorder"), std::ios::binary);
    {
      // The inner scope closes the copy before anything starts it: Linux refuses to execute a file
      // that is still open for writing.
      std::ofstream out(dir + "/" + name, std::ios::binary);
      out << in.rdbuf();
    }
    // A stream creates files without execute permission, so it is added here.
    EXPECT_EQ(chmod((dir + "/" + name).c_str(), 0755), 0);
    return platform::WindowsPathFromLinux(dir + "/" + name);
  }

  // Waits (really: the child is a real process) for the record; its fields.
  std::vector<std::string> WaitForRecord(HANDLE process) {
    DWORD code = STILL_ACTIVE;
    // Gives up after 1000 polls of 5 ms, about five seconds; the code is then still STILL_ACTIVE
    // and the check for 7 below fails. Reading the record only after the exit means the child has
    // finished writing it.
    for (int i = 0; i < 1000 && code == STILL_ACTIVE; ++i) {
      EXPECT_TRUE(GetExitCodeProcess(process, &code));
      if (code == STILL_ACTIVE) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(code, 7u);
    return TakeArgvRecord(record_);
  }

  platform::ScopedMachineRoot root_;
  std::string record_;
};

// "|" cannot be part of a Windows path; it goes in the arguments.
TEST_F(ProcessTest, PathsWithBlanksQuotesAndShellCharactersReachTheProgramIntact) {
  const std::u16string program = InstallRecorder("odd &;$ `dir` 'q'", "rec ord.exe");
  // The last argument is written "say \"hi\"" on the line and must arrive as say "hi".
  const std::u16string line =
      platform::QuoteCommandLineProgram(program) + u" plain \"two words\" \"&|;$(touch x)\" \"say \\\"hi\\\"\"";
  // CreateProcessW takes a writable buffer for the command line, hence the copy.
  std::u16string mutableLine = line;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                             u"C:\\odd &;$ `dir` 'q'\\", &startup, &info))
      << GetLastError();
  EXPECT_GT(info.dwProcessId, 0u);
  const std::vector<std::string> fields = WaitForRecord(info.hProcess);
  // Stops the test before the indexing below could run past a short record.
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[0], "plain");
  EXPECT_EQ(fields[1], "two words");
  EXPECT_EQ(fields[2], "&|;$(touch x)");
  EXPECT_EQ(fields[3], "say \"hi\"");
  // The start folder was given with a trailing backslash, which the mapped path does not keep.
  EXPECT_EQ(fields[5], root_.Path() + "/drive_c/odd &;$ `dir` 'q'");
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_TRUE(CloseHandle(info.hThread));
  struct stat st;
  // A shell would have run $(touch x) in the start folder and left a file x there.
  EXPECT_NE(stat((root_.Path() + "/drive_c/odd &;$ `dir` 'q'/x").c_str(), &st), 0) << "a shell ran";
}

TEST_F(ProcessTest, ProgramFoundWithoutItsExeEndingAndFailuresReported) {
  // Installed as "recorder" but asked for as "recorder.exe" on the next line.
  const std::u16string program = InstallRecorder("bin", "recorder");
  std::u16string line = platform::QuoteCommandLineProgram(program + u".exe") + u" x";
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(WaitForRecord(info.hProcess)[0], "x");
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);

  // C:\bin exists from the install above, so the error concerns the file and not its path.
  std::u16string missing = u"C:\\bin\\nothere.exe a";
  EXPECT_FALSE(CreateProcessW(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The program itself is there, leaving the start folder as the only cause of failure.
  std::u16string ok = platform::QuoteCommandLineProgram(program);
  EXPECT_FALSE(
      CreateProcessW(nullptr, ok.data(), nullptr, nullptr, FALSE, 0, nullptr, u"C:\\nofolder", nullptr, &info));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  std::u16string empty;
  EXPECT_FALSE(CreateProcessW(nullptr, empty.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A program started from a thread that blocks signals (as a service's
// threads block the dispatcher's) starts with none blocked.
TEST_F(ProcessTest, AProgramStartsWithNoSignalBlocked) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGUSR1);
  sigset_t previous;
  // A blocked set passes through both fork and exec, so the child would keep these two signals
  // blocked unless the start clears them.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  std::u16string line = u"sleep 5";
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info);
  // Restored before the assertion, so a failed start does not leave the test thread with the
  // signals blocked.
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ASSERT_TRUE(started);
  std::string mask;
  for (int i = 0; i < 200 && mask.empty(); ++i) {
    std::ifstream status("/proc/" + std::to_string(info.dwProcessId) + "/status");
    for (std::string line8; std::getline(status, line8);) {
      // Skips the seven characters of "SigBlk:", leaving a tab and hexadecimal digits.
      if (line8.rfind("SigBlk:", 0) == 0) mask = line8.substr(7);
    }
    // Until exec the child is still a copy of this process.
    std::ifstream comm("/proc/" + std::to_string(info.dwProcessId) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name != "sleep") mask.clear();
    if (mask.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Only the tab and zeros may remain. Signal n is bit n-1, so SIGUSR1 (10) and SIGTERM (15) left
  // blocked would show as 4200 at the end.
  EXPECT_EQ(mask.find_first_not_of("\t0"), std::string::npos) << mask;
  kill(static_cast<pid_t>(info.dwProcessId), SIGTERM);
  DWORD code = STILL_ACTIVE;
  for (int i = 0; i < 1000 && code == STILL_ACTIVE; ++i) {
    GetExitCodeProcess(info.hProcess, &code);
    if (code == STILL_ACTIVE) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Death by a signal is reported as 128 plus its number, here 128 + 15 = 143. A blocked SIGTERM
  // would stay pending while sleep ran to its own end.
  EXPECT_EQ(code, 128u + SIGTERM) << "SIGTERM ends it";
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

}  // namespace
