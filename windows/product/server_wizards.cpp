// The wizards that add an archive-file server and an Exchange server (the
// server's name, its share when its folder does not exist yet, and the
// server's active archive files or its permissions processing), and the page
// and one-page window that edit how a server's permissions are processed.
//
// This file defines what server_wizards.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/product/resources/.
#include "windows/product/server_wizards.h"

#include "directory/accounts/ad_settings.h"
#include "directory/objects/ad_object.h"
#include "engine/file_conditions.h"
#include "engine/info_block_conditions.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/storage/config_road.h"
#include "product/services/server_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/shares/share_blocks.h"
#include "windows/product/server_steps.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZIGQJPSTServer, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGQJPSTServerName, CZWGVOKComputer)
IMPLEMENT_DYNCREATE(CZWGQJPSTServerShare, CZWGVOKShareCreate)
IMPLEMENT_DYNCREATE(CZIGQJExchangeServer, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGQJExchangeServerName, CZWGVOKServerExchange)
IMPLEMENT_DYNCREATE(CZWGQJExchangeServerShare, CZWGVOKShareCreate)
IMPLEMENT_DYNCREATE(CZWGQJServerPermissionsProcessing, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWIBQJServerPermissionsProcessing, CZWVOKWizardStepSingle)

namespace {

// From a page: the server the guide edits, then its sub-block of the class.
CVOKLookup ServerWizardPart(DWORD guideClassId, const CRuntimeClass* partClass) {
  CVOKLookup lookup(CString(u"Parent!Class=") + CString::FromUtf8(std::to_string(guideClassId)) +
                    CString(u".InfoBlock"));
  lookup.AddClassItem(partClass);
  return lookup;
}

// The share page, left out while the share's folder exists.
void AddServerSharePage(CVOKWindowGuide& guide, const CRuntimeClass* stepClass) {
  const CVOKLookup share = ServerWizardPart(guide.GetClassID(), RUNTIME_CLASS(CZIBVOKShare));
  guide.AddStep(CString(u"Share"), stepClass, share, -1);
  CVOKPtrAutoDeleteObject exists;
  exists.HoldObject(new CZEVOKFileFolderExists(), TRUE);
  guide.AddStepException(CString(u"Share"), exists, share);
}

// Fails the page with the code when another server beside the block has
// its display name.
BOOL CheckServerNameUnique(CVOKWindowStep& step, CVOKInfoBlock* block, DWORD takenCode) {
  if (block == nullptr) return step.ErrorFail();
  CZCVOKInfoBlockSubBlockDisplayNameIsUnique unique;
  BOOL isUnique = FALSE;
  if (!unique.Evaluate(block, isUnique)) return step.ErrorFailFrom(&unique);
  if (!isUnique) return step.ErrorFailCode(takenCode, 0, block);
  return TRUE;
}

// Runs the guide; ended without OK, what its share and permissions pages
// made is removed (the guide's errors then name what stayed), else kept.
template <class Guide>
BOOL ShowRemovingWhenCancelled(Guide& guide, CVOKObject* object, CVOKObject* parent, const CString& helpFolder) {
  auto* share = DYNAMIC_DOWNCAST(CZWGVOKShareCreate, guide.FindStep(CString(u"Share")));
  auto* permissions =
      DYNAMIC_DOWNCAST(CZWGQJServerPermissionsProcessing, guide.FindStep(CString(u"PermissionsProcessing")));
  const auto forget = [&] {
    if (share != nullptr) share->ForgetMade();
    if (permissions != nullptr) permissions->ForgetMade();
  };
  forget();
  if (guide.CVOKWindowGuide::ShowWindowDialog(object, parent, helpFolder)) {
    forget();
    return TRUE;
  }
  if (permissions != nullptr && !permissions->RemoveMade()) guide.AppendErrorsFrom(permissions);
  if (share != nullptr && !share->RemoveMade()) guide.AppendErrorsFrom(share);
  forget();
  return FALSE;
}

}  // namespace

// --- Archive-file servers ------------------------------------------------------------------------

