// The mail-message rule and the rules set of a policy: what a rule is made
// of, the order its members run in, and the run of one message.
//
// A rule is made with all its configurable members, made from the class
// registry by the class IDs of kMemberClassIDs below and switched off; that
// list is the order in which the condition and exception pairs are tested
// and the message actions run, and the order of the members' sub-blocks a
// rule's configuration (in its policy's file under the server's
// "Settings/Policies ..." folders) holds, each under its class ID. The
// save and move actions are stored under the framework's IDs
// (kStoredMessageSaveID, kStoredMessageMoveID) and read into the product's
// classes. A member whose class this program does not build is left out,
// and a file naming a member this program cannot hold is refused by the
// policy. A run counts what it examined, passed and processed in the rule's
// processing data; the sub-rules over attachments and hyperlinks run after
// the message's own actions (sub_rules.cpp).
#include "product/rules/rule_message.h"
#include "product/reports/attachment_report.h"
#include "system/files/report_actions.h"

#include <iterator>

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "engine/info_block_conditions.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/bodies/mapi_body.h"
#include "mapiactions/bodies/body_conditions.h"
#include "mapiactions/bodies/body_read.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/message_save.h"
#include "product/policies/policy.h"
#include "product/rules/analysis_host.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_members_internal.h"
#include "product/rules/sub_rules.h"
#include "system/files/report_csv.h"
#include "system/framework_classes.h"

IMPLEMENT_DYNCREATE(CZPQJRuleMessage, CVOKProcess)
IMPLEMENT_DYNCREATE(CZPQJRulesMessage, CVOKProcess)

namespace {

// The condition and exception pairs, then the message actions, in the order
// they are registered, evaluated and run.
constexpr DWORD kMemberClassIDs[] = {
    // Received, sent, modified.
    14000017, 14000035, 14000243, 14000244, 14000159, 14000160,
    // Importance, sensitivity, category, size.
    14000012, 14000030, 14000013, 14000031, 14000014, 14000032, 14000015, 14000033,
    // Sender; words in the sender, subject and headers.
    14000019, 14000037, 14000011, 14000029, 14000007, 14000025, 14000161, 14000162,
    // Read or unread, number of attachments, incoming or outgoing.
    14000144, 14000143, 14000016, 14000034, 14000018, 14000036,
    // Recipients; words in the recipients, body, subject or body.
    14000020, 14000038, 14000010, 14000028, 14000008, 14000026, 14000009, 14000027,
    // Mark as read, category, importance, sensitivity, subject, flag, expiry.
    11000011, 11000012, 11000013, 11000014, 11000216, 11000215, 11000217,
    // Save, move to a file, move to a PST file, delete.
    CZPQJRuleMessage::kMessageSaveID, CZPQJRuleMessage::kMessageMoveID, CZPQJRuleMessage::kMoveToPSTFileID, 11000010};
static_assert(std::size(kMemberClassIDs) == 2 * CZPQJRuleMessage::kPairCount + CZPQJRuleMessage::kActionCount);

// The first attachment-count condition counts messages with this many
// attachments or more until the administrator says otherwise.
constexpr DWORD kAttachmentsTotalConditionID = 14000016;
constexpr DWORD kAttachmentsTotalStart = 3;

BOOL EnabledOf(CVOKInfoBlock* block) {
  const auto* enabled = block != nullptr ? DYNAMIC_DOWNCAST(mBOOL, block->GetDataItem(CString(u"Enabled"))) : nullptr;
  return enabled != nullptr && enabled->GetValue() ? TRUE : FALSE;
}

}  // namespace

// --- The rule ----------------------------------------------------------------------------------

