// The tree control of a dialog: the source block (or the blocks a lookup
// collected) as roots, children loaded when an item is expanded through the
// child lookups of the node definition of the object's class, and a choice made
// by selecting an item or by checking items. With advanced check boxes a check
// spreads to the descendants, and parents show whether all, none or some of
// their children are checked.
#include "dialog/controls/lists/tree.h"

#include <algorithm>

#include "dialog/controls/app_images.h"
#include "dialog/controls/lists/lists_internal.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "dialog/wizard/working.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/messages.h"
#include "system/resources/resource_format.h"

// Turns a source block into tree items and turns the user's selection or check marks back into a
// choice. FillRoots inserts the roots, and deeper levels are loaded by ExpandObject when an item
// is expanded, until when a placeholder child can stand in for them. Every inserted object travels
// as a bare pointer in its item's lParam and is also recorded in m_itemMap, which searching and
// sorting rely on. Clicks and the space key go from the window class to ToggleCheck.
// DoDataExchange has to attach the window before anything else, because without a window handle
// the item methods return early.
IMPLEMENT_DYNCREATE(CVOKDlgCtrlTree, CVOKDlgCtrl)

namespace {

// A tree of this type labels its items with the runtime class names of their objects instead of
// their display texts.
constexpr DWORD kTreeClassNamesType = 1000;

// The tree control passes the lParam values of two items, which are the object pointers InsertItem
// stored, and the context is the tree that SortChildren put into the sort request.
int TreeCompareCallback(LPARAM first, LPARAM second, LPARAM context) {
  auto* tree = reinterpret_cast<CVOKDlgCtrlTree*>(context);
  return tree->CompareItems(reinterpret_cast<CVOKObject*>(first), reinterpret_cast<CVOKObject*>(second));
}

// The object's display text; a block whose shown name is computed (none is
// stored) answers its display name.
CString TreeObjectText(CVOKObject* object) {
  CVOKString text;
  if (object != nullptr) object->GetDisplayText(text);
  if (text.IsEmpty()) {
    if (auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object)) {
      CVOKString name;
      if (block->GetDisplayName(name)) return name.GetCString();
    }
  }
  // The text can still be empty here, and InsertObjectItem then adds no item for the object.
  return text.GetCString();
}

}  // namespace

// --- The window ----------------------------------------------------------------------------------

BOOL CVOKDlgCtrlTreeWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_LBUTTONDOWN) {
    // The coordinate macros keep the sign, so a point left of or above the client area stays
    // negative instead of becoming a large positive number.
    return OnLButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, result);
  }
  if (message == WM_KEYDOWN) return OnKeyDown(static_cast<UINT>(wParam), result);
  return FALSE;
}

BOOL CVOKDlgCtrlTreeWnd::OnLButtonDown(UINT /*flags*/, POINT point, LRESULT& result) {
  if (m_owner == nullptr || m_owner->GetTreeItem() == nullptr || !m_owner->HasCheckboxFlag()) return FALSE;
  TVHITTESTINFO hit{};
  hit.pt = point;
  Send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // Only a hit on the check mark itself is handled. A click on the label, the icon or the expand
  // button goes on to the tree, which selects or expands as usual.
  if ((hit.flags & TVHT_ONITEMSTATEICON) == 0 || hit.hItem == nullptr) return FALSE;
  // The control toggles the check; the tree's own click would toggle it a
  // second time.
  m_owner->ToggleCheck(hit.hItem);
  // The refresh comes after the toggle so that the dialog's other controls see the new marks.
  m_owner->RefreshDialog();
  result = 0;
  return TRUE;
}

BOOL CVOKDlgCtrlTreeWnd::OnKeyDown(UINT key, LRESULT& result) {
  if (key != VK_SPACE) return FALSE;
  // The space key counts as handled from here on, even in a tree without check boxes, where it
  // does nothing.
  result = 0;
  if (m_owner == nullptr || !m_owner->HasCheckboxFlag()) return TRUE;
  if (m_owner->GetTreeItem() != nullptr) {
    auto caret = reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (caret != nullptr) m_owner->ToggleCheck(caret);
  } else {
    // Without a tree item ToggleCheck would return at once, so the window's own handling of the
    // key changes the mark instead.
    result = Default(WM_KEYDOWN, key, 0);
  }
  m_owner->RefreshDialog();
  return TRUE;
}

// --- The control ------------------------------------------------------------------------------------

CVOKDlgCtrlTree::CVOKDlgCtrlTree() : m_treeWnd(this) { SetResolveBlockFirst(TRUE); }

CVOKDlgCtrlTree::~CVOKDlgCtrlTree() { m_treeWnd.Detach(); }

