// The tabbed windows of the actions that save attachments or messages to
// files: save and move, and the advanced windows of the save actions, each
// in a plain form and forms for PST files, mailboxes and public folders,
// which differ in the option pages they put on their tabs.
#pragma once

#include <vector>

#include "dialog/wizard/guide.h"
#include "windows/window_class.h"

// The tabbed window of a save action: its tabs, in order, each with the
// page class named (null: a plain step page).
class CVOKWindowSaveActionTabs : public CVOKWindowTabbed {
 public:
  // One entry of a tab list. It owns nothing: both pointers must stay valid until the constructor
  // has run through the list.
  struct Tab {
    // Becomes the name of the tab's block, by which the page can be found again later.
    const char16_t* name;
    // The class is only named here; the page object itself is made when the tab is added.
    const CRuntimeClass* page;
  };
  // Takes the tabs as data, so a form can change its pages without overriding anything. The order
  // of the vector is the order in which the tabs are added.
  CVOKWindowSaveActionTabs(DWORD classId, const CRuntimeClass* action, DWORD titleTextId, const std::vector<Tab>& tabs);

 protected:
  // The "CreateStructure" box of the "Subfolder" tab is not offered.
  void HideCreateStructure(DWORD controlId);
  // The public-folder forms: the block must be of the action's class; its
  // subfolder block's "CreateStructure" is shown as subfolder type 2 of the
  // location and stored back.
  BOOL ReadPublicFolderConfigs(CVOKInfoBlock* block, CVOKObject* parent, const CRuntimeClass* action);
  // Takes the action's class as a parameter because save and move windows share this code but
  // accept different actions. It changes the block itself, not a copy.
  BOOL WritePublicFolderConfigs(CVOKInfoBlock* block, CVOKObject* parent, const CRuntimeClass* action);
};

// The public-folder forms show the subfolder block's "CreateStructure" as
// subfolder type 2 of the location and store it back.
BOOL VOKReadStructureAsLocationSubfolder(CVOKInfoBlock* block);
// Both functions return FALSE for a null block or one that lacks either option block, and TRUE
// otherwise, even when there was nothing to convert.
BOOL VOKWriteLocationSubfolderAsStructure(CVOKInfoBlock* block);

// Serves as the plain form and as base of the other save forms and of the move window. It inherits
// the constructors that take a class id, action, title and tab list, so that derived windows can
// pass their own. The number in the template is different for each window here.
class CZWAVOKMapiAttachmentSave : public CVOKWindowClass<CVOKWindowSaveActionTabs, 17000061> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentSave)

 public:
  // Builds the plain form with its own fixed tabs. Derived forms go through the inherited
  // constructors instead, otherwise these tabs would be added too.
  CZWAVOKMapiAttachmentSave();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
// Has no further windows below it, so it does not pass the constructors on.
class CZWAVOKMapiAttachmentSavePST : public CVOKWindowClass<CZWAVOKMapiAttachmentSave, 17000062> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentSavePST)

 public:
  CZWAVOKMapiAttachmentSavePST();
};
// Differs from its base only in what the constructor passes; reading and writing are inherited.
class CZWAVOKMapiAttachmentSaveMailbox : public CVOKWindowClass<CZWAVOKMapiAttachmentSave, 17000119> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentSaveMailbox)

 public:
  CZWAVOKMapiAttachmentSaveMailbox();
};
// Needs overrides as well as its own pages, because the block is converted when it is read and
// written.
class CZWAVOKMapiAttachmentSavePublicFolder : public CVOKWindowClass<CZWAVOKMapiAttachmentSave, 17000266> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentSavePublicFolder)

 public:
  CZWAVOKMapiAttachmentSavePublicFolder();
  // Converts CreateStructure into the location's subfolder settings in the block, then reads as a
  // tabbed window.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Undoes the conversion in the block, then writes as a tabbed window. The two overrides belong
  // together: with only one of them the block would keep the converted form.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
// Passes the constructors on again, for the three move forms derived from it.
class CZWAVOKMapiAttachmentMove : public CVOKWindowClass<CZWAVOKMapiAttachmentSave, 17000064> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentMove)

 public:
  CZWAVOKMapiAttachmentMove();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWAVOKMapiAttachmentMovePST : public CVOKWindowClass<CZWAVOKMapiAttachmentMove, 17000065> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentMovePST)

 public:
  CZWAVOKMapiAttachmentMovePST();
};
class CZWAVOKMapiAttachmentMoveMailbox : public CVOKWindowClass<CZWAVOKMapiAttachmentMove, 17000120> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentMoveMailbox)

 public:
  CZWAVOKMapiAttachmentMoveMailbox();
};
// Derives from the move window, not from the public-folder save form, so it declares the two
// overrides itself.
class CZWAVOKMapiAttachmentMovePublicFolder : public CVOKWindowClass<CZWAVOKMapiAttachmentMove, 17000267> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentMovePublicFolder)

 public:
  CZWAVOKMapiAttachmentMovePublicFolder();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
