// The live console node: one for every scope item and every result item the
// console shows. It pairs the object shown (an info block, or an associated
// object) with its own instance of its node kind (CVOKWindowMMCNode), knows
// its item handle, parent and children, and runs the operations of the menu
// items. The root of the tree is the snap-in object itself
// (CVOKMMCConsoleInterface), which every node points to and through which
// every console call goes: a node asks it through IVOKMMCNodeConsole, which
// the snap-in object implements, so a node needs none of its classes. The
// node's kind and the kind's refresh action ask the node in turn through
// IVOKMMCServedNode (mmc_served_node.h), which the node implements, so that
// neither of them needs this header.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/binary/guid.h"
#include "core/containers/ptr.h"
#include "core/values.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock.h"
#include "platform/mmc/mmc.h"
#include "platform/ui/messages.h"
#include "windows/console/mmc_node_window.h"
#include "windows/console/mmc_served_node.h"

class CVOKInfoBlockAssociated;
class CVOKMMCDataObject;
class CVOKMMCNode;

// What a node asks of the console that shows it: the console's calls on the
// node tree, the node it shows, and the window its refresh actions hand
// their reads to. The snap-in object (CVOKMMCConsoleInterface,
// mmc_console.h) answers them.
class IVOKMMCNodeConsole {
 public:
  virtual CVOKMMCNode* InsertScopeNode(CVOKMMCNode* parent, DWORD windowClassId, CVOKInfoBlock* block) = 0;
  virtual CVOKMMCNode* InsertResultNode(CVOKMMCNode* parent, DWORD windowClassId, CVOKObject* object) = 0;
  virtual BOOL RemoveNode(CVOKMMCNode* node) = 0;
  virtual BOOL UpdateNodeViews(CVOKMMCNode* node) = 0;
  virtual BOOL SelectScopeItem(CVOKMMCNode* node) = 0;
  virtual BOOL ExpandScopeItem(CVOKMMCNode* node) = 0;
  virtual BOOL InsertColumns(CVOKMMCNode* node) = 0;
  // Hands out a new data object for the node and keeps it in the list.
  virtual CVOKMMCDataObject* CreateDataObject(CVOKMMCNode* node) = 0;
  // Forgets the node in the maps (its cookie and item handle).
  virtual void ForgetNode(CVOKMMCNode* node) = 0;
  virtual CVOKMMCNode* GetShownNode() const = 0;
  virtual void SetShownNode(CVOKMMCNode* node) = 0;
  // Why the shown node's pane lists nothing (CVOKMMCNode::GetPaneNote).
  virtual void SetShownNote(const CString& note) = 0;
  // TRUE once the console has told of a selection.
  virtual BOOL HasSeenSelection() const = 0;
  // The hidden window of the console's thread that takes the refresh
  // actions' messages (IVOKMMCServedNode::kMergeRefreshMessage); null when
  // it cannot be made.
  virtual HWND GetMergeWindow() = 0;

 protected:
  ~IVOKMMCNodeConsole() = default;
};

// The non-owning holder of a node's data object: setting it lets go of the
// previous pointer without deleting it.
class CVOKPtrMMCDataObject {
 public:
  CVOKMMCDataObject* Get() const { return m_object; }
  void Set(CVOKMMCDataObject* object) { m_object = object; }

 private:
  CVOKMMCDataObject* m_object = nullptr;
};

// The non-owning holder of a node.
class CVOKPtrMMCNode {
 public:
  CVOKMMCNode* Get() const { return m_node; }
  void Set(CVOKMMCNode* node) { m_node = node; }

 private:
  CVOKMMCNode* m_node = nullptr;
};

// An owning list of nodes, in order.
class CVOKArrayMMCNode {
 public:
  CVOKArrayMMCNode() = default;
  ~CVOKArrayMMCNode();
  CVOKArrayMMCNode(const CVOKArrayMMCNode&) = delete;
  CVOKArrayMMCNode& operator=(const CVOKArrayMMCNode&) = delete;

