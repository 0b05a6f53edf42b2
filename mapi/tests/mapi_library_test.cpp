// Finding, loading and initialising the mail library: the registry road, the
// shared-libraries list, the folder search, the fallback name, the entry
// slots, the code table and the once-only initialisation.
#include "mapi/runtime/mapi_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "mapi/classes.h"
#include "platform/loader/loader.h"
#include "platform/mapi/mapi.h"
#include "platform/win32/errors.h"
#include "platform/win32/folders.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "testsupport/fake_application.h"

namespace {

// Drives the library stub through its search roads with built-in modules, registry values and a
// file planted under a temporary machine root. The fake entry points count their calls in globals,
// and the application's log lines show which roads were tried, so a test can tell not only that
// loading worked but how. Destroying a stub is part of the behaviour under test, which is why
// several tests close an inner scope before their last checks. The counters are atomic because one
// test loads from several threads.
std::atomic<int> g_initializeCalls{0};
std::atomic<int> g_uninitializeCalls{0};
std::atomic<ULONG> g_initFlags{0};
std::atomic<LONG> g_initResult{0};

// Returns whatever g_initResult holds, so a test can make initialisation fail. A null argument is
// recorded as flags 0, which differs from the value the first test expects.
HRESULT FakeInitialize(LPVOID init) {
  ++g_initializeCalls;
  g_initFlags = init != nullptr ? static_cast<MAPIINIT_0*>(init)->ulFlags : 0;
  return g_initResult;
}
void FakeUninitialize() { ++g_uninitializeCalls; }
ULONG FakeFreeBuffer(LPVOID) { return 0; }

// A library with every entry but "OpenIMsgSession@12".
const platform::BuiltinEntryPoint kEntries[] = {
    {"MAPIInitialize", platform::BuiltinEntry(&FakeInitialize)},
    {"MAPIUninitialize", platform::BuiltinEntry(&FakeUninitialize)},
    {"MAPIFreeBuffer", platform::BuiltinEntry(&FakeFreeBuffer)},
};
// Both modules share one entry table, so only the registered name decides which road of the search
// can succeed.
const platform::BuiltinModule kFullName = {u"MSMAPI32.DLL", kEntries, std::size(kEntries), nullptr, 0};
const platform::BuiltinModule kShortName = {u"MAPI32.DLL", kEntries, std::size(kEntries), nullptr, 0};

// Creates the key if needed, so two calls with the same path add two values to one key. The size
// passed on is in bytes and includes the ending null: "MSMAPI32.DLL" has 12 characters, giving 13
// * 2 = 26 bytes. A failed ASSERT leaves only this helper, not the calling test.
void SetString(const char16_t* keyPath, const char16_t* name, const std::u16string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// In this list the path is the name of the value and the data is a DWORD count, so a search has to
// compare value names, not data.
void AddSharedLibrary(const char16_t* path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD count = 1;
  ASSERT_EQ(RegSetValueExW(key, path, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof(count)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

constexpr const char16_t* kOutlook = u"SOFTWARE\\Clients\\Mail\\Microsoft Outlook";

class MapiLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiLibrary();
    // The counters are globals and keep their values from the test before.
    g_initializeCalls = 0;
    g_uninitializeCalls = 0;
    g_initFlags = 0;
    g_initResult = 0;
  }
  void TearDown() override {
    // Runs after the test body, when its local stubs are already destroyed, and also after a
    // failed ASSERT. Both modules are withdrawn whichever one the test registered.
    platform::UnregisterBuiltinModule(&kFullName);
    platform::UnregisterBuiltinModule(&kShortName);
  }

  // Compares whole lines, so "Found MSMAPI32.DLL" does not match "Found: MSMAPI32.DLL"; the two
  // come from different search roads.
  bool Logged(const std::u16string& line) const {
    for (const CString& logged : m_app.LogLines()) {
      if (std::u16string(logged.GetString()) == line) return true;
    }
    return false;
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  // Declared after m_app because it takes its address; members are destroyed in reverse order, so
  // the installation ends before the application object does.
  CVOKScopedApplication m_installed{&m_app};
};

TEST_F(MapiLibraryTest, TheClientKeyPathLoadsBindsAndInitialisesOnce) {
  platform::RegisterBuiltinModule(&kFullName);
  SetString(kOutlook, u"DllPathEx", u"MSMAPI32.DLL");
  {
    CVOKFileDllStubMAPI stub;
    ASSERT_TRUE(stub.LoadOnce());
    EXPECT_TRUE(stub.IsInitialized());
    EXPECT_EQ(g_initializeCalls, 1);
    EXPECT_EQ(g_initFlags, 0x10001u);
    EXPECT_NE(MapiEntryPoints().initialize, nullptr);
    EXPECT_NE(MapiEntryPoints().freeBuffer, nullptr);
    EXPECT_EQ(MapiEntryPoints().openIMsgSession, nullptr);  // missing entries are no error
    EXPECT_EQ(MapiEntryPoints().logonEx, nullptr);
    EXPECT_EQ(CallMAPILogonEx(0, nullptr, nullptr, 0, nullptr), 16000029);
    // Neither entry is in the fake library, but this wrapper answers 0 for a null argument where
    // the logon wrapper reports 16000029.
    EXPECT_EQ(CallFreeProws(nullptr), 0);

    ASSERT_TRUE(stub.LoadOnce());  // loaded: nothing again
    EXPECT_EQ(g_initializeCalls, 1);

    EXPECT_TRUE(Logged(u"Looking for MAPI dll: MSMAPI32.DLL"));
    EXPECT_TRUE(Logged(u"Found MSMAPI32.DLL"));
    EXPECT_TRUE(Logged(u"Retrieving DLL procedures..."));
    EXPECT_TRUE(Logged(u"Calling MAPIInitialize..."));
    EXPECT_TRUE(Logged(u"MAPI initialization complete."));
    // The path under the client key was enough, so the shared list was not consulted.
    EXPECT_FALSE(Logged(u"Searching for DLL in shared location..."));
  }
  EXPECT_EQ(g_uninitializeCalls, 1);
  EXPECT_EQ(MapiEntryPoints().initialize, nullptr);  // unloading clears the slots
}

TEST_F(MapiLibraryTest, TheSystemsMailLibraryBindsEveryEntryPoint) {
  platform::RegisterMapiModule();
  SetString(kOutlook, u"DllPathEx", u"MSMAPI32.DLL");
  {
    CVOKFileDllStubMAPI stub;
    ASSERT_TRUE(stub.LoadOnce());
    const VOKMapiEntryPoints& slots = MapiEntryPoints();
    // The slots have different function types; casting them to plain pointers lets one loop check
    // them and print the index of an unbound one.
    const void* bound[] = {
        reinterpret_cast<const void*>(slots.initialize),
        reinterpret_cast<const void*>(slots.uninitialize),
        reinterpret_cast<const void*>(slots.logonEx),
        reinterpret_cast<const void*>(slots.adminProfiles),
        reinterpret_cast<const void*>(slots.freeBuffer),
        reinterpret_cast<const void*>(slots.allocateBuffer),
        reinterpret_cast<const void*>(slots.allocateMore),
        reinterpret_cast<const void*>(slots.getDefaultMalloc),
        reinterpret_cast<const void*>(slots.freePadrlist),
        reinterpret_cast<const void*>(slots.freeProws),
        reinterpret_cast<const void*>(slots.rtfSync),
        reinterpret_cast<const void*>(slots.wrapCompressedRTFStream),
        reinterpret_cast<const void*>(slots.openIMsgOnIStg),
        reinterpret_cast<const void*>(slots.openIMsgSession),
        reinterpret_cast<const void*>(slots.closeIMsgSession),
    };
    for (size_t i = 0; i < std::size(bound); ++i) EXPECT_NE(bound[i], nullptr) << i;
    EXPECT_EQ(platform::MapiProcessInitializations(), 1u);
  }
  // One initialisation while the stub lived and none after it, so the stub's two calls are
  // balanced.
  EXPECT_EQ(platform::MapiProcessInitializations(), 0u);
  // Comes after the stub's scope, and TearDown does not cover this module.
  platform::UnregisterMapiModule();
}

// The short-named module is registered and "DllPath" leads to it, so loading would succeed if the
// search went that far. The path in "DllPathEx" cannot be loaded; the shared list is still
// searched, then the stub gives up with 16000005.
TEST_F(MapiLibraryTest, AFoundLibraryThatDoesNotLoadStopsBeforeTheShortName) {
  platform::RegisterBuiltinModule(&kShortName);
  SetString(kOutlook, u"DllPathEx", u"Z:\\nowhere\\MSMAPI32.DLL");
  SetString(kOutlook, u"DllPath", u"MAPI32.DLL");
  CVOKFileDllStubMAPI stub;
  EXPECT_FALSE(stub.LoadOnce());
  EXPECT_TRUE(stub.HasErrorCode(16000005));
  EXPECT_TRUE(Logged(u"Searching for DLL in shared location..."));
  EXPECT_FALSE(Logged(u"Looking for MAPI dll: MAPI32.DLL"));
  EXPECT_EQ(g_initializeCalls, 0);
}

// The full-named module is not registered, so taking the wrong entry for a match would end in a
// failed load. Success through the short name shows that the entry was passed over.
TEST_F(MapiLibraryTest, OnlyTheWholeFileNameOfASharedLibraryMatches) {
  // "AMSMAPI32.DLL" ends in the library's name but is another library.
  platform::RegisterBuiltinModule(&kShortName);
  AddSharedLibrary(u"C:\\Program Files\\Other\\AMSMAPI32.DLL");
  SetString(kOutlook, u"DllPath", u"MAPI32.DLL");
  CVOKFileDllStubMAPI stub;
  ASSERT_TRUE(stub.LoadOnce());
  EXPECT_FALSE(Logged(u"Found: C:\\Program Files\\Other\\AMSMAPI32.DLL"));
  EXPECT_TRUE(Logged(u"Looking for MAPI dll: MAPI32.DLL"));
  EXPECT_TRUE(Logged(u"Found MAPI32.DLL"));  // "DllPath" for the short name
}

// No client key is written, which leaves the shared list as the road to the library. The near miss
// is listed too and must not end the search.
TEST_F(MapiLibraryTest, TheSharedLibrariesListLoadsTheLibraryOfThatName) {
  platform::RegisterBuiltinModule(&kFullName);
  AddSharedLibrary(u"C:\\Program Files\\Other\\AMSMAPI32.DLL");
  AddSharedLibrary(u"MSMAPI32.DLL");
  CVOKFileDllStubMAPI stub;
  ASSERT_TRUE(stub.LoadOnce());
  EXPECT_TRUE(Logged(u"Found: MSMAPI32.DLL"));
}

TEST_F(MapiLibraryTest, NoLibraryAnywhereFailsWithNotFound) {
  CVOKFileDllStubMAPI stub;
  EXPECT_FALSE(stub.LoadOnce());
  // 16000006 means that no candidate was found; a candidate that was found but did not load gives
  // 16000005.
  EXPECT_TRUE(stub.HasErrorCode(16000006));
  EXPECT_TRUE(Logged(u"Looking for MAPI dll: MSMAPI32.DLL"));
  EXPECT_TRUE(Logged(u"Looking for MAPI dll: MAPI32.DLL"));
  EXPECT_TRUE(Logged(u"Searching for DLL..."));
}

TEST_F(MapiLibraryTest, AFileInTheSystemFolderTreeIsFoundAndTried) {
  char16_t system[260];
  ASSERT_GT(GetSystemDirectoryW(system, 260), 0u);
  std::filesystem::create_directories(m_root.Path() + "/drive_c");
  std::string folder;
  ASSERT_TRUE(platform::MapPath(std::u16string(system) + u"\\mail", folder));
  std::filesystem::create_directories(folder);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the search. Its content cannot be loaded, and the resulting 16000005 instead of 16000006
  // proves that the file was found.
  std::ofstream(folder + "/MSMAPI32.DLL") << "not a library";
  CVOKFileDllStubMAPI stub;
  EXPECT_FALSE(stub.LoadOnce());
  EXPECT_TRUE(stub.HasErrorCode(16000005));
  EXPECT_FALSE(Logged(u"Looking for MAPI dll: MAPI32.DLL"));
}

// The first LoadOnce returns false although the library itself was loaded; the second returns true
// because it only sees a loaded library. A true result therefore does not prove that MAPI is
// initialised, which is what IsInitialized tells.
TEST_F(MapiLibraryTest, AFailedInitialisationIsRecordedAndNotRetried) {
  platform::RegisterBuiltinModule(&kFullName);
  SetString(kOutlook, u"DllPathEx", u"MSMAPI32.DLL");
  g_initResult = static_cast<LONG>(0x80040605u);
  {
    CVOKFileDllStubMAPI stub;
    EXPECT_FALSE(stub.LoadOnce());
    EXPECT_FALSE(stub.IsInitialized());
    EXPECT_TRUE(Logged(u"MAPI initialization failed"));
    EXPECT_TRUE(stub.IsLastError(0x80040605u, VOK_CODETYPE_MAPI));
    EXPECT_TRUE(stub.LoadOnce());  // loaded: MAPIInitialize is not called again
    EXPECT_EQ(g_initializeCalls, 1);
  }
  // A failed MAPIInitialize must not be paired with MAPIUninitialize when the stub is destroyed.
  EXPECT_EQ(g_uninitializeCalls, 0);
}

// Four threads share one stub. Each call has to report success, including those that find the work
// already done, while the counter shows a single initialisation. The checks run after the joins,
// when no thread can still change the values.
TEST_F(MapiLibraryTest, ConcurrentLoadsInitialiseOnce) {
  platform::RegisterBuiltinModule(&kFullName);
  SetString(kOutlook, u"DllPathEx", u"MSMAPI32.DLL");
  CVOKFileDllStubMAPI stub;
  std::vector<std::thread> threads;
  std::atomic<int> loaded{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (stub.LoadOnce()) ++loaded;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(loaded, 4);
  EXPECT_EQ(g_initializeCalls, 1);
}

// Translation works on a stub that has not loaded a library. Both 0x80040119 and 0 give 16000107,
// so a mapped code cannot always be turned back into its source. The count at the end pins the
// size of the table.
TEST_F(MapiLibraryTest, LibraryCodesTranslateThroughTheTable) {
  CVOKFileDllStubMAPI stub;
  const struct {
    DWORD code;
    DWORD mapped;
  } cases[] = {
      {0x80004005u, 16000040}, {0x8004011Fu, 16000070}, {0x80040201u, 16000071}, {0x8004011Eu, 16000072},
      {0x80040700u, 16000106}, {0x80040119u, 16000107}, {0u, 16000107},
  };
  for (const auto& entry : cases) EXPECT_EQ(stub.MapErrorCode(entry.code), entry.mapped) << std::hex << entry.code;
  EXPECT_EQ(CVOKFileDllStubMAPI::kMappedCodeCount, 67);
}

TEST_F(MapiLibraryTest, TheActionFailsQuietlyWithoutAnApplicationStub) {
  CZAVOKMapiInit action;
  EXPECT_FALSE(action.Execute(nullptr));
  // With a null argument the action reports failure by its return value alone.
  EXPECT_EQ(action.GetErrorCount(), 0);
}

TEST_F(MapiLibraryTest, UnboundWrappersAnswerNotBound) {
  EXPECT_EQ(CallMAPIInitialize(nullptr), 16000029);
  EXPECT_EQ(CallMAPIFreeBuffer(nullptr), 16000029);
  EXPECT_EQ(CallWrapCompressedRTFStream(nullptr, 0, nullptr), 16000029);
  // 16000029 is positive and would pass a plain sign test, yet it counts as a failure, while
  // 16000050 does not. Negative results such as -1 fail, and the positive warning 0x00040380 does
  // not.
  EXPECT_TRUE(IsFailedMapiResult(16000029));
  EXPECT_FALSE(IsFailedMapiResult(16000050));
  EXPECT_TRUE(IsFailedMapiResult(-1));
  EXPECT_FALSE(IsFailedMapiResult(0x00040380));
}

}  // namespace
