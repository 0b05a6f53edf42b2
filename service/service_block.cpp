// The service info block: what the suite knows of one service, here or on
// another server (names, files, state, its service control handle and the child
// processes its service process starts), and the list of service blocks. Its
// summary values answer the "unknown" or "not available" texts when the manager
// or the directory cannot be reached or the service runs as the system, so a
// list of services shows every service even then.
#include "service/service_block.h"

#include <memory>

#include "infoblock/block/names.h"
#include "infoblock/rules/action_process.h"
#include "engine/assignment.h"
#include "engine/schedule.h"
#include "service/app.h"
#include "service/assignments_processor.h"
#include "service/install/install_settings.h"
#include "service/service_control.h"
#include "service/service_processor.h"
#include "system/files/pst_files.h"
#include "system/shares/share_blocks.h"

namespace {

// Texts of "SummaryStatus" and of an unknown value.
constexpr DWORD kTextStatusRunning = 15000314;
constexpr DWORD kTextStatusStopped = 15000315;
constexpr DWORD kTextStatusPaused = 15000316;
constexpr DWORD kTextStatusNotFound = 15000313;
constexpr DWORD kTextStatusUnknown = 15000317;
constexpr DWORD kTextValueUnknown = 15001778;
// The directory summary of a service that runs as the system, or whose
// directory cannot be reached.
constexpr DWORD kTextValueNotAvailable = 15001777;
// The settings folder's name.
constexpr DWORD kTextFolderSettings = 15000459;
// The directory user of the account (the directory layer's class).
constexpr DWORD kDirectoryUserClassID = 13000047;
// The condition whether the directory can be reached (the directory layer's).
constexpr DWORD kDirectoryAvailableClassID = 14000269;
// The directory server block (the directory layer's class).
constexpr DWORD kDirectoryServerClassID = 13000051;

}  // namespace

// The plain service block runs one idle processor until the communications
// processors exist.
IMPLEMENT_DYNCREATE_ARGS(CZIBVOKService, CVOKInfoBlock, CZIBVOKService::kClassID, RUNTIME_CLASS(CZPVOKServiceProcessor))

CZIBVOKService::CZIBVOKService(DWORD classId, const CRuntimeClass* processorClass) : CVOKInfoBlock(classId) {
  AddDataItem(&m_nameShort, u"ServiceNameShort", kItemSaved);
  AddDataItem(&m_displayName, u"DisplayName", kItemSaved);
  AddDataItem(&m_displayName, u"ServiceNameDisplay", kItemNotSaved);
  AddDataItem(&m_executableFilename, u"ServiceExecutableFilename", kItemSaved);
  AddDataItem(&m_fileFolder, u"ServiceFileFolder", kItemSaved);
  AddDataItem(&m_folderInstalled, u"ServiceFolderInstalledFullPath", kItemNotSaved);
  AddDataItem(&m_version, u"ServiceVersion", kItemNotSaved);
  AddDataItem(&m_serverProcessedId, u"ServerProcessedID", kItemNotSaved);
  AddDataItem(&m_serviceStatus, u"ServiceStatus", kItemNotSaved);
  AddDataItem(&m_interface, u"Interface", kItemNotSaved);

  // The server and the share through which the service's folder is reached
  // are kept with the service; a file written before they were kept reads
  // them as empty.
  m_serverService = CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), kItemSaved, u"ServerService", -1);
  if (m_serverService != nullptr) {
    const CVOKString empty;
    for (const char16_t* name : {u"DisplayName", u"displayName", u"distinguishedName", u"objectGUID"}) {
      m_serverService->AddDataItemCopy(&empty, name, kItemSaved);
    }
  }
  if (m_serverService != nullptr) {
    m_shareService = static_cast<CZIBVOKShare*>(
        m_serverService->CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), kItemSaved, u"ShareService", -1));
  }
  m_installSettings = static_cast<CZIBVOKServiceInstallSettings*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceInstallSettings), kItemSaved, u"ServiceInstallSettings", -1));
  m_uninstallSettings = static_cast<CZIBVOKServiceUninstallSettings*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceUninstallSettings), kItemSaved, u"ServiceUninstallSettings", -1));
  m_installLog = CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceInstallLog), kItemNotSaved, CString(), -1);
  m_uninstallLog = CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceUninstallLog), kItemNotSaved, CString(), -1);
  m_services = static_cast<CZIBVOKServices*>(CreateSubBlock(RUNTIME_CLASS(CZIBVOKServices), kItemSaved, CString(), -1));
  m_mailLogonSettings =
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSessionLogonSettings), kItemSaved, u"MailSessionLogonSettings", -1);
  const CRuntimeClass* userClass = CVOKPtrRuntimeClass(kDirectoryUserClassID).GetClass();
  if (userClass != nullptr && userClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) {
    CreateSubBlock(userClass, kItemSaved, CString(), -1);
  }
  AddChildProcess(processorClass);
}

