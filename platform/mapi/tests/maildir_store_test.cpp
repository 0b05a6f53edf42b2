// The Maildir++ store: folders and their lasting ids, whole-message writes
// through tmp/, flags in the file names, side and named properties, faults
// that leave nothing half-written, mail another program delivered, and the
// new-mail watch.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "testsupport/maildir_fixture.h"
#include "testsupport/test_files.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"

namespace maildir_store_tests {

using namespace platform;
using namespace platform::store;

// Drives a Maildir-backed store through its StoreBackend interface and checks each result twice:
// by the returned code and data, and by the files found on disk. The fixture gives a test its own
// machine root with one mailbox, and Reopen swaps the store for a new one so that what lasts must
// come from disk. Other mail programs are played by writing, renaming and making files directly in
// cur/, new/ and tmp/. Failures come from InjectStoreFault, which is armed just before the call
// that should fail and cleared in TearDown. The last two tests set up their own root, for public
// folders and for a generated set of mailboxes.
const char kMessage[] =
    "From: Alice <alice@example.test>\r\nTo: Bob <bob@example.test>\r\nSubject: Hello\r\n"
    "Message-ID: <1@example.test>\r\n\r\nHello Bob.\r\n";

// Tests compare the result with whole vectors, so an extra file fails them as well as a missing
// one. Where two names are expected, the earlier message is expected first.
std::vector<std::string> FilesIn(const std::string& folder) { return platform_test::FolderEntries(folder); }

// Binary mode keeps each CRLF as it is on disk. A file that cannot be opened gives an empty
// string, so a missing file shows up as a mismatch against the expected bytes.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The temporary stream closes at the end of the statement, so the file is complete when this
// returns. An existing file is truncated, and a failure to open or write is not reported.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// True for folders as well as files. Whatever makes stat fail counts as absence.
bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Holds the mailbox "alice" on server MAIL01, made anew for each test. Tests share no store or
// folder, so ids, names and file lists start from an empty mailbox every time.
class MaildirStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MailboxStoreFolder(u"MAIL01", u"alice");
    ASSERT_EQ(OpenMaildirStore(folder_, StoreKind::kMailbox, true, &store_), S_OK);
  }
  // Faults are armed through a free function and not on the store, so one that was never reached
  // could otherwise go off in a later test.
  void TearDown() override { ClearStoreFaults(); }

  // Drops the old store before opening the new one, so the two never overlap and nothing kept in
  // memory carries over. It opens without the create flag, so a tree that has gone is an error
  // instead of being made again. A failed ASSERT here leaves this helper but not the calling test.
  void Reopen() {
    store_.reset();
    ASSERT_EQ(OpenMaildirStore(folder_, StoreKind::kMailbox, false, &store_), S_OK);
  }

  // Returns the unique name, which is the file name without its ":2,flags" ending. That is the
  // name the store's other calls take. The empty fourth argument of WriteMessage asks for a new
  // message; an existing unique name there asks for a replacement.
  std::string Write(FolderId folder, const std::string& bytes = kMessage, const std::string& flags = "") {
    std::string name;
    EXPECT_EQ(store_->WriteMessage(folder, bytes, flags, {}, &name), S_OK);
    return name;
  }

  // Declared before store_, so it is destroyed after it: the store closes while its machine root
  // is still in place.
  ScopedMachineRoot root_;
  std::string folder_;
  std::unique_ptr<StoreBackend> store_;
};

// The GUID must survive a reopen and differ between mailboxes, so it has to be stored with the
// mailbox and not made at each open.
TEST_F(MaildirStoreTest, OpeningMakesTheTreeOnceAndKeepsTheStoreGuid) {
  for (const char* sub : {"/cur", "/new", "/tmp"}) EXPECT_TRUE(Exists(folder_ + sub)) << sub;
  const GUID guid = store_->StoreGuid();
  EXPECT_NE(guid, GUID_NULL);
  Reopen();
  EXPECT_EQ(store_->StoreGuid(), guid);
  EXPECT_EQ(store_->Kind(), StoreKind::kMailbox);

  std::unique_ptr<StoreBackend> other;
  // Without the create flag, an absent mailbox is reported and not made. An existing mailbox
  // opened as the other kind is refused too, and neither failure may leave a store in the out
  // parameter.
  EXPECT_EQ(OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"nobody"), StoreKind::kMailbox, false, &other), kNotFound);
  EXPECT_EQ(OpenMaildirStore(folder_, StoreKind::kPublicFolders, false, &other), kInvalidParameter);
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"bob"), StoreKind::kMailbox, true, &other), S_OK);
  EXPECT_NE(other->StoreGuid(), guid);
}

// The top folder has no parent and cannot take a message, yet listing it succeeds with no entries,
// so a caller can walk the tree from the top without a special case.
TEST_F(MaildirStoreTest, TheMailboxTreeHasAVirtualTopWithTheInboxBelowIt) {
  FolderInfo top;
  ASSERT_EQ(store_->GetFolder(store_->TopFolder(), &top), S_OK);
  EXPECT_EQ(top.parent, kNoFolder);
  FolderInfo inbox;
  ASSERT_EQ(store_->GetFolder(store_->InboxFolder(), &inbox), S_OK);
  EXPECT_EQ(inbox.parent, store_->TopFolder());
  EXPECT_EQ(inbox.name, u"Inbox");
  std::string name;
  EXPECT_EQ(store_->WriteMessage(store_->TopFolder(), kMessage, "", {}, &name), kNoSupport);
  std::vector<MessageInfo> none;
  EXPECT_EQ(store_->ListMessages(store_->TopFolder(), &none), S_OK);
  EXPECT_TRUE(none.empty());
}

