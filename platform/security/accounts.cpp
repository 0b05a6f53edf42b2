// Accounts of a machine, kept in its machine database: the SID and name
// directory (the machine's own SID made once and stored), local users with
// argon2id password hashes (no clear password is ever stored), local groups and
// their members, account rights, and the logged-on user. Names compare ignoring
// ASCII case and a name from outside is checked before it is stored.
#include "platform/security/accounts.h"

#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/security/machine_accounts_internal.h"
#include "platform/security/secrets.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"

namespace platform {
namespace {

// These numbers are stored in sec_accounts.domain_kind, and two queries below spell kMachine as a
// literal 0, so renumbering them would misfile the rows of existing databases.
enum DomainKind : int { kMachine = 0, kBuiltin = 1, kNtAuthority = 2, kNoDomain = 3 };

// CHECK(id = 1) holds sec_machine to a single row, so a machine can never have two SIDs.
// UNIQUE(domain_kind, name_fold) lets the same name exist in different domains but not twice in
// one, whatever its case. IF NOT EXISTS makes the script repeatable, but it also means that a
// column changed here does not reach a table that already exists.
constexpr const char* kAccountSchema =
    "CREATE TABLE IF NOT EXISTS sec_machine(id INTEGER PRIMARY KEY CHECK(id = 1), sid BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sec_accounts(sid BLOB PRIMARY KEY, name BLOB NOT NULL, name_fold BLOB NOT NULL,"
    " domain_kind INTEGER NOT NULL, use INTEGER NOT NULL, password_hash TEXT, UNIQUE(domain_kind, name_fold));"
    "CREATE TABLE IF NOT EXISTS sec_members(group_sid BLOB NOT NULL, member_sid BLOB NOT NULL,"
    " PRIMARY KEY(group_sid, member_sid));"
    "CREATE TABLE IF NOT EXISTS sec_rights(sid BLOB NOT NULL, right_name TEXT NOT NULL, PRIMARY KEY(sid, right_name));";

// The rights and privileges LsaAddAccountRights knows.
constexpr const char16_t* kKnownRights[] = {
    u"SeServiceLogonRight",         u"SeBatchLogonRight",       u"SeInteractiveLogonRight",
    u"SeNetworkLogonRight",         u"SeDenyServiceLogonRight", u"SeDenyBatchLogonRight",
    u"SeDenyInteractiveLogonRight", u"SeDenyNetworkLogonRight", u"SeTcbPrivilege",
    u"SeBackupPrivilege",           u"SeRestorePrivilege",      u"SeAssignPrimaryTokenPrivilege",
    u"SeIncreaseQuotaPrivilege",    u"SeSecurityPrivilege",     u"SeTakeOwnershipPrivilege",
    u"SeChangeNotifyPrivilege",     u"SeAuditPrivilege",        u"SeDebugPrivilege",
    u"SeImpersonatePrivilege",      u"SeCreateGlobalPrivilege", u"SeShutdownPrivilege",
};

// The name of the account the process runs as. It is looked up once per
// effective user: like the name of a logon session, it stays what it was
// when the process took that account (every record a service writes names
// its writer, and each lookup reads the account list).
std::u16string ProcessUserName() {
  // The three statics form one cache entry under the mutex. The lock is released during the
  // account lookup, so two threads may both ask the system; each then stores its own complete
  // answer.
  static std::mutex mutex;
  static uid_t knownUid = static_cast<uid_t>(-1);
  static std::u16string known;
  const uid_t uid = geteuid();
  {
    std::lock_guard lock(mutex);
    // An empty name marks a cache that was never filled; a changed effective user misses as well
    // and replaces the entry further down.
    if (!known.empty() && knownUid == uid) return known;
  }
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  std::u16string name;
  const bool looked = getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0;
  if (looked && found != nullptr) {
    for (const char* p = found->pw_name; *p != '\0'; ++p) name.push_back(static_cast<unsigned char>(*p));
  }
  // A user ID without an account entry, or a system name that this module would refuse, becomes
  // "service", so the result is always a valid account name.
  if (name.empty() || !IsValidAccountName(name)) name = u"service";
  // A lookup that failed is not kept: the next one asks again.
  if (looked) {
    std::lock_guard lock(mutex);
    knownUid = uid;
    known = name;
  }
  return name;
}

// Adds one account without a password. OR IGNORE makes an existing SID or an existing name in the
// same domain count as success and leaves the old row as it was, so TRUE does not prove that a row
// was added.
bool AddAccount(MachineDb& db, const SidBytes& sid, std::u16string_view name, int kind, SID_NAME_USE use) {
  DbStatement insert(
      db, "INSERT OR IGNORE INTO sec_accounts(sid, name, name_fold, domain_kind, use) VALUES(?1, ?2, ?3, ?4, ?5)");
  return insert.BindBlob(1, sid.data(), sid.size())
      .BindWide(2, name)
      .BindWide(3, FoldName(name))
      .Bind(4, kind)
      .Bind(5, use)
      .Run();
}

// Fills a new account database: the machine SID first, then the built-in accounts and the
// process's own user. The row in sec_machine is the mark that seeding was done, so later calls
// return at once and the machine keeps its SID.
bool SeedAccounts(MachineDb& db) {
  {
    DbStatement query(db, "SELECT 1 FROM sec_machine");
    if (query.Step()) return true;
  }
  // The three random numbers make the machine's SID unique: S-1-5-21-a-b-c. Each local user's SID
  // is this one with a relative ID added at the end.
  DWORD parts[3];
  if (!FillRandomBytes(parts, sizeof(parts))) return false;
  const SidBytes machine = MakeSid(5, {21, parts[0], parts[1], parts[2]});
  DbStatement insert(db, "INSERT INTO sec_machine(id, sid) VALUES(1, ?1)");
  if (!insert.BindBlob(1, machine.data(), machine.size()).Run()) return false;
  auto user = [&](DWORD rid) { return MakeSid(5, {21, parts[0], parts[1], parts[2], rid}); };
  // The chain stops at the first insert that fails. None of these accounts gets a password hash,
  // so LogonUserW refuses them until SetLocalUserPassword stores one. The last entry gives the
  // process's user a row, which OpenProcessToken later looks up by name.
  return AddAccount(db, MakeSid(1, {0}), u"Everyone", kNoDomain, SidTypeWellKnownGroup) &&
         AddAccount(db, MakeSid(5, {18}), u"SYSTEM", kNtAuthority, SidTypeWellKnownGroup) &&
         AddAccount(db, MakeSid(5, {32, 544}), u"Administrators", kBuiltin, SidTypeAlias) &&
         AddAccount(db, MakeSid(5, {32, 545}), u"Users", kBuiltin, SidTypeAlias) &&
         AddAccount(db, MakeSid(5, {32, 546}), u"Guests", kBuiltin, SidTypeAlias) &&
         AddAccount(db, MakeSid(5, {32, 547}), u"Power Users", kBuiltin, SidTypeAlias) &&
         AddAccount(db, MakeSid(5, {32, 551}), u"Backup Operators", kBuiltin, SidTypeAlias) &&
         AddAccount(db, user(500), u"Administrator", kMachine, SidTypeUser) &&
         AddAccount(db, user(501), u"Guest", kMachine, SidTypeUser) &&
         AddAccount(db, user(1000), ProcessUserName(), kMachine, SidTypeUser);
}

// The domain part of a name: the domain kinds it may name (all when empty);
// FALSE for a domain this machine does not hold.
bool DomainKinds(std::u16string_view domain, std::u16string_view computer, std::vector<int>& kinds) {
  kinds.clear();
  if (domain.empty()) {
    // The order decides which account a bare name means: the well-known groups come first and the
    // machine's own users last, so "Users" resolves to BUILTIN\Users.
    kinds = {kNoDomain, kNtAuthority, kBuiltin, kMachine};
  } else if (domain == u"." || EqualsNoCaseAscii(domain, computer) || EqualsNoCaseAscii(domain, u"localhost")) {
    kinds = {kMachine};
  } else if (EqualsNoCaseAscii(domain, u"BUILTIN")) {
    kinds = {kBuiltin};
  } else if (EqualsNoCaseAscii(domain, u"NT AUTHORITY")) {
    kinds = {kNtAuthority};
  } else {
    return false;
  }
  return true;
}

// Splits DOMAIN\name and name@domain.
void SplitAccountName(std::u16string_view full, std::u16string_view& domain, std::u16string_view& name) {
  // A backslash wins over an at sign: "BOX\ann@x" gives domain "BOX" and name "ann@x", which
  // FindByName then refuses because a name may not hold "@".
  const size_t slash = full.find(u'\\');
  if (slash != std::u16string_view::npos) {
    domain = full.substr(0, slash);
    name = full.substr(slash + 1);
    return;
  }
  // The search runs from the end, so "a@b@c" gives domain "c" and name "a@b". With neither
  // separator the domain stays empty, which DomainKinds takes as every domain.
  const size_t at = full.rfind(u'@');
  if (at != std::u16string_view::npos) {
    name = full.substr(0, at);
    domain = full.substr(at + 1);
    return;
  }
  domain = std::u16string_view();
  name = full;
}

// One row of sec_accounts as the two find functions return it. Only FindByName fills hash and
// hasHash; after FindBySid they keep their defaults, so a password check has to start from the
// name.
struct Account {
  SidBytes sid;
  std::u16string name;
  int kind = kMachine;
  SID_NAME_USE use = SidTypeUser;
  std::string hash;
  bool hasHash = false;
};

// Resolves a plain or qualified name to its account by trying each domain that the name allows, in
// the order DomainKinds gives, and taking the first match. The account is written only when a row
// is found.
bool FindByName(MachineDb& db, std::u16string_view computer, std::u16string_view full, Account& account) {
  std::u16string_view domain;
  std::u16string_view name;
  SplitAccountName(full, domain, name);
  std::vector<int> kinds;
  // The name is checked after the split, so separators left over in it fail here, as does a domain
  // that this machine does not hold.
  if (name.empty() || !IsValidAccountName(name) || !DomainKinds(domain, computer, kinds)) return false;
  for (const int kind : kinds) {
    DbStatement query(
        db, "SELECT sid, name, use, password_hash FROM sec_accounts WHERE domain_kind = ?1 AND name_fold = ?2");
    if (!query.Bind(1, kind).BindWide(2, FoldName(name)).Step()) continue;
    const std::string sid = query.Blob(0);
    account.sid.assign(reinterpret_cast<const BYTE*>(sid.data()), sid.size());
    account.name = query.Wide(1);
    account.kind = kind;
    account.use = static_cast<SID_NAME_USE>(query.Int(2));
    // A NULL hash means that no password was ever set. The flag keeps that apart from the text
    // that is read from the column.
    account.hasHash = !query.IsNull(3);
    account.hash = query.Text(3);
    return true;
  }
  return false;
}

// Finds an account by the exact bytes of its SID, which is the primary key, so at most one row can
// match.
bool FindBySid(MachineDb& db, const SidBytes& sid, Account& account) {
  DbStatement query(db, "SELECT name, domain_kind, use FROM sec_accounts WHERE sid = ?1");
  if (!query.BindBlob(1, sid.data(), sid.size()).Step()) return false;
  account.sid = sid;
  account.name = query.Wide(0);
  account.kind = static_cast<int>(query.Int(1));
  account.use = static_cast<SID_NAME_USE>(query.Int(2));
  return true;
}

// Turns a stored domain kind back into text. The machine's own domain is named after the computer
// that was asked, and well-known groups such as Everyone have an empty domain name.
std::u16string DomainName(int kind, std::u16string_view computer) {
  switch (kind) {
    case kMachine: return std::u16string(computer);
    case kBuiltin: return u"BUILTIN";
    case kNtAuthority: return u"NT AUTHORITY";
    default: return std::u16string();
  }
}

// The computer name a server name stands for.
std::u16string ComputerNameFor(LPCWSTR serverName) {
  // A null server name becomes an empty one. The leading backslashes are dropped next, so "\\BOX"
  // and "BOX" name the same computer.
  std::u16string_view name = serverName != nullptr ? std::u16string_view(serverName) : std::u16string_view();
  while (!name.empty() && name.front() == u'\\') name.remove_prefix(1);
  if (IsLocalComputer(name)) return LocalComputerName();
  return std::u16string(name);
}

// Copies text with its terminator into a caller's buffer of size characters.
bool FitText(const std::u16string& text, LPWSTR out, LPDWORD size) {
  // The size counts UTF-16 units with the terminator: "BUILTIN" needs 8. A null buffer counts as
  // too small, which lets a caller ask for the size first. *size is left alone here because the
  // callers report different lengths on success.
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (out == nullptr || *size < needed) return false;
  std::memcpy(out, text.c_str(), needed * sizeof(char16_t));
  return true;
}

// What a token handle stands for: a copy of the account's SID, taken when the token is made.
// LogonUserW and OpenProcessToken create it, and GetTokenInformation recognises it by its type.
class TokenObject : public HandleObject {
 public:
  explicit TokenObject(SidBytes sid) : m_sid(std::move(sid)) {}
  const SidBytes& GetSid() const { return m_sid; }

