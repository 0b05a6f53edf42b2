// The pages of the option blocks of the message save and move-to-file actions:
// how the saved message file is named, which subfolder it goes to, and where
// it is stored. Wholly declared by their constructors.
//
// This file defines what message_option_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/mail/resources/.
#include "windows/mail/message_option_windows.h"

#include "mapi/messages/message_save_options.h"
#include "mapi/messages/save_options.h"
#include "system/shares/storage_locations.h"
#include "system/shares/web_folders.h"
#include "windows/window_lookups.h"

// Binds the check boxes, radio buttons and edits of the message option pages to data items by
// path, and records which controls depend on which others. All of it happens in constructors: a
// base constructor fills the page, then a derived one adds controls or replaces texts on top. Two
// helpers hold what the mailbox and public folder pages share, so a save page and its move
// counterpart stay alike.
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsFilename, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsFilenamePST, CZWTVOKMsgOptionsFilename)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsSubfolder, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationSave, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationSavePST, CZWTVOKMsgOptionsLocationSave)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationSaveMailbox, CZWTVOKMsgOptionsLocationSave)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationSavePublicFolder, CZWTVOKMsgOptionsLocationSaveMailbox)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationMove, CZWTVOKMsgOptionsLocationSave)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationMovePST, CZWTVOKMsgOptionsLocationMove)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationMoveMailbox, CZWTVOKMsgOptionsLocationMove)
IMPLEMENT_DYNCREATE(CZWTVOKMsgOptionsLocationMovePublicFolder, CZWTVOKMsgOptionsLocationMoveMailbox)

namespace {

constexpr DWORD kMessageLocationCaption = 15000312;
// Shared by the PST pages for saving and moving, which both name template 18150, so one ID has to
// serve both.
constexpr DWORD kMessagePstSubfolderCheck = 23208;
constexpr DWORD kMessageMailboxSubfolderCheck = 23295;
constexpr DWORD kMessageMailboxSubfolderFirst = 23296;
constexpr DWORD kMessageMailboxSubfolderSecond = 23297;

// The mailbox pages' subfolder; the save page offers its kinds only while
// it is on, the move page always.
void AddMessageMailboxSubfolder(CVOKWindow& page, BOOL kindsFollowTheBox) {
  // The check box is a plain flag, so it carries no selection number; the two radio buttons below
  // do.
  page.AddItem(kMessageMailboxSubfolderCheck, VOKEditedPath(u"Subfolder"), kVOKNoSelectionIndex);
  // Both radio buttons share one path and differ only in their number: choosing the second stores
  // 2 in SubfolderType. No control added here stands for 0.
  page.AddItem(kMessageMailboxSubfolderFirst, VOKEditedPath(u"SubfolderType"), 1);
  page.AddItem(kMessageMailboxSubfolderSecond, VOKEditedPath(u"SubfolderType"), 2);
  if (kindsFollowTheBox) {
    page.GetDependsOn().Add(kMessageMailboxSubfolderFirst, kMessageMailboxSubfolderCheck, 0);
    page.GetDependsOn().Add(kMessageMailboxSubfolderSecond, kMessageMailboxSubfolderCheck, 0);
  }
}

// Changes wording only. The bindings and dependencies come from the mailbox constructor, which has
// already run as the base when this is called.
void UseMessagePublicFolderTexts(CVOKWindow& page) {
  page.SetItemTextResource(kMessageMailboxSubfolderCheck, 15001502);
  page.SetItemTextResource(kMessageMailboxSubfolderFirst, 15001503);
  page.SetItemTextResource(kMessageMailboxSubfolderSecond, 15001504);
}

}  // namespace

// --- File name -----------------------------------------------------------------------------------

CZWTVOKMsgOptionsFilename::CZWTVOKMsgOptionsFilename() : CZWTVOKMsgOptionsFilename(kClassID, kTemplate) {}

