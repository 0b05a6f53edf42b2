// The smaller actions on single attachments: create one in a message, delete
// one from its message, copy one into another, fill one from a file, add a file
// to a message, and the configurable delete that leaves a notice in the body.
// An attachment is opened through its open action when it is not open; each
// action takes over the errors of the step that failed.
#include "mapiactions/attachments/attachment_actions.h"

#include "core/seams.h"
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
#include "mapiactions/bodies/body_text.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/messages/message_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "system/access/mail_properties.h"
#include "system/access/streams.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "infoblock/block/text_kinds.h"
#include "infoblock/block/block_values.h"

namespace {

// The subject of the message that keeps a deleted attachment.
constexpr DWORD kTextDeletedMessageSubject = 15000285;

// Follows the parent links up from the block, which must not be null, and gives null when no
// message is among its ancestors. An attachment block built on the stack therefore needs
// SetParentLink before an action that finds its message this way can work on it.
CZIBVOKMapiMessage* AttachmentMessage(const CVOKInfoBlock* block) {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, block->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
}

// Runs a temporary action of the given class on the input alone, or on input and destination as a
// pair when a destination is passed. Every multi-step action below is built from these calls, so
// each must test the result and return FALSE at once to keep the errors of the failed step.
BOOL RunAttachmentTemp(CVOKAction& action, const CRuntimeClass* runtimeClass, CVOKObject* input,
                       CVOKInfoBlock* destination = nullptr) {
  return VOKRunTempAction(action, CVOKPtrRuntimeClass(runtimeClass), input, destination, nullptr);
}

// Opens the attachment through the open action when it is not open.
BOOL OpenIfClosed(CVOKAction& action, CZIBVOKMapiAttachment* attachment) {
  // An attachment that the create action has just filled already holds its interface, so it passes
  // here and is not opened a second time. That is what lets the copy actions take both stored and
  // newly created attachments as destination.
  if (attachment->GetAttachInterface().GetTyped() != nullptr) return TRUE;
  return RunAttachmentTemp(action, RUNTIME_CLASS(CZAVOKMapiAttachmentOpen), attachment);
}

// Writes the attach method "by value" and the long file name, as a copy
// names the attachment it writes.
BOOL WriteMethodAndName(CVOKAction& action, CZIBVOKMapiAttachment* attachment, const CString& name) {
  CZIBVOKMapiProp method(PR_ATTACH_METHOD);
  const mLONG byValue(ATTACH_BY_VALUE);
  method.GetValueHolder().SetFrom(&byValue);
  if (!RunAttachmentTemp(action, RUNTIME_CLASS(CZAVOKMapiObjectPropWrite), &method, attachment)) return FALSE;
  // The property write goes to the mail object, so the block's own copy of the method is brought
  // in line by hand. This happens only after the write succeeded; on failure the block keeps its
  // earlier value.
  attachment->GetAttachMethod().SetValue(ATTACH_BY_VALUE);
  CZIBVOKMapiProp longName(PR_ATTACH_LONG_FILENAME_W);
  const CVOKStringLiteral text(name);
  longName.GetValueHolder().SetFrom(&text);
  return RunAttachmentTemp(action, RUNTIME_CLASS(CZAVOKMapiObjectPropWrite), &longName, attachment);
}

// Opens the attachment's data stream for creation into the block and writes
// the bytes (none for an empty file), then commits it.
BOOL WriteData(CVOKAction& action, CZIBVOKMapiAttachment* attachment, CZIBVOKMapiPropStream& stream,
               const CVOKBinary& bytes) {
  // The type must be set before the open action runs, because that action receives the stream
  // block as its destination and has nothing else from here to tell it that the stream is to be
  // created.
  stream.GetStream().GetType().SetValue(CZIBVOKStream::kTypeCreate);
  if (!RunAttachmentTemp(action, RUNTIME_CLASS(CZAVOKMapiAttachmentStreamOpen), attachment, &stream)) return FALSE;
  stream.GetStream().GetData().Copy(bytes);
  // With zero bytes the write is skipped, but the stream has still been opened for creation and is
  // still committed. A file of 0 bytes thus runs open and commit, while one of 5 bytes runs open,
  // write and commit.
  if (!bytes.IsEmpty() && !RunAttachmentTemp(action, RUNTIME_CLASS(CZAVOKStreamWrite), &stream.GetStream()))
    return FALSE;
  return RunAttachmentTemp(action, RUNTIME_CLASS(CZAVOKStreamCommit), &stream.GetStream());
}

// Drops the attachment's open interfaces: its data stream first, then the
// attachment itself.
void CloseAttachment(CZIBVOKMapiAttachment* attachment) {
  attachment->GetFile().GetStreamProp().GetStream().ClearInterface();
  VOKInterfaceClose(*attachment, FALSE);
}

}  // namespace