TEST_F(MaildirStoreTest, FoldersAreMaildirPlusPlusDirectoriesWithLastingIds) {
  const FolderId top = store_->TopFolder();
  const FolderId inbox = store_->InboxFolder();
  FolderId sent = kNoFolder;
  FolderId projects = kNoFolder;
  FolderId sub = kNoFolder;
  FolderId dotted = kNoFolder;
  ASSERT_EQ(store_->CreateFolder(top, u"Sent Items", &sent), S_OK);
  ASSERT_EQ(store_->CreateFolder(top, u"Projects", &projects), S_OK);
  ASSERT_EQ(store_->CreateFolder(projects, u"2025", &sub), S_OK);
  ASSERT_EQ(store_->CreateFolder(inbox, u"Mr. Smith", &dotted), S_OK);
  // All folder directories sit side by side in the mailbox's root, and the dots in their names
  // carry the nesting: 2025 below Projects is ".Projects.2025". A dot inside a name would read as
  // another level, so "Mr. Smith" is written "Mr\2e Smith". Children of the inbox get the prefix
  // "INBOX", although the inbox itself is the root's own cur/, new/ and tmp/.
  EXPECT_TRUE(Exists(folder_ + "/.Sent Items/cur"));
  EXPECT_TRUE(Exists(folder_ + "/.Sent Items/maildirfolder"));
  EXPECT_TRUE(Exists(folder_ + "/.Projects.2025/new"));
  EXPECT_TRUE(Exists(folder_ + "/.INBOX.Mr\\2e Smith/tmp"));

  FolderId again = kNoFolder;
  // Names collide without regard to case. On a collision the out parameter still receives the
  // existing folder's id, so a caller can go on with that folder.
  EXPECT_EQ(store_->CreateFolder(top, u"sent items", &again), kCollision);
  EXPECT_EQ(again, sent);
  EXPECT_EQ(store_->CreateFolder(top, u"INBOX", &again), kCollision);
  EXPECT_EQ(again, inbox);
  // An empty name and a name with a control character are both refused as bad parameters, unlike
  // an unknown parent, which is reported as not found.
  for (const std::u16string& bad : {std::u16string(), std::u16string(u"a\tb")}) {
    EXPECT_EQ(store_->CreateFolder(top, bad, &again), kInvalidParameter);
  }
  EXPECT_EQ(store_->CreateFolder(9999, u"x", &again), kNotFound);

  std::vector<FolderInfo> children;
  // Folders were made as Sent Items, then Projects, but they list by name. Only direct children
  // appear: 2025 and Mr. Smith are left to their own parents, and the latter shows here just as
  // the inbox's subfolder count of 1.
  ASSERT_EQ(store_->ListFolders(top, &children), S_OK);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].name, u"Inbox");
  EXPECT_EQ(children[0].subfolder_count, 1u);
  EXPECT_EQ(children[1].name, u"Projects");
  EXPECT_EQ(children[2].name, u"Sent Items");
  ASSERT_EQ(store_->ListFolders(inbox, &children), S_OK);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].name, u"Mr. Smith");
  EXPECT_EQ(store_->FindFolder(top, u"PROJECTS", &again), S_OK);
  EXPECT_EQ(again, projects);

  // The ids last across a new open, a rename and a move.
  Reopen();
  // kNoFolder as the new parent keeps the present one. Renaming the parent must also rename the
  // directories below it, since each holds the full path: ".Projects.2025" becomes
  // ".Archive.2025", while the child keeps its id, parent and name.
  ASSERT_EQ(store_->RenameFolder(projects, kNoFolder, u"Archive"), S_OK);
  EXPECT_TRUE(Exists(folder_ + "/.Archive.2025/cur"));
  EXPECT_FALSE(Exists(folder_ + "/.Projects"));
  FolderInfo info;
  ASSERT_EQ(store_->GetFolder(sub, &info), S_OK);
  EXPECT_EQ(info.parent, projects);
  EXPECT_EQ(info.name, u"2025");
  // The same name with another parent is a move. The id stays, and just the parent and the
  // directory change.
  ASSERT_EQ(store_->RenameFolder(sub, sent, u"2025"), S_OK);
  EXPECT_TRUE(Exists(folder_ + "/.Sent Items.2025"));
  ASSERT_EQ(store_->GetFolder(sub, &info), S_OK);
  EXPECT_EQ(info.parent, sent);

  // 2025 now lies below Sent Items, so moving Sent Items into it would cut both off from the top.
  EXPECT_EQ(store_->RenameFolder(sent, sub, u"Loop"), kFolderCycle);
  EXPECT_EQ(store_->RenameFolder(sent, kNoFolder, u"Archive"), kCollision);
  // The inbox and the top are fixed parts of the tree: neither can be deleted, even when the
  // contents are to go too, and the inbox cannot be renamed.
  EXPECT_EQ(store_->RenameFolder(inbox, kNoFolder, u"Other"), kNoSupport);
  EXPECT_EQ(store_->DeleteFolder(top, true), kNoSupport);
  EXPECT_EQ(store_->DeleteFolder(inbox, true), kNoSupport);
}

