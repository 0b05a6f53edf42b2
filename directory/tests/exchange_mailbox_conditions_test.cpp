// The mailbox conditions and exceptions against the test organisation: each
// test on one mailbox selects the same mailboxes as its list of mailboxes
// (EvaluateAssociated) or its part of a user search, over every user of the
// directory; and the edge cases of the server, store and storage-group
// tests (server names that begin one another, letter case, no home store).
#include "directory/conditions/exchange_mailbox_conditions.h"

#include <algorithm>
#include <set>

#include "directory/accounts/ad_settings.h"
#include "directory/actions/locate_actions.h"
#include "directory/actions/objects_collect.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/lists/ad_associated.h"
#include "directory/search/search_parms.h"
#include "directory/tests/directory_actions_fixture.h"
#include "engine/object_conditions.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/infoblock_config.h"

namespace directory_action_tests {
namespace {

using DNs = std::set<std::string>;

DNs DNsOf(CVOKInfoBlocksAssociated& list) {
  DNs dns;
  for (INT i = 0; i < list.GetCount(); ++i) {
    const auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, list.GetAt(i));
    if (record != nullptr) dns.insert(Lower(Utf8(record->m_dn.GetCString())));
  }
  return dns;
}

class ExchangeMailboxConditionsTest : public DirectoryActionsTest {
 protected:
  void SetUp() override {
    DirectoryActionsTest::SetUp();
    m_store1 = Expect("STORE1_DN");
    m_store2 = m_store1;
    m_store2.Replace(u"MAIL01", u"MAIL02");
    const int group = m_store1.Find(u",") + 1;
    m_group1 = m_store1.Mid(group);
    m_server1 = m_group1.Mid(m_group1.Find(u",CN=InformationStore,") + 21);
    m_server2 = m_server1;
    m_server2.Replace(u"MAIL01", u"MAIL02");
  }

  // Every user of the directory as a mailbox block whose identity and
  // mailbox attributes are read (and cached in the block), once per test
  // program.
  const std::vector<std::unique_ptr<CZIBVOKExchangeMailbox>>& Users() {
    static std::vector<std::unique_ptr<CZIBVOKExchangeMailbox>> users;
    if (!users.empty()) return users;
    CZIBVOKADSearchParmsADUsers parms;
    CZIBVOKADObject base;
    base.SetDN(m_base);
    EXPECT_NE(parms.AddRoot(&base), nullptr);
    parms.SetIncludeSubcontainers(TRUE);
    CZIBVOKADUsersAssociated found;
    CZAVOKADSearch search;
    EXPECT_TRUE(search.RunWithSourceAndDestination(&parms, &found)) << CodesText(search);
    for (INT i = 0; i < found.GetCount(); ++i) {
      const auto* record = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, found.GetAt(i));
      if (record == nullptr) continue;
      auto mailbox = std::make_unique<CZIBVOKExchangeMailbox>();
      mailbox->SetDN(record->m_dn.GetCString());
      mailbox->GetObjectGUID().SetFrom(&record->m_guid);
      for (const char16_t* name : {u"LDAP=homeMDB", u"LDAP=msExchHomeServerName"}) {
        CVOKString value;
        EXPECT_TRUE(mailbox->ReadNamedValue(CString(name), &value)) << Utf8(record->m_dn.GetCString());
      }
      users.push_back(std::move(mailbox));
    }
    EXPECT_EQ(static_cast<int>(users.size()), Server().ExpectNumber("ALL_USERS"));
    return users;
  }

  // The users the test answers TRUE for, one at a time.
  DNs SelectedOneByOne(CVOKInfoBlock& test) {
    DNs dns;
    for (const auto& mailbox : Users()) {
      BOOL answer = FALSE;
      BOOL done = FALSE;
      if (auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, &test)) {
        done = condition->EvaluateObject(mailbox.get(), &answer);
      } else {
        done = VOKEvaluateGated(test, mailbox.get(), answer);
      }
      const std::string dn = Utf8(mailbox->GetDN().GetCString());
      EXPECT_TRUE(done) << dn << ": " << CodesText(test);
      if (answer) dns.insert(Lower(dn));
    }
    return dns;
  }

  template <class TBlock>
  static void Select(CVOKMailboxListCondition& condition, const CString& dn) {
    TBlock block;
    block.SetDN(dn);
    ASSERT_NE(condition.GetSelected().AddAssociated(&block), nullptr) << Utf8(dn);
  }

  DNs Listed(CVOKMailboxListCondition& condition) {
    CZIBVOKExchangeMailboxesAssociated list;
    EXPECT_TRUE(condition.EvaluateAssociated(&list)) << CodesText(condition);
    return DNsOf(list);
  }

  CString m_store1;
  CString m_store2;
  CString m_group1;
  CString m_server1;
  CString m_server2;
};

