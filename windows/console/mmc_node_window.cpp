// The description of a kind of console node: the class of the blocks its nodes
// show, its caption, the scope and result children it declares, the columns of
// its result list, its two context menus and its refresh action. Concrete node
// kinds derive from it and fill these in their constructors; every live node
// (CVOKMMCNode) owns an instance of its kind; the kind asks the node it serves
// through IVOKMMCServedNode.
//
// This file defines what mmc_node_window.h declares.
#include "windows/console/mmc_node_window.h"

#include "core/seams.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/rules/action.h"
#include "windows/console/mmc_refresh.h"

IMPLEMENT_DYNCREATE(CZZVOKWindowMMCNodeSub, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKWindowMMCNode, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CVOKPtrAutoDeleteObjectWindowMMCNode, CVOKObject)

// --- Child declarations ------------------------------------------------------------------------

CZZVOKWindowMMCNodeSub::CZZVOKWindowMMCNodeSub(DWORD windowClassId, BOOL multipleLevels, const CVOKLookup& lookup)
    : m_windowClassId(windowClassId), m_multipleLevels(multipleLevels ? TRUE : FALSE) {
  m_lookup.Assign(lookup);
}

BOOL CZZVOKWindowMMCNodeSub::SetFrom(const CVOKObject* source) {
  const auto* other = DYNAMIC_DOWNCAST(CZZVOKWindowMMCNodeSub, source);
  if (other == nullptr) return FALSE;
  m_windowClassId.SetValue(other->m_windowClassId.GetValue());
  m_multipleLevels.SetValue(other->m_multipleLevels.GetValue());
  m_lookup.Assign(other->m_lookup);
  return TRUE;
}

// --- The node window ---------------------------------------------------------------------------

CVOKWindowMMCNode::CVOKWindowMMCNode() : CVOKWindowMMCNode(0, nullptr, nullptr, 0) {}

CVOKWindowMMCNode::CVOKWindowMMCNode(DWORD classId, const CRuntimeClass* nodeClass, const CRuntimeClass* secondClass,
                                     DWORD captionId)
    : CVOKInfoBlock(classId), m_captionId(captionId) {
  m_nodeClass.Attach(nodeClass);
  m_secondClass.Attach(secondClass);
}

CVOKWindowMMCNode::~CVOKWindowMMCNode() {
  // A refresh action whose thread still runs is never freed under it: when
  // the thread does not end, the action is left to it.
  if (!EndRefreshThread()) m_refreshAction.Abandon();
}

BOOL CVOKWindowMMCNode::EndRefreshThread() {
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, m_refreshAction.GetPtr());
  if (action == nullptr) return TRUE;
  action->SetStopRequest();
  // No window of the caller's is pumped while it waits: the refresh thread
  // needs nothing from the caller's thread to end.
  if (action->WaitUntilEnded(nullptr)) return TRUE;
  action->ClearErrors();
  return FALSE;
}

CZZVOKWindowMMCNodeSub* CVOKWindowMMCNode::AddChildNodeClass(DWORD windowClassId, BOOL multipleLevels,
                                                             const CVOKLookup& lookup) {
  CZZVOKWindowMMCNodeSub declaration(windowClassId, multipleLevels, lookup);
  return m_scopeDeclarations.AddCopy(&declaration, -1);
}

CZZVOKWindowMMCNodeSub* CVOKWindowMMCNode::AddResultNodeClass(DWORD windowClassId, BOOL multipleLevels,
                                                              const CVOKLookup& lookup) {
  CZZVOKWindowMMCNodeSub declaration(windowClassId, multipleLevels, lookup);
  return m_resultDeclarations.AddCopy(&declaration, -1);
}

BOOL CVOKWindowMMCNode::ReplaceChildClass(CVOKArrayWindowMMCNodeSub& declarations, DWORD oldClassId, DWORD newClassId) {
  for (INT i = 0; i < declarations.GetCount(); ++i) {
    CZZVOKWindowMMCNodeSub* declaration = declarations.GetObject(i);
    if (declaration->GetWindowClassID() == oldClassId) {
      declaration->SetWindowClassID(newClassId);
      return TRUE;
    }
  }
  return FALSE;
}

CZZVOKWindowMMCNodeSub* CVOKWindowMMCNode::FindDeclaration(CVOKArrayWindowMMCNodeSub& declarations, DWORD classId) {
  const CRuntimeClass* wanted = ClassRegistryGetClass(classId);
  if (wanted == nullptr) return nullptr;
  for (INT i = 0; i < declarations.GetCount(); ++i) {
    CZZVOKWindowMMCNodeSub* declaration = declarations.GetObject(i);
    CVOKPtrAutoDeleteObjectWindowMMCNode window;
    if (!window.CreateOfClassID(declaration->GetWindowClassID())) continue;
    if (window.GetPtr()->GetNodeClass() == wanted) return declaration;
  }
  return nullptr;
}

