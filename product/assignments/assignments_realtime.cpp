#include "product/assignments/assignments_realtime.h"

#include <map>
#include <string>
#include <vector>

#include "core/seams.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/notifications/mapi_notification.h"
#include "mapiactions/notifications/notification_actions.h"
#include "platform/win32/clock.h"

namespace {

constexpr char16_t kLookupInbox[] = u"MailStore.MailFolderInbox";
constexpr char16_t kLookupInboxNotification[] = u"MailStore.MailFolderInbox.MailNotificationMessage";
constexpr char16_t kPoliciesMessages[] = u"PoliciesMessages";
// The step of the waits for a thread's pause or end.
constexpr DWORD kPollMs = 100;

// The text of a record's or block's key; empty without one.
CString KeyText(const CVOKObject* key) {
  CVOKString text;
  if (key == nullptr || key->IsEmpty() || !key->SaveToText(text)) return CString();
  return text.GetCString();
}

// The key a mailbox's records carry: its distinguished name.
CString MailboxKey(CZIBVOKExchangeMailbox* mailbox) {
  return mailbox != nullptr ? mailbox->GetDN().GetCString() : CString();
}

CString NameOf(const CVOKInfoBlock* block) {
  CVOKString name;
  if (block == nullptr || !block->GetDisplayText(name, CString())) return CString();
  return name.GetCString();
}

CVOKProcess* RunnerOf(CZPVOKAssignment* copy) {
  return copy != nullptr ? DYNAMIC_DOWNCAST(CVOKProcess, copy->FindSubBlock(CString(kPoliciesMessages))) : nullptr;
}

bool StopRequestedOnThisThread() {
  const CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  return info != nullptr && info->IsStopRequested();
}

}  // namespace

// --- The real-time mailbox ------------------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZIBQJExchangeMailboxRealTime, CZIBVOKExchangeMailbox, CZIBQJExchangeMailboxRealTime::kClassID)

CZIBQJExchangeMailboxRealTime::CZIBQJExchangeMailboxRealTime(DWORD classId) : CZIBVOKExchangeMailbox(classId) {
  AddSubBlock(&m_assignments, 0, CString());
  AddDataItem(&m_lastProcessed, CVOKString(u"MessageReceivedMaxLastProcessed"), kItemSaved);
  AddDataItem(&m_receivedSince, CVOKString(u"MessagesReceivedSinceLastProcessed"), kItemSaved);
}

CZPQJAssignmentExchangeMailboxes* CZIBQJExchangeMailboxRealTime::FindCopy(DWORD configId) const {
  for (INT i = 0; i < m_assignments.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, m_assignments.GetSubBlockAt(i));
    if (copy != nullptr && copy->GetConfigID() == configId) return copy;
  }
  return nullptr;
}

IMPLEMENT_DYNCREATE_ARGS(CZIBQJExchangeMailboxesRealTime, CVOKInfoBlock, CZIBQJExchangeMailboxesRealTime::kClassID)

CZIBQJExchangeMailboxesRealTime::CZIBQJExchangeMailboxesRealTime(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBQJExchangeMailboxRealTime), 0);
}

CZIBQJExchangeMailboxRealTime* CZIBQJExchangeMailboxesRealTime::GetMailboxAt(INT index) const {
  if (index < 0 || index >= GetSubBlockCountDirect()) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime, GetSubBlockAt(index));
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
  m_mailboxes.RemoveAllSubBlocks();
}

