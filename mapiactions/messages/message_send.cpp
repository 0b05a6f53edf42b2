// Sending the system's own mail and showing messages in the mail client's form.
// A message is prepared once in the Outbox of the session's default store
// (subject, plain body, class, expiry, the Sent Items choice, recipients and
// attached files), then submitted or shown. The service shows no form: a form
// is answered as cancelled, which is no failure.
#include "mapiactions/messages/message_send.h"

#include <string>

#include "core/binary/binary.h"
#include "core/strings/literal.h"
#include "core/time/time.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/bodies/body_write.h"
#include "mapiactions/messages/message_actions.h"
#include "mapiactions/messages/outgoing_mail.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/open/mapi_open_actions.h"
#include "mapiactions/recipients/recipient_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"
#include "system/access/mail_properties.h"
#include "infoblock/block/block_values.h"

namespace {

// Writes a copy of the value as the property of the tag; the message is
// not saved.
BOOL WriteSendTag(CVOKAction& action, CZIBVOKMapiMessage* message, DWORD tag, const CVOKObject& value) {
  // The property block is a local that lives for this one write. The value has to suit the type in
  // the tag: text for PR_SUBJECT_W, a time for PR_EXPIRY_TIME, binary for PR_SENTMAIL_ENTRYID.
  CZIBVOKMapiProp prop(tag);
  prop.GetValueHolder().SetFrom(&value);
  return MapiWriteProp(action, message, prop);
}

// Makes the store's folder of the entry ID property under the top of the
// store when the store has none: a mailbox a mail server delivers into has
// only the folders someone made.
HRESULT EnsureStoreFolder(IMsgStore* store, ULONG tag, const char16_t* name) {
  // Both entry IDs are asked for in one call. MAPI reports a property that is missing as a value
  // of error type at its place in the array, with a result that is a warning and no failure, so
  // each value's tag has to be looked at.
  SizedSPropTagArray(2, tags) = {2, {tag, PR_IPM_SUBTREE_ENTRYID}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  HRESULT result = store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values);
  // The array must stay valid for the rest of the function, since OpenEntry below still reads the
  // entry ID out of it.
  mapiactions::Buffer hold{values};
  if (FAILED(result) || values == nullptr || count != 2) return FAILED(result) ? result : MAPI_E_NOT_FOUND;
  // The tag comes back unchanged only when the property exists; for a missing one its type part is
  // PT_ERROR. A match therefore means that the store already names this folder and nothing has to
  // be made.
  if (values[0].ulPropTag == tag) return S_OK;
  if (values[1].ulPropTag != PR_IPM_SUBTREE_ENTRYID) return MAPI_E_NOT_FOUND;
  ULONG type = 0;
  mapiactions::Held<IMAPIFolder> top;
  // MAPI_MODIFY is asked for because a folder is about to be created under this one; without it
  // MAPI may open the top folder read-only.
  result = store->OpenEntry(values[1].Value.bin.cb, reinterpret_cast<LPENTRYID>(values[1].Value.bin.lpb), nullptr,
                            MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(top.out()));
  if (FAILED(result)) return result;
  // CreateFolder takes a pointer to writable text, so the constant name is copied first.
  // MAPI_UNICODE tells it to read that text as UTF-16.
  std::u16string folderName(name);
  mapiactions::Held<IMAPIFolder> made;
  // OPEN_IF_EXISTS turns an existing folder of the same name into a success, where MAPI would
  // otherwise report a collision.
  return top.p->CreateFolder(FOLDER_GENERIC, folderName.data(), nullptr, nullptr, MAPI_UNICODE | OPEN_IF_EXISTS,
                             made.out());
}

CZIBVOKMapiSession* SendSessionAbove(CZIBVOKMapiMessage* message) {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiSession, message->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiSession)));
}

}  // namespace

// Whenever this returns null, the action already carries an error, so callers simply return FALSE.
// The message has to sit below a session, because the Outbox is looked up from there.
CZIBVOKMapiFolder* MapiMessageSendOutbox(CVOKAction& action, CZIBVOKMapiMessageSend* message) {
  CZIBVOKMapiSession* session = message != nullptr ? SendSessionAbove(message) : nullptr;
  if (session == nullptr) {
    action.ErrorFail();
    return nullptr;
  }
  CVOKObject* found = VOKFindByLookup(session, CVOKLookup(CString(u"MailStores.DefaultStore.MailFolderOutbox")), TRUE);
  if (found == nullptr) {
    // A lookup that went wrong may have left its reasons on the session, and these are passed on.
    // If there are none, a plain failure is recorded, so the action does not end without an error.
    if (session->GetErrorCount() > 0) {
      action.ErrorFailFrom(session);
    } else {
      action.ErrorFail();
    }
    return nullptr;
  }
  auto* outbox = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, found);
  if (outbox == nullptr) action.ErrorFail();
  return outbox;
}

