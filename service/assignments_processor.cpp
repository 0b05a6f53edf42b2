#include "service/assignments_processor.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "core/strings/resource.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/associated/associated.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/random.h"
#include "service/app.h"

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataAssignment, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataAssignments, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataThreadRunning, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataThreadsRunning, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZPVOKAssignmentsProcessorThread, CVOKProcess)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorThreads, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZPVOKAssignmentsProcessor, CZPVOKServiceProcessor)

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

// Status texts of the console's lists.
constexpr DWORD kTextAssignmentRunning = 15000861;
constexpr DWORD kTextAssignmentDisabled = 15000862;
constexpr DWORD kTextAssignmentNotRunning = 15000863;
constexpr DWORD kTextThreadStatus0 = 15000875;
constexpr DWORD kTextThreadStatus1 = 15000876;
constexpr DWORD kTextThreadAssignments = 15000883;

CVOKInfoBlockAssociatedProcessing* ProcessingRecordOf(const CVOKInfoBlockAssociated* entry) {
  return entry != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlockAssociatedProcessing, entry->GetProcessing()) : nullptr;
}

// The text of an entry's key; empty without one.
CString KeyTextOf(const CVOKInfoBlockAssociated* entry) {
  const CVOKObject* key = entry != nullptr ? entry->GetUniqueKey() : nullptr;
  CVOKString text;
  if (key == nullptr || key->IsEmpty() || !key->SaveToText(text)) return CString();
  return text.GetCString();
}

// A copy of the source block as a new owned sub-block of the holder, of the
// source's own class; null when none can be made.
CVOKInfoBlock* AddCopyOf(CVOKInfoBlock& holder, const CVOKInfoBlock* source, const CString& name) {
  if (source == nullptr) return nullptr;
  CVOKInfoBlock* copy = holder.CreateSubBlock(source->GetRuntimeClass(), 0, name, -1);
  if (copy == nullptr) return nullptr;
  if (!copy->CopyFrom(source, TRUE, TRUE)) {
    holder.RemoveSubBlock(copy);
    return nullptr;
  }
  if (!name.IsEmpty()) copy->SetName(name);
  return copy;
}

const CVOKTime* TimeItem(const CVOKInfoBlock* block, const char16_t* name) {
  return DYNAMIC_DOWNCAST(CVOKTime, block->GetDataItem(name));
}

DWORD DwordItem(const CVOKInfoBlock* block, const char16_t* name) {
  const auto* value = DYNAMIC_DOWNCAST(mDWORD, block->GetDataItem(name));
  return value != nullptr ? value->GetValue() : 0;
}

void MakeInvalid(CVOKTime& time) { time.SetStatus(VOK_TIME_INVALID); }

// One poll of a wait for a worker: TRUE as soon as the test holds, else
// after kWaitPollMs on the clock. The worker's answer is real work: under a
// test clock each poll first gives it real time.
template <class Test>
BOOL PollForWorker(Test test) {
  return platform::PollOnClock(CZPVOKAssignmentsProcessor::kWaitPollMs, test, std::chrono::milliseconds(20)) ? TRUE
                                                                                                             : FALSE;
}

CString NumberText(ULONGLONG value) {
  const std::string digits = std::to_string(value);
  return CString(std::u16string(digits.begin(), digits.end()));
}

// The display name of a block for a log line.
CString NameOf(CVOKInfoBlock* block) {
  CVOKString name;
  if (block != nullptr) block->ReadNamedValue(u"DisplayName", &name);
  return name.GetCString();
}

}  // namespace

// --- Status data ----------------------------------------------------------------------------

CZIBVOKAssignmentsProcessorDataAssignment::CZIBVOKAssignmentsProcessorDataAssignment(DWORD classId)
    : CVOKInfoBlock(classId) {
  AddDataItem(&m_nextStart, CVOKString(u"NextStart"), kItemSaved);
  AddDataItem(&m_nextEnd, CVOKString(u"NextEnd"), kItemSaved);
  AddDataItem(&m_previousStart, CVOKString(u"PreviousStart"), kItemSaved);
  AddDataItem(&m_previousEnd, CVOKString(u"PreviousEnd"), kItemSaved);
  AddDataItem(&m_status, CVOKString(u"Status"), kItemSaved);
  AddDataItem(&m_scheduleType, CVOKString(u"ScheduleType"), kItemSaved);
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  for (CVOKTime* time : {&m_nextStart, &m_nextEnd, &m_previousStart, &m_previousEnd}) MakeInvalid(*time);
}

