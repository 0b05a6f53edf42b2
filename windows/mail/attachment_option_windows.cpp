// The pages of the option blocks of the attachment save and move actions: how
// a saved attachment is named, which subfolder it goes to, where it is stored,
// and the command line run on it. Each page is a step that the save, move and
// advanced windows put on their tabs; the pages are wholly declared by their
// constructors.
//
// This file defines what attachment_option_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/mail/resources/.
#include "windows/mail/attachment_option_windows.h"

#include "mapiactions/messages/attachment_command_line.h"
#include "mapi/messages/attachment_save_options.h"
#include "mapi/messages/save_options.h"
#include "config/files/file_blocks.h"
#include "system/shares/storage_locations.h"
#include "system/shares/web_folders.h"
#include "windows/window_lookups.h"

// Declares the attachment option pages as families, each with a base page that binds the common
// controls and variants for PST files, mailboxes and public folders. A variant's constructor
// passes its class id down the chain, the base page adds its items, and the variant then adds a
// subfolder choice or replaces some texts on the way back up. The helpers in the unnamed namespace
// hold what the mailbox, public folder and move variants share. Subfolder pages reach the
// location's items through their parent block, while location pages bind them directly.
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsFilename, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsFilenamePST, CZWTVOKAttOptionsFilename)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsSubfolder, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsSubfolderPST, CZWTVOKAttOptionsSubfolder)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsSubfolderMailbox, CZWTVOKAttOptionsSubfolder)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsSubfolderPublicFolder, CZWTVOKAttOptionsSubfolderMailbox)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationSave, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationSavePST, CZWTVOKAttOptionsLocationSave)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationSaveMailbox, CZWTVOKAttOptionsLocationSave)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationSavePublicFolder, CZWTVOKAttOptionsLocationSaveMailbox)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationMove, CZWTVOKAttOptionsLocationSave)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationMovePST, CZWTVOKAttOptionsLocationMove)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationMoveMailbox, CZWTVOKAttOptionsLocationMove)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsLocationMovePublicFolder, CZWTVOKAttOptionsLocationMoveMailbox)
IMPLEMENT_DYNCREATE(CZWTVOKAttOptionsCommandLine, CVOKWindowStep)

namespace {

constexpr DWORD kFilenameCaption = 15000255;
constexpr DWORD kSubfolderCaption = 15000254;
constexpr DWORD kLocationCaption = 15000258;
// The subfolder of the location: the check box and its two kinds.
constexpr DWORD kLocationSubfolderCheck = 23154;
// The mailbox pages use a check box of their own instead of kLocationSubfolderCheck, because it
// governs two radio buttons that the PST pages do not have.
constexpr DWORD kMailboxSubfolderCheck = 23292;
constexpr DWORD kMailboxSubfolderFirst = 23293;
constexpr DWORD kMailboxSubfolderSecond = 23294;

// The mailbox pages' subfolder of the location, below the path given.
void AddMailboxSubfolder(CVOKWindow& page, const CString& path) {
  // The path is put straight in front of the item name, so it must be empty or end with a dot.
  // "Parent.FileOptionsLocation." gives "Parent.FileOptionsLocation.Subfolder", and an empty path
  // gives plain "Subfolder".
  page.AddItem(kMailboxSubfolderCheck, VOKEditedPath(path + CString(u"Subfolder")), kVOKNoSelectionIndex);
  // The two kinds are stored as 1 and 2. No control stands for 0, so a block holding 0 matches
  // neither button.
  page.AddItem(kMailboxSubfolderFirst, VOKEditedPath(path + CString(u"SubfolderType")), 1);
  page.AddItem(kMailboxSubfolderSecond, VOKEditedPath(path + CString(u"SubfolderType")), 2);
  page.GetDependsOn().Add(kMailboxSubfolderFirst, kMailboxSubfolderCheck, 0);
  page.GetDependsOn().Add(kMailboxSubfolderSecond, kMailboxSubfolderCheck, 0);
}

// Changes only the texts of the three mailbox controls; their bindings stay. The callers run it
// after the mailbox constructor has added those controls.
void UsePublicFolderTexts(CVOKWindow& page) {
  page.SetItemTextResource(kMailboxSubfolderCheck, 15001499);
  page.SetItemTextResource(kMailboxSubfolderFirst, 15001500);
  page.SetItemTextResource(kMailboxSubfolderSecond, 15001501);
}

// Changes the texts of the two location radio buttons that the base location page adds. The stored
// LocationType values, 0 and 1, mean the same controls for saving and moving.
void UseMoveTexts(CVOKWindow& page) {
  page.SetItemTextResource(CZWTVOKAttOptionsLocationSave::kNetworkRadio, 15000280);
  page.SetItemTextResource(CZWTVOKAttOptionsLocationSave::kWebRadio, 15000281);
}

}  // namespace