 private:
  SidBytes m_sid;
};

// The pseudo handle of the current process: not a registered handle.
const HANDLE kCurrentProcessHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// --- LSA handles ------------------------------------------------------------------------

struct Policy {
  // The machine root that was chosen at LsaOpenPolicy. The rights calls reopen the database from
  // it, so a handle stays bound to that machine.
  std::string root;
};

// The open policy handles. A handle is only a number used as a key and is never followed as a
// pointer, so a stale or made-up value is simply not found. The mutex covers both the map and the
// counter.
struct PolicyTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, Policy> open;
  std::uintptr_t next = 0x20000;
};

// The table is allocated once and never destroyed, so a call that comes while the process is
// ending still finds it.
PolicyTable& Policies() {
  static PolicyTable* const table = new PolicyTable;
  return *table;
}

// Copies the root out under the lock, so the caller can go on using it when another thread closes
// the handle.
bool PolicyRoot(LSA_HANDLE handle, std::string& root) {
  PolicyTable& table = Policies();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.open.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == table.open.end()) return false;
  root = it->second.root;
  return true;
}

// Length counts bytes and the text need not end in a NUL, so the size comes from Length alone: 12
// bytes give 6 characters.
std::u16string LsaText(const LSA_UNICODE_STRING& text) {
  if (text.Buffer == nullptr) return std::u16string();
  return std::u16string(text.Buffer, text.Length / sizeof(char16_t));
}

