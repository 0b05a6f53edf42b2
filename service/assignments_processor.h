// The assignments processor: a child process of the service that runs the
// configured assignments of one kind of object on their schedules. Once a
// cycle (120 waits of 500 ms) it refreshes the configured assignments,
// starts the due ones as running copies with a fresh interval log, ends
// those whose schedule is over or whose configuration went away, and
// restarts those whose configuration changed; every 500 ms it hands the
// next pending object to a worker thread that carries copies of every
// running assignment with that object pending, and collects the workers
// that ended. Every fifteenth cycle it saves the running assignments'
// interval logs. Two status files tell the console which assignments are
// scheduled and which workers run.
//
// The kinds of objects derive their processor and worker classes from
// these: a kind sets the processor's object lookup (which yields its
// configured assignments), its worker class and its object class, and its
// worker supplies the per-object loop.
//
// Sharing: the workers' copies of a running assignment refer to that
// assignment's one interval log (attached, not owned) and change it only
// under the log's change lock. Every wait for a worker (its end, its stop
// at a safe point, the pause before a save) is bounded and its time-out
// logged; a worker that does not end is left running with everything it
// uses, and the service process leaves the processor to its own stop. Its
// lookups climb from its own blocks into the processor's tree (the other
// workers' blocks, the running copies), so a stop that leaves a worker
// running deletes none of these: they stay until it has ended, and a later
// run of the processor starts nothing before it has dropped them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/lock.h"
#include "core/time/time.h"
#include "engine/assignment.h"
#include "infoblock/rules/action_thread.h"
#include "service/service_processor.h"

class CVOKInfoBlockAssociated;
class CZPVOKAssignmentsProcessor;

// One scheduled assignment in the console's status file.
class CZIBVOKAssignmentsProcessorDataAssignment : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentsProcessorDataAssignment)

 public:
  static constexpr DWORD kClassID = 12000107;
  // "Status".
  static constexpr DWORD kStatusNotRunning = 0;
  static constexpr DWORD kStatusRunning = 1;
  static constexpr DWORD kStatusDisabled = 2;

  explicit CZIBVOKAssignmentsProcessorDataAssignment(DWORD classId = kClassID);

  CVOKTime& GetNextStart() { return m_nextStart; }
  CVOKTime& GetNextEnd() { return m_nextEnd; }
  DWORD GetStatus() const { return m_status.GetValue(); }
  void SetStatus(DWORD status) { m_status.SetValue(status); }
  DWORD GetScheduleType() const { return m_scheduleType.GetValue(); }
  void SetScheduleType(DWORD type) { m_scheduleType.SetValue(type); }
  const CVOKString& GetDisplayNameValue() const { return m_displayName; }
  void SetDisplayNameValue(const CString& name) { m_displayName = name; }

  // "SummaryStatus": text 15000861 running, 15000862 disabled, else
  // 15000863. Other names as any block.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // 41 disabled; else 42 recurring, 39 real-time, 38 otherwise.
  int GetImageIndex(BOOL selected) const override;

 private:
  CVOKTime m_nextStart;
  CVOKTime m_nextEnd;
  CVOKTime m_previousStart;
  CVOKTime m_previousEnd;
  mDWORD m_status;
  mDWORD m_scheduleType;
  CVOKString m_displayName;
};

// The status file of the scheduled assignments ("ConfigID" 1).
class CZIBVOKAssignmentsProcessorDataAssignments : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentsProcessorDataAssignments)

 public:
  static constexpr DWORD kClassID = 12000108;
  explicit CZIBVOKAssignmentsProcessorDataAssignments(DWORD classId = kClassID);
};

