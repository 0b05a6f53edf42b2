// The directory library "ActiveDS.dll" (on Linux the loader's built-in module
// over LDAP, platform/adsi): the application-wide stub that loads it and binds
// its four entry points, the guarded call thunks (16000028 for a missing
// argument, 16000029 for an unbound entry point), the owning holders of the
// directory interfaces, the directory result rule, and the bind of a directory
// block to its live interface.
#include "directory/adsi/adsi_library.h"

#include "core/seams.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "platform/adsi/adsi.h"
#include "platform/com/com.h"

// A function-local static gives the process one set of slots. The stub writes to them and the
// guarded calls read them, so the addresses handed out in DeclareEntryPoints stay valid for the
// life of the process.
VOKADsEntryPoints& ADsEntryPoints() {
  static VOKADsEntryPoints entries;
  return entries;
}

// --- The library stub ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKFileDllStubActiveDS, CVOKFileDllStub)

CVOKFileDllStubActiveDS::CVOKFileDllStubActiveDS(DWORD classId) : CVOKFileDllStub(classId) {}

BOOL CVOKFileDllStubActiveDS::LoadLibraryFile() {
  // The base class load takes no name as an argument, so the name has to be set before it runs.
  SetLibraryName(CString(u"ActiveDS.dll"));
  return CVOKFileDllStub::LoadLibraryFile();
}

void CVOKFileDllStubActiveDS::DeclareEntryPoints() {
  VOKADsEntryPoints& entries = ADsEntryPoints();
  // The stub gets the address of the slot, not its value, so that it can fill the slot later. Each
  // name must be paired with the slot of the matching signature, because the cast to void**
  // removes the compiler's type check.
  AddEntryPoint(CString(u"ADsGetObject"), reinterpret_cast<void**>(&entries.getObject));
  AddEntryPoint(CString(u"ADsOpenObject"), reinterpret_cast<void**>(&entries.openObject));
  AddEntryPoint(CString(u"FreeADsMem"), reinterpret_cast<void**>(&entries.freeMem));
  AddEntryPoint(CString(u"ADsBuildVarArrayStr"), reinterpret_cast<void**>(&entries.buildVarArrayStr));
}

// --- The guarded calls ---------------------------------------------------------------

HRESULT CallADsGetObject(LPCWSTR path, REFIID iid, void** object) {
  // The framework codes are positive numbers, so as an HRESULT they do not have the failure bit
  // set, and the standard SUCCEEDED macro would accept them.
  if (path == nullptr || object == nullptr) return static_cast<HRESULT>(VOK_ERROR_AD_NULL_ARGUMENT);
  // The slot is read once into a local, so the pointer tested is the pointer called.
  const VOKADsGetObjectFn call = ADsEntryPoints().getObject;
  if (call == nullptr) return static_cast<HRESULT>(VOK_ERROR_AD_NOT_BOUND);
  return call(path, iid, object);
}

HRESULT CallADsBuildVarArrayStr(LPWSTR* strings, DWORD count, VARIANT* out) {
  if (strings == nullptr || out == nullptr) return static_cast<HRESULT>(VOK_ERROR_AD_NULL_ARGUMENT);
  const VOKADsBuildVarArrayStrFn call = ADsEntryPoints().buildVarArrayStr;
  if (call == nullptr) return static_cast<HRESULT>(VOK_ERROR_AD_NOT_BOUND);
  return call(strings, count, out);
}

// The library's BOOL is passed on as a LONG. The two framework codes are non-zero as well, so a
// caller has to compare with them before taking non-zero as success.
LONG CallFreeADsMem(LPVOID memory) {
  const VOKFreeADsMemFn call = ADsEntryPoints().freeMem;
  if (call == nullptr) return static_cast<LONG>(VOK_ERROR_AD_NOT_BOUND);
  if (memory == nullptr) return static_cast<LONG>(VOK_ERROR_AD_NULL_ARGUMENT);
  return call(memory);
}

// --- The result rule -------------------------------------------------------------------

BOOL ErrorFailADs(CVOKErrors& reporter, HRESULT result) { return reporter.ErrorFailResult(result); }

// --- Holders ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKADPtrIADs, CVOKPtrIUnknown)
CVOKADPtrIADs::CVOKADPtrIADs() : CVOKPtrIUnknown(IID_IADs) {}

// Passes its own interface ID through the IADs holder, so ADBindObject, which asks the holder for
// the ID, requests IADsUser and not plain IADs.
IMPLEMENT_DYNCREATE(CVOKADPtrIADsUser, CVOKADPtrIADs)
CVOKADPtrIADsUser::CVOKADPtrIADsUser() : CVOKADPtrIADs(IID_IADsUser) {}

IMPLEMENT_DYNCREATE(CVOKADPtrIADsGroup, CVOKADPtrIADs)
CVOKADPtrIADsGroup::CVOKADPtrIADsGroup() : CVOKADPtrIADs(IID_IADsGroup) {}

