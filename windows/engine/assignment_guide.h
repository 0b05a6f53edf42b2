// The assignment guide: the name, the public-folder logon, the conditions,
// the policies, the exceptions and the schedule of an assignment, ending
// with the objects it would process now; and its run-now form, which shows
// the objects only and runs the assignment once at once, unsaved.
#pragma once

#include "dialog/wizard/guide.h"
#include "engine/assignment.h"

class CZIGVOKAssignment : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGVOKAssignment)

 public:
  static constexpr DWORD kClassID = 17000193;
  static constexpr DWORD kTitleTextID = 15000725;
  // The step classes the guide finds through the class registry: the
  // schedule pages and the public-folder logon belong to other windows.
  static constexpr DWORD kScheduleTypeStepClassID = 17000194;
  static constexpr DWORD kScheduleOnceStepClassID = 17000195;
  static constexpr DWORD kScheduleRecurringStepClassID = 17000196;
  static constexpr DWORD kPublicFolderLogonStepClassID = 17000260;

  explicit CZIGVOKAssignment(DWORD classId = kClassID, DWORD titleTextId = kTitleTextID,
                             BOOL finishAtLastStepOnly = FALSE);

  // The switches of the steps the guide builds; product guides change them.
  void SetConditionsStep(BOOL on) { m_conditionsStep.SetValue(on ? TRUE : FALSE); }
  void SetExceptionsStep(BOOL on) { m_exceptionsStep.SetValue(on ? TRUE : FALSE); }
  void SetPolicySteps(BOOL on) { m_policySteps.SetValue(on ? TRUE : FALSE); }
  void SetScheduleSteps(BOOL on) { m_scheduleSteps.SetValue(on ? TRUE : FALSE); }
  void SetNameStep(BOOL on) { m_nameStep.SetValue(on ? TRUE : FALSE); }
  BOOL IsFailWhenNoObjects() const { return m_failWhenNoObjects.GetValue(); }
  void SetFailWhenNoObjects(BOOL fail) { m_failWhenNoObjects.SetValue(fail ? TRUE : FALSE); }
  // The question asked when no condition is switched on (0: none).
  void SetConditionsPromptText(DWORD textId) { m_conditionsPrompt.SetValue(textId); }

  // Builds the steps for the assignment, then reads as a guide does.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The schedule must be valid for editing before anything is written.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // One policies step per policy-attachment process of the block, at any
  // depth, named after it, with a temporary block the guide reads.
  virtual BOOL AddPolicySteps(CVOKInfoBlock* block);

 protected:
  // The steps in their order; the guide's own reading is left to the caller.
  BOOL BuildSteps(CVOKInfoBlock* block);

 private:
  // A step of a class the registry knows by its class ID; 16000115 when
  // the class is not known or makes no step.
  CVOKWindowStep* AddRegisteredStep(const CString& name, DWORD stepClassId, const CVOKLookup& lookup);

  mBOOL m_conditionsStep{TRUE};
  mBOOL m_exceptionsStep{TRUE};
  mBOOL m_policySteps{TRUE};
  mBOOL m_scheduleSteps{TRUE};
  mBOOL m_nameStep{TRUE};
  mBOOL m_failWhenNoObjects;
  mDWORD m_conditionsPrompt;
};

// Shows the objects (and the public-folder logon), then runs the assignment
// once at once; the assignment is never saved.
class CZIGVOKAssignmentRunNow : public CZIGVOKAssignment {
  DECLARE_DYNCREATE(CZIGVOKAssignmentRunNow)

 public:
  static constexpr DWORD kClassID = 17000231;
  static constexpr DWORD kTitleTextID = 15001194;
  static constexpr DWORD kProcessTextID = 15001195;

  explicit CZIGVOKAssignmentRunNow(DWORD classId = kClassID);

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The assignment's name and description.
class CZWGVOKAssignmentName : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKAssignmentName)

 public:
  static constexpr DWORD kClassID = 17000192;
  static constexpr DWORD kTemplate = 18397;
  static constexpr DWORD kTitleTextID = 15000724;
  static constexpr DWORD kNameEdit = 18398;
  static constexpr DWORD kDescriptionEdit = 18399;

  CZWGVOKAssignmentName();

  // The name must not be empty and no other assignment beside it may have it.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The assignment's conditions, switched on with check boxes.
class CZWGVOKAssignmentConditions : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKAssignmentConditions)

 public:
  static constexpr DWORD kClassID = 17000197;
  static constexpr DWORD kTemplate = 18401;
  static constexpr DWORD kTitleTextID = 15000749;
  static constexpr DWORD kList = 18402;
  static constexpr DWORD kDescription = 18403;

  CZWGVOKAssignmentConditions();

  DWORD GetPromptTextID() const { return m_promptText.GetValue(); }
  void SetPromptTextID(DWORD textId) { m_promptText.SetValue(textId); }

  // Every switched-on condition must be configured; an archive-file
  // assignment needs named files or a folder.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  mDWORD m_promptText;
};

// The assignment's exceptions, switched on with check boxes.
class CZWGVOKAssignmentExceptions : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKAssignmentExceptions)

 public:
  static constexpr DWORD kClassID = 17000199;
  static constexpr DWORD kTemplate = 18404;
  static constexpr DWORD kTitleTextID = 15000759;
  static constexpr DWORD kList = 18402;
  static constexpr DWORD kDescription = 18403;

  CZWGVOKAssignmentExceptions();

  // Every switched-on exception must be configured.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The policies one policy-attachment process of the assignment applies.
class CZWGVOKAssignmentPolicies : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKAssignmentPolicies)

 public:
  static constexpr DWORD kClassID = 17000211;
  static constexpr DWORD kTemplate = 18378;
  static constexpr DWORD kTitleTextID = 15000672;
  static constexpr DWORD kDescription = 18403;
  static constexpr DWORD kPolicyList = 18379;
  static constexpr DWORD kEditButton = 23465;
  static constexpr DWORD kNewButton = 23467;

  CZWGVOKAssignmentPolicies();

  // Lists the policies there are to choose from, in the columns the
  // policy-attachment process names, with buttons that add and edit them;
  // Next waits for a choice. When none is chosen yet and there is exactly
  // one policy, it is chosen.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The objects the assignment would process now.
class CZWGVOKAssignmentSummaryObjects : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKAssignmentSummaryObjects)

 public:
  static constexpr DWORD kClassID = 17000216;
  static constexpr DWORD kTemplate = 18413;
  static constexpr DWORD kSummary = 18415;
  static constexpr DWORD kObjectList = 18414;
  static constexpr DWORD kListLabel = 23513;

  CZWGVOKAssignmentSummaryObjects();

  CVOKStringResource& GetSummaryText() { return m_summary; }
  BOOL IsFailWhenEmpty() const { return m_failWhenEmpty.GetValue(); }
  void SetFailWhenEmpty(BOOL fail) { m_failWhenEmpty.SetValue(fail ? TRUE : FALSE); }

  // Collects the objects afresh into the assignment's interval log and
  // shows them; no objects cancel (or fail, when the step is told so).
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKStringResource m_summary;
  mBOOL m_failWhenEmpty;
};

// The resource module of the dialog templates of the guides of this library.
HMODULE VOKWindowsGuideResources();
