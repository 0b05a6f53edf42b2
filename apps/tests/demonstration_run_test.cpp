// scripts/run started as a user starts it, with this build's programs
// (VOK_DEMO_PROGRAM_FOLDER) in a demonstration folder of its own: while the
// services run it says the scheduled run's outcome (checked against the
// notices left in the messages and the rows of the report it names), and,
// for a message delivered once the real-time service runs, what that
// service processed and moved (checked against the message and its
// report). Then it is stopped with Ctrl-C, and what it printed about the
// run is checked against what happened: the files the single share holds,
// the hyperlinks left in the messages, the report files it names (the
// attachment report opens in headless Chromium as a page with its table),
// the link of a stored file that answers with the file's bytes, and the
// programs it says it stopped. Every wait is bounded, on what the script
// printed and what the system recorded.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/demonstration.h"
#include "testsupport/build_paths.h"
#include "testsupport/headless_browser.h"
#include "testsupport/private_web_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The number a line of the output gives after the label, -1 when missing.
long NumberAfter(const std::string& output, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(output, match, std::regex(pattern))) return -1;
  return std::stol(match[1].str());
}

std::string TextAfter(const std::string& output, const std::string& label) {
  const size_t at = output.find(label);
  if (at == std::string::npos) return std::string();
  const size_t start = output.find_first_not_of(' ', at + label.size());
  return output.substr(start, output.find('\n', start) - start);
}

class DemonstrationRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!private_web_server::Installed()) GTEST_SKIP() << "lighttpd is not installed";
    char pattern[] = "/tmp/vok-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  void TearDown() override {
    if (m_pid > 0) {
      ::kill(-m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code error;
    if (!m_folder.empty()) fs::remove_all(m_folder, error);
  }

  // Starts scripts/run in a session of its own (Ctrl-C reaches its group).
  void Start() {
    const std::string script = (fs::path(build_paths::Path("source_root")) / "scripts" / "run").string();
    const std::string out = (m_folder / "run.out").string();
    const std::string command = "exec env VOK_DEMO_FOLDER='" + (m_folder / "demo").string() +
                                "' VOK_DEMO_PROGRAM_FOLDER='" + demonstration::ProgramFolder().string() +
                                "' VOK_MACHINE_ROOT= '" + script + "' >'" + out + "' 2>&1";
    std::vector<std::string> words = {"/usr/bin/setsid", "/bin/sh", "-c", command};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // SIGINT unblocked and at its default, as a terminal's command has it
    // (a test runner may block or ignore it).
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none, interrupt;
    sigemptyset(&none);
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &interrupt);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int spawned = ::posix_spawn(&m_pid, argv[0], nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
  }
  std::string Output() const { return ReadAll(m_folder / "run.out"); }
  fs::path MachineRoot() const { return m_folder / "demo" / "machine"; }
  fs::path SingleShare() const { return MachineRoot() / "drive_c" / "inetpub" / "wwwroot" / "SingleShare"; }

  // The notices of moved attachments left in the mailboxes.
  size_t Notices() const {
    size_t notices = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(MachineRoot() / "mail", error), end; !error && it != end;
         it.increment(error)) {
      if (!it->is_regular_file()) continue;
      const std::string text = ReadAll(it->path());
      for (size_t at = text.find(" was moved to \""); at != std::string::npos;
           at = text.find(" was moved to \"", at + 1))
        ++notices;
    }
    return notices;
  }
  // The files the single share stored (in its storage folders).
  size_t StoredFiles() const {
    size_t files = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(SingleShare(), error), end; !error && it != end; it.increment(error)) {
      if (it->is_regular_file() && it.depth() == 2) ++files;
    }
    return files;
  }

  // The large attachments left in the corpora's mailboxes (user001 and
  // user002); -1 while they hold no messages.
  long LargeLeft() const {
    long large = 0, messages = 0;
    for (const std::string& account : demonstration::kAccounts) {
      for (const auto& [name, file] : demonstration::InboxMessages(MachineRoot() / "mail" / "MAIL01" / account)) {
        ++messages;
        for (const auto& attachment : demonstration::ReadMailMessage(file).attachments)
          large += demonstration::Large(attachment) ? 1 : 0;
      }
    }
    return messages > 0 ? large : -1;
  }

  // Waits until what the script printed matches the pattern, bounded
  // generously (the services share a loaded machine); the match and its
  // groups, none when it did not come.
  std::vector<std::string> WaitForLine(const std::string& pattern, std::chrono::seconds bound = 400s) const {
    const std::regex line(pattern);
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      const std::string output = Output();
      std::smatch match;
      if (std::regex_search(output, match, line)) return std::vector<std::string>(match.begin(), match.end());
      if (std::chrono::steady_clock::now() > end) return {};
      std::this_thread::sleep_for(200ms);
    }
  }

  // Ctrl-C to the run's group; its exit status, -1 when it did not end
  // within the bound.
  int Stop() {
    ::kill(-m_pid, SIGINT);
    const auto end = std::chrono::steady_clock::now() + 300s;
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(100ms);
    }
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path m_folder;
  pid_t m_pid = 0;
};

