// Discretionary access lists of files, folders and shares, kept in the machine
// database in their binary form (an ACL header, then access-allowed and
// access-denied entries). A file's list is its own explicit entries followed by
// what it inherits from its ancestors, and a changed list is kept in canonical
// order, explicit denials first.
#include "platform/security/acl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/security/machine_accounts_internal.h"
#include "platform/security/shares.h"
#include "platform/win32/errors.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"

namespace platform {
namespace {

// One access entry with its SID held by value, so it stays usable after the bytes it was parsed
// from are gone. Entries from ParseAcl have one of the two types, allowed or denied, which
// Canonical relies on: it copies those two and no other.
struct Ace {
  BYTE type = ACCESS_ALLOWED_ACE_TYPE;
  BYTE flags = 0;
  DWORD mask = 0;
  SidBytes sid;
  bool operator==(const Ace&) const = default;
};

// A list as entries; null when the object has no list.
struct AceList {
  // False is not the same as an empty list: with no list GetNamedSecurityInfoW gives back no DACL
  // at all, while an empty one is still a list, written as a bare header with a count of 0.
  bool present = true;
  // Cuts the object off from its ancestors: EffectiveList then adds nothing inherited to its own
  // entries.
  bool isProtected = false;
  std::vector<Ace> entries;
};

// The flags a caller may set on an entry. INHERITED_ACE is left out on purpose: Inherit alone adds
// it, so masking with this set drops it.
constexpr BYTE kInheritFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE;

// The binary form is little-endian and is read byte by byte, so the pointer needs no alignment.
WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
void PutWord(std::string& out, WORD value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void PutDword(std::string& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Fills out from the binary form and checks each size before the bytes it covers are read. On
// false, out may hold the entries parsed so far, so callers must go by the result. Bytes after the
// last entry are accepted as long as they lie within the stated size.
bool ParseAcl(const BYTE* bytes, size_t available, std::vector<Ace>& out) {
  out.clear();
  if (bytes == nullptr || available < sizeof(ACL)) return false;
  const WORD size = ReadWord(bytes + 2);
  const WORD count = ReadWord(bytes + 4);
  // The size in the header may be below the bytes available but not above; from here on it is the
  // limit for every entry.
  if ((bytes[0] != ACL_REVISION && bytes[0] != 4) || size < sizeof(ACL) || size > available) return false;
  size_t offset = sizeof(ACL);
  for (WORD i = 0; i < count; ++i) {
    if (offset + 8 > size) return false;
    const BYTE* ace = bytes + offset;
    const WORD aceSize = ReadWord(ace + 2);
    // The smallest entry is 16 bytes: 8 for type, flags, size and mask, and 8 for a SID without
    // sub-authorities.
    if (aceSize < 16 || offset + aceSize > size) return false;
    Ace entry;
    entry.type = ace[0];
    entry.flags = ace[1];
    entry.mask = ReadDword(ace + 4);
    if (entry.type != ACCESS_ALLOWED_ACE_TYPE && entry.type != ACCESS_DENIED_ACE_TYPE) return false;
    auto* sid = const_cast<BYTE*>(ace + 8);
    // The SID must be valid before its length is asked for, and that length must fit in the entry:
    // a 16-byte SID needs an entry of at least 24 bytes.
    if (!IsValidSid(sid) || 8 + GetLengthSid(sid) > aceSize) return false;
    entry.sid.assign(sid, GetLengthSid(sid));
    out.push_back(std::move(entry));
    // Steps by the entry's stated size, not by the SID's length, so padding after a SID is
    // skipped. AclBytes does not write it again.
    offset += aceSize;
  }
  return true;
}

// For a list in memory there is no outer length, so the size in its own header is taken as the
// bytes available.
bool ParseAcl(PACL acl, std::vector<Ace>& out) {
  if (acl == nullptr) return false;
  return ParseAcl(reinterpret_cast<const BYTE*>(acl), ReadWord(reinterpret_cast<const BYTE*>(acl) + 2), out);
}

// The reverse of ParseAcl. The entries are built first because the header holds the total size.
// Entries with SIDs of 16, 12 and 16 bytes take 24, 20 and 24 bytes, which with the 8-byte header
// makes 76.
std::string AclBytes(const std::vector<Ace>& entries) {
  std::string body;
  for (const Ace& ace : entries) {
    body.push_back(static_cast<char>(ace.type));
    body.push_back(static_cast<char>(ace.flags));
    PutWord(body, static_cast<WORD>(8 + ace.sid.size()));
    PutDword(body, ace.mask);
    body.append(reinterpret_cast<const char*>(ace.sid.data()), ace.sid.size());
  }
  std::string out;
  out.push_back(static_cast<char>(ACL_REVISION));
  out.push_back(0);
  PutWord(out, static_cast<WORD>(sizeof(ACL) + body.size()));
  PutWord(out, static_cast<WORD>(entries.size()));
  PutWord(out, 0);
  return out + body;
}

// The list is one LocalAlloc block that passes to the caller; null when the allocation fails.
PACL AllocAcl(const std::vector<Ace>& entries) {
  const std::string bytes = AclBytes(entries);
  auto* acl = static_cast<PACL>(LocalAlloc(LMEM_FIXED, bytes.size()));
  if (acl != nullptr) std::memcpy(acl, bytes.data(), bytes.size());
  return acl;
}

// Replaces the generic bits with the file rights they stand for and keeps the other bits.
// SetNamedSecurityInfoW runs it before storing, so a mask set that way holds no generic bits when
// it is read back.
DWORD MapGeneric(DWORD mask) {
  DWORD out = mask & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
  if (mask & GENERIC_ALL) out |= FILE_ALL_ACCESS;
  if (mask & GENERIC_READ) out |= FILE_GENERIC_READ;
  if (mask & GENERIC_WRITE) out |= FILE_GENERIC_WRITE;
  if (mask & GENERIC_EXECUTE) out |= FILE_GENERIC_EXECUTE;
  return out;
}

// Explicit denials, explicit grants, then inherited entries in their order.
std::vector<Ace> Canonical(const std::vector<Ace>& explicitEntries, const std::vector<Ace>& inherited) {
  std::vector<Ace> out;
  for (const Ace& ace : explicitEntries) {
    if (ace.type == ACCESS_DENIED_ACE_TYPE) out.push_back(ace);
  }
  for (const Ace& ace : explicitEntries) {
    if (ace.type == ACCESS_ALLOWED_ACE_TYPE) out.push_back(ace);
  }
  out.insert(out.end(), inherited.begin(), inherited.end());
  return out;
}

// What a child receives of its parent's list.
std::vector<Ace> Inherit(const AceList& parent, bool childIsContainer) {
  std::vector<Ace> out;
  if (!parent.present) return out;
  for (const Ace& ace : parent.entries) {
    const BYTE flags = ace.flags;
    // An entry with neither inherit flag applies to the parent alone.
    if ((flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) == 0) continue;
    Ace child = ace;
    if (childIsContainer) {
      if (flags & CONTAINER_INHERIT_ACE) {
        // The entry now applies to the child folder itself, so INHERIT_ONLY_ACE goes. With
        // NO_PROPAGATE_INHERIT_ACE all the inherit flags go too, which ends the inheritance at
        // this level. An entry with both inherit flags keeps both and gains INHERITED_ACE below.
        child.flags =
            (flags & NO_PROPAGATE_INHERIT_ACE) ? 0 : static_cast<BYTE>(flags & ~INHERIT_ONLY_ACE & kInheritFlags);
      } else if ((flags & NO_PROPAGATE_INHERIT_ACE) == 0) {
        child.flags = static_cast<BYTE>((flags & kInheritFlags) | INHERIT_ONLY_ACE);  // passes on to files only
      } else {
        // The entry is for files directly in the parent and may not go deeper, so a subfolder has
        // no use for it.
        continue;
      }
    } else {
      if ((flags & OBJECT_INHERIT_ACE) == 0) continue;
      // A file has no children, so no inherit flags are kept.
      child.flags = 0;
    }
    // Marks the entry as derived. SetEntriesInAclW uses the mark to leave it alone, and
    // SetNamedSecurityInfoW to keep it out of the store.
    child.flags |= INHERITED_ACE;
    out.push_back(std::move(child));
  }
  return out;
}

// The list of a chain's first folder when none is stored for it: full access for Administrators
// (S-1-5-32-544) and the system account (S-1-5-18), read and execute for Users (S-1-5-32-545).
// Both inherit flags are set, so files and folders below receive it.
std::vector<Ace> DefaultRootList() {
  const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  return {
      {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_ALL_ACCESS, MakeSid(5, {32, 544})},
      {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_ALL_ACCESS, MakeSid(5, {18})},
      {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, MakeSid(5, {32, 545})},
  };
}

// --- Stored lists ---------------------------------------------------------------------

bool LoadStored(MachineDb& db, DWORD type, const std::string& key, AceList& list, bool& found) {
  // The result is false for a failed query or a list that does not parse. An object without a row
  // is no error: the result is true with found false, and the caller chooses the default.
  DbStatement query(db, "SELECT has_dacl, dacl, protected FROM sec_acls WHERE object_type = ?1 AND object_key = ?2");
  found = query.Bind(1, type).BindBlob(2, key.data(), key.size()).Step();
  if (!found) return !query.Failed();
  list.present = query.Int(0) != 0;
  list.isProtected = query.Int(2) != 0;
  const std::string bytes = query.Blob(1);
  if (list.present) return ParseAcl(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), list.entries);
  return true;
}

// Writes the whole list in one row, replacing the earlier one for the same object. A missing list
// is stored with has_dacl 0 and the bytes of an empty list, which LoadStored then does not parse.
DWORD Store(MachineDb& db, DWORD type, const std::string& key, const AceList& list) {
  const std::string bytes = AclBytes(list.entries);
  DbTransaction transaction(db);
  if (!transaction.Active()) return Win32ErrorFromSqlite(db.LastResult());
  DbStatement write(db,
                    "INSERT OR REPLACE INTO sec_acls(object_type, object_key, has_dacl, dacl, protected)"
                    " VALUES(?1, ?2, ?3, ?4, ?5)");
  // The commit is tried only after the write has succeeded, and either failure is reported from
  // the database's last result.
  if (!write.Bind(1, type)
           .BindBlob(2, key.data(), key.size())
           .Bind(3, list.present ? 1 : 0)
           .BindBlob(4, bytes.data(), bytes.size())
           .Bind(5, list.isProtected ? 1 : 0)
           .Run() ||
      !transaction.Commit()) {
    return Win32ErrorFromSqlite(db.LastResult());
  }
  return ERROR_SUCCESS;
}

// --- Objects -----------------------------------------------------------------------------

struct Target {
  // Comes from ShareDbAt; nothing here closes it.
  MachineDb* db = nullptr;
  DWORD type = SE_FILE_OBJECT;
  std::string key;  // the stored key (Linux path, or folded share name)
  // Tells whether the object inherits as a folder or as a file. FindTarget sets it for files only;
  // a share inherits nothing.
  bool container = true;
};

// Matches a last path component of "drive_" and exactly one more character: "/m/drive_c" is a
// drive folder, "/m/drive_cd" is not. ChainOf ends its climb there.
bool IsDriveFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.size() == 7 && name.compare(0, 6, "drive_") == 0;
}

// Turns a file path or a \\server\share name into the key and database its list is stored under.
// The caller sets target.type itself. A file must exist: a list is neither read nor written for a
// path that is not there.
DWORD FindTarget(LPCWSTR objectName, SE_OBJECT_TYPE type, Target& target) {
  if (objectName == nullptr) return ERROR_INVALID_PARAMETER;
  DWORD error = ERROR_SUCCESS;
  if (type == SE_FILE_OBJECT) {
    std::string path;
    MappedFacts facts;
    if (!MapPathNoting(objectName, path, facts)) return GetLastError();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The mapping read the entry's status already when it found it (and it
    // is no link): not read again.
    if (facts.entryFound) {
      target.container = facts.entryIsFolder;
    } else {
      struct stat st;
      if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
      target.container = S_ISDIR(st.st_mode);
    }
    target.key = path;
    target.db = ShareDbAt(MachineRoot(), error);
    return target.db != nullptr ? ERROR_SUCCESS : error;
  }
  if (type == SE_LMSHARE) {
    std::u16string_view text(objectName);
    if (text.size() < 2 || text[0] != u'\\' || text[1] != u'\\') return ERROR_INVALID_PARAMETER;
    text.remove_prefix(2);
    if (!text.empty() && text.back() == u'\\') text.remove_suffix(1);
    const size_t slash = text.find(u'\\');
    if (slash == std::u16string_view::npos) return ERROR_INVALID_PARAMETER;
    const std::u16string_view server = text.substr(0, slash);
    const std::u16string_view share = text.substr(slash + 1);
    std::string root;
    std::string folder;
    if (!ResolveShare(server, share, root, folder)) {
      // An unreachable server keeps its own error; every other failure to resolve counts as an
      // unknown share name.
      return GetLastError() == ERROR_BAD_NETPATH ? ERROR_BAD_NETPATH : NERR_NetNameNotFound;
    }
    const std::u16string folded = FoldName(share);
    // The key is the raw UTF-16 bytes of the folded name, two per code unit, so "data" takes 8
    // bytes and spellings that fold alike share one row.
    target.key.assign(reinterpret_cast<const char*>(folded.data()), folded.size() * sizeof(char16_t));
    // A share's list is in the database of the machine that ResolveShare found, while a file's
    // list is in this machine's.
    target.db = ShareDbAt(root, error);
    return target.db != nullptr ? ERROR_SUCCESS : error;
  }
  return ERROR_INVALID_PARAMETER;
}

// Reads the lists of a chain from one snapshot of the database: one read
// lock for the whole chain instead of one per folder, and no change made
// between two of its reads. Inside a transaction already open nothing is
// begun.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(MachineDb& db) : m_db(db.Handle()) {
    // Autocommit is off while a transaction is open on the connection, and a second BEGIN would
    // fail. If BEGIN fails for another reason, the reads still run, each on its own.
    m_began = m_db != nullptr && sqlite3_get_autocommit(m_db) != 0 &&
              sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~ReadSnapshot() {
    // A COMMIT that fails can leave the transaction open, so it is rolled back to keep the
    // connection usable. Only a transaction begun here is ended here.
    if (m_began && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  // A copy would end the same transaction a second time.
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  sqlite3* m_db;
  bool m_began = false;
};

// The folders of a file's stored key from its drive's root down to the
// object itself.
std::vector<std::string> ChainOf(const std::string& key) {
  // Built from the object upwards and then reversed, because a list can only be worked out once
  // its parent's is known. "/m/drive_c/a/b" gives "/m/drive_c", "/m/drive_c/a" and
  // "/m/drive_c/a/b"; a path outside any drive folder starts at "/".
  std::vector<std::string> chain;
  std::string current = key;
  chain.push_back(current);
  while (!IsDriveFolder(current) && current != "/" && !current.empty()) {
    const size_t slash = current.rfind('/');
    // For "/srv" the slash is at 0 and the part before it would be empty, so the root is named
    // outright.
    current = slash == 0 ? std::string("/") : current.substr(0, slash);
    chain.push_back(current);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// The object's whole list: explicit entries and inherited ones.
DWORD EffectiveList(const Target& target, AceList& list) {
  // A share has no ancestors: its stored list is the whole list, and without a row it has none.
  if (target.type == SE_LMSHARE) {
    bool found = false;
    if (!LoadStored(*target.db, SE_LMSHARE, target.key, list, found)) return ERROR_INVALID_DATA;
    if (!found) list.present = false;
    return ERROR_SUCCESS;
  }
  {
    // A list of its own that is protected inherits nothing: it is the
    // whole list, read in one look-up instead of one per folder above.
    AceList own;
    bool found = false;
    if (!LoadStored(*target.db, SE_FILE_OBJECT, target.key, own, found)) return ERROR_INVALID_DATA;
    if (found && own.present && own.isProtected) {
      own.entries = Canonical(own.entries, std::vector<Ace>());
      list = std::move(own);
      return ERROR_SUCCESS;
    }
  }
  const std::vector<std::string> chain = ChainOf(target.key);
  // Held until the function returns, so that every read of the loop, and an early return from it,
  // falls within the one transaction.
  const ReadSnapshot snapshot(*target.db);
  // Holds the full list of the folder above while the loop goes down the chain. Inheritance is
  // worked out here at each read and never stored, so a change to a folder shows in everything
  // below it without rewriting any row.
  AceList parent;
  for (size_t i = 0; i < chain.size(); ++i) {
    // Everything above the last element is a folder; only the object itself may be a file.
    const bool container = i + 1 < chain.size() || target.container;
    AceList own;
    bool found = false;
    if (!LoadStored(*target.db, SE_FILE_OBJECT, chain[i], own, found)) return ERROR_INVALID_DATA;
    if (!found) {
      // Without a row the object has an empty list of its own and gets just what it inherits. Only
      // the first folder falls back to the default list; a list stored for that folder replaces
      // the default.
      own = AceList();
      if (i == 0) own.entries = DefaultRootList();
    }
    if (own.present) {
      // The first folder has no parent here, and a protected one takes nothing from its parent.
      // Folders below a protected one still inherit from it.
      const std::vector<Ace> inherited = (i == 0 || own.isProtected) ? std::vector<Ace>() : Inherit(parent, container);
      own.entries = Canonical(own.entries, inherited);
    }
    parent = std::move(own);
  }
  list = std::move(parent);
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace platform

using platform::Ace;
using platform::AceList;

// Builds a new list from an old one and a series of changes; the old list is not altered. The
// changes apply in order, so a later SET_ACCESS or REVOKE_ACCESS also undoes earlier ones for the
// same SID. The result is freed with LocalFree, and on any error *newAcl is null.
DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, PACL oldAcl, PACL* newAcl) {
  if (newAcl == nullptr || (count > 0 && entries == nullptr)) return ERROR_INVALID_PARAMETER;
  *newAcl = nullptr;
  std::vector<Ace> old;
  if (oldAcl != nullptr && !platform::ParseAcl(oldAcl, old)) return ERROR_INVALID_ACL;
  std::vector<Ace> explicitEntries;
  std::vector<Ace> inherited;
  // Only explicit entries are changed. Inherited ones are set aside and put back at the end, so
  // revoking a SID leaves what it inherits.
  for (Ace& ace : old) (ace.flags & INHERITED_ACE ? inherited : explicitEntries).push_back(std::move(ace));

  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_W& entry = entries[i];
    // Trustees are accepted as a single SID only; names are not looked up.
    if (entry.Trustee.TrusteeForm != TRUSTEE_IS_SID || entry.Trustee.pMultipleTrustee != nullptr) {
      return ERROR_INVALID_PARAMETER;
    }
    const platform::SidBytes sid = platform::SidOf(entry.Trustee.ptstrName);
    if (sid.empty()) return ERROR_INVALID_PARAMETER;
    const BYTE flags = static_cast<BYTE>(entry.grfInheritance & platform::kInheritFlags);
    // Removes both grants and denials of the SID, whatever their inherit flags.
    auto removeTrustee = [&] { std::erase_if(explicitEntries, [&](const Ace& ace) { return ace.sid == sid; }); };
    // Entries merge only when type, SID and inherit flags all agree: granting 0x2 to a SID that
    // holds 0x1 with the same flags gives one entry of 0x3, with other flags a second entry. A
    // grant does not remove a denial of the same SID.
    auto mergeOrAdd = [&](BYTE type) {
      for (Ace& ace : explicitEntries) {
        if (ace.type == type && ace.sid == sid && ace.flags == flags) {
          ace.mask |= entry.grfAccessPermissions;
          return;
        }
      }
      explicitEntries.push_back(Ace{type, flags, entry.grfAccessPermissions, sid});
    };
    switch (entry.grfAccessMode) {
      case GRANT_ACCESS: mergeOrAdd(ACCESS_ALLOWED_ACE_TYPE); break;
      case SET_ACCESS:
        removeTrustee();
        explicitEntries.push_back(Ace{ACCESS_ALLOWED_ACE_TYPE, flags, entry.grfAccessPermissions, sid});
        break;
      case DENY_ACCESS: mergeOrAdd(ACCESS_DENIED_ACE_TYPE); break;
      case REVOKE_ACCESS: removeTrustee(); break;
      default: return ERROR_INVALID_PARAMETER;
    }
  }
  *newAcl = platform::AllocAcl(platform::Canonical(explicitEntries, inherited));
  return *newAcl != nullptr ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD GetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  // Cleared before any check, so that a failed call leaves no stale pointers with the caller.
  if (owner != nullptr) *owner = nullptr;
  if (group != nullptr) *group = nullptr;
  if (dacl != nullptr) *dacl = nullptr;
  if (sacl != nullptr) *sacl = nullptr;
  if (descriptor == nullptr) return ERROR_INVALID_PARAMETER;
  *descriptor = nullptr;
  platform::Target target;
  target.type = objectType;
  DWORD error = platform::FindTarget(objectName, objectType, target);
  if (error != ERROR_SUCCESS) return error;
  AceList list;
  error = platform::EffectiveList(target, list);
  if (error != ERROR_SUCCESS) return error;

  // No owner or group is stored: both are always reported as Administrators.
  const platform::SidBytes administrators = platform::MakeSid(5, {32, 544});
  const bool withOwner = (info & OWNER_SECURITY_INFORMATION) != 0;
  const bool withGroup = (info & GROUP_SECURITY_INFORMATION) != 0;
  const bool withDacl = (info & DACL_SECURITY_INFORMATION) != 0 && list.present;
  const std::string aclBytes = withDacl ? platform::AclBytes(list.entries) : std::string();
  // Everything goes into one block: the header, then the owner, the group and the DACL as asked
  // for. Each SID here takes 16 bytes, so with both the DACL starts 32 bytes after the header. The
  // returned pointers point into the block, so the caller frees the descriptor alone.
  size_t size = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
  const size_t ownerOffset = size;
  if (withOwner) size += administrators.size();
  const size_t groupOffset = size;
  if (withGroup) size += administrators.size();
  const size_t daclOffset = size;
  size += aclBytes.size();
  // Zeroed so that the offset of a part not included stays 0.
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, size));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  auto* header = reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(block);
  header->Revision = 1;
  header->Control = SE_SELF_RELATIVE | (withDacl ? SE_DACL_PRESENT : 0) | (list.isProtected ? SE_DACL_PROTECTED : 0);
  if (withOwner) {
    std::memcpy(block + ownerOffset, administrators.data(), administrators.size());
    header->Owner = static_cast<DWORD>(ownerOffset);
    if (owner != nullptr) *owner = block + ownerOffset;
  }
  if (withGroup) {
    std::memcpy(block + groupOffset, administrators.data(), administrators.size());
    header->Group = static_cast<DWORD>(groupOffset);
    if (group != nullptr) *group = block + groupOffset;
  }
  if (withDacl) {
    std::memcpy(block + daclOffset, aclBytes.data(), aclBytes.size());
    header->Dacl = static_cast<DWORD>(daclOffset);
    if (dacl != nullptr) *dacl = reinterpret_cast<PACL>(block + daclOffset);
  }
  *descriptor = block;
  return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl) {
  (void)owner;
  (void)group;
  (void)sacl;
  // Only the DACL can be set, with or without protection. A call without the protected flag stores
  // the object as unprotected, even if it was protected before.
  if ((info & ~(DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION)) != 0 ||
      (info & DACL_SECURITY_INFORMATION) == 0) {
    return ERROR_INVALID_PARAMETER;
  }
  platform::Target target;
  target.type = objectType;
  DWORD error = platform::FindTarget(objectName, objectType, target);
  if (error != ERROR_SUCCESS) return error;
  AceList list;
  list.isProtected = (info & PROTECTED_DACL_SECURITY_INFORMATION) != 0;
  // A null dacl stores "no list", which differs from storing a list without entries.
  list.present = dacl != nullptr;
  if (dacl != nullptr) {
    std::vector<Ace> entries;
    if (!platform::ParseAcl(dacl, entries)) return ERROR_INVALID_ACL;
    for (Ace& ace : entries) {
      // Inherited entries are worked out again at each read; stored as well, they would appear
      // twice once a list is read, changed and set back. They are dropped for a protected list
      // too, which then holds its explicit entries only.
      if (ace.flags & INHERITED_ACE) continue;
      ace.mask = platform::MapGeneric(ace.mask);
      list.entries.push_back(std::move(ace));
    }
  }
  return platform::Store(*target.db, objectType, target.key, list);
}

// Gives a pointer into the caller's list, not a copy. Entries vary in size, so it walks from the
// first by their stated sizes: after entries of 24 and 20 bytes, index 2 is at 8 + 24 + 20 = 52.
// The sizes are not checked here, so the list must be well formed.
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace) {
  if (acl == nullptr || ace == nullptr || index >= acl->AceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* bytes = reinterpret_cast<BYTE*>(acl);
  size_t offset = sizeof(ACL);
  for (DWORD i = 0; i < index; ++i) offset += platform::ReadWord(bytes + offset + 2);
  *ace = bytes + offset;
  return TRUE;
}

// Valid means that ParseAcl can read it, so null or a list with any other entry type gives FALSE.
BOOL IsValidAcl(PACL acl) {
  std::vector<Ace> entries;
  return platform::ParseAcl(acl, entries) ? TRUE : FALSE;
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, PSECURITY_DESCRIPTOR_CONTROL control,
                                  LPDWORD revision) {
  const auto* header = static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(descriptor);
  // Only the self-relative form, as made by GetNamedSecurityInfoW, is accepted.
  if (header == nullptr || control == nullptr || revision == nullptr || (header->Control & SE_SELF_RELATIVE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *control = header->Control;
  *revision = header->Revision;
  return TRUE;
}

namespace platform {
// Reports the object's own protection, not that of a folder above it. On an error isProtected is
// FALSE, so the result must be checked first.
DWORD IsFileDaclProtected(LPCWSTR path, BOOL& isProtected) {
  isProtected = FALSE;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                            nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    isProtected = (control & SE_DACL_PROTECTED) != 0 ? TRUE : FALSE;
  }
  // Frees the DACL as well, since it lies inside the descriptor's block.
  LocalFree(descriptor);
  return ERROR_SUCCESS;
}
}  // namespace platform