CString CZPQJAssignmentsProcessorThreadMailboxRealTime::GetStoreGuidText() const {
  CVOKString text;
  if (m_store.GetObjectGUID().IsEmpty() || !m_store.GetObjectGUID().GetText(text)) return CString();
  return text.GetCString();
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::GetThreadObjects(CVOKArrayPtr& objects) {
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
  BOOL ok = copy->EndItem(mailbox);
  if (ok && finish) ok = copy->RunForSubBlocks(mailbox);
  if (!ok) {
    ErrorFailFrom(copy);
    copy->ClearErrors();
  }
  return ok;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::WaitWithStopCheck(DWORD milliseconds) {
  for (DWORD waited = 0; waited < milliseconds; waited += kPollMs) {
    if (CheckPauseAndStop()) return TRUE;
    Sleep(kPollMs);
  }
  return CheckPauseAndStop();
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunProcess(CVOKObject* /*object*/) {
  if (FindAncestorOfClass(RUNTIME_CLASS(CZPQJAssignmentsProcessorMailboxRealTime)) == nullptr) return ErrorFail();
  WriteLogMessage(kTextStarts, &m_store);
  if (RunPass()) {
    for (;;) {
      if (WaitWithStopCheck(kPassWaitMs)) break;
      if (!RunPass()) break;
    }
  }
  {
    std::lock_guard lock(m_work);
    for (INT i = m_mailboxes.GetSubBlockCountDirect() - 1; i >= 0; --i) {
      if (!ReleaseMailbox(m_mailboxes.GetMailboxAt(i))) {
        LogRunErrors(22, nullptr);
        ClearErrors();
      }
    }
  }
  WriteLogMessage(kTextEnds, &m_store);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunPass() {
  if (StopRequestedOnThisThread()) return TRUE;
  std::lock_guard lock(m_work);
  for (INT i = m_mailboxes.GetSubBlockCountDirect() - 1; i >= 0; --i) {
    if (StopRequestedOnThisThread()) return TRUE;
    CZIBQJExchangeMailboxRealTime* mailbox = m_mailboxes.GetMailboxAt(i);
    if (mailbox == nullptr || mailbox->GetAssignmentCopies().GetSubBlockCountDirect() != 0) continue;
    ReleaseMailbox(mailbox);
    ClearErrors();
    m_mailboxes.RemoveSubBlock(mailbox);
  }
  for (INT i = 0; i < m_mailboxes.GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) return TRUE;
    if (!ProcessMailbox(m_mailboxes.GetMailboxAt(i))) {
      // One mailbox's failure does not end the pass.
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::ProcessMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return ErrorFail();
  std::lock_guard lock(m_work);
  // Each copy has the mailbox begun: its store opened, its inbox watched.
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  BOOL anyBegun = FALSE;
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
    if (copy != nullptr && BeginCopy(mailbox, copy)) anyBegun = TRUE;
  }
  if (!anyBegun) return GetErrorCount() > 0 ? FALSE : ErrorFail();
  auto* inbox = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInbox)), TRUE));
  if (inbox == nullptr) return mailbox->GetErrorCount() > 0 ? ErrorFailFrom(mailbox) : ErrorFail();
  // The walk runs on the inbox itself, opened with the mailbox's store for
  // writing; its notification block stays where it is.
  CZIBVOKMapiFolder& walked = *inbox;
  m_currentMailbox = mailbox;
  m_lastProcessed = mailbox->GetLastProcessed();
  CVOKTime newestBefore = m_newestReceived;
  m_newestReceived = CVOKTime();
  BOOL ok = TRUE;
  CZIBVOKMapiMessage& member = GetMessageMember();
  if (CVOKInfoBlock* parent = member.GetParent()) parent->RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  // Inside the folder the message resolves its look-ups there.
  walked.AddSubBlock(&member, 0, CString());
  m_inboxMessages.SetMessageProcess(this, FALSE);
  if (!m_inboxMessages.Run(&walked, FALSE)) ok = ErrorFailFrom(&m_inboxMessages);
  walked.RemoveSubBlock(&member);
  member.SetParentLink(nullptr);
  // The next pass skips what arrived before the newest message this one
  // saw; a message of that very time is offered again, and the policies
  // leave a message they already processed as it is.
  if (m_newestReceived.IsValid() &&
      (!mailbox->GetLastProcessed().IsValid() || m_newestReceived.IsAfter(mailbox->GetLastProcessed()))) {
    mailbox->GetLastProcessed() = m_newestReceived;
  }
  if (!m_newestReceived.IsValid()) m_newestReceived = newestBefore;
  m_currentMailbox = nullptr;
  return ok;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::RunItem(CVOKInfoBlock* item) {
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
  CZIBQJAssignmentsExchangeMailboxes& copies = m_currentMailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) break;
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
    CVOKProcess* runner = RunnerOf(copy);
    if (runner == nullptr || m_begunCopies.count(copy) == 0) continue;
    CZIBVOKMapiMessage& member = GetMessageMember();
    member.Clear();
    if (!member.SetFrom(message) || member.GetEntryID().IsEmpty()) {
      member.Clear();
      return ErrorFail();
    }
    // The runner records its own failures; the other copies still run.
    runner->RunItem(&member);
    // Moved or deleted by a policy: nothing is left for the others.
    const BOOL gone = member.GetEntryID().IsEmpty();
    member.Clear();
    if (gone) break;
  }
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::OnNotification(CVOKObject* object, DWORD kind) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  // Notifications arrive on the store layer's thread: the policies' walks
  // and checks run there with a thread record of their own.
  CVOKThreadInfoScope threadRecord;
  std::lock_guard lock(m_work);
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime,
                                   block->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeMailbox)));
  if (mailbox == nullptr) return ErrorFail();
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPQJAssignmentExchangeMailboxes, copies.GetSubBlockAt(i));
    if (copy == nullptr || m_begunCopies.count(copy) == 0) continue;
    if (!copy->OnNotification(object, kind)) {
      ErrorFailFrom(copy);
      copy->ClearErrors();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorThreadMailboxRealTime::ReleaseMailbox(CZIBQJExchangeMailboxRealTime* mailbox) {
  if (mailbox == nullptr) return ErrorFail();
  std::lock_guard lock(m_work);
  BOOL ok = TRUE;
  if (auto* notification =
          DYNAMIC_DOWNCAST(CZIBVOKMapiNotificationMessage,
                           VOKFindByLookup(mailbox, CVOKLookup(CString(kLookupInboxNotification)), FALSE))) {
    CZAVOKMapiNotificationRelease release;
    if (!release.Execute(notification)) notification->ReleaseConnections();
  }
  mailbox->ClearErrors();
  CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
  for (INT i = 0; i < copies.GetSubBlockCountDirect(); ++i) {
    auto* copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, copies.GetSubBlockAt(i));
    if (copy != nullptr && !EndCopy(mailbox, copy, TRUE)) ok = FALSE;
  }
  return ok;
}

