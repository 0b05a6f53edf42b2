// Moving attachments out of stored messages: the file holds the exact
// bytes, the stored message loses the attachment and gains the notice with
// the link (as a real IMAP server serves it), and a move that cannot finish
// leaves the stored message as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "directory/objects/ad_object.h"
#include "infoblock/lookup/placeholders.h"
#include "mapi/options/mapi_options.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/tests/attachment_test_support.h"
#include "core/strings/literal.h"
#include "system/access/mail_properties.h"
#include "system/seams.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/mapi/store/store_backend.h"
#include "testsupport/private_dovecot.h"

namespace {

using attachment_test::BinaryBytes;
using attachment_test::MessageWithAttachment;
using attachment_test::ReadFile;
using mail_test::Codes;

// Each test delivers a message, opens its attachment, takes a move action from MakeMove and runs
// it. Run writes the attachment to a file in SavedFolder, replaces it in the message with a notice
// that links to the file, and stores the message. The results are read from the file and from the
// stored text, mostly after the block holding the open message has ended. The failing cases
// compare the stored text with a copy taken before, because a move has to finish as a whole or
// leave the message alone. The last test runs the same steps on an archive file in place of the
// mailbox.
class AttachmentMoveTest : public attachment_test::MoveFixture {};

TEST_F(AttachmentMoveTest, TheFileHoldsTheBytesAndTheMessageTheNoticeAndLink) {
  const std::string bytes = BinaryBytes(100 * 1024);
  const std::string name = Deliver(MessageWithAttachment("Quarterly", "Q1 report.xlsx", bytes));
  {
    // The open message lives only in this block, so it is closed again before the stored text is
    // read.
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    ASSERT_TRUE(move.Run(attached.attachment, FALSE)) << Codes(move);
  }
  EXPECT_EQ(ReadFile(SavedFolder() + "/Q1 report.xlsx"), bytes);
  const std::string stored = Stored(name);
  // The notice names the file too, so only the header parameter shows whether the attachment is
  // still there.
  EXPECT_EQ(stored.find("filename=\"Q1 report.xlsx\""), std::string::npos) << stored;
  // The first Base64 line must be gone as well: dropping the header but leaving the content would
  // not be enough.
  EXPECT_EQ(stored.find(attachment_test::Base64(bytes).substr(0, 76)), std::string::npos);
  const std::u16string plain = StoredPlainBody(name);
  EXPECT_NE(plain.find(u"The report is attached."), std::u16string::npos) << CString(plain).ToUtf8();
  EXPECT_NE(plain.find(u"Attachments of this message were moved or removed by Mail Steward:"), std::u16string::npos)
      << CString(plain).ToUtf8();
  EXPECT_NE(plain.find(u"The attachment Q1 report.xlsx was moved to"), std::u16string::npos) << CString(plain).ToUtf8();
  // The link holds the Windows form of the folder, not the path under which the test reads the
  // file.
  EXPECT_NE(plain.find(u"file://" + SavedFolderWindows() + u"Q1 report.xlsx"), std::u16string::npos)
      << CString(plain).ToUtf8();
  // The headers stay.
  EXPECT_EQ(stored.substr(0, stored.find("MIME-Version")),
            MessageWithAttachment("Quarterly", "", "").substr(0, stored.find("MIME-Version")));
}

TEST_F(AttachmentMoveTest, ARealImapServerServesTheMessageWithoutTheAttachment) {
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot-imapd is not installed";
  const std::string bytes = BinaryBytes(20000);
  const std::string name = Deliver(MessageWithAttachment("Served", "served.pdf", bytes));
  {
    // The move is finished and the message closed before the server is started on the store.
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    ASSERT_TRUE(move.Run(attached.attachment, FALSE)) << Codes(move);
  }
  auto server = Serve();
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(server->Error(), "");
  std::string failure;
  // The index 1 picks the first message of the Inbox, the one delivered above; the empty command
  // fetches its text.
  const std::string fetched = server->Imap("INBOX/;MAILINDEX=1", "", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_NE(fetched.find("Subject: Served"), std::string::npos) << fetched;
  EXPECT_EQ(fetched.find("filename=\"served.pdf\""), std::string::npos) << fetched;
  EXPECT_NE(fetched.find("The attachment served.pdf was moved to"), std::string::npos) << fetched;
  EXPECT_NE(fetched.find("served.pdf"), std::string::npos);
  // BODYSTRUCTURE is the server's own reading of the MIME parts. It holds no body text, so the
  // name in the notice cannot turn up here and the bare name can be searched for.
  const std::string structure = server->Imap("INBOX", "FETCH 1 BODYSTRUCTURE", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(structure.find("served.pdf"), std::string::npos) << structure;
  EXPECT_EQ(ReadFile(SavedFolder() + "/served.pdf"), bytes);
}

TEST_F(AttachmentMoveTest, ADocumentMessageBecomesANoteAndThePaperclipListIsAddedOnce) {
  // With this option the move adds a list of the linked files as an attachment, so that the
  // message keeps its paperclip.
  m_options.GetKeepPaperclipIcon().SetValue(TRUE);
  // The second part goes in by replacing the six characters of the closing boundary --b1-- with
  // the new part and the same boundary again.
  std::string mime = MessageWithAttachment("Doc", "one.doc", "first");
  // A second attachment, and the class of a document message.
  mime.replace(mime.find("--b1--"), 6,
               "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
               "filename=\"two.doc\"\r\n\r\nsecond\r\n--b1--");
  const std::string name = Deliver(mime);
  {
    CZIBVOKMapiMessage document;
    Open(name, document);
    // This is the MAPI tag of the message class: property 0x001A with type 0x001F, a Unicode
    // string.
    CZIBVOKMapiProp messageClass(0x001A001F);
    const CVOKStringLiteral value(u"IPM.Document.Word.Document.8");
    messageClass.GetValueHolder().SetFrom(&value);
    CZAVOKMapiObjectPropWrite write;
    ASSERT_TRUE(write.RunWithSourceAndDestination(&messageClass, &document)) << Codes(write);
    CZAVOKMapiMessageSaveChanges save;
    // The class has to be stored here, because the moves below work on a message opened anew.
    ASSERT_TRUE(save.Execute(&document)) << Codes(save);
  }
  CZIBVOKMapiMessage message;
  message.SetParentLink(&m_mailbox);
  Open(name, message);
  CZAVOKMapiMessageAttachmentsGet get;
  ASSERT_TRUE(get.RunProcess(&message)) << Codes(get);
  // Both pointers are taken before the first move. The second is used after it, so a move must
  // leave the other entries of the list valid.
  CZIBVOKMapiAttachment* first = message.GetAttachments().GetAttachmentAt(0);
  CZIBVOKMapiAttachment* second = message.GetAttachments().GetAttachmentAt(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CZAVOKMapiAttachmentMove& move = MakeMove();
  ASSERT_TRUE(move.Run(first, FALSE)) << Codes(move);
  // The flag is set by the first move; the second move then has to do without adding another list.
  EXPECT_TRUE(message.GetPaperclipIconSet().GetValue());
  ASSERT_TRUE(move.Run(second, FALSE)) << Codes(move);
  EXPECT_EQ(ReadFile(SavedFolder() + "/one.doc"), "first");
  EXPECT_EQ(ReadFile(SavedFolder() + "/two.doc"), "second");
  const std::string stored = Stored(name);
  EXPECT_EQ(stored.find("filename=\"one.doc\""), std::string::npos);
  EXPECT_EQ(stored.find("filename=\"two.doc\""), std::string::npos);
  // This counts how often the name occurs, not how many attachments there are.
  size_t lists = 0;
  for (size_t at = stored.find("Linked Attachments.txt"); at != std::string::npos;
       at = stored.find("Linked Attachments.txt", at + 1)) {
    ++lists;
  }
  // One list attachment (its name may stand in two header parameters).
  EXPECT_GE(lists, 1u) << stored;
  // One list attachment gives 1 or 2, depending on whether the name stands in one header parameter
  // or two. Two lists that each name it twice would give 4.
  EXPECT_LE(lists, 2u) << stored;
  CZIBVOKMapiMessage reread;
  Open(name, reread);
  // The first successful move turns the document class into that of a plain note, read here from a
  // newly opened block.
  EXPECT_EQ(mail_test::Named(reread, u"MessageClass"), u"IPM.Note");
}

TEST_F(AttachmentMoveTest, AMoveThatCannotFinishLeavesTheStoredMessageAsItWas) {
  const std::string name = Deliver(MessageWithAttachment("Kept", "kept.doc", "kept bytes"));
  // The one snapshot serves all the failures below: a missing template twice, an emptied file and
  // missing options.
  const std::string before = Stored(name);
  // No notice template: nothing of the message changes.
  m_app.SetResourceFile(CString(u"QK Attachment Information Moved.dat"), CString(u""));
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    // The file is written before the template is needed, so this failure has a file to take back.
    EXPECT_FALSE(move.Run(attached.attachment, FALSE));
    EXPECT_TRUE(move.HasErrorCode(16000115)) << Codes(move);
  }
  EXPECT_EQ(Stored(name), before);
  // The file it wrote is gone again.
  EXPECT_FALSE(std::filesystem::exists(SavedFolder() + "/kept.doc"));
  // A file that was there before the move stays.
  { std::ofstream(SavedFolder() + "/kept.doc", std::ios::binary) << "kept bytes"; }
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    EXPECT_FALSE(move.Run(attached.attachment, FALSE));
  }
  // Only a file that the move created itself is removed on failure. This one has the same name and
  // the same bytes but was there first.
  EXPECT_EQ(ReadFile(SavedFolder() + "/kept.doc"), "kept bytes");
  EXPECT_EQ(Stored(name), before);
  // The file of an earlier interrupted write (no bytes) counts as missing:
  // the attachment stays.
  RestoreTemplates();
  // The file of the step before is removed, so that the save below writes a new one.
  std::filesystem::remove(SavedFolder() + "/kept.doc");
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    // The qualified name calls the save of the base class alone, without the rest of the move. The
    // test can then change the file before CompleteMove, the second half, runs.
    ASSERT_TRUE(move.CZAVOKMapiAttachmentSave::Execute(attached.attachment)) << Codes(move);
    // The file now exists with 0 bytes in place of the 10 of "kept bytes", so a check for its
    // existence alone would let the attachment go.
    std::filesystem::resize_file(SavedFolder() + "/kept.doc", 0);
    EXPECT_FALSE(move.CompleteMove(attached.attachment));
  }
  EXPECT_EQ(Stored(name), before);
  // Without the server's options the move stops before the attachment goes.
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    // The options are reached through this link, so cutting it leaves the move without them.
    move.SetParentLink(nullptr);
    EXPECT_FALSE(move.Run(attached.attachment, FALSE));
  }
  EXPECT_EQ(Stored(name), before);
}