// --- Create ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentCreate, CVOKAction)

CZAVOKMapiAttachmentCreate::CZAVOKMapiAttachmentCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment),
                                                  RUNTIME_CLASS(CZIBVOKMapiMessage));
}

// Takes the attachment block as source and the message as destination, asks the message for a new
// attachment, and stores both its number and its interface in the block. Nothing is saved here:
// the caller fills the attachment, saves it, and then saves the message.
BOOL CZAVOKMapiAttachmentCreate::Execute(CVOKObject* object) {
  CZIBVOKMapiAttachment* attachment = nullptr;
  CZIBVOKMapiMessage* message = nullptr;
  if (!MapiTakePair(*this, object, attachment, message)) return FALSE;
  // A block that already holds an open attachment is refused, since storing the new interface
  // would replace the one it has.
  if (attachment->GetAttachInterface().GetTyped() != nullptr) return ErrorFail();
  CVOKMapiPtrIMessage holder;
  // The holder keeps the message interface for the length of the call; the raw pointer taken from
  // it below is only borrowed and must not be released or outlive the holder.
  if (!message->GetInterface(&holder)) return ErrorFailFrom(message);
  auto* mapiMessage = static_cast<IMessage*>(holder.GetTyped());
  if (mapiMessage == nullptr) return ErrorFail();
  ULONG number = 0;
  LPATTACH created = nullptr;
  const HRESULT result = mapiMessage->CreateAttach(nullptr, 0, &number, &created);
  // On failure a pointer that was returned all the same is released here, as no holder has taken
  // it over yet. The error text is then read from the message interface, so the holder must still
  // be alive at that point.
  if (IsFailedMapiResult(result)) {
    if (created != nullptr) created->Release();
    return ErrorFailMapiLastError(result, &holder);
  }
  if (created == nullptr) return ErrorFailNullObject();
  // The number is the attachment's identity within its message and is what the permanent delete
  // passes to DeleteAttach. If the library returns 2, the block stores 2 and the later delete
  // casts that same 2 back to ULONG.
  attachment->GetAttachNum().SetValue(static_cast<LONG>(number));
  return MapiStoreInterface(*this, attachment->GetAttachInterface(), created);
}

// --- Delete permanently ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentDeletePermanent, CZAVOKMapiMessageSaveChanges)

CZAVOKMapiAttachmentDeletePermanent::CZAVOKMapiAttachmentDeletePermanent(DWORD classId)
    : CZAVOKMapiMessageSaveChanges(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
}

// Removes the attachment from its message by number. The removal becomes lasting only when the
// message is saved, which this method does not do although its base is a save action;
// CZAVOKMapiAttachmentDelete saves the message as its last step.
BOOL CZAVOKMapiAttachmentDeletePermanent::Execute(CVOKObject* object) {
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  // The attachment's stream and interface are let go before the message is asked to delete it, so
  // that no open object refers to the removed attachment. Since this comes before the message
  // lookup, the attachment stays closed even when a later step fails.
  CloseAttachment(attachment);
  CZIBVOKMapiMessage* message = AttachmentMessage(attachment);
  if (message == nullptr) return ErrorFail();
  CVOKMapiPtrIMessage holder;
  if (!message->GetInterface(&holder)) return ErrorFailFrom(message);
  auto* mapiMessage = static_cast<IMessage*>(holder.GetTyped());
  if (mapiMessage == nullptr) return ErrorFail();
  const HRESULT result =
      mapiMessage->DeleteAttach(static_cast<ULONG>(attachment->GetAttachNum().GetValue()), 0, nullptr, 0);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  return TRUE;
}

// --- Copy -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentCopy, CVOKAction)

CZAVOKMapiAttachmentCopy::CZAVOKMapiAttachmentCopy(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment),
                                                  RUNTIME_CLASS(CZIBVOKMapiAttachment));
}

