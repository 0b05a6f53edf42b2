// The product's console tree: the root with its commands, the servers of the
// suite and what lies below them, the services, and the tools and about window
// reached by class ID only.
//
// This file defines what product_console_tree.h declares.
#include "windows/console/product_console_tree.h"

#include "core/seams.h"
#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/exchange_discovery.h"
#include "directory/exchange/service_admin_master.h"
#include "infoblock/block/block_display.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/options/mapi_options.h"
#include "product/analyser/analyser.h"
#include "product/policies/exclusions.h"
#include "product/services/server_blocks.h"
#include "product/services/service_kinds.h"
#include "product/singleshare/single_share_servers.h"
#include "service/app.h"
#include "config/access/registry_access.h"
#include "system/files/pst_files.h"
#include "system/shares/share_blocks.h"
#include "windows/console/console_sync.h"
#include "windows/console/mmc_console.h"
#include "windows/console/mmc_node.h"
#include "windows/console/product_policy_nodes.h"

// Registers the window classes of the product's console tree and gives the nodes their shape:
// constructors declare child and result nodes by class ID, columns, and menu commands that reach
// their blocks through lookups. UpdateConsole makes the block behind a node ready. The list nodes
// fill theirs only while it holds no entries, and the two server kinds go through ExpandServer in
// their common base, which settles the server's share and then starts the sync action the base
// owns. OnFirstShow of the two server lists can run the add command by itself when the list is
// empty. Methods answer FALSE with the errors left on the window node, taken over from the block
// that failed where there is one.
IMPLEMENT_DYNCREATE(CZWMMCQJConsole, CVOKWindowMMCNode)
IMPLEMENT_DYNAMIC(CZWMMCQJServerBase, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJExchangeServer, CZWMMCQJServerBase)
IMPLEMENT_DYNCREATE(CZWMMCQJPSTServer, CZWMMCQJServerBase)
IMPLEMENT_DYNCREATE(CZWMMCQJExchangeServers, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJPSTServers, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJMailboxes, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJPublicFolders, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJPublicFoldersOnThisServer, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJPSTFilesActive, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJPSTFileActive, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJExchangeStorageGroups, CZWMMCVOKExchangeStorageGroups)
IMPLEMENT_DYNCREATE(CZWMMCQJExchangeStorageGroup, CZWMMCVOKExchangeStorageGroup)
IMPLEMENT_DYNCREATE(CZWMMCQJExchangeMailboxStore, CZWMMCVOKExchangeMailboxStore)
IMPLEMENT_DYNCREATE(CZWMMCQJExchangeMailbox, CZWMMCVOKExchangeMailbox)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceScheduler, CZWMMCVOKService)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceRealTime, CZWMMCVOKService)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceAdminMaster, CZWMMCVOKService)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceEnterprise, CZWMMCVOKService)
IMPLEMENT_DYNCREATE(CZWMMCQJServicesMaster, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJServicesAdminMasters, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJSingleShareServers, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceStatusScheduler, CZWMMCVOKServiceStatus)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceStatusMaster, CZWMMCVOKServiceStatus)
IMPLEMENT_DYNCREATE(CZWMMCQJServiceStatusRealTime, CZWMMCVOKServiceStatus)
IMPLEMENT_DYNCREATE(CZWMMCQJToolReportQueries, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJToolReattachAttachments, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJToolOrphanedAttachmentManagement, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJToolMailboxFolderOptions, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJToolMailboxMaintenance, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJToolMailboxMonitor, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJToolLinkRedirector, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJTools, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWQJAbout, CZWVOKAbout)

