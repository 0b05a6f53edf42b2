// Conditions on what a message holds and where it may be changed: whether it
// holds an attachment with the same bytes as a file, and whether its body may
// be written (the store's access rights, PR_ACCESS, hold the right to modify).
// This is the one place that decides whether a body is written; the body
// writers ask it.
#include "mapiactions/conditions/message_object_conditions.h"

#include <cstring>

#include "core/binary/binary.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/conditions/condition_support_internal.h"
#include "platform/mapi/mapi_types.h"
#include "config/files/file_blocks.h"

namespace {

CVOKPtrRuntimeClass ObjectClassHolder(const CRuntimeClass* runtimeClass) {
  CVOKPtrRuntimeClass holder;
  holder.Attach(runtimeClass);
  return holder;
}

// The bytes a block's "Data" holds, read on first use.
BOOL ReadData(CVOKInfoBlock& block, CVOKBinary& data) {
  return VOKGetValueByLookup(&block, CVOKLookup(CString(u"Data")), &data, TRUE);
}

bool SameBytes(const CVOKBinary& a, const CVOKBinary& b) {
  const auto size = a.GetSize();
  if (size != b.GetSize()) return false;
  return size == 0 || std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(size)) == 0;
}

// Whether the store lets the message's content be changed: its access
// rights (PR_ACCESS) hold the right to modify. This is the one place where
// a body write's own check (what the writer of the body must also find
// true before it writes) joins the store's answer.
BOOL BodyWriteAllowed(CVOKCondition& condition, CZIBVOKMapiMessage& message, BOOL& allowed) {
  allowed = FALSE;
  LONG access = 0;
  if (!VOKMailReadLongProperty(condition, message, PR_ACCESS, 0, access)) return FALSE;
  allowed = (static_cast<ULONG>(access) & MAPI_ACCESS_MODIFY) != 0 ? TRUE : FALSE;
  return TRUE;
}

}  // namespace

// --- Attachment exists -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageAttachmentExists, CVOKCondition)

CZCVOKMapiMessageAttachmentExists::CZCVOKMapiMessageAttachmentExists(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), ObjectClassHolder(RUNTIME_CLASS(CVOKInfoBlock)),
                                                  ObjectClassHolder(RUNTIME_CLASS(CZIBVOKMapiMessage)));
  AddDataItem(&m_byteCheck, CVOKString(u"ByteCheck"), kItemSaved);
}

BOOL CZCVOKMapiMessageAttachmentExists::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr || pair->GetSource() == nullptr) return ErrorFail();
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, pair->GetDestination());
  if (message == nullptr) return ErrorFail();
  CVOKInfoBlock* source = pair->GetSource();
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, source);
  if (file == nullptr) file = DYNAMIC_DOWNCAST(CZIBVOKFile, source->FindBlockOfClass(RUNTIME_CLASS(CZIBVOKFile), TRUE));
  if (file == nullptr) return ErrorFail();
  CVOKString name;
  if (!file->ReadNamedValue(CString(u"FullName"), &name)) return ErrorFailFrom(file);
  if (name.IsEmpty()) return ErrorFail();

  CVOKObject* found = VOKFindByLookup(message, CVOKLookup(CString(u"Attachments")), TRUE);
  if (found == nullptr && message->GetErrorCount() > 0) return ErrorFailFrom(message);
  auto* attachments = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachments, found);
  if (attachments == nullptr) return ErrorFail();

  CVOKBinary fileData;
  bool fileRead = false;
  for (INT i = 0; i < attachments->GetSubBlockCount(); ++i) {
    auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, attachments->GetSubBlockAt(i));
    if (attachment == nullptr) continue;
    CVOKString attached;
    if (!attachment->ReadNamedValue(CString(u"DisplayName"), &attached)) return ErrorFailFrom(attachment);
    if (!attached.IsEqual(name, TRUE)) continue;
    if (!m_byteCheck.GetValue()) {
      result = TRUE;
      return TRUE;
    }
    if (!fileRead) {
      if (!ReadData(*file, fileData)) return ErrorFailFrom(file);
      fileRead = true;
    }
    CVOKBinary attachmentData;
    if (!ReadData(*attachment, attachmentData)) return ErrorFailFrom(attachment);
    if (SameBytes(fileData, attachmentData)) {
      result = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

// --- Body can write --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageBodyCanWrite, CVOKCondition)

CZCVOKMapiMessageBodyCanWrite::CZCVOKMapiMessageBodyCanWrite(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessageBody));
}

BOOL CZCVOKMapiMessageBodyCanWrite::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* body = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageBody, object);
  if (body == nullptr) return ErrorFail();
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, body->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
  // A body of no message has nowhere to be written.
  if (message == nullptr) return TRUE;
  return BodyWriteAllowed(*this, *message, result);
}
