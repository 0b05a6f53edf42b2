// The mail-message rule wizard (conditions, actions, exceptions and, for a new
// rule, its name) and the steps that list a policy's rules with the buttons
// that add, edit, copy, remove and order them.
//
// This file defines what rule_windows.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/product/resources/.
#include "windows/product/rule_windows.h"

#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/lists/list.h"
#include "dialog/host/dlg_wnd.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/action_condition.h"
#include "mapiactions/conditions/message_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "product/policies/content_conditions.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

// Builds the pages on which a mail-message rule is edited, and the list page on which a policy's
// rules are added, changed, ordered and removed. Constructors bind controls to data items of the
// edited block. The WriteListedConfigs overrides are gates: they run their own checks first,
// return FALSE with an error to hold the page, and call the base only when nothing is wrong. The
// condition, action and exception pages share the helpers below for their lists and for finding
// members that are switched on but not configured. The list page presses its own add button when a
// deletion empties the rule set.
IMPLEMENT_DYNCREATE(CZIGQJRuleMessage, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGQJRuleConditions, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGQJRuleActions, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGQJRuleActionsName, CZWGQJRuleActions)
IMPLEMENT_DYNCREATE(CZWGQJRuleExceptions, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGQJRuleName, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGQJRules, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGQJBasicRuleSetRules, CZWGQJRules)

namespace {

constexpr DWORD kSummaryList = 2001;
constexpr const char16_t* kDescriptionFile = u"QK Rule Description.ibs";
constexpr DWORD kActionNotConfiguredCode = 25000268;
constexpr DWORD kConditionNotConfiguredCode = 25000269;
constexpr DWORD kExceptionNotConfiguredCode = 25000270;
// Shared by the member lists and the rules list, so a change here alters both.
constexpr DWORD kListType = 4;

// What every member step has: the rule's description file and its summary.
void PrepareMemberStep(CVOKWindowStep& step) {
  // CZWGQJRuleName sets the same numbered text itself because it has no summary list; a change to
  // the number 18 has to be made there too.
  step.SetNumberedText(18, CString(kDescriptionFile));
  step.AddItemListBoxCopy(kSummaryList, VOKEditedOfClass(RUNTIME_CLASS(CZPQJRuleMessage)), 1002, FALSE);
}

// The check-box list of the rule's user-configured members of the path, at
// every level.
void AddMemberList(CVOKWindowStep& step, DWORD controlId, const char16_t* path) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(path));
  list.SetType(kListType);
  list.SetSort(TRUE);
  list.SetCheckboxes(TRUE);
  // The list shows the members a user configures only: members that are no
  // user's are never listed (the list control leaves out every condition,
  // exception and action that is not user-configured).
  step.AddItemList(controlId, list);
}

// The rule's switched-on, user-configured members (also those of its lists
// of associated objects) that are not configured yet.
void CollectPendingMembers(CVOKInfoBlock* block, CVOKArrayPtr& out) {
  // Walks depth first, a parent before its children, and also enters members that are switched off
  // or already configured. If A and its child A1 are pending and B after them is too, the result
  // is A, A1, B. A null block adds nothing.
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* sub = block->GetSubBlockAt(i);
    if (sub == nullptr) continue;
    // Members that are not user-configured are passed over because the lists do not show them: the
    // user would be held by a member without a row to configure it in.
    if (sub->IsUserConfigured() && sub->ConditionsCheckBeforeRun() && !sub->IsConfigured()) out.AddPtr(sub);
    CollectPendingMembers(sub, out);
  }
}

