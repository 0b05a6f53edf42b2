// The directory library "ActiveDS.dll": the application-wide stub that loads
// it and binds its four entry points, the guarded call thunks the rest of the
// system calls them through, the owning holders of the directory interfaces,
// the directory result rule, and the bind of a directory info block to its
// live interface.
#pragma once

#include "core/containers/ptr_iunknown.h"
#include "infoblock/block/infoblock.h"
#include "platform/ole/variant.h"
#include "system/access/dll_stub.h"

// Framework codes of the directory layer.
constexpr DWORD VOK_ERROR_AD_NULL_ARGUMENT = 16000028;  // a required argument of a library call is null
constexpr DWORD VOK_ERROR_AD_NOT_BOUND = 16000029;      // the library's entry point is not bound
constexpr DWORD VOK_ERROR_AD_BIND_FAILED = 16000280;    // a directory object cannot be bound
constexpr DWORD VOK_ERROR_AD_BIND_EXCHANGE = 16000281;  // an Exchange object cannot be bound

// The entry points, as the library exports them.
using VOKADsGetObjectFn = HRESULT (*)(LPCWSTR path, REFIID iid, void** object);
using VOKADsOpenObjectFn = HRESULT (*)(LPCWSTR path, LPCWSTR user, LPCWSTR password, DWORD flags, REFIID iid,
                                       void** object);
using VOKFreeADsMemFn = BOOL (*)(LPVOID memory);
using VOKADsBuildVarArrayStrFn = HRESULT (*)(LPWSTR* strings, DWORD count, VARIANT* out);

// The process-wide entry slots: null until the stub binds them, and again
// once it unloads the library.
struct VOKADsEntryPoints {
  VOKADsGetObjectFn getObject = nullptr;
  VOKADsOpenObjectFn openObject = nullptr;
  VOKFreeADsMemFn freeMem = nullptr;
  VOKADsBuildVarArrayStrFn buildVarArrayStr = nullptr;
};
VOKADsEntryPoints& ADsEntryPoints();

// The library stub; the application keeps one among its application-wide
// objects ("Application.AppWideObjects.FileDllStubActiveDS").
class CVOKFileDllStubActiveDS : public CVOKFileDllStub {
  DECLARE_DYNCREATE(CVOKFileDllStubActiveDS)

 public:
  static constexpr DWORD kClassID = 13000168;
  explicit CVOKFileDllStubActiveDS(DWORD classId = kClassID);

  // Names "ActiveDS.dll" and loads it.
  BOOL LoadLibraryFile() override;
  // "ADsGetObject", "ADsOpenObject", "FreeADsMem", "ADsBuildVarArrayStr",
  // in this order, into the process-wide slots.
  void DeclareEntryPoints() override;
};

// The guarded calls. 16000028 for a null required argument, 16000029 when the
// entry point is not bound (for CallFreeADsMem this test comes first);
// otherwise the library's result.
HRESULT CallADsGetObject(LPCWSTR path, REFIID iid, void** object);
HRESULT CallADsBuildVarArrayStr(LPWSTR* strings, DWORD count, VARIANT* out);
LONG CallFreeADsMem(LPVOID memory);

// Records a directory result with the code type of VOKResultCodeType. FALSE.
BOOL ErrorFailADs(CVOKErrors& reporter, HRESULT result);

// --- Interface holders ------------------------------------------------------------
// Each holds at most one interface of the ID its class fixes and releases it
// when cleared or destroyed.

class CVOKADPtrIADs : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKADPtrIADs)

 public:
  CVOKADPtrIADs();

 protected:
  explicit CVOKADPtrIADs(GUID interfaceId) : CVOKPtrIUnknown(interfaceId) {}
};

class CVOKADPtrIADsUser : public CVOKADPtrIADs {
  DECLARE_DYNCREATE(CVOKADPtrIADsUser)

 public:
  CVOKADPtrIADsUser();
};

class CVOKADPtrIADsGroup : public CVOKADPtrIADs {
  DECLARE_DYNCREATE(CVOKADPtrIADsGroup)

 public:
  CVOKADPtrIADsGroup();
};

class CVOKADPtrIADsContainer : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKADPtrIADsContainer)

 public:
  CVOKADPtrIADsContainer();
};

class CVOKADPtrIADsSecurityDescriptor : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKADPtrIADsSecurityDescriptor)

 public:
  CVOKADPtrIADsSecurityDescriptor();
};

class CVOKADPtrIADsAccessControlList : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKADPtrIADsAccessControlList)

 public:
  CVOKADPtrIADsAccessControlList();
};

class CVOKADPtrIADsAccessControlEntry : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKADPtrIADsAccessControlEntry)

 public:
  CVOKADPtrIADsAccessControlEntry();
};

// The search interface with the handle of the search that runs on it.
// Clearing (and destruction) first ends an open search (abandoned, then its
// handle closed), then releases the interface.
class CVOKADPtrIDirectorySearch : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKADPtrIDirectorySearch)

 public:
  CVOKADPtrIDirectorySearch();
  ~CVOKADPtrIDirectorySearch() override;
  BOOL Clear() override;

  void* GetSearchHandle() const { return m_searchHandle; }
  void SetSearchHandle(void* handle) { m_searchHandle = handle; }

 private:
  void EndSearch();

  void* m_searchHandle = nullptr;
};

// Binds the holder to the directory object the block stands for (its
// "ADsOpenObjectString"), errors on the reporter. COM is initialised on the
// calling thread first. A failed bind records 16000281 for an Exchange
// object (ADObjectIsExchangeObject), else 16000280, then the library's code.
BOOL ADBindObject(CVOKErrors* reporter, CVOKInfoBlock* object, CVOKPtrIUnknown& holder);
