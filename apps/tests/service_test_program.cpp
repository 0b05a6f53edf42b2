// The service program with the choices its tests make: the environment
// variable VOK_TEST_SERVICE_KIND "stubborn" gives the service a child that
// does not answer its stop request (and a clock that runs twenty times
// faster, so the service's 30-second wait for it takes 1.5 seconds);
// VOK_TEST_MAPI_INITIALIZE_FAILURE makes every MAPI initialisation fail.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "apps/program.h"
#include "platform/mapi/mapi.h"
#include "platform/win32/clock.h"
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

bool IsStubborn() {
  const char* kind = std::getenv("VOK_TEST_SERVICE_KIND");
  return kind != nullptr && std::strcmp(kind, "stubborn") == 0;
}

class CTestService : public CVOKService {
 public:
  CTestService() {
    SetServiceInfoBlockClass(IsStubborn() ? RUNTIME_CLASS(CStubbornServiceBlock) : RUNTIME_CLASS(CZIBVOKService));
  }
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
