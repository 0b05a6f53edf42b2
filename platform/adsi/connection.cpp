// The machine's LDAP server, connections to it, its schema, and searches. The
// server's URI and time-outs come from the machine's registry (else
// VOK_LDAP_URI); binding is SASL EXTERNAL, so no name or password is sent or
// kept. Idle connections are pooled per server (at most kIdleConnectionsKept),
// every operation is bounded by the configured time-out, and a server that
// closed the socket fails the call instead of ending the process.
#include <ldap_schema.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/adsi/adsi_internal.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"

namespace platform::adsi {

namespace {

// Turns directory settings into bound LDAP connections, reads a server's schema through them, and
// runs the searches that other directory code builds on. A caller gets the settings first, then a
// connection, then the schema; SharedConnectionAndSchema does the three in that order. Pools and
// cached settings sit behind one mutex, which is released before any connect or search, while each
// search holds the lock of its own connection. LDAP result codes leave as HRESULTs, and codes that
// make a connection unusable mark it broken, so that the pool replaces it. The counter here goes
// up before each bind and search, so failed requests count too.
std::atomic<unsigned long long> g_requests{0};

// What is kept for one server URI. The shared connection may be in the hands of several callers at
// once, while an idle one belongs to nobody until ExclusiveConnection takes it out of the list.
// The schema is read-only once stored, so it can be handed out without copying, and it stays until
// ResetDirectoryConnections.
struct ServerPool {
  std::shared_ptr<Connection> shared;
  std::vector<std::shared_ptr<Connection>> idle;
  std::shared_ptr<const SchemaInfo> schema;
};

// Guards both Pools() and SettingsCache(). Hold it only for map work: a connect or search under it
// would make callers of other servers wait for this one's network.
std::mutex g_poolLock;

// Keyed by server URI. The reference is to shared state, so the caller must hold g_poolLock for as
// long as it uses the map or an element of it.
std::map<std::string, ServerPool>& Pools() {
  static std::map<std::string, ServerPool> pools;
  return pools;
}

// Keyed by MachineRoot(), so settings read under one root are not served for another. Needs
// g_poolLock, as Pools() does.
std::map<std::string, Settings>& SettingsCache() {
  static std::map<std::string, Settings> cache;
  return cache;
}

constexpr size_t kIdleConnectionsKept = 4;

// Splits milliseconds into whole seconds and microseconds: 2500 gives tv_sec 2 and tv_usec 500000.
timeval TimevalOf(int ms) {
  timeval value{};
  value.tv_sec = ms / 1000;
  value.tv_usec = (ms % 1000) * 1000;
  return value;
}

// Takes the value only when it lies between 1 ms and just under an hour (3599999). A missing, zero
// or larger one leaves the caller's default in place.
void ReadRegistryMs(HKEY key, const char16_t* name, int& value) {
  DWORD data = 0;
  if (RegReadDword(key, name, data) && data > 0 && data < 3600000) value = static_cast<int>(data);
}

// Writing to a socket the server closed must fail the call, not end the
// process.
void IgnoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The disposition of SIGPIPE belongs to the whole process, so it changes only while it is
    // still the default; a handler the host program installed stays.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  });
}

// Opens and binds a new connection without touching the pool. The output is reset first and set
// only after a successful bind, so a failure leaves it null. An empty URI is reported as a server
// that is down.
HRESULT Connect(const Settings& settings, std::shared_ptr<Connection>& connection) {
  connection.reset();
  if (settings.uri.empty()) return HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN);
  IgnoreBrokenPipes();
  LDAP* ld = nullptr;
  // This only creates the handle; the library opens the socket at the first operation, which is
  // the bind below. The options must therefore be set in between to apply to the connect as well.
  int code = ldap_initialize(&ld, settings.uri.c_str());
  if (code != LDAP_SUCCESS || ld == nullptr) return HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN);
  int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  // Without automatic chasing, a referral comes back as a result code, which HresultFromLdap
  // translates, and the library contacts no other server by itself.
  ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  const timeval network = TimevalOf(settings.connectTimeoutMs);
  ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &network);
  const timeval operation = TimevalOf(settings.operationTimeoutMs);
  ldap_set_option(ld, LDAP_OPT_TIMEOUT, &operation);
  // SASL EXTERNAL: the socket's peer credentials are the login; its initial
  // response (the empty authorisation identity) must be sent.
  berval empty{0, const_cast<char*>("")};
  CountRequest();
  code = ldap_sasl_bind_s(ld, nullptr, "EXTERNAL", &empty, nullptr, nullptr, nullptr);
  if (code != LDAP_SUCCESS) {
    // No Connection owns the handle yet, so it has to be freed here. From make_shared on, the
    // destructor does it.
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return HresultFromLdap(code);
  }
  connection = std::make_shared<Connection>(ld, settings);
  return S_OK;
}

