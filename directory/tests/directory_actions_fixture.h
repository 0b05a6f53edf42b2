// Shared set-up of the directory action tests: the class registry bound as a
// program binds it, a fresh machine root, the directory library registered,
// an application whose application-wide objects hold the directory stub and
// root, and the test program's private directory server.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/classes.h"
#include "directory/classes.h"
#include "directory/objects/ad_object.h"
#include "directory/objects/ad_root.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "platform/adsi/adsi.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"

namespace directory_action_tests {

// Text of the directory (UTF-8) as the system's text, and back.
inline CString Text(const std::string& utf8) { return CString::FromUtf8(utf8); }
inline std::u16string Utf16Of(const std::string& utf8) { return std::u16string(Text(utf8).view()); }
inline std::string Utf8(const CString& text) { return text.ToUtf8(); }

// The codes on a block's error list, oldest first.
inline std::vector<DWORD> Codes(const CVOKErrors& block) {
  std::vector<DWORD> codes;
  for (INT i = 0; i < block.GetErrorCount(); ++i) codes.push_back(block.GetError(i)->GetCode());
  return codes;
}

// The codes as text, for failure messages.
inline std::string CodesText(const CVOKErrors& block) {
  std::string text;
  for (INT i = 0; i < block.GetErrorCount(); ++i) {
    text += std::to_string(block.GetError(i)->GetCode()) + "/" + std::to_string(block.GetError(i)->GetCodeType()) + " ";
  }
  return text;
}

class CDirectoryTestApp : public CVOKApp {
 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override {
    folder = CString(u"C:\\Program Files\\Mail Steward\\");
    name = CString(u"QKAdminMaster.exe");
    return TRUE;
  }
};

class DirectoryActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDirectoryLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    platform::RegisterAdsiModule();
    testing_directory::DirectoryServer& server = testing_directory::SharedDirectoryServer();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(server.PointMachineRoot());
    m_app = std::make_unique<CDirectoryTestApp>();
    ASSERT_TRUE(m_app->GetAppWideObjects().Initialize());
    m_base = Text(server.Expect("BASE"));
  }
  void TearDown() override { m_app.reset(); }

  static testing_directory::DirectoryServer& Server() { return testing_directory::SharedDirectoryServer(); }
  CString Expect(const char* key) const { return Text(Server().Expect(key)); }
  CZIBVOKADRoot* Root() { return DYNAMIC_DOWNCAST(CZIBVOKADRoot, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKADRoot))); }
  // The directory root, initialised (its first look-up reads RootDSE).
  void InitRoot() {
    CVOKInfoBlock probe;
    ASSERT_NE(VOKFindByLookup(&probe, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE), nullptr);
  }
  // A DN below the domain's.
  CString Below(const char16_t* relative) const { return CString(relative) + u"," + m_base; }

  platform::ScopedMachineRoot m_root;
  std::unique_ptr<CDirectoryTestApp> m_app;
  CString m_base;
};

}  // namespace directory_action_tests
