#include "infoblock/block/block_display.h"

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/file_services.h"
#include "platform/ui/pickers.h"

namespace {

VOKWindowServices g_windowServices;

BOOL IsWindowObject(const CVOKObject* object) {
  const VOKWindowServices& windows = WindowServices();
  return object != nullptr && windows.isWindow != nullptr && windows.isWindow(object) ? TRUE : FALSE;
}

// The pseudo window of files: the file-system object's file dialog, opening.
BOOL DisplayFileBlock(CVOKInfoBlock* block, CZZVOKInfoBlockDisplaySettings* settings) {
  const VOKFileServices& files = FileServices();
  if (files.fileClass == nullptr || !block->IsKindOf(files.fileClass)) return block->ErrorFail();
  CVOKPtrAutoDeleteObjectInfoBlock fileSystem;
  if (files.fileSystemClass == nullptr || files.displayFile == nullptr ||
      !fileSystem.CreateObjectOfClass(CVOKPtrRuntimeClass(files.fileSystemClass))) {
    return block->ErrorFail();
  }
  if (files.displayFile(fileSystem.GetPtr(), block, settings->GetDlgParent())) return TRUE;
  return block->ErrorFailFrom(fileSystem.GetPtr());
}

}  // namespace

VOKWindowServices& WindowServices() { return g_windowServices; }

// --- Display settings ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZZVOKInfoBlockDisplaySettings, CVOKInfoBlock)

CZZVOKInfoBlockDisplaySettings::CZZVOKInfoBlockDisplaySettings() : CVOKInfoBlock(0) {
  AddDataItem(&m_windowClassId, u"IDW", kItemSaved);
  AddDataItem(&m_turnOffValidateWriteConfig, u"TurnOffValidateWriteConfig", kItemSaved);
  AddDataItem(&m_treatAsAdd, u"TreatAsAdd", kItemSaved);
  AddDataItem(&m_dlgParent, u"DlgParent", kItemNotSaved);
  AddDataItem(&m_helpFileFolderRelativePath, u"HelpFileFolderRelativePath", kItemNotSaved);
  AddDataItem(&m_modifyDirect, u"ModifyDirect", kItemNotSaved);
}

void CZZVOKInfoBlockDisplaySettings::SetDlgParent(CVOKObject* window) {
  const VOKWindowServices& windows = WindowServices();
  CVOKObject* topLevel =
      (window != nullptr && windows.topLevelDialog != nullptr) ? windows.topLevelDialog(window) : nullptr;
  m_dlgParent.Clear();
  m_dlgParent.Attach(topLevel != nullptr ? topLevel : window);
}

// --- Showing a block -------------------------------------------------------------------------

BOOL CVOKInfoBlock::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  if (settings == nullptr) return ErrorFail();
  const VOKWindowServices& windows = WindowServices();
  CVOKPtrAutoDeleteObject& holder = settings->GetWindowHolder();
  CVOKObject* window = holder.GetPtr();
  if (window == nullptr) {
    DWORD classId = settings->GetWindowClassID();
    if (classId == 0) classId = GetEditorWindowClassID();
    if (classId == 0) classId = ClassRegistryFindLinkedID(GetRuntimeClass());
    settings->SetWindowClassID(classId);
    if (classId == 0) return FALSE;
    if (classId == kFileWindowClassID) return DisplayFileBlock(this, settings);
    const CRuntimeClass* windowClass = ClassRegistryGetClass(classId);
    if (windowClass == nullptr || !holder.CreateObjectOfClass(CVOKPtrRuntimeClass(windowClass))) return FALSE;
    window = holder.GetPtr();
    if (!IsWindowObject(window)) return FALSE;
    if (windows.setNoWrite != nullptr) windows.setNoWrite(window, settings->GetTurnOffValidateWriteConfig());
    CVOKInfoBlock* edited = windows.getInfoBlock != nullptr ? windows.getInfoBlock(window, this) : this;
    const BOOL lookupSet = windows.isLookupSet != nullptr ? windows.isLookupSet(window) : FALSE;
    if (edited != nullptr && edited != this && !lookupSet) {
      holder.Clear();
      return edited->DisplayForEdit(settings);
    }
  } else {
    if (!window->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock))) return ErrorFail();
    if (!IsWindowObject(window)) return FALSE;
  }
  if (GetEditorTitleTextID() != 0 && windows.setTitleTextID != nullptr) {
    windows.setTitleTextID(window, GetEditorTitleTextID());
  }
  auto* windowBlock = static_cast<CVOKInfoBlock*>(window);
  if (windows.showWindowDialog == nullptr) return ErrorFail();
  if (windows.showWindowDialog(window, this, settings->GetDlgParent(),
                               settings->GetHelpFileFolderRelativePath().GetCString())) {
    return TRUE;
  }
  return ErrorFailFrom(windowBlock);
}

BOOL CVOKInfoBlock::DisplayForEdit(CZZVOKInfoBlockDisplaySettings* settings) {
  if (settings == nullptr) return ErrorFail();
  if (HasExternalConfigFile()) settings->SetModifyDirect(TRUE);
  CVOKPtrAutoDeleteObjectInfoBlock copy;
  CVOKInfoBlock* target = this;
  if (!settings->GetModifyDirect()) {
    if (!CreateCopy(copy, settings)) return FALSE;
    target = copy.GetPtr();
    // The copy stands for the block's own file: a window that writes it
    // replaces the file the block read.
    target->SetConfigFileStamp(GetConfigFileStamp());
  }
  if (!target->Display(settings)) return target != this ? ErrorFailFrom(target) : FALSE;
  // A worker that holds the block finishes before it changes.
  CVOKInfoBlockLock lock(GetBusyFlag());
  if (target != this && !SetFrom(target)) return GetErrorCount() > 0 ? FALSE : ErrorFail();
  // What the window wrote is what the block now knows of its file.
  if (target != this) SetConfigFileStamp(target->GetConfigFileStamp());
  m_configured.SetValue(TRUE);
  return TRUE;
}

BOOL CVOKInfoBlock::DisplayForEditWithParent(CVOKObject* parent) {
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetDlgParent(parent);
  return DisplayForEdit(&settings);
}

BOOL CVOKInfoBlock::DisplayForEditWithClass(DWORD windowClassId) {
  return DisplayForEditWithClassAndParent(windowClassId, nullptr);
}

BOOL CVOKInfoBlock::DisplayForEditWithClassAndParent(DWORD windowClassId, CVOKObject* parent) {
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetWindowClassID(windowClassId);
  settings.SetDlgParent(parent);
  return DisplayForEdit(&settings);
}

int CVOKInfoBlock::ShowMessageBox(const CString& text, UINT type, CVOKObject* /*owner*/) {
  return MessageBoxW(nullptr, text.GetString(), nullptr, type);
}

int CVOKInfoBlock::ShowMessageBoxYesNo(DWORD textId) {
  CVOKString text;
  text.LoadResourceText(textId, this, FALSE);
  return ShowMessageBox(text.GetCString(), MB_YESNO | MB_ICONEXCLAMATION, nullptr);
}

int CVOKInfoBlock::ShowMessageBoxWarning(DWORD textId) {
  CVOKString text;
  text.LoadResourceText(textId, this, FALSE);
  return ShowMessageBox(text.GetCString(), MB_OK | MB_ICONEXCLAMATION, nullptr);
}

int CVOKInfoBlock::ShowMessageBoxInformation(DWORD textId) {
  CVOKString text;
  text.LoadResourceText(textId, this, FALSE);
  return ShowMessageBox(text.GetCString(), MB_ICONINFORMATION, nullptr);
}
