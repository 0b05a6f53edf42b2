// The assignments processor's cycle: once a cycle it refreshes the
// configured assignments, starts the due ones as running copies with a
// fresh interval log (resuming what the log's file holds of the interval,
// and taking again the objects a killed run left started), ends those whose
// schedule is over or whose configuration went away, closes the scheduled
// runs whose objects have all had their turn, and restarts those whose
// configuration changed; between its waits it services the workers
// (assignments_processor_workers.cpp). It promises that no two running
// copies of one assignment write one log: a copy that ends leaves the list
// at once, or is kept aside while a worker that did not answer still uses
// its log, and no assignment starts while a worker of a stop before still
// runs. The running copies' logs are persisted by their own saves
// (assignments_processor_logs.cpp); the console's status files by
// assignments_processor_status.cpp.
#include "service/assignments_processor.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/block_rules.h"
#include "platform/win32/clock.h"
#include "platform/win32/threads.h"
#include "service/app.h"
#include "service/assignments_processor_internal.h"

IMPLEMENT_DYNCREATE(CZPVOKAssignmentsProcessor, CZPVOKServiceProcessor)

using vok_assignments_processor::AddCopyOf;
using vok_assignments_processor::KeyTextOf;
using vok_assignments_processor::LogWorkerNotAtSafePoint;
using vok_assignments_processor::MakeInvalid;
using vok_assignments_processor::PollForWorker;
using vok_assignments_processor::ProcessingRecordOf;
using vok_assignments_processor::TimeItem;

// --- The processor -----------------------------------------------------------------------------

CZPVOKAssignmentsProcessor::CZPVOKAssignmentsProcessor(DWORD classId) : CZPVOKServiceProcessor(classId) {
  AddDataItem(&m_processScheduleType, CVOKString(u"ProcessScheduleType"), kItemSaved);
  AddSubBlock(&m_threads, 0, CString(u"Threads"));
  // The walks over related blocks skip the worker list: the processor
  // changes it while its workers run and walk their own trees.
  AddExcludedSubBlock(&m_threads);
  AddSubBlock(&m_running, 0, CString(u"AssignmentsProcessing"));
  AddSubBlock(&m_scheduledData, 0, CString(u"ScheduledAssignments"));
  AddSubBlock(&m_threadsData, 0, CString(u"ThreadsRunning"));
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAssignments));
  SetThreadPriority(THREAD_PRIORITY_NORMAL);
}

CZPVOKAssignmentsProcessor::~CZPVOKAssignmentsProcessor() {
  // Workers first: their copies refer to the running copies' logs.
  m_threads.RemoveAllSubBlocks();
  m_running.RemoveAllSubBlocks();
  m_retired.clear();
  for (CVOKInfoBlock* block :
       std::initializer_list<CVOKInfoBlock*>{&m_threads, &m_running, &m_scheduledData, &m_threadsData}) {
    RemoveSubBlock(block);
  }
}

void CZPVOKAssignmentsProcessor::SetObjectClass(const CRuntimeClass* objectClass) {
  m_objectClass.Clear();
  m_objectClass.Attach(objectClass);
}

void CZPVOKAssignmentsProcessor::SetThreadClass(const CRuntimeClass* threadClass) {
  if (threadClass != nullptr && threadClass->IsDerivedFrom(RUNTIME_CLASS(CZPVOKAssignmentsProcessorThread))) {
    m_threads.SetSubBlockClass(threadClass, 0);
  }
}

CZPVOKAssignment* CZPVOKAssignmentsProcessor::GetRunningAt(INT index) const {
  if (index < 0 || index >= m_running.GetSubBlockCountDirect()) return nullptr;
  return DYNAMIC_DOWNCAST(CZPVOKAssignment, m_running.GetSubBlockAt(index));
}

CZPVOKAssignment* CZPVOKAssignmentsProcessor::FindRunning(const CVOKInfoBlock* assignment) {
  if (assignment == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZPVOKAssignment, m_running.FindSubBlockByUniqueKeyOf(assignment, FALSE));
}

std::vector<DWORD> CZPVOKAssignmentsProcessor::CollectRunningStatuses(INT index) {
  std::vector<DWORD> statuses;
  const CVOKLockGuard change(m_runningChange);
  CZPVOKAssignment* running = GetRunningAt(index);
  if (running == nullptr) return statuses;
  // Workers change the records' states under the log's lock.
  CVOKInfoBlockLock lock;
  CZIBVOKAssignmentIntervalLog* log = running->GetIntervalLog();
  if (log == nullptr || !log->LockChanges(lock)) return statuses;
  CVOKInfoBlocksAssociated* list = running->GetLogAssociatedObjects();
  if (list == nullptr) return statuses;
  for (INT i = 0; i < list->GetCount(); ++i) {
    if (const CVOKInfoBlockAssociatedProcessing* record = ProcessingRecordOf(list->GetAt(i))) {
      statuses.push_back(record->m_status.GetValue());
    }
  }
  return statuses;
}