// Each membership test and its list of mailboxes select the same users.
TEST_F(ExchangeMailboxConditionsTest, OneByOneAndListedSelectTheSameMailboxes) {
  const int store1 = Server().ExpectNumber("STORE1_MAILBOXES");
  struct Case {
    const char* name;
    std::unique_ptr<CVOKMailboxListCondition> condition;
    std::function<void(CVOKMailboxListCondition&)> select;
    int count;  // -1: not known in advance
  };
  std::vector<Case> cases;
  {
    auto server = std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeServer>();
    server->SetDataItemValue(u"Type", std::make_unique<mDWORD>(1).get());
    cases.push_back({"server MAIL01", std::move(server),
                     [&](CVOKMailboxListCondition& c) { Select<CZIBVOKExchangeServer>(c, m_server1); }, store1});
  }
  {
    auto servers = std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeServer>();
    servers->SetDataItemValue(u"Type", std::make_unique<mDWORD>(1).get());
    cases.push_back({"both servers", std::move(servers),
                     [&](CVOKMailboxListCondition& c) {
                       Select<CZIBVOKExchangeServer>(c, m_server1);
                       Select<CZIBVOKExchangeServer>(c, m_server2);
                     },
                     -1});
  }
  cases.push_back({"storage group on MAIL01", std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeStorageGroup>(),
                   [&](CVOKMailboxListCondition& c) { Select<CZIBVOKExchangeStorageGroup>(c, m_group1); }, store1});
  cases.push_back({"store on MAIL02", std::make_unique<CZCVOKExchangeMailboxBelongsToExchangeMailboxStore>(),
                   [&](CVOKMailboxListCondition& c) { Select<CZIBVOKExchangeMailboxStore>(c, m_store2); }, -1});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.select(*c.condition);
    const DNs listed = Listed(*c.condition);
    if (c.count >= 0) {
      EXPECT_EQ(static_cast<int>(listed.size()), c.count);
    }
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(SelectedOneByOne(*c.condition), listed);
  }
}

// With mailboxes enumerated by search, the store test and its exception are
// part of the user search, and the collection selects what the one-by-one
// tests do.
TEST_F(ExchangeMailboxConditionsTest, TheStoreTestAndItsExceptionAsASearch) {
  CZIBVOKADServer server;
  CVOKProcess* process =
      DYNAMIC_DOWNCAST(CVOKProcess, server.CreateSubBlock(RUNTIME_CLASS(CVOKProcess), 1, CString(u"Process"), -1));
  ASSERT_NE(process, nullptr);
  auto* stores = DYNAMIC_DOWNCAST(
      CZCVOKExchangeMailboxBelongsToExchangeMailboxStore,
      process->CreateSubBlock(RUNTIME_CLASS(CZCVOKExchangeMailboxBelongsToExchangeMailboxStore), 1, CString(), -1));
  auto* notStore2 = DYNAMIC_DOWNCAST(
      CZEVOKExchangeMailboxBelongsToExchangeMailboxStore,
      process->CreateSubBlock(RUNTIME_CLASS(CZEVOKExchangeMailboxBelongsToExchangeMailboxStore), 1, CString(), -1));
  ASSERT_NE(stores, nullptr);
  ASSERT_NE(notStore2, nullptr);
  Select<CZIBVOKExchangeMailboxStore>(*stores, m_store1);
  Select<CZIBVOKExchangeMailboxStore>(*stores, m_store2);
  auto* excepted = DYNAMIC_DOWNCAST(CVOKMailboxListCondition, notStore2->GetCondition());
  ASSERT_NE(excepted, nullptr);
  // In another letter case: the search and the test ignore case.
  CString upper = m_store2;
  upper.MakeUpper();
  Select<CZIBVOKExchangeMailboxStore>(*excepted, upper);

  // The server's directory options, as read from its configuration.
  auto* options = DYNAMIC_DOWNCAST(CZIBVOKADOptionsGlobal,
                                   server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), 0, CString(), -1));
  ASSERT_NE(options, nullptr);
  CVOKReadSuppressScope read(options);
  ASSERT_EQ(GetADOptionsGlobal(stores), options) << CodesText(*stores);

  // Not enumerated by search: the store test is no part of one.
  CZIBVOKADSearchParms parms;
  BOOL folded = TRUE;
  BOOL keepTesting = FALSE;
  ASSERT_TRUE(stores->EvaluateValue(&parms, &folded, &keepTesting));
  EXPECT_FALSE(folded);
  EXPECT_EQ(parms.GetCriteria().GetSubBlockCount(), 0);

  options->GetMailboxEnumType().SetValue(1);
  ASSERT_TRUE(notStore2->EvaluateValue(&parms, &folded, &keepTesting)) << CodesText(*notStore2);
  EXPECT_TRUE(folded);
  auto* criterion = parms.GetCriteria().GetSubBlockOfClassAt<CZIBVOKADSearchParmProps>(0);
  ASSERT_NE(criterion, nullptr);
  EXPECT_TRUE(criterion->GetAND());
  EXPECT_TRUE(criterion->GetExclude());

  CZIBVOKExchangeMailboxesAssociated collected;
  CZAVOKObjectsCollect collect;
  ASSERT_TRUE(collect.RunWithSourceAndDestination(process, &collected)) << CodesText(collect);
  DNs expected;
  const DNs inStores = SelectedOneByOne(*stores);
  const DNs keptOut = SelectedOneByOne(*excepted);
  std::set_difference(inStores.begin(), inStores.end(), keptOut.begin(), keptOut.end(),
                      std::inserter(expected, expected.end()));
  EXPECT_EQ(static_cast<int>(expected.size()), Server().ExpectNumber("STORE1_MAILBOXES"));
  EXPECT_EQ(DNsOf(collected), expected);
}