// Reports the first pending member only. With three pending members the user meets one error per
// attempt, in the order of the walk, until the array comes back empty.
BOOL CheckPendingMembers(CVOKWindow& step, CVOKInfoBlock* rule) {
  if (rule == nullptr) return step.ErrorFail();
  CVOKArrayPtr pending;
  CollectPendingMembers(rule, pending);
  if (pending.GetCount() == 0) return TRUE;
  // The cast relies on CollectPendingMembers putting nothing but CVOKInfoBlock pointers into the
  // array. Index 0 exists because the empty case has returned above.
  auto* first = static_cast<CVOKInfoBlock*>(pending.GetAt(0));
  if (first->IsKindOf(RUNTIME_CLASS(CVOKAction))) return step.ErrorFailCode(kActionNotConfiguredCode, 0, first);
  if (first->IsKindOf(RUNTIME_CLASS(CVOKException))) return step.ErrorFailCode(kExceptionNotConfiguredCode, 0, first);
  if (first->IsKindOf(RUNTIME_CLASS(CVOKCondition))) return step.ErrorFailCode(kConditionNotConfiguredCode, 0, first);
  // A pending block that is none of the three kinds still holds the step, with the general error.
  return step.ErrorFail();
}

// The rule's member of the class, switched off and out of the steps' lists.
void TakeOutMember(CVOKInfoBlock* rule, const CRuntimeClass* memberClass) {
  // A rule without such a member is left as it is and this is no error, so the wizard can call
  // this on each opening of the rule.
  CVOKInfoBlock* member = rule->FindSubBlockOfClass(memberClass, FALSE, TRUE);
  if (member == nullptr) return;
  const mBOOL off(FALSE);
  // An exception is switched off through the condition it embeds; any other member takes the value
  // itself.
  if (auto* exception = DYNAMIC_DOWNCAST(CVOKException, member)) {
    if (CVOKInfoBlock* embedded = exception->GetCondition()) embedded->SetDataItemValue(u"Enabled", &off);
  } else {
    member->SetDataItemValue(u"Enabled", &off);
  }
  // Without this flag the lists leave the member out and CollectPendingMembers does not report it.
  // It is cleared before RemoveSubBlock, after which the pointer is not used again.
  member->SetUserConfigured(FALSE);
  rule->RemoveSubBlock(member);
}

}  // namespace

// --- The wizard ----------------------------------------------------------------------------------

CZIGQJRuleMessage::CZIGQJRuleMessage()
    : CVOKWindowGuide(FALSE, kClassID, RUNTIME_CLASS(CZPQJRuleMessage), kTitleTextID) {
  AddStep(CString(u"Conditions"), RUNTIME_CLASS(CZWGQJRuleConditions), CVOKLookup(), -1);
  AddStep(CString(u"Actions"), RUNTIME_CLASS(CZWGQJRuleActions), CVOKLookup(), -1);
  AddStep(CString(u"Exceptions"), RUNTIME_CLASS(CZWGQJRuleExceptions), CVOKLookup(), -1);
  AddStep(CString(u"Name"), RUNTIME_CLASS(CZWGQJRuleName), CVOKLookup(), -1);
  CVOKPtrAutoDeleteObject isNew;
  // The condition is the member m_isNew and not a heap object, so no holder may delete it; it
  // lives as long as the guide does.
  isNew.HoldObject(&m_isNew, FALSE);
  // The step is found by its name, so this text must stay equal to the one given to AddStep above.
  AddStepCondition(CString(u"Name"), isNew, CVOKLookup());
}

BOOL CZIGQJRuleMessage::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, block);
  if (rule == nullptr) return ErrorFail();
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, rule->FindAncestorOfClass(RUNTIME_CLASS(CZPQJPolicy)));
  if (policy == nullptr) return ErrorFail();
  // IsKindOf also accepts classes derived from the public-folder policy.
  if (policy->IsKindOf(RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder))) {
    TakeOutMember(rule, RUNTIME_CLASS(CZCVOKMapiMessageInOrOut));
    TakeOutMember(rule, RUNTIME_CLASS(CZEVOKMsgInOrOut));
  }
  // The base runs last so that it reads the rule with the two members already taken out.
  return CVOKWindowGuide::ReadListedConfigs(block, parent);
}

// --- Conditions ----------------------------------------------------------------------------------

CZWGQJRuleConditions::CZWGQJRuleConditions()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPQJRuleMessage), kTemplate, kTitleTextID) {
  PrepareMemberStep(*this);
  AddMemberList(*this, kList, u"SubBlocks!Class=Condition!MultipleLevels=Yes");
}

