// The run-time library loader block: loading by name and by path, binding
// and clearing entry points, logging, and the shared-libraries list.
#include "system/access/dll_stub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "platform/loader/loader.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "system/classes.h"
#include "testsupport/build_paths.h"

namespace {

// Drives the library loader block through a small derived stub, against a module registered inside
// the process and against a real shared object on disk. Loading finds the library, writes the
// declared entry points into global pointers and runs the stub's own initialisation; unloading
// sets those pointers back to null. The globals are shared by every instance of the test stub, so
// unloading one also clears what another has bound. Further tests cover the errors of each step,
// the mapping of error codes and the search in the registry's shared-libraries list.
int Triple(int value) { return value * 3; }

const platform::BuiltinEntryPoint kEntries[] = {{"Triple", reinterpret_cast<FARPROC>(&Triple)}};
// Registered by address, so it needs static storage to outlive each test. The count must follow
// the size of the entry table.
const platform::BuiltinModule kModule = {u"StubTest.dll", kEntries, 1, nullptr, 0};

void* g_triple = nullptr;
void* g_missing = nullptr;
void* g_add = nullptr;

// A stub of the kind the directory and mail layers derive.
class CTestStub : public CVOKFileDllStub {
 public:
  // Each name is paired with the address of a variable that loading fills and unloading clears, so
  // the variable must outlive the stub. The built-in module exports only Triple; the other two
  // names stay null there without failing the load.
  void DeclareEntryPoints() override {
    AddEntryPoint(CString(u"Triple"), &g_triple);
    AddEntryPoint(CString(u"NotInTheLibrary"), &g_missing);
    AddEntryPoint(CString(u"VokTestAdd"), &g_add);
  }
  // The result decides whether the load succeeds, and the counter shows that loading a loaded stub
  // does not initialise it again.
  BOOL InitializeLibrary() override {
    ++initialised;
    return initialiseResult;
  }
  int initialised = 0;
  BOOL initialiseResult = TRUE;
};

class DllStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    platform::RegisterBuiltinModule(&kModule);
  }
  // The stubs are locals of the test bodies, so their destructors have already unloaded the module
  // when it is withdrawn here.
  void TearDown() override { platform::UnregisterBuiltinModule(&kModule); }

  std::vector<std::u16string> Log() const {
    std::vector<std::u16string> lines;
    for (const CString& line : m_app.LogLines()) lines.emplace_back(line.GetString());
    return lines;
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  // Declared after the application it points to, so it is destroyed first.
  CVOKScopedApplication m_installed{&m_app};
};

TEST_F(DllStubTest, LoadsByNameBindsOnceAndUnloadingClearsEveryPointer) {
  {
    // The inner block ends the stub's life early, so the check after it can see what the
    // destructor did.
    CTestStub stub;
    stub.SetLibraryName(CString(u"StubTest.dll"));
    ASSERT_TRUE(stub.Load());
    ASSERT_NE(g_triple, nullptr);
    // The cast must restore the exact type of Triple, as the pointer is stored untyped; 5 gives
    // 15.
    EXPECT_EQ(reinterpret_cast<int (*)(int)>(g_triple)(5), 15);
    EXPECT_EQ(g_missing, nullptr);  // missing entry points are no error
    EXPECT_EQ(g_add, nullptr);
    const std::vector<std::u16string> log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), u"Loading: StubTest.dll...");  // no folder: the name alone
    EXPECT_EQ(log.back(), u"Retrieving DLL procedures...");

    // A second load does nothing.
    ASSERT_TRUE(stub.Load());
    EXPECT_EQ(Log().size(), log.size());
    EXPECT_EQ(stub.initialised, 1);

    g_missing = &g_missing;  // even a variable that was never bound is cleared
    stub.Unload();
    EXPECT_EQ(g_triple, nullptr);
    EXPECT_EQ(g_missing, nullptr);
    EXPECT_EQ(stub.GetModule(), nullptr);
    // An unloaded stub can be loaded again. This load also leaves a bound pointer for the
    // destructor to clear.
    ASSERT_TRUE(stub.Load());
    EXPECT_NE(g_triple, nullptr);
  }
  EXPECT_EQ(g_triple, nullptr);  // the destructor unloads
}

