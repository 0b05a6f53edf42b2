// The machine database: one SQLite file ("machine.db") under a machine root
// holding what the stand-ins keep for that computer (registry, accounts,
// rights, groups, shares, access lists, the names of other machines). Every
// process of a machine opens the same file with a WAL journal and a busy
// time-out, and each change is one IMMEDIATE transaction, so concurrent
// processes never see half a change.
#include "platform/winreg/machine_db.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"

namespace platform {

// Extended result codes carry the primary code in their low byte, so the mask lets a variant take
// its family's case: SQLITE_BUSY_SNAPSHOT, 517, gives 517 & 0xff = 5, which is SQLITE_BUSY, and so
// ERROR_BUSY.
DWORD Win32ErrorFromSqlite(int result) {
  switch (result & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CANTOPEN: return ERROR_PATH_NOT_FOUND;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    // A file that is no database, or a damaged one.
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return ERROR_BADDB;
    default: return ERROR_GEN_FAILURE;
  }
}

// The statements are keyed by pointer, not by characters: the same SQL at two addresses is
// prepared twice, and a buffer refilled with other SQL would find the old statement. A tag in
// schemas means its ddl was committed through this connection.
struct MachineDb::Cache {
  std::unordered_map<const char*, sqlite3_stmt*> statements;
  std::set<std::string> schemas;
};

// One open connection of the pool, with the identity of its file.
struct MachineDbOpenEntry {
  std::unique_ptr<MachineDb> db;
  // Device and inode as they were when the file was opened; a later mismatch shows that the path
  // now leads to another file.
  dev_t device = 0;
  ino_t inode = 0;
};

namespace {

// How long SQLite retries a lock held by another connection before a call ends in SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 10000;

bool FileIdentity(const std::string& path, dev_t& device, ino_t& inode) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

}  // namespace

// The connections of ended threads, kept for the next thread that opens
// the same root: a thread that lives for one request then costs no open,
// no schema check and no statement preparation. A connection is used by one
// thread at a time (SQLite's multi-thread mode lets it move between
// threads). Never destroyed, as threads may end while the process exits;
// the kept connections are closed at exit, so that the last one still
// cleans up the journal files.
struct MachineDbIdle {
  // Kept at most, over all roots: the oldest goes first.
  static constexpr size_t kKept = 16;
  std::mutex mutex;
  std::deque<std::pair<std::string, MachineDbOpenEntry>> kept;
  bool closed = false;

  static MachineDbIdle& Get() {
    static MachineDbIdle* const idle = [] {
      auto* made = new MachineDbIdle;
      // The initialiser of a local static runs once even when threads race for it, so the handler
      // is registered a single time.
      std::atexit([] { Get().CloseAll(); });
      return made;
    }();
    return *idle;
  }

  // Keeps the connection when it is idle (no transaction open); otherwise
  // it is closed.
  void Keep(const std::string& root, MachineDbOpenEntry entry) {
    // Returning early destroys the entry, which closes the connection; SQLite then rolls back a
    // transaction still open on it.
    if (entry.db == nullptr || sqlite3_get_autocommit(entry.db->Handle()) == 0) return;
    // A query left part-way holds its read snapshot even in autocommit mode, and would hold it for
    // as long as the connection lies here.
    entry.db->ResetStatements();
    // Declared before the lock, so it is destroyed after the unlock: closing the connection that
    // is pushed out does not hold up other threads.
    std::pair<std::string, MachineDbOpenEntry> oldest;
    std::lock_guard lock(mutex);
    if (closed) return;
    kept.emplace_back(root, std::move(entry));
    if (kept.size() > kKept) {
      oldest = std::move(kept.front());
      kept.pop_front();
    }
  }

