// Tree views: items in a parent/child tree, each with a text, images, a value
// and a state (selected, expanded, and with TVS_CHECKBOXES a check box as state
// image 1 or 2; other state images kept as given). The selection changes by
// message or by a person. An item handle stays valid until the item is deleted
// (TVN_DELETEITEMW for it and each descendant), and a deleted item's handle is
// refused by every message.
#include "platform/ui/controls/treeview.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/gdi.h"
#include "platform/win32/ascii.h"

namespace platform::controls {
namespace {

using ItemId = ULONG_PTR;

// A child in an index of its siblings by text: its text (a view of the
// child's own, which leaves the index before it changes), ordered ignoring
// case, and the child. Children of equal texts stand in the index in the
// order they stand among the siblings: each enters it just before the
// sibling it stands before.
//
// The key also holds the text's first kPrefixLength characters folded as
// CompareNoCase folds them, four to a word with the first in the high bits
// and zeros after a shorter text (no text holds a zero): comparing the
// words compares the prefixes, so most steps of a search through the index
// decide without reading the texts themselves.
struct Node;
constexpr std::size_t kPrefixWords = 4;
constexpr std::size_t kPrefixLength = kPrefixWords * 4;
struct TextKey {
  TextKey(std::u16string_view text, Node* node) : text(text), node(node) {
    for (std::size_t i = 0; i < std::min(text.size(), kPrefixLength); ++i) {
      prefix[i / 4] |= std::uint64_t{FoldAscii(text[i])} << (16 * (3 - i % 4));
    }
  }
  std::array<std::uint64_t, kPrefixWords> prefix{};
  std::u16string_view text;
  Node* node;
};
struct TextLess {
  bool operator()(const TextKey& a, const TextKey& b) const {
    for (std::size_t i = 0; i < kPrefixWords; ++i) {
      if (a.prefix[i] != b.prefix[i]) return a.prefix[i] < b.prefix[i];
    }
    // Equal prefixes of a text shorter than them: equal texts.
    if (a.text.size() < kPrefixLength || b.text.size() < kPrefixLength) return false;
    return CompareNoCase(a.text.substr(kPrefixLength), b.text.substr(kPrefixLength)) < 0;
  }
};
using TextIndex = std::multiset<TextKey, TextLess>;

// The children of an item or the top level: a list linked through each
// child's previous and next sibling, so that an insertion or removal at any
// place and a step to a neighbour cost the same whatever the number of
// siblings. The links point at the nodes in the tree's map, which keeps
// each node in place until it is erased.
struct ChildList {
  Node* first = nullptr;
  Node* last = nullptr;
  // Whether the children may be out of order of their texts ignoring case.
  // Every list starts in order; an insertion at a given place or a changed
  // text may break it, and only a sort by text (or emptying it) mends it.
  bool out_of_order = false;
  // While the children are in order: the children by text, built by the
  // first sorted insertion that does not go last, so that each sorted
  // insertion finds its place by halving.
  std::unique_ptr<TextIndex> by_text;
};

struct Node {
  ItemId id = 0;
  ItemId parent = 0;
  Node* previous = nullptr;  // the sibling before, null for the first
  Node* next = nullptr;      // the sibling after, null for the last
  ChildList children;
  std::u16string text;
  int image = 0;
  int selected_image = 0;
  int has_children = 0;  // cChildren: 1 shows a button without children
  LPARAM param = 0;
  UINT state = 0;
  // The item's place in its siblings' index by text, while they have one.
  TextIndex::iterator place;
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
  ChildList* ChildrenOf(ItemId id) {
    if (IsRoot(id)) return &roots_;
    Node* node = Find(id);
    return node == nullptr ? nullptr : &node->children;
  }
  // The list the item stands in.
  ChildList& SiblingsOf(const Node& node) { return node.parent == 0 ? roots_ : nodes_.at(node.parent).children; }
  // The items of a list in their order.
  static std::vector<ItemId> IdsOf(const ChildList& list) {
    std::vector<ItemId> ids;
    for (const Node* node = list.first; node != nullptr; node = node->next) ids.push_back(node->id);
    return ids;
  }
  static ItemId IdOrZero(const Node* node) { return node == nullptr ? 0 : node->id; }

