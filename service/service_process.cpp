// The process the service host runs once the application has started: it
// initialises the service (start-up configuration, the initialisation text, the
// mail logon), starts each child process on a thread of its own, and watches
// them every 500 ms until they have all ended or a stop comes; then it asks
// them to stop, last started first, and waits a bounded time. Every event-log
// item of the service process goes to the service log.
#include "service/service_log.h"
#include "service/service_process.h"

#include <atomic>
#include <string>

#include "core/containers/object_values.h"
#include "core/seams.h"
#include "core/strings/resource.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "platform/win32/clock.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "service/service_processor.h"

namespace {

// The resource text whose lines the initialisation writes to the log.
constexpr const char16_t* kInitializeText = u"VOK Service Initialize.dat";
// Log type of the initialisation's and the run's closing texts.
constexpr DWORD kLogTypeClosing = 5;

std::atomic<VOKServiceMailLogon> g_mailLogon{nullptr};

// The process entry of the list when it is one.
CVOKProcess* ChildAt(const CVOKArrayPtrInfoBlock& children, INT index) {
  return DYNAMIC_DOWNCAST(CVOKProcess, static_cast<CObject*>(static_cast<CVOKInfoBlock*>(children.GetAt(index))));
}

CString ProcessNumberText(DWORD value) {
  const std::string digits = std::to_string(value);
  return CString(std::u16string(digits.begin(), digits.end()));
}

}  // namespace

// --- The service log ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKServiceLog, CZIBVOKEventLogFile)

CZIBVOKServiceLog::CZIBVOKServiceLog(DWORD classId) : CZIBVOKEventLogFile(classId) {
  SetConfigID(1);
  SetEventLogItemsKeepInternal(FALSE);
}

// --- Mail logon ------------------------------------------------------------------------

VOKServiceMailLogon SetServiceMailLogon(VOKServiceMailLogon logon) { return g_mailLogon.exchange(logon); }

BOOL ServiceMailLogon(CZIBVOKService* serviceBlock, CVOKInfoBlock* errorBlock) {
  const VOKServiceMailLogon logon = g_mailLogon.load();
  // Without the mail layer the service has no mail session to log on to.
  if (logon == nullptr) return TRUE;
  return logon(serviceBlock, errorBlock);
}

// --- The service process -----------------------------------------------------------

IMPLEMENT_DYNCREATE(CZPVOKService, CVOKProcess)

CZPVOKService::CZPVOKService(DWORD classId) : CVOKProcess(classId), m_serviceLog(CZIBVOKServiceLog::kClassID) {
  AddSubBlock(&m_serviceLog, 0);
}

CZPVOKService::~CZPVOKService() {
  m_children.Clear();
  RemoveSubBlock(&m_serviceLog);
}

CZIBVOKService* CZPVOKService::FindServiceBlock(CVOKService* service) {
  if (service == nullptr || service->GetServiceInfoBlockClass() == nullptr) return nullptr;
  CVOKLookup lookup(service->GetServiceInfoBlockClass());
  return DYNAMIC_DOWNCAST(CZIBVOKService, VOKResolveLookupObject(this, &lookup, FALSE));
}

BOOL CZPVOKService::RunProcess(CVOKObject* object) {
  (void)object;
  WriteLogMessage(kTextStarts, this);
  CVOKService* service = CVOKService::GetGlobalService();
  if (service == nullptr) return ErrorFail();
  if (!InitializeService(service)) return ErrorPropagate();
  // The configuration is read and the mail session logged on: systemd hears
  // that the service is ready.
  service->SendReady();

  CZIBVOKService* block = FindServiceBlock(service);
  if (block == nullptr) return ErrorFail();
  m_children.Clear();
  m_children.Append(block->GetChildProcesses());

  for (INT i = 0; i < m_children.GetCount(); ++i) {
    if (CVOKProcess* child = ChildAt(m_children, i)) child->Run(child, TRUE);
  }
  RemoveEndedChildren();
  while (m_children.GetCount() > 0) {
    Sleep(kPollMs);
    if (CheckPauseAndStop()) {
      StopChildren(service);
      break;
    }
    RemoveEndedChildren();
  }
  WriteLogText(CVOKStringResource(kTextEnded), kLogTypeClosing, this);
  return TRUE;
}

