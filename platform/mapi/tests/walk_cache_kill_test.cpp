// Walk-cache writes killed at random points: a helper process stores the
// rows of a folder's messages batch after batch until it is killed;
// afterwards the side database is whole and holds every row of one batch or
// none of it.
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"

namespace walk_cache_kill_tests {

using namespace platform;

constexpr int kMessages = 300;

std::string MessageBytes(int number) {
  return "From: Alice <alice@example.test>\r\nSubject: Number " + std::to_string(number) + "\r\n\r\nBody.\r\n";
}

// Stores batch after batch of rows (each row's columns name its batch) and
// tells `ready` after the first; never returns.
[[noreturn]] void WriteUntilKilled(int ready) {
  std::unique_ptr<StoreBackend> store;
  if (OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"alice"), StoreKind::kMailbox, false, &store) != S_OK) _exit(2);
  const FolderId inbox = store->InboxFolder();
  std::vector<MessageInfo> listed;
  if (store->ListMessages(inbox, &listed) != S_OK) _exit(3);
  std::vector<std::string> names;
  for (const MessageInfo& info : listed) names.push_back(info.unique_name);
  for (int batch = 1;; ++batch) {
    std::vector<WalkRow> rows;
    if (store->ReadWalkRows(inbox, names, {}, &rows) != S_OK || rows.size() != names.size()) _exit(4);
    std::vector<WalkColumns> columns;
    for (size_t i = 0; i < names.size(); ++i)
      columns.push_back({names[i], rows[i].stamp, "batch " + std::to_string(batch)});
    if (store->WriteWalkColumns(inbox, columns) != S_OK) _exit(5);
    if (batch == 1) {
      // The test may have stopped listening (and SIGPIPE may be ignored in
      // this process): the helper writes on either way.
      const char done = 1;
      [[maybe_unused]] const ssize_t told = write(ready, &done, 1);
      close(ready);
    }
  }
}

// The database's own check, and the distinct batches its rows come from.
void CheckSideDatabase(const std::string& path, int round) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") << round;
  sqlite3_finalize(statement);
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT columns, count(*) FROM walk_columns GROUP BY columns", -1, &statement, nullptr),
      SQLITE_OK);
  int batches = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ++batches;
    EXPECT_EQ(sqlite3_column_int(statement, 1), kMessages) << round << " a batch stored in part";
  }
  EXPECT_LE(batches, 1) << round << " rows of several batches";
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(WalkCacheKillTest, CacheWritesKilledAtRandomPointsLeaveWholeBatches) {
  ScopedMachineRoot root;
  const std::string place = MailboxStoreFolder(u"MAIL01", u"alice");
  {
    std::unique_ptr<StoreBackend> store;
    ASSERT_EQ(OpenMaildirStore(place, StoreKind::kMailbox, true, &store), S_OK);
    for (int number = 0; number < kMessages; ++number) {
      std::string name;
      ASSERT_EQ(store->WriteMessage(store->InboxFolder(), MessageBytes(number), "S", {}, &name), S_OK);
    }
  }
  std::mt19937 random(20261216);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  int kills = 0;
  for (int round = 0; round < 60 && (round < 10 || std::chrono::steady_clock::now() < deadline); ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      close(ready[0]);
      WriteUntilKilled(ready[1]);
    }
    close(ready[1]);
    // Mostly killed while it writes later batches, now and then before its
    // first is stored.
    if (random() % 4 != 0) {
      pollfd wait{ready[0], POLLIN, 0};
      ASSERT_EQ(poll(&wait, 1, 20000), 1);
    }
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " exit " << WEXITSTATUS(status);
    ++kills;
    CheckSideDatabase(place + "/store-side.sqlite", round);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GE(kills, 10);
  // The store opens and answers its rows.
  std::unique_ptr<StoreBackend> store;
  ASSERT_EQ(OpenMaildirStore(place, StoreKind::kMailbox, false, &store), S_OK);
  std::vector<MessageInfo> listed;
  ASSERT_EQ(store->ListMessages(store->InboxFolder(), &listed), S_OK);
  ASSERT_EQ(listed.size(), static_cast<size_t>(kMessages));
  std::vector<std::string> names;
  for (const MessageInfo& info : listed) names.push_back(info.unique_name);
  std::vector<WalkRow> rows;
  ASSERT_EQ(store->ReadWalkRows(store->InboxFolder(), names, {}, &rows), S_OK);
  std::set<std::string> batches;
  for (const WalkRow& row : rows) {
    EXPECT_TRUE(row.present);
    if (row.cached) batches.insert(row.columns);
  }
  EXPECT_LE(batches.size(), 1u);
}

}  // namespace walk_cache_kill_tests
