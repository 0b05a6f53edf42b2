// The directory library's inner parts: names and paths, connections to the
// server, the schema's value kinds, the directory objects and the security
// descriptor objects.
#pragma once

#include <ldap.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adsi/adsi.h"
#include "platform/win32/ascii.h"

namespace platform::adsi {

// --- Names and paths (names.cpp) -------------------------------------------

enum class PathKind { kDn, kRootDse, kGuid, kSid };

struct ParsedPath {
  PathKind kind = PathKind::kDn;
  std::u16string server;  // empty when the path names none
  std::string dn;         // UTF-8, as given (kDn)
  std::string binary;     // the GUID's 16 bytes or the SID's bytes
};

// Reads an ADsPath; E_ADS_BAD_PATHNAME when it is none of the known forms.
HRESULT ParsePath(std::u16string_view path, ParsedPath& parsed);
// The directory's usual form of a DN (upper-case standard types, specials
// escaped with a backslash); false when the text is no DN.
bool FormatDn(std::string_view dn, std::u16string& formatted);
// A form for comparing DNs: parsed, types and values folded (ASCII), specials
// escaped the one way; false when the text is no DN.
bool NormaliseDn(std::string_view dn, std::string& normalised);
// The first component ("CN=Smith\, John") and the rest (the parent's DN) of a
// DN in the usual form; false without a component.
bool SplitFirstComponent(std::u16string_view dn, std::u16string& first, std::u16string& parent);
// The first component's value without escapes ("Smith, John").
std::u16string FirstComponentValue(std::string_view dn);
// "example.test/Users/Smith, John".
std::u16string CanonicalName(std::string_view dn);
// The ADsPath of a DN in the usual form ("/" escaped as "\/").
std::u16string PathOfDn(std::u16string_view dn);
// Escapes a text value for an LDAP filter (RFC 4515: "*", "(", ")", "\",
// NUL and other control bytes as \xx).
std::string EscapeFilterValue(std::string_view value);
// Every byte as \xx (binary values).
std::string EscapeFilterBytes(std::string_view value);
// Widens "(objectCategory=person)" terms to the category's DN under the
// schema container; other text is left as it is.
std::string WidenCategoryTerms(std::string_view filter, std::string_view schemaDn);

// --- Security descriptors in their binary form (security_bytes.cpp) -------

struct AceData {
  BYTE type = 0;
  BYTE flags = 0;
  DWORD mask = 0;
  DWORD objectFlags = 0;  // object entries: which GUIDs are present
  GUID objectType{};
  GUID inheritedObjectType{};
  std::string sid;  // binary
};

struct AclData {
  BYTE revision = 4;
  std::vector<AceData> entries;
};

struct SecurityDescriptorData {
  BYTE revision = 1;
  WORD control = 0;
  std::string owner;  // binary SIDs; empty when absent
  std::string group;
  bool hasDacl = false;
  AclData dacl;
  bool hasSacl = false;
  AclData sacl;
};

// Reads a self-relative descriptor; false for anything malformed (offsets or
// sizes outside the bytes, a bad SID, an entry overrunning its list).
bool ParseSecurityDescriptor(std::string_view bytes, SecurityDescriptorData& out);
std::string WriteSecurityDescriptor(const SecurityDescriptorData& data);
// The SID text of binary SID bytes; empty when they are no SID.
std::u16string SidText(std::string_view sid);
// The binary form of SID text; false when the text is no SID.
bool SidFromText(std::u16string_view text, std::string& sid);
bool ValidSidBytes(std::string_view sid);

// --- Text -------------------------------------------------------------------

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
BSTR NewBstr(std::u16string_view text);

// --- Server and connections (connection.cpp) ------------------------------

HRESULT HresultFromLdap(int code);

enum class ValueKind { kString, kDn, kInteger, kBoolean, kOctet, kTime, kSecurityDescriptor, kObjectClass };

struct SchemaClass {
  std::string name;
  std::vector<std::string> superiors;
  std::vector<std::string> must;
  std::vector<std::string> may;
};

// What the server's schema says, loaded once per server.
struct SchemaInfo {
  std::map<std::string, ValueKind> kinds;      // folded attribute name -> kind
  std::map<std::string, SchemaClass> classes;  // folded class name
  std::string defaultNamingContext;            // as the server stores them
  std::string configurationNamingContext;
  std::string schemaNamingContext;
  std::string domainSid;  // binary; empty when the domain has none
  ValueKind KindOf(std::string_view attribute) const;
  // The must and may attributes of the class and its superiors.
  void AllowedAttributes(std::string_view className, std::vector<std::string>& must,
                         std::vector<std::string>& may) const;
};

struct Settings {
  std::string uri;
  int connectTimeoutMs = 5000;
  int operationTimeoutMs = 30000;
};

// One bound connection. Calls on it are serialised by its lock.
class Connection {
 public:
  Connection(LDAP* ld, Settings settings) : m_ld(ld), m_settings(std::move(settings)) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  LDAP* Handle() const { return m_ld; }
  std::mutex& Lock() { return m_lock; }
  const Settings& GetSettings() const { return m_settings; }
  timeval OperationTimeout() const;
  // A failed call that leaves the connection useless.
  void NoteResult(int code);
  bool Broken() const { return m_broken; }

