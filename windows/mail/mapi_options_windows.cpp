// The windows of the global options of the mail actions: a window of its own
// and a tab page of the console's settings.
//
// This file defines what mapi_options_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/mail/resources/.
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
