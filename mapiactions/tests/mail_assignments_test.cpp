// Assignments of the three mail kinds from end to end, over a private
// directory and the organisation's Maildirs and archive files: each kind
// collects its objects where they live (mailboxes from the directory,
// public folders from the public-folder store through the application's
// mail session, archive files from the server's list of open archives) and
// its conditions and exceptions narrow the selection. The collected objects
// open in their stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapi/options/mapi_options.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/accounts/ad_settings.h"
#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/kinds/assignment_kinds.h"
#include "mapiactions/kinds/public_folder_kinds.h"
#include "mapiactions/tests/assignment_test_support.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tests/mapi_store_fixture.h"
#include "platform/adsi/adsi.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/threads.h"
#include "system/files/pst_files.h"
#include "testsupport/public_folder_store.h"
#include "testsupport/directory_server.h"
#include "testsupport/maildir_fixture.h"
#include "infoblock/block/infoblock_config.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUsers = 12;
constexpr char16_t kOrganisation[] = u"First Organization";

// The run's step for archive files: logs a session on to each archive it is
// given (under the archive) and notes the file and its Inbox's messages.
class CLogOnToArchive : public CVOKAction {
 public:
  CLogOnToArchive() : CVOKAction(11990003) {}
  BOOL Execute(CVOKObject* object) override {
    auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFile, object);
    if (file == nullptr) return ErrorFail();
    auto* session = DYNAMIC_DOWNCAST(
        CZIBVOKMapiSession, file->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), 0, CString(u"Session"), -1));
    if (session == nullptr) return ErrorFail();
    CZAVOKMapiSessionLogonPST logon;
    BOOL ok = logon.RunWithSourceAndDestination(file, session);
    if (ok) {
      auto* inbox = DYNAMIC_DOWNCAST(
          CZIBVOKMapiFolder,
          VOKFindByLookup(session, CVOKLookup(CString(u"MailStores.DefaultStore.MailFolderRoot")), FALSE));
      ok = inbox != nullptr && inbox->IsOpen();
      if (ok) files.insert(session->GetProfile().GetProfileData().GetCString().ToUtf8());
    } else {
      ErrorFailFrom(&logon);
    }
    session->ClearInterface();
    file->RemoveSubBlock(session);
    return ok;
  }
  std::set<std::string> files;
};

// The run's step for public folders: notes each folder it is given with the
// number of its messages, read from the folder.
class CCountFolderMessages : public CVOKAction {
 public:
  CCountFolderMessages() : CVOKAction(11990004) {}
  BOOL Execute(CVOKObject* object) override {
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiPublicFolder, object);
    if (folder == nullptr) return ErrorFail();
    CVOKString name;
    mDWORD count;
    if (!folder->ReadNamedValue(CString(u"DisplayName"), &name) ||
        !folder->ReadNamedValue(CString(u"MAPI=36020003"), &count)) {
      return ErrorFailFrom(folder);
    }
    counts.push_back(name.GetCString().ToUtf8() + ":" + std::to_string(count.GetValue()));
    return TRUE;
  }
  std::vector<std::string> counts;
};

class MailAssignmentsTest : public mapi_store_test::MapiStoreFixture {
 protected:
  // One small organisation for the suite keeps the runs short.
  static void SetUpTestSuite() { s_directory = new testing_directory::DirectoryServer(kUsers); }
  static void TearDownTestSuite() {
    delete s_directory;
    s_directory = nullptr;
  }

  void SetUp() override {
    MapiStoreFixture::SetUp();
    platform::RegisterAdsiModule();
    ASSERT_TRUE(s_directory->Running());
    ASSERT_TRUE(s_directory->PointMachineRoot());
    // The whole organisation, its public folders with it.
    ASSERT_TRUE(
        platform_test::MakeMaildirFixture(m_root.Path(), {"--users", std::to_string(kUsers), "--messages", "2"}));
    m_application.Install();
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
    VOKSetMainThreadInfo(GetCurrentThreadId(), &m_mainInfo);
  }
  void TearDown() override {
    VOKSetMainThreadInfo(0, nullptr);
    m_readSuppressed.clear();
    m_servers.clear();
    if (auto* session = AppSession()) session->ClearInterface();
    MapiStoreFixture::TearDown();
  }