// Takes only an item that is a tree definition and fails for any other. The remembered items,
// lookups and root blocks of an earlier use are dropped, so the control starts with nothing known.
BOOL CVOKDlgCtrlTree::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_treeItem.Attach(DYNAMIC_DOWNCAST(CZZVOKWindowTree, item));
  if (m_treeItem.GetTyped() == nullptr) return ErrorFail();
  m_itemMap.Clear();
  m_itemObjects.Clear();
  m_keepers.clear();
  m_rootBlocks.clear();
  return TRUE;
}

// Reads the style from the live window, so the answer follows a style that DoDataExchange has
// taken away. Without a window it is FALSE.
BOOL CVOKDlgCtrlTree::HasCheckboxStyle() const {
  HWND window = m_treeWnd.GetHwnd();
  return window != nullptr && (GetWindowLongW(window, GWL_STYLE) & TVS_CHECKBOXES) != 0 ? TRUE : FALSE;
}

// The order matters: the window is attached first, then the image lists are set, then the check
// box style is settled, and only then are the roots filled, since InsertObjectItem looks at that
// style when it marks items. It returns FALSE only when there is no tree item.
BOOL CVOKDlgCtrlTree::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  HWND window = control != nullptr ? control : GetCtrlWnd();
  if (window != nullptr) m_treeWnd.Attach(window);
  CZZVOKWindowTree* item = GetTreeItem();
  if (item == nullptr) return FALSE;
  if (m_treeWnd.GetHwnd() != nullptr) {
    if (HIMAGELIST small = GetAppImageListSmall()) {
      m_treeWnd.Send(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(small));
    }
    // A mark is an index into the state image list, so the pictures for the marks SetCheckState
    // sets come from this list.
    m_treeWnd.Send(TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(GetAppImageListState()));
  }
  // Has to come before m_checkboxes is set below, which copies the style. With the style gone,
  // GetSelectedObjects answers the selected item instead of the checked ones.
  if (m_treeWnd.GetHwnd() != nullptr && item->IsCheckboxesHide()) {
    const LONG style = GetWindowLongW(m_treeWnd.GetHwnd(), GWL_STYLE);
    SetWindowLongW(m_treeWnd.GetHwnd(), GWL_STYLE, style & ~static_cast<LONG>(TVS_CHECKBOXES));
  }
  m_checkboxes.SetValue(HasCheckboxStyle());
  FillRoots();
  return TRUE;
}

BOOL CVOKDlgCtrlTree::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) {
  TransferChoice();
  return TRUE;
}

void CVOKDlgCtrlTree::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  AutoSizeGrowDown(dialog);
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

void CVOKDlgCtrlTree::RefreshDialog() {
  if (CVOKDlgCtrlHost* dialog = GetDialog()) dialog->RefreshControls();
}

// --- Reading items ----------------------------------------------------------------------------------

