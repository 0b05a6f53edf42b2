// The analyser: it shows what archive files, mailboxes or public folders hold
// without changing anything. It runs one assignment of the chosen kind once, on
// the calling thread, with an embedded policy of its own whose attachment
// report writes the HTML summaries into the service's reports folder. Its
// objects always analyse, so no rule it runs changes mail, and its assignments
// write no interval logs. An unknown object kind fails the run.
#include "product/analyser/analyser.h"

#include "core/numbers.h"
#include "core/seams.h"
#include "infoblock/lookup/placeholders.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "config/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CZPQJAnalyzerPSTWithPolicies, CZPQJPSTWithPolicies)
IMPLEMENT_DYNCREATE(CZPQJAnalyzerExchangeMailboxWithPolicies, CZPQJExchangeMailboxWithPolicies)
IMPLEMENT_DYNCREATE(CZPQJAnalyzerExchangePublicFolderWithPolicies, CZPQJExchangePublicFolderWithPolicies)
IMPLEMENT_DYNCREATE(CZPQJAnalyzerAssignmentPSTFile, CZPVOKAssignmentPSTFiles)
IMPLEMENT_DYNCREATE(CZPQJAnalyzerAssignmentExchangeMailbox, CZPVOKAssignmentExchangeMailboxes)
IMPLEMENT_DYNCREATE(CZPQJAnalyzerAssignmentExchangePublicFolder, CZPVOKAssignmentExchangePublicFolders)
IMPLEMENT_DYNCREATE(CZPQJAnalyzer, CVOKProcess)

namespace {

// The progress the process-run window shows: the messages of a folder, then
// the objects of the assignment.
constexpr DWORD kProgressFolderMessages = 12000004;
constexpr DWORD kProgressAssignment = 12000097;
// The texts of the analyser's run: started, finished, stopped.
constexpr DWORD kAnalysisStartedText = 25000023;
constexpr DWORD kAnalysisFinishedText = 25000024;
constexpr DWORD kAnalysisStoppedText = 25000047;
// The reports folder of the service.
constexpr char16_t kServiceReportFolder[] = u"<%Application.FolderPathReports%>";

void SetFlag(CVOKInfoBlock& block, const char16_t* name, BOOL on) {
  const mBOOL value(on);
  block.SetDataItemValue(name, &value);
}

// What every analyser object does at its construction: its embedded policy
// hangs below it (so that the policy's rules find the object above them),
// and it always analyses.
void SetUpAnalyserObject(CZPQJObjectWithPolicies& process, CZPQJPolicy& policy) {
  policy.SetParentLink(&process);
  process.SetAnalysis(TRUE);
}

// What every analyser assignment does after its base: no interval logs
// written, its object processed with policies as "PoliciesMessages", its
// interval log (as an unnamed sub-block) without a display-events file.
void SetUpAnalyserAssignment(CZPVOKAssignment& assignment, CZPQJObjectWithPolicies& policies,
                             CZIBVOKAssignmentIntervalLog& log, const char16_t* description) {
  assignment.SetWriteIntervalLogs(FALSE);
  assignment.RemoveSubBlockByName(CString(u"PoliciesMessages"));
  assignment.AddSubBlock(&policies, CVOKInfoBlock::kItemNotSaved, CString(u"PoliciesMessages"));
  assignment.AddSubBlock(&log, CVOKInfoBlock::kItemNotSaved, CString());
  assignment.SetNumberedText(18, CString(description));
  log.GetReportFile().SetFullPath(CString());
}

}  // namespace

// --- Objects processed with the analysis policy ---------------------------------------

CZPQJAnalyzerPSTWithPolicies::CZPQJAnalyzerPSTWithPolicies(DWORD classId) : CZPQJPSTWithPolicies(classId) {
  SetUpAnalyserObject(*this, m_policy);
}

BOOL CZPQJAnalyzerPSTWithPolicies::CollectPolicies(CVOKInfoBlock* block) {
  return CZPQJAnalyzerExchangeMailboxWithPolicies::CollectAnalysisPolicy(*this, m_policy, block);
}

