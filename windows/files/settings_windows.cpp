// The editor windows of a web folder, of the application's global settings and
// of the options for files that exist already at their destination.
//
// This file defines what settings_windows.h declares. The dialog templates of
// its windows are in the resource scripts of windows/files/resources/.
#include "windows/files/settings_windows.h"

#include "infoblock/rules/block_rules.h"
#include "platform/ui/pickers.h"
#include "service/app.h"
#include "config/files/file_tree_actions.h"
#include "system/shares/web_folders.h"

// Ties dialog controls to data through lookups and carries values over when a window opens or is
// applied. The web folder window edits the shown folder directly, and applying it runs an action
// on the folder's server. The global settings window has one box that stands for one value of the
// console update type, so reading and writing translate between the two. The step for files of the
// same name consists of bindings and dependencies alone.
IMPLEMENT_DYNCREATE(CZWIBVOKFolderWeb, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKAppGlobalSettings, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWTVOKFileOptionsDuplicate, CVOKWindowStep)

namespace {

// Makes a lookup that starts at the shown block: u"WebSiteName" becomes "InfoBlock.WebSiteName".
CVOKLookup ShownSetting(const char16_t* path) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"InfoBlock.") + CString(path));
  return lookup;
}

}  // namespace

// --- The web folder ------------------------------------------------------------------------

CZWIBVOKFolderWeb::CZWIBVOKFolderWeb(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZIBVOKFolderWeb), kTemplate, kTitleTextID) {
  AddItem(kServerEdit, ShownSetting(u"WebServer.DisplayName"), kVOKNoSelectionIndex);
  AddItem(kSiteEdit, ShownSetting(u"WebSiteName"), kVOKNoSelectionIndex);
  AddItem(kSubfolderEdit, ShownSetting(u"SubfolderPath"), kVOKNoSelectionIndex);
  // OK follows the server's name and the site.
  GetDependsOn().Add(IDOK, kServerEdit, 1);
  GetDependsOn().Add(IDOK, kSiteEdit, 1);
}

// Accepts any input without looking at the block; a missing server name or site is held back by
// the dependencies of OK set in the constructor.
BOOL CZWIBVOKFolderWeb::CheckItem(CVOKInfoBlock* /*block*/, CVOKObject* /*parent*/) { return TRUE; }

BOOL CZWIBVOKFolderWeb::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* /*parent*/) {
  // Without a block the shown one is used; a block of another class ends in a failure.
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKFolderWeb, block != nullptr ? block : GetShownBlock());
  if (folder == nullptr) return ErrorFail();
  CVOKInfoBlock* server = folder->GetServer();
  if (server == nullptr) return ErrorFail();
  CVOKPtrRuntimeClass actionClass;
  actionClass.Attach(RUNTIME_CLASS(CZAVOKIISServerPathWWWRootRead));
  // The action runs for the folder, so its errors are fetched from there. The base class is not
  // called on success.
  if (!VOKRunTempAction(*folder, actionClass, server, nullptr, nullptr)) return ErrorFailFrom(folder);
  return TRUE;
}

// --- The global settings -------------------------------------------------------------------

CZWIBVOKAppGlobalSettings::CZWIBVOKAppGlobalSettings(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZIBVOKAppSettings), kTemplate, kTitleTextID), m_never(FALSE) {
  // The box is an item of the window, not of the settings, so its lookup has no "InfoBlock." in
  // front.
  AddDataItem(&m_never, u"ConsoleUpdateNever", 0);
  CVOKLookup own;
  own.AddPathText(CString(u"ConsoleUpdateNever"));
  AddItem(kNeverCheck, own, kVOKNoSelectionIndex);
}

BOOL CZWIBVOKAppGlobalSettings::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* settings = DYNAMIC_DOWNCAST(CZIBVOKAppSettings, block);
  if (settings == nullptr) return ErrorFail();
  // Type 2 ticks the box; 0 and 1 leave the FALSE from the constructor.
  if (settings->GetConsoleUpdateType() == kUpdateNever) m_never.SetValue(TRUE);
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWIBVOKAppGlobalSettings::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* settings = DYNAMIC_DOWNCAST(CZIBVOKAppSettings, block);
  if (settings == nullptr) return ErrorFail();
  // An unticked box resets the type only if it was 2. A type of 1 therefore stays 1, and the kind
  // of restart chosen elsewhere is not lost.
  if (m_never.GetValue()) {
    settings->SetConsoleUpdateType(kUpdateNever);
  } else if (settings->GetConsoleUpdateType() == kUpdateNever) {
    settings->SetConsoleUpdateType(kUpdateDefault);
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- Files of the same name ----------------------------------------------------------------

CZWTVOKFileOptionsDuplicate::CZWTVOKFileOptionsDuplicate(DWORD classId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKFileOptionsDuplicate), kTemplate, kTitleTextID) {
  AddItem(kSequenceRadio, ShownSetting(u"Type"), 0);
  AddItem(kNewerOnlyRadio, ShownSetting(u"Type"), 1);
  AddItem(kPrefaceCheck, ShownSetting(u"PrefaceSequence"), kVOKNoSelectionIndex);
  AddItem(kPrefaceText, ShownSetting(u"PrefaceSequenceText"), kVOKNoSelectionIndex);
  // The dependencies form a chain: the text follows the box, and the box follows the radio button
  // of the numbered name.
  GetDependsOn().Add(kPrefaceCheck, kSequenceRadio, 0);
  GetDependsOn().Add(kPrefaceText, kPrefaceCheck, 0);
}