// The library file is installed in the machine's system folder, where
// libraries are loaded from.
TEST_F(DllStubTest, ARealSharedObjectFromAFolder) {
  CTestStub stub;
  const std::string system = m_root.Path() + "/drive_c/Windows/system32";
  std::filesystem::create_directories(system);
  std::filesystem::copy_file(build_paths::Path("loader_test_module"), system + "/StubTest.so");
  // The Windows form of the folder created above under the machine root's drive_c.
  stub.SetLibraryFolder(CString(u"C:\\Windows\\system32"));
  stub.SetLibraryName(CString(u"StubTest.so"));
  ASSERT_TRUE(stub.Load());
  ASSERT_NE(g_add, nullptr);
  EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(g_add)(4, 5), 9);
  stub.Unload();
  EXPECT_EQ(g_add, nullptr);
}

TEST_F(DllStubTest, FailuresOfLoadingBindingAndInitialising) {
  CTestStub missing;
  missing.SetLibraryName(CString(u"NoSuchLibrary.dll"));
  EXPECT_FALSE(missing.Load());
  EXPECT_TRUE(missing.HasErrorCode(ERROR_MOD_NOT_FOUND));
  // The error list holds both the system's code and the block's own code for the step that failed.
  EXPECT_TRUE(missing.HasErrorCode(CVOKFileDllStub::kContextLoad));
  // The log stops at the loading line, so a failed load never gets as far as retrieving
  // procedures.
  EXPECT_EQ(Log().back(), u"Loading: NoSuchLibrary.dll...");

  class CNoVariable : public CVOKFileDllStub {
   public:
    // A null variable address is an error, unlike a name the library lacks: there is nowhere to
    // store the pointer.
    void DeclareEntryPoints() override { AddEntryPoint(CString(u"Triple"), nullptr); }
  } noVariable;
  noVariable.SetLibraryName(CString(u"StubTest.dll"));
  EXPECT_FALSE(noVariable.Load());
  EXPECT_TRUE(noVariable.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
  EXPECT_NE(noVariable.GetModule(), nullptr);  // the library stays loaded

  CTestStub refusing;
  refusing.initialiseResult = FALSE;
  refusing.SetLibraryName(CString(u"StubTest.dll"));
  EXPECT_FALSE(refusing.Load());

  // The initialise action: a stub as input, anything else refused.
  CTestStub stub;
  stub.SetLibraryName(CString(u"StubTest.dll"));
  CZAVOKFileDllStubInitialize initialise;
  EXPECT_TRUE(initialise.Run(&stub, FALSE));
  EXPECT_NE(stub.GetModule(), nullptr);
  CVOKInfoBlock other;
  EXPECT_FALSE(initialise.Run(&other, FALSE));
  EXPECT_TRUE(initialise.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
  // The stub's load error must reach the action, since a caller of the action looks there.
  EXPECT_FALSE(initialise.Run(&missing, FALSE));
  EXPECT_TRUE(initialise.HasErrorCode(ERROR_MOD_NOT_FOUND));
}

TEST_F(DllStubTest, ErrorCodesMapThroughTheTable) {
  CTestStub stub;
  stub.GetErrorCodeMap().SetAt(0x80040111u, 16000115u);
  EXPECT_EQ(stub.MapErrorCode(0x80040111), 16000115u);
  // A code without an entry maps to 0, so a caller has to read 0 as "no mapping".
  EXPECT_EQ(stub.MapErrorCode(0x80040112), 0u);
}

TEST_F(DllStubTest, TheSharedLibrariesListMatchesTheWholeFileName) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD count = 1;
  // The value names are full paths. XMAPI32.DLL ends in the name searched for but is a different
  // file, and the Text.dll entry is stored as a string instead of a number, so the search has to
  // get past both to reach mapi32.dll.
  for (const char16_t* name : {u"D:\\App\\XMAPI32.DLL", u"D:\\App\\Text.dll", u"D:\\App\\mapi32.dll"}) {
    const DWORD type = std::u16string_view(name).find(u"Text") != std::u16string_view::npos ? REG_SZ : REG_DWORD;
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(&count), sizeof(count)), ERROR_SUCCESS);
  }
  RegCloseKey(key);

  CTestStub stub;
  CString path;
  EXPECT_FALSE(stub.FindInSharedDLLs(path));  // no name
  stub.SetLibraryName(CString(u"MAPI32.DLL"));
  ASSERT_TRUE(stub.FindInSharedDLLs(path));
  // The path comes back spelled as in the list, although the stub's name is in capitals.
  EXPECT_EQ(path, CString(u"D:\\App\\mapi32.dll"));
  // API32.DLL is the tail of two listed names, but in neither does it follow a backslash, so
  // nothing matches.
  stub.SetLibraryName(CString(u"API32.DLL"));
  EXPECT_FALSE(stub.FindInSharedDLLs(path));
}

}  // namespace
