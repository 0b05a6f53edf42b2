// The blocks of the Exchange organisation (what each node records, the
// server's names computed from its DN, the mailbox records), the detection
// of the Exchange management objects and the two interface holders.
#include <gtest/gtest.h>

#include "directory/exchange/exchange_blocks.h"
#include "directory/exchange/exchange_discovery.h"
#include "directory/exchange/exchange_holders.h"
#include "directory/tests/directory_actions_fixture.h"
#include "system/access/account_blocks.h"
#include "system/access/product_blocks.h"
#include "config/access/registry_access.h"

namespace {

using directory_action_tests::CodesText;
using directory_action_tests::DirectoryActionsTest;
using directory_action_tests::Text;
using directory_action_tests::Utf8;

using ExchangeBlocksTest = DirectoryActionsTest;

// Checks the Exchange blocks through tables of expected values and small staged set-ups: what a
// newly made node holds, what a server derives from its DN, and how mailbox records pass values to
// and from mailboxes. The detection tests change the registry step by step and use new condition
// objects to see the changes. The holder test and the last two reach live data through the shared
// fixture, which supplies the directory server and the application-wide objects. This DN is the
// full example from which the server's names are cut.
constexpr char16_t kServerDn[] =
    u"CN=SRV1,CN=Servers,CN=First Administrative Group,CN=Administrative Groups,CN=Org,CN=Microsoft "
    u"Exchange,CN=Services,CN=Configuration,DC=d1,DC=d2";

TEST_F(ExchangeBlocksTest, EachNodeRecordsItsClassImageLocateRootAndTheGetterOfItsList) {
  struct Node {
    const CRuntimeClass* block;
    const char* objectClass;
    // A negative value leaves the image unchecked.
    int image;
    bool underExchangeRoot;
    // Null ends the checks for a node that has no list, as with the routing group.
    const CRuntimeClass* list;
    const CRuntimeClass* getter;
    // A negative value leaves the flag unchecked, as for the mailbox store's list.
    int listFlag;
  };
  const Node nodes[] = {
      {RUNTIME_CLASS(CZIBVOKExchangeOrganization), "msExchOrganizationContainer", 23, false,
       RUNTIME_CLASS(CZIBVOKExchangeAdminGroups), RUNTIME_CLASS(CZAVOKExchangeOrganizationAdminGroupsGet), 1},
      {RUNTIME_CLASS(CZIBVOKExchangeAdminGroup), "msExchAdminGroup", 32, true, RUNTIME_CLASS(CZIBVOKExchangeServers),
       RUNTIME_CLASS(CZAVOKExchangeAdminGroupServersGet), 1},
      {RUNTIME_CLASS(CZIBVOKExchangeServer), "msExchExchangeServer", 2, true,
       RUNTIME_CLASS(CZIBVOKExchangeStorageGroups), RUNTIME_CLASS(CZAVOKExchangeServerStorageGroupsGet), 1},
      {RUNTIME_CLASS(CZIBVOKExchangeStorageGroup), "msExchStorageGroup", 16, true,
       RUNTIME_CLASS(CZIBVOKExchangeMailboxStores), RUNTIME_CLASS(CZAVOKExchangeStorageGroupMailboxStoresGet), 1},
      {RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), "msExchPrivateMDB", 20, true,
       RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated), RUNTIME_CLASS(CZAVOKExchangeMailboxStoreMailboxesGet), -1},
      {RUNTIME_CLASS(CZIBVOKExchangeRoot), "", -1, false, RUNTIME_CLASS(CZIBVOKExchangeRoutingGroups),
       RUNTIME_CLASS(CZAVOKExchangeRootRoutingGroupsGet), 0},
      {RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), "msExchRoutingGroup", 35, false, nullptr, nullptr, 0},
  };
  for (const Node& node : nodes) {
    SCOPED_TRACE(node.block->m_lpszClassName);
    // The block is made from its runtime class alone, so the table can name types without the loop
    // knowing them. The unique_ptr owns it, and the list found below is used only while it lives.
    std::unique_ptr<CObject> made(node.block->CreateObject());
    auto* block = DYNAMIC_DOWNCAST(CZIBVOKADObject, made.get());
    ASSERT_NE(block, nullptr);
    if (node.objectClass[0] != '\0') {
      EXPECT_EQ(Utf8(block->GetObjectClassItem().GetCString()), node.objectClass);
    }
    if (node.image >= 0) {
      EXPECT_EQ(block->GetImageIndex(FALSE), node.image);
    }
    // Located under the Exchange root or the directory root.
    const CRuntimeClass* rootClass =
        node.underExchangeRoot ? RUNTIME_CLASS(CZIBVOKExchangeRoot) : RUNTIME_CLASS(CZIBVOKADRoot);
    // Compares addresses: the block's own lookup has to arrive at the one application-wide root,
    // not at another object of the same class.
    EXPECT_EQ(VOKFindByLookup(block, block->GetLookupLocateUnder(), FALSE), AppWideObjectGet(rootClass));
    if (node.list == nullptr) continue;
    CVOKInfoBlock* list = block->FindSubBlockOfClass(node.list, TRUE, FALSE);
    ASSERT_NE(list, nullptr);
    // The getter is recorded in the parent's entry for the sub-block, not in the list, so it is
    // read through the block.
    const CZZVOKInfoBlockSubBlockInfo* record = block->FindSubBlockInfo(list);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetMemberClass(), node.getter);
    if (node.listFlag >= 0) {
      EXPECT_EQ(list->GetSubBlockClassFlag(), node.listFlag);
    }
  }
  CZIBVOKExchangeMailbox mailbox;
  EXPECT_EQ(mailbox.GetImageIndex(FALSE), 3);
  EXPECT_TRUE(mailbox.IsLDAPRoutedName(CString(u"homeMDB")));
  EXPECT_TRUE(mailbox.IsLDAPRoutedName(CString(u"homeMDBLegacy")));
  EXPECT_TRUE(mailbox.IsExchangeObject());
  CZIBVOKExchangeMailboxStore store;
  auto* placeholder = DYNAMIC_DOWNCAST(CVOKString, store.GetDataItem(CString(u"StorageGroupAndMailboxStore")));
  ASSERT_NE(placeholder, nullptr);
  // Read as stored, so the placeholder must still be there as text and not replaced by what it
  // resolves to.
  EXPECT_EQ(Utf8(placeholder->GetCString()), "<%Resource=15000461%>");
}

