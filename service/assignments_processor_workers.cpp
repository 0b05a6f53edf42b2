// The assignments processor's workers: the worker thread block (one object,
// a copy of every running assignment that has it pending, and the hold
// protocol that lets the processor take a copy out at a safe point), the
// hand-out of the next pending object to a new worker and the collection of
// the workers that ended, and the stop. It promises that every wait for a
// worker is bounded and its time-out logged; that an object a worker began
// and did not end is settled as interrupted (at a stop) or failed, while
// those it never began stay pending; and that a stop which leaves a worker
// running keeps the worker blocks and the running copies (the tree its
// lookups climb into) until every such worker has ended, when
// DropKeptBlocks deletes them. The worker list changes under its own lock,
// so that other threads may walk it while the processor runs.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/associated/associated.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/clock.h"
#include "platform/win32/random.h"
#include "service/assignments_processor.h"
#include "service/assignments_processor_internal.h"

IMPLEMENT_DYNCREATE(CZPVOKAssignmentsProcessorThread, CVOKProcess)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorThreads, CVOKInfoBlock)

using vok_assignments_processor::AddCopyOf;
using vok_assignments_processor::KeyTextOf;
using vok_assignments_processor::LogWorkerNotEnded;
using vok_assignments_processor::NameOf;
using vok_assignments_processor::PollForWorker;
using vok_assignments_processor::ProcessingRecordOf;

namespace {

// A ConfigID for a new worker (not kept in a file of its own) that no other
// worker has. The draw looks at the workers themselves only, never into
// their trees: their threads change those (filling their objects' lists)
// while they run, and the search of the whole tree read them unlocked.
BOOL AssignWorkerConfigID(CZIBVOKAssignmentsProcessorThreads& threads, CZPVOKAssignmentsProcessorThread& thread) {
  constexpr int kDraws = 100;
  constexpr std::uint32_t kHighestConfigId = 99999999;
  for (int draw = 0; draw < kDraws; ++draw) {
    const DWORD number = platform::StrongRandom(kHighestConfigId);
    if (number == 0) break;
    if (threads.FindBlockByConfigID(number, FALSE) == nullptr) {
      thread.SetConfigID(number);
      return TRUE;
    }
  }
  return thread.ErrorFail();
}

}  // namespace

// --- Worker threads ----------------------------------------------------------------------------

CZPVOKAssignmentsProcessorThread::CZPVOKAssignmentsProcessorThread(DWORD classId) : CVOKProcess(classId) {
  if (CVOKObject* configId = CVOKInfoBlock::GetDataItem(u"ConfigID")) SetUniqueKeyDataItem(configId, kItemNotSaved);
  AddSubBlock(&m_assignments, 0, CString(u"ThreadAssignments"));
}

CZPVOKAssignmentsProcessorThread::~CZPVOKAssignmentsProcessorThread() {
  // The copies go before the thread object they refer to.
  m_assignments.RemoveAllSubBlocks();
  RemoveSubBlock(&m_assignments);
}

CVOKInfoBlock* CZPVOKAssignmentsProcessorThread::SetThreadObjectCopy(CVOKInfoBlock* object) {
  if (m_threadObject != nullptr) {
    RemoveSubBlock(m_threadObject);
    m_threadObject = nullptr;
  }
  m_threadObject = AddCopyOf(*this, object, CString(u"ThreadObject"));
  return m_threadObject;
}

void CZPVOKAssignmentsProcessorThread::SetObjectSummary(const CString& displayName, int icon, DWORD classId) {
  m_objectName = displayName;
  m_objectIcon = icon;
  m_objectClassId = classId;
}

CZPVOKAssignment* CZPVOKAssignmentsProcessorThread::GetThreadAssignmentAt(INT index) const {
  if (index < 0 || index >= m_assignments.GetSubBlockCountDirect()) return nullptr;
  return DYNAMIC_DOWNCAST(CZPVOKAssignment, m_assignments.GetSubBlockAt(index));
}

BOOL CZPVOKAssignmentsProcessorThread::HoldAtSafePoint() {
  CZIBVOKThreadInfo* info = GetThreadInfo();
  auto stopped = [&] { return info != nullptr && info->IsStopRequested(); };
  if (!m_holdRequest.Load()) return stopped();
  m_held.Store(TRUE);
  while (m_holdRequest.Load() && !stopped()) Sleep(CZPVOKAssignmentsProcessor::kWaitPollMs);
  m_held.Store(FALSE);
  return stopped();
}

