// The console nodes of the product's policies and assignments: the collections
// under every server, whose policies or assignments fill the result pane, and
// the rows themselves with their object menus.
//
// This file defines what product_policy_nodes.h declares.
#include "windows/console/product_policy_nodes.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/assignment.h"
#include "engine/exceptions.h"
#include "infoblock/rules/framework_conditions.h"
#include "product/assignments/assignments.h"
#include "product/policies/policy.h"
#include "config/filesystem/file_system.h"
#include "windows/console/mmc_node.h"
#include "infoblock/block/block_values.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/paths.h"

// Builds the menus, columns and rows through which the console lists policies and assignments and
// acts on them. Most of the wiring happens in constructors: a collection names its block class and
// the window class of its rows, and a row's base constructor lays down the shared object menu
// before the derived kind appends its own items. Policy collections take their columns from the
// node's block when asked and rebuild the rows of damaged files themselves, keeping the blocks
// behind those rows alive between calls. Assignment collections fix their columns at construction
// and read their files on demand, passing errors from block to window to node.
IMPLEMENT_DYNCREATE(CZWMMCQJPolicies, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJPoliciesMailbox, CZWMMCQJPolicies)
IMPLEMENT_DYNCREATE(CZWMMCQJPoliciesPublicFolder, CZWMMCQJPolicies)
IMPLEMENT_DYNCREATE(CZWMMCQJPoliciesPST, CZWMMCQJPolicies)
IMPLEMENT_DYNCREATE(CZWMMCQJPolicy, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJPolicyMailbox, CZWMMCQJPolicy)
IMPLEMENT_DYNCREATE(CZWMMCQJPolicyPublicFolder, CZWMMCQJPolicy)
IMPLEMENT_DYNCREATE(CZWMMCQJPolicyPST, CZWMMCQJPolicy)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignments, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignmentsMailbox, CZWMMCQJAssignments)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignmentsPublicFolder, CZWMMCQJAssignments)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignmentsPST, CZWMMCQJAssignments)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignment, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignmentExchangeMailboxes, CZWMMCQJAssignment)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignmentExchangePublicFolders, CZWMMCQJAssignment)
IMPLEMENT_DYNCREATE(CZWMMCQJAssignmentPSTFiles, CZWMMCQJAssignment)

namespace {

using Texts = VOKProductMenuTexts;

// The windows the kinds' own items open.
constexpr DWORD kPolicyExclusionsWindow = 17000213;
// These IDs travel as the mDWORD parameter of a kMenuShowWindow item, one for each kind of object.
constexpr DWORD kProcessMailboxesGuide = 27000094;
constexpr DWORD kProcessPublicFoldersGuide = 27000165;
constexpr DWORD kProcessPSTFilesGuide = 27000087;
constexpr DWORD kRunNowMailboxesGuide = 27000169;
constexpr DWORD kRunNowPublicFoldersGuide = 27000170;
constexpr DWORD kRunNowPSTFilesGuide = 27000168;

// The object menu common to policies and assignments. The enable and
// disable items of assignments stay offered for external files.
void AddObjectMenu(CVOKMenuItem& menu, BOOL gateEnable) {
  menu.AddItem(Texts::kNew, CVOKMMCNode::kMenuNew, CVOKLookup(), nullptr);
  menu.AddSeparator();
  menu.AddItem(Texts::kCopy, CVOKMMCNode::kMenuCopy, CVOKLookup(), nullptr);
  menu.AddItem(Texts::kEdit, CVOKMMCNode::kMenuEdit, CVOKLookup(), nullptr);
  // View carries the same command as edit, so only the text ID tells the two apart. The exceptions
  // and conditions below are keyed by that text ID for the same reason.
  menu.AddItem(Texts::kView, CVOKMMCNode::kMenuEdit, CVOKLookup(), nullptr);
  menu.AddItem(Texts::kEnable, CVOKMMCNode::kMenuEnable, CVOKLookup(), nullptr);
  menu.AddItem(Texts::kDisable, CVOKMMCNode::kMenuDisable, CVOKLookup(), nullptr);
  menu.AddItem(Texts::kRename, CVOKMMCNode::kMenuRename, CVOKLookup(), nullptr);
  menu.AddItem(Texts::kDelete, CVOKMMCNode::kMenuDelete, CVOKLookup(), nullptr);
  const CRuntimeClass* external = RUNTIME_CLASS(CZEVOKInfoBlockConfigFileIsExternal);
  // Edit and view are a pair with opposite gates: an external file loses edit and gains view, any
  // other file has edit and no view.
  menu.AddItemException(Texts::kEdit, external);
  menu.AddItemCondition(Texts::kView, RUNTIME_CLASS(CZCVOKInfoBlockConfigFileIsExternal));
  // Policies pass TRUE, assignments FALSE. Of this menu, an external policy therefore keeps new,
  // copy and view, while an external assignment keeps enable and disable as well.
  if (gateEnable) {
    menu.AddItemException(Texts::kEnable, external);
    menu.AddItemException(Texts::kDisable, external);
  }
  menu.AddItemException(Texts::kRename, external);
  menu.AddItemException(Texts::kDelete, external);
}

}  // namespace

