// Whether a body holds the system's notice: in the marker form, or in the
// earlier form without markers.
#pragma once

#include "infoblock/rules/action_condition.h"
#include "mapiactions/bodies/hyperlink_get.h"

// TRUE for an RTF text that holds the notice's start marker (any case) or
// the earlier notice; FALSE for an empty text.
class CZCVOKRTFTextBrindlecoveExists : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKRTFTextBrindlecoveExists)

 public:
  static constexpr DWORD kClassID = 14000157;
  explicit CZCVOKRTFTextBrindlecoveExists(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  CZAVOKRTFBrindlecoveGet& GetSectionGet() { return m_sectionGet; }

 private:
  CZAVOKRTFBrindlecoveGet m_sectionGet;
};

// The same test on a message's body.
class CZCVOKMapiMessageBodyTextBrindlecoveExists : public CZCVOKRTFTextBrindlecoveExists {
  DECLARE_DYNCREATE(CZCVOKMapiMessageBodyTextBrindlecoveExists)

 public:
  static constexpr DWORD kClassID = 14000158;
  explicit CZCVOKMapiMessageBodyTextBrindlecoveExists(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