TEST_F(MaildirStoreTest, FoldersWrittenWithTheEarlierNameFormStillOpen) {
  // "." and "/" in the encoded form of modified UTF-7, a backslash as itself.
  for (const char* dir : {"/.Mr&AC4- Smith", "/.Mr&AC4- Smith.a&AC8-b", "/.C:\\Temp"}) {
    // In "&AC4-", the base64 letters AC4 hold the 16 bits 0x002E, a dot; AC8 holds 0x002F, a
    // slash. The directories are made by hand because the store itself writes the backslash form.
    ASSERT_EQ(mkdir((folder_ + dir).c_str(), 0700), 0);
    for (const char* sub : {"/cur", "/new", "/tmp"}) ASSERT_EQ(mkdir((folder_ + dir + sub).c_str(), 0700), 0);
  }
  WriteFile(folder_ + "/.Mr&AC4- Smith.a&AC8-b/cur/1736154000.M1P1Q1.host:2,S", kMessage);
  Reopen();
  FolderId smith = kNoFolder;
  FolderId ab = kNoFolder;
  FolderId temp = kNoFolder;
  ASSERT_EQ(store_->FindFolder(store_->TopFolder(), u"Mr. Smith", &smith), S_OK);
  // The dot between "Smith" and "a&AC8-b" is a real level separator, whereas the encoded one
  // belongs to the name. Decoding before splitting would give the wrong tree.
  ASSERT_EQ(store_->FindFolder(smith, u"a/b", &ab), S_OK);
  ASSERT_EQ(store_->FindFolder(store_->TopFolder(), u"C:\\Temp", &temp), S_OK);
  std::string bytes;
  ASSERT_EQ(store_->ReadMessage(ab, "1736154000.M1P1Q1.host", &bytes), S_OK);
  EXPECT_EQ(bytes, kMessage);
  // The same name cannot be made again in the other form.
  FolderId again = kNoFolder;
  // The comparison is made on decoded names, so a folder stored in the older form blocks a new one
  // whose directory name would differ.
  EXPECT_EQ(store_->CreateFolder(store_->TopFolder(), u"mr. smith", &again), kCollision);
  EXPECT_EQ(again, smith);
  // A rename writes the folder and those below it in the current form.
  ASSERT_EQ(store_->RenameFolder(smith, kNoFolder, u"Mrs. Smith"), S_OK);
  // Just the renamed part of the path changes its form here. The child's own part is still
  // "a&AC8-b" until that folder is renamed itself.
  EXPECT_TRUE(Exists(folder_ + "/.Mrs\\2e Smith.a&AC8-b/cur/1736154000.M1P1Q1.host:2,S"));
  // Giving a folder the name it already has is accepted and not a collision with itself; its
  // directory goes from "a&AC8-b" to "a\2fb", and the message below stays readable by the same id.
  ASSERT_EQ(store_->RenameFolder(ab, kNoFolder, u"a/b"), S_OK);
  EXPECT_TRUE(Exists(folder_ + "/.Mrs\\2e Smith.a\\2fb/cur/1736154000.M1P1Q1.host:2,S"));
  ASSERT_EQ(store_->ReadMessage(ab, "1736154000.M1P1Q1.host", &bytes), S_OK);
}

TEST_F(MaildirStoreTest, DeletingAFolderTakesItsContentsOnlyWhenAskedTo) {
  FolderId parent = kNoFolder;
  FolderId child = kNoFolder;
  ASSERT_EQ(store_->CreateFolder(store_->TopFolder(), u"Old", &parent), S_OK);
  ASSERT_EQ(store_->CreateFolder(parent, u"Older", &child), S_OK);
  const std::string name = Write(child);
  // The property gives the child an entry in the database as well as a file, so the deletion has
  // both kinds of data to deal with.
  ASSERT_EQ(store_->SetProperties({child, name}, {{0x80000003u, "x"}}), S_OK);

  // The two refusals differ: the parent holds a subfolder, the child holds a message.
  EXPECT_EQ(store_->DeleteFolder(parent, false), kHasFolders);
  EXPECT_EQ(store_->DeleteFolder(child, false), kHasMessages);
  // A failure part-way puts back what had moved.
  InjectStoreFault("rename", 2);
  EXPECT_EQ(store_->DeleteFolder(parent, true), kDiskError);
  EXPECT_TRUE(Exists(folder_ + "/.Old/cur"));
  EXPECT_TRUE(Exists(folder_ + "/.Old.Older/cur"));
  // Here the failure is in the database step, and the directories and the message must still be in
  // place afterwards. Each fault goes off once, which is why the later read and deletion succeed.
  InjectStoreFault("database", 1);
  EXPECT_EQ(store_->DeleteFolder(parent, true), kDiskError);
  EXPECT_TRUE(Exists(folder_ + "/.Old.Older/cur"));
  std::string bytes;
  EXPECT_EQ(store_->ReadMessage(child, name, &bytes), S_OK);

  ASSERT_EQ(store_->DeleteFolder(parent, true), S_OK);
  EXPECT_FALSE(Exists(folder_ + "/.Old"));
  EXPECT_FALSE(Exists(folder_ + "/.Old.Older"));
  // Nothing of the deleted folders may be left in tmp/ once the call has succeeded.
  EXPECT_EQ(FilesIn(folder_ + "/tmp"), std::vector<std::string>());
  FolderInfo info;
  EXPECT_EQ(store_->GetFolder(child, &info), kNotFound);
  // A folder made again under the old name is a new folder.
  FolderId remade = kNoFolder;
  // Ids are not handed out again, so an id a caller kept for the deleted folder cannot come to
  // mean its successor.
  ASSERT_EQ(store_->CreateFolder(store_->TopFolder(), u"Old", &remade), S_OK);
  EXPECT_NE(remade, parent);
}

TEST_F(MaildirStoreTest, MessagesAreWholeFilesInCurWithTheirFlagsInTheName) {
  const FolderId inbox = store_->InboxFolder();
  // Flags are given as "SF" but stored in alphabetical order as "FS". A message without flags
  // still gets the ending ":2,".
  const std::string first = Write(inbox, kMessage, "SF");
  const std::string second = Write(inbox, "Subject: two\r\n\r\nbody\r\n");
  EXPECT_EQ(FilesIn(folder_ + "/cur"), (std::vector<std::string>{first + ":2,FS", second + ":2,"}));
  EXPECT_EQ(FilesIn(folder_ + "/tmp"), std::vector<std::string>());
  EXPECT_EQ(ReadFile(folder_ + "/cur/" + first + ":2,FS"), kMessage);

  std::vector<MessageInfo> messages;
  ASSERT_EQ(store_->ListMessages(inbox, &messages), S_OK);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].unique_name, first);
  EXPECT_EQ(messages[0].flags, "FS");
  // sizeof counts the literal's closing NUL, which is not part of the message.
  EXPECT_EQ(messages[0].size, sizeof kMessage - 1);
  EXPECT_FALSE(messages[0].is_new);
  EXPECT_EQ(messages[1].unique_name, second);
  FolderInfo info;
  ASSERT_EQ(store_->GetFolder(inbox, &info), S_OK);
  EXPECT_EQ(info.message_count, 2u);
  // A message is unread when it lacks the S flag. The first has it and the second does not, so two
  // messages give one unread.
  EXPECT_EQ(info.unread_count, 1u);

  // The new flags replace the old set and change the file's name, but not the unique name the
  // caller holds.
  ASSERT_EQ(store_->SetFlags(inbox, second, "S"), S_OK);
  EXPECT_TRUE(Exists(folder_ + "/cur/" + second + ":2,S"));
  EXPECT_EQ(store_->SetFlags(inbox, second, "X"), kInvalidParameter);
  EXPECT_EQ(store_->SetFlags(inbox, "no.such", "S"), kNotFound);

  std::string bytes;
  ASSERT_EQ(store_->ReadMessage(inbox, first, &bytes), S_OK);
  EXPECT_EQ(bytes, kMessage);
  ASSERT_EQ(store_->DeleteMessage(inbox, first), S_OK);
  EXPECT_EQ(store_->ReadMessage(inbox, first, &bytes), kNotFound);
  EXPECT_EQ(store_->DeleteMessage(inbox, first), kNotFound);
  // A name with path parts is treated as one that matches no message, so it does not lead out of
  // the folder.
  EXPECT_EQ(store_->ReadMessage(inbox, "../../etc/passwd", &bytes), kNotFound);
}

