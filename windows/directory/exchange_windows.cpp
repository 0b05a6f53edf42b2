// The editor windows of the Exchange mailbox conditions and exceptions (the
// specific mailboxes, with a tree of the server's mailboxes to add from; the
// storage groups and mailbox stores of the server above the condition, ticked
// in a list) and the window that names an Exchange server.
//
// This file defines what exchange_windows.h declares. The windows' controls
// are bound to data items of the block they edit (VOKEditedPath): OK writes
// what was typed into that block, whose configuration file keeps it once the
// block is saved; Cancel leaves the block as it was. The dialog templates of
// its windows are in the resource scripts of windows/directory/resources/.
#include "windows/directory/exchange_windows.h"

#include <string>

#include "core/strings/literal.h"
#include "dialog/controls/button_ctrl.h"
#include "dialog/host/dlg_wnd.h"
#include "dialog/wizard/working.h"
#include "directory/actions/locate_actions.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/object_conditions.h"
#include "windows/directory/exchange_server_step.h"
#include "windows/edited_block.h"
#include "windows/window_lookups.h"

// Builds the editor dialogs for picked mailboxes, storage groups and mailbox stores, plus a dialog
// that looks up a named Exchange server. Constructors only declare controls and lookup paths; the
// exception editors reuse the constructors of the condition editors and then redirect their
// lookup. Picking mailboxes links two windows: Add in the mailbox editor opens the tree window on
// a temporary list, and the picks are then appended to the condition. The tree window must have
// its parent link and exclusion before it is shown, and the temporary list must hang below the
// condition, because the tree finds its server by climbing from that list.
IMPLEMENT_DYNCREATE(CZWCVOKExchangeMailboxSpecific, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKExchangeMailboxSpecific, CZWCVOKExchangeMailboxSpecific)
IMPLEMENT_DYNCREATE(CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKExchangeMailboxBelongsToExchangeStorageGroup,
                    CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup)
IMPLEMENT_DYNCREATE(CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKExchangeMailboxBelongsToExchangeMailboxStore,
                    CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore)
IMPLEMENT_DYNCREATE(CZWVOKExchangeMailboxes, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKExchangeServer, CVOKWindow)

namespace {

// The list source, the test for an empty selection and the end of the exclusion path all use this
// name, so they keep pointing at the same selection.
constexpr char16_t kMailboxesSelected[] = u"ExchangeMailboxesSelected";
// Names the server copy below the tree window. The tree's lookup starts with this name, so the
// block created in ReadListedConfigs must carry exactly the same one.
constexpr char16_t kServerTemp[] = u"ExchangeServerTemp";
// Climbs from the edited condition to the ExchangeServer above it, then descends to the storage
// groups.
constexpr char16_t kStorageGroupsOfServer[] =
    u"Parent!Class=ExchangeServer.ExchangeStorageGroups.SubBlocks!Class=ExchangeStorageGroup";
// The leading dot matters: this is a continuation of kStorageGroupsOfServer, not a path of its
// own. Joined, the two run from the server through each ExchangeStorageGroup to its
// ExchangeMailboxStore blocks.
constexpr char16_t kStoresOfStorageGroup[] = u".ExchangeMailboxStores.SubBlocks!Class=ExchangeMailboxStore";

// The list of ticked objects of the server above the edited condition.
void DeclareServerList(CVOKWindow& window, const CString& source, const char16_t* selected, DWORD labelText,
                       BOOL storeColumn) {
  CZZVOKWindowList list;
  list.SetType(2);
  // The source supplies the rows on offer and the destination holds the ticked ones, so the
  // server's own blocks are only read for display.
  list.SetLookupSource(VOKEditedPath(source));
  list.SetLookupDestination(VOKEditedPath(selected));
  // Stores from several storage groups share one list, so a row needs the group's name as well to
  // be told apart.
  if (storeColumn) list.GetColumns().AddColumn(0, kColumnText, VOKOwnItem(u"StorageGroupAndMailboxStore"));
  list.SetCheckboxes(TRUE);
  list.SetIcons(TRUE);
  list.SetSort(TRUE);
  // The literal 18409 equals kList of both window classes that call this, and both use template
  // 18408. A change to either ID has to be made here too.
  window.AddItemList(18409, list);
  window.SetItemTextResource(23507, labelText);
  window.GetDependsOn().Add(IDOK, 18409, 0);
}

}  // namespace

// --- Specific mailboxes ----------------------------------------------------------------------

CZWCVOKExchangeMailboxSpecific::CZWCVOKExchangeMailboxSpecific()
    : CZWCVOKExchangeMailboxSpecific(kClassID, RUNTIME_CLASS(CZCVOKExchangeMailboxSpecific), kTitleTextID) {}