// The specific mailboxes: a selected mailbox gets its GUID from the
// directory; the test compares GUIDs and fails for a mailbox without one.
TEST_F(ExchangeMailboxConditionsTest, SpecificMailboxes) {
  CZCVOKExchangeMailboxSpecific specific;
  Select<CZIBVOKExchangeMailbox>(specific, Expect("USER42_DN"));
  const DNs listed = Listed(specific);
  EXPECT_EQ(listed, DNs{Lower(Server().Expect("USER42_DN"))});
  EXPECT_EQ(SelectedOneByOne(specific), listed);

  CZIBVOKExchangeMailbox noGuid;
  noGuid.SetDN(Expect("USER42_DN"));
  noGuid.SetReadsDisabled(TRUE);
  BOOL answer = TRUE;
  EXPECT_FALSE(specific.EvaluateObject(&noGuid, &answer));
  EXPECT_TRUE(specific.HasErrorCode(16000115));
}

// The home server of a mailbox against the selected server: the same name
// or a name continued after "/", in any letter case; a server whose name
// begins another's is not the other; no home server is no server.
TEST_F(ExchangeMailboxConditionsTest, TheHomeServerIsMatchedByWholeName) {
  CZCVOKExchangeMailboxBelongsToExchangeServer condition;
  condition.SetDataItemValue(u"Type", std::make_unique<mDWORD>(1).get());
  Select<CZIBVOKExchangeServer>(condition, m_server1);
  CZIBVOKExchangeServer server;
  server.SetDN(m_server1);
  CVOKString legacyValue;
  ASSERT_TRUE(server.ReadNamedValue(u"LDAP=legacyExchangeDN", &legacyValue));
  const CString legacy = legacyValue.GetCString();
  CString upper = legacy;
  upper.MakeUpper();
  struct Case {
    const char* name;
    CString homeMDBLegacy;
    BOOL expected;
  };
  const Case cases[] = {
      {"the server's store", legacy + u"/cn=Microsoft Private MDB", TRUE},
      {"the server itself", legacy, TRUE},
      {"another letter case", upper + u"/CN=MICROSOFT PRIVATE MDB", TRUE},
      {"a server whose name begins with it", legacy + u"2/cn=Microsoft Private MDB", FALSE},
      {"a longer name", legacy + u"2", FALSE},
      {"a name it begins with", legacy.Left(legacy.GetLength() - 1), FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZIBVOKExchangeMailbox mailbox;
    mailbox.SetReadsDisabled(TRUE);
    mailbox.GetHomeMDBLegacy() = c.homeMDBLegacy;
    BOOL answer = !c.expected;
    ASSERT_TRUE(condition.EvaluateObject(&mailbox, &answer)) << CodesText(condition);
    EXPECT_EQ(answer, c.expected);
  }
  // No home server at all: on no server.
  CZIBVOKExchangeMailbox rolf;
  CString rolfDN = Expect("REMOTE_USER_DN");
  rolfDN.Replace(u"Rita", u"Rolf");
  rolf.SetDN(rolfDN);
  BOOL answer = TRUE;
  ASSERT_TRUE(condition.EvaluateObject(&rolf, &answer)) << CodesText(condition);
  EXPECT_FALSE(answer);
}

// Storage groups and stores compare the home store's DN ignoring case; a
// mailbox without a home store is in none; a server condition without a
// server above it, or with an empty selection, fails.
TEST_F(ExchangeMailboxConditionsTest, StoreAndGroupEdges) {
  CZCVOKExchangeMailboxBelongsToExchangeStorageGroup group;
  Select<CZIBVOKExchangeStorageGroup>(group, m_group1);
  CZCVOKExchangeMailboxBelongsToExchangeMailboxStore store;
  Select<CZIBVOKExchangeMailboxStore>(store, m_store1);
  CString lower = m_store1;
  lower.MakeLower();
  struct Case {
    const char* name;
    CString homeMDB;
    BOOL expected;
  };
  const Case cases[] = {
      {"the store", m_store1, TRUE},
      {"another letter case", lower, TRUE},
      {"the other server's store", m_store2, FALSE},
      {"no home store", CString(), FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (CVOKCondition* condition : {static_cast<CVOKCondition*>(&group), static_cast<CVOKCondition*>(&store)}) {
      CZIBVOKExchangeMailbox mailbox;
      mailbox.SetReadsDisabled(TRUE);
      mailbox.GetHomeMDB() = c.homeMDB;
      BOOL answer = !c.expected;
      ASSERT_TRUE(condition->EvaluateObject(&mailbox, &answer)) << CodesText(*condition);
      EXPECT_EQ(answer, c.expected);
    }
  }

  CZIBVOKExchangeMailbox mailbox;
  mailbox.SetReadsDisabled(TRUE);
  mailbox.GetHomeMDBLegacy() = CString(u"/o=First Organization/cn=Servers/cn=MAIL01");
  CZCVOKExchangeMailboxBelongsToExchangeServer noServerAbove;
  CZCVOKExchangeMailboxBelongsToExchangeStorageGroup emptyGroups;
  mailbox.GetHomeMDB() = m_store1;
  BOOL answer = TRUE;
  EXPECT_FALSE(noServerAbove.EvaluateObject(&mailbox, &answer));
  EXPECT_TRUE(noServerAbove.HasErrorCode(16000115));
  EXPECT_FALSE(emptyGroups.EvaluateObject(&mailbox, &answer));
  EXPECT_TRUE(emptyGroups.HasErrorCode(16000115));
}

// Under selected directory objects: a mailbox by its home store, any other
// object by itself; the exception keeps out what the condition selects.
TEST_F(ExchangeMailboxConditionsTest, UnderSelectedObjects) {
  CVOKInfoBlock holder;
  CVOKInfoBlock* parents = holder.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, CString(u"Parents"), -1);
  ASSERT_NE(parents, nullptr);
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKADContainer,
                                  parents->CreateSubBlock(RUNTIME_CLASS(CZIBVOKADContainer), 1, CString(), -1));
  ASSERT_NE(server, nullptr);
  server->SetDN(m_server1);
  auto* condition = DYNAMIC_DOWNCAST(
      CZCVOKExchangeObjectIsChildOfExchangeObjects,
      holder.CreateSubBlock(RUNTIME_CLASS(CZCVOKExchangeObjectIsChildOfExchangeObjects), 1, CString(), -1));
  ASSERT_NE(condition, nullptr);
  condition->SetParentLookup(CVOKLookup(CString(u"Parent.Parents")));

  auto* exception = DYNAMIC_DOWNCAST(
      CZEVOKExchangeObjectIsChildOfExchangeObjects,
      holder.CreateSubBlock(RUNTIME_CLASS(CZEVOKExchangeObjectIsChildOfExchangeObjects), 1, CString(), -1));
  ASSERT_NE(exception, nullptr);
  exception->GetEmbeddedCondition().SetParentLookup(CVOKLookup(CString(u"Parent.Parent.Parents")));

  const DNs under = SelectedOneByOne(*condition);
  EXPECT_EQ(static_cast<int>(under.size()), Server().ExpectNumber("STORE1_MAILBOXES"));
  CZCVOKExchangeMailboxBelongsToExchangeMailboxStore store;
  Select<CZIBVOKExchangeMailboxStore>(store, m_store1);
  EXPECT_EQ(under, Listed(store));
  // The exception keeps out exactly those.
  const DNs kept = SelectedOneByOne(*exception);
  EXPECT_EQ(kept.size() + under.size(), Users().size());

  // A directory object that is no mailbox is tested by its own DN.
  CZIBVOKADObject storeObject;
  storeObject.SetDN(m_store1);
  BOOL answer = FALSE;
  ASSERT_TRUE(condition->EvaluateObject(&storeObject, &answer)) << CodesText(*condition);
  EXPECT_TRUE(answer);
}

}  // namespace
}  // namespace directory_action_tests
