// The windows that enter a share and a server: the share window that chooses
// between a new and an existing share, the two detail windows it opens, the
// share-creation window with its own configuration, and the server window.
//
// This file defines what share_windows.h declares. The dialog templates of its
// windows are in the resource scripts of windows/files/resources/.
#include "windows/files/share_windows.h"

#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "platform/ui/pickers.h"

// Lets a share or server be entered and runs the matching share action when a window is applied.
// The share window picks between new and existing, and its buttons lead to a detail window for
// either kind. Actions run before the base class writes, so a failed check or creation stops the
// write. Values bound through ShownItem belong to the block being edited, while those bound
// through OwnItem are held by the window.
IMPLEMENT_DYNCREATE(CZWIBVOKShare, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKShareCreate, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKShareExisting, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWVOKShareCreate, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKServer, CVOKWindow)

namespace {

// "InfoBlock" followed by the path: a data item of the shown block.
CVOKLookup ShownItem(const char16_t* path) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"InfoBlock.") + CString(path));
  return lookup;
}

// A data item of the window itself.
CVOKLookup OwnItem(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(name));
  return lookup;
}

// Runs the temporary action of the class on the share (with the destination
// when given); on failure the window takes over the share's errors.
BOOL RunShareAction(CVOKWindow& window, CVOKInfoBlock& share, const CRuntimeClass* actionClass,
                    CVOKInfoBlock* destination) {
  CVOKPtrRuntimeClass runtimeClass;
  runtimeClass.Attach(actionClass);
  // The share is both the object the action runs for and the block it works on, which is why
  // errors are collected from it. A null destination is passed on as it is, as for the access
  // check.
  if (VOKRunTempAction(share, runtimeClass, &share, destination, nullptr)) return TRUE;
  return window.ErrorFailFrom(&share);
}

}  // namespace

// --- The share window ----------------------------------------------------------------------

CZWIBVOKShare::CZWIBVOKShare(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZIBVOKShare), kTemplate, kTitleTextID), m_shareType(kTypeExisting) {
  // The choice is an item of the window, preset to the existing share; both radio buttons below
  // are bound to it and differ only in their value.
  AddDataItem(&m_shareType, u"ShareType", 1);
  AddItem(kNewRadio, OwnItem(u"ShareType"), static_cast<INT>(kTypeNew));
  AddItem(kExistingRadio, OwnItem(u"ShareType"), static_cast<INT>(kTypeExisting));
  // The lookup is the bare "InfoBlock", so a button refers to the whole shown share and not to one
  // of its items.
  AddItemButton(kNewButton, CVOKLookup(CString(u"InfoBlock")), 1000, 0, CZWIBVOKShareCreate::kClassID, FALSE);
  AddItemButton(kExistingButton, CVOKLookup(CString(u"InfoBlock")), 1000, 0, CZWIBVOKShareExisting::kClassID, FALSE);
  GetDependsOn().Add(kNewButton, kNewRadio, 0);
  GetDependsOn().Add(kExistingButton, kExistingRadio, 0);
}

CZWIBVOKShare::~CZWIBVOKShare() = default;

BOOL CZWIBVOKShare::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, block);
  if (share == nullptr) return ErrorFail();
  // An existing share only has to pass the access check and needs no server. RunShareAction has
  // already put the errors into this window, so a plain FALSE is enough.
  if (GetShareType() == kTypeExisting) {
    if (!RunShareAction(*this, *share, RUNTIME_CLASS(CZAVOKShareAccessCheck), nullptr)) return FALSE;
  } else {
    // A new share needs a server to be created on, searched for from the share through its
    // parents. Finding none, or the share itself, fails before anything is created.
    auto* server =
        DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(share, CVOKLookup(CString(u"Parent!Class=Server")), FALSE));
    if (server == nullptr || server == share) return ErrorFail();
    if (!RunShareAction(*this, *share, RUNTIME_CLASS(CZAVOKShareCreate), server)) return FALSE;
  }
  // Reached only after the check or the creation succeeded.
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- A new share ---------------------------------------------------------------------------

