// The system's own mail: a message described by its info block is prepared
// once in the Outbox, shown (no form is answered in the service, which is no
// failure) and submitted; the recipient's mailbox receives it with its text
// and attached file, and a recipient outside the known mailboxes gets it
// through the machine's mail transfer agent. Any message can be shown the
// same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/messages/message_send.h"
#include "mapiactions/tests/message_move_fixture.h"
#include "platform/mapi/mapi_types.h"
#include "testsupport/private_smtp.h"

namespace {

using message_move_test::Mime;

class MessageSendTest : public message_move_test::MessageMoveFixture {
 protected:
  void SetUp() override {
    MessageMoveFixture::SetUp();
    for (const auto& server : std::filesystem::directory_iterator(m_root.Path() + "/mail")) {
      if (std::filesystem::exists(server.path() / "user002")) {
        m_server = server.path().filename().string();
        m_bobMaildir = (server.path() / "user002").string();
      }
    }
    ASSERT_FALSE(m_server.empty());
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Files");
    std::ofstream(m_root.Path() + "/drive_c/Files/report.txt", std::ios::binary) << "report bytes";
  }
  void TearDown() override {
    if (m_session != nullptr) {
      for (CZIBVOKMapiMessageSend* message : m_made) m_session->RemoveSubBlock(message);
    }
    MessageMoveFixture::TearDown();
  }

  // A message to send, below the session, to user002.
  CZIBVOKMapiMessageSend* NewMail(const char16_t* subject, bool withRecipient) {
    auto* message = DYNAMIC_DOWNCAST(
        CZIBVOKMapiMessageSend, m_session->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiMessageSend), 0, CString(), -1));
    if (message == nullptr) return nullptr;
    const CVOKString subjectText(subject);
    message->GetSubject().SetFrom(&subjectText);
    message->GetBody().GetTextUnicode() = CString(u"The figures, as asked.");
    if (withRecipient) {
      CZIBVOKMapiMailUserRecipient* bob = message->GetRecipients().AddRecipient(nullptr);
      bob->GetDisplayName() = CString(u"Bob <%Application.Name%>");
      bob->GetEmailAddresses().Add(CString(u"SMTP:user002@") + CString::FromUtf8(m_server));
      bob->GetRecipientType().SetValue(1);
    }
    return message;
  }

  // The stored messages of a Maildir folder that hold the text (and the
  // second text, when one is given).
  static int CountIn(const std::string& maildir, const std::string& needle, const std::string& also = "") {
    int found = 0;
    for (const char* sub : {"/cur", "/new"}) {
      if (!std::filesystem::exists(maildir + sub)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(maildir + sub)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos && bytes.find(also) != std::string::npos) ++found;
      }
    }
    return found;
  }

  // Adds a recipient of the type (1 To, 2 Cc, 3 Bcc) by address.
  static void AddRecipient(CZIBVOKMapiMessageSend* message, const char16_t* address, LONG type) {
    CZIBVOKMapiMailUserRecipient* recipient = message->GetRecipients().AddRecipient(nullptr);
    recipient->GetDisplayName() = CString(address);
    recipient->GetEmailAddresses().Add(CString(u"SMTP:") + CString(address));
    recipient->GetRecipientType().SetValue(type);
  }

  // The bytes of the one stored message of a Maildir folder that holds the
  // text; empty when there is not exactly one.
  static std::string StoredWith(const std::string& maildir, const std::string& needle) {
    std::vector<std::string> found;
    for (const char* sub : {"/cur", "/new"}) {
      for (const auto& entry : std::filesystem::directory_iterator(maildir + sub)) {
        const std::string bytes = private_smtp::ReadFile(entry.path().string());
        if (bytes.find(needle) != std::string::npos) found.push_back(bytes);
      }
    }
    return found.size() == 1 ? found.front() : std::string();
  }

  int OutboxCount() {
    std::vector<platform::MessageInfo> messages;
    EXPECT_EQ(m_store->ListMessages(IdOf(Folder(u"MailFolderOutbox")), &messages), S_OK);
    return static_cast<int>(messages.size());
  }

  std::string m_server;
  std::string m_bobMaildir;
  std::vector<CZIBVOKMapiMessageSend*> m_made;
};

