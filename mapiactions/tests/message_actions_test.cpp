// Creating, moving and deleting messages in a logged-on Maildir mailbox: a
// moved message is in its target folder once and gone from its source, as
// the store reads it back and as a real IMAP server serves it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/folders/folder_actions.h"
#include "mapiactions/messages/message_actions.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/open/mapi_open_actions.h"
#include "mapiactions/tests/message_move_fixture.h"
#include "platform/mapi/mapi_interfaces.h"
#include "testsupport/private_dovecot.h"

namespace {

using message_move_test::Mime;

constexpr const char* kDate = "Mon, 06 Jan 2025 09:00:00 +0000";

class MessageActionsTest : public message_move_test::MessageMoveFixture {
 protected:
  // A subfolder of the store's root, made (or opened) through the session.
  CZIBVOKMapiFolder* RootSubfolder(const char16_t* name) {
    CZIBVOKMapiFolder* root = Folder(u"MailFolderRoot");
    if (root == nullptr) return nullptr;
    CZIBVOKMapiFolders& list = root->GetSubfolders();
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, list.CreateSubBlock(list.GetSubBlockClass(), 0, CString(), -1));
    if (folder == nullptr) return nullptr;
    const CVOKString text(name);
    folder->GetDisplayNameItem().SetFrom(&text);
    CZAVOKMapiFolderSubfolderCreate create;
    if (!create.RunWithSourceAndDestination(folder, root)) return nullptr;
    // The folder's entry ID, as a walk of the root's subfolders gives it.
    std::vector<platform::FolderInfo> children;
    platform::FolderId id = platform::kNoFolder;
    if (m_store->FindFolder(m_store->TopFolder(), name, &id) != S_OK) return nullptr;
    const std::string entry = platform::MakeFolderEntryId(m_store->StoreGuid(), id);
    folder->GetEntryID().SetData(reinterpret_cast<const BYTE*>(entry.data()), static_cast<INT_PTR>(entry.size()));
    return folder;
  }

  // How many messages of the IMAP folder carry the Message-ID, as the
  // private Dovecot serves the Maildir; -1 when it cannot be asked.
  static int ImapCount(const private_dovecot::PrivateDovecot& server, const std::string& folder,
                       const std::string& id) {
    std::string failure;
    const std::string answer = server.Imap(folder, "SEARCH HEADER Message-ID \"<" + id + "@example.test>\"", &failure);
    if (!failure.empty()) {
      ADD_FAILURE() << failure;
      return -1;
    }
    std::smatch match;
    const std::regex line("\\* SEARCH([ 0-9]*)");
    if (!std::regex_search(answer, match, line)) return 0;
    const std::string numbers = match[1].str();
    int count = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] != ' ' && (i == 0 || numbers[i - 1] == ' ')) ++count;
    }
    return count;
  }

  // Starts a private Dovecot on the mailbox; empty when not installed.
  std::unique_ptr<private_dovecot::PrivateDovecot> Serve() {
    if (!private_dovecot::Installed()) return nullptr;
    for (const std::string& folder : {m_root.Path(), m_root.Path() + "/mail", m_root.Path() + "/mail/MAIL01"}) {
      EXPECT_EQ(chmod(folder.c_str(), 0711), 0);
    }
    auto server = std::make_unique<private_dovecot::PrivateDovecot>(m_root.Path() + "/dovecot", MaildirPath());
    EXPECT_EQ(server->Error(), "");
    return server;
  }
};