CVOKInfoBlock* CZIBVOKService::GetDirectoryUser() const {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = GetSubBlockAt(i);
    if (block != nullptr && block->GetClassID() == kDirectoryUserClassID) return block;
  }
  return nullptr;
}

BOOL CZIBVOKService::ComputeExecutableFolder(CString& folder) {
  folder = CString();
  if (m_shareService == nullptr) return ErrorFail();
  CVOKString share;
  if (!m_shareService->ReadNamedValue(u"FullPath", &share)) return ErrorFailFrom(m_shareService);
  CString services;
  if (share.IsEmpty() || !GetAppFolderName(u"FolderPathServices", services) || services.IsEmpty() ||
      m_fileFolder.IsEmpty()) {
    return ErrorFail();
  }
  folder = VOKWithTrailingBackslash(share.GetCString()) + services + u"\\" + m_fileFolder.GetCString() + u"\\";
  return TRUE;
}

CString CZIBVOKService::ComputeSummaryAD(const CString& name) {
  CVOKString unknown;
  LoadTextResource(kTextValueUnknown, unknown, FALSE);
  CVOKString notAvailable;
  LoadTextResource(kTextValueNotAvailable, notAvailable, FALSE);
  // The errors of the steps stay on the steps: a summary never fails.
  CZAVOKServiceAccountRead accountRead;
  if (!accountRead.Run(this, FALSE)) return unknown.GetCString();
  if (GetRunsAsLocalSystem()) return notAvailable.GetCString();
  if (name.CompareNoCase(u"SummaryADAccount") == 0) return m_accountName.GetCString();
  // The directory's own condition, from the class registry.
  const CRuntimeClass* availableClass = ClassRegistryGetClass(kDirectoryAvailableClassID);
  std::unique_ptr<CObject> made(availableClass != nullptr ? availableClass->CreateObject() : nullptr);
  auto* available = DYNAMIC_DOWNCAST(CVOKCondition, made.get());
  BOOL reachable = FALSE;
  if (available == nullptr) return unknown.GetCString();
  available->SetParentLink(this);
  const BOOL evaluated = available->EvaluateObject(this, &reachable);
  available->SetParentLink(nullptr);
  if (!evaluated) return unknown.GetCString();
  if (!reachable) return notAvailable.GetCString();
  CZAVOKServiceADUserGet userGet;
  if (!userGet.Run(this, FALSE)) return unknown.GetCString();
  CVOKInfoBlock* user = GetDirectoryUser();
  CVOKString value;
  const CString item = name.CompareNoCase(u"SummaryADEmail") == 0 ? CString(u"LDAP=mail") : CString(u"DisplayName");
  if (user == nullptr || !user->ReadNamedValue(item, &value)) {
    if (user != nullptr) user->ClearErrors();
    return unknown.GetCString();
  }
  return value.GetCString();
}

CZIBVOKService::~CZIBVOKService() {
  m_childProcesses.Clear();
  m_interface.Clear();
}

CVOKInfoBlock* CZIBVOKService::AddChildProcess(const CRuntimeClass* processClass) {
  if (processClass == nullptr || !processClass->IsDerivedFrom(RUNTIME_CLASS(CVOKProcess))) return nullptr;
  CVOKInfoBlock* child = CreateSubBlock(processClass, kItemNotSaved, CString(), -1);
  if (child != nullptr) m_childProcesses.AddPtr(child);
  return child;
}

