// The assignment guide: the name, the public-folder logon, the conditions, the
// policies, the exceptions and the schedule of an assignment, ending with the
// objects it would process now; and its run-now form, which shows the objects
// only and runs the assignment once at once, unsaved.
//
// This file defines what assignment_guide.h declares. The dialog templates of
// its windows are in the resource scripts of windows/engine/resources/.
#include "windows/engine/assignment_guide.h"

#include "platform/ui/pickers.h"

#include <string>

#include "core/strings/resource.h"
#include "directory/actions/objects_collect.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment_interval_log.h"
#include "engine/info_block_conditions.h"
#include "engine/object_conditions.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/storage/config_road.h"
#include "mapi/folders/mapi_folder.h"
#include "system/files/pst_files.h"
#include "system/framework_classes.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/subblock_lists.h"
#include "windows/mail/mailbox_logon_steps.h"

namespace {

// Assembles the pages of an assignment guide from the assignment itself and checks what they hold
// before it is stored. ReadListedConfigs builds the steps before the base class reads; which steps
// appear depends on the guide's switches and on the assignment's class and contents. The pages
// bind their controls to paths below the edited block, and several override WriteListedConfigs to
// refuse incomplete input before handing on to the base. The objects page empties the interval
// log's list and collects it anew at each read. The run-now form uses the same assembly with the
// optional pages off and adds a step that runs the assignment.
constexpr DWORD kEmptyNameCode = 16000128;
constexpr DWORD kNameNotUniqueCode = 16000257;
constexpr DWORD kExceptionNotConfiguredCode = 16000266;
constexpr DWORD kConditionNotConfiguredCode = 16000267;
constexpr DWORD kPSTFilesOrFolderCode = 16000278;
constexpr DWORD kSelectionIndexNone = 9999;

// The edited block ("InfoBlock") followed by the path.
CVOKLookup AssignmentPath(const CString& path) {
  // An empty path gives "InfoBlock" alone, without a trailing dot; "DisplayName" gives
  // "InfoBlock.DisplayName".
  CVOKLookup lookup;
  lookup.AddPathText(path.IsEmpty() ? CString(u"InfoBlock") : CString(u"InfoBlock.") + path);
  return lookup;
}

CVOKLookup AssignmentPath(const char16_t* path) { return AssignmentPath(CString(path)); }

// Takes the path as written, without the "InfoBlock" prefix. It is for lookups that start
// elsewhere, such as at the assignment itself or at a step that first climbs to the guide.
CVOKLookup AssignmentLookup(const CString& path) {
  CVOKLookup lookup;
  lookup.AddPathText(path);
  return lookup;
}

// The check-box list of the assignment's user-configured blocks of a kind
// and the description of the one chosen.
void AddAssignmentCheckedList(CVOKWindow& window, DWORD listId, DWORD descriptionId, const char16_t* path) {
  // The path's filter decides which blocks are listed, and the check boxes work on those blocks.
  // The description control is bound to the edited block as a whole.
  CZZVOKWindowList list;
  list.SetLookupSource(AssignmentPath(path));
  list.SetCheckboxes(TRUE);
  window.AddItemList(listId, list);
  window.AddItemListBoxCopy(descriptionId, AssignmentPath(u""), 1002, FALSE);
  // Permits the description to have no source, so the page can stand without one.
  if (auto* item = window.GetItem(descriptionId)) item->SetSourceEmptyAllowed(TRUE);
}

// The user-configured blocks below the block (any depth, not into lists of
// associated objects) whose gate is open and that are not configured.
void CollectAssignmentUnconfigured(CVOKInfoBlock* block, CVOKArrayPtr& out) {
  // Walks the tree depth first and adds a block before those below it, so entry 0 is the first one
  // met from the top. The list holds plain pointers into the tree and is only good while the tree
  // stands.
  if (block == nullptr || block->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) return;
  const INT count = block->GetSubBlockCount();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* sub = block->GetSubBlockAt(i);
    if (sub == nullptr || sub->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) continue;
    // A block is reported only when all three tests agree. One whose ConditionsCheckBeforeRun says
    // no is left out even if it is not configured.
    if (sub->IsUserConfigured() && sub->ConditionsCheckBeforeRun() && !sub->IsConfigured()) out.AddPtr(sub);
    // Outside the test above on purpose: the blocks below are searched even when this one is
    // configured or its gate is closed.
    CollectAssignmentUnconfigured(sub, out);
  }
}

