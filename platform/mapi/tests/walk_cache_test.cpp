// The walk cache: a contents-table walk keeps the header values it reads in
// the store's side database, checked against each file's name, size and
// modification time; every test checks that its buffers are freed and its
// objects released.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_internal.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/mapi/tests/mapi_session_fixture.h"
#include "platform/win32/paths.h"
#include "testsupport/mime_text.h"

namespace mapi_session_tests {

// Every value of a row as text, so two walks compare whole.
std::string RowText(const SRow& row) {
  std::string text;
  for (ULONG i = 0; i < row.cValues; ++i) {
    const SPropValue& value = row.lpProps[i];
    // The whole tag is written, type included, so a column that turns from a value into PT_ERROR
    // makes the row differ.
    text += std::to_string(value.ulPropTag) + "=";
    switch (PROP_TYPE(value.ulPropTag)) {
      case PT_UNICODE:
        // Code units go out as numbers, which needs no conversion and keeps unpaired surrogates
        // distinct.
        for (const char16_t* c = value.Value.lpszW; *c != 0; ++c) text += std::to_string(*c) + ",";
        break;
      case PT_STRING8: text += value.Value.lpszA; break;
      case PT_I2: text += std::to_string(value.Value.i); break;
      case PT_LONG:
      case PT_ERROR: text += std::to_string(value.Value.l); break;
      case PT_BOOLEAN: text += std::to_string(value.Value.b); break;
      case PT_I8: text += std::to_string(value.Value.li.QuadPart); break;
      case PT_SYSTIME:
        text += std::to_string(value.Value.ft.dwHighDateTime) + ":" + std::to_string(value.Value.ft.dwLowDateTime);
        break;
      case PT_BINARY:
        // The length comes from cb, since entry IDs and other binary values may hold zero bytes.
        text += std::string(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
        break;
      // Values of a type not handled above compare by tag alone; a column of a new type needs its
      // own case here.
      default: text += "?"; break;
    }
    text += ";";
  }
  return text;
}

// Tests reach the store from two sides: Walk goes through the MAPI table as a client would, while
// the other helpers open the side database or name message files directly. Comparing a walk over
// kept rows with one after DropWalkRows shows whether the cache told the truth.
class WalkCacheTest : public MapiStoreTest {
 protected:
  void SetUp() override {
    MapiStoreTest::SetUp();
    m_place = platform::MailboxStoreFolder(u"MAIL01", u"alice");
  }

  // Every row of the Inbox's contents table with `columns`, as text.
  std::vector<std::string> Walk(const std::vector<ULONG>& columns, ULONG flags = MAPI_UNICODE) {
    // Each call opens its own store, folder and table, so two walks share only what is on disk and
    // in the side database. Failures use EXPECT because ASSERT needs a function that returns void.
    std::vector<std::string> rows;
    Held<IMsgStore> store;
    OpenMailbox(&store);
    Held<IMAPIFolder> folder;
    OpenInbox(store.p, &folder);
    if (!folder) return rows;
    Held<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(flags, &table), S_OK);
    LPSPropTagArray tags = nullptr;
    EXPECT_EQ(MAPIAllocateBuffer(CbNewSPropTagArray(columns.size()), reinterpret_cast<LPVOID*>(&tags)), S_OK);
    tags->cValues = static_cast<ULONG>(columns.size());
    std::copy(columns.begin(), columns.end(), tags->aulPropTag);
    EXPECT_EQ(table->SetColumns(tags, 0), S_OK);
    // The tags are freed before the first row is read, so the table may not depend on the caller's
    // array after SetColumns.
    MAPIFreeBuffer(tags);
    // An empty set marks the end and has to be freed like the others. With 150 messages and full
    // batches the requests give 100, 50 and 0 rows. A null set, left by a failed call, ends the
    // loop as well.
    for (;;) {
      LPSRowSet batch = nullptr;
      EXPECT_EQ(table->QueryRows(100, 0, &batch), S_OK);
      if (batch == nullptr) break;
      // The count is copied because the set is gone by the time the end test needs it.
      const ULONG got = batch->cRows;
      for (ULONG i = 0; i < got; ++i) rows.push_back(RowText(batch->aRow[i]));
      FreeProws(batch);
      if (got == 0) break;
    }
    return rows;
  }

  // The number of rows the walk cache keeps.
  int CachedRows() {
    sqlite3* db = nullptr;
    // Stays -1 when the database or its table cannot be read, which no expected count equals, so a
    // missing cache is not mistaken for an empty one. Opening read-only keeps the count from
    // creating the file.
    int rows = -1;
    if (sqlite3_open_v2((m_place + "/store-side.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* count = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM walk_columns", -1, &count, nullptr) == SQLITE_OK &&
          sqlite3_step(count) == SQLITE_ROW) {
        rows = sqlite3_column_int(count, 0);
      }
      sqlite3_finalize(count);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths;
    // closing or finalizing null does nothing.
    sqlite3_close(db);
    return rows;
  }

  // Empties the walk cache: what the next walk answers comes from the files.
  void DropWalkRows() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_place + "/store-side.sqlite").c_str(), &db), SQLITE_OK);
    // Only the rows go and the table stays, so the next walk can fill it again without the store
    // being set up anew.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM walk_columns", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  // The path of a message the backend wrote.
  std::string PathOf(const std::string& unique_name, const std::string& flags) {
    // The flags must be spelled as they stand in the file name: "S" gives a name that ends in
    // ":2,S", no flags one that ends in ":2,".
    return m_place + "/cur/" + unique_name + ":2," + flags;
  }

  // The mailbox's folder on disk, which holds both "cur" and the side database.
  std::string m_place;
};

