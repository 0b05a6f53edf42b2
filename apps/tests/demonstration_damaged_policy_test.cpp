// The demonstration with its policy file damaged: cut to half its bytes, as
// a copy or a save broken off midway leaves it (the XML not closed). The
// mailbox scheduler and the real-time service, started as scripts/run
// starts them, refuse the file: each service's own log names it and says
// why, on stamped lines, and the policy's rule does not run (every large
// attachment stays in its message). Once the whole file is back, the
// services started again read it and the rule runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/demonstration.h"
#include "apps/tests/service_log_text.h"
#include "testsupport/build_paths.h"
#include "testsupport/test_files.h"

namespace {

namespace fs = std::filesystem;
using demonstration::Demonstration;
using namespace std::chrono_literals;

// The policy "Large attachments" as the log names it, and what the log says
// of it: the record that names the file, and the reason below it.
constexpr char kPolicyPath[] = R"(\\MAIL01\Steward\Settings\Policies Mailbox\2200002200000001.dat)";
const std::string kRefused =
    std::string("16000114: The configuration text does not describe the object. \"") + kPolicyPath + "\"";
const std::string kReason = "16000113: The configuration document could not be read: its XML is not well formed.";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class DemonstrationDamagedPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_demo.LayOut(), "");
    m_policy = m_demo.DriveC() / "Steward" / "Settings" / "Policies Mailbox" / "2200002200000001.dat";
    ASSERT_TRUE(fs::is_regular_file(m_policy));
    m_whole = platform_test::ReadAll(m_policy);
    m_large = LargeLeft();
    ASSERT_GT(m_large, 5u) << "the corpora bring large attachments";
  }

  // How many large attachments are in the accounts' messages.
  size_t LargeLeft() const { return demonstration::LargeAttachmentsIn(m_demo); }
  void StartBoth() {
    for (const char* service : demonstration::kServices) {
      ASSERT_TRUE(m_demo.StartService(service)) << service;
    }
  }
  void StopBoth() {
    m_demo.SignalService(SIGTERM);
    EXPECT_EQ(m_demo.WaitForService(90s), 0)
        << m_demo.ServiceLog(demonstration::kScheduler) << m_demo.ServiceLog(demonstration::kRealTime);
  }

  Demonstration m_demo;
  fs::path m_policy;
  std::string m_whole;
  size_t m_large = 0;
};

