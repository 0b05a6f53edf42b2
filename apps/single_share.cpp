// QKSingleShare.exe: the single-share service. It runs the single-share
// service's block of the single-share server beside it: the single-share
// communications processor, which files the attachments that moves send it
// into the single share, one copy of each.
#include "apps/program.h"
#include "product/singleshare/single_share_servers.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSingleShare));

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Single Share"); }
