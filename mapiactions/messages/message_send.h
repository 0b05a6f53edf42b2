// Sending the system's own mail and showing messages in the mail client's
// form: a message to send is prepared once in the Outbox of the session's
// default store (subject, plain body, class, expiry, the Sent Items choice,
// recipients and attached files), then submitted or shown. The service shows
// no form: the form is answered as a cancelled one, which is no failure.
#pragma once

#include <utility>
#include <vector>

#include "core/binary/binary.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "mapiactions/messages/body_action_declarations.h"

class CZIBVOKMapiFolder;
class CZIBVOKMapiSession;
class CZIBVOKMapiMessageSend;

// Submits the input message to send, preparing it first when it is not
// open; its interface is closed afterwards.
class CZAVOKMapiMessageSend : public CZAVOKMapiMessageSendInitialize {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSend)

 public:
  static constexpr DWORD kClassID = 11000220;
  explicit CZAVOKMapiMessageSend(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a message, destination its folder: shows the message in the mail
// client's form; a cancelled form is success.
class CZAVOKMapiMessageDisplay : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageDisplay)

 public:
  static constexpr DWORD kClassID = 11000229;
  explicit CZAVOKMapiMessageDisplay(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  mBOOL& GetNewMessage() { return m_newMessage; }
  mBOOL& GetPostMessage() { return m_postMessage; }
  mDWORD& GetDisplayWindowParent() { return m_displayWindowParent; }

 private:
  mBOOL m_newMessage;
  mBOOL m_postMessage;
  mDWORD m_displayWindowParent;
};

// The Outbox of the default store of the session above the message; null
// with the errors on the action.
CZIBVOKMapiFolder* MapiMessageSendOutbox(CVOKAction& action, CZIBVOKMapiMessageSend* message);

// A mail of the system's own, as the send action takes it: subject and
// plain body (both sent as they stand), recipients by name and address
// ("SMTP:" is put before an address without an address type), files by name
// and bytes, and an expiry (none when not valid). A copy stays in Sent Items.
struct VOKOutgoingMail {
  CString subject;
  CString body;
  std::vector<std::pair<CString, CString>> to;
  std::vector<std::pair<CString, CVOKBinary>> files;
  CVOKTime expiry;
};

// Sends the mail through the send action from a session block of its own
// that shares the logged-on session's interface, so a session shared by
// several threads is not changed. FALSE with the errors on the caller.
BOOL VOKSendMail(CVOKInfoBlock& caller, CZIBVOKMapiSession& session, const VOKOutgoingMail& mail);
