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
#include <vector>

#include "platform/loader/version.h"
#include "platform/win32/paths.h"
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
  std::smatch parts;
  EXPECT_TRUE(std::regex_match(
      output, parts, std::regex(std::string(GetParam()) + R"( \(Mail Steward\) (\d+)\.(\d+)\.(\d+)\.(\d+)\n)")))
      << output;
  ExpectNothingMade();

  // The program file carries the same version, where a console reads it for
  // the service a machine runs.
  ASSERT_EQ(parts.size(), 5u);
  const std::string path = (m_folder / GetParam()).string();
  const std::u16string file = platform::WindowsPathFromLinux(path);
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  ASSERT_NE(size, 0u) << GetLastError();
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO info{};
  ASSERT_TRUE(platform::ReadFixedFileInfo(block.data(), block.size(), info));
  const auto part = [&parts](int i) { return static_cast<DWORD>(std::stoul(parts[i].str())); };
  EXPECT_EQ(info.dwFileVersionMS, part(1) << 16 | part(2));
  EXPECT_EQ(info.dwFileVersionLS, part(3) << 16 | part(4));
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
