// Mailbox logons over the directory fixture and the fixture Maildirs: a
// directory user's mailbox through a temporary profile with the mail-server
// service, the current account's mailbox, a further mailbox in the
// application's session, and an archive that opens only with its password.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/profiles/mailbox_service.h"
#include "mapiactions/profiles/profile_actions.h"
#include "mapiactions/sessions/mailbox_logon.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tests/mapi_store_fixture.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/folders/mapi_folder.h"
#include "platform/adsi/adsi.h"
#include "system/files/pst_files.h"
#include "testsupport/mailbox_profile.h"
#include "testsupport/directory_server.h"

namespace {

bool ProfileKeyExists(const CString& name) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(platform_test::kMailProfilesKey) + u"\\" + name.GetString();
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0) return false;
  RegCloseKey(key);
  return true;
}

class MailboxLogonTest : public mapi_store_test::MapiStoreFixture {
 protected:
  void SetUp() override {
    MapiStoreFixture::SetUp();
    platform::RegisterAdsiModule();
    testing_directory::DirectoryServer& server = testing_directory::SharedDirectoryServer();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(server.PointMachineRoot());
    m_application.Install();
    ASSERT_TRUE(m_application.GetAppWideObjects().Initialize());
  }

  static CString Expect(const char* key) {
    return CString::FromUtf8(testing_directory::SharedDirectoryServer().Expect(key));
  }

  CZIBVOKMapiStore* DefaultStore(CZIBVOKMapiSession& session) {
    return DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                            VOKFindByLookup(&session, CVOKLookup(CString(u"MailStores.DefaultStore")), TRUE));
  }
};

TEST_F(MailboxLogonTest, AUsersMailboxIsLoggedOnThroughATemporaryProfile) {
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  CZIBVOKMapiSession session;
  CZAVOKMapiSessionLogonMailbox logon;
  ASSERT_TRUE(logon.RunWithSourceAndDestination(&user, &session)) << mapi_store_test::Codes(logon);
  EXPECT_TRUE(session.IsLoggedOn());
  CZIBVOKMapiProfile& profile = session.GetProfile();
  EXPECT_EQ(profile.GetProfileType().GetValue(), 1u);
  const std::u16string guid(profile.GetProfileData().GetString());
  ASSERT_EQ(guid.size(), 38u) << "the user's objectGUID in braces";
  EXPECT_EQ(guid.front(), u'{');
  EXPECT_EQ(guid.back(), u'}');
  EXPECT_FALSE(ProfileKeyExists(profile.GetDisplayName().GetCString())) << "the temporary profile is gone";

  // The session reaches the user's mailbox and the organisation's public
  // folders.
  CZIBVOKMapiStore* mailbox = DefaultStore(session);
  ASSERT_NE(mailbox, nullptr) << mapi_store_test::Codes(session);
  EXPECT_TRUE(mailbox->IsOpen());
  const std::u16string name(mailbox->GetDisplayName().GetWide().GetString());
  EXPECT_EQ(name.rfind(u"Mailbox - ", 0), 0u) << std::string(name.begin(), name.end());
  auto* folders = DYNAMIC_DOWNCAST(CZIBVOKMapiStorePublicFolders,
                                   VOKFindByLookup(&session, CVOKLookup(CString(u"MailStorePublicFolders")), TRUE));
  ASSERT_NE(folders, nullptr) << mapi_store_test::Codes(session);
  EXPECT_TRUE(folders->IsOpen());

  // A logged-on session logs on again without a call.
  platform::SetMapiFault("MAPILogonEx", 1, MAPI_E_CALL_FAILED);
  CZAVOKMapiSessionLogonMailbox again;
  EXPECT_TRUE(again.RunWithSourceAndDestination(&user, &session)) << mapi_store_test::Codes(again);
  platform::ClearMapiFaults();

  // The profile part serves one logon: a second one fails at the name step
  // before any profile is made.
  session.GetProfile().GetServiceAdmin().Clear();
  session.ClearInterface();
  const DWORD before = platform_test::ProfileCount();
  CZAVOKMapiSessionLogonMailbox named;
  EXPECT_FALSE(named.RunWithSourceAndDestination(&user, &session));
  EXPECT_TRUE(named.HasErrorCode(16000115)) << mapi_store_test::Codes(named);
  EXPECT_EQ(platform_test::ProfileCount(), before);
}

