// QKSchedulerPublicFolder.exe: the scheduler of public folders. It runs
// the public-folder scheduler's block of the Exchange server beside it: the
// communications processor and the public-folder assignments processor.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSchedulerPublicFolder));

}  // namespace

// What the program is, as --help tells it.
constexpr const char* kSummary =
    "The public-folder scheduler of Mail Steward: it runs the scheduled\n"
    "assignments of the Exchange server beside it over its public folders.\n";

int main(int argc, char** argv) {
  return VOKServiceProgramMain(argc, argv, "QKSchedulerPublicFolder.exe", kSummary, theApp,
                               u"Mail Steward Scheduler Public Folder");
}