// The header columns with every type the table converts to.
constexpr ULONG Unicode(ULONG tag) { return PROP_TAG(PT_UNICODE, PROP_ID(tag)); }
// Subject is asked for as Unicode, as 8-bit text and with its type left open, and the size as 32
// and 64 bits, so a kept value has to convert just as one read from the file does.
const std::vector<ULONG> kHeaderColumns = {Unicode(PR_SUBJECT),
                                           PROP_TAG(PT_STRING8, PROP_ID(PR_SUBJECT)),
                                           PROP_TAG(PT_UNSPECIFIED, PROP_ID(PR_SUBJECT)),
                                           Unicode(PR_SENDER_NAME),
                                           Unicode(PR_SENDER_EMAIL_ADDRESS),
                                           Unicode(PR_SENT_REPRESENTING_NAME),
                                           Unicode(PR_DISPLAY_TO),
                                           Unicode(PR_NORMALIZED_SUBJECT),
                                           Unicode(PR_INTERNET_MESSAGE_ID),
                                           Unicode(PR_MESSAGE_CLASS),
                                           PR_MESSAGE_SIZE,
                                           PROP_TAG(PT_I8, PROP_ID(PR_MESSAGE_SIZE)),
                                           PR_MESSAGE_FLAGS,
                                           PR_FLAG_STATUS,
                                           PR_MESSAGE_DELIVERY_TIME,
                                           PR_CLIENT_SUBMIT_TIME,
                                           PR_IMPORTANCE,
                                           PR_SENSITIVITY,
                                           PR_HASATTACH,
                                           PR_EXPIRY_TIME,
                                           Unicode(PR_BODY),
                                           PR_ENTRYID};

TEST_F(WalkCacheTest, AWalkFromTheCacheAnswersWhatTheFilesSay) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  // The set mixes a quoted comma in a sender, an encoded subject with high importance and an
  // attachment, and bytes with no header at all, so absent values must survive the cache as well
  // as present ones.
  const std::vector<std::pair<std::string, std::string>> messages = {
      {Message("Plain"), "S"},
      {Message("Flagged", "\"Lee, Ann\" <ann@example.test>"), "FS"},
      {"From: a@example.test\r\nSubject: =?utf-8?q?f=C3=BCr?= you\r\nImportance: high\r\n"
       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nHi\r\n"
       "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
       "filename=a.pdf\r\n\r\nPDF\r\n--b--\r\n",
       ""},
      {"not a message at all", "D"},
  };
  for (const auto& [bytes, flags] : messages) {
    std::string name;
    ASSERT_EQ(m_backend->WriteMessage(inbox, bytes, flags, {}, &name), S_OK);
  }
  // Writing a message does not fill the cache; only a walk does. Zero also shows that the table is
  // already there, as the helper would otherwise answer -1.
  EXPECT_EQ(CachedRows(), 0);
  const std::vector<std::string> read = Walk(kHeaderColumns);
  ASSERT_EQ(read.size(), messages.size());
  EXPECT_EQ(CachedRows(), static_cast<int>(messages.size())) << "the first walk keeps its rows";
  EXPECT_EQ(Walk(kHeaderColumns), read) << "the walk from the cache";
  EXPECT_EQ(Walk(kHeaderColumns, 0), Walk(kHeaderColumns, 0)) << "text columns as 8-bit strings";
}

