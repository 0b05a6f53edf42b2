// The analyser: shows what archive files, mailboxes or public folders hold
// without changing anything. It runs one assignment of the chosen kind once,
// on the calling thread, with a policy of its own: a single mail-message
// rule that tests nothing and acts on nothing, whose attachment report
// writes the HTML summaries. Its objects processed with policies differ
// from the ordinary ones in where the policy comes from (always their own
// embedded one) and in that they always analyse, so even a rule that holds
// actions changes no mail.
#pragma once

#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment.h"
#include "engine/file_conditions.h"
#include "product/assignments/assignment_logs.h"
#include "product/policies/objects_with_policies.h"
#include "product/policies/policy.h"
#include "product/rules/analysis_host.h"
#include "system/files/event_log_files.h"

// --- Objects processed with the analysis policy ---------------------------------------

class CZPQJAnalyzerPSTWithPolicies : public CZPQJPSTWithPolicies {
  DECLARE_DYNCREATE(CZPQJAnalyzerPSTWithPolicies)

 public:
  static constexpr DWORD kClassID = 22000057;
  explicit CZPQJAnalyzerPSTWithPolicies(DWORD classId = kClassID);
  // Puts the embedded policy, holding the analysis rule, into the block.
  BOOL CollectPolicies(CVOKInfoBlock* block) override;
  CZPQJPolicyPST& GetPolicy() { return m_policy; }

 private:
  CZPQJPolicyPST m_policy;
};

class CZPQJAnalyzerExchangeMailboxWithPolicies : public CZPQJExchangeMailboxWithPolicies {
  DECLARE_DYNCREATE(CZPQJAnalyzerExchangeMailboxWithPolicies)

 public:
  static constexpr DWORD kClassID = 22000056;
  explicit CZPQJAnalyzerExchangeMailboxWithPolicies(DWORD classId = kClassID);
  // The policy collection of every analyser object: the policies assigned
  // to the object are not looked at; the embedded policy is added to the
  // block and made to hold the analysis rule (16000115 when it cannot).
  static BOOL CollectAnalysisPolicy(CZPQJObjectWithPolicies& process, CZPQJPolicy& policy, CVOKInfoBlock* block);
  BOOL CollectPolicies(CVOKInfoBlock* block) override;
  CZPQJPolicyExchangeMailbox& GetPolicy() { return m_policy; }

 private:
  CZPQJPolicyExchangeMailbox m_policy;
};

class CZPQJAnalyzerExchangePublicFolderWithPolicies : public CZPQJExchangePublicFolderWithPolicies {
  DECLARE_DYNCREATE(CZPQJAnalyzerExchangePublicFolderWithPolicies)

 public:
  static constexpr DWORD kClassID = 22000058;
  explicit CZPQJAnalyzerExchangePublicFolderWithPolicies(DWORD classId = kClassID);
  BOOL CollectPolicies(CVOKInfoBlock* block) override;
  CZPQJPolicyExchangePublicFolder& GetPolicy() { return m_policy; }

 private:
  CZPQJPolicyExchangePublicFolder m_policy;
};

// --- The analyser's assignments ---------------------------------------------------------
// Each is the framework assignment of its kind with the analyser's object
// processed with policies as "PoliciesMessages", the product's interval log
// of its kind (whose display-events file has no path) and no interval logs
// written.

class CZPQJAnalyzerAssignmentPSTFile : public CZPVOKAssignmentPSTFiles {
  DECLARE_DYNCREATE(CZPQJAnalyzerAssignmentPSTFile)

 public:
  static constexpr DWORD kClassID = 22000045;
  explicit CZPQJAnalyzerAssignmentPSTFile(DWORD classId = kClassID);
  ~CZPQJAnalyzerAssignmentPSTFile() override;
  CZPQJAnalyzerPSTWithPolicies& GetPoliciesMessages() { return m_policies; }
  // The archive-file analysis keeps basic records of the files.
  CZIBQJAssignmentIntervalLogPSTFilesBasic& GetOwnIntervalLog() { return m_log; }
  // Any archive file may be chosen, not only the open ones of a server.
  CZCVOKPSTFileSpecific& GetSpecific() { return m_specific; }
  CZEVOKPSTFileSpecific& GetSpecificException() { return m_specificException; }

 private:
  CZPQJAnalyzerPSTWithPolicies m_policies;
  CZIBQJAssignmentIntervalLogPSTFilesBasic m_log;
  CZCVOKPSTFileSpecific m_specific;
  CZEVOKPSTFileSpecific m_specificException;
};

class CZPQJAnalyzerAssignmentExchangeMailbox : public CZPVOKAssignmentExchangeMailboxes {
  DECLARE_DYNCREATE(CZPQJAnalyzerAssignmentExchangeMailbox)