TEST_F(MailboxLogonTest, TheTemporaryProfileIsDeletedWhenTheServiceOrTheLogonFails) {
  // A group has no mailbox: the service cannot be written.
  CZIBVOKADUser group;
  group.SetDN(Expect("STAFF_DN"));
  CZIBVOKMapiSession session;
  CZAVOKMapiSessionLogonMailbox logon;
  EXPECT_FALSE(logon.RunWithSourceAndDestination(&group, &session));
  EXPECT_GT(logon.GetErrorCount(), 0);
  EXPECT_FALSE(session.IsLoggedOn());
  EXPECT_FALSE(ProfileKeyExists(session.GetProfile().GetDisplayName().GetCString()));
  EXPECT_EQ(platform_test::ProfileCount(), 0u);

  // The logon itself fails: the profile goes all the same.
  CZIBVOKADUser user;
  user.SetDN(Expect("USER42_DN"));
  CZIBVOKMapiSession other;
  platform::SetMapiFault("MAPILogonEx", 1, MAPI_E_LOGON_FAILED);
  CZAVOKMapiSessionLogonMailbox failing;
  EXPECT_FALSE(failing.RunWithSourceAndDestination(&user, &other));
  EXPECT_TRUE(mapi_store_test::HasMapiError(failing, MAPI_E_LOGON_FAILED)) << mapi_store_test::Codes(failing);
  platform::ClearMapiFaults();
  EXPECT_FALSE(other.IsLoggedOn());
  EXPECT_EQ(platform_test::ProfileCount(), 0u);

  // Not a directory user.
  CZIBVOKMapiSession third;
  CZIBVOKMapiStore store;
  CZAVOKMapiSessionLogonMailbox wrong;
  EXPECT_FALSE(wrong.RunWithSourceAndDestination(&store, &third));
  EXPECT_TRUE(wrong.HasErrorCode(16000115));
}

TEST_F(MailboxLogonTest, TheHomeServerIsCutFromTheHomeStoresName) {
  const struct {
    const char16_t* store;
    const char16_t* server;  // null: no server
  } cases[] = {
      {u"CN=Store,CN=SG,CN=InformationStore,CN=MAIL01,CN=Servers,CN=AG,CN=Org", u"CN=MAIL01,CN=Servers,CN=AG,CN=Org"},
      {u"cn=store,cn=mail02,cn=servers,cn=ag", u"cn=mail02,cn=servers,cn=ag"},
      {u"CN=Store,CN=SG,CN=MAIL01,CN=Other,CN=AG", nullptr},
      {u",CN=Servers", nullptr},
  };
  for (const auto& entry : cases) {
    CString server;
    const BOOL found = MapiHomeServerDN(CString(entry.store), server);
    EXPECT_EQ(found != FALSE, entry.server != nullptr) << CString(entry.store).ToUtf8();
    if (entry.server != nullptr) {
      EXPECT_EQ(server, CString(entry.server));
    }
  }

  // The settings writer: a missing value or a missing profile.
  CZAVOKMapiProfileMsgServiceCreateMailbox service;
  CZIBVOKMapiProfile profile;
  profile.GetDisplayName() = CString(u"No Such Profile");
  EXPECT_FALSE(
      service.WriteProfileSettings(&profile, CString(u"/o=O/cn=u"), CString(), CString(u"/o=O/cn=s"), CString()));
  EXPECT_TRUE(service.HasErrorCode(16000115));
  EXPECT_FALSE(service.WriteProfileSettings(&profile, CString(u"/o=O/cn=u"), CString(), CString(u"/o=O/cn=s"),
                                            CString(u"MAIL01")));
  EXPECT_TRUE(service.HasErrorCode(16000128)) << mapi_store_test::Codes(service);
  EXPECT_FALSE(service.WriteProfileSettings(nullptr, CString(u"u"), CString(), CString(u"s"), CString(u"n")));
  EXPECT_TRUE(service.HasErrorCode(16000115));
}

