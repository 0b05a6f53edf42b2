// A service's communications processor alone in a process, for the tests
// that kill it: it answers the requests in the communications folder given
// as its first argument (the system's path form) from the machine root
// VOK_MACHINE_ROOT, obeys the sender of the tests' requests, and appends the
// file name of every request it runs as one line to the file given as its
// second argument, before it answers it. It runs until it is killed; with
// "die-before-answer" as its fourth argument it kills itself where a
// request's handler has run and its answer is about to be made.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "config/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/communications/communications_processor.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "system/classes.h"
#include "testsupport/fake_application.h"

namespace {

std::string g_runsPath;
bool g_dieBeforeAnswer = false;

// Notes each request it runs, then takes a little while over it, so that a
// kill lands between the steps of a request as often as between requests.
class CNotingThread : public CZPVOKCommunicationsProcessorThread {
  DECLARE_DYNCREATE(CNotingThread)

 public:
  BOOL HandleRequest(CZIBVOKCommunicationsInfo* record) override {
    CString name;
    if (record != nullptr && record->GetRecordFileName(name)) {
      std::string line;
      platform::EncodeUtf8(name.view(), line, false);
      line += ".dat\n";
      const int fd = open(g_runsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
        close(fd);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(platform::StrongRandom(3000)));
    return CZPVOKCommunicationsProcessorThread::HandleRequest(record);
  }
  // With "die-before-answer" the worker is killed where the handler has run
  // and its answer is about to be made.
  BOOL WriteResponse(CZIBVOKCommunicationsInfo* record) override {
    if (g_dieBeforeAnswer) raise(SIGKILL);
    return CZPVOKCommunicationsProcessorThread::WriteResponse(record);
  }
};
IMPLEMENT_DYNCREATE(CNotingThread, CZPVOKCommunicationsProcessorThread)

class CNotingProcessor : public CZPVOKCommunicationsProcessor {
  DECLARE_DYNCREATE(CNotingProcessor)

 public:
  CNotingProcessor() : CZPVOKCommunicationsProcessor(kClassID, RUNTIME_CLASS(CNotingThread)) {}
};
IMPLEMENT_DYNCREATE(CNotingProcessor, CZPVOKCommunicationsProcessor)

class CWorkerService : public CVOKService {
 public:
  CWorkerService() {
    SetServiceInfoBlockClass(RUNTIME_CLASS(CZIBVOKService));
    SetGlobalService(this);
  }
  ~CWorkerService() override { SetGlobalService(nullptr); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "die-before-answer")) {
    std::fprintf(stderr, "usage: communications_worker FOLDER RUNS SENDER [die-before-answer]\n");
    return 2;
  }
  g_runsPath = argv[2];
  g_dieBeforeAnswer = argc == 5;
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords, &SystemClassRecords,
                                                      &EngineClassRecords, &ServiceClassRecords};
  RegisterAllClasses(kLibraries);
  InitServiceLibrary();
  CFakeApplication app;
  app.SetText(CZIBVOKCommunicationsInfo::kTextHandled, u"The request was handled.");
  app.SetText(CZIBVOKCommunicationsInfo::kTextAcknowledged, u"The request was received.");
  app.SetText(16000115, u"General failure.");
  CVOKScopedApplication installed(&app);
  CWorkerService host;
  CZIBVOKService service(CZIBVOKService::kClassID, nullptr);
  CNotingProcessor processor;
  service.AddSubBlock(&processor, 0, CString(u"Processor"));
  processor.GetFolderMain().SetFullPath(CString(platform::DecodeUtf8(argv[1])));
  processor.AddKnownSender(CString(platform::DecodeUtf8(argv[3])));
  std::vector<BYTE> key;
  if (!VOKCommunicationsKeyGet(key)) {
    std::fprintf(stderr, "communications_worker: no key\n");
    return 1;
  }
  processor.SetKey(key);
  if (!processor.Run(&processor, TRUE)) return 1;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
