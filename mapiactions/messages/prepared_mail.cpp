// Prepared mails: a message with a subject, a body and one SMTP recipient, sent
// from the application's mail session (or one the user logs on to when there is
// none) as the dialogs' send-mail button asks, and the hook that hands this to
// the service host. A mail without an address, or one that cannot be sent,
// fails with the errors on the caller.
#include "mapiactions/messages/prepared_mail.h"

#include <string>

#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/messages/message_send.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"
#include "service/seams.h"
#include "service/app.h"

BOOL VOKSendPreparedMail(CVOKInfoBlock* caller, const CString& subject, const CString& body, const CString& toName,
                         const CString& toAddress) {
  if (caller == nullptr) return FALSE;
  if (toAddress.IsEmpty()) return caller->ErrorFail();
  CZIBVOKMapiSession prompted;
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr || !session->IsLoggedOn()) {
    CZAVOKMapiSessionLogonPrompt logon;
    if (!logon.Execute(&prompted)) return caller->ErrorFailFrom(&logon);
    session = &prompted;
  }
  VOKOutgoingMail mail;
  mail.subject = subject;
  mail.body = body;
  mail.to.emplace_back(toName, toAddress);
  return VOKSendMail(*caller, *session, mail);
}

void InstallPreparedMailHook() { ServiceHooks().sendPreparedMail = &VOKSendPreparedMail; }