TEST_F(MaildirStoreTest, AReplacementKeepsTheNameAndPropertiesAndTakesTheNewBytesWhole) {
  const FolderId inbox = store_->InboxFolder();
  const std::string name = Write(inbox, kMessage, "S");
  // The length is given because the value starts with a NUL byte, which would otherwise end the
  // string at once. Both bytes must come back.
  ASSERT_EQ(store_->SetProperties({inbox, name}, {{0x80010102u, std::string("\0\1", 2)}}), S_OK);
  MessageInfo before;
  ASSERT_EQ(store_->GetMessageInfo(inbox, name, &before), S_OK);

  std::string replaced;
  // Passing the existing unique name replaces that message. The file goes from ":2,S" to ":2,FS",
  // and the single entry expected in cur/ shows that the old file did not stay beside it.
  ASSERT_EQ(store_->WriteMessage(inbox, "Subject: changed\r\n\r\nnew\r\n", "FS", name, &replaced), S_OK);
  EXPECT_EQ(replaced, name);
  EXPECT_EQ(FilesIn(folder_ + "/cur"), std::vector<std::string>{name + ":2,FS"});
  std::string bytes;
  ASSERT_EQ(store_->ReadMessage(inbox, name, &bytes), S_OK);
  EXPECT_EQ(bytes, "Subject: changed\r\n\r\nnew\r\n");
  MessageInfo after;
  ASSERT_EQ(store_->GetMessageInfo(inbox, name, &after), S_OK);
  // The creation time belongs to the message and not to its latest bytes, so a replacement must
  // not make it look newly arrived.
  EXPECT_EQ(after.created_filetime, before.created_filetime);
  std::vector<SideProperty> properties;
  ASSERT_EQ(store_->GetProperties({inbox, name}, &properties), S_OK);
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0].value, std::string("\0\1", 2));
  // Replacing a message that does not exist is an error; it does not turn into a new message.
  EXPECT_EQ(store_->WriteMessage(inbox, kMessage, "", "missing.name", &replaced), kNotFound);
}

TEST_F(MaildirStoreTest, AFailedWriteLeavesNothingBehindAndTheOldMessageAsItWas) {
  const FolderId inbox = store_->InboxFolder();
  const std::string name = Write(inbox, kMessage, "S");
  // Each step is made to fail for a new message, for a replacement with the same flags and for one
  // with new flags. The fault is armed again before each call because it goes off once.
  for (const char* step : {"write", "flush", "rename"}) {
    InjectStoreFault(step, 1);
    std::string written;
    EXPECT_EQ(store_->WriteMessage(inbox, "new bytes", "", {}, &written), kDiskError) << step;
    InjectStoreFault(step, 1);
    EXPECT_EQ(store_->WriteMessage(inbox, "new bytes", "S", name, &written), kDiskError) << step;
    // With new flags the replacement takes two renames: either may fail.
    InjectStoreFault(step, step == std::string("rename") ? 2 : 1);
    EXPECT_EQ(store_->WriteMessage(inbox, "new bytes", "FS", name, &written), kDiskError) << step;
    // The call above failed the second rename, after the first had been done; this one fails the
    // first. Both must end with the old bytes under the old flags.
    if (step == std::string("rename")) {
      InjectStoreFault(step, 1);
      EXPECT_EQ(store_->WriteMessage(inbox, "new bytes", "FS", name, &written), kDiskError) << step;
    }
    // Checked after all the failures of a step: no temporary file is left, and cur/ holds the one
    // old message with its S flag.
    EXPECT_EQ(FilesIn(folder_ + "/tmp"), std::vector<std::string>()) << step;
    EXPECT_EQ(FilesIn(folder_ + "/cur"), std::vector<std::string>{name + ":2,S"}) << step;
    std::string bytes;
    ASSERT_EQ(store_->ReadMessage(inbox, name, &bytes), S_OK);
    EXPECT_EQ(bytes, kMessage) << step;
  }
  // When the file cannot be removed, the deletion reports it and the message keeps its name and
  // flags.
  InjectStoreFault("remove", 1);
  EXPECT_EQ(store_->DeleteMessage(inbox, name), kDiskError);
  EXPECT_EQ(FilesIn(folder_ + "/cur"), std::vector<std::string>{name + ":2,S"});
}