bool IsKnownRight(std::u16string_view name) {
  for (const char16_t* right : kKnownRights) {
    if (EqualsNoCaseAscii(name, right)) return true;
  }
  return false;
}

// The users and groups of a local group, by name.
bool FindGroup(MachineDb& db, LPCWSTR groupName, std::u16string_view computer, Account& group) {
  if (groupName == nullptr) return false;
  // Only aliases and groups qualify. A user's name, or Everyone, which is a well-known group,
  // fails here, and the callers answer ERROR_NO_SUCH_ALIAS.
  return FindByName(db, computer, groupName, group) && (group.use == SidTypeAlias || group.use == SidTypeGroup);
}

}  // namespace

// The rule for a name without its domain. Since both "\" and "@" are excluded, SplitAccountName
// can tell the domain from any name that passes.
bool IsValidAccountName(std::u16string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (const char16_t ch : name) {
    if (ch < 0x20 || ch == 0x7F) return false;
    if (std::u16string_view(u"\"/\\[]:|<>+=;,?*@").find(ch) != std::u16string_view::npos) return false;
  }
  // At least one character must be something other than a dot or a space: "..." is refused and
  // "a.b" is accepted.
  return name.find_first_not_of(u". ") != std::u16string_view::npos;
}

// Builds the binary form of a SID: revision, number of sub-authorities, a six-byte authority with
// the high byte first, then each sub-authority in four bytes with the low byte first. MakeSid(5,
// {32, 544}) gives 8 + 2 * 4 = 16 bytes, and its last four are 20 02 00 00, as 544 is 0x220.
SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities) {
  SidBytes sid;
  sid.push_back(SID_REVISION);
  sid.push_back(static_cast<BYTE>(subAuthorities.size()));
  for (int i = 0; i < 5; ++i) sid.push_back(0);
  sid.push_back(authority);
  for (const DWORD part : subAuthorities) {
    for (int i = 0; i < 4; ++i) sid.push_back(static_cast<BYTE>(part >> (8 * i)));
  }
  return sid;
}

