// The communications processor of every service: it takes the requests other
// services drop into its folder "In", runs each on a communications thread from
// a pool it keeps (at most 8 at a time), acknowledges it and writes the
// response into "Out". A request is claimed by renaming it into "In\Taken\"
// (one taker wins), its answer is written whole beside the claim
// ("<name>.answer"), marked answered ("<name>.done") and renamed into "Out" as
// "<name>.dat" before the marker goes, so a crash at any point leaves either an
// answer or a claim the next run answers once. Only sealed records of known
// senders are obeyed; ended threads, their files and expired requests are
// cleared away, and the service's state is reported to its master.
#include "service/communications/communications_processor.h"

#include <chrono>
#include <mutex>
#include <string>

#include "core/containers/infoblock_lock.h"
#include "core/strings/literal.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/handles.h"
#include "platform/win32/read_whole.h"
#include "platform/win32/threads.h"
#include "platform/win32/waits.h"
#include "service/app.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/install/master_name.h"
#include "service/service_log.h"
#include "service/communications/communications_peers.h"
#include "service/communications/service_master_requests.h"
#include "service/communications/service_status.h"
#include "service/seams.h"
#include "service/service_block.h"
#include "infoblock/block/infoblock_config.h"

IMPLEMENT_DYNCREATE(CZPVOKCommunicationsProcessorThread, CVOKAction)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsProcessorThreads, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZPVOKCommunicationsProcessorEmail, CVOKProcess)
IMPLEMENT_DYNCREATE_ARGS(CZPVOKCommunicationsProcessor, CZPVOKServiceProcessor, CZPVOKCommunicationsProcessor::kClassID,
                         nullptr)

namespace {

// The answer to a request that a run took but did not finish before it
// ended; the next run gives it instead of running the request again.
constexpr const char16_t* kTextEndedBeforeAnswer =
    u"The service stopped before it finished the request; the request was not completed.";

// The largest request file kept as its own note of being handled: one that
// takes no more room than a note written anew.
constexpr ULONGLONG kHandledNoteLinkMaxBytes = 4096;

}  // namespace

// --- The thread ----------------------------------------------------------------------------------

CZPVOKCommunicationsProcessorThread::CZPVOKCommunicationsProcessorThread(DWORD classId)
    : CVOKCommunicationsRequestThread(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKCommunicationsInfo));
  AddDataItem(&m_summaryFilesTotal, CVOKString(u"SummaryFilesTotal"), kItemNotSaved);
}

CZPVOKCommunicationsProcessorThread::~CZPVOKCommunicationsProcessorThread() = default;

CZIBVOKCommunicationsInfo* CZPVOKCommunicationsProcessorThread::CreateRecord(const CRuntimeClass* recordClass) {
  if (!CZIBVOKCommunicationsInfo::IsRecordClass(recordClass)) return nullptr;
  if (m_record != nullptr) {
    RemoveSubBlock(m_record);
    m_record = nullptr;
  }
  m_record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, CreateSubBlock(recordClass, kItemNotSaved, CString(), -1));
  return m_record;
}

CZPVOKCommunicationsProcessor* CZPVOKCommunicationsProcessorThread::GetProcessor() const {
  return static_cast<CZPVOKCommunicationsProcessor*>(FindAncestorOfClass(RUNTIME_CLASS(CZPVOKCommunicationsProcessor)));
}

BOOL CZPVOKCommunicationsProcessorThread::Execute(CVOKObject* object) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, object);
  if (record == nullptr) return ErrorFail();
  if (m_acknowledgeOnRun) {
    // The sender learns the request was taken before it is handled; a
    // failed acknowledgement is logged and the request handled all the
    // same, as the processor does with one it writes itself.
    m_acknowledgeOnRun = FALSE;
    if (!IsFromMail() && !Acknowledge(record)) {
      CVOKString errors;
      GetErrorsText(errors, TRUE, FALSE);
      ::WriteLogMessage(errors, VOKLogPriority::kError);
      ClearErrors();
    }
  }
  if (HandleRequest(record)) {
    record->SetOutResult(1);
    if (record->GetOutResultText().GetCString().IsEmpty()) {
      CVOKString text;
      if (text.LoadResourceText(CZIBVOKCommunicationsInfo::kTextHandled, record, FALSE)) {
        record->SetOutResultText(text.GetCString());
      }
      record->ClearErrors();
    }
  } else {
    record->CopyErrorsFrom(this);
  }
  if (IsFromMail()) return TRUE;
  // The handler's effect is done: its outcome goes beside the claim before
  // the answer is delivered, so that a run ended in between answers with it
  // instead of as not handled (which a sender would run again). The sealed
  // answer itself, written whole, is that outcome; only when it cannot be
  // made does the outcome go alone.
  FillFailureText(record);
  CString name;
  if (record->GetOutResult() == 0) {
    // The sender is told why in the answer; this service's log says it too.
    std::u16string line(u"The request ");
    if (record->GetRecordFileName(name)) line.append(name.view());
    line.append(u" failed: ");
    for (const char16_t ch : record->GetOutResultText().GetCString().view()) line.push_back(ch == u'\n' ? u' ' : ch);
    ::WriteLogMessage(CVOKString(CString(std::move(line))), VOKLogPriority::kError);
  }
  CZPVOKCommunicationsProcessor* processor = GetProcessor();
  m_answerWritten = FALSE;
  if (processor != nullptr && record->GetRecordFileName(name)) {
    std::string sealed;
    if (VOKCommunicationsSealRecord(record, (name + CString(u".dat")).view(), kVOKCommunicationsSealResponse,
                                    processor->GetKey(), 0, sealed) &&
        processor->WriteAnswer(name, sealed)) {
      m_answerWritten = TRUE;
    } else {
      if (!processor->NoteHandled(name, record->GetOutResult(), record->GetOutResultText().GetCString())) {
        ErrorAddLastError(16000115);
      }
    }
  }
  return WriteResponse(record);
}