CZPQJRuleMessage::CZPQJRuleMessage(DWORD classId) : CVOKProcess(classId, kProcessTextID) {
  SetSubBlockIDMapping(kStoredMessageSaveID, kMessageSaveID);
  SetSubBlockIDMapping(kStoredMessageMoveID, kMessageMoveID);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  SetNumberedText(18, CString(u"QK Rule Description.ibs"));
  SetUserConfigured(TRUE);
  const mBOOL yes(TRUE);
  SetDataItemValue(u"Configured", &yes);
  AddDataItem(&m_processingData, u"ProcessingData", kItemNotSaved);
  AddDataItem(&m_processingDataTotals, u"ProcessingDataTotals", kItemNotSaved);
  AddDataItem(&m_processingDataObjects, u"ProcessingDataObjects", kItemNotSaved);
  AddSubBlock(&m_pstFiles, 0);
  m_attachmentRule = VOKCreateRegisteredSubBlock(*this, kAttachmentRuleClassID);
  m_hyperlinkRule = VOKCreateRegisteredSubBlock(*this, kHyperlinkRuleClassID);
  m_subRuleRun.processing = &m_processingData;
  if (auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, m_attachmentRule)) {
    attachments->SetMessageRule(&m_subRuleRun);
  }
  if (auto* hyperlinks = DYNAMIC_DOWNCAST(CZPQJRuleHyperlink, m_hyperlinkRule))
    hyperlinks->SetMessageRule(&m_subRuleRun);
  SetUniqueKeyDataItem(&m_uniqueKey, kItemSaved);
  m_members.reserve(std::size(kMemberClassIDs));
  for (const DWORD memberId : kMemberClassIDs) {
    CVOKInfoBlock* member = VOKCreateRegisteredSubBlock(*this, memberId);
    if (member != nullptr) {
      member->SetUserConfigured(TRUE);
      if (member->HasEnabledDataItem()) {
        const mBOOL off(FALSE);
        member->SetDataItemValue(u"Enabled", &off);
      }
      if (memberId == kAttachmentsTotalConditionID) {
        const mDWORD start(kAttachmentsTotalStart);
        member->SetDataItemValue(u"NumberOfAttachments", &start);
      }
    }
    m_members.push_back(member);
  }
}

CZPQJRuleMessage::~CZPQJRuleMessage() { RemoveSubBlock(&m_pstFiles); }

std::span<const DWORD> CZPQJRuleMessage::MemberClassIDs() { return kMemberClassIDs; }

CVOKInfoBlock* CZPQJRuleMessage::GetMember(DWORD classId) const {
  for (size_t i = 0; i < m_members.size(); ++i) {
    if (kMemberClassIDs[i] == classId) return m_members[i];
  }
  return nullptr;
}

const CVOKObject* CZPQJRuleMessage::GetUniqueKey() const {
  const CVOKInfoBlock* policy = FindAncestorOfClass(RUNTIME_CLASS(CZPQJPolicy));
  if (policy != nullptr) m_uniqueKey.SetValue(policy->GetConfigID() + GetConfigID());
  return &m_uniqueKey;
}

BOOL CZPQJRuleMessage::IsAnalysisRun() const {
  if (m_analysisRun >= 0) return m_analysisRun != 0 ? TRUE : FALSE;
  return WorkOutAnalysisRun();
}

BOOL CZPQJRuleMessage::WorkOutAnalysisRun() const {
  const auto* object =
      static_cast<const CZPVOKObjectWithPolicies*>(FindAncestorOfClass(RUNTIME_CLASS(CZPVOKObjectWithPolicies)));
  return object != nullptr && object->IsAnalysis() ? TRUE : FALSE;
}