TEST_F(MaildirStoreTest, SidePropertiesAndNamedIdsLastAndBelongToTheirOwner) {
  const FolderId inbox = store_->InboxFolder();
  const std::string name = Write(inbox);
  const GUID set = {0x00020329, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  USHORT by_name = 0;
  USHORT by_number = 0;
  // A lookup without the create flag must not use up an id: the first one actually made is still
  // 0x8000, and the next is 0x8001.
  EXPECT_EQ(store_->NamedPropertyId({set, true, 0, u"Keywords"}, false, &by_name), kNotFound);
  ASSERT_EQ(store_->NamedPropertyId({set, true, 0, u"Keywords"}, true, &by_name), S_OK);
  ASSERT_EQ(store_->NamedPropertyId({set, false, 0x8501, u""}, true, &by_number), S_OK);
  EXPECT_EQ(by_name, 0x8000);
  EXPECT_EQ(by_number, 0x8001);
  // A property tag has the id in its upper 16 bits and the type in the lower: 0x8000 and 0x001F
  // make 0x8000001F.
  const ULONG tag = (static_cast<ULONG>(by_name) << 16) | 0x001F;
  // The owner is chosen by what is filled in: folder and name mean a message, a folder alone means
  // that folder, and neither means the store. A name without a folder is refused. Setting a tag
  // that is already there replaces its value.
  ASSERT_EQ(store_->SetProperties({inbox, name}, {{tag, "k"}, {0x67F00003u, "mark"}}), S_OK);
  ASSERT_EQ(store_->SetProperties({inbox, {}}, {{0x36010003u, "folder"}}), S_OK);
  ASSERT_EQ(store_->SetProperties({}, {{0x35E00102u, "store"}}), S_OK);
  ASSERT_EQ(store_->SetProperties({inbox, name}, {{tag, "changed"}}), S_OK);
  EXPECT_EQ(store_->SetProperties({inbox, "missing.name"}, {{tag, "x"}}), kNotFound);
  EXPECT_EQ(store_->SetProperties({kNoFolder, name}, {{tag, "x"}}), kInvalidParameter);

  Reopen();
  USHORT again = 0;
  ASSERT_EQ(store_->NamedPropertyId({set, true, 0, u"Keywords"}, true, &again), S_OK);
  EXPECT_EQ(again, by_name);
  // String names are matched by exact case, unlike folder names, so "keywords" is not "Keywords".
  EXPECT_EQ(store_->NamedPropertyId({set, true, 0, u"keywords"}, false, &again), kNotFound);
  PropertyName named;
  ASSERT_EQ(store_->NamedPropertyName(by_number, &named), S_OK);
  EXPECT_FALSE(named.is_string);
  EXPECT_EQ(named.id, 0x8501);
  EXPECT_EQ(named.set, set);

  std::vector<SideProperty> properties;
  ASSERT_EQ(store_->GetProperties({inbox, name}, &properties), S_OK);
  ASSERT_EQ(properties.size(), 2u);
  // Properties come back in tag order: 0x67F00003 comes before 0x8000001F, although it was set
  // second.
  EXPECT_EQ(properties[0].tag, 0x67F00003u);
  EXPECT_EQ(properties[1].value, "changed");
  ASSERT_EQ(store_->GetProperties({inbox, {}}, &properties), S_OK);
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0].value, "folder");
  ASSERT_EQ(store_->GetProperties({}, &properties), S_OK);
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0].value, "store");

  // The second tag was never set; asking to delete it is not an error.
  ASSERT_EQ(store_->DeleteProperties({inbox, name}, {tag, 0x10000003u}), S_OK);
  ASSERT_EQ(store_->GetProperties({inbox, name}, &properties), S_OK);
  EXPECT_EQ(properties.size(), 1u);
  // Two properties in one call are stored together or not at all. The count stays at 1, so neither
  // "a" nor "b" was kept.
  InjectStoreFault("database", 1);
  EXPECT_EQ(store_->SetProperties({inbox, name}, {{tag, "a"}, {0x0E070003u, "b"}}), kDiskError);
  ASSERT_EQ(store_->GetProperties({inbox, name}, &properties), S_OK);
  EXPECT_EQ(properties.size(), 1u);
  // The properties go with their message: asking for them now is not found, and not an empty list.
  ASSERT_EQ(store_->DeleteMessage(inbox, name), S_OK);
  EXPECT_EQ(store_->GetProperties({inbox, name}, &properties), kNotFound);
}

TEST_F(MaildirStoreTest, MailDeliveredByAnotherProgramIsReadAsItStands) {
  const FolderId inbox = store_->InboxFolder();
  // A delivery agent's name (with Dovecot's size field) in new/, and one
  // already seen in cur/; dot files and folders are not messages.
  WriteFile(folder_ + "/new/1736154000.V801I5M9.mail01,S=40", "Subject: delivered\r\n\r\nA delivered one.\r\n");
  WriteFile(folder_ + "/cur/1736150000.V801I4M1.mail01:2,RS", "Subject: seen\r\n\r\nold\r\n");
  WriteFile(folder_ + "/cur/.hidden", "x");
  mkdir((folder_ + "/cur/subdir").c_str(), 0700);
  std::vector<MessageInfo> messages;
  ASSERT_EQ(store_->ListMessages(inbox, &messages), S_OK);
  ASSERT_EQ(messages.size(), 2u);
  // The list is in order of arrival across cur/ and new/: 1736150000 comes before 1736154000,
  // whichever folder holds the file.
  EXPECT_EQ(messages[0].unique_name, "1736150000.V801I4M1.mail01");
  EXPECT_EQ(messages[0].flags, "RS");
  // Without a ":2," ending, the whole file name is the unique name, including the ",S=40" field,
  // whose S is not a flag.
  EXPECT_EQ(messages[1].unique_name, "1736154000.V801I5M9.mail01,S=40");
  EXPECT_TRUE(messages[1].is_new);
  EXPECT_EQ(messages[1].flags, "");
  // The time comes from the name and not from the file, which was written just now: 1736154000
  // seconds, and M9 as 9000.
  EXPECT_EQ(messages[1].created_filetime, FileTimeFromUnix(1736154000, 9000));

  // Looking at the new one moves it to cur/ with its flags.
  ASSERT_EQ(store_->SetFlags(inbox, messages[1].unique_name, "S"), S_OK);
  EXPECT_TRUE(Exists(folder_ + "/cur/1736154000.V801I5M9.mail01,S=40:2,S"));
  EXPECT_EQ(FilesIn(folder_ + "/new"), std::vector<std::string>());

  // Another program renames a file behind the store's back.
  rename((folder_ + "/cur/1736150000.V801I4M1.mail01:2,RS").c_str(),
         (folder_ + "/cur/1736150000.V801I4M1.mail01:2,FRS").c_str());
  std::string bytes;
  // The store last saw this message under the ending ":2,RS". It has to find the file again by its
  // unique name and take the flags from the name it has now.
  ASSERT_EQ(store_->ReadMessage(inbox, "1736150000.V801I4M1.mail01", &bytes), S_OK);
  EXPECT_EQ(bytes, "Subject: seen\r\n\r\nold\r\n");
  MessageInfo info;
  ASSERT_EQ(store_->GetMessageInfo(inbox, "1736150000.V801I4M1.mail01", &info), S_OK);
  EXPECT_EQ(info.flags, "FRS");

  // A folder another program made (Dovecot's layout) is found.
  mkdir((folder_ + "/.Lists").c_str(), 0700);
  FolderId lists = kNoFolder;
  ASSERT_EQ(store_->FindFolder(store_->TopFolder(), u"Lists", &lists), S_OK);
  EXPECT_EQ(store_->ListMessages(lists, &messages), S_OK);
  EXPECT_TRUE(messages.empty());
  // The other program made the bare directory without cur/, new/ or tmp/. The store adds what is
  // missing instead of failing to list it.
  EXPECT_TRUE(Exists(folder_ + "/.Lists/cur"));
}

