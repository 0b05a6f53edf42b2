// The live console node: one for every scope item and every result item the
// console shows. It pairs the object shown (an info block, or an associated
// object) with its own instance of its node kind (CVOKWindowMMCNode), knows
// its item handle, parent and children, and runs the operations of the menu
// items. The root of the tree is the snap-in object itself
// (CVOKMMCConsoleInterface), which every node points to and through which
// every console call goes.
//
// This file defines what mmc_node.h declares.
#include "windows/console/mmc_node.h"

#include <algorithm>
#include <string>

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_arrays.h"
#include "infoblock/block/block_display.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/ascii.h"
#include "infoblock/block/subblock_lists.h"

// Builds, fills, merges and clears the subtree below one console node. Opening a node goes through
// InsertChildren, which reads the block's configuration and makes the scope children its kind
// declares; showing one goes through ShowResults, which first empties the node shown before and
// then fills the result list. New child nodes are made by the console, so a node without one adds
// nothing. Failures while opening or filling become a pane note instead of a message to the user.
// MergeRefreshRead updates an existing result list by unique key, without rebuilding it.
IMPLEMENT_DYNCREATE(CVOKMMCNode, CVOKInfoBlock)

namespace {

// The help texts of the chain of nodes: the topic of a result node and of a
// scope node, and the page of the URL view.
constexpr DWORD kHelpTopicResult = 15001511;
constexpr DWORD kHelpTopicScope = 15001476;
constexpr DWORD kViewURLPage = 15001475;

}  // namespace

// --- Lists and maps ----------------------------------------------------------------------------

CVOKArrayMMCNode::~CVOKArrayMMCNode() { DeleteAll(); }

// An index outside the list gives null instead of reading past the vector, so -1 from IndexOf can
// be passed straight in.
CVOKMMCNode* CVOKArrayMMCNode::GetAt(INT index) const {
  return (index >= 0 && index < GetCount()) ? m_nodes[static_cast<size_t>(index)] : nullptr;
}

// Compares addresses in a linear search and does not dereference the node, so a pointer that is
// not listed just gives -1.
INT CVOKArrayMMCNode::IndexOf(const CVOKMMCNode* node) const {
  for (INT i = 0; i < GetCount(); ++i) {
    if (m_nodes[static_cast<size_t>(i)] == node) return i;
  }
  return -1;
}

// The list owns the new node, which has no console, parent, window or block yet; the caller has to
// set these before the node can do console work.
CVOKMMCNode* CVOKArrayMMCNode::AddNew() {
  auto* node = new CVOKMMCNode();
  m_nodes.push_back(node);
  return node;
}

// On TRUE the ownership passes to the caller, who must delete the node or put it in another list.
// Later nodes move down one index.
BOOL CVOKArrayMMCNode::Detach(CVOKMMCNode* node) {
  const INT index = IndexOf(node);
  if (index < 0) return FALSE;
  m_nodes.erase(m_nodes.begin() + index);
  return TRUE;
}

// The node leaves the list before it is deleted, so code that runs from its destructor no longer
// finds it here. A node that is not listed is left alone, as this list does not own it.
BOOL CVOKArrayMMCNode::RemoveAndDelete(CVOKMMCNode* node) {
  if (!Detach(node)) return FALSE;
  delete node;
  return TRUE;
}

void CVOKArrayMMCNode::DeleteAll() {
  std::vector<CVOKMMCNode*> nodes;
  // The list is emptied before the first delete, so a destructor that comes back to it sees no
  // half-deleted entries. A second call finds nothing to do, which lets the node's destructor
  // clear the list ahead of the list's own destructor.
  nodes.swap(m_nodes);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) delete *it;
}

CVOKMMCNode* CVOKMapPtrToMMCNode::Lookup(LONG_PTR key) const {
  const auto it = m_nodes.find(key);
  // Uses find and not operator[], which would insert a null entry for an unknown key and raise
  // GetCount.
  return it != m_nodes.end() ? it->second : nullptr;
}