  // A kept connection to the file of the identity; none when there is none.
  // Connections of the root to a file that was replaced are closed.
  MachineDbOpenEntry Take(const std::string& root, dev_t device, ino_t inode) {
    // Declared before the lock for the same reason as in Keep: the stale connections close once
    // the mutex is free.
    std::vector<MachineDbOpenEntry> stale;
    MachineDbOpenEntry found;
    std::lock_guard lock(mutex);
    // Walking from the back finds the newest connection first, and erasing at i moves only entries
    // already visited. Further connections to the right file stay for other threads.
    for (size_t i = kept.size(); i-- > 0;) {
      if (kept[i].first != root) continue;
      MachineDbOpenEntry& entry = kept[i].second;
      if (found.db == nullptr && entry.device == device && entry.inode == inode) {
        found = std::move(entry);
      } else if (entry.device != device || entry.inode != inode) {
        stale.push_back(std::move(entry));
      } else {
        continue;
      }
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return found;
  }

  void CloseAll() {
    std::deque<std::pair<std::string, MachineDbOpenEntry>> closing;
    std::lock_guard lock(mutex);
    // A thread that ends after this point finds the flag in Keep and closes its connection itself,
    // as nothing would empty the list again.
    closed = true;
    closing.swap(kept);
  }
};

// The calling thread's open connections by root; they pass to the kept
// ones when the thread ends.
struct MachineDbPool {
  std::map<std::string, MachineDbOpenEntry> open;

  MachineDbPool() = default;
  MachineDbPool(const MachineDbPool&) = delete;
  MachineDbPool& operator=(const MachineDbPool&) = delete;
  ~MachineDbPool() {
    // The main thread's pool is destroyed before the exit handlers run, so its connections still
    // reach the list that CloseAll empties.
    for (auto& [root, entry] : open) MachineDbIdle::Get().Keep(root, std::move(entry));
  }

  // Looks in three places in turn: this thread's own connections, the kept ones, then a fresh
  // open. The pool owns the result. The pointer is good on this thread until it ends, or until a
  // later call for the root finds the file gone or replaced and drops the connection.
  MachineDb* Get(const std::string& root, DWORD& error) {
    const std::string file = root + "/machine.db";
    dev_t device = 0;
    ino_t inode = 0;
    const bool exists = FileIdentity(file, device, inode);
    auto it = open.find(root);
    if (it != open.end()) {
      if (exists && it->second.device == device && it->second.inode == inode) return it->second.db.get();
      open.erase(it);  // the file went away (a removed test root): start again
    }
    if (exists) {
      MachineDbOpenEntry kept = MachineDbIdle::Get().Take(root, device, inode);
      if (kept.db != nullptr) {
        MachineDb* db = kept.db.get();
        open[root] = std::move(kept);
        return db;
      }
    }
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
      error = Win32ErrorFromSqlite(result);
      // SQLite usually hands out a handle even when the open fails, and it has to be closed;
      // closing null does nothing.
      sqlite3_close(handle);
      return nullptr;
    }
    // This comes before the switch to WAL because SQLite gives the journal files it creates the
    // mode of the database file.
    chmod(file.c_str(), 0600);
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    // WAL mode is recorded in the file, but synchronous and foreign_keys belong to the connection
    // and have to be set at each open.
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr,
                 nullptr, nullptr);
    // Asked again because the open may just have created the file, in which case the first look
    // found no identity to store.
    if (!FileIdentity(file, device, inode)) {
      error = ERROR_PATH_NOT_FOUND;
      sqlite3_close(handle);
      return nullptr;
    }
    MachineDbOpenEntry entry;
    // From here the MachineDb owns the handle and closes it; the error paths above have to close
    // it by hand.
    entry.db.reset(new MachineDb(root, handle));
    entry.device = device;
    entry.inode = inode;
    MachineDb* db = entry.db.get();
    open[root] = std::move(entry);
    return db;
  }
};

namespace {
MachineDbPool& ThreadPool() {
  thread_local MachineDbPool pool;
  return pool;
}
}  // namespace

MachineDb::MachineDb(std::string root, sqlite3* db) : m_root(std::move(root)), m_db(db), m_cache(new Cache) {
  static std::atomic<std::uint64_t> serials{0};
  // Serials start at 1, so a default MachineDbStamp, with connection 0, never equals one taken
  // here.
  m_serial = ++serials;
}

// Both counters are needed: SQLite's data version moves only for commits of other connections, and
// the change count only for this one's rows. After inserting one row here, ownChanges goes from 12
// to 13 while dataVersion stays.
bool MachineDb::Stamp(MachineDbStamp& stamp) {
  DbStatement query(*this, "PRAGMA data_version");
  if (!query.Step()) return false;
  stamp.connection = m_serial;
  stamp.dataVersion = query.Int(0);
  stamp.ownChanges = sqlite3_total_changes64(m_db);
  return true;
}

