#include "platform/ui/controls/treeview.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/gdi.h"

namespace platform::controls {
namespace {

using ItemId = ULONG_PTR;

struct Node {
  ItemId parent = 0;
  std::vector<ItemId> children;
  std::u16string text;
  int image = 0;
  int selected_image = 0;
  int has_children = 0;  // cChildren: 1 shows a button without children
  LPARAM param = 0;
  UINT state = 0;
  // Where the item last stood among its siblings: a hint, checked on use.
  mutable std::size_t slot = 0;
};

HTREEITEM ToHandle(ItemId id) { return reinterpret_cast<HTREEITEM>(id); }
ItemId IdOf(HTREEITEM item) { return reinterpret_cast<ItemId>(item); }

class TreeView : public Control {
 public:
  using Control::Control;

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(Insert(reinterpret_cast<const TVINSERTSTRUCTW*>(lparam)));
      case TVM_DELETEITEM: return Delete(reinterpret_cast<HTREEITEM>(lparam)) ? TRUE : FALSE;
      case TVM_EXPAND: return Expand(IdOf(reinterpret_cast<HTREEITEM>(lparam)), wparam, TVC_UNKNOWN) ? TRUE : FALSE;
      case TVM_GETCOUNT: return static_cast<LRESULT>(nodes_.size());
      case TVM_GETINDENT: return kTreeViewIndent;
      case TVM_SETINDENT: return 0;
      case TVM_GETITEMHEIGHT: return kTreeViewItemHeight;
      case TVM_GETIMAGELIST:
        return wparam == TVSIL_NORMAL ? normal_images_ : (wparam == TVSIL_STATE ? state_images_ : 0);
      case TVM_SETIMAGELIST: {
        LPARAM* slot = wparam == TVSIL_NORMAL ? &normal_images_ : (wparam == TVSIL_STATE ? &state_images_ : nullptr);
        if (slot == nullptr) return 0;
        const LPARAM old = *slot;
        *slot = lparam;
        return old;
      }
      case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(ToHandle(Next(wparam, IdOf(reinterpret_cast<HTREEITEM>(lparam)))));
      case TVM_SELECTITEM:
        if (wparam != TVGN_CARET) return FALSE;
        return Select(IdOf(reinterpret_cast<HTREEITEM>(lparam)), TVC_UNKNOWN) ? TRUE : FALSE;
      case TVM_GETITEMW: return Get(reinterpret_cast<TVITEMW*>(lparam)) ? TRUE : FALSE;
      case TVM_SETITEMW: return Set(reinterpret_cast<const TVITEMW*>(lparam)) ? TRUE : FALSE;
      case TVM_GETITEMSTATE: {
        const Node* node = Find(IdOf(reinterpret_cast<HTREEITEM>(wparam)));
        return node == nullptr ? 0 : static_cast<LRESULT>(node->state & static_cast<UINT>(lparam));
      }
      case TVM_GETVISIBLECOUNT: return std::max<LONG>(1, Height() / kTreeViewItemHeight);
      case TVM_HITTEST: {
        auto* hit = reinterpret_cast<TVHITTESTINFO*>(lparam);
        if (hit == nullptr) return 0;
        *hit = HitTest(hit->pt.x, hit->pt.y);
        return reinterpret_cast<LRESULT>(hit->hItem);
      }
      case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        if (rect == nullptr) return FALSE;
        HTREEITEM item = nullptr;
        std::memcpy(&item, rect, sizeof item);
        const ItemId id = IdOf(item);
        return ItemRect(id, wparam != 0, rect) ? TRUE : FALSE;
      }
      case TVM_ENSUREVISIBLE: return EnsureVisible(IdOf(reinterpret_cast<HTREEITEM>(lparam))) ? TRUE : FALSE;
      case TVM_SORTCHILDREN: return SortChildren(IdOf(reinterpret_cast<HTREEITEM>(lparam)), nullptr, 0) ? TRUE : FALSE;
      case TVM_SORTCHILDRENCB: {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lparam);
        if (sort == nullptr || sort->lpfnCompare == nullptr) return FALSE;
        return SortChildren(IdOf(sort->hParent), sort->lpfnCompare, sort->lParam) ? TRUE : FALSE;
      }
      case WM_LBUTTONDOWN: Click(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), false); return 0;
      case WM_LBUTTONDBLCLK: Click(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), true); return 0;
      case WM_KEYDOWN: Key(static_cast<UINT>(wparam)); return 0;
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_PAINT: Paint(); return 0;
      default: return Control::Handle(message, wparam, lparam);
    }
  }

 private:
  bool Checkboxes() const { return (Style() & TVS_CHECKBOXES) != 0; }

  // The node of a handle; null for TVI_ROOT, null and for a handle of no
  // (longer any) item.
  Node* Find(ItemId id) {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : &found->second;
  }
  const Node* Find(ItemId id) const {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : &found->second;
  }
  bool IsRoot(ItemId id) const { return id == 0 || id == IdOf(TVI_ROOT); }
  std::vector<ItemId>* ChildrenOf(ItemId id) {
    if (IsRoot(id)) return &roots_;
    Node* node = Find(id);
    return node == nullptr ? nullptr : &node->children;
  }
  const std::vector<ItemId>& Siblings(const Node& node) const {
    return node.parent == 0 ? roots_ : nodes_.at(node.parent).children;
  }
  // The position of the item among the siblings (their end when it is not
  // there): at once when the item's hint holds, else by a search.
  static std::vector<ItemId>::const_iterator PositionIn(const std::vector<ItemId>& siblings, ItemId id,
                                                        const Node& node) {
    if (node.slot < siblings.size() && siblings[node.slot] == id) return siblings.begin() + node.slot;
    auto at = std::find(siblings.begin(), siblings.end(), id);
    if (at != siblings.end()) node.slot = static_cast<std::size_t>(at - siblings.begin());
    return at;
  }

  // Whether the parent's children are known to be in order of their texts
  // ignoring case, so that a sorted insertion can halve its search. Every
  // sibling set starts in order; an insertion at a given place or a changed
  // text may break it, and only a sort by text (or emptying it) mends it.
  bool InOrder(ItemId parent) const { return out_of_order_.count(parent) == 0; }
  // Notes whether text standing at `at` among the siblings (replacing the
  // sibling there when `replacing`) keeps them in order.
  void KeepOrderAt(ItemId parent, const std::vector<ItemId>& siblings, std::size_t at, const std::u16string& text,
                   bool replacing) {
    if (!InOrder(parent)) return;
    const std::size_t next = replacing ? at + 1 : at;
    const bool in_order = (at == 0 || CompareNoCase(nodes_.at(siblings[at - 1]).text, text) <= 0) &&
                          (next >= siblings.size() || CompareNoCase(text, nodes_.at(siblings[next]).text) <= 0);
    if (!in_order) out_of_order_.insert(parent);
  }

  HTREEITEM Insert(const TVINSERTSTRUCTW* insert) {
    if (insert == nullptr) return nullptr;
    const ItemId parent = IsRoot(IdOf(insert->hParent)) ? 0 : IdOf(insert->hParent);
    std::vector<ItemId>* siblings = ChildrenOf(parent);
    if (siblings == nullptr) return nullptr;
    Node node;
    node.parent = parent;
    const TVITEMW& item = insert->item;
    if ((item.mask & TVIF_TEXT) != 0 && item.pszText != nullptr) node.text = item.pszText;
    if ((item.mask & TVIF_IMAGE) != 0) node.image = item.iImage;
    node.selected_image = (item.mask & TVIF_SELECTEDIMAGE) != 0 ? item.iSelectedImage : node.image;
    if ((item.mask & TVIF_PARAM) != 0) node.param = item.lParam;
    if ((item.mask & TVIF_CHILDREN) != 0) node.has_children = item.cChildren;
    if ((item.mask & TVIF_STATE) != 0) node.state = item.state & item.stateMask & ~(TVIS_SELECTED);
    if (Checkboxes() && (node.state & TVIS_STATEIMAGEMASK) == 0) node.state |= 1u << 12;
    std::size_t at = siblings->size();
    if (insert->hInsertAfter == TVI_FIRST) {
      at = 0;
    } else if (insert->hInsertAfter == TVI_SORT && InOrder(parent)) {
      // After the last sibling not greater than the text, found by halving.
      const auto after = std::upper_bound(
          siblings->begin(), siblings->end(), node.text,
          [this](const std::u16string& text, ItemId other) { return CompareNoCase(nodes_.at(other).text, text) > 0; });
      at = static_cast<std::size_t>(after - siblings->begin());
    } else if (insert->hInsertAfter == TVI_SORT) {
      at = 0;
      while (at < siblings->size() && CompareNoCase(nodes_.at((*siblings)[at]).text, node.text) <= 0) ++at;
    } else if (insert->hInsertAfter != TVI_LAST && insert->hInsertAfter != nullptr) {
      const ItemId after_id = IdOf(insert->hInsertAfter);
      const Node* after_node = Find(after_id);
      auto after = after_node == nullptr ? siblings->cend() : PositionIn(*siblings, after_id, *after_node);
      if (after != siblings->cend()) at = static_cast<std::size_t>(after - siblings->begin()) + 1;
    }
    if (insert->hInsertAfter != TVI_SORT) KeepOrderAt(parent, *siblings, at, node.text, false);
    const ItemId id = next_id_++;
    node.slot = at;
    nodes_.emplace(id, std::move(node));
    // The map may have moved the parent's node: take its children again.
    siblings = ChildrenOf(parent);
    siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(at), id);
    return ToHandle(id);
  }

  bool Delete(HTREEITEM item) {
    const ItemId id = IdOf(item);
    if (IsRoot(id) || item == nullptr) {
      const std::vector<ItemId> roots = roots_;
      for (ItemId root : roots) DeleteTree(root, false);
      caret_ = 0;
      return true;
    }
    if (Find(id) == nullptr) return false;
    if (caret_ != 0 && (caret_ == id || IsAncestor(id, caret_))) {
      // The selection moves off the items that go: to the next sibling,
      // else the previous one, else the parent.
      const Node& node = nodes_.at(id);
      const std::vector<ItemId>& siblings = Siblings(node);
      auto at = PositionIn(siblings, id, node);
      ItemId next = node.parent;
      if (at + 1 != siblings.end()) {
        next = *(at + 1);
      } else if (at != siblings.begin()) {
        next = *(at - 1);
      }
      Select(next, TVC_UNKNOWN);
      if (caret_ != 0 && (caret_ == id || IsAncestor(id, caret_))) caret_ = 0;
    }
    if (Find(id) != nullptr) DeleteTree(id, true);
    return true;
  }

  bool IsAncestor(ItemId ancestor, ItemId id) const {
    for (const Node* node = Find(id); node != nullptr && node->parent != 0; node = Find(node->parent)) {
      if (node->parent == ancestor) return true;
    }
    return false;
  }

  // Deletes an item and its descendants, telling the parent of each first.
  void DeleteTree(ItemId id, bool notify) {
    Node* node = Find(id);
    if (node == nullptr) return;
    const std::vector<ItemId> children = node->children;
    for (ItemId child : children) DeleteTree(child, notify);
    node = Find(id);
    if (node == nullptr) return;
    NMTREEVIEWW notice{};
    notice.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    notice.itemOld.hItem = ToHandle(id);
    notice.itemOld.lParam = node->param;
    SendNotify(&notice.hdr, TVN_DELETEITEMW);
    node = Find(id);
    if (node == nullptr) return;
    std::vector<ItemId>* siblings = ChildrenOf(node->parent);
    if (siblings != nullptr) {
      const auto at = PositionIn(*siblings, id, *node);
      if (at != siblings->end()) siblings->erase(at);
      if (siblings->empty()) out_of_order_.erase(node->parent);
    }
    out_of_order_.erase(id);
    nodes_.erase(id);
    if (caret_ == id) caret_ = 0;
    if (top_ == id) top_ = 0;
  }

  NMTREEVIEWW Notice(UINT action, ItemId old_item, ItemId new_item) const {
    NMTREEVIEWW notice{};
    notice.action = action;
    FillItem(old_item, &notice.itemOld);
    FillItem(new_item, &notice.itemNew);
    return notice;
  }

  void FillItem(ItemId id, TVITEMW* item) const {
    const Node* node = Find(id);
    if (node == nullptr) return;
    item->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item->hItem = ToHandle(id);
    item->state = node->state;
    item->lParam = node->param;
  }

  bool Select(ItemId id, UINT action) {
    if (IsRoot(id)) id = 0;
    if (id != 0 && Find(id) == nullptr) return false;
    if (id == caret_) return true;
    const ItemId old = caret_;
    NMTREEVIEWW notice = Notice(action, old, id);
    if (SendNotify(&notice.hdr, TVN_SELCHANGINGW) != 0) return false;
    if (id != 0 && Find(id) == nullptr) return false;
    if (Node* previous = Find(caret_)) previous->state &= ~TVIS_SELECTED;
    caret_ = id;
    if (Node* node = Find(id)) {
      node->state |= TVIS_SELECTED;
      EnsureVisible(id);
    }
    notice = Notice(action, old, id);
    SendNotify(&notice.hdr, TVN_SELCHANGEDW);
    return true;
  }

  bool Expand(ItemId id, WPARAM code, UINT by) {
    Node* node = Find(id);
    if (node == nullptr) return false;
    const bool expanded = (node->state & TVIS_EXPANDED) != 0;
    bool expand = expanded;
    switch (code & 0x3) {
      case TVE_EXPAND: expand = true; break;
      case TVE_COLLAPSE: expand = false; break;
      case TVE_TOGGLE: expand = !expanded; break;
      default: return false;
    }
    if (expand == expanded) return true;
    // A message notifies only the first expansion of an item.
    const bool notify = by != TVC_UNKNOWN || (expand && (node->state & TVIS_EXPANDEDONCE) == 0);
    if (notify) {
      NMTREEVIEWW notice = Notice(by, 0, id);
      notice.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
      if (SendNotify(&notice.hdr, TVN_ITEMEXPANDINGW) != 0) return false;
      node = Find(id);
      if (node == nullptr) return false;
    }
    if (expand) {
      node->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
      node->state &= ~TVIS_EXPANDED;
      if (caret_ != 0 && IsAncestor(id, caret_)) Select(id, by);
    }
    if (notify && Find(id) != nullptr) {
      NMTREEVIEWW notice = Notice(by, 0, id);
      notice.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
      SendNotify(&notice.hdr, TVN_ITEMEXPANDEDW);
    }
    return true;
  }

  bool Get(TVITEMW* item) const {
    if (item == nullptr) return false;
    const Node* node = Find(IdOf(item->hItem));
    if (node == nullptr) return false;
    if ((item->mask & TVIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
      CopyTextOut(node->text, static_cast<WPARAM>(item->cchTextMax), reinterpret_cast<LPARAM>(item->pszText));
    }
    if ((item->mask & TVIF_IMAGE) != 0) item->iImage = node->image;
    if ((item->mask & TVIF_SELECTEDIMAGE) != 0) item->iSelectedImage = node->selected_image;
    if ((item->mask & TVIF_PARAM) != 0) item->lParam = node->param;
    if ((item->mask & TVIF_STATE) != 0) item->state = node->state & item->stateMask;
    if ((item->mask & TVIF_CHILDREN) != 0) item->cChildren = node->children.empty() ? node->has_children : 1;
    return true;
  }

  bool Set(const TVITEMW* item) {
    if (item == nullptr) return false;
    const ItemId id = IdOf(item->hItem);
    Node* node = Find(id);
    if (node == nullptr) return false;
    if ((item->mask & TVIF_TEXT) != 0) {
      node->text = item->pszText == nullptr ? u"" : item->pszText;
      if (InOrder(node->parent)) {
        const std::vector<ItemId>& siblings = Siblings(*node);
        const auto at = PositionIn(siblings, id, *node);
        if (at != siblings.end()) {
          KeepOrderAt(node->parent, siblings, static_cast<std::size_t>(at - siblings.begin()), node->text, true);
        }
      }
    }
    if ((item->mask & TVIF_IMAGE) != 0) node->image = item->iImage;
    if ((item->mask & TVIF_SELECTEDIMAGE) != 0) node->selected_image = item->iSelectedImage;
    if ((item->mask & TVIF_PARAM) != 0) node->param = item->lParam;
    if ((item->mask & TVIF_CHILDREN) != 0) node->has_children = item->cChildren;
    if ((item->mask & TVIF_STATE) != 0) {
      // Selection and expansion keep their own ways (and notifications).
      const UINT mask = item->stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
      node->state = (node->state & ~mask) | (item->state & mask);
      if ((item->stateMask & TVIS_EXPANDED) != 0) {
        if ((item->state & TVIS_EXPANDED) != 0) {
          node->state |= TVIS_EXPANDED;
        } else {
          node->state &= ~TVIS_EXPANDED;
        }
      }
      if ((item->stateMask & TVIS_SELECTED) != 0) {
        if ((item->state & TVIS_SELECTED) != 0) {
          Select(id, TVC_UNKNOWN);
        } else if (caret_ == id) {
          Select(0, TVC_UNKNOWN);
        }
      }
    }
    return true;
  }

  ItemId Next(WPARAM code, ItemId id) const {
    switch (code) {
      case TVGN_ROOT: return roots_.empty() ? 0 : roots_.front();
      case TVGN_CARET: return caret_;
      case TVGN_DROPHILITE: return 0;
      case TVGN_FIRSTVISIBLE: {
        const std::vector<ItemId> visible = Visible();
        return visible.empty() ? 0 : visible[std::min<std::size_t>(TopIndex(visible), visible.size() - 1)];
      }
      case TVGN_LASTVISIBLE: {
        const std::vector<ItemId> visible = Visible();
        return visible.empty() ? 0 : visible.back();
      }
      case TVGN_CHILD: {
        if (IsRoot(id)) return roots_.empty() ? 0 : roots_.front();
        const Node* node = Find(id);
        return node == nullptr || node->children.empty() ? 0 : node->children.front();
      }
      default: break;
    }
    const Node* node = Find(id);
    if (node == nullptr) return 0;
    switch (code) {
      case TVGN_PARENT: return node->parent;
      case TVGN_NEXT:
      case TVGN_PREVIOUS: {
        const std::vector<ItemId>& siblings = Siblings(*node);
        auto at = PositionIn(siblings, id, *node);
        if (code == TVGN_NEXT) return at + 1 == siblings.end() ? 0 : *(at + 1);
        return at == siblings.begin() ? 0 : *(at - 1);
      }
      case TVGN_NEXTVISIBLE:
      case TVGN_PREVIOUSVISIBLE: {
        const std::vector<ItemId> visible = Visible();
        auto at = std::find(visible.begin(), visible.end(), id);
        if (at == visible.end()) return 0;
        if (code == TVGN_NEXTVISIBLE) return at + 1 == visible.end() ? 0 : *(at + 1);
        return at == visible.begin() ? 0 : *(at - 1);
      }
      default: return 0;
    }
  }

  // The items a person sees, top to bottom: the roots and the children of
  // expanded items.
  std::vector<ItemId> Visible() const {
    std::vector<ItemId> visible;
    AddVisible(roots_, &visible);
    return visible;
  }
  void AddVisible(const std::vector<ItemId>& items, std::vector<ItemId>* visible) const {
    for (ItemId id : items) {
      visible->push_back(id);
      const Node& node = nodes_.at(id);
      if ((node.state & TVIS_EXPANDED) != 0) AddVisible(node.children, visible);
    }
  }

  std::size_t TopIndex(const std::vector<ItemId>& visible) const {
    auto at = std::find(visible.begin(), visible.end(), top_);
    return at == visible.end() ? 0 : static_cast<std::size_t>(at - visible.begin());
  }

  int Depth(ItemId id) const {
    int depth = (Style() & TVS_LINESATROOT) != 0 ? 1 : 0;
    for (const Node* node = Find(id); node != nullptr && node->parent != 0; node = Find(node->parent)) ++depth;
    return depth;
  }

  bool ShowsButton(const Node& node) const {
    return (Style() & TVS_HASBUTTONS) != 0 && (!node.children.empty() || node.has_children > 0);
  }

  LONG TextWidth(const std::u16string& text) const {
    if (text.empty()) return 0;
    HDC dc = GetDC(hwnd());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(hwnd(), dc);
    return size.cx;
  }

  struct Layout {
    LONG top = 0;
    LONG button = 0;  // the button's left edge
    LONG state = 0;   // the check box's left edge
    LONG icon = 0;
    LONG label = 0;
    LONG right = 0;
  };

  bool LayoutOf(ItemId id, Layout* layout) const {
    const Node* node = Find(id);
    if (node == nullptr) return false;
    const std::vector<ItemId> visible = Visible();
    auto at = std::find(visible.begin(), visible.end(), id);
    if (at == visible.end()) return false;
    const auto row = static_cast<LONG>(at - visible.begin()) - static_cast<LONG>(TopIndex(visible));
    layout->top = row * kTreeViewItemHeight;
    const LONG indent = Depth(id) * kTreeViewIndent;
    layout->button = indent - kTreeViewIndent;
    layout->state = indent;
    layout->icon = layout->state + (Checkboxes() ? kTreeViewIconWidth : 0);
    layout->label = layout->icon + (normal_images_ != 0 ? kTreeViewIconWidth : 0);
    layout->right = layout->label + TextWidth(node->text) + 4;
    return true;
  }

  // Draws the visible items: the check box from the state image list (the
  // item's state image, none for 0), the item's image (its selected image
  // when it is the caret) from the normal image list, then its text (on the
  // highlight colour when selected).
  void Paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd(), &paint);
    if (dc == nullptr) return;
    const auto normal = reinterpret_cast<HIMAGELIST>(normal_images_);
    const auto state = reinterpret_cast<HIMAGELIST>(state_images_);
    const std::vector<ItemId> visible = Visible();
    const LONG rows = std::max<LONG>(1, Height() / kTreeViewItemHeight);
    for (std::size_t row = TopIndex(visible); row < visible.size() && static_cast<LONG>(row - TopIndex(visible)) < rows;
         ++row) {
      const ItemId id = visible[row];
      const Node& node = nodes_.at(id);
      Layout layout;
      if (!LayoutOf(id, &layout)) continue;
      const UINT state_image = (node.state & TVIS_STATEIMAGEMASK) >> 12;
      if (Checkboxes() && state != nullptr && state_image > 0) {
        ImageList_Draw(state, static_cast<int>(state_image) - 1, dc, layout.state, layout.top, ILD_NORMAL);
      }
      const bool selected = id == caret_;
      if (normal != nullptr) {
        const int image = selected ? node.selected_image : node.image;
        if (image >= 0) ImageList_Draw(normal, image, dc, layout.icon, layout.top, ILD_NORMAL);
      }
      RECT label{layout.label, layout.top, layout.right, layout.top + kTreeViewItemHeight};
      if (selected) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      if (!node.text.empty()) {
        DrawTextW(dc, node.text.c_str(), static_cast<int>(node.text.size()), &label,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
    }
    EndPaint(hwnd(), &paint);
  }

  bool ItemRect(ItemId id, bool text_only, RECT* rect) const {
    Layout layout;
    if (!LayoutOf(id, &layout)) return false;
    *rect = RECT{text_only ? layout.label : 0, layout.top, text_only ? layout.right : Width(),
                 layout.top + kTreeViewItemHeight};
    return true;
  }

  TVHITTESTINFO HitTest(LONG x, LONG y) const {
    TVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    if (x < 0) hit.flags |= TVHT_TOLEFT;
    if (x >= Width()) hit.flags |= TVHT_TORIGHT;
    if (y < 0) hit.flags |= TVHT_ABOVE;
    if (y >= Height()) hit.flags |= TVHT_BELOW;
    if (hit.flags != 0) return hit;
    const std::vector<ItemId> visible = Visible();
    const std::size_t row = TopIndex(visible) + static_cast<std::size_t>(y / kTreeViewItemHeight);
    if (row >= visible.size()) {
      hit.flags = TVHT_NOWHERE;
      return hit;
    }
    const ItemId id = visible[row];
    hit.hItem = ToHandle(id);
    Layout layout;
    LayoutOf(id, &layout);
    const Node& node = nodes_.at(id);
    if (x < layout.state) {
      hit.flags = x >= layout.button && ShowsButton(node) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if (x < layout.icon) {
      hit.flags = TVHT_ONITEMSTATEICON;
    } else if (x < layout.label) {
      hit.flags = TVHT_ONITEMICON;
    } else if (x < layout.right) {
      hit.flags = TVHT_ONITEMLABEL;
    } else {
      hit.flags = TVHT_ONITEMRIGHT;
    }
    return hit;
  }

  bool EnsureVisible(ItemId id) {
    const Node* node = Find(id);
    if (node == nullptr) return false;
    for (ItemId parent = node->parent; parent != 0;) {
      Node* up = Find(parent);
      if (up == nullptr) break;
      if ((up->state & TVIS_EXPANDED) == 0) Expand(parent, TVE_EXPAND, TVC_UNKNOWN);
      up = Find(parent);
      if (up == nullptr) break;
      parent = up->parent;
    }
    const std::vector<ItemId> visible = Visible();
    auto at = std::find(visible.begin(), visible.end(), id);
    if (at == visible.end()) return false;
    const auto index = static_cast<std::size_t>(at - visible.begin());
    const std::size_t top = TopIndex(visible);
    const auto page = static_cast<std::size_t>(std::max<LONG>(1, Height() / kTreeViewItemHeight));
    if (index < top) {
      top_ = id;
    } else if (index >= top + page) {
      top_ = visible[index - page + 1];
    }
    return true;
  }

  bool SortChildren(ItemId parent, PFNTVCOMPARE compare, LPARAM context) {
    std::vector<ItemId>* children = ChildrenOf(IsRoot(parent) ? 0 : parent);
    if (children == nullptr) return false;
    // The comparison works on a copy: it may send messages to the tree.
    std::vector<ItemId> order = *children;
    std::vector<std::pair<LPARAM, std::u16string>> keys;
    std::unordered_map<ItemId, std::size_t> key_of;
    for (ItemId id : order) {
      key_of[id] = keys.size();
      keys.emplace_back(nodes_.at(id).param, nodes_.at(id).text);
    }
    std::stable_sort(order.begin(), order.end(), [&](ItemId a, ItemId b) {
      const auto& ka = keys[key_of[a]];
      const auto& kb = keys[key_of[b]];
      return compare != nullptr ? compare(ka.first, kb.first, context) < 0 : CompareNoCase(ka.second, kb.second) < 0;
    });
    children = ChildrenOf(IsRoot(parent) ? 0 : parent);
    if (children == nullptr) return false;
    // The sorted items that are still children, then the children the
    // sorting did not see, in their order.
    std::unordered_set<ItemId> left(children->begin(), children->end());
    std::vector<ItemId> sorted;
    sorted.reserve(children->size());
    for (ItemId id : order) {
      if (left.erase(id) != 0) sorted.push_back(id);
    }
    for (ItemId id : *children) {
      if (left.count(id) != 0) sorted.push_back(id);
    }
    *children = std::move(sorted);
    for (std::size_t i = 0; i < children->size(); ++i) {
      if (const Node* child = Find((*children)[i])) child->slot = i;
    }
    const ItemId key = IsRoot(parent) ? 0 : parent;
    if (compare == nullptr || children->size() < 2) {
      out_of_order_.erase(key);
    } else {
      out_of_order_.insert(key);
    }
    return true;
  }

  void ToggleCheck(ItemId id) {
    Node* node = Find(id);
    if (node == nullptr || !Checkboxes()) return;
    const UINT old = node->state;
    const UINT image = (old & TVIS_STATEIMAGEMASK) >> 12;
    const UINT next = image == 2 ? 1 : (image == 1 ? 2 : image);
    if (next == image) return;
    node->state = (old & ~TVIS_STATEIMAGEMASK) | (next << 12);
    NMTVITEMCHANGE notice{};
    notice.uChanged = TVIF_STATE;
    notice.hItem = ToHandle(id);
    notice.uStateNew = node->state;
    notice.uStateOld = old;
    notice.lParam = node->param;
    SendNotify(&notice.hdr, TVN_ITEMCHANGEDW);
  }

  void Click(LONG x, LONG y, bool twice) {
    if (!Enabled()) return;
    const TVHITTESTINFO hit = HitTest(x, y);
    const ItemId id = IdOf(hit.hItem);
    NMHDR notice{};
    if (id != 0 && !twice && (hit.flags & TVHT_ONITEMBUTTON) != 0) {
      Expand(id, TVE_TOGGLE, TVC_BYMOUSE);
      return;
    }
    if (id != 0 && (hit.flags & TVHT_ONITEMSTATEICON) != 0 && Checkboxes()) {
      SendNotify(&notice, NM_CLICK);
      ToggleCheck(id);
      return;
    }
    if (id != 0 && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) != 0) Select(id, TVC_BYMOUSE);
    SendNotify(&notice, twice ? NM_DBLCLK : NM_CLICK);
    if (twice && id != 0 && Find(id) != nullptr) Expand(id, TVE_TOGGLE, TVC_BYMOUSE);
  }

  void Key(UINT key) {
    if (!Enabled()) return;
    NMTVKEYDOWN notice{};
    notice.wVKey = static_cast<WORD>(key);
    SendNotify(&notice.hdr, TVN_KEYDOWN);
    const std::vector<ItemId> visible = Visible();
    if (visible.empty()) return;
    auto at = std::find(visible.begin(), visible.end(), caret_);
    const Node* node = Find(caret_);
    switch (key) {
      case VK_UP:
        Select(at == visible.end() || at == visible.begin() ? visible.front() : *(at - 1), TVC_BYKEYBOARD);
        return;
      case VK_DOWN:
        Select(at == visible.end() ? visible.front() : (at + 1 == visible.end() ? *at : *(at + 1)), TVC_BYKEYBOARD);
        return;
      case VK_HOME: Select(visible.front(), TVC_BYKEYBOARD); return;
      case VK_END: Select(visible.back(), TVC_BYKEYBOARD); return;
      case VK_LEFT:
        if (node == nullptr) return;
        if ((node->state & TVIS_EXPANDED) != 0) {
          Expand(caret_, TVE_COLLAPSE, TVC_BYKEYBOARD);
        } else if (node->parent != 0) {
          Select(node->parent, TVC_BYKEYBOARD);
        }
        return;
      case VK_RIGHT:
        if (node == nullptr) return;
        if ((node->state & TVIS_EXPANDED) == 0 && ShowsButton(*node)) {
          Expand(caret_, TVE_EXPAND, TVC_BYKEYBOARD);
        } else if (!node->children.empty()) {
          Select(node->children.front(), TVC_BYKEYBOARD);
        }
        return;
      case VK_SPACE:
        if (node != nullptr) ToggleCheck(caret_);
        return;
      default: return;
    }
  }

  std::unordered_map<ItemId, Node> nodes_;
  std::vector<ItemId> roots_;
  // The parents (0: the roots) whose children may be out of order.
  std::unordered_set<ItemId> out_of_order_;
  ItemId next_id_ = 0x1000;
  ItemId caret_ = 0;
  ItemId top_ = 0;
  LPARAM normal_images_ = 0;
  LPARAM state_images_ = 0;
};

}  // namespace

std::unique_ptr<Control> MakeTreeView(HWND hwnd, const CREATESTRUCTW& /*create*/) {
  return std::make_unique<TreeView>(hwnd);
}

}  // namespace platform::controls
