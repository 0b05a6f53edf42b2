// Real-time mailbox processing: long-lived threads per mailbox store of the
// processor's server, kLanesPerStore of them, each holding the mailboxes of
// its store whose key falls in its lane (LaneOf) and that a running
// real-time assignment covers, each with its own copies of those
// assignments; every five minutes it walks each mailbox's inbox and applies
// the copies' policies to the messages received since the mailbox's last
// pass, and a new-mail notification on an inbox hands the new message to
// the mailbox's copies at once.
//
// New mail: the store layer's one watcher thread serves every store of the
// process, so a notification runs no policy there. It hands the message's
// entry ID over to the thread of the mailbox's lane (a bounded queue, with
// a wake) and returns; the thread runs the copies on it between two
// mailboxes of a walk or while it waits for the next. A message whose
// hand-over finds the queue full is left to a walk, which is asked for at
// once; hand-overs still queued when the thread stops are left to the walk
// of its next start. Walks and hand-overs run on the one thread and share
// the mailbox's record of the messages processed, so each message is
// processed once.
//
// Sharing: the processor changes a thread's mailboxes only while the
// thread is paused at a check point (or after it ended), and always under
// the thread's work lock, which the thread takes for each step of its
// walks and for each message handed over, so that a mailbox's copies are
// never used by two threads at once. A thread
// standing paused gives its work lock up, so that the processor that asked
// for the pause can take it. The thread's list of mailboxes and its index by
// DN have a lock of their own, held only for a look-up or a change of the
// list, so that the processor can read them while a walk runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/lock.h"
#include "core/time/time.h"
#include "directory/exchange/exchange_blocks.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"

class CZPQJAssignmentsProcessorMailboxRealTime;

// Where the walks of a mailbox stand: its last-processed time, the
// messages (by entry ID) processed at or after the point its walks start
// from, and the messages whose processing failed and waits for a later
// try, with their "Received" times (empty when unknown).
struct VOKRealTimeMailboxState {
  CVOKTime lastProcessed;
  std::map<std::string, CVOKTime> processed;
  std::map<std::string, CVOKTime> waiting;
};
// The state of the mailboxes of one mailbox store, by their index key. A
// real-time thread keeps it in a file beside the assignments' interval
// logs and reads it back when it starts, so that a restarted service does
// not walk its mailboxes from nothing again.
using VOKRealTimeStoreState = std::map<std::u16string, VOKRealTimeMailboxState>;
// The file's bytes: a header line, then per mailbox a line "M <key in
// hexadecimal UTF-8> <time>" ("W <key in hexadecimal UTF-16LE> <time>" for
// a key with an unpaired surrogate, which has no UTF-8 form) followed by its
// lines "P <entry ID in hexadecimal> <time>" (an empty time for none) and
// "R <entry ID in hexadecimal> <time>" for the messages that wait.
std::string VOKRealTimeStateBytes(const VOKRealTimeStoreState& state);
// Reads the bytes; a line that cannot be read is passed over. FALSE (and
// nothing read) when the header is not the file's.
BOOL VOKReadRealTimeState(const char* data, size_t size, VOKRealTimeStoreState& out);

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

// A mailbox of a real-time thread with its copies of the assignments that
// cover it.
class CZIBQJExchangeMailboxRealTime : public CZIBVOKExchangeMailbox {
  DECLARE_DYNCREATE(CZIBQJExchangeMailboxRealTime)

 public:
  static constexpr DWORD kClassID = 23000148;
  explicit CZIBQJExchangeMailboxRealTime(DWORD classId = kClassID);

  CZIBQJAssignmentsExchangeMailboxes& GetAssignmentCopies() { return m_assignments; }
  // The copy of the assignment with its ConfigID, or null.
  CZPQJAssignmentExchangeMailboxes* FindCopy(DWORD configId) const;
  // "MessageReceivedMaxLastProcessed": messages received before it are
  // not processed again.
  CVOKTime& GetLastProcessed() { return m_lastProcessed; }
  mDWORD& GetMessagesReceivedSinceLastProcessed() { return m_receivedSince; }

  // The messages processed (by a walk or on their notification) that the
  // next walk would offer again: those received at or after the
  // last-processed time. Used under the thread's work lock.
  BOOL WasProcessed(const CVOKBinary& entryId) const;
  void MarkProcessed(const CVOKBinary& entryId, const CVOKTime& received);
  // Forgets the messages received before the time: the walk skips them by
  // their time.
  void ForgetProcessedBefore(const CVOKTime& time);
  size_t GetProcessedCount() const { return m_processed.size(); }
  // Where a walk starts: messages received before it are skipped. It lags
  // one walk behind the last-processed time, so that a message delivered
  // after a walk passed over its "Received" time (mail is not delivered in
  // the order of its times) is still found by the next walk; the messages
  // processed since that point are remembered, so none is processed twice.
  // Right after a start it is the last-processed time.
  CVOKTime GetWalkFrom() const { return m_walkFrom.IsValid() ? m_walkFrom : m_lastProcessed; }
  // After a walk that saw messages up to the newest time: the walk before
  // becomes the start of the next one and what was processed before it is
  // forgotten.
  void EndWalk(const CVOKTime& newest);

