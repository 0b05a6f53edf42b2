// The product's kinds of service: the schedulers of archive files, mailboxes
// and public folders, the real-time mailbox service, the administration and
// enterprise masters, and the lists of masters. Every product service runs a
// communications processor; a scheduler also runs the assignments processor of
// its kind, on servers of the kind it processes (kServerPST, kServerExchange).
// The class IDs are those the services' configuration files and the installer
// name, so they stay fixed.
#include "product/services/service_kinds.h"

#include <string>

#include "core/strings/resource.h"
#include "directory/exchange/exchange_blocks.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime.h"
#include "service/communications/communications_processor.h"
#include "service/communications/service_master_processor.h"
#include "service/install/install_settings.h"
#include "system/shares/share_blocks.h"
#include "infoblock/block/block_display.h"

namespace {

// The kinds of server the services process.
constexpr DWORD kServerPST = 23000009;
// Given by the mailbox, public folder and real-time kinds; only the PST scheduler gives the
// constant above.
constexpr DWORD kServerExchange = 23000006;
// "Displaying this process is not offered."
constexpr DWORD kErrorNotOffered = 16000167;

}  // namespace

// The constructor takes a processor class besides the ID, so dynamic creation must supply both.
// The kinds further down whose constructor takes the ID alone choose their processor themselves
// and give none here.
IMPLEMENT_DYNCREATE_ARGS(CZIBQJService, CZIBVOKService, CZIBQJService::kClassID,
                         RUNTIME_CLASS(CZPVOKCommunicationsProcessor))

CZIBQJService::CZIBQJService(DWORD classId, const CRuntimeClass* processorClass)
    : CZIBVOKService(classId, processorClass) {}

// First link of the registration chain: a service (say 23000028) names 23000110, whose own
// override names 23000107. The schedulers and the real-time service inherit this answer.
DWORD CZIBQJService::GetMasterClassID() { return CZIBQJServiceAdminMaster::kClassID; }

// Looks upward for the server block, then among that server's direct sub-blocks for a share. Three
// outcomes: the server's settings path, the base class's folder when there is no server or no
// named share, or failure.
BOOL CZIBQJService::GetServerSettingsFolder(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* server = FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer));
  CZIBVOKShare* share = nullptr;
  // The first share found ends the search; sub-blocks of other classes cast to null and are passed
  // over. Without a server the body never runs, so share stays null.
  for (INT i = 0; server != nullptr && share == nullptr && i < server->GetSubBlockCountDirect(); ++i) {
    share = DYNAMIC_DOWNCAST(CZIBVOKShare, server->GetSubBlockAt(i));
  }
  // This also catches the missing server, which is why server may be used unchecked below. The
  // call must stay qualified: the derived GetConfigFolderPath overrides call this method, so a
  // virtual call here would recurse without end.
  if (share == nullptr || share->GetShareName().GetCString().IsEmpty()) return CZIBVOKService::GetConfigFolderPath(out);
  if (!server->ReadNamedValue(CString(u"FolderPathSettings"), &out)) return ErrorFailFrom(server);
  // Once a named share exists, an empty path is an error and not a reason to fall back to the base
  // class's folder.
  return out.IsEmpty() ? ErrorFail() : TRUE;
}

// Called from the constructors of the concrete kinds. The executable and the processed server are
// set first, so they hold even when there are no install settings and the rest is skipped.
void CZIBQJService::ApplySettings(const Settings& settings) {
  SetExecutableFilename(CString(settings.executable));
  SetServerProcessedID(settings.serverProcessedId);
  CZIBVOKServiceInstallSettings* install = GetInstallSettings();
  if (install == nullptr) return;
  install->SetPermissionsMailboxes(settings.permissionsMailboxes);
  install->SetPermissionsExchange(settings.permissionsExchange);
  // Pairs each data item name with the resource ID of its text; for the PST scheduler
  // UserNameDisplay takes 25000206 and UserAccount 25000209.
  const std::pair<const char16_t*, DWORD> names[] = {{u"UserNameDisplay", settings.userNameDisplay},
                                                     {u"UserNameFirst", settings.userNameFirst},
                                                     {u"UserNameLast", settings.userNameLast},
                                                     {u"UserAccount", settings.userAccount}};
  for (const auto& [name, textId] : names) {
    const CVOKStringResource text(textId);
    install->SetDataItemValueByName(CVOKString(CString(name)), &text);
  }
}