// --- File name -----------------------------------------------------------------------------------

CZWTVOKAttOptionsFilename::CZWTVOKAttOptionsFilename() : CZWTVOKAttOptionsFilename(kClassID, kTemplate) {}

// Binds the items for both file name pages. The caller gives the class id and template, so a
// template used with it has to contain these same control ids.
CZWTVOKAttOptionsFilename::CZWTVOKAttOptionsFilename(DWORD classId, DWORD templateId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKMapiAttachmentOptionsFilename), templateId, kFilenameCaption) {
  AddItem(23124, VOKEditedPath(u"AddLastModifiedDateTime"), kVOKNoSelectionIndex);
  AddItem(23126, VOKEditedPath(u"AddReceivedDateTime"), kVOKNoSelectionIndex);
  AddItem(kAddSubjectCheck, VOKEditedPath(u"AddSubject"), kVOKNoSelectionIndex);
  // The three ways of adding the subject share one item, with the values 0, 1 and 2 in the order
  // of the control ids.
  AddItem(23128, VOKEditedPath(u"AddSubjectType"), 0);
  AddItem(23129, VOKEditedPath(u"AddSubjectType"), 1);
  AddItem(23130, VOKEditedPath(u"AddSubjectType"), 2);
  AddItem(kCharactersEdit, VOKEditedPath(u"AddSubjectCharacters"), kVOKNoSelectionIndex);
  AddItem(23132, VOKEditedPath(u"AddSubjectRemoveReFw"), kVOKNoSelectionIndex);
  // A display only: never read back.
  GetOrCreateItem(18112, RUNTIME_CLASS(CZZVOKWindowItem));
  SetItemNoTransfer(18112);
  // The whole subject group hangs on the check box, including the character count, which is not
  // tied to one of the three radio buttons. Control 23131 has no item here and is only a
  // dependent.
  for (DWORD control : {23128u, 23129u, 23130u, kCharactersEdit, 23132u, 18112u, 23131u})
    GetDependsOn().Add(control, kAddSubjectCheck, 0);
}

// Inside this class kClassID and kTemplate are its own, 17000063 and 18118, which hide those of
// the base. Calling the base's constructor without arguments would give 17000056 and 18111
// instead.
CZWTVOKAttOptionsFilenamePST::CZWTVOKAttOptionsFilenamePST() : CZWTVOKAttOptionsFilename(kClassID, kTemplate) {}

// --- Subfolder -----------------------------------------------------------------------------------

CZWTVOKAttOptionsSubfolder::CZWTVOKAttOptionsSubfolder() : CZWTVOKAttOptionsSubfolder(kClassID, kTemplate) {}

