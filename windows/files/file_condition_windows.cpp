// The editor windows of the PST-file conditions and exceptions and of a
// server's list of PST files.
//
// This file defines what file_condition_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/files/resources/.
#include "windows/files/file_condition_windows.h"

#include "dialog/controls/button_ctrl.h"
#include "dialog/host/dlg_wnd.h"
#include "engine/file_conditions.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_display.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "mapi/options/mapi_options.h"
#include "platform/ui/pickers.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWCVOKPSTFileSpecific, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKPSTFileSpecificBasic, CZWCVOKPSTFileSpecific)
IMPLEMENT_DYNCREATE(CZWCVOKPSTFileSpecificActive, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKPSTFileSpecificActive, CZWCVOKPSTFileSpecificActive)
IMPLEMENT_DYNCREATE(CZWIBVOKPSTFiles, CVOKWindow)

namespace {

// A list record of the source with its settings.
void SetList(CZZVOKWindowList& list, const CVOKLookup& source, BOOL sort, BOOL checkboxes, BOOL icons) {
  list.SetLookupSource(source);
  list.SetSort(sort);
  list.SetCheckboxes(checkboxes);
  list.SetIcons(icons);
}

// Presses the button of the dialog as the user would.
BOOL PressButton(CVOKDlgWnd& host, DWORD controlId) {
  auto* button = DYNAMIC_DOWNCAST(CVOKDlgCtrlButton, host.FindCtrl(controlId));
  if (button == nullptr) return FALSE;
  return button->OnPress(&host);
}

// When the list's source has no entries, the add button runs at once; when
// the source is still empty afterwards, the dialog ends as cancelled.
BOOL AskForAFirstEntry(CVOKWindow& window, CVOKObject* dialog, const CVOKLookup& source, DWORD addButton) {
  if (!window.IsLookupTargetEmpty(source)) return TRUE;
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr) return window.ErrorFail();
  PressButton(*host, addButton);
  if (window.IsLookupTargetEmpty(source)) host->EndDialog(IDCANCEL);
  return TRUE;
}

// The condition the window edits: its wrapped condition for an exception.
template <class TCondition>
TCondition* EditedCondition(CVOKWindow& window, CVOKInfoBlock* block) {
  if (auto* condition = DYNAMIC_DOWNCAST(TCondition, block)) return condition;
  return DYNAMIC_DOWNCAST(TCondition, VOKFindByLookup(&window, window.GetWindowLookup(), FALSE));
}

}  // namespace

// --- PST files chosen one by one -----------------------------------------------------------

CZWCVOKPSTFileSpecific::CZWCVOKPSTFileSpecific()
    : CZWCVOKPSTFileSpecific(kClassID, RUNTIME_CLASS(CZCVOKPSTFileSpecific), kTitleTextID) {}

CZWCVOKPSTFileSpecific::CZWCVOKPSTFileSpecific(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kTemplate, titleTextId) {}

BOOL CZWCVOKPSTFileSpecific::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (EditedCondition<CZCVOKPSTFileSpecific>(*this, block) == nullptr) return ErrorFail();
  // Each reading updates the list; its buttons and rules are made once (a
  // button on a list brings rules of its own).
  const bool first = GetItem(kFileList) == nullptr;
  CZZVOKWindowList list;
  SetList(list, VOKEditedPath(u"FilesSelected"), TRUE, FALSE, TRUE);
  list.SetType(0);
  AddItemList(kFileList, list);
  if (first) {
    AddItemButton(kAddButton, VOKEditedPath(u"FilesSelected"), 1001, kFileList, 0, FALSE);
    AddItemButton(kRemoveButton, VOKEditedPath(u"FilesSelected"), 1003, kFileList, 0, FALSE);
    GetDependsOn().Add(IDOK, kFileList, 5);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWCVOKPSTFileSpecific::OnDialogReady(CVOKObject* dialog) {
  return AskForAFirstEntry(*this, dialog, VOKEditedPath(u"FilesSelected"), kAddButton);
}

CZWEVOKPSTFileSpecificBasic::CZWEVOKPSTFileSpecificBasic()
    : CZWCVOKPSTFileSpecific(kClassID, RUNTIME_CLASS(CZEVOKPSTFileSpecific), kTitleTextID) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- PST files the server holds open -------------------------------------------------------

CZWCVOKPSTFileSpecificActive::CZWCVOKPSTFileSpecificActive()
    : CZWCVOKPSTFileSpecificActive(kClassID, RUNTIME_CLASS(CZCVOKPSTFileSpecificActive), kTitleTextID) {}

CZWCVOKPSTFileSpecificActive::CZWCVOKPSTFileSpecificActive(DWORD classId, const CRuntimeClass* edited,
                                                           DWORD titleTextId)
    : CVOKWindow(classId, edited, kTemplate, titleTextId) {}

BOOL CZWCVOKPSTFileSpecificActive::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* condition = EditedCondition<CZCVOKPSTFileSpecificActive>(*this, block);
  if (condition == nullptr) return ErrorFail();
  CVOKString path;
  condition->GetLookupServerActivePSTFiles().SaveToText(path);
  const CVOKLookup active = VOKEditedPath(path.GetCString());
  if (!IsOnReadConfigList(active)) AddReadConfigLookup(active, TRUE, TRUE);
  const bool first = GetItem(kFileList) == nullptr;
  CZZVOKWindowList list;
  SetList(list, active, TRUE, TRUE, TRUE);
  list.SetLookupDestination(VOKEditedPath(u"FilesSelected"));
  list.SetType(2);
  AddItemList(kFileList, list);
  if (first) {
    AddItemButton(kAddButton, VOKEditedPath(u"Parent!Class=Server.PSTFilesActive"), 1001, kFileList, 0, FALSE);
    AddItemButton(kSelectAllButton, CVOKLookup(), 1021, kFileList, 0, FALSE);
    AddItemButton(kSelectNoneButton, CVOKLookup(), 1022, kFileList, 0, FALSE);
    GetDependsOn().Add(IDOK, kFileList, 5);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

CZWEVOKPSTFileSpecificActive::CZWEVOKPSTFileSpecificActive()
    : CZWCVOKPSTFileSpecificActive(kClassID, RUNTIME_CLASS(CZEVOKPSTFileSpecificActive), kTitleTextID) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- A server's PST files ------------------------------------------------------------------

CZWIBVOKPSTFiles::CZWIBVOKPSTFiles() : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKPSTFiles), kTemplate, kTitleTextID) {
  CZZVOKWindowList list;
  // The list's sub-blocks are its PST files.
  SetList(list, VOKEditedPath(u""), TRUE, FALSE, TRUE);
  AddItemList(kFileList, list);
  AddItemButton(kAddButton, VOKEditedPath(u""), 1001, kFileList, 0, FALSE);
  AddItemButton(kRemoveButton, VOKEditedPath(u""), 1003, kFileList, 0, FALSE);
  SetItemTextResource(kAddButton, 15001470);
  SetItemTextResource(kRemoveButton, 15001471);
  SetItemTextResource(kListLabel, 15001472);
}
