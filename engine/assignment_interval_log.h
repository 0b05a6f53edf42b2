// The interval log of an assignment: one schedule interval's scheduled and
// actual times, the objects found for the interval with each object's
// processing record, and the interval's status. Stored in a file of its own
// under the service's "Processing\Assignments\" folder, rewritten as a whole
// (temporary file and rename) when it is saved. The change of one object's
// processing record at the start and the end of the object is appended to a
// journal beside the file instead, flushed to disk before the run goes on;
// the log is rewritten whole once the journal has grown as large as the log.
// Reading the log applies its journal, so a crash leaves the last complete
// record and a later run of the same interval resumes from it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/lock.h"
#include "core/strings/resource.h"
#include "core/time/time.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/associated/associated.h"
#include "system/files/event_log_files.h"

class CVOKInfoBlockLock;
class CVOKIntervalLogJournalFile;

// The service block a block belongs to: the block whose "ExecutableFolder"
// holds the folders a service keeps of its blocks (the interval logs under
// "Processing\Assignments\"). The service layer answers it
// (VOKServiceOfBlock, service/service_block.h); while unset, the nearest
// ancestor that declares "ExecutableFolder" is taken.
struct VOKServiceBlockFinder {
  CVOKInfoBlock* (*serviceOf)(const CVOKInfoBlock* block) = nullptr;
};
VOKServiceBlockFinder& ServiceBlockFinder();

class CZIBVOKAssignmentIntervalLog : public CZIBVOKEventLogFile {
  DECLARE_DYNCREATE(CZIBVOKAssignmentIntervalLog)

 public:
  static constexpr DWORD kClassID = 13000354;
  // The schedule's "TimeEndType" that keeps an interval open without end.
  static constexpr DWORD kEndTypeOpen = 1;
  // "Status" of an interval.
  static constexpr DWORD kStatusOpen = 0;
  static constexpr DWORD kStatusCompleted = 1;
  static constexpr DWORD kStatusIncompleteOpen = 2;
  static constexpr DWORD kStatusIncompleteOver = 3;
  static constexpr DWORD kStatusFailed = 4;

  explicit CZIBVOKAssignmentIntervalLog(DWORD classId = kClassID);
  ~CZIBVOKAssignmentIntervalLog() override;

  CVOKInfoBlocksAssociated& GetObjects() { return m_objects; }
  CVOKTime& GetTimeStartSchedule() { return m_timeStartSchedule; }
  CVOKTime& GetTimeStartActual() { return m_timeStartActual; }
  CVOKTime& GetTimeEndActual() { return m_timeEndActual; }
  CVOKTime& GetTimeEndSchedule() { return m_timeEndSchedule; }
  DWORD GetTimeEndType() const { return m_timeEndType.GetValue(); }
  void SetTimeEndType(DWORD type) { m_timeEndType.SetValue(type); }
  DWORD GetStatus() const { return m_status.GetValue(); }
  void SetStatus(DWORD status) { m_status.SetValue(status); }
  const CVOKString& GetErrorText() const { return m_errorText; }
  void SetErrorText(const CString& text) { m_errorText = text; }
  const CVOKString& GetInitiatedByUser() const { return m_initiatedByUser; }
  DWORD GetInitiatedByScheduleType() const { return m_initiatedByScheduleType.GetValue(); }
  void SetInitiatedByScheduleType(DWORD type) { m_initiatedByScheduleType.SetValue(type); }
  // Takes the log's change lock, the flag that serialises the changes and
  // saves of the log between the workers that share it: every change of the
  // log's records and every save holds it. Waits at most
  // IVOKIntervalLogHolder::kLogLockWaitSeconds on the clock for another holder;
  // between tries a test clock gives that holder real time, since it is
  // real work. FALSE when the lock did not come in time.
  BOOL LockChanges(CVOKInfoBlockLock& lock);
  // TRUE when "TimeStartSchedule" is valid and, unless "TimeEndType" is 1,
  // "TimeEndSchedule" too.
  BOOL HasScheduledTimes() const;
  // Makes the change of an entry's processing record durable: appends the
  // entry's record to the journal beside the log file and flushes it to
  // disk. The log is saved whole (SaveConfig) instead when the journal would
  // grow as large as the log file, when the log's list changed since the
  // log was last saved or read, when the record is no entry's of the list,
  // or when the journal cannot be appended to. Refused (16000115) while the
  // scheduled times are missing. The caller holds the log's change lock.
  BOOL SaveEntryChange(const CVOKObjectWithValues* processing);
  // Reads the log file at the path as the service that writes it keeps it,
  // its journal applied, for a reader beside that service (nothing is
  // written, reset or deleted, whatever interval the log is of, and no
  // service above the block is needed). A log rewritten while it was read
  // is read again, so the block holds one state the service wrote, never a
  // mix of two. FALSE when the file is missing or does not read, or when it
  // kept changing for every attempt.
  BOOL ReadAsKept(const CString& path);
  // The report template of the log's text form (a resource file name), which
  // the assignment writes into its text logs folder whenever it saves the
  // log; empty (the framework's logs) writes none.
  const CString& GetTextLogTemplate() const { return m_textLogTemplate; }
  void SetTextLogTemplate(const CString& resourceFilename) { m_textLogTemplate = resourceFilename; }

