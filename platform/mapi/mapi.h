// The mail library's entry points, as the built-in module "MSMAPI32.DLL"
// that the loader (platform/loader) hands to LoadLibraryW, and callable
// directly.
//
// Until the mail stores exist, the module answers what a machine with a mail
// client but no mail profile answers: MAPIInitialize and MAPIUninitialize
// work and are counted per thread (each MAPIInitialize that succeeded is
// matched by one MAPIUninitialize on the same thread; an unmatched
// MAPIUninitialize does nothing), and MAPILogonEx fails with
// MAPI_E_NOT_FOUND (MAPI_E_NOT_INITIALIZED on a thread that has not
// initialised).
#pragma once

#include "platform/win32/types.h"

struct MAPIINIT_0 {
  ULONG ulVersion;
  ULONG ulFlags;
};
using LPMAPIINIT_0 = MAPIINIT_0*;

constexpr ULONG MAPI_INIT_VERSION = 0;
constexpr ULONG MAPI_MULTITHREAD_NOTIFICATIONS = 0x00000001u;
constexpr ULONG MAPI_NT_SERVICE = 0x00010000u;

// Logon flags.
constexpr ULONG MAPI_LOGON_UI = 0x00000001u;
constexpr ULONG MAPI_NEW_SESSION = 0x00000002u;
constexpr ULONG MAPI_EXTENDED = 0x00000020u;
constexpr ULONG MAPI_UNICODE = 0x80000000u;

constexpr HRESULT MAPI_E_CALL_FAILED = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010Fu);
constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605u);

struct IMAPISession;
using LPMAPISESSION = IMAPISession*;

// lpMapiInit: null or a MAPIINIT_0.
HRESULT MAPIInitialize(LPVOID lpMapiInit);
void MAPIUninitialize();
// *lppSession is set to null.
HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPWSTR lpszProfileName, LPWSTR lpszPassword, ULONG flFlags,
                    LPMAPISESSION* lppSession);

namespace platform {

// The file name the module is registered under.
constexpr const char16_t* kMapiModuleName = u"MSMAPI32.DLL";

// Registers the module with the loader (again after a test unregistered
// it); a program calls it once at start-up.
void RegisterMapiModule();
void UnregisterMapiModule();

// For tests: while code is not S_OK, MAPIInitialize fails with it (on every
// thread) and counts nothing. S_OK switches the failure off.
void SetMapiInitializeFailure(HRESULT code);

// The calling thread's initialisations not yet matched by MAPIUninitialize.
ULONG MapiThreadInitializations();
// The same summed over every thread of the process.
ULONG MapiProcessInitializations();

}  // namespace platform
