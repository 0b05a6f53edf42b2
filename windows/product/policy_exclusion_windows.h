// The windows that list the exceptions keeping objects out of a policy: on
// the policy, and as a page on its exclusions.
#pragma once

#include "dialog/wizard/window_step.h"

class CZWEVOKPolicyExclusions : public CVOKWindow {
  DECLARE_DYNCREATE(CZWEVOKPolicyExclusions)

 public:
  static constexpr DWORD kClassID = 17000213;
  static constexpr DWORD kTemplate = 18427;
  static constexpr DWORD kTitleTextID = 15000786;
  static constexpr DWORD kList = 18428;
  static constexpr DWORD kDescription = 18429;

  CZWEVOKPolicyExclusions();
};

class CZWTEVOKPolicyExclusions : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTEVOKPolicyExclusions)

 public:
  static constexpr DWORD kClassID = 17000217;
  static constexpr DWORD kTemplate = 18430;

  CZWTEVOKPolicyExclusions();
};