TEST_F(MessageActionsTest, MovedAndDeletedMessagesAreOnceInTheirTargetAndGoneFromTheSource) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  CZIBVOKMapiFolder* deleted = Folder(u"MailFolderDeletedItems");
  ASSERT_NE(deleted, nullptr) << message_move_test::Codes(*m_session);
  CZIBVOKMapiFolder* projects = RootSubfolder(u"Projects");
  ASSERT_NE(projects, nullptr);

  // Moved to another folder of the mailbox.
  CZIBVOKMapiMessage* moved = MessageIn(inbox, Deliver(inbox, Mime("moved", "Plan", kDate)));
  ASSERT_NE(moved, nullptr);
  CZAVOKMapiMessageMoveToFolderMail move;
  ASSERT_TRUE(move.RunWithSourceAndDestination(moved, projects)) << message_move_test::Codes(move);
  EXPECT_TRUE(moved->GetEntryID().IsEmpty()) << "the block names no message any more";
  EXPECT_EQ(CountWithId(inbox, "moved"), 0);
  EXPECT_EQ(CountWithId(projects, "moved"), 1);

  // A second move of the same block is refused before the store is asked.
  CZAVOKMapiMessageMoveToFolderMail again;
  EXPECT_FALSE(again.RunWithSourceAndDestination(moved, projects));
  EXPECT_TRUE(again.HasErrorCode(16000115)) << message_move_test::Codes(again);
  EXPECT_EQ(CountWithId(projects, "moved"), 1);

  // The rule's delete: into Deleted Items, or for good.
  CZIBVOKMapiMessage* binned = MessageIn(inbox, Deliver(inbox, Mime("binned", "Old", kDate)));
  CZAVOKMapiMessageDelete toDeletedItems;
  ASSERT_TRUE(toDeletedItems.Execute(binned)) << message_move_test::Codes(toDeletedItems);
  EXPECT_TRUE(binned->GetEntryID().IsEmpty());
  EXPECT_EQ(CountWithId(inbox, "binned"), 0);
  EXPECT_EQ(CountWithId(deleted, "binned"), 1);

  CZIBVOKMapiMessage* gone = MessageIn(inbox, Deliver(inbox, Mime("gone", "Spam", kDate)));
  CZAVOKMapiMessageDelete permanent;
  permanent.GetType().SetValue(CZAVOKMapiMessageDelete::kTypePermanent);
  ASSERT_TRUE(permanent.Execute(gone)) << message_move_test::Codes(permanent);
  EXPECT_EQ(CountWithId(inbox, "gone"), 0);
  EXPECT_EQ(CountWithId(deleted, "gone"), 0);

  // An unknown kind of delete, a message outside any folder and input of
  // another kind change nothing.
  CZIBVOKMapiMessage* kept = MessageIn(inbox, Deliver(inbox, Mime("kept", "Keep", kDate)));
  CZAVOKMapiMessageDelete unknown;
  unknown.GetType().SetValue(2);
  EXPECT_FALSE(unknown.Execute(kept));
  EXPECT_TRUE(unknown.HasErrorCode(16000115)) << message_move_test::Codes(unknown);
  CZIBVOKMapiMessage loose;
  loose.GetEntryID().Copy(kept->GetEntryID());
  CZAVOKMapiMessageDeletePermanent outside;
  EXPECT_FALSE(outside.Execute(&loose));
  EXPECT_TRUE(outside.HasErrorCode(16000115)) << message_move_test::Codes(outside);
  CZAVOKMapiMessageDeletePermanent wrongKind;
  EXPECT_FALSE(wrongKind.Execute(inbox));
  EXPECT_TRUE(wrongKind.HasErrorCode(16000115));
  EXPECT_FALSE(kept->GetEntryID().IsEmpty());
  EXPECT_EQ(CountWithId(inbox, "kept"), 1);

  // What a real server and client see of the Maildir.
  m_session.reset();
  auto server = Serve();
  if (server == nullptr) GTEST_SKIP() << "dovecot-imapd is not installed";
  ASSERT_EQ(server->Error(), "");
  EXPECT_EQ(ImapCount(*server, "INBOX", "moved"), 0);
  EXPECT_EQ(ImapCount(*server, "Projects", "moved"), 1);
  EXPECT_EQ(ImapCount(*server, "INBOX", "binned"), 0);
  EXPECT_EQ(ImapCount(*server, "Deleted%20Items", "binned"), 1);
  EXPECT_EQ(ImapCount(*server, "INBOX", "gone"), 0);
  EXPECT_EQ(ImapCount(*server, "Deleted%20Items", "gone"), 0);
  EXPECT_EQ(ImapCount(*server, "INBOX", "kept"), 1);
}