// --- The main loop ------------------------------------------------------------------------------

BOOL CZPVOKAssignmentsProcessor::RunProcess(CVOKObject* object) {
  WriteLogMessage(kTextStarts, this);
  auto* configured = DYNAMIC_DOWNCAST(CZIBVOKAssignments, object);
  if (configured == nullptr) return ErrorFail();
  // Whatever workers stand in the list are those of the last run.
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    if (CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i)) thread->SetKeptAtStop(TRUE);
  }
  DWORD cycle = 0;
  for (;;) {
    BOOL full = FALSE;
    if (++cycle >= kSaveEveryCycles) {
      full = TRUE;
      cycle = 0;
    }
    BOOL changed = FALSE;
    // A configuration file that does not read leaves its errors on the
    // block (its assignment is not run): logged as a failed refresh is.
    if (!configured->ConfigReadSubBlockFiles(FALSE, &changed) || configured->GetErrorCount() > 0) {
      LogErrorsOf(configured);
    }
    // While a worker of the last run still runs, with what its stop kept
    // beside it, no assignment starts: its copies would write the logs that
    // the kept ones still write.
    if (DropKeptBlocks(changed)) {
      if (!ProcessAssignments(configured, full, changed)) LogErrorsOf(nullptr);
      if (changed && !WriteScheduledAssignmentsData(configured)) LogErrorsOf(nullptr);
    }
    BOOL threadsChanged = FALSE;
    if (!ServiceThreads(threadsChanged)) LogErrorsOf(nullptr);
    if (!WriteThreadsRunningData()) LogErrorsOf(nullptr);

    BOOL stop = FALSE;
    for (DWORD wait = 0; wait < kCycleWaits && !stop; ++wait) {
      Sleep(kPollMs);
      if (CheckPauseAndStop()) {
        stop = TRUE;
      } else if (GetWatchThreads()) {
        threadsChanged = FALSE;
        if (!ServiceThreads(threadsChanged)) LogErrorsOf(nullptr);
        if (threadsChanged && !WriteThreadsRunningData()) LogErrorsOf(nullptr);
      }
    }
    if (stop || CheckPauseAndStop()) break;
  }
  StopWorkers();
  WriteLogMessage(kTextEnds, this);
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::ProcessAssignments(CZIBVOKAssignments* configured, BOOL full, BOOL& changed) {
  if (configured == nullptr) return ErrorFail();
  StartDueAssignments(configured, changed);
  EndFinishedAssignments(configured, changed);
  FinishSettledRuns();
  RestartChangedAssignments(configured);
  if (full) SaveIntervalLogs();
  return TRUE;
}

// --- Starting, ending and restarting assignments -----------------------------------------------------

