/*
 * Puts each item that the list process is handed into the attachments list of the message it runs
 * on, one RunItem call per item.
 */
#include "mapi/tables/mapi_list_processes.h"

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/messages/mapi_message.h"

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageAttachmentsGet, CVOKProcess)

CZAVOKMapiMessageAttachmentsGet::CZAVOKMapiMessageAttachmentsGet(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZAVOKMapiMessageAttachmentsGet::RunItem(CVOKInfoBlock* item) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, GetActionObject());
  if (item == nullptr || message == nullptr) return ErrorFail();
  // The list is reached through the message, so a refusal is reported with the message's errors.
  if (message->GetAttachments().AddSubBlock(item) == nullptr) return ErrorFailFrom(message);
  return TRUE;
}