TEST_F(DemonstrationDamagedPolicyTest, APolicyFileCutShortIsRefusedAndLoggedAndItsRuleDoesNotRun) {
  const std::string cut = m_whole.substr(0, m_whole.size() / 2);
  std::ofstream(m_policy, std::ios::binary | std::ios::trunc) << cut;
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  // Each service refuses the file when it first comes to run the policy.
  for (const char* service : demonstration::kServices) {
    EXPECT_TRUE(m_demo.WaitForLog(kRefused, 120s, service)) << service << "\n" << m_demo.ServiceLog(service);
  }
  StopBoth();

  for (const char* service : demonstration::kServices) {
    SCOPED_TRACE(service);
    const std::string log = m_demo.ServiceLog(service);
    // Every line stamped alike and ended with CR LF, the refusal's too.
    EXPECT_EQ(service_log_text::LogFault(log), "") << log;
    const std::vector<std::string> lines = Lines(log);
    size_t refusals = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const size_t at = lines[i].find(kRefused);
      if (at == std::string::npos) continue;
      ++refusals;
      // The record names the file at the end of its line, after the stamp.
      EXPECT_TRUE(std::regex_match(lines[i].substr(0, at), std::regex(R"(^[^ ]+ - [^ ]+( [AP]M)?: $)"))) << lines[i];
      EXPECT_EQ(at + kRefused.size(), lines[i].size()) << lines[i];
      // Why: the reasons follow it, the XML not well formed among them.
      // The reason names the line of the file where it stops being well
      // formed.
      bool why = false;
      for (size_t j = i + 1; j < lines.size() && j <= i + 3; ++j)
        why = why || lines[j].find(kReason + " (line ") != std::string::npos;
      EXPECT_TRUE(why) << log;
    }
    EXPECT_GE(refusals, 1u) << log;
  }
  // Nothing of the policy ran: every large attachment is in its message, and
  // the file is as it was left.
  EXPECT_EQ(LargeLeft(), m_large);
  EXPECT_EQ(platform_test::ReadAll(m_policy), cut);

  // The whole file back, the scheduler started again reads it (nothing of
  // the refusal stays with the machine): the rule runs and moves
  // attachments. (A running service tries a refused start again only after
  // minutes; the processor's tests show that on the virtual clock.)
  std::ofstream(m_policy, std::ios::binary | std::ios::trunc) << m_whole;
  const size_t logBefore = m_demo.ServiceLog(demonstration::kScheduler).size();
  ASSERT_TRUE(m_demo.StartService(demonstration::kScheduler));
  // Bounded for a loaded machine, where the run may take minutes to begin.
  const auto end = std::chrono::steady_clock::now() + 300s;
  while (LargeLeft() == m_large && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1s);
  EXPECT_LT(LargeLeft(), m_large) << m_demo.ServiceLog(demonstration::kScheduler);
  m_demo.SignalService(SIGTERM);
  EXPECT_EQ(m_demo.WaitForService(90s), 0) << m_demo.ServiceLog(demonstration::kScheduler);
  EXPECT_EQ(m_demo.ServiceLog(demonstration::kScheduler).substr(logBefore).find(kRefused), std::string::npos);
}

// One ">" cut from a line of the policy file, as a hand edit leaves it:
// what the demonstration says on the terminal (demo_outcome, which
// scripts/run starts beside the services) names the file as it lies on this
// machine and the line to mend, in one line.
TEST_F(DemonstrationDamagedPolicyTest, APolicyFileMissingOneGreaterThanIsNamedWithItsLineOnTheTerminal) {
  std::vector<std::string> lines = Lines(m_whole);
  ASSERT_GT(lines.size(), 12u);
  // A line below the top that ends in a tag.
  size_t cut = 10;
  while (cut < lines.size() && (lines[cut].empty() || lines[cut].back() != '>')) ++cut;
  ASSERT_LT(cut, lines.size());
  lines[cut].pop_back();
  std::string damaged;
  for (const std::string& line : lines) damaged += line + "\r\n";
  std::ofstream(m_policy, std::ios::binary | std::ios::trunc) << damaged;

  const char* chosen = std::getenv("VOK_DEMO_PROGRAM_FOLDER");
  const std::string program = chosen != nullptr && *chosen != '\0' ? (fs::path(chosen) / "demo_outcome").string()
                                                                   : build_paths::Path("demo_outcome");
  // It watches until it is stopped: it is stopped once it said its first
  // lines (at most a minute on a loaded machine).
  const std::string root = "VOK_MACHINE_ROOT=" + m_demo.MachineRoot().string();
  const std::string programs = m_demo.Programs().string();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::execl("/usr/bin/env", "env", root.c_str(), "timeout", "-s", "TERM", "60", program.c_str(), "--program-folder",
            programs.c_str(), "--web-folder", "http://127.0.0.1:9", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string said;
  char buffer[4096];
  while (said.find("Policy damaged:") == std::string::npos || said.back() != '\n') {
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<size_t>(got));
  }
  ::close(fds[0]);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  size_t found = 0;
  for (const std::string& line : Lines(said)) {
    if (line.rfind("Policy damaged:", 0) != 0) continue;
    ++found;
    EXPECT_NE(line.find(m_policy.string() + ", line " + std::to_string(cut + 1) + ":"), std::string::npos) << line;
  }
  EXPECT_EQ(found, 1u) << said;
}

}  // namespace
