// The special folders of a mailbox over the fixture Maildirs: opened when a
// lookup steps into them, their kinds told once, and objects found inside a
// folder or below it by the blocks above them.
#include "mapiactions/stores/special_folders.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/tests/mapi_store_fixture.h"

namespace {

// Gives each test a session logged on with a mailbox profile, then runs lookups, actions and
// conditions on the blocks below it. Folder resolves a path from the session and opens the store
// and folder it passes, so most tests start from blocks that are already open. The results are
// read back from the same blocks: the entry ID, the open state and the kind that the type action
// stores in the folder. The folder pointers are good only while m_made lives.
class SpecialFoldersTest : public mapi_store_test::MapiStoreFixture {
 protected:
  // The order matters: the base fixture comes first, then the profile, then the logon that finds
  // this profile by its name. A failed ASSERT here makes the test framework skip the test body,
  // but TearDown still runs.
  void SetUp() override {
    MapiStoreFixture::SetUp();
    MakeMailboxProfile(u"Mailbox", u"user001", u"MAIL01");
    // Made once the registry knows the classes its parts are filled by.
    m_made = std::make_unique<CZIBVOKMapiSession>();
    // Must be the same text as the first argument of MakeMailboxProfile above.
    m_made->GetProfile().GetDisplayName() = CString(u"Mailbox");
    CZAVOKMapiSessionLogonProfile logon;
    ASSERT_TRUE(logon.Execute(m_made.get())) << mapi_store_test::Codes(logon);
  }
  void TearDown() override {
    // Ends the session while the base fixture is still set up; left to the destructor, it would
    // outlive the base TearDown.
    m_made.reset();
    MapiStoreFixture::TearDown();
  }

  // Null when the path does not resolve or ends at a block that is not a folder, so callers check
  // the result before using it.
  CZIBVOKMapiFolder* Folder(const char16_t* path) {
    return DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, VOKFindByLookup(m_made.get(), CVOKLookup(CString(path)), TRUE));
  }
  static std::u16string NameOf(CZIBVOKMapiFolder* folder) {
    CVOKStringUnicodeOrASCII name;
    folder->ReadNamedValue(CString(u"DisplayName"), &name);
    return std::u16string(name.GetWide().GetString());
  }

  std::unique_ptr<CZIBVOKMapiSession> m_made;
};

TEST_F(SpecialFoldersTest, ALookupIntoAStandardFolderOpensIt) {
  // The kind is the number the type action stores in the folder. The root has no name here because
  // it shows the store's name, which is compared after the loop.
  const struct {
    const char16_t* path;
    const char16_t* name;
    DWORD kind;
  } cases[] = {
      {u"MailStores.DefaultStore.MailFolderInbox", u"Inbox", 1},
      {u"MailStores.DefaultStore.MailFolderSentItems", u"Sent Items", 2},
      {u"MailStores.DefaultStore.MailFolderDeletedItems", u"Deleted Items", 3},
      {u"MailStores.DefaultStore.MailFolderOutbox", u"Outbox", 4},
      {u"MailStores.DefaultStore.MailFolderDrafts", u"Drafts", 5},
      {u"MailStores.DefaultStore.MailFolderRoot", nullptr, 6},
  };
  for (const auto& entry : cases) {
    // Test messages are streams of narrow text, so the UTF-16 path is converted for them.
    const std::string path = CString(entry.path).ToUtf8();
    CZIBVOKMapiFolder* folder = Folder(entry.path);
    ASSERT_NE(folder, nullptr) << path << " " << mapi_store_test::Codes(*m_made);
    EXPECT_TRUE(folder->IsOpen()) << path;
    EXPECT_GT(folder->GetEntryID().GetSize(), 0) << path;
    if (entry.name != nullptr) {
      EXPECT_EQ(NameOf(folder), entry.name) << path;
    }
    CZAVOKMapiFolderTypeGet type;
    ASSERT_TRUE(type.Execute(folder)) << path << " " << mapi_store_test::Codes(type);
    EXPECT_EQ(folder->GetFolderType().GetValue(), entry.kind) << path;
  }
  // The root folder shows the store's name.
  CZIBVOKMapiStore* store = m_made->GetStores().FindDefaultStore();
  // The lookups of the loop went through MailStores and so filled the list this store is found in.
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(NameOf(Folder(u"MailStores.DefaultStore.MailFolderRoot")),
            std::u16string(store->GetDisplayName().GetWide().GetString()));
}