  // Puts the item, in no list yet, into the list before `before` (null:
  // last), and into the list's index by text when it has one (the caller
  // has dropped the index when the item breaks the order).
  static void Link(ChildList& list, Node& node, Node* before) {
    node.next = before;
    node.previous = before == nullptr ? list.last : before->previous;
    (node.previous == nullptr ? list.first : node.previous->next) = &node;
    (before == nullptr ? list.last : before->previous) = &node;
    AddToIndex(list, node);
  }
  // Enters the item, linked in the list, into the list's index by text when
  // it has one: just before the sibling after it.
  static void AddToIndex(ChildList& list, Node& node) {
    if (list.by_text == nullptr) return;
    const auto hint = node.next == nullptr ? list.by_text->end() : node.next->place;
    node.place = list.by_text->emplace_hint(hint, node.text, &node);
  }
  // Takes the item out of its list; an emptied list is in order.
  static void Unlink(ChildList& list, Node& node) {
    if (list.by_text != nullptr) list.by_text->erase(node.place);
    (node.previous == nullptr ? list.first : node.previous->next) = node.next;
    (node.next == nullptr ? list.last : node.next->previous) = node.previous;
    node.previous = node.next = nullptr;
    if (list.first == nullptr) {
      list.out_of_order = false;
      list.by_text.reset();
    }
  }

  // Whether the text standing between the items `previous` and `next`
  // (null: none) keeps their texts in order ignoring case.
  static bool FitsBetween(const Node* previous, const Node* next, const std::u16string& text) {
    return (previous == nullptr || CompareNoCase(previous->text, text) <= 0) &&
           (next == nullptr || CompareNoCase(text, next->text) <= 0);
  }
  static void MarkOutOfOrder(ChildList& list) {
    list.out_of_order = true;
    list.by_text.reset();
  }

  // The sibling a sorted insertion of the text goes before (null: last):
  // the first one greater than the text ignoring case. In a list in order
  // that is after the last one not greater, found at once when the text
  // sorts last, else by halving in the list's index (built here when
  // missing); in a list out of order, by walking from the first.
  static Node* SortedPlace(ChildList& list, const std::u16string& text) {
    if (list.out_of_order) {
      Node* at = list.first;
      while (at != nullptr && CompareNoCase(at->text, text) <= 0) at = at->next;
      return at;
    }
    if (list.last == nullptr || CompareNoCase(list.last->text, text) <= 0) return nullptr;
    if (list.by_text == nullptr) {
      list.by_text = std::make_unique<TextIndex>();
      for (Node* node = list.first; node != nullptr; node = node->next) {
        node->place = list.by_text->emplace_hint(list.by_text->end(), node->text, node);
      }
    }
    const auto after = list.by_text->upper_bound(TextKey{text, nullptr});
    return after == list.by_text->end() ? nullptr : after->node;
  }

  HTREEITEM Insert(const TVINSERTSTRUCTW* insert) {
    if (insert == nullptr) return nullptr;
    const ItemId parent = IsRoot(IdOf(insert->hParent)) ? 0 : IdOf(insert->hParent);
    ChildList* siblings = ChildrenOf(parent);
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
    // The sibling the item goes before (null: last).
    Node* before = nullptr;
    const HTREEITEM after = insert->hInsertAfter;
    if (after == TVI_FIRST) {
      before = siblings->first;
    } else if (after == TVI_SORT) {
      before = SortedPlace(*siblings, node.text);
    } else if (after != TVI_LAST && after != nullptr) {
      // After a sibling; an item of another level is no place: the end.
      Node* after_node = Find(IdOf(after));
      if (after_node != nullptr && after_node->parent == parent) before = after_node->next;
    }
    if (after != TVI_SORT && !siblings->out_of_order &&
        !FitsBetween(before == nullptr ? siblings->last : before->previous, before, node.text)) {
      MarkOutOfOrder(*siblings);
    }
    const ItemId id = next_id_++;
    node.id = id;
    // The map keeps its elements in place, so `siblings` and `before` stay
    // valid.
    Node& added = nodes_.emplace(id, std::move(node)).first->second;
    Link(*siblings, added, before);
    return ToHandle(id);
  }

