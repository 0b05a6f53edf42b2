// The tabbed windows of the actions that save attachments or messages to
// files: save and move, and the advanced windows of the save actions, each
// in a plain form and forms for PST files, mailboxes and public folders,
// which differ in the option pages they put on their tabs.
#pragma once

#include "dialog/wizard/guide.h"

// The tabbed window of a save action: its tabs, in order, each with the
// page class named (null: a plain step page).
class CVOKWindowSaveActionTabs : public CVOKWindowTabbed {
 public:
  struct Tab {
    const char16_t* name;
    const CRuntimeClass* page;
  };
  CVOKWindowSaveActionTabs(DWORD classId, const CRuntimeClass* action, DWORD titleTextId,
                           std::initializer_list<Tab> tabs);

 protected:
  // The "CreateStructure" box of the "Subfolder" tab is not offered.
  void HideCreateStructure(DWORD controlId);
};

// The public-folder forms show the subfolder block's "CreateStructure" as
// subfolder type 2 of the location and store it back.
BOOL VOKReadStructureAsLocationSubfolder(CVOKInfoBlock* block);
BOOL VOKWriteLocationSubfolderAsStructure(CVOKInfoBlock* block);

#define VOK_DECLARE_SAVE_WINDOW(ClassName, Base, PublicFolder)                               \
  class ClassName : public Base {                                                            \
    DECLARE_DYNCREATE(ClassName)                                                             \
                                                                                             \
   public:                                                                                   \
    static const DWORD kClassID;                                                             \
    ClassName();                                                                             \
    PublicFolder                                                                             \
                                                                                             \
        protected : ClassName(DWORD classId, const CRuntimeClass* action, DWORD titleTextId, \
                              std::initializer_list<CVOKWindowSaveActionTabs::Tab> tabs)     \
        : Base(classId, action, titleTextId, tabs) {}                                        \
  };

#define VOK_PUBLIC_FOLDER_CONVERSION                                         \
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override; \
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentSave, CVOKWindowSaveActionTabs, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentSavePST, CZWAVOKMapiAttachmentSave, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentSaveMailbox, CZWAVOKMapiAttachmentSave, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentSavePublicFolder, CZWAVOKMapiAttachmentSave, VOK_PUBLIC_FOLDER_CONVERSION)
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentMove, CZWAVOKMapiAttachmentSave, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentMovePST, CZWAVOKMapiAttachmentMove, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentMoveMailbox, CZWAVOKMapiAttachmentMove, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentMovePublicFolder, CZWAVOKMapiAttachmentMove, VOK_PUBLIC_FOLDER_CONVERSION)
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvanced, CVOKWindowSaveActionTabs, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvancedPST, CZWAVOKMapiAttachmentAdvanced, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvancedMailbox, CZWAVOKMapiAttachmentAdvanced, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvancedPublicFolder, CZWAVOKMapiAttachmentAdvanced,
                        VOK_PUBLIC_FOLDER_CONVERSION)
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageSave, CVOKWindowSaveActionTabs, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageSavePST, CZWAVOKMapiMessageSave, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageSaveMailbox, CZWAVOKMapiMessageSave, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageSavePublicFolder, CZWAVOKMapiMessageSave, VOK_PUBLIC_FOLDER_CONVERSION)
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageMove, CZWAVOKMapiMessageSave, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageMovePST, CZWAVOKMapiMessageMove, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageMoveMailbox, CZWAVOKMapiMessageMove, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageMovePublicFolder, CZWAVOKMapiMessageMove, VOK_PUBLIC_FOLDER_CONVERSION)
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageAdvanced, CVOKWindowSaveActionTabs, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageAdvancedPST, CZWAVOKMapiMessageAdvanced, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageAdvancedMailbox, CZWAVOKMapiMessageAdvanced, )
VOK_DECLARE_SAVE_WINDOW(CZWAVOKMapiMessageAdvancedPublicFolder, CZWAVOKMapiMessageAdvanced, )

#undef VOK_DECLARE_SAVE_WINDOW
#undef VOK_PUBLIC_FOLDER_CONVERSION
