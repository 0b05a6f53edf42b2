// Rules and policies over real mail: the product's fixture with the mail
// library loaded, a Maildir mailbox whose Inbox receives MIME messages,
// messages opened into blocks below a mailbox owner, the notice templates
// of the checkout, a directory server holding the global mail options, a
// folder of the machine root that receives saved files, and the stored
// policies whose one rule moves attachments into it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "directory/objects/ad_object.h"
#include "engine/condition_types.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/options/mapi_options.h"
#include "mapi/runtime/mapi_library.h"
#include "platform/win32/folders.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/threads.h"
#include "platform/winreg/winreg.h"
#include "product/policies/policy.h"
#include "product/rules/product_file_actions.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_fixture.h"
#include "service/app.h"
#include "system/framework_classes.h"
#include "config/seams.h"
#include "testsupport/mail_client_library.h"
#include "testsupport/private_dovecot.h"
#include "testsupport/mime_text.h"
#include "testsupport/build_paths.h"

namespace product_test {

// Each error as code/code type, then the list's texts.
inline std::string Codes(const CVOKErrors& errors) {
  std::string out;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) {
    out +=
        std::to_string(errors.GetError(i)->GetCode()) + "/" + std::to_string(errors.GetError(i)->GetCodeType()) + " ";
  }
  return out + ErrorsOf(errors);
}

using platform_test::Base64;

// Bytes of every value, as a binary attachment holds them.
inline std::string BinaryBytes(size_t size, unsigned seed = 12345) {
  return platform_test::PseudoRandomBytes(size, seed);
}

