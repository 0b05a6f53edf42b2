// The mail runtime library's run-time class records and its start-up step,
// which starts the directory library first. The list holds every class of the
// library once; a class missing from it cannot be made by class ID, so a stored
// block of it does not load.
#include "mapi/classes.h"

#include <iterator>

#include "directory/classes.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/holders/mapi_holders.h"
#include "mapi/notifications/mapi_notification.h"
#include "mapi/messages/email_addresses.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/messages/save_options.h"
#include "mapi/messages/message_save_options.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/objects/mapi_props_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/options/mapi_options.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/services/mapi_service_file.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapi/tables/mapi_table_block.h"
#include "mapi/values/mapi_prop_value.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapi/messages/attachment_save_options.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kMapiClasses[] = {
    RUNTIME_CLASS(CVOKFileDllStubMAPI),
    RUNTIME_CLASS(CZAVOKMapiInit),
    RUNTIME_CLASS(CVOKArrayLPSTR),
    RUNTIME_CLASS(CVOKMapiSPropValue),
    RUNTIME_CLASS(CVOKMapiPtrSPropValue),
    RUNTIME_CLASS(CVOKMapiArraySPropValue),
    RUNTIME_CLASS(CZIBVOKMapiProps),
    RUNTIME_CLASS(CVOKMapiPtrError),
    RUNTIME_CLASS(CVOKMapiPtrIMAPISession),
    RUNTIME_CLASS(CVOKMapiPtrIMAPITable),
    RUNTIME_CLASS(CVOKMapiPtrIMAPIProp),
    RUNTIME_CLASS(CVOKMapiPtrIMsgStore),
    RUNTIME_CLASS(CVOKMapiPtrIMessage),
    RUNTIME_CLASS(CVOKMapiPtrIAttach),
    RUNTIME_CLASS(CVOKMapiPtrIAddrBook),
    RUNTIME_CLASS(CVOKMapiPtrIMAPIContainer),
    RUNTIME_CLASS(CVOKMapiPtrIMAPIFolder),
    RUNTIME_CLASS(CVOKMapiPtrIProfAdmin),
    RUNTIME_CLASS(CVOKMapiPtrIMsgServiceAdmin),
    RUNTIME_CLASS(CZIBVOKMapiAdminFileINISections),
    RUNTIME_CLASS(CZIBVOKMapiPropAssociated),
    RUNTIME_CLASS(CZIBVOKMapiPropsAssociated),
    RUNTIME_CLASS(CZIBVOKMapiObject),
    RUNTIME_CLASS(CZIBVOKMapiContainer),
    RUNTIME_CLASS(CZIBVOKMapiObjectAssociated),
    RUNTIME_CLASS(CZIBVOKMapiObjectsAssociated),
    RUNTIME_CLASS(CZIBVOKMapiProfile),
    RUNTIME_CLASS(CZIBVOKMapiProfileMsgService),
    RUNTIME_CLASS(CZIBVOKMapiAddressBook),
    RUNTIME_CLASS(CZIBVOKMapiSession),
    RUNTIME_CLASS(CZIBVOKMapiNotificationMessage),
    RUNTIME_CLASS(CZIBVOKPSTFiles),
    RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal),
    RUNTIME_CLASS(CZIBVOKMapiStore),
    RUNTIME_CLASS(CZIBVOKMapiStorePublicFolders),
    RUNTIME_CLASS(CZIBVOKMapiStores),
    RUNTIME_CLASS(CZIBVOKRTFHyperlink),
    RUNTIME_CLASS(CZIBVOKRTFHyperlinks),
    RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection),
    RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSections),
    RUNTIME_CLASS(CZIBVOKRTFBrindlecove),
    RUNTIME_CLASS(CZIBVOKRTF),
    RUNTIME_CLASS(CZIBVOKMapiMessageBody),
    RUNTIME_CLASS(CZIBVOKMapiMailUser),
    RUNTIME_CLASS(CZIBVOKMapiMailUserRecipient),
    RUNTIME_CLASS(CZIBVOKMapiArrayMailUser),
    RUNTIME_CLASS(CZIBVOKMapiMailUserRecipients),
    RUNTIME_CLASS(CZIBVOKMapiAttachment),
    RUNTIME_CLASS(CZIBVOKMapiAttachments),
    RUNTIME_CLASS(CZIBVOKMapiMessage),
    RUNTIME_CLASS(CZIBVOKMapiMessageSend),
    RUNTIME_CLASS(CZIBVOKEmailAddress),
    RUNTIME_CLASS(CZIBVOKEmailAddresses),
    RUNTIME_CLASS(CZIBVOKADObjectAssociatedOrEmailAddress),
    RUNTIME_CLASS(CZIBVOKADObjectsAssociatedOrEmailAddresses),
    RUNTIME_CLASS(CZIBVOKMapiObjectOptionsFileSubfolder),
    RUNTIME_CLASS(CZIBVOKMapiFolders),
    RUNTIME_CLASS(CZIBVOKMapiPublicFolders),
    RUNTIME_CLASS(CZIBVOKMapiFolder),
    RUNTIME_CLASS(CZIBVOKMapiFolderRoot),
    RUNTIME_CLASS(CZIBVOKMapiPublicFolder),
    RUNTIME_CLASS(CZIBVOKMapiPublicFolderAllPublicFolders),
    RUNTIME_CLASS(CZIBVOKMapiFolderAssociated),
    RUNTIME_CLASS(CZIBVOKMapiPublicFolderAssociated),
    RUNTIME_CLASS(CZIBVOKMapiFoldersAssociated),
    RUNTIME_CLASS(CZIBVOKMapiPublicFoldersAssociated),
    RUNTIME_CLASS(CZIBVOKMapiTable),
    RUNTIME_CLASS(CZPVOKMapiTableRows),
    RUNTIME_CLASS(CZAVOKMapiTableRowFind),
    RUNTIME_CLASS(CZAVOKMapiTableGetAllValuesOfProp),
    RUNTIME_CLASS(CZPVOKMapiFolderMessages),
    RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove),
    RUNTIME_CLASS(CZIBVOKRTFHyperlinksBrindlecove),
    RUNTIME_CLASS(CZIBVOKRTFHyperlinkAssociated),
    RUNTIME_CLASS(CZIBVOKRTFHyperlinksAssociated),
    RUNTIME_CLASS(CZIBVOKMapiAttachmentOptionsFilename),
    RUNTIME_CLASS(CZIBVOKMapiMessageOptionsFilename),
    RUNTIME_CLASS(CZIBVOKPSTFilesActive),
};

}  // namespace