// --- Policies -----------------------------------------------------------------------------------

CZWMMCQJPolicies::CZWMMCQJPolicies() : CZWMMCQJPolicies(kClassID, RUNTIME_CLASS(CZPQJPolicy), 0) {}

CZWMMCQJPolicies::CZWMMCQJPolicies(DWORD classId, const CRuntimeClass* nodeClass, DWORD captionId)
    : CVOKWindowMMCNode(classId, nodeClass, nullptr, captionId) {
  GetMainMenu().AddItem(Texts::kNew, CVOKMMCNode::kMenuNew, CVOKLookup(), nullptr);
}

// Makes a throwaway object of the collection's declared class just to ask it for its summary
// columns. It is linked to the collection as its parent before it is asked, is not added to the
// collection, and is deleted on return.
void CZWMMCQJPolicies::PrepareColumns(CVOKMMCNode* node, CVOKWindowColumns* columns) {
  CVOKInfoBlock* collection = node != nullptr ? node->GetInfoBlock() : nullptr;
  if (collection == nullptr || columns == nullptr || collection->GetSubBlockClass() == nullptr) return;
  std::unique_ptr<CObject> made(collection->GetSubBlockClass()->CreateObject());
  auto* policy = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.get());
  if (policy == nullptr) return;
  policy->SetParentLink(collection);
  policy->UpdateSummaryItems(columns);
}

// The base class reloads first, and if that fails the read mark stays as it was. The mark is reset
// only on a collection that already has the item, so none is created here, and a node that is
// itself a row in a result pane is left alone.
BOOL CZWMMCQJPolicies::ReloadNodeData(IVOKMMCServedNode* node) {
  if (!CVOKWindowMMCNode::ReloadNodeData(node)) return FALSE;
  CVOKInfoBlock* collection = node != nullptr ? node->GetInfoBlock() : nullptr;
  if (collection != nullptr && !node->IsResultNode() && collection->GetDataItem(u"ConfigHasBeenRead") != nullptr) {
    const mBOOL notRead(FALSE);
    collection->SetDataItemValue(CString(u"ConfigHasBeenRead"), &notRead);
  }
  return TRUE;
}