  INT GetCount() const { return static_cast<INT>(m_nodes.size()); }
  CVOKMMCNode* GetAt(INT index) const;
  INT IndexOf(const CVOKMMCNode* node) const;
  // A new node at the end.
  CVOKMMCNode* AddNew();
  // Deletes the node when it is in the list; FALSE otherwise.
  BOOL RemoveAndDelete(CVOKMMCNode* node);
  // Takes the node out without deleting it; FALSE when it is not listed.
  BOOL Detach(CVOKMMCNode* node);
  // Deletes every node.
  void DeleteAll();

 private:
  std::vector<CVOKMMCNode*> m_nodes;
};

// A pointer-sized key to a node, found by hashing.
class CVOKMapPtrToMMCNode {
 public:
  void SetAt(LONG_PTR key, CVOKMMCNode* node) { m_nodes[key] = node; }
  CVOKMMCNode* Lookup(LONG_PTR key) const;
  BOOL RemoveKey(LONG_PTR key) { return m_nodes.erase(key) != 0 ? TRUE : FALSE; }
  INT GetCount() const { return static_cast<INT>(m_nodes.size()); }
  void RemoveAll() { m_nodes.clear(); }

 private:
  std::unordered_map<LONG_PTR, CVOKMMCNode*> m_nodes;
};

// The nodes of a result list by the unique keys of their blocks, hashed once
// so that merging many rows into the list does not search it for each row.
class CVOKMMCResultNodesByKey {
 public:
  explicit CVOKMMCResultNodesByKey(const CVOKArrayMMCNode& nodes);
  // The first node of the list not taken yet whose block has the key; it
  // counts as taken from then on. Null when there is none.
  CVOKMMCNode* Take(const CVOKObject* key);
  // The nodes not taken, in the list's order.
  std::vector<CVOKMMCNode*> Remaining() const;

 private:
  std::vector<CVOKMMCNode*> m_nodes;
  std::vector<bool> m_taken;
  // The keys' texts with the ASCII letters folded: equal keys share one,
  // and the blocks themselves decide between nodes sharing a text.
  std::unordered_multimap<std::u16string, size_t> m_index;
};

class CVOKMMCNode : public CVOKInfoBlock, public IVOKMMCServedNode {
  DECLARE_DYNCREATE(CVOKMMCNode)

 public:
  static constexpr DWORD kClassID = 13000304;
  // The kinds of menu items.
  enum MenuKind : DWORD {
    kMenuSeparator = 1,
    kMenuNew = 2,
    kMenuEdit = 3,
    kMenuEnable = 4,
    kMenuRename = 5,
    kMenuDelete = 6,
    kMenuSubmenu = 8,
    kMenuCopy = 9,
    kMenuDisable = 11,
    kMenuRunAction = 13,
    kMenuShowWindow = 14,
    kMenuRefresh = CVOKWindowMMCNode::kRefreshMenuKind,
    kMenuEditDirect = 17,
  };

  CVOKMMCNode();
  ~CVOKMMCNode() override;