// The path starts at the session's own public-folder block, not in the MailStores list, and the
// one lookup has to open both the store and the folder.
TEST_F(SpecialFoldersTest, TheTopOfAllPublicFoldersOpensThroughThePublicFolderStore) {
  CZIBVOKMapiFolder* top = Folder(u"MailStorePublicFolders.MailFolderAllPublicFolders");
  ASSERT_NE(top, nullptr) << mapi_store_test::Codes(*m_made);
  EXPECT_TRUE(top->IsKindOf(RUNTIME_CLASS(CZIBVOKMapiPublicFolderAllPublicFolders)));
  EXPECT_TRUE(top->IsOpen());
  EXPECT_TRUE(m_made->GetPublicFoldersStore().IsOpen());
}

TEST_F(SpecialFoldersTest, AKnownKindAnswersWithoutACallAndIsKeptOnce) {
  CZIBVOKMapiFolder* drafts = Folder(u"MailStores.DefaultStore.MailFolderDrafts");
  ASSERT_NE(drafts, nullptr) << mapi_store_test::Codes(*m_made);
  // Sets the kind by hand, as if it had been asked for before. The Inbox condition then only has
  // to compare 5 with the Inbox's 1.
  drafts->GetFolderType().SetValue(5);
  // Set after the Drafts lookup. The checks that follow must succeed while this call is set to
  // fail, which shows that they answer from the stored kind.
  platform::SetMapiFault("IMsgStore::GetReceiveFolder", 1, MAPI_E_CALL_FAILED);
  CZCVOKMapiFolderIsInbox inbox;
  // Starts as the wrong answer, so a condition that succeeds without writing its result is caught.
  BOOL answer = TRUE;
  ASSERT_TRUE(inbox.Evaluate(drafts, answer)) << mapi_store_test::Codes(inbox);
  EXPECT_FALSE(answer);
  CZAVOKMapiFolderTypeGet type;
  ASSERT_TRUE(type.Execute(drafts));
  EXPECT_EQ(drafts->GetFolderType().GetValue(), 5u);

  // The Inbox's receive folder cannot be asked: the open fails and the
  // folder keeps no entry ID.
  CZIBVOKMapiStore* store = m_made->GetStores().FindDefaultStore();
  CZAVOKMapiStoreFolderInboxOpen open;
  // No lookup has stepped into the Inbox in this test, so its block has no entry ID yet and the
  // failed open must not leave one.
  EXPECT_FALSE(open.Execute(store));
  EXPECT_TRUE(mapi_store_test::HasMapiError(open, MAPI_E_CALL_FAILED)) << mapi_store_test::Codes(open);
  auto* inboxFolder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, store->GetInboxFolder());
  ASSERT_NE(inboxFolder, nullptr);
  EXPECT_EQ(inboxFolder->GetEntryID().GetSize(), 0);
  EXPECT_FALSE(inboxFolder->IsOpen());
  // Cleared first, so that the failures below come from the input and not from the fault.
  platform::ClearMapiFaults();

  // Not a folder, or a folder outside any store.
  EXPECT_FALSE(type.Execute(store));
  EXPECT_TRUE(type.HasErrorCode(16000115));
  CZIBVOKMapiFolder loose;
  // With an entry ID in place, what the folder lacks is a store above it; that is an error, not
  // the answer FALSE.
  loose.GetEntryID().SetData(reinterpret_cast<const BYTE*>("id"), 2);
  EXPECT_FALSE(inbox.Evaluate(&loose, answer));
  EXPECT_TRUE(inbox.HasErrorCode(16000115));
}

