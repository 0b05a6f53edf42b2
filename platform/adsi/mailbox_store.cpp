// The mailbox interface of a user while the Exchange management objects are
// registered: the mailbox attributes of the user, from its home store and
// that store's server.
#include <cstring>
#include <random>

#include "platform/adsi/object_internal.h"
#include "platform/ole/guid.h"
#include "platform/winreg/winreg.h"

namespace platform::adsi {

namespace {

// Offers mailbox creation, removal and lookup on a directory user through a small COM object.
// NewMailboxStore hands it out only while the class registered under this ProgID has an in-process
// server key. The object reads and writes the user through Get, Put and PutEx and calls no SetInfo
// itself, while the store and its server are read directly over the user's connection. The mail
// domain, derived from the default naming context, is also available without a user through
// DirectoryMailDomain.
constexpr char16_t kManagementProgId[] = u"ExAdmin.SystemMgr\\CLSID";

// The default value of the key under HKEY_CLASSES_ROOT; false when the key
// or the value is missing.
bool MbxDefaultText(const std::u16string& path, std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool read = false;
  // The first query only asks for type and size in bytes; the second fetches the text. Values of
  // other types, REG_EXPAND_SZ included, count as missing.
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::u16string buffer(size / 2 + 1, u'\0');
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) ==
        ERROR_SUCCESS) {
      // Stored text may or may not include its terminator. A class ID of 38 characters stored with
      // one takes 78 bytes, which gives 39 characters here, and the loop then removes the zero.
      buffer.resize(size / 2);
      while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
      text = buffer;
      read = true;
    }
  }
  RegCloseKey(key);
  return read;
}

bool MbxKeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The management objects are registered: their ProgID names a class with an
// in-process server.
bool ManagementRegistered() {
  std::u16string clsid;
  if (!MbxDefaultText(kManagementProgId, clsid) || clsid.empty()) return false;
  // Only the key's existence is tested; the server's path isn't read or loaded.
  return MbxKeyExists(u"CLSID\\" + clsid + u"\\InProcServer32");
}

// The first value of the attribute of the entry; empty when it has none.
std::string MbxFirst(const Entry& entry, std::string_view name) {
  for (const Attribute& attribute : entry.attributes) {
    if (EqualsNoCaseAsciiBytes(attribute.name, name) && !attribute.values.empty()) return attribute.values.front();
  }
  return std::string();
}

// Looks through all values, not just the first, which a multi-valued attribute such as objectClass
// needs. Case is ignored in name and value.
bool MbxHasValue(const Entry& entry, std::string_view name, std::string_view value) {
  for (const Attribute& attribute : entry.attributes) {
    if (!EqualsNoCaseAsciiBytes(attribute.name, name)) continue;
    for (const std::string& v : attribute.values) {
      if (EqualsNoCaseAsciiBytes(v, value)) return true;
    }
  }
  return false;
}

