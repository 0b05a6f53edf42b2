// The tabbed windows of the actions that save attachments or messages to
// files: save and move, and the advanced windows of the save actions, each in
// a plain form and forms for PST files, mailboxes and public folders, which
// differ in the option pages they put on their tabs.
//
// This file defines what save_action_windows.h declares.
#include "windows/mail/save_action_windows.h"

#include "dialog/wizard/window_step.h"
#include "mapi/messages/save_options.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/message_save.h"
#include "system/shares/storage_locations.h"
#include "windows/files/settings_windows.h"
#include "windows/mail/attachment_option_windows.h"
#include "windows/mail/message_option_windows.h"
#include "windows/window_lookups.h"

// Builds the tabbed windows that edit save and move actions from lists of named pages. A window's
// constructor chooses its pages, a list function puts them in tab order, and the constructor here
// adds them and points each page at the block it edits. The public-folder forms, except the
// advanced message one, also hide the "CreateStructure" box and convert the block: the flag
// becomes a location subfolder type before the tabbed window reads, and is turned back before it
// writes. Tab names matter beyond display, since the hiding finds its page by the name
// "Subfolder".
CVOKWindowSaveActionTabs::CVOKWindowSaveActionTabs(DWORD classId, const CRuntimeClass* action, DWORD titleTextId,
                                                   const std::vector<Tab>& tabs)
    : CVOKWindowTabbed(classId, action, titleTextId) {
  // Each page shows the action's block of the class it edits.
  for (const Tab& tab : tabs) {
    // A null page class falls back to CVOKWindowStep. The lookup is empty at first because the
    // class a page edits can be asked for only once the page exists.
    CVOKWindowStep* page =
        AddTab(CString(tab.name), tab.page != nullptr ? tab.page : RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1, 0);
    // A page that names no block class keeps the empty lookup given to AddTab, as there is no
    // class to search the action for.
    if (page != nullptr && page->GetInfoBlockClass() != nullptr) {
      page->SetLookup(VOKEditedOfClass(page->GetInfoBlockClass()));
    }
  }
}

// Can only work once the tabs have been added, so the derived constructors call it in their
// bodies, after the base constructor has run.
void CVOKWindowSaveActionTabs::HideCreateStructure(DWORD controlId) {
  // The name must match the one in the tab lists exactly. Without such a tab, or if the block
  // found is not a window, the cast gives null and nothing is hidden.
  auto* page = DYNAMIC_DOWNCAST(CVOKWindow, GetTabs().FindSubBlock(CString(u"Subfolder")));
  if (page != nullptr) page->SetItemVisible(controlId, FALSE);
}

namespace {

// The action's subfolder and location blocks; FALSE when it lacks one.
BOOL SaveOptionsOf(CVOKInfoBlock& action, CZIBVOKMapiObjectOptionsFileSubfolder*& subfolder,
                   CZIBVOKFileOptionsLocation*& location) {
  // DYNAMIC_DOWNCAST gives null both for a null pointer and for an object of another class, so
  // both output pointers are set on every path, even when the result is FALSE. Callers only borrow
  // the blocks and do not delete them.
  subfolder =
      DYNAMIC_DOWNCAST(CZIBVOKMapiObjectOptionsFileSubfolder,
                       action.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiObjectOptionsFileSubfolder), FALSE, TRUE));
  location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation,
                              action.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKFileOptionsLocation), FALSE, TRUE));
  // Both blocks are required because the conversions move one setting between them; with only one
  // there would be nowhere to put it.
  return subfolder != nullptr && location != nullptr ? TRUE : FALSE;
}

// The type the read conversion stores. The write conversion does not compare with it but with 1,
// so a change to this value must keep it different from 1 or the round trip breaks.
constexpr DWORD kStructureSubfolderType = 2;

}  // namespace