// Runs as a full rebuild: the rows of the previous call go first, then their blocks, then new rows
// are made from the current list of damaged files.
void CZWMMCQJPolicies::InsertOwnResultRows(CVOKMMCNode* node) {
  CVOKInfoBlock* collection = node != nullptr ? node->GetInfoBlock() : nullptr;
  if (collection == nullptr) return;
  // No row is left showing a block about to go.
  CVOKArrayMMCNode& rows = node->GetResultChildren();
  // Goes from the last row to the first, so that a row leaving the list does not shift those still
  // to be visited.
  for (INT i = rows.GetCount() - 1; i >= 0; --i) {
    CVOKMMCNode* row = rows.GetAt(i);
    for (const auto& held : m_damagedRows) {
      if (row->GetInfoBlock() == held.get()) {
        // The row is not touched again after this; the break ends only the search through the held
        // blocks.
        row->RemoveFromConsole();
        break;
      }
    }
  }
  // Frees the old blocks. This has to follow the loop above, which recognises the rows by the
  // addresses of these blocks.
  m_damagedRows.clear();
  std::vector<VOKDamagedConfigFile> damaged;
  // On failure the pane simply shows no damaged rows: the old ones are already gone, and the
  // collection's errors are dropped so they do not surface later.
  if (!VOKGetDamagedSubBlockFiles(*collection, damaged)) {
    collection->ClearErrors();
    return;
  }
  CVOKString lead;
  LoadTextResource(kDamagedTextID, lead, FALSE);
  // A lead text that cannot be loaded is no reason to fail; the status then starts with the path.
  ClearErrors();
  for (const VOKDamagedConfigFile& file : damaged) {
    // Named by its file; the status says where it lies here and why.
    const std::u16string_view path = file.path.view();
    // For "C:\Policies\a.xml" the last backslash is at index 11, so the name is the text from
    // index 12, "a.xml". A path without a backslash is used whole.
    const size_t slash = path.find_last_of(u'\\');
    const CVOKString name(CString(std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1))));
    std::string local;
    // Shows the mapped local path when there is one, otherwise the path as it was reported.
    const CString here = platform::MapPath(std::u16string(path), local) ? CString::FromUtf8(local) : file.path;
    // Line breaks become spaces to keep the status on one line.
    std::u16string reason(file.reason.view());
    std::replace(reason.begin(), reason.end(), u'\n', u' ');
    std::u16string status(lead.GetCString().view());
    if (!status.empty()) status += u' ';
    status += std::u16string(here.view()) + u": " + reason;
    // The node is given a plain pointer while m_damagedRows takes ownership. Moving the unique_ptr
    // does not change the block's address, so the row stays valid and can be found by it in the
    // next call. If no row is made, the block is freed at the end of this pass.
    auto row = std::make_unique<CVOKInfoBlock>();
    row->AddDataItemCopy(&name, u"DisplayName", kItemNotSaved);
    const CVOKString statusText{CString(std::move(status))};
    row->AddDataItemCopy(&statusText, u"SummaryStatus", kItemNotSaved);
    row->SetImageIndex(CZPQJPolicy::kIconUnknown, CZPQJPolicy::kIconUnknown);
    // A plain node window: no menu acts on what is no policy.
    if (node->AddResultNode(0, row.get()) != nullptr) m_damagedRows.push_back(std::move(row));
  }
}

// Ties three things together: the window's own class ID, the block class it shows and the window
// class its rows get. The other collections follow the same pattern.
CZWMMCQJPoliciesMailbox::CZWMMCQJPoliciesMailbox()
    : CZWMMCQJPolicies(kClassID, RUNTIME_CLASS(CZPQJPoliciesMailbox), kCaptionTextID) {
  AddResultNodeClass(CZWMMCQJPolicyMailbox::kClassID, TRUE, CVOKLookup());
}

CZWMMCQJPoliciesPublicFolder::CZWMMCQJPoliciesPublicFolder()
    : CZWMMCQJPolicies(kClassID, RUNTIME_CLASS(CZPQJPoliciesPublicFolders), kCaptionTextID) {
  AddResultNodeClass(CZWMMCQJPolicyPublicFolder::kClassID, TRUE, CVOKLookup());
}

CZWMMCQJPoliciesPST::CZWMMCQJPoliciesPST()
    : CZWMMCQJPolicies(kClassID, RUNTIME_CLASS(CZPQJPoliciesPST), kCaptionTextID) {
  AddResultNodeClass(CZWMMCQJPolicyPST::kClassID, FALSE, CVOKLookup());
}

CZWMMCQJPolicy::CZWMMCQJPolicy(DWORD classId, const CRuntimeClass* nodeClass)
    : CVOKWindowMMCNode(classId, nodeClass, nullptr, 0) {
  AddObjectMenu(GetMainMenu(), TRUE);
}

CZWMMCQJPolicyMailbox::CZWMMCQJPolicyMailbox() : CZWMMCQJPolicy(kClassID, RUNTIME_CLASS(CZPQJPolicyExchangeMailbox)) {
  // Uses the edit command like the plain edit item, but with a window ID as parameter where that
  // one passes nullptr.
  GetMainMenu().AddItem(Texts::kExclusions, CVOKMMCNode::kMenuEdit, CVOKLookup(), new mDWORD(kPolicyExclusionsWindow));
  // Exclusions are opened for editing, so the item is gated like edit. The shared menu knows
  // nothing of it, hence the separate exception.
  GetMainMenu().AddItemException(Texts::kExclusions, RUNTIME_CLASS(CZEVOKInfoBlockConfigFileIsExternal));
  // Has no exception, so it stays offered for a policy in an external file too.
  GetMainMenu().AddItem(Texts::kProcessMailboxes, CVOKMMCNode::kMenuShowWindow, CVOKLookup(),
                        new mDWORD(kProcessMailboxesGuide));
}