BOOL CZPVOKCommunicationsProcessorThread::BeginRunThread() {
  CZPVOKCommunicationsProcessor* processor = GetProcessor();
  if (processor == nullptr) return CVOKCommunicationsRequestThread::BeginRunThread();
  switch (processor->GetThreadPool().Begin(this)) {
    case CVOKThreadPool::Begun::kRunning: return TRUE;
    case CVOKThreadPool::Begun::kNoThread: return FALSE;
    case CVOKThreadPool::Begun::kClosed: break;
  }
  return CVOKCommunicationsRequestThread::BeginRunThread();
}

BOOL CZPVOKCommunicationsProcessorThread::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"SummarySenderDisplayName") != 0) return CVOKAction::GetComputedValue(name, holder);
  if (m_record == nullptr) return ErrorFail();
  holder.HoldObject(new CVOKStringLiteral(m_record->GetInSenderDisplayName()), TRUE);
  return TRUE;
}

BOOL CZPVOKCommunicationsProcessorThread::HandleRequest(CZIBVOKCommunicationsInfo* record) {
  if (record == nullptr) return ErrorFail();
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsInfoPing))) return TRUE;
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsRequestFileFolderReports))) {
    return HandleRequestFileFolderReports(record);
  }
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsRequestFileFolderReportNewerFiles))) {
    return HandleRequestNewerFiles(record);
  }
  if (record->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsInfoFileFolderReportFiles))) {
    return HandleFileFolderReportFiles(record);
  }
  return ErrorFailNullObject();
}

BOOL CZPVOKCommunicationsProcessorThread::HandleRequestFileFolderReports(CZIBVOKCommunicationsInfo* record) {
  return VOKServiceHandleRequestFileFolderReports(this, record, FALSE);
}

BOOL CZPVOKCommunicationsProcessorThread::HandleRequestNewerFiles(CZIBVOKCommunicationsInfo* record) {
  return VOKServiceHandleRequestNewerFiles(this, record);
}

BOOL CZPVOKCommunicationsProcessorThread::HandleFileFolderReportFiles(CZIBVOKCommunicationsInfo* record) {
  return VOKServiceHandleFileFolderReportFiles(this, record);
}

BOOL CZPVOKCommunicationsProcessorThread::CanRun(CVOKObject* /*object*/) { return TRUE; }

BOOL CZPVOKCommunicationsProcessorThread::Acknowledge(CZIBVOKCommunicationsInfo* record) {
  if (record == nullptr || IsFromMail()) return ErrorFail();
  if (record->GetOutProcessingInfo().GetCount() == 0) {
    CVOKString line;
    if (line.LoadResourceText(CZIBVOKCommunicationsInfo::kTextAcknowledged, record, FALSE)) {
      record->GetOutProcessingInfo().Add(line);
    }
    record->ClearErrors();
  }
  CZPVOKCommunicationsProcessor* processor = GetProcessor();
  if (processor == nullptr) return ErrorFail();
  const CString folder = processor->GetFolderOut().GetFullPath().GetCString();
  if (folder.IsEmpty()) return ErrorFail();
  CString name;
  if (!record->GetRecordFileName(name)) return ErrorFailFrom(record);
  CString path;
  if (!VOKCommunicationsJoin(folder, name + CString(u".prc"), path)) return ErrorFail();
  // The lines as a Unicode text file (the mark, then the lines in UTF-16LE
  // between CR LF), written whole through a rename like the answer: the
  // acknowledgement is as transient as the request it answers.
  const CVOKArrayString& lines = record->GetOutProcessingInfo();
  std::string bytes("\xFF\xFE", 2);
  for (INT i = 0; i < lines.GetCount(); ++i) {
    const std::u16string_view line = i > 0 ? std::u16string_view(u"\r\n") : std::u16string_view();
    for (const std::u16string_view part : {line, lines.GetAtPtr(i)->GetCString().view()}) {
      for (const char16_t ch : part) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
      }
    }
  }
  if (!platform::ReplaceFileContents(path.GetString(), bytes.data(), bytes.size(),
                                     kVOKCommunicationsRecordDurability)) {
    return ErrorAddLastError(16000115);
  }
  processor->NoteAnswerFile(name + CString(u".prc"));
  return TRUE;
}

void CZPVOKCommunicationsProcessorThread::FillFailureText(CZIBVOKCommunicationsInfo* record) {
  if (record->GetOutResult() != 0 || !record->GetOutResultText().GetCString().IsEmpty()) return;
  CVOKString text;
  record->GetErrorsText(text, TRUE, FALSE);
  if (text.GetCString().IsEmpty()) {
    record->ErrorFail();
    record->GetErrorsText(text, TRUE, FALSE);
  }
  record->SetOutResultText(text.GetCString());
}

BOOL CZPVOKCommunicationsProcessorThread::WriteResponse(CZIBVOKCommunicationsInfo* record) {
  if (record == nullptr || IsFromMail()) return ErrorFail();
  CZPVOKCommunicationsProcessor* processor = GetProcessor();
  if (processor == nullptr) return ErrorFail();
  FillFailureText(record);
  CString name;
  if (!record->GetRecordFileName(name)) return ErrorFailFrom(record);
  std::string sealed;
  // The answer Execute wrote beside the claim is delivered as it is.
  const BOOL written = m_answerWritten;
  m_answerWritten = FALSE;
  if (!written && !VOKCommunicationsSealRecord(record, (name + CString(u".dat")).view(), kVOKCommunicationsSealResponse,
                                               processor->GetKey(), 0, sealed)) {
    return ErrorFailFrom(record);
  }
  // Delivered through the request's claim, which ends with it.
  if (!processor->DeliverAnswer(name, sealed, !written)) {
    record->ErrorAddSystem(GetLastError(), 16000037);
    return ErrorFailFrom(record);
  }
  processor->NoteAnswerFile(name + CString(u".dat"));
  return TRUE;
}

// --- The container ---------------------------------------------------------------------------------

CZIBVOKCommunicationsProcessorThreads::CZIBVOKCommunicationsProcessorThreads(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZPVOKCommunicationsProcessorThread), 0);
}

CZPVOKCommunicationsProcessorThread* CZIBVOKCommunicationsProcessorThreads::GetThreadAt(INT index) const {
  return DYNAMIC_DOWNCAST(CZPVOKCommunicationsProcessorThread, GetSubBlockAt(index));
}

// --- The e-mail processor --------------------------------------------------------------------------------

