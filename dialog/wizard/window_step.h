// One page of a guide or one tab page of a tabbed window.
#pragma once

#include "dialog/window/window_block.h"

class CVOKWindowStep : public CVOKWindow {
  DECLARE_DYNCREATE(CVOKWindowStep)

 public:
  static constexpr DWORD kClassID = 13000232;
  explicit CVOKWindowStep(DWORD classId = kClassID, const CRuntimeClass* infoBlockClass = nullptr, DWORD templateId = 0,
                          DWORD titleTextId = 0);

  // The page fills the whole step area: the guide host hides the header.
  BOOL IsNoHeader() const { return m_noHeader.GetValue(); }
  void SetNoHeader(BOOL noHeader) { m_noHeader.SetValue(noHeader ? TRUE : FALSE); }
  // Read by the guide host: a marker step never shown, Finish enabled on
  // the step, and a one-time jump to another step.
  BOOL IsBackMarker() const { return m_backMarker.GetValue(); }
  BOOL IsFinishAllowed() const { return m_finishAllowed.GetValue(); }
  CVOKLookup& GetNextStepLookup() { return m_nextStepLookup; }
  // The host puts the focus on Next (or Finish) when the page is shown.
  BOOL IsFocusNext() const { return m_focusNext.GetValue(); }
  void SetFocusNext(BOOL focus) { m_focusNext.SetValue(focus ? TRUE : FALSE); }

  // The control's item (made with an empty lookup when missing) shows the
  // resource page: "<%Resource=" + the file name with "." written "^" + "%>".
  void SetItemTextResourceFile(DWORD controlId, const CString& pageFile);

 private:
  mBOOL m_noHeader;
  mBOOL m_backMarker;
  mBOOL m_finishAllowed;
  CVOKLookup m_nextStepLookup;
  mBOOL m_focusNext;
};

// The placeholder of a resource page file: "<%Resource=" + the name with
// every "." written "^" + "%>".
CString VOKResourcePagePlaceholder(const CString& pageFile);
