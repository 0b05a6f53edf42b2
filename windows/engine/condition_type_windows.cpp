// The editor windows of the condition types: the word list of a words
// condition, the limit of a size condition and the test of a date condition.
// The concrete conditions' windows derive from them or use them as they are.
//
// This file defines what condition_type_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was.
#include "windows/engine/condition_type_windows.h"

#include "core/containers/array.h"
#include "engine/condition_types.h"
#include "infoblock/rules/action_condition.h"
#include "platform/ui/pickers.h"
#include "windows/window_lookups.h"

// Builds three dialog windows that edit a condition held in an info block: a list of words, a size
// limit and a date test. Each constructor ties controls to named data items of the edited block
// and records which controls depend on which others. Each read method then fits the window to the
// concrete condition, with its texts and, for words, the match kinds on offer, before it hands
// over to CVOKWindow. Only the date window adds a check of its own on writing.
IMPLEMENT_DYNCREATE(CZWCVOKTypeWords, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWCVOKTypeSize, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWCVOKTypeDate, CVOKWindow)

// --- Words ---------------------------------------------------------------------------------

CZWCVOKTypeWords::CZWCVOKTypeWords(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited != nullptr ? edited : RUNTIME_CLASS(CZCVOKTypeWords), templateId, titleTextId) {
  // The word being typed is a data item of the window, not of the condition, so it reaches the
  // block only by way of the word list.
  AddDataItem(&m_editWordAdd, u"EditWordAdd", 0);
  AddItem(kWordEdit, VOKOwnItem(u"EditWordAdd"), kVOKNoSelectionIndex);
  AddItemListBoxCopy(kWordList, VOKEditedPath(u"WordList"), 0, FALSE);
  AddItemButton(kRemoveButton, CVOKLookup(), 1003, kWordList, 0, FALSE);
  AddItemButton(kAddButton, CVOKLookup(), 1011, kWordList, 0, FALSE);
  // The Add button takes its word from the edit box, and the dependency below ties the button to
  // that same box.
  SetButtonTransfersFrom(kAddButton, kWordEdit);
  GetDependsOn().Add(kAddButton, kWordEdit, 0);
  GetDependsOn().Add(kRemoveButton, kWordList, 0);
  // The empty and not-empty tests (4 and 9) need no words.
  for (DWORD control : {kAddButton, kRemoveButton, kWordList, kWordEdit, kWordListLabel, kWordEditLabel})
    AddDependsOnSecond(control, kMatchKindCombo, CVOKArrayDWORD(4, 9));
  // Both options qualify how words are compared, so they follow the same rule as the word controls
  // and drop out for kinds 4 and 9.
  AddItem(kMatchCaseCheck, VOKEditedPath(u"MatchCase"), kVOKNoSelectionIndex);
  AddItem(kWildcardsCheck, VOKEditedPath(u"Wildcards"), kVOKNoSelectionIndex);
  AddDependsOnSecond(kMatchCaseCheck, kMatchKindCombo, CVOKArrayDWORD(4, 9));
  AddDependsOnSecond(kWildcardsCheck, kMatchKindCombo, CVOKArrayDWORD(4, 9));
  // Any or all words: only the contain tests (0 and 5) combine words.
  AddItem(kAnyRadio, VOKEditedPath(u"MatchType"), 0);
  // Both radio buttons share the one item MatchType: 0 stands for any word, 1 for all words.
  AddItem(kAllRadio, VOKEditedPath(u"MatchType"), 1);
  AddDependsOnFirst(kAnyRadio, kMatchKindCombo, CVOKArrayDWORD(0, 5));
  AddDependsOnFirst(kAllRadio, kMatchKindCombo, CVOKArrayDWORD(0, 5));
  GetDependsOn().Add(IDOK, kWordList, 5);
}

// The values are those of the list's selection for which the control is available; with (0, 5),
// kind 3 leaves it unavailable.
void CZWCVOKTypeWords::AddDependsOnFirst(DWORD controlId, DWORD listId, CVOKArrayDWORD values) {
  AddDependsOnAllowedValues(controlId, listId, values);
}

// The reverse of AddDependsOnFirst: the values given are those that make the control unavailable,
// so with (4, 9) kind 3 leaves it available.
void CZWCVOKTypeWords::AddDependsOnSecond(DWORD controlId, DWORD listId, CVOKArrayDWORD values) {
  AddDependsOnDisallowedValues(controlId, listId, values);
}