  static CZIBVOKMapiSession* AppSession() {
    return DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  }

  // The application's session logged on to user001's mailbox, which reaches
  // the organisation's public folders.
  void LogOnAppSession() {
    MakeMailboxProfile(u"Service", u"user001", u"MAIL01");
    CZIBVOKMapiSession* session = AppSession();
    ASSERT_NE(session, nullptr);
    session->GetProfile().GetDisplayName() = CString(u"Service");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(session)) << mapi_store_test::Codes(logon);
  }

  // Writes the replica server of each public folder (by its path of names)
  // beside the folder in the public-folder store.
  static void SetReplicaServers(const std::vector<std::pair<std::vector<std::u16string>, std::u16string>>& folders) {
    for (const auto& [path, server] : folders) {
      ASSERT_TRUE(platform_test::SetPublicFolderText(kOrganisation, path, PR_REPLICA_SERVER, server));
    }
  }

  // The directory's server MAIL01, named as the directory names it, with its
  // options read from its configuration (the defaults).
  CZIBVOKExchangeServer* AddMailServer() {
    auto server = std::make_unique<CZIBVOKExchangeServer>();
    server->SetDN(CString::FromUtf8(s_directory->Expect("SERVER1_DN")));
    server->GetDisplayNameItem() = CVOKString(u"MAIL01");
    CVOKInfoBlock* options = server->CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1);
    if (options == nullptr) return nullptr;
    m_readSuppressed.push_back(std::make_unique<CVOKReadSuppressScope>(options));
    m_servers.push_back(std::move(server));
    return m_servers.back().get();
  }

  // A once-scheduled assignment of the kind, in its window, with an
  // interval log kept in memory.
  template <class TAssignment>
  TAssignment* AddAssignment(CVOKInfoBlock& parent, DWORD configId) {
    auto* assignment = mail_test_support::AddOnceScheduledAssignment<TAssignment>(parent, configId);
    if (assignment != nullptr) assignment->SetWriteIntervalLogs(FALSE);
    return assignment;
  }

  template <class TBlock>
  static TBlock* SubBlockOf(CVOKInfoBlock& parent) {
    for (INT i = 0; i < parent.GetSubBlockCount(); ++i) {
      CVOKInfoBlock* block = parent.GetSubBlockAt(i);
      if (block != nullptr && block->GetRuntimeClass() == TBlock::GetThisClass()) return static_cast<TBlock*>(block);
    }
    return nullptr;
  }

  static void SwitchOn(CVOKInfoBlock& block) {
    const mBOOL on(TRUE);
    ASSERT_TRUE(block.SetDataItemValue(u"Enabled", &on));
  }

  // The display names of the collected records, sorted.
  static std::vector<std::string> NamesOf(const CVOKInfoBlocksAssociated& list) {
    std::vector<std::string> names;
    for (INT i = 0; i < list.GetCount(); ++i) {
      CVOKString name;
      list.GetAt(i)->GetDisplayText(name, CString());
      names.push_back(name.GetCString().ToUtf8());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The record of the top-level public folder of the name, read through the
  // application's session.
  static bool AddPublicFolderRecord(const char16_t* name, CVOKInfoBlocksAssociated& list) {
    auto* top = DYNAMIC_DOWNCAST(
        CZIBVOKMapiFolder,
        VOKFindByLookup(AppSession(), CVOKLookup(CString(u"MailStorePublicFolders.MailFolderAllPublicFolders")), TRUE));
    if (top == nullptr) return false;
    top->GetSubfolders().ResetMembers();
    if (VOKFindByLookup(top, CVOKLookup(CString(u"Subfolders")), FALSE) == nullptr) return false;
    CVOKInfoBlock* folder = top->GetSubfolders().FindSubBlockByDisplayName(CString(name), FALSE);
    return folder != nullptr && list.AddAssociated(folder) != nullptr;
  }

  static inline testing_directory::DirectoryServer* s_directory = nullptr;
  CZIBVOKThreadInfo m_mainInfo;
  std::vector<std::unique_ptr<CZIBVOKExchangeServer>> m_servers;
  std::vector<std::unique_ptr<CVOKReadSuppressScope>> m_readSuppressed;
};

// Public folders: the folders MAIL01 holds, with those below them, found
// through the application's session; a words exception, the specific
// folders (with or without their subfolders) and a specific exception
// narrow them, and a folder another server holds is never collected.
TEST_F(MailAssignmentsTest, APublicFolderAssignmentCollectsTheFoldersItsServerHolds) {
  SetReplicaServers(
      {{{u"Announcements"}, u"mail01"}, {{u"Announcements", u"2025"}, u"MAIL01"}, {{u"Help Desk"}, u"MAIL02"}});
  LogOnAppSession();
  CZIBVOKExchangeServer* server = AddMailServer();
  ASSERT_NE(server, nullptr);

  enum Narrowing { kNone, kWordsException, kSpecific, kSpecificWithSubfolders, kSpecificException, kSpecificOther };
  const struct {
    const char* name;
    Narrowing narrowing;
    std::vector<std::string> expected;
  } cases[] = {
      {"the server's folders", kNone, {"2025", "Announcements"}},
      {"a words exception", kWordsException, {"Announcements"}},
      {"one folder", kSpecific, {"Announcements"}},
      {"one folder with its subfolders", kSpecificWithSubfolders, {"2025", "Announcements"}},
      {"an excepted folder", kSpecificException, {"2025"}},
      {"a folder of another server", kSpecificOther, {}},
  };
  DWORD configId = 90;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->RemoveSubBlockByName(CString(u"Assignment"));
    auto* assignment = AddAssignment<CZPVOKAssignmentExchangePublicFolders>(*server, ++configId);
    ASSERT_NE(assignment, nullptr);
    auto* specific = SubBlockOf<CZCVOKMapiPublicFolderSpecific>(*assignment);
    ASSERT_NE(specific, nullptr);
    switch (c.narrowing) {
      case kNone: break;
      case kWordsException: {
        auto* exception = SubBlockOf<CZEVOKMapiPublicFolderWordsDisplayName>(*assignment);
        ASSERT_NE(exception, nullptr);
        CVOKArrayString words;
        words.Add(CString(u"2025"));
        ASSERT_TRUE(exception->GetCondition()->SetDataItemValue(u"WordList", &words));
        SwitchOn(*exception);
        break;
      }
      case kSpecific:
      case kSpecificWithSubfolders:
        ASSERT_TRUE(AddPublicFolderRecord(u"Announcements", specific->GetSelected()));
        specific->SetIncludeSubfolders(c.narrowing == kSpecificWithSubfolders);
        SwitchOn(*specific);
        break;
      case kSpecificException: {
        auto* exception = SubBlockOf<CZEVOKMapiPublicFolderSpecific>(*assignment);
        ASSERT_NE(exception, nullptr);
        auto* excepted = DYNAMIC_DOWNCAST(CZCVOKMapiPublicFolderSpecific, exception->GetCondition());
        ASSERT_NE(excepted, nullptr);
        ASSERT_TRUE(AddPublicFolderRecord(u"Announcements", excepted->GetSelected()));
        SwitchOn(*exception);
        break;
      }
      case kSpecificOther:
        ASSERT_TRUE(AddPublicFolderRecord(u"Help Desk", specific->GetSelected()));
        SwitchOn(*specific);
        break;
    }
    CVOKInfoBlocksAssociated list;
    list.SetClasses(assignment->GetObjectClass(), MailAssignmentRecordClass(assignment->GetObjectClass()));
    ASSERT_TRUE(CollectMailAssignmentObjects(assignment, assignment->GetObjectClass(), &list))
        << mapi_store_test::Codes(*assignment);
    EXPECT_EQ(NamesOf(list), c.expected);
    for (INT i = 0; i < list.GetCount(); ++i) {
      EXPECT_TRUE(list.GetAt(i)->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolderAssociatedProcessing)));
      EXPECT_NE(list.GetAt(i)->GetProcessing(), nullptr);
    }
  }

  // A run processes each collected folder, rebuilt from its record, and
  // opens it through the application's session.
  server->RemoveSubBlockByName(CString(u"Assignment"));
  auto* assignment = AddAssignment<CZPVOKAssignmentExchangePublicFolders>(*server, ++configId);
  ASSERT_NE(assignment, nullptr);
  CCountFolderMessages count;
  assignment->AddSubBlock(&count, 0, CString(u"Count"));
  const BOOL ran = assignment->Run(server, FALSE);
  assignment->RemoveSubBlock(&count);
  ASSERT_TRUE(ran) << mapi_store_test::Codes(*assignment);
  std::sort(count.counts.begin(), count.counts.end());
  EXPECT_EQ(count.counts, (std::vector<std::string>{"2025:1", "Announcements:1"}));
  EXPECT_EQ(assignment->GetIntervalLog()->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusCompleted);
  server->RemoveSubBlockByName(CString(u"Assignment"));
}

