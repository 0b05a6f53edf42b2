#include "platform/mmc/console_host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/global.h"
#include "platform/ole/taskmem.h"
#include "platform/ui/pickers.h"

namespace platform::mmc {

// The host's records, named (not anonymous) because the console object of
// the header holds them.
namespace host_records {

struct ScopeNode {
  HSCOPEITEM parent = 0;
  std::vector<HSCOPEITEM> children;
  LPARAM cookie = 0;
  bool callback_text = false;
  std::u16string text;
  int image = -1;
  int open_image = -1;
  UINT state = 0;
  int child_count = 0;
  bool expand_sent = false;
};

struct ResultRow {
  HRESULTITEM id = 0;
  LPARAM cookie = 0;
  bool scope_item = false;
  bool callback_text = false;
  std::u16string text;
  int image = -1;
  UINT state = 0;
  int indent = 0;
  int updates = 0;
};

struct Column {
  std::u16string title;
  int format = LVCFMT_LEFT;
  int width = MMCLV_AUTO;
};

// Takes a text the snap-in handed over: copies it and frees the block.
std::u16string TakeText(LPOLESTR text) {
  if (text == nullptr || text == MMC_CALLBACK) return {};
  std::u16string copy(text);
  CoTaskMemFree(text);
  return copy;
}

bool Succeeded(HRESULT hr) { return hr >= 0; }

// Reads the bytes a data object writes for a registered format.
bool ReadFormat(IDataObject* object, const char16_t* format_name, std::vector<BYTE>* bytes) {
  if (object == nullptr || IS_SPECIAL_DATAOBJECT(object)) return false;
  FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(format_name)), nullptr, DVASPECT_CONTENT, -1,
                   TYMED_HGLOBAL};
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GHND, 0);
  const HRESULT hr = object->GetDataHere(&format, &medium);
  bool done = false;
  if (hr == S_OK) {
    const SIZE_T size = GlobalSize(medium.hGlobal);
    const auto* data = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
    bytes->assign(data, data + (data == nullptr ? 0 : size));
    GlobalUnlock(medium.hGlobal);
    done = true;
  }
  GlobalFree(medium.hGlobal);
  return done;
}

// An image list that keeps count of what the snap-in set on it.
class ImageListObject : public ComObject<IImageList> {
 public:
  HRESULT ImageListSetIcon(LONG_PTR* icon, LONG) override {
    if (icon == nullptr) return E_INVALIDARG;
    ++m_icons;
    return S_OK;
  }
  HRESULT ImageListSetStrip(LONG_PTR* small_strip, LONG_PTR* large_strip, LONG, COLORREF) override {
    if (small_strip == nullptr || large_strip == nullptr) return E_INVALIDARG;
    ++m_strips;
    return S_OK;
  }
  int Strips() const { return m_strips; }

 private:
  std::atomic<int> m_icons{0};
  std::atomic<int> m_strips{0};
};

// Collects the entries of one context menu.
class MenuCallback : public ComObject<IContextMenuCallback> {
 public:
  HRESULT AddItem(CONTEXTMENUITEM* item) override {
    if (item == nullptr) return E_INVALIDARG;
    MenuEntry entry;
    if (item->strName != nullptr) entry.name = item->strName;
    if (item->strStatusBarText != nullptr) entry.status_text = item->strStatusBarText;
    entry.command_id = item->lCommandID;
    entry.insertion_point = item->lInsertionPointID;
    entry.flags = item->fFlags;
    entry.special_flags = item->fSpecialFlags;
    if ((entry.flags & MF_SEPARATOR) == 0 && entry.name.empty()) return E_INVALIDARG;
    entries.push_back(std::move(entry));
    return S_OK;
  }
  std::vector<MenuEntry> entries;
};

}  // namespace host_records

using namespace host_records;

