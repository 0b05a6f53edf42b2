// QKSchedulerPublicFolder.exe: the scheduler of public folders. It runs
// the public-folder scheduler's block of the Exchange server beside it: the
// communications processor and the public-folder assignments processor.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSchedulerPublicFolder));

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Scheduler Public Folder"); }
