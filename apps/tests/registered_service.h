// The service block that the test program's communicating service and the
// tests that configure and install it share: a service block with its
// master registration (disabled until configured) as a saved sub-block, so
// the configuration a test saves and installs is the one the service reads.
// The program adds the communications processor as the block's child.
#pragma once

#include "service/service_block.h"

class CZIBVOKServiceMasterRegistration;

class CTestRegisteredService : public CZIBVOKService {
  DECLARE_DYNCREATE(CTestRegisteredService)

 public:
  CTestRegisteredService();
  CZIBVOKServiceMasterRegistration* GetMasterRegistration() const { return m_registration; }

 private:
  CZIBVOKServiceMasterRegistration* m_registration = nullptr;  // an owned sub-block
};
