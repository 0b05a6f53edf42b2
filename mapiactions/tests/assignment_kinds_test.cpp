// The mail object kinds of assignments against the test organisation: an
// assignment over mailboxes collects the mailboxes of its server from the
// directory, and each collected mailbox opens in the mail stores the
// organisation's fixtures wrote; a selection narrows it; the log read back
// keeps each mailbox's processing record. An assignment over archive files
// collects the server's open archive files that its conditions and
// exceptions let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapi/options/mapi_options.h"
#include "config/classes.h"
#include "directory/accounts/ad_settings.h"
#include "directory/classes.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_object.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "engine/classes.h"
#include "engine/file_conditions.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "mapiactions/kinds/assignment_kinds.h"
#include "mapiactions/tests/assignment_test_support.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"
#include "testsupport/maildir_fixture.h"
#include "infoblock/block/infoblock_config.h"

namespace {

namespace fs = std::filesystem;

std::string KindCodes(const CVOKErrors& block) {
  std::string text;
  for (INT i = 0; i < block.GetErrorCount(); ++i) text += std::to_string(block.GetError(i)->GetCode()) + " ";
  return text;
}

std::u16string WindowsPathOf(const fs::path& path) {
  std::u16string text(u"Z:");
  for (const char c : path.string()) text.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  return text;
}

class CKindsTestApp : public CVOKApp {
 protected:
  BOOL FindExecutablePath(CString& folder, CString& name) override {
    folder = CString(u"C:\\Program Files\\Mail Steward\\");
    name = CString(u"QKAdminMaster.exe");
    return TRUE;
  }
};

// The service the assignments run under: it names the folder of their logs.
class CKindsTestService : public CVOKInfoBlock {
 public:
  CKindsTestService() { AddDataItem(&m_folder, CVOKString(u"ExecutableFolder"), kItemNotSaved); }
  CVOKString m_folder;
};

// The run's step: opens the mail store of every mailbox it is given (on the
// server the test names) and notes the account and its Inbox's messages.
class COpenMailboxStore : public CVOKAction {
 public:
  COpenMailboxStore() : CVOKAction(11990002) {}
  BOOL Execute(CVOKObject* object) override {
    auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, object);
    if (mailbox == nullptr) return ErrorFail();
    CVOKString account;
    if (!mailbox->ReadNamedValue(u"LDAP=sAMAccountName", &account)) return ErrorFailFrom(mailbox);
    std::unique_ptr<platform::StoreBackend> store;
    const std::string folder = platform::MailboxStoreFolder(u"MAIL01", account.GetCString().view());
    if (folder.empty() || FAILED(platform::OpenMaildirStore(folder, platform::StoreKind::kMailbox, false, &store))) {
      return ErrorFail();
    }
    std::vector<platform::MessageInfo> messages;
    if (FAILED(store->ListMessages(store->InboxFolder(), &messages))) return ErrorFail();
    accounts.insert(account.GetCString().ToUtf8());
    inboxMessages += messages.size();
    return TRUE;
  }
  std::set<std::string> accounts;
  size_t inboxMessages = 0;
};

constexpr int kSmallUsers = 12;

class AssignmentKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMapiActionsLibrary();
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
        &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords};
    RegisterAllClasses(kLibraries);
    platform::RegisterAdsiModule();
    testing_directory::DirectoryServer& server = testing_directory::SharedDirectoryServer();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(server.PointMachineRoot());
    m_app = std::make_unique<CKindsTestApp>();
    ASSERT_TRUE(m_app->GetAppWideObjects().Initialize());
    VOKSetMainThreadInfo(GetCurrentThreadId(), &m_mainInfo);
    m_rootPath = fs::path(m_root.Path());
    fs::create_directories(m_rootPath / "service");
    m_service.m_folder = CString(WindowsPathOf(m_rootPath / "service"));
  }
  void TearDown() override {
    VOKSetMainThreadInfo(0, nullptr);
    m_app.reset();
  }

  static testing_directory::DirectoryServer& Server() { return testing_directory::SharedDirectoryServer(); }

  template <class TAssignment>
  TAssignment* AddAssignment(CVOKInfoBlock& parent, DWORD configId) {
    return mail_test_support::AddOnceScheduledAssignment<TAssignment>(parent, configId);
  }

  // The server MAIL01 of the organisation as the directory has it, under the
  // test's service.
  CZIBVOKExchangeServer* AddMailServer() {
    auto* server =
        DYNAMIC_DOWNCAST(CZIBVOKExchangeServer,
                         m_service.CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeServer), 0, CString(u"MAIL01"), -1));
    if (server == nullptr || !AddServerOptions(*server)) return nullptr;
    server->SetDN(CString::FromUtf8(Server().Expect("SERVER1_DN")));
    return server;
  }

  // The server's directory options, as read from its configuration (the
  // defaults: mailboxes found through their stores' back-links).
  bool AddServerOptions(CVOKInfoBlock& server) {
    CVOKInfoBlock* options = server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1);
    if (options == nullptr) return false;
    m_readSuppressed.push_back(std::make_unique<CVOKReadSuppressScope>(options));
    return true;
  }

  static void SwitchOn(CVOKInfoBlock& block) {
    const mBOOL on(TRUE);
    ASSERT_TRUE(block.SetDataItemValue(u"Enabled", &on));
  }

  static std::vector<std::string> KeysOf(CZPVOKAssignment& assignment) {
    std::vector<std::string> keys;
    CVOKInfoBlocksAssociated* list = assignment.GetLogAssociatedObjects();
    for (INT i = 0; list != nullptr && i < list->GetCount(); ++i) {
      const auto* key = DYNAMIC_DOWNCAST(CVOKString, list->GetAt(i)->GetUniqueKey());
      keys.push_back(key != nullptr ? key->GetCString().ToUtf8() : std::string());
    }
    return keys;
  }

  platform::ScopedMachineRoot m_root;
  fs::path m_rootPath;
  std::unique_ptr<CKindsTestApp> m_app;
  CZIBVOKThreadInfo m_mainInfo;
  CKindsTestService m_service;
  std::vector<std::unique_ptr<CVOKReadSuppressScope>> m_readSuppressed;
};

TEST_F(AssignmentKindsTest, TheHooksAreInstalledAtStartUp) {
  EXPECT_EQ(AssignmentObjectKinds().collectObjects, &CollectMailAssignmentObjects);
  EXPECT_EQ(AssignmentObjectKinds().recordClassOf, &MailAssignmentRecordClass);
  EXPECT_EQ(MailAssignmentRecordClass(MailObjectClass(VOKMailObjectKind::kMailbox)),
            RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociatedProcessing));
  EXPECT_EQ(MailAssignmentRecordClass(MailObjectClass(VOKMailObjectKind::kArchiveFile)),
            RUNTIME_CLASS(CZIBVOKPSTFileAssociatedProcessing));
  EXPECT_EQ(MailAssignmentRecordClass(RUNTIME_CLASS(CZIBVOKFile)), nullptr);
  EXPECT_EQ(MailAssignmentRecordClass(nullptr), nullptr);
}

