#include "platform/mapi/mapi.h"

#include <atomic>
#include <cstring>

#include "platform/loader/loader.h"

namespace {

std::atomic<HRESULT> g_initializeFailure{S_OK};
std::atomic<ULONG> g_processInitializations{0};
thread_local ULONG t_threadInitializations = 0;

const platform::BuiltinEntryPoint kEntryPoints[] = {
    {"MAPIInitialize", platform::BuiltinEntry(&MAPIInitialize)},
    {"MAPIUninitialize", platform::BuiltinEntry(&MAPIUninitialize)},
    {"MAPILogonEx", platform::BuiltinEntry(&MAPILogonEx)},
};

const platform::BuiltinMessage kMessages[] = {
    {static_cast<DWORD>(MAPI_E_NOT_FOUND), u"The object could not be found."},
    {static_cast<DWORD>(MAPI_E_NOT_INITIALIZED), u"The mail library has not been initialized."},
    {static_cast<DWORD>(MAPI_E_LOGON_FAILED), u"The logon failed."},
};

const platform::BuiltinModule kModule = {platform::kMapiModuleName, kEntryPoints,
                                         sizeof(kEntryPoints) / sizeof(kEntryPoints[0]), kMessages,
                                         sizeof(kMessages) / sizeof(kMessages[0])};

}  // namespace

HRESULT MAPIInitialize(LPVOID) {
  const HRESULT failure = g_initializeFailure.load();
  if (failure != S_OK) return failure;
  ++t_threadInitializations;
  ++g_processInitializations;
  return S_OK;
}

void MAPIUninitialize() {
  if (t_threadInitializations == 0) return;
  --t_threadInitializations;
  --g_processInitializations;
}

HRESULT MAPILogonEx(ULONG_PTR, LPWSTR, LPWSTR, ULONG, LPMAPISESSION* lppSession) {
  if (lppSession != nullptr) *lppSession = nullptr;
  if (t_threadInitializations == 0) return MAPI_E_NOT_INITIALIZED;
  // No mail profile or store exists yet.
  return MAPI_E_NOT_FOUND;
}

namespace platform {

void RegisterMapiModule() { RegisterBuiltinModule(&kModule); }

void UnregisterMapiModule() { UnregisterBuiltinModule(&kModule); }

void SetMapiInitializeFailure(HRESULT code) { g_initializeFailure = code; }

ULONG MapiThreadInitializations() { return t_threadInitializations; }

ULONG MapiProcessInitializations() { return g_processInitializations.load(); }

}  // namespace platform
