// The policy guide (welcome, name and description, rules), the name step it
// shares with the policy's editor, and the window that edits a policy's
// precedence.
#pragma once

#include "dialog/wizard/guide.h"
#include "dialog/wizard/window_step.h"

class CZIGQJPolicy : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGQJPolicy)

 public:
  static constexpr DWORD kClassID = 27000025;
  static constexpr DWORD kTitleTextID = 25000062;
  static constexpr DWORD kWelcomeTitleTextID = 25000470;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Policy Welcome.dat";
  // A policy needs at least one rule.
  static constexpr DWORD kNoRuleCode = 26000001;

  CZIGQJPolicy();

  // A policy whose rule set holds no rule is refused (26000001); otherwise
  // the policy's configuration is written.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The policy's name and description.
class CZWGQJBasicRuleSetName : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJBasicRuleSetName)

 public:
  static constexpr DWORD kClassID = 27000022;
  static constexpr DWORD kTemplate = 2023;
  static constexpr DWORD kTitleTextID = 25000059;
  static constexpr DWORD kNameEdit = 2024;
  static constexpr DWORD kDescriptionEdit = 2025;
  static constexpr DWORD kEmptyNameCode = 26000000;
  static constexpr DWORD kNameTakenCode = 26000004;

  CZWGQJBasicRuleSetName();

  // The name must not be empty (26000000) and no other policy beside it may
  // carry it (26000004); a block that is no policy is refused without an
  // error.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The precedence of a policy; applying it writes the policy's configuration.
class CZWPQJRulePrecedence : public CVOKWindow {
  DECLARE_DYNCREATE(CZWPQJRulePrecedence)

 public:
  static constexpr DWORD kClassID = 27000078;
  static constexpr DWORD kTemplate = 2039;
  static constexpr DWORD kTitleTextID = 25000245;
  static constexpr DWORD kPrecedenceEdit = 2040;

  CZWPQJRulePrecedence();
};
