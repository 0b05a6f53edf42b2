// The console's scope tree: the snap-in's IConsoleNameSpace calls, and the
// host's calls that expand, select and find scope items.
#include <algorithm>
#include <mutex>

#include "platform/mmc/console_objects_internal.h"

namespace platform::mmc {

// Without a position flag, relativeID is the parent and the item goes last. For children 4, 7, 9
// and relativeID 7, SDI_PREVIOUS gives 4, new, 7, 9 and SDI_NEXT gives 4, 7, new, 9. SDI_FIRST
// takes the parent in relativeID and puts the item in front.
HRESULT ConsoleObject::ScopeInsertItem(LPSCOPEDATAITEM item) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // SDI_PARENT is 0 and cannot be tested as a bit; it shows as no position flag at all. Two flags
  // together, such as 0x30000000, match no single case and are refused.
  const DWORD position = item->mask & (SDI_PREVIOUS | SDI_NEXT | SDI_FIRST);
  HSCOPEITEM parent = item->relativeID;
  if (position == SDI_PREVIOUS || position == SDI_NEXT) {
    // The root has no siblings, so nothing can be placed beside it.
    if (!HasScope(item->relativeID) || item->relativeID == kRoot) return E_INVALIDARG;
    parent = m_scope[item->relativeID].parent;
  } else if (position != 0 && position != SDI_FIRST) {
    return E_INVALIDARG;
  }
  if (!HasScope(parent)) return E_INVALIDARG;
  ScopeNode node;
  node.parent = parent;
  if ((item->mask & SDI_STR) != 0) {
    node.callback_text = item->displayname == MMC_CALLBACK;
    if (!node.callback_text && item->displayname != nullptr) node.text = item->displayname;
  }
  if ((item->mask & SDI_IMAGE) != 0) node.image = item->nImage;
  if ((item->mask & SDI_OPENIMAGE) != 0) node.open_image = item->nOpenImage;
  if ((item->mask & SDI_STATE) != 0) node.state = item->nState;
  if ((item->mask & SDI_PARAM) != 0) node.cookie = item->lParam;
  if ((item->mask & SDI_CHILDREN) != 0) node.child_count = item->cChildren;
  // The handle is drawn after the last check, so a refused call changes neither the counter nor
  // the tree.
  const HSCOPEITEM id = m_next_scope++;
  auto& siblings = m_scope[parent].children;
  auto at = siblings.end();
  if (position == SDI_FIRST) {
    at = siblings.begin();
  } else if (position == SDI_PREVIOUS) {
    at = std::find(siblings.begin(), siblings.end(), item->relativeID);
  } else if (position == SDI_NEXT) {
    // Stepping one past the result relies on the sibling being in its parent's list, which
    // insertion and deletion both maintain.
    at = std::find(siblings.begin(), siblings.end(), item->relativeID) + 1;
  }
  siblings.insert(at, id);
  m_scope[id] = std::move(node);
  item->ID = id;
  return S_OK;
}

// Removes the whole subtree below the item. For the root, delete_this has no effect: its children
// go, the root stays and the call returns S_OK.
HRESULT ConsoleObject::ScopeDeleteItem(HSCOPEITEM item, LONG delete_this) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!HasScope(item)) return E_INVALIDARG;
  const std::vector<HSCOPEITEM> children = m_scope[item].children;
  for (const HSCOPEITEM child : children) DropScope(child);
  // DropScope does not touch the parent's list, so the handles of the dropped children must be
  // cleared here.
  m_scope[item].children.clear();
  if (delete_this != 0 && item != kRoot) {
    // The item is unlinked before it is dropped, because its parent is read from its own node.
    // After the erase, the subscript would create a new node under the old handle.
    auto& siblings = m_scope[m_scope[item].parent].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    DropScope(item);
  }
  return S_OK;
}

// Updates the fields named in mask. The item keeps its place in the tree, as relativeID is not
// read.
HRESULT ConsoleObject::ScopeSetItem(LPSCOPEDATAITEM item) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!HasScope(item->ID)) return E_INVALIDARG;
  ScopeNode& node = m_scope[item->ID];
  if ((item->mask & SDI_STR) != 0) {
    node.callback_text = item->displayname == MMC_CALLBACK;
    node.text = (node.callback_text || item->displayname == nullptr) ? u"" : item->displayname;
  }
  if ((item->mask & SDI_IMAGE) != 0) node.image = item->nImage;
  if ((item->mask & SDI_OPENIMAGE) != 0) node.open_image = item->nOpenImage;
  if ((item->mask & SDI_STATE) != 0) node.state = item->nState;
  if ((item->mask & SDI_PARAM) != 0) node.cookie = item->lParam;
  if ((item->mask & SDI_CHILDREN) != 0) node.child_count = item->cChildren;
  return S_OK;
}