namespace {

// The window and texts the server nodes use.
constexpr DWORD kGlobalSettingsExchangeWindow = 27000188;
// Opened by EditShareAndSave, both when a needed share name is empty and when the access check of
// a given share fails.
constexpr DWORD kShareWindow = 17000173;
constexpr DWORD kSettingsText = 25000371;
constexpr DWORD kPermissionsText = 25000484;
constexpr DWORD kExclusionsText = 25000420;
constexpr DWORD kDeleteExchangeText = 25000288;
constexpr DWORD kDeletePSTText = 25000290;
constexpr DWORD kNameHeading = VOKProductMenuTexts::kNameHeading;

// The root's windows.
constexpr DWORD kAnalyserWizard = 27000011;
constexpr DWORD kIntroductionWizard = 27000095;

// The first sub-block of the class, or null.
template <class T>
T* MemberOf(CVOKInfoBlock* block) {
  // The null test stands in the loop condition, before the count is asked for, so a null block
  // gives null without being touched. Only direct sub-blocks are searched, in their order, and an
  // object of a class derived from T matches too.
  for (INT i = 0; block != nullptr && i < block->GetSubBlockCountDirect(); ++i) {
    if (auto* found = DYNAMIC_DOWNCAST(T, block->GetSubBlockAt(i))) return found;
  }
  return nullptr;
}

}  // namespace

// --- The root -------------------------------------------------------------------------------------

CZWMMCQJConsole::CZWMMCQJConsole()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZWMMCQJConsole), nullptr, kCaptionTextID) {
  // The order of these calls is the order in which the children are declared. The tools node is
  // not among them, so nothing in this constructor leads to it.
  AddChildNodeClass(CZWMMCQJSingleShareServers::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJServicesMaster::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJPSTServers::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJExchangeServers::kClassID, FALSE, CVOKLookup());
  CVOKMenuItem& menu = GetMainMenu();
  // For a show-window command the last argument carries the class ID of the window to open. It is
  // handed over as a new value object to which no pointer is kept here.
  menu.AddItem(kAnalyserText, CVOKMMCNode::kMenuShowWindow, CVOKLookup(RUNTIME_CLASS(CZPQJAnalyzer)),
               new mDWORD(kAnalyserWizard));
  menu.AddItem(kIntroductionText, CVOKMMCNode::kMenuShowWindow, CVOKLookup(CString(u"NULL")),
               new mDWORD(kIntroductionWizard));
  // This lookup takes two steps, first the item named Application and then the settings class
  // below it, where the other commands here need a single step. The class step must be added
  // before the lookup is given to the menu item.
  CVOKLookup settings(CString(u"Application"));
  settings.AddClassItem(RUNTIME_CLASS(CZIBVOKAppSettings));
  menu.AddItem(kSettingsText, CVOKMMCNode::kMenuEdit, settings, nullptr);
  menu.AddItem(kAboutText, CVOKMMCNode::kMenuShowWindow, CVOKLookup(CString(u"NULL")),
               new mDWORD(CZWQJAbout::kClassID));
  SetCustomView(TRUE);
}

// --- Servers ------------------------------------------------------------------------------------

CZWMMCQJServerBase::CZWMMCQJServerBase(DWORD classId, const CRuntimeClass* nodeClass)
    : CVOKWindowMMCNode(classId, nodeClass, nullptr, kCaptionDisplayName),
      m_sync(std::make_unique<CZAVOKFileFoldersSyncConsoleWithServer>()) {}

// The body of a destructor runs before the members are destroyed, so the action object still
// exists while its run is waited for. For a PST server the derived destructor has made the same
// call already, and this one then meets an action that has stopped.
CZWMMCQJServerBase::~CZWMMCQJServerBase() {
  // A sync still running is stopped and waited for before it goes.
  m_sync->StopAndWait(TRUE, nullptr);
}

// Shows the share for editing and then stores it by saving the server: the share is a sub-block of
// the server, so it has no save of its own here. Errors are taken from whichever block failed, the
// share for the window and the server for the save. The caller goes on only after TRUE.
BOOL CZWMMCQJServerBase::EditShareAndSave(CVOKInfoBlock* server, CVOKInfoBlock* share) {
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetWindowClassID(kShareWindow);
  if (!VOKDisplayForEdit(*share, &settings)) return ErrorFailFrom(share);
  if (!server->SaveConfig(FALSE)) return ErrorFailFrom(server);
  return TRUE;
}

