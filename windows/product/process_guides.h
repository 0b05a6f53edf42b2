// The guides that process mailboxes, public folders or archive files with
// one policy now (a temporary assignment run at once and never stored),
// and the introduction guide that presents the product and then takes the
// user to a first task in the console.
#pragma once

#include <memory>

#include "dialog/wizard/guide.h"
#include "dialog/wizard/window_step.h"
#include "product/assignments/assignments.h"
#include "windows/engine/assignment_guide.h"

// What the three processing guides share: the assignment they run, the
// policy's kind of objects, the welcome page and the title of the run page.
class CZIGQJProcessPolicy : public CZIGVOKAssignment {
  DECLARE_DYNAMIC(CZIGQJProcessPolicy)

 public:
  // Takes the assignment (made by the kind) as its own.
  CZIGQJProcessPolicy(DWORD classId, DWORD titleTextId, CZPVOKAssignment* assignment, const char16_t* welcomeFile,
                      DWORD processTitleTextId, DWORD conditionsPromptTextId);
  ~CZIGQJProcessPolicy() override;

  CZPVOKAssignment* GetAssignment() const { return m_assignment.get(); }

  // Builds the pages for the policy (a missing policy, or a block that is no
  // policy, is 16000115): the assignment stands where the policy stands, is
  // given this one policy, and is run on the last page.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The window's own write: the assignment is never stored.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  std::unique_ptr<CZPVOKAssignment> m_assignment;
  DWORD m_processTitleTextId;
};

class CZIGQJProcessMailboxes : public CZIGQJProcessPolicy {
  DECLARE_DYNCREATE(CZIGQJProcessMailboxes)

 public:
  static constexpr DWORD kClassID = 27000094;
  static constexpr DWORD kTitleTextID = 25000274;
  static constexpr DWORD kProcessTitleTextID = 25000286;
  static constexpr DWORD kConditionsPromptTextID = 25000431;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Policy Process Mailboxes Welcome.dat";

  CZIGQJProcessMailboxes();
};

class CZIGQJProcessPublicFolders : public CZIGQJProcessPolicy {
  DECLARE_DYNCREATE(CZIGQJProcessPublicFolders)

 public:
  static constexpr DWORD kClassID = 27000165;
  static constexpr DWORD kTitleTextID = 25000432;
  static constexpr DWORD kProcessTitleTextID = 25000442;
  static constexpr DWORD kConditionsPromptTextID = 25000433;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Policy Process PublicFolders Welcome.dat";

  CZIGQJProcessPublicFolders();
};

class CZIGQJProcessPSTFiles : public CZIGQJProcessPolicy {
  DECLARE_DYNCREATE(CZIGQJProcessPSTFiles)

 public:
  static constexpr DWORD kClassID = 27000087;
  static constexpr DWORD kTitleTextID = 25000256;
  static constexpr DWORD kProcessTitleTextID = 25000259;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Policy Process PST Files Welcome.dat";
  // At least one condition must be switched on and set up.
  static constexpr DWORD kNoConditionCode = 26000010;

  CZIGQJProcessPSTFiles();

  // Leaving the conditions page needs a switched-on, user-configured
  // condition (26000010); every other page is accepted.
  BOOL CheckStepAvailable(CVOKWindowStep* step, CVOKObject* dialog) override;
};

// The archive files of the server to process with a policy at once,
// ticked in a list; the guide that shows the step keeps the files ticked.
class CZWGQJProcessPSTFiles : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJProcessPSTFiles)

 public:
  static constexpr DWORD kClassID = 27000086;
  static constexpr DWORD kTemplate = 2052;
  static constexpr DWORD kTitleTextID = 25000255;
  static constexpr DWORD kFileList = 2053;
  static constexpr DWORD kAddButton = 10109;

  CZWGQJProcessPSTFiles();
};

class CZIGQJIntroduction : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGQJIntroduction)

 public:
  static constexpr DWORD kClassID = 27000095;
  static constexpr DWORD kTitleTextID = 25000275;
  static constexpr DWORD kPageTitleTextID = 25000276;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Introduction 1.dat";

  CZIGQJIntroduction();
};

// The introduction's last page: the first task to go to.
class CZWGQJIntroductionDone : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJIntroductionDone)

 public:
  static constexpr DWORD kClassID = 27000136;
  static constexpr DWORD kTemplate = 2058;
  static constexpr DWORD kTitleTextID = 25000276;
  // The choices, one radio button each: add an archive-file server, add an
  // Exchange server (two buttons), open the guide document, nothing.
  static constexpr DWORD kChoiceFirst = 10126;
  static constexpr DWORD kChoiceCount = 5;
  static constexpr DWORD kAddExchangeServerText = 25000129;
  static constexpr DWORD kDocumentText = 25000473;

  CZWGQJIntroductionDone();

  DWORD GetChoice() const { return m_choice.GetValue(); }
  void SetChoice(DWORD choice) { m_choice.SetValue(choice); }

  // The finish: the guide is hidden and the console is taken to the chosen
  // task. Needs the dialog and the application's console (16000115).
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  mDWORD m_choice;
};