BOOL CZWGQJRuleConditions::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  CZCVOKInfoBlockIsNew isNew;
  BOOL fresh = FALSE;
  if (!isNew.Evaluate(block, fresh)) return ErrorFailFrom(&isNew);
  // An existing rule without conditions passes without a question; only a new one is asked about.
  if (fresh) {
    CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition any;
    BOOL hasCondition = FALSE;
    if (!any.Evaluate(block, hasCondition)) return ErrorFailFrom(&any);
    // The box appears only when no condition was found. Any answer but IDYES ends the write as
    // cancelled, before the block is written by the base.
    if (!hasCondition && VOKShowMessageBoxYesNo(*block, kNoConditionQuestion) != IDYES) return ErrorFailCancelled();
  }
  if (!CheckPendingMembers(*this, block)) return FALSE;
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- Actions -------------------------------------------------------------------------------------

CZWGQJRuleActions::CZWGQJRuleActions() : CZWGQJRuleActions(kClassID, kTemplate, kTitleTextID) {}

// CZWGQJRuleActionsName comes through here with its own template but the same kList, so both
// templates need the control 2030.
CZWGQJRuleActions::CZWGQJRuleActions(DWORD classId, DWORD templateId, DWORD titleTextId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZPQJRuleMessage), templateId, titleTextId) {
  PrepareMemberStep(*this);
  AddMemberList(*this, kList, u"SubBlocks!Class=Action!MultipleLevels=Yes");
}

BOOL CZWGQJRuleActions::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  // The parent has to be the dialog, since the ticks are read from its list control; anything else
  // fails the write.
  auto* dialog = DYNAMIC_DOWNCAST(CVOKDlgWnd, parent);
  if (dialog == nullptr) return ErrorFail();
  auto* list = DYNAMIC_DOWNCAST(CVOKDlgCtrlList, dialog->FindCtrl(kList));
  BOOL ticked = FALSE;
  // Reads the rows as they stand on the screen, not the block, and stops at the first tick: with
  // rows off, on, on it looks at two. A missing list control leaves ticked FALSE and so gives the
  // same error as a list without ticks.
  for (INT row = 0; list != nullptr && !ticked && row < list->GetRowCount(); ++row) ticked = list->IsRowChecked(row);
  if (!ticked) return ErrorFailContext(kNoActionCode);
  if (!CheckPendingMembers(*this, block)) return FALSE;
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// The three constants are this class's own and hide those of the base, while kList is inherited.
CZWGQJRuleActionsName::CZWGQJRuleActionsName() : CZWGQJRuleActions(kClassID, kTemplate, kTitleTextID) {
  AddItemEdit(kNameEdit, VOKEditedPath(u"DisplayName"), 0);
}

// --- Exceptions ----------------------------------------------------------------------------------

CZWGQJRuleExceptions::CZWGQJRuleExceptions()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPQJRuleMessage), kTemplate, kTitleTextID) {
  PrepareMemberStep(*this);
  AddMemberList(*this, kList, u"SubBlocks!Class=Exception!MultipleLevels=Yes");
}

BOOL CZWGQJRuleExceptions::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  // Unlike actions, exceptions are optional, so a list without ticks passes.
  if (!CheckPendingMembers(*this, block)) return FALSE;
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- Name ----------------------------------------------------------------------------------------

CZWGQJRuleName::CZWGQJRuleName() : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPQJRuleMessage), kTemplate, kTitleTextID) {
  SetNumberedText(18, CString(kDescriptionFile));
  AddItemEdit(kNameEdit, VOKEditedPath(u"DisplayName"), 0);
  AddItem(kEnabledCheck, VOKEditedPath(u"Enabled"), kVOKNoSelectionIndex);
}

BOOL CZWGQJRuleName::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  CZCVOKInfoBlockSubBlockDisplayNameIsUnique unique;
  BOOL isUnique = FALSE;
  // A test that cannot be carried out is reported as its own failure and not as a name already
  // taken.
  if (!unique.Evaluate(block, isUnique)) return ErrorFailFrom(&unique);
  if (!isUnique) return ErrorFailCode(kNameTakenCode, 0, block);
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- The rules list ------------------------------------------------------------------------------

