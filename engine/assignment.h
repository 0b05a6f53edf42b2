// Assignments: a process that applies its sub-processes and actions to
// every object of one kind that its conditions and exceptions select, on a
// schedule, recording each object's outcome in an interval log so that a run
// stopped, failed or cut short by a restart resumes with the objects still
// open; and the collection of assignments.
#pragma once

#include <atomic>

#include "core/containers/array.h"
#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/strings/resource.h"
#include "engine/schedule.h"
#include "infoblock/action_process.h"
#include "infoblock/associated.h"

class CZIBVOKAssignmentIntervalLog;
class CZPVOKAssignment;

// The object kinds that assignments work on. The kinds of objects live in
// layers above the rule engine (mailboxes, public folders, archive files);
// they install their hooks here at start-up, and tests install kinds of
// their own.
struct VOKAssignmentObjectKinds {
  // Fills the empty list with one entry per object of the class that the
  // assignment's conditions and exceptions select. While unset, the
  // collecting action (class ID 11000259) is run on the assignment with the
  // list as its destination.
  BOOL(*collectObjects)
  (CZPVOKAssignment* assignment, const CRuntimeClass* objectClass, CVOKInfoBlocksAssociated* list) = nullptr;
  // The entry class of the lists of objects of the class. Its entries carry
  // a processing record from their construction, so that the record is read
  // back with the list. While unset (or answering null) the lists keep the
  // classes they have.
  const CRuntimeClass* (*recordClassOf)(const CRuntimeClass* objectClass) = nullptr;
};
VOKAssignmentObjectKinds& AssignmentObjectKinds();

