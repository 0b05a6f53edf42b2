// The product's assignments: archive files of an archive server, public
// folders and mailboxes of an Exchange server. Each applies the policies
// selected in its "PoliciesMessages" to the objects of its run and records
// the run in its interval log; the collections hold the configured
// assignments of one kind under their server.
#pragma once

#include "config/xml/external_config.h"
#include "engine/assignment.h"
#include "product/assignments/assignment_logs.h"

class CZPQJAssignmentPSTFiles : public CZPVOKAssignmentPSTFiles {
  DECLARE_DYNCREATE(CZPQJAssignmentPSTFiles)

 public:
  static constexpr DWORD kClassID = 22000041;
  explicit CZPQJAssignmentPSTFiles(DWORD classId = kClassID);
  ~CZPQJAssignmentPSTFiles() override;
  // Runs when its interval log is of its own class (else 16000115).
  BOOL RunProcess(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
  CZIBQJAssignmentIntervalLogPSTFiles& GetProductIntervalLog() { return m_log; }

 private:
  CZIBQJAssignmentIntervalLogPSTFiles m_log;
};

class CZPQJAssignmentExchangePublicFolders : public CZPVOKAssignmentExchangePublicFolders {
  DECLARE_DYNCREATE(CZPQJAssignmentExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 22000044;
  explicit CZPQJAssignmentExchangePublicFolders(DWORD classId = kClassID);
  ~CZPQJAssignmentExchangePublicFolders() override;
  BOOL RunProcess(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
  CZIBQJAssignmentIntervalLogExchangePublicFolders& GetProductIntervalLog() { return m_log; }

 private:
  CZIBQJAssignmentIntervalLogExchangePublicFolders m_log;
};

class CZPQJAssignmentExchangeMailboxes : public CZPVOKAssignmentExchangeMailboxes {
  DECLARE_DYNCREATE(CZPQJAssignmentExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 22000042;
  explicit CZPQJAssignmentExchangeMailboxes(DWORD classId = kClassID);
  // The notification event of new mail.
  static constexpr DWORD kEventNewMail = 2;
  ~CZPQJAssignmentExchangeMailboxes() override;
  // The run, then a line of its outcome on the run's page and log (text
  // kTextRunOutcome: the mailboxes processed and failed, the messages
  // examined and the attachments moved, as the interval log's records count
  // them).
  BOOL RunProcess(CVOKObject* object) override;
  static constexpr DWORD kTextRunOutcome = 25000545;
  // "RunMailboxesProcessed", "RunMailboxesFailed", "RunMessagesExamined"
  // and "RunAttachmentsMoved": the figures of the last run (or the one
  // running), from the interval log's records.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // A new-mail notification of the mailbox's inbox: the policies run on the
  // message it carries. Any other notification fails (16000115).
  BOOL OnNotification(CVOKObject* object, DWORD kind) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
  CZIBQJAssignmentIntervalLogExchangeMailboxes& GetProductIntervalLog() { return m_log; }

 private:
  struct RunFigures {
    DWORD processed = 0;
    DWORD failed = 0;
    DWORD examined = 0;
    DWORD moved = 0;
  };
  RunFigures GetRunFigures();

  CZIBQJAssignmentIntervalLogExchangeMailboxes m_log;
};

// --- Collections -----------------------------------------------------------------------

class CZIBQJAssignmentsPSTFiles : public CZIBVOKAssignments {
  DECLARE_DYNCREATE(CZIBQJAssignmentsPSTFiles)

 public:
  static constexpr DWORD kClassID = 23000116;
  explicit CZIBQJAssignmentsPSTFiles(DWORD classId = kClassID);
};

// The Exchange collections keep their assignments in files of their own
// beside the server's ("QKExchangeServer"): saving one that lies under no
// Exchange server fails (16000115).
class CZIBQJAssignmentsExchange : public CZIBVOKAssignments {
  DECLARE_DYNAMIC(CZIBQJAssignmentsExchange)

 public:
  explicit CZIBQJAssignmentsExchange(DWORD classId);
  ~CZIBQJAssignmentsExchange() override;
  BOOL SaveConfig(BOOL cache) override;
  CZIBVOKExternalConfigFiles& GetExternalConfigFiles() { return m_external; }

 private:
  CZIBVOKExternalConfigFiles m_external;
};

class CZIBQJAssignmentsExchangePublicFolders : public CZIBQJAssignmentsExchange {
  DECLARE_DYNCREATE(CZIBQJAssignmentsExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 23000120;
  explicit CZIBQJAssignmentsExchangePublicFolders(DWORD classId = kClassID);
};

class CZIBQJAssignmentsExchangeMailboxes : public CZIBQJAssignmentsExchange {
  DECLARE_DYNCREATE(CZIBQJAssignmentsExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 23000117;
  explicit CZIBQJAssignmentsExchangeMailboxes(DWORD classId = kClassID);
};