TEST_F(ExchangeBlocksTest, AServerAnswersItsGroupAndOrganisationNamesFromItsDN) {
  struct Case {
    const char16_t* dn;
    const char16_t* name;
    const char* answer;  // null: fails with 16000128
  };
  // The table below keeps only pointers into these strings, so they have to live as long as the
  // cases do.
  const std::string org = "CN=Org,CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=d1,DC=d2";
  const std::string group = "CN=First Administrative Group,CN=Administrative Groups," + org;
  // Container names in lower case must still be recognised, while the answer keeps the DN's own
  // spelling: the group DN expected here contains "cn=administrative groups" unchanged.
  const std::u16string lower =
      u"CN=SRV1,CN=Servers,CN=G,cn=administrative groups,CN=Org,cn=microsoft exchange,cn=services,DC=d1";
  // Without an administrative groups container there is no group to name, yet the organisation is
  // still found, since it is the component just before Microsoft Exchange.
  const std::u16string noGroups = u"CN=SRV1,CN=Servers,CN=Org,CN=Microsoft Exchange,CN=Services,DC=d1";
  const Case cases[] = {
      {kServerDn, u"ExchangeAdminGroupDN", group.c_str()},
      {kServerDn, u"ExchangeOrganizationDN", org.c_str()},
      {kServerDn, u"exchangeorganizationcn", "Org"},
      {lower.c_str(), u"ExchangeAdminGroupDN",
       "CN=G,cn=administrative groups,CN=Org,cn=microsoft exchange,cn=services,DC=d1"},
      {lower.c_str(), u"ExchangeOrganizationCN", "Org"},
      {noGroups.c_str(), u"ExchangeAdminGroupDN", nullptr},
      {noGroups.c_str(), u"ExchangeOrganizationDN", "CN=Org,CN=Microsoft Exchange,CN=Services,DC=d1"},
      {u"CN=SRV1,CN=Servers,DC=d1", u"ExchangeOrganizationCN", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(CString(c.name)) + " of " + Utf8(CString(c.dn)));
    CZIBVOKExchangeServer server;
    // With reads disabled the server has only its DN to work from, so a right answer cannot have
    // come from the directory.
    server.SetReadsDisabled(TRUE);
    server.SetDN(CString(c.dn));
    CVOKPtrAutoDeleteObject holder;
    const BOOL answered = server.GetComputedValue(CString(c.name), holder);
    if (c.answer == nullptr) {
      EXPECT_FALSE(answered);
      EXPECT_TRUE(server.HasErrorCode(16000128)) << CodesText(server);
      continue;
    }
    ASSERT_TRUE(answered) << CodesText(server);
    CVOKString text;
    // The null test comes first, so an answer that left the holder empty fails here instead of
    // being dereferenced.
    ASSERT_TRUE(holder.GetPtr() != nullptr && holder.GetPtr()->GetDisplayText(text));
    EXPECT_EQ(Utf8(text.GetCString()), c.answer);
  }
  // Without a DN there is nothing to cut.
  CZIBVOKExchangeServer empty;
  empty.SetReadsDisabled(TRUE);
  CVOKPtrAutoDeleteObject holder;
  EXPECT_FALSE(empty.GetComputedValue(CString(u"ExchangeAdminGroupDN"), holder));
  // Not the code used when a DN lacks the container looked for: a missing DN and an unsuitable one
  // are told apart.
  EXPECT_TRUE(empty.HasErrorCode(16000115));
}