// The server condition's own test: the replica server against the server
// above, ignoring case; an unreadable or empty replica server fails.
TEST_F(MailAssignmentsTest, TheServerTestComparesTheReplicaServerWithTheServerAbove) {
  SetReplicaServers({{{u"Announcements"}, u"mail01"}, {{u"Help Desk"}, u"MAIL02"}});
  LogOnAppSession();
  CZIBVOKExchangeServer* server = AddMailServer();
  ASSERT_NE(server, nullptr);
  auto* condition = static_cast<CZCVOKMapiPublicFolderBelongsToExchangeServer*>(
      server->CreateSubBlock(RUNTIME_CLASS(CZCVOKMapiPublicFolderBelongsToExchangeServer), 0, CString(u"Held"), -1));
  ASSERT_NE(condition, nullptr);
  CZIBVOKMapiPublicFoldersAssociated folders;
  ASSERT_TRUE(AddPublicFolderRecord(u"Announcements", folders));
  ASSERT_TRUE(AddPublicFolderRecord(u"Help Desk", folders));
  folders.SetParentLink(condition);
  const bool expected[] = {true, false};
  for (INT i = 0; i < folders.GetCount(); ++i) {
    CVOKPtrAutoDeleteObject holder;
    CVOKInfoBlock* folder = folders.LoadItem(folders.GetAt(i), holder);
    ASSERT_NE(folder, nullptr);
    BOOL held = FALSE;
    ASSERT_TRUE(condition->Evaluate(folder, held)) << mapi_store_test::Codes(*condition);
    EXPECT_EQ(held != FALSE, expected[i]) << i;
  }
  // A folder without a replica server, and something that is no public
  // folder.
  SetReplicaServers({{{u"Announcements"}, u""}});
  CVOKPtrAutoDeleteObject holder;
  CVOKInfoBlock* folder = folders.LoadItem(folders.GetAt(0), holder);
  ASSERT_NE(folder, nullptr);
  BOOL held = TRUE;
  EXPECT_FALSE(condition->Evaluate(folder, held));
  EXPECT_TRUE(condition->HasErrorCode(16000128)) << mapi_store_test::Codes(*condition);
  EXPECT_FALSE(held);
  EXPECT_FALSE(condition->Evaluate(server, held));
  EXPECT_TRUE(condition->HasErrorCode(16000115));

  // The expansion fills only an empty public-folder list, and needs a
  // server: with "Type" 1 and none selected it fails.
  CVOKInfoBlocksAssociated other;
  EXPECT_FALSE(condition->EvaluateAssociated(&other));
  EXPECT_TRUE(condition->HasErrorCode(16000115));
  EXPECT_FALSE(condition->EvaluateAssociated(&folders));
  CZIBVOKMapiPublicFoldersAssociated empty;
  condition->SetType(CZCVOKMapiPublicFolderBelongsToExchangeServer::kServersSelected);
  EXPECT_FALSE(condition->EvaluateAssociated(&empty));
  EXPECT_TRUE(condition->HasErrorCode(16000115));
  EXPECT_EQ(empty.GetCount(), 0);
  server->RemoveSubBlock(condition);
}