CZWMMCQJPolicyPublicFolder::CZWMMCQJPolicyPublicFolder()
    : CZWMMCQJPolicy(kClassID, RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder)) {
  GetMainMenu().AddItem(Texts::kExclusions, CVOKMMCNode::kMenuEdit, CVOKLookup(), new mDWORD(kPolicyExclusionsWindow));
  GetMainMenu().AddItemException(Texts::kExclusions, RUNTIME_CLASS(CZEVOKInfoBlockConfigFileIsExternal));
  GetMainMenu().AddItem(Texts::kProcessPublicFolders, CVOKMMCNode::kMenuShowWindow, CVOKLookup(),
                        new mDWORD(kProcessPublicFoldersGuide));
}

// This kind adds no exclusions item, only the one for processing.
CZWMMCQJPolicyPST::CZWMMCQJPolicyPST() : CZWMMCQJPolicy(kClassID, RUNTIME_CLASS(CZPQJPolicyPST)) {
  GetMainMenu().AddItem(Texts::kProcessPSTFiles, CVOKMMCNode::kMenuShowWindow, CVOKLookup(),
                        new mDWORD(kProcessPSTFilesGuide));
}

// --- Assignments ----------------------------------------------------------------------------------

CZWMMCQJAssignments::CZWMMCQJAssignments(DWORD classId, const CRuntimeClass* nodeClass)
    : CVOKWindowMMCNode(classId, nodeClass, nullptr, kCaptionTextID) {
  GetMainMenu().AddItem(Texts::kNew, CVOKMMCNode::kMenuNew, CVOKLookup(), nullptr);
}

// A collection that holds no assignments after a read is read again on the next call, since the
// presence of blocks is the only sign that reading was done.
BOOL CZWMMCQJAssignments::UpdateConsole(CVOKMMCNode* node) {
  CVOKInfoBlock* assignments = node != nullptr ? node->GetInfoBlock() : nullptr;
  if (assignments == nullptr) return ErrorFail();
  // Read once: later changes come through the node's refresh.
  if (assignments->HasSubBlocksOfDeclaredClass(TRUE)) return TRUE;
  if (!assignments->ConfigReadSubBlockFiles(FALSE, nullptr)) return ErrorFailFrom(assignments);
  return TRUE;
}

// A failed read does not stop the view from being shown. The errors move from the window to the
// node before the window's are cleared, and the node's are cleared after display, so the next
// showing starts without them.
BOOL CZWMMCQJAssignments::OnShowResultView(CVOKMMCNode* node) {
  if (!UpdateConsole(node)) {
    node->ErrorFailFrom(this);
    ClearErrors();
    node->ShowErrorsUnlessDeclined();
    node->ClearErrors();
  }
  return TRUE;
}

// Fills the window's own column set once, from a temporary object without a parent link, unlike
// the policies, which are asked for each node. A null class adds nothing.
void CZWMMCQJAssignments::AddAssignmentColumns(const CRuntimeClass* assignmentClass) {
  std::unique_ptr<CObject> made(assignmentClass != nullptr ? assignmentClass->CreateObject() : nullptr);
  if (auto* assignment = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.get())) assignment->UpdateSummaryItems(&GetColumns());
}

CZWMMCQJAssignmentsMailbox::CZWMMCQJAssignmentsMailbox()
    : CZWMMCQJAssignments(kClassID, RUNTIME_CLASS(CZIBQJAssignmentsExchangeMailboxes)) {
  AddResultNodeClass(CZWMMCQJAssignmentExchangeMailboxes::kClassID, TRUE, CVOKLookup());
  AddAssignmentColumns(RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes));
}

CZWMMCQJAssignmentsPublicFolder::CZWMMCQJAssignmentsPublicFolder()
    : CZWMMCQJAssignments(kClassID, RUNTIME_CLASS(CZIBQJAssignmentsExchangePublicFolders)) {
  AddResultNodeClass(CZWMMCQJAssignmentExchangePublicFolders::kClassID, TRUE, CVOKLookup());
  AddAssignmentColumns(RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders));
}