BOOL CZPQJRuleMessage::AnalyseSubRules() {
  CZIBQJRuleMessageAssociatedProcessing& data = m_processingData;
  // The rule's own members, for the summaries: which kinds of them are
  // switched on.
  BOOL conditions = FALSE;
  BOOL exceptions = FALSE;
  BOOL actions = FALSE;
  for (size_t i = 0; i < m_members.size(); ++i) {
    CVOKInfoBlock* member = m_members[i];
    if (member == nullptr || !member->IsUserConfigured() || !member->IsEnabled()) continue;
    if (i >= 2 * kPairCount) {
      actions = TRUE;
    } else if (i % 2 == 0) {
      conditions = TRUE;
    } else {
      exceptions = TRUE;
    }
  }
  data.m_messageConditionsExist.SetValue(conditions);
  data.m_messageExceptionsExist.SetValue(exceptions);
  data.m_messageActionsExist.SetValue(actions);
  BOOL answer = FALSE;
  if (m_attachmentRule != nullptr) {
    CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction actions;
    if (const CRuntimeClass* report = ClassRegistryGetClass(kReportActionClassID)) {
      actions.GetClassesExclude().Add(CVOKPtrRuntimeClass(report));
    }
    if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition),
                                  m_attachmentRule, &answer)) {
      return ErrorPropagate();
    }
    data.m_attachmentConditionsExist.SetValue(answer);
    if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException),
                                  m_attachmentRule, &answer)) {
      return ErrorPropagate();
    }
    data.m_attachmentExceptionsExist.SetValue(answer);
    if (!VOKEvaluateCondition(*this, &actions, m_attachmentRule, &answer)) return ErrorPropagate();
    data.m_attachmentActionsExist.SetValue(answer);
    CVOKInfoBlock* report = nullptr;
    if (const CRuntimeClass* reportClass = ClassRegistryGetClass(kReportActionClassID)) {
      report = m_attachmentRule->FindSubBlockOfClass(reportClass, FALSE, TRUE);
    }
    data.m_attachmentActionReportEnabled.SetValue(EnabledOf(report));
  }
  if (m_hyperlinkRule != nullptr) {
    if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition),
                                  m_hyperlinkRule, &answer)) {
      return ErrorPropagate();
    }
    data.m_hyperlinkConditionsExist.SetValue(answer);
    if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException),
                                  m_hyperlinkRule, &answer)) {
      return ErrorPropagate();
    }
    data.m_hyperlinkExceptionsExist.SetValue(answer);
    if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKInfoBlockSubBlocksUserConfiguredEnabledAction),
                                  m_hyperlinkRule, &answer)) {
      return ErrorPropagate();
    }
    data.m_hyperlinkActionsExist.SetValue(answer);
  }
  data.m_attachmentsExamined.SetValue(
      data.m_attachmentConditionsExist.GetValue() || data.m_attachmentExceptionsExist.GetValue() ||
      data.m_attachmentActionsExist.GetValue() || data.m_attachmentActionReportEnabled.GetValue());
  data.m_hyperlinksExamined.SetValue(data.m_hyperlinkConditionsExist.GetValue() ||
                                     data.m_hyperlinkExceptionsExist.GetValue() ||
                                     data.m_hyperlinkActionsExist.GetValue());
  data.m_initializedProcessing.SetValue(TRUE);
  return TRUE;
}

BOOL CZPQJRuleMessage::ReadMessageSize(CZIBVOKMapiMessage& message, mSIZE& size) {
  CVOKPtrAutoDeleteObject holder;
  if (!message.GetComputedValue(CString(u"Size"), holder)) return ErrorFailFrom(&message);
  const auto* value = DYNAMIC_DOWNCAST(mSIZE, holder.GetPtr());
  if (value == nullptr) return message.GetErrorCount() > 0 ? ErrorFailFrom(&message) : ErrorFail();
  size.SetValue(value->GetValue());
  return TRUE;
}