TEST_F(MessageSendTest, APreparedMessageIsShownThenSubmittedOnceWithItsTextAndFile) {
  CZIBVOKMapiMessageSend* mail = NewMail(u"Quarterly <%figures%>", true);
  ASSERT_NE(mail, nullptr);
  CZIBVOKMapiAttachment* listed =
      DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment,
                       mail->GetAttachments().CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiAttachment), 0, CString(), -1));
  ASSERT_NE(listed, nullptr);
  listed->GetFile().SetFullPath(CString(u"C:\\Files\\report.txt"));

  // Shown first: prepared in the Outbox, and the form nobody answers is no
  // failure.
  CZAVOKMapiMessageSendDisplay display;
  ASSERT_TRUE(display.Execute(mail)) << message_move_test::Codes(display);
  EXPECT_TRUE(mail->IsInterfaceOpen());
  // Sent then: not prepared again.
  CZAVOKMapiMessageSend send;
  ASSERT_TRUE(send.Execute(mail)) << message_move_test::Codes(send);
  EXPECT_FALSE(mail->IsInterfaceOpen());

  EXPECT_EQ(CountIn(m_bobMaildir, "Quarterly <%figures%>"), 1) << "the subject is sent as it stands";
  EXPECT_EQ(CountIn(m_bobMaildir, "The figures, as asked."), 1);
  EXPECT_EQ(CountIn(m_bobMaildir, "Quarterly <%figures%>", "Bob <%Application.Name%>"), 1)
      << "the recipient's name is sent as it stands";
  EXPECT_EQ(CountIn(m_bobMaildir, "Quarterly <%figures%>", "report.txt"), 1);
  EXPECT_EQ(CountIn(MaildirPath() + "/.Sent Items", "Quarterly <%figures%>"), 1) << "a copy is kept in Sent Items";
  EXPECT_EQ(CountIn(MaildirPath() + "/.Outbox", "Quarterly <%figures%>"), 0) << "and none in the Outbox";

  // Without the copy the sent message is gone from the Outbox too.
  CZIBVOKMapiMessageSend* noCopy = NewMail(u"No copy kept", true);
  noCopy->GetSaveCopyInSentItems().SetValue(FALSE);
  CZAVOKMapiMessageSend sendOnly;
  ASSERT_TRUE(sendOnly.Execute(noCopy)) << message_move_test::Codes(sendOnly);
  EXPECT_EQ(CountIn(m_bobMaildir, "No copy kept"), 1);
  EXPECT_EQ(CountIn(MaildirPath() + "/.Sent Items", "No copy kept"), 0);
  EXPECT_EQ(CountIn(MaildirPath() + "/.Outbox", "No copy kept"), 0);
}

TEST_F(MessageSendTest, AMessageWithoutRecipientsOrSessionIsRefusedBeforeAnythingIsMade) {
  const int before = OutboxCount();
  CZIBVOKMapiMessageSend* nobody = NewMail(u"To nobody", false);
  CZAVOKMapiMessageSend send;
  EXPECT_FALSE(send.Execute(nobody));
  EXPECT_TRUE(send.HasErrorCode(16000115)) << message_move_test::Codes(send);
  EXPECT_FALSE(nobody->IsInterfaceOpen());
  EXPECT_EQ(OutboxCount(), before);

  CZIBVOKMapiMessageSend loose;
  CZIBVOKMapiMailUserRecipient* bob = loose.GetRecipients().AddRecipient(nullptr);
  bob->GetEmailAddresses().Add(CString(u"SMTP:user002@example.test"));
  bob->GetRecipientType().SetValue(1);
  CZAVOKMapiMessageSend outside;
  EXPECT_FALSE(outside.Execute(&loose));
  EXPECT_TRUE(outside.HasErrorCode(16000115)) << message_move_test::Codes(outside);

  CZIBVOKMapiMessage plain;
  CZAVOKMapiMessageSend wrongKind;
  EXPECT_FALSE(wrongKind.Execute(&plain));
  EXPECT_TRUE(wrongKind.HasErrorCode(16000115));
}

