// QKAdminMaster.exe: the administration master service of the suite.
#include "apps/program.h"
#include "service/service_block.h"

// The administration master's service. Its service block is the plain
// service block, with the idle processor as its one child, until the
// product layer brings the administration master's own block.
class CAppServiceAdminMaster : public CVOKService {
 public:
  CAppServiceAdminMaster() { SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBVOKService)); }
  BOOL InitInstance() override { return CVOKService::InitInstance(); }
};

namespace {

CAppServiceAdminMaster theApp;

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Administration Master"); }
