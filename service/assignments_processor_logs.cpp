// What the assignments processor writes down of its run: the saves of the
// running assignments' interval logs (every fifteenth cycle, with the
// workers paused at a safe point for a bounded while; each log is written
// under its own lock, so a worker that did not pause in time delays a save
// only so long), the run errors of a block passed on to the service log,
// and the service log's lines for a worker the processor gave up waiting
// for. The logs' files, their order and their text form are the interval
// log's own (engine/assignment_interval_log.cpp); the processor only says
// when they are saved.
#include <string>

#include "engine/assignment_interval_log.h"
#include "infoblock/rules/block_rules.h"
#include "platform/win32/clock.h"
#include "service/assignments_processor.h"
#include "service/assignments_processor_internal.h"
#include "service/service_log.h"

namespace vok_assignments_processor {

namespace {

CString NumberText(ULONGLONG value) {
  const std::string digits = std::to_string(value);
  return CString(std::u16string(digits.begin(), digits.end()));
}

}  // namespace

void LogWorkerNotEnded(CZPVOKAssignmentsProcessorThread& thread) {
  ::WriteLogMessage(CVOKString(CString(u"Assignments processor: worker ") + NumberText(thread.GetConfigID()) +
                               CString(u" (") + thread.GetObjectDisplayName().GetCString() +
                               CString(u") did not end within ") +
                               NumberText(CZPVOKAssignmentsProcessor::kThreadEndWaitMs / 1000) +
                               CString(u" seconds of its stop request; it is left running")));
}

void LogWorkerNotAtSafePoint(CZPVOKAssignmentsProcessorThread& thread) {
  ::WriteLogMessage(CVOKString(CString(u"Assignments processor: worker ") + NumberText(thread.GetConfigID()) +
                               CString(u" (") + thread.GetObjectDisplayName().GetCString() +
                               CString(u") did not stop at a safe point within ") +
                               NumberText(CZPVOKAssignmentsProcessor::kHeldWaitMs / 1000) +
                               CString(u" seconds; it is asked to stop and keeps the ended assignment")));
}

}  // namespace vok_assignments_processor

using vok_assignments_processor::PollForWorker;

void CZPVOKAssignmentsProcessor::LogErrorsOf(CVOKInfoBlock* block) {
  if (block == nullptr) block = this;
  if (block->GetErrorCount() > 0) LogRunErrors(0, block);
  block->ClearErrors();
}

// --- Saving the logs ---------------------------------------------------------------------------------

BOOL CZPVOKAssignmentsProcessor::SaveIntervalLogs() {
  PauseThreads();
  // The workers stand still at their next safe point; the saves take each
  // log's lock in any case, so a worker busy with a long object delays the
  // save only so long.
  auto standing = [this] {
    for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
      const CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
      if (thread != nullptr && thread->IsRunning() && !thread->IsLeftRunning()) return false;
    }
    return true;
  };
  const ULONGLONG start = GetTickCount64();
  while (!standing() && GetTickCount64() - start < kPauseBeforeSaveWaitMs) PollForWorker(standing);
  for (INT i = 0; i < m_running.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr) continue;
    if (!running->UpdateRunState()) LogErrorsOf(running);
  }
  ResumeThreads();
  for (INT i = 0; i < m_running.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr) continue;
    if (!VOKRunTempAction(*running, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKAssignmentIntervalLogInitializeObjects)),
                          running, nullptr, nullptr)) {
      LogErrorsOf(running);
    }
  }
  return TRUE;
}