// A condition that would yes: a temporary one of the class evaluated on the
// block. FALSE (with the condition's errors on the window) when it fails.
template <class TCondition>
BOOL EvaluateAssignmentCondition(CVOKWindow& window, CVOKInfoBlock* block, BOOL& result) {
  // There are two answers to keep apart: the return value says whether the evaluation worked,
  // result says what the condition decided. Callers must test the return value first, because
  // result is also FALSE after some failures. The condition is a local, so its errors are moved to
  // the window before it goes.
  TCondition condition;
  result = FALSE;
  if (!condition.Evaluate(block, result)) return window.ErrorFailFrom(&condition);
  return TRUE;
}

}  // namespace

// --- The guide -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIGVOKAssignment, CVOKWindowGuide)

CZIGVOKAssignment::CZIGVOKAssignment(DWORD classId, DWORD titleTextId, BOOL finishAtLastStepOnly)
    : CVOKWindowGuide(FALSE, classId, RUNTIME_CLASS(CZPVOKAssignment), titleTextId, finishAtLastStepOnly) {}

// Finds the step's class by its ID at run time, so this code need not name the class. An unknown
// ID and a failed AddStep both set the error here and return null, which is why callers just
// return FALSE.
CVOKWindowStep* CZIGVOKAssignment::AddRegisteredStep(const CString& name, DWORD stepClassId, const CVOKLookup& lookup) {
  CVOKPtrRuntimeClass stepClass;
  const CRuntimeClass* runtimeClass = stepClass.SetFromClassID(stepClassId);
  CVOKWindowStep* step = runtimeClass != nullptr ? AddStep(name, runtimeClass, lookup, -1) : nullptr;
  if (step == nullptr) ErrorFail();
  return step;
}

