// QKAdminMaster.exe: the administration master service of the suite. It
// runs the product's administration-master block, whose one child is the
// communications processor of the master kind: the services of its
// administrative group report to it.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceAdminMaster));

}  // namespace

// What the program is, as --help tells it.
constexpr const char* kSummary =
    "The administration master service of Mail Steward: the services of its\n"
    "administrative group register with it and report to it.\n";

int main(int argc, char** argv) {
  return VOKServiceProgramMain(argc, argv, "QKAdminMaster.exe", kSummary, theApp,
                               u"Mail Steward Administration Master");
}