class CZPVOKAssignment : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKAssignment)

 public:
  static constexpr DWORD kClassID = 12000097;
  // Processing status of one object in an interval.
  static constexpr DWORD kObjectNotProcessed = 0;
  static constexpr DWORD kObjectCompleted = 1;
  static constexpr DWORD kObjectStopped = 2;
  static constexpr DWORD kObjectFailed = 3;
  static constexpr DWORD kObjectStarted = 4;
  // The run-started text kind.
  static constexpr DWORD kTextRunStarted = 6;
  // How long a change of the interval log waits for another worker's change
  // of the same log to end, in seconds on the clock; then 16000214.
  static constexpr DWORD kLogLockWaitSeconds = 30;

  explicit CZPVOKAssignment(DWORD classId = kClassID);
  ~CZPVOKAssignment() override;

  // --- Members -----------------------------------------------------------------
  CZCVOKSchedule& GetSchedule() { return m_schedule; }
  BOOL GetWriteIntervalLogs() const { return m_writeIntervalLogs.GetValue(); }
  void SetWriteIntervalLogs(BOOL write) { m_writeIntervalLogs.SetValue(write ? TRUE : FALSE); }
  // The class of the objects the assignment processes; null for none.
  void SetObjectClass(CVOKPtrRuntimeClass objectClass);
  const CRuntimeClass* GetObjectClass() const { return m_objectClass.GetClass(); }
  DWORD GetNoObjectsCode() const { return m_noObjectsCode.GetValue(); }
  // The progress of the current run ("Total", "Position").
  CVOKInfoBlock& GetProgress() { return m_progress; }
  // The processing record of the object being processed (not owned).
  CVOKInfoBlockAssociatedProcessing* GetCurrentRecord() const { return m_currentRecord; }
  void SetCurrentRecord(CVOKInfoBlockAssociatedProcessing* record) { m_currentRecord = record; }

  // --- The interval log --------------------------------------------------------
  // The first sub-block that is an interval log; null without one.
  CZIBVOKAssignmentIntervalLog* GetIntervalLog() const;
  // The log's "AssociatedObjects" list; null without log or list.
  CVOKInfoBlocksAssociated* GetLogAssociatedObjects() const;
  // The entry of the log's list whose unique key or key value equals the
  // key; null for a null or empty key, without a list, or when none does.
  CVOKInfoBlockAssociated* FindLogEntry(const CVOKObject* key) const;
  // TRUE when the assignment passes its gate and the entry has a processing
  // record, is not removed and has status 0 or 2.
  BOOL IsRecordPending(CVOKInfoBlockAssociated* entry);
  // TRUE when the log has an entry for the key that is pending.
  BOOL IsObjectPending(const CVOKObject* key);
  // Appends the processing record of every entry of the log's list (not
  // owned), in list order. FALSE with 16000115 without a list, or at an
  // entry without a record (the records before it stay appended).
  BOOL CollectLogProcessingData(CVOKArrayPtr& records);

  // --- Run steps -----------------------------------------------------------------
  // Whether any object-selection condition or exception is switched on; the
  // base has none (FALSE), and switching them off does nothing.
  virtual BOOL HasObjectSelections();
  virtual void ClearObjectSelections();
  // Sets the log's final status (1 all completed, else 2 while the schedule
  // window is open and 3 after it) and saves the log.
  virtual BOOL ProcessAssociatedObjects();
  // Saves the interval log when interval logs are written; TRUE otherwise.
  // Waits at most kLogLockWaitSeconds for another change of the log.
  virtual BOOL UpdateRunState();
  // Hook for the entries a new collection added to the log; TRUE here.
  virtual BOOL GetObjects(CVOKArrayPtr& newEntries);
  // Writes the assignment's error text into the log with status 4 and saves
  // it. A run that ends here fails: the answer is FALSE, with the run's
  // errors (and those of the save, when it failed) on the assignment.
  BOOL RecordRunFailure();

  // --- Overrides ---------------------------------------------------------------------
  BOOL RunProcess(CVOKObject* object) override;
  BOOL BeginItem(CVOKInfoBlock* item) override;
  BOOL RunItem(CVOKInfoBlock* item) override;
  BOOL EndItem(CVOKInfoBlock* item) override;
  BOOL RunForSubBlocks(CVOKObject* object) override;
  // "InfoBlockAssociatedProcessing" (the current record) and
  // "SummaryScheduleType" (the schedule type's text, cached); other names
  // as a process.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  CVOKObject* GetDataItem(const CString& name) const override;
  // "SummaryObjects": the log's list (16000115 without one).
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;

 protected:
  // The per-kind settings of the kinds' constructors.
  void SetKindTexts(DWORD progressTextId, DWORD noObjectsCode, DWORD runStarted, DWORD runFinished, DWORD itemStarted,
                    DWORD itemFinished, DWORD itemFailed);

 private:
  // Saves the log; the caller holds the log's change lock.
  BOOL SaveIntervalLog(CZIBVOKAssignmentIntervalLog* log);
  // The current record and the log for a per-object step, or 16000115.
  BOOL GetStepState(CVOKInfoBlock* item, CZIBVOKAssignmentIntervalLog*& log);

  CZCVOKSchedule m_schedule;
  CVOKString m_summaryScheduleType;
  mINT m_cacheIcon;
  CVOKArrayString m_lookupExclusions;
  mDWORD m_noObjectsCode;
  CVOKPtrRuntimeClass m_objectClass;
  CVOKInfoBlockAssociatedProcessing* m_currentRecord = nullptr;  // not owned
  CVOKString m_reportForObjectResourceFilename;
  CVOKInfoBlock m_progress;
  mINT m_progressTotal;
  mINT m_progressPosition;
  mDWORD m_progressId{kClassID};
  mBOOL m_writeIntervalLogs{TRUE};
  CVOKTime m_startAttempt;
};

// The three kinds: mailboxes, public folders, archive files. Their object
// conditions come with the layers of those objects.
class CZPVOKAssignmentExchangeMailboxes : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CZPVOKAssignmentExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 12000098;
  explicit CZPVOKAssignmentExchangeMailboxes(DWORD classId = kClassID);
};

class CZPVOKAssignmentPSTFiles : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CZPVOKAssignmentPSTFiles)

 public:
  static constexpr DWORD kClassID = 12000099;
  explicit CZPVOKAssignmentPSTFiles(DWORD classId = kClassID);
};

class CZPVOKAssignmentExchangePublicFolders : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CZPVOKAssignmentExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 12000101;
  explicit CZPVOKAssignmentExchangePublicFolders(DWORD classId = kClassID);
};

// The collection of assignments.
class CZIBVOKAssignments : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignments)

 public:
  static constexpr DWORD kClassID = 13000327;
  explicit CZIBVOKAssignments(DWORD classId = kClassID);
};