void MachineDb::ResetStatements() {
  for (auto& [sql, stmt] : m_cache->statements) sqlite3_reset(stmt);
}

MachineDb::~MachineDb() {
  // The statements go first: sqlite3_close refuses with SQLITE_BUSY, and leaves the connection
  // open, while any of them exists.
  for (auto& [sql, stmt] : m_cache->statements) sqlite3_finalize(stmt);
  delete m_cache;
  sqlite3_close(m_db);
}

MachineDb* MachineDb::ForRoot(const std::string& root, DWORD& error) {
  error = ERROR_SUCCESS;
  return ThreadPool().Get(root, error);
}

MachineDb* MachineDb::Local(DWORD& error) { return ForRoot(MachineRoot(), error); }

MachineDb* MachineDb::WithSchema(const std::string& root, const char* tag, const char* ddl, Seeder seed, DWORD& error) {
  MachineDb* db = ForRoot(root, error);
  if (db == nullptr) return nullptr;
  if (!db->EnsureSchema(tag, ddl, seed)) {
    error = Win32ErrorFromSqlite(db->LastResult());
    // A null result has to come with an error code, so a last result that reads as success is
    // reported as a general failure.
    if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
    return nullptr;
  }
  return db;
}

// Tables and seed rows are committed together or not at all, and the tag is noted only after the
// commit, so a failed attempt is repeated at the next call. Each new connection runs this again on
// a database that may be filled already, so the seeder must cope with rows that exist. Unless the
// tag is known, no transaction may be open here, since BEGIN does not nest; the seeder must not
// begin one either.
bool MachineDb::EnsureSchema(const char* tag, const char* ddl, Seeder seed) {
  if (m_cache->schemas.count(tag) != 0) return true;
  if (!Begin()) return false;
  char* message = nullptr;
  m_lastResult = sqlite3_exec(m_db, ddl, nullptr, nullptr, &message);
  sqlite3_free(message);
  if (m_lastResult != SQLITE_OK || (seed != nullptr && !seed(*this))) {
    if (m_lastResult == SQLITE_OK) m_lastResult = SQLITE_ERROR;
    Rollback();
    return false;
  }
  if (!Commit()) return false;
  m_cache->schemas.insert(tag);
  return true;
}