// Fills the page for both file name pages; only the class ID and the template differ between them,
// so a control added here must exist in templates 18146 and 18201.
CZWTVOKMsgOptionsFilename::CZWTVOKMsgOptionsFilename(DWORD classId, DWORD templateId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKMapiMessageOptionsFilename), templateId, 15000311) {
  AddItem(23199, VOKEditedPath(u"AddLastModifiedDateTime"), kVOKNoSelectionIndex);
  AddItem(23200, VOKEditedPath(u"AddReceivedDateTime"), kVOKNoSelectionIndex);
  AddItem(23194, VOKEditedPath(u"LimitSubject"), kVOKNoSelectionIndex);
  AddItem(18149, VOKEditedPath(u"LimitSubjectCharacters"), kVOKNoSelectionIndex);
  AddItem(23198, VOKEditedPath(u"RemoveReFw"), kVOKNoSelectionIndex);
  // A display only: never read back.
  GetOrCreateItem(18148, RUNTIME_CLASS(CZZVOKWindowItem));
  SetItemNoTransfer(18148);
  // The character limit (18149) and two companion controls are offered only while the LimitSubject
  // box 23194 is ticked. 23195 has no data item and appears only in this dependency.
  for (DWORD control : {18149u, 18148u, 23195u}) GetDependsOn().Add(control, 23194, 0);
}

// Adds no controls of its own: the protected base constructor sets up the same items for this
// class ID and template.
CZWTVOKMsgOptionsFilenamePST::CZWTVOKMsgOptionsFilenamePST() : CZWTVOKMsgOptionsFilename(kClassID, kTemplate) {}

// --- Subfolder -----------------------------------------------------------------------------------

CZWTVOKMsgOptionsSubfolder::CZWTVOKMsgOptionsSubfolder()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKMapiObjectOptionsFileSubfolder), kTemplate, 15000429) {
  AddItem(23210, VOKEditedPath(u"CreateStructure"), kVOKNoSelectionIndex);
  AddItem(23211, VOKEditedPath(u"CreateSubfolder"), kVOKNoSelectionIndex);
  // Four radio buttons write one SubfolderType, numbered 0 to 3 in the order 23212, 23197, 23215,
  // 23217. The numbers are what the block keeps, so renumbering them would change the meaning of
  // stored configurations.
  AddItem(23212, VOKEditedPath(u"SubfolderType"), 0);
  AddItem(23213, VOKEditedPath(u"SenderNameRemoveBrackets"), kVOKNoSelectionIndex);
  AddItem(23197, VOKEditedPath(u"SubfolderType"), 1);
  AddItem(23215, VOKEditedPath(u"SubfolderType"), 2);
  AddItem(23217, VOKEditedPath(u"SubfolderType"), 3);
  AddItem(18157, VOKEditedPath(u"SubfolderSpecified"), kVOKNoSelectionIndex);
  // The kinds hang on the CreateSubfolder box 23211. CreateStructure (23210) is left out and stays
  // independent of it.
  for (DWORD control : {23212u, 23197u, 23215u, 23217u, 23196u, 23216u}) GetDependsOn().Add(control, 23211, 0);
  // A second level: 23213 and 23214 belong to kind 0 alone, whose radio button itself depends on
  // 23211.
  GetDependsOn().Add(23213, 23212, 0);
  GetDependsOn().Add(23214, 23212, 0);
  // The specified name matters only for kind 3: choosing 23217 stores 3 and makes the edit 18157
  // available.
  GetDependsOn().Add(18157, 23217, 0);
}

// --- Location ------------------------------------------------------------------------------------

CZWTVOKMsgOptionsLocationSave::CZWTVOKMsgOptionsLocationSave() : CZWTVOKMsgOptionsLocationSave(kClassID, 0) {}

