// The stores of a logged-on session: the list read once from the store
// table, the default store, the public-folder store found by its provider
// and opened through the session's own block, and the refusal to open the
// public-folder store as a plain store of a mailbox session.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "config/xml/block_xml.h"
#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/sessions/session_stores.h"
#include "mapiactions/stores/store_actions.h"
#include "mapiactions/tests/mapi_store_fixture.h"
#include "platform/win32/threads.h"
#include "system/files/pst_files.h"

namespace {

class SessionStoresTest : public mapi_store_test::MapiStoreFixture {
 protected:
  void SetUp() override {
    MapiStoreFixture::SetUp();
    MakeMailboxProfile(u"Mailbox", u"user001", u"MAIL01");
  }

  // Logs the session on with the mailbox profile.
  void LogOn(CZIBVOKMapiSession& session) {
    session.GetProfile().GetDisplayName() = CString(u"Mailbox");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(&session)) << mapi_store_test::Codes(logon);
  }
};

TEST_F(SessionStoresTest, TheStoresAreReadOnceIntoTheListWithTheirValues) {
  CZIBVOKMapiSession session;
  LogOn(session);
  CZAVOKMapiSessionStoresGet get;
  ASSERT_TRUE(get.Execute(&session)) << mapi_store_test::Codes(get);
  CZIBVOKMapiStores& stores = session.GetStores();
  ASSERT_EQ(stores.GetStoreCount(), 2);
  CZIBVOKMapiStore* mailbox = stores.GetStore(0);
  EXPECT_EQ(mailbox->GetDisplayName().GetWide().GetCString(), CString(u"Mailbox - user001"));
  EXPECT_TRUE(mailbox->GetDefaultStoreFlag().GetValue());
  EXPECT_GT(mailbox->GetEntryID().GetSize(), 0);
  EXPECT_FALSE(mailbox->IsOpen());
  CZIBVOKMapiStore* folders = stores.GetStore(1);
  EXPECT_FALSE(folders->GetDefaultStoreFlag().GetValue());
  // The provider the table gave stays in the store's cache.
  CVOKBinary provider;
  ASSERT_TRUE(folders->ReadNamedValue(CString(u"MAPI=34140102"), &provider));
  EXPECT_TRUE(IsMapiPublicStoreProvider(provider));

  // A filled list is not read again.
  platform::SetMapiFault("IMAPISession::GetMsgStoresTable", 1, MAPI_E_CALL_FAILED);
  CZAVOKMapiSessionStoresGet again;
  EXPECT_TRUE(again.Execute(&session)) << mapi_store_test::Codes(again);
  EXPECT_EQ(stores.GetStoreCount(), 2);
  platform::ClearMapiFaults();
}

TEST_F(SessionStoresTest, ALookupIntoTheListFillsItAndNamesTheDefaultStoreInAnyCase) {
  CZIBVOKMapiSession session;
  LogOn(session);
  for (const char16_t* path : {u"MailStores.DefaultStore", u"MailStores.defaultstore", u"MailStores.DEFAULTSTORE"}) {
    auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, VOKFindByLookup(&session, CVOKLookup(CString(path)), TRUE));
    ASSERT_NE(store, nullptr) << mapi_store_test::Codes(session);
    EXPECT_TRUE(store->GetDefaultStoreFlag().GetValue());
    EXPECT_TRUE(store->IsOpen()) << "the named store is opened on the way";
  }
  EXPECT_EQ(session.GetStores().GetStoreCount(), 2);
}

TEST_F(SessionStoresTest, TheDefaultStoreIsFoundAndOpenedOnRequest) {
  CZIBVOKMapiSession session;
  LogOn(session);
  CZIBVOKMapiStore* store = nullptr;
  ASSERT_TRUE(session.GetDefaultStore(store, FALSE)) << mapi_store_test::Codes(session);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->IsOpen()) << "without the open flag a closed store stays closed";
  CZIBVOKMapiStore* again = nullptr;
  ASSERT_TRUE(session.GetDefaultStore(again, TRUE)) << mapi_store_test::Codes(session);
  EXPECT_EQ(again, store);
  EXPECT_TRUE(store->IsOpen());

  // A session without a default store: 16000128.
  CZIBVOKMapiSession empty;
  LogOn(empty);
  CZIBVOKMapiStore* plain =
      DYNAMIC_DOWNCAST(CZIBVOKMapiStore, empty.GetStores().CreateSubBlock(nullptr, 0, CString(), -1));
  ASSERT_NE(plain, nullptr);
  CZIBVOKMapiStore* none = nullptr;
  EXPECT_FALSE(empty.GetDefaultStore(none, TRUE));
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(empty.HasErrorCode(16000128)) << mapi_store_test::Codes(empty);

  // A session that is not logged on cannot list its stores.
  CZIBVOKMapiSession closed;
  EXPECT_FALSE(closed.GetDefaultStore(none, FALSE));
  EXPECT_TRUE(closed.HasErrorCode(16000115)) << mapi_store_test::Codes(closed);
}

