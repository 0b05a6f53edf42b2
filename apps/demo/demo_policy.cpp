// The demonstration's policy "Large attachments": one mail-message rule whose
// attachment sub-rule moves every attachment above the size limit into the
// single share of the named single-share server (or the demonstration's
// attachments folder) and leaves a hyperlink in the message, with a report per
// mailbox in the demonstration's reports folder. This is the one place that
// says what the demonstration does with the mail; the policy is built in code,
// never read from a file.
#include "apps/demo/demo_policy.h"

#include "apps/demo/demo_settings.h"
#include "engine/condition_types.h"
#include "product/policies/policy.h"
#include "product/reports/attachment_report.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"

namespace {

bool SetItem(CVOKInfoBlock* block, const char16_t* name, const CVOKObject& value) {
  return block != nullptr && block->SetDataItemValue(name, &value);
}

// The rule of the policy: attachments of more kilobytes than the limit are
// moved into the single share of the server named (else into the folder), a
// hyperlink left in their place.
bool AddMovingRule(CZPQJPolicy& policy, const CString& folder, const CString& singleShareServer, DWORD kilobytes) {
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  if (rule == nullptr) return false;
  rule->SetConfigID(kVOKDemoRuleConfigID);
  if (!SetItem(rule, u"DisplayName", CVOKString(CString(u"Move large attachments")))) return false;
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
  if (attachments == nullptr) return false;
  auto* size = DYNAMIC_DOWNCAST(CZCVOKTypeSize, attachments->GetMember(CZPQJRuleAttachment::kSizeConditionID));
  auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
  auto* report = DYNAMIC_DOWNCAST(CZAQJReport, attachments->GetMember(CZPQJRuleAttachment::kReportID));
  if (size == nullptr || move == nullptr || report == nullptr) return false;
  // The report of the attachments moved: CSV and HTML details and the
  // rule's summary.
  report->SetDetails(TRUE);
  report->SetCSVDetails(TRUE);
  report->SetHTMDetails(TRUE);
  report->SetHTMSummary(TRUE);
  report->GetFileFolder().SetFullPath(CString(kVOKDemoReportsFolder));
  size->SetLimitType(0);
  size->SetUnitsType(0);
  size->SetMoreThan(kilobytes);
  move->GetOptionsLocation().GetSubfolder().SetValue(FALSE);
  move->GetOptionsLocation().GetNetworkFolder().SetFullPath(folder);
  move->GetOptionsSubfolder().GetCreateStructure().SetValue(FALSE);
  if (!singleShareServer.IsEmpty()) {
    CZIBVOKFileOptionsLocation& location = move->GetOptionsLocation();
    location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kSingleShareServer);
    location.GetSingleShareAssociated().m_key = CVOKString(singleShareServer);
    location.GetSingleShareAssociated().m_displayName = CVOKString(singleShareServer);
  }
  return SetItem(size, u"Enabled", mBOOL(TRUE)) && SetItem(move, u"Enabled", mBOOL(TRUE)) &&
         SetItem(report, u"Enabled", mBOOL(TRUE));
}

}  // namespace

BOOL VOKMakeDemoPolicy(CZPQJPolicy& policy, DWORD kilobytes, const CString& singleShareServer) {
  policy.SetConfigID(kVOKDemoPolicyConfigID);
  if (!SetItem(&policy, u"DisplayName", CVOKString(CString(u"Large attachments"))) ||
      !AddMovingRule(policy, CString(kVOKDemoAttachmentsFolder), singleShareServer, kilobytes)) {
    return policy.GetErrorCount() > 0 ? FALSE : policy.ErrorFail();
  }
  return TRUE;
}
