// Profiles and message services, kept in the registry under the profiles key
// of HKEY_CURRENT_USER: one key per profile, one section key per service and
// provider named by its UID in 32 lower-case hexadecimal digits, values
// named by a property tag as type then ID in 8 lower-case hexadecimal digits
// ("001e6602"). A profile made by this library records the process that
// made it, so that the profiles of a process that ended without deleting
// them are removed at the next start. An archive's password is kept in the
// machine's secret store; its section holds only the reference, and the
// secret goes with the service or the profile.
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_internal.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/objects/mapi_table.h"
#include "platform/security/secrets.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"
#include "platform/winreg/winreg.h"
#include "platform/win32/process.h"
#include "platform/win32/hex.h"

namespace platform {

namespace {

// Keeps mail profiles as a small registry tree and serves them through the MAPI administration
// interfaces. MAPIAdminProfiles hands out a profile administrator, whose AdminServices hands out a
// service administrator for one named profile; both keep no open handle and reopen the keys by
// path on each call that needs them. Sections of one service are tied together by the same
// PR_SERVICE_UID value, which listing, deletion and secret lookup rely on. ReadProfileStores turns
// those sections into the stores to open. Deletions read secret references before the sections go
// and delete the secrets last.
constexpr const char16_t* kCreatorValue = u"CreatorProcess";
// Names the section value that holds the reference to a stored secret, not the password itself.
// ProfileSecrets looks for it in the sections to learn which secrets go with a service or a
// profile.
constexpr const char16_t* kPasswordValue = u"PasswordSecret";
// A fixed section name, unlike the random ones of the other sections, so ReadProfileStores can
// open it directly. Being fixed, there can be one such section per profile.
constexpr const char16_t* kGlobalSection = u"13dbb0c8aa05101a9bb000aa002fc45a";
// Written as PR_MDB_PROVIDER by WriteExchangeSections and compared byte for byte by
// FindProviderSection, so changing it would hide the store sections of profiles that already
// exist.
constexpr BYTE kPrivateStoreProvider[16] = {0x54, 0x94, 0xA1, 0xC0, 0x29, 0x7F, 0x10, 0x1B,
                                            0xA5, 0x87, 0x08, 0x00, 0x2B, 0x2A, 0x25, 0x17};
constexpr BYTE kPublicStoreProvider[16] = {0x78, 0xB2, 0xFA, 0x70, 0xAF, 0xF7, 0x11, 0xCD,
                                           0x9B, 0xC8, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A};
// Counted in UTF-16 units: a name of 64 passes CheckProfileName and one of 65 gets
// MAPI_E_STRING_TOO_LONG.
constexpr std::size_t kMaxProfileName = 64;

// A registry key closed with the object.
class Key {
 public:
  Key() = default;
  ~Key() { Close(); }
  // A copy would hold the same handle and close it a second time, so copying is ruled out.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  // Closes the handle held before, so one object can be reopened in a loop without leaking, as
  // FindProviderSection does with its output key.
  LSTATUS Open(HKEY parent, const std::u16string& path) {
    Close();
    return RegOpenKeyExW(parent, path.c_str(), 0, KEY_ALL_ACCESS, &m_key);
  }
  // Opens the key if it exists already and still succeeds; a caller that must tell the two cases
  // apart has to pass disposition and compare it with REG_CREATED_NEW_KEY.
  LSTATUS Create(HKEY parent, const std::u16string& path, DWORD* disposition = nullptr) {
    Close();
    return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_key,
                           disposition);
  }
  // Clearing the handle makes a second call harmless, which matters because the destructor calls
  // this again after an explicit Close.
  void Close() {
    if (m_key != nullptr) RegCloseKey(m_key);
    m_key = nullptr;
  }
  HKEY get() const { return m_key; }

