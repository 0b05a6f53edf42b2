// Moves killed at random points: a helper process moves messages between
// two folders of a mailbox, another mailbox and an archive file until it is
// killed; afterwards the stores are opened again and every message is there
// exactly once, with its flags and side properties. And each way the next
// open settles a killed move, from intent records left by hand.
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/win32/paths.h"

namespace store_move_kill_tests {

using namespace platform;

constexpr int kMessages = 8;
constexpr ULONG kNumberTag = 0x0E070003u;
const PropertyName kMark{GUID_NULL, true, 0, u"Mark"};

std::string MessageBytes(int number) {
  return "From: Alice <alice@example.test>\r\nSubject: Number " + std::to_string(number) + "\r\nMessage-ID: <" +
         std::to_string(number) + "@example.test>\r\n\r\nBody " + std::to_string(number) + ".\r\n";
}

// The number in a message's bytes; -1 when it has none.
int NumberOf(const std::string& bytes) {
  const size_t at = bytes.find("Message-ID: <");
  if (at == std::string::npos) return -1;
  return std::atoi(bytes.c_str() + at + 13);
}

struct Stores {
  std::unique_ptr<StoreBackend> alice;
  std::unique_ptr<StoreBackend> bob;
  std::unique_ptr<StoreBackend> archive;
  FolderId filed = kNoFolder;

  HRESULT Open(const std::string& root, bool create) {
    failed = "alice's mailbox";
    HRESULT code = OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"alice"), StoreKind::kMailbox, create, &alice);
    if (code == S_OK) {
      failed = "bob's mailbox";
      code = OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"bob"), StoreKind::kMailbox, create, &bob);
    }
    if (code == S_OK) {
      failed = "the archive";
      code = OpenArchiveStore(root + "/alice.pst", create, &archive);
    }
    if (code == S_OK) failed = "the folder Filed";
    if (code == S_OK && create) code = alice->CreateFolder(alice->TopFolder(), u"Filed", &filed);
    if (code == S_OK && !create) code = alice->FindFolder(alice->TopFolder(), u"Filed", &filed);
    if (code == S_OK) failed.clear();
    return code;
  }
  // What the last Open could not open.
  std::string failed;

  // Every place a message can be.
  std::vector<std::pair<StoreBackend*, FolderId>> Places() {
    return {{alice.get(), alice->InboxFolder()},
            {alice.get(), filed},
            {bob.get(), bob->InboxFolder()},
            {archive.get(), archive->TopFolder()}};
  }
};

// The helper: moves random messages to random other places until killed.
// Once its stores are open it writes a byte to `ready`.
[[noreturn]] void MoveUntilKilled(const std::string& root, unsigned seed, int ready) {
  Stores stores;
  if (stores.Open(root, false) != S_OK) _exit(2);
  // Not waited for when it is to be killed in its start.
  [[maybe_unused]] const ssize_t told = write(ready, "r", 1);
  std::mt19937 random(seed);
  const auto places = stores.Places();
  for (;;) {
    std::vector<std::pair<size_t, std::string>> messages;
    for (size_t i = 0; i < places.size(); ++i) {
      std::vector<MessageInfo> listed;
      if (places[i].first->ListMessages(places[i].second, &listed) != S_OK) continue;
      for (const MessageInfo& info : listed) messages.emplace_back(i, info.unique_name);
    }
    if (messages.empty()) _exit(3);
    const auto& [from, name] = messages[random() % messages.size()];
    const size_t to = (from + 1 + random() % (places.size() - 1)) % places.size();
    std::string moved;
    CopyStoreMessage(*places[from].first, places[from].second, name, *places[to].first, places[to].second, true,
                     &moved);
  }
}

