// The window services the info-block library asks for when it shows a block:
// which objects are windows, and how a window shows its dialog. The dialog
// library's start-up installs them, so blocks below the window layer show
// themselves without knowing this layer.
#include "dialog/window/window_services.h"

#include "dialog/host/dialog_hosts.h"
#include "dialog/window/window_block.h"
#include "infoblock/block/block_display.h"

namespace {

CVOKWindow* AsWindow(CVOKObject* object) { return DYNAMIC_DOWNCAST(CVOKWindow, object); }

BOOL IsWindow(const CVOKObject* object) { return DYNAMIC_DOWNCAST(CVOKWindow, object) != nullptr ? TRUE : FALSE; }

void SetNoWrite(CVOKObject* object, BOOL noWrite) {
  if (CVOKWindow* window = AsWindow(object)) window->SetNoWrite(noWrite);
}

CVOKInfoBlock* GetInfoBlock(CVOKObject* object, CVOKInfoBlock* block) {
  CVOKWindow* window = AsWindow(object);
  return window != nullptr ? window->GetInfoBlock(block) : block;
}

BOOL IsLookupSet(const CVOKObject* object) {
  const auto* window = DYNAMIC_DOWNCAST(CVOKWindow, object);
  return window != nullptr ? window->IsLookupSet() : FALSE;
}

void SetTitleTextID(CVOKObject* object, DWORD textId) {
  if (CVOKWindow* window = AsWindow(object)) window->SetTitleTextID(textId);
}

BOOL ShowWindowDialog(CVOKObject* object, CVOKInfoBlock* block, CVOKObject* parent, const CString& helpFolder) {
  CVOKWindow* window = AsWindow(object);
  if (window == nullptr) return FALSE;
  return window->ShowWindowDialog(block, parent, helpFolder);
}

// A dialog host is replaced by its top-level dialog; null keeps the object.
CVOKObject* TopLevelDialog(CVOKObject* object) {
  if (object == nullptr || VOKDialogHostShownWindow(object) == nullptr) return nullptr;
  return VOKDialogHostTopLevel(object);
}

const CRuntimeClass* InfoBlockClass(const CVOKObject* object) {
  const auto* window = DYNAMIC_DOWNCAST(CVOKWindow, object);
  return window != nullptr ? window->GetInfoBlockClass() : nullptr;
}

}  // namespace

void VOKInstallWindowServices() {
  VOKWindowServices& services = WindowServices();
  services.isWindow = &IsWindow;
  services.setNoWrite = &SetNoWrite;
  services.getInfoBlock = &GetInfoBlock;
  services.isLookupSet = &IsLookupSet;
  services.setTitleTextID = &SetTitleTextID;
  services.showWindowDialog = &ShowWindowDialog;
  services.topLevelDialog = &TopLevelDialog;
  services.infoBlockClass = &InfoBlockClass;
}
