// Recipients resolved to one-off entries of the session's address book and
// added to a message, which then carries them when saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mapi/messages/mapi_mail_user.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/recipients/recipient_actions.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "system/files/pst_files.h"

namespace {

using mail_test::Codes;

// The draft has only a To line for Bob. It names neither Eve nor a Cc, so finding either in the
// stored message proves that the added recipient was written.
const char kDraft[] =
    "From: Ann Lee <ann@example.org>\r\n"
    "To: Bob Stone <bob@example.org>\r\n"
    "Subject: Draft\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Draft\r\n";

// Fixture with a session logged on over a PST file and one delivered draft opened as a message.
// Tests make recipients inside that message, resolve them through the session's address book and
// read the stored file back.
class RecipientAddTest : public mail_test::MailMessageFixture {
 protected:
  void SetUp() override {
    mail_test::MailMessageFixture::SetUp();
    // A session whose address book makes the one-off entries.
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Archives");
    CZIBVOKPSTFile file;
    file.SetFullPath(CString(u"C:\\Archives\\Book.pst"));
    CZAVOKMapiSessionLogonPST logon;
    ASSERT_TRUE(logon.RunWithSourceAndDestination(&file, &m_session)) << Codes(logon);
    // The message is placed under the session, which is logged on by now, before it is opened.
    m_session.AddSubBlock(&m_message, 0, CString(u"Draft"));
    m_name = Deliver(kDraft);
    Open(m_name, m_message);
  }
  void TearDown() override {
    // The session's interface is released before the base fixture takes down what it rests on.
    m_session.ClearInterface();
    mail_test::MailMessageFixture::TearDown();
  }

  CZIBVOKMapiMailUserRecipient* NewRecipient(const char16_t* name, const char16_t* address, LONG type) {
    // The recipient is created inside the message's own list, so callers use the pointer but do
    // not delete it.
    CZIBVOKMapiMailUserRecipient* recipient = m_message.GetRecipients().AddRecipient(nullptr);
    recipient->GetDisplayName() = CString(name);
    recipient->GetEmailAddresses().Add(CString(address));
    // The numbers are MAPI's recipient types: 1 is To and 2 is Cc. The tests use 0 for a recipient
    // whose type was not set.
    recipient->GetRecipientType().SetValue(type);
    return recipient;
  }

  CZIBVOKMapiSession m_session;
  CZIBVOKMapiMessage m_message;
  std::string m_name;
};

TEST_F(RecipientAddTest, ARecipientIsResolvedOnceAndAddedToTheMessage) {
  CZIBVOKMapiMailUserRecipient* eve = NewRecipient(u"Eve Park", u"SMTP:eve@example.org", 2);
  CZAVOKMapiRecipientInitialize resolve;
  ASSERT_TRUE(resolve.Execute(eve)) << Codes(resolve);
  ASSERT_FALSE(eve->GetEntryID().IsEmpty());
  const CVOKBinary first = eve->GetEntryID();
  ASSERT_TRUE(resolve.Execute(eve));  // resolved already: kept
  // An entry ID that a second run had emptied or extended would differ in size.
  EXPECT_EQ(eve->GetEntryID().GetSize(), first.GetSize());

  CZAVOKMapiMessageRecipientAdd add;
  ASSERT_TRUE(add.RunWithSourceAndDestination(eve, &m_message)) << Codes(add);
  // The stored file is read only after saving, since the save is what writes the added recipient
  // into it.
  CZAVOKMapiMessageSaveChanges save;
  ASSERT_TRUE(save.Execute(&m_message)) << Codes(save);
  const std::string stored = Stored(m_name);
  EXPECT_NE(stored.find("eve@example.org"), std::string::npos) << stored;
  // Eve was created with type 2, which becomes a Cc line.
  EXPECT_NE(stored.find("Cc:"), std::string::npos) << stored;
}

TEST_F(RecipientAddTest, RecipientsWithoutATypeOrATypedAddressAreRefused) {
  // The address is well formed here, so the missing type alone causes the refusal.
  CZIBVOKMapiMailUserRecipient* untyped = NewRecipient(u"Fay", u"SMTP:fay@example.org", 0);
  CZAVOKMapiMessageRecipientAdd add;
  EXPECT_FALSE(add.RunWithSourceAndDestination(untyped, &m_message));
  EXPECT_TRUE(add.HasErrorCode(16000115));

  // The type is valid this time, but the address lacks the "SMTP:" in front that names its kind.
  // That gives 16000128, unlike the missing type's 16000115.
  CZIBVOKMapiMailUserRecipient* bare = NewRecipient(u"Gil", u"gil-without-type", 1);
  CZAVOKMapiRecipientInitialize resolve;
  EXPECT_FALSE(resolve.Execute(bare));
  EXPECT_TRUE(resolve.HasErrorCode(16000128));
  // Adding an unresolved recipient fails with the resolver's code, so a caller cannot get round a
  // bad address by skipping the resolve step.
  CZAVOKMapiMessageRecipientAdd addBare;
  EXPECT_FALSE(addBare.RunWithSourceAndDestination(bare, &m_message));
  EXPECT_TRUE(addBare.HasErrorCode(16000128));

  CZIBVOKMapiMailUserRecipient* none = m_message.GetRecipients().AddRecipient(nullptr);
  EXPECT_FALSE(resolve.Execute(none));  // no address at all
  // This action's earlier failure gave 16000128, so finding 16000115 shows that the missing
  // address was reported on its own.
  EXPECT_TRUE(resolve.HasErrorCode(16000115));
}

}  // namespace
