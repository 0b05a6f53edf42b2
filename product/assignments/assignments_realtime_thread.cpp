// The real-time thread of a mailbox store: its walks, the messages handed
// over to it and its work lock.
#include "product/assignments/assignments_realtime_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/notifications/mapi_notification.h"
#include "mapiactions/notifications/notification_actions.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/read_whole.h"
#include "platform/win32/utf8.h"
#include "product/policies/objects_with_policies.h"
#include "service/service_block.h"
#include "service/service_log.h"

using vok_realtime::DecimalText;
using vok_realtime::MailboxKey;

namespace {

constexpr char16_t kLookupInbox[] = u"MailStore.MailFolderInbox";
constexpr char16_t kLookupInboxNotification[] = u"MailStore.MailFolderInbox.MailNotificationMessage";
constexpr char16_t kPoliciesMessages[] = u"PoliciesMessages";
// The step of the waits for a thread's pause or end.
constexpr DWORD kPollMs = 100;
// A state file larger than this is not read.
constexpr ULONGLONG kStateFileMaxBytes = 256ull << 20;

CVOKProcess* RunnerOf(CZPVOKAssignment* copy) {
  return copy != nullptr ? DYNAMIC_DOWNCAST(CVOKProcess, copy->FindSubBlock(CString(kPoliciesMessages))) : nullptr;
}

bool StopRequestedOnThisThread() {
  const CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  return info != nullptr && info->IsStopRequested();
}

}  // namespace

// --- The work lock ------------------------------------------------------------------------------

void CQJRealTimeWorkLock::lock() {
  CVOKLockGuard guard(m_mutex);
  const std::thread::id self = std::this_thread::get_id();
  if (m_depth > 0 && m_owner == self) {
    ++m_depth;
    return;
  }
  m_free.wait(guard, [this] { return m_depth == 0; });
  m_owner = self;
  m_depth = 1;
}

void CQJRealTimeWorkLock::unlock() {
  CVOKLockGuard guard(m_mutex);
  if (m_depth == 0 || m_owner != std::this_thread::get_id()) return;
  if (--m_depth == 0) {
    m_owner = std::thread::id();
    m_free.notify_all();
  }
}

BOOL CQJRealTimeWorkLock::TryLockFor(DWORD milliseconds) {
  CVOKLockGuard guard(m_mutex);
  const std::thread::id self = std::this_thread::get_id();
  if (m_depth > 0 && m_owner == self) {
    ++m_depth;
    return TRUE;
  }
  // The holder's work is real work: under a test clock each step of the
  // wait first gives it real time.
  if (!platform::WaitOnClock(
          m_free, guard, milliseconds, [this] { return m_depth == 0; }, std::chrono::milliseconds(100))) {
    return FALSE;
  }
  m_owner = self;
  m_depth = 1;
  return TRUE;
}

int CQJRealTimeWorkLock::ReleaseHeld() {
  CVOKLockGuard guard(m_mutex);
  if (m_depth == 0 || m_owner != std::this_thread::get_id()) return 0;
  const int depth = m_depth;
  m_depth = 0;
  m_owner = std::thread::id();
  m_free.notify_all();
  return depth;
}

void CQJRealTimeWorkLock::Restore(int depth) {
  if (depth <= 0) return;
  CVOKLockGuard guard(m_mutex);
  m_free.wait(guard, [this] { return m_depth == 0; });
  m_owner = std::this_thread::get_id();
  m_depth = depth;
}

// --- The real-time thread ------------------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorThreadMailboxRealTime, CZPQJAssignmentsProcessorThreadMailbox,
                         CZPQJAssignmentsProcessorThreadMailboxRealTime::kClassID)

CZPQJAssignmentsProcessorThreadMailboxRealTime::CZPQJAssignmentsProcessorThreadMailboxRealTime(DWORD classId)
    : CZPQJAssignmentsProcessorThreadMailbox(classId) {
  AddSubBlock(&m_store, 0, CString());
  AddSubBlock(&m_mailboxes, 0, CString());
  AddSubBlock(&m_inboxMessages, 0, CString());
  m_inboxMessages.SetMessageProcess(this, FALSE);
}

