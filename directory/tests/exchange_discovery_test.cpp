// Discovery of the Exchange organisation against the private directory
// server: the tree from the Exchange root down to the mailboxes of each
// store, by search and by back-links, with the binds each takes; the
// server's groups; the rules of filled and stopped lists; and two threads
// that read the shared lists at once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "core/strings/literal.h"
#include "directory/accounts/ad_settings.h"
#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/exchange_discovery.h"
#include "directory/tests/directory_actions_fixture.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/rules/block_rules.h"
#include "platform/win32/threads.h"
#include "infoblock/block/infoblock_config.h"

namespace {

using directory_action_tests::CodesText;
using directory_action_tests::DirectoryActionsTest;
using directory_action_tests::Text;
using directory_action_tests::Utf8;

// Fixture for the discovery tests. The tests start from the application-wide Exchange root and
// compare what the blocks hold with the figures and DNs the test server expects. Request and bind
// counters show how a result was reached, not just that it was.
class ExchangeDiscoveryTest : public DirectoryActionsTest {
 protected:
  void SetUp() override {
    DirectoryActionsTest::SetUp();
    // A fatal failure in the base SetUp ends only that function, so control comes back here.
    // Without this check InitRoot would run on a directory that was not set up.
    if (HasFatalFailure()) return;
    InitRoot();
  }

  CZIBVOKExchangeRoot* ExchangeRoot() {
    return DYNAMIC_DOWNCAST(CZIBVOKExchangeRoot, AppWideObjectGet(RUNTIME_CLASS(CZIBVOKExchangeRoot)));
  }

  // The blocks a lookup from the block finds ("SubBlocks" of a list).
  CVOKInfoBlock* Find(CVOKInfoBlock* from, const char16_t* lookup) {
    // A lookup is also what fills a list: the tests run no action before it, and an explicit get
    // afterwards finds the list already read. A null result covers both nothing found and an
    // object that is no info block.
    return DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(from, CVOKLookup(CString(lookup)), FALSE));
  }

  // The DNs of the list's blocks, in order.
  static std::vector<std::string> DNs(CVOKInfoBlock* list) {
    // A null list gives an empty vector, just as an empty list does. Blocks that are no directory
    // objects are skipped, so the result can be shorter than the list's block count.
    std::vector<std::string> dns;
    for (INT i = 0; list != nullptr && i < list->GetSubBlockCount(); ++i) {
      if (CZIBVOKADObject* object = ADObjectFrom(list->GetSubBlockAt(i)))
        dns.push_back(Utf8(object->GetDN().GetCString()));
    }
    return dns;
  }

  // The store of the DN, found by walking the tree from the root through the
  // lists' getters (lookups by class name).
  CZIBVOKExchangeMailboxStore* StoreByWalk(const std::string& storeDn) {
    CVOKInfoBlock* organisations = Find(ExchangeRoot(), u"ExchangeOrganizations");
    for (INT o = 0; organisations != nullptr && o < organisations->GetSubBlockCount(); ++o) {
      CVOKInfoBlock* groups = Find(organisations->GetSubBlockAt(o), u"ExchangeAdminGroups");
      for (INT g = 0; groups != nullptr && g < groups->GetSubBlockCount(); ++g) {
        CVOKInfoBlock* servers = Find(groups->GetSubBlockAt(g), u"ExchangeServers");
        for (INT s = 0; servers != nullptr && s < servers->GetSubBlockCount(); ++s) {
          CVOKInfoBlock* storageGroups = Find(servers->GetSubBlockAt(s), u"ExchangeStorageGroups");
          for (INT sg = 0; storageGroups != nullptr && sg < storageGroups->GetSubBlockCount(); ++sg) {
            CVOKInfoBlock* stores = Find(storageGroups->GetSubBlockAt(sg), u"ExchangeMailboxStores");
            for (INT st = 0; stores != nullptr && st < stores->GetSubBlockCount(); ++st) {
              auto* store = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxStore, stores->GetSubBlockAt(st));
              if (store != nullptr && IsEqualTextNoCase(store->GetDN().GetCString(), Text(storeDn))) return store;
            }
          }
        }
      }
    }
    return nullptr;
  }

  // Runs the store's mailbox getter under a server block whose global
  // directory options have the enumeration kind.
  BOOL RunMailboxesGet(CZIBVOKExchangeMailboxStore& store, DWORD enumType,
                       CZAVOKExchangeMailboxStoreMailboxesGet& get) {
    auto* options = static_cast<CZIBVOKADOptionsGlobal*>(
        m_settingsServer.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADOptionsGlobal), FALSE));
    // The block is created once and then found again, so a second run in the same test overwrites
    // the kind left by the first.
    options->GetMailboxEnumType().SetValue(enumType);
    CVOKReadSuppressScope kept(options);  // its configuration counts as read
    // The action reaches the options through its parent link, not through the store, which the
    // tests hang below the Exchange root. The kind set above therefore applies to this run
    // whatever the store's own parents hold.
    get.SetParentLink(&m_settingsServer);
    const BOOL ran = get.Run(&store, FALSE);
    // Unlinked whether the run succeeded or not. The action belongs to the caller, who still reads
    // its error codes after this.
    get.SetParentLink(nullptr);
    return ran;
  }

  CZIBVOKADServer m_settingsServer;
};