// Numeric OIDs of standard LDAP syntaxes, as attribute type definitions name them. KindOfSyntax
// maps these five to kinds of their own and treats other syntaxes as strings.
const char* const kSyntaxInteger = "1.3.6.1.4.1.1466.115.121.1.27";
const char* const kSyntaxOctet = "1.3.6.1.4.1.1466.115.121.1.40";
const char* const kSyntaxBoolean = "1.3.6.1.4.1.1466.115.121.1.7";
const char* const kSyntaxTime = "1.3.6.1.4.1.1466.115.121.1.24";
const char* const kSyntaxDn = "1.3.6.1.4.1.1466.115.121.1.12";

// Maps a syntax OID to the kind of value it holds. An empty or unlisted OID gives kString.
ValueKind KindOfSyntax(const std::string& oid) {
  auto same = [&](const char* syntax) {
    const size_t n = std::strlen(syntax);
    // A definition may add a length bound in braces, so an OID ending in ".1.40{64}" still matches
    // the octet syntax. The check on the next character keeps a longer number apart: ".1.77" does
    // not match ".1.7".
    return oid.compare(0, n, syntax) == 0 && (oid.size() == n || oid[n] == '{');
  };
  if (same(kSyntaxInteger)) return ValueKind::kInteger;
  if (same(kSyntaxOctet)) return ValueKind::kOctet;
  if (same(kSyntaxBoolean)) return ValueKind::kBoolean;
  if (same(kSyntaxTime)) return ValueKind::kTime;
  if (same(kSyntaxDn)) return ValueKind::kDn;
  return ValueKind::kString;
}

// Copies a null-terminated array of the LDAP library; a null array means no names. The copies
// matter because LoadSchema frees the parsed definition right afterwards.
void AddNames(char** names, std::vector<std::string>& out) {
  for (int i = 0; names != nullptr && names[i] != nullptr; ++i) out.emplace_back(names[i]);
}