namespace {

// The text a unique key is hashed under: its display text with the ASCII
// letters folded, as keys that compare equal have the same text.
std::u16string KeyHashText(const CVOKObject* key) {
  CVOKString text;
  // A key without a display text hashes under the empty string. That costs a few extra comparisons
  // but gives no wrong match, as Take asks the block itself.
  if (key == nullptr || !key->GetDisplayText(text, CString())) return std::u16string();
  std::u16string folded(text.GetCString().view());
  // Folding makes texts such as "Ab" and "AB" share one entry. Letters outside ASCII stay as they
  // are.
  for (char16_t& ch : folded) ch = platform::FoldAscii(ch);
  return folded;
}

}  // namespace

// Copies the node pointers without owning them, so the nodes must outlive this object. The index
// holds positions in that copy, which stay valid while the list itself grows during a merge.
CVOKMMCResultNodesByKey::CVOKMMCResultNodesByKey(const CVOKArrayMMCNode& nodes) {
  for (INT i = 0; i < nodes.GetCount(); ++i) m_nodes.push_back(nodes.GetAt(i));
  m_taken.assign(m_nodes.size(), false);
  for (size_t i = 0; i < m_nodes.size(); ++i) {
    CVOKInfoBlock* block = m_nodes[i]->GetInfoBlock();
    const CVOKObject* key = block != nullptr ? block->GetUniqueKey() : nullptr;
    // A node without a block or key stays out of the index. Take cannot return it, so Remaining
    // lists it, and a merge then removes its row.
    if (key != nullptr) m_index.emplace(KeyHashText(key), i);
  }
}

CVOKMMCNode* CVOKMMCResultNodesByKey::Take(const CVOKObject* key) {
  if (key == nullptr) return nullptr;
  auto [first, last] = m_index.equal_range(KeyHashText(key));
  auto best = m_index.end();
  for (auto it = first; it != last; ++it) {
    CVOKInfoBlock* block = m_nodes[it->second]->GetInfoBlock();
    // Sharing a hash text is only a hint; the block's own comparison decides whether the keys are
    // equal.
    if (block == nullptr || !block->IsUniqueKeyEqual(key)) continue;
    // The container does not promise list order among entries with equal text, so the lowest
    // position is picked by hand.
    if (best == m_index.end() || it->second < best->second) best = it;
  }
  if (best == m_index.end()) return nullptr;
  const size_t index = best->second;
  // Dropping the entry keeps a node from being taken twice. If positions 0 and 2 hold the same
  // key, the first call gives 0, the second 2 and the third null.
  m_index.erase(best);
  m_taken[index] = true;
  return m_nodes[index];
}

std::vector<CVOKMMCNode*> CVOKMMCResultNodesByKey::Remaining() const {
  std::vector<CVOKMMCNode*> left;
  for (size_t i = 0; i < m_nodes.size(); ++i) {
    if (!m_taken[i]) left.push_back(m_nodes[i]);
  }
  return left;
}

// --- The node ----------------------------------------------------------------------------------

CVOKMMCNode::CVOKMMCNode() : CVOKInfoBlock(kClassID) {}

CVOKMMCNode::~CVOKMMCNode() {
  // The data object outlives the node when the console still holds
  // references: it then answers for no node. The console's ForgetNode lets
  // go of it under the console's lock; the root's, and those the console
  // still lists, the console lets go of as it goes. A node without a
  // console has none.
  if (m_console != nullptr && !IsConsoleRoot()) m_console->ForgetNode(this);
  // The children go while this node is still whole. Left to the member destructors, they would go
  // after the window and info block, which are declared later and so are destroyed earlier.
  m_resultChildren.DeleteAll();
  m_scopeChildList.DeleteAll();
}

void CVOKMMCNode::SetInfoBlock(CVOKInfoBlock* block) { m_infoBlock.Attach(block); }

CVOKObject* CVOKMMCNode::GetTargetObject() const {
  if (m_associated != nullptr) return m_associated;
  return m_infoBlock.GetTyped();
}

