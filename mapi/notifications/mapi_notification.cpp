// The receiver of new-mail notifications: an info block that gives the mail
// library an advise sink of its own, keeps the connection numbers the library
// answered, and fills its message sub-block with each new message before it
// hands the event to the process it serves. Notifications arrive on the store
// layer's watcher thread; the sink hands over without holding its lock, and
// detaching waits until a hand-over under way has ended, so the block is never
// used after it let go of the sink.
#include "mapi/notifications/mapi_notification.h"

#include <cstring>
#include <string>

#include "core/binary/binary.h"
#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "infoblock/block/names.h"

// --- The advise sink -----------------------------------------------------------------------

CVOKMapiAdviseSink::CVOKMapiAdviseSink(CZIBVOKMapiNotificationMessage* block) : m_block(block) {}

HRESULT CVOKMapiAdviseSink::QueryInterface(REFIID iid, void** object) {
  AddRef();
  if (object == nullptr) {
    Release();
    return E_POINTER;
  }
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IMAPIAdviseSink) {
    *object = static_cast<IMAPIAdviseSink*>(this);
    return S_OK;
  }
  Release();
  return E_NOINTERFACE;
}

ULONG CVOKMapiAdviseSink::AddRef() { return m_references.fetch_add(1) + 1; }

ULONG CVOKMapiAdviseSink::Release() {
  const ULONG left = m_references.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

ULONG CVOKMapiAdviseSink::OnNotify(ULONG count, LPNOTIFICATION notifications) {
  // The block is taken and the hand-over counted under the lock; the
  // hand-over itself (the block's busy flag, the process's queue) runs
  // without it, and Detach waits for it to end before the block may go.
  CZIBVOKMapiNotificationMessage* block = nullptr;
  {
    CVOKLockGuard hold(m_lock);
    block = m_block;
    if (block == nullptr) return 0;
    ++m_handing;
  }
  block->OnNotify(count, notifications);
  {
    CVOKLockGuard hold(m_lock);
    --m_handing;
  }
  m_handed.notify_all();
  return 0;
}

void CVOKMapiAdviseSink::Detach() {
  CVOKLockGuard hold(m_lock);
  m_block = nullptr;
  // A hand-over under way is short (the block's busy wait is bounded) and
  // holds nothing this thread holds.
  m_handed.wait(hold, [this]() VOK_REQUIRES(m_lock) { return m_handing == 0; });
}

ULONG CVOKMapiAdviseSink::GetReferenceCount() const { return m_references.load(); }

// --- The notification block ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiNotificationMessage, CVOKNotification)

CZIBVOKMapiNotificationMessage::CZIBVOKMapiNotificationMessage(DWORD classId)
    : CVOKNotification(classId), m_sink(new CVOKMapiAdviseSink(this)) {
  AddDataItem(&m_connections, CVOKString(u"Connections"), kItemNotSaved);
  if (const CRuntimeClass* messageClass = ClassRegistryGetClass(kMessageClassID)) {
    m_message = CreateSubBlock(messageClass, kItemNotSaved, CString(), -1);
  }
}

CZIBVOKMapiNotificationMessage::~CZIBVOKMapiNotificationMessage() {
  // No store may call into the block once it is gone: every registration is
  // ended first (the library waits for a call in progress), then the sink
  // forgets the block for good, whoever still holds it.
  ReleaseConnections();
  m_sink->Detach();
  m_sink->Release();
  m_sink = nullptr;
}

BOOL CZIBVOKMapiNotificationMessage::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"NotificationsTotalNewMail")) {
    holder.HoldObject(new mDWORD(GetNewMailCount()), TRUE);
    return TRUE;
  }
  return CVOKNotification::GetComputedValue(name, holder);
}

DWORD CZIBVOKMapiNotificationMessage::GetNewMailCount() const { return m_newMail.load(); }

void CZIBVOKMapiNotificationMessage::AddConnection(IMsgStore* store, ULONG connection) {
  if (store != nullptr) store->AddRef();
  m_registrations.push_back(Registration{store, connection});
  m_connections.Add(static_cast<DWORD>(connection));
}

void CZIBVOKMapiNotificationMessage::ReleaseConnections() {
  while (!m_registrations.empty()) {
    const Registration last = m_registrations.back();
    m_registrations.pop_back();
    if (last.store != nullptr) {
      (void)last.store->Unadvise(last.connection);
      last.store->Release();
    }
    if (m_connections.GetCount() > 0) m_connections.RemoveAt(m_connections.GetCount() - 1);
  }
  m_connections.Clear();
}

void CZIBVOKMapiNotificationMessage::FillMessage(const NEWMAIL_NOTIFICATION& mail) {
  if (m_message == nullptr) return;
  CVOKBinary entryId;
  if (mail.lpEntryID != nullptr && mail.cbEntryID > 0) {
    entryId.SetData(reinterpret_cast<const BYTE*>(mail.lpEntryID), mail.cbEntryID);
  }
  m_message->SetDataItemValue(CString(u"EntryID"), &entryId);
  if (mail.lpszMessageClass == nullptr) return;
  // Wide text when the notification says so; otherwise 8-bit text when its
  // second byte is not 0, else wide text. The second byte is looked at only
  // behind a first one that is not 0, so an empty 8-bit text is not read past.
  const auto* bytes = reinterpret_cast<const char*>(mail.lpszMessageClass);
  const bool flaggedWide = (mail.ulFlags & MAPI_UNICODE) != 0;
  if (!flaggedWide && bytes[0] != 0 && bytes[1] != 0) {
    CVOKStringASCII ascii;
    ascii.SetText(bytes);
    const CVOKStringUnicodeOrASCII value(&ascii);
    m_message->SetDataItemValue(CString(u"MessageClass"), &value);
  } else {
    const CVOKString wide{CString(mail.lpszMessageClass)};
    const CVOKStringUnicodeOrASCII value(&wide);
    m_message->SetDataItemValue(CString(u"MessageClass"), &value);
  }
}

ULONG CZIBVOKMapiNotificationMessage::OnNotify(ULONG count, LPNOTIFICATION notifications) {
  // The store layer's notification thread serves every store: a block held
  // busy elsewhere must not stall it. The notification is dropped and logged
  // instead; the mail itself stays in the store.
  CVOKInfoBlockLock busy;
  if (!busy.Lock(GetBusyFlag(), kBusyWaitSeconds)) {
    if (IVOKApplication* app = GetApplication()) {
      app->WriteLogLine(CString::FromUtf8("New mail notification dropped: the notification block stayed busy for " +
                                          std::to_string(kBusyWaitSeconds) + " seconds"));
    }
    return 0;
  }
  if (m_message != nullptr) m_message->Reset();
  for (ULONG i = 0; i < count && notifications != nullptr; ++i) {
    const NOTIFICATION& notification = notifications[i];
    if (notification.ulEventType != fnevNewMail) continue;
    FillMessage(notification.info.newmail);
    m_newMail.fetch_add(1);
    Notify(fnevNewMail);
  }
  if (m_message != nullptr) m_message->Reset();
  return 0;
}