// The server's public folders, by "cn": a top-level folder another server
// holds, or one whose replica server is not there, leaves the session's
// list.
TEST_F(MailAssignmentsTest, AServersPublicFoldersAreTheTopLevelFoldersItHolds) {
  SetReplicaServers({{{u"Announcements"}, u"Mail01"}});
  LogOnAppSession();
  CZIBVOKExchangeServer* server = AddMailServer();
  ASSERT_NE(server, nullptr);
  CZAVOKExchangeServerPublicFoldersGet get;
  ASSERT_TRUE(get.RunWithSourceAndDestination(server, AppSession())) << mapi_store_test::Codes(get);
  auto* top = DYNAMIC_DOWNCAST(
      CZIBVOKMapiFolder,
      VOKFindByLookup(AppSession(), CVOKLookup(CString(u"MailStorePublicFolders.MailFolderAllPublicFolders")), TRUE));
  ASSERT_NE(top, nullptr);
  std::vector<std::string> held;
  for (INT i = 0; i < top->GetSubfolders().GetSubBlockCount(); ++i) {
    CVOKInfoBlock* folder = top->GetSubfolders().GetSubBlockAt(i);
    if (!folder->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolder))) continue;
    CVOKString name;
    ASSERT_TRUE(folder->ReadNamedValue(CString(u"DisplayName"), &name));
    held.push_back(name.GetCString().ToUtf8());
  }
  EXPECT_EQ(held, std::vector<std::string>{"Announcements"});

  // No session or no server: 16000115.
  CZAVOKExchangeServerPublicFoldersGet wrong;
  EXPECT_FALSE(wrong.RunWithSourceAndDestination(AppSession(), server));
  EXPECT_TRUE(wrong.HasErrorCode(16000115));
}