// The root of all location pages. Derived pages reach it with their own class ID and template but
// cannot change the edited class or the caption, so paths they add, such as Subfolder, are
// resolved against the same block.
CZWTVOKMsgOptionsLocationSave::CZWTVOKMsgOptionsLocationSave(DWORD classId, DWORD templateId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKFileOptionsLocation), templateId, kMessageLocationCaption) {
  // LocationType is 0 for the network radio button and 1 for the web one; the dependencies below
  // follow the same split.
  AddItem(kNetworkRadio, VOKEditedPath(u"LocationType"), 0);
  AddItem(kWebRadio, VOKEditedPath(u"LocationType"), 1);
  // The edit and button 23205 work on the same folder: the edit binds its FullPath, the button the
  // whole FileFolder block.
  AddItem(18154, VOKEditedPath(u"FileFolder.FullPath"), kVOKNoSelectionIndex);
  AddItemButton(23205, VOKEditedPath(u"FileFolder"), 1000, 0, 0, FALSE);
  // The web folder is found by its class rather than by a named path, unlike the file folder
  // above.
  AddItemButton(23206, VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKFolderWeb)), 1000, 0, 0, FALSE);
  for (DWORD control : {18154u, 23205u, 23204u}) GetDependsOn().Add(control, kNetworkRadio, 0);
  GetDependsOn().Add(23206, kWebRadio, 0);
}

CZWTVOKMsgOptionsLocationSavePST::CZWTVOKMsgOptionsLocationSavePST() : CVOKWindowClassOnTemplate(kClassID, kTemplate) {
  AddItem(kMessagePstSubfolderCheck, VOKEditedPath(u"Subfolder"), kVOKNoSelectionIndex);
}

CZWTVOKMsgOptionsLocationSaveMailbox::CZWTVOKMsgOptionsLocationSaveMailbox()
    : CZWTVOKMsgOptionsLocationSaveMailbox(kClassID) {}

// Takes no template, so a derived page can replace the class ID but stays on template 18210, whose
// control IDs the helper relies on.
CZWTVOKMsgOptionsLocationSaveMailbox::CZWTVOKMsgOptionsLocationSaveMailbox(DWORD classId)
    : CVOKWindowClassOnTemplate(classId, kTemplate) {
  AddMessageMailboxSubfolder(*this, TRUE);
}

// By now the base constructors have added the location controls and the mailbox subfolder,
// including its dependencies; only the three texts remain to be replaced.
CZWTVOKMsgOptionsLocationSavePublicFolder::CZWTVOKMsgOptionsLocationSavePublicFolder()
    : CVOKWindowClassOnTemplate(kClassID) {
  UseMessagePublicFolderTexts(*this);
}

CZWTVOKMsgOptionsLocationMove::CZWTVOKMsgOptionsLocationMove() : CZWTVOKMsgOptionsLocationMove(kClassID, kTemplate) {}

// Runs after the save constructor, so bindings and dependencies are inherited unchanged and only
// the two radio button texts differ.
CZWTVOKMsgOptionsLocationMove::CZWTVOKMsgOptionsLocationMove(DWORD classId, DWORD templateId)
    : CVOKWindowClassOnTemplate(classId, templateId) {
  SetItemTextResource(kNetworkRadio, 15000279);
  SetItemTextResource(kWebRadio, 15000278);
}

// Builds on the move page, so it keeps the move texts and adds the same Subfolder box as the save
// page for PST files.
CZWTVOKMsgOptionsLocationMovePST::CZWTVOKMsgOptionsLocationMovePST() : CVOKWindowClassOnTemplate(kClassID, kTemplate) {
  AddItem(kMessagePstSubfolderCheck, VOKEditedPath(u"Subfolder"), kVOKNoSelectionIndex);
}

CZWTVOKMsgOptionsLocationMoveMailbox::CZWTVOKMsgOptionsLocationMoveMailbox()
    : CZWTVOKMsgOptionsLocationMoveMailbox(kClassID) {}

// FALSE leaves out the two dependencies, so both kinds can be chosen even with the Subfolder box
// clear.
CZWTVOKMsgOptionsLocationMoveMailbox::CZWTVOKMsgOptionsLocationMoveMailbox(DWORD classId)
    : CVOKWindowClassOnTemplate(classId, kTemplate) {
  AddMessageMailboxSubfolder(*this, FALSE);
}

// Four layers apply in order: save controls, move texts, mailbox subfolder, then these texts. The
// radio button texts of the move page therefore remain.
CZWTVOKMsgOptionsLocationMovePublicFolder::CZWTVOKMsgOptionsLocationMovePublicFolder()
    : CVOKWindowClassOnTemplate(kClassID) {
  UseMessagePublicFolderTexts(*this);
}