CVOKInfoBlock* CVOKMMCNode::GetBaseBlock() const {
  if (m_associated != nullptr) return m_associated->GetInfoBlock();
  return m_infoBlock.GetTyped();
}

// --- What the node's kind and refresh action ask ---------------------------------------------

const CRuntimeClass* CVOKMMCNode::GetServedNodeClass() const { return RUNTIME_CLASS(CVOKMMCNode); }

INT CVOKMMCNode::GetResultKindCount() const {
  CVOKWindowMMCNode* window = GetWindow();
  return window != nullptr ? window->GetResultDeclarations().GetCount() : 0;
}

HWND CVOKMMCNode::GetConsoleMergeWindow() const { return m_console != nullptr ? m_console->GetMergeWindow() : nullptr; }

// Works in two passes: the blocks read are matched to rows, then the rows nobody matched are
// removed. With rows A, B and C and a read of B and D, B is updated in place, D is added, and A
// and C go.
BOOL CVOKMMCNode::MergeRefreshRead(CVOKInfoBlock* read) {
  CVOKWindowMMCNode* window = GetWindow();
  CVOKInfoBlock* nodeBlock = GetInfoBlock();
  // Exactly one result declaration is required because new rows take their window class from
  // declaration 0; with two kinds there would be no telling which one a block belongs to.
  if (read == nullptr || window == nullptr || nodeBlock == nullptr || m_console == nullptr ||
      window->GetResultDeclarations().GetCount() != 1) {
    return FALSE;
  }
  const DWORD rowClass = window->GetResultDeclarations().GetObject(0)->GetWindowClassID();
  // Indexed before the loop, so rows added below are not in it and cannot be mistaken for vanished
  // ones.
  CVOKMMCResultNodesByKey left(m_resultChildren);
  for (INT i = 0; i < read->GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* sub = read->GetSubBlockAt(i);
    if (sub == nullptr || !nodeBlock->IsOfSubBlockClass(sub)) continue;
    const CVOKObject* key = sub->GetUniqueKey();
    // A block without a key cannot be matched to a row, so it is passed over and neither updates
    // nor adds anything.
    if (key == nullptr || key->IsEmpty()) continue;
    if (CVOKMMCNode* row = left.Take(key)) {
      // The row's block needs no null check, as Take skips nodes without one. The row keeps its
      // node and item handle; just the block's content changes.
      row->GetInfoBlock()->SetFrom(sub);
      row->UpdateViews();
      continue;
    }
    // The node's block may already hold this sub-block without a row for it. It is then updated
    // and given a row, so that no second copy is created.
    CVOKInfoBlock* target = nodeBlock->FindSubBlockByUniqueKey(key, FALSE, nullptr, FALSE, CString());
    if (target != nullptr) {
      target->SetFrom(sub);
    } else {
      target = nodeBlock->CreateDeclaredSubBlock(sub, 0, CString(), -1);
    }
    if (target == nullptr) continue;  // a block that cannot be made is skipped
    if (CVOKMMCNode* added = AddResultNode(rowClass, target)) added->UpdateViews();
  }
  for (CVOKMMCNode* row : left.Remaining()) {
    // The block is fetched before the row is removed, since the node must not be used after
    // RemoveNode. The sub-block goes last, so no listed row points to a removed block.
    CVOKInfoBlock* gone = row->GetInfoBlock();
    m_console->RemoveNode(row);
    if (gone != nullptr) nodeBlock->RemoveSubBlock(gone);
  }
  return TRUE;
}

// Tells the kinds from the top down, this node before its children. Nothing is deleted here, so
// the lists stay stable during the loops.
void CVOKMMCNode::ShutdownTree() {
  if (CVOKWindowMMCNode* window = GetWindow()) window->OnHideNode(this);
  for (INT i = 0; i < m_resultChildren.GetCount(); ++i) m_resultChildren.GetAt(i)->ShutdownTree();
  for (INT i = 0; i < m_scopeChildList.GetCount(); ++i) m_scopeChildList.GetAt(i)->ShutdownTree();
}

void CVOKMMCNode::OnInitialized() {}