// The console's IConsoleNameSpace: its own entry point (the result data's
// operations have the same names and arguments), counted with the console.
class ConsoleObject;
class NameSpacePart : public IConsoleNameSpace {
 public:
  explicit NameSpacePart(ConsoleObject* owner) : m_owner(owner) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT InsertItem(LPSCOPEDATAITEM item) override;
  HRESULT DeleteItem(HSCOPEITEM item, LONG delete_this) override;
  HRESULT SetItem(LPSCOPEDATAITEM item) override;
  HRESULT GetItem(LPSCOPEDATAITEM item) override;
  HRESULT GetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) override;
  HRESULT GetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) override;
  HRESULT GetParentItem(HSCOPEITEM item, HSCOPEITEM* parent, MMC_COOKIE* cookie) override;

 private:
  ConsoleObject* m_owner;
};

// The console side the snap-in talks to; it holds the tree and the pane.
class ConsoleObject : public ComObject<IConsole2, IResultData, IHeaderCtrl> {
 public:
  ConsoleObject() : m_scope_images(new ImageListObject), m_result_images(new ImageListObject), m_name_space(this) {}
  ~ConsoleObject() override {
    m_scope_images->Release();
    m_result_images->Release();
  }

  // Called by the host: the host lives while it is set.
  void Attach(ConsoleHost* host) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_host = host;
  }
  ConsoleHost* Host() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_host;
  }

  void Reset(const std::u16string& root_text) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_scope.clear();
    m_rows.clear();
    m_columns.clear();
    m_selected = 0;
    m_view_type.clear();
    ScopeNode root;
    root.text = root_text;
    root.child_count = 1;
    m_scope[kRoot] = root;
  }
  void Clear() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_scope.clear();
    m_rows.clear();
    m_columns.clear();
    m_selected = 0;
  }

  static constexpr HSCOPEITEM kRoot = 1;

  // --- IConsole / IConsole2 ---
  HRESULT SetHeader(IHeaderCtrl*) override { return S_OK; }
  HRESULT SetToolbar(IUnknown*) override { return E_NOTIMPL; }
  HRESULT QueryResultView(IUnknown** view) override {
    if (view != nullptr) *view = nullptr;
    return E_NOTIMPL;
  }
  HRESULT QueryScopeImageList(IImageList** images) override { return HandOut(m_scope_images, images); }
  HRESULT QueryResultImageList(IImageList** images) override { return HandOut(m_result_images, images); }
  HRESULT UpdateAllViews(LPDATAOBJECT object, LPARAM data, LONG_PTR hint) override {
    ConsoleHost* host = Host();
    if (host == nullptr || host->m_component == nullptr) return E_UNEXPECTED;
    host->m_component->Notify(object, MMCN_VIEW_CHANGE, data, hint);
    return S_OK;
  }
  HRESULT MessageBox(LPCWSTR text, LPCWSTR title, UINT style, int* result) override {
    // The platform's message routine: a test's answerer, else Cancel.
    const int answer = MessageBoxW(nullptr, text, title, style);
    if (result != nullptr) *result = answer;
    return S_OK;
  }
  HRESULT QueryConsoleVerb(IUnknown** verbs) override {
    if (verbs != nullptr) *verbs = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SelectScopeItem(HSCOPEITEM item) override {
    ConsoleHost* host = Host();
    if (host == nullptr) return E_UNEXPECTED;
    return host->Select(item) ? S_OK : E_INVALIDARG;
  }
  HRESULT GetMainWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = nullptr;
    return S_OK;
  }
  HRESULT NewWindow(HSCOPEITEM, DWORD) override { return E_NOTIMPL; }
  HRESULT Expand(HSCOPEITEM item, BOOL expand) override {
    ConsoleHost* host = Host();
    if (host == nullptr) return E_UNEXPECTED;
    if (!expand) return HasScope(item) ? S_OK : E_INVALIDARG;
    return host->Expand(item) ? S_OK : E_INVALIDARG;
  }
  HRESULT IsTaskpadViewPreferred() override { return S_FALSE; }
  HRESULT SetStatusText(LPOLESTR) override { return S_OK; }

  // --- IConsoleNameSpace (through m_name_space) ---
  HRESULT ScopeInsertItem(LPSCOPEDATAITEM item) {
    if (item == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const DWORD position = item->mask & (SDI_PREVIOUS | SDI_NEXT | SDI_FIRST);
    HSCOPEITEM parent = item->relativeID;
    if (position == SDI_PREVIOUS || position == SDI_NEXT) {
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
    const HSCOPEITEM id = m_next_scope++;
    auto& siblings = m_scope[parent].children;
    auto at = siblings.end();
    if (position == SDI_FIRST) {
      at = siblings.begin();
    } else if (position == SDI_PREVIOUS) {
      at = std::find(siblings.begin(), siblings.end(), item->relativeID);
    } else if (position == SDI_NEXT) {
      at = std::find(siblings.begin(), siblings.end(), item->relativeID) + 1;
    }
    siblings.insert(at, id);
    m_scope[id] = std::move(node);
    item->ID = id;
    return S_OK;
  }
  HRESULT ScopeDeleteItem(HSCOPEITEM item, LONG delete_this) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!HasScope(item)) return E_INVALIDARG;
    const std::vector<HSCOPEITEM> children = m_scope[item].children;
    for (const HSCOPEITEM child : children) DropScope(child);
    m_scope[item].children.clear();
    if (delete_this != 0 && item != kRoot) {
      auto& siblings = m_scope[m_scope[item].parent].children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
      DropScope(item);
    }
    return S_OK;
  }
  HRESULT ScopeSetItem(LPSCOPEDATAITEM item) {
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
  HRESULT ScopeGetItem(LPSCOPEDATAITEM item) {
    if (item == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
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
  HRESULT ScopeGetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie) {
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
  HRESULT ScopeGetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie) {
    if (next == nullptr || cookie == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *next = 0;
    *cookie = 0;
    if (!HasScope(item)) return E_INVALIDARG;
    if (item == kRoot) return S_FALSE;
    const auto& siblings = m_scope[m_scope[item].parent].children;
    auto at = std::find(siblings.begin(), siblings.end(), item);
    if (at == siblings.end() || ++at == siblings.end()) return S_FALSE;
    *next = *at;
    *cookie = m_scope[*next].cookie;
    return S_OK;
  }
  HRESULT ScopeGetParentItem(HSCOPEITEM item, HSCOPEITEM* parent, MMC_COOKIE* cookie) {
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

  // --- IResultData ---
  HRESULT InsertItem(LPRESULTDATAITEM item) override {
    if (item == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_selected == 0) return E_UNEXPECTED;
    ResultRow row;
    row.id = m_next_row++;
    row.scope_item = item->bScopeItem != FALSE;
    if ((item->mask & RDI_STR) != 0) {
      row.callback_text = item->str == MMC_CALLBACK;
      if (!row.callback_text && item->str != nullptr) row.text = item->str;
    }
    if ((item->mask & RDI_IMAGE) != 0) row.image = item->nImage;
    if ((item->mask & RDI_STATE) != 0) row.state = item->nState;
    if ((item->mask & RDI_PARAM) != 0) row.cookie = item->lParam;
    if ((item->mask & RDI_INDENT) != 0) row.indent = item->iIndent;
    item->itemID = row.id;
    m_rows.push_back(std::move(row));
    return S_OK;
  }
  HRESULT DeleteItem(HRESULTITEM item, int) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto at = FindRow(item);
    if (at == m_rows.end()) return E_INVALIDARG;
    m_rows.erase(at);
    return S_OK;
  }
  HRESULT FindItemByLParam(LPARAM lParam, HRESULTITEM* item) override {
    if (item == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *item = 0;
    for (const ResultRow& row : m_rows) {
      if (row.cookie == lParam) {
        *item = row.id;
        return S_OK;
      }
    }
    return E_FAIL;
  }
  HRESULT DeleteAllRsltItems() override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_rows.clear();
    return S_OK;
  }
  HRESULT SetItem(LPRESULTDATAITEM item) override {
    if (item == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto at = FindRow(item->itemID);
    if (at == m_rows.end()) return E_INVALIDARG;
    if ((item->mask & RDI_STR) != 0 && item->nCol == 0) {
      at->callback_text = item->str == MMC_CALLBACK;
      at->text = (at->callback_text || item->str == nullptr) ? u"" : item->str;
    }
    if ((item->mask & RDI_IMAGE) != 0) at->image = item->nImage;
    if ((item->mask & RDI_STATE) != 0) at->state = item->nState;
    if ((item->mask & RDI_PARAM) != 0) at->cookie = item->lParam;
    if ((item->mask & RDI_INDENT) != 0) at->indent = item->iIndent;
    return S_OK;
  }
  HRESULT GetItem(LPRESULTDATAITEM item) override {
    if (item == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto at = m_rows.end();
    if (item->itemID != 0) {
      at = FindRow(item->itemID);
    } else if ((item->mask & RDI_INDEX) != 0 && item->nIndex >= 0 &&
               static_cast<std::size_t>(item->nIndex) < m_rows.size()) {
      at = m_rows.begin() + item->nIndex;
    }
    if (at == m_rows.end()) return E_INVALIDARG;
    Describe(*at, item);
    return S_OK;
  }
  HRESULT GetNextItem(LPRESULTDATAITEM item) override {
    if (item == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int start = item->nIndex < 0 ? 0 : item->nIndex + 1;
    const bool by_state = (item->mask & RDI_STATE) != 0;
    for (std::size_t i = static_cast<std::size_t>(start); i < m_rows.size(); ++i) {
      if (by_state && (m_rows[i].state & item->nState) == 0) continue;
      const UINT wanted_state = item->nState;
      Describe(m_rows[i], item);
      item->nIndex = static_cast<int>(i);
      if (by_state) item->nState = wanted_state;
      return S_OK;
    }
    item->nIndex = -1;
    item->itemID = 0;
    return S_FALSE;
  }
  HRESULT ModifyItemState(int index, HRESULTITEM item, UINT add, UINT remove) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto at = item != 0 ? FindRow(item) : m_rows.end();
    if (item == 0 && index >= 0 && static_cast<std::size_t>(index) < m_rows.size()) at = m_rows.begin() + index;
    if (at == m_rows.end()) return E_INVALIDARG;
    at->state = (at->state & ~remove) | add;
    return S_OK;
  }
  HRESULT ModifyViewStyle(LONG, LONG) override { return S_OK; }
  HRESULT SetViewMode(LONG mode) override {
    m_view_mode = mode;
    return S_OK;
  }
  HRESULT GetViewMode(LONG* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = m_view_mode;
    return S_OK;
  }
  HRESULT UpdateItem(HRESULTITEM item) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto at = FindRow(item);
    if (at == m_rows.end()) return E_INVALIDARG;
    ++at->updates;
    return S_OK;
  }
  HRESULT Sort(int, DWORD, LPARAM) override { return E_NOTIMPL; }
  HRESULT SetDescBarText(LPOLESTR) override { return S_OK; }
  HRESULT SetItemCount(int, DWORD) override { return E_NOTIMPL; }

  // --- IHeaderCtrl ---
  HRESULT InsertColumn(int column, LPCWSTR title, int format, int width) override {
    if (title == nullptr) return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_selected == 0) return E_UNEXPECTED;
    if (column < 0 || static_cast<std::size_t>(column) > m_columns.size()) return E_INVALIDARG;
    m_columns.insert(m_columns.begin() + column, Column{title, format, width});
    return S_OK;
  }
  HRESULT DeleteColumn(int column) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!HasColumn(column)) return E_INVALIDARG;
    m_columns.erase(m_columns.begin() + column);
    return S_OK;
  }
  HRESULT SetColumnText(int column, LPCWSTR title) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!HasColumn(column) || title == nullptr) return E_INVALIDARG;
    m_columns[static_cast<std::size_t>(column)].title = title;
    return S_OK;
  }
  HRESULT GetColumnText(int column, LPOLESTR* title) override {
    if (title == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    *title = nullptr;
    if (!HasColumn(column)) return E_INVALIDARG;
    *title = CoTaskMemCopyText(m_columns[static_cast<std::size_t>(column)].title);
    return *title == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT SetColumnWidth(int column, int width) override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!HasColumn(column)) return E_INVALIDARG;
    m_columns[static_cast<std::size_t>(column)].width = width;
    return S_OK;
  }
  HRESULT GetColumnWidth(int column, int* width) override {
    if (width == nullptr) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!HasColumn(column)) return E_INVALIDARG;
    *width = m_columns[static_cast<std::size_t>(column)].width;
    return S_OK;
  }

  // --- For the host ---
  std::recursive_mutex m_mutex;
  std::map<HSCOPEITEM, ScopeNode> m_scope;
  std::vector<ResultRow> m_rows;
  std::vector<Column> m_columns;
  HSCOPEITEM m_selected = 0;
  std::u16string m_view_type;
  ImageListObject* m_scope_images;
  ImageListObject* m_result_images;
  NameSpacePart m_name_space;

 protected:
  void* QueryOtherInterface(REFIID iid) override {
    return iid == IID_IConsoleNameSpace ? static_cast<IConsoleNameSpace*>(&m_name_space) : nullptr;
  }

 public:
  bool HasScope(HSCOPEITEM item) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_scope.count(item) != 0;
  }
  std::vector<ResultRow>::iterator FindRow(HRESULTITEM item) {
    return std::find_if(m_rows.begin(), m_rows.end(), [item](const ResultRow& row) { return row.id == item; });
  }

 private:
  static HRESULT HandOut(ImageListObject* list, IImageList** out) {
    if (out == nullptr) return E_POINTER;
    list->AddRef();
    *out = list;
    return S_OK;
  }
  bool HasColumn(int column) const { return column >= 0 && static_cast<std::size_t>(column) < m_columns.size(); }
  // Forgets the item and its subtree (not its place in the parent's list).
  void DropScope(HSCOPEITEM item) {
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
  static void Describe(const ResultRow& row, LPRESULTDATAITEM item) {
    item->itemID = row.id;
    item->bScopeItem = row.scope_item ? TRUE : FALSE;
    if ((item->mask & RDI_STR) != 0) item->str = row.callback_text ? MMC_CALLBACK : nullptr;
    if ((item->mask & RDI_IMAGE) != 0) item->nImage = row.image;
    if ((item->mask & RDI_STATE) != 0) item->nState = row.state;
    if ((item->mask & RDI_PARAM) != 0) item->lParam = row.cookie;
    if ((item->mask & RDI_INDENT) != 0) item->iIndent = row.indent;
  }

  ConsoleHost* m_host = nullptr;
  HSCOPEITEM m_next_scope = kRoot + 1;
  HRESULTITEM m_next_row = 1;
  std::atomic<LONG> m_view_mode{0};
};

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