// Settles the server's share, then starts the sync. With an empty share name and needsShare FALSE
// it answers TRUE at once and no sync starts; with needsShare TRUE the share window is shown
// first. With a name that passes the access check it goes straight to the sync, and with one that
// fails the errors are shown and the share window follows. An edit or a save that fails ends the
// expansion with FALSE, again without a sync.
BOOL CZWMMCQJServerBase::ExpandServer(CVOKMMCNode* node, const CRuntimeClass* serverClass, BOOL needsShare) {
  CVOKInfoBlock* server = node != nullptr ? node->GetInfoBlock() : nullptr;
  // A node without a block, or with a block of another class, is refused before anything is read
  // from it. Classes derived from serverClass are accepted.
  if (server == nullptr || !server->IsKindOf(serverClass)) return ErrorFail();
  auto* share = MemberOf<CZIBVOKShare>(server);
  if (share == nullptr) return ErrorFail();
  if (share->GetShareName().GetCString().IsEmpty()) {
    // A server without a share works on its own computer: nothing to check
    // or bring in step, unless it cannot do without its share.
    if (!needsShare) return TRUE;
    // Once the new share is saved the method goes on to the sync; the access check in the other
    // branch is not run in this call.
    if (!EditShareAndSave(server, share)) return FALSE;
  } else if (!VOKRunTempAction(*share, RUNTIME_CLASS(CZAVOKShareAccessCheck), share, nullptr, nullptr)) {
    // The check's errors are shown, then the share is asked for again.
    node->ErrorFailFrom(share);
    // The errors were copied from the share to the node just before, because it is the node that
    // shows them. Both are cleared afterwards, so that the edit below starts without the errors of
    // the failed check and cannot report them as its own.
    node->ShowErrorsUnlessDeclined();
    node->ClearErrors();
    share->ClearErrors();
    if (!EditShareAndSave(server, share)) return FALSE;
  }
  // The sync can outlast this call, which is why the destructors stop it and wait. The expansion
  // answers TRUE whatever becomes of the sync.
  m_sync->Run(server, TRUE);
  return TRUE;
}

CZWMMCQJExchangeServer::CZWMMCQJExchangeServer() : CZWMMCQJServerBase(kClassID, RUNTIME_CLASS(CZIBQJExchangeServer)) {
  AddChildNodeClass(CZWMMCQJMailboxes::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJPublicFolders::kClassID, FALSE, CVOKLookup());
  CVOKMenuItem& menu = GetMainMenu();
  // This command gives an empty lookup and names its window by ID, while the next two name the
  // class of the block to edit and leave the window null.
  menu.AddItem(kSettingsText, CVOKMMCNode::kMenuEdit, CVOKLookup(), new mDWORD(kGlobalSettingsExchangeWindow));
  menu.AddItem(kPermissionsText, CVOKMMCNode::kMenuEdit,
               CVOKLookup(RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing)), nullptr);
  menu.AddItem(kExclusionsText, CVOKMMCNode::kMenuEdit, CVOKLookup(RUNTIME_CLASS(CZEQJPolicyExclusionsExchangeServer)),
               nullptr);
  menu.AddSeparator();
  menu.AddItem(kDeleteExchangeText, CVOKMMCNode::kMenuDelete, CVOKLookup(), nullptr);
}

BOOL CZWMMCQJExchangeServer::UpdateConsole(CVOKMMCNode* node) {
  // FALSE lets an Exchange server with an empty share name pass as one that works on its own
  // computer.
  return ExpandServer(node, RUNTIME_CLASS(CZIBQJExchangeServer), FALSE);
}