TEST_F(ExchangeBlocksTest, AMailboxRecordKeepsItsStoresLegacyNameThroughCopies) {
  CZIBVOKExchangeMailboxAssociated first;
  first.m_dn = CString(u"CN=Ann,OU=Users,DC=example,DC=test");
  first.m_homeMDBLegacy = CString(u"/o=Org/ou=G/cn=Configuration/cn=Servers/cn=SRV1/cn=Microsoft Private MDB");
  CVOKArrayString names;
  first.GetValueNames(names);
  ASSERT_GT(names.GetCount(), 0);
  // The record lists its own value at index 0, ahead of any further names.
  EXPECT_EQ(Utf8(names.GetAt(0).GetCString()), "homeMDBLegacy");
  // Returns the address of the member itself, found without regard to case, so the caller works on
  // the record and not on a copy.
  EXPECT_EQ(first.GetValue(CString(u"HOMEMDBLEGACY")), &first.m_homeMDBLegacy);

  CZIBVOKExchangeMailboxAssociated second;
  ASSERT_TRUE(second.SetFrom(&first));
  EXPECT_EQ(second.m_homeMDBLegacy.GetCString(), first.m_homeMDBLegacy.GetCString());
  CZIBVOKExchangeMailbox mailbox;
  // Despite its name, this call writes the record's values into the mailbox handed to it, as the
  // next checks show.
  ASSERT_TRUE(second.SetFromInfoBlock(&mailbox));
  EXPECT_EQ(mailbox.GetHomeMDBLegacy().GetCString(), first.m_homeMDBLegacy.GetCString());
  EXPECT_EQ(mailbox.GetDN().GetCString(), first.m_dn.GetCString());
  CZIBVOKExchangeMailboxAssociated third;
  // The opposite direction: the record fills itself from the mailbox, which completes the round
  // trip of the legacy name.
  ASSERT_TRUE(third.SetFrom(&mailbox));
  EXPECT_EQ(third.m_homeMDBLegacy.GetCString(), first.m_homeMDBLegacy.GetCString());

  // Only mailboxes and mailbox records.
  CZIBVOKADUser user;
  user.SetDN(CString(u"CN=Bob,DC=example,DC=test"));
  CZIBVOKExchangeMailboxAssociated fromUser;
  // An ordinary user is refused in both directions, even though it has a DN that could have been
  // copied.
  EXPECT_FALSE(fromUser.SetFrom(&user));
  EXPECT_FALSE(first.SetFromInfoBlock(&user));
  CZIBVOKExchangeMailboxesAssociated list;
  ASSERT_NE(list.AddAssociated(&first), nullptr);
  ASSERT_NE(list.GetMailboxEntry(0), nullptr);
  EXPECT_EQ(list.GetMailboxEntry(0)->m_homeMDBLegacy.GetCString(), first.m_homeMDBLegacy.GetCString());
}