void CVOKMMCNode::ShowErrorsUnlessDeclined() {
  if (!HasErrorCode(VOK_ERROR_CANCELLED)) VOKShowErrors(this, 0);
}

void CVOKMMCNode::NoteFillFailure(CVOKErrors* failed) {
  if (failed == nullptr) return;
  CVOKString text;
  failed->GetErrorsText(text, TRUE, FALSE);
  // A failure without a word to say leaves the pane as it is.
  if (!failed->HasErrorCode(VOK_ERROR_CANCELLED) && !text.IsEmpty()) {
    CVOKString lead;
    LoadTextResource(kPaneNoteTextID, lead, FALSE);
    m_paneNote = lead.GetCString();
    // The space is added only after a lead text. "Not filled." and "No access" give "Not filled.
    // No access", while an empty lead gives just "No access".
    if (!m_paneNote.IsEmpty()) m_paneNote += u" ";
    m_paneNote += text.GetCString();
    m_paneNoteIsFailure = true;
  }
  // Cleared in the declined and the empty case too, so that old errors do not turn up in a later
  // note.
  failed->ClearErrors();
  // The console is told at once only if this node's pane is showing; otherwise ShowResults hands
  // the note over later.
  if (m_console != nullptr && m_console->GetShownNode() == this) m_console->SetShownNote(m_paneNote);
}

void CVOKMMCNode::NotePane(DWORD textId) {
  // A call with 0 takes back a plain note but leaves a failure in place. A text ID other than 0
  // replaces either kind and marks the note as no failure.
  if (textId == 0 && m_paneNoteIsFailure) return;
  CVOKString text;
  if (textId != 0) LoadTextResource(textId, text, FALSE);
  ClearErrors();
  m_paneNote = text.GetCString();
  m_paneNoteIsFailure = false;
  if (m_console != nullptr && m_console->GetShownNode() == this) m_console->SetShownNote(m_paneNote);
}

namespace {

// Whether reading the block's configuration reads anything: a file of its
// own or the files of its sub-blocks. A block of neither kind (one the
// directory gave, say) has nothing to read, and a read of it fails.
bool HasConfigurationToRead(CVOKInfoBlock& block) {
  return block.GetConfigID() != 0 || block.GetSubBlockClassMode() == 2;
}

}  // namespace

// Returns TRUE even when the read or the window's update fails, as both failures end up in the
// pane note. A node without window or block has nothing to insert and also succeeds.
BOOL CVOKMMCNode::InsertChildren(BOOL /*flag*/) {
  CVOKWindowMMCNode* window = GetWindow();
  CVOKInfoBlock* block = GetInfoBlock();
  if (window == nullptr || block == nullptr) return TRUE;
  CVOKObject* read = block->GetDataItem(CString(u"ConfigHasBeenRead"));
  const auto* readFlag = DYNAMIC_DOWNCAST(mBOOL, read);
  // A missing flag, or one that is no mBOOL, counts as not read. Blocks with nothing to read are
  // left out, because a read of them would fail and leave a needless note.
  if ((readFlag == nullptr || !readFlag->GetValue()) && block->IsSavedToConfig() && HasConfigurationToRead(*block)) {
    if (!VOKConfigReadIfNeeded(*block, CString(), FALSE)) NoteFillFailure(block);
  }
  if (!window->UpdateConsole(this)) NoteFillFailure(window);
  if (GetScopeChildrenFlag()) InsertScopeChildren();
  // Comes after the read and the scope children, so the kind finds both in place.
  window->OnFirstShow(this);
  return TRUE;
}