// One running worker in the console's status file.
class CZIBVOKAssignmentsProcessorDataThreadRunning : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentsProcessorDataThreadRunning)

 public:
  static constexpr DWORD kClassID = 13000360;
  explicit CZIBVOKAssignmentsProcessorDataThreadRunning(DWORD classId = kClassID);

  const CVOKString& GetDisplayNameValue() const { return m_displayName; }
  void SetDisplayNameValue(const CString& name) { m_displayName = name; }
  CVOKArrayString& GetAssignmentDisplayNames() { return m_assignmentNames; }
  CVOKTime& GetStartTime() { return m_startTime; }
  DWORD GetObjectClass() const { return m_objectClass.GetValue(); }
  void SetObjectClass(DWORD classId) { m_objectClass.SetValue(classId); }
  int GetObjectIcon() const { return m_objectIcon.GetValue(); }
  void SetObjectIcon(int icon) { m_objectIcon.SetValue(icon); }

  // "SummaryStatus": text 15000875 for "Status" 0, 15000876 for 1, else
  // empty; "SummaryAssignments": text 15000883. Other names as any block.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // The object's image ("ObjectIcon").
  int GetImageIndex(BOOL selected) const override;

 private:
  CVOKString m_displayName;
  CVOKArrayString m_assignmentNames;
  CVOKTime m_startTime;
  mDWORD m_objectClass;
  mINT m_objectIcon;
  mDWORD m_status;
};

// The status file of the running workers ("ConfigID" 1).
class CZIBVOKAssignmentsProcessorDataThreadsRunning : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentsProcessorDataThreadsRunning)

 public:
  static constexpr DWORD kClassID = 13000361;
  explicit CZIBVOKAssignmentsProcessorDataThreadsRunning(DWORD classId = kClassID);
};

// A worker thread: one object and a copy of every running assignment that
// has it pending. The per-object loop belongs to the kinds of objects; it
// must stop at a safe point (HoldAtSafePoint) when the processor raises
// the hold request, so that the processor can take a copy out.
class CZPVOKAssignmentsProcessorThread : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKAssignmentsProcessorThread)

 public:
  static constexpr DWORD kClassID = 12000109;
  explicit CZPVOKAssignmentsProcessorThread(DWORD classId = kClassID);
  ~CZPVOKAssignmentsProcessorThread() override;

  // The copy of the object under the thread ("ThreadObject"); null before.
  CVOKInfoBlock* GetThreadObject() const { return m_threadObject; }
  // Makes a copy of the object under the thread; null when none can be made.
  CVOKInfoBlock* SetThreadObjectCopy(CVOKInfoBlock* object);
  // The key text of the object's entry in the interval logs.
  const CVOKString& GetObjectKey() const { return m_objectKey; }
  void SetObjectKey(const CString& key) { m_objectKey = key; }
  // What the status file shows of the object, taken from it before the
  // thread starts (the running thread alone reads its object then).
  void SetObjectSummary(const CString& displayName, int icon, DWORD classId);
  const CVOKString& GetObjectDisplayName() const { return m_objectName; }
  int GetObjectIcon() const { return m_objectIcon; }
  DWORD GetObjectClassID() const { return m_objectClassId; }
  // The copies of the running assignments ("ThreadAssignments").
  CZIBVOKAssignments& GetThreadAssignments() { return m_assignments; }
  // The copy at the index, or null.
  CZPVOKAssignment* GetThreadAssignmentAt(INT index) const;

  // The hold protocol. The processor raises the hold request while it
  // takes a copy out of the thread; the per-object loop answers at its next
  // safe point.
  BOOL IsHoldRequested() const { return m_holdRequest.Load(); }
  void SetHoldRequest(BOOL hold) { m_holdRequest.Store(hold); }
  BOOL IsHeld() const { return m_held.Load(); }
  void SetHeld(BOOL held) { m_held.Store(held); }
  // At a safe point of the per-object loop: while the hold request stands,
  // reports held and waits in 100 ms steps until it is cleared or the
  // thread is asked to stop, then clears held. TRUE when the loop must
  // stop (a stop request).
  BOOL HoldAtSafePoint();
  // Set by the processor when it gave up waiting for this thread: the
  // thread keeps what it uses until it ends.
  BOOL IsLeftRunning() const { return m_leftRunning.Load(); }
  void SetLeftRunning(BOOL left) { m_leftRunning.Store(left); }
  // The worker's block stays after the processor's stop, because a worker
  // of the processor was left running then, or it is one of a run before
  // the current one: it is never started again, and goes once every such
  // worker has ended (DropKeptBlocks) or with the processor.
  BOOL IsKeptAtStop() const { return m_keptAtStop.Load(); }
  void SetKeptAtStop(BOOL kept) { m_keptAtStop.Store(kept); }

  // Fails (16000115): the kinds of objects supply the per-object loop.
  BOOL RunProcess(CVOKObject* object) override;
  // The step after the run: for each copy, each of its sub-processes that
  // passes its gate runs its own step after the run on the object, and its
  // progress is reset. FALSE (16000115) for a null object.
  BOOL RunForSubBlocks(CVOKObject* object) override;
  // Appends the thread object; 16000115 without one.
  virtual BOOL GetThreadObjects(CVOKArrayPtr& objects);

 private:
  CVOKInfoBlock* m_threadObject = nullptr;  // an owned sub-block
  CVOKString m_objectKey;
  CVOKString m_objectName;
  int m_objectIcon = 0;
  DWORD m_objectClassId = 0;
  CZIBVOKAssignments m_assignments;
  CVOKSharedBOOL m_holdRequest;
  CVOKSharedBOOL m_held;
  CVOKSharedBOOL m_leftRunning;
  CVOKSharedBOOL m_keptAtStop;
};