CZWMMCQJPSTServer::CZWMMCQJPSTServer() : CZWMMCQJServerBase(kClassID, RUNTIME_CLASS(CZIBQJPSTServer)) {
  AddChildNodeClass(CZWMMCQJPoliciesPST::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJAssignmentsPST::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJServiceScheduler::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJPSTFilesActive::kClassID, FALSE, CVOKLookup());
  CVOKMenuItem& menu = GetMainMenu();
  menu.AddItem(kSettingsText, CVOKMMCNode::kMenuEdit, CVOKLookup(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal)), nullptr);
  menu.AddItem(kPermissionsText, CVOKMMCNode::kMenuEdit,
               CVOKLookup(RUNTIME_CLASS(CZIBVOKADServerPermissionsProcessing)), nullptr);
  menu.AddSeparator();
  menu.AddItem(kDeletePSTText, CVOKMMCNode::kMenuDelete, CVOKLookup(), nullptr);
  // The action is owned by the base and is only listed here as a sub-block as well. Each such
  // listing needs the RemoveSubBlock in the destructor.
  AddSubBlock(GetSyncAction(), 0);
}

// The order matters. The run is stopped first, so that the action is not taken from its parent
// while still working. It is then removed, because the base destroys the action before the
// underlying window node with its sub-block list goes, and that list would otherwise still point
// to a freed object.
CZWMMCQJPSTServer::~CZWMMCQJPSTServer() {
  GetSyncAction()->StopAndWait(TRUE, nullptr);
  RemoveSubBlock(GetSyncAction());
}

BOOL CZWMMCQJPSTServer::UpdateConsole(CVOKMMCNode* node) {
  // TRUE means a PST server cannot do without a share: with an empty name the user is asked for
  // one, and the expansion fails if that edit or its save fails.
  return ExpandServer(node, RUNTIME_CLASS(CZIBQJPSTServer), TRUE);
}

CZWMMCQJExchangeServers::CZWMMCQJExchangeServers()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJExchangeServers), nullptr, 25000143) {
  AddChildNodeClass(CZWMMCQJExchangeServer::kClassID, FALSE, CVOKLookup());
  GetMainMenu().AddItem(kAddText, CVOKMMCNode::kMenuNew, CVOKLookup(RUNTIME_CLASS(CZIBQJExchangeServers)), nullptr);
}

CZWMMCQJPSTServers::CZWMMCQJPSTServers()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJPSTServers), nullptr, 25000140) {
  AddChildNodeClass(CZWMMCQJPSTServer::kClassID, FALSE, CVOKLookup());
  GetMainMenu().AddItem(kAddText, CVOKMMCNode::kMenuNew, CVOKLookup(RUNTIME_CLASS(CZIBQJPSTServers)), nullptr);
}