// Adds the steps in the order name, logon, conditions, policies, exceptions, schedule, objects.
// The switches are read here, so they must be set before the guide reads its configuration. A
// failure ends the assembly at once, and the steps added so far are not taken back.
BOOL CZIGVOKAssignment::BuildSteps(CVOKInfoBlock* block) {
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, block);
  if (assignment == nullptr) return ErrorFail();

  // The blocks the assignment's exclusions name are read first.
  if (auto* exclusions = DYNAMIC_DOWNCAST(CVOKArrayLookup, assignment->GetDataItem(u"LookupExclusions"))) {
    for (INT i = 0; i < exclusions->GetCount(); ++i) {
      CVOKLookup* lookup = exclusions->GetAt(i);
      // An empty entry, or a lookup that finds no block, is passed over; only a block that is
      // found and cannot be read ends the assembly.
      if (lookup == nullptr) continue;
      auto* excluded = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(assignment, *lookup, FALSE));
      if (excluded == nullptr) continue;
      if (!VOKConfigReadIfNeeded(*excluded, CString(), TRUE)) return ErrorFailFrom(excluded);
    }
    // Drops what the lookups left on the assignment, since an exclusion that finds nothing is no
    // failure here.
    assignment->ClearErrors();
  }
  // Checked before any step is added, because the objects page cannot work without the interval
  // log.
  if (assignment->GetIntervalLog() == nullptr) return ErrorFail();

  if (m_nameStep.GetValue()) {
    if (AddStep(CString(u"StepName"), RUNTIME_CLASS(CZWGVOKAssignmentName), CVOKLookup(), -1) == nullptr) {
      return ErrorFail();
    }
  }
  // No switch governs this page; the class of the assignment alone decides.
  if (assignment->IsKindOf(RUNTIME_CLASS(CZPVOKAssignmentExchangePublicFolders))) {
    CVOKWindowStep* logon =
        AddRegisteredStep(CString(u"StepPublicFolderMailboxLogon"), kPublicFolderLogonStepClassID,
                          AssignmentLookup(CString(u"AssignmentExchangePublicFolders.ADUserMailSession")));
    if (logon == nullptr) return FALSE;
    // The step was created from a number, so its class has to be confirmed before the flag can be
    // set on it.
    auto* publicFolders = DYNAMIC_DOWNCAST(CZWGVOKMailboxLogonPublicFolders, logon);
    if (publicFolders == nullptr) return ErrorFail();
    // The logon step's own flag starts cleared in this guide.
    publicFolders->SetFlag(FALSE);
  }
  if (m_conditionsStep.GetValue()) {
    auto* conditions = DYNAMIC_DOWNCAST(
        CZWGVOKAssignmentConditions,
        AddStep(CString(u"StepConditions"), RUNTIME_CLASS(CZWGVOKAssignmentConditions), CVOKLookup(), -1));
    if (conditions == nullptr) return ErrorFail();
    // A text ID of zero makes the page skip its question about enabling no condition.
    conditions->SetPromptTextID(m_conditionsPrompt.GetValue());
  }
  if (m_policySteps.GetValue() && !AddPolicySteps(assignment)) return FALSE;
  if (m_exceptionsStep.GetValue()) {
    // Only an assignment with exceptions the user configures gets the page.
    CZIBVOKLookupSubBlocks collection;
    // The local collection backs the result, so exceptions must not be used beyond this block.
    CZIBVOKLookupSubBlocks* exceptions = VOKFindSubBlocksByLookup(
        assignment, AssignmentLookup(CString(u"SubBlocks!Class=Exception!UserConfigured=Yes")), &collection, FALSE);
    // Finding no exceptions is a normal outcome, so errors from the search must not stay on the
    // assignment.
    assignment->ClearErrors();
    if (exceptions != nullptr && exceptions->GetMemberCount() > 0) {
      if (AddStep(CString(u"StepExceptions"), RUNTIME_CLASS(CZWGVOKAssignmentExceptions), CVOKLookup(), -1) ==
          nullptr) {
        return ErrorFail();
      }
    }
  }
  if (m_scheduleSteps.GetValue()) {
    // The schedule pages edit the assignment's schedule: from the step, up
    // to this guide, its edited block, its "Schedule".
    const CVOKLookup schedule =
        AssignmentLookup(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(GetClassID()).c_str()) +
                         CString(u".InfoBlock.Schedule"));
    // The calls run from left to right and stop at the first failure, whose error
    // AddRegisteredStep has already set.
    if (AddRegisteredStep(CString(u"StepScheduleType"), kScheduleTypeStepClassID, schedule) == nullptr ||
        AddRegisteredStep(CString(u"StepScheduleOnce"), kScheduleOnceStepClassID, schedule) == nullptr ||
        AddRegisteredStep(CString(u"StepScheduleRecurring"), kScheduleRecurringStepClassID, schedule) == nullptr) {
      return FALSE;
    }
    // Only the page of the chosen schedule type is shown.
    const struct {
      const char16_t* step;
      DWORD type;
    } pages[] = {{u"StepScheduleOnce", 1}, {u"StepScheduleRecurring", 2}};
    // Each page gets a condition that compares the chosen ScheduleType with its own number. With
    // type 2 the test for StepScheduleOnce is 2 = 1 and fails, while the one for
    // StepScheduleRecurring is 2 = 2 and holds. A type of 0 matches neither page.
    for (const auto& page : pages) {
      const mDWORD type(page.type);
      const CVOKPtrAutoDeleteObject value(&type);
      CVOKPtrAutoDeleteObject condition;
      condition.HoldObject(
          new CZCVOKDataItemEquals(AssignmentLookup(CString(u"Assignment.ConditionSchedule.ScheduleType")), value),
          TRUE);
      if (AddStepCondition(CString(page.step), condition, CVOKLookup()) == nullptr) return ErrorFail();
    }
  }
  // Added whatever the switches say, so every guide built here has the objects page.
  auto* summary = DYNAMIC_DOWNCAST(
      CZWGVOKAssignmentSummaryObjects,
      AddStep(CString(u"StepSummaryObjects"), RUNTIME_CLASS(CZWGVOKAssignmentSummaryObjects), CVOKLookup(), -1));
  if (summary == nullptr) return ErrorFail();
  // The guide's setting is copied to the page at this moment; a change to the guide afterwards
  // does not reach the page.
  summary->SetFailWhenEmpty(m_failWhenNoObjects.GetValue());
  return TRUE;
}

