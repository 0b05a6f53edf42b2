// The owning holders of the mail library's interfaces: each is fixed to one
// interface ID, releases its interface when cleared or destroyed, can be
// filled by asking another holder's interface for its ID, and fetches the
// library's extended error text for a failed call. The holder of one
// extended-error record gives the record back to the library.
#pragma once

#include "core/containers/ptr_iunknown.h"
#include "infoblock/errors/error_list.h"
#include "platform/mapi/mapi_interfaces.h"

// Holder of one extended-error record the library allocated; clearing gives
// it back through MAPIFreeBuffer.
class CVOKMapiPtrError : public CVOKPtr {
  DECLARE_DYNCREATE(CVOKMapiPtrError)

 public:
  CVOKMapiPtrError() = default;
  ~CVOKMapiPtrError() override;
  CVOKMapiPtrError(const CVOKMapiPtrError&) = delete;
  CVOKMapiPtrError& operator=(const CVOKMapiPtrError&) = delete;

  void* GetPtr() const override { return m_record; }
  // MAPIFreeBuffer on a held record (16000029 when that entry point is not
  // bound, and the record is let go all the same); 0 otherwise.
  LONG Release();
  BOOL Clear() override;

  MAPIERROR* Get() const { return m_record; }
  // Where the library writes the record (cleared first).
  MAPIERROR** GetAddress();

 private:
  MAPIERROR* m_record = nullptr;
};

// The family's base: the holder of any interface of the library. It also
// serves the error list as the source of a failed call's extended error.
class CVOKMapiPtrIUnknown : public CVOKPtrIUnknown, public IVOKMapiLastErrorSource {
 public:
  explicit CVOKMapiPtrIUnknown(GUID interfaceId) : CVOKPtrIUnknown(interfaceId) {}

  // With an interface held: clears the error holder (a CVOKMapiPtrError),
  // asks the interface's GetLastError for the result with wide text; TRUE
  // when the library answered success and a record. FALSE at once (no call)
  // when the holder is empty or the error holder is of another kind.
  BOOL GetLastError(HRESULT result, CVOKObject* errorHolder) override;
  // The component and error texts of the extended error; FALSE when there
  // is none.
  BOOL GetExtendedError(LONG result, CString& component, CString& errorText) override;

 protected:
  // The held interface's GetLastError.
  virtual HRESULT CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const = 0;
};

class CVOKMapiPtrIMAPISession : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPISession)

 public:
  CVOKMapiPtrIMAPISession();

 protected:
  HRESULT CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const override;
};

class CVOKMapiPtrIMAPITable : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPITable)

 public:
  CVOKMapiPtrIMAPITable();

 protected:
  HRESULT CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const override;
};

class CVOKMapiPtrIMAPIProp : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPIProp)

 public:
  CVOKMapiPtrIMAPIProp();

 protected:
  // Every interface of this family extends the property interface.
  HRESULT CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const override;
  explicit CVOKMapiPtrIMAPIProp(GUID interfaceId) : CVOKMapiPtrIUnknown(interfaceId) {}
};

class CVOKMapiPtrIMsgStore : public CVOKMapiPtrIMAPIProp {
  DECLARE_DYNCREATE(CVOKMapiPtrIMsgStore)

 public:
  CVOKMapiPtrIMsgStore();
};

class CVOKMapiPtrIMessage : public CVOKMapiPtrIMAPIProp {
  DECLARE_DYNCREATE(CVOKMapiPtrIMessage)

 public:
  CVOKMapiPtrIMessage();
};

class CVOKMapiPtrIAttach : public CVOKMapiPtrIMAPIProp {
  DECLARE_DYNCREATE(CVOKMapiPtrIAttach)

 public:
  CVOKMapiPtrIAttach();
};

class CVOKMapiPtrIAddrBook : public CVOKMapiPtrIMAPIProp {
  DECLARE_DYNCREATE(CVOKMapiPtrIAddrBook)

 public:
  CVOKMapiPtrIAddrBook();
};

class CVOKMapiPtrIMAPIContainer : public CVOKMapiPtrIMAPIProp {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPIContainer)

 public:
  CVOKMapiPtrIMAPIContainer();

 protected:
  explicit CVOKMapiPtrIMAPIContainer(GUID interfaceId) : CVOKMapiPtrIMAPIProp(interfaceId) {}
};

class CVOKMapiPtrIMAPIFolder : public CVOKMapiPtrIMAPIContainer {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPIFolder)

 public:
  CVOKMapiPtrIMAPIFolder();
};

class CVOKMapiPtrIProfAdmin : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIProfAdmin)

 public:
  CVOKMapiPtrIProfAdmin();

 protected:
  HRESULT CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const override;
};

class CVOKMapiPtrIMsgServiceAdmin : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMsgServiceAdmin)

 public:
  CVOKMapiPtrIMsgServiceAdmin();

 protected:
  HRESULT CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const override;
};