CZPVOKCommunicationsProcessorEmail::CZPVOKCommunicationsProcessorEmail(DWORD classId) : CVOKProcess(classId) {
  SetThreadPriority(THREAD_PRIORITY_NORMAL);
}

CZPVOKCommunicationsProcessorEmail::~CZPVOKCommunicationsProcessorEmail() = default;

BOOL CZPVOKCommunicationsProcessorEmail::OpenInbox() {
  const auto open = ServiceHooks().openRequestInbox;
  return open != nullptr ? open(this) : TRUE;
}

BOOL CZPVOKCommunicationsProcessorEmail::RunProcess(CVOKObject* /*object*/) {
  const auto run = ServiceHooks().runRequestInbox;
  return run != nullptr ? run(this) : TRUE;
}

// --- The processor ------------------------------------------------------------------------------------------

CZPVOKCommunicationsProcessor::CZPVOKCommunicationsProcessor(DWORD classId, const CRuntimeClass* threadClass)
    : CZPVOKServiceProcessor(classId) {
  SetThreadPriority(THREAD_PRIORITY_NORMAL);
  AddSubBlock(&m_threads, 0, CString());
  if (threadClass != nullptr) m_threads.SetSubBlockClass(threadClass, 0);
  AddSubBlock(&m_folderMain, 0, CString(u"FolderMain"));
  AddSubBlock(&m_folderIn, 0, CString(u"FolderIn"));
  AddSubBlock(&m_folderOut, 0, CString(u"FolderOut"));
  AddSubBlock(&m_email, 0, CString());
}

CZPVOKCommunicationsProcessor::~CZPVOKCommunicationsProcessor() {
  // The threads go first: their ends may still look at the processor.
  m_threads.RemoveAllSubBlocks();
}

BOOL CZPVOKCommunicationsProcessor::LetGoBeforeDelete() {
  if (!CZPVOKServiceProcessor::LetGoBeforeDelete()) return FALSE;
  std::vector<CVOKThread*> threads{&m_email};
  {
    CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
    for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) threads.push_back(m_threads.GetThreadAt(i));
  }
  return CVOKThread::LetGoOfThreads(threads);
}

void CZPVOKCommunicationsProcessor::AddKnownSender(const CString& senderKey) {
  if (!senderKey.IsEmpty() && !IsKnownSender(senderKey)) m_knownSenders.Add(CVOKString(senderKey));
}

void CZPVOKCommunicationsProcessor::NoteAnswerFile(const CString& fileName) {
  const ULONGLONG expiry = platform::CurrentClock().UtcFileTime() +
                           (kVOKCommunicationsDefaultLifeSeconds + kVOKCommunicationsClockSkewSeconds) * 10000000ull;
  const CVOKLockGuard lock(m_answersMutex);
  m_answers.emplace_back(fileName, expiry);
}

BOOL CZPVOKCommunicationsProcessor::IsKnownSender(const CString& senderKey) const {
  if (senderKey.IsEmpty()) return FALSE;
  for (INT i = 0; i < m_knownSenders.GetCount(); ++i) {
    if (m_knownSenders.GetAtPtr(i)->GetCString() == senderKey) return TRUE;
  }
  return FALSE;
}

BOOL VOKCommunicationsSenderKnown(const CZPVOKCommunicationsProcessor& receiver,
                                  const CZIBVOKCommunicationsInfo& record) {
  const CString& key = record.GetInSenderUniqueKey().GetCString();
  if (key.IsEmpty()) return FALSE;
  // A master obeys the services of its list, and takes status records by
  // which an installed service enters it.
  if (VOKMasterAcceptsSender(const_cast<CZPVOKCommunicationsProcessor*>(&receiver), record)) return TRUE;
  if (receiver.IsKnownSender(key)) return TRUE;
  // A service that works for the whole suite obeys every service registered
  // with its master.
  const auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, receiver.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKService)));
  return service != nullptr && service->GetObeysServicesOfMaster() ? VOKCommunicationsRegisteredWithMaster(key) : FALSE;
}

void CZPVOKCommunicationsProcessor::LogErrorsOf(CVOKInfoBlock* block) {
  if (block == nullptr) block = this;
  if (block->GetErrorCount() > 0) LogRunErrors(0, block);
  block->ClearErrors();
}

BOOL CZPVOKCommunicationsProcessor::ResolveFolderMain() {
  if (!m_folderMain.GetFullPath().GetCString().IsEmpty()) return TRUE;
  auto* service = static_cast<CZIBVOKService*>(FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKService)));
  if (service == nullptr || service->GetFolderInstalledFullPath().GetCString().IsEmpty()) return ErrorFail();
  m_folderMain.SetFullPath(service->GetFolderInstalledFullPath().GetCString());
  return TRUE;
}

BOOL CZPVOKCommunicationsProcessor::PrepareFolders() {
  CString main = m_folderMain.GetFullPath().GetCString();
  if (main.IsEmpty()) return ErrorFail();
  PathAddTrailingBackslash(main);
  m_folderIn.SetFullPath(main + CString(u"In\\"));
  m_folderOut.SetFullPath(main + CString(u"Out\\"));
  for (CZIBVOKFileFolder* folder : {&m_folderIn, &m_folderOut}) {
    if (!m_fileSystem.FolderCreate(folder)) return ErrorFailFrom(&m_fileSystem);
    // Only the service's own account writes requests and answers.
    if (!platform::RestrictFolderToOwner(folder->GetFullPath().GetCString().GetString())) {
      return ErrorAddLastError(16000036);
    }
  }
  for (const CString& path : {GetFolderTaken(), GetFolderHandled()}) {
    CZIBVOKFileFolder folder;
    folder.SetFullPath(path);
    if (!m_fileSystem.FolderCreate(&folder)) return ErrorFailFrom(&m_fileSystem);
    if (!platform::RestrictFolderToOwner(folder.GetFullPath().GetCString().GetString())) {
      return ErrorAddLastError(16000036);
    }
  }
  return TRUE;
}