// Gives other files their way to the table, which is local to this one. The caller gets the table
// itself, not a copy: it has static storage, so the pointer stays good while the module is loaded
// and must not be freed. Being constinit, the table is filled before any dynamic initialisation,
// so even a constructor of a global object may call this. Registration order matters to the body
// blocks: MakeBodyList looks up its list class while a block is being constructed, so a CZIBVOKRTF
// made before class 13000267 is registered keeps a null hyperlinks list for its whole life.
const CRuntimeClass* const* MapiClassRecords(size_t* count) {
  // A null count is accepted and skipped, but such a caller learns nothing about the length. The
  // number is worked out from the array's type at compile time, so a class line added to or
  // removed from the table changes it with no other edit. That works only while kMapiClasses is a
  // true array; std::size does not compile for a plain pointer.
  if (count != nullptr) *count = std::size(kMapiClasses);
  // The array turns into a pointer to its first record here and its length is lost. No null entry
  // closes the table, so a loop must stop at the count: with three lines the count would be 3 and
  // the valid indexes 0 to 2.
  return kMapiClasses;
}

// Does not touch the class table: its records reach a registry only through a caller of
// MapiClassRecords. Nothing is returned, so a caller cannot learn from this call whether the
// start-up succeeded. No state is kept here either, so each call is passed straight on to
// InitDirectoryLibrary.
void InitMapiLibrary() { InitDirectoryLibrary(); }