// --- ConsoleHost -------------------------------------------------------------

ConsoleHost::ConsoleHost() : m_console(new ConsoleObject) { m_console->Attach(this); }

ConsoleHost::~ConsoleHost() {
  Unload();
  m_console->Attach(nullptr);
  m_console->Release();
}

bool ConsoleHost::IsLoaded() const { return m_data != nullptr; }

HRESULT ConsoleHost::Load(IUnknown* snapin) {
  if (snapin == nullptr) return E_POINTER;
  if (m_data != nullptr) return E_UNEXPECTED;
  IComponentData* data = nullptr;
  HRESULT hr = snapin->QueryInterface(IID_IComponentData, reinterpret_cast<void**>(&data));
  if (!Succeeded(hr) || data == nullptr) return E_NOINTERFACE;
  m_console->Reset(u"");
  hr = data->Initialize(static_cast<IConsole2*>(m_console));
  IComponent* component = nullptr;
  if (Succeeded(hr)) hr = data->CreateComponent(&component);
  if (Succeeded(hr) && component == nullptr) hr = E_FAIL;
  if (Succeeded(hr)) hr = component->Initialize(static_cast<IConsole2*>(m_console));
  if (!Succeeded(hr)) {
    if (component != nullptr) {
      component->Destroy(0);
      component->Release();
    }
    data->Destroy();
    data->Release();
    m_console->Clear();
    return hr;
  }
  m_data = data;
  m_component = component;
  IDataObject* root = nullptr;
  std::u16string name;
  if (Succeeded(m_data->QueryDataObject(0, CCT_SCOPE, &root)) && root != nullptr) {
    name = DataObjectDisplayName(root);
    root->Release();
  }
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  m_console->m_scope[ConsoleObject::kRoot].text = name;
  return S_OK;
}

