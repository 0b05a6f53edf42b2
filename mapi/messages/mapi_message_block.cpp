// A mail message as the rules see it (entry ID, subject, received time and
// message class), with the sender, recipients, body and attachments read from
// the store only when a lookup or condition steps into them; also a message
// being composed and sent, and attachments with their list. A size the store
// does not give is empty, and one that is no 32-bit number fails with 16000128
// rather than being cut.
#include "mapi/messages/mapi_message_block.h"

#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_list.h"
#include "platform/mapi/mapi_types.h"
#include "infoblock/block/block_values.h"

namespace {

// The fill action of a member sub-block, from the class registry (none when
// the class is not there yet).
const CRuntimeClass* FillActionClass(DWORD classId) { return ClassRegistryGetClass(classId); }

// A size property of the object as an mSIZE: empty when the object has
// none; 16000128 when the answer is no 32-bit number. The number is the
// store's unsigned size.
BOOL AnswerSize(CZIBVOKMapiObject& object, DWORD tag, CVOKPtrAutoDeleteObject& holder) {
  CVOKPtrAutoDeleteObject answer;
  if (!object.CZIBVOKMapiObject::GetComputedValue(MapiValueName(tag), answer)) return FALSE;
  holder.Clear();
  if (answer.GetPtr() == nullptr) return TRUE;
  const auto* number = DYNAMIC_DOWNCAST(mLONG, answer.GetPtr());
  if (number == nullptr) return object.ErrorFailNullObject();
  holder.HoldObject(new mSIZE(static_cast<ULONG>(number->GetValue())), TRUE);
  return TRUE;
}

}  // namespace

// --- Attachments ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiAttachment, CZIBVOKMapiObject)

CZIBVOKMapiAttachment::CZIBVOKMapiAttachment() : CZIBVOKMapiObject(kClassID) {
  ReplaceInterface(&m_attachInterface);
  AddDataItem(&m_attachNum, CVOKString(u"AttachNum"), kItemSaved);
  AddAlias(CString(u"AttachNum"), PR_ATTACH_NUM);
  SetUniqueKeyDataItem(&m_attachNum, kItemNotSaved);
  AddIndexDataItem(&m_attachNum, kItemNotSaved);
  AddDataItem(&m_attachMethod, CVOKString(u"AttachMethod"), kItemSaved);
  AddAlias(CString(u"AttachMethod"), PR_ATTACH_METHOD);
  AddDataItem(&m_filenameLong, CVOKString(u"FilenameLong"), kItemSaved);
  AddAlias(CString(u"FilenameLong"), PR_ATTACH_LONG_FILENAME_W);
  AddDataItem(&m_filename, CVOKString(u"Filename"), kItemSaved);
  AddAlias(CString(u"Filename"), PR_ATTACH_FILENAME_W);
  AddDataItem(&m_data, CVOKString(u"Data"), kItemNotSaved);
  SetDataItemClass(&m_data, ClassRegistryFindClass(CString(u"ActionMailAttachmentRead")));
  AddSubBlock(&m_file, 0);
  const CVOKString fileName(u"<%MailAttachment.DisplayName%>");
  m_file.SetDataItemValue(CString(u"DisplayName"), &fileName);
}

CZIBVOKMapiAttachment::~CZIBVOKMapiAttachment() {
  // The attachment's stream goes before the attachment it was opened on.
  m_file.GetStreamProp().GetStream().ClearInterface();
  m_attachInterface.Clear();
}

BOOL CZIBVOKMapiAttachment::IsNullOrEmpty(const CVOKObject* value) const {
  if (value == &m_attachMethod) return m_attachMethod.GetValue() == 0 ? TRUE : FALSE;
  return CZIBVOKMapiObject::IsNullOrEmpty(value);
}

BOOL CZIBVOKMapiAttachment::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"CodePage")) {
    auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
    if (message == nullptr) return ErrorFail();
    if (!message->GetComputedValue(name, holder)) return ErrorFailFrom(message);
    return TRUE;
  }
  if (VOKIsSameName(name, u"DisplayName")) {
    CVOKString text;
    if (!ReadNamedValue(CString(u"FilenameLong"), &text)) return FALSE;
    if (text.IsEmpty() && !ReadNamedValue(CString(u"Filename"), &text)) return FALSE;
    holder.Clear();
    holder.HoldObject(new CVOKStringLiteral(text.GetCString()), TRUE);
    return TRUE;
  }
  if (VOKIsSameName(name, u"Size")) return AnswerSize(*this, PR_ATTACH_SIZE, holder);
  return CZIBVOKMapiObject::GetComputedValue(name, holder);
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiAttachments, CVOKInfoBlock)