TEST_F(MessageActionsTest, AMessageHeldOpenKeepsItsInterfaceThroughAMove) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  CZIBVOKMapiFolder* drafts = Folder(u"MailFolderDrafts");
  ASSERT_NE(drafts, nullptr) << message_move_test::Codes(*m_session);
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held);
    const std::string id = held ? "held" : "closed";
    CZIBVOKMapiMessage* message = MessageIn(inbox, Deliver(inbox, Mime(id, "Held", kDate)));
    CZAVOKMapiMessageOpen open;
    ASSERT_TRUE(open.Execute(message)) << message_move_test::Codes(open);
    const mBOOL lock(held ? TRUE : FALSE);
    message->AddDataItemCopy(&lock, u"InterfaceLockOpen", 0);
    CZAVOKMapiMessageMoveToFolderMail move;
    ASSERT_TRUE(move.RunWithSourceAndDestination(message, drafts)) << message_move_test::Codes(move);
    EXPECT_EQ(message->IsInterfaceOpen() != FALSE, held);
    EXPECT_EQ(CountWithId(drafts, id), 1);
    EXPECT_EQ(CountWithId(inbox, id), 0);
  }
}

TEST_F(MessageActionsTest, AMessageIsCreatedOnlyIntoAnEmptyBlockAndStoredWhenSaved) {
  CZIBVOKMapiFolder* drafts = Folder(u"MailFolderDrafts");
  ASSERT_NE(drafts, nullptr) << message_move_test::Codes(*m_session);
  CZIBVOKMapiMessage message;
  CZAVOKMapiMessageCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(&message, drafts)) << message_move_test::Codes(create);
  ASSERT_TRUE(message.IsInterfaceOpen());
  auto* mapiMessage = static_cast<IMessage*>(message.GetMessageInterface().GetTyped());
  ASSERT_NE(mapiMessage, nullptr);
  std::u16string subject(u"Made here");
  SPropValue value{};
  value.ulPropTag = PR_SUBJECT_W;
  value.Value.lpszW = subject.data();
  ASSERT_EQ(mapiMessage->SetProps(1, &value, nullptr), S_OK);

  // The block holds a message already: a second create would lose it.
  CZAVOKMapiMessageCreate twice;
  EXPECT_FALSE(twice.RunWithSourceAndDestination(&message, drafts));
  EXPECT_TRUE(twice.HasErrorCode(16000115)) << message_move_test::Codes(twice);

  std::vector<platform::MessageInfo> before;
  ASSERT_EQ(m_store->ListMessages(IdOf(drafts), &before), S_OK);
  EXPECT_TRUE(before.empty()) << "nothing is stored before the save";
  CZAVOKMapiMessageSaveChanges save;
  ASSERT_TRUE(save.Execute(&message)) << message_move_test::Codes(save);
  std::vector<platform::MessageInfo> after;
  ASSERT_EQ(m_store->ListMessages(IdOf(drafts), &after), S_OK);
  ASSERT_EQ(after.size(), 1u);
  std::string bytes;
  ASSERT_EQ(m_store->ReadMessage(IdOf(drafts), after[0].unique_name, &bytes), S_OK);
  EXPECT_NE(bytes.find("Subject: Made here"), std::string::npos) << bytes;

  // A store as the destination is refused.
  CZIBVOKMapiMessage other;
  CZAVOKMapiMessageCreate wrong;
  EXPECT_FALSE(wrong.RunWithSourceAndDestination(&other, m_session.get()));
  EXPECT_FALSE(other.IsInterfaceOpen());
}

}  // namespace
