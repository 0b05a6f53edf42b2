// The policy guide (welcome, name and description, rules), the name step it
// shares with the policy's editor, and the window that edits a policy's
// precedence.
//
// This file defines what policy_guide.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/product/resources/.
#include "windows/product/policy_guide.h"

#include "engine/info_block_conditions.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "windows/product/rule_windows.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZIGQJPolicy, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGQJBasicRuleSetName, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWPQJRulePrecedence, CVOKWindow)

// --- The guide -----------------------------------------------------------------------------------

CZIGQJPolicy::CZIGQJPolicy() : CVOKWindowGuide(TRUE, kClassID, RUNTIME_CLASS(CZPQJPolicy), kTitleTextID) {
  SetWelcomeFile(CString(kWelcomeFile));
  // Finishing the guide writes the policy it made.
  AddWriteConfigLookup(VOKEditedPath(u""), TRUE, FALSE);
  AddStep(CString(u"Name"), RUNTIME_CLASS(CZWGQJBasicRuleSetName), CVOKLookup(), -1);
  // The rules step shows the rule set of the policy the guide makes.
  CVOKLookup rules(CString(u"Parent!Class=13000224.InfoBlock"));
  rules.AddClassItem(RUNTIME_CLASS(CZPQJRulesMessage));
  AddStep(CString(u"Rules"), RUNTIME_CLASS(CZWGQJBasicRuleSetRules), rules, -1);
  SetStepTextID(CString(u"Welcome"), kWelcomeTitleTextID);
}

BOOL CZIGQJPolicy::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, block);
  if (policy == nullptr) return ErrorFail();
  if (!policy->GetRules().HasSubBlocksOfDeclaredClass(TRUE)) return ErrorFailCode(kNoRuleCode, 0, policy);
  return CVOKWindowGuide::WriteListedConfigs(block, parent);
}

// --- The name ------------------------------------------------------------------------------------

CZWGQJBasicRuleSetName::CZWGQJBasicRuleSetName()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPQJPolicy), kTemplate, kTitleTextID) {
  AddItemEdit(kNameEdit, VOKEditedPath(u"DisplayName"), 0);
  AddItemEdit(kDescriptionEdit, VOKEditedPath(u"Description"), 0);
}

BOOL CZWGQJBasicRuleSetName::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, block);
  if (policy == nullptr) return FALSE;
  const CVOKObject* name = policy->GetDataItem(u"DisplayName");
  if (name == nullptr || name->IsEmpty()) return ErrorFailCode(kEmptyNameCode, 0, policy);
  CZCVOKInfoBlockSubBlockDisplayNameIsUnique unique;
  BOOL isUnique = FALSE;
  if (!unique.Evaluate(policy, isUnique)) return ErrorFailFrom(&unique);
  if (!isUnique) return ErrorFailCode(kNameTakenCode, 0, policy);
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- The precedence ------------------------------------------------------------------------------

CZWPQJRulePrecedence::CZWPQJRulePrecedence()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZPQJPolicy), kTemplate, kTitleTextID) {
  AddItemEdit(kPrecedenceEdit, VOKEditedPath(u"Precedence"), 0);
  // Applying the window writes the shown policy's configuration.
  AddWriteConfigLookup(VOKEditedPath(u""), TRUE, FALSE);
}
