// Moving messages into archive files: the file chosen by the period of the
// received time and named after the owner, reused for later messages of the
// period, the folder path kept inside the file, the message gone from the
// mailbox and there once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapi/options/mapi_options.h"
#include "mapiactions/messages/message_save.h"
#include "mapiactions/tests/message_move_fixture.h"

namespace {

using message_move_test::Mime;

// Moves delivered messages into archive files and checks both ends of each move: the mailbox must
// have lost the message and the archive must hold it once. The set-up gives the session a mail
// owner, from whose name the default file names are built, and an empty set of file blocks that
// serves as the destination of the moves. A test delivers MIME text, opens it as a message and
// runs the move action with the message and the file blocks as a pair. The blocks are released
// before the archive files are read back through a store of their own.
class MessageArchiveTest : public message_move_test::MessageMoveFixture {
 protected:
  void SetUp() override {
    MessageMoveFixture::SetUp();
    const CVOKString name(u"Ann Lee");
    m_owner.AddDataItemCopy(&name, u"DisplayName", 1);
    // The block is a member handed over by address, so the session must not still list it when the
    // fixture object is destroyed; TearDown therefore takes it out again.
    m_session->AddSubBlock(&m_owner, 0, CString(u"MailObjectSource"));
    m_files = std::make_unique<CZIBVOKPSTFiles>();
  }
  void TearDown() override {
    // The order counts: the file blocks go while the session still stands, then the owner is
    // unlinked, and only then does the base class take the session down.
    m_files.reset();
    if (m_session != nullptr) m_session->RemoveSubBlock(&m_owner);
    MessageMoveFixture::TearDown();
  }

  static void ByQuarter(CZAVOKMapiMessageMoveToPSTFile& move) {
    // Type 1 is the archive chosen by period, which needs a time frame and a folder. The test of
    // the specific file leaves the type at its default.
    move.GetPSTType().SetValue(1);
    move.GetTimeFrame().SetValue(CZAVOKMapiMessageMoveToPSTFile::kQuarter);
    move.GetFolder().SetFullPath(CString(u"C:\\Archives"));
  }

  // How many messages with the Message-ID the archive file holds in the
  // folder of the path.
  int InArchive(const std::string& file, const std::vector<std::u16string>& path, const std::string& id) {
    std::unique_ptr<platform::StoreBackend> archive;
    // The path C:\Archives used by the action lies under drive_c of the test root. A file or
    // folder that cannot be opened gives -1, so a check for 0 also proves that both are there.
    if (platform::OpenArchiveStore(m_root.Path() + "/drive_c/Archives/" + file, false, &archive) != S_OK) return -1;
    platform::FolderId at = archive->TopFolder();
    for (const std::u16string& name : path) {
      // Each folder found becomes the parent of the next search, so the names must run from the
      // top folder downwards; an empty path stays at the top.
      if (archive->FindFolder(at, name, &at) != S_OK) return -1;
    }
    std::vector<platform::MessageInfo> messages;
    if (archive->ListMessages(at, &messages) != S_OK) return -1;
    int found = 0;
    for (const platform::MessageInfo& info : messages) {
      std::string bytes;
      // The opening bracket belongs to the search: "<april@" is not found in a message whose ID is
      // "<next-april@...>". A message that cannot be read is not counted.
      if (archive->ReadMessage(at, info.unique_name, &bytes) == S_OK &&
          bytes.find("<" + id + "@example.test>") != std::string::npos) {
        ++found;
      }
    }
    return found;
  }

