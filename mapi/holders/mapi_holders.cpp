// The owning holders of the mail library's interfaces: each is fixed to one
// interface ID, releases its interface exactly once when cleared, refilled or
// destroyed, can be filled by asking another holder's interface for its ID, and
// fetches the library's extended error text for a failed call. The holder of
// one extended-error record gives the record back to the library.
#include "mapi/holders/mapi_holders.h"

#include "mapi/runtime/mapi_library.h"

// --- The extended-error record --------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKMapiPtrError, CVOKPtr)

CVOKMapiPtrError::~CVOKMapiPtrError() { Release(); }

// The field is emptied before the library call, so a second call, such as Clear followed by the
// destructor, finds nothing and returns 0; a record is given back once.
LONG CVOKMapiPtrError::Release() {
  if (m_record == nullptr) return 0;
  MAPIERROR* record = m_record;
  m_record = nullptr;
  return CallMAPIFreeBuffer(record);
}

// Answers TRUE whatever the library returned; a caller that needs the result of giving the record
// back calls Release itself.
BOOL CVOKMapiPtrError::Clear() {
  Release();
  return TRUE;
}

// The library overwrites the pointer without looking at it, so a record still held would leak if
// it were not released first. Each call drops the held record, so reading goes through Get
// instead.
MAPIERROR** CVOKMapiPtrError::GetAddress() {
  Release();
  return &m_record;
}

// --- The family's base ---------------------------------------------------------------------

BOOL CVOKMapiPtrIUnknown::GetLastError(HRESULT result, CVOKObject* errorHolder) {
  // Both checks come before GetAddress, so when they fail the error holder still keeps the record
  // it had.
  auto* error = DYNAMIC_DOWNCAST(CVOKMapiPtrError, errorHolder);
  if (GetTyped() == nullptr || error == nullptr) return FALSE;
  const HRESULT answer = CallGetLastError(result, MAPI_UNICODE, error->GetAddress());
  // An interface may answer success and still leave the record null when it has nothing to add.
  // GetExtendedError relies on this test, as it uses the record unchecked after TRUE.
  return !IsFailedMapiResult(answer) && error->Get() != nullptr ? TRUE : FALSE;
}

BOOL CVOKMapiPtrIUnknown::GetExtendedError(LONG result, CString& component, CString& errorText) {
  // Emptied first, so that a FALSE return leaves no text from an earlier call.
  component = CString();
  errorText = CString();
  // The local holder gives the record back on every return; the texts lie in the record's memory
  // and so have to be taken before that.
  CVOKMapiPtrError error;
  if (!GetLastError(result, &error)) return FALSE;
  // Either text can be missing on its own; it then stays empty and the result is still TRUE.
  if (error.Get()->lpszComponent != nullptr) component = CString(error.Get()->lpszComponent);
  if (error.Get()->lpszError != nullptr) errorText = CString(error.Get()->lpszError);
  return TRUE;
}

namespace {

// The held pointer is the interface of the holder's ID, which extends I.
template <class I>
HRESULT AskLastError(IUnknown* held, HRESULT result, ULONG flags, LPMAPIERROR* record) {
  // A plain cast with no QueryInterface: a pointer of an unrelated interface would be called
  // through the wrong table. The pointer is not null here, since GetLastError has tested it.
  return static_cast<I*>(held)->GetLastError(result, flags, record);
}

}  // namespace

HRESULT CVOKMapiPtrIMAPISession::CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const {
  return AskLastError<IMAPISession>(GetTyped(), result, flags, record);
}
HRESULT CVOKMapiPtrIMAPITable::CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const {
  return AskLastError<IMAPITable>(GetTyped(), result, flags, record);
}
// The store, message, attachment, address-book, container and folder holders inherit this one; a
// held IMAPIFolder, for example, is an IMAPIContainer and so an IMAPIProp.
HRESULT CVOKMapiPtrIMAPIProp::CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const {
  return AskLastError<IMAPIProp>(GetTyped(), result, flags, record);
}
HRESULT CVOKMapiPtrIProfAdmin::CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const {
  return AskLastError<IProfAdmin>(GetTyped(), result, flags, record);
}
HRESULT CVOKMapiPtrIMsgServiceAdmin::CallGetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) const {
  return AskLastError<IMsgServiceAdmin>(GetTyped(), result, flags, record);
}

// --- The holders -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPISession, CVOKPtrIUnknown)
CVOKMapiPtrIMAPISession::CVOKMapiPtrIMAPISession() : CVOKMapiPtrIUnknown(IID_IMAPISession) {}

// The runtime base is CVOKPtrIUnknown, as the C++ base in between is abstract and declares no
// runtime class.
IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPITable, CVOKPtrIUnknown)
CVOKMapiPtrIMAPITable::CVOKMapiPtrIMAPITable() : CVOKMapiPtrIUnknown(IID_IMAPITable) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPIProp, CVOKPtrIUnknown)
CVOKMapiPtrIMAPIProp::CVOKMapiPtrIMAPIProp() : CVOKMapiPtrIUnknown(IID_IMAPIProp) {}

// From here the runtime base follows the C++ base, so a kind test for the property holder also
// accepts this one.
IMPLEMENT_DYNCREATE(CVOKMapiPtrIMsgStore, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIMsgStore::CVOKMapiPtrIMsgStore() : CVOKMapiPtrIMAPIProp(IID_IMsgStore) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMessage, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIMessage::CVOKMapiPtrIMessage() : CVOKMapiPtrIMAPIProp(IID_IMessage) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIAttach, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIAttach::CVOKMapiPtrIAttach() : CVOKMapiPtrIMAPIProp(IID_IAttachment) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIAddrBook, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIAddrBook::CVOKMapiPtrIAddrBook() : CVOKMapiPtrIMAPIProp(IID_IAddrBook) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPIContainer, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIMAPIContainer::CVOKMapiPtrIMAPIContainer() : CVOKMapiPtrIMAPIProp(IID_IMAPIContainer) {}

// The folder's ID travels through the container and property constructors to the family's base, so
// none of their own IDs is used.
IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPIFolder, CVOKMapiPtrIMAPIContainer)
CVOKMapiPtrIMAPIFolder::CVOKMapiPtrIMAPIFolder() : CVOKMapiPtrIMAPIContainer(IID_IMAPIFolder) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIProfAdmin, CVOKPtrIUnknown)
CVOKMapiPtrIProfAdmin::CVOKMapiPtrIProfAdmin() : CVOKMapiPtrIUnknown(IID_IProfAdmin) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMsgServiceAdmin, CVOKPtrIUnknown)
CVOKMapiPtrIMsgServiceAdmin::CVOKMapiPtrIMsgServiceAdmin() : CVOKMapiPtrIUnknown(IID_IMsgServiceAdmin) {}