BOOL CZPQJRuleMessage::RunProcess(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CZIBQJRuleMessageAssociatedProcessing& data = m_processingData;
  if (!data.m_initializedProcessing.GetValue() && !AnalyseSubRules()) return FALSE;
  data.m_messagesExaminedTotal.SetValue(data.m_messagesExaminedTotal.GetValue() + 1);

  // The message tests: a pair's condition through its own lookup and input
  // class, its exception on the message itself; the first FALSE answer
  // leaves the message alone.
  for (size_t pair = 0; pair < kPairCount; ++pair) {
    BOOL answer = TRUE;
    if (auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, m_members[2 * pair])) {
      if (!VOKEvaluateCondition(*this, condition, message, &answer)) return ErrorPropagate();
      if (!answer) return TRUE;
    }
    if (CVOKInfoBlock* exception = m_members[2 * pair + 1]) {
      if (!VOKEvaluateConditionDirect(*this, exception, message, &answer)) return ErrorPropagate();
      if (!answer) return TRUE;
    }
  }

  // The attachments, listed only when the attachment sub-rule has work.
  CZIBVOKMapiAttachments* attachments = nullptr;
  auto* attachmentRule = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, m_attachmentRule);
  if (data.m_attachmentsExamined.GetValue()) {
    if (attachmentRule == nullptr) return ErrorFail();
    attachments =
        DYNAMIC_DOWNCAST(CZIBVOKMapiAttachments, VOKFindByLookup(message, CVOKLookup(CString(u"Attachments")), TRUE));
    if (attachments == nullptr) return message->GetErrorCount() > 0 ? ErrorFailFrom(message) : ErrorFail();
  }
  if (data.m_attachmentConditionsExist.GetValue()) {
    BOOL found = FALSE;
    for (INT i = 0; !found && i < attachments->GetSubBlockCountDirect(); ++i) {
      CZIBVOKMapiAttachment* attachment = attachments->GetAttachmentAt(i);
      if (attachment == nullptr) return ErrorFail();
      if (!attachmentRule->TestConditions(attachment, found)) return ErrorFailFrom(attachmentRule);
    }
    if (!found) return TRUE;
  }
  if (data.m_attachmentExceptionsExist.GetValue()) {
    for (INT i = 0; i < attachments->GetSubBlockCountDirect(); ++i) {
      CZIBVOKMapiAttachment* attachment = attachments->GetAttachmentAt(i);
      if (attachment == nullptr) return ErrorFail();
      BOOL passed = TRUE;
      if (!attachmentRule->TestExceptions(attachment, TRUE, passed)) return ErrorFailFrom(attachmentRule);
      if (!passed) return TRUE;
    }
  }

  // The hyperlinks of the body, read only when the hyperlink sub-rule has
  // work.
  CVOKInfoBlock* hyperlinks = nullptr;
  auto* hyperlinkRule = DYNAMIC_DOWNCAST(CZPQJRuleHyperlink, m_hyperlinkRule);
  if (data.m_hyperlinksExamined.GetValue()) {
    if (hyperlinkRule == nullptr) return ErrorFail();
    CZIBVOKMapiMessageBody& body = message->GetBody();
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageBodyReadRTF)), &body, nullptr,
                          nullptr)) {
      return ErrorPropagate();
    }
    if (hyperlinkRule->NeedsOwnTextCheck()) {
      BOOL own = FALSE;
      if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKRTFTextBrindlecoveExists), &body, &own)) {
        return ErrorPropagate();
      }
      if (!own) return TRUE;
    }
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKRTFHyperlinksGet)), &body, nullptr, nullptr)) {
      return ErrorPropagate();
    }
    hyperlinks = body.GetHyperlinks();
    if (hyperlinks == nullptr) return ErrorFail();
  }
  if (data.m_hyperlinkConditionsExist.GetValue()) {
    BOOL found = FALSE;
    for (INT i = 0; !found && i < hyperlinks->GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* hyperlink = hyperlinks->GetSubBlockAt(i);
      if (hyperlink == nullptr) return ErrorFail();
      if (!hyperlinkRule->TestConditions(hyperlink, found)) return ErrorFailFrom(hyperlinkRule);
    }
    if (!found) return TRUE;
  }
  if (data.m_hyperlinkExceptionsExist.GetValue()) {
    for (INT i = 0; i < hyperlinks->GetSubBlockCountDirect(); ++i) {
      auto* hyperlink = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, hyperlinks->GetSubBlockAt(i));
      if (hyperlink == nullptr) return ErrorFail();
      BOOL passed = TRUE;
      if (!hyperlinkRule->TestExceptions(hyperlink, TRUE, passed)) return ErrorFailFrom(hyperlinkRule);
      if (!passed) return TRUE;
    }
  }

  mSIZE size;
  data.m_messagesPassedTotal.SetValue(data.m_messagesPassedTotal.GetValue() + 1);
  if (!ReadMessageSize(*message, size)) return FALSE;
  data.m_messagesPassedSize.AddSize(size);

  // The sub-rules, from the last element to the first, so that what their
  // actions remove does not disturb the walk. An analysis runs none of
  // their actions but the attachment report.
  const BOOL analysis = IsAnalysisRun();
  m_subRuleRun.analysis = analysis;
  if (data.m_hyperlinkActionsExist.GetValue()) {
    for (INT i = hyperlinks->GetSubBlockCountDirect() - 1; i >= 0; --i) {
      CVOKInfoBlock* element = hyperlinks->GetSubBlockAt(i);
      if (element == nullptr) return ErrorFail();
      if (!element->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFHyperlink))) continue;
      if (!hyperlinkRule->Run(element, FALSE)) return ErrorFailFrom(hyperlinkRule);
    }
  }
  if (data.m_attachmentActionsExist.GetValue() || data.m_attachmentActionReportEnabled.GetValue()) {
    for (INT i = attachments->GetSubBlockCountDirect() - 1; i >= 0; --i) {
      CVOKInfoBlock* element = attachments->GetSubBlockAt(i);
      if (element == nullptr) return ErrorFail();
      if (!element->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiAttachment))) continue;
      if (!attachmentRule->Run(element, FALSE)) return ErrorFailFrom(attachmentRule);
    }
  }

  // An analysis runs no message action: the message counts as processed
  // as it would be when every action succeeded.
  for (size_t i = 2 * kPairCount; !analysis && i < m_members.size(); ++i) {
    CVOKInfoBlock* action = m_members[i];
    if (action == nullptr) continue;
    CVOKInfoBlock* second = kMemberClassIDs[i] == kMoveToPSTFileID ? &m_pstFiles : nullptr;
    if (!VOKRunAction(*this, action, message, second)) return ErrorPropagate();
  }
  data.m_messagesProcessedTotal.SetValue(data.m_messagesProcessedTotal.GetValue() + 1);
  data.m_messagesProcesedSize.AddSize(size);
  return TRUE;
}