// The connection has one statement per SQL address, so two DbStatement objects alive on the same
// literal share it: making the second resets the first in the middle of its rows. Nested queries
// need different literals.
sqlite3_stmt* MachineDb::Prepare(const char* sql) {
  auto it = m_cache->statements.find(sql);
  if (it != m_cache->statements.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  m_lastResult = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (m_lastResult != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  m_cache->statements[sql] = stmt;
  return stmt;
}

namespace {

// Named arrays give each text one address, so both places that run kRollback find the same cached
// statement.
constexpr char kBegin[] = "BEGIN IMMEDIATE";
constexpr char kCommit[] = "COMMIT";
constexpr char kRollback[] = "ROLLBACK";

}  // namespace

// The transaction statements are prepared once per connection like any
// other, instead of parsed anew at each change: SQLITE_OK when the statement
// ran.
int MachineDb::RunKept(const char* sql) {
  sqlite3_stmt* stmt = Prepare(sql);
  if (stmt == nullptr) return m_lastResult != SQLITE_OK ? m_lastResult : SQLITE_ERROR;
  const int stepped = sqlite3_step(stmt);
  // Reset at once, so that the kept statement does not stay active; the outcome was saved before.
  sqlite3_reset(stmt);
  return stepped == SQLITE_DONE || stepped == SQLITE_ROW ? SQLITE_OK : stepped;
}

// Waits up to kBusyTimeoutMs for another writer. Taking the write lock here avoids a transaction
// that reads first and is then refused when it wants to write.
bool MachineDb::Begin() {
  m_lastResult = RunKept(kBegin);
  return m_lastResult == SQLITE_OK;
}

bool MachineDb::Commit() {
  m_lastResult = RunKept(kCommit);
  if (m_lastResult != SQLITE_OK) {
    // A COMMIT refused as busy leaves the transaction open, and the next Begin would fail on it.
    // After some errors SQLite has rolled back already, hence the look at autocommit first.
    if (sqlite3_get_autocommit(m_db) == 0) RunKept(kRollback);
    return false;
  }
  return true;
}

void MachineDb::Rollback() {
  // Does nothing without an open transaction, so it may be called after SQLite has rolled back by
  // itself.
  if (sqlite3_get_autocommit(m_db) == 0) RunKept(kRollback);
}

// --- Statements ---------------------------------------------------------------

DbStatement::~DbStatement() {
  // The statement goes back to the cache, which owns it, so it is not finalized. The reset ends
  // its read, and clearing the bindings frees the copied values.
  if (m_stmt != nullptr) {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
}

DbStatement& DbStatement::Bind(int index, std::int64_t value) {
  // Without a prepared statement the binds do nothing, so a chain of calls runs through and Step
  // reports the failure.
  if (m_stmt != nullptr) sqlite3_bind_int64(m_stmt, index, value);
  return *this;
}

DbStatement& DbStatement::BindText(int index, std::string_view utf8) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone before the
  // statement is stepped or its rows are read.
  if (m_stmt != nullptr) sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  return *this;
}

DbStatement& DbStatement::BindBlob(int index, const void* data, size_t size) {
  if (m_stmt != nullptr) {
    // A null pointer would bind SQL NULL. An empty view may have one, and must be stored as a blob
    // of length zero to satisfy NOT NULL columns such as known_computers.name.
    static const char kEmpty = 0;
    sqlite3_bind_blob64(m_stmt, index, data != nullptr ? data : &kEmpty, size, SQLITE_TRANSIENT);
  }
  return *this;
}

DbStatement& DbStatement::BindWide(int index, std::u16string_view text) {
  return BindBlob(index, text.data(), text.size() * sizeof(char16_t));
}

DbStatement& DbStatement::BindNull(int index) {
  if (m_stmt != nullptr) sqlite3_bind_null(m_stmt, index);
  return *this;
}

// Callers stop at the first false: another call after SQLITE_DONE would run the statement from the
// start. Once set, m_failed stays set.
bool DbStatement::Step() {
  if (m_stmt == nullptr) {
    m_failed = true;
    m_result = m_db.LastResult();
    return false;
  }
  m_result = sqlite3_step(m_stmt);
  if (m_result == SQLITE_ROW) return true;
  if (m_result != SQLITE_DONE) {
    m_failed = true;
    m_db.SetLastResult(m_result);
  }
  return false;
}

bool DbStatement::Run() {
  while (Step()) {
  }
  return !m_failed;
}

// Columns count from 0, while binds count from 1. The readers are for use after a Step that
// answered true; SQL NULL reads as 0 here and as empty text in the others.
std::int64_t DbStatement::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::string DbStatement::Text(int column) const {
  // The text is fetched before its length, since this call may convert the value and
  // sqlite3_column_bytes then counts the converted form.
  const unsigned char* text = sqlite3_column_text(m_stmt, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                       static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)))
                         : std::string();
}