TEST_F(WalkCacheTest, TheCorporaWalkTheSameFromTheCacheAsFromTheFiles) {
  // Mail nobody here wrote: every message of the public corpora.
  const platform::FolderId inbox = m_backend->InboxFolder();
  size_t written = 0;
  for (const std::string& file : platform_test::MimeCorpusFiles(false)) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration. Binary mode leaves the line ends as they are in the corpus.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name;
    ASSERT_EQ(m_backend->WriteMessage(inbox, bytes, "S", {}, &name), S_OK) << file;
    ++written;
  }
  // Without this floor an absent corpus would pass, since two walks over no messages are equal.
  ASSERT_GE(written, 70u) << "run scripts/setup";
  const std::vector<std::string> read = Walk(kHeaderColumns);
  ASSERT_EQ(read.size(), written);
  EXPECT_EQ(CachedRows(), static_cast<int>(written));
  EXPECT_EQ(Walk(kHeaderColumns), read) << "the walk from the cache";
}

// Every message here is changed in a different way, so that each part of what the cache compares
// has to notice on its own: size, modification time, file name, and the file's absence. The later
// steps go on to the change time and the inode.
TEST_F(WalkCacheTest, AFileChangedOrRemovedBehindTheCacheIsReadAgain) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  std::vector<std::string> names(4);
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(m_backend->WriteMessage(inbox, Message("Subject " + std::to_string(i)), "S", {}, &names[i]), S_OK);
  }
  const std::vector<ULONG> columns = {PR_SUBJECT_W, PR_MESSAGE_SIZE, PR_MESSAGE_FLAGS};
  const std::vector<std::string> before = Walk(columns);
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(CachedRows(), 4);
  auto write = [](const std::string& path, const std::string& bytes) {
    // Rewrites the file in place, so its inode stays. The temporary stream closes at the end of
    // the statement; the bytes must be out before a caller sets the times, or the late write would
    // move them again.
    std::ofstream(path, std::ios::binary) << bytes;
  };
  auto mtime = [](const std::string& path) {
    struct stat data {};
    ::stat(path.c_str(), &data);
    return data.st_mtim;
  };

  // Same name, new bytes of another size.
  write(PathOf(names[0], "S"), Message("Another subject altogether"));
  // Same name and size, new bytes and a new time.
  const std::string second = PathOf(names[1], "S");
  const timespec old = mtime(second);
  write(second, Message("Subject X"));
  // The new subject is as long as "Subject 1", so the size cannot tell. Moving the time by ten
  // seconds makes the difference certain even where the file system's clock ticks coarsely. The
  // array holds access time, then modification time.
  const timespec later[2] = {{old.tv_sec + 10, 0}, {old.tv_sec + 10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), later, 0), 0);
  // New flags: the file's name changes.
  ASSERT_EQ(std::rename(PathOf(names[2], "S").c_str(), PathOf(names[2], "").c_str()), 0);
  // Gone.
  ASSERT_EQ(std::remove(PathOf(names[3], "S").c_str()), 0);

  const std::vector<std::string> after = Walk(columns);
  ASSERT_EQ(after.size(), 3u);
  // What a walk of the same files answers without a cache.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((m_place + "/store-side.sqlite").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM walk_columns", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // The left side was taken while the old rows were still kept, the right side after they were
  // deleted. A stale row would make the two differ.
  EXPECT_EQ(after, Walk(columns));
  // Being equal to a fresh read is not enough to show that the edits took effect, so each row is
  // also compared with its state before them.
  EXPECT_NE(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  EXPECT_NE(after[2], before[2]) << "the message is unread now";
  EXPECT_EQ(CachedRows(), 3) << "the removed message's row went";

  // Bytes of the same size written in place with the modification time set
  // back: the change time tells, and the file is read again.
  const timespec kept = mtime(second);
  write(second, Message("Subject Y"));
  const timespec same[2] = {kept, kept};
  // Setting the times back moves the change time forward, and this call offers no way to set that
  // one, so it still betrays the write.
  ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), same, 0), 0);
  const std::vector<std::string> rewritten = Walk(columns);
  EXPECT_NE(rewritten[1], after[1]);
  // The comma operator empties the cache before the second walk runs, so the right side is read
  // from the files.
  EXPECT_EQ(rewritten[1], (DropWalkRows(), Walk(columns)[1]));

  // Another file of the same name, size and times put in its place: the
  // inode tells.
  const std::string other = m_place + "/other";
  // Written beside "cur" so that walks do not list it, and while the old file still exists, so the
  // two cannot have the same inode. Being in the same store folder lets the rename put it in place
  // in one step.
  write(other, Message("Subject Z"));
  const timespec times[2] = {mtime(second), mtime(second)};
  ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
  ASSERT_EQ(std::rename(other.c_str(), second.c_str()), 0);
  const std::vector<std::string> replaced = Walk(columns);
  EXPECT_NE(replaced[1], rewritten[1]);
  EXPECT_EQ(replaced[1], (DropWalkRows(), Walk(columns)[1]));

  // A file left alone is answered from its row.
  EXPECT_EQ(Walk(columns), replaced);
}

