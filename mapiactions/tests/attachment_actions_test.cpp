// The smaller attachment actions on stored messages: create, copy, fill
// from a file, add a file, delete for good and delete with a notice.
#include "mapiactions/attachments/attachment_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/strings/literal.h"
#include "mapiactions/tests/attachment_test_support.h"

namespace {

using attachment_test::BinaryBytes;
using attachment_test::MessageWithAttachment;
using attachment_test::ReadFile;
using mail_test::Codes;

// The tests run one attachment action at a time on messages delivered to a store and judge the
// result by the stored text or by a newly opened message block. Create, copy and add change just
// the open message, so a test has to run CZAVOKMapiMessageSaveChanges before the store shows
// anything. CZAVOKMapiAttachmentDelete saves by itself, while CZAVOKMapiAttachmentDeletePermanent
// leaves that to its caller. Refused calls are checked by their error code.
class AttachmentActionsTest : public attachment_test::MoveFixture {
 protected:
  // A file of the machine root with the bytes; its block.
  void MakeFile(const std::string& leaf, const std::string& bytes, CZIBVOKFile& file) {
    { std::ofstream(SavedFolder() + "/" + leaf, std::ios::binary) << bytes; }
    // The stream above is a temporary, so the file is closed and its bytes are written out before
    // any action reads it. The block gets the Windows form of the path the stream wrote to.
    file.SetFullPath(CString((SavedFolderWindows() + attachment_test::Widened(leaf)).c_str()));
  }
  // The number of attachments the stored message lists.
  int ListedAttachments(const std::string& name) {
    // A new block is opened, so the count comes from the store and not from a block the test has
    // changed in memory.
    CZIBVOKMapiMessage message;
    Open(name, message);
    CZAVOKMapiMessageAttachmentsGet get;
    EXPECT_TRUE(get.RunProcess(&message)) << Codes(get);
    // The list gives null past its last entry, which ends the loop: with two attachments, indexes
    // 0 and 1 are found, 2 is null and the count is 2.
    int count = 0;
    while (message.GetAttachments().GetAttachmentAt(count) != nullptr) ++count;
    return count;
  }
};

TEST_F(AttachmentActionsTest, AFileAddedToAMessageIsAnAttachmentWithItsBytes) {
  const std::string bytes = BinaryBytes(5000);
  CZIBVOKFile file;
  MakeFile("added.bin", bytes, file);
  const std::string name = Deliver(MessageWithAttachment("Add", "first.doc", "first"));
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    CZAVOKMapiMessageAttachmentAddFromFile add;
    ASSERT_TRUE(add.RunWithSourceAndDestination(&file, &message)) << Codes(add);
    // Not saved by the add.
    EXPECT_EQ(Stored(name).find("added.bin"), std::string::npos);
    // The add changed only the open message. Without this save the count below would still be 1.
    CZAVOKMapiMessageSaveChanges save;
    ASSERT_TRUE(save.Execute(&message)) << Codes(save);
  }
  EXPECT_EQ(ListedAttachments(name), 2);
  Attached attached;
  attached.message = std::make_unique<CZIBVOKMapiMessage>();
  Open(name, *attached.message);
  CZAVOKMapiMessageAttachmentsGet get;
  ASSERT_TRUE(get.RunProcess(attached.message.get()));
  // Index 0 is first.doc, which came with the message; the added file follows it. The pointer
  // belongs to the message's list, so the message must stay alive while it is used.
  CZIBVOKMapiAttachment* added = attached.message->GetAttachments().GetAttachmentAt(1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(mail_test::Named(*added, u"DisplayName"), u"added.bin");
  CZAVOKMapiAttachmentRead read;
  ASSERT_TRUE(read.Execute(added)) << Codes(read);
  // The size is passed on, because binary data may hold zero bytes and a plain C string would end
  // at the first one.
  const std::string read_back(reinterpret_cast<const char*>(added->GetData().GetData()),
                              static_cast<size_t>(added->GetData().GetSize()));
  // Compared with == inside EXPECT_TRUE so that a mismatch prints the size and not 5000 bytes of
  // binary data.
  EXPECT_TRUE(read_back == bytes) << read_back.size() << " bytes read back";
}

TEST_F(AttachmentActionsTest, AnOverridingNameNamesTheAttachmentAndItsFileBlock) {
  CZIBVOKFile file;
  MakeFile("source.txt", "list", file);
  const std::string name = Deliver(MessageWithAttachment("Named", "first.doc", "first"));
  CZIBVOKMapiMessage message;
  Open(name, message);
  CZIBVOKMapiAttachment attachment;
  // The attachment is a local block outside the message's list, so its link to the message is set
  // by hand and undone before the save.
  attachment.SetParentLink(&message);
  CZAVOKMapiAttachmentCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(&attachment, &message)) << Codes(create);
  // A created attachment cannot be created again.
  CZAVOKMapiAttachmentCreate again;
  EXPECT_FALSE(again.RunWithSourceAndDestination(&attachment, &message));
  // The same code is expected for several unlike refusals in these tests; it shows that the action
  // refused, not why.
  EXPECT_TRUE(again.HasErrorCode(16000115));
  CZAVOKMapiAttachmentCopyFromFile copy;
  // The override is a placeholder that the copy expands. The result replaces the name source.txt,
  // both in the file block and in the stored message.
  copy.GetOverrideAttachmentFilename() = CVOKString(u"<%Resource=15000516%>");
  ASSERT_TRUE(copy.RunWithSourceAndDestination(&file, &attachment)) << Codes(copy);
  EXPECT_EQ(std::u16string(attachment.GetFile().GetFullPath().GetString()), u"Linked Attachments.txt");
  attachment.GetAttachInterface().Clear();
  attachment.SetParentLink(nullptr);
  CZAVOKMapiMessageSaveChanges save;
  ASSERT_TRUE(save.Execute(&message)) << Codes(save);
  const std::string stored = Stored(name);
  EXPECT_NE(stored.find("Linked Attachments.txt"), std::string::npos);
  // The four bytes of "list" in Base64: "lis" gives bGlz, and the single "t" left over gives dA==.
  EXPECT_NE(stored.find("bGlzdA=="), std::string::npos) << stored;  // "list"
  // The list of a message leaves the list out and marks the paperclip.
  CZIBVOKMapiMessage listed;
  Open(name, listed);
  CZAVOKMapiMessageAttachmentsGet get;
  ASSERT_TRUE(get.RunProcess(&listed));
  EXPECT_TRUE(listed.GetPaperclipIconSet().GetValue());
}

