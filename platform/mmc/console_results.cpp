// The console's result pane: the snap-in's IResultData and IHeaderCtrl
// calls, and the host's calls that read and select result rows.
#include <algorithm>
#include <mutex>

#include "platform/ole/taskmem.h"
#include "platform/mmc/console_objects_internal.h"

namespace platform::mmc {

// Rows go to the end of the list whatever nIndex says, and the new handle comes back in itemID. A
// scope item must be selected: ConsoleHost::Select sets m_selected before it sends MMCN_SHOW, so a
// snap-in can fill the pane from that notification.
HRESULT ConsoleObject::InsertItem(LPRESULTDATAITEM item) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_selected == 0) return E_UNEXPECTED;
  ResultRow row;
  row.id = m_next_row++;
  row.scope_item = item->bScopeItem != FALSE;
  if ((item->mask & RDI_STR) != 0) {
    // MMC_CALLBACK is the pointer value -1, so it must be recognised by comparison before the
    // string is copied; reading through it would fault.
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

// The column argument is ignored and the whole row goes. Later rows move down one index, but their
// handles still find them.
HRESULT ConsoleObject::DeleteItem(HRESULTITEM item, int) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const auto at = FindRow(item);
  if (at == m_rows.end()) return E_INVALIDARG;
  m_rows.erase(at);
  return S_OK;
}

// Scans in insertion order, so the earliest row wins when cookies repeat. With no match the caller
// gets handle 0 and E_FAIL.
HRESULT ConsoleObject::FindItemByLParam(LPARAM lParam, HRESULTITEM* item) {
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

HRESULT ConsoleObject::DeleteAllRsltItems() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_rows.clear();
  return S_OK;
}

// Only the fields named in mask change. A row stores a single string, column 0's; a text for
// another column is skipped and the call still returns S_OK.
HRESULT ConsoleObject::SetItem(LPRESULTDATAITEM item) {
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

HRESULT ConsoleObject::GetItem(LPRESULTDATAITEM item) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto at = m_rows.end();
  // A nonzero handle takes precedence over the index. With itemID 0, RDI_INDEX and three rows,
  // nIndex 2 finds the third row, while 3 gives E_INVALIDARG.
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

// Works through repeated calls with the same structure: a hit leaves its index in nIndex and the
// next call starts one past it. With five rows, nIndex -1 starts at row 0, and nIndex 4 starts at
// 5, which ends the walk with S_FALSE.
HRESULT ConsoleObject::GetNextItem(LPRESULTDATAITEM item) {
  if (item == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const int start = item->nIndex < 0 ? 0 : item->nIndex + 1;
  const bool by_state = (item->mask & RDI_STATE) != 0;
  for (std::size_t i = static_cast<std::size_t>(start); i < m_rows.size(); ++i) {
    // One shared bit is enough: row state 0x3 passes a wanted 0x2. A wanted state of 0 matches no
    // row.
    if (by_state && (m_rows[i].state & item->nState) == 0) continue;
    // Describe overwrites nState with the row's full state, so the wanted bits are put back
    // afterwards; otherwise a search for 0x2 that met 0x3 would go on as a search for 0x3.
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

HRESULT ConsoleObject::ModifyItemState(int index, HRESULTITEM item, UINT add, UINT remove) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto at = item != 0 ? FindRow(item) : m_rows.end();
  if (item == 0 && index >= 0 && static_cast<std::size_t>(index) < m_rows.size()) at = m_rows.begin() + index;
  if (at == m_rows.end()) return E_INVALIDARG;
  // Removal comes first, so a bit in both masks ends up set. State 0x5 with remove 0x1 and add 0x2
  // becomes 0x4, then 0x6.
  at->state = (at->state & ~remove) | add;
  return S_OK;
}

HRESULT ConsoleObject::SetViewMode(LONG mode) {
  m_view_mode = mode;
  return S_OK;
}

HRESULT ConsoleObject::GetViewMode(LONG* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = m_view_mode;
  return S_OK;
}

HRESULT ConsoleObject::UpdateItem(HRESULTITEM item) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const auto at = FindRow(item);
  if (at == m_rows.end()) return E_INVALIDARG;
  // Counting is all that is needed here, because callback texts are not cached: the next
  // ResultText asks the snap-in again.
  ++at->updates;
  return S_OK;
}

HRESULT ConsoleObject::InsertColumn(int column, LPCWSTR title, int format, int width) {
  if (title == nullptr) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_selected == 0) return E_UNEXPECTED;
  // An index equal to the column count appends; a lower one pushes the later columns right.
  if (column < 0 || static_cast<std::size_t>(column) > m_columns.size()) return E_INVALIDARG;
  m_columns.insert(m_columns.begin() + column, Column{title, format, width});
  return S_OK;
}

HRESULT ConsoleObject::DeleteColumn(int column) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!HasColumn(column)) return E_INVALIDARG;
  m_columns.erase(m_columns.begin() + column);
  return S_OK;
}

HRESULT ConsoleObject::SetColumnText(int column, LPCWSTR title) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!HasColumn(column) || title == nullptr) return E_INVALIDARG;
  m_columns[static_cast<std::size_t>(column)].title = title;
  return S_OK;
}

// On success the caller owns the copy and frees it with CoTaskMemFree; for a bad index *title has
// already been set to null.
HRESULT ConsoleObject::GetColumnText(int column, LPOLESTR* title) {
  if (title == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  *title = nullptr;
  if (!HasColumn(column)) return E_INVALIDARG;
  *title = CoTaskMemCopyText(m_columns[static_cast<std::size_t>(column)].title);
  return *title == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT ConsoleObject::SetColumnWidth(int column, int width) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!HasColumn(column)) return E_INVALIDARG;
  m_columns[static_cast<std::size_t>(column)].width = width;
  return S_OK;
}

HRESULT ConsoleObject::GetColumnWidth(int column, int* width) {
  if (width == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!HasColumn(column)) return E_INVALIDARG;
  *width = m_columns[static_cast<std::size_t>(column)].width;
  return S_OK;
}

// Call with m_mutex held, since row refers into m_rows. The handle and scope flag are written
// whatever the mask says, str carries only the callback mark or null, and nIndex is left to the
// caller.
void ConsoleObject::Describe(const ResultRow& row, LPRESULTDATAITEM item) {
  item->itemID = row.id;
  item->bScopeItem = row.scope_item ? TRUE : FALSE;
  if ((item->mask & RDI_STR) != 0) item->str = row.callback_text ? MMC_CALLBACK : nullptr;
  if ((item->mask & RDI_IMAGE) != 0) item->nImage = row.image;
  if ((item->mask & RDI_STATE) != 0) item->nState = row.state;
  if ((item->mask & RDI_PARAM) != 0) item->lParam = row.cookie;
  if ((item->mask & RDI_INDENT) != 0) item->iIndent = row.indent;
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

// ResultRows and FindResult walk this copy without holding the lock; a row deleted meanwhile reads
// as empty text.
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
    // The lock covers only the copying of the row's data. GetDisplayInfo is called after it is
    // released, so other threads can reach the console while the snap-in works.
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
    // Without columns a row still gives its column 0 text: three rows and no columns make three
    // lists of one text.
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

// Changes state bits only and sends no notification. The handle is checked before the loop, so an
// unknown one leaves the present selection as it was.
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

}  // namespace platform::mmc