BOOL CVOKMMCNode::InsertScopeChildren() {
  CVOKWindowMMCNode* window = GetWindow();
  CVOKInfoBlock* block = GetInfoBlock();
  if (window == nullptr || block == nullptr || m_console == nullptr) return TRUE;
  CVOKArrayWindowMMCNodeSub& declarations = window->GetScopeDeclarations();
  for (INT i = 0; i < declarations.GetCount(); ++i) {
    CZZVOKWindowMMCNodeSub* declaration = declarations.GetObject(i);
    CVOKObject* target = block;
    if (!declaration->GetLookup().IsEmpty()) target = VOKFindByLookup(block, declaration->GetLookup(), FALSE);
    auto* targetBlock = DYNAMIC_DOWNCAST(CVOKInfoBlock, target);
    // A lookup that finds nothing, or something other than an info block, skips this declaration
    // and leaves the others to run.
    if (targetBlock == nullptr) continue;
    CVOKPtrAutoDeleteObjectWindowMMCNode probe;
    // The probe is a temporary instance of the child's kind, made just to ask for its lookup and
    // node class. It goes at the end of each pass.
    if (!probe.CreateOfClassID(declaration->GetWindowClassID())) continue;
    CVOKWindowMMCNode* description = probe.GetPtr();
    const DWORD childClass = declaration->GetWindowClassID();
    // Without a node lookup the children are the sub-blocks of the kind's node class, or the
    // target block itself if the kind names no class. With a lookup there is at most one child,
    // the block found.
    if (description->GetNodeLookup().IsEmpty()) {
      const CRuntimeClass* nodeClass = description->GetNodeClass();
      if (nodeClass == nullptr) {
        m_console->InsertScopeNode(this, childClass, targetBlock);
        continue;
      }
      // Puts the search in lookup form. For class ID 13000304 with multiple levels the text is
      // "SubBlocks!Class=13000304!MultipleLevels=Yes".
      CString text = CString(u"SubBlocks!Class=") + CString::FromUtf8(std::to_string(ClassRegistryGetID(nodeClass)));
      if (declaration->GetMultipleLevels()) text += u"!MultipleLevels=Yes";
      CVOKLookup keeper;
      auto* list =
          DYNAMIC_DOWNCAST(CZIBVOKLookupSubBlocks, VOKFindByLookup(targetBlock, CVOKLookup(text), FALSE, &keeper));
      if (list == nullptr) continue;
      // A copy of the members, so that the loop does not depend on the list while the console
      // inserts nodes.
      const std::vector<CVOKInfoBlock*> members = list->GetMembers();
      for (CVOKInfoBlock* member : members) m_console->InsertScopeNode(this, childClass, member);
    } else {
      auto* found = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(targetBlock, description->GetNodeLookup(), FALSE));
      if (found != nullptr) m_console->InsertScopeNode(this, childClass, found);
    }
  }
  block->ClearErrors();  // a declaration that finds nothing is no error
  return TRUE;
}

BOOL CVOKMMCNode::ShowResults(BOOL flag) {
  // Runs ahead of the null check on the console below, which is sound because IsConsoleRoot is
  // TRUE only with a console set.
  if (IsConsoleRoot()) m_console->ExpandScopeItem(this);
  CVOKWindowMMCNode* window = GetWindow();
  CVOKInfoBlock* block = GetInfoBlock();
  if (m_console == nullptr || window == nullptr || block == nullptr) return TRUE;
  const auto* readFlag = DYNAMIC_DOWNCAST(mBOOL, block->GetDataItem(CString(u"ConfigHasBeenRead")));
  // A kind with a refresh action skips this read, and a block already being read is not read a
  // second time.
  if (window->GetRefreshAction() == nullptr && (readFlag == nullptr || !readFlag->GetValue()) &&
      block->GetReadingNow() == 0 && block->IsSavedToConfig() && HasConfigurationToRead(*block)) {
    if (VOKConfigReadIfNeeded(*block, CString(), FALSE)) {
      if (m_paneNoteIsFailure) m_paneNote = CString();
    } else {
      NoteFillFailure(block);
    }
  }
  // The node shown before is hidden and emptied before the new one is set. It can be this same
  // node, whose rows must go too or the fill below would double them.
  if (CVOKMMCNode* shown = m_console->GetShownNode()) {
    if (CVOKWindowMMCNode* shownWindow = shown->GetWindow()) shownWindow->OnHideNode(shown);
    shown->ClearResultNodes(FALSE);
  }
  m_console->SetShownNode(this);
  m_console->SetShownNote(m_paneNote);
  // Must follow SetShownNode, so that the console already knows the node when the refresh starts.
  // A failure ends here, before columns or rows are inserted.
  if (!window->StartAutomaticRefresh(this)) return ErrorFailFrom(window);
  if (!flag) m_console->InsertColumns(this);
  // Rows are inserted here only if no refresh supplies them and the node's fill flag is on.
  if (!window->GetRefreshFills() && window->GetRefreshAction() == nullptr && GetFillResultsFlag()) {
    InsertResultChildren();
  }
  return TRUE;
}