// Derives directly from the tab window, so it does not count as a kind of the save window although
// it edits the same action.
class CZWAVOKMapiAttachmentAdvanced : public CVOKWindowClass<CVOKWindowSaveActionTabs, 17000319> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentAdvanced)

 public:
  CZWAVOKMapiAttachmentAdvanced();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWAVOKMapiAttachmentAdvancedPST : public CVOKWindowClass<CZWAVOKMapiAttachmentAdvanced, 17000320> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentAdvancedPST)

 public:
  CZWAVOKMapiAttachmentAdvancedPST();
};
class CZWAVOKMapiAttachmentAdvancedMailbox : public CVOKWindowClass<CZWAVOKMapiAttachmentAdvanced, 17000321> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentAdvancedMailbox)

 public:
  CZWAVOKMapiAttachmentAdvancedMailbox();
};
// Also converts the block, with the save action as the class it accepts.
class CZWAVOKMapiAttachmentAdvancedPublicFolder : public CVOKWindowClass<CZWAVOKMapiAttachmentAdvanced, 17000322> {
  DECLARE_DYNCREATE(CZWAVOKMapiAttachmentAdvancedPublicFolder)

 public:
  CZWAVOKMapiAttachmentAdvancedPublicFolder();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
// Heads the message windows in the same way as CZWAVOKMapiAttachmentSave heads the attachment
// ones: plain form, base of the special forms and base of the move window.
class CZWAVOKMapiMessageSave : public CVOKWindowClass<CVOKWindowSaveActionTabs, 17000060> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageSave)

 public:
  CZWAVOKMapiMessageSave();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWAVOKMapiMessageSavePST : public CVOKWindowClass<CZWAVOKMapiMessageSave, 17000103> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageSavePST)

 public:
  CZWAVOKMapiMessageSavePST();
};
class CZWAVOKMapiMessageSaveMailbox : public CVOKWindowClass<CZWAVOKMapiMessageSave, 17000117> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageSaveMailbox)

 public:
  CZWAVOKMapiMessageSaveMailbox();
};
// Accepts only blocks of the message save action or a class derived from it.
class CZWAVOKMapiMessageSavePublicFolder : public CVOKWindowClass<CZWAVOKMapiMessageSave, 17000269> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageSavePublicFolder)

 public:
  CZWAVOKMapiMessageSavePublicFolder();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
// A kind of the message save window by inheritance, but made for the move-to-file action.
class CZWAVOKMapiMessageMove : public CVOKWindowClass<CZWAVOKMapiMessageSave, 17000107> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageMove)

 public:
  CZWAVOKMapiMessageMove();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWAVOKMapiMessageMovePST : public CVOKWindowClass<CZWAVOKMapiMessageMove, 17000108> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageMovePST)

 public:
  CZWAVOKMapiMessageMovePST();
};
class CZWAVOKMapiMessageMoveMailbox : public CVOKWindowClass<CZWAVOKMapiMessageMove, 17000118> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageMoveMailbox)

 public:
  CZWAVOKMapiMessageMoveMailbox();
};
// Its overrides fail for a block that is not of the move-to-file action's class.
class CZWAVOKMapiMessageMovePublicFolder : public CVOKWindowClass<CZWAVOKMapiMessageMove, 17000268> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageMovePublicFolder)

 public:
  CZWAVOKMapiMessageMovePublicFolder();
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
// Stands beside the message save window, not below it, and passes the constructors on to its three
// special forms.
class CZWAVOKMapiMessageAdvanced : public CVOKWindowClass<CVOKWindowSaveActionTabs, 17000327> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageAdvanced)

 public:
  CZWAVOKMapiMessageAdvanced();

 protected:
  using CVOKWindowClass::CVOKWindowClass;
};
class CZWAVOKMapiMessageAdvancedPST : public CVOKWindowClass<CZWAVOKMapiMessageAdvanced, 17000328> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageAdvancedPST)

 public:
  CZWAVOKMapiMessageAdvancedPST();
};
class CZWAVOKMapiMessageAdvancedMailbox : public CVOKWindowClass<CZWAVOKMapiMessageAdvanced, 17000329> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageAdvancedMailbox)

 public:
  CZWAVOKMapiMessageAdvancedMailbox();
};
// Declares only a constructor, so its configs are read and written as in the plain advanced form.
class CZWAVOKMapiMessageAdvancedPublicFolder : public CVOKWindowClass<CZWAVOKMapiMessageAdvanced, 17000330> {
  DECLARE_DYNCREATE(CZWAVOKMapiMessageAdvancedPublicFolder)

 public:
  CZWAVOKMapiMessageAdvancedPublicFolder();
};