IMPLEMENT_DYNCREATE_ARGS(CZIBQJServiceScheduler, CZIBQJService, CZIBQJServiceScheduler::kClassID,
                         RUNTIME_CLASS(CZPVOKCommunicationsProcessor))

CZIBQJServiceScheduler::CZIBQJServiceScheduler(DWORD classId, const CRuntimeClass* processorClass)
    : CZIBQJService(classId, processorClass) {
  // Selects configuration file 1 of the class, the one kept in the folder GetConfigFolderPath
  // answers.
  SetConfigID(1);
}

BOOL CZIBQJServiceScheduler::GetConfigFolderPath(CVOKString& out) { return GetServerSettingsFolder(out); }

IMPLEMENT_DYNCREATE_ARGS(CZIBQJServiceSchedulerPST, CZIBQJServiceScheduler, CZIBQJServiceSchedulerPST::kClassID)

CZIBQJServiceSchedulerPST::CZIBQJServiceSchedulerPST(DWORD classId)
    : CZIBQJServiceScheduler(classId, RUNTIME_CLASS(CZPVOKCommunicationsProcessor)) {
  // Added after the base constructor has received the communications processor, which has to
  // remain the first child process.
  AddChildProcess(RUNTIME_CLASS(CZPQJAssignmentsProcessorPST));
  // The values are matched to the fields of Settings by position: the two flags are mailbox, then
  // Exchange permissions, followed by the display, first, last and account texts. Reordering the
  // struct would silently swap them.
  ApplySettings({u"QKSchedulerPST.exe", kServerPST, FALSE, FALSE, 25000206, 25000207, 25000208, 25000209});
}

IMPLEMENT_DYNCREATE_ARGS(CZIBQJServiceSchedulerMailbox, CZIBQJServiceScheduler, CZIBQJServiceSchedulerMailbox::kClassID)

CZIBQJServiceSchedulerMailbox::CZIBQJServiceSchedulerMailbox(DWORD classId)
    : CZIBQJServiceScheduler(classId, RUNTIME_CLASS(CZPVOKCommunicationsProcessor)) {
  AddChildProcess(RUNTIME_CLASS(CZPQJAssignmentsProcessorMailbox));
  // Unlike the PST and public folder schedulers, this kind turns on both the mailbox and the
  // Exchange permissions.
  ApplySettings({u"QKSchedulerMailbox.exe", kServerExchange, TRUE, TRUE, 25000212, 25000213, 25000214, 25000215});
}

IMPLEMENT_DYNCREATE_ARGS(CZIBQJServiceSchedulerPublicFolder, CZIBQJServiceScheduler,
                         CZIBQJServiceSchedulerPublicFolder::kClassID)

CZIBQJServiceSchedulerPublicFolder::CZIBQJServiceSchedulerPublicFolder(DWORD classId)
    : CZIBQJServiceScheduler(classId, RUNTIME_CLASS(CZPVOKCommunicationsProcessor)) {
  AddChildProcess(RUNTIME_CLASS(CZPQJAssignmentsProcessorPublicFolder));
  // Processes an Exchange server like the mailbox scheduler, yet asks for neither permission.
  ApplySettings(
      {u"QKSchedulerPublicFolder.exe", kServerExchange, FALSE, FALSE, 25000218, 25000219, 25000220, 25000221});
}

IMPLEMENT_DYNCREATE_ARGS(CZIBQJServiceRealTimeMailbox, CZIBQJService, CZIBQJServiceRealTimeMailbox::kClassID)

