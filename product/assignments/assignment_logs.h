// What an assignment run records: the records of the run's objects, each
// with the object's processing per policy; their lists; the assignment log
// that names the policies the run applied; and the interval logs of the
// three kinds of assignment.
#pragma once

#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "mapi/folders/mapi_folder.h"
#include "product/processing/processing_records.h"
#include "system/files/pst_files.h"

// --- Records of a run's objects ----------------------------------------------------
// Each carries a CZIBQJAssociatedIntervalLogProcessing from its construction.

class CZIBQJPSTFileActiveAssociated : public CZIBVOKPSTFileActiveAssociated {
  DECLARE_DYNCREATE(CZIBQJPSTFileActiveAssociated)

 public:
  static constexpr DWORD kClassID = 23000142;
  CZIBQJPSTFileActiveAssociated();
};

class CZIBQJPSTFileBasicAssociated : public CZIBVOKPSTFileAssociated {
  DECLARE_DYNCREATE(CZIBQJPSTFileBasicAssociated)

 public:
  static constexpr DWORD kClassID = 23000144;
  CZIBQJPSTFileBasicAssociated();
};

class CZIBQJAssociatedMapiPublicFolder : public CZIBVOKMapiFolderAssociated {
  DECLARE_DYNCREATE(CZIBQJAssociatedMapiPublicFolder)

 public:
  static constexpr DWORD kClassID = 23000140;
  CZIBQJAssociatedMapiPublicFolder();
};

class CZIBQJAssociatedExchangeMailbox : public CZIBVOKExchangeMailboxAssociated {
  DECLARE_DYNCREATE(CZIBQJAssociatedExchangeMailbox)

 public:
  static constexpr DWORD kClassID = 23000135;
  CZIBQJAssociatedExchangeMailbox();
};

// --- Their lists ---------------------------------------------------------------------

// The active archive files of a server; one list per server (ConfigID 1).
class CZIBQJPSTFilesActiveAssociated : public CZIBVOKPSTFilesActiveAssociated {
  DECLARE_DYNCREATE(CZIBQJPSTFilesActiveAssociated)

 public:
  static constexpr DWORD kClassID = 23000143;
  // Built with the framework list's class ID.
  static constexpr DWORD kBuiltClassID = 13000342;
  explicit CZIBQJPSTFilesActiveAssociated(DWORD classId = kBuiltClassID);
};

class CZIBQJPSTFilesBasicAssociated : public CZIBVOKPSTFilesAssociated {
  DECLARE_DYNCREATE(CZIBQJPSTFilesBasicAssociated)

 public:
  static constexpr DWORD kClassID = 23000145;
  // Built with the framework list's class ID.
  static constexpr DWORD kBuiltClassID = 13000341;
  explicit CZIBQJPSTFilesBasicAssociated(DWORD classId = kBuiltClassID);
};

class CZIBQJAssociatedMapiPublicFolders : public CZIBVOKMapiPublicFoldersAssociated {
  DECLARE_DYNCREATE(CZIBQJAssociatedMapiPublicFolders)

 public:
  static constexpr DWORD kClassID = 23000141;
  // Built with the framework list's class ID.
  static constexpr DWORD kBuiltClassID = 13000340;
  explicit CZIBQJAssociatedMapiPublicFolders(DWORD classId = kBuiltClassID);
};

class CZIBQJAssociatedExchangeMailboxes : public CZIBVOKExchangeMailboxesAssociated {
  DECLARE_DYNCREATE(CZIBQJAssociatedExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 23000137;
  explicit CZIBQJAssociatedExchangeMailboxes(DWORD classId = kClassID);
};

// The record class of the interval logs' lists for the class of objects:
// the product's mailbox, public-folder and (path-keyed) archive-file
// records, each with the processing per policy; null for other classes.
const CRuntimeClass* ProductAssignmentRecordClass(const CRuntimeClass* objectClass);
// Makes the runs' lists take the product's records for those classes (and
// the lower layers' for the others). Calling it again does no harm.
void InstallProductAssignmentRecordClasses();

// --- Assignment logs -------------------------------------------------------------------

// The event log of one run. "AssignmentPolicies" names (by ConfigID) the
// policies the assignment applied; it is taken from the assignment's
// "PoliciesMessages.PoliciesSelected" each time the log is saved.
class CZIBQJAssignmentLog : public CZIBVOKAssignmentLog {
  DECLARE_DYNAMIC(CZIBQJAssignmentLog)

 public:
  CZIBQJAssignmentLog(DWORD classId, const CRuntimeClass* assignmentClass, const CRuntimeClass* policyClass);
  ~CZIBQJAssignmentLog() override;