// Copies the method, name and bytes, and no other properties, from one attachment to another. The
// source's data is read into memory in full and then written, so memory use grows with the
// attachment's size. The destination is saved at the end, but neither its message nor the source
// is.
BOOL CZAVOKMapiAttachmentCopy::Execute(CVOKObject* object) {
  CZIBVOKMapiAttachment* source = nullptr;
  CZIBVOKMapiAttachment* destination = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, destination)) return FALSE;
  if (!OpenIfClosed(*this, source) || !OpenIfClosed(*this, destination)) return FALSE;
  // The name the source's file block gives: its display name.
  CVOKString name;
  if (!source->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(source);
  const CString fullName = CZIBVOKFile::NameOfPath(name.GetCString());
  if (fullName.IsEmpty()) return ErrorFailNullObject();
  if (!WriteMethodAndName(*this, destination, fullName)) return FALSE;
  CZIBVOKMapiPropStream from;
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentStreamOpen), source, &from)) return FALSE;
  CZAVOKStreamRead read;
  // This action is run directly and not through the helper, so its errors have to be taken over
  // explicitly. The bytes it read are left in the data of the stream block, from where WriteData
  // copies them.
  if (!read.Execute(&from.GetStream())) return ErrorFailFrom(&read);
  CZIBVOKMapiPropStream to;
  if (!WriteData(*this, destination, to, from.GetStream().GetData())) return FALSE;
  // Both streams are released before the destination is saved, so the save does not run with a
  // data stream still open on it.
  to.GetStream().ClearInterface();
  from.GetStream().ClearInterface();
  return RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentSaveChanges), destination);
}

// --- Copy from a file -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentCopyFromFile, CVOKAction)

CZAVOKMapiAttachmentCopyFromFile::CZAVOKMapiAttachmentCopyFromFile(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile),
                                                  RUNTIME_CLASS(CZIBVOKMapiAttachment));
  AddDataItem(&m_overrideAttachmentFilename, CVOKString(u"OverrideAttachmentFilename"), kItemNotSaved);
}

// Gives the attachment its name first, from the override when one is set and otherwise from the
// file's FullName, then writes the bytes and saves the attachment. Saving the message that
// contains it is left to the caller.
BOOL CZAVOKMapiAttachmentCopyFromFile::Execute(CVOKObject* object) {
  CZIBVOKFile* file = nullptr;
  CZIBVOKMapiAttachment* attachment = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, file, attachment)) return FALSE;
  if (!OpenIfClosed(*this, attachment)) return FALSE;
  CString name;
  if (m_overrideAttachmentFilename.IsEmpty()) {
    CVOKString fullName;
    if (!file->ReadNamedValue(CString(u"FullName"), &fullName)) return ErrorFailFrom(file);
    name = fullName.GetCString();
  } else {
    // The configured name is the program's own text: its placeholders and
    // lookups are resolved on this action.
    CVOKString resolved;
    if (!ExpandAgainst(*this, *this, m_overrideAttachmentFilename.GetCString(), resolved)) return FALSE;
    name = resolved.GetCString();
  }
  if (name.IsEmpty()) return ErrorFail();
  if (!WriteMethodAndName(*this, attachment, name)) return FALSE;
  attachment->GetFile().SetFullPath(name);
  // The file's bytes: those it holds (read already, or kept in memory),
  // else those of its file on disk.
  CVOKBinary bytes;
  // Bytes held in memory win even if the file is also on disk. Empty data is taken as the true
  // content only when the file is not marked as on disk: empty and not on disk writes an empty
  // attachment, while empty and on disk reads the path below.
  if (!file->GetData().IsEmpty() || !file->GetContentOnDisk()) {
    bytes.Copy(file->GetData());
  } else {
    CVOKString path;
    if (!file->ReadNamedValue(CString(u"FullPath"), &path)) return ErrorFailFrom(file);
    CVOKFileSystem fileSystem;
    if (!fileSystem.FileReadBytesPath(path.GetCString(), bytes)) return ErrorFailFrom(&fileSystem);
  }
  CZIBVOKMapiPropStream stream;
  if (!WriteData(*this, attachment, stream, bytes)) return FALSE;
  stream.GetStream().ClearInterface();
  return RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentSaveChanges), attachment);
}

// --- Add a file to a message ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageAttachmentAddFromFile, CVOKAction)