CVOKObject* CVOKDlgCtrlTree::GetItemObject(HTREEITEM item) const {
  // TVI_ROOT is a reserved value and not a real item, so it must not be sent to the tree as a
  // handle.
  if (item == nullptr || item == TVI_ROOT || m_treeWnd.GetHwnd() == nullptr) return nullptr;
  TVITEMW data{};
  data.mask = TVIF_PARAM | TVIF_HANDLE;
  data.hItem = item;
  if (!m_treeWnd.Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return nullptr;
  // This is the pointer InsertItem stored. The placeholder child is inserted without one, so it
  // has no object.
  return reinterpret_cast<CVOKObject*>(data.lParam);
}

CString CVOKDlgCtrlTree::GetItemText(HTREEITEM item) const {
  if (item == nullptr || item == TVI_ROOT || m_treeWnd.GetHwnd() == nullptr) return CString();
  char16_t buffer[512] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT | TVIF_HANDLE;
  data.hItem = item;
  data.pszText = buffer;
  // The count includes the terminating zero, so at most 511 characters come back. A longer label
  // is cut, and CompareItems then compares only that much of it.
  data.cchTextMax = 512;
  if (!m_treeWnd.Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return CString();
  return CString(buffer);
}

UINT CVOKDlgCtrlTree::GetCheckState(HTREEITEM item) const {
  if (item == nullptr || item == TVI_ROOT || m_treeWnd.GetHwnd() == nullptr) return 0;
  const auto state =
      static_cast<UINT>(m_treeWnd.Send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  // The state image index sits in bits 12 to 15, so a state of 0x2000 gives 2. A result of 0 means
  // no state image, or no item to ask.
  return state >> 12;
}

void CVOKDlgCtrlTree::SetCheckState(HTREEITEM item, UINT state) {
  if (item == nullptr || item == TVI_ROOT || m_treeWnd.GetHwnd() == nullptr) return;
  TVITEMW data{};
  data.mask = TVIF_STATE | TVIF_HANDLE;
  data.hItem = item;
  data.state = state << 12;
  // The mask limits the change to the state image bits, so the selected and expanded bits of the
  // item stay as they are. An index of 3 is written as 0x3000.
  data.stateMask = TVIS_STATEIMAGEMASK;
  m_treeWnd.Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
}

// For null or TVI_ROOT this gives the first root item, so a walk over the whole tree starts with
// GetChild(nullptr).
HTREEITEM CVOKDlgCtrlTree::GetChild(HTREEITEM item) const {
  if (m_treeWnd.GetHwnd() == nullptr) return nullptr;
  if (item == nullptr || item == TVI_ROOT)
    return reinterpret_cast<HTREEITEM>(m_treeWnd.Send(TVM_GETNEXTITEM, TVGN_ROOT, 0));
  return reinterpret_cast<HTREEITEM>(m_treeWnd.Send(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CVOKDlgCtrlTree::GetNextSibling(HTREEITEM item) const {
  if (m_treeWnd.GetHwnd() == nullptr || item == nullptr || item == TVI_ROOT) return nullptr;
  return reinterpret_cast<HTREEITEM>(m_treeWnd.Send(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

// A root item has no parent and gives null, which ends the upward walk in UpdateParentChecks.
HTREEITEM CVOKDlgCtrlTree::GetParentItem(HTREEITEM item) const {
  if (m_treeWnd.GetHwnd() == nullptr || item == nullptr || item == TVI_ROOT) return nullptr;
  return reinterpret_cast<HTREEITEM>(m_treeWnd.Send(TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

CVOKObject* CVOKDlgCtrlTree::ObjectOfItemOrRecord(HTREEITEM item) const {
  CVOKObject* object = GetItemObject(item);
  // ExpandObject inserts the entries of an associated list as the records themselves. This gives
  // the block such a record stands for, or the record when it has no block.
  if (auto* record = DYNAMIC_DOWNCAST(CVOKInfoBlockAssociated, object)) {
    if (CVOKInfoBlock* block = record->GetInfoBlock()) return block;
  }
  return object;
}

// --- Node definitions and roots -----------------------------------------------------------------------

CZZVOKWindowTreeNode* CVOKDlgCtrlTree::FindNodeDefinition(const CRuntimeClass* runtimeClass) const {
  CZZVOKWindowTree* tree = GetTreeItem();
  if (tree == nullptr || runtimeClass == nullptr) return nullptr;
  auto matches = [runtimeClass](const CZZVOKWindowTreeNode* node) {
    const CRuntimeClass* nodeClass = node->GetNodeClass();
    // A definition serves its own class and every class derived from it.
    return nodeClass != nullptr && (runtimeClass == nodeClass || runtimeClass->IsDerivedFrom(nodeClass));
  };
  // The tree item is itself a node definition and is asked first, so it wins over its sub nodes.
  // Among the sub nodes the first match in order wins, so one for a base class hides a later one
  // for a derived class.
  if (matches(tree)) return tree;
  for (INT i = 0; i < tree->GetSubBlockCountDirect(); ++i) {
    auto* node = tree->GetSubBlockOfClassAt<CZZVOKWindowTreeNode>(i);
    if (node != nullptr && matches(node)) return node;
  }
  return nullptr;
}

// Handles three forms of source: a lookup's collection, a list of associated objects whose class
// has a node definition, and any other block as a single root. Only a lone root is expanded at
// once; several roots stay closed and are sorted.
BOOL CVOKDlgCtrlTree::FillRoots() {
  CVOKInfoBlock* source = GetSourceBlock();
  if (GetTreeItem() == nullptr || source == nullptr) return FALSE;
  if (auto* collection = DYNAMIC_DOWNCAST(CZIBVOKLookupSubBlocks, source)) {
    if (collection->GetMemberCount() == 1) {
      AddRoot(collection->GetMember(0), TRUE);
      return TRUE;
    }
    for (CVOKInfoBlock* member : collection->GetMembers()) AddRoot(member, FALSE);
    SortChildren(nullptr);
    return TRUE;
  }
  // A list of associated objects of a class the tree shows: one root per
  // entry, each the block the entry stands for.
  if (auto* records = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, source)) {
    const CRuntimeClass* blockClass = records->GetSourceObject();
    if (blockClass != nullptr && FindNodeDefinition(blockClass) != nullptr) {
      // Shown again: the entries may have changed since.
      if (!m_rootBlocks.empty()) {
        // The items go before m_rootBlocks is cleared, because their lParam values point at blocks
        // those holders keep. The map is emptied as well, since its handles are no longer valid.
        m_treeWnd.Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        m_itemMap.Clear();
        m_rootBlocks.clear();
      }
      for (INT i = 0; i < records->GetCount(); ++i) {
        auto holder = std::make_unique<CVOKPtrAutoDeleteObject>();
        CVOKInfoBlock* block = records->LoadItem(records->GetAt(i), *holder);
        if (block == nullptr) continue;
        // The holder is stored before the item is made, so the loaded block lives on after this
        // loop. Moving the unique_ptr leaves the holder at the same address.
        m_rootBlocks.push_back(std::move(holder));
        AddRoot(block, FALSE);
      }
      SortChildren(nullptr);
      return TRUE;
    }
  }
  // An associated list whose class has no node definition also ends up here as one root. AddRoot
  // drops it if the list's own class has none either.
  AddRoot(source, TRUE);
  return TRUE;
}

HTREEITEM CVOKDlgCtrlTree::AddRoot(CVOKObject* object, BOOL expand) {
  if (object == nullptr || FindNodeDefinition(object->GetRuntimeClass()) == nullptr) return nullptr;
  // The null parent makes it a root item and also skips the exclusion test, which InsertObjectItem
  // applies only below the root.
  HTREEITEM item = InsertObjectItem(object, nullptr, TRUE);
  if (item != nullptr && expand) ExpandItem(item, TVE_EXPAND);
  return item;
}

HTREEITEM CVOKDlgCtrlTree::InsertObjectItem(CVOKObject* object, HTREEITEM parent, BOOL children) {
  CZZVOKWindowTree* tree = GetTreeItem();
  if (object == nullptr || tree == nullptr || m_treeWnd.GetHwnd() == nullptr) return nullptr;
  if (parent != nullptr && parent != TVI_ROOT && IsObjectExcluded(object, FALSE)) return nullptr;
  // An item of the object is reused; the root answered for a source block
  // without one is none.
  HTREEITEM existing = FindItem(object, parent != TVI_ROOT ? parent : nullptr);
  // FindItem asks the map before it uses the start item, so an object already shown elsewhere in
  // the tree gives that item and is not inserted a second time under this parent.
  if (existing != nullptr && existing != TVI_ROOT) return existing;
  const int image = object->GetImageIndex(FALSE);
  int selected = object->GetImageIndex(TRUE);
  // An index of 0 is taken as no separate picture for the selected state.
  if (selected == 0) selected = image;
  CString text;
  if (tree->GetType() == kTreeClassNamesType) {
    for (const char* c = object->GetRuntimeClass()->m_lpszClassName; *c != 0; ++c) {
      // The cast through unsigned char prevents sign extension: a byte 0xE9 becomes 0x00E9 and not
      // 0xFFE9.
      text += static_cast<WCHAR>(static_cast<unsigned char>(*c));
    }
  } else {
    text = TreeObjectText(object);
  }
  if (text.IsEmpty()) return nullptr;
  if (children) {
    CZZVOKWindowTreeNode* node = FindNodeDefinition(object->GetRuntimeClass());
    // From here the flag decides whether InsertItem adds a placeholder, and so whether an item not
    // yet loaded shows an expand button.
    children = node != nullptr ? node->CanHaveChildren() : TRUE;
  }
  HTREEITEM item = InsertItem(text, parent != nullptr ? parent : TVI_ROOT, object, image, selected, FALSE, children);
  // In a plain check box tree an excluded object is marked as soon as it is inserted. With
  // advanced check boxes the mark waits for ExpandObject, which sets it only when the expansion
  // adds no children.
  if (item != nullptr && !tree->IsCheckboxesAdvanced() && HasCheckboxStyle() && IsExcludedFromSelect(object)) {
    SetCheckState(item, kNotSelectable);
  }
  return item;
}

HTREEITEM CVOKDlgCtrlTree::InsertItem(const CString& text, HTREEITEM parent, CVOKObject* object, INT image,
                                      INT selectedImage, BOOL first, BOOL children) {
  if (m_treeWnd.GetHwnd() == nullptr) return nullptr;
  // The placeholder goes before the first real child is added, otherwise both would show under the
  // parent.
  if (parent != nullptr && parent != TVI_ROOT) RemoveTempChild(parent);
  CString shown = text;
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent != nullptr ? parent : TVI_ROOT;
  insert.hInsertAfter = first ? TVI_FIRST : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<LPWSTR>(shown.GetString());
  insert.item.lParam = reinterpret_cast<LPARAM>(object);
  // A negative image index leaves the item without image fields, and a negative selected index
  // falls back to the normal image.
  if (image >= 0) {
    insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage >= 0 ? selectedImage : image;
  }
  auto item = reinterpret_cast<HTREEITEM>(m_treeWnd.Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (item == nullptr) return nullptr;
  if (object != nullptr) {
    // The map entry has to exist before the siblings are sorted, because CompareItems finds the
    // items through it. Keep lets FindItem notice later that the object is gone.
    m_itemMap.SetAt(ItemKey(object), item);
    m_itemObjects.Keep(object);
  }
  CZZVOKWindowTree* tree = GetTreeItem();
  // The placeholder gives the item an expand button without running its lookups. RemoveTempChild
  // takes it away when the item is expanded or gets a real child.
  if (children && tree != nullptr && tree->IsUseTempChildren()) {
    CString temp(kTempChildText);
    TVINSERTSTRUCTW child{};
    child.hParent = item;
    child.hInsertAfter = TVI_LAST;
    child.item.mask = TVIF_TEXT;
    child.item.pszText = const_cast<LPWSTR>(temp.GetString());
    m_treeWnd.Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&child));
  }
  return item;
}

void CVOKDlgCtrlTree::RemoveTempChild(HTREEITEM item) {
  if (item == nullptr || item == TVI_ROOT) return;
  HTREEITEM child = GetChild(item);
  // The placeholder is known only by its text, ignoring case, and only the first child is
  // examined, as it is inserted while the item has no other children.
  if (child != nullptr && GetItemText(child).CompareNoCase(CString(kTempChildText)) == 0) {
    m_treeWnd.Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
  }
}

// --- Loading children ------------------------------------------------------------------------------------

void CVOKDlgCtrlTree::ExpandObject(CVOKInfoBlock* block) {
  CZZVOKWindowTree* tree = GetTreeItem();
  if (tree == nullptr || block == nullptr) return;
  // For the source block this can be TVI_ROOT when the block has no item of its own. Its children
  // are then inserted and sorted as roots.
  HTREEITEM blockItem = FindItem(block);
  CZZVOKWindowTreeNode* node = FindNodeDefinition(block->GetRuntimeClass());
  if (blockItem == nullptr || node == nullptr) return;
  CVOKDlgCtrlHost* dialog = GetDialog();
  HCURSOR saved = nullptr;
  if (dialog != nullptr && dialog->GetBusyCursor() != nullptr) saved = SetCursor(dialog->GetBusyCursor());
  {
    // The inner scope ends the working display before the earlier cursor is put back.
    CZWVOKWorkingAuto working(dialog != nullptr ? dialog->GetHostObject() : nullptr, nullptr, 0,
                              CZWVOKWorking::kClassID, nullptr, kWorkingTemplate, kWorkingTitleTextID);
    bool inserted = false;
    bool ended = false;
    CVOKArrayLookup& lookups = node->GetLookupSubNodes();
    for (INT i = 0; i < lookups.GetCount() && !ended; ++i) {
      const CVOKLookup* lookup = lookups.GetAt(i);
      if (lookup == nullptr) continue;
      auto keeper = std::make_unique<CVOKLookup>();
      CVOKObject* found = VOKFindByLookup(block, *lookup, FALSE, keeper.get());
      // Kept even when nothing was found. The items hold bare pointers to what a lookup finds, so
      // whatever the lookup stores in its keeper has to outlive this call.
      m_keepers.push_back(std::move(keeper));
      if (found == nullptr) continue;
      if (auto* collection = DYNAMIC_DOWNCAST(CZIBVOKLookupSubBlocks, found)) {
        for (CVOKInfoBlock* member : collection->GetMembers()) {
          if (InsertObjectItem(member, blockItem, TRUE) != nullptr) inserted = true;
        }
      } else if (auto* associated = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, found)) {
        // An associated list of a class without a node definition stops the whole expansion: later
        // lookups are not run, and the children already added are neither sorted nor followed by a
        // mark.
        if (FindNodeDefinition(associated->GetSourceObject()) == nullptr) {
          ended = true;
          break;
        }
        for (INT r = 0; r < associated->GetCount(); ++r) {
          // The record itself becomes the item's object, and the last argument keeps it from
          // getting a placeholder, so it shows as a leaf.
          if (InsertObjectItem(associated->GetAt(r), blockItem, FALSE) != nullptr) inserted = true;
        }
      } else if (InsertObjectItem(found, blockItem, TRUE) != nullptr) {
        inserted = true;
      }
    }
    if (!ended) {
      if (inserted) {
        SortChildren(blockItem);
      } else if (tree->IsCheckboxesAdvanced() && IsExcludedFromSelect(block)) {
        SetCheckState(blockItem, kNotSelectable);
      }
    }
  }
  if (saved != nullptr) SetCursor(saved);
}

void CVOKDlgCtrlTree::OnItemExpanding(HTREEITEM item) {
  // The placeholder must go first, so that the next test sees only real children. Items with real
  // children are not loaded again, while an item whose lookups found nothing is tried again at the
  // next expansion.
  RemoveTempChild(item);
  if (GetChild(item) != nullptr) return;
  if (auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, GetItemObject(item))) ExpandObject(block);
}

void CVOKDlgCtrlTree::ExpandItem(HTREEITEM item, WPARAM code) {
  if (item == nullptr || m_treeWnd.GetHwnd() == nullptr) return;
  // The children are loaded before the message is sent, because the tree has nothing to open on an
  // item without children.
  OnItemExpanding(item);
  m_treeWnd.Send(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item));
}

// --- Finding -------------------------------------------------------------------------------------------------

HTREEITEM CVOKDlgCtrlTree::FindItem(const CVOKObject* object, HTREEITEM start) {
  // In an empty tree the answer is null even for the source block, so TVI_ROOT is returned only
  // when there is at least one item.
  if (m_treeWnd.GetHwnd() == nullptr || object == nullptr || GetChild(nullptr) == nullptr) return nullptr;
  // The items made for an object that is gone are not the items of a newer
  // object at its address.
  if (m_itemObjects.IsStale(object)) return nullptr;
  HTREEITEM known = nullptr;
  if (m_itemMap.Lookup(ItemKey(object), known)) {
    // An item that went, or whose object is another now, is forgotten.
    if (GetItemObject(known) == object) return known;
    m_itemMap.RemoveKey(ItemKey(object));
  }
  // The search covers the start item, the siblings after it and everything below them, but not the
  // siblings before it. The child is pushed last and so popped first, which makes the search go
  // down before it goes sideways; null entries are skipped.
  HTREEITEM first = start != nullptr && start != TVI_ROOT ? start : GetChild(nullptr);
  CVOKArrayHTREEITEM stack;
  stack.Add(first);
  while (!stack.IsArrayEmpty()) {
    HTREEITEM item = stack.RemoveLast();
    if (item == nullptr) continue;
    if (GetItemObject(item) == object) return item;
    stack.Add(GetNextSibling(item));
    stack.Add(GetChild(item));
  }
  // The source block may have no item of its own, and TVI_ROOT then stands for it. Callers have to
  // test for that value before they treat the result as an item.
  return object == GetSourceBlock() ? TVI_ROOT : nullptr;
}

BOOL CVOKDlgCtrlTree::SelectObjectItem(const CVOKObject* object) {
  HTREEITEM item = FindItem(object);
  if (item == nullptr || item == TVI_ROOT) return FALSE;
  // Selecting makes the tree send its selection notification when the selection changes, so this
  // can also lead to OnSelChanged.
  return m_treeWnd.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0 ? TRUE : FALSE;
}

HTREEITEM CVOKDlgCtrlTree::EnsureObjectVisible(CVOKObject* object, HTREEITEM* parentItem) {
  if (parentItem != nullptr) *parentItem = nullptr;
  if (object == nullptr) return nullptr;
  CVOKArrayPtr chain;
  object->AddToParentChain(&chain, GetSourceBlock());
  HTREEITEM previous = nullptr;
  HTREEITEM found = nullptr;
  // The chain is walked from its end, the outermost parent, to index 0, the object itself. With
  // leaf, group and source in the chain, source is expanded, then group, whose children are
  // thereby loaded, and then leaf is found, with the item of group as its parent. Members without
  // an item are skipped.
  for (INT i = chain.GetCount() - 1; i >= 0; --i) {
    auto* member = static_cast<CVOKObject*>(chain.GetAt(i));
    HTREEITEM item = FindItem(member, previous);
    if (item == nullptr || item == TVI_ROOT) continue;
    if (i > 0) ExpandItem(item, TVE_EXPAND);
    if (parentItem != nullptr && i == 0) *parentItem = previous;
    previous = item;
    if (i == 0) found = item;
  }
  return found;
}

// --- Choice ----------------------------------------------------------------------------------------------------

BOOL CVOKDlgCtrlTree::GetSelectedObjects(CVOKArrayPtr& out) {
  out.Clear();
  if (HasCheckboxStyle()) {
    CollectCheckedObjects(out, GetChild(nullptr));
    return TRUE;
  }
  if (m_treeWnd.GetHwnd() == nullptr) return TRUE;
  auto caret = reinterpret_cast<HTREEITEM>(m_treeWnd.Send(TVM_GETNEXTITEM, TVGN_CARET, 0));
  CVOKObject* object = GetItemObject(caret);
  // A selected object that is excluded from selection leaves the list empty, and the method still
  // returns TRUE.
  if (object != nullptr && !IsExcludedFromSelect(object)) out.AddPtr(object);
  return TRUE;
}

void CVOKDlgCtrlTree::CollectCheckedObjects(CVOKArrayPtr& out, HTREEITEM start) {
  if (start == nullptr) return;
  auto add = [&](HTREEITEM item) {
    CVOKObject* object = GetItemObject(item);
    // An item that may not be checked is no choice, whatever its mark.
    const UINT state = GetCheckState(item);
    // A partly checked item counts as chosen too.
    if (object != nullptr && state != kUnchecked && state != kNotSelectable) out.AddPtr(object);
  };
  add(start);
  for (HTREEITEM sibling = GetNextSibling(start); sibling != nullptr; sibling = GetNextSibling(sibling)) {
    add(sibling);
    CollectCheckedObjects(out, GetChild(sibling));
  }
  // The children of the start item come last. For roots A and B with children a1 and b1, all
  // checked, the order is A, B, b1, a1.
  CollectCheckedObjects(out, GetChild(start));
}

BOOL CVOKDlgCtrlTree::IsValueSet(CZZVOKWindowDependsOn* record) {
  // The record is only tested for null; the answer depends on whether anything is chosen now.
  if (m_treeWnd.GetHwnd() == nullptr || record == nullptr) return FALSE;
  CVOKArrayPtr chosen;
  GetSelectedObjects(chosen);
  return chosen.GetCount() > 0 ? TRUE : FALSE;
}

void CVOKDlgCtrlTree::PreselectObjects(CVOKArrayPtr& objects) { PreselectChoosable(objects); }

void CVOKDlgCtrlTree::ShowPreselected(CVOKArrayPtr& objects) {
  CVOKInfoBlock* source = GetSourceBlock();
  if (objects.GetCount() == 0 || source == nullptr || m_treeWnd.GetHwnd() == nullptr) return;
  // Without check boxes only one item can be selected, so only the first object is used.
  if (!HasCheckboxStyle()) {
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(objects.GetAt(0)));
    CVOKInfoBlock* counterpart = block != nullptr ? source->FindSubBlockByUniqueKeyOf(block, TRUE) : nullptr;
    if (counterpart != nullptr) {
      EnsureObjectVisible(counterpart);
      SelectObjectItem(counterpart);
    }
    return;
  }
  std::vector<HTREEITEM> parents;
  for (INT i = 0; i < objects.GetCount(); ++i) {
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(objects.GetAt(i)));
    // The given object need not be the instance shown in the tree, so the block with the same
    // unique key in the source is looked up, and objects without one are skipped.
    CVOKInfoBlock* counterpart = block != nullptr ? source->FindSubBlockByUniqueKeyOf(block, TRUE) : nullptr;
    if (counterpart == nullptr) continue;
    HTREEITEM parent = nullptr;
    HTREEITEM item = EnsureObjectVisible(counterpart, &parent);
    if (item == nullptr) continue;
    SetCheckState(item, kChecked);
    // Each parent is noted once and worked out after all the marks are set, since its state
    // depends on all of its children.
    if (parent != nullptr && std::find(parents.begin(), parents.end(), parent) == parents.end()) {
      parents.push_back(parent);
    }
  }
  if (!HasCheckboxFlag()) return;
  for (HTREEITEM parent : parents) {
    // At least one child of this parent was just checked, so it can only be fully or partly
    // checked.
    const UINT state = AreAllChildrenChecked(parent) ? kChecked : kPartlyChecked;
    SetCheckState(parent, state);
    UpdateParentChecks(GetParentItem(parent), state);
  }
}

// --- Check boxes ---------------------------------------------------------------------------------------------------

void CVOKDlgCtrlTree::ToggleCheck(HTREEITEM item) {
  CZZVOKWindowTree* tree = GetTreeItem();
  if (item == nullptr || tree == nullptr || m_treeWnd.GetHwnd() == nullptr || !HasCheckboxFlag()) return;
  const UINT state = GetCheckState(item);
  if (state == kNotSelectable) return;
  // Only an unchecked item becomes checked, so a click on a partly checked one clears it.
  const UINT next = state == kUnchecked ? kChecked : kUnchecked;
  SetCheckState(item, next);
  if (!tree->IsCheckboxesAdvanced()) return;
  // The descendants have to be marked before the parents are worked out, because AreAllChildrenIn
  // reads the marks of the whole subtree.
  CheckDescendants(item, next == kChecked ? TRUE : FALSE);
  UpdateParentChecks(GetParentItem(item), next);
}

void CVOKDlgCtrlTree::CheckDescendants(HTREEITEM item, BOOL on) {
  if (item == nullptr) return;
  // Checking loads and opens every level below, so that children not loaded so far get their marks
  // too. Clearing loads nothing and touches only the items already there.
  if (on) ExpandItem(item, TVE_EXPAND);
  for (HTREEITEM child = GetChild(item); child != nullptr; child = GetNextSibling(child)) {
    // A child that may not be chosen keeps its mark.
    if (GetCheckState(child) != kNotSelectable) SetCheckState(child, on ? kChecked : kUnchecked);
    // The walk also goes below a child that may not be chosen, so its own children still follow
    // the check.
    CheckDescendants(child, on);
  }
}

void CVOKDlgCtrlTree::UpdateParentChecks(HTREEITEM item, UINT state) {
  for (; item != nullptr && item != TVI_ROOT && HasCheckboxFlag(); item = GetParentItem(item)) {
    if (state == kUnchecked) {
      state = AreAllChildrenUnchecked(item) ? kUnchecked : kPartlyChecked;
    } else if (state == kChecked) {
      state = AreAllChildrenChecked(item) ? kChecked : kPartlyChecked;
    } else {
      // Once one level is partly checked, every level above it is as well, with no need to look at
      // its children again. A checked item beside an unchecked sibling makes the parent partly
      // checked, and the grandparent follows directly.
      state = kPartlyChecked;
    }
    SetCheckState(item, state);
  }
}

BOOL CVOKDlgCtrlTree::AreAllChildrenIn(HTREEITEM item, UINT state) {
  if (!HasCheckboxFlag()) return FALSE;
  HTREEITEM child = GetChild(item);
  // An item without children answers FALSE for either state, so a missing child list is not taken
  // as all checked or all unchecked.
  if (child == nullptr) return FALSE;
  for (; child != nullptr; child = GetNextSibling(child)) {
    if (GetCheckState(child) != state) return FALSE;
    // The test goes through all loaded levels, so one differing item deep in the tree is enough to
    // answer FALSE.
    if (GetChild(child) != nullptr && !AreAllChildrenIn(child, state)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKDlgCtrlTree::AreAllChildrenChecked(HTREEITEM item) { return AreAllChildrenIn(item, kChecked); }
BOOL CVOKDlgCtrlTree::AreAllChildrenUnchecked(HTREEITEM item) { return AreAllChildrenIn(item, kUnchecked); }

// --- Notifications and sorting -------------------------------------------------------------------------------------

LRESULT CVOKDlgCtrlTree::OnNotify(const NMTREEVIEWW* notification) {
  if (notification == nullptr) return 0;
  if (notification->hdr.code == TVN_ITEMEXPANDINGW) {
    // The tree sends this before collapsing as well, and OnItemExpanding then finds the children
    // present and loads nothing. Returning 0 lets the tree go on with the change.
    OnItemExpanding(notification->itemNew.hItem);
    return 0;
  }
  if (notification->hdr.code == TVN_SELCHANGEDW) {
    OnSelChanged(notification->itemNew.hItem);
    return 0;
  }
  return reinterpret_cast<LRESULT>(notification->itemNew.hItem);
}

void CVOKDlgCtrlTree::OnSelChanged(HTREEITEM item) {
  // The choice is stored before the change rules are told of the object.
  TransferChoice();
  if (CVOKObject* object = ObjectOfItemOrRecord(item)) NotifyChangeRules(object);
}

void CVOKDlgCtrlTree::SortChildren(HTREEITEM parent) {
  if (m_treeWnd.GetHwnd() == nullptr) return;
  TVSORTCB sort{};
  // A null parent sorts the roots. Only the direct children of the parent are sorted, not the
  // levels below them.
  sort.hParent = parent == TVI_ROOT ? nullptr : parent;
  sort.lpfnCompare = &TreeCompareCallback;
  sort.lParam = reinterpret_cast<LPARAM>(this);
  m_treeWnd.Send(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

INT CVOKDlgCtrlTree::CompareItems(CVOKObject* first, CVOKObject* second) {
  HTREEITEM one = nullptr;
  HTREEITEM two = nullptr;
  // Objects without a map entry compare as equal. The others are compared by the label shown in
  // the tree, so in a tree that shows class names the order follows those names.
  if (!m_itemMap.Lookup(ItemKey(first), one) || !m_itemMap.Lookup(ItemKey(second), two)) return 0;
  return VOKCompareListTexts(VOKGetAppResourcesBlock(), GetItemText(one), GetItemText(two));
}