// --- Per object and per run --------------------------------------------------------------------

BOOL CZPQJRuleMessage::PrepareLocation(CVOKInfoBlock* action, CZIBVOKFileOptionsLocation& location,
                                       CVOKObject* object) {
  // An analysis writes no file, so it needs no output folder.
  if (action == nullptr || !action->ConditionsCheckBeforeRun() || IsAnalysisRun()) return TRUE;
  // The product move prepares its own location (the single share among them).
  if (auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, action)) {
    return move->PrepareLocation(object) ? TRUE : ErrorFailFrom(move);
  }
  CZAVOKFileFolderOptionsLocationInitialize initialize;
  initialize.SetParentLink(this);
  initialize.SetLocation(&location);
  CZIBVOKFileFolder folder;
  const BOOL done = VOKRunAction(*this, &initialize, object, &folder);
  initialize.SetLocation(nullptr);
  return done ? TRUE : ErrorPropagate();
}

BOOL CZPQJRuleMessage::BeginObject(CVOKObject* object) {
  m_analysisRun = WorkOutAnalysisRun() ? 1 : 0;
  m_processingData.Clear();
  m_pstFiles.RemoveAllSubBlocks();
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  if (!block->ReadNamedValue(CString(u"DisplayName"), &m_processingData.m_objectName)) return ErrorFailFrom(block);
  m_processingData.m_ruleEnabled.SetValue(ConditionsCheckBeforeRun());
  m_processingData.m_ruleID.SetValue(GetConfigID());
  if (!ReadNamedValue(CString(u"DisplayName"), &m_processingData.m_ruleName)) return FALSE;
  if (CZAQJReport* report = GetReportAction(); report != nullptr && report->ConditionsCheckBeforeRun()) {
    if (!report->PrepareForObject()) return ErrorFailFrom(report);
  }

  // The output folders of the file actions, in the order attachment save,
  // attachment move, message save, message move.
  if (auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, m_attachmentRule)) {
    for (const DWORD id : {CZPQJRuleAttachment::kSaveID, CZPQJRuleAttachment::kMoveID}) {
      auto* save = DYNAMIC_DOWNCAST(CZAVOKMapiAttachmentSave, attachments->GetMember(id));
      if (save != nullptr && !PrepareLocation(save, save->GetOptionsLocation(), object)) return FALSE;
    }
  }
  for (const DWORD id : {kMessageSaveID, kMessageMoveID}) {
    auto* save = DYNAMIC_DOWNCAST(CZAVOKMapiMessageSave, GetMember(id));
    if (save != nullptr && !PrepareLocation(save, save->GetOptionsLocation(), object)) return FALSE;
  }
  return TRUE;
}