CZPQJAssignmentsProcessorThreadMailboxRealTime::~CZPQJAssignmentsProcessorThreadMailboxRealTime() {
  m_inboxMessages.SetMessageProcess(nullptr, FALSE);
  // The mailboxes' stores and notifications go before the thread's members.
  std::lock_guard lock(m_work);
  CVOKLockGuard list(m_mailboxLock);
  m_index.clear();
  m_mailboxes.RemoveAllSubBlocks();
}

DWORD CZPQJAssignmentsProcessorThreadMailboxRealTime::LaneOf(const std::u16string& indexKey) {
  // FNV-1a over the key's UTF-16 code units.
  uint32_t hash = 2166136261u;
  for (char16_t unit : indexKey) {
    hash = (hash ^ static_cast<uint32_t>(unit & 0xff)) * 16777619u;
    hash = (hash ^ static_cast<uint32_t>(unit >> 8)) * 16777619u;
  }
  return hash % kLanesPerStore;
}

CZIBQJExchangeMailboxRealTime* CZPQJAssignmentsProcessorThreadMailboxRealTime::FindMailboxLocked(
    const CString& key) const {
  if (key.IsEmpty()) return nullptr;
  auto found = m_index.find(IndexKey(key));
  return found != m_index.end() ? found->second : nullptr;
}

CZIBQJExchangeMailboxRealTime* CZPQJAssignmentsProcessorThreadMailboxRealTime::AddMailbox(
    CVOKInfoBlockAssociated* record) {
  if (record == nullptr) return nullptr;
  CVOKLockGuard list(m_mailboxLock);
  auto* mailbox =
      DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime, m_mailboxes.CreateSubBlock(nullptr, 0, CString(), -1));
  if (mailbox == nullptr) return nullptr;
  if (!record->SetFromInfoBlockGuarded(mailbox) || MailboxKey(mailbox).IsEmpty()) {
    m_mailboxes.RemoveSubBlock(mailbox);
    return nullptr;
  }
  const std::u16string key = IndexKey(MailboxKey(mailbox));
  m_index[key] = mailbox;
  // Where the walks stood when the thread last wrote its state.
  if (!m_stateRead) {
    m_stateRead = TRUE;
    m_statePath = StateFilePath();
    std::string bytes;
    if (!m_statePath.IsEmpty()) {
      if (platform::ReadWholeFileBounded(m_statePath.GetString(), kStateFileMaxBytes, bytes,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        VOKReadRealTimeState(bytes.data(), bytes.size(), m_state);
        m_stateWritten = bytes;
      } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        // The walks start afresh; the next save writes the file anew.
        ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the state file ") + m_statePath +
                                     CString(u" could not be read (error ") + DecimalText(error) +
                                     CString(u"); the mailboxes are walked from their start")));
      } else if (m_lane != 0) {
        // No file of the lane yet: its mailboxes stand where the store's
        // first lane (or the store's only thread of before) left them.
        VOKRealTimeStoreState base;
        const CString basePath = StateFilePath(TRUE);
        if (!basePath.IsEmpty() && platform::ReadWholeFileBounded(basePath.GetString(), kStateFileMaxBytes, bytes,
                                                                  FILE_SHARE_READ | FILE_SHARE_WRITE)) {
          VOKReadRealTimeState(bytes.data(), bytes.size(), base);
          for (auto& [mailboxKey, state] : base) {
            if (LaneOf(mailboxKey) == m_lane) m_state[mailboxKey] = std::move(state);
          }
        }
      }
    }
  }
  auto saved = m_state.find(key);
  if (saved != m_state.end()) mailbox->SetState(saved->second);
  return mailbox;
}

