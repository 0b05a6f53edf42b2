// QKSingleShare.exe: the single-share service. It runs the single-share
// service's block of the single-share server beside it: the single-share
// communications processor, which files the attachments that moves send it
// into the single share, one copy of each.
#include "apps/program.h"
#include "product/singleshare/single_share_servers.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSingleShare));

}  // namespace

// What the program is, as --help tells it.
constexpr const char* kSummary =
    "The single-share service of Mail Steward: it stores the attachments that\n"
    "the schedulers and real-time services move out of messages in the single\n"
    "share, one copy of each, and answers with the stored file's path.\n";

int main(int argc, char** argv) {
  return VOKServiceProgramMain(argc, argv, "QKSingleShare.exe", kSummary, theApp, u"Mail Steward Single Share");
}
