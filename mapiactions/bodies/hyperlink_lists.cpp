#include "mapiactions/bodies/hyperlink_lists.h"

#include <string>

#include "core/strings/no_case.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"

bool VOKIsInternetLink(std::u16string_view link) {
  return VOKStartsWithNoCase(link, u"http://") || VOKStartsWithNoCase(link, u"https://") ||
         VOKStartsWithNoCase(link, u"ftp://");
}

// --- Processes over hyperlinks -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKRTFHyperlinks, CVOKProcess)

CZPVOKRTFHyperlinks::CZPVOKRTFHyperlinks(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTF));
}

BOOL CZPVOKRTFHyperlinks::RunProcess(CVOKObject* object) {
  auto* input = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (input == nullptr) return ErrorFail();
  auto* links =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(input, CVOKLookup(CString(GetHyperlinksLookup())), FALSE));
  if (links == nullptr) return input->GetErrorCount() > 0 ? ErrorFailFrom(input) : ErrorFail();
  return RunItemsOfSubBlocks(links);
}

IMPLEMENT_DYNCREATE(CZPVOKMapiMessageBodyHyperlinks, CZPVOKRTFHyperlinks)

CZPVOKMapiMessageBodyHyperlinks::CZPVOKMapiMessageBodyHyperlinks(DWORD classId) : CZPVOKRTFHyperlinks(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

// --- The linked file -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKRTFHyperlinkFileRead, CVOKAction)

CZAVOKRTFHyperlinkFileRead::CZAVOKRTFHyperlinkFileRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  AddSubBlock(&m_internetRead, 0);
  AddSubBlock(&m_fileRead, 0);
}

BOOL CZAVOKRTFHyperlinkFileRead::Execute(CVOKObject* object) {
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  CVOKAction& read = VOKIsInternetLink(link->GetHyperlinkUnicode().GetCString().view())
                         ? static_cast<CVOKAction&>(m_internetRead)
                         : static_cast<CVOKAction&>(m_fileRead);
  if (!read.Run(link, FALSE)) return ErrorFailFrom(&read);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKRTFHyperlinkFileExists, CVOKCondition)

CZCVOKRTFHyperlinkFileExists::CZCVOKRTFHyperlinkFileExists(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  AddSubBlock(&m_internetExists, 0);
  AddSubBlock(&m_fileExists, 0);
}

BOOL CZCVOKRTFHyperlinkFileExists::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, object);
  if (link == nullptr) return ErrorFail();
  const std::u16string_view target = link->GetHyperlinkUnicode().GetCString().view();
  CVOKCondition* test = nullptr;
  if (VOKStartsWithNoCase(target, u"file://")) {
    test = &m_fileExists;
  } else if (VOKIsInternetLink(target)) {
    test = &m_internetExists;
  } else {
    return ErrorFail();
  }
  if (!test->EvaluateObject(link, &result)) return ErrorFailFrom(test);
  return TRUE;
}
