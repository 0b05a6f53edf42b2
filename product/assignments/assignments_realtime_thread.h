// The real-time thread of a mailbox store (assignments_realtime_thread.cpp):
// its walks of the mailboxes of its lane, the messages handed over to it
// and its work lock. The processor (assignments_realtime.h) makes the
// threads and changes their mailboxes; a thread knows nothing of it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/lock.h"
#include "core/time/time.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime_state.h"

// The work lock of a real-time thread: re-entrant for the thread that holds
// it; the holder can give it up whole while it stands paused and take it
// back at the same depth afterwards.
class CQJRealTimeWorkLock {
 public:
  void lock();
  void unlock();
  // Takes the lock, waiting at most the time (on the installed clock);
  // FALSE when it stayed held elsewhere.
  BOOL TryLockFor(DWORD milliseconds);
  // Gives up every level the calling thread holds; the depth given up (0
  // when it held none), for Restore.
  int ReleaseHeld();
  void Restore(int depth);

 private:
  // Guards m_owner and m_depth, held only while they are read or changed;
  // the work lock is taken under any other lock, so nothing is taken under
  // this one.
  CVOKLock m_mutex{kVOKLockInnermost, "CQJRealTimeWorkLock::m_mutex"};
  std::condition_variable_any m_free;
  std::thread::id m_owner;
  int m_depth = 0;
};

