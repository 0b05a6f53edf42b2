// The mail actions library's run-time class records and its start-up step,
// which starts the libraries below it and installs the hooks this library fills
// (the mail-object services of the engine, the mailbox store hooks of the
// directory, the request e-mails and prepared mails of the service host). The
// list holds every class of the library once; a class missing from it cannot be
// made by class ID, so a stored block of it does not load.
#include "mapiactions/classes.h"

#include <iterator>

#include "mapi/classes.h"
#include "mapiactions/bodies/body_read.h"
#include "mapiactions/conditions/mail_user_conditions.h"
#include "mapiactions/conditions/message_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "mapiactions/kinds/assignment_kinds.h"
#include "mapiactions/kinds/mailbox_store_hooks.h"
#include "mapiactions/kinds/public_folder_kinds.h"
#include "mapiactions/notifications/notification_actions.h"
#include "mapiactions/open/mapi_open_actions.h"
#include "mapiactions/profiles/mailbox_service.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/messages/message_property_actions.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/messages/save_subfolder.h"
#include "mapiactions/recipients/recipient_actions.h"
#include "mapiactions/folders/folder_actions.h"
#include "mapiactions/profiles/profile_actions.h"
#include "mapiactions/services/service_file_actions.h"
#include "mapiactions/sessions/mailbox_logon.h"
#include "mapiactions/sessions/outlook_version.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/sessions/session_stores.h"
#include "mapiactions/requests/request_emails.h"
#include "mapiactions/stores/special_folders.h"
#include "mapiactions/stores/store_actions.h"
#include "mapiactions/tables/table_actions.h"
#include "mapiactions/messages/prepared_mail.h"
#include "mapiactions/bodies/hyperlink_get.h"
#include "mapiactions/bodies/body_write.h"
#include "mapiactions/bodies/message_hyperlinks.h"
#include "mapiactions/bodies/body_conditions.h"
#include "mapiactions/messages/message_actions.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/attachments/hyperlink_reattach.h"
#include "mapiactions/messages/message_save.h"
#include "mapiactions/bodies/hyperlink_lists.h"
#include "mapiactions/conditions/hyperlink_conditions.h"
#include "mapiactions/conditions/message_words_exceptions.h"
#include "mapiactions/profiles/service_table_open.h"
#include "mapiactions/messages/message_send.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kMapiActionsClasses[] = {
    RUNTIME_CLASS(CZAVOKMapiFileSvcInfFind),
    RUNTIME_CLASS(CZAVOKMapiFileSvcInfUpdate),
    RUNTIME_CLASS(CZAVOKMapiProfileNameRandomCreate),
    RUNTIME_CLASS(CZAVOKMapiProfileCreate),
    RUNTIME_CLASS(CZAVOKMapiProfileDelete),
    RUNTIME_CLASS(CZAVOKMapiProfileMsgServiceAdminOpen),
    RUNTIME_CLASS(CZAVOKMapiProfileMsgServiceCreate),
    RUNTIME_CLASS(CZAVOKMapiProfileMsgServiceConfigure),
    RUNTIME_CLASS(CZAVOKMapiProfileMsgServiceCreatePST),
    RUNTIME_CLASS(CZAVOKMapiSessionLogonProfile),
    RUNTIME_CLASS(CZAVOKMapiSessionLogonPrompt),
    RUNTIME_CLASS(CZAVOKMapiSessionLogon),
    RUNTIME_CLASS(CZAVOKMapiSessionLogonService),
    RUNTIME_CLASS(CZAVOKMapiSessionLogonPST),
    RUNTIME_CLASS(CZAVOKExchangeServerPublicFoldersGet),
    RUNTIME_CLASS(CZAVOKMapiSessionLogoff),
    RUNTIME_CLASS(CZAVOKMapiAddressBookOpen),
    RUNTIME_CLASS(CZAVOKMapiOutlookVersionGet),
    RUNTIME_CLASS(CZAVOKMapiObjectOpen),
    RUNTIME_CLASS(CZAVOKMapiObjectOpenInSession),
    RUNTIME_CLASS(CZAVOKMapiObjectOpenInSessionApp),
    RUNTIME_CLASS(CZAVOKMapiObjectOpenInStore),
    RUNTIME_CLASS(CZAVOKMapiObjectOpenInContainer),
    RUNTIME_CLASS(CZAVOKMapiMessageOpen),
    RUNTIME_CLASS(CZCVOKMapiObjectIsValid),
    RUNTIME_CLASS(CZCVOKMapiObjectsAreTheSame),
    RUNTIME_CLASS(CZCVOKMapiObjectStoreSupportsUnicode),
    RUNTIME_CLASS(CZAVOKMapiNotificationCreate),
    RUNTIME_CLASS(CZAVOKMapiNotificationRelease),
    RUNTIME_CLASS(CZAVOKMapiSessionStoresTableOpen),
    RUNTIME_CLASS(CZAVOKMapiSessionStoresGet),
    RUNTIME_CLASS(CZPVOKMapiSessionStores),
    RUNTIME_CLASS(CZAVOKMapiStoreOpen),
    RUNTIME_CLASS(CZAVOKMapiStoreOpenInSession),
    RUNTIME_CLASS(CZAVOKMapiStoreOpenPublicFolders),
    RUNTIME_CLASS(CZCVOKMapiStoreIsPublicFolders),
    RUNTIME_CLASS(CZAVOKMapiProfileMsgServiceCreateMailbox),
    RUNTIME_CLASS(CZAVOKMapiSessionLogonMailbox),
    RUNTIME_CLASS(CZAVOKMapiSessionLogonMailboxCurrentUser),
    RUNTIME_CLASS(CZAVOKMapiSessionLogonMailboxAdditional),
    RUNTIME_CLASS(CZAVOKMapiStoreFolderRootOpen),
    RUNTIME_CLASS(CZAVOKMapiStoreFolderDeletedItemsOpen),
    RUNTIME_CLASS(CZAVOKMapiStoreFolderSentItemsOpen),
    RUNTIME_CLASS(CZAVOKMapiStoreFolderOutboxOpen),
    RUNTIME_CLASS(CZAVOKMapiStoreFolderInboxOpen),
    RUNTIME_CLASS(CZAVOKMapiStoreFolderDraftsOpen),
    RUNTIME_CLASS(CZAVOKMapiStoreFolderAllPublicFoldersOpen),
    RUNTIME_CLASS(CZAVOKMapiFolderTypeGet),
    RUNTIME_CLASS(CZCVOKMapiFolderIsInbox),
    RUNTIME_CLASS(CZCVOKMapiFolderIsOutbox),
    RUNTIME_CLASS(CZCVOKMapiFolderIsSentItems),
    RUNTIME_CLASS(CZCVOKMapiFolderIsDeletedItems),
    RUNTIME_CLASS(CZCVOKMapiFolderIsDrafts),
    RUNTIME_CLASS(CZCVOKMapiObjectIsChildOfFolder),
    RUNTIME_CLASS(CZCVOKMapiObjectIsChildOfFolderSentItems),
    RUNTIME_CLASS(CZCVOKMapiObjectIsChildOfFolderDeletedItems),
    RUNTIME_CLASS(CZCVOKMapiObjectIsChildOfFolderDrafts),
    RUNTIME_CLASS(CZEVOKMapiFolderIsOutbox),
    RUNTIME_CLASS(CZEVOKMapiObjectIsChildOfFolderSentItems),
    RUNTIME_CLASS(CZEVOKMapiObjectIsChildOfFolderDeletedItems),
    RUNTIME_CLASS(CZEVOKMapiObjectIsChildOfFolderDrafts),
    RUNTIME_CLASS(CZAVOKMapiPropInitialize),
    RUNTIME_CLASS(CZAVOKMapiObjectPropRead),
    RUNTIME_CLASS(CZAVOKMapiObjectPropWrite),
    RUNTIME_CLASS(CZAVOKMapiObjectPropDelete),
    RUNTIME_CLASS(CZAVOKMapiObjectPropStreamOpen),
    RUNTIME_CLASS(CZAVOKMapiObjectSaveChanges),
    RUNTIME_CLASS(CZAVOKMapiMessageSaveChanges),
    RUNTIME_CLASS(CZAVOKMapiAttachmentSaveChanges),
    RUNTIME_CLASS(CZAVOKMapiMessageRecipientsTableOpen),
    RUNTIME_CLASS(CZPVOKMapiMessageRecipients),
    RUNTIME_CLASS(CZAVOKMapiMessageRecipientsGet),
    RUNTIME_CLASS(CZAVOKMapiMessageSenderRead),
    RUNTIME_CLASS(CZAVOKMapiMailUserOpen),
    RUNTIME_CLASS(CZAVOKMapiMailUserAddressesGet),
    RUNTIME_CLASS(CZAVOKMapiRecipientInitialize),
    RUNTIME_CLASS(CZAVOKMapiMessageRecipientAdd),
    RUNTIME_CLASS(CZAVOKMapiMessageMarkAsRead),
    RUNTIME_CLASS(CZAVOKMapiMessageFlag),
    RUNTIME_CLASS(CZAVOKMapiMessageExpirySet),
    RUNTIME_CLASS(CZAVOKMapiMessageImportanceSet),
    RUNTIME_CLASS(CZAVOKMapiMessageSensitivitySet),
    RUNTIME_CLASS(CZAVOKMapiMessageSubjectModify),
    RUNTIME_CLASS(CZAVOKMapiMessageCategoryAssign),
    RUNTIME_CLASS(CZAVOKRTFTextDelete),
    RUNTIME_CLASS(CZAVOKRTFTextBrindlecoveSectionDelete),
    RUNTIME_CLASS(CZAVOKRTFTextBrindlecoveDelete),
    RUNTIME_CLASS(CZAVOKRTFHyperlinkDelete),
    RUNTIME_CLASS(CZAVOKMapiMessageBodyTextBrindlecoveDelete),
    RUNTIME_CLASS(CZAVOKMapiMessageBodyTextInsert),
    RUNTIME_CLASS(CZAVOKMapiMessageBodyRTFStreamWrap),
    RUNTIME_CLASS(CZAVOKMapiMessageBodyReadRTF),
    RUNTIME_CLASS(CZAVOKMapiMessageSendInitialize),
    RUNTIME_CLASS(CZAVOKMapiMessageSendDisplay),
    RUNTIME_CLASS(CZAVOKMapiAttachmentMoveToDeletedItems),
    RUNTIME_CLASS(CZAVOKMapiAttachmentSaveFilenameGet),
    RUNTIME_CLASS(CZPVOKMapiMessageAttachments),
    RUNTIME_CLASS(CZAVOKMapiAttachmentDeleteLinkedAttachments),
    RUNTIME_CLASS(CZAVOKMapiMessageAttachmentsGet),
    RUNTIME_CLASS(CZAVOKMapiMessageAttachmentsTableOpen),
    RUNTIME_CLASS(CZAVOKMapiAttachmentOpen),
    RUNTIME_CLASS(CZAVOKMapiAttachmentStreamOpen),
    RUNTIME_CLASS(CZAVOKMapiAttachmentRead),
    RUNTIME_CLASS(CZAVOKMapiObjectOptionsFileSubfolderInitialize),
    RUNTIME_CLASS(CZAVOKMapiContainerTableContentsOpen),
    RUNTIME_CLASS(CZAVOKMapiFolderMessagesTableOpen),
    RUNTIME_CLASS(CZAVOKMapiContainerTableSubfoldersOpen),
    RUNTIME_CLASS(CZAVOKMapiFolderSubfoldersTableOpen),
    RUNTIME_CLASS(CZAVOKMapiFolderOpen),
    RUNTIME_CLASS(CZAVOKMapiFolderSubfoldersGet),
    RUNTIME_CLASS(CZAVOKMapiFolderSubfolderCreate),
    RUNTIME_CLASS(CZAVOKMapiFolderPathGet),
    RUNTIME_CLASS(CZAVOKMapiFolderSubfoldersGetNested),
    RUNTIME_CLASS(CZCVOKMapiMessageSize),
    RUNTIME_CLASS(CZCVOKMapiAttachmentSize),
    RUNTIME_CLASS(CZCVOKMapiMessageImportance),
    RUNTIME_CLASS(CZCVOKMapiMessageSensitivity),
    RUNTIME_CLASS(CZCVOKMapiMessageCategory),
    RUNTIME_CLASS(CZCVOKMapiMessageAttsTotal),
    RUNTIME_CLASS(CZCVOKMapiMessageAttsNone),
    RUNTIME_CLASS(CZCVOKMapiMessageReadOrUnread),
    RUNTIME_CLASS(CZCVOKMapiMessageInOrOut),
    RUNTIME_CLASS(CZCVOKMapiAttachmentExtensions),
    RUNTIME_CLASS(CZCVOKTypeMailUsers),
    RUNTIME_CLASS(CZCVOKMapiMessageSender),
    RUNTIME_CLASS(CZCVOKMapiMessageRecips),
    RUNTIME_CLASS(CZEVOKMsgSize),
    RUNTIME_CLASS(CZEVOKMsgInOrOut),
    RUNTIME_CLASS(CZEVOKMsgAttsTotal),
    RUNTIME_CLASS(CZEVOKMsgImportance),
    RUNTIME_CLASS(CZEVOKMsgSensitivity),
    RUNTIME_CLASS(CZEVOKMsgCategory),
    RUNTIME_CLASS(CZEVOKMsgSender),
    RUNTIME_CLASS(CZEVOKMsgRecips),
    RUNTIME_CLASS(CZEVOKMsgAttsNone),
    RUNTIME_CLASS(CZEVOKMapiMessageReadOrUnread),
    RUNTIME_CLASS(CZEVOKMapiAttachmentSize),
    RUNTIME_CLASS(CZEVOKMapiAttachmentExtensions),
    RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailSend),
    RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailSendToMaster),
    RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailResponse),
    RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailFiles),
    RUNTIME_CLASS(CZAVOKCommunicationsRequestEmailResponseFiles),
    RUNTIME_CLASS(CZAVOKRTFHyperlinksGet),
    RUNTIME_CLASS(CZAVOKRTFBrindlecoveGet),
    RUNTIME_CLASS(CZAVOKMapiMessageBodyWriteRTF),
    RUNTIME_CLASS(CZAVOKMapiMessageBodyWritePLAIN),
    RUNTIME_CLASS(CZAVOKMapiMessageRTFSync),
    RUNTIME_CLASS(CZAVOKMapiMessageHyperlinkDelete),
    RUNTIME_CLASS(CZAVOKMapiMessageHyperlinkRedirect),
    RUNTIME_CLASS(CZCVOKRTFTextBrindlecoveExists),
    RUNTIME_CLASS(CZCVOKMapiMessageBodyTextBrindlecoveExists),
    RUNTIME_CLASS(CZAVOKMapiAttachmentSave),
    RUNTIME_CLASS(CZAVOKMapiAttachmentMove),
    RUNTIME_CLASS(CZAVOKMapiAttachmentCreate),
    RUNTIME_CLASS(CZAVOKMapiAttachmentDeletePermanent),
    RUNTIME_CLASS(CZAVOKMapiAttachmentCopy),
    RUNTIME_CLASS(CZAVOKMapiAttachmentCopyFromFile),
    RUNTIME_CLASS(CZAVOKMapiMessageAttachmentAddFromFile),
    RUNTIME_CLASS(CZAVOKMapiAttachmentDelete),
    RUNTIME_CLASS(CZAVOKMapiMessageHyperlinkReattach),
    RUNTIME_CLASS(CZAVOKMapiMessageCreate),
    RUNTIME_CLASS(CZAVOKMapiMessageMoveToFolderMail),
    RUNTIME_CLASS(CZAVOKMapiMessageDeletePermanent),
    RUNTIME_CLASS(CZAVOKMapiMessageDelete),
    RUNTIME_CLASS(CZAVOKMapiAttachmentRunCommandLine),
    RUNTIME_CLASS(CZAVOKMapiMessageSaveFilenameGet),
    RUNTIME_CLASS(CZAVOKMapiMessageSave),
    RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile),
    RUNTIME_CLASS(CZAVOKMapiMessageMoveToPSTFile),
    RUNTIME_CLASS(CZPVOKRTFHyperlinks),
    RUNTIME_CLASS(CZPVOKMapiMessageBodyHyperlinks),
    RUNTIME_CLASS(CZAVOKRTFHyperlinkFileRead),
    RUNTIME_CLASS(CZCVOKRTFHyperlinkFileExists),
    RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkProtocol),
    RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkExtensions),
    RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkBrindlecove),
    RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkExtensions),
    RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkProtocol),
    RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkBrindlecove),
    RUNTIME_CLASS(CZCVOKMapiMessageReceived),
    RUNTIME_CLASS(CZCVOKMapiMessageSent),
    RUNTIME_CLASS(CZCVOKMapiMessageModified),
    RUNTIME_CLASS(CZCVOKMapiMessageWordsSubject),
    RUNTIME_CLASS(CZCVOKMapiMessageWordsHeaders),
    RUNTIME_CLASS(CZCVOKMapiMessageWordsBody),
    RUNTIME_CLASS(CZCVOKMapiMessageWordsSubjectOrBody),
    RUNTIME_CLASS(CZCVOKMapiMessageWordsSender),
    RUNTIME_CLASS(CZCVOKMapiMessageWordsRecips),
    RUNTIME_CLASS(CZCVOKMapiAttachmentWordsName),
    RUNTIME_CLASS(CZCVOKMapiMessageAttachmentExists),
    RUNTIME_CLASS(CZCVOKMapiMessageBodyCanWrite),
    RUNTIME_CLASS(CZEVOKMsgWordsSubject),
    RUNTIME_CLASS(CZEVOKMsgWordsBody),
    RUNTIME_CLASS(CZEVOKMsgWordsSubjectOrBody),
    RUNTIME_CLASS(CZEVOKMsgWordsRecips),
    RUNTIME_CLASS(CZEVOKMsgWordsSender),
    RUNTIME_CLASS(CZEVOKMsgWordsHeaders),
    RUNTIME_CLASS(CZEVOKMapiMessageModified),
    RUNTIME_CLASS(CZEVOKMapiMessageReceived),
    RUNTIME_CLASS(CZEVOKMapiMessageSent),
    RUNTIME_CLASS(CZEVOKMapiAttachmentWordsName),
    RUNTIME_CLASS(CZEVOKMapiFolderIsForMessages),
    RUNTIME_CLASS(CZAVOKMapiProfileMsgServiceTableOpen),
    RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkWords),
    RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkWords),
    RUNTIME_CLASS(CZAVOKMapiMessageSend),
    RUNTIME_CLASS(CZAVOKMapiMessageDisplay),
};

}  // namespace

