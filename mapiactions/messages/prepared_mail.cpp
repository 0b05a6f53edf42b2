#include "mapiactions/messages/prepared_mail.h"

#include <string>

#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "core/strings/literal.h"
#include "mapi/messages/mapi_message_block.h"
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
  // The message is described below the session and sent by the send action:
  // prepared in the Outbox, submitted, its copy filed in Sent Items.
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageSend,
                                   session->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMessageSend), 0, CString(), -1));
  if (message == nullptr) return caller->ErrorFail();
  const CVOKStringLiteral subjectText(subject);
  message->GetSubject().SetFrom(&subjectText);
  message->GetBody().GetTextUnicode() = CVOKStringLiteral(body);
  message->GetSaveCopyInSentItems().SetValue(TRUE);
  CZIBVOKMapiMailUserRecipient* recipient = message->GetRecipients().AddRecipient(nullptr);
  BOOL sent = FALSE;
  if (recipient != nullptr) {
    recipient->GetDisplayName() = toName.IsEmpty() ? toAddress : toName;
    recipient->GetEmailAddresses().Add(toAddress.Find(u':') >= 0 ? toAddress : CString(u"SMTP:") + toAddress);
    recipient->GetRecipientType().SetValue(MAPI_TO);
    CZAVOKMapiMessageSend send;
    send.SetParentLink(caller);
    sent = send.Execute(message);
    if (!sent) caller->ErrorFailFrom(&send);
  } else {
    caller->ErrorFail();
  }
  session->RemoveSubBlock(message);
  return sent;
}

void InstallPreparedMailHook() { ServiceHooks().sendPreparedMail = &VOKSendPreparedMail; }
