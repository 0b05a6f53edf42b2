// Creating a message in a folder, moving a message to another folder of the
// same session, and deleting a message (into its store's Deleted Items or for
// good). A message block that was moved or deleted keeps its other items but
// loses its "EntryID": it names no message any more, so no later action works
// on the message where it was.
#include "mapiactions/messages/message_actions.h"

#include "core/binary/binary.h"
#include "core/strings/literal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/folders/folder_actions.h"
#include "mapiactions/messages/prop_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"
#include "infoblock/block/text_kinds.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/block_values.h"

namespace {

// The folder interface of a folder block; null when it holds none.
IMAPIFolder* FolderOf(CZIBVOKMapiFolder* folder, CVOKMapiPtrIMAPIFolder& holder) {
  // A null block is accepted, so callers can pass the result of a failed cast or search straight
  // in. The returned pointer is read out of the caller's holder, so the holder has to stay in
  // scope for as long as the pointer is used.
  if (folder == nullptr || !folder->GetInterface(&holder)) return nullptr;
  return static_cast<IMAPIFolder*>(holder.GetTyped());
}

// Closes the message's interface (kept when it is held open) and checks
// that the block still names a message; 16000115 when it names none.
BOOL CloseAndCheckEntry(CVOKAction& action, CZIBVOKMapiMessage* message) {
  VOKInterfaceClose(*message, FALSE);
  // The entry ID is what the folder calls use to name the message. A successful move or delete
  // clears it, so running such an action a second time on the same block stops here, before any
  // folder is asked.
  if (message->GetEntryID().IsEmpty()) return action.ErrorFail();
  return TRUE;
}

// A one-entry list of the message's entry ID; the list points into the
// block, which must outlive it.
struct OneEntry {
  SBinary entry{};
  ENTRYLIST list{};
  explicit OneEntry(CVOKBinary& entryId) {
    entry.cb = static_cast<ULONG>(entryId.GetSize());
    // The cast drops const only because SBinary has no const form; the list is used purely as
    // input to the folder calls.
    entry.lpb = const_cast<LPBYTE>(static_cast<const BYTE*>(entryId.GetData()));
    list.cValues = 1;
    // The list points at the sibling member, so the object must be used where it was built: the
    // list of a copy would still point at the entry of the original.
    list.lpbin = &entry;
  }
};

}  // namespace

CZIBVOKMapiFolder* MapiMessageParentFolder(CVOKAction& action, CZIBVOKMapiMessage* message) {
  // A null message gives a null folder and so ends in the same failure as a message outside any
  // folder.
  auto* folder = message == nullptr ? nullptr
                                    : DYNAMIC_DOWNCAST(CZIBVOKMapiFolder,
                                                       message->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiFolder)));
  CVOKMapiPtrIMAPIFolder holder;
  // The interface is fetched here only as a test, into a holder that ends with this function.
  // Callers that need it call FolderOf again with a holder of their own.
  if (FolderOf(folder, holder) == nullptr) {
    action.ErrorFail();
    return nullptr;
  }
  return folder;
}

// --- Create ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageCreate, CVOKAction)

CZAVOKMapiMessageCreate::CZAVOKMapiMessageCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage),
                                                  RUNTIME_CLASS(CZIBVOKMapiFolder));
}

BOOL CZAVOKMapiMessageCreate::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = nullptr;
  CZIBVOKMapiFolder* folder = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, message, folder)) return FALSE;
  // A block that holds a message already would lose it.
  if (message->IsInterfaceOpen()) return ErrorFail();
  if (!folder->IsOpen()) {
    // CreateMessage needs a live folder interface, so a closed folder is opened by a nested action
    // before FolderOf reads the interface.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiFolderOpen)), folder, nullptr, nullptr)) {
      return FALSE;
    }
  }
  CVOKMapiPtrIMAPIFolder holder;
  IMAPIFolder* mapiFolder = FolderOf(folder, holder);
  if (mapiFolder == nullptr) return ErrorFail();
  LPMESSAGE created = nullptr;
  // A null interface ID asks for the standard message interface, and flags 0 ask for an ordinary
  // message, not an associated one. The message does not persist in the folder until its changes
  // are saved.
  const HRESULT result = mapiFolder->CreateMessage(nullptr, 0, &created);
  if (IsFailedMapiResult(result)) {
    if (created != nullptr) created->Release();
    // The folder's holder goes along because MAPI keeps extended error details on the object whose
    // call failed.
    return ErrorFailMapiLastError(result, &holder);
  }
  // A call that reports success without an object is still a failure, caught before the null could
  // be stored in the block.
  if (created == nullptr) return ErrorFailNullObject();
  // The new reference is handed over here; this method does not release it itself on either
  // outcome.
  if (!MapiStoreInterface(*this, message->GetMessageInterface(), created)) return FALSE;
  if (!message->IsInterfaceOpen()) return ErrorFailNullObject();
  return TRUE;
}

// --- Move to a folder -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageMoveToFolderMail, CVOKAction)

CZAVOKMapiMessageMoveToFolderMail::CZAVOKMapiMessageMoveToFolderMail(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage),
                                                  RUNTIME_CLASS(CZIBVOKMapiFolder));
}

