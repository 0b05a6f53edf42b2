// The actions on message bodies, messages being sent and attachments that
// conditions, windows and configuration files create and check by class: what
// input each accepts, the items it keeps (declared in their stored order) and
// the sub-actions it holds. Their work on the body text and on attachments
// lives with the body and attachment actions.
#include "mapiactions/messages/body_action_declarations.h"

#include "core/seams.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "system/access/mail_properties.h"
#include "system/access/streams.h"
#include "config/files/file_blocks.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

// The hyperlink and section records come with the body actions: their
// classes are taken from the class registry, any block until they are
// there.
constexpr DWORD kHyperlinkClassId = 13000266;
constexpr DWORD kSectionClassId = 13000272;

// The lookup runs each time an action is constructed. The holder always carries a class: when the
// registry has none for the ID, CVOKInfoBlock is used and the input check is as wide as it can be.
// An action built before the class is registered therefore gets that wide input, and nothing here
// narrows it later.
CVOKPtrRuntimeClass RegisteredOrBlock(DWORD classId) {
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  CVOKPtrRuntimeClass holder;
  holder.Attach(runtimeClass != nullptr ? runtimeClass : RUNTIME_CLASS(CVOKInfoBlock));
  return holder;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKRTFTextDelete, CVOKAction)

CZAVOKRTFTextDelete::CZAVOKRTFTextDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKRTF));
}

IMPLEMENT_DYNCREATE(CZAVOKRTFTextBrindlecoveSectionDelete, CVOKAction)

CZAVOKRTFTextBrindlecoveSectionDelete::CZAVOKRTFTextBrindlecoveSectionDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RegisteredOrBlock(kSectionClassId),
                                                  RUNTIME_CLASS(CZIBVOKRTF));
}

// Built on the plain action base: its own input replaces the text delete's.
IMPLEMENT_DYNCREATE(CZAVOKRTFTextBrindlecoveDelete, CZAVOKRTFTextDelete)

CZAVOKRTFTextBrindlecoveDelete::CZAVOKRTFTextBrindlecoveDelete(DWORD classId) : CZAVOKRTFTextDelete(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTF));
  // The held action is a member of the plain base class, so building it does not build another of
  // this class. As a member it lives as long as the action it is added to.
  AddSubBlock(&m_textDelete, 0);
}

IMPLEMENT_DYNCREATE(CZAVOKRTFHyperlinkDelete, CVOKAction)

CZAVOKRTFHyperlinkDelete::CZAVOKRTFHyperlinkDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RegisteredOrBlock(kHyperlinkClassId));
  // The flag is the outcome of a run and not a setting, so it is declared as an item that is not
  // saved.
  AddDataItem(&m_resultAllBrindlecoveTextRemoved, CVOKString(u"ResultAllBrindlecoveTextRemoved"), kItemNotSaved);
  AddSubBlock(&m_sectionDelete, 0);
  AddSubBlock(&m_brindlecoveDelete, 0);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageBodyTextBrindlecoveDelete, CZAVOKRTFTextBrindlecoveDelete)

CZAVOKMapiMessageBodyTextBrindlecoveDelete::CZAVOKMapiMessageBodyTextBrindlecoveDelete(DWORD classId)
    : CZAVOKRTFTextBrindlecoveDelete(classId) {
  // The constructors run from the base down and each sets the input anew: first a block with an
  // RTF text, then an RTF text alone, then a message. The last call decides, so it has to stay in
  // the most derived constructor.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageBodyTextInsert, CVOKAction)

CZAVOKMapiMessageBodyTextInsert::CZAVOKMapiMessageBodyTextInsert() : CVOKAction(kClassID) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  AddDataItem(&m_textAdd, CVOKString(u"TextAdd"), kItemNotSaved);
  AddDataItem(&m_textAddHeader, CVOKString(u"TextAddHeader"), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSendInitialize, CVOKAction)

CZAVOKMapiMessageSendInitialize::CZAVOKMapiMessageSendInitialize(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessageSend));
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSendDisplay, CZAVOKMapiMessageSendInitialize)