// The workers of a processor; the declared sub-block class is the worker
// class of the processor's kind.
class CZIBVOKAssignmentsProcessorThreads : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentsProcessorThreads)

 public:
  static constexpr DWORD kClassID = 13000362;
  explicit CZIBVOKAssignmentsProcessorThreads(DWORD classId = kClassID);

  // The worker at the index, or null.
  CZPVOKAssignmentsProcessorThread* GetThreadAt(INT index) const;
};

class CZPVOKAssignmentsProcessor : public CZPVOKServiceProcessor {
  DECLARE_DYNCREATE(CZPVOKAssignmentsProcessor)

 public:
  static constexpr DWORD kClassID = 12000104;
  // Log texts.
  static constexpr DWORD kTextStarts = 15000856;
  static constexpr DWORD kTextEnds = 15000857;
  static constexpr DWORD kTextPaused = 15000858;
  static constexpr DWORD kTextContinued = 15000859;
  static constexpr DWORD kTextAssignmentStarted = 15001532;
  static constexpr DWORD kTextAssignmentEnded = 15001533;
  static constexpr DWORD kTextAssignmentChanged = 15001534;
  static constexpr DWORD kTextIntervalCompleted = 15001535;
  static constexpr DWORD kTextThreadStarted = 15001536;
  // "ProcessScheduleType".
  static constexpr DWORD kProcessScheduled = 0;
  static constexpr DWORD kProcessRealTime = 1;
  // The cycle: waits of kPollMs, and the cycles between saves of the logs.
  static constexpr DWORD kCycleWaits = 120;
  static constexpr DWORD kSaveEveryCycles = 15;
  // A failed start is tried again after this many whole minutes.
  static constexpr DWORD kStartRetryMinutes = 5;
  // The waits for workers, in 100 ms polls on the clock: for their end at a
  // stop (all of them together; below the service's own wait for its
  // children), for a stop at a safe point when an assignment ends, and for
  // them to pause before the logs are saved.
  static constexpr DWORD kWaitPollMs = 100;
  static constexpr DWORD kThreadEndWaitMs = 20000;
  static constexpr DWORD kHeldWaitMs = 30000;
  static constexpr DWORD kPauseBeforeSaveWaitMs = 10000;

  explicit CZPVOKAssignmentsProcessor(DWORD classId = kClassID);
  ~CZPVOKAssignmentsProcessor() override;

