// The delete of an attachment to Deleted Items, in a mailbox logged on
// through a profile: a new message there keeps the attachment, the message
// that held it loses it and carries the notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory/objects/ad_object.h"
#include "infoblock/lookup/placeholders.h"
#include "mapi/options/mapi_options.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/tests/attachment_test_support.h"
#include "mapiactions/tests/message_move_fixture.h"

namespace {

using attachment_test::MessageWithAttachment;
using mail_test::Codes;

// The tests delete an attachment in a mailbox fixture and read both ends back from m_store: the
// message that held the attachment and the Deleted Items folder. SetUp provides what the action
// draws on, which is the options below m_server and the resolver, texts and templates in m_app.
// Each test that runs the full delete links the action to m_server before Run and takes the link
// back afterwards. The last test calls the inner move action directly and checks that a failure
// changes neither folder.
class AttachmentDeletedItemsTest : public message_move_test::MessageMoveFixture {
 protected:
  void SetUp() override {
    MessageMoveFixture::SetUp();
    // The options hang below the server block, where an action linked to the server can reach
    // them.
    m_server.AddSubBlock(&m_options, 0);
    m_options.GetMessageTextAddCompanyName().SetValue(FALSE);
    // The resolver is handed the bare path, so the marks are put back before expanding:
    // DisplayName becomes <%DisplayName%> and is read from the context object. The errors are
    // collected in a local and dropped; the caller learns of a failure only through the returned
    // BOOL.
    m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      CVOKErrors errors;
      return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                   VOKPlaceholderResources{});
    });
    // For an attachment named binned.pdf this expands to "Deleted attachment binned.pdf", the text
    // by which the first test finds the new message.
    m_app.SetText(15000285, CString(u"Deleted attachment <%DisplayName%>"));
    for (const char* file : {"QK Attachment Information Deleted.dat", "QK Attachment Deleted Message.dat",
                             "Attachment Information Header.txt"}) {
      m_app.SetResourceFile(
          CString(attachment_test::Widened(file).c_str()),
          CString(attachment_test::Widened(attachment_test::ReadFile(attachment_test::ResourceFolder() + "/" + file))
                      .c_str()));
    }
  }

  // The stored messages of the folder.
  std::vector<std::string> StoredIn(CZIBVOKMapiFolder* folder) {
    std::vector<platform::MessageInfo> messages;
    EXPECT_EQ(m_store->ListMessages(IdOf(folder), &messages), S_OK);
    std::vector<std::string> out;
    for (const platform::MessageInfo& info : messages) {
      std::string bytes;
      EXPECT_EQ(m_store->ReadMessage(IdOf(folder), info.unique_name, &bytes), S_OK);
      // A message that cannot be read fails the test but still adds an empty entry, so the size of
      // the result is the number of messages listed.
      out.push_back(bytes);
    }
    return out;
  }

  CZIBVOKADServer m_server;
  CZIBVOKMapiOptionsGlobal m_options;
};