TEST_F(SpecialFoldersTest, AnObjectIsInAFolderWhenABlockAboveItIsThatFolder) {
  // root > A > B, and root > C, as blocks with their entry IDs.
  ASSERT_NE(Folder(u"MailStores.DefaultStore.MailFolderRoot"), nullptr) << mapi_store_test::Codes(*m_made);
  CZIBVOKMapiStore* store = m_made->GetStores().FindDefaultStore();
  ASSERT_NE(store, nullptr);
  auto* root = DYNAMIC_DOWNCAST(CZIBVOKMapiFolderRoot, store->GetRootFolder());
  ASSERT_NE(root, nullptr);
  // Replaces the real entry ID with a made-up one, distinct from the one-letter IDs below.
  root->GetEntryID().SetData(reinterpret_cast<const BYTE*>("root"), 4);
  // Creates the block inside the parent's subfolder list, which gives it the chain of blocks above
  // it that the condition climbs. The ID must be one character long, as one byte is stored.
  auto add = [](CZIBVOKMapiFolder& parent, const char* id) {
    auto* made = DYNAMIC_DOWNCAST(
        CZIBVOKMapiFolder, parent.GetSubfolders().CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiFolder), 0, CString(), -1));
    made->GetEntryID().SetData(reinterpret_cast<const BYTE*>(id), 1);
    return made;
  };
  CZIBVOKMapiFolder* a = add(*root, "A");
  CZIBVOKMapiFolder* b = add(*a, "B");
  CZIBVOKMapiFolder* c = add(*root, "C");
  CZIBVOKMapiFolder empty;
  // For B the way up is B, A, root. So B is in A, and also in B itself, but A is not in B because
  // the search never goes down. The root as destination answers FALSE although it is above B, and
  // a destination without an entry ID matches nothing; both still evaluate without an error.
  const struct {
    CZIBVOKMapiFolder* source;
    CZIBVOKMapiFolder* destination;
    bool inside;
  } cases[] = {{b, a, true},  {b, b, true},     {a, b, false},     {b, c, false},
               {c, a, false}, {b, root, false}, {b, &empty, false}};
  for (const auto& entry : cases) {
    CZCVOKMapiObjectIsChildOfFolder condition;
    // Starts as the opposite of the expected answer, so an unwritten result fails the test.
    BOOL answer = !entry.inside;
    ASSERT_TRUE(condition.EvaluateSourceAndDestination(entry.source, entry.destination, &answer))
        << mapi_store_test::Codes(condition);
    EXPECT_EQ(answer != FALSE, entry.inside);
  }
  // An object with no folder above it.
  CZIBVOKMapiFolder target;
  target.GetEntryID().SetData(reinterpret_cast<const BYTE*>("A"), 1);
  // A store outside any folder: the evaluation itself must fail, unlike the cases above that
  // succeed with FALSE.
  CZIBVOKMapiStore loose;
  CZCVOKMapiObjectIsChildOfFolder condition;
  BOOL answer = FALSE;
  EXPECT_FALSE(condition.EvaluateSourceAndDestination(&loose, &target, &answer));
  EXPECT_TRUE(condition.HasErrorCode(16000115));
}

// These conditions take only the object and find their folder through its store. Sent Items counts
// as inside itself, while the Inbox beside it does not.
TEST_F(SpecialFoldersTest, TheSpecialFolderConditionsLookUpTheirFolderInTheObjectsStore) {
  CZIBVOKMapiFolder* sent = Folder(u"MailStores.DefaultStore.MailFolderSentItems");
  CZIBVOKMapiFolder* inbox = Folder(u"MailStores.DefaultStore.MailFolderInbox");
  ASSERT_NE(sent, nullptr);
  ASSERT_NE(inbox, nullptr);
  CZCVOKMapiObjectIsChildOfFolderSentItems inSent;
  BOOL answer = FALSE;
  ASSERT_TRUE(inSent.Evaluate(sent, answer)) << mapi_store_test::Codes(inSent);
  EXPECT_TRUE(answer);
  ASSERT_TRUE(inSent.Evaluate(inbox, answer)) << mapi_store_test::Codes(inSent);
  EXPECT_FALSE(answer);
  CZCVOKMapiObjectIsChildOfFolderDrafts inDrafts;
  ASSERT_TRUE(inDrafts.Evaluate(sent, answer)) << mapi_store_test::Codes(inDrafts);
  EXPECT_FALSE(answer);

  // The exception keeps out what is in Sent Items.
  CZEVOKMapiObjectIsChildOfFolderSentItems exception;
  EXPECT_EQ(exception.GetClassID(), 14000129u);
}