// No get action is run here: each list comes from a lookup on the block one level up. Storage
// groups and stores are summed over the servers, because the expected figures are totals for the
// organisation.
TEST_F(ExchangeDiscoveryTest, TheTreeIsReadDownToTheStoresThroughTheListsGetters) {
  CZIBVOKExchangeRoot* root = ExchangeRoot();
  ASSERT_NE(root, nullptr);
  CVOKInfoBlock* organisations = Find(root, u"ExchangeOrganizations");
  // A failed lookup returns just null; the reason is in the error codes recorded on the root, so
  // those are printed.
  ASSERT_NE(organisations, nullptr) << CodesText(*root);
  EXPECT_EQ(DNs(organisations), std::vector<std::string>{Server().Expect("ORGANISATION")});
  auto* organisation = DYNAMIC_DOWNCAST(CZIBVOKExchangeOrganization, organisations->GetSubBlockAt(0));
  ASSERT_NE(organisation, nullptr);
  EXPECT_FALSE(organisation->GetObjectGUID().IsEmpty());
  EXPECT_EQ(Utf8(organisation->GetObjectClassItem().GetCString()), "msExchOrganizationContainer");

  CVOKInfoBlock* groups = Find(organisation, u"ExchangeAdminGroups");
  ASSERT_NE(groups, nullptr);
  // Comparing whole vectors checks the number of groups as well as the DN: a second group would
  // fail here too.
  EXPECT_EQ(DNs(groups), std::vector<std::string>{Server().Expect("ADMIN_GROUP_DN")});
  CVOKInfoBlock* servers = Find(groups->GetSubBlockAt(0), u"ExchangeServers");
  ASSERT_NE(servers, nullptr);
  ASSERT_EQ(servers->GetSubBlockCount(), Server().ExpectNumber("SERVERS"));
  std::set<std::string> names;
  INT storageGroups = 0;
  INT stores = 0;
  for (INT i = 0; i < servers->GetSubBlockCount(); ++i) {
    auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, servers->GetSubBlockAt(i));
    ASSERT_NE(server, nullptr);
    // The server keeps the class its kind records, not the search's.
    EXPECT_EQ(Utf8(server->GetObjectClassItem().GetCString()), "msExchExchangeServer");
    names.insert(Utf8(server->GetDisplayNameItem().GetCString()));
    CVOKInfoBlock* sgs = Find(server, u"ExchangeStorageGroups");
    ASSERT_NE(sgs, nullptr);
    storageGroups += sgs->GetSubBlockCount();
    for (INT g = 0; g < sgs->GetSubBlockCount(); ++g) {
      CVOKInfoBlock* storeList = Find(sgs->GetSubBlockAt(g), u"ExchangeMailboxStores");
      ASSERT_NE(storeList, nullptr);
      // Public stores are not mailbox stores.
      for (INT s = 0; s < storeList->GetSubBlockCount(); ++s) {
        EXPECT_TRUE(storeList->GetSubBlockAt(s)->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore)));
      }
      stores += storeList->GetSubBlockCount();
    }
  }
  EXPECT_EQ(storageGroups, Server().ExpectNumber("STORAGE_GROUPS"));
  EXPECT_EQ(stores, Server().ExpectNumber("MAILBOX_STORES"));
  // The set drops repeats, so two servers read with one and the same display name leave a size of
  // 1 and fail, which the block count above would not show.
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(ExchangeDiscoveryTest, AFilledListIsNotReadAgainAndAnotherListOfTheSameKindIsOneSearch) {
  CZIBVOKExchangeRoot* root = ExchangeRoot();
  ASSERT_NE(Find(root, u"ExchangeOrganizations"), nullptr);
  // Taken after the lookup has filled the list, so the requests of that first fill are not part of
  // the comparison.
  const unsigned long long requests = platform::DirectoryRequestCount();
  CZAVOKExchangeRootOrganizationsGet again;
  ASSERT_TRUE(again.Run(root, FALSE)) << CodesText(again);
  EXPECT_EQ(platform::DirectoryRequestCount(), requests);
  // Still one organisation: a second run that appended its results to the filled list would give
  // 2.
  EXPECT_EQ(root->GetOrganizations()->GetSubBlockCount(), 1);

  // The whole organisation's stores, in one list.
  CZIBVOKExchangeMailboxStores all;
  CZAVOKExchangeMailboxStoresGetAll getAll;
  // The destination list stands alone without a parent, so the link to the root is what ties the
  // action to the organisation.
  getAll.SetParentLink(root);
  ASSERT_TRUE(getAll.Run(&all, FALSE)) << CodesText(getAll);
  EXPECT_EQ(all.GetSubBlockCount(), Server().ExpectNumber("MAILBOX_STORES"));
  CZIBVOKExchangeRoutingGroups routing;
  CZAVOKExchangeRoutingGroupsGetAll routingAll;
  routingAll.SetParentLink(root);
  ASSERT_TRUE(routingAll.Run(&routing, FALSE)) << CodesText(routingAll);
  EXPECT_EQ(DNs(&routing), std::vector<std::string>{Server().Expect("ROUTING_GROUP_DN")});
  // The wrong list fails.
  CZIBVOKExchangeServers wrong;
  // The action has just succeeded with a list of mailbox stores. Given a list of servers, the same
  // action must refuse by its destination's class.
  EXPECT_FALSE(getAll.Execute(&wrong));
  EXPECT_TRUE(getAll.HasErrorCode(16000115));
}