BOOL CZPQJRuleMessage::EndObject() {
  m_pstFiles.RemoveAllSubBlocks();
  // The last message and attachment handled are gone by now: the rule and
  // its sub-rules let go of them before the reports look anything up.
  SetActionObject(nullptr);
  for (CVOKInfoBlock* part : {m_attachmentRule, m_hyperlinkRule}) {
    if (auto* action = DYNAMIC_DOWNCAST(CVOKAction, part)) action->SetActionObject(nullptr);
  }
  if (CZAQJReport* report = GetReportAction()) report->SetActionObject(nullptr);
  m_processingData.MergeExtensionsInto(m_processingDataTotals);
  const INT extensions = m_processingData.m_attachmentExtensions.GetCount();
  for (INT i = 0; i < extensions; ++i) {
    auto* record = static_cast<CZIBQJRuleMessageAssociatedAttachmentExtension*>(
        m_processingData.m_attachmentExtensions.GetObjectAt(i));
    if (record != nullptr) record->m_totalMessagesSize.SetFrom(&m_processingData.m_messagesPassedSize);
  }
  if (CZAQJReport* report = GetReportAction();
      report != nullptr && report->ConditionsCheckBeforeRun() &&
      (!m_reportsOnlyWhenProcessed || m_processingData.m_attachmentsProcessedTotal.GetValue() > 0)) {
    if (report->GetDetails() && report->GetCSVDetails()) {
      WriteReport(report->GetDataCSV(), m_processingData.m_reportAttachmentsCSV);
    }
    if (report->GetDetails() && report->GetHTMDetails()) {
      WriteReport(report->GetDataHTM(), m_processingData.m_reportAttachmentsHTM);
    }
    if (report->GetHTMSummary()) {
      CZIBVOKResourceFileData summary;
      summary.GetResourceFilename() = CVOKString(CString(IsUnderAnalyser() ? kReportSingleAnalyser : kReportSingle));
      WriteReport(summary, m_processingData.m_reportSummaryHTMSingle);
    }
  }

  auto* assignment = static_cast<CZPVOKAssignment*>(FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignment)));
  if (assignment == nullptr) return TRUE;
  auto* current = DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, assignment->GetCurrentRecord());
  if (current == nullptr) return TRUE;
  CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
  // The assignment's record and its log's totals are shared by every thread
  // that processes for the assignment (a real-time store's lanes): they are
  // changed under the log's change lock, as the assignment's own steps
  // change them.
  CVOKInfoBlockLock lock;
  if (log != nullptr && !log->LockChanges(lock)) {
    return ErrorFailCancelled();
  }
  if (!current->m_policyProcessing.m_rulesProcessing.Add(&m_processingData)) return TRUE;
  auto* totals = log != nullptr ? DYNAMIC_DOWNCAST(CZIBQJPolicyAssociatedProcessing,
                                                   log->GetDataItem(CString(u"ProcessingTotals")))
                                : nullptr;
  if (totals == nullptr) return TRUE;
  const mDWORDID key(GetConfigID());
  CZIBQJRuleMessageAssociatedProcessing* record = totals->m_rulesProcessing.FindOrAdd(&key, TRUE);
  if (record != nullptr) m_processingData.MergeExtensionsInto(*record);
  return TRUE;
}

