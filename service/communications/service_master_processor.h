// The master's communications processor and thread: the processor keeps
// the "Services" list of the services that report to the master and asks
// them for their file-folder reports every period; the thread sorts the
// master's records (status, file-folder reports, services to remove,
// services to synchronise) to their handlers and everything else to the
// service thread's handling.
#pragma once

#include "service/communications/communications_processor.h"
#include "service/communications/service_master_requests.h"

class CZPVOKCommunicationsProcessorThreadMaster : public CZPVOKCommunicationsProcessorThread {
  DECLARE_DYNCREATE(CZPVOKCommunicationsProcessorThreadMaster)

 public:
  static constexpr DWORD kClassID = 12000119;
  explicit CZPVOKCommunicationsProcessorThreadMaster(DWORD classId = kClassID);
  ~CZPVOKCommunicationsProcessorThreadMaster() override;

  // Status and file-folder reports, then the two master requests; other
  // kinds go to the service thread's handling. A null record fails with
  // 16000115.
  BOOL HandleRequest(CZIBVOKCommunicationsInfo* record) override;
  // The master's own file-folder reports, sent back to the requester.
  BOOL HandleRequestFileFolderReports(CZIBVOKCommunicationsInfo* record) override;

  virtual BOOL HandleStatus(CZIBVOKCommunicationsInfo* record);
  virtual BOOL HandleFileFolderReports(CZIBVOKCommunicationsInfo* record);
  virtual BOOL HandleServicesRemove(CZIBVOKCommunicationsInfo* record);
  virtual BOOL HandleServicesSync(CZIBVOKCommunicationsInfo* record);
};

class CZPVOKCommunicationsProcessorMaster : public CZPVOKCommunicationsProcessor {
  DECLARE_DYNCREATE(CZPVOKCommunicationsProcessorMaster)

 public:
  static constexpr DWORD kClassID = 12000120;
  // The default most bytes of one e-mail's file data.
  static constexpr ULONGLONG kEmailAttachmentSizeMaximum = 0x500000;

  explicit CZPVOKCommunicationsProcessorMaster(
      DWORD classId = kClassID,
      const CRuntimeClass* threadClass = RUNTIME_CLASS(CZPVOKCommunicationsProcessorThreadMaster));
  ~CZPVOKCommunicationsProcessorMaster() override;

  CZIBVOKCommunicationsProcessorMasterServicesExternal& GetServices() { return *m_services; }
  ULONGLONG GetEmailAttachmentSizeMaximum() const { return m_attachmentSizeMaximum.GetValue(); }

  // Reads the "Services" list when it was not read, then runs.
  BOOL RunProcess(CVOKObject* object) override;
  // Asks every listed service for its file-folder reports, then reports
  // the master's own state.
  BOOL OnPeriod() override;

 private:
  CZIBVOKCommunicationsProcessorMasterServicesExternal* m_services = nullptr;  // an owned sub-block
  mSIZE m_attachmentSizeMaximum;
};