BOOL CZAVOKMapiMessageMoveToFolderMail::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, pair->GetSource());
  if (message == nullptr) return ErrorFail();
  // The message is closed and its entry ID checked before the destination is even looked at, so a
  // block that names no message fails without opening the target folder.
  if (!CloseAndCheckEntry(*this, message)) return FALSE;
  CZIBVOKMapiFolder* source = MapiMessageParentFolder(*this, message);
  if (source == nullptr) return FALSE;
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, pair->GetDestination());
  if (target == nullptr) return ErrorFail();
  // A folder known only by its entry ID (a row of its parent's subfolders)
  // is opened first.
  if (!target->IsOpen() &&
      !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiFolderOpen)), target, nullptr, nullptr)) {
    return FALSE;
  }
  CVOKMapiPtrIMAPIFolder targetHolder;
  IMAPIFolder* targetFolder = FolderOf(target, targetHolder);
  if (targetFolder == nullptr) return ErrorFail();
  // Both folders take part in one call, so each needs its own holder that lives until the call has
  // returned.
  CVOKMapiPtrIMAPIFolder sourceHolder;
  IMAPIFolder* sourceFolder = FolderOf(source, sourceHolder);
  if (sourceFolder == nullptr) return ErrorFail();
  OneEntry entry(message->GetEntryID());
  // The call goes to the folder that holds the message and receives the target as an argument.
  // MESSAGE_MOVE is what makes it a move; without it the message would stay in the source folder
  // as well.
  const HRESULT result = sourceFolder->CopyMessages(&entry.list, nullptr, targetFolder, 0, nullptr, MESSAGE_MOVE);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &sourceHolder);
  // The ID is cleared only after success, so a failed move leaves the block still naming its
  // message. It cannot be updated instead, because CopyMessages does not report the ID the message
  // has in the target folder. The entry list points into this ID, so clearing must also come after
  // the call.
  message->GetEntryID().Clear();
  return TRUE;
}

// --- Delete for good ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageDeletePermanent, CVOKAction)

CZAVOKMapiMessageDeletePermanent::CZAVOKMapiMessageDeletePermanent(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZAVOKMapiMessageDeletePermanent::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  if (!CloseAndCheckEntry(*this, message)) return FALSE;
  CZIBVOKMapiFolder* folder = MapiMessageParentFolder(*this, message);
  if (folder == nullptr) return FALSE;
  CVOKMapiPtrIMAPIFolder holder;
  IMAPIFolder* mapiFolder = FolderOf(folder, holder);
  if (mapiFolder == nullptr) return ErrorFail();
  OneEntry entry(message->GetEntryID());
  // No window, progress object or flags are passed, so the call asks for no progress dialog. The
  // list holds one entry, so no other message of the folder is touched.
  const HRESULT result = mapiFolder->DeleteMessages(&entry.list, 0, nullptr, 0);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  message->GetEntryID().Clear();
  return TRUE;
}

// --- The rule's delete -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageDelete, CVOKAction)

CZAVOKMapiMessageDelete::CZAVOKMapiMessageDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKMapiMessage::kClassID));
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
}

DWORD CZAVOKMapiMessageDelete::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000219;
    case kTextKindDescriptionShort: return 15000394;
    case kTextKindDescription: {
      if (!IsConfigured()) return 15000219;
      // The policy's object class matters only for permanent deletes; every other "Type" gets the
      // same text without looking for a policy.
      if (m_type.GetValue() != kTypePermanent) return 15000239;
      const CRuntimeClass* objects = MapiPolicyObjectClass(const_cast<CZAVOKMapiMessageDelete&>(*this));
      // With "Type" 1 this gives 15001510 when the policy's objects are public folders or derived
      // from them, and 15000240 otherwise, including when no object class is found.
      return objects != nullptr && objects->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKMapiPublicFolder)) ? 15001510 : 15000240;
    }
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

BOOL CZAVOKMapiMessageDelete::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  const CRuntimeClass* objects = MapiPolicyObjectClass(*this);
  if (objects == nullptr) return ErrorFail();
  if (!objects->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) return CVOKAction::Display(settings);
  VOKShowMessageBoxWarning(*this, 15001507);
  // Setting the type here makes Execute take the permanent branch, so it never searches for a
  // Deleted Items folder that public folders lack.
  m_type.SetValue(kTypePermanent);
  return TRUE;
}

BOOL CZAVOKMapiMessageDelete::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  const DWORD type = m_type.GetValue();
  if (type == kTypeDeletedItems) {
    // The search starts at the message itself. When it finds no such folder the action fails; it
    // does not fall back to deleting for good.
    auto* deletedItems = DYNAMIC_DOWNCAST(
        CZIBVOKMapiFolder,
        VOKFindByLookup(message, CVOKLookup(CString(u"Parent!Class=MailStore.MailFolderDeletedItems")), TRUE));
    if (deletedItems == nullptr) return ErrorFail();
    // The move expects a source and a destination, so the message and the folder found are both
    // passed on.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageMoveToFolderMail)), message,
                          deletedItems, nullptr)) {
      return FALSE;
    }
  } else if (type == kTypePermanent) {
    // The permanent delete takes the message alone as its input, hence the null destination.
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageDeletePermanent)), message, nullptr,
                          nullptr)) {
      return FALSE;
    }
  } else {
    // A stored "Type" of 2 or more is refused, so an unknown value never deletes anything.
    return ErrorFail();
  }
  // Either nested action has already emptied the ID when it succeeded; repeating it keeps the
  // block's state independent of the branch taken.
  message->GetEntryID().Clear();
  return TRUE;
}