CZAVOKMapiMessageSendDisplay::CZAVOKMapiMessageSendDisplay(DWORD classId) : CZAVOKMapiMessageSendInitialize(classId) {}

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentMoveToDeletedItems, CVOKAction)

CZAVOKMapiAttachmentMoveToDeletedItems::CZAVOKMapiAttachmentMoveToDeletedItems(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
}

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentSaveFilenameGet, CVOKAction)

CZAVOKMapiAttachmentSaveFilenameGet::CZAVOKMapiAttachmentSaveFilenameGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}

// --- Attachment walks ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKMapiMessageAttachments, CZPVOKMapiTableRows)

CZPVOKMapiMessageAttachments::CZPVOKMapiMessageAttachments(DWORD classId) : CZPVOKMapiTableRows(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

// Opens the attachment table into a local block and walks it with a single local attachment block
// as the row. While the walk runs, GetWalkedMessage answers the message, which is how the
// overrides of IsItemSkipped and RunItem reach it.
BOOL CZPVOKMapiMessageAttachments::RunProcess(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CZIBVOKMapiTable table;
  CZIBVOKMapiAttachment row;
  CZAVOKMapiMessageAttachmentsTableOpen open;
  // A failed open returns before the message is remembered or linked, so there is nothing to undo
  // on this path.
  if (!open.RunWithSourceAndDestination(message, &table)) return ErrorFailFrom(&open);
  m_message = message;
  // The row is a local and not in the message's list. The parent link lets a search upwards from
  // the row find the message, which CZAVOKMapiAttachmentOpen depends on to open an attachment.
  row.SetParentLink(message);
  // The result is held back instead of returned at once, so that the link and the remembered
  // message are cleared after a failed walk as well as after a good one.
  const BOOL walked = WalkRows(&table, &row, nullptr);
  row.SetParentLink(nullptr);
  m_message = nullptr;
  return walked;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageAttachmentsGet, CZPVOKMapiMessageAttachments)

CZAVOKMapiMessageAttachmentsGet::CZAVOKMapiMessageAttachmentsGet(DWORD classId)
    : CZPVOKMapiMessageAttachments(classId) {}

BOOL CZAVOKMapiMessageAttachmentsGet::RunProcess(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  // One entry in the list is enough to count as filled. A message whose attachments are all passed
  // over keeps an empty list and is walked again on the next call.
  if (message->GetAttachments().GetAttachmentAt(0) != nullptr) return TRUE;
  return CZPVOKMapiMessageAttachments::RunProcess(message);
}

// The return value tells whether the row could be judged, and the skip flag holds the verdict. The
// flag starts as TRUE and is cleared only at the very end, so every early return, failing or not,
// leaves the row marked as skipped.
BOOL CZAVOKMapiMessageAttachmentsGet::IsItemSkipped(CVOKInfoBlock* item, BOOL* skip) {
  if (skip == nullptr) return ErrorFail();
  *skip = TRUE;
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, item);
  if (attachment == nullptr) return ErrorFail();
  mLONG method;
  if (!attachment->ReadNamedValue(CString(u"AttachMethod"), &method)) return ErrorFailFrom(attachment);
  // Embedded messages, OLE objects and attachments by reference end here as skipped, before their
  // name is read. A missing name can therefore fail the check only for an attachment by value.
  if (method.GetValue() != ATTACH_BY_VALUE) return TRUE;
  CVOKString name;
  if (!attachment->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(attachment);
  const CString fullName = CZIBVOKFile::NameOfPath(name.GetCString());
  // The last dot counts. "report.tar.gz" has it at index 10, which gives "gz". "README" gives -1
  // and "notes." has nothing after its dot, so both end with an empty extension.
  const int dot = fullName.ReverseFind(u'.');
  const CString extension = dot >= 0 ? fullName.Mid(dot + 1) : CString();
  // A name without extension (README, Makefile) is an attachment like any
  // other: it is walked and tested, and a move that cannot store it fails
  // with its error. Shortcuts are passed over.
  if (!extension.IsEmpty() && CVOKString(extension).EndsWith(CVOKString(u"lnk"), TRUE)) return TRUE;
  // The whole name must match, in any case: "LINKED ATTACHMENTS.TXT" is caught, while "Linked
  // Attachments (1).txt" goes on as an ordinary attachment.
  if (fullName.CompareNoCase(CString(u"Linked Attachments.txt")) == 0) {
    // Outside a walk there is no message to mark. The row is still skipped, only the paperclip
    // stays as it was.
    if (CZIBVOKMapiMessage* message = GetWalkedMessage()) message->GetPaperclipIconSet().SetValue(TRUE);
    return TRUE;
  }
  *skip = FALSE;
  return TRUE;
}

// Adds the row to the message's attachment list and then carries its cached properties over. The
// row block belongs to the walk and ends with it, so whatever later callers need must be in the
// list entry.
BOOL CZAVOKMapiMessageAttachmentsGet::RunItem(CVOKInfoBlock* item) {
  auto* row = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, item);
  // The message being walked; handed an item outside a walk, the message
  // the process works on.
  CZIBVOKMapiMessage* message = GetWalkedMessage();
  if (message == nullptr) message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, GetActionObject());
  if (row == nullptr || message == nullptr) return ErrorFail();
  // The cast gives null both when nothing was added and when the added block is of another class.
  // Either way the errors are taken from the message.
  auto* added = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, message->GetAttachments().AddSubBlock(row));
  if (added == nullptr) return ErrorFailFrom(message);
  // The row's properties go with the copy: its cache answers the names the
  // row answered.
  CZIBVOKMapiPropsAssociated& from = row->GetPropCache();
  for (INT i = 0; i < from.GetCount(); ++i) {
    CZIBVOKMapiPropAssociated* record = from.GetEntry(i);
    // Records without a value are passed over, so the new entry gets no record that would hold
    // nothing.
    if (record == nullptr || record->m_value.GetPtr() == nullptr) continue;
    CZIBVOKMapiPropAssociated* copy = added->GetPropCache().FindByTag(record->m_propTag.GetValue(), TRUE);
    // Only an empty record is filled. A value the new entry already holds for the tag stays, so
    // the copy never overwrites.
    if (copy != nullptr && copy->m_value.GetPtr() == nullptr) copy->m_value.SetFrom(record->m_value.GetPtr());
  }
  return TRUE;
}

