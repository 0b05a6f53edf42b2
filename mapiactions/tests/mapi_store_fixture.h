// The mail-store fixture of the store and logon tests: the test
// organisation's Maildirs under a temporary machine root, the mail library
// loaded through the application's stub, the class registry with the mail
// classes, and a mailbox profile written as the mail-server service keeps
// it. Every buffer freed and every interface released is checked at the end.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/classes.h"
#include "core/seams.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "mapi/classes.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/classes.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/fake_application.h"
#include "testsupport/mailbox_profile.h"
#include "mapiactions/tests/mail_test_support.h"
#include "testsupport/build_paths.h"

extern char** environ;

namespace mapi_store_test {

inline std::string Codes(const CVOKErrors& errors) { return mail_test_support::Codes(errors, true); }

// TRUE when the errors hold the library's code, as it stands or as the
// framework code the library's message table turns it into.
inline bool HasMapiError(const CVOKErrors& errors, HRESULT code) {
  if (errors.HasErrorCode(static_cast<DWORD>(code))) return true;
  for (int i = 0; i < CVOKFileDllStubMAPI::kMappedCodeCount; ++i) {
    if (CVOKFileDllStubMAPI::kMappedCodes[i] == static_cast<DWORD>(code)) {
      return errors.HasErrorCode(VOK_ERROR_MAPI_FIRST_MAPPED + static_cast<DWORD>(i)) != FALSE;
    }
  }
  return false;
}

// Runs the fixture generator into the machine root; TRUE when it ran to its
// end.
inline bool MakeMaildirs(const std::string& root) {
  std::vector<std::string> words = {"python3",    build_paths::Path("make_maildir_script"),
                                    "--root",     root,
                                    "--messages", "3",
                                    "--only",     "user001",
                                    "user002",    "user042",
                                    "user050"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class MapiStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
        &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords,
    };
    RegisterAllClasses(kLibraries);
    InitMapiActionsLibrary();
    ASSERT_TRUE(MakeMaildirs(m_root.Path()));
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Archives");
    // The system folder, where the mail library's service file lives.
    ASSERT_TRUE(platform_test::MakeSystemFolder());
    platform::RegisterMapiModule();
    ASSERT_TRUE(mail_test_support::NameMailClientLibrary());
    ASSERT_EQ(GetApp(), &m_application);
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr));
  }
  void TearDown() override {
    m_application.EndApplication();
    EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every interface released";
    EXPECT_EQ(platform::MapiLiveBuffers(), 0u) << "every buffer freed";
    platform::UnregisterMapiModule();
  }

  // A profile with the mail-server service for the account's mailbox on the
  // server, written as the service keeps its settings.
  void MakeMailboxProfile(const char16_t* profile, const std::u16string& account, const std::u16string& server) {
    ASSERT_TRUE(platform_test::WriteMailboxProfile(profile, account, server));
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_installed{&m_app};
  CVOKApp m_application;
};

}  // namespace mapi_store_test
