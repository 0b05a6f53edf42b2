// Running a directory search: each root is bound through the search interface,
// the filter runs over its children or subtree, and every row becomes one
// record (answering "GUID", "DN" and "Class", with a display name). Columns are
// read by name per row, so a row lacking a column loses nothing else. A stop
// ends the search with 16000214 and the list as it was: it holds every row or
// none of this search's rows. A list that holds records counts as searched.
#include "directory/search/search_run.h"

#include <cstring>

#include "core/binary/guid.h"
#include "core/strings/distinguished_name.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"
#include "platform/adsi/adsi.h"

namespace {

// The result list grows by this many records at a time.
constexpr INT kGrowBy = 100;

// Releases a column when it goes out of scope.
class ColumnGuard {
 public:
  ColumnGuard(IDirectorySearch* search, ADS_SEARCH_COLUMN& column) : m_search(search), m_column(column) {}
  ~ColumnGuard() { m_search->FreeColumn(&m_column); }
  ColumnGuard(const ColumnGuard&) = delete;
  ColumnGuard& operator=(const ColumnGuard&) = delete;

 private:
  IDirectorySearch* m_search;
  ADS_SEARCH_COLUMN& m_column;
};

bool IsTextType(ADSTYPE type) {
  switch (type) {
    case ADSTYPE_DN_STRING:
    case ADSTYPE_CASE_EXACT_STRING:
    case ADSTYPE_CASE_IGNORE_STRING:
    case ADSTYPE_PRINTABLE_STRING:
    case ADSTYPE_NUMERIC_STRING:
    case ADSTYPE_OBJECT_CLASS: return true;
    default: return false;
  }
}

// The text of a column: one value, or for "objectClass" the last (most
// specific) one. FALSE with the error on the reporter.
BOOL ColumnText(CVOKErrors& reporter, const ADS_SEARCH_COLUMN& column, CString& out) {
  out.Empty();
  if (column.pADsValues == nullptr || column.dwNumValues == 0) return reporter.ErrorFailNullObject();
  const bool objectClass =
      column.pszAttrName != nullptr && IsEqualTextNoCase(CString(column.pszAttrName), CString(u"objectClass"));
  if (column.dwNumValues > 1 && !objectClass) return reporter.ErrorFailNullObject();
  const ADSVALUE& value = column.pADsValues[column.dwNumValues - 1];
  if (!IsTextType(value.dwType)) return reporter.ErrorFailNullObject();
  // Every text member of the value shares one place.
  out = CString(value.CaseIgnoreString);
  return TRUE;
}

// A record's value object of the name, when it is of the class.
template <class T>
T* RecordValue(CVOKInfoBlockAssociated* record, const char16_t* name) {
  return DYNAMIC_DOWNCAST(T, record->GetValue(CString(name)));
}

// Reads the current row into the record; FALSE with the errors on the
// reporter.
BOOL ReadRow(CVOKErrors& reporter, IDirectorySearch* search, ADS_SEARCH_HANDLE handle,
             const std::vector<CString>& columns, CVOKInfoBlockAssociated* record) {
  if (record == nullptr) return reporter.ErrorFail();
  auto* guid = RecordValue<CVOKGUID>(record, u"GUID");
  auto* dn = RecordValue<CVOKString>(record, u"DN");
  auto* objectClass = RecordValue<CVOKString>(record, u"Class");
  if (guid == nullptr || dn == nullptr || objectClass == nullptr) return reporter.ErrorFail();
  CString displayName;
  for (const CString& name : columns) {
    ADS_SEARCH_COLUMN column{};
    std::u16string nameText(name.view());
    const HRESULT result = search->GetColumn(handle, nameText.data(), &column);
    if (IsFailedResult(result)) continue;  // the row lacks the attribute
    ColumnGuard guard(search, column);
    if (column.pszAttrName == nullptr || column.pADsValues == nullptr || column.dwNumValues == 0) {
      return reporter.ErrorFailNullObject();
    }
    const CString attribute(column.pszAttrName);
    if (IsEqualTextNoCase(attribute, CString(u"objectGUID"))) {
      const ADSVALUE& value = column.pADsValues[0];
      if (value.dwType != ADSTYPE_OCTET_STRING || value.OctetString.lpValue == nullptr ||
          value.OctetString.dwLength != sizeof(GUID)) {
        return reporter.ErrorFailNullObject();
      }
      GUID bytes{};
      std::memcpy(&bytes, value.OctetString.lpValue, sizeof(GUID));
      *guid = CVOKGUID(bytes);
    } else if (IsEqualTextNoCase(attribute, CString(u"distinguishedName"))) {
      CString text;
      if (!ColumnText(reporter, column, text)) return FALSE;
      *dn = text;
    } else if (IsEqualTextNoCase(attribute, CString(u"displayName"))) {
      if (!ColumnText(reporter, column, displayName)) return FALSE;
    } else if (IsEqualTextNoCase(attribute, CString(u"objectClass"))) {
      CString text;
      if (!ColumnText(reporter, column, text)) return FALSE;
      *objectClass = text;
    }
  }
  if (displayName.IsEmpty()) displayName = ADDNFirstValue(dn->GetCString());
  if (displayName.IsEmpty()) displayName = dn->GetCString();
  if (displayName.IsEmpty() && !guid->IsEmpty()) {
    CVOKString text;
    guid->GetDisplayText(text);
    displayName = text.GetCString();
  }
  record->m_displayName = displayName;
  if (dn->IsEmpty() || guid->IsEmpty()) return reporter.ErrorFailNullObject();
  return TRUE;
}

// Reads every row of the open search into the list from `first` on.
BOOL ReadRows(CVOKAction* action, CVOKADPtrIDirectorySearch& holder, const std::vector<CString>& columns,
              CVOKInfoBlocksAssociated* results) {
  auto* search = static_cast<IDirectorySearch*>(holder.GetTyped());
  const ADS_SEARCH_HANDLE handle = holder.GetSearchHandle();
  if (search == nullptr || handle == nullptr || results == nullptr) return action->ErrorFail();
  // A search run from any thread (a lookup filling a shared list): a thread
  // with no record of its own gets one for the walk, so only a stop asked of
  // it ends the walk.
  const CVOKThreadInfoScope thread;
  HRESULT result = search->GetFirstRow(handle);
  if (result == VOK_S_ADS_NOMORE_ROWS) return TRUE;
  if (IsFailedResult(result)) return ErrorFailADs(*action, result);
  INT index = results->GetCount();
  INT capacity = index;
  BOOL ok = TRUE;
  for (;;) {
    if (index >= capacity) {
      capacity = index + kGrowBy;
      if (!results->SetSize(capacity)) {
        ok = action->ErrorFail();
        break;
      }
    }
    if (!ReadRow(*action, search, handle, columns, results->GetAt(index))) {
      ok = FALSE;
      break;
    }
    ++index;
    if (action->CheckPauseAndStop()) {
      ok = action->ErrorFailCancelled();
      break;
    }
    result = search->GetNextRow(handle);
    if (result == VOK_S_ADS_NOMORE_ROWS) break;
    if (IsFailedResult(result)) {
      ok = ErrorFailADs(*action, result);
      break;
    }
  }
  results->SetSize(index);
  return ok;
}

}  // namespace

