// The mail library's entry points, as the built-in module "MSMAPI32.DLL"
// that the loader (platform/loader) hands to LoadLibraryW, and callable
// directly.
//
// MAPIInitialize and MAPIUninitialize are counted per thread (each
// MAPIInitialize that succeeded is matched by one MAPIUninitialize on the
// same thread; an unmatched MAPIUninitialize does nothing). The calls that
// need the library answer MAPI_E_NOT_INITIALIZED on a thread that has not
// initialised.
//
// Memory: MAPIAllocateBuffer gives a block that MAPIAllocateMore chains
// further blocks to; one MAPIFreeBuffer of the first block frees the chain.
// FreeProws frees a row set and each row's values; FreePadrlist an address
// list and each entry's values.
#pragma once

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"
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

// The allocator interface MAPIGetDefaultMalloc would answer; the library has
// none to give.
class IMalloc;
using LPMALLOC = IMalloc*;

// The message-on-storage calls are bound by the loading code but never
// called; the library answers MAPI_E_NO_SUPPORT.
struct IStorage;
using LPSTORAGE = IStorage*;
struct MSGSESS;
using LPMSGSESS = MSGSESS*;
using LPALLOCATEBUFFER = SCODE (*)(ULONG cbSize, LPVOID* lppBuffer);
using LPALLOCATEMORE = SCODE (*)(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
using LPFREEBUFFER = ULONG (*)(LPVOID lpBuffer);
using MSGCALLRELEASE = void(ULONG ulCallerData, LPMESSAGE lpMessage);

// lpMapiInit: null or a MAPIINIT_0.
HRESULT MAPIInitialize(LPVOID lpMapiInit);
void MAPIUninitialize();
// *lppSession is set to null on failure. A logon that would show a window
// (MAPI_LOGON_UI or MAPI_PASSWORD_UI, no profile name) fails in the service
// with MAPI_E_USER_CANCEL, as when the user cancels the dialog.
HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPWSTR lpszProfileName, LPWSTR lpszPassword, ULONG flFlags,
                    LPMAPISESSION* lppSession);
HRESULT MAPIAdminProfiles(ULONG ulFlags, LPPROFADMIN* lppProfAdmin);

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer);
SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
// Null is accepted; a pointer that is no first block of a chain is refused
// with MAPI_E_INVALID_PARAMETER and nothing is freed.
ULONG MAPIFreeBuffer(LPVOID lpBuffer);
LPMALLOC MAPIGetDefaultMalloc();
void FreePadrlist(LPADRLIST lpAdrlist);
void FreeProws(LPSRowSet lpRows);

// Brings PR_BODY and PR_RTF_COMPRESSED of a message into step
// (RTF_SYNC_RTF_CHANGED, RTF_SYNC_BODY_CHANGED); *lpfMessageUpdated tells
// whether the message was changed (it still needs SaveChanges).
HRESULT RTFSync(LPMESSAGE lpMessage, ULONG ulFlags, BOOL* lpfMessageUpdated);
// A stream of the RTF text over a stream of compressed RTF: reading
// decompresses (STORE_UNCOMPRESSED_RTF: the bytes are not compressed);
// with MAPI_MODIFY, what is written is compressed into the underlying
// stream when the wrapper is committed or released.
HRESULT WrapCompressedRTFStream(LPSTREAM lpCompressedRTFStream, ULONG ulFlags, LPSTREAM* lpUncompressedRTFStream);

SCODE OpenIMsgSession(LPMALLOC lpMalloc, ULONG ulFlags, LPMSGSESS* lppMsgSess);
void CloseIMsgSession(LPMSGSESS lpMsgSess);
SCODE OpenIMsgOnIStg(LPMSGSESS lpMsgSess, LPALLOCATEBUFFER lpAllocateBuffer, LPALLOCATEMORE lpAllocateMore,
                     LPFREEBUFFER lpFreeBuffer, LPMALLOC lpMalloc, LPVOID lpMapiSup, LPSTORAGE lpStg,
                     MSGCALLRELEASE* lpfMsgCallRelease, ULONG ulCallerData, ULONG ulFlags, LPMESSAGE* lppMsg);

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
