// Directory objects: binding, the property cache, changes, containers,
// users and groups.
#include <cstring>
#include <random>

#include "platform/adsi/object_internal.h"
#include "platform/ole/oledate.h"
#include "platform/win32/hex.h"

namespace platform::adsi {

namespace {

// Attributes read with every entry besides the user attributes.
const std::vector<std::string>& EntryAttributes() {
  // Servers send operational attributes, such as the timestamps, when they are asked for by name,
  // not for "*". TakeEntry copies the timestamps to whenCreated and whenChanged.
  static const std::vector<std::string> names = {"*", "memberOf", "createTimestamp", "modifyTimestamp"};
  return names;
}

// Back-links the server keeps no attribute for: the forward attribute and the
// naming context its holders live in.
struct BackLink {
  const char* name;
  const char* forward;
  bool inConfiguration;
};
// Construct answers these names with a search: "managedObjects" of an entry becomes a search of
// the default naming context for the entries whose managedBy is this entry's DN. The flag picks
// the configuration naming context as the base instead.
const BackLink kBackLinks[] = {
    {"homeMDBBL", "homeMDB", false},
    {"msExchRoutingGroupMembersBL", "msExchHomeRoutingGroup", true},
    {"managedObjects", "managedBy", false},
};

// Reads the 14 leading digits, year to second: "20240102030405Z" is 2 January 2024, 03:04:05. The
// digits are tested first because std::stoi throws on text that is no number.
bool ParseGeneralizedTime(const std::string& text, DATE& date) {
  if (text.size() < 14) return false;
  for (int i = 0; i < 14; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  auto number = [&](int at, int length) { return std::stoi(text.substr(at, length)); };
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(number(0, 4));
  time.wMonth = static_cast<WORD>(number(4, 2));
  time.wDay = static_cast<WORD>(number(6, 2));
  time.wHour = static_cast<WORD>(number(8, 2));
  time.wMinute = static_cast<WORD>(number(10, 2));
  time.wSecond = static_cast<WORD>(number(12, 2));
  return SystemTimeToVariantTime(&time, &date) != FALSE;
}

// An empty text stands for a date that can't be converted; ScalarToText turns it into an error.
std::string GeneralizedTime(DATE date) {
  SYSTEMTIME time{};
  if (!VariantTimeToSystemTime(date, &time)) return std::string();
  char text[32];
  std::snprintf(text, sizeof(text), "%04u%02u%02u%02u%02u%02uZ", time.wYear, time.wMonth, time.wDay, time.wHour,
                time.wMinute, time.wSecond);
  return text;
}

HRESULT NewByteArray(const std::string& bytes, VARIANT* value) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
    // An empty value makes an array of no elements, and then there is nothing to copy and perhaps
    // no data pointer.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
  }
  value->vt = VT_ARRAY | VT_UI1;
  value->parray = array;
  return S_OK;
}

// Gives the text in which the directory takes a value. The variant's type decides, and kind
// matters for VT_UI4 alone. Types with no case here are refused; FromVariant deals with arrays and
// objects before it calls this.
HRESULT ScalarToText(const VARIANT& value, ValueKind kind, std::string& text) {
  switch (value.vt) {
    case VT_BSTR:
      // SysStringLen keeps text after an embedded zero; a null BSTR counts as an empty string.
      text = ToUtf8(value.bstrVal == nullptr ? std::u16string_view()
                                             : std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)));
      return S_OK;
    case VT_I1: text = std::to_string(static_cast<int>(value.cVal)); return S_OK;
    case VT_UI1: text = std::to_string(value.bVal); return S_OK;
    case VT_I2: text = std::to_string(value.iVal); return S_OK;
    case VT_UI2: text = std::to_string(value.uiVal); return S_OK;
    case VT_I4: text = std::to_string(value.lVal); return S_OK;
    case VT_INT: text = std::to_string(value.intVal); return S_OK;
    case VT_UI4:
      // A directory integer is a signed 32-bit number here, so an unsigned value is carried over
      // by its bits: 2147483650 becomes -2147483646. For other kinds it stays positive.
      text = std::to_string(kind == ValueKind::kInteger ? static_cast<LONG>(value.ulVal)
                                                        : static_cast<long long>(value.ulVal));
      return S_OK;
    case VT_UINT: text = std::to_string(value.uintVal); return S_OK;
    case VT_I8: text = std::to_string(value.llVal); return S_OK;
    case VT_UI8: text = std::to_string(value.ullVal); return S_OK;
    case VT_BOOL: text = value.boolVal != VARIANT_FALSE ? "TRUE" : "FALSE"; return S_OK;
    case VT_DATE: text = GeneralizedTime(value.date); return text.empty() ? E_ADS_CANT_CONVERT_DATATYPE : S_OK;
    default: return E_ADS_CANT_CONVERT_DATATYPE;
  }
}

// FromVariant passes this function on before its body appears further down.
bool TrusteeBySearch(void* context, std::u16string_view name, std::string& sid);

}  // namespace

// CloseSearchHandle has to take the handle out of m_searches, or the loop would not end. Taking
// the first one each time avoids an iterator that the removal would invalidate.
DirectoryObject::~DirectoryObject() {
  while (!m_searches.empty()) CloseSearchHandle(*m_searches.begin());
}