// A message with a plain body and, when a file name is given, one
// attachment of that name and those bytes.
inline std::string MailMessage(const std::string& subject, const std::string& date, const std::string& fileName,
                               const std::string& bytes) {
  std::string mime = "From: Ann Lee <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
                     "\r\nDate: " + date + "\r\nMessage-ID: <" + std::to_string(std::hash<std::string>{}(subject)) +
                     "@example.org>\r\nMIME-Version: 1.0\r\n";
  if (fileName.empty()) return mime + "Content-Type: text/plain; charset=utf-8\r\n\r\nNothing attached.\r\n";
  return mime +
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\nThe report is attached.\r\n\r\n--b1\r\n"
         "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         fileName + "\"\r\n\r\n" + Base64(bytes) + "--b1--\r\n";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system's path form of a Linux path (drive Z: is the root).
inline std::u16string WindowsPath(const std::string& path) {
  std::u16string out = u"Z:";
  for (const char ch : path) out.push_back(ch == '/' ? u'\\' : static_cast<char16_t>(ch));
  return out;
}

// The checkout's folder of the English resource files.
inline std::string ResourceFolder() { return build_paths::Path("checkout_resources"); }

inline CString FindResourceFile(const CString& key) {
  return CString(WindowsPath(ResourceFolder() + "/" + key.ToUtf8()).c_str());
}

// A new mail-message rule of the id at the end of the policy's rules, with
// its display name when one is given; null after a failed expectation.
inline CZPQJRuleMessage* AddMessageRule(CZPQJPolicy& policy, DWORD configId, const char16_t* name = nullptr) {
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  EXPECT_NE(rule, nullptr);
  if (rule == nullptr) return nullptr;
  rule->SetConfigID(configId);
  if (name != nullptr) {
    const CVOKString text{CString(name)};
    rule->SetDataItemValue(u"DisplayName", &text);
  }
  return rule;
}

// Switches on the move of the rule's attachment sub-rule: the attachments
// go straight into the folder (a system path ending in a backslash), with
// no structure of subfolders; with a limit, only those of more kilobytes
// than it. FALSE after a failed expectation.
inline bool MoveAttachments(CZPQJRuleMessage* rule, DWORD moreThanKilobytes, const std::u16string& folder) {
  auto* attachments = DYNAMIC_DOWNCAST(CZPQJRuleAttachment, rule->GetAttachmentRule());
  EXPECT_NE(attachments, nullptr);
  if (attachments == nullptr) return false;
  if (moreThanKilobytes != 0) {
    auto* size = DYNAMIC_DOWNCAST(CZCVOKTypeSize, attachments->GetMember(CZPQJRuleAttachment::kSizeConditionID));
    EXPECT_NE(size, nullptr);
    if (size == nullptr) return false;
    size->SetLimitType(0);
    size->SetUnitsType(0);
    size->SetMoreThan(moreThanKilobytes);
    Switch(size, TRUE);
  }
  auto* move = DYNAMIC_DOWNCAST(CZAQJMapiAttachmentMove, attachments->GetMember(CZPQJRuleAttachment::kMoveID));
  EXPECT_NE(move, nullptr);
  if (move == nullptr) return false;
  move->GetOptionsLocation().GetSubfolder().SetValue(FALSE);
  move->GetOptionsLocation().GetNetworkFolder().SetFullPath(CString(folder.c_str()));
  move->GetOptionsSubfolder().GetCreateStructure().SetValue(FALSE);
  Switch(move, TRUE);
  return true;
}

// Saves the policy under the name with one rule (ID 4), which examines every
// message; with a limit, the rule moves the attachments of more kilobytes
// than it into the folder.
inline void SaveOneRulePolicy(CZPQJPolicy& policy, const char16_t* name, std::optional<DWORD> moveOverKilobytes,
                              const std::u16string& folder) {
  const CVOKString displayName{CString(name)};
  ASSERT_TRUE(policy.SetDataItemValue(u"DisplayName", &displayName));
  CZPQJRuleMessage* rule = AddMessageRule(policy, 4);
  ASSERT_NE(rule, nullptr);
  if (moveOverKilobytes.has_value()) {
    ASSERT_TRUE(MoveAttachments(rule, *moveOverKilobytes, folder));
  }
  ASSERT_TRUE(policy.SaveConfig(FALSE)) << Codes(policy);
}

// Selects in the runner the stored policies of the class with the ids.
// FALSE after a failed expectation.
template <class Policy>
bool SelectPolicies(CZPVOKObjectWithPolicies& runner, std::initializer_list<DWORD> ids) {
  for (const DWORD id : ids) {
    Policy selected;
    selected.SetConfigID(id);
    if (runner.GetPoliciesSelected().AddAssociated(&selected) == nullptr) {
      ADD_FAILURE() << "the policy " << id << " is not selected";
      return false;
    }
  }
  return true;
}

class ProductMailFixture : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    platform::RegisterMapiModule();
    ASSERT_TRUE(NameMailClientLibrary());
    CZAVOKMapiInit init;
    ASSERT_TRUE(init.Execute(nullptr));
    std::unique_ptr<platform::StoreBackend> store;
    ASSERT_EQ(platform::OpenMaildirStore(platform::MailboxStoreFolder(u"MAIL01", u"ann"), platform::StoreKind::kMailbox,
                                         true, &store),
              S_OK);
    m_store = std::move(store);
    m_folder = m_store->InboxFolder();
    if (GetCurrentThreadInfo() == nullptr) {
      ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &m_thread));
      m_registered = true;
    }
    m_mailbox.AddSubBlock(&m_owner, 0, CString(u"MailObjectSource"));
    std::filesystem::create_directories(SavedFolder());
    m_server.AddSubBlock(&m_options, 0);
    m_options.GetMessageTextAddCompanyName().SetValue(FALSE);
    m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      CVOKErrors errors;
      return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                   VOKPlaceholderResources{});
    });
    m_app.SetText(15000516, CString(u"Linked Attachments.txt"));
    for (const char* file : {"QK Attachment Information Moved.dat", "QK Attachment Information Deleted.dat",
                             "Attachment Information Header.txt"}) {
      const std::string text = ReadFile(ResourceFolder() + "/" + file);
      m_app.SetResourceFile(CString(std::u16string(file, file + std::char_traits<char>::length(file)).c_str()),
                            CString(std::u16string(text.begin(), text.end()).c_str()));
    }
    m_previousFinder = SystemHooks().resourceFilePath;
    SystemHooks().resourceFilePath = &FindResourceFile;
  }
  void TearDown() override {
    SystemHooks().resourceFilePath = m_previousFinder;
    if (m_registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
    m_store.reset();
    m_application.EndApplication();
    EXPECT_EQ(platform::MapiLiveObjects(), 0u) << "every object of the library is released";
    platform::UnregisterMapiModule();
  }

  // The application as an assignments service runs it: the system folder
  // with the mail library's service file, the settings folders of the
  // assignments and their logs, the application installed with its
  // application-wide objects, and this thread as its main thread.
  void InstallAssignmentsApplication(CZIBVOKThreadInfo* mainInfo) {
    ASSERT_TRUE(platform_test::MakeSystemFolder());
    m_app.SetText(25000296, u"C:\\Settings\\Policies Mailbox");
    m_app.SetText(25000413, u"C:\\Settings\\Assignments Mailbox");
    m_app.SetText(25000461, u"C:\\Settings\\Logs Mailbox");
    m_app.SetText(15001249, u"Logs");
    std::filesystem::create_directories(Linux("Settings/Assignments Mailbox"));
    std::filesystem::create_directories(Linux("Settings/Logs Mailbox"));
    m_application.Install();
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
    // The application object answers look-ups and app-wide objects; the
    // fake answers texts, folders and resource files as in every product test.
    SetApplication(&m_app);
    SystemHooks().resourceFilePath = &FindResourceFile;
    VOKSetMainThreadInfo(GetCurrentThreadId(), mainInfo);
    m_app.SetMapiClientCheckOn(TRUE);
  }

  static bool NameMailClientLibrary() { return platform_test::NameMailClientLibrary(); }

  // Archive files: the folder of their stored policies, the display name of
  // one, and the machine's folder that holds them.
  void UseArchiveFiles() {
    m_app.SetText(25000295, u"C:\\Settings\\Policies PST");
    m_app.SetText(15001389, u"Mail archive");
    std::filesystem::create_directories(Linux("Archives"));
  }

  // Stores the archive policy of the id under the name with one rule (ID 4),
  // which examines every message; with a limit, the rule moves the
  // attachments of more kilobytes than it into the saved folder.
  void StoreArchivePolicy(DWORD configId, const char16_t* name, std::optional<DWORD> moveOverKilobytes = std::nullopt) {
    CZPQJPolicyPST policy;
    policy.SetConfigID(configId);
    SaveOneRulePolicy(policy, name, moveOverKilobytes, SavedFolderWindows());
  }

  // Delivers the MIME text into the Inbox; its unique name.
  std::string Deliver(const std::string& mime) {
    std::string name;
    EXPECT_EQ(m_store->WriteMessage(m_folder, mime, "", {}, &name), S_OK);
    return name;
  }

  // A new message block below the mailbox owner with the delivered message
  // opened into it (writable unless asked otherwise).
  std::unique_ptr<CZIBVOKMapiMessage> Open(const std::string& name, bool writable = true) {
    auto message = std::make_unique<CZIBVOKMapiMessage>();
    message->SetParentLink(&m_mailbox);
    platform::StoreMessageSite site;
    site.store = m_store;
    site.folder = m_folder;
    site.unique_name = name;
    site.folder_entry_id = platform::MakeFolderEntryId(m_store->StoreGuid(), m_folder);
    LPMESSAGE opened = nullptr;
    EXPECT_EQ(platform::OpenStoreMessage(site, writable ? MAPI_MODIFY : 0, &opened), S_OK);
    EXPECT_TRUE(message->GetMessageInterface().QueryInterfaceFrom(opened, TRUE));
    return message;
  }

  std::string Stored(const std::string& name) {
    std::string bytes;
    EXPECT_EQ(m_store->ReadMessage(m_folder, name, &bytes), S_OK);
    return bytes;
  }

  std::string SavedFolder() const { return m_root.Path() + "/saved"; }
  std::u16string SavedFolderWindows() const { return WindowsPath(SavedFolder()) + u"\\"; }

  // A private Dovecot serving the mailbox; null when it is not installed.
  std::unique_ptr<private_dovecot::PrivateDovecot> Serve() {
    if (!private_dovecot::Installed()) return nullptr;
    for (const std::string& folder : {m_root.Path(), m_root.Path() + "/mail", m_root.Path() + "/mail/MAIL01"}) {
      chmod(folder.c_str(), 0711);
    }
    return std::make_unique<private_dovecot::PrivateDovecot>(m_root.Path() + "/dovecot",
                                                             platform::MailboxStoreFolder(u"MAIL01", u"ann"));
  }

  CVOKApp m_application;
  std::shared_ptr<platform::StoreBackend> m_store;
  platform::FolderId m_folder{};
  CZIBVOKThreadInfo m_thread;
  bool m_registered = false;
  CVOKInfoBlock m_mailbox;
  CVOKInfoBlock m_owner;
  CZIBVOKADServer m_server;
  CZIBVOKMapiOptionsGlobal m_options;
  CString (*m_previousFinder)(const CString&) = nullptr;
};

}  // namespace product_test