BOOL CZPVOKCommunicationsProcessor::WaitForChange(HANDLE notification) {
  for (DWORD pass = 0; pass < kWaitPasses; ++pass) {
    for (DWORD slice = 0; slice < kWaitSlicesPerPass; ++slice) {
      if (CheckPauseAndStop()) return FALSE;
      if (m_lookAgain && m_threadEnded) return FALSE;
      if (WaitForSingleObject(notification, kWaitSliceMs) == WAIT_OBJECT_0) return TRUE;
      if (!OnIdle()) LogErrorsOf(nullptr);
    }
  }
  return FALSE;
}

BOOL CZPVOKCommunicationsProcessor::RunProcess(CVOKObject* /*object*/) {
  if (!m_email.OpenInbox()) return ErrorFailFrom(&m_email);
  if (!ResolveFolderMain()) return FALSE;
  if (!PrepareFolders()) return FALSE;
  if (m_key.empty() && !VOKCommunicationsKeyGet(m_key)) return ErrorAddLastError(16000115);
  // The master this machine's installation names is obeyed.
  if (CString master; VOKCommunicationsMasterGet(master)) AddKnownSender(master);
  m_taken.Clear();
  {
    const CVOKLockGuard lock(m_answersMutex);
    m_answers.clear();
  }
  m_refused = 0;
  HANDLE notification = FindFirstChangeNotificationW(m_folderIn.GetFullPath().GetCString().GetString(), FALSE,
                                                     FILE_NOTIFY_CHANGE_FILE_NAME);
  if (notification == INVALID_HANDLE_VALUE) return ErrorAddLastError(16000115);
  m_pool.Open();
  ReclaimTemporaryFiles(TRUE);
  RemoveUnfetchedFiles();
  if (!RecoverClaimedRequests()) LogErrorsOf(nullptr);
  if (!ScanRequestFolder()) LogErrorsOf(nullptr);
  if (!OnPeriod()) LogErrorsOf(nullptr);
  if (ServiceHooks().runRequestInbox != nullptr && !m_email.Run(&m_email, TRUE)) LogErrorsOf(&m_email);
  ULONGLONG lastPeriod = GetTickCount64();
  while (!CheckPauseAndStop()) {
    const BOOL signalled = WaitForChange(notification);
    if (CheckPauseAndStop()) break;
    if (GetTickCount64() - lastPeriod >= kPeriodMinutes * 60000ull) {
      if (!OnPeriod()) LogErrorsOf(nullptr);
      lastPeriod = GetTickCount64();
    }
    // A change names the files that came: those are taken, without a look
    // at the whole folder, unless the watch lost track of some or a request
    // could not be claimed before. A wait that no change ended (see
    // WaitForChange) looks at the whole folder.
    std::vector<std::u16string> arrived;
    BOOL complete = FALSE;
    if (signalled && !FindNextChangeNotificationArrivals(notification, arrived, complete)) complete = FALSE;
    if (complete && !m_lookAgain) {
      std::vector<CString> names;
      names.reserve(arrived.size());
      for (std::u16string& name : arrived) names.emplace_back(std::move(name));
      TakeRequestFiles(names, TRUE);
    } else if (!ScanRequestFolder()) {
      LogErrorsOf(nullptr);
    }
    if (!ExpireRequestFiles()) LogErrorsOf(nullptr);
    ReclaimTemporaryFiles(FALSE);
    if (platform::CurrentClock().MonotonicMs() - m_lastUnfetched >= kUnfetchedSweepMs) RemoveUnfetchedFiles();
  }
  FindCloseChangeNotification(notification);
  // The e-mail processor and the threads are asked to stop and waited for,
  // bounded; the threads' request files go with them.
  if (CZIBVOKThreadInfo* info = m_email.GetThreadInfo(); info != nullptr && info->GetStatus() != VOK_THREAD_ENDED) {
    m_email.SetStopRequest();
  }
  for (INT i = m_threads.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    if (CZPVOKCommunicationsProcessorThread* thread = m_threads.GetThreadAt(i)) {
      if (thread->GetThreadInfo() != nullptr) thread->SetStopRequest();
    }
  }
  // (The processor's own stop request would end a wait for a thread at
  // once: the threads' ends are polled here instead.)
  const auto allEnded = [this] {
    if (m_email.GetThreadInfo() != nullptr && !(m_email.IsEnded() && m_email.IsDone())) return false;
    for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
      const CZPVOKCommunicationsProcessorThread* thread = m_threads.GetThreadAt(i);
      if (thread != nullptr && thread->GetThreadInfo() != nullptr && !(thread->IsEnded() && thread->IsDone())) {
        return false;
      }
    }
    return true;
  };
  // Each look gives the threads' real work real time under a test clock.
  const bool ended = platform::PollOnClock(kThreadEndWaitMs, allEnded, std::chrono::milliseconds(20));
  // The kept threads end once the runs they took have ended, which they
  // have when the wait above held; a request thread that did not end in
  // time keeps its kept thread until it does, and the stop waits no longer.
  if (!m_pool.Close(ended ? kThreadEndWaitMs : 0)) {
    ErrorAddText(CString(u"A request's thread did not end when the processor stopped."), VOK_CODETYPE_TEXT, 16000115);
    LogErrorsOf(nullptr);
  }
  RemoveEndedThreads();
  if (!ReportStatus(CZIBVOKCommunicationsInfoStatus::kStatusStopped)) LogErrorsOf(nullptr);
  return TRUE;
}

BOOL CZPVOKCommunicationsProcessor::PauseThread() {
  if (!ReportStatus(CZIBVOKCommunicationsInfoStatus::kStatusPaused)) LogErrorsOf(nullptr);
  if (CZIBVOKThreadInfo* info = m_email.GetThreadInfo(); info != nullptr && info->GetStatus() == VOK_THREAD_RUNNING) {
    info->SetPause(TRUE);
  }
  // The folder loop holds while the pause lasts; the base calls
  // ContinueThread when it is cleared.
  return CZPVOKServiceProcessor::PauseThread();
}

BOOL CZPVOKCommunicationsProcessor::ContinueThread() {
  if (CZIBVOKThreadInfo* info = m_email.GetThreadInfo()) info->SetPause(FALSE);
  if (!ReportStatus(CZIBVOKCommunicationsInfoStatus::kStatusRunning)) LogErrorsOf(nullptr);
  return TRUE;
}