// Moves the flag rather than copying it. With CreateStructure on, Subfolder off and type 1, the
// block ends with CreateStructure off, Subfolder on and type 2. With CreateStructure off the
// location is left as it was. Returns TRUE in both cases; FALSE means a null block or a missing
// option block, with nothing changed.
BOOL VOKReadStructureAsLocationSubfolder(CVOKInfoBlock* block) {
  CZIBVOKMapiObjectOptionsFileSubfolder* subfolder = nullptr;
  CZIBVOKFileOptionsLocation* location = nullptr;
  // The null test must come first, since the block is dereferenced to make the reference that
  // SaveOptionsOf takes.
  if (block == nullptr || !SaveOptionsOf(*block, subfolder, location)) return FALSE;
  if (subfolder->GetCreateStructure().GetValue()) {
    // Both values are needed: the write conversion looks at the type only while Subfolder is on. A
    // type already stored in the location is overwritten.
    location->GetSubfolder().SetValue(TRUE);
    location->GetSubfolderType().SetValue(kStructureSubfolderType);
    // Clearing the flag leaves the setting in one place only and makes a second call harmless,
    // since it then finds nothing to convert.
    subfolder->GetCreateStructure().SetValue(FALSE);
  }
  return TRUE;
}

// The reverse of VOKReadStructureAsLocationSubfolder, with three cases. Subfolder off clears
// CreateStructure; Subfolder on with type 1 is an ordinary location subfolder and changes nothing;
// Subfolder on with another type becomes CreateStructure. After a read that gave Subfolder on and
// type 2, this restores CreateStructure on and Subfolder off.
BOOL VOKWriteLocationSubfolderAsStructure(CVOKInfoBlock* block) {
  CZIBVOKMapiObjectOptionsFileSubfolder* subfolder = nullptr;
  CZIBVOKFileOptionsLocation* location = nullptr;
  if (block == nullptr || !SaveOptionsOf(*block, subfolder, location)) return FALSE;
  // Subfolder is tested before the type because the type is not reset below. A block with
  // Subfolder off may still hold type 2 from an earlier round, and that must not turn
  // CreateStructure on again.
  if (!location->GetSubfolder().GetValue()) {
    subfolder->GetCreateStructure().SetValue(FALSE);
  } else if (location->GetSubfolderType().GetValue() != 1) {
    // Subfolder is switched off as CreateStructure goes on, so the stored block does not ask for
    // both. The type keeps its value.
    location->GetSubfolder().SetValue(FALSE);
    subfolder->GetCreateStructure().SetValue(TRUE);
  }
  return TRUE;
}

namespace {

using Tabs = std::vector<CVOKWindowSaveActionTabs::Tab>;

// The tabs of the four families, with the pages each form gives.
Tabs AttachmentTabs(const CRuntimeClass* location, const CRuntimeClass* filename) {
  // The list fixes the tab order. A Tab holds only pointers, which stay valid because the names
  // are string literals and the pages are static runtime classes.
  return {{u"Location", location},
          {u"Subfolder", RUNTIME_CLASS(CZWTVOKAttOptionsSubfolder)},
          {u"Filename", filename},
          {u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)},
          {u"CommandLine", RUNTIME_CLASS(CZWTVOKAttOptionsCommandLine)}};
}

// The advanced windows have no "Location" tab, so here it is the subfolder page that varies with
// the form, while AttachmentTabs keeps that page fixed and varies the location.
Tabs AttachmentAdvancedTabs(const CRuntimeClass* subfolder, const CRuntimeClass* filename) {
  return {{u"Subfolder", subfolder},
          {u"Filename", filename},
          {u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)},
          {u"CommandLine", RUNTIME_CLASS(CZWTVOKAttOptionsCommandLine)}};
}

// Same order as AttachmentTabs but without the "CommandLine" tab, and with the message version of
// the subfolder page.
Tabs MessageTabs(const CRuntimeClass* location, const CRuntimeClass* filename) {
  return {{u"Location", location},
          {u"Subfolder", RUNTIME_CLASS(CZWTVOKMsgOptionsSubfolder)},
          {u"Filename", filename},
          {u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)}};
}

// The shortest list, with neither "Location" nor "CommandLine". Its callers choose the subfolder
// and filename pages.
Tabs MessageAdvancedTabs(const CRuntimeClass* subfolder, const CRuntimeClass* filename) {
  return {
      {u"Subfolder", subfolder}, {u"Filename", filename}, {u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)}};
}

