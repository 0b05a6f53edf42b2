// The guide that takes a service off its server: whether its directory user
// goes too (only for a service whose installation created it), a summary, and
// the removal itself.
//
// This file defines what uninstall_guide.h declares. The dialog templates of
// its windows are in the resource scripts of windows/service/resources/.
#include "windows/service/uninstall_guide.h"

#include <string>

#include "service/install/install_settings.h"

IMPLEMENT_DYNCREATE(CZIGVOKServiceUninstall, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGVOKServiceUninstallUser, CVOKWindowStep)

namespace {

// From a step: up to the guide (any guide), then the path.
CVOKLookup UninstallGuidePath(const char16_t* path) {
  CVOKLookup lookup;
  CString text = CString(u"Parent!Class=") + CString::FromAscii(std::to_string(CVOKWindowGuide::kClassID).c_str());
  if (path != nullptr) text += CString(u".") + CString(path);
  lookup.AddPathText(text);
  return lookup;
}

}  // namespace

CZIGVOKServiceUninstall::CZIGVOKServiceUninstall(DWORD classId)
    : CVOKWindowGuide(FALSE, classId, RUNTIME_CLASS(CZIBVOKService), kTitleTextID) {
  AddSubBlock(&m_uninstall, 1);
  // Applying the guide writes the service block with the choices made.
  AddWriteConfigLookup(CVOKLookup(RUNTIME_CLASS(CZIBVOKService)), TRUE, FALSE);
}

CZIGVOKServiceUninstall::~CZIGVOKServiceUninstall() { RemoveSubBlock(&m_uninstall); }

BOOL CZIGVOKServiceUninstall::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, block);
  if (service == nullptr) return ErrorFail();
  CZIBVOKServiceUninstallSettings* uninstall = service->GetUninstallSettings();
  CZIBVOKServiceInstallSettings* install = service->GetInstallSettings();
  if (uninstall == nullptr || install == nullptr) return ErrorFail();
  SetWelcomeFile(uninstall->GetWelcomeTemplate().GetCString());
  // Only a directory user the installation created may be deleted.
  if (install->GetAccountCreate()) {
    if (FindStep(CString(u"StepDeleteUser")) == nullptr &&
        AddStep(CString(u"StepDeleteUser"), RUNTIME_CLASS(CZWGVOKServiceUninstallUser), CVOKLookup(), -1) == nullptr) {
      return ErrorFail();
    }
  } else {
    uninstall->SetAccountDelete(FALSE);
  }
  // The summary page's texts are expanded against the service.
  if (FindStep(CString(u"Summary")) == nullptr &&
      AddStepResourceText(CString(u"Summary"), uninstall->GetSummaryTemplate().GetCString(), kSummaryTitleTextID,
                          kSummarySecondTextID, UninstallGuidePath(u"InfoBlock"),
                          RUNTIME_CLASS(CZWGVOKTextScroll)) == nullptr) {
    return ErrorFail();
  }
  if (FindStep(CString(u"ProcessRun")) == nullptr) {
    // The run page runs a copy of the block it shows: the guide's removal,
    // which works on the service the guide shows.
    CVOKLookup process = UninstallGuidePath(nullptr);
    process.AddClassItem(RUNTIME_CLASS(CZPVOKServiceUninstall));
    if (AddStepProcessRunNoProgress(CString(u"ProcessRun"), process, 0, process) == nullptr) {
      return ErrorFail();
    }
  }
  return CVOKWindowGuide::ReadListedConfigs(block, parent);
}

CZWGVOKServiceUninstallUser::CZWGVOKServiceUninstallUser()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKService), kTemplate, kTitleTextID) {
  CVOKLookup check;
  check.AddPathText(CString(u"InfoBlock.ServiceUninstallSettings.AccountDelete"));
  AddItem(kDeleteCheck, check, kVOKNoSelectionIndex);
}
