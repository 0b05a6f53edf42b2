// Collecting the objects of a process: the copy of the process selects into
// the destination list, from a user search under the directory root for
// directory lists and from its first condition's own objects otherwise;
// the source process and a list that is not empty stay as they were.
#include "directory/actions/objects_collect.h"

#include <set>

#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/lists/ad_associated.h"
#include "directory/search/search_parms.h"
#include "directory/tests/directory_actions_fixture.h"
#include "engine/assignment.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/block/infoblock_config.h"

namespace directory_action_tests {
namespace {

// What the test condition saw of the collection it took part in.
struct Seen {
  // The tests only compare this address with that of the source's own condition, to tell a copy
  // from it; it is never followed, since the block it names belongs to the action.
  const CVOKInfoBlock* condition = nullptr;
  // Set only when the condition was offered search parameters, so it stays false when a list is
  // filled directly through EvaluateAssociated.
  bool searched = false;
  std::string filter;
  std::string root;
  bool subcontainers = false;
};
// A global, because the action works on a copy of the condition that the test holds no pointer to;
// whichever instance is asked reports here.
Seen g_seen;

// Folds itself into a directory search as "sAMAccountName" = "Account";
// without a search it lists one record named "Account".
class CTestAccountCondition : public CVOKCondition {
  // Gives the class the runtime information that CreateSubBlock needs to build it from
  // RUNTIME_CLASS and that DYNAMIC_DOWNCAST checks.
  DECLARE_DYNCREATE(CTestAccountCondition)

 public:
  // Registers m_account as a saved item named "Account". The tests depend on a copy of the
  // condition still holding the "user042" that was set on the source.
  CTestAccountCondition() : CVOKCondition(0) { AddDataItem(&m_account, CVOKString(u"Account"), kItemSaved); }

  // Takes part in a search by adding its own criterion to it. Any target other than search
  // parameters goes to the base class, and then only the condition's address has been recorded.
  BOOL EvaluateValue(CVOKObject* search, BOOL* folded, BOOL* keepTesting) override {
    g_seen.condition = this;
    auto* parms = DYNAMIC_DOWNCAST(CZIBVOKADSearchParms, search);
    if (parms == nullptr) return CVOKCondition::EvaluateValue(search, folded, keepTesting);
    g_seen.searched = true;
    g_seen.subcontainers = parms->GetIncludeSubcontainers() != FALSE;
    CVOKString filter;
    // Built before the condition adds its own criterion, so the recorded filter is the one the
    // action prepared. Taken after NewCriterion it would also hold the sAMAccountName term.
    parms->BuildFilter(filter);
    g_seen.filter = Utf8(filter.GetCString());
    // Only the first root is recorded; a search without roots leaves an empty text, which cannot
    // equal the expected base.
    auto* root = parms->GetRoots().GetSubBlockOfClassAt<CZIBVOKADObject>(0);
    g_seen.root = root != nullptr ? Utf8(root->GetDN().GetCString()) : std::string();
    // An AND criterion that is not negated. With "user042" the users filter grows to
    // "(&(&(objectClass=user)(objectCategory=person))(sAMAccountName=user042))".
    CZIBVOKADSearchParmProps* criterion = parms->NewCriterion(TRUE, FALSE);
    if (criterion == nullptr || criterion->AddProp(CString(u"sAMAccountName"), &m_account) == nullptr) return FALSE;
    *folded = TRUE;
    *keepTesting = FALSE;
    return TRUE;
  }
  // The way without a search: the condition adds its record to the target list itself. A target
  // that is no associated list, or a list that gives no new record, ends in the same failure.
  BOOL EvaluateAssociated(CVOKObject* target) override {
    g_seen.condition = this;
    auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, target);
    CVOKInfoBlockAssociated* record = list != nullptr ? list->AddNewAssociated() : nullptr;
    if (record == nullptr) return ErrorFail();
    record->m_displayName = m_account.GetCString();
    return TRUE;
  }
  // Holds for whatever object it is given, so a direct evaluation never rejects a record.
  BOOL Evaluate(CVOKObject*, BOOL& result) override {
    result = TRUE;
    return TRUE;
  }