BOOL CZPVOKAssignmentsProcessor::StartDueAssignments(CZIBVOKAssignments* configured, BOOL& changed) {
  if (configured == nullptr) return ErrorFail();
  for (INT i = 0; i < configured->GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) break;
    auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, configured->GetSubBlockAt(i));
    if (assignment != nullptr) StartAssignmentIfDue(assignment, changed);
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::StartAssignmentIfDue(CZPVOKAssignment* assignment, BOOL& changed) {
  if (assignment == nullptr) return ErrorFail();
  CZCVOKSchedule& schedule = assignment->GetSchedule();
  const DWORD type = schedule.GetScheduleType();
  BOOL handled = FALSE;
  if (type == CZCVOKSchedule::kOnce || type == CZCVOKSchedule::kRecurring) {
    handled = GetProcessScheduleType() == kProcessScheduled;
  } else if (type == CZCVOKSchedule::kRealTime) {
    handled = GetProcessScheduleType() == kProcessRealTime;
  }
  if (!handled) return TRUE;
  CVOKTime& attempt = assignment->GetStartAttempt();
  if (!assignment->ConditionsCheckBeforeRun()) {
    MakeInvalid(attempt);
    return TRUE;
  }
  BOOL due = FALSE;
  if (!schedule.EvaluateObject(this, &due)) {
    schedule.ClearErrors();
    return TRUE;
  }
  if (!due) {
    MakeInvalid(attempt);
    return TRUE;
  }
  changed = TRUE;
  if (FindRunning(assignment) != nullptr) {
    MakeInvalid(attempt);
    return TRUE;
  }
  if (attempt.IsValid() && static_cast<LONGLONG>(attempt.GetMinutesSince()) < kStartRetryMinutes) return TRUE;
  WriteLogMessage(kTextAssignmentStarted, assignment);
  attempt = CVOKTime::GetCurrentTime();
  if (!StartAssignment(assignment)) {
    LogErrorsOf(nullptr);
    return TRUE;
  }
  BOOL completed = FALSE;
  if (!VOKEvaluateTempCondition(*assignment, RUNTIME_CLASS(CZCVOKAssignmentIntervalLogCompleted), assignment,
                                &completed)) {
    LogErrorsOf(assignment);
  } else if (completed) {
    WriteLogMessage(kTextIntervalCompleted, assignment);
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::StartAssignment(CZPVOKAssignment* configured) {
  if (configured == nullptr) return ErrorFail();
  // Every start runs as the service's first would: a directory that an
  // earlier start found down is asked again, not taken as down for good.
  if (CVOKApp* app = GetApp()) app->GetAppWideObjects().RetryDirectory();
  // The log starts from what its file holds now: a restart in the same
  // interval resumes where the ended copy left it.
  if (CZIBVOKAssignmentIntervalLog* log = configured->GetIntervalLog()) {
    const DWORD configId = log->GetConfigID();
    log->Reset();
    log->SetConfigID(configId);
  }
  if (!VOKRunTempAction(*configured, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKAssignmentIntervalLogInitialize)),
                        configured, nullptr, nullptr)) {
    ErrorFailFrom(configured);
    configured->ClearErrors();
    return FALSE;
  }
  // Readers on other threads see the copy once its records are filled.
  const CVOKLockGuard change(m_runningChange);
  auto* copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, AddCopyOf(m_running, configured, CString()));
  if (copy == nullptr) return ErrorFail();
  copy->SetConfigID(configured->GetConfigID());
  // The copy's scratch area is made now, while no reader sees the copy: the
  // temporary actions run on it later (the interval log's saves) would
  // otherwise add it to the copy's sub-blocks while a status reader on
  // another thread walks them for the log.
  if (copy->GetTempSubBlock(CString()) == nullptr) return ErrorFail();
  if (const CVOKTime* modified = TimeItem(configured, u"LastModifiedTime")) {
    copy->SetDataItemValue(u"LastModifiedTime", modified);
  }
  if (CZIBVOKAssignmentIntervalLog* log = copy->GetIntervalLog()) {
    // The entries are copied again once the list knows the classes of its
    // entries: a copy made before would lose the kind's records and keys.
    CVOKInfoBlocksAssociated* from = configured->GetLogAssociatedObjects();
    CVOKInfoBlocksAssociated* to = copy->GetLogAssociatedObjects();
    // An object the file shows as started and no worker of this processor
    // holds was begun by a run that ended without ending it (the service
    // was killed or the machine went down): it was interrupted, and this
    // run takes it again. The interval is not complete while it is open.
    if (from != nullptr) {
      std::unordered_set<std::u16string> keysInWork;
      for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
        if (const CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i)) {
          keysInWork.insert(std::u16string(thread->GetObjectKey().GetCString().view()));
        }
      }
      for (INT n = 0; n < from->GetCount(); ++n) {
        CVOKInfoBlockAssociated* entry = from->GetAt(n);
        CVOKInfoBlockAssociatedProcessing* record = ProcessingRecordOf(entry);
        if (record == nullptr || record->m_status.GetValue() != CZPVOKAssignment::kObjectStarted) continue;
        if (keysInWork.count(std::u16string(KeyTextOf(entry).view())) != 0) continue;
        record->m_status.SetValue(CZPVOKAssignment::kObjectStopped);
      }
    }
    if (from != nullptr && to != nullptr) {
      to->SetClasses(from->GetSourceObject(), from->GetRecordClass());
      if (!to->CopyFrom(from, TRUE, TRUE)) {
        ErrorFailFrom(to);
        m_running.RemoveSubBlock(copy);
        return FALSE;
      }
    }
    // The copy's log holds what the file holds: it writes the file from
    // here on.
    if (const CZIBVOKAssignmentIntervalLog* source = configured->GetIntervalLog()) {
      log->SetConfigFileStamp(source->GetConfigFileStamp());
    }
    // The workers' copies share this copy's log instead of copying it.
    copy->AddCopyExcludedSubBlock(log);
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::EndFinishedAssignments(CZIBVOKAssignments* configured, BOOL& changed) {
  if (configured == nullptr) return ErrorFail();
  for (INT i = m_running.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    if (CheckPauseAndStop()) break;
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr) continue;
    BOOL keep = FALSE;
    if (!running->GetSchedule().EvaluateObject(this, &keep)) {
      keep = FALSE;
      running->GetSchedule().ClearErrors();
    }
    if (keep) {
      keep = configured->FindSubBlockByUniqueKeyOf(running, FALSE) != nullptr && running->ConditionsCheckBeforeRun();
    }
    if (keep) continue;
    changed = TRUE;
    // EndAssignment writes the ended text of scheduled assignments.
    if (running->GetSchedule().GetScheduleType() == CZCVOKSchedule::kRealTime) {
      WriteLogMessage(kTextAssignmentEnded, running);
    }
    if (!EndAssignment(running)) LogErrorsOf(nullptr);
    BOOL completed = FALSE;
    if (!VOKEvaluateTempCondition(*running, RUNTIME_CLASS(CZCVOKAssignmentIntervalLogCompleted), running, &completed)) {
      LogErrorsOf(running);
    } else if (completed) {
      WriteLogMessage(kTextIntervalCompleted, running);
    }
    RemoveRunning(running);
  }
  return TRUE;
}