// Builds the schema in steps: the root entry gives the naming contexts and the place of the
// subschema, the subschema gives types and classes, and the domain entry gives the SID. The output
// is assigned only at the end, so a failure leaves it as it was. Call it without g_poolLock, since
// it waits for the server several times.
HRESULT LoadSchema(Connection& connection, std::shared_ptr<const SchemaInfo>& schema) {
  auto info = std::make_shared<SchemaInfo>();
  std::vector<Entry> entries;
  // An empty base with base scope reads the server's root entry. These attributes are operational,
  // so they have to be asked for by name.
  HRESULT hr = SearchEntries(connection, "", LDAP_SCOPE_BASE, "(objectClass=*)",
                             {"subschemaSubentry", "defaultNamingContext", "configurationNamingContext",
                              "schemaNamingContext", "namingContexts"},
                             entries);
  if (FAILED(hr)) return hr;
  // Used when the root entry names no subschema.
  std::string subschema = "cn=Subschema";
  for (const Entry& entry : entries) {
    for (const Attribute& attribute : entry.attributes) {
      if (attribute.values.empty()) continue;
      const std::string& value = attribute.values.front();
      if (EqualsNoCaseAsciiBytes(attribute.name, "subschemaSubentry")) subschema = value;
      if (EqualsNoCaseAsciiBytes(attribute.name, "defaultNamingContext")) info->defaultNamingContext = value;
      if (EqualsNoCaseAsciiBytes(attribute.name, "configurationNamingContext"))
        info->configurationNamingContext = value;
      if (EqualsNoCaseAsciiBytes(attribute.name, "schemaNamingContext")) info->schemaNamingContext = value;
    }
  }
  // SearchEntries appends, so the entries of the previous search must go before the vector is used
  // again.
  entries.clear();
  hr = SearchEntries(connection, subschema, LDAP_SCOPE_BASE, "(objectClass=*)", {"attributeTypes", "objectClasses"},
                     entries);
  if (FAILED(hr)) return hr;
  // One parsed attribute type. The syntax is empty when the definition leaves it to the superior
  // type.
  struct TypeRow {
    std::vector<std::string> names;
    std::string syntax;
    std::string superior;
  };
  std::vector<TypeRow> types;
  for (const Entry& entry : entries) {
    for (const Attribute& attribute : entry.attributes) {
      const bool isType = EqualsNoCaseAsciiBytes(attribute.name, "attributeTypes");
      const bool isClass = EqualsNoCaseAsciiBytes(attribute.name, "objectClasses");
      for (const std::string& text : attribute.values) {
        int code = 0;
        const char* error = nullptr;
        if (isType) {
          // The lenient flag accepts definitions that stray from the standard grammar. One that
          // still can't be parsed is skipped instead of failing the whole schema, and its
          // attributes then count as strings.
          LDAPAttributeType* type = ldap_str2attributetype(text.c_str(), &code, &error, LDAP_SCHEMA_ALLOW_ALL);
          if (type == nullptr) continue;
          TypeRow row;
          AddNames(type->at_names, row.names);
          if (type->at_syntax_oid != nullptr) row.syntax = type->at_syntax_oid;
          if (type->at_sup_oid != nullptr) row.superior = type->at_sup_oid;
          types.push_back(std::move(row));
          ldap_attributetype_free(type);
        } else if (isClass) {
          LDAPObjectClass* objectClass = ldap_str2objectclass(text.c_str(), &code, &error, LDAP_SCHEMA_ALLOW_ALL);
          if (objectClass == nullptr) continue;
          SchemaClass row;
          std::vector<std::string> names;
          AddNames(objectClass->oc_names, names);
          AddNames(objectClass->oc_sup_oids, row.superiors);
          AddNames(objectClass->oc_at_oids_must, row.must);
          AddNames(objectClass->oc_at_oids_may, row.may);
          ldap_objectclass_free(objectClass);
          // A class may have several names. Each gets its own copy under its folded name, with
          // that name as written in row.name, so a lookup by an alias finds the same lists.
          for (const std::string& name : names) {
            row.name = name;
            info->classes[FoldedAsciiBytes(name)] = row;
          }
        }
      }
    }
  }
  // Syntaxes, following superiors for types that name none of their own.
  std::map<std::string, const TypeRow*> byName;
  // The map points into the types vector, so types must not grow from here on; a reallocation
  // would leave the pointers dangling.
  for (const TypeRow& row : types) {
    for (const std::string& name : row.names) byName[FoldedAsciiBytes(name)] = &row;
  }
  for (const TypeRow& row : types) {
    const TypeRow* at = &row;
    // Climbs until a type names a syntax. For example, member defined with only the superior
    // distinguishedName takes one step, finds the syntax ending in ".1.12" and becomes kDn. The
    // limit of 16 steps ends a loop of superiors; a chain that ends without a syntax, or at an
    // unknown superior, gives kString.
    for (int depth = 0; at != nullptr && at->syntax.empty() && !at->superior.empty() && depth < 16; ++depth) {
      auto it = byName.find(FoldedAsciiBytes(at->superior));
      at = it == byName.end() ? nullptr : it->second;
    }
    const ValueKind kind = at == nullptr ? ValueKind::kString : KindOfSyntax(at->syntax);
    for (const std::string& name : row.names) info->kinds[FoldedAsciiBytes(name)] = kind;
  }
  // Fixed kinds, written after the loop so that they override what the syntax gave, and so that
  // these names have a kind even if the server doesn't define them. The keys must be in the form
  // FoldedAsciiBytes returns, because KindOf looks them up that way.
  info->kinds["objectclass"] = ValueKind::kObjectClass;
  info->kinds["ntsecuritydescriptor"] = ValueKind::kSecurityDescriptor;
  info->kinds["msexchmailboxsecuritydescriptor"] = ValueKind::kSecurityDescriptor;
  info->kinds["distinguishedname"] = ValueKind::kDn;
  info->kinds["whencreated"] = ValueKind::kTime;
  info->kinds["whenchanged"] = ValueKind::kTime;
  info->kinds["primarygrouptoken"] = ValueKind::kInteger;
  info->kinds["homemdbbl"] = ValueKind::kDn;
  info->kinds["msexchroutinggroupmembersbl"] = ValueKind::kDn;
  info->kinds["managedobjects"] = ValueKind::kDn;
  info->kinds["subclassof"] = ValueKind::kString;
  // The domain's own SID: the space of new security principals.
  if (!info->defaultNamingContext.empty()) {
    entries.clear();
    // A failure here doesn't fail the load: domainSid just stays empty, and the rest of the schema
    // is still usable.
    if (SUCCEEDED(SearchEntries(connection, info->defaultNamingContext, LDAP_SCOPE_BASE, "(objectClass=*)",
                                {"objectSid"}, entries))) {
      for (const Entry& entry : entries) {
        for (const Attribute& attribute : entry.attributes) {
          if (EqualsNoCaseAsciiBytes(attribute.name, "objectSid") && !attribute.values.empty()) {
            info->domainSid = attribute.values.front();
          }
        }
      }
    }
  }
  schema = info;
  return S_OK;
}

}  // namespace