  bool Delete(HTREEITEM item) {
    const ItemId id = IdOf(item);
    if (IsRoot(id) || item == nullptr) {
      for (ItemId root : IdsOf(roots_)) DeleteTree(root, false);
      caret_ = 0;
      return true;
    }
    const Node* node = Find(id);
    if (node == nullptr) return false;
    if (caret_ != 0 && (caret_ == id || IsAncestor(id, caret_))) {
      // The selection moves off the items that go: to the next sibling,
      // else the previous one, else the parent.
      Select(node->next != nullptr ? node->next->id : (node->previous != nullptr ? node->previous->id : node->parent),
             TVC_UNKNOWN);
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
    for (ItemId child : IdsOf(node->children)) DeleteTree(child, notify);
    node = Find(id);
    if (node == nullptr) return;
    NMTREEVIEWW notice{};
    notice.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    notice.itemOld.hItem = ToHandle(id);
    notice.itemOld.lParam = node->param;
    SendNotify(&notice.hdr, TVN_DELETEITEMW);
    node = Find(id);
    if (node == nullptr) return;
    // Children the parent added while it was told go with the item.
    for (ItemId child : IdsOf(node->children)) DeleteTree(child, false);
    Unlink(SiblingsOf(*node), *node);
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
    if ((item->mask & TVIF_CHILDREN) != 0) item->cChildren = node->children.first == nullptr ? node->has_children : 1;
    return true;
  }

  bool Set(const TVITEMW* item) {
    if (item == nullptr) return false;
    const ItemId id = IdOf(item->hItem);
    Node* node = Find(id);
    if (node == nullptr) return false;
    if ((item->mask & TVIF_TEXT) != 0) {
      ChildList& siblings = SiblingsOf(*node);
      // The index is ordered by the texts: the item leaves it before its
      // text changes, and comes back when the new one keeps the order.
      if (siblings.by_text != nullptr) siblings.by_text->erase(node->place);
      node->text = item->pszText == nullptr ? u"" : item->pszText;
      if (!siblings.out_of_order) {
        if (!FitsBetween(node->previous, node->next, node->text)) {
          MarkOutOfOrder(siblings);
        } else {
          AddToIndex(siblings, *node);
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
      case TVGN_ROOT: return IdOrZero(roots_.first);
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
        if (IsRoot(id)) return IdOrZero(roots_.first);
        const Node* node = Find(id);
        return node == nullptr ? 0 : IdOrZero(node->children.first);
      }
      default: break;
    }
    const Node* node = Find(id);
    if (node == nullptr) return 0;
    switch (code) {
      case TVGN_PARENT: return node->parent;
      case TVGN_NEXT: return IdOrZero(node->next);
      case TVGN_PREVIOUS: return IdOrZero(node->previous);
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
  void AddVisible(const ChildList& items, std::vector<ItemId>* visible) const {
    for (const Node* node = items.first; node != nullptr; node = node->next) {
      visible->push_back(node->id);
      if ((node->state & TVIS_EXPANDED) != 0) AddVisible(node->children, visible);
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
    return (Style() & TVS_HASBUTTONS) != 0 && (node.children.first != nullptr || node.has_children > 0);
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
    const ItemId key = IsRoot(parent) ? 0 : parent;
    ChildList* children = ChildrenOf(key);
    if (children == nullptr) return false;
    // The comparison works on copies: it may send messages to the tree.
    const std::vector<ItemId> order = IdsOf(*children);
    std::vector<std::pair<LPARAM, std::u16string>> keys;
    keys.reserve(order.size());
    for (ItemId id : order) keys.emplace_back(nodes_.at(id).param, nodes_.at(id).text);
    std::vector<std::size_t> positions(order.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
      return compare != nullptr ? compare(keys[a].first, keys[b].first, context) < 0
                                : CompareNoCase(keys[a].second, keys[b].second) < 0;
    });
    children = ChildrenOf(key);
    if (children == nullptr) return false;
    // The sorted items that are still children, then the children the
    // sorting did not see, in their order.
    const std::vector<ItemId> current = IdsOf(*children);
    std::unordered_set<ItemId> left(current.begin(), current.end());
    std::vector<ItemId> sorted;
    sorted.reserve(current.size());
    for (std::size_t position : positions) {
      if (left.erase(order[position]) != 0) sorted.push_back(order[position]);
    }
    for (ItemId id : current) {
      if (left.count(id) != 0) sorted.push_back(id);
    }
    children->first = children->last = nullptr;
    children->by_text.reset();
    for (ItemId id : sorted) Link(*children, nodes_.at(id), nullptr);
    children->out_of_order = compare != nullptr && sorted.size() >= 2;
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
        } else if (node->children.first != nullptr) {
          Select(node->children.first->id, TVC_BYKEYBOARD);
        }
        return;
      case VK_SPACE:
        if (node != nullptr) ToggleCheck(caret_);
        return;
      default: return;
    }
  }

  std::unordered_map<ItemId, Node> nodes_;
  ChildList roots_;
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