TEST_F(MailboxLogonTest, TheCurrentAccountsMailboxBecomesTheSessionsParent) {
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxUserCurrent,
                                   AppWideObjectGet(RUNTIME_CLASS(CZIBVOKExchangeMailboxUserCurrent)));
  ASSERT_NE(mailbox, nullptr);
  mailbox->SetDN(Expect("USER42_DN"));
  CZIBVOKMapiSession session;
  CZAVOKMapiSessionLogonMailboxCurrentUser logon;
  ASSERT_TRUE(logon.Execute(&session)) << mapi_store_test::Codes(logon);
  EXPECT_TRUE(session.IsLoggedOn());
  EXPECT_EQ(session.GetParent(), mailbox);
  CVOKInfoBlock* owner = nullptr;
  session.GetLogonOwner(owner);
  EXPECT_EQ(owner, mailbox);

  // Logged on below it already: nothing is done.
  platform::SetMapiFault("MAPILogonEx", 1, MAPI_E_CALL_FAILED);
  EXPECT_TRUE(logon.Execute(&session)) << mapi_store_test::Codes(logon);
  platform::ClearMapiFaults();
  EXPECT_FALSE(logon.Execute(mailbox));  // not a session
  EXPECT_TRUE(logon.HasErrorCode(16000115));
  session.ClearInterface();
  mailbox->RemoveSubBlock(&session);
}

TEST_F(MailboxLogonTest, AFurtherMailboxOpensInTheApplicationsSession) {
  auto* appSession = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  ASSERT_NE(appSession, nullptr);
  CZIBVOKADUser owner;
  owner.SetDN(Expect("USER42_DN"));
  CZIBVOKADUser other;
  other.SetDN(Expect("USER50_DN"));
  CZIBVOKMapiStore store;

  // Without a logged-on application session: 16000115.
  CZAVOKMapiSessionLogonMailboxAdditional early;
  EXPECT_FALSE(early.RunWithSourceAndDestination(&other, &store));
  EXPECT_TRUE(early.HasErrorCode(16000115)) << mapi_store_test::Codes(early);

  CZAVOKMapiSessionLogonMailbox logon;
  ASSERT_TRUE(logon.RunWithSourceAndDestination(&owner, appSession)) << mapi_store_test::Codes(logon);
  CZAVOKMapiSessionLogonMailboxAdditional additional;
  ASSERT_TRUE(additional.RunWithSourceAndDestination(&other, &store)) << mapi_store_test::Codes(additional);
  EXPECT_TRUE(store.IsOpen());
  CZIBVOKMapiStore* own = DefaultStore(*appSession);
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(store.GetEntryID().GetSize() == own->GetEntryID().GetSize() &&
               std::memcmp(store.GetEntryID().GetData(), own->GetEntryID().GetData(),
                           static_cast<size_t>(store.GetEntryID().GetSize())) == 0)
      << "the other user's mailbox, not the session's own";
  CVOKString name;
  ASSERT_TRUE(store.ReadNamedValue(CString(u"MAPI=3001001F"), &name)) << mapi_store_test::Codes(store);
  EXPECT_NE(std::u16string(name.GetString()).find(u"user050"), std::u16string::npos);

  // An open store is left as it is; a user without a mailbox fails.
  EXPECT_TRUE(additional.RunWithSourceAndDestination(&other, &store));
  CZIBVOKADUser group;
  group.SetDN(Expect("STAFF_DN"));
  CZIBVOKMapiStore none;
  CZAVOKMapiSessionLogonMailboxAdditional missing;
  EXPECT_FALSE(missing.RunWithSourceAndDestination(&group, &none));
  EXPECT_FALSE(none.IsOpen());
  store.ClearInterface();
  appSession->ClearInterface();
}