TEST_F(AttachmentMoveTest, AMoveOfAnAlreadyStoredFileStillLinksToIt) {
  std::filesystem::create_directories(SavedFolder());
  { std::ofstream(SavedFolder() + "/same.doc", std::ios::binary) << "same bytes"; }
  // The attachment has the name and the ten bytes of the file already in the folder.
  const std::string name = Deliver(MessageWithAttachment("Again", "same.doc", "same bytes"));
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    // The equal file counts as the stored copy, so the move goes on to the notice and the removal
    // and does not fail on the name.
    ASSERT_TRUE(move.Run(attached.attachment, FALSE)) << Codes(move);
  }
  EXPECT_EQ(Stored(name).find("filename=\"same.doc\""), std::string::npos);
  EXPECT_NE(StoredPlainBody(name).find(u"same.doc"), std::u16string::npos);
}

TEST_F(AttachmentMoveTest, NamesFromMailCannotAddLinksOrPlaceholdersToTheNotice) {
  // The names hold a link field, a placeholder and a control word of rich text. The backslashes
  // are read twice, by C++ and then as a quoted MIME string: the last name reaches the message
  // header as a{\\par}b.doc and is read as a{\par}b.doc.
  const struct {
    const char* attachmentName;
  } kCases[] = {
      {"x&#HYPERLINK\\\"http://evil.example/\\\";.doc"},
      {"<%Resource=15000299%>.doc"},
      {"a{\\\\par}b.doc"},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.attachmentName);
    const std::string name = Deliver(MessageWithAttachment("Hostile", entry.attachmentName, "bytes"));
    {
      Attached attached = OpenFirstAttachment(name);
      ASSERT_NE(attached.attachment, nullptr);
      CZAVOKMapiAttachmentMove& move = MakeMove();
      ASSERT_TRUE(move.Run(attached.attachment, FALSE)) << Codes(move);
    }
    const std::string stored = Stored(name);
    // The address must be missing from the whole stored message, headers and bodies alike.
    EXPECT_EQ(stored.find("http://evil.example"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("RE:%"), std::string::npos) << stored;
    const std::u16string plain = StoredPlainBody(name);
    // The notice itself has to be there, so an odd name does not cost the message its notice.
    EXPECT_NE(plain.find(u"was moved to"), std::u16string::npos) << CString(plain).ToUtf8();
    // The name is expanded once: what is left of it after the file name's
    // cleaning stands in the notice as it was written.
    if (std::string_view(entry.attachmentName).starts_with("<%")) {
      // Windows allows neither < nor > in a file name, so the cleaning breaks the marks and leaves
      // %Resource=15000299% as plain text. If the name were expanded as a placeholder, this text
      // would be gone.
      EXPECT_NE(plain.find(u"%Resource=15000299%"), std::u16string::npos) << CString(plain).ToUtf8();
    }
  }
}

