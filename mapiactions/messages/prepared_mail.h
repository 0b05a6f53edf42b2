// Prepared mails: a message with a subject, a body and one SMTP recipient,
// sent from the user's mail session, as the dialogs' send-mail button asks.
#pragma once

#include "infoblock/block/infoblock.h"

// Sends the message. The session is the application's mail session when it
// is logged on, else a session logged on through the logon dialog (which
// the service never shows: it is refused). A copy stays in Sent Items; the
// transport delivers the message. FALSE with the errors on the caller.
BOOL VOKSendPreparedMail(CVOKInfoBlock* caller, const CString& subject, const CString& body, const CString& toName,
                         const CString& toAddress);

// Fills the service library's prepared-mail seam with it.
void InstallPreparedMailHook();