// Mailboxes: the directory gives the mailboxes of MAIL01's store, a store
// exception drops them all again, and the collected mailboxes open in their
// Maildirs.
TEST_F(MailAssignmentsTest, AMailboxAssignmentCollectsFromTheDirectoryAndAnExceptionNarrowsIt) {
  CZIBVOKExchangeServer* server = AddMailServer();
  ASSERT_NE(server, nullptr);
  const int store1 = s_directory->ExpectNumber("STORE1_MAILBOXES");
  ASSERT_GT(store1, 0);
  const struct {
    const char* name;
    bool exceptStore1;
    int expected;
  } cases[] = {{"the server's mailboxes", false, store1}, {"its store excepted", true, 0}};
  DWORD configId = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->RemoveSubBlockByName(CString(u"Assignment"));
    auto* assignment = AddAssignment<CZPVOKAssignmentExchangeMailboxes>(*server, ++configId);
    ASSERT_NE(assignment, nullptr);
    if (c.exceptStore1) {
      auto* exception = SubBlockOf<CZEVOKExchangeMailboxBelongsToExchangeMailboxStore>(*assignment);
      ASSERT_NE(exception, nullptr);
      auto* stores = DYNAMIC_DOWNCAST(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore, exception->GetCondition());
      ASSERT_NE(stores, nullptr);
      CZIBVOKExchangeMailboxStore store;
      store.SetDN(CString::FromUtf8(s_directory->Expect("STORE1_DN")));
      ASSERT_NE(stores->GetSelected().AddAssociated(&store), nullptr);
      SwitchOn(*exception);
    }
    CVOKInfoBlocksAssociated list;
    list.SetClasses(assignment->GetObjectClass(), MailAssignmentRecordClass(assignment->GetObjectClass()));
    ASSERT_TRUE(CollectMailAssignmentObjects(assignment, assignment->GetObjectClass(), &list))
        << mapi_store_test::Codes(*assignment);
    ASSERT_EQ(list.GetCount(), c.expected);
    for (INT i = 0; i < list.GetCount(); ++i) {
      CVOKPtrAutoDeleteObject holder;
      auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, list.LoadItem(list.GetAt(i), holder));
      ASSERT_NE(mailbox, nullptr);
      CVOKString account;
      ASSERT_TRUE(mailbox->ReadNamedValue(u"LDAP=sAMAccountName", &account));
      std::unique_ptr<platform::StoreBackend> store;
      EXPECT_EQ(platform::OpenMaildirStore(platform::MailboxStoreFolder(u"MAIL01", account.GetCString().view()),
                                           platform::StoreKind::kMailbox, false, &store),
                S_OK)
          << account.GetCString().ToUtf8();
    }
  }
  server->RemoveSubBlockByName(CString(u"Assignment"));
}