  CVOKInfoBlocksAssociated& GetAssignmentPolicies() { return m_policies; }
  // Refreshes "AssignmentPolicies" from the assignment above (16000115
  // without one; the list's errors when it cannot be copied), then saves as
  // every block does. Nothing is written on failure.
  BOOL SaveConfig(BOOL cache) override;

 private:
  const CRuntimeClass* m_assignmentClass;
  CVOKInfoBlocksAssociated m_policies;
};

class CZIBQJAssignmentLogPSTFiles : public CZIBQJAssignmentLog {
  DECLARE_DYNCREATE(CZIBQJAssignmentLogPSTFiles)

 public:
  static constexpr DWORD kClassID = 23000125;
  explicit CZIBQJAssignmentLogPSTFiles(DWORD classId = kClassID);
};

class CZIBQJAssignmentLogPublicFolders : public CZIBQJAssignmentLog {
  DECLARE_DYNCREATE(CZIBQJAssignmentLogPublicFolders)

 public:
  static constexpr DWORD kClassID = 23000138;
  explicit CZIBQJAssignmentLogPublicFolders(DWORD classId = kClassID);
};

class CZIBQJAssignmentLogMailboxes : public CZIBQJAssignmentLog {
  DECLARE_DYNCREATE(CZIBQJAssignmentLogMailboxes)

 public:
  static constexpr DWORD kClassID = 23000124;
  explicit CZIBQJAssignmentLogMailboxes(DWORD classId = kClassID);
};

// --- Interval logs ------------------------------------------------------------------------
// Each keeps its run's objects in "AssociatedObjects" with the product's
// records, the run's totals per policy in "ProcessingTotals", and its
// assignment log as an unnamed sub-block.

class CZIBQJAssignmentIntervalLogPSTFiles : public CZIBVOKAssignmentIntervalLogPSTFiles {
  DECLARE_DYNCREATE(CZIBQJAssignmentIntervalLogPSTFiles)

 public:
  static constexpr DWORD kClassID = 23000123;
  explicit CZIBQJAssignmentIntervalLogPSTFiles(DWORD classId = kClassID);
  ~CZIBQJAssignmentIntervalLogPSTFiles() override;
  CZIBQJPolicyAssociatedProcessing& GetProcessingTotals() { return m_totals; }
  CZIBQJAssignmentLog& GetAssignmentLog() { return m_log; }

 private:
  CZIBQJPolicyAssociatedProcessing m_totals;
  CZIBQJAssignmentLogPSTFiles m_log;
};

// The archive-file log of the analyser: its records are basic archive-file
// records.
class CZIBQJAssignmentIntervalLogPSTFilesBasic : public CZIBQJAssignmentIntervalLogPSTFiles {
  DECLARE_DYNCREATE(CZIBQJAssignmentIntervalLogPSTFilesBasic)

 public:
  static constexpr DWORD kClassID = 23000146;
  explicit CZIBQJAssignmentIntervalLogPSTFilesBasic(DWORD classId = kClassID);
};

class CZIBQJAssignmentIntervalLogExchangePublicFolders : public CZIBVOKAssignmentIntervalLogMapiPublicFolders {
  DECLARE_DYNCREATE(CZIBQJAssignmentIntervalLogExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 23000122;
  explicit CZIBQJAssignmentIntervalLogExchangePublicFolders(DWORD classId = kClassID);
  ~CZIBQJAssignmentIntervalLogExchangePublicFolders() override;
  CZIBQJPolicyAssociatedProcessing& GetProcessingTotals() { return m_totals; }
  CZIBQJAssignmentLog& GetAssignmentLog() { return m_log; }

 private:
  CZIBQJPolicyAssociatedProcessing m_totals;
  CZIBQJAssignmentLogPublicFolders m_log;
};

class CZIBQJAssignmentIntervalLogExchangeMailboxes : public CZIBVOKAssignmentIntervalLogExchangeMailboxes {
  DECLARE_DYNCREATE(CZIBQJAssignmentIntervalLogExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 23000121;
  explicit CZIBQJAssignmentIntervalLogExchangeMailboxes(DWORD classId = kClassID);
  ~CZIBQJAssignmentIntervalLogExchangeMailboxes() override;
  CZIBQJPolicyAssociatedProcessing& GetProcessingTotals() { return m_totals; }
  CZIBQJAssignmentLog& GetAssignmentLog() { return m_log; }

 private:
  CZIBQJPolicyAssociatedProcessing m_totals;
  CZIBQJAssignmentLogMailboxes m_log;
};