BOOL CZPQJRuleMessage::HandOverObject(CVOKObject* object) {
  m_reportsOnlyWhenProcessed = TRUE;
  EndObject();
  m_reportsOnlyWhenProcessed = FALSE;
  return BeginObject(object);
}

BOOL CZPQJRuleMessage::EndRun() {
  if (!ConditionsCheckBeforeRun()) return TRUE;
  m_processingDataObjects.SetSize(0);
  m_processingDataTotals.Clear();
  auto* assignment = static_cast<CZPVOKAssignment*>(FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignment)));
  if (assignment == nullptr) return TRUE;
  {
    // The records are copied under the log's change lock: the other
    // threads that process for the assignment may still add to them.
    CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
    CVOKInfoBlockLock lock;
    if (log != nullptr && !log->LockChanges(lock)) {
      return ErrorFailCancelled();
    }
    CVOKArrayPtr records;
    if (!assignment->CollectLogProcessingData(records)) return TRUE;
    for (INT i = 0; i < records.GetCount(); ++i) {
      auto* record =
          DYNAMIC_DOWNCAST(CZIBQJAssociatedIntervalLogProcessing, static_cast<CVOKObject*>(records.GetAt(i)));
      if (record == nullptr) return TRUE;
      CZIBQJRulesMessageAssociatedProcessing& rules = record->m_policyProcessing.m_rulesProcessing;
      for (INT j = 0; j < rules.GetCount(); ++j) {
        auto* rule = static_cast<CZIBQJRuleMessageAssociatedProcessing*>(rules.GetObjectAt(j));
        if (rule != nullptr && rule->m_ruleID.GetValue() == GetConfigID()) m_processingDataObjects.Add(rule);
      }
    }
  }
  m_processingDataObjects.AggregateInto(m_processingDataTotals);
  if (CZAQJReport* report = GetReportAction();
      report != nullptr && report->ConditionsCheckBeforeRun() && report->GetHTMSummary()) {
    CZIBVOKResourceFileData summary;
    summary.GetResourceFilename() = CVOKString(CString(IsUnderAnalyser() ? kReportMultipleAnalyser : kReportMultiple));
    CVOKString written;
    WriteReport(summary, written);
  }
  return TRUE;
}

CZAQJReport* CZPQJRuleMessage::GetReportAction() const {
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, m_attachmentRule);
  return attachments != nullptr ? DYNAMIC_DOWNCAST(CZAQJReport, attachments->GetMember(CZPQJRuleAttachment::kReportID))
                                : nullptr;
}

BOOL CZPQJRuleMessage::IsUnderAnalyser() const { return VOKIsUnderAnalysisHost(*this); }

BOOL CZPQJRuleMessage::WriteReport(CZIBVOKResourceFileData& definition, CVOKString& path) {
  CVOKErrors before;
  before.CopyErrorsFrom(this);
  ClearErrors();
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKReportWrite)), this, &definition, nullptr)) {
    // Logged; the rule keeps only the errors it had before.
    LogRunErrors(0, this);
    ClearErrors();
    CopyErrorsFrom(&before);
    return FALSE;
  }
  CopyErrorsFrom(&before);
  path = definition.GetFullPath();
  return TRUE;
}

// --- The rules set -----------------------------------------------------------------------------

CZPQJRulesMessage::CZPQJRulesMessage(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  SetSubBlockClassMode1(RUNTIME_CLASS(CZPQJRuleMessage));
  SetUserConfigured(TRUE);
  const mBOOL yes(TRUE);
  SetDataItemValue(u"Configured", &yes);
}

BOOL CZPQJRulesMessage::RunProcess(CVOKObject* object) {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, GetSubBlockAt(i));
    if (rule == nullptr || !rule->ConditionsCheckBeforeRun()) continue;
    if (!rule->Run(object, FALSE)) return ErrorFailFrom(rule);
  }
  return TRUE;
}
