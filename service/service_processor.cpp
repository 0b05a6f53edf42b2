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
