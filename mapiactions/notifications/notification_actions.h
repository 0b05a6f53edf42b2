// Registering a notification block for the new mail of a mail object (for
// the real-time processing, the Inbox of a mailbox store) and releasing the
// registrations again.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

// Source: the mail object to watch; destination: the notification block.
// Asks the object's store to tell the block's sink of new mail in the
// object, keeps the connection number and writes a line to the service log.
// Each run adds a registration.
class CZAVOKMapiNotificationCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiNotificationCreate)

 public:
  static constexpr DWORD kClassID = 11000293;
  explicit CZAVOKMapiNotificationCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 private:
  mDWORD m_eventMask{2};  // new mail only
};

// Input: the notification block. Ends its registrations, the last first,
// on the store they were made on; the store above the block must be open.
class CZAVOKMapiNotificationRelease : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiNotificationRelease)

 public:
  static constexpr DWORD kClassID = 11000294;
  explicit CZAVOKMapiNotificationRelease(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