BOOL CVOKMMCNode::InsertResultChildren() {
  CVOKWindowMMCNode* window = GetWindow();
  CVOKInfoBlock* block = GetInfoBlock();
  if (window == nullptr || block == nullptr) return TRUE;
  CVOKArrayWindowMMCNodeSub& declarations = window->GetResultDeclarations();
  for (INT i = 0; i < declarations.GetCount(); ++i) {
    CZZVOKWindowMMCNodeSub* declaration = declarations.GetObject(i);
    CVOKObject* source = block;
    if (!declaration->GetLookup().IsEmpty()) source = VOKFindByLookup(block, declaration->GetLookup(), FALSE);
    if (source == nullptr) continue;
    CVOKPtrAutoDeleteObjectWindowMMCNode probe;
    if (!probe.CreateOfClassID(declaration->GetWindowClassID())) continue;
    CVOKWindowMMCNode* description = probe.GetPtr();
    const DWORD childClass = declaration->GetWindowClassID();
    if (description->GetNodeLookup().IsEmpty()) {
      const CRuntimeClass* nodeClass = description->GetNodeClass();
      if (nodeClass == nullptr) continue;
      if (auto* associated = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, block)) {
        // For a block of associated objects the rows are the objects themselves, so the
        // declaration's node class is not used to filter them.
        for (INT r = 0; r < associated->GetCount(); ++r) AddResultNode(childClass, associated->GetAt(r));
        continue;
      }
      auto* sourceBlock = DYNAMIC_DOWNCAST(CVOKInfoBlock, source);
      if (sourceBlock == nullptr) continue;
      CVOKArrayPtr found;
      VOKCollectSubBlocksOfClass(*sourceBlock, nodeClass, found, declaration->GetMultipleLevels(), TRUE);
      for (INT n = 0; n < found.GetCount(); ++n) {
        AddResultNode(childClass, static_cast<CVOKObject*>(found.GetAt(n)));
      }
    } else if (auto* sourceBlock = DYNAMIC_DOWNCAST(CVOKInfoBlock, source)) {
      if (CVOKObject* result = VOKFindByLookup(sourceBlock, description->GetNodeLookup(), FALSE)) {
        AddResultNode(childClass, result);
      }
    }
  }
  block->ClearErrors();
  // The kind's own rows come after the declared ones, and after the errors of lookups that found
  // nothing have been cleared.
  window->InsertOwnResultRows(this);
  return TRUE;
}

