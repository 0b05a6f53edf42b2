#include "platform/mapi/mapi.h"

#include <atomic>
#include <cstring>

#include "platform/loader/loader.h"
#include "platform/mapi/mapi_message.h"

namespace {

std::atomic<HRESULT> g_initializeFailure{S_OK};
std::atomic<ULONG> g_processInitializations{0};
thread_local ULONG t_threadInitializations = 0;

const platform::BuiltinEntryPoint kEntryPoints[] = {
    {"MAPIInitialize", platform::BuiltinEntry(&MAPIInitialize)},
    {"MAPIUninitialize", platform::BuiltinEntry(&MAPIUninitialize)},
    {"MAPILogonEx", platform::BuiltinEntry(&MAPILogonEx)},
    {"MAPIAdminProfiles", platform::BuiltinEntry(&MAPIAdminProfiles)},
    {"MAPIFreeBuffer", platform::BuiltinEntry(&MAPIFreeBuffer)},
    {"MAPIAllocateBuffer", platform::BuiltinEntry(&MAPIAllocateBuffer)},
    {"MAPIAllocateMore", platform::BuiltinEntry(&MAPIAllocateMore)},
    {"MAPIGetDefaultMalloc@0", platform::BuiltinEntry(&MAPIGetDefaultMalloc)},
    {"FreePadrlist@4", platform::BuiltinEntry(&FreePadrlist)},
    {"FreeProws@4", platform::BuiltinEntry(&FreeProws)},
    {"RTFSync", platform::BuiltinEntry(&RTFSync)},
    {"WrapCompressedRTFStream@12", platform::BuiltinEntry(&WrapCompressedRTFStream)},
    {"OpenIMsgOnIStg@44", platform::BuiltinEntry(&OpenIMsgOnIStg)},
    {"OpenIMsgSession@12", platform::BuiltinEntry(&OpenIMsgSession)},
    {"CloseIMsgSession@4", platform::BuiltinEntry(&CloseIMsgSession)},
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

// A message's plain, HTML and RTF bodies are made from one another whenever
// one is written (mapi_message.h): they are always in step.
HRESULT RTFSync(LPMESSAGE lpMessage, ULONG, BOOL* lpfMessageUpdated) {
  if (lpfMessageUpdated != nullptr) *lpfMessageUpdated = FALSE;
  return lpMessage != nullptr ? S_OK : MAPI_E_INVALID_PARAMETER;
}

HRESULT WrapCompressedRTFStream(LPSTREAM lpCompressedRTFStream, ULONG ulFlags, LPSTREAM* lpUncompressedRTFStream) {
  return platform::WrapCompressedRtf(lpCompressedRTFStream, ulFlags, lpUncompressedRTFStream);
}

SCODE OpenIMsgSession(LPMALLOC, ULONG, LPMSGSESS* lppMsgSess) {
  if (lppMsgSess != nullptr) *lppMsgSess = nullptr;
  return MAPI_E_NO_SUPPORT;
}

void CloseIMsgSession(LPMSGSESS) {}

SCODE OpenIMsgOnIStg(LPMSGSESS, LPALLOCATEBUFFER, LPALLOCATEMORE, LPFREEBUFFER, LPMALLOC, LPVOID, LPSTORAGE,
                     MSGCALLRELEASE*, ULONG, ULONG, LPMESSAGE* lppMsg) {
  if (lppMsg != nullptr) *lppMsg = nullptr;
  return MAPI_E_NO_SUPPORT;
}

namespace platform {

void RegisterMapiModule() { RegisterBuiltinModule(&kModule); }

void UnregisterMapiModule() { UnregisterBuiltinModule(&kModule); }

void SetMapiInitializeFailure(HRESULT code) { g_initializeFailure = code; }

ULONG MapiThreadInitializations() { return t_threadInitializations; }

ULONG MapiProcessInitializations() { return g_processInitializations.load(); }

}  // namespace platform
