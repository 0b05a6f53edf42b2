// A test machine root with drive C:, and the resources the build ships
// installed as the application's, for tests whose results name shipped texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/resources/resources.h"

class ShippedResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
    m_resources.SetAppFolder(CString(platform::WindowsPathFromLinux(VOK_PROGRAM_FOLDER)));
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadResourceLines(CString(u"QK")));
  }

  platform::ScopedMachineRoot m_root;
  CZIBVOKResources m_resources;
  CVOKResourcesApplication m_app{&m_resources};
  CVOKScopedApplication m_appScope{&m_app};
};