// --- The real-time processor ------------------------------------------------------------------

IMPLEMENT_DYNCREATE_ARGS(CZPQJAssignmentsProcessorMailboxRealTime, CZPQJAssignmentsProcessorMailbox,
                         CZPQJAssignmentsProcessorMailboxRealTime::kClassID)

CZPQJAssignmentsProcessorMailboxRealTime::CZPQJAssignmentsProcessorMailboxRealTime(DWORD classId)
    : CZPQJAssignmentsProcessorMailbox(classId) {
  SetProcessScheduleType(kProcessRealTime);
  SetWatchThreads(FALSE);
  SetThreadClass(RUNTIME_CLASS(CZPQJAssignmentsProcessorThreadMailboxRealTime));
}

CZPQJAssignmentsProcessorThreadMailboxRealTime* CZPQJAssignmentsProcessorMailboxRealTime::GetRealTimeThreadAt(
    INT index) const {
  return DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorThreadMailboxRealTime,
                          const_cast<CZPQJAssignmentsProcessorMailboxRealTime*>(this)->GetThreads().GetThreadAt(index));
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::StartRealTimeThread(
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  if (thread == nullptr) return ErrorFail();
  thread->ClearErrors();
  if (!thread->Run(&thread->GetStore(), TRUE)) return ErrorFailFrom(thread);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::ServiceThreads(BOOL& changed) {
  changed = FALSE;
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeServer)));
  if (server == nullptr) return ErrorFail();
  // A server block of its own for the walk: the stores are read afresh.
  CZIBVOKExchangeServer walked;
  walked.SetParentLink(this);
  walked.SetDN(server->GetDN().GetCString());
  auto* groups =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(&walked, CVOKLookup(CString(u"ExchangeStorageGroups")), FALSE));
  if (groups == nullptr) {
    // The threads are kept while the server's stores cannot be read.
    const BOOL failed = walked.GetErrorCount() > 0 ? ErrorFailFrom(&walked) : ErrorFail();
    walked.SetParentLink(nullptr);
    return failed;
  }
  std::map<std::u16string, CZIBVOKExchangeMailboxStore*> stores;
  for (INT g = 0; g < groups->GetSubBlockCount(); ++g) {
    CVOKInfoBlock* group = groups->GetSubBlockAt(g);
    auto* list =
        DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(group, CVOKLookup(CString(u"ExchangeMailboxStores")), FALSE));
    if (list == nullptr) {
      if (group != nullptr && group->GetErrorCount() > 0) LogRunErrors(22, group);
      continue;
    }
    for (INT s = 0; s < list->GetSubBlockCount(); ++s) {
      auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, list->GetSubBlockAt(s));
      CVOKString guid;
      if (store == nullptr || store->GetObjectGUID().IsEmpty() || !store->GetObjectGUID().GetText(guid)) continue;
      stores[std::u16string(guid.GetCString().view())] = store;
    }
  }
  for (INT i = GetThreads().GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr) continue;
    auto found = stores.find(std::u16string(thread->GetStoreGuidText().view()));
    if (found != stores.end()) {
      stores.erase(found);
      continue;
    }
    thread->StopAndWait(TRUE, nullptr);
    if (!thread->IsDone()) {
      thread->SetLeftRunning(TRUE);
      continue;
    }
    GetThreads().RemoveSubBlock(thread);
    changed = TRUE;
  }
  for (auto& [guid, store] : stores) {
    auto* thread = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorThreadMailboxRealTime,
                                    GetThreads().CreateSubBlock(nullptr, 0, CString(), -1));
    if (thread == nullptr) continue;
    DWORD configId = 1;
    for (INT i = 0; i < GetThreads().GetSubBlockCountDirect(); ++i) {
      if (CZPVOKAssignmentsProcessorThread* other = GetThreads().GetThreadAt(i))
        configId = std::max<DWORD>(configId, other->GetConfigID() + 1);
    }
    thread->SetConfigID(configId);
    if (!thread->GetStore().SetFrom(store)) {
      GetThreads().RemoveSubBlock(thread);
      continue;
    }
    thread->SetObjectSummary(NameOf(store), store->GetImageIndex(FALSE), store->GetClassID());
    changed = TRUE;
    if (!StartRealTimeThread(thread)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
      // A start that timed out may leave the thread running without its
      // information published: the block goes only once the thread is gone.
      if (thread->IsDone()) GetThreads().RemoveSubBlock(thread);
    }
  }
  walked.SetParentLink(nullptr);
  return SyncRealTimeMailboxes(changed);
}