BOOL CZIBVOKAssignmentsProcessorDataAssignment::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"SummaryStatus") != 0) return CVOKInfoBlock::GetComputedValue(name, holder);
  DWORD textId = kTextAssignmentNotRunning;
  if (m_status.GetValue() == kStatusRunning) textId = kTextAssignmentRunning;
  if (m_status.GetValue() == kStatusDisabled) textId = kTextAssignmentDisabled;
  holder.HoldObject(new CVOKStringResource(textId), TRUE);
  return TRUE;
}

int CZIBVOKAssignmentsProcessorDataAssignment::GetImageIndex(BOOL /*selected*/) const {
  if (m_status.GetValue() == kStatusDisabled) return 41;
  switch (m_scheduleType.GetValue()) {
    case CZCVOKSchedule::kRecurring: return 42;
    case CZCVOKSchedule::kRealTime: return 39;
    default: return 38;
  }
}

CZIBVOKAssignmentsProcessorDataAssignments::CZIBVOKAssignmentsProcessorDataAssignments(DWORD classId)
    : CVOKInfoBlock(classId) {
  SetConfigID(1);
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataAssignment), 1);
}

CZIBVOKAssignmentsProcessorDataThreadRunning::CZIBVOKAssignmentsProcessorDataThreadRunning(DWORD classId)
    : CVOKInfoBlock(classId) {
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_assignmentNames, CVOKString(u"AssignmentDisplayNames"), kItemSaved);
  AddDataItem(&m_startTime, CVOKString(u"StartTime"), kItemSaved);
  AddDataItem(&m_objectClass, CVOKString(u"ObjectClass"), kItemSaved);
  AddDataItem(&m_objectIcon, CVOKString(u"ObjectIcon"), kItemSaved);
  AddDataItem(&m_status, CVOKString(u"Status"), kItemSaved);
  MakeInvalid(m_startTime);
}

BOOL CZIBVOKAssignmentsProcessorDataThreadRunning::GetComputedValue(const CString& name,
                                                                    CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"SummaryStatus") == 0) {
    if (m_status.GetValue() > 1) {
      holder.HoldObject(new CVOKString(), TRUE);
    } else {
      holder.HoldObject(new CVOKStringResource(m_status.GetValue() == 0 ? kTextThreadStatus0 : kTextThreadStatus1),
                        TRUE);
    }
    return TRUE;
  }
  if (name.CompareNoCase(u"SummaryAssignments") == 0) {
    holder.HoldObject(new CVOKStringResource(kTextThreadAssignments), TRUE);
    return TRUE;
  }
  return CVOKInfoBlock::GetComputedValue(name, holder);
}

int CZIBVOKAssignmentsProcessorDataThreadRunning::GetImageIndex(BOOL /*selected*/) const {
  return m_objectIcon.GetValue();
}

CZIBVOKAssignmentsProcessorDataThreadsRunning::CZIBVOKAssignmentsProcessorDataThreadsRunning(DWORD classId)
    : CVOKInfoBlock(classId) {
  SetConfigID(1);
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataThreadRunning), 1);
}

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

