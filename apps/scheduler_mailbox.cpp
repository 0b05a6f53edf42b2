// QKSchedulerMailbox.exe: the scheduler of mailboxes. It runs the
// mailbox scheduler's block of the Exchange server beside it: the
// communications processor and the mailbox assignments processor.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox));

}  // namespace

// What the program is, as --help tells it.
constexpr const char* kSummary =
    "The mailbox scheduler of Mail Steward: it runs the scheduled assignments\n"
    "of the Exchange server beside it over the server's mailboxes.\n";

int main(int argc, char** argv) {
  return VOKServiceProgramMain(argc, argv, "QKSchedulerMailbox.exe", kSummary, theApp,
                               u"Mail Steward Scheduler Mailbox");
}
