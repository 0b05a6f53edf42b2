#include "mapi/holders/mapi_holders.h"

#include "mapi/holders/mapi_holders_internal.h"
#include "mapi/runtime/mapi_library.h"

// --- The extended-error record --------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKMapiPtrError, CVOKPtr)

CVOKMapiPtrError::~CVOKMapiPtrError() { Release(); }

LONG CVOKMapiPtrError::Release() {
  if (m_record == nullptr) return 0;
  VOKMapiErrorRecord* record = m_record;
  m_record = nullptr;
  return CallMAPIFreeBuffer(record);
}

BOOL CVOKMapiPtrError::Clear() {
  Release();
  return TRUE;
}

VOKMapiErrorRecord** CVOKMapiPtrError::GetAddress() {
  Release();
  return &m_record;
}

// --- The family's base ---------------------------------------------------------------------

BOOL CVOKMapiPtrIUnknown::GetLastError(HRESULT result, CVOKObject* errorHolder) {
  auto* error = DYNAMIC_DOWNCAST(CVOKMapiPtrError, errorHolder);
  auto* held = static_cast<IVOKMapiErrorInterface*>(GetTyped());
  if (held == nullptr || error == nullptr) return FALSE;
  const HRESULT answer = held->GetLastError(result, VOK_MAPI_UNICODE, error->GetAddress());
  return !IsFailedMapiResult(answer) && error->Get() != nullptr ? TRUE : FALSE;
}

BOOL CVOKMapiPtrIUnknown::GetExtendedError(LONG result, CString& component, CString& errorText) {
  component = CString();
  errorText = CString();
  CVOKMapiPtrError error;
  if (!GetLastError(result, &error)) return FALSE;
  if (error.Get()->lpszComponent != nullptr) component = CString(error.Get()->lpszComponent);
  if (error.Get()->lpszError != nullptr) errorText = CString(error.Get()->lpszError);
  return TRUE;
}

// --- The holders -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPISession, CVOKPtrIUnknown)
CVOKMapiPtrIMAPISession::CVOKMapiPtrIMAPISession() : CVOKMapiPtrIUnknown(VokMapiInterfaceId(0x00020300)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPITable, CVOKPtrIUnknown)
CVOKMapiPtrIMAPITable::CVOKMapiPtrIMAPITable() : CVOKMapiPtrIUnknown(VokMapiInterfaceId(0x00020301)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPIProp, CVOKPtrIUnknown)
CVOKMapiPtrIMAPIProp::CVOKMapiPtrIMAPIProp() : CVOKMapiPtrIUnknown(VokMapiInterfaceId(0x00020303)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMsgStore, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIMsgStore::CVOKMapiPtrIMsgStore() : CVOKMapiPtrIMAPIProp(VokMapiInterfaceId(0x00020306)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMessage, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIMessage::CVOKMapiPtrIMessage() : CVOKMapiPtrIMAPIProp(VokMapiInterfaceId(0x00020307)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIAttach, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIAttach::CVOKMapiPtrIAttach() : CVOKMapiPtrIMAPIProp(VokMapiInterfaceId(0x00020308)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIAddrBook, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIAddrBook::CVOKMapiPtrIAddrBook() : CVOKMapiPtrIMAPIProp(VokMapiInterfaceId(0x00020309)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPIContainer, CVOKMapiPtrIMAPIProp)
CVOKMapiPtrIMAPIContainer::CVOKMapiPtrIMAPIContainer() : CVOKMapiPtrIMAPIProp(VokMapiInterfaceId(0x0002030B)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMAPIFolder, CVOKMapiPtrIMAPIContainer)
CVOKMapiPtrIMAPIFolder::CVOKMapiPtrIMAPIFolder() : CVOKMapiPtrIMAPIContainer(VokMapiInterfaceId(0x0002030C)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIProfAdmin, CVOKPtrIUnknown)
CVOKMapiPtrIProfAdmin::CVOKMapiPtrIProfAdmin() : CVOKMapiPtrIUnknown(VokMapiInterfaceId(0x0002031C)) {}

IMPLEMENT_DYNCREATE(CVOKMapiPtrIMsgServiceAdmin, CVOKPtrIUnknown)
CVOKMapiPtrIMsgServiceAdmin::CVOKMapiPtrIMsgServiceAdmin() : CVOKMapiPtrIUnknown(VokMapiInterfaceId(0x0002031D)) {}