TEST_F(ExchangeBlocksTest, TheManagementObjectsAreDetectedThroughTheRegistry) {
  // Asked about any block, as the mailbox actions ask it.
  auto evaluate = [](CZCVOKExchangeSystemManagerInstalled& condition, BOOL& answer) {
    CZIBVOKExchangeMailbox anything;
    return condition.EvaluateObject(&anything, &answer);
  };
  // No ProgID: not installed, no error.
  CZCVOKExchangeSystemManagerInstalled absent;
  // Starts as TRUE so that the FALSE expected below has to be written by the condition and is not
  // just the initial value.
  BOOL answer = TRUE;
  ASSERT_TRUE(evaluate(absent, answer)) << CodesText(absent);
  EXPECT_FALSE(answer);

  // A ProgID with an empty class ID is an error, not an absence.
  CVOKRegistryKey progId;
  ASSERT_TRUE(progId.CreateKey(HKEY_CLASSES_ROOT, CString(u"ExAdmin.SystemMgr\\CLSID")));
  CVOKString empty;
  // The empty value name addresses the default value of the key, which is where COM keeps the
  // class ID of a ProgID.
  ASSERT_TRUE(progId.SetValue(CString(), &empty));
  CZCVOKExchangeSystemManagerInstalled broken;
  EXPECT_FALSE(evaluate(broken, answer));
  EXPECT_TRUE(broken.HasErrorCode(16000128)) << CodesText(broken);

  // A class without its in-process server: not installed.
  CVOKString clsid(CString(u"{5A2B0C10-1111-2222-3333-444455556666}"));
  ASSERT_TRUE(progId.SetValue(CString(), &clsid));
  // A new object for each stage, because a condition keeps what it read first. This one is asked
  // again after the server has been registered.
  CZCVOKExchangeSystemManagerInstalled noServer;
  ASSERT_TRUE(evaluate(noServer, answer)) << CodesText(noServer);
  EXPECT_FALSE(answer);

  // Registered; the first read decides for the life of the condition.
  CVOKRegistryKey server;
  // The class ID in this path has to equal the one stored under the ProgID above, or the two
  // entries would not be connected.
  ASSERT_TRUE(
      server.CreateKey(HKEY_CLASSES_ROOT, CString(u"CLSID\\{5A2B0C10-1111-2222-3333-444455556666}\\InProcServer32")));
  // The test creates no such file; the registered path alone is enough for the answer TRUE.
  CVOKString path(CString(u"C:\\Program Files\\Exchange\\exadmin.dll"));
  ASSERT_TRUE(server.SetValue(CString(), &path));
  ASSERT_TRUE(evaluate(noServer, answer));
  // Still FALSE although the server is now registered, since this condition had already decided.
  // Only the new one below sees the change.
  EXPECT_FALSE(answer);
  CZCVOKExchangeSystemManagerInstalled installed;
  ASSERT_TRUE(evaluate(installed, answer)) << CodesText(installed);
  EXPECT_TRUE(answer);
}