TEST_F(ExchangeDiscoveryTest, BothEnumerationsFindTheStoresMailboxesAndBacklinksBindOncePerMailbox) {
  const std::string storeDn = Server().Expect("STORE1_DN");
  const int expected = Server().ExpectNumber("STORE1_MAILBOXES");
  std::map<DWORD, std::set<std::string>> found;
  std::map<DWORD, unsigned long long> binds;
  // Kind 1 enumerates by search and kind 0 by back-links. Results and bind counts are kept per
  // kind and compared after the loop.
  for (DWORD enumType : {1u, 0u}) {
    // A tree of its own for each kind.
    CZIBVOKExchangeMailboxStore store;
    store.SetDN(Text(storeDn));
    store.SetParentLink(ExchangeRoot());
    CZAVOKExchangeMailboxStoreMailboxesGet get;
    // The counter is a running total, so the cost of a run is the difference around it. The root
    // is fetched before this point and stays out of the figure.
    const unsigned long long before = platform::DirectoryBindCount();
    ASSERT_TRUE(RunMailboxesGet(store, enumType, get)) << enumType << ": " << CodesText(get);
    binds[enumType] = platform::DirectoryBindCount() - before;
    CZIBVOKExchangeMailboxesAssociated* list = store.GetMailboxes();
    ASSERT_EQ(list->GetCount(), expected) << enumType;
    for (INT i = 0; i < list->GetCount(); ++i) {
      CZIBVOKExchangeMailboxAssociated* record = list->GetMailboxEntry(i);
      ASSERT_NE(record, nullptr);
      EXPECT_FALSE(record->m_guid.IsEmpty());
      EXPECT_GT(record->m_displayName.GetLength(), 0);
      if (enumType == 0) {
        // rfind with position 0 can match only at the very start: it returns 0 when the text
        // begins with the prefix and npos otherwise.
        EXPECT_EQ(Utf8(record->m_homeMDBLegacy.GetCString()).rfind("/o=First Organization/", 0), 0u);
      }
      found[enumType].insert(Utf8(record->m_dn.GetCString()));
    }
    // The store dies at the end of this pass while the root lives on, so the link between them is
    // cut first.
    store.SetParentLink(nullptr);
  }
  EXPECT_EQ(found[0], found[1]);
  EXPECT_EQ(found[1].count(Server().Expect("USER42_DN")), 1u);
  // The search binds its root; the back-links bind the store and each mailbox.
  EXPECT_LE(binds[1], 3u);
  // A lower bound only, as the store's own bind comes on top. With 50 mailboxes the search must
  // manage with 3 binds, while the back-links need at least 50.
  EXPECT_GE(binds[0], static_cast<unsigned long long>(expected));
}

