// A real IMAP server serves a Maildir the store wrote, and a real IMAP client
// reads it back: a private Dovecot on a loopback port of this machine, and
// libcurl. Skipped when Dovecot is not installed.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "testsupport/private_dovecot.h"

namespace dovecot_check_tests {

using namespace platform;

using private_dovecot::kDovecot;
using private_dovecot::PrivateDovecot;

// The line ends are CRLF because the served message is compared with this text byte for byte.
const char kPlan[] =
    "From: Alice <alice@example.test>\r\nTo: Bob <bob@example.test>\r\nSubject: Project plan\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\nMessage-ID: <plan@example.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\nThe plan, in full.\r\n";
// Stored without flags, this is the one inbox message that the search for unseen mail may find.
const char kNote[] =
    "From: Bob <bob@example.test>\r\nTo: Alice <alice@example.test>\r\nSubject: Note\r\n"
    "Date: Mon, 06 Jan 2025 10:00:00 +0000\r\nMessage-ID: <note@example.test>\r\n\r\nA note.\r\n";
const char kFiled[] =
    "From: Carol <carol@example.test>\r\nTo: Alice <alice@example.test>\r\nSubject: Filed away\r\n"
    "Date: Mon, 06 Jan 2025 11:00:00 +0000\r\nMessage-ID: <filed@example.test>\r\n\r\nFiled.\r\n";

TEST(DovecotCheckTest, ARealServerAndClientReadTheMaildirTheStoreWrote) {
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot-imapd is not installed (" << kDovecot << ")";
  // Declared before the server, so it is destroyed after it: the server's object is gone before
  // the root that holds the Maildir.
  ScopedMachineRoot root;
  const std::string maildir = MailboxStoreFolder(u"MAIL01", u"alice");
  std::string plan;
  std::string note;
  {
    // The store lives in this inner block and is gone before the server starts, so what the client
    // reads comes from the files on disk.
    std::unique_ptr<StoreBackend> store;
    ASSERT_EQ(OpenMaildirStore(maildir, StoreKind::kMailbox, true, &store), S_OK);
    // The last argument receives the name the store gave the message. The replacing write below
    // needs it to say which message it replaces.
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), kPlan, "S", {}, &plan), S_OK);
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), kNote, "", {}, &note), S_OK);
    FolderId projects = kNoFolder;
    FolderId archive = kNoFolder;
    ASSERT_EQ(store->CreateFolder(store->TopFolder(), u"Projects", &projects), S_OK);
    ASSERT_EQ(store->CreateFolder(projects, u"Archive", &archive), S_OK);
    std::string filed;
    ASSERT_EQ(store->WriteMessage(archive, kFiled, "FS", {}, &filed), S_OK);
    // A replaced message is served with its new bytes.
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), kPlan, "FS", plan, &plan), S_OK);
  }
  // The folders on the way must let the server's mail user through.
  for (const std::string& folder : {root.Path(), root.Path() + "/mail", root.Path() + "/mail/MAIL01"}) {
    // 0711 lets other users pass through a folder without letting them list it.
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  }
  PrivateDovecot server(root.Path() + "/dovecot", maildir);
  ASSERT_EQ(server.Error(), "");

  std::string failure;
  const std::string list = server.Imap("", "", &failure);
  ASSERT_EQ(failure, "");
  EXPECT_NE(list.find("INBOX"), std::string::npos) << list;
  EXPECT_NE(list.find("Projects"), std::string::npos) << list;
  // "^" stands between the levels of a folder path, so this proves that Archive is served below
  // Projects and not beside it.
  EXPECT_NE(list.find("Projects^Archive"), std::string::npos) << list;

  const std::string search = server.Imap("INBOX", "UID SEARCH SUBJECT \"Project plan\"", &failure);
  ASSERT_EQ(failure, "");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(search, found, std::regex(R"(\* SEARCH (\d+))"))) << search;
  // Copied out because the match holds positions in the searched text, and the same match object
  // is filled again further down.
  const std::string uid = found[1];
  EXPECT_EQ(server.Imap("INBOX/;UID=" + uid, "", &failure), kPlan);
  ASSERT_EQ(failure, "");
  const std::string flags = server.Imap("INBOX", "UID FETCH " + uid + " FLAGS", &failure);
  EXPECT_NE(flags.find("\\Seen"), std::string::npos) << flags;
  EXPECT_NE(flags.find("\\Flagged"), std::string::npos) << flags;

  const std::string unseen = server.Imap("INBOX", "SEARCH UNSEEN", &failure);
  // The pattern allows one number and then the end of the answer. Had the plan lost its Seen flag,
  // the answer would hold two numbers and fail.
  EXPECT_TRUE(std::regex_search(unseen, std::regex(R"(\* SEARCH \d+\s*$)"))) << unseen;
  const std::string archived = server.Imap("Projects%5EArchive", "SEARCH ALL", &failure);
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(std::regex_search(archived, found, std::regex(R"(\* SEARCH (\d+))"))) << archived;
  const std::string filed_uid = found[1];
  EXPECT_EQ(server.Imap("Projects%5EArchive/;UID=" + filed_uid, "", &failure), kFiled);
}

