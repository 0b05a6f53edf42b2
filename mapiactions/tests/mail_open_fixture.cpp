// The fixture of the mail-open tests: a mail library loaded as the service
// loads it, a session logged on to an empty profile, alice's mailbox on MAIL01
// with two messages in its Inbox, and small store, folder and message blocks
// with their open actions, made through a class registry of the test's own.
#include "mapiactions/tests/mail_open_fixture.h"
#include "mapiactions/tests/mail_test_support.h"

// Builds a working mailbox on disk, logs a session on to a new profile and reads back the entry
// IDs that tests use to address the store, the Inbox and its messages. SetUp goes from library to
// application, store files, session and IDs, each step relying on the one before. The session is
// also published through TestSession, where the open actions find it. The Add helpers then make
// blocks that carry only an entry ID and are not yet open. TearDown undoes the setup and checks
// that no interface or buffer is left.
IMPLEMENT_DYNCREATE(CTestOpenStore, CZIBVOKMapiObject)
IMPLEMENT_DYNCREATE(CTestOpenFolder, CZIBVOKMapiContainer)
IMPLEMENT_DYNCREATE(CTestOpenMessage, CZIBVOKMapiObject)
IMPLEMENT_DYNCREATE(CTestStoreOpen, CVOKAction)
IMPLEMENT_DYNCREATE(CTestFolderOpen, CVOKAction)
IMPLEMENT_DYNCREATE(CTestPropRead, CVOKAction)

namespace {

using platform::Held;

// The subject also forms the Message-ID, so each message needs a different one; SetUp passes the
// file name. The empty line ends the headers.
std::string Message(const std::string& subject) {
  return "From: Ann Lee <ann@example.test>\r\nTo: alice@example.test\r\nSubject: " + subject +
         "\r\nDate: Mon, 6 Jan 2025 09:00:00 +0000\r\nMessage-ID: <" + subject +
         "@example.test>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBody of " + subject + "\r\n";
}

}  // namespace

void MailOpenFixture::SetUp() {
  InitMapiActionsLibrary();
  platform::RegisterMapiModule();
  ASSERT_TRUE(mail_test_support::NameMailClientLibrary());
  // The application as the service installs it: lookups reach its shared
  // objects.
  m_application.Install();
  ASSERT_EQ(GetApp(), &m_application);
  CZAVOKMapiInit init;
  ASSERT_TRUE(init.Execute(nullptr)) << mail_open_test::Codes(init);

  const std::string folder = platform::MailboxStoreFolder(u"MAIL01", u"alice");
  {
    // The backend is dropped at the end of this scope; opening it puts the store in place before
    // message files are written straight into its cur/ folder.
    std::unique_ptr<platform::StoreBackend> backend;
    ASSERT_EQ(platform::OpenMaildirStore(folder, platform::StoreKind::kMailbox, true, &backend), S_OK);
  }
  for (const char* name : {"1736154000.V1I1M1.mx", "1736154001.V1I2M1.mx"}) {
    // In a Maildir, cur/ with the suffix ":2,S" marks a message as already seen, so these two are
    // not new mail.
    std::ofstream(folder + "/cur/" + name + ":2,S") << Message(name);
  }

  m_session = std::make_unique<CZIBVOKMapiSession>();
  LogOn(*m_session);
  ASSERT_TRUE(m_session->IsLoggedOn());
  IMAPISession* session = static_cast<IMAPISession*>(m_session->GetSessionInterface().GetTyped());
  // A plain pointer without a reference of its own: it is valid only while m_session lives, and
  // TearDown sets it back to null.
  mail_open_test::TestSession() = session;

  m_storeId = platform::MakeMailboxStoreEntryId(u"MAIL01", u"alice");
  Held<IMsgStore> store;
  ASSERT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(m_storeId.size()),
                                  reinterpret_cast<LPENTRYID>(m_storeId.data()), nullptr, MDB_NO_DIALOG, &store),
            S_OK);
  ULONG size = 0;
  LPENTRYID inboxId = nullptr;
  ASSERT_EQ(store->GetReceiveFolder(nullptr, 0, &size, &inboxId, nullptr), S_OK);
  // The ID is copied because the buffer is freed below, once OpenEntry has used it.
  m_inboxId.assign(reinterpret_cast<const char*>(inboxId), size);
  Held<IMAPIFolder> inbox;
  ULONG type = 0;
  ASSERT_EQ(
      store->OpenEntry(size, inboxId, &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type, reinterpret_cast<LPUNKNOWN*>(&inbox)),
      S_OK);
  MAPIFreeBuffer(inboxId);
  Held<IMAPITable> table;
  ASSERT_EQ(inbox->GetContentsTable(0, &table), S_OK);
  // With the entry ID as the only column, lpProps[0] of each row is sure to be that ID.
  SizedSPropTagArray(1, columns) = {1, {PR_ENTRYID}};
  ASSERT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &rows), S_OK);
  for (ULONG i = 0; i < rows->cRows; ++i) {
    // The ID's bytes belong to the row set, so they are copied into m_messageIds before FreeProws.
    const SBinary& id = rows->aRow[i].lpProps[0].Value.bin;
    m_messageIds.emplace_back(reinterpret_cast<const char*>(id.lpb), id.cb);
  }
  FreeProws(rows);
  ASSERT_EQ(m_messageIds.size(), 2u);
}