// Case doesn't matter, since the name is folded like the keys. An attribute unknown to the schema
// is treated as a string.
ValueKind SchemaInfo::KindOf(std::string_view attribute) const {
  auto it = kinds.find(FoldedAsciiBytes(attribute));
  return it == kinds.end() ? ValueKind::kString : it->second;
}

// Collects the required and optional attributes of a class and of the classes it inherits from,
// using a stack of names still to visit. Results are added to what the lists already hold, without
// duplicates within a list, though one attribute can end up in both. An unknown class adds
// nothing.
void SchemaInfo::AllowedAttributes(std::string_view className, std::vector<std::string>& must,
                                   std::vector<std::string>& may) const {
  std::vector<std::string> pending{FoldedAsciiBytes(className)};
  std::vector<std::string> seen;
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    bool known = false;
    for (const std::string& s : seen) known = known || s == name;
    // Skipping visited names handles a superior reached by two paths and ends cycles. The size
    // check stops the walk after 65 classes.
    if (known || seen.size() > 64) continue;
    seen.push_back(name);
    auto it = classes.find(name);
    if (it == classes.end()) continue;
    auto addUnique = [](std::vector<std::string>& list, const std::string& value) {
      for (const std::string& existing : list) {
        // Compared without case, so the spelling that came first is the one kept.
        if (EqualsNoCaseAsciiBytes(existing, value)) return;
      }
      list.push_back(value);
    };
    for (const std::string& a : it->second.must) addUnique(must, a);
    for (const std::string& a : it->second.may) addUnique(may, a);
    for (const std::string& s : it->second.superiors) pending.push_back(FoldedAsciiBytes(s));
  }
}

// Runs when the last shared_ptr goes, so a connection dropped from the pool stays open for callers
// still holding it. The unbind also frees the handle.
Connection::~Connection() {
  if (m_ld != nullptr) ldap_unbind_ext_s(m_ld, nullptr, nullptr);
}

timeval Connection::OperationTimeout() const { return TimevalOf(m_settings.operationTimeoutMs); }

// Marks the connection broken for errors of the link or of the client library. Answers from a
// working server, such as no such object or access denied, leave it usable. The mark isn't taken
// back; the pool functions pass over such a connection and open another.
void Connection::NoteResult(int code) {
  if (code == LDAP_SERVER_DOWN || code == LDAP_TIMEOUT || code == LDAP_CONNECT_ERROR || code == LDAP_LOCAL_ERROR ||
      code == LDAP_DECODING_ERROR || code == LDAP_ENCODING_ERROR) {
    m_broken = true;
  }
}

