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
