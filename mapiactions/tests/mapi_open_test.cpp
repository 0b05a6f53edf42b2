// Opening mail objects by kind, through a session, through the
// application's session, inside their store and inside their folder, and
// the conditions on mail objects, over alice's mailbox.
#include <gtest/gtest.h>

#include "mapiactions/tests/mail_open_fixture.h"

namespace {

using mail_open_test::Binary;

// Looks at the interface the block holds, not at an action's result. The two can differ: opening a
// folder that is missing returns TRUE and still leaves the block without an interface.
BOOL IsOpen(CZIBVOKMapiObject& object) { return object.GetMapiInterface()->GetTyped() != nullptr ? TRUE : FALSE; }

class MapiOpenTest : public MailOpenFixture {};

TEST_F(MapiOpenTest, AnEntryOpensThroughTheSessionOnceAndOnlyAsItsOwnKind) {
  CTestOpenMessage message;
  message.m_entryId = Binary(m_messageIds[0]);
  CZAVOKMapiObjectOpenInSession open;
  ASSERT_TRUE(open.RunWithSourceAndDestination(m_session.get(), &message)) << mail_open_test::Codes(open);
  EXPECT_TRUE(IsOpen(message));
  // Open already: the library is not asked again.
  platform::SetMapiFault("IMAPISession::OpenEntry", 1, MAPI_E_CALL_FAILED);
  // With the fault set on OpenEntry, a run that reached the library would fail, so success here
  // shows that the open block was enough.
  EXPECT_TRUE(open.RunWithSourceAndDestination(m_session.get(), &message)) << mail_open_test::Codes(open);
  // The fault was never used up, so it has to go before the cases below, which would otherwise
  // fail for the wrong reason.
  platform::ClearMapiFaults();
  // The same block serves the logged-off session at the end. Left open, it could pass there
  // without the session being looked at.
  message.ClearInterface();

  // Entry IDs come from outside: each must name an entry of the block's kind.
  std::string gone = m_messageIds[0];
  // Only the last byte changes, so the ID keeps its length and its leading bytes and still reads
  // as a message's entry ID. This relies on no fixture message having an ID that ends this way.
  gone.back() = 'z';
  const struct {
    const char* what;
    std::string entryId;
    // Zero means that no particular code is expected; the refusal, the not-found flag and the
    // closed block are still checked.
    DWORD code;
    BOOL notFound;
  } refused[] = {
      {"empty", "", 16000115, FALSE},
      {"not an entry ID", "0123456789abcdefghijklmnopqrstuvwxyz", 0, FALSE},
      {"a message that is not there", gone, 0, TRUE},
      {"a folder for a message", m_inboxId, 16000128, FALSE},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    CTestOpenMessage other;
    other.m_entryId = Binary(c.entryId);
    // A fresh action for each case keeps the errors and the not-found flag of one case out of the
    // next.
    CZAVOKMapiObjectOpenInSession attempt;
    EXPECT_FALSE(attempt.RunWithSourceAndDestination(m_session.get(), &other));
    if (c.code != 0) {
      EXPECT_TRUE(attempt.HasErrorCode(c.code)) << mail_open_test::Codes(attempt);
    }
    // Not found is kept apart from other refusals: the changed message ID sets the flag, while the
    // inbox's ID, which names a real entry of another kind, gives 16000128 and leaves it clear.
    EXPECT_EQ(attempt.GetResultNotFound().GetValue(), c.notFound);
    EXPECT_FALSE(IsOpen(other));
  }

  // A session that is not logged on opens nothing.
  CZIBVOKMapiSession loggedOff;
  CZAVOKMapiObjectOpenInSession closed;
  EXPECT_FALSE(closed.RunWithSourceAndDestination(&loggedOff, &message));
  EXPECT_TRUE(closed.HasErrorCode(16000115));
}

TEST_F(MapiOpenTest, TheApplicationSessionMustBeThereAndLoggedOn) {
  CTestOpenStore store;
  store.m_entryId = Binary(m_storeId);
  CZAVOKMapiObjectOpenInSessionApp open;
  EXPECT_FALSE(open.Run(&store, FALSE));
  EXPECT_TRUE(open.HasErrorCode(16000115)) << mail_open_test::Codes(open);

  // Nothing in this test adds a session block itself, yet one must be among the application-wide
  // objects after the first attempt. It is there but not logged on, which is the second case.
  auto* shared = static_cast<CZIBVOKMapiSession*>(
      m_application.GetAppWideObjects().FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiSession)));
  ASSERT_NE(shared, nullptr);
  // This failure has the same code as the first one, so only a new action shows that the error
  // came from this run.
  CZAVOKMapiObjectOpenInSessionApp notLoggedOn;
  EXPECT_FALSE(notLoggedOn.Run(&store, FALSE));
  EXPECT_TRUE(notLoggedOn.HasErrorCode(16000115));

  LogOn(*shared);
  CZAVOKMapiObjectOpenInSessionApp logged;
  // Same block and same entry ID as in the two refusals, so the logon is what made the difference.
  ASSERT_TRUE(logged.Run(&store, FALSE)) << mail_open_test::Codes(logged);
  EXPECT_TRUE(IsOpen(store));
  CZAVOKMapiObjectOpenInSessionApp noInput;
  // The application's session is logged on by now, so the missing input is the only reason left to
  // fail.
  EXPECT_FALSE(noInput.Execute(nullptr));
  EXPECT_TRUE(noInput.HasErrorCode(16000115));
}

