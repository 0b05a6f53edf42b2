// QKEnterpriseMaster.exe: the enterprise master service of the
// suite: the administration masters report to it through its communications
// processor of the master kind.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceEnterprise));

}  // namespace

// What the program is, as --help tells it.
constexpr const char* kSummary =
    "The enterprise master service of Mail Steward: the administration masters\n"
    "report to it.\n";

int main(int argc, char** argv) {
  return VOKServiceProgramMain(argc, argv, "QKEnterpriseMaster.exe", kSummary, theApp,
                               u"Mail Steward Enterprise Master");
}