void CZPVOKAssignmentsProcessor::FinishSettledRuns() {
  if (GetProcessScheduleType() != kProcessScheduled) return;
  std::unordered_set<DWORD> inWork;
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr) continue;
    for (INT j = 0; j < thread->GetThreadAssignments().GetSubBlockCountDirect(); ++j) {
      if (const CZPVOKAssignment* copy = thread->GetThreadAssignmentAt(j)) inWork.insert(copy->GetConfigID());
    }
  }
  for (INT i = 0; i < m_running.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr || inWork.count(running->GetConfigID()) != 0) continue;
    CZIBVOKAssignmentIntervalLog* log = running->GetIntervalLog();
    CVOKInfoBlocksAssociated* list = running->GetLogAssociatedObjects();
    if (log == nullptr || list == nullptr || list->GetCount() == 0) continue;
    {
      CVOKInfoBlockLock lock;
      if (!log->LockChanges(lock)) continue;
      // Closed already, and no object ended since.
      const CVOKTime lastEnd = CZPVOKAssignment::LastObjectEnd(*list);
      if (log->GetStatus() != CZIBVOKAssignmentIntervalLog::kStatusOpen &&
          !(log->GetTimeEndActual().IsValid() && lastEnd.IsValid() && lastEnd.IsAfter(log->GetTimeEndActual()))) {
        continue;
      }
      BOOL pending = FALSE;
      for (INT n = 0; n < list->GetCount() && !pending; ++n) pending = running->IsRecordPending(list->GetAt(n));
      if (pending) continue;
    }
    // Every object has had its turn: the run has ended, and its log (and its
    // text form) says so now, with its status and its end.
    if (!running->ProcessAssociatedObjects()) {
      ErrorFailFrom(running);
      running->ClearErrors();
      LogErrorsOf(nullptr);
    }
  }
}