// "DC=example,DC=test" as "example.test".
std::string MbxDnsName(const std::string& dn) {
  std::string name;
  size_t at = 0;
  while (at < dn.size()) {
    const size_t end = dn.find(',', at);
    const std::string part = dn.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Parts other than DC, and a DC without a value, are left out: "CN=Users,DC=example,DC=test"
    // also gives "example.test".
    if (part.size() > 3 && EqualsNoCaseAsciiBytes(part.substr(0, 3), "DC=")) {
      if (!name.empty()) name += '.';
      name += part.substr(3);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return name;
}

// The variant owns its BSTR, so the caller has to release it with VariantClear.
VARIANT MbxText(const std::string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = NewBstr(FromUtf8(text));
  return value;
}

// Keeps the user alive by holding a reference from construction to destruction. It stores no
// mailbox state of its own, so each call asks the user again.
class MailboxStore final : public ComObject<IMailboxStore> {
 public:
  explicit MailboxStore(DirectoryObject* user) : m_user(user) { m_user->AddRef(); }

  HRESULT get_HomeMDB(BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    std::string home;
    // A user without a mailbox isn't an error here: the result is S_OK with an empty string.
    const HRESULT hr = ReadText(u"homeMDB", home);
    if (FAILED(hr)) return hr;
    *value = NewBstr(FromUtf8(home));
    return S_OK;
  }

  // Gives the user a mailbox in the named store. The checks and directory reads come before the
  // first Put, so a call rejected by them leaves the user unchanged. A user who already has a
  // homeMDB is refused.
  HRESULT CreateMailbox(const OLECHAR* homeMDB) override {
    if (homeMDB == nullptr || *homeMDB == u'\0') return E_ADS_BAD_PARAMETER;
    std::string existing;
    HRESULT hr = ReadText(u"homeMDB", existing);
    if (FAILED(hr)) return hr;
    if (!existing.empty()) return HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS);
    // The store: its DN, or a path of it.
    ParsedPath parsed;
    std::u16string given(homeMDB);
    // Tests for the prefix, with case. Other text is taken as a DN as it stands, and a wrong one
    // shows up when the store is read.
    if (given.rfind(u"LDAP://", 0) == 0) {
      hr = ParsePath(given, parsed);
      if (FAILED(hr) || parsed.kind != PathKind::kDn || parsed.dn.empty()) return E_ADS_BAD_PARAMETER;
    } else {
      parsed.dn = ToUtf8(given);
    }
    Entry store;
    hr = ReadEntry(parsed.dn, {"objectClass", "legacyExchangeDN", "msExchOwningServer"}, store);
    if (FAILED(hr)) return hr;
    // The DN must name a private mailbox store; another existing object is a bad parameter.
    if (!MbxHasValue(store, "objectClass", "msExchPrivateMDB")) return E_ADS_BAD_PARAMETER;
    Entry server;
    const std::string serverDn = MbxFirst(store, "msExchOwningServer");
    if (serverDn.empty()) return E_ADS_BAD_PARAMETER;
    hr = ReadEntry(serverDn, {"legacyExchangeDN"}, server);
    if (FAILED(hr)) return hr;
    const std::string serverLegacy = MbxFirst(server, "legacyExchangeDN");
    // The administrative group's legacy name comes before the server's part.
    const size_t cut = serverLegacy.find("/cn=Configuration/");
    if (serverLegacy.empty() || cut == std::string::npos) return E_ADS_BAD_PARAMETER;

    std::string nickname;
    hr = ReadText(u"mailNickname", nickname);
    if (FAILED(hr)) return hr;
    // An existing nickname is kept; otherwise the account name serves, and it is then written as
    // mailNickname too.
    if (nickname.empty()) {
      hr = ReadText(u"sAMAccountName", nickname);
      if (FAILED(hr)) return hr;
    }
    if (nickname.empty()) return E_ADS_PROPERTY_NOT_SET;
    const std::string mail = nickname + "@" + MbxDnsName(m_user->Schema().defaultNamingContext);

    std::random_device random;
    std::string guid(16, '\0');
    for (char& byte : guid) byte = static_cast<char>(random() & 0xFF);
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 16);
    if (bytes == nullptr) return E_OUTOFMEMORY;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(bytes, &data))) {
      std::memcpy(data, guid.data(), guid.size());
      SafeArrayUnaccessData(bytes);
    }
    VARIANT mailboxGuid;
    VariantInit(&mailboxGuid);
    mailboxGuid.vt = VT_ARRAY | VT_UI1;
    // From here the variant owns the array, and the VariantClear near the end frees it whether or
    // not the writes succeeded.
    mailboxGuid.parray = bytes;

    // DeleteMailbox clears these names and msExchMailboxGuid, so an attribute added here belongs
    // in its list as well. The upper-case "SMTP:" marks the primary address among the proxy
    // addresses.
    const std::pair<const char16_t*, std::string> texts[] = {
        {u"homeMDB", parsed.dn},
        {u"msExchHomeServerName", serverLegacy},
        {u"mailNickname", nickname},
        {u"legacyExchangeDN", serverLegacy.substr(0, cut) + "/cn=Recipients/cn=" + nickname},
        {u"mail", mail},
        {u"proxyAddresses", "SMTP:" + mail},
    };
    for (const auto& [name, text] : texts) {
      VARIANT value = MbxText(text);
      hr = m_user->Put(name, value);
      VariantClear(&value);
      // The first failing Put ends the loop and also skips the GUID, and its error is what the
      // caller gets.
      if (FAILED(hr)) break;
    }
    if (SUCCEEDED(hr)) hr = m_user->Put(u"msExchMailboxGuid", mailboxGuid);
    VariantClear(&mailboxGuid);
    return hr;
  }

  // Clears the attributes that CreateMailbox sets. A user without homeMDB has no mailbox, which is
  // an error here, unlike in get_HomeMDB.
  HRESULT DeleteMailbox() override {
    std::string home;
    HRESULT hr = ReadText(u"homeMDB", home);
    if (FAILED(hr)) return hr;
    if (home.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_ATTRIBUTE_OR_VALUE);
    VARIANT none;
    VariantInit(&none);
    for (const char16_t* name : {u"homeMDB", u"msExchHomeServerName", u"mailNickname", u"legacyExchangeDN", u"mail",
                                 u"proxyAddresses", u"msExchMailboxGuid"}) {
      std::string present;
      hr = ReadText(name, present);
      if (FAILED(hr)) return hr;
      // Attributes the user doesn't have are passed over, so a partly filled mailbox can be
      // removed as well.
      if (present.empty()) continue;
      hr = m_user->PutEx(ADS_PROPERTY_CLEAR, name, none);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

 private:
  ~MailboxStore() override { m_user->Release(); }

  // The attribute's first value as text; empty when the user has none.
  HRESULT ReadText(const char16_t* name, std::string& text) {
    text.clear();
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = m_user->Get(name, &value);
    // A missing attribute becomes success with empty text, so callers test for empty and treat a
    // failure as a real error.
    if (hr == E_ADS_PROPERTY_NOT_FOUND) return S_OK;
    if (FAILED(hr)) return hr;
    if (value.vt == VT_BSTR && value.bstrVal != nullptr) {
      text = ToUtf8(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)));
    } else if (value.vt == (VT_ARRAY | VT_VARIANT) || value.vt == (VT_ARRAY | VT_UI1)) {
      // Only a marker that the attribute has a value, not its content. DeleteMailbox relies on it
      // for msExchMailboxGuid and for several proxy addresses, which would otherwise look absent.
      text = "(set)";
    }
    VariantClear(&value);
    return S_OK;
  }

  // Reads a single object by DN over the user's own connection, so it asks the same server. A
  // search that succeeds without an entry is reported as no such object.
  HRESULT ReadEntry(const std::string& dn, const std::vector<std::string>& attributes, Entry& entry) {
    std::vector<Entry> entries;
    const HRESULT hr = SearchEntries(m_user->Link(), dn, LDAP_SCOPE_BASE, "(objectClass=*)", attributes, entries);
    if (FAILED(hr)) return hr;
    if (entries.empty()) return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
    entry = std::move(entries.front());
    return S_OK;
  }

  // A counted reference in a raw pointer: the constructor's AddRef is matched by the Release in
  // the destructor.
  DirectoryObject* m_user;
};

}  // namespace

}  // namespace platform::adsi