CZIBQJServiceRealTimeMailbox::CZIBQJServiceRealTimeMailbox(DWORD classId)
    : CZIBQJService(classId, RUNTIME_CLASS(CZPVOKCommunicationsProcessor)) {
  AddChildProcess(RUNTIME_CLASS(CZPQJAssignmentsProcessorMailboxRealTime));
  ApplySettings({u"QKRealTimeMailbox.exe", kServerExchange, TRUE, TRUE, 25000224, 25000225, 25000226, 25000227});
  // Repeated here because this class derives from CZIBQJService directly and so misses the
  // scheduler constructor that sets it.
  SetConfigID(1);
}

BOOL CZIBQJServiceRealTimeMailbox::GetConfigFolderPath(CVOKString& out) { return GetServerSettingsFolder(out); }

// Both masters are created with the master variant of the communications processor, not the one
// the services above use.
IMPLEMENT_DYNCREATE_ARGS(CZIBQJServiceEnterprise, CZIBVOKServiceEnterprise, CZIBQJServiceEnterprise::kClassID,
                         RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster))

CZIBQJServiceEnterprise::CZIBQJServiceEnterprise(DWORD classId, const CRuntimeClass* processorClass)
    : CZIBVOKServiceEnterprise(classId, processorClass) {
  // Only the executable is set: ApplySettings belongs to CZIBQJService, which the masters do not
  // derive from.
  SetExecutableFilename(CString(u"QKEnterpriseMaster.exe"));
}

IMPLEMENT_DYNCREATE_ARGS(CZIBQJServiceAdminMaster, CZIBVOKServiceAdminMaster, CZIBQJServiceAdminMaster::kClassID,
                         RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster))

CZIBQJServiceAdminMaster::CZIBQJServiceAdminMaster(DWORD classId, const CRuntimeClass* processorClass)
    : CZIBVOKServiceAdminMaster(classId, processorClass) {
  SetExecutableFilename(CString(u"QKAdminMaster.exe"));
}

DWORD CZIBQJServiceAdminMaster::GetMasterClassID() { return CZIBQJServiceEnterprise::kClassID; }

// Gives the enterprise master's class ID in decimal digits, derived from the constant so that the
// text follows it.
BOOL CZIBQJServiceAdminMaster::GetProcessedObjectText(CVOKString& out) {
  out = CVOKString(CString::FromUtf8(std::to_string(CZIBQJServiceEnterprise::kClassID)));
  return TRUE;
}

BOOL CZIBQJServiceAdminMaster::GetProcessedObject(CVOKInfoBlock*& out) {
  // The caller's pointer is overwritten even on failure, when it becomes null.
  out = GetAdminGroup();
  return out != nullptr ? TRUE : ErrorFail();
}

IMPLEMENT_DYNCREATE(CZIBQJServicesAdminMaster, CVOKInfoBlock)

CZIBQJServicesAdminMaster::CZIBQJServicesAdminMaster(DWORD classId) : CVOKInfoBlock(classId) {
  // Names the class of the list's sub-blocks; no master is created here.
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJServiceAdminMaster), 0);
}

IMPLEMENT_DYNCREATE(CZIBQJServicesMaster, CVOKInfoBlock)

CZIBQJServicesMaster::CZIBQJServicesMaster(DWORD classId) : CVOKInfoBlock(classId) {
  // The cast is unchecked, so the class created and the type cast to must be changed together.
  // Both blocks are marked as not saved, and the getters hand out these same pointers without
  // passing on ownership.
  m_enterprise = static_cast<CZIBQJServiceEnterprise*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBQJServiceEnterprise), kItemNotSaved, CString(), -1));
  m_adminMasters = static_cast<CZIBQJServicesAdminMaster*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBQJServicesAdminMaster), kItemNotSaved, CString(), -1));
}

IMPLEMENT_DYNCREATE(CZPQJServiceMasterInstall, CZPVOKServiceInstall)

CZPQJServiceMasterInstall::CZPQJServiceMasterInstall(DWORD classId) : CZPVOKServiceInstall(classId) {}

// The settings are ignored, and FALSE comes back with no error added, since the message box has
// already informed the user.
BOOL CZPQJServiceMasterInstall::Display(CZZVOKInfoBlockDisplaySettings* /*settings*/) {
  VOKShowMessageBoxInformation(*this, kErrorNotOffered);
  return FALSE;
}