// Archive files: the server's open archives are the candidates, a words
// exception drops one, and the run logs on to each collected archive.
TEST_F(MailAssignmentsTest, AnArchiveAssignmentRunsOverTheServersOpenArchives) {
  const std::u16string names[] = {u"sales", u"old-2019", u"legal"};
  CZIBVOKADServer server;
  CVOKInfoBlock* files = server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFilesActive), 0, CString(u"PSTFilesActive"), -1);
  ASSERT_NE(files, nullptr);
  DWORD id = 700;
  for (const std::u16string& name : names) {
    std::unique_ptr<platform::StoreBackend> store;
    const std::string path = m_root.Path() + "/drive_c/Archives/" + CString(name.c_str()).ToUtf8() + ".pst";
    ASSERT_EQ(platform::OpenArchiveStore(path, true, &store), S_OK);
    platform::FolderId inbox = 0;
    ASSERT_EQ(store->CreateFolder(store->TopFolder(), u"Inbox", &inbox), S_OK);
    store.reset();
    auto* file = DYNAMIC_DOWNCAST(CZIBVOKPSTFileActive,
                                  files->CreateSubBlock(RUNTIME_CLASS(CZIBVOKPSTFileActive), 0, CString(), -1));
    ASSERT_NE(file, nullptr);
    file->SetFullPath(CString((u"C:\\Archives\\" + name + u".pst").c_str()));
    file->SetConfigID(++id);
  }
  auto* assignment = AddAssignment<CZPVOKAssignmentPSTFiles>(server, 110);
  ASSERT_NE(assignment, nullptr);
  auto* exception = SubBlockOf<CZEVOKPSTFileWordsName>(*assignment);
  ASSERT_NE(exception, nullptr);
  CVOKArrayString words;
  words.Add(CString(u"old"));
  ASSERT_TRUE(exception->GetCondition()->SetDataItemValue(u"WordList", &words));
  SwitchOn(*exception);
  CLogOnToArchive logOn;
  assignment->AddSubBlock(&logOn, 0, CString(u"LogOn"));
  const BOOL ran = assignment->Run(&server, FALSE);
  assignment->RemoveSubBlock(&logOn);
  ASSERT_TRUE(ran) << mapi_store_test::Codes(*assignment);
  EXPECT_EQ(logOn.files, (std::set<std::string>{"C:\\Archives\\legal.pst", "C:\\Archives\\sales.pst"}));
  ASSERT_NE(assignment->GetIntervalLog(), nullptr);
  EXPECT_EQ(assignment->GetIntervalLog()->GetStatus(), CZIBVOKAssignmentIntervalLog::kStatusCompleted);
  server.RemoveSubBlockByName(CString(u"Assignment"));
}

}  // namespace