// Translates server result codes and client library codes alike. Codes without a case of their own
// become E_FAIL.
HRESULT HresultFromLdap(int code) {
  switch (code) {
    case LDAP_SUCCESS:
    case LDAP_COMPARE_TRUE: return S_OK;
    // S_FALSE is a success code, so SUCCEEDED is true for both compare results; a caller has to
    // test for S_OK to learn that the values matched.
    case LDAP_COMPARE_FALSE: return S_FALSE;
    case LDAP_OPERATIONS_ERROR: return HRESULT_FROM_WIN32(ERROR_DS_OPERATIONS_ERROR);
    case LDAP_PROTOCOL_ERROR: return HRESULT_FROM_WIN32(ERROR_DS_PROTOCOL_ERROR);
    case LDAP_TIMELIMIT_EXCEEDED: return HRESULT_FROM_WIN32(ERROR_DS_TIMELIMIT_EXCEEDED);
    case LDAP_SIZELIMIT_EXCEEDED: return HRESULT_FROM_WIN32(ERROR_DS_SIZELIMIT_EXCEEDED);
    case LDAP_AUTH_METHOD_NOT_SUPPORTED: return HRESULT_FROM_WIN32(ERROR_DS_AUTH_METHOD_NOT_SUPPORTED);
    case LDAP_STRONG_AUTH_REQUIRED: return HRESULT_FROM_WIN32(ERROR_DS_STRONG_AUTH_REQUIRED);
    case LDAP_REFERRAL: return HRESULT_FROM_WIN32(ERROR_DS_REFERRAL);
    case LDAP_ADMINLIMIT_EXCEEDED: return HRESULT_FROM_WIN32(ERROR_DS_ADMIN_LIMIT_EXCEEDED);
    case LDAP_UNAVAILABLE_CRITICAL_EXTENSION: return HRESULT_FROM_WIN32(ERROR_DS_UNAVAILABLE_CRIT_EXTENSION);
    case LDAP_CONFIDENTIALITY_REQUIRED: return HRESULT_FROM_WIN32(ERROR_DS_CONFIDENTIALITY_REQUIRED);
    case LDAP_NO_SUCH_ATTRIBUTE: return HRESULT_FROM_WIN32(ERROR_DS_NO_ATTRIBUTE_OR_VALUE);
    case LDAP_UNDEFINED_TYPE: return HRESULT_FROM_WIN32(ERROR_DS_ATTRIBUTE_TYPE_UNDEFINED);
    case LDAP_INAPPROPRIATE_MATCHING: return HRESULT_FROM_WIN32(ERROR_DS_INAPPROPRIATE_MATCHING);
    case LDAP_CONSTRAINT_VIOLATION: return HRESULT_FROM_WIN32(ERROR_DS_CONSTRAINT_VIOLATION);
    case LDAP_TYPE_OR_VALUE_EXISTS: return HRESULT_FROM_WIN32(ERROR_DS_ATTRIBUTE_OR_VALUE_EXISTS);
    case LDAP_INVALID_SYNTAX: return HRESULT_FROM_WIN32(ERROR_DS_INVALID_ATTRIBUTE_SYNTAX);
    case LDAP_NO_SUCH_OBJECT: return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
    case LDAP_ALIAS_PROBLEM: return HRESULT_FROM_WIN32(ERROR_DS_ALIAS_PROBLEM);
    case LDAP_INVALID_DN_SYNTAX: return HRESULT_FROM_WIN32(ERROR_DS_INVALID_DN_SYNTAX);
    case LDAP_IS_LEAF: return HRESULT_FROM_WIN32(ERROR_DS_IS_LEAF);
    case LDAP_ALIAS_DEREF_PROBLEM: return HRESULT_FROM_WIN32(ERROR_DS_ALIAS_DEREF_PROBLEM);
    case LDAP_INAPPROPRIATE_AUTH: return HRESULT_FROM_WIN32(ERROR_DS_INAPPROPRIATE_AUTH);
    // A refused login and a missing right become the same error, so a caller can't tell them apart
    // from the HRESULT.
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INSUFFICIENT_ACCESS: return E_ACCESSDENIED;
    case LDAP_BUSY: return HRESULT_FROM_WIN32(ERROR_DS_BUSY);
    case LDAP_UNAVAILABLE: return HRESULT_FROM_WIN32(ERROR_DS_UNAVAILABLE);
    case LDAP_UNWILLING_TO_PERFORM: return HRESULT_FROM_WIN32(ERROR_DS_UNWILLING_TO_PERFORM);
    case LDAP_LOOP_DETECT: return HRESULT_FROM_WIN32(ERROR_DS_LOOP_DETECT);
    case LDAP_NAMING_VIOLATION: return HRESULT_FROM_WIN32(ERROR_DS_NAMING_VIOLATION);
    case LDAP_OBJECT_CLASS_VIOLATION: return HRESULT_FROM_WIN32(ERROR_DS_OBJ_CLASS_VIOLATION);
    case LDAP_NOT_ALLOWED_ON_NONLEAF: return HRESULT_FROM_WIN32(ERROR_DS_CANT_ON_NON_LEAF);
    case LDAP_NOT_ALLOWED_ON_RDN: return HRESULT_FROM_WIN32(ERROR_DS_CANT_ON_RDN);
    case LDAP_ALREADY_EXISTS: return HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS);
    case LDAP_NO_OBJECT_CLASS_MODS: return HRESULT_FROM_WIN32(ERROR_DS_CANT_MOD_OBJ_CLASS);
    case LDAP_AFFECTS_MULTIPLE_DSAS: return HRESULT_FROM_WIN32(ERROR_DS_AFFECTS_MULTIPLE_DSAS);
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR: return HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN);
    case LDAP_LOCAL_ERROR: return HRESULT_FROM_WIN32(ERROR_DS_LOCAL_ERROR);
    case LDAP_ENCODING_ERROR: return HRESULT_FROM_WIN32(ERROR_DS_ENCODING_ERROR);
    case LDAP_DECODING_ERROR: return HRESULT_FROM_WIN32(ERROR_DS_DECODING_ERROR);
    case LDAP_TIMEOUT: return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    case LDAP_AUTH_UNKNOWN: return HRESULT_FROM_WIN32(ERROR_DS_AUTH_UNKNOWN);
    case LDAP_FILTER_ERROR: return E_ADS_INVALID_FILTER;
    case LDAP_USER_CANCELLED: return E_ABORT;
    case LDAP_PARAM_ERROR: return HRESULT_FROM_WIN32(ERROR_DS_PARAM_ERROR);
    case LDAP_NO_MEMORY: return E_OUTOFMEMORY;
    case LDAP_NOT_SUPPORTED: return HRESULT_FROM_WIN32(ERROR_DS_NOT_SUPPORTED);
    case LDAP_CONTROL_NOT_FOUND: return HRESULT_FROM_WIN32(ERROR_DS_CONTROL_NOT_FOUND);
    case LDAP_NO_RESULTS_RETURNED: return HRESULT_FROM_WIN32(ERROR_DS_NO_RESULTS_RETURNED);
    case LDAP_CLIENT_LOOP: return HRESULT_FROM_WIN32(ERROR_DS_CLIENT_LOOP);
    case LDAP_REFERRAL_LIMIT_EXCEEDED: return HRESULT_FROM_WIN32(ERROR_DS_REFERRAL_LIMIT_EXCEEDED);
    default: return E_FAIL;
  }
}

