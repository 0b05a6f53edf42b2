// The archive store (one SQLite file per archive path), and copies and moves
// of messages between folders and stores.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/win32/paths.h"

namespace archive_store_tests {

using namespace platform;
using namespace platform::store;

// Exercises the archive backend and the copy and move paths on real files. ArchiveStoreTest
// reopens an archive to see what lasted, and rewrites its file to see how damage is reported.
// StoreCopyTest puts one message with flags and properties into a mailbox, moves it around and
// counts the messages on both sides. Failures in mid-move come from InjectStoreFault, whose table
// is shared by the whole process, so both fixtures clear it in TearDown.
const char kMessage[] = "From: Alice <alice@example.test>\r\nSubject: Kept\r\n\r\nKeep this.\r\n";

// Gives an empty string for a file that cannot be opened, which is why the damage test asserts a
// size before it cuts pieces out of the result.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before
// anything opens it again.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class ArchiveStoreTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the tests can use store_ without
  // checking it for null.
  void SetUp() override {
    path_ = root_.Path() + "/archive.pst";
    ASSERT_EQ(OpenArchiveStore(path_, true, &store_), S_OK);
  }
  // Runs even when an ASSERT ended the test early; a fault left armed would otherwise hit the next
  // test.
  void TearDown() override { ClearStoreFaults(); }

  // Declared first and so destroyed last, after the store whose path lies under it.
  ScopedMachineRoot root_;
  std::string path_;
  std::unique_ptr<StoreBackend> store_;
};

