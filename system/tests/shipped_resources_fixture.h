// A test machine root with drive C:, and the resources the build ships
// installed as the application's, for tests whose results name shipped texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/resources/resources.h"
#include "testsupport/build_paths.h"

class ShippedResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    // The shipped resources are copied into this machine root: every read of
    // a resource file locks it exclusively, as the system does, and the
    // tests' virtual clock turns the reader's retries into none, so tests
    // running at once must not read the same files.
    const std::string program = m_root.Path() + "/drive_c/Program";
    std::filesystem::create_directories(program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Language.txt", program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources.dat", program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources", program + "/Resources",
                          std::filesystem::copy_options::recursive);
    m_resources.SetAppFolder(CString(u"C:\\Program\\"));
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadTextFiles(CString(u"QK")));
  }

  platform::ScopedMachineRoot m_root;
  CZIBVOKResources m_resources;
  CVOKResourcesApplication m_app{&m_resources};
  CVOKScopedApplication m_appScope{&m_app};
};