TEST_F(ExchangeBlocksTest, TheMailboxHolderQueriesAUsersInterfaceAndKeepsAFailure) {
  // Comes before the direct ADsGetObject call, because initialising the root is what loads the
  // directory library.
  InitRoot();
  IADs* group = nullptr;
  ASSERT_EQ(ADsGetObject(directory_action_tests::Utf16Of("LDAP://" + Server().Expect("STAFF_DN")).c_str(), IID_IADs,
                         reinterpret_cast<void**>(&group)),
            S_OK);
  CVOKExchangePtrMailboxStore holder;
  EXPECT_FALSE(holder.QueryInterfaceFrom(group, TRUE));
  // A group does not offer the mailbox interface. The holder keeps the result code of the failed
  // query and holds no pointer, so the reason can still be read afterwards.
  EXPECT_EQ(holder.GetLastResult(), E_NOINTERFACE);
  EXPECT_EQ(holder.GetPtr(), nullptr);
  EXPECT_EQ(holder.GetInterfaceID(), IID_IMailboxStore);
  CVOKExchangePtrIExchangeManageStore manage;
  EXPECT_EQ(manage.GetInterfaceID(), kIIDExchangeManageStore);
  EXPECT_EQ(manage.GetPtr(), nullptr);
}

}  // namespace

namespace {

TEST_F(ExchangeBlocksTest, TheServicesMailboxTakesItsSidAndAccountFromTheServiceAccount) {
  CZIBVOKAccountCurrent account;
  CVOKSID expected;
  // Read from the account block itself, so the expected SID follows whichever account runs the
  // test.
  ASSERT_TRUE(account.ReadNamedValue(u"objectSID", &expected)) << CodesText(account);
  ASSERT_FALSE(expected.IsEmpty());
  // No DN, GUID or SID is set, so the block has to find its identity by itself.
  CZIBVOKExchangeMailboxUserCurrent mailbox;
  CVOKSID sid;
  ASSERT_TRUE(mailbox.ReadNamedValue(CString(u"LDAP=objectSID"), &sid)) << CodesText(mailbox);
  // Compared in string form, which shows both SIDs readably if they differ.
  EXPECT_EQ(std::u16string(sid.GetStringSid().GetString()), std::u16string(expected.GetStringSid().GetString()));
  CVOKString name;
  ASSERT_TRUE(mailbox.ReadNamedValue(CString(u"sAMAccountName"), &name)) << CodesText(mailbox);
  EXPECT_FALSE(name.IsEmpty());
}

// A plain list of mailboxes: its new sub-blocks are mailboxes, and a
// mailbox in it read from the directory answers its home store.
TEST_F(ExchangeBlocksTest, APlainListOfMailboxesHoldsMailboxBlocks) {
  CZIBVOKExchangeMailboxes list;
  EXPECT_EQ(list.GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKExchangeMailbox));
  // No class is named in the call, so the downcast succeeds only if the list creates its declared
  // sub-block class.
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, list.CreateSubBlock(nullptr, 0, CString(), -1));
  ASSERT_NE(mailbox, nullptr);
  EXPECT_TRUE(list.HasSubBlocksOfDeclaredClass(TRUE));
  // A DN is all the new mailbox is given; the home store is then read from the directory and must
  // match the store the server reports for this user.
  mailbox->SetDN(Expect("USER42_DN"));
  CVOKString store;
  ASSERT_TRUE(mailbox->ReadNamedValue(CString(u"homeMDB"), &store)) << CodesText(*mailbox);
  EXPECT_EQ(Utf8(store.GetCString()), Utf8(Expect("STORE1_DN")));
}

}  // namespace