// --- Preparing a message in the Outbox -------------------------------------------------------------

BOOL CZAVOKMapiMessageSendInitialize::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageSend, object);
  if (message == nullptr) return ErrorFail();
  // Prepared before: an open message is not made again.
  if (message->IsInterfaceOpen()) return TRUE;
  // The recipients are checked before the message is created, so a mail addressed to nobody fails
  // without leaving an unfinished message in the Outbox.
  CZIBVOKMapiMailUserRecipients& recipients = message->GetRecipients();
  const CRuntimeClass* recipientClass = recipients.GetSubBlockClass();
  if (recipientClass == nullptr) recipientClass = RUNTIME_CLASS(CZIBVOKMapiMailUserRecipient);
  if (recipients.FindSubBlockOfClass(recipientClass, FALSE, TRUE) == nullptr) return ErrorFail();

  CZIBVOKMapiFolder* outbox = MapiMessageSendOutbox(*this, message);
  if (outbox == nullptr) return FALSE;
  // Creating the message opens its interface, which the writes below need. From here on the
  // message counts as open, which is what the check at the top looks at.
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageCreate)), message, outbox, nullptr)) {
    return FALSE;
  }

  // The subject comes from the caller's data: it is written as it stands.
  CVOKString subject;
  if (!message->ReadNamedValue(CString(u"Subject"), &subject)) return ErrorFailFrom(message);
  if (!WriteSendTag(*this, message, PR_SUBJECT_W, CVOKStringLiteral(subject.GetCString()))) return FALSE;
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageBodyWritePLAIN)), message, nullptr,
                        nullptr)) {
    return FALSE;
  }
  if (!WriteSendTag(*this, message, PR_MESSAGE_CLASS_W, CVOKStringLiteral(CString(u"IPM.Note")))) return FALSE;
  const CVOKTime& expiry = message->GetExpiry();
  // The expiry is optional: a time that is not valid or lies before 1982 leaves the property
  // unset, and preparation goes on.
  if (expiry.IsValid() && expiry.GetYear() >= 1982) {
    if (!WriteSendTag(*this, message, PR_EXPIRY_TIME, expiry)) return FALSE;
  }

  // The two branches give opposite orders for what happens after submission: with a copy wanted,
  // the message goes to the folder named by PR_SENTMAIL_ENTRYID and is not deleted; otherwise
  // PR_DELETE_AFTER_SUBMIT has it removed.
  if (message->GetSaveCopyInSentItems().GetValue()) {
    auto* folder = DYNAMIC_DOWNCAST(
        CZIBVOKMapiFolder,
        VOKFindByLookup(message,
                        CVOKLookup(CString(u"Parent!Class=MailSession.MailStores.DefaultStore.MailFolderSentItems")),
                        TRUE));
    if (folder == nullptr) return message->GetErrorCount() > 0 ? ErrorFailFrom(message) : ErrorFail();
    const CVOKBinary sentItems(folder->GetEntryID());
    // An empty entry ID would name no folder for the copy, so preparation stops here.
    if (sentItems.IsEmpty()) return ErrorFail();
    if (!WriteSendTag(*this, message, PR_SENTMAIL_ENTRYID, sentItems)) return FALSE;
    if (!WriteSendTag(*this, message, PR_DELETE_AFTER_SUBMIT, mBOOL(FALSE))) return FALSE;
  } else if (!WriteSendTag(*this, message, PR_DELETE_AFTER_SUBMIT, mBOOL(TRUE))) {
    return FALSE;
  }

  // The creation time is read back from the message just made and written as its delivery time, so
  // both properties hold the same moment.
  CZIBVOKMapiProp created(PR_CREATION_TIME);
  CVOKObject* ran = nullptr;
  // The action that ran is handed back through the last argument, because success alone does not
  // show whether the property was there; that has to be asked of the action itself.
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiObjectPropRead)), message, &created, &ran)) {
    return FALSE;
  }
  auto* read = DYNAMIC_DOWNCAST(CZAVOKMapiObjectPropRead, ran);
  if (read == nullptr || read->GetResultPropertyDoesNotExist() || created.GetValueHolder().GetPtr() == nullptr) {
    return ErrorFail();
  }
  if (!WriteSendTag(*this, message, PR_MESSAGE_DELIVERY_TIME, *created.GetValueHolder().GetPtr())) return FALSE;

  // Recipients are added one by one to the created message. Entries of another class are skipped,
  // while the first one that cannot be added ends the preparation.
  for (INT i = 0; i < recipients.GetSubBlockCount(); ++i) {
    auto* recipient = DYNAMIC_DOWNCAST(CZIBVOKMapiMailUserRecipient, recipients.GetSubBlockAt(i));
    if (recipient == nullptr) continue;
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageRecipientAdd)), recipient, message,
                          nullptr)) {
      return FALSE;
    }
  }
  CZIBVOKMapiAttachments& attachments = message->GetAttachments();
  for (INT i = 0; i < attachments.GetSubBlockCount(); ++i) {
    CZIBVOKMapiAttachment* listed = attachments.GetAttachmentAt(i);
    if (listed == nullptr) continue;
    // Two blocks take part: the listed one holds the caller's file, and this local one stands for
    // the attachment being made on the message. The attachment must be created before the file is
    // copied into it, and if creation fails the copy is not tried.
    CZIBVOKMapiAttachment added;
    added.SetParentLink(message);
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiAttachmentCreate)), &added, message,
                          nullptr) ||
        !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiAttachmentCopyFromFile)),
                          &listed->GetFile(), &added, nullptr)) {
      // The link to the message is taken back on the failing path as well as the normal one,
      // before the local attachment is destroyed.
      added.SetParentLink(nullptr);
      return FALSE;
    }
    added.SetParentLink(nullptr);
  }
  return TRUE;
}

