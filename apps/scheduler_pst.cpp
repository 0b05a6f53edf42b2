// QKSchedulerPST.exe: the scheduler of archive files. It runs
// the archive-file scheduler's block of the archive-file server beside it:
// the communications processor and the archive-file assignments processor.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSchedulerPST));

}  // namespace

// What the program is, as --help tells it.
constexpr const char* kSummary =
    "The archive-file scheduler of Mail Steward: it runs the scheduled\n"
    "assignments of the archive-file server beside it over its archive files.\n";

int main(int argc, char** argv) {
  return VOKServiceProgramMain(argc, argv, "QKSchedulerPST.exe", kSummary, theApp, u"Mail Steward Scheduler PST");
}