// Each open action opens its own folder of the store, found by the entry ID
// the store names for it.
TEST_F(SpecialFoldersTest, EachStoreFolderOpenActionOpensItsFolder) {
  // Looks up only the store, so opening the folders is left to the actions.
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                                 VOKFindByLookup(m_made.get(), CVOKLookup(CString(u"MailStores.DefaultStore")), TRUE));
  ASSERT_NE(store, nullptr);
  CZAVOKMapiStoreFolderRootOpen root;
  CZAVOKMapiStoreFolderDeletedItemsOpen deleted;
  CZAVOKMapiStoreFolderSentItemsOpen sent;
  CZAVOKMapiStoreFolderOutboxOpen outbox;
  CZAVOKMapiStoreFolderDraftsOpen drafts;
  const struct {
    // Pairs each action with the store's getter for the folder it should open. The getters return
    // the general block type, hence the downcast in the loop.
    CVOKAction* action;
    CVOKInfoBlock* (CZIBVOKMapiStore::*folder)() const;
    DWORD kind;
  } cases[] = {
      {&root, &CZIBVOKMapiStore::GetRootFolder, 6},      {&deleted, &CZIBVOKMapiStore::GetDeletedItemsFolder, 3},
      {&sent, &CZIBVOKMapiStore::GetSentItemsFolder, 2}, {&outbox, &CZIBVOKMapiStore::GetOutboxFolder, 4},
      {&drafts, &CZIBVOKMapiStore::GetDraftsFolder, 5},
  };
  for (const auto& c : cases) {
    // Adds the action's class name to every failure message of this round.
    SCOPED_TRACE(c.action->GetRuntimeClass()->m_lpszClassName);
    ASSERT_TRUE(c.action->Execute(store)) << mapi_store_test::Codes(*c.action);
    auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, (store->*c.folder)());
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->IsOpen());
    CZAVOKMapiFolderTypeGet type;
    ASSERT_TRUE(type.Execute(folder)) << mapi_store_test::Codes(type);
    // An open folder alone would not show that it is the right one; the kind does, for example 3
    // after the Deleted Items action.
    EXPECT_EQ(folder->GetFolderType().GetValue(), c.kind);
  }
}

// Each folder-kind condition holds for its own standard folder only; the
// tests of being inside Deleted Items follow the same folders.
TEST_F(SpecialFoldersTest, EachFolderKindConditionHoldsForItsOwnFolderOnly) {
  // The order must match that of the conditions array, since a condition is expected to hold
  // exactly where the two indexes are equal.
  const char16_t* paths[] = {u"MailStores.DefaultStore.MailFolderInbox", u"MailStores.DefaultStore.MailFolderSentItems",
                             u"MailStores.DefaultStore.MailFolderDeletedItems",
                             u"MailStores.DefaultStore.MailFolderOutbox", u"MailStores.DefaultStore.MailFolderDrafts"};
  CZCVOKMapiFolderIsInbox isInbox;
  CZCVOKMapiFolderIsSentItems isSent;
  CZCVOKMapiFolderIsDeletedItems isDeleted;
  CZCVOKMapiFolderIsOutbox isOutbox;
  CZCVOKMapiFolderIsDrafts isDrafts;
  CZCVOKMapiFolderIsSpecial* conditions[] = {&isInbox, &isSent, &isDeleted, &isOutbox, &isDrafts};
  CZCVOKMapiObjectIsChildOfFolderDeletedItems inDeleted;
  for (size_t f = 0; f < std::size(paths); ++f) {
    const std::string path = CString(paths[f]).ToUtf8();
    CZIBVOKMapiFolder* folder = Folder(paths[f]);
    ASSERT_NE(folder, nullptr) << path << " " << mapi_store_test::Codes(*m_made);
    for (size_t c = 0; c < std::size(conditions); ++c) {
      // Again the opposite of what is expected: TRUE for a foreign folder, FALSE for the
      // condition's own.
      BOOL answer = c != f;
      ASSERT_TRUE(conditions[c]->Evaluate(folder, answer)) << path << " " << mapi_store_test::Codes(*conditions[c]);
      EXPECT_EQ(answer, c == f ? TRUE : FALSE) << path << " condition " << c;
    }
    BOOL inside = FALSE;
    ASSERT_TRUE(inDeleted.Evaluate(folder, inside)) << path << " " << mapi_store_test::Codes(inDeleted);
    // Index 2 is Deleted Items in paths; reordering that array means changing this number too.
    EXPECT_EQ(inside, f == 2 ? TRUE : FALSE) << path;
  }
  // The exceptions of the family wrap these conditions under their own IDs.
  EXPECT_EQ(CZEVOKMapiFolderIsOutbox().GetClassID(), 14000131u);
  EXPECT_NE(CZEVOKMapiObjectIsChildOfFolderDeletedItems().GetClassID(), 0u);
  EXPECT_NE(CZEVOKMapiObjectIsChildOfFolderDrafts().GetClassID(), 0u);
}

}  // namespace