// Names without extension are attachments like any other: listed, moved
// under their own name; one whose name leaves no file name fails with its
// error and stays in the message.
TEST_F(AttachmentMoveTest, AttachmentsWithoutExtensionAreMovedLikeAnyOther) {
  const struct {
    const char* fileName;
    const char* storedAs;  // a device name is kept from being one
  } kCases[] = {{"README", "README"}, {"Makefile", "Makefile"}, {"con", "_con"}};
  // Windows keeps the name con for a device in any letter case, hence the underscore in the
  // expected file name.
  for (const auto& [fileName, storedAs] : kCases) {
    SCOPED_TRACE(fileName);
    const std::string bytes = BinaryBytes(3000);
    const std::string name = Deliver(MessageWithAttachment("No extension", fileName, bytes));
    {
      Attached attached = OpenFirstAttachment(name);
      ASSERT_NE(attached.attachment, nullptr) << "the attachment is listed";
      CZAVOKMapiAttachmentMove& move = MakeMove();
      ASSERT_TRUE(move.Run(attached.attachment, FALSE)) << Codes(move);
    }
    EXPECT_EQ(ReadFile(SavedFolder() + "/" + storedAs), bytes);
    // The message held the name as it was sent, so the search uses fileName and not storedAs.
    EXPECT_EQ(Stored(name).find(std::string("filename=\"") + fileName + "\""), std::string::npos);
    EXPECT_NE(StoredPlainBody(name).find(u"was moved to"), std::u16string::npos);
  }
  // A name that names no file moves under a name of its own, inside the
  // folder.
  const std::string name = Deliver(MessageWithAttachment("Dots", "..", "bytes"));
  {
    Attached attached = OpenFirstAttachment(name);
    ASSERT_NE(attached.attachment, nullptr) << "the attachment is listed";
    CZAVOKMapiAttachmentMove& move = MakeMove();
    EXPECT_TRUE(move.Run(attached.attachment, FALSE)) << Codes(move);
  }
  // With nothing usable left of the name, the file is stored as "Attachment".
  EXPECT_EQ(ReadFile(SavedFolder() + "/Attachment"), "bytes");
  EXPECT_NE(StoredPlainBody(name).find(u"was moved to"), std::u16string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(SavedFolder()).parent_path() / "bytes"));
}

}  // namespace