namespace {

// Reads the server files of the list's folder while the list holds none.
BOOL ReadServerFiles(CVOKWindowMMCNode& window, CVOKMMCNode* node, const CRuntimeClass* listClass) {
  // Works for both server lists; the window is passed in only to carry the errors, and listClass
  // keeps one list's node from reading into the other's block.
  CVOKInfoBlock* servers = node != nullptr ? node->GetInfoBlock() : nullptr;
  if (servers == nullptr || !servers->IsKindOf(listClass)) return window.ErrorFail();
  // One server already in the list is enough to skip the reading, so files added to the folder
  // later are not picked up by this call. A list that stays empty is read again on every call.
  if (servers->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  if (!servers->ConfigReadSubBlockFiles(FALSE, nullptr)) return window.ErrorFailFrom(servers);
  return TRUE;
}

}  // namespace

BOOL CZWMMCQJExchangeServers::UpdateConsole(CVOKMMCNode* node) {
  return ReadServerFiles(*this, node, RUNTIME_CLASS(CZIBQJExchangeServers));
}

BOOL CZWMMCQJPSTServers::UpdateConsole(CVOKMMCNode* node) {
  return ReadServerFiles(*this, node, RUNTIME_CLASS(CZIBQJPSTServers));
}

// Runs the add command for an empty list, but only once the console has seen a selection. Unlike
// the PST list it records nothing, so a list that is still empty can bring the command up again in
// a later console. The conditions that do not hold end the method silently, without an error.
void CZWMMCQJExchangeServers::OnFirstShow(CVOKMMCNode* node) {
  CVOKInfoBlock* servers = node != nullptr ? node->GetInfoBlock() : nullptr;
  if (servers == nullptr || !servers->IsKindOf(RUNTIME_CLASS(CZIBQJExchangeServers))) return;
  if (servers->HasSubBlocksOfDeclaredClass(TRUE)) return;
  // The node's console is the application's: the console program hosts one.
  IVOKMMCNodeConsole* console = node->GetConsole();
  if (console == nullptr || !console->HasSeenSelection()) return;
  // The command is found by its text ID, so this must stay the same constant under which the
  // constructor added the item.
  node->RunMenuItemByText(kAddText);
}

void CZWMMCQJPSTServers::OnFirstShow(CVOKMMCNode* node) {
  CVOKInfoBlock* servers = node != nullptr ? node->GetInfoBlock() : nullptr;
  if (servers == nullptr || !servers->IsKindOf(RUNTIME_CLASS(CZIBQJPSTServers))) return;
  if (servers->HasSubBlocksOfDeclaredClass(TRUE)) return;
  // Only the value's presence counts: once it is there the wizard never
  // opens by itself again.
  mBOOL value(FALSE);
  // A successful read ends the method whatever the value is. On the first show the read fails,
  // FALSE is written and the command runs; on the next the read succeeds and returns that FALSE,
  // and nothing opens. The failed read is the expected case, so its errors are cleared.
  if (ReadProductValue(this, FALSE, CString(kFirstTimeValue), &value, TRUE, nullptr)) return;
  ClearErrors();
  const mBOOL written(FALSE);
  // The mark is written before the command runs, so a user who cancels the wizard is not asked
  // again. If it cannot be written the command is not run either, since it would then come back on
  // each first show.
  if (!WriteProductValue(this, FALSE, CString(kFirstTimeValue), &written)) {
    ClearErrors();
    return;
  }
  node->RunMenuItemByText(kAddText);
}

CZWMMCQJMailboxes::CZWMMCQJMailboxes()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJMailboxes), nullptr, 25000149) {
  AddChildNodeClass(CZWMMCQJPoliciesMailbox::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJAssignmentsMailbox::kClassID, FALSE, CVOKLookup());
  // The same scheduler node class is declared below a PST server and below the public folders too,
  // so a change to it shows in all three places.
  AddChildNodeClass(CZWMMCQJServiceScheduler::kClassID, FALSE, CVOKLookup());
  // Without the real-time service's block there is nothing for its node to
  // show.
  if (ClassRegistryGetClass(CZWMMCQJServiceRealTime::kServiceClassID) != nullptr) {
    AddChildNodeClass(CZWMMCQJServiceRealTime::kClassID, FALSE, CVOKLookup());
  }
}

CZWMMCQJPublicFolders::CZWMMCQJPublicFolders()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJPublicFolders), nullptr, 25000150) {
  AddChildNodeClass(CZWMMCQJPoliciesPublicFolder::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJAssignmentsPublicFolder::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJServiceScheduler::kClassID, FALSE, CVOKLookup());
}

CZWMMCQJPublicFoldersOnThisServer::CZWMMCQJPublicFoldersOnThisServer()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJPublicFoldersOnThisServer), nullptr, 25000191) {}

CZWMMCQJPSTFilesActive::CZWMMCQJPSTFilesActive()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJPSTFilesActive), nullptr, 25000200) {
  // The files are declared as result nodes, not as child nodes, so they belong to the node's
  // result list and not to the tree below it.
  AddResultNodeClass(CZWMMCQJPSTFileActive::kClassID, TRUE, CVOKLookup());
  GetColumns().AddColumnDisplayName(kNameHeading);
  GetMainMenu().AddItem(25000202, CVOKMMCNode::kMenuNew, CVOKLookup(), nullptr);
}

CZWMMCQJPSTFileActive::CZWMMCQJPSTFileActive()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJPSTFileActive), nullptr, kCaptionDisplayName) {
  CVOKMenuItem& menu = GetMainMenu();
  menu.AddItem(25000201, CVOKMMCNode::kMenuDelete, CVOKLookup(), nullptr);
  // The same command as on the list node. There the empty lookup is enough, while here the lookup
  // must name the list's class, because a new file is made in the list and not in the file the
  // menu belongs to.
  menu.AddItem(25000202, CVOKMMCNode::kMenuNew, CVOKLookup(RUNTIME_CLASS(CZIBQJPSTFilesActive)), nullptr);
  menu.AddItem(25000394, CVOKMMCNode::kMenuEdit, CVOKLookup(), nullptr);
}