std::vector<CString> ADSearchColumnNames(CZIBVOKADSearchParms* parms) {
  std::vector<CString> names = {CString(u"distinguishedName"), CString(u"objectGUID"), CString(u"displayName"),
                                CString(u"objectClass")};
  if (parms == nullptr) return names;
  const CVOKArrayLPWSTR& extra = parms->GetExtraPropsWanted();
  for (INT i = 0; i < extra.GetCount(); ++i) {
    const CString name = extra.GetAt(i).GetCString();
    if (name.IsEmpty()) continue;
    bool known = false;
    for (const CString& present : names) known = known || IsEqualTextNoCase(present, name);
    if (!known) names.push_back(name);
  }
  return names;
}

BOOL ADSearchUnder(CVOKAction* action, CZIBVOKADObject* root, CZIBVOKADSearchParms* parms,
                   CVOKInfoBlocksAssociated* results) {
  if (action == nullptr) return FALSE;
  if (root == nullptr || parms == nullptr || results == nullptr) return action->ErrorFail();
  CVOKString filter;
  if (!parms->BuildFilter(filter)) return action->ErrorFailFrom(parms);
  if (filter.IsEmpty()) return action->ErrorFail();
  CVOKADPtrIDirectorySearch holder;
  if (!ADBindObject(action, root, holder)) return FALSE;
  auto* search = static_cast<IDirectorySearch*>(holder.GetTyped());
  if (search == nullptr) return action->ErrorFail();
  ADS_SEARCHPREF_INFO preferences[2] = {};
  preferences[0].dwSearchPref = ADS_SEARCHPREF_SEARCH_SCOPE;
  preferences[0].vValue.dwType = ADSTYPE_INTEGER;
  preferences[0].vValue.Integer = parms->GetIncludeSubcontainers() ? ADS_SCOPE_SUBTREE : ADS_SCOPE_ONELEVEL;
  preferences[1].dwSearchPref = ADS_SEARCHPREF_PAGESIZE;
  preferences[1].vValue.dwType = ADSTYPE_INTEGER;
  preferences[1].vValue.Integer = CZIBVOKADSearchParms::kPageSize;
  HRESULT result = search->SetSearchPreference(preferences, 2);
  if (IsFailedResult(result)) return ErrorFailADs(*action, result);
  const std::vector<CString> columns = ADSearchColumnNames(parms);
  std::vector<std::u16string> columnTexts;
  std::vector<LPWSTR> columnPointers;
  columnTexts.reserve(columns.size());
  for (const CString& column : columns) columnTexts.emplace_back(column.view());
  for (std::u16string& text : columnTexts) columnPointers.push_back(text.data());
  std::u16string filterText(filter.GetCString().view());
  ADS_SEARCH_HANDLE handle = nullptr;
  result = search->ExecuteSearch(filterText.data(), columnPointers.data(), static_cast<DWORD>(columnPointers.size()),
                                 &handle);
  if (IsFailedResult(result)) return ErrorFailADs(*action, result);
  if (handle == nullptr) return action->ErrorFailNullObject();
  holder.SetSearchHandle(handle);
  return ReadRows(action, holder, columns, results);
}

BOOL ADSearchRun(CVOKAction* action, CZIBVOKADSearchParms* parms, CVOKInfoBlocksAssociated* results) {
  if (action == nullptr) return FALSE;
  if (parms == nullptr || results == nullptr) return action->ErrorFail();
  if (results->GetCount() > 0) return TRUE;
  if (VOKFindByLookup(action, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE) == nullptr) {
    return action->ErrorPropagate();
  }
  CZIBVOKADObjects& roots = parms->GetRoots();
  if (!roots.HasSubBlocksOfDeclaredClass(TRUE)) return action->ErrorFail();
  for (INT i = 0; i < roots.GetSubBlockCount(); ++i) {
    CZIBVOKADObject* root = ADObjectFrom(roots.GetSubBlockAt(i));
    if (root == nullptr) continue;
    if (!ADSearchUnder(action, root, parms, results)) {
      // A search that did not end leaves no rows behind.
      results->SetSize(0);
      return FALSE;
    }
  }
  return TRUE;
}