  // --- Turns of the text log ---------------------------------------------------
  // The text form is written from a copy of the log taken under the change
  // lock, and written outside it, by one thread at a time (the workers that
  // share the log take turns). Between the run-state saves, which always
  // write it, a write is due at most every kTextLogEverySeconds, and no
  // sooner than kTextLogShare times as long as the last write took after its
  // end, so that the pages of a long list take a bounded share of a run.
  static constexpr DWORD kTextLogEverySeconds = 60;
  static constexpr DWORD kTextLogShare = 9;
  // Whether a write between the run-state saves is due now (on the clock).
  BOOL IsTextLogDue() const;
  // Asks for a write of the text form. TRUE when the caller takes the turn
  // to write it; FALSE when another thread has the turn: that thread writes
  // again after its write, from a copy taken after this request.
  BOOL RequestTextLog();
  // Under the change lock, just before the turn's holder takes its copy:
  // the requests so far are served by that copy.
  void TakeTextLogRequests();
  // Ends the holder's write, begun at startMs on the clock, and sets when
  // the next write is due. TRUE when a request came meanwhile and the caller
  // keeps the turn to write again.
  BOOL EndTextLogWrite(ULONGLONG startMs);

  // --- Overrides -------------------------------------------------------------------
  // Reads the stored log and applies its journal (up to a torn last
  // record), keeping it only while its interval lasts; a log of an interval
  // that is over (or not yet begun) is reset and its file and journal
  // deleted. Nothing is read while the assignment writes no logs.
  BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read) override;
  // Refused (16000115) while the scheduled times are missing. A save of the
  // file rewrites the log whole and then empties its journal.
  BOOL SaveConfig(BOOL cache) override;
  // "<ExecutableFolder of the service above>\Processing\Assignments\".
  BOOL GetConfigFolderPath(CVOKString& out) override;
  // The assignment's file name followed by the log's class ID.
  BOOL GetConfigFileNameWithDataItems(CVOKString& out) override;
  // "SummaryScheduleType" and "SummaryStatus" as resource texts.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // The columns of a list of logs: the status, the actual start and end,
  // and the number of objects under the kind's heading.
  void UpdateSummaryItems(CVOKInfoBlock* columns) override;

 protected:
  mDWORD m_objectCountHeader;
  CVOKStringResource m_labelTotalObjects;

 private:
  CVOKTime m_timeStartSchedule;
  CVOKTime m_timeStartActual;
  CVOKTime m_timeEndActual;
  CVOKTime m_timeEndSchedule;
  mDWORD m_timeEndType;
  CVOKTime m_assignmentModified;
  CVOKStringResource m_folderPathLogsSingle{15001249};
  CVOKString m_initiatedByUser;
  mDWORD m_initiatedByScheduleType;
  mDWORD m_status;
  mBOOL m_wasPaused;
  CVOKString m_errorText;
  CVOKArrayString m_configFilenameAddDataItems;
  CVOKInfoBlocksAssociated m_objects;
  CString m_textLogTemplate;
  std::atomic<LONG> m_changeLock{0};
  // The text log's turn, a request not served yet, and when a write between
  // the run-state saves is due (on the clock's milliseconds).
  std::atomic<bool> m_textLogWriting{false};
  std::atomic<bool> m_textLogRequested{false};
  std::atomic<ULONGLONG> m_textLogDueMs{0};

  // The position of an entry of the list by its processing record, made
  // when first needed after the list was saved or read.
  BOOL FindEntryPosition(const CVOKObjectWithValues* processing, INT& position);
  // The journal's state follows the file: set after a read or a save.
  void JournalAfterRead(const CString& path);
  void JournalAfterSave();

  // Guards the journal and the log's files while they are read, saved or
  // reset; held across the save. Re-entrant: a change the journal cannot
  // take saves the whole log, which takes it again.
  CVOKRecursiveLock m_journalMutex{kVOKLockBlocks, "CZIBVOKAssignmentIntervalLog::m_journalMutex"};
  std::unique_ptr<CVOKIntervalLogJournalFile> m_journal;
  // The log file's size and its list's entry count at its last save or read
  // (-1: not known; changes are then saved whole).
  DWORD64 m_logFileSize = 0;
  INT m_entriesAtSave = -1;
  // The log file's platform stamp when the journal was bound to it.
  DWORD64 m_journalLogFileStamp = 0;
  std::unordered_map<const CVOKObjectWithValues*, INT> m_positions;
};

