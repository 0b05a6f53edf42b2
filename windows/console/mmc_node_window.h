// The description of a kind of console node: the class of the blocks its
// nodes show, its caption, the scope and result children it declares, the
// columns of its result list, its two context menus and its refresh action.
// Concrete node kinds derive from it and fill these in their constructors;
// every live node (CVOKMMCNode) owns an instance of its kind. What the kind
// itself asks of the node it serves goes through IVOKMMCServedNode, so the
// kind needs none of the node's classes.
#pragma once

#include "core/containers/array_owned.h"
#include "core/containers/ptr.h"
#include "core/values.h"
#include "dialog/window/window_columns.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"
#include "windows/console/mmc_served_node.h"

class CVOKMMCNode;

// One child declaration: the node kind (window class ID) of the children,
// whether sub-blocks of every level count, and the lookup from the parent's
// block to where the children are looked for.
class CZZVOKWindowMMCNodeSub : public CVOKObject {
  DECLARE_DYNCREATE(CZZVOKWindowMMCNodeSub)

 public:
  CZZVOKWindowMMCNodeSub() = default;
  CZZVOKWindowMMCNodeSub(DWORD windowClassId, BOOL multipleLevels, const CVOKLookup& lookup);

  DWORD GetWindowClassID() const { return m_windowClassId.GetValue(); }
  void SetWindowClassID(DWORD classId) { m_windowClassId.SetValue(classId); }
  BOOL GetMultipleLevels() const { return m_multipleLevels.GetValue(); }
  const CVOKLookup& GetLookup() const { return m_lookup; }
  BOOL SetFrom(const CVOKObject* source) override;

 private:
  mDWORD m_windowClassId;
  mBOOL m_multipleLevels;
  CVOKLookup m_lookup;
};

using CVOKArrayWindowMMCNodeSub = CVOKArrayOwned<CZZVOKWindowMMCNodeSub>;