TEST_F(ExchangeDiscoveryTest, BacklinksKeepOnlyUsersNamedByTheirDNWhenNamelessAndAStoppedEnumerationKeepsNothing) {
  // A contact and a group homed on the second store besides its users.
  const std::string storeDn = Server().Expect("STORE2_DN");
  const std::u16string contactsPath = u"LDAP://OU=Contacts," + directory_action_tests::Utf16Of(Server().Expect("BASE"));
  IADsContainer* container = nullptr;
  ASSERT_EQ(ADsGetObject(contactsPath.c_str(), IID_IADsContainer, reinterpret_cast<void**>(&container)), S_OK);
  // The class and relative name serve twice: to create the object and, at the end of the test, to
  // delete it again.
  struct Odd {
    const char16_t* cls;
    const char16_t* rdn;
  };
  const Odd odds[] = {{u"contact", u"CN=Homed Contact"}, {u"group", u"CN=Homed Group"}};
  // And a user without a display name, who is shown by the name in its DN.
  const Odd nameless = {u"user", u"CN=Homed\\, Nameless"};
  for (const Odd& odd : odds) {
    IDispatch* made = nullptr;
    ASSERT_EQ(container->Create(odd.cls, odd.rdn, &made), S_OK);
    auto* object = static_cast<IADs*>(made);
    VARIANT home;
    VariantInit(&home);
    home.vt = VT_BSTR;
    home.bstrVal = SysAllocString(directory_action_tests::Utf16Of(storeDn).c_str());
    ASSERT_EQ(object->Put(u"homeMDB", home), S_OK);
    // Only the group gets a groupType. The first letter is enough to tell the two classes apart:
    // "group" starts with g, "contact" with c.
    if (odd.cls[0] == u'g') {
      VARIANT type;
      VariantInit(&type);
      type.vt = VT_I4;
      type.lVal = -2147483646;
      object->Put(u"groupType", type);
    }
    // Create and Put work on the local property cache; the object and its home store reach the
    // directory only with SetInfo. The variant owns the string made by SysAllocString, and
    // VariantClear frees it.
    EXPECT_EQ(object->SetInfo(), S_OK);
    VariantClear(&home);
    object->Release();
  }

  {
    IDispatch* made = nullptr;
    ASSERT_EQ(container->Create(nameless.cls, nameless.rdn, &made), S_OK);
    auto* object = static_cast<IADs*>(made);
    VARIANT home;
    VariantInit(&home);
    home.vt = VT_BSTR;
    home.bstrVal = SysAllocString(directory_action_tests::Utf16Of(storeDn).c_str());
    // Only the home store is set. With no displayName written, the name checked later has to come
    // from the DN.
    ASSERT_EQ(object->Put(u"homeMDB", home), S_OK);
    EXPECT_EQ(object->SetInfo(), S_OK);
    VariantClear(&home);
    object->Release();
  }

  CZIBVOKExchangeMailboxStore store;
  store.SetDN(Text(storeDn));
  store.SetParentLink(ExchangeRoot());
  // Stopped: nothing stays, so the list is not taken for complete.
  CZIBVOKThreadInfo own;
  CZIBVOKThreadInfo* info = GetCurrentThreadInfo();
  // Remembers whether the thread had no info of its own, so that only the one registered here is
  // taken away again.
  const bool registered = info == nullptr;
  if (registered) {
    ASSERT_TRUE(VOKRegisterThreadInfo(GetCurrentThreadId(), &own));
    info = &own;
  }
  // Set before the run starts, so the enumeration meets the stop while the store's list is still
  // empty.
  info->SetStop(TRUE);
  CZAVOKExchangeMailboxStoreMailboxesGet stopped;
  EXPECT_FALSE(RunMailboxesGet(store, 0, stopped));
  // Cleared at once: the info may be the thread's own, and a stop left on it would also end the
  // next run.
  info->SetStop(FALSE);
  // The registered info is a local of this test, so it must leave the registry before it goes out
  // of scope.
  if (registered) VOKUnregisterThreadInfo(GetCurrentThreadId());
  EXPECT_TRUE(stopped.HasErrorCode(16000214)) << CodesText(stopped);
  EXPECT_EQ(store.GetMailboxes()->GetCount(), 0);

  // Run again: the users only.
  CZAVOKExchangeMailboxStoreMailboxesGet get;
  ASSERT_TRUE(RunMailboxesGet(store, 0, get)) << CodesText(get);
  // The expected figure counts the server's standing users; the 1 added is the nameless user. The
  // contact or the group would raise it further.
  EXPECT_EQ(store.GetMailboxes()->GetCount(), Server().ExpectNumber("STORE2_MAILBOXES") + 1);
  int homed = 0;
  for (INT i = 0; i < store.GetMailboxes()->GetCount(); ++i) {
    CZIBVOKExchangeMailboxAssociated* record = store.GetMailboxes()->GetMailboxEntry(i);
    if (Utf8(record->m_dn.GetCString()).find("Homed") == std::string::npos) continue;
    ++homed;
    // The relative name is CN=Homed\, Nameless, where the backslash marks the comma as part of the
    // name. The display name has the CN= and the backslash removed.
    EXPECT_EQ(Utf8(record->m_displayName.GetCString()), "Homed, Nameless");
  }
  // The three added objects all have "Homed" in their DN, so a contact or group that slipped
  // through would make this 2 or 3.
  EXPECT_EQ(homed, 1);
  store.SetParentLink(nullptr);
  // Removes what the test added, so that the expected counts hold again for tests that run later
  // against the same directory.
  for (const Odd& odd : odds) EXPECT_EQ(container->Delete(odd.cls, odd.rdn), S_OK);
  EXPECT_EQ(container->Delete(nameless.cls, nameless.rdn), S_OK);
  container->Release();
}

