// The demonstration's services each in the sandbox of their systemd unit
// (packaging/mailsteward@.service), applied as systemd applies it by
// packaging/tests/sandbox-run where systemd is not the machine's manager
// (read-only system, private /tmp and /dev, the hidden /proc, no
// capabilities, no new privileges, systemd's system-call filter, the
// address families, namespaces and memory rules): each still does its work.
// The single-share service stores the moved attachments, the mailbox
// scheduler runs the scheduled assignment over every mailbox, the real-time
// service processes a message delivered while it runs; each stops cleanly
// and none logs a refusal the sandbox would cause.
//
// The sandbox's /tmp is private, so the demonstration (directory server,
// machine root, program folders) lies in a folder beside this test program
// instead, the one folder the services may write besides. They run as root
// without any capability (the unit's user is the package's; the files here
// are the test's): what the sandbox takes away is what is tested.
//
// Needs root (the mount namespace), libseccomp, systemd-analyze and
// lighttpd, and a build without sanitizers (whose run-time the system-call
// filter is not made for); skipped otherwise.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/tests/demonstration.h"
#include "testsupport/build_paths.h"
#include "testsupport/private_web_server.h"
#include "testsupport/test_files.h"

namespace {

namespace fs = std::filesystem;
using demonstration::Demonstration;
using demonstration::kAccounts;
using demonstration::Large;
using demonstration::MailAttachment;
using demonstration::MailMessage;
using namespace std::chrono_literals;

// The three programs in the order scripts/run starts them.
const std::vector<std::string> kSandboxedPrograms = {demonstration::kSingleShare, demonstration::kScheduler,
                                                     demonstration::kRealTime};

// Why the sandbox cannot be made here; empty when it can.
std::string SandboxMissing() {
  if (build_paths::Path("sandbox_run").empty()) return "a build with sanitizers";
  // The unit's private /tmp and /var/tmp hide the programs of a build that
  // lies below them.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  if (self.rfind("/tmp/", 0) == 0 || self.rfind("/var/tmp/", 0) == 0) {
    return "the build lies below /tmp or /var/tmp, which the unit's private temporary folders hide";
  }
  if (::geteuid() != 0) return "needs root for the sandbox's mount namespace";
  if (std::system("unshare --mount --propagation private true >/dev/null 2>&1") != 0) {
    return "mount namespaces are not available";
  }
  if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) return "systemd-analyze is not installed";
  if (std::system("python3 -c 'import ctypes.util, sys; sys.exit(ctypes.util.find_library(\"seccomp\") is None)'") !=
      0) {
    return "libseccomp is not installed";
  }
  if (!private_web_server::Installed()) return "lighttpd is not installed";
  return std::string();
}

class DemonstrationSandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = SandboxMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    // The folder beside the test program that holds everything, the
    // temporary folder of the fixtures made from here on.
    std::string pattern = (fs::read_symlink("/proc/self/exe").parent_path() / "vok-sandbox-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    const char* temp = std::getenv("TMPDIR");
    if (temp != nullptr) m_temp = temp;
    ::setenv("TMPDIR", m_folder.c_str(), 1);
    // The directory server's loaded databases stay in their usual cache.
    if (std::getenv("VOK_DIRECTORY_CACHE") == nullptr) {
      ::setenv("VOK_DIRECTORY_CACHE", ("/tmp/vok-directory-cache-" + std::to_string(::getuid())).c_str(), 1);
      m_setCache = true;
    }
    m_demo = std::make_unique<Demonstration>();
    fs::create_directories(WebRoot());
    m_web =
        std::make_unique<private_web_server::PrivateWebServer>((m_demo->Folder() / "web").string(), WebRoot().string());
    ASSERT_EQ(m_web->Error(), "");
    ASSERT_EQ(m_demo->LayOut(m_web->Port()), "");
    for (const std::string& account : kAccounts) {
      for (const auto& [name, file] : demonstration::InboxMessages(m_demo->Maildir(account))) {
        for (const MailAttachment& attachment : demonstration::ReadMailMessage(file).attachments) {
          m_large += Large(attachment) ? 1 : 0;
        }
      }
    }
    ASSERT_GT(m_large, 5u) << "the corpora bring large attachments";
    // Each service in the unit's sandbox, in mount, host-name and IPC
    // namespaces of its own, as systemd starts it.
    m_demo->SetLauncher({"/usr/bin/unshare", "--mount", "--uts", "--ipc", "--propagation", "private",
                         build_paths::Path("sandbox_run"), build_paths::Path("sandbox_unit"), "root", m_folder, "--"});
  }

  void TearDown() override {
    m_web.reset();
    m_demo.reset();
    if (m_temp) {
      ::setenv("TMPDIR", m_temp->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    if (m_setCache) ::unsetenv("VOK_DIRECTORY_CACHE");
    if (!m_folder.empty()) {
      std::error_code error;
      fs::remove_all(m_folder, error);
    }
  }

  fs::path WebRoot() const { return m_demo->DriveC() / "inetpub" / "wwwroot"; }

  size_t LargeLeft() const { return demonstration::LargeAttachmentsIn(*m_demo); }
  std::string Logs() const {
    std::string all;
    for (const std::string& program : kSandboxedPrograms) all += "--- " + program + "\n" + m_demo->ServiceLog(program);
    return all;
  }

  std::string m_folder;
  std::optional<std::string> m_temp;
  bool m_setCache = false;
  std::unique_ptr<Demonstration> m_demo;
  // Declared after the demonstration: stopped before its folder goes.
  std::unique_ptr<private_web_server::PrivateWebServer> m_web;
  size_t m_large = 0;
};

TEST_F(DemonstrationSandboxTest, EachServiceDoesItsWorkInTheUnitsSandbox) {
  for (const std::string& program : kSandboxedPrograms) {
    ASSERT_TRUE(m_demo->StartService(program)) << program;
    ASSERT_TRUE(m_demo->WaitForLog("Service initialization completed", 60s, program)) << program << "\n"
                                                                                      << m_demo->ServiceLog(program);
  }
  // Each runs sandboxed: no capability, no new privileges, a system-call
  // filter, a mount namespace of its own.
  for (const std::string& program : kSandboxedPrograms) {
    const std::string proc = "/proc/" + std::to_string(m_demo->ServicePid(program));
    const std::string status = platform_test::ReadAll(proc + "/status");
    SCOPED_TRACE(program + "\n" + status);
    EXPECT_NE(status.find("\nCapEff:\t0000000000000000\n"), std::string::npos);
    EXPECT_NE(status.find("\nCapPrm:\t0000000000000000\n"), std::string::npos);
    EXPECT_NE(status.find("\nNoNewPrivs:\t1\n"), std::string::npos);
    EXPECT_NE(status.find("\nSeccomp:\t2\n"), std::string::npos);
    EXPECT_NE(fs::read_symlink(proc + "/ns/mnt"), fs::read_symlink("/proc/self/ns/mnt"));
  }
  // The scheduler's run moves every large attachment into the single share,
  // whose service stores each: every notice's link leads to a stored file.
  const auto end = std::chrono::steady_clock::now() + 400s;
  while (LargeLeft() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(250ms);
  ASSERT_EQ(LargeLeft(), 0u) << Logs();
  size_t notices = 0;
  for (const std::string& account : kAccounts) {
    for (const auto& [name, file] : demonstration::InboxMessages(m_demo->Maildir(account))) {
      notices += demonstration::NoticeLinks(demonstration::ReadMailMessage(file).text).size();
    }
  }
  EXPECT_GE(notices, m_large);
  size_t stored = 0;
  std::error_code listed;
  for (const auto& entry : fs::recursive_directory_iterator(WebRoot() / "SingleShare", listed)) {
    stored += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_GT(stored, 0u) << "the single-share service stored the moved files";

  // The real-time service processes a message delivered while it runs.
  const fs::path maildir = m_demo->Maildir("user003");
  const std::string unique = "1765000000.M1P1.sandboxed";
  demonstration::DeliverWhileRunning(maildir, unique, "user003", "delivered-in-sandbox.bin", std::string(6000, 'x'));
  const auto processed = [&] {
    const std::map<std::string, fs::path> now = demonstration::InboxMessages(maildir);
    return now.count(unique) == 1 &&
           !demonstration::NoticeLink(demonstration::ReadMailMessage(now.at(unique)).text, "delivered-in-sandbox.bin")
                .empty();
  };
  const auto delivered = std::chrono::steady_clock::now();
  while (!processed() && std::chrono::steady_clock::now() - delivered < 60s) std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(processed()) << m_demo->ServiceLog(demonstration::kRealTime);

  // Each stops cleanly on SIGTERM; no log tells of a refusal the sandbox
  // would cause.
  m_demo->SignalService(SIGTERM);
  EXPECT_EQ(m_demo->WaitForService(90s), 0) << Logs();
  for (const std::string& program : kSandboxedPrograms) {
    const std::string log = m_demo->ServiceLog(program);
    SCOPED_TRACE(program + "\n" + log);
    EXPECT_NE(log.find("Service process ended"), std::string::npos);
    EXPECT_EQ(demonstration::MoveErrorsBeforeStop(log), "");
    for (const char* refusal :
         {"Operation not permitted", "Permission denied", "Read-only file system", "Access is denied"}) {
      EXPECT_EQ(log.find(refusal), std::string::npos) << refusal;
    }
  }
}

}  // namespace