// The steps must exist before the base class reads, as must the lookups that AddPolicySteps
// registers for reading.
BOOL CZIGVOKAssignment::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (!BuildSteps(block)) return FALSE;
  return CVOKWindowGuide::ReadListedConfigs(block, parent);
}

BOOL CZIGVOKAssignment::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, block);
  if (assignment == nullptr) return ErrorFail();
  CZCVOKSchedule& schedule = assignment->GetSchedule();
  // The schedule is validated before the base class writes, so an invalid one stops the guide with
  // the schedule's own error. The check does not depend on whether the schedule pages were shown.
  if (!schedule.ValidateForEditing(parent)) return ErrorFailFrom(&schedule);
  return CVOKWindowGuide::WriteListedConfigs(block, parent);
}

// Adds one page for each process below the assignment that can hold policies; with no such process
// it adds none and succeeds.
BOOL CZIGVOKAssignment::AddPolicySteps(CVOKInfoBlock* block) {
  if (block == nullptr) return ErrorFail();
  CVOKArrayPtr attachments;
  VOKCollectSubBlocksOfClass(*block, RUNTIME_CLASS(CZPVOKObjectWithPolicies), attachments, TRUE, TRUE);
  for (INT i = 0; i < attachments.GetCount(); ++i) {
    // The cast relies on the collection above, which asked for blocks of this class only.
    auto* attachment = static_cast<CZPVOKObjectWithPolicies*>(attachments.GetAt(i));
    // Both names derive from the process's name: a process called Move gets the step MoveStep with
    // the sub-block MoveTemp. CZWGVOKAssignmentPolicies builds the "Temp" name again to find the
    // block, so the suffix must stay the same in both places.
    const CString name = attachment->GetName().GetCString();
    const CString tempName = name + CString(u"Temp");
    const CString stepName = name + CString(u"Step");
    // From the step: up to this guide, its edited block, the process.
    CString head =
        CString(u"Parent!Class=") + CString::FromAscii(std::to_string(GetClassID()).c_str()) + CString(u".InfoBlock.");
    // Unlike the other pages in this assembly, which edit the assignment or its schedule, this one
    // edits the process, so its lookup goes on from the assignment to the process by name.
    CVOKWindowStep* step =
        AddStep(stepName, RUNTIME_CLASS(CZWGVOKAssignmentPolicies), AssignmentLookup(head + name), -1);
    if (step == nullptr) return ErrorFail();
    // The temporary block lists the policies of the kind the process holds.
    CVOKInfoBlock* temp = step->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, tempName, -1);
    if (temp == nullptr) return ErrorFail();
    // The source object of the process's selection determines what the temporary block lists, so
    // what is offered fits what can be selected.
    temp->SetSubBlockClassMode2(attachment->GetPoliciesSelected().GetSourceObject());
    // The block lives below the step, but its parent link leads to the process.
    temp->SetParentLink(attachment);
    // Registers the temporary block with the guide for reading. The path runs from the guide
    // through its steps, as in WindowWizardSteps.MoveStep.MoveTemp, so both names must match those
    // used above.
    AddReadConfigLookup(AssignmentLookup(CString(u"WindowWizardSteps.") + stepName + CString(u".") + tempName), TRUE,
                        TRUE);
  }
  return TRUE;
}

