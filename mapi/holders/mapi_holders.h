// The owning holders of the mail library's interfaces: each is fixed to one
// interface ID, releases its interface when cleared or destroyed, can be
// filled by asking another holder's interface for its ID, and fetches the
// library's extended error text for a failed call. The holder of one
// extended-error record gives the record back to the library.
#pragma once

#include "core/containers/ptr_iunknown.h"
#include "infoblock/errors/error_list.h"

// The library's extended-error record (asked for with wide text).
struct VOKMapiErrorRecord {
  ULONG ulVersion;
  char16_t* lpszError;
  char16_t* lpszComponent;
  ULONG ulLowLevelError;
  ULONG ulContext;
};

// The flag that asks the library for wide text.
constexpr ULONG VOK_MAPI_UNICODE = 0x80000000u;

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

  VOKMapiErrorRecord* Get() const { return m_record; }
  // Where the library writes the record (cleared first).
  VOKMapiErrorRecord** GetAddress();

 private:
  VOKMapiErrorRecord* m_record = nullptr;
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
};

class CVOKMapiPtrIMAPISession : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPISession)

 public:
  CVOKMapiPtrIMAPISession();
};

class CVOKMapiPtrIMAPITable : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPITable)

 public:
  CVOKMapiPtrIMAPITable();
};

class CVOKMapiPtrIMAPIProp : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMAPIProp)

 public:
  CVOKMapiPtrIMAPIProp();

 protected:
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
};

class CVOKMapiPtrIMsgServiceAdmin : public CVOKMapiPtrIUnknown {
  DECLARE_DYNCREATE(CVOKMapiPtrIMsgServiceAdmin)

 public:
  CVOKMapiPtrIMsgServiceAdmin();
};

// The library's interface IDs: {000203xx-0000-0000-C000-000000000046}.
constexpr GUID VokMapiInterfaceId(DWORD first) {
  return GUID{first, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}