void ConsoleHost::Unload() {
  if (m_data == nullptr) return;
  Select(0);
  m_component->Destroy(0);
  m_data->Destroy();
  m_component->Release();
  m_data->Release();
  m_component = nullptr;
  m_data = nullptr;
  m_console->Clear();
}

HSCOPEITEM ConsoleHost::Root() const { return m_data != nullptr ? ConsoleObject::kRoot : 0; }

HRESULT ConsoleHost::QueryDataObject(ConsoleItem item, IDataObject** object) {
  *object = nullptr;
  if (m_data == nullptr) return E_UNEXPECTED;
  LPARAM cookie = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    if (item.scope) {
      const auto at = m_console->m_scope.find(item.id);
      if (at == m_console->m_scope.end()) return E_INVALIDARG;
      cookie = at->second.cookie;
    } else {
      const auto at = m_console->FindRow(item.id);
      if (at == m_console->m_rows.end()) return E_INVALIDARG;
      cookie = at->cookie;
    }
  }
  const HRESULT hr = item.scope ? m_data->QueryDataObject(cookie, CCT_SCOPE, object)
                                : m_component->QueryDataObject(cookie, CCT_RESULT, object);
  if (Succeeded(hr) && *object == nullptr) return E_FAIL;
  return hr;
}

HRESULT ConsoleHost::Notify(bool to_component, ConsoleItem item, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) {
  IDataObject* object = nullptr;
  HRESULT hr = QueryDataObject(item, &object);
  if (!Succeeded(hr)) return hr;
  hr = to_component ? m_component->Notify(object, event, arg, param) : m_data->Notify(object, event, arg, param);
  object->Release();
  return hr;
}