CZIBQJExchangeMailboxRealTime* CZPQJAssignmentsProcessorMailboxRealTime::FindRealTimeMailbox(
    const CVOKInfoBlockAssociated* record, CZPQJAssignmentsProcessorThreadMailboxRealTime** owner) {
  if (owner != nullptr) *owner = nullptr;
  const CString key = KeyText(record != nullptr ? record->GetUniqueKey() : nullptr);
  if (key.IsEmpty()) return nullptr;
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread == nullptr) continue;
    for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      if (mailbox != nullptr && MailboxKey(mailbox).CompareNoCase(key.GetString()) == 0) {
        if (owner != nullptr) *owner = thread;
        return mailbox;
      }
    }
  }
  return nullptr;
}

CZPQJAssignmentsProcessorThreadMailboxRealTime* CZPQJAssignmentsProcessorMailboxRealTime::FindThreadForMailbox(
    const CVOKInfoBlockAssociated* record) {
  CZPQJAssignmentsProcessorThreadMailboxRealTime* owner = nullptr;
  if (FindRealTimeMailbox(record, &owner) != nullptr) return owner;
  if (record == nullptr) {
    ErrorFail();
    return nullptr;
  }
  CZIBVOKExchangeMailbox mailbox;
  mailbox.SetParentLink(this);
  auto* source = const_cast<CVOKInfoBlockAssociated*>(record);
  CVOKString home;
  const BOOL applied = source->ApplyToInfoBlockGuarded(&mailbox);
  const BOOL read = applied && mailbox.ReadNamedValue(CString(u"LDAP=homeMDB"), &home);
  if (!read) {
    if (mailbox.GetErrorCount() > 0) {
      ErrorFailFrom(&mailbox);
    } else {
      ErrorFail();
    }
    mailbox.SetParentLink(nullptr);
    return nullptr;
  }
  mailbox.SetParentLink(nullptr);
  if (home.IsEmpty()) {
    ErrorFailEmpty();
    return nullptr;
  }
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread != nullptr && thread->GetStore().GetDN().GetCString().CompareNoCase(home.GetCString().GetString()) == 0)
      return thread;
  }
  ErrorFail();
  return nullptr;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::AddCopy(CZPVOKAssignment* running, CVOKInfoBlockAssociated* record) {
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = FindThreadForMailbox(record);
  if (thread == nullptr) return FALSE;
  thread->RequestPause(TRUE);
  BOOL ok = TRUE;
  {
    std::lock_guard lock(thread->GetWorkLock());
    CZIBQJExchangeMailboxRealTime* mailbox = FindRealTimeMailbox(record);
    const bool made = mailbox == nullptr;
    if (made) {
      mailbox = DYNAMIC_DOWNCAST(CZIBQJExchangeMailboxRealTime,
                                 thread->GetMailboxes().CreateSubBlock(nullptr, 0, CString(), -1));
      if (mailbox == nullptr || !record->ApplyToInfoBlockGuarded(mailbox)) {
        if (mailbox != nullptr) thread->GetMailboxes().RemoveSubBlock(mailbox);
        thread->ClearPauseRequest();
        return ErrorFail();
      }
    }
    auto* copy = DYNAMIC_DOWNCAST(
        CZPVOKAssignment, mailbox->GetAssignmentCopies().CreateSubBlock(running->GetRuntimeClass(), 0, CString(), -1));
    if (copy == nullptr || !copy->CopyFrom(running, TRUE, TRUE)) {
      if (copy != nullptr) mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
      ok = ErrorFail();
    } else {
      copy->SetConfigID(running->GetConfigID());
      WriteLogMessage(kTextMailboxAdded, mailbox);
      if (!PrepareThreadAssignment(record, copy, running, mailbox)) {
        LogRunErrors(22, nullptr);
        ClearErrors();
        mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
        ok = FALSE;
      }
    }
  }
  if (!WriteThreadsRunningData()) {
    LogRunErrors(22, nullptr);
    ClearErrors();
  }
  thread->ClearPauseRequest();
  return ok;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::SyncRealTimeMailboxes(BOOL& changed) {
  for (INT a = 0; a < GetRunningAssignments().GetSubBlockCountDirect(); ++a) {
    CZPVOKAssignment* running = GetRunningAt(a);
    CVOKInfoBlocksAssociated* list = running != nullptr ? running->GetLogAssociatedObjects() : nullptr;
    if (list == nullptr) continue;
    std::vector<std::u16string> keys;
    for (INT r = 0; r < list->GetCount(); ++r) {
      CVOKInfoBlockAssociated* record = list->GetAt(r);
      if (record == nullptr || !record->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociated))) continue;
      keys.emplace_back(KeyText(record->GetUniqueKey()).view());
      CZIBQJExchangeMailboxRealTime* mailbox = FindRealTimeMailbox(record);
      if (mailbox != nullptr && mailbox->FindCopy(running->GetConfigID()) != nullptr) continue;
      if (AddCopy(running, record)) {
        changed = TRUE;
      } else {
        // The mailbox gets no copy in this cycle; the next one tries again.
        LogRunErrors(22, nullptr);
        ClearErrors();
      }
    }
    // Copies of mailboxes the assignment no longer covers go.
    for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
      CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
      if (thread == nullptr) continue;
      for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
        CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
        if (mailbox == nullptr) continue;
        CZPQJAssignmentExchangeMailboxes* copy = mailbox->FindCopy(running->GetConfigID());
        if (copy == nullptr) continue;
        const std::u16string key(MailboxKey(mailbox).view());
        bool covered = false;
        for (const std::u16string& k : keys) covered = covered || CString(k).CompareNoCase(key) == 0;
        if (covered) continue;
        thread->RequestPause(TRUE);
        {
          std::lock_guard lock(thread->GetWorkLock());
          if (!thread->EndCopy(mailbox, copy, TRUE)) {
            LogRunErrors(22, thread);
            thread->ClearErrors();
          }
          WriteLogMessage(kTextMailboxWithdrawn, mailbox);
          mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
        }
        changed = TRUE;
        if (!WriteThreadsRunningData()) {
          LogRunErrors(22, nullptr);
          ClearErrors();
        }
        thread->ClearPauseRequest();
      }
    }
  }
  return TRUE;
}

