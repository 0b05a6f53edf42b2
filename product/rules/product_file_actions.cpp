// The product's save and move actions for attachments and messages. Each does
// exactly what its mail action does and differs only in being a class of its
// own, so that a rule's stored framework save and move members load as these
// classes (rule_message.cpp maps their IDs) and open the product's window
// registered for them. Their display is always the info block's general one,
// whatever kind of objects the enclosing policy processes.
#include "product/rules/product_file_actions.h"

IMPLEMENT_DYNCREATE(CZAQJMapiAttachmentSave, CZAVOKMapiAttachmentSave)
IMPLEMENT_DYNCREATE(CZAQJMapiAttachmentMove, CZAVOKMapiAttachmentMove)
IMPLEMENT_DYNCREATE(CZAQJMapiMessageSave, CZAVOKMapiMessageSave)
IMPLEMENT_DYNCREATE(CZAQJMapiMessageMove, CZAVOKMapiMessageMoveToFile)

CZAQJMapiAttachmentSave::CZAQJMapiAttachmentSave(DWORD classId) : CZAVOKMapiAttachmentSave(classId) {}

CZAQJMapiMessageSave::CZAQJMapiMessageSave(DWORD classId) : CZAVOKMapiMessageSave(classId) {}

CZAQJMapiMessageMove::CZAQJMapiMessageMove(DWORD classId) : CZAVOKMapiMessageMoveToFile(classId) {}

BOOL CZAQJMapiAttachmentSave::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  return CVOKInfoBlock::Display(settings);
}

BOOL CZAQJMapiAttachmentMove::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  return CVOKInfoBlock::Display(settings);
}

BOOL CZAQJMapiMessageSave::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  return CVOKInfoBlock::Display(settings);
}

BOOL CZAQJMapiMessageMove::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  return CVOKInfoBlock::Display(settings);
}