// The folder ids and the message name obtained before the reopen are used after it, so they must
// be lasting values and not handles of one open store.
TEST_F(ArchiveStoreTest, AnArchiveIsOneFileWithFoldersMessagesAndProperties) {
  const GUID guid = store_->StoreGuid();
  EXPECT_EQ(store_->Kind(), StoreKind::kArchive);
  FolderId year = kNoFolder;
  FolderId month = kNoFolder;
  ASSERT_EQ(store_->CreateFolder(store_->TopFolder(), u"2025", &year), S_OK);
  ASSERT_EQ(store_->CreateFolder(year, u"Mai \u00e9t\u00e9", &month), S_OK);
  FolderId again = kNoFolder;
  // Differs from the folder above only in the case of ASCII letters, so it collides, and the id of
  // the existing folder still comes back.
  EXPECT_EQ(store_->CreateFolder(year, u"MAI \u00e9t\u00e9", &again), kCollision);
  EXPECT_EQ(again, month);
  // The tab is a control character, which a folder name may not hold.
  EXPECT_EQ(store_->CreateFolder(year, u"tab\there", &again), kInvalidParameter);
  std::string name;
  ASSERT_EQ(store_->WriteMessage(month, kMessage, "S", {}, &name), S_OK);
  ASSERT_EQ(store_->SetProperties({month, name}, {{0x80000003u, "7"}}), S_OK);
  USHORT id = 0;
  ASSERT_EQ(store_->NamedPropertyId({GUID_NULL, true, 0, u"Mark"}, true, &id), S_OK);

  // Closes the store so that the checks below see what reached the file and nothing kept in
  // memory.
  store_.reset();
  ASSERT_EQ(OpenArchiveStore(path_, false, &store_), S_OK);
  EXPECT_EQ(store_->StoreGuid(), guid);
  std::vector<FolderInfo> folders;
  ASSERT_EQ(store_->ListFolders(year, &folders), S_OK);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].name, u"Mai \u00e9t\u00e9");
  EXPECT_EQ(folders[0].message_count, 1u);
  // The S flag marks the message as seen, so it does not count as unread.
  EXPECT_EQ(folders[0].unread_count, 0u);
  std::vector<MessageInfo> messages;
  ASSERT_EQ(store_->ListMessages(month, &messages), S_OK);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].unique_name, name);
  // sizeof includes the literal's closing zero byte, which is not part of the message.
  EXPECT_EQ(messages[0].size, sizeof kMessage - 1);
  EXPECT_EQ(messages[0].flags, "S");
  std::string bytes;
  ASSERT_EQ(store_->ReadMessage(month, name, &bytes), S_OK);
  EXPECT_EQ(bytes, kMessage);
  std::vector<SideProperty> properties;
  ASSERT_EQ(store_->GetProperties({month, name}, &properties), S_OK);
  ASSERT_EQ(properties.size(), 1u);
  USHORT found = 0;
  // Passes false where the first call passed true, so the id found must come from the stored
  // mapping.
  ASSERT_EQ(store_->NamedPropertyId({GUID_NULL, true, 0, u"Mark"}, false, &found), S_OK);
  EXPECT_EQ(found, id);

  // Replace, flags, rename with a move, delete.
  std::string same;
  // Passing an existing name replaces that message, where {} had asked for a new name.
  ASSERT_EQ(store_->WriteMessage(month, "Subject: new\r\n\r\n", "", name, &same), S_OK);
  EXPECT_EQ(same, name);
  ASSERT_EQ(store_->ReadMessage(month, name, &bytes), S_OK);
  EXPECT_EQ(bytes, "Subject: new\r\n\r\n");
  ASSERT_EQ(store_->SetFlags(month, name, "FS"), S_OK);
  // month lies inside year, so moving year below it would close a loop.
  EXPECT_EQ(store_->RenameFolder(year, month, u"Loop"), kFolderCycle);
  ASSERT_EQ(store_->RenameFolder(month, store_->TopFolder(), u"May"), S_OK);
  EXPECT_EQ(store_->RenameFolder(store_->TopFolder(), kNoFolder, u"Top"), kNoSupport);
  ASSERT_EQ(store_->FindFolder(store_->TopFolder(), u"may", &again), S_OK);
  EXPECT_EQ(again, month);
  EXPECT_EQ(store_->DeleteFolder(month, false), kHasMessages);
  ASSERT_EQ(store_->DeleteMessage(month, name), S_OK);
  EXPECT_EQ(store_->DeleteMessage(month, name), kNotFound);
  // The properties go with their message, and asking for them is then an error, not an empty list.
  EXPECT_EQ(store_->GetProperties({month, name}, &properties), kNotFound);
  ASSERT_EQ(store_->DeleteFolder(month, false), S_OK);
  EXPECT_EQ(store_->ListMessages(month, &messages), kNotFound);
}

// kNotFound is for a path without a file. A file that is there but is no usable archive gives
// kCorruptStore and leaves the pointer null.
TEST_F(ArchiveStoreTest, AFileThatIsNoIntactArchiveIsAnErrorNotACrash) {
  store_.reset();
  std::unique_ptr<StoreBackend> store;
  EXPECT_EQ(OpenArchiveStore(root_.Path() + "/missing.pst", false, &store), kNotFound);

  const std::string intact = ReadFile(path_);
  ASSERT_GT(intact.size(), 1024u);
  // An SQLite file starts with a 100-byte header, and the first 16 bytes of that are a fixed
  // string. "cut short" keeps the header with nothing behind it, and "a damaged header" overwrites
  // just the string.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"text", "This is not an archive.\n"},
      {"a real PST's header", std::string("!BDN\x0e\x8b\x43\x31SM", 10) + std::string(500, '\0')},
      {"cut short", intact.substr(0, 100)},
      {"a damaged header", std::string(16, 'x') + intact.substr(16)},
  };
  for (const auto& c : cases) {
    const std::string path = root_.Path() + "/damaged.pst";
    WriteFile(path, c.bytes);
    EXPECT_EQ(OpenArchiveStore(path, false, &store), kCorruptStore) << c.what;
    EXPECT_EQ(store, nullptr) << c.what;
    unlink(path.c_str());
  }

  // Another program's SQLite file is not an archive either.
  {
    // This is a sound SQLite database, so being readable by SQLite is not enough to count as an
    // archive. The inner block closes it before the archive open tries it.
    std::unique_ptr<SideDb> other;
    ASSERT_EQ(SideDb::Open(root_.Path() + "/other.pst", true, false, "something-else", "", &other), S_OK);
  }
  EXPECT_EQ(OpenArchiveStore(root_.Path() + "/other.pst", false, &store), kCorruptStore);
}

