// Paged searches below a directory object: each search handle pages on a
// connection of its own and reads one page at a time.
#include <cstring>

#include "platform/adsi/object_internal.h"

namespace platform::adsi {

// Runs LDAP searches below a directory object and hands out the results row by row and column by
// column. ExecuteSearch copies the object's preferences into a SearchState, takes a connection and
// loads the first page; the state's address becomes the handle, and m_searches records which
// handles are open. The row calls move an index through the page held, and GetNextRow calls
// FetchPage when that page is used up. The column calls read the row under the index and copy it
// out. EndPaging tells the server to drop an unfinished search, and CloseSearchHandle frees the
// state.
struct SearchState {
  std::shared_ptr<Connection> connection;
  std::string base;
  std::string filter;
  int scope = LDAP_SCOPE_SUBTREE;
  int pageSize = 1000;
  int sizeLimit = 0;
  int timeLimit = 0;
  std::vector<std::string> serverAttributes;  // empty: every user attribute
  bool wantDn = false;
  bool wantPath = false;
  bool wantName = false;
  // The server's mark for where the next page starts, sent back unchanged; empty asks for the
  // first page.
  std::string cookie;
  bool morePages = true;
  // GetFirstRow uses this count to tell whether the page held is still the first one.
  int pagesFetched = 0;
  // Running total over the pages read; the size limit is measured against it.
  size_t rowsRead = 0;
  // Once set, the row and column readers return the stored failure, and nothing here clears it
  // again.
  bool failed = false;
  HRESULT failure = S_OK;
  std::vector<Entry> page;
  long index = -1;        // the current row in the page; -1 before the first
  size_t nextColumn = 0;  // GetNextColumnName's position in the current row
};

namespace {

// Owns the memory a returned column points into. The values hold raw pointers into texts and
// bytes, so those two vectors must not reallocate once a value has been filled.
struct ColumnStorage {
  std::u16string name;
  std::vector<std::u16string> texts;
  std::vector<std::string> bytes;
  std::vector<ADSVALUE> values;
};

ADSTYPE TypeOfKind(ValueKind kind) {
  switch (kind) {
    case ValueKind::kDn: return ADSTYPE_DN_STRING;
    case ValueKind::kInteger: return ADSTYPE_INTEGER;
    case ValueKind::kBoolean: return ADSTYPE_BOOLEAN;
    case ValueKind::kOctet: return ADSTYPE_OCTET_STRING;
    case ValueKind::kTime: return ADSTYPE_UTC_TIME;
    case ValueKind::kSecurityDescriptor: return ADSTYPE_NT_SECURITY_DESCRIPTOR;
    // Kinds without a case of their own, plain strings among them, come out as text.
    default: return ADSTYPE_CASE_IGNORE_STRING;
  }
}

// Asks the server for the next page; the entries replace the page held.
HRESULT FetchPage(SearchState& state, const SchemaInfo& schema) {
  Connection& connection = *state.connection;
  std::vector<char*> names;
  // The array borrows the strings' memory and ends with a null pointer, as the LDAP call expects;
  // serverAttributes must not change until the search returns.
  for (const std::string& name : state.serverAttributes) names.push_back(const_cast<char*>(name.c_str()));
  names.push_back(nullptr);
  // Held to the end of the function, because reading the entries and the result controls uses the
  // same LDAP handle as the request.
  std::lock_guard<std::mutex> guard(connection.Lock());
  LDAP* ld = connection.Handle();
  berval cookie{static_cast<ber_len_t>(state.cookie.size()), state.cookie.data()};
  LDAPControl* pageControl = nullptr;
  // The 1 marks the control as critical: a server that cannot page must refuse the search instead
  // of ignoring the control.
  int code = ldap_create_page_control(ld, static_cast<ber_int_t>(state.pageSize),
                                      state.cookie.empty() ? nullptr : &cookie, 1, &pageControl);
  if (code != LDAP_SUCCESS) return HresultFromLdap(code);
  LDAPControl* controls[2] = {pageControl, nullptr};
  timeval timeout = connection.OperationTimeout();
  // The shorter time wins. With a connection timeout of 30000 ms, a limit of 5 gives 5 seconds,
  // while a limit of 60 leaves the 30 seconds in place.
  if (state.timeLimit > 0 && state.timeLimit * 1000 < connection.GetSettings().operationTimeoutMs) {
    timeout.tv_sec = state.timeLimit;
    timeout.tv_usec = 0;
  }
  int limit = 0;
  // Asks only for what is left of the caller's limit: with a limit of 1500 and 1000 rows read, the
  // next request is limited to 500.
  if (state.sizeLimit > 0) limit = state.sizeLimit - static_cast<int>(state.rowsRead);
  LDAPMessage* result = nullptr;
  CountRequest();
  code = ldap_search_ext_s(ld, state.base.c_str(), state.scope, state.filter.c_str(),
                           state.serverAttributes.empty() ? nullptr : names.data(), 0, controls, nullptr, &timeout,
                           limit, &result);
  ldap_control_free(pageControl);
  connection.NoteResult(code);
  // Reaching the limit the caller set is a normal end, and the rows that came with it are kept.
  // The same code without a caller's limit is a failure.
  const bool limited = code == LDAP_SIZELIMIT_EXCEEDED && state.sizeLimit > 0;
  if (code != LDAP_SUCCESS && !limited) {
    if (result != nullptr) ldap_msgfree(result);
    return HresultFromLdap(code);
  }
  // The old page is dropped only after the request has succeeded, so a failed fetch leaves it for
  // the caller to deal with.
  state.page.clear();
  state.index = -1;
  for (LDAPMessage* message = ldap_first_entry(ld, result); message != nullptr;
       message = ldap_next_entry(ld, message)) {
    Entry entry;
    char* dn = ldap_get_dn(ld, message);
    if (dn != nullptr) {
      entry.dn = dn;
      ldap_memfree(dn);
    }
    BerElement* position = nullptr;
    for (char* name = ldap_first_attribute(ld, message, &position); name != nullptr;
         name = ldap_next_attribute(ld, message, position)) {
      Attribute attribute;
      attribute.name = name;
      berval** values = ldap_get_values_len(ld, message, name);
      const bool classes = EqualsNoCaseAsciiBytes(attribute.name, "objectClass");
      for (int i = 0; values != nullptr && values[i] != nullptr; ++i) {
        std::string value(values[i]->bv_val, values[i]->bv_len);
        // The adObject class is left out of the values, so callers don't see it in objectClass.
        if (classes && EqualsNoCaseAsciiBytes(value, "adObject")) continue;
        attribute.values.push_back(std::move(value));
      }
      if (values != nullptr) ldap_value_free_len(values);
      ldap_memfree(name);
      // An attribute with no values left is still stored: GetNextColumnName lists it, while
      // GetColumn reports it as not set.
      entry.attributes.push_back(std::move(attribute));
    }
    if (position != nullptr) ber_free(position, 0);
    std::u16string display;
    // A DN that cannot be formatted is shown as the server sent it, so the row is not lost.
    if (!FormatDn(entry.dn, display)) display = FromUtf8(entry.dn);
    // The constructed columns go in after the server's own. GetColumn takes the last match, so
    // these win when the server also returned an attribute of the same name.
    if (state.wantDn) entry.attributes.push_back({"distinguishedName", {ToUtf8(display)}});
    if (state.wantPath) entry.attributes.push_back({"ADsPath", {ToUtf8(PathOfDn(display))}});
    if (state.wantName) entry.attributes.push_back({"name", {ToUtf8(FirstComponentValue(entry.dn))}});
    state.page.push_back(std::move(entry));
  }
  state.rowsRead += state.page.size();
  ++state.pagesFetched;
  // Assumes the end until a cookie proves otherwise: a missing paging response, or one that cannot
  // be parsed, ends the search here.
  state.morePages = false;
  if (!limited) {
    int resultCode = LDAP_SUCCESS;
    LDAPControl** returned = nullptr;
    code = ldap_parse_result(ld, result, &resultCode, nullptr, nullptr, nullptr, &returned, 0);
    if (code == LDAP_SUCCESS && returned != nullptr) {
      LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr);
      if (response != nullptr) {
        ber_int_t estimate = 0;
        berval next{0, nullptr};
        if (ldap_parse_pageresponse_control(ld, response, &estimate, &next) == LDAP_SUCCESS) {
          // The cookie is copied because the library's buffer is freed just below. An empty cookie
          // is the server's sign that this was the last page.
          state.cookie.assign(next.bv_val == nullptr ? "" : next.bv_val, next.bv_len);
          state.morePages = !state.cookie.empty();
          if (next.bv_val != nullptr) ber_memfree(next.bv_val);
        }
      }
    }
    if (returned != nullptr) ldap_controls_free(returned);
  }
  // Stops here because the remainder would otherwise reach 0 on the next request, and LDAP reads 0
  // as no limit.
  if (state.sizeLimit > 0 && state.rowsRead >= static_cast<size_t>(state.sizeLimit)) state.morePages = false;
  ldap_msgfree(result);
  (void)schema;
  return S_OK;
}

// Ends the server's side of a paged search that has pages left: a page
// request of size 0 with the cookie.
void EndPaging(SearchState& state) {
  // Without a cookie the server holds nothing to release, and a broken connection cannot carry the
  // request.
  if (!state.morePages || state.cookie.empty() || !state.connection || state.connection->Broken()) return;
  state.pageSize = 0;
  std::lock_guard<std::mutex> guard(state.connection->Lock());
  LDAP* ld = state.connection->Handle();
  berval cookie{static_cast<ber_len_t>(state.cookie.size()), state.cookie.data()};
  LDAPControl* pageControl = nullptr;
  if (ldap_create_page_control(ld, 0, &cookie, 0, &pageControl) != LDAP_SUCCESS) return;
  LDAPControl* controls[2] = {pageControl, nullptr};
  timeval timeout = state.connection->OperationTimeout();
  LDAPMessage* result = nullptr;
  CountRequest();
  const int code = ldap_search_ext_s(ld, state.base.c_str(), state.scope, state.filter.c_str(), nullptr, 0, controls,
                                     nullptr, &timeout, 0, &result);
  state.connection->NoteResult(code);
  ldap_control_free(pageControl);
  if (result != nullptr) ldap_msgfree(result);
  state.morePages = false;
}

}  // namespace

