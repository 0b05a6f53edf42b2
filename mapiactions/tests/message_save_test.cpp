// Saving messages to files and moving them there: the file's place follows
// the options, its name comes from the subject and never leaves its folder,
// an existing file is kept or numbered, and a moved message is gone from
// its folder only once its file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "infoblock/block/block_display.h"
#include "mapi/folders/mapi_folder.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/message_actions.h"
#include "mapiactions/messages/message_save.h"
#include "mapiactions/tests/message_move_fixture.h"
#include "platform/win32/paths.h"
#include "system/files/pst_files.h"
#include "system/framework_classes.h"
#include "testsupport/argv_record.h"
#include "testsupport/build_paths.h"

namespace {

using message_move_test::Mime;

constexpr const char* kSaveDate = "Mon, 06 Jan 2025 09:00:00 +0000";

// Adds an owner named Ann Lee to the session and a location on the mapped C: drive to the move
// fixture. A save is told C:\Saved and has to find the rest itself: the owner's folder, the mail
// folder and the file name. The tests then look at m_saved, the same place as the host's file
// system sees it.
class MessageSaveTest : public message_move_test::MessageMoveFixture {
 protected:
  void SetUp() override {
    MessageMoveFixture::SetUp();
    const CVOKString name(u"Ann Lee");
    // This name becomes the folder below the location, as in C:\Saved\Ann Lee\Inbox.
    m_owner.AddDataItemCopy(&name, u"DisplayName", 1);
    // The session is given the address of a fixture member, which is why TearDown has to take it
    // out again.
    m_session->AddSubBlock(&m_owner, 0, CString(u"MailObjectSource"));
    // The location and the owner's folder exist; the rest is made by the save.
    m_saved = m_root.Path() + "/drive_c/Saved";
    std::filesystem::create_directories(m_saved + "/Ann Lee");
  }
  void TearDown() override {
    // Taken out before the base fixture ends the session, so that the session does not keep a
    // pointer to a member it does not own. TearDown also runs after a failed SetUp, hence the null
    // check.
    if (m_session != nullptr) m_session->RemoveSubBlock(&m_owner);
    MessageMoveFixture::TearDown();
  }

  // Takes the save's type, from which the move to a file derives, so both are configured here.
  // Options other than the location keep their defaults.
  static void Configure(CZAVOKMapiMessageSave& save) {
    save.GetOptionsLocation().GetNetworkFolder().SetFullPath(CString(u"C:\\Saved"));
  }

  static std::string LinuxPath(const CString& path) {
    std::string out;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(platform::MapPath(std::u16string(path.view()), out)) << path.ToUtf8();
    return out;
  }

  static std::string Read(const std::string& path) {
    // Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, so
    // a missing file shows up as a failed comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  CVOKInfoBlock m_owner;
  std::string m_saved;
};

TEST_F(MessageSaveTest, TheRtfBodyIsSavedBelowTheOwnerAndFolderUnderItsSubject) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  // The first argument of Mime is the mail's ID: the body says "Body of plans", and CountWithId
  // finds the message by it whatever its subject is.
  CZIBVOKMapiMessage* message = MessageIn(inbox, Deliver(inbox, Mime("plans", "RE: FW: plans: v2?", kSaveDate)));
  CZAVOKMapiMessageSave save;
  Configure(save);
  ASSERT_TRUE(save.Execute(message)) << message_move_test::Codes(save);
  CZIBVOKFile* file = save.GetResultFile();
  ASSERT_NE(file, nullptr);
  // From "RE: FW: plans: v2?" the reply and forward marks are dropped. The colon after plans turns
  // into a space beside the one already there, hence two spaces, and the question mark at the end
  // leaves nothing.
  EXPECT_EQ(file->GetFullPath().GetCString(), CString(u"C:\\Saved\\Ann Lee\\Inbox\\plans  v2.rtf"));
  const std::string bytes = Read(m_saved + "/Ann Lee/Inbox/plans  v2.rtf");
  // rfind with position 0 matches at the start only, so this asks whether the file begins with the
  // RTF mark.
  EXPECT_EQ(bytes.rfind("{\\rtf", 0), 0u) << bytes.substr(0, 80);
  EXPECT_NE(bytes.find("Body of plans"), std::string::npos);
  EXPECT_EQ(CountWithId(inbox, "plans"), 1) << "a save leaves the message where it is";