TEST_F(MapiOpenTest, AnObjectOpensInsideItsStoreByItsKeyOrAStoreProperty) {
  CTestOpenStore* store = AddStore(*m_session);
  CTestOpenMessage* message = AddMessage(*store, m_messageIds[0]);
  // No property: the object's own key; the store is opened first.
  CZAVOKMapiObjectOpenInStore byKey;
  ASSERT_TRUE(byKey.Run(message, FALSE)) << mail_open_test::Codes(byKey);
  EXPECT_TRUE(IsOpen(*store));
  EXPECT_TRUE(IsOpen(*message));
  // The fault is on the store's OpenEntry, not the session's, because this action opens the object
  // through its store.
  platform::SetMapiFault("IMsgStore::OpenEntry", 1, MAPI_E_CALL_FAILED);
  EXPECT_TRUE(byKey.Run(message, FALSE)) << "open already: no call";
  platform::ClearMapiFaults();

  // A store property holds the entry ID: it becomes the object's key.
  constexpr DWORD kInboxTag = 0x36D00102;
  mail_open_test::StoreProperties()[kInboxTag] = std::make_shared<CVOKBinary>(Binary(m_inboxId));
  const CZIBVOKMapiProp inboxProperty(kInboxTag);
  auto* folder = static_cast<CTestOpenFolder*>(store->CreateSubBlock(RUNTIME_CLASS(CTestOpenFolder), 0, CString(), -1));
  CZAVOKMapiObjectOpenInStore byProperty(CZAVOKMapiObjectOpenInStore::kClassID, &inboxProperty);
  ASSERT_TRUE(byProperty.Run(folder, FALSE)) << mail_open_test::Codes(byProperty);
  EXPECT_TRUE(IsOpen(*folder));
  // The folder was created without an entry ID, so a size equal to the inbox ID's shows that the
  // key came from the store property.
  EXPECT_EQ(folder->m_entryId.GetSize(), static_cast<INT_PTR>(m_inboxId.size()));

  // A store without the property: absence is the answer.
  const CZIBVOKMapiProp missingProperty(0x35E50102);
  auto* other = static_cast<CTestOpenFolder*>(store->CreateSubBlock(RUNTIME_CLASS(CTestOpenFolder), 0, CString(), -1));
  CZAVOKMapiObjectOpenInStore absent(CZAVOKMapiObjectOpenInStore::kClassID, &missingProperty);
  EXPECT_TRUE(absent.Run(other, FALSE)) << mail_open_test::Codes(absent);
  // Run returned TRUE although nothing was opened, so a caller must read this flag before using
  // the object.
  EXPECT_TRUE(absent.GetResultNotFound().GetValue());
  EXPECT_FALSE(IsOpen(*other));

  // An object outside any store.
  CTestOpenMessage loose;
  loose.m_entryId = Binary(m_messageIds[0]);
  CZAVOKMapiObjectOpenInStore outside;
  // The entry ID is a good one; what is lacking is a store above the block.
  EXPECT_FALSE(outside.Run(&loose, FALSE));
  EXPECT_TRUE(outside.HasErrorCode(16000115));
}

TEST_F(MapiOpenTest, ObjectsOpenByKindAndAMissingFolderIsAnAnswer) {
  CTestOpenStore* store = AddStore(*m_session);
  CTestOpenFolder* inbox = AddInbox(*store);
  CTestOpenMessage* message = AddMessage(*inbox, m_messageIds[1]);
  // A message opens in its folder, which opens in its store on the way.
  CZAVOKMapiObjectOpen open;
  ASSERT_TRUE(open.Run(message, FALSE)) << mail_open_test::Codes(open);
  EXPECT_TRUE(IsOpen(*inbox));
  EXPECT_TRUE(IsOpen(*message));
  // The inbox must be closed again before the next part, since an open one could succeed without
  // the folder being looked for. Clearing the store above it is enough, as the closed inbox below
  // confirms.
  store->ClearInterface();

  // The switch stays on for both runs that follow, the folder's and the message's.
  mail_open_test::FolderMissing() = true;
  CZAVOKMapiObjectOpen folderOpen;
  EXPECT_TRUE(folderOpen.Run(inbox, FALSE)) << mail_open_test::Codes(folderOpen);
  EXPECT_TRUE(folderOpen.GetResultNotFound().GetValue());
  EXPECT_FALSE(IsOpen(*inbox));
  // The message in a folder that cannot be opened cannot be opened either.
  CZAVOKMapiObjectOpen messageOpen;
  // A missing folder is an answer when the folder itself is asked for, but a failure for a message
  // that needs it as its parent.
  EXPECT_FALSE(messageOpen.Run(message, FALSE));

  // Kinds without an open action of their own.
  CZIBVOKMapiObject plain;
  CZAVOKMapiObjectOpen unknown;
  EXPECT_FALSE(unknown.Run(&plain, FALSE));
  EXPECT_TRUE(unknown.HasErrorCode(16000115));
  EXPECT_FALSE(unknown.Execute(nullptr));
  EXPECT_TRUE(unknown.HasErrorCode(16000115));
}