  CVOKString m_account;
};
IMPLEMENT_DYNCREATE(CTestAccountCondition, CVOKCondition)

class ObjectsCollectTest : public DirectoryActionsTest {
 protected:
  // Clears g_seen for each test, because the global outlives the fixture and a condition noted by
  // an earlier test would spoil the checks for null. The process then gets its only condition,
  // which makes it the first one.
  void SetUp() override {
    DirectoryActionsTest::SetUp();
    g_seen = Seen();
    m_condition = DYNAMIC_DOWNCAST(CTestAccountCondition,
                                   m_process.CreateSubBlock(RUNTIME_CLASS(CTestAccountCondition), 1, CString(), -1));
    ASSERT_NE(m_condition, nullptr);
    m_condition->m_account = CString(u"user042");
  }

  CVOKProcess m_process;
  // Points to the block created inside m_process; the tests use it to set the account and to
  // compare addresses, and do not delete it.
  CTestAccountCondition* m_condition = nullptr;
};

TEST_F(ObjectsCollectTest, UsersAreCollectedByASubtreeSearchUnderTheRoot) {
  // Counted before the run, to show afterwards that the collection neither added blocks to the
  // source process nor took any away.
  const INT blocksBefore = m_process.GetSubBlockCount();
  CZIBVOKADUsersAssociated users;
  CZAVOKObjectsCollect collect;
  ASSERT_TRUE(collect.RunWithSourceAndDestination(&m_process, &users)) << CodesText(collect);

  // The users filter alone would match more accounts; a single record shows that the condition's
  // criterion reached the server.
  ASSERT_EQ(users.GetCount(), 1);
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, users.GetAt(0));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Utf8(record->m_dn.GetCString()), Server().Expect("USER42_DN"));
  // The search the condition was offered: users, the whole tree under the root.
  EXPECT_TRUE(g_seen.searched);
  EXPECT_TRUE(g_seen.subcontainers);
  EXPECT_EQ(g_seen.filter, "(&(objectClass=user)(objectCategory=person))");
  EXPECT_EQ(g_seen.root, Server().Expect("BASE"));
  // A copy was asked, not the source.
  EXPECT_NE(g_seen.condition, nullptr);
  // Another address than m_condition means that the instance asked was not the one in the source
  // process.
  EXPECT_NE(g_seen.condition, m_condition);
  EXPECT_EQ(m_process.GetSubBlockCount(), blocksBefore);
}

// The plain base list is no directory list, so no search is prepared and the first condition fills
// it through EvaluateAssociated. The display name comes from the copied "Account" item, which
// shows that the copy carries its values.
TEST_F(ObjectsCollectTest, AListOfAnotherKindIsFilledByTheFirstCondition) {
  CVOKInfoBlocksAssociated list;
  CZAVOKObjectsCollect collect;
  ASSERT_TRUE(collect.RunWithSourceAndDestination(&m_process, &list)) << CodesText(collect);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(Utf8(list.GetAt(0)->m_displayName.GetCString()), "user042");
  EXPECT_FALSE(g_seen.searched);
}

// Each case must be refused before a condition is asked: g_seen.condition is still null after all
// three. The list that already held a record keeps exactly that one.
TEST_F(ObjectsCollectTest, WrongInputFailsAndLeavesTheListAsItWas) {
  CZIBVOKADUsersAssociated filled;
  ASSERT_NE(filled.AddNewAssociated(), nullptr);
  CZIBVOKADContainersAssociated containers;
  CVOKInfoBlock notAProcess;
  struct Case {
    const char* name;
    CVOKInfoBlock* source;
    CVOKInfoBlocksAssociated* list;
    INT countAfter;
  };
  const Case cases[] = {
      {"a list that holds records", &m_process, &filled, 1},
      {"a directory list that is not a users list", &m_process, &containers, 0},
      {"a source that is not a process", &notAProcess, &containers, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZAVOKObjectsCollect collect;
    EXPECT_FALSE(collect.RunWithSourceAndDestination(c.source, c.list));
    EXPECT_EQ(Codes(collect), std::vector<DWORD>{16000115});
    EXPECT_EQ(c.list->GetCount(), c.countAfter);
  }
  EXPECT_EQ(g_seen.condition, nullptr);
}

}  // namespace
}  // namespace directory_action_tests