// IsKindOf also accepts classes derived from the action. A null block gives false, so callers need
// no test of their own.
bool IsKindOfAction(const CVOKInfoBlock* block, const CRuntimeClass* action) {
  return block != nullptr && block->IsKindOf(action);
}

// The "CreateStructure" boxes of the subfolder pages.
constexpr DWORD kAttachmentStructureCheck = 23133;
// Control ids belong to a page's dialog, so each family passes the id that fits its own subfolder
// page to HideCreateStructure.
constexpr DWORD kMessageStructureCheck = 23210;

}  // namespace

// A null block or one of another class fails before anything is converted.
BOOL CVOKWindowSaveActionTabs::ReadPublicFolderConfigs(CVOKInfoBlock* block, CVOKObject* parent,
                                                       const CRuntimeClass* action) {
  if (!IsKindOfAction(block, action)) return ErrorFail();
  // The conversion comes before the base read so that the pages start from the converted values.
  // Its result is not used: a block without the two option blocks is still read, unconverted.
  VOKReadStructureAsLocationSubfolder(block);
  // Named with its class on purpose: an unqualified call would be virtual, land in the
  // public-folder override and come back here without end.
  return CVOKWindowTabbed::ReadListedConfigs(block, parent);
}

// Makes the same class test as the read side, so a block that could not be read through this form
// is not written through it either.
BOOL CVOKWindowSaveActionTabs::WritePublicFolderConfigs(CVOKInfoBlock* block, CVOKObject* parent,
                                                        const CRuntimeClass* action) {
  if (!IsKindOfAction(block, action)) return ErrorFail();
  // The base write is handed the block after the conversion, with the subfolder type already
  // turned back into CreateStructure.
  VOKWriteLocationSubfolderAsStructure(block);
  return CVOKWindowTabbed::WriteListedConfigs(block, parent);
}

// --- Attachments ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentSave, CVOKWindowTabbed)
CZWAVOKMapiAttachmentSave::CZWAVOKMapiAttachmentSave()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15000275,
          AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationSave), RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {}

// Replaces both the location and the filename page; action and title stay those of the plain form.
// The macro names the plain window as base, so runtime class tests count this form as one of its
// kind.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentSavePST, CZWAVOKMapiAttachmentSave)
CZWAVOKMapiAttachmentSavePST::CZWAVOKMapiAttachmentSavePST()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15000275,
                      AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationSavePST),
                                     RUNTIME_CLASS(CZWTVOKAttOptionsFilenamePST))) {}

// Only the location page differs from the plain form; the filename page is shared with it.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentSaveMailbox, CZWAVOKMapiAttachmentSave)
CZWAVOKMapiAttachmentSaveMailbox::CZWAVOKMapiAttachmentSaveMailbox()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15000275,
                      AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationSaveMailbox),
                                     RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentSavePublicFolder, CZWAVOKMapiAttachmentSave)
CZWAVOKMapiAttachmentSavePublicFolder::CZWAVOKMapiAttachmentSavePublicFolder()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15000275,
                      AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationSavePublicFolder),
                                     RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {
  // The choice is offered through the location's subfolder type in this form, so the box would be
  // a second control for the same setting.
  HideCreateStructure(kAttachmentStructureCheck);
}

// The class passed must be the one given to the constructor, or the window would refuse its own
// action's block.
BOOL CZWAVOKMapiAttachmentSavePublicFolder::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return ReadPublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiAttachmentSave));
}
BOOL CZWAVOKMapiAttachmentSavePublicFolder::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return WritePublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiAttachmentSave));
}

// Derives from the save window but passes its own action, title and location page. The constructor
// called takes the tab list, so the save window's default tabs are not added as well.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentMove, CZWAVOKMapiAttachmentSave)
CZWAVOKMapiAttachmentMove::CZWAVOKMapiAttachmentMove()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentMove), 15000276,
          AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationMove), RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {}

