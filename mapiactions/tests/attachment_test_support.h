// The attachment action tests' fixture: messages with attachments delivered
// into a Maildir Inbox, opened into message blocks below a mailbox owner,
// their attachments listed, and save actions whose location is a folder of
// the machine root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "directory/objects/ad_object.h"
#include "infoblock/lookup/placeholders.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/options/mapi_options.h"
#include "config/seams.h"
#include <sys/stat.h>
#include "testsupport/private_dovecot.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "testsupport/mime_text.h"
#include "testsupport/build_paths.h"

namespace attachment_test {

using platform_test::Base64;

// Bytes of every value, as a binary attachment holds them.
inline std::string BinaryBytes(size_t size) { return platform_test::PseudoRandomBytes(size, 12345); }

// A message with a plain body and one attachment of the name (as the
// header's quoted file name) and bytes.
inline std::string MessageWithAttachment(const std::string& subject, const std::string& fileName,
                                         const std::string& bytes) {
  return "From: Ann Lee <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
         "\r\nDate: Mon, 06 Jan 2025 09:00:00 +0000\r\nMessage-ID: <a1@example.org>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\nThe report is attached.\r\n\r\n--b1\r\n"
         "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         fileName + "\"\r\n\r\n" + Base64(bytes) + "--b1--\r\n";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

class AttachmentFixture : public mail_test::MailMessageFixture {
 protected:
  // An opened message and its first listed attachment.
  struct Attached {
    std::unique_ptr<CZIBVOKMapiMessage> message;
    CZIBVOKMapiAttachment* attachment = nullptr;
  };

  void SetUp() override {
    mail_test::MailMessageFixture::SetUp();
    m_owner.SetParentLink(nullptr);
    m_mailbox.AddSubBlock(&m_owner, 0, CString(u"MailObjectSource"));
    std::filesystem::create_directories(SavedFolder());
  }
  void TearDown() override {
    m_saves.clear();
    mail_test::MailMessageFixture::TearDown();
  }

  std::string SavedFolder() const { return m_root.Path() + "/saved"; }
  // The folder in the system's path form (drive Z: is the root), ending in
  // a backslash.
  std::u16string SavedFolderWindows() const {
    std::u16string path = u"Z:";
    for (const char ch : SavedFolder()) path.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
    return path + u"\\";
  }
  std::u16string SavedFolderLink() const {
    std::u16string link = SavedFolderWindows();
    return link;
  }

  Attached OpenFirstAttachment(const std::string& name) {
    Attached out;
    out.message = std::make_unique<CZIBVOKMapiMessage>();
    out.message->SetParentLink(&m_mailbox);
    Open(name, *out.message);
    CZAVOKMapiMessageAttachmentsGet get;
    EXPECT_TRUE(get.RunProcess(out.message.get())) << mail_test::Codes(get);
    // Null when the list leaves the attachment out (a shortcut).
    out.attachment = out.message->GetAttachments().GetAttachmentAt(0);
    return out;
  }

  // A save (or move) whose location is the saved folder, without
  // per-location or mail-folder subfolders.
  template <class Action = CZAVOKMapiAttachmentSave>
  Action& MakeSave() {
    auto action = std::make_unique<Action>();
    action->GetOptionsLocation().GetSubfolder().SetValue(FALSE);
    action->GetOptionsLocation().GetNetworkFolder().SetFullPath(CString(SavedFolderWindows().c_str()));
    action->GetOptionsSubfolder().GetCreateStructure().SetValue(FALSE);
    Action& ref = *action;
    m_saves.push_back(std::move(action));
    return ref;
  }

  CVOKInfoBlock m_mailbox;
  CVOKInfoBlock m_owner;
  std::vector<std::unique_ptr<CVOKAction>> m_saves;
};

// The checkout's folder of the English resource files.
inline std::string ResourceFolder() {
  std::string script = build_paths::Path("make_maildir_script");
  return script.substr(0, script.rfind("/scripts/")) + "/resources/Resources/0409 English";
}

inline std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The system's path form of a Linux path (drive Z: is the root).
inline std::u16string WindowsPath(const std::string& path) {
  std::u16string out = u"Z:";
  for (const char ch : path) out.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
  return out;
}

// The resource file the system would find for a key, in the checkout.
inline CString FindResourceFile(const CString& key) {
  return CString(WindowsPath(ResourceFolder() + "/" + key.ToUtf8()).c_str());
}

// Moves run below a directory server with the global mail options, with the
// notice templates of the checkout and placeholders resolved by the
// system's own lookups.
class MoveFixture : public AttachmentFixture {
 protected:
  void SetUp() override {
    AttachmentFixture::SetUp();
    m_server.AddSubBlock(&m_options, 0);
    m_options.GetMessageTextAddCompanyName().SetValue(FALSE);
    m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      CVOKErrors errors;
      return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                   VOKPlaceholderResources{});
    });
    m_app.SetText(15000516, CString(u"Linked Attachments.txt"));
    RestoreTemplates();
    m_previousFinder = SystemHooks().resourceFilePath;
    SystemHooks().resourceFilePath = &FindResourceFile;
  }
  void TearDown() override {
    SystemHooks().resourceFilePath = m_previousFinder;
    AttachmentFixture::TearDown();
  }

  void RestoreTemplates() {
    for (const char* file : {"QK Attachment Information Moved.dat", "QK Attachment Information Deleted.dat",
                             "Attachment Information Header.txt"}) {
      m_app.SetResourceFile(CString(Widened(file).c_str()),
                            CString(Widened(ReadFile(ResourceFolder() + "/" + file)).c_str()));
    }
  }

  CZAVOKMapiAttachmentMove& MakeMove() {
    CZAVOKMapiAttachmentMove& move = MakeSave<CZAVOKMapiAttachmentMove>();
    move.SetParentLink(&m_server);
    return move;
  }

  // The plain body of the stored message, read afresh.
  std::u16string StoredPlainBody(const std::string& name) {
    CZIBVOKMapiMessage message;
    Open(name, message);
    return mail_test::Named(message, u"MAPI=1000001F");
  }

  // A private Dovecot serving the mailbox; null when it is not installed.
  std::unique_ptr<private_dovecot::PrivateDovecot> Serve() {
    if (!private_dovecot::Installed()) return nullptr;
    for (const std::string& folder : {m_root.Path(), m_root.Path() + "/mail", m_root.Path() + "/mail/MAIL01"}) {
      chmod(folder.c_str(), 0711);
    }
    const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", u"ann");
    return std::make_unique<private_dovecot::PrivateDovecot>(m_root.Path() + "/dovecot", maildir);
  }

  CZIBVOKADServer m_server;
  CZIBVOKMapiOptionsGlobal m_options;
  CString (*m_previousFinder)(const CString&) = nullptr;
};

}  // namespace attachment_test