// --- Attachment table, open, stream and read ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageAttachmentsTableOpen, CVOKAction)

CZAVOKMapiMessageAttachmentsTableOpen::CZAVOKMapiMessageAttachmentsTableOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage),
                                                  RUNTIME_CLASS(CZIBVOKMapiTable));
}

// The shared table opener gets two parts from here: the step that opens the message if it is still
// closed, and the IMessage method that yields the table.
BOOL CZAVOKMapiMessageAttachmentsTableOpen::Execute(CVOKObject* object) {
  return MapiOpenMessageTable(
      *this, object,
      [](CVOKAction& action, CZIBVOKMapiMessage* message) { return MapiOpenObjectIfClosed(action, message); },
      &IMessage::GetAttachmentTable);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentOpen, CVOKAction)

CZAVOKMapiAttachmentOpen::CZAVOKMapiAttachmentOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
  AddDataItem(&m_resultNotFound, CVOKString(u"ResultNotFound"), kItemNotSaved);
}

// Looks for the enclosing message, opens it if needed and asks it for the attachment by number.
// After FALSE a caller can read GetResultNotFound: it is TRUE only when MAPI answered
// MAPI_E_NOT_FOUND, and FALSE for every other failure.
BOOL CZAVOKMapiAttachmentOpen::Execute(CVOKObject* object) {
  // Cleared before the first check, so the outcome of an earlier run cannot survive into this one.
  m_resultNotFound.SetValue(FALSE);
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  // An attachment that is already open succeeds here, before the search for its message, so it
  // needs no parent.
  if (attachment->GetAttachInterface().GetTyped() != nullptr) return TRUE;
  auto* message =
      DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, attachment->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
  if (message == nullptr) return ErrorFail();
  // The helper is given this action itself, so its FALSE is passed on as it is. Separate action
  // objects need ErrorFailFrom to hand over their errors.
  if (!MapiOpenObjectIfClosed(*this, message)) return FALSE;
  auto* mapiMessage = static_cast<IMessage*>(message->GetMessageInterface().GetTyped());
  if (mapiMessage == nullptr) return ErrorFail();
  LPATTACH opened = nullptr;
  // The number identifies the attachment only within this message. The null interface ID asks for
  // the standard attachment interface, and MAPI_BEST_ACCESS for the highest access available, so
  // success does not promise write access.
  const HRESULT result = mapiMessage->OpenAttach(static_cast<ULONG>(attachment->GetAttachNum().GetValue()), nullptr,
                                                 MAPI_BEST_ACCESS, &opened);
  if (IsFailedMapiResult(result)) {
    // A result counted as failed may still have come with an interface, whose reference would
    // otherwise leak.
    if (opened != nullptr) opened->Release();
    m_resultNotFound.SetValue(result == MAPI_E_NOT_FOUND ? TRUE : FALSE);
    // The failing method was called on the message, so the message's interface is passed along for
    // the error details.
    return ErrorFailMapiLastError(result, &message->GetMessageInterface());
  }
  return MapiStoreInterface(*this, attachment->GetAttachInterface(), opened);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentStreamOpen, CZAVOKMapiObjectPropStreamOpen)