TEST_F(AttachmentActionsTest, ACopyTakesNameAndBytesIntoAnotherMessage) {
  const std::string bytes = BinaryBytes(3000);
  const std::string from = Deliver(MessageWithAttachment("From", "copied.pdf", bytes));
  const std::string to = Deliver(MessageWithAttachment("To", "own.doc", "own"));
  Attached source = OpenFirstAttachment(from);
  {
    CZIBVOKMapiMessage target;
    Open(to, target);
    CZIBVOKMapiAttachment created;
    created.SetParentLink(&target);
    CZAVOKMapiAttachmentCreate create;
    ASSERT_TRUE(create.RunWithSourceAndDestination(&created, &target)) << Codes(create);
    CZAVOKMapiAttachmentCopy copy;
    // The copy needs an open source and a created destination, so the create comes first. The
    // source message stays open in its own block meanwhile.
    ASSERT_TRUE(copy.RunWithSourceAndDestination(source.attachment, &created)) << Codes(copy);
    created.GetAttachInterface().Clear();
    created.SetParentLink(nullptr);
    CZAVOKMapiMessageSaveChanges save;
    ASSERT_TRUE(save.Execute(&target)) << Codes(save);
  }
  EXPECT_EQ(ListedAttachments(to), 2);
  EXPECT_NE(Stored(to).find("copied.pdf"), std::string::npos);
  // MIME breaks Base64 into lines of at most 76 characters, so only the first line, 57 of the 3000
  // bytes, can be searched for in one piece.
  EXPECT_NE(Stored(to).find(attachment_test::Base64(bytes).substr(0, 76)), std::string::npos);
  // A source outside any message cannot be opened: nothing is copied.
  CZIBVOKMapiAttachment loose;
  CZIBVOKMapiAttachment other;
  CZAVOKMapiAttachmentCopy copy;
  EXPECT_FALSE(copy.RunWithSourceAndDestination(&loose, &other));
  EXPECT_TRUE(copy.HasErrorCode(16000115)) << Codes(copy);
}

TEST_F(AttachmentActionsTest, ADeleteForGoodWithItsNoticeAndTheTypesThatFail) {
  const std::string name = Deliver(MessageWithAttachment("Gone", "gone.doc", "gone bytes"));
  const std::string before = Stored(name);
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentDelete remove;
    remove.SetParentLink(&m_server);
    remove.GetType().SetValue(2);
    EXPECT_FALSE(remove.Run(attached.attachment, FALSE));
    EXPECT_TRUE(remove.HasErrorCode(16000115));
    remove.SetParentLink(nullptr);
  }
  // The refused type must leave the stored message the same byte for byte, without a notice.
  EXPECT_EQ(Stored(name), before);
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentDelete remove;
    remove.SetParentLink(&m_server);
    remove.GetType().SetValue(CZAVOKMapiAttachmentDelete::kTypePermanent);
    // No separate save follows: this Run removes the attachment, writes the notice and stores the
    // message itself.
    ASSERT_TRUE(remove.Run(attached.attachment, FALSE)) << Codes(remove);
    remove.SetParentLink(nullptr);
  }
  const std::string stored = Stored(name);
  // The search is for the header parameter, since the bare name still stands in the notice.
  EXPECT_EQ(stored.find("filename=\"gone.doc\""), std::string::npos) << stored;
  EXPECT_NE(StoredPlainBody(name).find(u"The attachment gone.doc was deleted."), std::u16string::npos);
  EXPECT_EQ(ListedAttachments(name), 0);
}

TEST_F(AttachmentActionsTest, ADeletePermanentLeavesTheSavingToItsCaller) {
  const std::string name = Deliver(MessageWithAttachment("Later", "later.doc", "later"));
  const std::string before = Stored(name);
  Attached attached = OpenFirstAttachment(name);
  CZAVOKMapiAttachmentDeletePermanent remove;
  ASSERT_TRUE(remove.Execute(attached.attachment)) << Codes(remove);
  // The attachment is gone from the open message only; the stored one changes with the save below.
  EXPECT_EQ(Stored(name), before);
  CZAVOKMapiMessageSaveChanges save;
  ASSERT_TRUE(save.Execute(attached.message.get())) << Codes(save);
  // This action writes no notice, so here even the bare name must be gone.
  EXPECT_EQ(Stored(name).find("later.doc"), std::string::npos);
  // Inputs of another kind, and an attachment outside a message.
  CZIBVOKMapiMessage message;
  EXPECT_FALSE(remove.Execute(&message));
  CZIBVOKMapiAttachment loose;
  // A new action is used so that the code checked below cannot stem from the failed call before.
  CZAVOKMapiAttachmentDeletePermanent second;
  EXPECT_FALSE(second.Execute(&loose));
  EXPECT_TRUE(second.HasErrorCode(16000115));
}

}  // namespace