// Two programs (the scheduler and the real-time service) may rewrite one
// delivered message at the same moment: the one that finds the file already
// taken out of new/ by the other writes over the other's result instead of
// failing, and one file of the message stays.
TEST_F(MaildirStoreTest, TwoProgramsRewritingOneDeliveredMessageAtOnceBothSucceed) {
  // A second store on the same folder stands in for the other program; the two objects share just
  // what is on disk.
  std::unique_ptr<StoreBackend> other;
  ASSERT_EQ(OpenMaildirStore(folder_, StoreKind::kMailbox, false, &other), S_OK);
  const FolderId inbox = store_->InboxFolder();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string name = "17361540" + std::to_string(10 + round) + ".V801I5M9.mail01";
    WriteFile(folder_ + "/new/" + name, "Subject: delivered\r\n\r\nA delivered one.\r\n");
    // Both have seen the message in new/.
    std::vector<MessageInfo> seen;
    ASSERT_EQ(store_->ListMessages(inbox, &seen), S_OK);
    ASSERT_EQ(other->ListMessages(other->InboxFolder(), &seen), S_OK);
    // The barrier holds both threads until each is ready, so that the writes overlap. Each thread
    // has its own result element, read after the joins, so no lock is needed.
    std::barrier start(2);
    HRESULT results[2] = {E_FAIL, E_FAIL};
    const auto rewrite = [&](StoreBackend* store, int which) {
      start.arrive_and_wait();
      std::string written;
      results[which] =
          store->WriteMessage(store->InboxFolder(), "Subject: delivered\r\n\r\nrewritten\r\n", "S", name, &written);
    };
    std::thread first(rewrite, store_.get(), 0);
    std::thread second(rewrite, other.get(), 1);
    first.join();
    second.join();
    EXPECT_EQ(results[0], S_OK);
    EXPECT_EQ(results[1], S_OK);
    EXPECT_EQ(FilesIn(folder_ + "/new"), std::vector<std::string>());
    // Both write the same bytes and flags, so the outcome is the same whichever comes last.
    EXPECT_EQ(ReadFile(folder_ + "/cur/" + name + ":2,S"), "Subject: delivered\r\n\r\nrewritten\r\n");
  }
  // Twenty rounds with two writers each must leave 20 files, not 40.
  EXPECT_EQ(FilesIn(folder_ + "/cur").size(), 20u);
  EXPECT_EQ(FilesIn(folder_ + "/tmp"), std::vector<std::string>());
}

TEST_F(MaildirStoreTest, ADamagedSideFileIsAnErrorNotACrash) {
  // The store is closed first so that its database is not in use when it is overwritten. The 4096
  // equal bytes have no SQLite header, so opening must fail cleanly with no store returned.
  store_.reset();
  WriteFile(folder_ + "/store-side.sqlite", std::string(4096, '\x5a'));
  std::unique_ptr<StoreBackend> store;
  EXPECT_EQ(OpenMaildirStore(folder_, StoreKind::kMailbox, false, &store), kCorruptStore);
  EXPECT_EQ(store, nullptr);
}

TEST_F(MaildirStoreTest, ALargeFolderListsInArrivalOrder) {
  const FolderId inbox = store_->InboxFolder();
  constexpr int kCount = 10000;
  // Written as a delivery agent would, without the store.
  for (int i = 0; i < kCount; ++i) {
    // The seconds run from 1700000000 to 1700009999, all ten digits long, so the order of the
    // names is also the order of arrival. A directory need not return its files in that order; the
    // store has to sort them.
    const std::string name = std::to_string(1700000000 + i) + ".M000000P1Q1.fixture";
    WriteFile(folder_ + "/cur/" + name + (i % 2 ? ":2,S" : ":2,"), "Subject: " + std::to_string(i) + "\r\n\r\nx\r\n");
  }
  std::vector<MessageInfo> messages;
  ASSERT_EQ(store_->ListMessages(inbox, &messages), S_OK);
  ASSERT_EQ(messages.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(messages[i].unique_name, std::to_string(1700000000 + i) + ".M000000P1Q1.fixture");
  }
  FolderInfo info;
  ASSERT_EQ(store_->GetFolder(inbox, &info), S_OK);
  // Messages with an odd number carry the S flag, so half of the 10000, 5000, are unread.
  EXPECT_EQ(info.unread_count, static_cast<std::uint64_t>(kCount / 2));
  std::string bytes;
  ASSERT_EQ(store_->ReadMessage(inbox, messages[kCount - 1].unique_name, &bytes), S_OK);
  EXPECT_EQ(bytes, "Subject: 9999\r\n\r\nx\r\n");
}

