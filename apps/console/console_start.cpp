// The start of the console program: the class registry bound to the programs'
// libraries and the windows above them (kLibraries), and every library's seams
// filled, the window seams among them. The errors of what the console cannot do
// are shown to the person at the page, as its message boxes are; nothing is
// shown on a terminal.
#include "apps/console/console_start.h"

#include "config/classes.h"
#include "dialog/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/block/block_display.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/ui/pickers.h"
#include "product/classes.h"
#include "service/classes.h"
#include "system/classes.h"
#include "windows/classes.h"

namespace {

// The libraries whose classes the console binds: the programs' own and the
// windows above them.
constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,      &SystemClassRecords,
                                             &EngineClassRecords,    &ServiceClassRecords,     &DirectoryClassRecords,
                                             &MapiClassRecords,      &MapiActionsClassRecords, &ProductClassRecords,
                                             &DialogClassRecords,    &WindowsClassRecords};

// The errors of what the console cannot do are shown to the person at the
// page, as its message boxes are.
void ShowMessage(const CString& text) { VOKShowMessageBox(text, MB_OK | MB_ICONEXCLAMATION, nullptr); }

}  // namespace

std::span<const VOKClassRecordList> VOKConsoleClassLibraries() { return kLibraries; }

void VOKStartConsoleLibraries() {
  RegisterAllClasses(kLibraries);
  InitWindowsLibrary();
  platform::RegisterMapiModule();
  platform::RegisterAdsiModule();
  WindowServices().showMessage = &ShowMessage;
}