// --- Run now -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIGVOKAssignmentRunNow, CZIGVOKAssignment)

CZIGVOKAssignmentRunNow::CZIGVOKAssignmentRunNow(DWORD classId) : CZIGVOKAssignment(classId, kTitleTextID, TRUE) {
  // The optional pages are turned off here, in the constructor, because BuildSteps consults the
  // switches later. The objects page remains, as does the logon page for a public-folder
  // assignment.
  SetConditionsStep(FALSE);
  SetExceptionsStep(FALSE);
  SetPolicySteps(FALSE);
  SetScheduleSteps(FALSE);
  SetNameStep(FALSE);
  // With nothing to process the objects page then fails with an error, where the ordinary guide
  // shows a message and cancels.
  SetFailWhenNoObjects(TRUE);
  SetKeepOwnBlock(TRUE);
}

BOOL CZIGVOKAssignmentRunNow::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, block);
  if (assignment == nullptr) return ErrorFail();
  // Builds the steps itself and later calls CVOKWindowGuide directly. Going through
  // CZIGVOKAssignment::ReadListedConfigs would run BuildSteps a second time.
  if (!BuildSteps(assignment)) return FALSE;
  // Comes after BuildSteps so that the run follows the objects page.
  if (AddStepProcessRun(CString(u"Process"), assignment, kProcessTextID, CVOKLookup()) == nullptr) return ErrorFail();
  // Sets the schedule type to 0, which is neither of the numbers the schedule pages stand for. If
  // the item is missing or of another type, the step is skipped without an error.
  if (auto* type = DYNAMIC_DOWNCAST(mDWORD, assignment->GetSchedule().GetDataItem(u"ScheduleType"))) type->SetValue(0);
  return CVOKWindowGuide::ReadListedConfigs(block, parent);
}

// --- The name ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWGVOKAssignmentName, CVOKWindowStep)

CZWGVOKAssignmentName::CZWGVOKAssignmentName()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPVOKAssignment), kTemplate, kTitleTextID) {
  AddItemEdit(kDescriptionEdit, AssignmentPath(u"Description"), 0);
  AddItemEdit(kNameEdit, AssignmentPath(u"DisplayName"), 0);
  // Makes the Next button depend on the name; the description has no such tie and may stay empty.
  GetDependsOn().Add(CVOKWindowGuide::kNext, kNameEdit, 0);
}

BOOL CZWGVOKAssignmentName::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, block);
  if (assignment == nullptr) return FALSE;
  const CVOKObject* name = assignment->GetDataItem(u"DisplayName");
  // A missing item and an empty one count alike as no name. This comes before the uniqueness test,
  // so an empty name gets its own message.
  if (name == nullptr || name->IsEmpty()) return ErrorFailContext(kEmptyNameCode);
  BOOL unique = FALSE;
  // A failed evaluation leaves through here with the condition's errors on the page; only a
  // completed one reaches the test of its answer below.
  if (!EvaluateAssignmentCondition<CZCVOKInfoBlockSubBlockDisplayNameIsUnique>(*this, assignment, unique)) return FALSE;
  if (!unique) return ErrorFailCode(kNameNotUniqueCode, 0, assignment);
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- Conditions and exceptions -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWGVOKAssignmentConditions, CVOKWindowStep)

CZWGVOKAssignmentConditions::CZWGVOKAssignmentConditions()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPVOKAssignment), kTemplate, kTitleTextID) {
  // The filter takes the conditions marked as user-configured; the exceptions page differs from
  // this one only in the class it asks for.
  AddAssignmentCheckedList(*this, kList, kDescription, u"SubBlocks!Class=Condition!UserConfigured=Yes");
}

