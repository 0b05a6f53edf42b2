// One page of a guide or one tab page of a tabbed window: a window with its
// block class, template and title text, and the resource page file whose text a
// control of the page shows (through a placeholder naming that file).
#include "dialog/wizard/window_step.h"

IMPLEMENT_DYNCREATE(CVOKWindowStep, CVOKWindow)

CVOKWindowStep::CVOKWindowStep(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, infoBlockClass, templateId, titleTextId) {}

void CVOKWindowStep::SetItemTextResourceFile(DWORD controlId, const CString& pageFile) {
  CZZVOKWindowItem* item = AddItem(controlId, CVOKLookup(), kVOKNoSelectionIndex);
  if (item != nullptr) item->SetTextOverride(VOKResourcePagePlaceholder(pageFile));
}

CString VOKResourcePagePlaceholder(const CString& pageFile) {
  CString text(u"<%Resource=");
  for (INT i = 0; i < pageFile.GetLength(); ++i) {
    const char16_t ch = pageFile[i];
    text += ch == u'.' ? u'^' : ch;
  }
  text += u"%>";
  return text;
}