// The filename page is the same PST page that the save form uses; only the location page is
// special to moving.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentMovePST, CZWAVOKMapiAttachmentMove)
CZWAVOKMapiAttachmentMovePST::CZWAVOKMapiAttachmentMovePST()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentMove), 15000276,
                      AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationMovePST),
                                     RUNTIME_CLASS(CZWTVOKAttOptionsFilenamePST))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentMoveMailbox, CZWAVOKMapiAttachmentMove)
CZWAVOKMapiAttachmentMoveMailbox::CZWAVOKMapiAttachmentMoveMailbox()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentMove), 15000276,
                      AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationMoveMailbox),
                                     RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {}

// Repeats the public-folder handling of the save form, because it derives from the plain move
// window and inherits none of it.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentMovePublicFolder, CZWAVOKMapiAttachmentMove)
CZWAVOKMapiAttachmentMovePublicFolder::CZWAVOKMapiAttachmentMovePublicFolder()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentMove), 15000276,
                      AttachmentTabs(RUNTIME_CLASS(CZWTVOKAttOptionsLocationMovePublicFolder),
                                     RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {
  HideCreateStructure(kAttachmentStructureCheck);
}

// Checks for the move action, unlike the save form, which checks for CZAVOKMapiAttachmentSave.
BOOL CZWAVOKMapiAttachmentMovePublicFolder::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return ReadPublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiAttachmentMove));
}
BOOL CZWAVOKMapiAttachmentMovePublicFolder::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return WritePublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiAttachmentMove));
}

// The plain advanced window shows the plain subfolder page.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentAdvanced, CVOKWindowTabbed)
CZWAVOKMapiAttachmentAdvanced::CZWAVOKMapiAttachmentAdvanced()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15001752,
          AttachmentAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolder), RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {
}

// Takes PST pages for both subfolder and filename, and edits the save action under the title of
// the advanced windows.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentAdvancedPST, CZWAVOKMapiAttachmentAdvanced)
CZWAVOKMapiAttachmentAdvancedPST::CZWAVOKMapiAttachmentAdvancedPST()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15001752,
                      AttachmentAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderPST),
                                             RUNTIME_CLASS(CZWTVOKAttOptionsFilenamePST))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentAdvancedMailbox, CZWAVOKMapiAttachmentAdvanced)
CZWAVOKMapiAttachmentAdvancedMailbox::CZWAVOKMapiAttachmentAdvancedMailbox()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15001752,
                      AttachmentAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderMailbox),
                                             RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {}

// The conversion needs the action's location block even though this window has no "Location" tab.
IMPLEMENT_DYNCREATE(CZWAVOKMapiAttachmentAdvancedPublicFolder, CZWAVOKMapiAttachmentAdvanced)
CZWAVOKMapiAttachmentAdvancedPublicFolder::CZWAVOKMapiAttachmentAdvancedPublicFolder()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 15001752,
                      AttachmentAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderPublicFolder),
                                             RUNTIME_CLASS(CZWTVOKAttOptionsFilename))) {
  HideCreateStructure(kAttachmentStructureCheck);
}

// The advanced windows edit the save action, so the class tested is CZAVOKMapiAttachmentSave here
// too.
BOOL CZWAVOKMapiAttachmentAdvancedPublicFolder::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return ReadPublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiAttachmentSave));
}
BOOL CZWAVOKMapiAttachmentAdvancedPublicFolder::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return WritePublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiAttachmentSave));
}

// --- Messages ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageSave, CVOKWindowTabbed)
CZWAVOKMapiMessageSave::CZWAVOKMapiMessageSave()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15000274,
          MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSave), RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {}

// As with attachments, the PST form changes the filename page as well as the location page.
IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageSavePST, CZWAVOKMapiMessageSave)
CZWAVOKMapiMessageSavePST::CZWAVOKMapiMessageSavePST()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15000274,
          MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSavePST), RUNTIME_CLASS(CZWTVOKMsgOptionsFilenamePST))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageSaveMailbox, CZWAVOKMapiMessageSave)
