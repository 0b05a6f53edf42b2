// The machine database's connections: an ended thread's connection passing to
// the next thread, and a connection left in a transaction or to a replaced file
// not kept.
#include "platform/winreg/machine_db.h"

#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/paths.h"

namespace {

// Whether the connection is the one a thread before marked (a temporary
// table lives only as long as its connection).
bool IsMarked(sqlite3* handle) {
  return sqlite3_exec(handle, "SELECT * FROM temp.marker", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The connection the thread gets for the root, marked; whether it is left
// in a transaction when the thread ends.
sqlite3* ConnectionOfThread(const std::string& root, bool leaveTransactionOpen = false) {
  sqlite3* handle = nullptr;
  std::thread([&] {
    DWORD error = 0;
    platform::MachineDb* db = platform::MachineDb::ForRoot(root, error);
    ASSERT_NE(db, nullptr) << error;
    handle = db->Handle();
    if (!IsMarked(handle)) {
      ASSERT_EQ(sqlite3_exec(handle, "CREATE TEMP TABLE marker(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // A statement left part-way is reset before the connection is kept.
    sqlite3_stmt* statement = db->Prepare("SELECT 1 UNION ALL SELECT 2");
    ASSERT_NE(statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    if (leaveTransactionOpen) {
      ASSERT_TRUE(db->Begin());
    }
  }).join();
  return handle;
}

// A thread that lives for one request does not open the database again:
// the connection of an ended thread passes to the next one, idle.
TEST(MachineDbTest, TheConnectionOfAnEndedThreadPassesToTheNextThread) {
  platform::ScopedMachineRoot root;
  const std::string path = platform::MachineRoot();
  ConnectionOfThread(path);
  // The kept connection reads and writes as a fresh one does.
  std::thread([&] {
    DWORD error = 0;
    platform::MachineDb* db = platform::MachineDb::ForRoot(path, error);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(IsMarked(db->Handle())) << "the next thread opened the database again";
    EXPECT_EQ(sqlite3_get_autocommit(db->Handle()), 1);
    ASSERT_TRUE(db->Begin());
    EXPECT_TRUE(db->Commit());
  }).join();
}

TEST(MachineDbTest, AConnectionLeftInATransactionOrToAReplacedFileIsNotKept) {
  platform::ScopedMachineRoot root;
  const std::string path = platform::MachineRoot();
  // Left in a transaction: closed with its thread (its changes undone), and
  // the next thread gets a connection that can write at once.
  ConnectionOfThread(path, true);
  std::thread([&] {
    DWORD error = 0;
    platform::MachineDb* db = platform::MachineDb::ForRoot(path, error);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(IsMarked(db->Handle()));
    EXPECT_EQ(sqlite3_get_autocommit(db->Handle()), 1);
    ASSERT_TRUE(db->Begin());
    EXPECT_TRUE(db->Commit());
  }).join();

  // A database file replaced since the connection was kept: a new one.
  sqlite3* kept = ConnectionOfThread(path);
  ASSERT_NE(kept, nullptr);
  const std::filesystem::path file = std::filesystem::path(path) / "machine.db";
  std::filesystem::copy_file(file, file.string() + ".copy");
  std::filesystem::rename(file.string() + ".copy", file);
  std::thread([&] {
    DWORD error = 0;
    platform::MachineDb* db = platform::MachineDb::ForRoot(path, error);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(IsMarked(db->Handle()));
    EXPECT_EQ(
        sqlite3_exec(db->Handle(), "CREATE TABLE probe(x); INSERT INTO probe VALUES (7);", nullptr, nullptr, nullptr),
        SQLITE_OK);
  }).join();
  // What it wrote is in the file that is there now.
  sqlite3* direct = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &direct, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(direct, "SELECT x FROM probe", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 7);
  sqlite3_finalize(statement);
  sqlite3_close(direct);
}

}  // namespace