 public:
  static constexpr DWORD kClassID = 22000046;
  explicit CZPQJAnalyzerAssignmentExchangeMailbox(DWORD classId = kClassID);
  ~CZPQJAnalyzerAssignmentExchangeMailbox() override;
  CZPQJAnalyzerExchangeMailboxWithPolicies& GetPoliciesMessages() { return m_policies; }
  CZIBQJAssignmentIntervalLogExchangeMailboxes& GetOwnIntervalLog() { return m_log; }

 private:
  CZPQJAnalyzerExchangeMailboxWithPolicies m_policies;
  CZIBQJAssignmentIntervalLogExchangeMailboxes m_log;
};

class CZPQJAnalyzerAssignmentExchangePublicFolder : public CZPVOKAssignmentExchangePublicFolders {
  DECLARE_DYNCREATE(CZPQJAnalyzerAssignmentExchangePublicFolder)

 public:
  static constexpr DWORD kClassID = 22000047;
  explicit CZPQJAnalyzerAssignmentExchangePublicFolder(DWORD classId = kClassID);
  ~CZPQJAnalyzerAssignmentExchangePublicFolder() override;
  CZPQJAnalyzerExchangePublicFolderWithPolicies& GetPoliciesMessages() { return m_policies; }
  CZIBQJAssignmentIntervalLogExchangePublicFolders& GetOwnIntervalLog() { return m_log; }

 private:
  CZPQJAnalyzerExchangePublicFolderWithPolicies m_policies;
  CZIBQJAssignmentIntervalLogExchangePublicFolders m_log;
};

// --- The analyser ----------------------------------------------------------------------

class CZPQJAnalyzer : public CVOKProcess, public IQJAnalysisHost {
  DECLARE_DYNCREATE(CZPQJAnalyzer)

 public:
  static constexpr DWORD kClassID = 22000005;
  // "ObjectType": what is analysed.
  static constexpr DWORD kObjectPSTFiles = 0;
  static constexpr DWORD kObjectMailboxes = 1;
  static constexpr DWORD kObjectPublicFolders = 2;
  // The report folder text under the console.
  static constexpr DWORD kTextReportFolderConsole = 25000471;
  // The console block whose presence above a policy means the console.
  static constexpr DWORD kConsoleClassID = 22000016;

  explicit CZPQJAnalyzer(DWORD classId = kClassID);
  ~CZPQJAnalyzer() override;

  // Runs the assignment of the "ObjectType" once on the calling thread with
  // its interval log as input. An unknown type or a missing interval log is
  // 16000115 before anything is processed; a failed assignment run fails
  // with the assignment's errors.
  BOOL RunProcess(CVOKObject* object) override;

  // Makes the policy hold the analysis rule, unless its rules set already
  // holds a rule (which is then used as it is): a new rule, enabled, with
  // ConfigID 1, nothing else switched on but its attachment report, which
  // writes the HTML summary into the reports folder (under the console the
  // folder of text 25000471, in the service the application's reports
  // folder). FALSE, with nothing added to the policy, when the folder text
  // cannot be expanded or is empty, or the rule cannot be made.
  static BOOL EnsureAnalysisRule(CZPQJPolicy* policy);

  DWORD GetObjectType() const { return m_objectType.GetValue(); }
  void SetObjectType(DWORD type) { m_objectType.SetValue(type); }
  CZIBVOKEventLogFile& GetEventLog() { return m_eventLog; }
  CZIBVOKExchangeServer& GetExchangeServer() { return m_server; }
  CZPQJAnalyzerAssignmentPSTFile& GetPSTAssignment() { return m_pstAssignment; }
  CZPQJAnalyzerAssignmentExchangeMailbox& GetMailboxAssignment() { return m_mailboxAssignment; }
  CZPQJAnalyzerAssignmentExchangePublicFolder& GetPublicFolderAssignment() { return m_publicFolderAssignment; }
  // The interval log the archive-file analysis runs with: basic records.
  CZIBQJAssignmentIntervalLogPSTFilesBasic& GetPSTIntervalLog() { return m_pstAssignment.GetOwnIntervalLog(); }

 private:
  mDWORD m_objectType{kObjectMailboxes};
  CZIBVOKEventLogFile m_eventLog;
  CZIBVOKExchangeServer m_server;
  CZPQJAnalyzerAssignmentPSTFile m_pstAssignment;
  CZPQJAnalyzerAssignmentExchangeMailbox m_mailboxAssignment;
  CZPQJAnalyzerAssignmentExchangePublicFolder m_publicFolderAssignment;
};
