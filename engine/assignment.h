// Assignments: a process that applies its sub-processes and actions to
// every object of one kind that its conditions and exceptions select, on a
// schedule, recording each object's outcome in an interval log so that a run
// stopped, failed or cut short by a restart resumes with the objects still
// open; and the collection of assignments.
#pragma once

#include <mutex>
#include <atomic>
#include <initializer_list>

#include "core/containers/array.h"
#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/lock.h"
#include "core/strings/resource.h"
#include "engine/file_conditions.h"
#include "engine/interval_log_holder.h"
#include "engine/object_conditions.h"
#include "engine/schedule.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/rules/progress.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_value.h"

// Guards the find-or-make of a server's external assignment settings block
// (CZPVOKAssignment::GetAssignmentsExternalSettings), so assignments on
// several threads share one. A leaf: held only while the server's sub-blocks
// are searched and the block is constructed.
extern constinit CVOKLock g_assignmentsExternalSettingsLock;

class CZIBVOKAssignmentIntervalLog;
class CZIBVOKAssignmentsExternalSettings;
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

class CZPVOKAssignment : public CVOKProcess, public IVOKIntervalLogHolder {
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
  // The message-folder process, listed with the assignment among the
  // process classes of every kind's run.
  static constexpr DWORD kProcessClassFolderMessages = 12000004;
  // The image of an assignment that does not pass its gate.
  static constexpr int kIconOff = 41;

  explicit CZPVOKAssignment(DWORD classId = kClassID);
  ~CZPVOKAssignment() override;

  // --- Members -----------------------------------------------------------------
  CZCVOKSchedule& GetSchedule() { return m_schedule; }
  // GetWriteIntervalLogs, SetWriteIntervalLogs and kLogLockWaitSeconds come
  // with the interval logs' holder (engine/interval_log_holder.h).
  // The class of the objects the assignment processes; null for none.
  void SetObjectClass(CVOKPtrRuntimeClass objectClass);
  const CRuntimeClass* GetObjectClass() const { return m_objectClass.GetClass(); }
  DWORD GetNoObjectsCode() const { return m_noObjectsCode.GetValue(); }
  // The progress of the current run ("Total", "Position").
  CZIBVOKProgress& GetProgress() { return m_progress; }
  // The processing record of the object being processed (not owned).
  CVOKInfoBlockAssociatedProcessing* GetCurrentRecord() const { return m_currentRecord; }
  void SetCurrentRecord(CVOKInfoBlockAssociatedProcessing* record) { m_currentRecord = record; }
  // When a processor last tried to start the assignment (invalid: no
  // attempt to wait out).
  CVOKTime& GetStartAttempt() { return m_startAttempt; }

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
  // window is open and 3 after it) and its end (now; a log completed before
  // keeps its end) and saves the log.
  virtual BOOL ProcessAssociatedObjects();
  // The latest end among the list's records (invalid when none ended); call
  // with the log's change lock held.
  static CVOKTime LastObjectEnd(CVOKInfoBlocksAssociated& list);
  // Saves the interval log when interval logs are written; TRUE otherwise.
  // Then writes the log's text form (its text log template, when it has
  // one); a text log that cannot be written is logged with the run's errors
  // and leaves the saved log and the run as they are. Waits at most
  // kLogLockWaitSeconds for another change of the log.
  virtual BOOL UpdateRunState();
  // Hook for the entries a new collection added to the log; TRUE here.
  virtual BOOL GetObjects(CVOKArrayPtr& newEntries);
  // Writes the assignment's error text into the log with status 4 and saves
  // it. A run that ends here fails: the answer is FALSE, with the run's
  // errors (and those of the save, when it failed) on the assignment.
  BOOL RecordRunFailure();
  // Writes the log's text form into the folder its template names (the
  // assignment's text logs folder): always, or only when a write between
  // the run-state saves is due (the log's text-log turns). It is made of a
  // copy of the log taken under the change lock, which the caller must not
  // hold, and written after the lock is given back; while another worker
  // writes it, that worker writes it again for this call. A failure is
  // logged, the assignment's errors stay as they were.
  void WriteTextLog(CZIBVOKAssignmentIntervalLog* log, BOOL always);
  // Makes the current record's change durable in the interval log (when
  // interval logs are written), as the end of an item does. Waits at most
  // kLogLockWaitSeconds for another change of the log.
  BOOL SaveCurrentRecord();