namespace directory_action_tests {
namespace {

// An assignment over mailboxes, kept by a server, collects the mailboxes of
// its selected store that lie on that server.
TEST_F(DirectoryActionsTest, AMailboxAssignmentCollectsItsMailboxesFromTheDirectory) {
  // The second store's DN is made from the first by changing the server name, so the directory
  // must hold a store of the same name on MAIL02.
  CString store2 = Expect("STORE1_DN");
  store2.Replace(u"MAIL01", u"MAIL02");
  // The searched text is 21 characters long, so the cut starts right behind it:
  // "x,CN=InformationStore,CN=MAIL02,y" gives "CN=MAIL02,y", the DN of the server that holds the
  // store.
  CString server2 = store2.Mid(store2.Find(u",CN=InformationStore,") + 21);
  CZIBVOKExchangeServer server;
  server.SetDN(server2);
  // Created inside the server block, because the assignment has to find its server among the
  // blocks above it.
  auto* assignment = DYNAMIC_DOWNCAST(
      CZPVOKAssignmentExchangeMailboxes,
      server.CreateSubBlock(RUNTIME_CLASS(CZPVOKAssignmentExchangeMailboxes), 1, CString(u"Assignment"), -1));
  ASSERT_NE(assignment, nullptr);
  CZCVOKExchangeMailboxBelongsToExchangeMailboxStore* store = nullptr;
  // A new assignment brings its conditions along, so the store condition is looked up rather than
  // added; the loop stops at the first one found.
  for (INT i = 0; i < assignment->GetSubBlockCount() && store == nullptr; ++i) {
    store = DYNAMIC_DOWNCAST(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore, assignment->GetSubBlockAt(i));
  }
  ASSERT_NE(store, nullptr);
  CZIBVOKExchangeMailboxStore selected;
  selected.SetDN(store2);
  ASSERT_NE(store->GetSelected().AddAssociated(&selected), nullptr);
  const mBOOL on(TRUE);
  store->SetDataItemValue(u"Enabled", &on);

  // The server's directory options, as read from its configuration.
  auto* options = DYNAMIC_DOWNCAST(CZIBVOKADOptionsGlobal,
                                   server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1));
  ASSERT_NE(options, nullptr);
  // Lives to the end of the test and so covers both passes, in which the enumeration type is set
  // by hand.
  CVOKReadSuppressScope read(options);

  const int all = Server().ExpectNumber("ALL_USERS");
  const int onStore1 = Server().ExpectNumber("STORE1_MAILBOXES");
  std::set<std::string> first;
  // The store's mailboxes listed (0), or a user search (1): the same ones.
  for (const DWORD enumType : {0u, 1u}) {
    SCOPED_TRACE(enumType);
    options->GetMailboxEnumType().SetValue(enumType);
    CZIBVOKExchangeMailboxesAssociated mailboxes;
    CZAVOKObjectsCollect collect;
    ASSERT_TRUE(collect.RunWithSourceAndDestination(assignment, &mailboxes)) << CodesText(collect);
    EXPECT_GT(mailboxes.GetCount(), 0);
    // Allows at most the users that are not on store 1: with 10 users, 3 of them there, the count
    // must be below 8, so 7 at the most.
    EXPECT_LT(mailboxes.GetCount(), all - onStore1 + 1);
    // A set, because the two ways of collecting may return the mailboxes in different orders.
    std::set<std::string> dns;
    for (INT i = 0; i < mailboxes.GetCount(); ++i) {
      const auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, mailboxes.GetAt(i));
      ASSERT_NE(record, nullptr);
      dns.insert(Utf8(record->m_dn.GetCString()));
      CZIBVOKExchangeMailbox mailbox;
      mailbox.SetDN(record->m_dn.GetCString());
      CVOKString home;
      // The home store is read back from the directory for each record, so a mailbox of another
      // store is noticed even when the counts fit.
      ASSERT_TRUE(mailbox.ReadNamedValue(u"LDAP=homeMDB", &home));
      EXPECT_TRUE(IsEqualTextNoCase(home.GetCString(), store2)) << Utf8(record->m_dn.GetCString());
    }
    // The first pass supplies the reference, so the comparison below only says something in the
    // second pass.
    if (first.empty()) first = dns;
    EXPECT_EQ(dns, first);
  }
}

}  // namespace
}  // namespace directory_action_tests