CZZVOKWindowMMCNodeSub* CVOKWindowMMCNode::FindScopeDeclaration(DWORD classId) {
  return FindDeclaration(m_scopeDeclarations, classId);
}

CZZVOKWindowMMCNodeSub* CVOKWindowMMCNode::FindResultDeclaration(DWORD classId) {
  return FindDeclaration(m_resultDeclarations, classId);
}

void CVOKWindowMMCNode::AddRefreshMenuItem() {
  for (INT i = 0; i < m_viewMenu.GetSubItemCount(); ++i) {
    if (m_viewMenu.GetSubItemAt(i)->GetTextID() == kRefreshTextID) return;
  }
  m_viewMenu.AddItem(kRefreshTextID, kRefreshMenuKind, CVOKLookup(), nullptr);
}

CVOKInfoBlock* CVOKWindowMMCNode::CreateRefreshAction(const CRuntimeClass* actionClass) {
  if (!m_refreshAction.CreateObjectOfClass(CVOKPtrRuntimeClass(actionClass))) return nullptr;
  return m_refreshAction.GetPtr();
}

void CVOKWindowMMCNode::PrepareColumns(CVOKMMCNode* /*node*/, CVOKWindowColumns* /*columns*/) {}

BOOL CVOKWindowMMCNode::ReloadNodeData(IVOKMMCServedNode* node) {
  if (node == nullptr) return ErrorFail();
  CVOKInfoBlock* block = node->GetInfoBlock();
  if (block == nullptr) return TRUE;
  if (node->IsResultNode()) {
    mBOOL notRead(FALSE);
    block->SetDataItemValue(CString(u"ConfigHasBeenRead"), &notRead);
    if (!VOKConfigReadIfNeeded(*block, CString(), FALSE)) return ErrorFailFrom(block);
    return TRUE;
  }
  if (block->GetSubBlockCountDirect() > 0) block->ClearSubBlocks();
  return TRUE;
}

BOOL CVOKWindowMMCNode::UpdateConsole(CVOKMMCNode* /*node*/) { return TRUE; }

void CVOKWindowMMCNode::OnFirstShow(CVOKMMCNode* /*node*/) {}

BOOL CVOKWindowMMCNode::StartAutomaticRefresh(IVOKMMCServedNode* node) {
  if (node == nullptr) return ErrorFail();
  if (CVOKInfoBlock* held = m_refreshAction.GetPtr()) {
    auto* action = DYNAMIC_DOWNCAST(CZAVOKMMCNodeAutomaticRefresh, held);
    if (action == nullptr) return ErrorFail();
    m_refreshFills.SetValue(action->GetFillFlag());
    // A run still going (the node shown again) ends before the next is
    // prepared; one that does not end is left alone.
    if (EndRefreshThread() && action->Prepare(node)) {
      action->Run(node->GetNodeObject(), TRUE);  // its answer is not examined
    }
  }
  if (m_resultDeclarations.GetCount() > 0) AddRefreshMenuItem();
  return TRUE;
}

BOOL CVOKWindowMMCNode::OnHideNode(CVOKMMCNode* node) { return StopAutomaticRefresh(node); }

BOOL CVOKWindowMMCNode::OnShowResultView(CVOKMMCNode* /*node*/) { return TRUE; }

BOOL CVOKWindowMMCNode::RunNodeCommand(CVOKMMCNode* /*node*/, CVOKMenuItem* /*item*/, CVOKObject* /*target*/) {
  // The framework runs no node commands of its own.
  return ErrorFail();
}

void CVOKWindowMMCNode::OnMenuCommand(CVOKMMCNode* /*node*/, BOOL /*result*/, CVOKMenuItem* /*item*/) {}

void CVOKWindowMMCNode::OnResultNodeAdded(CVOKMMCNode* /*node*/) {}

void CVOKWindowMMCNode::InsertOwnResultRows(CVOKMMCNode* /*node*/) {}

BOOL CVOKWindowMMCNode::OnResultNodeRemoved(CVOKMMCNode* node) { return StopAutomaticRefresh(node); }

BOOL CVOKWindowMMCNode::StopAutomaticRefresh(CVOKMMCNode* /*node*/) {
  CVOKInfoBlock* held = m_refreshAction.GetPtr();
  if (held == nullptr) return TRUE;
  if (DYNAMIC_DOWNCAST(CVOKAction, held) == nullptr) return ErrorFail();
  EndRefreshThread();
  return TRUE;
}

// --- The window holder -------------------------------------------------------------------------

BOOL CVOKPtrAutoDeleteObjectWindowMMCNode::CreateOfClassID(DWORD windowClassId) {
  Clear();
  const CRuntimeClass* runtimeClass = RUNTIME_CLASS(CVOKWindowMMCNode);
  if (windowClassId != 0) {
    runtimeClass = ClassRegistryGetClass(windowClassId);
    if (runtimeClass == nullptr) return FALSE;
  }
  return CreateObjectOfClass(CVOKPtrRuntimeClass(runtimeClass));
}
