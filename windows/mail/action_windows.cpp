// The windows of the single-purpose mail actions: delete a message or an
// attachment, assign a category, set the expiry, change the subject, set
// importance or sensitivity, flag for follow-up, redirect hyperlinks, and move
// messages into PST files with the naming of those files.
//
// This file defines what action_windows.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/mail/resources/.
#include "windows/mail/action_windows.h"

#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/bodies/message_hyperlinks.h"
#include "mapiactions/messages/message_actions.h"
#include "mapiactions/messages/message_property_actions.h"
#include "mapiactions/messages/message_save.h"
#include "platform/ui/pickers.h"
#include "config/files/file_blocks.h"
#include "system/files/pst_files.h"
#include "windows/window_lookups.h"
#include "infoblock/block/block_display.h"

// Builds the windows of the mail actions by binding dialog controls, in each constructor, to named
// items of an action block. Radio buttons that share a path each carry the number stored when they
// are chosen; edit fields and check boxes pass kVOKNoSelectionIndex instead. GetDependsOn then
// ties fields to the control that governs them. Two windows go further: the expiry window steps in
// before its block is written, and the redirect window keeps a word of its own until a button
// moves it into the block's list.
IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageDelete, CVOKWindow)
CZWAVOKMapiMessageDelete::CZWAVOKMapiMessageDelete()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageDelete), kTemplate, 15000247) {
  // The two controls write one item: 23121 stands for 0 in Type and 23122 for 1, so choosing one
  // replaces the other.
  AddItem(23121, VOKEditedPath(u"Type"), 0);
  AddItem(23122, VOKEditedPath(u"Type"), 1);
}

IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentDelete, CVOKWindow)
CZWAVOKMapiAttachmentDelete::CZWAVOKMapiAttachmentDelete()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentDelete), kTemplate, 15000262) {
  // Type belongs to the attachment action here and has its own pair of controls, 23158 for 0 and
  // 23159 for 1.
  AddItem(23158, VOKEditedPath(u"Type"), 0);
  AddItem(23159, VOKEditedPath(u"Type"), 1);
}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageAssignToCategory, CVOKWindow)
CZWAVOKMapiMessageAssignToCategory::CZWAVOKMapiMessageAssignToCategory()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageCategoryAssign), kTemplate, 15000248) {
  AddItem(18110, VOKEditedPath(u"Category"), kVOKNoSelectionIndex);
  // Makes the OK button depend on the category field. It is the one dependency in these windows
  // that governs OK rather than another field.
  GetDependsOn().Add(IDOK, 18110, 0);
}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageSubjectModify, CVOKWindow)
CZWAVOKMapiMessageSubjectModify::CZWAVOKMapiMessageSubjectModify()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSubjectModify), kTemplate, 15000587) {
  AddItem(18318, VOKEditedPath(u"Text"), kVOKNoSelectionIndex);
  // The control ids do not run with the values: 23371 stands for 0, 23370 for 1 and 23372 for 2.
  // The block keeps the values, so exchanging them would change what a stored configuration
  // selects.
  AddItem(23371, VOKEditedPath(u"Type"), 0);
  AddItem(23370, VOKEditedPath(u"Type"), 1);
  AddItem(23372, VOKEditedPath(u"Type"), 2);
}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageFlag, CVOKWindow)
CZWAVOKMapiMessageFlag::CZWAVOKMapiMessageFlag()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageFlag), kTemplate, 15000580) {
  AddItemCombo(18314, VOKEditedPath(u"FlagText"), FALSE);
  CVOKArrayString texts;
  // The ids are listed singly because they are not consecutive: 15000571 is left out. A counting
  // loop from 15000570 to 15000577 would load eight texts instead of seven and put an extra one in
  // second place.
  for (DWORD id : {15000570u, 15000572u, 15000573u, 15000574u, 15000575u, 15000576u, 15000577u}) {
    CVOKString text;
    text.LoadResourceText(id, nullptr, FALSE);
    texts.Add(text.GetCString());
  }
  SetComboSelectionsArray(18314, texts);
  AddItem(23379, VOKEditedPath(u"FlagDateTimeSet"), kVOKNoSelectionIndex);
  // Controls 18316 and 18315 edit the same item, so a single stored value lies behind two fields.
  AddItem(18316, VOKEditedPath(u"FlagDateTime"), kVOKNoSelectionIndex);
  AddItem(18315, VOKEditedPath(u"FlagDateTime"), kVOKNoSelectionIndex);
  // The two date fields follow the check item 23379. Control 23364 has no item bound here and
  // appears only as a dependent.
  for (DWORD control : {18316u, 18315u, 23364u}) GetDependsOn().Add(control, 23379, 0);
  // The first control stands for 1 and the second for 0, the reverse of the usual order in these
  // windows.
  AddItem(23366, VOKEditedPath(u"FlagExistingOverwrite"), 1);
  AddItem(23367, VOKEditedPath(u"FlagExistingOverwrite"), 0);
}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageMoveToPST, CVOKWindow)
CZWAVOKMapiMessageMoveToPST::CZWAVOKMapiMessageMoveToPST()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageMoveToPSTFile), kTemplate, 15000422) {
  // PSTType splits the window in two: 0 goes with the single PST file below, 1 with the time
  // frame, folder and naming controls.
  AddItem(23265, VOKEditedPath(u"PSTType"), 0);
  AddItem(18187, VOKEditedPath(u"PSTFile.FullPath"), kVOKNoSelectionIndex);
  // The button finds its block by class, while the field above reaches the path text through the
  // item path PSTFile.FullPath.
  AddItemButton(23266, VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKPSTFile)), 1000, 0, 0, FALSE);
  AddItem(23267, VOKEditedPath(u"PSTType"), 1);
  AddItem(23268, VOKEditedPath(u"TimeFrame"), 0);
  AddItem(23269, VOKEditedPath(u"TimeFrame"), 1);
  AddItem(23270, VOKEditedPath(u"TimeFrame"), 2);
  AddItem(18188, VOKEditedPath(u"FileFolder.FullPath"), kVOKNoSelectionIndex);
  AddItemButton(23272, VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKFileFolder)), 1000, 0, 0, FALSE);
  // Carries an empty lookup and the class id of the naming window, where the other two buttons
  // carry a block class and 0. The naming window is built on the same action class as this one, so
  // its items are items of the same kind of block.
  AddItemButton(23281, CVOKLookup(), 1000, 0, CZWAVOKMapiMessageMoveToPSTNaming::kClassID, FALSE);
  GetDependsOn().Add(18187, 23265, 0);
  GetDependsOn().Add(23266, 23265, 0);
  // Everything that belongs to PSTType 1 hangs on its radio button 23267. A control added to that
  // half must be listed here too, or it will not follow the choice.
  for (DWORD control : {23268u, 23269u, 23270u, 18188u, 23272u, 23281u, 23271u, 23273u})
    GetDependsOn().Add(control, 23267, 0);
}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageMoveToPSTNaming, CVOKWindow)
CZWAVOKMapiMessageMoveToPSTNaming::CZWAVOKMapiMessageMoveToPSTNaming()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageMoveToPSTFile), kTemplate, 15000421) {
  // Value 2 is bound first, then 0 and 1. Only value 1, control 23277, has the custom prefix field
  // depending on it.
  AddItem(23307, VOKEditedPath(u"NamingPrefixType"), 2);
  AddItem(23276, VOKEditedPath(u"NamingPrefixType"), 0);
  AddItem(23277, VOKEditedPath(u"NamingPrefixType"), 1);
  AddItem(18189, VOKEditedPath(u"CustomNamingPrefix"), kVOKNoSelectionIndex);
  GetDependsOn().Add(18189, 23277, 0);
  // Mirrors the prefix group with items of its own, so prefix and suffix are chosen independently;
  // the custom suffix field follows value 1, control 23280.
  AddItem(23308, VOKEditedPath(u"NamingSuffixType"), 2);
  AddItem(23279, VOKEditedPath(u"NamingSuffixType"), 0);
  AddItem(23280, VOKEditedPath(u"NamingSuffixType"), 1);
  AddItem(18190, VOKEditedPath(u"CustomNamingSuffix"), kVOKNoSelectionIndex);
  GetDependsOn().Add(18190, 23280, 0);
}

// The importance and sensitivity windows: the condition windows showing the
// action.
IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageSetImportance, CZWCVOKMsgImportance)
CZWAVOKMapiMessageSetImportance::CZWAVOKMapiMessageSetImportance()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageImportanceSet), 15000249) {}

// Adds no items of its own; the controls come from the condition window it derives from, and only
// the class id, the action class and the title are given here.
IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageSetSensitivity, CZWCVOKMsgSensitivity)
CZWAVOKMapiMessageSetSensitivity::CZWAVOKMapiMessageSetSensitivity()
    : CVOKWindowClassOnTemplate(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSensitivitySet), 15000250) {}

// --- Expiry --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageExpirySet, CVOKWindow)

