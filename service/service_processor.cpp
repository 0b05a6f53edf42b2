// The base of a service's processors, each run by the service process on a
// thread of its own. A processor without work of its own idles: it looks for a
// stop every 500 ms on the clock and ends when asked; a pause holds it until it
// is continued. It never leaves threads of its own running.
#include "service/service_processor.h"

#include "platform/win32/clock.h"
#include "platform/win32/threads.h"

IMPLEMENT_DYNCREATE(CZPVOKServiceProcessor, CVOKProcess)

CZPVOKServiceProcessor::CZPVOKServiceProcessor(DWORD classId) : CVOKProcess(classId) {
  SetThreadPriority(THREAD_PRIORITY_NORMAL);
}

CZPVOKServiceProcessor::~CZPVOKServiceProcessor() = default;

BOOL CZPVOKServiceProcessor::RunProcess(CVOKObject* object) {
  (void)object;
  while (!CheckPauseAndStop()) Sleep(kPollMs);
  return TRUE;
}

BOOL CZPVOKServiceProcessor::HasThreadsLeftRunning() const { return FALSE; }