BOOL CZWGVOKAssignmentConditions::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  // The question is asked only if the guide supplied a text and no condition is enabled. Any reply
  // but Yes ends as cancelled, not as an error.
  if (m_promptText.GetValue() != 0) {
    BOOL any = FALSE;
    if (!EvaluateAssignmentCondition<CZCVOKInfoBlockSubBlocksUserConfiguredEnabledCondition>(*this, block, any))
      return FALSE;
    if (!any && VOKShowMessageBoxYesNo(*block, m_promptText.GetValue()) != IDYES) return ErrorFailCancelled();
  }
  // The collection covers the whole tree below the assignment and can hold blocks of other
  // classes. Only the first condition among them stops this page, and the error carries that
  // block.
  CVOKArrayPtr unconfigured;
  CollectAssignmentUnconfigured(block, unconfigured);
  for (INT i = 0; i < unconfigured.GetCount(); ++i) {
    auto* sub = static_cast<CVOKInfoBlock*>(unconfigured.GetAt(i));
    if (sub->IsKindOf(RUNTIME_CLASS(CVOKCondition))) return ErrorFailCode(kConditionNotConfiguredCode, 0, sub);
  }
  // An assignment on PST files must name at least one file or folder. The check is whether the
  // specific-file condition, or one of the folder conditions, passes ConditionsCheckBeforeRun.
  if (block->IsKindOf(RUNTIME_CLASS(CZPVOKAssignmentPSTFiles))) {
    auto* specific = DYNAMIC_DOWNCAST(CZCVOKPSTFileSpecific,
                                      block->GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZCVOKPSTFileSpecific), TRUE));
    if (specific == nullptr) return ErrorFail();
    CVOKArrayPtr folders;
    VOKCollectSubBlocksOfClass(*block, RUNTIME_CLASS(CZCVOKPSTFileBelongsToFileFolder), folders, FALSE, TRUE);
    BOOL named = specific->ConditionsCheckBeforeRun();
    // Stops at the first folder condition that counts. If the file condition says no and the
    // second of three folders says yes, the third is not asked.
    for (INT i = 0; !named && i < folders.GetCount(); ++i) {
      named = static_cast<CVOKInfoBlock*>(folders.GetAt(i))->ConditionsCheckBeforeRun();
    }
    if (!named) return ErrorFailContext(kPSTFilesOrFolderCode);
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

IMPLEMENT_DYNCREATE(CZWGVOKAssignmentExceptions, CVOKWindowStep)

CZWGVOKAssignmentExceptions::CZWGVOKAssignmentExceptions()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPVOKAssignment), kTemplate, kTitleTextID) {
  AddAssignmentCheckedList(*this, kList, kDescription, u"SubBlocks!Class=Exception!UserConfigured=Yes");
}

BOOL CZWGVOKAssignmentExceptions::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  CVOKArrayPtr unconfigured;
  CollectAssignmentUnconfigured(block, unconfigured);
  // No class is tested here, unlike on the conditions page: any unconfigured block stops the page,
  // and the first one collected is reported.
  if (unconfigured.GetCount() > 0) {
    return ErrorFailCode(kExceptionNotConfiguredCode, 0, static_cast<CVOKInfoBlock*>(unconfigured.GetAt(0)));
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

// --- Policies ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWGVOKAssignmentPolicies, CVOKWindowStep)

CZWGVOKAssignmentPolicies::CZWGVOKAssignmentPolicies()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPVOKObjectWithPolicies), kTemplate, kTitleTextID) {
  // The edited block of this page is the process, so the description climbs from there to the
  // assignment that holds it.
  AddItemListBoxCopy(kDescription, AssignmentPath(u"Parent!Class=Assignment"), 1002, FALSE);
  if (auto* item = GetItem(kDescription)) item->SetSourceEmptyAllowed(TRUE);
}

