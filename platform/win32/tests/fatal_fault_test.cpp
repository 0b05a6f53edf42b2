// The report of a real memory fault: the line naming the guard, the signal and
// the address, and a real fault (in a death test) writing one line and ending
// the process with SIGSEGV.
#include "platform/win32/fatal_fault.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

namespace {

TEST(FatalFaultTest, TheLineNamesTheGuardTheSignalAndTheAddress) {
  struct Case {
    const char* text;
    DWORD classId;
    const char* expected;
  };
  const Case cases[] = {
      {"Running action", 11000069,
       "! Access violation: Object ID: 11000069: Running action; signal 11 at address 0x0000000000001234; "
       "the process ends\n"},
      {"displaying dialog window", 0,
       "! Access violation: displaying dialog window; signal 11 at address 0x0000000000001234; the process ends\n"},
      {nullptr, 0,
       "! Access violation: outside any guard; signal 11 at address 0x0000000000001234; the process ends\n"},
  };
  for (const Case& c : cases) {
    char line[256];
    const std::size_t length = platform::FormatFatalFaultLine(line, sizeof line, SIGSEGV,
                                                              reinterpret_cast<const void*>(0x1234), c.text, c.classId);
    EXPECT_EQ(std::string(line), c.expected);
    EXPECT_EQ(length, std::strlen(c.expected));
  }
  // A short buffer gets a cut line that still ends the line.
  char small[16];
  EXPECT_EQ(platform::FormatFatalFaultLine(small, sizeof small, SIGSEGV, nullptr, "Running action", 1), 15u);
  EXPECT_EQ(std::string(small), "! Access viola\n");
  EXPECT_EQ(platform::FormatFatalFaultLine(small, 0, SIGSEGV, nullptr, "x", 1), 0u);
}

void FaultInsideGuard() {
  platform::InstallFatalFaultReport(2);
  platform::FatalFaultContext outer("outer work", 0);
  {
    platform::FatalFaultContext inner("Running action", 12000029);
    ::raise(SIGSEGV);
  }
}

TEST(FatalFaultDeathTest, ARealFaultWritesOneLineAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FaultInsideGuard(), ::testing::KilledBySignal(SIGSEGV),
              "! Access violation: Object ID: 12000029: Running action; signal 11 at address 0x[0-9A-F]+; the "
              "process ends");
}

}  // namespace