BOOL CZPVOKCommunicationsProcessor::ReportStatus(DWORD state) {
  CZIBVOKService* service = FindServiceBlock(this);
  if (service == nullptr) return FALSE;
  // The master registration is a sub-block of the service block.
  const CRuntimeClass* registrationClass = ClassRegistryFindClass(u"ServiceMasterRegistration");
  CVOKInfoBlock* registration =
      registrationClass != nullptr ? service->FindSubBlockOfClass(registrationClass, FALSE, TRUE) : nullptr;
  if (registration == nullptr) return TRUE;
  const auto* enabled = DYNAMIC_DOWNCAST(mBOOL, registration->GetDataItem(u"Enabled"));
  if (enabled == nullptr || !enabled->GetValue()) return TRUE;
  CZIBVOKCommunicationsInfoStatus status;
  status.SetParentLink(this);
  status.SetInStatus(state);
  const auto send = ServiceHooks().sendRequestEmailToMaster;
  if (send == nullptr) {
    ErrorAddText(CString(u"Request e-mails are not available."), VOK_CODETYPE_TEXT, 16000115);
    return FALSE;
  }
  return send(this, &status);
}

BOOL CZPVOKCommunicationsProcessor::OnPeriod() { return ReportStatus(CZIBVOKCommunicationsInfoStatus::kStatusRunning); }

BOOL CZPVOKCommunicationsProcessor::OnIdle() {
  BOOL ok = RemoveEndedThreads();
  if (!StartPendingThreads()) ok = FALSE;
  return ok;
}

BOOL CZPVOKCommunicationsProcessor::RemoveEndedThreads() {
  CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
  BOOL ok = TRUE;
  for (INT i = m_threads.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPVOKCommunicationsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr || thread->IsFromMail()) continue;
    const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
    if (info == nullptr || info->GetStatus() != VOK_THREAD_ENDED || !thread->IsDone()) continue;
    if (!DeleteRequestFiles(thread)) ok = FALSE;
    m_threads.RemoveSubBlock(thread);
    m_threadEnded = TRUE;
  }
  return ok;
}

BOOL CZPVOKCommunicationsProcessor::StartPendingThreads() {
  CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
  BOOL ok = TRUE;
  for (INT i = m_threads.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPVOKCommunicationsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr || thread->IsFromMail() || thread->GetLastRunResult() == 1) continue;
    const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
    if (info != nullptr && info->GetStatus() != VOK_THREAD_ENDED) continue;
    CZIBVOKCommunicationsInfo* record = thread->GetRecord();
    if (record == nullptr || !thread->CanRun(record)) continue;
    if (!thread->Run(record, GetNewThread())) ok = ErrorFailFrom(thread);
  }
  return ok;
}

BOOL CZPVOKCommunicationsProcessor::CreateThread(CZPVOKCommunicationsProcessorThread*& thread) {
  thread = nullptr;
  // Threads that have ended make room before anyone waits for it.
  if (!RemoveEndedThreads()) LogErrorsOf(nullptr);
  for (;;) {
    {
      CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
      if (static_cast<DWORD>(m_threads.GetSubBlockCountDirect()) < GetThreadLimit()) {
        thread = DYNAMIC_DOWNCAST(CZPVOKCommunicationsProcessorThread,
                                  m_threads.CreateSubBlock(m_threads.GetSubBlockClass(), 0, CString(), -1));
        if (thread == nullptr) return ErrorFail();
        // A request's thread answers a peer that waits for it: it runs at
        // the processor's own priority, not in the idle time of the machine.
        thread->SetThreadPriority(GetThreadPriority());
        return TRUE;
      }
    }
    // The container is full: wait without holding it, so that the idle
    // steps (which take it) clear ended threads away.
    Sleep(kWaitSliceMs);
    if (!OnIdle()) LogErrorsOf(nullptr);
    if (CheckPauseAndStop()) return TRUE;
  }
}

BOOL CZPVOKCommunicationsProcessor::DeleteRequestFiles(CZPVOKCommunicationsProcessorThread* thread) {
  if (thread == nullptr || thread->IsFromMail()) return TRUE;
  CZIBVOKCommunicationsInfo* record = thread->GetRecord();
  if (record == nullptr) return TRUE;
  CString name;
  if (!record->GetRecordFileName(name)) {
    record->ClearErrors();
    return TRUE;
  }
  CVOKArrayString files;
  if (!m_fileSystem.FolderListEntries(&m_folderIn, files, FALSE, name + CString(u".*"))) {
    return ErrorFailFrom(&m_fileSystem);
  }
  BOOL ok = TRUE;
  // The request's own name in "In" is a request that came since (a copy,
  // or one that drew the same name): the scan takes or refuses it.
  const CString request = name + CString(u".dat");
  for (INT i = 0; i < files.GetCount(); ++i) {
    if (files.GetAtPtr(i)->GetCString().CompareNoCase(request) == 0) continue;
    CString path;
    if (!VOKCommunicationsJoin(m_folderIn.GetFullPath().GetCString(), files.GetAtPtr(i)->GetCString(), path)) continue;
    if (!DeleteFileW(path.GetString()) && GetLastError() != ERROR_FILE_NOT_FOUND) ok = ErrorAddLastError(16000115);
  }
  return ok;
}

BOOL CZPVOKCommunicationsProcessor::CollectThreadObjects(CVOKArrayPtr& records, BOOL runningOnly) {
  CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKCommunicationsProcessorThread* thread = m_threads.GetThreadAt(i);
    if (thread == nullptr || thread->GetRecord() == nullptr) return ErrorFail();
    if (runningOnly && thread->GetLastRunResult() != 1) {
      const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
      if (info == nullptr || info->GetStatus() == VOK_THREAD_ENDED) continue;
    }
    records.Add(thread->GetRecord());
  }
  return TRUE;
}

BOOL CZPVOKCommunicationsProcessor::RefuseRequestFile(const CString& fileName, const CString& reason,
                                                      const CString& folder) {
  // The name is the entry as listed: removed as that one entry, never read
  // as a path.
  const CString from = folder.IsEmpty() ? m_folderIn.GetFullPath().GetCString() : folder;
  const BOOL removed = platform::DeleteFileInFolder(from.GetString(), fileName.view());
  const CString line = CString(removed ? u"A request was refused and removed: " : u"A request was refused: ") +
                       VOKCommunicationsDefused(fileName) + CString(u" (") + VOKCommunicationsDefused(reason) +
                       CString(u").");
  ErrorAddText(line, VOK_CODETYPE_TEXT, 16000115);
  LogErrorsOf(nullptr);
  ++m_refused;
  return removed;
}