  // --- Members ------------------------------------------------------------------
  DWORD GetProcessScheduleType() const { return m_processScheduleType.GetValue(); }
  void SetProcessScheduleType(DWORD type) { m_processScheduleType.SetValue(type); }
  BOOL GetWatchThreads() const { return m_watchThreads.GetValue(); }
  void SetWatchThreads(BOOL watch) { m_watchThreads.SetValue(watch ? TRUE : FALSE); }
  const CRuntimeClass* GetObjectClass() const { return m_objectClass.GetClass(); }
  void SetObjectClass(const CRuntimeClass* objectClass);
  // The worker class (a CZPVOKAssignmentsProcessorThread kind).
  void SetThreadClass(const CRuntimeClass* threadClass);
  CZIBVOKAssignmentsProcessorThreads& GetThreads() { return m_threads; }
  CZIBVOKAssignments& GetRunningAssignments() { return m_running; }
  // The running copy at the index, or null.
  CZPVOKAssignment* GetRunningAt(INT index) const;
  // The running copy with the unique key of the assignment, or null.
  CZPVOKAssignment* FindRunning(const CVOKInfoBlock* assignment);
  // The record statuses of the running copy at the index, in list order,
  // read safely from a thread other than the processor's while it runs;
  // empty when no copy runs there or its log stays locked.
  std::vector<DWORD> CollectRunningStatuses(INT index);

  // TRUE while a worker the processor gave up waiting for still runs.
  BOOL HasThreadsLeftRunning() const override;
  // The processor is stopping and a worker did not end in time: it still
  // runs in the processor's tree, and its lookups may climb above its own
  // blocks into the other workers' and the running assignments', so the
  // stop deletes none of them (they go with DropKeptBlocks, or with the
  // processor).
  BOOL KeepsTreeAtStop() const;
  // Deletes what a stop kept (the workers marked kept, the running copies
  // of that run and the copies kept aside for them) once every kept worker
  // has ended; FALSE while one still runs: the run then starts no
  // assignment and no worker, and changes nothing that worker may reach.
  BOOL DropKeptBlocks(BOOL& changed);
  // Before the processor is deleted, its own thread and then its workers,
  // which use its blocks (their copies, the running copies' logs) until they
  // end, are stopped and waited for; FALSE (the processor is not freed)
  // when one does not let go in time.
  BOOL LetGoBeforeDelete() override;
  // Visits every worker under the lock the worker list changes under, so
  // that a thread other than the processor's may walk the list while the
  // processor runs; a visit that answers FALSE ends the walk. Only what a
  // worker offers to other threads (its flags, its locks) is read there.
  void ForEachThread(const std::function<BOOL(CZPVOKAssignmentsProcessorThread*)>& visit) const;
  // The number of workers, read as ForEachThread reads the list.
  INT CountThreads() const;

  // --- The run ----------------------------------------------------------------------
  // The input must be the configured assignments (16000115 otherwise). The
  // workers of the last run (a stop that left one running keeps them all)
  // stay until each has ended: until then the run starts nothing.
  BOOL RunProcess(CVOKObject* object) override;
  // The processor's own pause: its workers pause too.
  BOOL PauseThread() override;
  BOOL ContinueThread() override;