CZWAVOKMapiMessageSaveMailbox::CZWAVOKMapiMessageSaveMailbox()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15000274,
          MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSaveMailbox), RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageSavePublicFolder, CZWAVOKMapiMessageSave)
CZWAVOKMapiMessageSavePublicFolder::CZWAVOKMapiMessageSavePublicFolder()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15000274,
                      MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationSavePublicFolder),
                                  RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {
  // Uses the message id, since MessageTabs puts CZWTVOKMsgOptionsSubfolder on the "Subfolder" tab.
  HideCreateStructure(kMessageStructureCheck);
}

BOOL CZWAVOKMapiMessageSavePublicFolder::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return ReadPublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiMessageSave));
}
BOOL CZWAVOKMapiMessageSavePublicFolder::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return WritePublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiMessageSave));
}

// The action class is CZAVOKMapiMessageMoveToFile; the overrides of the public-folder form below
// must name the same one.
IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageMove, CZWAVOKMapiMessageSave)
CZWAVOKMapiMessageMove::CZWAVOKMapiMessageMove()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile), 15000433,
          MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMove), RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageMovePST, CZWAVOKMapiMessageMove)
CZWAVOKMapiMessageMovePST::CZWAVOKMapiMessageMovePST()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile), 15000433,
          MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMovePST), RUNTIME_CLASS(CZWTVOKMsgOptionsFilenamePST))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageMoveMailbox, CZWAVOKMapiMessageMove)
CZWAVOKMapiMessageMoveMailbox::CZWAVOKMapiMessageMoveMailbox()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile), 15000433,
          MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMoveMailbox), RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageMovePublicFolder, CZWAVOKMapiMessageMove)
CZWAVOKMapiMessageMovePublicFolder::CZWAVOKMapiMessageMovePublicFolder()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile), 15000433,
                      MessageTabs(RUNTIME_CLASS(CZWTVOKMsgOptionsLocationMovePublicFolder),
                                  RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {
  HideCreateStructure(kMessageStructureCheck);
}

// A block of the message save action is refused here unless its class derives from the move
// action.
BOOL CZWAVOKMapiMessageMovePublicFolder::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return ReadPublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile));
}
BOOL CZWAVOKMapiMessageMovePublicFolder::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return WritePublicFolderConfigs(block, parent, RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile));
}

// The subfolder page is the one the attachment windows use, not the page of MessageTabs, so a
// change to CZWTVOKAttOptionsSubfolder shows in both families.
IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageAdvanced, CVOKWindowTabbed)
CZWAVOKMapiMessageAdvanced::CZWAVOKMapiMessageAdvanced()
    : CVOKWindowClass(
          kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15001753,
          MessageAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolder), RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageAdvancedPST, CZWAVOKMapiMessageAdvanced)
CZWAVOKMapiMessageAdvancedPST::CZWAVOKMapiMessageAdvancedPST()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15001753,
                      MessageAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderPST),
                                          RUNTIME_CLASS(CZWTVOKMsgOptionsFilenamePST))) {}

IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageAdvancedMailbox, CZWAVOKMapiMessageAdvanced)
CZWAVOKMapiMessageAdvancedMailbox::CZWAVOKMapiMessageAdvancedMailbox()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15001753,
                      MessageAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderMailbox),
                                          RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {}

// Differs from the plain advanced form in its subfolder page. Reading and writing go through the
// inherited methods, without the CreateStructure conversion.
IMPLEMENT_DYNCREATE(CZWAVOKMapiMessageAdvancedPublicFolder, CZWAVOKMapiMessageAdvanced)
CZWAVOKMapiMessageAdvancedPublicFolder::CZWAVOKMapiMessageAdvancedPublicFolder()
    : CVOKWindowClass(kClassID, RUNTIME_CLASS(CZAVOKMapiMessageSave), 15001753,
                      MessageAdvancedTabs(RUNTIME_CLASS(CZWTVOKAttOptionsSubfolderPublicFolder),
                                          RUNTIME_CLASS(CZWTVOKMsgOptionsFilename))) {}