// Damage may show at the open or only at a read, depending on which pages are touched, so the test
// accepts several outcomes.
TEST_F(ArchiveStoreTest, DamagedPagesAnswerAnErrorOnRead) {
  // Many messages so that their pages lie past the schema's.
  std::string name;
  std::string big(3000, 'b');
  // 50 messages of 3000 bytes make 150000 bytes, far beyond the first 8192 that stay as they are.
  // name ends up as that of the last message.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(store_->WriteMessage(store_->TopFolder(), big, "", {}, &name), S_OK);
  store_.reset();
  std::string bytes = ReadFile(path_);
  for (size_t i = 8192; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteFile(path_, bytes);
  std::unique_ptr<StoreBackend> store;
  const HRESULT opened = OpenArchiveStore(path_, false, &store);
  if (opened != S_OK) {
    EXPECT_EQ(opened, kCorruptStore);
    return;
  }
  std::vector<MessageInfo> messages;
  const HRESULT listed = store->ListMessages(store->TopFolder(), &messages);
  EXPECT_TRUE(listed == kCorruptData || listed == S_OK) << std::hex << listed;
  std::string read;
  const HRESULT code = store->ReadMessage(store->TopFolder(), name, &read);
  // A read may succeed with changed bytes, as SQLite keeps no page checksums by default, but it
  // must not return the original text.
  EXPECT_TRUE(code == kCorruptData || code == kNotFound || (code == S_OK && read != big)) << std::hex << code;
}

class StoreCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"alice"), StoreKind::kMailbox, true, &mailbox_), S_OK);
    ASSERT_EQ(OpenArchiveStore(root_.Path() + "/alice.pst", true, &archive_), S_OK);
    inbox_ = mailbox_->InboxFolder();
    ASSERT_EQ(mailbox_->CreateFolder(mailbox_->TopFolder(), u"Deleted Items", &deleted_), S_OK);
    ASSERT_EQ(mailbox_->WriteMessage(inbox_, kMessage, "FS", {}, &name_), S_OK);
    // A named property whose id differs in the archive.
    ASSERT_EQ(archive_->NamedPropertyId({GUID_NULL, true, 0, u"Other"}, true, &unused_), S_OK);
    ASSERT_EQ(mailbox_->NamedPropertyId({GUID_NULL, true, 0, u"Policy"}, true, &policy_), S_OK);
    // A tag holds the property id in its upper 16 bits and the type in its lower 16: id 0x8001
    // would give 0x8001001F. The second property has a fixed id, so its tag must come through a
    // copy unchanged.
    ASSERT_EQ(mailbox_->SetProperties({inbox_, name_}, {{(ULONG(policy_) << 16) | 0x1F, "keep"}, {0x0E070003u, "1"}}),
              S_OK);
  }
  void TearDown() override { ClearStoreFaults(); }

  // Uses EXPECT because gtest's ASSERT macros return without a value, which does not compile in a
  // function that returns one.
  size_t Count(StoreBackend& store, FolderId folder) {
    std::vector<MessageInfo> messages;
    EXPECT_EQ(store.ListMessages(folder, &messages), S_OK);
    return messages.size();
  }

  ScopedMachineRoot root_;
  std::unique_ptr<StoreBackend> mailbox_;
  std::unique_ptr<StoreBackend> archive_;
  FolderId inbox_ = kNoFolder;
  FolderId deleted_ = kNoFolder;
  std::string name_;
  USHORT policy_ = 0;
  USHORT unused_ = 0;
};