BOOL CZPVOKCommunicationsProcessor::ClaimRequestFile(const CString& fileName) {
  CString from;
  CString to;
  if (!VOKCommunicationsJoin(m_folderIn.GetFullPath().GetCString(), fileName, from) ||
      !VOKCommunicationsJoin(GetFolderTaken(), fileName, to)) {
    return FALSE;
  }
  // No replacing rename: of two takers (or a taker and an old claim of the
  // same name still being answered) only one gets the file.
  return MoveFileExW(from.GetString(), to.GetString(), 0);
}

CZPVOKCommunicationsProcessorThread* CZPVOKCommunicationsProcessor::TakeRequest(const CString& fileName,
                                                                                const CString& folder, BOOL& read,
                                                                                BOOL recovering) {
  read = FALSE;
  DWORD classId = 0;
  DWORD configId = 0;
  CString senderKey;
  if (!VOKCommunicationsParseRequestName(fileName.view(), classId, configId, senderKey)) return nullptr;
  const CRuntimeClass* recordClass = ClassRegistryGetClass(classId);
  if (!CZIBVOKCommunicationsInfo::IsRecordClass(recordClass)) {
    RefuseRequestFile(fileName, CString(u"the record cannot be made"), folder);
    return nullptr;
  }
  if (configId == 0) {
    RefuseRequestFile(fileName, CString(u"no request number"), folder);
    return nullptr;
  }
  if (senderKey.IsEmpty() || VOKFileNameHasInvalidChars(senderKey.view())) {
    RefuseRequestFile(fileName, CString(u"no valid sender"), folder);
    return nullptr;
  }
  CZPVOKCommunicationsProcessorThread* thread = nullptr;
  if (!CreateThread(thread)) {
    LogErrorsOf(nullptr);
    return nullptr;
  }
  if (thread == nullptr) return nullptr;  // a stop came while waiting
  CZIBVOKCommunicationsInfo* record = thread->CreateRecord(recordClass);
  const auto discard = [&] {
    CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
    m_threads.RemoveSubBlock(thread);
  };
  if (record == nullptr) {
    discard();
    RefuseRequestFile(fileName, CString(u"the record cannot be made"), folder);
    return nullptr;
  }
  record->SetConfigID(configId);
  record->SetInSenderUniqueKey(senderKey);
  VOKCommunicationsSeal seal = VOKCommunicationsSeal::kUnreadable;
  ULONGLONG expiry = 0;
  ULONGLONG bytes = 0;
  read = VOKCommunicationsReadRecord(record, folder, kVOKCommunicationsSealRequest, m_key, seal, &expiry, &bytes);
  if (seal != VOKCommunicationsSeal::kValid) {
    // The log names what was wrong with the seal; an unreadable file says
    // what its read said.
    CVOKString why;
    switch (seal) {
      case VOKCommunicationsSeal::kMissing: why = CVOKString(u"it carries no seal"); break;
      case VOKCommunicationsSeal::kForged: why = CVOKString(u"its seal does not match it"); break;
      case VOKCommunicationsSeal::kExpired:
        why = CVOKString(u"it has expired: the sender's clock may be behind this computer's");
        break;
      case VOKCommunicationsSeal::kTooLong:
        why = CVOKString(
            u"it is sealed to live longer than any request may: the sender's clock may be ahead of this computer's");
        break;
      default: record->GetErrorsText(why, FALSE, TRUE); break;
    }
    discard();
    RefuseRequestFile(fileName, why.GetCString(), folder);
    return nullptr;
  }
  if (!VOKCommunicationsSenderKnown(*this, *record)) {
    discard();
    RefuseRequestFile(fileName, CString(u"the sender is not a known service"), folder);
    return nullptr;
  }
  // A request is obeyed once: a copy of one handled before (written into
  // "In" again while its seal still holds) is refused. A claim an ended run
  // left was noted by that run, and is answered as such.
  // A request no larger than the note's own block is kept as its note.
  CString requestPath;
  if (bytes <= kHandledNoteLinkMaxBytes && !VOKCommunicationsJoin(folder, fileName, requestPath))
    requestPath = CString();
  if (BOOL seen = FALSE; !NoteRequestHandled(fileName, expiry, seen, requestPath) && !(recovering && seen)) {
    discard();
    RefuseRequestFile(fileName,
                      CString(seen ? u"it is a copy of a request handled before; a request is obeyed once"
                                   : u"it cannot be noted as handled"),
                      folder);
    return nullptr;
  }
  if (!read) {
    // Sealed by a known peer but not readable: answered with the errors.
    record->SetOutResult(0);
    CVOKString errors;
    record->GetErrorsText(errors, TRUE, FALSE);
    record->SetOutResultText(errors.GetCString());
  }
  return thread;
}

BOOL CZPVOKCommunicationsProcessor::ScanRequestFolder() {
  CVOKArrayString listed;
  if (!m_fileSystem.FolderListEntries(&m_folderIn, listed, FALSE, CString(u"*.*"))) return ErrorFailFrom(&m_fileSystem);
  m_lookAgain = FALSE;
  m_threadEnded = FALSE;
  std::vector<CString> names;
  names.reserve(static_cast<size_t>(listed.GetCount()));
  for (INT i = 0; i < listed.GetCount(); ++i) names.push_back(listed.GetAtPtr(i)->GetCString());
  TakeRequestFiles(names, FALSE);
  return TRUE;
}