bool ConsoleHost::Expand(HSCOPEITEM item) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    const auto at = m_console->m_scope.find(item);
    if (m_data == nullptr || at == m_console->m_scope.end()) return false;
    if (at->second.expand_sent) return true;
    at->second.expand_sent = true;
  }
  return Succeeded(Notify(false, ConsoleItem::Scope(item), MMCN_EXPAND, TRUE, item));
}

bool ConsoleHost::IsExpanded(HSCOPEITEM item) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  const auto at = m_console->m_scope.find(item);
  return at != m_console->m_scope.end() && at->second.expand_sent;
}

bool ConsoleHost::Select(HSCOPEITEM item) {
  if (m_data == nullptr) return false;
  HSCOPEITEM previous = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    if (item != 0 && m_console->m_scope.count(item) == 0) return false;
    previous = m_console->m_selected;
  }
  if (previous != 0) {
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
    if (m_console->m_scope.count(item) == 0) return false;
    cookie = m_console->m_scope[item].cookie;
  }
  LPOLESTR view_type = nullptr;
  LONG options = 0;
  HRESULT hr = m_component->GetResultViewType(cookie, &view_type, &options);
  const std::u16string view = TakeText(view_type);
  if (!Succeeded(hr)) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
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

LPARAM ConsoleHost::Cookie(ConsoleItem item) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  if (item.scope) {
    const auto at = m_console->m_scope.find(item.id);
    return at == m_console->m_scope.end() ? 0 : at->second.cookie;
  }
  const auto at = m_console->FindRow(item.id);
  return at == m_console->m_rows.end() ? 0 : at->cookie;
}