HRESULT ConsoleObject::ScopeGetItem(LPSCOPEDATAITEM item) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // The check must precede the subscript, which would otherwise add a node for an unknown handle.
  if (!HasScope(item->ID)) return E_INVALIDARG;
  const ScopeNode& node = m_scope[item->ID];
  // A text is handed over only as the callback mark: the caller cannot free
  // a copy through this interface.
  if ((item->mask & SDI_STR) != 0) item->displayname = node.callback_text ? MMC_CALLBACK : nullptr;
  if ((item->mask & SDI_IMAGE) != 0) item->nImage = node.image;
  if ((item->mask & SDI_OPENIMAGE) != 0) item->nOpenImage = node.open_image;
  if ((item->mask & SDI_STATE) != 0) item->nState = node.state;
  if ((item->mask & SDI_PARAM) != 0) item->lParam = node.cookie;
  if ((item->mask & SDI_CHILDREN) != 0) item->cChildren = node.child_count;
  item->relativeID = node.parent;
  return S_OK;
}

// Together with ScopeGetNextItem this walks one level of the tree. An item without children gives
// S_FALSE and handle 0; S_FALSE is a success code, so callers must test for S_OK or the handle.
HRESULT ConsoleObject::ScopeGetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) {
  if (child == nullptr || cookie == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  *child = 0;
  *cookie = 0;
  if (!HasScope(item)) return E_INVALIDARG;
  const auto& children = m_scope[item].children;
  if (children.empty()) return S_FALSE;
  *child = children.front();
  *cookie = m_scope[*child].cookie;
  return S_OK;
}

HRESULT ConsoleObject::ScopeGetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) {
  if (next == nullptr || cookie == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  *next = 0;
  *cookie = 0;
  if (!HasScope(item)) return E_INVALIDARG;
  if (item == kRoot) return S_FALSE;
  const auto& siblings = m_scope[m_scope[item].parent].children;
  auto at = std::find(siblings.begin(), siblings.end(), item);
  // The increment happens inside the test: with siblings 4 and 7, item 4 moves on to 7, while item
  // 7 reaches the end and gives S_FALSE.
  if (at == siblings.end() || ++at == siblings.end()) return S_FALSE;
  *next = *at;
  *cookie = m_scope[*next].cookie;
  return S_OK;
}

HRESULT ConsoleObject::ScopeGetParentItem(HSCOPEITEM item, HSCOPEITEM* parent, MMC_COOKIE* cookie) {
  if (parent == nullptr || cookie == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  *parent = 0;
  *cookie = 0;
  if (!HasScope(item)) return E_INVALIDARG;
  if (item == kRoot) return S_FALSE;
  *parent = m_scope[item].parent;
  *cookie = m_scope[*parent].cookie;
  return S_OK;
}

bool ConsoleObject::HasScope(HSCOPEITEM item) {
  // Callers here already hold m_mutex; locking again works because the mutex is recursive.
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_scope.count(item) != 0;
}

// Drops descendants first, then the node. The caller holds the lock and removes the handle from
// the parent's list. If the selected item is in the subtree, the result pane is emptied as well,
// without an MMCN_SHOW to the snap-in.
void ConsoleObject::DropScope(HSCOPEITEM item) {
  const std::vector<HSCOPEITEM> children = m_scope[item].children;
  for (const HSCOPEITEM child : children) DropScope(child);
  if (m_selected == item) {
    m_selected = 0;
    m_rows.clear();
    m_columns.clear();
    m_view_type.clear();
  }
  m_scope.erase(item);
}

// Interface queries and reference counts go to the owner, so this part shares the console object's
// identity and lifetime.
HRESULT NameSpacePart::QueryInterface(REFIID iid, void** object) { return m_owner->QueryInterface(iid, object); }
ULONG NameSpacePart::AddRef() { return m_owner->AddRef(); }
ULONG NameSpacePart::Release() { return m_owner->Release(); }
HRESULT NameSpacePart::InsertItem(LPSCOPEDATAITEM item) { return m_owner->ScopeInsertItem(item); }
HRESULT NameSpacePart::DeleteItem(HSCOPEITEM item, LONG delete_this) {
  return m_owner->ScopeDeleteItem(item, delete_this);
}
HRESULT NameSpacePart::SetItem(LPSCOPEDATAITEM item) { return m_owner->ScopeSetItem(item); }
HRESULT NameSpacePart::GetItem(LPSCOPEDATAITEM item) { return m_owner->ScopeGetItem(item); }
HRESULT NameSpacePart::GetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) {
  return m_owner->ScopeGetChildItem(item, child, cookie);
}
HRESULT NameSpacePart::GetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) {
  return m_owner->ScopeGetNextItem(item, next, cookie);
}
HRESULT NameSpacePart::GetParentItem(HSCOPEITEM item, HSCOPEITEM* parent, MMC_COOKIE* cookie) {
  return m_owner->ScopeGetParentItem(item, parent, cookie);
}