HRESULT DirectoryObject::SetSearchPreference(PADS_SEARCHPREF_INFO preferences, DWORD count) {
  // A null array is accepted when the count is 0; the call then changes nothing.
  if (preferences == nullptr && count > 0) return E_ADS_BAD_PARAMETER;
  bool errors = false;
  for (DWORD i = 0; i < count; ++i) {
    ADS_SEARCHPREF_INFO& preference = preferences[i];
    // Each entry gets its own status. Good entries take effect even when others in the same call
    // are refused, and the return value only says that some were.
    preference.dwStatus = ADS_STATUS_S_OK;
    const bool integer = preference.vValue.dwType == ADSTYPE_INTEGER;
    // Values above 0x7FFFFFFF turn negative in this cast and are refused by the range checks
    // below.
    const LONG value = integer ? static_cast<LONG>(preference.vValue.Integer) : 0;
    switch (preference.dwSearchPref) {
      case ADS_SEARCHPREF_SEARCH_SCOPE:
        if (!integer || value < 0 || value > 2) {
          preference.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
        } else {
          m_scope = value == ADS_SCOPE_BASE ? LDAP_SCOPE_BASE
                                            : (value == ADS_SCOPE_ONELEVEL ? LDAP_SCOPE_ONELEVEL : LDAP_SCOPE_SUBTREE);
        }
        break;
      case ADS_SEARCHPREF_PAGESIZE:
        if (!integer || value < 0) {
          preference.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
        } else {
          // Zero is stored as it is; ExecuteSearch turns it into a page size of 1000.
          m_pageSize = value;
        }
        break;
      case ADS_SEARCHPREF_SIZE_LIMIT:
        if (!integer || value < 0) {
          preference.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
        } else {
          m_sizeLimit = value;
        }
        break;
      // Both preferences set the same field, so the later one in the array wins.
      case ADS_SEARCHPREF_TIME_LIMIT:
      case ADS_SEARCHPREF_TIMEOUT:
        if (!integer || value < 0) {
          preference.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
        } else {
          m_timeLimit = value;
        }
        break;
      case ADS_SEARCHPREF_ASYNCHRONOUS:
      case ADS_SEARCHPREF_DEREF_ALIASES:
      case ADS_SEARCHPREF_ATTRIBTYPES_ONLY:
      case ADS_SEARCHPREF_PAGED_TIME_LIMIT:
      case ADS_SEARCHPREF_CHASE_REFERRALS:
      case ADS_SEARCHPREF_CACHE_RESULTS: break;  // accepted; results are read the same way
      default: preference.dwStatus = ADS_STATUS_INVALID_SEARCHPREF; break;
    }
    errors = errors || preference.dwStatus != ADS_STATUS_S_OK;
  }
  return errors ? S_ADS_ERRORSOCCURRED : S_OK;
}