BOOL CZPVOKAssignmentsProcessorThread::RunProcess(CVOKObject* /*object*/) { return ErrorFail(); }

BOOL CZPVOKAssignmentsProcessorThread::RunForSubBlocks(CVOKObject* object) {
  if (object == nullptr) return ErrorFail();
  for (INT i = 0; i < m_assignments.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignment* copy = GetThreadAssignmentAt(i);
    if (copy == nullptr) continue;
    for (INT j = 0; j < copy->GetSubBlockCountDirect(); ++j) {
      auto* process = DYNAMIC_DOWNCAST(CVOKProcess, copy->GetSubBlockAt(j));
      if (process == nullptr || !process->ConditionsCheckBeforeRun()) continue;
      process->RunForSubBlocksWithProgress(object);
    }
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessorThread::GetThreadObjects(CVOKArrayPtr& objects) {
  if (m_threadObject == nullptr) return ErrorFail();
  objects.AddPtr(static_cast<CVOKObject*>(m_threadObject));
  return TRUE;
}

CZIBVOKAssignmentsProcessorThreads::CZIBVOKAssignmentsProcessorThreads(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZPVOKAssignmentsProcessorThread), 0);
}

CZPVOKAssignmentsProcessorThread* CZIBVOKAssignmentsProcessorThreads::GetThreadAt(INT index) const {
  if (index < 0 || index >= GetSubBlockCountDirect()) return nullptr;
  return DYNAMIC_DOWNCAST(CZPVOKAssignmentsProcessorThread, GetSubBlockAt(index));
}

// --- The worker list, what a stop keeps, and the stop ------------------------------------------

BOOL CZPVOKAssignmentsProcessor::HasThreadsLeftRunning() const {
  BOOL left = FALSE;
  ForEachThread([&left](CZPVOKAssignmentsProcessorThread* thread) {
    left = thread->IsLeftRunning() && !thread->IsDone();
    return !left;
  });
  return left;
}

BOOL CZPVOKAssignmentsProcessor::KeepsTreeAtStop() const {
  const CZIBVOKThreadInfo* own = GetThreadInfo();
  return own != nullptr && own->IsStopRequested() && HasThreadsLeftRunning();
}

BOOL CZPVOKAssignmentsProcessor::DropKeptBlocks(BOOL& changed) {
  bool kept = false;
  bool running = false;
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr || !thread->IsKeptAtStop()) continue;
    kept = true;
    if (!thread->IsDone()) running = true;
  }
  if (!kept && !m_runningKept) return TRUE;
  if (running) return FALSE;
  // Workers first: their copies refer to the running copies' logs.
  for (INT i = m_threads.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr || !thread->IsKeptAtStop()) continue;
    RemoveThreadBlock(thread);
    changed = TRUE;
  }
  if (m_runningKept) {
    for (INT i = m_running.GetSubBlockCountDirect() - 1; i >= 0; --i) {
      if (CZPVOKAssignment* running = GetRunningAt(i)) RemoveRunning(running);
    }
    m_runningKept = FALSE;
    changed = TRUE;
  }
  ReleaseRetired();
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::LetGoBeforeDelete() {
  if (!CZPVOKServiceProcessor::LetGoBeforeDelete()) return FALSE;
  std::vector<CVOKThread*> workers;
  ForEachThread([&workers](CZPVOKAssignmentsProcessorThread* thread) {
    workers.push_back(thread);
    return TRUE;
  });
  return CVOKThread::LetGoOfThreads(workers);
}

void CZPVOKAssignmentsProcessor::ForEachThread(
    const std::function<BOOL(CZPVOKAssignmentsProcessorThread*)>& visit) const {
  const CVOKLockGuard change(m_threadsChange);
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread != nullptr && !visit(thread)) return;
  }
}

INT CZPVOKAssignmentsProcessor::CountThreads() const {
  const CVOKLockGuard change(m_threadsChange);
  return m_threads.GetSubBlockCountDirect();
}

CZPVOKAssignmentsProcessorThread* CZPVOKAssignmentsProcessor::AddThreadBlock() {
  const CVOKLockGuard change(m_threadsChange);
  return DYNAMIC_DOWNCAST(CZPVOKAssignmentsProcessorThread, m_threads.CreateSubBlock(nullptr, 0, CString(), -1));
}

