// Showing an info block in a window: the display settings and Display, which
// picks the window class from the settings' "IDW", else the block's editor
// window, else the window the class registry links to its class, and writes the
// choice back into "IDW". A block with no window answers FALSE without an error
// record; a window's failure or cancel answers FALSE with its errors. The
// windows themselves come through the WindowServices seam.
#include "infoblock/block/block_display.h"

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/file_services.h"
#include "platform/ui/pickers.h"
#include "infoblock/block/infoblock_config.h"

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

// Shows the block in the window of the settings' "IDW" (else the block's
// editor window class, else the class registry's window linked to its
// class; the choice is written back into "IDW"). No window class, or a
// class that makes no window: FALSE without an error record. A window
// that edits another block for this one shows that block for editing.
// The window's failure or cancel: FALSE with its errors.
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
    if (classId == kVOKFileWindowClassID) return DisplayFileBlock(this, settings);
    const CRuntimeClass* windowClass = ClassRegistryGetClass(classId);
    if (windowClass == nullptr || !holder.CreateObjectOfClass(CVOKPtrRuntimeClass(windowClass))) return FALSE;
    window = holder.GetPtr();
    if (!IsWindowObject(window)) return FALSE;
    if (windows.setNoWrite != nullptr) windows.setNoWrite(window, settings->GetTurnOffValidateWriteConfig());
    CVOKInfoBlock* edited = windows.getInfoBlock != nullptr ? windows.getInfoBlock(window, this) : this;
    const BOOL lookupSet = windows.isLookupSet != nullptr ? windows.isLookupSet(window) : FALSE;
    if (edited != nullptr && edited != this && !lookupSet) {
      holder.Clear();
      return VOKDisplayForEdit(*edited, settings);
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

BOOL VOKDisplayForEdit(CVOKInfoBlock& block, CZZVOKInfoBlockDisplaySettings* settings) {
  if (settings == nullptr) return block.ErrorFail();
  if (VOKHasExternalConfigFile(block)) settings->SetModifyDirect(TRUE);
  CVOKPtrAutoDeleteObjectInfoBlock copy;
  CVOKInfoBlock* target = &block;
  if (!settings->GetModifyDirect()) {
    if (!block.CreateCopy(copy, settings)) return FALSE;
    target = copy.GetPtr();
    // The copy stands for the block's own file: a window that writes it
    // replaces the file the block read.
    target->SetConfigFileStamp(block.GetConfigFileStamp());
  }
  if (!target->Display(settings)) return target != &block ? block.ErrorFailFrom(target) : FALSE;
  // A worker that holds the block finishes before it changes.
  CVOKInfoBlockLock lock(block.GetBusyFlag());
  if (target != &block && !block.SetFrom(target)) return block.GetErrorCount() > 0 ? FALSE : block.ErrorFail();
  // What the window wrote is what the block now knows of its file.
  if (target != &block) block.SetConfigFileStamp(target->GetConfigFileStamp());
  block.SetConfigured(TRUE);
  return TRUE;
}

BOOL VOKDisplayForEditWithParent(CVOKInfoBlock& block, CVOKObject* parent) {
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetDlgParent(parent);
  return VOKDisplayForEdit(block, &settings);
}

BOOL VOKDisplayForEditWithClass(CVOKInfoBlock& block, DWORD windowClassId) {
  return VOKDisplayForEditWithClassAndParent(block, windowClassId, nullptr);
}

BOOL VOKDisplayForEditWithClassAndParent(CVOKInfoBlock& block, DWORD windowClassId, CVOKObject* parent) {
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetWindowClassID(windowClassId);
  settings.SetDlgParent(parent);
  return VOKDisplayForEdit(block, &settings);
}

int VOKShowMessageBox(const CString& text, UINT type, CVOKObject* /*owner*/) {
  return MessageBoxW(nullptr, text.GetString(), nullptr, type);
}

namespace {

int ShowResourceText(CVOKInfoBlock& block, DWORD textId, UINT type) {
  CVOKString text;
  text.LoadResourceText(textId, &block, FALSE);
  return VOKShowMessageBox(text.GetCString(), type, nullptr);
}

}  // namespace

int VOKShowMessageBoxYesNo(CVOKInfoBlock& block, DWORD textId) {
  return ShowResourceText(block, textId, MB_YESNO | MB_ICONEXCLAMATION);
}

int VOKShowMessageBoxWarning(CVOKInfoBlock& block, DWORD textId) {
  return ShowResourceText(block, textId, MB_OK | MB_ICONEXCLAMATION);
}

int VOKShowMessageBoxInformation(CVOKInfoBlock& block, DWORD textId) {
  return ShowResourceText(block, textId, MB_ICONINFORMATION);
}

void VOKShowErrors(const CVOKInfoBlock* block, LPARAM /*extra*/) {
  if (block == nullptr) return;
  CVOKString text;
  block->GetErrorsText(text, FALSE, FALSE);
  // The service's message display shows nothing: the text goes nowhere
  // unless a program with a person at its windows shows it.
  if (text.IsEmpty()) return;
  if (const auto show = WindowServices().showMessage) show(text.GetCString());
}

void CVOKInfoBlock::UpdateSummaryItems(CVOKInfoBlock* /*columns*/) {}