// Leaves the text empty and still returns TRUE when there is nothing to show. Associated objects
// and scope nodes give the same text for any column; the column number matters just for result
// nodes with a block.
BOOL CVOKMMCNode::GetColumnText(INT column, CVOKString& out) {
  out.Clear();
  CVOKWindowMMCNode* window = GetWindow();
  if (window == nullptr) return TRUE;
  if (m_associated != nullptr) {
    if (const auto* name = DYNAMIC_DOWNCAST(CVOKString, m_associated->GetValue(CString(u"DisplayName")))) out = *name;
    return TRUE;
  }
  CVOKInfoBlock* block = GetInfoBlock();
  if (block == nullptr) return TRUE;
  if (window->IsScopeNode()) {
    // Held until the text is copied out, so the block's values are read under its busy flag.
    CVOKInfoBlockLock lock(block->GetBusyFlag());
    const DWORD caption = window->GetCaptionTextID();
    if (caption != 0 && caption != CVOKWindowMMCNode::kCaptionDisplayName) {
      block->LoadTextResource(caption, out, FALSE);
    } else if (const auto* name = DYNAMIC_DOWNCAST(CVOKString, block->GetDataItem(CString(u"DisplayName")))) {
      out = *name;
    }
    return TRUE;
  }
  // The columns belong to the pane, so they come from the parent's window and not from the row's
  // own.
  CVOKMMCNode* parent = GetParentNode();
  CVOKWindowMMCNode* parentWindow = parent != nullptr ? parent->GetWindow() : nullptr;
  if (parentWindow == nullptr) return TRUE;
  CVOKInfoBlockLock lock(block->GetBusyFlag());
  CVOKWindowColumns& columns = parentWindow->GetColumns();
  for (INT i = 0; i < columns.GetColumnCount(); ++i) {
    CVOKWindowColumn* entry = columns.GetColumnAt(i);
    // Matches the column's stored index, not its position in the list, as the two may differ.
    if (entry->GetIndex() != column) continue;
    entry->GetText(block, out);
    entry->ClearErrors();
    break;
  }
  return TRUE;
}

int CVOKMMCNode::GetImageIndex(BOOL open) const {
  CVOKWindowMMCNode* window = GetWindow();
  // A fixed image of the kind, 0 included, wins over the object's own and ignores the open state.
  // With neither a fixed image nor an object the answer is -1.
  if (window != nullptr && window->GetFixedImage() >= 0) return window->GetFixedImage();
  const CVOKObject* target = GetTargetObject();
  if (target == nullptr) return -1;
  return target->GetImageIndex(open);
}

CVOKMMCDataObject* CVOKMMCNode::GetDataObject() {
  // The holder keeps the first object made, so later calls give the same one. If the console
  // returned null, the next call tries again.
  if (m_dataObject.Get() == nullptr && m_console != nullptr) {
    CVOKMMCDataObject* object = m_console->CreateDataObject(this);
    m_dataObject.Set(object);
  }
  return m_dataObject.Get();
}

CVOKMMCNode* CVOKMMCNode::AddScopeNode(DWORD windowClassId, CVOKInfoBlock* block) {
  if (m_console == nullptr) return nullptr;
  return m_console->InsertScopeNode(this, windowClassId, block);
}

CVOKMMCNode* CVOKMMCNode::AddResultNode(DWORD windowClassId, CVOKObject* object) {
  if (m_console == nullptr) return nullptr;
  CVOKMMCNode* node = m_console->InsertResultNode(this, windowClassId, object);
  // Tells the new row's own kind, not the parent's. ClearResultNodes makes the matching
  // OnResultNodeRemoved call.
  if (node != nullptr && node->GetWindow() != nullptr) node->GetWindow()->OnResultNodeAdded(node);
  return node;
}

BOOL CVOKMMCNode::UpdateViews() { return m_console != nullptr ? m_console->UpdateNodeViews(this) : FALSE; }

BOOL CVOKMMCNode::RemoveFromConsole() { return m_console != nullptr ? m_console->RemoveNode(this) : FALSE; }

BOOL CVOKMMCNode::ExpandInConsole() { return m_console != nullptr ? m_console->ExpandScopeItem(this) : FALSE; }

BOOL CVOKMMCNode::SelectInConsole() { return m_console != nullptr ? m_console->SelectScopeItem(this) : FALSE; }

BOOL CVOKMMCNode::ClearResultNodes(BOOL flag) {
  // The kinds are told in a pass of their own, while the rows and their blocks still exist.
  for (INT i = m_resultChildren.GetCount() - 1; i >= 0; --i) {
    CVOKMMCNode* child = m_resultChildren.GetAt(i);
    if (CVOKWindowMMCNode* window = child->GetWindow()) window->OnResultNodeRemoved(child);
  }
  if (flag && m_console != nullptr) {
    // Counts down so that the indexes still to come stay valid if RemoveNode takes the child out
    // of the list. With the flag off the console is not asked to remove the rows; DeleteAll alone
    // clears them.
    for (INT i = m_resultChildren.GetCount() - 1; i >= 0; --i) m_console->RemoveNode(m_resultChildren.GetAt(i));
  }
  m_resultChildren.DeleteAll();
  return TRUE;
}