  // --- Members ------------------------------------------------------------------------------
  CVOKGUID& GetNodeGUID() { return m_guid; }
  // The node's cookie: the address of its GUID member.
  LPARAM GetCookie() const override { return reinterpret_cast<LPARAM>(&m_guid); }
  LONG_PTR GetItemHandle() const { return m_itemHandle; }
  void SetItemHandle(LONG_PTR handle) { m_itemHandle = handle; }
  BOOL IsExpanded() const { return m_expanded.GetValue(); }
  void SetExpanded(BOOL expanded) { m_expanded.SetValue(expanded ? TRUE : FALSE); }
  BOOL IsResultNode() const override { return m_resultNode.GetValue(); }
  void SetResultNode(BOOL result) { m_resultNode.SetValue(result ? TRUE : FALSE); }
  BOOL GetScopeChildrenFlag() const { return m_scopeChildrenFlag.GetValue(); }
  void SetScopeChildrenFlag(BOOL on) { m_scopeChildrenFlag.SetValue(on ? TRUE : FALSE); }
  BOOL GetFillResultsFlag() const { return m_fillResults.GetValue(); }
  void SetFillResultsFlag(BOOL on) { m_fillResults.SetValue(on ? TRUE : FALSE); }
  CVOKArrayMMCNode& GetScopeChildren() { return m_scopeChildList; }
  CVOKArrayMMCNode& GetResultChildren() { return m_resultChildren; }
  CVOKPtrMMCDataObject& GetDataObjectHolder() { return m_dataObject; }
  IVOKMMCNodeConsole* GetConsole() const { return m_console; }
  // The console and the root of its tree (the snap-in object's own node).
  void SetConsole(IVOKMMCNodeConsole* console, CVOKMMCNode* root) {
    m_console = console;
    m_consoleRoot = root;
  }
  // TRUE for the root of the console's tree.
  BOOL IsConsoleRoot() const { return m_console != nullptr && m_consoleRoot == this ? TRUE : FALSE; }
  CVOKMMCNode* GetParentNode() const { return m_parentNode.Get(); }
  void SetParentNode(CVOKMMCNode* parent) { m_parentNode.Set(parent); }
  CVOKWindowMMCNode* GetWindow() const { return m_window.GetPtr(); }
  CVOKPtrAutoDeleteObjectWindowMMCNode& GetWindowHolder() { return m_window; }
  CVOKInfoBlockAssociated* GetAssociatedObject() const { return m_associated; }
  void SetAssociatedObject(CVOKInfoBlockAssociated* object) { m_associated = object; }
  CVOKInfoBlock* GetInfoBlock() const override { return m_infoBlock.GetTyped(); }
  void SetInfoBlock(CVOKInfoBlock* block);
  // The associated object when there is one, else the info block.
  CVOKObject* GetTargetObject() const;
  // The block the menu conditions and commands start from: the associated
  // object's block, else the info block.
  CVOKInfoBlock* GetBaseBlock() const;

  // --- What the node's kind and refresh action ask (IVOKMMCServedNode) ----------------------
  CVOKObject* GetNodeObject() override { return this; }
  const CRuntimeClass* GetServedNodeClass() const override;
  INT GetResultKindCount() const override;
  HWND GetConsoleMergeWindow() const override;
  // On the console's thread: merges the sub-blocks a refresh action read
  // (a working copy of the node's block) into the node's result list by
  // their unique keys: changed ones are updated in place, new ones added,
  // vanished ones removed. FALSE when the node has no block, no console or
  // not exactly one kind of result children.
  BOOL MergeRefreshRead(CVOKInfoBlock* read);

  // --- Virtual operations -------------------------------------------------------------------
  // Tells the window the node is hidden, then the whole subtree.
  virtual void ShutdownTree();
  // At the end of the snap-in's initialisation; nothing by default.
  virtual void OnInitialized();
  virtual BOOL InsertChildren(BOOL flag);
  virtual BOOL ShowResults(BOOL flag);
  virtual BOOL GetColumnText(INT column, CVOKString& out);
  virtual BOOL RunMenuItem(CVOKMenuItem* item);
  virtual BOOL RunMenuItemByText(DWORD textId);
  virtual BOOL RunMenuCommand(INT commandId);
  virtual BOOL RunMultiSelectCommand(INT commandId, const std::vector<CVOKMMCNode*>& nodes);
  // Double-click: a result node edits its block; a scope node is selected.
  virtual BOOL Activate();
  // The operations of the menu item kinds.
  virtual BOOL CreateNewBlock(CVOKInfoBlock* target);
  virtual BOOL DisplayBlock(CVOKInfoBlock* block, CVOKObject* classIdObject, BOOL modifyDirect);
  virtual BOOL RenameBlock(CVOKInfoBlock* block);
  virtual BOOL DeleteBlock(CVOKInfoBlock* block);
  virtual BOOL CopyBlock(CVOKInfoBlock* block);
  virtual BOOL EnableBlock(CVOKInfoBlock* block);
  virtual BOOL DisableBlock(CVOKInfoBlock* block);
  virtual BOOL ShowWindowOfClass(CVOKInfoBlock* block, CVOKObject* classIdObject);
  virtual BOOL RunActionOfClass(CVOKInfoBlock* block, CVOKObject* classIdObject);
  virtual BOOL RefreshNode();