CZIGQJPSTServer::CZIGQJPSTServer()
    : CVOKWindowGuide(TRUE, kClassID, RUNTIME_CLASS(CZIBQJPSTServer), kTitleTextID, TRUE) {
  SetWelcomeFile(CString(kWelcomeFile));
  AddStep(CString(u"ServerName"), RUNTIME_CLASS(CZWGQJPSTServerName), CVOKLookup(), -1);
  AddServerSharePage(*this, RUNTIME_CLASS(CZWGQJPSTServerShare));
  AddStep(CString(u"ActivePSTFiles"), RUNTIME_CLASS(CZWGQJPSTServerActivePSTFiles),
          ServerWizardPart(GetClassID(), RUNTIME_CLASS(CZIBQJPSTFilesActive)), -1);
}

CZIGQJPSTServer::~CZIGQJPSTServer() = default;

BOOL CZIGQJPSTServer::ShowWindowDialog(CVOKObject* object, CVOKObject* parent, const CString& helpFolder) {
  return ShowRemovingWhenCancelled(*this, object, parent, helpFolder);
}

CZWGQJPSTServerName::CZWGQJPSTServerName()
    : CZWGVOKComputer(kClassID, RUNTIME_CLASS(CZIBQJPSTServer), kTitleTextID,
                      CString(u"QK Wizard Server PST Name.dat")) {}

BOOL CZWGQJPSTServerName::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (!CheckServerNameUnique(*this, block, kNameTakenCode)) return FALSE;
  return CZWGVOKComputer::WriteListedConfigs(block, parent);
}

CZWGQJPSTServerShare::CZWGQJPSTServerShare()
    : CZWGVOKShareCreate(kClassID, RUNTIME_CLASS(CZIBVOKShare), kTitleTextID,
                         CString(u"QK Server PST Share Welcome.dat")) {}

// --- Exchange servers ----------------------------------------------------------------------------

CZIGQJExchangeServer::CZIGQJExchangeServer()
    : CVOKWindowGuide(TRUE, kClassID, RUNTIME_CLASS(CZIBQJExchangeServer), kTitleTextID, TRUE) {
  SetWelcomeFile(CString(kWelcomeFile));
  AddStep(CString(u"ServerName"), RUNTIME_CLASS(CZWGQJExchangeServerName), CVOKLookup(), -1);
  AddServerSharePage(*this, RUNTIME_CLASS(CZWGQJExchangeServerShare));
  // The page shows the server's own settings (named from the guide as the
  // other pages' blocks are: a step's own class alone does not find a
  // sub-block of the guide's block).
  AddStep(CString(u"PermissionsProcessing"), RUNTIME_CLASS(CZWGQJServerPermissionsProcessing),
          ServerWizardPart(GetClassID(), RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing)), -1);
}

BOOL CZIGQJExchangeServer::ShowWindowDialog(CVOKObject* object, CVOKObject* parent, const CString& helpFolder) {
  return ShowRemovingWhenCancelled(*this, object, parent, helpFolder);
}

CZWGQJExchangeServerName::CZWGQJExchangeServerName()
    : CZWGVOKServerExchange(kClassID, RUNTIME_CLASS(CZIBQJExchangeServer), kTitleTextID) {
  SetItemTextResourceFile(kPageFileText, CString(u"QK Wizard Server Exchange Name.dat"));
}

BOOL CZWGQJExchangeServerName::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (!CheckServerNameUnique(*this, block, kNameTakenCode)) return FALSE;
  return CZWGVOKServerExchange::WriteListedConfigs(block, parent);
}

CZWGQJExchangeServerShare::CZWGQJExchangeServerShare()
    : CZWGVOKShareCreate(kClassID, RUNTIME_CLASS(CZIBVOKShare), kTitleTextID,
                         CString(u"QK Wizard Server Exchange Share Welcome.dat")) {
  SetCreateWindowTextID(kCreateWindowTextID);
  SetExistingWindowTextID(kExistingWindowTextID);
}

// --- Permissions processing ----------------------------------------------------------------------