// Reads the entry first and makes the object last, so a failed read leaves nothing to release. The
// caller receives the new object's first reference.
HRESULT DirectoryObject::Open(const ParsedPath& path, DirectoryObject** object) {
  *object = nullptr;
  Settings settings;
  std::shared_ptr<Connection> connection;
  std::shared_ptr<const SchemaInfo> schema;
  HRESULT hr = SharedConnectionAndSchema(settings, connection, schema);
  if (FAILED(hr)) return hr;
  Entry entry;
  switch (path.kind) {
    case PathKind::kRootDse: {
      std::vector<Entry> entries;
      // "+" asks for operational attributes, the form in which a root DSE holds much of its
      // content.
      hr = SearchEntries(*connection, "", LDAP_SCOPE_BASE, "(objectClass=*)", {"*", "+"}, entries);
      if (FAILED(hr)) return hr;
      if (entries.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
      entry = std::move(entries.front());
      break;
    }
    case PathKind::kDn: {
      std::vector<Entry> entries;
      // "LDAP://server" alone names the domain's root.
      const std::string& dn = path.dn.empty() ? schema->defaultNamingContext : path.dn;
      if (dn.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
      hr = SearchEntries(*connection, dn, LDAP_SCOPE_BASE, "(objectClass=*)", EntryAttributes(), entries);
      if (FAILED(hr)) return hr;
      if (entries.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
      entry = std::move(entries.front());
      break;
    }
    case PathKind::kGuid:
    case PathKind::kSid: {
      const std::string filter = std::string(path.kind == PathKind::kGuid ? "(objectGUID=" : "(objectSid=") +
                                 EscapeFilterBytes(path.binary) + ")";
      hr = FindEntry(*connection, *schema, filter, entry, EntryAttributes());
      if (FAILED(hr)) return hr;
      break;
    }
  }
  DirectoryObject* made = new DirectoryObject();
  made->m_settings = settings;
  made->m_connection = connection;
  made->m_schema = schema;
  made->m_rootDse = path.kind == PathKind::kRootDse;
  // TakeEntry reads m_rootDse, so the flag has to be set before this call.
  made->TakeEntry(std::move(entry));
  *object = made;
  return S_OK;
}

// Wraps an entry that a search has already read, with no request of its own. TakeEntry marks it
// loaded, so an attribute the search did not ask for reads as not found.
DirectoryObject* DirectoryObject::FromEntry(const Settings& settings, std::shared_ptr<Connection> connection,
                                            std::shared_ptr<const SchemaInfo> schema, Entry&& entry) {
  DirectoryObject* made = new DirectoryObject();
  made->m_settings = settings;
  made->m_connection = std::move(connection);
  made->m_schema = std::move(schema);
  made->TakeEntry(std::move(entry));
  return made;
}

// Replaces the whole cache with the entry and marks the object as present and loaded. It leaves
// m_changes alone; Load decides whether to drop the queued changes or apply them again.
void DirectoryObject::TakeEntry(Entry&& entry) {
  m_dn = entry.dn;
  m_cache.clear();
  m_classes.clear();
  for (Attribute& attribute : entry.attributes) {
    if (EqualsNoCaseAsciiBytes(attribute.name, "objectClass")) {
      for (const std::string& value : attribute.values) {
        // AddEntry gives new entries this extra class; it is left out here, so neither m_classes
        // nor the cached objectClass shows it.
        if (!EqualsNoCaseAsciiBytes(value, "adObject")) m_classes.push_back(value);
      }
      attribute.values = m_classes;
    }
    std::string name = attribute.name;
    // These two copy the values, so they have to come before the line that moves them away.
    if (EqualsNoCaseAsciiBytes(name, "createTimestamp")) SetCached("whenCreated", attribute.values);
    if (EqualsNoCaseAsciiBytes(name, "modifyTimestamp")) SetCached("whenChanged", attribute.values);
    SetCached(name, std::move(attribute.values));
  }
  if (!m_rootDse) {
    std::u16string display;
    // Both names are derived from the DN and replace what the server sent. If the DN can't be
    // formatted, distinguishedName stays as the server gave it, or absent.
    if (FormatDn(m_dn, display)) SetCached("distinguishedName", {ToUtf8(display)});
    SetCached("name", {ToUtf8(FirstComponentValue(m_dn))});
  }
  m_loaded = true;
  m_exists = true;
}

// Reads the entry again and refills the cache. With keepChanges, the changes that SetInfo has not
// sent yet are applied to the fresh values; without it they are dropped. A failed read leaves
// cache and changes as they were.
HRESULT DirectoryObject::Load(bool keepChanges) {
  std::vector<Entry> entries;
  const HRESULT hr =
      m_rootDse ? SearchEntries(*m_connection, "", LDAP_SCOPE_BASE, "(objectClass=*)", {"*", "+"}, entries)
                : SearchEntries(*m_connection, m_dn, LDAP_SCOPE_BASE, "(objectClass=*)", EntryAttributes(), entries);
  if (FAILED(hr)) return hr;
  if (entries.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
  TakeEntry(std::move(entries.front()));
  if (!keepChanges) {
    m_changes.clear();
    return S_OK;
  }
  // Applied in the order they were queued. If the server holds a and b, a queued delete of a and
  // an add of c leave b and c in the cache.
  for (const Change& change : m_changes) {
    const Property* current = Find(change.name);
    std::vector<std::string> values = current == nullptr ? std::vector<std::string>() : current->values;
    if (change.operation == LDAP_MOD_REPLACE) values = change.values;
    if (change.operation == LDAP_MOD_ADD) values.insert(values.end(), change.values.begin(), change.values.end());
    if (change.operation == LDAP_MOD_DELETE) {
      for (const std::string& v : change.values) {
        for (auto it = values.begin(); it != values.end(); ++it) {
          // Values are compared byte by byte, and one match is removed for each value in the
          // change.
          if (*it == v) {
            values.erase(it);
            break;
          }
        }
      }
    }
    SetCached(change.name, std::move(values));
  }
  return S_OK;
}

// Add and Remove clear m_loaded after writing to the server, so the next read loads again here;
// passing true keeps the queued changes. An object not yet created has no entry to read.
HRESULT DirectoryObject::EnsureLoaded() {
  if (!m_exists || m_loaded) return S_OK;
  return Load(true);
}

// Names are looked up without regard to ASCII case. The pointer leads into m_cache and must not be
// used after TakeEntry or an erase.
const DirectoryObject::Property* DirectoryObject::Find(std::string_view name) const {
  auto it = m_cache.find(FoldedAsciiBytes(name));
  return it == m_cache.end() ? nullptr : &it->second;
}

// The key is folded and the latest spelling is kept beside it, so "CN" and "cn" share one
// property.
void DirectoryObject::SetCached(const std::string& name, std::vector<std::string> values) {
  Property& property = m_cache[FoldedAsciiBytes(name)];
  property.name = name;
  property.values = std::move(values);
}

// Takes the last class that is not "top", which relies on the list running from general to
// specific: top, person, user gives "user".
std::string DirectoryObject::MostSpecificClass() const {
  for (size_t i = m_classes.size(); i-- > 0;) {
    if (!EqualsNoCaseAsciiBytes(m_classes[i], "top")) return m_classes[i];
  }
  return m_rootDse ? std::string() : std::string("top");
}

bool DirectoryObject::HasClass(std::string_view name) const {
  for (const std::string& c : m_classes) {
    if (EqualsNoCaseAsciiBytes(c, name)) return true;
  }
  return false;
}

// A computer counts as a user here; QueryInterface tells them apart for IMailboxStore.
bool DirectoryObject::IsUser() const { return HasClass("user") || HasClass("computer"); }
bool DirectoryObject::IsGroup() const { return HasClass("group"); }

std::u16string DirectoryObject::DisplayDn() const {
  std::u16string display;
  if (!FormatDn(m_dn, display)) display = FromUtf8(m_dn);
  return display;
}

// What the object answers depends on its entry: IADsUser needs a user or computer, IADsGroup a
// group, and the root DSE offers neither container nor search. Apart from IMailboxStore, the base
// class decides the rest.
HRESULT DirectoryObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if ((iid == IID_IADsUser && !IsUser()) || (iid == IID_IADsGroup && !IsGroup()) ||
      (m_rootDse && (iid == IID_IADsContainer || iid == IID_IDirectorySearch))) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  if (iid == IID_IMailboxStore) {
    *object = nullptr;
    if (!IsUser() || HasClass("computer")) return E_NOINTERFACE;
    // The mailbox interface comes from a separate object built on this one.
    return NewMailboxStore(this, object);
  }
  return ComObject::QueryInterface(iid, object);
}

// --- IADs ---------------------------------------------------------------------

HRESULT DirectoryObject::get_Name(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  std::u16string first, parent;
  SplitFirstComponent(DisplayDn(), first, parent);
  *value = NewBstr(m_rootDse ? u"rootDSE" : first);
  return S_OK;
}

HRESULT DirectoryObject::get_Class(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = NewBstr(FromUtf8(MostSpecificClass()));
  return S_OK;
}

// Gives the bytes in the attribute's own order, 32 lower-case digits for a 16-byte value, which is
// a form "<GUID=...>" takes back in ParsePath. Without the attribute the text is empty and the
// call still succeeds.
HRESULT DirectoryObject::get_GUID(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  const Property* guid = Find("objectGUID");
  std::u16string text;
  if (guid != nullptr && !guid->values.empty()) {
    const std::string& bytes = guid->values.front();
    platform::AppendHex(text, bytes.data(), bytes.size(), platform::HexCase::kLower);
  }
  *value = NewBstr(text);
  return S_OK;
}

HRESULT DirectoryObject::get_ADsPath(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = NewBstr(m_rootDse ? std::u16string(u"LDAP://RootDSE") : PathOfDn(DisplayDn()));
  return S_OK;
}

HRESULT DirectoryObject::get_Parent(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  std::u16string first, parent;
  // A DN of one component, or none, has no parent and answers "LDAP:".
  SplitFirstComponent(DisplayDn(), first, parent);
  *value = NewBstr(parent.empty() ? std::u16string(u"LDAP:") : PathOfDn(parent));
  return S_OK;
}

HRESULT DirectoryObject::get_Schema(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = NewBstr(u"LDAP://schema/" + FromUtf8(MostSpecificClass()));
  return S_OK;
}

HRESULT DirectoryObject::GetInfo() {
  // A child from Create has no entry to read until SetInfo adds it.
  if (!m_exists) return E_ADS_OBJECT_UNBOUND;
  return Load();
}

// Shared by the getters. A property that PutEx cleared stays in the cache without values, and it
// is reported as not found like one that is absent. The pointer is good until the cache changes.
HRESULT DirectoryObject::ReadValues(const OLECHAR* name, const Property*& property) {
  property = nullptr;
  if (name == nullptr || *name == u'\0') return E_ADS_BAD_PARAMETER;
  const HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  property = Find(ToUtf8(name));
  if (property == nullptr || property->values.empty()) return E_ADS_PROPERTY_NOT_FOUND;
  return S_OK;
}

// The schema's kind for the attribute picks the variant type. A single value comes back bare
// unless asArray is set; several come back as an array of variants, so a caller of Get must expect
// both shapes.
HRESULT DirectoryObject::ToVariant(const std::string& name, const std::vector<std::string>& values, bool asArray,
                                   VARIANT* value) {
  const ValueKind kind = m_schema->KindOf(name);
  auto one = [&](const std::string& raw, VARIANT* out) -> HRESULT {
    VariantInit(out);
    switch (kind) {
      case ValueKind::kInteger: {
        char* end = nullptr;
        // strtoll sets errno on overflow and doesn't clear it on success, so an old error would be
        // taken for this one.
        errno = 0;
        const long long number = std::strtoll(raw.c_str(), &end, 10);
        if (end == raw.c_str() || errno != 0) return E_ADS_CANT_CONVERT_DATATYPE;
        // 2147483647 comes back as VT_I4 and 2147483648 as VT_I8.
        if (number >= INT32_MIN && number <= INT32_MAX) {
          out->vt = VT_I4;
          out->lVal = static_cast<LONG>(number);
        } else {
          out->vt = VT_I8;
          out->llVal = number;
        }
        return S_OK;
      }
      case ValueKind::kBoolean:
        out->vt = VT_BOOL;
        out->boolVal = EqualsNoCaseAsciiBytes(raw, "TRUE") ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      case ValueKind::kOctet: return NewByteArray(raw, out);
      case ValueKind::kTime: {
        DATE date = 0;
        if (!ParseGeneralizedTime(raw, date)) return E_ADS_CANT_CONVERT_DATATYPE;
        out->vt = VT_DATE;
        out->date = date;
        return S_OK;
      }
      case ValueKind::kSecurityDescriptor: {
        IDispatch* descriptor = nullptr;
        const HRESULT hr = NewSecurityDescriptorObject(raw, std::string(), &descriptor);
        if (FAILED(hr)) return hr;
        // The variant takes over the descriptor's reference; clearing the variant releases it.
        out->vt = VT_DISPATCH;
        out->pdispVal = descriptor;
        return S_OK;
      }
      case ValueKind::kDn: {
        std::u16string display;
        if (!FormatDn(raw, display)) display = FromUtf8(raw);
        out->vt = VT_BSTR;
        out->bstrVal = NewBstr(display);
        return out->bstrVal == nullptr && !display.empty() ? E_OUTOFMEMORY : S_OK;
      }
      default: {
        const std::u16string text = FromUtf8(raw);
        out->vt = VT_BSTR;
        out->bstrVal = NewBstr(text);
        return S_OK;
      }
    }
  };
  VariantInit(value);
  if (values.size() == 1 && !asArray) return one(values.front(), value);
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < values.size(); ++i) {
    VARIANT element;
    HRESULT hr = one(values[i], &element);
    if (SUCCEEDED(hr)) {
      const LONG index = static_cast<LONG>(i);
      hr = SafeArrayPutElement(array, &index, &element);
    }
    // The array holds its own copy of the element. After a failed conversion there is still a
    // valid variant to clear, since the lambda starts with VariantInit.
    VariantClear(&element);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  value->vt = VT_ARRAY | VT_VARIANT;
  value->parray = array;
  return S_OK;
}

// Turns a variant into raw directory values. VT_EMPTY and VT_NULL give an empty list, so putting
// one of them replaces the attribute with nothing, which removes it.
HRESULT DirectoryObject::FromVariant(const std::string& name, const VARIANT& value, std::vector<std::string>& values) {
  values.clear();
  const ValueKind kind = m_schema->KindOf(name);
  auto scalar = [&](const VARIANT& item) -> HRESULT {
    if (item.vt == VT_DISPATCH) {
      // An object is accepted for a security descriptor and nothing else. TrusteeBySearch goes
      // along to resolve trustee names, with this object as its context.
      if (kind != ValueKind::kSecurityDescriptor) return E_ADS_CANT_CONVERT_DATATYPE;
      std::string bytes;
      const HRESULT hr = SecurityDescriptorBytes(item.pdispVal, &TrusteeBySearch, this, bytes);
      if (FAILED(hr)) return hr;
      values.push_back(std::move(bytes));
      return S_OK;
    }
    if (item.vt == (VT_ARRAY | VT_UI1)) {
      void* data = nullptr;
      LONG lower = 0, upper = -1;
      SafeArrayGetLBound(item.parray, 1, &lower);
      SafeArrayGetUBound(item.parray, 1, &upper);
      if (FAILED(SafeArrayAccessData(item.parray, &data))) return E_ADS_CANT_CONVERT_DATATYPE;
      // A byte array is one value, not one per byte. Bounds 0 and 3 give 4 bytes; an upper bound
      // of -1 gives none.
      values.emplace_back(static_cast<const char*>(data), static_cast<size_t>(upper - lower + 1));
      SafeArrayUnaccessData(item.parray);
      return S_OK;
    }
    std::string text;
    const HRESULT hr = ScalarToText(item, kind, text);
    if (FAILED(hr)) return hr;
    values.push_back(std::move(text));
    return S_OK;
  };
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return S_OK;
  if (value.vt == (VT_ARRAY | VT_VARIANT) || value.vt == (VT_ARRAY | VT_BSTR)) {
    // If the bounds can't be read, these defaults make the loop run zero times.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
      VARIANT element;
      VariantInit(&element);
      if (value.vt == (VT_ARRAY | VT_BSTR)) {
        BSTR text = nullptr;
        if (FAILED(SafeArrayGetElement(value.parray, &i, &text))) return E_ADS_CANT_CONVERT_DATATYPE;
        // SafeArrayGetElement hands over a new string; the element takes it, and VariantClear
        // frees it after the conversion.
        element.vt = VT_BSTR;
        element.bstrVal = text;
      } else if (FAILED(SafeArrayGetElement(value.parray, &i, &element))) {
        return E_ADS_CANT_CONVERT_DATATYPE;
      }
      const HRESULT hr = scalar(element);
      VariantClear(&element);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  return scalar(value);
}

HRESULT DirectoryObject::Get(const OLECHAR* name, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  const Property* property = nullptr;
  HRESULT hr = ReadValues(name, property);
  // GetEx has no such fallback and reports the attribute as not found.
  if (hr == E_ADS_PROPERTY_NOT_FOUND && m_exists && !m_rootDse &&
      EqualsNoCaseAsciiBytes(ToUtf8(name), "nTSecurityDescriptor")) {
    // Every object has a descriptor; one the server does not hold is empty.
    IDispatch* descriptor = nullptr;
    hr = NewSecurityDescriptorObject(std::string_view(), m_schema->domainSid, &descriptor);
    if (FAILED(hr)) return hr;
    value->vt = VT_DISPATCH;
    value->pdispVal = descriptor;
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  return ToVariant(property->name, property->values, false, value);
}

HRESULT DirectoryObject::GetEx(const OLECHAR* name, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  const Property* property = nullptr;
  const HRESULT hr = ReadValues(name, property);
  if (FAILED(hr)) return hr;
  return ToVariant(property->name, property->values, true, value);
}

HRESULT DirectoryObject::Put(const OLECHAR* name, const VARIANT& value) {
  return PutEx(ADS_PROPERTY_UPDATE, name, value);
}

// Changes the cache and queues the change; nothing is written to the server until SetInfo. The
// value is converted and the control code checked before anything is queued, so a refused value or
// code leaves the queue as it was.
HRESULT DirectoryObject::PutEx(LONG controlCode, const OLECHAR* name, const VARIANT& value) {
  if (name == nullptr || *name == u'\0') return E_ADS_BAD_PARAMETER;
  if (m_rootDse) return E_ADS_PROPERTY_NOT_SUPPORTED;
  const std::string attribute = ToUtf8(name);
  std::vector<std::string> values;
  if (controlCode != ADS_PROPERTY_CLEAR) {
    const HRESULT hr = FromVariant(attribute, value, values);
    if (FAILED(hr)) return hr;
  }
  // Append and delete start from the present values, which are out of date after Add or Remove.
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  const Property* current = Find(attribute);
  std::vector<std::string> cached = current == nullptr ? std::vector<std::string>() : current->values;
  int operation = LDAP_MOD_REPLACE;
  switch (controlCode) {
    case ADS_PROPERTY_CLEAR: cached.clear(); break;
    case ADS_PROPERTY_UPDATE: cached = values; break;
    case ADS_PROPERTY_APPEND:
      operation = LDAP_MOD_ADD;
      cached.insert(cached.end(), values.begin(), values.end());
      break;
    case ADS_PROPERTY_DELETE:
      operation = LDAP_MOD_DELETE;
      for (const std::string& v : values) {
        for (auto it = cached.begin(); it != cached.end(); ++it) {
          if (*it == v) {
            cached.erase(it);
            break;
          }
        }
      }
      break;
    default: return E_ADS_BAD_PARAMETER;
  }
  if (operation == LDAP_MOD_REPLACE) {
    // A replace overrides what was queued earlier for the attribute, so those changes go: an
    // append of x followed by an update to y leaves one replace with y. Appends and deletes join
    // the queue in order instead.
    for (auto it = m_changes.begin(); it != m_changes.end();) {
      it = EqualsNoCaseAsciiBytes(it->name, attribute) ? m_changes.erase(it) : it + 1;
    }
  }
  m_changes.push_back({operation, attribute, values});
  SetCached(attribute, std::move(cached));
  if (EqualsNoCaseAsciiBytes(attribute, "objectClass")) {
    // HasClass and MostSpecificClass read m_classes, so it has to follow the cached list.
    m_classes = Find(attribute)->values;
  }
  return S_OK;
}

// Writes one value at once, past the queue, for Add and Remove. The berval points into value,
// which has to live until the call returns; the casts are there because the LDAP structures take
// non-const pointers.
HRESULT DirectoryObject::Modify(int operation, const char* attribute, const std::string& value) {
  berval data{static_cast<ber_len_t>(value.size()), const_cast<char*>(value.data())};
  berval* list[2] = {&data, nullptr};
  LDAPMod mod{};
  mod.mod_op = operation | LDAP_MOD_BVALUES;
  mod.mod_type = const_cast<char*>(attribute);
  mod.mod_bvalues = list;
  LDAPMod* mods[2] = {&mod, nullptr};
  // The connection is shared between objects, so the lock covers both the request and the
  // recording of its result.
  std::lock_guard<std::mutex> guard(m_connection->Lock());
  CountRequest();
  const int code = ldap_modify_ext_s(m_connection->Handle(), m_dn.c_str(), mods, nullptr, nullptr);
  m_connection->NoteResult(code);
  return HresultFromLdap(code);
}

// Sends the queued changes as one modify request, which an LDAP server applies as a whole or not
// at all. On failure the queue is kept, so the call can be repeated. An object without an entry
// goes to AddEntry instead.
HRESULT DirectoryObject::SetInfo() {
  if (m_rootDse) return E_ADS_PROPERTY_NOT_SUPPORTED;
  if (!m_exists) return AddEntry();
  if (m_changes.empty()) return S_OK;
  // Sized once, because the LDAP array holds pointers into these vectors and growth would leave
  // them dangling.
  std::vector<LDAPMod> mods(m_changes.size());
  std::vector<std::vector<berval>> data(m_changes.size());
  std::vector<std::vector<berval*>> lists(m_changes.size());
  std::vector<LDAPMod*> pointers;
  for (size_t i = 0; i < m_changes.size(); ++i) {
    for (const std::string& v : m_changes[i].values) {
      data[i].push_back(berval{static_cast<ber_len_t>(v.size()), const_cast<char*>(v.data())});
    }
    // Pointers are taken after the inner list is complete, since push_back may move its elements.
    for (berval& b : data[i]) lists[i].push_back(&b);
    // A null ends the list. With no values the list is this null alone, and a replace then removes
    // the attribute.
    lists[i].push_back(nullptr);
    mods[i].mod_op = m_changes[i].operation | LDAP_MOD_BVALUES;
    mods[i].mod_type = const_cast<char*>(m_changes[i].name.c_str());
    mods[i].mod_bvalues = lists[i].data();
    pointers.push_back(&mods[i]);
  }
  pointers.push_back(nullptr);
  int code;
  {
    std::lock_guard<std::mutex> guard(m_connection->Lock());
    CountRequest();
    code = ldap_modify_ext_s(m_connection->Handle(), m_dn.c_str(), pointers.data(), nullptr, nullptr);
    m_connection->NoteResult(code);
  }
  if (code != LDAP_SUCCESS) return HresultFromLdap(code);
  m_changes.clear();
  return S_OK;
}

// Creates the entry from the cached values, which already combine what was put, and fills in what
// the caller left out: naming attribute, GUID, SID, category and class defaults. It then reads the
// entry back, so the cache holds what the server stored.
HRESULT DirectoryObject::AddEntry() {
  // The naming attribute and value come from the first component.
  std::string rdnType, rdnValue;
  {
    LDAPDN parsed = nullptr;
    if (ldap_str2dn(m_dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || parsed == nullptr ||
        parsed[0] == nullptr) {
      if (parsed != nullptr) ldap_dnfree(parsed);
      return E_ADS_BAD_PATHNAME;
    }
    rdnType.assign(parsed[0][0]->la_attr.bv_val, parsed[0][0]->la_attr.bv_len);
    rdnValue.assign(parsed[0][0]->la_value.bv_val, parsed[0][0]->la_value.bv_len);
    ldap_dnfree(parsed);
  }
  // Keyed by folded name, so a value put as "CN" and one set as "cn" don't become two attributes.
  std::map<std::string, Property> attributes;
  auto set = [&](const std::string& name, std::vector<std::string> values) {
    Property& p = attributes[FoldedAsciiBytes(name)];
    p.name = name;
    p.values = std::move(values);
  };
  for (const auto& [key, property] : m_cache) {
    // An attribute in an add request must have at least one value.
    if (!property.values.empty()) attributes[key] = property;
  }
  const std::string objectClass = MostSpecificClass();
  set("objectClass", {"top", "adObject", objectClass});
  // TakeEntry derives this name and the next from the DN, so they are not sent.
  attributes.erase("distinguishedname");
  attributes.erase("name");
  auto missing = [&](const char* name) {
    auto it = attributes.find(FoldedAsciiBytes(name));
    return it == attributes.end() || it->second.values.empty();
  };
  // The value named in the DN also has to be an attribute of the entry: "CN=Ann,OU=Staff" sets CN
  // to Ann if the caller put none.
  if (missing(rdnType.c_str())) set(rdnType, {rdnValue});
  std::random_device random;
  if (missing("objectGUID")) {
    std::string guid(16, '\0');
    for (char& c : guid) c = static_cast<char>(random() & 0xFF);
    guid[7] = static_cast<char>((guid[7] & 0x0F) | 0x40);  // version 4 (Data3, little-endian)
    // The two top bits become 10, the variant that goes with the version.
    guid[8] = static_cast<char>((guid[8] & 0x3F) | 0x80);
    set("objectGUID", {guid});
  }
  const bool person = EqualsNoCaseAsciiBytes(objectClass, "user") || EqualsNoCaseAsciiBytes(objectClass, "computer") ||
                      EqualsNoCaseAsciiBytes(objectClass, "contact") ||
                      EqualsNoCaseAsciiBytes(objectClass, "inetOrgPerson");
  const bool principal = EqualsNoCaseAsciiBytes(objectClass, "user") ||
                         EqualsNoCaseAsciiBytes(objectClass, "computer") ||
                         EqualsNoCaseAsciiBytes(objectClass, "group");
  // The standard person class requires sn, so the name from the DN stands in when none was put.
  if (person && missing("sn")) set("sn", {rdnValue});
  if (principal && missing("objectSid") && ValidSidBytes(m_schema->domainSid)) {
    // A relative ID the domain does not use yet.
    for (int attempt = 0; attempt < 16; ++attempt) {
      // Gives 10000 to 1073686287. A SID has its count of sub-authorities in byte 1 and its
      // relative ID last, least significant byte first, so the count goes up by one and four bytes
      // are added: a domain SID of 24 bytes becomes 28.
      const DWORD rid = 10000 + static_cast<DWORD>(random() % 0x3FFF0000u);
      std::string sid = m_schema->domainSid;
      sid[1] = static_cast<char>(sid[1] + 1);
      for (int i = 0; i < 4; ++i) sid.push_back(static_cast<char>((rid >> (8 * i)) & 0xFF));
      Entry existing;
      const HRESULT hr =
          FindEntry(*m_connection, *m_schema, "(objectSid=" + EscapeFilterBytes(sid) + ")", existing, {"1.1"});
      // Not found means that the ID is free. A hit tries another number, up to 16 in all, after
      // which the entry is sent without objectSid; any other error ends the creation.
      if (hr == HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT)) {
        set("objectSid", {sid});
        break;
      }
      if (FAILED(hr)) return hr;
    }
  }
  if (missing("objectCategory") && !m_schema->schemaNamingContext.empty()) {
    // WidenCategoryTerms holds the table from class to category, so a small filter is built and
    // taken apart again. For "user" the value starts with "CN=Person,".
    const std::string widened =
        WidenCategoryTerms("(objectCategory=" + objectClass + ")", m_schema->schemaNamingContext);
    // "(objectCategory=" ... ")": the value without the escapes of a filter.
    std::string value = widened.substr(16, widened.size() - 17);
    std::string plain;
    for (size_t i = 0; i < value.size(); ++i) {
      // A backslash with two hexadecimal digits becomes the byte it stands for, so a backslash of
      // the DN itself, escaped as its code 5C, comes back as one character.
      if (value[i] == '\\' && i + 2 < value.size()) {
        plain += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        plain += value[i];
      }
    }
    set("objectCategory", {plain});
  }
  // 546 includes the bit 2 that get_AccountDisabled tests, so a new user starts out disabled
  // unless flags were put.
  if (EqualsNoCaseAsciiBytes(objectClass, "user") && missing("userAccountControl")) set("userAccountControl", {"546"});
  if (EqualsNoCaseAsciiBytes(objectClass, "group") && missing("groupType")) set("groupType", {"-2147483646"});

  // The same layout as in SetInfo, sized once so that the pointers stay valid; i runs along with
  // the map.
  std::vector<LDAPMod> mods(attributes.size());
  std::vector<std::vector<berval>> data(attributes.size());
  std::vector<std::vector<berval*>> lists(attributes.size());
  std::vector<LDAPMod*> pointers;
  size_t i = 0;
  for (auto& [key, property] : attributes) {
    for (const std::string& v : property.values) {
      data[i].push_back(berval{static_cast<ber_len_t>(v.size()), const_cast<char*>(v.data())});
    }
    for (berval& b : data[i]) lists[i].push_back(&b);
    lists[i].push_back(nullptr);
    mods[i].mod_op = LDAP_MOD_ADD | LDAP_MOD_BVALUES;
    mods[i].mod_type = const_cast<char*>(property.name.c_str());
    mods[i].mod_bvalues = lists[i].data();
    pointers.push_back(&mods[i]);
    ++i;
  }
  pointers.push_back(nullptr);
  int code;
  {
    std::lock_guard<std::mutex> guard(m_connection->Lock());
    CountRequest();
    code = ldap_add_ext_s(m_connection->Handle(), m_dn.c_str(), pointers.data(), nullptr, nullptr);
    m_connection->NoteResult(code);
  }
  // m_exists stays false after a failure, so the caller can correct a value and call SetInfo
  // again.
  if (code != LDAP_SUCCESS) return HresultFromLdap(code);
  m_exists = true;
  m_changes.clear();
  // The server's own form of the new entry (its DN, generated values).
  return Load();
}

// Finds the entries whose forward attribute holds this DN. "1.1" asks the server for no
// attributes, as the DNs suffice. Without a base there are no links, and no request is made.
HRESULT DirectoryObject::BackLinks(const std::string& forward, const std::string& base, std::vector<std::string>& dns) {
  dns.clear();
  if (base.empty()) return S_OK;
  std::vector<Entry> entries;
  const HRESULT hr = SearchEntries(*m_connection, base, LDAP_SCOPE_SUBTREE,
                                   "(" + forward + "=" + EscapeFilterValue(m_dn) + ")", {"1.1"}, entries);
  if (FAILED(hr)) return hr;
  for (const Entry& entry : entries) dns.push_back(entry.dn);
  return S_OK;
}

// Answers attributes that are worked out rather than read, and stores them in the cache. handled
// stays true even when there is nothing to store, as with primaryGroupToken on an entry that is no
// group, so GetInfoEx doesn't ask the server for them.
HRESULT DirectoryObject::Construct(const std::string& name, bool& handled) {
  handled = true;
  if (EqualsNoCaseAsciiBytes(name, "distinguishedName") || EqualsNoCaseAsciiBytes(name, "name") ||
      EqualsNoCaseAsciiBytes(name, "whenCreated") || EqualsNoCaseAsciiBytes(name, "whenChanged")) {
    return S_OK;  // kept with the entry
  }
  if (EqualsNoCaseAsciiBytes(name, "canonicalName")) {
    SetCached("canonicalName", {ToUtf8(CanonicalName(m_dn))});
    return S_OK;
  }
  if (EqualsNoCaseAsciiBytes(name, "allowedAttributes")) {
    std::vector<std::string> must, may;
    for (const std::string& c : m_classes) m_schema->AllowedAttributes(c, must, may);
    // AddEntry adds this class and TakeEntry hides it from m_classes, so its attributes have to be
    // asked for separately.
    m_schema->AllowedAttributes("adObject", must, may);
    must.insert(must.end(), may.begin(), may.end());
    SetCached("allowedAttributes", must);
    return S_OK;
  }
  if (EqualsNoCaseAsciiBytes(name, "primaryGroupToken")) {
    const Property* sid = Find("objectSid");
    // Eight bytes of header and one sub-authority make 12, the least that holds a relative ID.
    if (IsGroup() && sid != nullptr && !sid->values.empty() && ValidSidBytes(sid->values.front()) &&
        sid->values.front().size() >= 12) {
      const std::string& bytes = sid->values.front();
      DWORD rid = 0;
      // The last four bytes hold the relative ID, least significant first: F4 01 00 00 gives 500.
      for (int i = 3; i >= 0; --i) rid = (rid << 8) | static_cast<unsigned char>(bytes[bytes.size() - 4 + i]);
      SetCached("primaryGroupToken", {std::to_string(rid)});
    }
    return S_OK;
  }
  static const char* const kClassLists[] = {"mustContain", "mayContain", "systemMustContain", "systemMayContain"};
  for (const char* list : kClassLists) {
    if (EqualsNoCaseAsciiBytes(name, list) && HasClass("classSchema")) {
      const Property* display = Find("lDAPDisplayName");
      std::vector<std::string> must, may;
      if (display != nullptr && !display->values.empty()) {
        auto it = m_schema->classes.find(FoldedAsciiBytes(display->values.front()));
        if (it != m_schema->classes.end()) {
          must = it->second.must;
          may = it->second.may;
        }
      }
      // Only the class's own lists; the system lists stay empty.
      if (EqualsNoCaseAsciiBytes(list, "mustContain")) SetCached(list, must);
      if (EqualsNoCaseAsciiBytes(list, "mayContain")) SetCached(list, may);
      return S_OK;
    }
  }
  for (const BackLink& link : kBackLinks) {
    if (EqualsNoCaseAsciiBytes(name, link.name)) {
      std::vector<std::string> dns;
      const HRESULT hr =
          BackLinks(link.forward,
                    link.inConfiguration ? m_schema->configurationNamingContext : m_schema->defaultNamingContext, dns);
      if (FAILED(hr)) return hr;
      SetCached(link.name, dns);
      return S_OK;
    }
  }
  handled = false;
  return S_OK;
}

// Brings named attributes into the cache: Construct deals with the derived ones, and one request
// gets the others. For the root DSE all names go to the server.
HRESULT DirectoryObject::GetInfoEx(const VARIANT& names, LONG) {
  if (!m_exists) return E_ADS_OBJECT_UNBOUND;
  std::vector<std::string> list;
  {
    // The names: a text or an array of texts.
    std::vector<std::string> values;
    if (names.vt == VT_BSTR) {
      list.push_back(ToUtf8(names.bstrVal == nullptr ? std::u16string_view() : std::u16string_view(names.bstrVal)));
    } else if (names.vt == (VT_ARRAY | VT_VARIANT) || names.vt == (VT_ARRAY | VT_BSTR)) {
      LONG lower = 0, upper = -1;
      SafeArrayGetLBound(names.parray, 1, &lower);
      SafeArrayGetUBound(names.parray, 1, &upper);
      for (LONG i = lower; i <= upper; ++i) {
        if (names.vt == (VT_ARRAY | VT_BSTR)) {
          BSTR text = nullptr;
          if (FAILED(SafeArrayGetElement(names.parray, &i, &text))) return E_ADS_BAD_PARAMETER;
          list.push_back(ToUtf8(text == nullptr ? std::u16string_view() : std::u16string_view(text)));
          // text is a copy made by SafeArrayGetElement, so it is freed here.
          SysFreeString(text);
        } else {
          VARIANT element;
          VariantInit(&element);
          if (FAILED(SafeArrayGetElement(names.parray, &i, &element)) || element.vt != VT_BSTR) {
            VariantClear(&element);
            return E_ADS_BAD_PARAMETER;
          }
          list.push_back(
              ToUtf8(element.bstrVal == nullptr ? std::u16string_view() : std::u16string_view(element.bstrVal)));
          VariantClear(&element);
        }
      }
    } else {
      return E_ADS_BAD_PARAMETER;
    }
  }
  // Loading comes first, because a later load would clear the cache and lose the values stored
  // below.
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  std::vector<std::string> fromServer;
  for (const std::string& name : list) {
    if (name.empty()) return E_ADS_BAD_PARAMETER;
    bool handled = false;
    if (!m_rootDse) {
      hr = Construct(name, handled);
      if (FAILED(hr)) return hr;
    }
    if (!handled) fromServer.push_back(name);
  }
  if (fromServer.empty()) return S_OK;
  std::vector<Entry> entries;
  hr = SearchEntries(*m_connection, m_rootDse ? std::string() : m_dn, LDAP_SCOPE_BASE, "(objectClass=*)", fromServer,
                     entries);
  if (FAILED(hr)) return hr;
  if (entries.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
  // Removed first, so an attribute the server doesn't return reads as not found, not with its old
  // value.
  for (const std::string& name : fromServer) m_cache.erase(FoldedAsciiBytes(name));
  for (Attribute& attribute : entries.front().attributes) SetCached(attribute.name, std::move(attribute.values));
  return S_OK;
}

// --- IADsUser -------------------------------------------------------------------

HRESULT DirectoryObject::get_AccountDisabled(VARIANT_BOOL* disabled) {
  if (disabled == nullptr) return E_POINTER;
  const Property* flags = nullptr;
  // Bit 2 of the flags decides: 514 gives true, 512 false. An object not yet created and without
  // flags answers false with S_OK, while an existing entry reports the error.
  const HRESULT hr = ReadValues(u"userAccountControl", flags);
  if (FAILED(hr)) {
    *disabled = VARIANT_FALSE;
    return m_exists ? hr : S_OK;
  }
  *disabled = (std::strtol(flags->values.front().c_str(), nullptr, 10) & 2) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Changes bit 2 and leaves the others: 512 becomes 514, and back. Without flags an existing entry
// starts from 512 and a new one from 546, so enabling a new one gives 544. The change is queued by
// Put and needs SetInfo.
HRESULT DirectoryObject::put_AccountDisabled(VARIANT_BOOL disabled) {
  HRESULT hr = EnsureLoaded();
  if (FAILED(hr)) return hr;
  const Property* flags = Find("userAccountControl");
  long value = flags != nullptr && !flags->values.empty() ? std::strtol(flags->values.front().c_str(), nullptr, 10)
                                                          : (m_exists ? 512 : 546);
  value = disabled != VARIANT_FALSE ? (value | 2) : (value & ~2L);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = static_cast<LONG>(value);
  return Put(u"userAccountControl", number);
}

// Passing no old password asks the server to set the new one by the rights of the connection
// itself.
HRESULT DirectoryObject::SetPassword(const OLECHAR* newPassword) { return ChangePassword(nullptr, newPassword); }

// Sent at once as a password request, not queued for SetInfo, so the entry must exist already.
HRESULT DirectoryObject::ChangePassword(const OLECHAR* oldPassword, const OLECHAR* newPassword) {
  if (newPassword == nullptr) return E_ADS_BAD_PARAMETER;
  if (!m_exists) return E_ADS_OBJECT_UNBOUND;
  // The texts live only in these buffers, which are wiped after the call.
  std::string user = m_dn;
  std::string fresh = ToUtf8(newPassword);
  std::string old = oldPassword == nullptr ? std::string() : ToUtf8(oldPassword);
  berval userValue{static_cast<ber_len_t>(user.size()), user.data()};
  berval freshValue{static_cast<ber_len_t>(fresh.size()), fresh.data()};
  berval oldValue{static_cast<ber_len_t>(old.size()), old.data()};
  int code;
  {
    std::lock_guard<std::mutex> guard(m_connection->Lock());
    CountRequest();
    berval generated{0, nullptr};
    code = ldap_passwd_s(m_connection->Handle(), &userValue, oldPassword == nullptr ? nullptr : &oldValue, &freshValue,
                         &generated, nullptr, nullptr);
    // A server may return a password of its own making; the library allocated it, and it is not
    // used here.
    if (generated.bv_val != nullptr) ber_memfree(generated.bv_val);
    m_connection->NoteResult(code);
  }
  // explicit_bzero is used because a compiler may drop a memset of buffers that are not read
  // again.
  explicit_bzero(fresh.data(), fresh.size());
  explicit_bzero(old.data(), old.size());
  return HresultFromLdap(code);
}

// --- IADsGroup ------------------------------------------------------------------

HRESULT DirectoryObject::get_Description(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  const Property* property = nullptr;
  const HRESULT hr = ReadValues(u"description", property);
  if (FAILED(hr)) return hr;
  *value = NewBstr(FromUtf8(property->values.front()));
  return S_OK;
}

HRESULT DirectoryObject::put_Description(const OLECHAR* value) {
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(value == nullptr ? u"" : value);
  const HRESULT hr = Put(u"description", text);
  VariantClear(&text);
  return hr;
}

// Turns an ADsPath into a DN for the group calls and MoveHere. A DN is taken as given, without
// asking whether the entry exists; a GUID or SID needs a search. RootDSE and a bare server name
// are refused.
HRESULT DirectoryObject::ResolveMemberDn(const OLECHAR* path, std::string& dn) {
  if (path == nullptr) return E_ADS_BAD_PARAMETER;
  ParsedPath parsed;
  HRESULT hr = ParsePath(path, parsed);
  if (FAILED(hr)) return hr;
  if (parsed.kind == PathKind::kDn) {
    dn = parsed.dn;
    return dn.empty() ? E_ADS_BAD_PATHNAME : S_OK;
  }
  if (parsed.kind == PathKind::kRootDse) return E_ADS_BAD_PATHNAME;
  Entry entry;
  hr = FindEntry(*m_connection, *m_schema,
                 std::string(parsed.kind == PathKind::kGuid ? "(objectGUID=" : "(objectSid=") +
                     EscapeFilterBytes(parsed.binary) + ")",
                 entry, {"1.1"});
  if (FAILED(hr)) return hr;
  dn = entry.dn;
  return S_OK;
}

// Asks the server to compare, so changes queued or cached here have no say in the answer.
HRESULT DirectoryObject::IsMember(const OLECHAR* memberPath, VARIANT_BOOL* member) {
  if (member == nullptr) return E_POINTER;
  *member = VARIANT_FALSE;
  if (!m_exists) return E_ADS_OBJECT_UNBOUND;
  std::string dn;
  HRESULT hr = ResolveMemberDn(memberPath, dn);
  if (FAILED(hr)) return hr;
  berval value{static_cast<ber_len_t>(dn.size()), dn.data()};
  int code;
  {
    std::lock_guard<std::mutex> guard(m_connection->Lock());
    CountRequest();
    code = ldap_compare_ext_s(m_connection->Handle(), m_dn.c_str(), "member", &value, nullptr, nullptr);
    m_connection->NoteResult(code);
  }
  if (code == LDAP_COMPARE_TRUE) {
    *member = VARIANT_TRUE;
    return S_OK;
  }
  // A group without member values, or a DN the server can't take as one, means "not a member" and
  // is no error.
  if (code == LDAP_COMPARE_FALSE || code == LDAP_NO_SUCH_ATTRIBUTE || code == LDAP_INVALID_SYNTAX) return S_OK;
  return HresultFromLdap(code);
}

// Writes to the server at once, with no SetInfo. m_loaded is cleared so that the next read picks
// up the new member list.
HRESULT DirectoryObject::Add(const OLECHAR* memberPath) {
  if (!m_exists) return E_ADS_OBJECT_UNBOUND;
  std::string dn;
  HRESULT hr = ResolveMemberDn(memberPath, dn);
  if (FAILED(hr)) return hr;
  hr = Modify(LDAP_MOD_ADD, "member", dn);
  if (hr == HRESULT_FROM_WIN32(ERROR_DS_ATTRIBUTE_OR_VALUE_EXISTS))
    return HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS);
  if (SUCCEEDED(hr)) m_loaded = false;
  return hr;
}

HRESULT DirectoryObject::Remove(const OLECHAR* memberPath) {
  if (!m_exists) return E_ADS_OBJECT_UNBOUND;
  std::string dn;
  HRESULT hr = ResolveMemberDn(memberPath, dn);
  if (FAILED(hr)) return hr;
  hr = Modify(LDAP_MOD_DELETE, "member", dn);
  if (SUCCEEDED(hr)) m_loaded = false;
  return hr;
}

// --- IADsContainer --------------------------------------------------------------

HRESULT DirectoryObject::get_Count(LONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  if (!m_exists) return E_ADS_OBJECT_UNBOUND;
  std::vector<Entry> entries;
  // Counts direct children, not deeper ones, and asks for no attributes.
  const HRESULT hr = SearchEntries(*m_connection, m_dn, LDAP_SCOPE_ONELEVEL, "(objectClass=*)", {"1.1"}, entries);
  if (FAILED(hr)) return hr;
  *count = static_cast<LONG>(entries.size());
  return S_OK;
}

namespace {

// "CN=value" with one component; the DN text of the child.
HRESULT ChildDn(const OLECHAR* relativeName, const std::string& parent, std::string& dn) {
  // Parses the name to make sure that it is one component, so "CN=a,CN=b" is refused, and then
  // joins the text as given to the parent. With an empty parent the answer is the name itself,
  // which MoveHere uses as a check.
  if (relativeName == nullptr || *relativeName == u'\0') return E_ADS_BAD_PARAMETER;
  const std::string rdn = ToUtf8(relativeName);
  LDAPDN parsed = nullptr;
  if (ldap_str2dn(rdn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || parsed == nullptr ||
      parsed[0] == nullptr || parsed[1] != nullptr) {
    if (parsed != nullptr) ldap_dnfree(parsed);
    return E_ADS_BAD_PATHNAME;
  }
  ldap_dnfree(parsed);
  dn = parent.empty() ? rdn : rdn + "," + parent;
  return S_OK;
}

}  // namespace

// Makes an object for an entry that the server does not have yet. With m_exists false, SetInfo
// goes to AddEntry, and EnsureLoaded reads nothing. The caller receives its first reference.
HRESULT DirectoryObject::NewChild(const std::string& dn, const std::string& className, IDispatch** object) {
  DirectoryObject* child = new DirectoryObject();
  child->m_settings = m_settings;
  child->m_connection = m_connection;
  child->m_schema = m_schema;
  child->m_dn = dn;
  child->m_exists = false;
  child->m_loaded = true;
  child->m_classes = {className};
  child->SetCached("objectClass", {className});
  *object = static_cast<IADsUser*>(child);
  return S_OK;
}

HRESULT DirectoryObject::GetObject(const OLECHAR* className, const OLECHAR* relativeName, IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  std::string dn;
  HRESULT hr = ChildDn(relativeName, m_dn, dn);
  if (FAILED(hr)) return hr;
  // Open goes by kind, so this relies on a fresh ParsedPath standing for a DN.
  ParsedPath path;
  path.dn = dn;
  DirectoryObject* child = nullptr;
  hr = Open(path, &child);
  if (FAILED(hr)) return hr;
  if (className != nullptr && *className != u'\0' && !child->HasClass(ToUtf8(className))) {
    // An entry of another class is reported as missing, and the object just made has to be
    // released.
    child->Release();
    return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
  }
  *object = static_cast<IADsUser*>(child);
  return S_OK;
}

HRESULT DirectoryObject::Create(const OLECHAR* className, const OLECHAR* relativeName, IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!m_exists || m_rootDse) return E_ADS_OBJECT_UNBOUND;
  if (className == nullptr || *className == u'\0') return E_ADS_BAD_PARAMETER;
  std::string dn;
  const HRESULT hr = ChildDn(relativeName, m_dn, dn);
  if (FAILED(hr)) return hr;
  // Nothing is sent yet; the entry comes into being with SetInfo on the child.
  return NewChild(dn, ToUtf8(className), object);
}

HRESULT DirectoryObject::Delete(const OLECHAR* className, const OLECHAR* relativeName) {
  if (!m_exists || m_rootDse) return E_ADS_OBJECT_UNBOUND;
  std::string dn;
  HRESULT hr = ChildDn(relativeName, m_dn, dn);
  if (FAILED(hr)) return hr;
  if (className != nullptr && *className != u'\0') {
    std::vector<Entry> entries;
    // The class is tested on the server: the search covers the entry alone and comes back empty if
    // it lacks the class.
    hr = SearchEntries(*m_connection, dn, LDAP_SCOPE_BASE, "(objectClass=" + EscapeFilterValue(ToUtf8(className)) + ")",
                       {"1.1"}, entries);
    if (FAILED(hr)) return hr;
    if (entries.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
  }
  int code;
  {
    std::lock_guard<std::mutex> guard(m_connection->Lock());
    CountRequest();
    code = ldap_delete_ext_s(m_connection->Handle(), dn.c_str(), nullptr, nullptr);
    m_connection->NoteResult(code);
  }
  return HresultFromLdap(code);
}

// Moves an entry under this one, keeping its name or giving it newName. The server is changed
// before the moved entry is opened, so a failure from Open does not mean that the move failed.
HRESULT DirectoryObject::MoveHere(const OLECHAR* sourcePath, const OLECHAR* newName, IDispatch** object) {
  if (object != nullptr) *object = nullptr;
  if (!m_exists || m_rootDse) return E_ADS_OBJECT_UNBOUND;
  std::string source;
  HRESULT hr = ResolveMemberDn(sourcePath, source);
  if (FAILED(hr)) return hr;
  std::string rdn;
  if (newName != nullptr && *newName != u'\0') {
    std::string check;
    // An empty parent makes ChildDn return the name alone, once it has proved to be one component.
    hr = ChildDn(newName, std::string(), check);
    if (FAILED(hr)) return hr;
    rdn = check;
  } else {
    std::u16string display, first, parent;
    if (!FormatDn(source, display)) return E_ADS_BAD_PATHNAME;
    SplitFirstComponent(display, first, parent);
    rdn = ToUtf8(first);
  }
  int code;
  {
    std::lock_guard<std::mutex> guard(m_connection->Lock());
    CountRequest();
    // The 1 asks the server to drop the old naming value from the entry.
    code = ldap_rename_s(m_connection->Handle(), source.c_str(), rdn.c_str(), m_dn.c_str(), 1, nullptr, nullptr);
    m_connection->NoteResult(code);
  }
  if (code != LDAP_SUCCESS) return HresultFromLdap(code);
  if (object == nullptr) return S_OK;
  ParsedPath path;
  path.dn = rdn + "," + m_dn;
  DirectoryObject* moved = nullptr;
  hr = Open(path, &moved);
  if (FAILED(hr)) return hr;
  *object = static_cast<IADsUser*>(moved);
  return S_OK;
}

// Reads the children in one search, with their attributes, so they arrive already loaded. Each
// variant holds its object's first reference and hands it on to the enumeration.
HRESULT DirectoryObject::get__NewEnum(IUnknown** enumerator) {
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  if (!m_exists || m_rootDse) return E_ADS_OBJECT_UNBOUND;
  std::vector<Entry> entries;
  const HRESULT hr =
      SearchEntries(*m_connection, m_dn, LDAP_SCOPE_ONELEVEL, "(objectClass=*)", EntryAttributes(), entries);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> values;
  for (Entry& entry : entries) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = static_cast<IADsUser*>(FromEntry(m_settings, m_connection, m_schema, std::move(entry)));
    values.push_back(value);
  }
  return NewVariantEnumeration(std::move(values), enumerator);
}

namespace {

// Trustees named by account: well-known names, else the sAMAccountName
// ("DOMAIN\name" or "name") of the domain.
bool TrusteeBySearch(void* context, std::u16string_view name, std::string& sid) {
  static const std::pair<const char16_t*, const char16_t*> kWellKnown[] = {
      {u"Everyone", u"S-1-1-0"},
      {u"NT AUTHORITY\\SYSTEM", u"S-1-5-18"},
      {u"NT AUTHORITY\\SELF", u"S-1-5-10"},
      {u"NT AUTHORITY\\Authenticated Users", u"S-1-5-11"},
  };
  // Both sides are folded, so "everyone" matches, and these names need no search.
  const std::string folded = FoldedAsciiBytes(ToUtf8(name));
  for (const auto& [known, text] : kWellKnown) {
    if (folded == FoldedAsciiBytes(ToUtf8(known))) return SidFromText(text, sid);
  }
  auto* object = static_cast<DirectoryObject*>(context);
  std::u16string account(name);
  const size_t slash = account.find(u'\\');
  // "DOMAIN\ann" is looked up as "ann"; the domain part is not compared.
  if (slash != std::u16string::npos) account = account.substr(slash + 1);
  if (account.empty()) return false;
  std::vector<Entry> entries;
  const std::string& base = object->Schema().defaultNamingContext;
  // The name has to match exactly one entry; with none or several the trustee stays unresolved.
  if (base.empty() ||
      FAILED(SearchEntries(object->Link(), base, LDAP_SCOPE_SUBTREE,
                           "(sAMAccountName=" + EscapeFilterValue(ToUtf8(account)) + ")", {"objectSid"}, entries, 2)) ||
      entries.size() != 1) {
    return false;
  }
  for (const Attribute& attribute : entries.front().attributes) {
    if (EqualsNoCaseAsciiBytes(attribute.name, "objectSid") && !attribute.values.empty() &&
        ValidSidBytes(attribute.values.front())) {
      sid = attribute.values.front();
      return true;
    }
  }
  return false;
}

}  // namespace

// Open gives one reference and QueryInterface adds the caller's, so the first is released either
// way. If the interface is refused, that release lets go of the object altogether.
HRESULT BindObject(const ParsedPath& path, REFIID iid, void** object) {
  DirectoryObject* bound = nullptr;
  HRESULT hr = DirectoryObject::Open(path, &bound);
  if (FAILED(hr)) return hr;
  hr = bound->QueryInterface(iid, object);
  bound->Release();
  return hr;
}

}  // namespace platform::adsi