// The session goes first, while the mail library is still registered. The test-wide values are
// statics that would otherwise carry over into the next test. The live counts are read after the
// application has ended, so whatever it held until then is not reported as a leak.
void MailOpenFixture::TearDown() {
  m_session.reset();
  mail_open_test::TestSession() = nullptr;
  mail_open_test::StoreProperties().clear();
  mail_open_test::FolderMissing() = false;
  platform::ClearMapiFaults();
  m_application.EndApplication();
  EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every interface released";
  EXPECT_EQ(platform::MapiLiveBuffers(), 0u) << "every buffer freed";
  platform::UnregisterMapiModule();
}

// The steps depend on each other: the profile gets a random name, is created under it, and the
// session is given that name before it logs on.
void MailOpenFixture::LogOn(CZIBVOKMapiSession& session) {
  CZIBVOKMapiProfile profile;
  CZAVOKMapiProfileNameRandomCreate name;
  ASSERT_TRUE(name.Execute(&profile)) << mail_open_test::Codes(name);
  CZAVOKMapiProfileCreate create;
  ASSERT_TRUE(create.Execute(&profile)) << mail_open_test::Codes(create);
  session.GetProfile().GetDisplayName() = profile.GetDisplayName().GetCString();
  CZAVOKMapiSessionLogonProfile logon;
  ASSERT_TRUE(logon.Execute(&session)) << mail_open_test::Codes(logon);
}

CTestOpenStore* MailOpenFixture::AddStore(CVOKInfoBlock& parent) {
  auto* store = static_cast<CTestOpenStore*>(parent.CreateSubBlock(RUNTIME_CLASS(CTestOpenStore), 0, CString(), -1));
  store->m_entryId = mail_open_test::Binary(m_storeId);
  return store;
}

CTestOpenFolder* MailOpenFixture::AddInbox(CTestOpenStore& store) {
  auto* folder = static_cast<CTestOpenFolder*>(store.CreateSubBlock(RUNTIME_CLASS(CTestOpenFolder), 0, CString(), -1));
  folder->m_entryId = mail_open_test::Binary(m_inboxId);
  return folder;
}

// Any parent and any ID are accepted, so a test can also ask for a message that the Inbox does not
// hold.
CTestOpenMessage* MailOpenFixture::AddMessage(CVOKInfoBlock& parent, const std::string& entryId) {
  auto* message =
      static_cast<CTestOpenMessage*>(parent.CreateSubBlock(RUNTIME_CLASS(CTestOpenMessage), 0, CString(), -1));
  message->m_entryId = mail_open_test::Binary(entryId);
  return message;
}