CZWGQJServerPermissionsProcessing::CZWGQJServerPermissionsProcessing()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing), kTemplate, kTitleTextID) {
  AddItem(kGroupRadio, VOKEditedPath(u"Type"), 0);
  AddItem(kCurrentUserRadio, VOKEditedPath(u"Type"), 1);
  // The settings' group is their one sub-block of its class.
  const CVOKLookup group = VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKADGroup));
  CVOKLookup groupName = group;
  groupName.AddPathText(CString(u"DisplayName"));
  AddItem(kGroupName, groupName, kVOKNoSelectionIndex);
  AddItemButton(kGroupButton, group, 1000, 0, 0, FALSE);
  // The group's controls serve the group choice only.
  GetDependsOn().Add(kGroupLabel, kGroupRadio, 0);
  GetDependsOn().Add(kGroupName, kGroupRadio, 0);
  GetDependsOn().Add(kGroupButton, kGroupRadio, 0);
}

BOOL CZWGQJServerPermissionsProcessing::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* settings = DYNAMIC_DOWNCAST(CZIBVOKADServerPermissionsProcessing, block);
  if (settings == nullptr || settings->GetParent() == nullptr) return ErrorFail();
  if (!VOKConfigReadIfNeeded(*settings, CString(), TRUE)) return ErrorFailFrom(settings);
  // Settings never saved for this server start with a group to choose.
  BOOL exists = FALSE;
  if (!VOKConfigFileExists(*settings, exists) || !exists) {
    settings->ClearErrors();
    settings->GetType().SetValue(0);
  }
  const BOOL pst = settings->GetParent()->IsKindOf(RUNTIME_CLASS(CZIBQJPSTServer));
  SetItemText(kInfoText, VOKResourcePagePlaceholder(CString(u"QK Server Permissions Processing Info.dat")));
  SetItemText(kCurrentUserText,
              VOKResourcePagePlaceholder(CString(u"QK Server Permissions Processing Info Current User.dat")));
  SetItemText(kGroupInfoText,
              VOKResourcePagePlaceholder(CString(pst ? u"QK Server Permissions Processing Info Group PST.dat"
                                                     : u"QK Server Permissions Processing Info Group Exchange.dat")));
  SetItemText(
      kCurrentUserInfoText,
      VOKResourcePagePlaceholder(CString(pst ? u"QK Server Permissions Processing Info Current User PST.dat"
                                             : u"QK Server Permissions Processing Info Current User Exchange.dat")));
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}

BOOL CZWGQJServerPermissionsProcessing::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* settings = DYNAMIC_DOWNCAST(CZIBVOKADServerPermissionsProcessing, block);
  if (settings == nullptr) return ErrorFail();
  const CZIBVOKADGroup& group = settings->GetGroup();
  const BOOL noGroup = group.GetObjectGUID().IsEmpty() && group.GetDN().GetCString().IsEmpty();
  if (settings->GetType().GetValue() == 0 && noGroup) return ErrorFailContext(kNoGroupCode);
  // A file that cannot be told there is taken as missing, as on reading.
  BOOL existed = FALSE;
  if (!VOKConfigFileExists(*settings, existed)) settings->ClearErrors();
  CVOKString path;
  if (!existed && !VOKGetConfigFileFullPath(*settings, path)) return ErrorFailFrom(settings);
  if (!settings->SaveConfig(FALSE)) return ErrorFailFrom(settings);
  if (!existed) m_madeFile = path.GetCString();
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

BOOL CZWGQJServerPermissionsProcessing::RemoveMade() {
  if (m_madeFile.IsEmpty()) return TRUE;
  CVOKFileSystem fileSystem;
  CZIBVOKFile file;
  file.SetFullPath(m_madeFile);
  if (!fileSystem.FileDelete(&file)) return ErrorFailFrom(&fileSystem);
  m_madeFile = CString();
  return TRUE;
}

CZWIBQJServerPermissionsProcessing::CZWIBQJServerPermissionsProcessing()
    : CZWVOKWizardStepSingle(kClassID, RUNTIME_CLASS(CZWGQJServerPermissionsProcessing)) {}
