// Whether a body holds the system's notice, in the marker form or in the
// earlier form without markers. The body is scanned as it is, never changed,
// and a body that cannot be read fails the condition rather than answering no.
#include "mapiactions/bodies/body_conditions.h"

#include <string>

#include "core/strings/no_case.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/bodies/body_write.h"
#include "mapiactions/bodies/hyperlink_scan.h"

IMPLEMENT_DYNCREATE(CZCVOKRTFTextBrindlecoveExists, CVOKCondition)

CZCVOKRTFTextBrindlecoveExists::CZCVOKRTFTextBrindlecoveExists(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTF));
  AddSubBlock(&m_sectionGet, 0);
}

BOOL CZCVOKRTFTextBrindlecoveExists::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* rtf = DYNAMIC_DOWNCAST(CZIBVOKRTF, object);
  if (rtf == nullptr) return ErrorFail();
  std::u16string text;
  if (!VOKBodyRtfText(*this, *rtf, text)) return FALSE;
  if (text.empty()) return TRUE;
  if (VOKFindNoCase(text, kOwnStartMarker) != std::u16string::npos) {
    result = TRUE;
    return TRUE;
  }
  const VOKOwnSectionRange section = VOKFindOwnSection(text);
  result = !section.empty && section.earlier ? TRUE : FALSE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageBodyTextBrindlecoveExists, CZCVOKRTFTextBrindlecoveExists)

CZCVOKMapiMessageBodyTextBrindlecoveExists::CZCVOKMapiMessageBodyTextBrindlecoveExists(DWORD classId)
    : CZCVOKRTFTextBrindlecoveExists(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZCVOKMapiMessageBodyTextBrindlecoveExists::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  auto* body = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageBody, message->FindSubBlock(CString(u"Body")));
  if (body == nullptr) return ErrorFail();
  return CZCVOKRTFTextBrindlecoveExists::Evaluate(body, result);
}
