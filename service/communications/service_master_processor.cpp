// The master's communications processor and thread. The processor keeps the
// "Services" list of the services reporting to the master and asks them for
// their file-folder reports every period; the thread sorts the master's own
// records (status, file-folder reports, services to remove or synchronise) to
// their handlers and everything else to the ordinary service handling.
#include "service/communications/service_master_processor.h"

#include "service/communications/service_status.h"
#include "infoblock/storage/config_road.h"

// --- The master's thread ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKCommunicationsProcessorThreadMaster, CZPVOKCommunicationsProcessorThread)

CZPVOKCommunicationsProcessorThreadMaster::CZPVOKCommunicationsProcessorThreadMaster(DWORD classId)
    : CZPVOKCommunicationsProcessorThread(classId) {}

CZPVOKCommunicationsProcessorThreadMaster::~CZPVOKCommunicationsProcessorThreadMaster() = default;

BOOL CZPVOKCommunicationsProcessorThreadMaster::HandleRequest(CZIBVOKCommunicationsInfo* record) {
  if (record == nullptr) return ErrorFail();
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsInfoStatus))) return HandleStatus(record);
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsInfoFileFolderReports))) {
    return HandleFileFolderReports(record);
  }
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMasterRequestServicesRemove))) return HandleServicesRemove(record);
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMasterRequestServicesSync))) return HandleServicesSync(record);
  return CZPVOKCommunicationsProcessorThread::HandleRequest(record);
}

// The TRUE selects the master's way of collecting: the shared function gathers the reports with
// CZAVOKFileFolderReportsGetApp and needs no directory server block above the thread.
BOOL CZPVOKCommunicationsProcessorThreadMaster::HandleRequestFileFolderReports(CZIBVOKCommunicationsInfo* record) {
  return VOKServiceHandleRequestFileFolderReports(this, record, TRUE);
}

BOOL CZPVOKCommunicationsProcessorThreadMaster::HandleStatus(CZIBVOKCommunicationsInfo* record) {
  return VOKMasterHandleStatus(this, record);
}

BOOL CZPVOKCommunicationsProcessorThreadMaster::HandleFileFolderReports(CZIBVOKCommunicationsInfo* record) {
  return VOKMasterHandleFileFolderReports(this, record);
}

BOOL CZPVOKCommunicationsProcessorThreadMaster::HandleServicesRemove(CZIBVOKCommunicationsInfo* record) {
  // The downcast gives null for a record of another class, and the handler turns that null into an
  // error on the thread, so no check is needed here.
  return VOKMasterHandleServicesRemove(this, DYNAMIC_DOWNCAST(CZIBVOKServiceMasterRequestServicesRemove, record));
}

BOOL CZPVOKCommunicationsProcessorThreadMaster::HandleServicesSync(CZIBVOKCommunicationsInfo* record) {
  return VOKMasterHandleServicesSync(this, DYNAMIC_DOWNCAST(CZIBVOKServiceMasterRequestServicesSync, record));
}

// --- The master's processor ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKCommunicationsProcessorMaster, CZPVOKCommunicationsProcessor)

CZPVOKCommunicationsProcessorMaster::CZPVOKCommunicationsProcessorMaster(DWORD classId,
                                                                         const CRuntimeClass* threadClass)
    : CZPVOKCommunicationsProcessor(classId, threadClass), m_attachmentSizeMaximum(kEmailAttachmentSizeMaximum) {
  // The list is not saved with the processor because it has a configuration file of its own. A
  // creation that fails leaves m_services null, which is why it is tested before use below.
  m_services = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsProcessorMasterServicesExternal,
                                CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsProcessorMasterServicesExternal),
                                               kItemNotSaved, CString(u"Services"), -1));
  if (m_services != nullptr) {
    const mDWORD configId(1);
    m_services->SetDataItemValue(CString(u"ConfigID"), &configId);
  }
  // The status handlers read this setting by its item name through the list's parent, so a rename
  // here must be made there too; a failed read gives them 0. The default, 0x500000, is 5,242,880
  // bytes.
  AddDataItem(&m_attachmentSizeMaximum, u"EmailAttachmentSizeMaximum", kItemSaved);
}

CZPVOKCommunicationsProcessorMaster::~CZPVOKCommunicationsProcessorMaster() = default;

// Loads the list before the base class starts its run, so that lookups find the services saved
// earlier. The result of the read is not looked at and its errors are cleared, so a list that
// cannot be read does not keep the processor from running.
BOOL CZPVOKCommunicationsProcessorMaster::RunProcess(CVOKObject* object) {
  if (m_services != nullptr) {
    VOKConfigReadIfNeeded(*m_services, CString(), FALSE);
    m_services->ClearErrors();
  }
  return CZPVOKCommunicationsProcessor::RunProcess(object);
}

// The errors of the requests and of the status report are dropped at the end and the result is
// TRUE in every case, so a failed period leaves no errors behind for the next.
BOOL CZPVOKCommunicationsProcessorMaster::OnPeriod() {
  VOKMasterRequestReports(this);
  ReportStatus(0);
  ClearErrors();
  return TRUE;
}
