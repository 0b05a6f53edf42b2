// The service programs of Mail Steward: one program file that runs as each
// of them, installed under each program's name (links to one file). The
// name it is started by says which service block it runs, and its --help,
// --version and manual page follow that name.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "apps/program.h"
#include "product/services/service_kinds.h"
#include "product/singleshare/single_share_servers.h"

namespace {

struct ServiceProgram {
  const char* fileName;             // the name it is started by
  const CRuntimeClass* blockClass;  // the service block it runs
  const char16_t* displayName;      // in the service's record of a new machine root
  const char* summary;              // what --help says it is
};

const ServiceProgram kServicePrograms[] = {
    // The administration master service of the suite: the product's
    // administration-master block, whose one child is the communications
    // processor of the master kind; the services of its administrative
    // group report to it.
    {"QKAdminMaster.exe", RUNTIME_CLASS(CZIBQJServiceAdminMaster), u"Mail Steward Administration Master",
     "The administration master service of Mail Steward: the services of its\n"
     "administrative group register with it and report to it.\n"},
    // The enterprise master service: the administration masters report to
    // it through its communications processor of the master kind.
    {"QKEnterpriseMaster.exe", RUNTIME_CLASS(CZIBQJServiceEnterprise), u"Mail Steward Enterprise Master",
     "The enterprise master service of Mail Steward: the administration masters\n"
     "report to it.\n"},
    // The scheduler of mailboxes: the mailbox scheduler's block of the
    // Exchange server beside it (the communications processor and the
    // mailbox assignments processor).
    {"QKSchedulerMailbox.exe", RUNTIME_CLASS(CZIBQJServiceSchedulerMailbox), u"Mail Steward Scheduler Mailbox",
     "The mailbox scheduler of Mail Steward: it runs the scheduled assignments\n"
     "of the Exchange server beside it over the server's mailboxes.\n"},
    // The scheduler of public folders: the public-folder scheduler's block of
    // the Exchange server beside it (the communications processor and the
    // public-folder assignments processor).
    {"QKSchedulerPublicFolder.exe", RUNTIME_CLASS(CZIBQJServiceSchedulerPublicFolder),
     u"Mail Steward Scheduler Public Folder",
     "The public-folder scheduler of Mail Steward: it runs the scheduled\n"
     "assignments of the Exchange server beside it over its public folders.\n"},
    // The scheduler of archive files: the archive-file scheduler's block of
    // the archive-file server beside it (the communications processor and the
    // archive-file assignments processor).
    {"QKSchedulerPST.exe", RUNTIME_CLASS(CZIBQJServiceSchedulerPST), u"Mail Steward Scheduler PST",
     "The archive-file scheduler of Mail Steward: it runs the scheduled\n"
     "assignments of the archive-file server beside it over its archive files.\n"},
    // The real-time mailbox service: the real-time mailbox service's block of
    // the Exchange server beside it (the communications processor and the
    // real-time processor, which watches the inboxes of the mailboxes that
    // real-time assignments cover).
    {"QKRealTimeMailbox.exe", RUNTIME_CLASS(CZIBQJServiceRealTimeMailbox), u"Mail Steward Real-Time Mailbox",
     "The real-time mailbox service of Mail Steward: it runs the real-time\n"
     "assignments of the Exchange server beside it on each message that arrives\n"
     "in the mailboxes they cover.\n"},
    // The single-share service: the single-share service's block of the
    // single-share server beside it (the single-share communications
    // processor, which files the attachments that moves send it into the
    // single share, one copy of each).
    {"QKSingleShare.exe", RUNTIME_CLASS(CZIBQJServiceSingleShare), u"Mail Steward Single Share",
     "The single-share service of Mail Steward: it stores the attachments that\n"
     "the schedulers and real-time services move out of messages in the single\n"
     "share, one copy of each, and answers with the stored file's path.\n"},
};

// The service object; its block class is chosen by the name in main.
CVOKProgramService theApp(nullptr);

const ServiceProgram* ProgramNamed(const char* path) {
  if (path == nullptr) return nullptr;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  for (const ServiceProgram& program : kServicePrograms) {
    if (std::strcmp(program.fileName, name) == 0) return &program;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // The name it was started by (a link's name: the links of the installed
  // programs lead to one file); else the file's own name.
  const ServiceProgram* program = ProgramNamed(argc > 0 ? argv[0] : nullptr);
  if (program == nullptr) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
      self[length] = '\0';
      program = ProgramNamed(self);
    }
  }
  if (program == nullptr) {
    std::string names;
    for (const ServiceProgram& known : kServicePrograms)
      names += std::string(names.empty() ? "" : ", ") + known.fileName;
    std::fprintf(stderr, "%s: this program runs as the service program it is named after: %s\n",
                 argc > 0 ? argv[0] : "?", names.c_str());
    return 2;
  }
  theApp.SetServiceInfoBlockClass(program->blockClass);
  return VOKServiceProgramMain(argc, argv, program->fileName, program->summary, theApp, program->displayName);
}