// Derives straight from the IUnknown holder because IADsContainer is not an extension of IADs,
// unlike IADsUser and IADsGroup.
IMPLEMENT_DYNCREATE(CVOKADPtrIADsContainer, CVOKPtrIUnknown)
CVOKADPtrIADsContainer::CVOKADPtrIADsContainer() : CVOKPtrIUnknown(IID_IADsContainer) {}

IMPLEMENT_DYNCREATE(CVOKADPtrIADsSecurityDescriptor, CVOKPtrIUnknown)
CVOKADPtrIADsSecurityDescriptor::CVOKADPtrIADsSecurityDescriptor() : CVOKPtrIUnknown(IID_IADsSecurityDescriptor) {}

IMPLEMENT_DYNCREATE(CVOKADPtrIADsAccessControlList, CVOKPtrIUnknown)
CVOKADPtrIADsAccessControlList::CVOKADPtrIADsAccessControlList() : CVOKPtrIUnknown(IID_IADsAccessControlList) {}

IMPLEMENT_DYNCREATE(CVOKADPtrIADsAccessControlEntry, CVOKPtrIUnknown)
CVOKADPtrIADsAccessControlEntry::CVOKADPtrIADsAccessControlEntry() : CVOKPtrIUnknown(IID_IADsAccessControlEntry) {}

IMPLEMENT_DYNCREATE(CVOKADPtrIDirectorySearch, CVOKPtrIUnknown)
CVOKADPtrIDirectorySearch::CVOKADPtrIDirectorySearch() : CVOKPtrIUnknown(IID_IDirectorySearch) {}

// The search has to end here, while the interface is still held; by the time the base destructor
// runs, this class's override of Clear is no longer reached.
CVOKADPtrIDirectorySearch::~CVOKADPtrIDirectorySearch() { EndSearch(); }

// Both calls go through the interface, so they are made only when a handle and an interface are
// present. The handle is set to null in every case, so a Clear followed by destruction closes it
// once.
void CVOKADPtrIDirectorySearch::EndSearch() {
  auto* search = static_cast<IDirectorySearch*>(GetTyped());
  if (m_searchHandle != nullptr && search != nullptr) {
    search->AbandonSearch(m_searchHandle);
    search->CloseSearchHandle(m_searchHandle);
  }
  m_searchHandle = nullptr;
}

BOOL CVOKADPtrIDirectorySearch::Clear() {
  // Must come before the base Clear, which releases the interface that the handle is closed
  // through.
  EndSearch();
  return CVOKPtrIUnknown::Clear();
}

// --- Binding -------------------------------------------------------------------------------

BOOL ADBindObject(CVOKErrors* reporter, CVOKInfoBlock* object, CVOKPtrIUnknown& holder) {
  // Done before any check, so a failed bind does not leave the holder with the interface of an
  // earlier object.
  holder.Clear();
  // Without a reporter there is nowhere to record an error, so the caller gets a bare FALSE.
  if (reporter == nullptr) return FALSE;
  if (object == nullptr) return reporter->ErrorFail();
  CVOKString path;
  if (!object->ReadNamedValue(CString(u"ADsOpenObjectString"), &path)) return reporter->ErrorFailFrom(object);
  if (path.IsEmpty()) return reporter->ErrorFail();
  // The result is not tested: on a thread where COM is already initialised the call returns
  // S_FALSE or RPC_E_CHANGED_MODE, and COM can be used in both cases.
  CoInitialize(nullptr);
  // The holder's class decides what is asked for: a CVOKADPtrIADsUser makes this a request for
  // IADsUser.
  const GUID iid = holder.GetInterfaceID();
  void* bound = nullptr;
  const HRESULT result = CallADsGetObject(path.GetString(), iid, &bound);
  if (!IsFailedResult(result)) {
    // A successful result alone is not enough: a null pointer, or an object the holder cannot
    // take, is reported as a null object.
    if (bound != nullptr && holder.QueryInterfaceFrom(static_cast<IUnknown*>(bound), TRUE)) return TRUE;
    return reporter->ErrorFailNullObject();
  }
  // The block may not be a directory object at all; the pointer is then null and the general bind
  // code is used.
  const CZIBVOKADObject* directoryObject = ADObjectFrom(object);
  const BOOL exchange = directoryObject != nullptr && directoryObject->IsExchangeObject();
  reporter->ErrorAdd(exchange ? VOK_ERROR_AD_BIND_EXCHANGE : VOK_ERROR_AD_BIND_FAILED, VOK_CODETYPE_FRAMEWORK, nullptr,
                     0, FALSE);
  // The framework code was added first to say what failed; the library's own result follows it to
  // say why.
  return ErrorFailADs(*reporter, result);
}