// --- Showing a prepared message ----------------------------------------------------------------------

BOOL CZAVOKMapiMessageSendDisplay::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageSend, object);
  if (message == nullptr) return ErrorFail();
  // A message that is already open is shown as it is. The base class is named explicitly, since a
  // plain call to Execute would come back to this override.
  if (!message->IsInterfaceOpen() && !CZAVOKMapiMessageSendInitialize::Execute(object)) return FALSE;
  CZIBVOKMapiFolder* outbox = MapiMessageSendOutbox(*this, message);
  if (outbox == nullptr) return FALSE;
  CZAVOKMapiMessageDisplay display;
  display.SetParentLink(this);
  display.GetDisplayWindowParent().SetValue(message->GetDisplayWindowParent().GetValue());
  // Marking the message as new makes the display action use fixed starting values for status,
  // flags and access in place of reading them from the message.
  display.GetNewMessage().SetValue(TRUE);
  if (!display.RunWithSourceAndDestination(message, outbox)) return ErrorFailFrom(&display);
  return TRUE;
}

// --- Sending -------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSend, CZAVOKMapiMessageSendInitialize)

CZAVOKMapiMessageSend::CZAVOKMapiMessageSend(DWORD classId) : CZAVOKMapiMessageSendInitialize(classId) {}

// Prepares the message if that has not been done, submits it and closes its interface. Success
// means that MAPI accepted the message for sending, not that it has been delivered.
BOOL CZAVOKMapiMessageSend::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageSend, object);
  if (message == nullptr) return ErrorFail();
  if (!message->IsInterfaceOpen() && !CZAVOKMapiMessageSendInitialize::Execute(object)) return FALSE;
  auto* mapiMessage = static_cast<IMessage*>(message->GetMessageInterface().GetTyped());
  if (mapiMessage == nullptr) return ErrorFail();
  // The properties written during preparation were not saved one by one; SubmitMessage saves the
  // message's changes as part of handing it over.
  const HRESULT result = mapiMessage->SubmitMessage(0);
  if (IsFailedMapiResult(result)) return ErrorFailMapi(result);
  // A submitted message must no longer be worked on through this interface. After a failed
  // submission it stays open instead, so running the action again submits the same message without
  // preparing it a second time.
  VOKInterfaceClose(*message, FALSE);
  return TRUE;
}

// --- Showing any message -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageDisplay, CVOKAction)