HRESULT DirectoryObject::ExecuteSearch(LPWSTR filter, LPWSTR* attributes, DWORD count, PADS_SEARCH_HANDLE handle) {
  if (handle == nullptr) return E_ADS_BAD_PARAMETER;
  *handle = nullptr;
  if (!m_exists || m_rootDse) return E_ADS_OBJECT_UNBOUND;
  // A null list is allowed with a count of 0 or -1, and both then ask for all attributes. A list
  // that is not null with a count of 0 asks for none.
  if (attributes == nullptr && count != 0 && count != static_cast<DWORD>(-1)) return E_ADS_BAD_PARAMETER;
  auto state = std::make_unique<SearchState>();
  // The settings are copied, so preferences changed later affect new searches but not handles
  // already open.
  state->base = m_dn;
  state->scope = m_scope;
  state->pageSize = m_pageSize > 0 ? m_pageSize : 1000;
  state->sizeLimit = m_sizeLimit;
  state->timeLimit = m_timeLimit;
  std::string text = filter == nullptr || *filter == u'\0' ? std::string("(objectClass=*)") : ToUtf8(filter);
  // A bare term gets its parentheses here: cn=x becomes (cn=x).
  if (text.front() != '(') text = "(" + text + ")";
  state->filter = WidenCategoryTerms(text, m_schema->schemaNamingContext);
  if (attributes != nullptr && count != static_cast<DWORD>(-1)) {
    for (DWORD i = 0; i < count; ++i) {
      if (attributes[i] == nullptr) return E_ADS_BAD_PARAMETER;
      const std::string name = ToUtf8(attributes[i]);
      // These three names are not sent to the server; FetchPage builds their values from the
      // entry's DN.
      if (EqualsNoCaseAsciiBytes(name, "distinguishedName")) {
        state->wantDn = true;
      } else if (EqualsNoCaseAsciiBytes(name, "ADsPath")) {
        state->wantPath = true;
      } else if (EqualsNoCaseAsciiBytes(name, "name")) {
        state->wantName = true;
      } else {
        state->serverAttributes.push_back(name);
      }
    }
    // Only the constructed names: the server is asked for none of its own.
    if (state->serverAttributes.empty()) state->serverAttributes.push_back("1.1");
  } else {
    // The star covers user attributes only, so memberOf is named as well for servers that treat it
    // as operational.
    state->serverAttributes = {"*", "memberOf"};
    state->wantDn = state->wantPath = state->wantName = true;
  }
  HRESULT hr = ExclusiveConnection(m_settings, state->connection);
  if (FAILED(hr)) return hr;
  // The first page is read at once, so a bad filter or base fails this call and no handle is given
  // out.
  hr = FetchPage(*state, *m_schema);
  if (FAILED(hr)) return hr;
  // Ownership passes to m_searches as a raw pointer; CloseSearchHandle takes it back and deletes
  // it.
  SearchState* made = state.release();
  m_searches.insert(made);
  *handle = made;
  return S_OK;
}