namespace {

TEST_F(AttachmentMoveTest, AMoveOutOfAnArchiveFileWorksTheSame) {
  std::filesystem::create_directories(m_root.Path() + "/drive_c");
  std::unique_ptr<platform::StoreBackend> opened;
  // The flag true has the archive created, as the new root holds none; the folder for it is made
  // just before.
  ASSERT_EQ(platform::OpenArchiveStore(m_root.Path() + "/drive_c/archive.pst", true, &opened), S_OK);
  // The store is turned into a shared one because the message site below holds it too, next to the
  // test's own use of it.
  std::shared_ptr<platform::StoreBackend> archive = std::move(opened);
  platform::FolderId folder = archive->InboxFolder();
  // An archive may come without an Inbox; the message then goes into its top folder.
  if (folder == platform::kNoFolder) folder = archive->TopFolder();
  const std::string bytes = BinaryBytes(30000);
  std::string name;
  ASSERT_EQ(archive->WriteMessage(folder, MessageWithAttachment("Archived", "archived.xlsx", bytes), "", {}, &name),
            S_OK);
  {
    CZIBVOKMapiMessage message;
    message.SetParentLink(&m_mailbox);
    platform::StoreMessageSite site;
    site.store = archive;
    site.folder = folder;
    site.unique_name = name;
    // The entry id joins the archive's own store id with the folder, so the opened message belongs
    // to the archive and not to the fixture's mailbox.
    site.folder_entry_id = platform::MakeFolderEntryId(archive->StoreGuid(), folder);
    LPMESSAGE mapiMessage = nullptr;
    // The message is opened with MAPI_MODIFY, since the move has to store its changes.
    ASSERT_EQ(platform::OpenStoreMessage(site, MAPI_MODIFY, &mapiMessage), S_OK);
    ASSERT_TRUE(message.GetMessageInterface().QueryInterfaceFrom(mapiMessage, TRUE));
    CZAVOKMapiMessageAttachmentsGet get;
    ASSERT_TRUE(get.RunProcess(&message)) << Codes(get);
    CZIBVOKMapiAttachment* attachment = message.GetAttachments().GetAttachmentAt(0);
    ASSERT_NE(attachment, nullptr);
    CZAVOKMapiAttachmentMove& move = MakeMove();
    ASSERT_TRUE(move.Run(attachment, FALSE)) << Codes(move);
  }
  EXPECT_EQ(ReadFile(SavedFolder() + "/archived.xlsx"), bytes);
  std::string stored;
  // The result is read through the archive, the store the message was written to.
  ASSERT_EQ(archive->ReadMessage(folder, name, &stored), S_OK);
  EXPECT_EQ(stored.find("filename=\"archived.xlsx\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("The attachment archived.xlsx was moved to"), std::string::npos) << stored;
}

}  // namespace
