// The mail library's built-in module: found by the loader under its name,
// initialisation counted per thread, logon failing until stores exist, and
// the failure switch.
#include "platform/mapi/mapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/loader/loader.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace mapi_tests {

// Looks up an entry and returns it as a typed function pointer. Copying the bytes avoids a cast
// between unrelated function pointer types, and a failed lookup stays null for the caller to
// check.
template <class Function>
Function* Bind(HMODULE module, const char* name) {
  FARPROC entry = GetProcAddress(module, name);
  Function* function = nullptr;
  std::memcpy(&function, &entry, sizeof function);
  return function;
}

// Registers the module before each test. Afterwards it lifts the failure switch and undoes
// initialisations still open on this thread, so a test that stopped early does not affect the next
// one.
class MapiModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::RegisterMapiModule(); }
  void TearDown() override {
    platform::SetMapiInitializeFailure(S_OK);
    while (platform::MapiThreadInitializations() > 0) MAPIUninitialize();
  }
};

TEST_F(MapiModuleTest, TheLoaderFindsTheModuleByItsNameAndBindsItsEntries) {
  HMODULE module = LoadLibraryW(u"msmapi32.dll");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto* initialize = Bind<HRESULT(LPVOID)>(module, "MAPIInitialize");
  auto* uninitialize = Bind<void()>(module, "MAPIUninitialize");
  auto* logon = Bind<HRESULT(ULONG_PTR, LPWSTR, LPWSTR, ULONG, LPMAPISESSION*)>(module, "MAPILogonEx");
  ASSERT_NE(initialize, nullptr);
  ASSERT_NE(uninitialize, nullptr);
  ASSERT_NE(logon, nullptr);
  EXPECT_EQ(GetProcAddress(module, "OpenIMsgSession"), nullptr) << "bound only by its decorated name";
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // The pointer starts as a non-null dummy, so the null check after the call proves that a failed
  // logon clears it.
  LPMAPISESSION session = reinterpret_cast<LPMAPISESSION>(&session);
  EXPECT_EQ(logon(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &session), MAPI_E_NOT_INITIALIZED);
  EXPECT_EQ(session, nullptr);
  MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NT_SERVICE};
  ASSERT_EQ(initialize(&init), S_OK);
  session = reinterpret_cast<LPMAPISESSION>(&session);
  // Once initialised, the same logon fails for a different reason: the error changes from not
  // initialised to not found.
  EXPECT_EQ(logon(0, nullptr, nullptr, 0x80010022u, &session), MAPI_E_NOT_FOUND);
  EXPECT_EQ(session, nullptr);
  uninitialize();
  EXPECT_EQ(platform::MapiThreadInitializations(), 0u);
  EXPECT_TRUE(FreeLibrary(module));

  platform::UnregisterMapiModule();
  // The name was found in lower case above. The upper-case lookup fails here because the module is
  // no longer registered. SetUp registers it again for the next test.
  EXPECT_EQ(LoadLibraryW(u"MSMAPI32.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(MapiModuleTest, InitialisationIsCountedPerThread) {
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  EXPECT_EQ(platform::MapiThreadInitializations(), 2u);
  // Taken after this thread's two calls, so the worker's balanced pair must bring the process
  // count back to exactly this value.
  const ULONG before = platform::MapiProcessInitializations();
  std::thread worker([&] {
    EXPECT_EQ(platform::MapiThreadInitializations(), 0u) << "another thread starts at none";
    EXPECT_EQ(MAPIInitialize(nullptr), S_OK);
    EXPECT_EQ(platform::MapiProcessInitializations(), before + 1);
    MAPIUninitialize();
    MAPIUninitialize();  // one too many changes nothing
    EXPECT_EQ(platform::MapiThreadInitializations(), 0u);
  });
  // The join comes before the process count is read, as the worker still changes it until then.
  worker.join();
  EXPECT_EQ(platform::MapiProcessInitializations(), before);
  EXPECT_EQ(platform::MapiThreadInitializations(), 2u);
  MAPIUninitialize();
  MAPIUninitialize();
  EXPECT_EQ(platform::MapiThreadInitializations(), 0u);
}

TEST_F(MapiModuleTest, TheFailureSwitchFailsEveryThreadsInitialisation) {
  platform::SetMapiInitializeFailure(MAPI_E_CALL_FAILED);
  EXPECT_EQ(MAPIInitialize(nullptr), MAPI_E_CALL_FAILED);
  // The second thread shows that the switch covers the whole process, unlike the count, which each
  // thread keeps for itself.
  std::thread([] { EXPECT_EQ(MAPIInitialize(nullptr), MAPI_E_CALL_FAILED); }).join();
  // A failed call must not count, or it would need an uninitialise to match it.
  EXPECT_EQ(platform::MapiThreadInitializations(), 0u);
  platform::SetMapiInitializeFailure(S_OK);
  EXPECT_EQ(MAPIInitialize(nullptr), S_OK);
  MAPIUninitialize();
}

}  // namespace mapi_tests
