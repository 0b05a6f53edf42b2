// QKRealTimeMailbox.exe: the real-time mailbox service. It runs the
// real-time mailbox service's block of the Exchange server beside it: the
// communications processor and the real-time processor, which watches the
// inboxes of the mailboxes that real-time assignments cover.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox));

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Real-Time Mailbox"); }