// --- The Exchange organisation ------------------------------------------------------------------

CZWMMCQJExchangeStorageGroups::CZWMMCQJExchangeStorageGroups()
    : CZWMMCVOKExchangeStorageGroups(kClassID, CZWMMCQJExchangeStorageGroup::kClassID, kCaptionTextID) {
  GetColumns().AddColumnDisplayName(kNameHeading);
  GetColumns().AddColumn(25000265, 2, CVOKLookup(CString(u"AssignedPolicies!Total")));
}

CZWMMCQJExchangeStorageGroup::CZWMMCQJExchangeStorageGroup() : CZWMMCVOKExchangeStorageGroup(kClassID) {
  // The base constructor has already declared the general mailbox store as child, and this swaps
  // in the product's own kind. It depends on the base declaring exactly that class ID. The storage
  // groups node above needs no swap, because its base takes the child's class ID as an argument.
  ReplaceChildClass(GetScopeDeclarations(), CZWMMCVOKExchangeMailboxStore::kClassID,
                    CZWMMCQJExchangeMailboxStore::kClassID);
  GetColumns().AddColumnDisplayName(kNameHeading);
}

CZWMMCQJExchangeMailboxStore::CZWMMCQJExchangeMailboxStore() : CZWMMCVOKExchangeMailboxStore(kClassID) {
  // The mailboxes stand in the result declarations, not in the scope declarations where the
  // storage group swaps its stores. Without the swap the list would show the general mailbox node
  // and the product's own would not be reached from here.
  ReplaceChildClass(GetResultDeclarations(), CZWMMCVOKExchangeMailbox::kClassID, CZWMMCQJExchangeMailbox::kClassID);
  // The product's name heading: the store node's own constant of that name
  // is the store's heading, already among the columns.
  GetColumns().AddColumnDisplayName(VOKProductMenuTexts::kNameHeading);
}

CZWMMCQJExchangeMailbox::CZWMMCQJExchangeMailbox() : CZWMMCVOKExchangeMailbox(kClassID) {}

// --- Services -----------------------------------------------------------------------------------

CZWMMCQJServiceScheduler::CZWMMCQJServiceScheduler()
    : CZWMMCVOKService(kClassID, RUNTIME_CLASS(CZIBQJServiceScheduler), 0, 25000135) {}

CZWMMCQJServiceRealTime::CZWMMCQJServiceRealTime()
    : CZWMMCVOKService(kClassID, ClassRegistryGetClass(kServiceClassID), 0, 25000193) {}

CZWMMCQJServiceAdminMaster::CZWMMCQJServiceAdminMaster()
    : CZWMMCVOKService(kClassID, RUNTIME_CLASS(CZIBQJServiceAdminMaster), 0, 25000406) {}

CZWMMCQJServiceEnterprise::CZWMMCQJServiceEnterprise()
    : CZWMMCVOKService(kClassID, RUNTIME_CLASS(CZIBQJServiceEnterprise), 0, 25000405) {}

CZWMMCQJServicesMaster::CZWMMCQJServicesMaster()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJServicesMaster), nullptr, 25000404) {
  AddChildNodeClass(CZWMMCQJServiceEnterprise::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJServicesAdminMasters::kClassID, FALSE, CVOKLookup());
}

CZWMMCQJServicesAdminMasters::CZWMMCQJServicesAdminMasters()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBQJServicesAdminMaster), nullptr, 25000407) {
  AddChildNodeClass(CZWMMCQJServiceAdminMaster::kClassID, TRUE, CVOKLookup());
}