// Copies a caller's SID into bytes that can be stored and compared. An empty result stands for a
// null or malformed SID, and callers must test for it where that is an error.
SidBytes SidOf(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return SidBytes();
  return SidBytes(static_cast<const BYTE*>(sid), GetLengthSid(sid));
}

// The common way into the account database of a root. SeedAccounts can be handed over on every
// call because it returns early once the machine has its SID. The callers here use the pointer
// without freeing it.
MachineDb* AccountDbAt(const std::string& root, DWORD& error) {
  return MachineDb::WithSchema(root, "accounts", kAccountSchema, &SeedAccounts, error);
}

MachineDb* AccountDbFor(LPCWSTR serverName, DWORD& error) {
  std::string root;
  if (!FindComputerRoot(serverName != nullptr ? std::u16string_view(serverName) : std::u16string_view(), root)) {
    // The Net calls return this code as it is, while the Lookup calls turn it into
    // RPC_S_SERVER_UNAVAILABLE.
    error = ERROR_BAD_NETPATH;
    return nullptr;
  }
  return AccountDbAt(root, error);
}

bool IsKnownSid(MachineDb& db, const SidBytes& sid) {
  Account account;
  return !sid.empty() && FindBySid(db, sid, account);
}

// Reads the machine's SID, creating and seeding the database first if needed. On failure sid keeps
// its old content.
bool GetMachineSid(const std::string& root, SidBytes& sid) {
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = AccountDbAt(root, error);
  if (db == nullptr) return false;
  DbStatement query(*db, "SELECT sid FROM sec_machine");
  if (!query.Step()) return false;
  const std::string bytes = query.Blob(0);
  sid.assign(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  return true;
}

namespace {

// The checks and the hash shared by the two password calls: the machine's
// database in db and the password's hash.
NET_API_STATUS PrepareUserChange(LPCWSTR serverName, LPCWSTR name, LPCWSTR password, MachineDb*& db,
                                 std::string& hash) {
  // The cheap checks come first, so a bad name or an empty password neither opens a database nor
  // costs a hash.
  if (name == nullptr || !IsValidAccountName(name)) return ERROR_INVALID_ACCOUNT_NAME;
  if (password == nullptr || password[0] == u'\0') return NERR_PasswordTooShort;
  DWORD error = ERROR_SUCCESS;
  db = AccountDbFor(serverName, error);
  if (db == nullptr) return error;
  // The hash is made before the callers open their transaction, since argon2id is slow by design
  // and would otherwise hold up other users of the database.
  return HashPassword(password, hash) ? NERR_Success : static_cast<NET_API_STATUS>(ERROR_INVALID_PARAMETER);
}

}  // namespace

// Creates a local user with a password: the checks and the hash first, then the name test and the
// insert inside one transaction. A return before Commit adds no user.
NET_API_STATUS AddLocalUser(LPCWSTR serverName, LPCWSTR name, LPCWSTR password) {
  MachineDb* db = nullptr;
  std::string hash;
  const NET_API_STATUS prepared = PrepareUserChange(serverName, name, password, db, hash);
  if (prepared != NERR_Success) return prepared;
  SidBytes machine;
  {
    // The block ends this read statement before the transaction below begins.
    DbStatement query(*db, "SELECT sid FROM sec_machine");
    if (!query.Step()) return ERROR_GEN_FAILURE;
    const std::string bytes = query.Blob(0);
    machine.assign(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  }
  DbTransaction transaction(*db);
  if (!transaction.Active()) return Win32ErrorFromSqlite(db->LastResult());
  {
    // The test covers every domain, not just the machine's, so a user cannot be called "Users" or
    // "System". FindByName would otherwise find the built-in account first when such a name comes
    // without a domain.
    DbStatement taken(*db, "SELECT 1 FROM sec_accounts WHERE name_fold = ?1");
    if (taken.BindWide(1, FoldName(name)).Step()) return NERR_UserExists;
  }
  // The next relative ID of the machine's domain (from 1001).
  DWORD rid = 1001;
  {
    DbStatement all(*db, "SELECT sid FROM sec_accounts WHERE domain_kind = 0");
    while (all.Step()) {
      const std::string bytes = all.Blob(0);
      if (bytes.size() != machine.size() + 4 ||
          bytes.compare(0, 8, reinterpret_cast<const char*>(machine.data()), 8) != 0) {
        continue;
      }
      DWORD value = 0;
      for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[machine.size() + i]);
      if (value >= rid) rid = value + 1;
    }
  }
  // A user's SID is the machine's SID with one more sub-authority. Byte 1 holds their number and
  // goes from 4 to 5, and the relative ID follows with its low byte first, so 24 bytes become 28.
  SidBytes sid = machine;
  sid[1] = static_cast<BYTE>(sid[1] + 1);
  for (int i = 0; i < 4; ++i) sid.push_back(static_cast<BYTE>(rid >> (8 * i)));
  DbStatement insert(*db,
                     "INSERT INTO sec_accounts(sid, name, name_fold, domain_kind, use, password_hash)"
                     " VALUES(?1, ?2, ?3, 0, ?4, ?5)");
  if (!insert.BindBlob(1, sid.data(), sid.size())
           .BindWide(2, name)
           .BindWide(3, FoldName(name))
           .Bind(4, SidTypeUser)
           .BindText(5, hash)
           .Run() ||
      !transaction.Commit()) {
    return Win32ErrorFromSqlite(db->LastResult());
  }
  return NERR_Success;
}

// Replaces the hash of an existing local user, or gives a seeded account its first one. The old
// password is not asked for.
NET_API_STATUS SetLocalUserPassword(LPCWSTR serverName, LPCWSTR name, LPCWSTR password) {
  MachineDb* db = nullptr;
  std::string hash;
  const NET_API_STATUS prepared = PrepareUserChange(serverName, name, password, db, hash);
  if (prepared != NERR_Success) return prepared;
  DbTransaction transaction(*db);
  if (!transaction.Active()) return Win32ErrorFromSqlite(db->LastResult());
  // The conditions keep the change to the machine's own users: domain kind 0 is kMachine and use 1
  // is SidTypeUser, so a group never gets a password.
  DbStatement update(*db,
                     "UPDATE sec_accounts SET password_hash = ?1 WHERE domain_kind = 0 AND name_fold = ?2 AND use = 1");
  if (!update.BindText(1, hash).BindWide(2, FoldName(name)).Run()) return Win32ErrorFromSqlite(db->LastResult());
  // SQLite counts a matched row even if its value stays the same, so 0 means that no such user
  // exists.
  if (sqlite3_changes(db->Handle()) == 0) return ERROR_NONE_MAPPED;
  if (!transaction.Commit()) return Win32ErrorFromSqlite(db->LastResult());
  return NERR_Success;
}

// Looks only for a direct entry in sec_members; a member that is itself a group is not followed.
// Not being a member is still NERR_Success, with the answer in isMember.
NET_API_STATUS IsLocalGroupMember(LPCWSTR serverName, LPCWSTR groupName, PSID member, BOOL& isMember) {
  isMember = FALSE;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = AccountDbFor(serverName, error);
  if (db == nullptr) return error;
  Account group;
  if (!FindGroup(*db, groupName, ComputerNameFor(serverName), group)) return ERROR_NO_SUCH_ALIAS;
  // An invalid SID turns into empty bytes. NetLocalGroupAddMember never stores such a member, so
  // the answer is FALSE rather than an error.
  const SidBytes sid = SidOf(member);
  DbStatement query(*db, "SELECT 1 FROM sec_members WHERE group_sid = ?1 AND member_sid = ?2");
  isMember = query.BindBlob(1, group.sid.data(), group.sid.size()).BindBlob(2, sid.data(), sid.size()).Step();
  return NERR_Success;
}

}  // namespace platform