void CZPQJAssignmentsProcessorMailboxRealTime::StopAllThreads() {
  for (INT i = GetThreads().GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr || thread->IsDone() || thread->GetThreadInfo() == nullptr) continue;
    thread->StopAndWait(TRUE, nullptr);
    if (!thread->IsDone()) thread->SetLeftRunning(TRUE);
  }
}

void CZPQJAssignmentsProcessorMailboxRealTime::RestartEndedThreads() {
  const CZIBVOKThreadInfo* own = GetThreadInfo();
  if (own != nullptr && own->IsStopRequested()) return;
  for (INT i = 0; i < GetThreads().GetSubBlockCountDirect(); ++i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr || thread->IsLeftRunning() || !(thread->IsDone() || thread->IsEnded())) continue;
    if (!StartRealTimeThread(thread)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::EndAssignment(CZPVOKAssignment* running) {
  if (running == nullptr) return ErrorFail();
  WriteLogMessage(kTextAssignmentEnded, running);
  StopAllThreads();
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread == nullptr || thread->IsLeftRunning()) continue;
    std::lock_guard lock(thread->GetWorkLock());
    for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      CZPQJAssignmentExchangeMailboxes* copy = mailbox != nullptr ? mailbox->FindCopy(running->GetConfigID()) : nullptr;
      if (copy == nullptr) continue;
      if (!thread->EndCopy(mailbox, copy, FALSE)) {
        LogRunErrors(22, thread);
        thread->ClearErrors();
      }
      mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
    }
  }
  BOOL ok = TRUE;
  if (!running->ProcessAssociatedObjects()) {
    ok = ErrorFailFrom(running);
    running->ClearErrors();
  }
  RestartEndedThreads();
  return ok;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::WriteScheduledAssignmentsData(CZIBVOKAssignments* configured) {
  if (configured == nullptr) return ErrorFail();
  CZIBVOKAssignmentsProcessorDataAssignments data;
  data.SetParentLink(this);
  data.SetReplacesConfigFile(TRUE);
  for (INT i = 0; i < GetRunningAssignments().GetSubBlockCountDirect(); ++i) {
    if (CheckPauseAndStop()) return TRUE;
    CZPVOKAssignment* running = GetRunningAt(i);
    if (running == nullptr) continue;
    auto* item =
        DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataAssignment, data.CreateSubBlock(nullptr, 1, CString(), -1));
    if (item == nullptr) return ErrorFail();
    item->SetConfigID(running->GetConfigID());
    item->SetDisplayNameValue(NameOf(running));
    item->SetScheduleType(running->GetSchedule().GetScheduleType());
    item->SetStatus(running->ConditionsCheckBeforeRun() ? CZIBVOKAssignmentsProcessorDataAssignment::kStatusRunning
                                                        : CZIBVOKAssignmentsProcessorDataAssignment::kStatusDisabled);
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::WriteThreadsRunningData() {
  CZIBVOKAssignmentsProcessorDataThreadsRunning data;
  data.SetParentLink(this);
  data.SetReplacesConfigFile(TRUE);
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread == nullptr) continue;
    std::lock_guard lock(thread->GetWorkLock());
    const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
    for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      if (mailbox == nullptr) continue;
      auto* item = DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataThreadRunning,
                                    data.CreateSubBlock(nullptr, 1, CString(), -1));
      if (item == nullptr) return ErrorFail();
      item->SetConfigID(thread->GetConfigID());
      item->SetDisplayNameValue(NameOf(mailbox));
      item->SetObjectIcon(mailbox->GetImageIndex(FALSE));
      item->SetObjectClass(mailbox->GetClassID());
      if (info != nullptr) item->GetStartTime() = info->GetStarted();
      CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
      for (INT c = 0; c < copies.GetSubBlockCountDirect(); ++c) {
        item->GetAssignmentDisplayNames().Add(NameOf(copies.GetSubBlockAt(c)));
      }
    }
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}
