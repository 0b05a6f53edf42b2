#include "apps/tests/registered_service.h"

#include "service/communications/service_master.h"

IMPLEMENT_DYNCREATE(CTestRegisteredService, CZIBVOKService)

CTestRegisteredService::CTestRegisteredService() : CZIBVOKService(kClassID, nullptr) {
  m_registration = static_cast<CZIBVOKServiceMasterRegistration*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), kItemSaved, CString(), -1));
}