  // --- Overrides ---------------------------------------------------------------------
  BOOL RunProcess(CVOKObject* object) override;
  BOOL BeginItem(CVOKInfoBlock* item) override;
  BOOL RunItem(CVOKInfoBlock* item) override;
  // Ends the object's record and makes it durable; then writes the text log
  // when a write is due.
  BOOL EndItem(CVOKInfoBlock* item) override;
  BOOL RunForSubBlocks(CVOKObject* object) override;
  // "InfoBlockAssociatedProcessing" (the current record),
  // "SummaryScheduleType" (the schedule type's text, cached), "CacheIcon"
  // (the image, computed once) and, for an
  // assignment kept in an external configuration file, "Enabled" (as
  // IsEnabled answers it); other names as a process.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // "Enabled" of an external assignment is no item (it is computed).
  CVOKObject* GetDataItem(const CString& name) const override;
  // "Enabled" of an external assignment takes an mBOOL (else 16000115):
  // TRUE lists the assignment in its server's external settings, FALSE
  // takes it out, and the settings are saved in their own file. Other
  // names, and every other assignment, as any block.
  BOOL SetDataItemValue(const CString& name, const CVOKObject* value) override;
  // An external assignment is enabled when its server's external settings
  // list it; no server above is a failure (16000115, FALSE). Others as any
  // block.
  BOOL IsEnabled() const override;
  // The external settings of the server block above the assignment, made
  // when the server has none; null without a server above.
  CZIBVOKAssignmentsExternalSettings* GetAssignmentsExternalSettings();
  // The image, kept in "CacheIcon": 41 for an assignment that does not pass
  // its gate (an external one is checked every time), else by the schedule
  // type: 0 gives 40, 2 gives 42, 3 gives 39, others 38.
  int GetImageIndex(BOOL selected) const override;
  // "SummaryObjects": the log's list (16000115 without one).
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  // The columns of a list of assignments: the name, the schedule type's
  // text, who changed it last and when, and the server of its file.
  void UpdateSummaryItems(CVOKInfoBlock* columns) override;

 protected:
  // The per-kind settings of the kinds' constructors.
  void SetKindTexts(DWORD progressTextId, DWORD noObjectsCode, DWORD runStarted, DWORD runFinished, DWORD itemStarted,
                    DWORD itemFinished, DWORD itemFailed);
  // Adds a condition or exception of the kind the administrator switches
  // on: user-configured, "Enabled" FALSE.
  void AddUserBlock(CVOKInfoBlock& block);
  // As AddUserBlock, for a block of the class the registry knows under the
  // class ID, made and owned here; nothing while no class is registered
  // under it (the kinds of layers above the rule engine).
  void AddUserBlockOfClass(DWORD classId);
  // Whether any of the blocks passes its gate.
  static BOOL AnyPassesGate(std::initializer_list<CVOKInfoBlock*> blocks);
  // Resets each block and leaves it switched off, as AddUserBlock left it.
  static void ClearUserBlocks(std::initializer_list<CVOKInfoBlock*> blocks);
  // Detaches member blocks before they go.
  void RemoveMemberBlocks(std::initializer_list<CVOKInfoBlock*> blocks);

 private:
  // Whether the server's external settings list the assignment; FALSE
  // with the settings' errors, or 16000115 without a server above.
  BOOL ReadExternalEnabled(BOOL& enabled);
  // Saves the log; the caller holds the log's change lock.
  BOOL SaveIntervalLog(CZIBVOKAssignmentIntervalLog* log);
  // Writes the text form from the copy of the log, named after the
  // assignment (displayName holds the name and outlives the copy).
  BOOL WriteTextLogOf(CVOKInfoBlock* copy, const CString& resourceFilename, CVOKString& displayName);
  // The current record and the log for a per-object step, or 16000115.
  BOOL GetStepState(CVOKInfoBlock* item, CZIBVOKAssignmentIntervalLog*& log);

  CZCVOKSchedule m_schedule;
  CVOKString m_summaryScheduleType;
  mINT m_cacheIcon;
  CVOKArrayLookup m_lookupExclusions;
  mDWORD m_noObjectsCode;
  CVOKPtrRuntimeClass m_objectClass;
  CVOKInfoBlockAssociatedProcessing* m_currentRecord = nullptr;  // not owned
  CVOKString m_reportForObjectResourceFilename;
  CZIBVOKProgress m_progress;
  CVOKTime m_startAttempt;
};

