// The product's assignment wizards: one that creates or edits, and one that
// runs at once, for each kind of assignment.
#pragma once

#include "windows/engine/assignment_guide.h"

class CZIGQJAssignmentPSTFiles : public CZIGVOKAssignment {
  DECLARE_DYNCREATE(CZIGQJAssignmentPSTFiles)

 public:
  static constexpr DWORD kClassID = 27000156;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Policy Assign Config PST Welcome.dat";
  // At least one condition must be switched on and set up.
  static constexpr DWORD kNoConditionCode = 26000010;

  CZIGQJAssignmentPSTFiles();

  // Leaving the conditions page needs a switched-on, user-configured
  // condition (26000010); every other page is accepted.
  BOOL CheckStepAvailable(CVOKWindowStep* step, CVOKObject* dialog) override;
};

class CZIGQJAssignmentExchangePublicFolders : public CZIGVOKAssignment {
  DECLARE_DYNCREATE(CZIGQJAssignmentExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 27000162;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Policy Assign Config PublicFolder Welcome.dat";
  CZIGQJAssignmentExchangePublicFolders();
};

class CZIGQJAssignmentExchangeMailboxes : public CZIGVOKAssignment {
  DECLARE_DYNCREATE(CZIGQJAssignmentExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 27000157;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Policy Assign Config Mailbox Welcome.dat";
  CZIGQJAssignmentExchangeMailboxes();
};

class CZIGQJAssignmentRunNowPSTFiles : public CZIGVOKAssignmentRunNow {
  DECLARE_DYNCREATE(CZIGQJAssignmentRunNowPSTFiles)

 public:
  static constexpr DWORD kClassID = 27000168;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Assignment Run Now PST Files Welcome.dat";
  CZIGQJAssignmentRunNowPSTFiles();
};

class CZIGQJAssignmentRunNowExchangePublicFolders : public CZIGVOKAssignmentRunNow {
  DECLARE_DYNCREATE(CZIGQJAssignmentRunNowExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 27000170;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Assignment Run Now PublicFolders Welcome.dat";
  CZIGQJAssignmentRunNowExchangePublicFolders();
};

class CZIGQJAssignmentRunNowExchangeMailboxes : public CZIGVOKAssignmentRunNow {
  DECLARE_DYNCREATE(CZIGQJAssignmentRunNowExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 27000169;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Assignment Run Now Mailboxes Welcome.dat";
  CZIGQJAssignmentRunNowExchangeMailboxes();
};

// The check the archive-file guides make when their conditions page is
// left: a step named "StepConditions" (letter case aside) needs the block
// to hold a switched-on, user-configured condition, else the code; a
// missing step or block is 16000115. TRUE for every other step.
BOOL VOKCheckConditionsStepHasCondition(CVOKWindow& guide, CVOKWindowStep* step, CVOKInfoBlock* block, DWORD code);
