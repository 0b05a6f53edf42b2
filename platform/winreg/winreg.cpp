// The registry of a machine, kept in its machine database: HKEY_LOCAL_MACHINE
// and HKEY_CURRENT_USER of each machine root, HKEY_CLASSES_ROOT as a view of
// HKLM\SOFTWARE\Classes, and RegConnectRegistryW reaching another machine
// root's HKLM by computer name. Key and value names compare ignoring ASCII case
// and keep the case they were created with, and every change is one transaction
// of the database.
#include "platform/winreg/winreg.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"

using platform::DbStatement;
using platform::DbTransaction;
using platform::MachineDb;

namespace {

// Keys are rows of reg_keys linked by parent id, with the two hives under parent 0, and values are
// rows of reg_values linked by key id. Calls that work on a key turn its HKEY into a database and
// a row id through Resolve, then run their own query or hand a body to ChangeKey, which wraps it
// in a transaction. Handles from opening, creating or connecting live in one process-wide table
// under a mutex and hold a machine root and a row id, so the database is looked up again on each
// use. A handle does not keep its key alive: the row can be deleted while the handle stays open.
constexpr DWORD kErrorKeyDeleted = 1018;

// The folded name carries the uniqueness, so two names differing only in ASCII case cannot coexist
// under one parent or key, while the name column keeps the case for enumeration. SetValue's ON
// CONFLICT clause depends on UNIQUE(key, name_fold). The integer primary key is SQLite's row id,
// which AddChild reads back and enumeration sorts by.
constexpr const char* kRegistrySchema =
    "CREATE TABLE IF NOT EXISTS reg_keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL,"
    " name_fold BLOB NOT NULL, UNIQUE(parent, name_fold));"
    "CREATE TABLE IF NOT EXISTS reg_values(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name BLOB NOT NULL,"
    " name_fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, name_fold));";

constexpr char16_t kHiveMachine[] = u"HKEY_LOCAL_MACHINE";
constexpr char16_t kHiveUser[] = u"HKEY_CURRENT_USER";

// --- Key paths ------------------------------------------------------------------

std::vector<std::u16string_view> SplitPath(LPCWSTR path) {
  // The parts are views into the caller's string, which must outlive them. A null path gives no
  // parts, so callers that walk the result stay at the key they started from.
  std::vector<std::u16string_view> parts;
  if (path == nullptr) return parts;
  const std::u16string_view text(path);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\\', start);
    if (end == std::u16string_view::npos) end = text.size();
    // A part is kept only when it has characters. For A, two backslashes and B, the ends found are
    // 1, 2 and 4, giving "A", an empty part that is dropped, and "B".
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// False means either that there is no such child or that the statement failed, and id is then left
// unchanged.
bool FindChild(MachineDb& db, std::int64_t parent, std::u16string_view name, std::int64_t& id) {
  DbStatement query(db, "SELECT id FROM reg_keys WHERE parent = ?1 AND name_fold = ?2");
  if (!query.Bind(1, parent).BindWide(2, platform::FoldName(name)).Step()) return false;
  id = query.Int(0);
  return true;
}

// Callers look with FindChild first, because inserting a name that already exists under the parent
// breaks the unique constraint and gives false.
bool AddChild(MachineDb& db, std::int64_t parent, std::u16string_view name, std::int64_t& id) {
  DbStatement insert(db, "INSERT INTO reg_keys(parent, name, name_fold) VALUES(?1, ?2, ?3)");
  if (!insert.Bind(1, parent).BindWide(2, name).BindWide(3, platform::FoldName(name)).Run()) return false;
  // SQLite keeps this id per connection and the next insert replaces it, so it is read straight
  // after the insert.
  id = sqlite3_last_insert_rowid(db.Handle());
  return true;
}

// Creates the path below parent (inside the caller's transaction).
bool CreatePath(MachineDb& db, std::int64_t parent, std::u16string_view path, std::int64_t* id, bool* created) {
  std::int64_t current = parent;
  // The view may lack a terminator, which SplitPath needs, and the parts point into this copy, so
  // it has to live as long as the loop.
  const std::u16string text(path);
  for (const std::u16string_view part : SplitPath(text.c_str())) {
    std::int64_t next = 0;
    if (FindChild(db, current, part, next)) {
      current = next;
      continue;
    }
    if (!AddChild(db, current, part, next)) return false;
    // The flag is only ever raised, so the caller must start it at false. One new component is
    // enough: with A present and B missing, creating A\B reports created.
    if (created != nullptr) *created = true;
    current = next;
  }
  // An empty path arrives here without a step and gives back the parent itself.
  if (id != nullptr) *id = current;
  return true;
}

// Writing an existing name replaces only its type and data. The row keeps its id and the case of
// its first name, so its place in the enumeration does not move.
bool SetValue(MachineDb& db, std::int64_t key, std::u16string_view name, DWORD type, const void* data, size_t size) {
  DbStatement write(db,
                    "INSERT INTO reg_values(key, name, name_fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                    " ON CONFLICT(key, name_fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  return write.Bind(1, key)
      .BindWide(2, name)
      .BindWide(3, platform::FoldName(name))
      .Bind(4, type)
      .BindBlob(5, data, size)
      .Run();
}

bool SetText(MachineDb& db, std::int64_t key, std::u16string_view name, std::u16string_view text) {
  std::u16string data(text);
  // The terminator is stored as part of the data, as REG_SZ readers expect: "LANMANNT" takes (8 +
  // 1) * 2 = 18 bytes.
  return SetValue(db, key, name, REG_SZ, data.c_str(), (data.size() + 1) * sizeof(char16_t));
}

bool SetNumber(MachineDb& db, std::int64_t key, std::u16string_view name, DWORD number) {
  return SetValue(db, key, name, REG_DWORD, &number, sizeof(number));
}

// The keys the system reads, made with a new database.
bool SeedRegistry(MachineDb& db) {
  std::int64_t machine = 0;
  std::int64_t user = 0;
  if (FindChild(db, 0, kHiveMachine, machine)) return true;  // seeded by another process
  if (!AddChild(db, 0, kHiveMachine, machine) || !AddChild(db, 0, kHiveUser, user)) return false;
  std::int64_t key = 0;
  // The steps are chained with &&, so the first failure skips the rest and SeedRegistry answers
  // false.
  bool ok = CreatePath(db, machine, u"SOFTWARE\\Classes", nullptr, nullptr) &&
            CreatePath(db, machine, u"SOFTWARE\\Brindlecove", nullptr, nullptr) &&
            CreatePath(db, user, u"SOFTWARE\\Brindlecove", nullptr, nullptr) &&
            CreatePath(db, machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", nullptr, nullptr) &&
            CreatePath(db, machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", nullptr, nullptr);
  // This key already exists as the parent of "App Paths". CreatePath is called again to get its id
  // for the values.
  ok = ok && CreatePath(db, machine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", &key, nullptr) &&
       SetText(db, key, u"CommonFilesDir", u"C:\\Program Files\\Common Files") &&
       SetText(db, key, u"ProgramFilesDir", u"C:\\Program Files");
  ok = ok && CreatePath(db, machine, u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions", &key, nullptr) &&
       SetText(db, key, u"ProductType", u"LANMANNT");
  // The operating-system record that GetVersionExW answers.
  ok = ok && CreatePath(db, machine, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", &key, nullptr) &&
       SetNumber(db, key, u"CurrentMajorVersionNumber", 5) && SetNumber(db, key, u"CurrentMinorVersionNumber", 2) &&
       SetText(db, key, u"CurrentBuildNumber", u"3790") && SetText(db, key, u"CSDVersion", u"Service Pack 2") &&
       SetNumber(db, key, u"PlatformId", 2) && SetNumber(db, key, u"ProductTypeNumber", 3) &&
       SetNumber(db, key, u"SuiteMask", 0) && SetNumber(db, key, u"ServicePackMajor", 2) &&
       SetNumber(db, key, u"ServicePackMinor", 0);
  return ok;
}

// Every route to a registry database passes here, so each supplies the same schema and seed. When
// the result is null, status holds the code that callers hand back unchanged.
MachineDb* RegistryDb(const std::string& root, LSTATUS& status) {
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = MachineDb::WithSchema(root, "registry", kRegistrySchema, &SeedRegistry, error);
  status = static_cast<LSTATUS>(error);
  return db;
}

// Called once something has failed. If SQLite's last result maps to success, as when a hive row is
// simply absent, ERROR_GEN_FAILURE keeps the failure from being reported as ERROR_SUCCESS.
LSTATUS DbStatus(MachineDb& db) {
  const DWORD code = platform::Win32ErrorFromSqlite(db.LastResult());
  return static_cast<LSTATUS>(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE);
}

// --- Handles --------------------------------------------------------------------

struct OpenKey {
  std::string root;
  std::int64_t id = 0;
};

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, OpenKey> keys;
  // Handle values run 0x10000, 0x10004, 0x10008 and so on and are not given out again after
  // closing, so a closed handle is refused instead of naming another key.
  std::uintptr_t next = 0x10000;
};

HandleTable& Handles() {
  // The table is built once, on first use, and never destroyed, so it can still be used while
  // other static objects are torn down at exit.
  static HandleTable* const table = new HandleTable;
  return *table;
}

HKEY AddHandle(OpenKey key) {
  HandleTable& table = Handles();
  // The lock covers both taking the number and storing the entry, so two threads cannot get the
  // same handle.
  std::lock_guard<std::mutex> lock(table.mutex);
  const std::uintptr_t value = table.next;
  table.next += 4;
  table.keys.emplace(value, std::move(key));
  return reinterpret_cast<HKEY>(value);
}

// HKEY_USERS counts as predefined although Resolve refuses it, so RegCloseKey accepts it without
// looking in the table.
bool IsPredefined(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

// The database and key row of a handle.
MachineDb* Resolve(HKEY key, std::int64_t& id, LSTATUS& status) {
  if (IsPredefined(key)) {
    if (key == HKEY_USERS) {
      status = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    MachineDb* db = RegistryDb(platform::MachineRoot(), status);
    if (db == nullptr) return nullptr;
    const bool user = key == HKEY_CURRENT_USER;
    // HKEY_CLASSES_ROOT starts from the machine hive too. The block below then walks down from
    // there and replaces id with the row of SOFTWARE\Classes.
    if (!FindChild(*db, 0, user ? kHiveUser : kHiveMachine, id)) {
      status = DbStatus(*db);
      return nullptr;
    }
    if (key == HKEY_CLASSES_ROOT) {
      std::int64_t software = 0;
      if (!FindChild(*db, id, u"SOFTWARE", software) || !FindChild(*db, software, u"Classes", id)) {
        status = ERROR_FILE_NOT_FOUND;
        return nullptr;
      }
    }
    return db;
  }
  // The entry is copied out so that the mutex is released before the database is looked up, and
  // closing the handle on another thread cannot pull the data away.
  OpenKey open;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.keys.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == table.keys.end()) {
      status = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    open = it->second;
  }
  // The row is not checked here. Callers that add rows under it ask KeyExists, and the others find
  // no matching rows if it is gone.
  id = open.id;
  return RegistryDb(open.root, status);
}

// The schema has no foreign keys, so SQLite would accept a child or value under a missing row.
// This check, made inside the same transaction as the write, is what prevents that.
bool KeyExists(MachineDb& db, std::int64_t id) {
  DbStatement query(db, "SELECT 1 FROM reg_keys WHERE id = ?1");
  return query.Bind(1, id).Step();
}

// Runs a change of the key in one transaction: body answers ERROR_SUCCESS to
// commit, another code to roll back; a failed statement answers the
// database's code (DbStatus).
template <class Body>
LSTATUS ChangeKey(HKEY key, Body body) {
  std::int64_t id = 0;
  LSTATUS status = ERROR_SUCCESS;
  MachineDb* db = Resolve(key, id, status);
  if (db == nullptr) return status;
  // The key was resolved before the transaction began, so another process may have changed it
  // since. A body that depends on the key's existence has to check again.
  DbTransaction transaction(*db);
  if (!transaction.Active()) return DbStatus(*db);
  status = body(*db, id);
  if (status != ERROR_SUCCESS) return status;
  return transaction.Commit() ? ERROR_SUCCESS : DbStatus(*db);
}

// A null name and an empty name mean the same value, the key's unnamed one.
std::u16string ValueName(LPCWSTR name) { return name != nullptr ? std::u16string(name) : std::u16string(); }

// Copies data to the caller's buffer by the two-call rule.
LSTATUS CopyData(const std::string& data, LPBYTE out, LPDWORD size) {
  // With neither buffer nor size the caller wants only the type or to know that the value exists.
  // A buffer without a size cannot be bounded and is refused.
  if (size == nullptr) return out == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  const DWORD needed = static_cast<DWORD>(data.size());
  if (out == nullptr) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  // Nothing is copied in part. For 10 bytes of data and a size of 4, the buffer stays as it was
  // and the size becomes 10 for the second call.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed > 0) std::memcpy(out, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::u16string& name, LPWSTR out, LPDWORD length) {
  if (out == nullptr || length == nullptr) return ERROR_INVALID_PARAMETER;
  // The buffer must hold the terminator, which the returned length leaves out: "SOFTWARE" needs 9
  // characters, and with 8 the answer is ERROR_MORE_DATA and length 8. The length is overwritten
  // on success too, so an enumerating loop must set it back to the buffer's size before each call.
  if (*length < name.size() + 1) {
    *length = static_cast<DWORD>(name.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, name.data(), name.size() * sizeof(char16_t));
  out[name.size()] = u'\0';
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::int64_t id = 0;
  LSTATUS status = ERROR_SUCCESS;
  MachineDb* db = Resolve(key, id, status);
  if (db == nullptr) return status;
  // A null or empty sub-key skips the loop and gives a second, independent handle to the same key.
  // The handle is made only after the last part is found, so a failed open leaves nothing to
  // close.
  for (const std::u16string_view part : SplitPath(subKey)) {
    std::int64_t next = 0;
    if (!FindChild(*db, id, part, next)) return ERROR_FILE_NOT_FOUND;
    id = next;
  }
  *result = AddHandle(OpenKey{db->Root(), id});
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  bool created = false;
  std::int64_t target = 0;
  std::string root;
  const LSTATUS status = ChangeKey(key, [&](MachineDb& db, std::int64_t id) -> LSTATUS {
    if (!KeyExists(db, id)) return kErrorKeyDeleted;
    // The new handle needs the machine root, and ChangeKey does not hand its database out, so the
    // body saves it here.
    root = db.Root();
    const std::u16string_view path = subKey != nullptr ? std::u16string_view(subKey) : std::u16string_view();
    return CreatePath(db, id, path, &target, &created) ? ERROR_SUCCESS : DbStatus(db);
  });
  // The handle is added only after the commit, so no handle can refer to a key whose creation was
  // rolled back.
  if (status != ERROR_SUCCESS) return status;
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = AddHandle(OpenKey{root, target});
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  // Predefined keys have no entry in the table, so closing one succeeds and changes nothing.
  // Closing another handle twice gives ERROR_INVALID_HANDLE the second time.
  if (IsPredefined(key)) return ERROR_SUCCESS;
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.keys.erase(reinterpret_cast<std::uintptr_t>(key)) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  std::int64_t id = 0;
  LSTATUS status = ERROR_SUCCESS;
  MachineDb* db = Resolve(key, id, status);
  if (db == nullptr) return status;
  DbStatement query(*db, "SELECT type, data FROM reg_values WHERE key = ?1 AND name_fold = ?2");
  if (!query.Bind(1, id).BindWide(2, platform::FoldName(ValueName(valueName))).Step()) {
    // A step without a row can mean a database failure or a missing value, and Failed tells the
    // two apart.
    return query.Failed() ? DbStatus(*db) : ERROR_FILE_NOT_FOUND;
  }
  // The type is written before the size is compared, so the caller gets it even when the answer is
  // ERROR_MORE_DATA.
  if (type != nullptr) *type = static_cast<DWORD>(query.Int(0));
  return CopyData(query.Blob(1), data, size);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Null data with size 0 is allowed and stores an empty value. The type is stored as given,
  // without comparing it with the size.
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  return ChangeKey(key, [&](MachineDb& db, std::int64_t id) -> LSTATUS {
    if (!KeyExists(db, id)) return kErrorKeyDeleted;
    return SetValue(db, id, ValueName(valueName), type, data, size) ? ERROR_SUCCESS : DbStatus(db);
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return ChangeKey(key, [&](MachineDb& db, std::int64_t id) -> LSTATUS {
    DbStatement remove(db, "DELETE FROM reg_values WHERE key = ?1 AND name_fold = ?2");
    if (!remove.Bind(1, id).BindWide(2, platform::FoldName(ValueName(valueName))).Run()) return DbStatus(db);
    // The count belongs to the latest change on the connection, so it is read right after the
    // delete. Zero rows also covers a key that no longer exists, so KeyExists is not needed here.
    return sqlite3_changes(db.Handle()) != 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  const std::vector<std::u16string_view> parts = SplitPath(subKey);
  // A path without components would name the handle's own key, so it is refused, and only keys
  // below the handle can be deleted.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  return ChangeKey(key, [&](MachineDb& db, std::int64_t id) -> LSTATUS {
    for (const std::u16string_view part : parts) {
      std::int64_t next = 0;
      if (!FindChild(db, id, part, next)) return ERROR_FILE_NOT_FOUND;
      id = next;
    }
    {
      DbStatement children(db, "SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1");
      // Looking one level down is enough, because a key with deeper descendants has a direct child
      // as well. The block ends this query before the deletes run.
      if (children.Bind(1, id).Step()) return ERROR_ACCESS_DENIED;
    }
    // The schema does not cascade, so the values are deleted explicitly. SQLite may give a freed
    // row id to a later key, and values left behind would then appear under it.
    DbStatement values(db, "DELETE FROM reg_values WHERE key = ?1");
    DbStatement remove(db, "DELETE FROM reg_keys WHERE id = ?1");
    return values.Bind(1, id).Run() && remove.Bind(1, id).Run() ? ERROR_SUCCESS : DbStatus(db);
  });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime) {
  std::int64_t id = 0;
  LSTATUS status = ERROR_SUCCESS;
  MachineDb* db = Resolve(key, id, status);
  if (db == nullptr) return status;
  // The index is a position among the rows present now, not a fixed name. With A, B and C,
  // deleting A after reading index 0 makes index 1 give C and skips B, so delete from the end or
  // keep asking for index 0.
  DbStatement query(*db, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  if (!query.Bind(1, id).Bind(2, index).Step()) return query.Failed() ? DbStatus(*db) : ERROR_NO_MORE_ITEMS;
  // Classes and write times are not stored, so they are reported as empty and zero. This happens
  // before the name is copied, so they are filled even when the name does not fit.
  if (keyClass != nullptr && classLength != nullptr && *classLength > 0) keyClass[0] = u'\0';
  if (classLength != nullptr) *classLength = 0;
  if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{};
  return CopyName(query.Wide(0), name, nameLength);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  std::int64_t id = 0;
  LSTATUS status = ERROR_SUCCESS;
  MachineDb* db = Resolve(key, id, status);
  if (db == nullptr) return status;
  DbStatement query(*db, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  if (!query.Bind(1, id).Bind(2, index).Step()) return query.Failed() ? DbStatus(*db) : ERROR_NO_MORE_ITEMS;
  // The name is copied first, and if it does not fit, the type and data are left untouched. If
  // only the data is too large, the name, its length and the type have already been written when
  // ERROR_MORE_DATA comes back.
  const LSTATUS named = CopyName(query.Wide(0), name, nameLength);
  if (named != ERROR_SUCCESS) return named;
  if (type != nullptr) *type = static_cast<DWORD>(query.Int(1));
  if (data == nullptr && dataSize == nullptr) return ERROR_SUCCESS;
  return CopyData(query.Blob(2), data, dataSize);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                         LPDWORD maxValueLength, LPDWORD securityDescriptor, FILETIME* lastWriteTime) {
  std::int64_t id = 0;
  LSTATUS status = ERROR_SUCCESS;
  MachineDb* db = Resolve(key, id, status);
  if (db == nullptr) return status;
  DbStatement keys(*db, "SELECT COUNT(*), COALESCE(MAX(LENGTH(name)), 0) FROM reg_keys WHERE parent = ?1");
  DbStatement entries(*db,
                      "SELECT COUNT(*), COALESCE(MAX(LENGTH(name)), 0), COALESCE(MAX(LENGTH(data)), 0)"
                      " FROM reg_values WHERE key = ?1");
  // An aggregate query gives one row even for an empty key, so a missing row here is a failure.
  // COALESCE turns the NULL that MAX gives over no rows into 0.
  if (!keys.Bind(1, id).Step() || !entries.Bind(1, id).Step()) return DbStatus(*db);
  if (keyClass != nullptr && classLength != nullptr && *classLength > 0) keyClass[0] = u'\0';
  if (classLength != nullptr) *classLength = 0;
  if (subKeys != nullptr) *subKeys = static_cast<DWORD>(keys.Int(0));
  // LENGTH counts the bytes of a blob, and names take two per character: "SOFTWARE" is 16 bytes
  // and is reported as 8. The data length further down stays in bytes.
  if (maxSubKeyLength != nullptr) *maxSubKeyLength = static_cast<DWORD>(keys.Int(1) / 2);
  if (maxClassLength != nullptr) *maxClassLength = 0;
  if (values != nullptr) *values = static_cast<DWORD>(entries.Int(0));
  if (maxValueNameLength != nullptr) *maxValueNameLength = static_cast<DWORD>(entries.Int(1) / 2);
  if (maxValueLength != nullptr) *maxValueLength = static_cast<DWORD>(entries.Int(2));
  if (securityDescriptor != nullptr) *securityDescriptor = 0;
  if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{};
  return ERROR_SUCCESS;
}

LSTATUS RegConnectRegistryW(LPCWSTR machineName, HKEY key, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (key != HKEY_LOCAL_MACHINE) return ERROR_INVALID_HANDLE;
  std::string root;
  // A null machine name is passed on as an empty one, which means this machine.
  if (!platform::FindComputerRoot(machineName != nullptr ? std::u16string_view(machineName) : std::u16string_view(),
                                  root)) {
    return ERROR_BAD_NETPATH;
  }
  return platform::RegConnectMachineRoot(root, result);
}

LSTATUS platform::RegConnectMachineRoot(const std::string& root, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (root.empty()) return ERROR_BAD_NETPATH;
  LSTATUS status = ERROR_SUCCESS;
  // Opening the database here reports an unusable root at connect time. The handle keeps the root,
  // so later calls through it reach that machine, while predefined keys go to the one MachineRoot
  // names.
  MachineDb* db = RegistryDb(root, status);
  if (db == nullptr) return status;
  std::int64_t id = 0;
  if (!FindChild(*db, 0, kHiveMachine, id)) return DbStatus(*db);
  *result = AddHandle(OpenKey{root, id});
  return ERROR_SUCCESS;
}

namespace platform {

bool RegReadText(HKEY key, const char16_t* name, std::u16string& text) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  std::u16string buffer(size / 2 + 1, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  // Only nulls at the end are dropped and those inside the text stay, unlike ReadText in
  // version.cpp, which cuts at the first one.
  buffer.resize(size / 2);
  while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
  text = buffer;
  return true;
}

bool RegReadDword(HKEY key, const char16_t* name, DWORD& value) {
  DWORD type = 0, data = 0, size = sizeof(data);
  // The value is read into a local and handed over only after the type check, which keeps the
  // caller's variable unchanged on failure. Data longer than four bytes fails with
  // ERROR_MORE_DATA.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    return false;
  }
  value = data;
  return true;
}

}  // namespace platform
