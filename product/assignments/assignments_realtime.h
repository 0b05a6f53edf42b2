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
//
// The mailboxes' kept state is in assignments_realtime_state.h, the
// threads in assignments_realtime_thread.h; the processor below makes the
// threads and keeps their mailboxes in step with the running assignments.
#pragma once

#include <string>
#include <vector>

#include "core/lock.h"
#include "directory/exchange/exchange_blocks.h"
#include "product/assignments/assignments.h"
#include "product/assignments/assignments_processors.h"
#include "product/assignments/assignments_realtime_thread.h"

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
  // while one still runs, no thread starts and no mailbox changes. A
  // thread goes with its store only when every store was read.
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
