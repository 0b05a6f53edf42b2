// Locating directory objects and filling a container's lists against the
// private directory server: locates search the whole subtree under their
// start, a container's lists hold its direct children only, and nothing or
// more than one object found is an error with the not-found flag.
#include "directory/actions/locate_actions.h"

#include "core/strings/literal.h"
#include "directory/lists/ad_associated.h"
#include "directory/tests/directory_actions_fixture.h"
#include "infoblock/block/names.h"
#include "system/access/account_blocks.h"

namespace directory_action_tests {
namespace {

using LocateActionsTest = DirectoryActionsTest;

// The user block starts with one cached attribute and no DN. A successful locate fills in the DN,
// the GUID and the object class, and both cases must end at the same object.
TEST_F(LocateActionsTest, UsersInNestedUnitsAreFoundByNameOrAccount) {
  // Rita Remote lives in OU=Remote,OU=Users, two levels below the root.
  struct Case {
    const char16_t* attribute;
    const char16_t* value;
  };
  // The account is given in its domain-qualified form, "EXAMPLE\rremote", so the locate has to
  // cope with the domain in front of the name.
  const Case cases[] = {{u"cn", u"Rita Remote"}, {u"sAMAccountName", u"EXAMPLE\\rremote"}};
  for (const Case& c : cases) {
    CZIBVOKADUser user;
    const CVOKStringLiteral value{CString(c.value)};
    user.GetPropCache().SetProp(c.attribute, &value);
    CZAVOKADObjectLocate locate;
    ASSERT_TRUE(locate.Run(&user, FALSE)) << Utf8(c.attribute) << " " << CodesText(locate);
    EXPECT_FALSE(locate.GetResultNotFound());
    EXPECT_TRUE(VOKIsSameName(user.GetDN().GetCString(), Expect("REMOTE_USER_DN"))) << Utf8(user.GetDN().GetCString());
    EXPECT_FALSE(user.GetObjectGUID().IsEmpty());
    EXPECT_EQ(std::u16string(user.GetObjectClassItem().GetString()), u"user");
  }
}

TEST_F(LocateActionsTest, NothingOrMoreThanOneFoundFails) {
  // No usable value: no search at all.
  InitRoot();
  CZIBVOKADUser nameless;
  CZAVOKADObjectLocate locate;
  const unsigned long long before = platform::DirectoryRequestCount();
  EXPECT_FALSE(locate.Run(&nameless, FALSE));
  EXPECT_TRUE(locate.GetResultNotFound());
  EXPECT_TRUE(locate.HasErrorCode(CZAVOKADSearch::kErrorNotFound));
  // An unchanged count shows that the missing value was noticed before the server was asked,
  // although the result looks the same as a search without a match.
  EXPECT_EQ(platform::DirectoryRequestCount(), before);

  // A name nobody has.
  CZIBVOKADUser unknown;
  const CVOKStringLiteral nobody{CString(u"Nobody At All")};
  unknown.GetPropCache().SetProp(u"cn", &nobody);
  CZAVOKADObjectLocate locateUnknown;
  EXPECT_FALSE(locateUnknown.Run(&unknown, FALSE));
  EXPECT_TRUE(locateUnknown.GetResultNotFound());
  EXPECT_TRUE(locateUnknown.HasErrorCode(CZAVOKADSearch::kErrorNotFound));

  // A display name two users share (users 1 and 196).
  CZIBVOKADUser shared;
  shared.GetDisplayNameItem() = CString(u"Taylor, Mary");
  CZAVOKADObjectLocate locateShared;
  // Two matches fail differently from none: the code is 16000128 and the not-found flag stays
  // clear. The DN is left empty, so a caller cannot go on with one of the two by chance.
  EXPECT_FALSE(locateShared.Run(&shared, FALSE));
  EXPECT_FALSE(locateShared.GetResultNotFound());
  EXPECT_TRUE(locateShared.HasErrorCode(16000128));
  EXPECT_EQ(shared.GetDN().GetLength(), 0);

  // An object known by its GUID counts as located.
  CZIBVOKADUser known;
  // The GUID is made up and no request is sent, so success here says only that the block already
  // carries an identity, not that such an object exists.
  GUID guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  known.GetObjectGUID().SetValue(guid);
  CZAVOKADObjectLocate locateKnown;
  const unsigned long long beforeKnown = platform::DirectoryRequestCount();
  EXPECT_TRUE(locateKnown.Run(&known, FALSE));
  EXPECT_EQ(platform::DirectoryRequestCount(), beforeKnown);
}

TEST_F(LocateActionsTest, ByLegacyExchangeDNAndByAnUnknownAccount) {
  // The legacy name is read from the server first, so the test needs no fixed copy of it. An empty
  // value would leave nothing to search for, hence the length check before it is used.
  CZIBVOKADUser probe;
  probe.SetDN(Expect("USER42_DN"));
  CVOKString legacy;
  ASSERT_TRUE(probe.ReadNamedValue(u"LDAP=legacyExchangeDN", &legacy));
  ASSERT_GT(legacy.GetLength(), 0);

  CZIBVOKADUser user;
  const CVOKStringLiteral value(legacy.GetCString());
  user.GetPropCache().SetProp(u"legacyExchangeDN", &value);
  CZAVOKADObjectLocateFromLegacyExchangeDN locate;
  ASSERT_TRUE(locate.Run(&user, FALSE)) << CodesText(locate);
  EXPECT_TRUE(VOKIsSameName(user.GetDN().GetCString(), Expect("USER42_DN")));

  CZIBVOKADUser empty;
  CZAVOKADObjectLocateFromLegacyExchangeDN locateEmpty;
  // A block without the attribute is refused with 16000115.
  EXPECT_FALSE(locateEmpty.Run(&empty, FALSE));
  EXPECT_TRUE(locateEmpty.HasErrorCode(16000115));

  // An account name that maps to no account: flagged, no search.
  InitRoot();
  CZIBVOKAccount account;
  account.GetAccountName() = CString(u"FS1\\no-such-user");
  CZIBVOKADUser target;
  CZAVOKADObjectLocateFromAccount fromAccount;
  const unsigned long long before = platform::DirectoryRequestCount();
  // The account is the source and the user block the destination that a successful locate would
  // fill.
  EXPECT_FALSE(fromAccount.RunWithSourceAndDestination(&account, &target));
  EXPECT_TRUE(fromAccount.IsNotFound());
  EXPECT_EQ(platform::DirectoryRequestCount(), before);
}

TEST_F(LocateActionsTest, AContainersListsHoldItsDirectChildrenOnce) {
  CZIBVOKADContainer users;
  users.SetDN(Below(u"OU=Users"));
  CZAVOKADContainerUsersGet getUsers;
  ASSERT_TRUE(getUsers.Run(&users, FALSE)) << CodesText(getUsers);
  // The call creates the list when the container has none, so a non-null pointer does not show
  // that the action filled it. The count below does.
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKADUsersAssociated,
                                users.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADUsersAssociated), FALSE));
  ASSERT_NE(list, nullptr);
  // The expected number leaves out Rita Remote, who lives one unit deeper; the loop then makes
  // sure that she did not take another user's place.
  ASSERT_EQ(list->GetCount(), Server().ExpectNumber("USERS"));
  for (INT i = 0; i < list->GetCount(); ++i) {
    ASSERT_FALSE(VOKIsSameName(list->GetEntry(i)->m_dn.GetCString(), Expect("REMOTE_USER_DN")));
  }
  // Read once.
  InitRoot();
  const unsigned long long before = platform::DirectoryRequestCount();
  // The same container block is passed again, and its filled list has to spare the server a second
  // search.
  ASSERT_TRUE(getUsers.Run(&users, FALSE));
  EXPECT_EQ(platform::DirectoryRequestCount(), before);

  // The sub-containers: OU=Remote, not what lies inside it.
  CZAVOKADContainerSubcontainersGet getContainers;
  ASSERT_TRUE(getContainers.Run(&users, FALSE)) << CodesText(getContainers);
  auto* containers = DYNAMIC_DOWNCAST(CZIBVOKADContainers,
                                      users.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADContainers), FALSE));
  ASSERT_NE(containers, nullptr);
  // Exactly one child: a search through the whole subtree could also bring in containers from
  // further down, or OU=Users itself.
  ASSERT_EQ(containers->GetSubBlockCount(), 1);
  auto* remote = DYNAMIC_DOWNCAST(CZIBVOKADContainer, containers->GetSubBlockAt(0));
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(VOKIsSameName(remote->GetDN().GetCString(), Below(u"OU=Remote,OU=Users")));

  // Groups and contacts of their units; each list on its own.
  CZIBVOKADContainer groups;
  groups.SetDN(Below(u"OU=Groups"));
  CZAVOKADContainerGroupsGet getGroups;
  ASSERT_TRUE(getGroups.Run(&groups, FALSE)) << CodesText(getGroups);
  auto* groupList = DYNAMIC_DOWNCAST(
      CZIBVOKADGroupsAssociated, groups.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADGroupsAssociated), FALSE));
  EXPECT_EQ(groupList->GetCount(), 5);
  CZIBVOKADContainer contacts;
  contacts.SetDN(Below(u"OU=Contacts"));
  CZAVOKADContainerContactsGet getContacts;
  ASSERT_TRUE(getContacts.Run(&contacts, FALSE)) << CodesText(getContacts);
  auto* contactList =
      DYNAMIC_DOWNCAST(CZIBVOKADContactsAssociated,
                       contacts.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADContactsAssociated), FALSE));
  // The number of contacts comes from the server's own expectations, while the five groups above
  // are fixed in the test and must follow any change to the directory data.
  EXPECT_EQ(contactList->GetCount(), Server().ExpectNumber("CONTACTS"));
  EXPECT_EQ(contactList->GetEntry(0)->GetImageIndex(FALSE), 49);
}

}  // namespace
}  // namespace directory_action_tests