TEST_F(ExchangeDiscoveryTest, AServerTellsItsAdministrativeAndRoutingGroups) {
  CZIBVOKExchangeServer server;
  server.SetParentLink(ExchangeRoot());
  server.SetDN(Expect("SERVER1_DN"));
  CZIBVOKExchangeAdminGroup adminGroup;
  CZAVOKExchangeServerAdminGroupGet adminGet;
  adminGet.SetParentLink(ExchangeRoot());
  ASSERT_TRUE(adminGet.RunWithSourceAndDestination(&server, &adminGroup)) << CodesText(adminGet);
  EXPECT_EQ(Utf8(adminGroup.GetDN().GetCString()), Server().Expect("ADMIN_GROUP_DN"));
  EXPECT_FALSE(adminGroup.GetObjectGUID().IsEmpty());
  // A group that has its GUID already is left alone.
  CZIBVOKExchangeServer other;
  // The DN lies outside the known administrative group, and the group still holds the GUID from
  // the first run. The action must succeed without looking this server up.
  other.SetDN(CString(u"CN=X,CN=Servers,CN=Elsewhere,") + Expect("CONFIG"));
  ASSERT_TRUE(adminGet.RunWithSourceAndDestination(&other, &adminGroup));
  EXPECT_EQ(Utf8(adminGroup.GetDN().GetCString()), Server().Expect("ADMIN_GROUP_DN"));

  CZIBVOKExchangeRoutingGroup routing;
  CZAVOKExchangeServerRoutingGroupGet routingGet;
  routingGet.SetParentLink(ExchangeRoot());
  ASSERT_TRUE(routingGet.RunWithSourceAndDestination(&server, &routing)) << CodesText(routingGet);
  EXPECT_EQ(Utf8(routing.GetDN().GetCString()), Server().Expect("ROUTING_GROUP_DN"));

  // A server no routing group lists.
  CZIBVOKExchangeServer lone;
  lone.SetParentLink(ExchangeRoot());
  // The DN is placed below the real administrative group, so a position in the tree alone does not
  // give a server a routing group.
  lone.SetDN(CString(u"CN=LONE,CN=Servers,") + Expect("ADMIN_GROUP_DN"));
  CZIBVOKExchangeRoutingGroup none;
  CZAVOKExchangeServerRoutingGroupGet noneGet;
  noneGet.SetParentLink(ExchangeRoot());
  EXPECT_FALSE(noneGet.RunWithSourceAndDestination(&lone, &none));
  EXPECT_TRUE(noneGet.HasErrorCode(VOK_ERROR_EXCHANGE_NO_ROUTING_GROUP)) << CodesText(noneGet);
  server.SetParentLink(nullptr);
  lone.SetParentLink(nullptr);
}

