// The interval log of an assignment: one schedule interval's scheduled and
// actual times, the objects found for the interval with each object's
// processing record, and the interval's status. Stored in a file of its own
// under the service's "Processing\Assignments\" folder, rewritten as a whole
// after every change (temporary file and rename), so a crash leaves the last
// complete log and a later run of the same interval resumes from it.
#pragma once

#include <atomic>

#include "core/strings/resource.h"
#include "core/time/time.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/associated/associated.h"
#include "system/files/event_log_files.h"

class CZIBVOKAssignmentIntervalLog : public CZIBVOKEventLogFile {
  DECLARE_DYNCREATE(CZIBVOKAssignmentIntervalLog)

 public:
  static constexpr DWORD kClassID = 13000354;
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
  // The flag that serialises the changes and saves of the log between the
  // workers that share it (taken with CVOKInfoBlockLock).
  std::atomic<LONG>* GetChangeLock() { return &m_changeLock; }
  // TRUE when "TimeStartSchedule" is valid and, unless "TimeEndType" is 1,
  // "TimeEndSchedule" too.
  BOOL HasScheduledTimes() const;

  // --- Overrides -------------------------------------------------------------------
  // Reads the stored log, keeping it only while its interval lasts; a log of
  // an interval that is over (or not yet begun) is reset and its file
  // deleted. Nothing is read while the assignment writes no logs.
  BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read) override;
  // Refused (16000115) while the scheduled times are missing.
  BOOL SaveConfig(BOOL cache) override;
  // "<ExecutableFolder of the service above>\Processing\Assignments\".
  BOOL GetConfigFolderPath(CVOKString& out) override;
  // The assignment's file name followed by the log's class ID.
  BOOL GetConfigFileNameWithDataItems(CVOKString& out) override;
  // "SummaryScheduleType" and "SummaryStatus" as resource texts.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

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
  std::atomic<LONG> m_changeLock{0};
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