// The whole road: the mailboxes of the assignment's server come from the
// directory and each opens in its mail store; a second run of the interval
// finds the same mailboxes again, all completed, and has nothing to do.
// (The log stays in memory: writing it needs the product's resource texts.)
TEST_F(AssignmentKindsTest, AMailboxAssignmentCollectsItsServersMailboxesAndOpensTheirStores) {
  // A small organisation of its own keeps the run short.
  testing_directory::DirectoryServer small(kSmallUsers);
  ASSERT_TRUE(small.Running());
  ASSERT_TRUE(small.PointMachineRoot());
  ASSERT_TRUE(
      platform_test::MakeMaildirFixture(m_root.Path(), {"--users", std::to_string(kSmallUsers), "--messages", "2"}));
  CZIBVOKExchangeServer* server = AddMailServer();
  ASSERT_NE(server, nullptr);
  auto* assignment = AddAssignment<CZPVOKAssignmentExchangeMailboxes>(*server, 71);
  ASSERT_NE(assignment, nullptr);
  assignment->SetWriteIntervalLogs(FALSE);
  COpenMailboxStore open;
  assignment->AddSubBlock(&open, 0, CString(u"Open"));
  const BOOL ran = assignment->Run(server, FALSE);
  ASSERT_TRUE(ran) << KindCodes(*assignment);

  const size_t expected = static_cast<size_t>(small.ExpectNumber("STORE1_MAILBOXES"));
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(open.accounts.size(), expected);
  EXPECT_EQ(open.inboxMessages, 2 * expected);
  const std::vector<std::string> keys = KeysOf(*assignment);
  EXPECT_EQ(keys.size(), expected);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), expected) << "a mailbox was collected twice";
  EXPECT_EQ(assignment->GetIntervalLog()->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusCompleted);

  open.accounts.clear();
  const BOOL again = assignment->Run(server, FALSE);
  assignment->RemoveSubBlock(&open);
  ASSERT_TRUE(again) << KindCodes(*assignment);
  EXPECT_TRUE(open.accounts.empty());
  CVOKInfoBlocksAssociated* list = assignment->GetLogAssociatedObjects();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(static_cast<size_t>(list->GetCount()), expected);
  for (INT i = 0; i < list->GetCount(); ++i) {
    ASSERT_TRUE(list->GetAt(i)->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociatedProcessing)));
    const auto* record = DYNAMIC_DOWNCAST(CVOKInfoBlockAssociatedProcessing, list->GetAt(i)->GetProcessing());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_status.GetValue(), CZPVOKAssignment::kObjectCompleted);
    EXPECT_FALSE(record->m_removed.GetValue());
  }
}

// A mailbox-store selection switched on collects that store's mailboxes
// that the fixed server test lets through: none under the other server, all
// of them under the store's own.
TEST_F(AssignmentKindsTest, AStoreSelectionNarrowsTheCollection) {
  const CString server1 = CString::FromUtf8(Server().Expect("SERVER1_DN"));
  CString server2 = server1;
  server2.Replace(u"MAIL01", u"MAIL02");
  struct Case {
    const char* name;
    CString serverDN;
    int expected;
  };
  const Case cases[] = {
      {"under MAIL01", server1, 0},
      {"under MAIL02", server2, Server().ExpectNumber("STORE2_MAILBOXES")},
  };
  DWORD configId = 72;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer,
                                    m_service.CreateSubBlock(RUNTIME_CLASS(CZIBVOKExchangeServer), 0, CString(), -1));
    ASSERT_NE(server, nullptr);
    server->SetDN(c.serverDN);
    ASSERT_TRUE(AddServerOptions(*server));
    auto* assignment = AddAssignment<CZPVOKAssignmentExchangeMailboxes>(*server, ++configId);
    ASSERT_NE(assignment, nullptr);
    CZCVOKExchangeMailboxBelongsToExchangeMailboxStore* stores = nullptr;
    for (INT i = 0; i < assignment->GetSubBlockCount() && stores == nullptr; ++i) {
      stores = DYNAMIC_DOWNCAST(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore, assignment->GetSubBlockAt(i));
    }
    ASSERT_NE(stores, nullptr);
    CZIBVOKExchangeMailboxStore store2;
    store2.SetDN(CString::FromUtf8(Server().Expect("STORE2_DN")));
    ASSERT_NE(stores->GetSelected().AddAssociated(&store2), nullptr);
    SwitchOn(*stores);

    CVOKInfoBlocksAssociated list;
    list.SetClasses(assignment->GetObjectClass(), MailAssignmentRecordClass(assignment->GetObjectClass()));
    ASSERT_TRUE(CollectMailAssignmentObjects(assignment, assignment->GetObjectClass(), &list))
        << KindCodes(*assignment);
    EXPECT_EQ(list.GetCount(), c.expected);
    for (INT i = 0; i < list.GetCount(); ++i) {
      const auto* record = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxAssociated, list.GetAt(i));
      ASSERT_NE(record, nullptr);
      EXPECT_FALSE(record->m_homeMDBLegacy.IsEmpty());
      EXPECT_NE(record->GetProcessing(), nullptr);
    }
  }
}