// Relaxed order is enough, because no other data is published through the counter.
void CountRequest() { g_requests.fetch_add(1, std::memory_order_relaxed); }

// Serves the cached settings of the current machine root or reads and caches them. It returns S_OK
// even when no server is configured; the empty URI then fails in Connect. Since the result is
// cached, a later change of the environment variable has no effect until SetDirectoryServer or
// ResetDirectoryConnections drops the entry.
HRESULT CurrentSettings(Settings& settings) {
  const std::string root = MachineRoot();
  {
    std::lock_guard<std::mutex> guard(g_poolLock);
    auto it = SettingsCache().find(root);
    if (it != SettingsCache().end()) {
      settings = it->second;
      return S_OK;
    }
  }
  // Starts from the defaults of Settings, and each registry value that is present and valid
  // replaces one of them. The lock isn't held while reading.
  Settings read;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDirectorySettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    std::u16string uri;
    if (RegReadText(key, kDirectoryServerUriValue, uri)) read.uri = ToUtf8(uri);
    ReadRegistryMs(key, kDirectoryConnectTimeoutValue, read.connectTimeoutMs);
    ReadRegistryMs(key, kDirectoryOperationTimeoutValue, read.operationTimeoutMs);
    RegCloseKey(key);
  }
  // A URI in the registry wins; the environment counts only when that one is missing or empty.
  if (read.uri.empty()) {
    const char* environment = std::getenv(kDirectoryServerUriEnvironment);
    if (environment != nullptr) read.uri = environment;
  }
  settings = read;
  std::lock_guard<std::mutex> guard(g_poolLock);
  SettingsCache()[root] = read;
  return S_OK;
}

// Returns the connection that callers of this server share, opening one when there is none, when
// it is broken, or when it was made with another operation time-out. The connect time-out isn't
// compared, so a change of it alone keeps the existing connection.
HRESULT SharedConnection(const Settings& settings, std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard<std::mutex> guard(g_poolLock);
    ServerPool& pool = Pools()[settings.uri];
    if (pool.shared && !pool.shared->Broken() &&
        pool.shared->GetSettings().operationTimeoutMs == settings.operationTimeoutMs) {
      connection = pool.shared;
      return S_OK;
    }
  }
  std::shared_ptr<Connection> made;
  const HRESULT hr = Connect(settings, made);
  if (FAILED(hr)) return hr;
  // The connect ran without the lock, so two callers may both have opened a connection. The later
  // one takes the place in the pool, and the earlier lives on as long as its caller holds it.
  std::lock_guard<std::mutex> guard(g_poolLock);
  Pools()[settings.uri].shared = made;
  connection = made;
  return S_OK;
}

