// The machine database: one SQLite file ("machine.db") under a machine root
// that holds what the stand-ins keep for that computer (registry, accounts,
// rights, groups, shares, access lists, the names of other machines).
//
// Every process of a machine opens the same file: WAL journal, a busy
// timeout, and each change in one IMMEDIATE transaction, so several
// processes see one consistent state and nothing is half-written. Values
// always reach SQL as bound parameters.
//
// Connections are kept per thread and per root; a statement is prepared once
// per connection (keyed by the address of its SQL text, which must be a
// literal). The idle connections of an ended thread pass to the next thread
// that opens the same root.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/types.h"

namespace platform {

// The Win32 code that stands for an SQLite result.
DWORD Win32ErrorFromSqlite(int result);

// What a connection sees of its database's contents: two stamps of one
// connection differ when any change was committed between them, by another
// connection of any process (SQLite's data version) or by this one (its
// change count). Stamps of two connections never compare equal.
struct MachineDbStamp {
  std::uint64_t connection = 0;
  std::int64_t dataVersion = 0;
  std::int64_t ownChanges = 0;
  bool operator==(const MachineDbStamp&) const = default;
};

class MachineDb {
 public:
  // The calling thread's connection to the database of the root (opened and
  // created on first use). Null with the Win32 code in error when it cannot
  // be opened.
  static MachineDb* ForRoot(const std::string& root, DWORD& error);
  // The same for MachineRoot().
  static MachineDb* Local(DWORD& error);
  // ForRoot with the schema of the tag in place (EnsureSchema); null with the
  // Win32 code in error.
  using Seeder = bool (*)(MachineDb& db);
  static MachineDb* WithSchema(const std::string& root, const char* tag, const char* ddl, Seeder seed, DWORD& error);

  ~MachineDb();
  MachineDb(const MachineDb&) = delete;
  MachineDb& operator=(const MachineDb&) = delete;

  const std::string& Root() const { return m_root; }
  sqlite3* Handle() const { return m_db; }

  // Runs the statements of ddl once per connection under the tag (tables are
  // created with IF NOT EXISTS; seed is called inside the same transaction
  // and may add rows). FALSE when they fail.
  bool EnsureSchema(const char* tag, const char* ddl, Seeder seed = nullptr);

  // The prepared statement of the literal SQL text, reset and unbound.
  sqlite3_stmt* Prepare(const char* sql);

  // Transactions: Begin takes the write lock at once (BEGIN IMMEDIATE).
  bool Begin();
  bool Commit();
  void Rollback();

  // Resets every prepared statement, so that none is left part-way.
  void ResetStatements();

  // The connection's stamp of the contents now (one read of the data
  // version); FALSE when the database cannot be read.
  bool Stamp(MachineDbStamp& stamp);

  int LastResult() const { return m_lastResult; }
  void SetLastResult(int result) { m_lastResult = result; }

 private:
  MachineDb(std::string root, sqlite3* db);
  // Runs a kept statement of no result to its end; SQLite's result code.
  int RunKept(const char* sql);
  struct Cache;
  std::string m_root;
  sqlite3* m_db = nullptr;
  Cache* m_cache = nullptr;
  int m_lastResult = SQLITE_OK;
  // Numbers the connections of the process, so that a stamp names its own.
  std::uint64_t m_serial = 0;
  friend struct MachineDbPool;
};

// A statement in use: binds by position (from 1), steps, reads columns, and
// resets the statement when it ends.
class DbStatement {
 public:
  DbStatement(MachineDb& db, const char* sql) : m_db(db), m_stmt(db.Prepare(sql)) {}
  ~DbStatement();
  DbStatement(const DbStatement&) = delete;
  DbStatement& operator=(const DbStatement&) = delete;

  bool Valid() const { return m_stmt != nullptr; }
  DbStatement& Bind(int index, std::int64_t value);
  DbStatement& BindText(int index, std::string_view utf8);
  DbStatement& BindBlob(int index, const void* data, size_t size);
  // UTF-16 text stored as its raw code units (exact, surrogates included).
  DbStatement& BindWide(int index, std::u16string_view text);
  DbStatement& BindNull(int index);

  // TRUE for a row; FALSE when done or on failure (Failed() tells).
  bool Step();
  // Steps to the end of a change statement; FALSE on failure.
  bool Run();
  bool Failed() const { return m_failed; }
  int Result() const { return m_result; }

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  std::u16string Wide(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;

 private:
  MachineDb& m_db;
  sqlite3_stmt* m_stmt;
  bool m_failed = false;
  int m_result = SQLITE_OK;
};

// An IMMEDIATE transaction that rolls back unless committed.
class DbTransaction {
 public:
  explicit DbTransaction(MachineDb& db) : m_db(db), m_active(db.Begin()) {}
  ~DbTransaction() {
    if (m_active) m_db.Rollback();
  }
  DbTransaction(const DbTransaction&) = delete;
  DbTransaction& operator=(const DbTransaction&) = delete;
  bool Active() const { return m_active; }
  bool Commit() {
    if (!m_active) return false;
    m_active = false;
    return m_db.Commit();
  }

 private:
  MachineDb& m_db;
  bool m_active;
};

// ASCII case folding of a name for case-blind keys.
std::u16string FoldName(std::u16string_view name);

// --- Computers --------------------------------------------------------------
// This machine's computer name: the "ComputerName" setting of its database
// when set, else the host name (up to its first dot).
std::u16string LocalComputerName();
// Sets this machine's computer name in its database.
BOOL SetLocalComputerName(std::u16string_view name);
// TRUE for "", ".", "localhost" and the local computer name (case ignored);
// one or two leading backslashes are skipped.
BOOL IsLocalComputer(std::u16string_view name);
// Lists another computer in this machine's configuration: its name and its
// machine root (a Linux folder). Replaces an earlier entry of the name.
BOOL AddKnownComputer(std::u16string_view name, const std::string& root);
// The same in the configuration of the machine whose root folder is given
// (for code that sets up several machine roots from one process).
BOOL AddKnownComputerOnMachine(const std::string& machineRoot, std::u16string_view name, const std::string& root);
// The machine root of a computer name (leading backslashes skipped): this
// machine's root for a local name, the listed root for a known computer.
// FALSE with ERROR_BAD_NETPATH for any other name.
BOOL FindComputerRoot(std::u16string_view name, std::string& root);
// The computers listed in this machine's configuration: name and machine
// root, in name order (empty when none are listed or the database fails).
std::vector<std::pair<std::u16string, std::string>> KnownComputers();

}  // namespace platform
