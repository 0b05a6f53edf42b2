// Conditions on what a rule or a policy is configured to do, rather than on
// mail: whether a rule holds an enabled condition, exception or action of a
// kind; whether a policy does any processing, has no actions, or only
// reports.
#pragma once

#include "engine/info_block_conditions.h"

// The rule-content kinds: TRUE when the rule, or a block below it, holds a
// user-configured, enabled sub-block of the kind's class (actions other
// than the sub-rules themselves; for the input kinds only actions whose
// input class derives from the kind's).
class CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition
    : public CZCVOKInfoBlockSubBlocksUserConfiguredEnabled {
  DECLARE_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition)

 public:
  static constexpr DWORD kClassID = 24000005;
  explicit CZCQJRuleMailMessageContainsUserConfiguredEnabledCondition(DWORD classId = kClassID);
};

class CZCQJRuleMailMessageContainsUserConfiguredEnabledException
    : public CZCVOKInfoBlockSubBlocksUserConfiguredEnabled {
  DECLARE_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledException)

 public:
  static constexpr DWORD kClassID = 24000006;
  explicit CZCQJRuleMailMessageContainsUserConfiguredEnabledException(DWORD classId = kClassID);
};

class CZCQJRuleMailMessageContainsUserConfiguredEnabledAction : public CZCVOKInfoBlockSubBlocksUserConfiguredEnabled {
  DECLARE_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledAction)

 public:
  static constexpr DWORD kClassID = 24000007;
  explicit CZCQJRuleMailMessageContainsUserConfiguredEnabledAction(DWORD classId = kClassID);
};

class CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments
    : public CZCQJRuleMailMessageContainsUserConfiguredEnabledAction {
  DECLARE_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments)

 public:
  static constexpr DWORD kClassID = 24000012;
  explicit CZCQJRuleMailMessageContainsUserConfiguredEnabledActionAttachments(DWORD classId = kClassID);
};

class CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks
    : public CZCQJRuleMailMessageContainsUserConfiguredEnabledAction {
  DECLARE_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks)

 public:
  static constexpr DWORD kClassID = 24000013;
  explicit CZCQJRuleMailMessageContainsUserConfiguredEnabledActionHyperlinks(DWORD classId = kClassID);
};

class CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages
    : public CZCQJRuleMailMessageContainsUserConfiguredEnabledAction {
  DECLARE_DYNCREATE(CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages)

 public:
  static constexpr DWORD kClassID = 24000014;
  explicit CZCQJRuleMailMessageContainsUserConfiguredEnabledActionMessages(DWORD classId = kClassID);
};

// TRUE when the policy holds, at any depth, an enabled action other than a
// report (rules and rules sets are actions too).
class CZCQJConfigDoesAnyProcessing : public CVOKCondition {
  DECLARE_DYNCREATE(CZCQJConfigDoesAnyProcessing)

 public:
  static constexpr DWORD kClassID = 21000002;
  explicit CZCQJConfigDoesAnyProcessing(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when no action at any depth of the policy is enabled.
class CZCQJConfigHasNoActions : public CVOKCondition {
  DECLARE_DYNCREATE(CZCQJConfigHasNoActions)

 public:
  static constexpr DWORD kClassID = 21000003;
  explicit CZCQJConfigHasNoActions(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// TRUE when every enabled, user-configured action inside the policy's
// enabled rules is a report.
class CZCQJPolicyReportsOnly : public CVOKCondition {
  DECLARE_DYNCREATE(CZCQJPolicyReportsOnly)

 public:
  static constexpr DWORD kClassID = 24000004;
  explicit CZCQJPolicyReportsOnly(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
