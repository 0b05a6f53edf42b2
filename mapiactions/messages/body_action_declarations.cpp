#include "mapiactions/messages/body_action_declarations.h"

#include "core/seams.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message.h"
#include "system/files/file_blocks.h"

namespace {

// The hyperlink and section records come with the body actions: their
// classes are taken from the class registry, any block until they are
// there.
constexpr DWORD kHyperlinkClassId = 13000266;
constexpr DWORD kSectionClassId = 13000272;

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
  AddSubBlock(&m_textDelete, 0);
}

IMPLEMENT_DYNCREATE(CZAVOKRTFHyperlinkDelete, CVOKAction)

CZAVOKRTFHyperlinkDelete::CZAVOKRTFHyperlinkDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RegisteredOrBlock(kHyperlinkClassId));
  AddDataItem(&m_resultAllBrindlecoveTextRemoved, CVOKString(u"ResultAllBrindlecoveTextRemoved"), kItemNotSaved);
  AddSubBlock(&m_sectionDelete, 0);
  AddSubBlock(&m_brindlecoveDelete, 0);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageBodyTextBrindlecoveDelete, CZAVOKRTFTextBrindlecoveDelete)

CZAVOKMapiMessageBodyTextBrindlecoveDelete::CZAVOKMapiMessageBodyTextBrindlecoveDelete(DWORD classId)
    : CZAVOKRTFTextBrindlecoveDelete(classId) {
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

IMPLEMENT_DYNCREATE(CZPVOKMapiMessageAttachments, CVOKProcess)

CZPVOKMapiMessageAttachments::CZPVOKMapiMessageAttachments(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentDeleteLinkedAttachments, CZPVOKMapiMessageAttachments)

CZAVOKMapiAttachmentDeleteLinkedAttachments::CZAVOKMapiAttachmentDeleteLinkedAttachments(DWORD classId)
    : CZPVOKMapiMessageAttachments(classId) {}