int ConsoleHost::Image(ConsoleItem item, bool open) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  if (item.scope) {
    const auto at = m_console->m_scope.find(item.id);
    if (at == m_console->m_scope.end()) return -1;
    return open ? at->second.open_image : at->second.image;
  }
  const auto at = m_console->FindRow(item.id);
  return at == m_console->m_rows.end() ? -1 : at->image;
}

std::u16string ConsoleHost::ViewType() const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  return m_console->m_view_type;
}

std::vector<std::u16string> ConsoleHost::Columns() const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  std::vector<std::u16string> titles;
  for (const Column& column : m_console->m_columns) titles.push_back(column.title);
  return titles;
}

std::vector<HRESULTITEM> ConsoleHost::ResultItems() const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  std::vector<HRESULTITEM> items;
  for (const ResultRow& row : m_console->m_rows) items.push_back(row.id);
  return items;
}

std::u16string ConsoleHost::ResultText(HRESULTITEM item, int column) {
  RESULTDATAITEM request{};
  bool scope_item = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    const auto at = m_console->FindRow(item);
    if (at == m_console->m_rows.end()) return {};
    if (!at->callback_text) return column == 0 ? at->text : std::u16string{};
    request.mask = RDI_STR;
    request.itemID = item;
    request.nCol = column;
    request.lParam = at->cookie;
    request.bScopeItem = at->scope_item ? TRUE : FALSE;
    scope_item = at->scope_item;
  }
  if (scope_item || m_component == nullptr || !Succeeded(m_component->GetDisplayInfo(&request))) return {};
  return TakeText(request.str);
}