// Sends MMCN_EXPAND once per item; later calls return true without asking the snap-in.
bool ConsoleHost::Expand(HSCOPEITEM item) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    const auto at = m_console->m_scope.find(item);
    if (m_data == nullptr || at == m_console->m_scope.end()) return false;
    if (at->second.expand_sent) return true;
    // Marked before the notification goes out, so a nested Expand of the same item from the
    // snap-in's handler returns instead of recursing.
    at->second.expand_sent = true;
  }
  return Succeeded(Notify(false, ConsoleItem::Scope(item), MMCN_EXPAND, TRUE, item));
}

bool ConsoleHost::IsExpanded(HSCOPEITEM item) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  const auto at = m_console->m_scope.find(item);
  return at != m_console->m_scope.end() && at->second.expand_sent;
}

// Hides the old item, asks for the new view type, then sends MMCN_ADD_IMAGES, MMCN_SHOW and
// MMCN_SELECT, stopping at the first failure. Item 0 only deselects. Selecting the current item
// again hides and rebuilds it.
bool ConsoleHost::Select(HSCOPEITEM item) {
  if (m_data == nullptr) return false;
  HSCOPEITEM previous = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    if (item != 0 && m_console->m_scope.count(item) == 0) return false;
    previous = m_console->m_selected;
  }
  if (previous != 0) {
    // Sent while the old rows and columns are still in place, so the snap-in can read them as it
    // leaves the view. Its result does not stop the change.
    Notify(true, ConsoleItem::Scope(previous), MMCN_SHOW, FALSE, previous);
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    m_console->m_rows.clear();
    m_console->m_columns.clear();
    m_console->m_view_type.clear();
    m_console->m_selected = 0;
  }
  if (item == 0) return true;
  LPARAM cookie = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    // Checked a second time because the snap-in may have deleted the item while handling the hide
    // notification.
    if (m_console->m_scope.count(item) == 0) return false;
    cookie = m_console->m_scope[item].cookie;
  }
  LPOLESTR view_type = nullptr;
  LONG options = 0;
  HRESULT hr = m_component->GetResultViewType(cookie, &view_type, &options);
  // The text is taken before hr is tested, so one returned along with a failure is handled too.
  const std::u16string view = TakeText(view_type);
  if (!Succeeded(hr)) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    // Must come before MMCN_SHOW: InsertColumn and the result pane's InsertItem return
    // E_UNEXPECTED while m_selected is 0.
    m_console->m_selected = item;
    m_console->m_view_type = view;
  }
  hr = Notify(true, ConsoleItem::Scope(item), MMCN_ADD_IMAGES,
              reinterpret_cast<LPARAM>(static_cast<IImageList*>(m_console->m_result_images)), item);
  if (Succeeded(hr)) hr = Notify(true, ConsoleItem::Scope(item), MMCN_SHOW, TRUE, item);
  // As the console does, the shown scope item is then reported selected.
  if (Succeeded(hr)) hr = Notify(true, ConsoleItem::Scope(item), MMCN_SELECT, MAKELONG(TRUE, TRUE), 0);
  return Succeeded(hr);
}

HSCOPEITEM ConsoleHost::Selected() const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  return m_console->m_selected;
}

// Returns a copy, so callers such as Find can loop over it while the snap-in changes the tree.
// Uses find, since a subscript would add unknown handles.
std::vector<HSCOPEITEM> ConsoleHost::Children(HSCOPEITEM item) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  const auto at = m_console->m_scope.find(item);
  return at == m_console->m_scope.end() ? std::vector<HSCOPEITEM>{} : at->second.children;
}

HSCOPEITEM ConsoleHost::Parent(HSCOPEITEM item) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  const auto at = m_console->m_scope.find(item);
  return at == m_console->m_scope.end() ? 0 : at->second.parent;
}

// Stored text is returned directly; a callback text is asked for after the lock is released, with
// the cookie telling the snap-in which item is meant. An unknown item or a failed call gives an
// empty string.
std::u16string ConsoleHost::Text(HSCOPEITEM item) {
  SCOPEDATAITEM request{};
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    const auto at = m_console->m_scope.find(item);
    if (at == m_console->m_scope.end()) return {};
    if (!at->second.callback_text) return at->second.text;
    request.mask = SDI_STR;
    request.lParam = at->second.cookie;
    request.ID = item;
  }
  if (m_data == nullptr || !Succeeded(m_data->GetDisplayInfo(&request))) return {};
  return TakeText(request.displayname);
}

// Follows captions down from the root, expanding each level before searching it. For the path A, B
// it expands the root, finds A, expands A and returns B unexpanded. An empty path gives the root,
// a missing caption 0, and among equal captions the first child wins.
HSCOPEITEM ConsoleHost::Find(const std::vector<std::u16string>& path) {
  HSCOPEITEM item = Root();
  for (const std::u16string& caption : path) {
    if (item == 0 || !Expand(item)) return 0;
    HSCOPEITEM found = 0;
    for (const HSCOPEITEM child : Children(item)) {
      if (Text(child) == caption) {
        found = child;
        break;
      }
    }
    item = found;
  }
  return item;
}

}  // namespace platform::mmc