CZAVOKMapiMessageDisplay::CZAVOKMapiMessageDisplay(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), CVOKPtrRuntimeClass(CVOKString(u"MailMessage")),
                                                  CVOKPtrRuntimeClass(CVOKString(u"MailFolder")));
  AddDataItem(&m_newMessage, CVOKString(u"NewMessage"), kItemNotSaved);
  AddDataItem(&m_postMessage, CVOKString(u"PostMessage"), kItemNotSaved);
  AddDataItem(&m_displayWindowParent, CVOKString(u"DisplayWindowParent"), kItemNotSaved);
}

BOOL CZAVOKMapiMessageDisplay::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = nullptr;
  CZIBVOKMapiFolder* folder = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, message, folder)) return FALSE;
  // A message prepared for sending is open already and is used as it stands; one picked from a
  // folder is opened first.
  if (!message->IsInterfaceOpen() &&
      !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageOpen)), message, nullptr, nullptr)) {
    return FALSE;
  }
  auto* session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession,
                                   VOKFindByLookup(message, CVOKLookup(CString(u"Parent!Class=MailSession")), TRUE));
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                                 VOKFindByLookup(message, CVOKLookup(CString(u"Parent!Class=MailStore")), TRUE));
  // A message being sent sits below its session, not below a store: the
  // store is then the folder's.
  if (store == nullptr) {
    store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                             VOKFindByLookup(folder, CVOKLookup(CString(u"Parent!Class=MailStore")), TRUE));
  }
  CVOKMapiPtrIMAPISession sessionHolder;
  CVOKMapiPtrIMsgStore storeHolder;
  CVOKMapiPtrIMAPIFolder folderHolder;
  // The order of the tests matters: the session and store are checked for null before they are
  // asked for their interfaces, and each holder is checked before its pointer is used below.
  if (session == nullptr || store == nullptr || !session->GetInterface(&sessionHolder) ||
      sessionHolder.GetTyped() == nullptr || !store->GetInterface(&storeHolder) || storeHolder.GetTyped() == nullptr ||
      !folder->GetInterface(&folderHolder) || folderHolder.GetTyped() == nullptr || !message->IsInterfaceOpen()) {
    return ErrorFail();
  }
  auto* mapiSession = static_cast<IMAPISession*>(sessionHolder.GetTyped());
  auto* mapiMessage = static_cast<IMessage*>(message->GetMessageInterface().GetTyped());
  if (mapiMessage == nullptr) return ErrorFail();

  // PrepareForm fills in the token and ShowForm takes it to know which message to show, so the two
  // calls belong together and must use the same session.
  ULONG token = 0;
  HRESULT result = mapiSession->PrepareForm(nullptr, mapiMessage, &token);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &sessionHolder);

  ULONG flags = 0;
  if (m_newMessage.GetValue()) flags |= MAPI_NEW_MESSAGE;
  if (m_postMessage.GetValue()) flags |= MAPI_POST_MESSAGE;
  ULONG status = 0;
  // These starting values describe a message that has not been sent yet and are used as they are
  // for a new one. For an existing message the three reads below replace them.
  ULONG messageFlags = MSGFLAG_UNSENT;
  ULONG access = 0;
  if (!m_newMessage.GetValue()) {
    mDWORD value;
    if (!message->ReadNamedValue(CString(u"MAPI=E170003"), &value)) return ErrorFailFrom(message);
    status = value.GetValue();
    if (!message->ReadNamedValue(CString(u"MAPI=E070003"), &value)) return ErrorFailFrom(message);
    messageFlags = value.GetValue();
    if (!message->ReadNamedValue(CString(u"MAPI=FF40003"), &value)) return ErrorFailFrom(message);
    access = value.GetValue();
  }
  CVOKString messageClass;
  if (!message->ReadNamedValue(CString(u"MAPI=1A001F"), &messageClass)) return ErrorFailFrom(message);
  std::string narrowClass;
  // ShowForm takes the message class as 8-bit text, so the UTF-16 value is converted first. The
  // converted string has to outlive the call, as its buffer is passed directly.
  if (!MapiNarrowText(messageClass.GetCString(), 28591, narrowClass)) return ErrorFail();

  result = mapiSession->ShowForm(m_displayWindowParent.GetValue(), static_cast<IMsgStore*>(storeHolder.GetTyped()),
                                 static_cast<IMAPIFolder*>(folderHolder.GetTyped()), nullptr, token, nullptr, flags,
                                 status, messageFlags, access, reinterpret_cast<LPSTR>(narrowClass.data()));
  // Nobody answers a form in the service: a cancelled form is no failure.
  if (IsFailedMapiResult(result) && result != MAPI_E_USER_CANCEL) {
    return ErrorFailMapiLastError(result, &sessionHolder);
  }
  return TRUE;
}