TEST_F(ExchangeDiscoveryTest, TwoThreadsReadingTheSharedListsAtOnceSeeOneWholeFill) {
  CZIBVOKExchangeRoot* root = ExchangeRoot();
  ASSERT_NE(root, nullptr);
  // The start value -1 means a thread never stored its result, and -2 that a lookup found nothing.
  // Neither can pass for a count.
  INT organisations[2] = {-1, -1};
  INT routing[2] = {-1, -1};
  INT rootContainers[2] = {-1, -1};
  // Each thread writes only its own slot n of the arrays, so they need no lock. The checks wait
  // until both threads are joined.
  auto reader = [&](int n) {
    CVOKInfoBlock probe;
    // The lookup path starts at the application, so an empty block without parents will do as the
    // starting point, and each thread has its own.
    auto* orgs = DYNAMIC_DOWNCAST(
        CVOKInfoBlock,
        VOKFindByLookup(&probe, CVOKLookup(CString(u"Application.AppWideObjects.ExchangeRoot.ExchangeOrganizations")),
                        FALSE));
    organisations[n] = orgs != nullptr ? orgs->GetSubBlockCount() : -2;
    auto* groups = DYNAMIC_DOWNCAST(
        CVOKInfoBlock,
        VOKFindByLookup(&probe, CVOKLookup(CString(u"Application.AppWideObjects.ExchangeRoot.ExchangeRoutingGroups")),
                        FALSE));
    routing[n] = groups != nullptr ? groups->GetSubBlockCount() : -2;
    auto* containers = DYNAMIC_DOWNCAST(
        CVOKInfoBlock,
        VOKFindByLookup(&probe, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot.ADContainers")), FALSE));
    rootContainers[n] = containers != nullptr ? containers->GetSubBlockCount() : -2;
  };
  std::thread first(reader, 0);
  std::thread second(reader, 1);
  first.join();
  second.join();
  for (int n = 0; n < 2; ++n) {
    // A list seen before its fill was done would show 0, and one filled by both threads would show
    // 2.
    EXPECT_EQ(organisations[n], 1) << n;
    EXPECT_EQ(routing[n], 1) << n;
    // The domain's top organisational units (Users, Groups, Contacts,
    // Teams) and its Computers container.
    EXPECT_EQ(rootContainers[n], 5) << n;
  }
}

// Each search by class looks below the Exchange root for the objects of its
// own class and fills a list of its kind; a list already filled is kept,
// and a search without a class fails. The whole organisation's
// administrative groups come in one list too.
TEST_F(ExchangeDiscoveryTest, EachSearchByClassFillsItsListFromTheRoot) {
  CZIBVOKExchangeRoot* root = ExchangeRoot();
  ASSERT_NE(root, nullptr);
  // These lists are locals outside the shared tree, so they start empty whatever earlier lookups
  // have filled below the root.
  CZIBVOKExchangeOrganizations organisations;
  CZIBVOKExchangeAdminGroups groups;
  CZIBVOKExchangeServers servers;
  CZIBVOKExchangeStorageGroups storageGroups;
  CZIBVOKExchangeMailboxStores stores;
  struct Case {
    const CRuntimeClass* action;
    CVOKInfoBlock* list;
    INT expected;
  } cases[] = {
      {RUNTIME_CLASS(CZAVOKExchangeOrganizationsGet), &organisations, 1},
      {RUNTIME_CLASS(CZAVOKExchangeAdminGroupsGet), &groups, 1},
      {RUNTIME_CLASS(CZAVOKExchangeServersGet), &servers, Server().ExpectNumber("SERVERS")},
      {RUNTIME_CLASS(CZAVOKExchangeStorageGroupsGet), &storageGroups, Server().ExpectNumber("STORAGE_GROUPS")},
      {RUNTIME_CLASS(CZAVOKExchangeMailboxStoresGet), &stores, Server().ExpectNumber("MAILBOX_STORES")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action->m_lpszClassName);
    // The action is made from its runtime class for this one run. The root is both the block it
    // runs for, where errors are recorded, and the source it searches below.
    ASSERT_TRUE(VOKRunTempAction(*root, CVOKPtrRuntimeClass(c.action), root, c.list, nullptr)) << CodesText(*root);
    EXPECT_EQ(c.list->GetSubBlockCount(), c.expected);
    for (INT i = 0; i < c.list->GetSubBlockCount(); ++i) {
      // The list itself names the class it holds, so one check fits the five cases.
      EXPECT_TRUE(c.list->GetSubBlockAt(i)->IsKindOf(c.list->GetSubBlockClass()));
    }
    // Filled once: a second run reads nothing more.
    const unsigned long long requests = platform::DirectoryRequestCount();
    // This run has a new action, so nothing remembered from the first can stop the search; the
    // filled list alone does.
    ASSERT_TRUE(VOKRunTempAction(*root, CVOKPtrRuntimeClass(c.action), root, c.list, nullptr));
    EXPECT_EQ(platform::DirectoryRequestCount(), requests);
    EXPECT_EQ(c.list->GetSubBlockCount(), c.expected);
  }
  EXPECT_EQ(DNs(&groups), std::vector<std::string>{Server().Expect("ADMIN_GROUP_DN")});

  // The common base used directly: no derived class has given it a class to search for. It must
  // fail and leave the list empty.
  CZAVOKExchangeSearchByClass noClass;
  CZIBVOKExchangeServers unfilled;
  EXPECT_FALSE(VOKRunAction(*root, &noClass, root, &unfilled));
  EXPECT_EQ(unfilled.GetSubBlockCount(), 0);

  CZIBVOKExchangeAdminGroups allGroups;
  CZAVOKExchangeAdminGroupsGetAll getAll;
  getAll.SetParentLink(root);
  ASSERT_TRUE(getAll.Run(&allGroups, FALSE)) << CodesText(getAll);
  EXPECT_EQ(DNs(&allGroups), std::vector<std::string>{Server().Expect("ADMIN_GROUP_DN")});
}

}  // namespace
