// The editor windows of the specific-public-folder condition and exception
// (the folders picked one by one, with or without their subfolders) and the
// tree of the public folders an Exchange server holds, read through the mail
// session of the mailbox the assignment logs on with.
//
// This file defines what public_folder_windows.h declares. The windows'
// controls are bound to data items of the block they edit (VOKEditedPath): OK
// writes what was typed into that block, whose configuration file keeps it
// once the block is saved; Cancel leaves the block as it was. The dialog
// templates of its windows are in the resource scripts of
// windows/mail/resources/.
#include "windows/mail/public_folder_windows.h"

#include <string>

#include "dialog/controls/button_ctrl.h"
#include "dialog/host/dlg_wnd.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/assignment.h"
#include "engine/object_conditions.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "mapi/folders/mapi_folder.h"
#include "mapiactions/conditions/message_words_exceptions.h"
#include "mapiactions/kinds/public_folder_kinds.h"
#include "windows/edited_block.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWCVOKMapiPublicFolderSpecific, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKExchangePublicFolderSpecific, CZWCVOKMapiPublicFolderSpecific)
IMPLEMENT_DYNCREATE(CZWVOKExchangePublicFolders, CVOKWindow)

namespace {

constexpr char16_t kFoldersSelected[] = u"PublicFoldersSelected";
constexpr char16_t kSessionTemp[] = u"MailSessionTemp";
constexpr char16_t kAllPublicFolders[] = u"MailStorePublicFolders.MailFolderAllPublicFolders";

}  // namespace

// --- Specific public folders ------------------------------------------------------------------

CZWCVOKMapiPublicFolderSpecific::CZWCVOKMapiPublicFolderSpecific()
    : CZWCVOKMapiPublicFolderSpecific(kClassID, RUNTIME_CLASS(CZCVOKMapiPublicFolderSpecific), kTemplate,
                                      kTitleTextID) {}

CZWCVOKMapiPublicFolderSpecific::CZWCVOKMapiPublicFolderSpecific(DWORD classId, const CRuntimeClass* edited,
                                                                 DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited, templateId, titleTextId) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(kFoldersSelected));
  list.SetSort(TRUE);
  list.SetCheckboxes(FALSE);
  list.SetIcons(TRUE);
  AddItemList(kList, list);
  AddItem(kSubfoldersCheck, VOKEditedPath(u"IncludeSubfolders"), kVOKNoSelectionIndex);
  AddItemButtonCustom(kAddButton, 1007, 0);
  AddItemButton(kRemoveButton, CVOKLookup(), 1003, kList, 0, FALSE);
  // OK only while the list holds a row.
  GetDependsOn().Add(IDOK, kList, 5);
  SetItemTextResource(kSubfoldersCheck, 15001306);
  SetItemTextResource(kListLabel, 15001305);
  SetItemTextResource(kAddButton, 15001307);
  SetItemTextResource(kRemoveButton, 15001308);
}

BOOL CZWCVOKMapiPublicFolderSpecific::OnDialogReady(CVOKObject* dialog) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr) return ErrorFail();
  const CVOKLookup selected = VOKEditedPath(kFoldersSelected);
  if (!IsLookupTargetEmpty(selected)) return TRUE;
  if (auto* button = DYNAMIC_DOWNCAST(CVOKDlgCtrlButton, host->FindCtrl(kAddButton))) button->OnPress(host);
  if (IsLookupTargetEmpty(selected)) host->EndDialog(IDCANCEL);
  return TRUE;
}

BOOL CZWCVOKMapiPublicFolderSpecific::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button,
                                                    CVOKArrayPtr* /*chosen*/) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr || button == nullptr) return ErrorFail();
  if (button->GetID() != kAddButton) return TRUE;
  auto* condition = VOKEditedBlockOf<CZCVOKMapiPublicFolderSpecific>(*this);
  if (condition == nullptr) return ErrorFail();
  CZWVOKExchangePublicFolders tree;
  tree.SetParentLink(this);
  // The folders already chosen (from the tree, this editor, the edited
  // condition, its selection) are neither shown below a folder nor picked
  // again at the top.
  CVOKLookup selected;
  selected.AddPathText(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(GetClassID()).c_str()) +
                       CString(u".InfoBlock.") + CString(kFoldersSelected));
  tree.SetExcludeFromDisplay(selected);
  tree.SetExcludeFromSelect(selected);
  // The new list lies below the condition, so that the tree finds the
  // server and the assignment the condition is configured under.
  CZIBVOKMapiPublicFoldersAssociated picked;
  picked.SetParentLink(condition);
  if (!tree.ShowWindowDialog(&picked, dialog)) {
    // Cancelling the tree changes nothing; a tree that cannot be shown
    // says why.
    if (tree.GetErrorCount() > 0 && !tree.HasErrorCode(16000214)) return ErrorFailFrom(&tree);
    return TRUE;
  }
  // The records name the folders as the application's session opens them.
  if (!picked.UpdateEntryIDs()) return ErrorFailFrom(&picked);
  CVOKArrayPtr added;
  if (!condition->GetSelected().AppendFrom(&picked, &added)) return ErrorFailFrom(&condition->GetSelected());
  if (CVOKDlgCtrl* list = host->FindCtrl(kList)) list->AddRows(added);
  return TRUE;
}