// A mailbox name as the path of an IMAP URL (every byte but letters and
// digits percent-encoded).
std::string UrlPath(const std::string& mailbox) {
  std::string path;
  // The byte must be unsigned: a negative char would widen to a negative int and print as FFFFFF..
  // instead of two digits.
  for (unsigned char c : mailbox) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      path += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the closing zero.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      path += escaped;
    }
  }
  return path;
}

// TRUE when a LIST answer names the mailbox (as an atom or a quoted string).
bool Listed(const std::string& list, const std::string& mailbox) {
  std::string quoted = "\"";
  for (char c : mailbox) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return list.find(" " + mailbox + "\r\n") != std::string::npos ||
         list.find(" " + quoted + "\r\n") != std::string::npos;
}

TEST(DovecotCheckTest, FoldersWithOddNamesOpenThereUnderTheirOwnNames) {
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot-imapd is not installed (" << kDovecot << ")";
  ScopedMachineRoot root;
  const std::string maildir = MailboxStoreFolder(u"MAIL01", u"alice");
  // The name the system gives, its parent (empty: the top) and the name an
  // IMAP client uses (modified UTF-7, "^" between levels).
  const struct {
    std::u16string name;
    std::u16string parent;
    // In modified UTF-7 an ampersand is written "&-", and other characters as base64 of their
    // UTF-16 units: U+00E9 gives the bits 000000 001110 100100, which is "AOk", set between "&"
    // and "-".
    std::string imap;
  } folders[] = {
      {u"Release 1.2", u"", "Release 1.2"},
      {u"a/b", u"", "a/b"},
      {u"Tom & Jerry", u"", "Tom &- Jerry"},
      {u"Caf\u00e9 \u65e5\u672c", u"", "Caf&AOk- &ZeVnLA-"},
      {u".hidden", u"", ".hidden"},
      {u"C:\\Temp\\2e", u"", "C:\\Temp\\2e"},
      {u"~home", u"", "~home"},
      {u"v1.0/~draft", u"Release 1.2", "Release 1.2^v1.0/~draft"},
  };
  std::map<std::string, std::string> messages;  // IMAP name, bytes
  {
    std::unique_ptr<StoreBackend> store;
    ASSERT_EQ(OpenMaildirStore(maildir, StoreKind::kMailbox, true, &store), S_OK);
    for (const auto& folder : folders) {
      FolderId parent = store->TopFolder();
      if (!folder.parent.empty()) {
        // The parent is looked up directly below the top, so its row must stand earlier in the
        // table and it cannot itself be nested.
        ASSERT_EQ(store->FindFolder(store->TopFolder(), folder.parent, &parent), S_OK);
      }
      FolderId made = kNoFolder;
      ASSERT_EQ(store->CreateFolder(parent, folder.name, &made), S_OK) << folder.imap;
      // Subject and Message-ID differ from folder to folder, so a message served from the wrong
      // folder does not compare equal.
      const std::string bytes = "From: Alice <alice@example.test>\r\nSubject: In " + folder.imap + "\r\nMessage-ID: <" +
                                std::to_string(messages.size()) + "@example.test>\r\n\r\nFiled.\r\n";
      std::string name;
      ASSERT_EQ(store->WriteMessage(made, bytes, "S", {}, &name), S_OK);
      messages[folder.imap] = bytes;
    }
  }
  for (const std::string& folder : {root.Path(), root.Path() + "/mail", root.Path() + "/mail/MAIL01"}) {
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  }
  PrivateDovecot server(root.Path() + "/dovecot", maildir);
  ASSERT_EQ(server.Error(), "");

  std::string failure;
  const std::string list = server.Imap("", "", &failure);
  ASSERT_EQ(failure, "");
  for (const auto& [imap, bytes] : messages) {
    EXPECT_TRUE(Listed(list, imap)) << imap << "\n" << list;
    const std::string search = server.Imap(UrlPath(imap), "UID SEARCH ALL", &failure);
    ASSERT_EQ(failure, "") << imap;
    std::smatch found;
    // One number up to the end of the answer: the folder must hold exactly the message written to
    // it.
    ASSERT_TRUE(std::regex_search(search, found, std::regex(R"(\* SEARCH (\d+)\s*$)"))) << imap << "\n" << search;
    // The "/;UID=" part is added after the encoding, since its slash and semicolon are URL syntax
    // and must stay as they are.
    EXPECT_EQ(server.Imap(UrlPath(imap) + "/;UID=" + std::string(found[1]), "", &failure), bytes) << imap;
  }
}