  // The same message again: the file is as new as the message, so it stays;
  // with numbered duplicates a second file is written beside it.
  const auto firstWrite = std::filesystem::last_write_time(m_saved + "/Ann Lee/Inbox/plans  v2.rtf");
  CZAVOKMapiMessageSave again;
  Configure(again);
  ASSERT_TRUE(again.Execute(message)) << message_move_test::Codes(again);
  // The content would look the same after a rewrite; the unchanged time shows that the file was
  // not written again.
  EXPECT_EQ(std::filesystem::last_write_time(m_saved + "/Ann Lee/Inbox/plans  v2.rtf"), firstWrite);
  {
    // The block closes the stream, so the foreign text is on disk before the next save looks at
    // the file.
    std::ofstream changed(m_saved + "/Ann Lee/Inbox/plans  v2.rtf", std::ios::binary | std::ios::trunc);
    changed << "someone else's file";
  }
  CZAVOKMapiMessageSave numbered;
  Configure(numbered);
  // With this type a taken name gets a number before its extension: "plans  v2.rtf" exists, so the
  // new file is "plans  v2-1.rtf".
  numbered.GetOptionsDuplicate().SetType(CZIBVOKFileOptionsDuplicate::kTypeSequenceName);
  ASSERT_TRUE(numbered.Execute(message)) << message_move_test::Codes(numbered);
  EXPECT_EQ(numbered.GetResultFile()->GetFullPath().GetCString(),
            CString(u"C:\\Saved\\Ann Lee\\Inbox\\plans  v2-1.rtf"));
  EXPECT_EQ(Read(m_saved + "/Ann Lee/Inbox/plans  v2-1.rtf").rfind("{\\rtf", 0), 0u);
  // A newer file of that name, written by someone else, is kept.
  CZAVOKMapiMessageSave third;
  Configure(third);
  ASSERT_TRUE(third.Execute(message)) << message_move_test::Codes(third);
  // With the default options the save reports success even though it wrote nothing, so the content
  // has to be compared.
  EXPECT_EQ(Read(m_saved + "/Ann Lee/Inbox/plans  v2.rtf"), "someone else's file");
}

TEST_F(MessageSaveTest, NamesMadeFromHostileSubjectsStayInsideTheirFolder) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  // Longer than the 255 bytes a Linux file name can have, so the name has to be cut to be written
  // at all.
  const std::string longSubject(400, 'x');
  // Slashes, backslashes and colons each turn into a space, so "C:\Windows" gives two spaces after
  // the C. Dots stay: ".." plus ".rtf" is "...rtf". A device name gets an underscore before its
  // first dot, so com1.txt becomes com1_.txt. The placeholder loses its angle brackets and is not
  // expanded.
  const struct {
    const char* what;
    std::string subject;  // as the header carries it
    std::u16string name;  // empty: only checked to stay inside
  } cases[] = {
      {"parent folders", "../../../etc/passwd", u".. .. .. etc passwd.rtf"},
      {"dots only", "..", u"...rtf"},
      {"backslashes and a drive", "C:\\Windows\\system.ini", u"C  Windows system.ini.rtf"},
      {"a device name", "CON", u"CON_.rtf"},
      {"a device name with a dot", "com1.txt", u"com1_.txt.rtf"},
      {"a NUL and a tab", "=?utf-8?B?YQBiCWM=?=", u"a b c.rtf"},
      {"empty", "", u".rtf"},
      {"overlong", longSubject, u""},
      {"a placeholder", "<%Application.Name%>", u"%Application.Name%.rtf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CZIBVOKMapiMessage* message = MessageIn(inbox, Deliver(inbox, Mime(c.what, c.subject, kSaveDate)));
    CZAVOKMapiMessageSave save;
    Configure(save);
    ASSERT_TRUE(save.Execute(message)) << message_move_test::Codes(save);
    const CString path = save.GetResultFile()->GetFullPath().GetCString();
    const CString folder(u"C:\\Saved\\Ann Lee\\Inbox\\");
    // The prefix ends with a backslash. Together with the next check, which finds none in the
    // remainder, it places the file directly in the Inbox folder.
    ASSERT_EQ(path.Left(folder.GetLength()), folder) << path.ToUtf8();
    const CString name = path.Mid(folder.GetLength());
    EXPECT_EQ(name.Find(u'\\'), -1) << name.ToUtf8();
    // Measured in UTF-8 bytes, not characters, because that is how the file system counts.
    EXPECT_LE(name.ToUtf8().size(), 255u);
    if (!c.name.empty()) {
      EXPECT_EQ(std::u16string(name.view()), c.name) << name.ToUtf8();
    }
    const std::filesystem::path written(LinuxPath(path));
    EXPECT_TRUE(std::filesystem::is_regular_file(written)) << written;
    // The Windows path is checked as text above; here the mapped path is checked as well, since
    // the mapping has its own way of resolving names.
    EXPECT_EQ(written.parent_path(), std::filesystem::path(m_saved + "/Ann Lee/Inbox"));
  }
  // Three steps up from C:\Saved\Ann Lee\Inbox lead to the root of the drive, so the first
  // subject, if followed as a path, would have ended up here.
  EXPECT_FALSE(std::filesystem::exists(m_root.Path() + "/drive_c/etc"));
}

TEST_F(MessageSaveTest, AMoveDeletesTheMessageOnlyAfterItsFileIsWritten) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  CZIBVOKMapiFolder* deleted = Folder(u"MailFolderDeletedItems");
  ASSERT_NE(deleted, nullptr) << message_move_test::Codes(*m_session);

