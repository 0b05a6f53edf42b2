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

CVOKWindowSaveActionTabs::CVOKWindowSaveActionTabs(DWORD classId, const CRuntimeClass* action, DWORD titleTextId,
                                                   std::initializer_list<Tab> tabs)
    : CVOKWindowTabbed(classId, action, titleTextId) {
  // Each page shows the action's block of the class it edits.
  for (const Tab& tab : tabs) {
    CVOKWindowStep* page =
        AddTab(CString(tab.name), tab.page != nullptr ? tab.page : RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1, 0);
    if (page != nullptr && page->GetInfoBlockClass() != nullptr) {
      page->SetLookup(VOKEditedOfClass(page->GetInfoBlockClass()));
    }
  }
}

void CVOKWindowSaveActionTabs::HideCreateStructure(DWORD controlId) {
  auto* page = DYNAMIC_DOWNCAST(CVOKWindow, GetTabs().FindSubBlock(CString(u"Subfolder")));
  if (page != nullptr) page->SetItemVisible(controlId, FALSE);
}

namespace {

// The action's subfolder and location blocks; FALSE when it lacks one.
BOOL SaveOptionsOf(CVOKInfoBlock& action, CZIBVOKMapiObjectOptionsFileSubfolder*& subfolder,
                   CZIBVOKFileOptionsLocation*& location) {
  subfolder =
      DYNAMIC_DOWNCAST(CZIBVOKMapiObjectOptionsFileSubfolder,
                       action.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiObjectOptionsFileSubfolder), FALSE, TRUE));
  location = DYNAMIC_DOWNCAST(CZIBVOKFileOptionsLocation,
                              action.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKFileOptionsLocation), FALSE, TRUE));
  return subfolder != nullptr && location != nullptr ? TRUE : FALSE;
}

constexpr DWORD kStructureSubfolderType = 2;

}  // namespace

BOOL VOKReadStructureAsLocationSubfolder(CVOKInfoBlock* block) {
  CZIBVOKMapiObjectOptionsFileSubfolder* subfolder = nullptr;
  CZIBVOKFileOptionsLocation* location = nullptr;
  if (block == nullptr || !SaveOptionsOf(*block, subfolder, location)) return FALSE;
  if (subfolder->GetCreateStructure().GetValue()) {
    location->GetSubfolder().SetValue(TRUE);
    location->GetSubfolderType().SetValue(kStructureSubfolderType);
    subfolder->GetCreateStructure().SetValue(FALSE);
  }
  return TRUE;
}

BOOL VOKWriteLocationSubfolderAsStructure(CVOKInfoBlock* block) {
  CZIBVOKMapiObjectOptionsFileSubfolder* subfolder = nullptr;
  CZIBVOKFileOptionsLocation* location = nullptr;
  if (block == nullptr || !SaveOptionsOf(*block, subfolder, location)) return FALSE;
  if (!location->GetSubfolder().GetValue()) {
    subfolder->GetCreateStructure().SetValue(FALSE);
  } else if (location->GetSubfolderType().GetValue() != 1) {
    location->GetSubfolder().SetValue(FALSE);
    subfolder->GetCreateStructure().SetValue(TRUE);
  }
  return TRUE;
}

// The tabs of the four families, with the pages each form gives.
#define VOK_ATTACHMENT_TABS(Location, Filename)                                                               \
  {                                                                                                           \
    {u"Location", RUNTIME_CLASS(Location)}, {u"Subfolder", RUNTIME_CLASS(CZWTVOKAttOptionsSubfolder)},        \
        {u"Filename", RUNTIME_CLASS(Filename)}, {u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)}, { \
      u"CommandLine", RUNTIME_CLASS(CZWTVOKAttOptionsCommandLine)                                             \
    }                                                                                                         \
  }
#define VOK_ATTACHMENT_ADVANCED_TABS(Subfolder, Filename)                             \
  {                                                                                   \
    {u"Subfolder", RUNTIME_CLASS(Subfolder)}, {u"Filename", RUNTIME_CLASS(Filename)}, \
        {u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)}, {                 \
      u"CommandLine", RUNTIME_CLASS(CZWTVOKAttOptionsCommandLine)                     \
    }                                                                                 \
  }
#define VOK_MESSAGE_TABS(Location, Filename)                                                           \
  {                                                                                                    \
    {u"Location", RUNTIME_CLASS(Location)}, {u"Subfolder", RUNTIME_CLASS(CZWTVOKMsgOptionsSubfolder)}, \
        {u"Filename", RUNTIME_CLASS(Filename)}, {                                                      \
      u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)                                         \
    }                                                                                                  \
  }
#define VOK_MESSAGE_ADVANCED_TABS(Subfolder, Filename)                                  \
  {                                                                                     \
    {u"Subfolder", RUNTIME_CLASS(Subfolder)}, {u"Filename", RUNTIME_CLASS(Filename)}, { \
      u"Duplicate", RUNTIME_CLASS(CZWTVOKFileOptionsDuplicate)                          \
    }                                                                                   \
  }

