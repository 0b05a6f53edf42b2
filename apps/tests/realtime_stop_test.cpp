// The real-time mailbox service stopped while its threads walk the
// mailboxes and new mail arrives: the service's stop waits for the
// real-time threads, which end before any block they can reach goes, and
// the program ends cleanly, round after round, each time at another moment.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "apps/tests/demonstration.h"

namespace {

using demonstration::Demonstration;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Whether a message of the account's inbox holds the text.
bool InboxHolds(const Demonstration& demo, const std::string& account, const std::string& text) {
  for (const char* sub : {"cur", "new"}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(demo.MachineRoot() / "mail" / "MAIL01" / account / sub, error)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.find(text) != std::string::npos) return true;
    }
  }
  return false;
}

// A message with an attachment of 8 KB, above the demonstration policy's
// 2 KB, delivered as a mail server does: into tmp/, then renamed into new/.
void Deliver(const Demonstration& demo, const std::string& account, int round) {
  const fs::path maildir = demo.MachineRoot() / "mail" / "MAIL01" / account;
  const std::string name = "1736160000.M" + std::to_string(round) + "P7.stoptest";
  std::string attachment;
  for (int i = 0; i < 8 * 1024 / 64; ++i)
    attachment += std::string(63, static_cast<char>('A' + (i + round) % 26)) + "\n";
  {
    std::ofstream out(maildir / "tmp" / name, std::ios::binary);
    out << "From: sender@example.com\r\nTo: " << account << "@example.com\r\nSubject: Stop round " << round
        << "\r\nDate: Mon, 06 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        << "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nBody\r\n"
        << "--b\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"round" << round
        << ".txt\"\r\n\r\n"
        << attachment << "\r\n--b--\r\n";
  }
  fs::rename(maildir / "tmp" / name, maildir / "new" / name);
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(RealTimeStopTest, TheServiceStopsCleanlyWhileItsThreadsWalkAndNewMailArrives) {
  Demonstration demo;
  ASSERT_EQ(demo.LayOut(), "");
  // Whether the threads wrote where their walks stand beside the interval
  // logs.
  const auto stateWritten = [&demo] {
    bool written = false;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(
             demo.DriveC() / "Steward" / "Services" / demonstration::kRealTime / "Processing" / "Assignments", error)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string header;
      std::getline(in, header);
      written = written || (entry.path().filename().string().rfind("RealTime ", 0) == 0 &&
                            header == "Mail Steward real-time mailbox state 1");
    }
    return written;
  };
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    const std::string before = demo.ServiceLog();
    const size_t endedBefore = Occurrences(before, "Service process ended");
    const size_t initializedBefore = Occurrences(before, "Service initialization completed");
    ASSERT_TRUE(demo.StartService(demonstration::kRealTime)) << round;
    const auto end = std::chrono::steady_clock::now() + 180s;
    while (Occurrences(demo.ServiceLog(), "Service initialization completed") <= initializedBefore) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << round << "\n" << demo.ServiceLog();
      std::this_thread::sleep_for(20ms);
    }
    // The processor has started its threads and given them the mailboxes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + 300 * round));
    // On a loaded machine the threads may not have begun by then; the last
    // round stops them once a walk has been written down.
    while (round == kRounds - 1 && !stateWritten()) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << demo.ServiceLog();
      std::this_thread::sleep_for(20ms);
    }
    Deliver(demo, "user001", round);
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * round));
    demo.SignalService(SIGTERM);
    ASSERT_EQ(demo.WaitForService(60s), 0) << round << "\n" << demo.ServiceLog();
    EXPECT_GT(Occurrences(demo.ServiceLog(), "Service process ended"), endedBefore) << round;
  }
  EXPECT_TRUE(stateWritten());
  // Nothing delivered is lost.
  for (int round = 0; round < kRounds; ++round) {
    EXPECT_TRUE(InboxHolds(demo, "user001", "Subject: Stop round " + std::to_string(round))) << round;
  }
}

}  // namespace
