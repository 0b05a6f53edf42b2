// QKAdminMaster.exe: the administration master service of the suite. It
// runs the product's administration-master block, whose one child is the
// communications processor of the master kind: the services of its
// administrative group report to it.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceAdminMaster));

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Administration Master"); }
