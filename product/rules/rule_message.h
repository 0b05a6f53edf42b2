// Mail-message rules and the rules set of a policy.
//
// CZPQJRuleMessage is the unit of work of a policy: 18 condition and
// exception pairs that decide whether a message is handled, 11 message
// actions that handle it, and two sub-rules that look at the message's
// attachments and at the system's hyperlinks in its body. Its members are
// made from the class registry by class ID at construction, in their fixed
// order and switched off, so a new rule tests nothing and does nothing; a
// member whose class is not built in this program is left out.
// CZPQJRulesMessage holds the rules of a policy and runs every enabled one
// on each message.
#pragma once

#include <span>
#include <vector>

#include "core/values.h"
#include "infoblock/rules/action_process.h"
#include "mapi/options/mapi_options.h"
#include "product/processing/processing_records.h"
#include "product/rules/rule_run.h"
#include "system/shares/storage_locations.h"

class CZAQJReport;
class CZIBVOKMapiMessage;
class CZIBVOKResourceFileData;

class CZPQJRuleMessage : public CVOKProcess {
  DECLARE_DYNCREATE(CZPQJRuleMessage)

 public:
  static constexpr DWORD kClassID = 22000013;
  static constexpr DWORD kProcessTextID = 25000001;
  // The sub-rules every rule holds.
  static constexpr DWORD kAttachmentRuleClassID = 22000012;
  static constexpr DWORD kHyperlinkRuleClassID = 22000040;
  // Stored message save and move-to-file actions load as the product's kinds.
  static constexpr DWORD kStoredMessageSaveID = 11000016;
  static constexpr DWORD kStoredMessageMoveID = 11000024;
  static constexpr DWORD kMessageSaveID = 21000020;
  static constexpr DWORD kMessageMoveID = 21000019;
  // The move-to-PST action, which receives the PST files list.
  static constexpr DWORD kMoveToPSTFileID = 11000038;
  // The report action of the attachment sub-rule, which does not count as
  // an action of it.
  static constexpr DWORD kReportActionClassID = 25000260;
  static constexpr const char16_t* kReportSingle = u"QK Report Single HTM.dat";
  static constexpr const char16_t* kReportSingleAnalyser = u"QK Report Single HTM Analyser.dat";
  static constexpr const char16_t* kReportMultiple = u"QK Report Multiple HTM.dat";
  static constexpr const char16_t* kReportMultipleAnalyser = u"QK Report Multiple HTM Analyser.dat";

  explicit CZPQJRuleMessage(DWORD classId = kClassID);
  ~CZPQJRuleMessage() override;

  // The class IDs of the 47 configurable members in their order: the 18
  // condition and exception pairs (condition first), then the 11 message
  // actions.
  static std::span<const DWORD> MemberClassIDs();
  static constexpr size_t kPairCount = 18;
  static constexpr size_t kActionCount = 11;

  // The configurable member of the class ID; null when it is not one or its
  // class is not built.
  CVOKInfoBlock* GetMember(DWORD classId) const;
  CVOKInfoBlock* GetAttachmentRule() const { return m_attachmentRule; }
  CVOKInfoBlock* GetHyperlinkRule() const { return m_hyperlinkRule; }
  CZIBVOKPSTFiles& GetPSTFiles() { return m_pstFiles; }
  CZIBQJRuleMessageAssociatedProcessing& GetProcessingData() { return m_processingData; }
  CZIBQJRuleMessageAssociatedProcessing& GetProcessingDataTotals() { return m_processingDataTotals; }
  CZIBQJRulesMessageAssociatedProcessing& GetProcessingDataObjects() { return m_processingDataObjects; }

  // The run of one message: the tests in their order, then the actions; the
  // counters of "ProcessingData" count what was examined, passed and
  // processed. TRUE when the message was handled or did not qualify.
  BOOL RunProcess(CVOKObject* object) override;
  // Inside a policy: the policy's "ConfigID" plus this rule's, stored in
  // "UniqueKey"; without one the stored value.
  const CVOKObject* GetUniqueKey() const override;