// Fills the list with one service entry for each Exchange admin group. The groups are read into a
// temporary block and copied into the entries, so nothing in the list points to that block once
// the method returns. With two groups of different keys and an empty list, two entries are made.
BOOL CZWMMCQJServicesAdminMasters::UpdateConsole(CVOKMMCNode* node) {
  auto* masters = node != nullptr ? DYNAMIC_DOWNCAST(CZIBQJServicesAdminMaster, node->GetInfoBlock()) : nullptr;
  if (masters == nullptr) return ErrorFail();
  if (masters->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  CZIBVOKExchangeAdminGroups groups;
  if (!VOKRunTempAction(groups, RUNTIME_CLASS(CZAVOKExchangeAdminGroupsGetAll), &groups, nullptr, nullptr)) {
    return ErrorFailFrom(&groups);
  }
  for (INT i = 0; i < groups.GetSubBlockCountDirect(); ++i) {
    auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeAdminGroup, groups.GetSubBlockAt(i));
    // A sub-block of another class is passed over and does not count as a failure.
    if (group == nullptr) continue;
    // The list held no entry of its declared class when the loop began, so a match normally comes
    // from an earlier turn: two groups with the same key share one entry, and the later copy
    // stays.
    CVOKInfoBlock* entry = masters->FindSubBlockByUniqueKeyOf(group, FALSE);
    if (entry == nullptr) entry = masters->CreateSubBlock(nullptr, 0, CString(), -1);
    auto* master = DYNAMIC_DOWNCAST(CZIBQJServiceAdminMaster, entry);
    // This also catches an entry that could not be created, since the downcast of null gives null.
    if (master == nullptr || master->GetAdminGroup() == nullptr) return ErrorFail();
    if (!master->GetAdminGroup()->CopyFrom(group, FALSE, FALSE)) return ErrorFail();
  }
  return TRUE;
}

CZWMMCQJSingleShareServers::CZWMMCQJSingleShareServers()
    : CVOKWindowMMCNode(kClassID, RUNTIME_CLASS(CZIBVOKExchangeRoutingGroups), nullptr, 25000408) {
  AddChildNodeClass(27000151, FALSE, CVOKLookup());
}

// Unlike the admin masters, the routing groups are read straight into the node's own block, so
// there is nothing to copy. Each group then gets a sub-block for its single share servers.
BOOL CZWMMCQJSingleShareServers::UpdateConsole(CVOKMMCNode* node) {
  auto* groups = node != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroups, node->GetInfoBlock()) : nullptr;
  if (groups == nullptr) return ErrorFail();
  if (groups->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  if (!VOKRunTempAction(*groups, RUNTIME_CLASS(CZAVOKExchangeRoutingGroupsGetAll), groups, nullptr, nullptr)) {
    return ErrorFailFrom(groups);
  }
  for (INT i = 0; i < groups->GetSubBlockCountDirect(); ++i) {
    auto* group = DYNAMIC_DOWNCAST(CZIBVOKExchangeRoutingGroup, groups->GetSubBlockAt(i));
    if (group == nullptr) continue;
    // No search for an existing sub-block is made, because the early return above keeps a filled
    // list from getting here and so from receiving a second one.
    CVOKInfoBlock* made = group->CreateSubBlock(RUNTIME_CLASS(CZIBQJSingleShareServers), 0, CString(), -1);
    if (DYNAMIC_DOWNCAST(CZIBQJSingleShareServers, made) == nullptr) return ErrorFail();
  }
  return TRUE;
}

// --- Tools and about ----------------------------------------------------------------------------

CZWMMCQJTools::CZWMMCQJTools() : CVOKWindowMMCNode(kClassID, nullptr, nullptr, 25000277) {
  // The node is given no block class; it only groups the tools declared here. The mailbox tools
  // registered at the top are not among its children.
  AddChildNodeClass(CZWMMCQJToolLinkRedirector::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJToolOrphanedAttachmentManagement::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJToolReattachAttachments::kClassID, FALSE, CVOKLookup());
  AddChildNodeClass(CZWMMCQJToolReportQueries::kClassID, FALSE, CVOKLookup());
}

// The root's about command names this window by the same kClassID, so the two stay linked only
// through that number.
CZWQJAbout::CZWQJAbout() : CZWVOKAbout(kClassID, CVOKStringResource(25000384), CVOKStringResource(25000383)) {}