// The three kinds: mailboxes, public folders, archive files. Each adds, in
// a fixed order, the conditions and exceptions that select its objects;
// those the administrator switches on are added switched off.
//
// The directory-user conditions and exceptions of the mailbox kind belong
// to the directory layer: the kind makes them by class ID when their
// classes are registered.
class CZPVOKAssignmentExchangeMailboxes : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CZPVOKAssignmentExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 12000098;
  explicit CZPVOKAssignmentExchangeMailboxes(DWORD classId = kClassID);
  ~CZPVOKAssignmentExchangeMailboxes() override;

  // The storage-group, mailbox-store and specific-mailbox conditions and
  // exceptions.
  BOOL HasObjectSelections() override;
  void ClearObjectSelections() override;

  CZCVOKExchangeMailboxSpecific& GetMailboxSpecific() { return m_mailboxSpecific; }
  CZEVOKExchangeMailboxSpecific& GetMailboxSpecificException() { return m_mailboxSpecificException; }

  // The specific-mailbox condition and the one of its exception first read
  // the directory's objectGUID into their selected mailboxes that lack one
  // (a failure fails the save with that condition's errors); then the
  // assignment is saved as any block.
  BOOL SaveConfig(BOOL cache) override;

 private:
  CZCVOKExchangeMailboxSpecific m_mailboxSpecific;
  CZCVOKExchangeMailboxBelongsToExchangeMailboxStore m_mailboxStore;
  CZCVOKExchangeMailboxBelongsToExchangeStorageGroup m_storageGroup;
  CZCVOKExchangeMailboxBelongsToExchangeServer m_server;
  CZEVOKExchangeMailboxBelongsToExchangeStorageGroup m_storageGroupException;
  CZEVOKExchangeMailboxBelongsToExchangeMailboxStore m_mailboxStoreException;
  CZEVOKExchangeMailboxSpecific m_mailboxSpecificException;
};

class CZPVOKAssignmentPSTFiles : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CZPVOKAssignmentPSTFiles)

 public:
  static constexpr DWORD kClassID = 12000099;
  explicit CZPVOKAssignmentPSTFiles(DWORD classId = kClassID);
  ~CZPVOKAssignmentPSTFiles() override;

  CZCVOKFileExtension& GetExtensionCondition() { return m_extension; }

 private:
  CZCVOKPSTFileSpecificActive m_specificActive;
  CZCVOKPSTFileBelongsToFileFolder m_belongsToFolder;
  CZCVOKFileExtension m_extension;
  CZCVOKPSTFileWordsName m_wordsName;
  CZCVOKPSTFileSize m_size;
  CZCVOKPSTFileDateCreated m_dateCreated;
  CZEVOKPSTFileSpecificActive m_specificActiveException;
  CZEVOKPSTFileWordsName m_wordsNameException;
  CZEVOKPSTFileSize m_sizeException;
  CZEVOKPSTFileDateCreated m_dateCreatedException;
  CZEVOKPSTFileBelongsToFileFolder m_belongsToFolderException;
};

class CZPVOKAssignmentExchangePublicFolders : public CZPVOKAssignment {
  DECLARE_DYNCREATE(CZPVOKAssignmentExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 12000101;
  explicit CZPVOKAssignmentExchangePublicFolders(DWORD classId = kClassID);
  ~CZPVOKAssignmentExchangePublicFolders() override;

  // The specific-folder condition and exception.
  BOOL HasObjectSelections() override;
  void ClearObjectSelections() override;

 private:
  CZCVOKMapiPublicFolderSpecific m_folderSpecific;
  CZCVOKMapiPublicFolderBelongsToExchangeServer m_server;
  CZCVOKMapiFolderIsForMessages m_forMessages;
  CZEVOKMapiPublicFolderSpecific m_folderSpecificException;
  CZCVOKMapiPublicFolderWordsDisplayName m_wordsDisplayName;
  CZEVOKMapiPublicFolderWordsDisplayName m_wordsDisplayNameException;
};

// The collection of assignments.
class CZIBVOKAssignments : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignments)

 public:
  static constexpr DWORD kClassID = 13000327;
  explicit CZIBVOKAssignments(DWORD classId = kClassID);

  // A new assignment made through its editor keeps a file of its own, named
  // by its ConfigID, which is also its unique key: it gets a ConfigID no
  // sibling uses. FALSE with the errors here, nothing attached, when none
  // can be given.
  BOOL AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) override;
};

// --- The steps of an assignment's run on its interval log ---------------------------

// Prepares an assignment's interval log for a run: the interval's times,
// the stored log of the interval read back, and the objects collected.
class CZAVOKAssignmentIntervalLogInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAssignmentIntervalLogInitialize)

 public:
  static constexpr DWORD kClassID = 11000300;
  explicit CZAVOKAssignmentIntervalLogInitialize(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Brings the log's object list up to date with a fresh collection: objects
// found again keep their records, new ones are appended with status 0, and
// those not found again are marked removed.
class CZAVOKAssignmentIntervalLogInitializeObjects : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAssignmentIntervalLogInitializeObjects)

 public:
  static constexpr DWORD kClassID = 11000301;
  explicit CZAVOKAssignmentIntervalLogInitializeObjects(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// TRUE when no entry of the assignment's log that is not removed is still
// pending (status 0 or 2); a real-time assignment is never complete.
class CZCVOKAssignmentIntervalLogCompleted : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKAssignmentIntervalLogCompleted)

 public:
  static constexpr DWORD kClassID = 14000249;
  explicit CZCVOKAssignmentIntervalLogCompleted(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