// Sets the subject of the message at the site (a new one when it has no
// unique name) and saves it.
void SaveWithSubject(const StoreMessageSite& site, const char16_t* subject) {
  LPMESSAGE message = nullptr;
  // A failed assertion here leaves this helper but not the calling test, which goes on to its next
  // step.
  ASSERT_EQ(OpenStoreMessage(site, MAPI_MODIFY, &message), S_OK);
  SPropValue value{};
  value.ulPropTag = PR_SUBJECT_W;
  value.Value.lpszW = const_cast<char16_t*>(subject);
  // These two checks do not stop the function on failure, so the Release below is reached in any
  // case.
  EXPECT_EQ(message->SetProps(1, &value, nullptr), S_OK);
  EXPECT_EQ(message->SaveChanges(0), S_OK);
  message->Release();
}

TEST(DovecotCheckTest, AMessageMadeHereShowsItsDateAndSenderAndAChangedSubjectShowsExactly) {
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot-imapd is not installed (" << kDovecot << ")";
  ScopedMachineRoot root;
  const std::string maildir = MailboxStoreFolder(u"MAIL01", u"alice");
  // Two blanks in front, one at the end, letters outside ASCII and more text than fits one header
  // line: the subject must survive encoding and folding unchanged.
  const char16_t kChanged[] =
      u"  Pl\u00E4ne f\u00FCr 2025 \u2013 \u00FCberarbeitet, erweitert und mit l\u00E4ngeren W\u00F6rtern "
      u"\u00FCber mehrere Zeilen: zebra-finale ";
  {
    std::unique_ptr<StoreBackend> backend;
    ASSERT_EQ(OpenMaildirStore(maildir, StoreKind::kMailbox, true, &backend), S_OK);
    std::shared_ptr<StoreBackend> store(std::move(backend));
    StoreMessageSite site;
    site.store = store;
    site.folder = store->InboxFolder();
    site.store_entry_id = MakeMailboxStoreEntryId(u"MAIL01", u"alice");
    // The site has no unique name yet, so this call makes a new message. The write that follows
    // fills the name in, and the second call therefore changes the stored plan. The order of the
    // three lines matters.
    SaveWithSubject(site, u"Made here");
    ASSERT_EQ(store->WriteMessage(store->InboxFolder(), kPlan, "S", {}, &site.unique_name), S_OK);
    SaveWithSubject(site, kChanged);
  }
  for (const std::string& folder : {root.Path(), root.Path() + "/mail", root.Path() + "/mail/MAIL01"}) {
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  }
  PrivateDovecot server(root.Path() + "/dovecot", maildir);
  ASSERT_EQ(server.Error(), "");
  std::string failure;

  // The made message: a date and the mailbox's address as its sender.
  const std::string made = server.Imap("INBOX", "UID SEARCH SUBJECT \"Made here\"", &failure);
  ASSERT_EQ(failure, "");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(made, found, std::regex(R"(\* SEARCH (\d+))"))) << made;
  const std::string envelope = server.Imap("INBOX", "UID FETCH " + std::string(found[1]) + " ENVELOPE", &failure);
  ASSERT_EQ(failure, "");
  // Checks the shape of the date and not its value, which depends on when the test runs.
  EXPECT_TRUE(std::regex_search(envelope, std::regex(R"(ENVELOPE \("[A-Z][a-z][a-z], \d+ [A-Z][a-z][a-z] \d{4} )")))
      << envelope;
  // An address in an envelope has four parts: display name, route, mailbox and host. The first two
  // are absent here, and the others come from the mailbox "alice" on "MAIL01".
  EXPECT_NE(envelope.find("((NIL NIL \"alice\" \"MAIL01\"))"), std::string::npos) << envelope;
  EXPECT_TRUE(std::regex_search(envelope, std::regex(R"("<[0-9a-f]{32}@[^>]+>")"))) << envelope;

  // The changed subject: the server finds its last words, and what it serves
  // reads back as the subject written, blanks and all.
  const std::string changed = server.Imap("INBOX", "UID SEARCH SUBJECT \"Zeilen: zebra-finale\"", &failure);
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(std::regex_search(changed, found, std::regex(R"(\* SEARCH (\d+))"))) << changed;
  const std::string served = server.Imap("INBOX/;UID=" + std::string(found[1]), "", &failure);
  ASSERT_EQ(failure, "");
  std::unique_ptr<MimeMessage> read = MimeMessage::Parse(served);
  ASSERT_NE(read, nullptr);
  MimeProperty subject;
  ASSERT_TRUE(read->GetProperty(PR_SUBJECT_W, subject));
  EXPECT_EQ(subject.text, kChanged);
  // Everything below the headers is as it was.
  const std::string plan = kPlan;
  // Both texts are compared from their first blank line on, which leaves out the headers, where
  // the subject was changed.
  EXPECT_EQ(served.substr(served.find("\r\n\r\n")), plan.substr(plan.find("\r\n\r\n")));
}

}  // namespace dovecot_check_tests
