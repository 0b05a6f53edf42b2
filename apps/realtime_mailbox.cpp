// QKRealTimeMailbox.exe: the real-time mailbox service. It runs the
// real-time mailbox service's block of the Exchange server beside it: the
// communications processor and the real-time processor, which watches the
// inboxes of the mailboxes that real-time assignments cover.
#include "apps/program.h"
#include "product/services/service_kinds.h"

namespace {

CVOKProgramService theApp(RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox));

}  // namespace

// What the program is, as --help tells it.
constexpr const char* kSummary =
    "The real-time mailbox service of Mail Steward: it runs the real-time\n"
    "assignments of the Exchange server beside it on each message that arrives\n"
    "in the mailboxes they cover.\n";

int main(int argc, char** argv) {
  return VOKServiceProgramMain(argc, argv, "QKRealTimeMailbox.exe", kSummary, theApp,
                               u"Mail Steward Real-Time Mailbox");
}
