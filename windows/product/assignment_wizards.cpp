// The product's assignment wizards: one that creates or edits, and one that
// runs at once, for each kind of assignment.
//
// This file defines what assignment_wizards.h declares.
#include "windows/product/assignment_wizards.h"

#include "engine/info_block_conditions.h"
#include "product/assignments/assignments.h"

// Sets up six wizards, one that edits and one that runs at once for each of archive files, public
// folders and mailboxes, by handing a shared base guide the assignment class and welcome page of
// the kind. The constructors do this through PrepareKind, and the base classes supply the rest.
// The archive-file editing wizard also drops a page and puts a condition check in front of the
// base's page check; that check is a free function, so other guides can share it.
IMPLEMENT_DYNCREATE(CZIGQJAssignmentPSTFiles, CZIGVOKAssignment)
IMPLEMENT_DYNCREATE(CZIGQJAssignmentExchangePublicFolders, CZIGVOKAssignment)
IMPLEMENT_DYNCREATE(CZIGQJAssignmentExchangeMailboxes, CZIGVOKAssignment)
IMPLEMENT_DYNCREATE(CZIGQJAssignmentRunNowPSTFiles, CZIGVOKAssignmentRunNow)
IMPLEMENT_DYNCREATE(CZIGQJAssignmentRunNowExchangePublicFolders, CZIGVOKAssignmentRunNow)
IMPLEMENT_DYNCREATE(CZIGQJAssignmentRunNowExchangeMailboxes, CZIGVOKAssignmentRunNow)

namespace {

// The kind's assignment class and welcome page; the guide asks for its
// welcome page first.
void PrepareKind(CVOKWindowGuide& guide, const CRuntimeClass* assignmentClass, const char16_t* welcomeFile) {
  guide.SetInfoBlockClass(assignmentClass);
  guide.AddWelcomeStep();
  guide.SetWelcomeFile(CString(welcomeFile));
}

}  // namespace

// Errors are recorded on the guide passed in, so a caller only has to return FALSE. The null tests
// come before the name test, so a missing block fails on every page, not just the conditions page.
BOOL VOKCheckConditionsStepHasCondition(CVOKWindow& guide, CVOKWindowStep* step, CVOKInfoBlock* block, DWORD code) {
  if (step == nullptr || block == nullptr) return guide.ErrorFail();
  const CString& name = step->GetName().GetCString();
  // A step named "STEPCONDITIONS" goes on to the check below, while "Exceptions" is accepted here.
  if (name != CString(u"StepConditions") && name.CompareNoCase(CString(u"StepConditions")) != 0) return TRUE;
  CZCVOKInfoBlockSubBlocksUserConfiguredEnabled any;
  BOOL configured = FALSE;
  // A FALSE from Evaluate means the test could not be made, and its errors are passed on; a
  // completed test that finds nothing configured gives the caller's code.
  if (!any.Evaluate(block, configured)) return guide.ErrorFailFrom(&any);
  if (!configured) return guide.ErrorFailCode(code, 0, block);
  return TRUE;
}

CZIGQJAssignmentPSTFiles::CZIGQJAssignmentPSTFiles() : CZIGVOKAssignment(kClassID, kTitleTextID, FALSE) {
  PrepareKind(*this, RUNTIME_CLASS(CZPQJAssignmentPSTFiles), kWelcomeFile);
  // An archive-file assignment is edited without an exceptions page.
  SetExceptionsStep(FALSE);
  RemoveStep(CString(u"Exceptions"));
}

// The base's check is reached only once the condition check has passed.
BOOL CZIGQJAssignmentPSTFiles::CheckStepAvailable(CVOKWindowStep* step, CVOKObject* dialog) {
  if (!VOKCheckConditionsStepHasCondition(*this, step, GetShownBlock(), kNoConditionCode)) return FALSE;
  return CZIGVOKAssignment::CheckStepAvailable(step, dialog);
}

CZIGQJAssignmentExchangePublicFolders::CZIGQJAssignmentExchangePublicFolders()
    : CZIGVOKAssignment(kClassID, kTitleTextID, FALSE) {
  PrepareKind(*this, RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders), kWelcomeFile);
}

CZIGQJAssignmentExchangeMailboxes::CZIGQJAssignmentExchangeMailboxes()
    : CZIGVOKAssignment(kClassID, kTitleTextID, FALSE) {
  PrepareKind(*this, RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), kWelcomeFile);
}

CZIGQJAssignmentRunNowPSTFiles::CZIGQJAssignmentRunNowPSTFiles() : CZIGVOKAssignmentRunNow(kClassID) {
  PrepareKind(*this, RUNTIME_CLASS(CZPQJAssignmentPSTFiles), kWelcomeFile);
}

CZIGQJAssignmentRunNowExchangePublicFolders::CZIGQJAssignmentRunNowExchangePublicFolders()
    : CZIGVOKAssignmentRunNow(kClassID) {
  PrepareKind(*this, RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders), kWelcomeFile);
}

CZIGQJAssignmentRunNowExchangeMailboxes::CZIGQJAssignmentRunNowExchangeMailboxes() : CZIGVOKAssignmentRunNow(kClassID) {
  PrepareKind(*this, RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes), kWelcomeFile);
}