// The way into the table above, which is private to this source file. The array has no null entry
// at its end, so a caller that walks it needs the count; count may be null when only the address
// is wanted. The table is static and constant: the pointer stays valid for the whole run and must
// not be freed. Being constinit, it is filled before any run-time initialization, so it can be
// read early in start-up.
const CRuntimeClass* const* MapiActionsClassRecords(size_t* count) {
  // Taken from the array itself, so adding or removing a class line changes the count with it and
  // no number has to be kept in step by hand.
  if (count != nullptr) *count = std::size(kMapiActionsClasses);
  return kMapiActionsClasses;
}

// Runs the start-up steps in a fixed order and reports no result, so a caller learns nothing here
// about how a step went. It does not hand over the class table; that is fetched separately through
// MapiActionsClassRecords. No flag is kept, so a second call runs every step again.
void InitMapiActionsLibrary() {
  // Comes first because this library is built on the mail library below it; the hooks installed
  // next lead into code that relies on that library being started.
  InitMapiLibrary();
  // From here on each call fills hooks through which lower libraries reach code of this one
  // without depending on it. A new group of hooks needs its own call in this list, since linking
  // its source alone installs nothing here.
  InstallMailAssignmentKinds();
  InstallMailboxStoreHooks();
  InstallPublicFolderServices();
  InstallMailFolderStructureCopy();
  InstallRequestEmailHooks();
  InstallPreparedMailHook();
}