CZWEVOKExchangePublicFolderSpecific::CZWEVOKExchangePublicFolderSpecific()
    : CZWCVOKMapiPublicFolderSpecific(kClassID, RUNTIME_CLASS(CZEVOKMapiPublicFolderSpecific), kTemplate,
                                      kTitleTextID) {
  SetItemTextResource(kExceptionLabel, 15001388);
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- The public-folder tree -------------------------------------------------------------------

CZWVOKExchangePublicFolders::CZWVOKExchangePublicFolders()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKMapiPublicFoldersAssociated), kTemplate, kTitleTextID) {
  AddSubBlock(&m_session, 0, CString(kSessionTemp));
}

void CZWVOKExchangePublicFolders::SetExcludeFromDisplay(const CVOKLookup& lookup) {
  m_excludeFromDisplay.Clear();
  m_excludeFromDisplay.HoldObject(new CVOKLookup(lookup), TRUE);
}

void CZWVOKExchangePublicFolders::SetExcludeFromSelect(const CVOKLookup& lookup) {
  m_excludeFromSelect.Clear();
  m_excludeFromSelect.HoldObject(new CVOKLookup(lookup), TRUE);
}

BOOL CZWVOKExchangePublicFolders::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  // The tree first: it shows nothing until the session reads the folders.
  CZZVOKWindowTree tree;
  tree.SetClassAndLookup(RUNTIME_CLASS(CZIBVOKMapiPublicFolder),
                         CVOKLookup(CString(kSessionTemp) + CString(u".") + CString(kAllPublicFolders) +
                                    CString(u".Subfolders.SubBlocks!Class=MailPublicFolder")));
  tree.AddNodeClass(RUNTIME_CLASS(CZIBVOKMapiPublicFolder), CVOKLookup(CString(u"Subfolders.SubBlocks")));
  // The ticked folders replace the shown list.
  tree.SetType(2);
  tree.SetLookupDestination(VOKEditedPath(u""));
  if (const CVOKObject* exclusion = m_excludeFromDisplay.GetPtr()) tree.GetExcludeFromDisplay().Add(exclusion);
  if (const CVOKObject* exclusion = m_excludeFromSelect.GetPtr()) tree.GetExcludeFromSelect().Add(exclusion);
  // Folders that hold no messages (calendars, contacts) are not offered.
  const CZEVOKMapiFolderIsForMessages forMessages;
  tree.GetExcludeFromDisplay().Add(&forMessages);
  if (AddItemTree(kTree, tree) == nullptr) return ErrorFail();
  SetItemTextResource(kText, 15000807);
  GetDependsOn().Add(IDOK, kTree, 0);

  auto* server =
      DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, block->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKExchangeServer)));
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, block->FindAncestorOfClass(RUNTIME_CLASS(CZPVOKAssignment)));
  if (server == nullptr || assignment == nullptr) return ErrorFail();
  // The session of the mailbox the assignment logs on with.
  auto* session = DYNAMIC_DOWNCAST(
      CZIBVOKMapiSession, VOKFindByLookup(assignment, CVOKLookup(CString(u"ADUserMailSession.MailSession")), FALSE));
  if (session == nullptr) return ErrorFail();
  if (session->IsLoggedOn() && !m_session.IsLoggedOn() &&
      !m_session.GetSessionInterface().SetFrom(&session->GetSessionInterface())) {
    return ErrorFail();
  }
  CZAVOKExchangeServerPublicFoldersGet get;
  if (!get.RunWithSourceAndDestination(server, &m_session)) return ErrorFailFrom(&get);
  auto* top =
      DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(&m_session, CVOKLookup(CString(kAllPublicFolders)), FALSE));
  if (top == nullptr) return ErrorFail();
  BOOL any = FALSE;
  CZIBVOKMapiFolders& folders = top->GetSubfolders();
  for (INT i = 0; i < folders.GetSubBlockCount() && !any; ++i) {
    CVOKInfoBlock* folder = folders.GetSubBlockAt(i);
    any = folder != nullptr && folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder));
  }
  if (!any) return ErrorFailCode(kErrorNoPublicFolders, VOK_CODETYPE_FRAMEWORK, server);
  return CVOKWindow::ReadListedConfigs(block, parent);
}