// Archive files: the server's open archive files (its list of active
// archive files, which the server's lookup finds by its kind) are the
// candidates; the fixed extension test drops what is no archive
// file, a switched-on exception drops what it names. No server above fails.
TEST_F(AssignmentKindsTest, AnArchiveAssignmentCollectsTheServersOpenArchiveFiles) {
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKADServer,
                                  m_service.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADServer), 0, CString(u"Server"), -1));
  ASSERT_NE(server, nullptr);
  const std::vector<std::u16string> paths = {u"Z:\\srv\\archives\\sales.pst", u"Z:\\srv\\archives\\old-2019.pst",
                                             u"Z:\\srv\\archives\\notes.txt", u"Z:\\srv\\archives\\legal.PST"};

  struct Case {
    const char* name;
    bool exceptOld;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"blocks",
       false,
       {"Z:\\srv\\archives\\legal.PST", "Z:\\srv\\archives\\old-2019.pst", "Z:\\srv\\archives\\sales.pst"}},
      {"blocks with an exception", true, {"Z:\\srv\\archives\\legal.PST", "Z:\\srv\\archives\\sales.pst"}},
  };
  DWORD configId = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->RemoveSubBlockByName(CString(u"PSTFilesActive"));
    CVOKInfoBlock* files =
        server->CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFilesActive), 0, CString(u"PSTFilesActive"), -1);
    ASSERT_NE(files, nullptr);
    DWORD id = 600;
    for (const std::u16string& path : paths) {
      auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFileActive,
                                    files->CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFileActive), 0, CString(), -1));
      ASSERT_NE(file, nullptr);
      file->SetFullPath(CString(path));
      file->SetConfigID(++id);
    }
    server->RemoveSubBlockByName(CString(u"Assignment"));
    auto* assignment = AddAssignment<CZPVOKAssignmentPSTFiles>(*server, ++configId);
    ASSERT_NE(assignment, nullptr);
    if (c.exceptOld) {
      CZEVOKPSTFileWordsName* exception = nullptr;
      for (INT i = 0; i < assignment->GetSubBlockCount() && exception == nullptr; ++i) {
        exception = DYNAMIC_DOWNCAST(CZEVOKPSTFileWordsName, assignment->GetSubBlockAt(i));
      }
      ASSERT_NE(exception, nullptr);
      CVOKArrayString words;
      words.Add(CString(u"old"));
      ASSERT_TRUE(exception->GetCondition()->SetDataItemValue(u"WordList", &words));
      SwitchOn(*exception);
    }
    CVOKInfoBlocksAssociated list;
    list.SetClasses(assignment->GetObjectClass(), MailAssignmentRecordClass(assignment->GetObjectClass()));
    ASSERT_TRUE(CollectMailAssignmentObjects(assignment, assignment->GetObjectClass(), &list))
        << KindCodes(*assignment);
    std::vector<std::string> keys;
    for (INT i = 0; i < list.GetCount(); ++i) {
      EXPECT_NE(list.GetAt(i)->GetProcessing(), nullptr);
      const auto* key = DYNAMIC_DOWNCAST(CVOKString, list.GetAt(i)->GetUniqueKey());
      keys.push_back(key != nullptr ? key->GetCString().ToUtf8() : std::string());
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, c.expected);
  }

  // No server above the assignment: nothing to collect from.
  CZPVOKAssignmentPSTFiles alone;
  CVOKInfoBlocksAssociated list;
  list.SetClasses(alone.GetObjectClass(), MailAssignmentRecordClass(alone.GetObjectClass()));
  EXPECT_FALSE(CollectMailAssignmentObjects(&alone, alone.GetObjectClass(), &list));
  EXPECT_GT(alone.GetErrorCount(), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

// A class of no mail kind, or a list that is not empty, fails.
TEST_F(AssignmentKindsTest, OtherClassesAndFilledListsFail) {
  CZPVOKAssignmentPSTFiles assignment;
  CVOKInfoBlocksAssociated list;
  EXPECT_FALSE(CollectMailAssignmentObjects(&assignment, RUNTIME_CLASS(CZIBVOKFile), &list));
  EXPECT_TRUE(assignment.HasErrorCode(16000115));
  EXPECT_FALSE(CollectMailAssignmentObjects(&assignment, nullptr, &list));
  ASSERT_NE(list.AddNewAssociated(), nullptr);
  EXPECT_FALSE(CollectMailAssignmentObjects(&assignment, assignment.GetObjectClass(), &list));
}

}  // namespace