  virtual BOOL WriteScheduledAssignmentsData(CZIBVOKAssignments* configured);
  virtual BOOL WriteThreadsRunningData();
  virtual BOOL ProcessAssignments(CZIBVOKAssignments* configured, BOOL full, BOOL& changed);
  virtual BOOL StartDueAssignments(CZIBVOKAssignments* configured, BOOL& changed);
  virtual BOOL StartAssignmentIfDue(CZPVOKAssignment* assignment, BOOL& changed);
  virtual BOOL EndFinishedAssignments(CZIBVOKAssignments* configured, BOOL& changed);
  // A scheduled run none of whose objects is pending or in a worker has
  // ended: its log gets its status, its end and its text form at once,
  // not only when its window closes or the service stops.
  void FinishSettledRuns();
  virtual BOOL RestartChangedAssignments(CZIBVOKAssignments* configured);
  virtual BOOL SaveIntervalLogs();
  virtual BOOL StartAssignment(CZPVOKAssignment* configured);
  // Ends the running copy: takes its copies out of the workers (each at a
  // safe point) and closes its interval log. The copy stays in the list.
  virtual BOOL EndAssignment(CZPVOKAssignment* running);
  // Ends the running copy, takes it out of the list and starts the
  // configured assignment afresh.
  virtual BOOL RestartAssignment(CZPVOKAssignment* running, CZPVOKAssignment* configured);
  virtual BOOL ServiceThreads(BOOL& changed);
  // Settles the objects the ended worker began and did not end, then
  // deletes its block, unless the block is kept (IsKeptAtStop).
  virtual BOOL EndThread(CZPVOKAssignmentsProcessorThread* thread);
  // The next object to hand out and every running assignment that has it
  // pending; no object (success) when there is none.
  virtual BOOL FindNextObject(CVOKInfoBlockAssociated*& record, CVOKArrayPtr& assignments);
  virtual BOOL StartObjectThread(CVOKInfoBlockAssociated* record, CVOKArrayPtr& assignments);
  virtual BOOL PrepareThreadAssignment(CVOKInfoBlockAssociated* record, CZPVOKAssignment* copy,
                                       CZPVOKAssignment* running, CVOKInfoBlock* threadObject);
  void PauseThreads();
  void ResumeThreads();
  // A new worker block in the list, or null; the worker block taken out
  // of the list and deleted. Both under the worker list's lock.
  CZPVOKAssignmentsProcessorThread* AddThreadBlock();
  void RemoveThreadBlock(CZPVOKAssignmentsProcessorThread* thread);
  // Whether a worker's copy still writes the log; a kind whose workers keep
  // their copies elsewhere answers for those too.
  virtual BOOL IsLogInUse(const CZIBVOKAssignmentIntervalLog* log) const;

 private:
  // Takes the running copy out of the list: deleted, or kept aside while a
  // worker that did not answer still uses its log.
  void RemoveRunning(CZPVOKAssignment* running);
  // Deletes the copies kept aside that no worker uses any more.
  void ReleaseRetired();
  // The stop of the run: workers asked to stop and waited for (bounded),
  // running copies ended, status files deleted. With a worker left running
  // every block stays (KeepsTreeAtStop).
  void StopWorkers();
  // Logs the run errors of the block (null: the processor) and clears them.
  void LogErrorsOf(CVOKInfoBlock* block);

  mDWORD m_processScheduleType{kProcessScheduled};
  mBOOL m_watchThreads{TRUE};
  CVOKPtrRuntimeClass m_objectClass;
  CZIBVOKAssignmentsProcessorThreads m_threads;
  CZIBVOKAssignments m_running;
  CZIBVOKAssignmentsProcessorDataAssignments m_scheduledData;
  CZIBVOKAssignmentsProcessorDataThreadsRunning m_threadsData;
  // Ended copies whose log a worker left running still uses.
  std::vector<std::unique_ptr<CZPVOKAssignment>> m_retired;
  // The running copies in the list are those of a stop that kept the tree,
  // ended there (DropKeptBlocks deletes them). The processor's thread alone
  // reads and changes it.
  BOOL m_runningKept = FALSE;
  // Held while the list of running copies changes, against readers on
  // other threads; the processor's own thread reads without it.
  CVOKLock m_runningChange{kVOKLockComponent, "CZPVOKAssignmentsProcessor::m_runningChange"};
  // Held while the worker list changes, against readers on other threads;
  // the processor's own thread reads without it.
  mutable CVOKLock m_threadsChange{kVOKLockComponent, "CZPVOKAssignmentsProcessor::m_threadsChange"};
};