TEST_F(StoreCopyTest, AMoveIntoAnArchiveTakesBytesFlagsAndPropertiesAlong) {
  std::string moved;
  ASSERT_EQ(CopyStoreMessage(*mailbox_, inbox_, name_, *archive_, archive_->TopFolder(), true, &moved), S_OK);
  EXPECT_EQ(Count(*mailbox_, inbox_), 0u);
  std::string bytes;
  ASSERT_EQ(archive_->ReadMessage(archive_->TopFolder(), moved, &bytes), S_OK);
  EXPECT_EQ(bytes, kMessage);
  MessageInfo info;
  ASSERT_EQ(archive_->GetMessageInfo(archive_->TopFolder(), moved, &info), S_OK);
  EXPECT_EQ(info.flags, "FS");
  USHORT id = 0;
  ASSERT_EQ(archive_->NamedPropertyId({GUID_NULL, true, 0, u"Policy"}, false, &id), S_OK);
  // As the ids differ, the tag has to be rebuilt for the archive; copied as it stands, it would
  // not stand for "Policy" there.
  EXPECT_NE(id, policy_);
  std::vector<SideProperty> properties;
  ASSERT_EQ(archive_->GetProperties({archive_->TopFolder(), moved}, &properties), S_OK);
  ASSERT_EQ(properties.size(), 2u);
  // The indexes rely on the properties coming back in tag order, with the fixed tag below the
  // named one.
  EXPECT_EQ(properties[0].tag, 0x0E070003u);
  EXPECT_EQ(properties[1].tag, (ULONG(id) << 16) | 0x1F);
  EXPECT_EQ(properties[1].value, "keep");

  // And back, as a copy between folders of the mailbox.
  std::string copied;
  // The false argument asks for a copy, so the archive keeps its message.
  ASSERT_EQ(CopyStoreMessage(*archive_, archive_->TopFolder(), moved, *mailbox_, deleted_, false, &copied), S_OK);
  EXPECT_EQ(Count(*archive_, archive_->TopFolder()), 1u);
  ASSERT_EQ(mailbox_->GetProperties({deleted_, copied}, &properties), S_OK);
  EXPECT_EQ(properties.size(), 2u);
}