CString CZPQJAssignmentsProcessorThreadMailboxRealTime::StateFilePath(BOOL base) {
  // Named after the store's GUID, of which only the hexadecimal digits and
  // the dashes are kept.
  std::u16string guid;
  const CString text = GetStoreGuidText();
  for (char16_t c : text.view()) {
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-') {
      guid.push_back(c);
    }
  }
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKService)));
  CVOKString folder;
  if (guid.empty() || service == nullptr || !service->ReadNamedValue(CString(u"ExecutableFolder"), &folder) ||
      folder.GetCString().IsEmpty()) {
    if (service != nullptr) service->ClearErrors();
    return CString();
  }
  // The first lane keeps the name the store's file had before the lanes.
  const CString lane = base || m_lane == 0 ? CString() : CString(u" ") + DecimalText(m_lane);
  return VOKWithTrailingBackslash(folder.GetCString()) + CString(u"Processing\\Assignments\\RealTime ") +
         CString(guid) + lane + CString(u".dat");
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::SaveState() {
  std::lock_guard lock(m_work);
  std::string bytes;
  CString path;
  {
    CVOKLockGuard list(m_mailboxLock);
    if (!m_stateRead) return;
    for (INT m = 0; m < m_mailboxes.GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = m_mailboxes.GetMailboxAt(m);
      if (mailbox != nullptr) m_state[IndexKey(MailboxKey(mailbox))] = mailbox->GetState();
    }
    bytes = VOKRealTimeStateBytes(m_state);
    if (bytes == m_stateWritten) return;
    path = m_statePath;
  }
  if (path.IsEmpty()) return;
  // The folder of the interval logs, made when no log has made it yet.
  const CString folder = path.Left(path.ReverseFind(u'\\'));
  const CString parent = folder.Left(folder.ReverseFind(u'\\'));
  CreateDirectoryW(parent.GetString(), nullptr);
  CreateDirectoryW(folder.GetString(), nullptr);
  if (!platform::ReplaceFileContents(path.GetString(), bytes.data(), bytes.size())) {
    ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the state file ") + path +
                                 CString(u" could not be written (error ") + DecimalText(GetLastError()) +
                                 CString(u")")));
    return;
  }
  CVOKLockGuard list(m_mailboxLock);
  m_stateWritten = bytes;
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::RemoveMailboxIfEmpty(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return;
  // Its notifications end first, outside the work lock.
  ReleaseMailbox(mailbox);
  ClearErrors();
  std::lock_guard lock(m_work);
  CVOKLockGuard list(m_mailboxLock);
  // A copy given to it meanwhile keeps it.
  if (mailbox->GetAssignmentCopies().GetSubBlockCountDirect() != 0) return;
  auto found = m_index.find(IndexKey(MailboxKey(mailbox)));
  if (found != m_index.end() && found->second == mailbox) m_index.erase(found);
  m_mailboxes.RemoveSubBlock(mailbox);
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::Pause() {
  // Whoever asked for the pause may change the mailboxes meanwhile: the
  // work lock is theirs until the pause is released.
  const int held = m_work.ReleaseHeld();
  const BOOL stop = CZPQJAssignmentsProcessorThreadMailbox::Pause();
  m_work.Restore(held);
  return stop;
}

CString CZPQJAssignmentsProcessorThreadMailboxRealTime::GetStoreGuidText() const {
  CVOKString text;
  if (m_store.GetObjectGUID().IsEmpty() || !m_store.GetObjectGUID().GetText(text)) return CString();
  return text.GetCString();
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::GetThreadObjects(CVOKArrayPtr& objects) {
  CVOKLockGuard list(m_mailboxLock);
  for (INT i = 0; i < m_mailboxes.GetSubBlockCountDirect(); ++i) {
    if (CZIBQJExchangeMailboxRealTime* mailbox = m_mailboxes.GetMailboxAt(i)) objects.AddPtr(mailbox);
  }
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::BeginCopy(CZIBQJExchangeMailboxRealTime* mailbox,
                                                               CZPQJAssignmentExchangeMailboxes* copy) {
  if (mailbox == nullptr || copy == nullptr) return ErrorFail();
  std::lock_guard lock(m_work);
  if (m_begunCopies.count(copy) != 0) return TRUE;
  if (!copy->BeginItemWithObject(mailbox)) {
    ErrorFailFrom(copy);
    copy->ClearErrors();
    return FALSE;
  }
  m_begunCopies.insert(copy);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::IsCopyBegun(const CZPVOKAssignment* copy) {
  std::lock_guard lock(m_work);
  return m_begunCopies.count(copy) != 0 ? TRUE : FALSE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::EndCopy(CZIBQJExchangeMailboxRealTime* mailbox,
                                                             CZPVOKAssignment* copy, BOOL finish) {
  if (mailbox == nullptr || copy == nullptr) return ErrorFail();
  std::lock_guard lock(m_work);
  if (m_begunCopies.erase(copy) == 0) return TRUE;
  m_copiesToHandOver.erase(copy);
  BOOL ok = copy->EndItem(mailbox);
  if (ok && finish) ok = copy->RunForSubBlocks(mailbox);
  if (!ok) {
    ErrorFailFrom(copy);
    copy->ClearErrors();
  }
  return ok;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::WaitWithStopCheck(DWORD milliseconds) {
  platform::Clock& clock = platform::CurrentClock();
  const ULONGLONG start = clock.MonotonicMs();
  ULONGLONG retried = start;
  for (;;) {
    if (CheckPauseAndStop()) return TRUE;
    ProcessHandedMessages();
    // Messages that wait are tried again every kRetryWaitMs, between walks.
    if (clock.MonotonicMs() - retried >= kRetryWaitMs) {
      RetryWaitingMessages();
      retried = clock.MonotonicMs();
    }
    CVOKLockGuard lock(m_handOverLock);
    if (m_wake) {
      m_wake = false;
      return FALSE;
    }
    const ULONGLONG elapsed = clock.MonotonicMs() - start;
    if (elapsed >= milliseconds) break;
    // A hand-over or a wake ends the step at once; a stop or a pause is
    // looked at every step.
    const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(kPollMs, milliseconds - elapsed));
    platform::WaitOnClock(m_handOverArrived, lock, step, [this] { return m_wake || !m_handedOver.empty(); });
  }
  return CheckPauseAndStop();
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::RequestWake() {
  CVOKLockGuard lock(m_handOverLock);
  m_wake = true;
  m_handOverArrived.notify_all();
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::HandOver(const std::u16string& mailboxKey,
                                                              const CVOKBinary& entryId) {
  if (mailboxKey.empty() || entryId.GetSize() <= 0) return FALSE;
  HandedMessage handed{mailboxKey, std::string(reinterpret_cast<const char*>(entryId.GetData()),
                                               static_cast<size_t>(entryId.GetSize()))};
  bool firstRefusal = false;
  {
    CVOKLockGuard lock(m_handOverLock);
    if (m_handedOver.size() < kHandOverLimit) {
      m_handedOver.push_back(std::move(handed));
      m_handOverArrived.notify_all();
      return TRUE;
    }
    // Nothing is lost: the walk finds what the queue could not take.
    m_wake = true;
    firstRefusal = !m_handOverFull;
    m_handOverFull = true;
    m_handOverArrived.notify_all();
  }
  if (firstRefusal) {
    ::WriteLogMessage(CVOKString(CString(u"Real-time processing: ") + DecimalText(kHandOverLimit) +
                                 CString(u" new messages of the mailbox store ") + GetObjectDisplayName().GetCString() +
                                 CString(u" wait for their processing; the next ones are left to the walk, "
                                         u"which follows at once")));
  }
  return FALSE;
}

size_t CZPQJAssignmentsProcessorThreadMailboxRealTime::GetHandOversWaiting() {
  CVOKLockGuard lock(m_handOverLock);
  return m_handedOver.size();
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessHandedMessages() {
  bool processed = false;
  for (;;) {
    if (CheckPauseAndStop()) break;
    HandedMessage handed;
    {
      CVOKLockGuard lock(m_handOverLock);
      if (m_handedOver.empty()) {
        m_handOverFull = false;
        break;
      }
      handed = std::move(m_handedOver.front());
      m_handedOver.pop_front();
    }
    ProcessHandedMessage(handed);
    processed = true;
  }
  if (!processed) return;
  // The copies hand their statistics over once for all the messages taken.
  std::lock_guard lock(m_work);
  for (INT i = 0;; ++i) {
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox == nullptr) break;
    HandOverMailbox(mailbox);
  }
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessHandedMessage(const HandedMessage& handed) {
  std::lock_guard lock(m_work);
  CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
  {
    CVOKLockGuard list(m_mailboxLock);
    auto found = m_index.find(handed.mailbox);
    if (found != m_index.end()) mailbox = found->second;
  }
  // A mailbox dropped meanwhile is no longer processed.
  if (mailbox == nullptr) return;
  CVOKBinary entryId;
  entryId.SetData(reinterpret_cast<const BYTE*>(handed.entryId.data()), handed.entryId.size());
  // One that waits is tried again by the mailbox's next walk.
  if (mailbox->WasProcessed(entryId) || mailbox->IsWaiting(entryId)) return;
  ProcessMessageById(mailbox, entryId, FALSE);
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessMessageById(CZIBQJExchangeMailboxRealTime* mailbox,
                                                                        const CVOKBinary& entryId, BOOL waiting) {
  auto* inbox = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInbox)), TRUE));
  if (inbox == nullptr) {
    // The mailbox's store does not open now: the message waits.
    CVOKString reason;
    mailbox->GetErrorsText(reason, TRUE, FALSE);
    mailbox->ClearErrors();
    LogWaiting(mailbox, nullptr, entryId, CVOKTime(), reason);
    return;
  }
  // The message resolves its look-ups inside the inbox, as a walked one.
  CZIBVOKMapiMessage message;
  CZIBVOKMapiMessage& member = GetMessageMember();
  if (CVOKInfoBlock* parent = member.GetParent()) parent->RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  inbox->AddSubBlock(&message, 0, CString());
  inbox->AddSubBlock(&member, 0, CString());
  message.SetDataItemValue(CString(u"EntryID"), &entryId);
  CVOKTime received;
  if (!message.ReadNamedValue(CString(u"Received"), &received)) {
    message.ClearErrors();
    received = CVOKTime();
    // A message that waited and no longer reads was moved or deleted
    // meanwhile: nothing is left to do for it.
    if (waiting && mailbox->ClearWaiting(entryId)) {
      ::WriteLogMessage(CVOKString(CString(u"Real-time processing: a message that waited in the mailbox ") +
                                   MailboxKey(mailbox) + CString(u" is no longer there; it is not processed")));
    }
  }
  // A message delivered after a walk passed over its time is processed
  // here all the same: the messages processed since the walks' start are
  // remembered, so none is processed twice.
  if (!waiting || received.IsValid()) {
    if (!RunCopiesOnMessage(mailbox, &message, entryId, received)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  inbox->RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  inbox->RemoveSubBlock(&message);
  message.SetParentLink(nullptr);
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessWaitingMessages(CZIBQJExchangeMailboxRealTime* mailbox) {
  std::lock_guard lock(m_work);
  if (mailbox == nullptr || mailbox->GetWaiting().empty()) return;
  std::vector<std::string> keys;
  for (const auto& entry : mailbox->GetWaiting()) keys.push_back(entry.first);
  for (const std::string& key : keys) {
    if (CheckPauseAndStop()) break;
    CVOKBinary entryId;
    entryId.SetData(reinterpret_cast<const BYTE*>(key.data()), key.size());
    if (!mailbox->IsWaiting(entryId)) continue;
    ProcessMessageById(mailbox, entryId, TRUE);
  }
  HandOverMailbox(mailbox);
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::RetryWaitingMessages() {
  for (INT i = 0;; ++i) {
    if (CheckPauseAndStop()) return;
    std::lock_guard lock(m_work);
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox == nullptr) return;
    // A mailbox not begun yet is walked first: its walk tries them.
    BOOL begun = FALSE;
    CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
    for (INT c = 0; c < copies.GetSubBlockCountDirect() && !begun; ++c) {
      if (m_begunCopies.count(DYNAMIC_DOWNCAST(CZPVOKAssignment, copies.GetSubBlockAt(c))) != 0) begun = TRUE;
    }
    if (begun && !mailbox->GetWaiting().empty()) ProcessWaitingMessages(mailbox);
  }
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::LogWaiting(CZIBQJExchangeMailboxRealTime* mailbox,
                                                                CZIBVOKMapiMessage* message, const CVOKBinary& entryId,
                                                                const CVOKTime& received, const CVOKString& reason) {
  if (!mailbox->MarkWaiting(entryId, received)) return;
  CString which = CString(u"a message");
  CVOKString subject;
  if (message != nullptr) {
    if (message->ReadNamedValue(CString(u"Subject"), &subject)) {
      which = CString(u"the message \"") + subject.GetCString() + CString(u"\"");
    }
    message->ClearErrors();
  }
  CString text = CString(u"Real-time processing: ") + which + CString(u" of the mailbox ") + MailboxKey(mailbox) +
                 CString(u" waits for its processing");
  // A run that failed without naming its reason is said to have failed.
  text += CString(u" (") + (reason.GetCString().IsEmpty() ? CString(u"its policy's run failed") : reason.GetCString()) +
          CString(u")");
  text += CString(u"; it is tried again at the mailbox's next walk");
  ::WriteLogMessage(CVOKString(text), VOKLogPriority::kWarning);
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunProcess(CVOKObject* /*object*/) {
  m_passesRun.store(0);
  if (FindAncestorOfClass(RUNTIME_CLASS(CZPQJAssignmentsProcessorMailboxRealTime)) == nullptr) return ErrorFail();
  WriteLogMessage(kTextStarts, &m_store);
  if (RunPass()) {
    for (;;) {
      if (WaitWithStopCheck(kPassWaitMs)) break;
      if (!RunPass()) break;
    }
  }
  // Every mailbox is released, last first; the processor adds mailboxes
  // only at the end of the list.
  for (INT i = m_mailboxes.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox != nullptr && !ReleaseMailbox(mailbox)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  // What is still handed over goes to the walk of the next start: none of
  // it is marked processed.
  {
    CVOKLockGuard lock(m_handOverLock);
    m_handedOver.clear();
    m_handOverFull = false;
  }
  SaveState();
  WriteLogMessage(kTextEnds, &m_store);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunPass() {
  if (StopRequestedOnThisThread()) return TRUE;
  // Mailboxes no running assignment covers any longer go, last first. The
  // processor changes copies only while the thread stands paused, and no
  // check point lies in this loop.
  for (INT i = m_mailboxes.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    if (StopRequestedOnThisThread()) return TRUE;
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox == nullptr || mailbox->GetAssignmentCopies().GetSubBlockCountDirect() != 0) continue;
    RemoveMailboxIfEmpty(mailbox);
  }
  for (INT i = 0;; ++i) {
    if (CheckPauseAndStop()) return TRUE;
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(m_mailboxLock);
      mailbox = m_mailboxes.GetMailboxAt(i);
    }
    if (mailbox == nullptr) break;
    // New mail handed over meanwhile waits for one mailbox's walk at most.
    ProcessHandedMessages();
    if (!ProcessMailbox(mailbox)) {
      // One mailbox's failure does not end the pass.
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  SaveState();
  m_passesRun.fetch_add(1);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return ErrorFail();
  CZIBVOKMapiFolder* inbox = nullptr;
  CVOKTime newestBefore;
  CZIBVOKMapiMessage& member = GetMessageMember();
  {
    std::lock_guard lock(m_work);
    // Each copy has the mailbox begun: its store opened, its inbox watched.
    CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
    BOOL anyBegun = FALSE;
    for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
      auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
      if (copy != nullptr && BeginCopy(mailbox, copy)) anyBegun = TRUE;
    }
    if (!anyBegun) return GetErrorCount() > 0 ? FALSE : ErrorFail();
    inbox = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInbox)), TRUE));
    if (inbox == nullptr) return mailbox->GetErrorCount() > 0 ? ErrorFailFrom(mailbox) : ErrorFail();
    m_currentMailbox = mailbox;
    m_lastProcessed = mailbox->GetWalkFrom();
    newestBefore = m_newestReceived;
    m_newestReceived = CVOKTime();
    if (CVOKInfoBlock* parent = member.GetParent()) parent->RemoveSubBlock(&member);
    member.SetParentLink(nullptr);
    // Inside the folder the message resolves its look-ups there.
    inbox->AddSubBlock(&member, 0, CString());
  }
  // The walk runs on the inbox itself, opened with the mailbox's store for
  // writing; its notification block stays where it is. Each message takes
  // the work lock for its own step, so that a notification waits for one
  // message, not for the whole walk.
  BOOL ok = TRUE;
  // The messages that wait first, by their entry IDs: a walk need not find
  // them by their times.
  ProcessWaitingMessages(mailbox);
  {
    std::lock_guard lock(m_work);
    if (CVOKInfoBlock* parent = member.GetParent(); parent != inbox) {
      if (parent != nullptr) parent->RemoveSubBlock(&member);
      member.SetParentLink(nullptr);
      inbox->AddSubBlock(&member, 0, CString());
    }
  }
  m_inboxMessages.SetMessageProcess(this, FALSE);
  if (!m_inboxMessages.Run(inbox, FALSE)) ok = ErrorFailFrom(&m_inboxMessages);
  std::lock_guard lock(m_work);
  inbox->RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  HandOverMailbox(mailbox);
  // The last-processed time becomes the newest time this walk saw; the
  // next walk starts one walk behind it (EndWalk). A walk that did not run
  // to its end moves nothing: what it did not reach is not processed.
  if (ok && !StopRequestedOnThisThread()) mailbox->EndWalk(m_newestReceived);
  if (!m_newestReceived.IsValid()) m_newestReceived = newestBefore;
  m_currentMailbox = nullptr;
  return ok;
}

void CZPQJAssignmentsProcessorThreadMailboxRealTime::HandOverMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr || m_copiesToHandOver.empty()) return;
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
    if (copy == nullptr || m_copiesToHandOver.erase(copy) == 0 || m_begunCopies.count(copy) == 0) continue;
    auto* runner = DYNAMIC_DOWNCAST(CZPQJObjectWithPolicies, RunnerOf(copy));
    if (runner == nullptr) continue;
    if (!runner->HandOverObject(mailbox)) {
      ErrorFailFrom(runner);
      runner->ClearErrors();
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
    if (!copy->SaveCurrentRecord()) {
      ErrorFailFrom(copy);
      copy->ClearErrors();
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunItem(CVOKInfoBlock* item) {
  std::lock_guard lock(m_work);
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, item);
  if (m_currentMailbox == nullptr || message == nullptr) return ErrorFail();
  CVOKTime received;
  if (!message->ReadNamedValue(CString(u"Received"), &received)) {
    message->ClearErrors();
    received = CVOKTime();
  }
  if (m_lastProcessed.IsValid() && received.IsValid() && received.IsBefore(m_lastProcessed)) return TRUE;
  if (received.IsValid() && (!m_newestReceived.IsValid() || received.IsAfter(m_newestReceived))) {
    m_newestReceived = received;
  }
  // Handled already, on its notification or by an earlier walk.
  const CVOKBinary entryId = message->GetEntryID();
  if (m_currentMailbox->WasProcessed(entryId)) return TRUE;
  // One that waits was tried by ProcessWaitingMessages just before.
  if (m_currentMailbox->IsWaiting(entryId)) return TRUE;
  return RunCopiesOnMessage(m_currentMailbox, message, entryId, received);
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunCopiesOnMessage(CZIBQJExchangeMailboxRealTime* mailbox,
                                                                        CZIBVOKMapiMessage* message,
                                                                        const CVOKBinary& entryId,
                                                                        const CVOKTime& received) {
  BOOL ran = FALSE;
  BOOL interrupted = FALSE;
  BOOL failed = FALSE;
  CVOKString failure;
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) {
      interrupted = TRUE;
      break;
    }
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
    CVOKProcess* runner = RunnerOf(copy);
    if (runner == nullptr || m_begunCopies.count(copy) == 0) continue;
    CZIBVOKMapiMessage& member = GetMessageMember();
    member.Clear();
    if (!member.SetFrom(message) || member.GetEntryID().IsEmpty()) {
      // The message does not read now: it waits.
      member.GetErrorsText(failure, TRUE, FALSE);
      member.Clear();
      ran = TRUE;
      failed = TRUE;
      break;
    }
    // The runner records its own failures; the other copies still run,
    // and the message waits for another try.
    if (!runner->RunItem(&member)) {
      failed = TRUE;
      if (failure.GetCString().IsEmpty()) runner->GetErrorsText(failure, TRUE, FALSE);
      runner->ClearErrors();
    }
    m_copiesToHandOver.insert(copy);
    ran = TRUE;
    // Moved or deleted by a policy: nothing is left for the others.
    const BOOL gone = member.GetEntryID().IsEmpty();
    member.Clear();
    if (gone) break;
  }
  if (!ran || interrupted) return TRUE;
  if (failed) {
    // Not processed: the walks' points may pass it, the mailbox keeps it
    // until a try succeeds.
    LogWaiting(mailbox, message, entryId, received, failure);
    return TRUE;
  }
  mailbox->MarkProcessed(entryId, received);
  if (mailbox->ClearWaiting(entryId)) {
    ::WriteLogMessage(CVOKString(CString(u"Real-time processing: a message of the mailbox ") + MailboxKey(mailbox) +
                                 CString(u" that waited is processed now")));
  }
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::OnNotification(CVOKObject* object, DWORD kind) {
  // Only new mail runs policies. This is the store layer's watcher thread:
  // the message goes over to the thread, and nothing of the thread's is
  // touched here but its queue.
  if (kind != kEventNewMail) return TRUE;
  auto* notification = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage, object);
  if (notification == nullptr) return TRUE;
  // The notification lies in the mailbox's inbox: the mailbox stays while
  // its notifications are registered, and its DN does not change.
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime,
                                   notification->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeMailbox)));
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, notification->GetMessage());
  if (mailbox == nullptr || message == nullptr || message->GetEntryID().IsEmpty()) return TRUE;
  HandOver(IndexKey(MailboxKey(mailbox)), message->GetEntryID());
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::ReleaseMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return ErrorFail();
  // The look-up stays inside the mailbox: above it lie the processor, the
  // service's other processes and their blocks, which other threads change
  // and, while the service stops, destroy.
  CZIBVOKMapiNotificationMessage* notification = nullptr;
  {
    std::lock_guard lock(m_work);
    notification = DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage,
                                    VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInboxNotification)), TRUE));
  }
  // The inbox's notifications end outside the work lock: the store waits for
  // a notification in progress, and that notification takes the lock.
  if (notification != nullptr) {
    CZAVOKMapiNotificationRelease release;
    if (!release.Execute(notification)) notification->ReleaseConnections();
  }
  std::lock_guard lock(m_work);
  BOOL ok = TRUE;
  mailbox->ClearErrors();
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, copies.GetSubBlockAt(i));
    if (copy != nullptr && !EndCopy(mailbox, copy, TRUE)) ok = FALSE;
  }
  return ok;
}
