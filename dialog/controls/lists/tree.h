// The tree control of a dialog: the source block (or the blocks a lookup
// collected) as roots, children loaded when an item is expanded through the
// child lookups of the node definition of the object's class, and a choice
// made by selecting an item or by checking items; with advanced check boxes
// a check spreads to the descendants and parents show whether all, none or
// some of their children are checked.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/ptr.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/lists/control_window.h"
#include "dialog/controls/tree_item.h"
#include "infoblock/associated/kept_objects.h"
#include "infoblock/lookup/lookup_value.h"
#include "platform/ui/controls/treeview.h"

class CVOKDlgCtrlTree;
class CZZVOKWindowTree;
class CZZVOKWindowTreeNode;

// The tree control's window: a click on a check box and the space key
// toggle through the control (once), not through the tree's own handling.
class CVOKDlgCtrlTreeWnd : public CVOKDlgCtrlWindow {
 public:
  explicit CVOKDlgCtrlTreeWnd(CVOKDlgCtrlTree* owner) : m_owner(owner) {}

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  virtual BOOL OnLButtonDown(UINT flags, POINT point, LRESULT& result);
  virtual BOOL OnKeyDown(UINT key, LRESULT& result);

 private:
  CVOKDlgCtrlTree* m_owner;
};

class CVOKDlgCtrlTree : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlTree)

 public:
  // The check states (state images): unchecked, checked, some descendants
  // checked, not selectable.
  static constexpr UINT kUnchecked = 1;
  static constexpr UINT kChecked = 2;
  static constexpr UINT kPartlyChecked = 3;
  static constexpr UINT kNotSelectable = 4;
  // The text of the temporary child that gives an unloaded item its button.
  static constexpr const char16_t* kTempChildText = u"~~~";
  // The working window shown while children load: title and template.
  static constexpr DWORD kWorkingTitleTextID = 15001286;
  static constexpr DWORD kWorkingTemplate = 18345;

  CVOKDlgCtrlTree();
  ~CVOKDlgCtrlTree() override;

  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  // The objects of all items not unchecked with check boxes, else the
  // selected item's object unless it may not be chosen.
  BOOL GetSelectedObjects(CVOKArrayPtr& out) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  // Checks (or selects) the source's counterparts of the objects.
  void ShowPreselected(CVOKArrayPtr& objects) override;
  void PreselectObjects(CVOKArrayPtr& objects) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;

  virtual void RefreshDialog();
  // A tree notification of the dialog: expanding loads the children, a
  // changed selection transfers the choice. The answer for other codes is
  // the new item's handle.
  virtual LRESULT OnNotify(const NMTREEVIEWW* notification);
  virtual void OnItemExpanding(HTREEITEM item);
  virtual void OnSelChanged(HTREEITEM item);
  virtual INT CompareItems(CVOKObject* first, CVOKObject* second);

  // --- Items ---------------------------------------------------------------------------------
  BOOL FillRoots();
  HTREEITEM AddRoot(CVOKObject* object, BOOL expand);
  HTREEITEM InsertObjectItem(CVOKObject* object, HTREEITEM parent, BOOL children);
  HTREEITEM InsertItem(const CString& text, HTREEITEM parent, CVOKObject* object, INT image, INT selectedImage,
                       BOOL first, BOOL children);
  void RemoveTempChild(HTREEITEM item);
  void ExpandObject(CVOKInfoBlock* block);
  void ExpandItem(HTREEITEM item, WPARAM code);
  HTREEITEM FindItem(const CVOKObject* object, HTREEITEM start = nullptr);
  BOOL SelectObjectItem(const CVOKObject* object);
  // Expands the way from the source block to the object; its item.
  HTREEITEM EnsureObjectVisible(CVOKObject* object, HTREEITEM* parentItem = nullptr);
  // The node definition of the class (or a class it derives from).
  CZZVOKWindowTreeNode* FindNodeDefinition(const CRuntimeClass* runtimeClass) const;
  void SortChildren(HTREEITEM parent);
  void ToggleCheck(HTREEITEM item);
  void CheckDescendants(HTREEITEM item, BOOL on);
  void UpdateParentChecks(HTREEITEM item, UINT state);
  BOOL AreAllChildrenChecked(HTREEITEM item);
  BOOL AreAllChildrenUnchecked(HTREEITEM item);
  void CollectCheckedObjects(CVOKArrayPtr& out, HTREEITEM start);

  // --- Reading items ----------------------------------------------------------------------------
  CVOKObject* GetItemObject(HTREEITEM item) const;
  CString GetItemText(HTREEITEM item) const;
  UINT GetCheckState(HTREEITEM item) const;
  void SetCheckState(HTREEITEM item, UINT state);
  HTREEITEM GetChild(HTREEITEM item) const;
  HTREEITEM GetNextSibling(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;

  CZZVOKWindowTree* GetTreeItem() const { return m_treeItem.GetTyped(); }
  CVOKDlgCtrlTreeWnd& GetTreeWnd() { return m_treeWnd; }
  BOOL HasCheckboxFlag() const { return m_checkboxes.GetValue(); }

 private:
  BOOL HasCheckboxStyle() const;
  BOOL AreAllChildrenIn(HTREEITEM item, UINT state);
  CVOKObject* ObjectOfItemOrRecord(HTREEITEM item) const;

  CVOKDlgCtrlTreeWnd m_treeWnd;
  CVOKPtrTyped<CZZVOKWindowTree> m_treeItem;
  static LONG_PTR ItemKey(const CVOKObject* object) { return reinterpret_cast<LONG_PTR>(object); }
  // The item of each object, by the object's address.
  CVOKMapPtrToTreeItem m_itemMap;
  // The objects the items were made for, by address.
  CVOKKeptObjects m_itemObjects;
  mBOOL m_checkboxes;
  // The lookups that found children: what they found lives as long as they.
  std::vector<std::unique_ptr<CVOKLookup>> m_keepers;
  // The blocks made for the entries of a list of associated objects shown
  // as roots.
  std::vector<std::unique_ptr<CVOKPtrAutoDeleteObject>> m_rootBlocks;
};
