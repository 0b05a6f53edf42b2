// QKSchedulerPST.exe: the scheduler of archive files. It runs
// the archive-file scheduler's block of the archive-file server beside it:
// the communications processor and the archive-file assignments processor.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSchedulerPST));

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Scheduler PST"); }
