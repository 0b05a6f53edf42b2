// The mail-message rule wizard (conditions, actions, exceptions and, for a
// new rule, its name) and the steps that list a policy's rules with the
// buttons that add, edit, copy, remove and order them.
#pragma once

#include "dialog/wizard/guide.h"
#include "dialog/wizard/window_step.h"
#include "engine/info_block_conditions.h"

class CZIGQJRuleMessage : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGQJRuleMessage)

 public:
  static constexpr DWORD kClassID = 27000034;
  static constexpr DWORD kTitleTextID = 25000006;

  CZIGQJRuleMessage();

  // The rule must sit in a policy (16000115). In a public-folder policy the
  // message direction does not apply: the rule's direction condition and
  // exception are switched off and taken out of what the steps list.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  // Gates the name step: shown for a new rule only.
  CZCVOKInfoBlockIsNew m_isNew;
};

// The member steps list the rule's members of a kind with check boxes,
// beside the rule's summary (list box 2001). A member switched on but never
// configured keeps the step: 25000268 for an action, 25000269 for a
// condition, 25000270 for an exception, with the member as the source.
class CZWGQJRuleConditions : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJRuleConditions)

 public:
  static constexpr DWORD kClassID = 27000000;
  static constexpr DWORD kTemplate = 2003;
  static constexpr DWORD kTitleTextID = 25000002;
  static constexpr DWORD kList = 2010;
  // The question asked when a new rule is left without a condition.
  static constexpr DWORD kNoConditionQuestion = 25000385;

  CZWGQJRuleConditions();

  // A new rule without a switched-on condition asks first whether that is
  // meant; then the pending members.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

class CZWGQJRuleActions : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJRuleActions)

 public:
  static constexpr DWORD kClassID = 27000026;
  static constexpr DWORD kTemplate = 2027;
  static constexpr DWORD kTitleTextID = 25000063;
  static constexpr DWORD kList = 2030;
  // A rule needs at least one action.
  static constexpr DWORD kNoActionCode = 26000002;

  CZWGQJRuleActions();
  CZWGQJRuleActions(DWORD classId, DWORD templateId, DWORD titleTextId);

  // No ticked action keeps the step (26000002); then the pending members.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The actions with the rule's name on one page.
class CZWGQJRuleActionsName : public CZWGQJRuleActions {
  DECLARE_DYNCREATE(CZWGQJRuleActionsName)

 public:
  static constexpr DWORD kClassID = 27000027;
  static constexpr DWORD kTemplate = 2028;
  static constexpr DWORD kTitleTextID = 25000064;
  static constexpr DWORD kNameEdit = 2029;

  CZWGQJRuleActionsName();
};

class CZWGQJRuleExceptions : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJRuleExceptions)

 public:
  static constexpr DWORD kClassID = 27000006;
  static constexpr DWORD kTemplate = 2005;
  static constexpr DWORD kTitleTextID = 25000003;
  static constexpr DWORD kList = 2008;

  CZWGQJRuleExceptions();

  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The new rule's name and whether it is switched on.
class CZWGQJRuleName : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJRuleName)

 public:
  static constexpr DWORD kClassID = 27000007;
  static constexpr DWORD kTemplate = 2006;
  static constexpr DWORD kTitleTextID = 25000005;
  static constexpr DWORD kNameEdit = 2014;
  static constexpr DWORD kEnabledCheck = 10022;
  static constexpr DWORD kNameTakenCode = 26000003;

  CZWGQJRuleName();

  // No other rule beside it may carry the name (26000003).
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The rules of a rule set with their buttons.
class CZWGQJRules : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJRules)

 public:
  static constexpr DWORD kClassID = 27000009;
  static constexpr DWORD kTemplate = 2018;
  static constexpr DWORD kTitleTextID = 25000012;
  static constexpr DWORD kList = 2019;
  static constexpr DWORD kSummaryList = 2001;
  static constexpr DWORD kAddButton = 10023;
  static constexpr DWORD kCopyButton = 10024;
  static constexpr DWORD kEditButton = 10025;
  static constexpr DWORD kOpenButton = 10026;
  static constexpr DWORD kDeleteButton = 10027;
  static constexpr DWORD kUpButton = 10029;
  static constexpr DWORD kDownButton = 10030;
  // The window that copies a rule.
  static constexpr DWORD kRuleCopyWindow = 27000014;
  static constexpr DWORD kNoRuleCode = 26000001;

  CZWGQJRules();
  CZWGQJRules(DWORD classId, DWORD titleTextId);

  // A rule set without a rule keeps the step (26000001).
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // After a rule was removed: a rule set left without rules presses the
  // add button, so that a rule is asked for at once.
  void OnButtonPressed(CVOKObject* dialog, CVOKObject* button) override;
  // Presses the add button of the dialog when the shown rule set holds no
  // rule; TRUE.
  BOOL ApplyChanges(CVOKObject* dialog);

 private:
  // Set while the add button pressed here runs.
  BOOL m_applying = FALSE;
};

// The rules step of the policy guide.
class CZWGQJBasicRuleSetRules : public CZWGQJRules {
  DECLARE_DYNCREATE(CZWGQJBasicRuleSetRules)

 public:
  static constexpr DWORD kClassID = 27000023;
  static constexpr DWORD kTitleTextID = 25000060;

  CZWGQJBasicRuleSetRules();
};