using platform::Account;
using platform::DbStatement;
using platform::DbTransaction;
using platform::MachineDb;
using platform::SidBytes;

// Resolves a name to its SID and domain. Callers normally ask twice: once with null buffers to
// learn both sizes, then with buffers of those sizes.
BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidSize, LPWSTR domain,
                        LPDWORD domainSize, PSID_NAME_USE use) {
  if (accountName == nullptr || sidSize == nullptr || domainSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::AccountDbFor(systemName, error);
  if (db == nullptr) {
    SetLastError(error == ERROR_BAD_NETPATH ? RPC_S_SERVER_UNAVAILABLE : error);
    return FALSE;
  }
  const std::u16string computer = platform::ComputerNameFor(systemName);
  Account account;
  if (!platform::FindByName(*db, computer, accountName, account)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  const std::u16string domainName = platform::DomainName(account.kind, computer);
  const DWORD sidNeeded = static_cast<DWORD>(account.sid.size());
  // Both buffers are tested before either result is acted on, so a single failed call reports both
  // sizes. The domain text may already have been copied when only the SID does not fit.
  const bool sidFits = sid != nullptr && *sidSize >= sidNeeded;
  const bool domainFits = platform::FitText(domainName, domain, domainSize);
  if (!sidFits || !domainFits) {
    *sidSize = sidNeeded;
    *domainSize = static_cast<DWORD>(domainName.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // On success the SID size is in bytes, while the domain size counts characters without the
  // terminator: 7 for "BUILTIN", where the failed call would have asked for 8.
  std::memcpy(sid, account.sid.data(), sidNeeded);
  *sidSize = sidNeeded;
  *domainSize = static_cast<DWORD>(domainName.size());
  if (use != nullptr) *use = account.use;
  return TRUE;
}

// The reverse of LookupAccountNameW, with the same two-step use and the same meaning of the sizes.
// The SID is checked before a database is opened.
BOOL LookupAccountSidW(LPCWSTR systemName, PSID sid, LPWSTR name, LPDWORD nameSize, LPWSTR domain, LPDWORD domainSize,
                       PSID_NAME_USE use) {
  if (nameSize == nullptr || domainSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SidBytes bytes = platform::SidOf(sid);
  if (bytes.empty()) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::AccountDbFor(systemName, error);
  if (db == nullptr) {
    SetLastError(error == ERROR_BAD_NETPATH ? RPC_S_SERVER_UNAVAILABLE : error);
    return FALSE;
  }
  Account account;
  if (!platform::FindBySid(*db, bytes, account)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  const std::u16string domainName = platform::DomainName(account.kind, platform::ComputerNameFor(systemName));
  const bool nameFits = platform::FitText(account.name, name, nameSize);
  const bool domainFits = platform::FitText(domainName, domain, domainSize);
  if (!nameFits || !domainFits) {
    *nameSize = static_cast<DWORD>(account.name.size() + 1);
    *domainSize = static_cast<DWORD>(domainName.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *nameSize = static_cast<DWORD>(account.name.size());
  *domainSize = static_cast<DWORD>(domainName.size());
  if (use != nullptr) *use = account.use;
  return TRUE;
}

// Checks a local user's password and hands out a token with that user's SID. It works on the local
// machine's accounts only.
BOOL LogonUserW(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonType, DWORD provider, HANDLE* token) {
  // The accepted logon types are 2 to 9 without 6.
  if (token == nullptr || user == nullptr || provider != LOGON32_PROVIDER_DEFAULT ||
      logonType < LOGON32_LOGON_INTERACTIVE || logonType > 9 || logonType == 6) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = nullptr;
  std::u16string full = user;
  // A separate domain is put in front of the user name, so a name that brings its own domain then
  // holds a second separator and fails the name check in FindByName.
  if (domain != nullptr && domain[0] != u'\0') full = std::u16string(domain) + u"\\" + user;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::AccountDbFor(nullptr, error);
  if (db == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  Account account;
  const bool found = platform::FindByName(*db, platform::LocalComputerName(), full, account) &&
                     account.use == SidTypeUser && account.kind == platform::kMachine;
  // An unknown name, a group, an account without a password, an empty password and a wrong one all
  // end in the same error code, so the code does not tell which of them it was. hasHash is tested
  // before the hash is used.
  if (!found || !account.hasHash || password == nullptr || password[0] == u'\0' ||
      !platform::VerifyPassword(account.hash, password)) {
    SetLastError(ERROR_LOGON_FAILURE);
    return FALSE;
  }
  const HANDLE handle = platform::RegisterHandle(std::make_shared<platform::TokenObject>(account.sid));
  if (handle == nullptr) return FALSE;
  *token = handle;
  return TRUE;
}

// Here the size includes the terminator on success as well as on failure: "ann" gives 4, unlike
// GetComputerNameW, which leaves the terminator out on success.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = platform::ProcessUserName();
  if (!platform::FitText(name, buffer, size)) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

NET_API_STATUS NetWkstaUserGetInfo(LPWSTR reserved, DWORD level, LPBYTE* buffer) {
  if (reserved != nullptr || buffer == nullptr) return ERROR_INVALID_PARAMETER;
  if (level != 1) return ERROR_INVALID_LEVEL;
  // The order of these texts must match the list of fields below, as the two are paired by index.
  const std::u16string texts[] = {platform::ProcessUserName(), platform::LocalComputerName(), std::u16string(),
                                  platform::LocalComputerName()};
  // The structure and its strings share one block, so that one NetApiBufferFree releases
  // everything. For "ann", "BOX", "" and "BOX" the strings add (4 + 4 + 1 + 4) * 2 = 26 bytes.
  size_t bytes = sizeof(WKSTA_USER_INFO_1);
  for (const std::u16string& text : texts) bytes += (text.size() + 1) * sizeof(char16_t);
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, bytes));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  auto* info = reinterpret_cast<WKSTA_USER_INFO_1*>(block);
  auto* text = reinterpret_cast<char16_t*>(block + sizeof(WKSTA_USER_INFO_1));
  LPWSTR* fields[] = {&info->wkui1_username, &info->wkui1_logon_domain, &info->wkui1_oth_domains,
                      &info->wkui1_logon_server};
  for (size_t i = 0; i < 4; ++i) {
    *fields[i] = text;
    std::memcpy(text, texts[i].c_str(), (texts[i].size() + 1) * sizeof(char16_t));
    text += texts[i].size() + 1;
  }
  *buffer = block;
  return NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID buffer) {
  LocalFree(buffer);
  return NERR_Success;
}

// Adds a known account to a local group. A malformed SID, an unknown group and an unknown member
// each get a code of their own before anything is written.
NET_API_STATUS NetLocalGroupAddMember(LPCWSTR serverName, LPCWSTR groupName, PSID member) {
  const SidBytes sid = platform::SidOf(member);
  if (sid.empty()) return ERROR_INVALID_PARAMETER;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::AccountDbFor(serverName, error);
  if (db == nullptr) return error;
  Account group;
  if (!platform::FindGroup(*db, groupName, platform::ComputerNameFor(serverName), group)) return ERROR_NO_SUCH_ALIAS;
  if (!platform::IsKnownSid(*db, sid)) return ERROR_NO_SUCH_MEMBER;
  DbTransaction transaction(*db);
  if (!transaction.Active()) return platform::Win32ErrorFromSqlite(db->LastResult());
  DbStatement insert(*db, "INSERT OR IGNORE INTO sec_members(group_sid, member_sid) VALUES(?1, ?2)");
  if (!insert.BindBlob(1, group.sid.data(), group.sid.size()).BindBlob(2, sid.data(), sid.size()).Run()) {
    return platform::Win32ErrorFromSqlite(db->LastResult());
  }
  // OR IGNORE skips a pair that is already stored and changes no row, which is how an existing
  // member is noticed without a separate query.
  if (sqlite3_changes(db->Handle()) == 0) return ERROR_MEMBER_IN_ALIAS;
  if (!transaction.Commit()) return platform::Win32ErrorFromSqlite(db->LastResult());
  return NERR_Success;
}

// Opens a handle for the rights calls on one machine. The attributes must be given, but their
// content is not read.
NTSTATUS LsaOpenPolicy(PLSA_UNICODE_STRING systemName, LSA_OBJECT_ATTRIBUTES* attributes, DWORD, PLSA_HANDLE policy) {
  if (policy == nullptr || attributes == nullptr) return STATUS_INVALID_PARAMETER;
  *policy = nullptr;
  const std::u16string name = systemName != nullptr ? platform::LsaText(*systemName) : std::u16string();
  std::string root;
  if (!platform::FindComputerRoot(name, root)) return RPC_NT_SERVER_UNAVAILABLE;
  DWORD error = ERROR_SUCCESS;
  // The database is opened here only to learn early whether it can be; the handle keeps the root,
  // and each later call asks for the database again.
  if (platform::AccountDbAt(root, error) == nullptr) return STATUS_ACCESS_DENIED;
  platform::PolicyTable& table = platform::Policies();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Handle values go up by 4 and are not handed out again after a close, so an old handle does not
  // come to mean a newer policy.
  const std::uintptr_t value = table.next;
  table.next += 4;
  table.open.emplace(value, platform::Policy{root});
  *policy = reinterpret_cast<LSA_HANDLE>(value);
  return STATUS_SUCCESS;
}

NTSTATUS LsaClose(LSA_HANDLE policy) {
  platform::PolicyTable& table = platform::Policies();
  std::lock_guard<std::mutex> lock(table.mutex);
  // erase returns how many entries it removed, so closing a handle twice gives
  // STATUS_INVALID_HANDLE the second time.
  return table.open.erase(reinterpret_cast<std::uintptr_t>(policy)) != 0 ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

NTSTATUS LsaAddAccountRights(LSA_HANDLE policy, PSID sid, PLSA_UNICODE_STRING rights, ULONG count) {
  std::string root;
  if (!platform::PolicyRoot(policy, root)) return STATUS_INVALID_HANDLE;
  const SidBytes bytes = platform::SidOf(sid);
  if (bytes.empty() || rights == nullptr || count == 0) return STATUS_INVALID_PARAMETER;
  // The whole list is checked before the first write, so one unknown right refuses the call with
  // nothing stored.
  for (ULONG i = 0; i < count; ++i) {
    if (!platform::IsKnownRight(platform::LsaText(rights[i]))) return STATUS_NO_SUCH_PRIVILEGE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::AccountDbAt(root, error);
  if (db == nullptr) return STATUS_ACCESS_DENIED;
  // One transaction covers all the rights: they are stored together or, when an insert fails, not
  // committed at all.
  DbTransaction transaction(*db);
  if (!transaction.Active()) return STATUS_ACCESS_DENIED;
  for (ULONG i = 0; i < count; ++i) {
    std::string name;
    platform::EncodeUtf8(platform::LsaText(rights[i]), name, true);
    // A right that the account already holds is passed over and counts as success.
    DbStatement insert(*db, "INSERT OR IGNORE INTO sec_rights(sid, right_name) VALUES(?1, ?2)");
    if (!insert.BindBlob(1, bytes.data(), bytes.size()).BindText(2, name).Run()) return STATUS_ACCESS_DENIED;
  }
  return transaction.Commit() ? STATUS_SUCCESS : STATUS_ACCESS_DENIED;
}

// Lists an account's rights in one block that the caller frees with a single LsaFreeMemory. The
// outputs are cleared first, so they hold null and 0 after a later failure.
NTSTATUS LsaEnumerateAccountRights(LSA_HANDLE policy, PSID sid, PLSA_UNICODE_STRING* rights, ULONG* count) {
  if (rights == nullptr || count == nullptr) return STATUS_INVALID_PARAMETER;
  *rights = nullptr;
  *count = 0;
  std::string root;
  if (!platform::PolicyRoot(policy, root)) return STATUS_INVALID_HANDLE;
  const SidBytes bytes = platform::SidOf(sid);
  if (bytes.empty()) return STATUS_INVALID_PARAMETER;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::AccountDbAt(root, error);
  if (db == nullptr) return STATUS_ACCESS_DENIED;
  std::vector<std::u16string> names;
  DbStatement query(*db, "SELECT right_name FROM sec_rights WHERE sid = ?1 ORDER BY right_name");
  query.BindBlob(1, bytes.data(), bytes.size());
  while (query.Step()) {
    std::u16string name;
    // Widening byte by byte is enough here, because LsaAddAccountRights stores only names that
    // match the ASCII list of known rights.
    for (const char ch : query.Text(0)) name.push_back(static_cast<unsigned char>(ch));
    names.push_back(std::move(name));
  }
  // An account without rights is reported as an error, not as an empty list; LsaNtStatusToWinError
  // turns it into ERROR_FILE_NOT_FOUND.
  if (names.empty()) return STATUS_OBJECT_NAME_NOT_FOUND;
  // The array of descriptors comes first and the texts follow it, each with a terminator. The same
  // sum places the first text below, so the two must change together.
  size_t size = names.size() * sizeof(LSA_UNICODE_STRING);
  for (const std::u16string& name : names) size += (name.size() + 1) * sizeof(char16_t);
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, size));
  if (block == nullptr) return STATUS_NO_MEMORY;
  auto* list = reinterpret_cast<LSA_UNICODE_STRING*>(block);
  auto* text = reinterpret_cast<char16_t*>(block + names.size() * sizeof(LSA_UNICODE_STRING));
  for (size_t i = 0; i < names.size(); ++i) {
    std::memcpy(text, names[i].c_str(), (names[i].size() + 1) * sizeof(char16_t));
    list[i].Buffer = text;
    // Both lengths are in bytes, and Length leaves the terminator out: "SeTcbPrivilege" has 14
    // characters, so Length is 28 and MaximumLength 30.
    list[i].Length = static_cast<USHORT>(names[i].size() * sizeof(char16_t));
    list[i].MaximumLength = static_cast<USHORT>(list[i].Length + sizeof(char16_t));
    text += names[i].size() + 1;
  }
  *rights = list;
  *count = static_cast<ULONG>(names.size());
  return STATUS_SUCCESS;
}

NTSTATUS LsaFreeMemory(LPVOID buffer) {
  LocalFree(buffer);
  return STATUS_SUCCESS;
}

// Covers each status that the LSA calls above return. A new status needs its own case, or callers
// see only ERROR_MR_MID_NOT_FOUND.
ULONG LsaNtStatusToWinError(NTSTATUS status) {
  switch (status) {
    case STATUS_SUCCESS: return ERROR_SUCCESS;
    case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case STATUS_NO_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case STATUS_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
    case STATUS_OBJECT_NAME_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case STATUS_NO_SUCH_PRIVILEGE: return ERROR_NO_SUCH_PRIVILEGE;
    case STATUS_INVALID_HANDLE: return ERROR_INVALID_HANDLE;
    case RPC_NT_SERVER_UNAVAILABLE: return RPC_S_SERVER_UNAVAILABLE;
    default: return ERROR_MR_MID_NOT_FOUND;
  }
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = platform::LocalComputerName();
  if (!platform::FitText(name, buffer, size)) {
    *size = static_cast<DWORD>(name.size() + 1);
    // This call reports a small buffer as ERROR_BUFFER_OVERFLOW, not as ERROR_INSUFFICIENT_BUFFER
    // like the others here.
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

HANDLE GetCurrentProcess() { return platform::kCurrentProcessHandle; }

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
  if (token == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = nullptr;
  // Only the pseudo handle from GetCurrentProcess is accepted; any other process handle fails.
  if (process != platform::kCurrentProcessHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reading the user is all that a token is used for here, so a request without TOKEN_QUERY is
  // turned down.
  if ((access & TOKEN_QUERY) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::AccountDbFor(nullptr, error);
  if (db == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  Account account;
  // The token's SID comes from the account database, not from the system's user ID. A process
  // whose user has no row there gets ERROR_NONE_MAPPED.
  if (!platform::FindByName(*db, platform::LocalComputerName(), platform::ProcessUserName(), account)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  const HANDLE handle = platform::RegisterHandle(std::make_shared<platform::TokenObject>(account.sid));
  if (handle == nullptr) return FALSE;
  *token = handle;
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD length, LPDWORD returned) {
  if (returned == nullptr || kind != TokenUser) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The shared pointer keeps the token alive until the return, so the SID referenced below stays
  // valid even if another thread closes the handle.
  const std::shared_ptr<platform::HandleObject> object = platform::ReferenceHandle(token);
  // The cast gives null both for an unknown handle and for a handle of another kind, so one test
  // covers the two.
  const auto* tokenObject = dynamic_cast<const platform::TokenObject*>(object.get());
  if (tokenObject == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const platform::SidBytes& sid = tokenObject->GetSid();
  // The SID is placed behind the structure in the caller's buffer, so both sizes count. With a
  // 16-byte TOKEN_USER and a 28-byte user SID, 44 bytes are needed.
  const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size());
  *returned = needed;
  if (buffer == nullptr || length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* user = static_cast<TOKEN_USER*>(buffer);
  BYTE* sidBytes = static_cast<BYTE*>(buffer) + sizeof(TOKEN_USER);
  std::memcpy(sidBytes, sid.data(), sid.size());
  // Sid points into the caller's own buffer, so nothing has to be freed separately, but the
  // pointer is good only while that buffer stays where it is.
  user->User.Sid = sidBytes;
  user->User.Attributes = 0;
  return TRUE;
}
