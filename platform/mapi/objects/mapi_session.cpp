// Sessions over a profile's stores, the address book, and the logon. A one-off
// entry ID is the provider UID, a kind byte 0x10 and "name\ntype\naddress" as
// UTF-8. Names resolve against the directory's mail recipients through a filter
// whose values are escaped, so a name cannot change what the filter asks; an
// ambiguous name is told from an unknown one.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/adsi/adsi.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/mapi_internal.h"
#include "platform/mapi/objects/mapi_prop_base.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/objects/mapi_store_internal.h"
#include "platform/mapi/objects/mapi_table.h"
#include "platform/security/secrets.h"
#include "platform/win32/ascii.h"
#include "platform/win32/paths.h"
#include "platform/win32/hex.h"

namespace platform {

namespace {

// Rebuilds a store's entry ID from its profile fields: server and mailbox, organisation, or
// archive path, depending on the kind. GetMsgStoresTable publishes this ID, and OpenEntry and
// Store build it again to recognise a profile store, so all three must keep using this one
// function. A kind outside the three cases gives an empty string.
std::string StoreEntryId(const ProfileStore& store) {
  switch (store.kind) {
    case ProfileStore::Kind::kMailbox: return MakeMailboxStoreEntryId(store.server, store.mailbox);
    case ProfileStore::Kind::kPublicFolders: return MakePublicFoldersStoreEntryId(store.organisation);
    case ProfileStore::Kind::kArchive: return MakeArchiveStoreEntryId(store.path);
  }
  return std::string();
}

// Picks the provider UID that goes with a store kind. GetMsgStoresTable reads 16 bytes through the
// returned pointer. A value outside the enumeration falls back to the private store's UID, so the
// result does not depend on the switch being complete.
const BYTE* ProviderOf(StoreKind kind) {
  switch (kind) {
    case StoreKind::kMailbox: return PrivateStoreProvider();
    case StoreKind::kPublicFolders: return PublicStoreProvider();
    case StoreKind::kArchive: return ArchiveStoreProvider();
  }
  return PrivateStoreProvider();
}

// The one-off entry ID of an address: the provider UID, a kind byte 0x10,
// then "name\naddress type\naddress" as UTF-8.
std::string OneOffEntryId(const std::u16string& name, const std::u16string& type, const std::u16string& address) {
  // The ID opens with four zero flag bytes, as MAPI entry IDs do. With the 16-byte UID and the two
  // bytes after it, the text starts at offset 22.
  std::string id(4, '\0');
  id.append(reinterpret_cast<const char*>(MapiProviderUid().ab), sizeof(MAPIUID));
  id.push_back(1);
  id.push_back(0x10);
  for (const std::u16string* part : {&name, &type, &address}) {
    for (char16_t c : *part) {
      // Addresses and names of the directory: kept as UTF-8.
      if (c < 0x80) {
        id.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F
        // is 0x29.
        id.push_back(static_cast<char>(0xC0 | (c >> 6)));
        id.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
        id.push_back(static_cast<char>(0xE0 | (c >> 12)));
        id.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        id.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    id.push_back('\n');
  }
  // The loop ends each part with a newline, but the format only separates them, so the last one
  // comes off. An empty name still leaves its newline in front of the type, which keeps the three
  // parts countable.
  id.pop_back();
  return id;
}

// An Internet address: one "@" with text on both sides, no space.
bool LooksLikeAddress(const std::u16string& text) {
  const std::size_t at = text.find(u'@');
  // Turns down a missing "@", one at the start and one at the end: in "a@" the sign is at 1 and
  // the size is 2, so at + 1 reaches the size.
  if (at == std::u16string::npos || at == 0 || at + 1 >= text.size()) return false;
  if (text.find(u'@', at + 1) != std::u16string::npos) return false;
  for (char16_t c : text) {
    // The comparison takes in the control characters below the space as well, so a tab or a
    // newline also disqualifies the text. A newline would otherwise break up the parts of a
    // one-off entry ID.
    if (c <= u' ') return false;
  }
  return true;
}

// A value for an LDAP filter: the characters a filter gives meaning to are
// escaped, so a name cannot change what the filter asks.
std::u16string FilterValue(const std::u16string& text) {
  std::u16string escaped;
  for (char16_t c : text) {
    // Each of these becomes a backslash and two hex digits, so "*" (0x2A) turns into "\2a" and a
    // null into "\00". Two digits are enough because all five characters lie below 0x80. The
    // backslash has to be in the list, or text that already holds "\2a" would be read as an
    // escape.
    if (c == u'*' || c == u'(' || c == u')' || c == u'\\' || c == 0) {
      escaped += u'\\';
      escaped += static_cast<char16_t>(platform::HexDigit((c >> 4) & 15, platform::HexCase::kLower));
      escaped += static_cast<char16_t>(platform::HexDigit(c & 15, platform::HexCase::kLower));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// A directory entry an address-book name stands for.
struct DirectoryMatch {
  // May be empty when the entry has no display name; ResolveName then shows the address. The
  // address is never empty in a match that FindInDirectory returns.
  std::u16string display_name;
  std::u16string address;
};

// Reads the first value of a column in the current row as text. A column that is absent, cannot be
// read or is not of a text type gives an empty string, so callers cannot tell these cases apart.
std::u16string ColumnText(IDirectorySearch* search, ADS_SEARCH_HANDLE handle, const char16_t* name) {
  ADS_SEARCH_COLUMN column{};
  // GetColumn takes a writable name, so it gets a local copy rather than the literal.
  std::u16string attribute(name);
  if (search->GetColumn(handle, attribute.data(), &column) != S_OK) return std::u16string();
  std::u16string text;
  // The value is a union, so the type decides whether CaseIgnoreString is a pointer at all. For an
  // integer or boolean column the same bytes hold a number, and following them as a string would
  // read from a meaningless address.
  if (column.dwNumValues > 0 && column.pADsValues != nullptr && column.pADsValues[0].CaseIgnoreString != nullptr &&
      column.dwADsType != ADSTYPE_OCTET_STRING && column.dwADsType != ADSTYPE_INTEGER &&
      column.dwADsType != ADSTYPE_BOOLEAN && column.dwADsType != ADSTYPE_LARGE_INTEGER) {
    text = column.pADsValues[0].CaseIgnoreString;
  }
  // The text has to be copied out before this, since the column's values belong to the search and
  // go away here.
  search->FreeColumn(&column);
  return text;
}

// The directory's mail recipients whose name, account or address is the
// text (at most two: enough to tell one from many). False when the
// directory cannot be asked.
bool FindInDirectory(const std::u16string& text, std::vector<DirectoryMatch>* matches) {
  matches->clear();
  IADs* root = nullptr;
  // RootDSE names the domain the host belongs to, so no server or domain has to be configured. Its
  // defaultNamingContext is the distinguished name that the search below starts from.
  if (FAILED(ADsGetObject(u"LDAP://RootDSE", IID_IADs, reinterpret_cast<void**>(&root)))) return false;
  VARIANT context;
  VariantInit(&context);
  const HRESULT got = root->Get(u"defaultNamingContext", &context);
  root->Release();
  if (FAILED(got) || context.vt != VT_BSTR || context.bstrVal == nullptr) {
    VariantClear(&context);
    return false;
  }
  std::u16string path = u"LDAP://";
  for (const char16_t* c = context.bstrVal; *c != 0; ++c) {
    // A "/" separates the parts of an ADSI path, so one inside the distinguished name needs a
    // backslash: "OU=A/B,DC=x" becomes "OU=A\/B,DC=x".
    if (*c == u'/') path += u'\\';
    path += *c;
  }
  VariantClear(&context);
  IDirectorySearch* search = nullptr;
  if (FAILED(ADsGetObject(path.c_str(), IID_IDirectorySearch, reinterpret_cast<void**>(&search)))) return false;
  const std::u16string value = FilterValue(text);
  // An entry must have a mail attribute and match the text exactly in one of five attributes. The
  // proxyAddresses values carry their address type in front, hence the "smtp:" prefix there. The
  // text goes in only through FilterValue, which also keeps a "*" typed by a user from acting as a
  // wildcard.
  std::u16string filter = u"(&(mail=*)(|(displayName=" + value + u")(cn=" + value + u")(sAMAccountName=" + value +
                          u")(mail=" + value + u")(proxyAddresses=smtp:" + value + u")))";
  char16_t displayName[] = u"displayName", mail[] = u"mail";
  LPWSTR attributes[] = {displayName, mail};
  ADS_SEARCH_HANDLE handle = nullptr;
  HRESULT hr = search->ExecuteSearch(filter.data(), attributes, 2, &handle);
  bool asked = SUCCEEDED(hr);
  if (asked) {
    // Stops at the second usable match, as callers only ask for none, one or several. A row
    // without a readable address is passed over and does not count towards the two.
    for (hr = search->GetFirstRow(handle); hr == S_OK && matches->size() < 2; hr = search->GetNextRow(handle)) {
      DirectoryMatch match;
      match.display_name = ColumnText(search, handle, u"displayName");
      match.address = ColumnText(search, handle, u"mail");
      if (!match.address.empty()) matches->push_back(match);
    }
    // Running out of rows is a success code other than S_OK, so it ends the loop without landing
    // here. A real failure part way makes the answer false even if a match was already found,
    // because one match could then not be told from many. The matches may be partly filled in that
    // case.
    if (FAILED(hr)) asked = false;
    search->CloseSearchHandle(handle);
  }
  search->Release();
  return asked;
}

// An address book without containers of its own: it makes one-off entry IDs and resolves names
// against the directory. It keeps no link to the session that made it. Calls that would need a
// dialog answer as if the user had cancelled, and browsing, notification and changes to the
// defaults are not supported.
class CAddrBook : public MapiPropObject<IAddrBook> {
 public:
  HRESULT OpenEntry(ULONG, LPENTRYID, LPCIID, ULONG, ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
    if (lpulObjType != nullptr) *lpulObjType = 0;
    if (lppUnk != nullptr) *lppUnk = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2, ULONG,
                          ULONG* lpulResult) override {
    if (lpulResult == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulResult = cbEntryID1 == cbEntryID2 && lpEntryID1 != nullptr && lpEntryID2 != nullptr &&
                          std::memcmp(lpEntryID1, lpEntryID2, cbEntryID1) == 0
                      ? TRUE
                      : FALSE;
    return S_OK;
  }
  HRESULT Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG_PTR* lpulConnection) override {
    if (lpulConnection != nullptr) *lpulConnection = 0;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
  HRESULT CreateOneOff(LPTSTR lpszName, LPTSTR lpszAdrType, LPTSTR lpszAddress, ULONG ulFlags, ULONG* lpcbEntryID,
                       LPENTRYID* lppEntryID) override {
    if (lpcbEntryID == nullptr || lppEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpcbEntryID = 0;
    *lppEntryID = nullptr;
    // The type and the address are required, while the name may be empty. All texts go through
    // MapiTextArg with the caller's flags, which say whether they are wide or 8-bit.
    const std::u16string type = MapiTextArg(lpszAdrType, ulFlags);
    const std::u16string address = MapiTextArg(lpszAddress, ulFlags);
    if (type.empty() || address.empty()) return MAPI_E_INVALID_PARAMETER;
    const std::string id = OneOffEntryId(MapiTextArg(lpszName, ulFlags), type, address);
    LPVOID block = nullptr;
    const HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &block);
    if (FAILED(hr)) return hr;
    // The ID is copied by its size and not as a string, since it contains zero bytes. The block
    // comes from MAPIAllocateBuffer, so the caller frees it with MAPIFreeBuffer.
    std::memcpy(block, id.data(), id.size());
    *lpcbEntryID = static_cast<ULONG>(id.size());
    *lppEntryID = static_cast<LPENTRYID>(block);
    return S_OK;
  }
  HRESULT NewEntry(ULONG_PTR, ULONG, ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG*, LPENTRYID*) override {
    return MAPI_E_USER_CANCEL;  // a dialog
  }

  // Each unresolved entry (no PR_ENTRYID) is looked up by its display name
  // among the directory's mail recipients (display name, account, address);
  // one that the directory does not know but that is an Internet address
  // becomes that address's one-off entry. MAPI_E_AMBIGUOUS_RECIP when a name
  // fits several recipients, MAPI_E_NOT_FOUND when an entry stays
  // unresolved (the others keep their resolution either way).
  HRESULT ResolveName(ULONG_PTR, ULONG ulFlags, LPTSTR, LPADRLIST lpAdrList) override {
    if (lpAdrList == nullptr) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & MAPI_DIALOG) != 0) return MAPI_E_USER_CANCEL;
    if (const HRESULT fault = MapiInjectedFault("IAddrBook::ResolveName"); fault != S_OK) return fault;
    bool unresolved = false;
    bool ambiguous = false;
    for (ULONG i = 0; i < lpAdrList->cEntries; ++i) {
      ADRENTRY& entry = lpAdrList->aEntries[i];
      // An entry that already has an entry ID is left as it is, so a caller can correct the failed
      // names and pass the same list again.
      if (FindProp(entry.cValues, entry.rgPropVals, PR_ENTRYID) != nullptr) continue;
      std::u16string name;
      if (const SPropValue* wide = FindProp(entry.cValues, entry.rgPropVals, PR_DISPLAY_NAME_W)) {
        name = wide->Value.lpszW == nullptr ? u"" : wide->Value.lpszW;
      } else if (const SPropValue* narrow = FindProp(entry.cValues, entry.rgPropVals, PR_DISPLAY_NAME_A)) {
        // The flags are 0 here whatever ulFlags says, because the tag already tells that this text
        // is 8-bit.
        name = MapiTextArg(narrow->Value.lpszA, 0);
      }
      std::u16string address = name;
      // Drops a leading "smtp:" in any letter case, so "SMTP:a@b" is looked up as "a@b". The size
      // test leaves a bare "smtp:" whole, and that then fails as an address instead of becoming an
      // empty search text.
      if (address.size() > 5 && EqualsNoCaseAscii(address.substr(0, 5), u"smtp:")) address = address.substr(5);
      std::vector<DirectoryMatch> matches;
      // A directory that cannot be reached and one that knows no match take the same way on: an
      // address still resolves to a one-off entry, and a plain name stays unresolved.
      if (!name.empty() && FindInDirectory(address, &matches) && !matches.empty()) {
        if (matches.size() > 1) {
          ambiguous = true;
          continue;
        }
        const std::u16string& shown = matches[0].display_name.empty() ? matches[0].address : matches[0].display_name;
        const HRESULT hr = ResolveTo(&entry, shown, matches[0].address, (ulFlags & MAPI_UNICODE) != 0);
        // A failed allocation ends the whole call. This entry keeps its old values, and the
        // entries before it keep what they were resolved to.
        if (FAILED(hr)) return hr;
        continue;
      }
      if (!LooksLikeAddress(address)) {
        unresolved = true;
        continue;
      }
      const HRESULT hr = ResolveTo(&entry, address, address, (ulFlags & MAPI_UNICODE) != 0);
      if (FAILED(hr)) return hr;
    }
    // Ambiguity takes precedence: with one ambiguous and one unknown name the caller gets
    // MAPI_E_AMBIGUOUS_RECIP. Either way the entries still without PR_ENTRYID are the ones that
    // failed.
    if (ambiguous) return MAPI_E_AMBIGUOUS_RECIP;
    return unresolved ? MAPI_E_NOT_FOUND : S_OK;
  }

  HRESULT Address(ULONG_PTR*, LPADRPARM, LPADRLIST* lppAdrList) override {
    if (lppAdrList != nullptr) *lppAdrList = nullptr;
    return MAPI_E_USER_CANCEL;
  }
  HRESULT Details(ULONG_PTR*, LPFNDISMISS, LPVOID, ULONG, LPENTRYID, LPFNBUTTON, LPVOID, LPTSTR, ULONG) override {
    return MAPI_E_USER_CANCEL;
  }
  HRESULT RecipOptions(ULONG_PTR, ULONG, LPADRENTRY) override { return MAPI_E_USER_CANCEL; }
  HRESULT QueryDefaultRecipOpt(LPTSTR, ULONG, ULONG* lpcValues, LPSPropValue* lppOptions) override {
    if (lpcValues != nullptr) *lpcValues = 0;
    if (lppOptions != nullptr) *lppOptions = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetPAB(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) override { return NoEntry(lpcbEntryID, lppEntryID); }
  HRESULT SetPAB(ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetDefaultDir(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) override { return NoEntry(lpcbEntryID, lppEntryID); }
  HRESULT SetDefaultDir(ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetSearchPath(ULONG, LPSRowSet* lppSearchPath) override {
    if (lppSearchPath == nullptr) return MAPI_E_INVALID_PARAMETER;
    LPVOID block = nullptr;
    // The search path is empty, but the caller still gets a row set of its own to free, with room
    // for the header and no rows.
    const HRESULT hr = MAPIAllocateBuffer(CbNewSRowSet(0), &block);
    if (FAILED(hr)) return hr;
    static_cast<LPSRowSet>(block)->cRows = 0;
    *lppSearchPath = static_cast<LPSRowSet>(block);
    return S_OK;
  }
  HRESULT SetSearchPath(ULONG, LPSRowSet) override { return MAPI_E_NO_SUPPORT; }
  HRESULT PrepareRecips(ULONG, LPSPropTagArray, LPADRLIST) override { return S_OK; }

 protected:
  // The address book lives in no store, so there is no backend and the owner is empty.
  StoreBackend* Backend() override { return nullptr; }
  PropertyOwner Owner() override { return PropertyOwner{}; }
  const char* InterfaceName() const override { return "IAddrBook"; }
  std::vector<ULONG> ComputedTags() override { return {PR_OBJECT_TYPE}; }
  bool ComputedProp(ULONG tag, LPVOID chain, SPropValue* value) override {
    // Only the property ID is compared, so a request with another type also gets the PT_LONG
    // value; its tag shows the type actually returned.
    if (PROP_ID(tag) != PROP_ID(PR_OBJECT_TYPE)) return false;
    SPropValue type{};
    type.ulPropTag = PR_OBJECT_TYPE;
    type.Value.l = MAPI_ADDRBOOK;
    return SUCCEEDED(CopyPropValue(value, type, chain));
  }

 private:
  static HRESULT NoEntry(ULONG* size, LPENTRYID* id) {
    if (size != nullptr) *size = 0;
    if (id != nullptr) *id = nullptr;
    return MAPI_E_NOT_FOUND;
  }

  // Replaces the entry's values with the resolved ones (the entry's other
  // values, such as PR_RECIPIENT_TYPE, are kept).
  static HRESULT ResolveTo(ADRENTRY* entry, const std::u16string& shown, const std::u16string& address, bool unicode) {
    const std::u16string type = u"SMTP";
    const std::string id = OneOffEntryId(shown, type, address);
    std::string narrowAddress;
    // The 8-bit form keeps code units up to 0xFF as one byte and turns the rest into "?": U+00E9
    // stays as E9, U+0141 becomes "?". The entry ID is built from the wide text and loses nothing.
    for (char16_t c : address) narrowAddress.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    std::string narrowShown;
    for (char16_t c : shown) narrowShown.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    std::string narrowType = "SMTP";
    std::vector<SPropValue> values;
    for (ULONG i = 0; i < entry->cValues; ++i) {
      const ULONG pid = PROP_ID(entry->rgPropVals[i].ulPropTag);
      // Compares IDs without types, so both the 8-bit and the Unicode form of an old name go;
      // leaving one would give the entry two names that disagree. PR_DISPLAY_TYPE is dropped
      // without a replacement.
      if (pid == PROP_ID(PR_DISPLAY_NAME) || pid == PROP_ID(PR_EMAIL_ADDRESS) || pid == PROP_ID(PR_ADDRTYPE) ||
          pid == PROP_ID(PR_ENTRYID) || pid == PROP_ID(PR_OBJECT_TYPE) || pid == PROP_ID(PR_DISPLAY_TYPE)) {
        continue;
      }
      // This copies the structure only; its pointers still lead into the entry's old block, which
      // therefore has to live until CopyPropValues has run.
      values.push_back(entry->rgPropVals[i]);
    }
    // Adds one text value in the form the caller asked for. The value only borrows its pointer, so
    // the strings passed in must outlive the copy below; this is why the type is held in named
    // variables and not passed as a literal.
    auto text = [&](ULONG pid, const std::u16string& wide, std::string& narrow) {
      SPropValue value{};
      if (unicode) {
        value.ulPropTag = PROP_TAG(PT_UNICODE, pid);
        value.Value.lpszW = const_cast<char16_t*>(wide.c_str());
      } else {
        value.ulPropTag = PROP_TAG(PT_STRING8, pid);
        value.Value.lpszA = narrow.data();
      }
      values.push_back(value);
    };
    text(PROP_ID(PR_DISPLAY_NAME), shown, narrowShown);
    text(PROP_ID(PR_EMAIL_ADDRESS), address, narrowAddress);
    text(PROP_ID(PR_ADDRTYPE), type, narrowType);
    SPropValue entryId{};
    entryId.ulPropTag = PR_ENTRYID;
    entryId.Value.bin = EntryIdBinary(id);
    values.push_back(entryId);
    SPropValue objectType{};
    objectType.ulPropTag = PR_OBJECT_TYPE;
    objectType.Value.l = MAPI_MAILUSER;
    values.push_back(objectType);
    LPSPropValue copy = nullptr;
    const HRESULT hr = CopyPropValues(static_cast<ULONG>(values.size()), values.data(), &copy);
    if (FAILED(hr)) return hr;
    // The old block goes only after the copy has succeeded, as the kept values were read from it.
    // A failure above therefore leaves the entry unchanged. The entry's values must be a
    // MAPIAllocateBuffer block of their own, which is how an address list holds them.
    MAPIFreeBuffer(entry->rgPropVals);
    entry->rgPropVals = copy;
    entry->cValues = static_cast<ULONG>(values.size());
    return S_OK;
  }
};

// A logon's view of its profile. The store list is fixed when the session is made, while the
// stores themselves are opened on first use by Store and then shared through m_open. Stores opened
// by entry ID alone, from outside the profile, are kept in the same map, so later OpenEntry calls
// can find their folders and messages.
class CMapiSession : public MapiObject<IMAPISession> {
 public:
  explicit CMapiSession(std::vector<ProfileStore> stores) : m_stores(std::move(stores)) {}

  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return NewMapiError(hResult, ulFlags, lppMAPIError);
  }

  HRESULT GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPISession::GetMsgStoresTable"); fault != S_OK) return fault;
    const bool unicode = (ulFlags & MAPI_UNICODE) != 0;
    auto rows = std::make_shared<MapiRowList>();
    for (const ProfileStore& store : m_stores) {
      // Listing opens no store: the row is made from the profile alone, so a store that cannot be
      // reached still appears. The same ID serves as entry ID, instance key and record key.
      const std::string id = StoreEntryId(store);
      const StoreKind kind = store.kind == ProfileStore::Kind::kMailbox         ? StoreKind::kMailbox
                             : store.kind == ProfileStore::Kind::kPublicFolders ? StoreKind::kPublicFolders
                                                                                : StoreKind::kArchive;
      std::string narrow;
      for (char16_t c : store.display_name) narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
      SPropValue values[9] = {};
      values[0].ulPropTag = PR_ENTRYID;
      values[0].Value.bin = EntryIdBinary(id);
      values[1].ulPropTag = PR_INSTANCE_KEY;
      values[1].Value.bin = EntryIdBinary(id);
      values[2].ulPropTag = PR_RECORD_KEY;
      values[2].Value.bin = EntryIdBinary(id);
      if (unicode) {
        values[3].ulPropTag = PR_DISPLAY_NAME_W;
        values[3].Value.lpszW = const_cast<char16_t*>(store.display_name.c_str());
      } else {
        values[3].ulPropTag = PR_DISPLAY_NAME_A;
        values[3].Value.lpszA = narrow.data();
      }
      values[4].ulPropTag = PR_DEFAULT_STORE;
      values[4].Value.b = store.is_default ? 1 : 0;
      values[5].ulPropTag = PR_MDB_PROVIDER;
      values[5].Value.bin = {16, const_cast<LPBYTE>(ProviderOf(kind))};
      values[6].ulPropTag = PR_RESOURCE_FLAGS;
      values[6].Value.ul = store.is_default ? STATUS_DEFAULT_STORE | STATUS_PRIMARY_STORE : 0;
      values[7].ulPropTag = PR_OBJECT_TYPE;
      values[7].Value.l = MAPI_STORE;
      values[8].ulPropTag = PR_SERVICE_UID;
      values[8].Value.bin = {sizeof(MAPIUID), const_cast<LPBYTE>(store.service.ab)};
      const HRESULT hr = rows->AddRow(9, values);
      if (FAILED(hr)) return hr;
    }
    // Each row holds nine values, but only these four tags are given to the table as its columns.
    // The name column has to be of the same type as the name put in the rows above, or it would
    // find no value.
    SizedSPropTagArray(4, columns) = {
        4, {PR_ENTRYID, unicode ? PR_DISPLAY_NAME_W : PR_DISPLAY_NAME_A, PR_DEFAULT_STORE, PR_MDB_PROVIDER}};
    return CreateMapiTable(rows, reinterpret_cast<LPSPropTagArray>(&columns), lppTable);
  }

  HRESULT OpenMsgStore(ULONG_PTR, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                       LPMDB* lppMDB) override {
    if (lppMDB == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppMDB = nullptr;
    if (lpInterface != nullptr && *lpInterface != IID_IMsgStore && *lpInterface != IID_IMAPIProp &&
        *lpInterface != IID_IUnknown) {
      return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    // The flags are checked and then not used further: none of those accepted here changes how the
    // store is opened.
    if ((ulFlags & ~(MDB_NO_DIALOG | MDB_WRITE | MDB_TEMPORARY | MDB_NO_MAIL | MDB_ONLINE | MAPI_BEST_ACCESS |
                     MAPI_DEFERRED_ERRORS)) != 0) {
      return MAPI_E_UNKNOWN_FLAGS;
    }
    EntryIdParts parts;
    // A well-formed ID of a folder or message is turned down too; those go through OpenEntry.
    if (!ParseEntryId(lpEntryID, cbEntryID, &parts) || parts.kind != EntryKind::kStore) return MAPI_E_INVALID_ENTRYID;
    if (const HRESULT fault = MapiInjectedFault("IMAPISession::OpenMsgStore"); fault != S_OK) return fault;
    std::shared_ptr<StoreContext> store;
    const HRESULT hr = Store(std::string(reinterpret_cast<const char*>(lpEntryID), cbEntryID), parts, &store);
    if (FAILED(hr)) return hr;
    return NewMsgStore(store, lppMDB);
  }

  HRESULT OpenAddressBook(ULONG_PTR, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook) override {
    if (lppAdrBook == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppAdrBook = nullptr;
    if (lpInterface != nullptr && *lpInterface != IID_IAddrBook && *lpInterface != IID_IUnknown) {
      return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    if ((ulFlags & ~AB_NO_DIALOG) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if (const HRESULT fault = MapiInjectedFault("IMAPISession::OpenAddressBook"); fault != S_OK) return fault;
    *lppAdrBook = new (std::nothrow) CAddrBook();
    return *lppAdrBook == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
  }

  HRESULT OpenProfileSection(LPMAPIUID, LPCIID, ULONG, LPPROFSECT* lppProfSect) override {
    if (lppProfSect != nullptr) *lppProfSect = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetStatusTable(ULONG, LPMAPITABLE* lppTable) override {
    if (lppTable != nullptr) *lppTable = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                    LPUNKNOWN* lppUnk) override {
    if (lppUnk == nullptr || lpulObjType == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppUnk = nullptr;
    *lpulObjType = 0;
    EntryIdParts parts;
    if (!ParseEntryId(lpEntryID, cbEntryID, &parts)) return MAPI_E_INVALID_ENTRYID;
    if (parts.kind == EntryKind::kStore) {
      LPMDB store = nullptr;
      // The caller's ulFlags are not passed on, since OpenMsgStore takes a different set and
      // refuses flags outside it.
      HRESULT hr = OpenMsgStore(0, cbEntryID, lpEntryID, nullptr, MDB_NO_DIALOG, &store);
      if (FAILED(hr)) return hr;
      if (lpInterface == nullptr) {
        *lppUnk = store;
      } else {
        hr = store->QueryInterface(*lpInterface, reinterpret_cast<void**>(lppUnk));
        // QueryInterface took a reference of its own for the caller, so the one from OpenMsgStore
        // is given back. This also comes before the failure check, so the store is not leaked when
        // the interface is missing. Without an interface the first reference goes straight to the
        // caller.
        store->Release();
        if (FAILED(hr)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
      }
      *lpulObjType = MAPI_STORE;
      return S_OK;
    }
    // A folder or message: of one of the profile's stores.
    for (const ProfileStore& candidate : m_stores) {
      const std::string id = StoreEntryId(candidate);
      EntryIdParts storeParts;
      if (!ParseEntryId(id.data(), static_cast<ULONG>(id.size()), &storeParts)) continue;
      std::shared_ptr<StoreContext> store;
      // An item's ID names its store by GUID, which is known only once the store is open. The
      // stores are therefore opened in profile order until one matches, and one that fails to open
      // is passed over so that it does not block items of the others.
      if (FAILED(Store(id, storeParts, &store)) || store->guid != parts.store) continue;
      return OpenStoreEntry(store, cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType, lppUnk);
    }
    // Or of a store opened by its entry ID.
    std::lock_guard<std::mutex> lock(m_lock);
    // Store takes the same lock, and std::mutex is not recursive, so the loop above has to run
    // before the lock is taken and nothing under it may call Store.
    for (const auto& [id, store] : m_open) {
      if (store->guid == parts.store) {
        return OpenStoreEntry(store, cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType, lppUnk);
      }
    }
    return MAPI_E_NOT_FOUND;
  }

  HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2, ULONG,
                          ULONG* lpulResult) override {
    return CompareMapiEntryIds(cbEntryID1, lpEntryID1, cbEntryID2, lpEntryID2, lpulResult);
  }
  HRESULT Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG_PTR* lpulConnection) override {
    if (lpulConnection != nullptr) *lpulConnection = 0;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
  HRESULT MessageOptions(ULONG_PTR, ULONG, LPTSTR, LPMESSAGE) override { return MAPI_E_USER_CANCEL; }
  HRESULT QueryDefaultMessageOpt(LPTSTR, ULONG, ULONG* lpcValues, LPSPropValue* lppOptions) override {
    if (lpcValues != nullptr) *lpcValues = 0;
    if (lppOptions != nullptr) *lppOptions = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT EnumAdrTypes(ULONG, ULONG* lpcAdrTypes, LPTSTR** lpppszAdrTypes) override {
    if (lpcAdrTypes != nullptr) *lpcAdrTypes = 0;
    if (lpppszAdrTypes != nullptr) *lpppszAdrTypes = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT QueryIdentity(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) override {
    if (lpcbEntryID != nullptr) *lpcbEntryID = 0;
    if (lppEntryID != nullptr) *lppEntryID = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  // Does not close anything: the session's references in m_open last until the session object
  // itself is destroyed.
  HRESULT Logoff(ULONG_PTR, ULONG, ULONG) override { return S_OK; }
  HRESULT SetDefaultStore(ULONG, ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
  HRESULT AdminServices(ULONG, LPSERVICEADMIN* lppServiceAdmin) override {
    if (lppServiceAdmin != nullptr) *lppServiceAdmin = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  // No form is ever shown on this host: a prepared message's form is
  // answered as one its user cancelled, as the service's message routine
  // answers every box.
  HRESULT ShowForm(ULONG_PTR, LPMDB, LPMAPIFOLDER, LPCIID, ULONG, LPMESSAGE, ULONG, ULONG, ULONG, ULONG,
                   LPSTR) override {
    return MAPI_E_USER_CANCEL;
  }
  HRESULT PrepareForm(LPCIID, LPMESSAGE lpMessage, ULONG* lpulMessageToken) override {
    // The counter's old value plus one is handed out, so the tokens run 1, 2, 3 and a first token
    // is never 0. Being atomic, it gives concurrent calls different tokens without m_lock. The
    // message itself is not kept.
    if (lpulMessageToken == nullptr || lpMessage == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulMessageToken = m_nextFormToken.fetch_add(1) + 1;
    return S_OK;
  }

 private:
  // The open store of the entry ID, opened once per session.
  HRESULT Store(const std::string& id, const EntryIdParts& parts, std::shared_ptr<StoreContext>* out) {
    // Held to the end, through the opening of the backend, so that two threads asking for the same
    // store cannot both open it. The cost is that a slow store holds up the opening of others.
    std::lock_guard<std::mutex> lock(m_lock);
    // Looks through the open stores with CompareMapiEntryIds and not by the map's key, so an ID
    // that differs in its bytes but compares as the same store gets the shared one.
    for (const auto& [openId, store] : m_open) {
      ULONG same = FALSE;
      if (SUCCEEDED(CompareMapiEntryIds(
              static_cast<ULONG>(openId.size()), reinterpret_cast<LPENTRYID>(const_cast<char*>(openId.data())),
              static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data())), &same)) &&
          same) {
        *out = store;
        return S_OK;
      }
    }
    // Stays null when the ID is not one of the profile's. It points into m_stores, which is safe
    // to hold because that list does not change after construction.
    const ProfileStore* known = nullptr;
    for (const ProfileStore& candidate : m_stores) {
      ULONG same = FALSE;
      const std::string knownId = StoreEntryId(candidate);
      CompareMapiEntryIds(static_cast<ULONG>(knownId.size()),
                          reinterpret_cast<LPENTRYID>(const_cast<char*>(knownId.data())), static_cast<ULONG>(id.size()),
                          reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data())), &same);
      if (same) known = &candidate;
    }
    auto store = std::make_shared<StoreContext>();
    HRESULT hr = OpenStoreBackend(parts, known != nullptr, &store->backend);
    // Nothing has been put in m_open yet, so a failed opening is not remembered and the next call
    // tries again.
    if (FAILED(hr)) return hr;
    store->guid = store->backend->StoreGuid();
    store->entry_id = id;
    store->provider = ProviderOf(parts.store_kind);
    switch (parts.store_kind) {
      // These names are defaults from the entry ID alone, such as "Mailbox - anna" for the mailbox
      // "anna". A name in the profile replaces them below, unless it is empty.
      case StoreKind::kMailbox: store->display_name = u"Mailbox - " + parts.mailbox; break;
      case StoreKind::kPublicFolders: store->display_name = u"Public Folders"; break;
      case StoreKind::kArchive: store->display_name = u"Personal Folders"; break;
    }
    if (known != nullptr) {
      if (!known->display_name.empty()) store->display_name = known->display_name;
      store->is_default = known->is_default;
    }
    // Added last, so that the map holds only fully set up stores.
    m_open[id] = store;
    *out = store;
    return S_OK;
  }

  // Read without a lock by several methods, which holds only as long as nothing changes it after
  // the constructor.
  std::vector<ProfileStore> m_stores;
  std::mutex m_lock;
  // The tokens handed out for prepared forms.
  std::atomic<ULONG> m_nextFormToken{0};
  // Guarded by m_lock and keyed by the ID a store was first opened with. Entries are not removed
  // during the session.
  std::map<std::string, std::shared_ptr<StoreContext>> m_open;
};

}  // namespace

HRESULT CheckProfileArchivePassword(const ProfileStore& store) {
  std::string path;
  if (!MapPath(store.path, path)) return MAPI_E_NOT_FOUND;
  std::u16string password;
  // A store without a password reference is checked with an empty password, so an archive that
  // needs none can still pass. A reference that cannot be loaded counts as a failed logon and not
  // as an empty password.
  if (!store.password_reference.empty() && LoadSecret(store.password_reference, password) != ERROR_SUCCESS) {
    return MAPI_E_LOGON_FAILED;
  }
  const HRESULT hr = CheckArchivePassword(path, true, password);
  // Runs whether the check passed or not, which is why its result is held in hr until after this.
  if (!password.empty()) std::fill(password.begin(), password.end(), u'\0');
  return hr;
}

// The session takes its own copy of the list, so the caller's may go away afterwards. No store is
// opened here, and session must not be null.
HRESULT CreateMapiSession(const std::vector<ProfileStore>& stores, LPMAPISESSION* session) {
  *session = new (std::nothrow) CMapiSession(stores);
  return *session == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

}  // namespace platform

HRESULT MAPILogonEx(ULONG_PTR, LPWSTR lpszProfileName, LPWSTR, ULONG flFlags, LPMAPISESSION* lppSession) {
  if (lppSession == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppSession = nullptr;
  // Comes before the profile is read: the calling thread must have initialised MAPI first.
  if (platform::MapiThreadInitializations() == 0) return MAPI_E_NOT_INITIALIZED;
  if (const HRESULT fault = platform::MapiInjectedFault("MAPILogonEx"); fault != S_OK) return fault;
  const std::u16string name = platform::MapiTextArg(lpszProfileName, flFlags);
  const bool mayShowWindow = (flFlags & (MAPI_LOGON_UI | MAPI_PASSWORD_UI)) != 0;
  if (name.empty()) {
    // Choosing a profile takes the logon dialog, which the service cannot
    // show.
    return mayShowWindow ? MAPI_E_USER_CANCEL : MAPI_E_NOT_FOUND;
  }
  std::vector<platform::ProfileStore> stores;
  HRESULT hr = platform::ReadProfileStores(name, &stores);
  // With a dialog allowed, an unknown profile would lead to the user choosing another one, so it
  // is answered as cancelled. Other read errors are passed on unchanged, whatever the flags.
  if (hr == MAPI_E_NOT_FOUND && mayShowWindow) return MAPI_E_USER_CANCEL;
  if (FAILED(hr)) return hr;
  // An archive opens only with its password.
  for (const platform::ProfileStore& store : stores) {
    if (store.kind != platform::ProfileStore::Kind::kArchive) continue;
    // The first archive that fails the check ends the logon with its error and no session is made,
    // even if the other stores are fine. Mailboxes and public folders are not tried here; their
    // errors appear when they are first opened.
    hr = platform::CheckProfileArchivePassword(store);
    if (FAILED(hr)) return hr;
  }
  return platform::CreateMapiSession(stores, lppSession);
}
