// Tables of the mail library: an IMAPITable over a snapshot of a source's rows
// taken when it is made. SetColumns chooses the values each row shows, Restrict
// and SortTable are evaluated at once over every row, and QueryRows reads
// forward from the cursor, so later changes to the source never disturb a walk.
#include "platform/mapi/objects/mapi_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"

namespace platform {

// The list owns each array that AddRow had copied and frees it here. This is why the class cannot
// be copied: two lists would free the same arrays.
MapiRowList::~MapiRowList() {
  for (Row& row : m_rows) MAPIFreeBuffer(row.values);
}

// The row is appended only after its copy succeeds, so a failure leaves the list as it was. Rows
// are never removed or reordered, so a row number stays valid for the life of the list. A table
// made earlier does not show the new row, because it took its row count when it was made.
HRESULT MapiRowList::AddRow(ULONG count, const SPropValue* values) {
  LPSPropValue copy = nullptr;
  const HRESULT hr = CopyPropValues(count, values, &copy);
  if (FAILED(hr)) return hr;
  m_rows.push_back({count, copy});
  return S_OK;
}

ULONG MapiRowList::RowCount() { return static_cast<ULONG>(m_rows.size()); }

HRESULT MapiRowList::GetRow(ULONG row, ULONG count, const ULONG* tags, LPVOID chain, SPropValue* values) {
  if (row >= m_rows.size()) return MAPI_E_NOT_FOUND;
  const Row& source = m_rows[row];
  for (ULONG column = 0; column < count; ++column) {
    const ULONG tag = tags[column];
    const SPropValue* found = nullptr;
    // The search stops at the first match, so if a row holds the same tag twice, the earlier value
    // is returned.
    for (ULONG i = 0; i < source.count && found == nullptr; ++i) {
      const ULONG have = source.values[i].ulPropTag;
      // A typed tag must match in full: asking for 0x0037001E does not find a value stored as
      // 0x0037001F, but 0x00370000 (PT_UNSPECIFIED) finds either.
      if (have == tag || (PROP_TYPE(tag) == PT_UNSPECIFIED && PROP_ID(have) == PROP_ID(tag))) {
        found = &source.values[i];
      }
    }
    // A missing property is not an error of the call. Its slot gets a PT_ERROR value, so
    // values[column] still answers tags[column].
    if (found == nullptr) {
      values[column] = NotFoundValue(tag);
      continue;
    }
    const HRESULT hr = CopyPropValue(&values[column], *found, chain);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

namespace {

// The tags a restriction reads, for fetching only those.
void CollectTags(const SRestriction* restriction, int depth, std::vector<ULONG>* tags) {
  // The depth limit bounds the recursion on a deeply nested restriction. The root is depth 0, so
  // nodes down to depth 64 are read.
  if (restriction == nullptr || depth > 64) return;
  const auto& res = restriction->res;
  switch (restriction->rt) {
    case RES_AND:
      // A null child array is treated as empty, whatever its count says.
      for (ULONG i = 0; res.resAnd.lpRes != nullptr && i < res.resAnd.cRes; ++i) {
        CollectTags(&res.resAnd.lpRes[i], depth + 1, tags);
      }
      break;
    case RES_OR:
      for (ULONG i = 0; res.resOr.lpRes != nullptr && i < res.resOr.cRes; ++i) {
        CollectTags(&res.resOr.lpRes[i], depth + 1, tags);
      }
      break;
    case RES_NOT: CollectTags(res.resNot.lpRes, depth + 1, tags); break;
    case RES_CONTENT: tags->push_back(res.resContent.ulPropTag); break;
    case RES_PROPERTY: tags->push_back(res.resProperty.ulPropTag); break;
    case RES_COMPAREPROPS:
      tags->push_back(res.resCompareProps.ulPropTag1);
      tags->push_back(res.resCompareProps.ulPropTag2);
      break;
    case RES_BITMASK: tags->push_back(res.resBitMask.ulPropTag); break;
    case RES_SIZE: tags->push_back(res.resSize.ulPropTag); break;
    // An existence test is about the ID and not the type, so the type is cleared: 0x0037001F is
    // fetched as 0x00370000, which matches the property in whichever type the row has it.
    case RES_EXIST: tags->push_back(PROP_TAG(PT_UNSPECIFIED, PROP_ID(res.resExist.ulPropTag))); break;
    default: break;
  }
}

// One row's values for some tags, freed with the object.
class FetchedRow {
 public:
  FetchedRow() = default;
  ~FetchedRow() { MAPIFreeBuffer(m_values); }
  FetchedRow(const FetchedRow&) = delete;
  FetchedRow& operator=(const FetchedRow&) = delete;
  // SortTable keeps these objects in a vector, which needs them movable. Clearing the other
  // pointer leaves one owner, so the array is not freed twice.
  FetchedRow(FetchedRow&& other) noexcept : m_values(other.m_values), m_count(other.m_count) {
    other.m_values = nullptr;
  }

  // After success, values()[i] answers tags[i], a layout the comparison in SortTable relies on.
  // The object can be fetched into again, since the previous array is released first.
  HRESULT Fetch(MapiRowSource& source, ULONG row, const std::vector<ULONG>& tags) {
    MAPIFreeBuffer(m_values);
    m_values = nullptr;
    m_count = static_cast<ULONG>(tags.size());
    LPVOID block = nullptr;
    // A restriction may name no tags at all, for example an AND without children. Room for one
    // entry is then still requested, so the allocation is never of zero bytes.
    const std::size_t size = sizeof(SPropValue) * (tags.empty() ? 1 : tags.size());
    HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(size), &block);
    if (FAILED(hr)) return hr;
    std::memset(block, 0, size);
    // The block is handed to the object before GetRow runs, so the destructor frees it, with
    // whatever was chained to it, even when GetRow fails partway.
    m_values = static_cast<LPSPropValue>(block);
    hr = source.GetRow(row, m_count, tags.data(), block, m_values);
    if (FAILED(hr)) return hr;
    // A PT_UNSPECIFIED tag keeps the type the source gave; an existence test
    // looks by ID.
    return S_OK;
  }
  const SPropValue* values() const { return m_values; }
  ULONG count() const { return m_count; }

 private:
  LPSPropValue m_values = nullptr;
  ULONG m_count = 0;
};

// Two kinds of number are used here and must not be mixed. m_order and m_view hold source row
// numbers, and m_matches is indexed by them; the cursor and the bookmarks are positions within
// m_view. The table holds no values itself: they are fetched from the source by row number when a
// call needs them.
class CMapiTable : public MapiObject<IMAPITable> {
 public:
  CMapiTable(std::shared_ptr<MapiRowSource> source, std::vector<ULONG> columns)
      : m_source(std::move(source)), m_columns(std::move(columns)) {
    // The count is asked for once. The row numbers used later all lie below it, so rows added to
    // the source afterwards stay out of the table.
    m_rowCount = m_source->RowCount();
    m_order.resize(m_rowCount);
    std::iota(m_order.begin(), m_order.end(), 0u);
    m_matches.assign(m_rowCount, true);
    m_view = m_order;
  }

  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return NewMapiError(hResult, ulFlags, lppMAPIError);
  }
  HRESULT Advise(ULONG, LPMAPIADVISESINK, ULONG_PTR* lpulConnection) override {
    if (lpulConnection != nullptr) *lpulConnection = 0;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
  // Restrict and SortTable finish their work before they return, so no operation is ever pending
  // and the status is constant.
  HRESULT GetStatus(ULONG* lpulTableStatus, ULONG* lpulTableType) override {
    if (lpulTableStatus == nullptr || lpulTableType == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulTableStatus = TBLSTAT_COMPLETE;
    *lpulTableType = TBLTYPE_SNAPSHOT;
    return S_OK;
  }
  // The new list replaces the old one, while the view and the cursor stay put, so columns can be
  // changed in the middle of a walk. TBL_ASYNC and TBL_BATCH are accepted but make no difference.
  HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) override {
    if (const HRESULT fault = MapiInjectedFault("IMAPITable::SetColumns"); fault != S_OK) return fault;
    if (lpPropTagArray == nullptr || lpPropTagArray->cValues == 0) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~(TBL_ASYNC | TBL_BATCH)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    m_columns.assign(lpPropTagArray->aulPropTag, lpPropTagArray->aulPropTag + lpPropTagArray->cValues);
    return S_OK;
  }
  HRESULT QueryColumns(ULONG, LPSPropTagArray* lppPropTagArray) override {
    if (lppPropTagArray == nullptr) return MAPI_E_INVALID_PARAMETER;
    return NewPropTagArray(static_cast<ULONG>(m_columns.size()), m_columns.data(), lppPropTagArray);
  }
  // Counts the rows left by the restriction, not those of the source.
  HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override {
    if (lpulCount == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulCount = 0;
    if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPITable::GetRowCount"); fault != S_OK) return fault;
    *lpulCount = static_cast<ULONG>(m_view.size());
    return S_OK;
  }
  HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override {
    if (lplRowsSought != nullptr) *lplRowsSought = 0;
    if (const HRESULT fault = MapiInjectedFault("IMAPITable::SeekRow"); fault != S_OK) return fault;
    std::size_t start = 0;
    const HRESULT hr = Origin(bkOrigin, &start);
    if (FAILED(hr)) return hr;
    // The sum is made in 64 bits, so a large offset cannot overflow before it is clamped.
    const long long target = static_cast<long long>(start) + lRowCount;
    const long long clamped = std::clamp<long long>(target, 0, static_cast<long long>(m_view.size()));
    m_cursor = static_cast<std::size_t>(clamped);
    // Reports the distance really moved, negative for a move back. With 5 rows and the origin at
    // 2, asking for +10 lands on 5 and reports 3; asking for -10 lands on 0 and reports -2.
    if (lplRowsSought != nullptr) *lplRowsSought = static_cast<LONG>(clamped - static_cast<long long>(start));
    return S_OK;
  }
  HRESULT SeekRowApprox(ULONG ulNumerator, ULONG ulDenominator) override {
    if (ulDenominator == 0 || ulNumerator > ulDenominator) return MAPI_E_INVALID_PARAMETER;
    // The product is taken in 64 bits before the division, which rounds down: 1/3 of 10 rows gives
    // position 3.
    m_cursor = static_cast<std::size_t>(static_cast<unsigned long long>(m_view.size()) * ulNumerator / ulDenominator);
    return S_OK;
  }
  // The fraction is the cursor over the view's size, so passing it back to SeekRowApprox returns
  // to the same row of a view that is not empty.
  HRESULT QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator, ULONG* lpulDenominator) override {
    if (lpulRow == nullptr || lpulNumerator == nullptr || lpulDenominator == nullptr) {
      return MAPI_E_INVALID_PARAMETER;
    }
    *lpulRow = static_cast<ULONG>(m_cursor);
    *lpulNumerator = static_cast<ULONG>(m_cursor);
    *lpulDenominator = static_cast<ULONG>(m_view.size());
    return S_OK;
  }
  // Forward, the origin row itself is tested first. With 5 rows, a backward search from
  // BOOKMARK_END starts at position 4, and one from BOOKMARK_BEGINNING starts at -1 and finds
  // nothing. The cursor moves only on a match.
  HRESULT FindRow(LPSRestriction lpRestriction, BOOKMARK bkOrigin, ULONG ulFlags) override {
    if (lpRestriction == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~DIR_BACKWARD) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPITable::FindRow"); fault != S_OK) return fault;
    std::size_t start = 0;
    HRESULT hr = Origin(bkOrigin, &start);
    if (FAILED(hr)) return hr;
    std::vector<ULONG> tags;
    CollectTags(lpRestriction, 0, &tags);
    const bool backward = (ulFlags & DIR_BACKWARD) != 0;
    // Backward starts at the row before the origin.
    long long position = backward ? static_cast<long long>(start) - 1 : static_cast<long long>(start);
    while (position >= 0 && position < static_cast<long long>(m_view.size())) {
      FetchedRow row;
      hr = row.Fetch(*m_source, m_view[static_cast<std::size_t>(position)], tags);
      if (FAILED(hr)) return hr;
      bool match = false;
      hr = MatchRestriction(lpRestriction, row.count(), row.values(), &match);
      if (FAILED(hr)) return hr;
      if (match) {
        m_cursor = static_cast<std::size_t>(position);
        return S_OK;
      }
      position += backward ? -1 : 1;
    }
    return MAPI_E_NOT_FOUND;
  }
  // Each call tests all source rows afresh, so a restriction replaces the one before it instead of
  // narrowing it, and a null one brings every row back.
  HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) override {
    if ((ulFlags & ~(TBL_ASYNC | TBL_BATCH)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPITable::Restrict"); fault != S_OK) return fault;
    std::vector<bool> matches(m_rowCount, true);
    if (lpRestriction != nullptr) {
      std::vector<ULONG> tags;
      CollectTags(lpRestriction, 0, &tags);
      for (ULONG index = 0; index < m_rowCount; ++index) {
        FetchedRow row;
        HRESULT hr = row.Fetch(*m_source, index, tags);
        if (FAILED(hr)) return hr;
        bool match = false;
        hr = MatchRestriction(lpRestriction, row.count(), row.values(), &match);
        if (FAILED(hr)) return hr;
        matches[index] = match;
      }
    }
    // Stored only once every row has been tested, so a failure above leaves the old restriction,
    // view and cursor in force.
    m_matches = std::move(matches);
    Rebuild();
    return S_OK;
  }
  // A bookmark records a position in the view, not a particular row; Origin caps it if the view
  // has shrunk since.
  HRESULT CreateBookmark(BOOKMARK* lpbkPosition) override {
    if (lpbkPosition == nullptr) return MAPI_E_INVALID_PARAMETER;
    const BOOKMARK mark = m_nextBookmark++;
    m_bookmarks[mark] = m_cursor;
    *lpbkPosition = mark;
    return S_OK;
  }
  HRESULT FreeBookmark(BOOKMARK bkPosition) override {
    // The predefined bookmarks have no entry in the map, so freeing one succeeds and does nothing.
    if (bkPosition <= BOOKMARK_END) return S_OK;
    return m_bookmarks.erase(bkPosition) > 0 ? S_OK : MAPI_E_INVALID_BOOKMARK;
  }
  // Sorting starts from the source order, not from the current one, so successive sorts do not
  // build on each other and an empty set restores the source order. Rows hidden by the restriction
  // are sorted too, so a later Restrict can show them in place without sorting again.
  HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override {
    if (lpSortCriteria == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~(TBL_ASYNC | TBL_BATCH)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (lpSortCriteria->cCategories != 0) return MAPI_E_TOO_COMPLEX;
    if (const HRESULT fault = MapiInjectedFault("IMAPITable::SortTable"); fault != S_OK) return fault;
    std::vector<SSortOrder> sorts(lpSortCriteria->aSort, lpSortCriteria->aSort + lpSortCriteria->cSorts);
    for (const SSortOrder& sort : sorts) {
      if ((PROP_TYPE(sort.ulPropTag) & MV_FLAG) != 0) return MAPI_E_TOO_COMPLEX;
      if ((sort.ulOrder & ~(TABLE_SORT_DESCEND | TABLE_SORT_COMBINE)) != 0) return MAPI_E_INVALID_PARAMETER;
    }
    std::vector<ULONG> order(m_rowCount);
    std::iota(order.begin(), order.end(), 0u);
    if (!sorts.empty()) {
      std::vector<ULONG> tags;
      for (const SSortOrder& sort : sorts) tags.push_back(sort.ulPropTag);
      std::vector<FetchedRow> keys;
      keys.reserve(m_rowCount);
      // The keys are read once per row before sorting, so a failing GetRow can end the call here;
      // the comparison itself has no way to report an error. keys[n] belongs to source row n.
      for (ULONG index = 0; index < m_rowCount; ++index) {
        keys.emplace_back();
        const HRESULT hr = keys.back().Fetch(*m_source, index, tags);
        if (FAILED(hr)) return hr;
      }
      // The first key that differs decides. Rows equal on all keys return false both ways, and the
      // stable sort then leaves them in source order.
      std::stable_sort(order.begin(), order.end(), [&](ULONG a, ULONG b) {
        for (std::size_t i = 0; i < sorts.size(); ++i) {
          const SPropValue& x = keys[a].values()[i];
          const SPropValue& y = keys[b].values()[i];
          // A missing value sorts after every present one.
          const bool missingX = PROP_TYPE(x.ulPropTag) == PT_ERROR;
          const bool missingY = PROP_TYPE(y.ulPropTag) == PT_ERROR;
          int compare = 0;
          if (missingX != missingY) {
            compare = missingX ? 1 : -1;
          } else if (!missingX) {
            compare = ComparePropValues(x, y, true);
          }
          // The reversal also covers the missing-value result, so under a descending key the rows
          // lacking it come first.
          if ((sorts[i].ulOrder & TABLE_SORT_DESCEND) != 0) compare = -compare;
          if (compare != 0) return compare < 0;
        }
        return false;
      });
    }
    // Nothing is stored until all keys have been read, so a failed sort leaves the previous order
    // and cursor untouched.
    m_sorts = std::move(sorts);
    m_order = std::move(order);
    Rebuild();
    return S_OK;
  }
  // Returns the criteria of the last successful SortTable, or a set with no entries if there was
  // none. Categories are zero because SortTable refuses them. The set is a single block that the
  // caller frees.
  HRESULT QuerySortOrder(LPSSortOrderSet* lppSortCriteria) override {
    if (lppSortCriteria == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppSortCriteria = nullptr;
    LPVOID block = nullptr;
    const HRESULT hr = MAPIAllocateBuffer(CbNewSSortOrderSet(static_cast<ULONG>(m_sorts.size())), &block);
    if (FAILED(hr)) return hr;
    auto* set = static_cast<LPSSortOrderSet>(block);
    set->cSorts = static_cast<ULONG>(m_sorts.size());
    set->cCategories = 0;
    set->cExpanded = 0;
    std::copy(m_sorts.begin(), m_sorts.end(), set->aSort);
    *lppSortCriteria = set;
    return S_OK;
  }
  // Asking for more rows than remain is not an error. With 5 rows and the cursor at 3, a request
  // for 10 returns 2 and moves the cursor to 5; the next call returns S_OK with an empty set.
  HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override {
    if (lppRows == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppRows = nullptr;
    if (lRowCount < 0) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~TBL_NOADVANCE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPITable::QueryRows"); fault != S_OK) return fault;
    const std::size_t left = m_view.size() - std::min(m_cursor, m_view.size());
    const ULONG rows = static_cast<ULONG>(std::min<std::size_t>(left, static_cast<std::size_t>(lRowCount)));
    LPVOID block = nullptr;
    HRESULT hr = MAPIAllocateBuffer(CbNewSRowSet(rows), &block);
    if (FAILED(hr)) return hr;
    auto* set = static_cast<LPSRowSet>(block);
    // cRows counts the rows whose arrays exist so far, so that FreeProws can release a partly
    // built set.
    set->cRows = 0;
    const ULONG columns = static_cast<ULONG>(m_columns.size());
    for (ULONG i = 0; i < rows; ++i) {
      LPVOID values = nullptr;
      const std::size_t size = sizeof(SPropValue) * (columns == 0 ? 1 : columns);
      hr = MAPIAllocateBuffer(static_cast<ULONG>(size), &values);
      if (SUCCEEDED(hr)) {
        std::memset(values, 0, size);
        SRow& row = set->aRow[i];
        row.ulAdrEntryPad = 0;
        row.cValues = columns;
        row.lpProps = static_cast<LPSPropValue>(values);
        // Raised before GetRow, so that if it fails, FreeProws also frees this row's array. If the
        // allocation failed, the count still excludes the row.
        set->cRows = i + 1;
        hr = m_source->GetRow(m_view[m_cursor + i], columns, m_columns.data(), values, row.lpProps);
      }
      if (FAILED(hr)) {
        FreeProws(set);
        return hr;
      }
    }
    // The cursor moves only after all the rows were read, so a failed call can be repeated without
    // skipping any.
    if ((ulFlags & TBL_NOADVANCE) == 0) m_cursor += rows;
    *lppRows = set;
    return S_OK;
  }
  HRESULT Abort() override { return S_OK; }
  // SortTable refuses categories, so there are no headings to expand or collapse. The outputs are
  // still cleared, so a caller that ignores the error reads no stray values.
  HRESULT ExpandRow(ULONG, LPBYTE, ULONG, ULONG, LPSRowSet* lppRows, ULONG* lpulMoreRows) override {
    if (lppRows != nullptr) *lppRows = nullptr;
    if (lpulMoreRows != nullptr) *lpulMoreRows = 0;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT CollapseRow(ULONG, LPBYTE, ULONG, ULONG* lpulRowCount) override {
    if (lpulRowCount != nullptr) *lpulRowCount = 0;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT WaitForCompletion(ULONG, ULONG, ULONG* lpulTableStatus) override {
    if (lpulTableStatus != nullptr) *lpulTableStatus = TBLSTAT_COMPLETE;
    return S_OK;
  }
  HRESULT GetCollapseState(ULONG, ULONG, LPBYTE, ULONG* lpcbCollapseState, LPBYTE* lppbCollapseState) override {
    if (lpcbCollapseState != nullptr) *lpcbCollapseState = 0;
    if (lppbCollapseState != nullptr) *lppbCollapseState = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT SetCollapseState(ULONG, ULONG, LPBYTE, BOOKMARK* lpbkLocation) override {
    if (lpbkLocation != nullptr) *lpbkLocation = BOOKMARK_BEGINNING;
    return MAPI_E_NO_SUPPORT;
  }

 private:
  // Turns a bookmark into a position from 0 up to the view's size, where the size means just past
  // the last row. An unknown bookmark fails and leaves the position unset.
  HRESULT Origin(BOOKMARK origin, std::size_t* position) const {
    switch (origin) {
      case BOOKMARK_BEGINNING: *position = 0; return S_OK;
      case BOOKMARK_CURRENT: *position = std::min(m_cursor, m_view.size()); return S_OK;
      case BOOKMARK_END: *position = m_view.size(); return S_OK;
      default: {
        const auto found = m_bookmarks.find(origin);
        if (found == m_bookmarks.end()) return MAPI_E_INVALID_BOOKMARK;
        *position = std::min(found->second, m_view.size());
        return S_OK;
      }
    }
  }

  // The rows shown: the sort order, less the rows the restriction drops; the
  // cursor goes back to the first row.
  void Rebuild() {
    m_view.clear();
    // For example, order 2, 0, 1 with row 0 not matching gives the view 2, 1.
    for (ULONG index : m_order) {
      if (m_matches[index]) m_view.push_back(index);
    }
    m_cursor = 0;
  }

  std::shared_ptr<MapiRowSource> m_source;
  std::vector<ULONG> m_columns;
  ULONG m_rowCount = 0;
  std::vector<ULONG> m_order;
  std::vector<bool> m_matches;
  std::vector<ULONG> m_view;
  // Kept only for QuerySortOrder; the order itself lives in m_order.
  std::vector<SSortOrder> m_sorts;
  std::size_t m_cursor = 0;
  std::map<BOOKMARK, std::size_t> m_bookmarks;
  // Starting past BOOKMARK_END keeps new bookmarks apart from the predefined ones.
  BOOKMARK m_nextBookmark = BOOKMARK_END + 1;
};

}  // namespace

// With null columns the table starts with none, and QueryRows returns rows without values until
// SetColumns is called. The table shares ownership of the source, so the caller may let go of it.
HRESULT CreateMapiTable(std::shared_ptr<MapiRowSource> source, const SPropTagArray* columns, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  *table = nullptr;
  if (source == nullptr) return MAPI_E_INVALID_PARAMETER;
  std::vector<ULONG> tags;
  if (columns != nullptr) tags.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
  *table = new (std::nothrow) CMapiTable(std::move(source), std::move(tags));
  return *table == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

}  // namespace platform