TEST_F(StoreCopyTest, AMoveWithinOneStoreKeepsTheMessageItsNameAndItsProperties) {
  MessageInfo before;
  ASSERT_EQ(mailbox_->GetMessageInfo(inbox_, name_, &before), S_OK);
  std::string moved;
  ASSERT_EQ(CopyStoreMessage(*mailbox_, inbox_, name_, *mailbox_, deleted_, true, &moved), S_OK);
  EXPECT_EQ(moved, name_);
  EXPECT_EQ(Count(*mailbox_, inbox_), 0u);
  MessageInfo after;
  ASSERT_EQ(mailbox_->GetMessageInfo(deleted_, moved, &after), S_OK);
  EXPECT_EQ(after.flags, before.flags);
  // The creation time must survive as well, which shows that the message was moved and not
  // delivered anew.
  EXPECT_EQ(after.created_filetime, before.created_filetime);
  std::vector<SideProperty> properties;
  ASSERT_EQ(mailbox_->GetProperties({deleted_, moved}, &properties), S_OK);
  EXPECT_EQ(properties.size(), 2u);
  // In an archive as well, and a second store object of the same Maildir
  // moves within it too.
  std::string archived;
  // The archive has no message of this name, so the name can stay; MoveMessage makes a new one
  // only when the target folder may already have it.
  ASSERT_EQ(CopyStoreMessage(*mailbox_, deleted_, moved, *archive_, archive_->TopFolder(), true, &archived), S_OK);
  EXPECT_EQ(archived, name_);
  FolderId sub = kNoFolder;
  ASSERT_EQ(archive_->CreateFolder(archive_->TopFolder(), u"Sub", &sub), S_OK);
  ASSERT_EQ(CopyStoreMessage(*archive_, archive_->TopFolder(), archived, *archive_, sub, true, &moved), S_OK);
  EXPECT_EQ(moved, name_);
  ASSERT_EQ(archive_->GetProperties({sub, moved}, &properties), S_OK);
  EXPECT_EQ(properties.size(), 2u);
  // moved is the name passed in and the output at once, so a move must be done with the input
  // before it assigns the output.
  ASSERT_EQ(CopyStoreMessage(*archive_, sub, moved, *mailbox_, inbox_, true, &moved), S_OK);
  std::unique_ptr<StoreBackend> again;
  // A different object with the same Location and Kind. Comparing addresses alone would treat the
  // next move as one between two stores.
  ASSERT_EQ(OpenMaildirStore(mailbox_->Location(), StoreKind::kMailbox, false, &again), S_OK);
  ASSERT_EQ(CopyStoreMessage(*mailbox_, inbox_, moved, *again, deleted_, true, &moved), S_OK);
  EXPECT_EQ(moved, name_);
  EXPECT_EQ(Count(*mailbox_, inbox_), 0u);
  EXPECT_EQ(Count(*again, deleted_), 1u);
  ASSERT_EQ(again->GetProperties({deleted_, moved}, &properties), S_OK);
  EXPECT_EQ(properties.size(), 2u);

  // A delivery still in new/ is filed into cur/: no new mail in the target.
  const std::string delivered = "1736154000.M1P1Q1.mx";
  std::ofstream(mailbox_->Location() + "/new/" + delivered, std::ios::binary) << kMessage;
  ASSERT_EQ(CopyStoreMessage(*mailbox_, inbox_, delivered, *mailbox_, deleted_, true, &moved), S_OK);
  EXPECT_EQ(moved, delivered);
  ASSERT_EQ(mailbox_->GetMessageInfo(deleted_, delivered, &after), S_OK);
  EXPECT_FALSE(after.is_new);
  struct stat filed {};
  // The file name ends in ":2," even though the message has no flags.
  EXPECT_EQ(stat((mailbox_->Location() + "/.Deleted Items/cur/" + delivered + ":2,").c_str(), &filed), 0);
}

TEST_F(StoreCopyTest, AFailedMoveLeavesTheSourceAndNoCopy) {
  // Within one Maildir a move is one rename and one side-database change.
  for (const char* step : {"rename", "database"}) {
    // A count of 1 makes the first hit of the step fail and lets later ones pass.
    InjectStoreFault(step, 1);
    std::string moved;
    EXPECT_NE(CopyStoreMessage(*mailbox_, inbox_, name_, *mailbox_, deleted_, true, &moved), S_OK) << step;
    // Cleared before the checks, so that a fault that has not fired yet cannot disturb them.
    ClearStoreFaults();
    EXPECT_EQ(Count(*mailbox_, inbox_), 1u) << step;
    EXPECT_EQ(Count(*mailbox_, deleted_), 0u) << step;
    std::vector<SideProperty> properties;
    ASSERT_EQ(mailbox_->GetProperties({inbox_, name_}, &properties), S_OK);
    EXPECT_EQ(properties.size(), 2u) << step;
  }
  // With "remove" the copy is already in the archive when deleting the source fails, so
  // MoveMessage has to delete the copy again. The fault is spent by then and does not stop that
  // second removal.
  for (const char* step : {"write", "database", "remove"}) {
    InjectStoreFault(step, 1);
    std::string moved;
    EXPECT_NE(CopyStoreMessage(*mailbox_, inbox_, name_, *archive_, archive_->TopFolder(), true, &moved), S_OK) << step;
    ClearStoreFaults();
    EXPECT_EQ(Count(*mailbox_, inbox_), 1u) << step;
    EXPECT_EQ(Count(*archive_, archive_->TopFolder()), 0u) << step;
  }
}

}  // namespace archive_store_tests