// Collects what a watch reports, so that a test can wait for it. The callback may run on another
// thread, so the list is touched just under the mutex.
class NewMailRecorder {
 public:
  // The callback keeps a pointer to this object, so the recorder must outlive the watch it is
  // given to.
  NewMailCallback Callback() {
    return [this](FolderId folder, const std::string& name) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.emplace_back(folder, name);
      changed_.notify_all();
    };
  }
  // The deliveries seen once `count` arrived, or after a bounded wait.
  std::vector<std::pair<FolderId, std::string>> WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before waiting, so deliveries that came earlier are not missed and
    // WaitFor(0) returns at once with what has been seen. After ten seconds it returns what there
    // is, and the caller's size check fails instead of the test hanging.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<FolderId, std::string>> seen_;
};

TEST_F(MaildirStoreTest, TheWatchReportsEachDeliveryIntoNewUntilItIsRemoved) {
  const FolderId inbox = store_->InboxFolder();
  NewMailRecorder recorder;
  ULONG connection = 0;
  ASSERT_EQ(store_->Watch(inbox, recorder.Callback(), &connection), S_OK);
  EXPECT_NE(connection, 0u);
  // A delivery: written in tmp/, renamed into new/.
  WriteFile(folder_ + "/tmp/1736154000.V1I1M1.mx", kMessage);
  ASSERT_EQ(rename((folder_ + "/tmp/1736154000.V1I1M1.mx").c_str(), (folder_ + "/new/1736154000.V1I1M1.mx").c_str()),
            0);
  // The store's own writes go to cur/ and are no new mail.
  Write(inbox);
  WriteFile(folder_ + "/tmp/1736154001.V1I2M1.mx", kMessage);
  rename((folder_ + "/tmp/1736154001.V1I2M1.mx").c_str(), (folder_ + "/new/1736154001.V1I2M1.mx").c_str());
  const auto seen = recorder.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(inbox, std::string("1736154000.V1I1M1.mx")));
  EXPECT_EQ(seen[1].second, "1736154001.V1I2M1.mx");

  ASSERT_EQ(store_->Unwatch(connection), S_OK);
  // A connection can be removed once; after that its number is unknown.
  EXPECT_EQ(store_->Unwatch(connection), kNotFound);
  // No watch is active when this file arrives. It must reach neither the removed callback nor the
  // new watch, which reports just what comes after it was set.
  WriteFile(folder_ + "/new/1736154002.V1I3M1.mx", kMessage);
  // A second watch shows that events after the removal reach nobody else.
  NewMailRecorder later;
  ASSERT_EQ(store_->Watch(inbox, later.Callback(), &connection), S_OK);
  WriteFile(folder_ + "/new/1736154003.V1I4M1.mx", kMessage);
  ASSERT_EQ(later.WaitFor(1).size(), 1u);
  EXPECT_EQ(recorder.WaitFor(0).size(), 2u);
  // A store that closes with a watch left ends it.
  store_.reset();
}

TEST_F(MaildirStoreTest, ACallbackMayRemoveItsOwnWatch) {
  const FolderId inbox = store_->InboxFolder();
  std::mutex mutex;
  std::condition_variable done;
  ULONG connection = 0;
  // E_FAIL marks that the callback has not run yet, and the wait below tests for it. A callback
  // that finished before the wait began is therefore noticed too.
  HRESULT removed = E_FAIL;
  ASSERT_EQ(store_->Watch(
                inbox,
                [&](FolderId, const std::string&) {
                  std::lock_guard<std::mutex> lock(mutex);
                  // Called from inside the callback, Unwatch must not wait for that callback to
                  // finish, since it would be waiting for itself. The connection is already set,
                  // because the file is written after Watch has returned.
                  removed = store_->Unwatch(connection);
                  done.notify_all();
                },
                &connection),
            S_OK);
  WriteFile(folder_ + "/new/1736154000.V1I1M1.mx", kMessage);
  std::unique_lock<std::mutex> lock(mutex);
  done.wait_for(lock, std::chrono::seconds(10), [&] { return removed != E_FAIL; });
  EXPECT_EQ(removed, S_OK);
}