CZAVOKMapiAttachmentStreamOpen::CZAVOKMapiAttachmentStreamOpen(DWORD classId)
    : CZAVOKMapiObjectPropStreamOpen(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment),
                                                  RUNTIME_CLASS(CZIBVOKMapiPropStream));
}

BOOL CZAVOKMapiAttachmentStreamOpen::Execute(CVOKObject* object) {
  CZIBVOKMapiAttachment* attachment = nullptr;
  CZIBVOKMapiPropStream* stream = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, attachment, stream)) return FALSE;
  mLONG method;
  if (!attachment->ReadNamedValue(CString(u"AttachMethod"), &method)) return ErrorFailFrom(attachment);
  // Only an attachment by value keeps its bytes in the binary data property. Other methods are
  // refused before the stream block is touched.
  if (method.GetValue() != ATTACH_BY_VALUE) return ErrorFailNullObject();
  const mDWORDID tag(PR_ATTACH_DATA_BIN);
  // The tag has to be on the stream block before the base class runs, since the base is handed
  // nothing but the same source and destination.
  stream->SetDataItemValue(CString(u"PropTag"), &tag);
  return CZAVOKMapiObjectPropStreamOpen::Execute(object);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentRead, CVOKAction)

CZAVOKMapiAttachmentRead::CZAVOKMapiAttachmentRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
}

// Loads the bytes in up to three steps, each relying on the one before: open the attachment if it
// is closed, open its data as a stream, read the stream. A failure in any step returns before the
// attachment's data is changed.
BOOL CZAVOKMapiAttachmentRead::Execute(CVOKObject* object) {
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  // Data that is not empty counts as loaded. An attachment of zero bytes never meets this test, so
  // it goes through the steps again on each call.
  if (!attachment->GetData().IsEmpty()) return TRUE;
  if (attachment->GetAttachInterface().GetTyped() == nullptr) {
    CZAVOKMapiAttachmentOpen open;
    if (!open.Execute(attachment)) return ErrorFailFrom(&open);
  }
  CZIBVOKMapiPropStream stream;
  CZAVOKMapiAttachmentStreamOpen streamOpen;
  if (!streamOpen.RunWithSourceAndDestination(attachment, &stream)) return ErrorFailFrom(&streamOpen);
  CZAVOKStreamRead read;
  if (!read.Execute(&stream.GetStream())) return ErrorFailFrom(&read);
  // The bytes are copied because the stream block is a local and ends with this call.
  attachment->GetData().Copy(stream.GetStream().GetData());
  return TRUE;
}

// Built on the plain walk and not on CZAVOKMapiMessageAttachmentsGet, whose IsItemSkipped passes
// over the very file this action looks for.
IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentDeleteLinkedAttachments, CZPVOKMapiMessageAttachments)

CZAVOKMapiAttachmentDeleteLinkedAttachments::CZAVOKMapiAttachmentDeleteLinkedAttachments(DWORD classId)
    : CZPVOKMapiMessageAttachments(classId) {}