void CZPVOKCommunicationsProcessor::TakeRequestFiles(const std::vector<CString>& names, BOOL arrived) {
  const CString folderTaken = GetFolderTaken();
  for (const CString& name : names) {
    if (CheckPauseAndStop()) break;
    DWORD classId = 0;
    DWORD configId = 0;
    CString senderKey;
    if (!VOKCommunicationsParseRequestName(name.view(), classId, configId, senderKey)) continue;
    // A refused file that stayed is passed over; one that came under its
    // name is another file.
    INT held = -1;
    for (INT t = 0; t < m_taken.GetCount() && held < 0; ++t) held = m_taken.GetAtPtr(t)->GetCString() == name ? t : -1;
    if (held >= 0 && !arrived) continue;
    if (held >= 0) m_taken.RemoveAt(held);
    if (!CZIBVOKCommunicationsInfo::IsRecordClass(ClassRegistryGetClass(classId))) continue;
    if (configId == 0 || senderKey.IsEmpty() || VOKFileNameHasInvalidChars(senderKey.view())) {
      // A change may name a file that a look at the whole folder already
      // refused: it is gone, and refused once.
      if (arrived && !platform::IsRegularFileInFolder(m_folderIn.GetFullPath().GetCString().GetString(), name.view())) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;
      }
      if (!RefuseRequestFile(name, CString(configId == 0 ? u"no request number" : u"no valid sender"))) {
        m_taken.Add(CVOKString(name));
      }
      continue;
    }
    // The request is claimed on disk before anything is done with it; one
    // that cannot be claimed now (a claim of its name is being answered) is
    // looked at again at the next look at the whole folder (WaitForChange).
    if (!ClaimRequestFile(name)) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) m_lookAgain = TRUE;
      continue;
    }
    BOOL read = FALSE;
    CZPVOKCommunicationsProcessorThread* thread = TakeRequest(name, folderTaken, read);
    if (thread == nullptr) {
      if (CheckPauseAndStop()) break;
      continue;
    }
    CZIBVOKCommunicationsInfo* record = thread->GetRecord();
    if (read) {
      // A request that runs now is acknowledged on its own thread, before
      // its handler: requests that came together are acknowledged side by
      // side, not one after another here. One that waits, or whose run
      // cannot start, is acknowledged here.
      const BOOL runs = thread->CanRun(record);
      const BOOL newThread = GetNewThread();
      thread->AcknowledgeOnRun(runs);
      if (runs && !thread->Run(record, newThread)) {
        LogErrorsOf(thread);
        // A thread that did not start did not acknowledge (a run on this
        // thread did, whatever its outcome).
        if (newThread) {
          thread->AcknowledgeOnRun(FALSE);
          if (!thread->Acknowledge(record)) LogErrorsOf(thread);
        }
      } else if (!runs && !thread->Acknowledge(record)) {
        LogErrorsOf(thread);
      }
    } else {
      if (!thread->Acknowledge(record)) LogErrorsOf(thread);
      if (!thread->WriteResponse(record)) LogErrorsOf(thread);
      CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
      m_threads.RemoveSubBlock(thread);
      m_threadEnded = TRUE;
    }
    // The request left "In" when it was claimed, and its claim ends when its
    // answer is delivered: nothing is deleted before the answer exists.
  }
}

CString CZPVOKCommunicationsProcessor::GetFolderHandled() const {
  CString folder = const_cast<CZIBVOKFileFolder&>(m_folderIn).GetFullPath().GetCString();
  if (folder.IsEmpty()) return folder;
  PathAddTrailingBackslash(folder);
  return folder + CString(u"Handled\\");
}

