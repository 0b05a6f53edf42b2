// The side database of a store: meta values, side properties and named
// properties in one SQLite file. Values always reach SQL as bound
// parameters.
#include <sys/stat.h>

#include <cstring>

#include "platform/mapi/store/store_internal.h"
#include "platform/win32/random.h"

namespace platform::store {

namespace {

// The UNIQUE constraint on named lets one name hold a single id, and the key order of props puts
// the rows of one owner side by side, sorted by tag.
constexpr const char* kCommonSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS props(folder INTEGER NOT NULL, unique_name TEXT NOT NULL, tag INTEGER NOT NULL,"
    " value BLOB NOT NULL, PRIMARY KEY(folder, unique_name, tag)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS named(id INTEGER PRIMARY KEY, guid BLOB NOT NULL, is_string INTEGER NOT NULL,"
    " lid INTEGER NOT NULL, name BLOB NOT NULL, UNIQUE(guid, is_string, lid, name));";

// Kept apart from the common tables because Open runs it on each open, not just when it makes the
// file.
constexpr const char* kMovesSchema =
    "CREATE TABLE IF NOT EXISTS moves(id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, unique_name TEXT NOT NULL,"
    " target_kind INTEGER NOT NULL, target_location BLOB NOT NULL, target_folder INTEGER NOT NULL,"
    " target_name TEXT NOT NULL, pid INTEGER NOT NULL, started INTEGER NOT NULL);";

// The columns contents-table walks read from the message files, with the
// file's name, size, modification time, inode and change time they were
// read under.
constexpr const char* kWalkSchema =
    "CREATE TABLE IF NOT EXISTS walk_columns(folder INTEGER NOT NULL, unique_name TEXT NOT NULL,"
    " file TEXT NOT NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL, ino INTEGER NOT NULL,"
    " ctime INTEGER NOT NULL, columns BLOB NOT NULL, PRIMARY KEY(folder, unique_name)) WITHOUT ROWID;";
// A walk cache of an earlier form (rows checked against less of the file)
// is dropped: it is only a cache, and the next walk fills it again.
constexpr const char* kWalkCurrentForm = "SELECT ino, ctime FROM walk_columns LIMIT 0";

constexpr int kBusyTimeoutMs = 5000;
constexpr USHORT kFirstNamedId = 0x8000;
// With both ends included the range holds 0x7FFF (32767) ids.
constexpr USHORT kLastNamedId = 0xFFFE;

// The view borrows the string's memory, so the string must outlive it. The bytes stay in the
// machine's own order: two char16_t units give four bytes.
std::string_view BytesOf(const std::u16string& text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

}  // namespace

HRESULT SideDb::CodeOf(int result) {
  // Open turns on extended result codes, which keep the primary code in the low byte.
  // SQLITE_CORRUPT_VTAB, 267, is masked to 11, SQLITE_CORRUPT, and so still maps to kCorruptData.
  switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return S_OK;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return kCorruptData;
    case SQLITE_NOMEM: return kNotEnoughMemory;
    // A lock still held by another process after the busy timeout ends up here too, as does a
    // broken constraint.
    default: return kDiskError;
  }
}

// Works in a fixed order: look at the path, connect, prove that the file is a database, set the
// journal, then make the tables or check the format. The caller's pointer is filled at the very
// end, so a failure at any step leaves it null and closes the connection.
HRESULT SideDb::Open(const std::string& path, bool create, bool wal, const char* format, const char* schema,
                     std::unique_ptr<SideDb>* db) {
  db->reset();
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && !create) return kNotFound;
  if (exists && !S_ISREG(info.st_mode)) return kCorruptStore;
  sqlite3* handle = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves the connection without a lock of its own, so threads sharing a
  // SideDb must take turns. SideDbStore does this with mutex_.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  // SQLite can hand back a handle even when opening fails. Taking ownership before the result is
  // checked lets the destructor close it on that path as well.
  std::unique_ptr<SideDb> opened(new SideDb(handle));
  if (result != SQLITE_OK) return result == SQLITE_CANTOPEN ? kDiskError : kCorruptStore;
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  sqlite3_extended_result_codes(handle, 1);

