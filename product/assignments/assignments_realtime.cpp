// The real-time processor of mailboxes: it keeps, per mailbox store of its
// server, the lane threads (assignments_realtime_thread.cpp) with the
// mailboxes of their lane that a running real-time assignment covers, each
// with its own copies of those assignments, and brings them in step when
// the assignments or the stores change: a thread's mailboxes change only
// while it is paused at a check point, under its work lock. New mail
// reaches a lane's thread as a hand-over from the notification (a bounded
// queue), never as a policy run on the watcher's thread. Where each
// mailbox's walks stand (its last-processed time and the messages processed
// at or after it) is kept in a file beside the assignments' interval logs
// (assignments_realtime_state.cpp) and read back when a thread starts, so
// a restarted service does not walk its mailboxes from nothing again.
#include "product/assignments/assignments_realtime.h"

#include <chrono>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/seams.h"
#include "engine/assignment_interval_log.h"
#include "platform/win32/clock.h"
#include "platform/win32/clock_wait.h"
#include "service/service_block.h"
#include "service/service_log.h"

using vok_realtime::DecimalText;
using vok_realtime::MailboxKey;

namespace {

// The text of a record's or block's key; empty without one.
CString KeyText(const CVOKObject* key) {
  CVOKString text;
  if (key == nullptr || key->IsEmpty() || !key->SaveToText(text)) return CString();
  return text.GetCString();
}

CString NameOf(const CVOKInfoBlock* block) {
  CVOKString name;
  if (block == nullptr || !block->GetDisplayText(name, CString())) return CString();
  return name.GetCString();
}

// Waits until the test holds, at most the time on the installed clock; the
// worker's answer is real work, so under a test clock each step first gives
// it real time.
template <class Test>
bool WaitForWorker(DWORD milliseconds, Test test) {
  return platform::PollOnClock(milliseconds, test, std::chrono::milliseconds(20));
}

}  // namespace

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

namespace {

// The mailbox stores of the server's storage groups by their GUID text;
// FALSE when a group's stores could not be read (its errors logged by the
// processor), so that some may be missing.
bool ReadStoresOfGroups(CZPQJAssignmentsProcessorMailboxRealTime& processor, CVOKInfoBlock& groups,
                        std::map<std::u16string, CZIBVOKExchangeMailboxStore*>& stores) {
  bool everyStoreRead = groups.GetErrorCount() == 0;
  for (INT g = 0; g < groups.GetSubBlockCount(); ++g) {
    CVOKInfoBlock* group = groups.GetSubBlockAt(g);
    auto* list =
        DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(group, CVOKLookup(CString(u"ExchangeMailboxStores")), TRUE));
    if (group != nullptr && group->GetErrorCount() > 0) {
      everyStoreRead = false;
      processor.LogRunErrors(22, group);
    }
    if (list == nullptr) {
      everyStoreRead = false;
      continue;
    }
    if (list->GetErrorCount() > 0) {
      everyStoreRead = false;
      processor.LogRunErrors(22, list);
    }
    for (INT s = 0; s < list->GetSubBlockCount(); ++s) {
      auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, list->GetSubBlockAt(s));
      CVOKString guid;
      if (store == nullptr || store->GetObjectGUID().IsEmpty() || !store->GetObjectGUID().GetText(guid)) continue;
      stores[std::u16string(guid.GetCString().view())] = store;
    }
  }
  return everyStoreRead;
}

}  // namespace