CZPQJAnalyzerExchangeMailboxWithPolicies::CZPQJAnalyzerExchangeMailboxWithPolicies(DWORD classId)
    : CZPQJExchangeMailboxWithPolicies(classId) {
  SetUpAnalyserObject(*this, m_policy);
}

BOOL CZPQJAnalyzerExchangeMailboxWithPolicies::CollectAnalysisPolicy(CZPQJObjectWithPolicies& process,
                                                                     CZPQJPolicy& policy, CVOKInfoBlock* block) {
  if (block == nullptr) return process.ErrorFail();
  block->AddSubBlock(&policy, CVOKInfoBlock::kItemNotSaved);
  if (!block->IsSubBlock(&policy)) return process.ErrorFail();
  return CZPQJAnalyzer::EnsureAnalysisRule(&policy) ? TRUE : process.ErrorFail();
}

BOOL CZPQJAnalyzerExchangeMailboxWithPolicies::CollectPolicies(CVOKInfoBlock* block) {
  return CollectAnalysisPolicy(*this, m_policy, block);
}

CZPQJAnalyzerExchangePublicFolderWithPolicies::CZPQJAnalyzerExchangePublicFolderWithPolicies(DWORD classId)
    : CZPQJExchangePublicFolderWithPolicies(classId) {
  SetUpAnalyserObject(*this, m_policy);
}

BOOL CZPQJAnalyzerExchangePublicFolderWithPolicies::CollectPolicies(CVOKInfoBlock* block) {
  return CZPQJAnalyzerExchangeMailboxWithPolicies::CollectAnalysisPolicy(*this, m_policy, block);
}

// --- The analyser's assignments ---------------------------------------------------------

CZPQJAnalyzerAssignmentPSTFile::CZPQJAnalyzerAssignmentPSTFile(DWORD classId) : CZPVOKAssignmentPSTFiles(classId) {
  SetUpAnalyserAssignment(*this, m_policies, m_log, u"QK Analyser Assignment Description PSTFile.ibs");
  // Any archive file may be analysed, not only the open ones.
  RemoveSubBlockOfClass(RUNTIME_CLASS(CZCVOKPSTFileSpecificActive), FALSE);
  RemoveSubBlockOfClass(RUNTIME_CLASS(CZEVOKPSTFileSpecificActive), FALSE);
  AddUserBlock(m_specific);
  AddUserBlock(m_specificException);
}

CZPQJAnalyzerAssignmentPSTFile::~CZPQJAnalyzerAssignmentPSTFile() {
  RemoveMemberBlocks({&m_policies, &m_log, &m_specific, &m_specificException});
}

CZPQJAnalyzerAssignmentExchangeMailbox::CZPQJAnalyzerAssignmentExchangeMailbox(DWORD classId)
    : CZPVOKAssignmentExchangeMailboxes(classId) {
  SetUpAnalyserAssignment(*this, m_policies, m_log, u"QK Analyser Assignment Description Exchange Mailbox.ibs");
}

CZPQJAnalyzerAssignmentExchangeMailbox::~CZPQJAnalyzerAssignmentExchangeMailbox() {
  RemoveMemberBlocks({&m_policies, &m_log});
}

CZPQJAnalyzerAssignmentExchangePublicFolder::CZPQJAnalyzerAssignmentExchangePublicFolder(DWORD classId)
    : CZPVOKAssignmentExchangePublicFolders(classId) {
  SetUpAnalyserAssignment(*this, m_policies, m_log, u"QK Analyser Assignment Description Exchange PublicFolder.ibs");
}

CZPQJAnalyzerAssignmentExchangePublicFolder::~CZPQJAnalyzerAssignmentExchangePublicFolder() {
  RemoveMemberBlocks({&m_policies, &m_log});
}

// --- The analyser ----------------------------------------------------------------------