BOOL CZIBVOKService::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"SummaryStatus") == 0) {
    DWORD textId = kTextStatusUnknown;
    switch (m_serviceStatus.GetValue()) {
      case kStatusRunning: textId = kTextStatusRunning; break;
      case kStatusStopped: textId = kTextStatusStopped; break;
      case kStatusPaused: textId = kTextStatusPaused; break;
      case kStatusNotFound: textId = kTextStatusNotFound; break;
      default: break;
    }
    CVOKString text;
    LoadTextResource(textId, text, FALSE);
    holder.HoldObject(new CVOKString(text), TRUE);
    return TRUE;
  }
  if (name.CompareNoCase(u"ExecutableFolder") == 0 || name.CompareNoCase(u"ExecutableFolderSettings") == 0 ||
      name.CompareNoCase(u"ExecutableFullPath") == 0) {
    CString folder;
    if (!ComputeExecutableFolder(folder)) return ErrorPropagate();
    if (name.CompareNoCase(u"ExecutableFolderSettings") == 0) {
      CVOKString settings;
      LoadTextResource(kTextFolderSettings, settings, FALSE);
      if (settings.IsEmpty()) return ErrorFail();
      folder += settings.GetCString() + u"\\";
    } else if (name.CompareNoCase(u"ExecutableFullPath") == 0) {
      folder += m_executableFilename.GetCString();
    }
    holder.HoldObject(new CVOKString(folder), TRUE);
    return TRUE;
  }
  if (name.CompareNoCase(u"ExecutableFullPathConsole") == 0) {
    CString folder;
    if (!GetAppFolderPath(u"FolderPathServices", folder) || folder.IsEmpty()) return ErrorFail();
    holder.HoldObject(new CVOKString(VOKWithTrailingBackslash(folder) + m_executableFilename.GetCString()), TRUE);
    return TRUE;
  }
  if (name.CompareNoCase(u"SummaryADAccount") == 0 || name.CompareNoCase(u"SummaryADDisplay") == 0 ||
      name.CompareNoCase(u"SummaryADEmail") == 0) {
    holder.HoldObject(new CVOKString(ComputeSummaryAD(name)), TRUE);
    return TRUE;
  }
  if (name.CompareNoCase(u"SummaryVersion") == 0) {
    CVOKString text;
    if (m_version.IsEmpty()) {
      LoadTextResource(kTextValueUnknown, text, FALSE);
    } else {
      text = m_version;
    }
    holder.HoldObject(new CVOKString(text), TRUE);
    return TRUE;
  }
  return CVOKInfoBlock::GetComputedValue(name, holder);
}

DWORD CZIBVOKService::GetMasterClassID() { return 0; }

CVOKInfoBlock* CZIBVOKService::GetInfoBlockProcessed() {
  const DWORD classId = m_serverProcessedId.GetValue();
  if (classId == 0) return m_serverService;
  const CRuntimeClass* processedClass = ClassRegistryGetClass(classId);
  return processedClass != nullptr ? FindAncestorOfClass(processedClass) : nullptr;
}

BOOL CZIBVOKService::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (VOKIsSameName(name, u"ShareService")) {
    out = m_shareService;
    return TRUE;
  }
  if (VOKIsSameName(name, u"InfoBlockProcessed")) {
    out = GetInfoBlockProcessed();
    return TRUE;
  }
  return CVOKInfoBlock::GetNamedObject(name, out);
}

BOOL CZIBVOKService::GetProcessedObject(CVOKInfoBlock*& out) {
  out = nullptr;
  CVOKInfoBlock* processed = GetInfoBlockProcessed();
  const CRuntimeClass* serverClass = ClassRegistryGetClass(kDirectoryServerClassID);
  if (processed == nullptr || serverClass == nullptr || !processed->IsKindOf(serverClass)) return ErrorFail();
  out = processed;
  return TRUE;
}

