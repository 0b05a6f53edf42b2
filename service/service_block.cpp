#include "service/service_block.h"

#include "infoblock/rules/action_process.h"
#include "registry/factory.h"
#include "service/service_processor.h"

namespace {

// Texts of "SummaryStatus" and of an unknown value.
constexpr DWORD kTextStatusRunning = 15000314;
constexpr DWORD kTextStatusStopped = 15000315;
constexpr DWORD kTextStatusPaused = 15000316;
constexpr DWORD kTextStatusNotFound = 15000313;
constexpr DWORD kTextStatusUnknown = 15000317;
constexpr DWORD kTextValueUnknown = 15001778;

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

  m_serverService = CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), kItemNotSaved, u"ServerService", -1);
  if (m_serverService != nullptr) {
    const CVOKString empty;
    for (const char16_t* name : {u"DisplayName", u"displayName", u"distinguishedName", u"objectGUID"}) {
      m_serverService->AddDataItemCopy(&empty, name, kItemSaved);
    }
  }
  AddChildProcess(processorClass);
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
