// Prepared mails over the fixture Maildirs: sent from the application's mail
// session (logged on to user001's mailbox by profile), the message reaches
// the recipient's Inbox through the transport; without a logged-on session
// the logon dialog is refused and nothing is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/messages/prepared_mail.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tests/mapi_store_fixture.h"
#include "service/seams.h"

namespace prepared_mail_test {
namespace {

namespace fs = std::filesystem;

// Fixture for sending prepared mails from a fake machine's mailboxes. It sets up the profile
// "Desk" for user001 but logs nobody on, so a test that wants a session has to run the logon
// action itself.
class PreparedMailTest : public mapi_store_test::MapiStoreFixture {
 protected:
  void SetUp() override {
    MapiStoreFixture::SetUp();
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
    // The mail server's name is not fixed here: it is taken from the folder under "mail" that has
    // a user001 mailbox. The same name then serves the profile, the recipient's address and the
    // Inbox path, so the three agree.
    for (const auto& entry : fs::directory_iterator(fs::path(m_root.Path()) / "mail")) {
      if (fs::is_directory(entry.path() / "user001")) m_server = entry.path().filename().string();
    }
    ASSERT_FALSE(m_server.empty());
    MakeMailboxProfile(u"Desk", u"user001", std::u16string(CString::FromUtf8(m_server).view()));
  }

  CZIBVOKMapiSession* AppSession() {
    return DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  }
  // The texts of the messages delivered into the mailbox's Inbox.
  std::string InboxTexts(const char* user) {
    std::string texts;
    const fs::path inbox = fs::path(m_root.Path()) / "mail" / m_server / user;
    // A Maildir keeps fresh deliveries in "new" and seen ones in "cur", so both are read. A
    // missing folder is skipped and a mailbox without mail gives an empty string.
    for (const char* sub : {"new", "cur"}) {
      if (!fs::is_directory(inbox / sub)) continue;
      for (const auto& entry : fs::directory_iterator(inbox / sub)) {
        std::ifstream in(entry.path(), std::ios::binary);
        texts.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return texts;
  }

  std::string m_server;
};

TEST_F(PreparedMailTest, TheMessageReachesTheRecipientsInboxThroughTheSeam) {
  CZIBVOKMapiSession* session = AppSession();
  ASSERT_NE(session, nullptr);
  session->GetProfile().GetDisplayName() = CString(u"Desk");
  CZAVOKMapiSessionLogonProfile logon;
  ASSERT_TRUE(logon.Execute(session)) << mapi_store_test::Codes(logon);

  // The hook must already point at the real function, otherwise the send below would exercise
  // something else.
  ASSERT_EQ(ServiceHooks().sendPreparedMail, &VOKSendPreparedMail);
  const CString address = CString(u"user002@") + CString::FromUtf8(m_server);
  CVOKInfoBlock caller;
  EXPECT_TRUE(ServiceHooks().sendPreparedMail(&caller, CString(u"Prepared subject 7731"),
                                              CString(u"Prepared body line"), CString(u"Second User"), address))
      << mapi_store_test::Codes(caller);
  // The raw message files are searched, so subject and body count only if they reached user002's
  // mailbox on disk.
  const std::string delivered = InboxTexts("user002");
  EXPECT_NE(delivered.find("Prepared subject 7731"), std::string::npos);
  EXPECT_NE(delivered.find("Prepared body line"), std::string::npos);
}

TEST_F(PreparedMailTest, WithoutALoggedOnSessionTheLogonDialogIsRefusedAndNothingIsSent) {
  const CString address = CString(u"user002@") + CString::FromUtf8(m_server);
  CVOKInfoBlock caller;
  // This test ran no logon action, so the send has no session to use and fails on the way to one.
  EXPECT_FALSE(VOKSendPreparedMail(&caller, CString(u"Never sent 4410"), CString(u"x"), CString(), address));
  EXPECT_GT(caller.GetErrorCount(), 0);
  EXPECT_EQ(InboxTexts("user002").find("Never sent 4410"), std::string::npos);
  // An empty address is refused before any logon.
  CVOKInfoBlock second;
  // A fresh block takes the errors, so the code checked next cannot be left over from the first
  // send.
  EXPECT_FALSE(VOKSendPreparedMail(&second, CString(u"S"), CString(u"x"), CString(), CString()));
  EXPECT_TRUE(second.HasErrorCode(16000115));
}

}  // namespace
}  // namespace prepared_mail_test