TEST_F(SessionStoresTest, ThePublicFolderStoreIsFoundByItsProviderAndOpenedOnTheWay) {
  CZIBVOKMapiSession session;
  LogOn(session);
  CZIBVOKMapiStorePublicFolders& folders = session.GetPublicFoldersStore();
  EXPECT_EQ(folders.GetEntryID().GetSize(), 0);
  auto* found = DYNAMIC_DOWNCAST(CZIBVOKMapiStorePublicFolders,
                                 VOKFindByLookup(&session, CVOKLookup(CString(u"MailStorePublicFolders")), TRUE));
  ASSERT_EQ(found, &folders) << mapi_store_test::Codes(session);
  EXPECT_TRUE(folders.IsOpen());
  EXPECT_EQ(folders.GetDisplayName().GetWide().GetCString(), CString(u"Public Folders"));
  CVOKBinary copied;
  copied.SetFrom(&folders.GetEntryID());
  EXPECT_GT(copied.GetSize(), 0);

  // The list answers the public-folder store by its name too.
  auto* listed = DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                                  VOKFindByLookup(&session, CVOKLookup(CString(u"MailStores.PublicFolders")), TRUE));
  ASSERT_NE(listed, nullptr) << mapi_store_test::Codes(session);
  EXPECT_FALSE(listed->GetDefaultStoreFlag().GetValue());

  // The condition: the public store by its provider, the mailbox not.
  CZCVOKMapiStoreIsPublicFolders condition;
  BOOL answer = FALSE;
  ASSERT_TRUE(condition.EvaluateSourceAndDestination(&session, listed, &answer)) << mapi_store_test::Codes(condition);
  EXPECT_TRUE(answer);
  ASSERT_TRUE(condition.EvaluateSourceAndDestination(&session, session.GetStores().GetStore(0), &answer))
      << mapi_store_test::Codes(condition);
  EXPECT_FALSE(answer);
}

TEST_F(SessionStoresTest, ASessionWithoutAPublicFolderStoreFailsAtTheFinalOpen) {
  // An archive logon lists one store, not the public folders.
  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Archives\\Only.pst"));
  CZIBVOKMapiSession session;
  CZAVOKMapiSessionLogonPST logon;
  ASSERT_TRUE(logon.RunWithSourceAndDestination(&file, &session)) << mapi_store_test::Codes(logon);
  CZAVOKMapiStoreOpenPublicFolders open;
  EXPECT_FALSE(open.Execute(&session));
  EXPECT_TRUE(open.HasErrorCode(16000115)) << mapi_store_test::Codes(open);
  EXPECT_EQ(session.GetStores().GetStoreCount(), 1);
  EXPECT_FALSE(session.GetPublicFoldersStore().IsOpen());
}

TEST_F(SessionStoresTest, AMailboxSessionRefusesThePublicFolderStoreAsAPlainStore) {
  // The session belongs to a directory user: a mailbox logon.
  CZIBVOKADUser user;
  CZIBVOKMapiSession* session =
      DYNAMIC_DOWNCAST(CZIBVOKMapiSession, user.CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), 0, CString(), -1));
  ASSERT_NE(session, nullptr);
  LogOn(*session);
  CVOKInfoBlock* owner = nullptr;
  ASSERT_TRUE(session->GetLogonOwner(owner));
  EXPECT_EQ(owner, &user);

  CZAVOKMapiSessionStoresGet get;
  ASSERT_TRUE(get.Execute(session)) << mapi_store_test::Codes(get);
  CZIBVOKMapiStore* folders = session->GetStores().GetStore(1);
  CZAVOKMapiStoreOpen open;
  EXPECT_FALSE(open.Execute(folders));
  EXPECT_TRUE(open.HasErrorCode(16000128)) << mapi_store_test::Codes(open);
  EXPECT_FALSE(folders->IsOpen()) << "closed again";
  // The mailbox itself opens, and an open store opens without a call.
  CZIBVOKMapiStore* mailbox = session->GetStores().GetStore(0);
  ASSERT_TRUE(open.Execute(mailbox)) << mapi_store_test::Codes(open);
  platform::SetMapiFault("IMAPISession::OpenMsgStore", 1, MAPI_E_CALL_FAILED);
  EXPECT_TRUE(open.Execute(mailbox));
  CZAVOKMapiStoreOpenInSession inSession;
  EXPECT_TRUE(inSession.RunWithSourceAndDestination(session, mailbox));
  platform::ClearMapiFaults();

  // Through the session's own block the public folders open.
  CZAVOKMapiStoreOpenPublicFolders publicOpen;
  ASSERT_TRUE(publicOpen.Execute(session)) << mapi_store_test::Codes(publicOpen);
  EXPECT_TRUE(session->GetPublicFoldersStore().IsOpen());
}