TEST_F(MessageSendTest, AStoredMessageIsShownWithItsOwnStateAndACancelledFormSucceeds) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  CZIBVOKMapiMessage* message =
      MessageIn(inbox, Deliver(inbox, Mime("shown", "Shown", "Mon, 06 Jan 2025 09:00:00 +0000")));
  CZAVOKMapiMessageDisplay display;
  ASSERT_TRUE(display.RunWithSourceAndDestination(message, inbox)) << message_move_test::Codes(display);
  EXPECT_TRUE(message->IsInterfaceOpen());

  // A folder of another kind of object is refused.
  CZAVOKMapiMessageDisplay wrong;
  EXPECT_FALSE(wrong.RunWithSourceAndDestination(message, m_session.get()));
  EXPECT_TRUE(wrong.HasErrorCode(16000115));
}

TEST_F(MessageSendTest, TheSystemsOwnMailMakesTheFoldersAMailboxLacks) {
  // A mailbox as a mail server delivers into: no Outbox, no Sent Items.
  for (const char16_t* name : {u"Outbox", u"Sent Items"}) {
    platform::FolderId folder = platform::kNoFolder;
    ASSERT_EQ(m_store->FindFolder(m_store->TopFolder(), name, &folder), S_OK);
    ASSERT_EQ(m_store->DeleteFolder(folder, true), S_OK);
  }
  VOKOutgoingMail mail;
  mail.subject = CString(u"Status <%Resource=1%>");
  mail.body = CString(u"All done.");
  mail.to.emplace_back(CString(u"Bob"), CString(u"user002@") + CString::FromUtf8(m_server));
  CVOKBinary bytes;
  bytes.SetData(reinterpret_cast<const BYTE*>("sealed"), 6);
  mail.files.emplace_back(CString(u"7.dat"), bytes);
  CVOKInfoBlock caller;
  const INT blocksBefore = m_session->GetSubBlockCount();
  ASSERT_TRUE(VOKSendMail(caller, *m_session, mail)) << message_move_test::Codes(caller);
  EXPECT_EQ(CountIn(m_bobMaildir, "Status <%Resource=1%>", "7.dat"), 1);
  EXPECT_EQ(CountIn(MaildirPath() + "/.Sent Items", "Status <%Resource=1%>"), 1);
  EXPECT_EQ(m_session->GetSubBlockCount(), blocksBefore) << "the shared session is not changed";

  VOKOutgoingMail nobody;
  CVOKInfoBlock refused;
  EXPECT_FALSE(VOKSendMail(refused, *m_session, nobody));
  EXPECT_TRUE(refused.HasErrorCode(16000115));
}

// A message to a known mailbox and to outside addresses (one of them
// beginning with "-", one a blind copy): the known mailbox gets it as
// before, and the machine's mail transfer agent (msmtp, handing it to a
// private SMTP server) gets the same bytes, without the Bcc header, for the
// outside recipients, from the sending mailbox at the directory's domain.
TEST_F(MessageSendTest, MailToOutsideAddressesIsHandedToTheMailTransferAgent) {
  if (!private_smtp::Installed()) GTEST_SKIP() << "msmtp or python3-aiosmtpd is not installed";
  private_smtp::PrivateSmtpServer server(m_root.Path() + "/smtp");
  ASSERT_TRUE(server.Running()) << server.Error();
  ASSERT_TRUE(private_smtp::SetSendmailProgram(server.SendmailProgram()));
  CZIBVOKMapiMessageSend* mail = NewMail(u"Figures for outside", true);
  ASSERT_NE(mail, nullptr);
  AddRecipient(mail, u"carol@example.org", 1);
  AddRecipient(mail, u"-dash@example.org", 2);
  AddRecipient(mail, u"hidden@example.org", 3);
  CZAVOKMapiMessageSend send;
  ASSERT_TRUE(send.Execute(mail)) << message_move_test::Codes(send);

  const std::string delivered = StoredWith(m_bobMaildir, "Figures for outside");
  ASSERT_FALSE(delivered.empty()) << "the known mailbox gets it once";
  const std::vector<private_smtp::Received> received = private_smtp::WaitForMessages(server, 1);
  ASSERT_EQ(received.size(), 1u);
  // The envelope sender is qualified with the directory's mail domain.
  EXPECT_EQ(received[0].sender, "user001@example.test");
  EXPECT_EQ(received[0].recipients,
            (std::vector<std::string>{"carol@example.org", "-dash@example.org", "hidden@example.org"}));
  // The delivered copy, but for its Bcc header.
  const size_t bcc = delivered.find("\nBcc: ");
  ASSERT_NE(bcc, std::string::npos);
  const size_t bccEnd = delivered.find_first_of("\n", bcc + 1);
  ASSERT_NE(delivered[bccEnd + 1], ' ') << "the Bcc header is one line here";
  const std::string sent = private_smtp::WithCrLf(delivered.substr(0, bcc) + delivered.substr(bccEnd));
  EXPECT_EQ(private_smtp::WithoutAddedHeaders(received[0].data, sent), sent);
  EXPECT_EQ(received[0].data.find("hidden@example.org"), std::string::npos);
}