// The rows of a CSV report (its header line not counted); -1 when it cannot
// be read.
long CsvRows(const std::string& htmlReport) {
  fs::path csv = htmlReport;
  csv.replace_extension(".csv");
  std::ifstream in(csv, std::ios::binary);
  if (!in) return -1;
  long lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.find_first_not_of("\r") != std::string::npos ? 1 : 0;
  return lines - 1;
}

TEST_F(DemonstrationRunTest, WhatTheRunSaysItDidIsWhatHappened) {
  Start();
  // The scheduled run's outcome, said while the services run: it moved
  // every large attachment of the corpora (the real-time service starts
  // after it), one notice each, and the report it names lists them.
  // The bound covers the layout and the whole scheduled run (every mailbox,
  // each move answered by the single share) on a loaded machine.
  const std::vector<std::string> live = WaitForLine(
      R"(Scheduled run complete: (\d+) mailbox(?:es)?, (\d+) messages? examined, (\d+) attachments? moved\.)", 480s);
  ASSERT_FALSE(live.empty()) << Output();
  const long liveMailboxes = std::stol(live[1]), liveMessages = std::stol(live[2]), liveMoved = std::stol(live[3]);
  EXPECT_EQ(LargeLeft(), 0) << "every large attachment moved when the run says it is done";
  const size_t scheduledNotices = Notices();
  ASSERT_GT(scheduledNotices, 5u) << "the corpora bring large attachments";
  EXPECT_EQ(liveMoved, static_cast<long>(scheduledNotices));
  EXPECT_GT(liveMailboxes, 0);
  EXPECT_GT(liveMessages, liveMoved);
  const std::vector<std::string> liveReport =
      WaitForLine(R"(Scheduled run complete:[\s\S]*?\nA report: +([^\n]+))", 10s);
  ASSERT_FALSE(liveReport.empty()) << Output();
  EXPECT_GT(CsvRows(liveReport[1]), 0) << liveReport[1];

  // The real-time service starts after it and says what its first walk of
  // the inboxes did (the notification of user003's inbox is registered by
  // then); a message delivered then is one message processed and one
  // attachment moved, and the report it names lists that attachment.
  ASSERT_FALSE(WaitForLine(R"(QKRealTimeMailbox: pid \d+)", 60s).empty()) << Output();
  ASSERT_FALSE(WaitForLine(R"(Real time: +O'Brien, Anna: \d+ messages? processed, 0 attachments moved\n)").empty())
      << Output();
  demonstration::DeliverWhileRunning(MachineRoot() / "mail" / "MAIL01" / "user003", "1765000000.M2P2.delivered",
                                     "user003", "delivered-while-running.bin", std::string(6000, 'x'));
  const std::vector<std::string> delivery =
      WaitForLine(R"(Real time: +O'Brien, Anna: 1 message processed, 1 attachment moved \(report: ([^\n]+)\)\n)", 120s);
  ASSERT_FALSE(delivery.empty()) << Output();
  {
    fs::path csv = delivery[1];
    csv.replace_extension(".csv");
    std::ifstream in(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("delivered-while-running.bin"), std::string::npos) << text;
    EXPECT_EQ(CsvRows(delivery[1]), 1) << text;
  }
  const size_t notices = Notices();
  EXPECT_EQ(notices, scheduledNotices + 1);
  ASSERT_EQ(Stop(), 0) << Output();
  const std::string output = Output();
  SCOPED_TRACE(output);
  EXPECT_EQ(output.find("Traceback"), std::string::npos);
  EXPECT_EQ(output.find("ended by itself"), std::string::npos) << "Ctrl-C stopped them";

  // The single share's totals: every file stored is in its storage folders,
  // and every notice is one attachment stored or found stored already.
  const long stored =
      NumberAfter(output, R"(Single share: +(\d+) files? stored, \d+ files? found stored already, in all)");
  const long found =
      NumberAfter(output, R"(Single share: +\d+ files? stored, (\d+) files? found stored already, in all)");
  EXPECT_EQ(stored, static_cast<long>(StoredFiles()));
  EXPECT_EQ(stored + found, static_cast<long>(notices));

  // The scheduled run: the mailboxes of its interval log, the messages it
  // examined, no more attachments moved than notices left.
  std::smatch run;
  ASSERT_TRUE(std::regex_search(
      output, run,
      std::regex(R"(Scheduled run[^:]*: (\d+) mailbox(?:es)?, (\d+) messages? examined, (\d+) attachments? moved\.)")));
  EXPECT_GT(std::stol(run[1].str()), 0);
  EXPECT_GT(std::stol(run[2].str()), 0);
  EXPECT_EQ(std::stol(run[3].str()), static_cast<long>(scheduledNotices));
  // At the stop: the scheduled run as its log recorded it then, and the
  // real-time service's totals, the delivered attachment among them.
  std::smatch stopped;
  ASSERT_TRUE(std::regex_search(
      output, stopped,
      std::regex(
          R"(Stopping the services\.\n(?:Real time:[^\n]*\n)*Scheduled run complete: (\d+) mailbox(?:es)?, (\d+) messages? examined, (\d+) attachments? moved\.)")));
  EXPECT_EQ(std::stol(stopped[1].str()), liveMailboxes);
  EXPECT_EQ(std::stol(stopped[2].str()), liveMessages);
  EXPECT_EQ(std::stol(stopped[3].str()), liveMoved);
  EXPECT_EQ(NumberAfter(output, R"(Real time: +\d+ messages? processed, (\d+) attachments? moved, in all)"), 1);

  // The reports it names exist: the usage report, the attachment report of
  // a mailbox (UTF-16 HTML, as the reports are written).
  const std::string usage = TextAfter(output, "Usage report:");
  ASSERT_FALSE(usage.empty());
  EXPECT_TRUE(fs::exists(usage)) << usage;
  const std::string report = TextAfter(output, "A report:");
  ASSERT_FALSE(report.empty());
  ASSERT_TRUE(fs::exists(report)) << report;
  EXPECT_EQ(ReadAll(report).substr(0, 2), "\xFF\xFE");
  EXPECT_NE(output.find("Reports:           " +
                        (MachineRoot() / "drive_c" / "Steward" / "Settings" / "Reports Mailbox").string()),
            std::string::npos);

  // The stored file's link names a file of the single share.
  const std::string link = TextAfter(output, "A stored file:");
  std::smatch parts;
  ASSERT_TRUE(std::regex_search(link, parts, std::regex(R"(^http://127\.0\.0\.1:\d+/(SingleShare/[^/]+/\d{8}/.+)$)")))
      << link;
  EXPECT_TRUE(fs::exists(SingleShare().parent_path() / parts[1].str()) || parts[1].str().find('%') != std::string::npos)
      << link;

  // What stopped, by name.
  for (const char* program : demonstration::kPrograms) {
    EXPECT_TRUE(std::regex_search(output, std::regex(std::string("Stopped .*") + program + R"( \(pid \d+\))")))
        << program;
  }
  EXPECT_NE(output.find("the web server and the directory server."), std::string::npos);

  // The demonstration's own attachment report opens in a browser as a page
  // with its table.
  if (::access(headless_browser::kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string artifacts = build_paths::Path("test_artifacts");
  fs::create_directories(artifacts);
  const std::string screenshot = artifacts + "/demonstration-report.png";
  fs::remove(screenshot);
  std::vector<std::string> shot = headless_browser::CommonSwitches((m_folder / "profile").string());
  shot.push_back("--window-size=1000,600");
  shot.push_back("--screenshot=" + screenshot);
  shot.push_back("file://" + report);
  ASSERT_TRUE(headless_browser::RunBrowser(shot, (m_folder / "shot.log").string())) << ReadAll(m_folder / "shot.log");
  EXPECT_GT(headless_browser::PngColours(screenshot).size(), 1u);
  std::vector<std::string> dump = headless_browser::CommonSwitches((m_folder / "profile").string());
  dump.push_back("--dump-dom");
  dump.push_back("file://" + report);
  ASSERT_TRUE(headless_browser::RunBrowser(dump, (m_folder / "dom.html").string()));
  const std::string dom = ReadAll(m_folder / "dom.html");
  EXPECT_EQ(dom.find("CONSOLE"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<title>Attachments</title>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td>Attachment</td>"), std::string::npos) << dom;
}

}  // namespace
