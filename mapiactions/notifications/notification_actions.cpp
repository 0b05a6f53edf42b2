// Registering a notification block for the new mail of a mail object (for the
// real-time processing, the Inbox of a mailbox store) and releasing the
// registrations again. Both need the open store above the block: without it
// they fail rather than leave a registration behind unseen. A store opened
// inside the service's own session hangs below its mailbox, which is then the
// owner.
#include "mapiactions/notifications/notification_actions.h"

#include <string>

#include "core/binary/binary.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/notifications/mapi_notification.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "service/service_log.h"

namespace {

// The open store above the block; null when there is none or it is closed.
CZIBVOKMapiStore* OpenStoreAbove(const CVOKInfoBlock& block) {
  auto* store = static_cast<CZIBVOKMapiStore*>(block.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiStore)));
  return store != nullptr && store->IsOpen() ? store : nullptr;
}

// The display name of the owner the session above the block was logged on
// for. A mailbox's store opened through the service's own session (the
// real-time service opens each mailbox it watches so) hangs below the
// mailbox instead of below a session: the mailbox is then the owner. Empty
// when there is none.
CString LogonOwnerName(const CVOKInfoBlock& block) {
  auto* session = static_cast<CZIBVOKMapiSession*>(block.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiSession)));
  CVOKInfoBlock* owner = nullptr;
  if (session != nullptr) {
    session->GetLogonOwner(owner);
  } else {
    owner = block.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADUser));
  }
  if (owner == nullptr) return CString();
  CVOKString name;
  if (!owner->ReadNamedValue(CString(u"DisplayName"), &name)) return CString();
  return name.GetCString();
}

}  // namespace

// --- Registering -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiNotificationCreate, CVOKAction)

CZAVOKMapiNotificationCreate::CZAVOKMapiNotificationCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKMapiNotificationMessage));
}

BOOL CZAVOKMapiNotificationCreate::Execute(CVOKObject* object) {
  CZIBVOKMapiObject* watched = nullptr;
  CZIBVOKMapiNotificationMessage* notification = nullptr;
  if (!MapiTakePair(*this, object, watched, notification)) return FALSE;
  notification->SetWatchedObject(watched);
  CVOKBinary entryId;
  const INT_PTR size = watched->ReadNamedValue(CString(u"EntryID"), &entryId) ? entryId.GetSize() : 0;
  CZIBVOKMapiStore* store = OpenStoreAbove(*watched);
  if (size <= 0 || size > 0xFFFFFFFF || store == nullptr) {
    // Nothing is watched.
    notification->SetWatchedObject(nullptr);
    return ErrorFail();
  }
  auto* storeInterface = static_cast<IMsgStore*>(store->GetStoreInterface().GetTyped());
  ULONG_PTR connection = 0;
  const HRESULT result =
      storeInterface->Advise(static_cast<ULONG>(size), reinterpret_cast<LPENTRYID>(entryId.GetData()),
                             m_eventMask.GetValue(), notification->GetAdviseSink(), &connection);
  if (IsFailedMapiResult(result)) {
    notification->SetWatchedObject(nullptr);
    return ErrorFailMapiLastError(result, &store->GetStoreInterface());
  }
  notification->AddConnection(storeInterface, static_cast<ULONG>(connection));
  CString line(u"New e-mail notification registered for ");
  line += LogonOwnerName(*watched);
  line += u" (ID: ";
  line += CString::FromUtf8(std::to_string(static_cast<unsigned long long>(connection)));
  line += u")";
  ::WriteLogMessage(CVOKString(line));
  return TRUE;
}

// --- Releasing ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiNotificationRelease, CVOKAction)

CZAVOKMapiNotificationRelease::CZAVOKMapiNotificationRelease(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiNotificationMessage));
}

BOOL CZAVOKMapiNotificationRelease::Execute(CVOKObject* object) {
  auto* notification = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage, object);
  if (notification == nullptr) return ErrorFail();
  notification->SetWatchedObject(nullptr);
  if (OpenStoreAbove(*notification) == nullptr) return ErrorFail();
  notification->ReleaseConnections();
  return TRUE;
}
