// The console object the snap-in talks to and the records it keeps: shared
// by the host's files (the scope tree, the result pane, the host's calls).
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mmc/console_host.h"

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
std::u16string TakeText(LPOLESTR text);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// Reads the bytes a data object writes for a registered format.
bool ReadFormat(IDataObject* object, const char16_t* format_name, std::vector<BYTE>* bytes);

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
  ~ConsoleObject() override;

  // Called by the host: the host lives while it is set.
  void Attach(ConsoleHost* host);
  ConsoleHost* Host();

  void Reset(const std::u16string& root_text);
  void Clear();

  static constexpr HSCOPEITEM kRoot = 1;

  // --- IConsole / IConsole2 ---
  HRESULT SetHeader(IHeaderCtrl*) override { return S_OK; }
  HRESULT SetToolbar(IUnknown*) override { return E_NOTIMPL; }
  HRESULT QueryResultView(IUnknown** view) override;
  HRESULT QueryScopeImageList(IImageList** images) override { return HandOut(m_scope_images, images); }
  HRESULT QueryResultImageList(IImageList** images) override { return HandOut(m_result_images, images); }
  HRESULT UpdateAllViews(LPDATAOBJECT object, LPARAM data, LONG_PTR hint) override;
  HRESULT MessageBox(LPCWSTR text, LPCWSTR title, UINT style, int* result) override;
  HRESULT QueryConsoleVerb(IUnknown** verbs) override;
  HRESULT SelectScopeItem(HSCOPEITEM item) override;
  HRESULT GetMainWindow(HWND* window) override;
  HRESULT NewWindow(HSCOPEITEM, DWORD) override { return E_NOTIMPL; }
  HRESULT Expand(HSCOPEITEM item, BOOL expand) override;
  HRESULT IsTaskpadViewPreferred() override { return S_FALSE; }
  HRESULT SetStatusText(LPOLESTR) override { return S_OK; }

  // --- IConsoleNameSpace (through m_name_space) ---
  HRESULT ScopeInsertItem(LPSCOPEDATAITEM item);
  HRESULT ScopeDeleteItem(HSCOPEITEM item, LONG delete_this);
  HRESULT ScopeSetItem(LPSCOPEDATAITEM item);
  HRESULT ScopeGetItem(LPSCOPEDATAITEM item);
  HRESULT ScopeGetChildItem(HSCOPEITEM item, HSCOPEITEM* child, MMC_COOKIE* cookie);
  HRESULT ScopeGetNextItem(HSCOPEITEM item, HSCOPEITEM* next, MMC_COOKIE* cookie);
  HRESULT ScopeGetParentItem(HSCOPEITEM item, HSCOPEITEM* parent, MMC_COOKIE* cookie);

  // --- IResultData ---
  HRESULT InsertItem(LPRESULTDATAITEM item) override;
  HRESULT DeleteItem(HRESULTITEM item, int) override;
  HRESULT FindItemByLParam(LPARAM lParam, HRESULTITEM* item) override;
  HRESULT DeleteAllRsltItems() override;
  HRESULT SetItem(LPRESULTDATAITEM item) override;
  HRESULT GetItem(LPRESULTDATAITEM item) override;
  HRESULT GetNextItem(LPRESULTDATAITEM item) override;
  HRESULT ModifyItemState(int index, HRESULTITEM item, UINT add, UINT remove) override;
  HRESULT ModifyViewStyle(LONG, LONG) override { return S_OK; }
  HRESULT SetViewMode(LONG mode) override;
  HRESULT GetViewMode(LONG* mode) override;
  HRESULT UpdateItem(HRESULTITEM item) override;
  HRESULT Sort(int, DWORD, LPARAM) override { return E_NOTIMPL; }
  HRESULT SetDescBarText(LPOLESTR) override { return S_OK; }
  HRESULT SetItemCount(int, DWORD) override { return E_NOTIMPL; }

  // --- IHeaderCtrl ---
  HRESULT InsertColumn(int column, LPCWSTR title, int format, int width) override;
  HRESULT DeleteColumn(int column) override;
  HRESULT SetColumnText(int column, LPCWSTR title) override;
  HRESULT GetColumnText(int column, LPOLESTR* title) override;
  HRESULT SetColumnWidth(int column, int width) override;
  HRESULT GetColumnWidth(int column, int* width) override;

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
  bool HasScope(HSCOPEITEM item);
  std::vector<ResultRow>::iterator FindRow(HRESULTITEM item) {
    return std::find_if(m_rows.begin(), m_rows.end(), [item](const ResultRow& row) { return row.id == item; });
  }

 private:
  static HRESULT HandOut(ImageListObject* list, IImageList** out);
  bool HasColumn(int column) const { return column >= 0 && static_cast<std::size_t>(column) < m_columns.size(); }
  // Forgets the item and its subtree (not its place in the parent's list).
  void DropScope(HSCOPEITEM item);
  static void Describe(const ResultRow& row, LPRESULTDATAITEM item);

  ConsoleHost* m_host = nullptr;
  HSCOPEITEM m_next_scope = kRoot + 1;
  HRESULTITEM m_next_row = 1;
  std::atomic<LONG> m_view_mode{0};
};

}  // namespace platform::mmc
