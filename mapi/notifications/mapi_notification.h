// The receiver of new-mail notifications: an info block that hands the mail
// library an advise sink of its own, keeps the connection numbers the
// library answered, and fills its message sub-block with each new message
// before it hands the event on to the process it serves.
#pragma once

#include <atomic>
#include <condition_variable>
#include <vector>

#include "core/containers/array.h"
#include "core/lock.h"
#include "core/thread_safety.h"
#include "infoblock/rules/action_process.h"
#include "platform/mapi/mapi_interfaces.h"

class CZIBVOKMapiNotificationMessage;

// The advise sink of a notification block. It is a reference-counted object
// of its own: the mail library holds a reference for every registration, so
// the sink can outlive the block; a block going away detaches itself first,
// and a notification that arrives afterwards reaches nothing.
class CVOKMapiAdviseSink final : public IMAPIAdviseSink {
 public:
  // One reference, the creator's.
  explicit CVOKMapiAdviseSink(CZIBVOKMapiNotificationMessage* block);
  CVOKMapiAdviseSink(const CVOKMapiAdviseSink&) = delete;
  CVOKMapiAdviseSink& operator=(const CVOKMapiAdviseSink&) = delete;

  // AddRef first, out pointer null; the sink for IID_IUnknown and
  // IID_IMAPIAdviseSink (S_OK), E_NOINTERFACE for any other ID (the
  // reference taken is given back then).
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // Hands the notifications to the block while it is attached; 0.
  ULONG OnNotify(ULONG count, LPNOTIFICATION notifications) override;

  // The block no longer receives anything; waits for the notifications being
  // handed on to end (not with the lock held: they run without it).
  void Detach();
  ULONG GetReferenceCount() const;

 private:
  ~CVOKMapiAdviseSink() = default;

  std::atomic<ULONG> m_references{1};
  // Guards m_block and m_handing: held only to read the block and count a
  // hand-over in, to count it out, and while Detach forgets the block and
  // waits for the hand-overs under way; never across a hand-over, so a
  // leaf.
  CVOKLock m_lock{kVOKLockLeaf, "CVOKMapiAdviseSink::m_lock"};
  CZIBVOKMapiNotificationMessage* m_block VOK_GUARDED_BY(m_lock);  // not owned; null once detached
  // The notifications being handed to the block now (each keeps it from
  // going away), and the signal of one ending.
  ULONG m_handing VOK_GUARDED_BY(m_lock) = 0;
  std::condition_variable_any m_handed;
};

class CZIBVOKMapiNotificationMessage : public CVOKNotification {
  DECLARE_DYNCREATE(CZIBVOKMapiNotificationMessage)

 public:
  static constexpr DWORD kClassID = 13000410;
  // The class of the message sub-block, made through the class registry.
  static constexpr DWORD kMessageClassID = 13000005;
  explicit CZIBVOKMapiNotificationMessage(DWORD classId = kClassID);
  // Unregisters every connection still open on the store it was made on,
  // detaches the sink and lets go of it.
  ~CZIBVOKMapiNotificationMessage() override;

  // "NotificationsTotalNewMail" (exactly, then ignoring case): the number
  // of new-mail notifications received, as an mDWORD; other names as every
  // block answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // The sink to hand to the library's Advise.
  IMAPIAdviseSink* GetAdviseSink() const { return m_sink; }
  // The connection numbers, in registration order.
  const CVOKArrayDWORD& GetConnections() const { return m_connections; }
  // Keeps a connection the store answered for the sink; the block holds a
  // reference to the store until the connection is released.
  void AddConnection(IMsgStore* store, ULONG connection);
  // Unadvises every connection on the store it was made on, the last first,
  // and removes it (the library's answer is not looked at).
  void ReleaseConnections();

  // The mail object watched; null when none (not owned).
  CVOKInfoBlock* GetWatchedObject() const { return m_watched; }
  void SetWatchedObject(CVOKInfoBlock* object) { m_watched = object; }
  // The message a notification is about; null when the class registry does
  // not know the message class.
  CVOKInfoBlock* GetMessage() const { return m_message; }
  // The number of new-mail notifications received so far.
  DWORD GetNewMailCount() const;

  // How long a notification waits for the block's busy lock.
  static constexpr DWORD kBusyWaitSeconds = 10;

  // Takes the block's busy lock, fills the message from each new-mail
  // notification in turn, counts it and hands the event on (Notify with
  // kind 2); other events are skipped. Then empties the message; 0. A block
  // still busy after kBusyWaitSeconds drops the notification with a line in
  // the service log and answers 0 (the busy flag is left to its holder).
  // It runs on the mail library's one watcher thread, which serves every
  // store of the process: the process it hands the event to only takes the
  // message's entry ID over to a thread of its own, and runs nothing here.
  ULONG OnNotify(ULONG count, LPNOTIFICATION notifications);

 private:
  struct Registration {
    IMsgStore* store;  // one reference
    ULONG connection;
  };

  // Fills the message from one new-mail notification.
  void FillMessage(const NEWMAIL_NOTIFICATION& mail);

  CVOKArrayDWORD m_connections;
  CVOKInfoBlock* m_message = nullptr;  // an owned sub-block
  CVOKInfoBlock* m_watched = nullptr;
  CVOKMapiAdviseSink* m_sink = nullptr;
  std::vector<Registration> m_registrations;
  // The new-mail notifications received: counted on the library's thread,
  // read on any.
  std::atomic<DWORD> m_newMail{0};
};