  CVOKInfoBlock m_owner;
  std::unique_ptr<CZIBVOKPSTFiles> m_files;
};

TEST_F(MessageArchiveTest, MessagesGoToTheFileOfTheirQuarterKeepingTheirFolderPath) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  // March and January 2024 share a quarter, while the two Aprils share only the quarter's number
  // and differ in year. Four messages must therefore end in three files.
  const struct {
    const char* id;
    const char* date;
    const char* file;
  } cases[] = {
      {"march", "Fri, 15 Mar 2024 10:00:00 +0000", "Ann Lee 2024 Quarter 1.pst"},
      {"april", "Mon, 15 Apr 2024 10:00:00 +0000", "Ann Lee 2024 Quarter 2.pst"},
      {"january", "Mon, 08 Jan 2024 10:00:00 +0000", "Ann Lee 2024 Quarter 1.pst"},
      {"next-april", "Tue, 15 Apr 2025 10:00:00 +0000", "Ann Lee 2025 Quarter 2.pst"},
  };
  CZAVOKMapiMessageMoveToPSTFile move;
  ByQuarter(move);
  // One action object serves all four messages, so the file has to be worked out anew on each run
  // and not kept from the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CZIBVOKMapiMessage* message = MessageIn(inbox, Deliver(inbox, Mime(c.id, "Old news", c.date)));
    ASSERT_TRUE(move.RunWithSourceAndDestination(message, m_files.get())) << message_move_test::Codes(move);
    EXPECT_TRUE(message->GetEntryID().IsEmpty());
    EXPECT_EQ(CountWithId(inbox, c.id), 0);
  }
  // One block per period, found again by its key.
  EXPECT_EQ(m_files->GetSubBlockCount(), 3);
  // The key is made of the year and the quarter without the owner, unlike the file name, which
  // starts with the owner's name.
  ASSERT_NE(m_files->FindPSTFile(CString(u"Temp2024Quarter1")), nullptr);
  EXPECT_EQ(m_files->FindPSTFile(CString(u"Temp2024Quarter1"))->GetFullPath().GetCString(),
            CString(u"C:\\Archives\\Ann Lee 2024 Quarter 1.pst"));
  m_files.reset();
  for (const auto& c : cases) {
    EXPECT_EQ(InArchive(c.file, {u"Inbox"}, c.id), 1) << c.id << " in " << c.file;
  }
  EXPECT_EQ(InArchive("Ann Lee 2024 Quarter 2.pst", {u"Inbox"}, "march"), 0);
}

TEST_F(MessageArchiveTest, TheSpecificFileTakesEveryMessageUnlessItHasNoReceivedTime) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  CZAVOKMapiMessageMoveToPSTFile move;
  move.GetSpecificPSTFile().SetFullPath(CString(u"C:\\Archives\\All.pst"));
  CZIBVOKMapiMessage* message = MessageIn(inbox, Deliver(inbox, Mime("one", "One", "Mon, 06 Jan 2025 09:00:00 +0000")));
  ASSERT_TRUE(move.RunWithSourceAndDestination(message, m_files.get())) << message_move_test::Codes(move);
  ASSERT_NE(m_files->FindPSTFile(CString(u"TempPSTSpecific")), nullptr);

  // A later run logs on to the file afresh: its Inbox is there already and
  // is opened, not made again.
  m_files = std::make_unique<CZIBVOKPSTFiles>();
  CZIBVOKMapiMessage* later =
      MessageIn(inbox, Deliver(inbox, Mime("later", "Later", "Tue, 07 Jan 2025 09:00:00 +0000")));
  // A new action and a new set of blocks leave only the file on disk to connect this run with the
  // first.
  CZAVOKMapiMessageMoveToPSTFile laterRun;
  laterRun.GetSpecificPSTFile().SetFullPath(CString(u"C:\\Archives\\All.pst"));
  ASSERT_TRUE(laterRun.RunWithSourceAndDestination(later, m_files.get())) << message_move_test::Codes(laterRun);

  // A message from before 1982 has no valid received time: it stays.
  CZIBVOKMapiMessage* old = MessageIn(inbox, Deliver(inbox, Mime("old", "Old", "Thu, 01 Jan 1970 00:00:00 +0000")));
  CZAVOKMapiMessageMoveToPSTFile again;
  again.GetSpecificPSTFile().SetFullPath(CString(u"C:\\Archives\\All.pst"));
  EXPECT_FALSE(again.RunWithSourceAndDestination(old, m_files.get()));
  // The refusal must come before anything is taken from the mailbox, which the count after it
  // confirms.
  EXPECT_TRUE(again.HasErrorCode(16000128)) << message_move_test::Codes(again);
  EXPECT_EQ(CountWithId(inbox, "old"), 1);

  // A single object is no pair.
  CZAVOKMapiMessageMoveToPSTFile single;
  EXPECT_FALSE(single.Execute(old));
  EXPECT_TRUE(single.HasErrorCode(16000115));
  m_files.reset();
  EXPECT_EQ(InArchive("All.pst", {u"Inbox"}, "one"), 1);
  EXPECT_EQ(InArchive("All.pst", {u"Inbox"}, "later"), 1);
}

