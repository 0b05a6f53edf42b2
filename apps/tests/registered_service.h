// The service block that the test program's communicating service and the
// tests that configure and install it share: a service block with its
// master registration (disabled until configured) as a saved sub-block, so
// the configuration a test saves and installs is the one the service reads.
// The program adds the communications processor as the block's child.
#pragma once

#include "service/service_block.h"
#include "service/service_host.h"

class CZIBVOKServiceMasterRegistration;

class CTestRegisteredService : public CZIBVOKService {
  DECLARE_DYNCREATE(CTestRegisteredService)

 public:
  CTestRegisteredService();
  CZIBVOKServiceMasterRegistration* GetMasterRegistration() const { return m_registration; }

 private:
  CZIBVOKServiceMasterRegistration* m_registration = nullptr;  // an owned sub-block
};

// The service host of a test process, set as the process's service for its
// life: the blocks of the test then act as the running service's blocks.
class CTestServiceHost : public CVOKService {
 public:
  CTestServiceHost() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBVOKService));
    SetGlobalService(this);
  }
  ~CTestServiceHost() override { SetGlobalService(nullptr); }
};