TEST_F(AttachmentDeletedItemsTest, TheAttachmentIsKeptInANewMessageThereAndGoneFromItsOwn) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  CZIBVOKMapiFolder* deleted = Folder(u"MailFolderDeletedItems");
  ASSERT_NE(inbox, nullptr);
  ASSERT_NE(deleted, nullptr);
  // The folder may hold messages already, so the test counts the increase and not the total.
  const size_t before = StoredIn(deleted).size();
  const std::string bytes = attachment_test::BinaryBytes(9000);
  const std::string name = Deliver(inbox, MessageWithAttachment("Binned", "binned.pdf", bytes));
  CZIBVOKMapiMessage* message = MessageIn(inbox, name);
  ASSERT_NE(message, nullptr);
  CZAVOKMapiMessageAttachmentsGet get;
  ASSERT_TRUE(get.RunProcess(message)) << Codes(get);
  CZIBVOKMapiAttachment* attachment = message->GetAttachments().GetAttachmentAt(0);
  ASSERT_NE(attachment, nullptr);
  CZAVOKMapiAttachmentDelete remove;
  remove.SetParentLink(&m_server);
  remove.GetType().SetValue(CZAVOKMapiAttachmentDelete::kTypeDeletedItems);
  // One Run does both halves: it puts the new message into Deleted Items, and it strips and stores
  // the original.
  ASSERT_TRUE(remove.Run(attachment, FALSE)) << Codes(remove);
  remove.SetParentLink(nullptr);

  const std::vector<std::string> binned = StoredIn(deleted);
  ASSERT_EQ(binned.size(), before + 1);
  // This points into binned, which therefore has to stay unchanged for as long as the pointer is
  // used.
  const std::string* kept = nullptr;
  for (const std::string& stored : binned) {
    if (stored.find("Deleted attachment binned.pdf") != std::string::npos) kept = &stored;
  }
  ASSERT_NE(kept, nullptr);
  // The two messages carry different sentences: the kept one says "was deleted from its message",
  // the original just "was deleted."
  EXPECT_NE(kept->find("binned.pdf was deleted from its message"), std::string::npos) << *kept;
  // The first Base64 line stands for the first 57 of the 9000 bytes and shows that the content
  // came along, not just the name.
  EXPECT_NE(kept->find(attachment_test::Base64(bytes).substr(0, 76)), std::string::npos) << *kept;

  std::string own;
  ASSERT_EQ(m_store->ReadMessage(IdOf(inbox), name, &own), S_OK);
  // The file name alone would still be found in the notice, so the check looks for the header
  // parameter.
  EXPECT_EQ(own.find("filename=\"binned.pdf\""), std::string::npos) << own;
  EXPECT_NE(own.find("The attachment binned.pdf was deleted."), std::string::npos) << own;
}

TEST_F(AttachmentDeletedItemsTest, ANameFromMailStandsInTheNoticeAsItWasWritten) {
  // The notice is expanded once: a name holding a placeholder is not read
  // as one, nor changed to keep it from being read.
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  // Expanded a second time, the name would be put into itself and read
  // aa<%DisplayName%>b.pdfb.pdf.
  const std::string name = Deliver(inbox, MessageWithAttachment("Odd", "a<%DisplayName%>b.pdf", "odd"));
  CZIBVOKMapiMessage* message = MessageIn(inbox, name);
  ASSERT_NE(message, nullptr);
  CZAVOKMapiMessageAttachmentsGet get;
  ASSERT_TRUE(get.RunProcess(message)) << Codes(get);
  CZAVOKMapiAttachmentDelete remove;
  remove.SetParentLink(&m_server);
  remove.GetType().SetValue(CZAVOKMapiAttachmentDelete::kTypeDeletedItems);
  ASSERT_TRUE(remove.Run(message->GetAttachments().GetAttachmentAt(0), FALSE)) << Codes(remove);
  remove.SetParentLink(nullptr);
  std::string own;
  ASSERT_EQ(m_store->ReadMessage(IdOf(inbox), name, &own), S_OK);
  EXPECT_NE(own.find("The attachment a<%DisplayName%>b.pdf was deleted."), std::string::npos) << own;
}

TEST_F(AttachmentDeletedItemsTest, WithoutADeletedMessageTextNothingChanges) {
  // The empty text takes the place of the template loaded in SetUp. It affects this test alone, as
  // each test gets a new fixture.
  m_app.SetResourceFile(CString(u"QK Attachment Deleted Message.dat"), CString(u""));
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  CZIBVOKMapiFolder* deleted = Folder(u"MailFolderDeletedItems");
  const size_t before = StoredIn(deleted).size();
  const std::string name = Deliver(inbox, MessageWithAttachment("Stays", "stays.pdf", "stays"));
  std::string original;
  ASSERT_EQ(m_store->ReadMessage(IdOf(inbox), name, &original), S_OK);
  CZIBVOKMapiMessage* message = MessageIn(inbox, name);
  CZAVOKMapiMessageAttachmentsGet get;
  ASSERT_TRUE(get.RunProcess(message)) << Codes(get);
  // This is the action for Deleted Items by itself, run without the link to the server.
  CZAVOKMapiAttachmentMoveToDeletedItems move;
  EXPECT_FALSE(move.Execute(message->GetAttachments().GetAttachmentAt(0)));
  EXPECT_TRUE(move.HasErrorCode(16000115)) << Codes(move);
  // A message put there before the failure and left behind would make this before + 1.
  EXPECT_EQ(StoredIn(deleted).size(), before);
  std::string after;
  ASSERT_EQ(m_store->ReadMessage(IdOf(inbox), name, &after), S_OK);
  EXPECT_EQ(after, original);
}

}  // namespace