TEST_F(WalkCacheTest, ARowAnsweredOnceIsReadAfreshWhenTheWalkComesBackToIt) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  for (int i = 0; i < 3; ++i) {
    std::string name;
    ASSERT_EQ(m_backend->WriteMessage(inbox, Message("Again " + std::to_string(i)), "S", {}, &name), S_OK);
  }
  Held<IMsgStore> store;
  OpenMailbox(&store);
  Held<IMAPIFolder> folder;
  OpenInbox(store.p, &folder);
  Held<IMAPITable> table;
  ASSERT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
  // The entry ID is needed to open the message the row stands for; the flag status is the column
  // that will change.
  SizedSPropTagArray(2, columns) = {2, {PR_ENTRYID, PR_FLAG_STATUS}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  // A message without a flag has no such property, so the column comes back typed as an error.
  // That makes the later change visible in the tag as well as in the value.
  EXPECT_EQ(rows->aRow[0].lpProps[1].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_FLAG_STATUS)));
  {
    // The walk's caller flags the message it has just read.
    const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
    // The entry ID points into the row set, which is therefore freed only after the message has
    // been opened and saved.
    Held<IMessage> message;
    ULONG type = 0;
    ASSERT_EQ(folder->OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), &IID_IMessage, MAPI_MODIFY, &type,
                                reinterpret_cast<LPUNKNOWN*>(&message)),
              S_OK);
    SPropValue flag{};
    flag.ulPropTag = PR_FLAG_STATUS;
    flag.Value.l = 2;
    ASSERT_EQ(message->SetProps(1, &flag, nullptr), S_OK);
    ASSERT_EQ(message->SaveChanges(0), S_OK);
  }
  FreeProws(rows);
  // The same table goes back to its start. A new table would list the folder again and so could
  // not show whether this one held on to a row it had already answered.
  ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
  ASSERT_EQ(table->QueryRows(3, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 3u);
  ASSERT_EQ(rows->aRow[0].lpProps[1].ulPropTag, PR_FLAG_STATUS);
  EXPECT_EQ(rows->aRow[0].lpProps[1].Value.l, 2);
  FreeProws(rows);
}