HRESULT DirectoryObject::AbandonSearch(ADS_SEARCH_HANDLE handle) {
  // The handle is only compared with the open ones before it is used, so a value that is not in
  // the set is refused without being read.
  auto it = m_searches.find(static_cast<SearchState*>(handle));
  if (it == m_searches.end()) return E_ADS_BAD_PARAMETER;
  SearchState& state = **it;
  EndPaging(state);
  // The rows go but the handle stays registered, so it still has to be closed with
  // CloseSearchHandle.
  state.page.clear();
  state.index = 0;
  return S_OK;
}

HRESULT DirectoryObject::GetFirstRow(ADS_SEARCH_HANDLE handle) {
  auto it = m_searches.find(static_cast<SearchState*>(handle));
  if (it == m_searches.end()) return E_ADS_BAD_PARAMETER;
  SearchState& state = **it;
  if (state.failed) return state.failure;
  // When only one page has been fetched, its rows are still in memory and moving the index back is
  // enough.
  if (state.pagesFetched > 1) {
    // Back to the start: the search is asked for again.
    EndPaging(state);
    state.cookie.clear();
    state.morePages = true;
    state.rowsRead = 0;
    state.pagesFetched = 0;
    const HRESULT hr = FetchPage(state, *m_schema);
    if (FAILED(hr)) {
      state.failed = true;
      state.failure = hr;
      return hr;
    }
  }
  // One step before the first row, so that GetNextRow lands on row 0, or looks further when the
  // page is empty.
  state.index = -1;
  return GetNextRow(handle);
}