BOOL CVOKMMCNode::ClearScopeNodes() {
  if (m_console != nullptr) {
    for (INT i = m_scopeChildList.GetCount() - 1; i >= 0; --i) m_console->RemoveNode(m_scopeChildList.GetAt(i));
  }
  m_scopeChildList.DeleteAll();
  return TRUE;
}

BOOL CVOKMMCNode::ShowsCustomView() const {
  CVOKWindowMMCNode* window = GetWindow();
  if (window == nullptr) return FALSE;
  if (window->HasCustomView()) return TRUE;
  if (!GetScopeChildrenFlag() && !GetFillResultsFlag()) return TRUE;
  // Looks at the scope children present now, not at those declared, so the answer can change once
  // children are inserted.
  if (window->GetResultDeclarations().GetCount() == 0 && m_scopeChildList.GetCount() == 0) return TRUE;
  return FALSE;
}

// Builds the path from the outermost node below the root down to this one, one folder per node.
// For node B under A under the root it gives A's text, a backslash, B's text and a backslash. A
// result node uses its parent's folder, and the root gives an empty path.
BOOL CVOKMMCNode::GetHelpFolderPath(CVOKString& out) {
  out.Clear();
  if (IsConsoleRoot()) return TRUE;
  std::vector<CVOKMMCNode*> chain;
  for (CVOKMMCNode* node = IsResultNode() ? GetParentNode() : this; node != nullptr; node = node->GetParentNode()) {
    if (m_console != nullptr && m_consoleRoot == node) break;
    chain.push_back(node);
  }
  CString path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    CVOKWindowMMCNode* window = (*it)->GetWindow();
    if (window == nullptr) return ErrorFail();
    // The text of the nearest class of the window that has one.
    CVOKString text;
    for (const CRuntimeClass* runtimeClass = window->GetRuntimeClass(); text.IsEmpty();
         runtimeClass = runtimeClass->m_pBaseClass) {
      // Stands before the class is used and before the loop steps to its base, so the walk ends in
      // a failure at the common base class instead of running off a null pointer.
      if (runtimeClass == nullptr || runtimeClass == RUNTIME_CLASS(CVOKWindowMMCNode)) return ErrorFail();
      const DWORD classId = ClassRegistryGetID(runtimeClass);
      if (classId == 0) return ErrorFail();
      if (!text.LoadResourceText(classId, window, FALSE)) text.Clear();
    }
    window->ClearErrors();
    path += text.GetCString();
    path += u"\\";
  }
  out = path;
  return TRUE;
}

BOOL CVOKMMCNode::GetHelpTopic(CVOKString& out) {
  // From here on out holds the folder, and a later failure leaves it there, so callers have to
  // check the result before using the text.
  if (!GetHelpFolderPath(out)) return FALSE;
  CVOKWindowMMCNode* window = GetWindow();
  if (window == nullptr) return ErrorFail();
  CVOKString topic;
  window->LoadTextResource(IsResultNode() ? kHelpTopicResult : kHelpTopicScope, topic, FALSE);
  window->ClearErrors();
  // A missing topic text is a failure, as the folder alone names no topic.
  if (topic.IsEmpty()) return ErrorFailEmpty();
  out = out.GetCString() + topic.GetCString();
  return TRUE;
}

BOOL CVOKMMCNode::GetViewURL(CVOKString& out) {
  if (!GetHelpFolderPath(out)) return FALSE;
  CVOKWindowMMCNode* window = GetWindow();
  if (window == nullptr) return ErrorFail();
  CVOKString page;
  // Differs from GetHelpTopic in that scope and result nodes share one page text; the folder still
  // depends on the node.
  window->LoadTextResource(kViewURLPage, page, FALSE);
  window->ClearErrors();
  if (page.IsEmpty()) return ErrorFailEmpty();
  out = out.GetCString() + page.GetCString();
  return TRUE;
}
