#include "windows/mail/mapi_options_windows.h"

#include "mapi/options/mapi_options.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWIBVOKMapiOptionsGlobal, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWTVOKMapiOptionsGlobal, CVOKWindowStep)

namespace {

void DeclareOptions(CVOKWindow& window) {
  window.AddItem(VOKMapiOptionsControls::kPaperclipCheck, VOKEditedPath(u"KeepPaperclipIcon"), kVOKNoSelectionIndex);
  window.AddItem(VOKMapiOptionsControls::kTextAtTopCheck, VOKEditedPath(u"MessageTextAtTop"), kVOKNoSelectionIndex);
  window.AddItem(VOKMapiOptionsControls::kCompanyNameCheck, VOKEditedPath(u"MessageTextAddCompanyName"),
                 kVOKNoSelectionIndex);
}

}  // namespace

CZWIBVOKMapiOptionsGlobal::CZWIBVOKMapiOptionsGlobal()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), kTemplate, kTitleTextID) {
  DeclareOptions(*this);
}

CZWTVOKMapiOptionsGlobal::CZWTVOKMapiOptionsGlobal()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), kTemplate, kTitleTextID) {
  DeclareOptions(*this);
}