std::u16string DbStatement::Wide(int column) const {
  const void* data = sqlite3_column_blob(m_stmt, column);
  const size_t bytes = static_cast<size_t>(sqlite3_column_bytes(m_stmt, column));
  // An odd last byte is dropped: 5 bytes give 2 code units. The copy avoids reading the blob
  // through a char16_t pointer, for which it may not be aligned.
  std::u16string text(bytes / sizeof(char16_t), u'\0');
  if (data != nullptr && !text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  return text;
}

std::string DbStatement::Blob(int column) const {
  const void* data = sqlite3_column_blob(m_stmt, column);
  const size_t bytes = static_cast<size_t>(sqlite3_column_bytes(m_stmt, column));
  // SQLite gives a null pointer for an empty blob as well as for NULL; IsNull tells them apart.
  return data != nullptr ? std::string(static_cast<const char*>(data), bytes) : std::string();
}

bool DbStatement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

std::u16string FoldName(std::u16string_view name) { return FoldedAscii(name); }

// --- Computers -------------------------------------------------------------------

namespace {

// The folded name is the key, so names that differ only in ASCII case share one row, while name
// keeps the spelling last given.
constexpr const char* kComputerSchema =
    "CREATE TABLE IF NOT EXISTS machine_settings(name TEXT PRIMARY KEY, value BLOB);"
    "CREATE TABLE IF NOT EXISTS known_computers(name_fold BLOB PRIMARY KEY, name BLOB NOT NULL, root TEXT NOT NULL);";

MachineDb* ComputerDb(const std::string& root, DWORD& error) {
  return MachineDb::WithSchema(root, "computers", kComputerSchema, nullptr, error);
}

// Strips any number of leading slashes of either kind. A name of slashes alone becomes empty,
// which IsLocalComputer takes as this machine.
std::u16string_view WithoutLeadingBackslashes(std::u16string_view name) {
  while (!name.empty() && (name.front() == u'\\' || name.front() == u'/')) name.remove_prefix(1);
  return name;
}

}  // namespace

// A failed database, a missing row and an empty value all lead to the host name. Storing an empty
// name therefore brings the host name back.
std::u16string LocalComputerName() {
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ComputerDb(MachineRoot(), error);
  if (db != nullptr) {
    DbStatement query(*db, "SELECT value FROM machine_settings WHERE name = 'ComputerName'");
    if (query.Step()) {
      std::u16string name = query.Wide(0);
      if (!name.empty()) return name;
    }
  }
  return LocalHostName();
}

BOOL SetLocalComputerName(std::u16string_view name) {
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ComputerDb(MachineRoot(), error);
  if (db == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  // Outside a transaction a single statement commits by itself, so no Begin is needed.
  DbStatement write(*db, "INSERT OR REPLACE INTO machine_settings(name, value) VALUES('ComputerName', ?1)");
  if (!write.BindWide(1, name).Run()) {
    SetLastError(Win32ErrorFromSqlite(write.Result()));
    return FALSE;
  }
  return TRUE;
}

BOOL IsLocalComputer(std::u16string_view name) {
  name = WithoutLeadingBackslashes(name);
  // The fixed spellings are tested first, as LocalComputerName may have to open the database.
  if (name.empty() || name == u"." || EqualsNoCaseAscii(name, u"localhost")) return TRUE;
  return EqualsNoCaseAscii(name, LocalComputerName()) ? TRUE : FALSE;
}

BOOL AddKnownComputer(std::u16string_view name, const std::string& root) {
  return AddKnownComputerOnMachine(MachineRoot(), name, root);
}

BOOL AddKnownComputerOnMachine(const std::string& machineRoot, std::u16string_view name, const std::string& root) {
  name = WithoutLeadingBackslashes(name);
  // An empty machine root would turn the file path into "/machine.db", at the top of the file
  // system.
  if (machineRoot.empty() || name.empty() || root.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ComputerDb(machineRoot, error);
  if (db == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  DbStatement write(*db, "INSERT OR REPLACE INTO known_computers(name_fold, name, root) VALUES(?1, ?2, ?3)");
  if (!write.BindWide(1, FoldName(name)).BindWide(2, name).BindText(3, root).Run()) {
    SetLastError(Win32ErrorFromSqlite(write.Result()));
    return FALSE;
  }
  return TRUE;
}

BOOL FindComputerRoot(std::u16string_view name, std::string& root) {
  name = WithoutLeadingBackslashes(name);
  // The local test comes first, so a listed entry under this machine's own name is not consulted.
  if (IsLocalComputer(name)) {
    root = MachineRoot();
    return TRUE;
  }
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ComputerDb(MachineRoot(), error);
  if (db != nullptr) {
    DbStatement query(*db, "SELECT root FROM known_computers WHERE name_fold = ?1");
    if (query.BindWide(1, FoldName(name)).Step()) {
      root = query.Text(0);
      return TRUE;
    }
  }
  // An unlisted name and a database failure end alike here, with root left as the caller had it.
  SetLastError(ERROR_BAD_NETPATH);
  return FALSE;
}

std::vector<std::pair<std::u16string, std::string>> KnownComputers() {
  std::vector<std::pair<std::u16string, std::string>> computers;
  DWORD error = ERROR_SUCCESS;
  MachineDb* db = ComputerDb(MachineRoot(), error);
  if (db == nullptr) return computers;
  // Blobs sort byte by byte, which for ASCII names is the order of their folded letters.
  DbStatement query(*db, "SELECT name, root FROM known_computers ORDER BY name_fold");
  while (query.Step()) computers.emplace_back(query.Wide(0), query.Text(1));
  return computers;
}

}  // namespace platform
