// QKSchedulerMailbox.exe: the scheduler of mailboxes. It runs the
// mailbox scheduler's block of the Exchange server beside it: the
// communications processor and the mailbox assignments processor.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox));

}  // namespace

int main() { return VOKRunServiceProgram(theApp, u"Mail Steward Scheduler Mailbox"); }