  // The end of one object: the PST files list emptied, the object's
  // extension records merged into the totals, the attachment report's
  // detail and summary reports written (a failed report is logged), and a
  // copy of the object's
  // record handed to the assignment's record of the object and its
  // extensions to the interval log's totals. Outside an assignment the
  // statistics go nowhere; nothing of it fails.
  virtual BOOL EndObject();
  // The start of one object: the record cleared and filled with the
  // object's and the rule's names, the PST files list emptied, and the
  // output folders of the switched-on file actions prepared for the object.
  virtual BOOL BeginObject(CVOKObject* object);
  // For an object processed for as long as a service runs (a mailbox in
  // real time): what the rule did with the object since it began it or last
  // handed it over is ended as EndObject ends it, except that the reports
  // are written only when the rule processed attachments (a pass that moved
  // nothing keeps the report of the one that did), and the object is begun
  // afresh for what comes next.
  BOOL HandOverObject(CVOKObject* object);
  // The end of a run (a rule whose gate is closed does nothing): the
  // records of this rule in every object record of the assignment's run
  // gathered into "ProcessingDataObjects" and summed into
  // "ProcessingDataTotals", and the summary over all objects written when
  // the attachment report asks for summaries.
  virtual BOOL EndRun();

  // Whether the rule runs for an analysis (the object processed with
  // policies it belongs to analyses): its tests and counts are those of a
  // real run, its actions other than the attachment report do not run.
  // Worked out when the rule begins an object and kept for its messages
  // and actions; before the first object, worked out on each call.
  BOOL IsAnalysisRun() const;
  // The report action of the attachment sub-rule; null when it is not built.
  CZAQJReport* GetReportAction() const;
  // TRUE below the analyser.
  BOOL IsUnderAnalyser() const;

 private:
  // Set while HandOverObject ends the object: the reports only when the
  // rule processed attachments.
  BOOL m_reportsOnlyWhenProcessed = FALSE;
  // Whether the object processed with policies above the rule analyses.
  BOOL WorkOutAnalysisRun() const;
  // Works out once per rule which of its own members are switched on and
  // what the sub-rules have to do.
  BOOL AnalyseSubRules();
  // Prepares the output folder of the file action's location options for
  // the object.
  BOOL PrepareLocation(CVOKInfoBlock* action, CZIBVOKFileOptionsLocation& location, CVOKObject* object);
  // The message's "Size"; FALSE with the message's errors.
  BOOL ReadMessageSize(CZIBVOKMapiMessage& message, mSIZE& size);
  // Writes the report of the definition for this rule; the path written
  // into `path`. A failure is logged and leaves `path` alone.
  BOOL WriteReport(CZIBVOKResourceFileData& definition, CVOKString& path);

  CZIBVOKPSTFiles m_pstFiles;
  CVOKInfoBlock* m_attachmentRule = nullptr;  // owned as a sub-block
  CVOKInfoBlock* m_hyperlinkRule = nullptr;   // owned as a sub-block
  mutable mDWORDID m_uniqueKey;
  // IsAnalysisRun as BeginObject worked it out: -1 before the first object.
  int m_analysisRun = -1;
  CZIBQJRuleMessageAssociatedProcessing m_processingData;
  CZIBQJRuleMessageAssociatedProcessing m_processingDataTotals;
  CZIBQJRulesMessageAssociatedProcessing m_processingDataObjects;
  // What the sub-rules take from the rule: "ProcessingData", and whether
  // the run analyses, set before they run on a message.
  VOKMessageRuleRun m_subRuleRun;
  // The configurable members by position; null where the class is not built.
  std::vector<CVOKInfoBlock*> m_members;
};

// The rules of a policy, in configuration order.
class CZPQJRulesMessage : public CVOKProcess {
  DECLARE_DYNCREATE(CZPQJRulesMessage)

 public:
  static constexpr DWORD kClassID = 22000003;
  explicit CZPQJRulesMessage(DWORD classId = kClassID);

  // Runs every rule whose gate is open on the message, in order; the first
  // failing rule ends the run with its errors.
  BOOL RunProcess(CVOKObject* object) override;
};
