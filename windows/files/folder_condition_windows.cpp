// The editor windows of the folder condition and exception of files, and of
// the words condition on a file's name.
//
// This file defines what folder_condition_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/files/resources/.
#include "windows/files/folder_condition_windows.h"

#include "dialog/controls/button_ctrl.h"
#include "dialog/host/dlg_wnd.h"
#include "engine/file_conditions.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_display.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "config/files/file_blocks.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWCVOKFileBelongsToFileFolder, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKFileBelongsToFileFolder, CZWCVOKFileBelongsToFileFolder)
IMPLEMENT_DYNCREATE(CZWCVOKFileWordsName, CZWCVOKTypeWords)

namespace {

// The condition the window edits: the wrapped condition of an exception.
CZCVOKFileBelongsToFileFolder* EditedFolderCondition(CVOKWindow& window, CVOKInfoBlock* block) {
  if (auto* condition = DYNAMIC_DOWNCAST(CZCVOKFileBelongsToFileFolder, block)) return condition;
  if (auto* exception = DYNAMIC_DOWNCAST(CZEVOKFileBelongsToFileFolder, block))
    return &exception->GetEmbeddedCondition();
  return DYNAMIC_DOWNCAST(CZCVOKFileBelongsToFileFolder, VOKFindByLookup(&window, window.GetWindowLookup(), FALSE));
}

}  // namespace

// --- Folders -------------------------------------------------------------------------------

CZWCVOKFileBelongsToFileFolder::CZWCVOKFileBelongsToFileFolder()
    : CZWCVOKFileBelongsToFileFolder(kClassID, RUNTIME_CLASS(CZCVOKFileBelongsToFileFolder), kTemplate, kTitleTextID) {}

CZWCVOKFileBelongsToFileFolder::CZWCVOKFileBelongsToFileFolder(DWORD classId, const CRuntimeClass* edited,
                                                               DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited, templateId, titleTextId) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(u"FoldersSelected"));
  list.SetSort(TRUE);
  list.SetCheckboxes(FALSE);
  list.SetIcons(TRUE);
  AddItemList(kFolderList, list);
  AddItem(kSubfoldersCheck, VOKEditedPath(u"IncludeSubfolders"), kVOKNoSelectionIndex);
  AddItemButtonCustom(kAddButton, 1007, 0);
  AddItemButton(kRemoveButton, CVOKLookup(), 1003, kFolderList, 0, FALSE);
  GetDependsOn().Add(IDOK, kFolderList, 5);
  SetItemTextResource(kSubfoldersCheck, 15001375);
  SetItemTextResource(kListLabel, 15001374);
  SetItemTextResource(kAddButton, 15001376);
  SetItemTextResource(kRemoveButton, 15001377);
}

BOOL CZWCVOKFileBelongsToFileFolder::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  const CVOKInfoBlock* owner = block->GetParent();
  if (block->IsKindOf(RUNTIME_CLASS(CZEVOKFileBelongsToFileFolder)) ||
      (owner != nullptr && owner->IsKindOf(RUNTIME_CLASS(CZEVOKFileBelongsToFileFolder)))) {
    SetResourceTextID(kExceptionTextID);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWCVOKFileBelongsToFileFolder::OnDialogReady(CVOKObject* dialog) {
  const CVOKLookup folders = VOKEditedPath(u"FoldersSelected");
  if (!IsLookupTargetEmpty(folders)) return TRUE;
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr) return ErrorFail();
  if (auto* button = DYNAMIC_DOWNCAST(CVOKDlgCtrlButton, host->FindCtrl(kAddButton))) button->OnPress(host);
  if (IsLookupTargetEmpty(folders)) host->EndDialog(IDCANCEL);
  return TRUE;
}

BOOL CZWCVOKFileBelongsToFileFolder::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button,
                                                   CVOKArrayPtr* /*chosen*/) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr || button == nullptr) return ErrorFail();
  if (button->GetID() != kAddButton) return TRUE;
  CZCVOKFileBelongsToFileFolder* condition = EditedFolderCondition(*this, GetShownBlock());
  if (condition == nullptr) return ErrorFail();
  CZIBVOKFileFolder folder;
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetDlgParent(host->GetTopLevelDialog());
  if (!VOKDisplayForEdit(folder, &settings)) {
    if (folder.GetErrorCount() == 0) return ErrorFailCancelled();
    return ErrorFailFrom(&folder);
  }
  CVOKInfoBlockAssociated* record = condition->GetFoldersSelected().AddAssociated(&folder);
  if (record == nullptr) return ErrorFailFrom(condition);
  // The record is listed under the folder's shown name (its path).
  if (record->m_displayName.GetCString().IsEmpty()) {
    CVOKPtrAutoDeleteObject shown;
    if (folder.GetComputedValue(CString(u"DisplayName"), shown) && shown.GetPtr() != nullptr) {
      shown.GetPtr()->GetDisplayText(record->m_displayName);
    }
  }
  if (CVOKDlgCtrl* list = host->FindCtrl(kFolderList)) {
    CVOKArrayPtr rows;
    rows.AddPtr(record);
    list->AddRows(rows);
  }
  return TRUE;
}

CZWEVOKFileBelongsToFileFolder::CZWEVOKFileBelongsToFileFolder()
    : CZWCVOKFileBelongsToFileFolder(kClassID, RUNTIME_CLASS(CZEVOKFileBelongsToFileFolder), kTemplate, kTitleTextID) {
  SetItemTextResource(kExceptionLabel, 15001384);
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- Words of a file's name ----------------------------------------------------------------

CZWCVOKFileWordsName::CZWCVOKFileWordsName()
    : CZWCVOKTypeWords(kClassID, RUNTIME_CLASS(CZCVOKFileWordsName), CZWCVOKTypeWords::kTemplate, 0) {
  SetItemVisible(kWildcardsCheck, FALSE);
  SetItemVisible(kNameLabel, TRUE);
  SetItemTextResource(kNameLabel, 15001385);
}