class CZIBVOKAssignmentIntervalLogExchangeMailboxes : public CZIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CZIBVOKAssignmentIntervalLogExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 13000366;
  explicit CZIBVOKAssignmentIntervalLogExchangeMailboxes(DWORD classId = kClassID);
};

class CZIBVOKAssignmentIntervalLogMapiPublicFolders : public CZIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CZIBVOKAssignmentIntervalLogMapiPublicFolders)

 public:
  static constexpr DWORD kClassID = 13000367;
  explicit CZIBVOKAssignmentIntervalLogMapiPublicFolders(DWORD classId = kClassID);
};

class CZIBVOKAssignmentIntervalLogPSTFiles : public CZIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CZIBVOKAssignmentIntervalLogPSTFiles)

 public:
  static constexpr DWORD kClassID = 13000368;
  explicit CZIBVOKAssignmentIntervalLogPSTFiles(DWORD classId = kClassID);
};

// The event log of an assignment's interval: an event-log file named after
// its assignment and the interval.
class CZIBVOKAssignmentLog : public CZIBVOKEventLogFile {
  DECLARE_DYNCREATE(CZIBVOKAssignmentLog)

 public:
  static constexpr DWORD kClassID = 13000356;
  explicit CZIBVOKAssignmentLog(DWORD classId = kClassID);

  // The assignment's "ConfigID" as 8 decimal digits, the log's class ID in
  // decimal, then the persisted text of the interval's scheduled start.
  // Without an assignment and an interval log above, or without a valid
  // scheduled start: 16000115.
  BOOL GetConfigFileNameWithDataItems(CVOKString& out) override;
};

// The entry's processing record when it has one of its kind; null otherwise.
inline CVOKInfoBlockAssociatedProcessing* VOKIntervalProcessingOf(const CVOKInfoBlockAssociated* entry) {
  return entry != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlockAssociatedProcessing, entry->GetProcessing()) : nullptr;
}

// Merges a fresh collection into a log's list: each fresh entry, in order,
// takes the first entry of the list not yet taken that compares equal with
// it (Compare), which keeps its processing record and loses its removed
// mark; a fresh entry that finds none is appended as a copy with a new
// processing record (added receives it). Entries left untaken are marked
// removed. FALSE for a missing entry. The caller holds the log's change
// lock.
BOOL VOKMergeIntervalCollection(CVOKInfoBlocksAssociated& list, const CVOKInfoBlocksAssociated& fresh,
                                CVOKArrayPtr& added);