CZPQJAnalyzer::CZPQJAnalyzer(DWORD classId) : CVOKProcess(classId) {
  AddDataItem(&m_objectType, u"ObjectType", kItemSaved);
  AddSubBlock(&m_eventLog, kItemNotSaved, CString());
  AddSubBlock(&m_server, kItemSaved);
  m_server.AddSubBlock(&m_mailboxAssignment, kItemSaved);
  m_server.AddSubBlock(&m_publicFolderAssignment, kItemSaved);
  AddSubBlock(&m_pstAssignment, kItemSaved);
  SetConfigID(1);
  SetTextResourceID(6, kAnalysisStartedText);
  SetTextResourceID(kTextRunFinished, kAnalysisFinishedText);
  SetTextResourceID(kTextRunStopped, kAnalysisStoppedText);
  GetSecondNumberList().Add(kProgressFolderMessages);
  GetSecondNumberList().Add(kProgressAssignment);
}

CZPQJAnalyzer::~CZPQJAnalyzer() {
  RemoveSubBlock(&m_pstAssignment);
  m_server.RemoveSubBlock(&m_publicFolderAssignment);
  m_server.RemoveSubBlock(&m_mailboxAssignment);
  RemoveSubBlock(&m_server);
  RemoveSubBlock(&m_eventLog);
}

BOOL CZPQJAnalyzer::RunProcess(CVOKObject* /*object*/) {
  CZPVOKAssignment* assignment = nullptr;
  switch (m_objectType.GetValue()) {
    case kObjectPSTFiles: assignment = &m_pstAssignment; break;
    case kObjectMailboxes: assignment = &m_mailboxAssignment; break;
    case kObjectPublicFolders: assignment = &m_publicFolderAssignment; break;
    default: return ErrorFail();
  }
  CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
  if (log == nullptr) return ErrorFail();
  return assignment->Run(log, FALSE) ? TRUE : ErrorFailFrom(assignment);
}

BOOL CZPQJAnalyzer::EnsureAnalysisRule(CZPQJPolicy* policy) {
  if (policy == nullptr) return FALSE;
  CZPQJRulesMessage& rules = policy->GetRules();
  if (rules.FindSubBlockOfClass(RUNTIME_CLASS(CZPQJRuleMessage), TRUE, FALSE) != nullptr) return TRUE;

  // The reports folder first: a rule that could not be completed is not
  // left in the policy, where the next object would take it as finished.
  const CRuntimeClass* console = ClassRegistryGetClass(kConsoleClassID);
  const BOOL underConsole = console != nullptr && policy->FindAncestorOfClass(console) != nullptr;
  CVOKErrors errors;
  CVOKString folder;
  const BOOL expanded =
      underConsole
          ? VOKGetResourceText(FormatUnsignedDecimal(kTextReportFolderConsole, 0).GetCString(), policy, folder, errors)
          : VOKExpandText(CVOKString(CString(kServiceReportFolder)), policy, folder, FALSE, errors);
  if (!expanded || folder.GetCString().IsEmpty()) return FALSE;

  SetFlag(*policy, u"Enabled", TRUE);
  auto* rule =
      DYNAMIC_DOWNCAST(CZPQJRuleMessage, rules.CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  if (rule == nullptr) return FALSE;
  SetFlag(*rule, u"Enabled", TRUE);
  rule->SetConfigID(1);
  SetFlag(*rule, u"Configured", TRUE);
  SetFlag(*policy, u"Configured", TRUE);

  // The attachment report writes the HTML summary only.
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
  CVOKInfoBlock* report = attachments != nullptr ? attachments->GetMember(CZPQJRuleAttachment::kReportID) : nullptr;
  if (report != nullptr) {
    const std::pair<const char16_t*, BOOL> settings[] = {{u"Enabled", TRUE},     {u"Configured", TRUE},
                                                         {u"Details", FALSE},    {u"HTMSummary", TRUE},
                                                         {u"CSVDetails", FALSE}, {u"HTMDetails", FALSE}};
    for (const auto& [name, on] : settings) SetFlag(*report, name, on);
    auto* target =
        DYNAMIC_DOWNCAST(CZIBVOKFileFolder, report->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKFileFolder), TRUE, FALSE));
    if (target != nullptr) target->SetFullPath(folder.GetCString());
  }
  return TRUE;
}
