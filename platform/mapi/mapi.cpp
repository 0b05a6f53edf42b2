// The mail library's entry points as the built-in module "MSMAPI32.DLL" (and
// the stub library) registered with the loader, and callable directly.
// MAPIInitialize and MAPIUninitialize are counted per thread: each successful
// MAPIInitialize is matched by one MAPIUninitialize on the same thread, and an
// unmatched MAPIUninitialize does nothing.
#include "platform/mapi/mapi.h"

#include <atomic>
#include <strings.h>

#include <cstring>
#include <string>
#include <mutex>

#include "platform/loader/loader.h"
#include "platform/mapi/mapi_internal.h"
#include "platform/win32/find.h"
#include "platform/win32/folders.h"

namespace {

// Two constant tables describe the mail library and its stub to the loader, pairing export names
// with the functions that answer them. RegisterMapiModule and UnregisterMapiModule hand over the
// same two objects, so they belong together as a pair. Initialisation is a matter of counting: a
// successful MAPIInitialize raises a counter of its thread and one of the process, and
// MAPIUninitialize lowers both. A failure code set through SetMapiInitializeFailure makes
// MAPIInitialize return it before anything is counted. The message-on-storage functions are
// present but answer that they are not supported.
std::atomic<HRESULT> g_initializeFailure{S_OK};
// Shared by all threads, hence atomic. A thread that ends without its matching calls takes its own
// counter with it, but its share stays in this one.
std::atomic<ULONG> g_processInitializations{0};
thread_local ULONG t_threadInitializations = 0;

// The names are given as callers ask for them, some with the 32-bit stdcall suffix that counts
// argument bytes: OpenIMsgOnIStg has 11 arguments of 4 bytes, so "@44".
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

// The counts are computed from the arrays, so a new entry or message needs no change here.
const platform::BuiltinModule kModule = {platform::kMapiModuleName, kEntryPoints,
                                         sizeof(kEntryPoints) / sizeof(kEntryPoints[0]), kMessages,
                                         sizeof(kMessages) / sizeof(kMessages[0])};

const platform::BuiltinEntryPoint kStubEntryPoints[] = {
    {"FGetComponentPath", platform::BuiltinEntry(&FGetComponentPath)},
};

// The stub module has no message texts, hence the null table with a count of 0.
const platform::BuiltinModule kStubModule = {platform::kMapiStubModuleName, kStubEntryPoints,
                                             sizeof(kStubEntryPoints) / sizeof(kStubEntryPoints[0]), nullptr, 0};

}  // namespace

// Answers the path of MAPISVC.INF in the system folder for one component ID, compared ignoring
// case; other IDs give FALSE. The unnamed parameters are ignored.
BOOL FGetComponentPath(LPCSTR szComponent, LPSTR, LPSTR szDllPath, DWORD cchBufferSize, BOOL) {
  if (szComponent == nullptr || szDllPath == nullptr || cchBufferSize == 0) return FALSE;
  // Emptied first, so the later failures leave an empty string and not old contents.
  szDllPath[0] = 0;
  if (strcasecmp(szComponent, "{473FF9A0-D659-11D1-A4B2-006008AF820E}") != 0) return FALSE;
  char16_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return FALSE;
  std::string path;
  for (UINT i = 0; i < length; ++i) {
    if (folder[i] >= 0x100) return FALSE;  // no 8-bit form
    path.push_back(static_cast<char>(folder[i]));
  }
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  path += "MAPISVC.INF";
  // The terminating zero needs room too: "C:\Windows\system32\MAPISVC.INF" has 31 characters and
  // takes a buffer of 32. A path that does not fit is refused, not shortened.
  if (path.size() + 1 > cchBufferSize) return FALSE;
  std::memcpy(szDllPath, path.c_str(), path.size() + 1);
  return TRUE;
}

HRESULT MAPIInitialize(LPVOID) {
  // A failure set beforehand returns without counting, so such a call must not be matched by
  // MAPIUninitialize. It also leaves the cleanup to the first call that gets past this test.
  const HRESULT failure = g_initializeFailure.load();
  if (failure != S_OK) return failure;
  // The first initialisation of the process removes the profiles that an
  // ended process made and left behind.
  static std::once_flag s_cleanup;
  // Other threads calling meanwhile wait here until the cleanup is done, so none goes on while
  // leftovers are still being removed.
  std::call_once(s_cleanup, platform::RemoveProfilesOfEndedProcesses);
  ++t_threadInitializations;
  ++g_processInitializations;
  return S_OK;
}

void MAPIUninitialize() {
  // Without this test the unsigned counters would wrap round to their largest value, and a stray
  // call would take away another thread's initialisation.
  if (t_threadInitializations == 0) return;
  --t_threadInitializations;
  --g_processInitializations;
}

// The result is set to null before the refusal, so a caller that overlooks the code does not use
// an old pointer.
SCODE OpenIMsgSession(LPMALLOC, ULONG, LPMSGSESS* lppMsgSess) {
  if (lppMsgSess != nullptr) *lppMsgSess = nullptr;
  return MAPI_E_NO_SUPPORT;
}

// Nothing to release, since OpenIMsgSession never hands out a session.
void CloseIMsgSession(LPMSGSESS) {}

SCODE OpenIMsgOnIStg(LPMSGSESS, LPALLOCATEBUFFER, LPALLOCATEMORE, LPFREEBUFFER, LPMALLOC, LPVOID, LPSTORAGE,
                     MSGCALLRELEASE*, ULONG, ULONG, LPMESSAGE* lppMsg) {
  if (lppMsg != nullptr) *lppMsg = nullptr;
  return MAPI_E_NO_SUPPORT;
}

namespace platform {

void RegisterMapiModule() {
  RegisterBuiltinModule(&kModule);
  RegisterBuiltinModule(&kStubModule);
}

void UnregisterMapiModule() {
  UnregisterBuiltinModule(&kModule);
  UnregisterBuiltinModule(&kStubModule);
}

// Applies to all threads and stays in force until S_OK is set again; the counts already reached
// are not changed.
void SetMapiInitializeFailure(HRESULT code) { g_initializeFailure = code; }

// Answers for the calling thread alone.
ULONG MapiThreadInitializations() { return t_threadInitializations; }

ULONG MapiProcessInitializations() { return g_processInitializations.load(); }

}  // namespace platform