TEST_F(SessionStoresTest, WrongInputsAndLibraryFailuresAreReported) {
  CZIBVOKMapiSession session;
  CZIBVOKMapiStore loose;
  CZAVOKMapiStoreOpen open;
  EXPECT_FALSE(open.Execute(&session));
  EXPECT_TRUE(open.HasErrorCode(16000115));
  EXPECT_FALSE(open.Execute(&loose));  // no session above it
  EXPECT_TRUE(open.HasErrorCode(16000115));
  CZAVOKMapiStoreOpenInSession inSession;
  EXPECT_FALSE(inSession.RunWithSourceAndDestination(&session, &loose));  // not logged on, no entry ID
  EXPECT_TRUE(inSession.HasErrorCode(16000115));

  LogOn(session);
  CZAVOKMapiSessionStoresGet get;
  platform::SetMapiFault("IMAPISession::GetMsgStoresTable", 1, MAPI_E_CALL_FAILED);
  EXPECT_FALSE(get.Execute(&session));
  EXPECT_TRUE(mapi_store_test::HasMapiError(get, MAPI_E_CALL_FAILED)) << mapi_store_test::Codes(get);
  EXPECT_EQ(session.GetStores().GetStoreCount(), 0);
  platform::ClearMapiFaults();
  ASSERT_TRUE(get.Execute(&session)) << mapi_store_test::Codes(get);

  CZIBVOKMapiStore* mailbox = session.GetStores().GetStore(0);
  platform::SetMapiFault("IMAPISession::OpenMsgStore", 1, MAPI_E_NO_ACCESS);
  EXPECT_FALSE(open.Execute(mailbox));
  EXPECT_TRUE(mapi_store_test::HasMapiError(open, MAPI_E_NO_ACCESS)) << mapi_store_test::Codes(open);
  EXPECT_FALSE(mailbox->IsOpen());
  platform::ClearMapiFaults();
}

TEST_F(SessionStoresTest, SavingASessionWritesItsProfileButNoStore) {
  CZIBVOKMapiSession session;
  LogOn(session);
  CZAVOKMapiSessionStoresGet get;
  ASSERT_TRUE(get.Execute(&session)) << mapi_store_test::Codes(get);
  CString text;
  ASSERT_TRUE(VOKWriteBlockText(session, &session, text)) << mapi_store_test::Codes(session);
  const std::u16string written(text.GetString());
  EXPECT_NE(written.find(u"Mailbox"), std::u16string::npos) << "the profile's name";
  EXPECT_EQ(written.find(u"Mailbox - user001"), std::u16string::npos) << "no store";
  EXPECT_EQ(written.find(u"MailStore"), std::u16string::npos);

  // A copy of the session shares its logon.
  CZIBVOKMapiSession copy;
  ASSERT_TRUE(copy.SetFrom(&session));
  EXPECT_EQ(copy.GetSessionInterface().GetTyped(), session.GetSessionInterface().GetTyped());
}

// The listing with a per-row step that records each store's name.
class CRecordedStores : public CZPVOKMapiSessionStores {
 public:
  BOOL RunItem(CVOKInfoBlock* item) override {
    auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore, item);
    if (store == nullptr || GetWalkedSession() == nullptr) return ErrorFail();
    names.push_back(store->GetDisplayName().GetWide().GetCString());
    return TRUE;
  }
  std::vector<CString> names;
};

TEST_F(SessionStoresTest, TheListingWalksTheStoreTableOnAnyThreadAndEndsWhenItsThreadIsStopped) {
  CZIBVOKMapiSession session;
  LogOn(session);
  // On a thread the framework did not start (no thread information) every
  // store is listed.
  CRecordedStores listing;
  BOOL listed = FALSE;
  std::thread([&] { listed = listing.Execute(&session); }).join();
  ASSERT_TRUE(listed) << mapi_store_test::Codes(listing);
  ASSERT_EQ(listing.names.size(), 2u);
  EXPECT_EQ(listing.names[0], CString(u"Mailbox - user001"));
  EXPECT_EQ(listing.names[1], CString(u"Public Folders"));
  EXPECT_EQ(session.GetStores().GetStoreCount(), 0) << "the listing itself keeps nothing";

  // The same on a worker asked to stop: cancelled before the first store.
  CRecordedStores stopped;
  CZIBVOKThreadInfo info;
  info.SetStop(TRUE);
  BOOL result = TRUE;
  std::thread([&] {
    VOKRegisterThreadInfo(GetCurrentThreadId(), &info);
    result = stopped.Execute(&session);
    VOKUnregisterThreadInfo(GetCurrentThreadId());
  }).join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(stopped.HasErrorCode(16000214)) << mapi_store_test::Codes(stopped);
  EXPECT_TRUE(stopped.names.empty());

  // The stores list fills on a foreign thread too; a missing session fails.
  CZAVOKMapiSessionStoresGet get;
  std::thread([&] { listed = get.Execute(&session); }).join();
  EXPECT_TRUE(listed) << mapi_store_test::Codes(get);
  EXPECT_EQ(session.GetStores().GetStoreCount(), 2);
  CRecordedStores none;
  EXPECT_FALSE(none.Execute(nullptr));
  EXPECT_TRUE(none.HasErrorCode(16000115));
}

}  // namespace