TEST_F(WalkCacheTest, AFileChangedAfterTheTableListedItIsSeenOnTheWayBackAndByTheNextWalk) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  std::vector<std::string> names(2);
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(m_backend->WriteMessage(inbox, Message("Listed " + std::to_string(i)), "S", {}, &names[i]), S_OK);
  }
  // The size column is included because the later rewrite changes both subject and length.
  const std::vector<ULONG> columns = {PR_SUBJECT_W, PR_MESSAGE_SIZE};
  const std::vector<std::string> before = Walk(columns);
  ASSERT_EQ(before.size(), 2u);
  {
    // The first message keeps its row; the second is read from its file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_place + "/store-side.sqlite").c_str(), &db), SQLITE_OK);
    // With one row deleted, the table below meets both situations at once: a message whose kept
    // row has become outdated and one with no kept row at all.
    const std::string drop = "DELETE FROM walk_columns WHERE unique_name = '" + names[1] + "'";
    ASSERT_EQ(sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::vector<std::string> revisited;
  {
    Held<IMsgStore> store;
    OpenMailbox(&store);
    Held<IMAPIFolder> folder;
    OpenInbox(store.p, &folder);
    ASSERT_TRUE(folder);
    Held<IMAPITable> table;
    // The table has to exist before the files are rewritten; opened later, it would list them with
    // their new sizes and the test would show nothing.
    ASSERT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
    SizedSPropTagArray(2, tags) = {2, {PR_SUBJECT_W, PR_MESSAGE_SIZE}};
    ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&tags), 0), S_OK);
    // Both files change in place (new bytes, another size) after the table
    // listed them and before their rows are read.
    for (size_t i = 0; i < names.size(); ++i) {
      std::ofstream(PathOf(names[i], "S"), std::ios::binary)
          << Message("Changed behind the table " + std::to_string(i));
    }
    LPSRowSet rows = nullptr;
    // Only the number of rows is checked on this first pass; their values are judged on the way
    // back.
    ASSERT_EQ(table->QueryRows(2, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 2u);
    FreeProws(rows);
    // Coming back to the rows, the walk sees the files as they are now.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    ASSERT_EQ(table->QueryRows(2, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 2u);
    // The text is a copy, so it outlives the row set and the table and can be compared after both
    // are gone.
    for (ULONG i = 0; i < rows->cRows; ++i) revisited.push_back(RowText(rows->aRow[i]));
    FreeProws(rows);
  }
  // A new walk over whatever rows the table above stored. Old values kept under the changed file's
  // new stamp would come out here.
  const std::vector<std::string> next = Walk(columns);
  // Emptying the cache makes the next walk the reference, because it can take its answers only
  // from the files.
  DropWalkRows();
  const std::vector<std::string> files = Walk(columns);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0], before[0]);
  EXPECT_NE(files[1], before[1]);
  EXPECT_EQ(revisited, files);
  EXPECT_EQ(next, files) << "the next walk";
  EXPECT_EQ(Walk(columns), files) << "the walk from the rows it kept";
}

TEST_F(WalkCacheTest, ACacheOfAnEarlierFormIsDroppedAndFilledAgain) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  std::string name;
  ASSERT_EQ(m_backend->WriteMessage(inbox, Message("Old form"), "S", {}, &name), S_OK);
  const std::vector<std::string> read = Walk({PR_SUBJECT_W});
  ASSERT_EQ(read.size(), 1u);
  // The backend is let go before the table is replaced under it, so that the store opened by the
  // next walk is the one that meets the earlier form.
  m_backend.reset();
  {
    // The table as an earlier version kept it: no inode, no change time.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_place + "/store-side.sqlite").c_str(), &db), SQLITE_OK);
    // The planted row belongs to no real message. It is there to show that old rows are dropped
    // and not carried over.
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE walk_columns; CREATE TABLE walk_columns(folder INTEGER NOT NULL,"
                           " unique_name TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL,"
                           " mtime INTEGER NOT NULL, columns BLOB NOT NULL, PRIMARY KEY(folder, unique_name))"
                           " WITHOUT ROWID; INSERT INTO walk_columns VALUES(1, 'x', 'x', 0, 0, x'00');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // Walk opens the store itself, and must answer the same subject although the table it finds
  // lacks columns. Afterwards one row is the message's own; two would mean the planted row had
  // stayed.
  EXPECT_EQ(Walk({PR_SUBJECT_W}), read);
  EXPECT_EQ(CachedRows(), 1) << "the earlier rows went and the walk kept its own";
}

TEST_F(WalkCacheTest, AFailedCacheWriteLeavesNoRowAndTheWalkWhole) {
  const platform::FolderId inbox = m_backend->InboxFolder();
  // More messages than the 100 rows Walk asks for at a time, so the walk has to go on past its
  // first request while the cache cannot be written.
  for (int i = 0; i < 150; ++i) {
    std::string name;
    ASSERT_EQ(m_backend->WriteMessage(inbox, Message("Batch " + std::to_string(i)), "S", {}, &name), S_OK);
  }
  const std::vector<ULONG> columns = {PR_SUBJECT_W, PR_SENDER_NAME_W};
  // The batch's transaction cannot begin: the walk answers from the files.
  platform::store::InjectStoreFault("database", 1);
  const std::vector<std::string> first = Walk(columns);
  // The fault is cleared before the next walk, which has to be able to store its rows.
  platform::store::ClearStoreFaults();
  ASSERT_EQ(first.size(), 150u);
  EXPECT_EQ(CachedRows(), 0) << "no row of the failed batch";
  // The failed write must not have spoiled anything: the second walk finds no rows, gives the same
  // answers and this time keeps all 150.
  EXPECT_EQ(Walk(columns), first);
  EXPECT_EQ(CachedRows(), 150);
}

}  // namespace mapi_session_tests