void CZPVOKService::StopChildren(CVOKService* service) {
  service->ReportStatus(SERVICE_STOP_PENDING, kPendingWaitHintMs);
  WriteLogMessage(kTextStoppingChildren, this);
  for (INT i = m_children.GetCount() - 1; i >= 0; --i) {
    if (CVOKProcess* child = ChildAt(m_children, i)) child->SetStopRequest();
  }
  for (DWORD pass = 0; pass < kStopWaitPasses && m_children.GetCount() > 0; ++pass) {
    RemoveEndedChildren();
    if (m_children.GetCount() == 0) break;
    Sleep(kPollMs);
  }
  RemoveEndedChildren();
  if (m_children.GetCount() > 0) {
    // The children still run on their threads and use their blocks, this
    // process and the application: the service stops without freeing them.
    m_childrenLeftRunning = true;
    ::WriteLogMessage(CVOKString(CString(u"Child processes still running after ") +
                                 ProcessNumberText(kStopWaitPasses * kPollMs / 1000) + CString(u" seconds: ") +
                                 ProcessNumberText(static_cast<DWORD>(m_children.GetCount())) +
                                 CString(u"; the service stops and leaves them what they use")),
                      VOKLogPriority::kWarning);
  }
}

BOOL CZPVOKService::InitializeService(CVOKService* service) {
  WriteLogMessage(kTextInitializing, this);
  if (service == nullptr || service->GetServiceInfoBlockClass() == nullptr) return ErrorFail();
  if (!LoadServiceConfiguration(service)) return ErrorPropagate();
  CZIBVOKService* block = FindServiceBlock(service);
  if (block == nullptr) return ErrorFail();
  AddLogMessage(kInitializeText, this, block);
  if (!ServiceMailLogon(block, this)) return ErrorPropagate();
  WriteLogText(CVOKStringResource(kTextInitialized), kLogTypeClosing, this);
  return TRUE;
}

void CZPVOKService::RemoveEndedChildren() {
  for (INT i = m_children.GetCount() - 1; i >= 0; --i) {
    CVOKProcess* child = ChildAt(m_children, i);
    if (child == nullptr || !child->IsEnded()) continue;
    // A processor whose run ended with threads of its own still running
    // stays watched: those threads use it, the service block and the
    // application until they end.
    const auto* processor = DYNAMIC_DOWNCAST(CZPVOKServiceProcessor, static_cast<CObject*>(child));
    if (processor != nullptr && processor->HasThreadsLeftRunning()) continue;
    m_children.RemovePtrAt(i);
  }
}

VOKLogPriority CZPVOKService::LogPriorityOfEventType(DWORD type) {
  // As the console marks the items: a run's errors (4, 11) are errors, a
  // stopped run or one finished with warnings (1, 2, 6) a warning, a
  // completed start-up or run (5) a success.
  switch (type) {
    case 4:
    case 11: return VOKLogPriority::kError;
    case 1:
    case 2:
    case 6: return VOKLogPriority::kWarning;
    case 5: return VOKLogPriority::kSuccess;
    default: return VOKLogPriority::kInformation;
  }
}

BOOL CZPVOKService::WriteEventLog(CVOKEventLogItem* item) {
  if (CVOKService* service = CVOKService::GetGlobalService()) service->ReportStatus(0, 0);
  if (item != nullptr && !item->m_text.IsEmpty()) {
    ::WriteLogMessage(CVOKString(item->m_text), LogPriorityOfEventType(item->m_type.GetValue()));
  }
  return CVOKProcess::WriteEventLog(item);
}

BOOL CZPVOKService::Pause() {
  CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  if (info == nullptr) return FALSE;
  while (info->IsPauseRequested() && !info->IsStopRequested()) Sleep(CVOKService::kControlPollMs);
  return info->IsStopRequested();
}

BOOL CZPVOKService::PauseThread() {
  CVOKService* service = CVOKService::GetGlobalService();
  if (service != nullptr) service->ReportStatus(SERVICE_PAUSE_PENDING, kPendingWaitHintMs);
  for (INT i = 0; i < m_children.GetCount(); ++i) {
    if (CVOKProcess* child = ChildAt(m_children, i)) child->RequestPause(FALSE);
  }
  WriteLogMessage(kTextPaused, this);
  if (CZIBVOKThreadInfo* info = GetCurrentThreadInfo()) info->SetStatus(VOK_THREAD_PAUSED);
  if (service != nullptr) service->ReportStatus(SERVICE_PAUSED, 0);
  return CVOKProcess::PauseThread();
}

BOOL CZPVOKService::ContinueThread() {
  CVOKService* service = CVOKService::GetGlobalService();
  if (service != nullptr) service->ReportStatus(SERVICE_CONTINUE_PENDING, kPendingWaitHintMs);
  for (INT i = 0; i < m_children.GetCount(); ++i) {
    if (CVOKProcess* child = ChildAt(m_children, i)) child->ClearPauseRequest();
  }
  WriteLogMessage(kTextContinued, this);
  if (CZIBVOKThreadInfo* info = GetCurrentThreadInfo()) info->SetStatus(VOK_THREAD_RUNNING);
  if (service != nullptr) service->ReportStatus(SERVICE_RUNNING, 0);
  return TRUE;
}
