// The scans of an RTF text block: its hyperlinks, and the program's own
// notice with its entries. Each fills its list once: a block whose list is
// filled already is not scanned again.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

// Fills the own text block of the input RTF text block: the whole notice
// in RTF and in plain text, its header and footer, and one entry block per
// entry (each with its RTF and its plain text). A body without a notice
// leaves the block empty and succeeds.
class CZAVOKRTFBrindlecoveGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFBrindlecoveGet)

 public:
  static constexpr DWORD kClassID = 11000212;
  explicit CZAVOKRTFBrindlecoveGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills the hyperlink list of the input RTF text block, one hyperlink block
// per distinct construct that carries a URL, longest construct first. A
// hyperlink inside an entry of the program's notice is an own hyperlink
// that names its entry. The readable text of each link is found by
// rendering a marked working copy of the body; the body itself is not
// changed. An empty body has no hyperlinks; any other text that is no RTF
// fails (16000293). A failed scan leaves the list empty.
class CZAVOKRTFHyperlinksGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKRTFHyperlinksGet)

 public:
  static constexpr DWORD kClassID = 11000209;
  explicit CZAVOKRTFHyperlinksGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  mDWORD& GetResult() { return m_result; }

 private:
  mDWORD m_result;
};