  CZIBVOKMapiMessage* plain = MessageIn(inbox, Deliver(inbox, Mime("plain", "Minutes", kSaveDate)));
  CZAVOKMapiMessageMoveToFile move;
  Configure(move);
  ASSERT_TRUE(move.Execute(plain)) << message_move_test::Codes(move);
  EXPECT_TRUE(std::filesystem::is_regular_file(m_saved + "/Ann Lee/Inbox/Minutes.rtf"));
  EXPECT_EQ(CountWithId(inbox, "plain"), 0);
  // The message has left the Inbox, so both folders are counted to tell a permanent delete from a
  // move to Deleted Items.
  EXPECT_EQ(CountWithId(deleted, "plain"), 0) << "without attachments it is deleted for good";

  // Written out by hand because it needs a second part with an attachment. The word before the @
  // in its Message-ID is the ID that CountWithId is given below.
  const std::string withAttachment =
      "From: Alice <alice@example.test>\r\nTo: Bob <bob@example.test>\r\nSubject: Report\r\nDate: " +
      std::string(kSaveDate) +
      "\r\nMessage-ID: <report@example.test>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nSee the file.\r\n"
      "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"r.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nAAECAw==\r\n--b--\r\n";
  CZIBVOKMapiMessage* attached = MessageIn(inbox, Deliver(inbox, withAttachment));
  CZAVOKMapiMessageMoveToFile moveAttached;
  Configure(moveAttached);
  ASSERT_TRUE(moveAttached.Execute(attached)) << message_move_test::Codes(moveAttached);
  EXPECT_EQ(CountWithId(inbox, "report"), 0);
  EXPECT_EQ(CountWithId(deleted, "report"), 1) << "with an attachment it goes to Deleted Items";

  // No location: nothing is written and the message stays.
  CZIBVOKMapiMessage* stays = MessageIn(inbox, Deliver(inbox, Mime("stays", "Stays", kSaveDate)));
  // Left without Configure, so it has no location. The save fails first, and the delete that would
  // follow it does not happen.
  CZAVOKMapiMessageMoveToFile nowhere;
  EXPECT_FALSE(nowhere.Execute(stays));
  EXPECT_EQ(CountWithId(inbox, "stays"), 1);
  // The object still carries its entry ID, so after a failed move the caller can go on using the
  // message.
  EXPECT_FALSE(stays->GetEntryID().IsEmpty());
}