// Gives the caller a connection that the pool no longer refers to. It should come back through
// GiveBackConnection to be reused; otherwise it closes with its last reference.
HRESULT ExclusiveConnection(const Settings& settings, std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard<std::mutex> guard(g_poolLock);
    ServerPool& pool = Pools()[settings.uri];
    // Takes the most recently returned one first. Candidates that are broken or have another
    // operation time-out are already out of the list when tested, so the search also clears them
    // away.
    while (!pool.idle.empty()) {
      std::shared_ptr<Connection> candidate = pool.idle.back();
      pool.idle.pop_back();
      if (!candidate->Broken() && candidate->GetSettings().operationTimeoutMs == settings.operationTimeoutMs) {
        connection = candidate;
        return S_OK;
      }
    }
  }
  return Connect(settings, connection);
}

// A null or broken connection is not kept. With four already idle, a fifth is dropped and closes
// when its last reference goes.
void GiveBackConnection(std::shared_ptr<Connection> connection) {
  if (!connection || connection->Broken()) return;
  std::lock_guard<std::mutex> guard(g_poolLock);
  ServerPool& pool = Pools()[connection->GetSettings().uri];
  if (pool.idle.size() < kIdleConnectionsKept) pool.idle.push_back(std::move(connection));
}

// The settings are an output too: the caller receives the ones the connection was looked up with.
// The first failing step ends the call with its error.
HRESULT SharedConnectionAndSchema(Settings& settings, std::shared_ptr<Connection>& connection,
                                  std::shared_ptr<const SchemaInfo>& schema) {
  HRESULT hr = CurrentSettings(settings);
  if (FAILED(hr)) return hr;
  hr = SharedConnection(settings, connection);
  if (FAILED(hr)) return hr;
  return ServerSchema(*connection, schema);
}

// Returns the cached schema of the connection's server and loads it over this connection on first
// use. A failed load caches nothing, so the next call tries again.
HRESULT ServerSchema(Connection& connection, std::shared_ptr<const SchemaInfo>& schema) {
  {
    std::lock_guard<std::mutex> guard(g_poolLock);
    ServerPool& pool = Pools()[connection.GetSettings().uri];
    if (pool.schema) {
      schema = pool.schema;
      return S_OK;
    }
  }
  // Loaded without the pool lock, since it takes several round trips. Two callers may load at the
  // same time; each gets a complete schema, and the one stored last stays.
  std::shared_ptr<const SchemaInfo> loaded;
  const HRESULT hr = LoadSchema(connection, loaded);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::mutex> guard(g_poolLock);
  Pools()[connection.GetSettings().uri].schema = loaded;
  schema = loaded;
  return S_OK;
}