  // --- Non-virtual operations ---------------------------------------------------------------
  int GetImageIndex(BOOL open) const override;
  // The node's data object, made on first use; null without a console.
  CVOKMMCDataObject* GetDataObject();
  CVOKMMCNode* AddScopeNode(DWORD windowClassId, CVOKInfoBlock* block);
  CVOKMMCNode* AddResultNode(DWORD windowClassId, CVOKObject* object);
  BOOL UpdateViews();
  BOOL RemoveFromConsole();
  BOOL ClearResultNodes(BOOL flag);
  BOOL ClearScopeNodes();
  BOOL ExpandInConsole();
  BOOL SelectInConsole();
  BOOL InsertScopeChildren();
  BOOL InsertResultChildren();
  BOOL ShowsCustomView() const;
  BOOL GetHelpFolderPath(CVOKString& out);
  BOOL GetHelpTopic(CVOKString& out);
  BOOL GetViewURL(CVOKString& out);
  // Shows the node's errors unless they hold the declined code.
  void ShowErrorsUnlessDeclined();
  // Why the node's pane lists nothing: the errors of the block or window
  // that failed to fill it as the node was opened or shown (empty when
  // nothing failed). Opening or showing a node never asks the user: a
  // failure is kept here, its errors are cleared, and the pane says it.
  const CString& GetPaneNote() const { return m_paneNote; }
  // The words before the errors in the note.
  static constexpr DWORD kPaneNoteTextID = 15001832;
  void NoteFillFailure(CVOKErrors* failed);
  // Why the pane lists nothing when nothing failed (the text of the
  // resource text ID); 0 takes such a note away (a failure's stays).
  void NotePane(DWORD textId);

 protected:
  // The class ID object of a menu item as a class ID: 0 for none; FALSE
  // for an object that is no mDWORD.
  static BOOL ClassIDOf(CVOKObject* object, DWORD& classId);
  // Sets the block's "Enabled" value (read already), saves it where it is
  // kept and updates the node's views.
  BOOL SetEnabledBlock(CVOKInfoBlock* block, BOOL enabled);
  // Display settings carrying the node's help folder.
  void PrepareSettings(CZZVOKInfoBlockDisplaySettings& settings);

 private:
  CVOKGUID m_guid;
  LONG_PTR m_itemHandle = 0;
  mBOOL m_expanded;
  mBOOL m_resultNode;
  mBOOL m_scopeChildrenFlag{TRUE};
  mBOOL m_fillResults{TRUE};
  CVOKArrayMMCNode m_scopeChildList;
  CVOKArrayMMCNode m_resultChildren;
  CVOKPtrMMCDataObject m_dataObject;
  IVOKMMCNodeConsole* m_console = nullptr;
  CVOKMMCNode* m_consoleRoot = nullptr;
  CVOKPtrMMCNode m_parentNode;
  CVOKPtrAutoDeleteObjectWindowMMCNode m_window;
  CVOKInfoBlockAssociated* m_associated = nullptr;
  CVOKPtrInfoBlock m_infoBlock;
  CString m_paneNote;
  // The note says a failure (NoteFillFailure), which a later fill that
  // succeeds takes away; a note of NotePane stays.
  bool m_paneNoteIsFailure = false;
};