TEST(MessageSaveTexts, TheDescriptionFollowsTheConfigurationAndTheLocation) {
  const mBOOL configured(TRUE);
  // Text 18 follows the location type once the action is configured, and a type beyond 2 has no
  // text, hence the 0. Texts 1 and 4 stay the same in every row.
  const struct {
    DWORD type;  // the location type; 99: not configured
    DWORD save;
    DWORD move;
  } cases[] = {
      {99, 15000244, 15000271}, {0, 15000246, 15000273}, {1, 15001755, 15001756}, {2, 15001754, 15001757}, {3, 0, 0}};
  for (const auto& c : cases) {
    CZAVOKMapiMessageSave save;
    CZAVOKMapiMessageMoveToFile move;
    if (c.type != 99) {
      // Both actions go through the same steps as saves. The cast gives the braced list a single
      // pointer type.
      for (CZAVOKMapiMessageSave* action : {&save, static_cast<CZAVOKMapiMessageSave*>(&move)}) {
        action->SetDataItemValue(CString(u"Configured"), &configured);
        action->GetOptionsLocation().GetLocationType().SetValue(c.type);
      }
    }
    EXPECT_EQ(save.GetTextResourceID(18), c.save) << c.type;
    EXPECT_EQ(move.GetTextResourceID(18), c.move) << c.type;
    EXPECT_EQ(save.GetTextResourceID(1), 15000244u);
    EXPECT_EQ(move.GetTextResourceID(1), 15000271u);
    EXPECT_EQ(save.GetTextResourceID(4), 15000392u);
    EXPECT_EQ(move.GetTextResourceID(4), 15000393u);
  }
  CZAVOKMapiMessageMoveToPSTFile archive;
  EXPECT_EQ(archive.GetTextResourceID(1), 15000420u);
  EXPECT_EQ(archive.GetTextResourceID(4), 15000423u);
  EXPECT_EQ(archive.GetTextResourceID(18), 15000420u);
}

// The editor of a save, move or delete is chosen by what the nearest policy
// processes; without a policy (or its object class) there is none.
TEST(MailActionEditors, TheWindowFollowsTheObjectsOfThePolicy) {
  const struct {
    const CRuntimeClass* action;
    DWORD archive;
    DWORD publicFolder;
    DWORD mailbox;
  } rows[] = {
      {RUNTIME_CLASS(CZAVOKMapiMessageSave), 17000103, 17000269, 17000117},
      {RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile), 17000108, 17000268, 17000118},
      {RUNTIME_CLASS(CZAVOKMapiAttachmentSave), 17000062, 17000266, 17000119},
      {RUNTIME_CLASS(CZAVOKMapiAttachmentMove), 17000065, 17000267, 17000120},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.action->m_lpszClassName);
    const std::pair<const CRuntimeClass*, DWORD> kinds[] = {{RUNTIME_CLASS(CZIBVOKPSTFile), row.archive},
                                                            {RUNTIME_CLASS(CZIBVOKMapiPublicFolder), row.publicFolder},
                                                            {RUNTIME_CLASS(CZIBVOKMapiMessage), row.mailbox}};
    for (const auto& [objects, window] : kinds) {
      CZPVOKPolicy policy;
      policy.SetObjectClass(objects);
      // Made as a sub-block, the action has the policy above it, and that is where Display finds
      // the object class.
      CVOKInfoBlock* action = policy.CreateSubBlock(row.action, 0, CString(), -1);
      ASSERT_NE(action, nullptr);
      CZZVOKInfoBlockDisplaySettings settings;
      action->Display(&settings);
      EXPECT_EQ(settings.GetWindowClassID(), window) << objects->m_lpszClassName;
    }
    // CreateObject hands over a new object that belongs to the caller. It stands below no policy,
    // so Display has nothing to choose a window by.
    std::unique_ptr<CObject> alone(row.action->CreateObject());
    auto* action = static_cast<CVOKInfoBlock*>(alone.get());
    CZZVOKInfoBlockDisplaySettings settings;
    EXPECT_FALSE(action->Display(&settings));
    EXPECT_TRUE(action->HasErrorCode(16000115));
    // The settings are new for this case, so 0 means that the failed Display left them alone.
    EXPECT_EQ(settings.GetWindowClassID(), 0u);
  }
}