// Move records left in a side database.
int64_t MoveRecords(const std::string& path) {
  sqlite3* db = nullptr;
  int64_t count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM moves", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

// Opens the stores (which settles what the killed helper left) and checks
// that every message is there exactly once, whole, with its properties.
void CheckEveryMessageOnce(const std::string& root, int round) {
  Stores stores;
  ASSERT_EQ(stores.Open(root, false), S_OK) << round << ": " << stores.failed;
  std::map<int, int> seen;
  for (const auto& [store, folder] : stores.Places()) {
    std::vector<MessageInfo> listed;
    ASSERT_EQ(store->ListMessages(folder, &listed), S_OK) << round;
    USHORT mark = 0;
    ASSERT_EQ(store->NamedPropertyId(kMark, true, &mark), S_OK);
    for (const MessageInfo& info : listed) {
      std::string bytes;
      ASSERT_EQ(store->ReadMessage(folder, info.unique_name, &bytes), S_OK) << round;
      const int number = NumberOf(bytes);
      ++seen[number];
      EXPECT_EQ(bytes, MessageBytes(number)) << round;
      EXPECT_EQ(info.flags, "S") << round;
      std::vector<SideProperty> properties;
      ASSERT_EQ(store->GetProperties({folder, info.unique_name}, &properties), S_OK) << round;
      std::map<ULONG, std::string> values;
      for (const SideProperty& property : properties) values[property.tag] = property.value;
      EXPECT_EQ(values.size(), 2u) << round << " message " << number;
      EXPECT_EQ(values[kNumberTag], std::to_string(number)) << round;
      EXPECT_EQ(values[(ULONG(mark) << 16) | 0x1F], "m" + std::to_string(number)) << round;
    }
  }
  for (int number = 0; number < kMessages; ++number) EXPECT_EQ(seen[number], 1) << round << " message " << number;
  EXPECT_EQ(seen.size(), static_cast<size_t>(kMessages)) << round;
  for (const std::string& side : {MailboxStoreFolder(u"MAIL01", u"alice") + "/store-side.sqlite",
                                  MailboxStoreFolder(u"MAIL01", u"bob") + "/store-side.sqlite", root + "/alice.pst"}) {
    EXPECT_EQ(MoveRecords(side), 0) << round << " " << side;
  }
}

TEST(StoreMoveKillTest, MovesKilledAtRandomPointsLeaveEveryMessageExactlyOnce) {
  ScopedMachineRoot root;
  {
    Stores stores;
    ASSERT_EQ(stores.Open(root.Path(), true), S_OK);
    USHORT mark = 0;
    ASSERT_EQ(stores.alice->NamedPropertyId(kMark, true, &mark), S_OK);
    for (int number = 0; number < kMessages; ++number) {
      std::string name;
      const FolderId inbox = stores.alice->InboxFolder();
      ASSERT_EQ(stores.alice->WriteMessage(inbox, MessageBytes(number), "S", {}, &name), S_OK);
      ASSERT_EQ(
          stores.alice->SetProperties({inbox, name}, {{kNumberTag, std::to_string(number)},
                                                      {(ULONG(mark) << 16) | 0x1F, "m" + std::to_string(number)}}),
          S_OK);
    }
  }
  std::mt19937 random(20250106);
  // At least kMinKills rounds, however loaded the machine; more while time
  // is left.
  constexpr int kMinKills = 100;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(16);
  int kills = 0;
  for (int round = 0; round < 300 && (round < kMinKills || std::chrono::steady_clock::now() < deadline); ++round) {
    const unsigned seed = static_cast<unsigned>(random());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
      close(ready[0]);
      MoveUntilKilled(root.Path(), seed, ready[1]);
    }
    close(ready[1]);
    // Mostly killed in its moves, a few times while it opens the stores
    // (and settles what the one before left).
    if (random() % 5 != 0) {
      pollfd wait{ready[0], POLLIN, 0};
      ASSERT_EQ(poll(&wait, 1, 10000), 1);
    }
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 25000));
    ASSERT_EQ(kill(helper, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    // A helper that ended by itself failed to open or lost every message.
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " exit " << WEXITSTATUS(status);
    ++kills;
    // Mostly the next helper settles what this one left, now and then the
    // check does.
    if (round % 5 == 4) CheckEveryMessageOnce(root.Path(), round);
    if (::testing::Test::HasFailure()) break;
  }
  CheckEveryMessageOnce(root.Path(), kills);
  EXPECT_GE(kills, kMinKills);
}