void CZPVOKAssignmentsProcessor::RemoveThreadBlock(CZPVOKAssignmentsProcessorThread* thread) {
  const CVOKLockGuard change(m_threadsChange);
  m_threads.RemoveSubBlock(thread);
}

void CZPVOKAssignmentsProcessor::StopWorkers() {
  // Every worker is asked at once, last first, so that one that takes long
  // costs the others nothing; then each is waited for, within one bound
  // for all.
  for (INT i = m_threads.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    if (CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i)) thread->SetStopRequest();
  }
  const ULONGLONG start = GetTickCount64();
  std::vector<CZPVOKAssignmentsProcessorThread*> ended;
  for (INT i = m_threads.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    // The workers of a run before were settled at its stop.
    if (thread == nullptr || thread->IsLeftRunning() || thread->IsKeptAtStop()) continue;
    auto finished = [thread] { return thread->IsEnded() && thread->IsDone(); };
    while (!finished() && GetTickCount64() - start < kThreadEndWaitMs) PollForWorker(finished);
    if (finished()) {
      ended.push_back(thread);
      continue;
    }
    // Left to the service's stop: the worker keeps its blocks, the running
    // copy whose log it writes and this processor until it ends.
    thread->SetLeftRunning(TRUE);
    LogWorkerNotEnded(*thread);
  }
  // A worker left running still looks up what its reports and rules name
  // in the processor's tree: then every worker's block and every running
  // copy stays, decided once for the whole stop, and goes only once it has
  // ended. The ended workers' objects, the running copies' logs and the
  // log lines are settled as at any stop.
  const BOOL keep = KeepsTreeAtStop();
  if (keep) {
    for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
      if (CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i)) thread->SetKeptAtStop(TRUE);
    }
  }
  // The ended workers' blocks go only once every worker has ended (or is
  // left running): a worker at its last steps still looks up what its
  // reports name in the processor's tree, and must not meet a block that
  // goes under it.
  for (CZPVOKAssignmentsProcessorThread* thread : ended) {
    if (!EndThread(thread)) LogErrorsOf(nullptr);
  }
  // The running copies a stop before kept were ended at that stop.
  if (!m_runningKept) {
    for (INT i = 0; i < m_running.GetSubBlockCountDirect(); ++i) {
      CZPVOKAssignment* running = GetRunningAt(i);
      if (running != nullptr && !EndAssignment(running)) LogErrorsOf(nullptr);
    }
  }
  if (keep) {
    m_runningKept = TRUE;
  } else {
    // What a stop before kept goes now that none of its workers runs.
    BOOL dropped = FALSE;
    DropKeptBlocks(dropped);
    for (INT i = m_running.GetSubBlockCountDirect() - 1; i >= 0; --i) {
      if (CZPVOKAssignment* running = GetRunningAt(i)) RemoveRunning(running);
    }
    const CVOKLockGuard change(m_runningChange);
    m_running.RemoveAllSubBlocks();
  }

  CZIBVOKAssignmentsProcessorDataAssignments scheduled;
  scheduled.SetParentLink(this);
  VOKDeleteConfigFile(scheduled, CString());
  CZIBVOKAssignmentsProcessorDataThreadsRunning threads;
  threads.SetParentLink(this);
  VOKDeleteConfigFile(threads, CString());
}

void CZPVOKAssignmentsProcessor::PauseThreads() {
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    if (CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i)) thread->RequestPause(FALSE);
  }
}

void CZPVOKAssignmentsProcessor::ResumeThreads() {
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    if (CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i)) thread->ClearPauseRequest();
  }
}

// --- Handing out objects, collecting ended workers ---------------------------------------------

BOOL CZPVOKAssignmentsProcessor::ServiceThreads(BOOL& changed) {
  // What a stop kept goes first; while a worker of it still runs, no worker
  // starts beside it.
  if (!DropKeptBlocks(changed)) return TRUE;
  BOOL ok = TRUE;
  CVOKInfoBlockAssociated* record = nullptr;
  CVOKArrayPtr assignments;
  if (!FindNextObject(record, assignments)) {
    ok = FALSE;
  } else if (record != nullptr && assignments.GetCount() > 0) {
    changed = TRUE;
    if (!StartObjectThread(record, assignments)) ok = FALSE;
  }
  for (INT i = m_threads.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr || !thread->IsEnded() || !thread->IsDone()) continue;
    changed = TRUE;
    if (!EndThread(thread)) ok = FALSE;
  }
  ReleaseRetired();
  return ok;
}