CZAVOKMapiMessageAttachmentAddFromFile::CZAVOKMapiMessageAttachmentAddFromFile(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile),
                                                  RUNTIME_CLASS(CZIBVOKMapiMessage));
  AddSubBlock(&m_copyFromFile, 1);
}

// Builds a temporary attachment block under the message, creates the attachment through it, and
// hands the source and this block to the configured copy action. The message itself is not saved
// here.
BOOL CZAVOKMapiMessageAttachmentAddFromFile::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, source, destination)) return FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, destination);
  if (message == nullptr) return ErrorFail();
  CZIBVOKMapiAttachment attachment;
  attachment.SetParentLink(message);
  // The guard is declared after the attachment block, so it is destroyed first and can still use
  // the block. On every return it closes the interfaces and then cuts the link, so the stack block
  // does not stay attached to the caller's message.
  struct Unlink {
    CZIBVOKMapiAttachment& block;
    ~Unlink() {
      CloseAttachment(&block);
      block.SetParentLink(nullptr);
    }
  } unlink{attachment};
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentCreate), &attachment, message)) return FALSE;
  if (!m_copyFromFile.RunWithSourceAndDestination(source, &attachment)) return ErrorFailFrom(&m_copyFromFile);
  return TRUE;
}

// --- Move to Deleted Items ------------------------------------------------------------------------

BOOL CZAVOKMapiAttachmentMoveToDeletedItems::Execute(CVOKObject* object) {
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  // The search starts at the attachment and is reported there too, which is why a failed lookup
  // takes its errors from the attachment.
  CVOKObject* found =
      VOKFindByLookup(attachment, CVOKLookup(CString(u"Parent!Class=MailStore.MailFolderDeletedItems")), TRUE);
  if (found == nullptr) return ErrorFailFrom(attachment);
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, found);
  if (folder == nullptr) return ErrorFail();

  // The texts first: one that cannot be made leaves everything as it was.
  CVOKString subject;
  if (!ExpandAgainst(*this, *attachment, MakeResourcePlaceholder(kTextDeletedMessageSubject).GetCString(), subject)) {
    return FALSE;
  }
  CVOKString body;
  if (!ExpandAgainst(*this, *attachment, CString(u"<%Resource=QK Attachment Deleted Message^dat%>"), body)) {
    return FALSE;
  }
  if (body.IsEmpty()) return ErrorFail();

  CZIBVOKMapiMessage kept;
  kept.SetParentLink(folder);
  CZIBVOKMapiAttachment copy;
  copy.SetParentLink(&kept);
  // Closes from the inside out: the attachment before the message that contains it, each unlinked
  // after its close. It is declared after both blocks, so it runs before they are destroyed, on
  // early returns as well.
  struct Unlink {
    CZIBVOKMapiMessage& message;
    CZIBVOKMapiAttachment& attachment;
    ~Unlink() {
      CloseAttachment(&attachment);
      attachment.SetParentLink(nullptr);
      VOKInterfaceClose(message, TRUE);
      message.SetParentLink(nullptr);
    }
  } unlink{kept, copy};
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiMessageCreate), &kept, folder)) return FALSE;
  CZIBVOKMapiProp subjectProp(PR_SUBJECT_W);
  const CVOKStringLiteral subjectText(subject.GetCString());
  subjectProp.GetValueHolder().SetFrom(&subjectText);
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiObjectPropWrite), &subjectProp, &kept)) return FALSE;
  CZIBVOKMapiProp bodyProp(PR_BODY_W);
  const CVOKStringLiteral bodyText(body.GetCString());
  bodyProp.GetValueHolder().SetFrom(&bodyText);
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiObjectPropWrite), &bodyProp, &kept)) return FALSE;
  // Needs the interface that the message create step gave to the kept message. The copy that
  // follows then finds the new attachment already open and saves it itself.
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentCreate), &copy, &kept)) return FALSE;
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentCopy), attachment, &copy)) return FALSE;
  // The copy has to be closed before the kept message is saved. The guard closes it again on
  // return, which also covers the returns above this line.
  CloseAttachment(&copy);
  if (!RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiMessageSaveChanges), &kept)) return FALSE;
  // The copy is stored: only now does the attachment leave its message.
  return RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentDeletePermanent), attachment);
}

// --- Delete with a notice -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentDelete, CVOKAction)