// A hand-over that fails is the send's failure: nothing is delivered, no
// copy is kept as sent, and the reason is logged. A recipient that is no
// outside address and no mailbox stops the send before the hand-over.
TEST_F(MessageSendTest, AFailedHandOverFailsTheSendAndNothingIsDelivered) {
  const std::string temporaryFailure = m_root.Path() + "/sendmail-75";
  ASSERT_TRUE(
      private_smtp::WriteFile(temporaryFailure, "#!/bin/sh\ncat >/dev/null\necho 'try later' >&2\nexit 75\n", 0700));
  struct Case {
    std::string program;
    const char* reason;
    const char16_t* subject;
    const char* subjectText;
  };
  const Case cases[] = {
      {m_root.Path() + "/no-such-sendmail", "could not be started", u"Not handed over 1", "Not handed over 1"},
      {temporaryFailure, "exited with status 75: try later", u"Not handed over 2", "Not handed over 2"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.program);
    ASSERT_TRUE(private_smtp::SetSendmailProgram(entry.program));
    const std::string subject = entry.subjectText;
    CZIBVOKMapiMessageSend* mail = NewMail(entry.subject, true);
    ASSERT_NE(mail, nullptr);
    AddRecipient(mail, u"carol@example.org", 1);
    CZAVOKMapiMessageSend send;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(send.Execute(mail));
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(send.HasErrorCode(static_cast<DWORD>(MAPI_E_NETWORK_ERROR))) << message_move_test::Codes(send);
    EXPECT_NE(logged.find(entry.reason), std::string::npos) << logged;
    EXPECT_NE(logged.find("carol@example.org"), std::string::npos) << logged;
    EXPECT_EQ(CountIn(m_bobMaildir, subject), 0) << "the known mailbox gets nothing either";
    EXPECT_EQ(CountIn(MaildirPath() + "/.Sent Items", subject), 0);
  }

  // An unknown mailbox of a known mail server fails the send before
  // anything is handed over.
  const std::string kept = m_root.Path() + "/sendmail-kept";
  ASSERT_TRUE(private_smtp::WriteFile(kept, "#!/bin/sh\ncat > \"$0.in\"\n", 0700));
  ASSERT_TRUE(private_smtp::SetSendmailProgram(kept));
  CZIBVOKMapiMessageSend* mail = NewMail(u"Partly unknown", true);
  ASSERT_NE(mail, nullptr);
  AddRecipient(mail, u"carol@example.org", 1);
  AddRecipient(mail, (CString(u"nobody@") + CString::FromUtf8(m_server)).GetString(), 1);
  CZAVOKMapiMessageSend send;
  EXPECT_FALSE(send.Execute(mail));
  EXPECT_TRUE(send.HasErrorCode(static_cast<DWORD>(MAPI_E_NOT_FOUND))) << message_move_test::Codes(send);
  EXPECT_FALSE(std::filesystem::exists(kept + ".in"));
  EXPECT_EQ(CountIn(m_bobMaildir, "Partly unknown"), 0);
}

}  // namespace
