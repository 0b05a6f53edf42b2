// The machine database's registry and share table beside raw SQLite doing
// the same reads and writes with the same settings (WAL, one transaction per
// write, prepared statements): 10^5 registry value writes and reads, 10^4
// share-path resolutions through the path map.
#include <sys/stat.h>

#include <sqlite3.h>

#include <string>

#include <benchmark/benchmark.h>

#include "platform/security/shares.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"

namespace {

// With kNames at 1000, the 100000 registry operations pass over the same names 100 times. In the
// write benchmarks the first 1000 writes insert new values and the other 99000 replace existing
// ones.
constexpr int kRegistryOps = 100000;
constexpr int kShareOps = 10000;
constexpr int kNames = 1000;

// The index wraps at kNames, so Name(1234) gives "Value234" and callers can pass a counter that
// just grows. The digits from to_string are ASCII, which is why widening them one by one yields
// valid UTF-16.
std::u16string Name(int i) {
  std::u16string name = u"Value";
  for (char ch : std::to_string(i % kNames)) name.push_back(static_cast<char16_t>(ch));
  return name;
}

void BM_RegistryWrite(benchmark::State& state) {
  platform::ScopedMachineRoot root;
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  int i = 0;
  for (auto _ : state) {
    // The value is taken before Name(i++) moves the counter on, so value and name come from the
    // same index.
    const DWORD value = static_cast<DWORD>(i);
    const std::u16string name = Name(i++);
    benchmark::DoNotOptimize(
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)));
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegistryWrite)->Iterations(kRegistryOps)->Unit(benchmark::kMicrosecond);