BOOL CZPQJAssignmentsProcessorMailboxRealTime::ServiceThreads(BOOL& changed) {
  changed = FALSE;
  // The threads of the last run go first; while one of them still runs,
  // no new thread serves its mailboxes beside it.
  if (!DropKeptBlocks(changed)) return TRUE;
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeServer)));
  if (server == nullptr) return ErrorFail();
  // A server block of its own for the walk: the stores are read afresh.
  CZIBVOKExchangeServer walked;
  walked.SetParentLink(this);
  walked.SetDN(server->GetDN().GetCString());
  auto* groups =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(&walked, CVOKLookup(CString(u"ExchangeStorageGroups")), TRUE));
  if (groups == nullptr) {
    // The threads are kept while the server's stores cannot be read.
    const BOOL failed = walked.GetErrorCount() > 0 ? ErrorFailFrom(&walked) : ErrorFail();
    walked.SetParentLink(nullptr);
    return failed;
  }
  std::map<std::u16string, CZIBVOKExchangeMailboxStore*> stores;
  // A group whose stores could not be read (the directory going away
  // between two searches) says nothing of its stores, whose threads stay.
  const bool everyStoreRead = ReadStoresOfGroups(*this, *groups, stores) && walked.GetErrorCount() == 0;
  // The lanes of each store still without their thread.
  using Lane = std::pair<std::u16string, DWORD>;
  std::map<Lane, CZIBVOKExchangeMailboxStore*> lanes;
  for (auto& [guid, store] : stores) {
    for (DWORD lane = 0; lane < CZPQJAssignmentsProcessorThreadMailboxRealTime::kLanesPerStore; ++lane) {
      lanes[Lane(guid, lane)] = store;
    }
  }
  for (INT i = GetThreads().GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr) continue;
    auto found = lanes.find(Lane(std::u16string(thread->GetStoreGuidText().view()), thread->GetLane()));
    if (found != lanes.end()) {
      lanes.erase(found);
      RestartThreadOfStore(thread);
      continue;
    }
    // A store not read is not a store gone: its thread keeps its mailboxes
    // and the mail waiting in them.
    if (!everyStoreRead) continue;
    thread->StopAndWait(TRUE, nullptr);
    if (!thread->IsDone()) {
      thread->SetLeftRunning(TRUE);
      continue;
    }
    RemoveThreadBlock(thread);
    changed = TRUE;
  }
  for (auto& [lane, store] : lanes) {
    auto* thread = DYNAMIC_DOWNCAST(CZPQJAssignmentsProcessorThreadMailboxRealTime, AddThreadBlock());
    if (thread == nullptr) continue;
    thread->SetLane(lane.second);
    DWORD configId = 1;
    for (INT i = 0; i < GetThreads().GetSubBlockCountDirect(); ++i) {
      if (CZPVOKAssignmentsProcessorThread* other = GetThreads().GetThreadAt(i))
        configId = std::max<DWORD>(configId, other->GetConfigID() + 1);
    }
    thread->SetConfigID(configId);
    if (!thread->GetStore().SetFrom(store)) {
      RemoveThreadBlock(thread);
      continue;
    }
    thread->SetObjectSummary(NameOf(store), store->GetImageIndex(FALSE), store->GetClassID());
    changed = TRUE;
    if (!StartRealTimeThread(thread)) {
      LogRunErrors(22, nullptr);
      ClearErrors();
      // A start that timed out may leave the thread running without its
      // information published: the block goes only once the thread is gone,
      // and until then it counts as left running, with what it uses.
      if (thread->IsDone()) {
        RemoveThreadBlock(thread);
      } else {
        thread->SetLeftRunning(TRUE);
      }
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
    CVOKLockGuard list(thread->GetMailboxLock());
    if (CZIBQJExchangeMailboxRealTime* mailbox = thread->FindMailboxLocked(key)) {
      if (owner != nullptr) *owner = thread;
      return mailbox;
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
  const BOOL applied = source->SetFromInfoBlockGuarded(&mailbox);
  const BOOL read = applied && mailbox.ReadNamedValue(CString(u"LDAP=homeMDB"), &home);
  const DWORD lane = CZPQJAssignmentsProcessorThreadMailboxRealTime::LaneOf(
      CZPQJAssignmentsProcessorThreadMailboxRealTime::IndexKey(MailboxKey(&mailbox)));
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
    if (thread != nullptr && thread->GetLane() == lane &&
        thread->GetStore().GetDN().GetCString().CompareNoCase(home.GetCString().GetString()) == 0)
      return thread;
  }
  ErrorFail();
  return nullptr;
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::PauseForChange(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  if (thread == nullptr) return ErrorFail();
  thread->RequestPause(FALSE);
  // The thread stands still at its next check point and gives its work lock
  // up there; a notification in progress keeps it a moment longer.
  if (!WaitForWorker(kWorkLockWaitMs, [thread] { return !thread->IsRunning(); }) ||
      !thread->GetWorkLock().TryLockFor(kWorkLockWaitMs)) {
    thread->ClearPauseRequest();
    return ErrorFailCancelled();
  }
  return TRUE;
}

void CZPQJAssignmentsProcessorMailboxRealTime::EndChange(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  thread->GetWorkLock().unlock();
  thread->ClearPauseRequest();
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::AddCopy(CZPVOKAssignment* running, CVOKInfoBlockAssociated* record) {
  CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = FindThreadForMailbox(record);
  if (thread == nullptr) return FALSE;
  if (!PauseForChange(thread)) return FALSE;
  BOOL ok = TRUE;
  {
    CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
    {
      CVOKLockGuard list(thread->GetMailboxLock());
      mailbox = thread->FindMailboxLocked(KeyText(record->GetUniqueKey()));
    }
    if (mailbox == nullptr) mailbox = thread->AddMailbox(record);
    if (mailbox == nullptr) {
      EndChange(thread);
      return ErrorFail();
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
  // The new copy begins its mailbox at the thread's next walk: that walk
  // comes now, not after the rest of the five minutes.
  if (ok) thread->RequestWake();
  EndChange(thread);
  return ok;
}

void CZPQJAssignmentsProcessorMailboxRealTime::WithdrawCopy(CZPVOKAssignment* running,
                                                            CZPQJAssignmentsProcessorThreadMailboxRealTime* thread,
                                                            const CString& key) {
  if (!PauseForChange(thread)) {
    // The copy stays until a later cycle finds the thread standing still.
    LogRunErrors(22, nullptr);
    ClearErrors();
    return;
  }
  CZIBQJExchangeMailboxRealTime* mailbox = nullptr;
  {
    CVOKLockGuard list(thread->GetMailboxLock());
    mailbox = thread->FindMailboxLocked(key);
  }
  CZPQJAssignmentExchangeMailboxes* copy = mailbox != nullptr ? mailbox->FindCopy(running->GetConfigID()) : nullptr;
  if (copy != nullptr) {
    if (!thread->EndCopy(mailbox, copy, TRUE)) {
      LogRunErrors(22, thread);
      thread->ClearErrors();
    }
    WriteLogMessage(kTextMailboxWithdrawn, mailbox);
    mailbox->GetAssignmentCopies().RemoveSubBlock(copy);
    if (!WriteThreadsRunningData()) {
      LogRunErrors(22, nullptr);
      ClearErrors();
    }
  }
  EndChange(thread);
}

BOOL CZPQJAssignmentsProcessorMailboxRealTime::SyncRealTimeMailboxes(BOOL& changed) {
  for (INT a = 0; a < GetRunningAssignments().GetSubBlockCountDirect(); ++a) {
    CZPVOKAssignment* running = GetRunningAt(a);
    CVOKInfoBlocksAssociated* list = running != nullptr ? running->GetLogAssociatedObjects() : nullptr;
    if (list == nullptr) continue;
    const DWORD configId = running->GetConfigID();
    std::unordered_set<std::u16string> covered;
    for (INT r = 0; r < list->GetCount(); ++r) {
      CVOKInfoBlockAssociated* record = list->GetAt(r);
      if (record == nullptr || !record->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociated))) continue;
      const CString key = KeyText(record->GetUniqueKey());
      covered.insert(CZPQJAssignmentsProcessorThreadMailboxRealTime::IndexKey(key));
      CZPQJAssignmentsProcessorThreadMailboxRealTime* owner = nullptr;
      BOOL held = FALSE;
      if (FindRealTimeMailbox(record, &owner) != nullptr && owner != nullptr) {
        // A mailbox with a copy is never dropped by its thread.
        CVOKLockGuard mailboxes(owner->GetMailboxLock());
        CZIBQJExchangeMailboxRealTime* mailbox = owner->FindMailboxLocked(key);
        held = mailbox != nullptr && mailbox->FindCopy(configId) != nullptr;
      }
      if (held) continue;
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
      std::vector<CString> withdrawn;
      {
        CVOKLockGuard mailboxes(thread->GetMailboxLock());
        for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
          CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
          if (mailbox == nullptr || mailbox->FindCopy(configId) == nullptr) continue;
          const CString key = MailboxKey(mailbox);
          if (covered.count(CZPQJAssignmentsProcessorThreadMailboxRealTime::IndexKey(key)) == 0) {
            withdrawn.push_back(key);
          }
        }
      }
      for (const CString& key : withdrawn) {
        WithdrawCopy(running, thread, key);
        changed = TRUE;
      }
    }
  }
  return TRUE;
}

void CZPQJAssignmentsProcessorMailboxRealTime::RestartThreadOfStore(
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread) {
  const CZIBVOKThreadInfo* own = GetThreadInfo();
  if (thread == nullptr || (own != nullptr && own->IsStopRequested())) return;
  if (thread->IsLeftRunning()) {
    // A thread once left running that has ended since is like any other.
    if (!thread->IsDone()) return;
    thread->SetLeftRunning(FALSE);
  }
  if (!thread->IsDone() || !thread->IsEnded()) return;
  DWORD& restarts = thread->GetRestartsInRow();
  if (thread->GetPassesRun() > 0) restarts = 0;
  if (restarts > kRestartLimit) return;
  const CString name = thread->GetObjectDisplayName().GetCString();
  if (restarts == kRestartLimit) {
    ++restarts;
    ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the thread of the mailbox store ") + name +
                                 CString(u" ended ") + DecimalText(kRestartLimit + 1) +
                                 CString(u" times in a row without finishing a pass; it is not started again")));
    return;
  }
  ++restarts;
  ::WriteLogMessage(CVOKString(CString(u"Real-time processing: the thread of the mailbox store ") + name +
                               CString(u" had ended; it is started again (") + DecimalText(restarts) +
                               CString(u" of ") + DecimalText(kRestartLimit) + CString(u")")));
  if (!StartRealTimeThread(thread)) {
    LogRunErrors(22, nullptr);
    ClearErrors();
    if (!thread->IsDone()) thread->SetLeftRunning(TRUE);
  }
}

