// Conditions on what a rule or policy is configured to do, not on mail: whether
// a rule holds an enabled condition, exception or action of a kind, and whether
// a policy processes anything, has no actions, or only reports. A policy input
// is named by its persisted name. An action counts as enabled only when it and
// every action around it up to the policy is switched on, since the actions
// inside a switched-off action never run. A condition whose input cannot be
// read fails with an error instead of answering.
#include "product/policies/content_conditions.h"

#include "core/seams.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "infoblock/block/subblock_lists.h"

IMPLEMENT_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition,
                    CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)
IMPLEMENT_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledException,
                    CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)
IMPLEMENT_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledAction,
                    CZCVOKInfoBlockSubBlocksUserConfiguredEnabled)
IMPLEMENT_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments,
                    CZCQJRuleMailMessageContainsUserConfiguredEnabledAction)
IMPLEMENT_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks,
                    CZCQJRuleMailMessageContainsUserConfiguredEnabledAction)
IMPLEMENT_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages,
                    CZCQJRuleMailMessageContainsUserConfiguredEnabledAction)
IMPLEMENT_DYNCREATE(CZCQJConfigDoesAnyProcessing, CVOKCondition)
IMPLEMENT_DYNCREATE(CZCQJConfigHasNoActions, CVOKCondition)
IMPLEMENT_DYNCREATE(CZCQJPolicyReportsOnly, CVOKCondition)

namespace {

// The report action of the attachment sub-rule; null while it is not built.
const CRuntimeClass* ReportClass() { return ClassRegistryGetClass(CZPQJRuleAttachment::kReportID); }

BOOL IsReport(const CVOKObject* object) {
  const CRuntimeClass* report = ReportClass();
  return report != nullptr && object->IsKindOf(report) ? TRUE : FALSE;
}

void RuleInput(CVOKCondition& condition) {
  CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), RUNTIME_CLASS(CZPQJRuleMessage));
}

// The policies conditions take a policy, named by its persisted name.
void PolicyInput(CVOKCondition& condition) {
  CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), ClassRegistryFindClass(CString(u"JZPolicy")));
}

// Every action of the policy at all levels; FALSE when there is none.
BOOL CollectActions(CVOKCondition& condition, CObject* object, CVOKArrayPtr& actions) {
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, object);
  if (policy == nullptr) return condition.ErrorFail();
  VOKCollectSubBlocksOfClass(*policy, RUNTIME_CLASS(CVOKAction), actions, TRUE, TRUE);
  if (actions.GetCount() == 0) return condition.ErrorFail();
  return TRUE;
}

BOOL EnabledItem(CVOKInfoBlock* block) {
  const auto* enabled = DYNAMIC_DOWNCAST(mBOOL, block->GetDataItem(CString(u"Enabled")));
  return enabled != nullptr && enabled->GetValue() ? TRUE : FALSE;
}

// An enabled action that can run: no action around it below the policy is
// switched off (the working actions inside a switched-off action never
// run, whatever their own switch says).
BOOL IsEnabledAction(CVOKAction* action, const CVOKObject* policy) {
  if (!EnabledItem(action)) return FALSE;
  for (CVOKInfoBlock* outer = action->GetParent(); outer != nullptr && outer != policy; outer = outer->GetParent()) {
    if (outer->IsKindOf(RUNTIME_CLASS(CVOKAction)) && !EnabledItem(outer)) return FALSE;
  }
  return TRUE;
}

}  // namespace

// --- Rule contents -----------------------------------------------------------------------------

CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition::CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition(
    DWORD classId)
    : CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(classId) {
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKCondition)));
  RuleInput(*this);
}

CZCQJRuleMailMessageContainsUserConfiguredEnabledException::CZCQJRuleMailMessageContainsUserConfiguredEnabledException(
    DWORD classId)
    : CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(classId) {
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKException)));
  RuleInput(*this);
}

CZCQJRuleMailMessageContainsUserConfiguredEnabledAction::CZCQJRuleMailMessageContainsUserConfiguredEnabledAction(
    DWORD classId)
    : CZCVOKInfoBlockSubBlocksUserConfiguredEnabled(classId) {
  GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKAction)));
  GetClassesExclude().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZPQJRuleAttachment)));
  GetClassesExclude().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZPQJRuleHyperlink)));
  RuleInput(*this);
}

CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments::
    CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments(DWORD classId)
    : CZCQJRuleMailMessageContainsUserConfiguredEnabledAction(classId) {
  GetClassesInputOnly().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKMapiAttachment)));
}

CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks::
    CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks(DWORD classId)
    : CZCQJRuleMailMessageContainsUserConfiguredEnabledAction(classId) {
  GetClassesInputOnly().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKRTFHyperlink)));
}

CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages::
    CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages(DWORD classId)
    : CZCQJRuleMailMessageContainsUserConfiguredEnabledAction(classId) {
  GetClassesInputOnly().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
}

// --- Policy contents ---------------------------------------------------------------------------

CZCQJConfigDoesAnyProcessing::CZCQJConfigDoesAnyProcessing(DWORD classId) : CVOKCondition(classId) {
  PolicyInput(*this);
}

BOOL CZCQJConfigDoesAnyProcessing::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CVOKArrayPtr actions;
  if (!CollectActions(*this, object, actions)) return FALSE;
  for (INT i = 0; i < actions.GetCount(); ++i) {
    auto* action = DYNAMIC_DOWNCAST(CVOKAction, static_cast<CVOKObject*>(actions.GetAt(i)));
    if (action == nullptr) return ErrorFail();
    if (IsReport(action)) continue;
    if (IsEnabledAction(action, object)) {
      result = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

CZCQJConfigHasNoActions::CZCQJConfigHasNoActions(DWORD classId) : CVOKCondition(classId) { PolicyInput(*this); }

BOOL CZCQJConfigHasNoActions::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CVOKArrayPtr actions;
  if (!CollectActions(*this, object, actions)) return FALSE;
  for (INT i = 0; i < actions.GetCount(); ++i) {
    auto* action = DYNAMIC_DOWNCAST(CVOKAction, static_cast<CVOKObject*>(actions.GetAt(i)));
    if (action == nullptr) return ErrorFail();
    if (IsEnabledAction(action, object)) return TRUE;
  }
  result = TRUE;
  return TRUE;
}

CZCQJPolicyReportsOnly::CZCQJPolicyReportsOnly(DWORD classId) : CVOKCondition(classId) { PolicyInput(*this); }

BOOL CZCQJPolicyReportsOnly::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, object);
  if (policy == nullptr) return ErrorFail();
  CZIBVOKLookupSubBlocks found;
  const CVOKLookup lookup(
      CString(u"SubBlocks!Class=JZRuleMailMessage!MultipleLevels=Yes!Enabled=Yes."
              u"SubBlocks!Class=Action!MultipleLevels=Yes!Enabled=Yes!UserConfigured=Yes"));
  CZIBVOKLookupSubBlocks* actions = VOKFindSubBlocksByLookup(policy, lookup, &found, TRUE);
  if (actions == nullptr) return policy->GetErrorCount() > 0 ? ErrorFailFrom(policy) : ErrorFail();
  result = TRUE;
  for (INT i = 0; i < actions->GetMemberCount(); ++i) {
    CVOKInfoBlock* member = actions->GetMember(i);
    if (member == nullptr || !member->IsKindOf(RUNTIME_CLASS(CVOKAction))) return ErrorFail();
    if (!IsReport(member) && !member->IsKindOf(RUNTIME_CLASS(CZPQJRuleMessage))) {
      result = FALSE;
      return TRUE;
    }
  }
  return TRUE;
}