// Gives a file or folder the FILETIME as its read and write time.
void SetFileTimes(const std::string& path, ULONGLONG filetime) {
  // A FILETIME counts 100-nanosecond steps from 1601, and the constant is the distance to 1970. An
  // earlier time than that would wrap round, as the type is unsigned.
  const ULONGLONG since1970 = filetime - 116444736000000000ull;
  timespec times[2];
  // Ten million steps make a second, and the rest is turned into nanoseconds: 15000000 steps give
  // 1 second and 500000000 nanoseconds.
  times[0].tv_sec = static_cast<time_t>(since1970 / 10000000ull);
  times[0].tv_nsec = static_cast<long>(since1970 % 10000000ull) * 100;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(MaildirStoreTest, TemporaryFilesOfKilledWritersGoWhenTheyAreOlderThanADayAndAHalf) {
  // Ages are measured against this clock, so the file times below are set from its time and not
  // from the real one.
  ScopedVirtualClock clock;
  const ULONGLONG hour = 3600ull * 10000000ull;
  const ULONGLONG now = clock.clock().UtcFileTime();
  FolderId projects = kNoFolder;
  ASSERT_EQ(store_->CreateFolder(store_->TopFolder(), u"Projects", &projects), S_OK);
  const std::string projects_dir = folder_ + "/.Projects";
  const struct {
    std::string path;
    ULONGLONG age;
    bool directory;
    // The ages lie on both sides of the limit of 36 hours: 37 goes and 35 stays. A longer name
    // ending makes no difference, and a directory goes just when its name is of the staging form.
    bool stays;
  } entries[] = {
      {folder_ + "/tmp/1736154000.M1P9Q1.host", 37 * hour, false, false},
      {folder_ + "/tmp/1736154000.M2P9Q2.host", 35 * hour, false, true},
      {projects_dir + "/tmp/1736154000.M3P9Q3.host.0123456789abcdef", 100 * hour, false, false},
      {projects_dir + "/tmp/1736154000.M4P9Q4.host", 1 * hour, false, true},
      // A killed folder creation's staging folder goes; a folder of
      // another program stays.
      {folder_ + "/tmp/folder-00112233aabbccdd", 40 * hour, true, false},
      {folder_ + "/tmp/someone-elses", 40 * hour, true, true},
  };
  for (const auto& entry : entries) {
    if (entry.directory) {
      ASSERT_EQ(mkdir(entry.path.c_str(), 0700), 0);
      WriteFile(entry.path + "/inside", "x");
    } else {
      WriteFile(entry.path, "half a message");
    }
    // The time is set last, because making a file inside a directory updates the directory's own
    // time.
    SetFileTimes(entry.path, now - entry.age);
  }
  // The checks follow both a reopen and a listing of each folder, so the test does not fix which
  // of these does the cleaning.
  Reopen();
  std::vector<MessageInfo> messages;
  ASSERT_EQ(store_->ListMessages(store_->InboxFolder(), &messages), S_OK);
  ASSERT_EQ(store_->ListMessages(projects, &messages), S_OK);
  for (const auto& entry : entries) EXPECT_EQ(Exists(entry.path), entry.stays) << entry.path;

  // A day and a half later by the clock, the rest are stale too; the
  // messages themselves are untouched.
  const std::string kept = Write(projects);
  // The 129600000 milliseconds are 36 hours: the file of 35 hours is now 71 old and the one of 1
  // hour is 37, both past the limit. The other program's folder stays however old it gets.
  clock.clock().Advance(36 * 3600 * 1000ull);
  Reopen();
  ASSERT_EQ(store_->ListMessages(projects, &messages), S_OK);
  ASSERT_EQ(store_->ListMessages(store_->InboxFolder(), &messages), S_OK);
  EXPECT_FALSE(Exists(entries[1].path));
  EXPECT_FALSE(Exists(entries[3].path));
  EXPECT_TRUE(Exists(entries[5].path));
  ASSERT_EQ(store_->ListMessages(projects, &messages), S_OK);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].unique_name, kept);
}

TEST(PublicFolderStoreTest, PublicFoldersHoldMessagesInTheirTopFolder) {
  ScopedMachineRoot root;
  const std::string folder = PublicFolderStoreFolder(u"First Organization");
  std::unique_ptr<StoreBackend> store;
  ASSERT_EQ(OpenMaildirStore(folder, StoreKind::kPublicFolders, true, &store), S_OK);
  // Public folders have no virtual top: the top is a real folder that also serves as the inbox. It
  // takes messages in the root's own cur/, which a mailbox's top refuses.
  EXPECT_EQ(store->InboxFolder(), store->TopFolder());
  FolderId team = kNoFolder;
  ASSERT_EQ(store->CreateFolder(store->TopFolder(), u"Team", &team), S_OK);
  EXPECT_TRUE(Exists(folder + "/.Team/cur"));
  std::string name;
  ASSERT_EQ(store->WriteMessage(store->TopFolder(), kMessage, "", {}, &name), S_OK);
  EXPECT_TRUE(Exists(folder + "/cur/" + name + ":2,"));
  FolderInfo info;
  ASSERT_EQ(store->GetFolder(store->TopFolder(), &info), S_OK);
  EXPECT_EQ(info.message_count, 1u);
  EXPECT_EQ(info.subfolder_count, 1u);
}

TEST(MaildirFixtureTest, TheGeneratedMailboxesOpenWithTheirFoldersAndMessages) {
  ScopedMachineRoot root;
  ASSERT_TRUE(platform_test::MakeMaildirFixture(root.Path(), {"--users", "10", "--messages", "3"}));
  // User 10 lives on the second server, as the directory says.
  std::unique_ptr<StoreBackend> store;
  // The same user is looked for on both servers, so this also shows that the generator did not
  // make the mailbox twice.
  EXPECT_EQ(OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"user010"), StoreKind::kMailbox, false, &store), kNotFound);
  ASSERT_EQ(OpenMaildirStore(MailboxStoreFolder(u"MAIL02", u"user010"), StoreKind::kMailbox, false, &store), S_OK);
  ASSERT_EQ(OpenMaildirStore(MailboxStoreFolder(u"MAIL01", u"user002"), StoreKind::kMailbox, false, &store), S_OK);
  std::vector<FolderInfo> folders;
  ASSERT_EQ(store->ListFolders(store->TopFolder(), &folders), S_OK);
  std::vector<std::u16string> names;
  for (const FolderInfo& folder : folders) names.push_back(folder.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Deleted Items", u"Drafts", u"Inbox", u"Outbox", u"Sent Items"}));
  std::vector<MessageInfo> messages;
  ASSERT_EQ(store->ListMessages(store->InboxFolder(), &messages), S_OK);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_TRUE(messages[0].is_new);
  EXPECT_EQ(messages[1].flags, "S");
  std::string bytes;
  ASSERT_EQ(store->ReadMessage(store->InboxFolder(), messages[0].unique_name, &bytes), S_OK);
  // The display name contains a comma, which would separate two addresses in the header, so it has
  // to be in quotes.
  EXPECT_NE(bytes.find("To: \"Jones, Peter\" <user002@example.test>\r\n"), std::string::npos) << bytes;

  ASSERT_EQ(OpenMaildirStore(PublicFolderStoreFolder(u"First Organization"), StoreKind::kPublicFolders, false, &store),
            S_OK);
  FolderId announcements = kNoFolder;
  ASSERT_EQ(store->FindFolder(store->TopFolder(), u"Announcements", &announcements), S_OK);
  // The generated tree is nested: the one message checked lies in 2025, a folder below
  // Announcements.
  ASSERT_EQ(store->ListFolders(announcements, &folders), S_OK);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].name, u"2025");
  EXPECT_EQ(folders[0].message_count, 1u);
}

}  // namespace maildir_store_tests