void CZPQJAssignmentsProcessorMailboxRealTime::StopAllThreads() {
  for (INT i = GetThreads().GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    if (thread == nullptr || thread->IsDone() || thread->GetThreadInfo() == nullptr) continue;
    // One left running (a late start, a wait cut short) is asked again: it
    // may have published its information since.
    if (thread->IsLeftRunning()) {
      thread->SetStopRequest();
      continue;
    }
    thread->StopAndWait(TRUE, nullptr);
    if (!thread->IsDone()) thread->SetLeftRunning(TRUE);
  }
}

void CZPQJAssignmentsProcessorMailboxRealTime::RestartEndedThreads() {
  const CZIBVOKThreadInfo* own = GetThreadInfo();
  if (own != nullptr && own->IsStopRequested()) return;
  for (INT i = 0; i < GetThreads().GetSubBlockCountDirect(); ++i) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(i);
    // One of the last run is never started again.
    if (thread == nullptr || thread->IsKeptAtStop()) continue;
    // A thread once left running that has ended since runs again too.
    if (thread->IsLeftRunning()) {
      if (!thread->IsDone()) continue;
      thread->SetLeftRunning(FALSE);
    }
    if (!(thread->IsDone() || thread->IsEnded())) continue;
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
  // The copies of a stop that left a thread running stay with their
  // threads' blocks, and so do those of the threads kept from the last run.
  const BOOL keep = KeepsTreeAtStop();
  for (INT t = 0; t < GetThreads().GetSubBlockCountDirect(); ++t) {
    CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t);
    if (thread == nullptr) continue;
    if (keep) thread->SetKeptAtStop(TRUE);
    if (thread->IsLeftRunning() || thread->IsKeptAtStop()) continue;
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

BOOL CZPQJAssignmentsProcessorMailboxRealTime::IsLogInUse(const CZIBVOKAssignmentIntervalLog* log) const {
  if (log == nullptr) return FALSE;
  if (KeepsTreeAtStop() || CZPQJAssignmentsProcessorMailbox::IsLogInUse(log)) return TRUE;
  for (INT t = 0; CZPQJAssignmentsProcessorThreadMailboxRealTime* thread = GetRealTimeThreadAt(t); ++t) {
    CVOKLockGuard list(thread->GetMailboxLock());
    for (INT m = 0; m < thread->GetMailboxes().GetSubBlockCountDirect(); ++m) {
      CZIBQJExchangeMailboxRealTime* mailbox = thread->GetMailboxes().GetMailboxAt(m);
      if (mailbox == nullptr) continue;
      CZIBQJAssignmentsExchangeMailboxes& copies = mailbox->GetAssignmentCopies();
      for (INT c = 0; c < copies.GetSubBlockCountDirect(); ++c) {
        auto* copy = DYNAMIC_DOWNCAST(CZPVOKAssignment, copies.GetSubBlockAt(c));
        if (copy != nullptr && copy->GetIntervalLog() == log) return TRUE;
      }
    }
  }
  return FALSE;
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
    if (thread == nullptr || thread->IsKeptAtStop()) continue;
    CVOKLockGuard lock(thread->GetMailboxLock());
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
