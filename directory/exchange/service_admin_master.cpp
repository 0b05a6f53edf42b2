// The administration master's service block: a master service that processes
// one Exchange administrative group. Its configuration is always ConfigID 1,
// and reading a configuration written without the group (or an older one) keeps
// the group the master already processes instead of forgetting it.
#include "directory/exchange/service_admin_master.h"

#include "directory/exchange/exchange_blocks.h"
#include "service/communications/service_master_processor.h"

IMPLEMENT_DYNCREATE_ARGS(CZIBVOKServiceAdminMaster, CZIBVOKServiceMaster, CZIBVOKServiceAdminMaster::kClassID,
                         RUNTIME_CLASS(CZPVOKCommunicationsProcessorMaster))

CZIBVOKServiceAdminMaster::CZIBVOKServiceAdminMaster(DWORD classId, const CRuntimeClass* processorClass)
    : CZIBVOKServiceMaster(classId, processorClass) {
  m_adminGroup = static_cast<CZIBVOKExchangeAdminGroup*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeAdminGroup), kItemSaved, CString(), -1));
}

CZIBVOKServiceAdminMaster::~CZIBVOKServiceAdminMaster() = default;

CVOKInfoBlock* CZIBVOKServiceAdminMaster::GetInfoBlockProcessed() { return m_adminGroup; }

BOOL CZIBVOKServiceAdminMaster::GetProcessedObjectGUIDText(CVOKString& out) {
  out.Clear();
  if (m_adminGroup == nullptr || m_adminGroup->GetObjectGUID().IsEmpty() ||
      !m_adminGroup->GetObjectGUID().SaveToText(out) || out.IsEmpty()) {
    out.Clear();
    return ErrorFail();
  }
  return TRUE;
}

BOOL CZIBVOKServiceAdminMaster::GetConfigFileNameWithDataItems(CVOKString& out) {
  SetConfigID(1);
  return CZIBVOKServiceMaster::GetConfigFileNameWithDataItems(out);
}

BOOL CZIBVOKServiceAdminMaster::ConfigRead(const CString& folder, BOOL useCache, BOOL* read) {
  if (m_adminGroup == nullptr) return CZIBVOKServiceMaster::ConfigRead(folder, useCache, read);
  CZIBVOKExchangeAdminGroup before;
  if (!before.CopyFrom(m_adminGroup, TRUE, TRUE)) return ErrorFail();
  const BOOL result = CZIBVOKServiceMaster::ConfigRead(folder, useCache, read);
  if (m_adminGroup->GetObjectGUID().IsEmpty() && m_adminGroup->GetDisplayNameItem().IsEmpty()) {
    // A configuration written without the group (or an older one) must not
    // make the master forget which group it processes.
    if (!m_adminGroup->CopyFrom(&before, TRUE, TRUE)) return ErrorFail();
  }
  return result;
}