void CZPVOKAssignmentsProcessor::LogErrorsOf(CVOKInfoBlock* block) {
  if (block == nullptr) block = this;
  if (block->GetErrorCount() > 0) LogRunErrors(0, block);
  block->ClearErrors();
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
    ::WriteLogMessage(CVOKString(CString(u"Assignments processor: worker ") + NumberText(thread->GetConfigID()) +
                                 CString(u" (") + thread->GetObjectDisplayName().GetCString() +
                                 CString(u") did not end within ") + NumberText(kThreadEndWaitMs / 1000) +
                                 CString(u" seconds of its stop request; it is left running")));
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
      ::WriteLogMessage(CVOKString(CString(u"Assignments processor: worker ") + NumberText(thread->GetConfigID()) +
                                   CString(u" (") + thread->GetObjectDisplayName().GetCString() +
                                   CString(u") did not stop at a safe point within ") + NumberText(kHeldWaitMs / 1000) +
                                   CString(u" seconds; it is asked to stop and keeps the ended assignment")));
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

// --- Workers ---------------------------------------------------------------------------------------------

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

// --- Status files ------------------------------------------------------------------------------------

BOOL CZPVOKAssignmentsProcessor::WriteScheduledAssignmentsData(CZIBVOKAssignments* configured) {
  if (configured == nullptr) return ErrorFail();
  CZIBVOKAssignmentsProcessorDataAssignments data;
  data.SetParentLink(this);
  // The file is the processor's alone: each write replaces it.
  data.SetReplacesConfigFile(TRUE);
  for (INT i = 0; i < configured->GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) break;
    auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, configured->GetSubBlockAt(i));
    if (assignment == nullptr) continue;
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    const DWORD type = schedule.GetScheduleType();
    if (type != CZCVOKSchedule::kOnce && type != CZCVOKSchedule::kRecurring) continue;
    auto* item =
        DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataAssignment, data.CreateSubBlock(nullptr, 1, CString(), -1));
    if (item == nullptr) return ErrorFail();
    item->SetConfigID(assignment->GetConfigID());
    item->SetDisplayNameValue(NameOf(assignment));
    item->SetScheduleType(type);
    if (!assignment->ConditionsCheckBeforeRun()) {
      item->SetStatus(CZIBVOKAssignmentsProcessorDataAssignment::kStatusDisabled);
      continue;
    }
    const CVOKTime now = CVOKTime::GetCurrentTime();
    BOOL inWindow = FALSE;
    if (!schedule.EvaluateObject(this, &inWindow)) {
      ErrorFailFrom(&schedule);
      schedule.ClearErrors();
      return FALSE;
    }
    CVOKTime next;
    MakeInvalid(next);
    BOOL timeOfDay = FALSE;
    if (type == CZCVOKSchedule::kRecurring) {
      const BOOL found = inWindow ? schedule.FindCurrentOccurrence(now, next) : schedule.FindNextOccurrence(now, next);
      if (!found) {
        ErrorFailFrom(&schedule);
        schedule.ClearErrors();
        return FALSE;
      }
      timeOfDay = next.IsValid();
    } else {
      const CVOKTime* startDate = TimeItem(&schedule, u"StartDate");
      if (startDate != nullptr && startDate->IsValid() && (inWindow || startDate->IsAfter(now))) {
        next = *startDate;
        timeOfDay = TRUE;
      }
    }
    if (timeOfDay) {
      const CVOKTime* timeStart = TimeItem(&schedule, u"TimeStart");
      if (timeStart != nullptr && timeStart->IsValid())
        next.SetTimeOfDay(timeStart->GetHour(), timeStart->GetMinute(), 0);
      item->GetNextStart() = next;
    }
    if (DwordItem(&schedule, u"TimeEndType") == 0 && item->GetNextStart().IsValid()) {
      CVOKTime end = item->GetNextStart();
      if (const auto* duration = DYNAMIC_DOWNCAST(CVOKTimeSpan, schedule.GetDataItem(u"TimeDuration"))) {
        end.AddSpan(*duration);
        item->GetNextEnd() = end;
      }
    }
    item->SetStatus(FindRunning(assignment) != nullptr ? CZIBVOKAssignmentsProcessorDataAssignment::kStatusRunning
                                                       : CZIBVOKAssignmentsProcessorDataAssignment::kStatusNotRunning);
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::WriteThreadsRunningData() {
  CZIBVOKAssignmentsProcessorDataThreadsRunning data;
  data.SetParentLink(this);
  data.SetReplacesConfigFile(TRUE);
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    // A kept worker is no longer the processor's work.
    if (thread == nullptr || thread->IsKeptAtStop()) continue;
    CVOKArrayPtr objects;
    if (!thread->GetThreadObjects(objects)) {
      thread->ClearErrors();
      continue;
    }
    const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
    if (info == nullptr) continue;
    // The worker's object and copies are its own while it runs: the item
    // takes what the thread noted of its object before it started, and the
    // names of the running assignments its copies stand for.
    for (INT n = 0; n < objects.GetCount(); ++n) {
      if (DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(objects.GetAt(n))) == nullptr) continue;
      auto* item = DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataThreadRunning,
                                    data.CreateSubBlock(nullptr, 1, CString(), -1));
      if (item == nullptr) return ErrorFail();
      item->SetConfigID(thread->GetConfigID());
      item->SetDisplayNameValue(thread->GetObjectDisplayName().GetCString());
      item->SetObjectIcon(thread->GetObjectIcon());
      item->SetObjectClass(thread->GetObjectClassID());
      item->GetStartTime() = info->GetStarted();
      for (INT j = 0; j < thread->GetThreadAssignments().GetSubBlockCountDirect(); ++j) {
        const CZPVOKAssignment* copy = thread->GetThreadAssignmentAt(j);
        CZPVOKAssignment* running = nullptr;
        for (INT r = 0; copy != nullptr && running == nullptr && r < m_running.GetSubBlockCountDirect(); ++r) {
          CZPVOKAssignment* candidate = GetRunningAt(r);
          if (candidate != nullptr && candidate->GetConfigID() == copy->GetConfigID()) running = candidate;
        }
        if (running != nullptr) item->GetAssignmentDisplayNames().Add(NameOf(running));
      }
    }
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}