TEST_F(MailboxLogonTest, AnArchiveOpensOnlyWithItsPassword) {
  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Kept.pst"));
  file.GetPassword() = CString(u"right one");
  {
    CZIBVOKMapiSession session;
    CZAVOKMapiSessionLogonPST logon;
    ASSERT_TRUE(logon.RunWithSourceAndDestination(&file, &session)) << mapi_store_test::Codes(logon);
  }
  const struct {
    const char16_t* password;
    bool opens;
  } cases[] = {{u"wrong", false}, {u"", false}, {u"Right One", false}, {u"right one", true}};
  for (const auto& entry : cases) {
    file.GetPassword() = CString(entry.password);
    CZIBVOKMapiSession session;
    CZAVOKMapiSessionLogonPST logon;
    EXPECT_EQ(logon.RunWithSourceAndDestination(&file, &session) != FALSE, entry.opens)
        << CString(entry.password).ToUtf8();
    EXPECT_EQ(session.IsLoggedOn() != FALSE, entry.opens);
    if (!entry.opens) {
      EXPECT_TRUE(mapi_store_test::HasMapiError(logon, MAPI_E_LOGON_FAILED)) << mapi_store_test::Codes(logon);
    }
    EXPECT_EQ(platform_test::ProfileCount(), 0u) << "the temporary profile and its secret are gone";
  }

  // An archive made without a password opens with any.
  CZIBVOKPSTFile open;
  open.SetFullPath(CString(u"C:\\Archives\\Open.pst"));
  for (const char16_t* password : {u"", u"anything"}) {
    open.GetPassword() = CString(password);
    CZIBVOKMapiSession session;
    CZAVOKMapiSessionLogonPST logon;
    EXPECT_TRUE(logon.RunWithSourceAndDestination(&open, &session)) << mapi_store_test::Codes(logon);
  }
}

// A worker thread's logon: the mailbox logon runs on threads of their own,
// several at once, as a processor's workers do. Each makes a temporary
// profile whose name fits the library's limit, none meets another's, and
// each profile is gone after its logon.
class CMailboxLogonWorker : public CVOKAction {
 public:
  CMailboxLogonWorker() : CVOKAction(11990078) {}
  BOOL Execute(CVOKObject*) override {
    CZIBVOKADUser user;
    user.SetDN(CString::FromUtf8(testing_directory::SharedDirectoryServer().Expect("USER42_DN")));
    CZIBVOKMapiSession session;
    CZAVOKMapiSessionLogonMailbox logon;
    const BOOL ok = logon.RunWithSourceAndDestination(&user, &session);
    if (!ok) ErrorFailFrom(&logon);
    name = session.GetProfile().GetDisplayName().GetCString();
    session.ClearInterface();
    return ok;
  }
  CString name;
};

TEST_F(MailboxLogonTest, WorkerThreadsLogOnAtOnceEachThroughAProfileOfItsOwn) {
  m_app.SetMapiClientCheckOn(TRUE);
  constexpr int kWorkers = 6;
  std::vector<std::unique_ptr<CMailboxLogonWorker>> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.push_back(std::make_unique<CMailboxLogonWorker>());
    ASSERT_TRUE(workers.back()->Run(nullptr, TRUE)) << mapi_store_test::Codes(*workers.back());
  }
  std::set<std::u16string> names;
  for (auto& worker : workers) {
    for (int poll = 0; poll < 6000 && !worker->IsDone(); ++poll) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(worker->IsDone());
    EXPECT_EQ(worker->GetLastRunResult(), 1) << mapi_store_test::Codes(*worker);
    const std::u16string name(worker->name.GetString());
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 64u) << worker->name.ToUtf8();
    names.insert(name);
    EXPECT_FALSE(ProfileKeyExists(worker->name)) << "the temporary profile is gone";
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kWorkers)) << "no two workers share a profile name";
  EXPECT_EQ(platform_test::ProfileCount(), 0u);
}

}  // namespace

namespace {

std::string BytesOf(const CVOKBinary& binary) {
  return std::string(reinterpret_cast<const char*>(binary.GetData()), static_cast<size_t>(binary.GetSize()));
}

CZIBVOKMapiObjectAssociated* AddRecord(CZIBVOKMapiObjectsAssociated& list, const std::string& entryId) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKMapiObjectAssociated, list.GetRecords().AddNewRecord());
  if (record != nullptr) {
    record->m_entryId.SetData(reinterpret_cast<const BYTE*>(entryId.data()), static_cast<INT_PTR>(entryId.size()));
  }
  return record;
}