std::vector<std::vector<std::u16string>> ConsoleHost::ResultRows() {
  const std::size_t columns = Columns().size();
  std::vector<std::vector<std::u16string>> rows;
  for (const HRESULTITEM item : ResultItems()) {
    std::vector<std::u16string> texts;
    for (std::size_t column = 0; column < (columns == 0 ? 1 : columns); ++column) {
      texts.push_back(ResultText(item, static_cast<int>(column)));
    }
    rows.push_back(std::move(texts));
  }
  return rows;
}

HRESULTITEM ConsoleHost::FindResult(std::u16string_view text) {
  for (const HRESULTITEM item : ResultItems()) {
    if (ResultText(item, 0) == text) return item;
  }
  return 0;
}

bool ConsoleHost::SelectResult(HRESULTITEM item, bool add) {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  if (m_console->FindRow(item) == m_console->m_rows.end()) return false;
  for (ResultRow& row : m_console->m_rows) {
    if (row.id == item) {
      row.state |= LVIS_SELECTED;
    } else if (!add) {
      row.state &= ~LVIS_SELECTED;
    }
  }
  return true;
}

int ConsoleHost::UpdateCount(HRESULTITEM item) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  const auto at = m_console->FindRow(item);
  return at == m_console->m_rows.end() ? 0 : at->updates;
}

std::vector<MenuEntry> ConsoleHost::ContextMenu(ConsoleItem item, LONG allowed) {
  if (m_data == nullptr) return {};
  IExtendContextMenu* menu = nullptr;
  if (!Succeeded(m_data->QueryInterface(IID_IExtendContextMenu, reinterpret_cast<void**>(&menu))) || menu == nullptr) {
    return {};
  }
  std::vector<MenuEntry> entries;
  IDataObject* object = nullptr;
  if (Succeeded(QueryDataObject(item, &object))) {
    auto* callback = new MenuCallback;
    LONG offered = allowed;
    if (Succeeded(menu->AddMenuItems(object, callback, &offered))) entries = callback->entries;
    callback->Release();
    object->Release();
  }
  menu->Release();
  return entries;
}