CZWMMCQJAssignmentsPST::CZWMMCQJAssignmentsPST()
    : CZWMMCQJAssignments(kClassID, RUNTIME_CLASS(CZIBQJAssignmentsPSTFiles)) {
  AddResultNodeClass(CZWMMCQJAssignmentPSTFiles::kClassID, FALSE, CVOKLookup());
  AddAssignmentColumns(RUNTIME_CLASS(CZPQJAssignmentPSTFiles));
}

CZWMMCQJAssignment::CZWMMCQJAssignment(DWORD classId, const CRuntimeClass* nodeClass)
    : CVOKWindowMMCNode(classId, nodeClass, nullptr, 0) {
  AddObjectMenu(GetMainMenu(), FALSE);
  // The command is 0, so RunNodeCommand recognises this item by its text ID.
  GetMainMenu().AddItem(Texts::kTextLogs, 0, CVOKLookup(), nullptr);
}

CString CZWMMCQJAssignment::TextLogsCommandLine(const CString& folder) { return CString(u"explorer.exe ") + folder; }

BOOL CZWMMCQJAssignment::RunNodeCommand(CVOKMMCNode*, CVOKMenuItem* item, CVOKObject* target) {
  if (item == nullptr || target == nullptr || item->GetTextID() != Texts::kTextLogs) return ErrorFail();
  auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, target);
  if (assignment == nullptr) return ErrorFail();
  CVOKPtrAutoDeleteObject holder;
  // The holder deletes the expanded value when the method ends; the path is taken into a CString
  // of its own before use.
  if (!VOKGetDataItemValueExpanded(*assignment, CString(u"TextLogsFolderPath"), holder)) {
    return ErrorFailFrom(assignment);
  }
  CString folder;
  if (const auto* text = DYNAMIC_DOWNCAST(CVOKString, holder.GetObject()); text != nullptr) folder = text->GetCString();
  // Also catches a value that is not a string, since folder is then still empty. Without this
  // check the shell would be started with no folder.
  if (folder.IsEmpty()) return ErrorFail();
  return StartCommandLine(TextLogsCommandLine(folder));
}

// Virtual, so a derived class can replace the actual start while RunNodeCommand keeps its checks.
// The process ID is received but not kept.
BOOL CZWMMCQJAssignment::StartCommandLine(const CString& commandLine) {
  CVOKFileSystem files;
  DWORD processId = 0;
  // The errors must be taken over here, because the local files object goes away on return.
  if (!files.RunCommandLine(commandLine, &processId)) return ErrorFailFrom(&files);
  return TRUE;
}

// The base constructor has already run, so the run-now item lands after the object menu and the
// text logs item. The same holds for the two kinds below, which differ in block class and guide.
CZWMMCQJAssignmentExchangeMailboxes::CZWMMCQJAssignmentExchangeMailboxes()
    : CZWMMCQJAssignment(kClassID, RUNTIME_CLASS(CZPQJAssignmentExchangeMailboxes)) {
  GetMainMenu().AddItem(Texts::kRunNow, CVOKMMCNode::kMenuShowWindow, CVOKLookup(), new mDWORD(kRunNowMailboxesGuide));
}

CZWMMCQJAssignmentExchangePublicFolders::CZWMMCQJAssignmentExchangePublicFolders()
    : CZWMMCQJAssignment(kClassID, RUNTIME_CLASS(CZPQJAssignmentExchangePublicFolders)) {
  GetMainMenu().AddItem(Texts::kRunNow, CVOKMMCNode::kMenuShowWindow, CVOKLookup(),
                        new mDWORD(kRunNowPublicFoldersGuide));
}

CZWMMCQJAssignmentPSTFiles::CZWMMCQJAssignmentPSTFiles()
    : CZWMMCQJAssignment(kClassID, RUNTIME_CLASS(CZPQJAssignmentPSTFiles)) {
  GetMainMenu().AddItem(Texts::kRunNow, CVOKMMCNode::kMenuShowWindow, CVOKLookup(), new mDWORD(kRunNowPSTFilesGuide));
}