  // The messages whose processing failed (the directory, the single share
  // or the disk did not answer): each is tried again at every walk of the
  // mailbox until it is processed or no longer there. MarkWaiting answers
  // TRUE when the message was not waiting yet; ClearWaiting TRUE when it
  // was.
  BOOL MarkWaiting(const CVOKBinary& entryId, const CVOKTime& received);
  BOOL ClearWaiting(const CVOKBinary& entryId);
  BOOL IsWaiting(const CVOKBinary& entryId) const;
  const std::map<std::string, CVOKTime>& GetWaiting() const { return m_waiting; }
  // The messages a mailbox keeps waiting at most; the oldest goes first.
  static constexpr size_t kWaitingLimit = 100000;
  VOKRealTimeMailboxState GetState() const;
  void SetState(const VOKRealTimeMailboxState& state);

 private:
  static std::string EntryKey(const CVOKBinary& entryId);

  CZIBQJAssignmentsExchangeMailboxes m_assignments;
  CVOKTime m_lastProcessed;
  mDWORD m_receivedSince;
  // Entry ID bytes to the message's "Received" time (empty when unknown).
  std::map<std::string, CVOKTime> m_processed;
  std::map<std::string, CVOKTime> m_waiting;
  CVOKTime m_walkFrom;
};

class CZIBQJExchangeMailboxesRealTime : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJExchangeMailboxesRealTime)

 public:
  static constexpr DWORD kClassID = 23000150;
  explicit CZIBQJExchangeMailboxesRealTime(DWORD classId = kClassID);

  CZIBQJExchangeMailboxRealTime* GetMailboxAt(INT index) const;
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
  // The mailbox's index key.
  static std::u16string IndexKey(const CString& dn);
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

class CZPQJAssignmentsProcessorMailboxRealTime : public CZPQJAssignmentsProcessorMailbox {
  DECLARE_DYNCREATE(CZPQJAssignmentsProcessorMailboxRealTime)

 public:
  static constexpr DWORD kClassID = 22000060;
  static constexpr DWORD kTextMailboxAdded = 25000485;
  static constexpr DWORD kTextMailboxWithdrawn = 25000486;

  explicit CZPQJAssignmentsProcessorMailboxRealTime(DWORD classId = kClassID);

  // The real-time thread at the index, or null.
  CZPQJAssignmentsProcessorThreadMailboxRealTime* GetRealTimeThreadAt(INT index) const;

  // Keeps the threads of each mailbox store of the server (one per lane),
  // then synchronises the mailboxes with the running assignments. The
  // threads of the last run go first, once each has ended (DropKeptBlocks):
  // while one still runs, no thread starts and no mailbox changes.
  BOOL ServiceThreads(BOOL& changed) override;
  // Withdraws the running assignment from every mailbox: every thread is
  // stopped, the copies end their mailboxes and go, the assignment
  // finishes its run, and the threads run again. At a stop that left a
  // thread running the copies stay (KeepsTreeAtStop).
  BOOL EndAssignment(CZPVOKAssignment* running) override;
  // One row per running assignment: ConfigID, name, schedule type and
  // whether it is enabled.
  BOOL WriteScheduledAssignmentsData(CZIBVOKAssignments* configured) override;
  // One row per real-time mailbox of each thread.
  BOOL WriteThreadsRunningData() override;
  // A running assignment's log stays while a copy in any real-time
  // mailbox still writes it, and every one stays at a stop that left a
  // thread running: that thread keeps the running assignments it reaches.
  BOOL IsLogInUse(const CZIBVOKAssignmentIntervalLog* log) const override;

  // Gives each covered mailbox a copy of each running assignment and
  // withdraws the copies that no longer apply.
  virtual BOOL SyncRealTimeMailboxes(BOOL& changed);
  // The real-time mailbox, in any thread, with the record's key; null for
  // an empty key or none. Each thread's index answers, so the look-up costs
  // one hash per thread whatever the number of mailboxes. A mailbox without
  // copies may be dropped by its thread: the answer is used on the
  // processor's thread only, and looked up again under the locks before a
  // change.
  CZIBQJExchangeMailboxRealTime* FindRealTimeMailbox(const CVOKInfoBlockAssociated* record,
                                                     CZPQJAssignmentsProcessorThreadMailboxRealTime** thread = nullptr);
  // The thread that serves, or must serve, the record's mailbox: the one
  // that holds it, else the one of its home store and its lane; null with
  // errors.
  CZPQJAssignmentsProcessorThreadMailboxRealTime* FindThreadForMailbox(const CVOKInfoBlockAssociated* record);
  void StopAllThreads();
  void RestartEndedThreads();

  // Restarts of a thread that ended by itself, in a row without a pass
  // between them, before it is left ended.
  static constexpr DWORD kRestartLimit = 5;
  // The wait for a thread's work lock once it stands paused.
  static constexpr DWORD kWorkLockWaitMs = 30000;

 private:
  // Runs the thread on its store on a thread of its own.
  BOOL StartRealTimeThread(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread);
  BOOL AddCopy(CZPVOKAssignment* running, CVOKInfoBlockAssociated* record);
  // Withdraws the running assignment's copy from the thread's mailbox with
  // the key.
  void WithdrawCopy(CZPVOKAssignment* running, CZPQJAssignmentsProcessorThreadMailboxRealTime* thread,
                    const CString& key);
  // Asks the thread to pause and takes its work lock; FALSE (pause
  // released, errors recorded) when it does not stand still in time.
  BOOL PauseForChange(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread);
  void EndChange(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread);
  // Starts again a thread whose store is still there and that ended by
  // itself (a failed pass, a start that timed out), within the limit.
  void RestartThreadOfStore(CZPQJAssignmentsProcessorThreadMailboxRealTime* thread);
};
