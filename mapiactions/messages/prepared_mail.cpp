#include "mapiactions/messages/prepared_mail.h"

#include <string>

#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/messages/outgoing_mail.h"
#include "mapiactions/sessions/session_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"
#include "service/seams.h"
#include "service/app.h"

namespace prepared_mail_detail {

using mapiactions::Buffer;
using mapiactions::Held;

// The store's Sent Items folder.
HRESULT OpenSentItems(IMsgStore* store, IMAPIFolder** folder) {
  *folder = nullptr;
  SizedSPropTagArray(1, tags) = {1, {PR_IPM_SENTMAIL_ENTRYID}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  const HRESULT result = store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values);
  Buffer hold{values};
  if (FAILED(result)) return result;
  if (values == nullptr || count != 1 || values[0].ulPropTag != PR_IPM_SENTMAIL_ENTRYID) return MAPI_E_NOT_FOUND;
  ULONG type = 0;
  return store->OpenEntry(values[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(values[0].Value.bin.lpb), nullptr,
                          MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(folder));
}

}  // namespace prepared_mail_detail

BOOL VOKSendPreparedMail(CVOKInfoBlock* caller, const CString& subject, const CString& body, const CString& toName,
                         const CString& toAddress) {
  using mapiactions::TextValue;
  using prepared_mail_detail::Held;
  if (caller == nullptr) return FALSE;
  if (toAddress.IsEmpty()) return caller->ErrorFail();
  CZIBVOKMapiSession prompted;
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  if (session == nullptr || !session->IsLoggedOn()) {
    CZAVOKMapiSessionLogonPrompt logon;
    if (!logon.Execute(&prompted)) return caller->ErrorFailFrom(&logon);
    session = &prompted;
  }
  CZIBVOKMapiStore* store = nullptr;
  if (!session->GetDefaultStore(store, TRUE) || store == nullptr) return caller->ErrorFailFrom(session);
  auto* mapiStore = static_cast<IMsgStore*>(store->GetStoreInterface().GetTyped());
  if (mapiStore == nullptr) return caller->ErrorFail();

  Held<IMAPIFolder> sent;
  HRESULT result = prepared_mail_detail::OpenSentItems(mapiStore, sent.out());
  if (FAILED(result)) return caller->ErrorFailMapi(result);
  Held<IMessage> message;
  result = sent.p->CreateMessage(nullptr, 0, message.out());
  if (FAILED(result)) return caller->ErrorFailMapi(result);
  const std::u16string subjectText(subject.view());
  const std::u16string bodyText(body.view());
  SPropValue values[2] = {TextValue(PR_SUBJECT_W, subjectText), TextValue(PR_BODY_W, bodyText)};
  result = message.p->SetProps(2, values, nullptr);
  if (FAILED(result)) return caller->ErrorFailMapi(result);
  const std::u16string nameText(toName.IsEmpty() ? toAddress.view() : toName.view());
  result = mapiactions::AddToRecipient(message.p, nameText, std::u16string(toAddress.view()));
  if (FAILED(result)) return caller->ErrorFailMapi(result);
  result = message.p->SubmitMessage(0);
  if (FAILED(result)) return caller->ErrorFailMapi(result);
  return TRUE;
}

void InstallPreparedMailHook() { ServiceHooks().sendPreparedMail = &VOKSendPreparedMail; }