 private:
  LDAP* m_ld;
  Settings m_settings;
  std::mutex m_lock;
  bool m_broken = false;
};

// The settings of the current machine root.
HRESULT CurrentSettings(Settings& settings);
// The shared connection of the server (made or remade when needed).
HRESULT SharedConnection(const Settings& settings, std::shared_ptr<Connection>& connection);
// A connection of the caller's own until it is given back (paged searches).
HRESULT ExclusiveConnection(const Settings& settings, std::shared_ptr<Connection>& connection);
void GiveBackConnection(std::shared_ptr<Connection> connection);
// The schema of the server (loaded on first use through the connection).
HRESULT ServerSchema(Connection& connection, std::shared_ptr<const SchemaInfo>& schema);
// The current machine root's settings, its shared connection and its
// server's schema.
HRESULT SharedConnectionAndSchema(Settings& settings, std::shared_ptr<Connection>& connection,
                                  std::shared_ptr<const SchemaInfo>& schema);
void CountRequest();

// One entry as read: its DN and attributes in the order the server sent them.
struct Attribute {
  std::string name;
  std::vector<std::string> values;
};
struct Entry {
  std::string dn;
  std::vector<Attribute> attributes;
};

// Synchronous searches on a connection (the lock is taken here). A limit of
// 0 reads every entry.
HRESULT SearchEntries(Connection& connection, const std::string& base, int scope, const std::string& filter,
                      const std::vector<std::string>& attributes, std::vector<Entry>& entries, int limit = 0);
// The entry's DN of the first match of the filter in the naming contexts, or
// ERROR_DS_NO_SUCH_OBJECT.
HRESULT FindEntry(Connection& connection, const SchemaInfo& schema, const std::string& filter, Entry& entry,
                  const std::vector<std::string>& attributes);

// --- Objects ----------------------------------------------------------------

// Binds the object of the parsed path and asks for the interface.
HRESULT BindObject(const ParsedPath& path, REFIID iid, void** object);
// Registers the security classes with CoCreateInstance.
void RegisterSecurityClasses(bool on);
// The descriptor object of the bytes (a default one for empty bytes).
HRESULT NewSecurityDescriptorObject(std::string_view bytes, const std::string& defaultOwner, IDispatch** object);
// The bytes of a descriptor object; trustees given by name are resolved
// through resolve (null: SID text only). E_ADS_CANT_CONVERT_DATATYPE when
// the object is none of ours or a trustee cannot be resolved.
using TrusteeResolver = bool (*)(void* context, std::u16string_view name, std::string& sid);
HRESULT SecurityDescriptorBytes(IDispatch* object, TrusteeResolver resolve, void* context, std::string& bytes);

// An enumeration over a list of variants (copied in).
HRESULT NewVariantEnumeration(std::vector<VARIANT>&& values, IUnknown** enumerator);

}  // namespace platform::adsi