std::string RecordId(CZIBVOKMapiObjectsAssociated& list, INT index) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKMapiObjectAssociated, list.GetRecords().GetAt(index));
  return record != nullptr ? BytesOf(record->m_entryId) : std::string("<none>");
}

// The entry IDs of a list of mail objects are renewed through the
// application's session over the fixture's Maildir: each record takes the
// entry ID its object gives now, and the first object that no longer opens
// ends the walk with the errors on the list.
TEST_F(MailboxLogonTest, AListsEntryIDsAreRenewedThroughTheApplicationsSession) {
  auto* appSession = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKMapiSession)));
  ASSERT_NE(appSession, nullptr);
  CZIBVOKMapiFoldersAssociated list;
  EXPECT_FALSE(list.UpdateEntryIDs()) << "no logged-on application session";
  EXPECT_TRUE(list.HasErrorCode(16000115)) << mapi_store_test::Codes(list);
  list.ClearErrors();

  CZIBVOKADUser owner;
  owner.SetDN(Expect("USER42_DN"));
  CZAVOKMapiSessionLogonMailbox logon;
  ASSERT_TRUE(logon.RunWithSourceAndDestination(&owner, appSession)) << mapi_store_test::Codes(logon);
  EXPECT_TRUE(list.UpdateEntryIDs()) << "an empty list";

  // The entry IDs of two folders of the mailbox, as the store gives them.
  std::vector<std::string> ids;
  for (const char16_t* folder :
       {u"MailStores.DefaultStore.MailFolderInbox", u"MailStores.DefaultStore.MailFolderSentItems"}) {
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, VOKFindByLookup(appSession, CVOKLookup(CString(folder)), TRUE));
    ASSERT_NE(block, nullptr) << mapi_store_test::Codes(*appSession);
    CVOKBinary id;
    ASSERT_TRUE(block->ReadNamedValue(CString(u"EntryID"), &id));
    ASSERT_GT(id.GetSize(), 0);
    ids.push_back(BytesOf(id));
    block->ClearInterface();
  }
  // Every record takes its folder's own entry ID, read afresh from the
  // store through the application's session.
  ASSERT_NE(AddRecord(list, ids[0]), nullptr);
  ASSERT_NE(AddRecord(list, ids[1]), nullptr);
  ASSERT_TRUE(list.UpdateEntryIDs()) << mapi_store_test::Codes(list);
  EXPECT_EQ(RecordId(list, 0), ids[0]);
  EXPECT_EQ(RecordId(list, 1), ids[1]);

  // A folder the store no longer has: the walk ends there with the errors
  // on the list; the record before it is renewed, the one after it is left
  // as it was.
  std::string gone = ids[0];
  gone[gone.size() - 1] = static_cast<char>(0x7F);
  gone[gone.size() - 2] = static_cast<char>(0x7F);
  const std::string untouched = ids[1].substr(0, ids[1].size() - 1) + std::string(1, static_cast<char>(0x7E));
  CZIBVOKMapiFoldersAssociated stale;
  ASSERT_NE(AddRecord(stale, ids[1]), nullptr);
  ASSERT_NE(AddRecord(stale, gone), nullptr);
  ASSERT_NE(AddRecord(stale, untouched), nullptr);
  EXPECT_FALSE(stale.UpdateEntryIDs());
  EXPECT_GT(stale.GetErrorCount(), 0);
  EXPECT_EQ(RecordId(stale, 0), ids[1]);
  EXPECT_EQ(RecordId(stale, 1), gone);
  EXPECT_EQ(RecordId(stale, 2), untouched);

  // A list of plain mail objects makes blocks that hold no entry ID: the
  // first record fails the walk.
  CZIBVOKMapiObjectsAssociated plain;
  ASSERT_NE(AddRecord(plain, ids[0]), nullptr);
  EXPECT_FALSE(plain.UpdateEntryIDs());
  EXPECT_TRUE(plain.HasErrorCode(16000115)) << mapi_store_test::Codes(plain);
  appSession->ClearInterface();
}

}  // namespace