// Requires a words condition: a null block or one of another class fails here, before any control
// is changed.
BOOL CZWCVOKTypeWords::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* condition = DYNAMIC_DOWNCAST(CZCVOKTypeWords, block);
  if (condition == nullptr) return ErrorFail();
  // The kinds are offered afresh at each reading.
  if (CZZVOKWindowItem* old = GetItem(kMatchKindCombo)) GetItems().RemoveSubBlock(old);
  // The constructor's dependencies already name this combo by its control ID, though the item
  // itself is first created here. It has to be in place before the base class reads the window.
  AddItemCombo(kMatchKindCombo, VOKEditedPath(u"MatchStringType"), TRUE);
  const CVOKInfoBlock* owner = condition->GetParent();
  const bool inException = owner != nullptr && owner->IsKindOf(RUNTIME_CLASS(CVOKException));
  // A condition directly under an exception is offered kinds 0 to 4 only, any other kinds 0 to 9.
  // In an exception, then, 0 is the one kind that allows the any/all choice and 4 the one that
  // needs no words.
  const DWORD kinds = inException ? 5 : 10;
  // The kind is both the stored value and the offset of its text, so the texts must be numbered
  // consecutively: kind 3 shows kMatchKindText + 3.
  for (DWORD kind = 0; kind < kinds; ++kind) AddComboSelection(kMatchKindCombo, kind, kMatchKindText + kind);
  // A title given to the constructor wins; the condition's own title only fills in for 0.
  if (GetTitleTextID() == 0) SetTitleTextID(condition->GetEditorTitleTextID());
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- Size ----------------------------------------------------------------------------------

CZWCVOKTypeSize::CZWCVOKTypeSize(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited != nullptr ? edited : RUNTIME_CLASS(CZCVOKTypeSize), templateId, titleTextId) {
  // LimitType selects which limit applies, while MoreThan and LessThan are separate items, each
  // with its own edit box.
  AddItem(kMoreThanRadio, VOKEditedPath(u"LimitType"), 0);
  AddItem(kMoreThanEdit, VOKEditedPath(u"MoreThan"), kVOKNoSelectionIndex);
  AddItem(kLessThanRadio, VOKEditedPath(u"LimitType"), 1);
  AddItem(kLessThanEdit, VOKEditedPath(u"LessThan"), kVOKNoSelectionIndex);
  // One UnitsType serves both limits: 0 is kilobytes, 1 is megabytes.
  AddItem(kKilobytesRadio, VOKEditedPath(u"UnitsType"), 0);
  AddItem(kMegabytesRadio, VOKEditedPath(u"UnitsType"), 1);
  SetItemRadioOn(kMoreThanUnits);
  SetItemRadioOn(kLessThanUnits);
  GetDependsOn().Add(kMoreThanUnits, kMoreThanRadio, 0);
  GetDependsOn().Add(kMoreThanEdit, kMoreThanRadio, 0);
  GetDependsOn().Add(kLessThanUnits, kLessThanRadio, 0);
  GetDependsOn().Add(kLessThanEdit, kLessThanRadio, 0);
}