// Public folders have no deleted-items folder: inside their policy the delete
// opens no editor and becomes permanent; its description says which delete.
TEST(MailActionEditors, TheDeleteIsPermanentInAPublicFolderPolicy) {
  CZPVOKPolicy folders;
  folders.SetObjectClass(RUNTIME_CLASS(CZIBVOKMapiPublicFolder));
  auto* inFolders = static_cast<CZAVOKMapiMessageDelete*>(
      folders.CreateSubBlock(RUNTIME_CLASS(CZAVOKMapiMessageDelete), 0, CString(), -1));
  ASSERT_NE(inFolders, nullptr);
  EXPECT_EQ(inFolders->GetTextResourceID(18), 15000219u);
  CZZVOKInfoBlockDisplaySettings settings;
  // Display succeeds without naming a window, and it changes the action: the type is permanent
  // afterwards. A caller therefore cannot take success to mean that there is an editor to open.
  EXPECT_TRUE(inFolders->Display(&settings));
  EXPECT_EQ(inFolders->GetType().GetValue(), CZAVOKMapiMessageDelete::kTypePermanent);
  EXPECT_EQ(settings.GetWindowClassID(), 0u);
  const mBOOL configured(TRUE);
  inFolders->SetDataItemValue(CString(u"Configured"), &configured);
  // The permanent delete has a text of its own here, 15001510, where the same type in a mailbox
  // policy gives 15000240.
  EXPECT_EQ(inFolders->GetTextResourceID(18), 15001510u);

  CZPVOKPolicy mailboxes;
  mailboxes.SetObjectClass(RUNTIME_CLASS(CZIBVOKMapiMessage));
  auto* inMailboxes = static_cast<CZAVOKMapiMessageDelete*>(
      mailboxes.CreateSubBlock(RUNTIME_CLASS(CZAVOKMapiMessageDelete), 0, CString(), -1));
  ASSERT_NE(inMailboxes, nullptr);
  inMailboxes->SetDataItemValue(CString(u"Configured"), &configured);
  EXPECT_EQ(inMailboxes->GetTextResourceID(18), 15000239u);
  // In a mailbox the type is a free choice, and the description follows it from 15000239 to
  // 15000240. Texts 1 and 4 do not depend on it.
  inMailboxes->GetType().SetValue(CZAVOKMapiMessageDelete::kTypePermanent);
  EXPECT_EQ(inMailboxes->GetTextResourceID(18), 15000240u);
  EXPECT_EQ(inMailboxes->GetTextResourceID(1), 15000219u);
  EXPECT_EQ(inMailboxes->GetTextResourceID(4), 15000394u);

  CZAVOKMapiMessageDelete alone;
  EXPECT_FALSE(alone.Display(&settings));
  EXPECT_TRUE(alone.HasErrorCode(16000115));
}

TEST_F(MessageSaveTest, TheEnabledCommandLineGetsTheSavedFileAsOneArgument) {
  CZIBVOKMapiFolder* inbox = Folder(u"MailFolderInbox");
  ASSERT_NE(inbox, nullptr) << message_move_test::Codes(*m_session);
  // The token that stands for the saved file is one of the application's texts, so the test sets
  // it before a command line can use %1.
  m_app.SetText(CZAVOKMapiAttachmentRunCommandLine::kTextFileToken, CString(u"%1"));
  const std::string record = m_root.Path() + "/record";
  // The recorder is a separate process and learns from this inherited variable where to write the
  // arguments it was started with.
  setenv("ARGV_RECORD", record.c_str(), 1);
  std::filesystem::create_directories(m_root.Path() + "/drive_c/Tools");
  // Copied onto the mapped drive, so that the Windows path in the command line leads to a program
  // that can really run.
  std::filesystem::copy_file(build_paths::Path("argv_recorder"), m_root.Path() + "/drive_c/Tools/recorder");

  // Spaces, quotes and shell characters in the subject end up in the file name. If the command
  // line went through a shell, or were split after the name was put in, they would show up as
  // extra or changed arguments.
  CZIBVOKMapiMessage* message = MessageIn(inbox, Deliver(inbox, Mime("run", "a & b; $(rm -rf x) 'q'", kSaveDate)));
  CZAVOKMapiMessageSave save;
  Configure(save);
  // Made disabled: the save alone runs nothing.
  EXPECT_FALSE(save.GetCommandLine().IsEnabledValue());
  // %1 stands unquoted in the middle of an argument, and the path has a space even in "Ann Lee".
  // The word after it shows that the next argument still begins where the template says.
  save.GetCommandLine().GetCommandLine() = CVOKString(u"C:\\Tools\\recorder --saved=%1 done");
  const mBOOL on(TRUE);
  save.GetCommandLine().SetDataItemValue(CString(u"Enabled"), &on);
  ASSERT_TRUE(save.Execute(message)) << message_move_test::Codes(save);
  const std::vector<std::string> fields = TakeArgvRecord(record);
  ASSERT_GE(fields.size(), 2u);
  // The whole path arrives joined to its --saved= prefix, so the template is split into arguments
  // first and the path put in afterwards, or with the same effect.
  EXPECT_EQ(fields[0], "--saved=" + save.GetResultFile()->GetFullPath().GetCString().ToUtf8());
  EXPECT_EQ(fields[1], "done");
  unsetenv("ARGV_RECORD");
}

}  // namespace