// Writes what a move killed part-way leaves in the source's side database:
// its intent record, of a process that has ended.
void LeaveIntent(const std::string& side, FolderId folder, const std::string& name, StoreKind kind,
                 const std::string& location, FolderId target_folder, const std::string& target_name) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(side.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO moves(folder, unique_name, target_kind, target_location, target_folder,"
                               " target_name, pid, started) VALUES(?, ?, ?, ?, ?, ?, 2147483647, 1)",
                               -1, &insert, nullptr),
            SQLITE_OK);
  sqlite3_bind_int64(insert, 1, folder);
  sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert, 3, static_cast<int>(kind));
  sqlite3_bind_blob(insert, 4, location.data(), static_cast<int>(location.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert, 5, target_folder);
  sqlite3_bind_text(insert, 6, target_name.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

TEST(StoreMoveKillTest, AnInterruptedMoveIsFinishedOrUndoneWhenItsSourceOpensAgain) {
  ScopedMachineRoot root;
  const std::string folder = MailboxStoreFolder(u"MAIL01", u"alice");
  const std::string side = folder + "/store-side.sqlite";
  const std::string archive_path = root.Path() + "/alice.pst";
  std::string copied;     // its copy in the archive is whole: the move finishes
  std::string uncopied;   // no copy: the move is undone
  std::string renamed;    // moved within the mailbox, the rename done
  std::string unrenamed;  // within the mailbox, killed before the rename
  FolderId inbox = kNoFolder;
  FolderId filed = kNoFolder;
  FolderId top = kNoFolder;
  {
    std::unique_ptr<StoreBackend> alice;
    std::unique_ptr<StoreBackend> archive;
    ASSERT_EQ(OpenMaildirStore(folder, StoreKind::kMailbox, true, &alice), S_OK);
    ASSERT_EQ(OpenArchiveStore(archive_path, true, &archive), S_OK);
    inbox = alice->InboxFolder();
    top = archive->TopFolder();
    ASSERT_EQ(alice->CreateFolder(alice->TopFolder(), u"Filed", &filed), S_OK);
    for (std::string* name : {&copied, &uncopied, &renamed, &unrenamed}) {
      ASSERT_EQ(alice->WriteMessage(inbox, MessageBytes(0), "S", {}, name), S_OK);
      ASSERT_EQ(alice->SetProperties({inbox, *name}, {{kNumberTag, *name}}), S_OK);
    }
    ASSERT_EQ(archive->ImportMessage(top, copied, MessageBytes(0), "S", {{kNumberTag, copied}}), S_OK);
    // The rename done, its side records moved in the intent's transaction.
    ASSERT_EQ(
        rename((folder + "/cur/" + renamed + ":2,S").c_str(), (folder + "/.Filed/cur/" + renamed + ":2,S").c_str()), 0);
  }
  LeaveIntent(side, inbox, copied, StoreKind::kArchive, archive_path, top, copied);
  LeaveIntent(side, inbox, uncopied, StoreKind::kArchive, archive_path, top, uncopied);
  LeaveIntent(side, inbox, renamed, StoreKind::kMailbox, "", filed, renamed);
  LeaveIntent(side, inbox, unrenamed, StoreKind::kMailbox, "", filed, unrenamed);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(side.c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE props SET folder = " + std::to_string(filed) + " WHERE unique_name IN ('" +
                            renamed + "', '" + unrenamed + "')";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  std::unique_ptr<StoreBackend> alice;
  ASSERT_EQ(OpenMaildirStore(folder, StoreKind::kMailbox, false, &alice), S_OK);
  EXPECT_EQ(MoveRecords(side), 0);
  std::unique_ptr<StoreBackend> archive;
  ASSERT_EQ(OpenArchiveStore(archive_path, false, &archive), S_OK);
  MessageInfo info;
  std::vector<SideProperty> properties;
  // Each message in exactly one place, with its side records there.
  const struct {
    std::string name;
    StoreBackend* store;
    FolderId folder;
  } places[] = {
      {copied, archive.get(), top},
      {uncopied, alice.get(), inbox},
      {renamed, alice.get(), filed},
      {unrenamed, alice.get(), inbox},
  };
  for (const auto& place : places) {
    ASSERT_EQ(place.store->GetProperties({place.folder, place.name}, &properties), S_OK) << place.name;
    ASSERT_EQ(properties.size(), 1u) << place.name;
    EXPECT_EQ(properties[0].value, place.name);
    for (const auto& [store, other] : std::vector<std::pair<StoreBackend*, FolderId>>{
             {alice.get(), inbox}, {alice.get(), filed}, {archive.get(), top}}) {
      if (store == place.store && other == place.folder) continue;
      EXPECT_EQ(store->GetMessageInfo(other, place.name, &info), store::kNotFound) << place.name;
    }
  }
}

}  // namespace store_move_kill_tests