#define VOK_IMPLEMENT_SAVE_WINDOW(ClassName, Base, RecordBase, Id, Action, Caption, Tabs, Body) \
  IMPLEMENT_DYNCREATE(ClassName, RecordBase)                                                    \
  const DWORD ClassName::kClassID = Id;                                                         \
  ClassName::ClassName() : Base(Id, RUNTIME_CLASS(Action), Caption, Tabs) { Body }

#define VOK_IMPLEMENT_CONVERSION(ClassName, Base, Action)                        \
  BOOL ClassName::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {  \
    if (!IsKindOfAction(block, RUNTIME_CLASS(Action))) return ErrorFail();       \
    VOKReadStructureAsLocationSubfolder(block);                                  \
    return Base::ReadListedConfigs(block, parent);                               \
  }                                                                              \
  BOOL ClassName::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) { \
    if (!IsKindOfAction(block, RUNTIME_CLASS(Action))) return ErrorFail();       \
    VOKWriteLocationSubfolderAsStructure(block);                                 \
    return Base::WriteListedConfigs(block, parent);                              \
  }

namespace {

bool IsKindOfAction(const CVOKInfoBlock* block, const CRuntimeClass* action) {
  return block != nullptr && block->IsKindOf(action);
}

// The "CreateStructure" boxes of the subfolder pages.
constexpr DWORD kAttachmentStructureCheck = 23133;
constexpr DWORD kMessageStructureCheck = 23210;

}  // namespace

// --- Attachments ---------------------------------------------------------------------------------

VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentSave, CVOKWindowSaveActionTabs, CVOKWindowTabbed, 17000061,
                          CZAVOKMapiAttachmentSave, 15000275,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationSave, CZWTVOKAttOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentSavePST, CZWAVOKMapiAttachmentSave, CZWAVOKMapiAttachmentSave, 17000062,
                          CZAVOKMapiAttachmentSave, 15000275,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationSavePST, CZWTVOKAttOptionsFilenamePST), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentSaveMailbox, CZWAVOKMapiAttachmentSave, CZWAVOKMapiAttachmentSave,
                          17000119, CZAVOKMapiAttachmentSave, 15000275,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationSaveMailbox, CZWTVOKAttOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentSavePublicFolder, CZWAVOKMapiAttachmentSave, CZWAVOKMapiAttachmentSave,
                          17000266, CZAVOKMapiAttachmentSave, 15000275,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationSavePublicFolder, CZWTVOKAttOptionsFilename),
                          HideCreateStructure(kAttachmentStructureCheck);)
VOK_IMPLEMENT_CONVERSION(CZWAVOKMapiAttachmentSavePublicFolder, CZWAVOKMapiAttachmentSave, CZAVOKMapiAttachmentSave)
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentMove, CZWAVOKMapiAttachmentSave, CZWAVOKMapiAttachmentSave, 17000064,
                          CZAVOKMapiAttachmentMove, 15000276,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationMove, CZWTVOKAttOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentMovePST, CZWAVOKMapiAttachmentMove, CZWAVOKMapiAttachmentMove, 17000065,
                          CZAVOKMapiAttachmentMove, 15000276,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationMovePST, CZWTVOKAttOptionsFilenamePST), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentMoveMailbox, CZWAVOKMapiAttachmentMove, CZWAVOKMapiAttachmentMove,
                          17000120, CZAVOKMapiAttachmentMove, 15000276,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationMoveMailbox, CZWTVOKAttOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentMovePublicFolder, CZWAVOKMapiAttachmentMove, CZWAVOKMapiAttachmentMove,
                          17000267, CZAVOKMapiAttachmentMove, 15000276,
                          VOK_ATTACHMENT_TABS(CZWTVOKAttOptionsLocationMovePublicFolder, CZWTVOKAttOptionsFilename),
                          HideCreateStructure(kAttachmentStructureCheck);)
