// The service block the test program's communicating service and the tests that
// configure and install it share: a service block with its master registration
// (disabled until configured) as a saved sub-block, so the configuration a test
// saves and installs is the one the service reads.
#include "apps/tests/registered_service.h"

#include "service/communications/service_master.h"

IMPLEMENT_DYNCREATE(CTestRegisteredService, CZIBVOKService)

CTestRegisteredService::CTestRegisteredService() : CZIBVOKService(kClassID, nullptr) {
  m_registration = static_cast<CZIBVOKServiceMasterRegistration*>(
      CreateSubBlock(RUNTIME_CLASS(CZIBVOKServiceMasterRegistration), kItemSaved, CString(), -1));
}