BOOL CZPVOKAssignmentsProcessor::FindNextObject(CVOKInfoBlockAssociated*& record, CVOKArrayPtr& assignments) {
  record = nullptr;
  assignments.Clear();
  std::unordered_set<std::u16string> keysInWork;
  std::unordered_set<DWORD> assignmentsInWork;
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr) continue;
    keysInWork.insert(std::u16string(thread->GetObjectKey().GetCString().view()));
    for (INT j = 0; j < thread->GetThreadAssignments().GetSubBlockCountDirect(); ++j) {
      if (const CZPVOKAssignment* copy = thread->GetThreadAssignmentAt(j))
        assignmentsInWork.insert(copy->GetConfigID());
    }
  }
  for (INT i = 0; i < m_running.GetSubBlockCountDirect() && record == nullptr; ++i) {
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr || !running->ConditionsCheckBeforeRun()) continue;
    if (running->GetConfigID() == 0) return ErrorFail();
    if (assignmentsInWork.count(running->GetConfigID()) != 0) continue;
    CZIBVOKAssignmentIntervalLog* log = running->GetIntervalLog();
    CVOKInfoBlocksAssociated* list = running->GetLogAssociatedObjects();
    if (log == nullptr || list == nullptr) return ErrorFail();
    // Workers change the records' states under the log's lock.
    CVOKInfoBlockLock lock;
    if (!log->LockChanges(lock)) continue;
    for (INT n = 0; n < list->GetCount(); ++n) {
      CVOKInfoBlockAssociated* entry = list->GetAt(n);
      if (!running->IsRecordPending(entry)) continue;
      const CString key = KeyTextOf(entry);
      if (key.IsEmpty() || keysInWork.count(std::u16string(key.view())) != 0) continue;
      record = entry;
      break;
    }
  }
  if (record == nullptr) return TRUE;
  const CVOKObject* key = record->GetUniqueKey();
  for (INT i = 0; i < m_running.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr || !running->ConditionsCheckBeforeRun()) continue;
    CZIBVOKAssignmentIntervalLog* log = running->GetIntervalLog();
    if (log == nullptr) continue;
    CVOKInfoBlockLock lock;
    if (!log->LockChanges(lock)) {
      // A log held busy too long: the object waits for a later hand-out
      // rather than going without an assignment that may have it pending,
      // which would then take it on a worker of its own.
      record = nullptr;
      assignments.Clear();
      return TRUE;
    }
    if (running->IsObjectPending(key)) assignments.AddPtr(static_cast<CVOKObject*>(running));
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::StartObjectThread(CVOKInfoBlockAssociated* record, CVOKArrayPtr& assignments) {
  if (record == nullptr) return ErrorFail();
  CZPVOKAssignmentsProcessorThread* thread = AddThreadBlock();
  if (thread == nullptr) return ErrorFail();
  auto discard = [&] {
    RemoveThreadBlock(thread);
    return FALSE;
  };
  // Workers kept in a file each draw their ConfigID through their files;
  // others draw one among the workers only.
  const bool perFile = m_threads.GetSubBlockClass() != nullptr && m_threads.GetSubBlockClassMode() == 2;
  if (!(perFile ? VOKConfigIDAssign(*thread) : AssignWorkerConfigID(m_threads, *thread))) {
    ErrorFailFrom(thread);
    return discard();
  }
  thread->SetObjectKey(KeyTextOf(record));
  CVOKInfoBlock* threadObject = nullptr;
  {
    // The record's list loads the object into a holder that readers of the
    // list share.
    CVOKInfoBlocksAssociated* list = record->GetOwnerList();
    auto* log = list != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKAssignmentIntervalLog, list->GetParent()) : nullptr;
    CVOKInfoBlockLock lock;
    if (log != nullptr && !log->LockChanges(lock)) {
      ErrorFailCancelled();
      return discard();
    }
    CVOKInfoBlock* object = record->GetInfoBlock();
    if (object != nullptr) threadObject = thread->SetThreadObjectCopy(object);
  }
  if (threadObject == nullptr) {
    ErrorFail();
    return discard();
  }
  thread->SetObjectSummary(NameOf(threadObject), threadObject->GetImageIndex(FALSE), threadObject->GetClassID());
  threadObject->ClearErrors();
  std::vector<std::pair<CZPVOKAssignment*, CZPVOKAssignment*>> copies;
  for (INT i = 0; i < assignments.GetCount(); ++i) {
    auto* running = DYNAMIC_DOWNCAST(CZPVOKAssignment, static_cast<CVOKObject*>(assignments.GetAt(i)));
    if (running == nullptr || !running->ConditionsCheckBeforeRun()) continue;
    auto* copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, AddCopyOf(thread->GetThreadAssignments(), running, CString()));
    if (copy == nullptr) {
      ErrorFail();
      return discard();
    }
    copy->SetConfigID(running->GetConfigID());
    copies.emplace_back(copy, running);
  }
  WriteLogMessage(kTextThreadStarted, thread);
  for (auto& [copy, running] : copies) {
    if (!PrepareThreadAssignment(record, copy, running, threadObject)) return discard();
  }
  if (copies.empty()) {
    ErrorFail();
    return discard();
  }
  if (!thread->Run(threadObject, TRUE)) {
    ErrorFailFrom(thread);
    // A thread that started but did not publish may still use its blocks.
    if (!thread->IsDone()) {
      thread->SetLeftRunning(TRUE);
      return FALSE;
    }
    return discard();
  }
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::PrepareThreadAssignment(CVOKInfoBlockAssociated* record, CZPVOKAssignment* copy,
                                                         CZPVOKAssignment* running, CVOKInfoBlock* threadObject) {
  if (record == nullptr || copy == nullptr || running == nullptr || threadObject == nullptr) return ErrorFail();
  CZIBVOKAssignmentIntervalLog* log = running->GetIntervalLog();
  if (log == nullptr) return ErrorFail();
  CVOKInfoBlockAssociatedProcessing* processing = nullptr;
  {
    CVOKInfoBlockLock lock;
    if (!log->LockChanges(lock)) return ErrorFailCancelled();
    processing = ProcessingRecordOf(running->FindLogEntry(record->GetUniqueKey()));
  }
  if (processing == nullptr) return ErrorFail();
  copy->SetCurrentRecord(processing);
  copy->SetActionObject(threadObject);
  // The copy writes into the running copy's log: its own log goes, and the
  // shared one is attached, not owned.
  while (copy->RemoveSubBlockOfClass(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), TRUE)) {
  }
  if (copy->GetIntervalLog() != nullptr) return ErrorFail();
  copy->AddSubBlock(log, 0, CString());
  if (copy->GetIntervalLog() != log) return ErrorFail();
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::EndThread(CZPVOKAssignmentsProcessorThread* thread) {
  if (thread == nullptr) return ErrorFail();
  BOOL ok = TRUE;
  if (thread->GetThreadObject() != nullptr && !thread->GetObjectKey().GetCString().IsEmpty()) {
    const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
    const BOOL stopped = info != nullptr && info->IsStopRequested();
    for (INT i = 0; i < thread->GetThreadAssignments().GetSubBlockCountDirect(); ++i) {
      CZPVOKAssignment* copy = thread->GetThreadAssignmentAt(i);
      CVOKInfoBlockAssociatedProcessing* record = copy != nullptr ? copy->GetCurrentRecord() : nullptr;
      CZIBVOKAssignmentIntervalLog* log = copy != nullptr ? copy->GetIntervalLog() : nullptr;
      if (record == nullptr || log == nullptr) continue;
      // An object the worker began and did not end: interrupted when it was
      // asked to stop, else failed. Objects it never began stay pending.
      BOOL settled = FALSE;
      {
        CVOKInfoBlockLock lock;
        if (!log->LockChanges(lock)) {
          ok = ErrorFailCancelled();
          continue;
        }
        if (record->m_status.GetValue() == CZPVOKAssignment::kObjectStarted) {
          record->m_status.SetValue(stopped ? CZPVOKAssignment::kObjectStopped : CZPVOKAssignment::kObjectFailed);
          record->m_end = CVOKTime::GetCurrentTime();
          settled = TRUE;
        }
      }
      if (settled && !copy->UpdateRunState()) {
        ok = ErrorFailFrom(copy);
        copy->ClearErrors();
      }
    }
  }
  if (!thread->IsKeptAtStop()) RemoveThreadBlock(thread);
  return ok;
}
