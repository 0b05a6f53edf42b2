// The mail library "MSMAPI32.DLL" (or "MAPI32.DLL"): the application-wide
// stub that finds it, loads it, binds its fifteen entry points by name into
// process-wide slots and initialises it for the process, the one-line
// wrappers the rest of the system calls the entry points through, and the
// action that asks for the library.
#pragma once

#include <mutex>

#include "core/lock.h"
#include "infoblock/rules/action.h"
#include "platform/mapi/mapi.h"
#include "system/access/dll_stub.h"

// Framework codes of the mail runtime.
constexpr DWORD VOK_ERROR_MAPI_FOUND_NOT_LOADED = 16000005;  // a library was found but does not load
constexpr DWORD VOK_ERROR_MAPI_NOT_FOUND = 16000006;         // no library of either name
constexpr DWORD VOK_ERROR_MAPI_ENTRY_NOT_BOUND = 16000029;   // the entry point is not bound
constexpr DWORD VOK_ERROR_MAPI_FIRST_MAPPED = 16000040;      // the first code the library's codes map to
constexpr DWORD VOK_ERROR_MAPI_DEFAULT_MAPPED = 16000107;    // a library code outside the table

// The flags the library is initialised with: notifications on threads of
// its own, and running inside a service.
constexpr ULONG VOK_MAPI_INIT_FLAGS = 0x00010001u;

// The entry points, as the library exports them.
using VOKMapiInitializeFn = decltype(&MAPIInitialize);
using VOKMapiUninitializeFn = decltype(&MAPIUninitialize);
using VOKMapiLogonExFn = decltype(&MAPILogonEx);
using VOKMapiAdminProfilesFn = decltype(&MAPIAdminProfiles);
using VOKMapiFreeBufferFn = decltype(&MAPIFreeBuffer);
using VOKMapiAllocateBufferFn = decltype(&MAPIAllocateBuffer);
using VOKMapiAllocateMoreFn = decltype(&MAPIAllocateMore);
using VOKMapiGetDefaultMallocFn = decltype(&MAPIGetDefaultMalloc);
using VOKFreePadrlistFn = decltype(&FreePadrlist);
using VOKFreeProwsFn = decltype(&FreeProws);
using VOKRTFSyncFn = decltype(&RTFSync);
using VOKWrapCompressedRTFStreamFn = decltype(&WrapCompressedRTFStream);
using VOKOpenIMsgOnIStgFn = decltype(&OpenIMsgOnIStg);
using VOKOpenIMsgSessionFn = decltype(&OpenIMsgSession);
using VOKCloseIMsgSessionFn = decltype(&CloseIMsgSession);

// The process-wide entry slots: null until the stub binds them, written only
// while the library loads, and null again once the stub unloads it.
struct VOKMapiEntryPoints {
  VOKMapiInitializeFn initialize = nullptr;
  VOKMapiUninitializeFn uninitialize = nullptr;
  VOKMapiLogonExFn logonEx = nullptr;
  VOKMapiAdminProfilesFn adminProfiles = nullptr;
  VOKMapiFreeBufferFn freeBuffer = nullptr;
  VOKMapiAllocateBufferFn allocateBuffer = nullptr;
  VOKMapiAllocateMoreFn allocateMore = nullptr;
  VOKMapiGetDefaultMallocFn getDefaultMalloc = nullptr;
  VOKFreePadrlistFn freePadrlist = nullptr;
  VOKFreeProwsFn freeProws = nullptr;
  VOKRTFSyncFn rtfSync = nullptr;
  VOKWrapCompressedRTFStreamFn wrapCompressedRTFStream = nullptr;
  VOKOpenIMsgOnIStgFn openIMsgOnIStg = nullptr;
  VOKOpenIMsgSessionFn openIMsgSession = nullptr;
  VOKCloseIMsgSessionFn closeIMsgSession = nullptr;
};
VOKMapiEntryPoints& MapiEntryPoints();

// The library stub; the application keeps one among its application-wide
// objects ("Application.AppWideObjects.FileDllStubMAPI").
class CVOKFileDllStubMAPI : public CVOKFileDllStub {
  DECLARE_DYNCREATE(CVOKFileDllStubMAPI)

 public:
  static constexpr DWORD kClassID = 13000169;
  // The library's result codes in the order they map to 16000040 onwards.
  static const DWORD kMappedCodes[];
  static const int kMappedCodeCount;

  explicit CVOKFileDllStubMAPI(DWORD classId = kClassID);
  ~CVOKFileDllStubMAPI() override;

  // Loads the library once for the process: concurrent callers wait for the
  // first, and a loaded stub answers TRUE at once.
  BOOL LoadOnce();

  // Tries "MSMAPI32.DLL", then, when no file of that name was found at all,
  // "MAPI32.DLL"; 16000005 when a library was found but did not load,
  // 16000006 when none was found.
  BOOL LoadLibraryFile() override;
  // The search for the current library name: the mail client's registry
  // key, the shared-libraries list, then the common files' and the system
  // folder's trees. `nothingFound` is cleared once a file is found.
  virtual BOOL FindAndLoad(BOOL& nothingFound);
  // The fifteen entry names, in the library's binding order.
  void DeclareEntryPoints() override;
  // MAPIInitialize with version 0 and VOK_MAPI_INIT_FLAGS.
  BOOL InitializeLibrary() override;
  // MAPIUninitialize once when the library was initialised.
  void BeforeUnload() override;

  BOOL IsInitialized() const { return m_initialized ? TRUE : FALSE; }

 private:
  BOOL FindInFolderTree(const CString& folder, CString& path);

  bool m_initialized = false;
  // Held across the library's load, so that it is loaded once. Of the
  // blocks' level: a dialog's action loads it while its window's busy flag
  // is held, and the load takes no block or component lock.
  CVOKLock m_loadLock{kVOKLockBlocks, "CVOKFileDllStubMAPI::m_loadLock"};
};

// The wrappers: each passes its arguments through unchanged, and answers
// 16000029 when its entry point is not bound (FreeProws answers 0, and
// MAPIUninitialize does nothing).
HRESULT CallMAPIInitialize(LPVOID init);
void CallMAPIUninitialize();
HRESULT CallMAPILogonEx(ULONG_PTR uiParam, LPWSTR profileName, LPWSTR password, ULONG flags, LPMAPISESSION* session);
LONG CallMAPIFreeBuffer(LPVOID buffer);
LONG CallFreeProws(LPSRowSet rows);
HRESULT CallWrapCompressedRTFStream(LPSTREAM compressed, ULONG flags, LPSTREAM* uncompressed);

// TRUE when a library result counts as failure: below 0, or strictly between
// 16000000 and 16000050 (the framework's own codes).
BOOL IsFailedMapiResult(LONG result);

// Loads and initialises the mail library for the process through the
// application-wide stub; fails without an error when the application has no
// stub, and takes over the stub's errors when the load fails.
class CZAVOKMapiInit : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiInit)

 public:
  static constexpr DWORD kClassID = 11000003;
  explicit CZAVOKMapiInit(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