TEST_F(MapiOpenTest, ConditionsOnMailObjects) {
  CTestOpenStore* store = AddStore(*m_session);
  CTestOpenFolder* inbox = AddInbox(*store);
  CTestOpenMessage* first = AddMessage(*inbox, m_messageIds[0]);
  CTestOpenMessage* again = AddMessage(*inbox, m_messageIds[0]);
  CTestOpenMessage* second = AddMessage(*inbox, m_messageIds[1]);
  CTestOpenMessage* empty = AddMessage(*inbox, "");
  CZAVOKMapiObjectOpen open;
  ASSERT_TRUE(open.Run(store, FALSE)) << mail_open_test::Codes(open);

  CZCVOKMapiObjectIsValid valid;
  BOOL answer = FALSE;
  // The return value says whether the question could be answered, and the answer comes back in the
  // second argument. An empty entry ID gives TRUE with the answer FALSE; a block that is no mail
  // object gives FALSE and an error.
  ASSERT_TRUE(valid.Evaluate(first, answer));
  EXPECT_TRUE(answer);
  ASSERT_TRUE(valid.Evaluate(empty, answer));
  EXPECT_FALSE(answer);
  CZIBVOKMapiProfile notMail;
  EXPECT_FALSE(valid.Evaluate(&notMail, answer));
  EXPECT_TRUE(valid.HasErrorCode(16000115));

  const struct {
    const char* what;
    CVOKInfoBlock* source;
    CVOKInfoBlock* destination;
    // When this is false the pair cannot be compared and the last column is not checked. An empty
    // entry ID is thus an error here, though the validity condition above simply answers no.
    bool evaluates;
    BOOL same;
  } pairs[] = {
      {"one entry in two blocks", first, again, true, TRUE},
      {"two entries", first, second, true, FALSE},
      {"an empty entry ID", first, empty, false, FALSE},
      {"outside any store", &m_session->GetAddressBook(), first, false, FALSE},
  };
  for (const auto& c : pairs) {
    SCOPED_TRACE(c.what);
    CZCVOKMapiObjectsAreTheSame same;
    // A condition takes one object, so the two blocks to compare travel in a pair.
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(c.source);
    pair.SetDestination(c.destination);
    // Starts as the opposite of the expected answer, so a condition that returns TRUE without
    // writing one is caught. For the same entry in two blocks it starts FALSE and must become
    // TRUE.
    answer = !c.same;
    EXPECT_EQ(same.Evaluate(&pair, answer) != FALSE, c.evaluates) << mail_open_test::Codes(same);
    if (c.evaluates) {
      EXPECT_EQ(answer, c.same);
    } else {
      EXPECT_TRUE(same.HasErrorCode(16000115));
    }
  }

  // The store's support mask, read as a named value of the object.
  const struct {
    const char* what;
    // The first two masks differ only in the bit 0x00040000: 0x00040001 has it and answers TRUE,
    // 0x1 lacks it and answers FALSE. A null pointer stands for a mask that cannot be read, which
    // is an error and not a no.
    std::shared_ptr<CVOKObject> mask;
    bool evaluates;
    BOOL unicode;
  } masks[] = {
      {"wide text", std::make_shared<mLONG>(0x00040000 | 0x1), true, TRUE},
      {"no wide text", std::make_shared<mLONG>(0x1), true, FALSE},
      {"mask unreadable", nullptr, false, FALSE},
  };
  for (const auto& c : masks) {
    SCOPED_TRACE(c.what);
    // Each pass replaces the mask under the same tag, so it must be set before the condition is
    // evaluated.
    mail_open_test::StoreProperties()[0x340D0003] = c.mask;
    CTestOpenMessage* message = AddMessage(*inbox, m_messageIds[0]);
    CZCVOKMapiObjectStoreSupportsUnicode unicode;
    answer = !c.unicode;
    // The message is what gets asked, though the mask belongs to the store two levels above it.
    EXPECT_EQ(unicode.Evaluate(message, answer) != FALSE, c.evaluates) << mail_open_test::Codes(unicode);
    if (c.evaluates) {
      EXPECT_EQ(answer, c.unicode);
    }
  }
}

}  // namespace