// Unlike the words window, this one accepts a block of another class and simply leaves the texts
// as they are.
BOOL CZWCVOKTypeSize::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (auto* condition = DYNAMIC_DOWNCAST(CZCVOKTypeSize, block)) {
    if (condition->GetWindowTextID() != 0) SetResourceTextID(condition->GetWindowTextID());
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- Date ----------------------------------------------------------------------------------

CZWCVOKTypeDate::CZWCVOKTypeDate(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited != nullptr ? edited : RUNTIME_CLASS(CZCVOKTypeDate), templateId, titleTextId) {
  AddItem(kOlderRadio, VOKEditedPath(u"Type"), CZCVOKTypeDate::kOlderThan);
  AddItem(kBeforeRadio, VOKEditedPath(u"Type"), CZCVOKTypeDate::kBefore);
  AddItem(kAfterRadio, VOKEditedPath(u"Type"), CZCVOKTypeDate::kAfter);
  AddItem(kRangeRadio, VOKEditedPath(u"Type"), CZCVOKTypeDate::kInRange);
  AddItem(kWithinRadio, VOKEditedPath(u"Type"), CZCVOKTypeDate::kWithinLast);
  AddItemCombo(kUnitsCombo, VOKEditedPath(u"UnitsType"), FALSE);
  AddItemCombo(kWithinUnitsCombo, VOKEditedPath(u"UnitsTypeWithin"), FALSE);
  // The index is the stored unit and also the position in kUnitTexts, so reordering that table
  // would change what saved conditions mean.
  for (DWORD unit = 0; unit < 4; ++unit) {
    AddComboSelection(kUnitsCombo, unit, kUnitTexts[unit]);
    AddComboSelection(kWithinUnitsCombo, unit, kUnitTexts[unit]);
  }
  AddItem(kUnitsEdit, VOKEditedPath(u"UnitsAmount"), kVOKNoSelectionIndex);
  AddItem(kWithinUnitsEdit, VOKEditedPath(u"UnitsAmountWithin"), kVOKNoSelectionIndex);
  // Date and time controls come in pairs bound to the same item, since one time value holds both
  // parts.
  AddItem(kBeforeDate, VOKEditedPath(u"BeforeDate"), kVOKNoSelectionIndex);
  AddItem(kBeforeTime, VOKEditedPath(u"BeforeDate"), kVOKNoSelectionIndex);
  AddItem(kAfterDate, VOKEditedPath(u"AfterDate"), kVOKNoSelectionIndex);
  AddItem(kAfterTime, VOKEditedPath(u"AfterDate"), kVOKNoSelectionIndex);
  AddItem(kRangeStartDate, VOKEditedPath(u"RangeStart"), kVOKNoSelectionIndex);
  AddItem(kRangeStartTime, VOKEditedPath(u"RangeStart"), kVOKNoSelectionIndex);
  AddItem(kRangeEndDate, VOKEditedPath(u"RangeEnd"), kVOKNoSelectionIndex);
  AddItem(kRangeEndTime, VOKEditedPath(u"RangeEnd"), kVOKNoSelectionIndex);
  for (DWORD control : {kUnitsCombo, kUnitsEdit, kUnitsLabel}) GetDependsOn().Add(control, kOlderRadio, 0);
  for (DWORD control : {kWithinUnitsCombo, kWithinUnitsEdit, kWithinUnitsLabel})
    GetDependsOn().Add(control, kWithinRadio, 0);
  GetDependsOn().Add(kBeforeTime, kBeforeRadio, 0);
  GetDependsOn().Add(kAfterTime, kAfterRadio, 0);
  for (DWORD control : {kRangeStartTime, kRangeEndTime, kRangeStartLabel, kRangeEndLabel})
    GetDependsOn().Add(control, kRangeRadio, 0);
}

BOOL CZWCVOKTypeDate::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (auto* condition = DYNAMIC_DOWNCAST(CZCVOKTypeDate, block)) {
    const CZCVOKTypeDate::DateTexts& texts = condition->GetDateTexts();
    // This order must match optionLabels entry by entry; it differs from the order in which the
    // constructor adds the radio buttons, with "within" third here.
    const DWORD labels[6] = {kHeadingLabel, kOlderRadio, kWithinRadio, kBeforeRadio, kAfterRadio, kRangeRadio};
    for (int i = 0; i < 6; ++i) {
      // A text number of 0 leaves that label as it is.
      if (texts.optionLabels[i] != 0) SetItemTextResource(labels[i], texts.optionLabels[i]);
    }
    if (texts.window != 0) SetResourceTextID(texts.window);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// For a range, the end must fall on a later day than the start; otherwise the write fails before
// the base class runs. Other test types skip the check.
BOOL CZWCVOKTypeDate::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (auto* condition = DYNAMIC_DOWNCAST(CZCVOKTypeDate, block);
      condition != nullptr && condition->GetType() == CZCVOKTypeDate::kInRange) {
    const CVOKTime& start = condition->GetRangeStart();
    const CVOKTime& end = condition->GetRangeEnd();
    // Gives each date a number that grows with the calendar; 13 and 32 exceed any month and day,
    // so the parts never overlap. 31 January 2024 gives 842047 and 1 February 2024 gives 842049.
    // The time of day is left out.
    const auto day = [](const CVOKTime& time) { return (time.GetYear() * 13 + time.GetMonth()) * 32 + time.GetDay(); };
    // Equal days are refused too, so a range from 09:00 to 17:00 on one day fails.
    if (day(end) <= day(start)) return ErrorFailCode(kRangeError, VOK_CODETYPE_FRAMEWORK);
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}