// Runs one search and appends its entries to the vector, which is left unchanged on failure. An
// empty attribute list asks for the server's default set. The connection's lock is held until the
// result is unpacked, so searches on a shared connection take turns.
HRESULT SearchEntries(Connection& connection, const std::string& base, int scope, const std::string& filter,
                      const std::vector<std::string>& attributes, std::vector<Entry>& entries, int limit) {
  std::vector<char*> names;
  // The library's interface wants non-const pointers. They point into the caller's strings, so the
  // attributes must stay unchanged during the call.
  for (const std::string& name : attributes) names.push_back(const_cast<char*>(name.c_str()));
  names.push_back(nullptr);
  std::lock_guard<std::mutex> guard(connection.Lock());
  timeval timeout = connection.OperationTimeout();
  LDAPMessage* result = nullptr;
  CountRequest();
  int code =
      ldap_search_ext_s(connection.Handle(), base.c_str(), scope, filter.c_str(),
                        attributes.empty() ? nullptr : names.data(), 0, nullptr, nullptr, &timeout, limit, &result);
  connection.NoteResult(code);
  // Reaching a limit the caller set is the expected end, and the entries received so far are used.
  // With a limit of 0 the size limit is the server's own, and the call fails because the list
  // would be incomplete.
  if (code == LDAP_SIZELIMIT_EXCEEDED && limit > 0) code = LDAP_SUCCESS;
  if (code != LDAP_SUCCESS) {
    // A failed search can still carry a result message, which has to be freed.
    if (result != nullptr) ldap_msgfree(result);
    return HresultFromLdap(code);
  }
  for (LDAPMessage* message = ldap_first_entry(connection.Handle(), result); message != nullptr;
       message = ldap_next_entry(connection.Handle(), message)) {
    Entry entry;
    char* dn = ldap_get_dn(connection.Handle(), message);
    if (dn != nullptr) {
      entry.dn = dn;
      ldap_memfree(dn);
    }
    BerElement* position = nullptr;
    for (char* name = ldap_first_attribute(connection.Handle(), message, &position); name != nullptr;
         name = ldap_next_attribute(connection.Handle(), message, position)) {
      Attribute attribute;
      attribute.name = name;
      berval** values = ldap_get_values_len(connection.Handle(), message, name);
      for (int i = 0; values != nullptr && values[i] != nullptr; ++i) {
        // Built with the explicit length, because values such as SIDs are binary and may contain
        // zero bytes.
        attribute.values.emplace_back(values[i]->bv_val, values[i]->bv_len);
      }
      if (values != nullptr) ldap_value_free_len(values);
      ldap_memfree(name);
      entry.attributes.push_back(std::move(attribute));
    }
    // The 0 keeps the buffer itself, which belongs to the message; ldap_msgfree releases that with
    // the whole result.
    if (position != nullptr) ber_free(position, 0);
    entries.push_back(std::move(entry));
  }
  ldap_msgfree(result);
  return S_OK;
}

// Looks in the domain first and in the configuration context only when the domain has no match.
// With a limit of 1, the first entry the server sends wins when several match. An error in the
// first search ends the call without trying the second, and the entry is written only on a hit.
HRESULT FindEntry(Connection& connection, const SchemaInfo& schema, const std::string& filter, Entry& entry,
                  const std::vector<std::string>& attributes) {
  for (const std::string* base : {&schema.defaultNamingContext, &schema.configurationNamingContext}) {
    if (base->empty()) continue;
    std::vector<Entry> entries;
    const HRESULT hr = SearchEntries(connection, *base, LDAP_SCOPE_SUBTREE, filter, attributes, entries, 1);
    if (FAILED(hr)) return hr;
    if (!entries.empty()) {
      entry = std::move(entries.front());
      return S_OK;
    }
  }
  return HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT);
}

}  // namespace platform::adsi

namespace platform {

// Stores the server settings for the machine. A null URI is written as empty text, which makes
// CurrentSettings fall back to the environment. A time-out of 0 leaves the stored one unchanged.
BOOL SetDirectoryServer(const char16_t* uri, DWORD connectTimeoutMs, DWORD operationTimeoutMs) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDirectorySettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return FALSE;
  }
  const std::u16string text = uri == nullptr ? std::u16string() : std::u16string(uri);
  bool ok = RegSetValueExW(key, kDirectoryServerUriValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
  if (connectTimeoutMs != 0) {
    // After one failed write the later ones are skipped, but the key is still closed and the cache
    // entry dropped, as some values may already have changed.
    ok = ok && RegSetValueExW(key, kDirectoryConnectTimeoutValue, 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&connectTimeoutMs), sizeof(DWORD)) == ERROR_SUCCESS;
  }
  if (operationTimeoutMs != 0) {
    ok = ok && RegSetValueExW(key, kDirectoryOperationTimeoutValue, 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&operationTimeoutMs), sizeof(DWORD)) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  std::lock_guard<std::mutex> guard(adsi::g_poolLock);
  // Makes the next CurrentSettings read the registry again. The pools can stay, because they are
  // keyed by URI and compare the operation time-out before reuse.
  adsi::SettingsCache().erase(MachineRoot());
  return ok ? TRUE : FALSE;
}

// Forgets connections, schemas and settings, so the next call starts from the registry.
// Connections still held by callers stay open until released, and the request counter isn't reset.
void ResetDirectoryConnections() {
  std::lock_guard<std::mutex> guard(adsi::g_poolLock);
  adsi::Pools().clear();
  adsi::SettingsCache().clear();
}

// A running total for the process; the difference between two readings gives the requests made in
// between, by all threads.
unsigned long long DirectoryRequestCount() { return adsi::g_requests.load(); }

}  // namespace platform