// --- Mail of the system's own -----------------------------------------------------------------------

BOOL VOKSendMail(CVOKInfoBlock& caller, CZIBVOKMapiSession& session, const VOKOutgoingMail& mail) {
  if (!session.IsLoggedOn() || mail.to.empty()) return caller.ErrorFail();
  // The local session takes over the caller's logged-on interface, so no new logon takes place.
  // The message is made under this block, which leaves the caller's session block without an extra
  // sub-block.
  CZIBVOKMapiSession own;
  if (!own.GetSessionInterface().SetFrom(&session.GetSessionInterface()) || !own.IsLoggedOn()) {
    return caller.ErrorFail();
  }
  // The Outbox the message is prepared in and the Sent Items its copy goes
  // to are made when the mailbox lacks them.
  CZIBVOKMapiStore* store = nullptr;
  if (!own.GetDefaultStore(store, TRUE) || store == nullptr) return caller.ErrorFailFrom(&own);
  auto* mapiStore = static_cast<IMsgStore*>(store->GetStoreInterface().GetTyped());
  if (mapiStore == nullptr) return caller.ErrorFail();
  // Both folders have to exist before the send action runs, since preparation looks up the Outbox
  // to create the message in and Sent Items for the copy, and fails when either cannot be found.
  for (const auto& [tag, name] : {std::pair<ULONG, const char16_t*>{PR_IPM_OUTBOX_ENTRYID, u"Outbox"},
                                  std::pair<ULONG, const char16_t*>{PR_IPM_SENTMAIL_ENTRYID, u"Sent Items"}}) {
    const HRESULT made = EnsureStoreFolder(mapiStore, tag, name);
    if (FAILED(made)) return caller.ErrorFailMapi(made);
  }
  // Being a sub-block of the local session is what lets the preparation find its way: it searches
  // the message's ancestors for a session and reaches the default store from there.
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageSend,
                                   own.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMessageSend), 0, CString(), -1));
  if (message == nullptr) return caller.ErrorFail();
  const CVOKStringLiteral subject(mail.subject);
  message->GetSubject().SetFrom(&subject);
  message->GetBody().GetTextUnicode() = CVOKStringLiteral(mail.body);
  message->GetSaveCopyInSentItems().SetValue(TRUE);
  message->GetExpiry() = mail.expiry;
  for (const auto& [name, address] : mail.to) {
    CZIBVOKMapiMailUserRecipient* recipient = message->GetRecipients().AddRecipient(nullptr);
    if (recipient == nullptr) return caller.ErrorFail();
    // A recipient without a name is shown by its address, so the display name is blank only if the
    // address is too.
    recipient->GetDisplayName() = name.IsEmpty() ? address : name;
    // A colon is taken as the sign that the address already carries its type, so such an address
    // is added unchanged; one without a colon gets "SMTP:" in front.
    recipient->GetEmailAddresses().Add(address.Find(u':') >= 0 ? address : CString(u"SMTP:") + address);
    recipient->GetRecipientType().SetValue(MAPI_TO);
  }
  for (const auto& [name, bytes] : mail.files) {
    auto* listed = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, message->GetAttachments().CreateSubBlock(
                                                               RUNTIME_CLASS(CZIBVOKMapiAttachment), 0, CString(), -1));
    if (listed == nullptr) return caller.ErrorFail();
    // The file is held in memory under its name: nothing is written to disk.
    listed->GetFile().SetFullPath(name);
    listed->GetFile().SetContentOnDisk(FALSE);
    // The bytes go into the listed attachment's file block, which preparation later uses as the
    // source when it creates the real attachment on the message.
    listed->GetFile().GetData().Copy(bytes);
  }
  CZAVOKMapiMessageSend send;
  // The send action is a local linked to the caller for the length of the run, and its errors are
  // copied to the caller before it goes out of scope.
  send.SetParentLink(&caller);
  if (!send.Execute(message)) return caller.ErrorFailFrom(&send);
  return TRUE;
}