HRESULT DirectoryObject::GetNextRow(ADS_SEARCH_HANDLE handle) {
  auto it = m_searches.find(static_cast<SearchState*>(handle));
  if (it == m_searches.end()) return E_ADS_BAD_PARAMETER;
  SearchState& state = **it;
  if (state.failed) return state.failure;
  // A new row starts its column names from the beginning.
  state.nextColumn = 0;
  if (state.index + 1 < static_cast<long>(state.page.size())) {
    ++state.index;
    return S_OK;
  }
  // A loop and not a single fetch, because a server may send a page without entries and still have
  // more to follow.
  while (state.morePages) {
    // A failure while fetching fails the search: rows never end early as if
    // the search had finished.
    const HRESULT hr = FetchPage(state, *m_schema);
    if (FAILED(hr)) {
      state.failed = true;
      state.failure = hr;
      state.page.clear();
      return hr;
    }
    if (!state.page.empty()) {
      state.index = 0;
      return S_OK;
    }
  }
  // Parks the index just past the last row. After a page of 3 rows it is 3, so GetPreviousRow
  // returns to row 2, and the column calls find no row.
  state.index = static_cast<long>(state.page.size());
  return S_ADS_NOMORE_ROWS;
}

HRESULT DirectoryObject::GetPreviousRow(ADS_SEARCH_HANDLE handle) {
  auto it = m_searches.find(static_cast<SearchState*>(handle));
  if (it == m_searches.end()) return E_ADS_BAD_PARAMETER;
  SearchState& state = **it;
  if (state.failed) return state.failure;
  state.nextColumn = 0;
  // Steps back only within the page held; at its first row the index stays where it is.
  if (state.index <= 0) return S_ADS_NOMORE_ROWS;
  --state.index;
  return S_OK;
}

HRESULT DirectoryObject::GetNextColumnName(ADS_SEARCH_HANDLE handle, LPWSTR* name) {
  if (name == nullptr) return E_ADS_BAD_PARAMETER;
  *name = nullptr;
  auto it = m_searches.find(static_cast<SearchState*>(handle));
  if (it == m_searches.end()) return E_ADS_BAD_PARAMETER;
  SearchState& state = **it;
  if (state.failed) return state.failure;
  // Covers the index before the first row as well as the one past the last.
  if (state.index < 0 || state.index >= static_cast<long>(state.page.size())) return S_ADS_NOMORE_COLUMNS;
  const Entry& row = state.page[static_cast<size_t>(state.index)];
  if (state.nextColumn >= row.attributes.size()) return S_ADS_NOMORE_COLUMNS;
  const std::u16string text = FromUtf8(row.attributes[state.nextColumn++].name);
  // Room for the text and its terminating zero: "cn" takes 3 units, 6 bytes. The block belongs to
  // the caller, who releases it with FreeADsMem.
  auto* memory = static_cast<LPWSTR>(AllocADsMem(static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))));
  if (memory == nullptr) return E_OUTOFMEMORY;
  std::memcpy(memory, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  *name = memory;
  return S_OK;
}

