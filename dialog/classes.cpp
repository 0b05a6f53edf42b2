// The dialog library's run-time class records and its start-up step, which
// starts the service library, installs the info-block library's window services
// and loads the library's resource module (the image strips). The list holds
// every class of the library once; a class missing from it cannot be made by
// class ID, so a stored block of it does not load.
#include "dialog/classes.h"

#include <iterator>

#include "dialog/controls/app_images.h"
#include "dialog/controls/auto_size.h"
#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/common.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/edit_ctrl.h"
#include "dialog/controls/lists/combo.h"
#include "dialog/controls/lists/list.h"
#include "dialog/controls/lists/list_box.h"
#include "dialog/controls/lists/tree.h"
#include "dialog/controls/static_ctrl.h"
#include "dialog/controls/tree_item.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_columns.h"
#include "dialog/window/window_holder.h"
#include "dialog/window/window_items.h"
#include "dialog/window/window_records.h"
#include "dialog/window/window_services.h"
#include "dialog/wizard/guide.h"
#include "dialog/wizard/process_run.h"
#include "dialog/wizard/modify_or_new.h"
#include "dialog/wizard/progress_window.h"
#include "dialog/wizard/standard_steps.h"
#include "dialog/wizard/window_step.h"
#include "dialog/wizard/working.h"
#include "service/classes.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
constinit const CRuntimeClass* const kDialogClasses[] = {
    RUNTIME_CLASS(CZZVOKWindowChange),
    RUNTIME_CLASS(CZZVOKWindowDependsOn),
    RUNTIME_CLASS(CZZVOKWindowReadWrite),
    RUNTIME_CLASS(CZZVOKDlgCtrlAutoSize),
    RUNTIME_CLASS(CVOKPtrZZVOKDlgCtrlAutoSize),
    RUNTIME_CLASS(mHTREEITEM),
    RUNTIME_CLASS(CVOKPtrAutoDeleteObjectWindow),
    RUNTIME_CLASS(CVOKDlgCtrl),
    RUNTIME_CLASS(CVOKDlgCtrlButton),
    RUNTIME_CLASS(CVOKDlgCtrlCheckBox),
    RUNTIME_CLASS(CVOKDlgCtrlFrame),
    RUNTIME_CLASS(CVOKDlgCtrlRadio),
    RUNTIME_CLASS(CVOKDlgCtrlStatic),
    RUNTIME_CLASS(CVOKDlgCtrlEdit),
    RUNTIME_CLASS(CVOKDlgCtrlRichEdit),
    RUNTIME_CLASS(CVOKDlgCtrlSpin),
    RUNTIME_CLASS(CVOKDlgCtrlSlider),
    RUNTIME_CLASS(CVOKDlgCtrlTab),
    RUNTIME_CLASS(CVOKDlgCtrlProgress),
    RUNTIME_CLASS(CVOKDlgCtrlAnimation),
    RUNTIME_CLASS(CVOKDlgCtrlDateTime),
    RUNTIME_CLASS(CVOKDlgCtrlList),
    RUNTIME_CLASS(CZAVOKWindowDisplayList),
    RUNTIME_CLASS(CVOKDlgCtrlCombo),
    RUNTIME_CLASS(CVOKDlgCtrlTree),
    RUNTIME_CLASS(CVOKDlgCtrlListBox),
    RUNTIME_CLASS(CVOKWindowColumn),
    RUNTIME_CLASS(CVOKWindowColumns),
    RUNTIME_CLASS(CVOKMenuItem),
    RUNTIME_CLASS(CZZVOKWindowItem),
    RUNTIME_CLASS(CZZVOKWindowItems),
    RUNTIME_CLASS(CZZVOKWindowList),
    RUNTIME_CLASS(CZZVOKWindowListBox),
    RUNTIME_CLASS(CZZVOKWindowButton),
    RUNTIME_CLASS(CZZVOKWindowCombo),
    RUNTIME_CLASS(CZZVOKWindowStatic),
    RUNTIME_CLASS(CZZVOKWindowProgress),
    RUNTIME_CLASS(CZZVOKWindowAnimation),
    RUNTIME_CLASS(CZZVOKWindowEdit),
    RUNTIME_CLASS(CZZVOKWindowTreeNode),
    RUNTIME_CLASS(CZZVOKWindowTree),
    RUNTIME_CLASS(CVOKWindow),
    RUNTIME_CLASS(CVOKWindowStep),
    RUNTIME_CLASS(CVOKWindowGuideSteps),
    RUNTIME_CLASS(CVOKWindowTabs),
    RUNTIME_CLASS(CVOKWindowGuide),
    RUNTIME_CLASS(CVOKWindowTabbed),
    RUNTIME_CLASS(CZWGVOKWelcome),
    RUNTIME_CLASS(CZWGVOKModifyOrNewInfoBlock),
    RUNTIME_CLASS(CZWGVOKText),
    RUNTIME_CLASS(CZWGVOKTextScroll),
    RUNTIME_CLASS(CZWVOKWizardStepSingle),
    RUNTIME_CLASS(CZWVOKAdvertisement),
    RUNTIME_CLASS(CZWVOKAbout),
    RUNTIME_CLASS(CZIBVOKProgress),
    RUNTIME_CLASS(CZWGVOKProcessRun),
    RUNTIME_CLASS(CZWGVOKProcessRunNoProgress),
    RUNTIME_CLASS(CZWVOKWorking),
    RUNTIME_CLASS(CZWVOKWorkingAuto),
    RUNTIME_CLASS(CZWVOKProgress),
};

}  // namespace

const CRuntimeClass* const* DialogClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kDialogClasses);
  return kDialogClasses;
}

void InitDialogLibrary() {
  InitServiceLibrary();
  VOKInstallWindowServices();
  // The library's resource module (the image strips) is loaded, so that an
  // image asked for without a module is found whichever module is current.
  VOKDialogProductResources();
}