// Binds the items common to the four subfolder pages. Variants add the location's subfolder choice
// after this has run.
CZWTVOKAttOptionsSubfolder::CZWTVOKAttOptionsSubfolder(DWORD classId, DWORD templateId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKMapiObjectOptionsFileSubfolder), templateId, kSubfolderCaption) {
  AddItem(23133, VOKEditedPath(u"CreateStructure"), kVOKNoSelectionIndex);
  AddItem(kCreateSubfolderCheck, VOKEditedPath(u"CreateSubfolder"), kVOKNoSelectionIndex);
  // SubfolderType takes 0 to 3 from four radio buttons: sender is 0, 23137 is 1, 23139 is 2 and
  // the specified name is 3.
  AddItem(kSenderRadio, VOKEditedPath(u"SubfolderType"), 0);
  AddItem(kBracketsCheck, VOKEditedPath(u"SenderNameRemoveBrackets"), kVOKNoSelectionIndex);
  AddItem(23137, VOKEditedPath(u"SubfolderType"), 1);
  AddItem(23139, VOKEditedPath(u"SubfolderType"), 2);
  AddItem(kSpecifiedRadio, VOKEditedPath(u"SubfolderType"), 3);
  AddItem(kSpecifiedEdit, VOKEditedPath(u"SubfolderSpecified"), kVOKNoSelectionIndex);
  for (DWORD control : {kSenderRadio, 23137u, 23139u, kSpecifiedRadio, 23138u, 23140u})
    GetDependsOn().Add(control, kCreateSubfolderCheck, 0);
  // A second level of dependency: the brackets check box follows the sender button, which itself
  // follows the create check box. The specified name hangs on its own button in the same way.
  GetDependsOn().Add(kBracketsCheck, kSenderRadio, 0);
  GetDependsOn().Add(23141, kSenderRadio, 0);
  GetDependsOn().Add(kSpecifiedEdit, kSpecifiedRadio, 0);
}

// Besides the inherited items, this page edits one of another block: the path climbs to the parent
// and down into FileOptionsLocation. The PST location pages bind the same item name directly as
// "Subfolder".
CZWTVOKAttOptionsSubfolderPST::CZWTVOKAttOptionsSubfolderPST() : CZWTVOKAttOptionsSubfolder(kClassID, kTemplate) {
  AddItem(kLocationSubfolderCheck, VOKEditedPath(u"Parent.FileOptionsLocation.Subfolder"), kVOKNoSelectionIndex);
}

CZWTVOKAttOptionsSubfolderMailbox::CZWTVOKAttOptionsSubfolderMailbox() : CZWTVOKAttOptionsSubfolderMailbox(kClassID) {}

// Takes only a class id and fixes the template at 18622, so the public folder page shares the
// dialog and differs by its id and texts.
CZWTVOKAttOptionsSubfolderMailbox::CZWTVOKAttOptionsSubfolderMailbox(DWORD classId)
    : CZWTVOKAttOptionsSubfolder(classId, kTemplate) {
  AddMailboxSubfolder(*this, CString(u"Parent.FileOptionsLocation."));
}

// The mailbox constructor adds the three controls first; only then are their texts replaced.
CZWTVOKAttOptionsSubfolderPublicFolder::CZWTVOKAttOptionsSubfolderPublicFolder()
    : CZWTVOKAttOptionsSubfolderMailbox(kClassID) {
  UsePublicFolderTexts(*this);
}

// --- Location ------------------------------------------------------------------------------------

CZWTVOKAttOptionsLocationSave::CZWTVOKAttOptionsLocationSave() : CZWTVOKAttOptionsLocationSave(kClassID, 0) {}

// Binds what saving and moving have in common. The plain pages pass 0 as the template, and the
// variants pass a real one.
CZWTVOKAttOptionsLocationSave::CZWTVOKAttOptionsLocationSave(DWORD classId, DWORD templateId)
    : CVOKWindowStep(classId, RUNTIME_CLASS(CZIBVOKFileOptionsLocation), templateId, kLocationCaption) {
  AddItem(kNetworkRadio, VOKEditedPath(u"LocationType"), 0);
  AddItem(kWebRadio, VOKEditedPath(u"LocationType"), 1);
  AddItem(kPathEdit, VOKEditedPath(u"FileFolder.FullPath"), kVOKNoSelectionIndex);
  // Each button looks its block up by class, one for a network folder and one for a web folder, so
  // they do not depend on the path field's item.
  AddItemButton(kNetworkButton, VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKFileFolder)), 1000, 0, 0, FALSE);
  AddItemButton(kWebButton, VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKFolderWeb)), 1000, 0, 0, FALSE);
  // The path field and its button follow the network choice, and the web button follows the web
  // choice. The web side has no edit field here.
  for (DWORD control : {kPathEdit, kNetworkButton, 23150u}) GetDependsOn().Add(control, kNetworkRadio, 0);
  GetDependsOn().Add(kWebButton, kWebRadio, 0);
}

