// QKEnterpriseMaster.exe: the enterprise master service of the
// suite: the administration masters report to it through its communications
// processor of the master kind.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceEnterprise));

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Enterprise Master"); }