BOOL CZPVOKAssignmentsProcessor::EndAssignment(CZPVOKAssignment* running) {
  if (running == nullptr) return ErrorFail();
  if (running->GetSchedule().GetScheduleType() != CZCVOKSchedule::kRealTime) {
    WriteLogMessage(kTextAssignmentEnded, running);
  }
  CZIBVOKAssignmentIntervalLog* log = running->GetIntervalLog();
  CZIBVOKThreadInfo* own = GetThreadInfo();
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr) continue;
    CZIBVOKAssignments& copies = thread->GetThreadAssignments();
    CZPVOKAssignment* copy = nullptr;
    for (INT j = 0; j < copies.GetSubBlockCountDirect() && copy == nullptr; ++j) {
      auto* candidate = DYNAMIC_DOWNCAST(CZPVOKAssignment, copies.GetSubBlockAt(j));
      if (candidate != nullptr && candidate->GetConfigID() == running->GetConfigID() &&
          candidate->GetIntervalLog() == log) {
        copy = candidate;
      }
    }
    // A kept worker keeps its copy with its block.
    if (copy == nullptr || thread->IsLeftRunning() || thread->IsKeptAtStop()) continue;
    BOOL safe = thread->IsEnded();
    if (!safe) {
      thread->SetHoldRequest(TRUE);
      auto answered = [thread] { return thread->IsHeld() || thread->IsEnded(); };
      const ULONGLONG start = GetTickCount64();
      while (!answered() && GetTickCount64() - start < kHeldWaitMs) {
        if (own != nullptr && own->IsStopRequested()) break;
        PollForWorker(answered);
      }
      safe = thread->IsHeld() || thread->IsEnded();
    }
    if (!safe) {
      // The worker keeps its copy until it ends; the running copy, whose
      // log it writes, is kept for it.
      thread->SetStopRequest();
      thread->SetHoldRequest(FALSE);
      LogWorkerNotAtSafePoint(*thread);
      continue;
    }
    // An object the worker had begun for this assignment is left
    // interrupted: a later run of the interval takes it again.
    if (CVOKInfoBlockAssociatedProcessing* record = copy->GetCurrentRecord(); record != nullptr && log != nullptr) {
      CVOKInfoBlockLock lock;
      if (log->LockChanges(lock)) {
        if (record->m_status.GetValue() == CZPVOKAssignment::kObjectStarted) {
          record->m_status.SetValue(CZPVOKAssignment::kObjectStopped);
          record->m_end = CVOKTime::GetCurrentTime();
        }
      }
    }
    copies.RemoveSubBlock(copy);
    if (copies.GetSubBlockCountDirect() == 0 && thread->GetThreadInfo() != nullptr) thread->SetStopRequest();
    thread->SetHoldRequest(FALSE);
  }
  if (!running->ProcessAssociatedObjects()) {
    ErrorFailFrom(running);
    running->ClearErrors();
    return FALSE;
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::RestartChangedAssignments(CZIBVOKAssignments* configured) {
  if (configured == nullptr) return ErrorFail();
  std::vector<CZPVOKAssignment*> snapshot;
  for (INT i = 0; i < m_running.GetSubBlockCountDirect(); ++i) {
    if (CZPVOKAssignment* running = GetRunningAt(i)) snapshot.push_back(running);
  }
  for (CZPVOKAssignment* running : snapshot) {
    auto* match = DYNAMIC_DOWNCAST(CZPVOKAssignment, configured->FindSubBlockByUniqueKeyOf(running, FALSE));
    if (match == nullptr) continue;
    const CVOKTime* was = TimeItem(running, u"LastModifiedTime");
    const CVOKTime* now = TimeItem(match, u"LastModifiedTime");
    const BOOL same = was != nullptr && now != nullptr && was->IsValid() && now->IsValid() && was->IsEqual(*now);
    if (same) continue;
    WriteLogMessage(kTextAssignmentChanged, running);
    if (!RestartAssignment(running, match)) LogErrorsOf(nullptr);
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::RestartAssignment(CZPVOKAssignment* running, CZPVOKAssignment* configured) {
  if (running == nullptr || configured == nullptr) return ErrorFail();
  const BOOL ended = EndAssignment(running);
  // The old copy goes now: left in the list it would be restarted again at
  // every cycle, and two copies would write one log.
  RemoveRunning(running);
  if (!ended) return FALSE;
  return StartAssignment(configured);
}

void CZPVOKAssignmentsProcessor::RemoveRunning(CZPVOKAssignment* running) {
  const CVOKLockGuard change(m_runningChange);
  const INT index = m_running.IndexOfSubBlock(running);
  if (index < 0) return;
  if (!IsLogInUse(running->GetIntervalLog())) {
    m_running.RemoveSubBlockAt(index);
    return;
  }
  BOOL owned = FALSE;
  CVOKInfoBlock* taken = m_running.TakeOutSubBlockAt(index, &owned);
  if (taken == nullptr || !owned) return;
  // Its log still finds its service and files through the list.
  taken->SetParentLink(&m_running);
  m_retired.emplace_back(static_cast<CZPVOKAssignment*>(taken));
}

BOOL CZPVOKAssignmentsProcessor::IsLogInUse(const CZIBVOKAssignmentIntervalLog* log) const {
  if (log == nullptr) return FALSE;
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr) continue;
    for (INT j = 0; j < thread->GetThreadAssignments().GetSubBlockCountDirect(); ++j) {
      const CZPVOKAssignment* copy = thread->GetThreadAssignmentAt(j);
      if (copy != nullptr && copy->GetIntervalLog() == log) return TRUE;
    }
  }
  return FALSE;
}

void CZPVOKAssignmentsProcessor::ReleaseRetired() {
  std::erase_if(m_retired, [this](const std::unique_ptr<CZPVOKAssignment>& retired) {
    return !IsLogInUse(retired->GetIntervalLog());
  });
}

// --- The processor's pause ------------------------------------------------------------------------

BOOL CZPVOKAssignmentsProcessor::PauseThread() {
  PauseThreads();
  WriteLogMessage(kTextPaused, this);
  return CZPVOKServiceProcessor::PauseThread();
}

BOOL CZPVOKAssignmentsProcessor::ContinueThread() {
  ResumeThreads();
  WriteLogMessage(kTextContinued, this);
  return TRUE;
}
