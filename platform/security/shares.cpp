// Network shares of a machine, kept in its machine database, and the share
// table's answer to the path map: "\\server\share\rest" reaches the share's
// folder on the machine the server name selects. Administrative shares ("C$")
// stand for the drives of that machine and are not stored.
#include "platform/security/shares.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/security/machine_accounts_internal.h"
#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"

namespace platform {
namespace {

// Answers questions about shares from two sources: drive shares worked out from folders under a
// machine root, and rows of sec_shares. The NetShare calls install the resolver, pick a database
// by server name and then read or change rows, with FindShare as the common lookup. The path map
// arrives at the same lookup through ResolveShareTable and ResolveShare, which turn a share's
// drive path into a Linux folder. The WNet calls use no database and only tell drive names from
// other names.
constexpr size_t kShareNameLimit = 80;

// The folded name is the primary key, so two spellings that differ only in ASCII case cannot both
// be stored. sec_acls is created here as well because NetShareDel deletes from it, and that
// statement needs the table to exist.
constexpr const char* kShareSchema =
    "CREATE TABLE IF NOT EXISTS sec_shares(name_fold BLOB PRIMARY KEY, name BLOB NOT NULL, type INTEGER NOT NULL,"
    " remark BLOB NOT NULL, permissions INTEGER NOT NULL, max_uses INTEGER NOT NULL, path BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sec_acls(object_type INTEGER NOT NULL, object_key BLOB NOT NULL,"
    " has_dacl INTEGER NOT NULL, dacl BLOB, protected INTEGER NOT NULL, PRIMARY KEY(object_type, object_key));";

// The defaults matter for drive shares: AdminShare does not set maxUses, so the unlimited value
// from here is what a caller sees.
struct Share {
  std::u16string name;
  DWORD type = STYPE_DISKTREE;
  std::u16string remark;
  DWORD permissions = 0;
  DWORD maxUses = SHI_USES_UNLIMITED;
  std::u16string path;
};

// A string view must not be built from a null pointer, so a null server name becomes an empty
// view.
std::u16string_view ServerOf(LPCWSTR serverName) {
  return serverName != nullptr ? std::u16string_view(serverName) : std::u16string_view();
}

// The drive letter of an administrative share name ("C$"), or 0.
char16_t AdminDrive(std::u16string_view name) {
  // "C$" gives 'c'; "CD$" fails on its length and "1$" on its first character. The letter comes
  // back in lower case, as DriveExists needs it for the folder name.
  if (name.size() != 2 || name[1] != u'$') return 0;
  const char16_t letter = FoldAscii(name[0]);
  return letter >= u'a' && letter <= u'z' ? letter : 0;
}

bool DriveExists(const std::string& root, char16_t letter) {
  // Drive Z counts as present without a look at the disk, so "Z$" is found even when there is no
  // drive_z folder.
  if (letter == u'z') return true;
  struct stat st;
  // Root "/m" and letter 'c' give "/m/drive_c". stat follows symbolic links, so a link to a folder
  // counts as a drive too.
  const std::string folder = root + "/drive_" + static_cast<char>(letter);
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The share is written only after both tests pass, so on FALSE the caller's record is untouched
// and FindShare can go on to the table.
bool AdminShare(const std::string& root, std::u16string_view name, Share& share) {
  const char16_t letter = AdminDrive(name);
  if (letter == 0 || !DriveExists(root, letter)) return false;
  // The reported name is upper case whatever was asked for: "c$" becomes "C$", and the path built
  // from its first character is "C:\".
  share.name = std::u16string(1, static_cast<char16_t>(letter - u'a' + u'A')) + u"$";
  share.type = STYPE_DISKTREE | STYPE_SPECIAL;
  share.remark = u"Default share";
  share.permissions = ACCESS_READ | ACCESS_WRITE;
  share.path = share.name.substr(0, 1) + u":\\";
  return true;
}

// Drive shares come first, so they hide a stored row of the same name. "Q$" without a drive_q
// folder falls through to the table like an ordinary name.
bool FindShare(MachineDb& db, std::u16string_view name, Share& share) {
  if (AdminShare(db.Root(), name, share)) return true;
  // The column order here must match the indexes 0 to 5 read below.
  DbStatement query(db, "SELECT name, type, remark, permissions, max_uses, path FROM sec_shares WHERE name_fold = ?1");
  if (!query.BindWide(1, FoldName(name)).Step()) return false;
  share.name = query.Wide(0);
  share.type = static_cast<DWORD>(query.Int(1));
  share.remark = query.Wide(2);
  share.permissions = static_cast<DWORD>(query.Int(3));
  share.maxUses = static_cast<DWORD>(query.Int(4));
  share.path = query.Wide(5);
  return true;
}

// Fits ResolveShare to the resolver's signature; the machine root is dropped because the path map
// takes only the folder.
BOOL ResolveShareTable(const std::u16string& server, const std::u16string& share, std::string& linuxPath) {
  std::string root;
  return ResolveShare(server, share, root, linuxPath);
}

// Null reads as empty text, so a null share name fails the name check and a null path fails the
// drive-path test without null tests of their own.
std::u16string Text(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// One block: the record, then its texts.
template <class Record>
LPBYTE PackRecord(const Record& record, std::initializer_list<std::pair<LPWSTR Record::*, std::u16string>> texts) {
  // Each text adds its length plus a terminator. On a 64-bit build a level 1 record for "C$" takes
  // 24 bytes, plus 6 for the name and 28 for "Default share", 58 in all.
  size_t size = sizeof(Record);
  for (const auto& [field, text] : texts) size += (text.size() + 1) * sizeof(char16_t);
  // Record and texts share one allocation, so the caller frees them together; the text pointers
  // are good only as long as the block.
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, size));
  if (block == nullptr) return nullptr;
  auto* out = reinterpret_cast<Record*>(block);
  *out = record;
  auto* cursor = reinterpret_cast<char16_t*>(block + sizeof(Record));
  for (const auto& [field, text] : texts) {
    // c_str() ends in a terminator, so copying size() + 1 units brings it along, and the cursor
    // then moves past it to the next text.
    std::memcpy(cursor, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    out->*field = cursor;
    cursor += text.size() + 1;
  }
  return block;
}

}  // namespace

MachineDb* ShareDbAt(const std::string& root, DWORD& error) {
  return MachineDb::WithSchema(root, "shares", kShareSchema, nullptr, error);
}

// An unknown server is answered before any database is opened.
MachineDb* ShareDbFor(LPCWSTR serverName, DWORD& error) {
  std::string root;
  if (!FindComputerRoot(ServerOf(serverName), root)) {
    error = ERROR_BAD_NETPATH;
    return nullptr;
  }
  return ShareDbAt(root, error);
}

void InstallShareTable() { SetShareResolver(&ResolveShareTable); }

bool IsValidShareName(std::u16string_view name) {
  // The limit counts UTF-16 units: 80 pass, 81 do not, and a character outside the basic plane
  // counts as two.
  if (name.empty() || name.size() > kShareNameLimit || name == u"." || name == u"..") return false;
  for (const char16_t ch : name) {
    // A space (0x20) is allowed; '$' passes both tests, which lets "C$" through to the drive
    // lookup.
    if (ch < 0x20 || ch == 0x7F) return false;
    if (std::u16string_view(u"\\/:*?\"<>|").find(ch) != std::u16string_view::npos) return false;
  }
  return true;
}

// The name is checked before the server, so a bad name on an unknown server gives
// ERROR_BAD_NET_NAME. The root may already be filled in when a later step fails.
BOOL ResolveShare(std::u16string_view server, std::u16string_view share, std::string& root, std::string& folder) {
  if (!IsValidShareName(share)) {
    SetLastError(ERROR_BAD_NET_NAME);
    return FALSE;
  }
  if (!FindComputerRoot(server, root)) {
    SetLastError(ERROR_BAD_NETPATH);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ShareDbAt(root, error);
  if (db == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  Share found;
  if (!FindShare(*db, share, found)) {
    SetLastError(ERROR_BAD_NET_NAME);
    return FALSE;
  }
  // The drive path is mapped with the root found above, so "C:\" means drive C of the selected
  // machine, not of the caller's.
  return MapDrivePathOnMachine(root, found.path, folder);
}

}  // namespace platform

using platform::DbStatement;
using platform::DbTransaction;
using platform::MachineDb;

NET_API_STATUS NetShareAdd(LPCWSTR serverName, DWORD level, LPBYTE buffer, LPDWORD parameterError) {
  platform::InstallShareTable();
  if (parameterError != nullptr) *parameterError = 0;
  if (level != 2) return ERROR_INVALID_LEVEL;
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  const auto* info = reinterpret_cast<const SHARE_INFO_2*>(buffer);
  // Each refused field gives the same return code; the parameter number tells the caller which
  // field it was.
  auto refuse = [&](DWORD parameter) {
    if (parameterError != nullptr) *parameterError = parameter;
    return static_cast<NET_API_STATUS>(ERROR_INVALID_PARAMETER);
  };
  const std::u16string name = platform::Text(info->shi2_netname);
  if (!platform::IsValidShareName(name)) return refuse(SHARE_NETNAME_PARMNUM);
  // Null and empty both mean no password and pass.
  if (info->shi2_passwd != nullptr && info->shi2_passwd[0] != u'\0') return refuse(SHARE_PASSWD_PARMNUM);
  const std::u16string path = platform::Text(info->shi2_path);
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::ShareDbFor(serverName, error);
  if (db == nullptr) return error;
  std::string folder;
  // At least "C:\" is needed: "C:" is too short and "C:data" lacks the backslash. This runs after
  // the server lookup, so an unknown server is reported before a bad path.
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') return refuse(SHARE_PATH_PARMNUM);
  struct stat st;
  if (!platform::MapDrivePathOnMachine(db->Root(), path, folder) || stat(folder.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return NERR_UnknownDevDir;
  }
  // Begun before the lookup so that the duplicate test and the insert belong to one transaction.
  DbTransaction transaction(*db);
  if (!transaction.Active()) return platform::Win32ErrorFromSqlite(db->LastResult());
  platform::Share existing;
  if (platform::FindShare(*db, name, existing)) return NERR_DuplicateShare;
  DbStatement insert(*db,
                     "INSERT INTO sec_shares(name_fold, name, type, remark, permissions, max_uses, path)"
                     " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  // The folded name serves lookups while the name as given is kept for display. Commit is tried
  // only when the insert has run.
  if (!insert.BindWide(1, platform::FoldName(name))
           .BindWide(2, name)
           .Bind(3, info->shi2_type)
           .BindWide(4, platform::Text(info->shi2_remark))
           .Bind(5, info->shi2_permissions)
           .Bind(6, info->shi2_max_uses)
           .BindWide(7, path)
           .Run() ||
      !transaction.Commit()) {
    return platform::Win32ErrorFromSqlite(db->LastResult());
  }
  return NERR_Success;
}

NET_API_STATUS NetShareDel(LPCWSTR serverName, LPCWSTR netName, DWORD) {
  platform::InstallShareTable();
  const std::u16string name = platform::Text(netName);
  if (!platform::IsValidShareName(name)) return NERR_NetNameNotFound;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::ShareDbFor(serverName, error);
  if (db == nullptr) return error;
  DbTransaction transaction(*db);
  if (!transaction.Active()) return platform::Win32ErrorFromSqlite(db->LastResult());
  DbStatement remove(*db, "DELETE FROM sec_shares WHERE name_fold = ?1");
  if (!remove.BindWide(1, platform::FoldName(name)).Run()) return platform::Win32ErrorFromSqlite(db->LastResult());
  // The count belongs to the latest statement, so it must be read before the second DELETE. Zero
  // also answers "C$" of an existing drive, which has no row.
  if (sqlite3_changes(db->Handle()) == 0) return NERR_NetNameNotFound;
  // Goes in the same transaction as the share row, so a later share of this name does not inherit
  // old permissions. Having no such row is not an error.
  DbStatement acl(*db, "DELETE FROM sec_acls WHERE object_type = 5 AND object_key = ?1");
  if (!acl.BindWide(1, platform::FoldName(name)).Run() || !transaction.Commit()) {
    return platform::Win32ErrorFromSqlite(db->LastResult());
  }
  return NERR_Success;
}

NET_API_STATUS NetShareGetInfo(LPCWSTR serverName, LPCWSTR netName, DWORD level, LPBYTE* buffer) {
  platform::InstallShareTable();
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  // The caller's pointer is already null here, so this and every later failure leaves nothing to
  // free.
  if (level != 1 && level != 2) return ERROR_INVALID_LEVEL;
  const std::u16string name = platform::Text(netName);
  if (!platform::IsValidShareName(name)) return NERR_NetNameNotFound;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = platform::ShareDbFor(serverName, error);
  if (db == nullptr) return error;
  platform::Share share;
  if (!platform::FindShare(*db, name, share)) return NERR_NetNameNotFound;
  if (level == 1) {
    SHARE_INFO_1 record{};
    record.shi1_type = share.type;
    *buffer = platform::PackRecord(
        record, {{&SHARE_INFO_1::shi1_netname, share.name}, {&SHARE_INFO_1::shi1_remark, share.remark}});
  } else {
    // Zeroed first: the current use count stays 0 and the password pointer null, as neither is
    // filled in below.
    SHARE_INFO_2 record{};
    record.shi2_type = share.type;
    record.shi2_permissions = share.permissions;
    record.shi2_max_uses = share.maxUses;
    *buffer = platform::PackRecord(record, {{&SHARE_INFO_2::shi2_netname, share.name},
                                            {&SHARE_INFO_2::shi2_remark, share.remark},
                                            {&SHARE_INFO_2::shi2_path, share.path}});
  }
  // Null here can only mean that PackRecord got no memory.
  return *buffer != nullptr ? NERR_Success : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD WNetGetConnectionW(LPCWSTR localName, LPWSTR, LPDWORD length) {
  if (localName == nullptr || length == nullptr) return ERROR_INVALID_PARAMETER;
  const std::u16string_view name(localName);
  // The empty case is handled first because name[0] needs at least one character.
  const char16_t letter = platform::FoldAscii(name.empty() ? u'\0' : name[0]);
  // Exactly two characters are required: "C:" is a drive, "C" and "C:\" are not.
  if (name.size() != 2 || name[1] != u':' || letter < u'a' || letter > u'z') return ERROR_BAD_DEVICE;
  return ERROR_NOT_CONNECTED;
}

DWORD WNetGetUniversalNameW(LPCWSTR localPath, DWORD infoLevel, LPVOID buffer, LPDWORD bufferSize) {
  if (localPath == nullptr || buffer == nullptr || bufferSize == nullptr) return ERROR_INVALID_PARAMETER;
  if (infoLevel != UNIVERSAL_NAME_INFO_LEVEL) return ERROR_INVALID_PARAMETER;
  const std::u16string_view path(localPath);
  const char16_t letter = platform::FoldAscii(path.empty() ? u'\0' : path[0]);
  // Unlike the call above, only the start is tested, so "C:\data" counts as a drive path and
  // "\\server\share" does not. The buffer must be given but is not written.
  if (path.size() < 2 || path[1] != u':' || letter < u'a' || letter > u'z') return ERROR_BAD_DEVICE;
  return ERROR_NOT_CONNECTED;
}
