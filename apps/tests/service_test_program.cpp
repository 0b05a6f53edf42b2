// The service program with the choices its tests make: the environment
// variable VOK_TEST_SERVICE_KIND "stubborn" gives the service a child that
// does not answer its stop request (and a clock that runs twenty times
// faster, so the service's 30-second wait for it takes 1.5 seconds);
// "communicating" gives it the communications processor, on the service
// block with the master registration (apps/tests/registered_service.h);
// VOK_TEST_MAPI_INITIALIZE_FAILURE makes every MAPI initialisation fail.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "apps/program.h"
#include "apps/tests/registered_service.h"
#include "platform/mapi/mapi.h"
#include "platform/win32/clock.h"
#include "service/communications/communications_processor.h"
#include "service/service_block.h"
#include "service/service_processor.h"

namespace {

// Real time, twenty times faster.
class CFastClock final : public platform::Clock {
 public:
  static constexpr ULONGLONG kFactor = 20;
  ULONGLONG MonotonicMs() override { return m_real.MonotonicMs() * kFactor; }
  ULONGLONG UtcFileTime() override { return m_real.UtcFileTime(); }
  void SleepMs(DWORD ms) override { m_real.SleepMs(static_cast<DWORD>((ms + kFactor - 1) / kFactor)); }

 private:
  platform::RealClock m_real;
};

// A processor that never ends by itself and does not answer "Stop": it keeps
// reading its own block and its service block while it runs, so a block
// freed under it would be found.
class CStubbornProcessor : public CZPVOKServiceProcessor {
  DECLARE_DYNCREATE(CStubbornProcessor)

 public:
  BOOL RunProcess(CVOKObject* object) override {
    (void)object;
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKService, GetParent());
    for (;;) {
      volatile DWORD status = block != nullptr ? block->GetServiceStatus() : 0;
      (void)status;
      volatile INT count = GetSubBlockCount();
      (void)count;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};
IMPLEMENT_DYNCREATE(CStubbornProcessor, CZPVOKServiceProcessor)

class CStubbornServiceBlock : public CZIBVOKService {
  DECLARE_DYNCREATE(CStubbornServiceBlock)

 public:
  CStubbornServiceBlock() : CZIBVOKService(kClassID, RUNTIME_CLASS(CZPVOKServiceProcessor)) {
    AddChildProcess(RUNTIME_CLASS(CStubbornProcessor));
  }
};
IMPLEMENT_DYNCREATE(CStubbornServiceBlock, CZIBVOKService)

// The communicating service: its processor reports to its master.
class CCommunicatingServiceBlock : public CTestRegisteredService {
  DECLARE_DYNCREATE(CCommunicatingServiceBlock)

 public:
  CCommunicatingServiceBlock() { AddChildProcess(RUNTIME_CLASS(CZPVOKCommunicationsProcessor)); }
};
IMPLEMENT_DYNCREATE(CCommunicatingServiceBlock, CTestRegisteredService)

bool IsKind(const char* name) {
  const char* kind = std::getenv("VOK_TEST_SERVICE_KIND");
  return kind != nullptr && std::strcmp(kind, name) == 0;
}

bool IsStubborn() { return IsKind("stubborn"); }

const CRuntimeClass* ServiceBlockClass() {
  if (IsStubborn()) return RUNTIME_CLASS(CStubbornServiceBlock);
  if (IsKind("communicating")) return RUNTIME_CLASS(CCommunicatingServiceBlock);
  return RUNTIME_CLASS(CZIBVOKService);
}

class CTestService : public CVOKService {
 public:
  CTestService() { SetServiceInfoBlockClass(ServiceBlockClass()); }
};

CTestService theApp;
CFastClock g_fastClock;

}  // namespace

int main() {
  if (IsStubborn()) platform::InstallClock(&g_fastClock);
  if (std::getenv("VOK_TEST_MAPI_INITIALIZE_FAILURE") != nullptr)
    platform::SetMapiInitializeFailure(MAPI_E_CALL_FAILED);
  return VOKRunServiceProgram(theApp, u"Mail Steward Test Service");
}
