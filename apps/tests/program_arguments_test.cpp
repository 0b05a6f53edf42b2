// Every program answers --help and --version and refuses an argument it does
// not know, before it lays out a machine root or makes a request folder: each
// is started as an administrator starts it, from a program folder with its
// "Service.dat", on a machine root that does not exist yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "testsupport/bounded_run.h"
#include "testsupport/build_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kArgumentPrograms[] = {
    "QKAdminMaster.exe",
    "QKEnterpriseMaster.exe",
    "QKSchedulerMailbox.exe",
    "QKSchedulerPST.exe",
    "QKSchedulerPublicFolder.exe",
    "QKRealTimeMailbox.exe",
    "QKSingleShare.exe",
    "QKConsole.exe",
    // The demonstration's tools (scripts/run).
    "demo_config",
    "demo_outcome",
};

class ProgramArgumentsTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vok-arguments-XXXXXX";
    m_folder = ::mkdtemp(pattern);
    const fs::path source(build_paths::Path("program_folder"));
    fs::copy_file(source / GetParam(), m_folder / GetParam());
    fs::copy_file(source / "Service.dat", m_folder / "Service.dat");
    ::setenv("VOK_MACHINE_ROOT", (m_folder / "machine").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VOK_MACHINE_ROOT");
    std::error_code error;
    fs::remove_all(m_folder, error);
  }

  // The program's exit code with the one argument; its standard output and
  // error in `output`.
  int Run(const std::string& argument, std::string& output) {
    return bounded_run::RunForExitCode({(m_folder / GetParam()).string(), argument}, &output, 20s, true);
  }

  // Nothing of a running service was made: no machine root, no log, no
  // request folder.
  void ExpectNothingMade() {
    EXPECT_FALSE(fs::exists(m_folder / "machine"));
    EXPECT_FALSE(fs::exists(m_folder / "In"));
    EXPECT_FALSE(fs::exists(m_folder / "Out"));
    EXPECT_FALSE(fs::exists(m_folder / "Service Log.log"));
  }

  fs::path m_folder;
};

TEST_P(ProgramArgumentsTest, HelpSaysWhatTheProgramIsAndWhereItsFilesLie) {
  std::string output;
  ASSERT_EQ(Run("--help", output), 0) << output;
  EXPECT_EQ(output.rfind(std::string("Usage: ") + GetParam() + " [--help | --version]", 0), 0u) << output;
  for (const char* part : {"Mail Steward", "Options:", "--version", "Environment:", "VOK_MACHINE_ROOT", "Files:"}) {
    EXPECT_NE(output.find(part), std::string::npos) << part << "\n" << output;
  }
  ExpectNothingMade();
}

TEST_P(ProgramArgumentsTest, VersionIsOneLineWithTheBuildsVersion) {
  std::string output;
  ASSERT_EQ(Run("--version", output), 0) << output;
  EXPECT_TRUE(
      std::regex_match(output, std::regex(std::string(GetParam()) + R"( \(Mail Steward\) \d+\.\d+\.\d+\.\d+\n)")))
      << output;
  ExpectNothingMade();
}

TEST_P(ProgramArgumentsTest, AnUnknownArgumentIsRefusedBeforeAnythingStarts) {
  for (const char* argument : {"--hepl", "start", "-v", ""}) {
    std::string output;
    EXPECT_EQ(Run(argument, output), 2) << argument << "\n" << output;
    EXPECT_NE(output.find(std::string("usage: ") + GetParam()), std::string::npos) << argument << "\n" << output;
    ExpectNothingMade();
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramArgumentsTest, testing::ValuesIn(kArgumentPrograms),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