BOOL CZPVOKCommunicationsProcessor::NoteRequestHandled(const CString& fileName, ULONGLONG expiryUtc, BOOL& seen,
                                                       const CString& requestPath) {
  seen = FALSE;
  // The note names the request and its seal's expiry: a copy has both, a
  // later request that drew the same name has another expiry.
  const std::string expiry = std::to_string(expiryUtc);
  const CString note = fileName + CString(u".") + CString::FromUtf8(expiry);
  const CString folder = GetFolderHandled();
  if (folder.IsEmpty()) {
    // A processor without folders (its requests come by e-mail alone)
    // notes them for as long as it lives.
    const CVOKLockGuard lock(m_answersMutex);
    seen = m_handledInMemory.insert(std::u16string(note.view())).second ? FALSE : TRUE;
    return seen ? FALSE : TRUE;
  }
  CString path;
  if (!VOKCommunicationsJoin(folder, note, path)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // Made exclusively: of two copies taken at once only one makes it. The
  // request's own file given becomes the note under the note's name: no
  // file is made, and none goes when the claim ends.
  if (!requestPath.IsEmpty()) {
    if (CreateHardLinkW(path.GetString(), requestPath.GetString(), nullptr)) return TRUE;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      seen = TRUE;
      return FALSE;
    }
  }
  const HANDLE file =
      CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    seen = GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS ? TRUE : FALSE;
    return FALSE;
  }
  DWORD written = 0;
  const BOOL whole =
      WriteFile(file, expiry.data(), static_cast<DWORD>(expiry.size()), &written, nullptr) && written == expiry.size();
  const DWORD error = whole ? ERROR_SUCCESS : (GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_DISK_FULL);
  CloseHandle(file);
  if (!whole) {
    // A note cut short still holds the name: its age removes it.
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

CString CZPVOKCommunicationsProcessor::GetFolderTaken() const {
  CString folder = const_cast<CZIBVOKFileFolder&>(m_folderIn).GetFullPath().GetCString();
  if (folder.IsEmpty()) return folder;
  PathAddTrailingBackslash(folder);
  return folder + CString(u"Taken\\");
}

BOOL CZPVOKCommunicationsProcessor::WriteAnswer(const CString& name, const std::string& sealed) {
  CString answer;
  if (!VOKCommunicationsJoin(GetFolderTaken(), name + CString(u".answer"), answer)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  return platform::ReplaceFileContents(answer.GetString(), sealed.data(), sealed.size(),
                                       kVOKCommunicationsRecordDurability);
}

BOOL CZPVOKCommunicationsProcessor::DeliverAnswer(const CString& name, const std::string& sealed, BOOL outcomeNoted) {
  const CString taken = GetFolderTaken();
  CString claim;
  CString done;
  CString answer;
  CString delivered;
  if (!VOKCommunicationsJoin(taken, name + CString(u".dat"), claim) ||
      !VOKCommunicationsJoin(taken, name + CString(u".done"), done) ||
      !VOKCommunicationsJoin(taken, name + CString(u".answer"), answer) ||
      !VOKCommunicationsJoin(m_folderOut.GetFullPath().GetCString(), name + CString(u".dat"), delivered)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // The answer whole beside the claim; then the claim is marked answered,
  // so that a run that finds the marker delivers the answer and never
  // answers again; then the answer goes to "Out" and the marker goes.
  if (!sealed.empty() && !WriteAnswer(name, sealed)) return FALSE;
  if (!MoveFileExW(claim.GetString(), done.GetString(), MOVEFILE_REPLACE_EXISTING) &&
      GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    return FALSE;
  }
  if (!MoveFileExW(answer.GetString(), delivered.GetString(), MOVEFILE_REPLACE_EXISTING)) return FALSE;
  CString ran;
  if (outcomeNoted && VOKCommunicationsJoin(taken, name + CString(u".ran"), ran)) DeleteFileW(ran.GetString());
  DeleteFileW(done.GetString());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// The outcome file's text: the result in decimal on the first line, then
// the result text (UTF-8).
std::string HandledText(DWORD result, const CString& text) { return std::to_string(result) + "\n" + text.ToUtf8(); }

// Reads HandledText's form; false for anything else.
bool ReadHandledText(const std::string& bytes, DWORD& result, CString& text) {
  const size_t end = bytes.find('\n');
  if (end == std::string::npos || end == 0 || end > 10) return false;
  ULONGLONG value = 0;
  for (size_t i = 0; i < end; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
    value = value * 10 + static_cast<ULONGLONG>(bytes[i] - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  result = static_cast<DWORD>(value);
  text = CString::FromUtf8(bytes.substr(end + 1));
  return true;
}

// The largest outcome file read back: a result text is a few error lines.
constexpr ULONGLONG kHandledFileMaxBytes = 1u << 20;

}  // namespace

BOOL CZPVOKCommunicationsProcessor::NoteHandled(const CString& name, DWORD result, const CString& text) {
  CString path;
  if (!VOKCommunicationsJoin(GetFolderTaken(), name + CString(u".ran"), path)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  const std::string bytes = HandledText(result, text);
  return platform::ReplaceFileContents(path.GetString(), bytes.data(), bytes.size(),
                                       kVOKCommunicationsRecordDurability);
}

BOOL CZPVOKCommunicationsProcessor::RecoverClaimedRequests() {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(GetFolderTaken());
  CVOKArrayString names;
  if (!m_fileSystem.FolderListEntries(&folder, names, FALSE, CString(u"*.*"))) return ErrorFailFrom(&m_fileSystem);
  const CString taken = GetFolderTaken();
  const auto exists = [&taken](const CString& file) {
    CString path;
    return VOKCommunicationsJoin(taken, file, path) && GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES;
  };
  const auto stem = [](const CString& file, const char16_t* extension, CString& out) {
    const std::u16string_view text = file.view();
    const std::u16string_view end(extension);
    if (text.size() <= end.size() || text.substr(text.size() - end.size()) != end) return false;
    out = CString(text.substr(0, text.size() - end.size()));
    return true;
  };
  BOOL ok = TRUE;
  // Answered: the answer is delivered (when it is not yet) and the marker goes.
  for (INT i = 0; i < names.GetCount(); ++i) {
    CString name;
    if (!stem(names.GetAtPtr(i)->GetCString(), u".done", name)) continue;
    if (!DeliverAnswer(name, std::string()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      ok = ErrorAddLastError(16000115);
    }
    CString path;
    if (VOKCommunicationsJoin(taken, name + CString(u".done"), path)) DeleteFileW(path.GetString());
  }
  for (INT i = 0; i < names.GetCount(); ++i) {
    if (CheckPauseAndStop()) break;
    const CString file = names.GetAtPtr(i)->GetCString();
    CString name;
    if (!stem(file, u".dat", name)) continue;
    if (exists(name + CString(u".answer"))) {
      // Handled and answered whole, but not delivered: delivered now.
      if (!DeliverAnswer(name, std::string())) ok = ErrorAddLastError(16000115);
      continue;
    }
    // Taken, but the run ended before its answer was written: it is not run
    // again. When its handler ran, it is answered with the outcome it had;
    // else as not handled.
    DWORD handledResult = 0;
    CString handledText;
    CString ranPath;
    std::string ranBytes;
    const bool handled =
        VOKCommunicationsJoin(taken, name + CString(u".ran"), ranPath) &&
        platform::ReadWholeFileBounded(ranPath.GetString(), kHandledFileMaxBytes, ranBytes, FILE_SHARE_READ) &&
        ReadHandledText(ranBytes, handledResult, handledText);
    BOOL read = FALSE;
    CZPVOKCommunicationsProcessorThread* thread = TakeRequest(file, taken, read, TRUE);
    if (thread == nullptr) continue;
    CZIBVOKCommunicationsInfo* record = thread->GetRecord();
    if (read) {
      record->SetOutResult(handled ? handledResult : 0);
      record->SetOutResultText(handled ? handledText : CString(kTextEndedBeforeAnswer));
    }
    if (!thread->Acknowledge(record)) LogErrorsOf(thread);
    if (!thread->WriteResponse(record)) LogErrorsOf(thread);
    {
      CVOKInfoBlockLock lock(m_threads.GetBusyFlag());
      m_threads.RemoveSubBlock(thread);
    }
    ErrorAddText(CString(handled ? u"A request handled before the service ended was answered with its outcome: "
                                 : u"A request taken before the service ended was answered as not handled: ") +
                     VOKCommunicationsDefused(file),
                 VOK_CODETYPE_TEXT, 16000115);
    LogErrorsOf(nullptr);
  }
  // Answers and outcomes whose claims are gone are of no use to anyone.
  for (INT i = 0; i < names.GetCount(); ++i) {
    CString name;
    const CString file = names.GetAtPtr(i)->GetCString();
    if (!stem(file, u".answer", name) && !stem(file, u".ran", name)) continue;
    if (exists(name + CString(u".dat")) || exists(name + CString(u".done"))) continue;
    platform::DeleteFileInFolder(taken.GetString(), file.view());
  }
  return ok;
}

BOOL CZPVOKCommunicationsProcessor::IsOwnServiceName(const CString& /*text*/) { return FALSE; }
