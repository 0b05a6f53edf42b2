// The windows as the console program shows them: the resource texts the
// build copies beside the programs, read by the application itself, so that
// every text a window shows is the text the product ships.
#pragma once

#include <filesystem>
#include <string>

#include "testsupport/build_paths.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {

class ShippedTextsTest : public WindowsDirectoryTest {
 protected:
  void SetUp() override {
    WindowsDirectoryTest::SetUp();
    if (HasFatalFailure()) return;
    // A copy in this machine root: every read of a resource file locks it,
    // and tests that run at once must not read the same files.
    namespace fs = std::filesystem;
    const std::string program = m_root.Path() + "/drive_c/Program";
    fs::create_directories(program);
    const std::string shipped = build_paths::Path("program_folder");
    for (const char* file : {"Language.txt", "Resources.dat"}) fs::copy(shipped + "/" + file, program);
    fs::copy(shipped + "/Resources", program + "/Resources", fs::copy_options::recursive);
    m_application.SetAppPath(CString(u"C:\\Program\\"));
    ASSERT_TRUE(m_application.LoadResources()) << ErrorsOf(m_application);
    SetApplication(&m_application.GetSeam());
  }
};

}  // namespace windows_tests