  // Collects the names into a list before returning, so callers may delete subkeys while looping
  // over the result; deleting during the enumeration itself would shift the indexes and skip keys.
  std::vector<std::u16string> SubKeys() const {
    std::vector<std::u16string> names;
    for (DWORD index = 0;; ++index) {
      // Registry key names have at most 255 characters, so 256 leaves room for the terminator. The
      // length has to be set again in each round, since the call replaces it with the length of
      // the name it returned.
      char16_t name[256];
      DWORD length = 256;
      if (RegEnumKeyExW(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }
  // Asks for the size first and then for the data. The type is handed back unchecked, so callers
  // test the type or the size themselves. An empty value succeeds with empty bytes.
  bool ReadBytes(const std::u16string& name, DWORD* type, std::string* bytes) const {
    DWORD size = 0;
    if (RegQueryValueExW(m_key, name.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
    bytes->assign(size, '\0');
    if (size == 0) return true;
    return RegQueryValueExW(m_key, name.c_str(), nullptr, type, reinterpret_cast<LPBYTE>(bytes->data()), &size) ==
           ERROR_SUCCESS;
  }
  // Refuses values that are not text and leaves the caller's string untouched on failure, which
  // lets callers keep a default or try a second value name.
  bool ReadText(const std::u16string& name, std::u16string* text) const {
    DWORD type = 0;
    std::string bytes;
    if (!ReadBytes(name, &type, &bytes) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // The division drops an odd last byte. The stored terminator counts as data here, so the loop
    // after it strips trailing nulls: "ab" is stored as 6 bytes, read as 3 units and returned as
    // 2.
    text->assign(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
    while (!text->empty() && text->back() == u'\0') text->pop_back();
    return true;
  }
  LSTATUS WriteText(const std::u16string& name, const std::u16string& text) {
    // REG_SZ data has to include its terminator, hence the one added to the size: "ab" is written
    // as (2 + 1) * 2 = 6 bytes.
    return RegSetValueExW(m_key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  }
  LSTATUS WriteBinary(const std::u16string& name, const void* data, std::size_t size) {
    return RegSetValueExW(m_key, name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  }
  LSTATUS WriteDword(const std::u16string& name, DWORD value) {
    return RegSetValueExW(m_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }

 private:
  HKEY m_key = nullptr;
};

std::u16string HexText(const BYTE* bytes, std::size_t size) {
  std::u16string text;
  platform::AppendHex(text, bytes, size, platform::HexCase::kLower);
  return text;
}

// Gives the 32-digit name of a section from the 16 bytes of its UID. ReadServices compares a
// section's name with this text to recognise a service's own section.
std::u16string UidText(const MAPIUID& uid) { return HexText(uid.ab, sizeof uid.ab); }

// Puts the type before the ID, the reverse of their order in the tag: a PT_BOOLEAN tag (type
// 0x000B) with ID 0x3D04 gives "000b3d04". The same ID under two types therefore names two
// separate values.
std::u16string TagValueName(ULONG tag) {
  char name[16];
  std::snprintf(name, sizeof name, "%04x%04x", static_cast<unsigned>(PROP_TYPE(tag)),
                static_cast<unsigned>(PROP_ID(tag)));
  // Type and ID are 16 bits each, so the text is exactly 8 digits, and copying 8 characters leaves
  // out the terminator.
  return std::u16string(name, name + 8);
}

// Sections are named by these UIDs, so they must not repeat within a profile; that rests on the 16
// random bytes, and no check for an existing key is made.
MAPIUID NewUid() {
  MAPIUID uid{};
  FillRandomBytes(uid.ab, sizeof uid.ab);
  return uid;
}

// Widens char by char without decoding, so it suits 7-bit text only; where char is signed, a byte
// from 0x80 up would turn into a wrong UTF-16 unit.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

std::u16string ProfilePath(const std::u16string& name) { return std::u16string(kProfilesKey) + u"\\" + name; }

// A profile name the registry can hold as one key.
HRESULT CheckProfileName(const std::u16string& name) {
  // An empty name would make ProfilePath point at the profiles key itself with a trailing
  // backslash instead of at one profile.
  if (name.empty()) return MAPI_E_INVALID_PARAMETER;
  if (name.size() > kMaxProfileName) return MAPI_E_STRING_TOO_LONG;
  for (char16_t c : name) {
    // A backslash would split the name into nested keys, so the profile would not be a direct
    // child of the profiles key, where the listing and the cleanup look for it. Control characters
    // are refused too.
    if (c == u'\\' || c < 0x20) return MAPI_E_INVALID_PARAMETER;
  }
  return S_OK;
}

// Only a missing key or value keeps its meaning as MAPI_E_NOT_FOUND; other registry failures, a
// denied access among them, come out as MAPI_E_DISK_ERROR.
HRESULT FromRegistry(LSTATUS status) {
  if (status == ERROR_SUCCESS) return S_OK;
  if (status == ERROR_FILE_NOT_FOUND) return MAPI_E_NOT_FOUND;
  return MAPI_E_DISK_ERROR;
}

// Joins the process ID and its start time, as in "1234:500". The ID alone would not do, because
// the system gives the ID of an ended process to a later one.
std::u16string CurrentProcessMark() {
  const long pid = static_cast<long>(getpid());
  const std::string mark = std::to_string(pid) + ":" + std::to_string(ProcessStartTime(pid));
  return std::u16string(mark.begin(), mark.end());
}

// Compares the recorded start time with that of the process now holding the ID. For the mark
// "1234:500", a process 1234 that started at 900 is another one, so the result is false. A mark
// that cannot be read as an ID counts as alive, which keeps its profile from being removed.
bool ProcessMarkAlive(const std::u16string& mark) {
  const std::string text(mark.begin(), mark.end());
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return true;  // not ours to judge
  const long pid = std::strtol(text.c_str(), nullptr, 10);
  if (pid <= 0) return true;
  const unsigned long long start = std::strtoull(text.c_str() + colon + 1, nullptr, 10);
  const unsigned long long now = ProcessStartTime(pid);
  // A start time of 0 counts as an ended process, even if the mark itself recorded 0.
  return now != 0 && now == start;
}

// The secrets a profile's sections refer to.
std::vector<std::u16string> ProfileSecrets(Key& profile, const MAPIUID* only_service) {
  std::vector<std::u16string> secrets;
  for (const std::u16string& name : profile.SubKeys()) {
    Key section;
    // A section that cannot be opened is passed over, so its secret is not in the result.
    if (section.Open(profile.get(), name) != ERROR_SUCCESS) continue;
    if (only_service != nullptr) {
      DWORD type = 0;
      std::string uid;
      if (!section.ReadBytes(TagValueName(PR_SERVICE_UID), &type, &uid) || uid.size() != sizeof(MAPIUID) ||
          std::memcmp(uid.data(), only_service->ab, sizeof(MAPIUID)) != 0) {
        continue;
      }
    }
    std::u16string reference;
    if (section.ReadText(kPasswordValue, &reference)) secrets.push_back(reference);
  }
  return secrets;
}

// Deletes the profile's key with its sections, then the secrets they named.
HRESULT RemoveProfile(const std::u16string& name) {
  Key profile;
  const LSTATUS opened = profile.Open(HKEY_CURRENT_USER, ProfilePath(name));
  if (opened != ERROR_SUCCESS) return FromRegistry(opened);
  const std::vector<std::u16string> secrets = ProfileSecrets(profile, nullptr);
  for (const std::u16string& section : profile.SubKeys()) {
    // RegDeleteKeyW refuses a key that has subkeys, so the sections have to go before the
    // profile's key. For the same reason a section with subkeys of its own would stop the removal
    // here.
    const LSTATUS status = RegDeleteKeyW(profile.get(), section.c_str());
    if (status != ERROR_SUCCESS) return FromRegistry(status);
  }
  // Gives up the handle on the profile before its key is deleted through the parent.
  profile.Close();
  Key profiles;
  LSTATUS status = profiles.Open(HKEY_CURRENT_USER, kProfilesKey);
  if (status == ERROR_SUCCESS) status = RegDeleteKeyW(profiles.get(), name.c_str());
  if (status != ERROR_SUCCESS) return FromRegistry(status);
  for (const std::u16string& reference : secrets) DeleteSecret(reference);
  return S_OK;
}

// One service as the tables and ReadProfileStores see it. Texts missing from the section stay
// empty and missing flags stay 0.
struct ServiceRow {
  MAPIUID uid{};
  std::u16string name;
  std::u16string display_name;
  ULONG resource_flags = 0;
};

// Lists the services by looking for sections that name themselves: the key's name must be the
// hexadecimal form of the PR_SERVICE_UID inside it. Sections without a 16-byte UID are passed
// over.
std::vector<ServiceRow> ReadServices(Key& profile) {
  std::vector<ServiceRow> services;
  for (const std::u16string& name : profile.SubKeys()) {
    Key section;
    if (section.Open(profile.get(), name) != ERROR_SUCCESS) continue;
    DWORD type = 0;
    std::string uid;
    if (!section.ReadBytes(TagValueName(PR_SERVICE_UID), &type, &uid) || uid.size() != sizeof(MAPIUID)) continue;
    ServiceRow row;
    std::memcpy(row.uid.ab, uid.data(), sizeof(MAPIUID));
    // Provider sections carry the service's UID as well, but under a key name of their own, so
    // without this test one mail-server service would be listed several times.
    if (!EqualsNoCaseAscii(UidText(row.uid), name)) continue;  // a provider's section, not the service's
    section.ReadText(TagValueName(PR_SERVICE_NAME), &row.name);
    section.ReadText(TagValueName(PR_DISPLAY_NAME), &row.display_name);
    std::string flags;
    // The size test keeps a value of another length from being copied into the 4-byte field; the
    // flags then stay 0.
    if (section.ReadBytes(TagValueName(PR_RESOURCE_FLAGS), &type, &flags) && flags.size() == sizeof(DWORD)) {
      std::memcpy(&row.resource_flags, flags.data(), sizeof(DWORD));
    }
    services.push_back(row);
  }
  return services;
}

// 8-bit text of a value read for a table that is not wide (ISO 8859-1,
// '?' for what it cannot hold).
std::string Latin1(const std::u16string& text) {
  std::string narrow;
  // Works on UTF-16 units, so a character made of a surrogate pair becomes two question marks.
  for (char16_t c : text) narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return narrow;
}

// A text value in the width the caller asked for.
struct TextValue {
  std::u16string wide;
  std::string narrow;
  // The returned value points into this object's strings and owns nothing, so the object must
  // outlive it and stay unchanged while it is in use. A second call for 8-bit text replaces the
  // buffer the first value points to.
  SPropValue Make(ULONG id, bool unicode) {
    SPropValue value{};
    if (unicode) {
      value.ulPropTag = PROP_TAG(PT_UNICODE, id);
      value.Value.lpszW = wide.data();
    } else {
      narrow = Latin1(wide);
      value.ulPropTag = PROP_TAG(PT_STRING8, id);
      value.Value.lpszA = narrow.data();
    }
    return value;
  }
};

// Administers the services of one profile. It holds the profile's name, not a handle, so a profile
// deleted in the meantime shows up as MAPI_E_NOT_FOUND in the next call that opens it.
class CMsgServiceAdmin : public MapiObject<IMsgServiceAdmin> {
 public:
  explicit CMsgServiceAdmin(std::u16string profile) : m_profile(std::move(profile)) {}

  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return NewMapiError(hResult, ulFlags, lppMAPIError);
  }

  HRESULT GetMsgServiceTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    // Stands after the argument checks and before the registry is touched, here and in the other
    // methods: bad arguments win over an injected fault, and an injected fault leaves the profile
    // unchanged.
    if (const HRESULT fault = MapiInjectedFault("IMsgServiceAdmin::GetMsgServiceTable"); fault != S_OK) return fault;
    Key profile;
    const LSTATUS opened = profile.Open(HKEY_CURRENT_USER, ProfilePath(m_profile));
    if (opened != ERROR_SUCCESS) return FromRegistry(opened);
    const bool unicode = (ulFlags & MAPI_UNICODE) != 0;
    auto rows = std::make_shared<MapiRowList>();
    // The reference is not const because the binary values below point straight at the row's UID
    // bytes. These bytes and the two text holders live until the end of the round, past the AddRow
    // call.
    for (ServiceRow& service : ReadServices(profile)) {
      TextValue name{service.name, {}};
      TextValue display{service.display_name, {}};
      SPropValue values[5] = {};
      values[0].ulPropTag = PR_SERVICE_UID;
      values[0].Value.bin = {sizeof(MAPIUID), service.uid.ab};
      values[1] = name.Make(PROP_ID(PR_SERVICE_NAME), unicode);
      values[2] = display.Make(PROP_ID(PR_DISPLAY_NAME), unicode);
      values[3].ulPropTag = PR_RESOURCE_FLAGS;
      values[3].Value.ul = service.resource_flags;
      // The UID doubles as the row's key, since it is unique to a service. The row carries this
      // fifth value, but the default column set below leaves it out.
      values[4].ulPropTag = PR_INSTANCE_KEY;
      values[4].Value.bin = {sizeof(MAPIUID), service.uid.ab};
      const HRESULT hr = rows->AddRow(5, values);
      if (FAILED(hr)) return hr;
    }
    // The text columns must have the same type as the values made above, so both follow the one
    // unicode flag.
    const ULONG textType = unicode ? PT_UNICODE : PT_STRING8;
    SizedSPropTagArray(4, columns) = {4,
                                      {PR_SERVICE_UID, PROP_TAG(textType, PROP_ID(PR_SERVICE_NAME)),
                                       PROP_TAG(textType, PROP_ID(PR_DISPLAY_NAME)), PR_RESOURCE_FLAGS}};
    return CreateMapiTable(rows, reinterpret_cast<LPSPropTagArray>(&columns), lppTable);
  }

  // Adds a service of one of the two known names, compared without regard to case. The provider
  // sections and then the service's own are written under a fresh UID, and after a failure the
  // sections made so far are deleted again.
  HRESULT CreateMsgService(LPTSTR lpszService, LPTSTR lpszDisplayName, ULONG_PTR, ULONG ulFlags) override {
    if ((ulFlags & ~(MAPI_UNICODE | SERVICE_UI_ALWAYS | SERVICE_UI_ALLOWED)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if ((ulFlags & SERVICE_UI_ALWAYS) != 0) return MAPI_E_USER_CANCEL;  // no dialog in the service
    if (lpszService == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (const HRESULT fault = MapiInjectedFault("IMsgServiceAdmin::CreateMsgService"); fault != S_OK) return fault;
    const std::u16string service = MapiTextArg(lpszService, ulFlags);
    std::u16string display = MapiTextArg(lpszDisplayName, ulFlags);
    const bool exchange = EqualsNoCaseAscii(service, Ascii(kExchangeService));
    const bool archive = EqualsNoCaseAscii(service, Ascii(kArchiveService));
    if (!exchange && !archive) return MAPI_E_NOT_FOUND;  // not a service this library knows
    // A null display name has become empty text in MapiTextArg, so null and empty both get the
    // default name.
    if (display.empty()) display = exchange ? u"Microsoft Exchange Server" : u"Personal Folders File (.pst)";
    Key profile;
    const LSTATUS opened = profile.Open(HKEY_CURRENT_USER, ProfilePath(m_profile));
    if (opened != ERROR_SUCCESS) return FromRegistry(opened);
    if (exchange) {
      for (const ServiceRow& existing : ReadServices(profile)) {
        // The mail-server service comes once per profile.
        if (EqualsNoCaseAscii(existing.name, Ascii(kExchangeService))) return MAPI_E_COLLISION;
      }
    }
    const MAPIUID uid = NewUid();
    // The sections are written first and the service's own section last:
    // until it is there, nothing lists the service.
    std::vector<std::u16string> written;
    // An archive has no provider sections; its path and password reference live in the service's
    // own section.
    HRESULT hr = exchange ? WriteExchangeSections(profile, uid, &written) : S_OK;
    if (SUCCEEDED(hr)) {
      Key section;
      hr = FromRegistry(section.Create(profile.get(), UidText(uid)));
      if (SUCCEEDED(hr)) {
        // Noted as soon as the key exists and before its values are written, so that a failure in
        // the next step also removes the half-filled section.
        written.push_back(UidText(uid));
        hr = WriteServiceValues(section, uid, service, display,
                                exchange ? SERVICE_SINGLE_COPY | SERVICE_PRIMARY_IDENTITY : 0);
      }
    }
    if (FAILED(hr)) {
      // The section's handle was closed when the block above ended, so no handle of this method is
      // left on the keys being deleted.
      for (const std::u16string& name : written) RegDeleteKeyW(profile.get(), name.c_str());
    }
    return hr;
  }

  // Deletes the service's own section and the provider sections that carry its UID. The secrets
  // follow after the last section, so an early return on a failed deletion leaves them in place.
  HRESULT DeleteMsgService(LPMAPIUID lpUID) override {
    if (lpUID == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (const HRESULT fault = MapiInjectedFault("IMsgServiceAdmin::DeleteMsgService"); fault != S_OK) return fault;
    Key profile;
    const LSTATUS opened = profile.Open(HKEY_CURRENT_USER, ProfilePath(m_profile));
    if (opened != ERROR_SUCCESS) return FromRegistry(opened);
    bool found = false;
    for (const ServiceRow& service : ReadServices(profile)) {
      // The UID must be that of a listed service. The UID in a provider section's name is not
      // enough, because ReadServices does not list such sections.
      if (std::memcmp(service.uid.ab, lpUID->ab, sizeof(MAPIUID)) == 0) found = true;
    }
    if (!found) return MAPI_E_NOT_FOUND;
    // Taken now because the references disappear with the sections deleted below.
    const std::vector<std::u16string> secrets = ProfileSecrets(profile, lpUID);
    for (const std::u16string& name : profile.SubKeys()) {
      Key section;
      if (section.Open(profile.get(), name) != ERROR_SUCCESS) continue;
      DWORD type = 0;
      std::string uid;
      // Matches the UID stored in the section, not the section's name; that is how the provider
      // sections and the fixed global section are found along with the service's own.
      if (!section.ReadBytes(TagValueName(PR_SERVICE_UID), &type, &uid) || uid.size() != sizeof(MAPIUID) ||
          std::memcmp(uid.data(), lpUID->ab, sizeof(MAPIUID)) != 0) {
        continue;
      }
      // Closed first so that this method holds no handle on the key it is about to delete.
      section.Close();
      const LSTATUS status = RegDeleteKeyW(profile.get(), name.c_str());
      if (status != ERROR_SUCCESS) return FromRegistry(status);
    }
    for (const std::u16string& reference : secrets) DeleteSecret(reference);
    return S_OK;
  }

  HRESULT CopyMsgService(LPMAPIUID, LPTSTR, LPCIID, LPCIID, LPVOID, ULONG_PTR, ULONG) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT RenameMsgService(LPMAPIUID, ULONG, LPTSTR) override { return MAPI_E_NO_SUPPORT; }

  // Writes the properties into the service's section. Passwords go to the
  // secret store; the section keeps the reference.
  HRESULT ConfigureMsgService(LPMAPIUID lpUID, ULONG_PTR, ULONG ulFlags, ULONG cValues, LPSPropValue lpProps) override {
    if (lpUID == nullptr || (cValues > 0 && lpProps == nullptr)) return MAPI_E_INVALID_PARAMETER;
    if ((ulFlags & ~(MAPI_UNICODE | SERVICE_UI_ALWAYS | SERVICE_UI_ALLOWED | MSG_SERVICE_UI_READ_ONLY)) != 0) {
      return MAPI_E_UNKNOWN_FLAGS;
    }
    if ((ulFlags & SERVICE_UI_ALWAYS) != 0) return MAPI_E_USER_CANCEL;
    if (const HRESULT fault = MapiInjectedFault("IMsgServiceAdmin::ConfigureMsgService"); fault != S_OK) return fault;
    Key profile;
    const LSTATUS opened = profile.Open(HKEY_CURRENT_USER, ProfilePath(m_profile));
    if (opened != ERROR_SUCCESS) return FromRegistry(opened);
    Key section;
    if (section.Open(profile.get(), UidText(*lpUID)) != ERROR_SUCCESS) return MAPI_E_NOT_FOUND;
    // Kept until the new reference is written: the old secret has to stay valid for as long as the
    // section names it.
    std::u16string oldReference;
    section.ReadText(kPasswordValue, &oldReference);
    std::u16string newReference;
    for (ULONG i = 0; i < cValues; ++i) {
      const SPropValue& value = lpProps[i];
      const ULONG id = PROP_ID(value.ulPropTag);
      const ULONG type = PROP_TYPE(value.ulPropTag);
      HRESULT hr = S_OK;
      if (id == PROP_ID(PR_PST_PW_SZ_OLD)) continue;  // the old password only opens what the new one replaces
      if (id == PROP_ID(PR_PST_PW_SZ_NEW)) {
        const std::u16string password = type == PT_UNICODE
                                            ? std::u16string(value.Value.lpszW == nullptr ? u"" : value.Value.lpszW)
                                            : MapiTextArg(value.Value.lpszA, 0);
        // If the new password is given twice in one call, the last one counts, and the secret
        // stored for the earlier one is deleted here so that it is not left without a reference.
        if (!newReference.empty()) DeleteSecret(newReference);
        newReference.clear();
        if (!password.empty() && StoreSecret(password, newReference) != ERROR_SUCCESS) hr = MAPI_E_NO_ACCESS;
      } else if (type == PT_UNICODE || type == PT_STRING8) {
        const std::u16string text = type == PT_UNICODE
                                        ? std::u16string(value.Value.lpszW == nullptr ? u"" : value.Value.lpszW)
                                        : MapiTextArg(value.Value.lpszA, 0);
        // Text is kept wide whatever width it came in.
        hr = FromRegistry(section.WriteText(TagValueName(PROP_TAG(PT_UNICODE, id)), text));
      } else if (type == PT_LONG) {
        hr = FromRegistry(section.WriteDword(TagValueName(value.ulPropTag), value.Value.ul));
      } else if (type == PT_BOOLEAN) {
        // Stored as a DWORD of exactly 0 or 1, whatever nonzero value came in.
        hr = FromRegistry(section.WriteDword(TagValueName(value.ulPropTag), value.Value.b != 0 ? 1 : 0));
      } else if (type == PT_BINARY) {
        hr = FromRegistry(section.WriteBinary(TagValueName(value.ulPropTag), value.Value.bin.lpb, value.Value.bin.cb));
      } else {
        hr = MAPI_E_BAD_VALUE;
      }
      if (FAILED(hr)) {
        // The section does not name the new secret yet, so it is dropped here; the old reference
        // and its secret stay as they were.
        if (!newReference.empty()) DeleteSecret(newReference);
        return hr;
      }
    }
    if (!newReference.empty()) {
      // The order matters: the reference is replaced first and the old secret deleted after. If
      // the write fails, the new secret goes instead, and the section still names the old one.
      const HRESULT hr = FromRegistry(section.WriteText(kPasswordValue, newReference));
      if (FAILED(hr)) {
        DeleteSecret(newReference);
        return hr;
      }
      if (!oldReference.empty()) DeleteSecret(oldReference);
    }
    return S_OK;
  }

  HRESULT OpenProfileSection(LPMAPIUID, LPCIID, ULONG, LPPROFSECT* lppProfSect) override {
    // The output pointer is cleared even though the call is not supported, so a caller that
    // ignores the result does not use an uninitialised pointer.
    if (lppProfSect != nullptr) *lppProfSect = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT MsgServiceTransportOrder(ULONG, LPMAPIUID, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT AdminProviders(LPMAPIUID, ULONG, LPPROVIDERADMIN* lppProviderAdmin) override {
    if (lppProviderAdmin != nullptr) *lppProviderAdmin = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT SetPrimaryIdentity(LPMAPIUID, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetProviderTable(ULONG, LPMAPITABLE* lppTable) override {
    if (lppTable != nullptr) *lppTable = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

 private:
  // Stops at the first value that cannot be written and returns that failure; removing the section
  // is left to CreateMsgService.
  static HRESULT WriteServiceValues(Key& section, const MAPIUID& uid, const std::u16string& name,
                                    const std::u16string& display, ULONG flags) {
    HRESULT hr = FromRegistry(section.WriteBinary(TagValueName(PR_SERVICE_UID), uid.ab, sizeof uid.ab));
    if (SUCCEEDED(hr)) hr = FromRegistry(section.WriteText(TagValueName(PR_SERVICE_NAME), name));
    if (SUCCEEDED(hr)) hr = FromRegistry(section.WriteText(TagValueName(PR_DISPLAY_NAME), display));
    if (SUCCEEDED(hr)) hr = FromRegistry(section.WriteDword(TagValueName(PR_RESOURCE_FLAGS), flags));
    return hr;
  }

  // The mail-server service's sections: the global one naming the
  // transport's section in the first half of PR_TRANSPORT_PROVIDERS, and the
  // private and public store providers' sections known by PR_MDB_PROVIDER.
  static HRESULT WriteExchangeSections(Key& profile, const MAPIUID& service, std::vector<std::u16string>* written) {
    const MAPIUID transport = NewUid();
    const MAPIUID addressBook = NewUid();
    const MAPIUID privateStore = NewUid();
    const MAPIUID publicStore = NewUid();
    BYTE providers[32];
    // The transport's UID takes bytes 0 to 15 and the address book's bytes 16 to 31. They are the
    // same UIDs that name the two sections below, so a reader can get from this value to the
    // sections.
    std::memcpy(providers, transport.ab, 16);
    std::memcpy(providers + 16, addressBook.ab, 16);
    struct Section {
      std::u16string name;
      const BYTE* provider;  // PR_MDB_PROVIDER, or null
    };
    const Section sections[] = {{kGlobalSection, nullptr},
                                {UidText(transport), nullptr},
                                {UidText(addressBook), nullptr},
                                {UidText(privateStore), kPrivateStoreProvider},
                                {UidText(publicStore), kPublicStoreProvider}};
    for (const Section& entry : sections) {
      Key section;
      HRESULT hr = FromRegistry(section.Create(profile.get(), entry.name));
      if (FAILED(hr)) return hr;
      // Recorded before the values are written, so a section whose values fail is cleaned up as
      // well.
      written->push_back(entry.name);
      // Ties the section to its service. Without this value DeleteMsgService would leave the
      // section behind, and ProfileSecrets would not find a secret in it when asked for that one
      // service.
      hr = FromRegistry(section.WriteBinary(TagValueName(PR_SERVICE_UID), service.ab, sizeof service.ab));
      if (SUCCEEDED(hr) && entry.name == kGlobalSection) {
        hr = FromRegistry(section.WriteBinary(TagValueName(PR_TRANSPORT_PROVIDERS), providers, sizeof providers));
      }
      if (SUCCEEDED(hr) && entry.provider != nullptr) {
        hr = FromRegistry(section.WriteBinary(TagValueName(PR_MDB_PROVIDER), entry.provider, 16));
      }
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  std::u16string m_profile;
};

// Administers the list of profiles. It has no fields of its own, so what it reports is read from
// the registry at the time of the call.
class CProfAdmin : public MapiObject<IProfAdmin> {
 public:
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return NewMapiError(hResult, ulFlags, lppMAPIError);
  }

  HRESULT GetProfileTable(ULONG ulFlags, LPMAPITABLE* lppTable) override {
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    if ((ulFlags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const bool unicode = (ulFlags & MAPI_UNICODE) != 0;
    auto rows = std::make_shared<MapiRowList>();
    Key profiles;
    // If the profiles key cannot be opened, for instance because no profile was ever made, the
    // result is an empty table and not an error.
    if (profiles.Open(HKEY_CURRENT_USER, kProfilesKey) == ERROR_SUCCESS) {
      for (const std::u16string& name : profiles.SubKeys()) {
        TextValue text{name, {}};
        SPropValue values[2] = {};
        values[0] = text.Make(PROP_ID(PR_DISPLAY_NAME), unicode);
        values[1].ulPropTag = PROP_TAG(PT_BOOLEAN, 0x3D04);  // the default profile
        // No profile is marked as the default, in keeping with SetDefaultProfile, which is not
        // supported.
        values[1].Value.b = 0;
        const HRESULT hr = rows->AddRow(2, values);
        if (FAILED(hr)) return hr;
      }
    }
    SizedSPropTagArray(2, columns) = {
        2, {PROP_TAG(unicode ? PT_UNICODE : PT_STRING8, PROP_ID(PR_DISPLAY_NAME)), PROP_TAG(PT_BOOLEAN, 0x3D04)}};
    return CreateMapiTable(rows, reinterpret_cast<LPSPropTagArray>(&columns), lppTable);
  }

  // Makes the profile's key and puts the creator's mark in it. The profile starts without
  // services; MAPI_DEFAULT_SERVICES is accepted but adds none.
  HRESULT CreateProfile(LPTSTR lpszProfileName, LPTSTR, ULONG_PTR, ULONG ulFlags) override {
    if ((ulFlags & ~(MAPI_UNICODE | MAPI_DEFAULT_SERVICES | MAPI_DIALOG)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    if ((ulFlags & MAPI_DIALOG) != 0) return MAPI_E_USER_CANCEL;
    const std::u16string name = MapiTextArg(lpszProfileName, ulFlags);
    HRESULT hr = CheckProfileName(name);
    if (FAILED(hr)) return hr;
    if (const HRESULT fault = MapiInjectedFault("IProfAdmin::CreateProfile"); fault != S_OK) return fault;
    Key profile;
    DWORD disposition = 0;
    hr = FromRegistry(profile.Create(HKEY_CURRENT_USER, ProfilePath(name), &disposition));
    if (FAILED(hr)) return hr;
    // Creating a key that exists merely opens it, so only the disposition tells that the name is
    // in use. Returning here leaves the existing profile and its creator mark unchanged.
    if (disposition != REG_CREATED_NEW_KEY) return MAPI_E_NO_ACCESS;  // the name is taken
    // RemoveProfilesOfEndedProcesses goes by this mark and passes over a profile that has none, so
    // a profile whose mark cannot be written is taken back at once.
    hr = FromRegistry(profile.WriteText(kCreatorValue, CurrentProcessMark()));
    if (FAILED(hr)) {
      profile.Close();
      // The result is ignored on purpose of the return value: the caller gets the failure of the
      // write, which came first.
      RemoveProfile(name);
    }
    return hr;
  }

  HRESULT DeleteProfile(LPTSTR lpszProfileName, ULONG ulFlags) override {
    if ((ulFlags & ~MAPI_UNICODE) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const std::u16string name = MapiTextArg(lpszProfileName, ulFlags);
    const HRESULT hr = CheckProfileName(name);
    // CreateProfile refuses a name that long, so the answer is that there is no such profile.
    // Other faults in the name are returned as they are.
    if (FAILED(hr)) return hr == MAPI_E_STRING_TOO_LONG ? MAPI_E_NOT_FOUND : hr;
    if (const HRESULT fault = MapiInjectedFault("IProfAdmin::DeleteProfile"); fault != S_OK) return fault;
    return RemoveProfile(name);
  }

  HRESULT ChangeProfilePassword(LPTSTR, LPTSTR, LPTSTR, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT CopyProfile(LPTSTR, LPTSTR, LPTSTR, ULONG_PTR, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT RenameProfile(LPTSTR, LPTSTR, LPTSTR, ULONG_PTR, ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT SetDefaultProfile(LPTSTR, ULONG) override { return MAPI_E_NO_SUPPORT; }

  HRESULT AdminServices(LPTSTR lpszProfileName, LPTSTR, ULONG_PTR, ULONG ulFlags,
                        LPSERVICEADMIN* lppServiceAdmin) override {
    if (lppServiceAdmin == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppServiceAdmin = nullptr;
    if ((ulFlags & ~(MAPI_UNICODE | MAPI_DIALOG)) != 0) return MAPI_E_UNKNOWN_FLAGS;
    const std::u16string name = MapiTextArg(lpszProfileName, ulFlags);
    HRESULT hr = CheckProfileName(name);
    if (FAILED(hr)) return hr == MAPI_E_STRING_TOO_LONG ? MAPI_E_NOT_FOUND : hr;
    if (const HRESULT fault = MapiInjectedFault("IProfAdmin::AdminServices"); fault != S_OK) return fault;
    Key profile;
    // Opened just to learn whether the profile exists. The handle closes on return, and the new
    // object gets the name alone.
    hr = FromRegistry(profile.Open(HKEY_CURRENT_USER, ProfilePath(name)));
    if (FAILED(hr)) return hr;
    *lppServiceAdmin = new (std::nothrow) CMsgServiceAdmin(name);
    return *lppServiceAdmin == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
  }
};

}  // namespace

// Returns what follows the last "cn=" at the start of a part, up to the next slash or the end;
// empty when there is none. In "/o=A/cn=B/cn=C" the match at index 4 sets the position to 8 and
// the one at index 9 sets it to 13, which gives "C".
std::u16string LastCommonName(const std::u16string& dn) {
  std::size_t at = std::u16string::npos;
  for (std::size_t i = 0; i + 3 <= dn.size(); ++i) {
    // Index 0 is tried even without a slash, so "cn=C" alone also gives "C". Elsewhere a slash is
    // required, which keeps a "cn=" in the middle of a value from matching.
    if (dn[i] == u'/' || i == 0) {
      const std::size_t start = dn[i] == u'/' ? i + 1 : i;
      if (start + 3 <= dn.size() && EqualsNoCaseAscii(dn.substr(start, 3), u"cn=")) at = start + 3;
    }
  }
  if (at == std::u16string::npos) return std::u16string();
  const std::size_t end = dn.find(u'/', at);
  return dn.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
}

// The organisation has to be the first part of the name. For "/o=A/cn=B" the search for the
// closing slash starts at 3, past the leading one, finds it at 4 and gives "A"; any other
// beginning gives empty text.
std::u16string OrganisationOf(const std::u16string& dn) {
  if (dn.size() < 3 || !EqualsNoCaseAscii(dn.substr(0, 3), u"/o=")) return std::u16string();
  const std::size_t end = dn.find(u'/', 3);
  return dn.substr(3, end == std::u16string::npos ? std::u16string::npos : end - 3);
}

// This and the next two functions return a pointer to 16 bytes with static storage: there is no
// terminator or length, and the caller must not free it.
const BYTE* PrivateStoreProvider() { return kPrivateStoreProvider; }
const BYTE* PublicStoreProvider() { return kPublicStoreProvider; }
const BYTE* ArchiveStoreProvider() {
  static constexpr BYTE kArchive[16] = {0x4E, 0x49, 0x54, 0x41, 0xF9, 0xBF, 0xB8, 0x01,
                                        0x00, 0xAA, 0x00, 0x37, 0xD9, 0x6E, 0x00, 0x00};
  return kArchive;
}

namespace {

// A section's text value written either wide or 8-bit by the tag's type.
bool ReadSectionText(Key& section, ULONG id, std::u16string* text) {
  // The wide name is tried first because ConfigureMsgService stores text under it, so it wins
  // where both exist. If neither can be read, the caller's text stays as it was.
  return section.ReadText(TagValueName(PROP_TAG(PT_UNICODE, id)), text) ||
         section.ReadText(TagValueName(PROP_TAG(PT_STRING8, id)), text);
}

// On success the section is left open for the caller. The first match in enumeration order is
// taken, whichever service it belongs to.
bool FindProviderSection(Key& profile, const BYTE* provider, Key* section) {
  for (const std::u16string& name : profile.SubKeys()) {
    if (section->Open(profile.get(), name) != ERROR_SUCCESS) continue;
    DWORD type = 0;
    std::string bytes;
    if (section->ReadBytes(TagValueName(PR_MDB_PROVIDER), &type, &bytes) && bytes.size() == 16 &&
        std::memcmp(bytes.data(), provider, 16) == 0) {
      return true;
    }
  }
  // The last section tried may still be open at this point; closing it keeps the caller from
  // reading a section that did not match.
  section->Close();
  return false;
}

}  // namespace

// Turns a caller's text into UTF-16: wide text is copied, and 8-bit text is taken as ISO 8859-1,
// where a byte equals its code point, so 0xE9 becomes U+00E9. Null gives empty text, so callers
// cannot tell the two apart.
std::u16string MapiTextArg(const void* text, ULONG flags) {
  if (text == nullptr) return std::u16string();
  if ((flags & MAPI_UNICODE) != 0) return std::u16string(static_cast<const char16_t*>(text));
  std::u16string wide;
  // Read as unsigned char so that bytes from 0x80 up are not sign-extended when widened.
  for (const unsigned char* c = static_cast<const unsigned char*>(text); *c != 0; ++c) wide.push_back(*c);
  return wide;
}

// Builds the list of stores from the profile's services; services of other names add nothing. The
// list is emptied first, and a service with incomplete settings ends the call with
// MAPI_E_UNCONFIGURED, so the list is meant for use after S_OK.
HRESULT ReadProfileStores(const std::u16string& name, std::vector<ProfileStore>* stores) {
  stores->clear();
  // A name that cannot be a profile's is reported like a missing profile, whatever is wrong with
  // it.
  if (FAILED(CheckProfileName(name))) return MAPI_E_NOT_FOUND;
  Key profile;
  const HRESULT opened = FromRegistry(profile.Open(HKEY_CURRENT_USER, ProfilePath(name)));
  if (FAILED(opened)) return opened;
  for (const ServiceRow& service : ReadServices(profile)) {
    if (EqualsNoCaseAscii(service.name, Ascii(kExchangeService))) {
      Key global;
      Key privateSection;
      std::u16string userDn;
      std::u16string server;
      if (global.Open(profile.get(), kGlobalSection) != ERROR_SUCCESS) return MAPI_E_UNCONFIGURED;
      if (!FindProviderSection(profile, kPrivateStoreProvider, &privateSection)) return MAPI_E_UNCONFIGURED;
      // The value in the private store's section takes precedence and the global section's is the
      // fallback. The next line does the same for the server.
      if (!ReadSectionText(privateSection, 0x660B, &userDn)) ReadSectionText(global, 0x6603, &userDn);
      if (!ReadSectionText(privateSection, 0x660C, &server)) ReadSectionText(global, 0x6602, &server);
      ProfileStore mailbox;
      mailbox.kind = ProfileStore::Kind::kMailbox;
      mailbox.server = server;
      mailbox.mailbox = LastCommonName(userDn);
      mailbox.organisation = OrganisationOf(userDn);
      // Server and mailbox name are both required. The second is also empty when the user's
      // distinguished name has no "cn=" part.
      if (mailbox.server.empty() || mailbox.mailbox.empty()) return MAPI_E_UNCONFIGURED;
      std::u16string displayName;
      ReadSectionText(global, PROP_ID(PR_DISPLAY_NAME), &displayName);
      mailbox.display_name = u"Mailbox - " + (displayName.empty() ? mailbox.mailbox : displayName);
      mailbox.service = service.uid;
      Key publicSection;
      // Public folders need an organisation name as well as a provider section; without the former
      // the section is not even looked for.
      const bool hasPublic =
          !mailbox.organisation.empty() && FindProviderSection(profile, kPublicStoreProvider, &publicSection);
      stores->push_back(mailbox);
      if (hasPublic) {
        ProfileStore folders;
        folders.kind = ProfileStore::Kind::kPublicFolders;
        folders.display_name = u"Public Folders";
        folders.organisation = mailbox.organisation;
        folders.server = server;
        folders.service = service.uid;
        stores->push_back(folders);
      }
    } else if (EqualsNoCaseAscii(service.name, Ascii(kArchiveService))) {
      Key section;
      if (section.Open(profile.get(), UidText(service.uid)) != ERROR_SUCCESS) return MAPI_E_UNCONFIGURED;
      ProfileStore archive;
      archive.kind = ProfileStore::Kind::kArchive;
      if (!ReadSectionText(section, PROP_ID(PR_PST_PATH), &archive.path) || archive.path.empty()) {
        return MAPI_E_UNCONFIGURED;
      }
      // The result is not checked because an archive may have no password; the reference then
      // stays empty.
      section.ReadText(kPasswordValue, &archive.password_reference);
      ReadSectionText(section, PROP_ID(PR_DISPLAY_NAME), &archive.display_name);
      if (archive.display_name.empty()) archive.display_name = service.display_name;
      archive.service = service.uid;
      stores->push_back(archive);
    }
  }
  // The mailbox is the default store; without one, the first archive.
  for (ProfileStore& store : *stores) {
    if (store.kind != ProfileStore::Kind::kPublicFolders) {
      store.is_default = true;
      break;
    }
  }
  return S_OK;
}

// Removes the profiles whose creating process has ended. Failures are passed over, so one profile
// that cannot be opened or removed does not keep the others from being handled.
void RemoveProfilesOfEndedProcesses() {
  Key profiles;
  if (profiles.Open(HKEY_CURRENT_USER, kProfilesKey) != ERROR_SUCCESS) return;
  for (const std::u16string& name : profiles.SubKeys()) {
    Key profile;
    if (profile.Open(profiles.get(), name) != ERROR_SUCCESS) continue;
    std::u16string mark;
    // A profile without the mark was not made by CreateProfile and is left alone.
    if (!profile.ReadText(kCreatorValue, &mark) || ProcessMarkAlive(mark)) continue;
    // Closed before RemoveProfile opens and deletes the same key by its name.
    profile.Close();
    RemoveProfile(name);
  }
}

}  // namespace platform

// The entry point to profile administration. The output is cleared before the later checks, so it
// is null on every failure after the first test, and the calling thread must have initialised MAPI
// beforehand.
HRESULT MAPIAdminProfiles(ULONG ulFlags, LPPROFADMIN* lppProfAdmin) {
  if (lppProfAdmin == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppProfAdmin = nullptr;
  if (ulFlags != 0) return MAPI_E_UNKNOWN_FLAGS;
  if (platform::MapiThreadInitializations() == 0) return MAPI_E_NOT_INITIALIZED;
  if (const HRESULT fault = platform::MapiInjectedFault("MAPIAdminProfiles"); fault != S_OK) return fault;
  *lppProfAdmin = new (std::nothrow) platform::CProfAdmin();
  return *lppProfAdmin == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}
