// The mail library (looked for as "MSMAPI32.DLL", then "MAPI32.DLL"): the
// application-wide stub that finds it through the mail client's registry entry,
// the shared-libraries list or the system folders, loads it, binds its entry
// points by name and initialises it for the process; the wrappers the rest of
// the system calls it through; and the action that asks for the library. On
// Linux the loader answers the name with platform/mapi's built-in module. A
// library found but not loadable is told apart from one not found, and every
// step is written to the mail log.
#include "mapi/runtime/mapi_library.h"

#include <iterator>

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action_thread.h"
#include "service/app.h"
#include "config/access/registry_access.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_blocks.h"

namespace {

// Without an application the line is dropped, so logging never makes a load fail.
void WriteMapiLog(const CString& line) {
  if (IVOKApplication* app = GetApplication()) app->WriteLogLine(line);
}

const CString kOutlookKey(u"SOFTWARE\\Clients\\Mail\\Microsoft Outlook");
const CString kCurrentVersionKey(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion");

// The per-thread initialisation of the action threads goes through the
// bound entry points too.
LONG ThreadMapiInitialize(void* init) { return CallMAPIInitialize(init); }
void ThreadMapiUninitialize() { CallMAPIUninitialize(); }

}  // namespace

// The one set of slots in the process, created on the first call. The stub binds the library's
// functions into it and the wrappers below read it without taking a lock.
VOKMapiEntryPoints& MapiEntryPoints() {
  static VOKMapiEntryPoints entries;
  return entries;
}

// Library failures have the top bit set and are negative as a LONG, such as 0x80004005. The second
// range catches the framework's own positive codes, such as 16000029 for an unbound entry point;
// both bounds are exclusive, so 16000050 is no failure.
BOOL IsFailedMapiResult(LONG result) { return result < 0 || (result > 16000000 && result < 16000050) ? TRUE : FALSE; }

// --- The library stub ------------------------------------------------------------

const DWORD CVOKFileDllStubMAPI::kMappedCodes[] = {
    0x80004005, 0x8007000E, 0x80070057, 0x80004002, 0x80070005, 0x80040102, 0x80040103, 0x80040105, 0x80040106,
    0x80040107, 0x80040108, 0x80040109, 0x8004010A, 0x8004010B, 0x8004010D, 0x8004010E, 0x8004010F, 0x80040110,
    0x80040111, 0x80040112, 0x80040113, 0x80040114, 0x80040115, 0x80040116, 0x80040117, 0x80040118, 0x8004011A,
    0x8004011B, 0x8004011C, 0x8004011D, 0x8004011F, 0x80040201, 0x8004011E, 0x80040120, 0x80040121, 0x80040122,
    0x80040123, 0x80040124, 0x80040200, 0x80040202, 0x80040301, 0x80040302, 0x80040303, 0x80040304, 0x80040305,
    0x80040306, 0x80040307, 0x80040400, 0x80040401, 0x80040402, 0x80040403, 0x80040405, 0x80040500, 0x80040501,
    0x80040502, 0x80040600, 0x80040601, 0x80040602, 0x80040604, 0x80040605, 0x80040606, 0x80040607, 0x80040608,
    0x80040609, 0x8004060A, 0x8004060B, 0x80040700,
};
// The table has 67 codes, which take 16000040 to 16000106. The default code 16000107 follows
// directly, so one more entry would share it.
const int CVOKFileDllStubMAPI::kMappedCodeCount = static_cast<int>(std::size(kMappedCodes));

IMPLEMENT_DYNCREATE(CVOKFileDllStubMAPI, CVOKFileDllStub)

CVOKFileDllStubMAPI::CVOKFileDllStubMAPI(DWORD classId) : CVOKFileDllStub(classId) {
  // The position in the table decides the framework code: 0x80004005 at index 0 gives 16000040,
  // 0x8007000E at index 1 gives 16000041. Inserting or reordering entries changes the code of
  // those that move.
  for (int i = 0; i < kMappedCodeCount; ++i) {
    m_errorCodeMap.SetAt(kMappedCodes[i], VOK_ERROR_MAPI_FIRST_MAPPED + static_cast<DWORD>(i));
  }
  m_defaultMappedCode = mDWORD(VOK_ERROR_MAPI_DEFAULT_MAPPED);
}

// Unloads here because virtual calls still reach this class's BeforeUnload; from the base
// destructor they no longer would.
CVOKFileDllStubMAPI::~CVOKFileDllStubMAPI() { Unload(); }

// The lock is held around the whole load, so two callers cannot write the shared entry slots at
// once. A direct call of Load does not take it.
BOOL CVOKFileDllStubMAPI::LoadOnce() {
  const CVOKLockGuard hold(m_loadLock);
  return Load();
}

BOOL CVOKFileDllStubMAPI::LoadLibraryFile() {
  // Starts as TRUE because FindAndLoad only ever clears it. It tells the two error codes apart
  // when the load fails.
  BOOL nothingFound = TRUE;
  SetLibraryName(CString(u"MSMAPI32.DLL"));
  if (FindAndLoad(nothingFound)) return TRUE;
  // A file that was found but does not load ends the search here; the second name is not tried.
  if (!nothingFound) return ErrorFailCode(VOK_ERROR_MAPI_FOUND_NOT_LOADED, VOK_CODETYPE_FRAMEWORK);
  SetLibraryName(CString(u"MAPI32.DLL"));
  if (FindAndLoad(nothingFound)) return TRUE;
  return ErrorFailCode(nothingFound ? VOK_ERROR_MAPI_NOT_FOUND : VOK_ERROR_MAPI_FOUND_NOT_LOADED,
                       VOK_CODETYPE_FRAMEWORK);
}

BOOL CVOKFileDllStubMAPI::FindAndLoad(BOOL& nothingFound) {
  const CString name = GetLibraryName();
  WriteMapiLog(CString(u"Looking for MAPI dll: ") + name);

  // The mail client's own record of its library.
  {
    CVOKRegistryKey key;
    if (key.OpenKey(HKEY_LOCAL_MACHINE, kOutlookKey, TRUE, nullptr)) {
      // The key has a value for each library: "DllPathEx" for "MSMAPI32.DLL", compared without
      // regard to case, and "DllPath" for the other name.
      const CString valueName(name.CompareNoCase(CString(u"MSMAPI32.DLL")) == 0 ? u"DllPathEx" : u"DllPath");
      CVOKString path;
      BOOL exists = FALSE;
      // A missing or empty value counts as nothing found, and the search goes on.
      if (key.ReadValue(valueName, &path, FALSE, nullptr, &exists) && exists && !path.IsEmpty()) {
        // Cleared before the load is tried, so that a failed load is reported as 16000005 and not
        // as 16000006. The path comes straight from the registry; the file itself has not been
        // looked for yet.
        nothingFound = FALSE;
        WriteMapiLog(CString(u"Found ") + path.GetCString());
        if (LoadLibraryPath(path.GetCString())) return TRUE;
      }
    }
  }

  // The shared-libraries list: a value whose file-name component is the
  // library's name.
  WriteMapiLog(CString(u"Searching for DLL in shared location..."));
  CString path;
  if (FindInSharedDLLs(path)) {
    nothingFound = FALSE;
    WriteMapiLog(CString(u"Found: ") + path);
    // A failed load falls through to the folder search, as it does for the registry path above.
    if (LoadLibraryPath(path)) return TRUE;
  }

  // The common files' "SYSTEM" folder, then the system folder, each with
  // its subfolders.
  WriteMapiLog(CString(u"Searching for DLL..."));
  BOOL found = FALSE;
  {
    CVOKRegistryKey key;
    CVOKString common;
    BOOL exists = FALSE;
    if (key.OpenKey(HKEY_LOCAL_MACHINE, kCurrentVersionKey, TRUE, nullptr) &&
        key.ReadValue(CString(u"CommonFilesDir"), &common, FALSE, nullptr, &exists) && exists && !common.IsEmpty()) {
      CString folder = common.GetCString();
      // The separator must be there before "SYSTEM" is appended: "C:\Common" becomes "C:\Common\"
      // and then "C:\Common\SYSTEM".
      PathAddTrailingBackslash(folder);
      found = FindInFolderTree(folder + CString(u"SYSTEM"), path);
    }
  }
  // The system folder is searched only when the first tree has no such file. A file found there
  // that fails to load does not lead on to this search.
  if (!found) {
    CVOKFileSystem files;
    CString system;
    if (files.GetSystemFolder(system)) found = FindInFolderTree(system, path);
  }
  // nothingFound stays as the earlier steps left it: if one of them found a file that did not
  // load, the caller still reports 16000005.
  if (!found) return FALSE;
  nothingFound = FALSE;
  WriteMapiLog(CString(u"Found: ") + path);
  return LoadLibraryPath(path);
}

// Searches the folder and its subfolders for the current library name. The path is written only
// when a file is found.
BOOL CVOKFileDllStubMAPI::FindInFolderTree(const CString& folder, CString& path) {
  CZIBVOKFileFolder tree;
  tree.SetFullPath(folder);
  CVOKFileSystem files;
  CString found;
  if (!files.FileFind(&tree, GetLibraryName(), found, TRUE)) return FALSE;
  path = found;
  return TRUE;
}

void CVOKFileDllStubMAPI::DeclareEntryPoints() {
  // Emptied first, so that declaring again does not list the entries twice.
  m_entryPoints.clear();
  VOKMapiEntryPoints& entries = MapiEntryPoints();
  // Each entry pairs an exported name with the address of its typed slot, passed as void** so that
  // the binding can store any function pointer there.
  AddEntryPoint(CString(u"MAPIInitialize"), reinterpret_cast<void**>(&entries.initialize));
  AddEntryPoint(CString(u"MAPIUninitialize"), reinterpret_cast<void**>(&entries.uninitialize));
  AddEntryPoint(CString(u"MAPILogonEx"), reinterpret_cast<void**>(&entries.logonEx));
  AddEntryPoint(CString(u"MAPIAdminProfiles"), reinterpret_cast<void**>(&entries.adminProfiles));
  AddEntryPoint(CString(u"MAPIFreeBuffer"), reinterpret_cast<void**>(&entries.freeBuffer));
  AddEntryPoint(CString(u"MAPIAllocateBuffer"), reinterpret_cast<void**>(&entries.allocateBuffer));
  AddEntryPoint(CString(u"MAPIAllocateMore"), reinterpret_cast<void**>(&entries.allocateMore));
  // The names with "@" are 32-bit stdcall exports, where the number is the size of the arguments
  // in bytes: WrapCompressedRTFStream takes three of four bytes, hence "@12". The binding goes by
  // name, so the suffix has to match.
  AddEntryPoint(CString(u"MAPIGetDefaultMalloc@0"), reinterpret_cast<void**>(&entries.getDefaultMalloc));
  AddEntryPoint(CString(u"FreePadrlist@4"), reinterpret_cast<void**>(&entries.freePadrlist));
  AddEntryPoint(CString(u"FreeProws@4"), reinterpret_cast<void**>(&entries.freeProws));
  AddEntryPoint(CString(u"RTFSync"), reinterpret_cast<void**>(&entries.rtfSync));
  AddEntryPoint(CString(u"WrapCompressedRTFStream@12"), reinterpret_cast<void**>(&entries.wrapCompressedRTFStream));
  AddEntryPoint(CString(u"OpenIMsgOnIStg@44"), reinterpret_cast<void**>(&entries.openIMsgOnIStg));
  AddEntryPoint(CString(u"OpenIMsgSession@12"), reinterpret_cast<void**>(&entries.openIMsgSession));
  AddEntryPoint(CString(u"CloseIMsgSession@4"), reinterpret_cast<void**>(&entries.closeIMsgSession));
}

// Goes through the bound slot, so the entry points must be bound before this runs. An unbound slot
// answers 16000029, which the check below treats as a failure.
BOOL CVOKFileDllStubMAPI::InitializeLibrary() {
  WriteMapiLog(CString(u"Calling MAPIInitialize..."));
  MAPIINIT_0 init{0, VOK_MAPI_INIT_FLAGS};
  const LONG result = CallMAPIInitialize(&init);
  if (IsFailedMapiResult(result)) {
    WriteMapiLog(CString(u"MAPI initialization failed"));
    return ErrorFailMapi(result);
  }
  // Set only after a successful call, so that BeforeUnload pairs each successful initialisation
  // with one uninitialise.
  m_initialized = true;
  // The hooks for the action threads are installed only once the library is initialised for the
  // process.
  MapiThreadEntryPoints().initialize = &ThreadMapiInitialize;
  MapiThreadEntryPoints().uninitialize = &ThreadMapiUninitialize;
  WriteMapiLog(CString(u"MAPI initialization complete."));
  return TRUE;
}

void CVOKFileDllStubMAPI::BeforeUnload() {
  if (!m_initialized) return;
  // Cleared first, so a second call returns at once and does not uninitialise again.
  m_initialized = false;
  // The hooks are reset only while the initialise hook is still this file's own, so hooks set by
  // other code stay. This comes before the uninitialise call, so no later reader of the hooks gets
  // them for a library that is going away.
  if (MapiThreadEntryPoints().initialize == &ThreadMapiInitialize) MapiThreadEntryPoints() = VOKMapiThreadEntryPoints{};
  CallMAPIUninitialize();
}

// --- The wrappers ---------------------------------------------------------------------

HRESULT CallMAPIInitialize(LPVOID init) {
  static MAPIINIT_0 defaultInit{0, VOK_MAPI_INIT_FLAGS};
  const VOKMapiInitializeFn call = MapiEntryPoints().initialize;
  // This code is positive, so the usual sign test on an HRESULT would read it as success; callers
  // need IsFailedMapiResult to notice it.
  if (call == nullptr) return static_cast<LONG>(VOK_ERROR_MAPI_ENTRY_NOT_BOUND);
  if (init == nullptr) {
    // The library is given a copy, so the shared default record cannot be changed by a call.
    MAPIINIT_0 record = defaultInit;
    return call(&record);
  }
  return call(init);
}

void CallMAPIUninitialize() {
  if (const VOKMapiUninitializeFn call = MapiEntryPoints().uninitialize) call();
}

// When the entry point is not bound, the session pointer is left as the caller set it.
HRESULT CallMAPILogonEx(ULONG_PTR uiParam, LPWSTR profileName, LPWSTR password, ULONG flags, LPMAPISESSION* session) {
  const VOKMapiLogonExFn call = MapiEntryPoints().logonEx;
  if (call == nullptr) return static_cast<LONG>(VOK_ERROR_MAPI_ENTRY_NOT_BOUND);
  return call(uiParam, profileName, password, flags, session);
}

LONG CallMAPIFreeBuffer(LPVOID buffer) {
  const VOKMapiFreeBufferFn call = MapiEntryPoints().freeBuffer;
  if (call == nullptr) return static_cast<LONG>(VOK_ERROR_MAPI_ENTRY_NOT_BOUND);
  return static_cast<LONG>(call(buffer));
}

// The library's FreeProws returns nothing, so the result is 0 whether or not it was called.
LONG CallFreeProws(LPSRowSet rows) {
  const VOKFreeProwsFn call = MapiEntryPoints().freeProws;
  if (call == nullptr) return 0;
  call(rows);
  return 0;
}

HRESULT CallWrapCompressedRTFStream(LPSTREAM compressed, ULONG flags, LPSTREAM* uncompressed) {
  const VOKWrapCompressedRTFStreamFn call = MapiEntryPoints().wrapCompressedRTFStream;
  if (call == nullptr) return static_cast<LONG>(VOK_ERROR_MAPI_ENTRY_NOT_BOUND);
  return call(compressed, flags, uncompressed);
}

// --- The initialising action -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiInit, CVOKAction)

CZAVOKMapiInit::CZAVOKMapiInit(DWORD classId) : CVOKAction(classId) {}

// The input object is not used. Running the action again is harmless, since LoadOnce answers TRUE
// for a loaded stub.
BOOL CZAVOKMapiInit::Execute(CVOKObject*) {
  // The cast relies on the application handing back an object of the class that was asked for.
  auto* stub = static_cast<CVOKFileDllStubMAPI*>(AppWideObjectGet(RUNTIME_CLASS(CVOKFileDllStubMAPI)));
  if (stub == nullptr) return FALSE;
  if (!stub->LoadOnce()) return ErrorFailFrom(stub);
  return TRUE;
}