CZWAVOKMapiMessageExpirySet::CZWAVOKMapiMessageExpirySet()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageExpirySet), kTemplate, 15000599) {
  AddItem(kAmountEdit, VOKEditedPath(u"UnitsAmount"), kVOKNoSelectionIndex);
  AddItem(kRelativeRadio, VOKEditedPath(u"Type"), 0);
  AddItemCombo(kUnitsCombo, VOKEditedPath(u"UnitsType"), FALSE);
  // Value and text advance together: unit 0 shows text 15000122 and unit 3 shows 15000125.
  // WriteListedConfigs tests for unit 2, text 15000124, so a change in the order of units must be
  // made there as well.
  for (DWORD unit = 0; unit < 4; ++unit) AddComboSelection(kUnitsCombo, unit, 15000122 + unit);
  // A display only: never read back.
  GetOrCreateItem(18320, RUNTIME_CLASS(CZZVOKWindowItem));
  SetItemNoTransfer(18320);
  AddItem(kFixedRadio, VOKEditedPath(u"Type"), 1);
  // The date and time controls share the item DateTime, and both follow the fixed radio button,
  // whose Type value is 1.
  AddItem(kDate, VOKEditedPath(u"DateTime"), kVOKNoSelectionIndex);
  AddItem(kTime, VOKEditedPath(u"DateTime"), kVOKNoSelectionIndex);
  AddItem(23377, VOKEditedPath(u"ExistingOverwrite"), 1);
  AddItem(23378, VOKEditedPath(u"ExistingOverwrite"), 0);
  for (DWORD control : {kAmountEdit, kUnitsCombo, 18320u}) GetDependsOn().Add(control, kRelativeRadio, 0);
  for (DWORD control : {kDate, kTime}) GetDependsOn().Add(control, kFixedRadio, 0);
}

// Fails at once when the block is not an expiry action, before the base class has written
// anything. Otherwise it shows the note if it applies and leaves the writing, and the result, to
// the base class.
BOOL CZWAVOKMapiMessageExpirySet::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* action = DYNAMIC_DOWNCAST(CZAVOKMapiMessageExpirySet, block);
  if (action == nullptr) return ErrorFail();
  mDWORD units;
  // The read comes first, so units is compared only when it was filled. If UnitsType cannot be
  // read, the note is skipped and the write still goes ahead.
  if (action->ReadNamedValue(CString(u"UnitsType"), &units) && units.GetValue() == 2) {
    CVOKString note;
    note.LoadResourceText(kMonthsNote, action, FALSE);
    // The box has an OK button only and its result is not used, so the note informs but cannot
    // stop the write.
    VOKShowMessageBox(note.GetCString(), MB_OK | MB_ICONINFORMATION, parent);
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- Hyperlink redirect --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageHyperlinkRedirect, CVOKWindow)

CZWAVOKMapiMessageHyperlinkRedirect::CZWAVOKMapiMessageHyperlinkRedirect()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageHyperlinkRedirect), kTemplate, 15000554) {
  // Makes the member a named item of the window itself. The word being typed is therefore held
  // here, outside the edited block.
  AddDataItem(&m_editWordAdd, u"EditWordAdd", 0);
  AddItem(kWordEdit, VOKOwnItem(u"EditWordAdd"), kVOKNoSelectionIndex);
  AddItem(kWordsRadio, VOKEditedPath(u"RedirectType"), 0);
  AddItem(kDestinationEdit, VOKEditedPath(u"RedirectWordsDestination"), kVOKNoSelectionIndex);
  AddItemListBoxCopy(kWordList, VOKEditedPath(u"RedirectWordsSource"), 0, FALSE);
  // Both buttons work on RedirectWordsSource and name kWordList as their list; the codes 1003 and
  // 1011 tell removing from adding.
  AddItemButton(kRemoveButton, VOKEditedPath(u"RedirectWordsSource"), 1003, kWordList, 0, FALSE);
  AddItemButton(kAddButton, VOKEditedPath(u"RedirectWordsSource"), 1011, kWordList, 0, FALSE);
  // Links the add button to the edit field, which is how a typed word gets from the window's own
  // item into the block's list.
  SetButtonTransfersFrom(kAddButton, kWordEdit);
  AddItem(kEntireRadio, VOKEditedPath(u"RedirectType"), 1);
  AddItem(kEntireEdit, VOKEditedPath(u"RedirectEntireHyperlink"), kVOKNoSelectionIndex);
  for (DWORD control : {kWordEdit, kDestinationEdit, kWordList, kRemoveButton, kAddButton, 23348u, 23532u, 23535u})
    GetDependsOn().Add(control, kWordsRadio, 0);
  // A second dependency for the remove button: besides the words radio button it also follows the
  // list itself.
  GetDependsOn().Add(kRemoveButton, kWordList, 0);
  for (DWORD control : {kEntireEdit, 23351u}) GetDependsOn().Add(control, kEntireRadio, 0);
}