CZWGQJRules::CZWGQJRules() : CZWGQJRules(kClassID, kTitleTextID) {}

CZWGQJRules::CZWGQJRules(DWORD classId, DWORD titleTextId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZPQJRulesMessage), kTemplate, titleTextId) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedOfClass(RUNTIME_CLASS(CZPQJRulesMessage)));
  list.SetType(kListType);
  list.SetCheckboxes(TRUE);
  // Only rules get a row; other sub-blocks of the rule set stay out of the list.
  const CVOKPtrRuntimeClass rules(RUNTIME_CLASS(CZPQJRuleMessage));
  list.GetRestrictToDisplay().Add(&rules);
  AddItemList(kList, list);
  // Each row joins a button to what it does with kList. Only copying names a window here, the rule
  // copy window; the others pass 0.
  const struct {
    DWORD control;
    DWORD type;
    DWORD window;
  } buttons[] = {
      {kAddButton, kVOKButtonAdd, 0},       {kCopyButton, kVOKButtonCopy, kRuleCopyWindow},
      {kEditButton, kVOKButtonModify, 0},   {kOpenButton, kVOKButtonOpen, 0},
      {kDeleteButton, kVOKButtonDelete, 0}, {kUpButton, kVOKButtonMoveUp, 0},
      {kDownButton, kVOKButtonMoveDown, 0},
  };
  for (const auto& button : buttons)
    AddItemButton(button.control, CVOKLookup(), button.type, kList, button.window, FALSE);
  CVOKLookup highlighted;
  // The 2019 in this path is kList written as text, so a new list ID must be changed here as well.
  // Through it the summary follows the highlighted rule.
  highlighted.AddPathText(CString(u"WindowItems.WindowItem2019.DialogControl.HighlightedSingle"));
  AddItemListBoxCopy(kSummaryList, highlighted, 1002, FALSE);
  // With no rule highlighted, as in an empty set, the path leads to nothing, which must be allowed
  // here.
  if (auto* item = GetItem(kSummaryList)) item->SetSourceEmptyAllowed(TRUE);
}

BOOL CZWGQJRules::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* rules = DYNAMIC_DOWNCAST(CZPQJRulesMessage, block);
  // A block of another class skips this test and goes straight to the base.
  if (rules != nullptr && !rules->HasSubBlocksOfDeclaredClass(TRUE)) return ErrorFailCode(kNoRuleCode, 0, rules);
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

void CZWGQJRules::OnButtonPressed(CVOKObject* dialog, CVOKObject* button) {
  // The base goes first because the set can only be judged once the button has done its work.
  CVOKWindowStep::OnButtonPressed(dialog, button);
  // Only a removal can leave the set empty; pressing the add button after an
  // add that was cancelled would ask again and again.
  auto* pressed = DYNAMIC_DOWNCAST(CVOKDlgCtrlButton, button);
  if (pressed == nullptr || pressed->GetControlID() != kDeleteButton) return;
  // When the deletion did not take place, the set still holds its rule and this call does nothing.
  ApplyChanges(dialog);
}

BOOL CZWGQJRules::ApplyChanges(CVOKObject* dialog) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  CVOKInfoBlock* rules = GetShownBlock();
  // Deleting one of two rules ends here; deleting the last one goes on. The m_applying test stops
  // a nested call from pressing the button a second time.
  if (host == nullptr || rules == nullptr || m_applying || rules->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  m_applying = TRUE;
  // Imitates a click: the control ID in the low word, BN_CLICKED in the high word, and the
  // button's handle as LPARAM. SendMessageW returns only after the handler has finished, so
  // m_applying covers the whole add. If that add is cancelled the set stays empty, and
  // WriteListedConfigs then holds the step.
  SendMessageW(host->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kAddButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(host->GetSafeHwnd(), static_cast<int>(kAddButton))));
  m_applying = FALSE;
  return TRUE;
}

// Differs from the base in class ID and title only; template, list, buttons and checks are
// inherited.
CZWGQJBasicRuleSetRules::CZWGQJBasicRuleSetRules() : CZWGQJRules(kClassID, kTitleTextID) {}
