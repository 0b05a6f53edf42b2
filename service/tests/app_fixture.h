// Shared set-up of the application tests: the class registry bound as a
// program binds it, a fresh machine root with a program folder in it (with or
// without the shipped resource texts), an application whose executable lies
// in that folder, a built-in mail library whose initialisation a test can
// make fail, and the registry entries of an installed mail client.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "platform/loader/loader.h"
#include "platform/loader/pe_image.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "config/access/registry_access.h"
#include "testsupport/build_paths.h"

namespace service_tests {

// The built-in mail library of the tests: counts its calls and fails its
// initialisation with the result a test sets.
struct FakeMail {
  static inline LONG initResult = 0;
  static inline int initCalls = 0;
  static inline int uninitCalls = 0;
  static LONG Initialize(void* init) {
    ++initCalls;
    return init == nullptr ? -1 : initResult;
  }
  static void Uninitialize() { ++uninitCalls; }
};

inline const platform::BuiltinEntryPoint kMailEntries[] = {
    {"MAPIInitialize", reinterpret_cast<FARPROC>(&FakeMail::Initialize)},
    {"MAPIUninitialize", reinterpret_cast<FARPROC>(&FakeMail::Uninitialize)},
};
inline const platform::BuiltinModule kMailModule = {u"MAPI32.DLL", kMailEntries, 2, nullptr, 0};

// An application whose executable lies in the test's program folder.
class CTestApp : public CVOKApp {
 public:
  explicit CTestApp(const CString& folder) : m_folder(folder) {}

 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override {
    folder = m_folder;
    name = CString(u"QKAdminMaster.exe");
    return TRUE;
  }

 private:
  CString m_folder;
};

inline std::vector<std::u16string> ReadLogLines(const std::string& path, bool* hasMark = nullptr) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  if (hasMark != nullptr) *hasMark = !text.empty() && text[0] == 0xFEFF;
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  std::vector<std::u16string> lines;
  size_t start = 0;
  if (text.empty()) return lines;
  for (;;) {
    const size_t end = text.find(u"\r\n", start);
    lines.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    if (end == std::u16string::npos) break;
    start = end + 2;
    if (start == text.size()) break;  // the last line's end
  }
  return lines;
}

// The message of a log line: the text after the stamp's ": ".
inline std::u16string Message(const std::u16string& line) {
  const size_t at = line.find(u": ");
  return at == std::u16string::npos ? line : line.substr(at + 2);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitServiceLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords, &EngineClassRecords, &ServiceClassRecords};
    RegisterAllClasses(kLibraries);
    m_program = m_root.Path() + "/drive_c/Program Files/Mail Steward";
    std::filesystem::create_directories(m_program);
    platform::RegisterBuiltinModule(&kMailModule);
    FakeMail::initResult = 0;
    FakeMail::initCalls = 0;
    FakeMail::uninitCalls = 0;
  }
  void TearDown() override { platform::UnregisterBuiltinModule(&kMailModule); }

  // The program folder in Windows form, with its trailing backslash.
  CString ProgramFolder() const { return CString(u"C:\\Program Files\\Mail Steward\\"); }
  std::string LogPath() const { return m_program + "/Service Log.log"; }
  void InstallResources() {
    std::filesystem::copy(build_paths::Path("program_folder") + "/Language.txt", m_program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources.dat", m_program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources", m_program + "/Resources",
                          std::filesystem::copy_options::recursive);
  }
  // Registers Outlook under "App Paths" with a program file of the version.
  void InstallOutlook(std::uint32_t versionMS, std::uint32_t versionLS) {
    const std::string folder = platform::MachineRoot() + "/drive_c/Program Files/Office";
    std::filesystem::create_directories(folder);
    const std::vector<std::uint8_t> image = platform::pe_image::Image(versionMS, versionLS);
    std::ofstream(folder + "/OUTLOOK.EXE", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    CVOKRegistryKey key;
    ASSERT_TRUE(key.CreateKey(HKEY_LOCAL_MACHINE,
                              CString(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Outlook.exe")));
    CVOKString path(CString(u"C:\\Program Files\\Office\\"));
    ASSERT_TRUE(key.SetValue(CString(u"Path"), &path));
  }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
  std::string m_program;
};

}  // namespace service_tests