// Sets up the list at the first read and not in the constructor, because its source path contains
// the process's name, which is known only once the block is given.
BOOL CZWGVOKAssignmentPolicies::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* attachment = DYNAMIC_DOWNCAST(CZPVOKObjectWithPolicies, block);
  if (attachment == nullptr) return ErrorFail();
  // The policies offered: those the guide read into this step's temporary
  // block (named after the process), at every level.
  CString tempName = attachment->GetName().GetCString() + CString(u"Temp");
  // May be null when the step has no such sub-block; the list is still set up, and only the
  // automatic choice further down is left out.
  CVOKInfoBlock* temp = DYNAMIC_DOWNCAST(CVOKInfoBlock, FindSubBlock(tempName));
  CVOKLookup source;
  source.AddPathText(tempName + CString(u".SubBlocks!Class=Policy!MultipleLevels=YES"));
  // The page can be read more than once; the list, the buttons and the dependency are added the
  // first time only.
  if (GetItem(kPolicyList) == nullptr) {
    CZZVOKWindowList list;
    list.SetLookupSource(source);
    list.SetLookupDestination(AssignmentPath(u"PoliciesSelected"));
    list.SetType(2);
    // The process supplies the list's columns, so they have to be filled in before the list is
    // added.
    block->UpdateSummaryItems(&list.GetColumns());
    AddItemList(kPolicyList, list);
    for (const auto& [button, type] : {std::pair<DWORD, DWORD>{kNewButton, 1001}, {kEditButton, 1000}}) {
      if (CZZVOKWindowButton* item = AddItemButton(button, source, type, kPolicyList, 0, FALSE)) {
        item->SetInfoBlockListParent(FALSE);
      }
    }
    // Next depends on the policy list in the same way as it depends on the name on the name page.
    GetDependsOn().Add(CVOKWindowGuide::kNext, kPolicyList, 0);
  }
  // Comes before the automatic choice, so that the count below is taken after the base class has
  // read.
  if (!CVOKWindowStep::ReadListedConfigs(block, parent)) return FALSE;
  CVOKInfoBlocksAssociated& chosen = attachment->GetPoliciesSelected();
  // If nothing is chosen yet and exactly one policy is offered, it is chosen for the user. With
  // none or several on offer the selection stays empty, and an existing selection is not touched.
  if (chosen.GetCount() == 0 && temp != nullptr) {
    CVOKArrayPtr offered;
    VOKCollectSubBlocksOfClass(*temp, RUNTIME_CLASS(CZPVOKPolicy), offered, FALSE, TRUE);
    if (offered.GetCount() == 1 && chosen.AddAssociated(static_cast<CVOKObject*>(offered.GetAt(0))) == nullptr) {
      return ErrorFailFrom(&chosen);
    }
  }
  return TRUE;
}

// --- The objects ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWGVOKAssignmentSummaryObjects, CVOKWindowStep)

CZWGVOKAssignmentSummaryObjects::CZWGVOKAssignmentSummaryObjects()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPVOKAssignment), kTemplate, 0) {
  // The summary text is sized with the page; the list shows the objects
  // collected into the interval log.
  SetItemText(kSummary, CString());
  SetCtrlAutoSize(kSummary, FALSE, FALSE, FALSE, TRUE);
  CZZVOKWindowList list;
  // The same path is resolved again in ReadListedConfigs to find the list to fill, so the two must
  // stay alike for the control to show what was collected.
  list.SetLookupSource(AssignmentPath(u"AssignmentIntervalLog.AssociatedObjects"));
  list.SetIcons(TRUE);
  AddItemList(kObjectList, list);
}