TEST_F(MessageArchiveTest, FileNamesFollowTheNamingOptionsAndStayInTheFolder) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  CZIBVOKMapiMessage* message =
      MessageIn(inbox, Deliver(inbox, Mime("named", "Named", "Wed, 15 May 2024 09:00:00 +0000")));
  // Frames 0, 1 and 2 turn May 2024 into "2024-05", "2024 Quarter 2" and "2024". Prefix and suffix
  // types are 0 for the owner, 1 for the custom text and 2 for none. An empty custom text adds no
  // stray space, a suffix already ending in .PST gets no second extension, and in "Lee: Ann/Sales"
  // the colon and the slash each become a space, hence the two spaces after "Lee".
  const struct {
    const char* what;
    DWORD frame;
    DWORD prefixType;
    const char16_t* prefix;
    DWORD suffixType;
    const char16_t* suffix;
    const char16_t* owner;
    const char16_t* path;  // null: refused with the code
    DWORD code;
  } cases[] = {
      {"owner and month", 0, 0, u"", 2, u"", u"Ann Lee", u"C:\\Archives\\Ann Lee 2024-05.pst", 0},
      {"year, no prefix", 2, 2, u"", 2, u"", u"Ann Lee", u"C:\\Archives\\2024.pst", 0},
      {"empty custom prefix", 1, 1, u"", 2, u"", u"Ann Lee", u"C:\\Archives\\2024 Quarter 2.pst", 0},
      {"suffix ends in .PST", 2, 2, u"", 1, u"archive.PST", u"Ann Lee", u"C:\\Archives\\2024 archive.PST", 0},
      {"owner suffix cleaned", 2, 2, u"", 0, u"", u"Lee: Ann/Sales", u"C:\\Archives\\2024 Lee  Ann Sales.pst", 0},
      {"owner without a name", 2, 0, u"", 2, u"", u"", nullptr, 16000128},
      {"unknown prefix type", 2, 7, u"", 2, u"", u"Ann Lee", nullptr, 16000115},
      {"unknown time frame", 5, 2, u"", 2, u"", u"Ann Lee", nullptr, 16000115},
      {"prefix leaving the folder", 2, 1, u"..\\..\\Windows\\x", 2, u"", u"Ann Lee", nullptr, 16000115},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CVOKString owner(c.owner);
    // The owner block is shared through the session, so its name is set again for every row;
    // otherwise the empty name of one row would spoil the next.
    m_owner.SetDataItemValue(CString(u"DisplayName"), &owner);
    CZAVOKMapiMessageMoveToPSTFile move;
    move.GetFolder().SetFullPath(CString(u"C:\\Archives"));
    move.GetPSTType().SetValue(1);
    move.GetTimeFrame().SetValue(c.frame);
    move.GetNamingPrefixType().SetValue(c.prefixType);
    move.GetCustomNamingPrefix() = CVOKString(c.prefix);
    move.GetNamingSuffixType().SetValue(c.suffixType);
    move.GetCustomNamingSuffix() = CVOKString(c.suffix);
    CString path;
    // Only the path is built here and nothing is moved, which is why one message can serve all
    // rows.
    const BOOL built = move.BuildPSTFileName(message, path);
    if (c.path != nullptr) {
      EXPECT_TRUE(built) << message_move_test::Codes(move);
      EXPECT_EQ(std::u16string(path.view()), std::u16string(c.path));
    } else {
      EXPECT_FALSE(built);
      EXPECT_TRUE(move.HasErrorCode(c.code)) << message_move_test::Codes(move);
    }
  }
}

}  // namespace