class CZPQJAssignmentsProcessorThreadMailboxRealTime : public CZPQJAssignmentsProcessorThreadMailbox {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorThreadMailboxRealTime)

 public:
  static constexpr DWORD kClassID = 22000061;
  static constexpr DWORD kTextStarts = 23000152;
  static constexpr DWORD kTextEnds = 23000153;
  // The wait between two passes, and between two tries of the messages
  // that wait (made while the thread waits for its next pass).
  static constexpr DWORD kPassWaitMs = 300000;
  static constexpr DWORD kRetryWaitMs = 30000;
  // The notification event of new mail.
  static constexpr DWORD kEventNewMail = 2;

  explicit CZPQJAssignmentsProcessorThreadMailboxRealTime(DWORD classId = kClassID);
  ~CZPQJAssignmentsProcessorThreadMailboxRealTime() override;

  CZIBVOKExchangeMailboxStore& GetStore() { return m_store; }
  CZIBQJExchangeMailboxesRealTime& GetMailboxes() { return m_mailboxes; }
  // The store's GUID in its registry text form (braces); empty without one.
  CString GetStoreGuidText() const;
  // Held by the thread's walks, by notifications and by the processor
  // while it changes the thread's mailboxes.
  CQJRealTimeWorkLock& GetWorkLock() { return m_work; }
  // Held while the mailbox list or its index is read or changed.
  CVOKLock& GetMailboxLock() { return m_mailboxLock; }

  // The mailbox with the key (a DN, compared ignoring case as the
  // directory compares DNs); null for none. Call with the mailbox lock held.
  CZIBQJExchangeMailboxRealTime* FindMailboxLocked(const CString& key) const;
  // A new mailbox filled from the record, in the list and its index; null
  // when it cannot be made. Call with the work lock held.
  CZIBQJExchangeMailboxRealTime* AddMailbox(CVOKInfoBlockAssociated* record);
  // The mailbox's index key (VOKRealTimeIndexKey).
  static std::u16string IndexKey(const CString& dn) { return VOKRealTimeIndexKey(dn); }
  // The lane of the threads of a store that serves the mailbox with the
  // index key: the same in every run of every build.
  static DWORD LaneOf(const std::u16string& indexKey);
  // The thread's lane among the threads of its store (0 to
  // kLanesPerStore - 1); set before the thread first runs.
  DWORD GetLane() const { return m_lane; }
  void SetLane(DWORD lane) { m_lane = lane; }
  // The threads of each mailbox store: a policy's work is mostly waits for
  // the disk (each message's file, the attachment's file and the store's
  // records made durable), so a store's mailboxes are spread over threads
  // that wait side by side, each mailbox always on the same one.
  static constexpr DWORD kLanesPerStore = 8;
  // Writes where the walks of the thread's mailboxes stand into the store's
  // state file (when it changed since the last write); errors are logged.
  void SaveState();
  // Passes that ran to their end since the thread was last started.
  ULONG GetPassesRun() const { return m_passesRun.load(); }
  // The processor's count of restarts in a row without a pass between.
  DWORD& GetRestartsInRow() { return m_restartsInRow; }

  // The thread's life: a pass, then one every five minutes until a stop is
  // requested or a pass fails; then every mailbox is released.
  BOOL RunProcess(CVOKObject* object) override;
  // The per-message step of an inbox walk: messages received strictly
  // before the mailbox's last-processed time are skipped; the others pass
  // through every copy the current mailbox holds.
  BOOL RunItem(CVOKInfoBlock* item) override;
  // A new-mail notification below one of the thread's mailboxes: the
  // message's entry ID is handed over to the thread (HandOver); other
  // events are passed over. Called on the store layer's watcher thread; it
  // takes no lock but the queue's and records no error on the thread.
  BOOL OnNotification(CVOKObject* object, DWORD kind) override;
  // Queues the message of the mailbox with the index key for the thread and
  // wakes it; FALSE when the queue holds kHandOverLimit messages already
  // (the message is then left to the next walk, which is asked for at once).
  BOOL HandOver(const std::u16string& mailboxKey, const CVOKBinary& entryId);
  // The messages handed over and not yet taken by the thread.
  size_t GetHandOversWaiting();
  // The hand-overs a thread keeps waiting at most.
  static constexpr size_t kHandOverLimit = 4096;
  // Walks the mailbox's inbox (not its subfolders) with the mailbox's
  // copies; afterwards the mailbox's last-processed time is the newest
  // "Received" time the walk saw.
  virtual BOOL ProcessMailbox(CZIBQJExchangeMailboxRealTime* mailbox);
  // Releases the inbox's notifications and lets every copy finish its run
  // for the mailbox.
  virtual BOOL ReleaseMailbox(CZIBQJExchangeMailboxRealTime* mailbox);
  // Every real-time mailbox of the thread.
  BOOL GetThreadObjects(CVOKArrayPtr& objects) override;

  // Begins the mailbox in the copy (its store opened, its inbox watched):
  // done once per copy, before its first walk or notification.
  BOOL BeginCopy(CZIBQJExchangeMailboxRealTime* mailbox, CZPQJAssignmentExchangeMailboxes* copy);
  BOOL IsCopyBegun(const CZPVOKAssignment* copy);
  // Ends the mailbox in a copy that began it and, with finish, lets the
  // copy finish its run for the mailbox; a copy that did not begin it is
  // left alone. The copy stays where it is.
  BOOL EndCopy(CZIBQJExchangeMailboxRealTime* mailbox, CZPVOKAssignment* copy, BOOL finish);
  // Sleeps in steps of 100 ms until the time has passed or a stop is
  // requested (a pause is waited out); TRUE on a stop. A wake request ends
  // the wait early (FALSE).
  BOOL WaitWithStopCheck(DWORD milliseconds);
  // Asks the thread to start its next pass without waiting out the five
  // minutes: a mailbox or a copy was added, whose store is not open and
  // whose inbox is not watched until a walk begins it; or a notification
  // gave its message up to the next walk.
  void RequestWake();
  // A pause requested of the thread is stood with the work lock given up.
  BOOL Pause() override;

 private:
  BOOL RunPass();
  // A message handed over: the mailbox's index key and the entry ID.
  struct HandedMessage {
    std::u16string mailbox;
    std::string entryId;
  };
  // Runs the messages handed over so far, in their order, until a stop or
  // a pause is requested (the rest wait).
  void ProcessHandedMessages();
  void ProcessHandedMessage(const HandedMessage& handed);
  // Processes the mailbox's message with the entry ID by itself, as a
  // message handed over is; under the work lock.
  void ProcessMessageById(CZIBQJExchangeMailboxRealTime* mailbox, const CVOKBinary& entryId, BOOL waiting);
  // Tries again, by their entry IDs, the messages of the mailbox that wait.
  void ProcessWaitingMessages(CZIBQJExchangeMailboxRealTime* mailbox);
  // ProcessWaitingMessages for every mailbox the thread has begun.
  void RetryWaitingMessages();
  // Keeps the message waiting and, when it did not wait yet, logs that it
  // waits and why.
  void LogWaiting(CZIBQJExchangeMailboxRealTime* mailbox, CZIBVOKMapiMessage* message, const CVOKBinary& entryId,
                  const CVOKTime& received, const CVOKString& reason);
  // Runs each begun copy of the mailbox on the thread's message member,
  // filled from the message; marks the message processed when a copy ran and no stop cut the run
  // short. Under the work lock, with the member inside the mailbox's inbox.
  BOOL RunCopiesOnMessage(CZIBQJExchangeMailboxRealTime* mailbox, CZIBVOKMapiMessage* message,
                          const CVOKBinary& entryId, const CVOKTime& received);
  // Each copy of the mailbox that ran policies on a message since it last
  // handed the mailbox over hands it over now: its rules' statistics into
  // the mailbox's record of the interval log, saved, and their reports
  // written when they processed attachments. Failures are logged.
  void HandOverMailbox(CZIBQJExchangeMailboxRealTime* mailbox);
  // Removes the mailbox from the list and its index (deleting it), when it
  // still holds no copy.
  void RemoveMailboxIfEmpty(CZIBQJExchangeMailboxRealTime* mailbox);

  CZIBVOKExchangeMailboxStore m_store;
  CZIBQJExchangeMailboxesRealTime m_mailboxes;
  CZPVOKMapiFolderMessages m_inboxMessages;
  CVOKTime m_newestReceived;
  CVOKTime m_lastProcessed;
  CZIBQJExchangeMailboxRealTime* m_currentMailbox = nullptr;
  // The copies that began their mailbox (not owned).
  std::set<const CZPVOKAssignment*> m_begunCopies;
  // The begun copies that ran policies on a message since they last handed
  // their mailbox over (not owned).
  std::set<const CZPVOKAssignment*> m_copiesToHandOver;
  CQJRealTimeWorkLock m_work;
  // Guards the mailbox list, its index and the store's state: taken under
  // the work lock, with the mailboxes' blocks read and the state file
  // written under it.
  CVOKLock m_mailboxLock{kVOKLockComponent, "CZPQJAssignmentsProcessorThreadMailboxRealTime::m_mailboxLock"};
  std::unordered_map<std::u16string, CZIBQJExchangeMailboxRealTime*> m_index;
  std::atomic<ULONG> m_passesRun{0};
  // Guards m_handedOver, m_wake and m_handOverFull: taken by the watcher
  // thread to hand a message over and by the thread to take one; nothing
  // else is taken under it.
  CVOKLock m_handOverLock{kVOKLockLeaf, "CZPQJAssignmentsProcessorThreadMailboxRealTime::m_handOverLock"};
  std::condition_variable_any m_handOverArrived;
  std::deque<HandedMessage> m_handedOver;
  bool m_wake = false;
  // The queue was found full since it was last empty (logged once).
  bool m_handOverFull = false;
  // The store's state file, read when the first mailbox is added; the
  // bytes last written. Under the mailbox lock.
  VOKRealTimeStoreState m_state;
  BOOL m_stateRead = FALSE;
  std::string m_stateWritten;
  CString m_statePath;
  // The state file of the thread's lane; with base, the one the store's
  // first lane writes (the file of the store's only thread before the
  // lanes), from which another lane takes its mailboxes while it has no
  // file of its own yet.
  CString StateFilePath(BOOL base = FALSE);
  DWORD m_lane = 0;
  DWORD m_restartsInRow = 0;
};