void BM_RegistryRead(benchmark::State& state) {
  platform::ScopedMachineRoot root;
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // The names are filled in before timing starts, so the timed reads look up values that were
  // written here.
  for (int i = 0; i < kNames; ++i) {
    const DWORD value = static_cast<DWORD>(i);
    RegSetValueExW(key, Name(i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
  int i = 0;
  for (auto _ : state) {
    DWORD value = 0;
    // RegQueryValueExW takes the buffer size in and writes the data size back, so it is set again
    // for each read.
    DWORD size = sizeof(value);
    DWORD type = 0;
    const std::u16string name = Name(i++);
    benchmark::DoNotOptimize(
        RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size));
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegistryRead)->Iterations(kRegistryOps)->Unit(benchmark::kMicrosecond);

// Raw SQLite: one table of (key, name, value), the same pragmas.
struct RawDb {
  RawDb() {
    sqlite3_open_v2((root.Path() + "/raw.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    // UNIQUE(key, name) does two jobs: it is the conflict target the upsert names, and its index
    // serves the lookup in the read statement.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE v(key INTEGER NOT NULL, name BLOB NOT NULL, type INTEGER, data BLOB,"
                 " UNIQUE(key, name));",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO v(key, name, type, data) VALUES(1, ?1, 4, ?2)"
                       " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
                       -1, &write, nullptr);
    sqlite3_prepare_v2(db, "SELECT type, data FROM v WHERE key = 1 AND name = ?1", -1, &read, nullptr);
  }
  ~RawDb() {
    // Both statements are finalized first, since sqlite3_close refuses to close a connection that
    // still has open statements.
    sqlite3_finalize(write);
    sqlite3_finalize(read);
    sqlite3_close(db);
  }
  // The explicit transaction takes the write lock at BEGIN and commits this single row. The name
  // is bound as its UTF-16 bytes, two per unit, so "Value7" is a 12-byte blob.
  void Write(const std::u16string& name, DWORD value) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_blob(write, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_blob(write, 2, &value, sizeof(value), SQLITE_TRANSIENT);
    sqlite3_step(write);
    // The reset makes the statement ready for the next bindings, which SQLite rejects while a
    // statement is still being stepped.
    sqlite3_reset(write);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  DWORD Read(const std::u16string& name) {
    DWORD value = 0;
    sqlite3_bind_blob(read, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
    // Result columns count from 0 and parameters from 1, so column 1 is data. The blob pointer
    // dies at the reset, so the value is copied out first. A name without a row gives 0.
    if (sqlite3_step(read) == SQLITE_ROW) value = *static_cast<const DWORD*>(sqlite3_column_blob(read, 1));
    sqlite3_reset(read);
    return value;
  }
  platform::ScopedMachineRoot root;
  sqlite3* db = nullptr;
  sqlite3_stmt* write = nullptr;
  sqlite3_stmt* read = nullptr;
};

void BM_RawSqliteWrite(benchmark::State& state) {
  RawDb raw;
  int i = 0;
  for (auto _ : state) {
    // The name is built inside the timed loop here as in the registry benchmark, so both sides pay
    // for it.
    const std::u16string name = Name(i);
    raw.Write(name, static_cast<DWORD>(i++));
  }
}
BENCHMARK(BM_RawSqliteWrite)->Iterations(kRegistryOps)->Unit(benchmark::kMicrosecond);

void BM_RawSqliteRead(benchmark::State& state) {
  RawDb raw;
  for (int i = 0; i < kNames; ++i) raw.Write(Name(i), static_cast<DWORD>(i));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(raw.Read(Name(i++)));
}
BENCHMARK(BM_RawSqliteRead)->Iterations(kRegistryOps)->Unit(benchmark::kMicrosecond);

void BM_SharePathResolve(benchmark::State& state) {
  platform::ScopedMachineRoot root;
  platform::SetLocalComputerName(u"FS1");
  // mkdir makes one level at a time, so the parent folder comes first.
  mkdir((root.Path() + "/drive_d").c_str(), 0777);
  mkdir((root.Path() + "/drive_d/Data").c_str(), 0777);
  SHARE_INFO_2 info{};
  info.shi2_netname = const_cast<LPWSTR>(u"Data");
  info.shi2_path = const_cast<LPWSTR>(u"D:\\Data");
  info.shi2_max_uses = SHI_USES_UNLIMITED;
  NetShareAdd(nullptr, 2, reinterpret_cast<LPBYTE>(&info), nullptr);
  // The path goes two levels below the share, and neither Mailbox nor item.msg is created here.
  const std::u16string path = u"\\\\FS1\\Data\\Mailbox\\item.msg";
  std::string linux;
  for (auto _ : state) benchmark::DoNotOptimize(platform::MapPath(path, linux));
}
BENCHMARK(BM_SharePathResolve)->Iterations(kShareOps)->Unit(benchmark::kMicrosecond);

// Raw SQLite: the share's path by its folded name, joined to the rest.
void BM_RawSqliteShareLookup(benchmark::State& state) {
  RawDb raw;
  sqlite3_exec(raw.db, "CREATE TABLE s(name BLOB PRIMARY KEY, path TEXT)", nullptr, nullptr, nullptr);
  // The cast matters: SQLite does not treat a TEXT value as equal to a BLOB, and the query binds
  // its name as a blob.
  sqlite3_exec(raw.db, "INSERT INTO s VALUES(CAST('data' AS BLOB), '/srv/drive_d/Data')", nullptr, nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(raw.db, "SELECT path FROM s WHERE name = ?1", -1, &query, nullptr);
  std::string linux;
  for (auto _ : state) {
    sqlite3_bind_blob(query, 1, "data", 4, SQLITE_STATIC);
    if (sqlite3_step(query) == SQLITE_ROW) {
      // The column text belongs to the statement and is gone after the reset, so it is copied into
      // the string first.
      linux = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
      linux += "/Mailbox/item.msg";
    }
    sqlite3_reset(query);
    benchmark::DoNotOptimize(linux);
  }
  // This has to happen before raw goes out of scope, because its destructor closes the connection.
  sqlite3_finalize(query);
}
BENCHMARK(BM_RawSqliteShareLookup)->Iterations(kShareOps)->Unit(benchmark::kMicrosecond);

}  // namespace