VOK_IMPLEMENT_CONVERSION(CZWAVOKMapiAttachmentMovePublicFolder, CZWAVOKMapiAttachmentMove, CZAVOKMapiAttachmentMove)
// The plain advanced window shows the plain subfolder page.
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvanced, CVOKWindowSaveActionTabs, CVOKWindowTabbed, 17000319,
                          CZAVOKMapiAttachmentSave, 15001752,
                          VOK_ATTACHMENT_ADVANCED_TABS(CZWTVOKAttOptionsSubfolder, CZWTVOKAttOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvancedPST, CZWAVOKMapiAttachmentAdvanced,
                          CZWAVOKMapiAttachmentAdvanced, 17000320, CZAVOKMapiAttachmentSave, 15001752,
                          VOK_ATTACHMENT_ADVANCED_TABS(CZWTVOKAttOptionsSubfolderPST, CZWTVOKAttOptionsFilenamePST), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvancedMailbox, CZWAVOKMapiAttachmentAdvanced,
                          CZWAVOKMapiAttachmentAdvanced, 17000321, CZAVOKMapiAttachmentSave, 15001752,
                          VOK_ATTACHMENT_ADVANCED_TABS(CZWTVOKAttOptionsSubfolderMailbox, CZWTVOKAttOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiAttachmentAdvancedPublicFolder, CZWAVOKMapiAttachmentAdvanced,
                          CZWAVOKMapiAttachmentAdvanced, 17000322, CZAVOKMapiAttachmentSave, 15001752,
                          VOK_ATTACHMENT_ADVANCED_TABS(CZWTVOKAttOptionsSubfolderPublicFolder,
                                                       CZWTVOKAttOptionsFilename),
                          HideCreateStructure(kAttachmentStructureCheck);)
VOK_IMPLEMENT_CONVERSION(CZWAVOKMapiAttachmentAdvancedPublicFolder, CZWAVOKMapiAttachmentAdvanced,
                         CZAVOKMapiAttachmentSave)

// --- Messages ------------------------------------------------------------------------------------

VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageSave, CVOKWindowSaveActionTabs, CVOKWindowTabbed, 17000060,
                          CZAVOKMapiMessageSave, 15000274,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationSave, CZWTVOKMsgOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageSavePST, CZWAVOKMapiMessageSave, CZWAVOKMapiMessageSave, 17000103,
                          CZAVOKMapiMessageSave, 15000274,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationSavePST, CZWTVOKMsgOptionsFilenamePST), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageSaveMailbox, CZWAVOKMapiMessageSave, CZWAVOKMapiMessageSave, 17000117,
                          CZAVOKMapiMessageSave, 15000274,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationSaveMailbox, CZWTVOKMsgOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageSavePublicFolder, CZWAVOKMapiMessageSave, CZWAVOKMapiMessageSave, 17000269,
                          CZAVOKMapiMessageSave, 15000274,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationSavePublicFolder, CZWTVOKMsgOptionsFilename),
                          HideCreateStructure(kMessageStructureCheck);)
VOK_IMPLEMENT_CONVERSION(CZWAVOKMapiMessageSavePublicFolder, CZWAVOKMapiMessageSave, CZAVOKMapiMessageSave)
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageMove, CZWAVOKMapiMessageSave, CZWAVOKMapiMessageSave, 17000107,
                          CZAVOKMapiMessageMoveToFile, 15000433,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationMove, CZWTVOKMsgOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageMovePST, CZWAVOKMapiMessageMove, CZWAVOKMapiMessageMove, 17000108,
                          CZAVOKMapiMessageMoveToFile, 15000433,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationMovePST, CZWTVOKMsgOptionsFilenamePST), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageMoveMailbox, CZWAVOKMapiMessageMove, CZWAVOKMapiMessageMove, 17000118,
                          CZAVOKMapiMessageMoveToFile, 15000433,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationMoveMailbox, CZWTVOKMsgOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageMovePublicFolder, CZWAVOKMapiMessageMove, CZWAVOKMapiMessageMove, 17000268,
                          CZAVOKMapiMessageMoveToFile, 15000433,
                          VOK_MESSAGE_TABS(CZWTVOKMsgOptionsLocationMovePublicFolder, CZWTVOKMsgOptionsFilename),
                          HideCreateStructure(kMessageStructureCheck);)
VOK_IMPLEMENT_CONVERSION(CZWAVOKMapiMessageMovePublicFolder, CZWAVOKMapiMessageMove, CZAVOKMapiMessageMoveToFile)
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageAdvanced, CVOKWindowSaveActionTabs, CVOKWindowTabbed, 17000327,
                          CZAVOKMapiMessageSave, 15001753,
                          VOK_MESSAGE_ADVANCED_TABS(CZWTVOKAttOptionsSubfolder, CZWTVOKMsgOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageAdvancedPST, CZWAVOKMapiMessageAdvanced, CZWAVOKMapiMessageAdvanced,
                          17000328, CZAVOKMapiMessageSave, 15001753,
                          VOK_MESSAGE_ADVANCED_TABS(CZWTVOKAttOptionsSubfolderPST, CZWTVOKMsgOptionsFilenamePST), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageAdvancedMailbox, CZWAVOKMapiMessageAdvanced, CZWAVOKMapiMessageAdvanced,
                          17000329, CZAVOKMapiMessageSave, 15001753,
                          VOK_MESSAGE_ADVANCED_TABS(CZWTVOKAttOptionsSubfolderMailbox, CZWTVOKMsgOptionsFilename), )
VOK_IMPLEMENT_SAVE_WINDOW(CZWAVOKMapiMessageAdvancedPublicFolder, CZWAVOKMapiMessageAdvanced,
                          CZWAVOKMapiMessageAdvanced, 17000330, CZAVOKMapiMessageSave, 15001753,
                          VOK_MESSAGE_ADVANCED_TABS(CZWTVOKAttOptionsSubfolderPublicFolder,
                                                    CZWTVOKMsgOptionsFilename), )

#undef VOK_IMPLEMENT_SAVE_WINDOW
#undef VOK_IMPLEMENT_CONVERSION
#undef VOK_ATTACHMENT_TABS
#undef VOK_ATTACHMENT_ADVANCED_TABS
#undef VOK_MESSAGE_TABS
#undef VOK_MESSAGE_ADVANCED_TABS