bool ConsoleHost::RunCommand(ConsoleItem item, LONG command_id, LONG allowed) {
  const std::vector<MenuEntry> entries = ContextMenu(item, allowed);
  const auto entry = std::find_if(entries.begin(), entries.end(), [command_id](const MenuEntry& e) {
    return e.command_id == command_id && (e.flags & MF_SEPARATOR) == 0;
  });
  if (entry == entries.end() || (entry->flags & (MF_GRAYED | MF_DISABLED | MF_POPUP)) != 0) return false;
  IExtendContextMenu* menu = nullptr;
  if (!Succeeded(m_data->QueryInterface(IID_IExtendContextMenu, reinterpret_cast<void**>(&menu))) || menu == nullptr) {
    return false;
  }
  IDataObject* object = nullptr;
  HRESULT hr = QueryDataObject(item, &object);
  if (Succeeded(hr)) {
    hr = menu->Command(command_id, object);
    object->Release();
  }
  menu->Release();
  return Succeeded(hr);
}

bool ConsoleHost::RunCommand(ConsoleItem item, std::u16string_view name, LONG allowed) {
  for (const MenuEntry& entry : ContextMenu(item, allowed)) {
    if ((entry.flags & MF_SEPARATOR) == 0 && entry.name == name) return RunCommand(item, entry.command_id, allowed);
  }
  return false;
}

HRESULT ConsoleHost::DoubleClick(ConsoleItem item) {
  if (m_data == nullptr) return E_UNEXPECTED;
  return Notify(true, item, MMCN_DBLCLICK, 0, 0);
}

HRESULT ConsoleHost::ContextHelp(ConsoleItem item) {
  if (m_data == nullptr) return E_UNEXPECTED;
  return Notify(true, item, MMCN_CONTEXTHELP, 0, 0);
}

HRESULT ConsoleHost::About(SnapinAboutTexts* texts) {
  if (texts == nullptr) return E_POINTER;
  *texts = SnapinAboutTexts{};
  if (m_data == nullptr) return E_UNEXPECTED;
  ISnapinAbout* about = nullptr;
  if (!Succeeded(m_data->QueryInterface(IID_ISnapinAbout, reinterpret_cast<void**>(&about))) || about == nullptr) {
    return E_NOINTERFACE;
  }
  LPOLESTR text = nullptr;
  HRESULT hr = about->GetSnapinDescription(&text);
  texts->description = TakeText(text);
  if (Succeeded(hr)) {
    text = nullptr;
    hr = about->GetProvider(&text);
    texts->provider = TakeText(text);
  }
  if (Succeeded(hr)) {
    text = nullptr;
    hr = about->GetSnapinVersion(&text);
    texts->version = TakeText(text);
  }
  about->Release();
  return hr;
}

IConsole2* ConsoleHost::Console() const { return m_console; }
int ConsoleHost::ScopeImageStrips() const { return m_console->m_scope_images->Strips(); }
int ConsoleHost::ResultImageStrips() const { return m_console->m_result_images->Strips(); }

std::u16string DataObjectDisplayName(IDataObject* object) {
  std::vector<BYTE> bytes;
  if (!ReadFormat(object, CCF_DISPLAY_NAME, &bytes)) return {};
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  const auto end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

bool DataObjectNodeType(IDataObject* object, GUID* node_type) {
  std::vector<BYTE> bytes;
  if (node_type == nullptr || !ReadFormat(object, CCF_NODETYPE, &bytes) || bytes.size() < sizeof(GUID)) return false;
  std::memcpy(node_type, bytes.data(), sizeof(GUID));
  return true;
}

}  // namespace platform::mmc