CZWIBVOKShareCreate::CZWIBVOKShareCreate(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZIBVOKShare), kTemplate, kTitleTextID), m_subfolder(FALSE) {
  AddDataItem(&m_subfolder, u"Subfolder", 0);
  AddItemCombo(kDriveCombo, ShownItem(u"DriveLetter"), FALSE);
  SetComboSelectionsDrives(kDriveCombo);
  AddItem(kNameEdit, ShownItem(u"ShareName"), kVOKNoSelectionIndex);
  AddItem(kRemarksEdit, ShownItem(u"Remarks"), kVOKNoSelectionIndex);
  // Two items are called "Subfolder": the box is bound to the window's own flag, the edit below to
  // "InfoBlock.Subfolder", the text in the share. Mixing up OwnItem and ShownItem here would bind
  // a control to the wrong one.
  AddItem(kSubfolderCheck, OwnItem(u"Subfolder"), kVOKNoSelectionIndex);
  AddItem(kSubfolderEdit, ShownItem(u"Subfolder"), kVOKNoSelectionIndex);
  // The edit, its label and the browse button all follow the box; OK follows the share's name
  // instead.
  GetDependsOn().Add(kSubfolderEdit, kSubfolderCheck, 0);
  GetDependsOn().Add(kSubfolderLabel, kSubfolderCheck, 0);
  GetDependsOn().Add(kSubfolderBrowse, kSubfolderCheck, 0);
  GetDependsOn().Add(IDOK, kNameEdit, 0);
}

BOOL CZWIBVOKShareCreate::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, block);
  if (share == nullptr) return ErrorFail();
  // The flag is not part of the share, so it is worked out from the text: a share with the
  // sub-folder "Data" opens with the box ticked, one with a null or empty text keeps the FALSE
  // from the constructor.
  if (!share->IsDataItemNullOrEmpty(CString(u"Subfolder"))) m_subfolder.SetValue(TRUE);
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWIBVOKShareCreate::CheckItem(CVOKInfoBlock* block, CVOKObject* /*parent*/) {
  // A ticked box leaves the text as entered, even when it is empty.
  if (m_subfolder.GetValue()) return TRUE;
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, block != nullptr ? block : GetShownBlock());
  if (share == nullptr) return ErrorFail();
  const CVOKString empty;
  // With the box unticked the sub-folder is emptied, so a text typed before the box was cleared
  // does not stay in the share.
  if (!share->SetDataItemValueByName(CVOKString(u"Subfolder"), &empty)) return ErrorFail();
  return TRUE;
}

// --- An existing share ---------------------------------------------------------------------

CZWIBVOKShareExisting::CZWIBVOKShareExisting(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZIBVOKShare), kTemplate, kTitleTextID) {
  AddItem(kNameEdit, ShownItem(u"ShareName"), kVOKNoSelectionIndex);
  AddItem(kSubfolderEdit, ShownItem(u"Subfolder"), kVOKNoSelectionIndex);
  GetDependsOn().Add(IDOK, kNameEdit, 0);
}

// Applying only checks that the share can be reached, and the result of that check is the result
// of the method. The base class is not called, and there is no fallback to the shown block, so a
// null block fails.
BOOL CZWIBVOKShareExisting::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* /*parent*/) {
  auto* share = DYNAMIC_DOWNCAST(CZIBVOKShare, block);
  if (share == nullptr) return ErrorFail();
  return RunShareAction(*this, *share, RUNTIME_CLASS(CZAVOKShareAccessCheck), nullptr);
}

// --- The share-creation window -------------------------------------------------------------

CZWVOKShareCreate::CZWVOKShareCreate(DWORD classId)
    : CVOKWindow(classId, RUNTIME_CLASS(CZIBVOKShare), kTemplate, kTitleTextID) {
  // The creating action is a sub-block of the window and lives as long as it does, unlike the
  // temporary actions run by RunShareAction.
  AddSubBlock(&m_create, 0);
  SetConfigID(1);
  // Reading and writing both use a lookup made from this window's runtime class, so the two must
  // stay alike for saved values to be found again.
  const CVOKLookup own(GetRuntimeClass());
  AddReadConfigLookup(own, FALSE, FALSE);
  AddWriteConfigLookup(own, FALSE, FALSE);
  AddItem(kDriveControl, ShownItem(u"Share.DriveLetter"), kVOKNoSelectionIndex);
}

BOOL CZWVOKShareCreate::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  CVOKInfoBlock* shown = block != nullptr ? block : GetShownBlock();
  if (shown == nullptr) return ErrorFail();
  // The share is created before the configuration is written; if that fails, the write is skipped
  // and the errors come from the action itself.
  if (!m_create.Run(shown, FALSE)) return ErrorFailFrom(&m_create);
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- The server window ---------------------------------------------------------------------

CZWIBVOKServer::CZWIBVOKServer() : CZWIBVOKServer(RUNTIME_CLASS(CZIBVOKADServer), kTitleTextID) {}

// Takes the class of the shown block and the title from the caller, so the same template can serve
// other kinds of server. The block needs a "DisplayName" item, as the name edit is bound to it.
CZWIBVOKServer::CZWIBVOKServer(const CRuntimeClass* shownClass, DWORD titleTextId)
    : CVOKWindow(0, shownClass, kTemplate, titleTextId) {
  AddItem(kNameEdit, ShownItem(u"DisplayName"), kVOKNoSelectionIndex);
}