// The base named here is the class template instance, which carries the ids 17000058 and 18121 and
// hands them on to the location page's protected constructor.
CZWTVOKAttOptionsLocationSavePST::CZWTVOKAttOptionsLocationSavePST() : CVOKWindowClassOnTemplate(kClassID, kTemplate) {
  AddItem(kLocationSubfolderCheck, VOKEditedPath(u"Subfolder"), kVOKNoSelectionIndex);
}

CZWTVOKAttOptionsLocationSaveMailbox::CZWTVOKAttOptionsLocationSaveMailbox()
    : CZWTVOKAttOptionsLocationSaveMailbox(kClassID) {}

// The block of this page is the location itself, so the subfolder items are bound with an empty
// path rather than through Parent.
CZWTVOKAttOptionsLocationSaveMailbox::CZWTVOKAttOptionsLocationSaveMailbox(DWORD classId)
    : CVOKWindowClassOnTemplate(classId, kTemplate) {
  AddMailboxSubfolder(*this, CString());
}

// Passes its class id alone. The mailbox constructor supplies the template, 18209, which is also
// the number in this class's own template arguments.
CZWTVOKAttOptionsLocationSavePublicFolder::CZWTVOKAttOptionsLocationSavePublicFolder()
    : CVOKWindowClassOnTemplate(kClassID) {
  UsePublicFolderTexts(*this);
}

CZWTVOKAttOptionsLocationMove::CZWTVOKAttOptionsLocationMove() : CZWTVOKAttOptionsLocationMove(kClassID, kTemplate) {}

// Every move variant comes through this constructor, so the move texts are set once here and the
// variants need not repeat them.
CZWTVOKAttOptionsLocationMove::CZWTVOKAttOptionsLocationMove(DWORD classId, DWORD templateId)
    : CVOKWindowClassOnTemplate(classId, templateId) {
  UseMoveTexts(*this);
}

// Derives from the move page, not from the PST save page, and so has to bind the subfolder check
// box again. Both PST pages use template 18121 and differ in class id, 17000068 here and 17000058
// there.
CZWTVOKAttOptionsLocationMovePST::CZWTVOKAttOptionsLocationMovePST() : CVOKWindowClassOnTemplate(kClassID, kTemplate) {
  AddItem(kLocationSubfolderCheck, VOKEditedPath(u"Subfolder"), kVOKNoSelectionIndex);
}

CZWTVOKAttOptionsLocationMoveMailbox::CZWTVOKAttOptionsLocationMoveMailbox()
    : CZWTVOKAttOptionsLocationMoveMailbox(kClassID) {}

// The items are added in the order location, move texts, mailbox subfolder, as the constructors
// run from the base down.
CZWTVOKAttOptionsLocationMoveMailbox::CZWTVOKAttOptionsLocationMoveMailbox(DWORD classId)
    : CVOKWindowClassOnTemplate(classId, kTemplate) {
  AddMailboxSubfolder(*this, CString());
}

// Both text changes apply to this page and do not collide: the move texts concern controls 23149
// and 23152, the public folder texts 23292 to 23294.
CZWTVOKAttOptionsLocationMovePublicFolder::CZWTVOKAttOptionsLocationMovePublicFolder()
    : CVOKWindowClassOnTemplate(kClassID) {
  UsePublicFolderTexts(*this);
}

// --- Command line --------------------------------------------------------------------------------

CZWTVOKAttOptionsCommandLine::CZWTVOKAttOptionsCommandLine()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZAVOKMapiAttachmentRunCommandLine), kTemplate, 15000465) {
  AddItem(kEnabledCheck, VOKEditedPath(u"Enabled"), kVOKNoSelectionIndex);
  AddItem(kCommandEdit, VOKEditedPath(u"CommandLine"), kVOKNoSelectionIndex);
  // The command text follows the enabled check box, but each is an item of its own, so they are
  // stored separately.
  GetDependsOn().Add(kCommandEdit, kEnabledCheck, 0);
}