namespace platform {

// Returns the same domain that CreateMailbox puts after the "@". The output is cleared first, so
// it is empty on failure; it is also empty, with S_OK, when the server names no default naming
// context.
HRESULT DirectoryMailDomain(std::u16string& domain) {
  using namespace adsi;
  domain.clear();
  Settings settings;
  std::shared_ptr<Connection> connection;
  std::shared_ptr<const SchemaInfo> schema;
  HRESULT hr = SharedConnectionAndSchema(settings, connection, schema);
  if (FAILED(hr)) return hr;
  domain = FromUtf8(MbxDnsName(schema->defaultNamingContext));
  return S_OK;
}

}  // namespace platform

namespace platform::adsi {

HRESULT NewMailboxStore(DirectoryObject* user, void** object) {
  *object = nullptr;
  if (user == nullptr) return E_POINTER;
  // The registration is checked at each call, so registering or removing the management objects
  // takes effect without a restart.
  if (!ManagementRegistered()) return E_NOINTERFACE;
  auto* made = new MailboxStore(user);
  const HRESULT hr = made->QueryInterface(IID_IMailboxStore, object);
  // QueryInterface has taken the caller's reference, so the one from creation is dropped. If the
  // query failed, this release destroys the object.
  made->Release();
  return hr;
}

}  // namespace platform::adsi