CZAVOKMapiAttachmentDelete::CZAVOKMapiAttachmentDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
}

DWORD CZAVOKMapiAttachmentDelete::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return 15000241;
    case kTextKindDescriptionShort: return 15000397;
    case kTextKindDescription: {
      // Before the action is configured there is no meaningful type, so the description falls back
      // to the same text as the display name. Once configured, any type other than permanent gets
      // the text 15000242.
      if (!IsConfigured()) return 15000241;
      if (m_type.GetValue() != kTypePermanent) return 15000242;
      CVOKObject* input = GetInputObject();
      return input != nullptr && input->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder)) ? 15001509 : 15000243;
    }
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

// Prepares the notice, removes the attachment in the configured way, inserts the notice into the
// body, and saves the message last. As neither removal saves the original message, a failed insert
// returns before this action has saved the removal.
BOOL CZAVOKMapiAttachmentDelete::Execute(CVOKObject* object) {
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  CZIBVOKMapiMessage* message = attachment != nullptr ? AttachmentMessage(attachment) : nullptr;
  if (message == nullptr) return ErrorFail();
  const DWORD type = m_type.GetValue();
  // Unknown types are turned away here, so the two-way choice of the removal action further down
  // can treat everything that is not permanent as a move to Deleted Items.
  if (type != kTypePermanent && type != kTypeDeletedItems) return ErrorFail();
  // The notice is made before anything changes, so that a template that
  // cannot be expanded leaves the attachment where it is.
  auto* insert = DYNAMIC_DOWNCAST(CZAVOKMapiMessageBodyTextInsert,
                                  GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZAVOKMapiMessageBodyTextInsert), TRUE));
  if (insert == nullptr) return ErrorFail();
  CVOKString header;
  CVOKString text;
  if (!ExpandAgainst(*this, *attachment, CString(u"<%Resource=Attachment Information Header^txt%>"), header) ||
      !ExpandAgainst(*this, *attachment, CString(u"<%Resource=QK Attachment Information Deleted^dat%>"), text)) {
    return FALSE;
  }
  // Only the notice text is required; an empty header is accepted.
  if (text.IsEmpty()) return ErrorFail();
  // The template holds no link: one that a name brought in is shown as text.
  std::u16string entry(text.GetCString().view());
  body_text::ReplaceAllNoCase(entry, body_text::kLinkPlaceholder, u"HYPERLINK\"");
  std::u16string heading(header.GetCString().view());
  body_text::ReplaceAllNoCase(heading, body_text::kLinkPlaceholder, u"HYPERLINK\"");
  // The insert action is a sub-block that may already exist, so both texts are set anew on each
  // run. They were expanded against the attachment while it was still in place, and the flag marks
  // them as finished because the insert itself runs on the message.
  insert->GetTextAddHeader() = CString(heading.c_str());
  insert->GetTextAdd() = CString(entry.c_str());
  insert->SetTextsExpanded(TRUE);
  const CRuntimeClass* removal = type == kTypePermanent ? RUNTIME_CLASS(CZAVOKMapiAttachmentDeletePermanent)
                                                        : RUNTIME_CLASS(CZAVOKMapiAttachmentMoveToDeletedItems);
  if (!RunAttachmentTemp(*this, removal, attachment)) return FALSE;
  if (!insert->Run(message, FALSE)) return ErrorFailFrom(insert);
  return RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiObjectSaveChanges), message);
}

// --- The list of moved attachments ----------------------------------------------------------------

BOOL CZAVOKMapiAttachmentDeleteLinkedAttachments::RunItem(CVOKInfoBlock* item) {
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, item);
  if (attachment == nullptr) return ErrorFail();
  CVOKString name;
  if (!attachment->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(attachment);
  if (name.GetCString().CompareNoCase(CString(u"Linked Attachments.txt")) != 0) return TRUE;
  // Set before the delete is tried, so the stop is requested after the first match whether or not
  // the removal succeeds.
  SetStopFlag(TRUE);
  CZIBVOKMapiMessage* message = GetWalkedMessage();
  if (message == nullptr) return ErrorFail();
  // The permanent delete finds the message through the parent links, so the walked message must be
  // the attachment's parent before that action runs.
  attachment->SetParentLink(message);
  return RunAttachmentTemp(*this, RUNTIME_CLASS(CZAVOKMapiAttachmentDeletePermanent), attachment);
}