// Shared with the exception editor, which passes its own class ID, edited class and title.
// kTemplate is this class's value, so both editors show dialog 18421.
CZWCVOKExchangeMailboxSpecific::CZWCVOKExchangeMailboxSpecific(DWORD classId, const CRuntimeClass* edited,
                                                               DWORD titleTextId)
    : CVOKWindow(classId, edited, kTemplate, titleTextId) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(kMailboxesSelected));
  list.SetSort(TRUE);
  list.SetCheckboxes(FALSE);
  list.SetIcons(TRUE);
  AddItemList(kList, list);
  // Add is a custom button whose work is done in OnItemCommand. Remove is declared against kList
  // instead, and OnItemCommand does nothing for it.
  AddItemButtonCustom(kAddButton, 1007, 0);
  AddItemButton(kRemoveButton, CVOKLookup(), 1003, kList, 0, FALSE);
  GetDependsOn().Add(IDOK, kList, 5);
  SetItemTextResource(23507, 15000790);
  SetItemTextResource(kAddButton, 15000791);
  SetItemTextResource(kRemoveButton, 15000792);
}

BOOL CZWCVOKExchangeMailboxSpecific::OnDialogReady(CVOKObject* dialog) {
  const CVOKLookup selected = VOKEditedPath(kMailboxesSelected);
  if (!IsLookupTargetEmpty(selected)) return TRUE;
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr) return ErrorFail();
  // Pressing the real button takes the same route as a click. The test below relies on the tree
  // dialog having closed by the time OnPress returns.
  if (auto* button = DYNAMIC_DOWNCAST(CVOKDlgCtrlButton, host->FindCtrl(kAddButton))) button->OnPress(host);
  if (IsLookupTargetEmpty(selected)) host->EndDialog(IDCANCEL);
  return TRUE;
}

BOOL CZWCVOKExchangeMailboxSpecific::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button,
                                                   CVOKArrayPtr* /*chosen*/) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr || button == nullptr) return ErrorFail();
  // Other buttons count as handled, so they must not be reported as failures.
  if (button->GetID() != kAddButton) return TRUE;
  // The condition class is requested in the exception editor as well, which works because that
  // editor's lookup leads to the condition it wraps.
  auto* condition = VOKEditedBlockOf<CZCVOKExchangeMailboxSpecific>(*this);
  if (condition == nullptr) return ErrorFail();
  CZWVOKExchangeMailboxes tree;
  // The exclusion path starts with Parent, so it resolves only once the tree window is linked
  // below this editor.
  tree.SetParentLink(this);
  CVOKLookup selected;
  // GetClassID gives the ID of the actual editor, where kClassID would name the base class. For
  // the exception editor the path becomes
  // Parent!Class=17000208.InfoBlock.ExchangeMailboxesSelected.
  selected.AddPathText(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(GetClassID()).c_str()) +
                       CString(u".InfoBlock.") + CString(kMailboxesSelected));
  tree.SetExclusion(selected);
  // The new list lies below the condition, so that the tree finds the
  // server the condition is configured under.
  CZIBVOKExchangeMailboxesAssociated picked;
  picked.SetParentLink(condition);
  // Leaving the tree without a result is not an error: the selection and the list stay as they
  // were.
  if (!tree.ShowWindowDialog(&picked, dialog)) return TRUE;
  CVOKArrayPtr added;
  // The selection is extended before the list control, so a failed append shows no new rows. The
  // rows come from added rather than from picked, which is destroyed when this method returns.
  if (!condition->GetSelected().AppendFrom(&picked, &added)) return ErrorFailFrom(&condition->GetSelected());
  if (CVOKDlgCtrl* list = host->FindCtrl(kList)) list->AddRows(added);
  return TRUE;
}

CZWEVOKExchangeMailboxSpecific::CZWEVOKExchangeMailboxSpecific()
    : CZWCVOKExchangeMailboxSpecific(kClassID, RUNTIME_CLASS(CZEVOKExchangeMailboxSpecific), kTitleTextID) {
  // Runs after the base constructor has declared the controls, and moves editing from the
  // exception to its wrapped condition so that the same item paths serve both.
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- Storage groups and stores ----------------------------------------------------------------

CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup::CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup()
    : CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup(
          kClassID, RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeStorageGroup), kTitleTextID) {}

CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup::CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup(
    DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kTemplate, titleTextId) {
  DeclareServerList(*this, CString(kStorageGroupsOfServer), u"ExchangeStorageGroupsSelected", 15000769, FALSE);
}

CZWEVOKExchangeMailboxBelongsToExchangeStorageGroup::CZWEVOKExchangeMailboxBelongsToExchangeStorageGroup()
    : CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup(
          kClassID, RUNTIME_CLASS(CZEVOKExchangeMailboxBelongsToExchangeStorageGroup), kTitleTextID) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore::CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore()
    : CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore(
          kClassID, RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore), kTitleTextID) {}

CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore::CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore(
    DWORD classId, const CRuntimeClass* edited, DWORD titleTextId)
    : CVOKWindow(classId, edited, kTemplate, titleTextId) {
  // Uses the joined path, so stores of all the server's storage groups appear in one list, with
  // the extra column switched on.
  DeclareServerList(*this, CString(kStorageGroupsOfServer) + CString(kStoresOfStorageGroup),
                    u"ExchangeMailboxStoresSelected", 15000766, TRUE);
}