CZIBVOKMapiAttachments::CZIBVOKMapiAttachments(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKMapiAttachment), 1);
}

CZIBVOKMapiAttachment* CZIBVOKMapiAttachments::GetAttachmentAt(INT index) const {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, GetSubBlockAt(index));
}

// --- Messages --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiMessage, CZIBVOKMapiObject)

CZIBVOKMapiMessage::CZIBVOKMapiMessage(DWORD classId) : CZIBVOKMapiObject(classId) {
  ReplaceInterface(&m_messageInterface);
  // A message is displayed by its subject: one member under both names.
  ReplaceDataItem(&m_subject, CVOKString(u"DisplayName"), kItemNotSaved);
  AddDataItem(&m_paperclipIconSet, CVOKString(u"PaperclipIconSet"), kItemNotSaved);
  AddDataItem(&m_subject, CVOKString(u"Subject"), kItemSaved);
  AddAlias(CString(u"Subject"), PR_SUBJECT_W);
  AddDataItem(&m_received, CVOKString(u"Received"), kItemSaved);
  AddAlias(CString(u"Received"), PR_MESSAGE_DELIVERY_TIME);
  AddDataItem(&m_entryId, CVOKString(u"EntryID"), kItemSaved);
  SetUniqueKeyDataItem(&m_entryId, kItemNotSaved);
  AddAlias(CString(u"EntryID"), PR_ENTRYID);
  AddDataItem(&m_messageClass, CVOKString(u"MessageClass"), kItemSaved);
  AddAlias(CString(u"MessageClass"), PR_MESSAGE_CLASS_W);

  AddSubBlock(&m_sender, 1, CString(u"Sender"));
  SetMemberSubBlockClass(&m_sender, FillActionClass(VOK_CLASS_MAPI_MESSAGE_SENDER_READ));
  AddSubBlock(&m_recipients, 1, CString(u"Recipients"));
  SetMemberSubBlockClass(&m_recipients, FillActionClass(VOK_CLASS_MAPI_MESSAGE_RECIPIENTS_GET));
  AddSubBlock(&m_body, 0, CString(u"Body"));
  AddSubBlock(&m_attachments, 0, CString(u"Attachments"));
  SetMemberSubBlockClass(&m_attachments, FillActionClass(VOK_CLASS_MAPI_MESSAGE_ATTACHMENTS_GET));
}

CZIBVOKMapiMessage::~CZIBVOKMapiMessage() {
  // The objects opened in the message go before the message.
  ClearInterface();
}

BOOL CZIBVOKMapiMessage::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"Size")) return AnswerSize(*this, PR_MESSAGE_SIZE, holder);
  if (VOKIsSameName(name, u"CodePage")) {
    return CZIBVOKMapiObject::GetComputedValue(MapiValueName(PR_INTERNET_CPID), holder);
  }
  if (VOKIsSameName(name, u"DisplayName")) {
    // The subject is mail text: answered literally, never expanded.
    CVOKString text;
    if (!m_subject.IsEmpty() && !VOKConvertToWideText(*this, &m_subject, &text)) return ErrorFail();
    holder.Clear();
    holder.HoldObject(new CVOKStringLiteral(text.GetCString()), TRUE);
    return TRUE;
  }
  return CZIBVOKMapiObject::GetComputedValue(name, holder);
}

// --- Messages being sent ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiMessageSend, CZIBVOKMapiMessage)

CZIBVOKMapiMessageSend::CZIBVOKMapiMessageSend(DWORD classId) : CZIBVOKMapiMessage(classId) {
  AddDataItem(&m_saveCopyInSentItems, CVOKString(u"SaveCopyInSentItems"), kItemSaved);
  AddDataItem(&m_displayWindowParent, CVOKString(u"DisplayWindowParent"), kItemNotSaved);
  AddDataItem(&m_expiry, CVOKString(u"Expiry"), kItemNotSaved);
}

CZIBVOKMapiMessageSend::~CZIBVOKMapiMessageSend() = default;