BOOL CZWGVOKAssignmentSummaryObjects::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, block);
  if (assignment == nullptr) return ErrorFail();
  CZIBVOKAssignmentIntervalLog* log = assignment->GetIntervalLog();
  if (log == nullptr) return ErrorFail();
  // Clears the outcome of an earlier collection, so that an old status or error text does not
  // appear with the new list.
  log->SetStatus(0);
  log->SetErrorText(CString());
  auto* objects =
      DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated,
                       VOKFindByLookup(this, AssignmentPath(u"AssignmentIntervalLog.AssociatedObjects"), FALSE));
  if (objects == nullptr) return ErrorFail();
  // Each read starts from an empty list; otherwise going back and forth in the guide would collect
  // on top of the earlier objects.
  objects->SetSize(0);
  // The objects are collected as a run of the assignment collects them: by
  // the object kinds the layers above install, else by the collecting action.
  const VOKAssignmentObjectKinds& kinds = AssignmentObjectKinds();
  // The classes are set before collecting, so that the entries are created with them. With no
  // object class the list keeps the ones it has; with no record class from the hook it keeps its
  // own record class.
  if (const CRuntimeClass* objectClass = assignment->GetObjectClass()) {
    // The entries are of the assignment's objects, with their records.
    const CRuntimeClass* recordClass = kinds.recordClassOf != nullptr ? kinds.recordClassOf(objectClass) : nullptr;
    objects->SetClasses(objectClass, recordClass != nullptr ? recordClass : objects->GetRecordClass());
  }
  // The installed hook is used only when it exists and the assignment has an object class. In all
  // other cases the collecting action fills the same list.
  if (kinds.collectObjects != nullptr && assignment->GetObjectClass() != nullptr) {
    if (!kinds.collectObjects(assignment, assignment->GetObjectClass(), objects)) {
      // A collection that broke off may have added some objects; they are removed so that a
      // partial list is not taken for the result.
      objects->SetSize(0);
      return ErrorFailFrom(assignment);
    }
  } else if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKObjectsCollect)), assignment, objects,
                               nullptr)) {
    return ErrorPropagate();
  }
  if (objects->GetCount() == 0) {
    // An empty result never shows the page. With the fail flag set, it is an error with the
    // assignment's code, or 16000115 when that code is 0; without the flag, the user gets a
    // message and the guide ends as cancelled.
    const DWORD code = assignment->GetNoObjectsCode();
    if (m_failWhenEmpty.GetValue()) return ErrorFailContext(code != 0 ? code : 16000115);
    VOKShowMessageBoxInformation(*assignment, code);
    return ErrorFailCancelled();
  }
  // The page of the kind of objects: by the list's class, or by the class
  // of the objects the assignment processes.
  const struct {
    const CRuntimeClass* list;
    const CRuntimeClass* object;
    const char16_t* file;
    DWORD label;
    DWORD title;
  } kinds_[] = {
      {RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated), RUNTIME_CLASS(CZIBVOKExchangeMailbox),
       u"QK Summary Assignment Info Mailbox.dat", 15000793, 15000794},
      {RUNTIME_CLASS(CZIBVOKMapiPublicFoldersAssociated), RUNTIME_CLASS(CZIBVOKMapiPublicFolder),
       u"QK Summary Assignment Info PublicFolder.dat", 15000802, 15000803},
      {RUNTIME_CLASS(CZIBVOKPSTFilesAssociated), RUNTIME_CLASS(CZIBVOKPSTFile),
       u"QK Summary Assignment Info PSTFile.dat", 15000804, 15000805},
  };
  const CRuntimeClass* objectClass = assignment->GetObjectClass();
  // The first matching row wins. A list of CZIBVOKExchangeMailboxesAssociated, or an object class
  // derived from CZIBVOKExchangeMailbox, takes label 15000793 and title 15000794. If no row
  // matches, the label and title stay as they were.
  for (const auto& kind : kinds_) {
    if (!objects->IsKindOf(kind.list) && (objectClass == nullptr || !objectClass->IsDerivedFrom(kind.object))) continue;
    SetItemTextResource(kListLabel, kind.label);
    SetTitleTextID(kind.title);
    // The text is loaded only while m_summary is empty, so one set earlier is kept and a repeated
    // read does not load it again.
    if (m_summary.IsEmpty()) m_summary.SetCString(VOKResourcePagePlaceholder(CString(kind.file)));
    break;
  }
  // Set outside the loop, so a text already in m_summary is shown for other kinds of objects too,
  // and before the base class reads the page.
  SetItemText(kSummary, m_summary.GetCString());
  return CVOKWindowStep::ReadListedConfigs(block, parent);
}