HRESULT DirectoryObject::GetColumn(ADS_SEARCH_HANDLE handle, LPWSTR name, PADS_SEARCH_COLUMN column) {
  if (column == nullptr || name == nullptr) return E_ADS_BAD_PARAMETER;
  // Cleared before anything can fail, so passing the column to FreeColumn after an error deletes a
  // null pointer. A column still in use must be freed before it is passed in again, or its storage
  // is lost.
  std::memset(column, 0, sizeof(*column));
  auto it = m_searches.find(static_cast<SearchState*>(handle));
  if (it == m_searches.end()) return E_ADS_BAD_PARAMETER;
  SearchState& state = **it;
  if (state.failed) return state.failure;
  if (state.index < 0 || state.index >= static_cast<long>(state.page.size())) return E_ADS_COLUMN_NOT_SET;
  const Entry& row = state.page[static_cast<size_t>(state.index)];
  const std::string wanted = ToUtf8(name);
  const Attribute* found = nullptr;
  for (const Attribute& attribute : row.attributes) {
    // There is no break: the last match counts, which prefers the constructed columns over the
    // server's.
    if (EqualsNoCaseAsciiBytes(attribute.name, wanted)) found = &attribute;
  }
  if (found == nullptr || found->values.empty()) return E_ADS_COLUMN_NOT_SET;
  ValueKind kind = m_schema->KindOf(found->name);
  // The path is built here and is not left to the schema's answer, so it is fixed as a string.
  if (EqualsNoCaseAsciiBytes(found->name, "ADsPath")) kind = ValueKind::kString;
  auto storage = std::make_unique<ColumnStorage>();
  storage->name = FromUtf8(found->name);
  // Reserving keeps push_back from moving the strings. A short string keeps its characters inside
  // the object, so a move would leave the pointers in the values dangling.
  storage->texts.reserve(found->values.size());
  storage->bytes.reserve(found->values.size());
  storage->values.resize(found->values.size());
  const ADSTYPE type = TypeOfKind(kind);
  for (size_t i = 0; i < found->values.size(); ++i) {
    const std::string& raw = found->values[i];
    ADSVALUE& value = storage->values[i];
    std::memset(&value, 0, sizeof(value));
    value.dwType = type;
    switch (type) {
      // Keeps the low 32 bits, so "-1" becomes 0xFFFFFFFF and reads as -1 again when taken as
      // signed.
      case ADSTYPE_INTEGER: value.Integer = static_cast<DWORD>(std::strtoll(raw.c_str(), nullptr, 10)); break;
      case ADSTYPE_BOOLEAN: value.Boolean = EqualsNoCaseAsciiBytes(raw, "TRUE") ? 1 : 0; break;
      case ADSTYPE_OCTET_STRING:
      case ADSTYPE_NT_SECURITY_DESCRIPTOR:
        storage->bytes.push_back(raw);
        value.OctetString.dwLength = static_cast<DWORD>(raw.size());
        value.OctetString.lpValue = reinterpret_cast<LPBYTE>(storage->bytes.back().data());
        break;
      case ADSTYPE_UTC_TIME:
        // Reads the digits by position: 20240131235900.0Z gives 2024, 1, 31, 23, 59, 0. The
        // fraction and zone are not read, and a shorter value leaves the time all zero.
        if (raw.size() >= 14) {
          auto number = [&](size_t at, size_t length) {
            return static_cast<WORD>(std::strtol(raw.substr(at, length).c_str(), nullptr, 10));
          };
          value.UTCTime.wYear = number(0, 4);
          value.UTCTime.wMonth = number(4, 2);
          value.UTCTime.wDay = number(6, 2);
          value.UTCTime.wHour = number(8, 2);
          value.UTCTime.wMinute = number(10, 2);
          value.UTCTime.wSecond = number(12, 2);
        }
        break;
      default: {
        std::u16string text;
        // FetchPage has already formatted this name, so it must not go through FormatDn a second
        // time.
        if (type == ADSTYPE_DN_STRING && EqualsNoCaseAsciiBytes(found->name, "distinguishedName")) {
          text = FromUtf8(raw);
        } else if (type != ADSTYPE_DN_STRING || !FormatDn(raw, text)) {
          text = FromUtf8(raw);
        }
        storage->texts.push_back(std::move(text));
        value.CaseIgnoreString = storage->texts.back().data();
        break;
      }
    }
  }
  column->pszAttrName = storage->name.data();
  column->dwADsType = type;
  column->pADsValues = storage->values.data();
  column->dwNumValues = static_cast<DWORD>(storage->values.size());
  // The storage now belongs to the column. It holds copies, so the column outlives the page and
  // the search handle until FreeColumn.
  column->hReserved = storage.release();
  return S_OK;
}

HRESULT DirectoryObject::FreeColumn(PADS_SEARCH_COLUMN column) {
  if (column == nullptr) return E_ADS_BAD_PARAMETER;
  // Only columns filled by GetColumn, or zeroed ones, may come here. Clearing the structure
  // afterwards makes a second call delete a null pointer.
  delete static_cast<ColumnStorage*>(column->hReserved);
  std::memset(column, 0, sizeof(*column));
  return S_OK;
}

HRESULT DirectoryObject::CloseSearchHandle(ADS_SEARCH_HANDLE handle) {
  auto it = m_searches.find(static_cast<SearchState*>(handle));
  if (it == m_searches.end()) return E_ADS_BAD_PARAMETER;
  std::unique_ptr<SearchState> state(*it);
  m_searches.erase(it);
  // Must come before the connection is given back, since the request that ends the paging goes
  // over that connection.
  EndPaging(*state);
  GiveBackConnection(std::move(state->connection));
  return S_OK;
}

}  // namespace platform::adsi