class CVOKWindowMMCNode : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKWindowMMCNode)

 public:
  // The caption that stands for the block's "DisplayName".
  static constexpr DWORD kCaptionDisplayName = 15000290;
  // The view menu's refresh item, and the kind of menu item it is
  // (CVOKMMCNode::kMenuRefresh).
  static constexpr DWORD kRefreshTextID = 15000463;
  static constexpr DWORD kRefreshMenuKind = 16;

  CVOKWindowMMCNode();
  CVOKWindowMMCNode(DWORD classId, const CRuntimeClass* nodeClass, const CRuntimeClass* secondClass, DWORD captionId);
  ~CVOKWindowMMCNode() override;

  // --- Declaring the kind ---------------------------------------------------------------
  CZZVOKWindowMMCNodeSub* AddChildNodeClass(DWORD windowClassId, BOOL multipleLevels, const CVOKLookup& lookup);
  CZZVOKWindowMMCNodeSub* AddResultNodeClass(DWORD windowClassId, BOOL multipleLevels, const CVOKLookup& lookup);
  // The first declaration of the list naming the old class takes the new one;
  // FALSE when none names it.
  static BOOL ReplaceChildClass(CVOKArrayWindowMMCNodeSub& declarations, DWORD oldClassId, DWORD newClassId);
  // The first declaration whose node kind shows the class registered under
  // the ID; null when none.
  CZZVOKWindowMMCNodeSub* FindScopeDeclaration(DWORD classId);
  CZZVOKWindowMMCNodeSub* FindResultDeclaration(DWORD classId);
  // Adds the refresh item (kind 16) to the view menu unless it is there.
  void AddRefreshMenuItem();

  // --- The description --------------------------------------------------------------------
  DWORD GetCaptionTextID() const { return m_captionId.GetValue(); }
  void SetCaptionTextID(DWORD textId) { m_captionId.SetValue(textId); }
  BOOL IsScopeNode() const { return m_scopeNode.GetValue(); }
  void SetScopeNode(BOOL scope) { m_scopeNode.SetValue(scope ? TRUE : FALSE); }
  const CRuntimeClass* GetNodeClass() const { return m_nodeClass.GetClass(); }
  void SetNodeClass(const CRuntimeClass* runtimeClass) { m_nodeClass.Attach(runtimeClass); }
  const CVOKLookup& GetNodeLookup() const { return m_nodeLookup; }
  void SetNodeLookup(const CVOKLookup& lookup) { m_nodeLookup.Assign(lookup); }
  const CRuntimeClass* GetSecondClass() const { return m_secondClass.GetClass(); }
  CVOKMenuItem& GetMainMenu() { return m_mainMenu; }
  CVOKMenuItem& GetViewMenu() { return m_viewMenu; }
  INT GetFixedImage() const { return m_fixedImage.GetValue(); }
  void SetFixedImage(INT image) { m_fixedImage.SetValue(image); }
  CVOKArrayWindowMMCNodeSub& GetScopeDeclarations() { return m_scopeDeclarations; }
  CVOKArrayWindowMMCNodeSub& GetResultDeclarations() { return m_resultDeclarations; }
  BOOL HasCustomView() const { return m_customView.GetValue(); }
  void SetCustomView(BOOL custom) { m_customView.SetValue(custom ? TRUE : FALSE); }
  CVOKWindowColumns& GetColumns() { return m_columns; }
  // The owned refresh action (null for none).
  CVOKInfoBlock* GetRefreshAction() const { return m_refreshAction.GetPtr(); }
  // Makes the window's refresh action, an object of the class; null when
  // none can be made.
  CVOKInfoBlock* CreateRefreshAction(const CRuntimeClass* actionClass);
  BOOL GetRefreshFills() const { return m_refreshFills.GetValue(); }
  void SetRefreshFills(BOOL fills) { m_refreshFills.SetValue(fills ? TRUE : FALSE); }

  // --- What nodes of this kind do; kinds override -------------------------------------------
  // Just before the node's result columns are inserted; nothing by default.
  virtual void PrepareColumns(CVOKMMCNode* node, CVOKWindowColumns* columns);
  // A result node reads its block again; a scope node lets go of its
  // block's loaded sub-blocks.
  virtual BOOL ReloadNodeData(IVOKMMCServedNode* node);
  // Before the node's scope children are inserted; TRUE by default.
  virtual BOOL UpdateConsole(CVOKMMCNode* node);
  // After the scope children were inserted; nothing by default.
  virtual void OnFirstShow(CVOKMMCNode* node);
  // Each time the node is shown: starts the refresh action on a thread of
  // its own and offers the refresh item.
  virtual BOOL StartAutomaticRefresh(IVOKMMCServedNode* node);
  // When another node is shown or the tree shuts down: stops the refresh.
  virtual BOOL OnHideNode(CVOKMMCNode* node);
  // When the console asks for the node's result view; TRUE by default.
  virtual BOOL OnShowResultView(CVOKMMCNode* node);
  // Menu items of kinds the node does not run itself; fails (not supported)
  // by default.
  virtual BOOL RunNodeCommand(CVOKMMCNode* node, CVOKMenuItem* item, CVOKObject* target);
  // After a menu item ran with the result; nothing by default.
  virtual void OnMenuCommand(CVOKMMCNode* node, BOOL result, CVOKMenuItem* item);
  // After a result node was added; nothing by default.
  virtual void OnResultNodeAdded(CVOKMMCNode* node);
  // After the declared result children were inserted, rows of the kind's
  // own that stand for no block of the tree; none by default.
  virtual void InsertOwnResultRows(CVOKMMCNode* node);
  // For each result node when the result list is cleared: stops its refresh.
  virtual BOOL OnResultNodeRemoved(CVOKMMCNode* node);
  // Asks the running refresh action to stop and waits until its thread has
  // ended; TRUE also when it could not be waited for.
  virtual BOOL StopAutomaticRefresh(CVOKMMCNode* node);
  // Asks the refresh action's thread to stop and waits, bounded, until it
  // has ended. TRUE when no thread runs the action any more (or none ran).
  BOOL EndRefreshThread();

 private:
  // The holder of the refresh action, which can let go of an action whose
  // thread would not end, so that the action is never freed under it.
  class CRefreshActionHolder : public CVOKPtrAutoDeleteObjectInfoBlock {
   public:
    void Abandon() {
      m_object = nullptr;
      m_owns.SetValue(FALSE);
    }
  };

  CZZVOKWindowMMCNodeSub* FindDeclaration(CVOKArrayWindowMMCNodeSub& declarations, DWORD classId);

  mDWORD m_captionId;
  mDWORD m_reserved1;
  mBOOL m_scopeNode{TRUE};
  CVOKPtrRuntimeClass m_nodeClass;
  CVOKLookup m_nodeLookup;
  CVOKPtrRuntimeClass m_secondClass;
  CVOKMenuItem m_mainMenu;
  CVOKMenuItem m_viewMenu;
  mINT m_fixedImage{-1};
  CVOKArrayWindowMMCNodeSub m_scopeDeclarations;
  CVOKArrayWindowMMCNodeSub m_resultDeclarations;
  mDWORD m_reserved2;
  mDWORD m_reserved3;
  mBOOL m_customView;
  CVOKWindowColumns m_columns;
  CRefreshActionHolder m_refreshAction;
  mBOOL m_refreshFills;
};

// The owning holder of a node's window: made from a window class ID through
// the class registry, a plain node window for class 0.
class CVOKPtrAutoDeleteObjectWindowMMCNode : public CVOKPtrAutoDeleteObjectBase<CVOKWindowMMCNode> {
  DECLARE_DYNCREATE(CVOKPtrAutoDeleteObjectWindowMMCNode)

 public:
  CVOKPtrAutoDeleteObjectWindowMMCNode() = default;
  // Clears, then holds a new window of the class; FALSE (empty) when the ID
  // names no node window class.
  BOOL CreateOfClassID(DWORD windowClassId);
};