BOOL CZIBVOKService::GetProcessedObjectText(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* processed = nullptr;
  if (!GetProcessedObject(processed)) return ErrorPropagate();
  if (!processed->ReadNamedValue(CString(u"DisplayName"), &out)) return ErrorFailFrom(processed);
  return TRUE;
}

BOOL CZIBVOKService::GetProcessedObjectGUIDText(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* processed = nullptr;
  if (!GetProcessedObject(processed)) return ErrorPropagate();
  if (!processed->ReadNamedValue(CString(u"objectGUID"), &out)) return ErrorFailFrom(processed);
  if (out.IsEmpty()) return ErrorFail();
  return TRUE;
}

BOOL CZIBVOKService::GetProcessedObjectKey(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* processed = nullptr;
  if (!GetProcessedObject(processed)) return ErrorPropagate();
  const CVOKObject* key = processed->GetUniqueKey();
  if (key == nullptr || !key->SaveToText(out) || out.IsEmpty()) {
    out.Clear();
    return ErrorFail();
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKServices, CVOKInfoBlock)

CZIBVOKServices::CZIBVOKServices(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKService), 0);
}

CZIBVOKService* CZIBVOKServices::GetServiceAt(INT index) const { return GetSubBlockOfClassAt<CZIBVOKService>(index); }

CZIBVOKService* CZIBVOKServices::AddNewService() {
  return DYNAMIC_DOWNCAST(CZIBVOKService, CreateSubBlock(GetSubBlockClass(), 1, CString(), -1));
}

CZIBVOKService* CZIBVOKServices::AddService(CVOKString displayName, CVOKString shortName) {
  CZIBVOKService* service = AddNewService();
  if (service == nullptr) return nullptr;
  service->SetServiceNameShort(shortName.GetCString());
  service->SetServiceNameDisplay(displayName.GetCString());
  return service;
}

namespace {

// TRUE when one of the service's processes runs assignments of the
// assignment's schedule type.
bool RunsAssignment(const CZIBVOKService& service, CZPVOKAssignment& assignment) {
  const DWORD type = assignment.GetSchedule().GetScheduleType();
  const DWORD wanted = type == CZCVOKSchedule::kRealTime ? CZPVOKAssignmentsProcessor::kProcessRealTime
                                                         : CZPVOKAssignmentsProcessor::kProcessScheduled;
  const CVOKArrayPtrInfoBlock& processes = service.GetChildProcesses();
  for (INT i = 0; i < processes.GetCount(); ++i) {
    auto* processor = DYNAMIC_DOWNCAST(CZPVOKAssignmentsProcessor, static_cast<CVOKInfoBlock*>(processes.GetAt(i)));
    if (processor != nullptr && processor->GetProcessScheduleType() == wanted) return true;
  }
  return false;
}

}  // namespace

CZIBVOKService* VOKServiceOfBlock(const CVOKInfoBlock* block) {
  if (block == nullptr) return nullptr;
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, const_cast<CVOKInfoBlock*>(block));
  if (assignment == nullptr) {
    assignment = static_cast<CZPVOKAssignment*>(block->FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignment)));
  }
  // The block's own service: itself or its nearest service ancestor.
  for (CVOKInfoBlock* up = const_cast<CVOKInfoBlock*>(block); up != nullptr; up = up->GetParent()) {
    if (auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, up)) return service;
  }
  // Else the services beside the block's branch: the one that runs the
  // block's assignment, else (for a block of no assignment) the first. The
  // lists inside an assignments processor (its worker threads, its running
  // copies) hold no service and change while its workers run, so a block
  // of a worker is not looked for among them: the search begins above the
  // processor.
  const CVOKInfoBlock* from = block;
  if (CVOKInfoBlock* processor = block->FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignmentsProcessor))) {
    from = processor;
  }
  for (CVOKInfoBlock* up = from->GetParent(); up != nullptr; up = up->GetParent()) {
    for (INT i = 0; i < up->GetSubBlockCountDirect(); ++i) {
      auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, up->GetSubBlockAt(i));
      if (service != nullptr && (assignment == nullptr || RunsAssignment(*service, *assignment))) return service;
    }
  }
  return nullptr;
}