  // Reading the schema is the first touch of the file's pages: a file that
  // is not a database fails here.
  std::int64_t tables = 0;
  {
    SideStatement count(*opened, "SELECT count(*) FROM sqlite_master");
    if (!count.Step()) {
      const HRESULT code = count.Code();
      // A damaged file, or a count that gives no row, means that this is no store. Other failures,
      // such as a lock held too long, keep their own code so that they are not taken for damage.
      return code == kCorruptData || code == S_OK ? kCorruptStore : code;
    }
    tables = count.Int(0);
  }
  if (wal && !opened->Exec("PRAGMA journal_mode=WAL")) return kCorruptStore;
  // SQLite does not keep this setting in the file, so each connection has to make it again.
  if (!opened->Exec("PRAGMA synchronous=FULL")) return kCorruptStore;

  if (tables == 0) {
    // The size was taken before SQLite touched the file. An existing file of zero bytes is
    // therefore set up as a new store even without create, while one with content but no tables is
    // refused.
    if (!create && exists && info.st_size > 0) return kCorruptStore;
    HRESULT code = opened->Begin();
    if (code != S_OK) return code;
    // Tables and format value go in together. If a process died between them, the next open would
    // find tables without a format and refuse the file. A second process that also counted zero
    // tables waits at Begin, then passes over the common tables already there and writes the
    // format again.
    if (!opened->Exec(kCommonSchema) || !opened->Exec(schema) || opened->SetMeta("format", format) != S_OK) {
      opened->Rollback();
      return kDiskError;
    }
    code = opened->Commit();
    if (code != S_OK) return code;
  } else {
    std::string stored;
    // A missing or unreadable format value counts the same as a different one.
    if (opened->GetMeta("format", &stored) != S_OK || stored != format) return kCorruptStore;
  }
  // The intent records of moves under way (files made before they existed
  // gain the table on their first open).
  if (!opened->Exec(kMovesSchema)) return kDiskError;
  // The walk cache, likewise.
  if (!opened->Exec(kWalkSchema)) return kDiskError;
  // LIMIT 0 reads no rows. The statement is run for its preparation, which fails when the table
  // lacks ino or ctime.
  if (!opened->Exec(kWalkCurrentForm)) {
    HRESULT code = opened->Begin();
    if (code != S_OK) return code;
    // Dropping and making the table in one transaction keeps other connections from seeing the
    // database without it.
    if (!opened->Exec("DROP TABLE IF EXISTS walk_columns") || !opened->Exec(kWalkSchema)) {
      opened->Rollback();
      return kDiskError;
    }
    code = opened->Commit();
    if (code != S_OK) return code;
  }
  *db = std::move(opened);
  return S_OK;
}

// Closing a null handle does nothing, which covers an open that gave none.
SideDb::~SideDb() { sqlite3_close_v2(db_); }

bool SideDb::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// IMMEDIATE takes the write lock at once, so what is read after it stays true until the commit.
// SQLite does not nest BEGIN: the methods that call this one must not be called with a transaction
// already open on the connection.
HRESULT SideDb::Begin() {
  if (StoreFaultHit("database")) return kDiskError;
  return CodeOf(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
}

HRESULT SideDb::Commit() {
  const int result = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  // A failed COMMIT can leave the transaction open, and the next Begin would then fail. The result
  // is saved first, so the caller gets the code of the commit and not of the rollback.
  if (result != SQLITE_OK) Rollback();
  return CodeOf(result);
}

void SideDb::Rollback() {
  // Some errors make SQLite roll back by itself. Autocommit is then on again, and a second
  // ROLLBACK would be an error.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

HRESULT SideDb::GetMeta(const char* key, std::string* value) {
  SideStatement select(*this, "SELECT value FROM meta WHERE key = ?");
  select.BindText(1, key);
  if (select.Step()) {
    *value = select.Blob(0);
    return S_OK;
  }
  // No row and no error means that the key is missing; value is left as it was.
  return select.Code() != S_OK ? select.Code() : kNotFound;
}

// Opens no transaction, so it can run inside the caller's, as Open and LoadOrMakeGuid use it, or
// commit by itself.
HRESULT SideDb::SetMeta(const char* key, std::string_view value) {
  SideStatement insert(*this, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
  insert.BindText(1, key).BindBlob(2, value);
  return insert.Run();
}

// Looks without the write lock first, which is enough once the GUID exists. Otherwise it makes
// one, takes the lock and looks again before writing.
HRESULT SideDb::LoadOrMakeGuid(GUID* guid) {
  std::string bytes;
  HRESULT code = GetMeta("guid", &bytes);
  if (code == S_OK) {
    if (bytes.size() != sizeof(GUID)) return kCorruptStore;
    std::memcpy(guid, bytes.data(), sizeof(GUID));
    return S_OK;
  }
  if (code != kNotFound) return code;
  GUID made{};
  if (!FillRandomBytes(&made, sizeof made)) return kDiskError;
  code = Begin();
  if (code != S_OK) return code;
  // Another process may have made it meanwhile: the first one stays.
  if (GetMeta("guid", &bytes) == S_OK && bytes.size() == sizeof(GUID)) {
    Rollback();
    std::memcpy(guid, bytes.data(), sizeof(GUID));
    return S_OK;
  }
  code = SetMeta("guid", std::string_view(reinterpret_cast<const char*>(&made), sizeof made));
  if (code != S_OK) {
    Rollback();
    return code;
  }
  code = Commit();
  // The GUID is handed out after the commit has succeeded, so a caller does not get one that was
  // not kept.
  if (code == S_OK) *guid = made;
  return code;
}

HRESULT SideDb::GetProperties(FolderId folder, std::string_view unique_name, std::vector<SideProperty>* properties) {
  properties->clear();
  SideStatement select(*this, "SELECT tag, value FROM props WHERE folder = ? AND unique_name = ? ORDER BY tag");
  select.Bind(1, folder).BindText(2, unique_name);
  while (select.Step()) {
    properties->push_back({static_cast<ULONG>(select.Int(0)), select.Blob(1)});
  }
  // A failure part-way must not pass for a short but complete list.
  if (select.Code() != S_OK) properties->clear();
  return select.Code();
}

// Stores all the given properties or none. Tags not in the list keep their values, and if a tag
// occurs twice the later value stays.
HRESULT SideDb::SetProperties(FolderId folder, std::string_view unique_name,
                              const std::vector<SideProperty>& properties) {
  HRESULT code = Begin();
  if (code != S_OK) return code;
  for (const SideProperty& property : properties) {
    SideStatement insert(*this, "INSERT OR REPLACE INTO props(folder, unique_name, tag, value) VALUES(?, ?, ?, ?)");
    insert.Bind(1, folder).BindText(2, unique_name).Bind(3, property.tag).BindBlob(4, property.value);
    code = insert.Run();
    if (code != S_OK) {
      Rollback();
      return code;
    }
  }
  return Commit();
}

// Removes all the given tags or none. A tag that has no row is no failure, since a DELETE that
// matches nothing still succeeds.
HRESULT SideDb::DeleteProperties(FolderId folder, std::string_view unique_name, const std::vector<ULONG>& tags) {
  HRESULT code = Begin();
  if (code != S_OK) return code;
  for (ULONG tag : tags) {
    SideStatement remove(*this, "DELETE FROM props WHERE folder = ? AND unique_name = ? AND tag = ?");
    // The tag is widened to 64 bits without a sign: 0x8001001F is looked up as 2147549215, not as
    // a negative number.
    remove.Bind(1, folder).BindText(2, unique_name).Bind(3, tag);
    code = remove.Run();
    if (code != S_OK) {
      Rollback();
      return code;
    }
  }
  return Commit();
}

HRESULT SideDb::DeleteOwner(FolderId folder, std::string_view unique_name) {
  // Asked here because this method does not go through Begin, where the other changes meet the
  // switch.
  if (StoreFaultHit("database")) return kDiskError;
  if (unique_name.empty()) {
    SideStatement cached(*this, "DELETE FROM walk_columns WHERE folder = ?");
    cached.Bind(1, folder);
    cached.Run();
    SideStatement remove(*this, "DELETE FROM props WHERE folder = ?");
    remove.Bind(1, folder);
    return remove.Run();
  }
  SideStatement cached(*this, "DELETE FROM walk_columns WHERE folder = ? AND unique_name = ?");
  cached.Bind(1, folder).BindText(2, unique_name);
  cached.Run();
  SideStatement remove(*this, "DELETE FROM props WHERE folder = ? AND unique_name = ?");
  remove.Bind(1, folder).BindText(2, unique_name);
  return remove.Run();
}

// Looks the name up and, with create, gives it the next free id. The search runs once without the
// write lock, for the common case of a known name, and again under it before anything is added.
HRESULT SideDb::NamedPropertyId(const PropertyName& name, bool create, USHORT* id) {
  const std::string_view guid(reinterpret_cast<const char*>(&name.set), sizeof(GUID));
  // The half of the name that its kind does not use is blanked, so stray content there cannot give
  // one name two ids. A string name that arrives with id 7 is stored and searched with lid 0.
  const std::u16string text = name.is_string ? name.name : std::u16string();
  const std::int64_t lid = name.is_string ? 0 : name.id;
  auto find = [&](HRESULT* code) {
    SideStatement select(*this, "SELECT id FROM named WHERE guid = ? AND is_string = ? AND lid = ? AND name = ?");
    // Comparing the name as a blob matches its exact UTF-16 bytes, so names that differ in case
    // are different names.
    select.BindBlob(1, guid).Bind(2, name.is_string ? 1 : 0).Bind(3, lid).BindBlob(4, BytesOf(text));
    if (select.Step()) {
      *id = static_cast<USHORT>(select.Int(0));
      *code = S_OK;
      return true;
    }
    *code = select.Code() != S_OK ? select.Code() : kNotFound;
    return false;
  };
  HRESULT code = S_OK;
  if (find(&code) || code != kNotFound || !create) return code;

  code = Begin();
  if (code != S_OK) return code;
  // Another process may have added the name between the first search and the lock. Its id is used,
  // and the transaction ends with nothing written.
  if (find(&code)) {
    Rollback();
    return S_OK;
  }
  std::int64_t next = kFirstNamedId;
  {
    SideStatement highest(*this, "SELECT max(id) FROM named");
    // On an empty table max(id) still gives a row, holding NULL, which reads as 0, so the first id
    // is 0x8000. With 0x8004 as the highest, the next is 0x8005.
    if (highest.Step() && highest.Int(0) >= kFirstNamedId) next = highest.Int(0) + 1;
    if (highest.Code() != S_OK) {
      Rollback();
      return highest.Code();
    }
  }
  // The counter is 64 bits wide, so after 0xFFFE it becomes 0xFFFF and stops here instead of
  // wrapping when cut down to a USHORT.
  if (next > kLastNamedId) {
    Rollback();
    return kNotEnoughMemory;
  }
  SideStatement insert(*this, "INSERT INTO named(id, guid, is_string, lid, name) VALUES(?, ?, ?, ?, ?)");
  insert.Bind(1, next).BindBlob(2, guid).Bind(3, name.is_string ? 1 : 0).Bind(4, lid).BindBlob(5, BytesOf(text));
  code = insert.Run();
  if (code != S_OK) {
    Rollback();
    return code;
  }
  code = Commit();
  if (code == S_OK) *id = static_cast<USHORT>(next);
  return code;
}

HRESULT SideDb::NamedPropertyName(USHORT id, PropertyName* name) {
  SideStatement select(*this, "SELECT guid, is_string, lid, name FROM named WHERE id = ?");
  select.Bind(1, id);
  if (!select.Step()) return select.Code() != S_OK ? select.Code() : kNotFound;
  const std::string guid = select.Blob(0);
  const std::string text = select.Blob(3);
  // Both sizes are checked before copying: the GUID must fill its structure exactly, and the name
  // must be whole char16_t units. The result is built in a local, so a failure leaves the caller's
  // name alone.
  if (guid.size() != sizeof(GUID) || text.size() % sizeof(char16_t) != 0) return kCorruptData;
  PropertyName found;
  std::memcpy(&found.set, guid.data(), sizeof(GUID));
  found.is_string = select.Int(1) != 0;
  found.id = static_cast<LONG>(select.Int(2));
  found.name.resize(text.size() / sizeof(char16_t));
  if (!text.empty()) std::memcpy(found.name.data(), text.data(), text.size());
  *name = std::move(found);
  return S_OK;
}

// A failed preparation is remembered, not reported at once. Binds then do nothing, Step gives
// FALSE and Code returns the failure, so callers can chain the calls and check once at the end.
SideStatement::SideStatement(SideDb& db, const char* sql) {
  result_ = sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr);
  if (result_ != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SideStatement::~SideStatement() { sqlite3_finalize(stmt_); }

SideStatement& SideStatement::Bind(int index, std::int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

SideStatement& SideStatement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
  // away before the statement runs.
  if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

SideStatement& SideStatement::BindBlob(int index, std::string_view bytes) {
  // An empty view may hold a null pointer, which SQLite would bind as NULL. That would break the
  // NOT NULL columns and never match in the equality search of NamedPropertyId; a non-null pointer
  // of size zero gives an empty blob.
  if (stmt_) sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  return *this;
}

bool SideStatement::Step() {
  // Stops after the end or an error. Stepping a finished statement once more would make SQLite
  // start it over, and an insert would run twice.
  if (!stmt_ || (result_ != SQLITE_OK && result_ != SQLITE_ROW)) return false;
  result_ = sqlite3_step(stmt_);
  return result_ == SQLITE_ROW;
}

// Rows are passed over unread. On a statement that has already finished this just returns its
// code; Reset is needed to run it again.
HRESULT SideStatement::Run() {
  while (Step()) {
  }
  return Code();
}

SideStatement& SideStatement::Reset() {
  if (stmt_) {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bound values, so they are cleared separately. A parameter not bound
    // again is NULL in the next run.
    sqlite3_clear_bindings(stmt_);
    result_ = SQLITE_OK;
  }
  return *this;
}

HRESULT SideStatement::Code() const {
  // SQL without a statement in it prepares without error but gives no statement; that is reported
  // as a failure, not as success.
  if (!stmt_) return SideDb::CodeOf(result_ == SQLITE_OK ? SQLITE_ERROR : result_);
  return SideDb::CodeOf(result_);
}

// Columns count from 0, while bind positions count from 1. The column readers are valid only after
// Step has returned TRUE.
std::int64_t SideStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SideStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The size is asked after the text call, since that call may convert the value and change its
  // length. The copy is needed because SQLite's buffer does not outlive the next step.
  const int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

std::string SideStatement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  // SQLite returns a null pointer for a blob of length zero, so an empty value and NULL both come
  // back as an empty string.
  return bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

HRESULT SideDbStore::GetProperties(const PropertyOwner& owner, std::vector<SideProperty>* properties) {
  properties->clear();
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock is held across the check and the read, so no other caller of this store that takes it
  // can remove the owner in between. The mutex is not recursive: CheckOwner must not lock it
  // again.
  HRESULT code = CheckOwner(owner);
  return code != S_OK ? code : db_->GetProperties(owner.folder, owner.unique_name, properties);
}

HRESULT SideDbStore::SetProperties(const PropertyOwner& owner, const std::vector<SideProperty>& properties) {
  std::lock_guard<std::mutex> lock(mutex_);
  HRESULT code = CheckOwner(owner);
  return code != S_OK ? code : db_->SetProperties(owner.folder, owner.unique_name, properties);
}

HRESULT SideDbStore::DeleteProperties(const PropertyOwner& owner, const std::vector<ULONG>& tags) {
  std::lock_guard<std::mutex> lock(mutex_);
  HRESULT code = CheckOwner(owner);
  return code != S_OK ? code : db_->DeleteProperties(owner.folder, owner.unique_name, tags);
}

// Named ids belong to the whole store, so there is no owner to check.
HRESULT SideDbStore::NamedPropertyId(const PropertyName& name, bool create, USHORT* id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return db_->NamedPropertyId(name, create, id);
}

HRESULT SideDbStore::NamedPropertyName(USHORT id, PropertyName* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return db_->NamedPropertyName(id, name);
}

}  // namespace platform::store