CZWEVOKExchangeMailboxBelongsToExchangeMailboxStore::CZWEVOKExchangeMailboxBelongsToExchangeMailboxStore()
    : CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore(
          kClassID, RUNTIME_CLASS(CZEVOKExchangeMailboxBelongsToExchangeMailboxStore), kTitleTextID) {
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- The mailbox tree -----------------------------------------------------------------------

CZWVOKExchangeMailboxes::CZWVOKExchangeMailboxes()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated), kTemplate, kTitleTextID) {}

void CZWVOKExchangeMailboxes::SetExclusion(const CVOKLookup& lookup) {
  m_exclusion.Clear();
  // Holds a heap copy, so the caller's lookup need not outlive the call. Clearing first drops the
  // copy from an earlier call.
  m_exclusion.HoldObject(new CVOKLookup(lookup), TRUE);
}

BOOL CZWVOKExchangeMailboxes::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  // The tree first: it shows nothing until the server copy is there.
  CZZVOKWindowTree tree;
  // The root path begins at the server copy, and the node classes below extend it level by level:
  // storage group, store, mailbox.
  tree.SetClassAndLookup(
      RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
      CVOKLookup(CString(kServerTemp) + CString(u".ExchangeStorageGroups.SubBlocks!Class=ExchangeStorageGroup")));
  tree.AddNodeClass(RUNTIME_CLASS(CZIBVOKExchangeStorageGroup),
                    VOKSubBlocksOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxStores)));
  tree.AddNodeClass(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore),
                    VOKSubBlocksOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated)));
  // Mailboxes are the leaves, so they offer nothing to expand.
  tree.SetNodeCanHaveChildren(RUNTIME_CLASS(CZIBVOKExchangeMailbox), FALSE);
  tree.SetType(2);
  const CVOKPtrRuntimeClass storageGroup(RUNTIME_CLASS(CZIBVOKExchangeStorageGroup));
  const CVOKPtrRuntimeClass store(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore));
  // Storage groups and stores stay visible for navigation but cannot themselves be picked.
  tree.GetExcludeFromSelect().Add(&storageGroup);
  tree.GetExcludeFromSelect().Add(&store);
  // Without a prior SetExclusion the pointer is null and every mailbox is shown.
  if (const CVOKObject* exclusion = m_exclusion.GetPtr()) tree.GetExcludeFromDisplay().Add(exclusion);
  tree.SetLookupDestination(VOKEditedPath(u""));
  tree.SetCheckboxesAdvanced(TRUE);
  if (AddItemTree(kTree, tree) == nullptr) return ErrorFail();
  SetItemTextResource(kText, 15000772);
  GetDependsOn().Add(IDOK, kTree, 0);
  // A copy that already exists is reused, so a repeated read does not create a second one.
  if (!HasSubBlockNamed(CString(kServerTemp))) {
    CZIBVOKExchangeServer* server = nullptr;
    // The climb starts at the block's parent and stops at the nearest server. A list with no
    // parent link ends the loop at once and the read fails.
    for (CVOKInfoBlock* above = block->GetParent(); above != nullptr && server == nullptr; above = above->GetParent())
      server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, above);
    if (server == nullptr) return ErrorFail();
    CVOKInfoBlock* copy = CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeServer), 0, CString(kServerTemp), -1);
    if (copy == nullptr || !copy->CopyFrom(server, FALSE, FALSE)) return ErrorFail();
  }
  // The base class reads last, when the tree item and the server copy are both in place.
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- The server -------------------------------------------------------------------------------

CZWIBVOKExchangeServer::CZWIBVOKExchangeServer()
    : CVOKWindow(kClassID, RUNTIME_CLASS(CZIBVOKExchangeServer), kTemplate, kTitleTextID) {
  AddItem(kNameEdit, VOKEditedPath(u"DisplayName"), kVOKNoSelectionIndex);
}

BOOL CZWIBVOKExchangeServer::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, block);
  if (server == nullptr) return ErrorFail();
  // The typed name is the server's common name in the directory.
  const auto* name = DYNAMIC_DOWNCAST(CVOKString, server->GetDataItem(u"DisplayName"));
  // A missing display name becomes an empty cn, and the search still runs.
  const CVOKStringLiteral cn(name != nullptr ? name->GetCString() : CString());
  // The cn has to be in the property cache before the search starts, since the server is located
  // by it.
  if (server->GetPropCache().SetProp(CString(u"cn"), &cn) == nullptr) return ErrorFail();
  CZAVOKADObjectLocate locate;
  BOOL located = FALSE;
  {
    // The search runs under a working window of its own.
    CZWVOKWorkingAuto working(parent, &locate, CZWGVOKServerExchange::kLocatingTextID);
    // The result is kept outside the inner scope, so the working window is gone before errors are
    // reported or anything is written.
    located = locate.Run(server, FALSE);
  }
  if (!located) {
    // The action's errors take precedence over the server's, and a search that recorded neither
    // still fails.
    if (locate.GetErrorCount() > 0) return ErrorFailFrom(&locate);
    if (server->GetErrorCount() > 0) return ErrorFailFrom(server);
    return ErrorFail();
  }
  // Reached only for a located server; a failed search returns earlier, so the base class writes
  // nothing for it.
  return CVOKWindow::WriteListedConfigs(block, parent);
}
